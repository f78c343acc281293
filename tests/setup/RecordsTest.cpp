#include "setup/SetupExtraSteps.h"
#include "setup/SetupProgram.h"
#include "setup/SetupRecords.h"

#include "base/RaScramble.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace setup;
using testing_support::TTempDir;

namespace {

// Blanks through the string scrambler: position p moves by the offset of p
// modulo 9, a cycle of nine bytes.
QByteArray ScrambledBlanks(int count)
{
    const QByteArray cycle("\x1F\x1C\x1E\x1B\x1D\x1F\x1B\x1E\x1D", 9);
    return cycle.repeated(4).left(count);
}

QByteArray GoldenNewConfig()
{
    return QByteArray(10, ' ') + ScrambledBlanks(30) + ScrambledBlanks(10) + QByteArray(300, ' ')
           + QByteArray("AWAA0000 NN10TAN") + QByteArray(15, ' ') + QByteArray("\r\n");
}

QByteArray ProductRecord(const QByteArray& head, const QByteArray& name, const QByteArray& version, char fill)
{
    return head + name.leftJustified(25, ' ') + version + QByteArray(198, fill) + QByteArray("\r\n");
}

class RecordsTest : public ::testing::Test
{
protected:
    // The record files of a run of product A with these arguments.
    void Prepare(const QStringList& args)
    {
        ASSERT_TRUE(run.ReadArguments(args));
        run.PrepareRecordFiles();
    }

    TTempDir dir;
    testing_support::TScriptedUi ui;
    TSetupRun run;
};

TEST_F(RecordsTest, NewFilesHoldTheGoldenBytes)
{
    Prepare({QStringLiteral("A")});
    const QByteArray config = dir.Read(ConfigFileName);
    EXPECT_EQ(config, GoldenNewConfig());
    EXPECT_EQ(config.mid(350, 16), QByteArray("AWAA0000 NN10TAN")); // 350 to 365 as the loader knows them
    EXPECT_EQ(NewConfigRecord(), GoldenNewConfig());
    EXPECT_EQ(dir.Read(ProductFileName), ProductRecord("   ", "Mivo QUELO", " 5.40", ' '));
    EXPECT_EQ(dir.Read(ProductFileName).mid(28, 5), QByteArray(" 5.40"));
}

TEST_F(RecordsTest, VersionFieldTakesTheFirstFiveCharactersRightAligned)
{
    struct Case {
        QStringList args;
        QByteArray field;
        QString keyEnd;
    };
    const Case cases[] = {
        {{QStringLiteral("A")}, " 5.40", QStringLiteral("Mivo Quelo\\ 5.40")},
        {{QStringLiteral("A"), QStringLiteral("2019")}, " 2019", QStringLiteral("Mivo Quelo\\2019")},
        {{QStringLiteral("A"), QStringLiteral("5.40.12")}, "5.40.", QStringLiteral("Mivo Quelo\\5.40.12")},
        {{QStringLiteral("A"), QStringLiteral("7")}, "    7", QStringLiteral("Mivo Quelo\\7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char('|')));
        dir.Write(ProductFileName, ProductRecord("   ", "Mivo QUELO", "2011r", ' '));
        Prepare(c.args);
        EXPECT_EQ(dir.Read(ProductFileName).mid(28, 5), c.field);
        EXPECT_TRUE(run.installerKeyPath.startsWith(MakerKeyPath));
        EXPECT_TRUE(run.installerKeyPath.endsWith(c.keyEnd));
    }
}

TEST_F(RecordsTest, ProductRecordKeepsItsOtherBytesAndFurtherRecords)
{
    const QByteArray first = ProductRecord("xyz", "Old name", "2011r", '#');
    const QByteArray second = ProductRecord("abc", "Second record", " 9.99", '%');
    dir.Write(ProductFileName, first + second);
    Prepare({QStringLiteral("A"), QStringLiteral("2019")});
    EXPECT_EQ(dir.Read(ProductFileName), ProductRecord("xyz", "Mivo QUELO", " 2019", '#') + second);
}

TEST_F(RecordsTest, ExistingConfigurationIsNotTouched)
{
    QByteArray old = GoldenNewConfig();
    old.replace(50, 10, "/srv/mivo/");
    old[351] = 'K';
    dir.Write(ConfigFileName, old);
    Prepare({QStringLiteral("A")});
    EXPECT_EQ(dir.Read(ConfigFileName), old);
    run.LoadConfigRecord();
    EXPECT_EQ(run.config, old);
}

TEST_F(RecordsTest, EmptyConfigurationCountsAsMissing)
{
    dir.Write(ConfigFileName, QByteArray());
    Prepare({QStringLiteral("A")});
    EXPECT_EQ(dir.Read(ConfigFileName), GoldenNewConfig());
}

TEST_F(RecordsTest, ReplacingTheConfigurationLeavesExactlyOneRecord)
{
    dir.Write(ConfigFileName, GoldenNewConfig().repeated(3));
    QByteArray record = GoldenNewConfig();
    record.replace(366, 4, "ACME");
    ReplaceConfigFile(record);
    EXPECT_EQ(dir.Read(ConfigFileName), record);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("config.tmp"))));
}

TEST(SetupFields, PutFieldBlankFillsAndCuts)
{
    QByteArray record("..........");
    PutField(record, 2, 5, QStringLiteral("ab"));
    EXPECT_EQ(record, QByteArray("..ab   ..."));
    PutField(record, 2, 5, QStringLiteral("Škoda a syn"));
    EXPECT_EQ(record, QByteArray("..\x8Akoda...")); // code page 1250
}

// ---- the steps of other products' rows

TEST(SetupExtraSteps, VersionFieldPositionOfANumberingRecord)
{
    const auto recordWith = [](int length, int at, const char* text) {
        QByteArray r(length, ' ');
        if (at > 0)
            r.replace(at - 1, 3, text);
        return r;
    };
    EXPECT_EQ(VersionFieldPosition(recordWith(654, 0, "")), 426);
    EXPECT_EQ(VersionFieldPosition(recordWith(653, 0, "")), 0);
    EXPECT_EQ(VersionFieldPosition(recordWith(600, 406, "3.9")), 406);
    EXPECT_EQ(VersionFieldPosition(recordWith(600, 410, "4.0")), 406);
    EXPECT_EQ(VersionFieldPosition(recordWith(600, 411, "3.9")), 0);
    EXPECT_EQ(VersionFieldPosition(recordWith(600, 430, "3.9")), 426);
    EXPECT_EQ(VersionFieldPosition(recordWith(600, 431, "4.0")), 0);
}

TEST(SetupExtraSteps, NumberingFilePatchWritesOnlyRecordsThatKeepAVersion)
{
    TTempDir dir;
    testing_support::TScriptedUi ui;
    QByteArray keeps(500, '-');
    keeps.replace(407, 3, "3.9");
    keeps.replace(498, 2, "\r\n");
    QByteArray plain(500, '-');
    plain.replace(498, 2, "\r\n");
    dir.Write(NumberingFileName, keeps + plain + keeps);
    PatchNumberingFile(QStringLiteral("5.40.12"));
    QByteArray patched = keeps;
    patched.replace(405, 5, "5.40.");
    EXPECT_EQ(dir.Read(NumberingFileName), patched + plain + patched);
}

TEST(SetupExtraSteps, StationRowGetsItsDriveInANewAndAnExistingRecord)
{
    TTempDir dir;
    testing_support::TScriptedUi ui;
    TSetupRun run;
    ASSERT_TRUE(run.ReadArguments({QStringLiteral("F"), QStringLiteral("2019"), QString(), QStringLiteral("x")}));
    run.PrepareRecordFiles();
    const QByteArray config = dir.Read(ConfigFileName);
    EXPECT_EQ(config.left(2), QByteArray("02"));
    EXPECT_EQ(config.mid(350, 16), QByteArray("AWAA 93X1NN  G  "));

    ASSERT_TRUE(run.ReadArguments({QStringLiteral("F"), QStringLiteral("2019"), QString(), QStringLiteral("q")}));
    run.PrepareRecordFiles();
    EXPECT_EQ(dir.Read(ConfigFileName).at(357), 'Q');
}

} // namespace
