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
//            --turno FILE   the shift a headless run works (default: turno-demo.txt beside the program);
//            --sem-turno    a headless run only logs in, reports the station form and leaves
//            --estacoes N   the shift on N stations at once, each a process of its own on the same database
//            --pendentes reimprimir|cancelar|fechar   how the list of boxes recorded without their label,
//            shown
//                           at the station's start, is answered (default fechar: nothing printed or
//                           cancelled); cancelar types the supervisor's user (--supervisor NAME, default
//                           SUPERVISOR) and password (ZORVA_SUPERVISOR_PASSWORD, or the demo data's) into the
//                           password check
//
// A headless run works a scripted shift on the station form unless --sem-turno: the demo plant's scale
// simulator and capture printer are started (on any database), the station is configured for them, and at
// the end every confirmation is accounted for (recorded, refused with its message, or cancelled with its
// reason), every label in the printed jobs is matched to its box by the number it prints and its net
// weight, and the confirmation-to-printer times are reported; the exit code is 7 when confirmations, rows
// and labels disagree, the shift could not be worked through, or the station never reached production.
//
// The password comes from ZORVA_PASSWORD (taken out of the environment once read), from standard input with
// --password-stdin, from the terminal, or, on the embedded demo database only, from the demo data. A password
// written into the --pg connection string still works (after the sources above, before the terminal), with a
// warning: it is the user's password for the connection and the login, and the connection string is stored
// for the module, and given to the stations of --estacoes, without its secrets (they get the password on
// their standard input). While the program holds a password it leaves no core dump.

#include "HeadlessDriver.h"
#include "PlantaDemo.h"
#include "Processos.h"
#include "Segredos.h"
#include "Turno.h"

#include "PlantDb.h"
#include "Sessao.h"
#include "Settings.h"
#include "db/ConnInfo.h"
#include "db/Database.h"
#include "db/Error.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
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
    bool timeoutGiven = false;
    QString turno;
    bool semTurno = false;
    int estacoes = 1;
    QString pendentes = QStringLiteral("fechar");
    QString supervisor = QStringLiteral("SUPERVISOR");
    bool senhaSupervisorStdin = false;  // a station of --estacoes: the supervisor's password follows its own
    QString estacao;                    // this process is one of several stations (set by the parent)
    QStringList args;                   // as given, for the stations' processes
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
        "               [--dispositivos-reais] [--turno FILE | --sem-turno] [--estacoes N]\n"
        "               [--pendentes reimprimir|cancelar|fechar] [--supervisor NAME]\n");
    return 2;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const int inicio = i;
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
            o.timeoutGiven = true;
        } else if (a == "--turno") {
            if (!next(o.turno)) return false;
        } else if (a == "--sem-turno") {
            o.semTurno = true;
        } else if (a == "--estacoes") {
            if (!next(v)) return false;
            bool ok = false;
            o.estacoes = v.toInt(&ok);
            if (!ok || o.estacoes < 1 || o.estacoes > 64) return false;
            continue;  // not passed on to the stations' processes
        } else if (a == "--pendentes") {
            if (!next(o.pendentes)) return false;
            if (!QStringList{QStringLiteral("reimprimir"), QStringLiteral("cancelar"),
                             QStringLiteral("fechar")}
                     .contains(o.pendentes))
                return false;
        } else if (a == "--supervisor") {
            if (!next(o.supervisor)) return false;
            o.supervisor = o.supervisor.trimmed().toUpper();
        } else if (a == "--senha-supervisor-stdin") {
            o.senhaSupervisorStdin = true;
            continue;
        } else if (a == "--estacao") {
            if (!next(o.estacao)) return false;
            continue;
        } else {
            return false;
        }
        for (int k = inicio; k <= i; ++k) o.args << QString::fromLocal8Bit(argv[k]);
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

// The last box id of the plant so far, recorded or cancelled (both take it from one sequence).
double UltimaCaixa(zdb::Connection& c) {
    double ultima = 0;
    for (const char* tabela : {"lote_entrada", "lote_entrada_cancelado"}) {
        const auto r = c.execute(QStringLiteral("SELECT COALESCE(max(id_lote_entrada), 0) FROM zorva_pcp.%1")
                                     .arg(QLatin1String(tabela)),
                                 {});
        ultima = std::max(ultima, r.rows.at(0).at(0).toDouble());
    }
    return ultima;
}

// The pallets the stations' boxes went on, across the stations: a closed pallet holds exactly its capacity
// (in boxes) and was labelled once, at one of the stations; an item has at most one open pallet. False when
// any of that fails (each failure printed).
bool ConferePallets(zdb::Connection& conn, double idAntes, const QStringList& rotulados, int estacoes) {
    const auto r = conn.execute(
        QStringLiteral("SELECT p.id_pallet, p.situacao, p.id_item_tabela_pcp, (SELECT count(*) FROM "
                       "zorva_pcp.lote_entrada "
                       "l WHERE l.id_pallet = p.id_pallet), i.quantidade_produzida_pallet, "
                       "i.unidade_produzida_pallet FROM "
                       "zorva_pcp.pallet p LEFT JOIN zorva_pcp.item_tabela_pcp i ON i.id_item_tabela_pcp = "
                       "p.id_item_tabela_pcp WHERE p.id_pallet IN (SELECT l.id_pallet FROM "
                       "zorva_pcp.lote_entrada l WHERE "
                       "l.id_lote_entrada > %1) ORDER BY p.id_pallet")
            .arg(conn.placeholder(1)),
        {zdb::Value(idAntes)});
    if (r.rows.empty()) return true;
    bool ok = true;
    int fechados = 0, abertos = 0;
    std::map<double, int> abertosPorItem;
    auto falha = [&](const QString& t) {
        std::printf("estacao: shift report (%d stations): MISMATCH: %s\n", estacoes, qPrintable(t));
        ok = false;
    };
    for (const auto& row : r.rows) {
        const QString numero = NumeroPallet(row.at(0).toDouble());
        const QString situacao = row.at(1).toString();
        const int caixas = static_cast<int>(row.at(3).toInt());
        const int rotulos = static_cast<int>(rotulados.count(numero));
        if (situacao == u"C") {
            ++fechados;
            const bool porCaixas = row.at(5).isNull() || row.at(5).toString() == u"C";
            const int capacidade = row.at(4).isNull() ? 0 : static_cast<int>(row.at(4).toInt());
            if (porCaixas && capacidade > 0 && caixas != capacidade)
                falha(QStringLiteral("pallet %1 closed with %2 boxes, its capacity is %3")
                          .arg(numero)
                          .arg(caixas)
                          .arg(capacidade));
            if (rotulos != 1)
                falha(QStringLiteral("closed pallet %1 is on %2 labels across the stations")
                          .arg(numero)
                          .arg(rotulos));
        } else if (situacao == u"I") {
            ++abertos;
            if (++abertosPorItem[row.at(2).toDouble()] == 2)
                falha(QStringLiteral("order item %1 has more than one open pallet")
                          .arg(zdb::floatToText(row.at(2).toDouble())));
        }
    }
    std::printf("estacao: shift report (%d stations): %d pallets: %d closed, %d open, %d pallet labels\n",
                estacoes, static_cast<int>(r.rows.size()), fechados, abertos,
                static_cast<int>(rotulados.size()));
    return ok;
}

// Several stations at once: each one a process of this program on the same database, with its own scale
// simulator and capture printer; their reports are added up and the box numbers checked across all of them.
int TurnoVariasEstacoes(const Options& o, zdb::Connection& conn, QString senha, QString senhaSupervisor) {
    const QString base = QStringLiteral("TURNO");
    QStringList nomes;
    double idAntes = 0;
    try {
        for (int k = 1; k <= o.estacoes; ++k) {
            nomes << QStringLiteral("%1-%2").arg(base).arg(k, 2, 10, QLatin1Char('0'));
            ConfiguraEstacaoDemo(conn, nomes.back());
        }
        idAntes = UltimaCaixa(conn);
    } catch (const zdb::Error& e) {
        die(2, QStringLiteral("cannot prepare the stations: %1").arg(e.message()));
    }
    // The stations get the connection string without its secrets, and the password on their standard input
    // (never in their command line or environment, which other local users can read).
    QStringList argsEstacao = o.args;
    for (int i = 0; i + 1 < argsEstacao.size(); ++i)
        if (argsEstacao[i] == u"--pg") argsEstacao[i + 1] = ConexaoSemSegredos(argsEstacao[i + 1]);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("ZORVA_PASSWORD"));
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (const QString& nome : nomes) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        TerminaComEstePrograma(*p);  // a station, and the devices it started, end with the shift
        p->setProcessEnvironment(ambiente);
        QStringList args = argsEstacao;
        args << QStringLiteral("--estacao") << nome;
        if (!senha.isEmpty()) args << QStringLiteral("--password-stdin");
        if (!senha.isEmpty() && !senhaSupervisor.isEmpty())
            args << QStringLiteral("--senha-supervisor-stdin");
        std::printf("estacao: station %s starts\n", qPrintable(nome));
        p->start(QCoreApplication::applicationFilePath(), args);
        if (!p->waitForStarted(10000)) die(2, QStringLiteral("station %1 did not start").arg(nome));
        if (!senha.isEmpty()) p->write(senha.toUtf8() + '\n');
        if (!senha.isEmpty() && !senhaSupervisor.isEmpty()) p->write(senhaSupervisor.toUtf8() + '\n');
        p->closeWriteChannel();
        filhos.push_back(std::move(p));
    }
    senha.fill(u'\0');
    senhaSupervisor.fill(u'\0');
    std::fflush(stdout);
    std::vector<ResultadoTurno> partes;
    int codigo = 0;
    std::vector<QProcess*> processos;
    for (const auto& p : filhos) processos.push_back(p.get());
    const std::vector<SaidaProcesso> saidas = AguardaTodos(processos);
    for (std::size_t i = 0; i < filhos.size(); ++i) {
        QProcess& p = *filhos[i];
        const QStringList linhas = QString::fromUtf8(saidas[i].saida).split(QLatin1Char('\n'));
        const QString erros = QString::fromUtf8(saidas[i].erros).trimmed();
        const auto r = ResultadoTurno::DeLinhas(linhas);
        if (!r || p.exitStatus() != QProcess::NormalExit) {
            std::printf("estacao: station %s ended without its report (exit %d)\n%s\n", qPrintable(nomes[i]),
                        p.exitCode(), qPrintable(erros));
            codigo = 7;
            continue;
        }
        for (const QString& l : r->Relatorio(QStringLiteral("shift report (station %1)").arg(nomes[i])))
            std::printf("estacao: %s\n", qPrintable(l));
        if (p.exitCode() != 0) codigo = p.exitCode();
        partes.push_back(*r);
    }
    if (partes.size() != filhos.size()) codigo = 7;
    ResultadoTurno soma = ResultadoTurno::Soma(partes);
    for (const QString& l : soma.Relatorio(QStringLiteral("shift report (%1 stations)").arg(o.estacoes)))
        std::printf("estacao: %s\n", qPrintable(l));
    try {
        const auto t = conn.execute(QStringLiteral("SELECT count(*), count(DISTINCT numero_caixa) FROM "
                                                   "zorva_pcp.lote_entrada WHERE id_lote_entrada > %1")
                                        .arg(conn.placeholder(1)),
                                    {zdb::Value(idAntes)});
        const int linhas = t.rows.at(0).at(0).toInt(), distintos = t.rows.at(0).at(1).toInt();
        std::printf(
            "estacao: shift report (%d stations): %d box rows in the database, %d distinct box numbers\n",
            o.estacoes, linhas, distintos);
        if (linhas != distintos) codigo = 7;
        if (!ConferePallets(conn, idAntes, soma.palletsRotulados, o.estacoes)) codigo = 7;
    } catch (const zdb::Error& e) {
        die(4, QStringLiteral("cannot read the shift's boxes: %1").arg(e.message()));
    }
    std::fflush(stdout);
    if (!soma.Confere() && codigo == 0) codigo = 7;
    return codigo;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any password is read: no core dump, no other process attached, and the password given in the
    // environment taken out of it.
    if (!Segredos::ProtegeProcesso()) std::fprintf(stderr, "estacao: core dumps could not be turned off\n");
    QString password = Segredos::TomaDoAmbiente("ZORVA_PASSWORD");
    QString senhaSupervisor = Segredos::TomaDoAmbiente("ZORVA_SUPERVISOR_PASSWORD");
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
    // One of several stations of a shift: the station's name is the one the parent gave.
    if (!o.estacao.isEmpty()) qputenv("ClientName", o.estacao.toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("estacao"));

    // The shift a headless run works.
    const bool comTurno = o.headless && !o.semTurno;
    std::vector<LinhaTurno> linhasTurno;
    if (comTurno) {
        const QString arquivo =
            o.turno.isEmpty()
                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("turno-demo.txt"))
                : o.turno;
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            die(2, QStringLiteral("cannot read the shift file %1").arg(arquivo));
        QString erro;
        auto l = LerTurno(QString::fromUtf8(f.readAll()), &erro);
        if (!l) die(2, QStringLiteral("shift file %1: %2").arg(arquivo, erro));
        linhasTurno = std::move(*l);
        if (!o.timeoutGiven) o.timeoutSeconds = 1800;  // each step of the shift has its own shorter limit
    } else if (o.estacoes > 1) {
        die(2, QStringLiteral("--estacoes runs a headless shift (not with --sem-turno)"));
    }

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
        // The files a session makes are the installation's user's alone, or also its group's.
        params.fileGroup = Settings::value(QStringLiteral("database/file_group"));
    }
    plantdb::registerSqliteRoutines();
    // The demo plant's scale and printer, unless the station's real devices are wanted.
    // A shift brings them on any database; several stations each start their own.
    std::unique_ptr<PlantaDemo> planta;
    if ((demoDefault || comTurno) && !o.dispositivosReais && o.estacoes == 1) {
        QString etiquetas = QDir(Settings::homeFolder()).filePath(QStringLiteral("etiquetas"));
        QString dispositivos = QDir(Settings::homeFolder()).filePath(QStringLiteral("dispositivos"));
        if (!o.estacao.isEmpty()) {
            etiquetas = QDir(etiquetas).filePath(o.estacao);
            dispositivos = QDir(dispositivos).filePath(o.estacao);
        }
        planta = std::make_unique<PlantaDemo>(etiquetas, dispositivos, comTurno);
    }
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
    if (password.isEmpty() && o.passwordStdin) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
        std::fill(line.begin(), line.end(), '\0');
    }
    if (o.senhaSupervisorStdin) {
        std::string line;
        std::getline(std::cin, line);
        if (senhaSupervisor.isEmpty()) senhaSupervisor = QString::fromStdString(line);
        std::fill(line.begin(), line.end(), '\0');
    }
    // Cancelling the boxes without label: the supervisor's password given, else the demo data's.
    if (o.pendentes == u"cancelar" && senhaSupervisor.isEmpty()) {
        for (const auto& [name, pw] : plantdb::demoUsers())
            if (name == o.supervisor) senhaSupervisor = pw;
        if (senhaSupervisor.isEmpty())
            die(2, QStringLiteral("--pendentes cancelar: no password for %1 (set ZORVA_SUPERVISOR_PASSWORD)")
                       .arg(o.supervisor));
    }
    if (password.isEmpty() && demoDefault) {
        for (const auto& [name, pw] : plantdb::demoUsers())
            if (name == params.user) password = pw;
    }
    // Without a password of its own the user's password is the one of the connection string: it opens the
    // connection and, headless, is typed into the login.
    if (password.isEmpty() && segredosConexao.contains(QStringLiteral("password")))
        password = zdb::conninfoValue(o.server, "password");
    if (password.isEmpty()) password = readPasswordFromTerminal(params.user);
    if (password.isEmpty())
        die(2, QStringLiteral("no password for %1 (set ZORVA_PASSWORD or use --password-stdin)")
                   .arg(params.user));
    params.password = password;

    std::unique_ptr<zdb::Connection> conn;
    try {
        conn = zdb::openConnection(params);
    } catch (const zdb::Error& e) {
        die(2, e.message());
    }
    if (o.estacoes > 1) {
        const QString senha = password;
        params.password.fill(u'\0');
        password.fill(u'\0');
        const int codigo = TurnoVariasEstacoes(o, *conn, senha, senhaSupervisor);
        senhaSupervisor.fill(u'\0');
        o.server.fill(u'\0');
        return codigo;
    }
    // The boxes of this shift are the ones recorded after this point.
    double idAntes = 0;
    if (comTurno) {
        try {
            if (planta) {
                ConfiguraEstacaoDemo(*conn, NomeEstacao());
                planta->ConfiguraImpressora(*conn, NomeEstacao());
            }
            idAntes = UltimaCaixa(*conn);
        } catch (const zdb::Error& e) {
            die(2, QStringLiteral("cannot prepare the station for the shift: %1").arg(e.message()));
        }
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
    if (o.headless) {
        driver = std::make_unique<HeadlessDriver>(o.timeoutSeconds, senhaDoLogin);
        driver->SetPendentes(o.pendentes);
        if (o.pendentes == u"cancelar") driver->SetSupervisor(o.supervisor, senhaSupervisor);
    }
    senhaSupervisor.fill(u'\0');
    std::unique_ptr<Turno> turno;
    if (comTurno) {
        if (!planta || !planta->Pronta())
            die(2, QStringLiteral("the shift needs the demo scale simulator and capture printer"));
        turno = std::make_unique<Turno>(
            linhasTurno, [p = planta.get()](const QString& script) { p->Balanca(script); },
            [d = driver.get()](const QString& linha) { d->report(linha); });
        turno->AoComandarImpressora([p = planta.get()](const QString& c) { p->Impressora(c); });
        turno->AoDefinirResposta([d = driver.get()](const QString& c) { d->DefineResposta(c); });
        turno->Pasta(planta->PastaEtiquetas());
        planta->AoTrabalho([t = turno.get()](long numero, qint64 us) { t->Trabalho(numero, us); });
        planta->AoDescarte([t = turno.get()](long numero) { t->Descartado(numero); });
        driver->setTurno(turno.get());
    }
    // A host that times out takes its devices with it.
    if (driver && planta) driver->setAoExpirar([p = planta.get()] { p->Para(); });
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
    // A headless run that never got past the login (a refused password, a login closed, a clock too far
    // from the server's) did not work: it says so and fails, whatever else it reports.
    if (driver && !driver->chegouEstacao())
        die(2, QStringLiteral("the login did not open the station form (password refused or login closed)"));
    int codigo = driver && !driver->ok() ? 5 : 0;
    if (turno) {
        // Let the last labels arrive, then check them against the boxes recorded.
        QElapsedTimer espera;
        espera.start();
        while (espera.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        try {
            turno->Confere(*conn, NomeEstacao(), idAntes);
        } catch (const zdb::Error& e) {
            die(4, QStringLiteral("cannot read the shift's boxes: %1").arg(e.message()));
        }
        const ResultadoTurno& r = turno->Resultado();
        if (!o.estacao.isEmpty())
            for (const QString& l : r.Linhas()) std::printf("%s\n", qPrintable(l));
        for (const QString& l : r.Relatorio(QStringLiteral("shift report (station %1)").arg(NomeEstacao())))
            report(l);
        std::fflush(stdout);
        if (!r.Confere()) codigo = 7;
    }
    // The library stays mapped until the process ends: objects it made may outlive LibExit in Qt's care.
    return codigo;
}
