/*
 * Holds the module-wide data module. While DataModule_Library is null, ModuleDatabase throws a
 * zdb::Error, so callers meet a database error instead of a null dereference. Each connection
 * Database1 opens runs Database1AfterConnect, which sets the role (PostgreSQL only), then the
 * session's NLS parameters, then the company.
 */
#include "DataModule.h"

#include "Settings.h"
#include "db/Error.h"
#include "db/Query.h"

TDataModule_Library* DataModule_Library = nullptr;

zdb::Database& ModuleDatabase() {
    if (!DataModule_Library) throw zdb::Error(QStringLiteral("the module is not loaded (no data module)"));
    return DataModule_Library->Database1;
}

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.AfterConnect = [this](zdb::Database& db) { Database1AfterConnect(db); };
}

TDataModule_Library::~TDataModule_Library() { Database1.Close(); }

void TDataModule_Library::SetEmpresa(double empresa) {
    zdb::Query q(&Database1);
    q.SetSQL(QStringLiteral("SELECT pkg_zorva__set_empresa(:empresa) FROM dual"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    q.Open();
}

// The value is trimmed first, so " 7 " gives 7. Empty text, "abc" or "1.5" give 1, because toInt
// rejects a decimal.
int TDataModule_Library::ParamAsNumberOr1(const zdb::Database& db, const QString& name) {
    bool ok = false;
    const int v = db.ParamValue(name).trimmed().toInt(&ok);
    return ok ? v : 1;
}

void TDataModule_Library::Database1AfterConnect(zdb::Database& db) {
    zdb::Connection& conn = db.connection();
    // The application role, enabled with its password from the installation's settings.
    const QString role = Settings::value(QStringLiteral("database/application_role"), QStringLiteral("zorva_user"));
    // An empty role setting skips the change and keeps the login's own role. The role is sent in
    // lower case.
    if (conn.backend() == zdb::Backend::PostgreSQL && !role.isEmpty()) {
        zdb::Query q(&db);
        q.SetSQL(QStringLiteral("SELECT set_config('role', :role, false) FROM dual"));
        q.ParamByName(QStringLiteral("role")).SetAsString(role.toLower());
        q.Open();
    }
    {
        zdb::Query q(&db);
        q.SetSQL(QStringLiteral("SELECT set_nls_parameters() FROM dual"));
        q.Open();
    }
    {
        zdb::Query q(&db);
        q.SetSQL(QStringLiteral("SELECT pkg_zorva__set_empresa(:empresa) FROM dual"));
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(ParamAsNumberOr1(db, QStringLiteral("DEFAULT COMPANY")));
        q.Open();
    }
}
