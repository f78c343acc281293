// What a member of the installation's group places in the shared folders
// never makes the installer's program (nor root's) write what the member
// could not, nor read for the group what the member could not: a link
// swapped in while a killed save's journal is finished, a "FONTS" link
// beside a "fonts.zip", a "fonts.zip" link to the installer's private
// archive, a link in place of a data file before a save and in place of the
// error log before an error. Each leaves the link's target byte for byte as
// it was, and the operation is refused or
// done on the real entry. The installer's own link (of a data file to
// another disk) is followed.
#include "base/RaConfig.h"
#include "base/RaExitLog.h"
#include "base/RaSettings.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RSharedFile.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/ZipWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace base;

namespace {

using testing_support::Installer;
using testing_support::Member;
using testing_support::Own;
using testing_support::Put;

const QByteArray Maker = "[Vyrobce]\r\nFirma=Vyrobce\r\n";
const QByteArray Menu = "[Menu]\r\nPolozka=Tisk\r\n";
const QByteArray Forged = "[Vyrobce]\r\nFirma=Clen\r\n";
const QByteArray Saved = "[Data]\r\nUlozeno=1\r\n";
const QByteArray Secret = "the installer's own\r\n";

QByteArray SealedJournal(const QByteArray& content)
{
    char length[8];
    qToLittleEndian<qint64>(content.size(), length);
    return content + "MVQJRNL1" + QByteArray(length, 8) + QCryptographicHash::hash(content, QCryptographicHash::Sha1);
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Link(const QString& path, const QString& target, uid_t owner)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    Own(path, owner, 0);
}

// The mode of each entry of the folder (its own as ".").
std::map<QString, QString> Modes(const QString& folder)
{
    std::map<QString, QString> modes;
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names << QStringLiteral(".");
    for (const QString& name : names) {
        struct stat st {};
        ::lstat(QFile::encodeName(folder + name).constData(), &st);
        modes[name] = QString::number(st.st_mode & 07777, 8);
    }
    return modes;
}

// The installation as the install script leaves it: the program folder
// (sticky, the group adds files), the data, error and a second disk's
// folder; the maker's file and the menu file the group may only read. Beside
// it the installer's home, closed to everyone else, with a private archive.
struct TInstallation {
    QTemporaryDir base;
    QString program, data, errors, other, home;
    QByteArray privateArchive;

    TInstallation()
    {
        testing_support::LetOthersPass(base.path());
        program = base.path() + "/MVQuelo/";
        data = program + "Data/";
        errors = program + "Chyby/";
        other = base.path() + "/disk2/";
        for (const QString& folder : {program, data, errors, other})
            QDir().mkpath(folder);
        Own(program, Installer, 03770);
        for (const QString& folder : {data, errors, other})
            Own(folder, Installer, 02770);
        Put(program + "vyrobce.ini", Maker, Installer, 0640);
        Put(program + "mvquelo.mnu", Menu, Installer, 0640);
        home = base.path() + "/home/";
        QDir().mkpath(home);
        testing_support::WriteZip(home + "private.zip", {{"secret.txt", Secret}});
        privateArchive = Contents(home + "private.zip");
        Own(home + "private.zip", Installer, 0600);
        Own(home, Installer, 0700);
    }
};

// The operations, run in a process of their own as the user given
// (args: uid, operation, paths). 0: done; 1: refused; 2: failed otherwise.
const testing_support::TChildEntryRegistrar placedOperation("placed-operation", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(args.value(0).toUInt()))
        return 101;
    ::umask(007);
    const QString operation = args.value(1);
    if (operation == "finish-journal") {
        // the member renames its link over the file once the journal was judged
        const QByteArray link = QFile::encodeName(args.value(3));
        const QByteArray file = QFile::encodeName(args.value(2));
        platform::SetInPlaceStepHook([&](platform::TInPlaceStep step) {
            if (step == platform::TInPlaceStep::JournalJudged)
                ::rename(link.constData(), file.constData());
        });
        QByteArray read;
        return platform::ReadWholeFile(args.value(2), read) == platform::TReadResult::Read && read == Forged ? 0 : 2;
    }
    if (operation == "fonts") {
        CfgProgramDir = args.value(2);
        ResetFontsArchiveFlag();
        InstallFontsArchive();
        return QFile::exists(args.value(2) + "fonts.zip") ? 1 : 0;
    }
    if (operation == "save") {
        QString reason;
        if (platform::SaveWholeFile(args.value(2), Saved, &reason))
            return 0;
        return reason.startsWith("1921 - ") ? 1 : 2;
    }
    if (operation == "error") {
        if (ExitLogIn(args.value(2), "Chyba", "Soubor nelze otevřít"))
            return 0;
        return platform::LastOsError() == ELOOP ? 1 : 2;
    }
    return 100;
});

TEST(PlacedLinksTest, NothingAMemberPlacesMakesAnotherUserWriteWhatTheMemberCouldNot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    struct TRow {
        const char* what;
        const char* operation;
        // places the entries; returns the operation's path arguments
        std::function<QStringList(TInstallation&)> place;
        int result;
        // the real entry afterwards: its path and content ("" for none)
        std::function<QString(TInstallation&)> real;
        QByteArray realContent;
    };
    const TRow rows[] = {
        {"a link swapped in while a killed save's journal is finished", "finish-journal",
         [](TInstallation& in) {
             Put(in.data + "novak.qle", "", Installer, 0660);
             Put(in.data + ".novak.qle.jnl", SealedJournal(Forged), Member, 0660);
             // kept under a second name: the entry the journal is written into
             EXPECT_EQ(::link(QFile::encodeName(in.data + "novak.qle").constData(),
                              QFile::encodeName(in.base.path() + "/judged").constData()),
                       0);
             Link(in.data + ".swap", in.program + "vyrobce.ini", Member);
             return QStringList{in.data + "novak.qle", in.data + ".swap"};
         },
         0, [](TInstallation& in) { return in.base.path() + "/judged"; }, Forged},
        {"a FONTS link to the program folder beside a fonts.zip", "fonts",
         [](TInstallation& in) {
             Link(in.program + "FONTS", in.program, Member);
             testing_support::WriteZip(in.program + "fonts.zip", {{"vyrobce.ini", Forged}, {"mvquelo.mnu", Forged}});
             Own(in.program + "fonts.zip", Member, 0660);
             return QStringList{in.program};
         },
         1, nullptr, {}},
        {"a fonts.zip link to the installer's private archive", "fonts",
         [](TInstallation& in) {
             Link(in.program + "fonts.zip", in.home + "private.zip", Member);
             return QStringList{in.program};
         },
         1, [](TInstallation& in) { return in.program + "FONTS/secret.txt"; }, "<missing>"},
        {"a link in place of a data file before a save", "save",
         [](TInstallation& in) {
             Link(in.data + "y.ini", in.program + "mvquelo.mnu", Member);
             return QStringList{in.data + "y.ini"};
         },
         1, nullptr, {}},
        {"a link in place of the error log before an error", "error",
         [](TInstallation& in) {
             Link(in.errors + "Raexitw.err", in.program + "vyrobce.ini", Member);
             return QStringList{in.errors};
         },
         1, nullptr, {}},
        {"a member's link to the menu file in a folder of the member's own", "save",
         [](TInstallation& in) {
             QDir().mkdir(in.data + "sub");
             Own(in.data + "sub", Member, 02770);
             Link(in.data + "sub/y.ini", in.program + "mvquelo.mnu", Member);
             return QStringList{in.data + "sub/y.ini"};
         },
         1, nullptr, {}},
        {"a member's link to the program folder in a folder of the member's own", "save",
         [](TInstallation& in) {
             QDir().mkdir(in.data + "sub");
             Own(in.data + "sub", Member, 02770);
             Link(in.data + "sub/p", in.program, Member);
             return QStringList{in.data + "sub/p/vyrobce.ini"};
         },
         1, nullptr, {}},
        {"a member's link to a file of its own in a folder of its own", "save",
         [](TInstallation& in) {
             QDir().mkdir(in.data + "sub");
             Own(in.data + "sub", Member, 02770);
             Put(in.data + "sub/own.ini", "old", Member, 0660);
             Link(in.data + "sub/y.ini", in.data + "sub/own.ini", Member);
             return QStringList{in.data + "sub/y.ini"};
         },
         0, [](TInstallation& in) { return in.data + "sub/own.ini"; }, Saved},
        {"the installer's own link of a data file to another disk", "save",
         [](TInstallation& in) {
             Put(in.other + "y.ini", "old", Installer, 0660);
             Link(in.data + "y.ini", in.other + "y.ini", Installer);
             return QStringList{in.data + "y.ini"};
         },
         0, [](TInstallation& in) { return in.other + "y.ini"; }, Saved},
    };
    for (const TRow& row : rows) {
        for (const uid_t as : {Installer, uid_t(0)}) {
            const std::string what = std::string(row.what) + (as == 0 ? ", as root" : ", as the installer");
            TInstallation in;
            const QStringList paths = row.place(in);
            const std::map<QString, QString> program = Modes(in.program);
            EXPECT_EQ(testing_support::RunChild("placed-operation",
                                                QStringList{QString::number(as), row.operation} + paths),
                      row.result)
                << what;
            // what stood in the program folder keeps its mode
            const std::map<QString, QString> after = Modes(in.program);
            for (const auto& [name, mode] : program)
                EXPECT_EQ(after.count(name) ? after.at(name) : QString("<missing>"), mode)
                    << what << ": " << name.toStdString();
            EXPECT_EQ(Contents(in.program + "vyrobce.ini"), Maker) << what;
            EXPECT_EQ(Contents(in.program + "mvquelo.mnu"), Menu) << what;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(in.program + "vyrobce.ini").constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
            EXPECT_EQ(Contents(in.home + "private.zip"), in.privateArchive) << what;
            ASSERT_EQ(::stat(QFile::encodeName(in.home + "private.zip").constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << what;
            if (row.real) {
                EXPECT_EQ(Contents(row.real(in)), row.realContent) << what;
            }
        }
    }
}

} // namespace
