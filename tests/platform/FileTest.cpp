/*
 * Tests the file-handle layer that gives Windows-style opening, share modes, range locks and error
 * codes on top of POSIX calls. The first tests use two handles in one process to check error codes
 * for missing paths, conflicts between share modes, range locks that stop only other handles, the
 * private-read exception, the creation modes and the mapping from errno. Child entry points are
 * registered by name, and the last tests start them as separate processes. There they repeat
 * exclusive opens and locked record writes, to show that the same guarantees hold between
 * processes.
 */
#include "platform/RFile.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sched.h>
#include <vector>

using namespace platform;
using testing_support::TTempDir;

TEST(FileTest, MissingFileAndFolderGiveTheirCodes)
{
    TTempDir dir;
    TFileHandle h;
    EXPECT_EQ(h.Open(dir.File("none.dat"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrFileNotFound);
    EXPECT_EQ(h.Open(dir.File("nofolder/none.dat"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting),
              ErrPathNotFound);
    // Opening a folder as a file gives access denied.
    EXPECT_EQ(h.Open(dir.Path(), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrAccessDenied);
}

TEST(FileTest, ShareModesRefuseConflictingOpensWithCode32)
{
    TTempDir dir;
    const QString f = dir.Write("a.dat", "0123456789");
    struct Row {
        TAccess firstAccess;
        TShare firstShare;
        TAccess secondAccess;
        TShare secondShare;
        int expected;
    } rows[] = {
        {TAccess::ReadWrite, TShare::DenyNone, TAccess::ReadWrite, TShare::DenyNone, ErrOk},
        {TAccess::ReadWrite, TShare::Exclusive, TAccess::Read, TShare::DenyNone, ErrSharingViolation},
        {TAccess::Read, TShare::DenyNone, TAccess::ReadWrite, TShare::Exclusive, ErrSharingViolation},
        {TAccess::Read, TShare::DenyWrite, TAccess::Read, TShare::DenyWrite, ErrOk},
        {TAccess::Read, TShare::DenyWrite, TAccess::ReadWrite, TShare::DenyNone, ErrSharingViolation},
        {TAccess::ReadWrite, TShare::DenyNone, TAccess::Read, TShare::DenyWrite, ErrSharingViolation},
    };
    // In each row the second open is tried while the first handle is still open. A DenyWrite
    // holder refuses a writer, and a holder that writes refuses a later DenyWrite open.
    for (const Row& r : rows) {
        TFileHandle first, second;
        ASSERT_EQ(first.Open(f, r.firstAccess, r.firstShare, TCreation::OpenExisting), ErrOk);
        EXPECT_EQ(second.Open(f, r.secondAccess, r.secondShare, TCreation::OpenExisting), r.expected);
        first.Close();
        // once the holder closed, the open goes through
        EXPECT_EQ(second.Open(f, r.secondAccess, r.secondShare, TCreation::OpenExisting), ErrOk);
    }
}

TEST(FileTest, LockedRangeRefusesReadsAndWritesOfOtherHandlesOnly)
{
    TTempDir dir;
    const QString f = dir.Write("a.dat", "0123456789");
    TFileHandle owner, other;
    ASSERT_EQ(owner.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::OpenExisting), ErrOk);
    ASSERT_EQ(other.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::OpenExisting), ErrOk);
    // The owner locks bytes 2 to 4 (offset 2, length 3), so the other handle's lock on byte 4
    // overlaps it.
    ASSERT_EQ(owner.LockRange(2, 3), ErrOk);
    EXPECT_EQ(other.LockRange(4, 1), ErrLockViolation);

    char buf[10];
    qint64 got = -1;
    // The read covers the locked bytes and is refused as a whole, with nothing read.
    EXPECT_EQ(other.ReadAt(0, buf, 10, &got), ErrLockViolation);
    EXPECT_EQ(got, 0);
    // Bytes 5 to 9 lie outside the lock.
    EXPECT_EQ(other.ReadAt(5, buf, 5, &got), ErrOk); // outside the lock
    EXPECT_EQ(got, 5);
    EXPECT_EQ(other.WriteAt(3, "x", 1, &got), ErrLockViolation);
    EXPECT_EQ(owner.ReadAt(0, buf, 10, &got), ErrOk); // the owner is not held up by its own lock
    EXPECT_EQ(owner.WriteAt(3, "x", 1, &got), ErrOk);
    // the owner's transfers over and around its lock leave the lock as it was
    EXPECT_EQ(owner.WriteAt(0, "abcdefghij", 10, &got), ErrOk);
    EXPECT_EQ(other.ReadAt(2, buf, 1, &got), ErrLockViolation);
    // Bytes 5 and 6 lie outside the lock, so this write goes through.
    EXPECT_EQ(other.WriteAt(5, "yz", 2, &got), ErrOk); // and hold nothing afterwards

    ASSERT_EQ(owner.UnlockRange(2, 3), ErrOk);
    EXPECT_EQ(other.ReadAt(0, buf, 10, &got), ErrOk);
    // The owner's abcdefghij with the other handle's yz at offset 5 gives abcdeyzhij.
    EXPECT_EQ(QByteArray(buf, 10), QByteArray("abcdeyzhij"));
}

TEST(FileTest, APrivateFileReadsWithoutRangeLocks)
{
    // the engine's own swap files: nobody else locks them, so a read takes
    // and drops no lock of its own (it would otherwise be refused here)
    TTempDir dir;
    const QString f = dir.Write("a.$01", "0123456789");
    TFileHandle locker, reader;
    ASSERT_EQ(locker.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::OpenExisting), ErrOk);
    ASSERT_EQ(reader.Open(f, TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrOk);
    ASSERT_EQ(locker.LockRange(2, 3), ErrOk);
    char buf[10];
    qint64 got = -1;
    // Before SetPrivate the reader is refused like any other handle.
    EXPECT_EQ(reader.ReadAt(0, buf, 10, &got), ErrLockViolation);
    reader.SetPrivate(true);
    EXPECT_EQ(reader.ReadAt(0, buf, 10, &got), ErrOk);
    EXPECT_EQ(QByteArray(buf, int(got)), QByteArray("0123456789"));
    EXPECT_EQ(locker.UnlockRange(2, 3), ErrOk);
    // Locking all ten bytes succeeds only if the reader holds no lock on any of them.
    EXPECT_EQ(locker.LockRange(0, 10), ErrOk) << "the private read left no lock behind";
}

TEST(FileTest, CreationModes)
{
    TTempDir dir;
    const QString f = dir.Write("a.dat", "abc");
    TFileHandle h;
    // CreateNew refuses an existing file, OpenAlways keeps its three bytes, and CreateAlways cuts
    // it to zero.
    EXPECT_EQ(h.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::CreateNew), ErrFileExists);
    ASSERT_EQ(h.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::OpenAlways), ErrOk);
    qint64 size = 0;
    h.Size(&size);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(h.Open(f, TAccess::ReadWrite, TShare::DenyNone, TCreation::CreateAlways), ErrOk);
    h.Size(&size);
    EXPECT_EQ(size, 0);
}

TEST(FileTest, ErrnoMapsToWindowsCodes)
{
    EXPECT_EQ(WinErrorFromErrno(ENOENT), ErrFileNotFound);
    EXPECT_EQ(WinErrorFromErrno(EACCES), ErrAccessDenied);
    EXPECT_EQ(WinErrorFromErrno(EROFS), ErrWriteProtect);
    EXPECT_EQ(WinErrorFromErrno(ENOSPC), ErrDiskFull);
    EXPECT_FALSE(SystemErrorText(ErrSharingViolation).isEmpty());
}

// ---- between processes --------------------------------------------------------

namespace {

// Retries only on a sharing violation, yielding the processor between tries; any other result,
// success or error, is returned.
int OpenExclusiveWaiting(TFileHandle& h, const QString& path)
{
    for (;;) {
        const int e = h.Open(path, TAccess::ReadWrite, TShare::Exclusive, TCreation::OpenExisting);
        if (e != ErrSharingViolation)
            return e;
        sched_yield();
    }
}

// Adds one to the counter at the start of the file, n times, each time
// inside an exclusive open; the counter is read and written in two steps.
const testing_support::TChildEntryRegistrar exclusiveCounter("file-exclusive-counter", [](const QStringList& args) {
    // The arguments are the file path and the number of rounds.
    const QString path = args.value(0);
    const int n = args.value(1).toInt();
    for (int i = 0; i < n; ++i) {
        TFileHandle h;
        // Exit statuses 3, 4 and 5 show which step failed; 0 means every round finished.
        if (OpenExclusiveWaiting(h, path) != ErrOk)
            return 3;
        qint64 value = 0, got = 0;
        if (h.ReadAt(0, &value, sizeof value, &got) != ErrOk || got != sizeof value)
            return 4;
        // The read and the write are separate calls, so if two exclusive opens overlapped, one of
        // the increments would be lost.
        ++value;
        if (h.WriteAt(0, &value, sizeof value, &got) != ErrOk)
            return 5;
    }
    return 0;
});

// The record that the writer and reader children share, written in two halves of 32 bytes.
constexpr int RecordBytes = 64;

// Rewrites the record n times under a lock, in two halves of one letter.
const testing_support::TChildEntryRegistrar lockedWriter("file-locked-writer", [](const QStringList& args) {
    TFileHandle h;
    if (h.Open(args.value(0), TAccess::ReadWrite, TShare::DenyNone, TCreation::OpenExisting) != ErrOk)
        return 3;
    const int n = args.value(1).toInt();
    for (int i = 0; i < n; ++i) {
        while (h.LockRange(0, RecordBytes) != ErrOk)
            sched_yield();
        // The letter changes each round, cycling from a to z: round 27 writes b. The two halves
        // are written separately, so an unlocked read between them would see two letters.
        const QByteArray half(RecordBytes / 2, char('a' + i % 26));
        qint64 done = 0;
        if (h.WriteAt(0, half.constData(), half.size(), &done) != ErrOk
            || h.WriteAt(RecordBytes / 2, half.constData(), half.size(), &done) != ErrOk)
            return 4;
        h.UnlockRange(0, RecordBytes);
    }
    return 0;
});

// Reads the record n times without a lock: a read either meets the lock
// (33) or sees one letter throughout. Exit status 6: a torn record was read.
const testing_support::TChildEntryRegistrar plainReader("file-plain-reader", [](const QStringList& args) {
    TFileHandle h;
    if (h.Open(args.value(0), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting) != ErrOk)
        return 3;
    const int n = args.value(1).toInt();
    for (int i = 0; i < n; ++i) {
        char record[RecordBytes];
        qint64 got = 0;
        const int e = h.ReadAt(0, record, RecordBytes, &got);
        // A read that meets the lock skips that round instead of failing.
        if (e == ErrLockViolation)
            continue;
        if (e != ErrOk || got != RecordBytes)
            return 4;
        // The record must equal 64 copies of its first byte.
        if (QByteArray(record, RecordBytes) != QByteArray(RecordBytes, record[0]))
            return 6;
    }
    return 0;
});

} // namespace

TEST(FileTest, ExclusiveOpensOfSeveralProcessesNeverOverlap)
{
    TTempDir dir;
    // The counter is eight zero bytes, the size of the qint64 that the children read and write.
    const QString f = dir.Write("counter.dat", QByteArray(8, '\0'));
    constexpr int Processes = 4;
    constexpr int Rounds = 1500;
    // All four children must exit with status 0.
    EXPECT_EQ(testing_support::RunChildrenTogether(QStringLiteral("file-exclusive-counter"), Processes,
                                                   {f, QString::number(Rounds)}),
              std::vector<int>(Processes, 0));
    qint64 value = 0;
    std::memcpy(&value, dir.Read("counter.dat").constData(), sizeof value);
    // Four processes of 1500 rounds each must leave 6000.
    EXPECT_EQ(value, Processes * Rounds) << "every lost increment is an overlap of two exclusive opens";
}

TEST(FileTest, AReadOfAnotherProcessNeverSlipsPastARecordLock)
{
    TTempDir dir;
    // The record starts as all a, so a read made before the writer's first round still passes.
    const QString f = dir.Write("record.dat", QByteArray(RecordBytes, 'a'));
    auto writer = testing_support::StartChild(QStringLiteral("file-locked-writer"), {f, QStringLiteral("20000")});
    auto reader = testing_support::StartChild(QStringLiteral("file-plain-reader"), {f, QStringLiteral("20000")});
    // Each child gets up to 120 seconds to finish.
    ASSERT_TRUE(reader->waitForFinished(120000));
    ASSERT_TRUE(writer->waitForFinished(120000));
    EXPECT_EQ(reader->exitCode(), 0) << "status 6: a half-written record was read";
    EXPECT_EQ(writer->exitCode(), 0);
}

TEST(FileTest, TheSystemErrorIsThatOfTheLastCall)
{
    TTempDir dir;
    TFileHandle h;
    EXPECT_EQ(h.Open(dir.File("none.dat"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrFileNotFound);
    // LastOsError reports the errno of the open that failed.
    EXPECT_EQ(LastOsError(), ENOENT);
    errno = EIO; // an unrelated failure elsewhere is not taken for ours
    ASSERT_EQ(h.Open(dir.Write("a.dat", "x"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrOk);
    // A successful call sets it back to 0.
    EXPECT_EQ(LastOsError(), 0);
    qint64 got = 0;
    char c;
    // Writing through a read-only handle is denied and leaves a nonzero system error, which the
    // following successful read clears.
    EXPECT_EQ(h.WriteAt(0, "y", 1, &got), ErrAccessDenied);
    EXPECT_NE(LastOsError(), 0);
    EXPECT_EQ(h.ReadAt(0, &c, 1, &got), ErrOk);
    EXPECT_EQ(LastOsError(), 0);
}
