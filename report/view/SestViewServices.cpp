/*
 * Implements the report services that the programs register. Progress windows are kept by id in a
 * map: ProgressStart creates and centres one, calls by id update it or poll it for cancel, and
 * ProgressEnd hides and destroys it. ProcessMessages lets user input through only while at least
 * one such window is up. Preview, printing, PDF and file writing pass straight to the view layer's
 * functions, and the file-name questions change the caller's name only when the dialog is
 * confirmed. InstallReportServices registers one static instance and the preview's print dialog,
 * unless others are already in place.
 */
#include "report/view/SestViewServices.h"

#include "platform/RUiService.h"
#include "report/view/FrmSetpr.h"
#include "report/view/SestDlg.h"
#include "report/view/SestInf.h"
#include "report/view/SestP.h"
#include "report/run/SestEvents.h"
#include "report/view/SestViewApi.h"
#include "report/view/SestVystFiles.h"
#include "ui/RaExportHooks.h"
#include "ui/RaPrompt.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>

namespace report {

namespace {

// The length the export file dialog may give.
constexpr int ExportNameMax = 255;
constexpr int TemplateNameMax = 4096;

} // namespace

// Defined here rather than in the header because destroying the map's unique_ptr needs TFormInfo
// complete, and the header only declares it.
TViewReportServices::TViewReportServices() = default;
TViewReportServices::~TViewReportServices() = default;

int TViewReportServices::ProgressStart(const QString& title)
{
    auto window = std::make_unique<TFormInfo>();
    // Centred on the primary screen's available area; with no screen the window stays where it was
    // made.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->ShowProgress(title);
    // Ids start at 1 and only grow, so an ended window's id is not handed out again.
    const int id = m_nextId++;
    m_progress[id] = std::move(window);
    RestartEventBudget();
    return id;
}

void TViewReportServices::ProgressRecord(int id, int record)
{
    // An unknown or ended id is ignored here and reads as not cancelled below.
    if (TFormInfo* window = ProgressWindow(id))
        window->SetProgress(record);
}

bool TViewReportServices::ProgressCancelled(int id)
{
    TFormInfo* window = ProgressWindow(id);
    return window && window->Cancelled;
}

void TViewReportServices::ProgressEnd(int id)
{
    auto it = m_progress.find(id);
    if (it == m_progress.end())
        return;
    // Taken out of the map before hiding, so ProcessMessages already sees it gone; the window is
    // destroyed when this function returns.
    std::unique_ptr<TFormInfo> window = std::move(it->second);
    m_progress.erase(it);
    window->hide();
}

TFormInfo* TViewReportServices::ProgressWindow(int id) const
{
    auto it = m_progress.find(id);
    return it == m_progress.end() ? nullptr : it->second.get();
}

void TViewReportServices::ProcessMessages()
{
    // With a progress window up, it is application-modal and takes the
    // operator's input alone; without one no input is taken at all, so
    // nothing can close the window a running report belongs to.
    const bool progressShown = !m_progress.empty();
    ProcessEventsOnBudget(progressShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

int TViewReportServices::Preview(TSestavaTyp& report, const QRect& rect, int position, int windowState,
                                 int zoomPercent, int fitMode, bool allowEdit)
{
    return ShowReportPreview(report, rect, position, windowState, zoomPercent, fitMode, allowEdit);
}

int TViewReportServices::Print(TSestavaTyp& report, int printerIndex, const QString& portName)
{
    return PrintReportOutput(report, printerIndex, portName);
}

int TViewReportServices::PrintPdf(TSestavaTyp& report, const QString& fileName, bool interactive)
{
    return PrintReportOutputPdf(report, fileName, interactive);
}

int TViewReportServices::WriteFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page,
                                   bool background, bool fullPaper, QString* reason)
{
    return WriteReportOutputFile(report, format, fileName, page, background, fullPaper, reason);
}

bool TViewReportServices::AskTemplateFileName(QString& fileName)
{
    QString chosen = fileName;
    // The caller's name changes only on IdOk.
    if (ui::PromptSaveFileName(QStringLiteral("Výběr souboru"), chosen, TemplateNameMax,
                               QStringLiteral("Předlohy tiskových sestav (*.pts *.PTS)"))
        != platform::IdOk)
        return false;
    fileName = chosen;
    return true;
}

bool TViewReportServices::AskExportFileName(QString& fileName, const QString& ext, const QString& tag)
{
    QString chosen = fileName;
    if (!ui::AskExportFileName(chosen, ExportNameMax, fileName, tag, ext, true))
        return false;
    fileName = chosen;
    return true;
}

void TViewReportServices::OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext)
{
    ui::OfferExportedFile(fileName, tag, ext, false);
}

bool TViewReportServices::LoadStoredOutput(TSestVystup& output, QIODevice& stream)
{
    return LoadSpool(output, stream);
}

int RunPreviewPrintDialog(TPreviewPrintChoice& choice)
{
    // the preview's own print dialog: no template group, no second preview
    TPrintDialogTyp dialog;
    dialog.Owner = QApplication::activeModalWidget();
    dialog.ShowGroupReport = false;
    dialog.BtnPreviewEnabled = false;
    dialog.BtnEditEnabled = false;
    dialog.PrinterIndex = choice.PrinterIndex;
    dialog.StartPage = choice.StartPage;
    dialog.EndPage = choice.EndPage;
    dialog.PrintCopies = choice.Copies;
    dialog.ShowBackground = choice.ShowBackground;
    dialog.PrintBackground = choice.PrintBackground;
    dialog.ShowPdfButton = choice.ShowPdfButton;
    dialog.ShowActualPage = choice.ShowActualPage;
    dialog.PrintActualPage = choice.PrintActualPage;
    dialog.PrintToFile = choice.PrintToFile;
    const int result = dialog.Execute();
    // Any result other than 2 (print) or 4 (PDF) returns 0 and leaves choice untouched; the Show
    // fields go into the dialog but are never read back.
    if (result != 2 && result != 4)
        return 0;
    choice.PrinterIndex = dialog.PrinterIndex;
    choice.StartPage = dialog.StartPage;
    choice.EndPage = dialog.EndPage;
    choice.Copies = dialog.PrintCopies;
    choice.PrintBackground = dialog.PrintBackground;
    choice.PrintActualPage = dialog.PrintActualPage;
    choice.PrintToFile = dialog.PrintToFile;
    return result;
}

void InstallReportServices()
{
    // A function-local static, so the registered pointer stays valid for the rest of the program;
    // a service registered earlier is kept.
    static TViewReportServices services;
    if (!ReportServices())
        RegisterReportServices(&services);
    if (!PreviewPrintDialog())
        PreviewPrintDialog() = RunPreviewPrintDialog;
    // Unlike the two hooks above, this runs on every call.
    InstallPrintDialogs();
}

} // namespace report
