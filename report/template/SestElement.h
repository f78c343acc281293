// One element of a report template: a text, a data field, a parameter, a
// variable or function value, a line figure, a shape, a picture, a barcode,
// a paint box or the place of a detail report. Positions are in 1/100 inch
// relative to the top-left corner of the element's section.
//
// An element reads and writes its own template line (LoadFromLine,
// SaveToLine) and forms the text it prints for the current record
// (GetValueText); everything that depends on the data (fields, parameters,
// user functions, pictures) it asks of its owner, the report's template
// model (TTemplateModel).
#pragma once

#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"
#include "report/expr/CalcValue.h"

#include <QString>

#include <optional>

namespace report {

class TTemplateModel;

enum TElementKind : qint32 {
    ekNone = 0,
    ekText = 1,         // "Grafický text"
    ekField = 2,        // "Položka tabulky"
    ekFieldCaption = 3, // "Popis položky"
    ekParameter = 4,    // "Parametr"
    ekVariable = 5,     // "Proměnná"
    ekFunction = 6,     // "Funkce"
    ekLine = 7,         // "Úsečka"
    ekRectangle = 8,    // "Rámeček"
    ekRoundRect = 9,    // "Zaoblený rámeček"
    ekEllipse = 10,     // "Elipsa"
    ekPicture = 11,     // "Obrázek"
    ekBarcode = 12,     // "Čárový kód"
    ekPaintBox = 13,    // "Kreslicí plocha"
    ekDetail = 15,      // "Detail %d: %s"
};

// Kinds 1-6 carry a font and a text; kinds 7-13 a pen and a brush.
inline bool IsTextKind(int kind) { return kind >= ekText && kind <= ekFunction; }
inline bool IsGraphicKind(int kind) { return kind >= ekLine && kind <= ekPaintBox; }

// Report variables (kind 5): 0-4, then two per group g: 5 + 2g the row in
// group g, 6 + 2g the number of group g.
enum TReportVariable : qint32 {
    rvPrintDate = 0,
    rvPrintTime = 1,
    rvRowNumber = 2,
    rvPageNumber = 3,
    rvPageCount = 4,
};

// Text options (field 12 of the text kinds, without the alignment bits).
enum TTextOption : qint32 { toRtf = 8, toMultiLine = 16, toJustify = 32, toVariableHeight = 64 };
// Options bits shared by both groups of kinds.
enum TElementOption : qint32 {
    eoFrameLeft = 1, eoFrameTop = 2, eoFrameRight = 4, eoFrameBottom = 8,
    eoStretch = 16, eoKeepAspect = 32, eoVariable = 64,
};

// Longest source name written to a template.
constexpr int MaxSourceNameLength = 64;

class TSiReportElement
{
public:
    // A new element: kind 0, pen width 1, white solid brush, printable.
    explicit TSiReportElement(TTemplateModel* owner = nullptr);

    // Sets the element from an element line that still begins with its
    // section tag. Missing or malformed fields take their defaults; a font
    // colour outside 0..16 throws ERangeError (the template cannot be read).
    void LoadFromLine(const QString& line);
    // The element as a template line with the given section tag.
    QString SaveToLine(const QString& sectionTag) const;
    // The number of fields SaveToLine writes for an element of this kind,
    // the section tag included.
    static int LineFieldCount(int kind);

    // The text printed for the current record; "????" when forming it fails.
    QString GetValueText();

    const QString& GetText() const { return Text; }
    void SetText(const QString& text) { Text = text; }
    const QString& GetSourceName() const { return SourceName; }
    void SetSourceName(const QString& name) { SourceName = name.left(MaxSourceNameLength); }

    bool GetMultiLine() const { return TextOptions & toMultiLine; }
    void SetMultiLine(bool on) { SetBit(TextOptions, toMultiLine, on); }
    bool GetBlockAlign() const { return TextOptions & toJustify; }
    void SetBlockAlign(bool on) { SetBit(TextOptions, toJustify, on); }
    bool GetRtf() const { return TextOptions & toRtf; }
    void SetRtf(bool on) { SetBit(TextOptions, toRtf, on); }
    // The alignment, or 3 when justified.
    int GetAlignment() const { return GetBlockAlign() ? 3 : Alignment; }
    // Text option 64 of the text kinds, graphic option 64 of a paint box;
    // false (and no change) for other kinds.
    bool GetVariableHeight() const;
    void SetVariableHeight(bool on);
    // Multi-line, or a field element on a memo field.
    bool IsMultiLineValue() const;
    // A picture element, or a field element on a picture field.
    bool IsPictureValue() const;

    bool GetFrameLeft() const { return Options & eoFrameLeft; }
    bool GetFrameTop() const { return Options & eoFrameTop; }
    bool GetFrameRight() const { return Options & eoFrameRight; }
    bool GetFrameBottom() const { return Options & eoFrameBottom; }
    void SetFrameLeft(bool on) { SetBit(Options, eoFrameLeft, on); }
    void SetFrameTop(bool on) { SetBit(Options, eoFrameTop, on); }
    void SetFrameRight(bool on) { SetBit(Options, eoFrameRight, on); }
    void SetFrameBottom(bool on) { SetBit(Options, eoFrameBottom, on); }
    // Pictures: stretch, keep proportions, variable picture; barcodes: check
    // digit, text, start and stop marks; line figures: the two diagonals and
    // the ellipse.
    bool GetStretch() const { return Options & eoStretch; }
    bool GetKeepAspect() const { return Options & eoKeepAspect; }
    bool GetVariable() const { return Options & eoVariable; }
    void SetStretch(bool on) { SetBit(Options, eoStretch, on); }
    void SetKeepAspect(bool on) { SetBit(Options, eoKeepAspect, on); }
    void SetVariable(bool on) { SetBit(Options, eoVariable, on); }

    // A line figure wider than 1 always has the solid pen.
    void SetPenWidth(int width);
    void SetPenStyle(int style);
    // Corner rounding of a rounded rectangle as drawn: 10..40, else 40.
    int CornerRounding() const { return ThirdValue >= 10 && ThirdValue <= 40 ? ThirdValue : 40; }

    // Loads the first picture of the name list that can be loaded, by its
    // name or in the template's folder; none loads: no picture.
    void LoadPicture(const QString& names);
    // Copies the picture (or frees it with nullptr); clears PictureFile.
    void SetPicture(const TPicture* picture);
    // Barcodes: the text, and its first list entry as the value.
    void SetPictureNames(const QString& text);
    // A paint box drawn by the owner into a new metafile picture at
    // BrushStyle (1..6) x 100 pixels per inch.
    virtual void RenderToPicture();

    virtual ~TSiReportElement() = default;
    TSiReportElement(const TSiReportElement&) = default;
    TSiReportElement& operator=(const TSiReportElement&) = default;

    TTemplateModel* Owner = nullptr;
    QString Text;       // static text, display format, picture names or barcode data
    QString SourceName; // the field or function name the element was given by name
    quint8 Alignment = 0;     // 0 left, 1 right, 2 centred
    qint32 TextOptions = 0;   // TTextOption bits
    qint32 Options = 0;       // text kinds: frame lines; graphic kinds: graphic options
    TColor PenColor = 0;
    qint32 PenStyle = 0;      // barcodes: the barcode type
    qint32 PenWidth = 1;      // barcodes: the bar width
    TColor BrushColor = 0xFFFFFF;
    qint32 BrushStyle = 0;    // shapes: brush style; paint box: resolution factor 1..6
    std::optional<TPicture> Picture;
    QString PictureFile;      // where the picture was loaded from
    // Why the picture a name of the element's list gives was refused
    // ("Obrázek "name": reason"), when no name gave a picture.
    QString PictureRefusal;
    qint32 Angle = 0;         // degrees (texts, barcode text)
    qint32 ThirdValue = 0;    // field 18: corner rounding, barcode's third value
    QString Condition;
    qint32 PrintHandler = 0;  // 1: the application decides before printing
    QString Identifier;
    bool Printable = true;
    qint32 Kind = ekNone;
    qint32 Source = 0;        // field, parameter, variable, function or detail number
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    TTemplateFont Font;
    qint32 CharPitch = 0;     // 1/100 inch; 0 the font's own widths
    TCalcType Value;          // filled by the run loop

private:
    static void SetBit(qint32& bits, qint32 bit, bool on) { bits = on ? (bits | bit) : (bits & ~bit); }
    void ReadSource(const QString& field);
    QString SourceField() const;
    QString FormatVariable() const;
};

// The name field as written: as it is, or quoted when it holds a comma,
// begins with a double quote or holds a line break.
QString TemplateNameField(const QString& name);
// The palette index of the colour, or of the nearest palette colour.
int NearestPaletteIndex(TColor color);
// Every name of a comma-separated picture list without its folders (the
// part after the last "/", "\" or ":"); references and expressions stay.
QString PictureNamesWithoutFolders(const QString& names);
// A format with one integer placeholder (%d, %5d, %-5d, %.3d, %x, %%);
// throws base::EConvertError for any other placeholder.
QString FormatIntegerText(const QString& format, qint64 value);

} // namespace report
