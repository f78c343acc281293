/*
 * Converts export bytes between code pages through a 44-row letter table built once from the
 * code-page module, and keeps a TZnakovePole grid whose rows each hold 24 byte cells, one per
 * pitch (3) and layer (8). Setup sizes the grid from the page height and line spacing. PutText
 * writes each text line into the cell of its row, pitch and layer. WritePage merges a row's cells
 * into one line and writes it ending in CRLF, while DrawToCanvas paints each cell in a fixed-pitch
 * font instead. Both convert the Windows-1250 bytes to the export language when one is set.
 */
#include "report/print/SestZnakPole.h"

#include "base/RaCodePage.h"

#include <QFontMetrics>
#include <QIODevice>
#include <QPainter>

#include <cmath>

namespace report {

namespace {

// PutText drops any text whose slot would end past this column.
constexpr int MaxColumn = 1024;

const char* const BaseLetters = "CuedaDTceELIllAAEzZooOuUyOUSLYRtaiounNUOsrrR";

// Column c of a row holds the byte of language c (slASCII 1 to slISO88592 5), so lookups index it
// with language - 1.
struct TExportTable {
    quint8 bytes[ExportTableRows][5];
};

// Built from the code-page module's tables: the same letters, their codes.
const TExportTable& Table()
{
    // Built on the first call. Each page column keeps only the first byte the conversion gives for
    // the letter, and the Kamenický column is 0x80 plus the row index.
    static const TExportTable table = [] {
        TExportTable t {};
        const QString& letters = ExportTableLetters();
        for (int r = 0; r < ExportTableRows; ++r) {
            const QString letter(letters.at(r));
            t.bytes[r][0] = quint8(BaseLetters[r]);
            t.bytes[r][1] = quint8(0x80 + r);
            t.bytes[r][2] = quint8(base::ToCodePage(letter, base::TCodePage::Latin2).at(0));
            t.bytes[r][3] = quint8(base::ToCodePage(letter, base::TCodePage::Windows1250).at(0));
            t.bytes[r][4] = quint8(base::ToCodePage(letter, base::TCodePage::Iso88592).at(0));
        }
        return t;
    }();
    return table;
}

// slUndefined, slASCII and any other number give false and leave page as it was, which
// DrawToCanvas relies on for its default.
bool PageOf(int language, base::TCodePage& page)
{
    switch (language) {
    case slCP867: page = base::TCodePage::Kamenicky; return true;
    case slCP852: page = base::TCodePage::Latin2; return true;
    case slCP1250: page = base::TCodePage::Windows1250; return true;
    case slISO88592: page = base::TCodePage::Iso88592; return true;
    default: return false;
    }
}

// What an ASCII printer gets for a character no page of the table holds.
char AsciiFallback(char16_t c)
{
    switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: case 0x00AD:
        return '-';
    case 0x201E: case 0x201C: case 0x201D: case 0x201F: case 0x00AB: case 0x00BB: case 0x2033:
        return '"';
    case 0x201A: case 0x2018: case 0x2019: case 0x201B: case 0x2039: case 0x203A: case 0x2032:
        return '\'';
    case 0x00A0:
        return ' ';
    default:
        break;
    }
    // A letter with a plain ASCII base falls back to that base, e.g. 'é' decomposes into 'e' plus
    // a combining accent and gives 'e'. Anything else becomes '?'.
    const QString decomposed = QChar(c).decomposition();
    if (!decomposed.isEmpty() && decomposed.at(0).unicode() < 128 && decomposed.at(0).isLetter())
        return char(decomposed.at(0).unicode());
    return '?';
}

int LinesPerInchOf(int lineSpacing)
{
    // Line spacing 1 gives 4 lines per inch, 2 gives 3, and any other value gives 6.
    return lineSpacing == 1 ? 4 : lineSpacing == 2 ? 3 : 6;
}

int CpiOf(int pitch)
{
    // Pitch 0 gives 10 characters per inch, 1 gives 12, and any other value gives 17.
    return pitch == 0 ? 10 : pitch == 1 ? 12 : 17;
}

// Round half to even of a / b (b > 0).
int RoundHalfEven(qint64 a, qint64 b)
{
    const double v = double(a) / double(b);
    // At 6 lines per inch, y = 25 gives 1.5, which rounds to 2, and y = 75 gives 4.5, which rounds
    // to 4.
    return int(std::nearbyint(v)); // the default rounding mode is to nearest even
}

} // namespace

const QString& ExportTableLetters()
{
    static const QString letters = QStringLiteral("ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ");
    return letters;
}

quint8 ExportTableByte(int row, int column)
{
    // Row and column are 1-based and are not range-checked here.
    return Table().bytes[row - 1][column - 1];
}

quint8 ConvertExportChar(int from, int to, quint8 ch)
{
    // ASCII bytes, identical pages and out-of-range language numbers (slUndefined among them) pass
    // through unchanged. A table letter is then swapped column for column.
    if (from == to || ch < 128)
        return ch;
    if (from < slASCII || from > slISO88592 || to < slASCII || to > slISO88592)
        return ch;
    const TExportTable& t = Table();
    for (int r = 0; r < ExportTableRows; ++r)
        if (t.bytes[r][from - 1] == ch)
            return t.bytes[r][to - 1];
    // not one of the 44 letters: the whole code pages, else a plain substitute
    base::TCodePage fromPage;
    // A byte from slASCII that matches no table row ends here as '?'.
    if (!PageOf(from, fromPage))
        return '?';
    const char16_t c = base::CodePageChar(fromPage, ch);
    base::TCodePage toPage;
    // A character of the source page is used only if the target page encodes it as exactly one
    // byte without error. Otherwise, and always for slASCII as the target, AsciiFallback
    // substitutes it.
    if (c != 0 && PageOf(to, toPage)) {
        bool ok = true;
        const QByteArray bytes = base::ToCodePage(QString(QChar(c)), toPage, &ok);
        if (ok && bytes.size() == 1)
            return quint8(bytes.at(0));
    }
    return quint8(AsciiFallback(c));
}

QByteArray ConvertExportText(int from, int to, const QByteArray& text)
{
    QByteArray out = text;
    // Converts byte for byte, so the output keeps the input's length.
    for (char& c : out)
        c = char(ConvertExportChar(from, to, quint8(c)));
    return out;
}

// ---- TZnakovePole ---------------------------------------------------------------------

TZnakovePole::~TZnakovePole()
{
    qDeleteAll(m_rows);
}

int TZnakovePole::LinesPerInch() const
{
    return LinesPerInchOf(m_lineSpacing);
}

void TZnakovePole::Setup(int pageHeight, int lineSpacing)
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_usedRows = 0;
    m_pageHeight = pageHeight;
    m_lineSpacing = lineSpacing;
    // Rows are height times lines per inch over 100, truncated, e.g. 1169 at 6 lines per inch
    // gives 70 rows. A negative height gives none.
    const int rows = std::max(0, pageHeight * LinesPerInchOf(lineSpacing) / 100);
    for (int i = 0; i < rows; ++i)
        m_rows.append(new TZnakovyRadek);
}

void TZnakovePole::ClearPage()
{
    // Empties every cell but keeps the rows themselves.
    for (TZnakovyRadek* row : m_rows)
        for (QByteArray& cell : row->Cells)
            cell.clear();
}

void TZnakovePole::SetStream(QIODevice* stream)
{
    // A newly attached stream starts on an empty page.
    ClearPage();
    m_stream = stream;
}

void TZnakovePole::ReleaseStream()
{
    m_stream = nullptr;
}

int TZnakovePole::PitchIndex(int fontSize)
{
    // Font size above 10 selects pitch 0, 9 to 10 selects pitch 1, and below 9 selects pitch 2.
    return fontSize > 10 ? 0 : fontSize >= 9 ? 1 : 2;
}

int TZnakovePole::RowOf(int y) const
{
    return RoundHalfEven(qint64(y) * LinesPerInch(), 100);
}

int TZnakovePole::ColumnOf(int x, int pitch)
{
    // Truncates, e.g. x = 125 at 12 characters per inch gives column 15.
    return int(qint64(x) * CpiOf(pitch) / 100);
}

QByteArray TZnakovePole::GetCell(int row, int pitch, int layer) const
{
    if (row < 0 || row >= m_rows.size())
        return QByteArray();
    // Expects pitch 0-2 and layer 0-7. Only the row is checked.
    return m_rows.at(row)->Cells[pitch * 8 + layer];
}

void TZnakovePole::SetCell(int row, int pitch, int layer, const QByteArray& text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.at(row)->Cells[pitch * 8 + layer] = text;
}

// The base keeps its characters, and over fills only its spaces, after padding. For example, base
// "AB  D" with over "xyzwvq" gives "ABzwDq".
QByteArray TZnakovePole::OverlayText(const QByteArray& base, const QByteArray& over)
{
    if (over.isEmpty())
        return base;
    QByteArray line = base;
    if (line.size() < over.size())
        line.append(QByteArray(over.size() - line.size(), ' '));
    for (qsizetype i = 0; i < over.size(); ++i)
        if (line.at(i) == ' ')
            line[i] = over.at(i);
    return line;
}

void TZnakovePole::PutText(int left, int top, int right, const QByteArray& text, int alignment, int layer,
                           int fontSize, int rowOffset)
{
    const int row = rowOffset + RowOf(top);
    // The row counts as used even when the text is empty, so it is still written on the last page.
    if (row >= 0 && row < m_rows.size() && row + 1 > m_usedRows)
        m_usedRows = row + 1;
    if (text.isEmpty())
        return;
    layer &= 7;
    const int pitch = PitchIndex(fontSize);
    const int column = ColumnOf(left, pitch);
    // The width comes from the rectangle's own span, e.g. left 100 and right 300 at pitch 0 give
    // column 10, width 20 and end 30.
    const int width = ColumnOf(right - left, pitch);
    const int end = column + width;
    if (end < 0 || end > MaxColumn || row < 0 || row >= m_rows.size() || width < 0)
        return;
    QByteArray cell = GetCell(row, pitch, layer);
    // Pads the cell with spaces up to the slot's end, so the slot exists even if nothing is
    // placed.
    if (cell.size() < end)
        cell.append(QByteArray(end - cell.size(), ' '));
    const int length = int(text.size());
    const int n = std::min(length, width);
    int from = 0; // first character of the text placed
    int at = column; // its column
    // Text longer than the width is cut to it. Alignment 0 keeps the head at the column, and 1
    // keeps the tail ending at end. 2 keeps the middle of a long text, or shifts a short one by
    // half the slack (6 characters in width 20 start at column + 7). Any other alignment stores
    // only the padding.
    switch (alignment) {
    case 0:
        break;
    case 1:
        from = length - n;
        at = end - n;
        break;
    case 2:
        if (length > width)
            from = (length - width) / 2;
        else
            at = column + (width - length) / 2;
        break;
    default:
        SetCell(row, pitch, layer, cell);
        return;
    }
    for (int i = 0; i < n; ++i)
        if (at + i >= 0 && at + i < cell.size())
            cell[at + i] = text.at(from + i);
    SetCell(row, pitch, layer, cell);
}

void TZnakovePole::WritePage(int language, bool lastPage)
{
    if (!m_stream)
        return;
    // On the last page, rows stop at the last used row. Every other page writes all rows, so each
    // has the same line count, and blank rows still get their CRLF.
    const int n = lastPage ? m_usedRows : int(m_rows.size());
    for (int r = 0; r < n && r < m_rows.size(); ++r) {
        QByteArray line;
        // Cells are merged in index order, so on overlap pitch 0 layer 0 wins and later cells only
        // fill its spaces.
        for (const QByteArray& cell : m_rows.at(r)->Cells)
            if (!cell.isEmpty())
                line = OverlayText(line, cell);
        if (!line.isEmpty()) {
            if (language != slUndefined)
                line = ConvertExportText(slCP1250, language, line);
            m_stream->write(line);
        }
        m_stream->write("\r\n", 2);
    }
}

void TZnakovePole::DrawToCanvas(QPainter& canvas, int language, bool)
{
    // Row spacing uses the height of 'X' in the canvas font as it is on entry, before the loop
    // changes it.
    const int h = QFontMetrics(canvas.font(), canvas.device()).boundingRect(QLatin1Char('X')).height();
    const int dpi = canvas.device() ? canvas.device()->logicalDpiX() : 100;
    for (int r = 0; r < m_usedRows && r < m_rows.size(); ++r) {
        // Every cell is drawn from x = 0, and its leading spaces give its columns. Rows stop at
        // the used-row count whatever the last-page flag says.
        for (int index = 0; index < TZnakovyRadek::CellCount; ++index) {
            const QByteArray& cell = m_rows.at(r)->Cells[index];
            if (cell.isEmpty())
                continue;
            const QByteArray bytes = language != slUndefined ? ConvertExportText(slCP1250, language, cell) : cell;
            // the printer's device font of the pitch: a fixed pitch of cpi characters per inch
            QFont font = canvas.font();
            font.setFamily(QStringLiteral("Courier New"));
            font.setStyleHint(QFont::TypeWriter);
            font.setFixedPitch(true);
            font.setItalic(false);
            font.setUnderline(false);
            // Odd layers are drawn bold.
            font.setBold(index % 2 == 1);
            const double advance = double(dpi) / CpiOf(index / 8);
            // A start pixel size of advance / 0.6, then a stretch that scales the measured 'M' to
            // the exact advance. For example, 96 dpi at 12 characters per inch gives an 8-pixel
            // advance and size 13.
            font.setPixelSize(std::max(1, int(std::lround(advance / 0.6))));
            const int measured = QFontMetrics(font, canvas.device()).horizontalAdvance(QLatin1Char('M'));
            if (measured > 0)
                font.setStretch(std::clamp(int(std::lround(100.0 * advance / measured)), 1, 4000));
            canvas.setFont(font);
            // the canvas draws characters: the converted bytes read in their own page
            base::TCodePage page = base::TCodePage::Windows1250;
            // With no language, bytes are read as Windows-1250. A language with a page uses that
            // page, and slASCII falls back to Latin-1.
            const QString text = language == slUndefined || PageOf(language, page) ? base::FromCodePage(bytes, page)
                                                                                 : QString::fromLatin1(bytes);
            canvas.drawText(QPoint(0, h * r + QFontMetrics(font, canvas.device()).ascent()), text);
        }
    }
}

} // namespace report
