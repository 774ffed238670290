#pragma once

#include <QDialog>

#include <utility>

class QFrame;
class QMenu;
class QPushButton;
class QToolBar;
class QVBoxLayout;

// The white tool-bar panel at the top of the base screens (Panel_ToolBar holding ToolBar1), not yet placed.
std::pair<QFrame*, QToolBar*> CriaBarraFerramentas(QWidget* dono);

// Base of the module's screens: a white tool bar at the top (Panel_ToolBar with ToolBar1) and the
// screen's own content below it (Corpo). A screen can be shown modally or not.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QToolBar* ToolBar1;
    QWidget* Corpo;
    QVBoxLayout* CorpoLayout;
};

// Base of the single screens: it looks at every key first. Enter moves to the next control in tab
// order, except in a grid (the selected column moves one to the right, wrapping) and in a memo or a
// grid marked as a library grid (the control keeps the key). B_Sair and the pop-up item Sair1 close it.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QPushButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Sair1;

    // Name of the screen shown last; cleared when that screen is destroyed.
    static QString TelaAtiva();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// Enter handling shared by the base screens. Returns true when the key was taken.
namespace TeclaEnter {
bool Trata(QWidget* form, QWidget* focused, bool memoKeepsEnter);
}
