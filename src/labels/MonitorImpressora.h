#pragma once

#include "RawTcp.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

// Keeps the state of a network label printer (a "host:port" port) in sight: it asks the printer's host
// status when the port is set, then every printer/status_interval_ms (default 5000) while the station is
// idle, each time on a connection of its own and off the caller's thread (RawTcp::ConsultaEstado); a label
// run asks the printer itself, so no query is made while one is under way (DefineOcupada). Other ports
// (spooler, devices, files) are not asked: their state stays unknown.
class MonitorImpressora final : public QObject {
    Q_OBJECT
public:
    enum class Situacao {
        Desconhecida,  // not a network printer, not asked yet, or a printer that does not report its state
        Pronta,
        Falha,      // the printer reports what keeps it from printing (motivo), or fell silent
        NaoAtende,  // nobody takes the connection, or it is dropped
    };
    struct Leitura {
        QString porta;
        Situacao situacao = Situacao::Desconhecida;
        QString motivo;         // the operator's words for Falha and NaoAtende
        RawTcp::Estado estado;  // the printer's flags, when it answered
        bool calada = false;    // Falha: a printer that answered before and now keeps quiet
    };

    explicit MonitorImpressora(QObject* parent = nullptr);
    // Waits for a query under way (bounded by the printer time-outs).
    ~MonitorImpressora() override;

    // The port to watch; a new port is asked at once.
    void DefinePorta(const QString& porta);
    // While it says true (a label run under way), the periodic query is skipped.
    void DefineOcupada(std::function<bool()> ocupada);
    // Asks now, unless a query is under way or the port is not a network printer.
    void Consulta();
    Leitura Ultima() const { return ultima_; }

Q_SIGNALS:
    void Mudou(const MonitorImpressora::Leitura& leitura);

private:
    void Recebe(const Leitura& leitura);

    QTimer relogio_;
    QString porta_;
    std::function<bool()> ocupada_;
    Leitura ultima_;
    std::thread consulta_;
    std::atomic<bool> consultando_{false};
    bool outraConsulta_ = false;
    std::set<QString> responderam_;  // ports that answered their status at least once
};
