#include "platform/RFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::TTempDir;

TEST(FileTest, MissingFileAndFolderGiveTheirCodes)
{
    TTempDir dir;
    TFileHandle h;
    EXPECT_EQ(h.Open(dir.File("none.dat"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting), ErrFileNotFound);
    EXPECT_EQ(h.Open(dir.File("nofolder/none.dat"), TAccess::Read, TShare::DenyNone, TCreation::OpenExisting),
              ErrPathNotFound);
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
    ASSERT_EQ(owner.LockRange(2, 3), ErrOk);
    EXPECT_EQ(other.LockRange(4, 1), ErrLockViolation);

    char buf[10];
    qint64 got = -1;
    EXPECT_EQ(other.ReadAt(0, buf, 10, &got), ErrLockViolation);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(other.ReadAt(5, buf, 5, &got), ErrOk); // outside the lock
    EXPECT_EQ(got, 5);
    EXPECT_EQ(other.WriteAt(3, "x", 1, &got), ErrLockViolation);
    EXPECT_EQ(owner.ReadAt(0, buf, 10, &got), ErrOk); // the owner is not held up by its own lock
    EXPECT_EQ(owner.WriteAt(3, "x", 1, &got), ErrOk);

    ASSERT_EQ(owner.UnlockRange(2, 3), ErrOk);
    EXPECT_EQ(other.ReadAt(0, buf, 10, &got), ErrOk);
    EXPECT_EQ(QByteArray(buf, 10), QByteArray("012x456789"));
}

TEST(FileTest, CreationModes)
{
    TTempDir dir;
    const QString f = dir.Write("a.dat", "abc");
    TFileHandle h;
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
