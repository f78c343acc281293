/*
 * Handles fixed-width, blank-padded fields of the record buffers: tests for blank and zero,
 * in-place zero fill and alignment, and writing numbers into a field. The in-place routines take a
 * raw pointer and a width and find the text's bounds with FirstNonBlank and LastNonBlank.
 * FormatFieldValue reads the value by its type code without needing alignment, turns it into text,
 * and then either pads it to the right edge or fills the field with stars.
 */
#include "base/RaFields.h"

#include "base/RaCommon.h"
#include "base/RaNumbers.h"

#include <algorithm>
#include <cstring>

namespace base {

static constexpr char Blank = ' ';

bool IsBlank(QStringView text)
{
    // An empty text is blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(Blank); });
}

bool IsBlank(QByteArrayView field)
{
    return std::all_of(field.begin(), field.end(), [](char c) { return c == Blank; });
}

bool IsZeroOrBlank(QStringView text)
{
    QStringView t = text;
    // Trailing blanks are dropped first, so "0.00  " converts and counts as zero.
    while (!t.isEmpty() && t.back() == QLatin1Char(Blank))
        t.chop(1);
    if (t.isEmpty())
        return true;
    // A text holding "E" never counts as zero, so "0E5" gives false.
    if (t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return false;
    // the default 1 tells a text that does not convert from a real zero
    return TextToFloatDef(t.toString(), 1.0L) == 0.0L;
}

bool IsZeroOrBlank(QByteArrayView field)
{
    // only ASCII can make a number, so Latin-1 is enough here
    return IsZeroOrBlank(QString::fromLatin1(field));
}

bool SameBytes(const void* a, const void* b, quint16 count)
{
    // With a count of 0 neither pointer is read.
    return count == 0 || std::memcmp(a, b, count) == 0;
}

static int FirstNonBlank(const char* field, int width)
{
    for (int i = 0; i < width; ++i)
        if (field[i] != Blank)
            return i;
    // -1 means the field is all blank.
    return -1;
}

static int LastNonBlank(const char* field, int width)
{
    for (int i = width - 1; i >= 0; --i)
        if (field[i] != Blank)
            return i;
    return -1;
}

void ZeroFillLeft(char* field, int width)
{
    const int first = FirstNonBlank(field, width);
    // "  12" becomes "0012"; an all-blank field (-1) or one that starts with text (0) stays as it
    // is.
    if (first > 0)
        std::memset(field, '0', first);
}

void AlignLeft(char* field, int width)
{
    const int first = FirstNonBlank(field, width);
    // 0 means the text is already at the left edge and -1 means the field is all blank; neither
    // moves anything.
    if (first <= 0)
        return;
    std::memmove(field, field + first, width - first);
    std::memset(field + width - first, Blank, first);
}

void AlignRight(char* field, int width)
{
    const int last = LastNonBlank(field, width);
    // For "ab  " last is 1 and shift is 2: the two bytes move to the right end and the front is
    // blanked, giving "  ab".
    if (last < 0 || last == width - 1)
        return;
    const int shift = width - 1 - last;
    std::memmove(field + shift, field, last + 1);
    std::memset(field, Blank, shift);
}

void BlankFill(char* field, int width)
{
    if (width > 0)
        std::memset(field, Blank, width);
}

void TrimLeadingBlanks(QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char(Blank))
        ++n;
    text.remove(0, n);
}

quint16 BufferPosition(const void* start, const void* address)
{
    // The start address itself is position 1.
    return quint16(static_cast<const char*>(address) - static_cast<const char*>(start) + 1);
}

template <typename T>
static T ValueAt(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v); // record buffers need not be aligned
    return v;
}

// The value as the run time writes it, before the width is applied.
static bool ValueText(const void* value, int decimals, int typeCode, QString& text)
{
    switch (typeCode) {
    case FvByte: text = QString::number(ValueAt<quint8>(value)); return true;
    case FvInt32:
    // Both codes read four bytes as a signed number.
    case FvLongInt: text = QString::number(ValueAt<qint32>(value)); return true;
    case FvWord: text = QString::number(ValueAt<quint16>(value)); return true;
    case FvSingle: text = NumToTextDec(decimals, ValueAt<float>(value)); return true;
    case FvDouble:
    case FvReal: text = NumToTextDec(decimals, ValueAt<double>(value)); return true;
    case FvExtended: text = NumToTextDec(decimals, ValueAt<long double>(value)); return true;
    default: return false;
    }
}

void FormatFieldValue(char* field, const void* value, int width, int decimals, int typeCode)
{
    QString text;
    if (width <= 0 || !ValueText(value, decimals, typeCode, text))
        return;
    if (text.size() > width) {
        // For a width of 3, the value 1234 gives "1234", and the field becomes "***".
        std::memset(field, '*', width); // cut, it would read back as another number
        return;
    }
    // Only ASCII reaches this point, so Latin-1 keeps one byte per character.
    const QByteArray bytes = text.rightJustified(width, QLatin1Char(Blank)).toLatin1();
    std::memcpy(field, bytes.constData(), width);
}

} // namespace base
