/*
 * Gives each test its own plant database on SQLite or PostgreSQL, plus a gtest fixture that runs
 * on both. Seeded databases are copied from one template built per process on first use. For
 * SQLite the template is a folder of .db files under a per-process temporary root. For PostgreSQL
 * it is a database cloned with CREATE DATABASE ... TEMPLATE. Names carry the process id and a
 * shared counter, so neither tests nor parallel test programs collide. The PostgreSQL server comes
 * from environment variables, and BothBackends skips or fails PostgreSQL tests when none is set.
 */
#include "PlantDbTest.h"

#include "PlantDb.h"
#include "ServidorPostgres.h"
#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace testsupport {

namespace {

// Guards the shared admin connection, which creates and drops databases for tests on any thread.
std::mutex g_mutex;
std::atomic<int> g_counter{0};

QString envOrEmpty(const char* name) { return qEnvironmentVariable(name); }

// ---- embedded backend: a template folder copied for each test ----------------------------------------

QTemporaryDir& tempRoot() {
    // A function-local static: created on first use and removed, with every database folder inside
    // it, when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zorva-test-XXXXXX"));
    return dir;
}

QString sqliteTemplate() {
    // The lambda runs once per process. Later calls return the same folder.
    static const QString path = [] {
        const QString folder = QDir(tempRoot().path()).filePath(QStringLiteral("template"));
        zdb::ConnectionParams p;
        p.backend = zdb::Backend::SQLite;
        p.server = folder;
        auto conn = plantdb::openForAdmin(p);
        plantdb::upgrade(*conn);
        plantdb::seedDemo(*conn);
        return folder;
    }();
    return path;
}

// ---- PostgreSQL: a template database cloned for each test ------------------------------------------------

zdb::ConnectionParams adminParams(const QString& dbname) {
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::PostgreSQL;
    p.server = postgresServer(dbname);
    p.password = envOrEmpty("ZORVA_TEST_PG_PASSWORD");
    return p;
}

zdb::Connection& adminConnection() {
    // Connected to the server's postgres database, since a database cannot be created or dropped
    // over a connection to itself.
    static std::unique_ptr<zdb::Connection> c = zdb::openConnection(adminParams(QStringLiteral("postgres")));
    return *c;
}

QString pgTemplate() {
    static const QString name = [] {
        const QString n = QStringLiteral("zt_tpl_%1").arg(getpid());
        // Clears a template left by an earlier run that had the same process id.
        adminConnection().executeScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
        {
            // Scoped so this connection closes before cloning, because PostgreSQL refuses to copy
            // a template that has open sessions.
            auto conn = plantdb::openForAdmin(adminParams(n));
            plantdb::upgrade(*conn);
            plantdb::seedDemo(*conn);
        }
        // The template goes when the test program ends.
        std::atexit([] {
            // Errors are swallowed, because an exception must not escape an atexit handler.
            try {
                adminConnection().executeScript(
                    QStringLiteral("DROP DATABASE IF EXISTS zt_tpl_%1 WITH (FORCE)").arg(getpid()));
            } catch (...) {
            }
        });
        return n;
    }();
    return name;
}

}  // namespace

// Only whether the variable is set matters here. Its value is the connection string that
// postgresServer extends.
bool postgresAvailable() { return !envOrEmpty("ZORVA_TEST_PG").isEmpty(); }

QString postgresServer(const QString& dbname) {
    return envOrEmpty("ZORVA_TEST_PG") + QStringLiteral(" dbname=") + dbname;
}

FreshPlantDb::FreshPlantDb(zdb::Backend backend, Contents contents) : backend_(backend) {
    plantdb::registerSqliteRoutines();
    std::lock_guard lock(g_mutex);
    // Counts from 1 across all instances, so names like db3 or zt_<pid>_3 never repeat within a
    // process.
    const int n = ++g_counter;
    if (contents == Contents::Empty) {
        if (backend_ == zdb::Backend::SQLite) {
            // No folder or file is made here, unlike the seeded case below.
            location_ = QDir(tempRoot().path()).filePath(QStringLiteral("db%1").arg(n));
        } else {
            location_ = QStringLiteral("zt_%1_%2").arg(getpid()).arg(n);
            // Cloning template0 gives a database with no plant objects and an explicit UTF8
            // encoding.
            adminConnection().executeScript(
                QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(location_));
        }
    } else if (backend_ == zdb::Backend::SQLite) {
        const QString tpl = sqliteTemplate();
        location_ = QDir(tempRoot().path()).filePath(QStringLiteral("db%1").arg(n));
        QDir().mkpath(location_);
        // Only top-level *.db files are copied. Any copy that fails throws.
        for (const QString& f : QDir(tpl).entryList({QStringLiteral("*.db")}, QDir::Files))
            if (!QFile::copy(QDir(tpl).filePath(f), QDir(location_).filePath(f)))
                throw zdb::Error(QStringLiteral("cannot copy the template plant database"));
    } else {
        const QString tpl = pgTemplate();
        location_ = QStringLiteral("zt_%1_%2").arg(getpid()).arg(n);
        adminConnection().executeScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(location_, tpl));
    }
}

// server_ is the server's connection string with its empty dbname part cut out, so a real one can
// be appended. A non-empty server_ marks this server-owned kind throughout the class.
FreshPlantDb::FreshPlantDb(const ServidorPostgres& servidor)
    : backend_(zdb::Backend::PostgreSQL),
      location_(QStringLiteral("planta")),
      server_(servidor.conninfo(QString()).remove(QStringLiteral(" dbname="))),
      adminPassword_(servidor.senhaAdministrador()) {
    zdb::openConnection(servidor.administrador(QStringLiteral("postgres")))
        ->executeScript(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(location_));
    auto conn = plantdb::openForAdmin(servidor.administrador(location_));
    plantdb::upgrade(*conn);
    plantdb::seedDemo(*conn);
}

FreshPlantDb::~FreshPlantDb() {
    if (!server_.isEmpty()) return;  // it goes with its server
    try {
        if (backend_ == zdb::Backend::SQLite) {
            QDir(location_).removeRecursively();
        } else {
            // Locked because constructors on other threads use the same admin connection.
            std::lock_guard lock(g_mutex);
            adminConnection().executeScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(location_));
        }
    } catch (...) {
    }
}

zdb::ConnectionParams FreshPlantDb::params(const QString& user, const QString& password) const {
    zdb::ConnectionParams p;
    // SQLite takes the folder path. PostgreSQL takes the environment's server plus dbname, or this
    // object's own server string.
    p.backend = backend_;
    p.server = backend_ == zdb::Backend::SQLite ? location_
               : server_.isEmpty()                 ? postgresServer(location_)
                                                   : server_ + QStringLiteral(" dbname=") + location_;
    p.user = user;
    p.password = password;
    return p;
}

zdb::ConnectionParams FreshPlantDb::ownerParams() const {
    if (backend_ == zdb::Backend::PostgreSQL && !server_.isEmpty()) {
        zdb::ConnectionParams p;
        p.backend = backend_;
        p.server = server_ + QStringLiteral(" dbname=") + location_;
        p.password = adminPassword_;
        return p;
    }
    // The environment-configured admin login, pointed at this database.
    if (backend_ == zdb::Backend::PostgreSQL) return adminParams(location_);
    zdb::ConnectionParams p = params(QString(), QString());
    // For SQLite the owner opens the same folder, only with the administrator flag set.
    p.administrator = true;
    return p;
}

std::unique_ptr<zdb::Connection> FreshPlantDb::connect(const QString& user, const QString& password) const {
    return zdb::openConnection(params(user, password));
}

std::unique_ptr<zdb::Connection> FreshPlantDb::connectOwner() const { return zdb::openConnection(ownerParams()); }

void BothBackends::SetUp() {
    if (backend() == zdb::Backend::PostgreSQL && !postgresAvailable()) {
        // Setting ZORVA_TEST_REQUIRE_PG turns the skip into a failure.
        if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_PG")) FAIL() << "PostgreSQL test server not configured";
        GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    }
    db_ = makeDb();
    if (!db_) return;  // the test said why it cannot run
    conn_ = db_->connect();
    database_ = std::make_unique<zdb::Database>();
    database_->AttachHandle(conn_.get());
}

zdb::Connection& BothBackends::owner() {
    // Opened on first use only. TearDown closes it first.
    if (!owner_) owner_ = db_->connectOwner();
    return *owner_;
}

void BothBackends::TearDown() {
    // database_ is attached to conn_'s handle, so it goes before conn_. The database itself is
    // dropped last, after every connection to it has closed.
    owner_.reset();
    database_.reset();
    conn_.reset();
    db_.reset();
}

std::string backendName(const ::testing::TestParamInfo<zdb::Backend>& info) {
    // Any other backend value also prints as PostgreSQL.
    return info.param == zdb::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace testsupport
