#include "PgConnection.h"

#include "../ConnInfo.h"
#include "../Error.h"
#include "../Schemas.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zdb {

namespace {

// Type OIDs of the server's built-in types.
constexpr Oid kBytea = 17, kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kText = 25, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kVoid = 2278;

DataType typeOf(Oid oid) {
    switch (oid) {
        case kBool:
            return DataType::Boolean;
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return DataType::Integer;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return DataType::Float;
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            return DataType::DateTime;
        case kBytea:
            return DataType::Blob;
        default:
            return DataType::String;
    }
}

Value cellValue(Oid oid, const char* text, int len) {
    switch (oid) {
        case kBool:
            return Value(text[0] == 't');
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return Value(static_cast<qint64>(std::strtoll(text, nullptr, 10)));
        case kFloat4:
        case kFloat8:
            return Value(std::strtod(text, nullptr));
        case kNumeric: {
            const QByteArray b(text, len);
            if (!b.contains('.') && !b.contains('e') && !b.contains('N') && len < 19)
                return Value(static_cast<qint64>(b.toLongLong()));
            return Value(b.toDouble());
        }
        case kDate:
        case kTimestamp:
        case kTimestampTz: {
            QString s = QString::fromLatin1(text, len);
            // A time zone suffix, if any, is dropped: the station works in the server's local time.
            if (s.size() > 19) {
                const qsizetype tz = s.indexOf(QRegularExpression(QStringLiteral("[+-]\\d\\d(:?\\d\\d)?$")), 19);
                if (tz > 0) s.truncate(tz);
            }
            return Value(parseDateTime(s));
        }
        case kVoid:
            return {};
        default:
            return Value(QString::fromUtf8(text, len));
    }
}

QString firstLine(const char* msg) {
    QString s = QString::fromUtf8(msg).trimmed();
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.left(nl);
}

QString guc(const QString& name) {
    QString n = name;
    n.replace(u'.', QStringLiteral("__"));
    return QStringLiteral("zorva.") + n;
}

class PgConnection final : public Connection {
public:
    explicit PgConnection(const ConnectionParams& p);
    ~PgConnection() override { PQfinish(conn_); }

    Backend backend() const override { return Backend::PostgreSQL; }
    QString placeholder(int index) const override { return QStringLiteral("$%1").arg(index); }
    QString userName() const override { return user_; }
    QString describe() const override { return QStringLiteral("postgres:%1 user %2").arg(server_, user_); }
    QString server() const override { return server_; }

protected:
    Result doExecute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>& types = {}) override;
    void doBegin() override { doExecute(QStringLiteral("BEGIN"), {}); }
    void doCommit() override {
        doExecute(QStringLiteral("COMMIT"), {});
        guardaAjustes();
    }
    void doRollback() override { doExecute(QStringLiteral("ROLLBACK"), {}); }
    double doNextSequenceValue(const QString& schema, const QString& name) override;
    Value doCallRoutine(const QString& schema, const QString& routine, const std::vector<Value>& args) override;
    void doExecuteScript(const QString& sql) override;
    QString doSessionVariable(const QString& name) override;
    void doSetSessionVariable(const QString& name, const QString& value) override;
    void doCreateUser(const QString& name, const QString& password, UserRole role) override;

private:
    Result run(const QString& sql, const std::vector<Value>& params, bool textForUnknown,
               const std::vector<DataType>& types = {});
    void setupSession();
    void runScript(const QString& sql);
    void ensureSession();
    [[noreturn]] void lost(const QString& msg, const QString& sql);
    void guardaAjustes();

    PGconn* conn_ = nullptr;
    QString server_;  // the connection string without its secrets
    QString user_;
    int lockTimeoutMs_ = 0;            // 0: the server's setting
    QHash<QString, QString> session_;  // re-applied after a lost connection is re-established
    // What the session was given by statements (the company, the application role, package variables): kept
    // after each statement that sets something, given to a new session when the old one was lost.
    std::vector<std::pair<QString, QString>> ajustes_;
    bool ajustesPendentes_ = false;
    // Re-establishing a lost session: no new attempt before this time (the wait doubles after each failed
    // attempt, up to a few seconds); statements in between fail at once.
    std::chrono::steady_clock::time_point proximaTentativa_{};
    int esperaMs_ = 0;
    bool sessaoIncompleta_ = false;  // re-established, but its settings could not be made
};

PgConnection::PgConnection(const ConnectionParams& p)
    : server_(conninfoWithoutSecrets(conninfoNormalized(p.server))), lockTimeoutMs_(p.busyTimeoutMs) {
    // A URI's scheme in upper case is still a URI; the secrets of the string never reach a message.
    const QString normalized = conninfoNormalized(p.server);
    const QStringList secrets{p.password, conninfoValue(normalized, "password"),
                              conninfoValue(normalized, "sslpassword")};
    char* err = nullptr;
    const QByteArray conninfo = normalized.toUtf8();
    PQconninfoOption* opts = PQconninfoParse(conninfo.constData(), &err);
    if (!opts) {
        const QString msg =
            err ? withoutSecrets(withoutQuotedParts(QString::fromUtf8(err).trimmed()), secrets)
                : QStringLiteral("out of memory");
        PQfreemem(err);
        throw Error(QStringLiteral("invalid PostgreSQL connection string: %1").arg(msg));
    }
    // User and password go as their own parameters, never spliced into the connection string.
    std::vector<QByteArray> keys, values;
    bool hasTimeout = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) continue;
        const QByteArray k(o->keyword);
        if ((k == "user" && !p.user.trimmed().isEmpty()) || (k == "password" && !p.password.isEmpty()) ||
            k == "client_encoding")
            continue;
        if (k == "connect_timeout") hasTimeout = true;
        keys.push_back(k);
        values.emplace_back(o->val);
    }
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val) std::fill(o->val, o->val + qstrlen(o->val), '\0');
    PQconninfoFree(opts);
    if (!p.user.trimmed().isEmpty()) {
        keys.emplace_back("user");
        values.push_back(p.user.trimmed().toLower().toUtf8());
    }
    if (!p.password.isEmpty()) {
        keys.emplace_back("password");
        values.push_back(p.password.toUtf8());
    }
    keys.emplace_back("client_encoding");
    values.emplace_back("UTF8");
    keys.emplace_back("application_name");
    values.emplace_back("estacao");
    if (!hasTimeout) {
        keys.emplace_back("connect_timeout");
        values.emplace_back("10");
    }
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    for (QByteArray& b : values) b.fill('\0');  // the password does not linger in memory
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString msg = conn_ ? withoutSecrets(firstLine(PQerrorMessage(conn_)), secrets)
                                  : QStringLiteral("out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        const bool auth = msg.contains(QStringLiteral("password authentication failed")) ||
                          msg.contains(QStringLiteral("no password supplied"));
        throw Error(auth ? QStringLiteral("invalid user name or password for %1").arg(p.user.trimmed().toUpper())
                         : QStringLiteral("cannot connect to PostgreSQL: %1").arg(msg),
                    auth ? QStringLiteral("28P01") : QStringLiteral("08001"));
    }
    // Server notices (an object that already exists, a role already granted) are not the station's business.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    setupSession();
}

void PgConnection::setupSession() {
    runScript(QStringLiteral("SET search_path TO %1; SET DateStyle TO 'ISO, DMY'; "
                             "SET intervalstyle TO 'postgres'; SET extra_float_digits TO 1;")
                  .arg(postgresSearchPath()));
    // Rows of the session scratch table left by an earlier session with the same process id.
    runScript(
        QStringLiteral("DO $$ BEGIN IF to_regprocedure('zorva.limpar_sessao()') IS NOT NULL THEN "
                       "PERFORM zorva.limpar_sessao(); END IF; END $$;"));
    const Result r = run(QStringLiteral("SELECT upper(session_user)"), {}, false);
    user_ = r.rows.at(0).at(0).toString();
    if (lockTimeoutMs_ > 0)
        run(QStringLiteral("SELECT set_config('lock_timeout', $1, false)"),
            {Value(QString::number(lockTimeoutMs_))}, false);
    for (const auto& [nome, valor] : ajustes_)
        run(QStringLiteral("SELECT set_config($1, $2, false)"), {Value(nome), Value(valor)}, false);
    for (auto it = session_.cbegin(); it != session_.cend(); ++it)
        run(QStringLiteral("SELECT set_config($1, $2, false)"), {Value(guc(it.key())), Value(it.value())},
            false);
}

void PgConnection::guardaAjustes() {
    if (!ajustesPendentes_ || transactionDepth() > 1 || PQstatus(conn_) != CONNECTION_OK) return;
    ajustesPendentes_ = false;
    // The plant's own settings (zorva.*) and the role; the session's fixed settings are made by setupSession.
    const Result r =
        run(QStringLiteral("SELECT s.name, current_setting(s.name) FROM pg_settings s WHERE s.name LIKE "
                           "'zorva.%' UNION ALL SELECT 'zorva.empresa', current_setting('zorva.empresa', "
                           "true) WHERE current_setting('zorva.empresa', true) IS NOT NULL UNION ALL "
                           "SELECT 'role', current_setting('role') WHERE current_setting('role') <> 'none'"),
            {}, false);
    ajustes_.clear();
    for (const auto& linha : r.rows) {
        const QString nome = linha.at(0).toString();
        if (std::any_of(ajustes_.cbegin(), ajustes_.cend(), [&](const auto& a) { return a.first == nome; }))
            continue;
        ajustes_.emplace_back(nome, linha.at(1).toString());
    }
    // The role first: the plant's settings are then made as that role.
    std::stable_partition(ajustes_.begin(), ajustes_.end(), [](const auto& a) { return a.first == u"role"; });
}

void PgConnection::lost(const QString& msg, const QString& sql) {
    throw Error(QStringLiteral("the connection to the database server was lost: %1").arg(msg),
                QStringLiteral("08006"), sql);
}

// Before a statement: a session the server ended (a restart, an administrator) has said so on its socket, or
// its socket is closed; that is read here, before anything is sent, so a statement outside a transaction is
// sent on a new session instead. Inside a transaction nothing can be re-established: the transaction is gone.
void PgConnection::ensureSession() {
    if (PQstatus(conn_) == CONNECTION_OK && !sessaoIncompleta_) {
        // What the server sent unasked is read (twice: the end of a session comes after its last message).
        for (int i = 0; i < 2 && PQstatus(conn_) == CONNECTION_OK; ++i) {
            if (!PQconsumeInput(conn_)) break;
            PQisBusy(conn_);
            while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
        }
        if (PQstatus(conn_) == CONNECTION_OK) return;
        qWarning("PostgreSQL session %s ended by the server: %s", qPrintable(describe()),
                 qPrintable(firstLine(PQerrorMessage(conn_))));
    }
    if (transactionDepth() > 0)
        lost(QStringLiteral("the transaction was ended by the loss of the session"), {});
    const auto agora = std::chrono::steady_clock::now();
    if (agora < proximaTentativa_)
        throw Error(QStringLiteral("the database server cannot be reached"), QStringLiteral("08001"));
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        esperaMs_ = esperaMs_ == 0 ? 250 : std::min(esperaMs_ * 2, 4000);
        proximaTentativa_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(esperaMs_);
        const QString msg = firstLine(PQerrorMessage(conn_));
        throw Error(QStringLiteral("the database server cannot be reached: %1").arg(msg),
                    QStringLiteral("08001"));
    }
    esperaMs_ = 0;
    proximaTentativa_ = {};
    qWarning("PostgreSQL session %s re-established", qPrintable(describe()));
    try {
        sessaoIncompleta_ =
            true;  // a session without its settings is not used: the next statement makes another
        setupSession();
        sessaoIncompleta_ = false;
    } catch (const Error& e) {
        throw Error(QStringLiteral("the database server cannot be reached: %1").arg(e.message()),
                    QStringLiteral("08001"));
    }
}

Result PgConnection::doExecute(const QString& sql, const std::vector<Value>& params,
                               const std::vector<DataType>& types) {
    ensureSession();
    Result r;
    try {
        r = run(sql, params, false, types);
    } catch (const Error& e) {
        // A text parameter whose type the server cannot infer from its place is sent as text.
        if (e.sqlState() != u"42P18" && e.sqlState() != u"42725") throw;
        r = run(sql, params, true, types);
    }
    if (sql.contains(QStringLiteral("set_"), Qt::CaseInsensitive) ||
        sql.contains(QStringLiteral("session_set"), Qt::CaseInsensitive)) {
        ajustesPendentes_ = true;
        if (transactionDepth() == 0) guardaAjustes();
    }
    return r;
}

Result PgConnection::run(const QString& sql, const std::vector<Value>& params, bool textForUnknown,
                         const std::vector<DataType>& declared) {
    const int n = static_cast<int>(params.size());
    std::vector<Oid> types(static_cast<size_t>(n), 0);
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char*> values(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const Value& p = params[static_cast<size_t>(i)];
        const auto idx = static_cast<size_t>(i);
        switch (p.kind()) {
            case Value::Kind::Null: {
                // A null keeps the type it was declared with, so functions over it resolve.
                const DataType d = idx < declared.size() ? declared[idx] : DataType::Unknown;
                types[idx] = d == DataType::DateTime ? kTimestamp
                             : d == DataType::Float  ? kNumeric
                             : d == DataType::Integer || d == DataType::Boolean ? kInt8
                             : textForUnknown        ? kText
                                                     : 0;
                continue;
            }
            case Value::Kind::Bool:
            case Value::Kind::Int:
                types[idx] = kInt8;
                texts[idx] = QByteArray::number(p.toInt());
                break;
            case Value::Kind::Float:
                types[idx] = kNumeric;
                texts[idx] = floatToText(p.rawFloat()).toLatin1();
                break;
            case Value::Kind::Text:
                types[idx] = textForUnknown ? kText : 0;
                texts[idx] = p.rawText().toUtf8();
                break;
            case Value::Kind::DateTime:
                types[idx] = kTimestamp;
                texts[idx] = storageText(p.rawDateTime()).toLatin1();  // whole seconds, as on every backend
                break;
        }
        values[idx] = texts[idx].constData();
    }
    const QByteArray q = sql.toUtf8();
    PGresult* res = PQexecParams(conn_, q.constData(), n, types.data(), values.data(), nullptr, nullptr, 0);
    struct Guard {
        PGresult* r;
        ~Guard() { PQclear(r); }
    } guard{res};
    if (!res || PQstatus(conn_) != CONNECTION_OK) lost(firstLine(PQerrorMessage(conn_)), sql);
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        QString msg = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        if (msg.isEmpty()) msg = firstLine(PQresultErrorMessage(res));
        if (msg.isEmpty()) msg = firstLine(PQerrorMessage(conn_));
        const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
        if (detail && *detail) msg += u'\n' + QString::fromUtf8(detail);
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        throw Error(msg, state ? QString::fromLatin1(state) : QStringLiteral("08006"), sql);
    }
    Result out;
    const char* tuples = PQcmdTuples(res);
    out.rowsAffected = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    if (st == PGRES_TUPLES_OK) {
        out.hasResultSet = true;
        const int ncol = PQnfields(res);
        const int nrow = PQntuples(res);
        out.columns.resize(static_cast<size_t>(ncol));
        std::vector<Oid> oids(static_cast<size_t>(ncol));
        for (int c = 0; c < ncol; ++c) {
            oids[static_cast<size_t>(c)] = PQftype(res, c);
            out.columns[static_cast<size_t>(c)].name = QString::fromUtf8(PQfname(res, c));
            out.columns[static_cast<size_t>(c)].type = typeOf(PQftype(res, c));
        }
        out.rows.reserve(static_cast<size_t>(nrow));
        for (int r = 0; r < nrow; ++r) {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(ncol));
            for (int c = 0; c < ncol; ++c) {
                if (PQgetisnull(res, r, c))
                    row.emplace_back();
                else
                    row.push_back(cellValue(oids[static_cast<size_t>(c)], PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            out.rows.push_back(std::move(row));
        }
    }
    return out;
}

void PgConnection::doExecuteScript(const QString& sql) {
    ensureSession();
    runScript(sql);
}

void PgConnection::runScript(const QString& sql) {
    const QByteArray q = sql.toUtf8();
    PGresult* res = PQexec(conn_, q.constData());
    struct Guard {
        PGresult* r;
        ~Guard() { PQclear(r); }
    } guard{res};
    if (!res || PQstatus(conn_) != CONNECTION_OK) lost(firstLine(PQerrorMessage(conn_)), sql);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        QString msg = res ? QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (msg.isEmpty()) msg = firstLine(PQerrorMessage(conn_));
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        throw Error(msg, state ? QString::fromLatin1(state) : QString(), sql);
    }
}

double PgConnection::doNextSequenceValue(const QString& schema, const QString& name) {
    try {
        const Result r = doExecute(QStringLiteral("SELECT nextval($1::regclass)"), {Value(schema + u'.' + name)});
        return r.rows.at(0).at(0).toDouble();
    } catch (const Error& e) {
        if (e.sqlState() == u"42P01") throw Error(QStringLiteral("sequence %1.%2 does not exist").arg(schema, name), e.sqlState());
        throw;
    }
}

Value PgConnection::doCallRoutine(const QString& schema, const QString& routine, const std::vector<Value>& args) {
    QStringList ph;
    for (size_t i = 0; i < args.size(); ++i) ph << placeholder(static_cast<int>(i) + 1);
    const Result r = doExecute(QStringLiteral("SELECT %1.%2(%3)").arg(schema, routine, ph.join(u", ")), args);
    if (r.rows.empty() || r.rows[0].empty()) return {};
    return r.rows[0][0];
}

QString PgConnection::doSessionVariable(const QString& name) {
    const Result r = doExecute(QStringLiteral("SELECT current_setting($1, true)"), {Value(guc(name))});
    return r.rows.empty() ? QString() : r.rows[0][0].toString();
}

void PgConnection::doSetSessionVariable(const QString& name, const QString& value) {
    // Kept first: a session lost under this statement is made again with the value meant (a flag put back
    // after a failure must not come back raised).
    session_.insert(name, value);
    doExecute(QStringLiteral("SELECT set_config($1, $2, false)"), {Value(guc(name)), Value(value)});
}

void PgConnection::doCreateUser(const QString& name, const QString& password, UserRole papel) {
    // Role names are kept in lower case; the name was checked to be a plain identifier.
    const QByteArray role = name.toLower().toUtf8();
    QByteArray pw = password.toUtf8();
    char* hashed = PQencryptPasswordConn(conn_, pw.constData(), role.constData(), nullptr);
    pw.fill('\0');
    if (!hashed) throw Error(QStringLiteral("cannot hash the password: %1").arg(firstLine(PQerrorMessage(conn_))));
    const QString verifier = QString::fromLatin1(hashed);
    PQfreemem(hashed);
    const Result exists = doExecute(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {Value(QString::fromUtf8(role))});
    // The verifier holds only base64, digits and "$:=" characters; it is checked before it goes into the text.
    for (QChar c : verifier)
        if (!(c.isLetterOrNumber() || c == u'$' || c == u':' || c == u'=' || c == u'+' || c == u'/' || c == u'-'))
            throw Error(QStringLiteral("unexpected password verifier"));
    const QString r = QString::fromUtf8(role);
    doExecuteScript(QStringLiteral("%1 ROLE %2 LOGIN PASSWORD '%3'")
                        .arg(exists.rows.empty() ? u"CREATE" : u"ALTER", r, verifier));
    // The roles of the plant database (made by its versions): the application role, the station's, and the
    // supervisor's for a supervisor.
    QStringList roles{QStringLiteral("zorva_user"), QStringLiteral("zorva_estacao")};
    if (papel == UserRole::Supervisor) roles << QStringLiteral("zorva_supervisor");
    for (const QString& g : roles)
        doExecuteScript(
            QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                           "GRANT %1 TO %2; END IF; END $$;")
                .arg(g, r));
}

}  // namespace

QString postgresSearchPath() {
    QStringList path{QStringLiteral("zorva"), QStringLiteral("pg_catalog")};
    for (const QString& s : plantSchemas())
        if (s != u"zorva") path << s;
    path << QStringLiteral("public");
    return path.join(QStringLiteral(", "));
}

std::unique_ptr<Connection> openPostgres(const ConnectionParams& params) {
    return std::make_unique<PgConnection>(params);
}

}  // namespace zdb
