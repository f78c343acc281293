// The report component's road to the designer: the registered hook, what
// it is handed, and the report's own state around it.
#include "report/run/SestEditHook.h"
#include "report/run/Sestavy.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Checks how a report reaches the designer hook. TRecordingHook registers a lambda for its own
// lifetime that counts calls and copies both the request and the report's lines, so each test can
// inspect what EditAt handed over. A template whose font colour the report's reader rejects still
// reaches the hook with all of its lines. A missing template never reaches it, once the scripted
// answer declines a new one. Stored lines that cannot be read make LoadTemplate return
// seCteniPredlohy and stay in place. The paper format list is read once and grows by one entry for
// each new size.
struct THookRecord
{
    int calls = 0;
    TEditRequest last;
    TPredloha lines;
};

struct TRecordingHook
{
    THookRecord record;
    int answer = 3;
    TRecordingHook()
    {
        RegisterDesignerHook([this](const TEditRequest& request) {
            ++record.calls;
            record.last = request;
            record.lines = request.Report->Predloha();
            return answer;
        });
    }
    // Replaces the registered hook with an empty one, so no later run calls a lambda whose
    // captured this no longer exists.
    ~TRecordingHook() { RegisterDesignerHook({}); }
};

TEST(ReportEditTest, ATemplateTheReportCannotReadStillOpensInTheDesigner)
{
    testing_support::TScriptedUi ui;
    testing_support::TTempDir dir;
    // a font colour above 16: the report's own reader stops there
    dir.Write(QStringLiteral("barva.pts"),
              "I,0,\"Barvy\"\r\nT,1,0,0,0,100,20,Arial,10,17,0,0,0,238,\"x\",0,0,0,\"\",0,\"\"\r\n");
    TMemoryDataSet data;
    data.Fields = {{QStringLiteral("Jmeno"), QString(), ftString}};
    TDataSource source{&data};
    TSestava report;
    report.SetDataSource(&source);
    report.ReportDirIgnore = false;
    report.SetReportDir(dir.Path());
    report.SetReportName(QStringLiteral("barva.pts"));
    TRecordingHook hook;
    EXPECT_EQ(report.EditAt(QRect(1, 2, 300, 200), 4, 0), sePreruseno);
    ASSERT_EQ(hook.record.calls, 1);
    EXPECT_EQ(hook.record.lines.size(), 2) << "the designer gets every line to skip what it cannot read";
    EXPECT_FALSE(hook.record.last.Owned);
    EXPECT_EQ(hook.record.last.Rect, QRect(1, 2, 300, 200));
    EXPECT_EQ(hook.record.last.Position, 4);

    report.SetReportName(QStringLiteral("chybi.pts"));
    ui.answers = {platform::IdNo}; // no new template
    EXPECT_EQ(report.EditAt(QRect(), 0, 2), seCteniPredlohy);
    EXPECT_EQ(hook.record.calls, 1) << "a template that is not there does not open";
}

TEST(ReportEditTest, AStoredTemplateThatCannotBeReadIsAFailureNotAnException)
{
    TSestava report;
    report.IsStored = true;
    // Setting these lines may throw on the bad colour; any exception is swallowed so that only
    // LoadTemplate's result is judged.
    try {
        report.SetPredloha({QStringLiteral("T,1,0,0,0,100,20,Arial,10,99,0,0,0,238,\"x\",0,0,0,\"\",0,\"\"")});
    } catch (...) {
    }
    EXPECT_EQ(report.LoadTemplate(false), seCteniPredlohy);
    EXPECT_EQ(report.Predloha().size(), 1) << "the lines stay";
}

TEST(ReportEditTest, TheReportOffersItsPaperFormats)
{
    TSestavaTyp report;
    TListFormatu& formats = report.PaperFormats();
    EXPECT_GE(formats.Count(), BuiltInFormatCount);
    EXPECT_EQ(&formats, &report.PaperFormats()) << "read once";
    const int count = formats.Count();
    formats.FindOrAdd(333, 444);
    EXPECT_EQ(formats.Count(), count + 1);
}

} // namespace
