#pragma once

#include "C_Filter5.h"
#include "db/Database.h"
#include "db/Query.h"

class QLabel;
class QLineEdit;

// Re-authentication before a reprint or a second copy: the user (the current one unless the caller names
// another) types the password again; Conectou tells whether it was right.
class TF_VerificaSenha final : public TFilter5 {
    Q_OBJECT
public:
    explicit TF_VerificaSenha(QWidget* parent = nullptr);
    ~TF_VerificaSenha() override;

    QLabel* Label1;
    QLineEdit* Usuario;
    QLineEdit* Senha;
    zdb::Database Database_Login{QStringLiteral("Data_Base")};
    zdb::Query Query1;
    bool Conectou = false;
    bool encerra_item = false;

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool usuarioDefinido_ = false;
};
