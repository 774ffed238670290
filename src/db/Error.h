#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace zdb {

// Every failure of the database layer. what() is the database's own text, so that an error handler can
// show or translate it; sqlState() and sql() help a maintainer find the statement.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, QString sqlState = {}, QString sql = {})
        : std::runtime_error(message.toStdString()),
          message_(message),
          sqlState_(std::move(sqlState)),
          sql_(std::move(sql)) {}

    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }
    const QString& sql() const { return sql_; }

private:
    QString message_;
    QString sqlState_;
    QString sql_;
};

// The session with the database was lost, or no session can be opened now: the server restarted or stopped,
// the network between them failed. A transaction that was open is gone (the server rolled it back, unless
// its commit was what got cut: then only the database can say whether it stayed). The next statement opens
// a new session when the server can be reached again.
inline bool isConnectionLost(const QString& sqlState) {
    return sqlState.startsWith(QStringLiteral("08")) || sqlState == u"57P01" || sqlState == u"57P02" ||
           sqlState == u"57P03";
}
inline bool isConnectionLost(const std::exception& e) {
    const auto* z = dynamic_cast<const Error*>(&e);
    return z && isConnectionLost(z->sqlState());
}

// The embedded database cannot write: its folder or file became read-only, the disk is full, the disk
// failed. Nothing of the statement's transaction stays.
inline bool isStorageFailure(const QString& sqlState) {
    bool numero = false;
    const int codigo = sqlState.toInt(&numero);
    if (numero) {  // the embedded database's result code: read-only, disk I/O, disk full, cannot open
        const int primario = codigo & 0xff;
        return primario == 8 || primario == 10 || primario == 13 || primario == 14;
    }
    return sqlState.startsWith(QStringLiteral("53")) || sqlState.startsWith(QStringLiteral("58"));
}
inline bool isStorageFailure(const std::exception& e) {
    const auto* z = dynamic_cast<const Error*>(&e);
    return z && isStorageFailure(z->sqlState());
}

// The text of any exception: the database's own message for a database error, what() otherwise.
inline QString errorText(const std::exception& e) {
    if (const auto* z = dynamic_cast<const Error*>(&e)) return z->message();
    return QString::fromUtf8(e.what());
}

}  // namespace zdb
