/*
 * Builds the OK/Cancela dialog base. A tool-bar panel from CriaBarraFerramentas holds the two
 * buttons, and Corpo is stretched below it for the derived dialog's controls. Both buttons pass
 * through Guarded into the virtual OkClick and CancelClick, which drop the focus and then accept
 * or reject. An application-wide event filter sends Enter pressed in this dialog to
 * TeclaEnter::Trata.
 */
#include "C_Filter5.h"

#include "C_Form5.h"
#include "ModuleErrors.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <tuple>

TFilter5::TFilter5(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    std::tie(Panel_ToolBar, ToolBar1) = CriaBarraFerramentas(this);
    SpeedButton2 = new QPushButton(QStringLiteral("&OK"), ToolBar1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setAutoDefault(false);
    SpeedButton1 = new QPushButton(QStringLiteral("&Cancela"), ToolBar1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoDefault(false);
    ToolBar1->addWidget(SpeedButton2);
    ToolBar1->addWidget(SpeedButton1);
    layout->addWidget(Panel_ToolBar);
    Corpo = new QWidget(this);
    Corpo->setObjectName(QStringLiteral("Corpo"));
    CorpoLayout = new QVBoxLayout(Corpo);
    layout->addWidget(Corpo, 1);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OkClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { Guarded(this, [this] { CancelClick(); }); });
    // The filter sees key presses for every object in the application; eventFilter narrows them to
    // this dialog and its children.
    qApp->installEventFilter(this);
}

void TFilter5::LeaveFocusedControl() {
    // Only a control inside this dialog loses the focus; a focus widget in another window is left
    // alone.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
}

void TFilter5::OkClick() {
    LeaveFocusedControl();
    accept();
}

void TFilter5::CancelClick() {
    LeaveFocusedControl();
    reject();
}

bool TFilter5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return false;
    // With false, Enter in a memo also moves to the next control, unlike in TF_Single_Form5.
    return TeclaEnter::Trata(this, w, false);
}
