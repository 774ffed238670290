#include "CapturePrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace testsupport {

CapturePrinter::CapturePrinter(const QStringList& extraArgs) {
    process_.start(QStringLiteral(CAPTURA_BIN), QStringList{QStringLiteral("--dir"), dir_.path()} + extraArgs);
    if (!process_.waitForStarted(30000) || !process_.waitForReadyRead(30000)) {
        ADD_FAILURE() << "capture printer did not start";
        return;
    }
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    port_ = static_cast<quint16>(line.section(u':', -1).toInt());
    if (port_ == 0) ADD_FAILURE() << "capture printer said: " << line.toStdString();
}

CapturePrinter::~CapturePrinter() {
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray CapturePrinter::job(int n, int timeoutMs) const {
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("job-%1.prn").arg(n, 4, 10, QLatin1Char('0')));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < timeoutMs) QThread::msleep(10);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int CapturePrinter::jobCount() const {
    return static_cast<int>(QDir(dir_.path()).entryList({QStringLiteral("job-*.prn")}, QDir::Files).size());
}

int CapturePrinter::waitForJobs(int n, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    while (jobCount() < n && t.elapsed() < timeoutMs) QThread::msleep(10);
    return jobCount();
}

}  // namespace testsupport
