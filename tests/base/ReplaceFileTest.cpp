#include "base/RaConvert.h"
#include "base/RaReplaceFile.h"

#include "platform/RSharedFile.h"

#include "support/ChildProcess.h"
#include "support/GroupCreationMask.h"
#include "support/GroupUsers.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::TTempDir;

namespace {

QStringList FolderEntries(const TTempDir& dir)
{
    return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(ReplaceFileTest, AFailingWriterLeavesTheOldTargetIntactAndNoTemporaryFile)
{
    TTempDir dir;
    dir.Write(QStringLiteral("vystup.dbf"), "old export");
    QString reason;
    EXPECT_FALSE(base::WriteReplacing(
        dir.File(QStringLiteral("vystup.dbf")),
        [](QIODevice& out) {
            out.write("half of the new");
            return false;
        },
        &reason));
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "old export");
    EXPECT_EQ(FolderEntries(dir), QStringList{QStringLiteral("vystup.dbf")});
}

TEST(ReplaceFileTest, AWriterThatRaisesLeavesTheOldTargetIntact)
{
    TTempDir dir;
    dir.Write(QStringLiteral("vystup.dbf"), "old export");
    EXPECT_THROW(base::WriteReplacing(
                     dir.File(QStringLiteral("vystup.dbf")),
                     [](QIODevice& out) -> bool {
                         out.write("half");
                         throw std::runtime_error("disk gone");
                     },
                     nullptr),
                 std::runtime_error);
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "old export");
    EXPECT_EQ(FolderEntries(dir).size(), 1);
}

TEST(ReplaceFileTest, ASuccessfulWriteReplacesTheTargetKeepingItsPermissions)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("vystup.dbf"), "old export");
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    QFile::setPermissions(target, permissions);
    EXPECT_TRUE(base::WriteReplacing(
        target, [](QIODevice& out) { return out.write("new export") == 10; }, nullptr));
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "new export");
    EXPECT_EQ(QFile::permissions(target) & 0x7077, permissions);
    EXPECT_EQ(FolderEntries(dir).size(), 1);
}

TEST(ReplaceFileTest, AReplacedFileIsNeverOpenToOthers)
{
    const struct {
        mode_t before;
        mode_t after;
    } rows[] = {
        {0666, 0660},
        {0644, 0640},
        {0604, 0600},
        {0660, 0660},
    };
    for (const auto& row : rows) {
        TTempDir dir;
        const QString target = dir.Write(QStringLiteral("vystup.xls"), "old export");
        ::chmod(QFile::encodeName(target).constData(), row.before);
        EXPECT_TRUE(base::WriteReplacing(
            target, [](QIODevice& out) { return out.write("new export") == 10; }, nullptr));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.after) << std::oct << row.before;
    }
}

// What stood at the name was the member's choice of mode: the installer's
// (or root's) save of a member's 0750 notice must not become a program of
// theirs that a member renames into the program folder. Every writer that
// replaces a file gives the new one the mode of a saved file, under the
// programs' creation mask (007), in a data folder whose group new files take.
TEST(ReplaceFileTest, ASaveNeverTakesAnotherUsersModeNorMakesAFileExecutable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the files to other users";
    using namespace testing_support;
    const uid_t self = ::geteuid();
    const struct {
        const char* why;
        uid_t owner;
        mode_t before;
        gid_t group;
        mode_t after;
        gid_t groupAfter;
    } rows[] = {
        {"a member's program", Member, 0750, InstallerOwnGroup, 0660, Group},
        {"a member's private file", Member, 0600, Group, 0660, Group},
        {"a member's file with every bit", Member, 07777, Group, 0660, Group},
        {"an own closed file", self, 0640, Group, 0640, Group},
        {"an own program", self, 0755, Group, 0640, Group},
        {"an own private file", self, 0600, Group, 0600, Group},
        {"an own shared file of another group", self, 0660, InstallerOwnGroup, 0660, InstallerOwnGroup},
        {"an own file open to others", self, 0666, Group, 0660, Group},
    };
    const QByteArray records = "abcd\r\nefgh\r\n";
    const struct {
        const char* writer;
        std::function<bool(const QString&)> save;
    } writers[] = {
        {"a shared file's save", [&](const QString& path) { return platform::SaveWholeFile(path, "novy\r\n"); }},
        {"an export",
         [](const QString& path) {
             return base::WriteReplacing(path, [](QIODevice& out) { return out.write("novy\r\n") == 6; }, nullptr);
         }},
        {"a conversion of records", [](const QString& path) { return base::WidenRecordFile(path, 10, 0); }},
    };
    const TGroupCreationMask mask;
    for (const auto& writer : writers) {
        for (const auto& row : rows) {
            TTempDir dir;
            TScriptedUi ui;
            Own(dir.Path(), self, 02770); // a data folder: new files take its group
            const QString target = dir.File(QStringLiteral("oznameni.dat"));
            Put(target, records, row.owner, row.before, row.group);
            ASSERT_TRUE(writer.save(target)) << writer.writer << ", " << row.why;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, self) << writer.writer << ", " << row.why;
            EXPECT_EQ(st.st_mode & 07777, row.after) << writer.writer << ", " << row.why << ": " << std::oct
                                                     << (st.st_mode & 07777);
            EXPECT_EQ(st.st_gid, row.groupAfter) << writer.writer << ", " << row.why;
        }
    }
}

// Another user (here the installer) saves a file of the programs' owner
// (root in the tests); the exit status tells the new file's mode.
const testing_support::TChildEntryRegistrar installersSave("installers-save", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(testing_support::Installer))
        return 100;
    ::umask(007);
    if (!platform::SaveWholeFile(args.value(0), "novy\r\n"))
        return 101;
    struct stat st {};
    return ::stat(QFile::encodeName(args.value(0)).constData(), &st) == 0 && st.st_uid == testing_support::Installer
               ? int(st.st_mode & 077) // the group's and others' bits
               : 102;
});

// What the installation closed to the group (root's or the programs'
// owner's file the group may only read) stays closed when another user who
// may replace it saves it.
TEST(ReplaceFileTest, TheInstallationsClosedFileStaysClosedWhoeverSavesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer";
    using namespace testing_support;
    TTempDir dir;
    LetOthersPass(QFileInfo(dir.Path()).dir().absolutePath());
    Own(dir.Path(), Installer, 02770);
    const QString target = dir.File(QStringLiteral("vyrobce.ini"));
    Put(target, "stary\r\n", 0, 0640);
    EXPECT_EQ(RunChild(QStringLiteral("installers-save"), {target}), 040) << "the group reads it, nothing more";
}

TEST(ReplaceFileTest, AWriterByNameWritesTheTemporaryPath)
{
    TTempDir dir;
    base::TReplacingFile file(dir.File(QStringLiteral("novy.pdf")));
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.TemporaryPath().startsWith(dir.Path()));
    file.CloseDevice();
    {
        QFile other(file.TemporaryPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("%PDF");
    }
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("novy.pdf")))) << "nothing shows before the commit";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(dir.Read(QStringLiteral("novy.pdf")), "%PDF");
    EXPECT_EQ(FolderEntries(dir), QStringList{QStringLiteral("novy.pdf")});
}

TEST(ReplaceFileTest, AMissingFolderIsReported)
{
    TTempDir dir;
    QString reason;
    EXPECT_FALSE(base::WriteReplacing(
        dir.File(QStringLiteral("chybi/a.pdf")), [](QIODevice&) { return true; }, &reason));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("3 - "))) << reason;
    EXPECT_EQ(base::CheckReplaceable(dir.File(QStringLiteral("chybi/a.pdf"))), 3);
    EXPECT_EQ(base::CheckReplaceable(dir.File(QStringLiteral("novy.pdf"))), 0);
}

} // namespace
