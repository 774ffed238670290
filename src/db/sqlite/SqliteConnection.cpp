#include "SqliteConnection.h"

#include "../Compat.h"
#include "../Error.h"
#include "../PasswordHash.h"
#include "../Routines.h"
#include "../Schemas.h"
#include "../SqlText.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zdb {

namespace {

// Used for the main connection and the sequence store unless ConnectionParams gives a positive
// busyTimeoutMs.
constexpr int kBusyTimeoutMs = 10000;
// When the cache reaches this size, prepare finalizes every idle statement before adding the new
// one; statements still stepping stay, so the cache can briefly hold more than this.
constexpr int kStatementCacheSize = 256;

// ---- values in and out of SQLite -------------------------------------------------------------------

Value fromSqlite(sqlite3_value* v) {
    // Maps the storage class to a Value. The default branch covers both TEXT and BLOB, so a blob
    // comes back as Text made from its bytes read as UTF-8.
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return Value(static_cast<qint64>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Value(sqlite3_value_double(v));
        case SQLITE_NULL:
            return {};
        default:
            return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                           sqlite3_value_bytes(v)));
    }
}

// Bool and Int both go out as 64-bit integers; a DateTime goes out as its storageText text, which
// parseDateTime and looksLikeStoredDateTime read back on the way in. SQLITE_TRANSIENT makes SQLite
// copy the bytes, needed because the QByteArray dies at the end of each case.
void resultValue(sqlite3_context* ctx, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            sqlite3_result_null(ctx);
            break;
        case Value::Kind::Bool:
        case Value::Kind::Int:
            sqlite3_result_int64(ctx, v.toInt());
            break;
        case Value::Kind::Float:
            sqlite3_result_double(ctx, v.rawFloat());
            break;
        case Value::Kind::Text: {
            const QByteArray b = v.rawText().toUtf8();
            sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case Value::Kind::DateTime: {
            const QByteArray b = storageText(v.rawDateTime()).toUtf8();
            sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
    }
}

// SQLITE_TRANSIENT is required: the UTF-8 buffer is local and gone once this returns.
void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// The order of tests decides mixed names: "DATETIME" and "TIMESTAMP" give DateTime before INT is
// tested, "BIGINT" gives Integer, "VARCHAR2(30)" gives String, "NUMBER(10,2)" gives Float through
// NUM. A null declaration (an expression column) gives Unknown, which doExecute later settles from
// the values returned.
DataType typeFromDecl(const char* decl) {
    if (!decl) return DataType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME")) return DataType::DateTime;
    if (d.contains("INT")) return DataType::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT")) return DataType::String;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUM") || d.contains("DEC"))
        return DataType::Float;
    if (d.contains("BOOL")) return DataType::Boolean;
    if (d.contains("BLOB")) return DataType::Blob;
    return DataType::Unknown;
}

// A number written as text, read the way a numeric column would store it.
Value numericFromText(const QString& text) {
    // Tries a whole integer first, then parseNumber; the original untrimmed text is kept when
    // neither reads it, so "abc" stays text.
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok) return Value(i);
    double d = 0;
    if (parseNumber(t, d)) {
        // A whole double below 9e15 (under 2^53) converts to an integer exactly, so a text read by
        // parseNumber as 12.0 is stored as the integer 12, matching a numeric column.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) return Value(static_cast<qint64>(d));
        return Value(d);
    }
    return Value(text);
}

// The absolute path is percent-encoded with '/' kept, so '?', '#' or '%' in a folder name cannot
// end the path early. "rwc" lets SQLite create the file; "rw" makes the open fail when the file is
// missing.
QString uriFor(const QString& path, bool create) {
    const QByteArray enc = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    return QStringLiteral("file:%1?mode=%2").arg(QString::fromLatin1(enc), create ? u"rwc" : u"rw");
}

// ---- files of the plant database ----------------------------------------------------------------------
//
// The files a session makes are its owner's alone (0600; the folder 0700), or also readable by a group the
// installation names (0640; the folder 02750, so the files made in it later belong to that group too).
// SQLite gives the log and its index the mode of the database file.

gid_t grupoDosArquivos(const QString& grupo) {
    // An empty or blank group name means no group: the caller then uses modes 0600 and 0700. A
    // failed lookup and a missing group both throw below.
    if (grupo.trimmed().isEmpty()) return static_cast<gid_t>(-1);
    const QByteArray nome = grupo.trimmed().toLocal8Bit();
    std::vector<char> buffer(16384);
    group g{};
    group* achado = nullptr;
    if (getgrnam_r(nome.constData(), &g, buffer.data(), buffer.size(), &achado) != 0 || !achado)
        throw Error(QStringLiteral("the group %1 for the plant database files does not exist").arg(grupo));
    return achado->gr_gid;
}

// Makes the file empty when it is missing, with the mode above; a file already there is left as it is.
void criaArquivoPrivado(const QString& path, const QString& grupo) {
    // O_EXCL makes the test and the creation one step, so when two sessions race only one creates
    // and the other takes the EEXIST path; O_NOFOLLOW refuses a symbolic link as the last path
    // component.
    const gid_t gid = grupoDosArquivos(grupo);
    const mode_t modo = gid == static_cast<gid_t>(-1) ? 0600 : 0640;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
    if (fd < 0) {
        const int erro = errno;
        // An existing file is returned untouched, with whatever owner, group and mode it has.
        if (erro == EEXIST) return;
        // A folder that cannot be written (read-only, full, failing, no permission) is the embedded
        // database's storage failure, as SQLite's own "cannot open" is.
        const bool armazenamento = erro == EROFS || erro == ENOSPC || erro == EDQUOT || erro == EIO ||
                                   erro == EACCES || erro == EPERM;
        // The second argument carries SQLITE_CANTOPEN as text for the storage errors, so callers
        // can classify them as they classify SQLite's own open failures; other errors get an empty
        // code.
        throw Error(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(erro))),
                    armazenamento ? QString::number(SQLITE_CANTOPEN) : QString());
    }
    // The owner is left unchanged (uid -1) and only the group is set; fchmod follows because the
    // mode given to open is narrowed by the process umask. errno is read before close so close
    // cannot replace it.
    const bool ok = (gid == static_cast<gid_t>(-1) || ::fchown(fd, static_cast<uid_t>(-1), gid) == 0) &&
                    ::fchmod(fd, modo) == 0;
    const int erro = errno;
    ::close(fd);
    if (!ok)
        throw Error(QStringLiteral("cannot give %1 to the group %2: %3")
                        .arg(path, grupo, QString::fromLocal8Bit(strerror(erro))));
}

// An existing folder is left as it is. Missing parents are made by mkpath with default modes; only
// the last folder gets 0700, or the group and 02750, whose set-group-id bit makes files made in it
// later belong to that group.
void criaPastaPrivada(const QString& folder, const QString& grupo) {
    const QFileInfo info(folder);
    if (info.exists()) return;
    const gid_t gid = grupoDosArquivos(grupo);
    const QString mae = info.absolutePath();
    if (!QDir().mkpath(mae)) throw Error(QStringLiteral("cannot create folder %1").arg(mae));
    const QByteArray caminho = QFile::encodeName(info.absoluteFilePath());
    // EEXIST is accepted so a session that loses the race to create the folder still goes on.
    if (::mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("cannot create folder %1: %2")
                        .arg(folder, QString::fromLocal8Bit(strerror(errno))));
    if (gid != static_cast<gid_t>(-1) && (::chown(caminho.constData(), static_cast<uid_t>(-1), gid) != 0 ||
                                          ::chmod(caminho.constData(), 02750) != 0))
        throw Error(QStringLiteral("cannot give folder %1 to the group %2: %3")
                        .arg(folder, grupo, QString::fromLocal8Bit(strerror(errno))));
}

// ---- session-private tables -------------------------------------------------------------------------
//
// Tables such as ZORVA.CLAUSULA_IN and ZORVA.ZORVA_SESSION are virtual tables whose rows live in the memory
// of each connection: two stations using the same key never see each other's rows, and nothing is
// written to the shared files. Each column keeps the affinity of its declared type.

enum class Affinity { Integer, Numeric, DateTime, Text };

// Rows are kept in an ordered map, so a scan returns them in rowid order. nextRowid is one past
// the largest rowid ever stored and never goes down, even after deletes.
struct SessionTable {
    std::vector<Affinity> affinities;
    std::map<sqlite3_int64, std::vector<Value>> rows;
    sqlite3_int64 nextRowid = 1;
};

using SessionTables = std::map<QString, SessionTable>;

// base must be the first member: SQLite hands back the sqlite3_vtab pointer, which is cast back to
// SessionVtab. table points into a std::map node, which stays valid while other tables are added.
struct SessionVtab {
    sqlite3_vtab base{};
    SessionTable* table = nullptr;
};

// ids is a snapshot of the matching rowids taken in sessionFilter; pos indexes it. base is first
// for the same cast as in SessionVtab.
struct SessionCursor {
    sqlite3_vtab_cursor base{};
    std::vector<sqlite3_int64> ids;
    size_t pos = 0;
};

// Takes everything after the first space of a column definition: "valor NUMBER(10,2) NOT NULL"
// gives "NUMBER(10,2) NOT NULL" and so Numeric; a column with no type, or any type not matched,
// gets Text.
Affinity affinityOf(const QString& columnDecl) {
    const QString d = columnDecl.section(u' ', 1).toUpper();
    if (d.contains(u"DATE") || d.contains(u"TIME")) return Affinity::DateTime;
    if (d.contains(u"INT")) return Affinity::Integer;
    if (d.contains(u"NUM") || d.contains(u"DEC") || d.contains(u"REAL") || d.contains(u"FLOA") || d.contains(u"DOUB"))
        return Affinity::Numeric;
    return Affinity::Text;
}

// Converts a value as the column's affinity would: text in Integer or Numeric columns becomes a
// number when it reads as one, text in DateTime columns is rewritten as storageText when
// parseDateTime accepts it, and Text columns turn numbers into text. Null is never changed. This
// lets a key written as '42' or 42 compare equal.
Value withAffinity(Affinity a, const Value& v) {
    if (v.isNull()) return v;
    switch (a) {
        case Affinity::Integer:
        case Affinity::Numeric:
            return v.kind() == Value::Kind::Text ? numericFromText(v.rawText()) : v;
        case Affinity::DateTime: {
            if (v.kind() != Value::Kind::Text) return v;
            const QDateTime dt = parseDateTime(v.rawText());
            return dt.isValid() ? Value(storageText(dt)) : v;
        }
        case Affinity::Text:
            return Value(v.toString());
    }
    return v;
}

// SQLite's arguments are the module name, the database name, the table name and then each column
// definition given in CREATE VIRTUAL TABLE ... USING zorva_sessao(...). Used for both xCreate and
// xConnect, so a table reconnected later finds the rows it had.
int sessionConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* tables = static_cast<SessionTables*>(aux);
    QStringList cols;
    for (int i = 3; i < argc; ++i) cols << QString::fromUtf8(argv[i]).trimmed();
    if (cols.isEmpty()) {
        *err = sqlite3_mprintf("session table needs its columns");
        return SQLITE_ERROR;
    }
    // The table name in the declaration is ignored by SQLite; only the column list matters.
    const QByteArray decl = QStringLiteral("CREATE TABLE x(%1)").arg(cols.join(u", ")).toUtf8();
    const int rc = sqlite3_declare_vtab(db, decl.constData());
    if (rc != SQLITE_OK) return rc;
    // The key is the database and table names lower-cased and joined with a dot, so every virtual
    // table of that name on one connection shares one row set.
    const QString key = QString::fromUtf8(argv[1]).toLower() + u'.' + QString::fromUtf8(argv[2]).toLower();
    // operator[] makes an empty table the first time a key is seen; the affinities are rebuilt on
    // each connect, the rows are kept.
    SessionTable& t = (*tables)[key];
    t.affinities.clear();
    for (const QString& c : cols) t.affinities.push_back(affinityOf(c));
    auto* vt = new SessionVtab;
    vt->table = &t;
    *out = &vt->base;
    return SQLITE_OK;
}

// Serves as xDestroy too: only the SessionVtab is freed, so dropping the virtual table leaves its
// rows in the map.
int sessionDisconnect(sqlite3_vtab* vt) {
    delete reinterpret_cast<SessionVtab*>(vt);
    return SQLITE_OK;
}

// An equality on the first column (the key) is used to filter; anything else is a scan.
int sessionBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->idxNum = 0;
    info->estimatedCost = 1000;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.iColumn == 0 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->idxNum = 1;
            info->estimatedCost = 10;
            break;
        }
    }
    return SQLITE_OK;
}

// The cursor starts empty; sessionFilter fills it before any row is read.
int sessionOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new SessionCursor;
    *out = &c->base;
    return SQLITE_OK;
}

int sessionClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<SessionCursor*>(cur);
    return SQLITE_OK;
}

SessionTable& tableOf(sqlite3_vtab_cursor* cur) { return *reinterpret_cast<SessionVtab*>(cur->pVtab)->table; }

// The key is brought to the first column's affinity before comparing with Value ==, so a text '7'
// finds a row whose key was stored as the integer 7. Without a usable key every rowid is taken.
int sessionFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<SessionCursor*>(cur);
    SessionTable& t = tableOf(cur);
    c->ids.clear();
    c->pos = 0;
    const bool byKey = idxNum == 1 && argc == 1;
    const Value key = byKey ? withAffinity(t.affinities[0], fromSqlite(argv[0])) : Value();
    for (const auto& [id, row] : t.rows)
        if (!byKey || row[0] == key) c->ids.push_back(id);
    return SQLITE_OK;
}

// Skips rowids whose rows were erased after the snapshot was taken, such as by a DELETE running
// over this same scan.
int sessionNext(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<SessionCursor*>(cur);
    SessionTable& t = tableOf(cur);
    ++c->pos;
    while (c->pos < c->ids.size() && !t.rows.count(c->ids[c->pos])) ++c->pos;
    return SQLITE_OK;
}

// The cursor is at its end once pos has passed the last rowid of the snapshot.
int sessionEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<SessionCursor*>(cur);
    return c->pos >= c->ids.size();
}

// A row erased since the snapshot, or a column index outside the row, gives NULL instead of an
// error.
int sessionColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<SessionCursor*>(cur);
    SessionTable& t = tableOf(cur);
    auto it = t.rows.find(c->ids[c->pos]);
    if (it == t.rows.end() || col < 0 || static_cast<size_t>(col) >= it->second.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    resultValue(ctx, it->second[static_cast<size_t>(col)]);
    return SQLITE_OK;
}

int sessionRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    auto* c = reinterpret_cast<SessionCursor*>(cur);
    *rowid = c->ids[c->pos];
    return SQLITE_OK;
}

// Follows SQLite's xUpdate arguments: one argument deletes that rowid; otherwise argv[0] is the
// old rowid (NULL for an insert), argv[1] the new rowid, and the column values start at argv[2].
// An insert with no rowid into a table whose nextRowid is 1 gets rowid 1 and moves nextRowid to 2;
// an insert with rowid 10 then moves it to 11. An insert on a rowid already present replaces that
// row.
int sessionUpdate(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    SessionTable& t = *reinterpret_cast<SessionVtab*>(vtab)->table;
    if (argc == 1) {
        t.rows.erase(sqlite3_value_int64(argv[0]));
        return SQLITE_OK;
    }
    const size_t ncol = t.affinities.size();
    // The argument count must be the column count plus the two rowids; anything else is refused.
    if (static_cast<size_t>(argc) != ncol + 2) return SQLITE_ERROR;
    std::vector<Value> row(ncol);
    for (size_t i = 0; i < ncol; ++i) row[i] = withAffinity(t.affinities[i], fromSqlite(argv[i + 2]));
    sqlite3_int64 id = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        id = sqlite3_value_type(argv[1]) == SQLITE_NULL ? t.nextRowid : sqlite3_value_int64(argv[1]);
        *rowid = id;
    } else {
        // An update that changes the rowid, say from 3 to 7, erases row 3 and stores the row under
        // 7.
        t.rows.erase(sqlite3_value_int64(argv[0]));
        id = sqlite3_value_int64(argv[1]);
    }
    t.rows[id] = std::move(row);
    t.nextRowid = std::max(t.nextRowid, id + 1);
    return SQLITE_OK;
}

// Version 1 with no transaction callbacks: rows change at once and are not undone by a ROLLBACK.
sqlite3_module makeSessionModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = sessionConnect;
    m.xConnect = sessionConnect;
    m.xBestIndex = sessionBestIndex;
    m.xDisconnect = sessionDisconnect;
    m.xDestroy = sessionDisconnect;
    m.xOpen = sessionOpen;
    m.xClose = sessionClose;
    m.xFilter = sessionFilter;
    m.xNext = sessionNext;
    m.xEof = sessionEof;
    m.xColumn = sessionColumn;
    m.xRowid = sessionRowid;
    m.xUpdate = sessionUpdate;
    return m;
}

// One module object for every connection; each registration passes its own SessionTables as the
// aux pointer, which keeps the rows per connection.
const sqlite3_module kSessionModule = makeSessionModule();

// ---- the former layout ----------------------------------------------------------------------------------
//
// Before the plant database was one file, each schema had a file of its own ("zorva_pcp.db", ...) attached to
// a main file "catalogo.db". Such a folder is brought into the one file the first time a session opens it:
// every table with its rows, then its indexes, views and triggers, into a file of another name that takes the
// database's name once complete. The former files are then moved, not deleted, to "esquemas-anteriores".
// Every former file stays locked from the copy until it is moved, so a session of an earlier version still
// running cannot write a row that would stay behind; should one commit between the copy and the move (the
// only moment the lock is let go, to commit the new file), the copy is made again.

constexpr int kEsperaLayoutAnteriorMs = 300000;

// A schema's former file is its lower-cased name with ".db" in the plant folder.
QString formerSchemaFile(const QString& folder, const QString& schema) {
    return QDir(folder).filePath(schema.toLower() + QStringLiteral(".db"));
}

// Either the former main file or any former schema file counts as the former layout;
// trazLayoutAnterior then insists on every schema file.
bool layoutAnteriorPresente(const QString& folder) {
    if (QFileInfo::exists(sqliteFormerMainFile(folder))) return true;
    for (const QString& s : plantSchemas())
        if (QFileInfo::exists(formerSchemaFile(folder, s))) return true;
    return false;
}

// An fsync on the folder makes the renames done in it durable; a folder that cannot be opened is
// passed over.
void sincronizaPasta(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Held by a session while it finds out whether the database file must be made, brought from the former
// layout or only opened, until it is open: two sessions starting together never do it twice, nor see it
// half done. A session that cannot have it within ten minutes gives up with an error; where the file system
// has no such locks, the session goes on without it and says so.
constexpr int kEsperaPastaMs = 600000;

// An flock on the folder's descriptor, tried without blocking every 50 ms; EINTR retries at once.
// Any other error (such as a file system without flock) logs a warning and leaves the session
// unlocked. The lock lasts as long as the descriptor, so it ends when the object is destroyed;
// copying is refused so it is closed once.
class TravaPasta {
public:
    explicit TravaPasta(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY)) {
        if (fd_ < 0) return;  // the folder's own checks report it
        QElapsedTimer espera;
        espera.start();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                qWarning("plant database folder %s cannot be locked (%s): opened without the lock",
                         qPrintable(folder), strerror(errno));
                return;
            }
            // The descriptor is closed here because a constructor that throws never reaches the
            // destructor.
            if (espera.elapsed() > kEsperaPastaMs) {
                ::close(fd_);
                throw Error(
                    QStringLiteral("the plant database folder %1 is being prepared by another session "
                                   "(waited %2 minutes)")
                        .arg(folder)
                        .arg(kEsperaPastaMs / 60000));
            }
            ::usleep(50000);
        }
    }
    ~TravaPasta() {
        if (fd_ >= 0) ::close(fd_);
    }
    TravaPasta(const TravaPasta&) = delete;
    TravaPasta& operator=(const TravaPasta&) = delete;

private:
    int fd_;
};

// A log whose database file is not there belongs to no session and must never be applied to a database
// file made anew; it is put aside (not deleted) under a name of its own.
void poeDeLadoLogSemBanco(const QString& file) {
    // The set-aside log gets the current time in milliseconds in its name, so logs put aside on
    // different runs do not collide; a failed rename is not reported.
    const QString log = file + QStringLiteral("-wal");
    if (QFileInfo::exists(log))
        QFile::rename(log, log + QStringLiteral(".sem-banco-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    QFile::remove(file + QStringLiteral("-shm"));  // an index of the log, made again from it
}

// A SQLite connection owned for the length of the migration. It opens with create, so a missing
// former main file is made anew, and waits up to busyMs on locks held by other sessions. Extended
// result codes give fuller error messages.
class Handle {
public:
    Handle(const QString& file, int busyMs) {
        const QByteArray uri = uriFor(file, true).toUtf8();
        const int rc = sqlite3_open_v2(uri.constData(), &h_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) fail(QStringLiteral("open %1").arg(file));
        sqlite3_extended_result_codes(h_, 1);
        sqlite3_busy_timeout(h_, busyMs);
    }
    ~Handle() { sqlite3_close(h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    sqlite3* get() const { return h_; }
    void exec(const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_exec(h_, utf8.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    // The file name is quoted by doubling single quotes; the alias is inserted as written, so it
    // must be a plain identifier such as the schema names from plantSchemas.
    void attach(const QString& file, const QString& name) {
        exec(QStringLiteral("ATTACH DATABASE '%1' AS %2")
                 .arg(QString(file).replace(u'\'', QStringLiteral("''")), name));
    }
    // Returns the first two columns of every row as text, the second empty for one-column queries.
    // The optional argument is bound to ?1 without a copy, which holds because it outlives the
    // statement. Stepping stops at the first result that is not a row; sqlite3_finalize then
    // reports the error of that step, which fail turns into an exception.
    std::vector<std::pair<QString, QString>> rows(const QString& sql, const char* arg = nullptr) {
        std::vector<std::pair<QString, QString>> out;
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) fail(sql);
        if (arg) sqlite3_bind_text(st, 1, arg, -1, SQLITE_STATIC);
        auto texto = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(texto(0), sqlite3_column_count(st) > 1 ? texto(1) : QString());
        if (sqlite3_finalize(st) != SQLITE_OK) fail(sql);
        return out;
    }
    // The objects of a kind that a schema of the former layout holds, in the order they were made.
    std::vector<std::pair<QString, QString>> objects(const QString& schema, const char* type) {
        return rows(
            QStringLiteral("SELECT name, sql FROM %1.sqlite_master WHERE type = ?1 AND sql IS NOT NULL "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                .arg(schema),
            type);
    }
    // What the former files hold, as far as changes by other sessions go.
    QStringList versions() {
        QStringList v;
        for (const QString& s : plantSchemas())
            v << rows(QStringLiteral("PRAGMA %1.data_version").arg(s)).at(0).first;
        return v;
    }

private:
    // h_ is null only when sqlite3_open_v2 could not allocate a connection.
    [[noreturn]] void fail(const QString& what) {
        const QString msg = h_ ? QString::fromUtf8(sqlite3_errmsg(h_)) : QStringLiteral("out of memory");
        throw Error(QStringLiteral("cannot bring the plant database into one file: %1: %2").arg(what, msg));
    }
    sqlite3* h_ = nullptr;
};

// "CREATE TABLE x ..." as a former schema file keeps it, made in the attached database `em`.
QString criadoEm(const QString& sql, const QString& em) {
    static const QRegularExpression cabeca(
        QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+|VIRTUAL\\s+)?(?:TABLE|INDEX|VIEW|TRIGGER)\\s+(?:IF\\s+"
                       "NOT\\s+EXISTS\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = cabeca.match(sql);
    if (!m.hasMatch())
        throw Error(
            QStringLiteral("cannot bring the plant database into one file: unknown object %1").arg(sql));
    return sql.left(m.capturedEnd()) + em + u'.' + sql.mid(m.capturedEnd());
}

// Every former schema file must exist before anything is copied; the copy is built in
// planta.db.novo and renamed to the database file only once committed.
void trazLayoutAnterior(const QString& folder, const QString& grupo) {
    for (const QString& s : plantSchemas())
        if (!QFileInfo::exists(formerSchemaFile(folder, s)))
            throw Error(
                QStringLiteral("plant database incomplete: %1 is missing").arg(formerSchemaFile(folder, s)));
    const QString destino = sqliteMainFile(folder);
    const QString novo = destino + QStringLiteral(".novo");
    // The main file of the former layout held nothing of its own; one that went missing is made again.
    Handle h(sqliteFormerMainFile(folder), kEsperaLayoutAnteriorMs);
    // The module is needed on this connection so the former files' virtual tables can be created
    // in the new file; their rows live only in tabelas and are never copied.
    SessionTables tabelas;
    if (sqlite3_create_module_v2(h.get(), "zorva_sessao", &kSessionModule, &tabelas, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("cannot register zorva_sessao"));
    // Each former file is attached under its schema name, which objects and the INSERT ... SELECT
    // below use to reach it.
    for (const QString& s : plantSchemas()) h.attach(formerSchemaFile(folder, s), s);
    for (int tentativa = 1;; ++tentativa) {
        // Each attempt starts from nothing: a partial new file and its journal or log from an
        // earlier attempt or run are removed first.
        for (const QString& resto :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(novo + resto);
        // The new file is made with the private mode before SQLite opens it, so SQLite keeps that
        // mode.
        criaArquivoPrivado(novo, grupo);
        h.attach(novo, QStringLiteral("novo"));
        h.exec(QStringLiteral("BEGIN EXCLUSIVE"));  // every former file: no other session writes meanwhile
        // The versions read with every former file locked are the state the copy is made from.
        const QStringList copiado = h.versions();
        for (const QString& s : plantSchemas()) {
            // Tables with their rows come first, each statement rewritten by withEmbeddedNames and
            // placed in novo; virtual tables are only created.
            for (const auto& [nome, sql] : h.objects(s, "table")) {
                h.exec(criadoEm(withEmbeddedNames(sql, s), QStringLiteral("novo")));
                if (!sql.contains(QStringLiteral("CREATE VIRTUAL"), Qt::CaseInsensitive))
                    h.exec(QStringLiteral("INSERT INTO novo.\"%1\" SELECT * FROM %2.\"%3\"")
                               .arg(embeddedName(s, nome), s, nome));
            }
        }
        // Indexes, views and triggers come after all rows, so they find their tables and no
        // trigger fires while the rows are copied.
        for (const char* tipo : {"index", "view", "trigger"})
            for (const QString& s : plantSchemas())
                for (const auto& [nome, sql] : h.objects(s, tipo))
                    h.exec(criadoEm(withEmbeddedNames(sql, s), QStringLiteral("novo")));
        // The commit writes the new file and lets go of the lock on the former files: the one
        // moment another session can write to them.
        h.exec(QStringLiteral("COMMIT"));
        // Detaching closes the new file before it is renamed and leaves the next lock on the
        // former files alone.
        h.exec(QStringLiteral("DETACH DATABASE novo"));
        // Locks the former files again; unchanged versions mean the copy is complete, and the loop
        // ends with the lock still held until the Handle is destroyed at the end of the function,
        // after the former files have been moved.
        h.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (h.versions() == copiado) break;
        // A changed version means another session committed after the copy: the lock is let go and
        // the whole copy is made again.
        h.exec(QStringLiteral("ROLLBACK"));
        // After five attempts the migration gives up; the new file stays behind until the next
        // attempt removes it.
        if (tentativa == 5)
            throw Error(
                QStringLiteral("cannot bring the plant database into one file: another session keeps "
                               "writing to it (a station of an earlier version?)"));
    }
    // rename replaces the name in one step, so the database file is either absent or complete.
    if (::rename(QFile::encodeName(novo).constData(), QFile::encodeName(destino).constData()) != 0)
        throw Error(QStringLiteral("cannot rename %1 to %2").arg(novo, destino));
    // The rename is made durable before the former files are moved.
    sincronizaPasta(folder);
    QDir(folder).mkpath(QStringLiteral("esquemas-anteriores"));
    const QDir guarda(QDir(folder).filePath(QStringLiteral("esquemas-anteriores")));
    QStringList antigos{sqliteFormerMainFile(folder)};
    for (const QString& s : plantSchemas()) antigos << formerSchemaFile(folder, s);
    // Each former file and its rollback journal are moved into esquemas-anteriores; a rename that
    // fails leaves that file where it was.
    for (const QString& f : std::as_const(antigos))
        for (const QString& resto : {QString(), QStringLiteral("-journal")})
            if (QFileInfo::exists(f + resto))
                QFile::rename(f + resto, guarda.filePath(QFileInfo(f + resto).fileName()));
    sincronizaPasta(folder);
}

// ---- the connection ----------------------------------------------------------------------------------

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const ConnectionParams& p);
    ~SqliteConnection() override;

    Backend backend() const override { return Backend::SQLite; }
    // Numbered parameters: ?1 binds the first Value of the params vector, ?2 the second.
    QString placeholder(int index) const override { return QStringLiteral("?%1").arg(index); }
    QString userName() const override { return user_; }
    QString describe() const override { return QStringLiteral("sqlite:%1 user %2").arg(folder_, user_); }
    QString server() const override { return folder_; }

    sqlite3* handle() const { return db_; }

protected:
    // The declared types are accepted and not used; column types come from the statement.
    Result doExecute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>& types = {}) override;
    // BEGIN IMMEDIATE takes the write lock at the start, waiting up to the busy timeout, so a
    // transaction that writes after reading does not meet a lock conflict in the middle.
    void doBegin() override { doExecute(QStringLiteral("BEGIN IMMEDIATE"), {}); }
    void doCommit() override { doExecute(QStringLiteral("COMMIT"), {}); }
    void doRollback() override { doExecute(QStringLiteral("ROLLBACK"), {}); }
    double doNextSequenceValue(const QString& schema, const QString& name) override;
    Value doCallRoutine(const QString& schema, const QString& routine, const std::vector<Value>& args) override;
    void doExecuteScript(const QString& sql) override;
    // A variable never set reads as an empty string.
    QString doSessionVariable(const QString& name) override { return session_.value(name); }
    void doSetSessionVariable(const QString& name, const QString& value) override { session_.insert(name, value); }
    void doCreateUser(const QString& name, const QString& password, UserRole role) override;

private:
    [[noreturn]] void fail(const QString& sql, int rc = 0);
    sqlite3_stmt* prepare(const QString& sql, bool& owned);
    void registerFunctions();
    void authenticate(const QString& password);

    // The store of sequence values (see doNextSequenceValue), opened at the first reservation.
    void abreSequencias();
    qint64 reservaNaLoja(const QString& schema, const QString& name, qint64 piso, qint64 incremento, qint64 bloco);
    void fechaSequencias();

    // Main connection, opened in the constructor and closed in the destructor.
    sqlite3* db_ = nullptr;
    QString folder_;
    QString fileGroup_;
    QString user_;
    int busyTimeoutMs_ = kBusyTimeoutMs;
    // Keyed by the SQL text as the caller gave it, before any rewriting; each statement stays
    // prepared until evicted or the connection closes.
    QHash<QString, sqlite3_stmt*> cache_;
    QHash<QString, QString> session_;
    // The rows of this connection's session tables, registered with the module in
    // registerFunctions.
    SessionTables sessionTables_;
    // Sequence values reserved by this session and not handed out yet: (next, last, increment).
    struct Reserva {
        // The default reserve is empty for an ascending sequence (0 is past -1), so the first call
        // reads the definition and goes to the store.
        qint64 proximo = 0, ultimo = -1, incremento = 1;
    };
    // Keyed by "schema.name"; a block not used up when the session ends is lost, leaving a gap.
    QHash<QString, Reserva> reservas_;
    // Values reserved per trip to the store, from ConnectionParams::sequenceCache bounded to
    // 1..1000.
    int blocoSequencia_ = 1;
    // Second connection, to the sequence store only, opened by abreSequencias and closed by
    // fechaSequencias.
    sqlite3* seq_ = nullptr;
    sqlite3_stmt* seqReserva_ = nullptr;
};

// The user data of each function registered in registerFunctions is the connection itself.
SqliteConnection* self(sqlite3_context* ctx) { return static_cast<SqliteConnection*>(sqlite3_user_data(ctx)); }

SqliteConnection::SqliteConnection(const ConnectionParams& p) : folder_(p.server), fileGroup_(p.fileGroup) {
    if (folder_.trimmed().isEmpty()) throw Error(QStringLiteral("plant database folder not given (SERVER NAME)"));
    // A station always names its user, whose password is checked; only the owner opens without one.
    if (p.user.trimmed().isEmpty() && !p.administrator)
        throw Error(QStringLiteral("no user name given for the plant database"), QStringLiteral("28000"));
    // With create the folder is made when missing; without it a missing folder is an error.
    QDir dir(folder_);
    if (p.create) {
        criaPastaPrivada(folder_, fileGroup_);
    } else if (!dir.exists()) {
        throw Error(QStringLiteral("plant database not found: folder %1 does not exist").arg(folder_));
    }
    const QString file = sqliteMainFile(folder_);
    // Held in an optional so it can be let go once the file is open, while a throw before that
    // still unlocks through the optional's destructor.
    std::optional<TravaPasta> trava(std::in_place, folder_);  // let go once the file is open
    const bool existe = QFileInfo::exists(file);
    // The former layout is considered only when the single file is not there yet.
    const bool antigo = !existe && layoutAnteriorPresente(folder_);
    // Opening without create and without a migration needs the file present, readable and
    // writable, so the checks are done before SQLite opens it.
    if (!p.create && !antigo) {
        const QFileInfo fi(file);
        if (!fi.exists()) throw Error(QStringLiteral("plant database incomplete: %1 is missing").arg(file));
        if (!fi.isReadable() || !fi.isWritable())
            throw Error(QStringLiteral("plant database file %1 cannot be read and written").arg(file));
    }
    // Done before the migration or creation below makes the new file, so the orphan log is never
    // applied to it.
    if (!existe) poeDeLadoLogSemBanco(file);  // a database file is about to be made
    if (p.busyTimeoutMs > 0) busyTimeoutMs_ = p.busyTimeoutMs;
    if (antigo) trazLayoutAnterior(folder_, fileGroup_);
    // The file is made with the private mode before SQLite opens it; SQLite would otherwise create
    // it with a default mode.
    if (p.create && !existe && !antigo) criaArquivoPrivado(file, fileGroup_);
    // NOMUTEX leaves the connection unserialized, so it is used from one thread at a time; CREATE
    // is asked only with create, matching the mode in the URI.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | (p.create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray mainUri = uriFor(file, p.create).toUtf8();
    const int rc = sqlite3_open_v2(mainUri.constData(), &db_, flags, nullptr);
    // A failed open may still leave an allocated connection, whose message is read before it is
    // closed.
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(QStringLiteral("cannot open plant database %1: %2").arg(folder_, msg));
    }
    // From here any failure finalizes the cached statements and closes the connection, since the
    // destructor does not run when the constructor throws.
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
        // Every schema in one file with a write-ahead log: a commit is one flush of the log, and a
        // transaction over several schemas is as atomic as any other. A log grown by a large transaction (a
        // new version of the database) goes back to a few megabytes once it has been written into the file.
        // LIKE compares case-sensitively, as on the server.
        doExecuteScript(
            QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                           "PRAGMA journal_size_limit=8388608; PRAGMA foreign_keys=ON; "
                           "PRAGMA case_sensitive_like=ON;"));
        // The lock is let go only after the journal mode is set, so a session waiting on it finds
        // the file fully prepared.
        trava.reset();
        registerFunctions();
        // For example 0 gives blocks of 1 and 5000 gives blocks of 1000.
        blocoSequencia_ = qBound(1, p.sequenceCache, 1000);
        // An empty user reaches here only for the administrator, who is taken as ZORVA with no
        // password check.
        if (p.user.trimmed().isEmpty()) {
            user_ = QStringLiteral("ZORVA");  // the owner (checked above)
        } else {
            // The name is trimmed and upper-cased, and that form is looked up in zorva.usuario.
            user_ = p.user.trimmed().toUpper();
            authenticate(p.password);
        }
    } catch (...) {
        for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
        cache_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    // The sequence store goes first; cached statements are finalized before sqlite3_close, which
    // otherwise returns SQLITE_BUSY and leaves the connection open.
    fechaSequencias();
    for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
    sqlite3_close(db_);
}

// Any error of the query itself is reported as a missing user table. An unknown user, an inactive
// one (ativo not 1) and a wrong password all give the same message and SQLSTATE 28P01.
void SqliteConnection::authenticate(const QString& password) {
    Result r;
    try {
        r = doExecute(QStringLiteral("SELECT senha_hash, ativo FROM zorva.usuario WHERE username = ?1"), {Value(user_)});
    } catch (const Error& e) {
        throw Error(QStringLiteral("plant database has no user table: %1").arg(e.message()));
    }
    if (r.rows.empty() || r.rows[0][1].toInt() != 1 || !verifyPassword(r.rows[0][0].toString(), password))
        throw Error(QStringLiteral("invalid user name or password for %1").arg(user_), QStringLiteral("28P01"));
}

// An explicit rc takes the place of the connection's last extended code; the Error carries
// message, code as text and the SQL.
void SqliteConnection::fail(const QString& sql, int rc) {
    const int code = rc ? rc : sqlite3_extended_errcode(db_);
    throw Error(QString::fromUtf8(sqlite3_errmsg(db_)), QString::number(code), sql);
}

// A cached statement not running is returned at once. A cached one still running gets a new
// prepared copy that the caller owns (owned set) and that never enters the cache. The text
// prepared is rewritten by withoutRowLock and withEmbeddedNames, while the cache key stays the
// caller's text.
sqlite3_stmt* SqliteConnection::prepare(const QString& sql, bool& owned) {
    owned = false;
    auto it = cache_.constFind(sql);
    // A statement still running (a routine called from inside it runs the same text) gets a fresh copy.
    if (it != cache_.constEnd() && !sqlite3_stmt_busy(it.value())) return it.value();
    const bool busy = it != cache_.constEnd();
    const QByteArray utf8 = withEmbeddedNames(withoutRowLock(sql)).toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           &tail) != SQLITE_OK)
        fail(sql);
    // Text holding only whitespace or comments prepares to no statement.
    if (!st) throw Error(QStringLiteral("empty statement"), {}, sql);
    // One statement per call: text after the first statement is refused, never run.
    if (tail && *tail) {
        sqlite3_stmt* rest = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, -1, &rest, nullptr);
        const bool more = rc != SQLITE_OK || rest != nullptr;
        sqlite3_finalize(rest);
        if (more) {
            sqlite3_finalize(st);
            throw Error(QStringLiteral("only one statement may run at a time"), {}, sql);
        }
    }
    if (busy) {
        owned = true;
        return st;
    }
    if (cache_.size() >= kStatementCacheSize) {
        // Drop the idle statements; one that is still stepping belongs to a caller up the stack.
        for (auto i = cache_.begin(); i != cache_.end();) {
            if (sqlite3_stmt_busy(i.value())) {
                ++i;
            } else {
                sqlite3_finalize(i.value());
                i = cache_.erase(i);
            }
        }
    }
    cache_.insert(sql, st);
    return st;
}

// The Resetter runs on every exit, including throws: a cached statement is reset and its bindings
// cleared for the next call, an owned one is finalized.
Result SqliteConnection::doExecute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>&) {
    bool owned = false;
    sqlite3_stmt* st = prepare(sql, owned);
    struct Resetter {
        sqlite3_stmt* s;
        bool owned;
        ~Resetter() {
            if (owned) {
                sqlite3_finalize(s);
                return;
            }
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } resetter{st, owned};
    // sqlite3_bind_parameter_count gives the largest parameter index, so "?1 ... ?1" expects one
    // value and a text using only ?3 expects three.
    const int expected = sqlite3_bind_parameter_count(st);
    if (static_cast<int>(params.size()) != expected)
        throw Error(QStringLiteral("statement expects %1 parameters, %2 given").arg(expected).arg(params.size()), {},
                    sql);
    for (int i = 0; i < expected; ++i) {
        const Value& v = params[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case Value::Kind::Null:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case Value::Kind::Bool:
            case Value::Kind::Int:
                rc = sqlite3_bind_int64(st, i + 1, v.toInt());
                break;
            case Value::Kind::Float:
                rc = sqlite3_bind_double(st, i + 1, v.rawFloat());
                break;
            case Value::Kind::Text:
            // A DateTime is bound as its storageText text, the same form that resultValue writes.
            case Value::Kind::DateTime: {
                const QByteArray b =
                    v.kind() == Value::Kind::Text ? v.rawText().toUtf8() : storageText(v.rawDateTime()).toUtf8();
                rc = sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) fail(sql, rc);
    }
    Result res;
    // Names and declared types are read before stepping; an expression column has no declared type
    // and starts as Unknown.
    const int ncol = sqlite3_column_count(st);
    res.hasResultSet = ncol > 0;
    res.columns.resize(static_cast<size_t>(ncol));
    for (int c = 0; c < ncol; ++c) {
        res.columns[static_cast<size_t>(c)].name = QString::fromUtf8(sqlite3_column_name(st, c));
        res.columns[static_cast<size_t>(c)].type = typeFromDecl(sqlite3_column_decltype(st, c));
    }
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        // A step error throws with its own code; the Resetter then resets the statement.
        if (rc != SQLITE_ROW) fail(sql, rc);
        std::vector<Value> row;
        row.reserve(static_cast<size_t>(ncol));
        for (int c = 0; c < ncol; ++c) {
            const DataType t = res.columns[static_cast<size_t>(c)].type;
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<qint64>(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default: {
                    // A blob in an undeclared column marks the column Blob, though the value
                    // itself is read as UTF-8 text.
                    if (sqlite3_column_type(st, c) == SQLITE_BLOB && t == DataType::Unknown)
                        res.columns[static_cast<size_t>(c)].type = DataType::Blob;
                    QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                     sqlite3_column_bytes(st, c));
                    // A text becomes a DateTime in a declared DateTime column, or in an undeclared
                    // one when it looks like a stored date; text that parseDateTime rejects stays
                    // text.
                    if (t == DataType::DateTime || (t == DataType::Unknown && looksLikeStoredDateTime(text))) {
                        const QDateTime dt = parseDateTime(text);
                        if (dt.isValid()) {
                            row.emplace_back(dt);
                            break;
                        }
                    }
                    row.emplace_back(std::move(text));
                }
            }
        }
        res.rows.push_back(std::move(row));
    }
    // A computed column has no declared type: the values it returned tell it.
    for (size_t c = 0; c < res.columns.size(); ++c) {
        if (res.columns[c].type != DataType::Unknown) continue;
        for (const auto& row : res.rows) {
            const Value& v = row[c];
            if (v.isNull()) continue;
            switch (v.kind()) {
                case Value::Kind::Int:
                    res.columns[c].type = DataType::Integer;
                    break;
                case Value::Kind::Float:
                    res.columns[c].type = DataType::Float;
                    break;
                case Value::Kind::DateTime:
                    res.columns[c].type = DataType::DateTime;
                    break;
                default:
                    res.columns[c].type = DataType::String;
            }
            break;
        }
    }
    // sqlite3_changes64 holds the count of the last completed INSERT, UPDATE or DELETE on the
    // connection, so a read-only statement reports 0 rather than an earlier statement's count.
    res.rowsAffected = sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes64(db_);
    return res;
}

// Runs the whole text, several statements allowed, with no parameters and no cache; the statements
// before a failing one stay executed.
void SqliteConnection::doExecuteScript(const QString& sql) {
    char* err = nullptr;
    const QByteArray utf8 = withEmbeddedNames(sql).toUtf8();
    if (sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw Error(msg, QString::number(sqlite3_extended_errcode(db_)), sql);
    }
}

// Sequences. A schema's table zorva_sequencias defines its sequences (name, increment, and the value before
// the first one); the values handed out are kept in a store of their own, the file "sequencias.db" of the
// plant database folder, written by a second connection of the session that commits each reservation at
// once. A value taken inside a transaction therefore stays taken when that transaction rolls back, as with a
// server's sequences, and taking one never needs the write lock of the database file (which the session's own
// open transaction, or another session's, may hold). The store's connection opens only that file.
//
// A session reserves blocks of values (ConnectionParams::sequenceCache) and hands them out one by one; a
// reservation continues from the greater of the store's last value and the definition's, so a database made
// before the store existed carries on from where its sequences were, and raising a definition's value moves
// the sequence forward.
double SqliteConnection::doNextSequenceValue(const QString& schema, const QString& name) {
    // Only plant schemas are accepted, and the schema text is placed into the SQL below.
    if (!isPlantSchema(schema)) throw Error(QStringLiteral("sequence %1.%2 does not exist").arg(schema, name));
    const QString chave = schema + u'.' + name;
    // operator[] creates an empty reserve for a sequence not seen yet.
    Reserva& r = reservas_[chave];
    const bool crescente = r.incremento > 0;
    // An ascending reserve lasts while proximo is at most ultimo, a descending one while it is at
    // least ultimo.
    if (crescente ? r.proximo <= r.ultimo : r.proximo >= r.ultimo) {
        const qint64 v = r.proximo;
        r.proximo += r.incremento;
        return static_cast<double>(v);
    }
    // The definition is read on the session's own connection: a sequence created by its open transaction
    // (a version of the plant database being applied) is already there.
    const Result def = doExecute(
        QStringLiteral("SELECT valor, incremento FROM %1.zorva_sequencias WHERE nome = ?1").arg(schema), {Value(name)});
    // The reserve just created by operator[] is removed, so an unknown name leaves nothing behind.
    if (def.rows.empty()) {
        reservas_.remove(chave);
        throw Error(QStringLiteral("sequence %1.%2 does not exist").arg(schema, name));
    }
    const qint64 piso = def.rows[0][0].toInt();
    // An increment of 0 is taken as 1.
    const qint64 incremento = def.rows[0][1].toInt() == 0 ? 1 : def.rows[0][1].toInt();
    const qint64 bloco = blocoSequencia_;
    const qint64 ultimo = reservaNaLoja(schema, name, piso, incremento, bloco);
    // Example with increment 1, blocks of 20 and 100 in the store: the store returns 120, primeiro
    // is 120 - 19 = 101, this call returns 101 and the next 19 return 102 to 120 from memory. With
    // increment -1, 0 as the definition's value and no stored row, the store returns -20 and the
    // values run from -1 to -20.
    const qint64 primeiro = ultimo - incremento * (bloco - 1);
    r.incremento = incremento;
    r.ultimo = ultimo;
    r.proximo = primeiro + incremento;
    return static_cast<double>(primeiro);
}

// Opens the store on first use; the file is made with the private mode before SQLite opens it.
// falha reads the error, closes whatever was opened and throws, so a later call tries again from
// scratch.
void SqliteConnection::abreSequencias() {
    if (seq_) return;
    const QString file = sqliteSequenceFile(folder_);
    criaArquivoPrivado(file, fileGroup_);
    const QByteArray uri = uriFor(file, true).toUtf8();
    auto falha = [&](const QString& what) {
        const QString msg = seq_ ? QString::fromUtf8(sqlite3_errmsg(seq_)) : QStringLiteral("out of memory");
        const QString code = seq_ ? QString::number(sqlite3_extended_errcode(seq_)) : QString();
        fechaSequencias();
        throw Error(QStringLiteral("cannot %1 the sequence store %2: %3").arg(what, file, msg), code);
    };
    if (sqlite3_open_v2(uri.constData(), &seq_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        falha(QStringLiteral("open"));
    sqlite3_extended_result_codes(seq_, 1);
    sqlite3_busy_timeout(seq_, busyTimeoutMs_);
    // One file on its own: a write-ahead log keeps each reservation atomic and durable with one sync.
    if (sqlite3_exec(seq_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                     "CREATE TABLE IF NOT EXISTS sequencia (esquema TEXT NOT NULL, nome TEXT NOT NULL, "
                     "valor INTEGER NOT NULL, PRIMARY KEY (esquema, nome)) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        falha(QStringLiteral("prepare"));
    // A first reservation stores the definition's value plus increment times block; later ones
    // continue from the greater (ascending) or smaller (descending) of the stored and defined
    // values. Example: stored 120, definition raised to 500, increment 1, block 20 gives max(120,
    // 500) + 20 = 520, so values 501 to 520. RETURNING gives the new last value.
    static const char kReserva[] =
        "INSERT INTO sequencia (esquema, nome, valor) VALUES (?1, ?2, ?3 + ?4 * ?5) "
        "ON CONFLICT (esquema, nome) DO UPDATE SET "
        "valor = CASE WHEN ?4 > 0 THEN max(valor, ?3) ELSE min(valor, ?3) END + ?4 * ?5 "
        "RETURNING valor";
    if (sqlite3_prepare_v3(seq_, kReserva, -1, SQLITE_PREPARE_PERSISTENT, &seqReserva_, nullptr) != SQLITE_OK)
        falha(QStringLiteral("prepare"));
}

// Finalizes the statement before closing the connection; both calls accept a null pointer, so this
// also runs when the store was never opened.
void SqliteConnection::fechaSequencias() {
    sqlite3_finalize(seqReserva_);
    seqReserva_ = nullptr;
    sqlite3_close(seq_);
    seq_ = nullptr;
}

// Reserves `bloco` values in one commit of the store and returns the last of them. Nothing is handed out
// unless that commit succeeded: a store locked past the busy timeout is an error, never a guess.
qint64 SqliteConnection::reservaNaLoja(const QString& schema, const QString& name, qint64 piso, qint64 incremento,
                                       qint64 bloco) {
    abreSequencias();
    sqlite3_stmt* st = seqReserva_;
    // Resets the statement and clears its bindings on every exit so the next reservation can bind
    // again.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{st};
    const QByteArray esquema = schema.toUtf8(), nome = name.toUtf8();
    sqlite3_bind_text(st, 1, esquema.constData(), static_cast<int>(esquema.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, nome.constData(), static_cast<int>(nome.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, piso);
    sqlite3_bind_int64(st, 4, incremento);
    sqlite3_bind_int64(st, 5, bloco);
    int rc = sqlite3_step(st);
    bool reservado = false;
    qint64 ultimo = 0;
    if (rc == SQLITE_ROW) {
        reservado = true;
        ultimo = sqlite3_column_int64(st, 0);
        // In autocommit mode, stepping to the end finishes the statement's implicit transaction,
        // and that is when the reservation is committed.
        rc = sqlite3_step(st);  // the end of the statement is its commit
    }
    // No row, an error at the end, or a transaction left open all count as failure: the statement
    // is reset, an open transaction is rolled back, and the caller's reserve is left unchanged by
    // the throw.
    if (!reservado || rc != SQLITE_DONE || !sqlite3_get_autocommit(seq_)) {
        const int code = sqlite3_extended_errcode(seq_);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(seq_));
        sqlite3_reset(st);
        if (!sqlite3_get_autocommit(seq_)) sqlite3_exec(seq_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Error(QStringLiteral("cannot reserve values of sequence %1.%2: %3").arg(schema, name, msg),
                    QString::number(code));
    }
    return ultimo;
}

Value SqliteConnection::doCallRoutine(const QString& schema, const QString& routine, const std::vector<Value>& args) {
    // Routines are found by "schema.routine"; an argCount below 0 takes any number of arguments.
    const auto info = findRoutine(schema + u'.' + routine);
    if (!info) throw Error(QStringLiteral("routine %1.%2 does not exist").arg(schema, routine));
    if (info->argCount >= 0 && static_cast<int>(args.size()) != info->argCount)
        throw Error(QStringLiteral("routine %1.%2 takes %3 arguments, %4 given")
                        .arg(schema, routine)
                        .arg(info->argCount)
                        .arg(args.size()));
    return info->fn(*this, args);
}

// Updates the password and reactivates an existing user; with no such user, inserts one whose
// user_id is one past the largest (1 in an empty table). The role is not used.
void SqliteConnection::doCreateUser(const QString& name, const QString& password, UserRole) {
    const QString hash = hashPassword(password);
    const Result r = doExecute(QStringLiteral("UPDATE zorva.usuario SET senha_hash = ?1, ativo = 1 WHERE username = ?2"),
                               {Value(hash), Value(name)});
    if (r.rowsAffected > 0) return;
    doExecute(QStringLiteral("INSERT INTO zorva.usuario (user_id, username, senha_hash, ativo) "
                             "SELECT COALESCE(MAX(user_id), 0) + 1, ?1, ?2, 1 FROM zorva.usuario"),
              {Value(name), Value(hash)});
}

// ---- SQL functions that the plant database offers on both backends ---------------------------------

bool isDateText(sqlite3_value* v) {
    // Only TEXT values that look like a stored date count as dates; numbers never do.
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    return looksLikeStoredDateTime(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))));
}

// Reads any value as text; a text parseDateTime rejects gives an invalid QDateTime, which the
// callers check.
QDateTime dateArg(sqlite3_value* v) {
    return parseDateTime(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))));
}

// Integers give their exact digits and floats go through decimalText; text is kept as written once
// trimmed, so " 12.50 " gives "12.50", unless it has an exponent. Text that is not a number gives
// an empty string.
QString decimalArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return QString::number(sqlite3_value_int64(v));
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return compat::decimalText(sqlite3_value_double(v));
    double d = 0;
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));
    if (!parseNumber(t, d)) return {};
    return t.trimmed().contains(u'e', Qt::CaseInsensitive) ? compat::decimalText(d) : t.trimmed();
}

// Local time cut to whole seconds, so milliseconds never reach the stored text.
void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    const QDateTime now = QDateTime::currentDateTime();
    resultText(ctx, storageText(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))));
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The chosen argument is returned as it is, keeping its storage class.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// Null gives null and a date gives midnight of its day. A number is cut toward zero at the given
// places: trunc(7.9) gives the integer 7; trunc(1234, -2) gives 1234 * 0.01 = 12.34, cut to 12,
// divided back to 1200; trunc(123.456, 1) gives a double near 123.4. An integer with places 0 or
// more comes back unchanged.
void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (isDateText(argv[0])) {
        const QDateTime dt = dateArg(argv[0]);
        return resultText(ctx, storageText(QDateTime(dt.date(), QTime(0, 0))));
    }
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && places >= 0)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const double v = sqlite3_value_double(argv[0]);
    const double scale = std::pow(10.0, places);
    const double t = std::trunc(v * scale) / scale;
    // With no decimal places and a magnitude below 9e15 the result is returned as an integer.
    if (places <= 0 && std::fabs(t) < 9.0e15) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(t));
    sqlite3_result_double(ctx, t);
}

// A null value or a null mask gives null. Dates go through formatDateTime; anything else must read
// as a number, or the call fails with "invalid number".
void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString mask = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    if (isDateText(argv[0])) return resultText(ctx, compat::formatDateTime(dateArg(argv[0]), mask));
    const QString dec = decimalArg(argv[0]);
    if (dec.isEmpty()) return sqlite3_result_error(ctx, "invalid number", -1);
    // The decimal and group characters default to ',' and '.', and a non-null third argument
    // replaces them through parseNumericCharacters.
    QChar d = u',', g = u'.';
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL)
        compat::parseNumericCharacters(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2]))),
                                       d, g);
    resultText(ctx, compat::formatNumber(dec, mask, d, g));
}

// Any null argument gives null; without a third argument the padding is a single space.
void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool right) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QString pad =
        argc > 2 ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2]))) : QStringLiteral(" ");
    resultText(ctx, right ? compat::rpad(s, n, pad) : compat::lpad(s, n, pad));
}
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnPad(ctx, argc, argv, true); }
void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnPad(ctx, argc, argv, false); }

// GREATEST and LEAST skip nulls and are null only when every argument is.
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool greatest) {
    sqlite3_value* best = nullptr;
    bool allNumbers = true;
    for (int i = 0; i < argc; ++i) {
        const int t = sqlite3_value_type(argv[i]);
        if (t != SQLITE_NULL && t != SQLITE_INTEGER && t != SQLITE_FLOAT) allNumbers = false;
    }
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        if (!best) {
            best = argv[i];
            continue;
        }
        int cmp = 0;
        if (allNumbers) {
            const double a = sqlite3_value_double(argv[i]), b = sqlite3_value_double(best);
            cmp = a < b ? -1 : a > b ? 1 : 0;
        } else {
            cmp = QString::compare(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[i]))),
                                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(best))));
        }
        if (greatest ? cmp > 0 : cmp < 0) best = argv[i];
    }
    if (!best) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, best);
}
void fnGreatest(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnExtreme(ctx, argc, argv, true); }
void fnLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnExtreme(ctx, argc, argv, false); }

// The days may be fractional: 0.5 adds 43200000 ms.
void fnAddDays(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QDateTime dt = dateArg(argv[0]);
    if (!dt.isValid()) return sqlite3_result_error(ctx, "add_days: not a date", -1);
    const qint64 ms = std::llround(sqlite3_value_double(argv[1]) * 86400000.0);
    QDateTime r = dt.addMSecs(ms);
    // Whole seconds, rounded down, as the server keeps them.
    const qint64 secs = static_cast<qint64>(std::floor(static_cast<double>(r.toMSecsSinceEpoch()) / 1000.0));
    r = QDateTime::fromSecsSinceEpoch(secs);
    resultText(ctx, storageText(r));
}

// Gives the first date minus the second in days, fractional: a first date twelve hours after the
// second gives 0.5.
void fnDaysBetween(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QDateTime a = dateArg(argv[0]), b = dateArg(argv[1]);
    if (!a.isValid() || !b.isValid()) return sqlite3_result_error(ctx, "days_between: not a date", -1);
    sqlite3_result_double(ctx, static_cast<double>(b.msecsTo(a)) / 86400000.0);
}

void fnUserName(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, self(ctx)->userName()); }

// Turns Error and std::exception into SQL errors of the statement, so these never unwind through
// SQLite's C frames; other exception types are not caught here.
template <typename F>
void guarded(sqlite3_context* ctx, F&& f) {
    try {
        f();
    } catch (const Error& e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void fnNextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        // The sequence value is turned to a 64-bit integer for SQL.
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(self(ctx)->nextSequenceValue(name)));
    });
}

void fnSessionGet(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QString v = self(ctx)->sessionVariable(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
        // An empty value, including a variable never set, is returned as NULL.
        if (v.isEmpty()) return sqlite3_result_null(ctx);
        resultText(ctx, v);
    });
}

void fnSessionSet(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        // A NULL value stores an empty string, which session_get then returns as NULL; the value
        // set is also the result.
        const QString value = sqlite3_value_type(argv[1]) == SQLITE_NULL
                                  ? QString()
                                  : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
        self(ctx)->setSessionVariable(name, value);
        if (value.isEmpty()) return sqlite3_result_null(ctx);
        resultText(ctx, value);
    });
}

void fnInstr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const QString f = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    // A 1-based position in UTF-16 units, 0 when not found (indexOf's -1 plus 1); an empty search
    // string gives 1.
    sqlite3_result_int64(ctx, s.indexOf(f) + 1);
}

// upper() and lower() for every letter, as on the server (the built-in ones change only ASCII letters,
// so "ação" would never match "AÇÃO"). Numbers and other values come back as their text.
template <bool Maiusculas>
void fnCaixa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Null stays null; any other value is read as text, so numbers come back as text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    resultText(ctx, Maiusculas ? s.toUpper() : s.toLower());
}

void SqliteConnection::registerFunctions() {
    struct Fn {
        const char* name;
        int nargs;
        bool deterministic;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // A name listed with two argument counts is registered twice and SQLite picks by the count
    // used; -1 takes any count. upper and lower replace SQLite's built-in functions of those names
    // on this connection. The deterministic flag marks functions whose result depends only on
    // their arguments; sysdate, user_name, nextval and the session ones vary.
    static const Fn fns[] = {
        {"sysdate", 0, false, fnSysdate},         {"nvl", 2, true, fnNvl},
        {"trunc", 1, true, fnTrunc},              {"trunc", 2, true, fnTrunc},
        {"to_char", 2, true, fnToChar},           {"to_char", 3, true, fnToChar},           {"rpad", 2, true, fnRpad},
        {"rpad", 3, true, fnRpad},                {"lpad", 2, true, fnLpad},
        {"lpad", 3, true, fnLpad},                {"greatest", -1, true, fnGreatest},
        {"least", -1, true, fnLeast},             {"add_days", 2, true, fnAddDays},
        {"days_between", 2, true, fnDaysBetween}, {"user_name", 0, false, fnUserName},
        {"nextval", 1, false, fnNextval},         {"session_get", 1, false, fnSessionGet},
        {"session_set", 2, false, fnSessionSet},  {"instr", 2, true, fnInstr},
        {"upper", 1, true, fnCaixa<true>},        {"lower", 1, true, fnCaixa<false>},
    };
    for (const Fn& f : fns) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db_, f.name, f.nargs, flags, this, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QStringLiteral("register %1").arg(QString::fromLatin1(f.name)));
    }
    // Registered with this connection's sessionTables_, so rows written by this session are seen
    // only by it.
    if (sqlite3_create_module_v2(db_, "zorva_sessao", &kSessionModule, &sessionTables_, nullptr) != SQLITE_OK)
        fail(QStringLiteral("register zorva_sessao"));

    // Stored routines that statements call by their flat name.
    struct Bound {
        SqliteConnection* conn;
        RoutineInfo info;
    };
    for (auto& [qualified, info] : sqlFunctionRoutines()) {
        // The flat name is the second dot-separated section, so "zorva.calcula" is called as
        // calcula.
        const QByteArray flat = qualified.section(u'.', 1).toUtf8();
        auto* b = new Bound{this, info};
        // The lambda captures nothing, so it converts to the C function pointer SQLite needs; its
        // state comes through the user data.
        auto call = [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
            auto* bound = static_cast<Bound*>(sqlite3_user_data(ctx));
            guarded(ctx, [&] {
                std::vector<Value> args;
                args.reserve(static_cast<size_t>(argc));
                for (int i = 0; i < argc; ++i) {
                    Value v = fromSqlite(argv[i]);
                    // Text that looks like a stored date reaches the routine as a DateTime, as
                    // values returned by doExecute do.
                    if (v.kind() == Value::Kind::Text && looksLikeStoredDateTime(v.rawText()))
                        v = Value(parseDateTime(v.rawText()));
                    args.push_back(std::move(v));
                }
                resultValue(ctx, bound->info.fn(*bound->conn, args));
            });
        };
        const int flags = SQLITE_UTF8 | (info.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db_, flat.constData(), info.argCount, flags, b, call, nullptr, nullptr,
                                       [](void* p) { delete static_cast<Bound*>(p); }) != SQLITE_OK)
            fail(QStringLiteral("register %1").arg(qualified));
    }
}

}  // namespace

QString sqliteMainFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("planta.db"));
}

QString sqliteFormerMainFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("catalogo.db"));
}

QString sqliteSequenceFile(const QString& folder) { return QDir(folder).filePath(QStringLiteral("sequencias.db")); }

// The constructor throws on any failure, so a returned pointer is always an open, authenticated
// connection.
std::unique_ptr<Connection> openSqlite(const ConnectionParams& params) {
    return std::make_unique<SqliteConnection>(params);
}

}  // namespace zdb
