#include "U_ImpressaoEtiquetasAlteraLote.h"

#include "C_PesquisaGlobal5.h"
#include "ModuleErrors.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

TF_ImpressaoEtiquetasAlteraLote::TF_ImpressaoEtiquetasAlteraLote(QWidget* parent, double empresa,
                                                                 const QString& origem,
                                                                 const QString& operacao,
                                                                 const QString& usuario)
    : TFilter5(parent), empresa_(empresa), origem_(origem), operacao_(operacao), usuario_(usuario) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasAlteraLote"));
    setWindowTitle(QStringLiteral("Informe o Lote"));
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Lote"), Corpo));
    Edit1 = new QLineEdit(Corpo);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QFont f = Edit1->font();
    f.setPointSize(16);
    f.setBold(true);
    Edit1->setFont(f);
    linha->addWidget(Edit1, 1);
    SpeedButton3 = new QPushButton(QStringLiteral("..."), Corpo);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setToolTip(QStringLiteral("Pesquisa Produto"));
    SpeedButton3->setAutoDefault(false);
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(SpeedButton3);
    CorpoLayout->addLayout(linha);
    Label16 = new QLabel(QStringLiteral("-"), Corpo);
    Label16->setObjectName(QStringLiteral("Label16"));
    CorpoLayout->addWidget(Label16);
    CheckBox1 = new QCheckBox(QStringLiteral("Alterar Definitivo"), Corpo);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CorpoLayout->addWidget(CheckBox1);
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Pesquisa(); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { conferidoNaSaida_.reset(); });
    Edit1->installEventFilter(this);
}

void TF_ImpressaoEtiquetasAlteraLote::showEvent(QShowEvent* event) {
    TFilter5::showEvent(event);
    botaoSaida = 1;
    QTimer::singleShot(0, Edit1, [this] { Edit1->setFocus(); });
}

bool TF_ImpressaoEtiquetasAlteraLote::ValidaLote() {
    if (Edit1->text().trimmed().isEmpty()) Edit1->setText(QStringLiteral("0"));
    lote_ = RegrasLote::ValidaLoteDigitado(Edit1->text(), empresa_, origem_, operacao_, usuario_);
    if (lote_.valido) {
        Label16->setText(lote_.descricao);
        return true;
    }
    // The refusal in red; the operator types again.
    validando_ = true;
    TF_ImpressaoEtiquetasMensagem m(this);
    QPalette p = m.Panel1->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    m.Panel1->setPalette(p);
    m.Aviso(lote_.mensagem);
    validando_ = false;
    Edit1->setFocus();
    return false;
}

bool TF_ImpressaoEtiquetasAlteraLote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1) {
        const auto motivo = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason()
                                                              : Qt::OtherFocusReason;
        // Another window taking the focus (the search, a message) is no leaving of the field; nor is the
        // focus-out that still arrives after a refusal gave the field its focus back (the field has it).
        if (event->type() == QEvent::FocusOut && motivo != Qt::ActiveWindowFocusReason &&
            motivo != Qt::PopupFocusReason && !validando_ && isVisible() && botaoSaida != 2 &&
            QApplication::focusWidget() != Edit1) {
            // Leaving the number checks it, unless the dialog is being cancelled.
            QWidget* proximo = QApplication::focusWidget();
            if (proximo != SpeedButton1)
                Guarded(this, [this] {
                    const bool ok = ValidaLote();
                    // The OK that took the focus away closes on this check, without a second one.
                    conferidoNaSaida_ = {Edit1->text(), ok};
                });
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            Guarded(this, [this] { Pesquisa(); });
            return true;
        }
    }
    return TFilter5::eventFilter(watched, event);
}

// The lots of the company, origin and operation the user may use; the chosen number is checked at once.
void TF_ImpressaoEtiquetasAlteraLote::Pesquisa() {
    const RegrasLote::PesquisaLote pesquisa =
        RegrasLote::SqlPesquisaLote(empresa_, origem_, operacao_, usuario_);
    TF_PesquisaGlobal5 dialogo(this);
    zdb::Value escolhido;
    if (!dialogo.Open(pesquisa.sql, 1, escolhido, {}, pgWordSearch, 3, 2, pesquisa.parametros)) return;
    if (escolhido.isNull()) return;
    Edit1->setText(QString::number(escolhido.toDouble(), 'f', 0));
    ValidaLote();
}

void TF_ImpressaoEtiquetasAlteraLote::OkClick() {
    botaoSaida = 1;
    done(QDialog::Accepted);
}

void TF_ImpressaoEtiquetasAlteraLote::CancelClick() {
    botaoSaida = 2;
    done(QDialog::Rejected);
}

// Every way out but Cancel checks the lot first, and stays while it is refused. A number just checked on
// leaving the field (the OK button taking the focus) is not checked, nor refused, a second time.
void TF_ImpressaoEtiquetasAlteraLote::done(int r) {
    if (botaoSaida != 2 && r == QDialog::Accepted) {
        const std::optional<std::pair<QString, bool>> conferido = std::exchange(conferidoNaSaida_, {});
        bool ok = false;
        if (conferido && conferido->first == Edit1->text()) {
            ok = conferido->second;
        } else {
            validando_ = true;
            ok = ValidaLote();
            validando_ = false;
        }
        if (!ok) return;
    }
    if (r != QDialog::Accepted) botaoSaida = 2;
    TFilter5::done(r);
}
