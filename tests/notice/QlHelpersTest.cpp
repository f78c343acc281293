#include "notice/QlHelpers.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

QByteArray ProductRecord(const QByteArray& version)
{
    QByteArray r(233, ' ');
    r.replace(3, 25, QByteArray("Mivo QUELO").leftJustified(25));
    r.replace(28, 5, version.rightJustified(5));
    r.replace(231, 2, "\r\n");
    return r;
}

} // namespace

TEST(QlHelpersTest, ProgramVersionIsRaisedToTheMinimumOnly)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray second = QByteArray(231, 'x') + "\r\n";
    dir.Write(QStringLiteral("configp.txt"), ProductRecord("2005a") + second);
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2011r"));
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), ProductRecord("2011r") + second);

    dir.Write(QStringLiteral("configp.txt"), ProductRecord("2012b"));
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2012b"));
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), ProductRecord("2012b"));

    dir.Write(QStringLiteral("configp.txt"), ProductRecord(" 5.40")); // as the setup leaves it
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2011r"));
}

TEST(QlHelpersTest, MissingOrForeignProductFileGivesTheMinimumAndIsNotCreated)
{
    TTempDir dir;
    TScriptedUi ui;
    EXPECT_EQ(ProgramVersionNumber(), MinimumProgramVersion);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("configp.txt"))));
    dir.Write(QStringLiteral("configp.txt"), "no record file");
    EXPECT_EQ(ProgramVersionNumber(), MinimumProgramVersion);
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), QByteArray("no record file"));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(QlHelpersTest, VersionTextToNumber)
{
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("W1.00"))), 1.0, 1e-9);
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("2011r"))), 2011.017, 1e-9);
    EXPECT_NEAR(double(VersionTextToNumber(QString())), 2011.017, 1e-9);
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("abc"))), 2011.017, 1e-9);
    EXPECT_EQ(VersionTextToNumber(QStringLiteral("0.0004")), 2147483647.0L);
}

TEST(QlHelpersTest, TextHelpers)
{
    EXPECT_EQ(SlashesToLineBreaks(QStringLiteral("a/b//c/")), QStringLiteral("a\r\nb/c\r\n"));
    EXPECT_EQ(SlashesToLineBreaks(QStringLiteral("x///y")), QStringLiteral("x//y"));
    EXPECT_EQ(ReplaceFileNameChars(QStringLiteral("Novák: 1/2")), QStringLiteral("Novák_ 1_2"));
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("Bratři & syn")), QStringLiteral("Bratři && syn"));
    EXPECT_EQ(FourDigitYear(QStringLiteral("34")), QStringLiteral("2034"));
    EXPECT_EQ(FourDigitYear(QStringLiteral("35")), QStringLiteral("1935"));
    EXPECT_EQ(FourDigitYear(QStringLiteral("  ")), QStringLiteral("    "));
    EXPECT_EQ(ExpandYear(QStringLiteral("120326")), QStringLiteral("12.03.2026"));
    EXPECT_EQ(TimeFormatForLength(2), QStringLiteral("hh"));
}

TEST(QlHelpersTest, MailLinkIsEncoded)
{
    TTempDir dir;
    TScriptedUi ui;
    const QUrl url(MailToUrl(QStringLiteral("podpora@example.cz"), QStringLiteral("Novák & syn")));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("podpora@example.cz"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("subject")).size(), 1); // "&" does not split it
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Mivo QUELO, verze 2011r, vlastník: Novák & syn"));
}
