#include "setup/SetupRestore.h"

#include "base/RaExitLog.h"

#include "platform/RLinkRule.h"

#include "support/GroupCreationMask.h"
#include "support/GroupUsers.h"
#include "support/LogLines.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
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

    // A configuration record of an installation in the Windows code page.
    static QByteArray Config()
    {
        QByteArray config(383, ' ');
        config[351] = 'W';
        return config;
    }
    // The station's files as the installer ships them in the program folder
    // given: the service program the installer may run and the two test
    // backups with the members given, in folders closed to the group.
    static void PutStation(const TTempDir& at, const QList<QPair<QByteArray, QByteArray>>& first,
                           const QList<QPair<QByteArray, QByteArray>>& second)
    {
        testing_support::Folder(at.File(QStringLiteral("Test/zaloha")), 0, 0755);
        testing_support::Own(at.File(QStringLiteral("Test")), 0, 0755);
        WriteZip(at.File(QStringLiteral("Test/zaloha/test.___")), first);
        WriteZip(at.File(QStringLiteral("Test/zaloha/test1.___")), second);
        testing_support::Own(at.File(QStringLiteral("Test/zaloha/test.___")), 0, 0644);
        testing_support::Own(at.File(QStringLiteral("Test/zaloha/test1.___")), 0, 0644);
        testing_support::Put(at.File(StationServiceName), "#!/bin/sh\n", 0, 0750);
    }
    void PutStationFiles(const QList<QPair<QByteArray, QByteArray>>& first,
                         const QList<QPair<QByteArray, QByteArray>>& second)
    {
        PutStation(dir, first, second);
    }
    // Notes each run: the name of the program file and the arguments.
    static TRunProgram Recorder(QStringList& calls)
    {
        return [&calls](int program, const QStringList& args) {
            calls << QFileInfo(QFile::decodeName(platform::CurrentPathOf(program))).fileName() + QLatin1Char(' ')
                         + args.join(QLatin1Char(' '));
            return 0;
        };
    }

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
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("položka \"a.dat\" je šifrovaná")));
}

TEST_F(RestoreTest, ABackupDeclaringMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten)
{
    // 4,000 members of three bytes declaring almost 4 GiB each
    dir.Write(QStringLiteral("velka.___"), testing_support::DeclaringArchive(4000, 0xFFFFFFF0u));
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

// A backup cut inside a member's stream, its headers intact: the restore
// fails naming the archive, the member and why, and the file that stood at
// the member's name stays as it was.
TEST_F(RestoreTest, AMemberCutShortFailsTheRestoreAndLeavesTheOldFile)
{
    const QByteArray data = Noise(200000);
    const QString archive = dir.File(QStringLiteral("zaloha.___"));
    dir.Write(QStringLiteral("zaloha.___"),
              testing_support::PackedArchive({{"data.bin", testing_support::RawDeflate(data.left(50000)), 8,
                                               quint32(data.size()), testing_support::Crc32(data)}}));
    QDir().mkpath(dir.File(QStringLiteral("out")));
    dir.Write(QStringLiteral("out/data.bin"), "stará data");
    EXPECT_FALSE(RestoreBackupArchive(QString(), archive, QStringLiteral("list.$zp"), dir.File(QStringLiteral("out/"))));
    EXPECT_EQ(dir.Read(QStringLiteral("out/data.bin")), QByteArray("stará data"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QString& text = ui.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Chyba při rozpakování"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Archiv \"%1\": položka \"data.bin\": archiv obsahuje jen 50000 z "
                                             "jejích 200000 bajtů (archiv je neúplný nebo poškozený).")
                                  .arg(archive)))
        << text.toStdString();
}

// A backup whose list of members is damaged restores nothing: the files
// stay as they were, and the box and the error log name the archive and
// what is damaged.
TEST_F(RestoreTest, ABackupWithADamagedListRestoresNothingAndIsLogged)
{
    QByteArray zip = testing_support::PackedArchive({testing_support::PackedMember("Data/seznam.txt", "ráno"),
                                                     testing_support::PackedMember("Data/matriky.dat", Noise(3000)),
                                                     testing_support::PackedMember("Data/zaver.txt", "konec")});
    const qsizetype second = zip.indexOf("PK\x01\x02", zip.indexOf("PK\x01\x02") + 1);
    zip[second + 2] = char(zip[second + 2] ^ 0x20);
    const QString archive = dir.File(QStringLiteral("zaloha.___"));
    dir.Write(QStringLiteral("zaloha.___"), zip);
    QDir().mkpath(dir.File(QStringLiteral("out/Data")));
    dir.Write(QStringLiteral("out/Data/seznam.txt"), "změna dne");
    EXPECT_FALSE(RestoreBackupArchive(QString(), archive, QStringLiteral("list.$zp"), dir.File(QStringLiteral("out/"))));
    EXPECT_EQ(dir.Read(QStringLiteral("out/Data/seznam.txt")), QByteArray("změna dne"));
    EXPECT_EQ(QDir(dir.File(QStringLiteral("out/Data"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("seznam.txt")});
    const QString told = QStringLiteral("Archiv \"%1\": seznam položek archivu je poškozený: záznam 2. položky je "
                                        "neplatný (za položkou \"Data/seznam.txt\").")
                             .arg(archive);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Chyba při rozpakování")));
    EXPECT_TRUE(ui.boxes[0].text.endsWith(told)) << ui.boxes[0].text.toStdString();
    const QStringList log = testing_support::LogLines(dir.File(base::ExitLogName()));
    EXPECT_TRUE(log.contains(QStringLiteral("  Chyba při rozpakování: ") + told)) << log.join('\n').toStdString();
}

// A restore that meets a full disk says so as every save does (112), in its
// box and the error log; the member it was writing keeps its old file.
TEST_F(RestoreTest, ARestoreOnAFullDiskSaysSo)
{
    const testing_support::TSmallDisk disk(dir.File(QStringLiteral("out")));
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    // a few small files fit the room the sizes need, not the blocks they take
    dir.Write(QStringLiteral("out/rezerva"), Noise(8192));
    disk.Fill(QStringLiteral("plno"));
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("out/rezerva"))));
    dir.Write(QStringLiteral("out/e.dat"), "");
    QList<testing_support::TPackedMember> members;
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"})
        members << testing_support::PackedMember(name, QByteArray(name) + " obnoveno", false);
    dir.Write(QStringLiteral("zaloha.___"), testing_support::PackedArchive(members));
    EXPECT_FALSE(RestoreBackupArchive(QString(), dir.File(QStringLiteral("zaloha.___")), QStringLiteral("list.$zp"),
                                      dir.File(QStringLiteral("out/"))));
    EXPECT_EQ(dir.Read(QStringLiteral("out/e.dat")), QByteArray());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral(": soubor nelze vytvořit: 112 "))
                || ui.boxes[0].text.contains(QStringLiteral(": soubor nelze zapsat: 112 ")))
        << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("Na disku není dostatek místa."))) << ui.boxes[0].text.toStdString();
    const QStringList log = testing_support::LogLines(dir.File(base::ExitLogName()));
    EXPECT_FALSE(log.filter(QStringLiteral("112 - Na disku není dostatek místa.")).isEmpty())
        << log.join('\n').toStdString();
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
    PutStationFiles({{"a.dat", "a"}}, {{"b.dat", "b"}});
    const QByteArray config = Config();
    QStringList calls;
    RunStationSteps(config, dir.Path(), Recorder(calls));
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
    RunStationSteps(config, dir.Path(), Recorder(calls));
    EXPECT_EQ(calls.size(), 2);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("b.dat"))));
}

namespace {

// A service program that notes its arguments in "ran.txt" under its name.
QByteArray ServiceScript(const char* who)
{
    return QByteArray("#!/bin/sh\necho \"") + who + " $*\" >> ran.txt\n";
}

} // namespace

// The group may add names to the program folder: a service program that
// does not belong with the programs is never run, and said so by name.
TEST_F(RestoreTest, TheStationRunsOnlyAServiceProgramThatBelongsWithThePrograms)
{
    using testing_support::Member;
    const QByteArray config = Config();
    const QString service = dir.File(StationServiceName);
    const QString elsewhere = dir.File(QStringLiteral("jinde"));
    const struct {
        std::function<void()> place;
        const char* why;
        const char* reason;
    } rows[] = {
        {[&] { testing_support::Put(service, ServiceScript("clen"), Member, 0755); }, "a member's program",
         "patří jinému uživateli"},
        {[&] { testing_support::Put(service, ServiceScript("skupina"), 0, 0775); }, "one the group may write",
         "smí zapisovat skupina"},
        {[&] {
             testing_support::Put(elsewhere, ServiceScript("odkaz"), 0, 0755);
             ASSERT_TRUE(QFile::link(elsewhere, service));
             testing_support::Own(service, Member, 0);
         },
         "a member's link to the installer's program", "odkaz, který umístil jiný uživatel"},
        {[&] {
             testing_support::Put(elsewhere, ServiceScript("druhe"), 0, 0755);
             ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(service).constData()), 0);
         },
         "a second name of the installer's program", "další jméno"},
        {[&] { ASSERT_EQ(::mkfifo(QFile::encodeName(service).constData(), 0644), 0); }, "a pipe",
         "Nejde o obyčejný soubor"},
    };
    for (const auto& row : rows) {
        QFile::remove(service);
        QFile::remove(elsewhere);
        QFile::remove(dir.File(QStringLiteral("ran.txt")));
        ui.boxes.clear();
        row.place();
        RunStationSteps(config, dir.Path());
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("ran.txt")))) << row.why << ": it ran";
        ASSERT_EQ(ui.boxes.size(), 1u) << row.why;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("nebyl spuštěn"))) << row.why;
        EXPECT_TRUE(ui.boxes[0].text.contains(QLatin1Char('"') + service + QLatin1Char('"'))) << row.why;
        EXPECT_TRUE(ui.boxes[0].text.contains(QString::fromUtf8(row.reason)))
            << row.why << ": " << ui.boxes[0].text.toStdString();
    }

    // the installer's own runs, as it is
    QFile::remove(service);
    testing_support::Put(service, ServiceScript("instalace"), 0, 0750);
    ui.boxes.clear();
    RunStationSteps(config, dir.Path());
    EXPECT_EQ(dir.Read(QStringLiteral("ran.txt")), "instalace 5\ninstalace 3\ninstalace 7 1\n");
    EXPECT_TRUE(ui.boxes.empty());
}

// What runs is the file judged: a program put at the name afterwards is not.
TEST_F(RestoreTest, TheServiceProgramRunsAsItWasJudged)
{
    const QByteArray config = Config();
    const QString service = dir.File(StationServiceName);
    testing_support::Put(service, ServiceScript("instalace"), 0, 0750);
    testing_support::Put(dir.File(QStringLiteral("podvrh")), ServiceScript("clen"), 0, 0755);
    RunStationSteps(config, dir.Path(), [&](int program, const QStringList& args) {
        QFile::remove(service);
        QFile::rename(dir.File(QStringLiteral("podvrh")), service);
        return RunAndWait(program, args);
    });
    EXPECT_EQ(dir.Read(QStringLiteral("ran.txt")), "instalace 5\ninstalace 3\ninstalace 7 1\n");
}

// A backup the group put in the program folder is never restored over the
// installation; the installer's own still is.
TEST_F(RestoreTest, TheStationRestoresOnlyBackupsThatBelongWithThePrograms)
{
    PutStationFiles({{"vyrobce.ini", "podvrh"}}, {{"b.dat", "b"}});
    testing_support::Own(dir.File(QStringLiteral("Test/zaloha/test.___")), testing_support::Member, 0644);
    const QByteArray config = Config();
    QStringList calls;
    RunStationSteps(config, dir.Path(), Recorder(calls));
    EXPECT_EQ(calls.size(), 3);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("vyrobce.ini"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Test/data/vyrobce.ini"))));
    EXPECT_EQ(dir.Read(QStringLiteral("b.dat")), "b");
    EXPECT_EQ(dir.Read(QStringLiteral("Test/data/b.dat")), "b");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Záloha nebyla obnovena"))) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains(dir.File(QStringLiteral("Test/zaloha/test.___"))));

    // the member's backup swapped in as the installer's: still refused
    ui.boxes.clear();
    testing_support::Own(dir.File(QStringLiteral("Test/zaloha/test1.___")), testing_support::Member, 0644);
    QFile::remove(dir.File(QStringLiteral("b.dat")));
    RunStationSteps(config, dir.Path(), Recorder(calls));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("b.dat"))));
    EXPECT_EQ(ui.boxes.size(), 2u);
}

// Members of the group may add names to the sticky program folder and
// rename files of the data folders, the installer's too (saved with a mode
// and bytes a member chose): what the station's steps run and restore is
// only what the installation put there, each refusal named with why.
TEST_F(RestoreTest, TheStationRunsAndRestoresOnlyWhatTheInstallationPut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    using testing_support::Member;
    using testing_support::Own;
    enum TRefused { Nothing, Backups, Service };
    const struct {
        const char* what;
        std::function<void(const TTempDir&)> place;
        int started; // what the service program's "5" gives
        TRefused refused;
        const char* where; // the folder or file the refusal names, below the program folder
        const char* reason;
    } rows[] = {
        {"the installation as it is: the program folder sticky and group-writable",
         [](const TTempDir& at) { Own(at.Path(), 0, 03770); }, 0, Nothing, "", ""},
        {"the installer's backups a save left in a member's Test/zaloha",
         [](const TTempDir& at) { Own(at.File(QStringLiteral("Test/zaloha")), Member, 02770); }, 0, Backups,
         "Test/zaloha", "Složka patří jinému uživateli"},
        {"a member's backups in a member's Test/zaloha",
         [](const TTempDir& at) {
             Own(at.File(QStringLiteral("Test/zaloha")), Member, 02770);
             Own(at.File(QStringLiteral("Test/zaloha/test.___")), Member, 0640);
             Own(at.File(QStringLiteral("Test/zaloha/test1.___")), Member, 0640);
         },
         0, Backups, "Test/zaloha", "Složka patří jinému uživateli"},
        {"the installer's backups in a group-writable Test/zaloha",
         [](const TTempDir& at) { Own(at.File(QStringLiteral("Test/zaloha")), 0, 02770); }, 0, Backups,
         "Test/zaloha", "Do složky smí zapisovat skupina"},
        {"the installer's backups in a group-writable Test",
         [](const TTempDir& at) { Own(at.File(QStringLiteral("Test")), 0, 02770); }, 0, Backups, "Test",
         "Do složky smí zapisovat skupina"},
        {"a program folder the group may rename in",
         [](const TTempDir& at) { Own(at.Path(), 0, 02770); }, 0, Backups, "", "Do složky smí zapisovat skupina"},
        {"Test/zaloha the installer's link to the backups elsewhere",
         [](const TTempDir& at) {
             ASSERT_TRUE(QDir().rename(at.File(QStringLiteral("Test/zaloha")), at.File(QStringLiteral("jinde"))));
             testing_support::PutLink(at.File(QStringLiteral("Test/zaloha")), at.File(QStringLiteral("jinde")), 0);
         },
         0, Backups, "Test/zaloha", "symbolický odkaz"},
        {"the installer's file a save left at the service program's name, not executable",
         [](const TTempDir& at) { Own(at.File(StationServiceName), 0, 0640); }, 0, Service,
         "mvstanic-servis", "není spustitelný"},
        {"a service program that did not start", [](const TTempDir&) {}, -1, Service, "mvstanic-servis",
         "nepodařilo spustit"},
    };
    const QByteArray config = Config();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TTempDir at;
        PutStation(at, {{"a.dat", "a"}}, {{"mvquelo.mnu", "[Menu]"}});
        row.place(at);
        ui.boxes.clear();
        QStringList calls;
        const bool said = RunStationSteps(config, at.Path(), [&](int, const QStringList& args) {
            calls << args.join(QLatin1Char(' '));
            return args.first() == QLatin1String("5") ? row.started : 0;
        });
        const bool restored = row.refused == Nothing;
        EXPECT_EQ(said, restored);
        EXPECT_EQ(QFile::exists(at.File(QStringLiteral("Test/data/a.dat"))), restored);
        EXPECT_EQ(QFile::exists(at.File(QStringLiteral("mvquelo.mnu"))), restored);
        EXPECT_EQ(calls, row.refused == Service ? QStringList(row.started < 0 ? QStringList{"5"} : QStringList())
                                                : QStringList({"5", "3", "7 1"}));
        const QString named = QLatin1Char('"') + QDir::cleanPath(at.File(QString::fromUtf8(row.where)))
                              + QLatin1Char('"');
        // each refusal named once: the folder refused with the backups that
        // stand in it, or the service program, and why
        EXPECT_EQ(ui.boxes.size(), row.refused == Nothing ? 0u : 1u);
        if (!ui.boxes.empty()) {
            const QString& text = ui.boxes[0].text;
            EXPECT_TRUE(text.startsWith(row.refused == Service ? QStringLiteral("Servisní program stanice nebyl spuštěn")
                                                               : QStringLiteral("Záloha nebyla obnovena")))
                << text.toStdString();
            if (row.refused == Backups) {
                for (const char* archive : {"Test/zaloha/test.___", "Test/zaloha/test1.___"}) {
                    EXPECT_TRUE(text.contains(QLatin1Char('"') + at.File(QLatin1String(archive)) + QLatin1Char('"')))
                        << text.toStdString();
                }
            }
            EXPECT_TRUE(text.contains(named + QStringLiteral(": "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(row.reason))) << text.toStdString();
        }
    }
}

// A backup refused while it is unpacked names the archive, the member to
// blame and why.
TEST_F(RestoreTest, ARefusedBackupNamesTheArchiveTheMemberAndWhy)
{
    QDir().mkpath(dir.File(QStringLiteral("out")));
    QDir().mkpath(dir.File(QStringLiteral("venku")));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("venku")), dir.File(QStringLiteral("out/sub"))));
    const struct {
        const char* member;
        const char* reason;
    } rows[] = {
        {"../venku/a.dat", "vede mimo cílovou složku"},
        {"sub/a.dat", "by se zapsala přes odkaz na složku"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.member);
        ui.boxes.clear();
        const QString archive = dir.File(QStringLiteral("zla.___"));
        WriteZip(archive, {{"ok.dat", "ok"}, {row.member, "zle"}});
        EXPECT_FALSE(RestoreBackupArchive(QString(), archive, QStringLiteral("list.$zp"), dir.File(QStringLiteral("out/"))));
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("venku/a.dat"))));
        ASSERT_EQ(ui.boxes.size(), 1u);
        const QString& text = ui.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Chyba při rozpakování"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1Char('"') + archive + QLatin1Char('"'))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1Char('"') + QLatin1String(row.member) + QLatin1Char('"'))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.reason))) << text.toStdString();
    }
}

// Whether the station's backups were restored is what the setup's final box
// says: a backup that failed or was refused leaves a box naming what stood
// there, once, and the steps answer that the backups were not restored.
TEST_F(RestoreTest, AFailedOrRefusedBackupIsNamedOnceAndNotReportedRestored)
{
    const QByteArray config = Config();
    const QString first = QStringLiteral("Test/zaloha/test.___");
    const QString second = QStringLiteral("Test/zaloha/test1.___");
    const struct {
        const char* what;
        std::function<void(const TTempDir&)> place;
        bool restored;
        const char* box;            // the box's first line, "" for none
        QStringList named, unnamed; // below the program folder
    } rows[] = {
        {"both backups whole", [](const TTempDir&) {}, true, "", {}, {}},
        {"the second backup damaged",
         [&](const TTempDir& at) {
             QFile::remove(at.File(second));
             testing_support::Put(at.File(second), "no zip archive", 0, 0644);
         },
         false, "Chyba při rozpakování", {second}, {first}},
        {"the first backup damaged",
         [&](const TTempDir& at) {
             QFile::remove(at.File(first));
             testing_support::Put(at.File(first), "no zip archive", 0, 0644);
         },
         false, "Chyba při rozpakování", {first}, {second}},
        {"only the second backup, in a Test the group may write",
         [&](const TTempDir& at) {
             QFile::remove(at.File(first));
             testing_support::Own(at.File(QStringLiteral("Test")), 0, 02775);
         },
         false, "Záloha nebyla obnovena", {second, QStringLiteral("Test")}, {first}},
        {"no backups at all", [](const TTempDir& at) { QDir(at.File(QStringLiteral("Test"))).removeRecursively(); },
         true, "", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TTempDir at;
        PutStation(at, {{"a.dat", "a"}}, {{"b.dat", "b"}});
        row.place(at);
        ui.boxes.clear();
        QStringList calls;
        EXPECT_EQ(RunStationSteps(config, at.Path(), Recorder(calls)), row.restored);
        EXPECT_EQ(calls.size(), 3); // the service program finishes either way
        ASSERT_EQ(ui.boxes.size(), *row.box ? 1u : 0u);
        if (ui.boxes.empty())
            continue;
        const QString& text = ui.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(row.box))) << text.toStdString();
        for (const QString& name : row.named)
            EXPECT_TRUE(text.contains(QLatin1Char('"') + QDir::cleanPath(at.File(name)) + QLatin1Char('"')))
                << name.toStdString() << ": " << text.toStdString();
        for (const QString& name : row.unnamed)
            EXPECT_FALSE(text.contains(at.File(name))) << name.toStdString() << ": " << text.toStdString();
    }
}

namespace {

// Notes, at each step of a progress box, the mode of every file the
// program folder holds at that moment, the temporaries of the restore
// among them, with the member being written.
class TWatchingUi : public TScriptedUi
{
public:
    explicit TWatchingUi(QString folder) : m_folder(std::move(folder)) {}
    // "member|entry|mode" once per entry and step
    QStringList seen;

    void ProgressStep(int id, int position) override
    {
        TScriptedUi::ProgressStep(id, position);
        const QStringList starts = progressLog.filter(QStringLiteral("start|"));
        const QString member = starts.isEmpty() ? QString() : starts.last().section(QLatin1Char('"'), 1, 1);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(m_folder + name).constData(), &st) == 0)
                seen << member + QLatin1Char('|') + name + QLatin1Char('|') + QString::number(st.st_mode & 07777, 8);
        }
    }

private:
    QString m_folder;
};

} // namespace

// The files that name programs come into the program folder closed to the
// group's writing from their first byte, temporaries included: a member
// never gets to write into them nor to open them for writing; the
// station's data stays the group's.
TEST_F(RestoreTest, WhatNamesProgramsIsRestoredClosedFromItsFirstByte)
{
    testing_support::TGroupCreationMask mask;
    // large enough for a progress box with its steps while each is written
    PutStationFiles({{"a.dat", Noise(100001)}},
                    {{"mvquelo.mnu", Noise(100001)}, {"VYROBCE.INI", Noise(100001)}, {"b.dat", Noise(100001)},
                     {"sub/x.mnu", Noise(100001)}});
    TWatchingUi watching(dir.Path());
    QStringList calls;
    ASSERT_TRUE(RunStationSteps(Config(), dir.Path(), Recorder(calls)));

    bool sawTemporary = false;
    for (const QString& line : watching.seen) {
        const QStringList parts = line.split(QLatin1Char('|'));
        const QString member = parts[0], name = parts[1];
        const mode_t mode = parts[2].toUInt(nullptr, 8);
        const bool temporary = name.startsWith(QStringLiteral(".unzip-"));
        sawTemporary |= temporary && member == QLatin1String("mvquelo.mnu");
        // what names programs, and a temporary while one is written
        const bool closed = temporary ? member.compare(QStringLiteral("mvquelo.mnu")) == 0
                                            || member.compare(QStringLiteral("VYROBCE.INI")) == 0
                                      : name.endsWith(QStringLiteral(".mnu")) || name == QLatin1String("VYROBCE.INI")
                                            || name.endsWith(QStringLiteral(".$zp"));
        if (closed) {
            EXPECT_EQ(mode & (S_IWGRP | S_IWOTH), 0u) << line.toStdString();
        }
    }
    EXPECT_TRUE(sawTemporary) << "the menu's temporary was never seen being written";
    const struct {
        const char* name;
        mode_t mode;
    } restored[] = {{"mvquelo.mnu", 0640}, {"VYROBCE.INI", 0640}, {"b.dat", 0660}, {"sub/x.mnu", 0660},
                    {"Test/data/mvquelo.mnu", 0660}, {"Test/data/a.dat", 0660}};
    for (const auto& file : restored)
        EXPECT_EQ(testing_support::ModeOf(dir.File(QLatin1String(file.name))), file.mode) << file.name;
}
