/*
 * Formats numbers, dates and padded text by the TO_CHAR, RPAD and LPAD rules declared in the
 * header, with no backend involved. A number is handled as exact decimal text: decimalText turns a
 * double into 15-digit text, parseDecimal splits that into a sign and digit strings, roundDecimal
 * rounds those digits to the mask's decimal places, and formatNumber lays the result out token by
 * token from the parsed mask. Dates are read left to right through the mask, trying the longest
 * field first. No state is kept between calls.
 */
#include "Compat.h"

#include <QLocale>

#include <cmath>
#include <vector>

namespace zdb::compat {

namespace {

// Sign plus digit strings of a number, worked on as text so that rounding never meets binary
// fractions.
struct Decimal {
    bool negative = false;
    QString intDigits;   // no leading zeros; empty for zero
    QString fracDigits;  // as many as known
};

// Nothing is validated: characters other than a leading sign and the first point stay in the digit
// strings. "-007.50" gives negative, "7" and "50"; "0.5" gives an empty integer part.
Decimal parseDecimal(const QString& text) {
    Decimal d;
    QString t = text.trimmed();
    if (t.startsWith(u'-')) {
        d.negative = true;
        t.remove(0, 1);
    } else if (t.startsWith(u'+')) {
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(u'.');
    d.intDigits = dot < 0 ? t : t.left(dot);
    d.fracDigits = dot < 0 ? QString() : t.mid(dot + 1);
    qsizetype lead = 0;
    while (lead < d.intDigits.size() && d.intDigits[lead] == u'0') ++lead;
    d.intDigits.remove(0, lead);
    return d;
}

// Rounds to `places` decimals, half away from zero, on the decimal digits.
void roundDecimal(Decimal& d, int places) {
    // Afterwards fracDigits holds exactly `places` digits: a short fraction is padded with zeros,
    // a long one cut. The carry runs through integer and fraction digits together: 9.995 at 2
    // places joins to 999, rounds up to 1000 and splits into 10 and 00; 0.5 at 0 places starts
    // from no digits at all and gets a prepended 1.
    if (d.fracDigits.size() <= places) {
        d.fracDigits = d.fracDigits.leftJustified(places, u'0');
        return;
    }
    const bool up = d.fracDigits[places] >= u'5';
    QString digits = d.intDigits + d.fracDigits.left(places);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) digits.prepend(u'1');
    }
    d.fracDigits = digits.right(places);
    d.intDigits = digits.left(digits.size() - places);
    qsizetype lead = 0;
    while (lead < d.intDigits.size() && d.intDigits[lead] == u'0') ++lead;
    d.intDigits.remove(0, lead);
}

// True for an empty integer part and an all-zero or empty fraction, so -0.00 counts as zero and is
// printed without a sign.
bool isZero(const Decimal& d) {
    if (!d.intDigits.isEmpty()) return false;
    for (QChar c : d.fracDigits)
        if (c != u'0') return false;
    return true;
}

// One entry per mask character that is printed or holds a digit; FM leaves no token.
enum class Tok { Digit9, Digit0, Decimal, Group, Literal };
struct Token {
    Tok kind;
    QChar ch;  // the character to print for Decimal, Group and Literal
};

}  // namespace

QString decimalText(double value) {
    // NaN and infinities give "0".
    if (!std::isfinite(value)) return QStringLiteral("0");
    // 15 significant digits, as a double becomes a database decimal.
    QString s = QString::number(value, 'e', 14);
    const qsizetype e = s.indexOf(u'e');
    const int exp = s.mid(e + 1).toInt();
    QString mant = s.left(e);
    const bool neg = mant.startsWith(u'-');
    if (neg) mant.remove(0, 1);
    mant.remove(u'.');
    // mant holds 15 digits d0 d1 ... with the point after d0, scaled by 10^exp.
    QString out;
    const int pointPos = exp + 1;  // digits before the point
    if (pointPos <= 0) {
        out = QStringLiteral("0.") + QString(-pointPos, u'0') + mant;
    } else if (pointPos >= mant.size()) {
        out = mant + QString(pointPos - mant.size(), u'0');
    } else {
        out = mant.left(pointPos) + u'.' + mant.mid(pointPos);
    }
    if (out.contains(u'.')) {
        while (out.endsWith(u'0')) out.chop(1);
        if (out.endsWith(u'.')) out.chop(1);
    }
    // -0.0 trims to "0" and so loses its sign.
    if (neg && out != u"0") out.prepend(u'-');
    return out;
}

QString formatNumber(double value, const QString& mask, QChar decimalChar, QChar groupChar) {
    return formatNumber(decimalText(value), mask, decimalChar, groupChar);
}

QString formatNumber(const QString& decimalTextIn, const QString& maskIn, QChar decimalChar, QChar groupChar) {
    bool fm = false;
    std::vector<Token> tokens;
    int pre = 0, post = 0;
    bool seenPoint = false;
    int zeroPos = -1;  // first integer position (0-based) with a forced zero
    // FM is found anywhere in the mask and applies to the whole result. Only the first D or point
    // is the decimal mark; a later one is copied as a literal. pre and post count the digit
    // positions before and after it, and lower-case d and g count as D and G.
    for (qsizetype i = 0; i < maskIn.size(); ++i) {
        const QChar c = maskIn[i];
        const QChar u = c.toUpper();
        if (u == u'F' && i + 1 < maskIn.size() && maskIn[i + 1].toUpper() == u'M') {
            fm = true;
            ++i;
        } else if (c == u'9' || c == u'0') {
            tokens.push_back({c == u'9' ? Tok::Digit9 : Tok::Digit0, c});
            if (seenPoint) {
                ++post;
            } else {
                // zeroPos is the first 0 position of the integer part; every integer position from
                // it on prints 0 where the value has no digit. For the value 5, mask 0999 gives "
                // 0005", and mask 9990 gives 0 for a zero value.
                if (c == u'0' && zeroPos < 0) zeroPos = pre;
                ++pre;
            }
        } else if ((u == u'D' || c == u'.') && !seenPoint) {
            seenPoint = true;
            tokens.push_back({Tok::Decimal, u == u'D' ? decimalChar : QChar(u'.')});
        } else if (u == u'G' || c == u',') {
            tokens.push_back({Tok::Group, u == u'G' ? groupChar : QChar(u',')});
        } else {
            tokens.push_back({Tok::Literal, c});
        }
    }
    if (zeroPos < 0) zeroPos = pre;

    Decimal d = parseDecimal(decimalTextIn);
    roundDecimal(d, post);
    const bool zero = isZero(d);
    const bool negative = d.negative && !zero;
    // A value below 1 gets the integer digit 0 only when the mask has no decimals, or in fill mode
    // when it rounds to zero; otherwise a leading 0 comes only from a 0 position.
    if (d.intDigits.isEmpty() && (post == 0 || (fm && zero))) d.intDigits = QStringLiteral("0");

    QString out;
    // Example: 12345 with mask 999 gives " ###". The decimal mark is printed only when the mask
    // has decimals; otherwise a null character stands in its place and is removed afterwards.
    if (d.intDigits.size() > pre) {
        // Does not fit: every digit position shows "#".
        if (!fm) out += negative ? u'-' : u' ';
        else if (negative) out += u'-';
        for (const Token& t : tokens) {
            if (t.kind == Tok::Digit9 || t.kind == Tok::Digit0)
                out += u'#';
            else if (t.kind == Tok::Decimal)
                out += post > 0 ? t.ch : QChar();
            else
                out += t.ch;
        }
        out.remove(QChar());
        return out;
    }

    // lead counts the integer positions left of the value's first digit. They print as blanks, or
    // as 0 from zeroPos on, and print nothing in fill mode.
    const int lead = pre - static_cast<int>(d.intDigits.size());
    const QChar sign = negative ? QChar(u'-') : (fm ? QChar() : QChar(u' '));
    bool signDone = false;
    // The sign (a blank for positives unless FM) is written once, right before the first digit,
    // forced zero or decimal mark. The call after the loop covers a mask with none of these.
    auto putSign = [&] {
        if (!signDone && !sign.isNull()) out += sign;
        signDone = true;
    };
    bool started = false;
    int intPos = 0, fracPos = 0;
    bool inFraction = false;
    qsizetype lastKeep = -1;  // fill mode: the fraction is cut after the last digit worth keeping
    // fracDigits has exactly post digits and intDigits fits within lead, so both indexes stay in
    // range. With the default characters, 9G990D00 formats 1234.5 as " 1.234,50" and 0.5 as "
    // 0,50".
    for (const Token& t : tokens) {
        switch (t.kind) {
            case Tok::Digit9:
            case Tok::Digit0:
                if (!inFraction) {
                    if (intPos < lead) {
                        if (intPos >= zeroPos) {
                            putSign();
                            started = true;
                            out += u'0';
                        } else if (!fm) {
                            out += u' ';
                        }
                    } else {
                        putSign();
                        started = true;
                        out += d.intDigits[intPos - lead];
                    }
                    ++intPos;
                } else {
                    const QChar digit = d.fracDigits[fracPos++];
                    out += digit;
                    // In fill mode a 9 position holding 0 is not kept and a 0 position always is,
                    // while the decimal mark itself stays: for 12, FM999D99 gives "12," and
                    // FM999D09 gives "12,0".
                    if (t.kind == Tok::Digit0 || digit != u'0') lastKeep = out.size();
                }
                break;
            case Tok::Decimal:
                if (post == 0) break;
                putSign();
                inFraction = true;
                out += t.ch;
                lastKeep = out.size();
                break;
            case Tok::Group:
                // A group mark before the first digit becomes a blank, or nothing in fill mode.
                if (started)
                    out += t.ch;
                else if (!fm)
                    out += u' ';
                break;
            case Tok::Literal:
                out += t.ch;
                break;
        }
    }
    putSign();
    if (fm && inFraction && lastKeep >= 0) out.truncate(lastKeep);
    return out;
}

// The key is found case-insensitively, and the two characters after the blanks, = signs and an
// optional quote are read. "NLS_NUMERIC_CHARACTERS = '.,'" gives '.' as the decimal character and
// ',' as the group character. Fewer than two remaining characters return false and leave both
// outputs unchanged.
bool parseNumericCharacters(const QString& nls, QChar& decimalChar, QChar& groupChar) {
    const QString key = QStringLiteral("NLS_NUMERIC_CHARACTERS");
    const qsizetype k = nls.indexOf(key, 0, Qt::CaseInsensitive);
    if (k < 0) return false;
    qsizetype i = k + key.size();
    while (i < nls.size() && (nls[i] == u' ' || nls[i] == u'=')) ++i;
    if (i < nls.size() && (nls[i] == u'\'' || nls[i] == u'"')) ++i;
    if (i + 1 >= nls.size()) return false;
    decimalChar = nls[i];
    groupChar = nls[i + 1];
    return true;
}

// Fields are tried longest first, so HH24 wins over HH, and MONTH wins over MON and MM. Matching
// ignores case, except AM and PM, which match only in all upper or all lower case and print the
// hour's meridiem in that same case. Unmatched characters are copied.
QString formatDateTime(const QDateTime& dt, const QString& mask) {
    static const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
    static const char* const kDays[] = {"sunday",   "monday", "tuesday", "wednesday",
                                        "thursday", "friday", "saturday"};
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool fm = false;
    // Zero-pads to the width unless FM came before. Each field clears FM, so FM covers only the
    // next field: hour 7 gives 07 for HH24 and 7 for FMHH24.
    auto num = [&](int v, int width) {
        QString s = QString::number(v);
        if (!fm && s.size() < width) s = s.rightJustified(width, u'0');
        fm = false;
        out += s;
    };
    // Name in the case pattern of the mask: all upper, capitalised or all lower; padded to 9 for the long forms.
    auto name = [&](const QString& full, const QString& pattern, bool pad) {
        QString s = full;
        // The first two mask letters decide the case: an upper second letter upper-cases the whole
        // name, and otherwise an upper first letter capitalises it.
        if (pattern.size() > 1 && pattern[1].isUpper())
            s = s.toUpper();
        else if (pattern[0].isUpper())
            s[0] = s[0].toUpper();
        if (pad && !fm) s = s.leftJustified(9, u' ');
        fm = false;
        out += s;
    };
    const qsizetype n = mask.size();
    qsizetype i = 0;
    auto at = [&](const char* tok) {
        const qsizetype len = static_cast<qsizetype>(qstrlen(tok));
        return i + len <= n && QStringView(mask).mid(i, len).compare(QLatin1StringView(tok), Qt::CaseInsensitive) == 0;
    };
    while (i < n) {
        // Maps hours 0 and 12 to 12, and 13 to 1.
        const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        if (mask[i] == u'"') {
            // An unclosed quote copies the rest of the mask.
            const qsizetype end = mask.indexOf(u'"', i + 1);
            out += mask.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
        } else if (at("FM")) {
            fm = true;
            i += 2;
        } else if (at("HH24")) {
            num(time.hour(), 2);
            i += 4;
        } else if (at("HH12")) {
            num(hour12, 2);
            i += 4;
        } else if (at("HH")) {
            num(hour12, 2);
            i += 2;
        } else if (at("MI")) {
            num(time.minute(), 2);
            i += 2;
        } else if (at("SS")) {
            num(time.second(), 2);
            i += 2;
        } else if (at("YYYY")) {
            num(date.year(), 4);
            i += 4;
        } else if (at("YYY")) {
            num(date.year() % 1000, 3);
            i += 3;
        } else if (at("YY")) {
            num(date.year() % 100, 2);
            i += 2;
        } else if (at("Y")) {
            num(date.year() % 10, 1);
            i += 1;
        } else if (at("MONTH")) {
            name(QString::fromLatin1(kMonths[date.month() - 1]), mask.mid(i, 2), true);
            i += 5;
        } else if (at("MON")) {
            name(QString::fromLatin1(kMonths[date.month() - 1]).left(3), mask.mid(i, 2), false);
            i += 3;
        } else if (at("MM")) {
            num(date.month(), 2);
            i += 2;
        } else if (at("DAY")) {
            // Qt numbers weekdays from Monday 1 to Sunday 7; % 7 turns Sunday into 0 to index
            // kDays, and D prints Sunday as 1 through Saturday as 7.
            name(QString::fromLatin1(kDays[date.dayOfWeek() % 7]), mask.mid(i, 2), true);
            i += 3;
        } else if (at("DY")) {
            name(QString::fromLatin1(kDays[date.dayOfWeek() % 7]).left(3), mask.mid(i, 2), false);
            i += 2;
        } else if (at("DDD")) {
            num(date.dayOfYear(), 3);
            i += 3;
        } else if (at("DD")) {
            num(date.day(), 2);
            i += 2;
        } else if (at("D")) {
            num(date.dayOfWeek() % 7 + 1, 1);
            i += 1;
        } else if (mask.mid(i, 2) == u"AM" || mask.mid(i, 2) == u"PM") {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 2;
        } else if (mask.mid(i, 2) == u"am" || mask.mid(i, 2) == u"pm") {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 2;
        } else {
            out += mask[i];
            ++i;
        }
    }
    return out;
}

namespace {
// A length of 0 or less gives an empty string, and a longer text is cut to its first length
// characters on both sides. An empty pad text leaves a short text as it is. The pad text repeats
// and is cut: lpad of "7" to 4 with "ab" gives "aba7".
QString pad(const QString& s, qint64 length, const QString& padText, bool right) {
    if (length <= 0) return {};
    if (s.size() >= length) return s.left(length);
    if (padText.isEmpty()) return s;
    QString fill;
    const qint64 missing = length - s.size();
    while (fill.size() < missing) fill += padText;
    fill.truncate(missing);
    return right ? s + fill : fill + s;
}
}  // namespace

QString rpad(const QString& s, qint64 length, const QString& padText) { return pad(s, length, padText, true); }
QString lpad(const QString& s, qint64 length, const QString& padText) { return pad(s, length, padText, false); }

}  // namespace zdb::compat
