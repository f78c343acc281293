/*
 * Checks how FillColumnDescription turns a set of browse columns into fixed-length Windows-1250
 * description lines, and how ColumnKindDigit reduces a column kind to one digit. Column builds
 * each test column, and Line renders one line and decodes it to text for comparison. Line also
 * checks that every rendered record has exactly kColumnDescriptionLength bytes.
 */
#include "base/RaBrowseState.h"

#include "base/RaCodePage.h"

#include <gtest/gtest.h>

namespace {

// Sets only the title, size, shown length, kind and decimals; the tests set flags such as ED, UP,
// DW, LF or HID directly on the result.
base::TBrowseColumn Column(const char* title, int size, int shown, int kind, int decimals)
{
    base::TBrowseColumn column;
    column.NS = QString::fromUtf8(title);
    column.LN = size;
    column.LS = quint8(shown);
    column.TP = quint8(kind);
    column.DC = quint8(decimals);
    return column;
}

// The number n counts columns from 1; a number past the last column still yields a full-length
// record, as the 6 in the first test shows.
QString Line(const std::vector<base::TBrowseColumn>& columns, int n)
{
    QByteArray record;
    base::FillColumnDescription(columns, n, record);
    EXPECT_EQ(record.size(), base::kColumnDescriptionLength);
    return base::FromCp1250(record);
}

TEST(BrowseColumnTest, DescriptionLinesOfAColumnSet)
{
    std::vector<base::TBrowseColumn> columns{
        Column("Jméno", 30, 20, 0, 0),
        Column("Cena", 10, 10, 5, 2),
        Column("Datum narození", 6, 8, 9, 0),
        Column("Kód", 5, 0, 25, 0),
        Column("Skryté", 4, 4, 1, 0),
    };
    // The four flag marks at each line's end follow ED, LF, UP and DW in that order: ED only in
    // row 5 gives "A   ", LF only in row 2 gives " A  ", and ED, UP and DW in row 1 give "A AA".
    columns[0].ED = true;
    columns[0].UP = true;
    columns[0].DW = true;
    columns[1].LF = true;
    columns[4].HID = 1;
    columns[4].ED = true; // editable without DW: no fourth "A"
    struct {
        int n;
        const char* line;
        const char* why;
    } rows[] = {
        {1, "     1Jméno                         Řetězec  20        30A AA", "text; the format in 4 because a column has decimals"},
        {2, "     2Cena                          Číslo     7.2      10 A  ", "decimals: width less decimals and point"},
        {3, "     3Datum narození                Datum     8         6    ", "kind 9"},
        {4, "     4Kód                           Číslo     5         5    ", "kind 25 pads with zeros and is a number; no display length means the size"},
        {5, "     5Skryté                        Nezobr.   4         4A   ", "never shown"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Line(columns, row.n), QString(row.line)) << row.why;
    // A number past the five columns gives 61 blanks, so this and the length check in Line
    // together require kColumnDescriptionLength to be 61.
    EXPECT_EQ(Line(columns, 6), QString(61, QLatin1Char(' ')));
}

TEST(BrowseColumnTest, WithoutDecimalsTheFormatTakesSixCharacters)
{
    const std::vector<base::TBrowseColumn> columns{Column("A", 300, 120, 12, 0)};
    // Offset 36 skips the six-character number field and the 30-character title field seen in the
    // rows above, leaving the kind name, the format and the size.
    EXPECT_EQ(Line(columns, 1).mid(36, 21), "Číslo     120     300");
}

TEST(BrowseColumnTest, KindDigit)
{
    // Every case expects the last decimal digit of the kind: 19 and 219 give 9, and 25 gives 5.
    EXPECT_EQ(base::ColumnKindDigit(9), 9);
    EXPECT_EQ(base::ColumnKindDigit(19), 9);
    EXPECT_EQ(base::ColumnKindDigit(25), 5);
    EXPECT_EQ(base::ColumnKindDigit(219), 9);
}

} // namespace
