#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

// Runs the station without a display: each window that opens is reported on standard output and then
// closed (a dialog is rejected), so modal calls return. A run that takes longer than the time-out ends
// the process with an error.
class HeadlessDriver final : public QObject {
public:
    explicit HeadlessDriver(int timeoutSeconds);
    void report(const QString& line);
    bool ok() const { return ok_; }

private:
    void poll();

    QTimer timer_;
    QElapsedTimer clock_;
    int timeoutMs_;
    QSet<const QObject*> seen_;
    bool ok_ = true;
};
