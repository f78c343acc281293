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
// programs' creation mask (007), in the installation's group; here in a
// sticky folder of the saver's, where an own file may stay closed.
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
        {"an own shared file of another group", self, 0660, InstallerOwnGroup, 0660, Group},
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
            Own(dir.Path(), self, 03770); // nobody renames another's file here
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

// The writers that make a new file in place of the old one.
bool SaveBy(int writer, const QString& path)
{
    switch (writer) {
    case 0: return platform::SaveWholeFile(path, "novy\r\n");
    case 1: return base::WriteReplacing(path, [](QIODevice& out) { return out.write("novy\r\n") == 6; }, nullptr);
    default:
        try {
            return base::WidenRecordFile(path, 10, 0);
        } catch (const std::exception&) {
            return false;
        }
    }
}
const char* const WriterNames[] = {"a shared file's save", "an export", "a conversion of records"};

constexpr gid_t MemberOwnGroup = 4324;

// The user (uid, primary group) saves each file with the writer, under the
// programs' creation mask; the exit status has a bit set for each save that
// failed.
const testing_support::TChildEntryRegistrar savesAs("saves-as", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(uid_t(args.value(1).toUInt()), gid_t(args.value(2).toUInt())))
        return 100;
    const testing_support::TGroupCreationMask mask;
    testing_support::TScriptedUi ui;
    int failed = 0;
    for (int i = 3; i < args.size(); ++i)
        if (!SaveBy(args.value(0).toInt(), args.value(i)))
            failed |= 1 << (i - 3);
    return failed;
});

// What a save leaves, whoever saves, wherever, in place of whatever: a
// closed mode (0640) only where nobody but the installation renames (the
// sticky program folder), for the group could rename anything else to where
// the programs trust a closed file of their owner's; and always the
// installation's group, also in a folder without set-group-ID. The
// programs' owner is the installer, as on an installed system: the saves
// run in a copy of the test program that the installer owns.
TEST(ReplaceFileTest, ASaveIsClosedOnlyWhereNobodyElseRenamesAndAlwaysTheInstallationsGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    using namespace testing_support;
    TTempDir dir;
    const QString program = dir.File(QStringLiteral("mvquelo"));
    ASSERT_NO_FATAL_FAILURE(PutInstallersProgram(program));
    const struct {
        const char* name;
        mode_t mode;
    } folders[] = {
        {"the sticky program folder", 03770},
        {"a data folder", 02770},
        {"a linked data folder without set-group-ID", 0770},
    };
    const struct {
        const char* name;
        uid_t uid;
        gid_t primary;
    } savers[] = {{"the installer", Installer, InstallerOwnGroup}, {"a member", Member, MemberOwnGroup}, {"root", 0, 0}};
    // what stood at the name before the save
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
        gid_t group;
    } olds[] = {
        {"the installer's 0640", Installer, 0640, Group},
        {"a member's 0660", Member, 0660, Group},
        {"a member's 0750", Member, 0750, Group},
        {"nothing", 0, 0, 0},
    };
    constexpr mode_t Fails = 0; // the saver may not replace the file: it stays as it was
    // the mode after the save, for each old file in turn
    const struct {
        int folder;
        int saver;
        mode_t after[4];
    } rows[] = {
        {0, 0, {0640, 0660, 0660, 0660}},
        {0, 1, {Fails, 0660, 0640, 0660}}, // the member's own closed file is no file of the programs' owner
        {0, 2, {0640, 0660, 0660, 0660}},
        {1, 0, {0660, 0660, 0660, 0660}},
        {1, 1, {0660, 0660, 0660, 0660}},
        {1, 2, {0660, 0660, 0660, 0660}},
        {2, 0, {0660, 0660, 0660, 0660}},
        {2, 1, {0660, 0660, 0660, 0660}},
        {2, 2, {0660, 0660, 0660, 0660}},
    };
    const QByteArray records = "abcd\r\nefgh\r\n";
    for (int writer = 0; writer < 3; ++writer) {
        for (const auto& row : rows) {
            const QString folder = dir.File(QStringLiteral("%1-%2-%3/").arg(writer).arg(row.folder).arg(row.saver));
            Folder(folder, Installer, folders[row.folder].mode);
            QStringList files;
            // a conversion converts what is there
            const int kinds = writer == 2 ? 3 : 4;
            for (int old = 0; old < kinds; ++old) {
                files << folder + QStringLiteral("oznameni%1.dat").arg(old);
                if (olds[old].mode != 0)
                    Put(files.last(), records, olds[old].owner, olds[old].mode, olds[old].group);
            }
            const auto& saver = savers[row.saver];
            const int failed = RunChild(QStringLiteral("saves-as"),
                                        QStringList{QString::number(writer), QString::number(saver.uid),
                                                    QString::number(saver.primary)}
                                            + files,
                                        60000, program);
            ASSERT_GE(failed, 0);
            ASSERT_LT(failed, 100);
            for (int old = 0; old < kinds; ++old) {
                const std::string what = std::string(WriterNames[writer]) + " by " + saver.name + " in "
                                         + folders[row.folder].name + " over " + olds[old].name;
                const bool saved = row.after[old] != Fails;
                EXPECT_EQ(!(failed & (1 << old)), saved) << what;
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(files[old]).constData(), &st), 0) << what;
                EXPECT_EQ(st.st_uid, saved ? saver.uid : olds[old].owner) << what;
                EXPECT_EQ(st.st_mode & 07777, saved ? row.after[old] : olds[old].mode)
                    << what << ": " << std::oct << (st.st_mode & 07777);
                EXPECT_EQ(st.st_gid, saved ? Group : olds[old].group) << what;
            }
        }
    }
}

// A folder of the user's own (a desktop, a private folder) is none of the
// installation's: what the user saves there keeps the group files take
// there, so the installation's group gets no file of the user's, unless it
// had the file before.
TEST(ReplaceFileTest, AFileOfTheUsersOwnFolderKeepsTheGroupFilesTakeThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file the installation's group";
    using namespace testing_support;
    const TGroupCreationMask mask;
    const struct {
        const char* why;
        mode_t before; // 0: nothing stood at the name
        gid_t group;
        mode_t after;
        gid_t groupAfter;
    } rows[] = {
        {"a new file", 0, 0, 0660, 0},
        {"an own private file", 0600, 0, 0600, 0},
        {"a file the installation's group shares", 0660, Group, 0660, Group},
    };
    for (int writer = 0; writer < 3; ++writer) {
        for (const auto& row : rows) {
            if (writer == 2 && row.before == 0)
                continue; // a conversion converts what is there
            TTempDir dir; // root's own 0700
            TScriptedUi ui;
            const QString target = dir.File(QStringLiteral("oznameni.dat"));
            if (row.before != 0)
                Put(target, "abcd\r\nefgh\r\n", 0, row.before, row.group);
            ASSERT_TRUE(SaveBy(writer, target)) << WriterNames[writer] << ", " << row.why;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, row.after) << WriterNames[writer] << ", " << row.why;
            EXPECT_EQ(st.st_gid, row.groupAfter) << WriterNames[writer] << ", " << row.why;
        }
    }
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
