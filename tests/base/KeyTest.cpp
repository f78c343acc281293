/*
 * Tests building keys: record-number width and its big-endian form, the entry layout (part 1, part
 * 2, record number), the order of equal keys, and empty files. It also covers splitting into
 * segments and swapping them to files within EngineBudget, and Delswap's cleanup, including when a
 * swap file is gone. Further cases cover fatal errors for unprepared files, scrambled files,
 * records locked by another handle, and swap names that collide with existing files. A key is
 * built with LoadKey or Load_Key after OpenFile, and the tests check that destroying the key and
 * calling Delswap return every resource.
 */
#include "KeyFixture.h"

#include "base/RaCodePage.h"
#include "base/RaExitLog.h"
#include "base/RaRandom.h"
#include "base/RaScramble.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace base;
using namespace key_testing;
using testing_support::TProgramEnded;

TEST(KeyTest, RecordNumberWidthsAndTheirBigEndianForm)
{
    // 61,440 is 65,536 minus 4,096, so 2 bytes still leave 4,095 appends before 65,535. Likewise
    // 15,728,640 plus 1,048,575 is 2^24 minus 1.
    struct Row {
        const char* why;
        quint32 count;
        int width;
    } rows[] = {
        {"empty file", 0, 2},
        {"last count of 2 bytes leaves room for 4,095 appends", 61440, 2},
        {"one more needs 3 bytes", 61441, 3},
        {"last count of 3 bytes leaves room for 1,048,575 appends", 15728640, 3},
        {"one more needs 4 bytes", 15728641, 4},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RecordNumberWidth(r.count), r.width) << r.why;

    // The 'x' fill shows that only width bytes are written.
    char bytes[4] = {'x', 'x', 'x', 'x'};
    EncodeRecordNumber(3, 0x01020304, bytes);
    EXPECT_EQ(QByteArray(bytes, 4), QByteArray("\x02\x03\x04x", 4)) << "3 bytes keep the low 24 bits, high first";
    EXPECT_EQ(DecodeRecordNumber(3, bytes), 0x020304u);
    // 65,536 is 0x10000, whose low 16 bits are all zero.
    EncodeRecordNumber(2, 65536, bytes);
    EXPECT_EQ(DecodeRecordNumber(2, bytes), 0u) << "65,536 does not fit in 2 bytes";
    EncodeRecordNumber(4, 0xA1B2C3D4, bytes);
    EXPECT_EQ(DecodeRecordNumber(4, bytes), 0xA1B2C3D4u) << "bytes above 127 stay unsigned";
    // The previous four bytes survive, which proves width 5 writes nothing. Width 1 then decodes
    // to 0.
    EncodeRecordNumber(5, 7, bytes);
    EXPECT_EQ(DecodeRecordNumber(4, bytes), 0xA1B2C3D4u) << "width 5 encodes nothing";
    EXPECT_EQ(DecodeRecordNumber(1, bytes), 0u);
}

TEST(KeyTest, EntriesHoldBothPartsAndTheRecordNumberInByteOrder)
{
    TKeyEnvironment env;
    // records of 12 bytes; part 1 at 3 (4 bytes), part 2 at 8 (2 bytes)
    const QString path = env.WriteFile("a.dat", "xxDDDDyz\x01yyy\r\n"
                                                "xxBBBByCCyyy\r\n"
                                                "xxBBBByAAyyy\r\n");
    // The record length is 14: the 12 data bytes plus CRLF.
    TDataFile f;
    OpenFile(f, path, 14);
    TKeyedFile key;
    // Offsets are 1-based: part 1 is "DDDD" or "BBBB", and part 2 is the 2 bytes at 8. Entry
    // length is 4 + 2 + a 2-byte record number = 8.
    LoadKey(f, key, 3, 4, 8, 2);
    ASSERT_EQ(key.SegCount, 1);
    EXPECT_EQ(key.RecNoWidth, 2);
    EXPECT_EQ(key.EntryLength(), 8);
    EXPECT_EQ(key.EntryCount, 3u);
    EXPECT_EQ(key.RecCount, 3u);
    EXPECT_EQ(key.SortedWhole, 1);
    // Ties on part 1 are broken by part 2 (AA before CC). The 0x01 byte of record 1 is copied as
    // it stands.
    EXPECT_EQ(QByteArray(key.Segments[1], 24), QByteArray("BBBBAA\x00\x03"
                                                          "BBBBCC\x00\x02"
                                                          "DDDDz\x01\x00\x01",
                                                          24));
}

TEST(KeyTest, EqualKeysFollowTheRecordNumberInBothDirections)
{
    TKeyEnvironment env;
    const std::vector<QByteArray> keys = {"B", "A", "B", "C", "B", "A"};
    const QString path = env.WriteFile("a.dat", Records(keys, 10));
    for (const bool descending : {false, true}) {
        TDataFile f;
        OpenFile(f, path, 10);
        TKeyedFile key;
        Load_Key(f, key, 1, 1, 0, 0, descending);
        EXPECT_EQ(key.Descending, descending ? 1 : 0);
        // Records 2 and 6 share "A", and records 1, 3 and 5 share "B". Expected orders each run by
        // record number in both directions.
        EXPECT_EQ(Walk(key), Expected(keys, 1, descending)) << "descending " << descending;
    }
}

TEST(KeyTest, AnEmptyFileGetsOneEmptySegmentAndALoadedKeyStaysAsItIs)
{
    TKeyEnvironment env;
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", QByteArray()), 10);
    TKeyedFile key;
    LoadKey(f, key, 1, 4, 0, 0);
    EXPECT_EQ(key.SegCount, 1);
    EXPECT_EQ(key.SegEntries[1], 0u);
    // With 0 entries the one segment still gets room for a single 6-byte entry: a 4-byte key plus
    // a 2-byte record number.
    EXPECT_EQ(key.SegBytes[1], 6u);
    EXPECT_EQ(key.EntryCount, 0u);

    char* before = key.Segments[1];
    // Loading an already loaded key changes nothing: the segment pointer and Len1 stay as built,
    // despite the new offsets.
    LoadKey(f, key, 2, 3, 0, 0);
    EXPECT_EQ(key.Segments[1], before);
    EXPECT_EQ(key.Len1, 4);
}

TEST(KeyTest, WidthBoundaryBuilds)
{
    TKeyEnvironment env;
    for (const int count : {61440, 61441}) {
        const std::vector<QByteArray> keys = NumberedKeys(count);
        TDataFile f;
        // Records are 9 bytes: a 7-byte key plus CRLF.
        OpenFile(f, env.WriteFile(QStringLiteral("w%1.dat").arg(count), Records(keys, 9)), 9);
        TKeyedFile key;
        LoadKey(f, key, 1, 7, 0, 0);
        EXPECT_EQ(key.RecNoWidth, count == 61440 ? 2 : 3) << count;
        QByteArray buffer(7, '\0');
        const quint32 last = KeyPositionOf(key, quint32(count));
        ASSERT_NE(last, 0u) << count;
        EXPECT_EQ(ReadKeyAt(key, last, buffer.data()), quint32(count));
        EXPECT_EQ(buffer, keys.back());
    }
}

// Budgets that put the key's segments in memory, swap the second one, swap
// all of them, or leave less than one entry of room.
TEST(KeyTest, SegmentsSwappedWithinTheBudgetKeepOneOrderAndLeaveNothingBehind)
{
    struct Row {
        const char* why;
        int records;
        qint32 budget;
        bool descending;
        int swapped;
    } rows[] = {
        {"three segments in memory", 20000, kEngineBudgetStart, false, 0},
        {"second segment swapped", 10000, 220000, false, 1},
        {"second segment swapped, descending", 10000, 220000, true, 1},
        {"every segment swapped", 30000, 100000, false, 6},
        {"every segment swapped, descending", 30000, 100000, true, 6},
        {"tiny budget: one segment per few entries", 1000, 50, false, 200},
    };
    for (const Row& r : rows) {
        TKeyEnvironment env;
        const std::vector<QByteArray> keys = NumberedKeys(r.records);
        TDataFile f;
        OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
        EngineBudget = r.budget;
        {
            TKeyedFile key;
            Load_Key(f, key, 1, 7, 0, 0, r.descending);
            EXPECT_EQ(CountSwappedSegments(key), r.swapped) << r.why;
            EXPECT_EQ(key.SortedWhole, 1) << r.why;
            EXPECT_EQ(key.EntryCount, quint32(r.records)) << r.why;
            if (r.swapped > 0) {
                const int second = key.SegCount > 1 ? 2 : 1;
                EXPECT_TRUE(key.IsSwapped(second));
                // Swap files are named with ".$" and a two-digit segment number.
                EXPECT_TRUE(SwapFileName(key, second).endsWith(QStringLiteral(".$02"))) << r.why;
                EXPECT_TRUE(QFile::exists(SwapFileName(key, second))) << r.why;
                EXPECT_TRUE(SwapFileName(key, second).startsWith(env.SwapDir())) << r.why;
            }
            EXPECT_EQ(Walk(key), Expected(keys, 7, r.descending)) << r.why;
            Delswap(key);
            // Delswap drops every segment, not just the swapped ones.
            EXPECT_EQ(key.SegCount, 0) << r.why;
        }
        EXPECT_TRUE(env.SwapFiles().isEmpty()) << r.why << ": " << env.SwapFiles().join(' ');
        EXPECT_EQ(LoadedKeyCount, 0) << r.why;
        EXPECT_EQ(EngineBudget, r.budget) << r.why << ": every byte taken is given back";
        EXPECT_EQ(KeySharedSegmentBuffer, nullptr) << r.why;
    }
}

TEST(KeyTest, SwapFilesGoToTheWorkFolderWithoutAStationSwapFolder)
{
    TKeyEnvironment env;
    QDir(env.dir.Path()).mkpath(QStringLiteral("work"));
    // With no swap folder set, swap files go to CfgWorkDir. Delswap must empty it again.
    EngineSwapDir.clear();
    CfgWorkDir = env.dir.Path() + QStringLiteral("work/");
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records(NumberedKeys(10000), 20)), 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    ASSERT_TRUE(key.IsSwapped(2));
    EXPECT_EQ(QFileInfo(SwapFileName(key, 2)).absolutePath() + QLatin1Char('/'), CfgWorkDir);
    Delswap(key);
    EXPECT_TRUE(platform::ListFolder(CfgWorkDir, QStringLiteral("*")).isEmpty());
}

TEST(KeyTest, AMissingSwapFileIsLoggedAndTheRestIsFreed)
{
    TKeyEnvironment env;
    TDataFile f;
    const QString path = env.WriteFile("a.dat", Records(NumberedKeys(30000), 20));
    OpenFile(f, path, 20);
    EngineBudget = 100000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    const QString lost = SwapFileName(key, 3);
    // Segment 3's swap file is deleted behind the key's back. Delswap must still free the other
    // segments and log the lost file together with the data file's path.
    ASSERT_TRUE(QFile::remove(lost));
    Delswap(key);
    EXPECT_EQ(key.SegCount, 0);
    EXPECT_TRUE(env.SwapFiles().isEmpty());
    // The exit log is read as code page 1250.
    const QString log = FromCp1250(env.dir.Read(ExitLogName()));
    EXPECT_TRUE(log.contains(QStringLiteral("  Delswap - nenalezeny klíče ") + lost + QLatin1Char(',') + path))
        << log;
}

TEST(KeyTest, PlanningGivesEverySegmentAtLeastOneEntry)
{
    struct Row {
        const char* why;
        quint32 count;
        int entryLength;
        qint64 segmentBytes;
        qint64 budget;
        int segments;
        int swapped;
        quint32 missing;
    } rows[] = {
        {"all in memory", 100, 10, 400, 1000000, 3, 0, 0},
        {"budget runs out after the first segment", 100, 10, 400, 79200 + 400 + 20 + 100, 3, 2, 0},
        {"segment smaller than one entry", 4, 10, 4, 0, 4, 4, 0},
        {"negative budget", 3, 10, 30, -500, 1, 1, 0},
        {"more segments than allowed", 10, 10, 10, 0, 4, 4, 6},
    };
    for (const Row& r : rows) {
        // The last argument caps the segment count: with one entry per segment, the 10-entry row
        // stops at 4 segments and reports 6 missing.
        const TSegmentPlan plan = PlanKeySegments(r.count, r.entryLength, r.segmentBytes, r.budget, 20, 4);
        const int segments = int(plan.segments.size());
        EXPECT_EQ(segments, r.segments) << r.why;
        int swapped = 0;
        quint32 capacity = 0;
        for (const TSegmentPlanItem& item : plan.segments) {
            swapped += item.swapped ? 1 : 0;
            capacity += item.capacity;
            // Even a segment smaller than one entry, or a negative budget, still gets room for one
            // entry.
            EXPECT_GE(item.capacity, 1u) << r.why;
        }
        EXPECT_EQ(swapped, r.swapped) << r.why;
        EXPECT_EQ(plan.missing, r.missing) << r.why;
        if (r.missing == 0) {
            // Only when nothing is missing must the capacities add up exactly to the entry count.
            EXPECT_EQ(capacity, r.count) << r.why;
        }
    }
}

TEST(KeyTest, AFileWithoutANameOrRecordLengthEndsTheProgram)
{
    TKeyEnvironment env;
    {
        TDataFile f;
        TKeyedFile key;
        // With no file assigned, LoadKey shows one message box and ends the program by throwing
        // TProgramEnded.
        EXPECT_THROW(LoadKey(f, key, 1, 4, 0, 0), TProgramEnded);
        ASSERT_EQ(env.ui.boxes.size(), 1u);
        EXPECT_TRUE(env.ui.boxes[0].text.contains(QStringLiteral("Loadkey -- nebyl proveden Assign")));
    }
    {
        TDataFile f;
        f.Assign(env.WriteFile("a.dat", Records({"A"}, 10)));
        // A record size of 0 shows a second message box, leaves the key unloaded, and keeps
        // LoadedKeyCount at 0.
        f.RecSize = 0;
        TKeyedFile key;
        EXPECT_THROW(LoadKey(f, key, 1, 4, 0, 0), TProgramEnded);
        ASSERT_EQ(env.ui.boxes.size(), 2u);
        EXPECT_TRUE(env.ui.boxes[1].text.contains(QStringLiteral("Loadkey -- soubor \"")));
        EXPECT_TRUE(env.ui.boxes[1].text.contains(QStringLiteral("Není inicializována délka věty")));
        EXPECT_FALSE(key.IsLoaded());
    }
    EXPECT_EQ(LoadedKeyCount, 0);
}

TEST(KeyTest, KeysAreBuiltFromRecordsAsTheFileVariableDecodesThem)
{
    TKeyEnvironment env;
    QByteArray bytes = Records({"ZZ", "MM", "AA"}, 10);
    // The bytes on disk are scrambled. The key must still come out of the decoded records AA, MM,
    // ZZ.
    ScrambleFileBytes(bytes.data(), 1, bytes.size());
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", bytes), 10);
    ASSERT_TRUE(f.State.Flags & kFlagScrambled);
    TKeyedFile key;
    LoadKey(f, key, 1, 2, 0, 0);
    EXPECT_EQ(Walk(key), (std::vector<TEntry>{{"AA", 3}, {"MM", 2}, {"ZZ", 1}}));
}

TEST(KeyTest, ALockedRecordIsWaitedForWhileBuilding)
{
    TKeyEnvironment env;
    const std::vector<QByteArray> keys = NumberedKeys(50);
    const QString path = env.WriteFile("a.dat", Records(keys, 20));
    TDataFile f;
    OpenFile(f, path, 20);
    platform::TFileHandle other;
    ASSERT_EQ(other.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                         platform::TCreation::OpenExisting),
              0);
    // Another handle locks record 10: offset 180 = 20 × 9, length 20.
    ASSERT_EQ(other.LockRange(20 * 9, 20), 0);
    // The first sleep releases the lock, so the build must wait exactly once and then read every
    // record.
    env.ui.onSleep = [&](int) { other.UnlockRange(20 * 9, 20); };
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    EXPECT_EQ(env.ui.sleeps, 1);
    EXPECT_EQ(Walk(key), Expected(keys, 7, false));
}

TEST(KeyTest, SwapNamesAvoidFilesAlreadyInTheSwapFolder)
{
    TKeyEnvironment env;
    // the first name drawn is taken already
    int drawn = 0;
    // The hook makes the first drawn name TAKEN123 and then returns an empty string.
    SetTempNameHook([&] { return drawn++ == 0 ? QStringLiteral("TAKEN123") : QString(); });
    const QString taken = QStringLiteral("TAKEN123") + TempOwnerTag();
    env.WriteFile(QStringLiteral("swap/") + taken + QStringLiteral(".TXT"), "someone else's");
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records(NumberedKeys(10000), 20)), 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    // The colliding name is skipped. The new one keeps the same length and the owner tag.
    EXPECT_NE(key.SwapBase, taken);
    EXPECT_EQ(key.SwapBase.size(), taken.size());
    EXPECT_TRUE(key.SwapBase.endsWith(TempOwnerTag()));
    SetTempNameHook(nullptr);
    Delswap(key);
    // Delswap removes only the key's own files and leaves the foreign one in place.
    EXPECT_EQ(env.SwapFiles(), QStringList{taken + QStringLiteral(".TXT")});
}
