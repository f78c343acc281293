#include "base/RaCodePage.h"
#include "base/RaUnzip.h"

#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::TTempDir;
using testing_support::OverlappingArchive;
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

// Linux packers store the name as the system gives it (UTF-8) without the
// archive's UTF-8 flag, some repeating it in the Unicode-path field; the
// field counts only while its CRC matches the stored name.
TEST(UnzipTest, NamesOfLinuxPackersComeOutExact)
{
    const QString czech = QStringLiteral("Příliš žluťoučký kůň.txt");
    const QByteArray latin2 = base::ToCodePage(QStringLiteral("Stará.txt"), base::TCodePage::Latin2);
    const struct {
        const char* why;
        testing_support::TZipMember member;
        QString expected;
    } rows[] = {
        {"made on Linux", {czech.toUtf8(), "a", testing_support::UnicodePathField(czech.toUtf8(), czech)}, czech},
        {"in a folder", {QStringLiteral("Složka/Řeč.txt").toUtf8(), "b",
                         testing_support::UnicodePathField(QStringLiteral("Složka/Řeč.txt").toUtf8(),
                                                           QStringLiteral("Složka/Řeč.txt"))},
         QStringLiteral("Složka/Řeč.txt")},
        {"field of another name", {latin2, "c", testing_support::UnicodePathField("jiny.txt", QStringLiteral("Jiný.txt"))},
         QStringLiteral("Stará.txt")},
        {"field of another version", {latin2, "d", [&] {
              QByteArray f = testing_support::UnicodePathField(latin2, QStringLiteral("Jiný.txt"));
              f[4] = 2;
              return f;
          }()},
         QStringLiteral("Stará.txt")},
        {"field cut short", {latin2, "e", testing_support::UnicodePathField(latin2, QStringLiteral("Jiný.txt")).left(7)},
         QStringLiteral("Stará.txt")},
        // the Debian packer: UTF-8 as stored, no flag, no field, made on Unix
        {"packed on Unix", {czech.toUtf8(), "f", QByteArray(), false, true}, czech},
        {"code page 852 packed on Unix", {latin2, "g", QByteArray(), false, true}, QStringLiteral("Stará.txt")},
        {"UTF-8 bytes packed on DOS", {QStringLiteral("Řeč.txt").toUtf8(), "h"},
         base::FromCodePage(QStringLiteral("Řeč.txt").toUtf8(), base::TCodePage::Latin2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        testing_support::WriteZipMembers(dir.File("a.zip"), {row.member});
        ASSERT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString()), 1);
        EXPECT_EQ(dir.Read(QStringLiteral("out/") + row.expected), row.member.contents);
    }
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

TEST(UnzipTest, AnArchiveDeclaringMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten)
{
    TTempDir dir;
    // 4,000 entries of almost 4 GiB each: about 16 TiB
    dir.Write("zaloha.zip", OverlappingArchive(4000, 0xFFFFFFF0u));
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString()), -13);
    EXPECT_FALSE(QFileInfo::exists(dir.File("out"))) << "nothing is written, not even the folder";
    EXPECT_EQ(base::UnzipErrorText(-13),
              QStringLiteral("na disku není dostatek místa pro rozbalené soubory, nic nebylo rozbaleno"));
    // what the masks leave out is not counted
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QStringLiteral("*.ttf")), 0);
}

TEST(UnzipTest, AMemberStopsAtItsDeclaredSize)
{
    TTempDir dir;
    // the member holds three bytes but declares two: nothing past them is written
    dir.Write("a.zip", OverlappingArchive(1, 2));
    EXPECT_LT(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString()), 0);
    EXPECT_LE(QFileInfo(dir.File("out/a00000.txt")).size(), 2);
    dir.Write("b.zip", OverlappingArchive(1, 3));
    EXPECT_EQ(base::UnzipArchive(dir.File("b.zip"), dir.File("out/"), QString()), 1);
    EXPECT_EQ(dir.Read("out/a00000.txt"), QByteArray("abc"));
}

// The system sees a name up to its first NUL: "..<NUL>a" is "..". A name
// holding a NUL or another control character is refused, the archive as a
// whole, and nothing is written anywhere, inside or outside the target.
TEST(UnzipTest, NamesWithControlCharactersAreRefusedAndNothingIsWritten)
{
    const QByteArray escape = QByteArray("..\0a/..\0b/outside/evil.txt", 27);
    const struct {
        const char* why;
        testing_support::TZipMember member;
    } rows[] = {
        {"NUL in a code-page name", {escape, "evil", QByteArray()}},
        {"NUL in a UTF-8 name", {escape, "evil", QByteArray(), true}},
        {"NUL in a name packed on Unix", {escape, "evil", QByteArray(), false, true}},
        {"NUL in the Unicode-path field",
         {"jmeno.txt", "evil", testing_support::UnicodePathField("jmeno.txt", QString::fromUtf8(escape))}},
        {"NUL ending a file name", {QByteArray("x\0.txt", 6), "evil", QByteArray()}},
        {"a line feed", {"a\nb.txt", "evil", QByteArray(), true}},
        {"an escape", {"a\x1b[2J.txt", "evil", QByteArray(), true}},
        {"a C1 control", {QStringLiteral("a\u0085b.txt").toUtf8(), "evil", QByteArray(), true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        QDir().mkpath(dir.File("in/FONTS"));
        QDir().mkpath(dir.File("outside"));
        testing_support::WriteZipMembers(dir.File("fonts.zip"), {{"ok.ttf", "ok", QByteArray()}, row.member});
        QString error;
        EXPECT_FALSE(
            base::UnzipToFolder(dir.File("fonts.zip"), dir.File("in/FONTS/"), 0, QString(), 255, error, false));
        EXPECT_EQ(error, QStringLiteral("chyba při zpracování souboru"));
        EXPECT_TRUE(QDir(dir.File("outside")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_TRUE(QDir(dir.File("in/FONTS")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(QDir(dir.File("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("FONTS")});
    }
}
