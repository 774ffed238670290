#include "Database.h"

#include "Error.h"
#include "Query.h"

#include <algorithm>

namespace zdb {

Database::Database(QString databaseName) : name_(std::move(databaseName)) {}

Database::~Database() {
    Close();
    std::lock_guard lock(queriesMutex_);
    queries_.clear();
}

void Database::SetParams(const QStringList& lines) {
    if (borrowed_) throw Error(QStringLiteral("cannot change the parameters of %1 while a handle is attached").arg(name_));
    params_ = lines;
}

QString Database::ParamValue(const QString& name) const {
    const QString key = name.trimmed();
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
}

void Database::SetParamValue(const QString& name, const QString& value) {
    if (borrowed_) throw Error(QStringLiteral("cannot change the parameters of %1 while a handle is attached").arg(name_));
    const QString key = name.trimmed();
    for (QString& line : params_) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            line = key + u'=' + value;
            return;
        }
    }
    params_ << key + u'=' + value;
}

void Database::AttachHandle(Connection* handle) {
    if (!handle) throw Error(QStringLiteral("no connection handle given to %1").arg(name_));
    owned_.reset();
    borrowed_ = handle;
}

void Database::DetachHandle() {
    CloseDataSets();
    borrowed_ = nullptr;
}

void Database::Open() {
    if (Connected()) return;
    owned_ = openConnection(ConnectionParams::fromList(params_));
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            owned_.reset();
            throw;
        }
    }
}

void Database::Close() {
    CloseDataSets();
    owned_.reset();
    borrowed_ = nullptr;
}

QStringList Database::ServerParams() const {
    const Connection* c = borrowed_ ? borrowed_ : owned_.get();
    if (!c) {
        QStringList out;
        for (const QString& line : params_) {
            const QString key = line.section(u'=', 0, 0).trimmed().toUpper();
            if (key == u"DRIVER" || key == u"SERVER NAME") out << line;
        }
        return out;
    }
    return {QStringLiteral("DRIVER=%1").arg(c->backend() == Backend::PostgreSQL ? u"POSTGRES" : u"SQLITE"),
            QStringLiteral("SERVER NAME=%1").arg(c->server())};
}

Connection& Database::connection() {
    if (borrowed_) return *borrowed_;
    if (!owned_) Open();
    return *owned_;
}

void Database::CloseDataSets() {
    std::vector<Query*> qs;
    {
        std::lock_guard lock(queriesMutex_);
        qs = queries_;
    }
    for (Query* q : qs) q->Close();
}

void Database::registerQuery(Query* q) {
    std::lock_guard lock(queriesMutex_);
    queries_.push_back(q);
}

void Database::unregisterQuery(Query* q) {
    std::lock_guard lock(queriesMutex_);
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

}  // namespace zdb
