/*
 * Reads one template element from a comma-separated template line, writes it back in the same
 * field order, and produces the element's printed text and picture. LoadFromLine resets the
 * element, reads the place and size, then six "look" numbers whose meaning depends on whether the
 * kind is text or graphic, and clamps each value to a fixed limit. SaveToLine writes the same
 * order, with colours as palette indices. The owning model supplies field types and indices,
 * names, variable counts and picture loading. Without an owner, most lookups fall back to 0 or an
 * empty text.
 */
#include "report/template/SestElement.h"

#include "base/RaFormat.h"
#include "report/expr/ValueLists.h"
#include "report/template/SestModel.h"

#include <algorithm>

namespace report {

namespace {

// Positions and sizes beyond 1000 inches are cut there, so that no later
// scaling to printer units overflows.
constexpr int MaxCoordinate = 100000;
// Limits applied on loading: pen width for graphics, bar width for barcodes, font size in points,
// and character pitch.
constexpr int MaxPenWidth = 1000;
constexpr int MaxBarWidth = 16;
constexpr int MaxFontPoints = 1638;
constexpr int MaxCharPitch = 10000;

// Example: 250000 becomes 100000, and -250000 becomes -100000.
int ClampCoordinate(int value) { return std::clamp(value, -MaxCoordinate, MaxCoordinate); }

// A graphic colour: a palette index 0..16, above it a Windows colour; a
// negative value (no colour of this format) is black.
TColor GraphicColor(int value)
{
    return value < 0 ? 0 : PaletteIndexToColor(value);
}

// Writes a graphic colour in the palette-index form that GraphicColor reads back.
QString ColorField(TColor color)
{
    return QString::number(ColorToPaletteIndex(color));
}

// An empty text counts as numeric, so it reads as source 0. "12" and "-3" are numbers; "-" and
// "A1" are names.
bool IsNumericSource(const QString& field)
{
    if (field.isEmpty())
        return true;
    const QChar first = field[0];
    return first.isDigit() || (first == QLatin1Char('-') && field.size() > 1 && field[1].isDigit());
}

// Takes a colour apart as 0xBBGGRR: red is the low byte and blue the third.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

} // namespace

// A name is quoted only when it holds a comma or a line break, or begins with a quote. Plain names
// stay bare on the line.
QString TemplateNameField(const QString& name)
{
    if (name.contains(QLatin1Char(',')) || name.startsWith(QLatin1Char('"')) || name.contains(QLatin1Char('\r'))
        || name.contains(QLatin1Char('\n')))
        return QuotedTemplateField(name);
    return name;
}

// Compares the squared RGB distance to each palette entry. Only a strictly smaller distance
// replaces the current best, so on a tie the lower index wins. A bestDistance of -1 marks that
// nothing has been compared yet.
int NearestPaletteIndex(TColor color)
{
    int best = 0;
    qint64 bestDistance = -1;
    for (int i = 0; i < PaletteSize; ++i) {
        const qint64 dr = Red(color) - Red(Palette[i]);
        const qint64 dg = Green(color) - Green(Palette[i]);
        const qint64 db = Blue(color) - Blue(Palette[i]);
        const qint64 distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Cuts each comma-separated name after its last '/', '\' or ':', so "C:\pics\logo.bmp" becomes
// "logo.bmp". Empty parts, parts holding '[', and parts beginning with #, $, @ or a quote are left
// whole.
QString PictureNamesWithoutFolders(const QString& names)
{
    QStringList parts = names.split(QLatin1Char(','));
    for (QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char('#'))
            || trimmed.startsWith(QLatin1Char('$')) || trimmed.startsWith(QLatin1Char('@'))
            || trimmed.startsWith(QLatin1Char('\'')))
            continue;
        // The cut is searched in the untrimmed part, so any leading spaces go with the folder.
        const qsizetype cut = std::max({part.lastIndexOf(QLatin1Char('/')), part.lastIndexOf(QLatin1Char('\\')),
                                        part.lastIndexOf(QLatin1Char(':'))});
        if (cut >= 0)
            part = part.mid(cut + 1);
    }
    return parts.join(QLatin1Char(','));
}

// A small printf subset for one integer: "%%", an optional "-" for left alignment, a width, a
// ".precision", and d, u or x. The precision pads with zeros and the width pads with spaces.
// Example: "%5.3d" with -7 gives digits "007", then "-007", then " -007". Any other conversion
// letter throws EConvertError.
QString FormatIntegerText(const QString& format, qint64 value)
{
    QString result;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i++];
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        if (i < format.size() && format[i] == QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        bool left = false;
        if (i < format.size() && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        auto readNumber = [&](int& number) {
            number = 0;
            bool any = false;
            // Reading stops once the number reaches 1000. With "%12345d", the reading ends at 1234
            // and "5" is taken as the conversion letter, so the format is refused.
            while (i < format.size() && format[i].isDigit() && number < 1000) {
                number = number * 10 + format[i++].digitValue();
                any = true;
            }
            return any;
        };
        int width = 0;
        readNumber(width);
        int precision = -1;
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            readNumber(precision);
        }
        // A format that ends right after "%", its flag or its numbers throws.
        if (i >= format.size())
            throw base::EConvertError(QStringLiteral("Chybný formát \"%1\"").arg(format));
        const QChar conversion = format[i++].toLower();
        QString digits;
        if (conversion == QLatin1Char('d') || conversion == QLatin1Char('u'))
            digits = QString::number(value < 0 ? -value : value);
        else if (conversion == QLatin1Char('x'))
            digits = QString::number(quint64(value), 16).toUpper();
        else
            throw base::EConvertError(QStringLiteral("Chybný formát \"%1\"").arg(format));
        if (precision > digits.size())
            digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
        if (value < 0 && conversion != QLatin1Char('x'))
            digits.prepend(QLatin1Char('-'));
        if (digits.size() < width) {
            const QString pad(width - digits.size(), QLatin1Char(' '));
            digits = left ? digits + pad : pad + digits;
        }
        result += digits;
    }
    return result;
}

TSiReportElement::TSiReportElement(TTemplateModel* owner) : Owner(owner)
{
    Font.Font.setFamily(QStringLiteral("Arial"));
    Font.Font.setPointSize(10);
}

// The variable-height flag lives in TextOptions for text kinds and in Options for paint boxes.
// Every other kind reports false.
bool TSiReportElement::GetVariableHeight() const
{
    if (IsTextKind(Kind))
        return TextOptions & toVariableHeight;
    if (Kind == ekPaintBox)
        return Options & eoVariable;
    return false;
}

void TSiReportElement::SetVariableHeight(bool on)
{
    if (IsTextKind(Kind))
        SetBit(TextOptions, toVariableHeight, on);
    else if (Kind == ekPaintBox)
        SetBit(Options, eoVariable, on);
}

// A field element also counts as multi-line when the owner reports its field type as 16 or 18.
// Without an owner, only the element's own flag counts.
bool TSiReportElement::IsMultiLineValue() const
{
    if (GetMultiLine())
        return true;
    if (Kind != ekField || !Owner)
        return false;
    const int type = Owner->GetFieldType(Source);
    return type == 16 || type == 18;
}

// A field element holds a picture when the owner reports its field type as 15, 17 or 21.
bool TSiReportElement::IsPictureValue() const
{
    if (Kind == ekPicture)
        return true;
    if (Kind != ekField || !Owner)
        return false;
    const int type = Owner->GetFieldType(Source);
    return type == 15 || type == 17 || type == 21;
}

// On a line, any width above 1 forces style 0. SetPenStyle then ignores style changes until the
// width is 1 again.
void TSiReportElement::SetPenWidth(int width)
{
    PenWidth = width;
    if (Kind == ekLine && width > 1)
        PenStyle = 0;
}

void TSiReportElement::SetPenStyle(int style)
{
    if (Kind == ekLine && PenWidth != 1)
        return;
    PenStyle = style;
}

// A numeric text sets Source directly, with no name kept. A named field, caption or function is
// looked up in the owner and its name is passed to SetSourceName. An unknown name, or any other
// kind, gives Source 0.
void TSiReportElement::ReadSource(const QString& field)
{
    SourceName.clear();
    if (IsNumericSource(field)) {
        bool ok = false;
        Source = field.toInt(&ok);
        if (!ok)
            Source = 0;
        return;
    }
    Source = 0;
    int index = -1;
    if (Kind == ekField || Kind == ekFieldCaption) {
        index = Owner ? Owner->FieldIndex(field) : -1;
        SetSourceName(field);
    } else if (Kind == ekFunction) {
        index = Owner ? Owner->Funkce().IndexOfName(field) : -1;
        SetSourceName(field);
    }
    Source = std::max(index, 0);
}

void TSiReportElement::LoadFromLine(const QString& line)
{
    *this = TSiReportElement(Owner); // everything comes from the line
    // Fields are read in the fixed order that SaveToLine writes them.
    QStringView rest(line);
    ReadTemplateField(rest); // the section tag
    Kind = ReadTemplateInt(rest, 0);
    const QString sourceField = ReadTemplateField(rest).trimmed();
    ReadSource(sourceField);
    Left = ClampCoordinate(ReadTemplateInt(rest, 0));
    Top = ClampCoordinate(ReadTemplateInt(rest, 0));
    Width = ClampCoordinate(ReadTemplateInt(rest, 0));
    Height = ClampCoordinate(ReadTemplateInt(rest, 0));
    const QString fontName = ReadTemplateField(rest);
    // For text kinds these are size, colour, style, alignment with options, options, and charset.
    // For graphic kinds they are pen width, pen colour, pen style, options, brush colour, and
    // brush style.
    int numbers[6];
    for (int& n : numbers)
        n = ReadTemplateInt(rest, 0);
    const QString text = ReadTemplateField(rest);
    const int field16 = ReadTemplateInt(rest, 0);
    const int field17 = ReadTemplateInt(rest, 0);
    const int field18 = ReadTemplateInt(rest, 0);
    Condition = ReadTemplateField(rest);
    PrintHandler = ReadTemplateInt(rest, 0);
    Identifier = ReadTemplateField(rest);

    // In models flagged with old numbering, variables above 3 move up by one; for example, 4
    // becomes 5.
    if (Kind == ekVariable && Owner && Owner->HasOldVariableNumbers() && Source > 3)
        ++Source;
    // Without an owner the field count is 0, so every field source becomes 0.
    if ((Kind == ekField || Kind == ekFieldCaption) && (Source < 0 || Source >= (Owner ? Owner->FieldCount() : 0)))
        Source = 0;

    const bool monochrome = Owner && Owner->PrintMonochrome;
    if (IsTextKind(Kind)) {
        // The lower bound is -1638*100/72, which is -2275 in integer arithmetic.
        const int size = std::clamp(numbers[0], -MaxFontPoints * 100 / 72, MaxFontPoints);
        SetTemplateFont(Font, fontName, size, numbers[1], numbers[2], numbers[5]);
        if (monochrome)
            Font.Color = MonochromeColor(Font.Color, 0);
        // The low two bits hold the alignment, bit 2 is dropped, and the rest are text options.
        // For example, 13 gives alignment 1 and options 8. SaveToLine joins them back the same
        // way.
        Alignment = quint8(numbers[3] & 3);
        TextOptions = numbers[3] & ~7;
        Options = numbers[4];
    } else if (IsGraphicKind(Kind)) {
        PenColor = GraphicColor(numbers[1]);
        BrushColor = GraphicColor(numbers[4]);
        if (monochrome) {
            PenColor = MonochromeColor(PenColor, 0);
            BrushColor = MonochromeColor(BrushColor, 0xFFFFFF);
        }
        // The style is set before the width, so a line wider than 1 ends with style 0 whatever the
        // template says.
        SetPenStyle(numbers[2]);
        // A negative width becomes 1. A barcode of width 40 is cut to 16.
        SetPenWidth(numbers[0] < 0 ? 1 : std::min(numbers[0], Kind == ekBarcode ? MaxBarWidth : MaxPenWidth));
        Options = numbers[3];
        BrushStyle = numbers[5];
    }
    CharPitch = std::clamp(field16, 0, MaxCharPitch);
    Angle = field17;
    ThirdValue = field18;

    switch (Kind) {
    case ekText:
    case ekField:
    case ekFieldCaption:
    case ekParameter:
    case ekVariable:
    case ekFunction:
        Text = text; // a data element's names its source; it is written back as read
        break;
    case ekBarcode:
        SetPictureNames(text);
        break;
    case ekRectangle:
    case ekRoundRect:
    case ekEllipse:
        // Shapes keep their own kind in Source, whatever the line held.
        Source = Kind;
        break;
    case ekPicture:
        LoadPicture(text);
        break;
    case ekPaintBox:
        // For a paint box, the brush style is the 1 to 6 scale factor used by RenderToPicture.
        BrushStyle = std::clamp(BrushStyle, 1, 6);
        break;
    default:
        break;
    }
}

// A stored name is written back even when loading did not find it, cut to MaxSourceNameLength and
// quoted when needed.
QString TSiReportElement::SourceField() const
{
    if ((Kind == ekField || Kind == ekFieldCaption || Kind == ekFunction) && !SourceName.isEmpty())
        return TemplateNameField(SourceName.left(MaxSourceNameLength));
    return QString::number(Source);
}

// Text and graphic kinds write 21 fields, and other kinds write only the first 7, as
// LineFieldCount counts. A graphic line leaves the font name empty.
QString TSiReportElement::SaveToLine(const QString& sectionTag) const
{
    const QLatin1Char comma(',');
    QStringList f;
    f << sectionTag << QString::number(Kind) << SourceField() << QString::number(Left) << QString::number(Top)
      << QString::number(Width) << QString::number(Height);
    if (IsTextKind(Kind)) {
        f << TemplateNameField(Font.Font.family()) << QString::number(Font.Font.pointSize())
          << QString::number(NearestPaletteIndex(Font.Color)) << QString::number(FontStyleToBits(Font.Font))
          << QString::number(Alignment | (TextOptions & ~7)) << QString::number(Options)
          << QString::number(Font.CharSet)
          << QuotedTemplateField(Text)
          << QString::number(CharPitch) << QString::number(Angle) << QString::number(ThirdValue);
    } else if (IsGraphicKind(Kind)) {
        f << QString() << QString::number(PenWidth) << ColorField(PenColor) << QString::number(PenStyle)
          << QString::number(Options) << ColorField(BrushColor) << QString::number(BrushStyle);
        if (Kind == ekPicture)
            f << QuotedTemplateField(PictureNamesWithoutFolders(Text));
        else if (Kind == ekBarcode)
            f << QuotedTemplateField(Text); // barcode data is written whole
        else
            f << QString();
        if (Kind == ekBarcode)
            f << QString::number(CharPitch) << QString::number(Angle) << QString::number(ThirdValue);
        else if (Kind == ekRoundRect)
            f << QString() << QString() << QString::number(ThirdValue);
        else
            f << QString() << QString() << QString();
    } else {
        return f.join(comma);
    }
    f << QuotedTemplateField(Condition) << QString::number(PrintHandler) << QuotedTemplateField(Identifier);
    return f.join(comma);
}

int TSiReportElement::LineFieldCount(int kind)
{
    // the place and size; a text or graphic element adds 8 of its looks and
    // text, 3 values and the condition, the handler and the identifier
    constexpr int PlaceFields = 7;
    // Example: 7 + 8 + 3 + 3 gives 21 for text and graphic kinds.
    return IsTextKind(kind) || IsGraphicKind(kind) ? PlaceFields + 8 + 3 + 3 : PlaceFields;
}

// With no format, the ready Value.Text is used. Print date and time are formatted as a date-time.
// Other variables are rounded and formatted, so page 3 with "%03d" gives "003".
QString TSiReportElement::FormatVariable() const
{
    if (Text.isEmpty())
        return Value.Text;
    if (Source == rvPrintDate || Source == rvPrintTime)
        return base::FormatDateTime(Text, base::NumberToDateTime(Value.Number));
    return FormatIntegerText(Text, base::Round(Value.Number));
}

QString TSiReportElement::GetValueText()
{
    try {
        switch (Kind) {
        case ekText:
            return Text;
        case ekField: {
            const QString text = Value.Text;
            // A picture-type field also loads its picture into the element here, as a side effect
            // of asking for its text.
            if (Owner && IsPictureValue()) {
                TPicture picture;
                if (Owner->GetFieldPicture(Source, picture))
                    SetPicture(&picture);
            }
            return text;
        }
        case ekFieldCaption:
            return Owner ? Owner->GetFieldCaption(Source) : QString();
        case ekParameter:
            return Owner && Source >= 0 && Source < Owner->Parametry.size() ? Owner->Parametry.at(Source) : QString();
        case ekVariable:
            // Without an owner, any non-negative variable number is formatted.
            if (Source < 0 || (Owner && Source >= Owner->VariableCount()))
                return QString();
            return FormatVariable();
        case ekFunction: {
            const TRadekFunkce* function = Owner ? Owner->Funkce().GetFunkce(Source) : nullptr;
            return function ? function->GetValueText() : QString();
        }
        case ekBarcode:
            return Value.Text;
        default:
            return QString();
        }
    } catch (...) {
        return QStringLiteral("????");
    }
}

// Each listed name is tried in order, first as given and then prefixed with the owner's template
// folder. The first success wins and clears the refusal. If all fail, Picture is empty,
// PictureFile keeps the first name, and PictureRefusal keeps the first refusal text.
void TSiReportElement::LoadPicture(const QString& names)
{
    Text = names;
    QStringList list;
    SplitValueList(Text, list);
    Picture.emplace();
    PictureFile = list.isEmpty() ? QString() : list.first();
    PictureRefusal.clear();
    // a refused file is told (the first one), a missing one is not
    const auto load = [&](const QString& name, TPicture& picture) {
        QString refusal;
        bool loaded = false;
        if (Owner) {
            // Clearing before each call makes the refusal read afterwards belong to this name
            // only.
            Owner->LastPictureRefusal.clear();
            loaded = Owner->LoadPictureByName(name, picture);
            refusal = Owner->LastPictureRefusal;
        } else {
            loaded = LoadPictureFile(name, picture, &refusal);
        }
        if (!loaded && !refusal.isEmpty() && PictureRefusal.isEmpty())
            PictureRefusal = PictureRefusalText(name, refusal);
        return loaded;
    };
    for (const QString& name : list) {
        if (name.isEmpty())
            continue;
        TPicture picture;
        if (load(name, picture)) {
            Picture = std::move(picture);
            PictureFile = name;
            PictureRefusal.clear();
            return;
        }
        if (Owner && !Owner->TemplateFolder.isEmpty()) {
            const QString inFolder = Owner->TemplateFolder + name;
            if (load(inFolder, picture)) {
                Picture = std::move(picture);
                PictureFile = inFolder;
                PictureRefusal.clear();
                return;
            }
        }
    }
    Picture.reset();
}

// A picture set directly comes from no file, so the file name and refusal are cleared.
void TSiReportElement::SetPicture(const TPicture* picture)
{
    if (picture)
        Picture = *picture;
    else
        Picture.reset();
    PictureFile.clear();
    PictureRefusal.clear();
}

// The full text is kept for saving, and the barcode's value is the first listed entry.
void TSiReportElement::SetPictureNames(const QString& text)
{
    Text = text;
    QStringList list;
    SplitValueList(text, list);
    Value.Kind = ckText;
    Value.Text = list.isEmpty() ? QString() : list.first();
}

// Draws the paint box into a metafile scaled by the brush style. Example: 200 by 50 with factor 3
// gives 600 by 150 at 300 dpi, with bounds 599 by 149.
void TSiReportElement::RenderToPicture()
{
    const int factor = std::clamp(BrushStyle, 1, 6);
    const int width = factor * std::max(Width, 1);
    const int height = factor * std::max(Height, 1);
    auto list = std::make_shared<platform::TMetafile>();
    list->Dpi = factor * 100;
    list->Bounds = QRect(0, 0, std::max(width - 1, 1), std::max(height - 1, 1));
    {
        TNerixCanvas canvas(*list, factor * 100);
        if (Owner)
            Owner->DoPaintBox(canvas, Source, width, height);
    }
    Picture = TPicture{QImage(), list};
}

} // namespace report
