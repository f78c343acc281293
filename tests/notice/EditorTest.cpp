#include "notice/QlActionPanel.h"
#include "notice/QlFill.h"
#include "notice/QlFontDialogs.h"
#include "notice/QlHelpers.h"
#include "notice/QlInfo.h"
#include "notice/QlOpenDialogs.h"
#include "notice/QlParam.h"
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RMetafile.h"
#include "report/draw/SestUtil.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaExcept.h"
#include "base/RaIniFile.h"
#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaKeys.h"
#include "ui/RaMemo.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"

#include "support/ChildProcess.h"
#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TypeText.h"
#include "ui/ModalHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

QByteArray PngBytes(QColor colour)
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray JpegBytes()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        base::CfgProgramDir = dir.Path();
        base::CfgDataDir = dir.Path();
        base::CfgWorkDir = dir.Path();
        dir.Write(QStringLiteral("MVQuelo.ini"),
                  QStringLiteral("[Main]\r\nrcbFontNameVers=Times New Roman\r\nrcbFontSizeJmeno=4\r\n\r\n"
                                 "[rsgZemrelZena]\r\nLine0='Zemřela náhle'\r\nLine1='Zemřela'\r\n\r\n"
                                 "[rsgOsloveniZena]\r\nLine0='maminka'\r\nLine1='babička'\r\nLine2='sestra'\r\n")
                      .toUtf8());
        // the file in its own code page
        dir.Write(QStringLiteral("MVQuelo.ini"), base::ToCp1250(QString::fromUtf8(dir.Read(QStringLiteral("MVQuelo.ini")))));
    }
    ~EditorTest() override
    {
        delete form;
        frmQlInfo = nullptr;
    }

    // The widget with the focus, and a key pressed there.
    static QWidget* Focused() { return QApplication::focusWidget(); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Focused(), key, modifiers);
    }

    TfrmQlInfo& Editor(bool man)
    {
        form = new TfrmQlInfo;
        form->SetUpForKind(man);
        form->ClearNotice();
        return *form;
    }

    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> workDir{base::CfgWorkDir};
    TRestore<decltype(TfrmQlInfo::ChooseFile)> chooser{TfrmQlInfo::ChooseFile};
    TRestore<decltype(ui::SaveFileDialog)> saveDialog{ui::SaveFileDialog};
    TfrmQlInfo* form = nullptr;
};

TEST_F(EditorTest, ANewNoticeForAWoman)
{
    TfrmQlInfo& f = Editor(false);
    EXPECT_EQ(f.rcbPan->text(), QStringLiteral("Paní"));
    EXPECT_EQ(f.rgbZemrel->title(), QStringLiteral("Zemřela"));
    EXPECT_TRUE(f.windowTitle().contains(QStringLiteral("pro ženu")));
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("[neuloženo]")));
    // the phrase lists: sorted, with an empty first item
    ASSERT_EQ(f.rcbZemrel->count(), 3);
    EXPECT_EQ(f.rcbZemrel->itemText(0), QString());
    EXPECT_EQ(f.rcbZemrel->itemText(1), QStringLiteral("Zemřela"));
    EXPECT_EQ(f.rlbSelOsloveni->count(), 3);
    EXPECT_EQ(f.rlbOsloveni->count(), 0);
    // cleared: no pictures, frame 0, the three ticks on, a five-character time
    EXPECT_TRUE(f.rcbPan->isChecked());
    EXPECT_TRUE(f.rcbUmrtiDne->isChecked());
    EXPECT_TRUE(f.rcbRozlouceniDne->isChecked());
    EXPECT_EQ(f.reCasRozlouceni->MaxLength(), 5);
    EXPECT_EQ(f.rcbTypRamecku->currentIndex(), 0);
    EXPECT_FALSE(f.sbJasPozadi->isEnabled());
    EXPECT_FALSE(f.Modified());
}

TEST_F(EditorTest, TypedTextPhrasesAndPicturesSurviveSaveClearAndOpen)
{
    TfrmQlInfo& f = Editor(false);
    const QByteArray jpeg = JpegBytes();
    const QString picture = dir.Write(QStringLiteral("portrét.jpg"), jpeg);
    dir.Write(QStringLiteral("kříž.png"), PngBytes(Qt::black));
    TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return picture; };
    f.ChoosePicture(f.iPortret);
    EXPECT_EQ(f.iPortret->Picture().Bytes, jpeg); // a JPEG stays JPEG
    EXPECT_EQ(f.iPortret->Picture().FileName, QStringLiteral("portrét.jpg"));
    TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return dir.File(QStringLiteral("kříž.png")); };
    f.ChoosePicture(f.iObrazek);
    f.ChoosePicture(f.iPozadi);
    EXPECT_TRUE(f.rcbJasPozadi->isEnabled());

    f.show();
    f.reJmeno->setFocus();
    testing_support::TypeText(f.reJmeno, QStringLiteral("Marie Nováková"));
    f.rcbZemrel->setCurrentIndex(1);
    f.rlbSelOsloveni->setCurrentRow(1);
    f.MoveSalutation(true);
    f.rmPozustali[0]->setPlainText(QStringLiteral("Jan\n\nPetr s rodinou"));
    f.reUmrti->SetText(QStringLiteral("12.03.26"));
    f.rcbTypRamecku->SetItemIndex(5);
    f.rcbJasPozadi->setChecked(true);
    f.sbJasPozadi->setValue(128);
    EXPECT_EQ(f.rcbJasPozadi->text(), QStringLiteral("Vlastní zesvětlení obrázku (50.2%)"));
    EXPECT_TRUE(f.Modified());
    const TNotice typed = f.Notice();
    EXPECT_EQ(typed.Jmeno, QStringLiteral("Marie Nováková"));
    EXPECT_EQ(typed.Osloveni, QStringList{QStringLiteral("maminka")});

    // "U" on a notice never saved asks for the name, proposing name and date
    QString proposed;
    ui::SaveFileDialog = [&](const QString&, const QString& start, const QString&, bool) {
        proposed = start;
        return dir.File(QStringLiteral("oznameni.txt"));
    };
    ASSERT_TRUE(f.SaveNotice(false));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("Marie Nováková (12.03.26).qle"))) << proposed;
    EXPECT_EQ(f.FileName, dir.File(QStringLiteral("oznameni.txt.qle")));
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("[oznameni.txt.qle]")));
    EXPECT_EQ(ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Uložení úmrtního oznámení bylo provedeno"));
    EXPECT_FALSE(f.Modified());

    f.ClearNotice();
    EXPECT_TRUE(f.reJmeno->Text().isEmpty());
    EXPECT_TRUE(f.iPortret->IsEmpty());
    EXPECT_EQ(f.rlbSelOsloveni->count(), 3);

    ASSERT_TRUE(f.OpenNoticeFile(dir.File(QStringLiteral("oznameni.txt.qle"))));
    EXPECT_EQ(f.Notice(), typed);
    EXPECT_EQ(f.rlbSelOsloveni->count(), 2); // the chosen salutation is not offered twice
    EXPECT_FALSE(f.iPortret->Image().isNull());
}

TEST_F(EditorTest, AFailedOpenOrSaveKeepsTheNoticeAndItsName)
{
    TfrmQlInfo& f = Editor(true);
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    QDir().mkpath(dir.File(QStringLiteral("a")));
    const QString file = dir.File(QStringLiteral("a/jan.qle"));
    ASSERT_TRUE(f.SaveNoticeFile(file));
    const QByteArray before = dir.Read(QStringLiteral("a/jan.qle"));

    // the folder is gone when the notice is saved again
    f.reJmeno->SetText(QStringLiteral("Jan Novák starší"));
    ASSERT_TRUE(QDir().rename(dir.File(QStringLiteral("a")), dir.File(QStringLiteral("b"))));
    const QString caption = f.windowTitle();
    ui.boxes.clear();
    EXPECT_FALSE(f.SaveNotice(false));
    ASSERT_EQ(ui.boxes.size(), 1u); // the error, no success box
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(ui.boxes[0].text.contains(file));
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Jan Novák starší"));
    EXPECT_EQ(f.FileName, file);
    EXPECT_EQ(f.windowTitle(), caption);
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(dir.Read(QStringLiteral("b/jan.qle")), before);

    // a file changed by one byte is refused and nothing is lost
    QByteArray changed = before;
    changed.replace("rcbPan=1", "rcbPan=0");
    dir.Write(QStringLiteral("changed.qle"), changed);
    ui.boxes.clear();
    EXPECT_FALSE(f.OpenNoticeFile(dir.File(QStringLiteral("changed.qle"))));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Nesouhlasí CRC souboru s úmrtním oznámením"));
    EXPECT_TRUE(ui.boxes[0].text.contains(dir.File(QStringLiteral("changed.qle")))) << "the box names the file";
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Jan Novák starší"));
    EXPECT_EQ(f.FileName, file);

    // the notice of a man is not opened as a woman's
    delete form;
    TfrmQlInfo& woman = Editor(false);
    ui.boxes.clear();
    EXPECT_FALSE(woman.OpenNoticeFile(dir.File(QStringLiteral("b/jan.qle"))));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Neplatný typ úmrtního oznámení (záměna Muž <-> Žena)"));
}

TEST_F(EditorTest, FarewellTimeRules)
{
    struct TCase {
        const char* text;
        int length;
        const char* expected; // null: refused
    };
    const TCase cases[] = {
        {"9", 5, "09:00"}, {"14:30", 5, "14:30"}, {"14:30", 2, "14"}, {"", 5, ""}, {"25:00", 5, nullptr}, {"ab", 5, nullptr},
    };
    for (const TCase& c : cases) {
        const auto result = FarewellTimeText(QString::fromLatin1(c.text), c.length);
        if (c.expected)
            EXPECT_EQ(result.value_or(QStringLiteral("<refused>")), QString::fromLatin1(c.expected)) << c.text;
        else
            EXPECT_FALSE(result.has_value()) << c.text;
    }

    TfrmQlInfo& f = Editor(true);
    f.show();
    f.reCasRozlouceni->setFocus();
    QTest::keyClick(f.reCasRozlouceni, Qt::Key_F5);
    EXPECT_EQ(f.reCasRozlouceni->MaxLength(), 2);
    // the hour when the key was pressed: an hour may begin meanwhile
    const QString hourBefore = QTime::currentTime().toString(QStringLiteral("hh"));
    QTest::keyClick(f.reCasRozlouceni, Qt::Key_F8);
    const QString hourAfter = QTime::currentTime().toString(QStringLiteral("hh"));
    const QString hour = f.reCasRozlouceni->Text();
    EXPECT_TRUE(hour == hourBefore || hour == hourAfter) << hour << " at " << hourBefore << "-" << hourAfter;
}

TEST_F(EditorTest, SalutationsMoveButBlankOnesDoNot)
{
    TfrmQlInfo& f = Editor(false);
    f.rlbSelOsloveni->addItem(QStringLiteral("   "));
    f.rlbSelOsloveni->setCurrentRow(f.rlbSelOsloveni->count() - 1);
    f.MoveSalutation(true);
    EXPECT_EQ(f.rlbOsloveni->count(), 0);
    f.rlbSelOsloveni->setCurrentRow(0);
    f.rbAddOsloveni->click();
    ASSERT_EQ(f.rlbOsloveni->count(), 1);
    f.rlbOsloveni->setCurrentRow(0);
    f.rbDelOsloveni->click();
    EXPECT_EQ(f.rlbOsloveni->count(), 0);
}

TEST_F(EditorTest, UnsavedChangesAreAskedAboutBeforeClearing)
{
    TfrmQlInfo& f = Editor(true);
    f.reJmeno->SetText(QStringLiteral("Josef"));
    ui.answers.push_back(platform::IdCancel);
    f.RunCommand(QLatin1Char('X'));
    EXPECT_EQ(ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Úmrtní oznámení nebylo uloženo. Uložit?"));
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Josef"));
    ui.answers.push_back(platform::IdNo);
    f.RunCommand(QLatin1Char('X'));
    EXPECT_TRUE(f.reJmeno->Text().isEmpty());
}

TEST_F(EditorTest, FontDialogDefaultsThenCancelKeepsTheFonts)
{
    TfrmQlInfo& f = Editor(true);
    frmQlParam->FontSize[1]->SetItemIndex(10);
    frmQlParam->FontItalic[2]->setChecked(true);
    const TNoticeFonts before = frmQlParam->Fonts();
    testing_support::OnModal([](QWidget* dialog) {
        auto* fonts = qobject_cast<TfrmQlFonty*>(dialog);
        ASSERT_NE(fonts, nullptr);
        fonts->rbbVychozi->click();
        EXPECT_EQ(frmQlParam->FontSize[1]->ItemIndex(), 4);
        fonts->rbbStorno->click();
    });
    f.ShowFontDialog();
    EXPECT_EQ(frmQlParam->Fonts(), before);

    testing_support::OnModal([](QWidget* dialog) {
        auto* fonts = qobject_cast<TfrmQlFonty*>(dialog);
        ASSERT_NE(fonts, nullptr);
        fonts->rbbVychozi->click();
        fonts->rbbOK->click();
    });
    f.ShowFontDialog();
    EXPECT_EQ(frmQlParam->FontSize[1]->ItemIndex(), 4);
    EXPECT_EQ(frmQlParam->FontName[0]->Text(), QStringLiteral("Times New Roman"));
    EXPECT_FALSE(frmQlParam->FontItalic[2]->isChecked());
}

TEST_F(EditorTest, MetafilePicturesStayMetafilesAndBrokenOnesAreReported)
{
    TfrmQlInfo& f = Editor(true);
    platform::TMetafile list;
    list.Bounds = QRect(0, 0, 200, 100);
    list.Dpi = 100;
    list.Add(platform::mf::Text{QPoint(10, 50), QStringLiteral("Kříž"), {}, QRect(), false, false});
    for (const char* name : {"kriz.emf", "kriz.wmf"}) {
        const QString file = dir.File(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(report::SaveMetafileFile(file, list, QString::fromLatin1(name).endsWith(QStringLiteral("wmf")), &error));
        TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return file; };
        f.ChoosePicture(f.iObrazek);
        EXPECT_EQ(f.iObrazek->Picture().Bytes, dir.Read(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(f.iObrazek->Image().isNull()) << name;
    }
    const QString broken = dir.Write(QStringLiteral("broken.png"), "not a picture");
    TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return broken; };
    f.ChoosePicture(f.iObrazek);
    EXPECT_TRUE(f.iObrazek->IsEmpty());
    ASSERT_EQ(ui.boxes.size(), 1u); // never dropped without a word
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(ui.boxes[0].text.contains(broken)) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("není obrázek"))) << ui.boxes[0].text.toStdString();
}

TEST_F(EditorTest, FieldsTakeWholeTextsUpTo255Characters)
{
    TfrmQlInfo& f = Editor(true);
    f.show();
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    f.reJmeno->setFocus();
    testing_support::TypeText(f.reJmeno, QStringLiteral("Jan Novák"));
    f.reJmeno->selectAll();
    testing_support::TypeText(f.reJmeno, QStringLiteral("Marie Nováková"));
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Marie Nováková"));
    f.rcbZemrel->setEditText(QStringLiteral("Zemřel náhle a nečekaně"));
    EXPECT_EQ(f.Notice().Zemrel, QStringLiteral("Zemřel náhle a nečekaně"));
    f.reDodatek->SetText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(f.reDodatek->Text().size(), 255);
    EXPECT_EQ(f.reDodatek->MaxLength(), 255);
    EXPECT_EQ(f.rcbVers->lineEdit()->maxLength(), 255);

    // F5 in the death line asks for a long text
    ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("Zemřel po dlouhé těžké nemoci, kterou statečně snášel"), 1});
    f.rcbZemrel->setFocus();
    QTest::keyClick(f.rcbZemrel->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(ui.promptsShown.value(0), QStringLiteral("Zadejte text:"));
    EXPECT_EQ(f.rcbZemrel->currentText(), QStringLiteral("Zemřel po dlouhé těžké nemoci, kterou statečně snášel"));
}

TEST_F(EditorTest, FramePreviewsDifferByType)
{
    EXPECT_EQ(FrameTypeNames.size(), 23);
    QSet<QByteArray> seen;
    for (int type = 0; type < 23; ++type) {
        const QImage image = FramePreview(type);
        EXPECT_EQ(image.size(), QSize(128, 128));
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 23);
}

} // namespace

// Work starts in the name when the editor is first shown; when the editor is
// activated again (after its own boxes, prompts and dialogs) the focus stays
// where it was, so an impossible date keeps it and nothing typed next lands in
// the name.
TEST_F(EditorTest, TheFocusMovesToTheNameOnlyAtTheStart)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f, &activate);
    EXPECT_EQ(f.focusWidget(), f.reJmeno);

    f.reJmeno->SetText(QStringLiteral("Marie Nováková"));
    f.reUmrti->setFocus();
    f.reUmrti->SetText(QStringLiteral("31.02.26"));
    f.reUmrti->selectAll();
    ui::TKeyRecord tab{ui::VK_TAB, Qt::NoModifier};
    bool noExit = false;
    f.reUmrti->DoBeforeExit(tab, noExit);
    EXPECT_TRUE(noExit);
    ASSERT_FALSE(ui.boxes.empty());
    QCoreApplication::sendEvent(&f, &activate); // the box has closed
    EXPECT_EQ(f.focusWidget(), f.reUmrti);
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Marie Nováková"));
    EXPECT_EQ(f.reJmeno->selectedText(), QString());
}

// Two stations on one notice: the later save notices the earlier one and
// asks; No leaves the file as the other station wrote it and keeps the edits
// unsaved here.
TEST_F(EditorTest, TheLaterOfTwoSavesOfOneNoticeAsks)
{
    TfrmQlInfo& a = Editor(true);
    a.reJmeno->SetText(QStringLiteral("Jan Novák"));
    const QString file = dir.File(QStringLiteral("novak.qle"));
    ASSERT_TRUE(a.SaveNoticeFile(file));
    std::unique_ptr<TfrmQlInfo> b(new TfrmQlInfo);
    b->SetUpForKind(true);
    b->ClearNotice();
    ASSERT_TRUE(b->OpenNoticeFile(file));

    a.reVek->SetText(QStringLiteral("85"));
    ASSERT_TRUE(a.SaveNotice(false));
    const QByteArray fromA = dir.Read(QStringLiteral("novak.qle"));

    b->reDodatek->SetText(QStringLiteral("rozený Svoboda"));
    ui.boxes.clear();
    ui.answers.push_back(platform::IdNo);
    EXPECT_FALSE(b->SaveNotice(false));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Soubor novak.qle byl mezitím změněn jinde. Přepsat?"));
    EXPECT_EQ(dir.Read(QStringLiteral("novak.qle")), fromA);
    EXPECT_TRUE(b->Modified());
    EXPECT_EQ(b->reDodatek->Text(), QStringLiteral("rozený Svoboda"));

    // A saves again without a change elsewhere: no question
    a.reVek->SetText(QStringLiteral("86"));
    ui.boxes.clear();
    ASSERT_TRUE(a.SaveNotice(false));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Uložení úmrtního oznámení bylo provedeno"));

    // B, told, overwrites
    ui.answers.push_back(platform::IdYes);
    ASSERT_TRUE(b->SaveNotice(false));
    TNotice read;
    QString error;
    ASSERT_EQ(LoadNoticeData(file, true, false, read, error), TNoticeLoad::Loaded);
    EXPECT_EQ(read.Dodatek, QStringLiteral("rozený Svoboda"));
    EXPECT_TRUE(read.Vek.isEmpty());
    b.reset(); // frees the shared parameters form; A reads none afterwards
}

namespace {

// An editor in the folder args[0] meets what stands at args[1]:
// "open": the notice is opened ("O"); "save": a notice saved there was
// swapped for a pipe before it is saved again ("U"), and the operator
// answers Yes to the question about a change made elsewhere. 0 when the
// command was refused with one message naming the file and the notice
// typed stays unsaved in the editor; 1 when it was opened or saved; 2
// otherwise.
const testing_support::TChildEntryRegistrar noticeAtPlaced("notice-at-placed", [](const QStringList& args) {
    base::CfgProgramDir = args.value(0);
    base::CfgDataDir = args.value(0);
    base::CfgWorkDir = args.value(0);
    TScriptedUi ui;
    TfrmQlInfo f;
    f.SetUpForKind(true);
    f.ClearNotice();
    const QString path = args.value(1);
    const auto told = [&] {
        QString text;
        for (const auto& box : ui.boxes)
            text += box.caption + QStringLiteral(": ") + box.text + QLatin1Char('\n');
        std::fprintf(stderr, "%s", qPrintable(text));
        return text;
    };
    if (args.value(2) == QLatin1String("open")) {
        const bool opened = f.OpenNoticeFile(path);
        const QString text = told();
        if (opened)
            return 1;
        const bool why = text.contains(platform::SystemErrorText(platform::ErrNotPlainFile));
        return ui.boxes.size() == 1 && text.contains(path) && why && f.FileName.isEmpty() ? 0 : 2;
    }
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    if (!f.SaveNoticeFile(path))
        return 3;
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 || ::mkfifo(name.constData(), 0660) != 0)
        return 4;
    f.reDodatek->SetText(QStringLiteral("rozený Svoboda"));
    ui.boxes.clear();
    ui.answers.push_back(platform::IdYes); // "... byl mezitím změněn jinde. Přepsat?"
    const bool saved = f.SaveNotice(false);
    const QString text = told();
    struct stat st {};
    const bool pipeStays = ::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (saved)
        return 1;
    return ui.boxes.size() == 2 && ui.boxes[1].text.contains(path) && f.Modified() && pipeStays
                   && f.reDodatek->Text() == QStringLiteral("rozený Svoboda")
               ? 0
               : 2;
});

} // namespace

// A member may put a pipe, or a link to a device, at a notice's name in the
// data folder: opening it ("O") and the check before a save ("U") read it by
// the rule the load reads by, refuse it with a message naming it and saying
// why, and are never held up nor read without end; the notice typed stays
// unsaved.
TEST_F(EditorTest, APipeOrADeviceAtANoticesNameNeverHoldsTheEditor)
{
    const QString pipe = dir.File(QStringLiteral("roura.qle"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0660), 0);
    const QString zero = dir.File(QStringLiteral("nuly.qle"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const struct {
        const char* what;
        QString path;
        const char* how;
    } rows[] = {
        {"open a pipe", pipe, "open"},
        {"open a link to /dev/zero", zero, "open"},
        {"save over a notice swapped for a pipe", dir.File(QStringLiteral("novak.qle")), "save"},
    };
    for (const auto& row : rows) {
        const int status = testing_support::RunChild(QStringLiteral("notice-at-placed"),
                                                     {dir.Path(), row.path, QString::fromLatin1(row.how)}, 30000);
        EXPECT_EQ(status, 0) << row.what << (status == -1 ? ": the editor was held up" : "");
    }
}

// A phone photo (48 megapixels) and a large BMP, which Qt's image limit would
// refuse whole, load as the portrait scaled to what the notice prints; a
// notice whose stored picture cannot be read says so when it is opened.
TEST_F(EditorTest, LargePhotosLoadScaledAndUnreadableStoredPicturesAreReported)
{
    TfrmQlInfo& f = Editor(false);
    QImage photo(8000, 6000, QImage::Format_Grayscale8);
    photo.fill(90);
    for (const char* format : {"JPG", "BMP"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, format));
        const QString file = dir.Write(QStringLiteral("foto.") + QString::fromLatin1(format).toLower(), bytes);
        TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return file; };
        ui.boxes.clear();
        f.ChoosePicture(f.iPortret);
        EXPECT_TRUE(ui.boxes.empty()) << format;
        ASSERT_FALSE(f.iPortret->IsEmpty()) << format;
        EXPECT_EQ(f.iPortret->Picture().Bytes, bytes) << "the file's own bytes are kept";
        EXPECT_EQ(f.iPortret->Image().size(), QSize(2070, 1552)) << format;
    }

    // a stored picture that no longer reads: the notice opens, and says so
    f.reJmeno->SetText(QStringLiteral("Marie Nováková"));
    TNotice notice = f.Notice();
    notice.Portret.Bytes = "not a picture";
    notice.Portret.FileName = QStringLiteral("portret.jpg");
    QString error;
    const QString file = dir.File(QStringLiteral("marie.qle"));
    ASSERT_TRUE(SaveNoticeData(file, notice, false, error)) << error.toStdString();
    ui.boxes.clear();
    ASSERT_TRUE(f.OpenNoticeFile(file));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("portret.jpg"))) << ui.boxes[0].text.toStdString();
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Marie Nováková"));
}

// A picture that reads only in part (a copy broken off, a download cut
// short) is refused with the box of an unreadable one, naming the file; the
// readers would fill its missing rows with grey.
TEST_F(EditorTest, APictureThatReadsOnlyInPartIsRefusedAloud)
{
    TfrmQlInfo& f = Editor(true);
    QImage photo(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, format);
        return bytes;
    };
    const QByteArray jpeg = encoded("JPG");
    const QByteArray bmp = encoded("BMP");
    struct Row {
        const char* Name;
        QByteArray Bytes;
        bool Whole;
    } rows[] = {
        {"pul.jpg", jpeg.left(jpeg.size() / 2), false},
        {"bez-konce.jpg", jpeg.left(jpeg.size() - 2), false}, // all but the end-of-image marker
        {"jen-hlavicka.jpg", jpeg.left(700), false},
        {"pul.bmp", bmp.left(bmp.size() / 2), false},
        {"cela.jpg", jpeg, true},
        {"s-priveskem.jpg", jpeg + QByteArray(100, 'x'), true}, // bytes after the end, as some cameras add
        {"cela.bmp", bmp, true},
    };
    for (const Row& r : rows) {
        const QString file = dir.Write(QString::fromLatin1(r.Name), r.Bytes);
        TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return file; };
        ui.boxes.clear();
        f.ChoosePicture(f.iObrazek);
        if (r.Whole) {
            EXPECT_TRUE(ui.boxes.empty()) << r.Name;
            EXPECT_FALSE(f.iObrazek->IsEmpty()) << r.Name;
            continue;
        }
        EXPECT_TRUE(f.iObrazek->IsEmpty()) << r.Name;
        ASSERT_EQ(ui.boxes.size(), 1u) << r.Name;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Obrázek nelze načíst: ") + file))
            << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("neúplný"))) << ui.boxes[0].text.toStdString();
    }
}

// "__" chooses a picture in the platform's file dialog with the picture
// filter and a preview pane; "..." keeps the file chooser; "O" opens a notice
// in the open dialog with the notice filter, starting at the current file.
TEST_F(EditorTest, PictureAndOpenDialogs)
{
    TRestore<decltype(TfrmQlInfo::OpenDialog)> openDialog{TfrmQlInfo::OpenDialog};
    TfrmQlInfo& f = Editor(true);
    const QString png = dir.Write(QStringLiteral("kříž.png"), PngBytes(Qt::black));
    QStringList asked;
    TfrmQlInfo::OpenDialog = [&](const QString& caption, const QString& start, const QString& filter, bool preview) {
        asked << caption + QLatin1Char('|') + start + QLatin1Char('|') + filter + QLatin1Char('|')
                     + (preview ? QLatin1Char('1') : QLatin1Char('0'));
        return preview ? png : QString();
    };
    int chooserRuns = 0;
    TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) {
        ++chooserRuns;
        return QString();
    };
    f.rbFndPortret->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Vyberte obrázek|") + base::CfgProgramDir)) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("OBRAZKY/|") + PictureDialogFilter() + QStringLiteral("|1")));
    EXPECT_FALSE(f.iPortret->IsEmpty());
    EXPECT_EQ(chooserRuns, 0);
    f.rbFndObrazek->click(); // the dialog starts at the picture chosen last
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Vyberte obrázek|") + png + QLatin1Char('|')));
    f.rbAddPozadi->click();
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(asked.size(), 2);

    f.FileName = dir.File(QStringLiteral("jan.qle"));
    f.DeletePicture(f.iPortret);
    f.DeletePicture(f.iObrazek);
    ui.answers.push_back(platform::IdNo); // the unsaved pictures are not kept
    f.RunCommand(QLatin1Char('O'));
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2], QStringLiteral("Otevřít soubor|") + f.FileName
                            + QStringLiteral("|Soubor s úmrtním oznámením (*.qle)|0"));
}

// The real picture dialog: its filter, its preview pane ("(Není)" for a
// file that holds no picture, the picture for one that does), and the file
// chosen.
TEST_F(EditorTest, ThePictureDialogPreviewsPictures)
{
    const QString png = dir.Write(QStringLiteral("kříž.png"), PngBytes(Qt::black));
    const QString text = dir.Write(QStringLiteral("config.png"), "not a picture");
    TPicturePreview pane;
    pane.ShowFile(text);
    EXPECT_EQ(pane.PaintPanel->text(), QStringLiteral("(Není)"));
    pane.ShowFile(png);
    EXPECT_FALSE(pane.PaintPanel->pixmap().isNull());
    EXPECT_EQ(pane.PictureLabel->text(), QStringLiteral("Obrázek: kříž.png"));

    QStringList filters;
    bool paneThere = false;
    testing_support::OnModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(files);
        filters = files->nameFilters();
        paneThere = dialog->findChild<QLabel*>(QStringLiteral("PaintPanel")) != nullptr;
        // the name typed and confirmed by Enter, as the operator does
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        name->clear();
        testing_support::TypeText(name, QFileInfo(png).fileName());
        QTest::keyClick(name, Qt::Key_Return);
        if (files->isVisible()) {
            ADD_FAILURE() << "Enter left the dialog open";
            files->reject();
        }
    });
    const QString chosen = RunOpenDialog(nullptr, QStringLiteral("Vyberte obrázek"), dir.Path(), PictureDialogFilter(), true);
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("kříž.png"));
    EXPECT_TRUE(paneThere);
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters[0], QStringLiteral("Všechny soubory (*.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"));
    EXPECT_EQ(filters[6], QStringLiteral("WMF - Windows & Aldus Metafile (*.wmf)"));
}

// A picture that another station held while it was highlighted in the
// picture dialog stayed refused, once given back, until the dialog was
// opened again: each preview is the operator's request of its own, and the
// picture is shown when it is highlighted again.
TEST_F(EditorTest, APictureGivenBackIsShownAtTheNextPreviewInTheSameDialog)
{
    const QString held = dir.Write(QStringLiteral("drzeny.png"), PngBytes(Qt::red));
    dir.Write(QStringLiteral("volny.png"), PngBytes(Qt::blue));
    auto holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                  QStringList{held});
    ASSERT_TRUE(holder->Holds());
    // what the pane showed for each file highlighted, in turn
    QStringList shown;
    testing_support::OnModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(files);
        auto* pane = files->findChild<TPicturePreview*>();
        ASSERT_TRUE(pane);
        QObject::connect(files, &QFileDialog::currentChanged, pane, [&, pane](const QString& path) {
            shown << QFileInfo(path).fileName() + QLatin1Char('|')
                         + (pane->PaintPanel->pixmap().isNull() ? QStringLiteral("(Není)") : pane->PictureLabel->text());
        });
        QAbstractItemView* view = files->findChild<QAbstractItemView*>(
            files->viewMode() == QFileDialog::List ? QStringLiteral("listView") : QStringLiteral("treeView"));
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 2; }, 30000));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End);
        holder.reset(); // given back while the dialog is open
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End);
        files->reject();
    });
    RunOpenDialog(nullptr, QStringLiteral("Vyberte obrázek"), dir.Path(), PictureDialogFilter(), true);
    const QStringList heldShown = shown.filter(QStringLiteral("drzeny.png|"));
    ASSERT_EQ(heldShown.size(), 2) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(heldShown[0], QStringLiteral("drzeny.png|(Není)")) << "refused while it is held";
    EXPECT_EQ(heldShown[1], QStringLiteral("drzeny.png|Obrázek: drzeny.png"));
    EXPECT_EQ(shown.filter(QStringLiteral("volny.png|Obrázek: volny.png")).size(), 2)
        << shown.join(QLatin1Char(' ')).toStdString();
}

// At the nine-line limit of a mourner column Enter is refused aloud, and the
// name typed next is not glued to the ninth line; a key that moves the caret
// ends the refusal.
TEST_F(EditorTest, TheTenthMournerIsRefusedAloud)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    ui::TRMemo* memo = f.rmPozustali[0];
    memo->setFocus();
    for (int i = 1; i <= 9; ++i) {
        testing_support::TypeText(memo, QStringLiteral("jméno %1").arg(i));
        if (i < 9)
            QTest::keyClick(memo, Qt::Key_Return);
    }
    ASSERT_EQ(memo->LineCount(), 9);
    EXPECT_EQ(ui.beeps, 0);
    QTest::keyClick(memo, Qt::Key_Return);
    testing_support::TypeText(memo, QStringLiteral("sousedka "));
    QTest::keyClick(memo, Qt::Key_Shift); // a capital letter's Shift alone
    testing_support::TypeText(memo, QStringLiteral("Uršula"));
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("jméno 9"));
    EXPECT_EQ(memo->LineCount(), 9);
    EXPECT_GE(ui.beeps, 2);
    EXPECT_TRUE(f.rsbHelp->HelpText().contains(QStringLiteral("nejvýše 9 řádků"))) << f.rsbHelp->HelpText().toStdString();

    // the operator moves on and adds to the ninth line on purpose
    QTest::keyClick(memo, Qt::Key_End);
    testing_support::TypeText(memo, QStringLiteral(" s rodinou"));
    EXPECT_EQ(memo->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("jméno 9 s rodinou"));
    // below the limit Enter starts a line as ever
    f.rmPozustali[1]->setFocus();
    testing_support::TypeText(f.rmPozustali[1], QStringLiteral("Jan"));
    QTest::keyClick(f.rmPozustali[1], Qt::Key_Return);
    testing_support::TypeText(f.rmPozustali[1], QStringLiteral("Eva"));
    EXPECT_EQ(f.rmPozustali[1]->toPlainText(), QStringLiteral("Jan\nEva"));
}

// "Uložit jako..." over an existing notice asks before replacing it however
// its name is typed: without the extension the dialog adds, with it, or in
// other letters. "Ne" shows the dialog again, Storno ends the command; a new
// name is not asked about.
TEST_F(EditorTest, SaveAsAsksBeforeReplacingANoticeHoweverItsNameIsTyped)
{
    TfrmQlInfo& f = Editor(true);
    TNotice other;
    other.Jmeno = QStringLiteral("Josef Novák");
    QString error;
    ASSERT_TRUE(SaveNoticeData(dir.File(QStringLiteral("novak.qle")), other, true, error));
    const QByteArray novak = dir.Read(QStringLiteral("novak.qle"));
    const QString question = QStringLiteral("Soubor novak.qle již existuje. Přepsat?");

    struct TCase {
        const char* typed;
        std::vector<int> answers; // to the questions, in order
        bool saved;
        int dialogs;   // how often the dialog was shown
        int questions; // how often the question was asked
    };
    const TCase cases[] = {
        {"novak", {platform::IdNo}, false, 2, 1},
        {"novak", {platform::IdCancel}, false, 1, 1},
        {"novak.qle", {platform::IdNo}, false, 2, 1},
        {"NOVAK.QLE", {platform::IdNo}, false, 2, 1},
        {"novak", {platform::IdYes}, true, 1, 1},
        {"dvořák", {}, true, 1, 0},
    };
    for (const TCase& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        dir.Write(QStringLiteral("novak.qle"), novak);
        f.ClearNotice();
        f.reJmeno->SetText(QStringLiteral("Jan Novák"));
        int dialogs = 0;
        QList<bool> dialogAsks;
        QString secondStart;
        ui::SaveFileDialog = [&](const QString&, const QString& start, const QString&, bool askReplace) {
            dialogAsks << askReplace;
            if (++dialogs == 1)
                return dir.File(typed);
            secondStart = start;
            return QString(); // the operator gives up
        };
        ui.boxes.clear();
        ui.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(f.SaveNotice(true), c.saved);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_FALSE(dialogAsks.contains(true)) << "the dialog does not ask of the name as typed";
        int questions = 0;
        for (const auto& box : ui.boxes)
            questions += box.text.section(QLatin1Char('\n'), 0, 0) == question ? 1 : 0;
        EXPECT_EQ(questions, c.questions);
        if (c.dialogs == 2)
            EXPECT_TRUE(secondStart.endsWith(QStringLiteral(".qle"), Qt::CaseInsensitive)) << secondStart.toStdString();
        TNotice stored;
        ASSERT_EQ(LoadNoticeData(dir.File(QStringLiteral("novak.qle")), true, false, stored, error), TNoticeLoad::Loaded);
        if (c.saved && typed != QStringLiteral("dvořák")) {
            EXPECT_EQ(stored.Jmeno, QStringLiteral("Jan Novák"));
            EXPECT_EQ(f.FileName, dir.File(QStringLiteral("novak.qle")));
        } else {
            EXPECT_EQ(dir.Read(QStringLiteral("novak.qle")), novak) << "the other notice stays as it was";
        }
        if (!c.saved)
            EXPECT_TRUE(f.FileName.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("dvořák.qle"))));
}

// A date typed with a four-digit year keeps its year in every date field of
// the notice: the field takes the two more digits and brings the date to
// dd.mm.yy when it is left, and the notice prints the year typed. A date the
// year makes impossible, or a year the field cannot hold, is refused with
// the focus kept; nothing prints a year that was not typed.
TEST_F(EditorTest, AFourDigitYearIsTakenWholeInEveryDateField)
{
    TfrmQlInfo& f = Editor(true);
    f.show();
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    struct TCase {
        const char* typed;
        const char* field; // null: refused
        const char* printed;
    };
    const TCase cases[] = {
        {"15.03.2026", "15.03.26", "15. března 2026"},
        {"1.4.2026", "01.04.26", "1. dubna 2026"},
        {"15032026", "15.03.26", "15. března 2026"},
        {"29.02.2028", "29.02.28", "29. února 2028"},
        {"31.12.1999", "31.12.99", "31. prosince 1999"},
        {"29.02.2025", nullptr, nullptr},
        {"15.03.1926", nullptr, nullptr},
        {"15.03.2046", nullptr, nullptr},
    };
    for (ui::TRaEdit* date : {f.reUmrti, f.reDatumRozlouceni}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE((date->objectName() + QLatin1Char(' ') + QString::fromLatin1(c.typed)).toStdString());
            date->SetText(QString());
            date->setFocus();
            testing_support::TypeText(date, QString::fromLatin1(c.typed));
            EXPECT_EQ(date->text(), QString::fromLatin1(c.typed)) << "every typed character is there";
            ui.boxes.clear();
            QTest::keyClick(date, Qt::Key_Tab);
            if (c.field) {
                EXPECT_TRUE(ui.boxes.empty());
                EXPECT_EQ(date->Text(), QString::fromLatin1(c.field));
                EXPECT_EQ(DateText(date->Text(), false, TNoticeTranslator()),
                          QString::fromUtf8(c.printed).replace(QLatin1Char(' '), QChar(0x00A0)) + QLatin1Char(' '));
            } else {
                ASSERT_EQ(ui.boxes.size(), 1u);
                EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Chybně zadané datum!"));
                EXPECT_EQ(QApplication::focusWidget(), date) << "the focus stays in the date";
                EXPECT_EQ(date->text(), QString::fromLatin1(c.typed));
            }
        }
        date->SetText(QString());
    }

    // a date still being typed when the notice is saved counts as typed
    f.reUmrti->setFocus();
    testing_support::TypeText(f.reUmrti, QStringLiteral("15.03.2026"));
    ASSERT_TRUE(f.FieldsReadable());
    EXPECT_EQ(f.Notice().Umrti, QStringLiteral("15.03.26"));
    EXPECT_TRUE(DeathLineText(f.Notice(), TNoticeTranslator()).contains(QStringLiteral("2026")));
}

// At the nine-line limit of a mourner column Shift+Enter and Ctrl+Enter are
// refused as Enter is, and the name typed next is not glued to the ninth
// line; below the limit they start a line of the column as Enter does.
TEST_F(EditorTest, ShiftOrCtrlEnterAtTheMournerLimitIsRefusedAsEnter)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("jméno %1").arg(i);
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                  Qt::KeyboardModifiers(Qt::ControlModifier),
                                                  Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
        SCOPED_TRACE(int(modifiers));
        ui::TRMemo* memo = f.rmPozustali[0];
        memo->setPlainText(nine.join(QLatin1Char('\n')));
        memo->setFocus();
        QTextCursor end = memo->textCursor();
        end.movePosition(QTextCursor::End);
        memo->setTextCursor(end);
        ui.beeps = 0;
        f.rsbHelp->ShowHelpText(QString());
        QTest::keyClick(memo, Qt::Key_Return, modifiers);
        testing_support::TypeText(memo, QStringLiteral("neteř Lucie"));
        EXPECT_EQ(f.Notice().Pozustali[0], nine) << "nothing glued to the ninth line";
        EXPECT_GE(ui.beeps, 1);
        EXPECT_TRUE(f.rsbHelp->HelpText().contains(QStringLiteral("nejvýše 9 řádků")));

        ui::TRMemo* second = f.rmPozustali[1];
        second->clear();
        second->setFocus();
        testing_support::TypeText(second, QStringLiteral("Jan"));
        QTest::keyClick(second, Qt::Key_Return, modifiers);
        testing_support::TypeText(second, QStringLiteral("Eva"));
        EXPECT_EQ(second->LineCount(), 2) << "a line of the column, not a line inside a line";
        EXPECT_EQ(f.Notice().Pozustali[1], (QStringList{QStringLiteral("Jan"), QStringLiteral("Eva")}));
    }
}

// A paste into a mourner column that would give it more than nine lines is
// refused whole, with a beep and the help line of the limit: the column stays
// as it was. A paste that fits is taken.
TEST_F(EditorTest, APasteThatDoesNotFitAMournerColumnIsRefusedWhole)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QApplication::setActiveWindow(&f);
    const auto lines = [](int from, int count) {
        QStringList list;
        for (int i = from; i < from + count; ++i)
            list << QStringLiteral("jméno %1").arg(i);
        return list;
    };
    struct TCase {
        int present;  // lines in the column before
        int pasted;   // lines on the clipboard
        bool viaKeys; // Ctrl+V, else the paste command of the menu
        bool taken;
    };
    const TCase cases[] = {
        {9, 3, true, false}, {0, 12, true, false}, {0, 12, false, false}, {5, 5, false, false},
        {5, 4, true, true},  {0, 9, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 + %2").arg(c.present).arg(c.pasted).toStdString());
        ui::TRMemo* memo = f.rmPozustali[2];
        const QStringList before = lines(1, c.present);
        memo->setPlainText(before.join(QLatin1Char('\n')));
        memo->setFocus();
        QTextCursor end = memo->textCursor();
        end.movePosition(QTextCursor::End);
        if (c.present > 0 && c.present < 9)
            end.insertBlock(); // the caret on a new line after the names, as after Enter
        memo->setTextCursor(end);
        const QStringList typedBefore = f.Notice().Pozustali[2];
        QApplication::clipboard()->setText(lines(100, c.pasted).join(QStringLiteral("\r\n")));
        ui.beeps = 0;
        f.rsbHelp->ShowHelpText(QString());
        if (c.viaKeys)
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        else
            memo->paste();
        if (c.taken) {
            EXPECT_EQ(f.Notice().Pozustali[2], before + lines(100, c.pasted));
            EXPECT_EQ(ui.beeps, 0);
        } else {
            EXPECT_EQ(f.Notice().Pozustali[2], typedBefore) << "the column stays as it was";
            EXPECT_EQ(ui.beeps, 1);
            EXPECT_TRUE(f.rsbHelp->HelpText().contains(QStringLiteral("nejvýše 9 řádků")))
                << f.rsbHelp->HelpText().toStdString();
        }
    }
}

// Nine ordinary mourner lines may be longer than the notice file holds: the
// save is refused and the box names the column and by how much it is too
// long, with the focus put into that column; no file is written.
TEST_F(EditorTest, AMournerColumnTooLongToStoreIsNamedWithItsExcess)
{
    TfrmQlInfo& f = Editor(true);
    f.show();
    QApplication::setActiveWindow(&f);
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("Petr Novák s manželkou Jan%1").arg(i);
    f.rmPozustali[1]->setPlainText(nine.join(QLatin1Char('\n')));
    const int length = int(JoinDelimited(nine).size());
    ASSERT_GT(length, 255);
    const QString file = dir.File(QStringLiteral("novak.qle"));
    ui::SaveFileDialog = [&](const QString&, const QString&, const QString&, bool) { return file; };
    f.reJmeno->setFocus();
    ui.boxes.clear();
    EXPECT_FALSE(f.SaveNotice(true));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QString box = ui.boxes[0].text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("Pozůstalí (2. sloupec): "))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("má %1 znaků, o %2 více").arg(length).arg(length - 255))) << box.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), f.rmPozustali[1]);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(f.Notice().Pozustali[1], nine) << "nothing of the column is lost";
}

// A 1024 x 768 screen less a task bar holds the whole editor with its frame:
// the fields scroll, the command panel stays in view, the field that takes
// the focus is scrolled into view, and Tab goes from field to field as it
// does on a screen tall enough for the whole form.
TEST_F(EditorTest, TheEditorFitsA1024By768ScreenWithTheFocusedFieldInView)
{
    TfrmQlInfo& f = Editor(true);
    f.show();
    QApplication::setActiveWindow(&f);
    const auto focused = [] { return QApplication::focusWidget(); };
    // the focus walk with Tab or Shift+Tab from the name to the command list
    const auto walk = [&](Qt::KeyboardModifiers modifiers) {
        QList<QWidget*> seen;
        f.reJmeno->setFocus();
        for (int i = 0; i < 80 && focused() != f.Actions->RComBRid; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab, modifiers);
            seen.append(focused());
        }
        return seen;
    };

    f.FitToScreen(QRect(0, 0, 1024, 2000));
    QApplication::processEvents();
    ASSERT_FALSE(f.FieldsArea->verticalScrollBar()->isVisible()) << "a tall screen shows every field";
    const QList<QWidget*> tallForward = walk(Qt::NoModifier);
    const QList<QWidget*> tallBackward = walk(Qt::ShiftModifier);

    const QRect work(0, 0, 1024, 768 - 40);
    f.FitToScreen(work);
    QApplication::processEvents();
    EXPECT_LE(f.frameGeometry().width(), 1024);
    EXPECT_LE(f.frameGeometry().height(), work.height());
    EXPECT_LE(f.height() + TfrmQlInfo::AssumedFrameHeight, 768) << "a title bar of the usual height fits too";
    ASSERT_TRUE(f.FieldsArea->verticalScrollBar()->isVisible());
    QList<QWidget*> commands = {f.Actions->RComBRid};
    for (QWidget* button : f.Actions->Buttons)
        commands.append(button);
    for (QWidget* command : commands) {
        EXPECT_TRUE(command->isVisible()) << command->objectName().toStdString();
        EXPECT_TRUE(f.rect().contains(QRect(command->mapTo(&f, QPoint(0, 0)), command->size())))
            << command->objectName().toStdString();
    }

    // Enter through the fields (Tab where Enter stays: the lists and memos)
    QWidget* const fields = f.FieldsArea->widget();
    QWidget* const view = f.FieldsArea->viewport();
    f.reJmeno->setFocus();
    QSet<QWidget*> visited;
    int lowest = 0;
    for (int i = 0; i < 80 && fields->isAncestorOf(focused()); ++i) {
        QWidget* field = focused();
        visited.insert(field);
        const QRect shown(field->mapTo(view, QPoint(0, 0)), field->size());
        EXPECT_TRUE(view->rect().contains(shown)) << field->objectName().toStdString() << " at " << shown.y();
        lowest = std::max(lowest, f.FieldsArea->verticalScrollBar()->value());
        const bool staysOnEnter = qobject_cast<QListWidget*>(field) || field->inherits("QPlainTextEdit");
        QTest::keyClick(field, staysOnEnter ? Qt::Key_Tab : Qt::Key_Return);
        if (focused() && focused()->window() != &f) // a phrase list opened its choices
            QTest::keyClick(focused(), Qt::Key_Escape);
        if (focused() == field)
            QTest::keyClick(field, Qt::Key_Tab);
    }
    EXPECT_TRUE(visited.contains(f.rcbOstatni)) << "the last field is reached";
    EXPECT_EQ(lowest, f.FieldsArea->verticalScrollBar()->maximum());
    EXPECT_GT(lowest, 0);

    f.FieldsArea->verticalScrollBar()->setValue(0);
    EXPECT_EQ(walk(Qt::NoModifier), tallForward);
    f.FieldsArea->verticalScrollBar()->setValue(0);
    EXPECT_EQ(walk(Qt::ShiftModifier), tallBackward);
}

// A notice typed by keys alone: Enter goes from field to field (Tab out of
// the salutation lists, where Enter stays), and Tab leaves a mourner
// column, inside which Enter starts the next name; the three columns and
// the closing text come in the form's order after "Jménem pozůstalých",
// Shift+Tab goes back the same way, and Esc and PgDn leave a column for
// the command list as they leave a field.
TEST_F(EditorTest, EnterAndTabReachEveryMournerColumnInTheFormsOrder)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QApplication::setActiveWindow(&f);
    // the phrase lists hold a text, so Enter does not open their choices
    for (ui::TRComboBox* combo : f.findChildren<ui::TRComboBox*>())
        if (combo->lineEdit() && combo->Text().trimmed().isEmpty() && combo != f.Actions->RComBRid)
            combo->setEditText(QStringLiteral("text"));
    const auto focused = [] { return QApplication::focusWidget(); };
    QList<QWidget*> order;
    f.reJmeno->setFocus();
    for (int i = 0; i < 80 && focused() && focused() != f.Actions->RComBRid; ++i) {
        QWidget* field = focused();
        if (order.isEmpty() || order.last() != field)
            order.append(field);
        const int column = int(std::find(std::begin(f.rmPozustali), std::end(f.rmPozustali), field) - std::begin(f.rmPozustali));
        if (column < 3) {
            QTest::keyClicks(field, QStringLiteral("Syn %1").arg(column + 1));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, QStringLiteral("Dcera"));
            QTest::keyClick(field, Qt::Key_Tab);
            continue;
        }
        QTest::keyClick(field, qobject_cast<QListWidget*>(field) ? Qt::Key_Tab : Qt::Key_Return);
    }
    ASSERT_EQ(focused(), f.Actions->RComBRid) << "the walk ends in the command list";
    const qsizetype jmenem = order.indexOf(f.rcbJmenem);
    ASSERT_GE(jmenem, 0);
    const QList<QWidget*> expected = {f.rcbJmenem, f.rmPozustali[0], f.rmPozustali[1], f.rmPozustali[2], f.rcbOstatni};
    EXPECT_EQ(order.mid(jmenem, 5), expected);
    EXPECT_EQ(order.last(), f.rcbOstatni) << "the closing text is the last field";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Notice().Pozustali[i], (QStringList{QStringLiteral("Syn %1").arg(i + 1), QStringLiteral("Dcera")}));

    f.rcbOstatni->setFocus();
    QList<QWidget*> back;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
        back.append(focused());
    }
    EXPECT_EQ(back, (QList<QWidget*>{f.rmPozustali[2], f.rmPozustali[1], f.rmPozustali[0], f.rcbJmenem}));

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_PageDown}) {
        f.rmPozustali[1]->setFocus();
        QTest::keyClick(f.rmPozustali[1], key);
        EXPECT_EQ(focused(), f.Actions->RComBRid) << key;
    }
    EXPECT_EQ(f.Notice().Pozustali[1], (QStringList{QStringLiteral("Syn 2"), QStringLiteral("Dcera")}));
}

// The picture pages turn by keys wherever the focus is among them: Ctrl+Tab
// and Ctrl+PgDn forward, Ctrl+Shift+Tab and Ctrl+PgUp back, the focus on
// the page's first control (a picture page's "..."); on the tab bar the
// keys and the arrows turn the pages and Enter steps into the page.
TEST_F(EditorTest, ThePicturePagesTurnByKeys)
{
    TfrmQlInfo& f = Editor(true);
    f.show();
    QApplication::setActiveWindow(&f);
    const auto focused = [] { return QApplication::focusWidget(); };
    f.rcbTypRamecku->setFocus();
    QTest::keyClick(f.rcbTypRamecku, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.rpcGrafika->currentIndex(), 1);
    EXPECT_EQ(focused(), f.rbAddObrazek);
    QTest::keyClick(focused(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f.rpcGrafika->currentIndex(), 2);
    EXPECT_EQ(focused(), f.rbAddPortret);
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(focused(), f.rbAddObrazek);
    QTest::keyClick(focused(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f.rpcGrafika->currentIndex(), 0);
    EXPECT_EQ(focused(), f.rcbTypRamecku);

    QTabBar* bar = f.rpcGrafika->tabBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(f.rpcGrafika->currentIndex(), 2);
    EXPECT_EQ(focused(), bar) << "the tab bar keeps the focus while the pages turn";
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_TRUE(f.rpcGrafika->currentWidget()->isAncestorOf(focused())) << "Enter steps into the page";

    // from the page's last control Enter goes on to the salutations' field
    // (the search of Enter passes their lists and buttons by)
    f.rpcGrafika->setCurrentIndex(2);
    f.rcbProhodit->setFocus();
    QTest::keyClick(f.rcbProhodit, Qt::Key_Return);
    EXPECT_EQ(focused(), f.rcbPan) << focused()->objectName().toStdString();
}

// "J": Down and Enter choose the next language, Esc keeps the language;
// "F" and "J" with the shipped help lines: the help line of every control
// reached by Tab shows whole (the toggles their own), Enter goes from the
// last font list on to the size list after it, and Enter there confirms.
TEST_F(EditorTest, TheFontDialogEndsAtItsLastSizeListAndItsHelpLinesShowWhole)
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../data/");
    for (const char* name : {"MVQuelo.lng", "MVQuelo.hlw"})
        QFile::copy(built + QString::fromLatin1(name), dir.File(QString::fromLatin1(name)));
    ASSERT_TRUE(OpenHelpLines(dir.File(QStringLiteral("MVQuelo.hlw"))));
    struct TCloseHelpLines {
        ~TCloseHelpLines()
        {
            HelpLinesFile.Close();
            base::Delswap(HelpLinesKey);
        }
    } closeHelpLines;
    TfrmQlInfo& f = Editor(false);

    // the shown help line of the focused control, and whether it is cut
    const auto helpLine = [](ui::TRStatusBar* bar, QStringList& cut) {
        // the shown line has typographic dashes where the file has hyphens
        const QString shown = bar->HelpText().trimmed();
        const QString text = QString(shown).replace(QChar(0x2013), QLatin1Char('-'));
        int before = 0;
        if (!bar->SimplePanel())
            for (int i = 0; i < bar->HelpPanelIndex(); ++i)
                before += qMax(0, bar->Panel(i).Width);
        if (bar->fontMetrics().horizontalAdvance(shown) > bar->width() - before - 6)
            cut << text;
        return text;
    };
    const auto tabRound = [&](QWidget* dialog, ui::TRStatusBar* bar, QStringList& cut) {
        QMap<QString, QString> lines;
        for (int i = 0; i < 30; ++i) {
            QWidget* at = testing_support::KeyTarget(dialog);
            lines.insert(at->objectName(), helpLine(bar, cut));
            QTest::keyClick(at, Qt::Key_Tab);
        }
        return lines;
    };

    QStringList cut;
    QMap<QString, QString> lines;
    int sizeBefore = -1;
    testing_support::OnModalOf<TfrmQlFonty>([&](TfrmQlFonty* fonts) {
        EXPECT_LE(fonts->frameGeometry().width(), 1024);
        lines = tabRound(fonts, fonts->rsbHelp, cut);
        for (int i = 0; i < 30 && testing_support::KeyTarget(fonts) != fonts->FontName[2]; ++i)
            QTest::keyClick(testing_support::KeyTarget(fonts), Qt::Key_Tab);
        if (testing_support::KeyTarget(fonts) != fonts->FontName[2]) {
            ADD_FAILURE() << "Tab does not reach the last font list";
            fonts->reject();
            return;
        }
        QTest::keyClick(fonts->FontName[2], Qt::Key_Return);
        if (!fonts->isVisible() || testing_support::KeyTarget(fonts) != fonts->FontSize[2]) {
            ADD_FAILURE() << "Enter on the last font list does not go on to its size list";
            fonts->reject();
            return;
        }
        sizeBefore = fonts->FontSize[2]->currentIndex();
        QTest::keyClick(fonts->FontSize[2], sizeBefore > 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(fonts->FontSize[2], Qt::Key_Return);
        if (fonts->isVisible()) {
            ADD_FAILURE() << "Enter on the last size list does not confirm";
            fonts->reject();
        }
    });
    f.ShowFontDialog();
    EXPECT_NE(frmQlParam->FontSize[2]->currentIndex(), sizeBefore) << "OK took the size chosen";
    for (int i = 0; i < 3; ++i) {
        const char* const bold[3] = {"A29", "A30", "A31"};
        const char* const italic[3] = {"A32", "A33", "A34"};
        EXPECT_EQ(lines.value(FontBoldKey(i)), HintFromHelpKey(QString(), QString::fromLatin1(bold[i]))) << i;
        EXPECT_EQ(lines.value(FontItalicKey(i)), HintFromHelpKey(QString(), QString::fromLatin1(italic[i]))) << i;
    }
    EXPECT_EQ(lines.value(QStringLiteral("rbbStorno")), HintFromHelpKey(QString(), QStringLiteral("F02")));

    testing_support::OnModalOf<TfrmQlJazyk>([&](TfrmQlJazyk* language) {
        EXPECT_LE(language->frameGeometry().width(), 1024);
        lines = tabRound(language, language->rsbHelp, cut);
        QTest::keyClick(testing_support::KeyTarget(language), Qt::Key_Escape);
    });
    f.ShowLanguageDialog();
    for (const char* key : {"G02", "G03"})
        EXPECT_TRUE(lines.values().contains(HintFromHelpKey(QString(), QString::fromLatin1(key)))) << key;
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
}

// "F": Tab reaches every list, toggle and button, Space presses a toggle,
// and Ctrl+Enter or F10 confirm what was chosen by keys.
TEST_F(EditorTest, TheFontAndLanguageDialogsWorkByKeys)
{
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../data/MVQuelo.lng"),
                dir.File(QStringLiteral("MVQuelo.lng")));
    TfrmQlInfo& f = Editor(false);
    ASSERT_GE(frmQlParam->rcbJazyk->count(), 2);
    const QString czech = frmQlParam->Language();
    const QString next = frmQlParam->rcbJazyk->itemText(frmQlParam->rcbJazyk->currentIndex() + 1);
    const auto keys = [](QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        testing_support::OnModal([presses](QWidget* dialog) {
            for (const auto& [key, modifiers] : presses)
                if (dialog->isVisible())
                    QTest::keyClick(testing_support::KeyTarget(dialog), key, modifiers);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the keys left the dialog open";
                static_cast<QDialog*>(dialog)->reject();
            }
        });
    };
    keys({{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}});
    f.ShowLanguageDialog();
    EXPECT_EQ(frmQlParam->Language(), czech) << "Esc keeps the language";
    keys({{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}});
    f.ShowLanguageDialog();
    EXPECT_EQ(frmQlParam->Language(), next);

    QStringList names;
    testing_support::OnModal([&](QWidget* dialog) {
        for (int i = 0; i < 30; ++i) {
            QWidget* at = testing_support::KeyTarget(dialog);
            if (!names.contains(at->objectName()))
                names.append(at->objectName());
            QTest::keyClick(at, Qt::Key_Tab);
        }
        static_cast<QDialog*>(dialog)->reject();
    });
    f.ShowFontDialog();
    for (const char* name : {"rcbFontNameVers", "rcbFontSizeTexty", "rcbFontBoldJmeno", "rcbFontItalicTexty", "rbbOK",
                             "rbbStorno", "rbbVychozi"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " among " << names.join(u',').toStdString();

    const QString nameFont = frmQlParam->FontName[1]->Text();
    const bool bold = frmQlParam->FontBold[1]->isChecked();
    testing_support::OnModal([](QWidget* dialog) {
        auto* fonts = qobject_cast<TfrmQlFonty*>(dialog);
        if (!fonts) {
            ADD_FAILURE() << "no font dialog";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        const auto tabTo = [dialog](QWidget* control) {
            for (int i = 0; i < 30 && testing_support::KeyTarget(dialog) != control; ++i)
                QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Tab);
            return testing_support::KeyTarget(dialog) == control;
        };
        if (!tabTo(fonts->FontName[1])) {
            ADD_FAILURE() << "Tab does not reach the name font";
            fonts->reject();
            return;
        }
        const int index = fonts->FontName[1]->currentIndex();
        QTest::keyClick(fonts->FontName[1], index + 1 < fonts->FontName[1]->count() ? Qt::Key_Down : Qt::Key_Up);
        if (!tabTo(fonts->FontBold[1])) {
            ADD_FAILURE() << "Tab does not reach the name's bold toggle";
            fonts->reject();
            return;
        }
        QTest::keyClick(fonts->FontBold[1], Qt::Key_Space);
        QTest::keyClick(fonts->FontBold[1], Qt::Key_F10);
        if (fonts->isVisible()) {
            ADD_FAILURE() << "F10 does not confirm";
            fonts->reject();
        }
    });
    f.ShowFontDialog();
    EXPECT_NE(frmQlParam->FontName[1]->Text(), nameFont);
    EXPECT_NE(frmQlParam->FontBold[1]->isChecked(), bold);
}

// "Otevřít soubor" finds a notice whatever the case of the name typed, with
// or without its extension, as every file of the system is found.
TEST_F(EditorTest, TheOpenDialogFindsANoticeWhateverTheCaseOfItsName)
{
    const QString file = dir.Write(QStringLiteral("marie.qle"), "x");
    // the dialog's box for a name it cannot find fails the test, not hangs it
    QTimer notFound;
    notFound.setInterval(5);
    QObject::connect(&notFound, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << box->text().toStdString();
            box->reject();
        }
    });
    notFound.start();
    for (const char* typed : {"MARIE", "Marie.QLE", "marie.QLE"}) {
        testing_support::OnModal([typed](QWidget* dialog) {
            QWidget* at = testing_support::KeyTarget(dialog);
            if (at->objectName() != QLatin1String("fileNameEdit")) {
                ADD_FAILURE() << "the name field has no focus: " << at->objectName().toStdString();
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            QTest::keyClick(at, Qt::Key_A, Qt::ControlModifier);
            testing_support::TypeText(at, QString::fromLatin1(typed));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            EXPECT_TRUE(buttons && buttons->button(QDialogButtonBox::Open)->isEnabled()) << typed;
            QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << typed << " was not found";
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        const QString chosen =
            RunOpenDialog(nullptr, QStringLiteral("Otevřít soubor"), dir.Path(), NoticeDialogFilter(), false);
        EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(file).canonicalFilePath()) << typed;
    }
}

// "Otevřít soubor" finds a notice by its name typed without ".qle", as a
// save adds the extension.
TEST_F(EditorTest, TheOpenDialogFindsANoticeTypedWithoutItsExtension)
{
    const QString file = dir.Write(QStringLiteral("marie.qle"), "x");
    testing_support::OnModal([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "no name field";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        name->setFocus();
        name->setText(QStringLiteral("marie")); // as typed, with no completion offered
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "marie was not found";
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    const QString chosen = RunOpenDialog(nullptr, QStringLiteral("Otevřít soubor"), dir.Path(), NoticeDialogFilter(), false);
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
}


// The salutations by keys alone: Tab and Shift+Tab stop on both lists and
// both buttons in the form's order, the arrows choose a line, Space or
// Enter on "<<" and ">>" move it across; the chosen one reaches the file.
TEST_F(EditorTest, ASalutationIsChosenByKeysAndReachesTheNoticeFile)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QApplication::setActiveWindow(&f);
    const auto items = [](const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    };

    f.reJmeno->setFocus();
    QList<QWidget*> forward;
    do {
        forward.append(Focused());
        Press(Qt::Key_Tab);
    } while (Focused() != f.reJmeno && forward.size() < 60);
    EXPECT_EQ(Focused(), f.reJmeno) << "Tab goes round the form";
    const QList<QWidget*> group = {f.rlbOsloveni, f.rlbSelOsloveni, f.rbAddOsloveni, f.rbDelOsloveni, f.rcbPan};
    const qsizetype at = forward.indexOf(f.rlbOsloveni);
    ASSERT_GE(at, 0) << "Tab reaches the chosen salutations";
    EXPECT_EQ(forward.mid(at, group.size()), group);
    QList<QWidget*> back{f.rcbPan};
    f.rcbPan->setFocus();
    for (int i = 1; i < group.size(); ++i) {
        Press(Qt::Key_Tab, Qt::ShiftModifier);
        back.prepend(Focused());
    }
    ASSERT_EQ(back, group) << "Shift+Tab goes back the same way";
    // the side arrows go along the row as Tab does
    Press(Qt::Key_Right);
    EXPECT_EQ(Focused(), f.rlbSelOsloveni);
    Press(Qt::Key_Left);
    ASSERT_EQ(Focused(), f.rlbOsloveni);

    // Space on "<<" takes the line the arrows chose
    Press(Qt::Key_Tab);
    Press(Qt::Key_Home);
    Press(Qt::Key_Down);
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), f.rbAddOsloveni);
    Press(Qt::Key_Space);
    EXPECT_EQ(items(f.rlbOsloveni), QStringList{QStringLiteral("maminka")});
    EXPECT_EQ(items(f.rlbSelOsloveni), (QStringList{QStringLiteral("babička"), QStringLiteral("sestra")}));
    // Enter on "<<" does it too
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    Press(Qt::Key_End);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Return);
    EXPECT_EQ(items(f.rlbOsloveni), (QStringList{QStringLiteral("maminka"), QStringLiteral("sestra")}));
    // ">>" gives the chosen line back
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), f.rlbOsloveni);
    Press(Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), f.rbDelOsloveni);
    Press(Qt::Key_Space);
    EXPECT_EQ(items(f.rlbOsloveni), QStringList{QStringLiteral("maminka")});
    EXPECT_EQ(items(f.rlbSelOsloveni), (QStringList{QStringLiteral("babička"), QStringLiteral("sestra")}));

    const QString file = dir.File(QStringLiteral("maminka.qle"));
    ASSERT_TRUE(f.SaveNoticeFile(file));
    f.ClearNotice();
    ASSERT_EQ(f.rlbOsloveni->count(), 0);
    ASSERT_TRUE(f.OpenNoticeFile(file));
    EXPECT_EQ(items(f.rlbOsloveni), QStringList{QStringLiteral("maminka")});
    EXPECT_EQ(items(f.rlbSelOsloveni), (QStringList{QStringLiteral("babička"), QStringLiteral("sestra")}));
}

// The background's own brightness by keys: the picture by "..." on its
// page, the check box by Space, Tab to the scroll bar beside it, which the
// arrows, PgUp, PgDn, Home and End move while its label shows the value;
// the brightness reaches the file.
TEST_F(EditorTest, TheBackgroundsOwnBrightnessIsSetByKeysAndReachesTheNoticeFile)
{
    TfrmQlInfo& f = Editor(false);
    const QString picture = dir.Write(QStringLiteral("pozadi.png"), PngBytes(Qt::gray));
    TfrmQlInfo::ChooseFile = [&](const QString&, const QString&, const QString&) { return picture; };
    f.show();
    QApplication::setActiveWindow(&f);
    const auto caption = [](const char* percent) {
        return QStringLiteral("Vlastní zesvětlení obrázku (%1%)").arg(QString::fromLatin1(percent));
    };

    f.rcbTypRamecku->setFocus();
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(Focused(), f.rbAddPozadi);
    Press(Qt::Key_Space);
    ASSERT_FALSE(f.iPozadi->IsEmpty());
    for (int i = 0; i < 5 && Focused() != f.rcbJasPozadi; ++i)
        Press(Qt::Key_Down);
    ASSERT_EQ(Focused(), f.rcbJasPozadi);
    EXPECT_FALSE(f.sbJasPozadi->isEnabled());
    Press(Qt::Key_Space);
    ASSERT_TRUE(f.rcbJasPozadi->isChecked());
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), f.sbJasPozadi) << "the scroll bar comes right after its check box";

    const struct {
        Qt::Key key;
        int times;
        int value;
        const char* percent;
    } steps[] = {
        // as a horizontal scroll bar: Right, Down and PgDn towards the
        // maximum, Left, Up and PgUp towards the minimum
        {Qt::Key_End, 1, 255, "100.0"},  {Qt::Key_Home, 1, 0, "0.0"},     {Qt::Key_PageDown, 16, 128, "50.2"},
        {Qt::Key_Right, 2, 130, "51.0"}, {Qt::Key_Down, 1, 131, "51.4"},  {Qt::Key_Left, 1, 130, "51.0"},
        {Qt::Key_Up, 2, 128, "50.2"},    {Qt::Key_PageUp, 1, 120, "47.1"}, {Qt::Key_Down, 1, 121, "47.5"}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i)
            Press(step.key);
        EXPECT_EQ(Focused(), f.sbJasPozadi) << step.key;
        EXPECT_EQ(f.sbJasPozadi->value(), step.value) << step.key;
        EXPECT_EQ(f.rcbJasPozadi->text(), caption(step.percent)) << step.key;
    }
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), f.rcbJasPozadi);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Escape);
    EXPECT_EQ(Focused(), f.Actions->RComBRid) << "Esc leaves the scroll bar as it leaves a field";

    const QString file = dir.File(QStringLiteral("pozadi.qle"));
    ASSERT_TRUE(f.SaveNoticeFile(file));
    f.ClearNotice();
    ASSERT_EQ(f.sbJasPozadi->value(), 0);
    ASSERT_TRUE(f.OpenNoticeFile(file));
    EXPECT_TRUE(f.Notice().JasPozadi);
    EXPECT_EQ(f.sbJasPozadi->value(), 121);
    EXPECT_TRUE(f.sbJasPozadi->isEnabled());
    EXPECT_EQ(f.rcbJasPozadi->text(), caption("47.5"));
}

// Where Enter puts the focus it is framed, on a fixed list and a check box
// too, as after Tab; an empty list that Tab reaches is framed as well.
TEST_F(EditorTest, TheFocusIsFramedWhereTheKeysPutIt)
{
    TfrmQlInfo& f = Editor(false);
    f.show();
    QApplication::setActiveWindow(&f);
    const auto focused = [] { return QApplication::focusWidget(); };
    f.rcbVers->setEditText(QStringLiteral("Odešla jsi"));
    const struct {
        QWidget* from;
        Qt::Key key;
        QWidget* field;
    } moves[] = {{f.rcbVers, Qt::Key_Return, f.rcbTypRamecku},
                 {f.rcbTypRamecku, Qt::Key_Return, f.rcbPan},
                 {f.rcbTypRamecku, Qt::Key_Tab, f.rlbOsloveni}};
    for (const auto& move : moves) {
        move.from->setFocus();
        QTest::keyClick(move.from, move.key);
        ASSERT_EQ(focused(), move.field) << focused()->objectName().toStdString();
        const QImage framed = move.field->grab().toImage();
        QTest::keyClick(move.field, move.key);
        ASSERT_NE(focused(), move.field);
        EXPECT_TRUE(move.field->grab().toImage() != framed)
            << move.field->objectName().toStdString() << " looks the same with the focus";
    }
}

// "MVQuelo.ini" held by another process that does not give it back within
// the opens' short wait (a file server's slow hand-over, a member's lease)
// ended the program as the notice editor opened. It is told as a file in
// use: the editor opens with the default parameters, and the parameters'
// own window, which would save them over the file, is not opened.
TEST_F(EditorTest, TheParametersInUseAreToldAndNeverEndTheProgram)
{
    testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps, {dir.File(QStringLiteral("MVQuelo.ini"))});
    ASSERT_TRUE(holder.Holds());
    // as the box writes it (its dashes set)
    const QString inUse = base::TypographyDashes(
        QStringLiteral("Nelze přečíst soubor \"%1\" (32 - %2)")
            .arg(ParametersFilePath(), platform::SystemErrorText(platform::ErrSharingViolation)));
    const struct {
        const char* window;
        std::function<void()> open;
        QString consequence;
    } rows[] = {
        {"the notice editor",
         [&] {
             TfrmQlInfo& f = Editor(false);
             EXPECT_TRUE(f.rlbSelOsloveni->count() == 0) << "the phrases of the file in use are not offered";
             ASSERT_TRUE(frmQlParam);
             EXPECT_EQ(frmQlParam->FontName[0]->Text(), QStringLiteral("Arial")) << "the default font";
             delete form;
             form = nullptr;
         },
         QStringLiteral("Pokračuje se s výchozím nastavením parametrů.")},
        {"the parameters' window",
         [&] {
             EXPECT_FALSE(testing_support::ShowsModal([] { ShowNoticeParameters(); }))
                 << "the window was opened with what it could not read";
             EXPECT_FALSE(frmQlParam);
         },
         QStringLiteral("Nastavení parametrů se neotevře. Zkuste to znovu, až soubor uvolní.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        ui.boxes.clear();
        const platform::TLeaseWaits before = platform::LeaseWaitsSoFar();
        EXPECT_NO_THROW(row.open());
        const platform::TLeaseWaits after = platform::LeaseWaitsSoFar();
        EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs) << "its stamp and its read wait once";
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
        EXPECT_EQ(ui.boxes[0].text, inUse + QLatin1Char('\n') + row.consequence);
    }
}

// A notice that another process holds and never gives back waited a second
// for its stamp and another for its load, the window frozen: the open and
// the save each wait once, and both tell the file in use. The save asked
// whether to overwrite a notice "changed elsewhere", which it was not: it
// is told as in use, nothing is saved, and the notice stays in the editor.
TEST_F(EditorTest, ANoticeInUseCostsItsOpenAndItsSaveOneWait)
{
    TfrmQlInfo& f = Editor(true);
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    const QString file = dir.File(QStringLiteral("jan.qle"));
    ASSERT_TRUE(f.SaveNoticeFile(file));
    const QByteArray stored = dir.Read(QStringLiteral("jan.qle"));
    auto holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                  QStringList{file});
    ASSERT_TRUE(holder->Holds());

    ui.boxes.clear();
    platform::TLeaseWaits before = platform::LeaseWaitsSoFar();
    EXPECT_FALSE(f.OpenNoticeFile(file));

    platform::TLeaseWaits after = platform::LeaseWaitsSoFar();
    EXPECT_EQ(after.Refused - before.Refused, 1) << "the file is tried once for its stamp and its load";
    EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(platform::SystemErrorText(platform::ErrSharingViolation))) << ui.boxes[0].text;

    f.reJmeno->SetText(QStringLiteral("Jan Nový"));
    ui.boxes.clear();
    ui.answers.push_back(platform::IdYes); // were it asked whether to overwrite
    before = platform::LeaseWaitsSoFar();
    EXPECT_FALSE(f.SaveNoticeFile(file));
    after = platform::LeaseWaitsSoFar();
    EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(ui.boxes[0].text,
              base::TypographyDashes(base::FileInUseText(file)
                                     + QStringLiteral("\nNic se neuložilo; co je zadáno, zůstává v okně neuložené. "
                                                      "Zkuste to znovu, až soubor uvolní.")));
    EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Jan Nový"));
    holder.reset(); // read once given back
    EXPECT_EQ(dir.Read(QStringLiteral("jan.qle")), stored);
    EXPECT_TRUE(f.Modified());
}
