/*
 * Builds a private PostgreSQL cluster in a temporary folder and runs it with the newest installed
 * server programs. The constructor picks the programs, hands the folder to the postgres user when
 * running as root, and writes a random administrator password to a file that initdb reads and that
 * is then deleted. It runs initdb with scram-sha-256 authentication and starts the server on a
 * random loopback port, trying up to ten times. Every later start, stop or restart goes through
 * pgCtl with the same data folder and log; each early failure leaves ok_ false with the reason in
 * why_.
 */
#include "ServidorPostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

namespace {

// Sorting by toInt puts "16" after "9", which a plain text sort would not do; a name that is not a
// number counts as 0. Returns empty when no version folder has pg_ctl.
QString pastaProgramas() {
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versoes = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versoes.begin(), versoes.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versoes.crbegin(); it != versoes.crend(); ++it) {
        const QString bin = base.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/pg_ctl"))) return bin;
    }
    return {};
}

// A port nobody listens on now (the server may still lose it to another program: start() tries again).
int portaLivre() {
    // Up to 50 random ports in 55000 to 60999. A port counts as free when a loopback bind
    // succeeds; the socket is closed at once, so 0 means every try failed.
    for (int i = 0; i < 50; ++i) {
        const int p = 55000 + static_cast<int>(QRandomGenerator::global()->bounded(6000));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) continue;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(p));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool livre = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (livre) return p;
    }
    return 0;
}

}  // namespace

// QTemporaryDir fills in the XXXXXX and removes the folder, data and log included, when the object
// is destroyed.
ServidorPostgres::ServidorPostgres() : raiz_(QDir::tempPath() + QStringLiteral("/zorva-pgprivado-XXXXXX")) {
    bin_ = pastaProgramas();
    if (bin_.isEmpty()) {
        why_ = QStringLiteral("PostgreSQL server programs not found");
        return;
    }
    if (!raiz_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    // The server programs refuse to run as root, so as root both the folder and later every
    // program run go to the postgres user.
    root_ = geteuid() == 0;
    if (root_) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            why_ = QStringLiteral("no postgres user to run the server as");
            return;
        }
        if (chown(QFile::encodeName(raiz_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            why_ = QStringLiteral("cannot give the server's folder to the postgres user");
            return;
        }
    }
    dados_ = raiz_.filePath(QStringLiteral("data"));
    // "adm" followed by a random 32-bit number in hexadecimal.
    senha_ = QStringLiteral("adm%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    const QString arquivoSenha = raiz_.filePath(QStringLiteral("pw"));
    {
        QFile f(arquivoSenha);
        if (!f.open(QIODevice::WriteOnly)) {
            why_ = QStringLiteral("cannot write the password file");
            return;
        }
        f.write(senha_.toUtf8() + '\n');
    }
    if (root_) {
        const passwd* pw = getpwnam("postgres");
        if (chown(QFile::encodeName(arquivoSenha).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            why_ = QStringLiteral("cannot give the password file to the postgres user");
            return;
        }
    }
    QProcess init;
    QStringList args{QStringLiteral("-D"),
                     dados_,
                     QStringLiteral("-U"),
                     QStringLiteral("zadmin"),
                     QStringLiteral("--pwfile=") + arquivoSenha,
                     QStringLiteral("--auth=scram-sha-256"),
                     QStringLiteral("-E"),
                     QStringLiteral("UTF8"),
                     QStringLiteral("--locale=C.UTF-8"),
                     QStringLiteral("--no-sync")};
    if (root_) {
        init.start(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                               bin_ + QStringLiteral("/initdb")} +
                       args);
    } else {
        init.start(bin_ + QStringLiteral("/initdb"), args);
    }
    // Success needs a normal exit with code 0 within 180 seconds.
    const bool feito =
        init.waitForFinished(180000) && init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0;
    // The password file goes away whether initdb worked or not; the password stays only in senha_.
    QFile::remove(arquivoSenha);
    if (!feito) {
        why_ = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(init.readAll()));
        return;
    }
    // A try with no free port still counts as one of the ten; a port lost to another program
    // between the check and the start makes inicia fail, and a new port is drawn.
    for (int tentativa = 0; tentativa < 10 && !ok_; ++tentativa) {
        porta_ = portaLivre();
        if (porta_ == 0) continue;
        ok_ = inicia();
    }
    if (!ok_) why_ = QStringLiteral("the server did not start");
}

// The server is stopped only when postmaster.pid shows it may be running. Immediate mode ends it
// without waiting for sessions.
ServidorPostgres::~ServidorPostgres() {
    if (!dados_.isEmpty() && QFile::exists(dados_ + QStringLiteral("/postmaster.pid")))
        pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
}

// -w with -t 120 makes pg_ctl wait up to 120 seconds for the start or stop to finish, and -l keeps
// the server log in the temporary folder.
bool ServidorPostgres::pgCtl(const QStringList& args) {
    QProcess p;
    const QStringList todos = QStringList{QStringLiteral("-D"), dados_,
                                          QStringLiteral("-l"), raiz_.filePath(QStringLiteral("server.log")),
                                          QStringLiteral("-w"), QStringLiteral("-t"),
                                          QStringLiteral("120")} +
                              args;
    if (root_)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            bin_ + QStringLiteral("/pg_ctl")} +
                    todos);
    else
        p.start(bin_ + QStringLiteral("/pg_ctl"), todos);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// No password in the string; callers take it from senhaAdministrador() or use administrador().
QString ServidorPostgres::conninfo(const QString& dbname) const {
    return QStringLiteral("host=127.0.0.1 port=%1 user=zadmin dbname=%2").arg(porta_).arg(dbname);
}

zdb::ConnectionParams ServidorPostgres::administrador(const QString& dbname) const {
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::PostgreSQL;
    p.server = conninfo(dbname);
    p.password = senha_;
    return p;
}

bool ServidorPostgres::para() {
    return pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
}

// -k puts the Unix socket in the private folder, away from any shared server's socket. Turning off
// fsync, synchronous commit and full page writes trades durability for speed.
bool ServidorPostgres::inicia() {
    return pgCtl(
        {QStringLiteral("start"), QStringLiteral("-o"),
         QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c max_connections=50 -c fsync=off "
                        "-c synchronous_commit=off -c full_page_writes=off")
             .arg(porta_)
             .arg(raiz_.path())});
}

bool ServidorPostgres::reinicia() {
    return pgCtl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")});
}

}  // namespace testsupport
