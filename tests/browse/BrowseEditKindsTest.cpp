// Edit mode checks a typed value against its column's kind (whole number,
// unsigned, decimal, date, text) and stores it in the column's padding; a
// date kept in six characters is edited as dd.mm.yy.
#include "BrowseFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

// One row of the parameterised edit test. Each row edits column 2 of the first of two records and
// checks what reaches the data file.
struct TKindCase {
    const char* options;  // the second column, over the record's characters 11 to 18
    bool date;            // shown through the date routine
    const char* field;    // what the record holds there
    const char* shown;    // what the editor starts with
    // Text put into the editor before Return commits it.
    const char* typed;
    const char* stored;   // the record's characters 11 to 18 afterwards
    // True when Return must be rejected with a message, leaving the field as it was.
    bool refused;
};

class EditKinds : public testing::TestWithParam<TKindCase>
{
};

} // namespace

TEST_P(EditKinds, TypedValueIsCheckedAndStoredInItsKind)
{
    const TKindCase& k = GetParam();
    // Both records hold the same field, so the check on the second record shows that only the
    // first was written.
    TBrowseFixture f({TBrowseFixture::Record("DAVID", k.field), TBrowseFixture::Record("ADAM", k.field)});
    // Column 2 reads the record from character 11. Only date rows get DateColumnText, which turns
    // the stored digits into the dd.mm.yy text.
    BrowseColumnDefine(f.columns, 2, QString::fromLatin1(k.options), 11,
                       k.date ? base::TSearchTextHook(&DateColumnText) : base::TSearchTextHook());
    qint32 recordNo = 1;
    QString shown;
    bool stillEditing = false;
    int rowAfter = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        // Shift+Insert switches the grid into edit mode and opens the editor on the only editable
        // column.
        QTest::keyClick(&form.Grid(), Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_TRUE(form.EditMode());
        ASSERT_TRUE(form.Editor()->isVisible());
        shown = form.Editor()->text();
        form.Editor()->setText(QString::fromLatin1(k.typed));
        // Return commits the value. An accepted value moves the grid to row 2 with the editor
        // still open. A refused one keeps row 1 and raises a message box.
        QTest::keyClick(form.Editor(), Qt::Key_Return);
        rowAfter = form.Grid().Row();
        stillEditing = form.EditMode() && form.Editor()->isVisible();
        // The amount test below finds the editor's text in the record although it ends with
        // Escape. The starting text is therefore put back here, so the refused value cannot reach
        // the record.
        if (k.refused)
            form.Editor()->setText(shown);
        QTest::keyClick(form.Editor(), Qt::Key_Escape);
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(shown, QString::fromLatin1(k.shown));
    // The field window is characters 11 to 18, offset 10. The second record's window starts at
    // offset 30, twenty bytes on.
    EXPECT_EQ(f.dir.Read(QStringLiteral("data.dat")).mid(10, 8), QByteArray(k.stored));
    EXPECT_EQ(f.dir.Read(QStringLiteral("data.dat")).mid(30, 8), QByteArray(k.field).leftJustified(8, ' '))
        << "the other record is not touched";
    EXPECT_TRUE(stillEditing);
    if (k.refused) {
        ASSERT_EQ(f.ui.boxes.size(), 1u) << "the operator is told why";
        EXPECT_EQ(rowAfter, 1) << "the cursor stays on the refused value";
    } else {
        EXPECT_TRUE(f.ui.boxes.empty());
        EXPECT_EQ(rowAfter, 2) << "the single editable column moves on to the next row";
    }
}

// Rows with tp=12 right-align numbers in spaces, and rows with tp=22 zero-fill them; both show the
// value trimmed and left-aligned in the editor. Rows with tp=13 refuse -5 and 70000. Rows with
// tp=15 dc=2 read "3,5" as 3.50 but refuse a trailing letter. The six-character date rows refuse
// 31.02.26 and store an accepted date as ddmmyy padded to eight.
INSTANTIATE_TEST_SUITE_P(
    BrowseEdit, EditKinds,
    testing::Values(
        TKindCase{"ln=8 ed=true", false, "Brno", "Brno    ", "Kolin", "Kolin   ", false},
        TKindCase{"ln=8 ed=true tp=2", false, "5", "5       ", "12a", "5       ", true},
        TKindCase{"ln=8 ed=true tp=12", false, "5", "5       ", "42", "      42", false},
        TKindCase{"ln=8 ed=true tp=22", false, "5", "5       ", "42", "00000042", false},
        TKindCase{"ln=8 ed=true tp=22", false, "00000042", "42      ", "43", "00000043", false},
        TKindCase{"ln=8 ed=true tp=12", false, "      42", "42      ", "-7", "      -7", false},
        TKindCase{"ln=8 ed=true tp=13", false, "5", "5       ", "-5", "5       ", true},
        TKindCase{"ln=8 ed=true tp=13", false, "5", "5       ", "70000", "5       ", true},
        TKindCase{"ln=8 ed=true tp=15 dc=2", false, "1.00", "1.00    ", "3,5", "    3.50", false},
        TKindCase{"ln=8 ed=true tp=15 dc=2", false, "1.00", "1.00    ", "3,5x", "1.00    ", true},
        TKindCase{"ln=6 ls=8 ed=true tp=9", true, "010126", "01.01.26", "15.03.26", "150326  ", false},
        TKindCase{"ln=6 ls=8 ed=true tp=9", true, "010126", "01.01.26", "31.02.26", "010126  ", true}));

TEST(BrowseEdit, TypedCharactersFollowTheColumn)
{
    TBrowseFixture f({TBrowseFixture::Record("DAVID", "1.00"), TBrowseFixture::Record("ADAM", "2.00")});
    // Column 1 covers the name from character 1 with up=true; column 2 is the amount.
    BrowseColumnDefine(f.columns, 1, QStringLiteral("ed=true up=true"), 1);
    BrowseColumnDefine(f.columns, 2, QStringLiteral("ln=8 ed=true tp=15 dc=2"), 11);
    qint32 recordNo = 1;
    QString name, amount;
    f.Run(recordNo, [&](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_Insert, Qt::ShiftModifier);
        form.Editor()->clear();
        QTest::keyClicks(form.Editor(), QStringLiteral("pavel"));
        // A key event carries a Cyrillic letter that QTest typing cannot produce. The editor drops
        // it and shows one message box naming code page 1250.
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(form.Editor(), &cyrillic);
        name = form.Editor()->text();
        // Tab commits the name and moves the editor to column 2.
        QTest::keyClick(form.Editor(), Qt::Key_Tab);
        form.Editor()->clear();
        // Typing "7,25" shows "7.25" at once, because the decimal column turns the comma into a
        // point as it is typed.
        QTest::keyClicks(form.Editor(), QStringLiteral("7,25"));
        amount = form.Editor()->text();
        QTest::keyClick(form.Editor(), Qt::Key_Escape);
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(name, QStringLiteral("PAVEL")) << "capitals; a character code page 1250 lacks is refused";
    EXPECT_EQ(amount, QStringLiteral("7.25"));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("nelze uložit v kódové stránce 1250")));
    // The name fills ten characters and the amount is right-aligned in its eight: "PAVEL" plus
    // five spaces, then "    7.25".
    EXPECT_EQ(f.dir.Read(QStringLiteral("data.dat")).left(18), QByteArray("PAVEL         7.25"));
}

TEST(BrowseEditTyping, CharactersTypedOnTheGridStartTheEditorWithThem)
{
    const struct {
        const char* options;
        const char* typed;
        const char* shown;
        bool allSelected;  // more than one character: all selected, else the caret after it
        const char* stored;
    } rows[] = {
        {"ln=8 ed=true up=true", "k", "K", false, "K       "},
        {"ln=8 ed=true up=true", "ko", "KO", true, "KO      "},
        {"ln=8 ed=true tp=15 dc=2", "3,5", "3.5", true, "    3.50"}, // a decimal number takes "," as "."
    };
    for (const auto& row : rows) {
        // Fields that every kind of the table can hold.
        TBrowseFixture f({TBrowseFixture::Record("DAVID", "5"), TBrowseFixture::Record("ADAM", "6")});
        BrowseColumnDefine(f.columns, 2, QString::fromLatin1(row.options), 11);
        qint32 recordNo = 1;
        QString shown;
        bool selected = false;
        int caret = -1, gridRow = 0;
        f.Run(recordNo, [&](TBrowForm& form) {
            QTest::keyClick(&form.Grid(), Qt::Key_Insert, Qt::ShiftModifier);
            ASSERT_TRUE(form.EditMode());
            // The keys reach the grid before the editor is up.
            QTest::keyClicks(&form.Grid(), QString::fromLatin1(row.typed));
            // Lets the queued keys open the editor and fill it before its text is read.
            QCoreApplication::processEvents();
            shown = form.Editor()->text();
            // Counts as all selected only when the selection equals the whole text.
            selected = form.Editor()->selectedText() == form.Editor()->text();
            caret = form.Editor()->cursorPosition();
            gridRow = form.Grid().Row();
            QTest::keyClick(form.Editor(), Qt::Key_Return);
            QTest::keyClick(form.Editor(), Qt::Key_Escape);
            QTest::keyClick(&form.Grid(), Qt::Key_Escape);
        });
        EXPECT_EQ(shown, QString::fromLatin1(row.shown)) << row.typed;
        EXPECT_EQ(selected, row.allSelected) << row.typed;
        if (!row.allSelected) {
            EXPECT_EQ(caret, 1) << "the caret after the single character";
        }
        EXPECT_EQ(gridRow, 1) << "typed characters do not search in edit mode";
        EXPECT_EQ(f.dir.Read(QStringLiteral("data.dat")).mid(10, 8), QByteArray(row.stored)) << row.typed;
    }
}

TEST(BrowseEditTyping, WithPlhAMoveToAnotherRowKeepsTheCaret)
{
    // Runs the same move with the plh option off and on.
    for (const bool plh : {false, true}) {
        TBrowseFixture f({TBrowseFixture::Record("DAVID", "Brno"), TBrowseFixture::Record("ADAM", "Praha")},
                         plh ? QStringLiteral("plh=true") : QStringLiteral("plh=false"));
        BrowseColumnDefine(f.columns, 2, QStringLiteral("ln=8 ed=true"), 11);
        qint32 recordNo = 1;
        int caret = -1;
        bool selected = true;
        QString shown;
        f.Run(recordNo, [&](TBrowForm& form) {
            QTest::keyClick(&form.Grid(), Qt::Key_Insert, Qt::ShiftModifier);
            ASSERT_TRUE(form.Editor()->isVisible());
            // Home and three Right presses put the caret at 3 before Down moves the editor to the
            // second record.
            QTest::keyClick(form.Editor(), Qt::Key_Home);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(form.Editor(), Qt::Key_Right);
            QTest::keyClick(form.Editor(), Qt::Key_Down);
            QCoreApplication::processEvents();
            shown = form.Editor()->text();
            caret = form.Editor()->cursorPosition();
            selected = form.Editor()->hasSelectedText();
            QTest::keyClick(form.Editor(), Qt::Key_Escape);
            QTest::keyClick(&form.Grid(), Qt::Key_Escape);
        });
        // The editor text is padded to the column width, so it is trimmed before comparing.
        EXPECT_EQ(shown.trimmed(), QStringLiteral("Praha")) << plh;
        // With plh off, the new row's text arrives all selected. With plh on it is unselected and
        // the caret stays at 3.
        EXPECT_EQ(selected, !plh) << plh;
        if (plh) {
            EXPECT_EQ(caret, 3);
        }
    }
}

