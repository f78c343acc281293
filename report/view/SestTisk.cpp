/*
 * Prints the pages of a report output onto a print target: a target bound to the printer object,
 * which also makes PDF through a print-to-file redirection; a sheet geometry that places a page
 * and its background on one of several sheets when the medium is smaller than the paper; and the
 * page printer that drives the jobs. PrintPages clamps the range, reads the target's resolution,
 * asks for a fit when the medium is too small, then calls RunJob once per copy run. RunJob draws
 * each page into the output's page metafile and plays it onto every sheet through DrawSheet.
 * PrintText instead renders the elements into a character page and sends the buffered bytes raw to
 * a port or printer queue.
 */
#include "report/view/SestTisk.h"

#include "base/RaTextFile.h"
#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/RaRawPrn.h"
#include "report/print/SestPapir.h"
#include "report/print/SestZnakPole.h"
#include "report/run/SestEvents.h"
#include "report/run/SestVyst.h"
#include "report/view/SestZpr.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <algorithm>

namespace report {

namespace {

// The printer object as printing needs it.
class TPrinterObjectTarget : public TPrintTarget
{
public:
    // Selects the report printer and, only when asked, also applies the target's Orientation.
    void Select(bool setOrientation) override
    {
        SelectReportPrinter(-1);
        if (setOrientation)
            SetPrinterOrientation(Orientation);
    }
    int DpiX() override { return PrinterPixelsPerInchX(); }
    int DpiY() override { return PrinterPixelsPerInchY(); }
    int PhysicalWidth() override { return PrinterPhysicalWidth(); }
    int PhysicalHeight() override { return PrinterPhysicalHeight(); }
    // a raw queue prints characters from its first column and row: the page
    // layout the print system makes up for it has no border to take off
    int LessOffsetX(int x) override { return Printer().IsTextOnly() ? x : LessPrinterOffsetX(x); }
    int LessOffsetY(int y) override { return Printer().IsTextOnly() ? y : LessPrinterOffsetY(y); }
    int MaxCopies() override { return PrinterMaxCopies(-1); }
    void SetCopies(int copies) override { Printer().SetCopies(copies); }
    bool PdfReady(bool showError) override { return PdfOutputReady(showError); }

    // Without a PDF name the printer starts an ordinary document. With one, the job is redirected
    // into that file, and m_pdf records this so that End and Abort know they must undo the
    // redirection.
    void Begin(const QString& title, const QString& pdfFileName, bool pdfInteractive) override
    {
        TPrinter& printer = Printer();
        printer.Title = title;
        m_pdf = !pdfFileName.isEmpty();
        if (!m_pdf) {
            printer.BeginDoc();
            return;
        }
        // bound like a text file into PDF (which refuses when PDF output is
        // missing), but drawn on the printer's canvas
        AssignPrnToPdf(m_file, pdfFileName, pdfInteractive, false);
        // Kept so that End can check whether the PDF file really exists after conversion.
        m_target = pdfFileName;
        try {
            printer.BeginDoc();
        } catch (...) {
            // The redirection is undone here because the flag is cleared first, so a later Abort
            // will not clear it a second time.
            m_pdf = false;
            printer.ClearPrintToFile(true); // no later job may go into this file
            throw;
        }
    }
    void NewPage() override { Printer().NewPage(); }
    QPainter& Canvas() override { return *Printer().Canvas(); }
    platform::TImageDraw ImageDraw() override { return Printer().ImageDraw(); }
    // Returns true for a plain printer job. For PDF it returns true only when the printer still
    // holds a target name and the file exists.
    bool End() override
    {
        TPrinter& printer = Printer();
        printer.EndDoc(); // a PDF job is converted here
        if (!m_pdf)
            return true;
        m_pdf = false;
        // a failed conversion leaves no target name (and keeps any old file)
        const bool made = !printer.TargetFileName.isEmpty() && QFile::exists(m_target);
        printer.ClearPrintToFile(false);
        return made;
    }
    // Also callable after a Begin that threw: it aborts only a job that is still printing, and
    // clears only a redirection that is still marked.
    void Abort() override
    {
        TPrinter& printer = Printer();
        if (printer.Printing())
            printer.Abort();
        if (m_pdf) {
            m_pdf = false;
            printer.ClearPrintToFile(true);
        }
    }
    bool Aborted() override { return Printer().Aborted(); }

    // A port name is written to directly. Otherwise the bytes go raw to the device of the selected
    // printer, and no selected printer (index below zero) throws.
    void SendText(const QString& title, const QByteArray& bytes, const QString& portName) override
    {
        TPrinter& printer = Printer();
        printer.Title = title;
        base::TTextFile file;
        if (base::IsPortFileName(portName)) {
            file.Assign(portName);
        } else {
            const int index = printer.PrinterIndex();
            if (index < 0)
                throw EPrinter(SInvalidPrinter);
            AssignRawPrinter(file, printer.Device(index).Device);
        }
        file.Rewrite();
        file.Write(bytes);
        file.Close();
    }

private:
    base::TTextFile m_file;
    QString m_target;
    bool m_pdf = false;
};

} // namespace

// One function-local static target, made on first use and shared by every caller, so its PDF state
// persists between jobs.
TPrintTarget& PrinterObjectTarget()
{
    static TPrinterObjectTarget target;
    return target;
}

// ---- geometry ------------------------------------------------------------------------

QRect TSheetGeometry::Finish(int left, int top, int right, int bottom) const
{
    // Scales the corners by the fit percentage with integer division: at Percent 50, a left of 301
    // becomes 150.
    if (Percent != 100) {
        left = left * Percent / 100;
        top = top * Percent / 100;
        right = right * Percent / 100;
        bottom = bottom * Percent / 100;
    }
    // Callers pass right and bottom already increased by one, so the width covers both edge
    // pixels: left 0, right 599+1 gives width 600.
    return QRect(left, top, right - left, bottom - top);
}

// Row j and column k shift the page back by whole steps so that the part meant for that sheet
// lands on the medium. For example, with OffX 50, StepX 1900 and k 1, x is -1850; at 600 dpi
// (ScaleX 6) the page starts 11100 pixels to the left.
QRect TSheetGeometry::PageRect(int printableWidth, int printableHeight, int j, int k) const
{
    const double x = OffX - double(k) * StepX, y = OffY - double(j) * StepY;
    return Finish(RoundMul(x, ScaleX), RoundMul(y, ScaleY), RoundMul(printableWidth + x, ScaleX) + 1,
                  RoundMul(printableHeight + y, ScaleY) + 1);
}

// The background rectangle is measured from the paper edge, so the margins are taken off before
// the same sheet shift and scale are applied.
QRect TSheetGeometry::BackgroundRect(int left, int top, int right, int bottom, int leftMargin, int topMargin, int j,
                                     int k) const
{
    const double x = OffX - leftMargin - double(k) * StepX, y = OffY - topMargin - double(j) * StepY;
    return Finish(RoundMul(left + x, ScaleX), RoundMul(top + y, ScaleY), RoundMul(right + x, ScaleX) + 1,
                  RoundMul(bottom + y, ScaleY) + 1);
}

// ---- printing ------------------------------------------------------------------------

TOutputPrinter::TOutputPrinter(TSestVystup& output, TPrintTarget& target)
    : AskFit(AskFitToMedium), ProcessMessages([] { ProcessEventsOnBudget(); }), m_output(output), m_target(target)
{
}

// ProcessMessages may be emptied by the caller, which turns every pump into nothing.
void TOutputPrinter::Pump()
{
    if (ProcessMessages)
        ProcessMessages();
}

bool TOutputPrinter::Print(int startPage, int endPage, bool& cancelled, const QString& title, int copies)
{
    return PrintPages(startPage, endPage, cancelled, false, QString(), title, copies);
}

// Gives false without a file name or when the target is not ready for PDF; a PDF run reports no
// cancel to its caller.
bool TOutputPrinter::PrintToPdf(int startPage, int endPage, bool pdfInteractive, const QString& pdfFileName,
                                const QString& title)
{
    if (pdfFileName.isEmpty() || !m_target.PdfReady(pdfInteractive))
        return false;
    bool cancelled = false;
    return PrintPages(startPage, endPage, cancelled, pdfInteractive, pdfFileName, title, 1);
}

bool TOutputPrinter::PrintPages(int startPage, int endPage, bool& cancelled, bool pdfInteractive,
                                const QString& pdfFileName, const QString& title, int copies)
{
    cancelled = false;
    FitCancelled = false;
    const bool toPdf = !pdfFileName.isEmpty();
    const int count = m_output.PageCount();
    // Clamps the range to the pages present: with 5 pages, 0..9999 becomes 1..5.
    startPage = std::max(startPage, 1);
    endPage = std::min(endPage, count);
    if (count == 0 || startPage > endPage)
        return !toPdf; // nothing to print; no PDF comes out of nothing

    // The orientation is forced only when OrientationChangeable is off.
    m_target.Select(!OrientationChangeable);
    const int dpiX = m_target.DpiX(), dpiY = m_target.DpiY();
    if (dpiX <= 0 || dpiY <= 0)
        throw EPrinter(SInvalidPrinter); // a printer without a resolution cannot place anything
    TSheetGeometry g;
    g.OffX = m_target.LessOffsetX(LeftMargin) + HorizontalPrintShift;
    g.OffY = m_target.LessOffsetY(TopMargin) + VerticalPrintShift;
    g.ScaleX = dpiX / 100.0;
    g.ScaleY = dpiY / 100.0;

    int sheetsDown = 1, sheetsAcross = 1;
    // Medium and paper are compared in hundredths with a one percent tolerance. For a paper 2100
    // wide, a medium of 2080 passes, since 2079 is the limit, while 2070 needs a fit.
    const int mediumWidth = PixelsToHundredths(m_target.PhysicalWidth(), dpiX);
    const int mediumHeight = PixelsToHundredths(m_target.PhysicalHeight(), dpiY);
    if (mediumWidth < 0.99 * PaperWidth() || mediumHeight < 0.99 * PaperHeight()) {
        // A refused or absent fit sets FitCancelled, which is separate from the user cancel flag,
        // and prints nothing.
        if (!AskFit || !AskFit(sheetsDown, sheetsAcross, g.Percent)) {
            FitCancelled = true;
            return false;
        }
        // the dialog may have turned the medium or chosen another printer
        g.StepX = PixelsToHundredths(m_target.PhysicalWidth(), std::max(1, m_target.DpiX())) - LeftMargin
                  - RightMargin;
        // Each further sheet advances by the medium's printable extent, margins removed, so it
        // continues where the previous sheet ended.
        g.StepY = PixelsToHundredths(m_target.PhysicalHeight(), std::max(1, m_target.DpiY())) - TopMargin
                  - BottomMargin;
    }

    // Uses the printer's own copy count when it can hold all copies; otherwise it repeats the
    // whole job. For example, copies 3 with MaxCopies 1 gives three single-copy jobs.
    m_target.SetCopies(1);
    int runs = 1;
    if (copies > 1) {
        if (m_target.MaxCopies() >= copies)
            m_target.SetCopies(copies);
        else
            runs = copies;
    }
    // The first failed or cancelled run stops the remaining runs.
    for (int run = 0; run < runs; ++run)
        if (!RunJob(startPage, endPage, cancelled, pdfInteractive, pdfFileName, title, g, sheetsDown, sheetsAcross))
            return false;
    return true;
}

bool TOutputPrinter::RunJob(int startPage, int endPage, bool& cancelled, bool pdfInteractive,
                            const QString& pdfFileName, const QString& title, const TSheetGeometry& g, int sheetsDown,
                            int sheetsAcross)
{
    // Begin sits outside the try: if it throws, there is no job for this method to abort.
    m_target.Begin(title, pdfFileName, pdfInteractive);
    try {
        Pump();
        // The cancel flag is checked again right after each Pump, so a cancel taken while events
        // run stops the job before any more drawing.
        for (int page = startPage; page <= endPage && !cancelled; ++page) {
            // A new page is started only between pages, because Begin already opened the first
            // one.
            if (page > startPage)
                m_target.NewPage();
            if (PageStarted)
                PageStarted(page);
            Pump();
            if (cancelled)
                break;
            // the background goes straight onto the printer's page, so the
            // page picture leaves it out rather than carry it twice
            m_output.CurrentPage = page - 1;
            m_output.DrawCurrentPage(page - 1, false);
            // The first sheet of a page uses the page already started; every other sheet opens its
            // own page.
            for (int j = 0; j < sheetsDown && !cancelled; ++j)
                for (int k = 0; k < sheetsAcross && !cancelled; ++k) {
                    if (j > 0 || k > 0) {
                        m_target.NewPage();
                        Pump();
                        if (cancelled)
                            break;
                    }
                    DrawSheet(g, j, k);
                }
        }
    } catch (...) {
        // An error from Abort is swallowed so that the original exception is the one rethrown.
        try {
            m_target.Abort();
        } catch (...) {
            // the first error is the one the caller hears of
        }
        throw;
    }
    // A cancelled job is aborted and never reaches End, so no PDF or print job is completed.
    if (cancelled) {
        m_target.Abort();
        return false;
    }
    // Success needs both a completed End and a printer that was not aborted meanwhile.
    const bool made = m_target.End();
    return made && !m_target.Aborted();
}

// The background is drawn first and the page metafile is played over it. Both rectangles come from
// the same geometry, so they move together from sheet to sheet.
void TOutputPrinter::DrawSheet(const TSheetGeometry& g, int j, int k)
{
    QPainter& canvas = m_target.Canvas();
    const platform::TImageDraw drawImage = m_target.ImageDraw();
    if (m_output.DrawBackground && m_output.Background) {
        const QRect& b = m_output.BackgroundRect;
        TNerixCanvas::DrawPicture(
            canvas, g.BackgroundRect(b.left(), b.top(), b.right(), b.bottom(), LeftMargin, TopMargin, j, k),
            *m_output.Background, drawImage);
    }
    m_output.PageMetafile.Play(canvas, QRectF(g.PageRect(PrintableWidth(), PrintableHeight(), j, k)), drawImage);
}

bool TOutputPrinter::PrintText(int startPage, int endPage, bool& cancelled, const QString& title, int copies,
                               const QString& portName)
{
    cancelled = false;
    // Text printing always forces the orientation and uses offsets from the sheet origin, with no
    // margins.
    m_target.Select(true);
    const int offX = m_target.LessOffsetX(0) + HorizontalPrintShift;
    const int offY = m_target.LessOffsetY(0) + VerticalPrintShift;
    const int count = int(m_output.Pages.size());
    startPage = std::max(startPage, 1);
    endPage = std::min(endPage, count);
    if (count == 0 || startPage > endPage)
        return true;

    TZnakovePole charPage;
    // The character grid is sized from the paper height and the output's line spacing.
    charPage.Setup(PaperHeight(), m_output.LineSpacing);
    // At least one copy is sent even when copies is zero or negative.
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        // the copy is set whole before it goes out, so a cancelled copy sends nothing
        QBuffer job;
        job.open(QIODevice::WriteOnly);
        charPage.SetStream(&job);
        for (int page = startPage; page <= endPage && !cancelled; ++page) {
            const TStranaPrvku& elements = *m_output.Pages[size_t(page - 1)];
            if (PageStarted)
                PageStarted(page);
            for (int i = 0; i < elements.GetCount() && !cancelled; ++i) {
                Pump();
                if (cancelled)
                    break;
                // Each element writes itself into the character grid, shifted by the printer
                // offsets.
                elements.GetPrvek(i)->WriteToCharPage(charPage, offX, offY);
                Pump();
            }
            if (!cancelled)
                charPage.WritePage(m_output.ExportLanguage, page == endPage);
            // The grid is cleared even after a cancel, so the next page starts empty.
            charPage.ClearPage();
        }
        charPage.ReleaseStream();
        // A copy cancelled partway is not sent, but earlier copies have already gone out. For
        // example, with 3 copies and a cancel during the second, only the first is printed.
        if (cancelled)
            return false;
        m_target.SendText(title, job.data(), portName);
    }
    return true;
}

} // namespace report
