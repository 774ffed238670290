/*
 * Converts the Value variant between its kinds and to text, and maps date-times to and from a
 * count of days. Null converts to zero, false, an empty string or an invalid date-time. Text that
 * cannot be read as the requested type raises Error. Dates count whole days from kEpoch, with the
 * time of day as the fraction. Text dates are read in two shapes: the stored "yyyy-MM-dd
 * HH:mm:ss[.fff]" and "dd/MM/yyyy" with an optional time. Numbers accept a single comma as the
 * decimal point. Equality compares values of different kinds through these conversions.
 */
#include "Value.h"

#include "Error.h"

#include <QLocale>

#include <cmath>

namespace zdb {

namespace {

// Day zero of the day count. One day after kEpoch at 12:00 gives daysTo 1 plus 0.5, so 1.5.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Reads n characters from pos as an unsigned decimal. A non-digit clears ok and returns 0. Success
// leaves ok untouched, so callers chain several reads and test ok once. pos + n must lie within s.
int digits(QStringView s, qsizetype pos, qsizetype n, bool& ok) {
    int v = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

}  // namespace

Value::Value(const QDateTime& dt) {
    if (dt.isValid()) v_ = dt;
}

QString Value::toString() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Bool:
            return std::get<bool>(v_) ? QStringLiteral("1") : QStringLiteral("0");
        case Kind::Int:
            return QString::number(rawInt());
        case Kind::Float:
            return floatToText(rawFloat());
        case Kind::Text:
            return rawText();
        case Kind::DateTime: {
            const QDateTime& dt = rawDateTime();
            // A time of exactly midnight prints the date alone, so a pure date never shows a
            // "00:00:00" suffix.
            if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("dd/MM/yyyy"));
            return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    }
    return {};
}

double Value::toDouble() const {
    switch (kind()) {
        case Kind::Null:
            return 0.0;
        case Kind::Bool:
            return std::get<bool>(v_) ? 1.0 : 0.0;
        case Kind::Int:
            return static_cast<double>(rawInt());
        case Kind::Float:
            return rawFloat();
        case Kind::Text: {
            double d = 0;
            // Text that parseNumber rejects, including empty text, raises instead of giving 0.
            if (!parseNumber(rawText(), d))
                throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(rawText()));
            return d;
        }
        case Kind::DateTime:
            return dateTimeToDays(rawDateTime());
    }
    return 0.0;
}

qint64 Value::toInt() const {
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Kind::Int:
            return rawInt();
        case Kind::Float:
            // nearbyint follows the current rounding mode, which is round-to-nearest-even by
            // default: 2.5 gives 2 and 3.5 gives 4.
            return static_cast<qint64>(std::nearbyint(rawFloat()));
        case Kind::Text: {
            bool ok = false;
            // The exact integer parse comes first, so values too large for a double keep every
            // digit. Other text is rounded as a number: " 3,7 " trims to "3,7", fails toLongLong,
            // parses as 3.7 and gives 4.
            const QString t = rawText().trimmed();
            const qint64 i = t.toLongLong(&ok);
            if (ok) return i;
            double d = 0;
            if (!parseNumber(t, d))
                throw Error(QStringLiteral("'%1' is not a valid integer value").arg(rawText()));
            return static_cast<qint64>(std::nearbyint(d));
        }
        case Kind::DateTime:
            // floor, not truncation, keeps a time before kEpoch on its own day: -0.25 gives -1,
            // and 2.5 gives 2.
            return static_cast<qint64>(std::floor(dateTimeToDays(rawDateTime())));
    }
    return 0;
}

bool Value::toBool() const {
    switch (kind()) {
        case Kind::Null:
            return false;
        case Kind::Bool:
            return std::get<bool>(v_);
        case Kind::Text: {
            const QString t = rawText().trimmed().toUpper();
            if (t == u"TRUE" || t == u"T" || t == u"S" || t == u"Y") return true;
            if (t == u"FALSE" || t == u"F" || t == u"N" || t.isEmpty()) return false;
            return toDouble() != 0.0;
        }
        default:
            return toDouble() != 0.0;
    }
}

QDateTime Value::toDateTime() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::DateTime:
            return rawDateTime();
        case Kind::Text: {
            QDateTime dt = parseDateTime(rawText());
            if (!dt.isValid())
                throw Error(QStringLiteral("'%1' is not a valid date and time").arg(rawText()));
            return dt;
        }
        default:
            return daysToDateTime(toDouble());
    }
}

bool Value::operator==(const Value& other) const {
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    if (isNumber() && other.isNumber()) {
        // Two integers compare exactly, so large values that round to the same double are not
        // counted as equal.
        if (kind() == Kind::Int && other.kind() == Kind::Int) return rawInt() == other.rawInt();
        return toDouble() == other.toDouble();
    }
    if (kind() == Kind::DateTime || other.kind() == Kind::DateTime) {
        // Text that does not parse as a date makes toDateTime raise, which counts as not equal.
        // Milliseconds are ignored, because only whole seconds are compared.
        try {
            const QDateTime a = toDateTime(), b = other.toDateTime();
            return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
        } catch (const Error&) {
            return false;
        }
    }
    if (kind() == Kind::Text && other.kind() == Kind::Text) return rawText() == other.rawText();
    // A number against a text: compare as numbers when the text is one.
    double a = 0, b = 0;
    // An unreadable text side gives not equal instead of raising: 5 equals "5,0", but 5 never
    // equals "abc".
    const bool okA = isNumber() ? (a = toDouble(), true) : parseNumber(rawText(), a);
    const bool okB = other.isNumber() ? (b = other.toDouble(), true) : parseNumber(other.rawText(), b);
    return okA && okB && a == b;
}

double dateTimeToDays(const QDateTime& dt) {
    if (!dt.isValid()) return 0.0;
    const qint64 days = kEpoch.daysTo(dt.date());
    return static_cast<double>(days) + static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsPerDay;
}

QDateTime daysToDateTime(double days) {
    double whole = std::floor(days);
    // Rounding can reach a full day: a fraction of 0.9999999999 gives 86400000 ms. That overflow
    // is carried into the next day so the QTime stays valid.
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        whole += 1;
        ms -= kMsPerDay;
    }
    return QDateTime(kEpoch.addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

bool looksLikeStoredDateTime(QStringView s) {
    // Lengths 11 to 18 are rejected before any indexing. Only the shape is checked: digits,
    // separators, a space or 'T' before the time, and an optional "." followed by at least one
    // digit. Ranges are checked by the caller.
    if (s.size() != 10 && s.size() < 19) return false;
    bool ok = true;
    digits(s, 0, 4, ok);
    digits(s, 5, 2, ok);
    digits(s, 8, 2, ok);
    if (!ok || s[4] != u'-' || s[7] != u'-') return false;
    if (s.size() == 10) return true;
    if ((s[10] != u' ' && s[10] != u'T') || s[13] != u':' || s[16] != u':') return false;
    digits(s, 11, 2, ok);
    digits(s, 14, 2, ok);
    digits(s, 17, 2, ok);
    if (!ok) return false;
    if (s.size() == 19) return true;
    if (s[19] != u'.' || s.size() == 20) return false;
    digits(s, 20, s.size() - 20, ok);
    return ok;
}

QDateTime parseDateTime(QStringView text) {
    const QStringView s = text.trimmed();
    bool ok = true;
    if (looksLikeStoredDateTime(s)) {
        const QDate d(digits(s, 0, 4, ok), digits(s, 5, 2, ok), digits(s, 8, 2, ok));
        if (!d.isValid()) return {};
        if (s.size() == 10) return QDateTime(d, QTime(0, 0));
        int ms = 0;
        // Only the first three fraction digits count, padded to milliseconds: ".5" gives 500 and
        // ".123456" gives 123.
        if (s.size() > 20) {
            // Fractions of a second: keep milliseconds.
            const QStringView frac = s.mid(20, 3);
            ms = digits(frac, 0, frac.size(), ok);
            for (qsizetype i = frac.size(); i < 3; ++i) ms *= 10;
        }
        const QTime t(digits(s, 11, 2, ok), digits(s, 14, 2, ok), digits(s, 17, 2, ok), ms);
        if (!t.isValid()) return {};
        return QDateTime(d, t);
    }
    // dd/MM/yyyy with an optional time HH:mm or HH:mm:ss
    if (s.size() >= 10 && s[2] == u'/' && s[5] == u'/') {
        // The size check above makes indexes 2 and 5 safe. After the date, only nothing, or a
        // space followed by HH:mm or HH:mm:ss, is accepted; anything else gives an invalid result.
        const QDate d(digits(s, 6, 4, ok), digits(s, 3, 2, ok), digits(s, 0, 2, ok));
        if (!ok || !d.isValid()) return {};
        if (s.size() == 10) return QDateTime(d, QTime(0, 0));
        if (s[10] != u' ') return {};
        const QStringView ts = s.mid(11);
        int h = 0, m = 0, sec = 0;
        if (ts.size() == 5 && ts[2] == u':') {
            h = digits(ts, 0, 2, ok);
            m = digits(ts, 3, 2, ok);
        } else if (ts.size() == 8 && ts[2] == u':' && ts[5] == u':') {
            h = digits(ts, 0, 2, ok);
            m = digits(ts, 3, 2, ok);
            sec = digits(ts, 6, 2, ok);
        } else {
            return {};
        }
        const QTime t(h, m, sec);
        if (!ok || !t.isValid()) return {};
        return QDateTime(d, t);
    }
    return {};
}

QString storageText(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString floatToText(double d) {
    // d == 0.0 also holds for negative zero, so both print as "0".
    if (d == 0.0) return QStringLiteral("0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool parseNumber(QStringView text, double& out) {
    QString t = text.trimmed().toString();
    if (t.isEmpty()) return false;
    if (!t.contains(u'.') && t.count(u',') == 1) t.replace(u',', u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

}  // namespace zdb
