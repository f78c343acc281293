/*
 * Checks that a key built over a record file follows the file as it changes. Records appended
 * outside the engine, by another handle or by another process, are taken in by the next search,
 * unless a refresh switch is holding them out. A file that shrank is built again, record numbers
 * that outgrow their width widen the key, and entries sorted in stay in order whether segments sit
 * in memory or in swap files. TKeyEnvironment gives each test its folder and engine settings, and
 * Walk against Expected compares every entry with its record number.
 */
#include "KeyFixture.h"

#include "base/RaBrowseState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace base;
using namespace key_testing;
using testing_support::TProgramEnded;

namespace {

// Returns the record number Findlkey finds for the value, or 0 when there is none; the position
// and segment it reports are dropped.
quint32 Find(TKeyedFile& key, const QByteArray& value)
{
    quint32 record = 0, position = 0, segment = 0;
    return Findlkey(record, key, value, position, segment);
}

} // namespace

TEST(KeyRefreshTest, RecordsAppendedByAnotherStationAreFoundByTheNextSearch)
{
    TKeyEnvironment env;
    std::vector<QByteArray> keys = {"E", "C", "A", "D", "B"};
    TDataFile f;
    // Records are ten bytes: the text padded to eight, then CR LF; the key is one byte long,
    // matching the length 1 given to Expected.
    OpenFile(f, env.WriteFile("a.dat", Records(keys, 10)), 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    // Cleared so the check below sees only what the refresh sets.
    BrowseKeyChanged = false;

    const std::vector<QByteArray> more = {"BB", "0", "Z"};
    env.Append("a.dat", Records(more, 10));
    keys.insert(keys.end(), more.begin(), more.end());
    // 0 is the seventh record: E C A D B, then BB, 0, Z.
    EXPECT_EQ(Find(key, "0"), 7u);
    EXPECT_EQ(key.RecCount, 8u);
    EXPECT_EQ(key.EntryCount, 8u);
    EXPECT_TRUE(BrowseKeyChanged);
    EXPECT_EQ(Find(key, "Z"), 8u);
    // With a one-byte key BB is keyed as B, so the two B entries follow each other by record
    // number, 5 then 6.
    EXPECT_EQ(Walk(key), Expected(keys, 1, false));
}

// A write of this process through another handle is found by the next search.
TEST(KeyRefreshTest, ARecordWrittenThroughAnotherHandleOfThisProcessIsFoundAtOnce)
{
    TKeyEnvironment env;
    const QString path = env.WriteFile("a.dat", Records({"B", "A"}, 10));
    TDataFile f;
    OpenFile(f, path, 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    ASSERT_EQ(Find(key, "A"), 2u); // the size was looked at just now

    TDataFile other;
    OpenFile(other, path, 10);
    // Record 3 is written through a second handle, past the end the key knows.
    WriteRecord(other, 3, Records({"C"}, 10).constData());
    EXPECT_EQ(Find(key, "C"), 3u);
}

// Another station is another process: a search made right after its append,
// however soon, finds the record; each search looks at the file itself.
class KeyAppendByAnotherProcessTest : public testing::TestWithParam<int>
{
};

TEST_P(KeyAppendByAnotherProcessTest, TheNextSearchFindsTheRecord)
{
    const int waitMicroseconds = GetParam();
    TKeyEnvironment env;
    const QString path = env.WriteFile("a.dat", Records({"B", "A"}, 10));
    TDataFile f;
    OpenFile(f, path, 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    // searches a moment before the append, so no look at the size is pending
    ASSERT_EQ(Find(key, "C"), 0u);

    for (const char* value : {"C", "D"}) {
        // A child process plays the other station; it appends one record after the count it opened
        // with.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TDataFile other;
            quint32 count = 0;
            OpenDataFile(other, path, 10, count);
            WriteRecord(other, count + 1, Records({value}, 10).constData());
            other.Close();
            // _exit ends the child without running exit handlers or static destructors, so nothing
            // of the parent's copied state is torn down in the child.
            _exit(0);
        }
        int status = 0;
        // The append has finished before the search starts; only the pause given by the parameter
        // varies.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (waitMicroseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds));
        EXPECT_NE(Find(key, value), 0u) << value << " after " << waitMicroseconds << " us";
    }
    EXPECT_EQ(Find(key, "C"), 3u);
    EXPECT_EQ(Find(key, "D"), 4u);
    EXPECT_EQ(Walk(key), Expected({"B", "A", "C", "D"}, 1, false));
}

INSTANTIATE_TEST_SUITE_P(AtOnceAfterOneAndTenMilliseconds, KeyAppendByAnotherProcessTest,
                         testing::Values(0, 1000, 10000));

TEST(KeyRefreshTest, RefreshOffHoldsAppendedRecordsBack)
{
    TKeyEnvironment env;
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records({"A", "B"}, 10)), 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    env.Append("a.dat", Records({"C"}, 10));
    {
        // While the guard holds refresh off, the appended C stays unseen.
        TKeyRefreshOffGuard off(true);
        EXPECT_EQ(Find(key, "C"), 0u);
    }
    // The key's own switch keeps it out as well; once both are clear, C is found as record 3.
    key.NoRefresh = 1;
    EXPECT_EQ(Find(key, "C"), 0u);
    key.NoRefresh = 0;
    EXPECT_EQ(Find(key, "C"), 3u);
}

TEST(KeyRefreshTest, AFileThatShrankIsBuiltAgainInItsDirection)
{
    TKeyEnvironment env;
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records({"A", "B", "C", "D", "E"}, 10)), 10);
    TKeyedFile key;
    // The last argument true builds the key descending, and the check after the rebuild shows
    // Descending is kept.
    Load_Key(f, key, 1, 1, 0, 0, true);
    const std::vector<QByteArray> fewer = {"X", "M", "X"};
    env.WriteFile("a.dat", Records(fewer, 10));
    quint32 count = 0;
    EXPECT_TRUE(RefreshKey(key, count, false));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(key.Descending, 1);
    // Descending by text, then by record number: X of record 3, X of record 1, M of record 2.
    EXPECT_EQ(Walk(key), Expected(fewer, 1, true));
    // A second refresh with the file unchanged reports no change.
    EXPECT_FALSE(RefreshKey(key, count, false)) << "nothing changed since";
}

TEST(KeyRefreshTest, NoAppendBuildsTheKeyAgain)
{
    TKeyEnvironment env;
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records({"B", "A"}, 10)), 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    env.Append("a.dat", Records({"C"}, 10));
    quint32 count = 0;
    // With the third argument true the refresh builds the key anew; the walk must still hold all
    // three records in order.
    EXPECT_TRUE(RefreshKey(key, count, true));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Walk(key), Expected({"B", "A", "C"}, 1, false));
}

// 61,440 records get 2-byte record numbers, which hold up to 65,535.
TEST(KeyRefreshTest, RecordNumbersTooWideForTheKeyMakeItWider)
{
    TKeyEnvironment env;
    std::vector<QByteArray> keys = NumberedKeys(61440);
    TDataFile f;
    // Nine-byte records: a seven-character key, then CR LF.
    OpenFile(f, env.WriteFile("a.dat", Records(keys, 9)), 9);
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    ASSERT_EQ(key.RecNoWidth, 2);

    // 4,095 more records bring the count to 61,440 + 4,095 = 65,535, the largest 2-byte number.
    std::vector<QByteArray> appended(4095);
    for (size_t i = 0; i < appended.size(); ++i)
        appended[i] = "N" + QByteArray::number(qulonglong(i)).rightJustified(6, '0');
    env.Append("a.dat", Records(appended, 9));
    keys.insert(keys.end(), appended.begin(), appended.end());
    EXPECT_EQ(Find(key, appended.back()), 65535u);
    EXPECT_EQ(key.RecNoWidth, 2) << "65,535 still fits";

    env.Append("a.dat", Records({"A000000"}, 9));
    keys.push_back("A000000");
    EXPECT_EQ(Find(key, "A000000"), 65536u) << "not record 0, as 2 bytes would say";
    EXPECT_EQ(key.RecNoWidth, 3);
    QByteArray record(9, '\0');
    // A000000 sorts before every K and N key, so it sits at key position 1.
    EXPECT_EQ(ReadRecordAtKeyPos(key, 1, record.data()), 65536u);
    EXPECT_EQ(record, QByteArray("A000000\r\n"));
    EXPECT_EQ(Walk(key), Expected(keys, 7, false));
}

TEST(KeyRefreshTest, InsertionKeepsTheWholeKeyInOrder)
{
    struct Row {
        const char* why;
        int records;
        qint32 budget;
        bool descending;
    } rows[] = {
        {"one segment", 100, kEngineBudgetStart, false},
        {"segments in memory", 20000, kEngineBudgetStart, false},
        {"segments in memory, descending", 20000, kEngineBudgetStart, true},
        {"segments swapped", 30000, 100000, false},
    };
    for (const Row& r : rows) {
        TKeyEnvironment env;
        std::vector<QByteArray> keys = NumberedKeys(r.records);
        TDataFile f;
        OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
        // Set after the environment saved its value, so the environment puts it back.
        EngineBudget = r.budget;
        {
            TKeyedFile key;
            Load_Key(f, key, 1, 7, 0, 0, r.descending);
            std::vector<QByteArray> more = NumberedKeys(40, 999);
            more.push_back("A");
            more.push_back("Z");
            env.Append("a.dat", Records(more, 20));
            keys.insert(keys.end(), more.begin(), more.end());
            // Z is padded to the seven-byte key length; it is the last record appended.
            EXPECT_EQ(Find(key, "Z      "), quint32(keys.size())) << r.why;
            EXPECT_EQ(key.SortedWhole, 1) << r.why;
            EXPECT_EQ(Walk(key), Expected(keys, 7, r.descending)) << r.why;
            for (size_t i = 0; i < keys.size(); i += 211)
                EXPECT_NE(Find(key, keys[i].leftJustified(7, ' ')), 0u) << r.why;
        }
        // Once the key is gone, no swap file is left and the budget is back at the row's value.
        EXPECT_TRUE(env.SwapFiles().isEmpty()) << r.why;
        EXPECT_EQ(EngineBudget, r.budget) << r.why;
    }
}

// Appended entries of a swapped segment stay in the shared buffer until it
// is wanted for another segment: whatever takes the buffer over (a search in
// another key, a rebuild, a resort) must find them written.
TEST(KeyRefreshTest, ABatchOfAppendsGivesTheKeyARebuildGives)
{
    struct Row {
        const char* why;
        bool atTheEnd; // the appended keys sort after all others
        int appended;  // an entry sorted in before the end passes through every later segment
    } rows[] = {
        {"appended at the end of the order", true, 1500},
        {"appended all through the order", false, 300},
    };
    for (const Row& r : rows) {
        TKeyEnvironment env;
        std::vector<QByteArray> keys = NumberedKeys(30000);
        TDataFile f;
        OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
        // A small budget makes the key swap its segments, more than two of them as checked next.
        EngineBudget = 100000;
        TKeyedFile key, other;
        LoadKey(f, key, 1, 7, 0, 0);
        // A second key over the same file, from position 2 for six bytes, as its searches with
        // mid(1) show.
        LoadKey(f, other, 2, 6, 0, 0);
        ASSERT_GT(CountSwappedSegments(key), 2) << r.why;
        std::vector<QByteArray> more = NumberedKeys(r.appended, 4242);
        // A leading Z puts every appended key after all the K keys.
        if (r.atTheEnd)
            for (QByteArray& k : more)
                k[0] = 'Z';
        env.Append("a.dat", Records(more, 20));
        keys.insert(keys.end(), more.begin(), more.end());
        EXPECT_EQ(Find(key, more.back().leftJustified(7, ' ')), quint32(keys.size())) << r.why;
        EXPECT_EQ(key.EntryCount, keys.size()) << r.why;
        // the other key's segments go through the same buffer
        EXPECT_NE(Find(other, keys[17].mid(1).leftJustified(6, ' ')), 0u) << r.why;
        EXPECT_NE(Find(other, more[3].mid(1).leftJustified(6, ' ')), 0u) << r.why;
        TKeyedFile rebuilt;
        // A fresh key over the whole file is the reference the refreshed key must equal.
        LoadKey(f, rebuilt, 1, 7, 0, 0);
        const std::vector<TEntry> expected = Expected(keys, 7, false);
        EXPECT_EQ(Walk(rebuilt), expected) << r.why;
        EXPECT_EQ(Walk(key), expected) << r.why;
        for (size_t i = 0; i < keys.size(); i += 97)
            EXPECT_NE(Find(key, keys[i].leftJustified(7, ' ')), 0u) << r.why << " " << i;
        // one more batch, then the merge of a resort reads the swap files
        std::vector<QByteArray> last = NumberedKeys(r.appended / 5, 777);
        if (r.atTheEnd)
            for (QByteArray& k : last)
                k[0] = 'Z';
        env.Append("a.dat", Records(last, 20));
        keys.insert(keys.end(), last.begin(), last.end());
        EXPECT_NE(Find(key, last.front().leftJustified(7, ' ')), 0u) << r.why;
        key.Descending = 1;
        ResortKey(key);
        EXPECT_EQ(Walk(key), Expected(keys, 7, true)) << r.why;
    }
}

TEST(KeyRefreshTest, AddKeyEntryCountsTheRecordSoTheRefreshDoesNotAddItAgain)
{
    TKeyEnvironment env;
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records({"M", "C"}, 10)), 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    const QByteArray record = Records({"A"}, 10);
    // The record is written first; AddKeyEntry then enters it and counts it, so the file no longer
    // looks appended to.
    WriteRecord(f, 3, record.constData());
    quint32 count = 0, number = 3;
    AddKeyEntry(f, record.constData(), key, count, number);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(number, 4u);
    EXPECT_EQ(Find(key, "A"), 3u);
    // Still 3 after the search: the refresh did not add record 3 a second time.
    EXPECT_EQ(key.EntryCount, 3u);
    EXPECT_EQ(Walk(key), Expected({"M", "C", "A"}, 1, false));
}

TEST(KeyRefreshTest, ResortingTurnsTheWholeKeyAround)
{
    struct Row {
        const char* why;
        int records;
        qint32 budget;
    } rows[] = {
        {"one segment", 200, kEngineBudgetStart},
        {"segments in memory, sorted as one before", 20000, kEngineBudgetStart},
        {"second segment swapped", 10000, 220000},
        {"segments swapped", 30000, 100000},
    };
    for (const Row& r : rows) {
        TKeyEnvironment env;
        std::vector<QByteArray> keys = NumberedKeys(r.records);
        // A duplicate text: record 6 and the last record share a key, so their order by record
        // number is checked in both directions.
        keys[5] = keys[r.records - 1];
        TDataFile f;
        OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
        EngineBudget = r.budget;
        TKeyedFile key;
        LoadKey(f, key, 1, 7, 0, 0);
        key.Descending = 1;
        ResortKey(key);
        EXPECT_EQ(Walk(key), Expected(keys, 7, true)) << r.why;
        key.Descending = 0;
        ResortKey(key);
        EXPECT_EQ(Walk(key), Expected(keys, 7, false)) << r.why;
        EXPECT_EQ(key.SortedWhole, 1) << r.why;
    }
}

TEST(KeyRefreshTest, EntriesLongerThan200BytesEndTheProgram)
{
    TKeyEnvironment env;
    QByteArray entries(402, 'x');
    // 201 bytes is one over the limit of 200; with a single entry the check is never reached.
    EXPECT_NO_THROW(Sorqkey(entries.data(), 201, 1, false)) << "a single entry needs no sort";
    EXPECT_THROW(Sorqkey(entries.data(), 201, 2, false), TProgramEnded);
    // The refusal shows one message box, collected by the scripted user interface, naming the
    // length and the limit.
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    EXPECT_TRUE(env.ui.boxes[0].text.contains(QStringLiteral("Sorqkey -- délka zadaného klíče je 201.")));
    EXPECT_TRUE(env.ui.boxes[0].text.contains(QStringLiteral("Smí být maximálně 200!")));
}
