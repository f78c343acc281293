/*
 * Checks the memo, the lists and the viewer under the keyboard: line and length limits, overwrite
 * mode, paste rules, moving between fields, status-bar panels, and the list and viewer keys.
 * MemoTest owns a form with a 300×200 memo that does not wrap words. Show makes the form active at
 * 400×300 and focuses the memo, and it must run before any key is sent. CaretAt places the caret
 * and Lines builds numbered test text. Tests that need other controls create them on the same
 * form, which owns and deletes them.
 */
#include "ui/RaMemo.h"

#include "FormFixture.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "ui/RaButtons.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {

struct MemoTest : ::testing::Test {
    // Declared before memo, so the form exists when the memo is parented to it; the form then
    // deletes the memo.
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();
    TRMemo* memo = new TRMemo(form.get());
    // InsertMode is held through insertMode because tests such as OverwriteModeAndLineKeys switch
    // it.
    testing_support::TRestore<bool> insertMode{InsertMode};

    MemoTest()
    {
        memo->setObjectName(QStringLiteral("Memo"));
        memo->setGeometry(0, 0, 300, 200);
        memo->SetWordWrap(false);
    }
    void Show()
    {
        testing_support::ShowActive(*form, {400, 300});
        memo->setFocus();
    }
    // Puts the caret at a line and column.
    void CaretAt(int line, int column)
    {
        // line is a zero-based block number and column an offset within it; a column past the end
        // of the line would move the caret into the next block.
        QTextCursor cursor(memo->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        memo->setTextCursor(cursor);
    }
    QString Lines(int count)
    {
        QStringList lines;
        // Builds r1 to rcount joined by line feeds with none after the last, so Lines(9) is
        // exactly nine lines.
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("r%1").arg(i);
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace

TEST_F(MemoTest, FullMemoRefusesNewLines)
{
    // Nine lines make the memo full, so Enter in the middle of the text is swallowed.
    memo->MaxLines = 9;
    memo->MaxLinLen = 5;
    Show();
    memo->setPlainText(Lines(9));
    CaretAt(4, 1);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->LineCount(), 9) << "Enter is swallowed";

    CaretAt(8, 0);
    QTest::keyClicks(memo, QStringLiteral("abc"));
    EXPECT_EQ(memo->Line(8), QStringLiteral("abcr9"));
    // abcr9 already has 5 characters, the limit. On the last line of a full memo a sixth character
    // cannot wrap to a new line, so it is dropped.
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(memo->Line(8), QStringLiteral("abcr9")) << "at the line limit of the last line: dropped";
    EXPECT_EQ(memo->LineCount(), 9);

    QTextCursor selection = memo->textCursor();
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);
    QApplication::clipboard()->setText(QStringLiteral("schránka"));
    // With a selection, Ctrl+Insert only collapses it; without one it inserts an empty line, as in
    // OverwriteModeAndLineKeys.
    QTest::keyClick(memo, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_FALSE(memo->textCursor().hasSelection()) << "Ctrl+Insert collapses the selection";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("schránka")) << "and copies nothing";
    EXPECT_EQ(memo->LineCount(), 9);
}

TEST_F(MemoTest, LineLengthLimitWrapsShortensAndRefusesJoins)
{
    memo->MaxLinLen = 10;
    Show();
    memo->setPlainText(QStringLiteral("prvni\n0123456789\nkonec"));

    // Typing at column 10 of a 10-character line puts the new character on a new line below it.
    CaretAt(1, 10);
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(memo->Line(1), QStringLiteral("0123456789"));
    EXPECT_EQ(memo->Line(2), QStringLiteral("x")) << "the 11th character starts a new line";
    EXPECT_EQ(memo->Line(3), QStringLiteral("konec"));

    CaretAt(1, 0);
    QTest::keyClick(memo, Qt::Key_Y);
    EXPECT_EQ(memo->Line(1), QStringLiteral("y012345678")) << "a full line loses its last character";

    // x (1) + konec (5) = 6 fits the limit of 10, so Backspace joins them. y012345678 (10) +
    // xkonec (6) = 16 does not fit, so Backspace and Delete both leave 3 lines, and prvni (5) + 10
    // = 15 fails as well.
    CaretAt(3, 0);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->LineCount(), 3) << "x joined to konec fits";
    EXPECT_EQ(memo->Line(2), QStringLiteral("xkonec"));
    CaretAt(2, 0);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->LineCount(), 3) << "y012345678 + xkonec is too long";
    CaretAt(1, 10);
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->LineCount(), 3) << "Delete at the end refuses the same join";
    CaretAt(0, 5);
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->Line(0), QStringLiteral("prvni")) << "prvni + y012345678 does not fit either";
}

TEST_F(MemoTest, OverwriteModeAndLineKeys)
{
    InsertMode = false;
    Show();
    memo->setPlainText(QStringLiteral("abc\ndef\nghi"));
    CaretAt(0, 0);
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(memo->Line(0), QStringLiteral("xbc")) << "overwrite";
    // At column 3, past the last character, overwrite has nothing to replace, so it appends.
    CaretAt(0, 3);
    QTest::keyClick(memo, Qt::Key_Z);
    EXPECT_EQ(memo->Line(0), QStringLiteral("xbcz")) << "at the line's end it appends";

    QTest::keyClick(memo, Qt::Key_Insert);
    EXPECT_TRUE(InsertMode);
    CaretAt(1, 1);
    // Ctrl+Y removes the whole line def, whatever the caret's column.
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("xbcz\nghi")) << "Ctrl+Y deletes the caret's line";
    QTest::keyClick(memo, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("xbcz\n\nghi")) << "Ctrl+Insert inserts an empty line";
    // The empty line gets index 1, where the caret stood.
    EXPECT_EQ(memo->CaretLine(), 1);
}

// A paste that would break a limit is refused whole, so nothing pasted is
// dropped or cut unseen: the text stays, a beep sounds and the memo tells
// its form. A paste that fits gets plain blanks and quotes and loses
// trailing blanks; every kind of line end starts a line of the memo.
TEST_F(MemoTest, PasteIsTakenWholeOrRefusedWhole)
{
    testing_support::TScriptedUi ui;
    memo->MaxLines = 9;
    memo->MaxLinLen = 12;
    int refused = 0;
    // The callback count and the beep count tell refused pastes apart from accepted ones.
    memo->OnPasteRefused = [&](QObject* sender) {
        EXPECT_EQ(sender, memo);
        ++refused;
    };
    Show();
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("řádek %1").arg(i);
    memo->setPlainText(QStringLiteral("první"));
    QApplication::clipboard()->setText(twelve.join(QLatin1Char('\n')));
    // 12 lines exceed MaxLines 9, so the whole paste is refused and the text stays as it was.
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("první")) << "twelve lines do not fit nine";
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(ui.beeps, 1);

    // This line has 15 characters against a MaxLinLen of 12; Ctrl+V goes the same way as paste().
    QApplication::clipboard()->setText(QStringLiteral("o třináct znaků"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("první")) << "a line longer than 12 is not cut";
    EXPECT_EQ(refused, 2);

    CaretAt(0, 5);
    // The tab and the no-break space become blanks, the quotes become straight ones and the two
    // trailing blanks go. CR LF, U+2028 and a lone CR each end a line, and první a "b" has 11
    // characters, within the limit of 12.
    QApplication::clipboard()->setText(QStringLiteral("\ta\u00a0„b“  \r\nc\u2028d\re"));
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("první a \"b\"\nc\nd\ne"));
    EXPECT_EQ(memo->LineCount(), 4) << "each pasted line is a line of the memo";
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(ui.beeps, 2);

    // nine names copied with the line end after the last one are nine lines
    memo->clear();
    // The trailing CR LF ends the ninth line without starting a tenth, so the nine lines fit.
    QApplication::clipboard()->setText(Lines(9) + QStringLiteral("\r\n"));
    memo->paste();
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(memo->toPlainText(), Lines(9));
}

// A memo is a field of its form: Enter, Tab and Down reach it from the field
// before it, Tab and Shift+Tab leave it in the form's order, Esc and PgDn
// leave it for their targets as they leave an entry field, and Enter inside
// it still starts a line.
TEST_F(MemoTest, TheMemoIsReachedAndLeftByKeysInTheFormsOrder)
{
    // The fixture's memo is hidden so that it takes no part in the focus order.
    memo->hide();
    auto* panel = new TRPanel(form.get());
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(0, 0, 400, 300);
    // Esc and PgDn inside the panel go to the field named Posledni.
    panel->DirEsc = QStringLiteral("Posledni");
    panel->DirPgDn = QStringLiteral("Posledni");
    const auto edit = [&](const char* name, int top) {
        auto* e = new TRaEdit(panel, QString::fromLatin1(name));
        e->setGeometry(0, top, 200, 20);
        return e;
    };
    TRaEdit* before = edit("Pred", 0);
    auto* column = new TRMemo(panel);
    column->setObjectName(QStringLiteral("Sloupec"));
    column->setGeometry(0, 30, 200, 100);
    TRaEdit* after = edit("Za", 140);
    TRaEdit* last = edit("Posledni", 170);
    testing_support::ShowActive(*form, {400, 300});

    // Enter, Tab and Down each move the focus from before to the memo.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down}) {
        before->setFocus();
        QTest::keyClick(before, key);
        EXPECT_EQ(QApplication::focusWidget(), column) << key;
    }
    QTest::keyClicks(column, QStringLiteral("Jan"));
    QTest::keyClick(column, Qt::Key_Return);
    QTest::keyClicks(column, QStringLiteral("Eva"));
    EXPECT_EQ(column->toPlainText(), QStringLiteral("Jan\nEva")) << "Enter starts a line";
    EXPECT_EQ(QApplication::focusWidget(), column);
    // Tab leaves the memo for the next field instead of being typed into it.
    QTest::keyClick(column, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(column->toPlainText(), QStringLiteral("Jan\nEva")) << "Tab types nothing";
    QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), column) << "Shift+Tab comes back";
    QTest::keyClick(column, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    after->setFocus();
    QTest::keyClick(after, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), column) << "Up from the field after it";
    // Esc and PgDn take the focus from the memo to the panel's targets.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_PageDown}) {
        column->setFocus();
        QTest::keyClick(column, key);
        EXPECT_EQ(QApplication::focusWidget(), last) << key;
    }
    EXPECT_EQ(column->toPlainText(), QStringLiteral("Jan\nEva"));
}

TEST_F(MemoTest, StatusBarFollowsTheCaretWhileInTheMemo)
{
    auto* bar = new TRStatusBar(form.get());
    auto* other = new TRCheckBox(form.get());
    memo->setPlainText(QStringLiteral("abc\ndef"));
    Show();
    // The bar has three panels, and panel 0 shows the caret's one-based line and column.
    ASSERT_EQ(bar->PanelCount(), 3);
    EXPECT_EQ(bar->Panel(0).Text, QStringLiteral("ř: 1 sl: 1"));
    // Panel 1 follows the shared InsertMode, so the expectation reads the mode instead of fixing
    // one value.
    EXPECT_EQ(bar->Panel(1).Text, InsertMode ? QStringLiteral("Vkládání") : QStringLiteral("Přepis"));
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Right);
    EXPECT_EQ(bar->Panel(0).Text, QStringLiteral("ř: 2 sl: 2"));
    // When the focus leaves the memo, panel 0 is collapsed to width 0.
    other->setFocus();
    EXPECT_EQ(bar->Panel(0).Width, 0);
}

TEST_F(MemoTest, CheckListKeysCheckAndLeaveAtTheEnds)
{
    auto* list = new TRCheckListBox(form.get());
    list->setObjectName(QStringLiteral("Seznam"));
    auto* after = new TRCheckBox(form.get());
    after->setObjectName(QStringLiteral("Dalsi"));
    for (const char* text : {"jedna", "dva", "tri"})
        list->AddItem(QString::fromLatin1(text));
    list->item(1)->setFlags(list->item(1)->flags() & ~Qt::ItemIsEnabled);
    Show();
    list->setFocus();
    list->setCurrentRow(0);
    // On an unchecked item Insert checks it, N clears it and A checks it again.
    QTest::keyClick(list, Qt::Key_Insert);
    EXPECT_TRUE(list->Checked(0));
    QTest::keyClick(list, Qt::Key_N);
    EXPECT_FALSE(list->Checked(0));
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_TRUE(list->Checked(0));

    // Item 1 was disabled above, so A leaves it unchecked.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_FALSE(list->Checked(1)) << "a disabled item is not usable";

    // Down moves within the list until the last item and then passes the focus to the next
    // control.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), list) << "before the last item Down moves in the list";
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), after) << "on the last item Down leaves";
    list->setFocus();
    list->setCurrentRow(0);
    list->DirUp = QStringLiteral("Dalsi");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), after) << "on the first item Up takes DirUp";
}

TEST_F(MemoTest, ListBoxSelectsWithInsertAndTheKeypad)
{
    auto* bar = new TRStatusBar(form.get());
    auto* list = new TRListBox(form.get());
    list->StatusBar = bar;
    list->SetMultiSelect(true);
    list->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Show();
    list->setFocus();
    // NoUpdate moves the current row without selecting it, so only Insert marks row 0.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Insert);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_EQ(list->currentRow(), 1) << "Insert marks and moves down";
    // Panel 0 shows the one-based current row over the item count, 2/3 after the move, and panel 1
    // shows how many items are marked.
    EXPECT_EQ(bar->Panel(0).Text, QStringLiteral("2/3"));
    EXPECT_EQ(bar->Panel(1).Text, QStringLiteral("Označeno: 1"));
    // Keypad + marks all three items, and keypad * then inverts the marking back to 0; neither key
    // moves the current row.
    QTest::keyClick(list, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(list->SelectedCount(), 3);
    QTest::keyClick(list, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(list->SelectedCount(), 0) << "inverted";
    EXPECT_EQ(list->currentRow(), 1) << "the current entry stays";
}

TEST_F(MemoTest, ViewerKeysScrollAndToggleLineEndMarks)
{
    auto* viewer = new TRRichedit(form.get());
    viewer->setGeometry(0, 0, 200, 80);
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("řádek %1").arg(i);
    viewer->setPlainText(lines.join(QLatin1Char('\n')));
    viewer->TextLineCount = 40;
    Show();
    viewer->setFocus();
    // Processing events lets the 80-pixel-high viewer lay out its 40 lines and show the scroll bar
    // before it is checked.
    QApplication::processEvents();
    ASSERT_TRUE(viewer->HasVerticalScrollBar());
    // FirstVisibleLine is one-based, while CaretLine below is zero-based.
    EXPECT_EQ(viewer->FirstVisibleLine(), 1);
    QTest::keyClick(viewer, Qt::Key_Down);
    EXPECT_EQ(viewer->FirstVisibleLine(), 2) << "Down scrolls one line";
    QTest::keyClick(viewer, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer->FirstVisibleLine(), 1);
    QTest::keyClick(viewer, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End shows the last page, whose first line lies beyond 40 minus the visible rows.
    EXPECT_GT(viewer->FirstVisibleLine(), 40 - viewer->VisibleRows()) << "the last page";

    EXPECT_FALSE(viewer->LineEndMarks());
    // Ctrl+Enter switches the line-end marks on.
    QTest::keyClick(viewer, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(viewer->LineEndMarks());
    QTest::keyClick(viewer, Qt::Key_Return);
    EXPECT_TRUE(viewer->LineEndMarks()) << "plain Enter is swallowed";
    EXPECT_EQ(viewer->CaretLine(), 0) << "the keys scroll, the caret stays";
}
