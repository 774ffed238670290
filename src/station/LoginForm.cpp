/*
 * Runs a login dialog that fills the user field with the current user, read-only, and asks only
 * for the password. OK succeeds only when ConectaLogin accepts the pair, and sets conectou and
 * current_user before accept. A refusal clears current_user and keeps the dialog open on the
 * password.
 */
#include "LoginForm.h"

#include "Mensagens.h"
#include "Sessao.h"

#include <QLineEdit>
#include <QTimer>

TF_ImpressaoEtiquetasLogin::TF_ImpressaoEtiquetasLogin(QWidget* parent) : TCF_Login(parent) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasLogin"));
    Edit1->setReadOnly(true);
}

void TF_ImpressaoEtiquetasLogin::showEvent(QShowEvent* event) {
    TCF_Login::showEvent(event);
    Edit1->setText(UsuarioAtual());
    // Queued with a zero delay so the password field takes focus only after the dialog has been
    // shown.
    QTimer::singleShot(0, Edit2, [this] { Edit2->setFocus(); });
}

void TF_ImpressaoEtiquetasLogin::OkClick() {
    if (!ConectaLogin(Edit1->text(), Edit2->text())) {
        conectou = false;
        Mensagens::Erro(this, QStringLiteral("Senha e usuário não combinam !"));
        current_user.clear();
        Edit2->setFocus();
        return;
    }
    conectou = true;
    current_user = Edit1->text();
    accept();
}

void TF_ImpressaoEtiquetasLogin::CancelClick() {
    DesconectaLogin();
    reject();
}
