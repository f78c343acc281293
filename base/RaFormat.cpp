/*
 * Formats numbers, dates and times as text and reads them back, with separators, names and
 * patterns taken from a TFormatSettings. A number first becomes a TDigits, the shortest decimal
 * digits that read back as the value, which RoundDigits cuts half away from zero. FloatToStrF lays
 * those digits out in general, exponent or fixed form, while FormatFloat splits a mask into
 * sections, tokenizes and analyses one, rounds for it and lets TMaskWriter fill its places.
 * TDateWriter walks a pattern's letter runs and expands named formats of the settings at most two
 * levels deep; TDateScanner reads dates and times left to right and rewinds a part it cannot
 * finish. CzechFormatSettings is built once, and SystemFormatSettings is one shared, changeable
 * copy of it.
 */
#include "base/RaFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace base {

namespace {

// ---- Decimal digits of a value ----

// A value as 0.d1d2d3... x 10^exponent, without leading or trailing zero
// digits; zero has no digits.
struct TDigits
{
    // The sign is kept apart from the digits, so a value rounded to zero still carries it; SignFor
    // prints "-" only while digits remain, which keeps "-0" out of the text.
    bool negative = false;
    std::string digits;
    // Digits "12345" with exponent 3 are 0.12345 x 10^3 = 123.45; digits "15" with exponent -2 are
    // 0.0015.
    int exponent = 0;

    bool IsZero() const { return digits.empty(); }
};

// What a long double holds beyond a double is noise of the arithmetic.
constexpr int kMaxPrecision = 18;

// Restores the no-trailing-zero form that IsZero and the digit counts rely on; an emptied number
// gets exponent 0, so every zero is stored alike.
void StripTrailingZeros(TDigits& number)
{
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits.empty())
        number.exponent = 0;
}

// Keeps `keep` significant digits, a half going away from zero.
void RoundDigits(TDigits& number, int keep)
{
    if (keep >= int(number.digits.size()))
        return;
    // A negative keep asks for a place above the first digit, so the value becomes zero: 0.0004
    // (digits "4", exponent -3) kept to two decimals gives keep -1.
    if (keep < 0) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    // Only the first dropped digit decides, judged on the shortest digits and not the binary
    // value: "2675" kept to 3 sees '5' and rounds up to "268".
    const bool up = number.digits[size_t(keep)] >= '5';
    number.digits.resize(size_t(keep));
    if (up) {
        // Carry: trailing nines fall away and the digit before them goes up, so "1299" kept to 3
        // becomes "13".
        while (!number.digits.empty() && number.digits.back() == '9')
            number.digits.pop_back();
        // All digits were nines: 9.99 (digits "999", exponent 1) kept to 2 becomes "1" with
        // exponent 2, that is 10; 0.6 kept to 0 gives 1 the same way.
        if (number.digits.empty()) {
            number.digits = "1";
            ++number.exponent;
        } else {
            ++number.digits.back();
        }
    }
    StripTrailingZeros(number);
}

// Reads the "-d.ddde+xx" of std::to_chars' scientific form.
TDigits FromScientific(const char* p, const char* end)
{
    TDigits number;
    if (p < end && *p == '-') {
        number.negative = true;
        ++p;
    }
    // Collects the mantissa digits without the point: "-1.5e-03" gives negative and "15".
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            number.digits += *p;
    int exponent = 0;
    // Steps over the 'e' and a '+'; a '-' stays for std::from_chars to read.
    if (p < end && ++p < end && *p == '+')
        ++p;
    std::from_chars(p, end, exponent);
    // The text's d.ddd x 10^e is 0.dddd x 10^(e+1), so "-1.5e-03" ends with exponent -2.
    number.exponent = exponent + 1;
    // Zero prints as "0e+00"; clearing its digit makes it the empty zero, whose exponent
    // StripTrailingZeros then resets.
    if (number.digits == "0")
        number.digits.clear();
    StripTrailingZeros(number);
    return number;
}

// The shortest digits that read back as the same value: those of the
// double when the value is one (so 2.675 stays 2.675), else those of the
// long double cut to 18 digits.
TDigits ShortestDigits(long double value)
{
    char buffer[64];
    const double asDouble = double(value);
    // True when the value survives a trip through double, as any value that came from a double
    // does.
    const bool isDouble = static_cast<long double>(asDouble) == value;
    constexpr auto scientific = std::chars_format::scientific;
    // Scientific form without a precision gives the fewest digits that read back as the same value
    // of the type printed.
    const std::to_chars_result r = isDouble ? std::to_chars(buffer, buffer + sizeof buffer, asDouble, scientific)
                                            : std::to_chars(buffer, buffer + sizeof buffer, value, scientific);
    TDigits number = FromScientific(buffer, r.ptr);
    // A long double's shortest digits can run past 18 significant digits; they are rounded to
    // kMaxPrecision.
    if (!isDouble)
        RoundDigits(number, kMaxPrecision);
    return number;
}

// Called only for values that are not finite: NaN prints "NAN", anything else is an infinity
// signed by its value.
QString SpecialText(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The digits before the point, zeros filling places past the last digit: digits "12" with exponent
// 4 give "1200"; a value below 1 gives an empty string.
QString IntegerDigits(const TDigits& number)
{
    if (number.exponent <= 0)
        return QString();
    QString text = QString::fromLatin1(number.digits.substr(0, size_t(number.exponent)));
    return text.leftJustified(number.exponent, QLatin1Char('0'));
}

// The digits after the point: digits "15" with exponent -2 get two leading zeros, "0015"; a whole
// number gives an empty string.
QString FractionDigits(const TDigits& number)
{
    if (number.exponent >= int(number.digits.size()))
        return QString();
    if (number.exponent >= 0)
        return QString::fromLatin1(number.digits.substr(size_t(number.exponent)));
    return QString(-number.exponent, QLatin1Char('0')) + QString::fromLatin1(number.digits);
}

QString Grouped(const QString& digits, QChar separator)
{
    if (separator.isNull())
        return digits;
    QString text = digits;
    // Inserts the separator every three digits from the right, never in front: "1234567" becomes
    // "1 234 567".
    for (qsizetype i = text.size() - 3; i > 0; i -= 3)
        text.insert(i, separator);
    return text;
}

// Integer part (at least "0"), then the separator and exactly `decimals`
// decimals when there are any.
QString FixedBody(const TDigits& number, int decimals, QChar decimalSeparator, QChar thousandSeparator)
{
    QString integer = IntegerDigits(number);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString text = Grouped(integer, thousandSeparator);
    // Callers round to exponent plus decimals first, so the fraction is never longer than
    // `decimals` and the padding only adds zeros: 2.5 with 3 decimals gives "2.500".
    if (decimals > 0)
        text += decimalSeparator + FractionDigits(number).leftJustified(decimals, QLatin1Char('0'));
    return text;
}

QString SignFor(const TDigits& number)
{
    return number.negative && !number.IsZero() ? QStringLiteral("-") : QString();
}

// At least minDigits digits; '-' for a negative exponent, '+' for the others only with plusSign: 5
// with 2 and plusSign gives "+05".
QString ExponentText(int exponent, int minDigits, bool plusSign)
{
    const QString sign = exponent < 0 ? QStringLiteral("-") : plusSign ? QStringLiteral("+") : QString();
    return sign + QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
}

// ---- FloatToStrF ----

QString GeneralText(TDigits number, int precision, int exponentDigits, const TFormatSettings& settings)
{
    // Rounding comes first so the choice of form sees the rounded exponent.
    RoundDigits(number, precision);
    if (number.IsZero())
        return QStringLiteral("0");
    // Exponent form when the integer part needs more than `precision` places or the value is below
    // 0.0001: with precision 15, 1e15 (exponent 16) prints "1E15" and 0.00001 (exponent -4)
    // "1E-5", while 0.0001 stays fixed.
    if (number.exponent > precision || number.exponent < -3) {
        QString mantissa = QString(QLatin1Char(number.digits[0]));
        if (number.digits.size() > 1)
            mantissa += settings.DecimalSeparator + QString::fromLatin1(number.digits.substr(1));
        // The printed exponent belongs to d.ddd, one below TDigits' 0.ddd exponent.
        return SignFor(number) + mantissa + QLatin1Char('E') + ExponentText(number.exponent - 1, exponentDigits, false);
    }
    QString text = IntegerDigits(number);
    if (text.isEmpty())
        text = QStringLiteral("0");
    const QString fraction = FractionDigits(number);
    if (!fraction.isEmpty())
        text += settings.DecimalSeparator + fraction;
    return SignFor(number) + text;
}

QString ExponentForm(TDigits number, int precision, int exponentDigits, const TFormatSettings& settings)
{
    RoundDigits(number, precision);
    // The mantissa shows exactly `precision` digits, zero-padded: 1234.5 with precision 3 and 2
    // exponent digits gives "1,23E+03" under the Czech settings.
    const QString mantissa = QString::fromLatin1(number.digits).leftJustified(precision, QLatin1Char('0'));
    QString text = SignFor(number) + mantissa.left(1);
    if (precision > 1)
        text += settings.DecimalSeparator + mantissa.mid(1);
    // Zero has no exponent of its own and prints E+00.
    const int exponent = number.IsZero() ? 0 : number.exponent - 1;
    return text + QLatin1Char('E') + ExponentText(exponent, exponentDigits, true);
}

QString CurrencyText(const QString& body, bool negative, const TFormatSettings& settings)
{
    // '$' stands for the currency string and '1' for the number; other characters are copied.
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negativeForms[] = {"($1)",  "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",  "1-$",   "1$-",
                                                "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // The settings' format numbers index these tables modulo their length; the Czech settings pick
    // "1 $" and "-1 $".
    const char* form = negative ? negativeForms[settings.NegCurrFormat % 16] : positive[settings.CurrencyFormat % 4];
    QString text;
    for (const char* c = form; *c; ++c) {
        if (*c == '$')
            text += settings.CurrencyString;
        else if (*c == '1')
            text += body;
        else
            text += QLatin1Char(*c);
    }
    return text;
}

QString FixedText(TDigits number, TFloatFormat format, int precision, int decimals, const TFormatSettings& settings)
{
    // Rounds to the requested decimals but not past `precision` significant digits: 123456.789
    // with precision 4 and 2 decimals keeps "1235", written as 123500 with two zero decimals.
    RoundDigits(number, std::min(precision, number.exponent + decimals));
    // An integer part longer than `precision` goes to exponent form, with the decimals, up to 4,
    // as exponent digits.
    if (number.exponent > precision)
        return ExponentForm(number, precision, std::min(decimals, 4), settings);
    // Only ffFixed leaves out the thousands separator.
    const QChar grouping = format == ffFixed ? QChar() : settings.ThousandSeparator;
    const QString body = FixedBody(number, decimals, settings.DecimalSeparator, grouping);
    const bool negative = number.negative && !number.IsZero();
    if (format == ffCurrency)
        return CurrencyText(body, negative, settings);
    return (negative ? QStringLiteral("-") : QString()) + body;
}

// ---- FormatFloat ----

struct TMaskToken
{
    // The first four kinds must stay in the order of the characters "0#.," that TokenizeMask
    // indexes to make them.
    enum TKind { Zero, Hash, Point, Comma, Exponent, Literal } kind;
    QString text;          // Literal; Exponent: "E" or "e"
    bool plusSign = false; // Exponent
    int digits = 0;        // Exponent: least number of digits
};

struct TMaskLayout
{
    std::vector<TMaskToken> tokens;
    int intCount = 0;   // digit places before the point
    int decCount = 0;   // digit places after it
    int minInt = 0;     // integer digits always shown (from the first "0")
    int minDec = 0;     // decimals always shown (up to the last "0")
    bool grouping = false;
    bool scientific = false;
};

QStringList SplitSections(const QString& mask)
{
    // Splits at ';' outside quotes into at most three sections, for positive, negative and zero
    // values; quotes stay in the text for TokenizeMask, and "0;(0);-;x" keeps "0", "(0)" and "-"
    // only.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            if (sections.size() == 3)
                break;
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

void AddLiteral(std::vector<TMaskToken>& tokens, const QString& text)
{
    // Neighbouring literal characters merge into one token.
    if (!tokens.empty() && tokens.back().kind == TMaskToken::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({TMaskToken::Literal, text});
}

// Reads "E+00" at i; false when the E is plain text.
bool ReadExponentToken(const QString& section, qsizetype& i, std::vector<TMaskToken>& tokens)
{
    // An E counts as an exponent only when a sign follows it.
    if (i + 1 >= section.size() || (section[i + 1] != QLatin1Char('+') && section[i + 1] != QLatin1Char('-')))
        return false;
    TMaskToken token{TMaskToken::Exponent, QString(section[i])};
    token.plusSign = section[i + 1] == QLatin1Char('+');
    i += 2;
    // Each '0' after the sign adds one least digit, up to 4: "E+00" asks for two digits and a '+',
    // "e-0" for one digit and a sign only when negative.
    for (; i < section.size() && section[i] == QLatin1Char('0'); ++i)
        token.digits = std::min(token.digits + 1, 4);
    tokens.push_back(token);
    return true;
}

std::vector<TMaskToken> TokenizeMask(const QString& section)
{
    std::vector<TMaskToken> tokens;
    bool afterExponent = false;
    qsizetype i = 0;
    while (i < section.size()) {
        const QChar c = section[i];
        // Quoted text is copied without its quotes; an unclosed quote runs to the section's end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            AddLiteral(tokens, section.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Only the first exponent counts; every character after it, digit places too, becomes
        // literal text.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !afterExponent
            && ReadExponentToken(section, i, tokens)) {
            afterExponent = true;
            continue;
        }
        // A character outside Latin-1 converts to 0 and so matches no kind.
        const char kinds[] = {'0', '#', '.', ','};
        const char* kind = std::find(kinds, kinds + 4, c.toLatin1());
        if (afterExponent || kind == kinds + 4)
            AddLiteral(tokens, QString(c));
        else
            tokens.push_back({TMaskToken::TKind(kind - kinds), QString()});
        ++i;
    }
    return tokens;
}

TMaskLayout AnalyseMask(const QString& section)
{
    TMaskLayout layout;
    layout.tokens = TokenizeMask(section);
    bool afterPoint = false;
    int firstIntZero = -1;
    // Counts digit places on each side of the first point; a later point changes nothing.
    // "#,##0.00" gives 4 integer and 2 decimal places, grouping, minInt 1 and minDec 2.
    for (const TMaskToken& t : layout.tokens) {
        const bool zero = t.kind == TMaskToken::Zero;
        if (t.kind == TMaskToken::Point) {
            afterPoint = true;
        } else if (t.kind == TMaskToken::Comma) {
            layout.grouping = true;
        } else if (t.kind == TMaskToken::Exponent) {
            layout.scientific = true;
        } else if ((zero || t.kind == TMaskToken::Hash) && !afterPoint) {
            if (zero && firstIntZero < 0)
                firstIntZero = layout.intCount;
            ++layout.intCount;
        } else if (zero || t.kind == TMaskToken::Hash) {
            ++layout.decCount;
            if (zero)
                layout.minDec = layout.decCount;
        }
    }
    // minInt counts places from the first integer '0' to the point, so "#00" shows at least two
    // digits.
    layout.minInt = firstIntZero < 0 ? 0 : layout.intCount - firstIntZero;
    return layout;
}

// The digits a mask shows: integer part, decimals and the exponent.
struct TMaskNumber
{
    bool zero = true;
    QString integer;
    QString fraction;
    int exponent = 0;
};

TMaskNumber RoundForMask(long double value, const TMaskLayout& layout)
{
    TDigits number = ShortestDigits(value);
    TMaskNumber result;
    if (layout.scientific) {
        // Scientific: the digit places give the significant digits, at least one; 12345 under
        // "0.00E+00" keeps "123" and shows integer "1", fraction "23" and exponent 5 - 1 = 4.
        RoundDigits(number, std::max(layout.intCount + layout.decCount, 1));
        const QString digits = QString::fromLatin1(number.digits);
        if (!number.IsZero())
            result.integer = digits.left(layout.intCount).leftJustified(layout.intCount, QLatin1Char('0'));
        result.fraction = digits.mid(layout.intCount);
        result.exponent = number.IsZero() ? 0 : number.exponent - layout.intCount;
    } else {
        // Fixed: rounds to decCount decimals, so 2.675 under "0.00" (digits "2675", exponent 1)
        // keeps 3 digits, integer "2" and fraction "68".
        RoundDigits(number, number.exponent + layout.decCount);
        result.integer = IntegerDigits(number);
        result.fraction = FractionDigits(number);
    }
    // Tested after rounding, so 0.001 under "0.00" counts as zero and FormatFloat can switch to
    // the zero section.
    result.zero = number.IsZero();
    return result;
}

// Writes the mask's tokens in order from the rounded number; layout, number and settings are held
// by reference and must outlive the writer.
class TMaskWriter
{
public:
    // Integer digits get leading zeros up to minInt; decimals show as far as the rounded fraction
    // goes but at least to minDec, so "0.0#" writes 1 as "1.0" and 1.25 as "1.25".
    TMaskWriter(const TMaskLayout& layout, const TMaskNumber& number, const TFormatSettings& settings)
        : m_layout(layout), m_number(number), m_settings(settings),
          m_integer(number.integer.rightJustified(layout.minInt, QLatin1Char('0'))),
          m_shownDecimals(std::max(int(number.fraction.size()), layout.minDec))
    {
    }

    QString Write(bool minus)
    {
        m_text = minus ? QStringLiteral("-") : QString();
        for (const TMaskToken& t : m_layout.tokens)
            WriteToken(t);
        return m_text;
    }

private:
    // Digit `pos` counted from the right of the integer part, with the
    // thousands separator that follows it.
    void WriteIntegerDigit(int pos)
    {
        m_text += m_integer[m_integer.size() - 1 - pos];
        // A separator follows each digit whose position is a nonzero multiple of three, falling
        // before each lower group: "1234567" writes 1, separator, 234, separator, 567.
        if (m_layout.grouping && pos > 0 && pos % 3 == 0 && !m_settings.ThousandSeparator.isNull())
            m_text += m_settings.ThousandSeparator;
    }

    // The digits from the highest down to `lowest`.
    void WriteIntegerDigitsDownTo(int lowest)
    {
        for (int pos = int(m_integer.size()) - 1; pos >= lowest; --pos)
            WriteIntegerDigit(pos);
    }

    void WriteDigitPlace()
    {
        if (m_afterPoint) {
            // A place past the shown decimals writes nothing, dropping trailing '#' places; a
            // shown place past the fraction writes '0'.
            const int j = m_decIndex++;
            if (j < m_shownDecimals)
                m_text += j < m_number.fraction.size() ? m_number.fraction[j] : QChar(u'0');
            return;
        }
        // pos counts the mask's integer places from the right, 0 next to the point.
        const int pos = m_layout.intCount - 1 - m_intIndex++;
        if (pos == m_layout.intCount - 1)
            WriteIntegerDigitsDownTo(pos + 1); // digits beyond the mask's places
        // A '#' place above the number's digits writes nothing; '0' places have digits from the
        // minInt padding, so 5 under "000" is "005".
        if (pos < m_integer.size())
            WriteIntegerDigit(pos);
    }

    void WriteToken(const TMaskToken& t)
    {
        switch (t.kind) {
        case TMaskToken::Zero:
        case TMaskToken::Hash:
            WriteDigitPlace();
            break;
        case TMaskToken::Point:
            if (m_afterPoint)
                break;
            m_afterPoint = true;
            // A mask without integer places still shows the integer part: 12.5 under ".00" gives
            // "12.50".
            if (m_layout.intCount == 0)
                WriteIntegerDigitsDownTo(0);
            // No separator when no decimal is shown: 3 under "0.##" is "3".
            if (m_shownDecimals > 0)
                m_text += m_settings.DecimalSeparator;
            break;
        // Commas print nothing; they only turn on grouping in WriteIntegerDigit.
        case TMaskToken::Comma:
            break;
        case TMaskToken::Exponent:
            m_text += t.text + ExponentText(m_number.exponent, t.digits, t.plusSign);
            break;
        case TMaskToken::Literal:
            m_text += t.text;
            break;
        }
    }

    const TMaskLayout& m_layout;
    const TMaskNumber& m_number;
    const TFormatSettings& m_settings;
    const QString m_integer;
    const int m_shownDecimals;
    QString m_text;
    bool m_afterPoint = false;
    int m_intIndex = 0;
    int m_decIndex = 0;
};

int SectionFor(long double value, const QStringList& sections)
{
    // A negative value takes the second section when it has text, zero the third; otherwise, and
    // for missing or empty sections, the first.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return 1;
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return 2;
    return 0;
}

// ---- Dates and times ----

const QDate kZeroDate(1899, 12, 30);

struct TDateTimeParts
{
    QDate date;
    QTime time;
};

// Twelve-hour when an am/pm marker appears from the hour on in the same pattern: "hh:nn am/pm"
// counts, "am/pm hh" does not.
bool TwelveHourClock(const QString& pattern, qsizetype from)
{
    const QString rest = pattern.mid(from);
    return rest.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
           || rest.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
           || rest.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// Pads with zeros to the width but never cuts: 123 at width 2 stays "123".
QString Padded(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Writes a pattern into m_text in one pass; the value and settings are held by reference.
class TDateWriter
{
public:
    TDateWriter(const TDateTimeParts& value, const TFormatSettings& settings) : m_value(value), m_settings(settings) {}

    QString Write(const QString& pattern)
    {
        // An empty pattern means "c": short date plus long time unless midnight.
        Append(pattern.isEmpty() ? QStringLiteral("c") : pattern, 0);
        return m_text;
    }

private:
    void Append(const QString& pattern, int depth)
    {
        qsizetype i = 0;
        while (i < pattern.size())
            i = AppendAt(pattern, i, depth);
    }

    // Nested formats go two levels deep, so a format naming itself ends.
    void AppendNested(const QString& pattern, int depth)
    {
        if (depth < 2)
            Append(pattern, depth + 1);
    }

    qsizetype AppendAt(const QString& pattern, qsizetype i, int depth)
    {
        const QChar c = pattern[i];
        // Quoted text is copied without the quotes; an unclosed quote runs to the pattern's end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            m_text += pattern.mid(i + 1, end - i - 1);
            return end + 1;
        }
        // '/' and ':' print the settings' date and time separators; a null separator prints
        // nothing.
        if (c == QLatin1Char('/') || c == QLatin1Char(':')) {
            const QChar separator = c == QLatin1Char('/') ? m_settings.DateSeparator : m_settings.TimeSeparator;
            if (!separator.isNull())
                m_text += separator;
            return i + 1;
        }
        // Characters other than ASCII letters are copied; toLatin1 gives 0 for those outside
        // Latin-1.
        const char letter = c.toUpper().toLatin1();
        if (letter < 'A' || letter > 'Z') {
            m_text += c;
            return i + 1;
        }
        if (letter == 'A')
            return AppendAmPm(pattern, i);
        qsizetype end = i + 1;
        // A run of one letter in any mix of case is one token whose length picks the variant: "mM"
        // counts as 2.
        while (end < pattern.size() && pattern[end].toUpper() == c.toUpper())
            ++end;
        // An m run right after an h run means minutes: in "hh:mm" the ':' leaves m_lastToken at
        // 'H', so mm prints minutes, while "dd.mm" prints the month.
        const char token = letter == 'M' && m_lastToken == 'H' ? 'N' : letter;
        m_lastToken = token;
        // Letters naming no token, such as x, are copied as they stand.
        if (!AppendToken(token, int(end - i), pattern, i, depth))
            m_text += pattern.mid(i, end - i);
        return end;
    }

    bool AppendToken(char token, int count, const QString& pattern, qsizetype at, int depth)
    {
        const QDate& d = m_value.date;
        const QTime& t = m_value.time;
        switch (token) {
        // One or two y print the last two digits, more the year padded to four.
        case 'Y': m_text += count <= 2 ? Padded(d.year() % 100, 2) : Padded(d.year(), 4); return true;
        case 'M': AppendMonth(count); return true;
        case 'D': AppendDay(count, depth); return true;
        case 'H': AppendHour(count, TwelveHourClock(pattern, at)); return true;
        // One letter prints unpadded, two or more pad to two digits; z pads milliseconds to three.
        case 'N': m_text += Padded(t.minute(), count >= 2 ? 2 : 1); return true;
        case 'S': m_text += Padded(t.second(), count >= 2 ? 2 : 1); return true;
        case 'Z': m_text += Padded(t.msec(), count >= 2 ? 3 : 1); return true;
        // t expands ShortTimeFormat, tt and longer LongTimeFormat.
        case 'T': AppendNested(count >= 2 ? m_settings.LongTimeFormat : m_settings.ShortTimeFormat, depth); return true;
        case 'C': AppendShortDateTime(depth); return true;
        default: return false;
        }
    }

    void AppendMonth(int count)
    {
        const int month = m_value.date.month();
        const size_t index = size_t(month - 1);
        // m and mm print the number with one or two digits, mmm the short name, longer runs the
        // long name; PartsOf keeps the month valid for the index.
        if (count <= 2)
            m_text += Padded(month, count);
        else
            m_text += count == 3 ? m_settings.ShortMonthNames[index] : m_settings.LongMonthNames[index];
    }

    void AppendDay(int count, int depth)
    {
        // Qt numbers Monday 1 to Sunday 7, so modulo 7 makes Sunday 0 and each day-name list must
        // begin with Sunday, as the Czech ones do.
        const size_t weekday = size_t(m_value.date.dayOfWeek() % 7); // Sunday first
        // d and dd the day number, ddd and dddd the day names, ddddd the short date format, longer
        // runs the long date format.
        switch (count) {
        case 1:
        case 2: m_text += Padded(m_value.date.day(), count); break;
        case 3: m_text += m_settings.ShortDayNames[weekday]; break;
        case 4: m_text += m_settings.LongDayNames[weekday]; break;
        case 5: AppendNested(m_settings.ShortDateFormat, depth); break;
        default: AppendNested(m_settings.LongDateFormat, depth); break;
        }
    }

    void AppendHour(int count, bool twelveHours)
    {
        int hour = m_value.time.hour();
        // Hours 0 and 12 both print as 12; 13 prints as 1.
        if (twelveHours)
            hour = hour % 12 == 0 ? 12 : hour % 12;
        m_text += Padded(hour, count >= 2 ? 2 : 1);
    }

    void AppendShortDateTime(int depth)
    {
        AppendNested(m_settings.ShortDateFormat, depth);
        const QTime& t = m_value.time;
        // The time is added only when hours, minutes or seconds are nonzero; milliseconds alone do
        // not count.
        if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
            m_text += QLatin1Char(' ');
            AppendNested(m_settings.LongTimeFormat, depth);
        }
    }

    // "am/pm" and "a/p" copy the pattern's own letters; "ampm" the settings'.
    qsizetype AppendAmPm(const QString& pattern, qsizetype i)
    {
        // Set so that an m after the marker reads as the month.
        m_lastToken = 'A';
        const bool pm = m_value.time.hour() >= 12;
        const auto at = [&](const char* word) {
            return pattern.mid(i, qsizetype(strlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        if (at("am/pm")) {
            // Copies the pattern's own letters and their case: "AM/PM" writes "PM" from noon on.
            m_text += pattern.mid(pm ? i + 3 : i, 2);
            return i + 5;
        }
        if (at("a/p")) {
            m_text += pattern[pm ? i + 2 : i];
            return i + 3;
        }
        if (at("ampm")) {
            m_text += pm ? m_settings.TimePMString : m_settings.TimeAMString;
            return i + 4;
        }
        // A lone a is plain text.
        m_text += pattern[i];
        return i + 1;
    }

    const TDateTimeParts& m_value;
    const TFormatSettings& m_settings;
    QString m_text;
    char m_lastToken = 0;
};

TDateTimeParts PartsOf(const QDateTime& value)
{
    // date() and time() keep a wall-clock time that local time lacks (the
    // hour skipped in spring); the time zone plays no part.
    const QDate date = value.date();
    const QTime time = value.time();
    // An invalid date stands as kZeroDate and an invalid time as midnight, so writer and number
    // conversion get valid parts.
    return {date.isValid() ? date : kZeroDate, time.isValid() ? time : QTime(0, 0)};
}

// Reads dates and times from left to right; each Scan... moves on only when
// it read something.
class TDateScanner
{
public:
    TDateScanner(const QString& text, const TFormatSettings& settings) : m_text(text), m_settings(settings) {}

    // Trailing blanks are allowed; only spaces count as blanks.
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos == m_text.size();
    }

    void Restart() { m_pos = 0; }

    bool ScanDate(QDate& date)
    {
        const qsizetype start = m_pos;
        if (!ScanDateParts(date)) {
            m_pos = start;
            return false;
        }
        return true;
    }

    bool ScanTime(QTime& time)
    {
        const qsizetype start = m_pos;
        if (!ScanTimeParts(time)) {
            m_pos = start;
            return false;
        }
        return true;
    }

private:
    enum TDateOrder { DMY, MDY, YMD };

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(' '))
            ++m_pos;
    }

    // A null character never matches, so settings without a separator accept no separated parts.
    bool ScanChar(QChar c)
    {
        if (c.isNull() || m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // One to four digits; a longer run is read to its end and refused.
    bool ScanNumber(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        // ASCII digits only: QChar::isDigit also accepts other scripts' digits.
        while (m_pos < m_text.size() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128) {
            // Digits past the fourth still advance the position but no longer change the value, so
            // a long run cannot overflow.
            if (digits < 4)
                value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++digits;
            ++m_pos;
        }
        return digits > 0 && digits <= 4;
    }

    bool ScanWord(const QString& word)
    {
        // An empty word never matches, so empty am/pm strings in the settings do not match
        // everywhere.
        if (word.isEmpty() || m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        m_pos += word.size();
        return true;
    }

    // -1 without an am/pm text, else 0 or 12.
    int ScanAmPm()
    {
        SkipBlanks();
        // The settings' strings are tried before the English AM and PM, all ignoring case.
        if (ScanWord(m_settings.TimeAMString) || ScanWord(QStringLiteral("AM")))
            return 0;
        if (ScanWord(m_settings.TimePMString) || ScanWord(QStringLiteral("PM")))
            return 12;
        return -1;
    }

    // The first Y, M or D letter of the short date format decides: "d.M.yyyy" gives DMY, and a
    // format with none reads as DMY.
    TDateOrder DateOrder() const
    {
        for (const QChar c : m_settings.ShortDateFormat) {
            const QChar u = c.toUpper();
            if (u == QLatin1Char('Y'))
                return YMD;
            if (u == QLatin1Char('M'))
                return MDY;
            if (u == QLatin1Char('D'))
                return DMY;
        }
        return DMY;
    }

    bool ScanDateParts(QDate& date)
    {
        SkipBlanks();
        int n[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        const QChar separator = m_settings.DateSeparator;
        // A date needs at least two numbers joined by the date separator.
        if (!ScanNumber(n[0], digits[0]) || !ScanChar(separator) || !ScanNumber(n[1], digits[1]))
            return false;
        bool hasYear = false;
        if (ScanChar(separator)) {
            const qsizetype afterSeparator = m_pos;
            hasYear = ScanNumber(n[2], digits[2]);
            // A separator with no year after it is accepted: "1.2." under DMY reads as 1 February
            // of the current year.
            if (!hasYear && m_pos != afterSeparator)
                return false; // too many digits
        }
        const int currentYear = QDate::currentDate().year();
        int year = currentYear, month, day, yearDigits = 4;
        const TDateOrder order = DateOrder();
        // Without a year the current one is used and the two numbers are day and month by the
        // order; YMD then reads month first.
        if (!hasYear) {
            month = order == DMY ? n[1] : n[0];
            day = order == DMY ? n[0] : n[1];
        } else {
            // The year is the first number under YMD and the third otherwise.
            const int yearAt = order == YMD ? 0 : 2;
            year = n[yearAt];
            yearDigits = digits[yearAt];
            month = order == DMY ? n[1] : order == MDY ? n[0] : n[1];
            day = order == DMY ? n[0] : order == MDY ? n[1] : n[2];
        }
        // A year typed with one or two digits, "05" included, goes through the century window; a
        // missing year stays the current one.
        if (yearDigits <= 2)
            year = ExpandTwoDigitYear(year, m_settings.TwoDigitYearCenturyWindow, currentYear);
        // Years outside 1..9999 and impossible days such as 31.4 are refused.
        if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
            return false;
        date = QDate(year, month, day);
        return true;
    }

    // The milliseconds as a decimal fraction of the second: ",5" is 500.
    bool ScanMilliseconds(int& msec)
    {
        // ",05" gives 50; four or more digits are refused.
        int digits = 0;
        if (!ScanNumber(msec, digits) || digits > 3)
            return false;
        for (; digits < 3; ++digits)
            msec *= 10;
        return true;
    }

    bool ScanTimeParts(QTime& time)
    {
        // An am/pm text may stand before the hour or after the time; -1 means none was read yet.
        int baseHour = ScanAmPm();
        SkipBlanks();
        int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
        if (!ScanNumber(hour, digits))
            return false;
        // Minutes and seconds each come only after the one before; milliseconds follow the seconds
        // after the decimal separator.
        if (ScanChar(m_settings.TimeSeparator)) {
            if (!ScanNumber(minute, digits))
                return false;
            if (ScanChar(m_settings.TimeSeparator)) {
                if (!ScanNumber(second, digits))
                    return false;
                if (ScanChar(m_settings.DecimalSeparator) && !ScanMilliseconds(msec))
                    return false;
            }
        }
        if (baseHour < 0)
            baseHour = ScanAmPm();
        if (baseHour >= 0) {
            // With am/pm the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
            if (hour == 0 || hour > 12)
                return false;
            hour = hour % 12 + baseHour;
        }
        // Hours above 23 and minutes or seconds above 59 are refused here.
        if (!QTime::isValid(hour, minute, second, msec))
            return false;
        time = QTime(hour, minute, second, msec);
        return true;
    }

    const QString& m_text;
    const TFormatSettings& m_settings;
    qsizetype m_pos = 0;
};

// The number of a text in the plain form std::from_chars reads ("-0.5e3"),
// or false when the text is no number.
bool PlainNumberText(const QString& text, QChar decimalSeparator, std::string& plain)
{
    // Only spaces are trimmed, at both ends; thousands separators are not accepted.
    qsizetype i = 0, end = text.size();
    while (i < end && text[i] == QLatin1Char(' '))
        ++i;
    while (end > i && text[end - 1] == QLatin1Char(' '))
        --end;
    const auto isDigit = [&](qsizetype k) { return k < end && text[k].unicode() >= '0' && text[k].unicode() <= '9'; };
    const auto copyDigits = [&](qsizetype& k) {
        const qsizetype first = k;
        for (; isDigit(k); ++k)
            plain += char(text[k].unicode());
        return int(k - first);
    };
    // A '+' is dropped, a '-' copied.
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            plain += '-';
        ++i;
    }
    plain += '0'; // makes ".5" and "5." readable without changing the value
    int digits = copyDigits(i);
    // The settings' decimal separator becomes '.'; with a null separator no fraction is read.
    if (i < end && !decimalSeparator.isNull() && text[i] == decimalSeparator) {
        plain += '.';
        digits += copyDigits(++i);
    }
    // At least one digit on either side of the separator: "," or "-" alone is no number; the count
    // leaves out the '0' put in front.
    if (digits == 0)
        return false;
    // An exponent needs digits: "1e" and "1e+" are refused.
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        plain += 'e';
        if (++i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            plain += char(text[i++].unicode());
        if (copyDigits(i) == 0)
            return false;
    }
    // Anything left after the number, such as "1,5 Kč", makes the text no number.
    return i == end;
}

TFormatSettings MakeCzechSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    // A no-break space groups the thousands.
    s.ThousandSeparator = QChar(0x00A0);
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("d.M.yyyy");
    s.LongDateFormat = QStringLiteral("d. mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("h:nn");
    s.LongTimeFormat = QStringLiteral("h:nn:ss");
    s.TimeAMString = QStringLiteral("dop.");
    s.TimePMString = QStringLiteral("odp.");
    s.ShortMonthNames = {QStringLiteral("led"), QStringLiteral("úno"), QStringLiteral("bře"), QStringLiteral("dub"),
                         QStringLiteral("kvě"), QStringLiteral("čvn"), QStringLiteral("čvc"), QStringLiteral("srp"),
                         QStringLiteral("zář"), QStringLiteral("říj"), QStringLiteral("lis"), QStringLiteral("pro")};
    s.LongMonthNames = {QStringLiteral("leden"),  QStringLiteral("únor"),     QStringLiteral("březen"),
                        QStringLiteral("duben"),  QStringLiteral("květen"),   QStringLiteral("červen"),
                        QStringLiteral("červenec"), QStringLiteral("srpen"),  QStringLiteral("září"),
                        QStringLiteral("říjen"),  QStringLiteral("listopad"), QStringLiteral("prosinec")};
    s.ShortDayNames = {QStringLiteral("ne"), QStringLiteral("po"), QStringLiteral("út"), QStringLiteral("st"),
                       QStringLiteral("čt"), QStringLiteral("pá"), QStringLiteral("so")};
    s.LongDayNames = {QStringLiteral("neděle"),  QStringLiteral("pondělí"), QStringLiteral("úterý"),
                      QStringLiteral("středa"),  QStringLiteral("čtvrtek"), QStringLiteral("pátek"),
                      QStringLiteral("sobota")};
    s.CurrencyString = QStringLiteral("Kč");
    // "1 $" and "-1 $" of CurrencyText's tables: 1234.5 as ffCurrency with 2 decimals reads "1
    // 234,50 Kč".
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.CurrencyDecimals = 2;
    // Two-digit years fall within the 100 years starting 50 years before the current one.
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

void SetFixedFormatSettings(TFormatSettings& settings, const QString& dateFormat, const QString& timeFormat)
{
    // Starts from a default TFormatSettings, so every field not set here keeps its default.
    settings = TFormatSettings();
    settings.ShortDateFormat = dateFormat;
    settings.LongDateFormat = dateFormat;
    settings.ShortTimeFormat = timeFormat;
    settings.LongTimeFormat = timeFormat;
    settings.DateSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char(':');
    settings.DecimalSeparator = QLatin1Char('.');
    settings.TwoDigitYearCenturyWindow = TwoDigitYearWindow();
}

qint64 ToInt64(long double whole)
{
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    // The negated test also catches NaN; -2^63 is in range, 2^63 is not.
    if (!(whole >= -limit && whole < limit))
        throw EInvalidOp();
    return static_cast<qint64>(whole);
}

} // namespace

// ---- Settings ----

const TFormatSettings& CzechFormatSettings()
{
    // Built once, on first use, and never changed.
    static const TFormatSettings settings = MakeCzechSettings();
    return settings;
}

TFormatSettings& SystemFormatSettings()
{
    // One process-wide copy made on first call; changes through this reference reach every later
    // caller, not CzechFormatSettings.
    static TFormatSettings settings = CzechFormatSettings();
    return settings;
}

void SetShortFormatSettings(TFormatSettings& settings)
{
    // The mm follows a d run, so it prints the month; nn prints minutes.
    SetFixedFormatSettings(settings, QStringLiteral("dd.mm.yy"), QStringLiteral("hh:nn"));
}

void SetLongFormatSettings(TFormatSettings& settings)
{
    SetFixedFormatSettings(settings, QStringLiteral("dd.mm.yyyy"), QStringLiteral("hh:nn:ss"));
}

int TwoDigitYearWindow()
{
    // Makes ExpandTwoDigitYear's threshold, currentYear - window, equal 1935, so two-digit years
    // read as 1935 to 2034.
    return QDate::currentDate().year() - 1935;
}

int ExpandTwoDigitYear(int year, int window, int currentYear)
{
    // The year is put into the threshold's century and moved a century on when below the
    // threshold: with threshold 1935, 34 gives 1934 and then 2034, while 35 gives 1935.
    const int threshold = currentYear - window;
    int result = year + threshold / 100 * 100;
    // A window of 0 or less never moves the year on.
    if (window > 0 && result < threshold)
        result += 100;
    return result;
}

// ---- Numbers ----

QString FormatFixedDigits(long double value, int decimals)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    // Decimals are held to 0..100, with '.' and no grouping whatever the settings: -0.004 with 2
    // decimals rounds to zero and prints "0.00" unsigned.
    decimals = std::clamp(decimals, 0, 100);
    TDigits number = ShortestDigits(value);
    RoundDigits(number, number.exponent + decimals);
    return SignFor(number) + FixedBody(number, decimals, QLatin1Char('.'), QChar());
}

QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    precision = std::clamp(precision, 1, kMaxPrecision);
    const TDigits number = ShortestDigits(value);
    switch (format) {
    // For general and exponent forms `digits` is the least number of exponent digits, 0..4; for
    // the others it is the decimals, 0..18.
    case ffGeneral: return GeneralText(number, precision, std::clamp(digits, 0, 4), settings);
    case ffExponent: return ExponentForm(number, precision, std::clamp(digits, 0, 4), settings);
    default: return FixedText(number, format, precision, std::clamp(digits, 0, kMaxPrecision), settings);
    }
}

QString FloatToStr(long double value, const TFormatSettings& settings)
{
    // 0.1 + 0.2, whose shortest digits are 30000000000000004, rounds at 15 digits to "3" and
    // prints "0,3" under the Czech settings.
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FormatFloat(const QString& mask, long double value, const TFormatSettings& settings)
{
    if (mask.isEmpty())
        return FloatToStr(value, settings);
    if (!std::isfinite(value))
        return SpecialText(value);
    const QStringList sections = SplitSections(mask);
    // Chosen by the value before rounding; the zero check below may change it.
    int section = SectionFor(value, sections);
    TMaskLayout layout = AnalyseMask(sections[section]);
    // Without an exponent, values of 10^18 or more fall back to the general form.
    if (!layout.scientific && std::fabs(value) >= 1e18L)
        return FloatToStr(value, settings);
    TMaskNumber number = RoundForMask(value, layout);
    // A value rounding to zero is written by the zero section when it has text: -0.01 under
    // "0.0;(0.0);nula" gives "nula"; without it, the first section writes "0.0" unsigned.
    if (number.zero && section != SectionFor(0, sections)) {
        section = SectionFor(0, sections);
        layout = AnalyseMask(sections[section]);
        number = RoundForMask(0, layout);
    }
    // Only the first section gets a '-': the negative section carries its own marks, such as the
    // brackets of "(0.0)".
    const bool minus = value < 0 && section == 0 && !number.zero;
    return TMaskWriter(layout, number, settings).Write(minus);
}

bool TryStrToFloat(const QString& text, long double& value, const TFormatSettings& settings)
{
    std::string plain;
    if (!PlainNumberText(text, settings.DecimalSeparator, plain))
        return false;
    long double result = 0;
    const std::from_chars_result r = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    // An exponent too large for long double sets ec; infinite results are refused too.
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(result))
        return false;
    // The output changes only on success.
    value = result;
    return true;
}

long double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    long double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' není platné číslo").arg(text));
    return value;
}

long double StrToFloatDef(const QString& text, long double defaultValue, const TFormatSettings& settings)
{
    long double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

bool TryTextToFloat(const QString& text, long double& value)
{
    // A default TFormatSettings with '.' as decimal separator, so the reading ignores the system
    // settings.
    TFormatSettings settings;
    settings.DecimalSeparator = QLatin1Char('.');
    return TryStrToFloat(text, value, settings);
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

bool TryStrToInt(const QString& text, int& value)
{
    // Leading spaces and one sign are allowed; trailing blanks are not.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    const QString rest = text.mid(i);
    QString digits = rest;
    // '$' or "0x" in any case after the sign selects hexadecimal: "-$10" is -16.
    if (rest.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits = rest.mid(1);
    } else if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = rest.mid(2);
    }
    for (const QChar c : digits)
        if (!c.isDigit() && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false; // also refuses the sign and blanks QString's reader would take
    bool ok = false;
    const qint64 magnitude = digits.toLongLong(&ok, base);
    const qint64 signedValue = negative ? -magnitude : magnitude;
    // Empty digits, as in "0x" or "+", and values outside int are refused; reading the magnitude
    // as qint64 lets "-2147483648" fit.
    if (!ok || digits.isEmpty() || signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    value = int(signedValue);
    return true;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

qint64 Round(long double value)
{
    // NaN throws EInvalidOp; values past qint64 throw from ToInt64.
    if (std::isnan(value))
        throw EInvalidOp();
    long double whole = std::floor(value);
    const long double rest = value - whole; // exact
    // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, rest 0.5)
    // gives -2.
    if (rest > 0.5L || (rest == 0.5L && std::fmod(whole, 2.0L) != 0))
        whole += 1;
    return ToInt64(whole);
}

qint64 Trunc(long double value)
{
    if (std::isnan(value))
        throw EInvalidOp();
    // Toward zero: -1.7 gives -1.
    return ToInt64(std::trunc(value));
}

long double Frac(long double value)
{
    // Keeps the value's sign: -1.25 gives -0.25.
    return value - std::trunc(value);
}

// ---- Dates and times ----

QString FormatDateTime(const QString& pattern, const QDateTime& value, const TFormatSettings& settings)
{
    const TDateTimeParts parts = PartsOf(value);
    return TDateWriter(parts, settings).Write(pattern);
}

QString DateToStr(const QDate& date, const TFormatSettings& settings)
{
    // ddddd writes the short date format.
    return FormatDateTime(QStringLiteral("ddddd"), QDateTime(date, QTime(0, 0)), settings);
}

QString TimeToStr(const QTime& time, const TFormatSettings& settings)
{
    // tt writes the long time format.
    return FormatDateTime(QStringLiteral("tt"), QDateTime(kZeroDate, time), settings);
}

QString DateTimeToStr(const QDateTime& value, const TFormatSettings& settings)
{
    return FormatDateTime(QString(), value, settings);
}

bool TryStrToDate(const QString& text, QDate& date, const TFormatSettings& settings)
{
    TDateScanner scanner(text, settings);
    QDate read;
    // The whole text must be one date, optionally surrounded by spaces.
    if (!scanner.ScanDate(read) || !scanner.AtEnd())
        return false;
    date = read;
    return true;
}

bool TryStrToTime(const QString& text, QTime& time, const TFormatSettings& settings)
{
    TDateScanner scanner(text, settings);
    QTime read;
    if (!scanner.ScanTime(read) || !scanner.AtEnd())
        return false;
    time = read;
    return true;
}

bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& settings)
{
    TDateScanner scanner(text, settings);
    QDate date = kZeroDate;
    QTime time(0, 0);
    // A date may stand alone, meaning midnight, or be followed by a time; text without a leading
    // date is read as a time on kZeroDate.
    if (scanner.ScanDate(date)) {
        if (!scanner.AtEnd() && (!scanner.ScanTime(time) || !scanner.AtEnd()))
            return false;
    } else {
        // Back to the start before reading a time alone.
        scanner.Restart();
        if (!scanner.ScanTime(time) || !scanner.AtEnd())
            return false;
    }
    value = QDateTime(date, time);
    return true;
}

QDate StrToDate(const QString& text, const TFormatSettings& settings)
{
    QDate date;
    // Throws EConvertError naming the text; StrToTime and StrToDateTime do the same.
    if (!TryStrToDate(text, date, settings))
        throw EConvertError(QStringLiteral("'%1' není platné datum").arg(text));
    return date;
}

QTime StrToTime(const QString& text, const TFormatSettings& settings)
{
    QTime time;
    if (!TryStrToTime(text, time, settings))
        throw EConvertError(QStringLiteral("'%1' není platný čas").arg(text));
    return time;
}

QDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    QDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' není platné datum a čas").arg(text));
    return value;
}

long double DateTimeToNumber(const QDateTime& value)
{
    const TDateTimeParts parts = PartsOf(value);
    // Days from kZeroDate with the time as a fraction; before kZeroDate the fraction is
    // subtracted, so 06:00 on the day before is -1.25.
    const long double days = static_cast<long double>(kZeroDate.daysTo(parts.date));
    const long double fraction = parts.time.msecsSinceStartOfDay() / 86400000.0L;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime NumberToDateTime(long double number)
{
    // Values not finite or beyond 10^8 days either way give an invalid QDateTime.
    if (!std::isfinite(number) || std::fabs(number) > 1e8L)
        return QDateTime();
    qint64 days = static_cast<qint64>(std::trunc(number));
    // The fraction's size is the time of day whatever the sign, as DateTimeToNumber writes it:
    // -1.25 is day -1 at 06:00, rounded to the millisecond.
    qint64 msec = std::llround(std::fabs(number - std::trunc(number)) * 86400000.0L);
    if (msec >= 86400000) { // rounds up to the midnight that ends the day
        msec -= 86400000;
        ++days;
    }
    return QDateTime(kZeroDate.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msec)));
}

} // namespace base
