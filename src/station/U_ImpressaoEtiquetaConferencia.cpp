/*
 * Reads the internal labels of a box into a list, one code at a time. Codes come from serial
 * packets, from keystrokes that the event filter passes to teclado_, or from typing on a terminal
 * without a serial port. Every path ends in edtCodBarManualExit, which hands the code and a
 * database lookup (Consulta) to lista_. An accepted code is appended to grdEtq and plays a sound.
 * The form's serial port is opened on show and released in done and the destructor, so the station
 * can take it back afterwards.
 */
#include "U_ImpressaoEtiquetaConferencia.h"

#include "DataModule.h"
#include "FocoCampo.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "PortaSerial.h"
#include "Sessao.h"
#include "Som.h"
#include "U_MensagemPadrao.h"
#include "db/Query.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <utility>

using ConferenciaEtiquetas::EtiquetaCadastrada;

// The widgets go into the Corpo area of TFilter5, and the grid starts with the labels confirmed
// earlier, so the count includes them.
TF_ImpressaoEtiquetaConferencia::TF_ImpressaoEtiquetaConferencia(
    double idItemTabelaPcp, std::vector<ConferenciaEtiquetas::Etiqueta> lidas,
    const TParametrizacaoPeriferico& periferico, std::function<void()> zeraPecas, QWidget* parent)
    : TFilter5(parent),
      ComPortLeitor(new TComPort(this)),
      DataPacketLeitor(new TComDataPacket(this)),
      TimerLeitorUSB(new QTimer(this)),
      lista_(idItemTabelaPcp, std::move(lidas)),
      periferico_(periferico),
      zeraPecas_(std::move(zeraPecas)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaConferencia"));
    setWindowTitle(QStringLiteral("Etiquetas Lidas"));
    // With no title-bar close button, the form ends only through F5, Esc or its two buttons.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    SpeedButton2->setText(QStringLiteral("&F5 - OK"));
    SpeedButton1->setText(QStringLiteral("&ESC - Cancela"));

    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Etiqueta "), Corpo));
    edtCodBarManual = new QLineEdit(Corpo);
    edtCodBarManual->setObjectName(QStringLiteral("edtCodBarManual"));
    // Read-only at first; showEvent sets the real state, which is writable on a terminal without a
    // serial port or with a non-serial reader.
    edtCodBarManual->setReadOnly(true);
    QFont f = edtCodBarManual->font();
    f.setPointSize(16);
    f.setBold(true);
    edtCodBarManual->setFont(f);
    linha->addWidget(edtCodBarManual, 1);
    CorpoLayout->addLayout(linha);

    grdEtq = new QListWidget(Corpo);
    grdEtq->setObjectName(QStringLiteral("grdEtq"));
    grdEtq->setFocusPolicy(Qt::NoFocus);
    grdEtq->setToolTip(QStringLiteral("Código de Barras"));
    CorpoLayout->addWidget(new QLabel(QStringLiteral("Código de Barras"), Corpo));
    CorpoLayout->addWidget(grdEtq, 1);

    auto* contagem = new QHBoxLayout;
    contagem->addStretch(1);
    contagem->addWidget(new QLabel(QStringLiteral("Lidas"), Corpo));
    lblLidas = new QLabel(QStringLiteral("000"), Corpo);
    lblLidas->setObjectName(QStringLiteral("lblLidas"));
    QFont fl = lblLidas->font();
    fl.setPointSize(20);
    fl.setBold(true);
    lblLidas->setFont(fl);
    contagem->addWidget(lblLidas);
    CorpoLayout->addLayout(contagem);

    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacketLeitor->setObjectName(QStringLiteral("DataPacketLeitor"));
    TimerLeitorUSB->setObjectName(QStringLiteral("TimerLeitorUSB"));
    TimerLeitorUSB->setInterval(1000);
    // Single shot and started only on a code's first key (see eventFilter), so a keyboard reader
    // must send the whole code within 1000 ms of that key.
    TimerLeitorUSB->setSingleShot(true);
    connect(TimerLeitorUSB, &QTimer::timeout, this, [this] {
        // A keyboard reader's code not completed within the second is discarded.
        if (!LeitorSerial() && periferico_.TerminalSemPortaSerial == 0) {
            edtCodBarManual->clear();
            teclado_.Limpa();
        }
    });
    connect(DataPacketLeitor, &TComDataPacket::Packet, this,
            [this](const QString& p) { Guarded(this, [this, p] { DataPacketLeitorPacket(p); }); });
    // All reading by keyboard goes through this filter: Enter, focus loss, F5, Esc and each typed
    // character.
    edtCodBarManual->installEventFilter(this);
    for (const ConferenciaEtiquetas::Etiqueta& e : lista_.Etiquetas()) grdEtq->addItem(e.codigo);
    AtualizaContagem();
}

TF_ImpressaoEtiquetaConferencia::~TF_ImpressaoEtiquetaConferencia() {
    FechaLeitor();
}

bool TF_ImpressaoEtiquetaConferencia::LeitorSerial() const {
    // The code relies on a serial reader only when the terminal has a serial port and TipoLeitor
    // is "S".
    return periferico_.TerminalSemPortaSerial == 0 && periferico_.TipoLeitor == u"S";
}

bool TF_ImpressaoEtiquetaConferencia::LeitorAberto() const {
    return ComPortLeitor->isOpen();
}

void TF_ImpressaoEtiquetaConferencia::showEvent(QShowEvent* event) {
    TFilter5::showEvent(event);
    // Reset on every show, so a form shown again counts as confirmed only after a new F5 or OK.
    vConfirmado = false;
    if (periferico_.TerminalSemPortaSerial != 0) {
        edtCodBarManual->setReadOnly(false);
        FundoCampo(edtCodBarManual, false);
    } else {
        // The port is opened once; a second show leaves an open port as it is.
        if (LeitorSerial() && !ComPortLeitor->isOpen())
            AbrirLeitorSerial(ComPortLeitor, DataPacketLeitor, periferico_);
        edtCodBarManual->setReadOnly(LeitorSerial());
        FundoCampo(edtCodBarManual, true);
    }
    AtualizaContagem();
    // The focus is deferred to the next pass of the event loop, after the show has finished.
    QTimer::singleShot(0, edtCodBarManual, [this] { edtCodBarManual->setFocus(); });
}

void TF_ImpressaoEtiquetaConferencia::FechaLeitor() {
    // The packet object is detached before the port closes, so no packet arrives for a form that
    // is closing.
    DataPacketLeitor->SetComPort(nullptr);
    if (ComPortLeitor->isOpen()) FecharDispositivo(ComPortLeitor);
}

void TF_ImpressaoEtiquetaConferencia::done(int r) {
    // The form's reader gives the port back before the station takes it again.
    FechaLeitor();
    TimerLeitorUSB->stop();
    TFilter5::done(r);
}

void TF_ImpressaoEtiquetaConferencia::AtualizaContagem() {
    lblLidas->setText(lista_.TextoQuantidade());
}

EtiquetaCadastrada TF_ImpressaoEtiquetaConferencia::Consulta(const QString& codigo) {
    zdb::Query q(&ModuleDatabase());
    q.SetSQL(QStringList{
        QStringLiteral("select /*PRG# 4902*/ i.id_etiqueta_interna, i.id_lote_entrada, le.numero_caixa"),
        QStringLiteral("  from zorva_pcp.etiqueta_interna i"),
        QStringLiteral("  left join zorva_pcp.lote_entrada le on le.id_lote_entrada = i.id_lote_entrada"),
        QStringLiteral(" where i.codigo_barras = :codigo_barra")});
    q.ParamByName(QStringLiteral("codigo_barra")).SetAsString(codigo);
    q.Open();
    EtiquetaCadastrada c;
    // No row gives existe false and zero ids. A null lote_entrada gives 0 and not an error.
    if (q.IsEmpty()) return c;
    c.existe = true;
    c.id = q.Fields(0).AsFloat();
    c.idLoteEntrada = q.Fields(1).IsNull() ? 0 : q.Fields(1).AsFloat();
    c.numeroCaixa = q.Fields(2).AsString();
    return c;
}

void TF_ImpressaoEtiquetaConferencia::edtCodBarManualExit() {
    // lendo_ blocks re-entry. A message shown during a reading takes focus from the field, and the
    // FocusOut that follows would call this method again.
    if (lendo_) return;
    lendo_ = true;
    const QString codigo = edtCodBarManual->text().trimmed();
    teclado_.Limpa();
    // The keyboard state and the one-second timer start over for each code read.
    TimerLeitorUSB->stop();
    // Whatever the reading gives, the field is ready for the next code.
    const auto fim = qScopeGuard([this] {
        edtCodBarManual->clear();
        AtualizaContagem();
        lendo_ = false;
        if (isVisible()) edtCodBarManual->setFocus();
    });
    if (codigo.isEmpty()) return;
    const ConferenciaEtiquetas::Leitura r =
        lista_.Le(codigo, [this](const QString& c) { return Consulta(c); });
    // A rejection with an empty message is dropped silently.
    if (!r.aceita) {
        if (!r.mensagem.isEmpty()) MensagemPadrao(r.mensagem, ConferenciaEtiquetas::kTamanhoMensagem, false);
        return;
    }
    // Le has already appended the accepted label to lista_, so the grid copies its last entry.
    grdEtq->addItem(lista_.Etiquetas().back().codigo);
    grdEtq->setCurrentRow(grdEtq->count() - 1);
    Som::Tocar(Som::Tipo::Ok);
}

void TF_ImpressaoEtiquetaConferencia::DataPacketLeitorPacket(const QString& pacote) {
    if (pacote.isEmpty()) return;
    // The code is ValorAposIgual's result, or the whole packet when that result is empty.
    QString codigo = ValorAposIgual(pacote);
    if (codigo.isEmpty()) codigo = pacote;
    edtCodBarManual->setText(codigo);
    ComPortLeitor->SetDescartaNulos(true);
    // Whatever the reading does, the port buffers are emptied and the null discarding set above is
    // turned off again.
    const auto depois = qScopeGuard([this] {
        if (ComPortLeitor->isOpen()) ComPortLeitor->LimparBuffers();
        ComPortLeitor->SetDescartaNulos(false);
    });
    edtCodBarManualExit();
}

void TF_ImpressaoEtiquetaConferencia::OkClick() {
    // A code still in the field is read first, so it is part of the confirmed list.
    edtCodBarManualExit();
    vConfirmado = true;
    accept();
}

void TF_ImpressaoEtiquetaConferencia::CancelClick() {
    // The operator is asked only when labels were read. "Não" keeps the form open. "Sim" runs
    // zeraPecas_ (when given) and then closes.
    if (lista_.Quantidade() > 0) {
        const int r = Mensagens::Show(
            {MessageRequest::Kind::Confirmation,
             QStringLiteral("Confirmação"),
             QStringLiteral("Essa operação cancela todas as etiqueta lidas, deseja continuar?"),
             0,
             {},
             {QStringLiteral("&Sim"), QStringLiteral("&Não")},
             this});
        if (r != mrYes) return;
        if (zeraPecas_) zeraPecas_();
    }
    reject();
}

bool TF_ImpressaoEtiquetaConferencia::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Events of widgets outside this form go to the base filter untouched.
    if (!w || (w != this && !isAncestorOf(w))) return TFilter5::eventFilter(watched, event);
    if (watched == edtCodBarManual && event->type() == QEvent::FocusOut) {
        // Leaving the field reads its code.
        Guarded(this, [this] { edtCodBarManualExit(); });
        // Returns false so the field still loses its focus normally.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return TFilter5::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_F5) {
        Guarded(this, [this] { OkClick(); });
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // Esc closes without asking and without the list.
        reject();
        return true;
    }
    // Enter and character handling apply only to the field; other widgets get the default
    // handling.
    if (watched != edtCodBarManual) return TFilter5::eventFilter(watched, event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        Guarded(this, [this] { edtCodBarManualExit(); });
        return true;
    }
    // Keys without text, such as arrows or modifiers, pass through unchanged.
    if (k->text().isEmpty()) return false;
    // A keyboard reader types a whole code within a second.
    if (!LeitorSerial() && periferico_.TerminalSemPortaSerial == 0 && !TimerLeitorUSB->isActive())
        TimerLeitorUSB->start();
    const ConferenciaEtiquetas::LeitorTeclado::Efeito e =
        teclado_.Tecla(k->text().at(0), edtCodBarManual->text());
    if (e.campo) edtCodBarManual->setText(*e.campo);
    return e.engolir;
}
