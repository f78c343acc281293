// A notice from the editor to paper and PDF through the program's own report
// services, the printer object and Ghostscript, checked with poppler's tools.
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "report/print/PrintFixture.h"
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "report/view/SestDlg.h"
#include "report/view/SestViewServices.h"

#include "base/RaSettings.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"

#include "support/FakeExportHooks.h"
#include "support/PdfTools.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::RunTool;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Registers the programs' report services for one test.
struct TServicesGuard {
    report::TViewReportServices services;
    TServicesGuard() { report::RegisterReportServices(&services); }
    ~TServicesGuard() { report::RegisterReportServices(nullptr); }
};

class NoticePdfTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        base::CfgProgramDir = program.Path();
        base::CfgDataDir = program.Path();
        base::CfgWorkDir = work.Path();
        report::ResetPageSettings();
        Install({testing_support::Queue(QStringLiteral("Laser"))}, QStringLiteral("Laser"));
        ASSERT_TRUE(report::PdfOutputAvailable()) << "the Ghostscript library must load";
    }
    void TearDown() override
    {
        delete form;
        frmQlInfo = nullptr;
        report::ResetPageSettings();
        TFakeCupsTest::TearDown();
    }

    // A notice for a man with the fields a notice usually has.
    TfrmQlInfo& Notice(bool man = true)
    {
        form = new TfrmQlInfo;
        form->SetUpForKind(man);
        form->ClearNotice();
        form->reJmeno->SetText(QStringLiteral("Jan Novák"));
        form->rcbTypOznameni->setEditText(QStringLiteral("S bolestí v srdci oznamujeme, že nás opustil"));
        form->rcbZemrel->setEditText(QStringLiteral("Zemřel"));
        form->reUmrti->SetText(QStringLiteral("05.01.26"));
        form->reVek->SetText(QStringLiteral("82"));
        form->rcbRozlouceni->setEditText(QStringLiteral("Rozloučení se zesnulým se koná"));
        form->reDatumRozlouceni->SetText(QStringLiteral("12.08.26"));
        form->reCasRozlouceni->SetText(QStringLiteral("14:00"));
        form->rcbMistoRozlouceni->setEditText(QStringLiteral("v obřadní síni v Brně."));
        form->rmPozustali[0]->setPlainText(QStringLiteral("Marie Nováková\nmanželka"));
        form->rmPozustali[1]->setPlainText(QStringLiteral("Petr Novák\nsyn"));
        return *form;
    }
    // The notice as a PDF through the print dialog's PDF choice.
    QString WritePdf(TfrmQlInfo& f, const QString& name)
    {
        const QString target = out.Path() + name;
        hooks.fileNames.push_back(target);
        f.ExecutePrintDialog = [] { return 4; };
        f.PrintNotice(false);
        return target;
    }

    TTempDir program;
    TTempDir work;
    TTempDir out;
    TScriptedUi ui;
    TServicesGuard services;
    testing_support::TFakeExportHooks hooks;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> workDir{base::CfgWorkDir};
    TfrmQlInfo* form = nullptr;
};

// The PDF holds the notice's Czech text, on an A4 page; the file's name was
// asked with the output title proposed and the file was offered.
TEST_F(NoticePdfTest, ANoticeBecomesAPdf)
{
    TfrmQlInfo& f = Notice();
    const QString pdf = WritePdf(f, QStringLiteral("Jan Novák.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const QString& expected :
         {QStringLiteral("Jan Novák"), QStringLiteral("5. ledna 2026"), QStringLiteral("ve věku 82 let"),
          QStringLiteral("12. srpna 2026"), QStringLiteral("ve 14:00 hod."), QStringLiteral("obřadní síni v Brně"),
          QStringLiteral("Marie Nováková"), QStringLiteral("Petr Novák"), QStringLiteral("manželka")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in: " << text.toStdString();
    ASSERT_EQ(hooks.asked.size(), 1u);
    EXPECT_EQ(hooks.asked[0].title, QStringLiteral("Úmrtní oznámení"));
    EXPECT_EQ(hooks.asked[0].tag, QStringLiteral("NerixPrintToPdf"));
    ASSERT_EQ(hooks.offered.size(), 1u);
    EXPECT_EQ(hooks.offered[0].fileName, pdf);
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "neither the data file nor a job file stays";
}

// A woman's notice: "paní" before the name, the death line as typed.
TEST_F(NoticePdfTest, AWomansNoticeBecomesAPdf)
{
    TfrmQlInfo& f = Notice(false);
    f.reJmeno->SetText(QStringLiteral("Božena Černá"));
    f.rcbZemrel->setEditText(QStringLiteral("Zemřela"));
    f.rcbTypOznameni->setEditText(QStringLiteral("Oznamujeme, že nás opustila naše maminka"));
    const QString pdf = WritePdf(f, QStringLiteral("Božena Černá.pdf"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const QString& expected : {QStringLiteral("paní Božena Černá"), QStringLiteral("Zemřela dne 5. ledna 2026"),
                                    QStringLiteral("opustila naše maminka")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in: " << text.toStdString();
}

// "Posun levého okraje" 50 moves everything printed half an inch (36
// points) to the right; 0 down.
TEST_F(NoticePdfTest, TheLeftOffsetMovesThePageRight)
{
    TfrmQlInfo& f = Notice();
    const QString plain = WritePdf(f, QStringLiteral("plain.pdf"));
    frmQlParam->reHorniPosun->SetText(QStringLiteral("50"));
    frmQlParam->reLevyPosun->SetText(QStringLiteral("0"));
    const QString moved = WritePdf(f, QStringLiteral("moved.pdf"));
    for (const QString& word : {QStringLiteral("Marie"), QStringLiteral("Novák"), QStringLiteral("Zpracováno")}) {
        const QPointF before = testing_support::WordPosition(plain, word);
        const QPointF after = testing_support::WordPosition(moved, word);
        ASSERT_GT(before.x(), 0) << word.toStdString();
        EXPECT_NEAR(after.x() - before.x(), 36.0, 0.5) << word.toStdString();
        EXPECT_NEAR(after.y(), before.y(), 0.5) << word.toStdString();
    }
}

// A queue that takes no jobs: the reason is shown once and no success box.
TEST_F(NoticePdfTest, AQueueThatTakesNoJobsGivesNoSuccessBox)
{
    testing_support::TPrivateCupsServer server;
    ASSERT_TRUE(server.Start() && server.AddQueue(QStringLiteral("Closed"), QStringLiteral("Test Laser"))
                && server.Run(QStringLiteral("cupsreject"), {QStringLiteral("Closed")}))
        << server.Error().toStdString();
    report::SetCupsService(nullptr);
    testing_support::ResetPrinterObject();
    TfrmQlInfo& f = Notice();
    f.ExecutePrintDialog = [&f] {
        f.pdQuelo->PrinterIndex = report::Printer().Printers().indexOf(QStringLiteral("Closed"));
        return 2;
    };
    f.PrintNotice(false);
    QStringList texts;
    for (const auto& box : ui.boxes)
        texts << box.text;
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("nepřijímá tiskové úlohy"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("vytištěno")));
    EXPECT_TRUE(server.Jobs(QStringLiteral("Closed")).isEmpty());
}

} // namespace
