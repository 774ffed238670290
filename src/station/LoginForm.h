#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The station's login form. The operator confirms the password of the database user under which the
// host runs; line, process and printer choice come with the full login.
class TF_ImpressaoEtiquetasLogin : public QDialog {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetasLogin(QWidget* parent = nullptr);

    QLineEdit* Edit1;  // user (read-only)
    QLineEdit* Edit2;  // password
    QPushButton* SpeedButton2;  // &OK
    QPushButton* SpeedButton1;  // &Cancela
};
