// The report component opens the designer only through the designer's
// hook: splash, window, hand-over, results, and the host bound back.
#include "designer/DesignerHook.h"
#include "report/run/SestTyp.h"
#include "report/view/SestLogo.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace designer;

namespace {

// The five ways a designer session can end. Each one is paired in ResultsOfBothEditOperations with
// the codes that EditAt and EditOwned must return for it.
enum class TOutcome { ClosedOk, ClosedOtherwise, NotCreated, LoadFalse, LoadThrows };

// Holds what the recording window was asked to do. placedState starts at -1, so a window that was
// never placed can be told apart from one placed with state 0.
struct TRecord
{
    bool created = false;
    bool printDisabled = false;
    bool loaded = false;
    bool keepDescription = false;
    bool splashWhileLoading = false;
    bool shown = false;
    QRect placedRect;
    int placedState = -1;
};

// A window that records what the hook asked of it and answers as told.
class TRecordingWindow : public TDesignerWindow
{
public:
    // m_host is built with a callback that answers every host query with the text "designer". It
    // takes effect only once Bind is called in LoadReport.
    TRecordingWindow(TRecord& record, TOutcome outcome)
        : m_record(record), m_outcome(outcome),
          m_host([](quint16, report::TCalcType& value) {
              value.Text = QStringLiteral("designer");
              return 0;
          })
    {
        m_record.created = true;
    }
    void DisablePrint() override { m_record.printDisabled = true; }
    bool LoadReport(report::TSestavaTyp&, int reserved, bool keepDescription) override
    {
        EXPECT_EQ(reserved, 1);
        // Binding here lets the test check that the hook hands the host back afterwards: HostText
        // must then read the report's parameter again, not "designer".
        m_host.Bind(); // the designer answers the evaluator while it edits
        m_record.loaded = true;
        m_record.keepDescription = keepDescription;
        // The splash must be up while the report loads. The test also expects it to be gone once
        // the edit call returns.
        m_record.splashWhileLoading = report::DesignerSplash() != nullptr;
        // The throw comes after the binding and the records, so the hook still has to unbind the
        // host and drop the splash when loading fails this way.
        if (m_outcome == TOutcome::LoadThrows)
            throw std::runtime_error("no design");
        return m_outcome != TOutcome::LoadFalse;
    }
    void PlaceWindow(const QRect& rect, int, int windowState) override
    {
        m_record.placedRect = rect;
        m_record.placedState = windowState;
    }
    // Both ClosedOk and ClosedOtherwise reach this point, but only ClosedOk answers true.
    bool ShowModal() override
    {
        m_record.shown = true;
        return m_outcome == TOutcome::ClosedOk;
    }

private:
    TRecord& m_record;
    TOutcome m_outcome;
    report::TCalcHostBinding m_host;
};

// The designer's hook with the recording window, registered while it lives.
struct THookGuard
{
    THookGuard(TRecord& record, TOutcome outcome)
    {
        // The factory captures record by reference, so the TRecord must outlive the guard. In the
        // test both live in the same loop body.
        report::RegisterDesignerHook([&record, outcome](const report::TEditRequest& request) {
            return RunDesigner(request, [&record, outcome](QObject*) -> std::unique_ptr<TDesignerWindow> {
                // A null window stands for one that could not be created. The test then expects
                // exactly one message box and skips every window check.
                if (outcome == TOutcome::NotCreated)
                    return nullptr;
                return std::make_unique<TRecordingWindow>(record, outcome);
            });
        });
    }
    // Passing an empty hook unregisters the designer, so later tests run with no designer
    // installed.
    ~THookGuard() { report::RegisterDesignerHook({}); }
};

// Reads parameter 0 through whichever host is bound at the time. After an edit this must be the
// report's first parameter, "sestava".
QString HostText()
{
    report::TCalcType value;
    report::GetHostValue(report::hcParameter, 0, value);
    return value.Text;
}

// Runs every outcome through both entry points, with and without the print lock: 5 × 2 × 2 = 20
// cases.
TEST(DesignerHookTest, ResultsOfBothEditOperations)
{
    // Expected codes per outcome. EditAt gives 0 for a confirmed close and 3 for every other
    // outcome. EditOwned gives 0 or 3 when a window was shown, and 9 when the window was not
    // created or loading failed or threw.
    const struct {
        TOutcome outcome;
        int editAt;
        int editOwned;
    } rows[] = {
        {TOutcome::ClosedOk, 0, 0},  {TOutcome::ClosedOtherwise, 3, 3}, {TOutcome::NotCreated, 3, 9},
        {TOutcome::LoadFalse, 3, 9}, {TOutcome::LoadThrows, 3, 9},
    };
    for (const auto& row : rows) {
        for (const bool owned : {false, true}) {
            for (const bool printLock : {false, true}) {
                SCOPED_TRACE(testing::Message() << "outcome " << int(row.outcome) << (owned ? " owned" : " at")
                                                << (printLock ? " locked" : ""));
                testing_support::TScriptedUi ui;
                TRecord record;
                THookGuard hook(record, row.outcome);
                report::TSestavaTyp report;
                report.Parametry = {QStringLiteral("sestava")};
                report.PrintLock = printLock;
                // The report's flag is true while EditOwned is called with false, so the recorded
                // keepDescription shows which of the two reached LoadReport.
                report.KeepDescription = true;
                const int result = owned ? report.EditOwned(nullptr, false)
                                         : report.EditAt(QRect(10, 20, 300, 200), 0, 0);
                EXPECT_EQ(result, owned ? row.editOwned : row.editAt);
                EXPECT_EQ(HostText(), QStringLiteral("sestava")) << "the host is the report's again";
                EXPECT_EQ(report::DesignerSplash(), nullptr) << "the splash is gone";
                if (row.outcome == TOutcome::NotCreated) {
                    ASSERT_EQ(ui.boxes.size(), 1u);
                    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Nedostatek systémových prostředků"));
                    continue;
                }
                EXPECT_TRUE(ui.boxes.empty());
                EXPECT_EQ(record.printDisabled, printLock);
                EXPECT_TRUE(record.splashWhileLoading);
                EXPECT_EQ(record.keepDescription, !owned) << "EditAt passes the report's flag, EditOwned its switch";
                EXPECT_EQ(record.shown, row.outcome == TOutcome::ClosedOk || row.outcome == TOutcome::ClosedOtherwise);
                // For every outcome except a throwing load, the window must have been placed,
                // including when LoadReport returned false.
                if (row.outcome != TOutcome::LoadThrows) {
                    EXPECT_EQ(record.placedRect, owned ? QRect() : QRect(10, 20, 300, 200));
                    // EditOwned leaves the rect empty and asks for state 2. EditAt passes its own
                    // rect and its state argument 0 through unchanged.
                    EXPECT_EQ(record.placedState, owned ? 2 : 0) << "an owned designer is maximised";
                }
            }
        }
    }
}

// With no hook registered, both Edit and EditOwned fail at once with seJina, which the test's name
// gives as 9.
TEST(DesignerHookTest, WithoutADesignerEditingGives9)
{
    // Clears any hook that an earlier test may have left registered.
    report::RegisterDesignerHook({});
    report::TSestavaTyp report;
    EXPECT_EQ(report.Edit(), report::seJina);
    EXPECT_EQ(report.EditOwned(nullptr, false), report::seJina);
}

} // namespace
