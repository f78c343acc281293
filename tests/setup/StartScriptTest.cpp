// The start script as a member of a shared installation: it starts the
// installed program without building nor changing anything, and when the
// installation cannot start it names the user who installed it. As the
// programs' owner it still builds and brings the programs up to date.
#include "setup/SetupRecords.h"

#include "support/GroupUsers.h"
#include "support/Pty.h"
#include "support/ScriptRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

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

// The installer's shared installation with older programs and its
// configuration, in a folder of the given mode.
QString PutInstallersInstallation(const QString& root, mode_t mode = 03770)
{
    const QString program = root + "MVQ/";
    Folder(root + "home", Installer, 0700, InstallerOwnGroup);
    Folder(program, Installer, mode);
    Put(program + "mvquelo", "old", Installer, 0750);
    Put(program + "mivopath", "old", Installer, 0750);
    QByteArray config = setup::NewConfigRecord();
    config.replace(50, program.size(), QFile::encodeName(program));
    Put(program + "config.txt", config, Installer, 0640);
    return program;
}

class StartScriptTest : public TScriptTreeTest
{
};

TEST_F(StartScriptTest, AMemberStartsTheInstalledProgramAndIsToldWhomToAskWhenItCannot)
{
    // a build that must not be made by a member, nor installed
    Put(scripts + "install.sh", "#!/bin/sh\necho INSTALLED\n", 0, 0755, 0);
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

    const auto run = [&](uid_t user) {
        const TScriptRun run = RunScriptAs(
            user, Group, scripts + "run.sh",
            {"HOME=/nonexistent", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program}, {"--x"});
        return std::make_pair(run.status, run.said);
    };
    // when it cannot start, the setup program's line says why
    const struct {
        const char* what;
        QByteArray config;
        mode_t mode;
        const char* says;
    } rows[] = {
        {"a configuration it starts from", config, 0640, nullptr},
        {"a configuration it starts from, with Ctrl-Z", config + '\x1a', 0640, nullptr},
        {"a cut configuration", config.left(300), 0640, "je poškozená"},
        {"no program folder", setup::NewConfigRecord(), 0640, "neuvádí složku programu"},
        {"a configuration the group may not read", config, 0600, "nelze přečíst"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Put(program + "config.txt", row.config, 0, row.mode);
        const QStringList before = Snapshot(program);
        const auto [status, said] = run(Member);
        SCOPED_TRACE(said.toStdString());
        EXPECT_FALSE(said.contains("BUILT")) << "a member never builds";
        EXPECT_FALSE(said.contains("INSTALLED")) << "a member never installs";
        EXPECT_EQ(Snapshot(program), before) << "a member's start changes nothing";
        if (row.says == nullptr) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(said.contains("MVQuelo started --x"));
        } else {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(said.contains("MVQuelo started"));
            EXPECT_TRUE(said.contains(QStringLiteral("Konfigurace \"%1config.txt\" %2").arg(program, row.says))
                        || said.contains(QStringLiteral("Konfiguraci \"%1config.txt\" %2").arg(program, row.says)));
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

// The installer's start brings each program up to date by renaming a new
// file over its name, so that the name is never free for a member to take;
// a folder at a program's name, which no rename replaces, is named with
// what to do, and the rest of the installation stays as it was.
TEST_F(StartScriptTest, TheInstallersStartRenamesNewProgramsIntoPlaceAndNamesAFolderInTheWay)
{
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started\"\n", 0, 0755, 0);

    // without HOME, and so without a program folder, one line says so
    const TScriptRun homeless = RunScriptAs(Member, Group, scripts + "run.sh", {});
    EXPECT_NE(homeless.status, 0);
    EXPECT_TRUE(homeless.said.startsWith(QStringLiteral("Proměnná HOME není nastavena"))) << homeless.said.toStdString();
    EXPECT_EQ(homeless.said.count(QLatin1Char('\n')), 1) << homeless.said.toStdString();

    // the installer's shared installation, its programs older
    const QString program = PutInstallersInstallation(root);
    const auto installerStarts = [&] {
        return RunScriptAs(Installer, InstallerOwnGroup, scripts + "run.sh",
                           {"HOME=" + root + "home", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program});
    };
    const QStringList names = QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // every change at the programs' names the folder sees
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(program).constData(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
              0);
    const TScriptRun updated = installerStarts();
    SCOPED_TRACE(updated.said.toStdString());
    EXPECT_EQ(updated.status, 0);
    EXPECT_TRUE(updated.said.contains("Newer MVQuelo started"));
    QMap<QString, QList<uint32_t>> changes;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t size; (size = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)
                changes[QFile::decodeName(event->name)] << (event->mask & ~IN_ISDIR);
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    for (const char* name : {"mvquelo", "mivopath"}) {
        EXPECT_EQ(changes.value(name), QList<uint32_t>{IN_MOVED_TO}) << name << ": renamed over, never free";
        EXPECT_EQ(ModeOf(program + name), mode_t(0750)) << name;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(program + name).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, Installer) << name;
        EXPECT_EQ(st.st_gid, Group) << name << ": the installation's group, not the installer's own";
        EXPECT_EQ(st.st_nlink, 1u) << name;
    }
    EXPECT_EQ(ReadBytes(program + "mvquelo"), ReadBytes(build + "mvquelo"));
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names)
        << "nothing of the update is left";

    // a member's folder at a program's name, made while the name was free
    QFile::remove(program + "mvquelo");
    Folder(program + "mvquelo", Member, 0755);
    Put(program + "mvquelo/watch.log", "member", Member, 0644);
    const TScriptRun blocked = installerStarts();
    SCOPED_TRACE(blocked.said.toStdString());
    EXPECT_NE(blocked.status, 0);
    EXPECT_FALSE(blocked.said.contains("MVQuelo started"));
    EXPECT_TRUE(blocked.said.contains(QStringLiteral("na jeho místě je složka \"%1mvquelo\"").arg(program)));
    EXPECT_EQ(ReadBytes(program + "mvquelo/watch.log"), "member");
    EXPECT_EQ(ModeOf(program + "mivopath"), mode_t(0750));
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    // what it says to do, done by the installer, mends it: the start
    // installs the program anew
    const QRegularExpressionMatch advice =
        QRegularExpression(QStringLiteral("\\(mv -T \"([^\"]+)\" \"([^\"]+)\"\\)")).match(blocked.said);
    ASSERT_TRUE(advice.hasMatch());
    Put(root + "advice.sh", "exec mv -T \"$1\" \"$2\"\n", 0, 0644, 0);
    EXPECT_EQ(RunScriptAs(Installer, InstallerOwnGroup, root + "advice.sh", {}, {advice.captured(1), advice.captured(2)})
                  .status,
              0);
    const TScriptRun mended = installerStarts();
    EXPECT_EQ(mended.status, 0) << mended.said.toStdString();
    EXPECT_TRUE(mended.said.contains("Newer MVQuelo started")) << mended.said.toStdString();
}

// Once the name a folder in the way stood at is free (the installer
// followed the advice), a member may put a file at it: on a terminal,
// where a rename over a file the installer cannot write could ask, the
// scripts put the program in its place without a question, and the
// member's file never runs.
TEST_F(StartScriptTest, OnATerminalAMembersFileAtAProgramsNameIsReplacedWithoutAQuestionNeverRun)
{
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started\"\n", 0, 0755, 0);
    const QString marker = root + "marker/";
    Folder(marker, 0, 0777, 0);
    const struct {
        const char* script;
        const char* name;  // the program whose name the member took
        const char* says;  // what the script says when it finished
    } rows[] = {
        {"run.sh", "mivopath", "Newer MVQuelo started"},
        {"run.sh", "mvquelo", "Newer MVQuelo started"},
        {"install.sh", "mivopath", "Installed into"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.script) + ", " + row.name);
        QDir(root + "MVQ").removeRecursively();
        QFile::remove(marker + "ran");
        const QString program = PutInstallersInstallation(root);
        QFile::remove(program + row.name);
        Put(program + row.name, "#!/bin/sh\necho ran > " + QFile::encodeName(marker) + "ran\n", Member, 0555);
        TPty terminal;
        ASSERT_TRUE(terminal.Ok());
        ASSERT_TRUE(terminal.Write("n\nn\nn\n")); // whatever a question would read: no
        const TScriptRun run =
            RunScriptAs(Installer, InstallerOwnGroup, scripts + row.script,
                        {"HOME=" + root + "home", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program}, {},
                        {terminal.Device()});
        SCOPED_TRACE(run.said.toStdString());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.said.contains(row.says));
        EXPECT_FALSE(run.said.contains("mv:")) << "no question, no refusal";
        EXPECT_FALSE(QFile::exists(marker + "ran")) << "the member's file ran";
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(program + row.name).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, Installer);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0750));
    }
}

// A killed update leaves its private copy in the program folder, a killed
// install the program folder closed to the group (2750): the installer's
// next start removes the installer's copies (a member's folder of such a
// name stays) and gives the folder back its 3770.
TEST_F(StartScriptTest, TheInstallersStartMendsWhatAKilledRunLeft)
{
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started\"\n", 0, 0755, 0);
    const QString program = PutInstallersInstallation(root, 02750);
    for (const char* left : {".mvquelo.Ab3dEf6hIj", ".mivopath.0123456789"}) {
        Folder(program + left, Installer, 0700);
        Put(program + left + "/" + QString::fromLatin1(left).section('.', 1, 1), "copy", Installer, 0750);
    }
    Folder(program + ".mvquelo.ClenuvAdrs", Member, 0700);
    const TScriptRun run = RunScriptAs(Installer, InstallerOwnGroup, scripts + "run.sh",
                                       {"HOME=" + root + "home", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program});
    SCOPED_TRACE(run.said.toStdString());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.said.contains("Newer MVQuelo started"));
    EXPECT_EQ(ModeOf(program), mode_t(03770));
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".mvquelo.ClenuvAdrs", "config.txt", "mivopath", "mvquelo"}));
}

// What a member or a killed run put at a record's name never starts the
// installer's walk of the installation, which would open the installer's
// closed files to the group: each is named with the command that removes
// it, every start, and stays; the installer's own temporary of a killed
// install goes.
TEST_F(StartScriptTest, ARecordTheInstallerDidNotMakeNeverStartsAWalk)
{
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started\"\n", 0, 0755, 0);
    const QString program = PutInstallersInstallation(root);
    Folder(program + "Data", Installer, 02770);
    Put(program + "Data/tajne.qle", "closed", Installer, 0600);
    Put(program + "Data/stara.qle", "another group's", Installer, 0660, InstallerOwnGroup);
    const QString record = program + ".presun-ze-skupiny." + QString::number(InstallerOwnGroup);
    const QStringList planted = {record, record + ".AbCdEfGhIj", program + ".presun-ze-skupiny.1"};
    Put(planted[0], {}, Member, 0600);
    Put(planted[1], {}, 0, 0600); // root's install killed
    Folder(planted[2], Member, 0700);
    const QString ownTemporary = record + ".ZyXwVuTsRq";
    Put(ownTemporary, {}, Installer, 0600);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const TScriptRun run =
            RunScriptAs(Installer, InstallerOwnGroup, scripts + "run.sh",
                        {"HOME=" + root + "home", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program});
        SCOPED_TRACE(run.said.toStdString());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.said.contains("Newer MVQuelo started"));
        EXPECT_FALSE(run.said.contains(QStringLiteral("Přesun instalace")));
        EXPECT_EQ(ModeOf(program + "Data/tajne.qle"), mode_t(0600)) << "no walk opened it";
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(program + "Data/stara.qle").constData(), &st), 0);
        EXPECT_EQ(st.st_gid, InstallerOwnGroup) << "nothing moved";
        for (const QString& entry : planted) {
            EXPECT_TRUE(QFileInfo::exists(entry)) << entry.toStdString();
            EXPECT_TRUE(run.said.contains("sudo rm -rf -- '" + entry + "'")) << entry.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(ownTemporary));
    }
}

// A move that a killed install left is finished by the installer's start:
// what the walk reaches takes the new group and the record goes, though a
// folder deeper than the walk goes is left: it is named once, with how
// root moves it, and the next start walks nothing.
TEST_F(StartScriptTest, TheInstallersStartFinishesAMoveAndNamesAFolderTooDeepOnce)
{
    constexpr gid_t NewGroup = 4323;
    Folder(build + "data", 0, 0755, 0);
    Put(build + "mvquelo", "#!/bin/sh\necho \"Newer MVQuelo started\"\n", 0, 0755, 0);
    const QString program = PutInstallersInstallation(root);
    Own(program, Installer, 03770, NewGroup); // the killed install gave it the new group
    Folder(program + "Data", Installer, 02770);
    Put(program + "Data/a.qle", "notice", Installer, 0660);
    QString deep = program + "Data/";
    for (int level = 0; level < 131; ++level) {
        deep += "d/";
        Folder(deep, Installer, 02770);
    }
    Put(deep + "dole.qle", "deep", Installer, 0660);
    const QString record = program + ".presun-ze-skupiny." + QString::number(Group);
    Put(record, {}, Installer, 0600);

    const auto installerStarts = [&] {
        return RunScriptAs(Installer, NewGroup, scripts + "run.sh",
                           {"HOME=" + root + "home", "MVQUELO_BUILD_DIR=" + build, "MVQUELO_HOME=" + program});
    };
    const TScriptRun first = installerStarts();
    SCOPED_TRACE(first.said.toStdString());
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(first.said.contains("Newer MVQuelo started"));
    EXPECT_EQ(first.said.count(QStringLiteral("je hlouběji než 128 složek")), 1);
    EXPECT_TRUE(first.said.contains(QStringLiteral("sudo \"%1mivopath\" --prava \"%1\" %2").arg(program).arg(Group)));
    EXPECT_TRUE(first.said.contains(
        QStringLiteral("Přesun instalace %1 do skupiny \"%2\" je dokončen.").arg(program).arg(NewGroup)));
    EXPECT_FALSE(QFileInfo::exists(record));
    struct stat st {};
    for (const QString& entry : {program + "Data/a.qle", program + "config.txt", program + "Data/d"}) {
        ASSERT_EQ(::lstat(QFile::encodeName(entry).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, NewGroup) << entry.toStdString();
    }
    ASSERT_EQ(::lstat(QFile::encodeName(deep + "dole.qle").constData(), &st), 0);
    EXPECT_EQ(st.st_gid, Group) << "out of the walk's reach";

    const TScriptRun next = installerStarts();
    SCOPED_TRACE(next.said.toStdString());
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(next.said.contains("Newer MVQuelo started"));
    EXPECT_FALSE(next.said.contains(QStringLiteral("hlouběji")));
    EXPECT_FALSE(next.said.contains(QStringLiteral("Přesun instalace")));
}

} // namespace
