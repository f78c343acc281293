/*
 * Builds a BIFF8 workbook with one worksheet and wraps it in a compound file. TXlsBook collects
 * cells, styles, column widths, row settings and merged ranges in ordered containers. FileBytes
 * then joins the globals stream and the sheet stream into the workbook stream and hands it to
 * CompoundFileOfStream. The globals stream turns the registered styles into fonts, number formats
 * and XF records and writes the shared-string table. It also patches the sheet's offset into the
 * BOUNDSHEET record, so the sheet stream must follow the globals directly. Formula text is
 * compiled into reverse Polish tokens when a cell is set, and those tokens are stored with the
 * cell.
 */
#include "RvXls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace browse {

namespace {

// Little-endian bytes of the file.
class TBytes
{
public:
    // The bytes gathered so far; every writer below appends to the end, low byte first.
    QByteArray Data;
    // Keeps only the low 8 bits of v and returns the object, so calls can be chained.
    TBytes& U8(int v)
    {
        Data.append(char(v & 0xFF));
        return *this;
    }
    // Low byte first: U16(0x1234) appends 0x34 then 0x12; bits above 16 are dropped.
    TBytes& U16(int v) { return U8(v).U8(v >> 8); }
    TBytes& U32(quint32 v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
    // Copies the double's IEEE bits into an integer and writes them as two 32-bit halves, low half
    // first, which gives the little-endian double the file stores.
    TBytes& F64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(quint32(bits)).U32(quint32(bits >> 32));
    }
    // Writes each UTF-16 code unit as it stands, so a character outside the basic plane becomes
    // its two surrogate units.
    TBytes& Utf16(const QString& text)
    {
        for (QChar c : text)
            U16(c.unicode());
        return *this;
    }
    // A string with a 16-bit length, stored as UTF-16.
    TBytes& LongString(const QString& text) { return U16(int(text.size())).U8(1).Utf16(text); }
    // A string with an 8-bit length, stored as UTF-16 (at most 255 characters).
    TBytes& ShortString(const QString& text) { return U8(int(text.size())).U8(1).Utf16(text); }
};

// The largest data part of one record; the shared strings are split at this size and go on in
// CONTINUE records.
constexpr int MaxRecordData = 8224;

// Overwrites four bytes in place, little-endian; at + 4 must lie within data. Used to fill in a
// position once it is known.
void PutU32(QByteArray& data, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Record types of the workbook stream.
enum : quint16 {
    rtFormula = 0x0006, rtEof = 0x000A, rtCalcCount = 0x000C, rtCalcMode = 0x000D, rtPrecision = 0x000E,
    rtRefMode = 0x000F, rtDelta = 0x0010, rtIteration = 0x0011, rtProtect = 0x0012, rtPassword = 0x0013,
    rtHeader = 0x0014, rtFooter = 0x0015, rtWindowProtect = 0x0019, rtSelection = 0x001D, rtDateMode = 0x0022,
    rtLeftMargin = 0x0026, rtRightMargin = 0x0027, rtTopMargin = 0x0028, rtBottomMargin = 0x0029,
    rtPrintHeaders = 0x002A, rtPrintGridLines = 0x002B, rtFont = 0x0031, rtContinue = 0x003C,
    rtWindow1 = 0x003D, rtBackup = 0x0040, rtPane = 0x0041, rtCodePage = 0x0042, rtDefColWidth = 0x0055,
    rtWriteAccess = 0x005C, rtSaveRecalc = 0x005F, rtColInfo = 0x007D, rtGuts = 0x0080, rtWsBool = 0x0081,
    rtGridSet = 0x0082, rtHCenter = 0x0083, rtVCenter = 0x0084, rtBoundSheet = 0x0085, rtCountry = 0x008C,
    rtHideObj = 0x008D, rtSetup = 0x00A1, rtMms = 0x00C1, rtBookBool = 0x00DA, rtXf = 0x00E0,
    rtInterfaceHdr = 0x00E1, rtInterfaceEnd = 0x00E2, rtMergedCells = 0x00E5, rtSst = 0x00FC,
    rtLabelSst = 0x00FD, rtExtSst = 0x00FF, rtTabId = 0x013D, rtDsf = 0x0161, rtRefreshAll = 0x01B7,
    rtProt4Rev = 0x01AF, rtProt4RevPass = 0x01BC, rtDimensions = 0x0200, rtBlank = 0x0201, rtNumber = 0x0203,
    rtRow = 0x0208, rtWindow2 = 0x023E, rtStyle = 0x0293, rtDefaultRowHeight = 0x0225, rtFormat = 0x041E,
    rtBof = 0x0809,
};

// A record is a 4-byte header (type, then data length, each 16 bits) followed by its data.
void Record(QByteArray& out, quint16 type, const QByteArray& data = {})
{
    TBytes head;
    head.U16(type).U16(int(data.size()));
    out += head.Data + data;
}

void Record(QByteArray& out, quint16 type, const TBytes& data)
{
    Record(out, type, data.Data);
}

// The kind is 0x0005 for the globals and 0x0010 for the worksheet, as the two callers pass; 0x0600
// is the BIFF8 version.
void Bof(QByteArray& out, int kind)
{
    TBytes b;
    b.U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x0006);
    Record(out, rtBof, b);
}

void U16Record(QByteArray& out, quint16 type, int value)
{
    TBytes b;
    b.U16(value);
    Record(out, type, b);
}

void F64Record(QByteArray& out, quint16 type, double value)
{
    TBytes b;
    b.F64(value);
    Record(out, type, b);
}

// The shared strings and their index, split over CONTINUE records; the
// positions of every dsst-th string are noted relative to the SST record.
void SharedStrings(QByteArray& out, qint64 streamOffset, const std::vector<QString>& strings, quint32 references)
{
    // Strings per index bucket, at least 8: 3000 strings give 3000 / 128 + 1 = 24, while 500
    // strings give 4 and are raised to 8.
    const int perBucket = std::max(8, int(strings.size() / 128) + 1);
    TBytes index;
    index.U16(perBucket);

    QByteArray records;
    TBytes current;
    // The SST starts with the number of text cells that refer to strings and the number of
    // distinct strings.
    current.U32(references).U32(quint32(strings.size()));
    bool first = true;
    // Writes the pending bytes as the SST record the first time and as a CONTINUE record after
    // that, then starts an empty record.
    auto flush = [&]() {
        Record(records, first ? rtSst : rtContinue, current);
        first = false;
        current = TBytes();
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const QString& s = strings[i];
        // a character outside the basic plane is two units, never split
        // between records
        const auto pairAt = [&s](int at) {
            // True when the units at and at + 1 form a surrogate pair.
            return at + 1 < s.size() && s.at(at).isHighSurrogate() && s.at(at + 1).isLowSurrogate();
        };
        // the three header bytes and the first character stay together
        if (current.Data.size() + 3 + (pairAt(0) ? 4 : 2) > MaxRecordData)
            flush();
        // Only the first string of each bucket gets an index entry.
        if (i % size_t(perBucket) == 0) {
            // The absolute offset in the workbook stream: the SST's own offset, plus the records
            // already finished, plus this record's 4-byte header, plus the bytes already in it.
            // The second field is the offset inside the current record, header included.
            const qint64 at = streamOffset + records.size() + 4 + current.Data.size();
            index.U32(quint32(at)).U16(int(4 + current.Data.size())).U16(0);
        }
        // The character count, then flag 1 for uncompressed 16-bit characters.
        current.U16(int(s.size())).U8(1);
        int done = 0;
        while (done < s.size()) {
            // How many 2-byte units still fit; with 8220 bytes used, room is 2.
            const int room = int((MaxRecordData - current.Data.size()) / 2);
            int take = std::min<int>(room, int(s.size()) - done);
            // If the cut would fall between the halves of a surrogate pair, one unit fewer is
            // taken so the pair moves on together.
            if (take > 0 && done + take < s.size() && pairAt(done + take - 1))
                --take;
            // No room is left (or only half a pair would fit). A new CONTINUE record is started,
            // and its first byte repeats the character-width flag, as a continued string needs.
            if (take <= 0) {
                flush();
                current.U8(1); // the rest of the string goes on in UTF-16
                continue;
            }
            current.Utf16(s.mid(done, take));
            done += take;
        }
    }
    // The last flush always runs, so an empty table still gives one SST record holding the two
    // counts.
    flush();
    out += records;
    Record(out, rtExtSst, index);
}

// Line styles of an edge.
int EdgeStyle(TXlsBook::TLine line)
{
    // Double lines map to 6, thin lines to 1, and every other value (no line) to 0.
    return line == TXlsBook::lnDouble ? 6 : line == TXlsBook::lnThin ? 1 : 0;
}

int EdgeColour(TXlsBook::TLine line)
{
    // Any drawn edge gets colour index 8; an edge with no line gets 0.
    return line == TXlsBook::lnNone ? 0 : 8; // black
}

} // namespace

// Orders styles by all ten fields, so two styles share a map entry only when every field is equal.
bool TXlsBook::TStyle::operator<(const TStyle& o) const
{
    return std::tie(FontName, FontSize, Bold, NumberFormat, HAlign, VCenter, Top, Bottom, Left, Right)
           < std::tie(o.FontName, o.FontSize, o.Bold, o.NumberFormat, o.HAlign, o.VCenter, o.Top, o.Bottom, o.Left,
                      o.Right);
}

// Returns the XF index of an equal style when one is known. Otherwise it appends the style: the
// first new one gets 16, the next 17. GlobalsStream writes 16 fixed XFs and then m_styles in this
// order, which keeps the numbers matching. More than 3985 distinct styles throw.
int TXlsBook::Style(const TStyle& style)
{
    const auto found = m_styleIndex.find(style);
    if (found != m_styleIndex.end())
        return found->second;
    // the first 16 formats are the style formats and the default cell format
    const int index = 16 + int(m_styles.size());
    if (index > 4000)
        throw std::length_error("too many cell formats");
    m_styles.push_back(style);
    m_styleIndex[style] = index;
    return index;
}

// After the bounds check, operator[] creates a default cell when none exists, so merely reaching a
// cell adds it to the used range.
TXlsBook::TCell& TXlsBook::Cell(int row, int column)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw std::out_of_range("cell outside the sheet");
    return m_cells[{row, column}];
}

// Identical texts share one entry; the index is the position in m_strings, which is also the order
// of the SST.
int TXlsBook::StringIndex(const QString& text)
{
    const auto found = m_stringIndex.find(text);
    if (found != m_stringIndex.end())
        return found->second;
    const int index = int(m_strings.size());
    m_strings.push_back(text);
    m_stringIndex[text] = index;
    return index;
}

// The length is checked before the cell is touched. Resetting the cell clears any earlier number
// or formula. An empty text leaves a styled blank cell that has no shared string.
void TXlsBook::SetText(int row, int column, const QString& text, int style)
{
    if (text.size() > MaxTextLength)
        throw std::length_error("text longer than a cell holds");
    TCell& cell = Cell(row, column);
    cell = TCell();
    cell.Style = style;
    if (text.isEmpty())
        return;
    cell.Kind = TCell::ckText;
    cell.StringIndex = StringIndex(text);
}

void TXlsBook::SetNumber(int row, int column, double value, int style)
{
    TCell& cell = Cell(row, column);
    cell = TCell();
    cell.Kind = TCell::ckNumber;
    cell.Number = value;
    cell.Style = style;
}

void TXlsBook::SetBlank(int row, int column, int style)
{
    TCell& cell = Cell(row, column);
    cell = TCell();
    cell.Style = style;
}

// The text is compiled first; when that fails, false is returned and the cell, if any, is left as
// it was.
bool TXlsBook::SetFormula(int row, int column, const QString& formula, int style)
{
    const QByteArray tokens = XlsFormulaTokens(formula);
    if (tokens.isEmpty())
        return false;
    TCell& cell = Cell(row, column);
    cell = TCell();
    cell.Kind = TCell::ckFormula;
    cell.Tokens = tokens;
    cell.Style = style;
    return true;
}

// Converts characters to 1/256 units. 10 characters give round(70) + 5 = 75 pixels, then 75 * 256
// / 7 = 2742.9, rounded to 2743. Below one character, the padding is scaled as well: 0.5 gives
// round(6) = 6 pixels, which is 219 units.
int ColumnWidthUnits(double characters)
{
    // the characters are digits of the standard font, 7 pixels each; the
    // cell's padding of 5 pixels comes on top (as the .xlsx writer counts)
    constexpr double digit = 7, padding = 5;
    // This also catches NaN, because every comparison with NaN is false.
    if (!(characters > 0))
        return 0;
    const double pixels =
        characters < 1 ? std::round(characters * (digit + padding)) : std::round(characters * digit) + padding;
    return int(std::lround(pixels * 256 / digit));
}

// The width is clamped to 0..255 characters; a later call replaces an earlier one.
void TXlsBook::SetColumnWidth(int column, double characters)
{
    if (column < 0 || column >= MaxColumns)
        throw std::out_of_range("column outside the sheet");
    m_widths[column] = std::clamp(characters, 0.0, 255.0);
}

// The height is clamped to 0..409 points and the outline level to 0..7. A height of 0 keeps the
// default row height (see WriteCellTable).
void TXlsBook::SetRow(int row, double height, int outlineLevel)
{
    if (row < 0 || row >= MaxRows)
        throw std::out_of_range("row outside the sheet");
    m_rows[row] = {std::clamp(height, 0.0, 409.0), std::clamp(outlineLevel, 0, 7)};
}

// Together with row1 <= row2 and column1 <= column2, these checks keep both corners on the sheet.
// Ranges are stored in call order.
void TXlsBook::Merge(int row1, int column1, int row2, int column2)
{
    if (row1 < 0 || column1 < 0 || row2 >= MaxRows || column2 >= MaxColumns || row1 > row2 || column1 > column2)
        throw std::out_of_range("merged range outside the sheet");
    m_merges.push_back({row1, column1, row2, column2});
}

// The order matters: GlobalsStream stores its own length as the sheet's offset, which holds only
// when the sheet stream comes right after it.
QByteArray TXlsBook::WorkbookStream() const
{
    return GlobalsStream() + SheetStream();
}

QByteArray TXlsBook::GlobalsStream() const
{
    // fonts: four defaults, then those the formats use (index 4 is never used)
    std::vector<std::tuple<QString, double, bool>> fonts;
    // Fonts found in the styles get the vector size plus one: the first new font is stored at
    // position 4 but numbered 5, and so on.
    std::map<std::tuple<QString, double, bool>, int> fontIndex;
    const std::tuple<QString, double, bool> standardFont{QStringLiteral("Arial"), 10.0, false};
    for (int i = 0; i < 4; ++i)
        fonts.push_back(standardFont);
    // Styles using Arial 10 without bold reuse font 0.
    fontIndex[standardFont] = 0;
    // number formats: the built-in "General" and "@", then our own from 164
    std::map<QString, int> formatIndex{{QStringLiteral("General"), 0}, {QStringLiteral("@"), 49}};
    std::vector<QString> ownFormats;
    std::vector<std::pair<int, int>> styleFontFormat;
    for (const TStyle& s : m_styles) {
        const std::tuple<QString, double, bool> font{s.FontName, s.FontSize, s.Bold};
        if (!fontIndex.count(font)) {
            fontIndex[font] = int(fonts.size()) + 1;
            fonts.push_back(font);
        }
        if (!formatIndex.count(s.NumberFormat)) {
            // The first number format not yet known gets 164, the next 165, in the order the
            // styles first use them.
            formatIndex[s.NumberFormat] = 164 + int(ownFormats.size());
            ownFormats.push_back(s.NumberFormat);
        }
        // Font and format numbers are kept in m_styles order for the XF loop below.
        styleFontFormat.push_back({fontIndex[font], formatIndex[s.NumberFormat]});
    }

    QByteArray book;
    Bof(book, 0x0005);
    // Both this record and CODEPAGE below give 1200, the UTF-16 code page.
    U16Record(book, rtInterfaceHdr, 1200);
    U16Record(book, rtMms, 0);
    Record(book, rtInterfaceEnd);
    {
        TBytes b;
        // The write-access text is padded with spaces to 112 data bytes.
        b.LongString(QStringLiteral("MVQuelo"));
        b.Data.append(QByteArray(112 - b.Data.size(), ' '));
        Record(book, rtWriteAccess, b);
    }
    U16Record(book, rtCodePage, 1200);
    U16Record(book, rtDsf, 0);
    U16Record(book, rtTabId, 1);
    // Protection, password, backup and object-display records are all written with the value 0.
    for (quint16 type : {rtWindowProtect, rtProtect, rtPassword, rtProt4Rev, rtProt4RevPass, rtBackup, rtHideObj})
        U16Record(book, type, 0);
    {
        TBytes b;
        b.U16(0x0168).U16(0x001E).U16(0x3FCF).U16(0x2A4E).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258);
        Record(book, rtWindow1, b);
    }
    U16Record(book, rtDateMode, 0); // days counted from 1900
    U16Record(book, rtPrecision, 1);
    U16Record(book, rtRefreshAll, 0);
    U16Record(book, rtBookBool, 0);
    // Font records are written in vector order, so the record at position 4 carries number 5
    // because number 4 is skipped.
    for (const auto& [name, size, bold] : fonts) {
        TBytes b;
        // the weight says bold; older readers look at the first flag
        b.U16(int(std::lround(size * 20))).U16(bold ? 1 : 0).U16(0x7FFF).U16(bold ? 700 : 400).U16(0);
        b.U8(0).U8(0).U8(0xEE).U8(0);
        // The font name is cut to 31 characters.
        b.ShortString(name.left(31));
        Record(book, rtFont, b);
    }
    for (size_t i = 0; i < ownFormats.size(); ++i) {
        TBytes b;
        // Numbered 164 + i, matching formatIndex above; the text is cut to 255 characters.
        b.U16(164 + int(i)).LongString(ownFormats[i].left(255));
        Record(book, rtFormat, b);
    }
    // Writes one XF: font, format, type word, alignment, used-attributes byte, then a word of edge
    // styles in 4-bit fields (left, right, top, bottom) with left and right colours at bits 16 and
    // 23. Another word holds top and bottom colours at bits 0 and 7, followed by the fill word.
    auto xf = [&book](int font, int format, int typeProtection, int align, int used, const TStyle& s) {
        TBytes b;
        b.U16(font).U16(format).U16(typeProtection);
        b.U8(align).U8(0).U8(0).U8(used);
        b.U32(quint32(EdgeStyle(s.Left)) | quint32(EdgeStyle(s.Right)) << 4 | quint32(EdgeStyle(s.Top)) << 8
              | quint32(EdgeStyle(s.Bottom)) << 12 | quint32(EdgeColour(s.Left)) << 16
              | quint32(EdgeColour(s.Right)) << 23);
        b.U32(quint32(EdgeColour(s.Top)) | quint32(EdgeColour(s.Bottom)) << 7);
        b.U16(0x40 | 0x41 << 7); // no fill: the window's colours
        Record(book, rtXf, b);
    };
    const TStyle plain;
    xf(0, 0, 0xFFF5, 0x20, 0x00, plain); // the Normal style
    // The fourteen further style XFs that fill positions 1 to 14.
    for (int i = 1; i < 15; ++i)
        xf(0, 0, 0xFFF5, 0x20, 0xF4, plain);
    xf(0, 0, 0x0001, 0x20, 0x00, plain); // the default cell format
    for (size_t i = 0; i < m_styles.size(); ++i) {
        const TStyle& s = m_styles[i];
        // Left is 1, centre 2, right 3, anything else 0. Vertical is 1 when centred and 2
        // otherwise. Right and centred together pack to 3 | 1 << 4 = 0x13.
        const int horizontal = s.HAlign == alLeft ? 1 : s.HAlign == alCenter ? 2 : s.HAlign == alRight ? 3 : 0;
        const int vertical = s.VCenter ? 1 : 2;
        xf(styleFontFormat[i].first, styleFontFormat[i].second, 0x0001, horizontal | vertical << 4, 0xFC, s);
    }
    Record(book, rtStyle, QByteArray::fromHex("008000ff"));
    // The offset of the BOUNDSHEET's first data field (after its 4-byte header), filled in at the
    // end with the sheet's offset.
    const int sheetPositionAt = int(book.size()) + 4;
    {
        // The sheet name is cut to 31 characters, and an empty name becomes "List1".
        QString name = SheetName.left(31);
        if (name.isEmpty())
            name = QStringLiteral("List1");
        TBytes b;
        // A zero offset placeholder, then two zero bytes for the sheet's state and kind.
        b.U32(0).U8(0).U8(0).ShortString(name);
        Record(book, rtBoundSheet, b);
    }
    {
        TBytes b;
        b.U16(420).U16(420); // Czech Republic
        Record(book, rtCountry, b);
    }
    // One reference per text cell, so a text used in three cells counts three times.
    quint32 references = 0;
    for (const auto& [pos, cell] : m_cells)
        if (cell.Kind == TCell::ckText)
            ++references;
    // The SST begins at the current end of the globals, which start the workbook stream at offset
    // 0.
    SharedStrings(book, book.size(), m_strings, references);
    Record(book, rtEof);
    // The globals end here, so their length is the offset of the sheet's BOF in WorkbookStream.
    PutU32(book, sheetPositionAt, quint32(book.size()));
    return book;
}

QByteArray TXlsBook::SheetStream() const
{
    QByteArray sheet;
    Bof(sheet, 0x0010);
    U16Record(sheet, rtCalcMode, 1);
    U16Record(sheet, rtCalcCount, 100);
    U16Record(sheet, rtRefMode, 1);
    U16Record(sheet, rtIteration, 0);
    F64Record(sheet, rtDelta, 0.001);
    U16Record(sheet, rtSaveRecalc, 1);
    U16Record(sheet, rtPrintHeaders, 0);
    U16Record(sheet, rtPrintGridLines, PrintGridLines ? 1 : 0);
    U16Record(sheet, rtGridSet, 1);
    // The deepest outline level set on any row.
    int levels = 0;
    for (const auto& [row, info] : m_rows)
        levels = std::max(levels, info.Level);
    {
        TBytes b;
        // Row outline space: 12 pixels per level plus 17, and levels + 1 buttons, so level 2 gives
        // 41 and 3. Columns have no outline.
        b.U16(levels > 0 ? 12 * levels + 17 : 0).U16(0).U16(levels > 0 ? levels + 1 : 0).U16(0);
        Record(sheet, rtGuts, b);
    }
    {
        TBytes b;
        b.U16(0).U16(0x00FF);
        Record(sheet, rtDefaultRowHeight, b);
    }
    U16Record(sheet, rtWsBool, 0x04C1);
    {
        TBytes header, footer;
        // An empty header or footer gives a record with no data.
        if (!PageHeader.isEmpty())
            header.LongString(PageHeader.left(255));
        if (!PageFooter.isEmpty())
            footer.LongString(PageFooter.left(255));
        Record(sheet, rtHeader, header);
        Record(sheet, rtFooter, footer);
    }
    U16Record(sheet, rtHCenter, 0);
    U16Record(sheet, rtVCenter, 0);
    F64Record(sheet, rtLeftMargin, MarginLeft);
    F64Record(sheet, rtRightMargin, MarginRight);
    F64Record(sheet, rtTopMargin, MarginTop);
    F64Record(sheet, rtBottomMargin, MarginBottom);
    {
        TBytes b;
        // Paper size, scale 100, then options where 2 marks portrait and 0 landscape, then 600 by
        // 600 resolution, header and footer margins, and one copy.
        b.U16(PaperSize).U16(100).U16(1).U16(1).U16(1).U16(Landscape ? 0 : 2).U16(600).U16(600);
        b.F64(MarginHeader).F64(MarginFooter).U16(1);
        Record(sheet, rtSetup, b);
    }
    // Columns without their own width are 8 characters wide.
    U16Record(sheet, rtDefColWidth, 8);
    // One COLINFO per column that has a set width, with the column as both first and last. The
    // width is in 1/256 units, and format 15 is the default cell format.
    for (const auto& [column, width] : m_widths) {
        TBytes b;
        b.U16(column).U16(column).U16(ColumnWidthUnits(width)).U16(15).U16(0).U16(0);
        Record(sheet, rtColInfo, b);
    }
    // the used range
    int firstRow = MaxRows, lastRow = -1, firstColumn = MaxColumns, lastColumn = -1;
    for (const auto& [pos, cell] : m_cells) {
        firstRow = std::min(firstRow, pos.first);
        lastRow = std::max(lastRow, pos.first);
        firstColumn = std::min(firstColumn, pos.second);
        lastColumn = std::max(lastColumn, pos.second);
    }
    {
        TBytes b;
        // An empty sheet gets all zeros. Otherwise the last row and column are written one past
        // the end, so cells in rows 2 to 9 give 2 and 10.
        if (lastRow < 0)
            b.U32(0).U32(0).U16(0).U16(0).U16(0);
        else
            b.U32(quint32(firstRow)).U32(quint32(lastRow + 1)).U16(firstColumn).U16(lastColumn + 1).U16(0);
        Record(sheet, rtDimensions, b);
    }
    WriteCellTable(sheet);
    {
        // Frozen rows add freeze flags to WINDOW2 and a PANE record that splits the window below
        // them.
        const int frozenRows = std::clamp(FrozenRows, 0, MaxRows - 1);
        const bool frozen = frozenRows > 0;
        TBytes b;
        b.U16(0x06B6 | (frozen ? 0x0108 : 0)).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0);
        Record(sheet, rtWindow2, b);
        if (frozen) {
            TBytes pane;
            // No vertical split, a horizontal split after frozenRows rows, the lower part scrolled
            // to start at that row, and pane 2 active.
            pane.U16(0).U16(frozenRows).U16(frozenRows).U16(0).U8(2).U8(0);
            Record(sheet, rtPane, pane);
        }
        const int row = std::clamp(SelectedRow, 0, MaxRows - 1);
        const int column = std::clamp(SelectedColumn, 0, MaxColumns - 1);
        TBytes selection;
        // The selection lies in pane 2 when frozen, otherwise in pane 3, the only pane. It is one
        // range covering just the chosen cell; the column fields of the range are single bytes.
        selection.U8(frozen ? 2 : 3).U16(row).U16(column).U16(0).U16(1).U16(row).U16(row).U8(column).U8(column);
        Record(sheet, rtSelection, selection);
    }
    // At most 1026 ranges per record: 2 + 1026 * 8 = 8210 bytes, within the record limit of 8224.
    for (size_t first = 0; first < m_merges.size(); first += 1026) {
        const size_t count = std::min<size_t>(1026, m_merges.size() - first);
        TBytes b;
        b.U16(int(count));
        for (size_t i = first; i < first + count; ++i)
            b.U16(m_merges[i].Row1).U16(m_merges[i].Row2).U16(m_merges[i].Column1).U16(m_merges[i].Column2);
        Record(sheet, rtMergedCells, b);
    }
    Record(sheet, rtEof);
    return sheet;
}

void TXlsBook::WriteCellTable(QByteArray& sheet) const
{
    std::map<int, std::pair<int, int>> rowSpans; // first and last column with a cell
    // m_cells is ordered by row, then column, so the first cell of a row sets both ends and each
    // later cell moves the last column.
    for (const auto& [pos, cell] : m_cells) {
        auto [found, added] = rowSpans.try_emplace(pos.first, pos.second, pos.second);
        if (!added)
            found->second.second = pos.second;
    }
    // Rows with a height or level but no cells get -1, -1, which is written below as columns 0 to
    // 0.
    for (const auto& [row, info] : m_rows)
        rowSpans.try_emplace(row, -1, -1);
    // blocks of 32 rows: their row records, then their cells
    auto cell = m_cells.begin();
    // Rows are grouped by row / 32: rows 5, 31 and 40 form two blocks, {5, 31} and {40}. Each
    // block writes its ROW records and then its cells.
    for (auto block = rowSpans.begin(); block != rowSpans.end();) {
        const int blockNumber = block->first / 32;
        auto end = block;
        for (; end != rowSpans.end() && end->first / 32 == blockNumber; ++end) {
            const auto info = m_rows.find(end->first);
            const double height = info != m_rows.end() ? info->second.Height : 0;
            const int level = info != m_rows.end() ? info->second.Level : 0;
            TBytes b;
            b.U16(end->first).U16(std::max(0, end->second.first)).U16(end->second.second + 1);
            // The height is in twentieths of a point, so 12.75 gives 255. A row without a height
            // gets 0x00FF and no custom-height flag.
            b.U16(height > 0 ? int(std::lround(height * 20)) : 0x00FF).U16(0).U16(0);
            // The outline level sits in the low bits, 0x40 marks a custom height, 0x100 is always
            // set, and the default cell format 15 is at bit 16.
            b.U32(quint32(level) | (height > 0 ? 0x40u : 0u) | 0x100u | (15u << 16));
            Record(sheet, rtRow, b);
        }
        // Cells and rows are both ordered by row, so one iterator over the cells advances in step
        // with the blocks and never goes back.
        for (; cell != m_cells.end() && cell->first.first / 32 == blockNumber; ++cell) {
            const TCell& c = cell->second;
            TBytes data;
            // Every cell record starts with row, column and XF index.
            data.U16(cell->first.first).U16(cell->first.second).U16(c.Style);
            switch (c.Kind) {
            case TCell::ckText:
                data.U32(quint32(c.StringIndex));
                Record(sheet, rtLabelSst, data);
                break;
            case TCell::ckNumber:
                data.F64(c.Number);
                Record(sheet, rtNumber, data);
                break;
            case TCell::ckFormula:
                // no result kept: an empty text until the formula is calculated
                data.U8(3).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF);
                // Option flags 0x0001, four zero bytes, then the token length and the tokens.
                data.U16(0x0001).U32(0).U16(int(c.Tokens.size()));
                data.Data += c.Tokens;
                Record(sheet, rtFormula, data);
                break;
            // Blank cells, and empty texts stored as blanks, carry only their style.
            default:
                Record(sheet, rtBlank, data);
                break;
            }
        }
        block = end;
    }
}

// The whole workbook stream goes into one stream named "Workbook".
QByteArray TXlsBook::FileBytes() const
{
    return CompoundFileOfStream(QStringLiteral("Workbook"), WorkbookStream());
}

// ---- The compound file -------------------------------------------------------

QByteArray CompoundFileOfStream(const QString& streamName, const QByteArray& stream)
{
    constexpr int Sector = 512;
    constexpr quint32 Free = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSector = 0xFFFFFFFD,
                      DifatSector = 0xFFFFFFFC;
    // a stream below 4096 bytes would belong in the mini stream: it is padded instead
    QByteArray data = stream;
    // 4096 is also the mini-stream cutoff written into the header below, so the padded stream
    // always uses the regular FAT.
    if (data.size() < 4096)
        data.append(QByteArray(4096 - data.size(), '\0'));
    // Rounds up to whole 512-byte sectors: 5000 bytes become 5120, that is 10 sectors.
    if (data.size() % Sector)
        data.append(QByteArray(Sector - data.size() % Sector, '\0'));
    const qint64 streamSectors = data.size() / Sector;
    if (streamSectors > 0x3FFFFFFF)
        throw std::length_error("stream too long");
    // sectors: the stream, one directory sector, the FAT, the DIFAT beyond the header's 109
    qint64 fatSectors = 1, difatSectors = 0;
    // The FAT has to cover its own sectors and the DIFAT's, so the counts are raised until they
    // stop changing. 127 stream sectors give a total of 129, which needs 2 FAT sectors. That makes
    // a total of 130, which still needs 2, so the loop ends. A FAT sector holds 128 entries, the
    // header lists 109 FAT sectors, and each DIFAT sector lists 127 more.
    for (;;) {
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 needFat = (total + 127) / 128;
        const qint64 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    // Layout: stream sectors from 0, then one directory sector, then the FAT, then the DIFAT.
    const quint32 directoryAt = quint32(streamSectors);
    const quint32 fatAt = directoryAt + 1;
    const quint32 difatAt = fatAt + quint32(fatSectors);

    TBytes header;
    // Signature, a zero class id, minor version 0x3E, major version 3, byte-order mark, 512-byte
    // sectors (shift 9) and 64-byte mini sectors (shift 6).
    header.Data = QByteArray::fromHex("d0cf11e0a1b11ae1");
    header.Data.append(QByteArray(16, '\0'));
    header.U16(0x003E).U16(0x0003).U16(0xFFFE).U16(9).U16(6);
    header.Data.append(QByteArray(6, '\0'));
    // Zero directory-sector count, the FAT sector count, the directory's start, a zero transaction
    // number and the 4096-byte mini-stream cutoff.
    header.U32(0).U32(quint32(fatSectors)).U32(directoryAt).U32(0).U32(4096);
    // No mini FAT (start EndOfChain, count 0), then the DIFAT's start and count.
    header.U32(EndOfChain).U32(0).U32(difatSectors ? difatAt : EndOfChain).U32(quint32(difatSectors));
    // The header ends with the first 109 FAT sector numbers; unused slots are Free. The header
    // comes to exactly 512 bytes.
    for (qint64 i = 0; i < 109; ++i)
        header.U32(i < fatSectors ? fatAt + quint32(i) : Free);

    TBytes directory;
    // Each entry is 128 bytes: the name in UTF-16 with its terminator, padded to 64 bytes, then
    // the name length in bytes with the terminator (0 for an unnamed entry). Next come type,
    // colour, Free siblings, child, zero class id, state and times, start sector, size, and zero
    // for the high size.
    auto entry = [&directory](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        const int before = int(directory.Data.size());
        directory.Utf16(name.left(31)).U16(0);
        directory.Data.append(QByteArray(before + 64 - int(directory.Data.size()), '\0'));
        directory.U16(name.isEmpty() ? 0 : int(name.left(31).size() + 1) * 2).U8(type).U8(type ? 1 : 0);
        directory.U32(Free).U32(Free).U32(child);
        directory.Data.append(QByteArray(16 + 4 + 8 + 8, '\0'));
        directory.U32(start).U32(size).U32(0);
    };
    // The root storage (type 5) has the stream entry as its only child and no sectors of its own.
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The stream starts at sector 0. Its size is at least 4096, matching the padding above.
    entry(streamName, 2, Free, 0, quint32(stream.size() < 4096 ? 4096 : stream.size()));
    // Two empty entries fill the directory sector: 4 × 128 = 512 bytes.
    entry(QString(), 0, Free, 0, 0);
    entry(QString(), 0, Free, 0, 0);

    TBytes fat;
    // Each stream sector points to the next, and the last one ends the chain.
    for (qint64 i = 0; i < streamSectors; ++i)
        fat.U32(i + 1 < streamSectors ? quint32(i + 1) : EndOfChain);
    // The directory is a single-sector chain.
    fat.U32(EndOfChain);
    for (qint64 i = 0; i < fatSectors; ++i)
        fat.U32(FatSector);
    for (qint64 i = 0; i < difatSectors; ++i)
        fat.U32(DifatSector);
    // Free entries fill the last FAT sector.
    while (fat.Data.size() < fatSectors * Sector)
        fat.U32(Free);

    TBytes difat;
    // Each DIFAT sector holds the next 127 FAT sector numbers (Free past the end) and then the
    // number of the next DIFAT sector, or EndOfChain.
    for (qint64 d = 0; d < difatSectors; ++d) {
        for (qint64 i = 0; i < 127; ++i) {
            const qint64 n = 109 + d * 127 + i;
            difat.U32(n < fatSectors ? fatAt + quint32(n) : Free);
        }
        difat.U32(d + 1 < difatSectors ? difatAt + quint32(d + 1) : EndOfChain);
    }
    // The parts follow in sector order, and sector 0 starts right after the 512-byte header.
    return header.Data + data + directory.Data + fat.Data + difat.Data;
}

// ---- Formulas ----------------------------------------------------------------

namespace {

// A supported function: its name, the number written into the token, and the allowed argument
// counts.
struct TFunction {
    const char* Name;
    int Index, MinArgs, MaxArgs;
};

const TFunction Functions[] = {
    {"COUNT", 0, 0, 30},      {"IF", 1, 2, 3},          {"ISNA", 2, 1, 1},        {"ISERROR", 3, 1, 1},
    {"SUM", 4, 0, 30},        {"AVERAGE", 5, 1, 30},    {"MIN", 6, 1, 30},        {"MAX", 7, 1, 30},
    {"ROW", 8, 0, 1},         {"COLUMN", 9, 0, 1},      {"NA", 10, 0, 0},         {"FIXED", 14, 2, 3},
    {"SQRT", 20, 1, 1},       {"ABS", 24, 1, 1},        {"INT", 25, 1, 1},        {"SIGN", 26, 1, 1},
    {"ROUND", 27, 2, 2},      {"LOOKUP", 28, 2, 3},     {"INDEX", 29, 2, 4},      {"REPT", 30, 2, 2},
    {"MID", 31, 3, 3},        {"LEN", 32, 1, 1},        {"VALUE", 33, 1, 1},      {"AND", 36, 1, 30},
    {"OR", 37, 1, 30},        {"NOT", 38, 1, 1},        {"MOD", 39, 2, 2},        {"TEXT", 48, 2, 2},
    {"MATCH", 64, 2, 3},      {"DATE", 65, 3, 3},       {"TIME", 66, 3, 3},       {"DAY", 67, 1, 1},
    {"MONTH", 68, 1, 1},      {"YEAR", 69, 1, 1},       {"WEEKDAY", 70, 1, 2},    {"HOUR", 71, 1, 1},
    {"MINUTE", 72, 1, 1},     {"SECOND", 73, 1, 1},     {"NOW", 74, 0, 0},        {"SEARCH", 82, 2, 3},
    {"CHOOSE", 100, 2, 30},   {"HLOOKUP", 101, 3, 4},   {"VLOOKUP", 102, 3, 4},   {"LOWER", 112, 1, 1},
    {"UPPER", 113, 1, 1},     {"LEFT", 115, 1, 2},      {"RIGHT", 116, 1, 2},     {"EXACT", 117, 2, 2},
    {"TRIM", 118, 1, 1},      {"SUBSTITUTE", 120, 3, 4}, {"FIND", 124, 2, 3},     {"ISBLANK", 129, 1, 1},
    {"COUNTA", 169, 0, 30},   {"PRODUCT", 183, 0, 30},  {"ROUNDUP", 212, 2, 2},   {"ROUNDDOWN", 213, 2, 2},
    {"TODAY", 221, 0, 0},     {"CONCATENATE", 336, 0, 30}, {"SUMIF", 345, 2, 3},  {"COUNTIF", 346, 2, 2},
};

// Excel's operator tokens
enum : quint8 {
    ptgAdd = 0x03, ptgSub, ptgMul, ptgDiv, ptgPower, ptgConcat, ptgLt, ptgLe, ptgEq, ptgGe, ptgGt, ptgNe,
    ptgUplus = 0x12, ptgUminus, ptgPercent, ptgParen, ptgStr = 0x17, ptgBool = 0x1D, ptgInt, ptgNum,
    ptgAreaR = 0x25, ptgFuncV = 0x41, ptgFuncVarV, ptgRefV = 0x44,
};

// A recursive-descent compiler into reverse Polish tokens; any fault ends it.
class TFormulaCompiler
{
public:
    explicit TFormulaCompiler(const QString& text) : m_text(text) {}

    // An empty result means failure: more than 8000 characters, a parse error, text left over, or
    // more than 1800 token bytes.
    QByteArray Compile()
    {
        if (m_text.size() > 8000 || !Comparison())
            return {};
        Blanks();
        if (m_at != m_text.size() || m_out.Data.size() > 1800)
            return {};
        return m_out.Data;
    }

private:
    // Only spaces count as blanks.
    void Blanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char(' '))
            ++m_at;
    }
    // Skips blanks, then matches the operator case-insensitively and moves past it; on no match,
    // only the blanks are consumed.
    bool Take(const char* op)
    {
        Blanks();
        const QLatin1String s(op);
        if (m_text.mid(m_at, s.size()).compare(s, Qt::CaseInsensitive) != 0)
            return false;
        m_at += int(s.size());
        return true;
    }
    // Left-associative: each operator token is emitted after its right operand, so "1-2-3" gives 1
    // 2 sub 3 sub. Nesting beyond 100 levels fails; a failure returns without lowering m_depth,
    // but any failure ends the whole compile.
    bool Binary(bool (TFormulaCompiler::*operand)(), const std::vector<std::pair<const char*, quint8>>& ops)
    {
        if (++m_depth > 100 || !(this->*operand)())
            return false;
        for (;;) {
            quint8 token = 0;
            for (const auto& [text, code] : ops)
                if (Take(text)) {
                    token = code;
                    break;
                }
            if (!token)
                break;
            if (!(this->*operand)())
                return false;
            m_out.U8(token);
        }
        --m_depth;
        return true;
    }
    // Precedence rises from comparison through "&", "+ -", "* /", "^", and postfix "%" to unary
    // signs, so "-2^2" compiles as (-2)^2.
    bool Comparison()
    {
        // Longer operators come first, so "<=" is not read as "<" followed by "=".
        return Binary(&TFormulaCompiler::Concatenation,
                      {{"<>", ptgNe}, {"<=", ptgLe}, {">=", ptgGe}, {"<", ptgLt}, {">", ptgGt}, {"=", ptgEq}});
    }
    bool Concatenation() { return Binary(&TFormulaCompiler::Sum, {{"&", ptgConcat}}); }
    bool Sum() { return Binary(&TFormulaCompiler::Product, {{"+", ptgAdd}, {"-", ptgSub}}); }
    bool Product() { return Binary(&TFormulaCompiler::Power, {{"*", ptgMul}, {"/", ptgDiv}}); }
    bool Power() { return Binary(&TFormulaCompiler::Percent, {{"^", ptgPower}}); }
    // Each trailing "%" adds one token, so "50%%" divides twice.
    bool Percent()
    {
        if (!Unary())
            return false;
        while (Take("%"))
            m_out.U8(ptgPercent);
        return true;
    }
    // Signs nest: "--1" gives 1, uminus, uminus.
    bool Unary()
    {
        if (++m_depth > 100)
            return false;
        bool ok;
        if (Take("-"))
            ok = Unary() && (m_out.U8(ptgUminus), true);
        else if (Take("+"))
            ok = Unary() && (m_out.U8(ptgUplus), true);
        else
            ok = Primary();
        --m_depth;
        return ok;
    }
    // A cell reference ("B7", "$AB$12"): the row and column from 0 with their relative flags.
    bool Reference(int& row, int& column)
    {
        Blanks();
        int at = m_at;
        const bool columnFixed = at < m_text.size() && m_text.at(at) == QLatin1Char('$');
        if (columnFixed)
            ++at;
        int letters = 0;
        column = 0;
        while (at < m_text.size() && m_text.at(at).toUpper() >= QLatin1Char('A')
               && m_text.at(at).toUpper() <= QLatin1Char('Z') && letters < 3) {
            column = column * 26 + (m_text.at(at).toUpper().unicode() - 'A' + 1);
            ++at;
            ++letters;
        }
        const bool rowFixed = at < m_text.size() && m_text.at(at) == QLatin1Char('$');
        if (rowFixed)
            ++at;
        int digits = 0;
        row = 0;
        while (at < m_text.size() && m_text.at(at).isDigit() && digits < 6) {
            row = row * 10 + m_text.at(at).digitValue();
            ++at;
            ++digits;
        }
        // The letter value is still 1-based here, so up to MaxColumns is accepted; rows must lie
        // between 1 and MaxRows.
        if (letters == 0 || digits == 0 || column > TXlsBook::MaxColumns || row < 1 || row > TXlsBook::MaxRows)
            return false;
        // A following letter, digit or "(" means this is a name, not a reference: "LOG10(" fails
        // here and is read as a function name. m_at moves only on success.
        if (at < m_text.size() && (m_text.at(at).isLetterOrNumber() || m_text.at(at) == QLatin1Char('(')))
            return false;
        m_at = at;
        row -= 1;
        column = (column - 1) | (columnFixed ? 0 : 0x4000) | (rowFixed ? 0 : 0x8000);
        return true;
    }
    bool Primary()
    {
        Blanks();
        if (m_at >= m_text.size())
            return false;
        const QChar c = m_text.at(m_at);
        // The bracketed expression is followed by a paren token.
        if (c == QLatin1Char('(')) {
            ++m_at;
            if (!Comparison() || !Take(")"))
                return false;
            m_out.U8(ptgParen);
            return true;
        }
        // A doubled quote stands for one quote character: "a""b" gives a"b. An unterminated text,
        // or one longer than 255 characters, fails.
        if (c == QLatin1Char('"')) {
            QString s;
            for (++m_at;; ++m_at) {
                if (m_at >= m_text.size())
                    return false;
                if (m_text.at(m_at) == QLatin1Char('"')) {
                    if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == QLatin1Char('"'))
                        ++m_at;
                    else
                        break;
                }
                s += m_text.at(m_at);
            }
            ++m_at;
            if (s.size() > 255)
                return false;
            m_out.U8(ptgStr).ShortString(s);
            return true;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            int end = m_at;
            while (end < m_text.size() && (m_text.at(end).isDigit() || m_text.at(end) == QLatin1Char('.')))
                ++end;
            if (end < m_text.size() && m_text.at(end).toUpper() == QLatin1Char('E')) {
                int e = end + 1;
                if (e < m_text.size() && (m_text.at(e) == QLatin1Char('+') || m_text.at(e) == QLatin1Char('-')))
                    ++e;
                if (e < m_text.size() && m_text.at(e).isDigit()) {
                    end = e;
                    while (end < m_text.size() && m_text.at(end).isDigit())
                        ++end;
                }
            }
            bool ok = false;
            const QString number = m_text.mid(m_at, end - m_at);
            const double value = number.toDouble(&ok); // formulas are written with "." as the decimal point
            if (!ok)
                return false;
            m_at = end;
            // Whole numbers from 0 to 65535 written without a "." become integer tokens: "7" and
            // "1E3" do, while "7.0" becomes a double.
            if (value >= 0 && value <= 65535 && value == std::floor(value) && !number.contains(QLatin1Char('.')))
                m_out.U8(ptgInt).U16(int(value));
            else
                m_out.U8(ptgNum).F64(value);
            return true;
        }
        int row = 0, column = 0;
        const int start = m_at;
        if (Reference(row, column)) {
            // Corners are put in order, and each row and column keeps its own relative flag.
            // "B5:A2" first swaps the rows to 1..4, then, since column 0 < 1, swaps the columns.
            // The column numbers are compared in their low 8 bits.
            if (Take(":")) {
                int row2 = 0, column2 = 0;
                if (!Reference(row2, column2))
                    return false;
                // the corners in order, each row and column with its own relative flag
                if (row2 < row) {
                    std::swap(row, row2);
                    const int rowFlags = column & 0x8000;
                    column = (column & 0x7FFF) | (column2 & 0x8000);
                    column2 = (column2 & 0x7FFF) | rowFlags;
                }
                if ((column2 & 0xFF) < (column & 0xFF)) {
                    const int first = column;
                    column = (column & 0x8000) | (column2 & 0x7FFF);
                    column2 = (column2 & 0x8000) | (first & 0x7FFF);
                }
                m_out.U8(ptgAreaR).U16(row).U16(row2).U16(column).U16(column2);
            } else {
                m_out.U8(ptgRefV).U16(row).U16(column);
            }
            return true;
        }
        // Not a reference: read from the same start a name of letters, digits and dots,
        // upper-cased.
        m_at = start;
        int end = m_at;
        while (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('.')))
            ++end;
        const QString name = m_text.mid(m_at, end - m_at).toUpper();
        if (name.isEmpty())
            return false;
        m_at = end;
        // TRUE and FALSE become boolean tokens; followed by "(", they fail, because the table has
        // no such functions.
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
            Blanks();
            if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('('))
                return false;
            m_out.U8(ptgBool).U8(name == QLatin1String("TRUE") ? 1 : 0);
            return true;
        }
        const TFunction* function = nullptr;
        for (const TFunction& f : Functions)
            if (name == QLatin1String(f.Name))
                function = &f;
        if (!function || !Take("("))
            return false;
        int count = 0;
        // "()" means no arguments; otherwise arguments are full expressions separated by commas.
        // "IF(A1,1)" has 2 arguments, which fits IF's 2 to 3.
        if (!Take(")")) {
            do {
                if (!Comparison())
                    return false;
                ++count;
            } while (Take(","));
            if (!Take(")"))
                return false;
        }
        if (count < function->MinArgs || count > function->MaxArgs)
            return false;
        // A function with a fixed count gets only its number. Otherwise the count comes first, so
        // "SUM(A1,B1)" ends with a variable-function token, 2, and 4.
        if (function->MinArgs == function->MaxArgs)
            m_out.U8(ptgFuncV).U16(function->Index);
        else
            m_out.U8(ptgFuncVarV).U8(count).U16(function->Index);
        return true;
    }

    // The text being compiled, the read position, the current nesting depth, and the token bytes
    // produced so far.
    QString m_text;
    int m_at = 0;
    int m_depth = 0;
    TBytes m_out;
};

} // namespace

// Leading and trailing blanks and one leading "=" are dropped, so "=SUM(A1:A3)" and "SUM(A1:A3)"
// compile alike. SetFormula treats an empty result as a formula that cannot be stored.
QByteArray XlsFormulaTokens(const QString& formula)
{
    QString text = formula.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    return TFormulaCompiler(text).Compile();
}

} // namespace browse
