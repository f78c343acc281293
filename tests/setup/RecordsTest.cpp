/*
 * Tests of the setup's record files: the configuration record and the product record that a setup
 * run writes or keeps. They cover what a run does with a file at those names that is foreign or
 * damaged, what ConfigurationState tells the start script, and the field and numbering helpers.
 * Most tests use the fixture: Prepare feeds arguments to a TSetupRun and prepares the record
 * files, then the test reads the bytes back through dir. The scripted UI collects message boxes,
 * so a test can count them and check their text. Tests that give files other owners skip unless
 * running as root.
 */
#include "setup/SetupExtraSteps.h"
#include "setup/SetupProgram.h"
#include "setup/SetupRecords.h"

#include "base/RaScramble.h"

#include "platform/RLinkRule.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/LeaseHolder.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace setup;
using testing_support::TTempDir;

namespace {

// Blanks through the string scrambler: position p moves by the offset of p
// modulo 9, a cycle of nine bytes.
QByteArray ScrambledBlanks(int count)
{
    // The nine-byte cycle is repeated four times, giving 36 bytes, so left(count) yields at most
    // 36 bytes. ScrambledBlanks(30), for example, takes bytes 0 to 29, restarting the cycle at
    // each multiple of nine.
    const QByteArray cycle("\x1F\x1C\x1E\x1B\x1D\x1F\x1B\x1E\x1D", 9);
    return cycle.repeated(4).left(count);
}

QByteArray GoldenNewConfig()
{
    // The record is 10 + 30 + 10 + 300 + 16 + 15 + 2 = 383 bytes. The sixteen-byte field starts at
    // 10 + 30 + 10 + 300 = 350, which is the offset the first test checks.
    return QByteArray(10, ' ') + ScrambledBlanks(30) + ScrambledBlanks(10) + QByteArray(300, ' ')
           + QByteArray("AWAA0000 NN10TAN") + QByteArray(15, ' ') + QByteArray("\r\n");
}

// The layout is head, then the name blank-padded to 25 bytes, then the version, then 198 fill
// bytes, then CRLF. With a three-byte head the name occupies offsets 3 to 27 and a five-byte
// version occupies 28 to 32, giving 233 bytes in all.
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
        // A fatal assertion in a helper returns only from Prepare, so a failed ReadArguments still
        // lets the calling test run on, and the later checks fail instead.
        ASSERT_TRUE(run.ReadArguments(args));
        run.PrepareRecordFiles();
    }

    // Members are constructed in declaration order, so dir exists before ui and run are built.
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
    // The product file carries the name in the case "Mivo QUELO", while the key path in the next
    // test uses "Mivo Quelo".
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
    // The version field takes the first five characters right-aligned: "5.40.12" gives "5.40." and
    // "7" gives "    7". The key path ends with the whole argument, and with no argument it ends
    // with " 5.40", leading blank included.
    const Case cases[] = {
        {{QStringLiteral("A")}, " 5.40", QStringLiteral("Mivo Quelo\\ 5.40")},
        {{QStringLiteral("A"), QStringLiteral("2019")}, " 2019", QStringLiteral("Mivo Quelo\\2019")},
        {{QStringLiteral("A"), QStringLiteral("5.40.12")}, "5.40.", QStringLiteral("Mivo Quelo\\5.40.12")},
        {{QStringLiteral("A"), QStringLiteral("7")}, "    7", QStringLiteral("Mivo Quelo\\7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char('|')));
        // Each case starts from the same old record with "2011r", so every case shows the field
        // being overwritten.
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
    // Only the name and version of the first record change. Its "xyz" head and '#' fill stay, and
    // the second record is kept byte for byte.
    EXPECT_EQ(dir.Read(ProductFileName), ProductRecord("xyz", "Mivo QUELO", " 2019", '#') + second);
}

TEST_F(RecordsTest, ExistingConfigurationIsNotTouched)
{
    QByteArray old = GoldenNewConfig();
    // A program folder at offset 50 plus a changed byte at 351 make this record differ from a new
    // one. A rewrite would therefore show as a difference.
    old.replace(50, 10, "/srv/mivo/");
    old[351] = 'K';
    dir.Write(ConfigFileName, old);
    Prepare({QStringLiteral("A")});
    EXPECT_EQ(dir.Read(ConfigFileName), old);
    run.LoadConfigRecord();
    // LoadConfigRecord reads the kept file into run.config unchanged.
    EXPECT_EQ(run.config, old);
}

TEST_F(RecordsTest, EmptyConfigurationCountsAsMissing)
{
    // A zero-length file gets the same treatment as no file, so a new golden record is written.
    dir.Write(ConfigFileName, QByteArray());
    Prepare({QStringLiteral("A")});
    EXPECT_EQ(dir.Read(ConfigFileName), GoldenNewConfig());
}

TEST_F(RecordsTest, ReplacingTheConfigurationLeavesExactlyOneRecord)
{
    // Three records start in the file, and the replacement must leave only one.
    dir.Write(ConfigFileName, GoldenNewConfig().repeated(3));
    QByteArray record = GoldenNewConfig();
    // "ACME" at 366 to 369 makes the written record distinguishable from the golden one already on
    // disk.
    record.replace(366, 4, "ACME");
    ReplaceConfigFile(record);
    EXPECT_EQ(dir.Read(ConfigFileName), record);
    // Listing hidden entries as well catches any leftover temporary beside the configuration.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{ConfigFileName}) << "no temporary is left";
}

namespace {

struct stat StatOf(const QString& path)
{
    // The value-initialised struct is returned zeroed if lstat fails, so the checks on it fail
    // instead of reading garbage. lstat describes a link itself, not its target.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The program folder as the installation leaves it: the installer's (here
// root's), the group's to add names in, sticky.
void MakeProgramFolder(const QString& path)
{
    // Mode 03770 is setgid, sticky and rwx for owner and group, with the owner uid 0.
    testing_support::Own(path, 0, 03770);
}

// A member of the group who puts a file of its own at "config.tmp" and at
// the configuration's name whenever they are not there, until the parent
// ends it.
const testing_support::TChildEntryRegistrar configRacer("config-racer", [](const QStringList& args) {
    // Exit code 3 tells the parent the child could not take the member's identity.
    if (!testing_support::BecomeGroupUser(testing_support::Member))
        return 3;
    const QByteArray folder = QFile::encodeName(args.value(0));
    ::write(STDOUT_FILENO, "r", 1);
    // The loop never returns; the child ends only when the parent kills it.
    for (;;)
        for (const char* name : {"/config.tmp", "/config.txt", "/configp.txt"}) {
            const QByteArray path = folder + name;
            // O_EXCL makes creation fail where a name already exists, so the racer only fills gaps
            // and never overwrites the setup's files.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::write(fd, "CLEN\r\n", 6);
                ::close(fd);
            }
        }
});

} // namespace

// What stands at the record files' names while the installation has none
// (a member may add names in the program folder) or a file the group may
// change is not the installation's: the setup takes nothing from it, names
// it, and writes its own new file in its place.
TEST_F(RecordsTest, AFileAtTheRecordFilesNamesThatIsNotTheInstallationsIsNamedAndReplaced)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    // The target file lives outside dir, so the link row can check that a file reached through a
    // link is left alone.
    TTempDir elsewhere(false);
    QByteArray members = GoldenNewConfig();
    // The replacement is ten bytes, "/root/" plus blanks, filling the program-folder field at 50
    // to 59.
    members.replace(50, 10, "/root/    ");
    const QString rootsFile = elsewhere.Write(QStringLiteral("root.txt"), members);
    const QByteArray membersProduct = ProductRecord("xyz", "Cizí", "2011r", '#');
    const struct {
        const char* what;
        const char* name;
        std::function<void(const QString& path)> place;
        // The owner the box must name. For the link row it is the link's owner, not the owner of
        // the file the link points to.
        const char* owner;
    } rows[] = {
        {"a member's configuration", "config.txt", [&](const QString& p) { Put(p, members, Member, 0640); },
         "nobody"},
        {"root's configuration the group may write", "config.txt",
         [&](const QString& p) { Put(p, members, 0, 0660); }, "root"},
        {"a member's link to root's file", "config.txt", [&](const QString& p) { PutLink(p, rootsFile, Member); },
         "nobody"},
        {"a member's pipe", "config.txt",
         [&](const QString& p) {
             // Opening a FIFO with no writer for reading blocks, so this row would hang a setup
             // that opened it as a plain file.
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0);
             Own(p, Member, 0);
         },
         "nobody"},
        {"a second name of root's file", "config.txt",
         [&](const QString& p) {
             // A hard link shares root's inode and owner. Only the link count (2) tells it apart,
             // which is why the check below requires one link.
             ASSERT_EQ(::link(QFile::encodeName(rootsFile).constData(), QFile::encodeName(p).constData()), 0);
         },
         "root"},
        {"a member's product file", "configp.txt", [&](const QString& p) { Put(p, membersProduct, Member, 0640); },
         "nobody"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both names are removed each round, so every row starts from an empty folder apart from
        // what its place adds.
        for (const QString& name : {ConfigFileName, ProductFileName})
            QFile::remove(dir.File(name));
        const QString path = dir.File(QString::fromLatin1(row.name));
        row.place(path);
        ui.boxes.clear();
        Prepare({QStringLiteral("A")});
        // Exactly one box per row, whichever of the two files was foreign.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Konfigurace \"%1\" nepatří instalaci (vlastník %2)")
                                                    .arg(path, QString::fromLatin1(row.owner))))
            << ui.boxes[0].text.toStdString();
        // nothing of it was kept: the new files as a first setup writes them, this process's own
        EXPECT_EQ(dir.Read(ConfigFileName), GoldenNewConfig());
        EXPECT_EQ(dir.Read(ProductFileName), ProductRecord("   ", "Mivo QUELO", " 5.40", ' '));
        // The written files are regular, belong to this process, have mode 0640 and have one link.
        // No trace of the link, pipe or shared inode survives.
        for (const QString& name : {ConfigFileName, ProductFileName}) {
            const struct stat st = StatOf(dir.File(name));
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name.toStdString();
            EXPECT_EQ(st.st_uid, ::geteuid()) << name.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0640u) << name.toStdString();
            EXPECT_EQ(st.st_nlink, 1u) << name.toStdString();
        }
        run.LoadConfigRecord();
        EXPECT_EQ(run.config, GoldenNewConfig());
        // The file behind the link is unchanged: the name was replaced, not written through.
        EXPECT_EQ(elsewhere.Read(QStringLiteral("root.txt")), members) << "what a link led to stays as it was";
    }
}

// The old writer made "config.tmp" by its name: a member who put a file of
// its own there in time owned the new configuration. The new one is made
// under a name nobody can take first, whatever a member puts beside it.
TEST_F(RecordsTest, TheConfigurationIsNeverWrittenThroughANameAMemberMakes)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    // The folder is made root's, group-writable and sticky, so the member child can create names
    // in it but not remove the setup's.
    MakeProgramFolder(dir.Path());
    QByteArray record = GoldenNewConfig();
    record.replace(366, 4, "ACME");
    const std::unique_ptr<QProcess> racer = StartChild(QStringLiteral("config-racer"), {dir.Path()});
    // Waits up to 60 s for the child's "r" before racing.
    ASSERT_TRUE(racer->waitForReadyRead(60000)) << "the racer started";
    // Two hundred replacements give the racer many openings between writes. Any round that yields
    // a foreign owner, mode or content stops the test.
    for (int round = 0; round < 200; ++round) {
        ReplaceConfigFile(record);
        const struct stat st = StatOf(dir.File(ConfigFileName));
        ASSERT_EQ(st.st_uid, ::geteuid()) << round;
        ASSERT_EQ(st.st_mode & 07777, 0640u) << round;
        ASSERT_EQ(dir.Read(ConfigFileName), record) << round;
    }
    // The racer loops forever, so it must be killed and reaped before the test ends.
    racer->kill();
    racer->waitForFinished(60000);
    // what the member made stays the member's, and nothing of it became the configuration
    EXPECT_EQ(StatOf(dir.File(QStringLiteral("config.tmp"))).st_uid, Member);
}

TEST_F(RecordsTest, TheStartScriptLearnsWhetherMVQueloCanStartHereAndWhyNot)
{
    using namespace testing_support;
    QByteArray named = GoldenNewConfig();
    named.replace(50, 10, "/srv/mivo/");
    // Declared outside the rows so a lambda can fill it. It is reset at the start of each row so a
    // lease never outlasts its row.
    std::unique_ptr<TLeaseHolder> holder; // another process's, on the configuration
    // what the one line says besides the file's name; none when it can start
    const struct {
        const char* what;
        std::function<void()> arrange;
        TConfigState state;
        const char* says;
    } rows[] = {
        {"no configuration", [] {}, TConfigState::NeedsSetup, "chybí."},
        {"an empty one", [&] { dir.Write(ConfigFileName, QByteArray()); }, TConfigState::NeedsSetup, "je prázdná."},
        {"one without a program folder", [&] { dir.Write(ConfigFileName, GoldenNewConfig()); },
         TConfigState::NeedsSetup, "neuvádí složku programu."},
        {"a damaged one", [&] { dir.Write(ConfigFileName, named.left(200)); }, TConfigState::NeedsSetup,
         "je poškozená"},
        {"one too large to read", [&] { dir.Write(ConfigFileName, QByteArray(2 * 1024 * 1024, ' ')); },
         TConfigState::NeedsSetup, "nelze přečíst:"},
        {"a damaged product file",
         [&] {
             dir.Write(ConfigFileName, named);
             dir.Write(ProductFileName, QByteArray(100, 'x'));
         },
         TConfigState::NeedsSetup, "configp.txt\" je poškozená"},
        {"the installation's", [&] { dir.Write(ConfigFileName, named); }, TConfigState::Ready, nullptr},
        {"a member's", [&] { Put(dir.File(ConfigFileName), named, Member, 0640); }, TConfigState::Foreign,
         "nepatří instalaci"},
        {"a member's product file",
         [&] {
             dir.Write(ConfigFileName, named);
             Put(dir.File(ProductFileName), ProductRecord("   ", "Mivo QUELO", " 5.40", ' '), Member, 0640);
         },
         TConfigState::Foreign, "configp.txt\" nepatří instalaci"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(ConfigFileName)).constData(), 0640), 0); },
         TConfigState::Foreign, "nepatří instalaci"},
        // nothing to set up: the start script tries again later instead of installing anew
        {"one another process holds",
         [&] {
             dir.Write(ConfigFileName, named);
             // Another process holds the configuration. The state is InUse rather than NeedsSetup,
             // so the start script waits instead of installing.
             holder = std::make_unique<TLeaseHolder>(TLeaseHolder::Keeps, QStringList{dir.File(ConfigFileName)});
             ASSERT_TRUE(holder->Holds());
         },
         TConfigState::InUse, "právě využívá jiný proces"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        holder.reset();
        // Rows that need other owners are picked by the "a member" prefix of their description, so
        // renaming such a row changes whether it is skipped.
        if (QByteArray(row.what).startsWith("a member") && ::geteuid() != 0)
            continue;
        for (const QString& name : {ConfigFileName, ProductFileName})
            QFile::remove(dir.File(name));
        row.arrange();
        // Both files are set to 0640 after arranging, so rows differ only in what arrange made.
        // chmod simply fails on a name that does not exist.
        for (const QString& name : {ConfigFileName, ProductFileName})
            ::chmod(QFile::encodeName(dir.File(name)).constData(), 0640);
        QString reason;
        EXPECT_EQ(ConfigurationState(reason), row.state);
        // Ready must come with an empty reason.
        if (row.says == nullptr) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        } else {
            // The reason begins with either grammatical form of the word, followed by the quoted
            // file name.
            EXPECT_TRUE(reason.startsWith(QStringLiteral("Konfigurace \"")) || reason.startsWith(QStringLiteral("Konfiguraci \"")))
                << reason.toStdString();
            EXPECT_TRUE(reason.contains(QString::fromUtf8(row.says))) << reason.toStdString();
            // The reason must be one line, since the start script reads a single line.
            EXPECT_FALSE(reason.contains(QLatin1Char('\n'))) << reason.toStdString();
        }
    }
}

// The start script's question waited a second for each configuration file
// another process held: both files wait once, and the answer is the file in
// use.
TEST_F(RecordsTest, BothConfigurationFilesInUseCostTheStartScriptsQuestionOneWait)
{
    QByteArray named = GoldenNewConfig();
    named.replace(50, 10, "/srv/mivo/");
    dir.Write(ConfigFileName, named);
    dir.Write(ProductFileName, ProductRecord("   ", "Mivo QUELO", " 5.40", ' '));
    for (const QString& name : {ConfigFileName, ProductFileName})
        ASSERT_EQ(::chmod(QFile::encodeName(dir.File(name)).constData(), 0640), 0);
    // One holder keeps leases on both files at once.
    testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps,
                                         {dir.File(ConfigFileName), dir.File(ProductFileName)});
    ASSERT_TRUE(holder.Holds());
    const platform::TLeaseWaits before = platform::LeaseWaitsSoFar();
    QString reason;
    EXPECT_EQ(ConfigurationState(reason), TConfigState::InUse);
    const platform::TLeaseWaits after = platform::LeaseWaitsSoFar();
    // Two refusals show that both files were tried even after the first was found in use.
    EXPECT_EQ(after.Refused - before.Refused, 2) << "both files are tried";
    // The pause across both files stays within one allowance, so the waits are not added per file.
    EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs) << "one wait for both";
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Konfiguraci \"%1\"").arg(dir.File(ConfigFileName))))
        << reason.toStdString();
}

TEST(SetupFields, PutFieldBlankFillsAndCuts)
{
    QByteArray record("..........");
    // Width 5 at offset 2: "ab" is padded with three blanks.
    PutField(record, 2, 5, QStringLiteral("ab"));
    EXPECT_EQ(record, QByteArray("..ab   ..."));
    // The longer text is cut to five characters, "Škoda", each encoded as one byte, and the rest
    // of the record stays as it was.
    PutField(record, 2, 5, QStringLiteral("Škoda a syn"));
    EXPECT_EQ(record, QByteArray("..\x8Akoda...")); // code page 1250
}

// ---- the steps of other products' rows

TEST(SetupExtraSteps, VersionFieldPositionOfANumberingRecord)
{
    // Builds a blank record with three characters placed at a 1-based position; a position of 0
    // places nothing.
    const auto recordWith = [](int length, int at, const char* text) {
        QByteArray r(length, ' ');
        if (at > 0)
            r.replace(at - 1, 3, text);
        return r;
    };
    // A blank record of 654 bytes gives 426, but one of 653 gives 0. Text at positions 406 to 410
    // gives 406, text at 426 to 430 gives 426, and 411 or 431 give 0.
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
    // "3.9" at 0-based 407 is 1-based 408, within the 406 window. A 500-byte record is too short
    // for the 426 answer, so only the text decides.
    QByteArray keeps(500, '-');
    keeps.replace(407, 3, "3.9");
    keeps.replace(498, 2, "\r\n");
    QByteArray plain(500, '-');
    plain.replace(498, 2, "\r\n");
    dir.Write(NumberingFileName, keeps + plain + keeps);
    PatchNumberingFile(QStringLiteral("5.40.12"));
    QByteArray patched = keeps;
    // The patch writes the first five characters of the version at 0-based 405, which is 1-based
    // 406. The record without a version is left untouched between the two patched copies.
    patched.replace(405, 5, "5.40.");
    EXPECT_EQ(dir.Read(NumberingFileName), patched + plain + patched);
}

TEST(SetupExtraSteps, StationRowGetsItsDriveInANewAndAnExistingRecord)
{
    TTempDir dir;
    testing_support::TScriptedUi ui;
    TSetupRun run;
    // Product F, with an empty third argument and "x" as the fourth.
    ASSERT_TRUE(run.ReadArguments({QStringLiteral("F"), QStringLiteral("2019"), QString(), QStringLiteral("x")}));
    run.PrepareRecordFiles();
    const QByteArray config = dir.Read(ConfigFileName);
    EXPECT_EQ(config.left(2), QByteArray("02"));
    // Byte 357 of this field holds the upper-cased fourth argument: "x" becomes 'X'.
    EXPECT_EQ(config.mid(350, 16), QByteArray("AWAA 93X1NN  G  "));

    // Running again over the existing record changes that byte: "q" becomes 'Q' at 357.
    ASSERT_TRUE(run.ReadArguments({QStringLiteral("F"), QStringLiteral("2019"), QString(), QStringLiteral("q")}));
    run.PrepareRecordFiles();
    EXPECT_EQ(dir.Read(ConfigFileName).at(357), 'Q');
}

} // namespace
