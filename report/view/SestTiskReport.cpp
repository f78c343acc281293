// Printing and PDF output of a report's output, as the report services call
// them: the printer is chosen and restored, the progress window's cancel
// reaches the page loops, and a failure comes back as a result.
#include "platform/RUiService.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestTisk.h"
#include "report/run/SestEvents.h"
#include "report/view/SestViewApi.h"


namespace report {

namespace {

// The run layer's progress window while the job runs, when one is registered.
class TPrintProgress
{
public:
    // A window is started only when report services are registered; otherwise m_id stays 0 and no
    // service is called.
    explicit TPrintProgress(const QString& title) : m_services(ReportServices())
    {
        if (m_services)
            m_id = m_services->ProgressStart(title);
    }
    ~TPrintProgress()
    {
        if (m_services)
            m_services->ProgressEnd(m_id);
    }
    TPrintProgress(const TPrintProgress&) = delete;
    TPrintProgress& operator=(const TPrintProgress&) = delete;

    // Only ever sets cancelled to true and never clears it, so once a cancel is seen, every page
    // loop sees it. Without services, events run with user input excluded.
    void Pump(bool& cancelled)
    {
        if (!m_services) {
            ProcessEventsOnBudget(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        m_services->ProcessMessages();
        if (m_services->ProgressCancelled(m_id))
            cancelled = true;
    }

    // The page going out, shown in the window.
    void Page(int page)
    {
        if (m_services)
            m_services->ProgressRecord(m_id, page);
    }

private:
    TReportServices* m_services;
    int m_id = 0;
};

// Puts the printer that was current back when it changed.
class TPrinterRestore
{
public:
    // Remembers the current printer index, or -1 when there are no printers or the query throws.
    TPrinterRestore() : m_index(CurrentIndex()) {}
    // Switches back only when an index was remembered, no job is printing, the printer changed and
    // the index is still in the list; errors are swallowed because this runs in a destructor,
    // possibly while unwinding.
    ~TPrinterRestore()
    {
        try {
            TPrinter& printer = Printer();
            if (m_index >= 0 && !printer.Printing() && printer.PrinterIndex() != m_index
                && m_index < printer.Printers().size())
                printer.SetPrinterIndex(m_index);
        } catch (...) {
            // the job's own result stands
        }
    }
    TPrinterRestore(const TPrinterRestore&) = delete;
    TPrinterRestore& operator=(const TPrinterRestore&) = delete;

private:
    static int CurrentIndex()
    {
        try {
            TPrinter& printer = Printer();
            return printer.Printers().isEmpty() ? -1 : printer.PrinterIndex();
        } catch (...) {
            return -1;
        }
    }
    int m_index;
};

// True when any listed device is not virtual; an empty list or an error counts as no printer.
bool RealPrinterInstalled()
{
    try {
        TPrinter& printer = Printer();
        for (int i = 0; i < printer.Printers().size(); ++i)
            if (!printer.Device(i).Virtual)
                return true;
    } catch (...) {
    }
    return false;
}

void ShowPrintError(const std::exception& e)
{
    QVector<bool> none;
    platform::Ui().MessageBox(QStringLiteral("Chyba"), QString::fromUtf8(e.what()),
                              platform::MbOk | platform::MbIconHand, {}, none);
}

} // namespace

int PrintReportOutput(TSestavaTyp& report, int printerIndex, const QString& portName)
{
    if (!RealPrinterInstalled()) {
        QVector<bool> none;
        platform::Ui().MessageBox(QStringLiteral("Varování"),
                                  QStringLiteral("V systému není nainstalovaná žádná tiskárna."),
                                  platform::MbOk | platform::MbIconExclamation, {}, none);
        return seNeniTiskarna;
    }
    // Declared before the progress window so that, since locals are destroyed in reverse order,
    // the window closes before the old printer is put back.
    TPrinterRestore restore;
    TPrintProgress progress(report.Popis);
    bool cancelled = false;
    bool fitCancelled = false;
    bool printed = false;
    try {
        const bool textOnly = SelectPrinterIsTextOnly(printerIndex, portName, false);
        TSestVystup& output = report.Vystup();
        if (textOnly && output.ShowingStored) {
            // stored pages are finished pictures: there are no characters to send
            QVector<bool> none;
            platform::Ui().MessageBox(QStringLiteral("Chyba"),
                                      QStringLiteral("Uloženou sestavu nelze vytisknout na textové tiskárně."),
                                      platform::MbOk | platform::MbIconHand, {}, none);
            return seJina;
        }
        // The lambdas capture progress and cancelled by reference and live only as long as printer
        // does, inside this block.
        TOutputPrinter printer(output);
        printer.ProcessMessages = [&] { progress.Pump(cancelled); };
        printer.PageStarted = [&](int page) { progress.Page(page); };
        if (textOnly)
            printed = printer.PrintText(report.StartPage, report.EndPage, cancelled, report.Popis,
                                        report.PrintCopies, portName);
        else
            printed = printer.Print(report.StartPage, report.EndPage, cancelled, report.Popis, report.PrintCopies);
        // The printer's own result is false when the fit question was cancelled; that would read
        // as a failure without this flag.
        fitCancelled = printer.FitCancelled;
    } catch (const std::exception& e) {
        ShowPrintError(e);
        return seJina;
    }
    // Cancellation outranks the result: a cancelled job returns sePreruseno even when printed is
    // true.
    if (cancelled || fitCancelled)
        return sePreruseno;
    return printed ? seOK : seJina;
}

int PrintReportOutputPdf(TSestavaTyp& report, const QString& fileName, bool interactive)
{
    // These checks return seNeniTiskarna before the printer is touched.
    if (fileName.isEmpty() || !PdfOutputReady(interactive))
        return seNeniTiskarna;
    TPrinterRestore restore;
    bool cancelled = false;
    bool made = false;
    try {
        const int pdfPrinter = FindPdfPrinter();
        if (pdfPrinter < 0)
            return seNeniTiskarna;
        Printer().SetPrinterIndex(pdfPrinter);
        // Created inside the try, so the window is gone before the error box shows.
        TPrintProgress progress(report.Popis);
        TOutputPrinter printer(report.Vystup());
        printer.ProcessMessages = [&] { progress.Pump(cancelled); };
        printer.PageStarted = [&](int page) { progress.Page(page); };
        // Always pages 1 to PageCount and one copy, whatever range the report names.
        made = printer.PrintPages(1, report.Vystup().PageCount(), cancelled, interactive, fileName, report.Popis, 1);
        cancelled = cancelled || printer.FitCancelled;
    } catch (const std::exception& e) {
        ShowPrintError(e);
        return seJina;
    }
    if (cancelled)
        return sePreruseno;
    return made ? seOK : seJina;
}

} // namespace report
