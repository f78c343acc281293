/*
 * Drives the text-printer settings window TfrmZvCnfTisk and its helper functions through temporary
 * program and config folders, comparing the fixed-width files it reads and writes byte for byte.
 * Small builders make a 383-byte model record, a 48-byte printer entry and a 233-byte settings
 * record, so expected files can be written out in full. The fixture points the folder globals, the
 * control-file name and the browse folder at the temp dirs, and TRestore members put them back
 * afterwards. TScriptedUi captures message boxes and supplies scripted answers. The test-page
 * fixtures print through a pty-mapped port or a private CUPS queue, then check the page and that
 * the printer globals come back.
 */
#include "notice/QlPrinterSettings.h"
#include "notice/QlHelpers.h"

#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaSysUtil.h"
#include "browse/FrmuBrow.h"
#include "browse/RaDgBrow.h"
#include "browse/RaLnkUtl.h"
#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "platform/RPortMap.h"
#include "report/print/RaPorts.h"
#include "report/print/RaPrnMode.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "base/RaCodePage.h"
#include "ui/RaPanels.h"
#include "platform/RFile.h"
#include "platform/RSharedFile.h"
#include "platform/RUiService.h"
#include "base/RaShared.h"

#include "report/print/PrintFixture.h"
#include "support/Pty.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TRestore;

namespace {

// A printer model record: name, nine sequences of 40, the letter, CR LF.
QByteArray Model(const QByteArray& name, const QList<QByteArray>& lines, char letter)
{
    // Every field is padded with blanks and cut to its width, so the record is always 20 + 9*40 +
    // 1 + 2 = 383 bytes; sequences not given become 40 blanks.
    QByteArray r = name.leftJustified(20, ' ', true);
    for (int i = 0; i < 9; ++i)
        r += (i < lines.size() ? lines[i] : QByteArray()).leftJustified(40, ' ', true);
    return r + letter + "\r\n";
}

// Layout: name 20, lines right-justified to 2, port 4, control-file name 12, code-page letter 1,
// then 9 blanks, 48 bytes in all; each field is cut to its width.
QByteArray Entry(const QByteArray& name, const QByteArray& lines, const QByteArray& port, const QByteArray& control,
                 char codePage = ' ')
{
    return name.leftJustified(20, ' ', true) + lines.rightJustified(2, ' ', true) + port.leftJustified(4, ' ', true)
           + control.leftJustified(12, ' ', true) + codePage + QByteArray(9, ' ');
}

// Three 48-byte entries, 86 blanks, the active-entry character and CR LF give 144 + 86 + 1 + 2 =
// 233 bytes; unset entries default to 48 blanks and the active character to a blank.
QByteArray SettingsRecord(const QByteArray& e1, const QByteArray& e2 = QByteArray(48, ' '),
                          const QByteArray& e3 = QByteArray(48, ' '), char active = ' ')
{
    return e1 + e2 + e3 + QByteArray(86, ' ') + active + "\r\n";
}

class PrinterSettingsTest : public ::testing::Test
{
protected:
    // The TRestore members have already captured the old global values, so these assignments are
    // undone when the fixture is destroyed. The model file holds three records: the first has all
    // nine sequences, the other two only their first one or two.
    void SetUp() override
    {
        base::CfgProgramDir = program.Path();
        base::PrinterConfigDir = config.Path();
        // The browse of printer models keeps its settings beside the program.
        browse::BrowseSettingsFolder = [this] { return program.Path(); };
        PrinterControlFileName = DefaultControlFileName;
        // Each test starts in single-printer mode; AllThreePrinters has no TRestore member, so
        // TearDown resets it by hand.
        AllThreePrinters = false;
        program.Write(QStringLiteral("tiskarny.prn"),
                      Model("EPSON", {"\x1b@", "\x0f", "\x12", "\x1bM", "\x1bP", "\x1b@", "", "", "\x0c"}, 'E')
                          + Model("TOKENS", {"<CR><LF>x", "\x0f"}, 'T')
                          + Model("HP", {"\x1b" "E", "\x1b(s16.67H"}, 'H'));
    }
    void TearDown() override { AllThreePrinters = false; }

    // Saves the record as the form holds it.
    bool Save(TfrmZvCnfTisk& form) { return form.SavePrinterSettings(); }
    // Shows the form and makes it active, then waits 20 ms so queued events such as focus changes
    // are handled before the test acts.
    void Open(TfrmZvCnfTisk& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        QTest::qWait(20);
    }

    // The temp folders are declared before the TRestore members, so on destruction the globals are
    // put back first and the folders removed after.
    testing_support::TTempDir program;
    testing_support::TTempDir config;
    testing_support::TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> configDir{base::PrinterConfigDir};
    TRestore<QString> controlName{PrinterControlFileName};
    TRestore<std::function<QString()>> browseFolder{browse::BrowseSettingsFolder};
};

TEST_F(PrinterSettingsTest, SavingWritesTheRecordAndTheControlFileOfTheModel)
{
    const struct {
        QByteArray name;
        QByteArray control; // the expected control file
    } rows[] = {
        {"EPSON", "\x1b@\r\n\x0f\r\n\x12\r\n\x1bM\r\n\x1bP\r\n\x1b@\r\n\r\n\r\n\x0c\r\nE\r\n"},
        // the tokens stay as written; the readers turn them into bytes
        {"TOKENS", "<CR><LF>x\r\n\x0f\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nT\r\n"},
        // a model not in the file gets the defaults
        {"NOSUCH", "\r\n\x0f\r\n\x12\r\n\x1bM\r\n\x1bP\r\n\r\n\r\n\r\n\x0c\r\nJ\r\n"},
        // a blank name in single-printer mode means EPSON
        {"", "\x1b@\r\n\x0f\r\n\x12\r\n\x1bM\r\n\x1bP\r\n\x1b@\r\n\r\n\r\n\x0c\r\nE\r\n"},
    };
    // Each row rewrites the settings record with its name, 60 lines, port LPT2 and letter K, and
    // deletes the control file so the save has to make it afresh.
    for (const auto& row : rows) {
        config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry(row.name, "60", "LPT2", "", 'K')));
        QFile::remove(config.File(QStringLiteral("rapresc.txt")));
        ui.boxes.clear();
        {
            // The form lives only inside the braces, so both files are read after it has been
            // destroyed.
            TfrmZvCnfTisk form(true);
            Open(form);
            ASSERT_TRUE(Save(form)) << row.name.constData();
        }
        // The control file holds the model's nine sequences and then its letter, each line ended
        // by CR LF; the settings record itself is written back unchanged.
        EXPECT_EQ(config.Read(QStringLiteral("rapresc.txt")), row.control) << row.name.constData();
        EXPECT_EQ(config.Read(QStringLiteral("confprn.txt")), SettingsRecord(Entry(row.name, "60", "LPT2", "", 'K')));
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text, QStringLiteral("Nastavení parametrů bylo zapsáno"));
    }
    // the reader turns the tokens into the bytes
    base::LoadPrinterControlFile(config.File(QStringLiteral("rapresc.txt")));
    EXPECT_EQ(base::PrinterSequence[0], QByteArray("\x1b@"));
}

TEST_F(PrinterSettingsTest, AnEmptyOrLongerSettingsFileShowsBlankEntriesAndSavingWritesRecordOne)
{
    // Neither an empty file nor a file of two records is taken as the settings record: the first
    // entry shows blank, and the control-file field is hidden in this form.
    for (const QByteArray& before : {QByteArray(), SettingsRecord(Entry("HP", "50", "", "")).repeated(2)}) {
        config.Write(QStringLiteral("confprn.txt"), before);
        TfrmZvCnfTisk form(false);
        Open(form);
        EXPECT_EQ(form.RaEdcpr_t1[0]->Text().trimmed(), QString());
        EXPECT_TRUE(form.reESC->isHidden());
        ASSERT_TRUE(Save(form));
        const QByteArray after = config.Read(QStringLiteral("confprn.txt"));
        // Only the first 233-byte record is checked, and it must hold three blank entries and a
        // blank active character.
        EXPECT_EQ(after.left(233), SettingsRecord(QByteArray(48, ' ')));
    }
}

TEST_F(PrinterSettingsTest, WithAllThreePrintersTheLastFailingCheckIsShownAndNothingIsWritten)
{
    AllThreePrinters = true;
    // Each row fails a different check; the form must return false, show exactly one box with that
    // check's message, and leave both files untouched.
    const struct {
        QByteArray record;
        const char* message;
    } rows[] = {
        {SettingsRecord(QByteArray(48, ' ')), "Není nastavena žádná tiskárna."},
        {SettingsRecord(Entry("EPSON", "65", "", "")), "Není nastaveno, která tiskárna je aktivní."},
        {SettingsRecord(Entry("EPSON", "65", "", ""), QByteArray(48, ' '), QByteArray(48, ' '), '2'),
         "Aktivní tiskárna není vyplněna!"},
    };
    for (const auto& row : rows) {
        config.Write(QStringLiteral("confprn.txt"), row.record);
        ui.boxes.clear();
        TfrmZvCnfTisk form(true);
        Open(form);
        EXPECT_FALSE(Save(form));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(row.message));
        EXPECT_EQ(config.Read(QStringLiteral("confprn.txt")), row.record);
        EXPECT_FALSE(QFile::exists(config.File(QStringLiteral("rapresc.txt"))));
    }
}

TEST_F(PrinterSettingsTest, AControlFileThatCannotBeWrittenLeavesTheSettingsAsTheyWere)
{
    // the control file's name stands for a folder: its save is refused
    ASSERT_TRUE(QDir(config.Path()).mkdir(QStringLiteral("rapresc.txt")));
    // The loop runs once with a stored record and once with an empty file; even after the first
    // row is edited, the failed control-file save must leave either one as it was.
    const QByteArray stored = SettingsRecord(Entry("EPSON", "60", "LPT2", "", 'K'));
    for (const QByteArray& before : {stored, QByteArray()}) {
        config.Write(QStringLiteral("confprn.txt"), before);
        ui.boxes.clear();
        TfrmZvCnfTisk form(true);
        Open(form);
        form.RaEdcpr_t1[0]->SetText(QStringLiteral("HP"));
        form.RaEdcpr_t2[0]->SetText(QStringLiteral("50"));
        EXPECT_FALSE(Save(form));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Soubor s ESC sekvencemi nelze zapsat")));
        // The message carries the platform's access-denied reason, passed through TypographyDashes
        // as the form shows it.
        EXPECT_TRUE(ui.boxes[0].text.contains(base::TypographyDashes(platform::FileErrorReason(platform::ErrAccessDenied))))
            << ui.boxes[0].text;
        EXPECT_EQ(config.Read(QStringLiteral("confprn.txt")), before) << "neither file is saved";
    }
}

TEST_F(PrinterSettingsTest, TheSecondActiveEntryWritesItsModel)
{
    AllThreePrinters = true;
    // The active character '2' selects the second entry, so the control file starts with the two
    // sequences of the model that entry names.
    config.Write(QStringLiteral("confprn.txt"),
                 SettingsRecord(Entry("EPSON", "65", "", ""), Entry("HP", "60", "", ""), QByteArray(48, ' '), '2'));
    TfrmZvCnfTisk form(true);
    Open(form);
    EXPECT_TRUE(form.RaEdcpr_t1[2]->isVisible()) << "all three rows show";
    ASSERT_TRUE(Save(form));
    EXPECT_TRUE(config.Read(QStringLiteral("rapresc.txt")).startsWith("\x1b" "E\r\n\x1b(s16.67H\r\n"));
}

TEST_F(PrinterSettingsTest, F8ChoosesAModelAndKeepsWhatWasTyped)
{
    // The start time is taken one second early; an IniBrw.ibr in the program's own folder modified
    // after it would mean the browse wrote outside the fixture folder.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "65", "", "")));
    TfrmZvCnfTisk form(true);
    Open(form);
    form.RaEdcpr_t2[0]->SetText(QStringLiteral("55"));
    for (const bool choose : {false, true}) {
        // Runs while the browse is open: one Down, then Return accepts or Escape cancels. The
        // first pass moves to the second key and cancels, keeping the name; the second starts from
        // there, moves to the third key and accepts it.
        form.bsConfPrn->OnFbrow = [&form, choose](QObject*) {
            browse::TBrowForm* browser = form.bsConfPrn->CurrentWindow();
            ASSERT_NE(browser, nullptr);
            // key order: EPSON, HP, TOKENS; the browse keeps its place between runs
            QTest::keyClick(&browser->Grid(), Qt::Key_Down);
            QTest::keyClick(&browser->Grid(), choose ? Qt::Key_Return : Qt::Key_Escape);
        };
        QTest::keyClick(form.RaEdcpr_t1[0], Qt::Key_F8);
        QApplication::setActiveWindow(&form); // the form is active again: nothing is read anew
        QTest::qWait(20);
        EXPECT_EQ(form.RaEdcpr_t1[0]->Text().trimmed(), choose ? QStringLiteral("TOKENS") : QStringLiteral("EPSON"));
        // The lines typed before F8 survive both passes, so choosing a model replaces only the
        // name field.
        EXPECT_EQ(form.RaEdcpr_t2[0]->Text().trimmed(), QStringLiteral("55"));
    }
    ASSERT_TRUE(Save(form));
    EXPECT_EQ(config.Read(QStringLiteral("confprn.txt")), SettingsRecord(Entry("TOKENS", "55", "", "")));
    // The browse's settings go to the program folder and nowhere else.
    const QFileInfo elsewhere(base::GetProgramFolder() + QStringLiteral("IniBrw.ibr"));
    EXPECT_TRUE(!elsewhere.exists() || elsewhere.lastModified() < started)
        << "written into the test program's own folder";
    const QByteArray settings = program.Read(QStringLiteral("IniBrw.ibr"));
    // The browse stores its settings in a section whose name begins with the browse component's
    // name.
    EXPECT_TRUE(settings.contains("[bsConfPrn-D11-")) << settings;
}

TEST_F(PrinterSettingsTest, AnotherStationsHoldAsksWhetherToWaitAndGivingUpOpensNothing)
{
    config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "65", "", "")));
    // Opened exclusively and held until the end of the test, so the settings window cannot open
    // the file.
    platform::TFileHandle holder; // another station edits the settings
    ASSERT_EQ(holder.Open(config.File(QStringLiteral("confprn.txt")), platform::TAccess::ReadWrite,
                          platform::TShare::Exclusive, platform::TCreation::OpenExisting),
              0);
    // The scripted No to the wait question makes ShowTextPrinterSettings give up without showing
    // the window.
    ui.answers = {platform::IdNo};
    bool shown = false;
    QTimer guard; // goes with the test, so it cannot fire in a later one
    // Polls the active modal widget every 50 ms; if the settings form appears, it is recorded and
    // closed so the modal call returns.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TfrmZvCnfTisk*>(QApplication::activeModalWidget())) {
            shown = true;
            guard.stop();
            form->done(0);
        }
    });
    guard.start(50); // looks until the window is up, however slow its start
    ShowTextPrinterSettings(true);
    EXPECT_FALSE(shown);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("V síti tento soubor nelze otevřít. Čekat?"));
    holder.Close();
}

TEST_F(PrinterSettingsTest, AFreeOrMissingSettingsFileOpensTheWindowAndIsMade)
{
    bool shown = false;
    QTimer guard; // goes with the test, so it cannot fire in a later one
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TfrmZvCnfTisk*>(QApplication::activeModalWidget())) {
            shown = true;
            guard.stop();
            form->done(0); // closing would read the configuration again
        }
    });
    guard.start(50); // looks until the window is up, however slow its start
    // No settings file exists in the config folder; the call must create it and open the window
    // without any message.
    ShowTextPrinterSettings(true);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QFile::exists(config.File(QStringLiteral("confprn.txt"))));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrinterSettingsTest, TheFieldsShowTheirHelpLinesOnTheStatusBar)
{
    // A help record: key padded to 3, text converted to CP1250 and padded to 80, then CR LF, 85
    // bytes in all.
    auto record = [](const QByteArray& key, const QString& text) {
        return key.leftJustified(3, ' ') + base::ToCp1250(text).leftJustified(80, ' ') + "\r\n";
    };
    program.Write(QStringLiteral("MVQuelo.hlw"), record("041", QStringLiteral("Název tiskárny"))
                                                     + record("042", QStringLiteral("Počet řádků"))
                                                     + record("O11", QStringLiteral("Výběr příkazu")));
    // HelpLinesFile and HelpLinesKey are globals, so the test closes the file and deletes the key
    // at its end, or later tests would see these lines.
    base::OpenKeyedFile85(HelpLinesFile, HelpLinesKey, program.File(QStringLiteral("MVQuelo.hlw")));
    {
        TfrmZvCnfTisk form(true);
        Open(form);
        ASSERT_NE(form.RStatBarHelp, nullptr);
        const struct {
            QWidget* field;
            const char* help;
        } rows[] = {{form.RaEdcpr_t2[0], "Počet řádků"}, {form.RComBRid, "Výběr příkazu"},
                    {form.RaEdcpr_t1[0], "Název tiskárny"}};
        for (const auto& row : rows) {
            // Focus moves to each field in turn; after the short wait, the status bar must show
            // that field's help line with trailing blanks trimmed.
            row.field->setFocus();
            QTest::qWait(10);
            EXPECT_EQ(form.RStatBarHelp->HelpText().trimmed(), QString::fromUtf8(row.help));
        }
    }
    HelpLinesFile.Close();
    base::Delswap(HelpLinesKey);
}

TEST_F(PrinterSettingsTest, LinesAbove72AreRefusedAndAnErasedNameBlanksItsEntry)
{
    config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "65", "LPT2", "", 'K')));
    TfrmZvCnfTisk form(true);
    Open(form);
    // Each value is typed into the lines field and focus then leaves it: 80 is refused with a
    // message and focus returns to the field, while 72 and 9 pass.
    for (const auto& [typed, refused] : {std::pair{"80", true}, {"72", false}, {"9", false}}) {
        ui.boxes.clear();
        form.RaEdcpr_t2[0]->setFocus();
        form.RaEdcpr_t2[0]->SetText(QString::fromLatin1(typed));
        form.RaEdcpr_t1[0]->setFocus();
        QTest::qWait(20);
        EXPECT_EQ(!ui.boxes.empty() && ui.boxes[0].text == QStringLiteral("Číslo nemůže být větší než 72"), refused)
            << typed;
        EXPECT_EQ(form.RaEdcpr_t2[0]->hasFocus(), refused) << typed;
    }
    // Bytes 20 and 21 of the first entry hold the lines right-justified, so the last accepted
    // value 9 is stored as a blank and 9.
    EXPECT_EQ(form.Settings().mid(20, 2), QByteArray(" 9"));
    form.RaEdcpr_t1[0]->setFocus();
    // Erasing the name and then leaving the field clears the whole 48-byte entry.
    form.RaEdcpr_t1[0]->SetText(QString());
    form.RaEdcpr_t2[0]->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(form.Settings().left(48), QByteArray(48, ' ')) << "lines, port and code-page letter go with the name";
}

TEST_F(PrinterSettingsTest, TheControlFileFieldTakesOnlyABareName)
{
    config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "65", "", "")));
    TfrmZvCnfTisk form(true);
    Open(form);
    // A path is refused with a message and the global name falls back to the default; a bare name
    // goes into PrinterControlFileName as soon as focus leaves the field.
    for (const auto& [typed, refused] : {std::pair{"../jinam.txt", true}, {"moje.txt", false}}) {
        ui.boxes.clear();
        form.reESC->setFocus();
        form.reESC->SetText(QString::fromLatin1(typed));
        form.RaEdcpr_t1[0]->setFocus();
        QTest::qWait(20);
        EXPECT_EQ(!ui.boxes.empty() && ui.boxes[0].text == QStringLiteral("Neplatné jméno souboru"), refused) << typed;
        EXPECT_EQ(PrinterControlFileName, refused ? DefaultControlFileName : QString::fromLatin1(typed));
    }
    ASSERT_TRUE(Save(form));
    EXPECT_TRUE(QFile::exists(config.File(QStringLiteral("moje.txt"))));
    // Nothing may appear outside the config folder under the refused relative name.
    EXPECT_FALSE(QFile::exists(config.Path() + QStringLiteral("../jinam.txt")));
}

TEST_F(PrinterSettingsTest, ControlFileNamesAreBareNames)
{
    const struct {
        const char* name;
        bool ok;
    } rows[] = {{"tisk.txt", true}, {"../tisk.txt", false}, {"a/b", false}, {"a\\b", false},
                {"*.txt", false},   {"", false},            {"   ", false}, {"..", false}};
    // ValidateControlFileName changes its argument: a refused name is replaced by
    // DefaultControlFileName, and an accepted one is kept. Separators of both kinds, wildcards,
    // empty or all-blank names and .. are refused.
    for (const auto& row : rows) {
        QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(ValidateControlFileName(config.Path(), name), row.ok) << row.name;
        EXPECT_EQ(name, row.ok ? QString::fromLatin1(row.name) : DefaultControlFileName) << row.name;
    }
    EXPECT_FALSE(QFile::exists(config.File(QStringLiteral("tisk.txt")))) << "the probe is removed again";
}

TEST_F(PrinterSettingsTest, TheConfigurationIgnoresAControlFileNameWithAPath)
{
    // PrinterConfigLoad sets these globals, so their old values are restored after the test.
    TRestore<QString> control{base::PrinterControlFile};
    TRestore<QString> port{base::PrinterPortName};
    TRestore<qint16> lines{base::PrinterPageLines};
    TRestore<quint8> codePage{base::PrinterCodePage};
    for (const auto& [name, expected] :
         {std::pair<QByteArray, QString>{"../evil.txt", QStringLiteral("rapresc.txt")},
          {"moje.txt", QStringLiteral("moje.txt")}}) {
        // The control-file global is reset before each load, so the first row shows that a name
        // with a path leaves the previous value in place.
        base::PrinterControlFile = QStringLiteral("rapresc.txt");
        config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "00", "", name)));
        base::PrinterConfigLoad(false, QStringLiteral("confprn.txt"));
        EXPECT_EQ(base::PrinterControlFile, expected);
        EXPECT_EQ(base::PrinterPageLines, 65) << "\"00\" counts as blank";
    }
}

TEST_F(PrinterSettingsTest, TheSampleAndTheReadableSequences)
{
    // As the examples show, bytes 27, 0 and 255 are written as # and their decimal value, while
    // letters stay as they are.
    EXPECT_EQ(ReadableSequence("\x1b" "E"), QByteArray("#27E"));
    EXPECT_EQ(ReadableSequence(QByteArray("\x00\xff" "a", 3)), QByteArray("#0#255a"));
    EXPECT_EQ(CodePageSampleText(QLatin1Char('N')), QByteArray(", cestina: ACDEEINORSTUUUYZ acdeeinorstuuuyz"));
    // Á in Kamenický is 0x8F, in 852 0xB5
    EXPECT_EQ(quint8(CodePageSampleText(QLatin1Char('K')).at(11)), 0x8F);
    EXPECT_EQ(quint8(CodePageSampleText(QLatin1Char('L')).at(11)), 0xB5);
    // 44 bytes: an 11-byte lead, 16 capitals, a blank and 16 small letters, the same shape as the
    // N sample.
    EXPECT_EQ(CodePageSampleText(QLatin1Char('L')).size(), 11 + 16 + 1 + 16);
}

// ---- the test page on a port --------------------------------------------------

// The folders and the printer settings a test page run changes, put back after.
struct TPrintState {
    // The TRestore members capture the printer globals when the struct is built, before the
    // fixtures change them, and write them back when it is destroyed.
    testing_support::TTempDir home;
    testing_support::TTempDir config;
    testing_support::TScriptedUi ui;
    TRestore<QString> configDir{base::PrinterConfigDir};
    TRestore<bool> graphic{base::CfgGraphicPrinting};
    TRestore<quint8> codePage{base::PrinterCodePage};
    TRestore<quint8> portIndex{base::PrinterPortIndex};
    TRestore<QString> port{base::PrinterPortName};
    TRestore<qint16> pageLines{base::PrinterPageLines};
    TRestore<QByteArray> init{base::PrinterSequence[0]};
};

class TestPageTest : public testing_support::TFakeCupsTest
{
protected:
    // Code page 5 and port LPT3 are set so that Check can see these values come back after the
    // page has used the settings entry's port. The first sequence is set before LoadPrinterEscapes
    // so the page must start with it.
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        Install({});
        // The print-mode settings are reset to their defaults here and again in TearDown, so no
        // test inherits another's mode.
        report::PrintModeSettings() = report::TPrintModeSettings();
        platform::SetPortMapFile(home.File(QStringLiteral("ports.ini")));
        base::PrinterConfigDir = config.Path();
        base::CfgGraphicPrinting = false;
        base::PrinterCodePage = 5;
        base::PrinterPortName = QStringLiteral("LPT3");
        base::PrinterSequence[0] = "\x1b" "E";
        report::InstallPortDriver();
        report::LoadPrinterEscapes();
    }
    void TearDown() override
    {
        // An empty path unhooks the port map, so later tests no longer use this fixture's
        // ports.ini.
        platform::SetPortMapFile(QString());
        report::PrintModeSettings() = report::TPrintModeSettings();
        TFakeCupsTest::TearDown();
    }
    // Besides the fixed texts, the page must report 54 lines and name the port from the settings
    // entry, LPT2, rather than the global LPT3.
    void Check(const QByteArray& page)
    {
        EXPECT_TRUE(page.startsWith("\x1b" "E")) << "the printer is initialised";
        EXPECT_TRUE(page.contains("Test tiskarny v textovem rezimu"));
        EXPECT_TRUE(page.contains("Inicializace tiskarny              : "));
        EXPECT_TRUE(page.contains("#27E")) << "the sequence as readable text";
        EXPECT_TRUE(page.contains("Nazev tiskarny                : EPSON"));
        EXPECT_TRUE(page.contains("Nezhustene pismo - 80 znaku na radek, cestina: \x8f"))
            << "the samples go unconverted";
        EXPECT_TRUE(page.contains("Konec testovaci stranky, v tomto miste vytisteno 54 radku, tiskovy port LPT2:"));
        EXPECT_EQ(base::PrinterCodePage, 5) << "the settings are put back";
        EXPECT_EQ(base::PrinterPortName, QStringLiteral("LPT3"));
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text, QStringLiteral("Testovací stránka byla vytištěna na tiskárnu"));
    }

    // The references let tests use home, config and ui directly; they bind to members of print,
    // which is declared first and so is built before them.
    TPrintState print;
    testing_support::TTempDir& home = print.home;
    testing_support::TTempDir& config = print.config;
    testing_support::TScriptedUi& ui = print.ui;
};

TEST_F(TestPageTest, ThePageArrivesOnAPtyPort)
{
    testing_support::TPty pty;
    ASSERT_TRUE(pty.Ok());
    // LPT2 is mapped to the pseudo-terminal's device, so the bytes the page writes can be read
    // back from the pty.
    home.Write(QStringLiteral("ports.ini"), "LPT2=" + pty.Device().toUtf8() + "\n");
    config.Write(QStringLiteral("confprn.txt"), SettingsRecord(Entry("EPSON", "65", "LPT2", "")));
    ASSERT_TRUE(PrintTextTestPageOn(QLatin1Char('2')));
    Check(pty.ReadArrived());
}

TEST_F(TestPageTest, AnUnmappedPortFailsAndPutsTheSettingsBack)
{
    // LPT4 maps to nothing, so printing fails, yet the code-page and port globals must still be
    // restored.
    home.Write(QStringLiteral("ports.ini"), "LPT4=\n");
    EXPECT_FALSE(PrintTextTestPageOn(QLatin1Char('4')));
    EXPECT_EQ(base::PrinterCodePage, 5);
    EXPECT_EQ(base::PrinterPortName, QStringLiteral("LPT3"));
}

class TestPageCupsTest : public testing_support::TPrivateCupsSuite<TestPageCupsTest>
{
public:
    // The suite calls this hook to set up its private CUPS server; the one queue, textprn,
    // receives the test page.
    static bool AddQueues(testing_support::TPrivateCupsServer& s) { return s.AddQueue("textprn"); }

protected:
    TPrintState print;
    testing_support::TTempDir& home = print.home;
    testing_support::TTempDir& config = print.config;
    testing_support::TScriptedUi& ui = print.ui;
};

TEST_F(TestPageCupsTest, ThePageArrivesInTheCaptureQueue)
{
    report::PrintModeSettings() = report::TPrintModeSettings();
    home.Write(QStringLiteral("ports.ini"), "LPT1=cups:textprn\n");
    platform::SetPortMapFile(home.File(QStringLiteral("ports.ini")));
    base::PrinterConfigDir = config.Path();
    base::CfgGraphicPrinting = false;
    base::PrinterCodePage = 0;
    report::InstallPortDriver();
    // Jobs returns everything the queue has received so far, so the bytes already there are taken
    // first and only the new tail is checked.
    const QByteArray before = server->Jobs("textprn");
    const bool printed = PrintTextTestPageOn(QLatin1Char('1'));
    // The port map is unhooked before the assertions, because a failing ASSERT returns at once and
    // would leave it set.
    platform::SetPortMapFile(QString());
    ASSERT_TRUE(printed);
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray job = server->Jobs("textprn").mid(before.size());
    EXPECT_TRUE(job.contains("Test tiskarny v textovem rezimu"));
    EXPECT_TRUE(job.contains("tiskovy port LPT1:"));
}

} // namespace
