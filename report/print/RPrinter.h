// The program-wide printer object: the sorted list of CUPS queues plus the
// virtual PDF printer, the default printer, jobs drawn with a QPainter on the
// device of the selected printer, print-to-file into PDF, and the text-file
// device that prints text files on the printer's page.
#pragma once

#include "base/RaTextFile.h"
#include "platform/RMetafile.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QPainter;
class QPagedPaintDevice;

namespace base {
class TPrivateFolder;
}

namespace report {

class TPdfImageStandIns;

class EPrinter : public std::runtime_error
{
public:
    explicit EPrinter(const QString& message) : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// The class library's messages.
inline const QString SNotPrinting = QStringLiteral("Printer is not currently printing");
inline const QString SPrinting = QStringLiteral("Printing in progress");
inline const QString SPrinterIndexError = QStringLiteral("Printer index out of range");
inline const QString SInvalidPrinter = QStringLiteral("Printer selected is not valid");
inline const QString SDeviceOnPort = QStringLiteral("%1 on %2");
inline const QString SInvalidPrinterOp = QStringLiteral("Operation not supported on selected printer");
inline const QString SNoDefaultPrinter = QStringLiteral("There is no default printer currently selected");

// A failure of printing told to the operator is written to the error log
// ("Raexitw.err") with the very text: the one place that logs them.
void LogPrintFailure(const QString& text);
// The refusals of a queue, in Czech, naming it: it takes no jobs; the
// print server no longer has it (removed meanwhile); it prints raw text
// only; it cannot be opened for a drawn job; the PDF printer without a file.
QString NotAcceptingText(const QString& queue);
QString QueueGoneText(const QString& queue);
QString TextOnlyPrinterText(const QString& queue);
QString InvalidPrinterText(const QString& queue);
QString PdfPrinterWithoutFileText(const QString& queue);
// Why the queue took no job where the server's answer tells no more: it
// takes no jobs (NotAcceptingText), or the server does not know it
// (QueueGoneText); empty when neither is so or the server does not tell.
QString QueueRefusalText(const QString& queue);

enum class TPrinterOrientation { poPortrait, poLandscape };

// What the selected printer's device settings offer, as bits.
enum TPrinterCapability : unsigned { pcCopies = 1, pcOrientation = 2, pcCollation = 4 };

// One entry of the list: device (queue name), driver (make and model) and port (device URI).
struct TPrinterDevice {
    QString Device;
    QString Driver;
    QString Port;
    bool TextOnly = false; // a raw queue: raw bytes only, never a drawn job
    bool Virtual = false;  // the built-in PDF printer
    bool Paused = false;
    QString DisplayName() const { return Device; }
};

// Where a drawn page lies on the device, in device pixels.
struct TPageLayout {
    int DpiX = 0, DpiY = 0;
    QRect Paper;     // the whole sheet, (0,0) its top left
    QRect Printable; // the printable area on the sheet
};

class TPrinter
{
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // ---- the list and the selection ----
    const QStringList& Printers();
    const TPrinterDevice& Device(int index);
    int PrinterIndex();
    void SetPrinterIndex(int index);
    void GetPrinter(QString& device, QString& driver, QString& port);
    void SetPrinter(const QString& device, const QString& driver, const QString& port);
    void SetToDefaultPrinter();
    // Drops the list so that it is read anew at the next use; the selected
    // printer stays selected when it is still there.
    void FreePrinters();
    void Refresh();
    // Whether the selected printer takes raw text only.
    bool IsTextOnly();
    bool IsVirtual();

    // ---- device settings ----
    TPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation orientation);
    int Copies() const { return m_copies; }
    void SetCopies(int copies);
    const QPageSize& PaperSize() const { return m_paper; }
    void SetPaperSize(const QPageSize& size);
    unsigned Capabilities();
    // The layout of a page of the selected printer (a device must be makeable).
    TPageLayout Layout();
    // Whether a device of the selected printer can be made.
    bool HandleAvailable();
    int PageWidth();  // printable width in device pixels
    int PageHeight(); // printable height in device pixels

    // ---- jobs ----
    QString Title;
    void BeginDoc();
    void NewPage();
    // Ends the job: a PDF job is converted, a drawn job goes to its queue.
    // Raises EPrinter when the print server refuses the job, with its reason
    // in Czech (also written to the error log).
    void EndDoc();
    void Abort();
    bool Printing() const { return m_printing; }
    bool Aborted() const { return m_aborted; }
    int PageNumber() const { return m_pageNumber; }
    // The painter of the job's current page; its origin is the printable
    // area's top left, units are device pixels.
    QPainter* Canvas();
    QPagedPaintDevice* PaintDevice();
    // How pictures are drawn on the job: through its picture stand-ins when
    // it keeps them (a PDF job), else empty (QPainter::drawImage).
    platform::TImageDraw ImageDraw();

    // ---- print to file ----
    bool WordWrap = true;
    bool PrintToFileActive = false;
    // The job file: in the job's own folder (0700) in the work folder, named
    // through that folder's descriptor, so nobody else renames or links it.
    QString TempFileName;
    // The pages drawn into the job file, which its PDF must have; 0 when not known.
    int TempFilePages = 0;
    QString TargetFileName;
    bool Interactive = false;
    bool FixPageOrigin = false;
    bool KeepSelection = true;
    // When set, a copy of each drawn job file is kept under this name before
    // it is converted (to measure the conversion alone); empty by default.
    QString KeepJobFileAs;
    bool UseSessionDefaultPrinter = true;
    void ClearPrintToFile(bool clearTarget);

private:
    void CheckPrinting(bool printing) const;
    void BuildList();
    void SelectEntry(int index);
    void ResetDeviceSettings();
    void DropDevice();
    void StartPdfJob();
    // Removes the job file and the job's own folder.
    void DropJobFile();
    void StartQueueJob();
    void FinishJob();
    void FinishFile();
    void ShiftPage();

    struct TJob;
    std::unique_ptr<TJob> m_job;
    // A PDF job's pictures drawn as stand-ins, to be put back into the job
    // file once it is written (report/print/PdfImageStandIns.h).
    std::unique_ptr<TPdfImageStandIns> m_jobPictures;
    std::unique_ptr<base::TPrivateFolder> m_jobFolder;
    struct TLayoutCache {
        QString device;
        QPageSize paper;
        TPrinterOrientation orientation;
        TPageLayout layout;
    };
    std::optional<TLayoutCache> m_layoutCache;
    std::unique_ptr<QStringList> m_names;
    QList<TPrinterDevice> m_devices;
    int m_index = -1;
    TPrinterDevice m_selected;
    TPrinterOrientation m_orientation = TPrinterOrientation::poPortrait;
    int m_copies = 1;
    QPageSize m_paper{QPageSize::A4};
    bool m_printing = false;
    bool m_aborted = false;
    int m_pageNumber = 0;
};

// The printer object, made on first use and freed at program end.
TPrinter& Printer();

// The virtual PDF printer's resolution.
constexpr int PdfPrinterDpi = 600;

// ---- The text-file device ---------------------------------------------------

// Binds a text file to the printer object: opening it for writing starts a
// job, writing prints at the current position, closing ends the job.
void AssignPrn(base::TTextFile& file);
// AssignPrn into a PDF file. Raises when PDF output is unavailable: a
// requested PDF is never printed on paper.
void AssignPrnToPdf(base::TTextFile& file, const QString& targetFileName, bool interactive, bool fixPageOrigin);

// The position of the text file's printer device on its page, in device
// pixels from the printable area's top left.
QPoint PrnTextPosition(const base::TTextFile& file);
void SetPrnTextPosition(base::TTextFile& file, QPoint position);

// Where a tab moves x to with the tab step t (at least 1).
int NextTabPosition(int x, int t);
// How many characters of the text fit in the width (0 when none does).
int FittingCharacters(const QString& text, int width, const std::function<int(const QString&)>& measure);

} // namespace report
