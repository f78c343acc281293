// The install script run again over an installation the group has worked
// in, as the installer: what members placed in it (a folder of their own the
// installer cannot read, hard links to the installer's files, a link out of
// the installation) changes nothing outside what the script itself makes,
// and the script always finishes, naming what it left as it was.
#include "setup/SetupRecords.h"

#include "support/GroupUsers.h"
#include "support/ScriptRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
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

} // namespace
