/*
 * Checks how keys are turned into command numbers, along with the helpers around that translation.
 * KeyToCommandNumber takes a virtual key and modifier flags, and it also records the modifiers in
 * LastKeyShift, LastKeyCtrl and LastKeyAlt. KeyRecordFromEvent and EventVirtualKey turn Qt key
 * events into the same virtual keys, so TKeyRecorder can pass real events through the table.
 * AltGrProbe decides whether Ctrl+Alt counts as AltGr, and LayoutCharProbe gives a layout's
 * character for a hardware keycode; the tests replace both with fixed answers. Further tests cover
 * flushing posted keys, the modifier flags, the shared insert mode and the Czech top row.
 */
#include "ui/RaKeys.h"

#include "support/Restore.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace ui;

namespace {

// One row of the table: a key and its flags, the expected command number, and the text reported
// when the row fails.
struct TCommandCase {
    const char* why;
    int key;
    int flags;
    int command;
};

// Alt is tried before Ctrl, and Ctrl before Shift. Alt+F10 falls back to F10's 68, but Alt+Ctrl+L
// stays NoCommand even though Ctrl has an entry, and Shift+F1 has none although F1 has 59.
const TCommandCase CommandCases[] = {
    {"Enter", VK_RETURN, 0, 1},
    {"Down moves on", VK_DOWN, 0, 2},
    {"Right moves on", VK_RIGHT, 0, 2},
    {"Tab moves on", VK_TAB, 0, 2},
    {"PgDn", VK_NEXT, 0, 3},
    {"Up moves back", VK_UP, 0, 8},
    {"Left moves back", VK_LEFT, 0, 8},
    {"Shift+Left moves back too", VK_LEFT, KfShift, 8},
    {"Shift+Tab moves back", VK_TAB, KfShift, 8},
    {"PgUp", VK_PRIOR, 0, 9},
    {"Esc is command 0", VK_ESCAPE, 0, 0},
    {"F1", VK_F1, 0, 59},
    {"F10", VK_F10, 0, 68},
    {"F11", VK_F11, 0, 133},
    {"F12", VK_F12, 0, 134},
    {"Shift+F2", VK_F2, KfShift, 85},
    {"Shift+F1 has no command", VK_F1, KfShift, NoCommand},
    {"Shift+F5 has no command", VK_F5, KfShift, NoCommand},
    {"Shift+F11 has no command", VK_F11, KfShift, NoCommand},
    {"Ctrl+F1", VK_F1, KfCtrl, 94},
    {"Ctrl wins over Shift", VK_F1, KfCtrl | KfShift, 94},
    {"Alt+F1", VK_F1, KfAlt, 104},
    {"Alt+F10 is F10 again", VK_F10, KfAlt, 68},
    {"Alt wins over Ctrl", 'F', KfAlt | KfCtrl, 33},
    {"Alt wins over Ctrl and Shift", VK_F12, KfAlt | KfCtrl | KfShift, 140},
    {"Alt without entry gives none even when Ctrl has one", 'L', KfAlt | KfCtrl, NoCommand},
    {"Ctrl+Enter", VK_RETURN, KfCtrl, 10},
    {"Ctrl+End", VK_END, KfCtrl, 21},
    {"Ctrl+Home", VK_HOME, KfCtrl, 27},
    {"Ctrl+B", 'B', KfCtrl, -2},
    {"Shift+Insert", VK_INSERT, KfShift, 15},
    {"A plain letter", 'A', 0, NoCommand},
    {"Plain End", VK_END, 0, NoCommand},
};

class TAltGrGuard
{
public:
    // Replaces AltGrProbe with a fixed answer while the guard lives and puts the saved probe back
    // on destruction, even after a test has assigned a probe of its own.
    explicit TAltGrGuard(bool held) : m_saved(AltGrProbe) { AltGrProbe = [held] { return held; }; }
    ~TAltGrGuard() { AltGrProbe = m_saved; }

private:
    std::function<bool()> m_saved;
};

// Translates every key it gets, as a control does.
class TKeyRecorder : public QWidget
{
public:
    QList<int> Commands;
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const TKeyRecord key = KeyRecordFromEvent(*e);
        if (key.Key == VK_SHIFT || key.Key == VK_CONTROL || key.Key == VK_MENU)
            return; // QTest presses the modifiers as keys of their own
        // Keys and Commands grow together, one entry for each key press that is not a modifier.
        Keys << key.Key;
        Commands << KeyToCommandNumber(key);
    }
};

} // namespace

TEST(KeysTest, CommandTable)
{
    // Fixing the probe's answer keeps the Ctrl+Alt rows, such as Alt+Ctrl+F, independent of
    // whatever the default probe reports.
    TAltGrGuard noAltGr(false);
    for (const TCommandCase& c : CommandCases)
        EXPECT_EQ(KeyToCommandNumber(c.key, c.flags), c.command) << c.why;
}

TEST(KeysTest, AltGrCharacterIsNoCommand)
{
    TAltGrGuard altGr(true);
    // With AltGr held, Ctrl+Alt+F is taken as a typed character rather than as Alt+F's 33.
    EXPECT_EQ(KeyToCommandNumber('F', KfCtrl | KfAlt), NoCommand);
    EXPECT_EQ(KeyToCommandNumber('F', KfAlt), 33) << "AltGr matters only with Ctrl and Alt";
    // The exception from the probe must not leave KeyToCommandNumber, which treats it as no AltGr.
    AltGrProbe = []() -> bool { throw std::runtime_error("no layout"); };
    EXPECT_EQ(KeyToCommandNumber('F', KfCtrl | KfAlt), 33) << "a failing probe counts as no AltGr";
}

TEST(KeysTest, TranslationSetsLastKeyModifiers)
{
    KeyToCommandNumber(VK_F1, KfShift | KfCtrl);
    EXPECT_TRUE(LastKeyShift);
    EXPECT_TRUE(LastKeyCtrl);
    EXPECT_FALSE(LastKeyAlt);
    // Each call overwrites all three flags, so Shift and Ctrl set by the first call are cleared
    // here.
    KeyToCommandNumber('Q', KfAlt);
    EXPECT_FALSE(LastKeyShift);
    EXPECT_TRUE(LastKeyAlt);
}

TEST(KeysTest, RealKeyEventsReachTheTable)
{
    struct TCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // Qt reports Shift+Tab as Backtab with Shift, and it still maps to 8; Ctrl+Shift+F1 gives
    // Ctrl+F1's 94.
    const TCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 3},
        {Qt::Key_Up, Qt::NoModifier, 8},
        {Qt::Key_Backtab, Qt::ShiftModifier, 8},
        {Qt::Key_Escape, Qt::NoModifier, 0},
        {Qt::Key_F2, Qt::ShiftModifier, 85},
        {Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier, 94},
        {Qt::Key_F, Qt::AltModifier | Qt::ControlModifier, 33},
        {Qt::Key_A, Qt::NoModifier, NoCommand},
    };
    TAltGrGuard noAltGr(false);
    TKeyRecorder recorder;
    for (const TCase& c : cases)
        QTest::keyClick(&recorder, c.key, c.modifiers);
    // The size is asserted first so that the indexed loop cannot read past the end of Commands.
    ASSERT_EQ(recorder.Commands.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(recorder.Commands[int(i)], cases[i].command) << "case " << i;
}

TEST(KeysTest, KeypadDigitsAreNumpadKeys)
{
    TKeyRecorder recorder;
    // Only the keypad modifier tells keypad 7 apart from the 7 on the digit row.
    QTest::keyClick(&recorder, Qt::Key_7, Qt::KeypadModifier);
    QTest::keyClick(&recorder, Qt::Key_7);
    EXPECT_EQ(recorder.Keys, (QList<int>{VK_NUMPAD0 + 7, '7'}));
    // VirtualKeyToChar maps the numpad key back to its digit and gives a null character for a key
    // without one, such as F3.
    EXPECT_EQ(VirtualKeyToChar(VK_NUMPAD0 + 7), QChar('7'));
    EXPECT_EQ(VirtualKeyToChar('K'), QChar('K'));
    EXPECT_TRUE(VirtualKeyToChar(VK_F3).isNull());
}

TEST(KeysTest, PunctuationAndTheDigitRowGiveTheCharacterOfTheActiveLayout)
{
    struct Row {
        const char* why;
        int vk;
        const char* us;
        const char* czech;
    } rows[] = {
        {"period", VK_OEM_PERIOD, ".", "."},
        {"comma", VK_OEM_COMMA, ",", ","},
        {"minus", VK_OEM_MINUS, "-", "="},
        {"the key right of L", VK_OEM_1, ";", "Ů"},
        {"the key right of P", VK_OEM_4, "[", "Ú"},
        {"digit 2 types ě on the Czech layout", '2', "2", "Ě"},
        {"digit 1", '1', "1", "+"},
        {"the key left of 1", VK_OEM_3, "`", ";"},
        {"the key right of ů", VK_OEM_7, "'", "§"},
    };
    // The Czech layout's unshifted characters of those keys.
    const std::map<int, char32_t> czech{{60, U'.'}, {59, U','}, {20, U'='},  {47, U'ů'}, {34, U'ú'},
                                        {11, U'ě'}, {10, U'+'}, {49, U';'},  {48, U'§'}};
    // probe is built from LayoutCharProbe before the loop replaces it.
    testing_support::TRestore<std::function<char32_t(int)>> probe(LayoutCharProbe);
    for (const bool withLayout : {false, true}) {
        // On the first pass the lambda returns 0 for every keycode, so VirtualKeyToChar falls back
        // to the US characters. On the second pass it returns the characters from the map, which
        // come back in upper case as Ů, Ú and Ě.
        LayoutCharProbe = [&](int keycode) -> char32_t {
            const auto it = czech.find(keycode);
            return withLayout && it != czech.end() ? it->second : 0;
        };
        for (const Row& r : rows)
            EXPECT_EQ(QString(VirtualKeyToChar(r.vk)), QString::fromUtf8(withLayout ? r.czech : r.us))
                << r.why << (withLayout ? " (Czech)" : " (no layout known: US)");
    }
}

TEST(KeysTest, KeysOfOtherLayoutsGetTheVirtualKeyOfTheirPlace)
{
    struct Row {
        const char* why;
        int qtKey;
        quint32 keycode;
        const char* text;
        int vk;
    } rows[] = {
        {"a period by its Qt key", Qt::Key_Period, 0, ".", VK_OEM_PERIOD},
        {"a colon", Qt::Key_Colon, 0, ":", VK_OEM_1},
        {"ě on the digit row", 0x11A, 11, "ě", '2'},
        {"ů right of L", 0x16E, 47, "ů", VK_OEM_1},
        {"a letter keeps its own key", Qt::Key_Z, 29, "z", 'Z'},
        {"a character of no known place", 0x160, 0, "š", 0},
    };
    for (const Row& r : rows) {
        // The event carries a Qt key, a native scan code and a text. With scan code 0 the Qt key
        // decides, so a period gives VK_OEM_PERIOD. Otherwise the key's place decides, so ě on the
        // digit row gives '2', and š with no known place gives 0.
        const QKeyEvent e(QEvent::KeyPress, r.qtKey, Qt::NoModifier, r.keycode, 0, 0, QString::fromUtf8(r.text));
        EXPECT_EQ(EventVirtualKey(e), r.vk) << r.why;
        // None of these virtual keys has a command when pressed without modifiers.
        EXPECT_EQ(KeyToCommandNumber(EventVirtualKey(e), 0), NoCommand) << r.why << ": no command";
    }
}

TEST(KeysTest, FlushRemovesOnlyTheWindowsPostedKeys)
{
    TKeyRecorder window, other;
    // PostKey posts a press and a release, so each key makes two events.
    PostKey(&window, VK_RETURN);
    PostKey(&window, 'A', KfShift);
    PostKey(&other, VK_ESCAPE);
    // Passing the window removes only its own 4 events, and other still receives its Escape.
    EXPECT_EQ(FlushKeyMessages(&window), 4) << "two presses and two releases";
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Keys.isEmpty());
    EXPECT_EQ(other.Keys, QList<int>{VK_ESCAPE});

    PostKey(&window, VK_F2);
    PostKey(&other, VK_F3);
    // With nullptr every posted key event is removed, 4 for F2 and F3, so other keeps only the
    // Escape it had before.
    EXPECT_EQ(FlushKeyMessages(nullptr), 4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Keys.isEmpty());
    EXPECT_EQ(other.Keys.size(), 1);
}

TEST(KeysTest, SimulatedKeyCarriesItsModifiers)
{
    TKeyRecorder recorder;
    // Ctrl with End reaches the recorder as one event and gives the table's Ctrl+End command, 21.
    SimulateKey(&recorder, KfCtrl, VK_END);
    EXPECT_EQ(recorder.Commands, QList<int>{21});
}

TEST(KeysTest, ShiftStateFlagsUseTheLowFourBits)
{
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    // 0x1F sets five bits, but only the low four come back as Shift, Alt, Ctrl and the left
    // button, so the round trip yields 0x0F.
    FlagsToShiftState(0x1F, modifiers, buttons);
    EXPECT_EQ(modifiers, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(buttons, Qt::LeftButton);
    EXPECT_EQ(ShiftStateToFlags(modifiers, buttons), 0x0F);
    EXPECT_EQ(ShiftStateToFlags(Qt::ControlModifier), KfCtrl);
}

TEST(KeysTest, InsertModeIsSharedAndShapesTheCaret)
{
    // InsertMode is global, so it is saved here and put back at the end.
    const bool saved = InsertMode;
    InsertMode = true;
    int changes = 0;
    OnInsertModeChanged = [&] { ++changes; };
    QFont font;
    int width = 0, height = 0;
    // In insert mode the caret is 1 pixel wide in a field and 2 in a memo. A height of 0 means
    // nothing is cached, so the font's height is measured into it.
    EXPECT_EQ(ModeCaretWidth(font, false, width, height), 1);
    EXPECT_EQ(ModeCaretWidth(font, true, width, height), 2) << "a memo's caret is wider";
    EXPECT_EQ(height, QFontMetrics(font).height()) << "measured once when nothing was cached";

    ToggleInsertMode();
    EXPECT_FALSE(InsertMode);
    EXPECT_EQ(changes, 1);
    // In overwrite mode the width passed in is returned, here the cached 7.
    width = 7;
    height = 15;
    EXPECT_EQ(ModeCaretWidth(font, false, width, height), 7) << "overwrite mode uses the cached width";

    OnInsertModeChanged = nullptr;
    InsertMode = saved;
}

TEST(KeysTest, CzechTopRowBecomesDigits)
{
    QString text = QStringLiteral("é+ěščřžýáí");
    // The characters é, +, ě, š, č, ř, ž, ý, á, í become 0 to 9 in that order. Capitals such as Ě
    // and Š map the same way, and all other characters stay as they are.
    CzechKeysToDigits(text);
    EXPECT_EQ(text, QStringLiteral("0123456789"));
    text = QStringLiteral("ĚŠx9-");
    CzechKeysToDigits(text);
    EXPECT_EQ(text, QStringLiteral("23x9-"));
}

// Keys typed on a real X display while the program is busy; runs only on
// the xcb platform (QT_QPA_PLATFORM=xcb with DISPLAY and xdotool).
TEST(KeysTest, FlushDiscardsKeysTypedOnTheDisplayMeanwhile)
{
    // The test needs the xcb platform and xdotool on the path, and it is skipped without them.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    QLineEdit edit;
    edit.resize(200, 30);
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    // QProcess::execute blocks until xdotool ends, and the sleep adds time for the display to
    // queue the keys before any event is processed.
    auto typeMeanwhile = [](const QString& text) {
        // the program is busy: nothing is delivered while xdotool types
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                       QStringLiteral("20"), text});
        QThread::msleep(200);
    };
    typeMeanwhile(QStringLiteral("ab"));
    // Waiting processes events, so the keys typed earlier reach the edit.
    QTest::qWait(300);
    ASSERT_EQ(edit.text(), QStringLiteral("ab")) << "keys typed while busy arrive later";

    typeMeanwhile(QStringLiteral("xyz"));
    // Flushing right after typing removes at least the six events for x, y and z, so the edit
    // keeps only ab.
    EXPECT_GE(FlushKeyMessages(nullptr), 6) << "three presses and three releases";
    QTest::qWait(300);
    EXPECT_EQ(edit.text(), QStringLiteral("ab")) << "the flushed keys never arrive";
}
