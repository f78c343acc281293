/*
 * Holds the report's page settings as shared globals and measures them against the chosen printer.
 * Sizes and margins are in hundredths of an inch, as the built-in table shows (Letter 8.5 x 11" is
 * 850 x 1100); printer measurements in device pixels are divided down by the resolution.
 * SelectReportPrinter sets PrinterAvailable, which the measuring functions test before asking the
 * printer object, so it should run first; without a printer they fall back to 100 dpi and fixed
 * offsets. TListFormatu keeps the built-in paper formats followed by the user's, reads and writes
 * the user's in an INI file, and edits a format through an installed editor.
 */
#include "report/print/SestPapir.h"

#include "base/RaFormat.h"
#include "base/RaIniFile.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"
#include "platform/RFile.h"
#include "report/print/RPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <map>

namespace report {

// Set by SelectReportPrinter and cleared by ResetPageSettings; when false, every measuring
// function uses its fallback value.
bool PrinterAvailable = false;
// A4 portrait in hundredths of an inch; ResetPageSettings restores these starting values.
int SheetWidth = 826;
int SheetHeight = 1169;
// 1 means landscape and swaps SheetWidth and SheetHeight in PaperWidth and PaperHeight; any other
// value means portrait.
int Orientation = 0;
bool OrientationChangeable = false;
int LeftMargin = 50;
int RightMargin = 50;
int TopMargin = 70;
int BottomMargin = 70;
int HorizontalPrintShift = 0;
int VerticalPrintShift = 0;
int FirstPageOffset = 0;

namespace {

// The most characters NextField keeps in a field; any further ones are read but dropped.
constexpr int FieldMax = 48;
const QString SectionFormats = QStringLiteral("FormatyPapiru");
const QString KeyCount = QStringLiteral("PocetFormatu");
const QString KeyFormat = QStringLiteral("Format");

struct TBuiltInFormat {
    const char* name;
    int width;
    int height;
};

// The first part of the names of 0-4 and 11-16 is translatable; the suffixes are fixed.
const TBuiltInFormat BuiltInFormats[BuiltInFormatCount] = {
    {"Skládaný (8.5 x 12\")", 850, 1200},
    {"Skládaný (15 x 12\")", 1500, 1200},
    {"Letter (8.5 x 11\")", 850, 1100},
    {"Legal (8.5 x 14\")", 850, 1400},
    {"Executive (7.25 x 10.5\")", 725, 1050},
    {"A2 (420 x 594 mm)", 1652, 2338},
    {"A3 (297 x 420 mm)", 1169, 1652},
    {"A4 (210 x 297 mm)", 826, 1169},
    {"A5 (148.5 x 210 mm)", 584, 826},
    {"A6 (105 x 148.5mm)", 413, 584},
    {"B5 (182 x 257 mm)", 716, 1011},
    {"Obálka (162 x 114 mm)", 637, 433},
    {"Obálka (220 x 110 mm)", 866, 433},
    {"Obálka (228 x 162 mm)", 896, 637},
    {"Obálka otoč.(114 x 162 mm)", 433, 637},
    {"Obálka otoč.(110 x 220 mm)", 433, 866},
    {"Obálka otoč.(162 x 228 mm)", 637, 896},
};

// One field of a stored value: a double quote opens a part in which commas
// belong to the field; outside quotes a comma ends it.
QString NextField(QString& rest)
{
    // Quote characters only switch the quoted state and are not kept: for `"A, B",10,20` the field
    // is `A, B` and rest becomes `10,20`. With no comma left, rest becomes empty, so further calls
    // give empty fields.
    QString field;
    bool quoted = false;
    qsizetype i = 0;
    for (; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (c == QLatin1Char(',') && !quoted)
            break;
        if (field.size() < FieldMax)
            field += c;
    }
    rest = i < rest.size() ? rest.mid(i + 1) : QString();
    return field;
}

// Text that is not a whole number reads as 0.
int FieldNumber(const QString& field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A default record, returned when the printer reports no usable resolution.
TPrinterBorders ZeroBorders()
{
    return TPrinterBorders();
}

} // namespace

// ---- Page settings ------------------------------------------------------------------

const QStringList& TemplateFontNames()
{
    // These names are always offered in the font list, even when the system lacks them.
    static const QStringList names = {QStringLiteral("Arial"), QStringLiteral("Courier New"),
                                      QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
                                      QStringLiteral("Verdana")};
    return names;
}

void FillFontNames(QStringList& list)
{
    list.clear();
    // The system's families plus the template names they lack (compared without case), sorted
    // without case. The three "Roman" names are appended after sorting, so they always stay at the
    // end.
    QStringList screen = QFontDatabase::families();
    for (const QString& name : TemplateFontNames())
        if (!screen.contains(name, Qt::CaseInsensitive))
            screen.append(name);
    std::sort(screen.begin(), screen.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list = screen;
    list << QStringLiteral("Roman 10cpi") << QStringLiteral("Roman 12cpi") << QStringLiteral("Roman 17cpi");
}

QStringList& FontNames()
{
    // Filled on first use; the fill always adds at least eight names, so it runs only once.
    static QStringList names;
    if (names.isEmpty())
        FillFontNames(names);
    return names;
}

void ResetPageSettings()
{
    PrinterAvailable = false;
    SheetWidth = 826;
    SheetHeight = 1169;
    Orientation = 0;
    OrientationChangeable = false;
    LeftMargin = RightMargin = 50;
    TopMargin = BottomMargin = 70;
    HorizontalPrintShift = VerticalPrintShift = 0;
    FirstPageOffset = 0;
}

int PaperWidth()
{
    // Landscape swaps the sheet's sides: A4 at Orientation 1 is 1169 wide and 826 high, leaving a
    // printable width of 1169 - 50 - 50 = 1069 with the default margins.
    return Orientation == 1 ? SheetHeight : SheetWidth;
}

int PaperHeight()
{
    return Orientation == 1 ? SheetWidth : SheetHeight;
}

int PrintableWidth()
{
    return PaperWidth() - LeftMargin - RightMargin;
}

int PrintableHeight()
{
    return PaperHeight() - TopMargin - BottomMargin;
}

// ---- Measurements -------------------------------------------------------------------

int PrinterPixelsPerInchX()
{
    // Without a printer the resolution is 100 pixels per inch, so one pixel is one hundredth of an
    // inch, and the offsets fall back to 50 and 72.
    return PrinterAvailable ? Printer().Layout().DpiX : 100;
}

int PrinterPixelsPerInchY()
{
    return PrinterAvailable ? Printer().Layout().DpiY : 100;
}

int PrinterOffsetX()
{
    return PrinterAvailable ? Printer().Layout().Printable.left() : 50;
}

int PrinterOffsetY()
{
    return PrinterAvailable ? Printer().Layout().Printable.top() : 72;
}

int PrinterPhysicalWidth()
{
    return PrinterAvailable ? Printer().Layout().Paper.width() : SheetWidth;
}

int PrinterPhysicalHeight()
{
    return PrinterAvailable ? Printer().Layout().Paper.height() : SheetHeight;
}

int PrinterOrientation()
{
    return PrinterAvailable && Printer().Orientation() == TPrinterOrientation::poLandscape ? 1 : 0;
}

int LessPrinterOffsetX(int x)
{
    const int dpi = PrinterPixelsPerInchX();
    // Subtracts the printer's unprintable left edge, converted from pixels to hundredths of an
    // inch: at 600 dpi an offset of 118 pixels is 118 * 100 / 600 = 19 by integer division.
    return dpi > 0 ? x - PrinterOffsetX() * 100 / dpi : x; // no resolution: no border known
}

int LessPrinterOffsetY(int y)
{
    const int dpi = PrinterPixelsPerInchY();
    return dpi > 0 ? y - PrinterOffsetY() * 100 / dpi : y;
}

TPrinterBorders PrinterBorders()
{
    // Asks the printer object even when PrinterAvailable is false. Each border is the pixel gap
    // between the printable rectangle and the paper, turned into hundredths of an inch. Example:
    // paper 4960 pixels wide at 600 dpi, printable from 100 and 4760 wide, gives a right gap of
    // 100 pixels, which is 100 * 100 / 600 = 16.
    const TPageLayout layout = Printer().Layout();
    if (layout.DpiX <= 0 || layout.DpiY <= 0)
        return ZeroBorders();
    TPrinterBorders b;
    const QRect& p = layout.Printable;
    b.Left = p.left() * 100 / layout.DpiX;
    b.Top = p.top() * 100 / layout.DpiY;
    b.Right = (layout.Paper.width() - p.width() - p.left()) * 100 / layout.DpiX;
    b.Bottom = (layout.Paper.height() - p.height() - p.top()) * 100 / layout.DpiY;
    return b;
}

// ---- Printer choice --------------------------------------------------------------------

void SetPrinterOrientation(int orientation)
{
    // A positive value means landscape, zero or negative means portrait; nothing happens without a
    // printer.
    if (PrinterAvailable)
        Printer().SetOrientation(orientation > 0 ? TPrinterOrientation::poLandscape
                                                 : TPrinterOrientation::poPortrait);
}

void SelectReportPrinter(int index)
{
    // -1 keeps the current printer; any value below it is ignored and changes nothing.
    if (index < -1)
        return;
    try {
        TPrinter& printer = Printer();
        if (!PrinterAvailable)
            printer.FreePrinters();
        const int count = int(printer.Printers().size());
        int real = 0; // the virtual PDF printer is no installed printer
        for (int i = 0; i < count; ++i)
            real += printer.Device(i).Virtual ? 0 : 1;
        if (index == -1)
            index = printer.PrinterIndex();
        // the virtual PDF printer measures its pages like any other once chosen
        const bool pdfChosen = index >= 0 && index < count && printer.Device(index).Virtual;
        if (real == 0 && !pdfChosen) {
            PrinterAvailable = false;
            return;
        }
        // An index outside the list makes PrinterAvailable false, and the printer object's
        // selection changes only when the index differs from it.
        PrinterAvailable = index >= 0 && index < count;
        if (PrinterAvailable && index != printer.PrinterIndex())
            printer.SetPrinterIndex(index);
    } catch (...) {
        PrinterAvailable = false;
    }
}

bool SelectPrinterIsTextOnly(int index, const QString& portText, bool reapply)
{
    TPrinter& printer = Printer();
    // An index outside the list passes -1 to the printer object; whether a printer is selected
    // afterwards is read back from it.
    if (index >= 0 && index < printer.Printers().size()) {
        if (index != printer.PrinterIndex())
            printer.SetPrinterIndex(index);
    } else {
        printer.SetPrinterIndex(-1);
    }
    if (printer.PrinterIndex() < 0)
        return false;
    QString device, driver, port;
    printer.GetPrinter(device, driver, port);
    // The printer is set again only when a port text is given (cut to 32 characters) or reapply
    // asks for it; otherwise its settings are left untouched.
    if (!portText.isEmpty() || reapply)
        printer.SetPrinter(device, driver, portText.isEmpty() ? port : portText.left(32));
    return printer.IsTextOnly();
}

void GetPrinterDriverAndPort(int index, QString& device, QString& port)
{
    // Both outputs are cleared first, so they stay empty when there are no printers or no current
    // one; an index outside the list means the current printer. The outputs are the device name
    // and the port.
    device.clear();
    port.clear();
    TPrinter& printer = Printer();
    const int count = int(printer.Printers().size());
    if (count == 0)
        return;
    if (index < 0 || index >= count)
        index = printer.PrinterIndex();
    if (index < 0)
        return;
    const TPrinterDevice& d = printer.Device(index);
    device = d.Device;
    port = d.Port;
}

// Returns 0 without printers or without a current one, 1 for the virtual PDF printer or when the
// printer object raises, and 9999 for any other printer.
int PrinterMaxCopies(int index)
{
    try {
        TPrinter& printer = Printer();
        const int count = int(printer.Printers().size());
        if (count == 0)
            return 0;
        if (index < 0 || index >= count)
            index = printer.PrinterIndex();
        if (index < 0)
            return 0;
        // the print server makes the copies of every queue; a PDF is one file
        return printer.Device(index).Virtual ? 1 : 9999;
    } catch (...) {
        return 1;
    }
}

bool MarginsFitPrinter(int orientation, int left, int top, int right, int bottom)
{
    // Selects the current printer and, before measuring, sets its orientation and one copy, which
    // stay set afterwards. Without a printer any margins fit; with one, a margin below its border
    // fails, all in hundredths of an inch.
    SelectReportPrinter(-1);
    if (!PrinterAvailable)
        return true;
    SetPrinterOrientation(orientation);
    Printer().SetCopies(1);
    const TPrinterBorders b = PrinterBorders();
    return !(left < b.Left || top < b.Top || right < b.Right || bottom < b.Bottom);
}

void AdjustMarginsToPrinter(int& left, int& top, int& right, int& bottom)
{
    // Raises each margin to at least the printer's border and never lowers one; with no usable
    // resolution the borders are those of the default record.
    const TPrinterBorders b = PrinterBorders();
    left = std::max(left, b.Left);
    top = std::max(top, b.Top);
    right = std::max(right, b.Right);
    bottom = std::max(bottom, b.Bottom);
}

// ---- Paper formats ----------------------------------------------------------------------

QString ReportSettingsPath(const QString& fileName)
{
    // A name containing a slash or a backslash is taken as a path; a bare name goes into the
    // "mvquelo" folder of the user's configuration location.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return platform::ResolvePath(fileName);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mvquelo/")
           + fileName;
}

int TListFormatu::Add(const QString& name, int width, int height)
{
    // Cuts the name to FormatNameMax and returns the new format's index.
    m_formats.push_back({name.left(FormatNameMax), width, height});
    return Count() - 1;
}

void TListFormatu::Delete(int i)
{
    m_formats.erase(m_formats.begin() + i);
}

QString FormatValueText(const TFormatPapiru& format)
{
    QString name = format.Name;
    // without quotes, as the reader takes the sizes from the end; only a name
    // that begins with a quote must be enclosed
    if (name.startsWith(QLatin1Char('"'))) {
        name.replace(QLatin1Char('"'), QLatin1Char('\'')); // a quote would end the quoted name
        // Example: the name `"Big"` is stored as `"'Big'"`, which NextField reads back as `'Big'`.
        name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    return name + QLatin1Char(',') + QString::number(format.Width) + QLatin1Char(',')
           + QString::number(format.Height);
}

TFormatPapiru ParseFormatValue(const QString& value)
{
    QString rest = value;
    TFormatPapiru format;
    // First pass: the name, width and height are the first three fields; a missing or non-numeric
    // size gives 0.
    format.Name = NextField(rest).left(FormatNameMax);
    format.Width = FieldNumber(NextField(rest));
    format.Height = FieldNumber(NextField(rest));
    // a name that is not in quotes may hold commas and quotes: the sizes are
    // the last two fields when they are numbers
    if (!value.startsWith(QLatin1Char('"')) && value.count(QLatin1Char(',')) >= 2) {
        const qsizetype last = value.lastIndexOf(QLatin1Char(','));
        const qsizetype before = value.lastIndexOf(QLatin1Char(','), last - 1);
        bool widthOk = false, heightOk = false;
        const int width = value.mid(before + 1, last - before - 1).trimmed().toInt(&widthOk);
        const int height = value.mid(last + 1).trimmed().toInt(&heightOk);
        if (widthOk && heightOk)
            format = {value.left(before).left(FieldMax).left(FormatNameMax), width, height};
    }
    return format;
}

void TListFormatu::LoadFromIni(const QString& iniFileName)
{
    // The built-in formats are added first, so user formats start at index BuiltInFormatCount, the
    // split SaveToIni relies on.
    for (const TBuiltInFormat& f : BuiltInFormats)
        Add(QString::fromUtf8(f.name), f.width, f.height);
    try {
        const base::TRMemIniFile ini(ReportSettingsPath(iniFileName));
        // The count is clamped to 0..MaxUserFormats. Keys numbered above it are ignored, so stale
        // FormatN keys left by an earlier, longer list have no effect.
        const int count = std::clamp(ini.ReadInteger(SectionFormats, KeyCount, 0), 0, MaxUserFormats);
        // only the entries present are read, in the order of their numbers: a
        // missing one would be a format of no size, which is skipped anyway
        std::map<int, QString> present;
        for (const QString& key : ini.ReadSection(SectionFormats)) {
            if (!key.startsWith(KeyFormat, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const int i = key.mid(KeyFormat.size()).toInt(&ok);
            // Key names match without case, but the number must be written plainly: "Format3" and
            // "format3" count, "Format03" does not. The map orders entries by number and keeps the
            // first key found for each number.
            if (ok && i >= 1 && i <= count && key.mid(KeyFormat.size()) == QString::number(i))
                present.emplace(i, ini.ReadString(SectionFormats, key, QString()));
        }
        for (const auto& [i, value] : present) {
            const TFormatPapiru f = ParseFormatValue(value);
            if (ValidPaperSize(f.Width, f.Height)) // a format without a size cannot be printed on
                Add(f.Name, f.Width, f.Height);
        }
    } catch (...) {
        // an unreadable file leaves the built-in formats
    }
}

bool TListFormatu::SaveToIni(const QString& iniFileName) const
{
    const QString path = ReportSettingsPath(iniFileName);
    try {
        platform::MakeFolder(QFileInfo(path).absolutePath());
        // one read-modify-write under the file's lock: the other keys, other
        // stations' included, and the comments stay as they are
        base::TRIniFile ini(path);
        ini.Batch([&] {
            // Only the user formats are written, numbered from 1: the format at index
            // BuiltInFormatCount + 2 goes under "Format3". Keys above the new count are not
            // removed; LoadFromIni skips them because of the count.
            ini.WriteInteger(SectionFormats, KeyCount, Count() - BuiltInFormatCount);
            for (int i = BuiltInFormatCount; i < Count(); ++i)
                ini.WriteString(SectionFormats, KeyFormat + QString::number(i - BuiltInFormatCount + 1),
                                FormatValueText(m_formats.at(size_t(i))));
        });
        return true;
    } catch (...) {
        // Any exception, whether from making the folder or from the file, gives false.
        return false;
    }
}

int TListFormatu::FindOrAdd(int width, int height)
{
    // The first format in list order (built-ins first) with both sides within 1% matches: 830 x
    // 1170 matches A4's 826 x 1169, since 830 lies between 817.7 and 834.3. Otherwise a user
    // format of exactly that size is added and its index returned.
    for (int i = 0; i < Count(); ++i) {
        const TFormatPapiru& f = m_formats.at(size_t(i));
        if (width >= 0.99 * f.Width && width <= 1.01 * f.Width && height >= 0.99 * f.Height
            && height <= 1.01 * f.Height)
            return i;
    }
    return Add(QStringLiteral("uživ. formát"), width, height);
}

namespace {

// One editor for the whole process; it tests false until SetPaperFormatEditor installs one.
TPaperFormatEditor& Editor()
{
    static TPaperFormatEditor editor;
    return editor;
}

} // namespace

void SetPaperFormatEditor(TPaperFormatEditor editor)
{
    Editor() = std::move(editor);
}

// Without an installed editor the edit counts as cancelled (IdCancel).
int TListFormatu::EditFormat(int i, bool editable, int unit, const QString& unitName)
{
    // the entry's text is the format's name, so both change together on OK
    return Editor() ? Editor()(GetFormat(i), editable, unit, unitName) : platform::IdCancel;
}

} // namespace report
