// The browse window driven by keys: choosing, cancelling, wrapping moves,
// type-ahead search, find next and marks.
#include "BrowseFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

QList<QByteArray> Names()
{
    return {TBrowseFixture::Record("BOHUMIL", "Brno"), TBrowseFixture::Record("ADAM", "Praha"),
            TBrowseFixture::Record("CYRIL", "Kolin"), TBrowseFixture::Record("ABRAHAM", "Tabor"),
            TBrowseFixture::Record("ABEL", "Most")};
}

void Key(TBrowForm& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&form.Grid(), Qt::Key(key), modifiers);
}

} // namespace

// Two Down keys take the cursor from row 1 to row 3. Return then ends the run with true, writes
// the row's record number (3) back into recordNo and copies CYRIL's record into f.record.
TEST(BrowseRun, EnterReturnsTheChosenRecord)
{
    TBrowseFixture f(Names());
    // recordNo goes both ways: on entry it picks the starting row, and on a choice it receives the
    // chosen record's number.
    qint32 recordNo = 1;
    const bool chosen = f.Run(recordNo, [](TBrowForm& form) {
        Key(form, Qt::Key_Down);
        Key(form, Qt::Key_Down);
        Key(form, Qt::Key_Return);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(recordNo, 3);
    EXPECT_EQ(f.record, TBrowseFixture::Record("CYRIL", "Kolin"));
    // The fixture is built without the svs option, so nothing of the working block may be left in
    // the header once the window is gone.
    EXPECT_FALSE(f.header->State) << "without SVS the working block is freed";
}

// Both ways of cancelling run through the same checks. The Down key moves the cursor first, so any
// write-back on cancel would show up as 3 instead of 2.
TEST(BrowseRun, EscAndCloseBoxLeaveTheCallersVariables)
{
    for (const bool closeBox : {false, true}) {
        TBrowseFixture f(Names());
        // Preset so that any copy of the current record into the caller's buffer would change it.
        f.record = "caller's record";
        qint32 recordNo = 2;
        const bool chosen = f.Run(recordNo, [closeBox](TBrowForm& form) {
            Key(form, Qt::Key_Down);
            if (closeBox)
                form.close();
            else
                Key(form, Qt::Key_Escape);
        });
        EXPECT_FALSE(chosen);
        EXPECT_EQ(recordNo, 2);
        EXPECT_EQ(f.record, QByteArray("caller's record"));
    }
}

// With zero records the window is never shown: Run returns false without calling the lambda, and
// both caller variables keep their values.
TEST(BrowseRun, NoRowsCountsAsCancelled)
{
    TBrowseFixture f({});
    qint32 recordNo = 7;
    bool shown = false;
    f.record = "keep";
    EXPECT_FALSE(f.Run(recordNo, [&](TBrowForm&) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(recordNo, 7);
    EXPECT_EQ(f.record, QByteArray("keep"));
}

// Rows are counted from 1 here. Up on the first of the five rows goes to row 5, and Down on the
// last comes back to row 1.
TEST(BrowseRun, UpAndDownWrapAround)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        Key(form, Qt::Key_Up);
        EXPECT_EQ(form.Grid().Row(), 5);
        Key(form, Qt::Key_Down);
        EXPECT_EQ(form.Grid().Row(), 1);
        Key(form, Qt::Key_Escape);
    });
}

// The "b" press is only queued, so it is delivered when the event loop next runs, which is while
// the "a" search is handled. It must be appended to the search text rather than lost. Both letters
// end up upper case in FindText. Trace: "A" stops on ADAM (row 2); "AB" no longer matches ADAM,
// and the next match going down is ABRAHAM at row 4.
TEST(BrowseRun, KeysTypedDuringASearchAreKept)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    QByteArray pending;
    const bool chosen = f.Run(recordNo, [&](TBrowForm& form) {
        // "b" arrives while the search for "a" runs.
        QCoreApplication::postEvent(&form.Grid(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
        QTest::keyClick(&form.Grid(), Qt::Key_A, Qt::NoModifier);
        pending = base::BrowseSearchSettings.FindText;
        Key(form, Qt::Key_Return);
    });
    // FindText is read before Return, while the typed search is still pending.
    EXPECT_EQ(pending, QByteArray("AB"));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(recordNo, 4) << "AB is first found in ABRAHAM, after ADAM";
}

// "C" jumps to CYRIL at row 3. "CQ" matches no record, so the window beeps once, drops the Q,
// keeps "C" and leaves the cursor on row 3.
TEST(BrowseRun, UnmatchedCharacterBeepsAndKeepsTheText)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    QByteArray after;
    int row = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_C, Qt::NoModifier);
        QTest::keyClick(&form.Grid(), Qt::Key_Q, Qt::NoModifier);
        after = base::BrowseSearchSettings.FindText;
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(after, QByteArray("C"));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(f.ui.beeps, 1);
}

// Ctrl+L reuses State()->LastReplaceText. Starting at row 1, "AB" is found in ABRAHAM (4), then
// ABEL (5), then ABRAHAM again. The second result shows the search starts past the current row,
// and the third shows it wraps past the last row.
TEST(BrowseRun, FindNextSearchesTheLastTextFromTheCurrentRowThenOn)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    std::vector<int> rows;
    f.Run(recordNo, [&](TBrowForm& form) {
        form.State()->LastReplaceText = QStringLiteral("AB");
        Key(form, Qt::Key_L, Qt::ControlModifier);
        rows.push_back(form.Grid().Row());
        Key(form, Qt::Key_L, Qt::ControlModifier);
        rows.push_back(form.Grid().Row());
        Key(form, Qt::Key_L, Qt::ControlModifier);
        rows.push_back(form.Grid().Row());
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(rows, (std::vector<int>{4, 5, 4}));
}

// Insert and Shift+Down both mark the current row and move down, so rows 1 to 3 are marked. In
// MarkBits row 1 is the lowest bit, so the first byte is binary 111, that is 0x07. Gray * inverts
// the marks over five rows, leaving rows 4 and 5 marked (2). Gray minus then clears every mark
// (0).
TEST(BrowseRun, MarksWithKeysAndTheirStatusText)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    QString status;
    QByteArray bytes;
    int afterMinus = -1, afterStar = -1;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_Insert);                       // row 1, then down
        Key(form, Qt::Key_Down, Qt::ShiftModifier);      // row 2, then down
        Key(form, Qt::Key_Insert);                       // row 3
        status = form.StatusText(1);
        bytes = form.State()->MarkBits.left(1);
        Key(form, Qt::Key_Asterisk, Qt::KeypadModifier);  // invert: rows 4 and 5
        afterStar = form.State()->MarkCount;
        Key(form, Qt::Key_Minus, Qt::KeypadModifier);
        afterMinus = form.State()->MarkCount;
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(status, QStringLiteral("Označeno: 3"));
    EXPECT_EQ(quint8(bytes.at(0)), 0x07);
    EXPECT_EQ(afterStar, 2);
    EXPECT_EQ(afterMinus, 0);
}

// With "ozn=false" marking is switched off for this browse, and the Gray minus key must not be
// taken as a mark command.
TEST(BrowseRun, GrayMinusWithoutMarkingGoesToTheGrid)
{
    TBrowseFixture f(Names(), QStringLiteral("ozn=false"));
    qint32 recordNo = 1;
    bool allowed = true;
    f.Run(recordNo, [&](TBrowForm& form) {
        allowed = MarksAllowed(*form.State());
        Key(form, Qt::Key_Minus, Qt::KeypadModifier);
        Key(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(allowed);
}

// The help text is built for this browse. The mark inversion line is present, the edit mode line
// is not offered here, and the F1 line is the second line of the list.
TEST(BrowseRun, HelpListsTheKeysOfThisBrowse)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    QStringList lines;
    f.Run(recordNo, [&](TBrowForm& form) {
        lines = form.Grid().BrowseHelpLines();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_TRUE(lines.contains(QStringLiteral(" Gray *            - inverze označení všech řádků")));
    EXPECT_FALSE(lines.contains(QStringLiteral(" Shift/Ins         - přepnutí do editování položek")));
    EXPECT_EQ(lines.at(1), QStringLiteral(" F1                - tato nápověda"));
}

// With "svs=true" the working block stays in the header after Esc. The second Run resumes from it,
// so the mark made in the first run is still counted.
TEST(BrowseRun, KeptStateResumesWithItsMarks)
{
    TBrowseFixture f(Names(), QStringLiteral("ozn=true svs=true"));
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        Key(form, Qt::Key_Insert);
        Key(form, Qt::Key_Escape);
    });
    ASSERT_TRUE(f.header->State);
    int marks = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        marks = form.State()->MarkCount;
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(marks, 1);
}

// A counting filter is installed before Run. After the window closes, the one direct call brings
// calls to exactly 1. That shows the caller's filter is back in place and was not called while the
// browse had the keys.
TEST(BrowseRun, ModalBrowsePutsTheKeyFiltersBack)
{
    TBrowseFixture f(Names());
    int calls = 0;
    ui::MessageKeyFilter = [&](int&, Qt::KeyboardModifiers&, bool&) { ++calls; };
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) { Key(form, Qt::Key_Escape); });
    ASSERT_TRUE(ui::MessageKeyFilter);
    int key = 1;
    Qt::KeyboardModifiers shift;
    bool handled = false;
    ui::MessageKeyFilter(key, shift, handled);
    EXPECT_EQ(calls, 1);
    // Cleared so later tests do not reach a lambda that captures this test's locals.
    ui::MessageKeyFilter = nullptr;
}

// While the left button is held on a cell, Esc must not close the window, neither at once nor
// through a pending close, which is why Closing() is checked too. After the release a second Esc
// closes it, so that Run can return.
TEST(BrowseRun, EscWhileAMouseButtonIsHeldDoesNotClose)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    bool openAfterEsc = false;
    f.Run(recordNo, [&](TBrowForm& form) {
        const QPoint cell = form.Grid().CellRect(1, 2).center();
        QTest::mousePress(form.Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        Key(form, Qt::Key_Escape);
        openAfterEsc = form.isVisible() && !form.Closing();
        QTest::mouseRelease(form.Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        Key(form, Qt::Key_Escape);
    });
    EXPECT_TRUE(openAfterEsc);
}

// Ctrl+Alt+K switches the search to matching inside the text. After the window closes, the global
// setting must be the caller's again (false). When the same source is opened again its own setting
// comes back, and "Y" finds CYRIL, since no name starts with Y.
TEST(BrowseRun, SearchInsideStaysWithTheWindow)
{
    TBrowseFixture f(Names());
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        Key(form, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        Key(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(base::BrowseSearchSettings.Anywhere) << "the caller's settings come back";
    bool inside = false;
    int row = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        inside = base::BrowseSearchSettings.Anywhere;
        QTest::keyClick(&form.Grid(), Qt::Key_Y, Qt::NoModifier); // only inside: CYRIL
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_TRUE(inside);
    EXPECT_EQ(row, 3);
}

// Ctrl+B starts reader input and Ctrl+C ends it. The characters typed in between are handed to the
// source's OnCtecka hook, padded with spaces to 13 characters, and do not move the cursor.
TEST(BrowseRun, BarcodeReaderInputGoesToTheSource)
{
    TBrowseFixture f(Names());
    QString code;
    f.source.OnCtecka = [&](QObject*, const QString& text) { code = text; };
    qint32 recordNo = 1;
    int row = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(&form.Grid(), QStringLiteral("859"));
        Key(form, Qt::Key_C, Qt::ControlModifier);
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(code, QStringLiteral("859").leftJustified(13, QLatin1Char(' ')));
    EXPECT_EQ(row, 1) << "the code's characters do not search";
}

// Ctrl+V searches the clipboard text. The lower-case "cyr" still finds CYRIL at row 3, so case is
// ignored.
TEST(BrowseRun, ClipboardTextIsSearched)
{
    TBrowseFixture f(Names());
    QGuiApplication::clipboard()->setText(QStringLiteral("cyr"));
    qint32 recordNo = 1;
    int row = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_V, Qt::ControlModifier);
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(row, 3);
}

namespace {

// Records whose name is the record number in ten digits.
QList<QByteArray> NumberedRecords(int count)
{
    // Record n gets its number padded with zeros to ten digits as its name: 105 becomes
    // "0000000105". A typed search can therefore aim at any row by its number.
    QList<QByteArray> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(TBrowseFixture::Record(QByteArray::number(i).rightJustified(10, '0').constData(), "Brno"));
    return rows;
}

} // namespace

// The ten digits arrive one key at a time, and row 105 is far below the first screen, so the grid
// has to scroll while the search text grows. That scroll must neither reset the text nor cause a
// beep.
TEST(BrowseRun, TypedSearchKeepsItsTextWhenTheFoundRowScrollsIntoView)
{
    TBrowseFixture f(NumberedRecords(1000));
    qint32 recordNo = 1;
    QByteArray pending;
    int row = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        for (const QChar c : QStringLiteral("0000000105"))
            QTest::keyClick(&form.Grid(), c.toLatin1());
        pending = base::BrowseSearchSettings.FindText;
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(row, 105);
    EXPECT_EQ(pending, QByteArray("0000000105"));
    EXPECT_EQ(f.ui.beeps, 0);
}

// Paging with the scroll bar ends the typed search: FindText is emptied and the typed text is kept
// in LastReplaceText, where find next picks it up.
TEST(BrowseRun, ScrollingWithTheScrollBarCommitsTheTypedText)
{
    TBrowseFixture f(NumberedRecords(1000));
    qint32 recordNo = 1;
    QByteArray before, after;
    QString last;
    f.Run(recordNo, [&](TBrowForm& form) {
        QTest::keyClicks(&form.Grid(), QStringLiteral("00000001"));
        before = base::BrowseSearchSettings.FindText;
        form.Grid().verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        after = base::BrowseSearchSettings.FindText;
        // Guarded because header->State may be null.
        last = f.header->State ? f.header->State->LastReplaceText : QString();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(before, QByteArray("00000001"));
    EXPECT_TRUE(after.isEmpty());
    EXPECT_EQ(last, QStringLiteral("00000001"));
}

// Both cases must end with row 105 in the middle of the shown rows. With 11 visible rows, for
// example, top is 105 - 5 = 100, and rows 100 to 110 are shown. The second case types the search
// first and then goes to the last row, so the backward find (Ctrl+Shift+L) moves up from row 1000.
TEST(BrowseRun, ASearchThatScrollsShowsTheRowsAroundTheFoundRowInTheMiddle)
{
    struct Case {
        const char* name;
        std::function<void(TBrowForm&)> keys;
    } cases[] = {
        {"typed, down from the first row",
         [](TBrowForm& form) {
             for (const QChar c : QStringLiteral("0000000105"))
                 QTest::keyClick(&form.Grid(), c.toLatin1());
         }},
        {"find previous, up from the last row",
         [](TBrowForm& form) {
             for (const QChar c : QStringLiteral("0000000105"))
                 QTest::keyClick(&form.Grid(), c.toLatin1());
             Key(form, Qt::Key_End, Qt::ControlModifier);
             // Lets the grid finish handling Ctrl+End before the backward find starts.
             QCoreApplication::processEvents();
             Key(form, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBrowseFixture f(NumberedRecords(1000));
        qint32 recordNo = 1;
        int row = 0, top = 0, visible = 0;
        QStringList shown, expected;
        f.Run(recordNo, [&](TBrowForm& form) {
            c.keys(form);
            QCoreApplication::processEvents(); // the window paints
            TBStringGrid& grid = form.Grid();
            row = grid.Row();
            top = grid.TopRow();
            visible = grid.VisibleRowCount();
            for (int r = top; r < top + visible; ++r) {
                // The cell text the window holds for each visible row is compared with the
                // zero-padded number that row should show.
                shown << CellText(*form.State(), top, r, 0);
                expected << QString::number(r).rightJustified(10, QLatin1Char('0'));
            }
            Key(form, Qt::Key_Escape);
        });
        EXPECT_EQ(row, 105);
        // At least three visible rows are required so that centring is a meaningful check.
        ASSERT_GE(visible, 3);
        EXPECT_EQ(top, 105 - visible / 2);
        EXPECT_EQ(shown, expected);
    }
}
