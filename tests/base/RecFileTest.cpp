/*
 * Tests the record-file engine: detecting record length and count, fatal opens reported through
 * error boxes, reading and writing records of scrambled, headered and code-page-converted files,
 * waiting on locked records and reserved files, and the read-ahead window. Records builds files
 * whose records are easy to tell apart, and fatal errors end the program as TProgramEnded with the
 * box text recorded by TScriptedUi. Lock waits run through the scripted UI's onSleep hook, which
 * counts sleeps and lets a test release a lock or press a key at a chosen retry.
 */
#include "base/RaCodePage.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaRecFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"

#include "support/ChildProcess.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QThread>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TProgramEnded;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Record i is fill + i repeated length - 2 times, then CR LF. For example, Records(3, 10) is eight
// 'a', eight 'b' and eight 'c', each closed by CR LF: 30 bytes.
QByteArray Records(int count, int length, char fill = 'a')
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(length - 2, char(fill + i)) + "\r\n";
    return bytes;
}

// Gives the scrambled form through ScrambleFileBytes. It is used both to write a scrambled input
// file and to build the file expected after a write.
QByteArray Scrambled(QByteArray bytes)
{
    ScrambleFileBytes(bytes.data(), 1, bytes.size());
    return bytes;
}

} // namespace

TEST(RecFileTest, LengthDetection)
{
    // mode is what TxInit reports: 0 for a record file, -1 for bytes that are not one. Length and
    // count are checked only when mode is 0.
    struct Row {
        const char* why;
        QByteArray bytes;
        int mode;
        int length;
        int count;
    } rows[] = {
        {"three records of 10", Records(3, 10), 0, 10, 3},
        {"closing Ctrl-Z", Records(3, 10) + char(26), 0, 10, 3},
        {"one record", Records(1, 10), 0, 10, 1},
        {"two records", Records(2, 10), 0, 10, 2},
        {"many records", Records(9, 10), 0, 10, 9},
        {"third record end at 29", QByteArray(8, 'a') + "\r\n" + QByteArray(8, 'b') + "\r\n" + QByteArray(7, 'c') + "\r\nx", -1, 0, 0},
        {"stray byte", Records(3, 10) + "x", -1, 0, 0},
        {"records of CR LF only", QByteArray("\r\n\r\n\r\n"), -1, 0, 0},
        {"CR LF records closed by Ctrl-Z", QByteArray("\r\n\r\n\r\n") + char(26), 0, 2, 3},
        {"empty file takes the preset length", QByteArray(), 0, 77, 0},
        {"no CR LF", QByteArray("abcdefghij"), -1, 0, 0},
    };
    for (const Row& r : rows) {
        TTempDir dir;
        TScriptedUi ui;
        const QString path = dir.Write("a.dat", r.bytes);
        TDataFile f;
        // 77 is the preset length an empty file takes, as the empty row expects.
        f.RecSize = 77;
        TDataFileInfo info;
        int mode = 0;
        // With mode 0 passed in, a rejected file is reported back as -1 and leaves the file
        // closed; with mode 1 the same bytes end the program, as the next test shows.
        TxInit(f, path, info, mode);
        EXPECT_EQ(mode, r.mode) << r.why;
        // the same rule over bytes read by other means
        TDataFileInfo fromBytes;
        // The byte-based rule must accept exactly the rows TxInit accepts and give the same length
        // and count.
        EXPECT_EQ(RecordLengthOfBytes(r.bytes, 77, fromBytes), r.mode == 0) << r.why;
        if (r.mode == 0) {
            EXPECT_EQ(fromBytes.length, r.length) << r.why;
            EXPECT_EQ(fromBytes.count, quint32(r.count)) << r.why;
        }
        if (r.mode == 0) {
            EXPECT_EQ(info.length, r.length) << r.why;
            EXPECT_EQ(info.count, quint32(r.count)) << r.why;
            EXPECT_TRUE(f.IsOpen()) << r.why;
        } else {
            EXPECT_FALSE(f.IsOpen()) << r.why;
        }
        // In mode 0, even rejected files raise no box.
        EXPECT_TRUE(ui.boxes.empty()) << r.why;
    }
}

TEST(RecFileTest, NotARecordFileEndsTheProgramInMode1)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("a.dat", "abcdefghij");
    TDataFile f;
    TDataFileInfo info;
    int mode = 1;
    // The same rejected bytes in mode 1 raise one error box, which says the file is not a data
    // file and that the program ends.
    EXPECT_THROW(TxInit(f, path, info, mode), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("není datový!")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Končím program. ")));
}

TEST(RecFileTest, MissingFileEndsTheProgram)
{
    TTempDir dir;
    TScriptedUi ui;
    TDataFile f;
    quint32 count = 0;
    EXPECT_THROW(OpenDataFile(f, dir.File("none.dat"), 10, count), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Fatal -- nenalezen soubor \"")));
}

TEST(RecFileTest, LengthMismatchEndsTheProgramWithBothLengths)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("a.dat", Records(3, 100));
    TDataFile f;
    quint32 count = 0;
    // The file holds 100-byte records but 85 is asked for. The box gives both lengths, the found
    // one padded with six spaces so that its number lines up under the requested one.
    EXPECT_THROW(OpenDataFile(f, path, 85, count), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("      délka věty: 100")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Požadovaná délka: 85")));
}

TEST(RecFileTest, CreateMakesAnEmptyFileWithTheRequestedLength)
{
    TTempDir dir;
    TScriptedUi ui;
    TDataFile f;
    quint32 count = 99;
    // count starts at 99 to show that creating sets it to 0.
    OpenDataFileCreate(f, dir.File("new.dat"), 12, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(f.RecSize, 12u);
    const QByteArray rec = QByteArray("0123456789\r\n");
    // Writing record 2 into an empty file extends it, and the unwritten record 1 comes out as
    // twelve zero bytes.
    WriteRecord(f, 2, rec.constData());
    EXPECT_EQ(RecordCount(f), 2u);
    f.Close();
    EXPECT_EQ(dir.Read("new.dat"), QByteArray(12, '\0') + rec);
}

TEST(RecFileTest, ScrambledFileIsDetectedReadAndWrittenScrambled)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray plain = Records(3, 20);
    const QString path = dir.Write("s.dat", Scrambled(plain));
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 20, count);
    EXPECT_EQ(count, 3u);
    // Detection sets kFlagScrambled on this file's state, so its reads unscramble and its writes
    // scramble without the global setting.
    EXPECT_TRUE(f.State.Flags & kFlagScrambled);
    EXPECT_FALSE(ScrambleAllFiles); // the detection's setting does not outlive the open

    char rec[20];
    ReadRecord(f, 2, rec);
    // Record numbers start at 1, so record 2 is bytes 20..39 of the plain file.
    EXPECT_EQ(QByteArray(rec, 20), plain.mid(20, 20));

    const QByteArray changed = QByteArray(18, 'z') + "\r\n";
    WriteRecord(f, 2, changed.constData());
    f.Close();
    QByteArray expected = plain;
    expected.replace(20, 20, changed);
    // Only record 2 changed: the file equals the scrambled form of the plain records with bytes
    // 20..39 replaced.
    EXPECT_EQ(dir.Read("s.dat"), Scrambled(expected));
}

TEST(RecFileTest, ScrambleAllSettingIsRestoredWhenTheOpenFails)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("bad.dat", "no record file at all");
    TDataFile f;
    TDataFileInfo info;
    int mode = 1;
    // The open throws after detection has started; ScrambleAllFiles must still read false
    // afterwards.
    EXPECT_THROW(TxOpenEx(f, path, info, mode), TProgramEnded);
    EXPECT_FALSE(ScrambleAllFiles);
}

TEST(RecFileTest, LongPathsOpenTheRightFile)
{
    TTempDir dir;
    TScriptedUi ui;
    // Two long folder names push the full path past 82 characters, as the next line asserts.
    const QString deep = dir.Path() + QString(60, QLatin1Char('d')) + QLatin1Char('/') + QString(40, QLatin1Char('e'));
    QDir().mkpath(deep);
    const QString path = deep + QStringLiteral("/data.dat");
    ASSERT_GT(path.size(), 82);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(Records(2, 10));
    file.close();
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 10, count);
    EXPECT_EQ(count, 2u);
    // The stored record name stays within 82 characters, while the open still reached the right
    // file, with both records counted.
    EXPECT_LE(FileRecName(f).size(), 82);
}

TEST(RecFileTest, ReadingBoundaries)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("a.dat", Records(9, 10));
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 10, count);
    char buf[20];
    std::memset(buf, '#', sizeof buf);
    // Record 0 does not exist: the buffer keeps its '#' fill and no box is raised.
    ReadRecord(f, 0, buf);
    EXPECT_EQ(QByteArray(buf, 20), QByteArray(20, '#'));
    quint32 read = 0;
    // Asking for two records from record 9 of nine returns only one, the last record (bytes
    // 80..89).
    Rrecsfil(f, 9, 2, buf, read);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(QByteArray(buf, 10), Records(9, 10).mid(80, 10));
    EXPECT_TRUE(ui.boxes.empty());
}

// A record file of three records, open here and at another station.
class RecFileLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.Write("a.dat", Records(3, 10));
        // opened before the other station locks: opening reads the first block
        quint32 count = 0;
        // The engine's handle opens before the station's handle, so the first block read at open
        // is done before any test takes its lock.
        OpenDataFile(f, path, 10, count);
        ASSERT_EQ(station.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                               platform::TCreation::OpenExisting), 0);
    }

    TTempDir dir;
    TScriptedUi ui;
    QString path;
    TDataFile f;
    // A second, independent handle on the same file, whose range locks the engine's handle has to
    // wait for.
    platform::TFileHandle station;
};

TEST_F(RecFileLockTest, LockedRecordIsWaitedForUntilReleased)
{
    // With 10-byte records, bytes 10..19 are record 2.
    ASSERT_EQ(station.LockRange(10, 10), 0);
    // The lock goes during the third sleep, so the read succeeds after three sleeps. 6000 ms over
    // three sleeps means 2000 ms per retry.
    ui.onSleep = [&](int n) {
        if (n == 3)
            station.UnlockRange(10, 10);
    };
    char buf[10];
    ReadRecord(f, 2, buf);
    EXPECT_EQ(QByteArray(buf, 10), Records(3, 10).mid(10, 10));
    EXPECT_EQ(ui.sleeps, 3);
    EXPECT_EQ(ui.sleptMs, 6000);
    // no panel on the first retry, the panel from the second on, closed afterwards
    ASSERT_EQ(ui.panelsShown.size(), 1);
    EXPECT_TRUE(ui.panelsShown[0].contains(QStringLiteral("Čtení. Uzamčená věta č. 2"))) << qPrintable(ui.panelsShown[0]);
    EXPECT_EQ(ui.openPanels, 0);
}

TEST_F(RecFileLockTest, KeyPressDuringALockWaitCanEndTheProgram)
{
    // Bytes 0..29 cover all three records.
    ASSERT_EQ(station.LockRange(0, 30), 0);
    ui.onSleep = [&](int n) {
        if (n == 2)
            ui.PressKey();
    };
    ui.answers = {platform::IdNo, platform::IdYes}; // stop waiting, then end the program
    const QByteArray rec("xxxxxxxx\r\n");
    // A key pressed during the second sleep asks whether to keep waiting (No), then whether to
    // abort (Yes). The third box is the fatal one, naming the write and record 3.
    EXPECT_THROW(WriteRecord(f, 3, rec.constData()), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Pokračovat v čekání? "));
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("Přerušit program? "));
    EXPECT_TRUE(ui.boxes[2].text.contains(QStringLiteral("Zápis. Uzamčená věta č. 3")));
}

TEST_F(RecFileLockTest, DecliningToAbortKeepsWaiting)
{
    ASSERT_EQ(station.LockRange(0, 30), 0);
    ui.onSleep = [&](int n) {
        if (n == 2)
            ui.PressKey();
        if (n == 4)
            station.Close();
    };
    ui.answers = {platform::IdNo, platform::IdNo};
    char buf[10];
    ReadRecord(f, 1, buf);
    EXPECT_EQ(QByteArray(buf, 10), Records(3, 10).left(10));
    EXPECT_EQ(ui.boxes.size(), 2u);
}

// A record file that another station holds exclusively.
class RecFileReservedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.Write("a.dat", Records(3, 10));
        ASSERT_EQ(station.Open(path, platform::TAccess::ReadWrite, platform::TShare::Exclusive,
                               platform::TCreation::OpenExisting), 0);
    }

    TTempDir dir;
    TScriptedUi ui;
    QString path;
    platform::TFileHandle station;
};

// The operator who stops waiting ended the program ("zakázaný přístup"): the
// file in use is raised, which is told and ends nothing, and the wait's
// panel goes.
TEST_F(RecFileReservedTest, ReservedFileAnsweredNoRaisesTheFileInUse)
{
    ui.onSleep = [&](int n) {
        if (n == 2)
            ui.PressKey();
    };
    ui.answers = {platform::IdNo};
    TDataFile f;
    TDataFileInfo info;
    try {
        TxOpen(f, path, info);
        FAIL() << "opened";
    } catch (const EInOutError& e) {
        // The error keeps the sharing-violation code and the path, and IsFileInUse recognises the
        // thrown exception, setting a reserved file apart from other I/O errors.
        EXPECT_EQ(e.ErrorCode(), int(platform::ErrSharingViolation));
        EXPECT_EQ(e.FileName(), path);
        EXPECT_TRUE(base::IsFileInUse(std::current_exception()));
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Pokračovat v čekání? "));
    EXPECT_TRUE(ui.panelsShown[0].endsWith(QStringLiteral("|rezervován.")));
    EXPECT_EQ(ui.openPanels, 0);
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(RecFileReservedTest, ReservedFileOpensOnceReleased)
{
    // The station closes its handle during the second sleep, after which the open succeeds and no
    // wait panel stays open.
    ui.onSleep = [&](int n) {
        if (n == 2)
            station.Close();
    };
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 10, count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(RecFileTest, LockRecordWaitsForTheHolderAndSaysWhetherItHoldsTheLock)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("a.dat", Records(3, 10));
    TDataFile a, b;
    quint32 count = 0;
    OpenDataFile(a, path, 10, count);
    OpenDataFile(b, path, 10, count);
    // Two engine handles on one file: a takes record 2's 10-byte range, so b's request for the
    // same range has to wait.
    ASSERT_TRUE(LockRecord(a, 2, 10));
    EXPECT_TRUE(a.State.Flags & kFlagLocked);
    // the holder lets go during the second wait
    ui.onSleep = [&](int sleep) {
        if (sleep == 2)
            UnlockRecord(a, 2, 10);
    };
    // b gets the lock after two sleeps; a's UnlockRecord cleared a's flag, and the waiting panel
    // named the write on record 2.
    EXPECT_TRUE(LockRecord(b, 2, 10));
    EXPECT_TRUE(b.State.Flags & kFlagLocked);
    EXPECT_FALSE(a.State.Flags & kFlagLocked);
    EXPECT_EQ(ui.sleeps, 2);
    ASSERT_FALSE(ui.panelsShown.isEmpty());
    EXPECT_TRUE(ui.panelsShown.last().endsWith(QStringLiteral("Zápis. Uzamčená věta č. 2")));
    EXPECT_EQ(ui.openPanels, 0);
    EXPECT_TRUE(ui.boxes.empty());

    TDataFile closed;
    EXPECT_FALSE(LockRecord(closed, 1, 10)); // refused, not waited for
    // Record 0 is refused as well.
    EXPECT_FALSE(LockRecord(b, 0, 10));
}

namespace {

// Adds one to the number in record 1, n times: lock, read, write, unlock.
const testing_support::TChildEntryRegistrar lockedCounter("record-locked-counter", [](const QStringList& args) {
    TScriptedUi ui;
    // Waits between processes sleep 200 µs for real through the onSleep hook.
    ui.onSleep = [](int) { QThread::usleep(200); };
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, args.value(0), 12, count);
    const int n = args.value(1).toInt();
    for (int i = 0; i < n; ++i) {
        if (!LockRecord(f, 1, 12))
            return 3;
        // Record 1 is a right-justified 10-character number plus CR LF. It is read, incremented
        // and written back while the lock is held.
        QByteArray record(12, ' ');
        ReadRecord(f, 1, record.data());
        const int value = record.left(10).trimmed().toInt() + 1;
        WriteRecord(f, 1, (QByteArray::number(value).rightJustified(10, ' ') + "\r\n").constData());
        UnlockRecord(f, 1, 12);
    }
    return 0;
});

} // namespace

TEST(RecFileTest, LockReadWriteUnlockOfSeveralProcessesLosesNoUpdate)
{
    TTempDir dir;
    const QString path = dir.Write("counter.dat", "         0\r\n");
    constexpr int Processes = 4;
    constexpr int Rounds = 500;
    EXPECT_EQ(testing_support::RunChildrenTogether(QStringLiteral("record-locked-counter"), Processes,
                                                   {path, QString::number(Rounds)}),
              std::vector<int>(Processes, 0));
    // 4 × 500 = 2000 increments; any update lost to an overlapping read and write would leave a
    // smaller number.
    EXPECT_EQ(dir.Read("counter.dat").left(10).trimmed().toInt(), Processes * Rounds);
}

TEST(RecFileTest, ReadAheadWindowServesRecordsForwardAndBackward)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray all = Records(30, 10, '0');
    const QString path = dir.Write("a.dat", all);
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 10, count);
    TReadAhead window;
    AllocReadAhead(window, 10);
    ASSERT_FALSE(window.buffer.IsEmpty());
    // shrink the window to ten records to see it move
    window.buffer = TEngineBlock(100);
    char rec[10];
    // A backward read of record 3 leaves the window covering records 1..10, with record 3 inside
    // it.
    ReadRecordCachedBack(f, 3, rec, window);
    EXPECT_EQ(window.first, 1u);
    EXPECT_EQ(window.last, 10u);
    EXPECT_EQ(QByteArray(rec, 10), all.mid(20, 10));
    // Record 12 lies past the window, so a forward read reloads it from 12: records 12..21.
    ReadRecordCached(f, 12, rec, window);
    EXPECT_EQ(window.first, 12u);
    EXPECT_EQ(window.last, 21u);
    // Forward from 28 would reach 37, but the file has only 30 records, so the window ends at 30.
    ReadRecordCached(f, 28, rec, window);
    EXPECT_EQ(window.last, 30u);
    EXPECT_EQ(QByteArray(rec, 10), all.mid(270, 10));
    FreeReadAhead(window);
    EXPECT_TRUE(window.buffer.IsEmpty());
}

TEST(RecFileTest, ReadAheadIsNotTakenWhenTheBudgetIsShort)
{
    const qint32 saved = EngineBudget;
    // With this budget, a window for 10 records is not granted and the buffer stays empty.
    EngineBudget = 12000 + 5;
    TReadAhead window;
    AllocReadAhead(window, 10);
    EXPECT_TRUE(window.buffer.IsEmpty());
    EngineBudget = saved;
}

TEST(RecFileTest, TinyBudgetStillDetectsTheLength)
{
    TTempDir dir;
    TScriptedUi ui;
    const qint32 saved = EngineBudget;
    // Even a negative budget still lets the open find the length and count of a four-record file.
    EngineBudget = -500;
    const QString path = dir.Write("a.dat", Records(4, 10));
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, path, 10, count);
    EXPECT_EQ(count, 4u);
    EngineBudget = saved;
}

TEST(RecFileTest, HeaderedFilesReadRecordsAfterTheHeader)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("h.dbf", QByteArray("HEAD") + "aaabbbccc");
    TDataFile f;
    // The headered layout is set by hand: a 4-byte header, then 3-byte records without CR LF, so
    // "aaabbbccc" counts as three records.
    f.Assign(path);
    ASSERT_EQ(f.Reset(1), 0);
    f.State.Headered = 1;
    f.State.HeadLen = 4;
    f.State.HeadRecLen = 3;
    EXPECT_EQ(RecordCount(f), 3u);
    char buf[6];
    quint32 read = 0;
    // Two records from record 2 are records 2 and 3, "bbb" and "ccc".
    Rrecsfil(f, 2, 2, buf, read);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("bbbccc"));
    // Record 1 is written just after the header, at bytes 4..6.
    WriteRecord(f, 1, "xyz");
    f.Close();
    EXPECT_EQ(dir.Read("h.dbf"), QByteArray("HEADxyzbbbccc"));
}

TEST(RecFileTest, ShortFileNameKeepsTheEndOfThePath)
{
    struct Row {
        const char* name;
        int limit;
        const char* expected;
    } rows[] = {
        {"C:\\DATA\\FIRMA\\soubor.dat", 50, "C:\\DATA\\FIRMA\\soubor.dat"},
        {"C:\\aaaaaaaaaa\\bbbbbbbbbb\\cccccccccc\\soubor.dat", 30, "C:\\...\\cccccccccc\\soubor.dat"},
        {"/home/operator/mivo/data/notices/soubor.dat", 30, "/.../data/notices/soubor.dat"},
        {"/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/soubor.dat", 12, ".../soubor.dat"},
    };
    // Leading folders give way to "...", keeping the drive or root and the last folders that fit.
    // The file name is always kept whole: in the last row even the root goes, and ".../soubor.dat"
    // is longer than the limit of 12.
    for (const Row& r : rows)
        EXPECT_EQ(ShortFileName(QString::fromLatin1(r.name), r.limit), QString::fromLatin1(r.expected)) << r.name;
}

TEST(RecFileTest, RecordsOfAnotherCodePageAreConvertedBothWaysAndTheCallersBufferStays)
{
    const struct {
        TCodePageConversion conversion;
        TCodePage disk;
    } rows[] = {{5, TCodePage::Kamenicky}, {6, TCodePage::Latin2}};
    const QString text = QStringLiteral("Příliš žluťoučký kůň");
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.conversion));
        TTempDir dir;
        TScriptedUi ui;
        testing_support::TRestore<quint8> dataCodePage(DataCodePage);
        DataCodePage = row.conversion;
        const QByteArray onDisk = ToCodePage(text, row.disk) + "\r\n";
        const QString path = dir.Write("a.dat", onDisk + onDisk);
        TDataFile f;
        quint32 count = 0;
        // The record length is the byte count of one converted line plus CR LF, so the file holds
        // two records.
        OpenDataFile(f, path, quint16(onDisk.size()), count);
        ASSERT_EQ(count, 2u);

        QByteArray record(onDisk.size(), ' ');
        ReadRecord(f, 1, record.data());
        // Reading converts the record from the disk code page to CP1250.
        EXPECT_EQ(record, ToCp1250(text) + "\r\n");

        const QByteArray written = ToCp1250(QStringLiteral("Úžasně čisté ďáblovo")).leftJustified(onDisk.size() - 2)
                                   + "\r\n";
        QByteArray buffer = written;
        WriteRecord(f, 2, buffer.constData());
        EXPECT_EQ(buffer, written) << "the caller's record stays in the program's code page";
        f.Close();
        // The second record on disk is in the disk code page, padded with spaces to the record
        // length.
        EXPECT_EQ(dir.Read("a.dat").mid(onDisk.size()),
                  ToCodePage(QStringLiteral("Úžasně čisté ďáblovo"), row.disk).leftJustified(onDisk.size() - 2) + "\r\n");
    }
}
