/*
 * Checks the export code-page table and byte conversion, then TZnakovePole. TZnakovePole is a
 * character page set up with a height and line spacing. It takes texts placed by position and
 * pitch into rows and columns, and writes each page as CRLF-ended lines to a stream or draws it
 * with a painter. Output needs SetStream before WritePage, ClearPage between pages and
 * ReleaseStream at the end.
 */
#include "report/print/SestZnakPole.h"

#include "base/RaCodePage.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Input texts are given as Windows-1250 bytes.
QByteArray Cp(const QString& text)
{
    return base::ToCp1250(text);
}

TEST(ExportCodePageTest, TheTableAgreesWithTheCodePageModule)
{
    const QString& letters = ExportTableLetters();
    ASSERT_EQ(letters.size(), ExportTableRows);
    const base::TCodePage pages[] = {base::TCodePage::Kamenicky, base::TCodePage::Latin2,
                                     base::TCodePage::Windows1250, base::TCodePage::Iso88592};
    // Columns 2 to 5 follow the order of pages; each must hold every code once and agree with
    // base::CodePageChar.
    for (int column = 2; column <= 5; ++column) {
        QSet<quint8> seen;
        for (int row = 1; row <= ExportTableRows; ++row) {
            const quint8 byte = ExportTableByte(row, column);
            EXPECT_EQ(base::CodePageChar(pages[column - 2], byte), letters.at(row - 1).unicode())
                << "row " << row << " column " << column;
            seen.insert(byte);
        }
        EXPECT_EQ(seen.size(), ExportTableRows) << "every code once in column " << column;
    }
    // Column 2 runs consecutively from 0x80, and column 1 holds each letter's base letter, the
    // first character of its decomposition.
    for (int row = 1; row <= ExportTableRows; ++row) {
        EXPECT_EQ(ExportTableByte(row, 2), 0x80 + row - 1);
        EXPECT_EQ(QChar(letters.at(row - 1)).decomposition().left(1), QString(QChar(ExportTableByte(row, 1))))
            << "the base letter of row " << row;
    }
    // the two telling rows
    const int s = int(letters.indexOf(QStringLiteral("Š"))) + 1;
    EXPECT_EQ(ExportTableByte(s, 1), 'S');
    EXPECT_EQ(ExportTableByte(s, 3), 0xE6);
    EXPECT_EQ(ExportTableByte(s, 4), 0x8A);
    EXPECT_EQ(ExportTableByte(s, 5), 0xA9);
    const int l = int(letters.indexOf(QStringLiteral("ľ"))) + 1;
    EXPECT_EQ(ExportTableByte(l, 2), 0x8C);
    EXPECT_EQ(ExportTableByte(l, 3), 0x96);
    EXPECT_EQ(ExportTableByte(l, 4), 0xBE);
    EXPECT_EQ(ExportTableByte(l, 5), 0xB5);
}

TEST(ExportCodePageTest, ConvertExportChar)
{
    const struct {
        int from, to;
        quint8 ch, expected;
        const char* why;
    } rows[] = {
        {4, 1, 0xE8, 'c', "č without diacritics"},
        {4, 2, 0x8A, 0x9B, "Š in Kamenický"},
        {4, 5, 0x8A, 0xA9, "Š in ISO 8859-2"},
        {4, 4, 0x96, 0x96, "same page"},
        {1, 3, 0x41, 0x41, "ASCII stays"},
        {4, 3, 0x96, '-', "an en dash is no letter of 852: a hyphen, never ľ"},
        {4, 3, 0x84, '"', "a low quote"},
        {4, 3, 0x93, '"', "a high quote"},
        {4, 1, 0x97, '-', "an em dash in ASCII"},
        {4, 3, 0xA7, 0xF5, "the paragraph sign is in 852"},
        {4, 1, 0xE6, 'c', "ć is outside the table: its base letter"},
        {4, 3, 0x80, '?', "the euro sign has no place in 852"},
        {4, 0, 0xE8, 0xE8, "code 0: no conversion"},
        {4, 7, 0xE8, 0xE8, "a code beyond 5: no conversion"},
        {-1, 3, 0xE8, 0xE8, "a negative code: no conversion"},
    };
    // The two numbers pick table columns as source and target, and 0, a negative number or one
    // above 5 leaves the byte alone. Characters missing from the target fall back to a base
    // letter, a plain sign or ?.
    for (const auto& row : rows)
        EXPECT_EQ(ConvertExportChar(row.from, row.to, row.ch), row.expected) << row.why;
    // ConvertExportText applies the same rules to a whole text, quotes and dashes included.
    EXPECT_EQ(ConvertExportText(slCP1250, slCP852, Cp(QStringLiteral("„Žluťoučký kůň“ – ano"))),
              QByteArray("\"\xA6lu\x9Cou\x9Fk\xEC k\x85\xE5\" - ano"));
}

TEST(CharPageTest, RowsAndPositions)
{
    TZnakovePole page;
    const struct {
        int spacing, rows;
    } setups[] = {{-1, 70}, {1, 46}, {2, 35}, {0, 70}};
    for (const auto& s : setups) {
        // Setup derives the row count from height and spacing, with 0 and -1 giving the same, and
        // starts with no used rows.
        page.Setup(1169, s.spacing);
        EXPECT_EQ(page.RowCount(), s.rows) << s.spacing;
        EXPECT_EQ(page.UsedRows(), 0);
    }
    page.Setup(1169, -1);
    EXPECT_EQ(page.RowOf(25), 2);
    EXPECT_EQ(page.RowOf(75), 4) << "halves to even";
    // Pitch 11 maps to index 0, 10 and 9 to 1, and 8 to 2. At index 0 a column is 10 units wide,
    // so 99 is cut down to column 9.
    EXPECT_EQ(TZnakovePole::PitchIndex(11), 0);
    EXPECT_EQ(TZnakovePole::PitchIndex(10), 1);
    EXPECT_EQ(TZnakovePole::PitchIndex(9), 1);
    EXPECT_EQ(TZnakovePole::PitchIndex(8), 2);
    EXPECT_EQ(TZnakovePole::ColumnOf(99, 0), 9);
    EXPECT_EQ(TZnakovePole::ColumnOf(100, 2), 17);
}

TEST(CharPageTest, AlignmentInAField)
{
    const struct {
        const char* text;
        int alignment;
        int width; // columns at 10 cpi
        const char* cell;
    } rows[] = {
        {"ABCDEFGH", 0, 4, "ABCD"}, {"ABCDEFGH", 1, 4, "EFGH"}, {"ABCDEFGH", 2, 4, "CDEF"},
        {"AB", 2, 5, " AB  "},       {"AB", 1, 5, "   AB"},     {"AB", 7, 5, "     "},
    };
    // Alignment 0 keeps the start of a too-long text, 1 its end and 2 its middle. Short texts are
    // padded, centred with the odd blank on the right, and alignment 7 leaves the field blank.
    for (const auto& row : rows) {
        TZnakovePole page;
        page.Setup(100, -1);
        page.PutText(0, 0, row.width * 10, row.text, row.alignment, 0, 11, 0);
        EXPECT_EQ(page.GetCell(0, 0, 0), QByteArray(row.cell)) << row.text << " " << row.alignment;
    }
}

TEST(CharPageTest, OutsideThePageIsLeftOut)
{
    TZnakovePole page;
    page.Setup(100, -1); // 6 rows
    // Setup(100, -1) gives rows 0 to 5, so row 6 and row -1 are dropped. A text at columns 1020 to
    // 1030 marks its row used yet puts nothing in column 0.
    page.PutText(0, 100, 50, "x", 0, 0, 11, 0);      // row 6
    page.PutText(0, 0, 50, "x", 0, 0, 11, -1);       // row -1
    page.PutText(10200, 0, 10300, "x", 0, 0, 11, 0); // ends at column 1030
    EXPECT_EQ(page.UsedRows(), 1) << "only the line beyond column 1024 counts as used";
    EXPECT_TRUE(page.GetCell(0, 0, 0).isEmpty());
}

TEST(CharPageTest, TwoPagesGolden)
{
    TZnakovePole page;
    page.Setup(100, -1);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    page.SetStream(&out);

    page.PutText(0, 0, 100, Cp(QStringLiteral("Nadpis")), 0, 0, 11, 0);
    page.PutText(50, 17, 150, Cp(QStringLiteral("Čísla")), 1, 1, 11, 0);
    page.PutText(0, 0, 100, Cp(QStringLiteral("XXXXXXXXXXXX")), 0, 1, 11, 0); // bold under plain: plain wins
    page.WritePage(slCP852, false);
    page.ClearPage();
    page.PutText(100, 34, 200, Cp(QStringLiteral("–„x“")), 0, 0, 10, 0);
    page.WritePage(slCP852, true);
    page.ReleaseStream();

    // The first page writes one line for each of its six rows, and the X run is clipped to its
    // 10-column field behind the plain Nadpis.
    const QByteArray expected = "NadpisXXXX\r\n"
                                "          \xAC\xA1sla\r\n"
                                "\r\n\r\n\r\n\r\n"
                                // the last page ends after the fullest page's last used row
                                "\r\n\r\n"
                                "            -\"x\"        \r\n";
    EXPECT_EQ(out.data(), expected);
}

TEST(CharPageTest, AnEmptyPage)
{
    TZnakovePole page;
    page.Setup(100, -1);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    page.SetStream(&out);
    page.WritePage(slUndefined, false);
    // A page with no text writes one empty line per row unless it is the last page, which writes
    // nothing. Clearing the buffer and seeking to 0 keeps the two outputs apart.
    EXPECT_EQ(out.data(), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n"));
    out.buffer().clear();
    out.seek(0);
    page.WritePage(slUndefined, true);
    EXPECT_TRUE(out.data().isEmpty());
}

} // namespace

namespace {

// Rows of ink in a band of the picture.
bool InkIn(const QImage& image, int top, int bottom)
{
    // Scans the band, clipped to the image, for any pixel darker than mid-grey.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(CharPageTest, DrawnRowsStandOneLetterHeightApart)
{
    TZnakovePole page;
    page.Setup(100, -1);
    page.PutText(0, 0, 100, "ABC", 0, 0, 11, 0);
    page.PutText(0, 34, 100, "DEF", 0, 1, 11, 0); // row 2, bold
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 3937 dots per metre is 100 dpi, and the font's pixel size sets the letter height h.
    image.setDotsPerMeterX(3937); // 100 dpi
    image.setDotsPerMeterY(3937);
    QPainter painter(&image);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(20);
    painter.setFont(font);
    const int h = QFontMetrics(font, &image).boundingRect(QLatin1Char('X')).height();
    page.DrawToCanvas(painter, slCP852, true);
    painter.end();
    ASSERT_GT(h, 0);
    // Row 0 must ink the top band and row 2 the band from 2h to 3h, so rows stand one letter
    // height apart; nothing may appear from 4h + 4 down.
    EXPECT_TRUE(InkIn(image, 0, h + 2));
    EXPECT_TRUE(InkIn(image, 2 * h, 3 * h));
    EXPECT_FALSE(InkIn(image, 4 * h + 4, image.height())) << "nothing below the last row";
}

} // namespace
