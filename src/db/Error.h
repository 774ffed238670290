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

// The text of any exception: the database's own message for a database error, what() otherwise.
inline QString errorText(const std::exception& e) {
    if (const auto* z = dynamic_cast<const Error*>(&e)) return z->message();
    return QString::fromUtf8(e.what());
}

}  // namespace zdb
