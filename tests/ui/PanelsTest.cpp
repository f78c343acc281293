/*
 * Tests the panel family of widgets: status bar panels and simple mode, the status-text hook, the
 * blink timer shared by labels and check boxes, labels bound to raw byte fields, enable state
 * passed down from a panel, and page control numbering and page keys. Each test builds its widgets
 * on a fresh TRForm held by the fixture. Tests that check focus or keys call Show first. The blink
 * tests drive the global LabelTimer through Tick instead of waiting. They stop that timer at the
 * end because it outlives each test.
 */
#include "ui/RaPanels.h"

#include "FormFixture.h"
#include "base/RaCommon.h"
#include "base/RaShared.h"
#include "ui/RaButtons.h"
#include "ui/RaForm.h"
#include "ui/RaMemo.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

using namespace ui;

namespace {

// Widgets parented to form are deleted with it when the fixture ends; stack widgets declared in a
// test body are destroyed first and detach themselves.
struct PanelsTest : ::testing::Test {
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();

    // Key and focus checks below depend on the form being shown and active; tests that only read
    // widget state skip this.
    void Show() { testing_support::ShowActive(*form, {400, 300}); }
};

// A blinking caption, whichever control carries it.
struct TBlinker {
    QWidget* Widget;
    std::function<void(int)> SetBlinkInt;
};

TBlinker MakeLabel(QWidget* parent)
{
    auto* label = new TRLabel(parent);
    label->setText(QStringLiteral("Pozor"));
    // The lambda holds the raw pointer, so it must not be called after the test deletes the
    // widget.
    return {label, [label](int interval) { label->SetBlinkInt(interval); }};
}

TBlinker MakeCheckBox(QWidget* parent)
{
    auto* box = new TRCheckBox(parent);
    box->setText(QStringLiteral("Pozor"));
    return {box, [box](int interval) { box->SetBlinkInt(interval); }};
}

QString Caption(const TBlinker& b)
{
    // Reads the caption through the generic "text" property, which works for both control types
    // without a cast.
    return b.Widget->property("text").toString();
}

// A page key and the page (1-based) it should turn to.
struct TPageStep {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
};

// Types the page keys in turn where the focus is: each turns to its page,
// whose first field takes the focus.
void CheckPageSteps(const TRPageControl& pages, const QList<QWidget*>& firsts, std::initializer_list<TPageStep> steps)
{
    // Each key goes to whatever has focus now, so every step starts from the page and field the
    // previous step left. For example, after a step to page 2, the next key is typed into
    // firsts[1].
    for (const TPageStep& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(pages.ActivePageNumber(), step.page);
        EXPECT_EQ(QApplication::focusWidget(), firsts[step.page - 1]) << step.page;
    }
}

// One tick of the shared blink timer from the given phase.
void Tick(bool phase)
{
    // Setting Phase first makes the tick deterministic: as the tests show, a tick from true blanks
    // the blinking captions and a tick from false restores them.
    LabelTimer()->Phase = phase;
    LabelTimer()->Tick();
}

} // namespace

TEST_F(PanelsTest, StatusBarStartsWithIndicatorAndHelpPanel)
{
    // A new bar has exactly two panels: the insert/overwrite indicator at 0 with zero width, and
    // the help panel at 1.
    TRStatusBar bar(form.get());
    ASSERT_EQ(bar.PanelCount(), 2);
    EXPECT_EQ(bar.Panel(0).Width, 0) << "the indicator is hidden until used";
    EXPECT_EQ(bar.InsOvrPanelIndex(), 0);
    EXPECT_EQ(bar.HelpPanelIndex(), 1);

    bar.ShowHelpText(QStringLiteral("Nápověda"));
    EXPECT_EQ(bar.Panel(1).Text, QStringLiteral("Nápověda"));
    // In simple mode ShowHelpText writes SimpleText only and leaves the panel texts untouched.
    bar.SetSimplePanel(true);
    bar.ShowHelpText(QStringLiteral("Jednoduchý"));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("Jednoduchý"));
    EXPECT_EQ(bar.Panel(1).Text, QStringLiteral("Nápověda")) << "the panels keep their texts in simple mode";

    // Showing the indicator leaves simple mode and copies the simple text into the help panel,
    // with "Přepis" shown for overwrite.
    bar.ShowInsertMode(false);
    EXPECT_FALSE(bar.SimplePanel()) << "the indicator ends the simple mode";
    EXPECT_EQ(bar.Panel(1).Text, QStringLiteral("Jednoduchý")) << "the simple text moved to the help panel";
    EXPECT_EQ(bar.Panel(0).Text, QStringLiteral("Přepis"));
    // The width is the advance of the insert caption plus 8, even while the overwrite caption is
    // shown.
    EXPECT_EQ(bar.Panel(0).Width, bar.fontMetrics().horizontalAdvance(QStringLiteral("Vkládání")) + 8);
    bar.ShowInsertMode(true);
    EXPECT_EQ(bar.Panel(0).Text, QStringLiteral("Vkládání"));
    // With ShowInsOvr off, ShowInsertMode leaves the panel text as it was.
    bar.ShowInsOvr = false;
    bar.ShowInsertMode(false);
    EXPECT_EQ(bar.Panel(0).Text, QStringLiteral("Vkládání")) << "switched off";
}

TEST_F(PanelsTest, LineColumnPanelIsAddedInFrontOnce)
{
    TRStatusBar bar(form.get());
    bar.ShowInsertMode(true);
    bar.ShowHelpText(QStringLiteral("Řádek"));
    TRMemo memo(form.get());
    memo.MaxLines = 9;
    memo.MaxLinLen = 100;

    // The first call inserts the line/column panel at index 0, pushing the indicator to 1 and help
    // to 2; the help text follows its panel.
    bar.ShowLineColumn(3, 0, &memo);
    ASSERT_EQ(bar.PanelCount(), 3);
    EXPECT_TRUE(bar.HasLineColumnPanel());
    EXPECT_EQ(bar.Panel(0).Text, QStringLiteral("ř: 3 sl: 1")) << "a column below 1 counts as 1";
    EXPECT_EQ(bar.Panel(1).Text, QStringLiteral("Vkládání")) << "the texts moved one panel to the right";
    EXPECT_EQ(bar.InsOvrPanelIndex(), 1);
    EXPECT_EQ(bar.HelpPanelIndex(), 2);
    EXPECT_EQ(bar.HelpText(), QStringLiteral("Řádek"));
    const QFontMetrics metrics = bar.fontMetrics();
    // The width comes from the memo's MaxLines and MaxLinLen, not from the numbers shown.
    EXPECT_EQ(bar.Panel(0).Width, metrics.horizontalAdvance(QStringLiteral("ř:  sl: 9999")) + 8)
        << "one digit of 9 lines, three of 100 characters";

    QWidget notMemo;
    // A widget that is not a TRMemo gets the wider fixed pattern. A second call reuses the front
    // panel, so the count stays 3.
    bar.ShowLineColumn(12, 40, &notMemo);
    EXPECT_EQ(bar.PanelCount(), 3);
    EXPECT_EQ(bar.Panel(0).Text, QStringLiteral("ř: 12 sl: 40"));
    EXPECT_EQ(bar.Panel(0).Width, metrics.horizontalAdvance(QStringLiteral("ř:  sl: 99999999")) + 8);
    bar.ShowLineColumn(0, 0, &memo);
    EXPECT_EQ(bar.Panel(0).Width, 0) << "hidden when a memo is left";
}

TEST_F(PanelsTest, StatusTextHookShowsOnTheFormsFirstStatusBar)
{
    // With the hook installed, ShowStatusText goes to the form's first status bar, even one nested
    // in a panel. The bar created later stays empty.
    InstallStatusTextHook();
    auto* top = new TRPanel(form.get());
    auto* bar = new TRStatusBar(top); // nested in a panel
    auto* later = new TRStatusBar(form.get());
    const QString text = QStringLiteral("Ukládám - čekejte");
    // The text shown is the one passed through TypographyDashes, not the raw text.
    const QString shown = base::TypographyDashes(text);

    base::ShowStatusText(text, form.get());
    EXPECT_EQ(bar->HelpText(), shown);
    EXPECT_TRUE(later->HelpText().isEmpty());

    bar->SetSimplePanel(true);
    // 100 characters are cut to 80, and in simple mode they go to SimpleText.
    base::ShowStatusText(QString(100, QLatin1Char('x')), form.get());
    EXPECT_EQ(bar->SimpleText(), QString(80, QLatin1Char('x'))) << "cut to 80, simple mode";

    Show();
    // ShowStatusTextActive targets the active window, which is why the form is shown first.
    base::ShowStatusTextActive(QStringLiteral("Aktivní"));
    EXPECT_EQ(bar->SimpleText(), QStringLiteral("Aktivní"));

    TRForm bare;
    // A form without a status bar takes the call without effect.
    base::ShowStatusText(QStringLiteral("nikam"), &bare); // no status bar: nothing happens
    // Clears the hook so later tests do not route status text through it.
    base::SetStatusTextHook({});
}

TEST_F(PanelsTest, BlinkingControlDisabledInItsBlankPhaseShowsItsCaption)
{
    for (auto make : {MakeLabel, MakeCheckBox}) {
        TBlinker blinker = make(form.get());
        blinker.SetBlinkInt(400);
        ASSERT_NE(LabelTimer(), nullptr);
        // Taken after SetBlinkInt(400) registered the control, for comparison once it is deleted.
        const qsizetype listed = LabelTimer()->BlinkList.size();
        EXPECT_TRUE(LabelTimer()->isActive());
        Tick(true);
        EXPECT_TRUE(Caption(blinker).isEmpty()) << "blank phase";
        Tick(false);
        EXPECT_EQ(Caption(blinker), QStringLiteral("Pozor"));

        Tick(true);
        // Disabling during the blank phase restores the caption at once.
        blinker.Widget->setEnabled(false);
        EXPECT_EQ(Caption(blinker), QStringLiteral("Pozor")) << "disabled in the blank phase";
        Tick(true);
        EXPECT_EQ(Caption(blinker), QStringLiteral("Pozor")) << "a disabled control does not blink";
        // When no listed control can blink, the shared timer stops by itself.
        EXPECT_FALSE(LabelTimer()->isActive()) << "no control blinks any more";

        blinker.Widget->setEnabled(true);
        EXPECT_TRUE(LabelTimer()->isActive()) << "enabled again, it blinks again";
        Tick(true);
        EXPECT_TRUE(Caption(blinker).isEmpty());
        // SetBlinkInt(0) puts the caption back, but the control stays in BlinkList. Only deleting
        // it brings the size to listed - 1.
        blinker.SetBlinkInt(0);
        EXPECT_EQ(Caption(blinker), QStringLiteral("Pozor")) << "stopping puts the caption back";
        delete blinker.Widget;
        EXPECT_EQ(LabelTimer()->BlinkList.size(), listed - 1) << "a destroyed control left the list";
        // Stopped by hand so the next loop pass and later tests start with the timer idle.
        LabelTimer()->stop();
    }
}

TEST_F(PanelsTest, TwoBlinkingLabelsRunAtTheIntervalSetLast)
{
    TRLabel first(form.get());
    TRLabel second(form.get());
    first.setText(QStringLiteral("A"));
    second.setText(QStringLiteral("B"));
    first.SetBlinkInt(300);
    second.SetBlinkInt(700);
    // There is one shared timer, and its interval is the one set last: 700, not 300.
    EXPECT_EQ(LabelTimer()->interval(), 700);
    Tick(true);
    EXPECT_TRUE(first.text().isEmpty());
    EXPECT_TRUE(second.text().isEmpty()) << "one timer, one phase";
    first.SetBlinkInt(0);
    second.SetBlinkInt(0);
    LabelTimer()->stop();
}

TEST_F(PanelsTest, BoundLabelShowsTheFieldFormattedByItsKind)
{
    struct TCase {
        TTypLabel kind;
        QByteArray field;
        QString shown;
    };
    // Integer "00042" keeps the field width right-aligned as "   42". Tiny byte 254 shows "##" and
    // "7" shows "07". A non-ASCII byte is converted to the expected text.
    const TCase cases[] = {
        {tlInteger, "00042", QStringLiteral("   42")},
        {tlTinyByte, QByteArray(1, char(254)), QStringLiteral("##")},
        {tlTinyByte, "7", QStringLiteral("07")},
        {tlDatum, "241231", QStringLiteral("241231")}, // dates are shown as stored
        {tlString, "Nov\xe1k", QStringLiteral("Novák")},
    };
    for (const TCase& c : cases) {
        TRLabel label(form.get());
        label.SetTypLabel(c.kind);
        // A copy of the field, because BindVariable gets a raw pointer that must stay valid while
        // the label reads it.
        QByteArray field = c.field;
        label.BindVariable(field.data(), int(field.size()));
        EXPECT_EQ(label.text(), c.shown) << int(c.kind);
    }
    TRLabel label(form.get());
    QByteArray field("12345");
    // The callback is asked at once for the address and length. Length 3 of "12345" shows "123".
    label.SetOnIniData([&](QObject*, char*& address, int& length) {
        address = field.data();
        length = 3;
    });
    EXPECT_EQ(label.text(), QStringLiteral("123")) << "bound at once, to the length given";
    // The label does not follow the buffer itself; LoadFromVariable re-reads it, giving "923".
    field[0] = '9';
    label.LoadFromVariable();
    EXPECT_EQ(label.text(), QStringLiteral("923"));
}

TEST_F(PanelsTest, DownEnabPassesTheStateToChildrenExceptIgnorers)
{
    auto* panel = new TRPanel(form.get());
    auto* follows = new TRCheckBox(panel);
    auto* keeps = new TRCheckBox(panel);
    auto* wasOff = new TRCheckBox(panel);
    // Marks the child so that the panel's enable state is not pushed onto it.
    keeps->IgnoreDownEnab = true;
    keeps->setEnabled(false);
    wasOff->setEnabled(false);

    panel->setEnabled(false);
    // Disabling the panel marks the child as explicitly disabled, not just disabled through its
    // parent.
    EXPECT_TRUE(follows->testAttribute(Qt::WA_ForceDisabled)) << "disabled in its own right";
    panel->setEnabled(true);
    EXPECT_TRUE(follows->isEnabled());
    // With DownEnab on, enabling the panel also enables a child that was disabled before.
    EXPECT_TRUE(wasOff->isEnabled()) << "the panel's state reached a child disabled before";
    EXPECT_FALSE(keeps->isEnabled()) << "IgnoreDownEnab";

    // With DownEnab off, the panel's change no longer overrides the child's own state.
    panel->DownEnab = false;
    wasOff->setEnabled(false);
    panel->setEnabled(false);
    panel->setEnabled(true);
    EXPECT_FALSE(wasOff->isEnabled()) << "without DownEnab the children keep their own state";
}

TEST_F(PanelsTest, PageControlNumbersFromOneAndStepsIntoTheActivePage)
{
    auto* pages = new TRPageControl(form.get());
    pages->setObjectName(QStringLiteral("Stranky"));
    // Created without a parent and handed to AddPage.
    auto* page1 = new TRTabSheet;
    page1->setObjectName(QStringLiteral("Strana1"));
    auto* page2 = new TRTabSheet;
    page2->setObjectName(QStringLiteral("Strana2"));
    pages->AddPage(page1, QStringLiteral("První"));
    pages->AddPage(page2, QStringLiteral("Druhá"));
    auto* first = new TRCheckBox(page1);
    first->setObjectName(QStringLiteral("Prvni"));
    auto* second = new TRCheckBox(page2);
    second->setObjectName(QStringLiteral("Druhy"));
    pages->setGeometry(0, 0, 300, 200);
    Show();

    EXPECT_EQ(pages->ActivePageNumber(), 1);
    // Numbers outside 1..count are ignored and leave the active page as it was.
    pages->SetActivePageNumber(0);
    EXPECT_EQ(pages->ActivePageNumber(), 1) << "0 does nothing";
    pages->SetActivePageNumber(3);
    EXPECT_EQ(pages->ActivePageNumber(), 1) << "beyond the count does nothing";
    pages->SetActivePageNumber(2);
    EXPECT_EQ(pages->ActivePageNumber(), 2);

    pages->tabBar()->setFocus();
    // Return on the tab bar moves focus to the first field of the active page.
    QTest::keyClick(pages->tabBar(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), second) << "Enter steps into the active page";
}

// Ctrl+Tab and Ctrl+PgDn turn to the next page, Ctrl+Shift+Tab and Ctrl+PgUp
// to the previous one, wrapping, from a field inside a page (which takes
// the focus on the new page: its first field, buttons counted) or from the
// tab bar (which keeps it); outside the page control the keys turn nothing.
TEST_F(PanelsTest, PageKeysTurnThePagesFromInsideThePageControl)
{
    auto* outside = new TRCheckBox(form.get());
    outside->setObjectName(QStringLiteral("Venku"));
    outside->setGeometry(0, 210, 100, 20);
    auto* pages = new TRPageControl(form.get());
    pages->setObjectName(QStringLiteral("Stranky"));
    QList<QWidget*> firsts;
    for (int i = 1; i <= 3; ++i) {
        auto* page = new TRTabSheet;
        page->setObjectName(QStringLiteral("Strana%1").arg(i));
        pages->AddPage(page, QStringLiteral("Strana %1").arg(i));
        auto* button = new TRButton(page);
        button->setObjectName(QStringLiteral("Tlacitko%1").arg(i));
        button->setGeometry(0, 0, 50, 20);
        auto* check = new TRCheckBox(page);
        check->setObjectName(QStringLiteral("Volba%1").arg(i));
        check->setGeometry(0, 30, 100, 20);
        // Each page's button is placed first, so it is the field that takes the focus on a page
        // turn.
        firsts << button;
    }
    pages->setGeometry(0, 0, 300, 200);
    Show();

    firsts[0]->setFocus();
    CheckPageSteps(*pages, firsts,
                   {
                       {Qt::Key_Tab, Qt::ControlModifier, 2},
                       {Qt::Key_PageDown, Qt::ControlModifier, 3},
                       {Qt::Key_Tab, Qt::ControlModifier, 1},
                       {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 3},
                       {Qt::Key_PageUp, Qt::ControlModifier, 2},
                   });
    // From the tab bar the page still turns, from 1 to 3, but the focus stays on the tab bar.
    pages->tabBar()->setFocus();
    QTest::keyClick(pages->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePageNumber(), 3);
    EXPECT_EQ(QApplication::focusWidget(), pages->tabBar());

    outside->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), outside);
    // From a field outside the page control, Ctrl+Tab belongs to that field and turns no page.
    QTest::keyClick(outside, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePageNumber(), 3) << "the keys are the field's own outside the pages";
}

// The page keys pass over a disabled page and a hidden one, whichever way
// they turn: a hidden page is never shown by them.
TEST_F(PanelsTest, PageKeysPassOverDisabledAndHiddenPages)
{
    auto* pages = new TRPageControl(form.get());
    QList<QWidget*> fields;
    for (int i = 1; i <= 4; ++i) {
        auto* page = new TRTabSheet;
        page->setObjectName(QStringLiteral("Strana%1").arg(i));
        pages->AddPage(page, QStringLiteral("Strana %1").arg(i));
        auto* check = new TRCheckBox(page);
        check->setObjectName(QStringLiteral("Volba%1").arg(i));
        check->setGeometry(0, 0, 100, 20);
        fields << check;
    }
    pages->setGeometry(0, 0, 300, 200);
    // These are 0-based Qt indexes: page 2 is disabled and page 3 is hidden. So from page 1,
    // Ctrl+Tab skips both and lands on 4, and the next step wraps from 4 to 1.
    pages->setTabEnabled(1, false);
    pages->setTabVisible(2, false);
    Show();

    fields[0]->setFocus();
    CheckPageSteps(*pages, fields,
                   {
                       {Qt::Key_Tab, Qt::ControlModifier, 4},
                       {Qt::Key_PageDown, Qt::ControlModifier, 1},
                       {Qt::Key_PageUp, Qt::ControlModifier, 4},
                       {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 1},
                       {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4},
                   });
}
