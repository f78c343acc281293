#include "setup/SetupRestore.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace setup;
using testing_support::TScriptedUi;
using testing_support::TTempDir;
using testing_support::WriteZip;

namespace {

// Sets the "encrypted" bit of every member, in the local and the central
// headers, as an encrypting packer leaves it.
void MarkEncrypted(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (const auto& [signature, flagAt] : {std::pair{QByteArray("PK\x03\x04", 4), 6}, std::pair{QByteArray("PK\x01\x02", 4), 8}})
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4))
            bytes[at + flagAt] = char(bytes[at + flagAt] | 1);
    f.seek(0);
    f.write(bytes);
}

QByteArray Noise(int size)
{
    QByteArray b(size, '\0');
    QRandomGenerator generator(7);
    for (char& c : b)
        c = char(generator.bounded(256));
    return b;
}

class RestoreTest : public ::testing::Test
{
protected:
    RestoreTest() { dir.Write(QStringLiteral("list.$zp"), "*.*\r\n"); }

    TTempDir dir;
    TScriptedUi ui;
};

} // namespace

TEST(RestoreProgressTexts, StepsNamesAndSizes)
{
    EXPECT_EQ(ProgressStepCount(100001), 3);   // whole blocks of 32 KiB
    EXPECT_EQ(ProgressStepCount(1000000), 30);
    EXPECT_EQ(ProgressStepCount(40000), 1);    // one block counts as one step
    EXPECT_EQ(ProgressStepCount(0), 1);
    EXPECT_EQ(ProgressSecondText(1000000), QStringLiteral("bloků - 977 KB")); // 976.6 rounded
    EXPECT_EQ(ProgressFileName(QStringLiteral("test/data/a.dat")), QStringLiteral("a.dat"));
    EXPECT_EQ(ProgressTitle(QStringLiteral("test/data/a.dat")), QStringLiteral("Probíhá dekomprimace souboru \"a.dat\""));
}

TEST_F(RestoreTest, ASmallBackupIsRestoredWithItsFolders)
{
    WriteZip(dir.File(QStringLiteral("test.___")),
             {{"a.dat", "first"}, {"sub/b.dat", "second"}, {"README", "no extension"}});
    EXPECT_TRUE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("test.___")), QStringLiteral("list.$zp"),
                                     dir.File(QStringLiteral("test/data/"))));
    EXPECT_EQ(dir.Read(QStringLiteral("test/data/a.dat")), "first");
    EXPECT_EQ(dir.Read(QStringLiteral("test/data/sub/b.dat")), "second");
    EXPECT_EQ(dir.Read(QStringLiteral("test/data/README")), "no extension");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.progressLog.isEmpty()); // small files show no progress
}

TEST_F(RestoreTest, TheListFileChoosesTheMembers)
{
    WriteZip(dir.File(QStringLiteral("t.___")), {{"a.dat", "a"}, {"b.txt", "b"}});
    dir.Write(QStringLiteral("dat.$zp"), "*.dat\r\n");
    EXPECT_TRUE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("t.___")), QStringLiteral("dat.$zp"),
                                     dir.File(QStringLiteral("out/"))));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("out/a.dat"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("out/b.txt"))));

    // no list file: nothing unpacked, nothing said
    EXPECT_FALSE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("t.___")), QStringLiteral("none.$zp"),
                                      dir.File(QStringLiteral("none/"))));
    EXPECT_FALSE(QDir(dir.File(QStringLiteral("none"))).exists());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RestoreTest, AnEncryptedBackupIsRefusedWhole)
{
    WriteZip(dir.File(QStringLiteral("secret.___")), {{"a.dat", "first"}, {"b.dat", "second"}});
    MarkEncrypted(dir.File(QStringLiteral("secret.___")));
    EXPECT_FALSE(RestoreBackupArchive(QStringLiteral("heslo"), dir.File(QStringLiteral("secret.___")),
                                      QStringLiteral("list.$zp"), dir.File(QStringLiteral("out/"))));
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("out"))).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Chyba při rozpakování")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("obsahuje šifrované soubory")));
}

TEST_F(RestoreTest, ABackupDeclaringMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten)
{
    // 4,000 members of almost 4 GiB each, all pointing at one stored member
    dir.Write(QStringLiteral("velka.___"), testing_support::OverlappingArchive(4000, 0xFFFFFFF0u));
    EXPECT_FALSE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("velka.___")), QStringLiteral("list.$zp"),
                                      dir.File(QStringLiteral("out/"))));
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Chyba při rozpakování")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("na disku není dostatek místa"))) << ui.boxes[0].text;
}

TEST_F(RestoreTest, ADamagedArchiveIsReported)
{
    dir.Write(QStringLiteral("bad.___"), "this is no zip archive");
    EXPECT_FALSE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("bad.___")), QStringLiteral("list.$zp"),
                                      dir.File(QStringLiteral("out/"))));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("soubor není typu ZIP")));
}

TEST_F(RestoreTest, LargeFilesShowTheirProgress)
{
    WriteZip(dir.File(QStringLiteral("big.___")),
             {{"test/data/big.dat", Noise(100001)}, {"exact.dat", Noise(100000)}});
    EXPECT_TRUE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("big.___")), QStringLiteral("list.$zp"),
                                     dir.File(QStringLiteral("out/"))));
    ASSERT_FALSE(ui.progressLog.isEmpty());
    EXPECT_TRUE(ui.progressLog.first().startsWith(
        QStringLiteral("start|Probíhá dekomprimace souboru \"big.dat\"|bloků - 98 KB|3")));
    // three blocks of 32 KiB are written, the step never passes the count; the
    // file of exactly 100,000 bytes opens no box
    EXPECT_EQ(ui.progressLog.filter(QStringLiteral("start|")).size(), 1);
    EXPECT_EQ(ui.progressLog.filter(QStringLiteral("step|")).size(), 3);
    EXPECT_TRUE(ui.progressLog.last().startsWith(QStringLiteral("finish|")));
    EXPECT_EQ(ui.openProgress, 0);
}

// A member of 2 GiB in a ZIP64 archive shows its size from the 64-bit
// field, not the 0xFFFFFFFF of the 32-bit one (65,536 blocks of 32 KiB).
TEST_F(RestoreTest, AZip64MemberShowsItsWholeSize)
{
    dir.Write(QStringLiteral("zip64.___"),
              testing_support::Zip64DeclaringArchive("big.dat", quint64(2147483648)));
    // the data is not there: the restore fails, but names the size first
    EXPECT_FALSE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("zip64.___")), QStringLiteral("list.$zp"),
                                      dir.File(QStringLiteral("out/"))));
    ASSERT_FALSE(ui.progressLog.isEmpty());
    EXPECT_TRUE(ui.progressLog.first().startsWith(
        QStringLiteral("start|Probíhá dekomprimace souboru \"big.dat\"|bloků - 2097152 KB|65536")))
        << ui.progressLog.first().toStdString();
}

TEST_F(RestoreTest, TheStationRestoresItsTestBackups)
{
    QDir().mkpath(dir.File(QStringLiteral("Test/zaloha")));
    WriteZip(dir.File(QStringLiteral("Test/zaloha/test.___")), {{"a.dat", "a"}});
    WriteZip(dir.File(QStringLiteral("Test/zaloha/test1.___")), {{"b.dat", "b"}});
    dir.Write(StationServiceName, "#!/bin/sh\n");
    QByteArray config(383, ' ');
    config[351] = 'W';
    QStringList calls;
    RunStationSteps(config, dir.Path(), [&](const QString& program, const QStringList& args) {
        calls << QFileInfo(program).fileName() + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return 0;
    });
    EXPECT_EQ(calls, QStringList({StationServiceName + QStringLiteral(" 5"), StationServiceName + QStringLiteral(" 3"),
                                  StationServiceName + QStringLiteral(" 7 1")}));
    EXPECT_EQ(dir.Read(QStringLiteral("Test/data/a.dat")), "a"); // "test" is the folder "Test"
    EXPECT_EQ(dir.Read(QStringLiteral("Test/data/b.dat")), "b");
    EXPECT_EQ(dir.Read(QStringLiteral("b.dat")), "b");
    EXPECT_EQ(QDir(dir.Path()).entryList({QStringLiteral("*.$zp")}), QStringList({QStringLiteral("list.$zp")})); // the run's list is gone

    // a station in use (long menu file) keeps its data; the service still runs
    dir.Write(StationMenuFileName, QByteArray(2193, 'x'));
    QFile::remove(dir.File(QStringLiteral("b.dat")));
    calls.clear();
    RunStationSteps(config, dir.Path(), [&](const QString& program, const QStringList& args) {
        calls << QFileInfo(program).fileName() + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return 0;
    });
    EXPECT_EQ(calls.size(), 2);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("b.dat"))));
}
