// Version texts such as "2011r": a number with n decimals whose last places
// are written as a lower-case letter ("a" for 0, "b" for 1, ... "z" for 25).
// From 10 upwards all n decimals form the letter (2011.017 is "2011r"),
// below 10 only the last one does (5.417 is "5.41h").
#pragma once

#include <QString>
#include <QtGlobal>

namespace base {

long double Pow10(quint8 n);
// x rounded to n decimals by the rounding codes of amounts.
long double RoundDecimals(quint8 n, long double x);

// The number of a version text (up to 10 characters; "," counts as "."),
// rounded to n decimals. A value not above 0 or above 2099 gives the
// default unless the default is 0.
long double ParseVersionText(const QString& text, quint8 n, long double defaultValue);
// The canonical text (at most 5 characters) of a version given as text. A
// version that has no such text (its letter would lie beyond "z", or the
// text would be longer) is written as the default, and as an empty text
// when the default is 0 or cannot be written either.
QString FormatVersionText(const QString& text, quint8 n, long double defaultValue);

// The same for a version given as a number, written with n decimals first.
long double ParseVersionNumber(quint8 n, long double defaultValue, long double value);
QString FormatVersionNumber(quint8 n, long double defaultValue, long double value);

} // namespace base
