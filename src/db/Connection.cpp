#include "Connection.h"

#include "ConnInfo.h"
#include "Error.h"
#include "postgres/PgConnection.h"
#include "sqlite/SqliteConnection.h"

namespace zdb {

Connection::~Connection() = default;

Result Connection::execute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>& types) {
    std::lock_guard lock(mutex_);
    return doExecute(sql, params, types);
}

void Connection::begin() {
    mutex_.lock();  // held until the matching commit or rollback
    try {
        if (depth_ == 0)
            doBegin();
        else
            doExecute(QStringLiteral("SAVEPOINT zsp_%1").arg(depth_), {});
    } catch (...) {
        mutex_.unlock();
        throw;
    }
    ++depth_;
}

void Connection::commit() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0) throw Error(QStringLiteral("commit without a transaction"));
    try {
        if (depth_ == 1)
            doCommit();
        else
            doExecute(QStringLiteral("RELEASE SAVEPOINT zsp_%1").arg(depth_ - 1), {});
    } catch (...) {
        // A failed commit ends the transaction: roll back what is left and release its lock.
        if (depth_ == 1) {
            try {
                doRollback();
            } catch (...) {
            }
        } else {
            try {
                doExecute(QStringLiteral("ROLLBACK TO SAVEPOINT zsp_%1").arg(depth_ - 1), {});
                doExecute(QStringLiteral("RELEASE SAVEPOINT zsp_%1").arg(depth_ - 1), {});
            } catch (...) {
            }
        }
        --depth_;
        mutex_.unlock();
        throw;
    }
    --depth_;
    mutex_.unlock();
}

void Connection::rollback() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0) return;
    std::exception_ptr failure;
    try {
        if (depth_ == 1) {
            doRollback();
        } else {
            doExecute(QStringLiteral("ROLLBACK TO SAVEPOINT zsp_%1").arg(depth_ - 1), {});
            doExecute(QStringLiteral("RELEASE SAVEPOINT zsp_%1").arg(depth_ - 1), {});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    --depth_;
    mutex_.unlock();
    if (failure) std::rethrow_exception(failure);
}

double Connection::nextSequenceValue(const QString& qualifiedName) {
    const QString name = qualifiedName.trimmed();
    const qsizetype dot = name.indexOf(u'.');
    if (dot <= 0 || name.indexOf(u'.', dot + 1) >= 0)
        throw Error(QStringLiteral("sequence name must be schema.name: %1").arg(name));
    std::lock_guard lock(mutex_);
    return doNextSequenceValue(name.left(dot).toLower(), name.mid(dot + 1).toLower());
}

Value Connection::callRoutine(const QString& name, const std::vector<Value>& args) {
    QString schema, flat;
    splitRoutineName(name, schema, flat);
    std::lock_guard lock(mutex_);
    return doCallRoutine(schema, flat, args);
}

void Connection::executeScript(const QString& sql) {
    std::lock_guard lock(mutex_);
    doExecuteScript(sql);
}

void Connection::createUser(const QString& name, const QString& password, UserRole role) {
    const QString n = name.trimmed().toUpper();
    bool ok = !n.isEmpty() && n.size() <= 30 && n[0].isLetter();
    for (QChar c : n) ok = ok && ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_');
    if (!ok) throw Error(QStringLiteral("invalid user name: %1").arg(name));
    if (password.isEmpty()) throw Error(QStringLiteral("a user needs a password"));
    std::lock_guard lock(mutex_);
    doCreateUser(n, password, role);
}

namespace {
QString checkedVariableName(const QString& name) {
    const QString n = name.trimmed().toLower();
    bool ok = !n.isEmpty();
    for (QChar c : n) ok = ok && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (!ok) throw Error(QStringLiteral("invalid session variable name: %1").arg(name));
    return n;
}
}  // namespace

QString Connection::sessionVariable(const QString& name) {
    const QString n = checkedVariableName(name);
    std::lock_guard lock(mutex_);
    return doSessionVariable(n);
}

void Connection::setSessionVariable(const QString& name, const QString& value) {
    const QString n = checkedVariableName(name);
    std::lock_guard lock(mutex_);
    doSetSessionVariable(n, value);
}

void splitRoutineName(const QString& name, QString& schema, QString& flatName) {
    const QStringList parts = name.trimmed().toLower().split(u'.');
    for (const QString& p : parts) {
        bool ok = !p.isEmpty();
        for (QChar c : p) ok = ok && (c.isLetterOrNumber() || c == u'_');
        if (!ok) throw Error(QStringLiteral("invalid routine name: %1").arg(name));
    }
    if (parts.size() == 2) {
        schema = parts[0];
        flatName = parts[1];
    } else if (parts.size() == 3) {
        schema = parts[0];
        flatName = parts[1] + QStringLiteral("__") + parts[2];
    } else {
        throw Error(QStringLiteral("invalid routine name: %1").arg(name));
    }
}

ConnectionParams ConnectionParams::fromList(const QStringList& lines) {
    ConnectionParams p;
    QString driver;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1);
        if (key == u"DRIVER")
            driver = value.trimmed().toUpper();
        else if (key == u"SERVER NAME")
            p.server = value.trimmed();
        else if (key == u"USER NAME")
            p.user = value.trimmed();
        else if (key == u"PASSWORD")
            p.password = value;
        else if (key == u"SEQUENCE CACHE")
            p.sequenceCache = qMax(1, value.trimmed().toInt());
        else if (key == u"BUSY TIMEOUT")
            p.busyTimeoutMs = qMax(0, value.trimmed().toInt());
        else if (key == u"FILE GROUP")
            p.fileGroup = value.trimmed();
    }
    if (driver.startsWith(u"POSTGRES") || driver == u"PG")
        p.backend = Backend::PostgreSQL;
    else if (driver.isEmpty() && (p.server.contains(u'=') || conninfoIsUri(p.server)))
        p.backend = Backend::PostgreSQL;
    else
        p.backend = Backend::SQLite;
    return p;
}

QStringList ConnectionParams::toList(bool withPassword) const {
    QStringList l;
    l << QStringLiteral("DRIVER=%1").arg(backend == Backend::PostgreSQL ? u"POSTGRES" : u"SQLITE");
    l << QStringLiteral("SERVER NAME=%1").arg(server);
    if (!user.isEmpty()) l << QStringLiteral("USER NAME=%1").arg(user);
    if (withPassword && !password.isEmpty()) l << QStringLiteral("PASSWORD=%1").arg(password);
    if (!fileGroup.isEmpty()) l << QStringLiteral("FILE GROUP=%1").arg(fileGroup);
    return l;
}

std::unique_ptr<Connection> openConnection(const ConnectionParams& params) {
    if (params.backend == Backend::PostgreSQL) return openPostgres(params);
    return openSqlite(params);
}

}  // namespace zdb
