#include "platform/RSharedFile.h"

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
