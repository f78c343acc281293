#include "notice/QlFontDialogs.h"
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "platform/RMetafile.h"
#include "report/draw/SestUtil.h"

#include "base/RaCodePage.h"
#include "base/RaSettings.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaIniFile.h"
#include "ui/RaMemo.h"
#include "ui/RaPrompt.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TypeText.h"
#include "ui/ModalHelper.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>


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
    ui::SaveFileDialog = [&](const QString&, const QString& start, const QString&) {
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
    QTest::keyClick(f.reCasRozlouceni, Qt::Key_F8);
    EXPECT_EQ(f.reCasRozlouceni->Text(), QTime::currentTime().toString(QStringLiteral("hh")));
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

TEST_F(EditorTest, MetafilePicturesStayMetafilesAndBrokenOnesAreDropped)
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
    EXPECT_TRUE(ui.boxes.empty()); // dropped without a message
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
