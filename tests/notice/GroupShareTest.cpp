// A second user of the installation's group saves the shared files of the
// program folder, which the installing user owns: every save works (in
// place, as that user may not replace them), the files stay the group's and
// closed to others, a save in place that finds no room keeps the old file,
// and the programs cannot be replaced or removed by that user. Needs root to make the user and group;
// skips itself otherwise.
#include "notice/QlHelpers.h"
#include "notice/QlPrinterSettings.h"

#include "base/RaConfig.h"
#include "base/RaExitLog.h"
#include "base/RaIniFile.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaUserFile.h"
#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RSharedFile.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <sys/resource.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const GroupName = "mvqsdilena";
const char* const UserName = "mvqdruhy";

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The group and its second member, made when missing.
bool EnsureSecondUser()
{
    if (::geteuid() != 0)
        return false;
    if (!::getgrnam(GroupName) && !Run("groupadd", {GroupName}))
        return false;
    if (!::getpwnam(UserName) && !Run("useradd", {"-M", "-N", "-g", GroupName, "-s", "/usr/sbin/nologin", UserName}))
        return false;
    return ::getpwnam(UserName) && ::getgrnam(GroupName);
}

// The saves, each as the operator's program does them; bit n set when
// save n failed.
int SaveSharedFiles(const QString& folder)
{
    int failed = 0;
    base::CfgProgramDir = folder;
    base::PrinterConfigDir = folder;
    try {
        base::TRMemIniFile ini(folder + "MVQuelo.ini");
        ini.WriteString("Main", "reNazevFirmy", "Pohřební služba Žďár");
        ini.UpdateFile();
    } catch (...) {
        failed |= 1;
    }
    try {
        base::TDataFile settings;
        quint32 count = 0;
        base::OpenDataFileCreate(settings, folder + notice::PrinterSettingsFileName, notice::kSettingsRecordLength,
                                 count);
        base::WriteRecord(settings, 1, QByteArray(notice::kSettingsRecordLength, 'T').constData());
        settings.Close();
        if (!platform::SaveWholeFile(folder + notice::DefaultControlFileName, "\x1b@ druhý\r\n"))
            failed |= 2;
    } catch (...) {
        failed |= 2;
    }
    try {
        QByteArray admin = base::ReadUserRecord(base::UserAdminRecord);
        admin[50] = '9';
        base::WriteUserRecord(base::UserAdminRecord, admin);
    } catch (...) {
        failed |= 4;
    }
    if (!base::ExitLogIn(folder, QString(), QStringLiteral("záznam druhého uživatele")))
        failed |= 8;
    return failed;
}

// A save in place (in a folder that takes no new file from this user) that
// needs more room than the file-size limit leaves: bit 32 when it claimed
// success or changed the file.
int SaveInPlaceBeyondTheLimit(const QString& folder)
{
    const QString file = folder + "pevna/MVQuelo.ini";
    QByteArray before;
    platform::ReadWholeFile(file, before);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(before.size() + 100), rlim_t(before.size() + 100)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QString reason;
    const bool saved = platform::SaveWholeFile(file, before + QByteArray(5000, 'x'), &reason);
    QByteArray after;
    platform::ReadWholeFile(file, after);
    return saved || after.isEmpty() || after != before || reason != platform::FileErrorReason(platform::ErrFileTooLarge)
               ? 32
               : 0;
}

// A product record of an old version that is not this user's: the program
// goes on with the raised version, leaves the file alone and logs nothing
// about it (every member's start would); bit 64 when it did not.
int KeepsAReadOnlyVersion(const QString& folder)
{
    if (!QDir::setCurrent(folder))
        return 64;
    const long double first = notice::ProgramVersionNumber();
    const long double second = notice::ProgramVersionNumber();
    QByteArray log;
    platform::ReadWholeFile(folder + "Raexitw.err", log);
    const bool silent = !log.contains("configp.txt");
    return first == notice::MinimumProgramVersion && second == first && silent ? 0 : 64;
}

// A record file this user may only read ("config.txt") opens in the shared
// mode and reads; bit 128 when it did not.
int ReadsAReadOnlyRecordFile(const QString& folder)
{
    try {
        base::TDataFile file;
        quint32 count = 0;
        base::OpenDataFile(file, folder + "config.txt", 12, count);
        QByteArray record(12, ' ');
        base::ReadRecord(file, 1, record.data());
        file.Close();
        return count == 2 && record == "prvni veta\r\n" ? 0 : 128;
    } catch (...) {
        return 128;
    }
}

// Tries to replace, change and remove the program; bit 16 when any worked.
int TouchProgram(const QString& folder)
{
    const QByteArray program = QFile::encodeName(folder + "mvquelo");
    const QByteArray other = QFile::encodeName(folder + "jiny");
    int worked = 0;
    const int fd = ::open(other.constData(), O_WRONLY | O_CREAT | O_EXCL, 0770);
    if (fd >= 0)
        ::close(fd);
    if (::rename(other.constData(), program.constData()) == 0)
        worked = 16;
    if (::unlink(program.constData()) == 0)
        worked = 16;
    if (::open(program.constData(), O_WRONLY) >= 0)
        worked = 16;
    return worked;
}

// The second user works in a process of its own, so that the child itself
// (root) still clears away what the test program made at its start: the
// work's result, or 100 and up when the process could not become the user.
int AsSecondUser(const std::function<int()>& work)
{
    const passwd* user = ::getpwnam(UserName);
    const group* grp = ::getgrnam(GroupName);
    if (!user || !grp)
        return 100;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {grp->gr_gid};
        if (::setgroups(1, groups) != 0 || ::setgid(grp->gr_gid) != 0 || ::setuid(user->pw_uid) != 0)
            ::_exit(101);
        platform::UseGroupCreationMask();
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 102;
    return WEXITSTATUS(status);
}

const testing_support::TChildEntryRegistrar secondUser("second-user-saves", [](const QStringList& args) {
    return AsSecondUser([&] {
        const QString folder = args.value(0);
        return SaveSharedFiles(folder) | TouchProgram(folder) | KeepsAReadOnlyVersion(folder)
               | ReadsAReadOnlyRecordFile(folder) | SaveInPlaceBeyondTheLimit(folder);
    });
});

// A member with the configuration closed to its writing, as the setup and
// the install script leave it: it cannot change nor replace "config.txt",
// its start reads it, and the maintenance commands' exclusive hold of it
// (base::OpenExclusive, "+N") still works, read only, and keeps another
// opener out. Bits of what
// went wrong.
const testing_support::TChildEntryRegistrar memberConfiguration("member-closed-configuration", [](const QStringList& args) {
    return AsSecondUser([&] {
        const QString folder = args.value(0);
        int wrong = 0;
        for (const char* name : {"config.txt", "configp.txt"}) {
            const QByteArray path = QFile::encodeName(folder + name);
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd >= 0) {
                ::close(fd);
                wrong |= 1;
            }
            const QByteArray forged = QFile::encodeName(folder + "podvrh.txt");
            const int made = ::open(forged.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
            if (made >= 0)
                ::close(made);
            if (::rename(forged.constData(), path.constData()) == 0)
                wrong |= 2;
            ::unlink(forged.constData());
        }
        if (!QDir::setCurrent(folder))
            return 64;
        // the member's start reads it
        try {
            base::ConfigLoad();
            if (base::CfgProgramDir != folder)
                wrong |= 32;
        } catch (...) {
            wrong |= 32;
        }
        base::TDataFile held;
        held.Assign(QStringLiteral("config.txt"));
        bool holds = false;
        try {
            holds = base::OpenExclusive(held, base::ConfigRecordLength);
        } catch (...) {
        }
        if (!holds)
            wrong |= 4;
        platform::TFileHandle other;
        if (holds && other.Open(folder + "config.txt", platform::TAccess::Read, platform::TShare::DenyNone,
                                platform::TCreation::OpenExisting)
                         != platform::ErrSharingViolation)
            wrong |= 8;
        held.Close();
        if (other.Open(folder + "config.txt", platform::TAccess::Read, platform::TShare::DenyNone,
                       platform::TCreation::OpenExisting)
            != 0)
            wrong |= 16;
        return wrong;
    });
});

// One product record of a version older than the program's.
QByteArray OldProductRecord()
{
    QByteArray record = QByteArray(base::ProductRecordLength - 2, ' ') + "\r\n";
    return record.replace(base::PrVersion, 4, "2010");
}

QByteArray ReadBytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes, mode_t mode, gid_t gid)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ::chown(QFile::encodeName(path).constData(), 0, gid);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// The program folder in the base folder, as the installation script leaves
// it: the installer's (root here), the group's, sticky.
QString ProgramFolder(const QTemporaryDir& base, gid_t gid)
{
    testing_support::LetOthersPass(base.path());
    const QString folder = base.path() + "/MVQuelo/";
    QDir().mkpath(folder);
    ::chown(QFile::encodeName(folder).constData(), 0, gid);
    ::chmod(QFile::encodeName(folder).constData(), 03770);
    return folder;
}

TEST(GroupShareTest, ASecondUserOfTheGroupSavesEverySharedFileButCannotReplaceThePrograms)
{
    if (!EnsureSecondUser())
        GTEST_SKIP() << "needs root to make a second user of a group";
    QTemporaryDir base;
    const gid_t gid = ::getgrnam(GroupName)->gr_gid;
    const QString folder = ProgramFolder(base, gid);
    Put(folder + "mvquelo", "#!/bin/sh\n", 0750, gid);
    Put(folder + "MVQuelo.ini", "[Main]\r\nreNazevFirmy=Původní\r\n[Seznam]\r\nPolozka1=a\r\n", 0660, gid);
    Put(folder + "mivo.sys", base::NewUserFileBytes(), 0660, gid);
    Put(folder + "rapresc.txt", "\x1b@\r\n", 0660, gid);
    Put(folder + "Raexitw.err", "", 0660, gid);
    Put(folder + "configp.txt", OldProductRecord(), 0640, gid);
    Put(folder + "config.txt", "prvni veta\r\ndruha veta\r\n", 0640, gid);
    QDir().mkpath(folder + "pevna");
    ::chown(QFile::encodeName(folder + "pevna").constData(), 0, gid);
    ::chmod(QFile::encodeName(folder + "pevna").constData(), 02750);
    Put(folder + "pevna/MVQuelo.ini", "[Main]\r\nreNazevFirmy=Pevná\r\n", 0660, gid);
    ASSERT_TRUE(QFile::exists(folder + "mivo.sys"));

    const int result = testing_support::RunChild("second-user-saves", {folder});
    const struct {
        int bit;
        const char* what;
    } saves[] = {{1, "parameters"}, {2, "printer settings"}, {4, "user file"}, {8, "error log"}};
    for (const auto& s : saves)
        EXPECT_FALSE(result & s.bit) << s.what << " not saved";
    EXPECT_FALSE(result & 16) << "the second user replaced, changed or removed a program";
    EXPECT_FALSE(result & 32) << "a save in place beyond the room left claimed success or changed the file";
    EXPECT_FALSE(result & 64) << "a product record of another user stopped the program or was spoken of in the log";
    EXPECT_FALSE(result & 128) << "a record file this user may only read did not open for reading";
    EXPECT_LT(result, 256) << "the child could not become the second user: " << result;
    EXPECT_EQ(ReadBytesOf(folder + "configp.txt"), OldProductRecord());

    EXPECT_TRUE(base::TRMemIniFile(folder + "MVQuelo.ini").ReadString("Main", "reNazevFirmy", "") == "Pohřební služba Žďár");
    EXPECT_EQ(base::TRMemIniFile(folder + "MVQuelo.ini").ReadString("Seznam", "Polozka1", ""), "a");
    for (const char* name : {"MVQuelo.ini", "confprn.txt", "rapresc.txt", "mivo.sys", "Raexitw.err"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + name).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_gid, gid) << name << " left the installation's group";
        EXPECT_EQ(st.st_mode & S_IRWXG, mode_t(S_IRGRP | S_IWGRP)) << name;
        EXPECT_EQ(st.st_mode & S_IRWXO, mode_t(0)) << name << " is open to others";
    }
    QFile program(folder + "mvquelo");
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), QByteArray("#!/bin/sh\n"));
}

TEST(GroupShareTest, AMemberCannotRewriteTheConfigurationButHoldsItForTheMaintenanceCommands)
{
    if (!EnsureSecondUser())
        GTEST_SKIP() << "needs root to make a second user of a group";
    QTemporaryDir base;
    const gid_t gid = ::getgrnam(GroupName)->gr_gid;
    const QString folder = ProgramFolder(base, gid);
    QByteArray config = QByteArray(base::ConfigRecordLength - 2, ' ') + "\r\n";
    config.replace(base::CfProgramDir, folder.size(), QFile::encodeName(folder));
    Put(folder + "config.txt", config, 0640, gid);
    Put(folder + "configp.txt", OldProductRecord(), 0640, gid);

    const int result = testing_support::RunChild("member-closed-configuration", {folder});
    EXPECT_FALSE(result & 1) << "a member opened the configuration for writing";
    EXPECT_FALSE(result & 2) << "a member replaced the configuration";
    EXPECT_FALSE(result & 4) << "a member's maintenance command could not hold the configuration";
    EXPECT_FALSE(result & 8) << "the member's hold did not keep another opener out";
    EXPECT_FALSE(result & 16) << "the hold was not let go";
    EXPECT_FALSE(result & 32) << "a member's start did not read the configuration";
    EXPECT_LT(result, 64) << "the child could not become the member: " << result;
    EXPECT_EQ(ReadBytesOf(folder + "config.txt"), config);
    EXPECT_EQ(ReadBytesOf(folder + "configp.txt"), OldProductRecord());
}

} // namespace
