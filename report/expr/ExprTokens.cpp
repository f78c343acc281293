/*
 * Reads the tokens of the expression language: number, text and list constants by scanning
 * characters, and references by decoding a prefix and a number or a name into a 0-based host index
 * whose value GetHostValue supplies. Each reader reports through `end` where it stopped, on errors
 * too, so callers can resume there.
 */
#include "report/expr/ExprTokens.h"

#include "base/RaFormat.h"
#include "report/expr/CalcHost.h"

#include <cmath>

namespace report {

bool IsExprDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsExprLetter(QChar c)
{
    return c.isLetter();
}

bool IsReferencePrefix(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('&') || c == QLatin1Char('@') || c == QLatin1Char('%');
}

// The scan only decides where the token ends, and the conversion works on the text as written. For
// "2E123" the exponent has three digits, so error 7 comes back with `end` after them. For "12ab"
// `end` stops at the "a" and error 7 comes back without `value` being touched.
quint16 ReadNumberConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end)
{
    const qsizetype n = text.size();
    qsizetype i = at;
    while (i < n && IsExprDigit(text[i]))
        ++i;
    if (i < n && text[i] == QLatin1Char('.'))
        for (++i; i < n && IsExprDigit(text[i]);)
            ++i;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        const qsizetype firstDigit = i;
        while (i < n && IsExprDigit(text[i]))
            ++i;
        const qsizetype digits = i - firstDigit;
        if (digits == 0 || digits > 2) {
            end = i;
            return ceBadNumber;
        }
    }
    end = i;
    if (i < n && (IsExprLetter(text[i]) || IsReferencePrefix(text[i])))
        return ceBadNumber;
    value.Kind = ckNumber;
    value.Text = text.mid(at, i - at);
    value.IsNull = false;
    long double number = 0;
    // A failed conversion becomes HUGE_VAL, so it takes the same path as an overflow: error 6 with
    // Number 0, while Kind, Text and IsNull have already been set.
    value.Number = base::TryTextToFloat(value.Text, number) ? double(number) : HUGE_VAL;
    if (!std::isfinite(value.Number)) { // hundreds of digits
        value.Number = 0;
        return ceDomain;
    }
    return ceOk;
}

namespace {

// The characters between `at` and the next `closing`; false without one.
bool ReadEnclosed(const QString& text, qsizetype at, QChar closing, QString& inner, qsizetype& end)
{
    // The search has no escape, so in "'it''s'" the text constant ends at the second apostrophe.
    // On failure `inner` is left as it was.
    const qsizetype found = text.indexOf(closing, at + 1);
    if (found < 0) {
        end = text.size();
        return false;
    }
    inner = text.mid(at + 1, found - at - 1);
    end = found + 1;
    return true;
}

} // namespace

quint16 ReadTextConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end)
{
    if (!ReadEnclosed(text, at, QLatin1Char('\''), value.Text, end))
        return ceOpenText;
    value.Kind = ckText;
    value.Number = LeadingNumber(value.Text);
    value.IsNull = false;
    return ceOk;
}

quint16 ReadListConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end)
{
    if (!ReadEnclosed(text, at, QLatin1Char(']'), value.Text, end))
        return ceOpenList;
    value.Kind = ckList;
    value.Number = 0;
    value.IsNull = false;
    return ceOk;
}

bool ReferenceFollows(const QString& text, qsizetype at)
{
    if (at + 1 >= text.size())
        return false;
    const QChar c = text[at + 1];
    return IsExprDigit(c) || IsExprLetter(c) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

quint16 ReadReference(const QString& text, qsizetype at, TCalcType& value, qsizetype& end)
{
    const qsizetype n = text.size();
    const QChar prefix = text[at];
    qsizetype i = at + 1;
    end = i;
    if (!ReferenceFollows(text, at))
        return ceNameNotFound;
    int number = 0;
    // At most three digits are taken, so "#1234" reads as #123 and leaves "4" for the caller.
    if (IsExprDigit(text[i])) {
        for (int digits = 0; digits < 3 && i < n && IsExprDigit(text[i]); ++digits, ++i)
            number = number * 10 + (text[i].unicode() - '0');
    } else if (IsExprLetter(text[i]) || text[i] == QLatin1Char('_')) {
        const qsizetype first = i;
        while (i < n && (IsExprLetter(text[i]) || IsExprDigit(text[i]) || text[i] == QLatin1Char('_')
                         || text[i] == QLatin1Char('$')))
            ++i;
        if (prefix != QLatin1Char('#') && prefix != QLatin1Char('@')) {
            end = i;
            return ceNameNotFound;
        }
        const qint32 index =
            LookupHostName(prefix == QLatin1Char('#') ? hcFieldIndex : hcFunctionIndex, text.mid(first, i - first));
        if (index < 0 || index > 0xFFFF - hcVariable) { // no host code beyond 16 bits
            end = i;
            return ceNameNotFound;
        }
        // The number is stored one higher so that names and digits share the subtraction below:
        // "#3" and a name at host index 2 both read host value 2.
        number = index + 1;
    }
    end = i;
    if (number == 0) // "#0" or a prefix followed by "$"
        return ceNameNotFound;
    // Any other prefix, such as "%", reads a variable.
    quint16 base = hcVariable;
    if (prefix == QLatin1Char('#'))
        base = hcField;
    else if (prefix == QLatin1Char('&'))
        base = hcParameter;
    else if (prefix == QLatin1Char('@'))
        base = hcFunction;
    GetHostValue(base, number - 1, value);
    return ceOk;
}

} // namespace report
