// Printing the output pages of a run: on a graphic printer every page is
// drawn stretched onto the printer's page at its resolution, shifted by the
// margins, the unprintable border and the print shift, cut, scaled down or
// tiled when the medium is smaller than the paper; into a PDF through the
// virtual PDF printer; on a text-only printer as characters of a character
// page, sent as a raw job.
//
//     TOutputPrinter printer(report.Vystup());
//     bool cancelled = false;
//     printer.Print(1, 9999, cancelled, "Parte", 2);
#pragma once

#include "platform/RMetafile.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace report {

class TSestVystup;

// What printing needs of the printer; the printer object's form is
// PrinterObjectTarget(), tests put a fake in its place. Lengths in 1/100
// inch unless said otherwise.
class TPrintTarget
{
public:
    virtual ~TPrintTarget() = default;
    // Selects the report printer (the printer object's current one) and sets
    // the orientation of the page settings on it.
    virtual void Select(bool setOrientation) = 0;
    // Resolution and physical page in device pixels.
    virtual int DpiX() = 0;
    virtual int DpiY() = 0;
    virtual int PhysicalWidth() = 0;
    virtual int PhysicalHeight() = 0;
    // x (y) less the printer's unprintable border.
    virtual int LessOffsetX(int x) = 0;
    virtual int LessOffsetY(int y) = 0;
    virtual int MaxCopies() = 0;
    virtual void SetCopies(int copies) = 0;
    // PDF output usable; with showError the operator is told what is missing.
    virtual bool PdfReady(bool showError) = 0;
    // Starts a job on the printer, or into the PDF file when one is named.
    virtual void Begin(const QString& title, const QString& pdfFileName, bool pdfInteractive) = 0;
    virtual void NewPage() = 0;
    // The job's page; origin at the printable area's top left, device pixels.
    virtual QPainter& Canvas() = 0;
    // How the job's pictures are drawn; empty: QPainter::drawImage.
    virtual platform::TImageDraw ImageDraw() { return {}; }
    // Ends the job; false when its output did not come out (no PDF).
    virtual bool End() = 0;
    virtual void Abort() = 0;
    virtual bool Aborted() = 0;
    // One copy of a text job as bytes: to the port when one is named, else
    // as a raw job of the current printer.
    virtual void SendText(const QString& title, const QByteArray& bytes, const QString& portName) = 0;
};

TPrintTarget& PrinterObjectTarget();

// Where a page of the output lands on sheet (row j, column k) of the
// printer's page, in device pixels: (left, top, right, bottom) as a QRect of
// left, top, right - left, bottom - top.
struct TSheetGeometry {
    double OffX = 0, OffY = 0;     // 1/100 inch from the printable area's origin
    double ScaleX = 1, ScaleY = 1; // device pixels per 1/100 inch
    int StepX = 0, StepY = 0;      // what one sheet covers
    int Percent = 100;
    QRect PageRect(int printableWidth, int printableHeight, int j, int k) const;
    // The background's paper rectangle (left, top, right, bottom).
    QRect BackgroundRect(int left, int top, int right, int bottom, int leftMargin, int topMargin, int j, int k) const;

private:
    QRect Finish(int left, int top, int right, int bottom) const;
};

class TOutputPrinter
{
public:
    explicit TOutputPrinter(TSestVystup& output, TPrintTarget& target = PrinterObjectTarget());

    // The fit-to-medium question; false when cancelled.
    std::function<bool(int& sheetsDown, int& sheetsAcross, int& percent)> AskFit;
    // Runs pending window messages (the caller's cancel flag may change then).
    std::function<void()> ProcessMessages;
    // Told the number (from 1) of each page as it starts going out.
    std::function<void(int page)> PageStarted;
    // Set when the last PrintPages ended at the fit question.
    bool FitCancelled = false;

    // Graphic printing, into a PDF file when one is named; false when the fit
    // question was cancelled, the job was aborted or no PDF came out.
    bool PrintPages(int startPage, int endPage, bool& cancelled, bool pdfInteractive, const QString& pdfFileName,
                    const QString& title, int copies);
    bool Print(int startPage, int endPage, bool& cancelled, const QString& title, int copies);
    bool PrintToPdf(int startPage, int endPage, bool pdfInteractive, const QString& pdfFileName,
                    const QString& title);
    // Text-only printing through the character page; false when cancelled.
    bool PrintText(int startPage, int endPage, bool& cancelled, const QString& title, int copies,
                   const QString& portName = QString());

private:
    bool RunJob(int startPage, int endPage, bool& cancelled, bool pdfInteractive, const QString& pdfFileName,
                const QString& title, const TSheetGeometry& g, int sheetsDown, int sheetsAcross);
    void DrawSheet(const TSheetGeometry& g, int j, int k);
    void Pump();

    TSestVystup& m_output;
    TPrintTarget& m_target;
};

} // namespace report
