// Raw printer jobs and printer information: a text file bound to a printer
// queue sends its bytes as one raw job; the current printer's properties and
// a Czech status text for the print dialogs; the per-printer comment lines
// "DirectPrintToGraphPrinter" of "RZorvu.ini".
#pragma once

#include "base/RaTextFile.h"

#include <QString>

#include <stdexcept>

namespace report {

class EDPrinterError : public std::runtime_error
{
public:
    explicit EDPrinterError(const QString& message) : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// The word that the direct-printing driver's printers carry in their comment;
// it also ends the name of a raw job.
inline const QString DirectPrintTag = QStringLiteral("RaDirectPrn");
inline const QString DirectPrintSection = QStringLiteral("DirectPrintToGraphPrinter");

// Binds the text file to the printer queue: opening it for output starts a
// raw job (EDPrinterError when the queue refuses it), writing sends the bytes,
// closing ends the job. A name longer than 259 characters leaves it unnamed.
void AssignRawPrinter(base::TTextFile& file, const QString& printerName);
// The open step: starts the raw job of the file on the queue.
void OpenRawPrinter(base::TTextFile& file, const QString& printerName);
// The open routine of a port that the port map sends to a raw queue.
int OpenPortQueue(base::TTextFile& file);

// The printer's properties. The texts are the record's own.
struct TPrinterInfoRec {
    bool Valid = false;
    QString ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location;
    QString SepFile, PrintProcessor, DataType, Parameters;
    quint32 Attributes = 0, Priority = 0, DefaultPriority = 0, StartTime = 0, UntilTime = 0;
    quint32 Status = 0, Jobs = 0, AveragePpm = 0;
    QString StatusText;
};

// The status bits of a queue's state and reasons.
enum TPrinterStatus : quint32 {
    PsPaused = 1, PsError = 2, PsPendingDeletion = 4, PsPaperJam = 8, PsPaperOut = 16, PsManualFeed = 32,
    PsPaperProblem = 64, PsOffline = 128, PsIoActive = 256, PsBusy = 512, PsPrinting = 1024,
    PsOutputBinFull = 2048, PsNotAvailable = 4096, PsWaiting = 8192, PsProcessing = 16384,
    PsInitializing = 32768, PsWarmingUp = 65536, PsTonerLow = 131072, PsNoToner = 262144,
    PsPagePunt = 524288, PsUserIntervention = 1048576, PsOutOfMemory = 2097152, PsDoorOpen = 4194304,
};
quint32 StatusFromQueue(int state, const QStringList& reasons);
// The Czech text of an exact status value; empty for a combination.
QString PrinterStatusText(quint32 status);

// The current printer's properties; with the list, the comment gains the
// printer's lines of "RZorvu.ini" in front. Never raises: a failure leaves a
// record with Valid false.
void ReadPrinterInfo(bool withList, TPrinterInfoRec& info);
// The same for a printer named, without changing the current printer.
void ReadPrinterInfoOf(const QString& printerName, bool withList, TPrinterInfoRec& info);

// "RZorvu.ini" of the printer configuration folder.
QString DirectPrintIniFile();
// The key of a printer: its name form-URL-encoded.
QString EncodePrinterKey(const QString& printerName);
// The printer's lines (CR LF between them), at most 255 characters.
QString ReadDirectPrintEntry(const QString& printerName);
void WriteDirectPrintList(bool currentOnly);
void AddCurrentPrinterToDirectList();
// DirectPrintMode of the print-mode settings: graphic output to a printer of
// the direct-printing driver goes as a raw job.
void SetDirectPrintMode();

// A "Logo=page,delay,lines" line: false unless it gives exactly those three
// non-negative numbers within their limits.
bool ParseLogoLine(const QString& line, int& page, int& delayMs, int& lines);
constexpr int LogoDelayLimitMs = 60000;
constexpr int LogoLinesLimit = 500;
// At the page the printer's "Logo=" line names: an empty document, a pause
// and blank lines, before the job's own text.
void DirectPrintLogo(base::TTextFile& file, int page);

} // namespace report
