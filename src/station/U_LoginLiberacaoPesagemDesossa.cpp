/*
 * Runs a login for a release on top of TCF_Login: the current user is filled in and the password
 * field takes focus. Enter and Escape within the dialog go to OkClick and CancelClick, and OkClick
 * records the connection result, the user name and the user's id.
 */
#include "U_LoginLiberacaoPesagemDesossa.h"

#include "DataModule.h"
#include "ModuleErrors.h"
#include "Sessao.h"
#include "db/Query.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

TF_LoginLiberacaoPesagemDesossa::TF_LoginLiberacaoPesagemDesossa(QWidget* parent) : TCF_Login(parent) {
    setObjectName(QStringLiteral("F_LoginLiberacaoPesagemDesossa"));
    setWindowTitle(QStringLiteral("Login para Liberação"));
    Edit1->setValidator(NewUpperCaseValidator(Edit1));
}

void TF_LoginLiberacaoPesagemDesossa::showEvent(QShowEvent* event) {
    TCF_Login::showEvent(event);
    Edit1->setText(UsuarioAtual());
    QTimer::singleShot(0, Edit2, [this] { Edit2->setFocus(); });
}

bool TF_LoginLiberacaoPesagemDesossa::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The filter reacts only to keys aimed at the dialog itself or at one of its child
        // widgets.
        if (w && (w == this || isAncestorOf(w))) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Guarded(this, [this] { OkClick(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                Guarded(this, [this] { CancelClick(); });
                return true;
            }
        }
    }
    return TCF_Login::eventFilter(watched, event);
}

void TF_LoginLiberacaoPesagemDesossa::OkClick() {
    // Both edits are passed as typed; Conected keeps the outcome for the caller.
    Conected = ConectaLogin(Edit1->text(), Edit2->text());
    if (Conected) {
        Username = Edit1->text();
        zdb::Query q(&ModuleDatabase());
        q.SetSQL(QStringList{QStringLiteral(" SELECT USER_ID ID FROM ZORVA.ALL_USERS "),
                             QStringLiteral("  WHERE USERNAME = :USUARIO ")});
        q.ParamByName(QStringLiteral("USUARIO")).SetAsString(Username);
        q.Open();
        // A user name with no row in ALL_USERS leaves UserCode at 0.
        UserCode = q.IsEmpty() ? 0 : static_cast<int>(q.FieldByName(QStringLiteral("ID")).AsInteger());
    }
    // The dialog is accepted whether or not the login succeeded; callers must read Conected.
    accept();
}

void TF_LoginLiberacaoPesagemDesossa::CancelClick() {
    // The login connection is dropped before the dialog is rejected.
    DesconectaLogin();
    reject();
}
