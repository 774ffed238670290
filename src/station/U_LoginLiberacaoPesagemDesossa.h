#pragma once

#include "C_Login.h"

// A supervisor's release: another user may be typed; Conected, Username and UserCode tell who released.
class TF_LoginLiberacaoPesagemDesossa final : public TCF_Login {
    Q_OBJECT
public:
    explicit TF_LoginLiberacaoPesagemDesossa(QWidget* parent = nullptr);

    bool Conected = false;
    QString Username;
    int UserCode = 0;

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
