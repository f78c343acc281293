/*
 * Tests the fixed-width field helpers: alignment and zero-fill on QByteArray and on raw char
 * ranges, blank and zero checks on strings and bytes, byte comparison, buffer positions, and
 * FormatFieldValue for each numeric type code. Most tests run a table of rows through one routine
 * and print the row's reason when it fails.
 */
#include "base/RaFields.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace base;

namespace {

struct TAlignRow {
    const char* before;
    const char* after;
    const char* why;
};

// Runs one QByteArray alignment routine on a copy of the row's input and compares the result with
// the expected text.
void ExpectAligned(void (*align)(QByteArray&), const TAlignRow& row)
{
    QByteArray field(row.before);
    align(field);
    EXPECT_EQ(field, QByteArray(row.after)) << row.why;
}

TEST(FieldsAlign, AlignLeft)
{
    const TAlignRow rows[] = {
        {"  ab ", "ab   ", "leading blanks move to the end"},
        {" a b", "a b ", "inner blanks stay"},
        {"ab  ", "ab  ", "already at the left edge"},
        {"    ", "    ", "all blank"},
        {"", "", "empty field"},
    };
    for (const TAlignRow& row : rows)
        ExpectAligned(&AlignLeft, row);
}

TEST(FieldsAlign, AlignRight)
{
    const TAlignRow rows[] = {
        {"ab  ", "  ab", "trailing blanks move to the front"},
        {"a b ", " a b", "inner blanks stay"},
        {" a b", " a b", "last character not blank"},
        {"    ", "    ", "all blank"},
    };
    for (const TAlignRow& row : rows)
        ExpectAligned(&AlignRight, row);
}

TEST(FieldsAlign, ZeroFillLeft)
{
    const TAlignRow rows[] = {
        {"  12", "0012", "leading blanks become zeros"},
        {" 1 2", "01 2", "only the leading blanks"},
        {"12  ", "12  ", "trailing blanks stay"},
        {"    ", "    ", "an all-blank field stays blank"},
    };
    for (const TAlignRow& row : rows)
        ExpectAligned(&ZeroFillLeft, row);
}

TEST(FieldsAlign, InPlaceRoutinesKeepToTheirWidth)
{
    // The '|' bytes bound two three-byte fields, so any routine that writes past its width changes
    // a bar and fails the comparison.
    char record[] = "xa  |  b |";
    // record+1 holds "a  " and becomes "  a"; record+5 holds "  b" and becomes "b  ".
    AlignRight(record + 1, 3);
    AlignLeft(record + 5, 3);
    EXPECT_STREQ(record, "x  a|b   |");
    ZeroFillLeft(record + 1, 3);
    EXPECT_STREQ(record, "x00a|b   |");
    // Only two bytes are blanked, "b" and the blank after it; the third byte was already blank.
    BlankFill(record + 5, 2);
    EXPECT_STREQ(record, "x00a|    |");
}

TEST(FieldsTest, IsBlank)
{
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlank(QStringLiteral("  a")));
    // A tab does not count as blank, only the space does.
    EXPECT_FALSE(IsBlank(QStringLiteral("\t")));
    // The view covers just the first two bytes, so the x lies outside it; the next line includes
    // the x.
    EXPECT_TRUE(IsBlank(QByteArrayView("  x", 2)));
    EXPECT_FALSE(IsBlank(QByteArray("  x")));
}

TEST(FieldsTest, IsZeroOrBlank)
{
    // Only a zero written as digits counts as zero, with an optional point, a minus sign and outer
    // blanks. An exponent, an inner blank or a comma makes the text not zero.
    const struct {
        const char* text;
        bool zero;
    } rows[] = {
        {"", true},      {" ", true},      {"0.00", true}, {"  0", true},   {"0   ", true}, {"-0", true},
        {"0.5", false},  {"1E0", false},   {"0e0", false}, {"abc", false},  {"0 0", false}, {"0,0", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsZeroOrBlank(QString::fromLatin1(row.text)), row.zero) << '"' << row.text << '"';
        // The QByteArray overload must give the same answer as the QString one for every row.
        EXPECT_EQ(IsZeroOrBlank(QByteArray(row.text)), row.zero) << '"' << row.text << "\" as bytes";
    }
}

TEST(FieldsTest, SameBytes)
{
    const char a[] = "abcd";
    const char b[] = "abcX";
    EXPECT_TRUE(SameBytes(a, b, 3));
    EXPECT_FALSE(SameBytes(a, b, 4));
    // A length of 0 compares nothing and counts as equal.
    EXPECT_TRUE(SameBytes("x", "y", 0));
}

TEST(FieldsTest, TrimLeadingBlanks)
{
    QString text = QStringLiteral("   a b  ");
    TrimLeadingBlanks(text);
    EXPECT_EQ(text, QStringLiteral("a b  "));
    QString blanks = QStringLiteral("   ");
    TrimLeadingBlanks(blanks);
    EXPECT_TRUE(blanks.isEmpty());
}

TEST(FieldsTest, BufferPositionIsOneBased)
{
    const char record[100] = {};
    // The result is the 1-based offset of the second pointer from the first, so record+40 gives
    // 41.
    EXPECT_EQ(BufferPosition(record, record), 1);
    EXPECT_EQ(BufferPosition(record, record + 40), 41);
}

// Stores the value in the type the code names, as a record field would hold it.
QByteArray ValueBytes(int typeCode, long double v)
{
    // Copies the raw bytes of x, so the array holds the value in the host layout and at the size
    // of that type.
    auto bytes = [](auto x) { return QByteArray(reinterpret_cast<const char*>(&x), sizeof x); };
    switch (typeCode) {
    case FvByte: return bytes(quint8(v));
    case FvInt32:
    // Both codes are stored as 32-bit signed values.
    case FvLongInt: return bytes(qint32(v));
    case FvWord: return bytes(quint16(v));
    case FvSingle: return bytes(float(v));
    case FvDouble:
    case FvReal: return bytes(double(v));
    case FvExtended: return bytes(v);
    // Any other code gets eight zero bytes.
    default: return bytes(qint64(0));
    }
}

TEST(FieldsTest, FormatFieldValue)
{
    // Each row gives a type code, a value, the field width, the decimals and the expected field.
    // For example, 12.36 with 1 decimal rounds to 12.4 and is padded on the left to 7 characters.
    const struct {
        int type;
        long double value;
        int width;
        int decimals;
        const char* field;
        const char* why;
    } rows[] = {
        {FvByte, 255, 5, 0, "  255", "right-aligned"},
        {FvInt32, -42, 5, 0, "  -42", "sign kept"},
        {FvWord, 65535, 3, 0, "***", "too wide: marked, not cut"},
        {FvLongInt, 7, 1, 0, "7", "exact width"},
        {FvSingle, 1.5L, 6, 2, "  1.50", "decimals filled"},
        {FvDouble, 12.36L, 7, 1, "   12.4", "rounded to the decimals"},
        {FvReal, -0.5L, 6, 2, " -0.50", "negative real"},
        {FvExtended, 1234.5L, 4, 2, "****", "too wide: marked, not cut"},
        {FvExtended, 3, 4, 0, "   3", "no decimals, no point"},
    };
    for (const auto& row : rows) {
        const QByteArray value = ValueBytes(row.type, row.value);
        // width+1 bytes of '#'; the last byte must still be '#' after formatting.
        QByteArray field(row.width + 1, '#');
        FormatFieldValue(field.data(), value.constData(), row.width, row.decimals, row.type);
        EXPECT_EQ(field, QByteArray(row.field) + '#') << row.why;
    }
}

TEST(FieldsTest, FormatFieldValueIgnoresUnknownType)
{
    const qint64 value = 5;
    char field[] = "abc";
    // Code 9 is taken as an unknown type, so the field keeps its old text.
    FormatFieldValue(field, &value, 3, 0, 9);
    EXPECT_STREQ(field, "abc");
}

} // namespace
