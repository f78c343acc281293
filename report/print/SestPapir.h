// The page settings of the report being run or printed (1/100 inch), the
// measurements of the report printer, the choice of the report printer, and
// the list of named paper formats with the user's own in "SestDLL.ini".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace report {

// ---- Page settings (one set per process) ------------------------------------

extern bool PrinterAvailable;
extern int SheetWidth;
extern int SheetHeight;
extern int Orientation; // 0 portrait, 1 landscape
extern bool OrientationChangeable;
extern int LeftMargin;
extern int RightMargin;
extern int TopMargin;
extern int BottomMargin;
extern int HorizontalPrintShift;
extern int VerticalPrintShift;
// The programs' names of the print shift (the notice editor's offsets).
inline int& ReportPrintOffsetX = HorizontalPrintShift;
inline int& ReportPrintOffsetY = VerticalPrintShift;
extern int FirstPageOffset;
// The font names known to the report engine; filled on first use.
QStringList& FontNames();
// The names templates use, offered whatever stands in for them on this system.
const QStringList& TemplateFontNames();
void FillFontNames(QStringList& list);
// Back to the start values (A4 portrait, margins 50/50/70/70).
void ResetPageSettings();

int PaperWidth();
int PaperHeight();
int PrintableWidth();
int PrintableHeight();

// ---- Measurements of the report printer (device pixels) -------------------------

int PrinterPixelsPerInchX();
int PrinterPixelsPerInchY();
int PrinterOffsetX();
int PrinterOffsetY();
int PrinterPhysicalWidth();
int PrinterPhysicalHeight();
int PrinterOrientation();
int LessPrinterOffsetX(int x);
int LessPrinterOffsetY(int y);

// The unprintable border of each side of the current printer in 1/100 inch.
struct TPrinterBorders {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TPrinterBorders PrinterBorders();

// ---- Printer choice ---------------------------------------------------------------

void SetPrinterOrientation(int orientation);
// -1 the printer object's current printer; below -1 nothing changes.
void SelectReportPrinter(int index);
// Selects a printer (the default for an index outside the list) and tells
// whether it takes raw text only.
bool SelectPrinterIsTextOnly(int index, const QString& portText, bool reapply);
void GetPrinterDriverAndPort(int index, QString& device, QString& port);
int PrinterMaxCopies(int index);

bool MarginsFitPrinter(int orientation, int left, int top, int right, int bottom);
void AdjustMarginsToPrinter(int& left, int& top, int& right, int& bottom);

// ---- Paper formats --------------------------------------------------------------------

struct TFormatPapiru {
    QString Name; // at most 31 characters
    int Width = 0;
    int Height = 0;
};

constexpr int FormatNameMax = 31;
constexpr int MaxUserFormats = 1000;
// The largest paper size, in 1/100 inch (a template holds no larger one).
constexpr int MaxPaperSize = 100000;
// A paper size a format may have: 1 to MaxPaperSize each way.
inline bool ValidPaperSize(int width, int height)
{
    return width > 0 && height > 0 && width <= MaxPaperSize && height <= MaxPaperSize;
}
constexpr int BuiltInFormatCount = 17;
inline const QString DefaultReportSettingsFile = QStringLiteral("SestDLL.ini");

// Where a settings file named without a folder lives: the user's
// configuration folder (~/.config/mvquelo/).
QString ReportSettingsPath(const QString& fileName);

class TListFormatu
{
public:
    int Count() const { return int(m_formats.size()); }
    QString Name(int i) const { return m_formats.at(size_t(i)).Name; }
    TFormatPapiru& GetFormat(int i) { return m_formats.at(size_t(i)); }
    int Add(const QString& name, int width, int height);
    void Delete(int i);
    void Clear() { m_formats.clear(); }

    // The 17 built-in formats, then the user's of the file's section
    // "FormatyPapiru"; a missing or unreadable file gives the built-in ones.
    void LoadFromIni(const QString& iniFileName);
    // Writes the user formats; false when the file could not be written.
    bool SaveToIni(const QString& iniFileName) const;
    // The first format within one percent of both sizes, else a new user
    // format "uživ. formát" of exactly these sizes.
    int FindOrAdd(int width, int height);
    // Edits entry i in the paper-format dialog; returns IdOk or IdCancel
    // (IdCancel too when no dialog is registered).
    int EditFormat(int i, bool editable, int unit, const QString& unitName);

private:
    std::vector<TFormatPapiru> m_formats;
};

// The paper-format dialog (registered by the view layer): edits a format,
// returns IdOk or IdCancel.
using TPaperFormatEditor = std::function<int(TFormatPapiru&, bool editable, int unit, const QString& unitName)>;
void SetPaperFormatEditor(TPaperFormatEditor editor);

// The value of a user format as the file holds it: name, width, height.
// The name is written without quotes (only one that begins with a quote is
// enclosed); the reader takes the sizes from the end, so a name with a comma
// comes back whole.
QString FormatValueText(const TFormatPapiru& format);
TFormatPapiru ParseFormatValue(const QString& value);

} // namespace report
