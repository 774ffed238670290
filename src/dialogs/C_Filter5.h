#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QToolBar;
class QVBoxLayout;

// Base of the module's dialogs: a white tool bar with SpeedButton2 ("&OK") and SpeedButton1
// ("&Cancela"). Enter moves to the next control (in a grid, to the next column). OK and Cancel take the
// focus off the current control first, so that its exit handling runs, then close with their result;
// a dialog replaces that by overriding OkClick or CancelClick.
class TFilter5 : public QDialog {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QToolBar* ToolBar1;
    QPushButton* SpeedButton2;  // &OK
    QPushButton* SpeedButton1;  // &Cancela
    QWidget* Corpo;
    QVBoxLayout* CorpoLayout;

protected:
    virtual void OkClick();
    virtual void CancelClick();
    void LeaveFocusedControl();
    bool eventFilter(QObject* watched, QEvent* event) override;
};
