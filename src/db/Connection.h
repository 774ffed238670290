#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace zdb {

enum class Backend { SQLite, PostgreSQL };

// What a database user may do: work a station, or also change users' rights, layouts, products and settings
// (PostgreSQL roles zorva_estacao and zorva_supervisor; the embedded database keeps no rights).
enum class UserRole { Station, Supervisor };

// Type of a result column or a parameter, as the station sees it.
enum class DataType { Unknown, String, Integer, Float, DateTime, Boolean, Blob };

struct Column {
    QString name;
    DataType type = DataType::Unknown;
};

struct Result {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    qint64 rowsAffected = 0;
    bool hasResultSet = false;  // the statement returns rows (possibly none)
};

// How to reach a plant database. Built from a database component's parameter list:
//   DRIVER=SQLITE       SERVER NAME=<folder of the plant database>
//   DRIVER=POSTGRES     SERVER NAME=<libpq connection string, without user and password>
//   USER NAME=<user>    PASSWORD=<password>
//   SEQUENCE CACHE=<n>  BUSY TIMEOUT=<milliseconds>   (optional)
//   FILE GROUP=<group>  (SQLite, optional: the files a session makes are 0640 for that group, else 0600)
struct ConnectionParams {
    Backend backend = Backend::SQLite;
    QString server;
    QString user;
    QString password;
    bool create = false;  // SQLite: create the folder and the database file when missing
    // SQLite: open without a user, as the plant database's owner (the plant-database tool, the host's
    // preparation of its demo database). Never set from a parameter list: a station always names its user,
    // and an empty user name is refused.
    bool administrator = false;
    QString fileGroup;
    // SQLite: sequence values a session reserves at a time (as a server sequence's cache); gaps may appear
    // when a session ends, numbers never repeat.
    int sequenceCache = 20;
    // How long a statement waits for a lock another session holds before it fails, in milliseconds; 0 is
    // the backend's default (SQLite: 10 s; PostgreSQL: the server's lock_timeout).
    int busyTimeoutMs = 0;

    static ConnectionParams fromList(const QStringList& nameValueLines);
    QStringList toList(bool withPassword) const;
};

// One open session with a plant database. Shared by the user-interface thread and the label generator
// threads: every public call takes the session's lock, so statements of two threads never interleave, and
// a Transaction holds the lock from begin to commit or rollback.
class Connection {
public:
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual Backend backend() const = 0;

    // Runs one statement with positional parameters (already in the driver's placeholder form). The
    // declared types, when given, type the parameters that are null.
    Result execute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>& types = {});
    // Placeholder text for the n-th (1-based) parameter.
    virtual QString placeholder(int index) const = 0;

    // Transactions nest: an inner begin opens a savepoint.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // The database user of the session, upper case.
    virtual QString userName() const = 0;
    // Next value of a sequence "schema.name"; raises when it does not exist.
    double nextSequenceValue(const QString& qualifiedName);
    // Runs a stored routine "schema.package.routine" or "schema.routine" with the given arguments.
    Value callRoutine(const QString& name, const std::vector<Value>& args);

    // Runs a script of several statements without parameters (schema changes of the plant-database tool).
    void executeScript(const QString& sql);

    // Creates a database user that can log in (or changes the password of an existing one), a member of the
    // role given (an existing user keeps the roles it had). The password reaches the database only as a hash.
    void createUser(const QString& name, const QString& password, UserRole role = UserRole::Station);

    // Session settings: the package variables of the plant database's routines, private to the session.
    QString sessionVariable(const QString& name);
    void setSessionVariable(const QString& name, const QString& value);

    std::recursive_mutex& mutex() { return mutex_; }

    // A text that identifies the session in logs (backend, server, user); never the password.
    virtual QString describe() const = 0;
    // Where this session is connected, as a new session would be given it (SERVER NAME): the embedded
    // database's folder, or the PostgreSQL connection string without its secrets.
    virtual QString server() const = 0;

protected:
    Connection() = default;
    virtual Result doExecute(const QString& sql, const std::vector<Value>& params, const std::vector<DataType>& types = {}) = 0;
    virtual void doBegin() = 0;
    virtual void doCommit() = 0;
    virtual void doRollback() = 0;
    virtual double doNextSequenceValue(const QString& schema, const QString& name) = 0;
    virtual Value doCallRoutine(const QString& schema, const QString& routine, const std::vector<Value>& args) = 0;
    virtual void doExecuteScript(const QString& sql) = 0;
    virtual void doCreateUser(const QString& name, const QString& password, UserRole role) = 0;
    virtual QString doSessionVariable(const QString& name) = 0;
    virtual void doSetSessionVariable(const QString& name, const QString& value) = 0;

private:
    std::recursive_mutex mutex_;
    int depth_ = 0;
};

// Opens a session by its parameters; raises zdb::Error with a clear text when it cannot.
std::unique_ptr<Connection> openConnection(const ConnectionParams& params);

// Splits "schema.package.routine" into the schema and the routine's name in the plant database, where a
// package routine is written "package__routine" (both backends keep routines flat inside a schema).
void splitRoutineName(const QString& name, QString& schema, QString& flatName);

}  // namespace zdb
