/*
 * Asks the operator how many identical labels to print, checks the number against the company's
 * limit, has the station start a label run of that many, and follows that run until it signals
 * Terminou. The inner Barras class lends the gauge and the status bar to the run through Progresso
 * and Status. showEvent resets the dialog and reads the limit each time it appears. Imprime,
 * Cancela, done and RunTerminou share run_, encerrando_ and resultadoFechamento_, so a close asked
 * while the run prints is held until the run ends. eventFilter maps Enter and Escape to print and
 * cancel, and defers the limit message when the focus leaves the quantity field.
 */
#include "U_ImpressaoEtiquetaQuantidade.h"

#include "Etiqueta.h"
#include "GeradorEtiqueta.h"
#include "ModuleErrors.h"
#include "SaldoProducao.h"
#include "U_MensagemPadrao.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

// The gauge and the status bar as the label run reports its progress to them (on the user-interface thread).
class TF_ImpressaoEtiquetaQuantidade::Barras final : public IBarraProgresso, public IBarraStatus {
public:
    // Both widgets are held through QPointer: once either is destroyed its pointer reads null, and
    // each method below then does nothing (Posicao returns 0).
    Barras(QProgressBar* gauge, QStatusBar* status) : gauge_(gauge), status_(status) {}
    void DefinirMaximo(int maximo) override {
        // The maximum is never below 1. A run reporting 0 would otherwise give a 0..0 range, which
        // QProgressBar draws as a busy indicator; DefinirMaximo(0) sets 1.
        if (gauge_) gauge_->setMaximum(std::max(1, maximo));
    }
    void DefinirPosicao(int posicao) override {
        if (gauge_) gauge_->setValue(posicao);
    }
    int Posicao() const override { return gauge_ ? gauge_->value() : 0; }
    void LimparPaineis() override {
        if (status_) status_->clearMessage();
    }
    void DefinirTexto(const QString& texto) override {
        if (status_) status_->showMessage(texto);
    }

private:
    QPointer<QProgressBar> gauge_;
    QPointer<QStatusBar> status_;
};

// Builds on TFilter5's toolbar and body: SpeedButton2 becomes Print, SpeedButton1 Cancel, and a
// Sair button is added to the same toolbar.
TF_ImpressaoEtiquetaQuantidade::TF_ImpressaoEtiquetaQuantidade(Estacao estacao, QWidget* parent)
    : TFilter5(parent), estacao_(std::move(estacao)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaQuantidade"));
    setWindowTitle(QStringLiteral("Informe a Quantidade de Etiquetas....."));
    // Title and min/max buttons only: with CustomizeWindowHint and no close-button hint, the title
    // bar offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    SpeedButton2->setText(QStringLiteral("&Imprimir"));
    SpeedButton1->setText(QStringLiteral("&Cancela"));
    B_Sair = new QPushButton(QStringLiteral("&Sair"), ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setToolTip(QStringLiteral("Sair do programa"));
    B_Sair->setAutoDefault(false);
    ToolBar1->addWidget(B_Sair);

    auto* linha = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Quantidade"), Corpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    nedQtdEtq = new QSpinBox(Corpo);
    nedQtdEtq->setObjectName(QStringLiteral("nedQtdEtq"));
    // 0 can be typed here, but Imprime refuses any quantity that is not above 0.
    nedQtdEtq->setRange(0, 999999);
    nedQtdEtq->setGroupSeparatorShown(false);
    nedQtdEtq->setButtonSymbols(QAbstractSpinBox::NoButtons);
    nedQtdEtq->setAlignment(Qt::AlignRight);
    QFont grande = nedQtdEtq->font();
    grande.setPointSize(18);
    nedQtdEtq->setFont(grande);
    Label1->setFont(grande);
    Label1->setBuddy(nedQtdEtq);
    linha->addWidget(Label1);
    linha->addWidget(nedQtdEtq, 1);
    CorpoLayout->addLayout(linha);
    Label2 = new QLabel(Corpo);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    CorpoLayout->addWidget(Label2);
    Gauge1 = new QProgressBar(Corpo);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A 0..1 range with value 0 shows an empty bar. A 0..0 range would show a busy indicator
    // before any run.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: navy; }"));
    CorpoLayout->addWidget(Gauge1);
    BarEtiquetas = new QStatusBar(this);
    BarEtiquetas->setObjectName(QStringLiteral("BarEtiquetas"));
    BarEtiquetas->setSizeGripEnabled(false);
    layout()->addWidget(BarEtiquetas);
    // barras_ points at the gauge and status bar, which are children of the dialog; Progresso and
    // Status hand out this one object.
    barras_ = std::make_unique<Barras>(Gauge1, BarEtiquetas);

    // close() on a QDialog goes through reject to done, so Sair during a run is held there rather
    // than closing at once.
    connect(B_Sair, &QPushButton::clicked, this, [this] { close(); });
    resize(420, 200);
}

TF_ImpressaoEtiquetaQuantidade::~TF_ImpressaoEtiquetaQuantidade() {
    // A dialog going with its station while its run prints: the run may not report to it any more. The
    // station waits for its runs before its dialogs go; this only stops the run early.
    if (run_) run_->Terminate();
}

// The same Barras object serves both interfaces; the pointers stay valid for as long as the dialog
// lives.
IBarraProgresso* TF_ImpressaoEtiquetaQuantidade::Progresso() const {
    return barras_.get();
}

IBarraStatus* TF_ImpressaoEtiquetaQuantidade::Status() const {
    return barras_.get();
}

// exec blocks in a local event loop. Because done holds the close while run_ is set, it returns
// only once the run it started has ended.
int TF_ImpressaoEtiquetaQuantidade::Executa() {
    return exec();
}

// Runs on every showing, so a dialog shown again starts clean: the flags are cleared, the gauge is
// empty and the buttons are reset.
void TF_ImpressaoEtiquetaQuantidade::showEvent(QShowEvent* event) {
    TFilter5::showEvent(event);
    encerrando_ = false;
    avisoPendente_ = false;
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    BarEtiquetas->clearMessage();
    Label2->clear();
    SpeedButton2->setEnabled(true);
    B_Sair->setEnabled(true);
    // Cancel is live only if a run from an earlier showing is still tracked.
    SpeedButton1->setEnabled(run_ != nullptr);
    maximo_ = 0;
    // The limit is read afresh on each showing; if reading fails, maximo_ stays 0 and no limit is
    // shown.
    try {
        maximo_ = SaldoProducao::QuantidadeMaximaEtiquetasMultiplas(
            estacao_.codigoEmpresa ? estacao_.codigoEmpresa() : 0);
    } catch (const std::exception& ex) {
        qWarning("limit of multiple labels not read (no limit applied): %s", ex.what());
    }
    // With a limit the field starts at it, for example 50, and is selected so that typing replaces
    // it.
    if (maximo_ != 0) nedQtdEtq->setValue(maximo_);
    nedQtdEtq->setFocus();
    nedQtdEtq->selectAll();
}

bool TF_ImpressaoEtiquetaQuantidade::ConfereMaximo() {
    // An empty text from ExcessoQuantidade means the quantity is accepted; any other text is the
    // message to show.
    const QString excesso = SaldoProducao::ExcessoQuantidade(nedQtdEtq->value(), maximo_);
    if (excesso.isEmpty()) return true;
    // Leaving the field has already shown it (or is about to).
    if (!avisoPendente_) MensagemPadrao(excesso, 15, true);
    nedQtdEtq->setFocus();
    nedQtdEtq->selectAll();
    return false;
}

// Checks in this order: the limit, then no run in progress, then a quantity above 0. Only then is
// the run requested.
void TF_ImpressaoEtiquetaQuantidade::Imprime() {
    if (!ConfereMaximo()) return;
    // The station's current run is optional: an unset callback or a null run counts as no run.
    TGeraEtiquetaTesteira* atual = estacao_.execucaoAtual ? estacao_.execucaoAtual() : nullptr;
    // A run this dialog started is in progress until it says it ended.
    if (run_ || (atual && !atual->processoTerminado())) {
        MensagemPadrao(QStringLiteral("Processo em andamento !!!\r\rAguarde o encerramento"), 25, true);
        return;
    }
    const int quantidade = nedQtdEtq->value();
    if (quantidade <= 0) {
        MensagemPadrao(QStringLiteral("Informe a quantidade de Etiquetas!"), 25, true);
        return;
    }
    Label2->setText(QStringLiteral("Processando Impressão de Etiquetas..."));
    qtde_etiquetas = quantidade;
    B_Sair->setEnabled(true);
    SpeedButton1->setEnabled(true);
    // An unset imprime callback is treated like a run that was not started.
    TGeraEtiquetaTesteira* run = estacao_.imprime ? estacao_.imprime(quantidade) : nullptr;
    if (!run) {
        // Nothing was started (the station said why).
        Label2->clear();
        SpeedButton1->setEnabled(false);
        return;
    }
    run_ = run;
    // `this` is the connection's context, so the connection drops if the dialog goes first.
    // Because run_ is a QPointer, a deleted run also reads as null.
    connect(run, &TGeraEtiquetaTesteira::Terminou, this, [this] { RunTerminou(); });
}

void TF_ImpressaoEtiquetaQuantidade::RunTerminou() {
    // The run is going: it is not touched again.
    run_ = nullptr;
    SpeedButton1->setEnabled(false);
    // A close held by done is completed now, with the result saved then. TFilter5::done is called
    // directly so the override does not hold it again.
    if (encerrando_) {
        encerrando_ = false;
        TFilter5::done(resultadoFechamento_);
    }
}

void TF_ImpressaoEtiquetaQuantidade::Cancela() {
    B_Sair->setEnabled(true);
    SpeedButton1->setEnabled(false);
    // run_ is kept after Terminate. It is cleared only by RunTerminou, so Print keeps refusing
    // until the run reports that it ended.
    if (run_) {
        run_->Terminate();
        Label2->setText(QStringLiteral("Processo Cancelado"));
    }
}

void TF_ImpressaoEtiquetaQuantidade::Encerra() {
    // Cancela asks the run to stop; close then reaches done, which holds the close until
    // RunTerminou if the run is still tracked.
    Cancela();
    close();
}

void TF_ImpressaoEtiquetaQuantidade::OkClick() {
    Imprime();
}

void TF_ImpressaoEtiquetaQuantidade::CancelClick() {
    Cancela();
}

void TF_ImpressaoEtiquetaQuantidade::done(int r) {
    // A second close while waiting only returns. All three buttons are disabled, so nothing new
    // starts meanwhile. For example, done(0) mid-run stores 0, and RunTerminou later calls
    // TFilter5::done(0).
    if (run_) {
        // Closing while the run prints: it stops after the label in hand, and the dialog closes when it says
        // it ended. Nothing here waits for it.
        if (!encerrando_) {
            encerrando_ = true;
            resultadoFechamento_ = r;
            run_->Terminate();
            Label2->setText(QStringLiteral("Processo Cancelado"));
            SpeedButton2->setEnabled(false);
            SpeedButton1->setEnabled(false);
            B_Sair->setEnabled(false);
        }
        return;
    }
    TFilter5::done(r);
}

bool TF_ImpressaoEtiquetaQuantidade::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only events for the dialog or one of its descendants are handled; all others pass on
    // untouched.
    if (!w || (w != this && !isAncestorOf(w))) return false;
    // The widget losing focus may be the spin box itself or a child of it, such as its line edit.
    if (event->type() == QEvent::FocusOut && (w == nedQtdEtq || nedQtdEtq->isAncestorOf(w))) {
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field (not a window coming over it) checks the quantity; the message comes after the
        // focus moved, and the focus goes back to the field.
        if ((razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason ||
             razao == Qt::MouseFocusReason || razao == Qt::OtherFocusReason) &&
            !avisoPendente_ && !SaldoProducao::ExcessoQuantidade(nedQtdEtq->value(), maximo_).isEmpty()) {
            // The flag stops a second deferral and tells ConfereMaximo that the message is coming.
            // The zero-delay timer runs after the focus move has finished, so putting the focus
            // back in the field is not undone by that move.
            avisoPendente_ = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the check, so ConfereMaximo itself shows the message this time.
                avisoPendente_ = false;
                Guarded(this, [this] { ConfereMaximo(); });
            });
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        Guarded(this, [this] { Imprime(); });
        // Consuming Enter keeps it from reaching the focused widget or the dialog's default-button
        // handling, so one key press prints only once.
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        Guarded(this, [this] { Cancela(); });
        // Consuming Escape keeps QDialog from rejecting. The key only cancels the run, and the
        // dialog stays open.
        return true;
    }
    return false;
}
