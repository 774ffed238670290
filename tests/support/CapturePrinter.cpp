/*
 * Runs the capture printer as a child process that writes into a temporary folder, learns its port
 * from the first line the process prints, and then reads back the job files it leaves there. Jobs
 * are read by polling for files named job-NNNN.prn. Commands go over the process's standard input
 * and count only once an echoed reply comes back. jobsBeforeMarker sends its own job over TCP to
 * the port, so it needs the port the constructor read.
 */
#include "CapturePrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

CapturePrinter::CapturePrinter(const QStringList& extraArgs) {
    process_.start(QStringLiteral(CAPTURA_BIN), QStringList{QStringLiteral("--dir"), dir_.path()} + extraArgs);
    if (!process_.waitForStarted(30000) || !process_.waitForReadyRead(30000)) {
        ADD_FAILURE() << "capture printer did not start";
        return;
    }
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    // Takes the text after the last colon: a line ending in ":40123" gives 40123. A line with no
    // number there gives 0, which is reported below.
    port_ = static_cast<quint16>(line.section(u':', -1).toInt());
    if (port_ == 0) ADD_FAILURE() << "capture printer said: " << line.toStdString();
}

CapturePrinter::~CapturePrinter() {
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray CapturePrinter::job(int n, int timeoutMs) const {
    // Job 7 becomes job-0007.prn: four digits, zero-padded, matching the pattern jobCount counts.
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("job-%1.prn").arg(n, 4, 10, QLatin1Char('0')));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < timeoutMs) QThread::msleep(10);
    QFile f(path);
    // After the time-out, a file that never appeared fails to open and yields empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int CapturePrinter::jobCount() const {
    return static_cast<int>(QDir(dir_.path()).entryList({QStringLiteral("job-*.prn")}, QDir::Files).size());
}

int CapturePrinter::droppedCount() const {
    return static_cast<int>(QDir(dir_.path()).entryList({QStringLiteral("job-*.drop")}, QDir::Files).size());
}

bool CapturePrinter::command(const QString& line) {
    process_.write(line.toUtf8() + '\n');
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        while (process_.canReadLine()) {
            const QString answer = QString::fromUtf8(process_.readLine()).trimmed();
            // Only an exact "ok " echo of the command, with its whitespace collapsed, counts. Any
            // other line read here is discarded.
            if (answer == QStringLiteral("ok ") + line.simplified()) return true;
        }
        process_.waitForReadyRead(100);
    }
    return false;
}

int CapturePrinter::jobsBeforeMarker(int timeoutMs) const {
    static const QByteArray marcador("-- marker of the test --");
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool enviado = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                         ::write(s, marcador.constData(), static_cast<size_t>(marcador.size())) == marcador.size();
    ::close(s);
    if (!enviado) return -1;
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int n = jobCount();
        for (int i = n; i >= 1; --i)
            if (job(i, 0) == marcador) return i - 1;
        if (t.elapsed() >= timeoutMs) return -1;
        QThread::msleep(10);
    }
}

}  // namespace testsupport
