/*
 * Checks the report's page settings and the paper format list: sizes derived from the paper and
 * orientation, the measurements used with no printer, and selecting and measuring the report
 * printer on a fake CUPS list. It also covers the built-in and user paper formats: parsing stored
 * values, saving and reading them in the settings file, skipping entries with no size, and keeping
 * other writers' keys and the file's comments during saves. ResetPageSettings runs before and
 * after every page-settings test, because Orientation and the other page values are shared.
 */
#include "PrintFixture.h"

#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "support/IniKeyWriters.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace report;
using testing_support::Queue;

namespace {

class PageSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetPageSettings(); }
    void TearDown() override { ResetPageSettings(); }
};

// Portrait paper is 826 x 1169, the A4 format's size; the printable area is 100 narrower and 140
// shorter. In landscape the paper turns but the reductions stay with the axes, so the area is
// 1169-100 = 1069 by 826-140 = 686.
TEST_F(PageSettingsTest, DerivedSizes)
{
    EXPECT_EQ(PaperWidth(), 826);
    EXPECT_EQ(PaperHeight(), 1169);
    EXPECT_EQ(PrintableWidth(), 726);
    EXPECT_EQ(PrintableHeight(), 1029);
    Orientation = 1;
    EXPECT_EQ(PaperWidth(), 1169);
    EXPECT_EQ(PaperHeight(), 826);
    EXPECT_EQ(PrintableWidth(), 1069);
    EXPECT_EQ(PrintableHeight(), 686);
}

TEST_F(PageSettingsTest, MeasurementsWithoutPrinter)
{
    // With no printer, the values are 100 dpi and offsets of 50 and 72; LessPrinterOffsetY(100)
    // gives 100-72 = 28.
    EXPECT_EQ(PrinterPixelsPerInchX(), 100);
    EXPECT_EQ(PrinterPixelsPerInchY(), 100);
    EXPECT_EQ(PrinterOffsetX(), 50);
    EXPECT_EQ(PrinterOffsetY(), 72);
    EXPECT_EQ(PrinterPhysicalWidth(), 826);
    EXPECT_EQ(PrinterOrientation(), 0);
    EXPECT_EQ(LessPrinterOffsetX(0), -50);
    EXPECT_EQ(LessPrinterOffsetY(100), 28);
}

TEST_F(PageSettingsTest, FontNamesOfferTheTemplateFonts)
{
    const QStringList& names = FontNames();
    for (const QString& name : TemplateFontNames())
        EXPECT_TRUE(names.contains(name, Qt::CaseInsensitive)) << name;
    ASSERT_GE(names.size(), 8);
    // The three Roman fonts come last, after the template fonts.
    EXPECT_EQ(names.mid(names.size() - 3), QStringList({"Roman 10cpi", "Roman 12cpi", "Roman 17cpi"}));
}

class ReportPrinterTest : public testing_support::TFakeCupsTest
{
protected:
    // The fake server is set up before the page settings are reset, and torn down after they are
    // reset again.
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        ResetPageSettings();
    }
    void TearDown() override
    {
        ResetPageSettings();
        TFakeCupsTest::TearDown();
    }
};

TEST_F(ReportPrinterTest, SelectingTheReportPrinter)
{
    Install({Queue("A"), Queue("B")}, "A");
    // -2 keeps everything as it was; -1 picks the list's default; an index past the end only marks
    // the printer unavailable.
    SelectReportPrinter(-2);
    EXPECT_FALSE(PrinterAvailable) << "-2 changes nothing";
    SelectReportPrinter(-1);
    EXPECT_TRUE(PrinterAvailable);
    EXPECT_EQ(Printer().PrinterIndex(), 0);
    SelectReportPrinter(1);
    EXPECT_EQ(Printer().PrinterIndex(), 1);
    SelectReportPrinter(7);
    EXPECT_FALSE(PrinterAvailable);
    EXPECT_EQ(Printer().PrinterIndex(), 1) << "an index beyond the list leaves the selection";
}

TEST_F(ReportPrinterTest, ThePdfPrinterAloneIsNoReportPrinter)
{
    // An empty install leaves only the PDF entry, which does not count as a report printer, so any
    // margin passes the fit check.
    Install({});
    ASSERT_EQ(Printer().Printers(), QStringList({"PDFCreator"}));
    SelectReportPrinter(-1);
    EXPECT_FALSE(PrinterAvailable);
    EXPECT_TRUE(MarginsFitPrinter(0, 0, 0, 0, 0)) << "without a printer every margin fits";
}

TEST_F(ReportPrinterTest, TextOnlyTest)
{
    // Both the "Local Raw Printer" driver and an empty driver make a queue text-only; an index
    // outside the list falls back to the default, Laser.
    Install({Queue("Laser"), Queue("Raw", "Local Raw Printer"), Queue("Driverless", "")}, "Laser");
    EXPECT_FALSE(SelectPrinterIsTextOnly(Printer().Printers().indexOf("Laser"), QString(), false));
    EXPECT_TRUE(SelectPrinterIsTextOnly(Printer().Printers().indexOf("Raw"), QString(), true));
    EXPECT_TRUE(SelectPrinterIsTextOnly(Printer().Printers().indexOf("Driverless"), QString(), false));
    EXPECT_FALSE(SelectPrinterIsTextOnly(99, QString(), false)) << "outside the list: the default printer";
    EXPECT_EQ(Printer().Printers().at(Printer().PrinterIndex()), "Laser");
}

TEST_F(ReportPrinterTest, DriverPortAndCopies)
{
    Install({Queue("Laser")}, "Laser");
    QString device, port;
    // Index 0 is Laser and index 1 the PDF entry with port pdfcmon; index 5 reports the current
    // printer, and the PDF entry allows only one copy.
    GetPrinterDriverAndPort(0, device, port);
    EXPECT_EQ(device, "Laser");
    EXPECT_EQ(port, "tofile:/dev/null/Laser");
    GetPrinterDriverAndPort(1, device, port);
    EXPECT_EQ(device + "|" + port, "PDFCreator|pdfcmon");
    GetPrinterDriverAndPort(5, device, port);
    EXPECT_EQ(device, "Laser") << "outside the list: the current printer";
    EXPECT_EQ(PrinterMaxCopies(1), 1);
    EXPECT_GT(PrinterMaxCopies(0), 1);
}

TEST_F(ReportPrinterTest, MarginsAgainstThePdfPrinter)
{
    Install({Queue("Laser")}, "Laser");
    // With the PDF entry selected the dpi is PdfPrinterDpi, there are no offsets or borders, and
    // the width is 595*600/72 = 4958; a negative margin is raised to 0 and the others stay.
    Printer().SetPrinter("PDFCreator", "", "");
    PrinterAvailable = true;
    EXPECT_EQ(PrinterPixelsPerInchX(), PdfPrinterDpi);
    EXPECT_EQ(PrinterOffsetX(), 0);
    EXPECT_EQ(PrinterPhysicalWidth(), 4958) << "595 points at 600 dpi";
    const TPrinterBorders b = PrinterBorders();
    EXPECT_EQ(b.Left + b.Top + b.Right + b.Bottom, 0);
    int l = -5, t = 3, r = 0, bo = 1;
    AdjustMarginsToPrinter(l, t, r, bo);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 3);
}

// ---- paper formats --------------------------------------------------------------------

TEST(PaperFormatTest, BuiltInFormats)
{
    TListFormatu list;
    // A file that does not exist gives just the 17 built-in formats, in a fixed order; index 7 is
    // A4 at width 826.
    list.LoadFromIni("/nonexistent/SestDLL.ini");
    ASSERT_EQ(list.Count(), 17);
    EXPECT_EQ(list.Name(0), "Skládaný (8.5 x 12\")");
    EXPECT_EQ(list.Name(7), "A4 (210 x 297 mm)");
    EXPECT_EQ(list.GetFormat(7).Width, 826);
    EXPECT_EQ(list.Name(9), "A6 (105 x 148.5mm)");
    EXPECT_EQ(list.Name(14), "Obálka otoč.(114 x 162 mm)");
    EXPECT_EQ(list.GetFormat(16).Height, 896);
}

TEST(PaperFormatTest, FindOrAdd)
{
    TListFormatu list;
    list.LoadFromIni("/nonexistent/SestDLL.ini");
    // 827 x 1170 lies within one percent of A4's 826 x 1169, so index 7 is returned; 900 matches
    // nothing and is added at index 17 under the default user name.
    EXPECT_EQ(list.FindOrAdd(827, 1170), 7) << "within one percent of A4";
    EXPECT_EQ(list.FindOrAdd(900, 1169), 17);
    EXPECT_EQ(list.Name(17), "uživ. formát");
    EXPECT_EQ(list.GetFormat(17).Width, 900);
    EXPECT_EQ(list.FindOrAdd(900, 1169), 17) << "found the second time";
}

TEST(PaperFormatTest, ParsingStoredValues)
{
    struct Row {
        const char* value;
        const char* name;
        int width, height;
    };
    // Names are cut to 31 characters, a quoted name may hold commas, and a size that is not a
    // number reads as 0; each row shows what the reader keeps.
    const Row rows[] = {
        {"Štítek,400,300", "Štítek", 400, 300},
        {"\"Obálka, velká\",900,650", "Obálka, velká", 900, 650},
        {"Jen název", "Jen název", 0, 0},
        {"Vadný,x12,300", "Vadný", 0, 300},
        {"Uživat. unknown", "Uživat. unknown", 0, 0},
        {"Velmi dlouhý název formátu, který se nevejde,10,20", "Velmi dlouhý název formátu, kte", 10, 20},
        {"Obálka, velká,900,650", "Obálka, velká", 900, 650}, // a comma in a name without quotes
        {"12\" role,1200,850", "12\" role", 1200, 850},       // a quote inside the name
        {"Čtyři, pole, x,5", "Čtyři", 0, 0},                  // the last two are no sizes: as written
        {"Name longer than thirty one characters!,5,6", "Name longer than thirty one cha", 5, 6},
    };
    for (const Row& r : rows) {
        const TFormatPapiru f = ParseFormatValue(QString::fromUtf8(r.value));
        EXPECT_EQ(f.Name, QString::fromUtf8(r.name)) << r.value;
        EXPECT_EQ(f.Width, r.width) << r.value;
        EXPECT_EQ(f.Height, r.height) << r.value;
    }
}

TEST(PaperFormatTest, UserFormatsSurviveSaveAndLoad)
{
    testing_support::TTempDir dir(false);
    const QString ini = dir.File("SestDLL.ini");
    TListFormatu list;
    list.LoadFromIni(ini);
    list.Add("Štítek", 400, 300);
    list.Add("Obálka, velká", 900, 650);
    // The saved file is compared byte for byte: section, count, numbered keys and CRLF line ends;
    // reading it back gives 17 + 2 = 19 formats.
    ASSERT_TRUE(list.SaveToIni(ini));
    EXPECT_EQ(dir.Read("SestDLL.ini"), QByteArray("[FormatyPapiru]\r\nPocetFormatu=2\r\nFormat1=\x8A\x74\xED\x74\x65k,400,300\r\n"
                                                  "Format2=Ob\xE1lka, velk\xE1,900,650\r\n"));
    TListFormatu again;
    again.LoadFromIni(ini);
    ASSERT_EQ(again.Count(), 19);
    EXPECT_EQ(again.Name(18), "Obálka, velká") << "a name with a comma comes back whole";
    EXPECT_EQ(again.GetFormat(18).Height, 650);

    // whatever a name holds, the reader reads back what the writer wrote
    TListFormatu odd;
    odd.LoadFromIni("/nonexistent/SestDLL.ini");
    struct TName { const char* written; const char* read; };
    // Names holding commas, quotes or just a comma come back as written; a name that starts with a
    // quote comes back with its quotes as apostrophes.
    const TName names[] = {{"a,b,1,2", "a,b,1,2"}, {"12\" role", "12\" role"}, {",", ","},
                           {"\"uvozený\"", "'uvozený'"}}; // a leading quote: the name is enclosed
    for (const TName& n : names)
        odd.Add(n.written, 100, 200);
    ASSERT_TRUE(odd.SaveToIni(ini));
    TListFormatu back;
    back.LoadFromIni(ini);
    ASSERT_EQ(back.Count(), BuiltInFormatCount + int(std::size(names)));
    for (int i = 0; i < int(std::size(names)); ++i) {
        EXPECT_EQ(back.Name(BuiltInFormatCount + i), names[i].read);
        EXPECT_EQ(back.GetFormat(BuiltInFormatCount + i).Height, 200) << names[i].written;
    }
}

// The report reads its paper formats when it is created; a count beyond the
// entries present, or a format of no size, adds nothing.
TEST(PaperFormatTest, ReadingTrustsNoCountAndSkipsFormatsOfNoSize)
{
    testing_support::TTempDir dir(false);
    // Despite the huge count, Format1 (width 0) and Format2 (width -5) are skipped, Format7 is
    // still read, and Format03 is not taken for Format3, so only Stitek is added.
    const QString ini = dir.Write("SestDLL.ini", "[FormatyPapiru]\r\nPocetFormatu=2147483647\r\nFormat1=Nula,0,300\r\n"
                                                 "Format2=Zaporny,-5,300\r\nFormat7=Stitek,400,300\r\n"
                                                 "Format03=Nepocitany,1,1\r\n");
    TListFormatu list;
    list.LoadFromIni(ini);
    ASSERT_EQ(list.Count(), BuiltInFormatCount + 1);
    EXPECT_EQ(list.Name(BuiltInFormatCount), "Stitek");
}

TEST(PaperFormatTest, AMissingKeyAddsNoFormat)
{
    testing_support::TTempDir dir(false);
    const QString ini = dir.Write("SestDLL.ini", "[FormatyPapiru]\r\nPocetFormatu=1\r\n");
    TListFormatu list;
    list.LoadFromIni(ini);
    // A count of 1 with no Format1 key reads as an unknown format of no size, which adds nothing.
    EXPECT_EQ(list.Count(), BuiltInFormatCount) << "an unknown format has no size";
}

TEST(PaperFormatTest, FormatsWithoutASizeAreSkipped)
{
    testing_support::TTempDir dir(false);
    // a missing key reads as an unknown format of 0 x 0; "nula" as 0 x -5
    const QString ini = dir.Write("SestDLL.ini", "[FormatyPapiru]\r\nPocetFormatu=3\r\nFormat2=nula,0,-5\r\n"
                                                 "Format3=Obalka,900,1250\r\n");
    TListFormatu list;
    list.LoadFromIni(ini);
    ASSERT_EQ(list.Count(), 18);
    EXPECT_EQ(list.Name(17), "Obalka");
}

TEST(PaperFormatTest, BareNameLivesInTheUsersConfigurationFolder)
{
    // A bare file name goes under the user's generic configuration folder in mvquelo; an absolute
    // path is returned unchanged.
    const QString path = ReportSettingsPath("SestDLL.ini");
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + "/mvquelo/SestDLL.ini");
    EXPECT_EQ(ReportSettingsPath("/x/y.ini"), "/x/y.ini");
}

TEST(PaperFormatTest, Units)
{
    // Unit 1 scales by 2.54 (100 to 254, and back), unit 3 by 0.72 (100 to 72), and unit 0 keeps
    // the value; text that is not a number gives the fallback, here 826.
    EXPECT_EQ(InchToUnit(100, 1), 254);
    EXPECT_EQ(UnitToInch(254, 1), 100);
    EXPECT_EQ(InchToUnit(100, 3), 72);
    EXPECT_EQ(InchToUnit(100, 0), 100);
    EXPECT_EQ(UnitTextToInch("abc", 826, 1), 826);
    EXPECT_EQ(UnitTextToInch("2540", 0, 1), 1000);
}

} // namespace

namespace {

// The paper formats are saved while other stations write keys of their own
// into the same settings file: none of them is lost, and the comments and
// lines the save does not change stay as they were.
TEST(PaperFormatTest, ASaveKeepsOtherStationsKeysAndTheFilesComments)
{
    testing_support::TTempDir dir(false);
    // The same save is run with one and with three concurrent key writers, each time on a freshly
    // written file.
    for (const int writers : {1, 3}) {
        const QString path = dir.Write("SestDLL.ini", "; nastaveni sestav\r\n[Editor]\r\nRastrX=8 ; krok\r\n\r\n"
                                                      "[FormatyPapiru]\r\nPocetFormatu=0\r\n");
        TListFormatu list;
        list.LoadFromIni(path);
        list.Add("Štítek", 400, 300);
        testing_support::TIniKeyWriters others(path, writers, 300);
        int saves = 0;
        // The save runs at least 25 times and goes on while the writers are still working; a
        // failed save ends the loop.
        while (others.Writing() || saves < 25) {
            ++saves;
            if (!list.SaveToIni(path))
                break;
        }
        others.Join();
        // No key written by the other writers may be missing after the saves.
        EXPECT_EQ(others.Lost(), 0) << others.Lost() << " of " << others.Written() << " keys of " << writers
                                    << " writers lost in " << saves << " saves";
        // The comment line, the Editor section with its inline comment, and the blank line stay in
        // place; only the formats section changes.
        EXPECT_TRUE(dir.Read("SestDLL.ini").startsWith("; nastaveni sestav\r\n[Editor]\r\nRastrX=8 ; krok\r\n\r\n"
                                                       "[FormatyPapiru]\r\nPocetFormatu=1\r\nFormat1=\x8A\x74\xED\x74\x65k,400,300\r\n"))
            << dir.Read("SestDLL.ini").left(200).toStdString();
    }
}

} // namespace
