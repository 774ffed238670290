#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

// Runs the station without a display, as an operator would: the login gets the password and its OK, the
// station form is reported as it stands (line, production start, devices) and then left with Sair; every
// other window that opens is reported on standard output and closed (with a shift, the station form first
// runs the shift) (a dialog is rejected), so modal calls
// return. A run that takes longer than the time-out ends the process with an error.
class Turno;

class HeadlessDriver final : public QObject {
public:
    HeadlessDriver(int timeoutSeconds, QString senha);
    ~HeadlessDriver() override;
    void report(const QString& line);
    bool ok() const { return ok_; }
    bool chegouEstacao() const { return estacao_; }
    // With a shift, the station form runs it before Sair; the messages shown meanwhile go to the shift.
    void setTurno(Turno* t) { turno_ = t; }

private:
    void poll();
    bool entra(QWidget* login);
    void relataEstacao(QWidget* estacao);

    QTimer timer_;
    QElapsedTimer clock_;
    int timeoutMs_;
    QString senha_;
    QSet<const QObject*> seen_;
    int tentativas_ = 0;
    bool estacao_ = false;
    bool ok_ = true;
    Turno* turno_ = nullptr;
};
