#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// The capture printer (tools/zorva-captura) on a free loopback port, for the life of the object.
class CapturePrinter final {
public:
    explicit CapturePrinter(const QStringList& extraArgs = {});
    ~CapturePrinter();
    quint16 port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // Waits until the n-th job (1-based) is complete and returns its bytes (empty after the time-out).
    QByteArray job(int n, int timeoutMs = 10000) const;
    int jobCount() const;
    // Every job sent so far, counted once it is complete: the printer serves connections one at a time in
    // the order it accepts them, so once a marker job sent now has arrived, every earlier job has too. The
    // marker is the job after them; -1 when it never arrives. For "exactly n labels and no more".
    int jobsBeforeMarker(int timeoutMs = 10000) const;
    // Jobs the printer dropped (their connection did not end cleanly): nothing of them was printed.
    int droppedCount() const;
    // Changes the printer while it runs ("mode refuse", "status paper-out", ...); true once it took it.
    bool command(const QString& line);

private:
    QProcess process_;
    QTemporaryDir dir_;
    quint16 port_ = 0;
};

}  // namespace testsupport
