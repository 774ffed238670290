#pragma once

// The scale simulator of the station tests, driven by script lines (a box put on the scale or taken off),
// and a wait on a condition that keeps the event loop running.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTest>

#include <functional>

namespace estacao_teste {

inline bool espera(const std::function<bool()>& pronto, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < ms) QTest::qWait(10);
    return pronto();
}

class SimuladorBalanca final {
public:
    explicit SimuladorBalanca(const QString& link) {
        p_.start(QStringLiteral(BALANCA_BIN),
                 {QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("30"),
                  QStringLiteral("--comandos"), QStringLiteral("--sequencia"), QStringLiteral("vazia:1")});
        ok_ = p_.waitForStarted(30000) && p_.waitForReadyRead(30000);
        p_.readAll();
    }
    ~SimuladorBalanca() {
        p_.terminate();
        if (!p_.waitForFinished(3000)) p_.kill();
        p_.waitForFinished(3000);
    }
    SimuladorBalanca(const SimuladorBalanca&) = delete;
    SimuladorBalanca& operator=(const SimuladorBalanca&) = delete;
    bool ok() const { return ok_; }
    void script(const QString& s) { p_.write(s.toLatin1() + '\n'); }

private:
    QProcess p_;
    bool ok_ = false;
};

}  // namespace estacao_teste
