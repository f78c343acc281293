/*
 * Exercises the first-run setup against a throwaway program folder and a registry redirected into
 * a second throwaway folder. It covers argument checks, reading the installer's registry key,
 * proposing form fields, and reading or rebuilding the fixed-width configuration and product
 * record files. It also covers writing those files on OK with the marker file, removing the key
 * chain, adjusting folder and file permissions, and the window's own behaviour. Every test runs
 * through SetupFixture, whose scripted UI records each message box in ui.boxes. A fatal end
 * arrives as a TProgramEnded exception, so a test can count the boxes shown and compare the files
 * afterwards. The calls follow the handler's order: ReadArguments, Prepare, ProposedFields,
 * StoreFields, then RunOk for OK.
 */
#include "setup/SetupForm.h"
#include "setup/SetupProgram.h"
#include "setup/SetupRecords.h"
#include "setup/SetupRestore.h"

#include "base/RaCmdLine.h"
#include "base/RaCodePage.h"
#include "base/RaExitLog.h"
#include "base/RaScramble.h"

#include "platform/RRegistry.h"
#include "platform/RUiService.h"

#include "ui/RaButtons.h"
#include "ui/RaEdit.h"
#include "ui/RaPanels.h"

#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

using namespace setup;
using testing_support::TProgramEnded;
using testing_support::TTempDir;

namespace {

// Key of product A at version " 5.40". The blank before the version is part of the name, and the
// same five bytes " 5.40" are what the product record receives at offset 28.
const QString QueloKey = MakerKeyPath + QStringLiteral("Mivo Quelo\\ 5.40");

// A temporary program folder as the current folder, a registry of its own
// and the scripted operator.
class SetupFixture : public ::testing::Test
{
protected:
    // Points every platform::TRegistry at the second temporary folder, so keys written here never
    // reach a shared registry. Members are built in declaration order, so dir, registry, ui and
    // run all exist before this body runs.
    SetupFixture() : registry(false) { platform::SetRegistryBaseFolder(registry.Path()); }
    // Clears the redirection so a later fixture or test starts from the default registry folder.
    ~SetupFixture() override { platform::SetRegistryBaseFolder(QString()); }

    // Creates the key if needed and writes Path and Company. Name is written only when given, so a
    // test can check the fallback from a blank company to Name. The ASSERT inside this void helper
    // returns only from the helper, not from the calling test.
    void WriteKey(const QString& key, const QString& path, const QString& company, const QString& name = QString())
    {
        // LocalMachine is the root that the tests below query through KeyExists.
        platform::TRegistry reg(platform::TRegRoot::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(QStringLiteral("Path"), path);
        reg.WriteString(QStringLiteral("Company"), company);
        // Leaving Name out when empty means an earlier Name under the same key is not overwritten
        // with blanks.
        if (!name.isEmpty())
            reg.WriteString(QStringLiteral("Name"), name);
    }
    bool KeyExists(const QString& key) const
    {
        // A fresh TRegistry for each query, so the answer does not depend on a key the fixture
        // still holds open.
        return platform::TRegistry(platform::TRegRoot::LocalMachine).KeyExists(key);
    }

    // The create handler's reading up to the fields the form shows.
    TSetupFields Start(const QStringList& args = {QStringLiteral("A")})
    {
        // EXPECT rather than ASSERT, so a refused argument list still lets Prepare run and show
        // what follows.
        EXPECT_TRUE(run.ReadArguments(args));
        // Prepare may throw TProgramEnded (missing key, overlong path, unwritable file). Callers
        // that expect this wrap Start in EXPECT_THROW.
        run.Prepare();
        const TSetupFields fields = run.ProposedFields();
        // Stores the proposal unchanged, as if the operator accepted every shown field.
        run.StoreFields(fields);
        return fields;
    }

    // Program folder whose files the tests read and write by name.
    TTempDir dir;
    // Holds the redirected registry only; nothing in it is inspected as files.
    TTempDir registry;
    // Captures boxes instead of showing them. Each entry keeps caption, text and style.
    testing_support::TScriptedUi ui;
    // The setup run under test. Its state carries over from Start to RunOk within one test.
    TSetupRun run;
};

TEST_F(SetupFixture, OnlyTheExactLetterChoosesAProduct)
{
    EXPECT_TRUE(run.ReadArguments({QStringLiteral("A")}));
    // Product A's marker file is therefore named mvquelo.upg, as the marker tests below rely on.
    EXPECT_EQ(run.Product().markerBaseName, QStringLiteral("mvquelo"));
    // The display name is kept as bytes padded with blanks to 25, the width of the product
    // record's name field.
    EXPECT_EQ(run.displayName, QByteArray("Mivo QUELO").leftJustified(25, ' '));
    // Refused forms: a lowercase letter, no argument, two letters, an empty second argument, and a
    // blank second argument.
    for (const QStringList& args : {QStringList{QStringLiteral("a")}, QStringList{}, QStringList{QStringLiteral("AB")},
                                    QStringList{QStringLiteral("A"), QString()}, // would name every version's key
                                    QStringList{QStringLiteral("A"), QStringLiteral("  ")}})
        EXPECT_FALSE(run.ReadArguments(args));
    // Refusal happens before any file is written, so the program folder is still empty.
    EXPECT_TRUE(QDir(dir.Path()).isEmpty()); // nothing is touched
}

TEST_F(SetupFixture, ProductTableHasThirteenDistinctLetters)
{
    QString letters;
    // Each entry must carry a letter not seen before, contain the maker's word, and have a name
    // short enough for the 25-byte field.
    for (const TSetupProduct& p : SetupProducts()) {
        EXPECT_FALSE(letters.contains(p.letter));
        EXPECT_TRUE(HasMakerWord(p.displayName));
        EXPECT_LE(p.displayName.size(), 25);
        letters += p.letter;
    }
    // Thirteen entries with thirteen distinct letters means one letter per product.
    EXPECT_EQ(letters.size(), 13);
    // FindProduct returns the table index, here 0 for the first entry.
    EXPECT_EQ(FindProduct(QStringLiteral("A")), 0);
}

TEST_F(SetupFixture, InstallerPathLimitAndClosingSeparator)
{
    struct Case {
        QString path;
        bool accepted;
        QString taken;
    };
    // "/opt/" is 5 characters plus 42 more, which gives exactly 47, the longest path accepted.
    const QString p47 = QStringLiteral("/opt/") + QString(42, QLatin1Char('m'));
    // 47 characters is taken with a closing "/" added, giving 48. At 48 characters the run is
    // refused. A path already ending in "/" is taken unchanged, and "/mv" becomes "/mv/".
    const Case cases[] = {
        {p47, true, p47 + QLatin1Char('/')},
        {p47 + QLatin1Char('m'), false, QString()},
        {QStringLiteral("/opt/mivo/"), true, QStringLiteral("/opt/mivo/")},
        {QStringLiteral("/mv"), true, QStringLiteral("/mv/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared each case so the single expected box belongs to this case alone.
        ui.boxes.clear();
        // The same key is rewritten each case, so only its Path changes between cases.
        WriteKey(QueloKey, c.path, QStringLiteral("ACME"));
        ASSERT_TRUE(run.ReadArguments({QStringLiteral("A")}));
        if (c.accepted) {
            run.Prepare();
            EXPECT_EQ(run.installerPath, c.taken);
            // Prepare alone does not delete the key; only a completed OK does.
            EXPECT_TRUE(KeyExists(QueloKey)); // spent only at OK
        } else {
            EXPECT_THROW(run.Prepare(), TProgramEnded);
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Cesta k programu je příliš dlouhá. Maximální délka\n"
                                                       "cesty pro instalaci může být 47 znaků.\n\nKončím program. "));
            // A refused path leaves the key in place, so the next attempt can still find the
            // installation.
            EXPECT_TRUE(KeyExists(QueloKey)); // kept for the next attempt
        }
    }
}

// A run that cannot finish changes nothing: whatever stood in the folder,
// damaged or not, stays byte for byte, and nothing is added.
TEST_F(SetupFixture, MissingKeyEndsTheProgramBeforeAnythingChanges)
{
    // A new record whose program folder field at offset 50 holds "/srv/mivo/" (10 bytes).
    QByteArray named = NewConfigRecord();
    named.replace(50, 10, "/srv/mivo/");
    // 231 blanks plus CR LF gives 233 bytes, the product record length the window test checks.
    const QByteArray product = QByteArray(231, ' ') + "\r\n";
    // No key is written in this test, so every row ends in Prepare with the missing-installation
    // box.
    const struct {
        const char* what;
        QByteArray config; // empty: no file
        QByteArray product;
    } rows[] = {
        {"nothing there", {}, {}},
        {"the installation's files", named, product},
        {"damaged files", named.left(200), product + "\x1a\x1a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.boxes.clear();
        // Both files are removed first so a previous row's files cannot leak into this one.
        for (const QString& name : {ConfigFileName, ProductFileName})
            QFile::remove(dir.File(name));
        if (!row.config.isEmpty())
            dir.Write(ConfigFileName, row.config);
        if (!row.product.isEmpty())
            dir.Write(ProductFileName, row.product);
        // The listing includes hidden entries, so a temporary or backup file left behind would
        // also show up.
        const QStringList before = QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_THROW(Start(), TProgramEnded);
        // Exactly one box means no message about a damaged file was shown before the key check
        // failed.
        ASSERT_EQ(ui.boxes.size(), 1u) << "only the key is spoken of: nothing was replaced";
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
        EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Nebyla provedena instalace systému instalačním "
                                                               "programem.\nProsím nainstalujte program znovu dle "
                                                               "pokynů.")));
        // Same entries before and after: nothing was created, renamed or deleted.
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        if (!row.config.isEmpty()) {
            EXPECT_EQ(dir.Read(ConfigFileName), row.config);
        }
        if (!row.product.isEmpty()) {
            EXPECT_EQ(dir.Read(ProductFileName), row.product);
        }
    }
}

TEST_F(SetupFixture, RefusalKeepsAConfigurationThatWasThereBefore)
{
    // No key is written, so Start must end, and the existing configuration must survive byte for
    // byte.
    const QByteArray before = NewConfigRecord();
    dir.Write(ConfigFileName, before);
    EXPECT_THROW(Start(), TProgramEnded);
    EXPECT_EQ(dir.Read(ConfigFileName), before);
}

TEST_F(SetupFixture, RefusedArgumentsGiveAStatusAndTheReason)
{
    QString refusal;
    // 0 with an empty reason means the arguments are accepted.
    EXPECT_EQ(CheckArguments({QStringLiteral("A")}, refusal), 0);
    EXPECT_TRUE(refusal.isEmpty());
    // A trailing argument after the letter is accepted here.
    EXPECT_EQ(CheckArguments({QStringLiteral("A"), QStringLiteral("2019")}, refusal), 0);
    // Refusal returns 2 and fills the reason. With no argument, the reason says the product letter
    // is missing.
    EXPECT_EQ(CheckArguments({}, refusal), 2);
    EXPECT_TRUE(refusal.contains(QStringLiteral("chybí písmeno produktu"))) << refusal;
    EXPECT_EQ(CheckArguments({QStringLiteral("a")}, refusal), 2);
    // The reason quotes the argument it refused.
    EXPECT_TRUE(refusal.contains(QStringLiteral("\"a\""))) << refusal;
    // Checking the arguments writes nothing.
    EXPECT_TRUE(QDir(dir.Path()).isEmpty());
}

TEST_F(SetupFixture, DriveRootLikePathProposesTheRootAndItsSubfolders)
{
    // An installer path of just "/" is treated like a drive root: subfolders are appended directly
    // to it.
    WriteKey(QueloKey, QStringLiteral("/"), QStringLiteral("ACME"));
    const TSetupFields f = Start();
    // Index 0 is the program folder; 1 to 4 are the data, report, work and error folders.
    EXPECT_EQ(f.folders[0], QStringLiteral("/"));
    EXPECT_EQ(f.folders[1], QStringLiteral("/Data/"));
    EXPECT_EQ(f.folders[2], QStringLiteral("/Sestavy/"));
    EXPECT_EQ(f.folders[3], QStringLiteral("/Pracovni/"));
    EXPECT_EQ(f.folders[4], QStringLiteral("/Chyby/"));
    // The record holds 60-byte folder fields at offsets 50, 110, 170, 230 and 290, one per folder
    // in form order. For example, the work folder "/Pracovni/" lands at 230, padded with blanks to
    // 60.
    EXPECT_EQ(run.config.mid(50, 60), QByteArray("/").leftJustified(60, ' '));
    EXPECT_EQ(run.config.mid(230, 60), QByteArray("/Pracovni/").leftJustified(60, ' '));
}

TEST_F(SetupFixture, BlankCompanyTakesTheName)
{
    // A company of blanks counts as none, so the key's Name is used for both the company and the
    // printed company name.
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("   "), QStringLiteral("Novák a syn"));
    const TSetupFields f = Start();
    EXPECT_EQ(f.company, QStringLiteral("Novák a syn"));
    EXPECT_EQ(f.printCompany, QStringLiteral("Novák a syn"));
    // Offset 10 holds the company as 30 scrambled bytes, converted to code page 1250 and padded
    // before scrambling.
    EXPECT_EQ(base::UnscrambleString(run.config.mid(10, 30)),
              base::ToCp1250(QStringLiteral("Novák a syn")).leftJustified(30, ' '));
}

TEST_F(SetupFixture, ExistingConfigurationShowsItsFoldersAndAScrambledZeroCountsAsEmpty)
{
    QByteArray old = NewConfigRecord();
    // A scrambled "0" in the company field is treated as empty, so the key's company wins.
    old.replace(10, 30, base::ScrambleString(QByteArray("0").leftJustified(30, ' ')));
    // The program folder stored in an old record is ignored; the installer's path is always
    // proposed instead.
    old.replace(50, 16, "/srv/Neexistuje/"); // a program folder the installer never made
    // The data folder is taken as stored, with its capitals kept.
    old.replace(110, 16, "/srv/Mivo/Data2/");
    // The printed company name sits in the 15 bytes from offset 366.
    old.replace(366, 5, "Tisk1");
    dir.Write(ConfigFileName, old);
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
    const TSetupFields f = Start();
    EXPECT_EQ(f.company, QStringLiteral("ACME"));
    // The proposal comes from the key's Path with a closing separator added.
    EXPECT_EQ(f.folders[0], QStringLiteral("/opt/mivo/")) << "the program folder is the installer's";
    // as stored: no capitals, trailing blanks included
    EXPECT_EQ(f.folders[1], QStringLiteral("/srv/Mivo/Data2/").leftJustified(60, QLatin1Char(' ')));
    // The old record has no report folder, so it is derived from the installer's path.
    EXPECT_EQ(f.folders[2], QStringLiteral("/opt/mivo/Sestavy/"));
    // The printed name, too, keeps its 15-byte padding.
    EXPECT_EQ(f.printCompany, QStringLiteral("Tisk1").leftJustified(15, QLatin1Char(' ')));
}

// Record files as the format allows them are read (an older configuration
// widened); damaged ones are named, nothing is taken from them, and they are
// written anew, so that the start finds a configuration it can start from.
TEST_F(SetupFixture, RecordFilesTheFormatAllowsAreReadDamagedOnesAreNamedAndWrittenAnew)
{
    // Current-format record with the program folder at 50 and the data folder at 110.
    QByteArray today = NewConfigRecord();
    today.replace(50, 10, "/srv/mivo/");
    today.replace(110, 15, "/srv/mivo/Data2");
    // Older format: 233 bytes in total, with the data folder at offset 80 instead of 110, and CR
    // LF at 231 and 232.
    QByteArray older(233, ' ');
    older.replace(50, 10, "/srv/mivo/");
    older.replace(80, 15, "/srv/mivo/Data2");
    older.replace(231, 2, "\r\n");
    // Product record of 233 bytes whose five bytes at offset 28 hold a version different from the
    // one written back.
    QByteArray product = QByteArray(231, '#') + "\r\n";
    product.replace(28, 5, "2012b");
    // 400 bytes from a fixed linear congruential sequence (seed 7, top byte of each step). The
    // damaged content is the same on every run.
    QByteArray random(400, 0);
    quint32 seed = 7;
    for (char& c : random)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    // The expected data folder when the record is read: the stored field, padded to 60.
    const QString keptData = QStringLiteral("/srv/mivo/Data2").leftJustified(60, QLatin1Char(' '));
    // The expected data folder when nothing is taken from the record: the installer's path plus
    // "Data/".
    const QString newData = QStringLiteral("/opt/mivo/Data/");
    const struct {
        const char* what;
        const char* name; // the file that is damaged or not
        QByteArray bytes;
        QString dataFolder; // the form's data folder: the record's, or the installer's
        bool named;         // named as damaged and written anew
    } rows[] = {
        {"a configuration with Ctrl-Z", "config.txt", today + '\x1a', keptData, false},
        {"an older configuration", "config.txt", older, keptData, false},
        {"an older configuration with Ctrl-Z", "config.txt", older + '\x1a', keptData, false},
        {"a shorter older configuration", "config.txt", older.left(180) + "\r\n", keptData, false},
        {"a cut configuration", "config.txt", today.left(300), newData, true},
        {"a random configuration", "config.txt", random, newData, true},
        {"an empty configuration", "config.txt", QByteArray(), newData, false},
        {"a product file with Ctrl-Z", "configp.txt", product + '\x1a', keptData, false},
        {"a cut product file", "configp.txt", product.left(200), keptData, true},
        {"a random product file", "configp.txt", random, keptData, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.boxes.clear();
        const QString name = QString::fromLatin1(row.name);
        // Both files are reset each row before the row's file overwrites one of them.
        dir.Write(ConfigFileName, today);
        dir.Write(ProductFileName, product);
        dir.Write(name, row.bytes);
        WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
        QString reason;
        // The start asks for setup exactly when the configuration is damaged or empty.
        EXPECT_EQ(ConfigurationState(reason),
                  row.named || row.bytes.isEmpty() ? TConfigState::NeedsSetup : TConfigState::Ready)
            << "the start asks for the setup when it cannot start";
        // Start runs after ConfigurationState, so the damage box counted below is Start's own.
        const TSetupFields fields = Start();
        // For a product-file row the configuration is intact, so the stored data folder is still
        // taken.
        EXPECT_EQ(fields.folders[1], row.dataFolder);
        if (row.named) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            // The damage box names the file by its full path in quotes.
            EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Konfigurace \"%1\" je poškozená: nejsou v ní celé věty "
                                                       "záznamového souboru.\nNic se z ní nepřevzalo, nahradila ji "
                                                       "nová konfigurace.")
                                            .arg(dir.File(name)));
        } else {
            EXPECT_TRUE(ui.boxes.empty());
        }
        if (name == ProductFileName) {
            // A damaged product file is rebuilt from 231 blanks plus CR LF. An intact one keeps
            // its own bytes except the fields set below, and a trailing Ctrl-Z is dropped.
            QByteArray written = row.named ? QByteArray(231, ' ') + "\r\n" : product;
            // Record 1's fields: the 25-byte display name at offset 3 and the 5-byte version at
            // offset 28.
            written.replace(3, 25, QByteArray("Mivo QUELO").leftJustified(25, ' '));
            written.replace(28, 5, " 5.40");
            EXPECT_EQ(dir.Read(ProductFileName), written) << "only record 1's fields change, the Ctrl-Z goes";
        }
        // With no programs folder, RunOk has no shortcut tree to clean, and
        // DeleteFirstRunShortcuts on an empty path does nothing.
        run.programsFolder.clear();
        ASSERT_TRUE(run.RunOk(QStringLiteral("ACME")));
        // Whatever was read, OK leaves one current-format record: 366 + 15 = 381 bytes of fields
        // plus CR LF makes 383.
        EXPECT_EQ(dir.Read(ConfigFileName).size(), 383);
        EXPECT_EQ(ConfigurationState(reason), TConfigState::Ready) << "the start goes on";
    }
}

TEST_F(SetupFixture, OkWritesOneRecordTheMarkerAndTheFinalMessage)
{
    // Two records back to back (766 bytes) must come out as one.
    dir.Write(ConfigFileName, NewConfigRecord().repeated(2));
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
    Start();
    run.programsFolder.clear();
    ASSERT_TRUE(run.RunOk(QStringLiteral("ACME tisk")));

    const QByteArray config = dir.Read(ConfigFileName);
    ASSERT_EQ(config.size(), 383);
    // The company is read back through UnscrambleString and padded to 30.
    EXPECT_EQ(base::UnscrambleString(config.mid(10, 30)), QByteArray("ACME").leftJustified(30, ' '));
    EXPECT_EQ(config.mid(50, 60), QByteArray("/opt/mivo/").leftJustified(60, ' '));
    EXPECT_EQ(config.mid(290, 60), QByteArray("/opt/mivo/Chyby/").leftJustified(60, ' '));
    // "ACME tisk" is 9 characters, padded with 6 blanks to 15.
    EXPECT_EQ(config.mid(366, 15), QByteArray("ACME tisk      "));
    // Bytes 350 to 365 are not set from the form and stay as a new record has them.
    EXPECT_EQ(config.mid(350, 16), NewConfigRecord().mid(350, 16));
    EXPECT_TRUE(config.endsWith("\r\n"));

    // The marker holds one date and time line, "dd.dd.dd, dd:dd:dd" plus CR LF, which is 20 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d, \\d\\d:\\d\\d:\\d\\d\r\n$"))
                    .match(QString::fromLatin1(dir.Read(QStringLiteral("mvquelo.upg"))))
                    .hasMatch());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Konfigurace dokončena"));
    // Style 0 is a plain box with no error icon.
    EXPECT_EQ(ui.boxes[0].style, 0u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Instalace systému Mivo QUELO byla dokončena.\n"
                                               "Byla ověřena správnost instalace a provedeno\n"
                                               "nastavení základních parametrů systému.\n\n\n"
                                               "Nyní je program připraven k prvnímu spuštění."));
    // FinalMessage breaks lines with CR alone: one break after each of the first two lines and
    // three before the last sentence, five in all. The box shows them as LF.
    EXPECT_EQ(run.FinalMessage().count(QChar(13)), 5);
    EXPECT_FALSE(run.FinalMessage().contains(QChar(10)));
}

// A station whose backups were not restored is not told its installation
// was verified: the refusal's box, then a final box that says so.
TEST_F(SetupFixture, AStationWhoseBackupsWereNotRestoredIsNotToldItWasVerified)
{
    // Product F's key points at the program folder itself, where the station service program is
    // looked for.
    WriteKey(MakerKeyPath + QStringLiteral("Mivo Stanice\\ 5.40"), dir.Path(), QStringLiteral("ACME"));
    // a service program the group may write is refused, and nothing restored
    dir.Write(StationServiceName, "#!/bin/sh\n");
    ::chmod(QFile::encodeName(dir.File(StationServiceName)).constData(), 0775);
    Start({QStringLiteral("F")});
    run.programsFolder.clear();
    ASSERT_TRUE(run.RunOk(QStringLiteral("ACME")));
    // Two boxes in order: the refusal, then the final box.
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Servisní program stanice nebyl spuštěn")));
    EXPECT_EQ(ui.boxes[1].caption, FinalCaption);
    // The final box is FinalMessage(false), that is, the unverified wording, with its CR breaks
    // turned into LF.
    EXPECT_EQ(ui.boxes[1].text, run.FinalMessage(false).replace(QChar(13), QChar(10)));
    EXPECT_TRUE(ui.boxes[1].text.contains(QStringLiteral("zálohy stanice nebyly obnoveny")));
    EXPECT_FALSE(ui.boxes[1].text.contains(QStringLiteral("Byla ověřena")));
    EXPECT_TRUE(ui.boxes[1].text.startsWith(QStringLiteral("Instalace systému Mivo STANICE byla dokončena.")));
}

TEST_F(SetupFixture, BlankPrintingNameIsStoredBlank)
{
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
    Start();
    run.programsFolder.clear();
    // A blank printed name is kept as blanks and is not replaced by the company.
    ASSERT_TRUE(run.RunOk(QStringLiteral("    ")));
    // The 15 bytes at 366 are stored blank.
    EXPECT_EQ(dir.Read(ConfigFileName).mid(366, 15), QByteArray(15, ' '));
}

TEST_F(SetupFixture, MarkerWithContentKeepsTheFirstRun)
{
    // A marker that already has content keeps the earlier date and time.
    dir.Write(QStringLiteral("mvquelo.upg"), "01.02.03, 04:05:06\r\n");
    WriteSetupMarker(QStringLiteral("mvquelo"));
    EXPECT_EQ(dir.Read(QStringLiteral("mvquelo.upg")), QByteArray("01.02.03, 04:05:06\r\n"));

    // An empty marker counts as never written and is filled with the 20-byte line.
    dir.Write(QStringLiteral("mvquelo.upg"), QByteArray());
    WriteSetupMarker(QStringLiteral("mvquelo"));
    EXPECT_EQ(dir.Read(QStringLiteral("mvquelo.upg")).size(), 20);

    // An empty base name writes nothing, so no ".upg" appears.
    WriteSetupMarker(QString());
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral(".upg"))));
}

namespace {

// Writes the marker "mvquelo.upg" in the folder args[0]; 0 once it returned.
const testing_support::TChildEntryRegistrar markerWriter("setup-marker", [](const QStringList& args) {
    // The child changes to the given folder so the marker's relative name lands there.
    QDir::setCurrent(args.value(0));
    WriteSetupMarker(QStringLiteral("mvquelo"));
    // Reaching return 0 means WriteSetupMarker returned. A blocked write would keep the child from
    // exiting.
    return 0;
});

} // namespace

// A pipe a member put at the marker's name is neither written nor waited on.
TEST_F(SetupFixture, APipeAtTheMarkersNameNeverHoldsTheSetup)
{
    // The FIFO takes the marker's name, mvquelo.upg.
    const QByteArray pipe = QFile::encodeName(dir.File(QStringLiteral("mvquelo.upg")));
    // Opening a FIFO for writing with no reader blocks under POSIX, so the marker is written in a
    // child process whose run is limited.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0660), 0);
    // Exit status 0 within the limit shows the child neither hung nor failed on the pipe.
    EXPECT_EQ(testing_support::RunChild(QStringLiteral("setup-marker"), {dir.Path()}, 20000), 0)
        << "the setup was held up by the pipe";
    struct stat st {};
    // lstat does not follow links, so this sees what now stands at the name.
    ASSERT_EQ(::lstat(pipe.constData(), &st), 0);
    // Still a FIFO: the marker did not replace or remove it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SetupFixture, FirstRunShortcutsGoEverywhereInTheTreeOthersStay)
{
    // Root of the shortcut tree handed to DeleteFirstRunShortcuts.
    const QString programs = dir.Path() + QStringLiteral("apps/");
    QDir().mkpath(programs + QStringLiteral("Mivo/Quelo"));
    // Two first-run shortcuts at different depths, plus two other files that must stay.
    const QStringList files = {QStringLiteral("apps/Mivo/Quelo/První spuštění.desktop"),
                               QStringLiteral("apps/Mivo/Quelo/MVQuelo.desktop"),
                               QStringLiteral("apps/Mivo/První spuštění.desktop"),
                               QStringLiteral("apps/Jiný.desktop")};
    for (const QString& f : files)
        dir.Write(f, "[Desktop Entry]\n");
    // Every file with the first-run name is removed at any depth; other files are kept.
    DeleteFirstRunShortcuts(programs);
    EXPECT_FALSE(QFile::exists(dir.File(files[0])));
    EXPECT_TRUE(QFile::exists(dir.File(files[1])));
    EXPECT_FALSE(QFile::exists(dir.File(files[2])));
    EXPECT_TRUE(QFile::exists(dir.File(files[3])));
    // An empty folder is accepted and nothing happens.
    DeleteFirstRunShortcuts(QString()); // nothing, no failure
}

TEST_F(SetupFixture, KeyChainGoesUpToTheMakerWhileNothingElseIsLeft)
{
    // A second product under the same maker keeps the maker key alive.
    const QString sklad = MakerKeyPath + QStringLiteral("Mivo Sklad\\2019");
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
    WriteKey(sklad, QStringLiteral("/opt/sklad"), QStringLiteral("ACME"));
    // A key outside the maker path that must survive every deletion.
    WriteKey(QStringLiteral("\\Software\\Other"), QString(), QString());

    // Deleting the version removes "Mivo Quelo" too, since it became empty. The maker key stays
    // because Sklad is still below it.
    DeleteInstallerKeyChain(QueloKey);
    EXPECT_FALSE(KeyExists(MakerKeyPath + QStringLiteral("Mivo Quelo")));
    EXPECT_TRUE(KeyExists(sklad));

    // With Sklad gone, nothing is left under the maker, so the maker key goes as well.
    DeleteInstallerKeyChain(sklad);
    EXPECT_FALSE(KeyExists(MakerKeyPath));
    // The chain stops before any parent that still holds another key.
    EXPECT_TRUE(KeyExists(QStringLiteral("\\Software\\Other")));

    // A second call on an already deleted key does nothing and raises nothing.
    DeleteInstallerKeyChain(QueloKey); // nothing left to delete: no failure
    // "\Software" still holds Other, so it stays.
    EXPECT_TRUE(KeyExists(QStringLiteral("\\Software")));
}

TEST_F(SetupFixture, KeyChainStopsAtAParentThatStillHoldsAnotherVersion)
{
    // Another version under the same product key.
    const QString older = MakerKeyPath + QStringLiteral("Mivo Quelo\\5.30");
    WriteKey(QueloKey, QStringLiteral("/opt/mivo"), QStringLiteral("ACME"));
    WriteKey(older, QStringLiteral("/opt/old"), QStringLiteral("ACME"));
    // Only the 5.40 key goes; "Mivo Quelo" stays because it still holds 5.30.
    DeleteInstallerKeyChain(QueloKey);
    EXPECT_FALSE(KeyExists(QueloKey));
    EXPECT_TRUE(KeyExists(older));
}

// Permission bits of a path, including the setuid, setgid and sticky bits. lstat does not follow a
// symbolic link.
mode_t ModeOf(const QString& path)
{
    // Zeroed so that a path that cannot be read gives mode 0.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // 07777 keeps the permission bits and drops the file type.
    return st.st_mode & 07777;
}

TEST_F(SetupFixture, DataFoldersOpenToTheGroupProgramFolderStays)
{
    // Program folder holding the program itself and its data folder.
    const QString program = dir.Path() + QStringLiteral("prog/");
    const QString data = program + QStringLiteral("Data/");
    QDir().mkpath(data + QStringLiteral("sub"));
    dir.Write(QStringLiteral("prog/mvquelo"), "x");
    dir.Write(QStringLiteral("prog/Data/a.txt"), "x");
    dir.Write(QStringLiteral("prog/Data/sub/.hidden"), "x");
    ::chmod(QFile::encodeName(program).constData(), 0755);
    ::chmod(QFile::encodeName(program + QStringLiteral("mvquelo")).constData(), 0755);
    ::chmod(QFile::encodeName(data).constData(), 0755);
    ::chmod(QFile::encodeName(data + QStringLiteral("a.txt")).constData(), 0646);
    ::chmod(QFile::encodeName(data + QStringLiteral("sub/.hidden")).constData(), 0600);

    QByteArray config = NewConfigRecord();
    // PutField writes a field into the record by its identifier, padded to the given width of 60.
    PutField(config, base::CfProgramDir, 60, program);
    PutField(config, base::CfDataDir, 60, data);
    // The report folder equals the program folder, so it is treated as a program folder and left
    // as it is.
    PutField(config, base::CfReportDir, 60, program); // a folder holding the program is left alone
    // A folder that does not exist is passed over without stopping the others.
    PutField(config, base::CfWorkDir, 60, dir.Path() + QStringLiteral("missing/"));
    GrantFolderRights(config);

    // The data folder becomes 02770: setgid, so new files take the folder's group; full rights for
    // owner and group; none for others.
    EXPECT_EQ(ModeOf(data), mode_t(02770));
    // The mask checks only the setgid, group and other bits of the subfolder.
    EXPECT_EQ(ModeOf(data + QStringLiteral("sub")) & 02077, mode_t(02070));
    // 0646 becomes 0660: the group may write, and others lose all access.
    EXPECT_EQ(ModeOf(data + QStringLiteral("a.txt")), mode_t(0660)); // never open to others
    // The file with no group rights keeps 0600.
    EXPECT_EQ(ModeOf(data + QStringLiteral("sub/.hidden")), mode_t(0600));
    // Program folder and program keep 0755.
    EXPECT_EQ(ModeOf(program), mode_t(0755));
    EXPECT_EQ(ModeOf(program + QStringLiteral("mvquelo")), mode_t(0755));
}

// A file that names programs or folders and that the group could write is
// never closed afterwards (a member may have written it, or keep it open):
// it is left as it is and named. What the group cannot write needs nothing.
TEST_F(SetupFixture, FilesThatNameProgramsOrFoldersOpenToTheGroupAreNamedNotClosed)
{
    // Files in the program folder with modes that do or do not let the group write.
    const QString program = dir.Path() + QStringLiteral("prog/");
    QDir().mkpath(program);
    const struct {
        const char* name;
        mode_t mode;
        bool named;
    } rows[] = {
        {"mvquelo.mnu", 0660, true},
        {"SERVIS.MNU", 0666, true}, // a submenu file
        {"vyrobce.ini", 0664, true},
        {"config.txt", 0660, true}, // the installation's folders
        {"configp.txt", 0646, true},
        {"MVQuelo.ini", 0660, false}, // the parameters stay the group's
        {"closed.mnu", 0640, false},
        {"private.mnu", 0600, false},
    };
    for (const auto& row : rows) {
        dir.Write(QStringLiteral("prog/") + QLatin1String(row.name), "x");
        ::chmod(QFile::encodeName(program + QLatin1String(row.name)).constData(), row.mode);
    }
    QByteArray config = NewConfigRecord();
    PutField(config, base::CfProgramDir, 60, program);
    // GrantFolderRights returns its messages as a list; each named file appears as its full path
    // in quotes.
    const QString left = GrantFolderRights(config).join(QLatin1Char('\n'));
    for (const auto& row : rows) {
        // No mode changes in either case: named files are reported, not closed.
        EXPECT_EQ(ModeOf(program + QLatin1String(row.name)), row.mode) << row.name;
        EXPECT_EQ(left.contains(QLatin1Char('"') + program + QLatin1String(row.name) + QLatin1Char('"')), row.named)
            << row.name << "\n" << left.toStdString();
    }
}

TEST_F(SetupFixture, OkLeavesTheConfigurationToTheInstallerAndTheGroupReadingIt)
{
    // Path is the program folder itself, so the files written on OK are the ones checked here.
    WriteKey(QueloKey, dir.Path(), QStringLiteral("ACME"));
    Start();
    run.programsFolder.clear();
    ASSERT_TRUE(run.RunOk(QStringLiteral("ACME")));
    for (const QString& name : {ConfigFileName, ProductFileName})
        EXPECT_EQ(ModeOf(dir.Path() + name), mode_t(0640)) << name.toStdString();
    // The program folder field receives the installer's path as 8-bit file-name bytes padded to
    // 60.
    EXPECT_EQ(dir.Read(ConfigFileName).mid(50, 60), QFile::encodeName(dir.Path()).leftJustified(60, ' '));
}

TEST_F(SetupFixture, OkNamesAFileItLeftAsItWasBecauseOfASecondLink)
{
    WriteKey(QueloKey, dir.Path(), QStringLiteral("ACME"));
    // Parameters file open to the group, which is kept as it is.
    dir.Write(QStringLiteral("MVQuelo.ini"), "[Parametry]\r\n");
    ::chmod(QFile::encodeName(dir.File(QStringLiteral("MVQuelo.ini"))).constData(), 0660);
    // a member's second name for the parameters, as a menu file
    ASSERT_EQ(::link(QFile::encodeName(dir.File(QStringLiteral("MVQuelo.ini"))).constData(),
                     QFile::encodeName(dir.File(QStringLiteral("x.mnu"))).constData()),
              0);
    Start();
    run.programsFolder.clear();
    ASSERT_TRUE(run.RunOk(QStringLiteral("ACME")));
    // The shared inode keeps 0660: closing it through the menu name would also close the
    // parameters.
    EXPECT_EQ(ModeOf(dir.File(QStringLiteral("MVQuelo.ini"))), mode_t(0660));
    ASSERT_EQ(ui.boxes.size(), 2u);
    // The first box is the rights box, which names the linked menu file; the final box follows.
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Práva ke složkám"));
    EXPECT_TRUE(ui.boxes[0].text.contains(QLatin1Char('"') + dir.File(QStringLiteral("x.mnu")) + QLatin1Char('"')))
        << ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[1].caption, QStringLiteral("Konfigurace dokončena"));
}

// ---- the window

TEST_F(SetupFixture, WindowWithoutAProductNeverOpens)
{
    // A wrong letter ends the program in the constructor, before any file or box.
    EXPECT_THROW(TForm1 form({QStringLiteral("a")}), TProgramEnded);
    EXPECT_TRUE(QDir(dir.Path()).isEmpty());
    EXPECT_TRUE(ui.boxes.empty());
}

// Every fatal end of the window shows its own box and no other: the exit
// procedure that reports run-time errors stays silent after it.
TEST_F(SetupFixture, EveryFatalEndShowsOneBox)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> arrange;
        const char* firstLine;
    };
    // Cases: no key, a path of "/opt/" plus 43 characters (48 in all, one over the limit), and a
    // folder at the product file's name that cannot be written.
    const Case cases[] = {
        {"installer key gone", [](const QString&) {}, "Nebyla provedena instalace systému instalačním programem."},
        {"path of 48 characters",
         [this](const QString&) { WriteKey(QueloKey, QStringLiteral("/opt/") + QString(43, QLatin1Char('m')), QStringLiteral("ACME")); },
         "Cesta k programu je příliš dlouhá. Maximální délka"},
        {"program folder not writable",
         [this](const QString& folder) {
             WriteKey(QueloKey, QStringLiteral("/opt/Mivo"), QStringLiteral("ACME"));
             // a folder at the product file's name: even root cannot write it
             ASSERT_TRUE(QDir(folder).mkpath(ProductFileName + QStringLiteral("/busy")));
         },
         "Soubor \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder each case, so one case's arrangement cannot affect the next.
        TTempDir folder; // the program folder of this attempt
        ui.boxes.clear();
        c.arrange(folder.Path());
        // Engine and exit procedure are set up as a real start does, so a second box from RaExit
        // would show up in ui.boxes.
        base::InitializeEngine();
        platform::AddExitProc(&base::RaExit);
        int exitCode = 0;
        try {
            // Construction must throw; reaching the next line means the window would have opened.
            TForm1 form({QStringLiteral("A")});
            ADD_FAILURE() << "the window opened";
        } catch (const TProgramEnded& ended) {
            exitCode = ended.exitCode;
        }
        // A fatal end always carries a non-zero exit code.
        EXPECT_NE(exitCode, 0);
        ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text.toStdString();
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
        EXPECT_TRUE(ui.boxes[0].text.startsWith(QString::fromUtf8(c.firstLine))) << ui.boxes[0].text.toStdString();
        // Every fatal text ends with the same closing sentence, trailing blank included.
        EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("Končím program. ")));
        // A simulated end must not leave the engine's ending state set for the next case.
        EXPECT_FALSE(base::ProgramEnding()) << "a simulated end leaves no ending state behind";
    }
}

TEST_F(SetupFixture, WindowStaysUntilOkHasFinished)
{
    WriteKey(QueloKey, QStringLiteral("/opt/Mivo"), QStringLiteral("ACME"));
    TForm1 form({QStringLiteral("A")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Nastavení systému před prvním spuštěním"));
    // The company comes from the key and is shown but cannot be edited.
    EXPECT_EQ(form.Firma->Text(), QStringLiteral("ACME"));
    EXPECT_FALSE(form.Firma->isEnabled());
    // The data folder is derived from the key's path, with capitals as typed there.
    EXPECT_EQ(form.ADat->Text(), QStringLiteral("/opt/Mivo/Data/")); // as stored, no capitals
    // Edit limits match the record widths: 60 for folders and 15 for the printed name.
    EXPECT_EQ(form.ADat->MaxLength(), 60);
    EXPECT_EQ(form.FirTisk->MaxLength(), 15);
    // Activation moves the focus to the printed-name field even when another control held it.
    form.RBitBtn1->setFocus(); // activation moves the focus all the same
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(form.FirTisk->hasFocus());

    // close() is refused before OK, as are Escape and Alt+F4, so the window stays until OK.
    EXPECT_FALSE(form.close());
    QTest::keyClick(form.FirTisk, Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Run().done);

    form.FirTisk->SetText(QStringLiteral("ACME tisk"));
    // Enter in the last field presses OK, and the run completes.
    QTest::keyClick(form.FirTisk, Qt::Key_Return); // the last field's Enter presses OK
    EXPECT_TRUE(form.Run().done);
    EXPECT_FALSE(form.isVisible());
    // Only the final box is shown on success.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Konfigurace dokončena"));
    const QByteArray config = dir.Read(ConfigFileName);
    ASSERT_EQ(config.size(), 383);
    EXPECT_EQ(config.mid(366, 15), QByteArray("ACME tisk      "));
    EXPECT_EQ(config.mid(110, 60), QByteArray("/opt/Mivo/Data/").leftJustified(60, ' '));
}

TEST_F(SetupFixture, OkThatCannotWriteNamesTheFileAndTheWindowMayClose)
{
    WriteKey(QueloKey, QStringLiteral("/opt/Mivo"), QStringLiteral("ACME"));
    TForm1 form({QStringLiteral("A")});
    // a folder where the new configuration would go: even root cannot replace it
    ASSERT_TRUE(QFile::remove(dir.Path() + QLatin1Char('/') + ConfigFileName));
    ASSERT_TRUE(QDir(dir.Path()).mkpath(ConfigFileName + QStringLiteral("/busy")));
    // Clicking OK reports the write failure instead of throwing.
    QTest::mouseClick(form.RBitBtn1, Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    const QString text = ui.boxes[0].text;
    // The box names the file by its absolute path and gives the reason text with its error number.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Soubor \"") + QDir(dir.Path()).absoluteFilePath(ConfigFileName)
                                + QStringLiteral("\" nelze zapsat.\nDůvod: Přístup byl odepřen. (chyba 5)")))
        << text;
    EXPECT_FALSE(text.contains(QStringLiteral("I/O error")));
    // A failed OK leaves the run unfinished, but close() is now allowed.
    EXPECT_FALSE(form.Run().done);
    EXPECT_TRUE(form.close()) << "the operator may give up after a failed OK";
}

// The installer's key is spent only once OK has written the configuration:
// a run that ends before OK (its window closed, the program killed) or
// whose OK cannot write keeps it, and the next run sets the installation up
// instead of saying that the installer did not install.
TEST_F(SetupFixture, TheInstallerKeyStaysUntilOkHasWrittenTheConfiguration)
{
    WriteKey(QueloKey, QStringLiteral("/opt/Mivo"), QStringLiteral("ACME"));
    {
        TForm1 form({QStringLiteral("A")});
        form.show();
        // The product record (233 bytes) is already written when the window shows, while the key
        // is still there.
        EXPECT_EQ(dir.Read(ProductFileName).size(), 233) << "the product record is written before the window shows";
        EXPECT_TRUE(KeyExists(QueloKey));
    } // gone without OK
    // Destroying the window without OK keeps the key.
    EXPECT_TRUE(KeyExists(QueloKey));

    TForm1 form({QStringLiteral("A")});
    // The second run finds the key and its own product record, so no box is shown.
    EXPECT_TRUE(ui.boxes.empty()) << "the next run is told nothing";
    EXPECT_EQ(form.ADat->Text(), QStringLiteral("/opt/Mivo/Data/"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // an OK that cannot write the configuration
    QFile::remove(dir.File(ConfigFileName));
    // Same unwritable configuration as above, now reached through Enter.
    ASSERT_TRUE(QDir(dir.Path()).mkpath(ConfigFileName + QStringLiteral("/busy")));
    QTest::keyClick(form.FirTisk, Qt::Key_Return); // the last field's Enter presses OK
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_FALSE(form.Run().done);
    // A failed OK keeps the key for a later try.
    EXPECT_TRUE(KeyExists(QueloKey));
    // OK again once it can, in the window shown again
    ASSERT_TRUE(QDir(dir.File(ConfigFileName)).removeRecursively());
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.FirTisk->setFocus();
    QTest::keyClick(form.FirTisk, Qt::Key_Return); // the last field's Enter presses OK
    EXPECT_TRUE(form.Run().done);
    // Success writes the 383-byte record and only then deletes the key.
    EXPECT_EQ(dir.Read(ConfigFileName).size(), 383);
    EXPECT_FALSE(KeyExists(QueloKey));
}

TEST_F(SetupFixture, LabelsFitBeforeTheirFieldsAndPathsShowTheirStart)
{
    // "/opt/" plus 40 characters plus "/" is 46 characters, within the limit, so a long work
    // folder path follows.
    const QString longPath = QStringLiteral("/opt/") + QString(40, QLatin1Char('m')) + QLatin1Char('/');
    WriteKey(QueloKey, longPath, QStringLiteral("ACME"));
    TForm1 form({QStringLiteral("A")});
    const std::pair<ui::TRLabel*, ui::TRaEdit*> rows[] = {
        {form.RLabel1, form.Firma}, {form.RLabel7, form.FirTisk}, {form.RLabel2, form.AProg},
        {form.RLabel3, form.ADat},  {form.RLabel4, form.ASes},    {form.RLabel5, form.APrac},
        {form.RLabel6, form.AChyb}};
    // Each label's text must end before its field starts, and each field must fit inside the form.
    for (const auto& [label, field] : rows) {
        EXPECT_LT(label->x() + label->fontMetrics().horizontalAdvance(label->text()), field->x())
            << label->text();
        EXPECT_LE(field->x() + field->width(), form.width()) << label->text();
    }
    EXPECT_EQ(form.APrac->Text(), longPath + QStringLiteral("Pracovni/"));
    // Cursor at 0 keeps the start of a long path visible in the field.
    EXPECT_EQ(form.APrac->cursorPosition(), 0) << "the start of a long path is what shows";
    form.show();
    form.FirTisk->setFocus();
    // Insert must not add an insert-mode indicator; every status panel stays empty.
    QTest::keyClick(form.FirTisk, Qt::Key_Insert);
    for (int i = 0; i < form.RStatusBar1->PanelCount(); ++i)
        EXPECT_TRUE(form.RStatusBar1->Panel(i).Text.isEmpty()) << "no insert-mode panel on this form";
}

} // namespace
