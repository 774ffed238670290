#pragma once

#include "C_Filter5.h"
#include "db/Database.h"

class QLabel;
class QLineEdit;

// Base login: user name and password, checked by opening a second connection (Database_Login) with them;
// the module's own connection is never touched. The password shows as "*" and is typed in lower case.
class TCF_Login : public TFilter5 {
    Q_OBJECT
public:
    explicit TCF_Login(QWidget* parent = nullptr);
    ~TCF_Login() override;

    QLabel* Label1;    // "Digite o nome e a Senha do Usuário"
    QLineEdit* Edit1;  // user
    QLineEdit* Edit2;  // password
    zdb::Database Database_Login{QStringLiteral("Data_Base")};

    // Disconnects Database_Login, then connects it as the user with the password, copying the other
    // connection parameters (driver, server) from the module's database. Any error of the connection is
    // swallowed: the result is whether it is connected afterwards.
    bool ConectaLogin(const QString& usuario, const QString& senha);
    void DesconectaLogin() { Database_Login.Close(); }
};

// Connects `banco` as the user with the password, with the module database's driver and server: the check
// of a password, on a connection of its own. Errors are swallowed; the password does not stay in the
// component's parameters. Returns whether it is connected.
bool ConectaBancoLogin(zdb::Database& banco, const QString& usuario, const QString& senha);

// Validators that force what is typed into lower or upper case.
class QValidator;
QValidator* NewLowerCaseValidator(QObject* parent);
QValidator* NewUpperCaseValidator(QObject* parent);
