/*
 * Asks a user for a password again and checks it by connecting Database_Login through
 * ConectaBancoLogin. showEvent fills in the current user unless the caller set one and resets
 * Conectou, and the key filter steps from Usuario to Senha and then submits. A wrong pair shows an
 * error and keeps the dialog open; the destructor closes the login connection.
 */
#include "U_VerificaSenha.h"

#include "C_Login.h"
#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "Sessao.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

TF_VerificaSenha::TF_VerificaSenha(QWidget* parent) : TFilter5(parent), Query1(&ModuleDatabase()) {
    setObjectName(QStringLiteral("F_VerificaSenha"));
    setWindowTitle(QStringLiteral("Login"));
    Label1 = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), Corpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    CorpoLayout->addWidget(Label1);
    auto* form = new QFormLayout;
    Usuario = new QLineEdit(Corpo);
    Usuario->setObjectName(QStringLiteral("Usuario"));
    // Usuario also gets an uppercase validator, and its text is uppercased again when editing ends
    // and in OkClick.
    Usuario->setValidator(NewUpperCaseValidator(Usuario));
    Senha = new QLineEdit(Corpo);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    // Senha uses a lowercase validator, so the password is checked as the validator lets it be
    // typed.
    Senha->setValidator(NewLowerCaseValidator(Senha));
    form->addRow(QStringLiteral("Usuário"), Usuario);
    form->addRow(QStringLiteral("Senha"), Senha);
    CorpoLayout->addLayout(form);
    Query1.SetSQL(QStringLiteral("SELECT /*PRG #4760*/ * FROM DUAL"));
    connect(Usuario, &QLineEdit::editingFinished, this,
            [this] { Usuario->setText(Usuario->text().toUpper()); });
    connect(Usuario, &QLineEdit::textEdited, this, [this] { usuarioDefinido_ = true; });
    Usuario->installEventFilter(this);
    Senha->installEventFilter(this);
}

TF_VerificaSenha::~TF_VerificaSenha() {
    // The login connection opened by OkClick lives as long as the dialog and is closed here.
    Database_Login.Close();
}

void TF_VerificaSenha::showEvent(QShowEvent* event) {
    TFilter5::showEvent(event);
    // A caller may have named the user before showing the dialog.
    if (Usuario->text().isEmpty()) Usuario->setText(UsuarioAtual());
    // Cleared on every show, so a reused dialog does not report an earlier success.
    Conectou = false;
    QTimer::singleShot(0, Senha, [this] {
        // Focus goes to Senha only if it can take focus when the deferred call runs.
        if (Senha->isEnabled() && Senha->isVisible()) Senha->setFocus();
    });
}

bool TF_VerificaSenha::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Usuario || watched == Senha) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            Guarded(this, [this] { CancelClick(); });
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in Usuario only moves to Senha; Enter in Senha submits.
            if (watched == Usuario)
                Senha->setFocus();
            else
                Guarded(this, [this] { OkClick(); });
            return true;
        }
    }
    return TFilter5::eventFilter(watched, event);
}

void TF_VerificaSenha::OkClick() {
    // The module's own connection must be open: the check copies its server.
    Query1.Close();
    // Opening and closing the trivial query is enough to make the module's connection open.
    Query1.Open();
    Query1.Close();
    Usuario->setText(Usuario->text().toUpper());
    Conectou = ConectaBancoLogin(Database_Login, Usuario->text(), Senha->text());
    if (Conectou) {
        accept();
        return;
    }
    Mensagens::Erro(this, QStringLiteral("Senha e usuário não combinam !"));
    // After a wrong pair the dialog stays open with focus back on the password.
    Senha->setFocus();
}

void TF_VerificaSenha::CancelClick() {
    // LeaveFocusedControl runs before reject.
    LeaveFocusedControl();
    reject();
}
