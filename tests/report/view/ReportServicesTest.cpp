/*
 * Tests how report editing and runs depend on the registered TReportServices. With none
 * registered, Edit fails and a run still succeeds. InstallReportServices registers one
 * TViewReportServices and keeps it on a second call. Under those services a run shows an
 * application-modal progress window, and its button ends the run with sePreruseno, also when the
 * click is posted as real mouse events in a long run. The tests also check the services'
 * progress-id bookkeeping and that export and template file names go through the export hooks and
 * the save-dialog hook.
 */
#include "report/run/Sestavy.h"
#include "report/view/SestInf.h"
#include "report/view/SestViewServices.h"
#include "support/FakeExportHooks.h"
#include "support/ScriptedUi.h"
#include "ui/RaPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace report;

namespace {

const TPredloha BodyTemplate = {
    QStringLiteral("I,3,2,1,20,0"),
    QStringLiteral("T,2,0,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
};

struct TServicesFixture : ::testing::Test {
    // Registration is global, so it is cleared both before and after each test. Tests that
    // register services living on their stack would otherwise leave the next test a pointer to a
    // dead object.
    void SetUp() override { RegisterReportServices(nullptr); }
    void TearDown() override { RegisterReportServices(nullptr); }

    // A report over `rows` records from the application.
    void Records(TSestava& report, int rows, const std::function<void(int)>& onRecord = {})
    {
        report.IsStored = true;
        report.SetFieldNames({QStringLiteral("Jmeno")});
        report.SetPredloha(BodyTemplate);
        report.OnGetData = [](TSestavaD&) {};
        // step restarts at 1 on sdFirst and counts up otherwise. The first record gives srBof,
        // later records up to rows give srOK, and the next step gives srEof. With rows 3, steps 1,
        // 2, 3 give srBof, srOK, srOK and step 4 gives srEof.
        report.OnStepData = [this, rows, onRecord](TSestavaD& r, TStepDir dir) {
            step = dir == sdFirst ? 1 : step + 1;
            r.FieldValues = QStringList{QString::number(step)};
            if (onRecord)
                onRecord(step);
            return step <= rows ? (step == 1 ? srBof : srOK) : srEof;
        };
        // Every error is appended and true is returned; the tests inspect the last one recorded.
        report.OnError = [this](TSestava&, TSestError e) {
            errors.push_back(e);
            return true;
        };
    }

    testing_support::TScriptedUi ui;
    // step lives in the fixture, so after the run a test can read how far the data got.
    int step = 0;
    std::vector<TSestError> errors;
};

TEST_F(TServicesFixture, WithoutServicesOutputFailsWithNineAndARunShowsNothing)
{
    ASSERT_EQ(ReportServices(), nullptr);
    TSestava report;
    Records(report, 3);
    // Edit fails without services, and the same code also reaches OnError, as the check on
    // errors.back() shows.
    EXPECT_EQ(report.Edit(), seJina);
    EXPECT_EQ(report.GenerateReport(true), seOK) << "a run needs no services";
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), seJina);
}

TEST_F(TServicesFixture, InstalledServicesEditGivesNineAndInstallKeepsTheFirst)
{
    InstallReportServices();
    TReportServices* installed = ReportServices();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(dynamic_cast<TViewReportServices*>(installed), nullptr);
    // A second install must not replace the first object: the registered pointer stays the same.
    InstallReportServices();
    EXPECT_EQ(ReportServices(), installed);
    TSestava report;
    Records(report, 1);
    EXPECT_EQ(report.Edit(), seJina) << "no designer in this program";
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), seJina);
}

TEST_F(TServicesFixture, RunShowsTheProgressWindowAndItsButtonCancels)
{
    TViewReportServices services;
    RegisterReportServices(&services);
    TSestava report;
    bool modalDuringRun = false;
    QString shownText;
    // The callback runs inside the run on record 3, when the progress window must be the active
    // modal widget. The click there sets its Cancelled state.
    Records(report, 50, [&](int record) {
        if (record != 3)
            return;
        auto* info = dynamic_cast<TFormInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(info, nullptr) << "the progress window is up during the run";
        modalDuringRun = info->isVisible() && info->windowModality() == Qt::ApplicationModal;
        shownText = info->LabelText->text();
        QTest::mouseClick(info->Button1, Qt::LeftButton);
    });
    report.Popis = QStringLiteral("Parte");
    EXPECT_EQ(report.GenerateReport(true), sePreruseno);
    EXPECT_TRUE(modalDuringRun);
    EXPECT_TRUE(shownText.startsWith("Parte\n")) << shownText;
    // With 50 records available, stopping before step 6 shows that the click, not the data, ended
    // the run.
    EXPECT_LT(step, 6) << "the run stopped soon after the click";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window went with the run";
    // Once the run is over, the services no longer hand out a window for id 1, so the window was
    // not merely hidden.
    EXPECT_EQ(services.ProgressWindow(1), nullptr);
}

// The operator's click arrives as a window event while a long run is going;
// events run on a time budget, not per section, and the run stops at the
// section after the click is handled. The records go on until the run has
// handled the click, however long its budget takes on a loaded machine (a
// run that never handles it ends at the page cap and fails).
TEST_F(TServicesFixture, AClickQueuedDuringALongRunStopsItWithinOneSection)
{
    TViewReportServices services;
    RegisterReportServices(&services);
    TSestava report;
    constexpr int clickAt = 100;
    constexpr int recordsAfterClick = 10; // the data would end this far after the click
    int bodiesAtPost = -1;
    int bodiesAtClick = -1;
    int stepAtClick = -1;
    int bodies = 0;
    // Counts printed body sections, so the count when the events are posted can be compared with
    // the count when they are handled.
    report.OnTiskOddilu = [&](TSestava&, int section, bool&) {
        if (section == snBody)
            ++bodies;
    };
    // Records sets up the template, field names and error handler. Its OnStepData is replaced just
    // below, so its row count plays no part.
    Records(report, 0);
    report.OnStepData = [&](TSestavaD& r, TStepDir dir) {
        step = dir == sdFirst ? 1 : step + 1;
        r.FieldValues = QStringList{QString::number(step)};
        if (step == clickAt) {
            auto* info = dynamic_cast<TFormInfo*>(QApplication::activeModalWidget());
            EXPECT_NE(info, nullptr);
            if (info) {
                // The clicked handler notes bodies and step at the moment the posted events are
                // actually handled. That can be several sections after they were posted.
                QObject::connect(info->Button1, &QPushButton::clicked, [&] {
                    bodiesAtClick = bodies;
                    stepAtClick = step;
                });
                const QPoint centre = info->Button1->rect().center();
                const QPoint global = info->Button1->mapToGlobal(centre);
                // postEvent queues the press and release instead of delivering them. They are
                // handled only when the run gives the event loop a turn, as a real operator click
                // would be.
                QCoreApplication::postEvent(info->Button1, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                                           Qt::LeftButton, Qt::LeftButton,
                                                                           Qt::NoModifier));
                QCoreApplication::postEvent(info->Button1, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                                           Qt::LeftButton, Qt::NoButton,
                                                                           Qt::NoModifier));
                bodiesAtPost = bodies;
            }
        }
        // more stays true until the click is handled, then lets the data go recordsAfterClick
        // further. If the click is handled at step 140, steps up to 150 give srOK and 151 gives
        // srEof. Ending by step 141 therefore shows the click stopped the run.
        const bool more = stepAtClick < 0 || step <= stepAtClick + recordsAfterClick;
        return step == 1 ? srBof : more ? srOK : srEof;
    };
    EXPECT_EQ(report.GenerateReport(true), sePreruseno);
    ASSERT_GE(bodiesAtClick, 0) << "the click was handled during the run";
    EXPECT_GE(bodiesAtClick, bodiesAtPost) << "after it was posted";
    EXPECT_LE(bodies - bodiesAtClick, 1) << "the run stopped within one section of the click";
    EXPECT_LE(step - stepAtClick, 1) << "the click ended the run, not the data";
}

TEST_F(TServicesFixture, ProgressCallsWithUnknownIdsDoNothing)
{
    TViewReportServices services;
    const int id = services.ProgressStart(QStringLiteral("A"));
    ASSERT_NE(services.ProgressWindow(id), nullptr);
    EXPECT_FALSE(services.ProgressCancelled(id));
    // click() sets this id's cancelled state without going through mouse events.
    services.ProgressWindow(id)->Button1->click();
    EXPECT_TRUE(services.ProgressCancelled(id));
    // id + 7 was never returned by ProgressStart. Recording to it, asking whether it is cancelled
    // and ending it are all ignored, and the real id is unaffected.
    services.ProgressRecord(id + 7, 3);
    EXPECT_FALSE(services.ProgressCancelled(id + 7));
    services.ProgressEnd(id + 7);
    services.ProgressEnd(id);
    EXPECT_EQ(services.ProgressWindow(id), nullptr);
    // Ending an id that has already ended is ignored, as is ProcessMessages with no window open.
    services.ProgressEnd(id);
    services.ProcessMessages();
}

TEST_F(TServicesFixture, ExportFileNamesGoThroughTheExportHooks)
{
    testing_support::TFakeExportHooks hooks;
    // One answer is queued. The second question further down finds none, returns false and leaves
    // the name as it was.
    hooks.fileNames.push_back(QStringLiteral("/tmp/Vystup.PDF"));
    TViewReportServices services;
    QString name = QStringLiteral("Parte");
    EXPECT_TRUE(services.AskExportFileName(name, QStringLiteral("PDF"), QStringLiteral("NerixPrintToPdf")));
    EXPECT_EQ(name, "/tmp/Vystup.PDF");
    ASSERT_EQ(hooks.asked.size(), 1u);
    EXPECT_EQ(hooks.asked[0].title, "Parte");
    // The tag and extension passed in reach the hook unchanged, and the current name becomes the
    // dialog's title.
    EXPECT_EQ(hooks.asked[0].tag, "NerixPrintToPdf");
    EXPECT_EQ(hooks.asked[0].ext, "PDF");
    EXPECT_EQ(hooks.asked[0].maxLength, 255);
    QString kept = QStringLiteral("x");
    EXPECT_FALSE(services.AskExportFileName(kept, QStringLiteral("PDF"), QStringLiteral("NerixPrintToPdf")));
    EXPECT_EQ(kept, "x");
    // Offering a finished export is also routed to the hooks, as a single file and not a folder.
    services.OfferExportedFile(QStringLiteral("/tmp/Vystup.PDF"), QStringLiteral("NerixPrintToPdf"),
                               QStringLiteral("PDF"));
    ASSERT_EQ(hooks.offered.size(), 1u);
    EXPECT_EQ(hooks.offered[0].fileName, "/tmp/Vystup.PDF");
    EXPECT_FALSE(hooks.offered[0].isFolder);
}

TEST_F(TServicesFixture, TemplateNameThroughTheSaveDialog)
{
    // The dialog hook is global, so its previous value is saved here and put back at the end of
    // the test.
    auto saved = ui::SaveFileDialog;
    QString title, filter;
    QString answer = QStringLiteral("/tmp/Nova.PTS");
    ui::SaveFileDialog = [&](const QString& t, const QString&, const QString& f, bool) {
        title = t;
        filter = f;
        return answer;
    };
    TViewReportServices services;
    QString name = QStringLiteral("/tmp/stara.pts");
    EXPECT_TRUE(services.AskTemplateFileName(name));
    EXPECT_EQ(name, "/tmp/Nova.PTS");
    EXPECT_EQ(title, "Výběr souboru");
    EXPECT_TRUE(filter.startsWith("Předlohy tiskových sestav (")) << filter;
    // An empty answer counts as a cancelled dialog: the call returns false and the name keeps its
    // previous value.
    answer.clear();
    EXPECT_FALSE(services.AskTemplateFileName(name));
    EXPECT_EQ(name, "/tmp/Nova.PTS");
    ui::SaveFileDialog = saved;
}

} // namespace
