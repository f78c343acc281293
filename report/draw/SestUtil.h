// Small routines the template reader and writer, the run loop, the output
// pages and the designer share: the template palette, font styles and
// character sets, template fields, picture fitting and drawing, barcode
// drawing at the output's scale, rounding with range checks, the
// designer's units, the text printer's device fonts and a few fixed lists.
#pragma once

#include "report/draw/SestCanm.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace report {

// A range check failed (a value outside its table or outside 32 bits).
class ERangeError : public std::range_error
{
public:
    ERangeError() : std::range_error("Chyba kontroly rozsahu") {}
};

// A Windows colour value: red + 256 x green + 65536 x blue.
using TColor = qint32;
QColor ToQColor(TColor color);
TColor ToTColor(const QColor& color);
// The template's pen styles 0-5 and brush styles 0-7 (others solid).
Qt::PenStyle ToPenStyle(int style);
Qt::BrushStyle ToBrushStyle(int style);
// The rectangle narrowed by a pen of width w (device units).
QRect Narrowed(const QRect& r, int w);

// ---- colours, styles, character sets

constexpr int PaletteSize = 17;
extern const TColor Palette[PaletteSize];
constexpr int CharsetCount = 8;
extern const int Charsets[CharsetCount];

// The palette index of the colour; a colour not in the palette unchanged.
int ColorToPaletteIndex(TColor color);
// The palette colour of 0..16; above 16 the value unchanged; below 0 ERangeError.
TColor PaletteIndexToColor(int value);
// Black and white stay, every other colour becomes the substitute.
TColor MonochromeColor(TColor color, TColor substitute);

// Bold 1, italic 2, underline 4, strike-out 8.
int FontStyleToBits(const QFont& font);
void BitsToFontStyle(QFont& font, int bits);

// The index of the character set in the table, 7 when absent; the table's
// character set of an index, the default (1) above 7.
int CharsetToIndex(int charset);
int IndexToCharset(int index);

// A template's font: the Qt font, its palette colour and character set.
struct TTemplateFont
{
    QFont Font;
    TColor Color = 0;
    int CharSet = 238;
};

// Name (an uninstalled name's " CE", " Greek", " TUR", " Baltic" or " CYR"
// becomes the character set), size (below 0 in 1/100 inch: -s x 72 / 100
// points), colour index 0..16 (ERangeError above), style bits, character
// set (1 is taken as 238).
void SetTemplateFont(TTemplateFont& font, const QString& name, int size, int colorIndex, int styleBits,
                     int charset);

// ---- template fields

// Takes the next field off the front of the line: a quoted field ends at
// the next lone quote (doubled quotes stand for one, characters after the
// closing quote up to the comma are appended), an unquoted one at the next
// comma; the comma goes with it. #13 and #10 right after a closing quote
// are line breaks, and a quoted part may follow them.
// The view forms read without copying the rest of the line.
QString ReadTemplateField(QStringView& line);
int ReadTemplateInt(QStringView& line, int defaultValue);
bool ReadTemplateBool(QStringView& line, bool defaultValue);
QString ReadTemplateField(QString& line);
int ReadTemplateInt(QString& line, int defaultValue);
bool ReadTemplateBool(QString& line, bool defaultValue);
// The number of fields ReadTemplateField takes off the line (a line that
// ends in a comma ends with an empty field); unclosed tells whether a
// quoted part of the last one is not closed.
int TemplateFieldCount(QStringView line, bool* unclosed = nullptr);
// Every double quote doubled.
QString QuoteTemplateText(const QString& text);
// The text as a quoted template field: quotes doubled, and every CR or LF
// written as #13 or #10 outside the quotes ("a"#13#10"b"), so that a text
// with line breaks stays on its template line and reads back whole.
QString QuotedTemplateField(const QString& text);

// ---- pictures and barcodes

// The rectangle (x, y, width, height) the picture is drawn into; alignment
// 1 right, 2 centred, else left. Nothing changes where a size to divide by
// is 0 or less.
void FitPictureRect(QRect& rect, bool stretch, bool keepProportions, double scaleX, double scaleY, int alignment,
                    QSize picture);

// The barcode element drawn with the module R(zoom x barWidth / 6); a
// failure of the drawing draws nothing more.
void DrawBarcodeElement(QPainter& canvas, const QRect& rect, int barcodeType, double zoom, bool checkDigit,
                        bool showText, bool marks, int barWidth, int angle, const QString& text);

// Reads a picture file: EMF and WMF (Windows-1250 text) as display lists,
// other formats as images. False when the file holds no picture. A file read
// again while it holds the same bytes gives the picture it gave before,
// shared. Templates and notices are the group's to write, so the file is
// read only when it lies inside the installation's folders
// (base::InsideInstallation), reached by the link rule and a regular file
// (platform::ReadPlacedFile); otherwise refusal gets the reason (Czech). A
// file that is not there is no refusal.
bool LoadPictureFile(const QString& fileName, TPicture& picture, QString* refusal = nullptr);
// How a refused picture of a template is told: its name and the reason.
QString PictureRefusalText(const QString& name, const QString& reason);
// Forgets the pictures kept from files (tests; memory).
void ForgetPictureFiles();

// Drops the entries of a map of kept things used longest ago (the smallest
// `Used`) while it holds more than `count` of them or their sizes
// (`bytes(entry)`) add up to more than `limit`, keeping at least `keep`.
template <class TMap, class TBytes>
void TrimLeastUsed(TMap& map, size_t count, qint64 limit, size_t keep, TBytes bytes)
{
    const auto total = [&] {
        qint64 sum = 0;
        for (const auto& item : map)
            sum += bytes(item.second);
        return sum;
    };
    while (map.size() > keep && (map.size() > count || total() > limit))
        map.erase(std::min_element(map.begin(), map.end(),
                                   [](const auto& a, const auto& b) { return a.second.Used < b.second.Used; }));
}
bool LoadPictureBytes(const QByteArray& bytes, TPicture& picture);
// Saves the list as an EMF or a placeable WMF (through a temporary file, so
// a failed save leaves an existing file as it was); false with a Czech
// error text when it cannot.
bool SaveMetafileFile(const QString& fileName, const platform::TMetafile& list, bool wmf, QString* error = nullptr);

// ---- rounding (R: to the nearest integer, halves to even; ERangeError
// outside 32 bits)

int RoundMul(double a, double b);
int RoundDiv(double a, double b);
int CompareInt(int a, int b);

// ---- designer units: 1 (0,1 mm), 2 (0,1 pica), 3 (point), 4 (10 twips);
// lengths are held in 1/100 inch

// Units per 1/100 inch: 2.54, 0.6, 0.72, 1.44; 0 for unit 0 and any other
// (lengths in them stay as they are).
double UnitFactor(int unit);
int InchToUnit(int value, int unit);
QString InchToUnitText(int value, int unit);
int UnitToInch(int value, int unit);
// The text as an integer of the unit (the current value when it is not a
// number), back in 1/100 inch.
int UnitTextToInch(const QString& text, int currentValue, int unit);

// ---- text printer fonts ("Roman 10cpi" and the like)

bool IsTextPrinterFont(const QString& fontName);
// Points: 12 cpi 10, 17 cpi 8, other text printer fonts 11; any other font
// its own size.
int TextPrinterFontSize(const QFont& font);
// A text printer font becomes "Courier New", fixed pitch, character set 238.
void ReplaceTextPrinterFont(TTemplateFont& font);
// 100 / cpi in 1/100 inch (10 cpi when the name has no number or 0).
double TextPrinterCharWidth(const QString& fontName, double defaultWidth);
// Six lines per inch.
double TextPrinterLineHeight(const QString& fontName, double defaultHeight);

// ---- user interface lists and cursors

void FillZoomList(QStringList& list);
void FillFontSizes(QStringList& list);
// Measured on the 100-dpi device: the text loses its last character until
// it fits the width (or is empty).
QString TrimTextToWidth(const QString& text, const QFont& font, int width);

constexpr int DesignerCursorCount = 22;
// Registers the designer's cursors under the numbers 1..22.
void LoadDesignerCursors();
// The registered cursor; the arrow for other numbers.
QCursor DesignerCursor(int number);

// What the drawing layer installs at program start: the metafile reader of
// the menu window's second logo and the designer's cursors.
void InstallDrawingLayer();

} // namespace report
