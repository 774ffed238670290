// The demo plant's devices (the scale simulator and the capture printer) end with the host program, however
// it ends: stopped from outside, it leaves no device program running.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <vector>

namespace {

// The fields of /proc/<pid>/stat after the program's name: state, parent, ...; empty when it is gone.
QStringList estado(qint64 pid) {
    // Reads the kernel's status line for the process. The program's name sits in parentheses and
    // may itself hold spaces or ')', so the text is cut after the last ')'. Skipping ") " leaves
    // the process state at index 0 and the parent's pid at index 1.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has ended and been reaped has no /proc entry, so it yields an empty list;
    // vivo treats that as gone.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString s = QString::fromLatin1(f.readAll());
    const qsizetype fim = s.lastIndexOf(u')');
    return fim < 0 ? QStringList() : s.mid(fim + 2).split(u' ');
}

QString nome(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    // This is the kernel's short command name with its trailing newline trimmed, or empty once the
    // process is gone.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

// The device programs the host started.
std::vector<qint64> dispositivos(qint64 host) {
    std::vector<qint64> r;
    // Walks every numeric /proc entry, each one a process id. It keeps only direct children of
    // `host` whose name is one of the two device programs, so unrelated processes with those names
    // are ignored.
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok) continue;
        const QStringList e = estado(pid);
        // e[1] is the parent pid. An empty or short list means the process vanished mid-scan.
        if (e.size() < 2 || e[1].toLongLong() != host) continue;
        const QString n = nome(pid);
        if (n == u"zorva-balanca" || n == u"zorva-captura") r.push_back(pid);
    }
    return r;
}

bool vivo(qint64 pid) {
    const QStringList e = estado(pid);
    // A zombie has already ended and only waits to be reaped, so state "Z" counts as not alive.
    return !e.isEmpty() && e[0] != u"Z";
}

}  // namespace

TEST(HostDemoDevices, EndWhenTheHostIsTerminated) {
    QTemporaryDir home;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("ZORVA_PASSWORD"));
    env.insert(QStringLiteral("ZORVA_HOME"), home.path());
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(ESTACAO_BIN), {QStringLiteral("--headless")});
    ASSERT_TRUE(host.waitForStarted(30000));
    const qint64 pid = host.processId();
    std::vector<qint64> filhos;
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms until both devices show up. It gives up after 120 s, or sooner if the host
    // exits first.
    while ((filhos = dispositivos(pid)).size() < 2 && t.elapsed() < 120000 &&
           host.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_EQ(filhos.size(), 2u) << "the demo scale and printer run beside the host";
    // The children are captured before the host is stopped. Once it ends they are re-parented, and
    // dispositivos(pid) would no longer find them.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    EXPECT_TRUE(host.waitForFinished(60000));
    t.restart();
    auto algumVivo = [&] {
        for (const qint64 f : filhos)
            if (vivo(f)) return true;
        return false;
    };
    while (algumVivo() && t.elapsed() < 30000) QThread::msleep(50);
    for (const qint64 f : filhos) {
        EXPECT_FALSE(vivo(f)) << qPrintable(nome(f)) << " still running after the host was terminated";
        // Any survivor is killed so it does not outlive the test run.
        if (vivo(f)) ::kill(static_cast<pid_t>(f), SIGKILL);
    }
}
