// The setup's opening of the data folders to the group, tried by a member
// of the group and by a configuration that names other folders: whatever
// the member swaps in while the walk is inside its folder, and whatever the
// record names, the program folder's files keep their bytes and modes and
// the installer's private folder stays closed; the real entries the walk
// listed are opened to the group.
#include "setup/SetupGroupMove.h"
#include "setup/SetupProgram.h"
#include "setup/SetupRecords.h"

#include "base/RaFields.h"

#include "platform/RFolderAccess.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/ScriptRun.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testing_support::Folder;
using testing_support::Group;
using testing_support::Installer;
using testing_support::InstallerOwnGroup;
using testing_support::Member;
using testing_support::ModeOf;
using testing_support::Own;
using testing_support::Put;
using testing_support::PutLink;


bool IsLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Each entry of a folder (and the folder itself) with its mode and bytes.
std::map<QString, QString> Snapshot(const QString& folder)
{
    std::map<QString, QString> entries{{QStringLiteral("."), QString::number(ModeOf(folder), 8)}};
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                      | QDir::System)) {
        QFile file(folder + name);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        entries[name] = QString::number(ModeOf(folder + name), 8) + QLatin1Char(' ') + QString::fromLatin1(bytes.toHex());
    }
    return entries;
}

// The installation as the install script leaves it, a folder a member made
// in its data folder, and a private folder of the installer's beside it.
struct TInstallation {
    QTemporaryDir base;
    QString program, data, memberFolder, moved, privateFolder, missing;

    TInstallation()
    {
        const QString root = QFileInfo(base.path()).canonicalFilePath();
        testing_support::LetOthersPass(root);
        program = root + "/MVQuelo/";
        data = program + "Data/";
        memberFolder = data + "novak";
        moved = data + "novak-pryc";
        privateFolder = root + "/soukrome/";
        missing = root + "/neni/";
        Folder(program, Installer, 03770);
        Put(program + "mvquelo", "program", Installer, 0750);
        Put(program + "mivopath", "setup", Installer, 0750);
        Put(program + "vyrobce.ini", "[Vyrobce]\r\n", Installer, 0640);
        Put(program + "mvquelo.mnu", "[Menu]\r\n", Installer, 0640);
        Folder(data, Installer, 02770);
        Put(data + "a.qle", "notice", Installer, 0600);
        // the member's folder holds files named like the programs, and
        // notices the installer saved there
        Folder(memberFolder, Member, 02770);
        Put(memberFolder + "/mvquelo", "member", Member, 0600);
        Put(memberFolder + "/mivopath", "member", Member, 0600);
        Put(memberFolder + "/c.qle", "saved", Installer, 0600);
        Folder(memberFolder + "/hlubsi", Member, 02770);
        Put(memberFolder + "/hlubsi/c.qle", "deeper", Installer, 0600);
        // a pipe nobody writes into, and a link to the program folder
        EXPECT_EQ(::mkfifo(QFile::encodeName(memberFolder + "/roura").constData(), 0600), 0);
        Own(memberFolder + "/roura", Member, 0600);
        EXPECT_EQ(::symlink(QFile::encodeName(program).constData(), QFile::encodeName(data + "odkaz").constData()), 0);
        Own(data + "odkaz", Member, 0);
        Folder(privateFolder, Installer, 0700, InstallerOwnGroup);
        Put(privateFolder + "tajne.txt", "secret", Installer, 0600, InstallerOwnGroup);
    }
};

// The setup's walk over the record's folders, run as the user given (args:
// uid, program folder, data folder, report folder or "-", and optionally the
// folder at whose listing the member's folder is swapped: the folder, the
// member's folder, its new name and the link's target). 0 when it ran.
const testing_support::TChildEntryRegistrar grantWalk("grant-walk", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(args.value(0).toUInt()))
        return 101;
    qputenv("MIVOPRAC_DIR", QFile::encodeName(args.value(1) + "neni-pracovni/"));
    const QByteArray listed = QFile::encodeName(args.value(4));
    const QByteArray from = QFile::encodeName(args.value(5));
    const QByteArray to = QFile::encodeName(args.value(6));
    const QByteArray target = QFile::encodeName(args.value(7));
    bool swapped = false;
    platform::SetGrantWalkHook([&](const QByteArray& folder) {
        if (swapped || listed.isEmpty() || folder != listed)
            return;
        swapped = true;
        if (::rename(from.constData(), to.constData()) != 0 || ::symlink(target.constData(), from.constData()) != 0)
            ::_exit(102);
    });
    if (args.value(2) == setup::RightsOption) { // the install script's walk
        setup::GrantInstallationRights(args.value(1));
        return listed.isEmpty() || swapped ? 0 : 103;
    }
    QByteArray config = setup::NewConfigRecord();
    setup::PutField(config, base::CfProgramDir, 60, args.value(1));
    setup::PutField(config, base::CfDataDir, 60, args.value(2));
    setup::PutField(config, base::CfReportDir, 60, args.value(3) == "-" ? QString() : args.value(3));
    setup::GrantFolderRights(config);
    return listed.isEmpty() || swapped ? 0 : 103;
});

TEST(RightsWalkTest, NothingTheWalkMeetsOpensTheProgramFolderOrAPrivateFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    struct TRow {
        const char* what;
        // the program, data and report folders of the record
        std::function<QStringList(const TInstallation&)> folders;
        // where the member swaps its folder for a link to the program folder
        std::function<QString(const TInstallation&)> swapAt;
        // the entries afterwards, the walk run as root or not
        std::function<void(const TInstallation&, bool, const std::string&)> check;
    };
    // what the walk opened: the installer's entries always, the member's as root
    const auto opened = [](const QString& folder, bool root, const std::string& what) {
        EXPECT_EQ(ModeOf(folder + "/c.qle"), mode_t(0660)) << what;
        EXPECT_EQ(ModeOf(folder + "/hlubsi/c.qle"), mode_t(0660)) << what;
        EXPECT_EQ(ModeOf(folder + "/mvquelo"), root ? mode_t(0660) : mode_t(0600)) << what;
        EXPECT_EQ(ModeOf(folder + "/roura"), mode_t(0600)) << what; // nothing but files and folders
            };
    const auto closed = [](const QString& folder, const std::string& what) {
        EXPECT_EQ(ModeOf(folder + "/roura"), mode_t(0600)) << what;
        EXPECT_EQ(ModeOf(folder + "/c.qle"), mode_t(0600)) << what;
        EXPECT_EQ(ModeOf(folder + "/hlubsi/c.qle"), mode_t(0600)) << what;
        EXPECT_EQ(ModeOf(folder + "/mvquelo"), mode_t(0600)) << what;
    };
    const TRow rows[] = {
        {"the member's folder swapped for a link to the program folder while the walk is inside it",
         [](const TInstallation& in) { return QStringList{in.program, in.data, "-"}; },
         [](const TInstallation& in) { return in.memberFolder; },
         [&](const TInstallation& in, bool root, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
             EXPECT_TRUE(IsLink(in.memberFolder)) << what;
             opened(in.moved, root, what); // the walk went on in the folder it had opened
         }},
        {"the member's folder swapped for a link to the program folder after the data folder was listed",
         [](const TInstallation& in) { return QStringList{in.program, in.data, "-"}; },
         [](const TInstallation& in) { return in.data.chopped(1); },
         [&](const TInstallation& in, bool, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
             EXPECT_TRUE(IsLink(in.memberFolder)) << what;
             closed(in.moved, what); // a name listed later: not reached
         }},
        {"the member's folder swapped for a link to the program folder while the install script's walk is inside it",
         [](const TInstallation& in) { return QStringList{in.program, setup::RightsOption, "-"}; },
         [](const TInstallation& in) { return in.memberFolder; },
         [&](const TInstallation& in, bool root, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
             EXPECT_TRUE(IsLink(in.memberFolder)) << what;
             opened(in.moved, root, what);
         }},
        {"the data folder named as the program folder, the program folder as a missing one",
         [](const TInstallation& in) { return QStringList{in.missing, in.program, in.program}; }, nullptr,
         [&](const TInstallation& in, bool, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0600)) << what;
             closed(in.memberFolder, what);
         }},
        {"the data folder named as the program folder itself",
         [](const TInstallation& in) { return QStringList{in.program, in.program, "-"}; }, nullptr,
         [&](const TInstallation& in, bool, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0600)) << what;
             closed(in.memberFolder, what);
         }},
        {"the report folder named as the installer's private folder",
         [](const TInstallation& in) { return QStringList{in.program, in.data, in.privateFolder}; }, nullptr,
         [&](const TInstallation& in, bool root, const std::string& what) {
             EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
             opened(in.memberFolder, root, what);
         }},
    };
    for (const TRow& row : rows) {
        for (const uid_t as : {Installer, uid_t(0)}) {
            const std::string what = std::string(row.what) + (as == 0 ? ", as root" : ", as the installer");
            TInstallation in;
            const std::map<QString, QString> program = Snapshot(in.program);
            const std::map<QString, QString> privateFolder = Snapshot(in.privateFolder);
            QStringList args = QStringList{QString::number(as)} + row.folders(in);
            if (row.swapAt)
                args << row.swapAt(in) << in.memberFolder << in.moved << in.program;
            EXPECT_EQ(testing_support::RunChild("grant-walk", args), 0) << what;
            EXPECT_EQ(Snapshot(in.program), program) << what;
            EXPECT_EQ(Snapshot(in.privateFolder), privateFolder) << what;
            row.check(in, as == 0, what);
        }
    }
}

// The setup's rights run as the user given (args: uid, program folder, data
// folder or the install script's option, the file the lines of what it left
// alone are written to).
const testing_support::TChildEntryRegistrar grantRights("grant-rights", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(args.value(0).toUInt()))
        return 101;
    qputenv("MIVOPRAC_DIR", QFile::encodeName(args.value(1) + "neni-pracovni/"));
    QByteArray config = setup::NewConfigRecord();
    setup::PutField(config, base::CfProgramDir, 60, args.value(1));
    setup::PutField(config, base::CfDataDir, 60, args.value(2));
    const QStringList left = args.value(2) == setup::RightsOption ? setup::GrantInstallationRights(args.value(1))
                                                                  : setup::GrantFolderRights(config);
    QFile out(args.value(3));
    if (!out.open(QIODevice::WriteOnly))
        return 102;
    out.write(left.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// A member's hard link names the very file it links: an outsider's file
// linked into the data folder, the parameters linked into the program folder
// under a menu file's name. Such a file keeps its mode and group, and the
// setup names it.
TEST(RightsWalkTest, AFileWithMoreThanOneLinkKeepsItsModeAndIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    constexpr uid_t Outsider = 4322;
    constexpr gid_t OutsiderGroup = 4322;
    for (const uid_t as : {Installer, uid_t(0)}) {
        const std::string what = as == 0 ? "as root" : "as the installer";
        TInstallation in;
        const QString outsider = QFileInfo(in.base.path()).canonicalFilePath() + "/cizi/";
        Folder(outsider, Outsider, 0755, OutsiderGroup);
        Put(outsider + "soubor.txt", "outsider", Outsider, 0666, OutsiderGroup);
        Put(in.program + "MVQuelo.ini", "[Parametry]\r\n", Installer, 0660);
        ASSERT_EQ(::link(QFile::encodeName(outsider + "soubor.txt").constData(),
                         QFile::encodeName(in.data + "cizi.qle").constData()), 0);
        ASSERT_EQ(::link(QFile::encodeName(in.program + "MVQuelo.ini").constData(),
                         QFile::encodeName(in.program + "x.mnu").constData()), 0);
        const QString lines = in.base.filePath("lines.txt");
        Put(lines, QByteArray(), as, 0600);
        ASSERT_EQ(testing_support::RunChild("grant-rights", {QString::number(as), in.program, in.data, lines}), 0)
            << what;
        QFile file(lines);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << what;
        const QString left = QString::fromUtf8(file.readAll());

        EXPECT_EQ(ModeOf(outsider + "soubor.txt"), mode_t(0666)) << what;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(outsider + "soubor.txt").constData(), &st), 0);
        EXPECT_EQ(st.st_gid, OutsiderGroup) << what;
        EXPECT_EQ(ModeOf(in.program + "MVQuelo.ini"), mode_t(0660)) << what;
        EXPECT_TRUE(left.contains(in.program + "x.mnu")) << what << "\n" << left.toStdString();
        // root could have changed the outsider's file: it says why not
        if (as == 0) {
            EXPECT_TRUE(left.contains(in.data + "cizi.qle")) << left.toStdString();
        }
        // the rest of the walk went on
        EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
    }
}

// The files that name programs or the installation's folders are the
// installation's only when a member could not have written them: the walks
// never make one so by closing its mode (a member may have written it, or
// keep it open for writing). Each such file a member could have written or
// placed is left as it was and named; the installation's own closed file is
// neither changed nor named.
TEST(RightsWalkTest, AFileThatNamesProgramsOrFoldersIsNeverClosedByTheWalk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    struct stat running {};
    ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
    const uid_t programsOwner = running.st_uid; // whose files the programs take for the installation's
    const char* const names[] = {"config.txt", "CONFIG.TXT", "configp.txt", "mvquelo.mnu", "vyrobce.ini"};
    const struct {
        const char* what;
        // puts the file at the name; the bytes it holds
        std::function<void(const TInstallation&, const QString&)> place;
        bool named;
    } rows[] = {
        {"the installer's file open to the group, a member's bytes in it",
         [](const TInstallation&, const QString& path) { Put(path, "member's", Installer, 0660); }, true},
        {"a member's file closed to the group",
         [](const TInstallation&, const QString& path) { Put(path, "member's", Member, 0640); }, true},
        {"a member's link to the program",
         [](const TInstallation& in, const QString& path) {
             EXPECT_EQ(::symlink(QFile::encodeName(in.program + "mvquelo").constData(),
                                 QFile::encodeName(path).constData()),
                       0);
             Own(path, Member, 0);
         },
         true},
        {"the installation's own closed file",
         [&](const TInstallation&, const QString& path) { Put(path, "installation's", programsOwner, 0640); }, false},
    };
    for (const auto& row : rows) {
        for (const bool script : {true, false}) {
            for (const uid_t as : {Installer, uid_t(0)}) {
                const std::string what = std::string(row.what) + (script ? ", the install script's walk" : ", the setup's")
                                         + (as == 0 ? ", as root" : ", as the installer");
                SCOPED_TRACE(what);
                TInstallation in;
                QFile::remove(in.program + "vyrobce.ini");
                QFile::remove(in.program + "mvquelo.mnu");
                for (const char* name : names)
                    row.place(in, in.program + name);
                const std::map<QString, QString> program = Snapshot(in.program);
                const QString lines = in.base.filePath("lines.txt");
                Put(lines, QByteArray(), as, 0600);
                ASSERT_EQ(testing_support::RunChild("grant-rights", {QString::number(as), in.program,
                                                                     script ? setup::RightsOption : in.data, lines}),
                          0);
                QFile file(lines);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QString left = QString::fromUtf8(file.readAll());
                EXPECT_EQ(Snapshot(in.program), program); // modes and bytes as they were
                EXPECT_EQ(ModeOf(in.program + "mvquelo"), mode_t(0750));
                for (const char* name : names)
                    EXPECT_EQ(left.contains(QLatin1Char('"') + in.program + name + QLatin1Char('"')), row.named)
                        << name << "\n" << left.toStdString();
                // the rest of the walk went on
                EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660));
            }
        }
    }
}

} // namespace

namespace {

// The station's backups are restored only from folders closed to the group:
// the setup's walks open the installation's other folders and leave the
// station's backup folder of the program folder, in any case, as the
// installer made it, whether the walk comes to it from the program folder
// or the record names it.
TEST(RightsWalkTest, TheStationsClosedBackupFolderStaysClosed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    for (const char* name : {"Test", "TEST"}) {
        for (const bool script : {true, false}) {
            for (const uid_t as : {Installer, uid_t(0)}) {
                const std::string what = std::string(name) + (script ? ", the install script's walk" : ", the record's")
                                         + (as == 0 ? ", as root" : ", as the installer");
                TInstallation in;
                const QString backups = in.program + name + "/";
                Folder(backups + "zaloha", Installer, 0750);
                Own(backups, Installer, 0750);
                Put(backups + "zaloha/test.___", "zip", Installer, 0640);
                Put(backups + "zaloha/test1.___", "zip", Installer, 0640);
                QStringList walk{in.program, in.data, backups};
                if (script)
                    walk = QStringList{in.program, setup::RightsOption, "-"};
                EXPECT_EQ(testing_support::RunChild("grant-walk", QStringList{QString::number(as)} + walk), 0) << what;
                EXPECT_EQ(ModeOf(backups), mode_t(0750)) << what;
                EXPECT_EQ(ModeOf(backups + "zaloha"), mode_t(0750)) << what;
                EXPECT_EQ(ModeOf(backups + "zaloha/test.___"), mode_t(0640)) << what;
                EXPECT_EQ(ModeOf(backups + "zaloha/test1.___"), mode_t(0640)) << what;
                // the rest of the installation is the group's
                EXPECT_EQ(ModeOf(in.data + "a.qle"), mode_t(0660)) << what;
                EXPECT_EQ(ModeOf(in.memberFolder + "/c.qle"), mode_t(0660)) << what;
            }
        }
    }
}

} // namespace

namespace {

constexpr gid_t NewGroup = 4323;

gid_t GroupOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// The install script's walk after it gave the program folder a new group,
// as the user given, of both groups (args: uid, program folder, the former group or "-",
// the file its lines go to, and optionally the folder at whose listing the
// walk is killed). The exit status of "mivopath --prava"; 104 killed.
const testing_support::TChildEntryRegistrar moveRights("move-rights", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(args.value(0).toUInt(), NewGroup))
        return 101;
    qputenv("MIVOPRAC_DIR", QFile::encodeName(args.value(1) + "neni-pracovni/"));
    const QByteArray killedAt = QFile::encodeName(args.value(4));
    platform::SetGrantWalkHook([&](const QByteArray& folder) {
        if (!killedAt.isEmpty() && folder == killedAt)
            ::_exit(104);
    });
    bool unfinished = false;
    const QStringList left = setup::GrantInstallationRights(
        args.value(1), args.value(2) == "-" ? gid_t(-1) : gid_t(args.value(2).toUInt()), &unfinished);
    QFile out(args.value(3));
    if (!out.open(QIODevice::WriteOnly))
        return 102;
    out.write(left.join(QLatin1Char('\n')).toUtf8());
    return unfinished ? setup::MoveUnfinishedStatus : 0;
});

// An installation of the former group (Group) in a program folder the
// install script gave the new group.
struct TMovedInstallation {
    QTemporaryDir base;
    QString program, data, lines;

    TMovedInstallation()
    {
        const QString root = QFileInfo(base.path()).canonicalFilePath();
        testing_support::LetOthersPass(root);
        program = root + "/MVQ/";
        data = program + "Data/";
        lines = root + "/lines.txt";
        Folder(program, Installer, 03770, NewGroup);
        Put(program + "mvquelo", "program", Installer, 0750, NewGroup);
        Put(program + "mivo.sys", "users", Installer, 0660);
        Folder(data, Installer, 02770);
        Put(data + "a.qle", "notice", Installer, 0660);
        // a member's folder right in the program folder
        Folder(program + "novak", Member, 02770);
        Put(program + "novak/n.qle", "member's", Member, 0660);
        Put(lines, QByteArray(), 0, 0666, 0);
    }

    // Runs the walk as the user; its status, and its lines in said.
    int Run(uid_t as, const QString& former, QString& said, const QString& killedAt = QString()) const
    {
        const int status = testing_support::RunChild("move-rights", {QString::number(as), program, former, lines,
                                                                      killedAt});
        QFile file(lines);
        said = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return status;
    }
};

} // namespace

// A move leaves nothing of the former group unnamed: a set-ID program of a
// member's comes out without its bits (as root) or stays the former group's
// and is named; hidden entries are moved, their modes kept; a member's
// folder in the program folder is moved by root and named otherwise; a
// folder deeper than the walk goes is named, and the move is unfinished.
TEST(RightsWalkTest, AMoveLeavesNoSetIdBitAndNamesWhatItLeft)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    for (const uid_t as : {Installer, uid_t(0)}) {
        const bool root = as == 0;
        SCOPED_TRACE(root ? "as root" : "as the installer");
        TMovedInstallation in;
        // a member's copy of a program that would run with the group, and set-ID files of the installer's
        Put(in.data + "cat", "program", Member, 02740);
        Put(in.data + "suid", "program", Installer, 04750);
        Put(in.data + "oboji", "program", Installer, 06770);
        Put(in.data + ".skryty", "hidden", Installer, 0600);
        Folder(in.program + ".skryty2", Installer, 02750);
        Put(in.program + ".skryty2/x", "hidden", Installer, 0640);
        Put(in.program + ".skryty3", "hidden", Installer, 0600);
        Put(in.data + "a\nb.qle", "newline", Member, 0660);
        QString deep = in.data;
        for (int level = 0; level < 131; ++level)
            deep += "d/";
        ASSERT_TRUE(QDir().mkpath(deep));
        Put(deep + "dole.qle", "deep", Installer, 0660);

        const QString record = in.program + QString::fromLatin1(setup::GroupMoveRecord) + QString::number(Group);
        Put(record, QByteArray(), 0, 0600, NewGroup);

        QString said;
        // the installer cannot move the member's entries; the folder too deep keeps no move open
        EXPECT_EQ(in.Run(as, QString::number(Group), said), root ? 0 : setup::MoveUnfinishedStatus);
        SCOPED_TRACE(said.toStdString());
        EXPECT_EQ(QFileInfo::exists(record), !root);

        // no set-ID bit on what the move touched
        EXPECT_EQ(GroupOf(in.data + "cat"), root ? NewGroup : Group);
        EXPECT_EQ(ModeOf(in.data + "cat"), root ? mode_t(0770) : mode_t(02740));
        EXPECT_EQ(ModeOf(in.data + "suid"), mode_t(0770));
        EXPECT_EQ(ModeOf(in.data + "oboji"), mode_t(0770));
        EXPECT_EQ(GroupOf(in.data + "suid"), NewGroup);
        EXPECT_EQ(GroupOf(in.data + "a.qle"), NewGroup);
        // hidden entries moved, their modes kept
        for (const char* hidden : {"Data/.skryty", ".skryty2", ".skryty2/x", ".skryty3"})
            EXPECT_EQ(GroupOf(in.program + hidden), NewGroup) << hidden;
        EXPECT_EQ(ModeOf(in.data + ".skryty"), mode_t(0600));
        EXPECT_EQ(ModeOf(in.program + ".skryty2"), mode_t(02750));
        EXPECT_EQ(ModeOf(in.program + ".skryty2/x"), mode_t(0640));
        // the member's entries: moved by root, else named one per line with root's command
        for (const char* entry : {"novak", "novak/n.qle"}) {
            EXPECT_EQ(GroupOf(in.program + entry), root ? NewGroup : Group) << entry;
            EXPECT_EQ(said.contains("\"" + in.program + entry + "\""), !root) << entry;
        }
        EXPECT_EQ(said.contains("\"" + in.data + "cat\""), !root);
        EXPECT_EQ(said.contains("\"" + in.data + "a\\nb.qle\""), !root) << "a name with a newline on one line";
        EXPECT_EQ(said.contains(QStringLiteral("sudo \"%1mivopath\" --prava \"%1\" %2").arg(in.program).arg(Group)),
                  true);
        // too deep: named with how root moves it, what it holds left as it was
        EXPECT_EQ(GroupOf(deep + "dole.qle"), Group);
        const qsizetype tooDeep = said.indexOf(QStringLiteral("je hlouběji než 128 složek"));
        ASSERT_GE(tooDeep, 0);
        const QString line = said.mid(tooDeep).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(line.contains(QStringLiteral("po přesunutí výš to převede root")));
        EXPECT_TRUE(line.contains(QStringLiteral("sudo \"%1mivopath\" --prava \"%1\" %2").arg(in.program).arg(Group)));
    }
}

// A move cut off is finished by the next walk from the record the install
// script made before it gave the program folder the new group: killed
// midway, the record stays; a walk that cannot move a member's entries
// keeps it and says so; root's walk finishes the move and removes it. A
// record a member placed moves nothing.
TEST(RightsWalkTest, AMoveCutOffIsFinishedFromItsRecord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    TMovedInstallation in;
    Folder(in.data + "stara", Installer, 02770);
    Put(in.data + "stara/b.qle", "older", Installer, 0660);
    const QString record = in.program + QString::fromLatin1(setup::GroupMoveRecord) + QString::number(Group);
    Put(record, QByteArray(), 0, 0600, 0);
    const QString foreign = in.program + QString::fromLatin1(setup::GroupMoveRecord) + QString::number(InstallerOwnGroup);
    Put(foreign, QByteArray(), Member, 0600);
    Put(in.data + "vlastni.qle", "installer's own group", Installer, 0660, InstallerOwnGroup);

    QString said;
    EXPECT_EQ(in.Run(Installer, "-", said, in.data + "stara"), 104);
    EXPECT_EQ(GroupOf(in.data + "stara/b.qle"), Group) << "killed before it got there";
    EXPECT_TRUE(QFileInfo::exists(record));

    EXPECT_EQ(in.Run(Installer, "-", said), setup::MoveUnfinishedStatus);
    EXPECT_EQ(GroupOf(in.data + "stara/b.qle"), NewGroup);
    EXPECT_EQ(GroupOf(in.data + "a.qle"), NewGroup);
    EXPECT_EQ(GroupOf(in.program + "mivo.sys"), NewGroup);
    EXPECT_EQ(GroupOf(in.program + "novak/n.qle"), Group);
    EXPECT_TRUE(said.contains(in.program + "novak/n.qle")) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("není dokončen"))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(record));

    EXPECT_EQ(in.Run(0, "-", said), 0) << said.toStdString();
    EXPECT_EQ(GroupOf(in.program + "novak/n.qle"), NewGroup);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(said.contains(QStringLiteral("není dokončen"))) << said.toStdString();
    EXPECT_EQ(GroupOf(in.data + "vlastni.qle"), InstallerOwnGroup) << "a member's record moves nothing";
}

namespace {

// The program folder's setup program (the installer's) run as the user
// given with the option and the program folder, and the arguments given.
testing_support::TScriptRun SetupRun(const QString& program, uid_t as, const QString& option,
                                     const QStringList& more = {})
{
    const QString script = QFileInfo(program + "../exec.sh").absoluteFilePath();
    if (!QFileInfo::exists(script))
        Put(script, "exec \"$@\"\n", 0, 0644, 0);
    return testing_support::RunScriptAs(as, NewGroup, script, {},
                                        QStringList{program + "mivopath", option, program} + more);
}

} // namespace

// Only a record nobody but the installer or root could have made starts a
// move: an empty file of theirs with one name, closed to others, at a
// record's exact name. Whatever else a member or a killed run put at such a
// name is named with the command that removes it (root's for another
// user's) and never acted on: no move starts from it, the walk moves
// nothing for it, and it stays; only the running user's own temporary of a
// killed install goes.
TEST(RightsWalkTest, OnlyTheInstallersOrRootsRecordStartsAMove)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const QString name = QString::fromLatin1(setup::GroupMoveRecord) + QString::number(Group);
    const struct {
        const char* what;
        QString entry; // its name in the program folder
        std::function<void(const QString& path, const QString& outside)> plant;
        bool record;         // a move starts from it
        const char* removal; // the command said, nullptr when the entry goes or is a record
        const char* because; // what the line says of it
    } rows[] = {
        {"the installer's record", name, [](const QString& path, const QString&) { Put(path, {}, Installer, 0600); },
         true, nullptr, nullptr},
        {"root's record", name, [](const QString& path, const QString&) { Put(path, {}, 0, 0600); }, true, nullptr,
         nullptr},
        {"a member's file", name, [](const QString& path, const QString&) { Put(path, {}, Member, 0600); }, false,
         "sudo rm -rf -- ", "záznam dělá jen správce instalace"},
        {"a member's folder", name, [](const QString& path, const QString&) { Folder(path, Member, 0700); }, false,
         "sudo rm -rf -- ", "je to složka"},
        {"a member's link to root's record", name,
         [](const QString& path, const QString& outside) {
             Put(outside + "zaznam", {}, 0, 0600);
             PutLink(path, outside + "zaznam", Member);
         },
         false, "sudo rm -rf -- ", "je to odkaz"},
        {"the installer's file the group may read", name,
         [](const QString& path, const QString&) { Put(path, {}, Installer, 0640); }, false, "rm -rf -- ",
         "je otevřen i dalším uživatelům"},
        {"the installer's file with bytes", name,
         [](const QString& path, const QString&) { Put(path, "x", Installer, 0600); }, false, "rm -rf -- ",
         "není prázdný"},
        {"root's record with a second name", name,
         [](const QString& path, const QString& outside) {
             Put(path, {}, 0, 0600);
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(outside + "druhe").constData()),
                       0);
         },
         false, "sudo rm -rf -- ", "má ještě jiné jméno"},
        {"root's file of a number not as written",
         QString::fromLatin1(setup::GroupMoveRecord) + "0" + QString::number(Group),
         [](const QString& path, const QString&) { Put(path, {}, 0, 0600); }, false, "sudo rm -rf -- ",
         "dočasný soubor"},
        {"the installer's own temporary of a killed install", name + ".AbCdEfGhIj",
         [](const QString& path, const QString&) { Put(path, {}, Installer, 0600); }, false, nullptr, nullptr},
        {"root's temporary of a killed install", name + ".AbCdEfGhIj",
         [](const QString& path, const QString&) { Put(path, {}, 0, 0600); }, false, "sudo rm -rf -- ",
         "dočasný soubor"},
        {"a member's temporary", name + ".AbCdEfGhIj",
         [](const QString& path, const QString&) { Put(path, {}, Member, 0600); }, false, "sudo rm -rf -- ",
         "dočasný soubor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TMovedInstallation in;
        testing_support::PutSetupProgram(in.program + "mivopath", Installer, NewGroup);
        Own(in.program + "novak", Installer, 02770); // nothing the installer cannot move
        Own(in.program + "novak/n.qle", Installer, 0660);
        const QString path = in.program + row.entry;
        row.plant(path, QFileInfo(in.lines).absolutePath() + "/");

        const testing_support::TScriptRun state = SetupRun(in.program, Installer, setup::MoveRecordOption);
        SCOPED_TRACE(state.said.toStdString());
        EXPECT_EQ(state.status, row.record ? setup::MoveUnfinishedStatus : 0);
        const bool named = row.removal != nullptr;
        EXPECT_EQ(state.said.contains("\"" + path + "\""), named);
        if (named) {
            EXPECT_TRUE(state.said.contains(QString::fromLatin1(row.removal) + "'" + path + "'"));
            EXPECT_TRUE(state.said.contains(QString::fromUtf8(row.because)));
            EXPECT_EQ(state.said.contains("sudo "), QByteArray(row.removal).startsWith("sudo"));
        }
        // the runner's own temporary goes; nothing else is touched
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st) == 0, row.record || named);

        // the walk moves the former group's entries only for a record, and removes only that
        const testing_support::TScriptRun walk = SetupRun(in.program, Installer, setup::RightsOption);
        EXPECT_EQ(walk.status, 0) << walk.said.toStdString();
        EXPECT_EQ(GroupOf(in.data + "a.qle"), row.record ? NewGroup : Group);
        EXPECT_EQ(GroupOf(in.program + "mivo.sys"), row.record ? NewGroup : Group);
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st) == 0, named);
    }
}

// The record of a move is made before the program folder takes the new
// group, new at its name, never through a link; the record of that move
// already there counts. Anything else at its name stops the move: nothing
// is made, and the line says what to do.
TEST(RightsWalkTest, AMoveIsRecordedOnlyAtAFreeNameOrOverItsOwnRecord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const QString name = QString::fromLatin1(setup::GroupMoveRecord) + QString::number(Group);
    const struct {
        const char* what;
        std::function<void(const QString& path)> plant;
        const char* because; // nullptr: the record is in place
    } rows[] = {
        {"nothing at its name", [](const QString&) {}, nullptr},
        {"the record of an earlier run of the move", [](const QString& path) { Put(path, {}, Installer, 0600); },
         nullptr},
        {"a member's folder",
         [](const QString& path) {
             Folder(path + "/x", Member, 0700);
             Own(path, Member, 0700);
         },
         "je to složka"},
        {"a member's link to nothing", [](const QString& path) { PutLink(path, path + "-nikde", Member); },
         "je to odkaz"},
        {"a member's file", [](const QString& path) { Put(path, {}, Member, 0600); },
         "záznam dělá jen správce instalace"},
        {"root's file with bytes", [](const QString& path) { Put(path, "x", 0, 0600); }, "není prázdný"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TMovedInstallation in;
        Own(in.program, Installer, 03770, Group); // the folder has not taken the new group yet
        testing_support::PutSetupProgram(in.program + "mivopath", Installer, Group);
        const QString path = in.program + name;
        row.plant(path);
        struct stat before {};
        ::lstat(QFile::encodeName(path).constData(), &before);

        const testing_support::TScriptRun made =
            SetupRun(in.program, Installer, setup::MoveRecordOption, {QString::number(Group)});
        SCOPED_TRACE(made.said.toStdString());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (row.because == nullptr) {
            EXPECT_EQ(made.status, 0);
            EXPECT_TRUE(made.said.isEmpty());
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, Installer);
            EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
            EXPECT_EQ(st.st_size, 0);
            EXPECT_EQ(SetupRun(in.program, Installer, setup::MoveRecordOption).status, 0)
                << "a record of the folder's own group: no move begun";
            continue;
        }
        EXPECT_EQ(made.status, 1);
        EXPECT_TRUE(made.said.contains(QStringLiteral("Přesun instalace \"%1\" ze skupiny \"%2\" nezačal a nic se "
                                                      "nezměnilo: na místě jeho záznamu je položka \"%3\"")
                                           .arg(in.program, platform::GroupName(Group), path)));
        EXPECT_TRUE(made.said.contains(QString::fromUtf8(row.because)));
        EXPECT_TRUE(made.said.contains("Odstraňte ji (sudo rm -rf -- '" + path + "') a spusťte instalaci znovu."));
        EXPECT_EQ(st.st_ino, before.st_ino) << "what stood there stays";
        EXPECT_EQ(st.st_uid, before.st_uid);
    }
}

// On a full disk the record cannot be made, and the move does not start.
TEST(RightsWalkTest, AFullDiskStopsTheMoveBeforeItsRecord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small disk";
    QTemporaryDir base;
    const QString root = QFileInfo(base.path()).canonicalFilePath() + "/";
    testing_support::LetOthersPass(root);
    const QString program = root + "MVQ/";
    // room for the setup program, and few inodes: an empty file takes an inode only
    const testing_support::TSmallDisk disk(program, "16m,nr_inodes=16");
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk: " << disk.Error();
    Own(program, Installer, 03770);
    testing_support::PutSetupProgram(program + "mivopath", Installer, Group);
    // every inode taken
    for (int i = 0; i < 64; ++i) {
        QFile fill(program + "plno" + QString::number(i));
        if (!fill.open(QIODevice::WriteOnly))
            break;
    }
    const testing_support::TScriptRun made =
        SetupRun(program, Installer, setup::MoveRecordOption, {QString::number(Group)});
    SCOPED_TRACE(made.said.toStdString());
    EXPECT_EQ(made.status, 1);
    EXPECT_TRUE(made.said.contains(QStringLiteral("nezačal a nic se nezměnilo: jeho záznam \"%1%2%3\" nelze "
                                                  "vytvořit: Na disku není dostatek místa.")
                                       .arg(program, QString::fromLatin1(setup::GroupMoveRecord))
                                       .arg(Group)));
    EXPECT_FALSE(QFileInfo::exists(program + QString::fromLatin1(setup::GroupMoveRecord) + QString::number(Group)));
}

// A program folder the setup program cannot open is a failure the install
// script sees by the exit status: the walk ("--prava", with a former group
// too) and the question whether a move is recorded ("--presun") name the
// folder and end with a status of their own, never 0 or the one of a move
// not finished.
TEST(RightsWalkTest, AProgramFolderThatCannotBeOpenedEndsTheWalkAsFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("chybi/"));
    const QString file = dir.filePath(QStringLiteral("soubor"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // a member's link on the way, which the link rule refuses: named with its owner
    const QString link = dir.filePath(QStringLiteral("odkaz"));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("program"))));
        ASSERT_NO_FATAL_FAILURE(testing_support::PutLink(link, dir.filePath(QStringLiteral("program")),
                                                         testing_support::Member));
    }
    const struct {
        QString option;
        QString folder;
        QString former; // empty: none
        bool throughLink;
    } rows[] = {
        {setup::RightsOption, missing, QString(), false},
        {setup::RightsOption, missing, QStringLiteral("100"), false},
        {setup::MoveRecordOption, missing, QString(), false},
        {setup::MoveRecordOption, missing, QStringLiteral("100"), false},
        {setup::RightsOption, file, QString(), false},
        {setup::MoveRecordOption, file, QString(), false},
        {setup::RightsOption, link + QLatin1Char('/'), QString(), true},
        {setup::MoveRecordOption, link + QLatin1Char('/'), QString(), true},
    };
    for (const auto& row : rows) {
        if (row.throughLink && !asRoot)
            continue;
        SCOPED_TRACE((row.option + QLatin1Char(' ') + row.folder + QLatin1Char(' ') + row.former).toStdString());
        QProcess setupRun;
        setupRun.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../mivopath"));
        QStringList arguments{row.option, row.folder};
        if (!row.former.isEmpty())
            arguments << row.former;
        setupRun.setArguments(arguments);
        setupRun.setStandardInputFile(QProcess::nullDevice());
        setupRun.start();
        ASSERT_TRUE(setupRun.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(setupRun.readAllStandardError());
        EXPECT_EQ(setupRun.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(setupRun.exitCode(), setup::FolderFailedStatus) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Složku programu \"%1\" nelze otevřít.").arg(row.folder)))
            << said.toStdString();
        const QString why = QStringLiteral("Cesta vede přes symbolický odkaz \"%1\", který umístil jiný uživatel "
                                           "(vlastník %2); takový odkaz program nenásleduje.")
                                .arg(link, platform::UserName(testing_support::Member));
        EXPECT_EQ(said.contains(why), row.throughLink) << said.toStdString();
    }
}
