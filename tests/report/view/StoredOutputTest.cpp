// Stored outputs (spool files) shown and printed through the report component
// with the programs' own services, and the progress window of printing: the
// page going out is shown and "Přerušit" stops the page loop.
#include "report/print/PrintFixture.h"

#include "base/RaSettings.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestInf.h"
#include "report/view/SestP.h"
#include "report/view/SestViewApi.h"
#include "report/view/SestViewServices.h"
#include "report/view/SestVystFiles.h"
#include "support/PdfTools.h"
#include "support/PreviewDriver.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TemplateLines.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTest>
#include <QTimer>

using namespace report;
using testing_support::Queue;

namespace {

// Extracts a PDF's text with the pdftotext tool; "-" sends the text to standard output, which
// RunTool returns.
QString PdfText(const QString& pdf) { return testing_support::RunTool("pdftotext", {pdf, "-"}); }

// One text element at the given position with a fixed 300 by 30 box and size 12, built by the
// shared template-line helper.
QString El(int left, int top, const QString& text)
{
    return testing_support::TemplateElementLine(
        {.Tag = QStringLiteral("Z"), .Left = left, .Top = top, .Width = 300, .Height = 30, .Size = 12, .Text = text});
}

// A report whose output has one page per word (the pages of one run put
// together), saved as a spool file.
void WriteSpool(const QString& fileName, const QStringList& words)
{
    std::vector<std::unique_ptr<TSestavaTyp>> keep; // the placed elements point at their templates
    TSestVystup all;
    // Each word gets its own run, which must give exactly one page. That page is moved into the
    // combined output, which is why keep must outlive it.
    for (int i = 0; i < words.size(); ++i) {
        keep.push_back(std::make_unique<TSestavaTyp>());
        TSestavaTyp& one = *keep.back();
        one.SetPredloha({QStringLiteral("I,3,0,1,400,0"), El(200, 300, words[i])});
        ASSERT_EQ(one.GenerateReport(true), seOK);
        ASSERT_EQ(one.Vystup().Pages.size(), 1u);
        all.Pages.push_back(std::move(one.Vystup().Pages[0]));
    }
    // QSaveFile writes to a temporary file, and only commit() puts it in place, so a failed save
    // leaves no partial spool.
    QSaveFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name saved with the spool is what the preview caption later shows for the stored output.
    ASSERT_TRUE(SaveSpool(all, file, false, QStringLiteral("Uložený tisk")));
    ASSERT_TRUE(file.commit());
}

// The programs' services with a look at the progress window of each page:
// the window's text then and, on page `cancelAt`, a click on "Přerušit".
struct TWatchedServices : TViewReportServices {
    // The constructor registers the object and the destructor clears the registration, so the
    // global services exist only for this object's scope.
    TWatchedServices() { RegisterReportServices(this); }
    ~TWatchedServices() override { RegisterReportServices(nullptr); }
    void ProgressRecord(int id, int record) override
    {
        // The base call runs first, so the window's label and cancel state are already updated for
        // this page when they are read.
        TViewReportServices::ProgressRecord(id, record);
        pages << record;
        if (TFormInfo* window = ProgressWindow(id)) {
            shown << window->LabelText->text();
            // modal starts true and stays false once any page finds the window hidden or not
            // application-modal.
            modal = modal && window->isVisible() && window->windowModality() == Qt::ApplicationModal;
            // Pages are reported from 1, so the default cancelAt of 0 never matches and nothing is
            // clicked.
            if (record == cancelAt)
                QTest::mouseClick(window->Button1, Qt::LeftButton);
        }
    }
    QList<int> pages;
    QStringList shown;
    bool modal = true;
    int cancelAt = 0;
};

class StoredOutputTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        ResetPageSettings();
        // The work directory points into a temporary directory for the test and is cleared
        // afterwards. Page settings are reset on both sides so one test's paper setup cannot leak
        // into the next.
        base::CfgWorkDir = work.Path();
    }
    void TearDown() override
    {
        base::CfgWorkDir.clear();
        ResetPageSettings();
        TFakeCupsTest::TearDown();
    }

    testing_support::TScriptedUi ui;
    testing_support::TTempDir work{false};
    testing_support::TTempDir out{false};
};

} // namespace

TEST_F(StoredOutputTest, ASavedSpoolIsShownInThePreviewFromItsFile)
{
    Install({});
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni", "Druha", "Treti"});
    TWatchedServices services;
    TSestavaTyp report;
    report.Popis = QStringLiteral("Sestava");
    QString pages, caption;
    bool stored = false, splOffered = true;
    // The inspector reads the form while the preview is open, then closes it with ActionKonec so
    // the preview call can return its result.
    const int result = testing_support::OnPreview([&] { return report.PreviewOutputFile(spool); },
                                 [&](TFormSestP& form) {
                                     pages = form.PanelPrevPocetStran->text();
                                     caption = form.windowTitle();
                                     stored = report.Vystup().ShowingStored;
                                     splOffered = form.MenuExpSpl->isEnabled();
                                     form.ActionKonec->trigger();
                                 });
    EXPECT_EQ(result, 1) << "closed with \"Zavřít náhled\"";
    EXPECT_EQ(pages.toInt(), 3);
    EXPECT_TRUE(stored);
    EXPECT_EQ(caption, "Prohlížení sestavy před tiskem - [Uložený tisk]")
        << "the window's own caption and the stored name, not the report's";
    // Exporting a spool is disabled when the output shown is already a stored one.
    EXPECT_FALSE(splOffered);
    EXPECT_EQ(report.Vystup().StoredPages.size(), 3u);
    EXPECT_EQ(SheetWidth, 826);
    EXPECT_EQ(LeftMargin, 0);
}

TEST_F(StoredOutputTest, StoredOutputsThatCannotBeReadGiveEight)
{
    Install({Queue("Laser")}, "Laser");
    TWatchedServices services;
    TSestavaTyp report;
    // A short binary header plus filler that the spool reader must reject as malformed.
    const QString bad = out.Write("zlomek.spl", QByteArray("\x00\x00\x01\x00\xff\xff\x00\x00", 8) + QByteArray(40, 'x'));
    struct TCase {
        const char* name;
        QString file;
    } cases[] = {{"missing file", out.File("není.spl")}, {"no name", QString()}, {"malformed table", bad}};
    for (const TCase& c : cases) {
        EXPECT_EQ(report.PreviewOutputFile(c.file), seCteniSpl) << c.name;
        EXPECT_EQ(report.PrintOutputFileTo(c.file, 0), seCteniSpl) << c.name;
        EXPECT_EQ(report.Vystup().PageCount(), 0) << c.name << ": nothing half-read stays";
    }
    // Read failures open no preview and show no message box; the error code alone reports them.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no preview was opened";
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StoredOutputTest, WithoutServicesAStoredOutputGivesNine)
{
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni"});
    ASSERT_EQ(ReportServices(), nullptr);
    TSestavaTyp report;
    // Neither the file path nor the stream path works without registered services.
    EXPECT_EQ(report.PreviewOutputFile(spool), seJina);
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.PrintOutputStream(file), seJina);
}

TEST_F(StoredOutputTest, PrintingAStoredOutputWithoutAPrinterShowsTheWarning)
{
    Install({}); // only the virtual PDF printer
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni"});
    TWatchedServices services;
    TSestavaTyp report;
    // With only the virtual PDF printer, printing fails with seNeniTiskarna and shows exactly one
    // message box.
    EXPECT_EQ(report.PrintOutputFile(spool), seNeniTiskarna);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.at(0).text, "V systému není nainstalovaná žádná tiskárna.");
}

TEST_F(StoredOutputTest, AStoredOutputPrintedFromThePreviewStartsNoRun)
{
    // a stored output in the output is what the PDF holds, not the template's run
    Install({});
    ASSERT_TRUE(PdfOutputAvailable());
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni", "Druha"});
    TWatchedServices services;
    TSestavaTyp report;
    report.SetPredloha({QStringLiteral("I,3,0,1,400,0"), El(200, 300, "Sablona")});
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stream is loaded into the output before the missing printer ends the call, which
    // ShowingStored then confirms.
    ASSERT_EQ(report.PrintOutputStream(file), seNeniTiskarna) << "no real printer; the stream is read first";
    ASSERT_TRUE(report.Vystup().ShowingStored);
    const QString pdf = out.File("uložené.pdf");
    // The PDF is made from what the report now shows. The stored pages go out, not a new run of
    // the template, so Sablona is absent and progress reports pages 1 and 2.
    ASSERT_EQ(PrintReportOutputPdf(report, pdf, false), seOK);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Prvni")) << text;
    EXPECT_TRUE(text.contains("Druha"));
    EXPECT_FALSE(text.contains("Sablona"));
    EXPECT_EQ(services.pages, QList<int>({1, 2}));
}

TEST_F(StoredOutputTest, PdfShowsThePageGoingOutAndPrerusitStopsIt)
{
    Install({});
    ASSERT_TRUE(PdfOutputAvailable());
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni", "Druha", "Treti", "Ctvrta"});
    TWatchedServices services;
    TSestavaTyp report;
    report.Popis = QStringLiteral("Parte");
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The result is not checked here; the call only serves to load the stored pages into the
    // report's output.
    report.PrintOutputStream(file);

    const QString whole = out.File("celé.pdf");
    ASSERT_EQ(PrintReportOutputPdf(report, whole, false), seOK);
    EXPECT_EQ(services.pages, QList<int>({1, 2, 3, 4}));
    // One label text per page is collected; the first shows the report's Popis and the page
    // number.
    ASSERT_EQ(services.shown.size(), 4);
    EXPECT_EQ(services.shown.at(0), "Parte\n1") << "the job's title and the page";
    EXPECT_TRUE(services.modal) << "the progress window is application-modal while pages go out";

    services.pages.clear();
    // A click on page 2 stops the page loop after that page. The job returns sePreruseno, creates
    // no file, and leaves the earlier full PDF in place.
    services.cancelAt = 2;
    const QString cut = out.File("přerušené.pdf");
    EXPECT_EQ(PrintReportOutputPdf(report, cut, false), sePreruseno);
    EXPECT_EQ(services.pages, QList<int>({1, 2})) << "no page after the click";
    EXPECT_FALSE(QFile::exists(cut)) << "a cancelled job leaves no PDF";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress window went with the job";
    EXPECT_TRUE(QFile::exists(whole));
}

TEST_F(StoredOutputTest, ABusyReportRefusesToReplaceItsOutput)
{
    Install({});
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni"});
    TWatchedServices services;
    TSestavaTyp report;
    report.SetPredloha({QStringLiteral("I,3,0,1,400,0"), El(200, 300, "Sablona")});
    // The run comes first, so the preview opened below shows generated pages, not stored ones.
    ASSERT_EQ(report.GenerateReport(true), seOK);
    // a stored output asked for while the preview of the run is open
    int nested = -1;
    int pagesThen = -1;
    // The nested request for a stored output comes while the run's preview is open. It must be
    // refused with seBusy, keeping the one shown page and leaving ShowingStored false.
    testing_support::OnPreview([&] { return report.PreviewAt(QRect(), 0, 0, 100, 0); },
              [&](TFormSestP& form) {
                  nested = report.PreviewOutputFile(spool);
                  pagesThen = int(report.Vystup().Pages.size());
                  form.ActionKonec->trigger();
              });
    EXPECT_EQ(nested, seBusy);
    EXPECT_EQ(pagesThen, 1) << "the shown pages stay";
    EXPECT_FALSE(report.Vystup().ShowingStored);
}

// ---- a private print server ---------------------------------------------------------------

namespace {

class StoredOutputQueueTest : public testing_support::TPrivateCupsSuite<StoredOutputQueueTest>
{
public:
    static bool AddQueues(testing_support::TPrivateCupsServer& s)
    {
        // Two queues, with Laser as the default; setting up the suite fails if any single step
        // fails.
        return s.AddQueue("Laser", "Test Laser") && s.AddQueue("raw") && s.SetDefault("Laser");
    }

protected:
    void SetUp() override
    {
        TPrivateCupsSuite::SetUp();
        ResetPageSettings();
    }
    void TearDown() override { ResetPageSettings(); }

    testing_support::TScriptedUi ui;
    testing_support::TTempDir out{false};
};

} // namespace

TEST_F(StoredOutputQueueTest, ASavedSpoolIsPrintedFromItsFile)
{
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni", "Druha"});
    TWatchedServices services;
    TSestavaTyp report;
    // Jobs returns everything the queue has received so far. The part after before is this test's
    // job.
    const QByteArray before = server->Jobs("Laser");
    // The queue is chosen by its index in the printer list, found by name.
    ASSERT_EQ(report.PrintOutputFileTo(spool, Printer().Printers().indexOf("Laser")), seOK);
    // Waits until the server has finished the job, so its data is complete before it is read.
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray job = server->Jobs("Laser").mid(before.size());
    // The job must be PDF data; if not, its first 40 bytes are shown in the failure message.
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40);
    const QString text = PdfText(out.Write("job.pdf", job));
    EXPECT_TRUE(text.contains("Prvni")) << text;
    EXPECT_TRUE(text.contains("Druha"));
    EXPECT_EQ(services.pages, QList<int>({1, 2}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StoredOutputQueueTest, AStoredOutputIsNotSentToATextOnlyPrinterAsNothing)
{
    const QString spool = out.File("tisk.spl");
    WriteSpool(spool, {"Prvni"});
    TWatchedServices services;
    TSestavaTyp report;
    const QByteArray before = server->Jobs("raw");
    // The raw queue is refused as a text printer: the call gives seJina, one message box explains
    // why, and the queue's data is unchanged, so no empty job was sent.
    EXPECT_EQ(report.PrintOutputFileTo(spool, Printer().Printers().indexOf("raw")), seJina);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.at(0).text, "Uloženou sestavu nelze vytisknout na textové tiskárně.");
    EXPECT_EQ(server->Jobs("raw"), before) << "no empty job";
}
