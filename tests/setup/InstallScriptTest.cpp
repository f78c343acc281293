// The install script run again over an installation the group has worked
// in, as the installer: what members placed in it (a folder of their own the
// installer cannot read, hard links to the installer's files, a link out of
// the installation) changes nothing outside what the script itself makes,
// and the script always finishes, naming what it left as it was.
#include "setup/SetupRecords.h"

#include "base/RaFields.h"

#include "platform/RFolderAccess.h"

#include "support/GroupUsers.h"
#include "support/ScriptRun.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace testing_support;


gid_t GroupOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

uid_t OwnerOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

void HardLink(const QString& existing, const QString& link)
{
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

class InstallScriptTest : public TScriptTreeTest
{
};

TEST_F(InstallScriptTest, AReinstallChangesOnlyWhatItMakesAndAlwaysFinishes)
{
    // a build of its own: the setup program, a stand-in for the program and
    // the installation's files
    Folder(build + "data/FORMULAR", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\n", 0, 0755, 0);
    Put(build + "data/mvquelo.mnu", "[Menu]\r\n", 0, 0644, 0);
    Put(build + "data/vyrobce.ini", "[Vyrobce]\r\n", 0, 0644, 0);
    Put(build + "data/MVQuelo.ini", "[Nove]\r\n", 0, 0644, 0);
    Put(build + "data/mivo.sys", "users", 0, 0644, 0);
    Put(build + "data/FORMULAR/MVQuelo.pts", "template", 0, 0644, 0);

    // the installer's home with a private file
    const QString home = root + "home/";
    Folder(home, Installer, 0700, InstallerOwnGroup);
    Put(home + "tajne.txt", "secret", Installer, 0600, InstallerOwnGroup);

    // the installation as the group left it
    const QString program = root + "MVQ/";
    const QString data = program + "Data/";
    Folder(program, Installer, 03770);
    Put(program + "mvquelo", "old", Installer, 0750);
    Put(program + "mivopath", "old", Installer, 0750);
    Put(program + "MVQuelo.ini", "[Parametry]\r\n", Installer, 0660);
    Folder(data, Installer, 02770);
    Put(data + "a.qle", "notice", Installer, 0600);
    Folder(data + "stara", Installer, 0700);
    Put(data + "stara/b.qle", "older", Installer, 0600);
    // a member's folder the installer cannot read
    Folder(data + "novak", Member, 0700);
    Put(data + "novak/c.qle", "member", Member, 0600);
    // a member's links: to the installer's private folder, to its private
    // file, and to the parameters under a menu file's name
    ASSERT_EQ(::symlink(QFile::encodeName(home).constData(), QFile::encodeName(data + "domov").constData()), 0);
    Own(data + "domov", Member, 0);
    HardLink(home + "tajne.txt", data + "tajne.qle");
    HardLink(program + "MVQuelo.ini", program + "x.mnu");

    const auto [status, said] = RunScriptAs(Installer, Group, scripts + "install.sh",
                                            {"HOME=" + home, "MVQUELO_BUILD_DIR=" + build,
                                             "MVQUELO_GROUP=" + QString::number(Group),
                                             QStringLiteral("MVQUELO_COMPANY=Pohřební služba Test")},
                                            {program});
    SCOPED_TRACE(said.toStdString());
    EXPECT_EQ(status, 0);

    // it finished: the programs, the program folder's mode, the installer key
    EXPECT_EQ(ModeOf(program), mode_t(03770));
    EXPECT_EQ(ModeOf(program + "mvquelo"), mode_t(0750));
    EXPECT_EQ(GroupOf(program + "mvquelo"), Group);
    EXPECT_TRUE(QFile::exists(home + ".config/mvquelo/registry/HKEY_LOCAL_MACHINE/Software/Mivo COMPUTERS s.r.o. "
                                     "Hradov/Mivo Quelo/ 5.40/.values"));
    EXPECT_TRUE(said.contains("Installed into " + program));
    // the folder it cannot read and the files with two links are named
    EXPECT_TRUE(said.contains(data + "novak"));
    EXPECT_TRUE(said.contains(program + "x.mnu") || said.contains(program + "MVQuelo.ini"));
    EXPECT_TRUE(said.contains(data + "tajne.qle") || said.contains(home + "tajne.txt"));
    // what members linked keeps its mode and group
    EXPECT_EQ(ModeOf(home), mode_t(0700));
    EXPECT_EQ(ModeOf(home + "tajne.txt"), mode_t(0600));
    EXPECT_EQ(GroupOf(home + "tajne.txt"), InstallerOwnGroup);
    EXPECT_EQ(ModeOf(program + "MVQuelo.ini"), mode_t(0660));
    QFile parameters(program + "MVQuelo.ini");
    EXPECT_TRUE(parameters.open(QIODevice::ReadOnly) && parameters.readAll() == "[Parametry]\r\n")
        << "the operator's parameters stay";
    // the installation's own entries are opened to the group
    EXPECT_EQ(ModeOf(data + "a.qle"), mode_t(0660));
    EXPECT_EQ(ModeOf(data + "stara"), mode_t(02770));
    EXPECT_EQ(ModeOf(data + "stara/b.qle"), mode_t(0660));
    EXPECT_EQ(ModeOf(data + "novak"), mode_t(0700));
    // what it copied anew takes its mode and the group as it is made
    EXPECT_EQ(ModeOf(program + "vyrobce.ini"), mode_t(0640));
    EXPECT_EQ(ModeOf(program + "mvquelo.mnu"), mode_t(0640));
    EXPECT_EQ(GroupOf(program + "mvquelo.mnu"), Group);
    EXPECT_EQ(ModeOf(program + "FORMULAR"), mode_t(02770));
    EXPECT_EQ(ModeOf(program + "FORMULAR/MVQuelo.pts"), mode_t(0660));
    EXPECT_EQ(GroupOf(program + "FORMULAR/MVQuelo.pts"), Group);
    EXPECT_EQ(ModeOf(program + "mivo.sys"), mode_t(0660));
    // the fonts folder too, so that no member makes it a folder of its own
    for (const char* folder : {"Sestavy", "Pracovni", "Chyby", "OBRAZKY", "FONTS"}) {
        EXPECT_EQ(ModeOf(program + folder), mode_t(02770)) << folder;
        EXPECT_EQ(GroupOf(program + folder), Group) << folder;
        EXPECT_EQ(OwnerOf(program + folder), Installer) << folder;
    }
}

// Installing again over a shared installation, by the install script or by
// the start script's recovery from a damaged configuration, keeps the
// installation's group though the installer's own primary group is another,
// unless MVQUELO_GROUP names another group.
TEST_F(InstallScriptTest, InstallingAgainKeepsTheInstallationsGroupUnlessToldAnother)
{
    const QString home = root + "home/";
    const QString program = root + "MVQ/";
    Folder(home, Installer, 0700, InstallerOwnGroup);
    Folder(build + "data", 0, 0755, 0);
    Put(build + "data/mvquelo.mnu", "[Menu]\r\n", 0, 0644, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"MVQuelo started\"\n", 0, 0755, 0);
    // the setup program, the installer's, with its window standing in: "A"
    // puts the configuration the setup would write
    const QString setupProgram = root + "setup/mivopath";
    Folder(root + "setup", 0, 0755, 0);
    PutSetupProgram(setupProgram, Installer, InstallerOwnGroup);
    QByteArray config = setup::NewConfigRecord();
    config.replace(50, program.size(), QFile::encodeName(program));
    Put(root + "config.txt", config, 0, 0644, 0);
    Put(build + "mivopath",
        "#!/bin/sh\n[ \"$1\" = A ] && exec cp " + QFile::encodeName(root) + "config.txt config.txt\nexec "
            + QFile::encodeName(setupProgram) + " \"$@\"\n",
        0, 0755, 0);

    const struct {
        const char* what;
        const char* script;
        QString groupVariable;
        QByteArray config; // the configuration the installation holds
        gid_t group;       // the installation's group afterwards
    } rows[] = {
        {"install.sh again without MVQUELO_GROUP", "install.sh", QString(), config, Group},
        {"install.sh naming another group", "install.sh", QString::number(InstallerOwnGroup), config,
         InstallerOwnGroup},
        {"the start script's recovery from a cut configuration", "run.sh", QString(), config.left(300), Group},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // the installation, shared in its group
        QDir(program).removeRecursively();
        Folder(program, Installer, 03770);
        Put(program + "mvquelo", "old", Installer, 0750);
        Put(program + "mivopath", "old", Installer, 0750);
        Put(program + "config.txt", row.config, Installer, 0640);
        QStringList environment = {"HOME=" + home, "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program};
        if (!row.groupVariable.isEmpty())
            environment << "MVQUELO_GROUP=" + row.groupVariable;
        const TScriptRun installer =
            RunScriptAs(Installer, InstallerOwnGroup, scripts + row.script, environment);
        SCOPED_TRACE(installer.said.toStdString());
        EXPECT_EQ(installer.status, 0);
        for (const char* entry : {"", "mvquelo", "mivopath"}) {
            EXPECT_EQ(GroupOf(program + entry), row.group) << entry;
            EXPECT_EQ(OwnerOf(program + entry), Installer) << entry;
        }
        EXPECT_EQ(ModeOf(program), mode_t(03770));
        EXPECT_EQ(ModeOf(program + "mvquelo"), mode_t(0750));
        // the group's member starts it, or learns why not and whom to ask
        const TScriptRun member =
            RunScriptAs(Member, Group, scripts + "run.sh", {"HOME=/nonexistent", "MVQUELO_HOME=" + program});
        SCOPED_TRACE(member.said.toStdString());
        if (row.group == Group) {
            EXPECT_EQ(member.status, 0);
            EXPECT_TRUE(member.said.contains("MVQuelo started"));
        } else {
            EXPECT_NE(member.status, 0);
            EXPECT_TRUE(member.said.contains(QStringLiteral("do složky programu nemáte přístup")));
        }
    }
}

// Naming another group moves every entry the installation gave its group,
// in the program folder and in the record's data folder outside it: each
// the installer owns (as root: each but a file with another name, which may
// be anyone's), so that the new group's members start and the old group's
// do not; what the installer cannot move is named with how root moves it.
// Root's re-install leaves the programs and what it makes the installer's,
// so that the installation stays the installer's own and its members start.
TEST_F(InstallScriptTest, AnotherGroupMovesTheWholeInstallationAndRootsReinstallKeepsItTheInstallers)
{
    constexpr gid_t NewGroup = 4323;
    constexpr uid_t NewMember = 4323; // of the new group alone
    constexpr uid_t Outsider = 4322;
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"MVQuelo started\"\n", 0, 0755, 0);
    Put(build + "data/mvquelo.mnu", "[Menu]\r\n", 0, 0644, 0);
    Put(build + "data/vyrobce.ini", "[Vyrobce]\r\n", 0, 0644, 0);
    Folder(build + "data/FORMULAR", 0, 0755, 0);
    Put(build + "data/FORMULAR/MVQuelo.pts", "template", 0, 0644, 0);
    const QString home = root + "home/";
    Folder(home, Installer, 0700, InstallerOwnGroup);
    const QString program = root + "MVQ/";
    const QString outside = root + "venku/"; // the record's data folder
    const QString outsider = root + "cizi/";

    const struct {
        const char* what;
        uid_t runner;
        const char* groupVariable;
        gid_t group; // the installation's afterwards
    } rows[] = {
        {"the installer names another group", Installer, "4323", NewGroup},
        {"root names another group", 0, "4323", NewGroup},
        {"root installs again", 0, nullptr, Group},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // the installer's installation as its group left it
        QDir(program).removeRecursively();
        QDir(outside).removeRecursively();
        QDir(outsider).removeRecursively();
        Folder(program, Installer, 03770);
        Put(program + "mvquelo", "old", Installer, 0750);
        Put(program + "mivopath", "old", Installer, 0750);
        Put(program + "mvquelo.mnu", "[Menu]\r\n", Installer, 0640);
        Put(program + "vyrobce.ini", "[Vyrobce]\r\n", Installer, 0640);
        Put(program + "mivo.sys", "users", Installer, 0660);
        QByteArray config = setup::NewConfigRecord();
        setup::PutField(config, base::CfProgramDir, 60, program);
        setup::PutField(config, base::CfDataDir, 60, outside);
        Put(program + "config.txt", config, Installer, 0640);
        Put(program + "configp.txt", QByteArray(231, ' ') + "\r\n", Installer, 0640);
        for (const char* folder : {"Data/stara", "Sestavy", "FONTS", "OBRAZKY"})
            Folder(program + folder, Installer, 02770);
        Own(program + "Data", Installer, 02770);
        Put(program + "Data/a.qle", "notice", Installer, 0660);
        Put(program + "Data/stara/b.qle", "older", Installer, 0660);
        Put(program + "Data/novak.qle", "member's", Member, 0660);
        // a member's copy of a program that would run with the group, a
        // hidden file, and the private copy of a root install killed
        Put(program + "Data/cat", "program", Member, 02740);
        Put(program + "Data/.skryty", "hidden", Installer, 0600);
        const QString rootsCopy = program + ".mvquelo.ABCDEFGHIJ";
        Folder(rootsCopy, 0, 0700);
        Put(rootsCopy + "/mvquelo", "program", 0, 0750);
        Folder(outside, Installer, 02770);
        Put(outside + "c.qle", "notice", Installer, 0660);
        // an outsider's file of the old group that a member linked in
        Folder(outsider, Outsider, 0755, Outsider);
        Put(outsider + "soubor.txt", "outsider", Outsider, 0640);
        HardLink(outsider + "soubor.txt", program + "Data/cizi.qle");

        QStringList environment = {"HOME=" + home, "MVQUELO_BUILD_DIR=" + build};
        if (row.groupVariable)
            environment << "MVQUELO_GROUP=" + QString::fromLatin1(row.groupVariable);
        const TScriptRun install = RunScriptAs(row.runner, NewGroup, scripts + "install.sh", environment, {program});
        SCOPED_TRACE(install.said.toStdString());
        EXPECT_EQ(install.status, 0);
        EXPECT_FALSE(install.said.contains(QStringLiteral("není souborem instalace")))
            << "the installer's files stay the installation's own";

        // the programs and what root made new are the installer's
        for (const char* entry : {"mvquelo", "mivopath", "FORMULAR", "FORMULAR/MVQuelo.pts"})
            EXPECT_EQ(OwnerOf(program + entry), Installer) << entry;
        // every entry the installer owns has the installation's group
        QStringList entries;
        for (const QString& folder : {program, outside}) {
            entries << folder;
            for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                entries << it.next();
        }
        QStringList otherGroup;
        for (const QString& entry : entries)
            if (OwnerOf(entry) == Installer && GroupOf(entry) != row.group)
                otherGroup << entry;
        EXPECT_EQ(otherGroup, QStringList());
        EXPECT_EQ(GroupOf(outsider + "soubor.txt"), Group) << "a file with another name is left as it is";
        // the member's notice: moved by root, else named with how root moves it
        EXPECT_EQ(GroupOf(program + "Data/novak.qle"), row.runner == 0 ? row.group : Group);
        EXPECT_EQ(install.said.contains(program + "Data/novak.qle"), row.runner != 0);
        EXPECT_EQ(install.said.contains(QStringLiteral("sudo \"%1mivopath\" --prava \"%1\" %2").arg(program).arg(Group)),
                  row.runner != 0);
        // root's walk leaves no set-ID bit; the installer's names the file
        EXPECT_EQ(ModeOf(program + "Data/cat"), row.runner == 0 ? mode_t(0770) : mode_t(02740));
        EXPECT_EQ(install.said.contains(program + "Data/cat"), row.runner != 0);
        EXPECT_EQ(ModeOf(program + "Data/.skryty"), mode_t(0600));
        // root removes its own private copy; the installer names it with root's command
        EXPECT_EQ(QFileInfo::exists(rootsCopy), row.runner != 0);
        EXPECT_EQ(install.said.contains("sudo rm -rf -- " + rootsCopy), row.runner != 0);
        // a move left unfinished says so in its last line, and stays recorded
        EXPECT_EQ(install.said.contains(QStringLiteral("is not finished")), row.runner != 0);
        EXPECT_EQ(QFileInfo::exists(program + ".presun-ze-skupiny." + QString::number(Group)), row.runner != 0);

        // who starts it
        const TScriptRun member =
            RunScriptAs(Member, Group, scripts + "run.sh", {"HOME=/nonexistent", "MVQUELO_HOME=" + program});
        const TScriptRun newMember = RunScriptAs(NewMember, NewGroup, scripts + "run.sh",
                                                 {"HOME=/nonexistent", "MVQUELO_HOME=" + program}, {}, {{}, true});
        for (const auto& [started, run] : {std::pair{row.group == Group, member}, {row.group == NewGroup, newMember}}) {
            SCOPED_TRACE(run.said.toStdString());
            EXPECT_EQ(run.status == 0, started);
            EXPECT_EQ(run.said.contains("MVQuelo started"), started);
        }
    }
}

// A relative program folder is taken from the current folder: the key and
// the start-menu entry name it in full, and the setup program's limit of 47
// characters holds for the full path.
TEST_F(InstallScriptTest, ARelativeProgramFolderIsRecordedInFull)
{
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\n", 0, 0755, 0);
    const QString home = root + "home/";
    Folder(home, Installer, 0700, InstallerOwnGroup);
    const QString work = root + "prace/";
    Folder(work, Installer, 0750, InstallerOwnGroup);
    Put(root + "from.sh", "cd \"$1\" && shift && exec bash \"$@\"\n", 0, 0644, 0);
    const QString key = home + ".config/mvquelo/registry/HKEY_LOCAL_MACHINE/Software/Mivo COMPUTERS s.r.o. "
                               "Hradov/Mivo Quelo/ 5.40/.values";
    const QString entry = home + ".local/share/applications/Mivo QUELO/" + QStringLiteral("První spuštění.desktop");
    const QString tooLong = QString(47 - 1, QLatin1Char('a')); // at most 47 with its "/", not in full
    ASSERT_GT(work.size() + tooLong.size() + 1, 47);
    // the path as written is tidied, never resolved
    for (const QString& name : {QStringLiteral("M3"), QStringLiteral("../prace/./M3"), tooLong}) {
        SCOPED_TRACE(name.toStdString());
        const bool fits = name != tooLong;
        QFile::remove(key);
        const TScriptRun run = RunScriptAs(Installer, Group, root + "from.sh",
                                           {"HOME=" + home, "MVQUELO_BUILD_DIR=" + build},
                                           {work, scripts + "install.sh", name});
        SCOPED_TRACE(run.said.toStdString());
        EXPECT_EQ(run.status == 0, fits);
        EXPECT_EQ(QFileInfo::exists(work + name), fits);
        if (!fits) {
            EXPECT_TRUE(run.said.contains(work + name + "/")) << "named in full";
            continue;
        }
        QFile values(key);
        ASSERT_TRUE(values.open(QIODevice::ReadOnly));
        EXPECT_TRUE(values.readAll().contains("Path=" + QFile::encodeName(work) + "M3/\n"));
        QFile desktop(entry);
        ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
        const QByteArray lines = desktop.readAll();
        EXPECT_TRUE(lines.contains("Exec=\"" + QFile::encodeName(work) + "M3/mivopath\" A\n"));
        EXPECT_TRUE(lines.contains("Path=" + QFile::encodeName(work) + "M3/\n"));
    }
}

// The installer's installation moved to another group: a build with the
// setup program, the installer's home, and a copy of the setup program of
// the installer's for the stand-ins that run it.
class InstallScriptMoveTest : public InstallScriptTest
{
protected:
    static constexpr gid_t NewGroup = 4323;

    void SetUp() override
    {
        InstallScriptTest::SetUp();
        if (IsSkipped())
            return;
        Folder(build + "data", 0, 0755, 0);
        Put(build + "mvquelo", "#!/bin/sh\necho \"MVQuelo started\"\n", 0, 0755, 0);
        Put(build + "data/mvquelo.mnu", "[Menu]\r\n", 0, 0644, 0);
        home = root + "home/";
        Folder(home, Installer, 0700, InstallerOwnGroup);
        program = root + "MVQ/";
        record = program + ".presun-ze-skupiny." + QString::number(Group);
        environment = QStringList{"HOME=" + home, "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program,
                                  "MVQUELO_GROUP=" + QString::number(NewGroup)};
        setupProgram = root + "setup/mivopath";
        Folder(root + "setup", 0, 0755, 0);
        PutSetupProgram(setupProgram, Installer, InstallerOwnGroup);
    }

    // The installation in the program folder (made before), in the group
    // it moves from.
    void PutInstallation()
    {
        Folder(program, Installer, 03770);
        Put(program + "mvquelo", "old", Installer, 0750);
        Put(program + "mivopath", "old", Installer, 0750);
        QByteArray config = setup::NewConfigRecord();
        setup::PutField(config, base::CfProgramDir, 60, program);
        setup::PutField(config, base::CfDataDir, 60, program + "Data/");
        Put(program + "config.txt", config, Installer, 0640);
        Put(program + "configp.txt", QByteArray(231, ' ') + "\r\n", Installer, 0640);
        Folder(program + "Data/stara", Installer, 02770);
        Own(program + "Data", Installer, 02770);
        Put(program + "Data/a.qle", "notice", Installer, 0660);
        Put(program + "Data/stara/b.qle", "older", Installer, 0660);
        Put(program + "mivo.sys", "users", Installer, 0660);
    }

    // Every entry of the installation has the new group, the record is
    // gone, and the script said the move was finished.
    void ExpectMoved(const TScriptRun& run)
    {
        for (const char* entry : {"", "mvquelo", "mivopath", "Data", "Data/a.qle", "Data/stara", "Data/stara/b.qle",
                                  "mivo.sys", "config.txt", "configp.txt"})
            EXPECT_EQ(GroupOf(program + entry), NewGroup) << entry;
        EXPECT_FALSE(QFileInfo::exists(record));
        EXPECT_FALSE(run.said.contains(QStringLiteral("not finished")));
        EXPECT_FALSE(run.said.contains(QStringLiteral("není dokončen")));
        EXPECT_TRUE(run.said.contains(QStringLiteral("Přesun instalace %1 do skupiny \"%2\" je dokončen.")
                                          .arg(program, platform::GroupName(NewGroup))))
            << "the move finished is said so";
    }

    QString home, program, record, setupProgram;
    QStringList environment;
};

// A move to another group killed midway (its walk killed with the script)
// is finished by the next install naming the same group and by the
// installer's start, from the record the script made before it gave the
// program folder the new group: every entry of the installer's takes it,
// the record goes, and the script says so.
TEST_F(InstallScriptMoveTest, AMoveCutOffIsFinishedByTheNextInstallOrStart)
{
    for (const char* script : {"install.sh", "run.sh"}) {
        SCOPED_TRACE(script);
        QDir(program).removeRecursively();
        PutInstallation();

        // the setup's walk killed with the install script that started it
        // (each of its shells up the parents, never the test); the record
        // made by the setup program
        Put(build + "mivopath",
            "#!/bin/sh\n[ \"$1\" = --prava ] || exec " + QFile::encodeName(setupProgram)
                + " \"$@\"\np=$PPID\nwhile [ \"$p\" -gt 1 ]; do\n"
            "  up=$(cut -d' ' -f4 /proc/$p/stat)\n"
            "  tr '\\0' ' ' < /proc/$p/cmdline | grep -q 'scripts/install\\.sh' && kill -KILL $p\n"
            "  p=$up\ndone\nkill -KILL $$\n",
            0, 0755, 0);
        const TScriptRun killed = RunScriptAs(Installer, NewGroup, scripts + "install.sh", environment, {program});
        SCOPED_TRACE(killed.said.toStdString());
        ASSERT_EQ(killed.status, -1);
        ASSERT_EQ(GroupOf(program), NewGroup);
        ASSERT_EQ(GroupOf(program + "Data/a.qle"), Group);
        ASSERT_TRUE(QFileInfo::exists(record));

        PutSetupProgram(build + "mivopath", 0, 0);
        const TScriptRun next = RunScriptAs(Installer, NewGroup, scripts + script, environment, {program});
        SCOPED_TRACE(next.said.toStdString());
        EXPECT_EQ(next.status, 0);
        ExpectMoved(next);
    }
}

// A move to another group starts only once its record is in place: a
// member's folder, link or file at the record's name, another user's file
// there, or a full disk stop the install before anything changes group,
// said with what to do; done, the next install moves the installation and
// says so.
TEST_F(InstallScriptMoveTest, AMoveStartsOnlyOnceItsRecordIsInPlace)
{
    // a stand-in for the setup program that takes the disk's last inodes
    // just before the record is made
    const QByteArray fills = "#!/bin/sh\nif [ \"$1\" = --presun ] && [ $# = 3 ]; then\n"
                             "  i=0; while printf '' > \"$2plno$i\"; do i=$((i + 1)); done 2>/dev/null\nfi\nexec "
                             + QFile::encodeName(setupProgram) + " \"$@\"\n";
    Put(root + "as-root.sh", "exec \"$@\"\n", 0, 0644, 0);

    const struct {
        const char* what;
        std::function<void()> plant;
        bool fullDisk;
        const char* says;
    } rows[] = {
        {"a member's folder", [&] { Folder(record + "/x", Member, 0700); Own(record, Member, 0700); }, false,
         "je to složka. Odstraňte ji (sudo rm -rf -- '%1')"},
        {"a member's link", [&] { PutLink(record, home + "zaznam", Member); }, false,
         "je to odkaz. Odstraňte ji (sudo rm -rf -- '%1')"},
        {"a member's file", [&] { Put(record, {}, Member, 0600); }, false, "Odstraňte ji (sudo rm -rf -- '%1')"},
        {"root's file with bytes", [&] { Put(record, "x", 0, 0600); }, false,
         "není prázdný. Odstraňte ji (sudo rm -rf -- '%1')"},
        {"a full disk", [] {}, true, "jeho záznam \"%1\" nelze vytvořit: Na disku není dostatek místa."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<TSmallDisk> disk;
        QDir(program).removeRecursively();
        if (row.fullDisk) {
            disk = std::make_unique<TSmallDisk>(program, "16m,nr_inodes=96");
            if (!disk->Mounted())
                GTEST_SKIP() << "no small disk: " << disk->Error();
        }
        PutInstallation();
        row.plant();
        PutSetupProgram(build + "mivopath", 0, 0);
        if (row.fullDisk)
            Put(build + "mivopath", fills, 0, 0755, 0);

        const TScriptRun stopped = RunScriptAs(Installer, NewGroup, scripts + "install.sh", environment, {program});
        SCOPED_TRACE(stopped.said.toStdString());
        EXPECT_EQ(stopped.status, 1);
        EXPECT_TRUE(stopped.said.contains(QStringLiteral("Přesun instalace \"%1\" ze skupiny \"%2\" nezačal a nic "
                                                         "se nezměnilo")
                                              .arg(program, platform::GroupName(Group))));
        EXPECT_TRUE(stopped.said.contains(QString::fromUtf8(row.says).arg(record)));
        EXPECT_FALSE(stopped.said.contains(QStringLiteral("Installed into")));
        // nothing changed group, the folder is as it was
        EXPECT_EQ(ModeOf(program), mode_t(03770));
        for (QDirIterator it(program, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString entry = it.next();
            EXPECT_EQ(GroupOf(entry), Group) << entry.toStdString();
        }
        EXPECT_EQ(GroupOf(program), Group);

        // what it said done, by root: the next install moves the installation
        if (row.fullDisk) {
            for (const QString& name : QDir(program).entryList({"plno*"}, QDir::Files))
                QFile::remove(program + name);
            PutSetupProgram(build + "mivopath", 0, 0);
        } else {
            const TScriptRun removed = RunScriptAs(0, 0, root + "as-root.sh", {}, {"rm", "-rf", "--", record});
            ASSERT_EQ(removed.status, 0) << removed.said.toStdString();
        }
        const TScriptRun moved = RunScriptAs(Installer, NewGroup, scripts + "install.sh", environment, {program});
        SCOPED_TRACE(moved.said.toStdString());
        EXPECT_EQ(moved.status, 0);
        ExpectMoved(moved);
    }
}


// A step of the setup program that fails (the program folder it cannot
// open) is never reported as done: the install ends with a status other
// than 0 and says the installation is not finished, never "Installed
// into" nor the move finished; a start, which only mends the move, goes on
// with the warning and says the move is not finished.
TEST_F(InstallScriptMoveTest, ASetupStepThatFailsIsNeverReportedDone)
{
    const auto failing = [&](const char* condition) {
        return QByteArray("#!/bin/sh\nif ") + condition
               + "; then echo \"Složku programu \\\"$2\\\" nelze otevřít.\" >&2; exit 1; fi\nexec "
               + QFile::encodeName(setupProgram) + " \"$@\"\n";
    };
    const struct {
        const char* what;
        const char* script;
        const char* condition; // when the stand-in of the setup program fails
        bool pending;          // a move an earlier run began is recorded
    } rows[] = {
        {"the walk of an install", "install.sh", "[ \"$1\" = --prava ]", false},
        {"the question of an install whether a move is recorded", "install.sh",
         "[ \"$1\" = --presun ] && [ $# = 2 ]", false},
        {"the walk of a start that finishes a move", "run.sh", "[ \"$1\" = --prava ]", true},
        {"the question of a start", "run.sh", "[ \"$1\" = --presun ] && [ $# = 2 ]", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(program).removeRecursively();
        PutInstallation();
        if (row.pending) {
            // moved to the new group by a run killed before its walk
            Own(program, Installer, 03770, NewGroup);
            Put(record, {}, Installer, 0600);
        }
        Put(build + "mivopath", failing(row.condition), 0, 0755, 0);
        const TScriptRun run = RunScriptAs(Installer, NewGroup, scripts + row.script, environment, {program});
        SCOPED_TRACE(run.said.toStdString());
        EXPECT_TRUE(run.said.contains(QStringLiteral("Složku programu \"%1\" nelze otevřít.").arg(program)));
        EXPECT_FALSE(run.said.contains(QStringLiteral("Installed into")));
        EXPECT_FALSE(run.said.contains(QStringLiteral("je dokončen")));
        if (QByteArray(row.script) == "install.sh") {
            EXPECT_NE(run.status, 0);
            EXPECT_TRUE(run.said.contains(QStringLiteral("The installation in %1 is not finished").arg(program)));
        } else {
            // the start goes on
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.said.contains(QStringLiteral("MVQuelo started")));
        }
        if (row.pending) {
            // whether its walk or its question failed
            EXPECT_TRUE(run.said.contains(QStringLiteral("Přesun instalace %1 do skupiny \"%2\" není dokončen")
                                              .arg(program, platform::GroupName(NewGroup))));
        }
    }
}

} // namespace
