/*
 * Converts between version numbers and their short texts, in which the last decimal places are
 * carried by a letter. Parsing cleans the text, takes a trailing letter as a value from 0 to 25,
 * keeps only ASCII digits and points, rounds through RoundDecimals and then adds the letter as
 * letter/10^n. Formatting parses first and then writes the canonical text with WriteVersion,
 * falling back to the default when that fails. The number forms turn the value into text with
 * NumToTextDec and then reuse the text forms.
 */
#include "base/RaVersionText.h"

#include "base/RaCommon.h"
#include "base/RaNumbers.h"

namespace base {

namespace {

constexpr int kMaxTextLength = 5;
constexpr int kMaxInputLength = 10;
constexpr int kLastLetterValue = 'z' - 'a';

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return u >= 'a' && u <= 'z';
}

// Units of 1/10^n written with the given decimals (the places dropped are 0).
QString FixedText(qint64 units, quint8 n, int decimals)
{
    // The fraction is padded to n digits and then cut to the decimals kept: 5410 with n = 3 and 2
    // decimals gives "5" and "410", written "5.41".
    const qint64 scale = static_cast<qint64>(Pow10(n));
    QString text = QString::number(units / scale);
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(units % scale).rightJustified(n, QLatin1Char('0')).left(decimals);
    return text;
}

// The canonical text of a version number; false when it has none. Works on
// the whole count of 1/10^n so that no fraction is lost to rounding noise.
bool WriteVersion(long double v, quint8 n, QString& text)
{
    // Negative values, NaN, values from 10^12 upward and n above 12 are all refused.
    if (!(v >= 0) || v >= 1e12L || n > 12)
        return false;
    const qint64 q = static_cast<qint64>(Pow10(n));
    const qint64 total = static_cast<qint64>(RoundHalf(v * Pow10(n)));
    // From 10 upward, or with no decimals, all n places form the letter; below 10 only the last
    // place does. For 2011.017 with n = 3, total is 2011017, letter 17, units 2011000 and the text
    // "2011r"; for 5.417 the letter is 7, units 5410 and the text "5.41h".
    const bool whole = total >= 10 * q || n == 0;
    const qint64 letter = total % (whole ? q : 10);
    const qint64 units = total - letter;
    // A zero version is written without a letter, so its thousandths are lost.
    if (letter > kLastLetterValue || (units == 0 && letter != 0))
        return false;
    text = FixedText(units, n, whole ? 0 : n - 1);
    if (units != 0)
        text += QLatin1Char(static_cast<char>('a' + letter));
    // Over-long results count as unwritable: 12345.6 with n = 1 would give "12345g", which is six
    // characters.
    return text.size() <= kMaxTextLength;
}

} // namespace

long double Pow10(quint8 n)
{
    long double p = 1.0L;
    for (int i = 0; i < n; ++i)
        p *= 10.0L;
    return p;
}

// n from 0 to 4 rounds through RoundByCode with a code chosen for each n; larger n rounds half at
// the n-th decimal directly.
long double RoundDecimals(quint8 n, long double x)
{
    switch (n) {
    case 0: return RoundByCode(QLatin1Char('A'), n, x);
    case 1: return RoundByCode(QLatin1Char('1'), n, x);
    case 2: return RoundByCode(QLatin1Char('2'), n, x);
    case 3: return RoundByCode(QLatin1Char('I'), n, x);
    case 4: return RoundByCode(QLatin1Char('H'), n, x);
    default: return RoundHalf(x * Pow10(n)) / Pow10(n);
    }
}

long double ParseVersionText(const QString& text, quint8 n, long double defaultValue)
{
    // Only the first ten characters are read, and this cut happens before spaces are trimmed.
    QString work = text.left(kMaxInputLength);
    work.replace(QLatin1Char(','), QLatin1Char('.'));
    while (work.startsWith(QLatin1Char(' ')))
        work.remove(0, 1);
    while (work.endsWith(QLatin1Char(' ')))
        work.chop(1);
    int letter = -1;
    // A trailing letter of either case gives 0 for a up to 25 for z; it is taken off before the
    // digits are gathered.
    if (!work.isEmpty() && IsAsciiLetter(work.back())) {
        letter = work.back().toLower().unicode() - 'a';
        work.chop(1);
    }
    QString number;
    // Everything other than ASCII digits and points is dropped, so "v2.0b1" keeps "2.01".
    for (const QChar c : work) {
        if (c.isDigit() && c.unicode() < 128)
            number += c;
        else if (c == QLatin1Char('.'))
            number += c;
    }
    long double result = RoundDecimals(n, TextToFloat(number));
    // A zero number gets no letter, in line with WriteVersion, which writes zero without one.
    if (result != 0 && letter >= 0)
        result += letter / Pow10(n);
    // NaN fails the first test as well, so it also yields the default.
    if ((!(result > 0) || result > 2099) && defaultValue != 0)
        result = defaultValue;
    return RoundDecimals(n, result);
}

QString FormatVersionText(const QString& text, quint8 n, long double defaultValue)
{
    QString result;
    // A parsed value that cannot be written is replaced by the default, which is itself rounded to
    // n decimals first.
    if (WriteVersion(ParseVersionText(text, n, defaultValue), n, result))
        return result;
    if (defaultValue != 0 && WriteVersion(RoundDecimals(n, defaultValue), n, result))
        return result;
    return QString();
}

long double ParseVersionNumber(quint8 n, long double defaultValue, long double value)
{
    return ParseVersionText(NumToTextDec(n, value), n, defaultValue);
}

QString FormatVersionNumber(quint8 n, long double defaultValue, long double value)
{
    return FormatVersionText(NumToTextDec(n, value), n, defaultValue);
}

} // namespace base
