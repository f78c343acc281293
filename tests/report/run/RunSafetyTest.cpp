// A report released in the middle of its own run, and the template's paper
// taken into the page settings at the start of every run.
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

using namespace report;

namespace {

// Exercises a report's lifetime during its own run, and the paper settings it takes from its
// template. TStepServices is registered as the report services for the fixture's lifetime and lets
// a test act from inside ProcessMessages while a run is going. TWatched sets a caller's flag when
// it is destroyed, so a test sees exactly when Release frees the report. Release on a busy report
// is expected to wait until the run or the whole print has ended, and delete on a busy report is
// expected to die with a message. BodyTemplate, a body section with one fixed text, is the
// smallest content these runs use.
const TPredloha BodyTemplate = {
    QStringLiteral("I,3,2,1,20,0"),
    QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Ahoj\",0,0,0,\"\",0,\"\""),
};

// Services whose message processing runs a step of the test.
struct TStepServices : TReportServices {
    TStepServices() { RegisterReportServices(this); }
    ~TStepServices() override { RegisterReportServices(nullptr); }
    int ProgressStart(const QString&) override { return 1; }
    void ProgressRecord(int, int) override {}
    bool ProgressCancelled(int) override { return false; }
    void ProgressEnd(int) override {}
    // This is the only point where these tests reach into a running report: each call runs
    // onMessages when it is set.
    void ProcessMessages() override
    {
        if (onMessages)
            onMessages();
    }
    int Preview(TSestavaTyp&, const QRect&, int, int, int, int, bool) override { return 0; }
    int Print(TSestavaTyp&, int, const QString&) override
    {
        if (onPrint)
            onPrint();
        return 0;
    }
    int PrintPdf(TSestavaTyp&, const QString&, bool) override { return 0; }
    int WriteFile(TSestavaTyp&, TPageFileFormat, const QString&, int, bool, bool, QString*) override { return 0; }
    bool AskTemplateFileName(QString&) override { return false; }
    bool AskExportFileName(QString&, const QString&, const QString&) override { return false; }
    void OfferExportedFile(const QString&, const QString&, const QString&) override {}

    std::function<void()> onMessages;
    std::function<void()> onPrint;
};

template <class TBase>
struct TWatched : TBase {
    explicit TWatched(bool& freed) : m_freed(freed) {}
    // m_freed refers to the test's own flag, which outlives the object, so the flag can still be
    // read after deletion.
    ~TWatched() override { m_freed = true; }
    bool& m_freed;
};

struct TRunSafetyFixture : ::testing::Test {
    // Page settings are shared globals that both runs and template reads change, so they are reset
    // before and after each test.
    void SetUp() override { ResetPageSettings(); }
    void TearDown() override { ResetPageSettings(); }
    testing_support::TScriptedUi ui;
    TStepServices services;
};

TEST_F(TRunSafetyFixture, ReportReleasedDuringItsRunIsFreedWhenTheRunEnds)
{
    bool freed = false;
    auto* report = new TWatched<TSestavaTyp>(freed);
    report->SetPredloha(BodyTemplate);
    int calls = 0;
    bool freedInside = true;
    services.onMessages = [&] {
        // Only the first call releases the report; freedInside records right away whether Release
        // freed it while it was still busy.
        if (calls++ == 0) {
            EXPECT_TRUE(report->IsBusy());
            report->Release();
            freedInside = freed;
        }
    };
    EXPECT_EQ(report->GenerateReport(true), seOK);
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(freedInside) << "the run goes on with the report alive";
    EXPECT_TRUE(freed);
}

TEST_F(TRunSafetyFixture, ReportReleasedDuringPrintingIsFreedAfterTheWholeOperation)
{
    bool freed = false;
    auto* report = new TWatched<TSestava>(freed);
    report->OnGetData = [](TSestavaD&) {};
    report->IsStored = true;
    report->SetPredloha(BodyTemplate);
    int afterPrint = 0;
    report->AfterPrint = [&](TSestava& r) {
        ++afterPrint;
        EXPECT_FALSE(freed);
        EXPECT_TRUE(r.IsBusy());
    };
    // Release is called at every message during printing. AfterPrint must still find the report
    // alive and busy, and the report is freed once the print is over.
    services.onMessages = [&] { report->Release(); };
    EXPECT_EQ(report->PrintTo(0, QString()), seOK);
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(freed);
}

TEST_F(TRunSafetyFixture, FreeingABusyReportStopsInsteadOfRunningOnInFreedMemory)
{
    // Deleting the report from inside its own run must end the process with this message rather
    // than let the run carry on.
    EXPECT_DEATH(
        {
            auto* report = new TSestavaTyp;
            report->SetPredloha(BodyTemplate);
            services.onMessages = [report] { delete report; };
            report->GenerateReport(true);
        },
        "freed in the middle of its own run");
}

TEST_F(TRunSafetyFixture, IdleReportIsReleasedAtOnce)
{
    bool freed = false;
    auto* report = new TWatched<TSestavaTyp>(freed);
    EXPECT_FALSE(report->IsBusy());
    report->Release();
    EXPECT_TRUE(freed);
}

TEST_F(TRunSafetyFixture, TemplatePaperIsTakenAtTheStartOfEveryRun)
{
    TSestavaTyp landscape;
    landscape.SetPredloha({
        QStringLiteral("I,1,10,0,4"),
        QStringLiteral("I,2,1,1000,1500,40,30,60,50,1,0"),
        BodyTemplate[0],
        BodyTemplate[1],
    });
    TSestavaTyp portrait;
    portrait.SetPredloha({
        QStringLiteral("I,1,10,0,4"),
        QStringLiteral("I,2,2,826,1169,50,50,70,70,1,0"),
        BodyTemplate[0],
        BodyTemplate[1],
    });
    ASSERT_EQ(Orientation, 0) << "reading the second template took its paper";
    ASSERT_EQ(SheetWidth, 826);

    // Running the landscape report takes its own paper back into the settings: orientation 1, not
    // changeable, a sheet of 1000 by 1500, and its margins.
    ASSERT_EQ(landscape.GenerateReport(true), seOK);
    EXPECT_EQ(Orientation, 1);
    EXPECT_FALSE(OrientationChangeable);
    EXPECT_EQ(SheetWidth, 1000);
    EXPECT_EQ(SheetHeight, 1500);
    // With orientation 1 the paper dimensions are the sheet's swapped, so the usable height
    // checked below is 1000 - 60 - 50 = 890.
    EXPECT_EQ(PaperWidth(), 1500);
    EXPECT_EQ(PaperHeight(), 1000);
    EXPECT_EQ(LeftMargin, 40);
    EXPECT_EQ(RightMargin, 30);
    EXPECT_EQ(TopMargin, 60);
    EXPECT_EQ(BottomMargin, 50);
    EXPECT_EQ(landscape.Vystup().UsableHeight, 1000 - 60 - 50);

    // Clearing the settings shows that the portrait run takes its paper again from its own
    // template, not from whatever was left behind.
    ResetPageSettings(); // e.g. a stored output was read meanwhile
    ASSERT_EQ(portrait.GenerateReport(true), seOK);
    EXPECT_EQ(Orientation, 0);
    EXPECT_TRUE(OrientationChangeable);
    EXPECT_EQ(PaperHeight(), 1169);
    EXPECT_EQ(portrait.Vystup().UsableHeight, 1169 - 70 - 70);
}

TEST_F(TRunSafetyFixture, DetailRunLeavesThePaperOfItsMaster)
{
    TSestavaTyp master;
    master.SetPredloha({QStringLiteral("I,1,10,0,4"), QStringLiteral("I,2,0,900,1200,10,10,10,10,1,0")});
    TSestavaTyp detail;
    detail.SetMasterSestava(&master);
    detail.SetPredloha({QStringLiteral("I,1,10,0,4"), QStringLiteral("I,2,1,500,500,0,0,0,0,1,0")});
    // Reading the detail's template while a master is set leaves the master's 900 in place, and
    // ApplyPaper on the detail keeps it too.
    EXPECT_EQ(SheetWidth, 900);
    detail.ApplyPaper();
    EXPECT_EQ(SheetWidth, 900);
    EXPECT_EQ(Orientation, 0);
    detail.SetMasterSestava(nullptr);
}

// Paper values at the ends of 32 bits run, and everything drawn stays on the
// paper: the lengths are bounded where the template is read.
TEST_F(TRunSafetyFixture, ExtremePaperValuesRunAndDrawInsideThePaper)
{
    // Each line puts 32-bit limits or negative values into the paper fields. Every run must still
    // succeed, with positive paper and printable sizes.
    const char* const papers[] = {
        "I,2,3,2147483647,-2147483648,2147483647,2147483647,-5,2147483647,1000,2147483647,2147483647",
        "I,2,0,2147483647,2147483647,-2147483648,-2147483648,-2147483648,-2147483648,1000,-2147483648,0",
        "I,2,1,1,1,2147483647,2147483647,2147483647,2147483647,1000,2147483647,0",
        "I,2,0,826,1169,50,50,70,70,3,2147483647,0",
        "I,2,0,826,1169,-2147483648,2147483647,70,70,2,1,0",
    };
    for (const char* paper : papers) {
        TSestavaTyp report;
        report.SetPredloha({
            QStringLiteral("I,1,10,0,4"),
            QString::fromLatin1(paper),
            BodyTemplate[0],
            BodyTemplate[1],
        });
        ASSERT_EQ(report.GenerateReport(true), seOK) << paper;
        EXPECT_GT(PaperWidth(), 0) << paper;
        EXPECT_GT(PrintableWidth(), 0) << paper;
        EXPECT_GT(PrintableHeight(), 0) << paper;
        // The sum is taken in 64 bits so that two large margins cannot overflow before the
        // comparison.
        EXPECT_LE(qint64(LeftMargin) + RightMargin, qint64(PaperWidth())) << paper;
        const TSestVystup& output = report.Vystup();
        ASSERT_GT(output.PageCount(), 0) << paper;
        for (const auto& page : output.Pages)
            for (int i = 0; i < page->GetCount(); ++i) {
                const TVystPrvek* e = page->GetPrvek(i);
                EXPECT_GE(e->Left, 0) << paper;
                EXPECT_LE(e->Left, PaperWidth()) << paper;
                EXPECT_GE(e->Top, 0) << paper;
                EXPECT_LE(e->Top, PaperHeight()) << paper;
            }
        // Drawing and painting the first page has no assertion; it only has to finish.
        QImage image(200, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        report.Vystup().DrawPage(0, false);
        report.Vystup().PaintTo(painter, image.rect());
    }
}

} // namespace
