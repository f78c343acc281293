// The preview window driven as the operator drives it: keys, wheel, mouse,
// the page prompt, the print and PDF commands and the file exports, with
// services and dialogs that record what they were asked.
#include "report/expr/ZoomSteps.h"
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "report/view/SestP.h"
#include "report/view/SestViewApi.h"
#include "support/FakeExportHooks.h"
#include "support/PreviewDriver.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/TemplateLines.h"
#include "base/RaIniFile.h"
#include "platform/RFile.h"
#include "platform/RSharedFile.h"
#include "ui/RaPrompt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace report;
using testing_support::TFakeExportHooks;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Builds one template element line by filling the named fields of TemplateElementLine from
// positional arguments; the text stays empty unless it is given.
QString El(const QString& tag, int kind, const QString& source, int left, int top, int width, int height,
           const QString& text = QString())
{
    return testing_support::TemplateElementLine({.Tag = tag, .Kind = kind, .Source = source, .Left = left, .Top = top,
                                                 .Width = width, .Height = height, .Text = text});
}

// Builds the template line for section n with the given height, in the comma-separated form that
// SetPredloha takes.
QString Section(int n, int height)
{
    return QStringLiteral("I,3,%1,1,%2,0").arg(n).arg(height);
}

// What the preview asked of the services.
struct TCall {
    QString what; // "print", "pdf", "write"
    QString fileName;
    int format = -1;
    // A page of -2 means the call set no page; WriteFile records -1 for an export of the whole
    // output.
    int page = -2;
    int start = 0, end = 0, copies = 0;
    int printerIndex = -2;
    QString port;
};

// Registers itself as the report services for its lifetime and records each print, PDF and file
// write as a TCall instead of producing output, except WriteFile when writeForReal is set.
struct TRecordingServices : TReportServices {
    TRecordingServices() { RegisterReportServices(this); }
    ~TRecordingServices() override { RegisterReportServices(nullptr); }
    int ProgressStart(const QString&) override { return 1; }
    void ProgressRecord(int, int) override {}
    bool ProgressCancelled(int) override { return false; }
    void ProgressEnd(int) override {}
    void ProcessMessages() override {}
    // Preview passes straight through to the real preview window, so the report's own preview path
    // opens the form the tests script.
    int Preview(TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent, int fitMode,
                bool allowEdit) override
    {
        return ShowReportPreview(report, rect, position, windowState, zoomPercent, fitMode, allowEdit);
    }
    int Print(TSestavaTyp& report, int printerIndex, const QString& port) override
    {
        TCall c;
        c.what = QStringLiteral("print");
        // The range and copies are read at call time because the preview puts its own range back
        // afterwards. Drawing the last page below replaces the picture the preview shows, so a
        // test can tell that the preview draws its current page again after printing.
        Range(report, c);
        c.printerIndex = printerIndex;
        c.port = port;
        calls.push_back(c);
        // printing draws its pages into the output's page picture
        report.Vystup().DrawPage(report.Vystup().PageCount() - 1, false);
        return result;
    }
    int PrintPdf(TSestavaTyp& report, const QString& fileName, bool) override
    {
        TCall c;
        c.what = QStringLiteral("pdf");
        c.fileName = fileName;
        Range(report, c);
        calls.push_back(c);
        // The file is created only on success, so a failing result leaves nothing on disk.
        if (result == 0)
            Touch(fileName);
        return result;
    }
    int WriteFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page, bool background,
                  bool fullPaper, QString* reason) override
    {
        TCall c;
        c.what = QStringLiteral("write");
        c.fileName = fileName;
        c.format = int(format);
        c.page = page;
        calls.push_back(c);
        // Only the full-disk test writes for real, to get the system's reason back through reason.
        if (writeForReal)
            return WriteReportOutputFile(report, format, fileName, page, background, fullPaper, reason);
        if (result == 0)
            Touch(fileName);
        return result;
    }
    // Both name questions answer false, and offers are ignored. The tests give names through the
    // export hooks and the save-file dialog instead.
    bool AskTemplateFileName(QString&) override { return false; }
    bool AskExportFileName(QString&, const QString&, const QString&) override { return false; }
    void OfferExportedFile(const QString&, const QString&, const QString&) override {}

    static void Range(TSestavaTyp& report, TCall& c)
    {
        c.start = report.Vystup().StartPage;
        c.end = report.Vystup().EndPage;
        c.copies = report.Vystup().Copies;
    }
    static void Touch(const QString& name)
    {
        QFile f(name);
        // Writes one byte so the named file exists after a successful recorded write.
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }

    std::vector<TCall> calls;
    // Returned by every recorded call: 0 counts as success, and the tests set seWriteFile for a
    // failure.
    int result = 0;
    bool writeForReal = false; // files are written by the view layer's own writer
};

struct TPreviewFixture : ::testing::Test {
    // Both restorers take the save-file and print-dialog hooks before SetUp replaces them.
    TPreviewFixture() : dialogRestore(ui::SaveFileDialog), printRestore(PreviewPrintDialog()) {}

    void SetUp() override
    {
        // Page settings are shared state that tests change, for example SheetHeight below, so each
        // test starts from the defaults.
        ResetPageSettings();
        // seven records of 300 hundredths: three pages
        data.Fields = {TDataField{QStringLiteral("Jmeno"), QStringLiteral("Jméno"), ftString, 0, 10}};
        // The assert below checks that seven body records of height 300 fill three pages.
        for (int i = 0; i < 7; ++i)
            data.Rows.push_back({QVariant(QStringLiteral("Řádek %1").arg(i + 1))});
        source.DataSet = &data;
        report.SetDataSource(&source);
        report.LoadFieldLists();
        report.SetPredloha({
            Section(snPageHead, 40),
            Section(snBody, 300),
            Section(snPageFoot, 30),
            El("H", 1, "0", 0, 0, 300, 20, "Hlava"),
            El("T", 2, "0", 0, 0, 400, 100),
            El("P", 5, "3", 0, 0, 100, 20),
        });
        ASSERT_EQ(report.GenerateReport(true), seOK);
        ASSERT_EQ(report.Vystup().PageCount(), 3);
        // Records the title and filter and hands out queued names in order. An empty queue returns
        // an empty name, which the preview takes as a cancel.
        ui::SaveFileDialog = [this](const QString& title, const QString&, const QString& filter, bool) {
            dialogTitles << title;
            dialogFilters << filter;
            if (savedNames.empty())
                return QString();
            const QString name = savedNames.front();
            savedNames.pop_front();
            return name;
        };
        // No print dialog by default; tests that print install their own.
        PreviewPrintDialog() = nullptr;
    }

    // A shown form over the report's output; start page as given.
    std::unique_ptr<TFormSestP> MakeForm(int startPage = 1, QSize size = QSize(700, 600))
    {
        // The range runs from startPage (one-based) to 9999, past the three pages, so it ends at
        // the last page. CurrentPage is zero-based, so MakeForm(2) starts at index 1.
        report.Vystup().SetPageRange(startPage, 9999, QStringLiteral("Zkouška"), 0, 1);
        auto form = std::make_unique<TFormSestP>();
        // The printer and PDF checks answer yes, so print and PDF go ahead unless a test replaces
        // them.
        form->PrinterInstalled = [] { return true; };
        form->PdfCheck = [] { return true; };
        form->SetReport(&report);
        form->SetOutput(&report.Vystup());
        form->resize(size);
        form->show();
        // The form must be exposed before zoom and scroll bars reflect its shown size.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Keys go to the viewport because the scroll box would otherwise take them.
    static void Key(TFormSestP& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // the page surface has the mouse and the scroll box would take the key
        QTest::keyClick(form.ScrollBox->viewport(), Qt::Key(key), modifiers);
    }

    static void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        // The vertical angle delta counts 120 per notch, so -240 is two notches and 60 is less
        // than one.
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), buttons, modifiers,
                          Qt::NoScrollPhase, false);
        // Sent straight to the target, so neither focus nor the real mouse position matters.
        QApplication::sendEvent(target, &event);
    }

    TTempDir dir;
    TScriptedUi ui;
    TFakeExportHooks hooks;
    TRecordingServices services;
    TMemoryDataSet data;
    TDataSource source;
    TSestava report;
    TRestore<decltype(ui::SaveFileDialog)> dialogRestore;
    TRestore<TPreviewPrintDialog> printRestore;
    std::deque<QString> savedNames;
    QStringList dialogTitles;
    QStringList dialogFilters;
};

// Shows the report's preview and runs step on the modal window.
int ShowAndDo(TSestavaTyp& report, bool allowEdit, const std::function<void(TFormSestP&)>& step)
{
    // Returns the preview's result, 1 for OK and 0 for Cancel, as the Esc and close tests show.
    return testing_support::OnPreview([&] { return ShowReportPreview(report, QRect(), 0, 0, 100, 0, allowEdit); }, step);
}

// ---- navigation

TEST_F(TPreviewFixture, NavigationEnablingFollowsTheRange)
{
    auto form = MakeForm(2);
    EXPECT_EQ(form->CurrentPage(), 1) << "the range starts on page 2";
    EXPECT_FALSE(form->ActionPgFi->isEnabled());
    EXPECT_FALSE(form->ActionPgUp->isEnabled());
    EXPECT_TRUE(form->ActionPgDn->isEnabled());
    EXPECT_TRUE(form->ActionPgLa->isEnabled());
    // The panels show one-based numbers, so index 1 reads "2", and the total counts all three
    // pages, not only the range.
    EXPECT_EQ(form->PanelPrevCisloStrany->text(), QStringLiteral("2"));
    EXPECT_EQ(form->PanelPrevPocetStran->text(), QStringLiteral("3"));

    // On the range's first page, paging back does not reach index 0.
    Key(*form, Qt::Key_PageUp);
    EXPECT_EQ(form->CurrentPage(), 1) << "previous is disabled on the first page of the range";
    Key(*form, Qt::Key_PageDown);
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_FALSE(form->ActionPgDn->isEnabled());
    EXPECT_FALSE(form->ActionPgLa->isEnabled());
    EXPECT_TRUE(form->ActionPgFi->isEnabled());
    Key(*form, Qt::Key_PageDown);
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_EQ(form->PanelPrevCisloStrany->text(), QStringLiteral("3"));
    // First goes to index 1, the start of the range.
    form->ActionPgFi->trigger();
    EXPECT_EQ(form->CurrentPage(), 1) << "first goes to the range's first page";
}

TEST_F(TPreviewFixture, PagePromptTakesAnyPageAndItsDefaultOnCancel)
{
    auto form = MakeForm(2);
    QStringList asked;
    QString answer;
    // Records caption, prompt and default. A null answer acts as Cancel and returns the default.
    form->InputBox = [&](const QString& caption, const QString& prompt, const QString& defaultValue) {
        asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + defaultValue;
        return answer.isNull() ? defaultValue : answer;
    };
    const struct {
        const char* answer;
        int page;
        const char* why;
    } cases[] = {
        {"1", 0, "page 1 lies before the range, yet the prompt allows it"},
        {nullptr, 1, "cancelled: the default, the range's start"},
        {"3", 2, "the last page"},
        {"99", 2, "beyond the output: the last page"},
        {"0", 0, "below 1: the first page"},
        {"x", 1, "not a number: the default"},
        {"", 1, "empty: nothing changes"},
    };
    // The cases run in order on one form, so each starts where the one before left off; "x" gives
    // the default "2", which is index 1.
    for (const auto& c : cases) {
        answer = c.answer ? QString::fromUtf8(c.answer) : QString();
        form->ActionPage->trigger();
        EXPECT_EQ(form->CurrentPage(), c.page) << c.why;
    }
    // Only the first prompt is checked; its default is "2", the range's first page.
    EXPECT_EQ(asked.first(), QStringLiteral("Výběr stránky|Stránka číslo:|2"));
}

// ---- zoom

TEST_F(TPreviewFixture, FitModesTakeTheLargestStepWithoutScrollBars)
{
    auto form = MakeForm(1, QSize(900, 800));
    // Fit 1 allows only a horizontal bar, so the page height fits. Fit 2 allows only a vertical
    // bar, so the width fits. Fit 3 allows neither, so the whole page fits. Each fit must show the
    // bars ScrollBarsNeeded predicts, and the next step up must need a bar the mode forbids.
    for (int fit = 1; fit <= 3; ++fit) {
        form->ApplyZoom(6, fit);
        const int step = form->ZoomIndex();
        bool horizontal = false;
        bool vertical = false;
        form->ScrollBarsNeeded(form->PagePanel->size(), horizontal, vertical);
        // Events are processed so the scroll area shows or hides its bars before they are
        // compared.
        QApplication::processEvents();
        EXPECT_EQ(form->ScrollBox->horizontalScrollBar()->isVisible(), horizontal) << "fit " << fit;
        EXPECT_EQ(form->ScrollBox->verticalScrollBar()->isVisible(), vertical) << "fit " << fit;
        if (fit != 2) {
            EXPECT_FALSE(vertical) << "fit " << fit;
        }
        if (fit != 1) {
            EXPECT_FALSE(horizontal) << "fit " << fit;
        }
        // Step 10 is the last one, so a next step must exist to be tried.
        ASSERT_LT(step, 10);
        form->SetZoom(step + 1);
        form->ScrollBarsNeeded(form->PagePanel->size(), horizontal, vertical);
        EXPECT_TRUE((fit != 2 && vertical) || (fit != 1 && horizontal)) << "the next step does not fit, fit " << fit;
    }
    // 1169 × 0.64 is about 748 pixels, which fits in the 800-high window, while the next step, 83
    // % (about 970), does not.
    form->ApplyZoom(6, 3);
    EXPECT_EQ(form->ZoomIndex(), 3) << "an A4 page (1169 high) in 800 pixels: 64 %";
    EXPECT_TRUE(form->ZoomActions[3]->isChecked());
    EXPECT_FALSE(form->ZoomActions[6]->isChecked());
    // At fit 2, step 6 (100 %) is chosen because 826 pixels plus a vertical scroll bar fit in 900.
    form->ApplyZoom(6, 2);
    EXPECT_EQ(form->ZoomIndex(), 6) << "826 pixels at 100 % fit the width beside a vertical scroll bar";
}

TEST_F(TPreviewFixture, WholePageFallsBackToTheGivenStepWhenNoStepFits)
{
    // Set before MakeForm so the form shows a page this tall.
    SheetHeight = 10000; // a 100-inch strip: 3200 pixels high even at 32 %
    auto form = MakeForm();
    // When no step fits, the given step comes back: 7 for the whole page and 2 for fitting the
    // height.
    form->ApplyZoom(7, 3);
    EXPECT_EQ(form->ZoomIndex(), 7);
    form->ApplyZoom(2, 1);
    EXPECT_EQ(form->ZoomIndex(), 2);
}

TEST_F(TPreviewFixture, AFitAskedForBeforeShowingFollowsTheShownSize)
{
    report.Vystup().SetPageRange(1, 9999, QString(), 0, 1);
    TFormSestP form;
    form.SetOutput(&report.Vystup());
    form.resize(600, 600);
    // A fit asked for on a hidden form uses its current 600×600 size: 1169 × 0.5 ≈ 585 fits, but
    // 64 % (748) does not.
    form.ApplyZoom(6, 3);
    EXPECT_EQ(form.ZoomIndex(), 2) << "an A4 page in 600 pixels: 50 %";
    form.resize(900, 1000); // the maximised size arrives with the showing
    // Showing applies the fit again to the new size.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.ZoomIndex(), 5) << "in 1000 pixels: 83 %";
    // the window has settled: its timer is due and is delivered (a wait
    // may end without a last look at the due timers)
    QTest::qWait(700);
    QCoreApplication::processEvents();
    // Once the settle timer has run, the fit no longer follows resizes.
    form.resize(900, 700);
    EXPECT_EQ(form.ZoomIndex(), 5) << "once settled a resize keeps the zoom";

    TFormSestP chosen;
    chosen.SetOutput(&report.Vystup());
    chosen.resize(600, 600);
    chosen.ApplyZoom(6, 3);
    // Fit 0 with step 9 sets the zoom plainly and drops the fit asked for before showing.
    chosen.ApplyZoom(9, 0);
    chosen.resize(900, 1000);
    chosen.show();
    EXPECT_EQ(chosen.ZoomIndex(), 9) << "a zoom set after the fit stands";
}

TEST_F(TPreviewFixture, TheOutputTakesTheBackgroundByItsEdges)
{
    // The report's own background, at 50,60 with a size of 300×400.
    report.TemplateBackground.Own = true;
    report.TemplateBackground.Rect = QRect(50, 60, 300, 400);
    QRect inOutput;
    testing_support::OnPreview([&] { return int(report.TSestavaTyp::PreviewAt(QRect(), 0, 0, 100, 0)); },
                [&](TFormSestP& form) {
                    inOutput = report.Vystup().BackgroundRect;
                    form.close();
                });
    // The output keeps the edges left + width and top + height, 350 and 460, so a rect built from
    // those corner points is one pixel wider and taller than 300×400.
    EXPECT_EQ(inOutput, QRect(QPoint(50, 60), QPoint(350, 460)));
}

TEST_F(TPreviewFixture, SetZoomSizesTheSurfaceAndThePrintableArea)
{
    auto form = MakeForm();
    form->SetZoom(0);
    // Step 0 is 32 %: the surface is the paper size times 0.32, and the printable area's corner is
    // the margins times 0.32, both rounded.
    EXPECT_EQ(form->PagePanel->size(), QSize(qRound(PaperWidth() * 0.32f), qRound(PaperHeight() * 0.32f)));
    EXPECT_EQ(form->PageRect().topLeft(), QPoint(qRound(LeftMargin * 0.32f), qRound(TopMargin * 0.32f)));
    form->SetZoom(6);
    // Step 6 is 100 %, so the surface is the paper at full size.
    EXPECT_EQ(form->PagePanel->size(), QSize(PaperWidth(), PaperHeight()));
    EXPECT_EQ(form->PageRect(), QRect(LeftMargin, TopMargin, PrintableWidth(), PrintableHeight()));
}

TEST_F(TPreviewFixture, ZoomButtonsAndCtrlWheelStopAtTheEnds)
{
    auto form = MakeForm();
    QWidget* surface = form->PagePanel;
    // The ZoomActions index equals the zoom step, from 0 (32 %) to 10 (300 %).
    form->ZoomActions[10]->trigger();
    EXPECT_EQ(form->ZoomIndex(), 10);
    // With Ctrl a positive delta zooms in, so at step 10 it does nothing.
    Wheel(surface, 120, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomIndex(), 10) << "nothing beyond 300 %";
    Wheel(surface, -240, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomIndex(), 8) << "two notches, two steps";
    Wheel(surface, -60, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomIndex(), 8) << "less than a notch does nothing";
    form->ZoomActions[0]->trigger();
    Wheel(surface, -120, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomIndex(), 0) << "nothing below 32 %";

    // At step 8 the page is taller than the window, so the vertical bar has room to move.
    form->SetZoom(8);
    QScrollBar* bar = form->ScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    // Without Ctrl a negative delta scrolls down.
    Wheel(form->ScrollBox->viewport(), -120);
    EXPECT_GT(bar->value(), 0) << "without Ctrl the wheel scrolls the page";
    EXPECT_EQ(form->ZoomIndex(), 8);
}

TEST_F(TPreviewFixture, MiddleButtonDragsThePageAndTheWheelPagesWhileDragging)
{
    auto form = MakeForm();
    // Step 9 gives both scroll bars room for the drag below.
    form->SetZoom(9);
    QScrollBar* h = form->ScrollBox->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox->verticalScrollBar();
    h->setValue(100);
    v->setValue(100);
    QWidget* surface = form->PagePanel;
    // The press point in surface coordinates; the move below is measured from it.
    const QPoint start = surface->mapFromParent(QPoint(200, 200));
    QTest::mousePress(surface, Qt::MiddleButton, Qt::NoModifier, start);
    EXPECT_TRUE(form->Dragging());
    EXPECT_EQ(surface->cursor().shape(), Qt::ClosedHandCursor);
    // Moving the mouse 30 left and 50 up scrolls the same amounts the other way, giving 100+30 and
    // 100+50.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(30, 50)), QPointF(surface->mapToGlobal(start - QPoint(30, 50))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    EXPECT_EQ(h->value(), 130) << "the page follows the mouse";
    EXPECT_EQ(v->value(), 150);
    // While the middle button is held, the wheel turns pages instead of zooming or scrolling.
    Wheel(surface, -120, Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(form->CurrentPage(), 1) << "rolling back while dragging is the next page";
    Wheel(surface, 120, Qt::ControlModifier, Qt::MiddleButton);
    EXPECT_EQ(form->CurrentPage(), 0) << "and forward the previous one, Ctrl or not";
    EXPECT_EQ(form->ZoomIndex(), 9);
    QTest::mouseRelease(surface, Qt::MiddleButton, Qt::NoModifier, start - QPoint(30, 50));
    EXPECT_FALSE(form->Dragging());
    EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TPreviewFixture, RememberedZoom)
{
    const QString iniPath = dir.File(QStringLiteral("zoom.ini"));
    hooks.iniPath = iniPath;
    QStringList names;
    hooks.section = QString();
    // Records the tag and name the preview looks up, uses the name as the section and points it at
    // the test's ini file.
    ui::ExportHooks().LocateExportSettings = [&](const QString& tag, const QString& name, QString& section,
                                                 QString& path, int) {
        names << tag + QLatin1Char('|') + name;
        section = name;
        path = iniPath;
    };
    const struct {
        const char* stored; // nullptr: no file
        bool remembered;
        int zoom;
    } cases[] = {
        {"3", true, 3}, {"10", true, 10}, {"0", true, 0}, {"11", false, 6}, {"-1", false, 6}, {nullptr, false, 6},
        {"abc", false, 6},
    };
    for (const auto& c : cases) {
        QFile::remove(iniPath);
        if (c.stored)
            dir.Write(QStringLiteral("zoom.ini"),
                      QByteArray("[-faktura.pts-]\r\nZoomIndex=") + QByteArray(c.stored) + "\r\n");
        TFormSestP form;
        form.SetOutput(&report.Vystup());
        // The name comes with a folder and surrounding spaces. The section "-faktura.pts-" checked
        // below shows that both are dropped and the bare name is wrapped in dashes.
        form.SetReportFileName(QStringLiteral(" /data/sestavy/faktura.pts "));
        EXPECT_EQ(form.LoadZoom(), c.remembered) << (c.stored ? c.stored : "no file");
        EXPECT_EQ(form.RememberZoom(), c.remembered);
        EXPECT_EQ(form.ZoomIndex(), c.zoom);
    }
    EXPECT_EQ(names.first(), QStringLiteral("NerixZoom|-faktura.pts-"));

    {
        TFormSestP form;
        form.SetReportFileName(QStringLiteral("faktura.pts"));
        form.LoadZoom();
        form.ZoomActions[9]->trigger();
        // The last case stored "abc", so loading left remembering off; one click turns it on, as
        // the assert checks.
        form.ToolButton21->click();
        ASSERT_TRUE(form.RememberZoom());
        form.SaveZoom();
    }
    EXPECT_EQ(base::TRMemIniFile(iniPath).ReadInteger(QStringLiteral("-faktura.pts-"), QStringLiteral("ZoomIndex"), -5),
              9);
    {
        TFormSestP form;
        form.SetReportFileName(QStringLiteral("faktura.pts"));
        EXPECT_TRUE(form.LoadZoom());
        EXPECT_EQ(form.ZoomIndex(), 9);
        // Here the load turned remembering on, so the click turns it off and the save writes -1.
        form.ToolButton21->click();
        form.SaveZoom();
    }
    EXPECT_EQ(base::TRMemIniFile(iniPath).ReadInteger(QStringLiteral("-faktura.pts-"), QStringLiteral("ZoomIndex"), -5),
              -1)
        << "a zoom not to be remembered is stored as -1";
}

TEST_F(TPreviewFixture, NoSettingsPlaceRemembersNothing)
{
    // An empty ini path from the hooks leaves no place to keep settings.
    hooks.iniPath = QString();
    TFormSestP form;
    form.SetReportFileName(QStringLiteral("faktura.pts"));
    EXPECT_FALSE(form.LoadZoom());
    form.ToolButton21->click();
    form.SaveZoom(); // nothing to write to, and no failure
    // Step 6 (100 %) is the default zoom.
    EXPECT_EQ(form.ZoomIndex(), 6);
}

// ---- keys

TEST_F(TPreviewFixture, KeyTable)
{
    // The effect of one key press on a fresh form at page index 1 of 3 and zoom 10, with both
    // scroll bars at 40.
    enum TEffect { Nothing, Prev, Next, First, Last, Print, Pdf, ScrollLeft, ScrollRight, ScrollUp, ScrollDown };
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        TEffect effect;
    } cases[] = {
        {Qt::Key_PageUp, Qt::NoModifier, Prev},
        {Qt::Key_PageUp, Qt::ControlModifier, First},
        {Qt::Key_PageDown, Qt::NoModifier, Next},
        {Qt::Key_PageDown, Qt::ControlModifier, Last},
        {Qt::Key_P, Qt::NoModifier, Print},
        {Qt::Key_P, Qt::ControlModifier, Pdf},
        {Qt::Key_T, Qt::ControlModifier, Print},
        {Qt::Key_T, Qt::NoModifier, Nothing},
        {Qt::Key_E, Qt::NoModifier, Nothing},
        {Qt::Key_Left, Qt::NoModifier, ScrollLeft},
        {Qt::Key_Right, Qt::ControlModifier, ScrollRight},
        {Qt::Key_Up, Qt::NoModifier, ScrollUp},
        {Qt::Key_Down, Qt::NoModifier, ScrollDown},
    };
    for (const auto& c : cases) {
        auto form = MakeForm();
        form->SetZoom(10);
        // Index 1 is the middle page, so both previous and next can move.
        form->ShowPage(1);
        QScrollBar* h = form->ScrollBox->horizontalScrollBar();
        QScrollBar* v = form->ScrollBox->verticalScrollBar();
        h->setValue(40);
        v->setValue(40);
        int prints = 0;
        int pdfs = 0;
        // Both hooks count their calls and then stop: the print dialog cancels and the PDF check
        // fails, so nothing is printed or written.
        PreviewPrintDialog() = [&](TPreviewPrintChoice&) {
            ++prints;
            return 0;
        };
        form->PdfCheck = [&] {
            ++pdfs;
            return false;
        };
        Key(*form, c.key, c.modifiers);
        const int page = form->CurrentPage();
        // With three pages, First and Prev both reach index 0, and Next and Last both reach index
        // 2.
        const int expectedPage = c.effect == Prev ? 0 : c.effect == Next ? 2 : c.effect == First ? 0
                                 : c.effect == Last ? 2 : 1;
        EXPECT_EQ(page, expectedPage) << "key " << c.key;
        EXPECT_EQ(prints, c.effect == Print ? 1 : 0) << "key " << c.key;
        EXPECT_EQ(pdfs, c.effect == Pdf ? 1 : 0) << "key " << c.key;
        // An arrow key scrolls by 8, so 40 becomes 32 or 48; Ctrl+Right scrolls the same.
        EXPECT_EQ(h->value(), c.effect == ScrollLeft ? 32 : c.effect == ScrollRight ? 48 : 40) << "key " << c.key;
        EXPECT_EQ(v->value(), c.effect == ScrollUp ? 32 : c.effect == ScrollDown ? 48 : 40) << "key " << c.key;
        // No key in the table closes the form, and plain E and T do nothing.
        EXPECT_TRUE(form->isVisible()) << "key " << c.key;
    }
}

TEST_F(TPreviewFixture, TheUserActionShowsWhenConfiguredAndGetsThePage)
{
    auto form = MakeForm(2);
    int page = -1;
    // The user action gets the current zero-based page index.
    form->OnUserAction = [&](int p) { page = p; };
    QToolButton* button = nullptr;
    // The button is found by its default action.
    for (QToolButton* b : form->findChildren<QToolButton*>())
        if (b->defaultAction() == form->ActionUser)
            button = b;
    ASSERT_NE(button, nullptr);
    // Hidden until SetUserAction turns it on and sets its tooltip.
    EXPECT_FALSE(button->isVisible());
    form->SetUserAction(true, QStringLiteral("Vlastní akce"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(form->ActionUser->toolTip(), QStringLiteral("Vlastní akce"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The range starts at page 2, so the index passed is 1.
    EXPECT_EQ(page, 1);
}

TEST_F(TPreviewFixture, DisabledActionsIgnoreTheirKeys)
{
    auto form = MakeForm();
    int prints = 0;
    PreviewPrintDialog() = [&](TPreviewPrintChoice&) {
        ++prints;
        return 0;
    };
    int pdfs = 0;
    form->PdfCheck = [&] {
        ++pdfs;
        return false;
    };
    // With print and PDF disabled, their keys do not run the actions, so neither the dialog nor
    // the PDF check is called.
    form->DisablePrint();
    form->DisablePdf();
    Key(*form, Qt::Key_P);
    Key(*form, Qt::Key_T, Qt::ControlModifier);
    Key(*form, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(pdfs, 0);
    // With editing off, Ctrl+E does not close the form either.
    form->EnableEdit(false);
    Key(*form, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(form->isVisible()) << "Ctrl+E with editing off does nothing";
}

TEST_F(TPreviewFixture, EscEditsWhenEditingIsOnElseClosesWithOk)
{
    // Esc goes to the viewport, where the other key tests send their keys.
    auto esc = [](TFormSestP& form) { QTest::keyClick(form.ScrollBox->viewport(), Qt::Key_Escape); };
    // With editing allowed, Esc runs the edit action, which closes with 0.
    EXPECT_EQ(ShowAndDo(report, true, esc), 0) << "Esc runs the edit action: Cancel";
    EXPECT_EQ(ShowAndDo(report, false, esc), 1) << "Esc closes: OK";
    // Ctrl+E is the edit shortcut and also gives 0; ActionKonec closes with 1.
    EXPECT_EQ(ShowAndDo(report, true, [](TFormSestP& form) { QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier); }),
              0);
    EXPECT_EQ(ShowAndDo(report, true, [](TFormSestP& form) { form.ActionKonec->trigger(); }), 1);
}

TEST_F(TPreviewFixture, CloseBoxGivesCancel)
{
    EXPECT_EQ(ShowAndDo(report, false, [](TFormSestP& form) { form.close(); }), 0);
}

TEST_F(TPreviewFixture, TheResultReachesTheReportComponent)
{
    int shownPages = -1;
    // The page count is read before closing, to check that the component's preview shows the whole
    // output.
    auto esc = [&](TFormSestP& form) {
        shownPages = form.PanelPrevPocetStran->text().toInt();
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    // The qualified call runs TSestavaTyp's PreviewAt rather than any override in TSestava.
    EXPECT_EQ(testing_support::OnPreview([&] { return int(report.TSestavaTyp::PreviewAt(QRect(), 0, 2, 100, 3)); }, esc), 1)
        << "the component's own preview has editing off: Esc is OK";
    EXPECT_EQ(shownPages, 3);
    EXPECT_EQ(testing_support::OnPreview([&] { return int(report.TSestavaTyp::PreviewAt(QRect(), 0, 2, 100, 3)); },
                          [](TFormSestP& form) { form.close(); }),
              0);
}

TEST_F(TPreviewFixture, TheReportsOwnMenuItemsFollowASeparator)
{
    // The report's menu holds one action, which the preview's popup should end with, after a
    // separator.
    QMenu user;
    QAction* mine = user.addAction(QStringLiteral("Moje položka"));
    int clicked = 0;
    QObject::connect(mine, &QAction::triggered, [&] { ++clicked; });
    report.UserPopupMenu = &user;
    QString last;
    bool separatorBefore = false;
    ShowAndDo(report, false, [&](TFormSestP& form) {
        const QList<QAction*> items = form.PopupMenuPreview->actions();
        ASSERT_GE(items.size(), 2);
        last = items.last()->text();
        separatorBefore = items[items.size() - 2]->isSeparator();
        // Triggering the appended item runs the report's own connection.
        items.last()->trigger();
        form.close();
    });
    report.UserPopupMenu = nullptr;
    EXPECT_EQ(last, QStringLiteral("Moje položka"));
    EXPECT_TRUE(separatorBefore);
    EXPECT_EQ(clicked, 1);
    // The preview adds the report's actions without taking them out of its menu.
    EXPECT_EQ(user.actions().size(), 1) << "the report's menu keeps its items";
}

// ---- print and PDF

TEST_F(TPreviewFixture, PrintingFromThePreviewFiresTheReportsEventsAroundIt)
{
    QStringList log;
    report.BeforePrintPreview = [&](TSestava&) { log << QStringLiteral("before"); };
    // Logs how many print calls have been made, so "after 1" shows the hook runs after printing.
    report.AfterPrintPreview = [&](TSestava&) { log << QStringLiteral("after %1").arg(services.calls.size()); };
    // The print dialog's 2 prints; the tests below use 0 to cancel and 4 for a PDF.
    PreviewPrintDialog() = [](TPreviewPrintChoice&) { return 2; };
    ShowAndDo(report, false, [](TFormSestP& form) {
        form.PrinterInstalled = [] { return true; };
        form.ActionPrint->trigger();
        form.close();
    });
    EXPECT_EQ(log, QStringList({QStringLiteral("before"), QStringLiteral("after 1")}));
}

TEST_F(TPreviewFixture, NoPrinterWarns)
{
    auto form = MakeForm();
    // With no printer, only a warning is shown; neither the dialog nor the services are called.
    form->PrinterInstalled = [] { return false; };
    bool asked = false;
    PreviewPrintDialog() = [&](TPreviewPrintChoice&) {
        asked = true;
        return 2;
    };
    form->ActionPrint->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Varování"));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("V systému není nainstalovaná žádná tiskárna."));
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(TPreviewFixture, PrintTakesTheDialogsRangeAndKeepsThePages)
{
    auto form = MakeForm(2);
    report.Vystup().Copies = 2;
    TPreviewPrintChoice given;
    // The dialog is given the range 2..3 and 2 copies, and answers with printer 3, the current
    // page only, 4 copies and print to file.
    PreviewPrintDialog() = [&](TPreviewPrintChoice& choice) {
        given = choice;
        choice.PrinterIndex = 3;
        choice.PrintActualPage = true;
        choice.Copies = 4;
        choice.PrintToFile = true;
        return 2;
    };
    // Index 2, the third page, becomes current.
    form->NextPage();
    const QImage before = form->PageImage();
    form->ActionPrint->trigger();
    EXPECT_EQ(given.StartPage, 2);
    EXPECT_EQ(given.EndPage, 3);
    EXPECT_EQ(given.Copies, 2);
    EXPECT_TRUE(given.ShowPdfButton);
    ASSERT_EQ(services.calls.size(), 1u);
    const TCall& c = services.calls[0];
    EXPECT_EQ(c.what, QStringLiteral("print"));
    EXPECT_EQ(c.start, 3) << "the current page alone";
    EXPECT_EQ(c.end, 3);
    EXPECT_EQ(c.copies, 4);
    EXPECT_EQ(c.printerIndex, 3);
    // Printing to file passes the port "FILE:".
    EXPECT_EQ(c.port, QStringLiteral("FILE:"));
    EXPECT_EQ(report.Vystup().PageCount(), 3) << "the output keeps its pages";
    EXPECT_EQ(report.Vystup().StartPage, 2) << "and its range";
    EXPECT_EQ(report.Vystup().Copies, 2);
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_EQ(form->PageImage(), before) << "the current page is shown again";

    // The second print takes the dialog's range 1..2, and without print to file the port is empty.
    PreviewPrintDialog() = [&](TPreviewPrintChoice& choice) {
        choice.StartPage = 1;
        choice.EndPage = 2;
        return 2;
    };
    form->ActionPrint->trigger();
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[1].start, 1);
    EXPECT_EQ(services.calls[1].end, 2);
    EXPECT_TRUE(services.calls[1].port.isEmpty());

    // A cancelled dialog prints nothing.
    PreviewPrintDialog() = [&](TPreviewPrintChoice&) { return 0; };
    form->ActionPrint->trigger();
    EXPECT_EQ(services.calls.size(), 2u) << "a cancelled dialog prints nothing";
}

TEST_F(TPreviewFixture, PdfAsksForTheNamePrintsAllPagesAndOffersTheFile)
{
    auto form = MakeForm(2);
    // The given name becomes the title of the name question.
    form->SetPdfFileName(QStringLiteral("Faktura.pdf"));
    form->NextPage();
    const QString name = dir.File(QStringLiteral("Vystup.PDF"));
    // The hooks hand out this name when asked for the PDF file.
    hooks.fileNames.push_back(name);
    Key(*form, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(hooks.asked.size(), 1u);
    EXPECT_EQ(hooks.asked[0].title, QStringLiteral("Faktura.pdf"));
    EXPECT_EQ(hooks.asked[0].tag, QStringLiteral("NerixPreviewToPdf"));
    EXPECT_EQ(hooks.asked[0].ext, QStringLiteral("PDF"));
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0].what, QStringLiteral("pdf"));
    EXPECT_EQ(services.calls[0].fileName, name) << "the chosen name keeps its case";
    // The PDF covers all three pages, not the range that starts at page 2.
    EXPECT_EQ(services.calls[0].start, 1);
    EXPECT_EQ(services.calls[0].end, 3);
    ASSERT_EQ(hooks.offered.size(), 1u);
    EXPECT_EQ(hooks.offered[0].fileName, name);
    EXPECT_EQ(hooks.offered[0].tag, QStringLiteral("NerixPreviewToPdf"));
    EXPECT_EQ(form->CurrentPage(), 2);

    // a failed PDF is not offered; a cancelled name does nothing
    services.result = seWriteFile;
    hooks.fileNames.push_back(dir.File(QStringLiteral("jiny.pdf")));
    form->ActionPdf->trigger();
    EXPECT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(hooks.offered.size(), 1u);
    // The hooks' name queue is empty now, so the question is cancelled and no call follows.
    form->ActionPdf->trigger();
    EXPECT_EQ(services.calls.size(), 2u);
}

TEST_F(TPreviewFixture, PdfFromThePrintDialogTakesItsRange)
{
    auto form = MakeForm();
    // Answer 4 makes a PDF of the dialog's range, here page 2 alone.
    PreviewPrintDialog() = [&](TPreviewPrintChoice& choice) {
        choice.StartPage = 2;
        choice.EndPage = 2;
        return 4;
    };
    hooks.fileNames.push_back(dir.File(QStringLiteral("a.pdf")));
    form->ActionPrint->trigger();
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0].what, QStringLiteral("pdf"));
    EXPECT_EQ(services.calls[0].start, 2);
    EXPECT_EQ(services.calls[0].end, 2);
}

// ---- file exports

TEST_F(TPreviewFixture, ExportNaming)
{
    // Index 1 becomes current, which the single-page exports write.
    auto form = MakeForm();
    form->NextPage();
    // Each case gives an export kind, the name typed in the save dialog, and the files written
    // with their format and page index (-1 for the whole output in one file). A name without an
    // extension gets the kind's default (.txt, .rtf, .wmf, .spl, .html). A given extension keeps
    // its case, and .EMF or .WMF picks the metafile format. Whole-output metafile and HTML exports
    // number the pages 1..3 before the extension.
    const struct {
        TFormSestP::TExportKind kind;
        const char* chosen;
        std::vector<std::tuple<const char*, TPageFileFormat, int>> written;
    } cases[] = {
        {TFormSestP::ExpTxt, "Sestava", {{"Sestava.txt", TPageFileFormat::Text, -1}}},
        {TFormSestP::ExpTxt, "Sestava.TXT", {{"Sestava.TXT", TPageFileFormat::Text, -1}}},
        {TFormSestP::ExpRtf, "s", {{"s.rtf", TPageFileFormat::Rtf, -1}}},
        {TFormSestP::ExpPgEmf, "Strana", {{"Strana.wmf", TPageFileFormat::Wmf, 1}}},
        {TFormSestP::ExpPgEmf, "Strana.EMF", {{"Strana.EMF", TPageFileFormat::Emf, 1}}},
        {TFormSestP::ExpPgEmf, "X.WMF", {{"X.WMF", TPageFileFormat::Wmf, 1}}},
        {TFormSestP::ExpEmf,
         "x.emf",
         {{"x1.emf", TPageFileFormat::Emf, 0}, {"x2.emf", TPageFileFormat::Emf, 1}, {"x3.emf", TPageFileFormat::Emf, 2}}},
        {TFormSestP::ExpEmf,
         "Y.Wmf",
         {{"Y1.Wmf", TPageFileFormat::Wmf, 0}, {"Y2.Wmf", TPageFileFormat::Wmf, 1}, {"Y3.Wmf", TPageFileFormat::Wmf, 2}}},
        {TFormSestP::ExpSpl, "cela", {{"cela.spl", TPageFileFormat::Spool, -1}}},
        {TFormSestP::ExpPgHtml, "str.htm", {{"str.htm", TPageFileFormat::Html, 1}}},
        {TFormSestP::ExpHtml,
         "Web",
         {{"Web1.html", TPageFileFormat::Html, 0},
          {"Web2.html", TPageFileFormat::Html, 1},
          {"Web3.html", TPageFileFormat::Html, 2}}},
    };
    for (const auto& c : cases) {
        // Each case writes into its own folder, named by its index, so no earlier file exists and
        // no overwrite question is asked.
        const QString sub = dir.Path() + QString::number(int(&c - cases)) + QLatin1Char('/');
        QDir().mkpath(sub);
        services.calls.clear();
        savedNames.push_back(sub + QString::fromUtf8(c.chosen));
        form->ExportFile(c.kind);
        ASSERT_EQ(services.calls.size(), c.written.size()) << c.chosen;
        for (size_t i = 0; i < c.written.size(); ++i) {
            EXPECT_EQ(services.calls[i].fileName, sub + QString::fromUtf8(std::get<0>(c.written[i]))) << c.chosen;
            EXPECT_EQ(services.calls[i].format, int(std::get<1>(c.written[i]))) << c.chosen;
            EXPECT_EQ(services.calls[i].page, std::get<2>(c.written[i])) << c.chosen;
        }
        EXPECT_EQ(form->CurrentPage(), 1) << "the current page is shown again";
    }
    EXPECT_TRUE(ui.boxes.empty());
    // Only the first save dialog is checked: the text export's title and filter.
    EXPECT_EQ(dialogTitles.first(), QStringLiteral("Výběr souboru"));
    EXPECT_EQ(dialogFilters.first(), QStringLiteral("Textový soubor (*.txt);;Všechny soubory (*.*)"));
}

TEST_F(TPreviewFixture, ExportAsksBeforeOverwritingPagesAndReportsFailures)
{
    auto form = MakeForm();
    // An existing second-page file makes the three-page EMF export ask before writing.
    dir.Write(QStringLiteral("x2.emf"), "old");
    // The queued answer replies No to the overwrite question.
    ui.answers.push_back(platform::IdNo);
    savedNames.push_back(dir.File(QStringLiteral("x.emf")));
    form->ExportFile(TFormSestP::ExpEmf);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("x2.emf")));
    EXPECT_TRUE(services.calls.empty()) << "No writes nothing";
    EXPECT_EQ(dir.Read(QStringLiteral("x2.emf")), QByteArray("old"));

    ui.answers.push_back(platform::IdYes);
    savedNames.push_back(dir.File(QStringLiteral("x.emf")));
    // With Yes, all three pages are written.
    form->ExportFile(TFormSestP::ExpEmf);
    EXPECT_EQ(services.calls.size(), 3u);

    // the dialog itself asked about the name it gave
    ui.boxes.clear();
    savedNames.push_back(dir.File(QStringLiteral("x1.emf")));
    // x1.emf exists from the Yes run because successful writes create files. The save dialog is
    // taken to have asked about a name it returned, so no question follows.
    form->ExportFile(TFormSestP::ExpPgEmf);
    EXPECT_TRUE(ui.boxes.empty());
    // but not about the name with the extension added
    dir.Write(QStringLiteral("Sestava.txt"), "old");
    ui.answers.push_back(platform::IdNo);
    // "Sestava" gets .txt added, and the existing Sestava.txt was not the name the dialog
    // returned, so the preview asks itself.
    savedNames.push_back(dir.File(QStringLiteral("Sestava")));
    const size_t written = services.calls.size();
    form->ExportFile(TFormSestP::ExpTxt);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Sestava.txt")));
    EXPECT_EQ(services.calls.size(), written);

    ui.boxes.clear();
    services.calls.clear();
    // A failed write is reported with the file's name.
    services.result = seWriteFile;
    savedNames.push_back(dir.File(QStringLiteral("nova.txt")));
    form->ExportFile(TFormSestP::ExpTxt);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba"));
    EXPECT_EQ(ui.boxes[0].text,
              QStringLiteral("Výstupní soubor \"%1\" se nepodařilo uložit.").arg(dir.File(QStringLiteral("nova.txt"))));

    ui.boxes.clear();
    services.result = seOK;
    // A folder that does not exist fails before any write: the call count stays at 1 from the
    // failed write above, and the reason is the path-not-found text.
    savedNames.push_back(dir.File(QStringLiteral("chybi/nova.txt")));
    form->ExportFile(TFormSestP::ExpTxt);
    ASSERT_EQ(ui.boxes.size(), 1u) << "a missing folder is an error";
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Výstupní soubor \"%1\" se nepodařilo uložit.\n")
                                    .arg(dir.File(QStringLiteral("chybi/nova.txt")))
                                    + platform::FileErrorReason(platform::ErrPathNotFound));
    EXPECT_EQ(services.calls.size(), 1u);

    ui.boxes.clear();
    // The name queue is empty, so the dialog returns an empty name.
    form->ExportFile(TFormSestP::ExpTxt); // the dialog cancelled
    EXPECT_TRUE(ui.boxes.empty());
}

// An export onto a full disk names the file and the system's reason, as
// the notice's save and the PDF do; the old file stays.
TEST_F(TPreviewFixture, AnExportOntoAFullDiskTellsWhy)
{
    const QString folder = dir.File(QStringLiteral("plny"));
    const testing_support::TSmallDisk disk(folder);
    // Skipped where no small file system can be mounted.
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.Error();
    const QString file = folder + QStringLiteral("/sestava.txt");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The disk is filled after the old file is written, so every export fails for lack of space.
    disk.Fill(QStringLiteral("vypln"));
    services.writeForReal = true;
    auto form = MakeForm();
    const struct {
        TFormSestP::TExportKind kind;
        const char* name;
    } rows[] = {{TFormSestP::ExpTxt, "sestava.txt"}, {TFormSestP::ExpRtf, "sestava.rtf"},
                {TFormSestP::ExpSpl, "sestava.spl"}, {TFormSestP::ExpEmf, "strana.emf"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui.boxes.clear();
        savedNames.push_back(folder + QLatin1Char('/') + QString::fromLatin1(row.name));
        form->ExportFile(row.kind);
        ASSERT_EQ(ui.boxes.size(), 1u);
        // The EMF export fails on its first page file, strana1.emf.
        const QString failed =
            row.kind == TFormSestP::ExpEmf ? QStringLiteral("strana1.emf") : QString::fromLatin1(row.name);
        EXPECT_EQ(ui.boxes[0].text,
                  QStringLiteral("Výstupní soubor \"%1/%2\" se nepodařilo uložit.\n").arg(folder, failed)
                      + platform::FileErrorReason(platform::ErrDiskFull));
    }
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Only the old file and the filler remain, so the failed writes left no temporary file and did
    // not touch the old file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary stays";
}

TEST_F(TPreviewFixture, StoredOutputDisablesTheTextExportsAndShowsTheTitle)
{
    std::vector<std::shared_ptr<platform::TMetafile>> pages;
    for (int i = 0; i < 2; ++i) {
        report.Vystup().DrawPage(i, false);
        // Drawing a page fills PageMetafile, which is copied into one shared metafile per page.
        pages.push_back(std::make_shared<platform::TMetafile>(report.Vystup().PageMetafile));
    }
    TSestVystup stored;
    // An output of stored pages only keeps the metafile exports but disables text, RTF, HTML and
    // spool, and its title goes into the window title.
    stored.SetStoredPages(pages);
    stored.Title = QStringLiteral("Uložená");
    TFormSestP form;
    form.SetOutput(&stored);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Prohlížení sestavy před tiskem - [Uložená]"));
    for (QAction* a : {form.MenuExpTxt, form.MenuExpRtf, form.MenuExpPgHtml, form.MenuExpHtml, form.MenuExpSpl})
        EXPECT_FALSE(a->isEnabled()) << a->objectName();
    EXPECT_TRUE(form.MenuExpPgEmf->isEnabled());
    EXPECT_TRUE(form.MenuExpEmf->isEnabled());
    // The page count comes from the two stored pages.
    EXPECT_EQ(form.PanelPrevPocetStran->text(), QStringLiteral("2"));
}

// ---- painting

TEST_F(TPreviewFixture, TheSurfaceShowsThePageAndTheBackgroundThatIsNotPrinted)
{
    auto form = MakeForm();
    form->SetZoom(6);
    // At step 6 the image is the surface's size, so pixel coordinates are page pixels.
    const QImage page = form->PageImage();
    EXPECT_EQ(page.size(), form->PagePanel->size());
    // the text of the first body line stands at the left margin below the head
    bool inked = false;
    // The search box is the body's first line: below the 40-high page head at the top margin, 20
    // rows tall and 200 wide from the left margin.
    for (int y = TopMargin + 40; y < TopMargin + 60 && !inked; ++y)
        for (int x = LeftMargin; x < LeftMargin + 200 && !inked; ++x)
            inked = page.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(inked);
    // The same cache key means the kept image was reused rather than drawn again.
    EXPECT_EQ(form->PageImage().cacheKey(), page.cacheKey()) << "shown again without drawing";
    form->NextPage();
    EXPECT_NE(form->PageImage().cacheKey(), page.cacheKey());

    TPicture red;
    red.Image = QImage(4, 4, QImage::Format_RGB32);
    red.Image.fill(Qt::red);
    // A 4×4 red picture stretched over 0,0..20,20, marked as not printed.
    form->SetBackground(&red, QRect(QPoint(0, 0), QPoint(20, 20)), false);
    EXPECT_EQ(form->PageImage().pixelColor(5, 5), QColor(Qt::red)) << "a background that is not printed still shows";
    // Marked as printed, the background is not painted by the surface but left to the pages, which
    // carry none here, so the pixel stays white.
    form->SetBackground(&red, QRect(QPoint(0, 0), QPoint(20, 20)), true);
    EXPECT_EQ(form->PageImage().pixelColor(5, 5), QColor(Qt::white)) << "the pages carry a printed background";
}

// Going back to a zoom shows its kept image, for every step of a page; a
// page change draws each zoom again.
TEST_F(TPreviewFixture, EveryZoomStepShownKeepsItsImageUntilThePageChanges)
{
    auto form = MakeForm();
    // One cache key is kept for each step from 0 to 10.
    std::vector<qint64> first;
    for (int step = 0; step <= 10; ++step) {
        form->SetZoom(step);
        first.push_back(form->PageImage().cacheKey());
    }
    // Going back down, each step returns its kept image.
    for (int step = 10; step >= 0; --step) {
        form->SetZoom(step);
        EXPECT_EQ(form->PageImage().cacheKey(), first[size_t(step)]) << "step " << step;
        EXPECT_EQ(form->PageImage().size(), form->PagePanel->size());
    }
    const QImage before = form->PageImage();
    // A page change drops the kept images.
    form->NextPage();
    EXPECT_NE(form->PageImage(), before) << "the next page's text";
    form->SetZoom(10);
    EXPECT_NE(form->PageImage().cacheKey(), first[10]) << "drawn again for the new page";
}

// The largest paper a template holds is shown at every zoom within the
// preview's budget for its page images: the part shown is drawn, in tiles,
// each in its place.
TEST(PreviewLargePaperTest, TheLargestPaperIsShownWithinTheImageBudget)
{
    // Resets the shared page settings that another test may have changed.
    ResetPageSettings();
    TMemoryDataSet data;
    data.Fields = {TDataField{QStringLiteral("Jmeno"), QStringLiteral("Jméno"), ftString, 0, 10}};
    data.Rows.push_back({QVariant(QStringLiteral("Řádek"))});
    TDataSource source{&data};
    TSestava report;
    report.SetDataSource(&source);
    report.LoadFieldLists();
    // 300 x 40 of black ink at 300, 240 on the page: it spans tiles of the surface
    report.SetPredloha({QStringLiteral("I,1,10,52,4"), QStringLiteral("I,2,0,100000,100000,0,0,0,0,1,0,0"),
                        Section(snBody, 1000), QStringLiteral("T,8,8,300,240,300,40,,1,0,0,0,0,0,,,,,\"\",0,\"\"")});
    ASSERT_EQ(report.GenerateReport(true), seOK);
    report.Vystup().SetPageRange(1, 9999, QStringLiteral("Papír"), 0, 1);
    TFormSestP form;
    form.PrinterInstalled = [] { return true; };
    form.PdfCheck = [] { return true; };
    form.SetReport(&report);
    form.SetOutput(&report.Vystup());
    form.resize(700, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 160 MiB is the most the page images may take at any zoom.
    constexpr qint64 budget = 160ll << 20;
    // Steps 6, 10, 0 and 3 are 100 %, 300 %, 32 % and 64 %.
    for (const int step : {6, 10, 0, 3}) {
        SCOPED_TRACE(step);
        form.SetZoom(step);
        const double f = ZoomSteps()[size_t(step)];
        // The surface is the paper width of 100000 times the step's factor, for example 300000
        // pixels at step 10.
        ASSERT_EQ(form.PagePanel->width(), std::lround(100000 * f));
        // The ink rectangle at 300,240, 300×40, scaled by the same factor.
        const QRect ink(int(std::lround(300 * f)), int(std::lround(240 * f)), int(std::lround(300 * f)),
                        int(std::lround(40 * f)));
        // Grabbing makes the surface paint this area, drawing the tiles it needs.
        const QImage shown = form.PagePanel->grab(QRect(0, 0, ink.right() + 40, ink.bottom() + 40)).toImage();
        EXPECT_LE(form.ImageBytes(), budget);
        EXPECT_NE(shown.pixelColor(ink.center()), QColor(Qt::white)) << "the rectangle in its place";
        // White 10 pixels to the right of and above the ink shows that the tiles are drawn in
        // their places.
        EXPECT_EQ(shown.pixelColor(ink.right() + 10, ink.center().y()), QColor(Qt::white));
        EXPECT_EQ(shown.pixelColor(ink.center().x(), ink.top() - 10), QColor(Qt::white));
        // far down the page, nothing
        form.ScrollBox->verticalScrollBar()->setValue(form.ScrollBox->verticalScrollBar()->maximum());
        // With the view scrolled to the bottom, the far tiles are drawn, and the budget must still
        // hold afterwards.
        const QImage end = form.PagePanel->grab(QRect(0, form.PagePanel->height() - 300, 300, 300)).toImage();
        EXPECT_EQ(end.pixelColor(150, 150), QColor(Qt::white));
        EXPECT_LE(form.ImageBytes(), budget);
    }
    form.ApplyZoom(NearestZoomStep(64), 3); // as the notice shows its preview
    EXPECT_LE(form.ImageBytes(), budget);
}

} // namespace
