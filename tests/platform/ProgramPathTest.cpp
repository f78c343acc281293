// A program run by its path is judged on every folder and link of the path.
#include "platform/RFolderAccess.h"
#include "platform/RJudgedPath.h"
#include "support/GroupUsers.h"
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
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QByteArray program = "#!/bin/sh\nexit 0\n";
    const auto link = [&](const char* target, const char* name, uid_t owner) {
        PutLink(base + QLatin1String(name), QLatin1String(target), owner);
    };
    const auto hardLink = [&](const char* from, const char* to) {
        ASSERT_EQ(::link(QFile::encodeName(base + QLatin1String(from)).constData(),
                         QFile::encodeName(base + QLatin1String(to)).constData()),
                  0);
    };
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("zavrena/vnitrni"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/prog"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/dva"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(hardLink("zavrena/dva", "zavrena/dva2"));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/data"), program, 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/psatelny"), program, 0, 0775));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena/Nastroje"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/Nastroje/prog"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava/cizi"), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/cizi/prog"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/prog"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), program, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/dva"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(hardLink("lepkava/dva", "zavrena/dva3"));
    ASSERT_NO_FATAL_FAILURE(link("zavrena/prog", "odkaz", 0));
    ASSERT_NO_FATAL_FAILURE(link("../zavrena/prog", "lepkava/clenuv-odkaz", Member));
    ASSERT_NO_FATAL_FAILURE(link("sdilena/Nastroje", "pres", 0));
    ASSERT_NO_FATAL_FAILURE(link("zavrena/vnitrni", "nahoru", 0));
    ASSERT_NO_FATAL_FAILURE(link("smycka", "smycka", 0));
    // /proc/self/root is "/" for the one who walks, not for whoever runs it later
    ASSERT_NO_FATAL_FAILURE(link(QFile::encodeName(QStringLiteral("/proc/self/root") + base + QStringLiteral("zavrena/prog")).constData(), "doproc", 0));
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("roura")).constData(), 0755), 0);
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QString reason;
        uid_t owner = uid_t(-1);
        errno = 0;
        const int fd = OpenProgramToRunByPath(base + QLatin1String(row.path), row.use, &reason, &owner);
        if (row.error == 0) {
            ASSERT_GE(fd, 0) << reason.toStdString();
            struct stat opened {}, meant {};
            ASSERT_EQ(::fstat(fd, &opened), 0);
            ::close(fd);
            ASSERT_EQ(::stat(QFile::encodeName(base + QLatin1String(row.path)).constData(), &meant), 0);
            EXPECT_EQ(opened.st_ino, meant.st_ino) << "the file the path leads to";
            continue;
        }
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, row.error);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(row.reason))) << reason.toStdString();
        if (row.error != ENOENT && row.error != ENOTDIR) {
            EXPECT_EQ(owner, row.owner);
        }
    }
    EXPECT_EQ(OpenProgramToRunByPath(QStringLiteral("zavrena/prog")), -1) << "only an absolute path";
    for (const QString& path : {QStringLiteral("/proc/self/cwd/prog"), QStringLiteral("/proc/self/exe"),
                                QStringLiteral("/dev/fd/0"), QStringLiteral("/proc")}) {
        SCOPED_TRACE(path.toStdString());
        QString reason;
        errno = 0;
        EXPECT_EQ(OpenProgramToRunByPath(path, TRunUse::Program, &reason), -1);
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
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("zavrena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/data"), "x", 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/psatelny"), "x", 0, 0664));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("zavrena/clenuv"), "x", Member, 0644));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/data"), "x", 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/data"), "x", 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), "x", Member, 0644));
    ASSERT_NO_FATAL_FAILURE(
        PutLink(base + QStringLiteral("lepkava/odkaz"), base + QStringLiteral("zavrena/data"), Member));
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("zavrena/odkaz"), QStringLiteral("data"), 0));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/dva"), "x", 0, 0644));
    ASSERT_EQ(::link(QFile::encodeName(base + QStringLiteral("lepkava/dva")).constData(),
                     QFile::encodeName(base + QStringLiteral("zavrena/dva")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("zavrena/roura")).constData(), 0644), 0);
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("doproc"),
                                    QStringLiteral("/proc/self/root") + base + QStringLiteral("zavrena"), 0));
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
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        QString reason;
        errno = 0;
        const int fd = OpenProgramToRunByPath(row.path, TRunUse::Output, &reason);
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

// A path leads through /proc when any entry on its way, links followed as
// the system follows them, is on /proc.
TEST(ProgramPathTest, APathThroughProcIsToldWhereverItsLinksLead)
{
    using namespace testing_support;
    TTempDir dir(false);
    const QString base = dir.Path();
    QDir().mkpath(base + QStringLiteral("slozka/vnitrni"));
    ASSERT_EQ(::symlink("/proc/self/cwd", QFile::encodeName(base + QStringLiteral("cwd")).constData()), 0);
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
    for (const auto& row : rows)
        EXPECT_EQ(PathLeadsThroughProc(row.path), row.proc) << row.path.toStdString();
}

// A program started by its name is looked up only in the folders of PATH
// that nobody but root and the programs' owner can change.
TEST(ProgramPathTest, ANameIsLookedUpOnlyInJudgedFoldersOfPath)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QByteArray program = "#!/bin/sh\nexit 0\n";
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/otevri"), program, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("prvni/otevri"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("prvni/zkratka"), QStringLiteral("otevri"), 0));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("bin"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/otevri"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/zkratka"), program, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/data"), program, 0, 0644));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/psatelny"), program, 0, 0775));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("cizi"), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("cizi/jen-tady"), program, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("lepkava"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("lepkava"), 0, 03777));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("lepkava/clenuv"), program, Member, 0755));

    const QByteArray oldPath = qgetenv("PATH");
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
    EXPECT_EQ(JudgedPathValue(), QFile::encodeName(base + QStringLiteral("prvni:") + base + QStringLiteral("bin")));

    QString reason;
    EXPECT_EQ(FindProgramToRun(QStringLiteral("otevri"), &reason), base + QStringLiteral("bin/otevri"))
        << "the member's at the name in a folder the group writes is never found, and a folder at the name in an "
           "earlier folder is passed over, as the shell passes it: " << reason.toStdString();
    EXPECT_EQ(FindProgramToRun(QStringLiteral("zkratka"), &reason), base + QStringLiteral("bin/zkratka"))
        << "so is a link to a folder: " << reason.toStdString();
    errno = 0;
    uid_t owner = uid_t(-1);
    EXPECT_TRUE(FindProgramToRun(QStringLiteral("psatelny"), &reason, &owner).isEmpty());
    EXPECT_EQ(errno, EPERM) << "the first found is the one the shell would run: refused, not passed over";
    EXPECT_TRUE(reason.contains(QStringLiteral("smí zapisovat"))) << reason.toStdString();
    for (const char* name : {"jen-tady", "clenuv", "data", "nikde"}) {
        SCOPED_TRACE(name);
        errno = 0;
        reason.clear();
        EXPECT_TRUE(FindProgramToRun(QLatin1String(name), &reason).isEmpty());
        EXPECT_EQ(errno, ENOENT);
        EXPECT_TRUE(reason.contains(QStringLiteral("nebyl nalezen"))) << reason.toStdString();
    }
    errno = 0;
    EXPECT_TRUE(FindProgramToRun(QStringLiteral("bin/otevri")).isEmpty());
    EXPECT_EQ(errno, EINVAL) << "a path is no name to look up";

    UseJudgedPath();
    EXPECT_EQ(qgetenv("PATH"), QFile::encodeName(base + QStringLiteral("prvni:") + base + QStringLiteral("bin")))
        << "the process's own PATH";

    qputenv("PATH", QByteArrayLiteral(".:relativni"));
    EXPECT_EQ(JudgedPathValue(), QByteArrayLiteral("/nonexistent"));
    UseJudgedPath();
    EXPECT_EQ(qgetenv("PATH"), QByteArrayLiteral("/nonexistent")) << "no folder at all rather than \".\"";
    qputenv("PATH", oldPath);
}

// A library loaded by its name is the system's, judged where the loader
// would find it: a folder of LD_LIBRARY_PATH that others may add names to
// is passed over.
TEST(ProgramPathTest, ALibraryByItsNameIsTheSystemsJudgedCopy)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("sdilena"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("sdilena"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("sdilena/libz.so.1"), "cizi", Member, 0755));
    const QByteArray oldPath = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(QStringLiteral(".:") + base + QStringLiteral("sdilena")));
    const QString found = FindSystemLibrary(QStringLiteral("libz.so.1"));
    EXPECT_TRUE(found.startsWith(QLatin1Char('/')) && found.endsWith(QStringLiteral("/libz.so.1"))
                && !found.startsWith(base))
        << found.toStdString();
    errno = 0;
    EXPECT_TRUE(FindSystemLibrary(QStringLiteral("libnikde-neni.so.1")).isEmpty());
    EXPECT_EQ(errno, ENOENT);
    if (oldPath.isNull())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", oldPath);
}
