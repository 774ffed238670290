/*
 * Implements the login dialog on TFilter5 and the password check behind it. ConectaBancoLogin
 * opens a connection with the typed user and password added to the module database's server
 * parameters, and reports whether it connected. The case validators rewrite whatever is typed.
 */
#include "C_Login.h"

#include "DataModule.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace {
class CaseValidator final : public QValidator {
public:
    CaseValidator(bool upper, QObject* parent) : QValidator(parent), upper_(upper) {}
    State validate(QString& input, int&) const override {
        // Rewrites the text in place and never rejects it, so each keystroke or paste ends up in a
        // single case.
        input = upper_ ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool upper_;
};
}  // namespace

QValidator* NewLowerCaseValidator(QObject* parent) {
    return new CaseValidator(false, parent);
}
QValidator* NewUpperCaseValidator(QObject* parent) {
    return new CaseValidator(true, parent);
}

TCF_Login::TCF_Login(QWidget* parent) : TFilter5(parent) {
    setWindowTitle(QStringLiteral("Login"));
    Label1 = new QLabel(QStringLiteral("Digite o nome e a Senha do Usuário"), Corpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    CorpoLayout->addWidget(Label1);
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(Corpo);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(Corpo);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setValidator(NewLowerCaseValidator(Edit2));
    form->addRow(QStringLiteral("Usuário"), Edit1);
    form->addRow(QStringLiteral("Senha"), Edit2);
    CorpoLayout->addLayout(form);
}

TCF_Login::~TCF_Login() {
    // Ends any login connection that ConectaLogin left open.
    Database_Login.Close();
}

bool TCF_Login::ConectaLogin(const QString& usuario, const QString& senha) {
    return ConectaBancoLogin(Database_Login, usuario, senha);
}

bool ConectaBancoLogin(zdb::Database& banco, const QString& usuario, const QString& senha) {
    // A connection left from an earlier check is closed first, so the result depends only on these
    // credentials.
    banco.Close();
    // The password is checked on the server the module is connected to, whatever a session row says.
    QStringList params;
    // Without the library data module, only the user and password are passed.
    if (DataModule_Library) params = DataModule_Library->Database1.ServerParams();
    params << QStringLiteral("USER NAME=") + usuario << QStringLiteral("PASSWORD=") + senha;
    banco.SetParams(params);
    try {
        banco.Open();
    } catch (const std::exception&) {
        // Any exception derived from std::exception is discarded here, and the result then comes
        // from Connected.
        banco.Close();
    }
    // The password does not stay in the component's parameters.
    params.removeLast();
    // removeLast drops the PASSWORD entry, which was appended last; the USER NAME entry stays.
    banco.SetParams(params);
    return banco.Connected();
}
