#pragma once

#include "C_Login.h"

// The station's login form. Here it checks the password of the database user under which the host runs;
// the line, process and printer choice and the station form come with the full login.
class TF_ImpressaoEtiquetasLogin : public TCF_Login {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetasLogin(QWidget* parent = nullptr);

    bool conectou = false;
    QString current_user;

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
};
