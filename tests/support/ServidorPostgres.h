#pragma once

#include "db/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A PostgreSQL server of one test's own, on loopback with password authentication, that the test may stop,
// start and restart as a plant's maintenance does (pg_ctl ... -m fast) without touching the test program's
// shared server. Needs the server's programs (/usr/lib/postgresql/*/bin); run as root, the server runs as the
// postgres user. ok() is false (with why()) when it could not be made.
class ServidorPostgres final {
public:
    ServidorPostgres();
    ~ServidorPostgres();
    ServidorPostgres(const ServidorPostgres&) = delete;
    ServidorPostgres& operator=(const ServidorPostgres&) = delete;

    bool ok() const { return ok_; }
    const QString& why() const { return why_; }

    // The administrator's connection string for a database of this server (no password), and the password.
    QString conninfo(const QString& dbname) const;
    const QString& senhaAdministrador() const { return senha_; }
    zdb::ConnectionParams administrador(const QString& dbname) const;

    // Stops the server (fast: open sessions are ended, their transactions rolled back) and waits for it.
    bool para();
    // Starts it again on the same port and waits until it accepts connections.
    bool inicia();
    // Both, as `pg_ctl restart -m fast`.
    bool reinicia();

private:
    bool pgCtl(const QStringList& args);

    QTemporaryDir raiz_;
    QString bin_;
    QString dados_;
    QString senha_;
    int porta_ = 0;
    bool root_ = false;
    bool ok_ = false;
    QString why_;
};

}  // namespace testsupport
