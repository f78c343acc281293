// A notice from the editor to paper and PDF through the program's own report
// services, the printer object and Ghostscript, checked with poppler's tools.
#include "notice/QlFontDialogs.h"
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "report/print/PrintFixture.h"
#include "report/print/RPrinter.h"
#include "report/print/SestPapir.h"
#include "report/run/SestVyst.h"
#include "report/run/Sestavy.h"
#include "report/expr/ZoomSteps.h"
#include "report/view/SestDlg.h"
#include "report/view/SestP.h"
#include "report/view/SestViewServices.h"

#include "base/RaSettings.h"
#include "base/RaCodePage.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"
#include "ui/RaPrompt.h"

#include "support/FakeExportHooks.h"
#include "support/PrivateCups.h"
#include "support/PdfTools.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/ModalHelper.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>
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
        << info;
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info;
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const QString& expected :
         {QStringLiteral("Jan Novák"), QStringLiteral("5. ledna 2026"), QStringLiteral("ve věku 82 let"),
          QStringLiteral("12. srpna 2026"), QStringLiteral("ve 14:00 hod."), QStringLiteral("obřadní síni v Brně"),
          QStringLiteral("Marie Nováková"), QStringLiteral("Petr Novák"), QStringLiteral("manželka")})
        EXPECT_TRUE(text.contains(expected)) << expected << " in: " << text;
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
        EXPECT_TRUE(text.contains(expected)) << expected << " in: " << text;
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
        ASSERT_GT(before.x(), 0) << word;
        EXPECT_NEAR(after.x() - before.x(), 36.0, 0.5) << word;
        EXPECT_NEAR(after.y(), before.y(), 0.5) << word;
    }
}

// Asked to, the printer object keeps a copy of the job file it drew before
// converting it; the job file itself still goes.
TEST_F(NoticePdfTest, TheDrawnJobFileIsKeptWhenAsked)
{
    TfrmQlInfo& f = Notice();
    const QString kept = out.Path() + QStringLiteral("job.pdf");
    report::Printer().KeepJobFileAs = kept;
    const QString pdf = WritePdf(f, QStringLiteral("Jan Novák.pdf"));
    report::Printer().KeepJobFileAs.clear();
    ASSERT_TRUE(QFile::exists(pdf));
    QFile job(kept);
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_TRUE(job.read(5) == "%PDF-");
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {kept, QStringLiteral("-")}).contains(QStringLiteral("Jan Novák")));
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A queue that takes no jobs, or a server that refuses the job at its end
// (another user's queue, a quota used up, a converter missing): the reason is
// shown once and never that the notice was printed; a queue that takes the
// job says it was.
TEST_F(NoticePdfTest, OnlyAJobTheServerTookIsToldAsPrinted)
{
    testing_support::TPrivateCupsServer server;
    ASSERT_TRUE(testing_support::StartPrivateCups(server, [](testing_support::TPrivateCupsServer& s) {
        return s.AddQueue(QStringLiteral("Closed"), QStringLiteral("Test Laser"))
               && s.Run(QStringLiteral("cupsreject"), {QStringLiteral("Closed")})
               && s.AddRefusingQueues(QStringLiteral("Test Laser"))
               && s.AddQueue(QStringLiteral("Laser"), QStringLiteral("Test Laser"));
    })) << server.Error();
    const struct {
        const char* queue;
        const char* told; // a piece of the one box
    } rows[] = {
        {"Closed", "nepřijímá tiskové úlohy"},
        {"Cizi", "tiskárna tomuto uživateli nedovoluje tisknout"},
        {"Kvota", "je vyčerpána kvóta uživatele"},
        {"BezFiltru", "chybí program pro převod"},
        {"Laser", "Úmrtní oznámení bylo vytištěno na tiskárnu"},
    };
    TfrmQlInfo& f = Notice();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.queue);
        const QString queue = QString::fromUtf8(row.queue);
        const QByteArray before = server.Jobs(queue);
        ui.boxes.clear();
        f.ExecutePrintDialog = [&f, queue] {
            f.pdQuelo->PrinterIndex = report::Printer().Printers().indexOf(queue);
            return 2;
        };
        f.PrintNotice(false);
        QStringList texts;
        for (const auto& box : ui.boxes)
            texts << box.text;
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|'));
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(row.told))) << texts[0];
        ASSERT_TRUE(server.WaitForJobs());
        if (queue == QStringLiteral("Laser")) {
            EXPECT_TRUE(server.Jobs(queue).mid(before.size()).startsWith("%PDF"));
            continue;
        }
        EXPECT_FALSE(texts[0].contains(QStringLiteral("bylo vytištěno"))) << texts[0];
        EXPECT_EQ(server.Jobs(queue), before);
    }
}

// ---- one notice on the preview, on paper and in the PDF

// A page rasterised by poppler at the preview's 100 dpi, in grey.
QImage Rasterise(const QString& pdf)
{
    const QString stem = pdf + QStringLiteral(".page");
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                                   QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// How far two page images differ once both are shrunk to cells of about a
// fifth of an inch: the mean difference of the cells and the share of cells
// whose grey differs by more than a quarter of the scale.
struct TImageDifference {
    double mean = 255;
    double differingShare = 1;
};

TImageDifference Compare(const QImage& a, const QImage& b)
{
    // a page rounded down or up by a pixel: the common part, never stretched
    const QRect common(0, 0, std::min(a.width(), b.width()), std::min(a.height(), b.height()));
    const QSize cells(common.width() / 5, common.height() / 5);
    const QImage x = a.copy(common).convertToFormat(QImage::Format_Grayscale8)
                         .scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.copy(common).convertToFormat(QImage::Format_Grayscale8)
                         .scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    int differing = 0;
    for (int row = 0; row < cells.height(); ++row)
        for (int col = 0; col < cells.width(); ++col) {
            const int d = std::abs(int(x.constScanLine(row)[col]) - int(y.constScanLine(row)[col]));
            sum += d;
            differing += d > 64 ? 1 : 0;
        }
    const double n = double(cells.width()) * cells.height();
    return {sum / n, differing / n};
}

// A word's box on its page in points, from pdftotext's boxes; empty when
// the word is not there.
QRectF WordBox(const QString& pdf, const QString& word)
{
    const QString html = testing_support::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                               "yMax=\"([0-9.]+)\">")
                                + word + QStringLiteral("</word>"));
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch())
        return {};
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

// Every field filled, the installation's pictures and a frame.
void FillEverything(TfrmQlInfo& f, bool man)
{
    const QString pictures = QCoreApplication::applicationDirPath() + QStringLiteral("/../data/OBRAZKY/");
    const auto picture = [&](const char* name) {
        TNoticePicture p;
        QFile file(pictures + QString::fromLatin1(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName();
        p.Bytes = file.readAll();
        p.FileName = QString::fromLatin1(name);
        return p;
    };
    f.reDodatek->SetText(QStringLiteral("dlouholetý člen sboru dobrovolných hasičů"));
    f.rcbVers->setEditText(QStringLiteral("Kdo v srdci žije, neumírá."));
    f.reZemrel->SetText(QStringLiteral("po krátké těžké nemoci"));
    f.rcbNedozitych->setChecked(!man);
    f.rcbRozlouceni->setEditText(man ? QStringLiteral("Poslední rozloučení se zesnulým se koná")
                                     : QStringLiteral("Poslední rozloučení se zesnulou se koná"));
    f.rcbJmenem->setEditText(QStringLiteral("Za celou zarmoucenou rodinu"));
    f.rcbOstatni->setEditText(QStringLiteral("Děkujeme všem za projevy soustrasti a květinové dary."));
    f.rmPozustali[2]->setPlainText(QStringLiteral("Karel Malý\nšvagr"));
    f.rcbTypRamecku->setCurrentIndex(10);
    f.iObrazek->SetPicture(picture("kriz.png"));
    f.iPortret->SetPicture(picture("svicka.png"));
    f.iPozadi->SetPicture(picture("vetev.png"));
}

// The page image the preview window draws at 100 %, taken from the open
// window, which is then closed; the print dialog is left at once after it.
QImage PreviewImage(TfrmQlInfo& f)
{
    QImage image;
    int answers = 0;
    f.ExecutePrintDialog = [&answers] { return answers++ == 0 ? 1 : 0; };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&image, &poll] {
        auto* preview = qobject_cast<report::TFormSestP*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        poll.stop();
        preview->ApplyZoom(report::NearestZoomStep(100), 0);
        image = preview->PageImage();
        preview->reject();
    });
    poll.start(20);
    f.PrintNotice(false);
    return image;
}

// The notice printed on a queue of a private CUPS server; the job its
// backend received, as a file.
QString PrintOnQueue(TfrmQlInfo& f, testing_support::TPrivateCupsServer& server, const QString& file)
{
    f.ExecutePrintDialog = [&f] {
        f.pdQuelo->PrinterIndex = report::Printer().Printers().indexOf(QStringLiteral("Papir"));
        return 2;
    };
    f.PrintNotice(false);
    EXPECT_TRUE(server.WaitForJobs());
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(server.Jobs(QStringLiteral("Papir")));
    return file;
}

class NoticeOutputsTest : public NoticePdfTest, public testing::WithParamInterface<bool>
{
};

// A full notice comes out alike on the preview, on a printer and in the PDF:
// the same words at the same places on paper and in the PDF, and the same
// page picture on the screen.
TEST_P(NoticeOutputsTest, PreviewPrinterAndPdfAgree)
{
    const bool man = GetParam();
    testing_support::TPrivateCupsServer server;
    ASSERT_TRUE(testing_support::StartPrivateCups(server, [](testing_support::TPrivateCupsServer& s) {
        return s.AddQueue(QStringLiteral("Papir"), QStringLiteral("Test Laser"));
    })) << server.Error();

    TfrmQlInfo& f = Notice(man);
    if (!man) {
        f.reJmeno->SetText(QStringLiteral("Božena Černá"));
        f.rcbZemrel->setEditText(QStringLiteral("Zemřela"));
    }
    FillEverything(f, man);

    const QImage preview = PreviewImage(f);
    ASSERT_FALSE(preview.isNull()) << "the preview window was not shown";
    const QString pdf = WritePdf(f, QStringLiteral("notice.pdf"));
    const QString paper = PrintOnQueue(f, server, out.Path() + QStringLiteral("paper.pdf"));
    ASSERT_TRUE(testing_support::RunTool(QStringLiteral("pdfinfo"), {paper}).contains(QStringLiteral("A4")))
        << "the queue got a PDF of the page";

    // the text, exactly as Czech typography wants it
    const QString text = testing_support::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const QString nbsp(QChar(0xA0));
    const QStringList expected =
        man ? QStringList{QStringLiteral("Jan Novák"), QStringLiteral("Zemřel dne 5.") + nbsp + QStringLiteral("ledna")
                                                           + nbsp + QStringLiteral("2026 ve věku 82") + nbsp
                                                           + QStringLiteral("let."),
                          QStringLiteral("Poslední rozloučení se zesnulým se koná dne 12.") + nbsp
                              + QStringLiteral("srpna") + nbsp + QStringLiteral("2026 ve") + nbsp
                              + QStringLiteral("14:00")}
            : QStringList{QStringLiteral("paní Božena Černá"),
                          QStringLiteral("Zemřela dne 5.") + nbsp + QStringLiteral("ledna") + nbsp
                              + QStringLiteral("2026 ve věku nedožitých") + nbsp + QStringLiteral("82") + nbsp
                              + QStringLiteral("let."),
                          QStringLiteral("Poslední rozloučení se zesnulou se koná dne 12.") + nbsp
                              + QStringLiteral("srpna")};
    // the PDF's text gives a no-break space back as a blank
    const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    for (const QString& e : expected)
        EXPECT_TRUE(flat.contains(QString(e).replace(nbsp, QStringLiteral(" ")))) << e << " in: " << text;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        EXPECT_FALSE(t.size() > 2 && t.at(t.size() - 2) == QLatin1Char(' ') && t.at(t.size() - 1).isLetter())
            << "a one-letter word ends the line: " << t;
    }

    // paper and PDF: the same words at the same places
    for (const QString& word : {QStringLiteral("Zpracováno"), QStringLiteral("Marie"), QStringLiteral("Karel"),
                                QStringLiteral("Poslední"), man ? QStringLiteral("Jan") : QStringLiteral("Božena")}) {
        // across the line only: the two files give a font's ascent and
        // descent differently, so the boxes' heights differ (the pictures
        // below compare the lines' places)
        const QRectF inPdf = WordBox(pdf, word);
        const QRectF onPaper = WordBox(paper, word);
        ASSERT_GT(inPdf.width(), 0) << word;
        EXPECT_NEAR(onPaper.left(), inPdf.left(), 1.0) << word;
        EXPECT_NEAR(onPaper.right(), inPdf.right(), 1.0) << word;
    }
    // and the same page pictures, the preview's among them
    const QImage pdfImage = Rasterise(pdf);
    const QImage paperImage = Rasterise(paper);
    ASSERT_FALSE(pdfImage.isNull());
    ASSERT_EQ(pdfImage.size(), paperImage.size());
    EXPECT_NEAR(preview.width(), pdfImage.width(), 1);
    EXPECT_NEAR(preview.height(), pdfImage.height(), 1);
    const TImageDifference paperToPdf = Compare(paperImage, pdfImage);
    EXPECT_LT(paperToPdf.mean, 1.0);
    EXPECT_LT(paperToPdf.differingShare, 0.001);
    // the screen smooths text edges its own way: the cells along the lines
    // of text differ a little, a shifted or missing element a lot
    const TImageDifference previewToPdf = Compare(preview, pdfImage);
    EXPECT_LT(previewToPdf.mean, 3.0);
    EXPECT_LT(previewToPdf.differingShare, 0.002);
    if (HasFailure()) {
        const QString kept = QDir::tempPath() + QStringLiteral("/notice-outputs-") + (man ? "man/" : "woman/");
        QDir().mkpath(kept);
        preview.save(kept + QStringLiteral("preview.png"));
        pdfImage.save(kept + QStringLiteral("pdf.png"));
        paperImage.save(kept + QStringLiteral("paper.png"));
        QFile::copy(pdf, kept + QStringLiteral("notice.pdf"));
        QFile::copy(paper, kept + QStringLiteral("paper.pdf"));
        ADD_FAILURE() << "pages kept in " << kept << " (preview to PDF " << previewToPdf.mean << "/"
                      << previewToPdf.differingShare << ", paper to PDF " << paperToPdf.mean << "/"
                      << paperToPdf.differingShare << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(ManAndWoman, NoticeOutputsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Man" : "Woman"; });

// A notice printed again takes its pictures from what the editor keeps: the
// PDF shows them at the same pixel sizes, with the same bytes, and the page
// looks the same as on the first print.
TEST_F(NoticePdfTest, ANoticePrintedAgainShowsItsPicturesAlike)
{
    TfrmQlInfo& f = Notice();
    FillEverything(f, true);
    const QString first = WritePdf(f, QStringLiteral("prvni.pdf"));
    const QString again = WritePdf(f, QStringLiteral("znovu.pdf"));
    const QString list = testing_support::PdfImageList(first);
    EXPECT_EQ(list.count(QStringLiteral(" image ")), 3) << list.toStdString();
    EXPECT_EQ(testing_support::PdfImageList(again), list);
    EXPECT_EQ(testing_support::PdfImageBytes(again), testing_support::PdfImageBytes(first));
    const std::vector<QImage> a = testing_support::PdfPages(first), b = testing_support::PdfPages(again);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(a[0] == b[0]) << "the page looks different when printed again";
}

} // namespace

namespace {

// Long names at large sizes print whole in the PDF and on a printer queue.
TEST_F(NoticePdfTest, LongNamesPrintWholeInThePdfAndOnPaper)
{
    struct Row {
        const char* Name;
        int Size;
    } rows[] = {{"MUDr. Růžena Ďurišová-Šťastná", 36}, {"Jaroslava Procházková", 52}};
    int n = 0;
    for (const Row& r : rows) {
        testing_support::TPrivateCupsServer server;
        ASSERT_TRUE(server.Start() && server.AddQueue(QStringLiteral("Papir"), QStringLiteral("Test Laser")))
            << server.Error().toStdString();
        report::SetCupsService(nullptr);
        testing_support::ResetPrinterObject();
        delete form;
        TfrmQlInfo& f = Notice(false);
        f.reJmeno->SetText(QString::fromUtf8(r.Name));
        TNoticeFonts fonts = frmQlParam->Fonts();
        fonts.Name[TNoticeFonts::Jmeno] = QStringLiteral("Times New Roman");
        fonts.Size[TNoticeFonts::Jmeno] = r.Size - 28;
        fonts.Bold[TNoticeFonts::Jmeno] = true;
        frmQlParam->SetFonts(fonts);
        ++n;
        const QString pdf = WritePdf(f, QStringLiteral("name%1.pdf").arg(n));
        const QString paper = PrintOnQueue(f, server, out.Path() + QStringLiteral("paper%1.pdf").arg(n));
        for (const QString& file : {pdf, paper}) {
            const QString text =
                testing_support::RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
            for (const QString& word : f.reJmeno->Text().split(QLatin1Char(' ')))
                EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in: " << text.toStdString();
        }
    }
}

} // namespace

namespace {

QByteArray ShippedLanguageFile()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/../data/MVQuelo.lng"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of the preview that "N" shows; the preview is closed at once.
QString PreviewText(TfrmQlInfo& f)
{
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<report::TFormSestP*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        poll.stop();
        text = report::DumpOutput(f.ptQuelo->Vystup());
        preview->reject();
    });
    poll.start(20);
    f.RunCommand(QLatin1Char('N'));
    return text;
}

// Chooses a language in the dialog of "J" by keys, then "OK" or "Storno".
void ChooseLanguage(TfrmQlInfo& f, const QString& language, bool confirm)
{
    testing_support::OnModalOf<TfrmQlJazyk>([language, confirm](TfrmQlJazyk* dialog) {
        ui::TRComboBox* combo = dialog->rcbJazyk;
        for (int i = 0; i < combo->count() && combo->Text() != language; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->Text(), language);
        (confirm ? dialog->rbbOK : dialog->rbbStorno)->click();
    });
    f.RunCommand(QLatin1Char('J'));
}

} // namespace

// The notice's language is chosen with "J" in the editor and kept with the
// notice: a Slovak notice previews and prints to PDF in Slovak, keeps its
// language in its file and reopens in Slovak in an editor whose own default
// is Czech. Storno in the dialog leaves the language as it was; a language
// set in the parameters is the one a new notice starts with.
TEST_F(NoticePdfTest, ASlovakNoticeChosenWithJStaysSlovak)
{
    const QByteArray lng = ShippedLanguageFile();
    ASSERT_FALSE(lng.isEmpty());
    program.Write(QStringLiteral("MVQuelo.lng"), lng);
    TfrmQlInfo& f = Notice();
    f.show();
    ASSERT_EQ(frmQlParam->Language(), QStringLiteral("Česky"));
    ChooseLanguage(f, QStringLiteral("Slovenčina"), false);
    EXPECT_EQ(frmQlParam->Language(), QStringLiteral("Česky")) << "Storno keeps the language";
    ChooseLanguage(f, QStringLiteral("Slovenčina"), true);
    ASSERT_EQ(frmQlParam->Language(), QStringLiteral("Slovenčina"));

    const QStringList slovak = {QStringLiteral("dňa 5. januára 2026"), QStringLiteral("vo veku 82 rokov"),
                                QStringLiteral("12. augusta 2026")};
    const QString preview = PreviewText(f).replace(QChar(0x00A0), QLatin1Char(' '));
    for (const QString& expected : slovak)
        EXPECT_TRUE(preview.contains(expected)) << expected << " in the preview: " << preview;
    EXPECT_FALSE(preview.contains(QStringLiteral("ledna")));

    const auto pdfText = [this](TfrmQlInfo& editor, const QString& name) {
        const QString pdf = WritePdf(editor, name);
        return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    };
    QString text = pdfText(f, QStringLiteral("slovensky.pdf"));
    for (const QString& expected : slovak)
        EXPECT_TRUE(text.contains(expected)) << expected << " in the PDF: " << text;

    const QString file = program.File(QStringLiteral("novak.qle"));
    TRestore<decltype(ui::SaveFileDialog)> saveDialog{ui::SaveFileDialog};
    ui::SaveFileDialog = [&](const QString&, const QString&, const QString&, bool) { return file; };
    ASSERT_TRUE(f.SaveNotice(true));
    EXPECT_TRUE(program.Read(QStringLiteral("novak.qle")).contains(base::ToCp1250(QStringLiteral("[rgbTisk]\r\nrcbJazyk=Slovenčina\r\n"))));

    delete form;
    form = new TfrmQlInfo;
    form->SetUpForKind(true);
    form->ClearNotice();
    ASSERT_EQ(frmQlParam->Language(), QStringLiteral("Česky"));
    ASSERT_TRUE(form->OpenNoticeFile(file));
    EXPECT_EQ(frmQlParam->Language(), QStringLiteral("Slovenčina"));
    text = pdfText(*form, QStringLiteral("znovu.pdf"));
    for (const QString& expected : slovak)
        EXPECT_TRUE(text.contains(expected)) << expected << " in the reopened notice's PDF: " << text;

    // the editor's notice as a whole carries its language both ways
    TNotice notice = form->Notice();
    EXPECT_EQ(notice.Jazyk, QStringLiteral("Slovenčina"));
    notice.Jazyk = QStringLiteral("Česky");
    form->SetNotice(notice);
    EXPECT_EQ(frmQlParam->Language(), QStringLiteral("Česky"));

    // Slovak set in the parameters: a new notice starts in Slovak
    delete form;
    form = nullptr;
    program.Write(QStringLiteral("MVQuelo.ini"), base::ToCp1250(QStringLiteral("[Main]\r\nrcbJazyk=Slovenčina\r\n")));
    TfrmQlInfo& fresh = Notice();
    EXPECT_EQ(frmQlParam->Language(), QStringLiteral("Slovenčina"));
    text = pdfText(fresh, QStringLiteral("nove.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("dňa 5. januára 2026"))) << text;
}
