// A report's output printed through the printer object: into a PDF through
// the virtual PDF printer, on a queue of a private print server, and as a
// raw text job on a raw queue.
#include "report/print/PrintFixture.h"

#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "platform/RPortMap.h"
#include "report/print/RaPorts.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestViewApi.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TemplateLines.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace report;
using testing_support::Queue;

namespace {

// Waits up to 30 seconds and returns the tool's standard output, which is empty if the tool cannot
// be started.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The top left of a word in points, from pdftotext's boxes of one page or all.
QPointF WordPosition(const QString& pdf, const QString& word, int page = 0)
{
    // With -bbox pdftotext writes each word with its box; -f and -l keep one page, and "-" sends
    // the result to standard output.
    QStringList arguments = {"-bbox"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    const QString html = RunTool("pdftotext", arguments << pdf << "-");
    const QRegularExpression re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
    const QRegularExpressionMatch m = re.match(html);
    // The first matching word wins; a missing word gives (-1, -1), which fails ExpectMark.
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
}

int PdfPages(const QString& pdf)
{
    // Reads the "Pages:" line of pdfinfo; -1 when no such line is found.
    const QRegularExpression re("^Pages:\\s*(\\d+)", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString El(int left, int top, const QString& text)
{
    return testing_support::TemplateElementLine(
        {.Tag = QStringLiteral("Z"), .Left = left, .Top = top, .Width = 300, .Height = 30, .Size = 12, .Text = text});
}

// A one-page report with the word at 2 inches right and 3 down of the
// printable area: with margins 50 and 70 that is 2.5 and 3.7 inches on the
// paper, 180 and 266.4 points.
void MarkReport(TSestavaTyp& report, const QString& word)
{
    // Popis is set after generation; the progress window uses it as its title, as
    // TheProgressWindowsCancelStopsThePdf checks.
    report.SetPredloha({QStringLiteral("I,3,0,1,400,0"), El(200, 300, word)});
    ASSERT_EQ(report.GenerateReport(true), seOK);
    report.Popis = QStringLiteral("Značka");
}

// The glyphs' box starts at the line's left edge and a little below its top.
void ExpectMark(QPointF at, QPointF shift = QPointF())
{
    // x may be 2 points off, and y may lie from 1 point above to 7 points below the line's top.
    EXPECT_NEAR(at.x(), 180.0 + shift.x(), 2.0);
    EXPECT_GE(at.y(), 266.4 + shift.y() - 1.0);
    EXPECT_LE(at.y(), 266.4 + shift.y() + 7.0) << "within the 12-point line";
}

// Report services whose progress window is cancelled at once.
struct TCancellingServices : TReportServices {
    // Registration lasts as long as the object, so the override applies only within the test that
    // makes one.
    TCancellingServices() { RegisterReportServices(this); }
    ~TCancellingServices() override { RegisterReportServices(nullptr); }
    int ProgressStart(const QString& title) override
    {
        titles << title;
        // Every progress started gets id 7, and id 7 always reads as cancelled, so any run stops
        // at its first check.
        return 7;
    }
    void ProgressRecord(int, int) override {}
    bool ProgressCancelled(int id) override { return id == 7; }
    void ProgressEnd(int id) override { ended << id; }
    void ProcessMessages() override {}
    int Preview(TSestavaTyp&, const QRect&, int, int, int, int, bool) override { return 0; }
    // Print hands the report to onPrint when it is set, so a test can inspect what would be
    // printed.
    int Print(TSestavaTyp& report, int, const QString&) override { return onPrint ? onPrint(report) : 0; }
    int PrintPdf(TSestavaTyp&, const QString&, bool) override { return 0; }
    int WriteFile(TSestavaTyp&, TPageFileFormat, const QString&, int, bool, bool, QString*) override { return 0; }
    bool AskTemplateFileName(QString&) override { return false; }
    bool AskExportFileName(QString&, const QString&, const QString&) override { return false; }
    void OfferExportedFile(const QString&, const QString&, const QString&) override {}

    QStringList titles;
    QList<int> ended;
    std::function<int(TSestavaTyp&)> onPrint;
};

class PrintReportPdfTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        ResetPageSettings();
        // The work folder is a fresh temporary one, and TearDown checks that printing left no file
        // in it.
        base::CfgWorkDir = work.Path();
    }
    void TearDown() override
    {
        EXPECT_EQ(QDir(work.Path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "no temporary file stays in the work folder";
        base::CfgWorkDir.clear();
        TFakeCupsTest::TearDown();
    }

    testing_support::TScriptedUi ui;
    testing_support::TTempDir work{false};
    testing_support::TTempDir out{false};
    TSestavaTyp report;
};

} // namespace

TEST_F(PrintReportPdfTest, APlacedMarkLiesInThePdfWhereThePageSettingsPutIt)
{
    Install({}); // only the virtual PDF printer: it still measures its pages
    ASSERT_TRUE(PdfOutputAvailable());
    MarkReport(report, "Znacka");
    const QString target = out.File("značka.pdf");
    // With margins 50 and 70, the mark should lie at 180 and 266.4 points, as MarkReport's comment
    // traces.
    ASSERT_EQ(PrintReportOutputPdf(report, target, false), seOK);
    const QPointF at = WordPosition(target, "Znacka");
    ExpectMark(at);

    // the notice editor's print offsets move everything printed
    ReportPrintOffsetX = 100;
    ReportPrintOffsetY = -50;
    ASSERT_EQ(PrintReportOutputPdf(report, target, false), seOK);
    const QPointF moved = WordPosition(target, "Znacka");
    // The offsets are reset before the checks so that they cannot reach later tests.
    ResetPageSettings();
    EXPECT_NEAR(moved.x() - at.x(), 72.0, 0.5) << "one inch right";
    EXPECT_NEAR(moved.y() - at.y(), -36.0, 0.5) << "half an inch up";
}

TEST_F(PrintReportPdfTest, AnA3PageTiledOverFourA4Sheets)
{
    Install({});
    // 1169 × 1652 hundredths is an A3 sheet, larger than the A4 medium of the virtual printer.
    SheetWidth = 1169;
    SheetHeight = 1652;
    report.SetPredloha({QStringLiteral("I,3,0,1,400,0"), El(200, 300, "Prvni"), El(900, 300, "Druha"),
                        El(200, 1300, "Treti")});
    ASSERT_EQ(report.GenerateReport(true), seOK);
    // the medium (A4) is smaller than the paper: the fit question comes, and
    // the keys choose several sheets
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QApplication::setActiveWindow(modal);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
    });
    const QString target = out.File("a3.pdf");
    ASSERT_EQ(PrintReportOutputPdf(report, target, false), seOK);
    EXPECT_EQ(PdfPages(target), 4) << "2 sheets across and 2 down";
    ExpectMark(WordPosition(target, "Prvni", 1));
    // each further sheet starts the medium less both margins further on:
    // 826 - 100 across, 1169 - 140 down
    const double across = (900 - 726) * 0.72 - 200 * 0.72, down = (1300 - 1029) * 0.72 - 300 * 0.72;
    ExpectMark(WordPosition(target, "Druha", 2), QPointF(across, 0));
    ExpectMark(WordPosition(target, "Treti", 3), QPointF(0, down));
}

TEST_F(PrintReportPdfTest, CancellingTheFitQuestionIsACancel)
{
    Install({});
    SheetWidth = 1169;
    SheetHeight = 1652;
    MarkReport(report, "Znacka");
    // Escape on the fit question counts as a cancel, and no file is written.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QApplication::setActiveWindow(modal);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(PrintReportOutputPdf(report, out.File("a3.pdf"), false), sePreruseno);
    EXPECT_FALSE(QFile::exists(out.File("a3.pdf")));
}

TEST_F(PrintReportPdfTest, APrinterErrorIsShownAndGivesNine)
{
    Install({Queue("Laser")}, "Laser");
    MarkReport(report, "Znacka");
    TPrinter& p = Printer();
    // the virtual PDF printer draws only into a named file
    EXPECT_EQ(PrintReportOutput(report, p.Printers().indexOf(PdfPrinterName), QString()), seJina);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.at(0).caption, "Chyba");
    EXPECT_EQ(ui.boxes.at(0).text, QStringLiteral("Tiskárna \"%1\" tiskne jen do souboru PDF a soubor nebyl zadán. "
                                                  "Úloha nebyla vytištěna.")
                                       .arg(PdfPrinterName));
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(p.Printers().at(p.PrinterIndex()), "Laser");
}

TEST_F(PrintReportPdfTest, NoPdfIsAFailureAndThePrinterIsRestored)
{
    Install({Queue("Laser"), Queue("Tiskárna")}, "Tiskárna");
    TPrinter& p = Printer();
    p.SetPrinterIndex(p.Printers().indexOf("Laser"));
    MarkReport(report, "Znacka");

    // A file in a folder that does not exist cannot be written, so the conversion fails and the
    // chosen printer is restored.
    const QString missing = out.File("chybí/x.pdf");
    EXPECT_EQ(PrintReportOutputPdf(report, missing, false), seJina) << "the conversion cannot write the file";
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(p.Printers().at(p.PrinterIndex()), "Laser") << "the printer chosen before is chosen again";

    // An empty file name is refused as no printer.
    EXPECT_EQ(PrintReportOutputPdf(report, QString(), false), seNeniTiskarna);

    report.Vystup().Clear();
    EXPECT_EQ(PrintReportOutputPdf(report, out.File("prázdné.pdf"), false), seJina) << "no pages, no PDF";
    EXPECT_FALSE(QFile::exists(out.File("prázdné.pdf")));

    // Ghostscript is looked for only at a path that does not exist, so after Refresh PDF output is
    // unavailable.
    SetGhostscriptLibraryCandidates({"/nonexistent/libgs.so.10"});
    p.Refresh();
    // The report is generated again because its output was cleared above.
    MarkReport(report, "Znacka");
    EXPECT_EQ(PrintReportOutputPdf(report, out.File("x.pdf"), false), seNeniTiskarna);
    EXPECT_FALSE(QFile::exists(out.File("x.pdf")));
}

TEST_F(PrintReportPdfTest, TheProgressWindowsCancelStopsThePdf)
{
    Install({Queue("Laser")}, "Laser");
    MarkReport(report, "Znacka");
    TCancellingServices services;
    // The cancel shows no box, writes no file, and closes the progress window it opened.
    EXPECT_EQ(PrintReportOutputPdf(report, out.File("x.pdf"), false), sePreruseno);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(QFile::exists(out.File("x.pdf")));
    EXPECT_EQ(services.titles, QStringList({"Značka"}));
    EXPECT_EQ(services.ended, QList<int>({7})) << "the progress window is closed";
}

TEST_F(PrintReportPdfTest, WithoutARealPrinterPrintingIsRefused)
{
    Install({}); // the virtual PDF printer is no installed printer
    MarkReport(report, "Znacka");
    // Index -1 with only the virtual PDF printer gives a warning and no printing.
    EXPECT_EQ(PrintReportOutput(report, -1, QString()), seNeniTiskarna);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.at(0).caption, "Varování");
    EXPECT_EQ(ui.boxes.at(0).text, "V systému není nainstalovaná žádná tiskárna.");
    // Only the icon bits of the box style are compared.
    EXPECT_EQ(ui.boxes.at(0).style & 0xF0, unsigned(platform::MbIconExclamation));
}

// ---- a private print server ---------------------------------------------------------------

namespace {

class PrintReportQueueTest : public testing_support::TPrivateCupsSuite<PrintReportQueueTest>
{
public:
    static bool AddQueues(testing_support::TPrivateCupsServer& s)
    {
        // The chain of && stops at the first call that fails, so a failed queue leaves the later
        // ones unadded.
        return s.AddQueue("Laser", "Test Laser") && s.AddQueue("raw") && s.SetDefault("Laser");
    }

protected:
    void SetUp() override
    {
        TPrivateCupsSuite::SetUp();
        ResetPageSettings();
    }
    // Gives the queue's position in the printer list, or -1 when it is not listed.
    int Index(const QString& name) { return Printer().Printers().indexOf(name); }

    testing_support::TScriptedUi ui;
    TSestavaTyp report;
};

} // namespace

TEST_F(PrintReportQueueTest, ADrawnJobHasItsMarkWhereThePageSettingsPutIt)
{
    MarkReport(report, "Znacka");
    // Only the bytes added after this point are taken as the new job.
    const QByteArray before = server->Jobs("Laser");
    ASSERT_EQ(PrintReportOutput(report, Index("Laser"), QString()), seOK);
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray job = server->Jobs("Laser").mid(before.size());
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40);
    testing_support::TTempDir dir(false);
    // the queue's unprintable border (18 and 36 points) is taken off the margins
    ExpectMark(WordPosition(dir.Write("job.pdf", job), "Znacka"));
}

TEST_F(PrintReportQueueTest, TextOnARawQueueGoesOutAsTheCharacterPagesBytes)
{
    MarkReport(report, "Znacka");
    report.PrintCopies = 1;
    const QByteArray before = server->Jobs("raw");
    ASSERT_EQ(PrintReportOutput(report, Index("raw"), QString()), seOK);
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray job = server->Jobs("raw").mid(before.size());
    ASSERT_FALSE(job.startsWith("%PDF")) << "never a drawing";
    const QList<QByteArray> lines = job.split('\n');
    // 12 points is 10 characters per inch, 6 lines per inch: column 20, row 18
    ASSERT_GT(lines.size(), 18) << job;
    EXPECT_TRUE(lines.at(18).startsWith(QByteArray(20, ' ') + "Znacka")) << lines.at(18);
    EXPECT_EQ(Printer().Printers().at(Printer().PrinterIndex()), "Laser") << "the default printer is current again";
}

TEST_F(PrintReportQueueTest, TextToAPortGoesWhereThePortMapSendsIt)
{
    testing_support::TTempDir config(false);
    platform::SetPortMapFile(config.File("ports.ini"));
    // The map sends port LPT2 to the raw queue of the print server.
    config.Write("ports.ini", "LPT2=cups:raw\n");
    InstallPortDriver();
    MarkReport(report, "Znacka");
    const QByteArray before = server->Jobs("raw");
    const int result = PrintReportOutput(report, Index("raw"), QStringLiteral("LPT2"));
    // The hooks and the map are cleared before the ASSERT, so a failed check cannot leave them in
    // place for later tests.
    base::SetOpenPrinterPortHook({});
    base::SetPortDevicePathHook({});
    base::SetPortQueueOpenHook({});
    base::SetLptServices({});
    platform::SetPortMapFile(QString());
    ASSERT_EQ(result, seOK);
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_TRUE(server->Jobs("raw").mid(before.size()).contains(QByteArray(20, ' ') + "Znacka"));
}

TEST_F(PrintReportQueueTest, CopiesOnAQueueAreOneJobWithTheCopyCount)
{
    MarkReport(report, "Znacka");
    report.PrintCopies = 3;
    const QByteArray before = server->Jobs("Laser");
    ASSERT_EQ(PrintReportOutput(report, Index("Laser"), QString()), seOK);
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray jobs = server->Jobs("Laser").mid(before.size());
    // The copy count goes with one job, so exactly one PDF header appears.
    EXPECT_EQ(jobs.count("%PDF-"), 1) << "the print server makes the copies of one job";
}

TEST(PrintReportOutputTest, TheOutputGetsTheBackgroundsEdgesAndTheLineSpacing)
{
    ResetPageSettings();
    TSestavaTyp report;
    // background of the template: own, printed, partial, at 100,200 sized 200 x 250
    report.SetPredloha({QStringLiteral("I,6,0,8,8,2,1"), QStringLiteral("I,7,1,1,1,100,200,200,250,\"\""),
                        QStringLiteral("I,3,0,1,100,0"), El(0, 0, "x")});
    ASSERT_EQ(report.GenerateReport(true), seOK);
    // The services' Print captures the output's background rectangle and line spacing instead of
    // printing.
    TCancellingServices services;
    QRect rect;
    int spacing = 0;
    services.onPrint = [&](TSestavaTyp& r) {
        rect = r.Vystup().BackgroundRect;
        spacing = r.Vystup().LineSpacing;
        return 0;
    };
    EXPECT_EQ(report.PrintTo(0, QString()), seOK);
    EXPECT_EQ(rect.left(), 100);
    EXPECT_EQ(rect.top(), 200);
    // The I,7 line gives left 100, top 200, width 200 and height 250, so the far edges are 100 +
    // 200 and 200 + 250.
    EXPECT_EQ(rect.right(), 300) << "right and bottom are the far edges on the paper";
    EXPECT_EQ(rect.bottom(), 450);
    EXPECT_EQ(spacing, 2) << "the line pitch of I,6 reaches text printing";
}
