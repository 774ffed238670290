#pragma once

#include "db/Connection.h"
#include "db/Database.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <ostream>

namespace testsupport {

class ServidorPostgres;

// Connection parameters of a fresh plant database with the demo data, made for one test from a template
// made once per test program. PostgreSQL comes from ZORVA_TEST_PG / ZORVA_TEST_PG_PASSWORD (set by
// scripts/test); without them the PostgreSQL cases are skipped, unless ZORVA_TEST_REQUIRE_PG is set.
class FreshPlantDb {
public:
    enum class Contents { Demo, Empty };
    // Empty: a database (or folder) with nothing in it yet, for the plant-database tool to make.
    explicit FreshPlantDb(zdb::Backend backend, Contents contents = Contents::Demo);
    // A plant database with the demo data on a test's own PostgreSQL server (which outlives it).
    explicit FreshPlantDb(const ServidorPostgres& servidor);
    ~FreshPlantDb();
    FreshPlantDb(const FreshPlantDb&) = delete;
    FreshPlantDb& operator=(const FreshPlantDb&) = delete;

    zdb::Backend backend() const { return backend_; }
    // Parameters to log in as a demo user (or as the owner, with no user).
    zdb::ConnectionParams params(const QString& user = QStringLiteral("OPERADOR"),
                                 const QString& password = QStringLiteral("operador")) const;
    zdb::ConnectionParams ownerParams() const;
    std::unique_ptr<zdb::Connection> connect(const QString& user = QStringLiteral("OPERADOR"),
                                             const QString& password = QStringLiteral("operador")) const;
    std::unique_ptr<zdb::Connection> connectOwner() const;

private:
    zdb::Backend backend_;
    QString location_;  // SQLite folder, or PostgreSQL database name
    QString server_;    // PostgreSQL: the server's connection string without dbname (empty: the test server)
    QString adminPassword_;
};

bool postgresAvailable();
QString postgresServer(const QString& dbname);  // connection string of the test server for a database

// Base of tests that run once per backend. Each test gets its own fresh plant database.
class BothBackends : public ::testing::TestWithParam<zdb::Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    zdb::Backend backend() const { return GetParam(); }
    // The fresh plant database a test works on (a test may put it on a server of its own).
    virtual std::unique_ptr<FreshPlantDb> makeDb() { return std::make_unique<FreshPlantDb>(backend()); }
    FreshPlantDb& db() { return *db_; }
    // The station's connection as the operator, and a Database component attached to it.
    zdb::Connection& conn() { return *conn_; }
    // A connection as the plant database's owner, for what a test prepares and a station may not write
    // (made at the first call).
    zdb::Connection& owner();
    zdb::Database& database() { return *database_; }

    std::unique_ptr<FreshPlantDb> db_;
    std::unique_ptr<zdb::Connection> conn_;
    std::unique_ptr<zdb::Database> database_;
    std::unique_ptr<zdb::Connection> owner_;
};

std::string backendName(const ::testing::TestParamInfo<zdb::Backend>& info);

}  // namespace testsupport

#define INSTANTIATE_BOTH_BACKENDS(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                           \
                             ::testing::Values(zdb::Backend::SQLite, zdb::Backend::PostgreSQL),         \
                             testsupport::backendName)

// Failure messages show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
