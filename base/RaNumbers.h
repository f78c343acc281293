// Numbers of record fields: text to number, the rounding of amounts by
// their rounding codes and thousands separators in count displays.
#pragma once

#include <QChar>
#include <QString>

namespace base {

// Whether numbers of kind "A" get thousands separators; the browse export
// clears it while it writes a file.
extern bool ThousandsForKindA;
// The engine's own thousands settings for its counters: kind "N" means
// none, so nothing changes them.
extern QChar ThousandsKind;
extern QChar ThousandsSeparator;

// Clears or sets ThousandsForKindA for its lifetime, then restores it.
class TThousandsForKindAGuard
{
public:
    explicit TThousandsForKindAGuard(bool value) : m_previous(ThousandsForKindA) { ThousandsForKindA = value; }
    ~TThousandsForKindAGuard() { ThousandsForKindA = m_previous; }
    TThousandsForKindAGuard(const TThousandsForKindAGuard&) = delete;
    TThousandsForKindAGuard& operator=(const TThousandsForKindAGuard&) = delete;

private:
    bool m_previous;
};

// The value when the whole text converts: leading blanks, a sign, digits
// with "." as decimal point and an exponent; anything else gives the
// default. Never the locale.
long double TextToFloatDef(const QString& text, long double defaultValue);
long double TextToFloat(const QString& text);

// Integer rounding; values within 0.00001 of the half (RoundHalf) or of an
// integer (RoundUp, RoundDown) count as lying on it.
long double RoundHalf(long double x);
long double RoundUp(long double x);
long double RoundDown(long double x);

// Rounds to the unit of a rounding code: "1" 0.1, "2" 0.01, "3" 0.2, "5" 0.5,
// "A" 1, "B" 5, "C" 10, "D" 50, "E" 100, "F" 500, "G" 1000, "H" 0.0001,
// "I" 0.001 to the nearest; "6"-"9", "J"-"N" down and "P"-"X" up; any other
// code to the nearest 0.1. Down and up first round to the value's own
// decimals.
long double RoundByCode(QChar code, int decimals, long double x);

// Groups the integer digits by three for kind "@", and for kind "A" while
// ThousandsForKindA is on; other kinds leave the text as it is.
QString InsertThousands(const QString& text, QChar kind, QChar separator);

} // namespace base
