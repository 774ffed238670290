#pragma once

#include <QString>

// Numeric picture format, as the station writes numbers: "0" a digit always written (zero-filled), "#" a
// digit written only when significant, "." the decimal point, "," anywhere before it groups thousands,
// text in single or double quotes and any other character copied as it stands. The value is rounded half
// away from zero at the picture's decimals. Only the first section of a picture with ";" is used.
// The decimal and thousands characters are the station's ("." and "," while the station screen is open).
QString FormatarNumero(const QString& picture, double valor, QChar separadorDecimal = u'.', QChar separadorMilhar = u',');
