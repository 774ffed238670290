/*
 * Brings a plant database to the program's schema version and optionally fills it with demo data.
 * Versioned .sql files are read once from the embedded resources; each is split into a backend's
 * script and its pre-checks, rewritten for SQLite where needed, and applied in order inside its
 * own transaction, with the version recorded in zorva.versao_esquema. On PostgreSQL the roles'
 * rights are reapplied once the database is at the latest version. Demo files, keyed by the same
 * version prefix, are loaded only in a database that has zorva.versao_demo, which seedDemo creates
 * and later upgrades then honour.
 */
#include "PlantDb.h"

#include "db/Database.h"
#include "db/Error.h"
#include "db/Schemas.h"
#include "db/postgres/PgConnection.h"
#include "db/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace plantdb {

namespace {

// Throws zdb::Error when the resource cannot be opened; the contents are decoded as UTF-8.
QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw zdb::Error(QStringLiteral("missing resource %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// The list is built on the first call and kept for the program's life. The version is the file
// name before the first underscore, so "0012_x.sql" gives 12.
const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = [] {
        std::vector<Migration> out;
        const QDir dir(QStringLiteral(":/plantdb/migrations"));
        const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            Migration m;
            m.version = f.section(u'_', 0, 0).toInt();
            m.name = f;
            m.text = readResource(dir.filePath(f));
            // Files whose prefix is not a number give 0 and are skipped, as are negative prefixes.
            if (m.version > 0) out.push_back(std::move(m));
        }
        // QDir::Name sorts as text, which can put "10_" before "9_", so the numeric sort is what
        // puts the versions in order.
        std::sort(out.begin(), out.end(), [](const Migration& a, const Migration& b) { return a.version < b.version; });
        return out;
    }();
    return list;
}

// Relies on the sort in migrations(); it is 0 when no migration file is present.
int latestVersion() { return migrations().empty() ? 0 : migrations().back().version; }

namespace {

// Sections: "-- @pg", "-- @sqlite" and "-- @all" lines switch which backend the following lines are for. A
// "-- @check MESSAGE" line and the query after it, up to its ";", are a check run before the script (see
// checksFor), not part of it.
struct Parts {
    // The lines that run on the chosen backend, joined with '\n'; marker and check lines are left
    // out.
    QString script;
    // Pairs of message and query, each query without its final ';'.
    std::vector<std::pair<QString, QString>> checks;
};

// Section tracking starts at "all". For example, "-- @pg", then "-- @check orphan rows", "SELECT
// id", "FROM t;" read for SQLite keeps neither the check nor any script line.
Parts splitScript(zdb::Backend backend, const QString& text) {
    Parts parts;
    QStringList out;
    QString section = QStringLiteral("all");
    const QString mine = backend == zdb::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite");
    // A marker must fill its whole line and is case sensitive, so "-- @PG" is kept in the script
    // as an ordinary SQL comment.
    static const QRegularExpression marker(QStringLiteral("^\\s*--\\s*@(pg|sqlite|all)\\s*$"));
    static const QRegularExpression check(QStringLiteral("^\\s*--\\s*@check\\s+(.+)$"));
    QString checkMessage;
    QStringList checkQuery;
    bool inCheck = false;
    for (const QString& line : text.split(u'\n')) {
        // This is computed before the line is looked at. Marker lines inside a check are taken as
        // query text, so a check belongs to the section it started in.
        const bool here = section == u"all" || section == mine;
        if (inCheck) {
            checkQuery << line;
            // A check ends at the first line whose trimmed text ends in ';'. A check never closed
            // by one is dropped along with the rest of the text.
            if (line.trimmed().endsWith(u';')) {
                inCheck = false;
                QString q = checkQuery.join(u'\n').trimmed();
                // The joined query is trimmed first, so the ';' is its last character.
                q.chop(1);
                if (here) parts.checks.emplace_back(checkMessage, q);
            }
            continue;
        }
        if (const auto c = check.match(line); c.hasMatch()) {
            inCheck = true;
            checkMessage = c.captured(1).trimmed();
            checkQuery.clear();
            continue;
        }
        const auto m = marker.match(line);
        if (m.hasMatch()) {
            section = m.captured(1);
            continue;
        }
        if (here) out << line;
    }
    parts.script = out.join(u'\n');
    return parts;
}

}  // namespace

std::vector<std::pair<QString, QString>> checksFor(zdb::Backend backend, const QString& text) {
    return splitScript(backend, text).checks;
}

// On SQLite, "CREATE SEQUENCE fis.seq_caixa START WITH 100;" becomes an INSERT of ('seq_caixa',
// 99, 1) into fis.zorva_sequencias, and it starts from 0 when START WITH is absent. A sequence
// without a schema prefix, or with other options, does not match and stays as written.
QString scriptFor(zdb::Backend backend, const QString& text) {
    QString script = splitScript(backend, text).script;
    if (backend == zdb::Backend::SQLite) {
        // Sequences become rows of the schema's sequence table.
        static const QRegularExpression seq(
            QStringLiteral("CREATE\\s+SEQUENCE\\s+(\\w+)\\.(\\w+)(?:\\s+START\\s+WITH\\s+(\\d+))?\\s*;"),
            QRegularExpression::CaseInsensitiveOption);
        QString rewritten;
        qsizetype last = 0;
        for (auto it = seq.globalMatch(script); it.hasNext();) {
            const auto m = it.next();
            // Copies the text between the previous match and this one unchanged.
            rewritten += QStringView(script).mid(last, m.capturedStart() - last);
            const qint64 start = m.captured(3).isEmpty() ? 1 : m.captured(3).toLongLong();
            // The first arg fills %1 and %2 with lowercased names, and the second fills %3 with
            // one less than the start value.
            rewritten += QStringLiteral("INSERT INTO %1.zorva_sequencias (nome, valor, incremento) VALUES ('%2', %3, 1);")
                             .arg(m.captured(1).toLower(), m.captured(2).toLower())
                             .arg(start - 1);
            last = m.capturedEnd();
        }
        // Appends whatever follows the last match, or the whole script when nothing matched.
        rewritten += QStringView(script).mid(last);
        script = rewritten;
    }
    return script;
}

namespace {

bool versionTableExists(zdb::Connection& conn) {
    if (conn.backend() == zdb::Backend::PostgreSQL) {
        const auto r = conn.execute(QStringLiteral("SELECT to_regclass('zorva.versao_esquema') IS NOT NULL"), {});
        // to_regclass yields NULL for a missing table, so the query returns false instead of
        // failing.
        return r.rows.at(0).at(0).toBool();
    }
    const auto r = conn.execute(
        QStringLiteral("SELECT count(*) FROM zorva.sqlite_master WHERE type = 'table' AND name = 'versao_esquema'"), {});
    return r.rows.at(0).at(0).toInt() > 0;
}

// Every right of the plant's roles is taken away and given again: reading, sequence values and routines to
// the station, then the writes of plantdb/direitos.sql. Run after every upgrade, so a right taken out of the
// list is gone and a table made by a new version is covered.
void applyRights(zdb::Connection& conn) {
    // All schemas' statements are gathered into one script. The ALL TABLES grants cover only
    // objects that exist when they run, which is why they are run again after each upgrade.
    QString sql;
    const QString roles = QStringLiteral("PUBLIC, zorva_user, zorva_estacao, zorva_supervisor");
    for (const QString& s : zdb::plantSchemas()) {
        sql += QStringLiteral(
                   "REVOKE ALL ON SCHEMA %1 FROM %2; "
                   "REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2; "
                   "REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2; "
                   "REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %1 FROM %2; "
                   "GRANT USAGE ON SCHEMA %1 TO zorva_estacao; "
                   "GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO zorva_estacao; "
                   "GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO zorva_estacao; "
                   "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO zorva_estacao; ")
                   .arg(s, roles);
    }
    conn.executeScript(sql);
    conn.executeScript(readResource(QStringLiteral(":/plantdb/direitos.sql")));
    // QString::arg fills the lowest-numbered marker, %2, and leaves format's %I, which quotes the
    // database name. The settings are stored on the database, so sessions opened after this pick
    // them up.
    conn.executeScript(
        QStringLiteral(
            "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET search_path TO %2', current_database()); "
            "EXECUTE format('ALTER DATABASE %I SET DateStyle TO ''ISO, DMY''', current_database()); END $$;")
            .arg(zdb::postgresSearchPath()));
}

}  // namespace

namespace {
// Declared here so upgrade can call them; they are defined with the other demo routines below.
bool demoTableExists(zdb::Connection& conn);
void loadDemoFiles(zdb::Connection& conn, const Log& log);
}  // namespace

// A database without the version table counts as version 0, so upgrade then applies every
// migration.
int currentVersion(zdb::Connection& conn) {
    if (!versionTableExists(conn)) return 0;
    const auto r = conn.execute(QStringLiteral("SELECT max(versao) FROM zorva.versao_esquema"), {});
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].toInt());
}

// The loop relies on migrations being sorted. For example, with the database at 3, target 5 and
// files 1 to 7, it applies 4 and 5 and returns 2. A throw part way through leaves earlier versions
// committed.
int upgrade(zdb::Connection& conn, const Log& log, int target) {
    const int from = currentVersion(conn);
    if (from > latestVersion())
        throw zdb::Error(QStringLiteral("plant database is at version %1, newer than this program (%2)")
                             .arg(from)
                             .arg(latestVersion()));
    int applied = 0;
    for (const Migration& m : migrations()) {
        if (m.version <= from) continue;
        if (target > 0 && m.version > target) break;
        if (log) log(QStringLiteral("applying %1").arg(m.name));
        zdb::Transaction t(conn);
        // The checks run inside the version's transaction but before its script, so they see the
        // data as the previous version left it.
        const Parts parts = splitScript(conn.backend(), m.text);
        // What the version cannot be applied over is reported, rows listed, before anything changes.
        for (const auto& [message, query] : parts.checks) {
            const zdb::Result r = conn.execute(query, {});
            if (r.rows.empty()) continue;
            QStringList found;
            // Only each row's first column is listed; a row with no columns adds an empty line.
            for (const auto& row : r.rows) found << (row.empty() ? QString() : row[0].toString());
            throw zdb::Error(QStringLiteral("%1 cannot be applied. %2\n  %3")
                                 .arg(m.name, message, found.join(QStringLiteral("\n  "))));
        }
        conn.executeScript(scriptFor(conn.backend(), m.text));
        // Placeholder syntax differs per backend, so it is asked of the connection.
        const QString ph1 = conn.placeholder(1), ph2 = conn.placeholder(2);
        conn.execute(QStringLiteral("INSERT INTO zorva.versao_esquema (versao, descricao, aplicada_em) "
                                    "VALUES (%1, %2, sysdate())")
                         .arg(ph1, ph2),
                     {zdb::Value(m.version), zdb::Value(m.name)});
        t.commit();
        ++applied;
    }
    // The rights name the tables of the latest version (a database brought to an older one, as a test does,
    // keeps its owner's rights only).
    if (conn.backend() == zdb::Backend::PostgreSQL && currentVersion(conn) == latestVersion()) {
        zdb::Transaction t(conn);
        applyRights(conn);
        t.commit();
    }
    // Demo files for the new versions are loaded only when this call applied something and the
    // database was seeded as a demo.
    if (applied > 0 && demoTableExists(conn)) loadDemoFiles(conn, log);
    return applied;
}

bool hasCompanies(zdb::Connection& conn) {
    return conn.execute(QStringLiteral("SELECT count(*) FROM zorva_fis.empresa"), {}).rows.at(0).at(0).toInt() > 0;
}

namespace {

struct DemoFile {
    int version;
    QString name;
    QString text;
};

// Unlike migrations, these files are neither filtered nor re-sorted: they load in QDir name order,
// and a non-numeric prefix gives version 0, which any database version covers.
const std::vector<DemoFile>& demoFiles() {
    static const std::vector<DemoFile> list = [] {
        std::vector<DemoFile> out;
        const QDir dir(QStringLiteral(":/plantdb/demo"));
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            out.push_back({f.section(u'_', 0, 0).toInt(), f, readResource(dir.filePath(f))});
        return out;
    }();
    return list;
}

// Matches lines such as "-- @user op1 senha supervisor", capturing name, password and the optional
// role; multiline makes ^ and $ match per line. The password cannot contain spaces. These lines
// are SQL comments, so they stay harmless in the script.
const QRegularExpression& userLine() {
    static const QRegularExpression re(
        QStringLiteral("^--\\s*@user\\s+(\\w+)\\s+(\\S+)(?:\\s+(supervisor))?\\s*$"),
        QRegularExpression::MultilineOption);
    return re;
}

bool demoTableExists(zdb::Connection& conn) {
    if (conn.backend() == zdb::Backend::PostgreSQL)
        return conn.execute(QStringLiteral("SELECT to_regclass('zorva.versao_demo') IS NOT NULL"), {}).rows.at(0).at(0).toBool();
    return conn
               .execute(QStringLiteral("SELECT count(*) FROM zorva.sqlite_master WHERE type = 'table' AND name = 'versao_demo'"),
                        {})
               .rows.at(0)
               .at(0)
               .toInt() > 0;
}

// Loads the demo files up to the database's version that it has not loaded yet.
void loadDemoFiles(zdb::Connection& conn, const Log& log) {
    // Each file at or below the current version is skipped if zorva.versao_demo already records
    // it, so reruns do not load it twice.
    const int version = currentVersion(conn);
    for (const DemoFile& f : demoFiles()) {
        if (f.version > version) continue;
        const auto done = conn.execute(
            QStringLiteral("SELECT count(*) FROM zorva.versao_demo WHERE versao = %1").arg(conn.placeholder(1)),
            {zdb::Value(f.version)});
        if (done.rows.at(0).at(0).toInt() > 0) continue;
        // Users first, outside the transaction: a PostgreSQL role belongs to the whole server.
        for (auto it = userLine().globalMatch(f.text); it.hasNext();) {
            const auto m = it.next();
            if (log) log(QStringLiteral("user %1").arg(m.captured(1)));
            conn.createUser(m.captured(1), m.captured(2),
                            m.captured(3).isEmpty() ? zdb::UserRole::Station : zdb::UserRole::Supervisor);
        }
        // The script and its record in zorva.versao_demo commit together, so a file counts as
        // loaded only if its script ran.
        zdb::Transaction t(conn);
        conn.executeScript(scriptFor(conn.backend(), f.text));
        conn.execute(QStringLiteral("INSERT INTO zorva.versao_demo (versao) VALUES (%1)").arg(conn.placeholder(1)),
                     {zdb::Value(f.version)});
        t.commit();
        if (log) log(QStringLiteral("demo data %1 loaded").arg(f.name));
    }
}

}  // namespace

// Needs both a schema and the demo marker table; an empty database is never a demo.
bool isDemo(zdb::Connection& conn) { return currentVersion(conn) > 0 && demoTableExists(conn); }

// Names are upper-cased here but passed to createUser as written. Every demo file is read,
// whatever the database's version, and duplicates are kept.
std::vector<std::pair<QString, QString>> demoUsers() {
    std::vector<std::pair<QString, QString>> out;
    for (const DemoFile& f : demoFiles())
        for (auto it = userLine().globalMatch(f.text); it.hasNext();) {
            const auto m = it.next();
            out.emplace_back(m.captured(1).toUpper(), m.captured(2));
        }
    return out;
}

// hasCompanies queries zorva_fis.empresa, so the schema must already exist, which means upgrade
// has to run first.
void seedDemo(zdb::Connection& conn, const Log& log) {
    if (hasCompanies(conn)) throw zdb::Error(QStringLiteral("the plant database already has data; demo data not loaded"));
    // Creating zorva.versao_demo is what marks the database as a demo, so later upgrades also load
    // new demo files.
    if (!demoTableExists(conn))
        conn.executeScript(QStringLiteral("CREATE TABLE zorva.versao_demo (versao INTEGER PRIMARY KEY);"));
    loadDemoFiles(conn, log);
}

// Routines are registered before any connection is opened. On SQLite the connection is opened with
// create set, and as administrator when no user is given.
std::unique_ptr<zdb::Connection> openForAdmin(const zdb::ConnectionParams& params, const Log& log) {
    registerSqliteRoutines();
    zdb::ConnectionParams p = params;
    if (p.backend == zdb::Backend::SQLite) {
        p.create = true;
        p.administrator = p.user.trimmed().isEmpty();
        return zdb::openConnection(p);
    }
    try {
        return zdb::openConnection(p);
    } catch (const zdb::Error& e) {
        static const QRegularExpression missing(QStringLiteral("database \"([^\"]+)\" does not exist"));
        const auto m = missing.match(e.message());
        // Only a "database does not exist" error leads to creating the database; any other error
        // is rethrown unchanged.
        if (!m.hasMatch()) throw;
        const QString name = m.captured(1);
        // The name goes unquoted into CREATE DATABASE, so only lowercase identifiers of up to 63
        // characters pass: "Planta1" is refused.
        static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
        if (!plain.match(name).hasMatch())
            throw zdb::Error(QStringLiteral("database name %1 is not a plain identifier; create it by hand").arg(name));
        zdb::ConnectionParams admin = p;
        // The creating connection targets the postgres database, since the wanted one does not
        // exist yet.
        admin.server = p.server + QStringLiteral(" dbname=postgres");
        {
            // The admin connection lives only in this block, so it is closed before the new
            // database is opened with the original parameters.
            auto c = zdb::openConnection(admin);
            if (log) log(QStringLiteral("creating database %1").arg(name));
            c->executeScript(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
        }
        return zdb::openConnection(p);
    }
}

}  // namespace plantdb
