/*
 * A frameless, fixed-size message dialog in red: an optional upper line (Label1), the main text
 * (Panel1), and the buttons Sim, OK and Não. Aviso shows only OK and Pergunta only Sim and Não,
 * and both go through Mostra. Mostra either hands the texts to the Mensagens test answerer or runs
 * the dialog modally while DevolveTeclado gives the keyboard back afterwards. Each time the dialog
 * is shown, showEvent normalises line breaks, hides an empty upper line, centres the dialog and
 * plays the error sound. Sim and OK end it with mrOk; Não and Escape end it with mrCancel.
 */
#include "U_ImpressaoEtiquetasMensagem.h"

#include "Mensagens.h"
#include "Som.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TF_ImpressaoEtiquetasMensagem::TF_ImpressaoEtiquetasMensagem(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasMensagem"));
    setFixedSize(896, 130);
    setAutoFillBackground(true);
    const QColor vermelho(191, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    QFont f1(QStringLiteral("Times New Roman"));
    f1.setBold(true);
    f1.setPixelSize(24);
    Label1->setFont(f1);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    Panel1->setTextFormat(Qt::PlainText);
    QFont f2(QStringLiteral("Times New Roman"));
    f2.setBold(true);
    f2.setPixelSize(21);
    Panel1->setFont(f2);
    // Both labels draw their text in red through the palette's WindowText role.
    for (QLabel* l : {Label1, Panel1}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, vermelho);
        l->setPalette(pal);
    }
    layout->addWidget(Label1);
    layout->addWidget(Panel1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    SpeedButton2 = new QPushButton(QStringLiteral("&Sim"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton3 = new QPushButton(QStringLiteral("&Não"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    for (QPushButton* b : {SpeedButton2, SpeedButton1, SpeedButton3}) {
        // With autoDefault off, no button becomes the dialog's default just by taking focus.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    layout->addLayout(botoes);
    No2 = new QAction(QStringLiteral("&Não"), this);
    No2->setObjectName(QStringLiteral("No2"));
    // Escape triggers this action, which takes the same path as the Não button.
    No2->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(No2);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        leaveFocusedControl();
        done(mrOk);
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { done(mrOk); });
    auto nao = [this] {
        leaveFocusedControl();
        done(mrCancel);
    };
    connect(SpeedButton3, &QPushButton::clicked, this, nao);
    connect(No2, &QAction::triggered, this, nao);
}

void TF_ImpressaoEtiquetasMensagem::leaveFocusedControl() {
    // Focus is cleared only when it lies inside this dialog; focus in other windows is left alone.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
}

void TF_ImpressaoEtiquetasMensagem::showEvent(QShowEvent* event) {
    // Callers set the texts as the system writes them; each "\r", "\r\n" or "\n" breaks the line.
    for (QLabel* l : {Label1, Panel1}) {
        // Done here because callers set the label texts directly, in any form, before the dialog
        // is shown.
        const QString exibido = Mensagens::TextoExibido(l->text());
        if (exibido != l->text()) l->setText(exibido);
    }
    // The upper line takes room only when a caller wrote one.
    Label1->setVisible(!Label1->text().isEmpty());
    QDialog::showEvent(event);
    // Centred on the available area of its screen after the base class has shown it.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Played each time the dialog is shown; the sound plays on its own thread, so showing does not
    // wait.
    Som::Tocar(Som::Tipo::Erro);
}

int TF_ImpressaoEtiquetasMensagem::Mostra() {
    // With an answerer set the dialog is never shown, so showEvent's line breaks, centring and
    // sound do not happen; the sound is only reported as "Erro".
    if (Mensagens::HasAnswerer()) {
        QStringList buttons;
        for (QPushButton* b : {SpeedButton2, SpeedButton1, SpeedButton3})
            if (!b->isHidden()) buttons << b->text();
        // Callers give the size in points; the dialog's own is in pixels.
        const QFont f = Panel1->font();
        return Mensagens::Show({MessageRequest::Kind::Station, QString(),
                                Label1->text().isEmpty()   ? Panel1->text()
                                : Panel1->text().isEmpty() ? Label1->text()
                                                           : Label1->text() + u'\n' + Panel1->text(),
                                f.pointSize() > 0 ? f.pointSize() : f.pixelSize(), QStringLiteral("Erro"), buttons,
                                parentWidget()});
    }
    const DevolveTeclado devolve;
    const int r = exec();
    // Any result other than mrOk, such as one from closing the dialog, becomes mrCancel.
    return r == mrOk ? mrOk : mrCancel;
}

int TF_ImpressaoEtiquetasMensagem::Aviso(const QString& texto, int tamanhoFonte) {
    QFont f = Panel1->font();
    // Setting a point size replaces the 21-pixel size, and it stays for later messages on the same
    // dialog.
    f.setPointSize(tamanhoFonte);
    Panel1->setFont(f);
    return Aviso(texto);
}

int TF_ImpressaoEtiquetasMensagem::Aviso(const QString& texto) {
    Panel1->setText(texto);
    SpeedButton1->show();
    SpeedButton2->hide();
    SpeedButton3->hide();
    return Mostra();
}

bool TF_ImpressaoEtiquetasMensagem::Pergunta(const QString& texto) {
    Panel1->setText(texto);
    SpeedButton1->hide();
    SpeedButton2->show();
    SpeedButton3->show();
    // True only for Sim; Não or Escape gives false.
    return Mostra() == mrOk;
}
