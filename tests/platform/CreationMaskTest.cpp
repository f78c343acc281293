#include "platform/RFile.h"
#include "platform/RFolderAccess.h"

#include "support/TempDir.h"

#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::TTempDir;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Puts the process's creation mask back whatever the test did.
struct TMaskGuard {
    TMaskGuard() : saved(::umask(022)) {}
    ~TMaskGuard() { ::umask(saved); }
    mode_t saved;
};

} // namespace

// Every way the programs create files and folders in a shared folder leaves
// them writable by the installation's group and closed to others, also when
// the user's own mask would keep the group out or let everyone in.
TEST(CreationMaskTest, NewFilesAndFoldersAreGroupWritableAndNeverWorldWritable)
{
    TMaskGuard guard;
    for (const mode_t userMask : {mode_t(022), mode_t(000), mode_t(077)}) {
        ::umask(userMask);
        EXPECT_EQ(UseGroupCreationMask(), unsigned(userMask));
        TTempDir dir;
        TFileHandle handle;
        ASSERT_EQ(handle.Open(dir.File("record.dat"), TAccess::ReadWrite, TShare::DenyNone, TCreation::CreateNew), 0);
        handle.Close();
        QSaveFile saved(dir.File("saved.ini"));
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write("x");
        ASSERT_TRUE(saved.commit());
        ASSERT_EQ(MakeFolder(dir.File("sub/deeper")), 0);
        for (const char* name : {"record.dat", "saved.ini", "sub", "sub/deeper"}) {
            const mode_t mode = ModeOf(dir.File(QString::fromLatin1(name)));
            EXPECT_TRUE(mode & S_IWGRP) << name << " mask " << userMask;
            EXPECT_TRUE(mode & S_IRGRP) << name << " mask " << userMask;
            EXPECT_FALSE(mode & S_IRWXO) << name << " mask " << userMask;
        }
    }
}

// A file the programs load from their folder must be theirs: the group may
// add files to that folder, and a library it put there would run as
// whoever starts the program.
TEST(CreationMaskTest, OnlyTheProgramsOwnersUnwritableFilesBelongWithThePrograms)
{
    struct stat program {};
    ASSERT_EQ(::stat("/proc/self/exe", &program), 0);
    const uid_t stranger = program.st_uid + 4321;
    const struct {
        const char* name;
        mode_t mode;
        bool foreign;
        bool trusted;
    } rows[] = {
        {"libgs.so.10", 0644, false, true},
        {"closed.so", 0600, false, true},
        {"group-writable.so", 0664, false, false},
        {"world-writable.so", 0646, false, false},
        {"members.so", 0644, true, false},
    };
    TTempDir dir;
    for (const auto& row : rows) {
        const QString path = dir.Write(QString::fromLatin1(row.name), "x");
        ::chmod(QFile::encodeName(path).constData(), row.mode);
        if (row.foreign)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), stranger, gid_t(-1)), 0) << "needs root";
        EXPECT_EQ(BelongsWithPrograms(path), row.trusted) << row.name;
    }
    // a link a stranger made to a trusted file is not the programs'
    const QByteArray link = QFile::encodeName(dir.File(QStringLiteral("link.so")));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.File(QStringLiteral("libgs.so.10"))).constData(), link.constData()), 0);
    EXPECT_TRUE(BelongsWithPrograms(dir.File(QStringLiteral("link.so"))));
    ASSERT_EQ(::lchown(link.constData(), stranger, gid_t(-1)), 0);
    EXPECT_FALSE(BelongsWithPrograms(dir.File(QStringLiteral("link.so"))));
    EXPECT_FALSE(BelongsWithPrograms(dir.File(QStringLiteral("missing.so"))));
    // a second name may stand for any file of the owner's, put there by another user
    const QByteArray second = QFile::encodeName(dir.File(QStringLiteral("second.so")));
    ASSERT_EQ(::link(QFile::encodeName(dir.File(QStringLiteral("closed.so"))).constData(), second.constData()), 0);
    EXPECT_FALSE(BelongsWithPrograms(dir.File(QStringLiteral("second.so"))));
    EXPECT_FALSE(BelongsWithPrograms(dir.File(QStringLiteral("closed.so"))));
}

// A file the programs make new in a folder of the installation's group takes
// that group whoever makes it, also in a folder that gives new entries the
// maker's own group (no set-group-ID: the installer's data folder on another
// disk); a folder of another group keeps what it gives.
TEST(CreationMaskTest, ANewFileOfAFolderOfTheInstallationsGroupTakesThatGroup)
{
    if (::geteuid() != 0 || ::getegid() == InstallationGroup())
        GTEST_SKIP() << "needs root, whose own group is not the installation's";
    TMaskGuard guard;
    UseGroupCreationMask();
    const struct {
        const char* why;
        gid_t folderGroup;
        mode_t folderMode;
        gid_t expected;
    } folders[] = {
        {"a shared folder without set-group-ID", InstallationGroup(), 0770, InstallationGroup()},
        {"a shared folder with set-group-ID", InstallationGroup(), 02770, InstallationGroup()},
        {"a folder of the maker's own", ::getegid(), 0700, ::getegid()},
    };
    const TCreation creations[] = {TCreation::CreateNew, TCreation::OpenAlways, TCreation::CreateAlways};
    for (const auto& folder : folders) {
        TTempDir dir;
        const QByteArray path = QFile::encodeName(dir.Path());
        ASSERT_EQ(::chown(path.constData(), 0, folder.folderGroup), 0);
        ASSERT_EQ(::chmod(path.constData(), folder.folderMode), 0);
        for (const TCreation creation : creations) {
            const QString name = dir.File(QStringLiteral("record%1.dat").arg(int(creation)));
            TFileHandle handle;
            ASSERT_EQ(handle.Open(name, TAccess::ReadWrite, TShare::DenyNone, creation), 0) << folder.why;
            handle.Close();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
            EXPECT_EQ(st.st_gid, folder.expected) << folder.why << ", creation " << int(creation);
            EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << folder.why << ", creation " << int(creation);
        }
    }
}
