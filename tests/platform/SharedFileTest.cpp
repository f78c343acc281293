#include "platform/RSharedFile.h"
#include "platform/RFile.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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

// As a user who may write the file but not replace it (it belongs to root in
// a folder with the sticky bit), saves newSize bytes in place and is killed
// at the step given (none: the save ends). The user works in a process of its
// own, so that the child itself (root) clears away what it made at its start:
// 0 when the save ended, 9 when it was killed.
const testing_support::TChildEntryRegistrar inPlaceSaver("in-place-save", [](const QStringList& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {Nobody};
        if (::setgroups(1, groups) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(101);
        const int killAt = args.value(2).toInt();
        SetInPlaceStepHook([killAt](TInPlaceStep step) {
            if (int(step) == killAt)
                ::kill(::getpid(), SIGKILL);
        });
        ::_exit(SaveWholeFile(args.value(0), NewContent(args.value(1).toInt())) ? 0 : 102);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 103;
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
});

TEST(SharedFileTest, ASaveInPlaceKilledAtAnyStepLeavesTheOldOrTheNewFileWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as a user who may not replace the file";
    QTemporaryDir base;
    ::chmod(QFile::encodeName(base.path()).constData(), 0711);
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
