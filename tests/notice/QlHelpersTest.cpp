/*
 * Checks the notice helper functions: reading and raising the program version in the product file
 * configp.txt, opening the help-lines file and looking up hints by key, text and date formatting,
 * the mail link, form preparation, and small image and file helpers. Files are built in temp
 * folders as fixed-width CR LF records. TScriptedUi collects message boxes and can throw from its
 * sleep hook, proving that no retry wait happens. The help-lines file and its key are globals, so
 * each test that opens them closes the file and deletes the key before it ends.
 */
#include "browse/FrmView.h"
#include "notice/QlHelpers.h"

#include "base/RaCodePage.h"
#include "base/RaKey.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "platform/RFile.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaMemo.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

QByteArray ProductRecord(const QByteArray& version)
{
    // 233 bytes: the product name at offsets 3-27, the version right-justified at 28-32, CR LF at
    // 231-232, and blanks elsewhere.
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
    // A second record follows, so the test can see that only the first record is rewritten.
    const QByteArray second = QByteArray(231, 'x') + "\r\n";
    dir.Write(QStringLiteral("configp.txt"), ProductRecord("2005a") + second);
    // A version below the minimum comes back as the minimum and is also written into the file.
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2011r"));
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), ProductRecord("2011r") + second);

    dir.Write(QStringLiteral("configp.txt"), ProductRecord("2012b"));
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2012b"));
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), ProductRecord("2012b"));

    dir.Write(QStringLiteral("configp.txt"), ProductRecord(" 5.40")); // as the setup leaves it
    // This record likewise yields the minimum text; a later test shows it is then written back.
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2011r"));
}

TEST(QlHelpersTest, MissingOrForeignProductFileGivesTheMinimumAndIsNotCreated)
{
    TTempDir dir;
    TScriptedUi ui;
    // A missing product file gives the minimum and is not created.
    EXPECT_EQ(ProgramVersionNumber(), MinimumProgramVersion);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("configp.txt"))));
    // Content without the record shape is left untouched and raises no message.
    dir.Write(QStringLiteral("configp.txt"), "no record file");
    EXPECT_EQ(ProgramVersionNumber(), MinimumProgramVersion);
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), QByteArray("no record file"));
    EXPECT_TRUE(ui.boxes.empty());
}

// Another program holds the file against writers: a read must still pass,
// a write would wait (the scripted sleep ends the test instead).
struct TWriteHold {
    // Opens for reading and denies writers; the handle stays open until the struct is destroyed,
    // so the hold lasts for the enclosing braces.
    explicit TWriteHold(const QString& path)
    {
        EXPECT_EQ(handle.Open(path, platform::TAccess::Read, platform::TShare::DenyWrite,
                              platform::TCreation::OpenExisting),
                  0);
    }
    platform::TFileHandle handle;
};

TEST(QlHelpersTest, ProductFileIsOpenedForWritingOnlyWhenTheVersionMustRise)
{
    TTempDir dir;
    TScriptedUi ui;
    // Any retry sleep throws, so the test fails at once if the version read waits for a write
    // open.
    ui.onSleep = [](int) { throw std::runtime_error("waited for a writer's open"); };
    dir.Write(QStringLiteral("configp.txt"), ProductRecord("2012b"));
    {
        TWriteHold hold(dir.File(QStringLiteral("configp.txt")));
        // The read passes under the hold because this version need not rise, so no write open is
        // attempted.
        EXPECT_EQ(ProgramVersionText(), QStringLiteral("2012b")) << "another user may read the file only";
    }
    EXPECT_EQ(ui.sleeps, 0);
    // With the hold gone, a record that must rise is rewritten with the minimum.
    dir.Write(QStringLiteral("configp.txt"), ProductRecord(" 5.40"));
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("2011r"));
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), ProductRecord("2011r"));
}

TEST(QlHelpersTest, ProductFileOfAnotherRecordLengthGivesTheMinimumWithoutEnding)
{
    TTempDir dir;
    TScriptedUi ui;
    // Three 100-byte records: another record length is treated like a missing file, with no
    // message and no change.
    const QByteArray foreign = (QByteArray(98, ' ') + "\r\n").repeated(3);
    dir.Write(QStringLiteral("configp.txt"), foreign);
    EXPECT_EQ(ProgramVersionNumber(), MinimumProgramVersion);
    EXPECT_EQ(dir.Read(QStringLiteral("configp.txt")), foreign);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(QlHelpersTest, HelpLinesOfAnotherRecordLengthGiveAWarningAndNoHelp)
{
    TTempDir dir;
    TScriptedUi ui;
    // These records are 3 + 60 + 2 = 65 bytes, not 85; the warning names the file and the length
    // found, and no key is loaded.
    dir.Write(QStringLiteral("MVQuelo.hlw"), (QByteArray("O11") + QByteArray(60, ' ') + "\r\n").repeated(3));
    EXPECT_FALSE(OpenHelpLines(QStringLiteral("MVQuelo.hlw")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("MVQuelo.hlw")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("65"))) << ui.boxes[0].text;
    EXPECT_FALSE(HelpLinesKey.IsLoaded());
    EXPECT_EQ(HintFromHelpKey(QString(), QStringLiteral("O11")), QString());
}

TEST(QlHelpersTest, HelpLinesAreOpenedForReadingOnly)
{
    TTempDir dir;
    TScriptedUi ui;
    ui.onSleep = [](int) { throw std::runtime_error("waited for a writer's open"); };
    // One 85-byte record while another handle denies writers; the open must succeed without a
    // retry sleep.
    dir.Write(QStringLiteral("MVQuelo.hlw"),
              QByteArray("O11") + base::ToCp1250(QStringLiteral("Nápověda")).leftJustified(80, ' ') + "\r\n");
    {
        TWriteHold hold(dir.File(QStringLiteral("MVQuelo.hlw")));
        EXPECT_TRUE(OpenHelpLines(QStringLiteral("MVQuelo.hlw")));
    }
    EXPECT_EQ(HintFromHelpKey(QString(), QStringLiteral("O11")), QStringLiteral("Nápověda"));
    EXPECT_TRUE(ui.boxes.empty());
    HelpLinesFile.Close();
    base::Delswap(HelpLinesKey);
}

TEST(QlHelpersTest, VersionTextToNumber)
{
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("W1.00"))), 1.0, 1e-9);
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("2011r"))), 2011.017, 1e-9);
    // Empty and unparseable texts give the same value as the minimum version text.
    EXPECT_NEAR(double(VersionTextToNumber(QString())), 2011.017, 1e-9);
    EXPECT_NEAR(double(VersionTextToNumber(QStringLiteral("abc"))), 2011.017, 1e-9);
    EXPECT_EQ(VersionTextToNumber(QStringLiteral("0.0004")), 2147483647.0L);
}

TEST(QlHelpersTest, TextHelpers)
{
    // A single slash becomes CR LF and a doubled one a literal slash: a/b//c/ gives a, CR LF, b/c,
    // CR LF.
    EXPECT_EQ(SlashesToLineBreaks(QStringLiteral("a/b//c/")), QStringLiteral("a\r\nb/c\r\n"));
    EXPECT_EQ(SlashesToLineBreaks(QStringLiteral("x///y")), QStringLiteral("x//y"));
    // The colon and the slash become underscores; letters with diacritics are kept.
    EXPECT_EQ(ReplaceFileNameChars(QStringLiteral("Novák: 1/2")), QStringLiteral("Novák_ 1_2"));
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("Bratři & syn")), QStringLiteral("Bratři && syn"));
    // Two-digit years up to 34 go to the 2000s and 35 onwards to the 1900s; a blank year becomes
    // four blanks.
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
    // The subject is percent-encoded, so the & in the owner's name stays inside one subject value
    // instead of starting a new query item.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("subject")).size(), 1); // "&" does not split it
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Mivo QUELO, verze 2011r, vlastník: Novák & syn"));
}

namespace {

// The same 85-byte help record as the printer tests write: a 3-byte key, 80 bytes of CP1250 text,
// then CR LF.
QByteArray HelpRecord(const QByteArray& key, const QString& text)
{
    return key.leftJustified(3, ' ') + base::ToCp1250(text).leftJustified(80, ' ') + "\r\n";
}

const QString TextO11 = QStringLiteral("Výběr příkazu šipkami, Enter = provedení");
const QString TextA = QStringLiteral("Adresa pozůstalých");

// Two help lines, out of key order, open as the main window opens them; the
// data files' conversion strips diacritics, the help lines must not.
class QlHelpersHintTest : public ::testing::Test
{
protected:
    // DataCodePage is set before the file is opened so the file state takes code page 9, and the
    // restore member brings the old value back. The O11 text carries two leading blanks to test
    // trimming.
    QlHelpersHintTest()
    {
        base::DataCodePage = 9;
        dir.Write(QStringLiteral("MVQuelo.hlw"), HelpRecord("O11", QStringLiteral("  ") + TextO11) + HelpRecord("A", TextA));
        base::OpenKeyedFile85(HelpLinesFile, HelpLinesKey, dir.File(QStringLiteral("MVQuelo.hlw")));
    }
    // Runs in the destructor body, before the temp-folder member is removed.
    ~QlHelpersHintTest() override
    {
        HelpLinesFile.Close();
        base::Delswap(HelpLinesKey);
    }

    // Declared first, so it is destroyed last and the code page is restored only after the file is
    // closed.
    TRestore<quint8> codePage{base::DataCodePage};
    TTempDir dir;
    TScriptedUi ui;
};

} // namespace

TEST_F(QlHelpersHintTest, HintFromHelpKey)
{
    ASSERT_EQ(HelpLinesFile.State.CodePage, 9);
    struct TCase {
        QString ownHint;
        QString key;
        QString hint;
        const char* why;
    } cases[] = {
        {QString(), QStringLiteral("O11"), TextO11, "trimmed on both sides, diacritics kept"},
        {QString(), QStringLiteral("A"), TextA, "a short key is padded with blanks"},
        {QStringLiteral("Vlastní"), QStringLiteral("O11"), QStringLiteral("Vlastní"), "an own hint wins"},
        {QString(), QStringLiteral("O1"), QString(), "no prefix match"},
        {QString(), QStringLiteral("ZZZ"), QString(), "unknown key"},
        {QString(), QStringLiteral("   "), QString(), "blank key"},
        {QString(), QStringLiteral("O11 "), QString(), "four characters are no key"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HintFromHelpKey(c.ownHint, c.key), c.hint) << c.why;
    EXPECT_EQ(HelpLinesFile.State.CodePage, 9) << "the conversion is off for the read only";

    // Once the file is closed and the key deleted, lookups find nothing.
    HelpLinesFile.Close();
    base::Delswap(HelpLinesKey);
    EXPECT_EQ(HintFromHelpKey(QString(), QStringLiteral("A")), QString()) << "no help lines: no hint";
}

TEST_F(QlHelpersHintTest, ControlHintsComeFromTheirHelpKeys)
{
    ui::TRForm form;
    // A panel holding an edit and a check box, a label, a list box and a plain QWidget cover each
    // kind of control SetUpControlHints meets.
    auto* panel = new ui::TRPanel(&form);
    auto* edit = new ui::TRaEdit(panel);
    edit->HelpKey = QStringLiteral("O11");
    auto* own = new ui::TRCheckBox(panel);
    own->HelpKey = QStringLiteral("A");
    own->setToolTip(QStringLiteral("Vlastní"));
    auto* label = new ui::TRLabel(panel);
    label->HelpKey = QStringLiteral("A");
    label->setToolTip(QStringLiteral("Popis"));
    auto* list = new ui::TRListBox(&form);
    // A list box takes its key through SetHelpKeyword rather than a HelpKey member.
    SetHelpKeyword(list, QStringLiteral("A"));
    auto* stranger = new QWidget(&form); // not a control of the application library
    stranger->setProperty("HelpKeyword", QStringLiteral("A"));

    SetUpControlHints(&form);
    EXPECT_EQ(edit->toolTip(), TextO11) << "found inside a panel";
    EXPECT_EQ(own->toolTip(), QStringLiteral("Vlastní"));
    // Labels end with neither a tooltip nor a help key, their own tooltip included.
    EXPECT_EQ(label->toolTip(), QString());
    EXPECT_EQ(label->HelpKey, QString());
    EXPECT_EQ(list->toolTip(), TextA) << "a list's help keyword";
    // The plain widget's HelpKeyword property is not read.
    EXPECT_EQ(stranger->toolTip(), QString());
}

TEST(QlHelpersTest, LayoutFieldLabels)
{
    ui::TRForm form;
    const auto field = [](auto* control, int top, int height) {
        control->setGeometry(100, top, 120, height);
        return control;
    };
    const auto label = [&form](int top, int height, const QString& text = QStringLiteral("Jméno")) {
        auto* l = new ui::TRLabel(&form);
        l->setText(text);
        l->HelpKey = QStringLiteral("A");
        l->setGeometry(10, top, 80, height);
        return l;
    };
    // The edit spans 10 to 31, so the label is centred on it: (10 + 31) div 2 - 13 div 2 = 20 - 6
    // = 14.
    field(new ui::TRaEdit(&form), 10, 21);
    ui::TRLabel* sameTop = label(10, 13, QStringLiteral("&Jméno"));
    auto* combo = field(new ui::TRComboBox(&form), 50, 21);
    ui::TRLabel* sameBottom = label(58, 13); // ends at 71 like the combo box
    ui::TRLabel* elsewhere = label(120, 13);
    auto* commands = field(new ui::TRComboBox(&form), 200, 21);
    // The user text "*" keeps this combo box out of the layout, so the label beside it stays at
    // 200 and keeps its key.
    commands->UserStr = QStringLiteral("*");
    auto* panel = new ui::TRPanel(&form);
    ui::TRLabel* besideCommands = new ui::TRLabel(panel);
    besideCommands->setGeometry(10, 200, 80, 13);
    besideCommands->HelpKey = QStringLiteral("A");
    auto* button = new ui::TRButton(&form);
    button->setText(QStringLiteral("&Uložit"));
    auto* bitButton = new ui::TRBitBtn(&form);
    bitButton->setText(QStringLiteral("&OK"));
    (void)combo;

    LayoutFieldLabels(&form);
    EXPECT_EQ(sameTop->y(), 14) << "13 px beside 21 px at the same top: 4 px down";
    EXPECT_EQ(sameBottom->y(), 54) << "(50 + 71) div 2 - 13 div 2";
    EXPECT_EQ(elsewhere->y(), 120);
    EXPECT_EQ(elsewhere->HelpKey, QString()) << "every label beside a field loses its help key";
    EXPECT_EQ(besideCommands->y(), 200) << "a field with the user text \"*\" is left out";
    EXPECT_EQ(besideCommands->HelpKey, QStringLiteral("A"));
    // The accelerator ampersand is stripped from the label and the plain button.
    EXPECT_EQ(sameTop->text(), QStringLiteral("Jméno"));
    EXPECT_EQ(button->text(), QStringLiteral("Uložit"));
    EXPECT_EQ(bitButton->text(), QStringLiteral("&OK")) << "picture buttons keep their accelerators";
}

TEST_F(QlHelpersHintTest, PrepareProgramForm)
{
    QWidget owner;
    // The owner is shown so the form is centred against its real frame geometry.
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    ui::TRForm form(&owner);
    QFont bold = form.font();
    bold.setBold(true);
    form.setFont(bold);
    // AskForm is a shared form; it is made bold too, to check that PrepareProgramForm clears it as
    // well.
    ui::AskForm().setFont(bold);
    auto* edit = new ui::TRaEdit(&form);
    edit->HelpKey = QStringLiteral("A");
    edit->setGeometry(100, 10, 120, 21);
    auto* label = new ui::TRLabel(&form);
    label->setGeometry(10, 10, 80, 13);
    form.resize(200, 100);
    form.move(0, 0);

    // Creates the global viewer form; deleting it must reset the global pointer to null.
    browse::CreateViewerForm(browse::ViewerForm);
    browse::ViewerForm->FViewView->setFont(bold);
    PrepareProgramForm(form, true);
    EXPECT_FALSE(browse::ViewerForm->FViewView->font().bold()) << "the text viewer's text loses bold too";
    delete browse::ViewerForm;
    EXPECT_EQ(browse::ViewerForm, nullptr);
    EXPECT_FALSE(form.font().bold());
    EXPECT_FALSE(ui::AskForm().font().bold());
    EXPECT_EQ(edit->toolTip(), TextA);
    // The same centring rule as in the label layout gives 14 for a 13-pixel label beside a
    // 21-pixel field at 10.
    EXPECT_EQ(label->y(), 14);
    form.show();
    EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center()) << "centred on its owner";
}

TEST(QlHelpersTest, ImagesAndFiles)
{
    // A null pointer and an image without a picture both count as empty.
    EXPECT_TRUE(IsImageEmpty(nullptr));
    ui::TStretchImage image;
    EXPECT_TRUE(IsImageEmpty(&image));
    image.SetPicture(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(IsImageEmpty(&image));

    TTempDir dir;
    TScriptedUi ui;
    dir.Write(QStringLiteral("data.txt"), "ab\r\n");
    base::TDataFile file;
    file.Assign(dir.File(QStringLiteral("data.txt")));
    {
        // The guard's mode is in effect only for the Reset inside the braces.
        const base::TFileModeGuard readOnly(base::FileModeFromNumber(0x40));
        ASSERT_EQ(file.Reset(4), 0);
    }
    CloseDataFileIfOpen(file);
    EXPECT_TRUE(file.IsOpen()) << "a file open for reading only stays open";
    file.Close();
    // Reopened outside the guard, the file is one that CloseDataFileIfOpen does close.
    ASSERT_EQ(file.Reset(4), 0);
    CloseDataFileIfOpen(file);
    EXPECT_FALSE(file.IsOpen());
    CloseDataFileIfOpen(file); // closed already: nothing happens
}
