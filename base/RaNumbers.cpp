/*
 * Rounds long double values by one-character codes, rounds halves away from zero with a small
 * tolerance, reads text as a float with a default, and groups the integer digits of formatted
 * numbers. RoundByCode looks a code up in a table of scale factors and units. Codes that round
 * down or up first round the value to its own decimals through PrecisionCode, then apply RoundDown
 * or RoundUp at the code's scale. The globals hold shared grouping settings, of which
 * InsertThousands reads only ThousandsForKindA.
 */
#include "base/RaNumbers.h"
#include "base/RaFormat.h"

#include <cmath>

namespace base {

bool ThousandsForKindA = true;
QChar ThousandsKind = QLatin1Char('N');
QChar ThousandsSeparator = QLatin1Char('.');

namespace {

// Differences below this count as exact in RoundHalf and SnapToInteger.
constexpr long double kNearTolerance = 0.00001L;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

enum class TRoundKind { Nearest, Down, Up };

// The factor of a code is either f (an integer: x * f, rounded, / f) or
// the unit u (an integer: x / u, rounded, * u), so no inexact 0.2 enters.
struct TRoundingCode
{
    char code;
    TRoundKind kind;
    int scale;
    bool scaleIsUnit;
};

constexpr TRoundingCode kRoundingCodes[] = {
    {'1', TRoundKind::Nearest, 10, false},    {'2', TRoundKind::Nearest, 100, false},
    {'3', TRoundKind::Nearest, 5, false},     {'5', TRoundKind::Nearest, 2, false},
    {'A', TRoundKind::Nearest, 1, true},      {'B', TRoundKind::Nearest, 5, true},
    {'C', TRoundKind::Nearest, 10, true},     {'D', TRoundKind::Nearest, 50, true},
    {'E', TRoundKind::Nearest, 100, true},    {'F', TRoundKind::Nearest, 500, true},
    {'G', TRoundKind::Nearest, 1000, true},   {'H', TRoundKind::Nearest, 10000, false},
    {'I', TRoundKind::Nearest, 1000, false},  {'6', TRoundKind::Down, 10, false},
    {'P', TRoundKind::Up, 10, false},         {'7', TRoundKind::Down, 100, false},
    {'Q', TRoundKind::Up, 100, false},        {'8', TRoundKind::Down, 2, false},
    {'R', TRoundKind::Up, 2, false},          {'9', TRoundKind::Down, 1, true},
    {'S', TRoundKind::Up, 1, true},           {'J', TRoundKind::Down, 5, true},
    {'T', TRoundKind::Up, 5, true},           {'K', TRoundKind::Down, 10, true},
    {'U', TRoundKind::Up, 10, true},          {'L', TRoundKind::Down, 1000, false},
    {'V', TRoundKind::Up, 1000, false},       {'M', TRoundKind::Down, 10000, false},
    {'W', TRoundKind::Up, 10000, false},      {'N', TRoundKind::Down, 100, true},
    {'X', TRoundKind::Up, 100, true},
};

// Any code missing from the table rounds to the nearest tenth.
constexpr TRoundingCode kOtherCode = {'\0', TRoundKind::Nearest, 10, false};

const TRoundingCode& FindRoundingCode(QChar code)
{
    for (const TRoundingCode& entry : kRoundingCodes) {
        if (code == QLatin1Char(entry.code))
            return entry;
    }
    return kOtherCode;
}

// The nearest-value code that brings a value to its own decimals.
QChar PrecisionCode(int decimals)
{
    // Decimal counts other than 0, 1, 3 and 4 round to two decimals.
    switch (decimals) {
    case 0: return QLatin1Char('A');
    case 1: return QLatin1Char('1');
    case 3: return QLatin1Char('I');
    case 4: return QLatin1Char('H');
    default: return QLatin1Char('2');
    }
}

// Example: code '2' on 1.234 gives round(123.4) / 100 = 1.23; unit code 'D' on 1234 gives
// round(24.68) * 50 = 1250.
long double RoundScaled(const TRoundingCode& entry, long double x, long double (*round)(long double))
{
    const long double scale = entry.scale;
    return entry.scaleIsUnit ? round(x / scale) * scale : round(x * scale) / scale;
}

// Snaps a value that lies within the tolerance of an integer onto it, from
// either side: 0.29 * 100 may come out a hair below 29.
long double SnapToInteger(long double x)
{
    const long double nearest = RoundHalf(x);
    return std::fabs(x - nearest) < kNearTolerance ? nearest : x;
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == QLatin1Char(' '))
        ++first;
    while (end > first && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(first, end - first);
}

} // namespace

long double TextToFloatDef(const QString& text, long double defaultValue)
{
    // leading blanks are allowed, trailing ones are not
    long double value = 0.0L;
    if (text.endsWith(QLatin1Char(' ')) || !TryTextToFloat(text, value))
        return defaultValue;
    return value;
}

long double TextToFloat(const QString& text)
{
    return TextToFloatDef(text, 0.0L);
}

// Halves go away from zero: 2.5 gives trunc(4.0) - 1 = 3 and -2.5 gives -3. A value within the
// tolerance below a half also counts as one, so 2.4999999 gives 3 while 2.4 gives 2.
long double RoundHalf(long double x)
{
    if (x >= 0) {
        const long double r = std::trunc(x + 1.5L) - 1.0L;
        return std::fabs(x - r - 0.5L) < kNearTolerance ? r + 1.0L : r;
    }
    const long double r = std::trunc(x - 1.5L) + 1.0L;
    return std::fabs(x - r + 0.5L) < kNearTolerance ? r - 1.0L : r;
}

// Rounds toward plus infinity (-2.3 gives -2), after snapping so that 29.0000001 stays 29 instead
// of becoming 30.
long double RoundUp(long double x)
{
    x = SnapToInteger(x);
    const long double t = std::trunc(x);
    return x - t > 0 ? t + 1.0L : t;
}

// Rounds toward minus infinity (-2.3 gives -3), with the same snapping as RoundUp.
long double RoundDown(long double x)
{
    x = SnapToInteger(x);
    const long double t = std::trunc(x);
    return x - t < 0 ? t - 1.0L : t;
}

long double RoundByCode(QChar code, int decimals, long double x)
{
    const TRoundingCode& entry = FindRoundingCode(code);
    if (entry.kind == TRoundKind::Nearest)
        return RoundScaled(entry, x, RoundHalf);
    // Rounding to the value's own decimals first removes float noise. Example: code '6', 2
    // decimals, 1.29999999 becomes 1.3, then floor(13.0) / 10 = 1.3 rather than 1.2.
    const long double y = RoundByCode(PrecisionCode(decimals), decimals, x);
    return RoundScaled(entry, y, entry.kind == TRoundKind::Down ? RoundDown : RoundUp);
}

// Example with separator '.': "1234567.89" becomes "1234567,89", then separators go in at 4 and 1,
// giving "1.234.567,89". The decimal mark is rewritten to ',' only when the separator is not ','
// itself.
QString InsertThousands(const QString& text, QChar kind, QChar separator)
{
    const bool grouped = kind == QLatin1Char('@') || (kind == QLatin1Char('A') && ThousandsForKindA);
    if (!grouped)
        return text;
    QString work = TrimBlanks(text);
    QString sign;
    if (work.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        work.remove(0, 1);
    }
    qsizetype integerLength = work.size();
    for (qsizetype i = 0; i < work.size(); ++i) {
        if (!IsDigit(work[i]) && work[i] != QLatin1Char(' ')) {
            integerLength = i;
            if (separator != QLatin1Char(','))
                work[i] = QLatin1Char(',');
            break;
        }
    }
    for (qsizetype at = integerLength - 3; at > 0; at -= 3)
        work.insert(at, separator);
    const QString result = sign + work;
    // A result shorter than the input is padded on the left to the input's width; a longer one is
    // returned as it is, wider than the input.
    return result.size() < text.size() ? result.rightJustified(text.size(), QLatin1Char(' ')) : result;
}

} // namespace base
