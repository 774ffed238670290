#pragma once

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

// Entering and leaving a field as the station means it: the focus moving between the screen's controls.
// Another window taking the focus (a message, a popup) neither leaves nor enters a field, nor does a screen
// that is not shown; and a field that never got the focus (the focus moved on again while it was moving) is
// not left.
class FocoCampo final {
public:
    enum class Mudanca { Nenhuma, Entrou, Saiu };

    Mudanca Evento(const QEvent* event, const QWidget* tela) {
        if (event->type() == QEvent::FocusIn) {
            focado_ = true;
            return naTela(event, tela) ? Mudanca::Entrou : Mudanca::Nenhuma;
        }
        if (event->type() == QEvent::FocusOut) {
            const bool tinha = focado_;
            focado_ = false;
            return tinha && naTela(event, tela) ? Mudanca::Saiu : Mudanca::Nenhuma;
        }
        return Mudanca::Nenhuma;
    }

private:
    static bool naTela(const QEvent* event, const QWidget* tela) {
        const Qt::FocusReason r = static_cast<const QFocusEvent*>(event)->reason();
        return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && tela->isVisible();
    }
    bool focado_ = false;
};
