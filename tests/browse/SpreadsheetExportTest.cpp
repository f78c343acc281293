/*
 * Checks the export of listings and browses to workbooks: how cell texts turn into numbers, dates
 * and times, the formats and names a sheet gets, the row and text limits of the .xls and .xlsx
 * formats, whole exports through RvExportFile to .xlsx, .xls, .html and .rtf, the sheet writers
 * SaveSheetXls and SaveSheetXlsx, and the browse window's export button. An .xlsx is read back by
 * ReadXlsx, which unzips it into a scratch folder and parses its parts with QXmlStreamReader; an
 * .xls is read back through testing_support::ReadXls with the Python reader that NEED_XLS_READER
 * names. The fixture class turns base::SpreadsheetExportEnabled on for each case, and TRestore
 * puts its earlier value back afterwards. The browse cases run a TBrowseFixture window and swap
 * global export hooks, putting them back once the window has closed.
 */
#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaCodePageNames.h"
#include "browse/RaColumnChooser.h"
#include "browse/RaDbfExport.h"
#include "browse/RvExcel.h"

#include "base/RaBrowseState.h"
#include "base/RaCodePage.h"
#include "base/RaRecFile.h"
#include "base/RaUnzip.h"

#include "BrowseFixture.h"
#include "ExportFixture.h"
#include "XlsReader.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include "platform/RFile.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

using namespace browse;

namespace {

// ---- reading a saved workbook back ---------------------------------------------

struct TReadCell {
    QString type;    // "s" shared string, "n" number, "str" formula result, "f" formula
    QString value;   // the string, or the number as stored
    QString formula;
    QString format;  // the number format's code
    // True when the cell's style points at a font that holds a <b> element.
    bool bold = false;
};

// What ReadXlsx takes from a workbook; ok is set once unzipping worked, even if some parts turn
// out to be missing.
struct TWorkbook {
    // A std::map orders references as strings, so "A10" sorts before "A2"; cases look cells up by
    // reference, not by position.
    std::map<QString, TReadCell> cells; // by reference ("A1")
    QStringList merges;
    QString sheetName;
    QString header;
    QByteArray sheetXml, commentsXml;
    bool ok = false;
};

// A part that is missing or cannot be opened gives an empty array, which the XML readers below
// treat as a document with no elements.
QByteArray ReadMember(const QString& folder, const QString& name)
{
    QFile f(folder + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The scratch folder is emptied first so that parts of a workbook read earlier cannot be taken for
// this one's.
TWorkbook ReadXlsx(const QString& file, const QString& scratch)
{
    TWorkbook book;
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    if (!base::UnzipFolder(file, scratch + QLatin1Char('/'), QStringLiteral("*")))
        return book;
    const QString folder = scratch + QLatin1Char('/');
    QStringList shared;
    {
        // A shared string may be split into several <t> runs, which are joined; its index is its
        // position in this list, and that index is what a cell of type "s" stores.
        QXmlStreamReader x(ReadMember(folder, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }
    // Ids 0 and 49 are built into the format and need no numFmt entry, so they are filled in here;
    // a numFmt in the file overwrites its id.
    std::map<int, QString> numberFormats = {{0, QStringLiteral("General")}, {49, QStringLiteral("@")}};
    // Indexed by a cell's s attribute, in the order the xf elements come inside cellXfs.
    std::vector<std::pair<int, int>> xfs; // number format id, font id
    std::vector<bool> fontBold;
    {
        QXmlStreamReader x(ReadMember(folder, QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false, inFonts = false;
        while (!x.atEnd()) {
            x.readNext();
            // Each font inside fonts starts not bold and a <b> marks the font added last; xf
            // elements count only inside cellXfs, since cellStyleXfs holds xf elements of its own.
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    numberFormats[x.attributes().value(QLatin1String("numFmtId")).toInt()] =
                        x.attributes().value(QLatin1String("formatCode")).toString();
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = true;
                else if (inFonts && x.name() == QLatin1String("font"))
                    fontBold.push_back(false);
                else if (inFonts && x.name() == QLatin1String("b"))
                    fontBold.back() = true;
                else if (inCellXfs && x.name() == QLatin1String("xf"))
                    xfs.push_back({x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                   x.attributes().value(QLatin1String("fontId")).toInt()});
            } else if (x.isEndElement()) {
                if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = false;
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = false;
            }
        }
    }
    {
        QXmlStreamReader x(ReadMember(folder, QStringLiteral("xl/workbook.xml")));
        // With several sheets the last name would win; the exports write one sheet.
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
                book.sheetName = x.attributes().value(QLatin1String("name")).toString();
    }
    // Only the first sheet and its comments part are read.
    book.sheetXml = ReadMember(folder, QStringLiteral("xl/worksheets/sheet1.xml"));
    book.commentsXml = ReadMember(folder, QStringLiteral("xl/comments1.xml"));
    QXmlStreamReader x(book.sheetXml);
    QString ref;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("c")) {
            // The reference is kept so that the <v> and <f> elements inside this cell are stored
            // under it.
            ref = x.attributes().value(QLatin1String("r")).toString();
            TReadCell& c = book.cells[ref];
            // A cell without a t attribute holds a number.
            c.type = x.attributes().hasAttribute(QLatin1String("t")) ? x.attributes().value(QLatin1String("t")).toString()
                                                                     : QStringLiteral("n");
            // A cell without an s attribute reads as 0, the first xf.
            const int style = x.attributes().value(QLatin1String("s")).toInt();
            if (style >= 0 && size_t(style) < xfs.size()) {
                c.format = numberFormats[xfs[size_t(style)].first];
                const int font = xfs[size_t(style)].second;
                c.bold = font >= 0 && size_t(font) < fontBold.size() && fontBold[size_t(font)];
            }
        } else if (x.name() == QLatin1String("v")) {
            TReadCell& c = book.cells[ref];
            const QString v = x.readElementText();
            // For a shared string the stored index is replaced by its text; an index out of range
            // gives an empty text.
            c.value = c.type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (x.name() == QLatin1String("f")) {
            book.cells[ref].formula = x.readElementText();
        } else if (x.name() == QLatin1String("mergeCell")) {
            book.merges << x.attributes().value(QLatin1String("ref")).toString();
        } else if (x.name() == QLatin1String("oddHeader")) {
            book.header = x.readElementText();
        }
    }
    book.ok = true;
    return book;
}

// A listing of three columns: name 10, date 8 ("dd.mm.yy"), amount 9 with two
// decimals and digit grouping; a caption line is merged across the row.
TRvExcelFile ListingRecord()
{
    // Each AddColumn gives a caption, a width, a format and the decimals; the first also carries
    // the caption's comment text.
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("Jméno"), 10, rvcfString, 0, rvcaNone, 0, 1, false, 0, QStringLiteral("Příjmení"), 0);
    b.AddColumn(QStringLiteral("Datum"), 8, rvcfDate, 8, rvcaNone, 0, 1, false, 0, QString(), 0);
    b.AddColumn(QStringLiteral("Částka"), 9, rvcfNumber, 2, rvcaNone, 0, 1, false, 0, QString(), 0);
    TRvExcelFile r;
    r.Title = QStringLiteral("Přehled plateb");
    r.SheetName = QStringLiteral("Platby 1/2");
    r.Columns = b.Columns;
    r.ColumnCount = 3;
    // With kind 'A' a grouped amount such as "1.234,50" converts to a number (see the conversion
    // table below).
    r.ThousandsKind = QLatin1Char('A');
    r.Separator = QLatin1Char('.');
    // The notes are split at the CR into two sheet rows.
    r.Notes = QStringLiteral("První poznámka\rDruhá");
    return r;
}

TRvListing Listing(TRvExcelFile& r)
{
    TRvListing l;
    l.Lines << QStringLiteral("Hlavička, která se neexportuje")
            << QStringLiteral("Novák      05.03.98  1.234,50")
            << QStringLiteral("Skupina B")
            << QStringLiteral("Dvořák     31.12.21      7,00")
            << QStringLiteral("Zelený     xx.yy.zz  neplatné");
    // Listing lines count from 1.
    for (int n : {2, 3, 4, 5})
        SetExportLineFlag(r.Rows, n, true);
    SetMergeLineFlag(r.Rows, 3, true);
    // The counts must match the flags and lines just set.
    r.RowEntryCount = qint32(r.Rows.size());
    r.LineCount = qint32(l.Lines.size());
    return l;
}

// ---- conversions ------------------------------------------------------------------

TEST(SpreadsheetCells, TextsBecomeNumbersDatesAndTimes)
{
    // Only the format and the number of decimals matter to the conversion.
    auto column = [](quint8 format, quint8 decimals) {
        TRvColumn c;
        c.Format = format;
        c.Decimals = decimals;
        return c;
    };
    // With kind 'A' dots group thousands and a comma marks decimals, so "1.234" is 1234; with kind
    // 'N' the space in "1 000" keeps it text. For a date the decimals give the length of its text:
    // 6 without dots, 8 with a two-digit year, 10 with a four-digit one; a time's decimals
    // likewise give 4, 5 or 6 characters.
    const struct {
        QString text;
        TRvColumn column;
        QChar kind, separator;
        TRvCell::TKind expected;
        double number = 0;
        QDate date = {};
        QTime time = {};
    } rows[] = {
        {QStringLiteral("1.234"), column(rvcfNumber, 0), QLatin1Char('A'), QLatin1Char('.'), TRvCell::ckNumber, 1234},
        {QStringLiteral("1,5"), column(rvcfNumber, 1), QLatin1Char('A'), QLatin1Char('.'), TRvCell::ckNumber, 1.5},
        {QStringLiteral(" 1.234.567,25 "), column(rvcfNumber, 2), QLatin1Char('A'), QLatin1Char('.'),
         TRvCell::ckNumber, 1234567.25},
        {QStringLiteral("-12,5"), column(rvcfNumber, 1), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckNumber, -12.5},
        {QStringLiteral("1 000"), column(rvcfNumber, 0), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckText},
        {QStringLiteral("311299"), column(rvcfDate, 6), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(1999, 12, 31)},
        {QStringLiteral("05.03.21"), column(rvcfDate, 8), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(2021, 3, 5)},
        // a four-digit year is kept whichever side of the pivot it lies
        {QStringLiteral("05.03.1934"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(1934, 3, 5)},
        {QStringLiteral("12.07.1928"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(1928, 7, 12)},
        {QStringLiteral("31.12.2040"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(2040, 12, 31)},
        {QStringLiteral("01.01.2100"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(2100, 1, 1)},
        // two digits: below 35 this century, from 35 the last one
        {QStringLiteral("31.12.34"), column(rvcfDate, 8), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(2034, 12, 31)},
        {QStringLiteral("01.01.35"), column(rvcfDate, 8), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(1935, 1, 1)},
        {QStringLiteral("120728"), column(rvcfDate, 6), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(2028, 7, 12)},
        {QStringLiteral("31.02.21"), column(rvcfDate, 8), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckText},
        // a workbook's days begin with 1900
        {QStringLiteral("31.12.1899"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckText},
        {QStringLiteral("01.01.1900"), column(rvcfDate, 10), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckDate, 0,
         QDate(1900, 1, 1)},
        {QStringLiteral("0930"), column(rvcfTime, 4), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckTime, 0, {},
         QTime(9, 30, 0)},
        {QStringLiteral("17:05"), column(rvcfTime, 5), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckTime, 0, {},
         QTime(17, 5, 0)},
        {QStringLiteral("235959"), column(rvcfTime, 6), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckTime, 0, {},
         QTime(23, 59, 59)},
        {QStringLiteral("   "), column(rvcfNumber, 0), QLatin1Char('A'), QLatin1Char('.'), TRvCell::ckEmpty},
        // a number no workbook holds stays the text it came from
        {QStringLiteral("1e400"), column(rvcfNumber, 0), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckText},
        {QStringLiteral("-1e400"), column(rvcfNumber, 2), QLatin1Char('A'), QLatin1Char('.'), TRvCell::ckText},
        {QStringLiteral("1e300"), column(rvcfNumber, 0), QLatin1Char('N'), QLatin1Char('.'), TRvCell::ckNumber, 1e300},
    };
    // Each text is converted on its own and only the value that matches its expected kind is
    // compared.
    for (const auto& row : rows) {
        TRvCell cell;
        QString measure;
        // The measure is an output too; only the call after the loop checks it.
        TextToCellValue(row.text, row.column, row.kind, cell, measure, row.separator);
        EXPECT_EQ(cell.Kind, row.expected) << row.text;
        if (row.expected == TRvCell::ckNumber) {
            EXPECT_DOUBLE_EQ(cell.Number, row.number) << row.text;
        }
        if (row.expected == TRvCell::ckDate) {
            EXPECT_EQ(cell.Date, row.date) << row.text;
        }
        if (row.expected == TRvCell::ckTime) {
            EXPECT_EQ(cell.Time, row.time) << row.text;
        }
        // A text that stays text is kept trimmed.
        if (row.expected == TRvCell::ckText) {
            EXPECT_EQ(cell.Text, row.text.trimmed());
        }
    }
    TRvCell cell;
    QString measure;
    // "1234567,5" in a column of two decimals: grouped by spaces and padded to two decimals, the
    // measure becomes "1 234 567,50".
    TextToCellValue(QStringLiteral("1234567,5"), column(rvcfNumber, 2), QLatin1Char('A'), cell, measure,
                    QLatin1Char('.'));
    EXPECT_EQ(measure, QStringLiteral("1 234 567,50")) << "the measuring text is the grouped number";
}

TEST(SpreadsheetCells, FormatsNamesAndFormulas)
{
    const struct {
        quint8 format, decimals;
        bool grouping;
        const char* expected;
    } formats[] = {{rvcfString, 0, false, "@"},        {rvcfDate, 6, false, "ddmmyy"},
                   {rvcfDate, 10, false, "dd.mm.yyyy"}, {rvcfDate, 8, false, "dd.mm.yy"},
                   {rvcfTime, 4, false, "hhmm"},        {rvcfTime, 5, false, "hh:mm"},
                   {rvcfTime, 6, false, "hhmmss"},      {rvcfTime, 8, false, "hh:mm:ss"},
                   {rvcfNumber, 2, true, "#,##0.00"},   {rvcfNumber, 0, false, "0"}};
    // Dates and times take their pattern from the decimals, the length of their text; numbers take
    // it from the decimals and the grouping flag, "#,##0.00" for two decimals grouped.
    for (const auto& f : formats) {
        TRvColumn c;
        c.Format = f.format;
        c.Decimals = f.decimals;
        EXPECT_EQ(ColumnNumberFormat(c, f.grouping), QString::fromLatin1(f.expected));
    }
    QString title = QStringLiteral("   ");
    QString sheet = QStringLiteral(" a[1]:b*c?d/e\\f ");
    NormalizeSheetNames(QStringLiteral("Výchozí"), title, sheet);
    EXPECT_EQ(title, QStringLiteral("Výchozí"));
    EXPECT_EQ(sheet, QStringLiteral("a_1__b_c_d_e_f"));
    // Columns are lettered from 1: 26 is Z, 27 AA, and 703 = 26 + 26 × 26 + 1 is the first of
    // three letters.
    EXPECT_EQ(SheetColumnLetters(1), QStringLiteral("A"));
    EXPECT_EQ(SheetColumnLetters(27), QStringLiteral("AA"));
    EXPECT_EQ(SheetColumnLetters(703), QStringLiteral("AAA"));
    TRvCell cell;
    QString measure;
    // %RowNumber% becomes 7 and %ColNumber% the letters of column 28, AB; the template is trimmed,
    // the cell becomes a formula, and its measure is as many 9s as the last argument.
    FillFormulaTemplate(QStringLiteral(" =SUM(A%RowNumber%:%ColNumber%5) "), 7, 28, cell, measure, 4);
    EXPECT_EQ(cell.Kind, TRvCell::ckFormula);
    EXPECT_EQ(cell.Text, QStringLiteral("=SUM(A7:AB5)"));
    EXPECT_EQ(measure, QStringLiteral("9999"));
}

// The .xls limit of 65536 rows includes the rows around the data: 65531 exported lines pass and
// 65532 do not, so five rows are kept for the rest.
TEST(SpreadsheetLimit, RowsAreCountedAgainstTheFormatsLimit)
{
    testing_support::TScriptedUi ui;
    auto rowsOf = [](int lines) {
        TRvRows rows;
        for (int n = 1; n <= lines; ++n)
            SetExportLineFlag(rows, n, true);
        return rows;
    };
    EXPECT_TRUE(CheckExportRowLimit(rowsOf(65531), QStringLiteral("a.xls")));
    EXPECT_TRUE(ui.boxes.empty());
    // Refused with one box that gives the limit and says the export cannot be done.
    EXPECT_FALSE(CheckExportRowLimit(rowsOf(65532), QStringLiteral("a.xls")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Maximální povolený počet řádků v XLS souboru včetně záhlaví je 65536")))
        << ui.boxes[0].text;
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Export do XLS souboru pro MS Excel nelze provést")));
    // The same count passes for an .xlsx.
    EXPECT_TRUE(CheckExportRowLimit(rowsOf(65532), QStringLiteral("a.xlsx")));
}

// An .xls counts a cell's text in UTF-16 units and an .xlsx in characters, and either holds at
// most 32767: a formula counts like a text, a Czech letter is one either way, a character outside
// the basic plane is two in an .xls and one in an .xlsx, and a lone surrogate is one in both.
TEST(SpreadsheetLimit, ACellsTextIsCountedAsEachWorkbookCountsIt)
{
    const QString smile = QString::fromUcs4(U"\U0001F600"); // one character, two UTF-16 units
    const struct {
        const char* name;
        QString text;
        bool formula;
        qint64 xls, xlsx; // the length as each counts it
    } rows[] = {
        {"32,767 letters", QString(32767, QLatin1Char('x')), false, 32767, 32767},
        {"32,768 letters", QString(32768, QLatin1Char('x')), false, 32768, 32768},
        {"a formula of 32,768", QStringLiteral("1+").repeated(16384), true, 32768, 32768},
        {"Czech letters of two UTF-8 bytes", QString(32767, QChar(0x010D)), false, 32767, 32767},
        {"surrogate pairs", smile.repeated(20000), false, 40000, 20000},
        {"a lone surrogate", QString(32767, QLatin1Char('x')) + QChar(0xD83D), false, 32768, 32768},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WorkbookTextLength(row.text, efXls), row.xls);
        EXPECT_EQ(WorkbookTextLength(row.text, efXlsx), row.xlsx);
        TRvSheet sheet;
        // A short cell ahead of the long one, so the long one has to be found among others.
        sheet.Cell(2, 1).SetText(QStringLiteral("před"));
        // Row 2, column 28 is cell AB2.
        TRvCell& cell = sheet.Cell(2, 28);
        cell.SetText(row.text);
        if (row.formula)
            cell.Kind = TRvCell::ckFormula;
        EXPECT_EQ(OverlongCellText(sheet, efXls).isEmpty(), row.xls <= 32767);
        EXPECT_EQ(OverlongCellText(sheet, efXlsx).isEmpty(), row.xlsx <= 32767);
        // HTML and RTF have no cell limit, so nothing is reported for them.
        EXPECT_TRUE(OverlongCellText(sheet, efHtml).isEmpty()) << "a page holds any text";
        EXPECT_TRUE(OverlongCellText(sheet, efRtf).isEmpty());
    }

    TRvSheet sheet;
    sheet.Cell(3, 2).SetText(QString(32768, QLatin1Char('x')));
    sheet.Cell(3, 1).Kind = TRvCell::ckNumber;
    // The message gives the reference, the row, the column, the length and the format's limit.
    EXPECT_EQ(OverlongCellText(sheet, efXlsx),
              QStringLiteral("Buňka B3 (řádek 3, sloupec 2) má 32768 znaků, buňka sešitu XLSX pojme nejvýše 32767 znaků"));
    // A longer text in A5 is still reported after B3, since B3 comes first by row.
    sheet.Cell(5, 1).SetText(QString(40000, QLatin1Char('y')));
    EXPECT_TRUE(OverlongCellText(sheet, efXls).startsWith(QStringLiteral("Buňka B3 "))) << "the first in row order";
    // a cell a merged range hides is never written, whatever it holds
    TRvSheet merged;
    merged.Cell(1, 1).SetText(QStringLiteral("nadpis"));
    merged.Cell(1, 2).SetText(QString(32768, QLatin1Char('x')));
    // The range covers row 1, columns 1 to 3, so B1 lies under A1.
    merged.Merge(1, 1, 1, 3);
    EXPECT_TRUE(OverlongCellText(merged, efXls).isEmpty());
    EXPECT_TRUE(OverlongCellText(merged, efXlsx).isEmpty());
}

// ---- whole exports with the switch on ------------------------------------------

class SpreadsheetExportTest : public ::testing::Test
{
protected:
    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;
    // TRestore keeps the switch's earlier value and puts it back when the case ends.
    testing_support::TRestore<bool> enabled{base::SpreadsheetExportEnabled};
    void SetUp() override { base::SpreadsheetExportEnabled = true; }
};

// The listing from ListingRecord and Listing saved as .xlsx and read back cell by cell.
TEST_F(SpreadsheetExportTest, AListingBecomesAWorkbookWithItsValuesAndLayout)
{
    TRvExcelFile record = ListingRecord();
    TRvListing listing = Listing(record);
    std::vector<std::tuple<int, int, QString>> hooked;
    // The hook sees every caption and data cell with its row, 0 for the captions and 1 for the
    // first data line, and may change the cell before it is written.
    const TRvCellHook hook = [&](TRvCell& cell, int row, int column) {
        hooked.emplace_back(row, column, cell.ValueText());
        if (row == 4 && column == 1)
            cell.Bold = true;
    };
    const QString target = dir.File(QStringLiteral("platby.xlsx"));
    ASSERT_TRUE(RvExportFile(target, QStringLiteral("Výchozí"), &listing, record, hook, false));
    EXPECT_TRUE(ui.boxes.empty());
    const TWorkbook book = ReadXlsx(target, dir.File(QStringLiteral("x")));
    ASSERT_TRUE(book.ok);
    // The '/' in the sheet name became '_'.
    EXPECT_EQ(book.sheetName, QStringLiteral("Platby 1_2"));
    auto cell = [&](const char* ref) {
        const auto found = book.cells.find(QString::fromLatin1(ref));
        return found != book.cells.end() ? found->second : TReadCell();
    };
    EXPECT_EQ(cell("A1").value, QStringLiteral("Přehled plateb"));
    EXPECT_TRUE(cell("A1").bold);
    // The title is merged across the three columns.
    EXPECT_TRUE(book.merges.contains(QStringLiteral("A1:C1")));
    EXPECT_EQ(cell("A3").value, QStringLiteral("Jméno"));
    EXPECT_EQ(cell("C3").value, QStringLiteral("Částka"));
    EXPECT_TRUE(cell("B3").bold);
    // Novák: text, the date as a serial number, the grouped amount as a number
    EXPECT_EQ(cell("A4").value, QStringLiteral("Novák"));
    // Dates are stored as day numbers, with the column's date format.
    EXPECT_EQ(cell("B4").value.toDouble(), 35859.0) << "5 March 1998";
    EXPECT_EQ(cell("B4").format, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(cell("C4").value.toDouble(), 1234.5);
    EXPECT_EQ(cell("C4").format, QStringLiteral("#,##0.00"));
    // the merged caption line keeps its whole text in column 1
    EXPECT_EQ(cell("A5").value, QStringLiteral("Skupina B"));
    EXPECT_TRUE(book.merges.contains(QStringLiteral("A5:C5")));
    EXPECT_EQ(cell("B6").value.toDouble(), 44561.0) << "31 December 2021";
    EXPECT_EQ(cell("C6").value.toDouble(), 7.0);
    // what does not convert stays text
    EXPECT_EQ(cell("B7").type, QStringLiteral("s"));
    EXPECT_EQ(cell("B7").value, QStringLiteral("xx.yy.zz"));
    EXPECT_EQ(cell("C7").value, QStringLiteral("neplatné"));
    // footer, then one empty row and the notes
    EXPECT_TRUE(cell("A8").value.startsWith(QStringLiteral("Vygenerováno dne "))) << cell("A8").value;
    EXPECT_EQ(cell("A10").value, QStringLiteral("První poznámka"));
    EXPECT_EQ(cell("A11").value, QStringLiteral("Druhá"));
    // Date and time on the left, the sheet name in the centre and "page of pages" on the right.
    EXPECT_EQ(book.header, QStringLiteral("&L&D, &T&C&A&RStránka &P z &N"));
    EXPECT_TRUE(book.commentsXml.contains("Příjmení")) << "the caption's comment";
    // A split of 3 rows keeps the title, the empty row and the captions in view.
    EXPECT_TRUE(book.sheetXml.contains("ySplit=\"3\"")) << "panes frozen below the captions";
    // Each of the four data rows carries outline level 1.
    EXPECT_EQ(book.sheetXml.count("outlineLevel=\"1\""), 4) << "the data rows are grouped";
    // the hook saw the captions (row 0) and the data cells
    EXPECT_TRUE(std::find(hooked.begin(), hooked.end(), std::make_tuple(0, 2, QStringLiteral("Datum"))) != hooked.end());
    EXPECT_TRUE(std::find(hooked.begin(), hooked.end(), std::make_tuple(1, 1, QStringLiteral("Novák"))) != hooked.end());
    // The save goes to the target name only; no temporary file is left beside it.
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files).filter(QStringLiteral("platby.xlsx")).size() == 1)
        << "no temporary file stays";
}

// MaxRows caps the data at ten sheet rows below the three header rows, so lastRow is 13.
TEST_F(SpreadsheetExportTest, MaxRowsNewRowsAndTheTitleWidth)
{
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("A"), 3, rvcfNumber, 0, rvcaNone, 0, 1, false, 0, QString(), 0);
    // The true argument makes the second column start a further sheet row, so each listing line
    // takes two rows: its number above its text.
    b.AddColumn(QStringLiteral("B"), 3, rvcfString, 0, rvcaNone, 0, 1, true, 0, QString(), 0);
    TRvExcelFile record;
    record.Title = QStringLiteral("Velmi dlouhý nadpis sestavy, který je širší než oba sloupce dohromady");
    record.Columns = b.Columns;
    record.ColumnCount = 2;
    record.MaxRows = 10;
    TRvListing listing;
    for (int n = 1; n <= 20; ++n) {
        // Lines such as "  1 x1": the number padded to three places, then the text.
        listing.Lines << QStringLiteral("%1 x%2").arg(n, 3).arg(n);
        SetExportLineFlag(record.Rows, n, true);
    }
    TRvSheet sheet;
    int lastRow = 0;
    // BuildListingSheet fills the sheet without saving it and reports the last row used.
    BuildListingSheet(sheet, QStringLiteral("t.xlsx"), record.Title, listing, record, {}, lastRow);
    EXPECT_EQ(lastRow, 13) << "ten sheet rows below the header";
    EXPECT_DOUBLE_EQ(sheet.Cell(4, 1).Number, 1);
    EXPECT_EQ(sheet.Cell(5, 1).Text, QStringLiteral("x1")) << "the second column starts a further row";
    EXPECT_DOUBLE_EQ(sheet.Cell(12, 1).Number, 5);
    EXPECT_EQ(sheet.Cell(13, 1).Text, QStringLiteral("x5"));
    // the one column of the first output row is widened to the title's width at once
    ASSERT_EQ(sheet.ColumnWidths.size(), 1u);
    // Only column 1 has a width, and the title alone makes it wider than 40.
    EXPECT_GT(sheet.ColumnWidths[1], 40.0);
    EXPECT_TRUE(sheet.Merges.empty()) << "one column: the title is not merged";
}

// Title, caption and cell text pass through HTML escaping, and the page declares UTF-8.
TEST_F(SpreadsheetExportTest, HtmlIsEscapedAndDeclaresItsCharacterSet)
{
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("Text <b>"), 12, rvcfString, 0, rvcaNone, 0, 1, false, 0, QString(), 0);
    TRvExcelFile record;
    record.Title = QStringLiteral("Žluťoučký & spol.");
    record.Columns = b.Columns;
    record.ColumnCount = 1;
    TRvListing listing;
    listing.Lines << QStringLiteral("<script>&x\"");
    SetExportLineFlag(record.Rows, 1, true);
    const QString target = dir.File(QStringLiteral("list.html"));
    ASSERT_TRUE(RvExportFile(target, QString(), &listing, record, {}, false));
    const QString html = QString::fromUtf8(dir.Read(QStringLiteral("list.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("Žluťoučký &amp; spol.")));
    EXPECT_TRUE(html.contains(QStringLiteral("Text &lt;b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;&amp;x&quot;")));
    // The listing's tag does not survive as markup.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

// The listing as RTF, with one line holding '{', '}' and '\'.
TEST_F(SpreadsheetExportTest, RtfHoldsTheTableWithEscapedText)
{
    TRvExcelFile record = ListingRecord();
    TRvListing listing = Listing(record);
    // Lines[3] is the fourth listing line, the second data row.
    listing.Lines[3] = QStringLiteral("Žák {x}\\   31.12.21      7,00");
    ASSERT_TRUE(RvExportFile(dir.File(QStringLiteral("platby.rtf")), QString(), &listing, record, {}, false));
    const QByteArray rtf = dir.Read(QStringLiteral("platby.rtf"));
    // The document declares code page 1250 as its ANSI code page.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    EXPECT_TRUE(rtf.contains("\\u381\\'8e\\u225\\'e1k \\{x\\}\\\\")) << "Žák {x}\\";
    EXPECT_TRUE(rtf.contains("P\\u345\\'f8ehled plateb"));
    // The amount is shown in its number format, its group separator written as an escape.
    EXPECT_TRUE(rtf.contains("{ 1\\u160\\'a0234,50}")) << "the amount in its number format";
    EXPECT_TRUE(rtf.contains("{ 31.12.21}"));
    EXPECT_TRUE(rtf.contains("05.03.98"));
    EXPECT_TRUE(rtf.contains("\\brdrdb")) << "the framed table";
    EXPECT_EQ(rtf.count("\\row"), 9) << "title, captions, four records, footer and two notes; the empty rows as paragraphs";
    // The two empty rows, below the title and above the notes, are plain paragraphs, not table
    // rows.
    EXPECT_EQ(rtf.count("\\pard\\par"), 2);
}

// The same listing saved as an Excel 97 .xls over an older file and read back through the Python
// reader; rows and columns count from 0 there, so its row 3 is the sheet's row 4.
TEST_F(SpreadsheetExportTest, AListingBecomesAnExcel97WorkbookWithItsValuesAndLayout)
{
    NEED_XLS_READER(python);
    TRvExcelFile record = ListingRecord();
    TRvListing listing = Listing(record);
    const QString target = dir.Write(QStringLiteral("platby.xls"), "old");
    ASSERT_TRUE(RvExportFile(target, QStringLiteral("Výchozí"), &listing, record, {}, false));
    EXPECT_TRUE(ui.boxes.empty());
    const testing_support::TXlsRead book = testing_support::ReadXls(python, target);
    ASSERT_TRUE(book.ok) << book.error;
    EXPECT_EQ(book.sheets, QStringList{QStringLiteral("Platby 1_2")});
    EXPECT_EQ(book.Cell(0, 0).text, QStringLiteral("Přehled plateb"));
    EXPECT_TRUE(book.Cell(0, 0).bold);
    // Font heights are in twentieths of a point.
    EXPECT_EQ(book.Cell(0, 0).fontHeight, 280) << "14 points";
    EXPECT_TRUE(book.merged.contains(QJsonArray{0, 1, 0, 3}));
    EXPECT_EQ(book.Cell(2, 0).text, QStringLiteral("Jméno"));
    EXPECT_EQ(book.Cell(2, 2).text, QStringLiteral("Částka"));
    EXPECT_TRUE(book.Cell(2, 1).bold);
    EXPECT_EQ(book.Cell(2, 0).borders, (QJsonArray{6, 6, 6, 1})) << "the framed header row";
    EXPECT_EQ(book.rowInfo.at(2).first, 450) << "the header row 1.5 times the standard height";
    // Novák: text, the date as a day number, the grouped amount as a number
    EXPECT_EQ(book.Cell(3, 0).text, QStringLiteral("Novák"));
    EXPECT_EQ(book.Cell(3, 1).type, 3);
    EXPECT_EQ(book.Cell(3, 1).number, 35859.0) << "5 March 1998";
    EXPECT_EQ(book.Cell(3, 1).format, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(book.Cell(3, 1).hAlign, 1) << "dates to the left";
    EXPECT_EQ(book.Cell(3, 2).number, 1234.5);
    EXPECT_EQ(book.Cell(3, 2).format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.Cell(3, 2).hAlign, 3) << "numbers to the right";
    // the merged caption line keeps its whole text in column 1
    EXPECT_EQ(book.Cell(4, 0).text, QStringLiteral("Skupina B"));
    EXPECT_EQ(book.Cell(4, 0).format, QStringLiteral("General"));
    EXPECT_TRUE(book.merged.contains(QJsonArray{4, 5, 0, 3}));
    // The reader turns the day number back into a date.
    EXPECT_EQ(book.Cell(5, 1).date, (QJsonArray{2021, 12, 31, 0, 0, 0}));
    EXPECT_EQ(book.Cell(5, 2).number, 7.0);
    // what does not convert stays text
    EXPECT_EQ(book.Cell(6, 1).type, 1);
    EXPECT_EQ(book.Cell(6, 1).text, QStringLiteral("xx.yy.zz"));
    EXPECT_EQ(book.Cell(6, 2).text, QStringLiteral("neplatné"));
    EXPECT_EQ(book.Cell(6, 2).borders, (QJsonArray{1, 6, 1, 6})) << "the last row's lower edge is double";
    // footer in 6-point type, then one empty row and the notes
    EXPECT_TRUE(book.Cell(7, 0).text.startsWith(QStringLiteral("Vygenerováno dne "))) << book.Cell(7, 0).text;
    EXPECT_EQ(book.Cell(7, 0).fontHeight, 120);
    EXPECT_EQ(book.Cell(8, 0).type, 0);
    EXPECT_EQ(book.Cell(9, 0).text, QStringLiteral("První poznámka"));
    EXPECT_EQ(book.Cell(10, 0).text, QStringLiteral("Druhá"));
    EXPECT_EQ(book.frozenRows, 3) << "panes frozen below the captions";
    // The four data rows are at outline level 1 and the footer row is not.
    for (int r = 3; r <= 6; ++r)
        EXPECT_EQ(book.rowInfo.at(r).second, 1) << "the data rows are grouped: " << r;
    EXPECT_EQ(book.rowInfo.at(7).second, 0);
    ASSERT_EQ(book.widths.size(), 3u);
    // Widths are in 1/256 of a character, so this asks for more than five characters.
    EXPECT_GT(book.widths.at(0), 5 * 256) << "the name column fits its widest text";
    // The older file was replaced and nothing else remains.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("platby.xls")})
        << "no temporary file stays";
}

// Widths asked in characters must show within 0.1 in the .xls and within 0.005 of the .xlsx, whose
// width is multiplied by 256 to reach the same units.
TEST_F(SpreadsheetExportTest, ColumnsShowTheWidthsAskedInBothWorkbooks)
{
    NEED_XLS_READER(python);
    const double asked[] = {8.43, 20, 100, 80.5, 12.25, 1, 255};
    TRvSheet sheet;
    sheet.Name = QStringLiteral("Šířky");
    for (int i = 0; i < int(std::size(asked)); ++i) {
        sheet.ColumnWidths[i + 1] = asked[i];
        sheet.Cell(1, i + 1).SetText(QStringLiteral("x"));
    }
    QString error;
    const QString xls = dir.File(QStringLiteral("sirky.xls")), xlsx = dir.File(QStringLiteral("sirky.xlsx"));
    ASSERT_TRUE(SaveSheetXls(sheet, xls, error)) << error;
    ASSERT_TRUE(SaveSheetXlsx(sheet, xlsx, error)) << error;
    const testing_support::TXlsRead read = testing_support::ReadXls(python, xls);
    ASSERT_TRUE(read.ok) << read.error;
    const TWorkbook book = ReadXlsx(xlsx, dir.File(QStringLiteral("x")));
    ASSERT_TRUE(book.ok);
    std::map<int, double> xlsxWidths; // by column from 0, in characters with the padding
    QXmlStreamReader x(book.sheetXml);
    // The min attribute counts columns from 1, so 1 is taken off.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("col"))
            xlsxWidths[x.attributes().value(QLatin1String("min")).toInt() - 1] =
                x.attributes().value(QLatin1String("width")).toDouble();
    for (int i = 0; i < int(std::size(asked)); ++i) {
        ASSERT_TRUE(read.widths.count(i)) << asked[i];
        const double shown = testing_support::ShownColumnWidth(read.widths.at(i));
        EXPECT_NEAR(shown, asked[i], 0.1) << "units " << read.widths.at(i);
        ASSERT_TRUE(xlsxWidths.count(i)) << asked[i];
        EXPECT_NEAR(shown, testing_support::ShownColumnWidth(xlsxWidths[i] * 256), 0.005) << asked[i] << ": the .xls shows as the .xlsx";
    }
}

// A text beyond the range of a double stays text in every format, and an infinity a hook puts in
// is written as the text "#NUM!".
TEST_F(SpreadsheetExportTest, ANumberThatIsNotFiniteIsWrittenAsItsText)
{
    NEED_XLS_READER(python);
    const TRvCellHook hook = [](TRvCell& cell, int row, int column) {
        // Data row 1, column 3 is the amount of the first data line, on sheet row 4.
        if (row == 1 && column == 3) { // a hook's own infinity
            cell.Kind = TRvCell::ckNumber;
            cell.Number = std::numeric_limits<double>::infinity();
            cell.Text.clear();
        }
    };
    for (const char* name : {"nekonecno.xls", "nekonecno.xlsx", "nekonecno.html"}) {
        SCOPED_TRACE(name);
        TRvExcelFile record = ListingRecord();
        TRvListing listing = Listing(record);
        // The fourth listing line's amount becomes 1e400, on sheet row 6.
        listing.Lines[3] = QStringLiteral("Dvořák     31.12.21     1e400");
        const QString target = dir.File(QString::fromLatin1(name));
        ASSERT_TRUE(RvExportFile(target, QString(), &listing, record, hook, false));
        if (target.endsWith(QLatin1String(".xls"))) {
            const testing_support::TXlsRead book = testing_support::ReadXls(python, target);
            ASSERT_TRUE(book.ok) << book.error;
            // Reader rows count from 0: row 5 is the sheet's row 6 and row 3 its row 4.
            EXPECT_EQ(book.Cell(5, 2).type, 1);
            EXPECT_EQ(book.Cell(5, 2).text, QStringLiteral("1e400"));
            EXPECT_EQ(book.Cell(3, 2).type, 1);
            EXPECT_EQ(book.Cell(3, 2).text, QStringLiteral("#NUM!"));
        } else if (target.endsWith(QLatin1String(".xlsx"))) {
            const TWorkbook book = ReadXlsx(target, dir.File(QStringLiteral("x")));
            ASSERT_TRUE(book.ok);
            EXPECT_EQ(book.cells.at(QStringLiteral("C6")).type, QStringLiteral("s"));
            EXPECT_EQ(book.cells.at(QStringLiteral("C6")).value, QStringLiteral("1e400"));
            EXPECT_EQ(book.cells.at(QStringLiteral("C4")).value, QStringLiteral("#NUM!"));
            // No infinity's text reaches the sheet XML.
            EXPECT_FALSE(book.sheetXml.contains("inf")) << book.sheetXml.toStdString();
        } else {
            const QString html = QString::fromUtf8(dir.Read(QString::fromLatin1(name)));
            EXPECT_TRUE(html.contains(QStringLiteral("1e400")));
            EXPECT_FALSE(html.contains(QStringLiteral("inf"), Qt::CaseInsensitive)) << html.toStdString();
        }
    }
}

// Both a .csv name and a name without an extension get the .xls writer: the file then begins with
// the container signature of an Excel 97 workbook, replacing the old content.
TEST_F(SpreadsheetExportTest, AnyOtherExtensionIsWrittenAsAnExcel97Workbook)
{
    for (const char* name : {"list.csv", "seznam"}) {
        TRvExcelFile record = ListingRecord();
        TRvListing listing = Listing(record);
        dir.Write(QString::fromLatin1(name), "old");
        EXPECT_TRUE(RvExportFile(dir.File(QString::fromLatin1(name)), QString(), &listing, record, {}, false)) << name;
        EXPECT_TRUE(dir.Read(QString::fromLatin1(name)).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) << name;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SpreadsheetExportTest, AFailedSaveSaysWhyAndLeavesNothingBehind)
{
    TRvExcelFile record = ListingRecord();
    TRvListing listing = Listing(record);
    // The folder does not exist, so the save fails; the box tells it and no file is made.
    EXPECT_FALSE(RvExportFile(dir.File(QStringLiteral("missing/out.xlsx")), QString(), &listing, record, {}, false));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("se nezdařil"))) << ui.boxes[0].text;
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("missing/out.xlsx"))));
    // refusals without a box: no columns, a wrapping listing
    ui.boxes.clear();
    // A wrapping listing is refused without a box.
    listing.WordWrap = true;
    EXPECT_FALSE(RvExportFile(dir.File(QStringLiteral("a.xlsx")), QString(), &listing, record, {}, false));
    // A column count that differs from the three columns given is refused without a box too.
    record.ColumnCount = 2;
    listing.WordWrap = false;
    EXPECT_FALSE(RvExportFile(dir.File(QStringLiteral("a.xlsx")), QString(), &listing, record, {}, false));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("a.xlsx"))));
}

// A sheet whose first cell holds the text and whose second "vedle".
TRvSheet SheetWithText(const QString& text)
{
    TRvSheet sheet;
    sheet.Cell(1, 1).SetText(text);
    sheet.Cell(1, 2).SetText(QStringLiteral("vedle"));
    return sheet;
}

// Both writers check lengths before writing: an overlong cell fails the save with a message, the
// old target is kept and no temporary stays.
TEST_F(SpreadsheetExportTest, ACellLongerThanAWorkbookHoldsIsRefusedBeforeAnythingIsWritten)
{
    NEED_XLS_READER(xlrdPython);
    NEED_XLSX_READER(openpyxlPython);
    const QString tooLong(32768, QLatin1Char('x'));
    for (const char* name : {"dlouhy.xls", "dlouhy.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        const QString format = file.endsWith(QLatin1String(".xlsx")) ? QStringLiteral("XLSX") : QStringLiteral("XLS");
        // Picks the writer by the format the file name gives.
        const auto save = [&](const TRvSheet& sheet, QString& error) {
            return format == QLatin1String("XLSX") ? SaveSheetXlsx(sheet, dir.File(file), error)
                                                   : SaveSheetXls(sheet, dir.File(file), error);
        };
        dir.Write(file, "old");
        QString error;
        EXPECT_FALSE(save(SheetWithText(tooLong), error));
        EXPECT_EQ(error, QStringLiteral("Buňka A1 (řádek 1, sloupec 1) má 32768 znaků, buňka sešitu ") + format
                             + QStringLiteral(" pojme nejvýše 32767 znaků"));
        EXPECT_EQ(dir.Read(file), QByteArray("old")) << "the target stays";
        if (format == QLatin1String("XLS")) {
            // Called directly for the same sheet, SheetToXls throws std::length_error.
            EXPECT_THROW(SheetToXls(SheetWithText(tooLong)), std::length_error) << "the writer itself never cuts";
        }
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 1) << "and nothing is left beside it";

        // what a cell holds lands whole, its neighbour beside it
        const QString full = QString(32766, QLatin1Char('x')) + QLatin1Char('Z');
        // 32767 characters, the most a cell holds, with a 'Z' last so that a text cut short would
        // show.
        ASSERT_TRUE(save(SheetWithText(full), error)) << error;
        if (format == QLatin1String("XLS")) {
            const testing_support::TXlsRead book = testing_support::ReadXls(xlrdPython, dir.File(file));
            ASSERT_TRUE(book.ok) << book.error;
            EXPECT_EQ(book.Cell(0, 0).text, full);
            EXPECT_EQ(book.Cell(0, 1).text, QStringLiteral("vedle"));
        } else {
            const testing_support::TXlsxValues book = testing_support::ReadXlsxValues(openpyxlPython, dir.File(file));
            ASSERT_TRUE(book.ok) << book.error;
            EXPECT_EQ(book.cells.at(QStringLiteral("A1")), full);
            EXPECT_EQ(book.cells.at(QStringLiteral("B1")), QStringLiteral("vedle"));
        }
        QFile::remove(dir.File(file));
    }
    // characters outside the basic plane: one each for the .xlsx writer
    const QString smiles = QString::fromUcs4(U"\U0001F600").repeated(32767);
    QString error;
    // 32767 characters outside the basic plane: 32767 for the .xlsx writer, which takes them, but
    // 65534 UTF-16 units for the .xls one, which refuses.
    ASSERT_TRUE(SaveSheetXlsx(SheetWithText(smiles), dir.File(QStringLiteral("smajlici.xlsx")), error)) << error;
    const testing_support::TXlsxValues book =
        testing_support::ReadXlsxValues(openpyxlPython, dir.File(QStringLiteral("smajlici.xlsx")));
    ASSERT_TRUE(book.ok) << book.error;
    EXPECT_EQ(book.cells.at(QStringLiteral("A1")), smiles);
    EXPECT_FALSE(SaveSheetXls(SheetWithText(smiles), dir.File(QStringLiteral("smajlici.xls")), error))
        << "two units each in an .xls";
    EXPECT_EQ(error, QStringLiteral("Buňka A1 (řádek 1, sloupec 1) má 32767 znaků, které v sešitu XLS zabírají 65534 "
                                    "míst (znak mimo základní sadu Unicode, např. emotikon, zabírá dvě místa), "
                                    "buňka sešitu XLS pojme nejvýše 32767 míst"));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("smajlici.xls"))));
    // Neither writer shows a box; it only fills the error text.
    EXPECT_TRUE(ui.boxes.empty()) << "the writers only say why";
}

// Through RvExportFile an overlong cell is refused with one box naming the cell and the format,
// and no file is written; one character less exports.
TEST_F(SpreadsheetExportTest, AListingWithACellLongerThanAWorkbookHoldsIsNotExported)
{
    for (const char* name : {"sestava.xls", "sestava.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        TRvExcelFile record = ListingRecord();
        TRvListing listing = Listing(record);
        listing.Lines[2] = QString(32768, QLatin1Char('s')); // the merged caption line, on the sheet's row 5
        ui.boxes.clear();
        EXPECT_FALSE(RvExportFile(dir.File(file), QString(), &listing, record, {}, false));
        ASSERT_EQ(ui.boxes.size(), 1u);
        const QString format = file.endsWith(QLatin1String(".xlsx")) ? QStringLiteral("XLSX") : QStringLiteral("XLS");
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Buňka A5 (řádek 5, sloupec 1) má 32768 znaků")))
            << ui.boxes[0].text;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Export do ") + format
                                              + QStringLiteral(" souboru pro MS Excel nelze provést")))
            << ui.boxes[0].text;
        EXPECT_FALSE(QFile::exists(dir.File(file)));
        // one character less is exported
        listing.Lines[2].chop(1);
        ui.boxes.clear();
        EXPECT_TRUE(RvExportFile(dir.File(file), QString(), &listing, record, {}, false));
        EXPECT_TRUE(ui.boxes.empty());
    }
    // Only the two shorter exports remain.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 2);
}

// A character outside the basic plane is two UTF-16 units that an .xls never
// splits between its records: wherever the record ends, the text reads back
// whole, and so does its neighbour.
TEST_F(SpreadsheetExportTest, ACharacterOutsideTheBasicPlaneIsNeverSplitBetweenXlsRecords)
{
    NEED_XLS_READER(xlrdPython);
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // The texts vary where the smiles start and how many records the text needs, so the boundary
    // between records falls at different places among the pairs.
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"4,200 smiles", smile.repeated(4200)},
        {"a letter, then 4,200 smiles", QLatin1Char('x') + smile.repeated(4200)},
        {"smiles over three records", QStringLiteral("ab") + smile.repeated(12000)},
        {"smiles and Czech letters", QStringLiteral("Žluťoučký kůň ") + smile.repeated(5000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same file is written again for each text.
        const QString file = dir.File(QStringLiteral("smajlici.xls"));
        QString error;
        ASSERT_TRUE(SaveSheetXls(SheetWithText(row.text), file, error)) << error;
        const testing_support::TXlsRead book = testing_support::ReadXls(xlrdPython, file);
        ASSERT_TRUE(book.ok) << book.error;
        EXPECT_EQ(book.Cell(0, 0).text, row.text);
        EXPECT_EQ(book.Cell(0, 1).text, QStringLiteral("vedle"));
    }
}

// A workbook that does not fit on the disk is refused with the system's own
// message, the same for every format, and the old file stays.
TEST_F(SpreadsheetExportTest, AFullDiskGivesTheSystemsMessageInEveryFormat)
{
    const QString folder = dir.File(QStringLiteral("plny"));
    const testing_support::TSmallDisk disk(folder);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.Error();
    // letters that do not pack: far more than the disk holds, packed or not
    TRvSheet sheet;
    // A linear congruential sequence from a fixed seed picks each letter, so the 200 rows of 1000
    // letters are the same at every run and pack poorly.
    quint32 state = 64;
    for (int r = 1; r <= 200; ++r) {
        QString text;
        for (int i = 0; i < 1000; ++i) {
            state = state * 1103515245u + 12345u;
            text += QChar(u'a' + (state >> 16) % 26);
        }
        sheet.Cell(r, 1).SetText(text);
    }
    // The message every format must give for a full disk.
    const QString full = platform::FileErrorReason(platform::ErrDiskFull);
    for (const char* name : {"sestava.xlsx", "sestava.xls"}) {
        SCOPED_TRACE(name);
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(name);
        {
            // An old file is in place before each save.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString error;
        const bool saved = file.endsWith(QLatin1String(".xlsx")) ? SaveSheetXlsx(sheet, file, error)
                                                                 : SaveSheetXls(sheet, file, error);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, full);
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
        // Hidden files count too, so a temporary whose name starts with a dot would be seen.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary stays";
        old.close();
        QFile::remove(file);
    }
}

// Any failing call of the .xlsx writer fails the whole save with a message naming the cell, range,
// column or comment; the old file is kept and nothing is left beside it.
TEST_F(SpreadsheetExportTest, EveryFailingCallOfTheXlsxWriterFailsTheSave)
{
    // An .xlsx holds at most 1048576 rows and 16384 columns: column 16385 is XFE, and the merged
    // range over columns 16380 to 16390 runs from XEZ to XFJ.
    const struct {
        const char* name;
        std::function<void(TRvSheet&)> fill;
        const char* error;
    } rows[] = {
        {"a cell past the last column", [](TRvSheet& s) { s.Cell(2, 16385).SetText(QStringLiteral("daleko")); },
         "Buňku XFE2 nelze zapsat: Sešit XLSX pojme nejvýše 1048576 řádků a 16384 sloupců"},
        {"a cell past the last row", [](TRvSheet& s) { s.Cell(1048577, 1).Kind = TRvCell::ckNumber; },
         "Buňku A1048577 nelze zapsat: Sešit XLSX pojme nejvýše 1048576 řádků a 16384 sloupců"},
        {"a merged range past the last column", [](TRvSheet& s) { s.Merge(1, 16380, 1, 16390); },
         "Sloučené buňky XEZ1:XFJ1 nelze zapsat: Sešit XLSX pojme nejvýše 1048576 řádků a 16384 sloupců"},
        {"a width past the last column", [](TRvSheet& s) { s.ColumnWidths[16385] = 10; },
         "Šířku sloupce XFE nelze zapsat: Sešit XLSX pojme nejvýše 1048576 řádků a 16384 sloupců"},
        {"a comment longer than a text", [](TRvSheet& s) { s.Comments[{3, 2}] = {QString(32768, QLatin1Char('k')), 100, 40}; },
         "Komentář buňky B3 nelze zapsat: Text je delší než 32767 znaků"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A valid sheet first, so the failure comes among cells that can be written.
        TRvSheet sheet = SheetWithText(QStringLiteral("začátek"));
        row.fill(sheet);
        dir.Write(QStringLiteral("old.xlsx"), "old");
        QString error;
        EXPECT_FALSE(SaveSheetXlsx(sheet, dir.File(QStringLiteral("old.xlsx")), error));
        EXPECT_EQ(error, QString::fromUtf8(row.error));
        EXPECT_EQ(dir.Read(QStringLiteral("old.xlsx")), QByteArray("old"));
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 1);
    }
}

// An old file that is no workbook is replaced by a zip archive, whose first bytes are "PK", and no
// second file remains.
TEST_F(SpreadsheetExportTest, AnExistingWorkbookIsReplacedWhole)
{
    dir.Write(QStringLiteral("platby.xlsx"), "old");
    TRvExcelFile record = ListingRecord();
    TRvListing listing = Listing(record);
    ASSERT_TRUE(RvExportFile(dir.File(QStringLiteral("platby.xlsx")), QString(), &listing, record, {}, false));
    EXPECT_TRUE(dir.Read(QStringLiteral("platby.xlsx")).startsWith("PK"));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 1);
}

// ---- the browse window's Excel button ------------------------------------------

TEST(SpreadsheetBrowse, TheExcelButtonSaysItIsNotOfferedWhileTheSwitchIsOff)
{
    // While the switch is off the button only says the export is not offered: the hook is not
    // called and one box names the feature.
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha")});
    ASSERT_FALSE(base::SpreadsheetExportEnabled);
    bool exported = false;
    // The global hook is saved and put back after the window runs, so later cases see it
    // unchanged.
    const auto savedHook = BrowseSpreadsheetExportHook;
    BrowseSpreadsheetExportHook = [&](TBrowForm&) { exported = true; };
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        form.SpreadsheetExport();
        // Escape closes the browse window, which ends Run.
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    BrowseSpreadsheetExportHook = savedHook;
    EXPECT_FALSE(exported);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("Export dat do XLSX souboru pro Microsoft Excel")));
}

// With the switch on, the button runs the column chooser and the save dialog and writes the
// browse's records to the .xlsx chosen in the dialog.
TEST(SpreadsheetBrowse, WithTheSwitchOnTheButtonExportsTheBrowse)
{
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha"),
                                       testing_support::TBrowseFixture::Record("EVA", "Brno"),
                                       testing_support::TBrowseFixture::Record("IVAN", "Cheb")});
    testing_support::TExportFixture e;
    testing_support::TRestore<bool> enabled(base::SpreadsheetExportEnabled);
    base::SpreadsheetExportEnabled = true;
    const QString target = e.dir.File(QStringLiteral("Sestavy/lide.xlsx"));
    // The save dialog's scripted answer.
    e.dialogAnswers.push_back(target);
    const auto savedHooks = std::make_pair(BrowseDatabaseExportHook, BrowseSpreadsheetExportHook);
    // Installs the hooks the button goes through; the ones saved above are put back after the run.
    InstallDbfExportHook();
    // Return accepts the column chooser as soon as it opens.
    ColumnChooserShownHook = [](TBrowForm& chooser) { QTest::keyClick(&chooser.Grid(), Qt::Key_Return); };
    int hookCalls = 0;
    // The header's cell hook counts every caption and data cell written.
    f.header->ExportCellProc = [&](TRvCell&, int, int) { ++hookCalls; };
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        form.SpreadsheetExport();
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    ColumnChooserShownHook = {};
    BrowseDatabaseExportHook = savedHooks.first;
    BrowseSpreadsheetExportHook = savedHooks.second;
    ASSERT_EQ(e.dialogs.size(), 1u);
    // The name first offered is built from the data file's name.
    EXPECT_TRUE(e.dialogs[0].start.endsWith(QStringLiteral("data.xlsx"))) << e.dialogs[0].start;
    const TWorkbook book = ReadXlsx(target, e.dir.File(QStringLiteral("x")));
    ASSERT_TRUE(book.ok);
    // The sheet is named after the target file without its extension.
    EXPECT_EQ(book.sheetName, QStringLiteral("lide"));
    EXPECT_EQ(book.cells.at(QStringLiteral("A3")).value, QStringLiteral("Jméno"));
    EXPECT_EQ(book.cells.at(QStringLiteral("B3")).value, QStringLiteral("Obec"));
    EXPECT_EQ(book.cells.at(QStringLiteral("A4")).value, QStringLiteral("ADAM"));
    EXPECT_EQ(book.cells.at(QStringLiteral("B6")).value, QStringLiteral("Cheb"));
    EXPECT_EQ(hookCalls, 2 + 3 * 2) << "two captions and six data cells";
}

// The header's ExportFileName gives the dialog its folder and name, with the extension changed to
// .dbf; no dialog answer is scripted, so the dialog is cancelled.
TEST(SpreadsheetBrowse, TheHeadersExportNameProposesItsFolderAndName)
{
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha")});
    testing_support::TExportFixture e;
    QDir().mkpath(e.dir.File(QStringLiteral("jinde")));
    qint32 recordNo = 1;
    f.header->ExportFileName = e.dir.File(QStringLiteral("jinde/Seznam.txt"));
    // CfgExportDir is global state the export may change while it runs.
    const QString keptFolder = base::CfgExportDir;
    f.Run(recordNo, [&](TBrowForm& form) {
        EXPECT_FALSE(ExportBrowseToDbf(QString(), *form.State(), 0, false, false)) << "the dialog is cancelled";
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    ASSERT_EQ(e.dialogs.size(), 1u);
    EXPECT_EQ(e.dialogs[0].start, e.dir.File(QStringLiteral("jinde/Seznam.dbf")));
    EXPECT_EQ(base::CfgExportDir, keptFolder) << "the export folder is put back";
}

// A record that cannot be read stops both exports, each with one box naming the record, and no
// file is left.
TEST(SpreadsheetBrowse, ARecordThatCannotBeReadStopsTheExport)
{
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha"),
                                       testing_support::TBrowseFixture::Record("EVA", "Brno"),
                                       testing_support::TBrowseFixture::Record("IVAN", "Cheb")});
    qint32 recordNo = 1;
    const QString dbf = f.dir.File(QStringLiteral("out.dbf"));
    const QString xlsx = f.dir.File(QStringLiteral("out.xlsx"));
    f.Run(recordNo, [&](TBrowForm& form) {
        QFile(f.dir.File(QStringLiteral("data.dat"))).resize(40); // the third record is gone
        EXPECT_FALSE(ExportBrowseToDbf(dbf, *form.State(), 0, false, false));
        // The read-ahead window the DBF export opened is closed again even though it failed.
        EXPECT_EQ(form.State()->ReadAhead, nullptr) << "the read-ahead window is closed";
        EXPECT_FALSE(ExportBrowseToXlsx(xlsx, *form.State(), false, false));
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(QFile::exists(dbf));
    EXPECT_FALSE(QFile::exists(xlsx));
    ASSERT_EQ(f.ui.boxes.size(), 2u);
    for (const auto& box : f.ui.boxes)
        EXPECT_TRUE(box.text.contains(QStringLiteral("Větu číslo 3 nelze přečíst"))) << box.text;
}

// With AccessMode 1 the export reads records in file order through a read-ahead window that keeps
// what one block read, so a change on disk is seen only once the window is gone.
TEST(SpreadsheetBrowse, AnExportInFileOrderReadsThroughTheReadAheadWindow)
{
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha"),
                                       testing_support::TBrowseFixture::Record("EVA", "Brno"),
                                       testing_support::TBrowseFixture::Record("IVAN", "Cheb")});
    qint32 recordNo = 1;
    f.Run(recordNo, [&](TBrowForm& form) {
        TBrowseWork& s = *form.State();
        ASSERT_EQ(s.AccessMode, 1);
        base::TReadAhead window;
        // The window is sized for the file's records.
        base::AllocReadAhead(window, f.file.RecSize);
        s.ReadAhead = &window;
        QByteArray record;
        // Reading record 1 fills the window, which also holds record 3.
        ASSERT_TRUE(ReadRecordForExport(s, 1, record));
        // another station changes record 3: the window still holds what it read
        QFile data(f.dir.File(QStringLiteral("data.dat")));
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        data.seek(40);
        data.write("OTTO");
        data.close();
        ASSERT_TRUE(ReadRecordForExport(s, 3, record));
        EXPECT_TRUE(record.startsWith("IVAN")) << "read in one block with record 1";
        // ReadAhead is cleared before the window is freed, so the state does not point at a freed
        // window.
        s.ReadAhead = nullptr;
        base::FreeReadAhead(window);
        ASSERT_TRUE(ReadRecordForExport(s, 3, record));
        EXPECT_TRUE(record.startsWith("OTTO")) << "without the window every read goes to the file";
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
}

} // namespace
