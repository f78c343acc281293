// What a member may place at a file's name in a shared folder (a pipe, a
// link to a device or to another user's private file, a file of its own
// that it holds by a lease) never holds up nor feeds a reader or a writer
// of the installation: every opener of the platform looks first, opens only
// a regular file, follows a link only by the link rule, and never waits on
// a lease. Each opener runs in a child process with a deadline, so one that
// waits on a pipe fails this test instead of holding the run.
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RSharedFile.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/LeaseHolder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace platform;

namespace {

// The child's verdicts.
constexpr int Refused = 0;  // refused with the code expected, nothing read
constexpr int Opened = 1;   // it read or opened what stood at the name
constexpr int Otherwise = 2; // failed with another code
constexpr int Deadline = 20000;

// Runs the opener named by args[0] on args[1], expecting a refusal with the
// result code args[2] (as a member of the group when args[3] is "member").
int OpenPlaced(const QStringList& args)
{
    const QString opener = args.value(0);
    const QString path = args.value(1);
    const int expected = args.value(2).toInt();
    if (args.value(3) == QLatin1String("member") && !testing_support::BecomeGroupUser(testing_support::Member))
        return 100;
    const auto verdict = [&](bool opened, int code) { return opened ? Opened : code == expected ? Refused : Otherwise; };
    if (opener == QLatin1String("ReadWholeFile")) {
        QByteArray bytes;
        int code = 0;
        const TReadResult read = ReadWholeFile(path, bytes, &code);
        return verdict(read == TReadResult::Read, read == TReadResult::Missing ? int(ErrFileNotFound) : code);
    }
    if (opener == QLatin1String("ReadPlacedFile-at")) {
        // the entry read on the descriptor of its folder, walked by the rule
        const QFileInfo entry(path);
        const int folder = OpenFolderByRule(QFile::encodeName(entry.path()));
        TPlace place;
        QByteArray bytes;
        QString reason;
        const TPlacedRead read = folder >= 0 && place.Find(folder, QFile::encodeName(entry.fileName()))
                                     ? ReadPlacedFile(place, 1024, bytes, &reason)
                                     : TPlacedRead::Missing;
        if (folder >= 0)
            ::close(folder);
        return verdict(read == TPlacedRead::Read, reason.contains(SystemErrorText(expected)) ? expected : -1);
    }
    if (opener == QLatin1String("TFileHandle")) {
        TFileHandle handle;
        const int code = handle.Open(path, TAccess::Read, TShare::DenyNone, TCreation::OpenExisting);
        return verdict(code == ErrOk, code);
    }
    if (opener == QLatin1String("TFileHandle-write")) {
        TFileHandle handle;
        const int code = handle.Open(path, TAccess::Write, TShare::DenyNone, TCreation::OpenAlways);
        return verdict(code == ErrOk, code);
    }
    if (opener == QLatin1String("SaveWholeFile")) {
        TFileUpdate update(path);
        const bool saved = update.Open() && update.Save(QByteArray("novy"));
        return verdict(saved, update.ErrorCode());
    }
    if (opener == QLatin1String("OpenQFileByRule-write")) {
        QFile file(path);
        const bool opened = OpenQFileByRule(file, QIODevice::WriteOnly | QIODevice::Truncate);
        return verdict(opened, opened ? 0 : RegularFileErrorCode(errno));
    }
    if (opener == QLatin1String("OpenQFileByRule-read")) {
        QFile file(path);
        const bool opened = OpenQFileByRule(file, QIODevice::ReadOnly);
        return verdict(opened, opened ? 0 : RegularFileErrorCode(errno));
    }
    return 101;
}

const testing_support::TChildEntryRegistrar openPlaced("open-placed", OpenPlaced);

QString Verdict(int status)
{
    switch (status) {
    case Refused: return QStringLiteral("refused");
    case Opened: return QStringLiteral("opened what stood there");
    case Otherwise: return QStringLiteral("failed with another code");
    case -1: return QStringLiteral("did not end in time (waited on the entry)");
    default: return QStringLiteral("status %1").arg(status);
    }
}

const char* const Openers[] = {"ReadWholeFile",     "TFileHandle",   "OpenQFileByRule-read", "ReadPlacedFile-at",
                               "TFileHandle-write", "SaveWholeFile", "OpenQFileByRule-write"};
// the first of them only read
constexpr int Readers = 4;

} // namespace

TEST(PlacedEntryTest, APipeOrALinkToADeviceIsNeverOpenedByAnyOpener)
{
    testing_support::TTempDir dir(false);
    const QString pipe = dir.File(QStringLiteral("roura.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    // a device of the test's own (root may make one): a writer that went
    // through the link would replace nothing of the system's
    const bool ownDevice = ::mknod(QFile::encodeName(dir.File(QStringLiteral("zero"))).constData(),
                                   S_IFCHR | 0666, makedev(1, 5))
                           == 0;
    const QString zero = dir.File(QStringLiteral("nuly.ini"));
    ASSERT_TRUE(QFile::link(ownDevice ? dir.File(QStringLiteral("zero")) : QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {pipe, zero}) {
        for (int i = 0; i < int(std::size(Openers)); ++i) {
            const char* opener = Openers[i];
            if (path == zero && !ownDevice && i >= Readers)
                continue;
            const int status = testing_support::RunChild(
                QStringLiteral("open-placed"), {QString::fromLatin1(opener), path, QString::number(ErrNotPlainFile)},
                Deadline);
            EXPECT_EQ(status, Refused) << opener << " on " << path.toStdString() << ": " << Verdict(status).toStdString();
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was left as it is";
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
}

// As root and as a member: a member's link in the installer's folder leads
// none of them to another user's private file; the installer's own link
// (a data folder moved to another disk) is read and written by everyone.
TEST(PlacedEntryTest, AMembersLinkIsRefusedAndTheInstallersOwnLinkServesEveryone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    using namespace testing_support;
    TTempDir base(false);
    testing_support::LetOthersPass(base.Path());
    // the program folder, the installer's private folder, and a data folder moved to another disk
    const QString program = base.File(QStringLiteral("MVQuelo/"));
    const QString own = base.File(QStringLiteral("soukromy/"));
    const QString moved = base.File(QStringLiteral("jinydisk/"));
    Folder(program, Installer, 02770);
    Folder(own, Installer, 0700);
    Folder(moved, Installer, 02770);
    Put(own + QStringLiteral("tajne.ini"), "tajne", Installer, 0600);
    Put(moved + QStringLiteral("sdilene.ini"), "sdilene", Installer, 0660);
    const QString foreign = program + QStringLiteral("odkaz.ini");
    PutLink(foreign, own + QStringLiteral("tajne.ini"), Member);
    PutLink(program + QStringLiteral("Data"), moved, Installer);
    const QString shared = program + QStringLiteral("Data/sdilene.ini");

    for (const char* opener : Openers) {
        const int status = testing_support::RunChild(
            QStringLiteral("open-placed"), {QString::fromLatin1(opener), foreign, QString::number(ErrForeignLink)},
            Deadline);
        EXPECT_EQ(status, Refused) << opener << " as root: " << Verdict(status).toStdString();
        const int asMember = testing_support::RunChild(QStringLiteral("open-placed"),
                                                       {QString::fromLatin1(opener), shared, QStringLiteral("0"),
                                                        QStringLiteral("member")},
                                                       Deadline);
        EXPECT_EQ(asMember, Opened) << opener << " as a member through the installer's link: "
                                    << Verdict(asMember).toStdString();
    }
    QFile secret(own + QStringLiteral("tajne.ini"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("tajne")) << "nothing was written through the member's link";
}

namespace {

// 0 for a file opened (closed again), else the result code of the failure.
int CodeOfOpen(int fd)
{
    const int code = fd >= 0 ? 0 : RegularFileErrorCode(errno);
    if (fd >= 0)
        ::close(fd);
    return code;
}

} // namespace

// A member's lease on a file of its own, never given back (or taken again
// after every break), held every open of it for the system's lease-break
// time (45 s): the installer's start waited on the printer file, the
// opening of a notice on the notice. Every opener is refused after its
// short wait instead, with the code of a file in use: an open that waited
// for the system to end the lease would have had the file.
TEST(PlacedEntryTest, AMembersLeaseHoldsNoOpenerAndIsToldAsAFileInUse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    using namespace testing_support;
    const struct {
        const char* opener;
        std::function<int(const QString&)> open; // the result code, 0 when it read or opened the file
    } rows[] = {
        {"OpenRegularFileByRule", [](const QString& path) { return CodeOfOpen(OpenRegularFileByRule(path)); }},
        {"OpenFileByRule", [](const QString& path) { return CodeOfOpen(OpenFileByRule(path, O_RDONLY)); }},
        {"OpenQFileByRule",
         [](const QString& path) {
             QFile file(path);
             return OpenQFileByRule(file, QIODevice::ReadOnly) ? 0 : RegularFileErrorCode(errno);
         }},
        {"ReadPlacedFile",
         [](const QString& path) {
             QByteArray bytes;
             QString reason;
             const TPlacedRead read = ReadPlacedFile(path, 1024, bytes, &reason);
             return read == TPlacedRead::Read ? 0 : reason.section(QLatin1Char(' '), 0, 0).toInt();
         }},
        {"ReadWholeFile",
         [](const QString& path) {
             QByteArray bytes;
             int code = 0;
             return ReadWholeFile(path, bytes, &code) == TReadResult::Read ? 0 : code;
         }},
        {"ReadFileInPieces",
         [](const QString& path) {
             int code = 0;
             const auto take = [](const char*, qint64) { return true; };
             return ReadFileInPieces(path, take, &code) == TReadResult::Read ? 0 : code;
         }},
        {"TFileHandle",
         [](const QString& path) {
             TFileHandle handle;
             return handle.Open(path, TAccess::Read, TShare::DenyNone, TCreation::OpenExisting);
         }},
        {"TFileUpdate",
         [](const QString& path) {
             TFileUpdate update(path);
             QByteArray bytes;
             return update.Open() && update.Read(bytes) ? 0 : update.ErrorCode();
         }},
    };
    TTempDir dir(false);
    QStringList files;
    for (const auto& row : rows) {
        files << dir.File(QString::fromLatin1(row.opener) + QStringLiteral(".ini"));
        Put(files.last(), "[Tiskarna]\r\n", Member, 0660);
    }
    TLeaseHolder member(TLeaseHolder::Keeps, files, Member);
    ASSERT_TRUE(member.Holds()) << "the member took no lease";
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(rows[i].open(files[i]), int(ErrSharingViolation)) << rows[i].opener;
    EXPECT_FALSE(member.Kept()) << "the opens asked the member to give its files back";
    EXPECT_EQ(SystemErrorText(ErrSharingViolation),
              QStringLiteral("Proces nemá přístup k souboru, neboť jej právě využívá jiný proces."));
}

// A holder that gives its lease back as soon as it is asked (a file server
// or a program that cooperates) made every save and open fail at once as a
// file in use: the opener asks, waits a moment and has the file.
TEST(PlacedEntryTest, ALeaseGivenBackWhenAskedLetsASaveAndAnOpenHaveTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    using namespace testing_support;
    TTempDir dir(false);
    const QString saved = dir.File(QStringLiteral("ulozit.ini"));
    const QString read = dir.File(QStringLiteral("otevrit.ini"));
    Put(saved, "[Tiskarna]\r\n", Member, 0660);
    Put(read, "[Tiskarna]\r\nPort=LPT2\r\n", Member, 0660);
    TLeaseHolder member(TLeaseHolder::GivesBack, {saved, read}, Member);
    ASSERT_TRUE(member.Holds()) << "the member took no lease";

    QString error;
    EXPECT_TRUE(SaveWholeFile(saved, QByteArray("[Tiskarna]\r\nPort=LPT1\r\n"), &error)) << error.toStdString();
    QByteArray bytes;
    int code = 0;
    EXPECT_EQ(ReadWholeFile(saved, bytes, &code), TReadResult::Read) << code;
    EXPECT_EQ(bytes, QByteArray("[Tiskarna]\r\nPort=LPT1\r\n"));
    EXPECT_EQ(ReadWholeFile(read, bytes, &code), TReadResult::Read) << code;
    EXPECT_EQ(bytes, QByteArray("[Tiskarna]\r\nPort=LPT2\r\n"));
}

// A file refused as in use was refused again in the action by its inode
// alone, so a file written anew there (or a new file that reused the inode)
// stayed refused. The very file refused is not tried again in the action;
// one changed since is read.
TEST(PlacedEntryTest, AFileChangedSinceItWasRefusedInAnActionIsRead)
{
    using namespace testing_support;
    TTempDir dir(false);
    const QString path = dir.File(QStringLiteral("obrazek.png"));
    dir.Write(QStringLiteral("obrazek.png"), "stary");
    struct stat refused {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &refused), 0);
    const TFileInUseAction action;
    QByteArray bytes;
    int code = 0;
    {
        TLeaseHolder holder(TLeaseHolder::Keeps, {path});
        ASSERT_TRUE(holder.Holds());
        EXPECT_EQ(ReadWholeFile(path, bytes, &code), TReadResult::Failed);
        EXPECT_EQ(code, int(ErrSharingViolation));
    }
    // given back, the very file stays refused in the action, never opened
    const TLeaseWaits before = LeaseWaitsSoFar();
    EXPECT_EQ(ReadWholeFile(path, bytes, &code), TReadResult::Failed);
    EXPECT_EQ(code, int(ErrSharingViolation));
    EXPECT_EQ(LeaseWaitsSoFar().Refused, before.Refused);

    dir.Write(QStringLiteral("obrazek.png"), "novy"); // in place: the same inode
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
    ASSERT_EQ(written.st_ino, refused.st_ino);
    EXPECT_EQ(ReadWholeFile(path, bytes, &code), TReadResult::Read) << code;
    EXPECT_EQ(bytes, QByteArray("novy"));
}
