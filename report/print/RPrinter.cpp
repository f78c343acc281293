/*
 * Builds the program's printer list from the print server's queues plus a virtual PDF printer,
 * keeps the selected printer and its paper, copies and orientation, and runs print jobs.
 * TPrinter::BeginDoc starts a job either as a QPdfWriter on a private job file or as a QPrinter
 * bound to a queue; NewPage, Canvas and PaintDevice serve the drawing, and EndDoc ends the
 * painter, reads the server's answer to a drawn job and, for file output, tidies and converts the
 * job file. The text-file device at the end feeds a base::TTextFile through the same single
 * Printer(), keeping a pen position per open file between PrnOpen and PrnClose.
 */
#include "report/print/RPrinter.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaExitLog.h"
#include "report/print/PdfImageStandIns.h"
#include "report/print/RCups.h"
#include "report/print/RaPrnPdf.h"

#include "platform/RSharedFile.h"
#include "platform/RLinkRule.h"
#include "base/RaFiles.h"
#include "base/RaTempFiles.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <map>
#include <unistd.h>

namespace report {

namespace {

constexpr double MmPerInch = 25.4;
// Offset applied to every PDF page when FixPageOrigin is set, converted to PDF device units in
// StartPdfJob.
constexpr double PageOriginShiftMm = 4.0;

// The result code of the last job file that could not be written whole.
int g_jobWriteFailure = 0;

// The own temporary folder is checked first, so a missing folder is reported even when Ghostscript
// is present.
QString NoPdfOutputText()
{
    if (base::OwnTemporaryFolderMissing())
        return base::NoOwnTemporaryFolderText();
    return QStringLiteral("Výstup do PDF není k dispozici: chybí knihovna Ghostscript (balík libgs10).");
}

// A printer bound to a queue, at the resolution its driver prints with.
void BindQueue(QPrinter& printer, const QString& queue)
{
    // When the server states no resolution (0), the QPrinter keeps the resolution it was
    // constructed with.
    printer.setPrinterName(queue);
    const int dpi = Cups().Resolution(queue);
    if (dpi > 0)
        printer.setResolution(dpi);
}

// The page of a queue at the resolution its driver prints with.
TPageLayout QueueLayout(const QPrinter& printer)
{
    // Both rectangles are in pixels at the printer's current resolution, so DpiX and DpiY always
    // match the rectangles they describe.
    TPageLayout layout;
    const int dpi = printer.resolution();
    const QPageLayout page = printer.pageLayout();
    layout.DpiX = layout.DpiY = dpi;
    layout.Paper = page.fullRectPixels(dpi);
    layout.Printable = page.paintRectPixels(dpi);
    return layout;
}

// The server's refusal of a drawn job, as the operator and the error log hear of it.
QString RefusalText(const QString& queue, const TCupsAnswer& answer)
{
    // a queue removed while the job was drawn fails the job with a server's error
    if (const QString gone = QueueRefusalText(queue); !gone.isEmpty())
        return gone;
    // For a Message "Forbidden." and Name "client-error-forbidden" the bracket reads
    // "client-error-forbidden: Forbidden"; trailing dots are stripped so the sentence's own full
    // stop follows cleanly, and an empty Message leaves only the Name.
    const QString reason = answer.Reason();
    QString words = answer.Message.trimmed();
    while (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    return QStringLiteral("Tiskový server odmítl úlohu pro tiskárnu \"%1\"%2 (%3). Úloha nebyla vytištěna.")
        .arg(queue, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason,
             words.isEmpty() ? answer.Name : answer.Name + QStringLiteral(": ") + words);
}

// Logs the failure and raises it.
[[noreturn]] void FailJob(const QString& text)
{
    // Logged before the throw, so the error log gets the text even if the caller swallows the
    // exception.
    LogPrintFailure(text);
    throw EPrinter(text);
}

} // namespace

void LogPrintFailure(const QString& text)
{
    base::ExitLog(QString(), text);
}

QString NotAcceptingText(const QString& queue)
{
    return QStringLiteral("Tiskárna \"%1\" nepřijímá tiskové úlohy.").arg(queue);
}

QString QueueGoneText(const QString& queue)
{
    return QStringLiteral("Tiskárna \"%1\" na tiskovém serveru už není. Úloha nebyla vytištěna.").arg(queue);
}

QString TextOnlyPrinterText(const QString& queue)
{
    return QStringLiteral("Tiskárna \"%1\" tiskne jen text (přímá fronta bez ovladače): grafický tisk na ni nelze "
                          "poslat.")
        .arg(queue);
}

QString InvalidPrinterText(const QString& queue)
{
    return QStringLiteral("Tiskárnu \"%1\" nelze pro tisk otevřít. Úloha nebyla vytištěna.").arg(queue);
}

QString PdfPrinterWithoutFileText(const QString& queue)
{
    return QStringLiteral("Tiskárna \"%1\" tiskne jen do souboru PDF a soubor nebyl zadán. Úloha nebyla "
                          "vytištěna.")
        .arg(queue);
}

QString QueueRefusalText(const QString& queue)
{
    // An empty queue name is never looked up, so the server is not asked.
    if (queue.isEmpty())
        return QString();
    TCupsAttributes attributes;
    if (Cups().Attributes(queue, attributes))
        return attributes.Accepting ? QString() : NotAcceptingText(queue);
    // This relies on LastAnswer still holding the answer to the Attributes request just made on
    // this thread; any other failure yields an empty text and the caller picks its own wording.
    return Cups().LastAnswer().Status == 0x0406 /* client-error-not-found */ ? QueueGoneText(queue) : QString();
}

// Holds either a PDF job (file and pdf, painter on the writer) or a queue job (printer, painter on
// the QPrinter); shift is the page-origin offset re-applied on each page, and toFile tells Layout
// and EndDoc which kind it is.
struct TPrinter::TJob {
    std::unique_ptr<QFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    QPointF shift;
    bool toFile = false;
};

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    // EndDoc may throw on a refused job; a destructor must not let that escape.
    try {
        if (m_printing)
            EndDoc();
    } catch (...) {
        // nothing can be reported from the program's end
    }
    m_job.reset();
    // Passing true also clears TargetFileName and deletes any leftover job file.
    ClearPrintToFile(true);
}

// ---- the list and the selection -------------------------------------------------

void TPrinter::CheckPrinting(bool printing) const
{
    if (m_printing != printing)
        throw EPrinter(printing ? SNotPrinting : SPrinting);
}

void TPrinter::BuildList()
{
    m_devices.clear();
    // The cached layout is tied to a device that may no longer be listed, so it is dropped with
    // the list.
    m_layoutCache.reset();
    // without the programs' own temporary folder libcups would write a
    // queue's description in /tmp, and Ghostscript has nowhere to work
    const bool offered = !base::OwnTemporaryFolderMissing();
    bool pdfNameTaken = false;
    // With the folder missing the list stays empty and the PDF printer is not offered either.
    for (const TCupsDestination& dest : offered ? Cups().Destinations() : QList<TCupsDestination>()) {
        TPrinterDevice device;
        device.Device = dest.Name;
        device.Driver = dest.MakeAndModel;
        device.Port = dest.DeviceUri;
        device.TextOnly = dest.IsRaw();
        device.Paused = dest.Paused;
        // A real queue that already carries the PDF printer's name, in any case, suppresses the
        // virtual entry so the list never shows two with that name.
        pdfNameTaken = pdfNameTaken || dest.Name.compare(PdfPrinterName, Qt::CaseInsensitive) == 0;
        m_devices.append(device);
    }
    if (offered && !pdfNameTaken && LoadGhostscript()) {
        TPrinterDevice pdf;
        pdf.Device = PdfPrinterName;
        pdf.Driver = PdfPrinterName;
        pdf.Port = PdfPortName;
        pdf.Virtual = true;
        m_devices.append(pdf);
    }
    // stable_sort keeps the server's order among entries whose display names compare equal
    // ignoring case.
    std::stable_sort(m_devices.begin(), m_devices.end(), [](const TPrinterDevice& a, const TPrinterDevice& b) {
        return a.DisplayName().compare(b.DisplayName(), Qt::CaseInsensitive) < 0;
    });
    m_names = std::make_unique<QStringList>();
    for (const TPrinterDevice& device : m_devices)
        m_names->append(device.DisplayName());
    // the selection is the printer, not its place in the list
    if (m_index >= 0) {
        // The previous selection is sought by device, driver and port together; if the queue
        // changed any of them or vanished, m_index stays -1 and a later PrinterIndex picks the
        // default.
        m_index = -1;
        for (int i = 0; i < m_devices.size() && m_index < 0; ++i) {
            const TPrinterDevice& d = m_devices.at(i);
            if (d.Device == m_selected.Device && d.Driver == m_selected.Driver && d.Port == m_selected.Port)
                m_index = i;
        }
    }
}

const QStringList& TPrinter::Printers()
{
    // The list is built lazily on first use and after FreePrinters.
    if (!m_names)
        BuildList();
    return *m_names;
}

const TPrinterDevice& TPrinter::Device(int index)
{
    if (index < 0 || index >= Printers().size())
        throw EPrinter(SPrinterIndexError);
    return m_devices.at(index);
}

void TPrinter::FreePrinters()
{
    // m_index is kept, so the next BuildList can re-find the same printer by m_selected.
    m_names.reset();
    m_devices.clear();
}

int TPrinter::PrinterIndex()
{
    // Builds the list if needed; with no printers at all SetToDefaultPrinter returns early and -1
    // is returned.
    Printers();
    if (m_index == -1)
        SetToDefaultPrinter();
    return m_index;
}

void TPrinter::SetPrinterIndex(int index)
{
    CheckPrinting(false);
    // -1 means "the default printer", as in SetPrinterIndex(-1) picking it afresh.
    if (index == -1) {
        SetToDefaultPrinter();
        return;
    }
    if (index < 0 || index >= Printers().size())
        throw EPrinter(SPrinterIndexError);
    SelectEntry(index);
}

void TPrinter::SelectEntry(int index)
{
    // Only a change away from an already selected printer drops the print-to-file state;
    // TargetFileName is kept.
    if (index != m_index && m_index >= 0)
        ClearPrintToFile(false); // another printer: its device is made anew
    m_index = index;
    m_selected = m_devices.at(index);
    // Every selection, even of the same index, resets copies, orientation and paper.
    ResetDeviceSettings();
}

void TPrinter::ResetDeviceSettings()
{
    // the printer is bound again, so its settings come fresh from its driver
    m_copies = 1;
    m_orientation = TPrinterOrientation::poPortrait;
    m_paper = QPageSize(QPageSize::A4);
    // The virtual PDF printer and an invalid index keep A4; a queue whose QPrinter is invalid also
    // keeps A4.
    if (m_index < 0 || m_index >= m_devices.size() || m_devices.at(m_index).Virtual)
        return;
    QPrinter printer(QPrinter::HighResolution);
    BindQueue(printer, m_devices.at(m_index).Device);
    if (printer.isValid())
        m_paper = printer.pageLayout().pageSize();
}

void TPrinter::GetPrinter(QString& device, QString& driver, QString& port)
{
    const int index = PrinterIndex();
    // PrinterIndex can return -1 when nothing is listed, which is reported as an invalid printer.
    if (index < 0 || index >= Printers().size())
        throw EPrinter(SInvalidPrinter);
    const TPrinterDevice& d = m_devices.at(index);
    device = d.Device;
    driver = d.Driver;
    port = d.Port;
}

void TPrinter::SetPrinter(const QString& device, const QString& driver, const QString& port)
{
    CheckPrinting(false);
    const QStringList& names = Printers();
    // Only the device name is matched, ignoring case; driver and port are accepted but not
    // compared, and the first match wins.
    for (int i = 0; i < names.size(); ++i)
        if (m_devices.at(i).Device.compare(device, Qt::CaseInsensitive) == 0) {
            SelectEntry(i);
            return;
        }
    throw EPrinter(SInvalidPrinter);
}

void TPrinter::SetToDefaultPrinter()
{
    // An empty list leaves m_index untouched.
    if (Printers().isEmpty())
        return; // nothing to choose: the server need not be asked
    auto find = [this](const QString& name) {
        for (int i = 0; i < m_devices.size(); ++i)
            if (!m_devices.at(i).Virtual && !name.isEmpty()
                && m_devices.at(i).Device.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    int index = -1;
    // The session's default is consulted only when UseSessionDefaultPrinter is set; a user default
    // that is not in the list falls through to the server default.
    if (UseSessionDefaultPrinter)
        for (const TCupsDestination& dest : Cups().Destinations())
            if (dest.UserDefault && (index = find(dest.Name)) >= 0)
                break;
    if (index < 0)
        index = find(Cups().ServerDefault());
    // no default: the first real printer; the virtual PDF printer never stands in
    for (int i = 0; index < 0 && i < m_devices.size(); ++i)
        if (!m_devices.at(i).Virtual)
            index = i;
    // When the only entry is the virtual PDF printer, no index is found and the selection stays as
    // it was.
    if (index >= 0)
        SelectEntry(index);
}

void TPrinter::Refresh()
{
    // The list must not change under a running job, whose m_index StartQueueJob and Layout rely
    // on.
    if (m_printing)
        return;
    try {
        // Without KeepSelection the re-built list does not look for the old printer and the
        // default is chosen.
        if (!KeepSelection)
            m_index = -1;
        FreePrinters();
        BuildList(); // finds the selected printer again, wherever it moved
        CheckPrinterUsable();
        if (m_index < 0)
            SetToDefaultPrinter();
    } catch (...) {
        // Any failure of the rebuild or the usability check falls back to the default; if even
        // that throws, no printer is selected.
        m_index = -1;
        try {
            SetToDefaultPrinter();
        } catch (...) {
            m_index = -1;
        }
    }
}

bool TPrinter::IsTextOnly()
{
    const int index = PrinterIndex();
    return index >= 0 && m_devices.at(index).TextOnly;
}

bool TPrinter::IsVirtual()
{
    const int index = PrinterIndex();
    return index >= 0 && m_devices.at(index).Virtual;
}

// ---- device settings ------------------------------------------------------------

void TPrinter::SetOrientation(TPrinterOrientation orientation)
{
    CheckPrinting(false);
    m_orientation = orientation;
}

void TPrinter::SetCopies(int copies)
{
    CheckPrinting(false);
    m_copies = std::max(1, copies);
}

void TPrinter::SetPaperSize(const QPageSize& size)
{
    CheckPrinting(false);
    if (size.isValid())
        m_paper = size;
}

unsigned TPrinter::Capabilities()
{
    const int index = PrinterIndex();
    if (index < 0)
        return 0;
    const TPrinterDevice& d = m_devices.at(index);
    // A PDF file gets one copy and has no collation, so only orientation is offered.
    if (d.Virtual)
        return pcOrientation; // one PDF file
    if (d.TextOnly)
        return pcCopies; // the server repeats a raw job
    return pcCopies | pcOrientation | pcCollation;
}

TPageLayout TPrinter::Layout()
{
    // During a job the job's own kind decides, since the selection may differ from what the job
    // was started on.
    const bool toPdf = m_printing ? m_job->toFile : IsVirtual();
    TPageLayout layout;
    const QPageLayout::Orientation orientation = m_orientation == TPrinterOrientation::poLandscape
                                                     ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait;
    if (toPdf) {
        // PDF pages have no margins: the printable area is the whole sheet at PdfPrinterDpi.
        const QPageLayout page(m_paper, orientation, QMarginsF());
        layout.DpiX = layout.DpiY = PdfPrinterDpi;
        layout.Paper = page.fullRectPixels(PdfPrinterDpi);
        layout.Printable = layout.Paper;
        return layout;
    }
    if (m_printing && m_job->printer)
        return QueueLayout(*m_job->printer);
    const int index = PrinterIndex();
    if (index < 0)
        throw EPrinter(SInvalidPrinter);
    // asking the print server is slow, and the report engine asks often
    const QString& device = m_devices.at(index).Device;
    // The cache is refilled only when device, paper (by equivalence, not identity) or orientation
    // changed; m_copies does not affect it.
    if (!m_layoutCache || m_layoutCache->device != device || !m_layoutCache->paper.isEquivalentTo(m_paper)
        || m_layoutCache->orientation != m_orientation) {
        QPrinter p(QPrinter::HighResolution);
        BindQueue(p, device);
        p.setPageSize(m_paper);
        p.setPageOrientation(orientation);
        m_layoutCache = TLayoutCache{device, m_paper, m_orientation, QueueLayout(p)};
    }
    return m_layoutCache->layout;
}

bool TPrinter::HandleAvailable()
{
    try {
        const int index = PrinterIndex();
        if (index < 0)
            return false;
        // The virtual printer needs no server and counts as available.
        if (m_devices.at(index).Virtual)
            return true;
        QPrinter p(QPrinter::HighResolution);
        BindQueue(p, m_devices.at(index).Device);
        return p.isValid();
    } catch (const EPrinter&) {
        return false;
    }
}

int TPrinter::PageWidth()
{
    return Layout().Printable.width();
}

int TPrinter::PageHeight()
{
    return Layout().Printable.height();
}

// ---- jobs -----------------------------------------------------------------------

void TPrinter::DropJobFile()
{
    // Deletes the file on disk before forgetting its name, then drops the private folder that held
    // it.
    if (!TempFileName.isEmpty())
        DeleteFileAnsi(TempFileName);
    TempFileName.clear();
    m_jobFolder.reset();
}

void TPrinter::ClearPrintToFile(bool clearTarget)
{
    DropJobFile();
    // Resets the one-job options set by AssignPrnToPdf back to their defaults: not to file, not
    // interactive, page origin fixed.
    PrintToFileActive = false;
    TempFilePages = 0;
    Interactive = false;
    FixPageOrigin = true;
    if (clearTarget)
        TargetFileName.clear();
}

void TPrinter::BeginDoc()
{
    CheckPrinting(false);
    // The job exists before any step can fail, so the catch below can release whatever was half
    // made.
    m_job = std::make_unique<TJob>();
    try {
        if (PrintToFileActive) {
            // With no target name or no PDF output the to-file request is abandoned completely,
            // including its target.
            if (TargetFileName.isEmpty() || !PdfOutputAvailable()) {
                ClearPrintToFile(true);
                throw EPrinter(NoPdfOutputText());
            }
            StartPdfJob();
        } else {
            const int index = PrinterIndex();
            if (index < 0)
                throw EPrinter(SInvalidPrinter);
            const QString& queue = m_devices.at(index).Device;
            if (m_devices.at(index).Virtual)
                FailJob(PdfPrinterWithoutFileText(queue));
            if (m_devices.at(index).TextOnly)
                FailJob(TextOnlyPrinterText(queue)); // raw text only, never a drawn job
            StartQueueJob();
        }
    } catch (...) {
        // m_printing stays false on every failure, so CheckPrinting rejects drawing calls on a job
        // that never started.
        m_job.reset();
        DropJobFile();
        throw;
    }
    m_printing = true;
    m_aborted = false;
    m_pageNumber = 1;
    // The first page gets its origin shift here; NewPage re-applies it on each later page.
    ShiftPage();
}

void TPrinter::StartPdfJob()
{
    // A write failure left from an earlier job must not be charged to this one.
    g_jobWriteFailure = 0;
    DropJobFile();
    m_job->toFile = true;
    m_job->file = std::make_unique<QFile>();
    // a new file in the job's own folder, for this user's conversion only
    // from its first byte
    m_jobFolder = std::make_unique<base::TPrivateFolder>();
    const bool made = MakeJobFolder(*m_jobFolder);
    const int fd = made ? m_jobFolder->MakeFile(QLatin1String(JobFileName)) : -1;
    // The descriptor comes from the private folder so the file is this user's from creation; if
    // QFile fails to take it, it is closed here to avoid leaking it.
    if (fd < 0 || !m_job->file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        // The message names the file if the folder was made, else the work folder where it should
        // have been.
        const QString shown = made ? m_jobFolder->Shown() + QLatin1Char('/') + QLatin1String(JobFileName)
                                   : WorkFolder();
        m_jobFolder.reset();
        throw EPrinter(QStringLiteral("Nelze vytvořit dočasný soubor tiskové úlohy \"%1\".").arg(shown));
    }
    TempFileName = m_jobFolder->Path(QLatin1String(JobFileName));
    auto& pdf = m_job->pdf = std::make_unique<QPdfWriter>(m_job->file.get());
    // its pictures are coded once and put in when the job is written
    m_jobPictures = std::make_unique<TPdfImageStandIns>();
    // the job's own values win over the pdfmark file's
    pdf->setTitle(Title);
    pdf->setCreator(PdfCreatorText());
    pdf->setResolution(PdfPrinterDpi);
    pdf->setPageLayout(QPageLayout(m_paper,
                                   m_orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait,
                                   QMarginsF()));
    if (!m_job->painter.begin(pdf.get()))
        FailJob(QStringLiteral("Výstup do PDF nelze zahájit. Soubor nebyl vytvořen."));
    if (FixPageOrigin) {
        // For example, at 300 dpi the 4 mm shift is 4 / 25.4 × 300 ≈ 47.2 units on both axes.
        const double shift = PageOriginShiftMm / MmPerInch * PdfPrinterDpi;
        m_job->shift = QPointF(shift, shift);
    }
}

void TPrinter::StartQueueJob()
{
    const QString queue = m_devices.at(m_index).Device;
    // the drawn job is handed to the server only when it ends: a queue that
    // takes no jobs is refused before anything is drawn
    TCupsAttributes attributes;
    // If the server does not know the queue's attributes the check is skipped and the QPrinter
    // validity test below decides.
    if (Cups().Attributes(queue, attributes) && !attributes.Accepting)
        FailJob(NotAcceptingText(queue));
    auto& printer = m_job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    BindQueue(*printer, queue);
    if (!printer->isValid()) {
        // An invalid QPrinter is explained by the server when it can (queue gone or not
        // accepting), otherwise by a general message.
        const QString why = QueueRefusalText(queue);
        FailJob(why.isEmpty() ? InvalidPrinterText(queue) : why);
    }
    printer->setDocName(Title);
    printer->setCopyCount(m_copies);
    printer->setPageSize(m_paper);
    printer->setPageOrientation(m_orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    // Not full page: the painter's origin is the printable area's corner, matching QueueLayout's
    // paint rectangle.
    printer->setFullPage(false);
    if (!m_job->painter.begin(printer.get()))
        FailJob(InvalidPrinterText(queue));
}

void TPrinter::ShiftPage()
{
    if (m_job && !m_job->shift.isNull())
        m_job->painter.translate(m_job->shift);
}

void TPrinter::NewPage()
{
    CheckPrinting(true);
    QPagedPaintDevice* device = PaintDevice();
    // Transforms are cleared before the page change so the shift is not applied twice; ShiftPage
    // then re-applies it once.
    m_job->painter.resetTransform();
    if (!device->newPage())
        FailJob(m_job->pdf ? QStringLiteral("Další stránku výstupu do PDF nelze zahájit.")
                           : QStringLiteral("Další stránku na tiskárně \"%1\" nelze zahájit.")
                                 .arg(m_job->printer->printerName()));
    ++m_pageNumber;
    ShiftPage();
}

QPainter* TPrinter::Canvas()
{
    CheckPrinting(true);
    return &m_job->painter;
}

platform::TImageDraw TPrinter::ImageDraw()
{
    CheckPrinting(true);
    TPdfImageStandIns* images = m_jobPictures.get();
    if (!images)
        return {};
    // The lambda holds a raw pointer that is valid only until EndDoc or FinishFile releases
    // m_jobPictures.
    return [images](QPainter& painter, const QRectF& target, const QImage& picture, const QRectF& source) {
        images->Draw(painter, target, picture, source);
    };
}

QPagedPaintDevice* TPrinter::PaintDevice()
{
    CheckPrinting(true);
    // A PDF job has pdf set; otherwise the job is a queue job and printer is set.
    if (m_job->pdf)
        return m_job->pdf.get();
    return m_job->printer.get();
}

void TPrinter::FinishJob()
{
    errno = 0;
    // a drawn job goes to the server as its painter ends, which Qt does not
    // tell: the server's answer is read right there
    const QString queue = m_job->printer && !m_aborted ? m_job->printer->printerName() : QString();
    if (!queue.isEmpty())
        Cups().ForgetLastAnswer(queue);
    if (m_job->painter.isActive())
        m_job->painter.end();
    const TCupsAnswer answer = queue.isEmpty() ? TCupsAnswer() : Cups().LastAnswer();
    if (m_job->file) {
        // a job file that could not be written whole is never converted
        if (!m_job->file->flush() || m_job->file->error() != QFileDevice::NoError)
            g_jobWriteFailure = WriteFailureCode(*m_job->file);
        m_job->file->close();
    }
    // The job is released before any refusal is thrown, so a failed job leaves nothing open.
    m_job.reset();
    if (answer.Refused())
        FailJob(RefusalText(queue, answer));
}

void TPrinter::EndDoc()
{
    CheckPrinting(true);
    const bool toFile = m_job->toFile;
    try {
        FinishJob();
        // An aborted to-file job is neither converted nor kept.
        if (!m_aborted && toFile)
            FinishFile();
    } catch (...) {
        // The same reset as on success, so after a throw the printer is not left marked as
        // printing.
        m_jobPictures.reset();
        m_printing = false;
        m_aborted = false;
        m_pageNumber = 0;
        throw;
    }
    m_jobPictures.reset();
    m_printing = false;
    m_aborted = false;
    m_pageNumber = 0;
}

void TPrinter::FinishFile()
{
    int panel = 0;
    if (Interactive)
        ShowPdfProgress(&panel, 1);
    // std::exchange reads and clears the failure in one step, so it is reported once only.
    if (const int failure = std::exchange(g_jobWriteFailure, 0)) {
        ClosePdfProgress(panel);
        ShowPdfProgress(nullptr, 3, platform::FileErrorReason(failure));
        ClearPrintToFile(true);
        return;
    }
    bool converted = false;
    try {
        const std::unique_ptr<TPdfImageStandIns> pictures = std::move(m_jobPictures);
        TempFilePages = m_pageNumber;
        TidyDrawnJob(TempFileName, pictures.get());
        if (!KeepJobFileAs.isEmpty()) {
            base::CopyFileWithPanel(TempFileName, KeepJobFileAs, false);
        }
        converted = ConvertPostScriptToPdf();
    } catch (...) {
        ClosePdfProgress(panel);
        ClearPrintToFile(true);
        throw;
    }
    // On success the target is kept and only the job state is cleared; on failed conversion the
    // target is cleared too.
    ClearPrintToFile(!converted);
    ClosePdfProgress(panel);
}

void TPrinter::Abort()
{
    CheckPrinting(true);
    // Set before EndDoc so FinishJob skips reading the server's answer and EndDoc skips
    // FinishFile.
    m_aborted = true;
    if (m_job->printer)
        m_job->printer->abort();
    const bool toFile = m_job->toFile;
    EndDoc();
    if (toFile)
        DropJobFile();
    // EndDoc resets m_aborted to false, hence set again here.
    m_aborted = true; // stays visible until the next BeginDoc
}

TPrinter& Printer()
{
    // One process-wide printer, shared by the report engine and the text-file device.
    static TPrinter printer;
    return printer;
}

// ---- the text-file device ---------------------------------------------------------

namespace {

// Pen position in device pixels on the current page, and the tallest line output since the last
// line break (0 if none).
struct TTextDeviceState {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
};

// Keyed by file address: PrnOpen adds an entry, PrnClose removes it.
std::map<const base::TTextFile*, TTextDeviceState>& TextDevices()
{
    static std::map<const base::TTextFile*, TTextDeviceState> devices;
    return devices;
}

class TTextPage
{
public:
    // Requires a running job: Canvas throws otherwise.
    TTextPage(TPrinter& printer, TTextDeviceState& state)
        : m_printer(printer), m_state(state), m_painter(*printer.Canvas()),
          m_metrics(m_painter.font(), printer.PaintDevice())
    {
        const TPageLayout layout = printer.Layout();
        m_width = layout.Printable.width();
        m_height = layout.Printable.height();
    }

    void Text(const QString& text)
    {
        QString rest = text;
        while (!rest.isEmpty()) {
            int n = int(rest.size());
            if (m_printer.WordWrap) {
                // With wrapping, as many characters as fit in the rest of the line are output; for
                // example 80 px left and 10 px per character fits 8.
                n = FittingCharacters(rest, m_width - m_state.x,
                                      [this](const QString& s) { return m_metrics.horizontalAdvance(s); });
                // Nothing fits after earlier text: break the line and retry from its start.
                if (n == 0 && m_state.x > 0) {
                    NewLine();
                    continue;
                }
                // At a line's start even a too-wide character is output, so the loop always
                // progresses.
                n = std::max(n, 1); // a line holds at least one character
            }
            Out(rest.left(n));
            rest.remove(0, n);
            if (!rest.isEmpty())
                NewLine();
        }
    }

    void Tab()
    {
        // A tab stop every eight average character widths, at least 1 px.
        const int t = std::max(1, 8 * m_metrics.averageCharWidth());
        m_state.x = NextTabPosition(m_state.x, t);
        if (m_printer.WordWrap && m_state.x > m_width)
            NewLine();
    }

    void NewLine()
    {
        // After output the step is the tallest line plus 2 px; on an empty line it is the font
        // height.
        const int step = m_state.lineHeight > 0 ? m_state.lineHeight + 2 : m_metrics.height();
        m_state.y += step;
        m_state.x = 0;
        m_state.lineHeight = 0;
        // For a 1000 px high page and a 50 px step the page breaks once y exceeds 900, leaving
        // room for two more lines.
        if (m_state.y > m_height - 2 * step)
            NewPage();
    }

    void NewPage()
    {
        // The font set on the painter is restored after the page change, so text keeps its font on
        // every page.
        const QFont font = m_painter.font();
        m_printer.NewPage();
        m_painter.setFont(font);
        // The new page starts at its top-left corner with no line height.
        m_state = TTextDeviceState();
    }

private:
    void Out(const QString& text)
    {
        // y is the line's top, so the baseline is ascent below it.
        m_painter.drawText(m_state.x, m_state.y + m_metrics.ascent(), text);
        m_state.x += m_metrics.horizontalAdvance(text);
        m_state.lineHeight = std::max(m_state.lineHeight, m_metrics.height());
    }

    TPrinter& m_printer;
    TTextDeviceState& m_state;
    QPainter& m_painter;
    QFontMetrics m_metrics;
    int m_width = 0;
    int m_height = 0;
};

int PrnOutput(base::TTextFile& file)
{
    TPrinter& printer = Printer();
    // operator[] makes a zero state for a file that has none yet.
    TTextPage page(printer, TextDevices()[&file]);
    const QString text = base::FromCp1250(file.buffer);
    // The buffer is consumed: each call prints only what was written since the last.
    file.buffer.clear();
    QString run;
    auto flush = [&] {
        page.Text(run);
        run.clear();
    };
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t':
            flush();
            page.Tab();
            break;
        // A carriage return only ends the run; it moves nothing, so "\r\n" breaks one line.
        case '\r':
            flush();
            break;
        case '\n':
            flush();
            page.NewLine();
            break;
        case '\f':
            flush();
            page.NewPage();
            break;
        default:
            run += c;
        }
    }
    flush();
    // Always reports success; drawing failures surface as EPrinter from NewPage.
    return 0;
}

int PrnClose(base::TTextFile& file)
{
    // The pen state is dropped first, so it is gone even when ending the job throws.
    TextDevices().erase(&file);
    TPrinter& printer = Printer();
    try {
        if (printer.Printing())
            printer.EndDoc();
    } catch (...) {
        // The job's one-time options are cleared on either path; the target name is kept.
        printer.ClearPrintToFile(false);
        throw;
    }
    printer.ClearPrintToFile(false);
    return 0;
}

int PrnOpen(base::TTextFile& file)
{
    TPrinter& printer = Printer();
    // BeginDoc throws on failure before the device is opened, so no callbacks are installed for a
    // failed job.
    printer.BeginDoc();
    printer.Canvas()->setFont(QFont(QStringLiteral("Courier New"), 10));
    file.OpenDevice(PrnOutput, nullptr, PrnClose);
    TextDevices()[&file] = TTextDeviceState();
    return 0;
}

} // namespace

void AssignPrn(base::TTextFile& file)
{
    TPrinter& printer = Printer();
    // Text output starts as a plain printer job; AssignPrnToPdf sets the file options after this
    // call, since this clears them.
    printer.ClearPrintToFile(true);
    file.Assign(QString());
    file.openFunc = PrnOpen;
}

void AssignPrnToPdf(base::TTextFile& file, const QString& targetFileName, bool interactive, bool fixPageOrigin)
{
    // Checked before anything is changed, so a refusal leaves the printer's settings as they were.
    if (!PdfOutputReady(interactive))
        throw EPrinter(NoPdfOutputText());
    AssignPrn(file);
    TPrinter& printer = Printer();
    printer.PrintToFileActive = true;
    printer.TargetFileName = targetFileName;
    printer.Interactive = interactive;
    printer.FixPageOrigin = fixPageOrigin;
}

QPoint PrnTextPosition(const base::TTextFile& file)
{
    const auto it = TextDevices().find(&file);
    // An unknown file reports position (0, 0).
    return it == TextDevices().end() ? QPoint() : QPoint(it->second.x, it->second.y);
}

void SetPrnTextPosition(base::TTextFile& file, QPoint position)
{
    auto it = TextDevices().find(&file);
    if (it == TextDevices().end())
        return;
    it->second.x = position.x();
    it->second.y = position.y();
    // With no line height, the next line break steps by the font height.
    it->second.lineHeight = 0;
}

int NextTabPosition(int x, int t)
{
    t = std::max(1, t);
    // The result is the largest multiple of t not above x + t + 1, which is always at least x + 2;
    // for t = 8, x = 5 gives 8, x = 6 gives 8 and x = 7 gives 16.
    return x + t - ((x + t + 1) % t) + 1;
}

int FittingCharacters(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    int n = int(text.size());
    // Shrinks from the full text one character at a time, measuring each prefix; returns 0 when
    // not even one character fits, including any negative width.
    while (n > 0 && measure(text.left(n)) > width)
        --n;
    return n;
}

} // namespace report
