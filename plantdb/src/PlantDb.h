#pragma once

#include "db/Connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace plantdb {

struct Migration {
    int version = 0;
    QString name;
    QString text;
};

// Versions of the plant database, oldest first, as shipped with the program.
const std::vector<Migration>& migrations();
int latestVersion();

// The part of a script that runs on a backend, with the embedded backend's rewrites applied.
QString scriptFor(zdb::Backend backend, const QString& text);

// The version a plant database is at (0: empty).
int currentVersion(zdb::Connection& conn);

using Log = std::function<void(const QString&)>;

// The checks a version runs before its script: a message and a query whose rows, when there are any, are
// what the version cannot be applied over (listed in the error).
std::vector<std::pair<QString, QString>> checksFor(zdb::Backend backend, const QString& text);

// Applies the versions the database lacks, each in one transaction, up to `target` (0: the latest). A
// version whose checks find rows is not applied: the error lists them. On PostgreSQL the roles' rights are
// applied again afterwards (plantdb/direitos.sql). Returns how many versions were applied.
int upgrade(zdb::Connection& conn, const Log& log = {}, int target = 0);

// Demo company, lines, users, orders, products and layouts. Refused when the database already has a
// company. A demo database remembers it is one: upgrading it also loads the demo data of the new versions.
void seedDemo(zdb::Connection& conn, const Log& log = {});
bool hasCompanies(zdb::Connection& conn);
bool isDemo(zdb::Connection& conn);

// The demo users and their passwords, as the demo data creates them.
std::vector<std::pair<QString, QString>> demoUsers();

// Opens a plant database to create or upgrade it: makes the SQLite folder or the PostgreSQL database when
// missing (the PostgreSQL user needs the right to create databases and roles).
std::unique_ptr<zdb::Connection> openForAdmin(const zdb::ConnectionParams& params, const Log& log = {});

// The stored routines of the plant database on the embedded backend. Call once before opening
// connections; calling again does no harm.
void registerSqliteRoutines();

}  // namespace plantdb
