/*
 * Implements the shared drawing helpers declared alongside: colour, style and character-set
 * conversions, template field reading and writing, picture fitting and loading, range-checked
 * rounding, designer units and text printer fonts. Template fields are read by ReadField, which
 * calls ReadQuotedSegment and LineBreakCodeAt; TemplateFieldCount and the Int and Bool readers all
 * build on it. Picture files go through LoadPictureFile, which checks the path, reads the bytes
 * and then either reuses a kept picture or decodes it with LoadPictureBytes. The kept pictures and
 * the designer cursors are function-local statics shared by every caller; InstallDrawingLayer is
 * expected to run once at start so that DesignerCursor returns anything but the arrow.
 */
#include "report/draw/SestUtil.h"

#include "base/RaCodePage.h"
#include "base/RaFormat.h"
#include "base/RaInstallFolders.h"
#include "base/RaReplaceFile.h"
#include "platform/RLinkRule.h"
#include "platform/RMeasure.h"
#include "platform/RMetafileIo.h"
#include "platform/RPath.h"
#include "report/draw/SestBarc.h"
#include "ui/RaFrmMnu.h"

#include <QFile>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sys/stat.h>

namespace report {

namespace {

constexpr TColor Rgb(int r, int g, int b)
{
    // Packs red into the low byte, so Rgb(128, 0, 0) is 128 and Rgb(0, 128, 0) is 32768; ToQColor
    // unpacks it in the same order.
    return r + 256 * g + 65536 * b;
}

const char* const ZoomTexts[11] = {"32 %", "40 %", "50 %", "64 %", "75 %", "83 %",
                                   "100 %", "120 %", "150 %", "200 %", "300 %"};
const int FontSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Every rounded result in this file passes through here, so an infinite or NaN product (a division
// by 0 included) or a value beyond 32 bits throws ERangeError instead of wrapping.
int Round32(long double value)
{
    if (!std::isfinite(double(value)))
        throw ERangeError();
    const qint64 r = base::Round(value);
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        throw ERangeError();
    return int(r);
}

bool IsInstalledFont(const QString& name)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The characters-per-inch number of a text printer font name ("Roman 12cpi"):
// characters 7 and 8; 0 when they are no number.
int TextPrinterCpi(const QString& name)
{
    bool ok = false;
    // Takes the two characters at offsets 6 and 7: "Roman 17cpi" gives "17" and so 17, while a
    // one-digit name such as "Roman 9cpi" gives "9c", which is no number, so the result is 0.
    const int cpi = name.mid(6, 2).trimmed().toInt(&ok);
    return ok ? cpi : 0;
}

std::map<int, QCursor>& Cursors()
{
    // A function-local static, so the map is created on first use and is shared by
    // LoadDesignerCursors and DesignerCursor.
    static std::map<int, QCursor> cursors;
    return cursors;
}

} // namespace

const TColor Palette[PaletteSize] = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0), Rgb(0, 0, 128),   Rgb(128, 0, 128),
    Rgb(0, 128, 128),   Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255), Rgb(214, 214, 214)};

const int Charsets[CharsetCount] = {0, 161, 162, 186, 238, 204, 2, 1};

QColor ToQColor(TColor color)
{
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

Qt::PenStyle ToPenStyle(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle ToBrushStyle(int style)
{
    switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// The rectangle narrowed by a pen of width w (device units).
QRect Narrowed(const QRect& r, int w)
{
    // The left and top edges move in by the lower half of the width and the right and bottom by
    // the upper half, so an odd width is fully covered: w = 3 moves left by 1 and right by 2.
    return QRect(QPoint(r.left() + w / 2, r.top() + w / 2), QPoint(r.right() - (w + 1) / 2, r.bottom() - (w + 1) / 2));
}

TColor ToTColor(const QColor& color)
{
    return Rgb(color.red(), color.green(), color.blue());
}

int ColorToPaletteIndex(TColor color)
{
    // The first matching entry wins; a colour not in the table is returned as it is, and
    // PaletteIndexToColor returns any value from 17 up unchanged.
    for (int i = 0; i < PaletteSize; ++i)
        if (Palette[i] == color)
            return i;
    return color;
}

TColor PaletteIndexToColor(int value)
{
    if (value < 0)
        throw ERangeError();
    return value < PaletteSize ? Palette[value] : value;
}

TColor MonochromeColor(TColor color, TColor substitute)
{
    return color == Rgb(0, 0, 0) || color == Rgb(255, 255, 255) ? color : substitute;
}

int FontStyleToBits(const QFont& font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void BitsToFontStyle(QFont& font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

int CharsetToIndex(int charset)
{
    for (int i = 0; i < CharsetCount; ++i)
        if (Charsets[i] == charset)
            return i;
    // An unknown character set maps to the last index, whose table value is 1, and IndexToCharset
    // also gives 1 out of range, so unknown sets return as 1.
    return 7;
}

int IndexToCharset(int index)
{
    return index >= 0 && index < CharsetCount ? Charsets[index] : 1;
}

void SetTemplateFont(TTemplateFont& font, const QString& name, int size, int colorIndex, int styleBits, int charset)
{
    QString face = name;
    // a script suffix names the charset unless a font of that very name is
    // installed (the font list is asked only then: templates name a font in
    // every element)
    static const struct { const char* Suffix; int CharSet; } suffixes[] = {
        {" CE", 238}, {" Greek", 161}, {" TUR", 162}, {" Baltic", 186}, {" CYR", 204}};
    // Suffixes are tried in table order and found anywhere in the name; only the first one found
    // is handled, and the loop then stops whether or not it was stripped.
    for (const auto& s : suffixes) {
        const int at = face.indexOf(QLatin1String(s.Suffix));
        if (at >= 0) {
            if (!IsInstalledFont(name)) {
                face.remove(at, int(std::strlen(s.Suffix)));
                charset = s.CharSet;
            }
            break;
        }
    }
    // Negative indexes throw inside PaletteIndexToColor, so only 0..16 pass both checks.
    if (colorIndex > 16)
        throw ERangeError();
    font.Font.setFamily(face);
    font.Color = PaletteIndexToColor(colorIndex);
    // A negative size is in 1/100 inch: -14 gives 14 x 72 / 100 = 10 points after integer
    // division; 0 and sizes that round to 0 become 1 point.
    font.Font.setPointSize(std::max(1, size < 0 ? -size * 72 / 100 : size));
    BitsToFontStyle(font.Font, styleBits);
    // Applied after the suffix step, so a suffix's character set is stored as found, and only an
    // explicit 1 becomes 238.
    font.CharSet = charset == 1 ? 238 : charset;
}

// ---- template fields

namespace {

// Reads a quoted segment starting at line[i] == '"'; i ends behind it.
// False when the line ends before the closing quote.
bool ReadQuotedSegment(QStringView line, qsizetype& i, QString& field)
{
    ++i;
    while (i < line.size()) {
        if (line[i] == QLatin1Char('"')) {
            // A doubled quote inside the quotes stands for one quote: "a""b" reads as a"b.
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                i += 2;
                continue;
            }
            ++i; // the closing quote
            return true;
        }
        // up to the next quote in one step
        qsizetype next = line.indexOf(QLatin1Char('"'), i);
        if (next < 0)
            next = line.size();
        field += line.mid(i, next - i);
        i = next;
    }
    return false;
}

// 13 or 10 for "#13" or "#10" (not followed by a digit) at i, else 0.
int LineBreakCodeAt(QStringView line, qsizetype i)
{
    // Needs the three characters #, digit and digit; a fourth digit right after them, as in
    // "#130", means this is no line break code.
    if (i + 2 >= line.size() || line[i] != QLatin1Char('#'))
        return 0;
    if (i + 3 < line.size() && line[i + 3].isDigit())
        return 0;
    const QStringView code = line.mid(i + 1, 2);
    if (code == u"13")
        return 13;
    if (code == u"10")
        return 10;
    return 0;
}

// Takes the next field off the line into field; false when a quoted part
// of it is not closed. Without a comma behind the field the rest is null.
bool ReadField(QStringView& line, QString& field)
{
    // An empty line leaves the field empty and counts as closed.
    if (line.isEmpty())
        return true;
    bool closed = true;
    qsizetype i = 0;
    if (line[0] == QLatin1Char('"')) {
        closed = ReadQuotedSegment(line, i, field);
        // Line breaks of a text are written as #13 and #10 between quoted parts.
        while (const int code = LineBreakCodeAt(line, i)) {
            field += QChar(code);
            i += 3;
            if (i < line.size() && line[i] == QLatin1Char('"'))
                closed = ReadQuotedSegment(line, i, field);
        }
    }
    const qsizetype comma = line.indexOf(QLatin1Char(','), i);
    // Anything after the closing quote up to the comma is kept, so "a"b, gives ab.
    field += line.mid(i, comma < 0 ? line.size() - i : comma - i);
    // A trailing comma leaves an empty but non-null view, while no comma leaves a null one;
    // TemplateFieldCount uses this difference to count "a," as two fields.
    line = comma < 0 ? QStringView() : line.mid(comma + 1);
    return closed;
}

} // namespace

QString ReadTemplateField(QStringView& line)
{
    QString field;
    ReadField(line, field);
    return field;
}

int TemplateFieldCount(QStringView line, bool* unclosed)
{
    // An empty line still counts as one empty field.
    int count = 1;
    bool closed = true;
    while (!line.isEmpty()) {
        QString field;
        closed = ReadField(line, field);
        if (line.isNull())
            break; // no comma behind the field: it was the last
        ++count;
        // After a comma the next field starts closed, so only the last field read can report an
        // unclosed quote.
        closed = true; // the field after the comma, empty so far
    }
    if (unclosed)
        *unclosed = !closed;
    return count;
}

int ReadTemplateInt(QStringView& line, int defaultValue)
{
    const QString field = ReadTemplateField(line);
    bool ok = false;
    // Surrounding spaces are ignored, and an empty or non-numeric field yields the default.
    const int value = field.trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool ReadTemplateBool(QStringView& line, bool defaultValue)
{
    return ReadTemplateInt(line, defaultValue ? 1 : 0) != 0;
}

QString ReadTemplateField(QString& line)
{
    QStringView rest(line);
    const QString field = ReadTemplateField(rest);
    // When the field was the last one, rest is null, so the string becomes a null QString.
    line = rest.toString();
    return field;
}

int ReadTemplateInt(QString& line, int defaultValue)
{
    QStringView rest(line);
    const int value = ReadTemplateInt(rest, defaultValue);
    line = rest.toString();
    return value;
}

bool ReadTemplateBool(QString& line, bool defaultValue)
{
    return ReadTemplateInt(line, defaultValue ? 1 : 0) != 0;
}

QString QuoteTemplateText(const QString& text)
{
    QString quoted = text;
    return quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
}

QString QuotedTemplateField(const QString& text)
{
    QString result = QStringLiteral("\"");
    bool open = true;
    // A quote stays open across ordinary characters and is closed before each CR or LF: "a\r\nb"
    // becomes "a"#13#10"b", and an empty text becomes two quotes.
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (open)
                result += QLatin1Char('"');
            open = false;
            result += c == QLatin1Char('\r') ? QLatin1String("#13") : QLatin1String("#10");
            continue;
        }
        if (!open)
            result += QLatin1Char('"');
        open = true;
        result += c;
        if (c == QLatin1Char('"'))
            result += c;
    }
    if (open)
        result += QLatin1Char('"');
    return result;
}

// ---- pictures

void FitPictureRect(QRect& rect, bool stretch, bool keepProportions, double scaleX, double scaleY, int alignment,
                    QSize picture)
{
    // A stretched picture without kept proportions fills the whole rectangle as given.
    if (stretch && !keepProportions)
        return;
    // 64-bit values keep the cross-products below from overflowing; a scaled size over 32 bits
    // throws ERangeError out of this function.
    const qint64 w = Round32(picture.width() * (long double)scaleX);
    const qint64 h = Round32(picture.height() * (long double)scaleY);
    if (w <= 0 || h <= 0)
        return;
    const qint64 left = rect.x();
    const qint64 right = qint64(rect.x()) + rect.width();
    // Unstretched, the rectangle takes the picture's scaled size at its top edge and is placed
    // across the width by the alignment.
    if (!stretch) {
        rect.setHeight(int(h));
        qint64 l = left;
        if (alignment == 1)
            l = right - w;
        else if (alignment == 2)
            l = (left + right - w) / 2;
        rect = QRect(int(l), rect.y(), int(w), rect.height());
        return;
    }
    const qint64 rw = rect.width();
    const qint64 rh = rect.height();
    if (rw <= 0 || rh <= 0)
        return;
    // Compares aspect ratios without division. A 100 x 200 picture in a 100 x 100 rectangle is
    // relatively taller, so c = 100 x 100 / 200 = 50, and centred it starts at (0 + 100 - 50) / 2
    // = 25.
    if (h * rw > w * rh) {
        // relatively taller: narrower, placed by the alignment
        const qint64 c = w * rh / h;
        qint64 l = left;
        if (alignment == 1)
            l = right - c;
        else if (alignment == 2)
            l = (left + right - c) / 2;
        rect = QRect(int(l), rect.y(), int(c), rect.height());
    } else {
        // Relatively wider or equal: the width stays and the height shrinks, with the top edge
        // kept.
        rect.setHeight(int(h * rw / w));
    }
}

void DrawBarcodeElement(QPainter& canvas, const QRect& rect, int barcodeType, double zoom, bool checkDigit,
                        bool showText, bool marks, int barWidth, int angle, const QString& text)
{
    try {
        // Zoom 1 and bar width 12 give a module of 2; the module is never below 1.
        const int module = std::max(1, Round32((long double)zoom * barWidth / 6.0L));
        DrawBarcode(canvas, rect, barcodeType, text, marks, showText, checkDigit, angle, module);
    } catch (...) {
        // the element stays as far as it was drawn
    }
}

namespace {

const platform::TAnsiCodec& Cp1250()
{
    static const platform::TAnsiCodec codec{[](const QString& t) { return base::ToCp1250(t); },
                                            [](const QByteArray& b) { return base::FromCp1250(b); }};
    return codec;
}

bool IsMetafile(const QByteArray& head)
{
    // An EMF is known by its signature at offset 40; the other formats are known by the leading
    // four bytes listed here.
    return (head.size() >= 44 && head.mid(40, 4) == QByteArray(" EMF", 4))
           || head.startsWith(QByteArray::fromHex("d7cdc69a")) // placeable WMF
           || head.startsWith(QByteArray::fromHex("01000900")) || head.startsWith(QByteArray::fromHex("02000900"));
}

} // namespace

bool LoadPictureBytes(const QByteArray& bytes, TPicture& picture)
{
    // Only the first 44 bytes decide the kind; on any failure the picture is left as it was.
    if (IsMetafile(bytes.left(44))) {
        auto list = std::make_shared<platform::TMetafile>();
        if (!platform::ReadMetafile(bytes, *list, Cp1250()))
            return false;
        picture = TPicture{QImage(), list};
        return true;
    }
    QImage image;
    if (!image.loadFromData(bytes))
        return false;
    picture = TPicture{image, nullptr};
    return true;
}

namespace {

// The pictures read from files last, kept with the bytes they were made
// from: a template read again for every print gets the very pictures it had
// while their files hold the same bytes, and with them what was prepared
// from them (the PDF job's picture codes). Reading a file is cheap beside
// decoding it and coding it again.
constexpr size_t KeptPictureFiles = 16;
constexpr qint64 KeptPictureFileBytes = qint64(128) * 1024 * 1024;

// Used holds the value of the clock at the last hit or store, so the smallest value marks the
// entry used longest ago.
struct TKeptPictureFile {
    QByteArray Bytes;
    TPicture Picture;
    quint64 Used = 0;
};

struct TKeptPictureFiles {
    std::map<QString, TKeptPictureFile> ByPath;
    quint64 Clock = 0;

    void Trim()
    {
        TrimLeastUsed(ByPath, KeptPictureFiles, KeptPictureFileBytes, 0, [](const TKeptPictureFile& kept) {
            // The memory counted is the file bytes plus any decoded bitmap; a metafile's own list
            // is not counted.
            return kept.Bytes.size() + kept.Picture.Image.sizeInBytes();
        });
    }
};

TKeptPictureFiles& KeptPictureFilesList()
{
    static TKeptPictureFiles kept;
    return kept;
}

} // namespace

bool LoadPictureFile(const QString& fileName, TPicture& picture, QString* refusal)
{
    // Cleared first, so an empty refusal after a false result means the picture was simply not
    // found.
    if (refusal)
        refusal->clear();
    const QString path = platform::ResolvePath(fileName);
    if (path.isEmpty())
        return false;
    const auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (!base::InsideInstallation(path)) {
        // a file that is not there is looked for elsewhere, without a word
        struct stat st {};
        // lstat does not follow a final symbolic link, so a link outside the folders counts as
        // present and is refused.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        return refuse(QStringLiteral("Soubor leží mimo složky instalace."));
    }
    QByteArray bytes;
    QString reason;
    switch (platform::ReadPlacedFile(path, platform::MaxMetafileBytes, bytes, &reason)) {
    case platform::TPlacedRead::Read: break;
    case platform::TPlacedRead::Missing: return false;
    case platform::TPlacedRead::Refused: return refuse(reason);
    }
    TKeptPictureFiles& kept = KeptPictureFilesList();
    const auto it = kept.ByPath.find(path);
    // A hit needs identical bytes, so a file changed on disk is decoded again under the same path.
    if (it != kept.ByPath.end() && it->second.Bytes == bytes) {
        it->second.Used = ++kept.Clock;
        picture = it->second.Picture;
        return true;
    }
    if (bytes.size() > platform::MaxMetafileBytes || !LoadPictureBytes(bytes, picture)) {
        // A file that no longer decodes also drops its stale entry.
        if (it != kept.ByPath.end())
            kept.ByPath.erase(it);
        return false;
    }
    // The new entry carries the highest clock value, so Trim drops older entries before it.
    kept.ByPath[path] = TKeptPictureFile{bytes, picture, ++kept.Clock};
    kept.Trim();
    return true;
}

QString PictureRefusalText(const QString& name, const QString& reason)
{
    return QStringLiteral("Obrázek \"%1\": %2").arg(name, reason);
}

void ForgetPictureFiles()
{
    KeptPictureFilesList().ByPath.clear();
}

bool SaveMetafileFile(const QString& fileName, const platform::TMetafile& list, bool wmf, QString* error)
{
    QByteArray bytes;
    if (wmf) {
        // A WMF can fail when the list does not fit its format; an EMF is always produced.
        if (!platform::WriteWmf(list, bytes, Cp1250())) {
            if (error)
                *error = QStringLiteral("Obrázek je pro formát WMF příliš velký.");
            return false;
        }
    } else {
        bytes = platform::WriteEmf(list);
    }
    QString reason;
    const bool written = base::WriteReplacing(
        fileName, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); }, &reason);
    if (!written && error)
        *error = QStringLiteral("Soubor %1 nelze uložit: %2").arg(fileName, reason);
    return written;
}

// ---- rounding

int RoundMul(double a, double b)
{
    return Round32((long double)a * b);
}

int RoundDiv(double a, double b)
{
    // Division by 0 gives an infinity or NaN, which Round32 turns into ERangeError.
    return Round32((long double)a / b);
}

int CompareInt(int a, int b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- designer units

double UnitFactor(int unit)
{
    switch (unit) {
    // 100 (one inch) becomes 254 in unit 1, 60 in unit 2, 72 in unit 3 and 144 in unit 4.
    case 1: return 2.54;
    case 2: return 0.6;
    case 3: return 0.72;
    case 4: return 1.44;
    default: return 0;
    }
}

int InchToUnit(int value, int unit)
{
    const double f = UnitFactor(unit);
    return f > 0 ? Round32((long double)value * f) : value;
}

QString InchToUnitText(int value, int unit)
{
    return QString::number(InchToUnit(value, unit));
}

int UnitToInch(int value, int unit)
{
    const double f = UnitFactor(unit);
    return f > 0 ? Round32((long double)value / f) : value;
}

int UnitTextToInch(const QString& text, int currentValue, int unit)
{
    int value = 0;
    // When the text is no number, the current value makes a round trip: 100 in unit 2 becomes 60
    // and then 100 again.
    if (!base::TryStrToInt(text, value))
        value = InchToUnit(currentValue, unit);
    return UnitToInch(value, unit);
}

// ---- text printer fonts

bool IsTextPrinterFont(const QString& fontName)
{
    return fontName.startsWith(QLatin1String("Roman "));
}

int TextPrinterFontSize(const QFont& font)
{
    if (!IsTextPrinterFont(font.family()))
        return font.pointSize();
    const int cpi = TextPrinterCpi(font.family());
    // "Roman 10cpi" and names without a readable number get 11 points.
    return cpi == 12 ? 10 : cpi == 17 ? 8 : 11;
}

void ReplaceTextPrinterFont(TTemplateFont& font)
{
    if (!IsTextPrinterFont(font.Font.family()))
        return;
    // The size must be read before the family changes, since it is derived from the old name.
    const int size = TextPrinterFontSize(font.Font);
    font.Font.setFamily(QStringLiteral("Courier New"));
    font.Font.setFixedPitch(true);
    font.Font.setStyleHint(QFont::TypeWriter);
    font.Font.setPointSize(size);
    font.CharSet = 238;
}

double TextPrinterCharWidth(const QString& fontName, double defaultWidth)
{
    if (!IsTextPrinterFont(fontName))
        return defaultWidth;
    const int cpi = TextPrinterCpi(fontName);
    // 12 cpi gives 8.33 and 17 cpi 5.88 hundredths of an inch per character.
    return 100.0 / (cpi > 0 ? cpi : 10); // no number (or 0) means 10 cpi
}

double TextPrinterLineHeight(const QString& fontName, double defaultHeight)
{
    return IsTextPrinterFont(fontName) ? 100.0 / 6.0 : defaultHeight;
}

// ---- user interface

void FillZoomList(QStringList& list)
{
    for (const char* z : ZoomTexts)
        list << QString::fromLatin1(z);
}

void FillFontSizes(QStringList& list)
{
    for (int s : FontSizes)
        list << QString::number(s);
}

QString TrimTextToWidth(const QString& text, const QFont& font, int width)
{
    const platform::TMeasureMetrics fm(font);
    QString t = text;
    // Drops one character per measurement; a width below the advance of any single character
    // leaves an empty text.
    while (!t.isEmpty() && fm.horizontalAdvance(t) > width)
        t.chop(1);
    return t;
}

void LoadDesignerCursors()
{
    // inserting an element of a kind: the cross; text and moving their own
    const Qt::CursorShape shapes[DesignerCursorCount] = {
        Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor,
        Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor,
        Qt::IBeamCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor,
        Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::SizeAllCursor};
    for (int i = 0; i < DesignerCursorCount; ++i)
        Cursors()[i + 1] = QCursor(shapes[i]);
}

QCursor DesignerCursor(int number)
{
    const auto it = Cursors().find(number);
    // Before LoadDesignerCursors has run, every number gives the arrow.
    return it != Cursors().end() ? it->second : QCursor(Qt::ArrowCursor);
}

void InstallDrawingLayer()
{
    ui::MetafilePictureLoader = [](const QString& fileName) {
        TPicture picture;
        // A refused or missing file yields a null image, and the refusal text is dropped.
        if (!LoadPictureFile(fileName, picture))
            return QImage();
        if (!picture.Image.isNull())
            return picture.Image;
        // The size is taken at 96 pixels per inch, and each side is capped at 4096 on its own, so
        // a very wide metafile can be rendered squashed.
        const QSize size = picture.Metafile->SizeAt(96).boundedTo(QSize(4096, 4096));
        return size.isEmpty() ? QImage() : picture.Metafile->Render(size);
    };
    LoadDesignerCursors();
}

} // namespace report
