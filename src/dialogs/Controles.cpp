#include "Controles.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Controls the routine acts on; it does not look inside them (a spin box holds a line edit of its own).
bool isControl(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractItemView*>(w);
}

}  // namespace

void HabilitaControles(QWidget* container, bool habilita) {
    if (!container) return;
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        // Another window owned by the screen (a dialog, a message box) is not part of it.
        if (w->isWindow()) continue;
        if (!isControl(w)) {
            HabilitaControles(w, habilita);
            continue;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setReadOnly(!habilita);
        else
            w->setEnabled(habilita);
    }
}
