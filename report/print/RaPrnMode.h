// Print modes of text listings: the process-wide print-mode settings, the
// pitch switching of text printers (control sequences) and of graphic text
// printing (font sizes on the printer canvas), the metrics of graphic text
// printing, the page end, and the runner that sets a job up and opens its
// text file: a port, a file, a raw job, the printer canvas or a PDF file.
#pragma once

#include "base/RaTextFile.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

namespace report {

// Pitch codes.
enum TPitchCode : int { Pitch10 = -11, Pitch12 = -10, Pitch17 = -7, Pitch20 = -6 };

struct TPrintModeSettings {
    QChar MeasuringChar = QLatin1Char(' ');
    int LineHeight = 0;   // height of the measuring character at 10 cpi + 2, device pixels
    int PixelsPerInch = 0;
    int PageLines = 64;   // lines of a page at 10 cpi in graphic mode
    int Pitch = Pitch10;  // the chosen pitch; 0 unchanged, positive a size in points
    bool TextMode = true; // control sequences are written
    bool ToViewerOrDisk = false;
    bool GraphicMode = true;
    bool DirectPrintMode = false;
    bool PdfOutput = false;
    bool GraphicPrinterUsable = true;
    bool FitTo10Cpi = false; // condensed pitches keep the line height of 10 cpi
    int Height10Cpi = 0;
    quint8 SavedCodePage = 0;
    qint16 SavedPageLines = 64;
    bool SavedFit = false;
    bool Saved = false; // the job took copies that RestorePrintMode puts back
    QFont Font;         // the printer canvas font of graphic text printing
    // the printer chosen last, by its device name: the list of queues may change meanwhile
    QString RememberedPrinter;
    bool SelectNamedPrinter = true; // the next job selects the named or remembered printer
    int Copies = 1;                 // copies chosen in the printer's own dialog
};
// The one record of the program.
TPrintModeSettings& PrintModeSettings();

// The names the viewer and the notice program know these settings by: the
// same storage, not copies.
inline int& ChosenPrintPitch() { return PrintModeSettings().Pitch; }
inline bool& LineHeightBy10Cpi() { return PrintModeSettings().FitTo10Cpi; }
inline bool& GraphicTextPrinting() { return PrintModeSettings().GraphicMode; }
inline bool& GraphicPrintMode() { return PrintModeSettings().GraphicMode; }
inline bool& PrinterEscapesOn() { return PrintModeSettings().TextMode; }
inline bool& ViewPrintToPdf() { return PrintModeSettings().PdfOutput; }

// Eight control sequences: 1 12 cpi on, 2 off, 3 17 cpi on, 4 off, 5 page
// break, 6 a form feed, 7 20 cpi on, 8 off.
QByteArray* EscapeTable();
void LoadPrinterEscapes();

struct TEscapeHit {
    int number = 0;     // 1-8, 0 when none
    qsizetype before = 0; // bytes before it (all of the range when none)
};
// The sequence of the table that begins first in buffer[start, end).
TEscapeHit FindEscapeInText(QByteArrayView buffer, qsizetype end, qsizetype start);
// 1-based position of the page-break sequence, else of a form feed; 0 when
// neither occurs. The length of what was found goes to *length.
qsizetype FindPageBreak(QByteArrayView buffer, int* length);

QByteArray PrinterEscapeForMode(const QByteArray& sequence);
void SetPitch(base::TTextFile& file, int code, bool on);
void PrintPitch12On(base::TTextFile& file);
void PrintPitch12Off(base::TTextFile& file);
void PrintPitch17On(base::TTextFile& file);
void PrintPitch17Off(base::TTextFile& file);
void PrintPitch20On(base::TTextFile& file);
void PrintPitch20Off(base::TTextFile& file);
void PrintPitchChosenOn(base::TTextFile& file);
void PrintPitchChosenOff(base::TTextFile& file);
void SendStartSequence(base::TTextFile& file);
void PrintFormFeed(base::TTextFile& file, bool anotherPage);
void ResetTextPageTop(base::TTextFile& file);

// ---- graphic text printing ----
void PrepareGraphicTextPrint();
bool CanPrintTextGraphically();
void FitPrinterFontToLineHeight();
int PrinterLineHeightAt(int code);
int PrinterLinesPerPage(int top, int code);
int PrinterLinesPerPageDefault();
int PrinterLinesPerPageAt(int code);
int PrinterLinesLeft(base::TTextFile& file, int code);
int PrinterCharsPerLine(int code);
void MeasureTextCell(base::TTextFile& file, int code, int row, int column);
void SavePrinterFont();
void RestorePrinterFont();

// 0 unless the port asks and is not ready; then 1 to stop, -1 to try again.
int AskEndPrint(base::TTextFile& file, bool ask);

// The printer names (cut before " on ") and the ports LPT1-9, COM1-9.
void FillPrinterPortLists(QStringList& printers, QStringList& ports);
void SetPortIndexFromName();

// Selects the printer a print-mode job starts with when the named printer is
// due (SelectNamedPrinter): the printer asked for by name (blanks around and
// case do not count), else the one chosen last, else the default.
void SelectPrintModePrinter(const QStringList& printers, const QString& printerToSelect);
// Whether the current printer can be described and used; sets its copies.
bool PrintModePrinterUsable(int copies);
// What the closing of the choice keeps: the printer chosen, by device name.
void RememberPrintModePrinter();

// What the runner was asked.
struct TPrintModeRequest {
    QString listingFile;
    QString diskFile;
    int orientation = -1; // 0 portrait, 1 landscape, else unchanged
    bool interactive = true;
    bool pdfRequested = false;
    QString pdfFile;
    bool append = false;
    bool showDialog = true;
    bool graphicProposal = false;
    bool textMode = true;
    QChar codePageLetter;
    QString printerName;
};
enum class TPrintOutput { Printer, Pdf, Viewer, Disk };

// What the print-mode dialog offers and what was chosen in it: the runner
// computes it, the dialog (when shown) edits it; no widget holds it.
struct TPrintModeChoice {
    QString Title = QStringLiteral("Nastavení způsobu tisku");
    bool TextModeFlag = true; // the printer list shows the ports at first
    QString PrinterToSelect;
    bool PitchEnabled = true;
    int Pitch = Pitch10;
    bool FitTo10Cpi = false;
    bool FitEnabled = false;
    bool Graphic = false;
    bool GraphicEnabled = true;
    bool OutputsEnabled = true; // the output group as a whole
    bool PdfButtonVisible = true;
    bool ViewerEnabled = true;
    bool ViewerVisible = true;
    bool DiskEnabled = true;
    bool DiskVisible = true;
    bool PdfEnabled = true;
    TPrintOutput Output = TPrintOutput::Printer;
    int CodePage = 8; // text-mode conversion: 9 none, 7 Kamenický, 8 Latin 2
    QString ChosenPrinterName;

    // an option counts when it and its group are enabled
    bool Chose(TPrintOutput output) const;
    bool GraphicChosen() const { return Graphic && GraphicEnabled && Output != TPrintOutput::Pdf; }
    // The fit option applies to PDF and to the printer in graphic mode.
    void UpdateFitEnabled();
};

// The choice the dialog starts with for a request (kind 'A' printer, 'N'
// viewer, 'D' disk; a pitch above 500 is locked, less 1000).
TPrintModeChoice PrintModeChoiceFor(const TPrintModeRequest& request, QChar kind, int pitch);
// The choice as the dialog takes it when it is not shown: the printer is
// selected and described, text mode when no printer can be used.
void ApplyPrintModeChoice(TPrintModeChoice& choice);
// The dialog that edits the choice; false when cancelled. Registered by the
// view layer; without it a job that asks for the dialog is cancelled.
using TPrintModeDialog = std::function<bool(TPrintModeChoice&)>;
void SetPrintModeDialog(TPrintModeDialog dialog);

// Sets the mode up (with or without the dialog) and opens the file for the
// chosen output. 1 when the output is open, 2 when cancelled or failed.
int RunPrintModeDialog(base::TTextFile& file, const TPrintModeRequest& request, QChar& kind, int& linesPerPage,
                       int& pitch);
int RunPrintModeSimple(base::TTextFile& file, const QString& listingFile, const QString& printerName, bool append,
                       bool showDialog, bool graphicProposal, bool textMode, QChar codePageLetter, QChar& kind,
                       int& linesPerPage, int& pitch);
// The printer test page's way in ("OPTTESTTISK"): the runner with no printer
// name, no append, no dialog, graphic mode as configured, text mode and
// 10 cpi; the output goes to the printer (kind 'A').
int RunTestPagePrintMode(base::TTextFile& file, int& linesPerPage);
// The lines of a job's page: the lines left less the reserve; at least 1.
int ComputeJobLines(base::TTextFile& file, int requestedLines);
// Puts back the code page, the page lines and the fit flag that the job took
// (nothing when no job took them).
void RestorePrintMode();

// Finishes a disk output (kind 'D'): the file written aside replaces the
// target. Called by the file's close.
int CommitDiskOutput(base::TTextFile& file);

} // namespace report
