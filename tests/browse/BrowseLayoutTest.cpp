// The layout file of a browse (".svb"): the slot written at the end of a
// run, byte for byte; a slot read back into the columns and the search
// state; damaged files and slots that change nothing; and the modeless run,
// which ends the browse when its window closes.
#include "BrowseFixture.h"

#include "browse/RaBrowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

// Packs a value as two bytes, low byte first, the order every number of a slot uses: Word(178)
// gives B2 00 and Word(300) gives 2C 01.
QByteArray Word(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

// A slot of the two-column fixture: header fields, then (LN, LS, FR, HID, id) per column.
QByteArray Slot(bool used, int search, bool enterDown, bool inside, int firstScroll, int lastVisible,
                const QByteArray& text, const std::vector<std::array<int, 5>>& columns, int version = 110)
{
    // Header by offset: 0-1 the marker ">>", 2-3 the version (110 unless a case passes another),
    // 4-5 the header length 178, 6-7 the column record length 26, 8-9 the column count; the single
    // bytes follow at 10 to 16, the two scroll words at 17 and 19, three zero words at 21 to 26,
    // the text length at 27 and the text from 28.
    QByteArray h = QByteArray(">>") + Word(version) + Word(178) + Word(26) + Word(int(columns.size()));
    h += char(used ? 1 : 0);
    h += char(search);
    h += char(0);
    h += char(enterDown ? 1 : 0);
    h += char(0);
    h += char(inside ? 1 : 0);
    h += char(0);
    h += Word(firstScroll) + Word(lastVisible) + Word(0) + Word(0) + Word(0);
    // A one-byte length before the text; even an 81-byte text ends at offset 109, inside the
    // 178-byte header.
    h += char(text.size()) + text;
    // Pads with zero bytes to 178, so column record i starts at 178 + 26 × i.
    h = h.leftJustified(178, '\0');
    for (const auto& c : columns) {
        // One column record: '|' then LN, LS, FR, HID and the identifier as single bytes at
        // offsets 0 to 5, zero-padded to 26; offset 5 is why a test below reads the first
        // identifier at 178 + 5.
        QByteArray r = QByteArray("|") + char(c[0]) + char(c[1]) + char(c[2]) + char(c[3]) + char(c[4]);
        h += r.leftJustified(26, '\0');
    }
    // Two columns give 178 + 2 × 26 = 230 bytes, the size of a one-slot file.
    return h;
}

QByteArray EmptySlot()
{
    // Keeps the fixed prefix with the used byte at 0 and zeroes both column records, '|' markers
    // included (52 = 2 × 26).
    return Slot(false, 0, false, false, 0, 0, QByteArray(), {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})
        .replace(178, 52, QByteArray(52, '\0'));
}

// Like the fixture's Run, but through BrowseRun with a layout; onShown is called with no null
// check, so callers must pass one.
bool RunWithLayout(TBrowseFixture& f, const TBrowseLayout& layout, qint32& recordNo,
                   std::function<void(TBrowForm&)> onShown)
{
    f.source.OnFbrow = [&, onShown](QObject*) {
        if (TBrowForm* form = f.source.CurrentWindow())
            onShown(*form);
    };
    // The third argument true makes the run modal; 2 is the column count of the fixture's table.
    return BrowseRun(nullptr, f.source, true, layout, QString(), QString(), QStringLiteral("Test"), *f.header,
                     f.columns, 2, &f.record, recordNo);
}

} // namespace

// Slot 2 of a file that does not exist yet: the run writes an empty slot 1 first, so that slot 2
// starts at byte 230.
TEST(BrowseLayout, TheSlotIsWrittenAtTheEndOfTheRunWithEmptySlotsBeforeIt)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    const TBrowseLayout layout{f.dir.File(QStringLiteral("tvar")), 2, {}};
    qint32 recordNo = 1;
    RunWithLayout(f, layout, recordNo, [&](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_B); // BEDRICH
        QTest::keyClick(&form.Grid(), Qt::Key_Down); // the text becomes the last search text
        QTest::keyClick(&form.Grid(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    // Used, search column 2, text B, first scrolled column 1 and last visible 2, and both columns
    // in their defined order, the name with FR 1 from fr=1.
    const QByteArray expected =
        EmptySlot() + Slot(true, 2, false, false, 1, 2, "B", {{10, 10, 1, 0, 1}, {8, 8, 0, 0, 2}});
    // Compared as spaced hex text so that a failure shows which byte differs.
    EXPECT_EQ(f.dir.Read(QStringLiteral("tvar.svb")).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(BrowseLayout, ASlotIsReadBackIntoColumnsAndSearch)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    // The town first with 5 characters shown; the name's saved length no
    // longer matches its field, so its shown length stays.
    f.dir.Write(QStringLiteral("tvar.svb"),
                Slot(true, 1, true, false, 1, 2, "BR", {{8, 5, 0, 0, 2}, {9, 4, 1, 0, 1}}));
    int readCalls = 0;
    TBrowseLayout layout{f.dir.File(QStringLiteral("tvar")), 1, {}};
    // Proc gets direction 1 when the slot is read and another value when it is written; its header
    // is the 178-byte slot header, so byte 12 set here lands at offset 12 of slot 1 in the file.
    layout.Proc = [&](int direction, QByteArray& header, QByteArray&) {
        if (direction == 1)
            ++readCalls;
        else
            header[12] = char(7); // the caller's own byte goes into the file
    };
    qint32 recordNo = 1;
    std::vector<int> ids, shown;
    int search = 0;
    bool enterDown = false;
    QString last, firstCell;
    RunWithLayout(f, layout, recordNo, [&](TBrowForm& form) {
        // Table holds the columns in their shown order once the slot is applied, so the
        // identifiers come out 2 then 1.
        for (const TBrowseColumn& c : form.State()->Table) {
            ids.push_back(c.ColumnId);
            shown.push_back(c.LS);
        }
        search = form.State()->CurrentColumn;
        enterDown = form.State()->EnterDown;
        last = form.State()->LastReplaceText;
        // Rows are filled before CellText reads them; the top row is DAVID, the first record,
        // whose town is now in column 1.
        form.Grid().LoadVisibleRows();
        firstCell = CellText(*form.State(), form.Grid().TopRow(), 1, 0).trimmed();
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(readCalls, 1);
    EXPECT_EQ(ids, (std::vector<int>{2, 1}));
    EXPECT_EQ(shown, (std::vector<int>{5, 10}));
    EXPECT_EQ(search, 1);
    EXPECT_TRUE(enterDown);
    EXPECT_EQ(last, QStringLiteral("BR"));
    EXPECT_EQ(firstCell, QStringLiteral("Brno")) << "the town is the first column now";
    const QByteArray file = f.dir.Read(QStringLiteral("tvar.svb"));
    // Still one slot: slot 1 was rewritten in place.
    ASSERT_EQ(file.size(), 230);
    EXPECT_EQ(quint8(file.at(12)), 7);
    EXPECT_EQ(quint8(file.at(178 + 5)), 2) << "the columns are written in their order";
}

TEST(BrowseLayout, DamagedFilesAndSlotsChangeNothing)
{
    // Taking swapped would put the town first with 5 characters shown, so each check below tells
    // whether a slot was applied.
    const std::vector<std::array<int, 5>> swapped{{8, 5, 0, 0, 2}, {10, 4, 1, 0, 1}};
    const QByteArray good = Slot(true, 2, true, true, 2, 2, "BR", swapped);
    struct TCase {
        const char* what;
        QByteArray file;
        int slot;
    };
    // Each case differs in one point: version 111 instead of 110, one column record instead of
    // two, 231 bytes that are no multiple of 230, slot 1 empty with good in slot 2, slot 2 of a
    // one-slot file, a repeated identifier, identifier 0, search column 0, first scrolled column 3
    // of 2 columns, and an 81-byte text.
    const std::vector<TCase> cases{
        {"another version", Slot(true, 2, true, true, 2, 2, "BR", swapped, 111), 1},
        {"another column count", Slot(true, 1, true, true, 1, 1, "BR", {{8, 5, 0, 0, 1}}), 1},
        {"no whole number of slots", good + "x", 1},
        {"an empty slot", EmptySlot() + good, 1},
        {"a slot past the end", good, 2},
        {"identifiers that are no permutation", Slot(true, 2, true, true, 2, 2, "BR", {{8, 5, 0, 0, 2}, {10, 4, 1, 0, 2}}), 1},
        {"an identifier of 0", Slot(true, 2, true, true, 2, 2, "BR", {{8, 5, 0, 0, 0}, {10, 4, 1, 0, 1}}), 1},
        {"search column 0", Slot(true, 0, true, true, 2, 2, "BR", swapped), 1},
        {"first column past the count", Slot(true, 2, true, true, 3, 2, "BR", swapped), 1},
        {"a text longer than 80", Slot(true, 2, true, true, 2, 2, QByteArray(81, 'A'), swapped).left(230), 1},
    };
    for (const TCase& c : cases) {
        // A fresh fixture, and so a fresh folder and header, for each case.
        TBrowseFixture f(TBrowseFixture::FourNames());
        f.dir.Write(QStringLiteral("tvar.svb"), c.file);
        const TBrowseLayout layout{f.dir.File(QStringLiteral("tvar")), quint16(c.slot), {}};
        // PrepareBrowse opens the browse without a window; the values checked are the fixture's
        // defaults: name first, town LS 8, search column 1, Enter-down off and no text.
        ASSERT_TRUE(PrepareBrowse(*f.header, f.columns, 2, 1, layout)) << c.what;
        const TBrowseWork& s = *f.header->State;
        EXPECT_EQ(s.Table[0].ColumnId, 1) << c.what;
        EXPECT_EQ(s.Table[1].LS, 8) << c.what;
        EXPECT_EQ(s.CurrentColumn, 1) << c.what;
        EXPECT_FALSE(s.EnterDown) << c.what;
        EXPECT_TRUE(s.LastReplaceText.isEmpty()) << c.what;
        CloseBrowse(*f.header);
        EXPECT_EQ(f.dir.Read(QStringLiteral("tvar.svb")), c.file) << c.what << ": a browse that never showed writes nothing";
    }
}

TEST(BrowseLayout, AModelessRunReturnsAtOnceAndItsWindowEndsTheBrowse)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    const TBrowseLayout layout{f.dir.File(QStringLiteral("tvar")), 1, {}};
    qint32 recordNo = 1;
    // With false the window is shown and BrowseRun comes back at once, giving false.
    const bool chosen = BrowseRun(nullptr, f.source, false, layout, QString(), QString(), QStringLiteral("Test"),
                                  *f.header, f.columns, 2, &f.record, recordNo);
    EXPECT_FALSE(chosen);
    TBrowForm* form = f.source.CurrentWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    ASSERT_TRUE(f.header->State);
    EXPECT_EQ(f.source.Nesting, 1);
    // The modeless window is made active and given a moment before keys are sent to its grid.
    QApplication::setActiveWindow(form);
    QTest::qWait(20);
    // CYRIL is the third record of FourNames, so the letter moves the cursor to row 3.
    QTest::keyClick(&form->Grid(), Qt::Key_C); // CYRIL
    EXPECT_EQ(form->Grid().Row(), 3);
    QTest::keyClick(&form->Grid(), Qt::Key_Return);
    // Return ends the browse through the window; pending events run before State, Nesting and the
    // file are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(f.header->State) << "the browse ended with its window";
    EXPECT_EQ(f.source.Nesting, 0);
    EXPECT_EQ(f.dir.Read(QStringLiteral("tvar.svb")).size(), 230) << "the layout is kept at the end of the run";
    EXPECT_EQ(recordNo, 1) << "a modeless run gives nothing back through its arguments";
}

TEST(BrowseLayout, AModelessWindowClosedByItsBoxKeepsAKeptStateAndTheCallersRecord)
{
    TBrowseFixture f(TBrowseFixture::FourNames(), QStringLiteral("ozn=true vyh=1 svs=true"));
    f.record = "caller's record";
    // Row 2 is ADAM, the row Insert marks below.
    qint32 recordNo = 2;
    BrowseRun(nullptr, f.source, false, TBrowseLayout{}, QString(), QString(), QStringLiteral("Test"), *f.header,
              f.columns, 2, &f.record, recordNo);
    TBrowForm* form = f.source.CurrentWindow();
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(form);
    QTest::qWait(20);
    QTest::keyClick(&form->Grid(), Qt::Key_Insert); // ADAM marked
    // Closed by the window itself, not by a key, so no row is chosen: the record buffer and
    // recordNo keep the caller's values.
    form->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(f.header->State) << "svs keeps the working block";
    EXPECT_EQ(f.header->State->MarkCount, 1);
    EXPECT_EQ(f.header->State->UseCount, 0);
    EXPECT_EQ(f.source.Nesting, 0);
    EXPECT_EQ(f.record, QByteArray("caller's record"));
    EXPECT_EQ(recordNo, 2);
}

TEST(BrowseLayout, TheWindowTakesTheFrozenColumnsAndTheFirstScrolledColumnOfTheSlot)
{
    // Three wide columns, so that the window cannot show them all.
    const auto prepare = [](TBrowseFixture& f) {
        // The fixture's two columns are replaced by three; column 3 shows one character from
        // offset 1, the name's first letter.
        f.columns.clear();
        BrowseColumnsAlloc(f.columns, 3);
        BrowseColumnDefine(f.columns, 1, QStringLiteral("ns=\"Jméno\" ln=10"), 1);
        BrowseColumnDefine(f.columns, 2, QStringLiteral("ns=\"Obec\" ln=8 ls=60"), 11);
        BrowseColumnDefine(f.columns, 3, QStringLiteral("ns=\"Písmeno\" ln=1 ls=60"), 1);
    };
    // Column records that match the three defined columns, identifiers 1 to 3 in order, so the
    // slot is accepted.
    const std::vector<std::array<int, 5>> columns{{10, 10, 0, 0, 1}, {8, 60, 0, 0, 2}, {1, 60, 0, 0, 3}};
    const QByteArray slot =
        Slot(true, 1, false, false, 3, 3, QByteArray(), columns).replace(21, 4, Word(1) + Word(1));
    const struct {
        bool withLayout;
        int frozen, left;
    } rows[] = {{false, 0, 0}, {true, 1, 2}};
    for (const auto& row : rows) {
        TBrowseFixture f(TBrowseFixture::FourNames());
        prepare(f);
        TBrowseLayout layout;
        if (row.withLayout) {
            f.dir.Write(QStringLiteral("tvar.svb"), slot);
            layout.File = f.dir.File(QStringLiteral("tvar"));
        }
        int frozen = -1, left = -1, firstScroll = 0;
        // Reads the grid while the window is up, then ends the modal run with Escape.
        f.source.OnFbrow = [&](QObject*) {
            TBrowForm* form = f.source.CurrentWindow();
            frozen = form->Grid().FixedCols();
            left = form->Grid().LeftCol();
            firstScroll = form->State()->FirstScrollColumn;
            QTest::keyClick(&form->Grid(), Qt::Key_Escape);
        };
        qint32 recordNo = 1;
        BrowseRun(nullptr, f.source, true, layout, QString(), QString(), QStringLiteral("Test"), *f.header, f.columns,
                  3, &f.record, recordNo);
        EXPECT_EQ(frozen, row.frozen) << row.withLayout;
        EXPECT_EQ(left, row.left) << row.withLayout;
        if (row.withLayout) {
            EXPECT_EQ(firstScroll, 3);
        }
    }
}
