/*
 * Tests the printer list that the printer object builds from a fake printing system. It checks the
 * sorting of names and the virtual PDF printer that joins the list when Ghostscript is found, and
 * the rules that pick the default printer. It also checks that the selection survives a refresh,
 * that jobs a queue cannot draw are refused and logged, and that an aborted job leaves no files.
 * Two text-device helpers, the tab step and the count of characters that fit a width, are tested
 * on their own.
 */
#include "PrintFixture.h"

#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

#include <QDir>
#include <QPainter>

using namespace report;
using testing_support::Queue;

namespace {

class PrinterListTest : public testing_support::TFakeCupsTest
{
};

// Returns the name at PrinterIndex, or an empty string when the index is negative, which the last
// row of DefaultPrinterRules expects when nothing is selected.
QString SelectedName()
{
    TPrinter& p = Printer();
    const int index = p.PrinterIndex();
    return index < 0 ? QString() : p.Printers().at(index);
}

TEST_F(PrinterListTest, ListIsSortedByNameWithTheVirtualPdfPrinter)
{
    Install({Queue("B"), Queue("a"), Queue("C")});
    // Names sort without case, so "a" comes before "B", and the virtual printer lands at index 3
    // after the three queues; FindPdfPrinter must report that same index.
    EXPECT_EQ(Printer().Printers(), QStringList({"a", "B", "C", "PDFCreator"}));
    const TPrinterDevice& pdf = Printer().Device(3);
    EXPECT_TRUE(pdf.Virtual);
    EXPECT_EQ(pdf.Driver, "PDFCreator");
    EXPECT_EQ(pdf.Port, "pdfcmon");
    EXPECT_EQ(FindPdfPrinter(), 3);
}

TEST_F(PrinterListTest, AQueueNamedLikeThePdfPrinterIsNoPdfPrinter)
{
    // A real queue with the PDF printer's name takes its place in the list, and FindPdfPrinter
    // gives -1 because that entry is a real queue.
    Install({Queue("pdfcreator", "Some Laser")});
    EXPECT_EQ(Printer().Printers(), QStringList({"pdfcreator"}));
    EXPECT_EQ(FindPdfPrinter(), -1);
    EXPECT_FALSE(PdfOutputAvailable());
}

TEST_F(PrinterListTest, WithoutGhostscriptThereIsNoVirtualPrinter)
{
    // A library path that does not exist leaves Ghostscript unfound; TearDown clears this list
    // again.
    SetGhostscriptLibraryCandidates({"/nonexistent/libgs.so.10"});
    Install({Queue("B")});
    EXPECT_EQ(Printer().Printers(), QStringList({"B"}));
    EXPECT_EQ(FindPdfPrinter(), -1);
    EXPECT_FALSE(PdfOutputAvailable());
}

TEST_F(PrinterListTest, DefaultPrinterRules)
{
    struct Row {
        const char* why;
        QList<TCupsDestination> queues;
        QString serverDefault;
        bool useSession;
        QString expected;
    };
    // Worked row: with the server default "beta", the queue "Beta" is chosen because names compare
    // without case.
    const QList<Row> rows = {
        {"the user's default wins over the server's", {Queue("A"), Queue("B", "x", true)}, "A", true, "B"},
        {"without the session rule the server's default", {Queue("A"), Queue("B", "x", true)}, "A", false, "A"},
        {"names compare without case", {Queue("Alpha"), Queue("Beta")}, "beta", true, "Beta"},
        {"no default: the first real queue, never the PDF printer", {Queue("Xerox")}, "", true, "Xerox"},
        {"a default that is gone: the first queue", {Queue("Q"), Queue("R")}, "Gone", true, "Q"},
        {"the PDF printer named as default is not taken", {Queue("Xerox")}, "PDFCreator", true, "Xerox"},
        {"nothing but the PDF printer: nothing selected", {}, "", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Set before Install, because the Refresh inside Install is what applies the rule.
        Printer().UseSessionDefaultPrinter = row.useSession;
        Install(row.queues, row.serverDefault);
        EXPECT_EQ(SelectedName(), row.expected);
    }
}

TEST_F(PrinterListTest, RefreshKeepsTheSelectedPrinterWhereverItMoved)
{
    // The list starts as M, N; N is selected at index 1 and given 3 copies.
    Install({Queue("M"), Queue("N")}, "M");
    Printer().SetPrinterIndex(Printer().Printers().indexOf("N"));
    Printer().SetCopies(3);
    // Prepending A makes the list A, M, N, so N moves from index 1 to index 2.
    cups->destinations.prepend(Queue("A"));
    Printer().Refresh();
    EXPECT_EQ(SelectedName(), "N");
    EXPECT_EQ(Printer().PrinterIndex(), 2);
    EXPECT_EQ(Printer().Copies(), 3) << "the same printer keeps its settings";

    // The destinations are A, M, N in that order, so removeLast drops N and the refresh falls back
    // to the server default M.
    cups->destinations.removeLast(); // N is gone
    Printer().Refresh();
    EXPECT_EQ(SelectedName(), "M");
}

TEST_F(PrinterListTest, RefreshWithoutKeepSelectionTakesTheDefault)
{
    Install({Queue("M"), Queue("N")}, "M");
    // Selects N; with KeepSelection off the refresh goes back to the server default M.
    Printer().SetPrinterIndex(1);
    Printer().KeepSelection = false;
    Printer().Refresh();
    EXPECT_EQ(SelectedName(), "M");
}

TEST_F(PrinterListTest, SelectionErrors)
{
    Install({Queue("M")});
    // An index past the end of the list and an index of -2 both throw, and so does an unknown
    // name.
    EXPECT_THROW(Printer().SetPrinterIndex(5), EPrinter);
    EXPECT_THROW(Printer().SetPrinterIndex(-2), EPrinter);
    EXPECT_THROW(Printer().SetPrinter("nobody", "", ""), EPrinter);
    // The lowercase name still finds PDFCreator, so SetPrinter matches names without case; the
    // empty driver and port are accepted.
    Printer().SetPrinter("pdfcreator", "", "");
    EXPECT_TRUE(Printer().IsVirtual());
    QString device, driver, port;
    Printer().GetPrinter(device, driver, port);
    EXPECT_EQ(device + "|" + driver + "|" + port, "PDFCreator|PDFCreator|pdfcmon");
}

TEST_F(PrinterListTest, JobsThatCannotBeDrawn)
{
    // The raw driver makes Raw a text-only queue, and the server default makes it the selected
    // printer; the refusal text is compared exactly.
    Install({Queue("Raw", "Local Raw Printer"), Queue("Laser")}, "Raw");
    const QString rawRefused = QStringLiteral(
        "Tiskárna \"Raw\" tiskne jen text (přímá fronta bez ovladače): grafický tisk na ni nelze poslat.");
    try {
        Printer().BeginDoc();
        FAIL() << "a raw queue takes no drawn job";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, rawRefused);
    }
    EXPECT_TRUE(Printer().IsTextOnly());
    // The raw queue offers only copies and the PDF printer only orientation.
    EXPECT_EQ(Printer().Capabilities(), unsigned(pcCopies));
    Printer().SetPrinter("PDFCreator", "", "");
    EXPECT_EQ(Printer().Capabilities(), unsigned(pcOrientation));
    const QString pdfRefused = QStringLiteral(
        "Tiskárna \"PDFCreator\" tiskne jen do souboru PDF a soubor nebyl zadán. Úloha nebyla vytištěna.");
    try {
        Printer().BeginDoc();
        FAIL() << "the PDF printer needs a target file";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, pdfRefused);
    }
    // Each refusal shows up in the error log Raexitw.err as a line indented by two spaces.
    const QStringList log = testing_support::LogLines(QStringLiteral("Raexitw.err"));
    EXPECT_TRUE(log.contains(QStringLiteral("  ") + rawRefused)) << "the error log names the refusal";
    EXPECT_TRUE(log.contains(QStringLiteral("  ") + pdfRefused));
    // After the refusals no job is running, so ending the document or starting a page throws.
    EXPECT_FALSE(Printer().Printing());
    EXPECT_THROW(Printer().EndDoc(), EPrinter);
    EXPECT_THROW(Printer().NewPage(), EPrinter);
}

TEST_F(PrinterListTest, AbortStaysVisibleUntilTheNextJob)
{
    testing_support::TTempDir dir;
    // Job files are made in the work directory, so pointing it at the temporary directory lets the
    // last check expect that directory to be empty.
    base::CfgWorkDir = dir.Path();
    Install({Queue("M")});
    TPrinter& p = Printer();
    p.PrintToFileActive = true;
    p.TargetFileName = dir.File("out.pdf");
    // With print-to-file on, BeginDoc creates the job file named by TempFileName.
    p.BeginDoc();
    const QString job = p.TempFileName;
    EXPECT_TRUE(QFile::exists(job));
    p.Canvas()->drawLine(0, 0, 100, 100);
    p.Abort();
    EXPECT_TRUE(p.Aborted());
    EXPECT_FALSE(p.Printing());
    EXPECT_FALSE(QFile::exists(job)) << "the job file goes with the aborted job";
    EXPECT_FALSE(QFile::exists(dir.File("out.pdf")));
    // Starting a new job clears the aborted flag; aborting that job too must leave no file behind.
    p.BeginDoc();
    EXPECT_FALSE(p.Aborted());
    p.Abort();
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList());
}

TEST(TextDeviceTest, TabFormula)
{
    struct Row {
        int x, t, expected;
    };
    // Every row with a step above zero fits ((x + 1) / t + 1) * t in integer division, e.g. x 79,
    // step 80 gives (80 / 80 + 1) * 80 = 160, while x 78 gives 80.
    const Row rows[] = {
        {0, 80, 80}, {78, 80, 80}, {79, 80, 160}, {1, 80, 80}, {80, 80, 160}, {159, 80, 240}, // the formula's own step at t - 1
        {0, 0, 2},   // a font of no width still moves on
        {5, 1, 7},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NextTabPosition(r.x, r.t), r.expected) << r.x << " step " << r.t;
}

TEST(TextDeviceTest, FittingCharacters)
{
    // Each character measures 10, so a width of 35 fits 3 characters (30 fits, 40 does not), 60
    // fits all 6 exactly, and 5 fits none.
    const auto tenEach = [](const QString& s) { return int(s.size()) * 10; };
    EXPECT_EQ(FittingCharacters("abcdef", 35, tenEach), 3);
    EXPECT_EQ(FittingCharacters("abcdef", 60, tenEach), 6);
    EXPECT_EQ(FittingCharacters("abcdef", 5, tenEach), 0);
    EXPECT_EQ(FittingCharacters("", 5, tenEach), 0);
}

} // namespace
