#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaFields.h"
#include "base/RaKey.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaStation.h"
#include "base/RaTempFiles.h"
#include "base/RaWinVer.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/LogLines.h"
#include "support/OwnFamilyFont.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>

#include "platform/RFile.h"
#include "platform/RPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base;
using testing_support::FontOfItsOwnFamily;
using testing_support::OwnFamily;
using testing_support::TProgramEnded;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;
using testing_support::WriteZip;

namespace {

struct TConfigFields {
    QByteArray programDir;
    char codePage = 'W';
    char printerPlain = ' ';
    char localWork = ' ';
    char graphic = ' ';
    char printerCodePage = ' ';
    char station = ' ';
    QByteArray company = "Pohřební služba";
};

QByteArray ConfigRecord(const TConfigFields& f, const QString& root)
{
    QByteArray r(383, ' ');
    r.replace(0, 2, "MQ");
    const QByteArray company = ScrambleString(ToCp1250(QString::fromUtf8(f.company)).leftJustified(30, ' '));
    r.replace(10, 30, company);
    const QByteArray base = root.toUtf8();
    const QByteArray folders[] = {f.programDir.isNull() ? base : f.programDir, base + "Data/", base + "Sestavy/",
                                  base + "Pracovni/", base + "Chyby/"};
    for (int i = 0; i < 5; ++i)
        r.replace(50 + 60 * i, 60, folders[i].leftJustified(60, ' ', true));
    r[351] = f.codePage;
    r[360] = f.printerPlain;
    r[361] = f.localWork;
    r[363] = f.graphic;
    r[364] = f.station;
    r[365] = f.printerCodePage;
    r.replace(381, 2, "\r\n");
    return r;
}

class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* f : {"Data", "Sestavy", "Pracovni", "Chyby"})
            QDir(dir.Path()).mkdir(QString::fromLatin1(f));
        ResetFontsArchiveFlag();
        ForgetToldRefusals();
    }
    void WriteConfig(const TConfigFields& f) { dir.Write(QStringLiteral("config.txt"), ConfigRecord(f, dir.Path())); }

    TTempDir dir; // the program folder and the current folder
    TScriptedUi ui;
    TRestore<quint8> dataCodePage{DataCodePage};
    TRestore<quint8> printerCodePage{PrinterCodePage};
    TRestore<QString> programDir{CfgProgramDir};
    TRestore<QString> workDir{CfgWorkDir};
    TRestore<QString> printerConfigDir{PrinterConfigDir};
    TRestore<QString> controlFile{PrinterControlFile};
    TRestore<QString> portName{PrinterPortName};
    TRestore<QString> localWorkDir{LocalWorkDir};
    TRestore<QString> swapDir{EngineSwapDir};
};

} // namespace

TEST_F(ConfigTest, LoadsFoldersAndTheCompanyName)
{
    WriteConfig({});
    ReloadConfiguration();
    EXPECT_EQ(CfgProgramDir, dir.Path());
    EXPECT_EQ(CfgDataDir, dir.Path() + QStringLiteral("Data/"));
    EXPECT_EQ(CfgExportDir, dir.Path() + QStringLiteral("Sestavy/"));
    EXPECT_EQ(CfgWorkDir, dir.Path() + QStringLiteral("Pracovni/")); // no local work folder on this station
    EXPECT_EQ(CfgErrorDir, dir.Path() + QStringLiteral("Chyby/"));
    EXPECT_EQ(CfgCompanyName, QStringLiteral("Pohřební služba"));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ConfigTest, CodePageLetters)
{
    struct Row {
        char codePage, printerPlain, printerCodePage;
        int data, printer;
    } rows[] = {
        {'K', ' ', ' ', 5, 7},
        {'L', ' ', ' ', 6, 8},
        {'K', ' ', 'K', 5, 8},
        {'K', 'A', ' ', 5, 9},
        {'W', 'A', ' ', 0, 9},
        {'L', 'A', 'L', 6, 7}, // the printer's own letter wins over "without diacritics"
        {'W', ' ', ' ', 0, 0},
    };
    for (const Row& r : rows) {
        DataCodePage = 0;
        PrinterCodePage = 0;
        TConfigFields f;
        f.codePage = r.codePage;
        f.printerPlain = r.printerPlain;
        f.printerCodePage = r.printerCodePage;
        f.company = "Firma";
        WriteConfig(f);
        ConfigLoad();
        EXPECT_EQ(DataCodePage, r.data) << r.codePage << r.printerPlain << r.printerCodePage;
        EXPECT_EQ(PrinterCodePage, r.printer) << r.codePage << r.printerPlain << r.printerCodePage;
    }
}

TEST_F(ConfigTest, OldRecordIsWidenedInPlace)
{
    QByteArray old(233, ' ');
    // folders relative to the program folder, short enough for the old 30 characters
    const QByteArray folders[] = {"./", "Data/", "Sestavy/", "Pracovni/", "Chyby/"};
    for (int i = 0; i < 5; ++i)
        old.replace(50 + 30 * i, 30, folders[i].leftJustified(30, ' '));
    old.replace(231, 2, "\r\n");
    dir.Write(QStringLiteral("config.txt"), old);
    ConfigLoad();
    const QByteArray widened = dir.Read(QStringLiteral("config.txt"));
    ASSERT_EQ(widened.size(), 383);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(widened.mid(50 + 60 * i, 60), folders[i].leftJustified(60, ' ')) << i;
    EXPECT_TRUE(widened.endsWith("\r\n"));
    EXPECT_EQ(CfgDataDir, QStringLiteral("Data/"));
}

// The configuration as the record-file format allows it (a closing Ctrl-Z,
// the older layout of at most 233 bytes, scrambled) starts the program; a
// cut, random or empty file does not, with the data engine's message.
TEST_F(ConfigTest, WhatTheFormatAllowsLoadsADamagedConfigurationEndsTheProgram)
{
    // the older layout: folders of 30 characters from 50, relative to the program folder
    const auto older = [](int length) {
        QByteArray old(length, ' ');
        const QByteArray folders[] = {"./", "Data/", "Sestavy/", "Pracovni/", "Chyby/"};
        for (int i = 0; i < 5; ++i)
            old.replace(50 + 30 * i, folders[i].size(), folders[i]);
        old.replace(length - 2, 2, "\r\n");
        return old;
    };
    const auto scrambled = [](QByteArray bytes) {
        ScrambleFileBytes(bytes.data(), 1, bytes.size());
        return bytes;
    };
    QByteArray random(500, 0);
    quint32 seed = 75;
    for (char& c : random)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QByteArray today = ConfigRecord({}, dir.Path());
    const QString todaysData = dir.Path() + QStringLiteral("Data/");
    const struct {
        const char* what;
        QByteArray bytes;
        QString dataDir; // empty: the program ends
    } rows[] = {
        {"Ctrl-Z after the record", today + '\x1a', todaysData},
        {"scrambled with Ctrl-Z", scrambled(today + '\x1a'), todaysData},
        {"an older record", older(233), QStringLiteral("Data/")},
        {"an older record with Ctrl-Z", older(233) + '\x1a', QStringLiteral("Data/")},
        {"a shorter older record", older(190), QStringLiteral("Data/")},
        {"cut", today.left(300), QString()},
        {"cut after a record end", today + today.left(100), QString()},
        {"random", random, QString()},
        {"empty", QByteArray(), QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.boxes.clear();
        CfgDataDir.clear();
        dir.Write(QStringLiteral("config.txt"), row.bytes);
        if (row.dataDir.isEmpty()) {
            EXPECT_THROW(ConfigLoad(), TProgramEnded);
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Fatal -- soubor \"config.txt\" není datový!")))
                << ui.boxes[0].text.toStdString();
            EXPECT_EQ(dir.Read(QStringLiteral("config.txt")), row.bytes) << "a damaged file is left as it was";
            continue;
        }
        ConfigLoad();
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(CfgDataDir, row.dataDir);
        EXPECT_FALSE(IsZeroOrBlank(CfgProgramDir));
    }
}

// The configuration says where the programs work: one that a member could
// have made (while the installation had none, or by the group's writing)
// never starts the program, whoever runs it, and is named with its owner.
TEST_F(ConfigTest, AConfigurationThatIsNotTheInstallationsEndsTheProgramNamingIt)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    TTempDir elsewhere(false);
    const QByteArray good = ConfigRecord({}, dir.Path());
    const QString rootsFile = elsewhere.Write(QStringLiteral("root.txt"), good);
    const struct {
        const char* what;
        const char* name;
        std::function<void(const QString& path)> place;
        const char* owner;
        const char* why;
    } rows[] = {
        {"a member's file", "config.txt", [&](const QString& p) { Put(p, good, Member, 0640); }, "nobody",
         "patří jinému uživateli"},
        {"root's file the group may write", "config.txt", [&](const QString& p) { Put(p, good, 0, 0660); }, "root",
         "smí zapisovat skupina"},
        {"a member's link to root's file", "config.txt", [&](const QString& p) { PutLink(p, rootsFile, Member); },
         "nobody", "odkaz, který umístil jiný uživatel"},
        {"a member's pipe", "config.txt",
         [&](const QString& p) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0640), 0);
             Own(p, Member, 0);
         },
         "nobody", "Nejde o obyčejný soubor"},
        {"a second name of root's file", "config.txt",
         [&](const QString& p) {
             ASSERT_EQ(::link(QFile::encodeName(rootsFile).constData(), QFile::encodeName(p).constData()), 0);
         },
         "root", "další jméno"},
        {"a member's product file", "configp.txt",
         [&](const QString& p) { Put(p, QByteArray(231, ' ') + "\r\n", Member, 0640); }, "nobody",
         "patří jinému uživateli"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"config.txt", "configp.txt"})
            QFile::remove(dir.File(QString::fromLatin1(name)));
        if (QString::fromLatin1(row.name) != QStringLiteral("config.txt"))
            WriteConfig({});
        const QString path = dir.File(QString::fromLatin1(row.name));
        row.place(path);
        ui.boxes.clear();
        CfgProgramDir.clear();
        EXPECT_THROW(ConfigLoad(), TProgramEnded);
        ASSERT_EQ(ui.boxes.size(), 1u);
        const QString text = ui.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Konfigurace \"%1\" nepatří instalaci (vlastník %2)")
                                        .arg(path, QString::fromLatin1(row.owner))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.why))) << text.toStdString();
        // whom to ask: the user the programs belong to, by name
        struct stat program {};
        ASSERT_EQ(::stat("/proc/self/exe", &program), 0);
        const struct passwd* installer = ::getpwuid(program.st_uid);
        ASSERT_NE(installer, nullptr);
        EXPECT_TRUE(text.contains(QStringLiteral("Spusťte instalační program MivoPath jako uživatel %1, který")
                                      .arg(QString::fromLocal8Bit(installer->pw_name))))
            << text.toStdString();
        EXPECT_TRUE(CfgProgramDir.isEmpty()) << "nothing was taken from it";
    }
}

TEST_F(ConfigTest, MissingConfigurationEndsTheProgram)
{
    EXPECT_THROW(ConfigLoad(), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Fatal -- nenalezen soubor \"config.txt\"")));
}

TEST_F(ConfigTest, BlankProgramFolderEndsTheProgram)
{
    TConfigFields f;
    f.programDir = "";
    f.programDir.fill(' ', 1);
    WriteConfig(f);
    EXPECT_THROW(ConfigLoad(), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Systém nebyl řádně nainstalován\nSpusťte znovu instalační program")));
}

TEST_F(ConfigTest, PrinterSettingsTakeDefaultsAndTheSelectedEntry)
{
    WriteConfig({});
    PrinterPortName = QStringLiteral("LPT1");
    ReloadConfiguration(); // no "confprn.txt": the blank record
    EXPECT_EQ(PrinterPageLines, 65);
    EXPECT_EQ(PrinterEntryLines, 1);
    EXPECT_EQ(PrinterConfigDir, CfgProgramDir);

    QByteArray prn(233, ' ');
    prn.replace(48 + 20, 2, "72");
    prn.replace(48 + 22, 4, "LPT2");
    prn.replace(48 + 26, 12, QByteArray("tisk.txt").leftJustified(12));
    prn.replace(48 + 39, 2, " 3");
    prn[230] = '2';
    prn.replace(231, 2, "\r\n");
    dir.Write(QStringLiteral("confprn.txt"), prn);
    dir.Write(QStringLiteral("tisk.txt"), "<CR><LF>x<SP>y\r\nABC\r\n");
    ReloadConfiguration();
    EXPECT_EQ(PrinterPageLines, 72);
    EXPECT_EQ(PrinterPortName, QStringLiteral("LPT2"));
    EXPECT_EQ(PrinterPortIndex, 1);
    EXPECT_EQ(PrinterEntryLines, 3);
    EXPECT_EQ(PrinterControlFile, QStringLiteral("tisk.txt"));
    EXPECT_EQ(PrinterSequence[0], QByteArray("\r\nx y"));
    EXPECT_EQ(PrinterSequence[1], QByteArray("ABC"));
    EXPECT_EQ(PrinterSequence2Copy, QByteArray("ABC"));
    EXPECT_EQ(PrinterSequence[3], QByteArray("\x1bM")); // lines the file lacks keep their defaults
    EXPECT_EQ(PrinterSequence[8], QByteArray(1, char(12)));

    dir.Write(QStringLiteral("confprn.txt"), prn + '\x1a'); // the end-of-file mark of old files
    ReloadConfiguration();
    EXPECT_EQ(PrinterPageLines, 72);

    prn[230] = '7'; // outside 1 to 3: the first entry, not the end of every start
    dir.Write(QStringLiteral("confprn.txt"), prn);
    ReloadConfiguration();
    EXPECT_EQ(PrinterPageLines, 65);
    EXPECT_TRUE(ui.boxes.empty());

    dir.Write(QStringLiteral("confprn.txt"), prn + prn); // two records are ignored as a whole
    ReloadConfiguration();
    EXPECT_EQ(PrinterPageLines, 65);
}

namespace {

// A start's readings of the printer settings in the folder args[0] (its
// program folder): 0 when one message names args[1] with the reason
// args[2] (none at all when args[1] is empty) and the printer keeps its
// default page lines and control lines; 1 when what stood at a name was
// taken; 2 otherwise.
const testing_support::TChildEntryRegistrar printerStart("printer-settings-start", [](const QStringList& args) {
    QDir::setCurrent(args.value(0));
    TScriptedUi ui;
    ReloadConfiguration();
    ReloadConfiguration(); // as the start does: told once
    QString told;
    for (const auto& box : ui.boxes)
        told += box.text + QLatin1Char('\n');
    std::fprintf(stderr, "%s", qPrintable(told));
    for (const QByteArray& line : PrinterSequence)
        if (line.contains("TAJNE"))
            return 1;
    if (PrinterPageLines != 65)
        return 1;
    const bool named = args.value(1).isEmpty()
                           ? ui.boxes.empty()
                           : ui.boxes.size() == 1 && told.contains(QLatin1Char('"') + args.value(1) + QLatin1Char('"'))
                                 && told.contains(args.value(2));
    return named && PrinterSequence[1] == QByteArray(1, char(15)) ? 0 : 2;
});

} // namespace

// The printer's settings and control file are new names any member may
// make in the program folder: a pipe there, a member's link to another
// user's file, or settings that are no whole record, are refused with a
// message naming them at every start, which goes on with the printer's
// defaults and is never held up nor ended.
TEST_F(ConfigTest, APipeAMembersLinkOrDamagedSettingsForThePrinterAreRefusedAtStart)
{
    WriteConfig({});
    TTempDir own(false);
    const QString secret = own.Write(QStringLiteral("tajne.txt"), "TAJNE\r\nTAJNE\r\n");
    QByteArray prn(233, ' ');
    prn.replace(26, 12, QByteArray("tisk.txt").leftJustified(12));
    prn[230] = '1';
    prn.replace(231, 2, "\r\n");
    // settings that would give 72 lines and the control file "tisk.txt" if they were taken
    QByteArray taken = prn;
    taken.replace(20, 2, "72");
    const QString pipeReason = platform::SystemErrorText(platform::ErrNotPlainFile);
    const QString linkReason = QStringLiteral("odkaz, který umístil jiný uživatel");
    const QString recordReason = QStringLiteral("Soubor není záznamový (délka věty neodpovídá).");
    enum TKind { Pipe, MembersLink, Bytes };
    const struct {
        const char* what;
        const char* name;  // what stands at it
        TKind kind;
        bool settings;     // a "confprn.txt" naming "tisk.txt"
        QString reason;    // empty: nothing is told
        QByteArray bytes;  // of a Bytes file
    } rows[] = {
        {"a pipe at the control file's name", "rapresc.txt", Pipe, false, pipeReason, {}},
        {"a member's link at the control file's name", "rapresc.txt", MembersLink, false, linkReason, {}},
        {"a pipe at the control file the settings name", "tisk.txt", Pipe, true, pipeReason, {}},
        {"a pipe at the settings' name", "confprn.txt", Pipe, false, pipeReason, {}},
        {"settings cut before their line end", "confprn.txt", Bytes, false, recordReason, taken.left(231)},
        {"settings cut within their line end", "confprn.txt", Bytes, false, recordReason, taken.left(232)},
        {"settings of a record a byte longer", "confprn.txt", Bytes, false, recordReason,
         taken.left(231) + " \r\n"},
        {"settings of a record's length without a line end", "confprn.txt", Bytes, false, recordReason,
         taken.left(231) + "  "},
        {"settings of short records", "confprn.txt", Bytes, false, recordReason, taken.left(98) + "\r\n"},
        {"settings far larger than a record", "confprn.txt", Bytes, false,
         QStringLiteral("Soubor je větší než 64 kB."), QByteArray(70000, ' ')},
        {"empty settings: the defaults, as ever, without a word", "confprn.txt", Bytes, false, QString(), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"rapresc.txt", "tisk.txt", "confprn.txt"})
            QFile::remove(dir.File(QString::fromLatin1(name)));
        if (row.settings)
            dir.Write(QStringLiteral("confprn.txt"), prn);
        const QByteArray path = QFile::encodeName(dir.File(QString::fromLatin1(row.name)));
        if (row.kind == Pipe) {
            ASSERT_EQ(::mkfifo(path.constData(), 0660), 0);
        } else if (row.kind == Bytes) {
            dir.Write(QString::fromLatin1(row.name), row.bytes);
            dir.Write(QStringLiteral("tisk.txt"), "TAJNE\r\nTAJNE\r\n");
        } else {
            if (::geteuid() != 0)
                continue; // needs root to give the link another owner
            ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), path.constData()), 0);
            ASSERT_EQ(::lchown(path.constData(), 65534, 65534), 0);
        }
        const QString named = row.reason.isEmpty() ? QString() : dir.File(QString::fromLatin1(row.name));
        const int status = testing_support::RunChild(QStringLiteral("printer-settings-start"),
                                                     {dir.Path(), named, row.reason}, 20000);
        EXPECT_EQ(status, 0) << (status == -1 ? "the start was held up or ended"
                                 : status == 1 ? "the file was read"
                                               : "");
    }
}

TEST_F(ConfigTest, PageLinesThatAreNoCountGive65)
{
    WriteConfig({});
    const struct {
        const char* field;
        int lines;
    } rows[] = {{"  ", 65}, {"00", 65}, {" 0", 65}, {"xy", 65}, {"-5", 65}, {"7a", 65}, {" 7", 7}, {"80", 80}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        QByteArray prn(233, ' ');
        prn.replace(20, 2, row.field);
        prn.replace(231, 2, "\r\n");
        dir.Write(QStringLiteral("confprn.txt"), prn);
        ReloadConfiguration();
        EXPECT_EQ(PrinterPageLines, row.lines);
    }
}

TEST_F(ConfigTest, PrinterMarkerNamesTheWorkRootFolder)
{
    WriteConfig({});
    dir.Write(QStringLiteral("X1.pr_"), "");
    ReloadConfiguration();
    EXPECT_EQ(PrinterConfigDir, CfgProgramDir); // C:\MIVOPRAC\X1\ does not exist
    QDir().mkpath(platform::LocalWorkRoot() + QStringLiteral("X1"));
    ReloadConfiguration();
    EXPECT_EQ(PrinterConfigDir, QStringLiteral("C:/MIVOPRAC/X1/"));
    QDir(platform::LocalWorkRoot() + QStringLiteral("X1")).removeRecursively();
}

TEST_F(ConfigTest, FontsArchiveIsUnpackedOncePerRun)
{
    WriteConfig({});
    WriteZip(dir.File(QStringLiteral("fonts.zip")), {{"a.txt", "first"}});
    ReloadConfiguration();
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));
    EXPECT_EQ(dir.Read(QStringLiteral("FONTS/a.txt")), QByteArray("first"));

    WriteZip(dir.File(QStringLiteral("fonts.zip")), {{"b.txt", "second"}});
    ReloadConfiguration(); // not looked for again in this run
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("FONTS/b.txt"))));
}

// What an unpacking of the fonts archive killed midway left in "FONTS" goes
// at the program's next start, in its folders too.
TEST_F(ConfigTest, WhatAKilledUnpackingOfTheFontsLeftGoesAtTheStart)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString left = QStringLiteral("FONTS/Podslozka/.unzip-ABCDEFGH~%1@%2.tmp")
                             .arg(ended.processId())
                             .arg(TempOwnerTag().section(QLatin1Char('@'), 1));
    QDir().mkpath(dir.File(QStringLiteral("FONTS/Podslozka")));
    dir.Write(left, "půl písma");
    WriteConfig({});
    ReloadConfiguration();
    EXPECT_FALSE(QFile::exists(dir.File(left)));
}

TEST_F(ConfigTest, HostileOrDamagedFontsArchiveIsRefusedAndKept)
{
    WriteConfig({});
    WriteZip(dir.File(QStringLiteral("fonts.zip")), {{"ok.txt", "x"}, {"../evil.txt", "y"}});
    ReloadConfiguration();
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("FONTS/ok.txt")))); // nothing of a refused archive
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));

    ResetFontsArchiveFlag();
    dir.Write(QStringLiteral("fonts.zip"), "not a zip archive");
    ReloadConfiguration();
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));
    EXPECT_TRUE(ui.boxes.empty());
}

// A font cut short inside the archive (its headers intact) is not put in
// "FONTS": the font that stood there stays, so does the archive, and the
// error log says which member and why.
TEST_F(ConfigTest, AFontsArchiveWithAMemberCutShortIsKeptAndLogged)
{
    WriteConfig({});
    const QByteArray font(100000, 'f');
    dir.Write(QStringLiteral("fonts.zip"),
              testing_support::PackedArchive({{"pismo.ttf", testing_support::RawDeflate(font.left(1000)), 8,
                                               quint32(font.size()), testing_support::Crc32(font)}}));
    QDir().mkpath(dir.File(QStringLiteral("FONTS")));
    dir.Write(QStringLiteral("FONTS/pismo.ttf"), "stare pismo");
    ReloadConfiguration();
    EXPECT_EQ(dir.Read(QStringLiteral("FONTS/pismo.ttf")), QByteArray("stare pismo"));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));
    EXPECT_TRUE(ui.boxes.empty());
    const QStringList log = testing_support::LogLines(dir.File(QStringLiteral("Raexitw.err")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Archiv písem \"%1fonts.zip\" nebyl rozbalen, zůstává na místě: položka "
                                            "\"pismo.ttf\": archiv obsahuje jen 1000 z jejích 100000 bajtů (archiv je "
                                            "neúplný nebo poškozený).")
                                 .arg(dir.Path())))
        << log.join(QLatin1Char('\n')).toStdString();
}

namespace {

// The fonts of the program folder args[0] installed as the start installs
// them, then the font file "pismo.ttf" replaced by a pipe, and the font
// used: 0 when it served; 2 when it was not registered; 3 when it did not
// serve. A pipe opened for reading holds the process up.
const testing_support::TChildEntryRegistrar fontsStart("fonts-start", [](const QStringList& args) {
    CfgProgramDir = args.value(0);
    ResetFontsArchiveFlag();
    InstallFontsArchive();
    if (!QFontDatabase::families().contains(OwnFamily))
        return 2;
    const QByteArray font = QFile::encodeName(args.value(0) + QStringLiteral("FONTS/pismo.ttf"));
    const QByteArray pipe = QFile::encodeName(args.value(0) + QStringLiteral("FONTS/.roura"));
    if (::mkfifo(pipe.constData(), 0660) != 0 || ::rename(pipe.constData(), font.constData()) != 0)
        return 101;
    QFont used(OwnFamily);
    used.setPixelSize(40);
    const QFontMetricsF metrics(used);
    const bool served = metrics.horizontalAdvance(QStringLiteral("Pohřeb")) > 0 && metrics.leading() >= 0
                        && QFontInfo(used).family() == OwnFamily;
    return served ? 0 : 3;
});

} // namespace

// The fonts folder is the installation's, but a member may place files in
// it: each font is read once, by the link rule, and served from what was
// read, so a pipe there, or put at a font's name once it was read, never
// holds the start or the printing up.
TEST_F(ConfigTest, FontsAreServedFromWhatWasReadOnceAndNeverOpenedAgain)
{
    const QByteArray font = FontOfItsOwnFamily();
    if (font.isEmpty())
        GTEST_SKIP() << "no Liberation Serif on this system";
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("FONTS")));
    dir.Write(QStringLiteral("FONTS/pismo.ttf"), font);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QStringLiteral("FONTS/a-roura.ttf"))).constData(), 0660), 0);
    const int status = testing_support::RunChild(QStringLiteral("fonts-start"), {dir.Path()}, 20000);
    EXPECT_EQ(status, 0) << (status == -1 ? "a pipe was opened" : status == 2 ? "the font was not registered" : "");
}

TEST_F(ConfigTest, TheLocalWorkFolderReplacesTheWorkFolderOnlyWhenAskedAndUsable)
{
    const QString local = platform::LocalWorkRoot() + QStringLiteral("PRACOVNI");
    const QString work = dir.Path() + QStringLiteral("Pracovni/");
    EngineSwapDir = QStringLiteral("swap/");

    TConfigFields asked;
    asked.localWork = 'A';
    WriteConfig(asked); // asked, but the station has no such folder
    ReloadConfiguration();
    EXPECT_EQ(LocalWorkDir, work);
    EXPECT_EQ(CfgWorkDir, work);
    EXPECT_EQ(EngineSwapDir, QStringLiteral("swap/"));

    ASSERT_TRUE(QDir().mkpath(local));
    WriteConfig({}); // the folder exists, but the record does not ask for it
    ReloadConfiguration();
    EXPECT_EQ(LocalWorkDir, QStringLiteral("C:/MIVOPRAC/PRACOVNI/"));
    EXPECT_EQ(CfgWorkDir, work);

    WriteConfig(asked);
    ReloadConfiguration();
    EXPECT_EQ(CfgWorkDir, QStringLiteral("C:/MIVOPRAC/PRACOVNI/"));
    EXPECT_EQ(EngineSwapDir, CfgWorkDir);
    QDir(local).removeRecursively();
}

TEST_F(ConfigTest, TheStationRecordReplacesFoldersPrinterFilesAndCodePage)
{
    // one network card in a fake /sys gives the station address
    TTempDir sys(false);
    QDir().mkpath(sys.File(QStringLiteral("class/net/eth0/device")));
    sys.Write(QStringLiteral("class/net/eth0/address"), "f0:de:f1:00:00:02\n");
    sys.Write(QStringLiteral("class/net/eth0/type"), "1\n");
    SetSysfsRoot(sys.Path());
    ForgetStationIdentity();
    ASSERT_EQ(GetStationAddressText(), QStringLiteral("F0DEF1000002"));

    QDir(dir.Path()).mkdir(QStringLiteral("Tiskarny"));
    const auto station = [&](const QByteArray& address, const QByteArray& work, const QByteArray& swap,
                             const QByteArray& printerFolder, char codePage) {
        QByteArray r(381, ' ');
        r.replace(SfAddress, 12, address);
        r.replace(SfWorkDir, work.size(), work);
        r.replace(SfSwapDir, swap.size(), swap);
        r.replace(SfPrinterFile, 8, "moje.txt");
        r.replace(SfPrinterConfigDir, printerFolder.size(), printerFolder);
        r[SfPrinterCodePage] = codePage;
        return r + "\r\n";
    };
    const QByteArray printers = (dir.Path() + QStringLiteral("Tiskarny/")).toUtf8();
    const QByteArray stationWork = (dir.Path() + QStringLiteral("Stanice/prace")).toUtf8();
    dir.Write(QStringLiteral("nconfig.txt"), station("000000000001", "/jina/", "", "", 'N')
                                                 + station("F0DEF1000002", stationWork, "", printers, 'A'));
    TConfigFields fields;
    fields.codePage = 'K';
    fields.station = 'A';
    WriteConfig(fields);
    EngineSwapDir = QStringLiteral("swap/");
    ReloadConfiguration();
    EXPECT_EQ(CfgWorkDir, QString::fromUtf8(stationWork) + QLatin1Char('/'));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(EngineSwapDir, QStringLiteral("swap/")) << "a blank field changes nothing";
    EXPECT_EQ(LocalWorkDir, dir.Path() + QStringLiteral("Pracovni/"));
    EXPECT_EQ(PrinterCodePage, 0) << "'A': no conversion for the printer";
    EXPECT_EQ(PrinterControlFile, QStringLiteral("moje.txt"));
    EXPECT_EQ(PrinterConfigDir, dir.Path() + QStringLiteral("Tiskarny/"));

    // the station file is the group's: a folder it names outside the
    // installation's is refused, naming the file and the entry
    const struct {
        QByteArray work, swap, printerFolder;
        const char* entry;
    } outside[] = {
        {"/root/", "", printers, "pracovní složka stanice"},
        {stationWork + "/../../..", "", printers, "pracovní složka stanice"},
        {stationWork, "/etc/", printers, "odkládací složka stanice"},
        {stationWork, "", "/home/", "složka nastavení tiskárny"},
    };
    for (const auto& row : outside) {
        ui.boxes.clear();
        EngineSwapDir = QStringLiteral("swap/");
        dir.Write(QStringLiteral("nconfig.txt"), station("F0DEF1000002", row.work, row.swap, row.printerFolder, 'A'));
        ReloadConfiguration();
        EXPECT_TRUE(CfgWorkDir.startsWith(dir.Path())) << row.entry;
        EXPECT_EQ(EngineSwapDir, QStringLiteral("swap/")) << row.entry;
        EXPECT_TRUE(PrinterConfigDir.startsWith(dir.Path())) << row.entry;
        ASSERT_EQ(ui.boxes.size(), 1u) << row.entry;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("\"nconfig.txt\", ") + QString::fromUtf8(row.entry)))
            << ui.boxes[0].text;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("vede mimo složky instalace"))) << ui.boxes[0].text;
    }

    // a folder the programs write, create or clean in is never the program
    // folder (here also the current folder) nor one that holds it; the
    // printer files may stand there, as they do when the record names none
    const QByteArray program = dir.Path().toUtf8();
    const struct {
        int offset;
        const char* entry;
    } written[] = {
        {SfWorkDir, "pracovní složka stanice"},
        {SfSwapDir, "odkládací složka stanice"},
        {SfLocalWorkDir, "místní pracovní složka stanice"},
    };
    for (const auto& row : written) {
        ui.boxes.clear();
        EngineSwapDir = QStringLiteral("swap/");
        QByteArray record = station("F0DEF1000002", stationWork, "", program, 'A');
        record.replace(row.offset, 60, program.leftJustified(60, ' '));
        dir.Write(QStringLiteral("nconfig.txt"), record);
        ReloadConfiguration();
        EXPECT_EQ(CfgWorkDir, row.offset == SfWorkDir ? dir.Path() + QStringLiteral("Pracovni/")
                                                      : QString::fromUtf8(stationWork) + QLatin1Char('/'))
            << row.entry;
        EXPECT_EQ(EngineSwapDir, QStringLiteral("swap/")) << row.entry;
        EXPECT_NE(LocalWorkDir, dir.Path()) << row.entry;
        EXPECT_EQ(PrinterConfigDir, dir.Path()) << row.entry;
        ASSERT_EQ(ui.boxes.size(), 1u) << row.entry;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("\"nconfig.txt\", ") + QString::fromUtf8(row.entry)
                                              + QStringLiteral(": cesta \"") + dir.Path()
                                              + QStringLiteral("\" vede do složky programu")))
            << ui.boxes[0].text;
    }
    // the configuration is read again around every command: told once a run
    ui.boxes.clear();
    ReloadConfiguration();
    EXPECT_TRUE(ui.boxes.empty());

    fields.station = ' ';
    WriteConfig(fields); // the record does not ask for the station's own settings
    ReloadConfiguration();
    EXPECT_EQ(CfgWorkDir, dir.Path() + QStringLiteral("Pracovni/"));
    EXPECT_EQ(PrinterCodePage, 7);

    SetSysfsRoot(QString());
    ForgetStationIdentity();
}

// A fonts archive whose end counts fewer members than its list holds puts
// nothing in "FONTS", stays, and the error log says what is damaged.
TEST_F(ConfigTest, AFontsArchiveWithADamagedListIsKeptAndLogged)
{
    WriteConfig({});
    QByteArray zip = testing_support::PackedArchive(
        {testing_support::PackedMember("a.ttf", "prvni"), testing_support::PackedMember("b.ttf", "druhe")});
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    zip[end + 8] = 1;
    zip[end + 10] = 1;
    dir.Write(QStringLiteral("fonts.zip"), zip);
    ReloadConfiguration();
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("FONTS/a.ttf"))));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("fonts.zip"))));
    EXPECT_TRUE(ui.boxes.empty());
    const QStringList log = testing_support::LogLines(dir.File(QStringLiteral("Raexitw.err")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Archiv písem \"%1fonts.zip\" nebyl rozbalen, zůstává na místě: seznam "
                                            "položek archivu je poškozený: obsahuje víc položek než 1, které uvádí "
                                            "konec archivu (za položkou \"a.ttf\").")
                                 .arg(dir.Path())))
        << log.join(QLatin1Char('\n')).toStdString();
}
