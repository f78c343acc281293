// A program run by its path is judged on every folder and link of the path.
#include "platform/RFolderAccess.h"
#include "platform/RJudgedPath.h"
#include "support/ChildProcess.h"
#include "support/FolderAcl.h"
#include "support/GroupUsers.h"
#include "support/HiddenProc.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

// The tests run as root, the programs' owner of their own program file;
// the member plays another user.
TEST(ProgramPathTest, EveryFolderAndLinkOnThePathIsJudgedFromTheRoot)
{
    using namespace testing_support;
    // Setup gives entries to Member and to uid 0, which needs an effective uid of root; without it
    // every setup step would fail, so the test is skipped instead.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    // The joins below add no separator after base, so every path in this test relies on Path()
    // ending in one.
    TTempDir dir(false);
    const QString base = dir.Path();
    // The test folder is made root's and closed (0755), so the folders above each row's entry add
    // nothing that the rows do not set up themselves.
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QByteArray program = "#!/bin/sh\nexit 0\n";
    // Creates a symbolic link named name under base that holds target as given, owned by owner; a
    // relative target is resolved from the folder that holds the link.
    const auto link = [&](const char* target, const char* name, uid_t owner) {
        PutLink(base + QLatin1String(name), QLatin1String(target), owner);
    };
    // Adds a second name for an existing file; an ASSERT inside a lambda returns only from the
    // lambda, which is why each call is wrapped in ASSERT_NO_FATAL_FAILURE so the test stops too.
    const auto hardLink = [&](const char* from, const char* to) {
        ASSERT_EQ(::link(QFile::encodeName(base + QLatin1String(from)).constData(),
                         QFile::encodeName(base + QLatin1String(to)).constData()),
                  0);
    };
    // Root's closed folders are made first, with vnitrni inside, so that links below can point
    // into them.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("zavrena/vnitrni"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/prog"), program, 0, 0755));
    // dva gets a second name, dva2, inside the same closed folder; the row for dva expects this
    // link count of 2 to pass, because both names sit where nobody else may add or rename.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/dva"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(hardLink("zavrena/dva", "zavrena/dva2"));
    // A program with no execute bit: it passes only when the row's use is Script, which reads it
    // through a shell.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/data"), program, 0, 0644));
    // Group-writable (0775), so the file's content could be changed by the group and the row for
    // it expects EPERM.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/psatelny"), program, 0, 0775));
    // Nastroje is made while sdilena is still 0755; sdilena is then made setgid and group-writable
    // (02770), so the group may rename Nastroje inside it.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena/Nastroje"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/Nastroje/prog"), program, 0, 0755));
    // The member's folder is made before lepkava becomes sticky and open to all (03777), so root
    // can still place it there with Member as its owner.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava/cizi"), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/cizi/prog"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/prog"), program, 0, 0755));
    // In the sticky folder, the member owns this file and so may replace it; its row expects EPERM
    // with Member as the reported owner.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), program, Member, 0755));
    // lepkava/dva is root's, but its second name lives in the closed folder; its row expects it to
    // be refused because its first name sits where others may add names.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/dva"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(hardLink("lepkava/dva", "zavrena/dva3"));
    // Root's link at the top of the test folder, pointing with a relative target to a program that
    // is itself judged fine.
    ASSERT_NO_FATAL_FAILURE(link("zavrena/prog", "odkaz", 0));
    // The member's link in the sticky folder points to a good program, yet its row expects ELOOP
    // with Member as the owner, so the link itself is judged and not only its target.
    ASSERT_NO_FATAL_FAILURE(link("../zavrena/prog", "lepkava/clenuv-odkaz", Member));
    // Through this link, pres/prog resolves to sdilena/Nastroje/prog, whose folder sdilena is
    // group-writable.
    ASSERT_NO_FATAL_FAILURE(link("sdilena/Nastroje", "pres", 0));
    // nahoru leads to zavrena/vnitrni, so "nahoru/../prog" must end at zavrena/prog; resolving
    // ".." lexically would give base/prog, which does not exist.
    ASSERT_NO_FATAL_FAILURE(link("zavrena/vnitrni", "nahoru", 0));
    // A link to itself cannot be resolved; its row expects ELOOP and the reason text for that
    // case.
    ASSERT_NO_FATAL_FAILURE(link("smycka", "smycka", 0));
    // /proc/self/root is "/" for the one who walks, not for whoever runs it later
    ASSERT_NO_FATAL_FAILURE(link(QFile::encodeName(QStringLiteral("/proc/self/root") + base + QStringLiteral("zavrena/prog")).constData(), "doproc", 0));
    // A FIFO with execute bits set in its mode, so only its file type can refuse it; its row
    // expects EINVAL.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("roura")).constData(), 0755), 0);
    // One row per path: the use it is opened for, the expected errno (0 to be opened), a piece of
    // the expected reason, the owner expected for the entry that failed, and a trace label.
    struct Row {
        const char* path; // below the test's folder
        TRunUse use;
        int error; // 0: judged
        const char* reason;
        uid_t owner; // of the entry that failed
        const char* why;
    } rows[] = {
        {"zavrena/prog", TRunUse::Program, 0, "", 0, "closed folders up from the root"},
        {"zavrena/dva", TRunUse::Program, 0, "", 0, "two names in a closed folder (perl)"},
        {"lepkava/prog", TRunUse::Program, 0, "", 0, "root's entry in a sticky folder"},
        {"odkaz", TRunUse::Program, 0, "", 0, "a link of root's to a program it judges"},
        {"nahoru/../prog", TRunUse::Program, 0, "", 0, "\"..\" goes up from the link's target, as the system goes"},
        {"zavrena/data", TRunUse::Script, 0, "", 0, "a script a shell reads needs no execute bit"},
        {"lepkava/clenuv", TRunUse::Program, EPERM, "\"clenuv\" ve složce", Member, "a member's in a sticky folder"},
        {"lepkava/cizi/prog", TRunUse::Program, EPERM, "\"cizi\" ve složce", Member,
         "a member's folder in a sticky folder"},
        {"lepkava/dva", TRunUse::Program, EPERM, "další jméno", 0, "a second name where others add names"},
        {"sdilena/Nastroje/prog", TRunUse::Program, EPERM, "sdilena\" smí zapisovat skupina (může v ní přejmenovat "
                                                           "\"Nastroje\"", 0, "a folder above that the group renames in"},
        {"pres/prog", TRunUse::Program, EPERM, "smí zapisovat skupina", 0, "a link's target is judged as any path"},
        {"lepkava/clenuv-odkaz", TRunUse::Program, ELOOP, "Odkaz \"clenuv-odkaz\"", Member, "a member's link"},
        {"smycka", TRunUse::Program, ELOOP, "příliš mnoho", 0, "a link to itself"},
        {"doproc", TRunUse::Program, EXDEV, "vede do systému souborů /proc", 0, "a link into /proc"},
        {"roura", TRunUse::Program, EINVAL, "roura", 0, "a pipe is no program"},
        {"zavrena", TRunUse::Program, EISDIR, "složka", 0, "a folder is no program"},
        {"zavrena/data", TRunUse::Program, EPERM, "není spustitelný", 0, "not executable"},
        {"zavrena/psatelny", TRunUse::Program, EPERM, "Do souboru smí zapisovat", 0, "the group may write it"},
        {"zavrena/chybi", TRunUse::Program, ENOENT, "", 0, "missing"},
        {"zavrena/prog/x", TRunUse::Program, ENOTDIR, "", 0, "a file on the way"},
    };
    // Each row is traced with its label, so a failing expectation names the case.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QString reason;
        // Owner starts at uid_t(-1), so a row that expects 0 cannot pass unless the function
        // actually writes the owner.
        uid_t owner = uid_t(-1);
        // errno is cleared so that a value left by an earlier call cannot satisfy the row's errno
        // check.
        errno = 0;
        // The call returns a descriptor, or -1 with errno set; reason and owner are filled in
        // through the pointers.
        const int fd = OpenProgramToRunByPath(base + QLatin1String(row.path), row.use, &reason, &owner);
        if (row.error == 0) {
            ASSERT_GE(fd, 0) << reason.toStdString();
            // The open descriptor and the path are compared by inode: stat follows links, so for
            // odkaz and nahoru/../prog the expected file is zavrena/prog.
            struct stat opened {}, meant {};
            ASSERT_EQ(::fstat(fd, &opened), 0);
            ::close(fd);
            ASSERT_EQ(::stat(QFile::encodeName(base + QLatin1String(row.path)).constData(), &meant), 0);
            EXPECT_EQ(opened.st_ino, meant.st_ino) << "the file the path leads to";
            continue;
        }
        // A refusal returns exactly -1, and the reason is matched by substring against the row's
        // piece of text.
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, row.error);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(row.reason))) << reason.toStdString();
        // Missing entries (ENOENT) and a file on the way (ENOTDIR) have no failing entry, so the
        // owner is not checked for them.
        if (row.error != ENOENT && row.error != ENOTDIR) {
            EXPECT_EQ(owner, row.owner);
        }
    }
    // A relative path is refused; this call leaves use, reason and owner at the header's defaults.
    EXPECT_EQ(OpenProgramToRunByPath(QStringLiteral("zavrena/prog")), -1) << "only an absolute path";
    // Each path reaches /proc, directly or through /dev/fd, which on Linux is a link into
    // /proc/self/fd.
    for (const QString& path : {QStringLiteral("/proc/self/cwd/prog"), QStringLiteral("/proc/self/exe"),
                                QStringLiteral("/dev/fd/0"), QStringLiteral("/proc")}) {
        SCOPED_TRACE(path.toStdString());
        QString reason;
        errno = 0;
        EXPECT_EQ(OpenProgramToRunByPath(path, TRunUse::Program, &reason), -1);
        // The result is EXDEV whatever the link leads to for the process that walks it, since that
        // target differs for any other process.
        EXPECT_EQ(errno, EXDEV) << "whatever the link leads to for the one who walks it";
        EXPECT_TRUE(reason.contains(QStringLiteral("/proc"))) << reason.toStdString();
    }
}

// A file the programs write by its path (a shell's redirection) is judged
// as a program's path is, but the runner's entries count too, it may be
// missing where only they could make it, its mode is not asked and root's
// character devices pass: where another user could change what the path
// leads to, it is refused.
TEST(ProgramPathTest, AFileWrittenIsJudgedAlongItsPathToo)
{
    using namespace testing_support;
    // Root is needed for the same reason as in the test above: entries are given to Member.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("zavrena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/data"), "x", 0, 0644));
    // Group-writable (0664), but for Output the file's own mode is not asked, so this row passes.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/psatelny"), "x", 0, 0664));
    // The member's own file in a closed folder: the member could change what is written, so it is
    // refused.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/clenuv"), "x", Member, 0644));
    // Setgid and group-writable: the group may rename in it, so root's file inside is refused and
    // a missing name is not allowed.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/data"), "x", 0, 0644));
    // Sticky and open to all: root's file here passes, but a missing name or a member's file is
    // refused.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/data"), "x", 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), "x", Member, 0644));
    // The member's link in the sticky folder has an absolute target, root's file in the closed
    // folder; the row expects ELOOP for the link itself.
    ASSERT_NO_FATAL_FAILURE(
        PutLink(base + QStringLiteral("lepkava/odkaz"), base + QStringLiteral("zavrena/data"), Member));
    // Root's link with the relative target "data" resolves inside the closed folder to
    // zavrena/data and passes.
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("zavrena/odkaz"), QStringLiteral("data"), 0));
    // The inode gets a second name in the closed folder; its first name lepkava/dva is refused,
    // like the program case.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/dva"), "x", 0, 0644));
    ASSERT_EQ(::link(QFile::encodeName(base + QStringLiteral("lepkava/dva")).constData(),
                     QFile::encodeName(base + QStringLiteral("zavrena/dva")).constData()),
              0);
    // A FIFO in the closed folder is refused by type (EINVAL), even though its folder and owner
    // pass.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("zavrena/roura")).constData(), 0644), 0);
    // doproc leads through /proc/self/root, so doproc/data is refused with EXDEV although it ends
    // at the good zavrena/data.
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("doproc"),
                                    QStringLiteral("/proc/self/root") + base + QStringLiteral("zavrena"), 0));
    // One row per path written with TRunUse::Output: expected errno (0 if it may be opened), a
    // piece of the reason, and a trace label.
    const struct {
        QString path;
        int error; // 0: it may be written
        const char* reason;
        const char* why;
    } rows[] = {
        {base + QStringLiteral("zavrena/data"), 0, "", "root's file in a closed folder"},
        {base + QStringLiteral("zavrena/psatelny"), 0, "", "what is written is data: the file's mode is not asked"},
        {base + QStringLiteral("zavrena/novy"), 0, "", "missing where nobody else may make it"},
        {base + QStringLiteral("zavrena/chybi/novy"), 0, "", "a folder missing where nobody else may make it"},
        {base + QStringLiteral("zavrena/odkaz"), 0, "", "root's link in a closed folder"},
        {base + QStringLiteral("lepkava/data"), 0, "", "root's file in a sticky folder"},
        {QStringLiteral("/dev/null"), 0, "", "root's character device"},
        {base + QStringLiteral("zavrena/clenuv"), EPERM, "Soubor patří jinému uživateli", "a member's file"},
        {base + QStringLiteral("sdilena/data"), EPERM, "smí zapisovat skupina", "a folder the group renames in"},
        {base + QStringLiteral("sdilena/novy"), EPERM, "\"novy\" ve složce", "missing where the group may make it"},
        {base + QStringLiteral("lepkava/novy"), EPERM, "\"novy\" ve složce", "missing in a sticky folder"},
        {base + QStringLiteral("lepkava/clenuv"), EPERM, "\"clenuv\" ve složce", "a member's file in a sticky folder"},
        {base + QStringLiteral("lepkava/odkaz"), ELOOP, "Odkaz \"odkaz\"", "a member's link"},
        {base + QStringLiteral("lepkava/dva"), EPERM, "další jméno", "a second name where others add names"},
        {base + QStringLiteral("zavrena/roura"), EINVAL, "roura", "a pipe"},
        {base + QStringLiteral("zavrena"), EISDIR, "složka", "a folder"},
        {base + QStringLiteral("doproc/data"), EXDEV, "/proc", "through /proc"},
        {QStringLiteral("/dev/stderr"), EXDEV, "/proc", "a link into /proc"},
    };
    // Each row is traced with its label, and errno is cleared before the call for the same reason
    // as above.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        QString reason;
        errno = 0;
        const int fd = OpenProgramToRunByPath(row.path, TRunUse::Output, &reason);
        // Any descriptor is closed before the checks, so none is left open whatever the row
        // expects.
        if (fd >= 0)
            ::close(fd);
        if (row.error == 0) {
            EXPECT_GE(fd, 0) << reason.toStdString();
            continue;
        }
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, row.error);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(row.reason))) << reason.toStdString();
    }
}

// The folder a command runs in, where others may rename (by the mode or
// the ACL of the folder above), stands only as one each of them may add to,
// remove from and change everything in anyway, by its mode, sticky bit and
// ACL: whatever they could have put at its name then gives them nothing.
// The box says whom it is closed to. An ACL that lets write only root
// leaves the folder closed to renamers, for a program too.
TEST(ProgramPathTest, AFolderWhereOthersRenameStandsOnlyWhenTheyMayDoAllInIt)
{
    using namespace testing_support;
    // Root is needed to give folders to InstallerOwnGroup and Group and to set their ACLs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    // Folders default to root as owner and Group as their group; the lambda does no ASSERT of its
    // own, but the ASSERT_NO_FATAL_FAILURE around each call still catches fatal failures raised
    // inside Folder.
    const auto folder = [&](const char* path, mode_t mode, uid_t owner = 0, gid_t group = Group) {
        Folder(base + QLatin1String(path), owner, mode, group);
    };
    // an ACL that names someone needs a file system that takes ACLs
    bool aclsTaken = true;
    // If the file system takes no ACLs (EOPNOTSUPP), aclsTaken is cleared instead of failing, and
    // rows marked acl are skipped later; any other errno fails the setup.
    const auto acl = [&](const char* path, std::initializer_list<TAclEntry> entries) {
        if (!SetAccessAcl(base + QLatin1String(path), entries)) {
            ASSERT_EQ(errno, EOPNOTSUPP) << path;
            aclsTaken = false;
        }
    };
    // Data is the group's folder (setgid, group-writable). Each child is made before its parent's
    // call, so the parent ends with the mode given on its own line.
    ASSERT_NO_FATAL_FAILURE(folder("Data", 02770));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Export/Mesic", 02770));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Export", 02770));
    // The group's folder, but sticky: its row is refused, since the group could rename it in Data
    // yet may not do everything inside it.
    ASSERT_NO_FATAL_FAILURE(folder("Data/Schranka", 03770));
    // Root's folder open to all and sticky (01777, group 0) is refused for the same reason.
    ASSERT_NO_FATAL_FAILURE(folder("Data/Verejne", 01777, 0, 0));
    // Root's closed folder (0700) inside Data: the group could have renamed it into place and may
    // not write in it, so it is refused; the reason names the group.
    ASSERT_NO_FATAL_FAILURE(folder("Data/Archiv", 0700));
    // Bezsgid has no setgid and belongs to InstallerOwnGroup, not Group, which may rename in Data;
    // its row checks Mesic inside it, and the lines at the end check Bezsgid itself.
    ASSERT_NO_FATAL_FAILURE(folder("Data/Bezsgid/Mesic", 0770, 0, InstallerOwnGroup));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Bezsgid", 0770, 0, InstallerOwnGroup));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Plant", 02770));
    // With mask 7 the mode shows 2770, but the owning group's entry gives it only 5, so the folder
    // is closed to Data's group; the row expects the reason that ls shows the mask at the group.
    ASSERT_NO_FATAL_FAILURE(acl("Data/Plant", {{AclOwner, 7}, {AclOwningGroup, 5}, {AclMask, 7}, {AclOthers, 0}}));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Jmenna", 02770));
    // Member, named with 5, may not write while the group may; Member may belong to Group, so the
    // folder is refused naming that user.
    ASSERT_NO_FATAL_FAILURE(acl("Data/Jmenna", {{AclOwner, 7}, {AclUser, 5, Member}, {AclOwningGroup, 7},
                                                {AclMask, 7}, {AclOthers, 0}}));
    ASSERT_NO_FATAL_FAILURE(folder("Data/Rozsirena", 02770));
    // Both Member and the group may write (7, mask 7), so everyone who could rename it may do
    // everything in it, and it stands.
    ASSERT_NO_FATAL_FAILURE(acl("Data/Rozsirena", {{AclOwner, 7}, {AclUser, 7, Member}, {AclOwningGroup, 7},
                                                   {AclMask, 7}, {AclOthers, 0}}));
    // the folder above lets a user rename by its ACL
    ASSERT_NO_FATAL_FAILURE(folder("Sdil/Soukrome", 0770, 0, InstallerOwnGroup));
    // Open to all (0777) with no sticky bit, so any renamer may do everything in it, and it
    // stands.
    ASSERT_NO_FATAL_FAILURE(folder("Sdil/Spolecna", 0777, 0, 0));
    ASSERT_NO_FATAL_FAILURE(folder("Sdil/Jeho", 0770, 0, 0));
    // A program in Sdil is refused because Sdil's ACL gives Member write there; the reason names
    // Sdil and the user.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Sdil/prog"), "#!/bin/sh\n", 0, 0755));
    // Jeho's ACL gives Member 7, the same user Sdil's ACL lets rename, so this folder stands.
    ASSERT_NO_FATAL_FAILURE(acl("Sdil/Jeho", {{AclOwner, 7}, {AclUser, 7, Member}, {AclOwningGroup, 7},
                                              {AclMask, 7}, {AclOthers, 0}}));
    // Sdil is set last, with its ACL giving Member 7 under mask 7; the owning group keeps 5 and
    // others 5.
    ASSERT_NO_FATAL_FAILURE(folder("Sdil", 0755, 0, 0));
    ASSERT_NO_FATAL_FAILURE(acl("Sdil", {{AclOwner, 7}, {AclUser, 7, Member}, {AclOwningGroup, 5}, {AclMask, 7},
                                         {AclOthers, 5}}));
    // one whose ACL lets write only root (its mode shows 0775)
    ASSERT_NO_FATAL_FAILURE(folder("Jen/Soukrome", 0700, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Jen/prog"), "#!/bin/sh\n", 0, 0755));
    ASSERT_NO_FATAL_FAILURE(folder("Jen", 0755, 0, 0));
    ASSERT_NO_FATAL_FAILURE(
        acl("Jen", {{AclOwner, 7}, {AclUser, 7, 0}, {AclOwningGroup, 5}, {AclMask, 7}, {AclOthers, 5}}));
    // The expected reason piece for a folder closed to Group, built with the group's name as the
    // code reports it.
    const QString closedToGroup = QStringLiteral("uzavřena jejich zápisu (skupiny \"%1\"").arg(GroupName(Group));
    const struct {
        const char* path;
        TRunUse use;
        bool acl; // stands on an ACL
        const char* reason; // nullptr: it stands
        const char* why;
    } rows[] = {
        {"Data/Export", TRunUse::WorkFolder, false, nullptr, "the group's folder"},
        {"Data/Export/Mesic", TRunUse::WorkFolder, false, nullptr, "a folder below it"},
        {"Data", TRunUse::WorkFolder, false, nullptr, "the group's folder itself"},
        {"Data/Schranka", TRunUse::WorkFolder, false, "bit sticky", "the group's, but sticky"},
        {"Data/Verejne", TRunUse::WorkFolder, false, "bit sticky", "root's, open to all, sticky"},
        {"Data/Archiv", TRunUse::WorkFolder, false, "uzavřena jejich zápisu (skupiny", "root's, closed"},
        {"Data/Bezsgid/Mesic", TRunUse::WorkFolder, false, "patří skupině", "another group's, on the way"},
        {"Data/Plant", TRunUse::WorkFolder, true, "podle jejího ACL; výpis ls ukazuje u skupiny jeho masku",
         "shown 2770, closed to its group by the ACL"},
        {"Data/Jmenna", TRunUse::WorkFolder, true, "uzavřena jejich zápisu (uživatele \"nobody\" podle jejího ACL",
         "closed by the ACL to a user who may be a member"},
        {"Data/Rozsirena", TRunUse::WorkFolder, true, nullptr, "an ACL that opens it to a user as well"},
        {"Sdil/Soukrome", TRunUse::WorkFolder, true, "uzavřena zápisu uživatele \"nobody\", kterému ACL",
         "the user the ACL above lets rename, not the folder's group, counts"},
        {"Sdil/Spolecna", TRunUse::WorkFolder, true, nullptr, "a folder all may do all in"},
        {"Sdil/Jeho", TRunUse::WorkFolder, true, nullptr, "one its ACL opens to that user"},
        {"Sdil/prog", TRunUse::Program, true, "Sdil\" smí podle jejího ACL zapisovat uživatel \"nobody\"",
         "a program where the ACL lets a user rename"},
        {"Jen/Soukrome", TRunUse::WorkFolder, true, nullptr, "an ACL that lets write only root"},
        {"Jen/prog", TRunUse::Program, true, nullptr, "a program there too"},
    };
    // Each row is traced; rows that stand on an ACL are skipped when the file system took none.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.acl && !aclsTaken)
            continue;
        QString reason;
        uid_t owner = uid_t(-1);
        // Owner starts at uid_t(-1) so that the check against 0 below proves it was written.
        const int fd = OpenProgramToRunByPath(base + QLatin1String(row.path), row.use, &reason, &owner);
        if (fd >= 0)
            ::close(fd);
        if (!row.reason) {
            EXPECT_GE(fd, 0) << reason.toStdString();
            continue;
        }
        EXPECT_EQ(fd, -1);
        // Every refusal in this test is EPERM for root's entry, whatever the reason text.
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(owner, 0u) << "the entry's owner";
        EXPECT_TRUE(reason.contains(QString::fromUtf8(row.reason))) << reason.toStdString();
        // A work-folder refusal must end with either of the two sentence endings the reason may
        // take.
        if (row.use == TRunUse::WorkFolder) {
            EXPECT_TRUE(reason.endsWith(QStringLiteral("mohli ji tam tedy přejmenovat z jiného místa."))
                        || reason.endsWith(QStringLiteral("mohl ji tam tedy přejmenovat z jiného místa.")))
                << reason.toStdString();
        }
    }
    // Bezsgid itself is refused, and its reason names both its own group and Group, the one that
    // may rename in Data.
    QString reason;
    ASSERT_EQ(OpenProgramToRunByPath(base + QStringLiteral("Data/Bezsgid"), TRunUse::WorkFolder, &reason), -1);
    EXPECT_TRUE(reason.contains(QStringLiteral("patří skupině \"%1\", ne skupině").arg(GroupName(InstallerOwnGroup)))
                && reason.contains(QStringLiteral("\"%1\", která smí přejmenovávat").arg(GroupName(Group))))
        << reason.toStdString();
    // Archiv's reason must name Group in full, as closedToGroup is built.
    ASSERT_EQ(OpenProgramToRunByPath(base + QStringLiteral("Data/Archiv"), TRunUse::WorkFolder, &reason), -1);
    EXPECT_TRUE(reason.contains(closedToGroup)) << reason.toStdString();
    // The skip comes last, so the rows that need no ACL still ran and were checked before the test
    // is marked skipped.
    if (!aclsTaken)
        GTEST_SKIP() << "the test folder's file system takes no ACLs: the rows that need one did not run";
}

// An ACL read is taken only in the form the system keeps it; anything else
// cannot be told, and a folder with such an ACL (or below a folder with
// one) where others rename is refused, saying why.
TEST(ProgramPathTest, AnAclThatCannotBeToldRefusesTheFolder)
{
    using namespace testing_support;
    // A stat made by hand for a directory 02770 owned by root and Group; no file is created, since
    // FolderRightsFrom works on the stat and the raw ACL bytes.
    struct stat st {};
    st.st_mode = S_IFDIR | 02770;
    st.st_uid = 0;
    st.st_gid = Group;
    // Empty bytes mean no ACL: the rights come from the mode alone and nothing is left untold.
    const TFolderRights data = FolderRightsFrom(st, QByteArray());
    ASSERT_TRUE(data.untold.isEmpty());
    // The mask 5 bounds every entry but the owner and others: owning group 7&5=5, user 1234 7&5=5,
    // group 55 6&5=4; others stay 1.
    const auto told = FolderRightsFrom(
        st, AclBytes({{AclOwner, 7}, {AclUser, 7, 1234}, {AclGroup, 6, 55}, {AclOwningGroup, 7}, {AclMask, 5},
                      {AclOthers, 1}}));
    ASSERT_TRUE(told.untold.isEmpty()) << told.untold.toStdString();
    EXPECT_EQ(told.groupPerm, 5u) << "the mask bounds the owning group";
    ASSERT_EQ(told.users.size(), 1u);
    EXPECT_EQ(told.users.at(0).id, 1234u);
    EXPECT_EQ(told.users.at(0).perm, 5u) << "and each one named";
    ASSERT_EQ(told.groups.size(), 1u);
    EXPECT_EQ(told.groups.at(0).perm, 4u);
    EXPECT_EQ(told.otherPerm, 1u);
    // The smallest valid ACL, the base from which the cut-short rows are made.
    const QByteArray minimal = AclBytes({{AclOwner, 7}, {AclOwningGroup, 7}, {AclOthers, 0}});
    const struct {
        QByteArray bytes;
        const char* what;
    } rows[] = {
        {AclBytes({{AclOwner, 7}, {AclOwningGroup, 7}, {AclOthers, 0}}, 1), "another version"},
        {minimal.left(minimal.size() - 1), "cut short"},
        {minimal.left(3), "shorter than its header"},
        {AclBytes({{AclOwner, 7}, {AclUser, 7, 1234}, {AclOwningGroup, 7}, {AclOthers, 0}}), "a user named, no mask"},
        {AclBytes({{AclOwner, 7}, {AclOwner, 7}, {AclOwningGroup, 7}, {AclOthers, 0}}), "the owner twice"},
        {AclBytes({{AclOwner, 7}, {AclOwningGroup, 7}}), "no others"},
        {AclBytes({{AclOwner, 7}, {AclOwningGroup, 7}, {AclOthers, 0}, {TAclTag(0x40), 7}}), "an unknown tag"},
        {AclBytes({{AclOwner, 7}, {AclOwningGroup, 15}, {AclOthers, 0}}), "unknown permission bits"},
    };
    // Each row is traced; the first argument to KeptFromRenamers is the folder above and the
    // second is the folder itself.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const TFolderRights entry = FolderRightsFrom(st, row.bytes);
        EXPECT_FALSE(entry.untold.isEmpty());
        // Data's mode lets its group rename, so an entry whose ACL cannot be read is refused, and
        // the reason says the ACL of the folder at that place cannot be read.
        const QString why = KeptFromRenamers(data, entry, TRunUse::WorkFolder);
        EXPECT_TRUE(why.contains(QStringLiteral("(ACL) složky na tom místě nelze přečíst"))) << why.toStdString();
        // Swapped, the unreadable ACL is on the folder above, and the reason says so.
        EXPECT_TRUE(KeptFromRenamers(entry, data, TRunUse::WorkFolder).contains(QStringLiteral("složky nad ní")))
            << "nor where the folder above has it";
    }
    // The group's folder inside a folder of the same group and mode stands: the reason is empty.
    EXPECT_TRUE(KeptFromRenamers(data, data, TRunUse::WorkFolder).isEmpty()) << "the group's folder in its own";
}

// Who may write in a program or a folder of the programs is named by its
// ACL where it names them, not taken for its group: the mode's group bits
// are only the ACL's mask.
TEST(ProgramPathTest, AWriterAnAclNamesIsNamed)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    // All entries here are root's with group 0, so only an ACL can name someone else as a writer.
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755, 0));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Program/Nastroje"), 0, 0755, 0));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Program"), 0, 0755, 0));
    // prog shows 0755, but the ACL set below gives Member write under mask 7, so it must be
    // refused naming that user.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Program/prog"), "#!/bin/sh\n", 0, 0755, 0));
    // No ACL here: the group-write bit of 0775 is reported as the group or others.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Program/skupinovy"), "#!/bin/sh\n", 0, 0775, 0));
    // Mask 7 leaves the named user's write in force; the owning group keeps 5.
    const auto named = {TAclEntry{AclOwner, 7}, TAclEntry{AclUser, 7, Member}, TAclEntry{AclOwningGroup, 5},
                        TAclEntry{AclMask, 7}, TAclEntry{AclOthers, 5}};
    // The first ACL call decides whether the file system takes ACLs at all; if not, the test is
    // skipped.
    if (!SetAccessAcl(base + QStringLiteral("Program/prog"), named)) {
        ASSERT_EQ(errno, EOPNOTSUPP);
        GTEST_SKIP() << "the test folder's file system takes no ACLs";
    }
    ASSERT_TRUE(SetAccessAcl(base + QStringLiteral("Program/Nastroje"), named));
    QString reason;
    // OpenProgramToRun and OpenProgramToRunByPath must report the same exact reason for the same
    // file.
    EXPECT_EQ(OpenProgramToRun(base + QStringLiteral("Program/prog"), &reason), -1);
    EXPECT_EQ(reason, QStringLiteral("Do souboru smí podle jeho ACL zapisovat uživatel \"nobody\"."));
    EXPECT_EQ(OpenProgramToRunByPath(base + QStringLiteral("Program/prog"), TRunUse::Program, &reason), -1);
    EXPECT_EQ(reason, QStringLiteral("Do souboru smí podle jeho ACL zapisovat uživatel \"nobody\"."));
    QString refused;
    // OpenProgramsFolder checks the listed folder names below Program, reports the full path of
    // the one refused in refused, and returns -1.
    EXPECT_EQ(OpenProgramsFolder(base + QStringLiteral("Program"), {QByteArrayLiteral("Nastroje")}, &refused, &reason),
              -1);
    EXPECT_EQ(refused, base + QStringLiteral("Program/Nastroje"));
    EXPECT_EQ(reason, QStringLiteral("Do složky smí podle jejího ACL zapisovat uživatel \"nobody\" (mohou v ní "
                                     "přejmenovávat a přidávat soubory)."));
    // without an ACL it is the group
    EXPECT_EQ(OpenProgramToRun(base + QStringLiteral("Program/skupinovy"), &reason), -1);
    EXPECT_EQ(reason, QStringLiteral("Do souboru smí zapisovat skupina nebo ostatní."));
}

namespace {

// Judges a path (args: path, use as a number, file for the reason) where
// /proc cannot be read: in a mount namespace of its own, an empty file
// system over /proc. 0 refused, 1 taken, 2 no namespace to be had.
int JudgedWithoutProc(const QStringList& args)
{
    // Runs in a child process, so hiding /proc affects only that child; 2 tells the parent no
    // namespace could be had.
    if (!testing_support::HideProc())
        return 2;
    QString reason;
    // The use arrives as a number and is cast back to TRunUse, matching int(row.use) in the
    // parent.
    const int fd = OpenProgramToRunByPath(args.at(0), TRunUse(args.at(1).toInt()), &reason);
    QFile told(args.at(2));
    // The child can only return a status, so the reason goes to a file as UTF-8; 3 marks a write
    // failure, distinct from 0, 1 and 2.
    if (!told.open(QIODevice::WriteOnly) || told.write(reason.toUtf8()) < 0)
        return 3;
    return fd < 0 ? 0 : 1;
}

// Registers the function under this name, so RunChild below can run it in a child process.
const testing_support::TChildEntryRegistrar judgedWithoutProc("judged-without-proc", JudgedWithoutProc);

} // namespace

// Where /proc cannot be read (not mounted, or mounted so that it hides
// the descriptors), who may write in a folder others may write in cannot be
// told: what stands in it is refused, naming the folder and why, never an
// empty name nor a group that may not be the one.
TEST(ProgramPathTest, WithoutProcTheRightsOfAFolderOthersWriteInAreToldAsUnknown)
{
    using namespace testing_support;
    // Root is needed to own the folders and to hide /proc in a mount namespace.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user and hide /proc";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755, 0));
    // Data is setgid and group-writable, so who may write in it can be told only by reading rights
    // through /proc.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Data/Export"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Data"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/prog"), "#!/bin/sh\n", 0, 0755));
    // One reason file, reused by every row; each child opens it WriteOnly, which truncates it
    // first.
    const QString told = dir.File(QStringLiteral("duvod.txt"));
    const QString data = base + QStringLiteral("Data");
    const struct {
        const char* path;
        TRunUse use;
    } rows[] = {{"Data/Export", TRunUse::WorkFolder}, {"Data/prog", TRunUse::Program}, {"Data/novy", TRunUse::Output}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The name the reason quotes is the part after the first '/', e.g. "Data/Export" gives
        // "Export".
        QString name = QLatin1String(row.path);
        name = name.mid(name.indexOf(QLatin1Char('/')) + 1);
        // The child judges the path with /proc hidden and returns 0 refused, 1 taken, 2 no
        // namespace, 3 could not write the reason.
        const int status = RunChild(QStringLiteral("judged-without-proc"),
                                    {base + QLatin1String(row.path), QString::number(int(row.use)), told});
        // Without a namespace the remaining rows cannot run either, so the whole test is skipped.
        if (status == 2)
            GTEST_SKIP() << "no mount namespace of its own to be had here";
        // Every row must be refused; a taken path or a failed reason write fails here.
        ASSERT_EQ(status, 0) << "refused";
        QFile file(told);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString reason = QString::fromUtf8(file.readAll());
        // For Output, Data/novy does not exist yet; it is refused by Data's mode alone, which
        // needs no /proc.
        if (row.use == TRunUse::Output) {
            // a name not there yet is refused by the folder's mode alone, which needs no /proc
            EXPECT_TRUE(reason.contains(QStringLiteral("ve složce \"%1\" zatím není").arg(data)))
                << reason.toStdString();
            continue;
        }
        // The reason must match exactly, naming Data and the entry, so it never carries an empty
        // name or a guessed group.
        EXPECT_EQ(reason, QStringLiteral("Do složky \"%1\" smí podle jejího režimu zapisovat i jiní, ale kdo, nelze "
                                         "zjistit (práva se čtou přes systém souborů /proc, který nelze číst: není "
                                         "připojen, nebo je připojen s omezením), proto se \"%2\" v ní nepoužije: "
                                         "mohli jej tam přejmenovat nebo dát na jeho místo jiný obsah.")
                              .arg(data, name));
    }
}

// A path leads through /proc when any entry on its way, links followed as
// the system follows them, is on /proc.
TEST(ProgramPathTest, APathThroughProcIsToldWhereverItsLinksLead)
{
    using namespace testing_support;
    // Needs no root: only links are made and judged.
    TTempDir dir(false);
    const QString base = dir.Path();
    QDir().mkpath(base + QStringLiteral("slozka/vnitrni"));
    // cwd under base leads into /proc, so a path through it counts as passing through /proc.
    ASSERT_EQ(::symlink("/proc/self/cwd", QFile::encodeName(base + QStringLiteral("cwd")).constData()), 0);
    // dolu leads to slozka/vnitrni, so "dolu/../../cwd/x" goes up to base and into the cwd link,
    // which is true; "dolu/../proc/x" ends at slozka/proc/x, which is false, because a component
    // named proc is not /proc.
    ASSERT_EQ(::symlink("slozka/vnitrni", QFile::encodeName(base + QStringLiteral("dolu")).constData()), 0);
    const struct {
        QString path;
        bool proc;
    } rows[] = {
        {QStringLiteral("/proc/self/cwd/nastroj"), true},
        {QStringLiteral("/proc"), true},
        {QStringLiteral("/dev/stdin"), true},
        {QStringLiteral("/dev/fd/0"), true},
        {base + QStringLiteral("cwd/nastroj"), true},
        {base + QStringLiteral("dolu/../../cwd/x"), true},
        {base + QStringLiteral("slozka/vnitrni/x"), false},
        {base + QStringLiteral("dolu/../proc/x"), false},
        {QStringLiteral("/nikde/proc/x"), false},
        {QStringLiteral("/dev/null"), false},
    };
    // /nikde/proc/x does not exist and /dev/null is no link into /proc; both give false.
    for (const auto& row : rows)
        EXPECT_EQ(PathLeadsThroughProc(row.path), row.proc) << row.path.toStdString();
}

// A program started by its name is looked up only in the folders of PATH
// that nobody but root and the programs' owner can change.
TEST(ProgramPathTest, ANameIsLookedUpOnlyInJudgedFoldersOfPath)
{
    using namespace testing_support;
    // Root is needed to give programs and folders to Member.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QByteArray program = "#!/bin/sh\nexit 0\n";
    // sdilena becomes setgid and group-writable after it is made, so the member's program in it
    // must never be found.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/otevri"), program, Member, 0755));
    // In prvni, the name otevri is a folder and zkratka is a link to that folder; lookup must pass
    // over both, as a shell does.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("prvni/otevri"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("prvni/zkratka"), QStringLiteral("otevri"), 0));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("bin"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/otevri"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/zkratka"), program, 0, 0755));
    // bin/data has no execute bit, and bin/psatelny is group-writable.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/data"), program, 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/psatelny"), program, 0, 0775));
    // A folder of the member's, with a program found only there.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("cizi"), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("cizi/jen-tady"), program, Member, 0755));
    // Sticky and open to all, holding only the member's program.
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), program, Member, 0755));

    // The PATH is saved, to be restored at the end.
    const QByteArray oldPath = qgetenv("PATH");
    // Entries: group-writable, ".", through /proc, prvni, relative "bin", the member's, sticky,
    // bin, empty, and bin again; only prvni and base/bin remain, with bin kept once in order.
    const QByteArray path = QFile::encodeName(QStringList{base + QStringLiteral("sdilena"), QStringLiteral("."),
                                                          QStringLiteral("/proc/self/root") + base + QStringLiteral("bin"),
                                                          base + QStringLiteral("prvni"),
                                                          QStringLiteral("bin"), base + QStringLiteral("cizi"),
                                                          base + QStringLiteral("lepkava"), base + QStringLiteral("bin"),
                                                          QString(), base + QStringLiteral("bin")}
                                                  .join(QLatin1Char(':')));
    qputenv("PATH", path);
    EXPECT_EQ(JudgedPathFolders(), (QStringList{base + QStringLiteral("prvni"), base + QStringLiteral("bin")}))
        << "a folder others may add names to (sticky too), a member's, one through /proc, a relative one and an "
           "empty one are left out; each once";
    // The judged folders joined with ':' in PATH order.
    EXPECT_EQ(JudgedPathValue(), QFile::encodeName(base + QStringLiteral("prvni:") + base + QStringLiteral("bin")));

    QString reason;
    // otevri is skipped in sdilena (left out) and in prvni (a folder), and is found in bin.
    EXPECT_EQ(FindProgramToRun(QStringLiteral("otevri"), &reason), base + QStringLiteral("bin/otevri"))
        << "the member's at the name in a folder the group writes is never found, and a folder at the name in an "
           "earlier folder is passed over, as the shell passes it: " << reason.toStdString();
    EXPECT_EQ(FindProgramToRun(QStringLiteral("zkratka"), &reason), base + QStringLiteral("bin/zkratka"))
        << "so is a link to a folder: " << reason.toStdString();
    errno = 0;
    uid_t owner = uid_t(-1);
    // psatelny is first found in bin, where it is refused with EPERM rather than passed over;
    // owner is passed to receive its owner.
    EXPECT_TRUE(FindProgramToRun(QStringLiteral("psatelny"), &reason, &owner).isEmpty());
    EXPECT_EQ(errno, EPERM) << "the first found is the one the shell would run: refused, not passed over";
    EXPECT_TRUE(reason.contains(QStringLiteral("smí zapisovat"))) << reason.toStdString();
    // jen-tady and clenuv exist only in folders left out, data only without execute bits, and
    // nikde nowhere: each gives ENOENT.
    for (const char* name : {"jen-tady", "clenuv", "data", "nikde"}) {
        SCOPED_TRACE(name);
        errno = 0;
        reason.clear();
        EXPECT_TRUE(FindProgramToRun(QLatin1String(name), &reason).isEmpty());
        EXPECT_EQ(errno, ENOENT);
        EXPECT_TRUE(reason.contains(QStringLiteral("nebyl nalezen"))) << reason.toStdString();
    }
    errno = 0;
    // A name containing '/' is a path, not a name to look up, and is refused with EINVAL.
    EXPECT_TRUE(FindProgramToRun(QStringLiteral("bin/otevri")).isEmpty());
    EXPECT_EQ(errno, EINVAL) << "a path is no name to look up";

    // UseJudgedPath writes the judged value into the process's own PATH.
    UseJudgedPath();
    EXPECT_EQ(qgetenv("PATH"), QFile::encodeName(base + QStringLiteral("prvni:") + base + QStringLiteral("bin")))
        << "the process's own PATH";

    // With only relative entries nothing is judged, and the value becomes /nonexistent rather than
    // empty, so no folder is searched at all.
    qputenv("PATH", QByteArrayLiteral(".:relativni"));
    EXPECT_EQ(JudgedPathValue(), QByteArrayLiteral("/nonexistent"));
    UseJudgedPath();
    EXPECT_EQ(qgetenv("PATH"), QByteArrayLiteral("/nonexistent")) << "no folder at all rather than \".\"";
    // The PATH saved at the start is put back.
    qputenv("PATH", oldPath);
}

// A library loaded by its name is the system's, judged where the loader
// would find it: a folder of LD_LIBRARY_PATH that others may add names to
// is passed over.
TEST(ProgramPathTest, ALibraryByItsNameIsTheSystemsJudgedCopy)
{
    using namespace testing_support;
    // Root is needed to give the planted library to Member.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    // The member's file at the library's name in a group-writable folder, which must not be the
    // one found.
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/libz.so.1"), "cizi", Member, 0755));
    const QByteArray oldPath = qgetenv("LD_LIBRARY_PATH");
    // Both "." and the group-writable folder are entries to be passed over.
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(QStringLiteral(".:") + base + QStringLiteral("sdilena")));
    // The result must be absolute, end in the library's name, and lie outside the test folder: the
    // system's own copy.
    const QString found = FindSystemLibrary(QStringLiteral("libz.so.1"));
    EXPECT_TRUE(found.startsWith(QLatin1Char('/')) && found.endsWith(QStringLiteral("/libz.so.1"))
                && !found.startsWith(base))
        << found.toStdString();
    errno = 0;
    // A library found nowhere gives an empty result with ENOENT.
    EXPECT_TRUE(FindSystemLibrary(QStringLiteral("libnikde-neni.so.1")).isEmpty());
    EXPECT_EQ(errno, ENOENT);
    // The variable is unset if it had no value before, so no empty LD_LIBRARY_PATH is left behind.
    if (oldPath.isNull())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", oldPath);
}
