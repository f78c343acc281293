// Operations of a running browse: option texts, marks and their bytes,
// marking by text, replacement in marked records, edits against a second
// station, date columns and the search column.
#include "BrowseFixture.h"

#include "base/RaCodePage.h"
#include "ui/RaKeys.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

// NOVAK and JANOVAK differ in where NOV sits; ABRAHAM and ABEL start with AB; they are rows 3, 6,
// 4 and 5.
QList<QByteArray> Names()
{
    return {TBrowseFixture::Record("BOHUMIL", "Brno"), TBrowseFixture::Record("ADAM", "Praha"),
            TBrowseFixture::Record("NOVAK", "Kolin"), TBrowseFixture::Record("ABRAHAM", "Tabor"),
            TBrowseFixture::Record("ABEL", "Most"), TBrowseFixture::Record("JANOVAK", "Most")};
}

// Record n, counted from 1; the offset is computed in qsizetype.
QByteArray FileRecord(TBrowseFixture& f, quint32 n)
{
    return f.dir.Read(QStringLiteral("data.dat")).mid(qsizetype(n - 1) * 20, 20);
}

} // namespace

TEST(BrowseOptions, KeysAndValues)
{
    struct TCase {
        const char* options;
        const char* ns;
        int ln;
    };
    // The last case shows titles cut to 20 characters; a missing key leaves NS empty and LN 0.
    const std::vector<TCase> cases{
        {"ns=\"Tiskárna\" ln=20", "Tiskárna", 20},
        {"ln=20 ns=Tiskárna", "iskárna", 20},          // the first character is taken for the quote
        {"NS=\"Jméno\" Ln=7", "Jméno", 7},             // keys in any case
        {"hnt=\"x ns=B ln=9\" ns=\"C\" ln=3", "C", 3},  // keys inside quotes are text
        {"xns=\"A\" xln=5", "", 0},                     // a key only at the start or after a blank
        {"ns=\"Velmi dlouhý titulek sloupce\"", "Velmi dlouhý titulek", 0},
    };
    for (const TCase& c : cases) {
        TBrowseColumn column;
        ApplyColumnOptions(column, QString::fromUtf8(c.options));
        EXPECT_EQ(column.NS, QString::fromUtf8(c.ns)) << c.options;
        EXPECT_EQ(column.LN, c.ln) << c.options;
    }
    TBrowseHeader h;
    // Keys and the value TRUE are read without regard to case, while sor=yes stays false; prp and
    // vyh are not checked here.
    ApplyHeaderOptions(h, QStringLiteral("Svs=TRUE plh=true zac=2 ozn=false prp=1 vyh=1 sor=yes"));
    EXPECT_TRUE(h.SVS);
    EXPECT_TRUE(h.PLH);
    EXPECT_FALSE(h.OZN);
    EXPECT_FALSE(h.SOR) << "only TRUE is true";
    EXPECT_EQ(h.ZAC, 2);
}

TEST(BrowseOptions, ColumnsOutsideTheTableGiveAnErrorBox)
{
    TBrowseFixture f(Names());
    // Column numbers run from 1 to the table size; 3 and 0 are refused and the table keeps its 2
    // entries.
    EXPECT_FALSE(BrowseColumnDefine(f.columns, 3, QStringLiteral("ns=\"X\""), 1));
    EXPECT_FALSE(BrowseColumnDefine(f.columns, 0, QStringLiteral("ns=\"X\""), 1));
    EXPECT_EQ(f.columns.size(), 2u);
    EXPECT_FALSE(PrepareBrowse(*f.header, f.columns, 3, 1)) << "more columns than the table holds";
    // One error box for each of the three refusals, and the failed prepare leaves no State.
    EXPECT_EQ(f.ui.boxes.size(), 3u);
    EXPECT_FALSE(f.header->State);
}

TEST(BrowseMarks, BitsAndTheBitmapLimit)
{
    // Row n is bit (n - 1) % 8 of byte (n - 1) / 8: row 9 sets bit 0 of byte 1, giving 0x01, and
    // row kMaxMarkRows sets bit 7 of the last byte.
    QByteArray bits(kMarkBitmapBytes, '\0');
    qint32 count = 0;
    EXPECT_TRUE(SetRecordMark(bits, 9, count, 0x80));
    EXPECT_EQ(quint8(bits.at(1)), 0x01);
    // True, and one more in the count, only when the bit was not set before.
    EXPECT_FALSE(SetRecordMark(bits, 9, count, 1)) << "already set: the count stays";
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(SetRecordMark(bits, kMaxMarkRows, count, 1));
    EXPECT_EQ(quint8(bits.at(kMarkBitmapBytes - 1)), 0x80);
    // Rows 0, kMaxMarkRows + 1 and any larger one are refused without touching the count, which
    // ends at 2 for rows 9 and kMaxMarkRows.
    EXPECT_FALSE(SetRecordMark(bits, kMaxMarkRows + 1, count, 1)) << "past the bitmap";
    EXPECT_FALSE(SetRecordMark(bits, 524287, count, 1));
    EXPECT_FALSE(SetRecordMark(bits, 0, count, 1));
    EXPECT_EQ(count, 2);

    TBrowseWork state;
    state.H.OZN = true;
    state.RowCount = kMaxMarkRows;
    // The bitmap is made for RowCount rows: at exactly kMaxMarkRows marking is allowed, one row
    // more and it is not, although OZN is on.
    AllocMarkBitmap(state);
    EXPECT_TRUE(MarksAllowed(state));
    state.RowCount = kMaxMarkRows + 1;
    AllocMarkBitmap(state);
    EXPECT_FALSE(MarksAllowed(state)) << "a larger browse has no marking";
}

TEST(BrowseMarks, MarkingByTextFromTheStartOrInside)
{
    TBrowseFixture f(Names());
    // BrowseMarkByText names no browse; it works on the one PrepareBrowse opened here, in search
    // column 1, the name.
    ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1));
    TBrowseWork& s = *f.header->State;
    // The test expects the lowercase text nov to mark NOVAK.
    base::BrowseSearchSettings.FindText = "nov";
    base::BrowseSearchSettings.Anywhere = false;
    EXPECT_TRUE(BrowseMarkByText(false, QString(), 0));
    EXPECT_EQ(s.MarkCount, 1);
    EXPECT_TRUE(RowMarked(s, 3)) << "NOVAK";
    EXPECT_FALSE(RowMarked(s, 6)) << "JANOVAK only inside";
    // With Anywhere the text may sit inside the field, so JANOVAK is marked as well.
    base::BrowseSearchSettings.Anywhere = true;
    BrowseMarkByText(false, QString(), 0);
    EXPECT_TRUE(RowMarked(s, 6));
    // With true as first argument the matching rows are unmarked, bringing the count back to 0.
    EXPECT_TRUE(BrowseMarkByText(true, QString(), 0)) << "unmarking";
    EXPECT_EQ(s.MarkCount, 0);
    CloseBrowse(*f.header);
}

TEST(BrowseMarks, ReplacementTouchesOnlyMarkedRows)
{
    TBrowseFixture f(Names());
    ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1));
    TBrowseWork& s = *f.header->State;
    // Two rows marked, of which only ABRAHAM starts with AB.
    SetRecordMark(s.MarkBits, 2, s.MarkCount, 1); // ADAM: no AB
    SetRecordMark(s.MarkBits, 4, s.MarkCount, 1); // ABRAHAM
    base::BrowseSearchSettings.FindText = "AB";
    base::BrowseSearchSettings.Anywhere = false;
    // AskUpperCase is set only around the call and reset at once, so later tests see its usual
    // value.
    ui::AskUpperCase = true;
    EXPECT_TRUE(BrowseMarkByText(false, QStringLiteral("XY"), 0));
    ui::AskUpperCase = false;
    EXPECT_EQ(FileRecord(f, 4), TBrowseFixture::Record("XYRAHAM", "Tabor"));
    EXPECT_EQ(FileRecord(f, 5), TBrowseFixture::Record("ABEL", "Most")) << "not marked: unchanged";
    EXPECT_EQ(FileRecord(f, 2), TBrowseFixture::Record("ADAM", "Praha"));
    // Only the replaced row keeps its mark; ADAM, marked but not matching, is unmarked.
    EXPECT_EQ(s.MarkCount, 1);
    EXPECT_TRUE(RowMarked(s, 4));
    EXPECT_FALSE(RowMarked(s, 2));
    CloseBrowse(*f.header);
}

TEST(BrowseEdit, ChangeByAnotherStationIsNeverOverwritten)
{
    TBrowseFixture f(Names());
    ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1));
    TBrowseWork& s = *f.header->State;
    base::TDataFile other;
    quint32 count = 0;
    // A second handle on the same file stands for the other station.
    base::OpenDataFile(other, f.dir.File(QStringLiteral("data.dat")), 20, count);
    const QByteArray theirs = TBrowseFixture::Record("ADELA", "Praha");
    base::WriteRecord(other, 2, theirs.constData());
    QByteArray now;
    // The old value ADAM no longer matches the file, so the write is refused with 1 and now
    // receives the field as it is on file.
    EXPECT_EQ(WriteFieldChecked(s, 2, 1, "ADAM      ", "ADAMEK    ", &now), 1);
    EXPECT_EQ(now, QByteArray("ADELA     "));
    EXPECT_EQ(FileRecord(f, 2), theirs);
    // Record 2 covers bytes 20 to 39; the second handle can lock them, so the browse holds no lock
    // after the refused write.
    EXPECT_EQ(other.Handle().LockRange(20, 20), 0) << "the lock is released after a conflict";
    other.Handle().UnlockRange(20, 20);
    // With the value on file as old value the write goes through and returns 0.
    EXPECT_EQ(WriteFieldChecked(s, 2, 1, "ADELA     ", "ADELKA    "), 0);
    EXPECT_EQ(FileRecord(f, 2), TBrowseFixture::Record("ADELKA", "Praha"));
    EXPECT_EQ(other.Handle().LockRange(20, 20), 0) << "and after a write";
    other.Close();
    CloseBrowse(*f.header);
}

TEST(BrowseEdit, EditModeInTheWindowReportsAConflict)
{
    TBrowseFixture f(Names());
    // Name column editable, so Shift+Insert opens the editor on row 2, ADAM.
    BrowseColumnDefine(f.columns, 1, QStringLiteral("ed=true"), 1);
    base::TDataFile other;
    quint32 count = 0;
    base::OpenDataFile(other, f.dir.File(QStringLiteral("data.dat")), 20, count);
    qint32 recordNo = 2;
    bool editing = false;
    f.Run(recordNo, [&](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_Insert, Qt::ShiftModifier);
        editing = form.EditMode();
        ASSERT_TRUE(form.Editor()->isVisible());
        // Another station changes the name while it is being edited.
        base::WriteRecord(other, 2, TBrowseFixture::Record("ADELA", "Praha").constData());
        form.Editor()->setText(QStringLiteral("ADAMEK"));
        // Return tries to store ADAMEK over a field that now holds ADELA: the write is refused, a
        // box is shown and the editor gets the file's value.
        QTest::keyClick(form.Editor(), Qt::Key_Return);
        EXPECT_EQ(form.Editor()->text().trimmed(), QStringLiteral("ADELA")) << "the editor shows their value";
        form.Editor()->setText(QStringLiteral("ADELKA"));
        // The file ends with ADELKA, so the test expects leaving the editor with Escape to store
        // its text.
        QTest::keyClick(form.Editor(), Qt::Key_Escape);
        EXPECT_FALSE(form.EditMode());
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_TRUE(editing);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("Z jiného pracoviště byla provedena změna tohoto údaje.")));
    EXPECT_EQ(FileRecord(f, 2), TBrowseFixture::Record("ADELKA", "Praha"));
    other.Close();
}

TEST(BrowseColumns, DisplayOfRightAlignedTailAndDates)
{
    TBrowseWork s;
    TBrowseColumn c;
    c.LN = 8;
    c.LS = 5;
    c.LF = true;
    c.FR = 2;
    c.FieldOffset = 1;
    s.Table = {c};
    s.RecordBuffer = "12345678\r\n";
    QByteArray text;
    // The length is passed as the text length plus 127: six zeros come back padded to 8
    // characters, 120326 gets a dot after each pair, and a length of 6 gives blanks.
    DateColumnText("000000", 8 + 127, false, text);
    EXPECT_EQ(text, QByteArray("000000  "));
    DateColumnText("120326", 8 + 127, false, text);
    EXPECT_EQ(text, QByteArray("12.03.26"));
    DateColumnText("120326", 6 + 127, false, text);
    EXPECT_EQ(text, QByteArray("      ")) << "only a length of 8 is a date text";

    // One record; column 1 redefined as 8 long with 5 shown, lf=true and fr=2.
    TBrowseFixture f({TBrowseFixture::Record("12345678", "x")});
    BrowseColumnDefine(f.columns, 1, QStringLiteral("ln=8 ls=5 lf=true fr=2"), 1);
    ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1));
    FillRow(0, 1);
    EXPECT_EQ(CellText(*f.header->State, 1, 1, 0), QStringLiteral("45678")) << "the field's characters 4 to 8";
    CloseBrowse(*f.header);
}

TEST(BrowseColumns, SearchColumnCyclingEndsWithoutSearchableColumns)
{
    TBrowseFixture f(Names());
    ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1));
    TBrowseWork& s = *f.header->State;
    s.FirstScrollColumn = 1;
    s.LastVisibleColumn = 2;
    // The letter t steps through the columns from FirstScrollColumn to LastVisibleColumn, wrapping
    // from 2 back to 1.
    BrowseCycleSearchColumn(s, 't');
    EXPECT_EQ(s.CurrentColumn, 2);
    BrowseCycleSearchColumn(s, 't');
    EXPECT_EQ(s.CurrentColumn, 1);
    // HID 1 on both columns leaves no column to search.
    s.Column(1).HID = 1;
    s.Column(2).HID = 1;
    BrowseCycleSearchColumn(s, 's'); // nothing to search: ends, the column stays
    EXPECT_EQ(s.CurrentColumn, 1);
    CloseBrowse(*f.header);
}

TEST(BrowseColumns, ReorderNeedsAPermutation)
{
    std::vector<TBrowseColumn> columns(3);
    const std::vector<int> ids{2, 3, 1};
    // NS is set to the identifier, so the order after sorting can be read from NS.
    for (size_t i = 0; i < 3; ++i) {
        columns[i].ColumnId = quint8(ids[i]);
        columns[i].NS = QString::number(ids[i]);
    }
    // Sorts by identifier: the entry with identifier 1 comes first.
    ASSERT_TRUE(BrowseReorderColumns(columns));
    EXPECT_EQ(columns[0].NS, QStringLiteral("1"));
    EXPECT_EQ(columns[2].NS, QStringLiteral("3"));
    columns[1].ColumnId = 1; // duplicate
    // A repeated identifier is refused and the order from the previous sort stays.
    EXPECT_FALSE(BrowseReorderColumns(columns));
    EXPECT_EQ(columns[0].NS, QStringLiteral("1")) << "left as it was";
}
