#pragma once

#include <QDateTime>
#include <QString>

namespace zdb::compat {

// The number and date masks of the station's SQL (TO_CHAR), the same on every backend.
// Numbers: 9 0 D G . , and the FM fill-mode prefix; D and G take the session's decimal and group
// characters (by default "," and "." as in the plant's locale). Other characters are copied.
// The value is rounded half away from zero at the mask's decimal places; a value that does not fit
// comes out as "#" in every digit position.
QString formatNumber(const QString& decimalText, const QString& mask, QChar decimalChar = u',',
                     QChar groupChar = u'.');
QString formatNumber(double value, const QString& mask, QChar decimalChar = u',', QChar groupChar = u'.');

// Reads the NLS_NUMERIC_CHARACTERS='dg' clause of TO_CHAR's third argument. Returns false when the
// text holds no such clause.
bool parseNumericCharacters(const QString& nls, QChar& decimalChar, QChar& groupChar);

// Dates: YYYY YYY YY Y MM DDD DD D HH24 HH12 HH MI SS AM PM am pm, MONTH Month month MON Mon mon,
// DAY Day day DY Dy dy; FM before a field drops its padding; "quoted text" is copied.
QString formatDateTime(const QDateTime& dt, const QString& mask);

// Decimal text of a double as the database keeps it (15 significant digits, no exponent).
QString decimalText(double value);

// Oracle RPAD/LPAD: pads to the length with the pad text, or cuts the text to the length.
QString rpad(const QString& s, qint64 length, const QString& pad = QStringLiteral(" "));
QString lpad(const QString& s, qint64 length, const QString& pad = QStringLiteral(" "));

}  // namespace zdb::compat
