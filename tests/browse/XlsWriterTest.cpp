/*
 * Tests the XLS writer by building TXlsBook workbooks, writing their FileBytes into a temporary
 * directory and reading them back with a Python xlrd reader through ReadXls. Styles are registered
 * first and return indices that the Set calls take. Cells, merges, widths, row settings and frozen
 * rows are then set, and the reader's cells, formats and layout are compared with what was set.
 * Further tests check the compound-file container on its own with an 8 MiB stream. Others check
 * that cells outside the sheet are refused, both by TXlsBook and by the SaveSheetXls export of a
 * TRvSheet, and check the day numbers that export writes for dates.
 */
#include "browse/RvExcel.h"
#include "browse/RvXls.h"

#include "XlsReader.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TXlsRead;

namespace {

// Counts days from 30 December 1899. This matches the spreadsheet day numbers only from 1 March
// 1900 on: 31 December 1999, for example, gives 36525. Earlier dates would come out one too high,
// so the first test uses none.
double DaySerial(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// Builds the six-field tuple the reader gives for a date cell. A pure time of day reads with year,
// month and day all zero.
QJsonArray DateTuple(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QJsonArray{y, m, d, hh, mm, ss};
}

// Fills only the number format, bold and horizontal alignment, and leaves every other TStyle field
// at its default. Two calls with equal arguments therefore give equal styles.
TXlsBook::TStyle StyleOf(const QString& numberFormat, bool bold = false, TXlsBook::TAlign align = TXlsBook::alGeneral)
{
    TXlsBook::TStyle s;
    s.NumberFormat = numberFormat;
    s.Bold = bold;
    s.HAlign = align;
    return s;
}

} // namespace

TEST(XlsWriter, CzechTextsNumbersDatesBlanksAndWidthsReadBackExactly)
{
    NEED_XLS_READER(python);
    testing_support::TTempDir dir;
    TXlsBook book;
    book.SheetName = QStringLiteral("Úmrtí 2024");
    TXlsBook::TStyle title = StyleOf(QStringLiteral("General"), true, TXlsBook::alCenter);
    // Read back as a font height of 280, which is 14 points in twentieths of a point. Unstyled
    // text reads as 200.
    title.FontSize = 14;
    // Style returns an index for the style, and asking for an equal style again gives the same
    // index, as the check on the text format shows.
    const int titleStyle = book.Style(title);
    const int text = book.Style(StyleOf(QStringLiteral("@")));
    const int shortDate = book.Style(StyleOf(QStringLiteral("dd.mm.yy"), false, TXlsBook::alLeft));
    const int longDate = book.Style(StyleOf(QStringLiteral("dd.mm.yyyy"), false, TXlsBook::alLeft));
    const int time = book.Style(StyleOf(QStringLiteral("hh:mm:ss")));
    const int amount = book.Style(StyleOf(QStringLiteral("#,##0.00"), false, TXlsBook::alRight));
    TXlsBook::TStyle framed = StyleOf(QStringLiteral("0"));
    framed.Top = framed.Left = TXlsBook::lnDouble;
    framed.Bottom = framed.Right = TXlsBook::lnThin;
    framed.VCenter = true;
    const int frame = book.Style(framed);
    EXPECT_EQ(book.Style(StyleOf(QStringLiteral("@"))), text) << "one format, one index";

    book.SetText(0, 0, QStringLiteral("Přehled úmrtí a pohřbů"), titleStyle);
    // Covers row 0, columns 0 to 3 inclusive. The reader lists merges half-open (first row, row
    // past the end, first column, column past the end), hence {0, 1, 0, 4}.
    book.Merge(0, 0, 0, 3);
    const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – ĚŠČŘŽÝÁÍÉ ŮÚŤĎŇ");
    book.SetText(2, 0, czech, text);
    book.SetText(3, 0, QStringLiteral("Dvořák"), text);
    book.SetText(4, 0, QStringLiteral("Dvořák"), text); // a string used twice
    // a long text crosses the records of the shared strings
    QString longText;
    // The text has 7590 characters: 10 pieces of 9, 90 of 10 and 600 of 11. Because of ř and á it
    // must be stored as 16-bit characters, about 15,000 bytes, more than one BIFF8 record of 8224
    // bytes can hold.
    for (int i = 0; i < 700; ++i)
        longText += QStringLiteral("řádek %1; ").arg(i);
    book.SetText(5, 0, longText, text);
    // All six dates fall after 1 March 1900, where DaySerial agrees with the spreadsheet count.
    // 2000-02-29 is a leap day in a century year.
    const std::pair<QDate, int> dates[] = {{QDate(1999, 12, 31), shortDate}, {QDate(2034, 12, 31), shortDate},
                                           {QDate(1935, 1, 1), shortDate},   {QDate(1928, 7, 12), longDate},
                                           {QDate(2000, 2, 29), longDate},   {QDate(2100, 1, 1), longDate}};
    int row = 2;
    for (const auto& [date, style] : dates)
        book.SetNumber(row++, 1, DaySerial(date), style);
    // 9.5 / 24 of a day is 9:30:00, which the reader returns as (0, 0, 0, 9, 30, 0).
    book.SetNumber(2, 2, 9.5 / 24, time);
    // Zero, negatives, a tiny value, a full-precision value and a huge one must come back bit for
    // bit, because the cells are compared with EXPECT_EQ and not within a tolerance.
    const double numbers[] = {0, -12.5, 1234567.25, 1e-7, 3.141592653589793, 1e300, -0.1};
    row = 2;
    for (double n : numbers)
        book.SetNumber(row++, 3, n, amount);
    book.SetBlank(3, 2, frame); // an empty cell that keeps its frame
    // (4, 2) stays empty without a format
    book.SetColumnWidth(0, 80.5);
    book.SetColumnWidth(3, 12.25);
    book.SetColumnWidth(5, 400); // beyond the widest column
    // Row 2 gets 22.5 points, read back as 450 twentieths of a point. Rows 3 and 4 pass 0 as
    // height and 1 as the third argument, which comes back as the second member of rowInfo.
    book.SetRow(2, 22.5, 0);
    book.SetRow(3, 0, 1);
    book.SetRow(4, 0, 1);
    // FrozenRows is checked after reading; SelectedRow is set but not read back here.
    book.FrozenRows = 2;
    book.SelectedRow = 2;

    // The file is written only after every cell and setting is in place. The reader's result
    // carries ok and an error text for the assertion below.
    const QString file = dir.Write(QStringLiteral("kniha.xls"), book.FileBytes());
    const TXlsRead read = testing_support::ReadXls(python, file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.sheets, QStringList{QStringLiteral("Úmrtí 2024")});
    // Cells occupy rows 0 to 8 (the last number is in row 8) and columns 0 to 3. The width set on
    // column 5 adds no column.
    EXPECT_EQ(read.rows, 9);
    EXPECT_EQ(read.columns, 4);

    const auto& head = read.Cell(0, 0);
    EXPECT_EQ(head.text, QStringLiteral("Přehled úmrtí a pohřbů"));
    EXPECT_TRUE(head.bold);
    EXPECT_EQ(head.fontHeight, 280);
    // In the reader's codes, horizontal alignment 1 is left, 2 centred and 3 right. Cell type 0 is
    // empty, 2 number, 3 date and 6 blank.
    EXPECT_EQ(head.hAlign, 2);
    EXPECT_EQ(read.merged, (QJsonArray{QJsonArray{0, 1, 0, 4}}));
    EXPECT_EQ(read.Cell(2, 0).text, czech);
    EXPECT_EQ(read.Cell(2, 0).format, QStringLiteral("@"));
    EXPECT_FALSE(read.Cell(2, 0).bold);
    EXPECT_EQ(read.Cell(2, 0).fontHeight, 200);
    EXPECT_EQ(read.Cell(3, 0).text, QStringLiteral("Dvořák"));
    EXPECT_EQ(read.Cell(4, 0).text, QStringLiteral("Dvořák"));
    EXPECT_EQ(read.Cell(5, 0).text, longText);

    row = 2;
    for (const auto& [date, style] : dates) {
        const auto& cell = read.Cell(row++, 1);
        EXPECT_EQ(cell.type, 3) << date.toString();
        // The stored value is the day count itself, so type 3 and the date tuple also prove that
        // the reader takes both formats as dates.
        EXPECT_EQ(cell.number, DaySerial(date)) << date.toString();
        EXPECT_EQ(cell.date, DateTuple(date.year(), date.month(), date.day())) << date.toString();
        EXPECT_EQ(cell.format, style == shortDate ? QStringLiteral("dd.mm.yy") : QStringLiteral("dd.mm.yyyy"));
        EXPECT_EQ(cell.hAlign, 1);
    }
    EXPECT_EQ(read.Cell(2, 2).number, 9.5 / 24);
    EXPECT_EQ(read.Cell(2, 2).date, DateTuple(0, 0, 0, 9, 30, 0));
    row = 2;
    for (double n : numbers) {
        const auto& cell = read.Cell(row++, 3);
        EXPECT_EQ(cell.type, 2) << n;
        EXPECT_EQ(cell.number, n);
        EXPECT_EQ(cell.format, QStringLiteral("#,##0.00"));
        EXPECT_EQ(cell.hAlign, 3);
    }
    // A blank with a style is kept as a blank cell. The framed style's double lines read as line
    // style 6 and its thin ones as 1, and VCenter reads as vertical alignment 1.
    EXPECT_EQ(read.Cell(3, 2).type, 6) << "a blank keeps its format";
    EXPECT_EQ(read.Cell(3, 2).borders, (QJsonArray{6, 1, 6, 1}));
    EXPECT_EQ(read.Cell(3, 2).vAlign, 1);
    EXPECT_EQ(read.Cell(3, 2).format, QStringLiteral("0"));
    EXPECT_EQ(read.Cell(4, 2).type, 0) << "a cell never written stays empty";
    // An unframed style reads with no line on any side.
    EXPECT_EQ(read.Cell(2, 0).borders, (QJsonArray{0, 0, 0, 0}));

    // a reader shows the width asked: the cell's padding comes on top
    EXPECT_NEAR(testing_support::ShownColumnWidth(read.widths.at(0)), 80.5, 0.1) << read.widths.at(0);
    EXPECT_NEAR(testing_support::ShownColumnWidth(read.widths.at(3)), 12.25, 0.1) << read.widths.at(3);
    EXPECT_NEAR(testing_support::ShownColumnWidth(read.widths.at(5)), 255, 0.1) << "at most 255 characters";
    EXPECT_EQ(read.rowInfo.at(2), std::make_pair(450, 0));
    EXPECT_EQ(read.rowInfo.at(3).second, 1);
    EXPECT_EQ(read.rowInfo.at(4).second, 1);
    EXPECT_EQ(read.frozenRows, 2);
}

TEST(XlsWriter, ManyStringsCrossTheSharedStringRecords)
{
    NEED_XLS_READER(python);
    testing_support::TTempDir dir;
    TXlsBook book;
    const int style = book.Style(StyleOf(QStringLiteral("General")));
    // 3000 strings of varying length, so that records end inside a string's
    // characters as well as between strings
    for (int i = 0; i < 3000; ++i)
        book.SetText(i, i % 3, QStringLiteral("Žák č. %1 ").arg(i) + QString(i % 37, QChar(u'ů')), style);
    const TXlsRead read = testing_support::ReadXls(python, dir.Write(QStringLiteral("s.xls"), book.FileBytes()));
    ASSERT_TRUE(read.ok) << read.error;
    // ASSERT stops at the first mismatch and reports its index, rather than printing up to 3000
    // failures.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(read.Cell(i, i % 3).text, QStringLiteral("Žák č. %1 ").arg(i) + QString(i % 37, QChar(u'ů')))
            << i;
}

TEST(XlsWriter, FormulasAreEncodedAsTheReaderDecodesThem)
{
    NEED_XLS_READER(python);
    testing_support::TTempDir dir;
    TXlsBook book;
    const int style = book.Style(StyleOf(QStringLiteral("General")));
    // Each formula goes into column 0 of its own row. decoded is how the reader prints it back,
    // with function names in upper case.
    const struct {
        const char* formula;
        const char* decoded; // as xlrd writes it back (whole numbers with ".0")
    } rows[] = {
        {"=SUM(A5:AB7)", "SUM(A5:AB7)"},
        {"=sum($B$2:C$3)", "SUM($B$2:C$3)"},
        {"=SUM(C$3:$B1)", "SUM($B1:C$3)"},
        {"=A4&\" \"&\"Dvořák\"", "A4&\" \"&\"Dvořák\""},
        {"=ROUND(B4*1.5,2)", "ROUND(B4*1.5,2.0)"},
        {"=IF(B4>=10,\"ano\",\"ne\")", "IF(B4>=10.0,\"ano\",\"ne\")"},
        {"=-2^2+3%", "-2.0^2.0+3.0%"},
        {"=(A1+B1)/2<>TRUE", "(A1+B1)/2.0<>TRUE"},
        {"=LEFT(A1)", "LEFT(A1)"},
        {"=TODAY()-DATE(2024,1,31)", "TODAY()-DATE(2024.0,1.0,31.0)"},
    };
    int row = 0;
    // SetFormula reports whether the text could be encoded into a cell.
    for (const auto& r : rows)
        EXPECT_TRUE(book.SetFormula(row++, 0, QString::fromUtf8(r.formula), style)) << r.formula;
    // what the writer cannot encode is refused, and no cell is made
    for (const char* bad : {"=FOO(1)", "=SUM(A1", "=ROUND(1)", "=A0", "=IW1", "=\"open", "=1+", "=Sheet2!A1"})
        EXPECT_FALSE(book.SetFormula(row, 1, QString::fromUtf8(bad), style)) << bad;
    const TXlsRead read = testing_support::ReadXls(python, dir.Write(QStringLiteral("f.xls"), book.FileBytes()));
    ASSERT_TRUE(read.ok) << read.error;
    row = 0;
    for (const auto& r : rows) {
        // formulas is keyed by (row, column). The third entry shows the area read back with B
        // before C and 1 before 3, each coordinate keeping its own $.
        const auto found = read.formulas.find({row++, 0});
        ASSERT_NE(found, read.formulas.end()) << r.formula;
        EXPECT_EQ(found->second, QString::fromUtf8(r.decoded));
    }
    // Equal counts prove that no refused formula left a cell behind.
    EXPECT_EQ(read.formulas.size(), std::size(rows));
}

TEST(XlsWriter, ALargeStreamKeepsItsBytesInTheCompoundFile)
{
    NEED_XLS_READER(python);
    testing_support::TTempDir dir;
    // beyond the 109 FAT sectors the header lists, and one byte less than a whole sector
    QByteArray stream(8 * 1024 * 1024 - 1, '\0');
    // A fixed seed gives the same bytes in every run.
    QRandomGenerator random(49);
    for (char& c : stream)
        c = char(random.bounded(256));
    // At 512-byte sectors the data fills 16384 sectors. Their FAT entries, 128 to a sector, need
    // 128 FAT sectors, more than the header can list, so xlrd's compdoc reads the stream back only
    // if the further FAT sectors are chained as well.
    const QString file = dir.Write(QStringLiteral("big.bin"), CompoundFileOfStream(QStringLiteral("Workbook"), stream));
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import hashlib,sys\nfrom xlrd import compdoc\n"
                                    "s = compdoc.CompDoc(open(sys.argv[1],'rb').read()).get_named_stream('Workbook')\n"
                                    "print(len(s), hashlib.md5(s).hexdigest())"),
                     file});
    // Two minutes are allowed for reading and hashing the stream. The script prints its length and
    // MD5, which are compared with the same two values computed here.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("%1 %2").arg(stream.size()).arg(
                  QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Md5).toHex())))
        << p.readAllStandardError().constData();
}

TEST(XlsWriter, CellsOutsideTheSheetAreRefused)
{
    TXlsBook book;
    // MaxRows and MaxColumns are the first indices past the sheet, so each call is exactly one out
    // of range and must throw.
    EXPECT_THROW(book.SetNumber(TXlsBook::MaxRows, 0, 1, 0), std::out_of_range);
    EXPECT_THROW(book.SetText(0, TXlsBook::MaxColumns, QStringLiteral("x"), 0), std::out_of_range);
    EXPECT_THROW(book.Merge(0, 0, 0, TXlsBook::MaxColumns), std::out_of_range);
    // through the export's writer: a Czech reason, and the target stays
    testing_support::TTempDir dir;
    // The old file's content must survive the refused save.
    dir.Write(QStringLiteral("old.xls"), "kept");
    TRvSheet sheet;
    // Column 300 lies past the 256 columns an XLS sheet holds.
    sheet.Cell(1, 300).SetText(QStringLiteral("daleko"));
    QString error;
    // SaveSheetXls returns false with the Czech reason in error and leaves the target untouched.
    EXPECT_FALSE(SaveSheetXls(sheet, dir.File(QStringLiteral("old.xls")), error));
    EXPECT_EQ(error, QStringLiteral("Sešit XLS pojme nejvýše 65536 řádků a 256 sloupců"));
    EXPECT_EQ(dir.Read(QStringLiteral("old.xls")), QByteArray("kept"));
}

TEST(XlsWriter, DatesAreTheSpreadsheetsDayNumbers)
{
    NEED_XLS_READER(python);
    testing_support::TTempDir dir;
    // the spreadsheet programs count a 29 February 1900 (day 60) that never was
    const std::pair<QDate, double> days[] = {{QDate(1900, 1, 1), 1},       {QDate(1900, 2, 28), 59},
                                             {QDate(1900, 3, 1), 61},      {QDate(1998, 3, 5), 35859},
                                             {QDate(2021, 12, 31), 44561}, {QDate(2100, 1, 1), 73051}};
    TRvSheet sheet;
    int row = 1;
    for (const auto& [date, day] : days) {
        // The sheet's row 1 and column 1 land in the file's row 0 and column 0, hence the reads
        // below start at row 0.
        TRvCell& cell = sheet.Cell(row++, 1);
        cell.Kind = TRvCell::ckDate;
        cell.Date = date;
        cell.NumberFormat = QStringLiteral("dd.mm.yyyy");
    }
    TRvCell& time = sheet.Cell(row, 1);
    time.Kind = TRvCell::ckTime;
    time.Time = QTime(17, 5, 30);
    time.NumberFormat = QStringLiteral("hh:mm:ss");
    QString error;
    ASSERT_TRUE(SaveSheetXls(sheet, dir.File(QStringLiteral("d.xls")), error)) << error;
    const TXlsRead read = testing_support::ReadXls(python, dir.File(QStringLiteral("d.xls")));
    ASSERT_TRUE(read.ok) << read.error;
    row = 0;
    for (const auto& [date, day] : days) {
        EXPECT_EQ(read.Cell(row, 0).number, day) << date.toString();
        EXPECT_EQ(read.Cell(row++, 0).format, QStringLiteral("dd.mm.yyyy"));
    }
    // The time sits in the row after the six dates and reads as a time of day with a zero date.
    EXPECT_EQ(read.Cell(row, 0).date, DateTuple(0, 0, 0, 17, 5, 30));
}
