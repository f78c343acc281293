/*
 * These tests cover the info and wait panels that base::ShowInfoPanel and base::ShowWaitPanel put
 * up once a TFormsUserInterface is installed as the platform UI: which window owns a panel, its
 * lines, its size and place, how a second panel stacks on the first, the busy cursor and what
 * happens when the owning form is gone. The fixture shows a 640 by 480 main form, registers it as
 * the application's main form and installs the forms UI, and TearDown undoes both. Panel positions
 * are checked against that fixed size. Tests without the fixture check the font list and text
 * measuring.
 */
#include "ui/RaMsgForms.h"
#include "ui/RaTextExtent.h"
#include "ui/RaWaitPanel.h"

#include "base/RaCommon.h"

#include <QFontDatabase>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class WaitPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ui::TRForm>();
        form->resize(640, 480);
        // Panels take this form as their owner and are centred on it, so it must be registered and
        // shown before any panel appears.
        ui::SetApplicationMainForm(form.get());
        form->show();
        platform::SetUi(&forms);
    }
    void TearDown() override
    {
        // Both global hooks are cleared so that the next test never reaches this test's form or UI
        // object after they are destroyed.
        platform::SetUi(nullptr);
        ui::SetApplicationMainForm(nullptr);
    }

    // This returns null when no panel with that id is shown, for example after its form is
    // destroyed.
    ui::TPanInfMsg* Shown(int id) { return forms.Panel(id); }

    ui::TFormsUserInterface forms;
    std::unique_ptr<ui::TRForm> form;
};

// A file dialog closed over a second window leaves no window active: the
// panel and the prompt after it belong to that window, not to the main form
// it may hide.
TEST_F(WaitPanelTest, WithNoWindowActiveTheLastActiveOneOwnsThePanel)
{
    ui::TRForm browse;
    browse.resize(400, 300);
    browse.show();
    browse.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browse));
    {
        QDialog files;
        files.show();
        files.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&files));
        files.hide();
    }
    // With no window active, the owner falls back to the last window that was active and is still
    // shown, not to the main form.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(ui::ActiveOrMainForm(), &browse);
    int panel = 0;
    // The call fills in panel with the new panel's id.
    base::ShowInfoPanel(panel, QStringLiteral("0 - bez konverze"), QStringLiteral("8 - Latin 2"));
    ASSERT_NE(Shown(panel), nullptr);
    EXPECT_EQ(Shown(panel)->parentWidget(), &browse);
    base::CloseInfoPanel(panel);
    browse.hide();
    // Once browse is hidden, the fallback is the main form.
    EXPECT_EQ(ui::ActiveOrMainForm(), form.get()) << "a hidden window owns nothing";
}

TEST_F(WaitPanelTest, WaitPanelShowsTwoTextsAndThePatienceLine)
{
    int id = 0;
    base::ShowWaitPanel(id, QStringLiteral("Třídím klíče"), QStringLiteral("soubor OSOBY"));
    ui::TPanInfMsg* panel = Shown(id);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), form.get());
    EXPECT_TRUE(panel->isVisible());
    // The two texts come first, then an empty line and the fixed patience line.
    EXPECT_EQ(panel->Lines(), (QStringList{QStringLiteral("Třídím klíče"), QStringLiteral("soubor OSOBY"), QString(),
                                           QStringLiteral("Chvilku strpení")}));
    const QFont font = ui::PanelFont(false);
    int widest = 0;
    for (const QString& line : panel->Lines())
        widest = std::max(widest, ui::TextWidthS(font, line));
    const int h = ui::TextHeightS(font, QStringLiteral("X"));
    EXPECT_EQ(panel->width(), widest + 40);
    // three full lines, one empty line of half height, margins 20 and 4
    EXPECT_EQ(panel->height(), h + 20 + 4 * (2 + h) - h / 2 + 4);
    // The panel is centred across and placed a quarter of the free height down. A 200 by 100 panel
    // sits at x 220, y 95.
    EXPECT_EQ(panel->x(), (640 - panel->width()) / 2);
    EXPECT_EQ(panel->y(), (480 - panel->height()) / 4);
    EXPECT_FALSE(panel->grab().isNull());
    base::CloseInfoPanel(id);
    // Closing resets the caller's id to 0.
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(form->findChildren<ui::TPanInfMsg*>().isEmpty());
}

TEST_F(WaitPanelTest, SecondPanelCoversTheLastLineOfTheFirst)
{
    int first = 0;
    int second = 0;
    base::ShowInfoPanel(first, QStringLiteral("Načítám"), QString());
    base::ShowInfoPanel(second, QStringLiteral("Kontroluji\rindexy"), QString());
    ui::TPanInfMsg* a = Shown(first);
    ui::TPanInfMsg* b = Shown(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Number(), 1);
    EXPECT_EQ(b->Number(), 2);
    EXPECT_EQ(b->Lines().size(), 3); // a CR splits the text; no patience line
    // The second panel starts one stack line above the first's bottom, so it hides the first
    // panel's last line.
    EXPECT_EQ(b->y(), a->y() + a->height() - a->StackLineHeight());
    const int stack = b->height() + a->height() - a->StackLineHeight();
    // The whole stack is placed like a single panel. For example, heights 80 and 100 with a stack
    // line of 20 give a stack of 160, so the first panel's y is (480 − 160) / 4 = 80.
    EXPECT_EQ(a->y(), (480 - stack) / 4);
    base::CloseInfoPanel(first);
    base::CloseInfoPanel(second);
}

TEST_F(WaitPanelTest, StackedPanelsClosedOutOfOrderLeaveNoBusyCursor)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    int first = 0;
    int second = 0;
    // With these arguments, each panel also sets the wait cursor.
    base::ShowWaitPanel(first, QStringLiteral("Krok 1"), QString(), false, true);
    base::ShowWaitPanel(second, QStringLiteral("Krok 2"), QString(), false, true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    base::CloseInfoPanel(first);
    // Closing the first panel out of order must not restore the cursor while the second panel is
    // still shown.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr); // the second panel still works
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    base::CloseInfoPanel(second);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ui::BusyPanelCount(), 0);
}

TEST_F(WaitPanelTest, PanelsDieWithTheirFormAndLeaveNoBusyCursor)
{
    int id = 0;
    base::ShowWaitPanel(id, QStringLiteral("Ukládám"), QString(), false, true);
    // Destroying the form takes its panels with it and must also give back their wait cursor.
    form.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(forms.Panel(id), nullptr);
    base::CloseInfoPanel(id); // closing a panel that is gone is harmless
}

TEST_F(WaitPanelTest, WithoutAFormNoPanelIsShownButTheCallerGetsAnId)
{
    // With no main form, there is nothing to show on, yet the caller still gets a usable, non-zero
    // id.
    form.reset();
    int id = 0;
    base::ShowWaitPanel(id, QStringLiteral("Čekám"), QString());
    EXPECT_NE(id, 0);
    EXPECT_EQ(forms.Panel(id), nullptr);
    base::CloseInfoPanel(id);
}

TEST(FontListTest, FixedPitchOnlyNoVerticalFontsNoDuplicates)
{
    QStringList fixed;
    QStringList all;
    // With false, the list holds fixed-pitch families only; with true, it holds all families. Both
    // lists must be free of names starting with "@" and of " cyr" variants.
    ui::ListFontNames(false, fixed);
    ui::ListFontNames(true, all);
    EXPECT_EQ(fixed.removeDuplicates(), 0);
    EXPECT_EQ(all.removeDuplicates(), 0);
    for (const QString& name : fixed) {
        EXPECT_TRUE(QFontDatabase::isFixedPitch(name)) << name;
        EXPECT_TRUE(all.contains(name)) << name;
    }
    for (const QString& name : all) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('@')));
        EXPECT_FALSE(name.contains(QLatin1String(" cyr"), Qt::CaseInsensitive));
    }
}

TEST(TextExtentTest, MeasuredOnTheHundredDpiBasis)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(72);
    // 72 points are one inch: about 100 pixels high on the measuring device
    EXPECT_NEAR(ui::TextHeightS(font, QStringLiteral("X")), 116, 10);
    // 8 points at 100 dpi are 8 × 100 / 72 = 11.1 pixels, which gives 11.
    EXPECT_EQ(ui::MeasurePixels(8), 11);
    EXPECT_GT(ui::TextWidthS(font, QStringLiteral("WW")), ui::TextWidthS(font, QStringLiteral("W")));
}

} // namespace
