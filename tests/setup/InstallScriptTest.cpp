// The install script run again over an installation the group has worked
// in, as the installer: what members placed in it (a folder of their own the
// installer cannot read, hard links to the installer's files, a link out of
// the installation) changes nothing outside what the script itself makes,
// and the script always finishes, naming what it left as it was.
#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/SourceDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

// Runs the script as the installer (args: the script, its build folder, the
// program folder, the installer's home, the file its output goes to).
const testing_support::TChildEntryRegistrar installScript("install-script", [](const QStringList& args) {
    const int output = ::open(QFile::encodeName(args.value(4)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
        return 101;
    if (!BecomeGroupUser(Installer))
        return 102;
    const QByteArray script = QFile::encodeName(args.value(0));
    const QByteArray program = QFile::encodeName(args.value(2));
    const QByteArray environment[] = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "HOME=" + QFile::encodeName(args.value(3)),
        "MVQUELO_BUILD_DIR=" + QFile::encodeName(args.value(1)),
        "MVQUELO_GROUP=" + QByteArray::number(Group),
        "MVQUELO_COMPANY=Pohřební služba Test",
        "QT_QPA_PLATFORM=offscreen",
    };
    std::vector<char*> env;
    for (const QByteArray& variable : environment)
        env.push_back(const_cast<char*>(variable.constData()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.constData()),
                    const_cast<char*>(program.constData()), nullptr};
    ::execve("/bin/bash", argv, env.data());
    return 103;
});

TEST(InstallScriptTest, AReinstallChangesOnlyWhatItMakesAndAlwaysFinishes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    QTemporaryDir base;
    const QString root = QFileInfo(base.path()).canonicalFilePath() + "/";
    testing_support::LetOthersPass(root);

    // the script and a build of its own: the setup program, a stand-in for
    // the program and the installation's files
    const QString scripts = root + "src/scripts/";
    const QString build = root + "build/";
    Folder(scripts, 0, 0755, 0);
    ASSERT_TRUE(QFile::copy(SourceDir() + "scripts/install.sh", scripts + "install.sh"));
    Folder(build + "data/FORMULAR", 0, 0755, 0);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../mivopath", build + "mivopath"));
    Own(build + "mivopath", 0, 0755, 0);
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

    const QString output = root + "output.txt";
    EXPECT_EQ(RunChild("install-script",
                                        {scripts + "install.sh", build, program, home, output}, 120000),
              0);
    QFile outputFile(output);
    ASSERT_TRUE(outputFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(outputFile.readAll());
    SCOPED_TRACE(said.toStdString());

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

} // namespace
