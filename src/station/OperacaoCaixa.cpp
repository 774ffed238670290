/*
 * Brackets an operation on a box with OperacaoCaixa as a scoped guard. The constructor detaches
 * the scale's packet reader, sets the operation flags in the shared EstadoEstacao and closes the
 * label reader. The destructor re-arms the scale, the weighing and the reader. RestauraTela puts
 * the screen's buttons and fields back to their idle state, and MensagensCaixa wraps the station's
 * message boxes.
 */
#include "OperacaoCaixa.h"

#include "Balancas.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "PortaSerial.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTcpSocket>

OperacaoCaixa::OperacaoCaixa(TF_ImpressaoEtiquetas& form, Tipo tipo) : form_(form), tipo_(tipo) {
    BalancasEstacao& b = form_.Balancas();
    // A null port detaches the packet reader, so no weight is parsed during the operation. The
    // destructor reattaches it only if the port is still open.
    b.ComDataPacketBalanca->SetComPort(nullptr);
    EstadoEstacao& s = form_.estado;
    // The process flags are cleared and at most one of segunda_via, ultima_etiqueta and Estorno is
    // set, by the type.
    s.producao = s.reimpressao = s.reprocessa = s.reclassifica = false;
    s.segunda_via = tipo == Tipo::SegundaVia;
    s.ultima_etiqueta = tipo == Tipo::UltimaEtiqueta;
    s.Estorno = tipo == Tipo::Estorno;
    // The reader's open state is remembered so the destructor reopens it only if it was open
    // before.
    leitorAberto_ = b.PortaLeitorAberta();
    if (leitorAberto_) b.FechaLeitor();
}

void OperacaoCaixa::SuspendePesagem() {
    const BalancasEstacao& b = form_.Balancas();
    // Weighing stops only while a serial-port or socket scale is connected; with neither, the flag
    // is left alone.
    if (b.ComPortBalanca->isOpen() || b.SocketBalanca->state() == QAbstractSocket::ConnectedState)
        form_.estado.pesagemAtiva = false;
}

OperacaoCaixa::~OperacaoCaixa() {
    // Wrapped so that no exception leaves the destructor. A failure is logged, and the remaining
    // restore steps are skipped.
    try {
        BalancasEstacao& b = form_.Balancas();
        EstadoEstacao& s = form_.estado;
        // The confirmation trusts only a weighing made after the operation.
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
        b.LimpaBuffersBalanca();
        if (b.ComPortBalanca->isOpen()) b.ComDataPacketBalanca->SetComPort(b.ComPortBalanca);
        // Nova_Pesagem marks the next reading as a fresh weighing.
        s.pesagem.Nova_Pesagem = true;
        // Without a weight file the weighing is on again; with one, its switch turns it on.
        if (form_.Login()->arquivo_balanca.isEmpty()) s.pesagemAtiva = true;
        if (leitorAberto_ && !b.PortaLeitorAberta()) form_.ConectaLeitor();
        // With mantemFlags_ the operation's flags stay set; otherwise the station returns to
        // production.
        if (!mantemFlags_) {
            s.segunda_via = s.ultima_etiqueta = s.Estorno = false;
            s.producao = true;
        }
    } catch (const std::exception& ex) {
        qWarning("the end of an operation on a box failed: %s", ex.what());
    }
}

void OperacaoCaixa::RestauraTela(TF_ImpressaoEtiquetas& form_) {
    form_.Habilita_Desabilita_Botoes(true);
    form_.Edit2->setEnabled(false);
    form_.SpeedButton1->setEnabled(false);
    form_.AdrockSpinEdit1->setEnabled(false);
    FundoCampo(form_.Edit2, true);
    FundoCampo(form_.AdrockSpinEdit1, true);
    const QString origem = form_.TipoProcesso();
    // The confirm button and lamp are switched off only when replicar is 0 and the process type is
    // neither D nor E.
    if (form_.estado.replicar == 0 && origem != u"D" && origem != u"E") {
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
    }
}

namespace MensagensCaixa {

void Aviso(TF_ImpressaoEtiquetas& form, const QString& texto, int tamanho, QColor cor, bool superior) {
    // Builds a fresh message form on each call. A tamanho of 0 keeps the default font, and an
    // invalid colour keeps the default palette.
    TF_ImpressaoEtiquetasMensagem m(&form);
    if (tamanho > 0) {
        QFont f = m.Panel1->font();
        f.setPointSize(tamanho);
        m.Panel1->setFont(f);
        QFont g = m.Label1->font();
        g.setPointSize(tamanho);
        m.Label1->setFont(g);
    }
    if (cor.isValid()) {
        for (QLabel* l : {m.Panel1, m.Label1}) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, cor);
            l->setPalette(p);
        }
    }
    if (superior) {
        m.Label1->setText(texto);
        m.Aviso(QString());
    } else {
        m.Aviso(texto);
    }
}

void Atencao(TF_ImpressaoEtiquetas& form, const QString& texto) {
    Mensagens::Show({MessageRequest::Kind::Warning,
                     QStringLiteral("Atenção"),
                     texto,
                     0,
                     {},
                     {QStringLiteral("OK")},
                     &form});
}

void Advertencia(TF_ImpressaoEtiquetas& form, const QString& texto) {
    Mensagens::Aviso(&form, texto);
}

bool Pergunta(TF_ImpressaoEtiquetas& form, const QString& texto) {
    // True only when the operator answers Sim.
    return Mensagens::Show({MessageRequest::Kind::Confirmation,
                            QStringLiteral("Confirmação"),
                            texto,
                            0,
                            {},
                            {QStringLiteral("Sim"), QStringLiteral("Não")},
                            &form}) == mrYes;
}

}  // namespace MensagensCaixa
