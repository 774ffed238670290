/*
 * Formats a number by a picture in three passes. First the picture is split into digit, point and
 * literal tokens while the decimals are counted. Next the absolute value is rounded and written
 * with "." as its decimal point. Last, integer digits fill the placeholders right to left and
 * fraction digits fill them left to right. The separators are process-wide atomics, initialised
 * from the regional format.
 */
#include "Formato.h"

#include "db/Compat.h"

#include <atomic>
#include <cmath>

namespace {

struct Token {
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text;
};

}  // namespace

namespace FormatoNumerico {
namespace {
std::atomic<char16_t> g_decimal{kRegional.decimal.unicode()};
std::atomic<char16_t> g_milhar{kRegional.milhar.unicode()};
}  // namespace
Separadores Atual() {
    return {QChar(g_decimal.load()), QChar(g_milhar.load())};
}
void Define(Separadores s) {
    g_decimal.store(s.decimal.unicode());
    g_milhar.store(s.milhar.unicode());
}
}  // namespace FormatoNumerico

QString FormatarNumero(const QString& picture, double valor) {
    const FormatoNumerico::Separadores s = FormatoNumerico::Atual();
    return FormatarNumero(picture, valor, s.decimal, s.milhar);
}

QString FormatarNumero(const QString& pictureIn, double valor, QChar sepDecimal, QChar sepMilhar) {
    // Only the first section.
    QString picture;
    {
        QChar quote;
        // Quotes are tracked so that a ";" inside quoted text does not end the first section.
        for (QChar c : pictureIn) {
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                picture += c;
                continue;
            }
            if (c == u'\'' || c == u'"') quote = c;
            if (c == u';') break;
            picture += c;
        }
    }
    std::vector<Token> tokens;
    bool grouping = false;
    bool seenPoint = false;
    int decimals = 0, fracZeros = 0;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (c == u'\'' || c == u'"') {
            // An unclosed quote makes the rest of the picture literal text. i then jumps to the
            // closing quote, or to the end.
            const qsizetype end = picture.indexOf(c, i + 1);
            const QString lit = picture.mid(i + 1, (end < 0 ? picture.size() : end) - i - 1);
            tokens.push_back({Token::Literal, lit});
            i = end < 0 ? picture.size() : end;
        } else if (c == u'0' || c == u'#') {
            tokens.push_back({c == u'0' ? Token::Zero : Token::Hash, {}});
            if (seenPoint) {
                ++decimals;
                // fracZeros records the position of the last "0" after the point. "0.0#0" gives
                // decimals 3 and fracZeros 3; "0.0##" gives decimals 3 and fracZeros 1.
                if (c == u'0') fracZeros = decimals;
            }
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            tokens.push_back({Token::Point, {}});
        } else if (c == u',' && !seenPoint) {
            grouping = true;
        } else {
            tokens.push_back({Token::Literal, QString(c)});
        }
    }

    // The digits of the rounded value.
    QString text = zdb::compat::formatNumber(
        std::fabs(valor),
        QStringLiteral("FM") + QString(40, u'9') +
            (decimals > 0 ? QStringLiteral("D") + QString(decimals, u'0') : QString()),
        u'.', u',');
    QString intDigits = text.section(u'.', 0, 0);
    QString fracDigits = decimals > 0 ? text.section(u'.', 1, 1) : QString();
    // A zero integer part is cleared, so "#.##" turns 0.5 into ".5". A "0" placeholder restores
    // the zero through minDigits.
    if (intDigits == u"0") intDigits.clear();
    // The minus sign appears only when some digit survived rounding, so -0.004 with "0.00" prints
    // "0.00", not "-0.00".
    const bool negative = valor < 0 && (!intDigits.isEmpty() || fracDigits.count(u'0') != fracDigits.size());

    // Fraction: trailing digits that only "#" asked for are dropped when zero.
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(u'0')) fracDigits.chop(1);

    // Integer placeholders, counted from the picture; from the first "0" on, zeros fill.
    std::vector<size_t> intSlots;
    int firstZero = -1;
    for (size_t t = 0; t < tokens.size() && tokens[t].kind != Token::Point; ++t) {
        if (tokens[t].kind == Token::Zero || tokens[t].kind == Token::Hash) {
            if (tokens[t].kind == Token::Zero && firstZero < 0) firstZero = static_cast<int>(intSlots.size());
            intSlots.push_back(t);
        }
    }
    // minDigits counts the placeholders from the first "0" up to the point. "#,#00" has four slots
    // with the first zero at index 2, so 5 becomes "05".
    const int minDigits = firstZero < 0 ? 0 : static_cast<int>(intSlots.size()) - firstZero;
    while (intDigits.size() < minDigits) intDigits.prepend(u'0');
    if (grouping && intDigits.size() > 3) {
        QString g;
        for (qsizetype i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (intDigits.size() - i) % 3 == 0) g += sepMilhar;
            g += intDigits[i];
        }
        intDigits = g;
    }

    // Place the integer digits right to left; what does not fit goes at the leftmost placeholder.
    std::vector<QString> fill(tokens.size());
    qsizetype pos = intDigits.size();
    // With "#,##0" and 1234567, the grouped text "1,234,567" fills the last slots with "7", "6"
    // and ",5". The leftmost slot then takes "1,234", because surplus digits all go there.
    for (size_t k = intSlots.size(); k-- > 0;) {
        if (pos <= 0) break;
        if (k == 0) {
            fill[intSlots[k]] = intDigits.left(pos);
            pos = 0;
        } else {
            // A thousands separator travels with the digit before it.
            qsizetype take = 1;
            if (pos >= 2 && intDigits[pos - 2] == sepMilhar && grouping) take = 2;
            fill[intSlots[k]] = intDigits.mid(pos - take, take);
            pos -= take;
        }
    }
    QString out;
    if (negative) out += u'-';
    size_t fracIndex = 0;
    bool afterPoint = false;
    for (size_t t = 0; t < tokens.size(); ++t) {
        switch (tokens[t].kind) {
            case Token::Literal:
                out += tokens[t].text;
                break;
            case Token::Point:
                afterPoint = true;
                // The decimal separator is written only when fraction digits remain, so "0.##"
                // turns 3 into "3", not "3.".
                if (!fracDigits.isEmpty()) out += sepDecimal;
                break;
            case Token::Zero:
            case Token::Hash:
                if (!afterPoint) {
                    out += fill[t];
                } else {
                    if (fracIndex < static_cast<size_t>(fracDigits.size()))
                        out += fracDigits[static_cast<qsizetype>(fracIndex)];
                    // fracIndex advances even past the last surviving digit, so "#" places left
                    // over after dropped zeros print nothing.
                    ++fracIndex;
                }
                break;
        }
    }
    return out;
}
