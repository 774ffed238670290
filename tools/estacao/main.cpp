// estacao: the host program. It plays the part of the enterprise application that loads the label-printing
// station: it opens the plant database as its user, leaves the session parameters for the module, loads
// the plug-in and calls its three entry points.
//
//   estacao                       embedded demo plant database (created with demo data on first use)
//   estacao --pg CONNINFO         a PostgreSQL plant database (libpq connection string, no password)
//   estacao --data DIR            another embedded plant database folder
//   options: --user NAME  --password-stdin  --company N  --language N  --plugin PATH
//            --headless [--timeout SECONDS]   run without a display; windows that open are reported and
//            closed
//            --dispositivos-reais   on the demo database, use the station's own devices instead of the scale
//            simulator and the capture printer the demo starts
//
// The password comes from ZORVA_PASSWORD, from standard input with --password-stdin, from the terminal,
// or, on the embedded demo database only, from the demo data. A password written into the --pg connection
// string still works (after the sources above, before the terminal), with a warning: it is used for the
// connection only, and the connection string is stored for the module without its secrets.

#include "HeadlessDriver.h"
#include "PlantaDemo.h"

#include "PlantDb.h"
#include "Sessao.h"
#include "Settings.h"
#include "db/Database.h"
#include "db/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using LoginFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

struct Options {
    bool pg = false;
    QString server;
    bool explicitData = false;
    QString user;
    bool passwordStdin = false;
    int company = 1;
    int language = 1;
    QString plugin;
    bool headless = false;
    int timeoutSeconds = 60;
    bool dispositivosReais = false;
};

[[noreturn]] void die(int code, const QString& message) {
    std::fprintf(stderr, "estacao: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::exit(code);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: estacao [--pg CONNINFO | --data DIR] [--user NAME] [--password-stdin]\n"
        "               [--company N] [--language N] [--plugin PATH] [--headless] [--timeout SECONDS]\n"
        "               [--dispositivos-reais]\n");
    return 2;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](QString& out) {
            if (i + 1 >= argc) return false;
            out = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        QString v;
        if (a == "--pg") {
            if (!next(o.server)) return false;
            o.pg = true;
        } else if (a == "--data") {
            if (!next(o.server)) return false;
            o.explicitData = true;
        } else if (a == "--user") {
            if (!next(o.user)) return false;
        } else if (a == "--password-stdin") {
            o.passwordStdin = true;
        } else if (a == "--company") {
            if (!next(v)) return false;
            o.company = v.toInt();
        } else if (a == "--language") {
            if (!next(v)) return false;
            o.language = v.toInt();
        } else if (a == "--plugin") {
            if (!next(o.plugin)) return false;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dispositivos-reais") {
            o.dispositivosReais = true;
        } else if (a == "--timeout") {
            if (!next(v)) return false;
            o.timeoutSeconds = v.toInt();
        } else {
            return false;
        }
    }
    return true;
}

QString readPasswordFromTerminal(const QString& user) {
    if (!isatty(STDIN_FILENO)) return {};
    std::fprintf(stderr, "Senha de %s: ", qPrintable(user));
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

// The offscreen platform warns about window features it lacks; in a headless run that is noise.
void headlessMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (msg.contains(QStringLiteral("propagateSizeHints")) ||
        msg.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
    if (type == QtFatalMsg) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) return usage();
    if (!o.headless && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        o.headless = true;
    if (o.headless) {
        qInstallMessageHandler(headlessMessages);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QByteArray dir =
                QFile::encodeName(QDir::tempPath() + QStringLiteral("/estacao-runtime-%1").arg(getuid()));
            QDir().mkpath(QString::fromLocal8Bit(dir));
            QFile::setPermissions(QString::fromLocal8Bit(dir),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", dir);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("estacao"));

    // Which plant database.
    zdb::ConnectionParams params;
    const bool demoDefault = !o.pg && !o.explicitData;
    QStringList segredosConexao;
    if (o.pg) {
        params.backend = zdb::Backend::PostgreSQL;
        params.server = o.server;
        ConexaoSemSegredos(o.server, &segredosConexao);
        segredosConexao.removeDuplicates();
        if (!segredosConexao.isEmpty())
            std::fprintf(
                stderr,
                "estacao: the --pg connection string holds %s: used for this connection only, never stored "
                "(give the password in ZORVA_PASSWORD)\n",
                qPrintable(segredosConexao.join(QStringLiteral(", "))));
    } else {
        params.backend = zdb::Backend::SQLite;
        params.server =
            o.explicitData ? o.server : QDir(Settings::homeFolder()).filePath(QStringLiteral("plantdb"));
    }
    plantdb::registerSqliteRoutines();
    // The demo plant's scale and printer, unless the station's real devices are wanted.
    std::unique_ptr<PlantaDemo> planta;
    if (demoDefault && !o.dispositivosReais)
        planta = std::make_unique<PlantaDemo>(
            QDir(Settings::homeFolder()).filePath(QStringLiteral("etiquetas")),
            QDir(Settings::homeFolder()).filePath(QStringLiteral("dispositivos")));
    if (demoDefault) {
        // The embedded demo database is made on first use and kept at the program's version.
        try {
            auto admin = plantdb::openForAdmin(params);
            const bool fresh = plantdb::currentVersion(*admin) == 0;
            if (fresh)
                std::fprintf(stderr, "estacao: creating the demo plant database in %s\n",
                             qPrintable(params.server));
            plantdb::upgrade(*admin);
            if (fresh || !plantdb::hasCompanies(*admin)) plantdb::seedDemo(*admin);
            ConfiguraEstacaoDemo(*admin, NomeEstacao());
            if (planta) planta->ConfiguraImpressora(*admin, NomeEstacao());
        } catch (const zdb::Error& e) {
            die(2, QStringLiteral("cannot prepare the demo plant database in %1: %2")
                       .arg(params.server, e.message()));
        }
    }

    // Which user, with which password.
    params.user =
        o.user.isEmpty() ? Settings::value(QStringLiteral("host/user"), QStringLiteral("OPERADOR")) : o.user;
    params.user = params.user.trimmed().toUpper();
    QString password = qEnvironmentVariable("ZORVA_PASSWORD");
    if (password.isEmpty() && o.passwordStdin) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    }
    if (password.isEmpty() && demoDefault) {
        for (const auto& [name, pw] : plantdb::demoUsers())
            if (name == params.user) password = pw;
    }
    // Without a password of its own the connection uses the one of the connection string.
    const bool senhaNaConexao = segredosConexao.contains(QStringLiteral("password"));
    if (password.isEmpty() && !senhaNaConexao) password = readPasswordFromTerminal(params.user);
    if (password.isEmpty() && !senhaNaConexao)
        die(2, QStringLiteral("no password for %1 (set ZORVA_PASSWORD or use --password-stdin)")
                   .arg(params.user));
    params.password = password;

    std::unique_ptr<zdb::Connection> conn;
    try {
        conn = zdb::openConnection(params);
    } catch (const zdb::Error& e) {
        die(2, e.message());
    }
    // Only a headless run keeps the password, to type it into the login as an operator would.
    QString senhaDoLogin = o.headless ? password : QString();
    params.password.fill(u'\0');
    password.fill(u'\0');
    if (o.pg) {
        params.server = ConexaoSemSegredos(o.server);
        o.server.fill(u'\0');
    }

    // As the enterprise application: the company is current in the session, and the parameters the module
    // takes over wait in zorva.zorva_session (never a password: every station user can read that table).
    try {
        conn->callRoutine(QStringLiteral("zorva.pkg_zorva.set_empresa"),
                          {zdb::Value(static_cast<double>(o.company))});
        zdb::Database hostDb(QStringLiteral("Host"));
        hostDb.AttachHandle(conn.get());
        GravaParametrosSessao(
            hostDb, params.toList(false) + QStringList{QStringLiteral("LANGUAGE=%1").arg(o.language),
                                                       QStringLiteral("DEFAULT COMPANY=%1").arg(o.company)});
    } catch (const zdb::Error& e) {
        die(2, QStringLiteral("cannot prepare the session: %1").arg(e.message()));
    }

    // The plug-in.
    const QString pluginPath = o.plugin.isEmpty()
                                   ? QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("libzorva_impressao_etiquetas.so"))
                                   : o.plugin;
    if (!QFileInfo::exists(pluginPath)) die(3, QStringLiteral("plug-in not found: %1").arg(pluginPath));
    void* lib = dlopen(QFile::encodeName(pluginPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        die(3,
            QStringLiteral("cannot load plug-in %1: %2").arg(pluginPath, QString::fromLocal8Bit(dlerror())));
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto login = reinterpret_cast<LoginFn>(dlsym(lib, "Ex_F_ImpressaoEtiquetasLogin"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    if (!dbSync || !login || !libExit)
        die(3, QStringLiteral("plug-in %1 lacks its entry points").arg(pluginPath));

    std::unique_ptr<HeadlessDriver> driver;
    // Headless, the driver logs in as the user it was given, with the password it was given.
    if (o.headless) driver = std::make_unique<HeadlessDriver>(o.timeoutSeconds, senhaDoLogin);
    auto report = [&](const QString& s) {
        if (driver) driver->report(s);
    };
    try {
        if (driver) {
            // What the module is about to take over as the server's name (readable by every station user).
            const auto stored = conn->execute(
                QStringLiteral("SELECT c_value FROM zorva.zorva_session WHERE name = '*BDE*SERVER NAME'"),
                {});
            if (!stored.rows.empty())
                report(QStringLiteral("session server name: %1").arg(stored.rows.at(0).at(0).toString()));
        }
        dbSync(nullptr, conn.get(), nullptr);
        report(QStringLiteral("DBSync done"));
        if (driver) {
            // The module took over the parameters: none of the rows written above is left in the session.
            const auto left = conn->execute(
                QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE '*BDE*%'"), {});
            report(QStringLiteral("session rows left after DBSync: %1").arg(left.rows.at(0).at(0).toInt()));
        }
        login(nullptr, 1);
        report(QStringLiteral("Ex_F_ImpressaoEtiquetasLogin done"));
        libExit();
        report(QStringLiteral("LibExit done"));
    } catch (const zdb::Error& e) {
        die(4, QStringLiteral("database error in the station: %1").arg(e.message()));
    } catch (const std::exception& e) {
        die(4, QStringLiteral("error in the station: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // The library stays mapped until the process ends: objects it made may outlive LibExit in Qt's care.
    if (driver && !driver->ok()) return 5;
    return 0;
}
