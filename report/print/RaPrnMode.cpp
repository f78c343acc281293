/*
 * Decides where a text print goes and opens the file for it: the printer drawn through a QPainter
 * (graphic mode), a PDF file, a port or raw queue fed escape sequences (text mode), a viewer
 * listing or a disk file. The TPrintModeSettings singleton carries the mode, font and line metrics
 * between calls. RunPrintModeDialog saves the settings a job may change, builds a TPrintModeChoice
 * and lets the registered dialog or ApplyPrintModeChoice settle it. It then opens the file and
 * returns 1 to go on or 2 to stop; RestorePrintMode later puts the saved settings back. Graphic
 * text is measured in printer pixels with the settings' font, which TFontAtCode changes only for
 * one measurement.
 */
#include "report/print/RaPrnMode.h"

#include "base/RaCommon.h"
#include "base/RaExcept.h"
#include "base/RaReplaceFile.h"
#include "base/RaSettings.h"
#include "base/RaEngineError.h"
#include "base/RaWinVer.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/RaRawPrn.h"
#include "ui/RaExportHooks.h"
#include "ui/RaPrompt.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RLinkRule.h"

#include <cmath>
#include <map>

namespace report {

namespace {

constexpr int DefaultPrinterDpi = 600;
constexpr int CharsPerLineWithoutPrinter = 400;

// The point size the font's pixel size was last computed from; TFontAtCode and the save/restore
// pair keep it matched with the font.
int g_fontPoints = 11;
QFont g_savedFont;
int g_savedPoints = 11;

bool Graphic()
{
    return PrintModeSettings().GraphicMode;
}

bool TextOutput()
{
    const TPrintModeSettings& s = PrintModeSettings();
    return !s.GraphicMode && s.TextMode;
}

int PrinterDpi()
{
    try {
        const TPageLayout layout = Printer().Layout();
        // A layout without a vertical resolution, or a printer that raises, falls back to 600 dpi.
        return layout.DpiY > 0 ? layout.DpiY : DefaultPrinterDpi;
    } catch (...) {
        return DefaultPrinterDpi;
    }
}

bool AnyPrinter()
{
    try {
        return !Printer().Printers().isEmpty();
    } catch (...) {
        return false;
    }
}

void SetFontPoints(int points)
{
    TPrintModeSettings& s = PrintModeSettings();
    g_fontPoints = std::max(1, points);
    // The job's PixelsPerInch, set by PrepareGraphicTextPrint, wins over asking the printer.
    const int dpi = s.PixelsPerInch > 0 ? s.PixelsPerInch : PrinterDpi();
    // Pixel size is points times dpi over 72, rounded: 11 points at 600 dpi give 91.67, so 92.
    // Stretch and spacing go back to normal, undoing FitPrinterFontToLineHeight.
    s.Font.setPixelSize(std::max(1, int(std::lround(g_fontPoints * dpi / 72.0))));
    s.Font.setStretch(QFont::Unstretched);
    s.Font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
}

// The printer canvas takes the font while a job prints.
void ApplyFont()
{
    try {
        TPrinter& printer = Printer();
        if (printer.Printing())
            printer.Canvas()->setFont(PrintModeSettings().Font);
    } catch (...) {
        // no canvas: the font applies to the next job
    }
}

int TextHeight()
{
    return QFontMetrics(PrintModeSettings().Font).height();
}

int CharWidth()
{
    const TPrintModeSettings& s = PrintModeSettings();
    return QFontMetrics(s.Font).horizontalAdvance(s.MeasuringChar);
}

// Holds the canvas font at the size of a pitch code for a measurement.
class TFontAtCode
{
public:
    // Code 0 measures with the font as it is. Otherwise the absolute code is the point size, and
    // pitches 12, 17 and 20 are fitted to the 10 cpi height when that option is on. The destructor
    // puts the font and points back.
    explicit TFontAtCode(int code) : m_font(PrintModeSettings().Font), m_points(g_fontPoints)
    {
        if (code == 0)
            return;
        SetFontPoints(std::abs(code));
        if (PrintModeSettings().FitTo10Cpi && (code == Pitch12 || code == Pitch17 || code == Pitch20))
            FitPrinterFontToLineHeight();
    }
    ~TFontAtCode()
    {
        PrintModeSettings().Font = m_font;
        g_fontPoints = m_points;
    }

private:
    QFont m_font;
    int m_points;
};

void WriteSequence(base::TTextFile& file, const QByteArray& sequence)
{
    // Flush runs even when the mode drops the sequence.
    const QByteArray bytes = PrinterEscapeForMode(sequence);
    if (!bytes.isEmpty())
        file.Write(bytes);
    file.Flush();
}

int PageHeightPixels()
{
    try {
        return Printer().PageHeight();
    } catch (...) {
        return 0;
    }
}

int PageWidthPixels()
{
    try {
        return Printer().PageWidth();
    } catch (...) {
        return 0;
    }
}

// The disk output of a job: written aside, renamed over the target at close.
std::map<const base::TTextFile*, std::unique_ptr<base::TReplacingFile>>& DiskOutputs()
{
    static std::map<const base::TTextFile*, std::unique_ptr<base::TReplacingFile>> outputs;
    return outputs;
}

int DiskOutputClose(base::TTextFile& file)
{
    const int closed = base::TextFileClose(file);
    // The aside file is committed only after a successful close.
    return closed != platform::ErrOk ? closed : CommitDiskOutput(file);
}

// Opens the disk file of kind 'D' through a file written aside; the old file
// stays until the new one is complete.
void OpenDiskOutput(base::TTextFile& file, const QString& target, bool append)
{
    auto output = std::make_unique<base::TReplacingFile>(target);
    if (!output->Open())
        base::RaiseInOutError(platform::ErrAccessDenied, target);
    // When appending, the old file's bytes are copied into the aside file first, so the target
    // stays whole until the commit.
    if (append && platform::PathExists(target)) {
        QFile old(platform::ResolvePath(target));
        if (!platform::OpenQFileByRule(old, QIODevice::ReadOnly) || output->Device().write(old.readAll()) != old.size())
            base::RaiseInOutError(platform::ErrReadFault, target);
    }
    // The aside file's own device is closed and the text file reopens its path in append mode,
    // keeping the copied content ahead of the job's output.
    output->CloseDevice();
    file.Assign(output->TemporaryPath());
    file.Append();
    file.closeFunc = DiskOutputClose;
    // Keyed by the text file's address; DiskOutputClose commits the entry when that file closes.
    DiskOutputs()[&file] = std::move(output);
}

TPrintModeDialog& RegisteredDialog()
{
    static TPrintModeDialog dialog;
    return dialog;
}

} // namespace

TPrintModeSettings& PrintModeSettings()
{
    static TPrintModeSettings settings;
    return settings;
}

QByteArray* EscapeTable()
{
    static QByteArray table[9]; // entries 1 to 8
    return table;
}

void LoadPrinterEscapes()
{
    using base::PrinterSequence;
    QByteArray* t = EscapeTable();
    // Each entry is cut to 80 bytes. Entries 1 to 4 are what SetPitch sends for pitch 12 on and
    // off and pitch 17 on and off, 5 the text-mode page sequence, 6 a plain form feed, and 7 and 8
    // pitch 20 on and off. Index 0 is unused.
    t[1] = PrinterSequence[3].left(80);
    t[2] = PrinterSequence[4].left(80);
    t[3] = PrinterSequence[1].left(80);
    t[4] = PrinterSequence[2].left(80);
    t[5] = PrinterSequence[8].left(80);
    t[6] = QByteArray(1, '\f');
    t[7] = base::PrinterSequence2Copy.left(80);
    t[8] = base::PrinterSequence3Copy.left(80);
}

TEscapeHit FindEscapeInText(QByteArrayView buffer, qsizetype end, qsizetype start)
{
    // Both bounds are clamped, end to 0..size and start to 0..end; offsets are counted from start.
    // The earliest match wins, and on a tie the lower entry, since only a strictly earlier
    // position replaces it. With no match, before is the range's length.
    end = std::clamp<qsizetype>(end, 0, buffer.size());
    start = std::clamp<qsizetype>(start, 0, end);
    const QByteArrayView range = buffer.sliced(start, end - start);
    TEscapeHit hit;
    hit.before = range.size();
    qsizetype best = -1;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray& sequence = EscapeTable()[n];
        if (sequence.isEmpty())
            continue;
        const qsizetype at = range.indexOf(sequence);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            hit.number = n;
            hit.before = at;
        }
    }
    return hit;
}

qsizetype FindPageBreak(QByteArrayView buffer, int* length)
{
    // Entry 5 is searched first and wins even when a form feed comes earlier.
    for (const int n : {5, 6}) {
        const QByteArray& sequence = EscapeTable()[n];
        if (sequence.isEmpty())
            continue;
        const qsizetype at = buffer.indexOf(sequence);
        if (at >= 0) {
            if (length)
                *length = int(sequence.size());
            // One past the match, so 0 can mean no break: "ab\f" with only entry 6 gives 3 and
            // length 1.
            return at + 1;
        }
    }
    if (length)
        *length = 0;
    return 0;
}

QByteArray PrinterEscapeForMode(const QByteArray& sequence)
{
    // For a viewer or disk, a sequence holding a NUL byte is dropped whole.
    if (PrintModeSettings().ToViewerOrDisk && sequence.contains('\0'))
        return QByteArray();
    return sequence;
}

void SetPitch(base::TTextFile& file, int code, bool on)
{
    if (code == 0)
        return;
    TPrintModeSettings& s = PrintModeSettings();
    using base::PrinterSequence;
    if (s.GraphicMode) {
        // In graphic mode a code becomes a font size. A positive code is the point size. A
        // negative code gives its absolute value only for Pitch12, Pitch17 or Pitch20 being
        // switched on; any other negative code, and every switch-off, gives 11 points.
        int size = code;
        if (code < 0) {
            const bool condensed = code == Pitch12 || code == Pitch17 || code == Pitch20;
            size = condensed && on ? std::abs(code) : 11;
        }
        SetFontPoints(size);
        if (s.FitTo10Cpi && on && (code == Pitch12 || code == Pitch17 || code == Pitch20))
            FitPrinterFontToLineHeight();
        ApplyFont();
        return;
    }
    // Outside graphic mode, nothing is written unless text mode is on.
    if (!s.TextMode)
        return;
    switch (code) {
    case Pitch10:
        // Pitch 10 writes the pitch 17 off and pitch 12 off sequences in turn, twice over.
        for (const int i : {2, 4, 2, 4})
            WriteSequence(file, PrinterSequence[i]);
        break;
    case Pitch12:
        WriteSequence(file, PrinterSequence[on ? 3 : 4]);
        break;
    case Pitch17:
        WriteSequence(file, PrinterSequence[on ? 1 : 2]);
        break;
    case Pitch20:
        WriteSequence(file, on ? base::PrinterSequence2Copy : base::PrinterSequence3Copy);
        break;
    default:
        break;
    }
}

void PrintPitch12On(base::TTextFile& file) { SetPitch(file, Pitch12, true); }
void PrintPitch12Off(base::TTextFile& file) { SetPitch(file, Pitch12, false); }
void PrintPitch17On(base::TTextFile& file) { SetPitch(file, Pitch17, true); }
void PrintPitch17Off(base::TTextFile& file) { SetPitch(file, Pitch17, false); }
void PrintPitch20On(base::TTextFile& file) { SetPitch(file, Pitch20, true); }
void PrintPitch20Off(base::TTextFile& file) { SetPitch(file, Pitch20, false); }
void PrintPitchChosenOn(base::TTextFile& file) { SetPitch(file, PrintModeSettings().Pitch, true); }
void PrintPitchChosenOff(base::TTextFile& file) { SetPitch(file, PrintModeSettings().Pitch, false); }

void SendStartSequence(base::TTextFile& file)
{
    if (TextOutput())
        WriteSequence(file, base::PrinterSequence[0]);
}

void PrintFormFeed(base::TTextFile& file, bool anotherPage)
{
    // Text output writes the page sequence whether or not another page follows.
    if (TextOutput()) {
        WriteSequence(file, base::PrinterSequence[8]);
        return;
    }
    // A new page has its own painter, so the font is applied again and the text position goes back
    // to the top.
    if (Graphic() && anotherPage) {
        Printer().NewPage();
        ApplyFont();
        ResetTextPageTop(file);
    }
}

void ResetTextPageTop(base::TTextFile& file)
{
    if (Graphic())
        SetPrnTextPosition(file, QPoint(0, 0));
}

// ---- graphic text printing -------------------------------------------------------------

void PrepareGraphicTextPrint()
{
    if (!AnyPrinter())
        return;
    TPrintModeSettings& s = PrintModeSettings();
    // When no device can be made on a version code above 9, the usable flag is cleared in the
    // shared settings and stays so for later calls.
    if (s.GraphicPrinterUsable && base::GetWindowsVersionCode() > 9 && !Printer().HandleAvailable())
        s.GraphicPrinterUsable = false;
    if (!s.GraphicPrinterUsable)
        return;
    // The resolution is set before SetFontPoints so sizes are in printer pixels. Height10Cpi,
    // taken at 11 points, is the height FitPrinterFontToLineHeight later matches.
    s.PixelsPerInch = PrinterDpi();
    s.Font = QFont(QStringLiteral("Courier New"));
    s.Font.setStyleHint(QFont::TypeWriter);
    s.Font.setFixedPitch(true);
    SetFontPoints(11);
    s.LineHeight = TextHeight() + 2;
    s.PageLines = PrinterLinesPerPageDefault();
    s.Height10Cpi = TextHeight();
    try {
        TPrinter& printer = Printer();
        if (printer.Printing()) {
            QPainter* canvas = printer.Canvas();
            canvas->setFont(s.Font);
            canvas->setPen(Qt::black);
            canvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        }
    } catch (...) {
        // the canvas takes the font when the job starts
    }
}

bool CanPrintTextGraphically()
{
    return PrintModeSettings().GraphicPrinterUsable && AnyPrinter();
}

void FitPrinterFontToLineHeight()
{
    TPrintModeSettings& s = PrintModeSettings();
    if (!s.FitTo10Cpi || s.Height10Cpi <= 0)
        return;
    const int height = TextHeight();
    if (height == s.Height10Cpi || height <= 0)
        return;
    // The target width: the unfitted font's average width, less 2 pixels when above 2.
    int w = QFontMetrics(s.Font).averageCharWidth();
    if (w > 2)
        w -= 2;
    // Scaled by target height over current height: 80 pixels giving height 70 against a target of
    // 105 becomes 120.
    s.Font.setPixelSize(std::max(1, int(std::lround(double(s.Font.pixelSize()) * s.Height10Cpi / height))));
    // heights do not scale exactly with the size: step to the size of that height
    for (int step = 0; step < 8 && TextHeight() != s.Height10Cpi; ++step) {
        const int size = s.Font.pixelSize() + (TextHeight() < s.Height10Cpi ? 1 : -1);
        if (size < 1)
            break;
        s.Font.setPixelSize(size);
    }
    // Stretch is the target width over the new average in percent: 48 against 40 gives 120, kept
    // within 1-4000.
    const int average = QFontMetrics(s.Font).averageCharWidth();
    if (average > 0 && average != w)
        s.Font.setStretch(std::clamp(int(std::lround(100.0 * w / average)), 1, 4000));
}

int PrinterLineHeightAt(int code)
{
    TFontAtCode font(code);
    // The 2 extra pixels are the same line gap PrepareGraphicTextPrint adds to LineHeight.
    return TextHeight() + 2;
}

int PrinterLinesPerPage(int top, int code)
{
    TFontAtCode font(code);
    const int step = TextHeight() + 2;
    // The lines that fit below top, less one: height 6000, top 0 and step 94 give 63 - 1 = 62. A
    // step of 0 or less gives 0.
    return step > 0 ? (PageHeightPixels() - top) / step - 1 : 0;
}

int PrinterLinesPerPageDefault()
{
    return PrinterLinesPerPage(0, 0);
}

int PrinterLinesPerPageAt(int code)
{
    return PrinterLinesPerPage(0, code);
}

int PrinterLinesLeft(base::TTextFile& file, int code)
{
    // Outside graphic mode no lines are counted, so 0.
    return Graphic() ? PrinterLinesPerPage(PrnTextPosition(file).y(), code) : 0;
}

int PrinterCharsPerLine(int code)
{
    // Without a usable graphic printer the width is a fixed 400 characters.
    if (!CanPrintTextGraphically())
        return CharsPerLineWithoutPrinter;
    TFontAtCode font(code);
    const int width = CharWidth();
    return width > 0 ? PageWidthPixels() / width : CharsPerLineWithoutPrinter;
}

void MeasureTextCell(base::TTextFile& file, int code, int row, int column)
{
    if (!Graphic())
        return;
    TFontAtCode font(code);
    // Rows and columns count from 1: row 1, column 3 with 50-pixel characters gives (100, 0).
    const int x = (column - 1) * CharWidth();
    const int y = (row - 1) * (TextHeight() + 2);
    SetPrnTextPosition(file, QPoint(x, y));
}

void SavePrinterFont()
{
    g_savedFont = PrintModeSettings().Font;
    g_savedPoints = g_fontPoints;
}

void RestorePrinterFont()
{
    PrintModeSettings().Font = g_savedFont;
    g_fontPoints = g_savedPoints;
    ApplyFont();
}

int AskEndPrint(base::TTextFile& file, bool ask)
{
    // Asks only for an open file with the ask-at-end flag whose name is a port name.
    if (!file.IsOpen() || !(file.device.flags & base::DevAskEndPrint) || !base::IsPortFileName(file.Name()))
        return 0;
    // The fourth character less one is the port index: "LPT2" gives 1. A ready port returns 0
    // without a question.
    if (base::CheckLptReady(file.Name().at(3).digitValue() - 1))
        return 0;
    QChar answer = QLatin1Char('N');
    if (ask)
        ui::PromptChoiceLetters(QStringLiteral("Ukončit tisk?"), QStringLiteral("AN"), answer);
    else
        answer = QLatin1Char('A');
    // 'A' returns 1, and the runner gives up. Any other letter returns -1, and the runner closes
    // and reopens the port. Without asking, 'A' is assumed.
    return answer.toUpper() == QLatin1Char('A') ? 1 : -1;
}

void FillPrinterPortLists(QStringList& printers, QStringList& ports)
{
    printers.clear();
    ports.clear();
    // Always 18 ports: LPT1-LPT9, then COM1-COM9.
    for (const char* kind : {"LPT", "COM"})
        for (int n = 1; n <= 9; ++n)
            ports << QString::fromLatin1(kind) + QString::number(n);
    if (PrintModeSettings().GraphicPrinterUsable) {
        try {
            Printer().Refresh();
            for (QString name : Printer().Printers()) {
                // A name is cut at " on ": "Office on lp0" becomes "Office".
                const qsizetype on = name.indexOf(QLatin1String(" on "));
                if (on >= 0)
                    name.truncate(on);
                printers << name;
            }
        } catch (...) {
            // A printer error leaves no printers, but the ports stay listed.
            printers.clear();
        }
    }
}

void SetPortIndexFromName()
{
    const QString& name = base::PrinterPortName;
    const QChar digit = name.size() >= 4 ? name.at(3) : QChar();
    // "LPT3" gives 2. A shorter name, a non-digit or 0 gives 0.
    base::PrinterPortIndex = digit.isDigit() && digit.digitValue() > 0 ? quint8(digit.digitValue() - 1) : 0;
}

void SelectPrintModePrinter(const QStringList& printers, const QString& printerToSelect)
{
    TPrintModeSettings& s = PrintModeSettings();
    if (!s.SelectNamedPrinter)
        return;
    try {
        TPrinter& printer = Printer();
        // Starts from the remembered printer's position. A printerToSelect equal to an entry of
        // printers (first 80 characters, trimmed, any case) overrides it; both lists are in the
        // printer object's order.
        int index = s.RememberedPrinter.isEmpty() ? -1 : int(printer.Printers().indexOf(s.RememberedPrinter));
        if (!printerToSelect.isEmpty()) {
            const QString wanted = printerToSelect.trimmed().toUpper();
            for (int i = 0; i < printers.size(); ++i)
                if (printers.at(i).left(80).trimmed().toUpper() == wanted) {
                    index = i;
                    break;
                }
        }
        // The index is -1 when neither name is found.
        printer.SetPrinterIndex(index);
    } catch (...) {
        // no such printer: the description finds none
    }
}

bool PrintModePrinterUsable(int copies)
{
    try {
        TPrinter& printer = Printer();
        if (printer.PrinterIndex() < 0 || !printer.HandleAvailable())
            return false;
        // The copies go to the device only when it reports pcCopies; otherwise 1.
        printer.SetCopies((printer.Capabilities() & pcCopies) ? copies : 1);
        return true;
    } catch (...) {
        return false;
    }
}

void RememberPrintModePrinter()
{
    TPrintModeSettings& s = PrintModeSettings();
    s.SelectNamedPrinter = true;
    try {
        TPrinter& printer = Printer();
        const int index = printer.PrinterIndex();
        // Keeps the selected entry's queue name; cleared when nothing is selected or the printer
        // raises.
        s.RememberedPrinter = index >= 0 ? printer.Device(index).Device : QString();
    } catch (...) {
        s.RememberedPrinter.clear();
    }
}

// ---- the choice ----------------------------------------------------------------------

bool TPrintModeChoice::Chose(TPrintOutput output) const
{
    if (Output != output)
        return false;
    // An output counts only when it is the one chosen and its button is enabled; the printer needs
    // OutputsEnabled alone.
    switch (output) {
    case TPrintOutput::Viewer: return OutputsEnabled && ViewerEnabled;
    case TPrintOutput::Disk: return OutputsEnabled && DiskEnabled;
    case TPrintOutput::Pdf: return OutputsEnabled && PdfEnabled;
    default: return OutputsEnabled;
    }
}

void TPrintModeChoice::UpdateFitEnabled()
{
    // Fitting is offered for PDF, and for graphic printer output when the pitch may be chosen.
    FitEnabled = Output == TPrintOutput::Pdf || (Graphic && Output == TPrintOutput::Printer && PitchEnabled);
}

TPrintModeChoice PrintModeChoiceFor(const TPrintModeRequest& request, QChar kind, int pitch)
{
    const TPrintModeSettings& s = PrintModeSettings();
    TPrintModeChoice c;
    c.TextModeFlag = request.textMode;
    c.PrinterToSelect = request.printerName;
    // A pitch above 500 marks a fixed pitch: 1000 gives a disabled pitch, then 0, then Pitch10.
    // Exactly 500 is neither shifted nor enabled.
    c.PitchEnabled = pitch < 500;
    if (pitch > 500)
        pitch -= 1000;
    if (pitch == 0)
        pitch = Pitch10;
    // a size that is no pitch code keeps the choice of the last job
    c.Pitch = pitch == Pitch10 || pitch == Pitch12 || pitch == Pitch17 || pitch == Pitch20 ? pitch
              : s.Pitch == Pitch12 || s.Pitch == Pitch17 || s.Pitch == Pitch20 ? s.Pitch
                                                                                : Pitch10;
    c.FitTo10Cpi = s.FitTo10Cpi;
    c.Graphic = s.GraphicMode;
    c.GraphicEnabled = CanPrintTextGraphically();

    const bool hasListing = !request.listingFile.isEmpty();
    const bool hasDisk = !request.diskFile.isEmpty();
    // The viewer is shown with a listing or when there is no disk file, but enabled only with a
    // listing.
    c.ViewerVisible = hasListing || !hasDisk;
    c.DiskEnabled = c.DiskVisible = hasDisk;
    // 'D' is disk, 'A' the printer, any other letter the viewer.
    c.Output = kind == QLatin1Char('D')   ? TPrintOutput::Disk
               : kind != QLatin1Char('A') ? TPrintOutput::Viewer
                                          : TPrintOutput::Printer;
    // An available requested PDF locks the outputs and hides graphic choice.
    if (request.pdfRequested && PdfOutputAvailable()) {
        c.Output = TPrintOutput::Pdf;
        c.OutputsEnabled = false;
        c.PdfButtonVisible = false;
        c.Title = QStringLiteral("Export do PDF souboru");
        c.GraphicEnabled = false;
    }
    c.ViewerEnabled = hasListing;
    c.PdfEnabled = hasListing;
    if (!c.PdfEnabled)
        c.PdfButtonVisible = false;
    // 0 counts as 8, and only 7, 8 and 9 are kept; anything else becomes 8.
    const quint8 codePage = base::PrinterCodePage == 0 ? 8 : base::PrinterCodePage;
    c.CodePage = codePage == 9 || codePage == 7 ? codePage : 8;
    c.UpdateFitEnabled();
    return c;
}

void ApplyPrintModeChoice(TPrintModeChoice& c)
{
    QStringList printers, ports;
    FillPrinterPortLists(printers, ports);
    // A printer that cannot be used turns graphic off both in this choice and in the shared
    // settings.
    if (c.Graphic) {
        SelectPrintModePrinter(printers, c.PrinterToSelect);
        if (PrintModePrinterUsable(PrintModeSettings().Copies)) {
            const int index = Printer().PrinterIndex();
            c.ChosenPrinterName = index >= 0 && index < printers.size() ? printers.at(index) : QString();
        } else {
            PrintModeSettings().GraphicPrinterUsable = false;
            c.Graphic = false;
            c.GraphicEnabled = false;
        }
    }
    // RememberPrintModePrinter sets SelectNamedPrinter again and records the current printer, so
    // the next selection starts from it.
    PrintModeSettings().SelectNamedPrinter = false;
    c.UpdateFitEnabled();
    RememberPrintModePrinter();
}

void SetPrintModeDialog(TPrintModeDialog dialog)
{
    RegisteredDialog() = std::move(dialog);
}

// ---- the runner --------------------------------------------------------------------

int ComputeJobLines(base::TTextFile& file, int requestedLines)
{
    const TPrintModeSettings& s = PrintModeSettings();
    // The lines kept free: page lines less the requested count, or the configured entry lines in
    // graphic mode when that value is not 2147483647.
    qint64 reserve = qint64(s.PageLines) - requestedLines;
    if (s.GraphicMode && base::PrinterEntryLines != 2147483647)
        reserve = base::PrinterEntryLines;
    if (reserve > 0 && s.Pitch != Pitch10) {
        const int height = PrinterLineHeightAt(s.Pitch);
        // Converted from the default line height to the pitch's: 2 lines, LineHeight 94 and pitch
        // height 60 give ceil(3.13) = 4.
        if (height > 0)
            reserve = qint64(std::ceil(double(reserve) * s.LineHeight / height));
    }
    const qint64 lines = PrinterLinesLeft(file, s.Pitch);
    const qint64 result = reserve > 0 ? lines - reserve : lines;
    // Outside graphic mode PrinterLinesLeft is 0, so the result clamps to 1.
    return int(std::clamp<qint64>(result, 1, 1000000));
}

int RunPrintModeDialog(base::TTextFile& file, const TPrintModeRequest& request, QChar& kind, int& linesPerPage,
                       int& pitch)
{
    TPrintModeSettings& s = PrintModeSettings();
    TPrinter& printer = Printer();
    // The folder current on entry is put back on the PDF and canvas paths.
    const QString oldFolder = QDir::currentPath();
    const auto restoreFolder = [&] { QDir::setCurrent(oldFolder); };

    // 1. the job's copies of the settings it may change
    printer.Title = QGuiApplication::applicationDisplayName();
    // Marked saved so RestorePrintMode brings these values back once.
    s.SavedCodePage = base::PrinterCodePage;
    s.SavedPageLines = base::PrinterPageLines;
    s.SavedFit = s.FitTo10Cpi;
    s.Saved = true;
    PrepareGraphicTextPrint();
    // The configured page lines override the caller's count, and requestedLines is taken after
    // that.
    if (base::PrinterPageLines != 0)
        linesPerPage = base::PrinterPageLines;
    kind = kind.toUpper();
    const int requestedLines = linesPerPage;

    // 2.
    s.PdfOutput = request.pdfRequested;
    s.TextMode = true;
    s.ToViewerOrDisk = kind != QLatin1Char('A');
    s.DirectPrintMode = false;
    // Graphic is used only when proposed and possible.
    s.GraphicMode = request.graphicProposal && CanPrintTextGraphically();

    // 3.-8. what the dialog offers
    TPrintModeChoice choice = PrintModeChoiceFor(request, kind, pitch);

    // 9.
    if (request.showDialog) {
        const TPrintModeDialog& dialog = RegisteredDialog();
        // With no dialog registered, or a cancelled one, the runner returns 2 and opens nothing.
        if (!dialog || !dialog(choice)) {
            QCoreApplication::processEvents();
            return 2;
        }
    } else {
        ApplyPrintModeChoice(choice);
    }

    // 10.
    const bool pdfOption = choice.Chose(TPrintOutput::Pdf);
    // kind follows what is chosen and enabled: 'N' without a listing leaves the viewer disabled,
    // so it becomes 'A'.
    if (choice.Chose(TPrintOutput::Viewer))
        kind = QLatin1Char('N');
    else if (choice.Chose(TPrintOutput::Disk))
        kind = QLatin1Char('D');
    else
        kind = QLatin1Char('A');
    s.PdfOutput = request.pdfRequested || pdfOption;
    s.ToViewerOrDisk = kind != QLatin1Char('A');
    // PDF output always draws, so it forces graphic mode.
    s.GraphicMode = choice.GraphicChosen() || s.PdfOutput;
    base::CfgGraphicPrinting = s.GraphicMode;
    // without the dialog the caller's code page stands (its text may be encoded already)
    if (request.showDialog && !choice.Graphic && kind == QLatin1Char('A') && !s.PdfOutput)
        base::PrinterCodePage = quint8(choice.CodePage);
    pitch = choice.Pitch;
    s.Pitch = pitch;
    s.FitTo10Cpi = choice.FitEnabled && choice.FitTo10Cpi;
    QString outputName;
    // Graphic mode stays only for printer output; the viewer and disk get text.
    if (kind == QLatin1Char('A'))
        outputName = base::PrinterPortName;
    else
        s.GraphicMode = false;
    if (s.GraphicMode && !s.PdfOutput)
        AddCurrentPrinterToDirectList();
    SetDirectPrintMode();

    // 11. PDF
    if (s.PdfOutput) {
        QString target = request.pdfFile;
        // PDF needs a dialog or a file name, PDF support, graphic and not direct printing, printer
        // output, and, when requested, the PDF option chosen. A dialog then also asks for the file
        // name (up to 255 characters).
        bool ok = (request.showDialog || !request.pdfFile.isEmpty()) && PdfOutputAvailable() && s.GraphicMode
                  && !s.DirectPrintMode && !s.ToViewerOrDisk && (!request.pdfRequested || pdfOption);
        if (ok && request.showDialog)
            ok = ui::AskExportFileName(target, 255, QString(), QStringLiteral("RGrPrint"), QStringLiteral("PDF"), true);
        if (ok) {
            try {
                // Only orientation 0 (portrait) or 1 (landscape) is applied; -1 leaves the
                // printer's setting.
                printer.SetPrinterIndex(FindPdfPrinter());
                if (request.orientation == 0 || request.orientation == 1)
                    printer.SetOrientation(request.orientation == 1 ? TPrinterOrientation::poLandscape
                                                                    : TPrinterOrientation::poPortrait);
                AssignPrnToPdf(file, target, request.interactive, true);
                file.Rewrite();
                // Runs again after Rewrite so the font is sized and set on the canvas of the job
                // now printing, before the page top and line count are taken.
                PrepareGraphicTextPrint();
                ResetTextPageTop(file);
                linesPerPage = ComputeJobLines(file, requestedLines);
            } catch (...) {
                base::ShowExceptionMessage(QStringLiteral("Nelze otevřít tiskárnu ") + target, nullptr,
                                           std::current_exception(), false);
                ok = false;
            }
        }
        restoreFolder();
        QCoreApplication::processEvents();
        // 1 when the PDF job is open, 2 otherwise, with any error already shown.
        return ok ? 1 : 2;
    }

    // 12. the printer canvas
    if (s.GraphicMode && !s.DirectPrintMode) {
        int result = 1;
        try {
            if (request.orientation == 0 || request.orientation == 1)
                printer.SetOrientation(request.orientation == 1 ? TPrinterOrientation::poLandscape
                                                                : TPrinterOrientation::poPortrait);
            AssignPrn(file);
            file.Rewrite();
            PrepareGraphicTextPrint();
            ResetTextPageTop(file);
            linesPerPage = ComputeJobLines(file, requestedLines);
        } catch (...) {
            base::ShowExceptionMessage(QStringLiteral("Nelze otevřít tiskárnu ") + choice.ChosenPrinterName, nullptr,
                                       std::current_exception(), false);
            result = 2;
        }
        restoreFolder();
        QCoreApplication::processEvents();
        return result;
    }

    // 13. a port, a file or a raw job
    const bool direct = s.DirectPrintMode;
    s.GraphicMode = false;
    // Disk output is refused without a name, or when the file exists and CheckReplaceable returns
    // nonzero.
    if (kind == QLatin1Char('D')
        && (request.diskFile.isEmpty()
            || (platform::PathExists(request.diskFile) && base::CheckReplaceable(request.diskFile) != 0))) {
        QCoreApplication::processEvents();
        return 2;
    }
    if (kind != QLatin1Char('A')) {
        outputName = kind == QLatin1Char('N') ? request.listingFile : request.diskFile;
        s.TextMode = request.textMode;
        const QChar letter = request.codePageLetter.toUpper();
        // 'K' gives code page 7, 'L' gives 8, and anything else 0.
        base::PrinterCodePage = letter == QLatin1Char('K') ? 7 : letter == QLatin1Char('L') ? 8 : 0;
    }
    if (direct)
        outputName = choice.ChosenPrinterName;
    // Repeats only when AskEndPrint returns -1.
    for (;;) {
        try {
            if (direct) {
                AssignRawPrinter(file, choice.ChosenPrinterName);
                file.Rewrite();
            } else if (kind == QLatin1Char('D')) {
                OpenDiskOutput(file, outputName, request.append);
            } else {
                file.Assign(outputName);
                if (request.append && platform::PathExists(outputName))
                    file.Append();
                else
                    file.Rewrite();
            }
            DirectPrintLogo(file, 0);
            base::AssignPrinterDevice(file);
        } catch (...) {
            base::ShowExceptionMessage(QStringLiteral("Nelze otevřít tiskárnu ") + outputName, nullptr,
                                       std::current_exception(), false);
            DiskOutputs().erase(&file); // a disk output that failed never replaces the old file
            if (file.IsOpen()) {
                try {
                    file.Close();
                } catch (...) {
                }
            }
            QCoreApplication::processEvents();
            return 2;
        }
        const int ask = AskEndPrint(file, true);
        if (ask != 0) {
            try {
                file.Close();
            } catch (...) {
            }
            if (ask == 1) {
                QCoreApplication::processEvents();
                return 2;
            }
            continue;
        }
        try {
            SendStartSequence(file);
        } catch (...) {
            // a start sequence that does not go out does not stop the job
        }
        QCoreApplication::processEvents();
        return 1;
    }
}

int RunPrintModeSimple(base::TTextFile& file, const QString& listingFile, const QString& printerName, bool append,
                       bool showDialog, bool graphicProposal, bool textMode, QChar codePageLetter, QChar& kind,
                       int& linesPerPage, int& pitch)
{
    TPrintModeRequest request;
    request.listingFile = listingFile;
    // Orientation -1 leaves the printer's orientation as it is.
    request.orientation = -1;
    request.interactive = true;
    request.append = append;
    request.showDialog = showDialog;
    request.graphicProposal = graphicProposal;
    request.textMode = textMode;
    request.codePageLetter = codePageLetter;
    request.printerName = printerName;
    return RunPrintModeDialog(file, request, kind, linesPerPage, pitch);
}

int RunTestPagePrintMode(base::TTextFile& file, int& linesPerPage)
{
    // A test page goes to the printer without a dialog, in text mode, graphic when the
    // configuration prints graphically.
    QChar kind = QLatin1Char('A');
    int pitch = Pitch10;
    return RunPrintModeSimple(file, QString(), QString(), false, false, base::CfgGraphicPrinting, true, QChar(), kind,
                              linesPerPage, pitch);
}

void RestorePrintMode()
{
    TPrintModeSettings& s = PrintModeSettings();
    // Restores once per save; later calls do nothing.
    if (!s.Saved)
        return;
    base::PrinterCodePage = s.SavedCodePage;
    base::PrinterPageLines = s.SavedPageLines;
    s.FitTo10Cpi = s.SavedFit;
    s.Saved = false;
}

int CommitDiskOutput(base::TTextFile& file)
{
    auto it = DiskOutputs().find(&file);
    if (it == DiskOutputs().end())
        return platform::ErrOk;
    // The entry is removed whatever Commit returns; a failed commit reports ErrAccessDenied, and a
    // file without an entry reports success.
    std::unique_ptr<base::TReplacingFile> output = std::move(it->second);
    DiskOutputs().erase(it);
    return output->Commit() ? platform::ErrOk : platform::ErrAccessDenied;
}

} // namespace report
