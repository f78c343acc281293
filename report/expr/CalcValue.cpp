/*
 * Clears value records and converts between numbers and texts for the expressions. LeadingNumber
 * scans the longest prefix shaped like a decimal number with '.' and an optional exponent, then
 * hands only that slice to base::TryTextToFloat. StrToFloatLoose first swaps one foreign separator
 * for the system one, then rejects any text outside a strict shape before calling
 * base::TryStrToFloat. Both turn infinities and NaN into 0.
 */
#include "report/expr/CalcValue.h"

#include "base/RaFormat.h"

#include <cmath>

namespace report {

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

void ClearCalcValue(TCalcType& value)
{
    value.Kind = ckNone;
    value.Number = 0;
    value.Text.clear();
    value.IsNull = false;
}

double FiniteOrZero(double number)
{
    return std::isfinite(number) ? number : 0.0;
}

QString NumberText(double number)
{
    return base::FloatToStr(FiniteOrZero(number));
}

double LeadingNumber(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only spaces are skipped; the slice handed on starts at the sign.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == QLatin1Char('.'))
        for (++i; i < n && IsDigit(text[i]); ++i)
            ++digits;
    // At least one digit is needed on either side of the point, so "-.x" and "." give 0.
    if (digits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        // The exponent joins only when a digit follows it, so "12e" and "12e+" read as 12.
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            end = j;
        }
    }
    long double value = 0;
    if (!base::TryTextToFloat(text.mid(start, end - start), value))
        return 0;
    return FiniteOrZero(double(value));
}

double StrToFloatLoose(const QString& input)
{
    const base::TFormatSettings& settings = base::SystemFormatSettings();
    const QChar separator = settings.DecimalSeparator;
    QString text = input;
    // Only the first foreign separator is swapped: under ',' the text "1.5" becomes "1,5", while
    // "1.234.5" keeps a dot and is rejected below.
    if (separator == QLatin1Char(',')) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            text[dot] = QLatin1Char(',');
    } else if (separator == QLatin1Char('.')) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma >= 0)
            text[comma] = QLatin1Char('.');
    }
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char(' '))
        ++first;
    text.remove(0, first);
    // ".5" and "+5" fail here, since the first character must be a digit or '-'.
    if (text.isEmpty() || !(IsDigit(text[0]) || text[0] == QLatin1Char('-')))
        return 0;
    if (text == QLatin1String("-") || text == QString(separator))
        return 0;

    bool seenSeparator = false;
    bool seenExponent = false;
    int afterExponent = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-')) {
            // A minus is accepted only first or right after an E: "1E-5" passes, while "1-5" gives
            // 0.
            const bool afterE = i > 0 && (text[i - 1] == QLatin1Char('E') || text[i - 1] == QLatin1Char('e'));
            if (i != 0 && !afterE)
                return 0;
            continue;
        }
        if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
            if (seenExponent)
                return 0;
            seenExponent = true;
            continue;
        }
        if (c == separator) {
            if (seenSeparator)
                return 0;
            seenSeparator = true;
        } else if (!IsDigit(c)) {
            return 0;
        }
        // Every digit or separator after the E counts, so "1E123" gives 0 while "1E-05" passes.
        if (seenExponent && ++afterExponent > 2)
            return 0;
    }
    long double value = 0;
    if (!base::TryStrToFloat(text, value, settings))
        return 0;
    return FiniteOrZero(double(value));
}

} // namespace report
