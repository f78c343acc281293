/*
 * Tests the browse record search: SearchText scans a record file from a start position, forward or
 * backward, wrapping round the file, and returns the position of the first record whose searched
 * field matches the typed text, or 0. Matching ignores case and covers Czech letters. The fixture
 * saves the search's process-wide settings in its constructor, resets them, and restores them in
 * its destructor, so each test may change them freely. Open writes 20-byte records and makes their
 * key the current key. Other tests cover key entry modes, hooks, searching all columns, an Esc
 * interruption, the choice between block and record-by-record reading, waits on locked records,
 * and Sorarr.
 */
#include "KeyFixture.h"

#include "base/RaBrowseState.h"
#include "base/RaCodePage.h"
#include "base/RaRecSearch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace base;
using namespace key_testing;
using testing_support::TProgramEnded;

namespace {

// The search's process-wide settings, put back after each test.
class RecSearchTest : public ::testing::Test
{
protected:
    RecSearchTest()
        : m_settings(BrowseSearchSettings), m_mode(SearchMode), m_fieldPos(SearchFieldPos), m_key(CurrentKey),
          m_readAhead(ReadAheadEnabled)
    {
        // Each test starts from default settings with mode 1 and field position 1, whatever an
        // earlier test left behind.
        BrowseSearchSettings = TBrowseSearchSettings{};
        SearchMode = 1;
        SearchFieldPos = 1;
    }
    ~RecSearchTest() override
    {
        BrowseSearchSettings = m_settings;
        SearchMode = m_mode;
        SearchFieldPos = m_fieldPos;
        // The hooks are not saved by the constructor, so they are cleared rather than restored;
        // tests that set a hook rely on this.
        SearchTextHook = nullptr;
        SearchRecordHook = nullptr;
        // Open points CurrentKey at this fixture's own key, which is destroyed right after this
        // body runs, so the old pointer has to be back in place by then.
        CurrentKey = m_key;
        ReadAheadEnabled = m_readAhead;
    }

    // A record file of 20-byte records (fields at 1 and 8) and its key over
    // the first field, made the current key.
    void Open(const std::vector<QByteArray>& records)
    {
        QByteArray bytes;
        for (const QByteArray& r : records)
            bytes += r.leftJustified(18, ' ', true) + "\r\n";
        OpenFile(file, env.WriteFile("a.dat", bytes), 20);
        LoadKey(file, key, 1, 7, 8, 5);
        CurrentKey = &key;
        // The searched field is 7 bytes wide, so a text longer than 7 bytes can never match (the
        // "BRAVURAX" row).
        BrowseSearchSettings.FieldWidth = 7;
    }

    TKeyEnvironment env;
    TDataFile file;
    TKeyedFile key;

private:
    TBrowseSearchSettings m_settings;
    quint16 m_mode;
    quint16 m_fieldPos;
    TKeyedFile* m_key;
    bool m_readAhead;
};

} // namespace

// Traces: forward from 4 for "CHARLIE" checks rows 4, 5 and 6, then wraps to 1, 2 and 3, and finds
// 3. Backward from 3 for "ECHO" checks 3, 2 and 1, then wraps to 6 and 5, and finds 5.
TEST_F(RecSearchTest, PassesWrapAroundInBothDirections)
{
    Open({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "BRAVURA"});
    struct Row {
        const char* why;
        bool forward;
        qint32 start;
        const char* text;
        qint32 found;
    } rows[] = {
        {"a match at the start counts", true, 2, "BRAV", 2},
        {"forward to a later row", true, 3, "BRAV", 6},
        {"only the row before the start: wrap-around", true, 4, "CHARLIE", 3},
        {"only the row before the start", true, 4, "alfa", 1},
        {"backward to an earlier row", false, 5, "BRAV", 2},
        {"backward wrap-around", false, 3, "ECHO", 5},
        {"not a prefix", true, 1, "RAVO", 0},
        {"longer than the field", true, 1, "BRAVURAX", 0},
    };
    // Every row must give the same answer with read-ahead off and on.
    for (const bool readAhead : {false, true}) {
        ReadAheadEnabled = readAhead;
        for (const Row& r : rows) {
            BrowseSearchSettings.Forward = r.forward;
            EXPECT_EQ(SearchText(r.start, r.text), r.found) << r.why << " read-ahead " << readAhead;
        }
    }
    EXPECT_TRUE(BrowseSearchUsed);
    // The search changes NoRefresh on the key while it runs and must leave it at 0 afterwards.
    EXPECT_EQ(key.NoRefresh, 0) << "put back after the search";
}

TEST_F(RecSearchTest, CzechLettersCompareWithoutCase)
{
    Open({ToCp1250(QStringLiteral("ŠVEC")), ToCp1250(QStringLiteral("ŽLUŤOUČ")), ToCp1250(QStringLiteral("ČERNÝ"))});
    EXPECT_EQ(SearchText(1, ToCp1250(QStringLiteral("žluť"))), 2);
    EXPECT_EQ(SearchText(1, ToCp1250(QStringLiteral("černý"))), 3);
    // Case is ignored, but accents are not, so "cerny" misses "ČERNÝ".
    EXPECT_EQ(SearchText(1, ToCp1250(QStringLiteral("cerny"))), 0) << "accents count";
}

// Anywhere matches inside the field, not only at its start. HitOffset is the byte offset of the
// hit, and "AB AB" has hits at 0 and 3. With Continue set, a search from the same row moves past
// the last hit; after the final hit it goes round the file back to offset 0.
TEST_F(RecSearchTest, AnywhereFindsTwoHitsInOneRowOneAfterTheOther)
{
    Open({"XX", "AB AB", "XX"});
    BrowseSearchSettings.Anywhere = true;
    EXPECT_EQ(SearchText(1, "ab"), 2);
    EXPECT_EQ(BrowseSearchSettings.HitOffset, 0);
    BrowseSearchSettings.Continue = true;
    EXPECT_EQ(SearchText(2, "ab"), 2);
    EXPECT_EQ(BrowseSearchSettings.HitOffset, 3);
    EXPECT_EQ(SearchText(2, "ab"), 2) << "round the file back to the first hit of the row";
    EXPECT_EQ(BrowseSearchSettings.HitOffset, 0);

    BrowseSearchSettings.Forward = false;
    EXPECT_EQ(SearchText(2, "ab"), 2);
    EXPECT_EQ(BrowseSearchSettings.HitOffset, 3) << "backwards: the last hit of the row first";
}

TEST_F(RecSearchTest, KeyEntryModesAndKeyOrder)
{
    Open({"NOVAK  12345", "ADAM   99999", "NOVY   12000"});
    SearchMode = 12;
    // Key order is ADAM, NOVAK, NOVY, so the first "NOV" in that order is NOVAK, at key position
    // 2.
    EXPECT_EQ(SearchText(1, "NOV"), 2) << "positions of the key: ADAM, NOVAK, NOVY";
    SearchMode = 22;
    EXPECT_EQ(SearchText(1, "120"), 3);
    SearchMode = 104;
    EXPECT_EQ(SearchText(1, "K"), 2) << "from position 5 of the entry";
    SearchMode = 2;
    SearchFieldPos = 8;
    BrowseSearchSettings.FieldWidth = 5;
    EXPECT_EQ(SearchText(1, "99"), 1) << "records through the key";
    // The hook maps position p to record 4 - p. Position 1 gives record 3 (12000, no match) and
    // position 2 gives record 2 (99999), so the answer is 2.
    SearchRecordHook = [](qint32 position) { return quint32(4 - position); };
    EXPECT_EQ(SearchText(1, "99"), 2) << "the hook maps positions to records";
}

TEST_F(RecSearchTest, LeftAlignAndTextHook)
{
    Open({"      7", "     42", "    421"});
    // Leading spaces are skipped, so "42" is a prefix of "     42". Row 2 comes before row 3
    // ("421").
    BrowseSearchSettings.LeftAlign = true;
    EXPECT_EQ(SearchText(1, "42"), 2);
    BrowseSearchSettings.LeftAlign = false;
    EXPECT_EQ(SearchText(1, "42"), 0);
    // The hook builds the compared text itself. Row 2 becomes "42!", which does not start with
    // "421!", so only row 3 matches.
    SearchTextHook = [](const QByteArray& data, int width, bool, QByteArray& text) {
        text = data.left(width).trimmed() + "!";
    };
    EXPECT_EQ(SearchText(1, "421!"), 3);
}

TEST_F(RecSearchTest, AllColumnsReportsTheColumnOfTheHit)
{
    Open({"ALFA   XRAY", "BRAVO  YANKEE", "CHARLIEZULU"});
    TBrowseState state;
    // The second member of each column is its field position: picking column 2 sets SearchFieldPos
    // to 8.
    state.Columns = {{7, 1, nullptr}, {5, 8, nullptr}};
    BrowseSearchSettings.State = &state;
    BrowseSetSearchColumn();
    SearchAllColumns = 1;
    // An all-columns hit moves the current column to the column of the hit, sets that column's
    // field position, and clears SearchAllColumns.
    EXPECT_EQ(SearchText(1, "YANK"), 2);
    EXPECT_EQ(state.CurrentColumn, 2);
    EXPECT_EQ(SearchFieldPos, 8);
    EXPECT_EQ(SearchAllColumns, 0);

    state.CurrentColumn = 1;
    BrowseSetSearchColumn();
    BrowseSearchSettings.HitOffset = 4;
    // ZULU lies in column 2, so a search of column 1 alone finds nothing, and a miss leaves
    // HitOffset as it was.
    EXPECT_EQ(SearchText(1, "ZULU"), 0) << "column 1 alone";
    EXPECT_EQ(state.CurrentColumn, 1);
    EXPECT_EQ(BrowseSearchSettings.HitOffset, 4);
}

TEST_F(RecSearchTest, EscEndsALongSearchWithoutAPosition)
{
    TBrowseState state;
    state.RowCount = 5000;
    state.RecordLength = 10;
    int fetched = 0;
    // With no current key, rows come only from RowFetch. Key 27 (Esc) is pressed on the 600th
    // fetch, and fewer than 1,000 fetches prove the search stopped early.
    state.RowFetch = [&](qint32, QByteArray& data, int) {
        if (++fetched == 600)
            env.ui.PressKey(27);
        data = "nothing   ";
    };
    BrowseSearchSettings.State = &state;
    BrowseSearchSettings.FieldWidth = 8;
    SearchMode = 3;
    CurrentKey = nullptr;
    EXPECT_EQ(SearchText(1, "q"), 0);
    EXPECT_LT(fetched, 1000);
    ASSERT_FALSE(env.ui.panelsShown.isEmpty());
    EXPECT_TRUE(env.ui.panelsShown.first().startsWith(QStringLiteral("Vyhledávám řetězec \"q\"|Přerušení ")));
    EXPECT_TRUE(env.ui.panelsShown.first().endsWith(QStringLiteral(" stisk <ESC>")));
    // The progress panel shown during the search must be closed again.
    EXPECT_EQ(env.ui.openPanels, 0);
}

// BrowseKeyOrderSequential answers true when the key must be read record by record. It answers
// false when records can be read in blocks: when key order follows record order, or when all
// records fit in one window. BrowseOrderState stores the answer as 1 (one by one) or 2 (blocks).
TEST_F(RecSearchTest, KeyOrderIsReadRecordByRecordOnlyWhenNeighboursLieApart)
{
    std::vector<QByteArray> inOrder;
    for (int i = 0; i < 20000; ++i)
        inOrder.push_back("K" + QByteArray::number(i).rightJustified(6, '0'));
    struct Row {
        const char* why;
        std::vector<QByteArray> keys;
        bool oneByOne;
    } rows[] = {
        {"key order is record order: blocks", inOrder, false},
        {"scattered: one by one", NumberedKeys(20000), true},
        {"fits in one window: blocks", std::vector<QByteArray>(inOrder.begin(), inOrder.begin() + 100), false},
    };
    const bool savedReadAhead = ReadAheadEnabled;
    ReadAheadEnabled = true;
    SearchMode = 2;
    SearchRecordHook = [](qint32 position) { return quint32(position); };
    for (const Row& r : rows) {
        // Each row gets its own environment and file, so the answers stored in one key do not
        // carry over to the next.
        TKeyEnvironment local;
        TDataFile f;
        OpenFile(f, local.WriteFile("k.dat", Records(r.keys, 20)), 20);
        TKeyedFile k;
        LoadKey(f, k, 1, 7, 0, 0);
        EXPECT_EQ(BrowseKeyOrderSequential(k), r.oneByOne) << r.why;
        EXPECT_EQ(k.BrowseOrderState, r.oneByOne ? 1 : 2) << r.why;
        EXPECT_EQ(k.NoRefresh, 0) << r.why;
    }
    ReadAheadEnabled = savedReadAhead;
    SearchRecordHook = nullptr;
}

TEST_F(RecSearchTest, KeyOrderAnswersYesWhileReadAheadIsOffAndKeepsTheAnswer)
{
    const bool savedReadAhead = ReadAheadEnabled;
    ReadAheadEnabled = false;
    TDataFile f;
    OpenFile(f, env.WriteFile("k.dat", Records({"A", "B"}, 20)), 20);
    TKeyedFile k;
    LoadKey(f, k, 1, 1, 0, 0);
    EXPECT_TRUE(BrowseKeyOrderSequential(k));
    EXPECT_EQ(k.BrowseOrderState, 1);
    ReadAheadEnabled = true;
    // Once BrowseOrderState is set, it is returned as it stands, even though read-ahead is now on.
    EXPECT_TRUE(BrowseKeyOrderSequential(k)) << "the stored answer, without looking at the key";
    ReadAheadEnabled = savedReadAhead;
}

namespace {

// The times this thread went to sleep so far (its voluntary context
// switches): a try at a range another station has locked sleeps between
// its attempts, so this counts the waits without a clock.
long ThreadSleeps()
{
    rusage usage{};
    // RUSAGE_THREAD is Linux-specific; ru_nvcsw counts the voluntary context switches of the
    // calling thread only.
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

TEST_F(RecSearchTest, ARecordLockedRightAfterTheHitCostsNoWait)
{
    // 5,000 records of 20 bytes: the first 3,276 fill one block of records
    // read at once; one hit deep inside it
    std::vector<QByteArray> records(5000, QByteArray("nothing"));
    // Index 1999 is record 2000. The forward search locks record 2001, just past that hit; the
    // backward search from 3276 locks record 1199, just before hit 1200.
    records[1999] = "HIT 2000";
    records[1199] = "HIT 1200";
    Open(records);
    TDataFile other; // another station
    // A second open of the same file gives a separate handle, so its lock conflicts with the
    // search's reads as another station's lock would.
    OpenFile(other, file.Name, 20);
    struct Row {
        const char* why;
        bool forward;
        qint32 start;
        const char* text;
        qint32 hit;
        quint32 locked;
    } rows[] = {{"forward, the record after the hit", true, 1, "HIT 2", 2000, 2001},
                {"backward, the record before the hit", false, 3276, "HIT 1", 1200, 1199}};
    for (const Row& r : rows) {
        BrowseSearchSettings.Forward = r.forward;
        const long free0 = ThreadSleeps();
        EXPECT_EQ(SearchText(r.start, r.text), r.hit) << r.why;
        // Sleeps of the unlocked run, used as a baseline so that unrelated context switches do not
        // fail the check.
        const long free = ThreadSleeps() - free0;
        ASSERT_TRUE(LockRecord(other, r.locked, 20)) << r.why;
        const long locked0 = ThreadSleeps();
        EXPECT_EQ(SearchText(r.start, r.text), r.hit) << r.why;
        const long locked = ThreadSleeps() - locked0;
        UnlockRecord(other, r.locked, 20);
        // the block is tried once (its attempts sleep some tens of times),
        // not again for each of the records before the hit
        EXPECT_LT(locked, free + 100) << r.why;
    }
    other.Close();
}

TEST(SorarrTest, SortsRecordsByTheirBytes)
{
    QByteArray records = QByteArray("ccc      \n") + QByteArray("\xE1" "aa      \n") + QByteArray("aab      \n");
    // Records are compared as unsigned bytes, so byte 0xE1 sorts after 'c'.
    Sorarr(records.data(), 10, 3);
    EXPECT_EQ(records, QByteArray("aab      \n") + QByteArray("ccc      \n") + QByteArray("\xE1" "aa      \n"));
    Sorarr(records.data(), 10, 1);

    testing_support::TScriptedUi ui;
    // Two records of 201 bytes, one over the 200-byte limit, so Sorarr shows a box and ends the
    // program.
    QByteArray wide(402, 'x');
    EXPECT_THROW(Sorarr(wide.data(), 201, 2), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Sorarr -- délka věty je 201.")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Smí být maximálně 200!")));
}

TEST_F(RecSearchTest, ManyRecordsAreFoundAsAPlainScanFindsThem)
{
    // 10,000 records: several blocks of records read at once
    std::vector<QByteArray> records;
    for (int i = 1; i <= 10000; ++i)
        records.push_back(QByteArray::number(i * 7919 % 10007).rightJustified(7, '0')
                          + (i % 3 ? " x" : " Žluťoučký"));
    Open(records);
    const auto plainScan = [&](qint32 start, const QByteArray& text, bool forward) {
        const auto hit = [&](qint32 r) {
            const QByteArray field = records[size_t(r - 1)].left(7); // the searched field
            return field.left(text.size()).toUpper() == text.toUpper();
        };
        const qint32 n = qint32(records.size());
        for (qint32 i = 0; i < n; ++i) {
            // Example of the wrap: forward from 9990, step i = 11 gives (9989 + 11) % 10000 + 1 =
            // 1. Backward from 3, step i = 3 gives (2 - 3 + 10000) % 10000 + 1 = 10000.
            const qint32 r = forward ? (start - 1 + i) % n + 1 : (start - 1 - i + n) % n + 1;
            if (hit(r))
                return r;
        }
        return 0;
    };
    struct Row {
        qint32 start;
        const char* text;
        bool forward;
    } rows[] = {{1, "00091", true}, {1, "0009", true}, {5000, "00012", true}, {9990, "00000", true},
                {10000, "01", false}, {3, "99", false}, {1, "1234567", true}, {1, "nic", true}};
    for (const bool readAhead : {false, true}) {
        ReadAheadEnabled = readAhead;
        for (const Row& r : rows) {
            BrowseSearchSettings.Forward = r.forward;
            EXPECT_EQ(SearchText(r.start, r.text), plainScan(r.start, r.text, r.forward))
                << r.text << " from " << r.start << (r.forward ? " forward" : " backward");
        }
    }

    // a record held by another station after the hit is not waited for
    TDataFile other;
    OpenFile(other, file.Name, 20);
    const qint32 target = plainScan(1, "00091", true);
    ASSERT_GT(target, 0);
    // Keeps target + 3 inside the file, so the lock falls on a real record within the reads that
    // follow the hit.
    ASSERT_LT(target, 9000);
    ASSERT_TRUE(LockRecord(other, quint32(target + 3), 20));
    BrowseSearchSettings.Forward = true;
    EXPECT_EQ(SearchText(1, "00091"), target);
    UnlockRecord(other, quint32(target + 3), 20);
    other.Close();
}
