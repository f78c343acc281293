/*
 * Sends a text file's bytes to a printer queue as one raw job, and reports printer properties and
 * the direct-print list. AssignRawPrinter makes RawOpen the file's open routine. OpenRawPrinter
 * starts the job and stores it in a shared map under the file's address. The file's output and
 * close routines look the job up there: RawOutput writes to it and RawClose finishes it, and
 * either cancels the job when its step fails. Printer properties come from the printer object and,
 * for real queues, from CUPS attributes. The hand-kept lines of "RZorvu.ini" are added to a
 * printer's comment and decide the direct-print mode and the logo sent before a page.
 */
#include "report/print/RaRawPrn.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "report/print/RCups.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnMode.h"

#include "platform/RPortMap.h"

#include <QRegularExpression>

#include <map>
#include <memory>

namespace report {

namespace {

constexpr int MaxPrinterName = 259;

// A raw job of a text file and its queue.
struct TFileRawJob {
    std::unique_ptr<TRawJob> job;
    QString queue;
};

// Holds one entry per open raw file, keyed by the file's address; being a function-local static,
// it exists before the first open. The file must stay at that address while open, since RawOutput
// and RawClose find their job by it.
std::map<const base::TTextFile*, TFileRawJob>& RawJobs()
{
    static std::map<const base::TTextFile*, TFileRawJob> jobs;
    return jobs;
}

// Removes and returns the file's entry; when there is none, the result has a null job and an empty
// queue, which callers test before use.
TFileRawJob TakeJob(const base::TTextFile& file)
{
    auto it = RawJobs().find(&file);
    if (it == RawJobs().end())
        return {};
    TFileRawJob job = std::move(it->second);
    RawJobs().erase(it);
    return job;
}

// Why the raw job on the queue failed at the step, in Czech, naming the
// queue; written to the error log.
QString StepMessage(TRawStep step, const QString& queue)
{
    // An empty queue gets the fixed no-printer text; otherwise QueueRefusalText may explain the
    // refusal, and the step's own text is built only when it returns nothing.
    QString text = queue.isEmpty() ? QStringLiteral("Tiskárna pro přímý tisk není zadána.") : QueueRefusalText(queue);
    if (text.isEmpty()) {
        const QString what = [step] {
            switch (step) {
            case TRawStep::Open: return QStringLiteral("tiskárnu nelze otevřít");
            case TRawStep::StartDocument: return QStringLiteral("úlohu nelze zahájit");
            case TRawStep::StartPage: return QStringLiteral("stránku nelze zahájit");
            case TRawStep::Write: return QStringLiteral("data se nepodařilo odeslat na tiskárnu");
            case TRawStep::EndPage: return QStringLiteral("stránku nelze ukončit");
            case TRawStep::EndDocument: return QStringLiteral("úlohu nelze ukončit");
            }
            // A step not listed above gets an empty reason in the message.
            return QString();
        }();
        text = QStringLiteral("Přímý tisk na tiskárnu \"%1\" selhal: %2. Úloha nebyla vytištěna.").arg(queue, what);
    }
    // Logged here, so every EDPrinterError this file throws is also in the error log.
    LogPrintFailure(text);
    return text;
}

// Output routine of an open raw file, which sends the whole buffer in one write. The buffer is
// cleared on every path, so the same bytes are never sent twice; a file with no job (never opened,
// or already failed) gets ErrInvalidHandle.
int RawOutput(base::TTextFile& file)
{
    auto it = RawJobs().find(&file);
    if (it == RawJobs().end()) {
        file.buffer.clear();
        return platform::ErrInvalidHandle;
    }
    // An empty buffer makes no call. After a failed write the entry is removed before the job is
    // cancelled, so a later close finds no job and returns ErrOk instead of finishing a cancelled
    // job.
    if (!file.buffer.isEmpty() && !it->second.job->Write(file.buffer.constData(), file.buffer.size())) {
        file.buffer.clear();
        const TFileRawJob failed = TakeJob(file);
        failed.job->Cancel();
        throw EDPrinterError(StepMessage(TRawStep::Write, failed.queue));
    }
    file.buffer.clear();
    return platform::ErrOk;
}

// Close routine. The entry is taken before Finish, so the file is detached even when Finish fails
// and the error is thrown; a file with no job closes with ErrOk.
int RawClose(base::TTextFile& file)
{
    const TFileRawJob taken = TakeJob(file);
    if (!taken.job)
        return platform::ErrOk;
    if (!taken.job->Finish()) {
        taken.job->Cancel();
        throw EDPrinterError(StepMessage(TRawStep::EndDocument, taken.queue));
    }
    return platform::ErrOk;
}

// Open routine set by AssignRawPrinter: the file's assigned name is the queue.
int RawOpen(base::TTextFile& file)
{
    OpenRawPrinter(file, file.Name());
    return platform::ErrOk;
}

// The comment as lines that an INI value can hold: no line breaks, only
// characters of code page 1250.
QStringList CommentLines(const QString& comment)
{
    // Splits at CR LF, CR or LF alike and drops trailing empty lines, so "a\r\nb\r\n\r\n" gives
    // two lines and the stored value "a|b" does not end in '|'.
    QStringList lines;
    for (const QString& line : comment.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        lines << base::FromCp1250(base::ToCp1250(line));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Adds the printer's entry only when its key is absent, so an entry already in the file, whether
// edited by hand or not, is never overwritten. A printer whose information cannot be read gets no
// entry. The lines are joined with '|', which ReadDirectPrintEntry turns back into CR LF.
void WriteKey(base::TRIniFile& ini, const QString& printerName)
{
    TPrinterInfoRec info;
    ReadPrinterInfoOf(printerName, false, info);
    if (!info.Valid)
        return;
    const QString key = EncodePrinterKey(printerName);
    if (!ini.ValueExists(DirectPrintSection, key))
        ini.WriteString(DirectPrintSection, key, CommentLines(info.Comment).join(QLatin1Char('|')));
}

// Returns -1 when the printer object has no printers or raises, so callers need no try block of
// their own.
int CurrentIndex()
{
    try {
        TPrinter& printer = Printer();
        return printer.Printers().isEmpty() ? -1 : printer.PrinterIndex();
    } catch (...) {
        return -1;
    }
}

} // namespace

// ---- the raw device -------------------------------------------------------------

void AssignRawPrinter(base::TTextFile& file, const QString& printerName)
{
    // A name longer than MaxPrinterName is assigned as empty, which OpenRawPrinter refuses with
    // the no-printer text.
    file.Assign(printerName.size() > MaxPrinterName ? QString() : printerName);
    file.openFunc = RawOpen;
}

void OpenRawPrinter(base::TTextFile& file, const QString& printerName)
{
    // Drops any job the file still holds, so the map keeps at most one job per file.
    TakeJob(file);
    if (printerName.isEmpty())
        throw EDPrinterError(StepMessage(TRawStep::Open, printerName));
    TRawStep failed = TRawStep::Open;
    // The job's title is the printer object's title followed by the tag in parentheses: "Report"
    // becomes "Report (RaDirectPrn)".
    const QString title = Printer().Title + QStringLiteral(" (") + DirectPrintTag + QLatin1Char(')');
    // StartRawJob reports in `failed` which step refused, so the message names that step; if
    // nothing sets it, it stays Open.
    std::unique_ptr<TRawJob> job = Cups().StartRawJob(printerName, title, failed);
    if (!job)
        throw EDPrinterError(StepMessage(failed, printerName));
    // The output and close routines are bound, then the job is stored under the file's address,
    // where those routines look it up.
    file.OpenDevice(RawOutput, nullptr, RawClose);
    RawJobs()[&file] = {std::move(job), printerName};
}

int OpenPortQueue(base::TTextFile& file)
{
    // The port map turns the file's name into the queue it stands for.
    const platform::TPortTarget target = platform::PortTarget(file.Name());
    OpenRawPrinter(file, target.Target);
    return platform::ErrOk;
}

// ---- printer information ----------------------------------------------------------

quint32 StatusFromQueue(int state, const QStringList& reasons)
{
    // Maps IPP printer-state-reasons keywords to status bits; several keywords may set the same
    // bit.
    static const struct {
        const char* reason;
        quint32 bit;
    } table[] = {
        {"paused", PsPaused}, {"media-jam", PsPaperJam}, {"media-empty", PsPaperOut},
        {"media-needed", PsPaperProblem}, {"offline", PsOffline}, {"offline-report", PsOffline},
        {"output-area-full", PsOutputBinFull}, {"timed-out", PsNotAvailable}, {"shutdown", PsNotAvailable},
        {"toner-low", PsTonerLow}, {"marker-supply-low", PsTonerLow}, {"toner-empty", PsNoToner},
        {"marker-supply-empty", PsNoToner}, {"door-open", PsDoorOpen}, {"cover-open", PsDoorOpen},
        {"interlock-open", PsDoorOpen}, {"spool-area-full", PsOutOfMemory}, {"moving-to-paused", PsPaused},
        {"connecting-to-device", PsInitializing}, {"other", PsUserIntervention},
    };
    quint32 status = 0;
    // IPP printer states: 4 is processing and 5 is stopped; idle (3) sets no bit.
    if (state == 4)
        status |= PsPrinting;
    else if (state == 5)
        status |= PsPaused;
    // The severity suffix is cut before the lookup: "media-jam-error" becomes "media-jam" and sets
    // PsPaperJam. "offline-report" keeps its suffix because it is listed itself. A keyword not in
    // the table adds no bit.
    for (QString reason : reasons) {
        for (const char* suffix : {"-error", "-warning", "-report"})
            if (reason.endsWith(QLatin1String(suffix)) && reason != QLatin1String("offline-report")) {
                reason.chop(int(qstrlen(suffix)));
                break;
            }
        for (const auto& row : table)
            if (reason == QLatin1String(row.reason))
                status |= row.bit;
    }
    return status;
}

QString PrinterStatusText(quint32 status)
{
    // One text per status bit, in bit order: texts[n] belongs to the bit 1 << n, from PsPaused
    // (bit 0) to PsDoorOpen (bit 22).
    static const char* const texts[] = {
        "Pozastavena", "Chyba", "Čeká na smazání", "Zaseknutý papír", "Došel papír", "Ruční podávání",
        "Problém s papírem", "Off-line", "Aktivní IO", "Zaneprázdněna", "Probíhá tisk", "Plná výstupní přihrádka",
        "Nedostupná", "Čeká", "Probíhá zpracování", "Probíhá inicializace", "Zahřívá se", "Nedostatek toneru",
        "Bez toneru", "Stránku nelze vytisknout", "Nutný zásah uživatele", "Nedostatek paměti", "Otevřené dveře",
    };
    if (status == 0)
        return QStringLiteral("Připravena");
    // Only a single bit has a text. 8 (PsPaperJam, bit 3) gives texts[3], while 8 | 1024 equals no
    // single bit and gives an empty text.
    for (int bit = 0; bit < int(std::size(texts)); ++bit)
        if (status == (quint32(1) << bit))
            return QString::fromUtf8(texts[bit]);
    return QString();
}

void ReadPrinterInfoOf(const QString& printerName, bool withList, TPrinterInfoRec& info)
{
    info = TPrinterInfoRec();
    try {
        // The result is built in rec and copied to info only at the end, so an early return or an
        // exception leaves info with Valid false.
        TPrinterInfoRec rec;
        TPrinter& printer = Printer();
        const int index = printer.Printers().indexOf(printerName);
        if (index < 0)
            return;
        const TPrinterDevice& device = printer.Device(index);
        rec.PrinterName = device.Device;
        rec.DriverName = device.Driver;
        rec.PortName = device.Port;
        rec.DataType = QStringLiteral("RAW");
        // The virtual PDF printer is not asked through CUPS: it keeps the printer object's names
        // and status 0, and so the ready text. A real queue whose attributes cannot be read gives
        // an invalid record.
        if (!device.Virtual) {
            TCupsAttributes attributes;
            if (!Cups().Attributes(printerName, attributes))
                return;
            rec.Comment = attributes.Info;
            rec.Location = attributes.Location;
            rec.DriverName = attributes.MakeAndModel;
            rec.PortName = attributes.DeviceUri;
            rec.Status = StatusFromQueue(attributes.State, attributes.Reasons);
            // A negative job count from CUPS reads as 0.
            rec.Jobs = quint32(std::max(0, attributes.QueuedJobs));
        }
        rec.StatusText = PrinterStatusText(rec.Status);
        rec.Valid = true;
        // The list's lines go in front of the queue's own description, separated by CR LF.
        if (withList) {
            const QString lines = ReadDirectPrintEntry(printerName);
            if (!lines.isEmpty())
                rec.Comment = rec.Comment.isEmpty() ? lines : lines + QStringLiteral("\r\n") + rec.Comment;
        }
        info = rec;
    } catch (...) {
        info = TPrinterInfoRec();
    }
}

void ReadPrinterInfo(bool withList, TPrinterInfoRec& info)
{
    info = TPrinterInfoRec();
    // With no current printer the record stays at its default.
    const int index = CurrentIndex();
    if (index < 0)
        return;
    try {
        ReadPrinterInfoOf(Printer().Device(index).Device, withList, info);
    } catch (...) {
        info = TPrinterInfoRec();
    }
}

// ---- the direct-print list ------------------------------------------------------------

QString DirectPrintIniFile()
{
    return base::PrinterConfigDir + QStringLiteral("RZorvu.ini");
}

QString EncodePrinterKey(const QString& printerName)
{
    static const QByteArray kept = "!$'()*-.@_";
    QString key;
    // Works on UTF-8 bytes. Letters, digits and the listed marks stay, a space becomes '+', and
    // every other byte becomes '%' with two lower-case hex digits: "HP 4/x" gives "HP+4%2fx", and
    // "č" gives "%c4%8d".
    for (const char c : printerName.toUtf8()) {
        const auto b = quint8(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || kept.contains(c))
            key += QLatin1Char(c);
        else if (c == ' ')
            key += QLatin1Char('+');
        else
            key += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return key;
}

QString ReadDirectPrintEntry(const QString& printerName)
{
    try {
        // Fills the list first when its section does not exist yet, so the first read of a new
        // file finds every printer's entry.
        WriteDirectPrintList(false);
        base::TRIniFile ini(DirectPrintIniFile());
        const QString value = ini.ReadString(DirectPrintSection, EncodePrinterKey(printerName), QString());
        if (value.isEmpty())
            return QString();
        // The stored '|' separators become CR LF, and the result is cut to 255 characters.
        return value.split(QLatin1Char('|')).join(QStringLiteral("\r\n")).left(255);
    } catch (...) {
        return QString();
    }
}

// Nothing is written while the printer object is printing or has no printers. With currentOnly,
// only the current printer's key is added; otherwise every printer gets a key, but only when the
// section is missing altogether, so an existing list is not refilled.
void WriteDirectPrintList(bool currentOnly)
{
    try {
        TPrinter& printer = Printer();
        if (printer.Printing() || printer.Printers().isEmpty())
            return;
        base::TRIniFile ini(DirectPrintIniFile());
        if (currentOnly) {
            const int index = CurrentIndex();
            if (index >= 0)
                WriteKey(ini, printer.Device(index).Device);
            return;
        }
        if (ini.ReadSections().contains(DirectPrintSection, Qt::CaseInsensitive))
            return;
        // each destination is read by its name: the selection stays as it is
        const QStringList names = printer.Printers();
        for (const QString& name : names)
            WriteKey(ini, name);
        ini.RewriteFile();
    } catch (...) {
        // the list is a convenience; a failure leaves it as it was
    }
}

void AddCurrentPrinterToDirectList()
{
    WriteDirectPrintList(true);
}

void SetDirectPrintMode()
{
    // Cleared first, so the mode is on only for graphic output that is not PDF, to a printer whose
    // comment or list lines contain the tag, in any letter case.
    TPrintModeSettings& settings = PrintModeSettings();
    settings.DirectPrintMode = false;
    if (!settings.GraphicMode || settings.PdfOutput)
        return;
    TPrinterInfoRec info;
    ReadPrinterInfo(true, info);
    if (info.Valid)
        settings.DirectPrintMode = info.Comment.contains(DirectPrintTag, Qt::CaseInsensitive);
}

bool ParseLogoLine(const QString& line, int& page, int& delayMs, int& lines)
{
    // '=', ',' and ';' all separate, so "Logo=2,1500,3" and "Logo=2;1500;3" both give page 2, a
    // 1500 ms pause and 3 lines. "Logo=2,1500" has only three pieces and is refused. The outputs
    // change only on success.
    const QStringList pieces = line.split(QRegularExpression(QStringLiteral("[=,;]")));
    if (pieces.size() != 4 || pieces.at(0).trimmed().compare(QLatin1String("Logo"), Qt::CaseInsensitive) != 0)
        return false;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = pieces.at(i + 1).trimmed().toInt(&ok);
        if (!ok || values[i] < 0)
            return false;
    }
    if (values[1] > LogoDelayLimitMs || values[2] > LogoLinesLimit)
        return false;
    page = values[0];
    delayMs = values[1];
    lines = values[2];
    return true;
}

void DirectPrintLogo(base::TTextFile& file, int page)
{
    try {
        TPrinter& printer = Printer();
        // Acts only in direct-print mode, outside a print run and on an open file.
        if (!PrintModeSettings().DirectPrintMode || printer.Printing() || !file.IsOpen())
            return;
        TPrinterInfoRec info;
        ReadPrinterInfo(true, info);
        // Only the first line starting with "Logo=" counts: when it does not parse or names
        // another page, the method returns without looking further.
        for (const QString& line : info.Comment.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            if (!line.trimmed().startsWith(QLatin1String("Logo="), Qt::CaseInsensitive))
                continue;
            int p = 0, delay = 0, lines = 0;
            if (!ParseLogoLine(line.trimmed(), p, delay, lines) || p != page)
                return;
            // Sends an empty document through the printer object, pauses while messages are still
            // processed, then writes the blank lines to the raw file.
            printer.BeginDoc();
            printer.EndDoc();
            base::SleepAndProcessMessages(delay);
            for (int i = 0; i < lines; ++i)
                file.WriteLn();
            return;
        }
    } catch (...) {
        // the logo is a courtesy of the driver; the job goes on without it
    }
}

} // namespace report
