#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace zdb {

// The station's variant: what a field holds and what a parameter carries.
class Value final {
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, Float, Text, DateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<qint64>(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const QDateTime& dt);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Int || kind() == Kind::Float || kind() == Kind::Bool; }

    // Conversions follow the rules of the station's data fields: null reads as empty text, zero or an
    // invalid date; text is parsed; a text that is not a number raises zdb::Error.
    QString toString() const;
    double toDouble() const;
    qint64 toInt() const;  // floating point values round to the nearest integer, halves to even
    bool toBool() const;
    QDateTime toDateTime() const;

    // Raw access; callers check kind() first.
    qint64 rawInt() const { return std::get<qint64>(v_); }
    double rawFloat() const { return std::get<double>(v_); }
    const QString& rawText() const { return std::get<QString>(v_); }
    const QDateTime& rawDateTime() const { return std::get<QDateTime>(v_); }

    // Equality as the station compares values: numbers by value, texts exactly, dates to the second.
    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, QDateTime> v_;
};

// Date-times as day counts since 30/12/1899 with the time of day as the fraction.
double dateTimeToDays(const QDateTime& dt);
QDateTime daysToDateTime(double days);

// Parses the storage forms of a date-time: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.fff...]" (also with "T"),
// and the station's own "dd/MM/yyyy[ HH:mm[:ss]]". Returns an invalid QDateTime when it is none of them.
QDateTime parseDateTime(QStringView text);
bool looksLikeStoredDateTime(QStringView text);
// The storage form: "yyyy-MM-dd HH:mm:ss".
QString storageText(const QDateTime& dt);

// Shortest text that reads back as the same double, with "." as decimal separator.
QString floatToText(double d);
// Parses a number written with "." (or "," when no "." is present) as decimal separator.
bool parseNumber(QStringView text, double& out);

}  // namespace zdb
