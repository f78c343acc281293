// The start script as a member of a shared installation: it starts the
// installed program without building nor changing anything, and when the
// installation cannot start it names the user who installed it. As the
// programs' owner it still builds and brings the programs up to date.
#include "setup/SetupRecords.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/SourceDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Runs the start script as the user (args: the uid, the script, the build
// folder, the program folder, the file its output goes to).
const TChildEntryRegistrar startScript("start-script", [](const QStringList& args) {
    const int output = ::open(QFile::encodeName(args.value(4)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
        return 101;
    if (!BecomeGroupUser(uid_t(args.value(0).toUInt())))
        return 102;
    const QByteArray script = QFile::encodeName(args.value(1));
    const QByteArray environment[] = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "HOME=/nonexistent",
        "MVQUELO_BUILD_DIR=" + QFile::encodeName(args.value(2)),
        "MVQUELO_HOME=" + QFile::encodeName(args.value(3)),
        "QT_QPA_PLATFORM=offscreen",
    };
    std::vector<char*> env;
    for (const QByteArray& variable : environment)
        env.push_back(const_cast<char*>(variable.constData()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.constData()), const_cast<char*>("--x"),
                    nullptr};
    ::execve("/bin/bash", argv, env.data());
    return 103;
});

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the program folder holds: names, owners, modes and bytes.
QStringList Snapshot(const QString& folder)
{
    QStringList entries;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat st {};
        ::lstat(QFile::encodeName(folder + name).constData(), &st);
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(name)
                       .arg(st.st_uid)
                       .arg(st.st_mode, 0, 8)
                       .arg(QString::fromLatin1(ReadBytes(folder + name).toHex()));
    }
    return entries;
}

TEST(StartScriptTest, AMemberStartsTheInstalledProgramAndIsToldWhomToAskWhenItCannot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    QTemporaryDir base;
    const QString root = QFileInfo(base.path()).canonicalFilePath() + "/";
    LetOthersPass(root);

    // the repository: the script, and a build that must not be made by a member
    const QString scripts = root + "src/scripts/";
    const QString build = root + "src/build/";
    Folder(scripts, 0, 0755, 0);
    Folder(build, 0, 0755, 0);
    ASSERT_TRUE(QFile::copy(SourceDir() + "scripts/run.sh", scripts + "run.sh"));
    Put(scripts + "build.sh", "#!/bin/sh\necho BUILT\n", 0, 0755, 0);
    Put(scripts + "install.sh", "#!/bin/sh\necho INSTALLED\n", 0, 0755, 0);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../mivopath", build + "mivopath"));
    Own(build + "mivopath", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"MVQuelo started $*\"\n", 0, 0755, 0);

    // the installation of root, the installer: programs, and its configuration
    const QString program = root + "MVQ/";
    Folder(program, 0, 03770);
    ASSERT_TRUE(QFile::copy(build + "mivopath", program + "mivopath"));
    Own(program + "mivopath", 0, 0750);
    Put(program + "mvquelo", "#!/bin/sh\necho \"MVQuelo started $*\"\n", 0, 0750);
    QByteArray config = setup::NewConfigRecord();
    config.replace(50, program.size(), QFile::encodeName(program));
    Put(program + "configp.txt", QByteArray(231, ' ') + "\r\n", 0, 0640);

    const QString output = root + "output.txt";
    const auto run = [&](uid_t user) {
        const int status = RunChild("start-script", {QString::number(user), scripts + "run.sh", build, program, output},
                                    120000);
        return std::make_pair(status, QString::fromUtf8(ReadBytes(output)));
    };
    const struct {
        const char* what;
        QByteArray config;
        bool starts;
    } rows[] = {
        {"a configuration it starts from", config, true},
        {"a configuration it starts from, with Ctrl-Z", config + '\x1a', true},
        {"a cut configuration", config.left(300), false},
        {"no program folder", setup::NewConfigRecord(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Put(program + "config.txt", row.config, 0, 0640);
        const QStringList before = Snapshot(program);
        const auto [status, said] = run(Member);
        SCOPED_TRACE(said.toStdString());
        EXPECT_FALSE(said.contains("BUILT")) << "a member never builds";
        EXPECT_FALSE(said.contains("INSTALLED")) << "a member never installs";
        EXPECT_EQ(Snapshot(program), before) << "a member's start changes nothing";
        if (row.starts) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(said.contains("MVQuelo started --x"));
        } else {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(said.contains("MVQuelo started"));
            EXPECT_TRUE(said.contains(QStringLiteral("instalaci musí obnovit uživatel root, který program nainstaloval")));
        }
    }

    // the programs' owner builds and brings the programs up to date
    Put(program + "config.txt", config, 0, 0640);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started $*\"\n", 0, 0755, 0);
    const auto [status, said] = run(0);
    SCOPED_TRACE(said.toStdString());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(said.contains("BUILT"));
    EXPECT_TRUE(said.contains("Newer MVQuelo started --x"));
    EXPECT_EQ(ModeOf(program + "mvquelo"), mode_t(0750));

    // a program a member could have put or changed in the program folder is
    // never run: not at a member's start, not at the installer's
    const QByteArray planted = "#!/bin/sh\necho \"a member's program\"\n";
    const QString own = root + "own/";
    Folder(own, Member, 0755);
    const struct {
        const char* what;
        std::function<void()> plant;
    } programs[] = {
        {"a member's program", [&] { Put(program + "mvquelo", planted, Member, 0755); }},
        {"the installer's program the group may write", [&] { Put(program + "mvquelo", planted, 0, 0770); }},
        {"a member's link to its own program",
         [&] {
             Put(own + "mvquelo", planted, Member, 0755);
             PutLink(program + "mvquelo", own + "mvquelo", Member);
         }},
        {"a second name of the installer's program",
         [&] {
             Put(program + "mvquelo", planted, 0, 0750);
             ASSERT_EQ(::link(QFile::encodeName(program + "mvquelo").constData(),
                              QFile::encodeName(root + "second").constData()), 0);
         }},
    };
    for (const auto& row : programs) {
        SCOPED_TRACE(row.what);
        QFile::remove(program + "mvquelo");
        QFile::remove(root + "second");
        row.plant();
        const auto [memberStatus, memberSaid] = run(Member);
        EXPECT_NE(memberStatus, 0) << memberSaid.toStdString();
        EXPECT_FALSE(memberSaid.contains("a member's program")) << memberSaid.toStdString();
        EXPECT_TRUE(memberSaid.contains(QStringLiteral("program \"mvquelo\" nepatří instalaci")))
            << memberSaid.toStdString();
        const auto [ownerStatus, ownerSaid] = run(0);
        EXPECT_EQ(ownerStatus, 0) << ownerSaid.toStdString();
        EXPECT_FALSE(ownerSaid.contains("a member's program")) << ownerSaid.toStdString();
        EXPECT_TRUE(ownerSaid.contains("Newer MVQuelo started --x")) << ownerSaid.toStdString();
    }
}

} // namespace
