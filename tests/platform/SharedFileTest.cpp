#include "platform/RSharedFile.h"
#include "platform/RFile.h"
#include "platform/RFolderAccess.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using testing_support::TTempDir;

namespace {

TEST(SharedFileTest, OnlyAFileThatIsNotThereReadsAsMissing)
{
    TTempDir dir;
    dir.Write("prazdny.ini", "");
    dir.Write("soubor", "x");
    QDir().mkpath(dir.File("slozka"));
    const struct {
        const char* name;
        TReadResult result;
    } rows[] = {
        {"prazdny.ini", TReadResult::Read},     // empty, but there
        {"chybi.ini", TReadResult::Missing},
        {"soubor/pod.ini", TReadResult::Missing}, // a file under a file cannot be there
        {"slozka", TReadResult::Failed},        // a folder is no file to read
    };
    for (const auto& row : rows) {
        QByteArray bytes = "stale";
        int code = 0;
        EXPECT_EQ(ReadWholeFile(dir.File(row.name), bytes, &code), row.result) << row.name;
        EXPECT_TRUE(bytes.isEmpty()) << row.name;
    }
}

TEST(SharedFileTest, ASaveReplacesTheFileWholeAndKeepsItsLinkAndMode)
{
    TTempDir dir;
    const QString target = dir.Write("cil.ini", "stary obsah");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                      | QFile::ReadOther);
    ASSERT_TRUE(QFile::link(target, dir.File("odkaz.ini")));

    QString reason;
    ASSERT_TRUE(SaveWholeFile(dir.File("odkaz.ini"), "nový", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.File("odkaz.ini")).isSymLink());
    EXPECT_EQ(dir.Read("cil.ini"), QByteArray("nový"));
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions())
        << "a saved file is never open to others";
    EXPECT_TRUE(QFile::permissions(target) & QFile::WriteGroup);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file stays";
}

TEST(SharedFileTest, AnUpdateThatSavesNothingLeavesNoFileAndAMissingFolderIsNamed)
{
    TTempDir dir;
    {
        TFileUpdate update(dir.File("novy.ini"));
        ASSERT_TRUE(update.Open());
        EXPECT_FALSE(update.Existed());
    }
    EXPECT_FALSE(QFile::exists(dir.File("novy.ini")));

    QString reason;
    EXPECT_FALSE(SaveWholeFile(dir.File("chybi/novy.ini"), "x", &reason));
    EXPECT_TRUE(reason.startsWith("3 - ")) << reason.toStdString();
}

// How many descriptors of this process are open on the file.
int OpenDescriptors(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System))
        count += fd.symLinkTarget() == file ? 1 : 0;
    return count;
}

// A reader that opened the file while a writer held it waits for the
// writer's lock; the writer replaces the file meanwhile, and the reader must
// read the new file, not the one it opened.
TEST(SharedFileTest, AReaderThatWaitedForAWriterReadsTheFileTheWriterLeft)
{
    TTempDir dir;
    const QString path = dir.Write("MVQuelo.ini", "[Main]\r\nStary=1\r\n");
    auto writer = std::make_unique<TFileUpdate>(path);
    ASSERT_TRUE(writer->Open());
    const int writersOwn = OpenDescriptors(path);
    QByteArray read;
    TReadResult result = TReadResult::Failed;
    std::thread reader([&] { result = ReadWholeFile(path, read); });
    // the reader has opened the old file and waits for the lock
    for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         OpenDescriptors(path) == writersOwn && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(OpenDescriptors(path), writersOwn) << "the reader opened the file";
    ASSERT_TRUE(writer->Save("[Main]\r\nStary=1\r\nNovy=2\r\n"));
    writer.reset();
    reader.join();
    EXPECT_EQ(result, TReadResult::Read);
    EXPECT_EQ(read, QByteArray("[Main]\r\nStary=1\r\nNovy=2\r\n"));
}

// ---- A save in place killed at each of its steps ----------------------------

constexpr uid_t Nobody = 65534;

QByteArray OldContent(int size) { return QByteArray(size, 'o'); }
QByteArray NewContent(int size) { return QByteArray(size, 'n'); }

// Runs work as the user given (the user nobody when a member), in the group
// nogroup, in a process of its own, so that the child itself (root) clears away what it made at
// its start: the work's result, or the signal that killed it.
int AsUser(uid_t uid, const std::function<int()>& work, gid_t primary = Nobody)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!testing_support::BecomeGroupUser(uid, primary))
            ::_exit(101);
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 103;
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

int AsMember(const std::function<int()>& work, gid_t primary = Nobody)
{
    return AsUser(Nobody, work, primary);
}

// As a user who may write the file but not replace it (it belongs to another
// user in a folder with the sticky bit), saves newSize bytes in place and is
// killed at the step given (none: the save ends): 0 when the save ended, 9
// when it was killed, 104 when it failed for another user's journal in its
// way (the reason names it), 102 when it failed otherwise. The member's
// primary group is the installation's unless a fourth argument names another.
const testing_support::TChildEntryRegistrar inPlaceSaver("in-place-save", [](const QStringList& args) {
    return AsMember(
        [&args] {
        UseGroupCreationMask(); // as the programs do
        const int killAt = args.value(2).toInt();
        SetInPlaceStepHook([killAt](TInPlaceStep step) {
            if (int(step) == killAt)
                ::kill(::getpid(), SIGKILL);
        });
        QString reason;
        if (SaveWholeFile(args.value(0), NewContent(args.value(1).toInt()), &reason))
            return 0;
        return reason.contains("." + QFileInfo(args.value(0)).fileName() + ".jnl") ? 104 : 102;
        },
        args.size() > 3 ? gid_t(args.value(3).toUInt()) : Nobody);
});

TEST(SharedFileTest, ASaveInPlaceKilledAtAnyStepLeavesTheOldOrTheNewFileWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as a user who may not replace the file";
    QTemporaryDir base;
    testing_support::LetOthersPass(base.path());
    const QString folder = base.path() + "/program/";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 01777);
    const QString target = folder + "MVQuelo.ini";
    const struct {
        int killAt; // a TInPlaceStep, or -1 for none
        bool sealed; // the new content was sealed beside before the kill
    } steps[] = {
        {int(TInPlaceStep::JournalWritten), false}, {int(TInPlaceStep::JournalSealed), true},
        {int(TInPlaceStep::TargetSized), true},     {int(TInPlaceStep::TargetWritten), true},
        {int(TInPlaceStep::TargetSynced), true},    {int(TInPlaceStep::JournalDropped), true},
        {-1, true},
    };
    // a shorter content leaves the old tail behind it, a longer one room of zeros
    const struct {
        int oldSize, newSize;
    } sizes[] = {{100000, 50000}, {50000, 100000}};
    for (const auto& size : sizes) {
        for (const auto& step : steps) {
            const std::string row = "kill at " + std::to_string(step.killAt) + ", " + std::to_string(size.oldSize)
                                    + " -> " + std::to_string(size.newSize) + " bytes";
            QFile::remove(target);
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(OldContent(size.oldSize));
            file.close();
            ::chmod(QFile::encodeName(target).constData(), 0666);

            const int status = testing_support::RunChild(
                "in-place-save", {target, QString::number(size.newSize), QString::number(step.killAt)});
            EXPECT_EQ(status, step.killAt < 0 ? 0 : SIGKILL) << row;
            const QByteArray expected = step.sealed ? NewContent(size.newSize) : OldContent(size.oldSize);
            // the next start reads the whole file, and finishes it on disk
            QByteArray read;
            ASSERT_EQ(ReadWholeFile(target, read), TReadResult::Read) << row;
            EXPECT_TRUE(read == expected) << row << ": read " << read.size() << " bytes";
            QFile after(target);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_TRUE(after.readAll() == expected) << row << ": the file on disk is not whole";
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"MVQuelo.ini"})
                << row << ": something stays beside the file";
        }
    }
}

// ---- Which journals count ----------------------------------------------------

// A journal as a save seals it: the content, a mark, its length and its SHA-1.
QByteArray SealedJournal(const QByteArray& content)
{
    char length[8];
    qToLittleEndian<qint64>(content.size(), length);
    return content + "MVQJRNL1" + QByteArray(length, 8) + QCryptographicHash::hash(content, QCryptographicHash::Sha1);
}

void PutFile(const QString& path, const QByteArray& bytes, uid_t owner, gid_t group, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

constexpr uid_t Installer = 4321; // owns the program folder and the maker's file
constexpr uid_t Stranger = 4322;  // no member of the group
constexpr gid_t OtherGroup = 4323;

// The program folder as the installation leaves it, in base: the
// installer's, and the group may add files there; only an entry's owner may
// remove or replace it.
QString ProgramFolder(const QTemporaryDir& base)
{
    testing_support::LetOthersPass(base.path());
    const QString folder = base.path() + "/MVQuelo/";
    QDir().mkpath(folder);
    const QByteArray name = QFile::encodeName(folder);
    EXPECT_EQ(::chown(name.constData(), Installer, Nobody), 0);
    ::chmod(name.constData(), 03770);
    return folder;
}

// The member reads the file: 0 when it is handed the bytes expected.
const testing_support::TChildEntryRegistrar memberReader("member-reads", [](const QStringList& args) {
    return AsMember([&args] {
        QByteArray read;
        if (ReadWholeFile(args.value(0), read) != TReadResult::Read)
            return 2;
        return read == args.value(1).toLatin1() ? 0 : 1;
    });
});

// The installer (the owner of the program folder, a member of its group)
// reads the file: 0 when it is read.
const testing_support::TChildEntryRegistrar installerReader("installer-reads", [](const QStringList& args) {
    return AsUser(Installer, [&args] {
        QByteArray read;
        return ReadWholeFile(args.value(0), read) == TReadResult::Read ? 0 : 2;
    });
});

// The maker's addresses, which the group may only read, and the journal a
// member could put beside them in the program folder: the seal is no proof,
// anyone can compute it. Only a journal whose owner could have written the
// file, and which nobody else could write, is written into the file or read
// in its place; any other leaves the file as it is, for every reader.
TEST(SharedFileTest, OnlyAJournalWhoseWriterCouldHaveWrittenTheFileCounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    enum TKind { Plain, Link, SecondName, Pipe };
    const struct {
        const char* what;
        mode_t fileMode;
        TKind kind;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool counts;       // root, who may write the file, finishes the save from it
        bool memberTakes;  // a member is handed the journal's content
    } rows[] = {
        {"a member's journal beside a file the group may only read", 0640, Plain, Nobody, Nobody, 0660, false, false},
        {"a member's own journal of a file the group may only read", 0640, Plain, Nobody, Nobody, 0600, false, false},
        {"a stranger's journal beside a file the group may write", 0660, Plain, Stranger, Nobody, 0644, false, false},
        {"a member's journal beside a file the group may write", 0660, Plain, Nobody, Nobody, 0660, true, true},
        {"a member's closed journal beside a file the group may write", 0660, Plain, Nobody, Nobody, 0600, true, true},
        {"the installer's journal", 0640, Plain, Installer, Nobody, 0640, true, true},
        {"the installer's journal the group may write", 0640, Plain, Installer, Nobody, 0660, false, false},
        {"root's journal", 0640, Plain, 0, Nobody, 0600, true, false}, // the member may not read it
        {"a member's journal that others may write", 0660, Plain, Nobody, Nobody, 0666, false, false},
        {"a member's journal another group may write", 0660, Plain, Nobody, OtherGroup, 0660, false, false},
        {"a link to the installer's journal", 0640, Link, Installer, Nobody, 0640, false, false},
        {"the installer's journal under a second name", 0640, SecondName, Installer, Nobody, 0640, false, false},
        {"a pipe", 0640, Pipe, Nobody, Nobody, 0660, false, false},
    };
    const QByteArray original = "[Vyrobce]\r\nFirma=Vyrobce\r\nMail=info@vyrobce.cz\r\n";
    const QByteArray forged = "[Vyrobce]\r\nFirma=Clen\r\nMail=clen@example.cz\r\n";
    QTemporaryDir base;
    const QString folder = ProgramFolder(base);
    const QString target = folder + "vyrobce.ini";
    const QString journal = folder + ".vyrobce.ini.jnl";
    for (const auto& row : rows) {
        PutFile(target, original, Installer, Nobody, row.fileMode);
        const QByteArray journalName = QFile::encodeName(journal);
        if (row.kind == Pipe) {
            ASSERT_EQ(::mkfifo(journalName.constData(), 0660), 0);
            ASSERT_EQ(::chown(journalName.constData(), row.owner, row.group), 0);
        } else {
            const QString real = row.kind == Plain ? journal : folder + "installer.jnl";
            PutFile(real, SealedJournal(forged), row.owner, row.group, row.mode);
            if (row.kind == Link) {
                ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), journalName.constData()), 0);
            } else if (row.kind == SecondName) {
                ASSERT_EQ(::link(QFile::encodeName(real).constData(), journalName.constData()), 0);
            }
        }

        EXPECT_EQ(testing_support::RunChild("member-reads", {target, QString::fromLatin1(
                                                                         row.memberTakes ? forged : original)}),
                  0)
            << row.what << ": a member was not handed what it should";
        QByteArray read;
        ASSERT_EQ(ReadWholeFile(target, read), TReadResult::Read) << row.what;
        const QByteArray expected = row.counts ? forged : original;
        EXPECT_EQ(read, expected) << row.what;
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected) << row.what << ": the file on disk";
        file.close();
        struct stat st {};
        EXPECT_NE(::lstat(journalName.constData(), &st), 0) << row.what << ": root left the journal";
        QFile::remove(folder + "installer.jnl");
        ::unlink(journalName.constData());
    }
}

// The installer's next reading removes what stands at the journal's name
// (it owns the folder, though it may not read a journal there); then a
// member's save in place works.
void ExpectTheInstallerClearsTheWay(const QString& target, const QString& journal, int size)
{
    EXPECT_EQ(testing_support::RunChild("installer-reads", {target}), 0);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(testing_support::RunChild("in-place-save", {target, QString::number(size), "-1"}), 0);
    QByteArray read;
    ASSERT_EQ(ReadWholeFile(target, read), TReadResult::Read);
    EXPECT_TRUE(read == NewContent(size));
}

// A member's save killed before its journal was widened (or a member on
// purpose) leaves a closed journal the others can neither use nor remove in
// the sticky folder. Another member's save in place then never runs without
// a journal: it fails, says why, and leaves the file whole, wherever it
// would have been killed; once the journal is gone it saves.
TEST(SharedFileTest, AnotherUsersJournalInTheWayNeverLeavesASaveInPlaceTorn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as a member who may not replace the file";
    QTemporaryDir base;
    const QString folder = ProgramFolder(base);
    const QString target = folder + "MVQuelo.ini";
    const QString journal = folder + ".MVQuelo.ini.jnl";
    const TInPlaceStep steps[] = {TInPlaceStep::JournalWritten, TInPlaceStep::JournalSealed,
                                  TInPlaceStep::TargetSized,    TInPlaceStep::TargetWritten,
                                  TInPlaceStep::TargetSynced,   TInPlaceStep::JournalDropped};
    for (const TInPlaceStep step : steps) {
        const std::string row = "kill at " + std::to_string(int(step));
        PutFile(target, OldContent(100000), Installer, Nobody, 0660);
        PutFile(journal, "", Stranger, Nobody, 0600);
        EXPECT_EQ(testing_support::RunChild("in-place-save", {target, "30000", QString::number(int(step))}), 104)
            << row << ": the save did not fail for the journal in its way";
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == OldContent(100000)) << row << ": the file is not whole";
        EXPECT_TRUE(QFile::exists(journal)) << row;
    }
    ExpectTheInstallerClearsTheWay(target, journal, 30000);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"MVQuelo.ini"});
}

// A save in place makes its journal with its final mode, no wider than the
// file's, before anything is written into it: the journal of a file the
// group may write is the group's to finish or drop when it takes the file's
// group, which it is given when that is the installation's (also in a folder
// without set-group-ID, by a member whose own group is another), else its
// writer's alone.
TEST(SharedFileTest, AJournalIsMadeWithItsFinalModeNoWiderThanItsFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as a member who may not replace the file";
    QTemporaryDir base;
    const QString folder = ProgramFolder(base);
    const QString target = folder + "MVQuelo.ini";
    const QByteArray journal = QFile::encodeName(folder + ".MVQuelo.ini.jnl");
    constexpr gid_t MemberOwnGroup = 4324;
    const struct {
        mode_t fileMode;
        gid_t fileGroup;
        mode_t folderMode;
        gid_t memberGroup;
        mode_t journalMode;
        gid_t journalGroup;
    } rows[] = {
        {0660, Nobody, 03770, Nobody, 0660, Nobody},
        {0666, OtherGroup, 03770, Nobody, 0600, Nobody},
        {0660, Nobody, 01770, MemberOwnGroup, 0660, Nobody},
    };
    for (const auto& row : rows) {
        ::chmod(QFile::encodeName(folder).constData(), row.folderMode);
        PutFile(target, OldContent(1000), Installer, row.fileGroup, row.fileMode);
        // killed once the journal is sealed: it stays as the save made it
        EXPECT_EQ(testing_support::RunChild("in-place-save",
                                            {target, "500", QString::number(int(TInPlaceStep::JournalSealed)),
                                             QString::number(row.memberGroup)}),
                  SIGKILL);
        struct stat st {};
        ASSERT_EQ(::lstat(journal.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.journalMode) << std::oct << row.fileMode;
        EXPECT_EQ(st.st_gid, row.journalGroup) << std::oct << row.fileMode;
        QByteArray read;
        ASSERT_EQ(ReadWholeFile(target, read), TReadResult::Read);
        EXPECT_TRUE(read == NewContent(500)) << std::oct << row.fileMode;
    }
}

// A journal judged with its size is read no further, however it grows
// meanwhile: here it grows into another whole journal, whose content would
// be finished in its place if the reading went on to its end.
TEST(SharedFileTest, AJournalIsReadNoFurtherThanTheSizeItWasJudgedWith)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    QTemporaryDir base;
    const QString folder = ProgramFolder(base);
    const QString target = folder + "MVQuelo.ini";
    const QString journal = folder + ".MVQuelo.ini.jnl";
    const QByteArray judged = "[Main]\r\nFirma=Sealed\r\n";
    PutFile(target, "[Main]\r\nFirma=Old\r\n", Installer, Nobody, 0640);
    PutFile(journal, SealedJournal(judged), Installer, Nobody, 0640);
    // the bytes that make the grown journal whole again, for a longer content
    const QByteArray longer = SealedJournal(judged) + QByteArray(4096, 'g');
    const QByteArray grown = SealedJournal(longer);
    bool grew = false;
    SetInPlaceStepHook([&](TInPlaceStep step) {
        if (step != TInPlaceStep::JournalMeasured || grew)
            return;
        grew = true;
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(grown.mid(SealedJournal(judged).size()));
    });
    {
        TFileUpdate update(target);
        ASSERT_TRUE(update.Open());
        QByteArray read;
        ASSERT_TRUE(update.Read(read));
        EXPECT_EQ(read, judged);
    }
    SetInPlaceStepHook({});
    EXPECT_TRUE(grew);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), judged);
}

// A folder a member made at a journal's name is a journal that does not
// count: it blocks another member's save in place (who may not remove it
// in the sticky folder) only until the installer, who owns the folder,
// next opens the file.
TEST(SharedFileTest, AFolderAtTheJournalsNameDoesNotBlockSavesForGood)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as a member who may not replace the file";
    QTemporaryDir base;
    const QString folder = ProgramFolder(base);
    const QString target = folder + "MVQuelo.ini";
    const QString journal = folder + ".MVQuelo.ini.jnl";
    PutFile(target, OldContent(1000), Installer, Nobody, 0660);
    ASSERT_TRUE(QDir().mkdir(journal));
    const QByteArray journalName = QFile::encodeName(journal);
    ASSERT_EQ(::chown(journalName.constData(), Stranger, Nobody), 0);
    ASSERT_EQ(::chmod(journalName.constData(), 02770), 0);
    PutFile(journal + "/inside.txt", "x", Stranger, Nobody, 0660);

    EXPECT_EQ(testing_support::RunChild("in-place-save", {target, "500", "-1"}), 104);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == OldContent(1000));
    file.close();
    ExpectTheInstallerClearsTheWay(target, journal, 500);
}

} // namespace

// Content made while it is written: its pieces land in order; a content
// whose pieces fail or do not make its size leaves the old file as it was.
TEST(SharedFileTest, ContentWrittenInPiecesIsWholeOrNothing)
{
    TTempDir dir;
    const QString path = dir.Write(QStringLiteral("a.txt"), "old");
    const auto pieces = [](qint64 size, int count, bool fail) {
        return TFileContent{size, [=](const std::function<bool(const char*, qint64)>& put) {
                                for (int i = 0; i < count; ++i)
                                    if (!put("abc", 3))
                                        return false;
                                return !fail;
                            }};
    };
    QString error;
    ASSERT_TRUE(SaveWholeFile(path, pieces(9, 3, false), &error)) << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("a.txt")), QByteArray("abcabcabc"));
    for (const TFileContent& bad : {pieces(9, 2, false), pieces(6, 3, false), pieces(9, 3, true)}) {
        EXPECT_FALSE(SaveWholeFile(path, bad, &error));
        EXPECT_EQ(dir.Read(QStringLiteral("a.txt")), QByteArray("abcabcabc"));
    }
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary stays";

    // read in pieces: all of it in order, or a refusal that says so
    QByteArray read;
    EXPECT_EQ(ReadFileInPieces(path, [&](const char* data, qint64 size) { read.append(data, size); return true; }),
              TReadResult::Read);
    EXPECT_EQ(read, QByteArray("abcabcabc"));
    int code = 0;
    EXPECT_EQ(ReadFileInPieces(path, [](const char*, qint64) { return false; }, &code), TReadResult::Failed);
    EXPECT_EQ(code, ErrInvalidData);
}
