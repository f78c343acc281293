/*
 * Checks the progress box and its gauge using an injected clock and a forced version code. Each
 * test builds a box on a shown 640×480 form through NewBox, whose Clock returns the fixture's now,
 * so elapsed and remaining times follow the values the test assigns to now. ProgressBoxStart must
 * come first: it sizes the gauge, returns the redraw step and starts the timer. ProgressBoxStep
 * then moves the bar and the time texts, and ProgressBoxFinish hides the box and reports the run
 * time only when given a text. One test drives the same box through the engine's base::Progress
 * calls and a forms user interface.
 */
#include "ui/RaForm.h"
#include "ui/RaGauge.h"
#include "ui/RaMsgForms.h"

#include "ModalHelper.h"
#include "base/RaSysUtil.h"
#include "base/RaWinVer.h"
#include "support/ScriptedUi.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GaugeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ui::TRForm>();
        form->resize(640, 480);
        form->show();
    }
    // Puts the version override back to 0 after each test, so a code set in one test cannot reach
    // the next.
    void TearDown() override { base::SetWindowsVersionCodeOverride(0); }

    // A box whose clock the test moves.
    std::unique_ptr<ui::TDGrmod> NewBox()
    {
        auto box = std::make_unique<ui::TDGrmod>(form.get());
        // The lambda reads now on every call, so a test moves the box's time by assigning now
        // before a step; the box must not outlive the fixture it captures.
        box->Clock = [this] { return now; };
        return box;
    }

    std::unique_ptr<ui::TRForm> form;
    // Start time in milliseconds; the tests add offsets such as 6000 or 3723000 to it.
    qint64 now = 1000000;
};

TEST_F(GaugeTest, ThousandUnitsOnTwoHundredPixelsRedrawEveryFiveUnits)
{
    struct TCase {
        const char* why;
        quint8 versionCode;
        bool flat;
        int barAtHalf; // 500 units
    } cases[] = {
        {"flat from code 22: the bar lies inside the 1-pixel outline", 33, true, 99},
        {"raised below code 22: the bar uses the whole width", 21, false, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        base::SetWindowsVersionCodeOverride(c.versionCode);
        auto box = NewBox();
        // 1000 units over the 200-pixel gauge give 1000 / 200 = 5 units per pixel, which is the
        // step returned.
        const int step = box->ProgressBoxStart(QStringLiteral("Třídění klíčů"), QStringLiteral("vět"), 1000);
        ui::TRaGauge* gauge = box->Gauge();
        ASSERT_EQ(gauge->width(), 200);
        EXPECT_EQ(gauge->Flat(), c.flat);
        EXPECT_EQ(gauge->height(), c.flat ? 22 : 26);
        EXPECT_EQ(step, 5);
        box->ProgressBoxStep(7, false);
        EXPECT_EQ(gauge->BarWidth(), 0); // not a multiple of the step
        // With true, 50 gives the same 50 % as 500 of the 1000 units would, that is 100 of the 200
        // pixels, or 99 when the bar is flat.
        box->ProgressBoxStep(50, true);
        EXPECT_EQ(gauge->Percent(), 50.0);
        EXPECT_EQ(gauge->BarWidth(), c.barAtHalf);
        // The percentage is padded to three places, so 50 gets one leading blank and 100 gets
        // none.
        EXPECT_EQ(gauge->PercentText(), QStringLiteral(" 50 %"));
        box->ProgressBoxStep(400, false);
        EXPECT_EQ(gauge->BarWidth(), c.barAtHalf); // the bar only grows
        // 1000 of 1000 units fills all 200 pixels in both cases.
        box->ProgressBoxStep(1000, false);
        EXPECT_EQ(gauge->BarWidth(), 200);
        EXPECT_EQ(gauge->PercentText(), QStringLiteral("100 %"));
        EXPECT_FALSE(box->grab().isNull()); // paints the flat or the raised bar
    }
}

TEST_F(GaugeTest, BoxSitsAtTheTopOfTheFormAndCountsTheTotal)
{
    auto box = NewBox();
    box->ProgressBoxStart(QStringLiteral("Konverze"), QStringLiteral("vět"), 1234567);
    EXPECT_EQ(box->parentWidget(), form.get());
    EXPECT_TRUE(box->isVisible());
    // The 300×144 box is centred across the 640-pixel form, (640 − 300) / 2 = 170, and sits 20
    // pixels below the form's top.
    EXPECT_EQ(box->geometry(), QRect((640 - 300) / 2, 20, 300, 144));
    // Only the prefix and the unit are checked, so the grouping of 1234567 is left open.
    EXPECT_TRUE(box->TotalText().startsWith(QStringLiteral("Celkem: ")));
    EXPECT_TRUE(box->TotalText().endsWith(QStringLiteral(" vět")));
    EXPECT_TRUE(box->TimerActive());
}

TEST_F(GaugeTest, RemainingTimeFollowsTheInjectedClock)
{
    auto box = NewBox();
    box->ProgressBoxStart(QStringLiteral("Třídění"), QString(), 100);
    // Eight blanks, the width of an hh:mm:ss text, mean that no estimate is shown.
    const QString blank(8, QLatin1Char(' '));
    struct TStep {
        const char* why;
        qint64 at;     // milliseconds after the start
        int percent;
        QString elapsed;
        QString remaining;
    } steps[] = {
        {"nothing is estimated in the first five seconds", 4000, 10, "00:00:04", blank},
        {"under 2.5 s left and no estimate yet: blank", 6000, 99, "00:00:06", blank},
        {"10 % after 6 s: 54 s left, shown one second up", 6000, 10, "00:00:06", "00:00:55"},
        {"once an estimate was shown, a short one is shown too", 6000, 99, "00:00:06", "00:00:01"},
        {"at 100 % nothing is left", 90000, 100, "00:01:30", "00:00:00"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.why);
        // Each row sets the clock as an offset from the fixed start rather than adding to the
        // previous row.
        now = 1000000 + s.at;
        // In the third row, 10 % after 6 s leaves 6 × 90 / 10 = 54 s. At 99 % after 6 s about 0.06
        // s is left, which stays blank until an estimate has been shown and then shows as
        // 00:00:01.
        box->ProgressBoxStep(s.percent, true);
        EXPECT_EQ(box->ElapsedText(), s.elapsed);
        EXPECT_EQ(box->RemainingText(), s.remaining);
    }
}

TEST_F(GaugeTest, FinishReportsTheTotalTimeOnlyWithAText)
{
    testing_support::TScriptedUi scripted;
    auto box = NewBox();
    box->ProgressBoxStart(QStringLiteral("Export"), QString(), 10);
    // 3723000 ms = 3723 s = 1 h 2 min 3 s.
    now += 3723000;
    box->ProgressBoxFinish(QString());
    EXPECT_TRUE(scripted.boxes.empty());
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->TimerActive());
    EXPECT_TRUE(box->Title().isEmpty());

    // Starting again resets the start time, so the second finish reports 3723 s again rather than
    // twice that.
    box->ProgressBoxStart(QStringLiteral("Export"), QString(), 10);
    now += 3723000;
    box->ProgressBoxFinish(QStringLiteral("Export skončil"));
    ASSERT_EQ(scripted.boxes.size(), 1u);
    EXPECT_EQ(scripted.boxes[0].caption, QStringLiteral("Informace"));
    // The message joins the given text, a line feed and the run time as hh:mm:ss, under the
    // caption Informace.
    EXPECT_EQ(scripted.boxes[0].text, QStringLiteral("Export skončil\nCelková doba běhu: 01:02:03"));
}

TEST_F(GaugeTest, EngineProgressRunsOnTheRealBox)
{
    ui::TFormsUserInterface forms;
    // The engine's calls reach the box through the global user interface and parent it to the
    // application's main form; both globals are cleared at the end.
    platform::SetUi(&forms);
    ui::SetApplicationMainForm(form.get());
    QString reported;
    // The finish message is modal; the handler reads its Message label and closes it with Return
    // so that ProgressClose can return.
    testing_support::OnModal([&](QWidget* dialog) {
        reported = dialog->findChild<QLabel*>(QStringLiteral("Message"))->text();
        QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Return);
    });
    int box = 0;
    int step = 0;
    base::ProgressOpen(box, QStringLiteral("Konverze"), QStringLiteral("vět"), step, 1000);
    ASSERT_NE(forms.ProgressBox(box), nullptr);
    EXPECT_EQ(forms.ProgressBox(box)->parentWidget(), form.get());
    EXPECT_EQ(step, 5);
    base::ProgressStep(box, 500);
    EXPECT_EQ(forms.ProgressBox(box)->Gauge()->Percent(), 50.0);
    base::ProgressClose(box, QStringLiteral("Hotovo"), true);
    // Closing zeroes the caller's handle and deletes the box from the form.
    EXPECT_EQ(box, 0);
    EXPECT_TRUE(form->findChildren<ui::TDGrmod*>().isEmpty());
    // This box runs on the real clock, so only the leading 00:00: of the run time is fixed.
    EXPECT_TRUE(reported.startsWith(QStringLiteral("Hotovo\nCelková doba běhu: 00:00:")));
    platform::SetUi(nullptr);
    ui::SetApplicationMainForm(nullptr);
}

TEST_F(GaugeTest, BoxWithoutAFormDoesNothing)
{
    ui::TDGrmod box(nullptr);
    // Without a parent form the box returns a step of 1, ignores the step and finish calls and
    // creates no gauge.
    EXPECT_EQ(box.ProgressBoxStart(QStringLiteral("Třídění"), QString(), 1000), 1);
    box.ProgressBoxStep(500, false);
    box.ProgressBoxFinish(QStringLiteral("hotovo"));
    EXPECT_EQ(box.Gauge(), nullptr);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
