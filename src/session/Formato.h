#pragma once

#include <QString>

// Numeric picture format, as the station writes numbers: "0" a digit always written (zero-filled), "#" a
// digit written only when significant, "." the decimal point, "," anywhere before it groups thousands,
// text in single or double quotes and any other character copied as it stands. The value is rounded half
// away from zero at the picture's decimals. Only the first section of a picture with ";" is used.
// The decimal and thousands characters are given, or the module's current ones.
QString FormatarNumero(const QString& picture, double valor, QChar separadorDecimal, QChar separadorMilhar);
QString FormatarNumero(const QString& picture, double valor);

// The module's number format: one for the whole module. The plant's regional format ("," decimal, "."
// thousands) unless a screen sets its own; the station screen uses "." and "," while it exists.
namespace FormatoNumerico {
struct Separadores {
    QChar decimal;
    QChar milhar;
};
inline constexpr Separadores kRegional{u',', u'.'};
inline constexpr Separadores kEstacao{u'.', u','};
Separadores Atual();
void Define(Separadores separadores);
}  // namespace FormatoNumerico
