#pragma once

#include "Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zdb {

class Query;

// The station's database component. It either borrows a connection that its host already holds
// (AttachHandle) or opens one of its own from its parameter list (Open), running AfterConnect then.
// Queries name it; closing it closes their result sets.
class Database final {
public:
    explicit Database(QString databaseName = QStringLiteral("Data_Base"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& DatabaseName() const { return name_; }

    // Parameter list, one NAME=VALUE line each (DRIVER, SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY,
    // LANGUAGE, ...). Names compare without case. It cannot change while a handle is attached.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& lines);
    QString ParamValue(const QString& name) const;
    void SetParamValue(const QString& name, const QString& value);

    // Borrows the host's open connection; the host keeps ownership.
    void AttachHandle(Connection* handle);
    void DetachHandle();
    bool HandleAttached() const { return borrowed_ != nullptr; }

    // Opens a connection of its own from the parameters (when no handle is attached) and runs AfterConnect.
    void Open();
    // Closes every open query of this database, then its own connection (a borrowed one stays open).
    void Close();
    bool Connected() const { return borrowed_ != nullptr || owned_ != nullptr; }

    // DRIVER and SERVER NAME lines of the connection in use, as a second session to the same database is
    // opened (a password check): taken from the connection itself, never from what a session row said;
    // without a connection, those of the parameter list.
    QStringList ServerParams() const;

    // The connection in use; opens one by the parameters when none is (as the first query would).
    Connection& connection();
    Backend backend() { return connection().backend(); }

    std::function<void(Database&)> AfterConnect;

    void CloseDataSets();

    // Queries register themselves so that Close can close them.
    void registerQuery(Query* q);
    void unregisterQuery(Query* q);

private:
    QString name_;
    QStringList params_;
    Connection* borrowed_ = nullptr;
    std::unique_ptr<Connection> owned_;
    std::mutex queriesMutex_;
    std::vector<Query*> queries_;
};

// Holds the connection's lock from begin to commit or rollback, so statements of other threads wait;
// rolls back in its destructor unless committed. Transactions nest through savepoints.
class Transaction final {
public:
    explicit Transaction(Database& db) : Transaction(db.connection()) {}
    explicit Transaction(Connection& conn) : conn_(conn) { conn_.begin(); }
    ~Transaction() {
        if (!done_) {
            try {
                conn_.rollback();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        done_ = true;
        conn_.commit();
    }
    void rollback() {
        done_ = true;
        conn_.rollback();
    }

private:
    Connection& conn_;
    bool done_ = false;
};

}  // namespace zdb
