#include "base/RaCodePage.h"
#include "base/RaUnzip.h"

#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::TTempDir;
using testing_support::WriteZip;

TEST(UnzipTest, AFileLinkInTheTargetIsReplacedNeverFollowed)
{
    TTempDir dir;
    QDir().mkpath(dir.File("FONTS"));
    dir.Write("x", "keep");
    ASSERT_TRUE(QFile::link(QStringLiteral("../x"), dir.File("FONTS/fonts.ttf")));
    WriteZip(dir.File("fonts.zip"), {{"fonts.ttf", "font"}});
    EXPECT_TRUE(base::UnzipFolder(dir.File("fonts.zip"), dir.File("FONTS/"), QString()));
    EXPECT_EQ(dir.Read("x"), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(dir.File("FONTS/fonts.ttf")).isSymLink());
    EXPECT_EQ(dir.Read("FONTS/fonts.ttf"), QByteArray("font"));
    EXPECT_EQ(QDir(dir.File("FONTS")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fonts.ttf")})
        << "no temporary file stays";
}

TEST(UnzipTest, AnArchiveWritingThroughALinkedFolderIsRefusedAsAWhole)
{
    TTempDir dir;
    QDir().mkpath(dir.File("FONTS"));
    QDir().mkpath(dir.File("outside"));
    ASSERT_TRUE(QFile::link(dir.File("outside"), dir.File("FONTS/sub")));
    WriteZip(dir.File("fonts.zip"), {{"ok.ttf", "a"}, {"sub/evil.ttf", "b"}});
    QString error;
    EXPECT_FALSE(base::UnzipToFolder(dir.File("fonts.zip"), dir.File("FONTS/"), 0, QString(), 255, error, false));
    EXPECT_EQ(error, QStringLiteral("chyba při zpracování souboru"));
    EXPECT_FALSE(QFile::exists(dir.File("outside/evil.ttf")));
    EXPECT_FALSE(QFile::exists(dir.File("FONTS/ok.ttf")));
}

TEST(UnzipTest, NamesAreUtf8WhenFlaggedElseCodePage852)
{
    TTempDir dir;
    const QString name = QStringLiteral("Příliš.txt");
    WriteZip(dir.File("latin2.zip"), {{base::ToCodePage(name, base::TCodePage::Latin2), "852"}});
    WriteZip(dir.File("utf8.zip"), {{QStringLiteral("Žluťoučký.txt").toUtf8(), "utf"}}, true);
    ASSERT_EQ(base::UnzipArchive(dir.File("latin2.zip"), dir.File("out/"), QString()), 1);
    ASSERT_EQ(base::UnzipArchive(dir.File("utf8.zip"), dir.File("out/"), QString()), 1);
    EXPECT_EQ(QDir(dir.File("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{name, QStringLiteral("Žluťoučký.txt")}));
}

TEST(UnzipTest, MembersInFoldersAreWrittenAndMasksChoose)
{
    TTempDir dir;
    WriteZip(dir.File("a.zip"), {{"A/", ""}, {"A/B/c.ttf", "c"}, {"d.txt", "d"}, {"e.TTF", "e"}});
    EXPECT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QStringLiteral("*.ttf")), 2);
    EXPECT_EQ(dir.Read("out/A/B/c.ttf"), QByteArray("c"));
    EXPECT_EQ(dir.Read("out/e.TTF"), QByteArray("e"));
    EXPECT_FALSE(QFile::exists(dir.File("out/d.txt")));
}
