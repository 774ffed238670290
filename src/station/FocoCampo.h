#pragma once

#include "ModuleErrors.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

// Entering and leaving a field as the station means it: the focus moving between the screen's controls.
// Another window taking the focus (a message, a popup) neither leaves nor enters a field, nor does a screen
// that is not shown; a field that never got the focus (the focus moved on again while it was moving) is not
// left. When the control that has the focus is disabled the focus falls to the next one by itself: the field
// disabled is not left and the one the focus falls to is not entered (the operator did not move).
class FocoCampo final {
public:
    enum class Mudanca { Nenhuma, Entrou, Saiu };

    FocoCampo() { Acompanha(); }

    // A control the focus can be given to now.
    static bool PodeFocar(const QWidget* w) {
        return w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
    }

    Mudanca Evento(const QEvent* event, const QWidget* campo, const QWidget* tela) {
        if (event->type() == QEvent::FocusIn) {
            focado_ = true;
            // While the focus moves, the control it comes from is still the one last focused.
            const QWidget* de = Anterior();
            if (de && de != campo && !de->isEnabled()) return Mudanca::Nenhuma;
            return naTela(event, tela) ? Mudanca::Entrou : Mudanca::Nenhuma;
        }
        if (event->type() == QEvent::FocusOut) {
            const bool tinha = focado_;
            focado_ = false;
            if (!campo->isEnabled()) return Mudanca::Nenhuma;
            return tinha && naTela(event, tela) ? Mudanca::Saiu : Mudanca::Nenhuma;
        }
        return Mudanca::Nenhuma;
    }

    // Runs the field's enter or exit handler for a focus event (guarded as every handler of the screen is).
    template <class Entrou, class Saiu>
    void Despacha(const QEvent* event, const QWidget* campo, QWidget* tela, Entrou&& entrou, Saiu&& saiu) {
        switch (Evento(event, campo, tela)) {
            case Mudanca::Entrou:
                Guarded(tela, entrou);
                break;
            case Mudanca::Saiu:
                Guarded(tela, saiu);
                break;
            case Mudanca::Nenhuma:
                break;
        }
    }

private:
    static bool naTela(const QEvent* event, const QWidget* tela) {
        const Qt::FocusReason r = static_cast<const QFocusEvent*>(event)->reason();
        return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && tela->isVisible();
    }
    // The control that had the focus after the last completed focus change.
    static QPointer<QWidget>& Anterior() {
        static QPointer<QWidget> w;
        return w;
    }
    static void Acompanha() {
        static QPointer<QApplication> acompanhado;
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || acompanhado == app) return;
        acompanhado = app;
        Anterior() = QApplication::focusWidget();
        QObject::connect(app, &QApplication::focusChanged, app,
                         [](QWidget*, QWidget* agora) { Anterior() = agora; });
    }
    bool focado_ = false;
};

// Grey (button face) or white, as the station shows a field it does or does not take input in.
inline void FundoCampo(QWidget* w, bool cinza) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, cinza ? w->palette().color(QPalette::Button) : QColor(Qt::white));
    w->setPalette(p);
}
