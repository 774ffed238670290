/*
 * Builds the standard message window and the MensagemPadrao function that shows it. A call from
 * another thread is first re-run on the user-interface thread. When Mensagens has an answerer, the
 * request goes there. Otherwise a fresh TF_MensagemPadrao gets its font and text, loses its Sim
 * and Não buttons, and runs modally. showEvent reads DisparaSomErro, so the flag has to be set
 * before exec.
 */
#include "U_MensagemPadrao.h"

#include "Mensagens.h"
#include "Som.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

// With CustomizeWindowHint, only the title hint is kept, so the title bar shows no close or system
// buttons; StaysOnTop keeps the message above the other windows.
TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    resize(640, 240);
    auto* layout = new QVBoxLayout(this);
    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    auto* painel = new QVBoxLayout(pnlMsg);
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    // The text is shown as typed, so "<" or "&" in a message is never read as markup.
    lblMsg->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    lblMsg->setFont(f);
    QPalette pal = lblMsg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(pal);
    painel->addWidget(lblMsg);
    layout->addWidget(pnlMsg, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnSim = new QPushButton(QStringLiteral("&Sim"), this);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("&Não"), this);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    for (QPushButton* b : {btnSim, btnNao, btnOk}) botoes->addWidget(b);
    botoes->addStretch();
    layout->addLayout(botoes);
    // Each button ends the dialog with its own result; Ok is the default button, so Enter answers
    // mrOk.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TF_MensagemPadrao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is centred after the base showEvent, once it has its size; without a screen it
    // stays where it was placed.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    if (DisparaSomErro) Som::Tocar(Som::Tipo::Erro);
    btnOk->setFocus();
}

void MensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro) {
    // BlockingQueuedConnection makes the calling thread wait until the operator closes the
    // message, so capturing the arguments by reference stays valid.
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(
            qApp, [&] { MensagemPadrao(texto, tamanhoFonte, somErro); }, Qt::BlockingQueuedConnection);
        return;
    }
    const QString t = texto.trimmed();
    MessageRequest r{MessageRequest::Kind::Standard, QStringLiteral("Mensagem"), t, tamanhoFonte,
                     somErro ? QStringLiteral("Erro") : QString(), {QStringLiteral("Ok")}, nullptr};
    // When an answerer is registered, no window is built and the call returns after Show.
    if (Mensagens::HasAnswerer()) {
        Mensagens::Show(r);
        return;
    }
    auto* form = new TF_MensagemPadrao;
    QFont f = form->lblMsg->font();
    // A size of zero or less keeps the label's own Verdana size.
    if (tamanhoFonte > 0) f.setPointSize(tamanhoFonte);
    form->lblMsg->setFont(f);
    form->lblMsg->setText(Mensagens::TextoExibido(t));
    form->DisparaSomErro = somErro;
    form->btnSim->hide();
    form->btnNao->hide();
    form->btnOk->show();
    {
        // devolve lives only across exec, so its destructor runs right after the window closes and
        // before the form is deleted.
        const DevolveTeclado devolve;
        form->exec();
    }
    delete form;
}
