#include "platform/RSharedFile.h"
#include "platform/RFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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
