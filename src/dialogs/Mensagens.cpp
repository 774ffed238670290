/*
 * Routes every message through Show: when a test answerer is set it answers the request and
 * nothing is shown; otherwise a modal plain-text QMessageBox is built from the request.
 * DevolveTeclado records the active window and focused widget when built and gives them the
 * keyboard back when destroyed, so Show holds one across exec(). Aviso, Erro and Advertencia fill
 * in a request with a fixed caption and an OK button.
 */
#include "Mensagens.h"

#include <QApplication>
#include <QMessageBox>

// Captured before the message box exists, so these are the window and field the operator was in;
// the QPointers become null if either is destroyed meanwhile.
DevolveTeclado::DevolveTeclado()
    : janela_(QApplication::activeWindow()), campo_(QApplication::focusWidget()) {}

DevolveTeclado::~DevolveTeclado() {
    QWidget* janela = janela_.data();
    if (!janela || !janela->isVisible()) return;
    // Another message still up keeps the keyboard until it closes (and then gives it back itself).
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != janela) return;
    if (QApplication::activeWindow() != janela) janela->activateWindow();
    QWidget* campo = campo_.data();
    // The field gets focus only if it still sits in that window and can take it; otherwise focus
    // stays where activating the window put it.
    if (campo && campo->window() == janela && campo->isVisible() && campo->isEnabled())
        campo->setFocus(Qt::OtherFocusReason);
}

namespace Mensagens {

namespace {
MessageAnswerer& answerer() {
    static MessageAnswerer a;
    return a;
}
}  // namespace

void SetAnswerer(MessageAnswerer a) { answerer() = std::move(a); }

bool HasAnswerer() { return static_cast<bool>(answerer()); }

// "\r\n" is replaced before a lone "\r": the other order would turn "a\r\nb" into "a\n\nb", two
// breaks instead of one.
QString TextoExibido(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

int Show(const MessageRequest& r) {
    if (answerer()) return answerer()(r);
    // Declared before the box, so it is destroyed after the box: the keyboard is handed back once
    // the message is gone.
    const DevolveTeclado devolve;
    QMessageBox box(r.parent);
    box.setWindowTitle(r.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(TextoExibido(r.text));
    switch (r.kind) {
        case MessageRequest::Kind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageRequest::Kind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageRequest::Kind::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        // Information, Standard and Station all show the information icon.
        default:
            box.setIcon(QMessageBox::Information);
    }
    if (r.fontSize > 0) {
        QFont f = box.font();
        f.setPointSize(r.fontSize);
        box.setFont(f);
    }
    if (r.kind == MessageRequest::Kind::Confirmation) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes gives mrYes; No or closing the box gives mrNo.
        return box.exec() == QMessageBox::Yes ? mrYes : mrNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // Any way out of a non-confirmation message gives mrOk.
    return mrOk;
}

void Aviso(QWidget* parent, const QString& texto) {
    Show({MessageRequest::Kind::Warning, QStringLiteral("Aviso"), texto, 0, {}, {QStringLiteral("OK")}, parent});
}

void Erro(QWidget* parent, const QString& texto) {
    Show({MessageRequest::Kind::Error, QStringLiteral("Erro"), texto, 0, {}, {QStringLiteral("OK")}, parent});
}

void Advertencia(QWidget* parent, const QString& texto) {
    Show({MessageRequest::Kind::Warning, QStringLiteral(".:: Advertência ::."), texto, 0, {}, {QStringLiteral("OK")},
          parent});
}

}  // namespace Mensagens
