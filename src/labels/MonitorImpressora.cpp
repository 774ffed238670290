#include "MonitorImpressora.h"

#include "RawTcp.h"
#include "Settings.h"

#include <QMetaObject>

MonitorImpressora::MonitorImpressora(QObject* parent) : QObject(parent) {
    relogio_.setObjectName(QStringLiteral("TimerStatusImpressora"));
    relogio_.setInterval(Settings::intValue(QStringLiteral("printer/status_interval_ms"), 5000));
    connect(&relogio_, &QTimer::timeout, this, [this] {
        if (ocupada_ && ocupada_()) return;
        Consulta();
    });
}

MonitorImpressora::~MonitorImpressora() {
    relogio_.stop();
    if (consulta_.joinable()) consulta_.join();
}

void MonitorImpressora::DefinePorta(const QString& porta) {
    const QString nova = porta.trimmed();
    if (nova == porta_) return;
    porta_ = nova;
    RawTcp::Endereco endereco;
    const bool rede = RawTcp::Interpreta(porta_, endereco);
    // A reading of another port is no longer this printer's.
    if (ultima_.porta != porta_) {
        ultima_ = Leitura{};
        ultima_.porta = porta_;
        Q_EMIT Mudou(ultima_);
    }
    if (!rede) {
        relogio_.stop();
        return;
    }
    relogio_.start();
    // A run under way asks the printer itself; the next tick asks once it is over.
    if (!ocupada_ || !ocupada_()) Consulta();
}

void MonitorImpressora::DefineOcupada(std::function<bool()> ocupada) {
    ocupada_ = std::move(ocupada);
}

void MonitorImpressora::Consulta() {
    RawTcp::Endereco endereco;
    if (!RawTcp::Interpreta(porta_, endereco)) return;
    if (consultando_.exchange(true)) {
        outraConsulta_ = true;  // asked again (a new port) once the one under way ends
        return;
    }
    if (consulta_.joinable()) consulta_.join();  // the previous query has ended (consultando_ was false)
    const QString porta = porta_;
    consulta_ = std::thread([this, porta, endereco] {
        RawTcp::Estado estado;
        QString detalhe;
        const RawTcp::Consulta r = RawTcp::ConsultaEstado(endereco, estado, &detalhe);
        Leitura l;
        l.porta = porta;
        if (r == RawTcp::Consulta::Respondeu) {
            l.situacao = estado.Pronta() ? Situacao::Pronta : Situacao::Falha;
            l.motivo = estado.Descricao();
            l.estado = estado;
        } else if (r == RawTcp::Consulta::NaoAtende) {
            l.situacao = Situacao::NaoAtende;
            l.motivo = QStringLiteral("A impressora não atende!");
        }
        // Silent: decided on the screen's thread, which knows whether this printer ever answered.
        QMetaObject::invokeMethod(
            this,
            [this, l, silenciosa = r == RawTcp::Consulta::Silenciosa] {
                consultando_ = false;
                if (outraConsulta_) {
                    outraConsulta_ = false;
                    Consulta();
                }
                Leitura leitura = l;
                if (silenciosa && responderam_.count(leitura.porta)) {
                    leitura.situacao = Situacao::Falha;
                    leitura.motivo = QStringLiteral("A impressora não respondeu!");
                    leitura.calada = true;
                }
                Recebe(leitura);
            },
            Qt::QueuedConnection);
    });
}

void MonitorImpressora::Recebe(const Leitura& leitura) {
    if (leitura.porta != porta_) return;  // the port changed while it was asked
    if ((leitura.situacao == Situacao::Pronta || leitura.situacao == Situacao::Falha) && !leitura.calada)
        responderam_.insert(leitura.porta);
    const bool mudou = leitura.situacao != ultima_.situacao || leitura.motivo != ultima_.motivo;
    ultima_ = leitura;
    if (mudou) Q_EMIT Mudou(ultima_);
}
