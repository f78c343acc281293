// Printing output pages on a printer of the test's own making: the fit
// check, the sheets of a tiled page, copies, cancel, the PDF result and the
// character page of text-only printing.
#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"
#include "report/print/RPrinter.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestTisk.h"
#include "support/TemplateLines.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace report;

namespace {

// A printer whose measurements the test sets and which records the job.
struct TFakeTarget : TPrintTarget {
    // The default measurements are A4, 826 × 1169 hundredths of an inch, at 600 dpi, that is 4956
    // × 7014 pixels.
    int dpi = 600;
    int physicalWidth = 826 * 6, physicalHeight = 1169 * 6;
    int offsetX = 0, offsetY = 0; // unprintable border in device pixels
    int maxCopies = 99;
    bool pdfReady = true;
    bool endResult = true;

    QStringList log;
    // page restarts at 1 with each Begin, while sheets counts every Begin and NewPage over all
    // jobs.
    int jobs = 0, aborts = 0, ends = 0, page = 0, sheets = 0;
    QList<int> copies;
    QList<QByteArray> texts;
    // The painter draws into this image; TenDotsPerInch replaces it with one of the page's pixel
    // size.
    QImage image{8, 8, QImage::Format_RGB32};
    QPainter painter;
    bool aborted = false;

    void Clear()
    {
        log.clear();
        // Clear resets the record of the job only; measurements, answers and the image stay as the
        // test set them.
        jobs = aborts = ends = page = sheets = 0;
        copies.clear();
        texts.clear();
        aborted = false;
    }
    void Select(bool setOrientation) override { log << (setOrientation ? "select+orientation" : "select"); }
    int DpiX() override { return dpi; }
    int DpiY() override { return dpi; }
    int PhysicalWidth() override { return physicalWidth; }
    int PhysicalHeight() override { return physicalHeight; }
    // The border is given in device pixels and converted to hundredths of an inch: an offsetX of
    // 60 at 600 dpi takes 10 units off x.
    int LessOffsetX(int x) override { return x - offsetX * 100 / dpi; }
    int LessOffsetY(int y) override { return y - offsetY * 100 / dpi; }
    int MaxCopies() override { return maxCopies; }
    // Every call is recorded, so a test can see both the reset to 1 and the requested count.
    void SetCopies(int n) override { copies << n; }
    bool PdfReady(bool) override { return pdfReady; }
    void Begin(const QString& title, const QString& pdf, bool) override
    {
        log << "begin " + title + (pdf.isEmpty() ? QString() : " -> " + pdf);
        ++jobs;
        page = 1;
        ++sheets;
        aborted = false;
        // Begin starts painting on the image; End and Abort finish it, so each job needs exactly
        // one of them.
        painter.begin(&image);
    }
    void NewPage() override
    {
        ++page;
        ++sheets;
    }
    QPainter& Canvas() override { return painter; }
    platform::TImageDraw ImageDraw() override { return imageDraw; }
    platform::TImageDraw imageDraw;
    bool End() override
    {
        painter.end();
        ++ends;
        log << "end";
        return endResult;
    }
    void Abort() override
    {
        painter.end();
        ++aborts;
        aborted = true;
        log << "abort";
    }
    bool Aborted() override { return aborted; }
    void SendText(const QString& title, const QByteArray& bytes, const QString& port) override
    {
        log << "text " + title + (port.isEmpty() ? QString() : " on " + port);
        texts << bytes;
    }
};

// An output of n pages without elements.
void EmptyPages(TSestVystup& output, int n)
{
    // Each page gets one 1 × 1 element without a report element; adding at index i makes page i
    // exist, so n pages come out.
    output.Clear();
    for (int i = 0; i < n; ++i)
        output.AddElement(std::make_unique<TVystPrvek>(nullptr, 0, 0, 1, 1), i);
}

struct TPrintFixture : ::testing::Test {
    // The fit question is answered from the fixture's fields and counted, and message pumping does
    // nothing unless a test replaces it.
    void SetUp() override
    {
        ResetPageSettings();
        EmptyPages(output, 5);
        printer.AskFit = [this](int& down, int& across, int& percent) {
            ++fitAsked;
            down = fitDown;
            across = fitAcross;
            percent = fitPercent;
            return fitAnswer;
        };
        printer.ProcessMessages = [] {};
    }

    // 10 dots per inch: one dot is 10 units; no unprintable border
    void TenDotsPerInch()
    {
        // At 10 dpi one device pixel is 10 hundredths of an inch, and the 83 × 117 image matches
        // A4 rounded up, so drawn pixels can be checked directly.
        target.dpi = 10;
        target.physicalWidth = 83;
        target.physicalHeight = 117;
        target.image = QImage(83, 117, QImage::Format_RGB32);
        target.image.fill(Qt::white);
    }
    static QImage Filled(int width, int height, Qt::GlobalColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    TSestVystup output;
    TFakeTarget target;
    // Declared after output and target because it is constructed from both of them.
    TOutputPrinter printer{output, target};
    int fitAsked = 0;
    bool fitAnswer = true;
    // By default the fit question answers one sheet each way at 100 % and goes on.
    int fitDown = 1, fitAcross = 1, fitPercent = 100;
    bool cancelled = false;
};

} // namespace

// The fit question comes only when the medium is below 99 % of the paper in either direction.
TEST_F(TPrintFixture, MediumOf99PercentFitsAnd98PercentAsks)
{
    // A4 826 x 1169 at 600 dpi; the medium in 1/100 inch is pixels * 100 div 600
    struct Row {
        int widthPx, heightPx;
        bool asks;
        const char* why;
    } rows[] = {
        {826 * 6, 1169 * 6, false, "the paper itself"},
        {818 * 6, 1158 * 6, false, "818 >= 817.74 and 1158 >= 1157.31: 99 % in both directions"},
        {817 * 6, 1169 * 6, true, "817 < 817.74: the width is below 99 %"},
        {810 * 6, 1169 * 6, true, "98 % of the width"},
        {826 * 6, 1146 * 6, true, "98 % of the height"},
        {818 * 6 + 5, 1158 * 6, false, "pixels below a whole 1/100 inch are cut off"},
    };
    // Print of page 1 to 1 runs for each row, and the fit question counter is reset before it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        target.physicalWidth = row.widthPx;
        target.physicalHeight = row.heightPx;
        fitAsked = 0;
        EXPECT_TRUE(printer.Print(1, 1, cancelled, "x", 1));
        EXPECT_EQ(fitAsked, row.asks ? 1 : 0);
    }
}

TEST_F(TPrintFixture, CancellingTheFitQuestionPrintsNothing)
{
    // 700 units is well below 99 % of 826, so the question comes and its refusal is answered.
    target.physicalWidth = 700 * 6;
    fitAnswer = false;
    EXPECT_FALSE(printer.Print(1, 5, cancelled, "x", 1));
    // A refused fit sets FitCancelled but leaves the caller's cancel flag alone, and no job is
    // begun.
    EXPECT_TRUE(printer.FitCancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(target.jobs, 0);
}

TEST_F(TPrintFixture, TiledPagesGiveOnePrinterPagePerSheet)
{
    // A 500-unit medium is below 99 % of the paper, so the fit question comes and answers two
    // sheets across.
    target.physicalWidth = 500 * 6; // half a sheet across
    fitAcross = 2;
    fitDown = 1;
    // Pages 2 to 4 are three report pages, each printed on two sheets, all within one job.
    EXPECT_TRUE(printer.Print(2, 4, cancelled, "x", 1));
    EXPECT_EQ(target.jobs, 1);
    EXPECT_EQ(target.sheets, 3 * 2) << "three report pages of two sheets each";
}

TEST(SheetGeometryTest, TileRectangles)
{
    // 600 dpi, margins 50/50/70/70, no border, medium 500 wide: one sheet
    // covers 500 - 50 - 50 = 400
    TSheetGeometry g;
    // j counts sheets down and k sheets across: each step across moves the page StepX × ScaleX =
    // 2400 pixels left, each step down StepY × ScaleY = 5400 pixels up.
    g.OffX = 50;
    g.OffY = 70;
    g.ScaleX = g.ScaleY = 6.0;
    g.StepX = 400;
    g.StepY = 900;
    auto ltrb = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    // printable 726 x 1029: right edge (726 + 50) * 6 + 1, bottom (1029 + 70) * 6 + 1
    struct Row {
        int j, k, percent;
        QRect rect;
        const char* why;
    } rows[] = {
        {0, 0, 100, ltrb(300, 420, 4657, 6595), "the first sheet: the margins at 6 pixels a unit"},
        {0, 1, 100, ltrb(300 - 2400, 420, 4657 - 2400, 6595),
         "the second sheet across: 400 units (2400 pixels) further left"},
        {1, 0, 100, ltrb(300, 420 - 5400, 4657, 6595 - 5400), "the second sheet down: 900 units up"},
        {0, 0, 50, ltrb(150, 210, 2328, 3297), "half size: every edge halved about the origin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        g.Percent = row.percent;
        EXPECT_EQ(g.PageRect(726, 1029, row.j, row.k), row.rect);
    }
    g.Percent = 100;
    // a background over the whole paper starts at the paper's corner less the margins
    EXPECT_EQ(g.BackgroundRect(0, 0, 826, 1169, 50, 70, 0, 0), QRect(0, 0, 4957, 7015));
    EXPECT_EQ(g.BackgroundRect(0, 0, 826, 1169, 50, 70, 0, 1), QRect(-2400, 0, 4957, 7015));
}

// Half values are rounded to the even neighbour, as 0.5 becomes 0 and 1.5 becomes 2, and the far
// edge gets one pixel more after the rounding.
TEST(SheetGeometryTest, HalvesRoundToTheEvenNeighbour)
{
    TSheetGeometry g;
    g.ScaleX = g.ScaleY = 0.5; // 50 dpi
    g.OffX = 1;                // 0.5 -> 0
    g.OffY = 3;                // 1.5 -> 2
    const QRect r = g.PageRect(4, 4, 0, 0);
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), 2);
    EXPECT_EQ(r.left() + r.width(), 2 + 1) << "(4 + 1) * 0.5 = 2.5 -> 2, then one more";
    EXPECT_EQ(r.top() + r.height(), 4 + 1) << "(4 + 3) * 0.5 = 3.5 -> 4, then one more";
}

TEST_F(TPrintFixture, CopiesOnA99CopyPrinterAndOnA1CopyPrinter)
{
    // A printer that can make 99 copies gets the count set and runs a single job; the target
    // records 1 and then 3.
    target.maxCopies = 99;
    EXPECT_TRUE(printer.Print(1, 5, cancelled, "x", 3));
    EXPECT_EQ(target.jobs, 1) << "the driver makes the copies";
    EXPECT_EQ(target.copies, QList<int>({1, 3}));

    target.Clear();
    // With a one-copy printer the job is repeated, so three copies of five pages give 15 sheets.
    target.maxCopies = 1;
    EXPECT_TRUE(printer.Print(1, 5, cancelled, "x", 3));
    EXPECT_EQ(target.jobs, 3) << "the job runs once per copy";
    EXPECT_EQ(target.copies, QList<int>({1}));
    EXPECT_EQ(target.sheets, 15);
}

TEST_F(TPrintFixture, CancelOnPage2EndsTheJobWithAbort)
{
    // Message pumping raises the cancel flag once page 2 has begun.
    printer.ProcessMessages = [this] {
        if (target.page == 2)
            cancelled = true;
    };
    // A cancel ends the job with Abort and never End, and no further copy is started.
    EXPECT_FALSE(printer.Print(1, 5, cancelled, "x", 3 /* copies: no further copy runs */));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(target.aborts, 1);
    EXPECT_EQ(target.ends, 0);
    EXPECT_EQ(target.page, 2) << "nothing after page 2 started";
}

TEST_F(TPrintFixture, AnAbortedJobStopsTheCopies)
{
    target.maxCopies = 1;
    target.endResult = true;
    // End reports success but leaves the job marked aborted, so Print fails and, with a one-copy
    // printer, starts no second copy.
    struct TAborting : TFakeTarget {
        bool End() override
        {
            TFakeTarget::End();
            aborted = true; // the spooler gave up
            return true;
        }
    } aborting;
    aborting.maxCopies = 1;
    TOutputPrinter p(output, aborting);
    p.ProcessMessages = [] {};
    EXPECT_FALSE(p.Print(1, 5, cancelled, "x", 3));
    EXPECT_EQ(aborting.jobs, 1);
}

TEST_F(TPrintFixture, PageRangeIsClampedAndAnEmptyOutputStartsNoJob)
{
    // Page 0 is taken as page 1 and page 99 as the last page, so all five pages are printed.
    EXPECT_TRUE(printer.Print(0, 99, cancelled, "x", 1));
    EXPECT_EQ(target.sheets, 5) << "page 0 prints from page 1, 99 to the last page";

    target.Clear();
    // With no pages, drawn and text printing both succeed without starting a job or sending text,
    // but a PDF request fails.
    output.Clear();
    EXPECT_TRUE(printer.Print(1, 5, cancelled, "x", 1));
    EXPECT_TRUE(printer.PrintText(1, 5, cancelled, "x", 1));
    EXPECT_EQ(target.jobs, 0);
    EXPECT_TRUE(target.texts.isEmpty());
    EXPECT_FALSE(printer.PrintPages(1, 5, cancelled, false, "/tmp/x.pdf", "x", 1)) << "no PDF comes out of nothing";
}

TEST_F(TPrintFixture, APrinterWithoutResolutionIsRefusedBeforeAnyJob)
{
    // A resolution of 0 throws EPrinter before Begin, so no job is left open.
    target.dpi = 0;
    EXPECT_THROW(printer.Print(1, 5, cancelled, "x", 1), EPrinter);
    EXPECT_EQ(target.jobs, 0);
}

TEST_F(TPrintFixture, PdfResultIsFalseWhenNoPdfCameOut)
{
    // A PDF job ends with End and passes the file name to Begin.
    EXPECT_TRUE(printer.PrintToPdf(1, 5, false, "/tmp/a.pdf", "x"));
    EXPECT_EQ(target.log.last(), "end");
    EXPECT_TRUE(target.log.contains("begin x -> /tmp/a.pdf"));

    // A failed End makes the PDF result false even though the job ran.
    target.endResult = false; // the conversion failed
    EXPECT_FALSE(printer.PrintToPdf(1, 5, false, "/tmp/a.pdf", "x"));
    target.endResult = true;
    EXPECT_FALSE(printer.PrintToPdf(1, 5, false, QString(), "x")) << "no file name";
    // When PDF output is not ready, no job is begun at all.
    target.pdfReady = false;
    const int jobs = target.jobs;
    EXPECT_FALSE(printer.PrintToPdf(1, 5, false, "/tmp/a.pdf", "x")) << "PDF output not ready";
    EXPECT_EQ(target.jobs, jobs);
}

TEST_F(TPrintFixture, OrientationIsSetUnlessTheReportLetsThePrinterChoose)
{
    // While OrientationChangeable is false, the printer is selected with its orientation set;
    // while true, the printer keeps its own.
    OrientationChangeable = false;
    printer.Print(1, 1, cancelled, "x", 1);
    EXPECT_EQ(target.log.first(), "select+orientation");
    target.log.clear();
    OrientationChangeable = true;
    printer.Print(1, 1, cancelled, "x", 1);
    EXPECT_EQ(target.log.first(), "select");
}

// ---- text-only printing through the character page --------------------------------

namespace {

// Builds one template element line from the given fields, with Courier New as the default font.
QString El(const QString& tag, int kind, const QString& source, int left, int top, int width, int height,
           const QString& text = QString(), const QString& font = QStringLiteral("Courier New"))
{
    return testing_support::TemplateElementLine({.Tag = tag, .Kind = kind, .Source = source, .Left = left, .Top = top,
                                                 .Width = width, .Height = height, .Font = font, .Text = text});
}

// textPrinter prints the generated report's output onto the same fake target as the fixture's
// printer.
struct TTextFixture : TPrintFixture {
    void Run(const TPredloha& lines)
    {
        report.SetPredloha(lines);
        ASSERT_EQ(report.GenerateReport(true), seOK);
    }
    TSestavaTyp report;
    TOutputPrinter textPrinter{report.Vystup(), target};
};

} // namespace

TEST_F(TTextFixture, CharacterPageBytesGoOutAsOneTextJobPerCopy)
{
    // 12 characters per inch and 6 lines per inch at 10 points: left 100 is
    // column 12, top 50 is row 3
    Run({QStringLiteral("I,3,0,1,100,0"), El("Z", 1, "0", 100, 50, 200, 20, "Parte")});
    // Each of the two copies is one SendText of identical bytes to the named port, and no drawn
    // job is begun.
    textPrinter.ProcessMessages = [] {};
    ASSERT_TRUE(textPrinter.PrintText(1, 1, cancelled, "Tisk", 2, "LPT1"));
    ASSERT_EQ(target.texts.size(), 2);
    EXPECT_EQ(target.texts.at(0), target.texts.at(1));
    EXPECT_TRUE(target.log.contains("text Tisk on LPT1"));
    // Lines end in CR LF: splitting on LF leaves a CR at the end of each line, and row 2 holds
    // nothing else.
    const QList<QByteArray> lines = target.texts.at(0).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.at(3).startsWith(QByteArray(12, ' ') + "Parte ")) << lines.at(3);
    EXPECT_TRUE(lines.at(3).endsWith('\r'));
    EXPECT_EQ(lines.at(2), "\r");
    EXPECT_EQ(target.jobs, 0) << "never a drawn job";
}

TEST_F(TTextFixture, AFieldShownAsAPictureIsNotPrintedAsText)
{
    Run({QStringLiteral("I,3,0,1,100,0"), El("Z", 1, "0", 0, 0, 200, 20, "Text")});
    TSestVystup& out = report.Vystup();
    ASSERT_EQ(out.Pages.size(), 1u);
    TVystPrvek* e = out.Pages[0]->GetPrvek(0);
    ASSERT_NE(e, nullptr);
    textPrinter.ProcessMessages = [] {};
    ASSERT_TRUE(textPrinter.PrintText(1, 1, cancelled, "x", 1));
    EXPECT_TRUE(target.texts.at(0).contains("Text"));

    // the same element as a field value with a picture
    const_cast<TSiReportElement*>(e->Element)->Kind = ekField;
    e->HasPicture = true;
    target.texts.clear();
    ASSERT_TRUE(textPrinter.PrintText(1, 1, cancelled, "x", 1));
    EXPECT_FALSE(target.texts.at(0).contains("Text"));
}

TEST_F(TTextFixture, CancelledTextSendsNothing)
{
    Run({QStringLiteral("I,3,0,1,100,0"), El("Z", 1, "0", 0, 0, 200, 20, "A"), El("Z", 1, "0", 0, 20, 200, 20, "B")});
    int pumps = 0;
    // The cancel is raised at the second message pump, before anything is sent, so the text job is
    // dropped whole.
    textPrinter.ProcessMessages = [&] {
        if (++pumps == 2)
            cancelled = true;
    };
    EXPECT_FALSE(textPrinter.PrintText(1, 1, cancelled, "x", 1));
    EXPECT_TRUE(target.texts.isEmpty());
}

TEST_F(TPrintFixture, TheBackgroundIsDrawnOnThePrintersPageAtItsPlaceOnThePaper)
{
    TenDotsPerInch();
    const QImage red = Filled(4, 4, Qt::red);
    TPicture picture;
    picture.Image = red;
    EmptyPages(output, 1);
    // The background covers 100,200 to 300,400 hundredths of an inch; true asks for it to be
    // printed.
    output.SetBackground(&picture, QRect(QPoint(100, 200), QPoint(300, 400)), true);
    ASSERT_TRUE(printer.Print(1, 1, cancelled, "x", 1));
    // the origin is the printable area's corner: (100 - 50 + 50) / 10 = 10 across, 20 down
    auto isRed = [this](int x, int y) { return target.image.pixel(x, y) == qRgb(255, 0, 0); };
    // At 10 dpi that is pixels 10 to 30 across and 20 to 40 down, both ends included; the pixels
    // just outside stay white.
    EXPECT_TRUE(isRed(10, 20));
    EXPECT_TRUE(isRed(30, 40));
    EXPECT_FALSE(isRed(9, 25));
    EXPECT_FALSE(isRed(10, 19));
    EXPECT_FALSE(isRed(32, 25));

    target.image.fill(Qt::white);
    // The same background with false is left off the printed page.
    output.SetBackground(&picture, QRect(QPoint(100, 200), QPoint(300, 400)), false);
    ASSERT_TRUE(printer.Print(1, 1, cancelled, "x", 1));
    EXPECT_FALSE(isRed(15, 25)) << "a background not asked for is not printed";
}

TEST_F(TPrintFixture, ThePagesPicturesAndTheBackgroundGoThroughTheJobsPictureDrawing)
{
    TenDotsPerInch();
    TPicture background{Filled(4, 4, Qt::red), nullptr};
    TSiReportElement element;
    element.Kind = ekPicture;
    output.Clear();
    auto piece = std::make_unique<TVystPrvek>(&element, 400, 600, 200, 100);
    piece->SetPicture(TPicture{Filled(6, 2, Qt::blue), nullptr});
    output.AddElement(std::move(piece), 0);
    output.SetBackground(&background, QRect(QPoint(100, 200), QPoint(300, 400)), true);
    QList<QSize> drawn;
    // The hook records each picture's size before drawing it, so the order and count of picture
    // drawing can be checked.
    target.imageDraw = [&drawn](QPainter& painter, const QRectF& at, const QImage& picture, const QRectF& part) {
        drawn << picture.size();
        painter.drawImage(at, picture, part);
    };
    ASSERT_TRUE(printer.Print(1, 1, cancelled, "x", 1));
    EXPECT_EQ(drawn, (QList<QSize>{QSize(4, 4), QSize(6, 2)})) << "the background first, then the page's picture";
    // Pixel 20,30 lies inside the background's 10..30 by 20..40 area and outside the element
    // placed at 400,600.
    EXPECT_EQ(target.image.pixel(20, 30), qRgb(255, 0, 0)) << "the background where it belongs";
}
