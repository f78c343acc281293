/*
 * Converts, validates and stores the text of an entry field according to its kind.
 * ConvertOutputText turns typed text into the stored form: numbers are trimmed and reformatted,
 * dates and times normalised, then padding and alignment follow the TypOConv flags. FieldTextError
 * runs the same conversion and then checks the kind's limits, while ApplyInputConversion prepares
 * a loaded text for editing. Narrow record fields keep compact forms: ExpandFieldText and
 * CompactFieldText translate between them and the shown text, BoundTextWidth gives the shown
 * width, and one-byte codes hold small numbers. The TBoundVariable adaptors write the result to a
 * character field, a byte range or a typed variable.
 */
#include "ui/RaFieldKind.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaFields.h"
#include "base/RaFormat.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace ui {

namespace {

constexpr QChar Blank = QLatin1Char(' ');
// The largest unsigned 32-bit value, the upper limit of teLongword.
constexpr qint64 LongwordLimit = 4294967295LL;
// dd.mm.yy and hh:mm:ss; a date may be typed with two more year digits
constexpr int DateTimeTextLength = 8;
constexpr int FourDigitYearRoom = 2;

// Shown by ValidateFieldText; MsgRange and MsgDecimals get a number appended.
const QString MsgExponent = QStringLiteral("Exponent v čísle není povolen!");
const QString MsgBadNumber = QStringLiteral("Máte špatně napsané číslo!");
const QString MsgRange = QStringLiteral("Číslo smí být v rozsahu: 0-");
const QString MsgDecimals = QStringLiteral("Chyba! Číslo musí obsahovat desetinných míst ");
const QString MsgDate = QStringLiteral("Chybně zadané datum!");
const QString MsgTime = QStringLiteral("Chybně zadaný čas!");

QString TrimRight(const QString& text)
{
    return base::TrimRightS(text);
}

QString TrimLeft(const QString& text)
{
    // Only spaces are stripped, not tabs or other whitespace.
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == Blank)
        ++start;
    return text.mid(start);
}

QString Trim(const QString& text)
{
    return TrimLeft(TrimRight(text));
}

// Leading blanks go to the end: the text keeps its width.
QString MoveToLeftEdge(const QString& text)
{
    // "  12" becomes "12  ".
    return TrimLeft(text).leftJustified(text.size(), Blank);
}

QString MoveToRightEdge(const QString& text)
{
    // "12  " becomes "  12".
    return TrimRight(text).rightJustified(text.size(), Blank);
}

void FirstCommaToPoint(QString& text)
{
    // Only the first comma changes: "1,5" becomes "1.5".
    const qsizetype at = text.indexOf(QLatin1Char(','));
    if (at >= 0)
        text[at] = QLatin1Char('.');
}

// A whole number: blanks around, a sign, decimal digits, within 64 bits.
bool ParseInteger(const QString& text, qint64& value)
{
    // " -42 " gives -42; an empty text, a lone sign, a point or any other non-digit fails.
    const QString t = Trim(text);
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t.at(0) == QLatin1Char('-');
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')))
        ++i;
    if (i == t.size())
        return false;
    quint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = c - u'0';
        // Keeps magnitude*10+digit within the qint64 maximum, so the text of the qint64 minimum is
        // rejected too.
        if (magnitude > (quint64(std::numeric_limits<qint64>::max()) - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? -qint64(magnitude) : qint64(magnitude);
    return true;
}

bool IsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// A 16-bit value read through 32 bits: equal in both only from 0 to 65535.
bool IsWordValue(qint64 v)
{
    // 70000 wraps to 4464 and -1 to 65535, so both fail.
    return IsInt32(v) && v == qint64(quint16(v));
}

bool IsSmallNumberKind(TTypEdit kind)
{
    return kind == teDimerous || kind == teTinyByte;
}

// The decimals of a number when MaxDec is -n; the text may lose a point or
// its last character on the way.
int DecimalsUpTo(QString& text, int n, int maxLength, bool truncDec)
{
    // Example: "12.3", n 2, maxLength 8: p 3, d 1, not final; length becomes 3, d becomes 8-3=5,
    // capped at 2, so two decimals.
    const int p = int(text.indexOf(QLatin1Char('.'))) + 1;
    int length = int(text.size());
    int d = 0;
    // A point is appended only when it and at least one more character still fit.
    if (p == 0 && length + 1 < maxLength) {
        text += QLatin1Char('.');
        ++length;
    }
    // A point that is the last character and fills the field is dropped.
    if (p == length && length == maxLength) {
        text.chop(1);
        --length;
    } else if (p > 0) {
        d = length - p;
    }
    // Decimals that leave no room for a digit before the point lose their last character.
    if (d + 1 >= maxLength) {
        text.chop(1);
        --length;
        --d;
    }
    if (truncDec && d > n)
        d = n;
    // Final when the text already reaches its limit; otherwise the room left up to maxLength sets
    // the decimals, capped by n.
    const bool final = (d == 0 && length == maxLength) || d >= n || (p == 0 && length + 1 >= maxLength);
    if (!final) {
        length -= d;
        if (length + d < maxLength)
            d = maxLength - length;
        d = std::min(d, n);
    }
    return std::max(d, 0);
}

// Today's month and two-digit year for the date routines: the field's
// simulated date when it has one.
void TodayFor(const TFieldSettings& settings, int& month, int& year2)
{
    // The field's simulated date takes precedence over today.
    if (ApplySimulatedDate(settings, month, year2))
        return;
    const QString today = base::TodayText();
    // The month and the two-digit year are read from positions 3–4 and 6–7 of today's text.
    month = today.mid(3, 2).toInt();
    year2 = today.mid(6, 2).toInt();
}

// Normalises a date or time laid into 8 blanks; false when it is invalid.
bool NormalizeDateOrTime(QString& text, const TFieldSettings& settings)
{
    // The text is padded to 8 characters; date kinds also pass today's month and two-digit year to
    // the base routine.
    QString t = text.leftJustified(8, Blank);
    bool valid = false;
    if (settings.TypEdit == teDatum) {
        int month = 0, year2 = 0;
        TodayFor(settings, month, year2);
        base::NormalizeDateText(t, valid, 0, month, year2);
    } else {
        base::NormalizeTimeText(t, valid, 0);
    }
    text = t;
    return valid;
}

QString RangeMessage(qint64 limit, int maxLength)
{
    const QString digits = QString::number(limit);
    // A limit wider than the field shows the field's nines: 65535 in a 3-wide field reads "0-999".
    return MsgRange + (digits.size() > maxLength ? QString(maxLength, QLatin1Char('9')) : digits);
}

// The largest value a small-number field can keep: the dimerous code holds 94.
qint64 SmallNumberLimit(TTypEdit kind, int maxLength)
{
    // A 2-wide dimerous field holds up to 94, a tiny byte up to 99, and 1-wide fields of either up
    // to 9.
    const qint64 nines = maxLength >= 2 ? 99 : 9;
    return kind == teDimerous ? std::min<qint64>(94, nines) : nines;
}

QString CountedDecimalsError(const QString& conv, const TFieldSettings& settings)
{
    QString number = TrimRight(conv);
    FirstCommaToPoint(number);
    long double value = 0;
    if (!base::TryTextToFloat(number, value))
        return MsgBadNumber;
    // teDigits needs only to parse; teExtended must also fit MaxLength once formatted.
    if (settings.TypEdit != teExtended)
        return {};
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    const int d = settings.MaxDec < 0 ? (point < 0 ? 0 : int(number.size() - point - 1)) : settings.MaxDec;
    // Example: MaxLength 6, MaxDec 2, "1234.5" formats to "1234.50", 7 characters, so an error.
    if (base::FormatFixedDigits(value, d).size() > settings.MaxLength)
        return MsgDecimals + QString::number(std::abs(qint64(settings.MaxDec)));
    return {};
}

// The messages of the kinds, for a converted text that is not blank.
QString KindError(const QString& conv, const TFieldSettings& settings)
{
    const TTypEdit kind = settings.TypEdit;
    qint64 v = 0;
    switch (kind) {
    case teDigits:
    case teExtended:
        return CountedDecimalsError(conv, settings);
    case teInteger:
        return ParseInteger(conv, v) && IsInt32(v) ? QString() : MsgBadNumber;
    case teWord:
        if (!ParseInteger(conv, v))
            return MsgBadNumber;
        return IsWordValue(v) ? QString() : RangeMessage(65535, settings.MaxLength);
    case teLongword:
        if (!ParseInteger(conv, v))
            return MsgBadNumber;
        return v >= 0 && v <= LongwordLimit ? QString() : RangeMessage(LongwordLimit, settings.MaxLength);
    case teDimerous:
    case teTinyByte: {
        if (!ParseInteger(conv, v))
            return MsgBadNumber;
        const qint64 limit = SmallNumberLimit(kind, settings.MaxLength);
        return v >= 0 && v <= limit ? QString() : MsgRange + QString::number(limit);
    }
    case teDatum:
    case teCas: {
        const QString& message = kind == teDatum ? MsgDate : MsgTime;
        // A converted date or time longer than 8 characters is an error; all-zero or blank ones
        // pass.
        if (conv.size() > DateTimeTextLength)
            return message;
        QString t = conv;
        return base::IsZeroOrBlank(conv) || NormalizeDateOrTime(t, settings) ? QString() : message;
    }
    case teString:
        break;
    }
    return {};
}

// Values 0 to 99 of the tiny-byte code.
const std::array<char, 100>& TinyByteTable()
{
    // Built once at first use; the nine ranges fill exactly 100 entries, and a value's code is the
    // entry at its index.
    static const std::array<char, 100> table = [] {
        std::array<char, 100> t{};
        int i = 0;
        const auto add = [&](int from, int to) {
            for (int c = from; c <= to; ++c)
                t[i++] = char(c);
        };
        add('0', '9');
        add('A', 'Z');
        add(33, 41); // the asterisk is left out
        add(43, 47);
        add(58, 64);
        add(91, 96);
        add('a', 'z');
        add(123, 127);
        add(16, 21);
        return t;
    }();
    return table;
}

QString DecodedNumber(qint64 value, TTypEdit kind, TTypOConv conversion)
{
    const QString text = QString::number(value);
    // With an output conversion the number is formatted as a 2-wide field of its kind: 7 with
    // tocInsLNull gives "07".
    if (!conversion)
        return text;
    TFieldSettings settings;
    settings.TypEdit = kind;
    settings.TypOConv = conversion;
    settings.MaxLength = 2;
    return ConvertOutputText(text, settings);
}

QString CharText(char code)
{
    return base::FromCp1250(QByteArray(1, code));
}

char FirstByte(const QString& text)
{
    const QByteArray bytes = base::ToCp1250(text.left(1));
    // An empty text gives a blank.
    return bytes.isEmpty() ? ' ' : bytes.at(0);
}

} // namespace

// ---- kinds

TKindDefaults KindDefaults(TTypEdit kind)
{
    // Each kind's input conversion, output conversion and fixed width, with 0 meaning no fixed
    // width.
    switch (kind) {
    case teString:
        return {{}, tocInsRSpace, 0};
    case teDigits:
        return {{}, tocInsRSpace | tocCheck, 0};
    case teInteger:
    case teWord:
    case teLongword:
        return {ticDelSpace | ticDelNull, tocInsLSpace | tocCheck, 0};
    case teDimerous:
    case teTinyByte:
        return {{}, tocInsLNull | tocCheck, 2};
    case teExtended:
        return {ticDelSpace, tocInsLSpace | tocCheck, 0};
    case teDatum:
    case teCas:
        return {ticDelSpace, tocInsLSpace | tocCheck, 8};
    }
    return {};
}

void ApplyKindDefaults(TFieldSettings& settings, bool& autoMaxLen)
{
    const TKindDefaults d = KindDefaults(settings.TypEdit);
    settings.TypIConv = d.TypIConv;
    settings.TypOConv = d.TypOConv;
    // A fixed width also turns AutoMaxLen off.
    if (d.FixedMaxLength > 0) {
        settings.MaxLength = d.FixedMaxLength;
        autoMaxLen = false;
    }
    // MaxDec is reset to 0 for every kind except teExtended.
    if (settings.TypEdit != teExtended)
        settings.MaxDec = 0;
}

bool IsNumberKind(TTypEdit kind)
{
    // Depends on the enum order: every kind from teDigits to teExtended counts as a number.
    return kind >= teDigits && kind <= teExtended;
}

// ---- conversion

QString ApplyInputConversion(const QString& text, TTypIConv conversion, bool unbound)
{
    QString t = text;
    // Leading zeros and blanks become blanks, but the last character stays: "0050" gives "  50"
    // and "000" gives "  0".
    if (conversion.testFlag(ticDelNull) && t.size() >= 2)
        for (qsizetype i = 0; i < t.size() - 1 && (t.at(i) == Blank || t.at(i) == QLatin1Char('0')); ++i)
            t[i] = Blank;
    if (conversion.testFlag(ticDelSpace))
        t = MoveToLeftEdge(t);
    // An unbound field with ticDelSpace also loses trailing blanks, so "  50" ends as "50".
    if (conversion.testFlag(ticDelRSpace) || (conversion.testFlag(ticDelSpace) && unbound))
        t = TrimRight(t);
    return t;
}

int TypedTextLength(const TFieldSettings& settings)
{
    // A date of MaxLength 8 may be typed with 10 characters.
    if (settings.TypEdit == teDatum && settings.MaxLength > 0)
        return settings.MaxLength + FourDigitYearRoom;
    return settings.MaxLength;
}

QString ConvertOutputText(const QString& text, const TFieldSettings& settings)
{
    const TTypEdit kind = settings.TypEdit;
    const TTypOConv oc = settings.TypOConv;
    // A zero-width field or a text with an exponent letter is returned unchanged.
    if (settings.MaxLength == 0 || HasExponentLetter(text, kind, oc))
        return text;

    QString t = text.left(TypedTextLength(settings));
    if (IsNumberKind(kind)) {
        t = Trim(t);
        // A blank or zero number becomes "0", except for teDigits and the small-number kinds.
        if ((t.isEmpty() || IsZeroNumber(t, oc)) && kind != teDigits && !IsSmallNumberKind(kind))
            t = QStringLiteral("0");
    }
    bool error = false;
    QChar fill = QLatin1Char('0');
    if (oc.testFlag(tocPointToDot))
        FirstCommaToPoint(t);

    QString formatted;
    qint64 v = 0;
    switch (kind) {
    case teString:
        break;
    case teDigits:
    case teExtended: {
        QString number = t; // the number is worked on apart, the text stays as typed
        FirstCommaToPoint(number);
        // A negative MaxDec lets DecimalsUpTo work out the decimals from the typed text.
        const int d = settings.MaxDec < 0 ? DecimalsUpTo(number, -settings.MaxDec, settings.MaxLength, settings.TruncDec)
                                          : settings.MaxDec;
        long double value = 0;
        error = !base::TryTextToFloat(number, value);
        if (!error)
            formatted = base::FormatFixedDigits(value, d);
        break;
    }
    case teInteger:
        error = !ParseInteger(t, v) || !IsInt32(v);
        formatted = QString::number(v);
        break;
    case teDimerous:
    case teTinyByte:
        // A blank small-number text is not parsed, and its padding uses blanks instead of zeros.
        if (base::IsBlank(t)) {
            fill = Blank;
            break;
        }
        [[fallthrough]];
    case teWord:
        error = !ParseInteger(t, v) || !IsWordValue(v);
        formatted = QString::number(quint16(v));
        break;
    case teLongword:
        error = !ParseInteger(t, v) || v < 0 || v > LongwordLimit;
        formatted = QString::number(v);
        break;
    case teDatum:
    case teCas:
        // Dates up to 10 characters and times up to 8 are normalised; longer ones stay as typed.
        if (t.size() <= DateTimeTextLength + (kind == teDatum ? FourDigitYearRoom : 0))
            NormalizeDateOrTime(t, settings);
        break;
    }

    QString result = t;
    // For kinds from teInteger to teExtended, the formatted number replaces the text unless
    // tocInsRNull is set; after an error with tocCheck, the cut text is returned unpadded for
    // validation to reject.
    if (kind >= teInteger && kind <= teExtended && (!oc.testFlag(tocInsRNull) || error)) {
        if (!error)
            result = formatted;
        else if (oc.testFlag(tocCheck))
            return t;
    }
    // A zero or blank result becomes blanks of the same length, so "0" becomes " ".
    if (oc.testFlag(tocClearStrempty) && !result.isEmpty() && base::IsZeroOrBlank(result))
        result = QString(result.size(), Blank);

    // Example: teInteger with its defaults, MaxLength 6: " 007" is trimmed, parsed as 7 and padded
    // to "     7".
    const int width = settings.MaxLength;
    if (oc.testFlag(tocInsLNull))
        result = result.rightJustified(width, fill);
    if (oc.testFlag(tocInsRNull))
        result = result.leftJustified(width, fill);
    if (oc.testFlag(tocInsLSpace))
        result = result.rightJustified(width, Blank);
    if (oc.testFlag(tocInsRSpace))
        result = result.leftJustified(width, Blank);

    // Alignment and trimming come after the padding, so tocTrim removes it again.
    if (!result.isEmpty()) {
        if (oc.testFlag(tocLAlign))
            result = MoveToLeftEdge(result);
        if (oc.testFlag(tocRAlign))
            result = MoveToRightEdge(result);
        if (oc.testFlag(tocTrim))
            result = Trim(result);
    }
    return result;
}

// ---- validation

QString FieldTextError(const QString& text, const TFieldSettings& settings)
{
    const TTypEdit kind = settings.TypEdit;
    const TTypOConv oc = settings.TypOConv;
    // Nothing is checked without tocCheck, with a zero width or for teString.
    if (!oc.testFlag(tocCheck) || settings.MaxLength == 0 || kind == teString)
        return {};
    // "##" is the one non-numeric tiny-byte text accepted.
    if (kind == teTinyByte && text == QLatin1String("##"))
        return {};
    if (HasExponentLetter(text, kind, oc))
        return MsgExponent;
    if (IsNumberKind(kind) && !base::IsBlank(text)) {
        QString number = text;
        // Every comma counts as a point here, and the raw text must parse before any conversion.
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        long double value = 0;
        if (!base::TryTextToFloat(Trim(number), value))
            return MsgBadNumber;
    }
    QString conv = ConvertOutputText(text, settings);
    if (oc.testFlag(tocPointToDot))
        FirstCommaToPoint(conv);
    // A blank converted text is always accepted.
    if (base::IsBlank(conv))
        return {};
    return KindError(conv, settings);
}

bool ValidateFieldText(const QString& text, const TFieldSettings& settings, bool showMessage,
                       const QString& secondLine)
{
    const QString message = FieldTextError(text, settings);
    if (message.isEmpty())
        return true;
    // The message box appears only when showMessage is true; the answer is the same either way.
    if (showMessage)
        base::ErrorBox(message, secondLine, false);
    return false;
}

bool HasExponentLetter(const QString& text, TTypEdit kind, TTypOConv conversion)
{
    // Matters only for numeric kinds with tocCheck: "1e3" is refused rather than read as 1000.
    const bool numeric = (kind >= teDigits && kind <= teLongword) || kind == teExtended;
    return numeric && conversion.testFlag(tocCheck) && text.contains(QLatin1Char('E'), Qt::CaseInsensitive);
}

bool IsZeroNumber(const QString& text, TTypOConv conversion)
{
    // With tocEnabNegZero no text counts as zero, so ConvertOutputText keeps it as typed.
    if (conversion.testFlag(tocEnabNegZero))
        return false;
    QString t = Trim(text);
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    long double value = 1;
    // Unparseable text is not zero.
    return base::TryTextToFloat(t, value) && value == 0;
}

// ---- one-character codes

char EncodeDimerous(const QString& text)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return ' ';
    qint64 v = 0;
    // An unparseable or out-of-range value is stored as 0.
    if (!ParseInteger(t, v) || v < 0 || v > 94)
        v = 0;
    // 0 to 79 become codes 48 to 127, and 80 to 94 become 33 to 47: 85 gives 38.
    return char(v < 80 ? 48 + v : v - 47);
}

QString DecodeDimerous(char code, TTypOConv conversion)
{
    if (code == ' ')
        return {};
    int c = quint8(code);
    // Codes below 48 get 95 added: 38 gives 133, which decodes to 85.
    if (c < 48)
        c += 95;
    int v = c - 48;
    if (v < 0 || v > 94)
        v = 0;
    return DecodedNumber(v, teDimerous, conversion);
}

char EncodeTinyByte(const QString& text)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return ' ';
    qint64 v = 255;
    if (t == QLatin1String("##"))
        v = 254;
    else if (!ParseInteger(t, v) || v < 0 || v > 255)
        v = 255;
    // "##" becomes 254, while unparseable values and every value above 99 become 255.
    if (v <= 99)
        return TinyByteTable()[size_t(v)];
    return char(v == 254 ? 254 : 255);
}

QString DecodeTinyByte(char code, TTypOConv conversion)
{
    if (code == ' ')
        return {};
    if (quint8(code) == 254)
        return QStringLiteral("##");
    const auto& table = TinyByteTable();
    const auto at = std::find(table.begin(), table.end(), code);
    // A code that is not in the table decodes as 255.
    const qint64 v = at == table.end() ? 255 : at - table.begin();
    return DecodedNumber(v, teTinyByte, conversion);
}

// ---- dates and times

QString ExpandTime6(const QString& time, int boundWidth)
{
    const QString t = base::FormatTime6(time.left(6));
    // A 4-wide field keeps 5 characters and a 6-wide field all 8, as BoundTextWidth gives.
    return boundWidth == 4 ? t.left(5) : t;
}

QString CompactTimeText(const QString& time, int boundWidth)
{
    return base::CompactDateText(time).left(boundWidth);
}

// The stored length picks the form: a 6-character date, a 4- or 6-character time, or a one-byte
// code; other texts pass unchanged.
QString ExpandFieldText(const QString& text, TTypEdit kind, TTypOConv conversion, int boundWidth)
{
    const qsizetype n = text.size();
    if (kind == teDatum && n == 6)
        return base::FormatDate6(text);
    if (kind == teCas && (n == 4 || n == 6))
        return ExpandTime6(text, boundWidth);
    if (kind == teDimerous && n == 1)
        return DecodeDimerous(FirstByte(text), conversion);
    if (kind == teTinyByte && n == 1)
        return DecodeTinyByte(FirstByte(text), conversion);
    return text;
}

// The field width picks the compact form, mirroring ExpandFieldText.
QString CompactFieldText(const QString& text, TTypEdit kind, int width)
{
    if (kind == teDatum && width == 6)
        return base::CompactDateText(text);
    if (kind == teCas && (width == 4 || width == 6))
        return CompactTimeText(text, width);
    if (kind == teDimerous && width == 1)
        return CharText(EncodeDimerous(text));
    if (kind == teTinyByte && width == 1)
        return CharText(EncodeTinyByte(text));
    return text;
}

// Example: a 6-wide date is shown with 8 characters, a one-byte code with 2.
int BoundTextWidth(TTypEdit kind, int width)
{
    if ((kind == teDatum || kind == teCas) && width == 6)
        return 8;
    if (kind == teCas && width == 4)
        return 5;
    if (IsSmallNumberKind(kind) && width == 1)
        return 2;
    return width;
}

bool ApplySimulatedDate(const TFieldSettings& settings, int& month, int& year2)
{
    const QString& date = settings.SimulDate;
    if (settings.TypEdit != teDatum || date.size() != 8 || date.at(2) != QLatin1Char('.')
        || date.at(5) != QLatin1Char('.'))
        return false;
    QString t = date;
    bool valid = false;
    // The date is accepted only if DateAddValidate with 0 leaves it valid and unchanged.
    base::DateAddValidate(t, valid, 0);
    if (!valid || t != date)
        return false;
    month = date.mid(3, 2).toInt();
    year2 = date.mid(6, 2).toInt();
    return true;
}

// True only when the stored value changed; an invalid date shows an error and keeps the old one.
bool SetSimulatedDateText(QString& simulDate, const QString& value)
{
    const QString v = value.left(8).trimmed();
    if (v == simulDate)
        return false;
    if (v.isEmpty()) {
        simulDate.clear();
        return true;
    }
    QString t = v;
    bool valid = false;
    base::NormalizeDateText(t, valid, 0);
    if (!valid) {
        base::ErrorBox(MsgDate, QString(), false);
        return false;
    }
    simulDate = t;
    return true;
}

bool CallOutCheck(QObject* sender, const TOnOutCheck& event)
{
    bool skipCheck = false;
    // Without a handler the answer is false, so the check runs.
    if (event)
        event(sender, skipCheck);
    return skipCheck;
}

// ---- bound variables

namespace {

// Writes into the caller's buffer of width bytes, which must outlive it; Store blank-fills the
// width before copying, and no terminator is written.
class TCharField : public TBoundVariable
{
public:
    TCharField(char* field, int width) : m_field(field), m_width(width) {}
    int Width() const override { return m_width; }
    bool IsCharField() const override { return true; }
    QString Load() const override { return base::FromCp1250(QByteArray(m_field, m_width)); }
    void Store(const QString& text) override
    {
        const QByteArray bytes = base::ToCp1250(text).left(m_width);
        std::memset(m_field, ' ', size_t(m_width));
        std::memcpy(m_field, bytes.constData(), size_t(bytes.size()));
    }

private:
    char* m_field;
    int m_width;
};

class TByteRange : public TBoundVariable
{
public:
    TByteRange(QByteArray& buffer, int offset, int width) : m_buffer(buffer), m_offset(offset), m_width(width) {}
    int Width() const override { return m_width; }
    bool IsCharField() const override { return true; }
    QString Load() const override
    {
        // A buffer shorter than the range is read as blanks.
        return base::FromCp1250(m_buffer.mid(m_offset, m_width).leftJustified(m_width, ' '));
    }
    void Store(const QString& text) override
    {
        const QByteArray bytes = base::ToCp1250(text);
        // Writes only inside the existing buffer and never grows it.
        for (int i = 0; i < m_width && m_offset + i < m_buffer.size(); ++i)
            m_buffer[m_offset + i] = i < bytes.size() ? bytes.at(i) : ' ';
    }

private:
    QByteArray& m_buffer;
    int m_offset;
    int m_width;
};

class TStringVariable : public TBoundVariable
{
public:
    TStringVariable(QString& variable, int width) : m_variable(variable), m_width(width) {}
    // The width is reported but not applied to the content.
    int Width() const override { return m_width; }
    bool IsCharField() const override { return false; }
    QString Load() const override { return m_variable; }
    void Store(const QString& text) override { m_variable = text; }

private:
    QString& m_variable;
    int m_width;
};

// A whole-number variable; a blank text stores 0.
template <typename T>
class TIntegerVariable : public TBoundVariable
{
public:
    TIntegerVariable(T& variable, int width) : m_variable(variable), m_width(width) {}
    int Width() const override { return m_width; }
    bool IsCharField() const override { return false; }
    QString Load() const override { return QString::number(m_variable); }
    void Store(const QString& text) override
    {
        qint64 v = 0;
        // A blank text stores 0; an unparseable or out-of-range text leaves the variable as it
        // was, so "70000" for a quint16 is ignored.
        if (!base::IsBlank(text) && !ParseInteger(text, v))
            return;
        if (v >= qint64(std::numeric_limits<T>::min()) && v <= qint64(std::numeric_limits<T>::max()))
            m_variable = T(v);
    }

private:
    T& m_variable;
    int m_width;
};

class TExtendedVariable : public TBoundVariable
{
public:
    TExtendedVariable(long double& variable, int width) : m_variable(variable), m_width(width) {}
    int Width() const override { return m_width; }
    bool IsCharField() const override { return false; }
    QString Load() const override
    {
        QString t = base::FormatFixedDigits(m_variable, 18);
        // Trailing zeros and then the point are stripped, so 2.5 reads "2.5".
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
        return t;
    }
    void Store(const QString& text) override
    {
        QString t = Trim(text);
        FirstCommaToPoint(t);
        long double v = 0;
        // An empty text stores 0; an unparseable one is ignored.
        if (t.isEmpty() || base::TryTextToFloat(t, v))
            m_variable = v;
    }

private:
    long double& m_variable;
    int m_width;
};

} // namespace

std::unique_ptr<TBoundVariable> BindCharField(char* field, int width)
{
    // Each Bind function returns a new adaptor that refers to the caller's storage, so that
    // storage must outlive the binding.
    return std::make_unique<TCharField>(field, width);
}

std::unique_ptr<TBoundVariable> BindByteRange(QByteArray& buffer, int offset, int width)
{
    return std::make_unique<TByteRange>(buffer, offset, width);
}

std::unique_ptr<TBoundVariable> BindString(QString& variable, int width)
{
    return std::make_unique<TStringVariable>(variable, width);
}

std::unique_ptr<TBoundVariable> BindInt32(qint32& variable, int width)
{
    return std::make_unique<TIntegerVariable<qint32>>(variable, width);
}

std::unique_ptr<TBoundVariable> BindWord(quint16& variable, int width)
{
    return std::make_unique<TIntegerVariable<quint16>>(variable, width);
}

std::unique_ptr<TBoundVariable> BindLongword(quint32& variable, int width)
{
    return std::make_unique<TIntegerVariable<quint32>>(variable, width);
}

std::unique_ptr<TBoundVariable> BindExtended(long double& variable, int width)
{
    return std::make_unique<TExtendedVariable>(variable, width);
}

} // namespace ui
