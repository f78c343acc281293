/*
 * Turns a fixed-width text listing into a spreadsheet model and saves it as XLSX through
 * libxlsxwriter, as XLS through TXlsBook, or as HTML or RTF. RvExportFile checks the export
 * record, asks for a file name when none is given and checks the row limit. BuildListingSheet then
 * fills a TRvSheet: the title in row 1, captions in row 3, data from row 4, frames, a footer and
 * column widths measured from the texts. After the cell-length check, the file's extension picks
 * the writer. Every writer reads the same sheet: a cell's own format and alignment win over its
 * column style, and cells hidden by a merged range are not written on their own.
 */
#include "RvExcel.h"

#include "RaExport.h"
#include "RvXls.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaFormat.h"
#include "base/RaNumbers.h"
#include "base/RaReplaceFile.h"
#include "base/RaSysUtil.h"
#include "platform/RFile.h"
#include "platform/RSharedFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

namespace browse {

namespace {

// Added after the footer text by WriteSheetFooter.
const QString CreditText = QStringLiteral("MVQuelo");

// The font in which texts are measured for the column widths.
class TMeasure
{
public:
    // Font metrics need a GUI application. Without one the metrics stay null, and fixed estimates
    // per character (7 pixels plain, 10 for the title, 16 per line) are used instead.
    TMeasure()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QFont plain(QStringLiteral("Arial"));
            plain.setPointSizeF(10);
            QFont bold = plain;
            bold.setBold(true);
            QFont title = bold;
            title.setPointSizeF(14);
            m_plain = std::make_unique<QFontMetricsF>(plain);
            m_bold = std::make_unique<QFontMetricsF>(bold);
            m_title = std::make_unique<QFontMetricsF>(title);
        }
    }
    double Width(const QString& text, bool bold = false) const
    {
        const QFontMetricsF* m = bold ? m_bold.get() : m_plain.get();
        return m ? m->horizontalAdvance(text) : 7.0 * text.size();
    }
    double TitleWidth(const QString& text) const { return m_title ? m_title->horizontalAdvance(text) : 10.0 * text.size(); }
    double LineHeight() const { return m_plain ? m_plain->lineSpacing() : 16.0; }

private:
    std::unique_ptr<QFontMetricsF> m_plain, m_bold, m_title;
};

// The workbook's day number: 1 is 1 January 1900, and the day 60 stands for
// a 29 February 1900 that never was, as the spreadsheet programs count.
double ExcelSerial(const QDate& date)
{
    // Dates before 1 March 1900 count from 31 December 1899, later ones from 30 December 1899,
    // which skips day 60. For example, 1 January 1900 gives 1, 28 February 1900 gives 59 and 1
    // March 1900 gives 61.
    if (date < QDate(1900, 3, 1))
        return double(QDate(1899, 12, 31).daysTo(date));
    return double(QDate(1899, 12, 30).daysTo(date));
}

// A time is the fraction of a day, so 12:00 gives 0.5.
double ExcelSerial(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// Uses the program-wide thousands settings.
QString GroupedCount(qint64 n)
{
    return base::InsertThousands(base::IntToStr(n), base::ThousandsKind, base::ThousandsSeparator);
}

} // namespace

// Fixed patterns are used whatever the column's format, since the text only serves to measure
// widths.
QString TRvCell::ValueText() const
{
    switch (Kind) {
    case TRvCell::ckEmpty:
        return {};
    case TRvCell::ckNumber:
        return base::FloatToStr(Number);
    case TRvCell::ckDate:
        return Date.toString(QStringLiteral("dd.MM.yyyy"));
    case TRvCell::ckTime:
        return Time.toString(QStringLiteral("hh:mm:ss"));
    default:
        return Text;
    }
}

// ---- The sheet ---------------------------------------------------------------

void TRvSheet::Merge(int row1, int column1, int row2, int column2)
{
    // A range with the same top-left cell replaces the earlier one, so widening a merge step by
    // step keeps one entry.
    for (TMerge& m : Merges)
        if (m.Row1 == row1 && m.Column1 == column1) {
            m.Row2 = row2;
            m.Column2 = column2;
            return;
        }
    Merges.push_back({row1, column1, row2, column2});
}

// Empty cells and framed positions count as well.
int TRvSheet::LastRow() const
{
    int last = 0;
    for (const auto& [pos, cell] : Cells)
        last = std::max(last, pos.first);
    for (const auto& [pos, b] : Borders)
        last = std::max(last, pos.first);
    return last;
}

// An empty cell counts only when it is bold or has its own number format; merged ranges and frames
// always count.
int TRvSheet::LastColumn() const
{
    int last = 0;
    for (const auto& [pos, cell] : Cells)
        if (cell.Kind != TRvCell::ckEmpty || cell.Bold || !cell.NumberFormat.isEmpty())
            last = std::max(last, pos.second);
    for (const TMerge& m : Merges)
        last = std::max(last, m.Column2);
    for (const auto& [pos, b] : Borders)
        last = std::max(last, pos.second);
    return last;
}

// The cell's own format, else its column's, else General.
QString TRvSheet::EffectiveFormat(int row, int column) const
{
    const auto cell = Cells.find({row, column});
    if (cell != Cells.end() && !cell->second.NumberFormat.isEmpty())
        return cell->second.NumberFormat;
    const auto style = ColumnStyles.find(column);
    return style != ColumnStyles.end() ? style->second.NumberFormat : QStringLiteral("General");
}

// A cell HAlign of 0 or more wins; otherwise the column's, else 0 for general.
int TRvSheet::EffectiveAlign(int row, int column) const
{
    const auto cell = Cells.find({row, column});
    if (cell != Cells.end() && cell->second.HAlign >= 0)
        return cell->second.HAlign;
    const auto style = ColumnStyles.find(column);
    return style != ColumnStyles.end() ? style->second.HAlign : 0;
}

// 100 pixels give ceil(104 / 7 * 100) / 100 = 14.86; the width is never below 1.
double PixelsToColumnWidth(double pixels)
{
    // a column of width w shows w * 7 + 5 pixels in the standard font
    return std::max(1.0, std::ceil((pixels + 4.0) / 7.0 * 100.0) / 100.0);
}

// ---- Checks and conversions --------------------------------------------------

namespace {

// The cells hidden by merged ranges (all but each range's first cell).
std::set<TRvSheet::TPos> CoveredByMerges(const TRvSheet& sheet)
{
    std::set<TRvSheet::TPos> covered;
    for (const TRvSheet::TMerge& m : sheet.Merges)
        for (int r = m.Row1; r <= m.Row2; ++r)
            for (int c = m.Column1; c <= m.Column2; ++c)
                if (r != m.Row1 || c != m.Column1)
                    covered.insert({r, c});
    return covered;
}

// The caption of a refused export's box.
QString RefusedExportCaption(const QString& fileName)
{
    // The spreadsheet phrase is added only for the two workbook formats.
    const TExportFormat format = ExportFormatOfFileName(fileName);
    return QStringLiteral("Export do ") + ExportFormatText(fileName) + QStringLiteral(" souboru ")
           + (format == efXls || format == efXlsx ? QStringLiteral("pro MS Excel ") : QString())
           + QStringLiteral("nelze provést");
}

// The most characters of a cell's text: the .xls writer's, and libxlsxwriter's
// own LXW_STR_MAX (not in its public headers), above which it leaves the
// cell out.
constexpr qint64 XlsxMaxTextLength = 32767;

} // namespace

// Allows 65535 rows for XLS and 1048575 for other formats, and compares the data against the limit
// minus 4. When even every line of every entry fits (8 per entry), nothing is counted: 8191
// entries give 65528, which passes for XLS. Otherwise the flagged lines are counted one by one.
// The message states the limit plus one.
bool CheckExportRowLimit(const TRvRows& rows, const QString& fileName)
{
    const TExportFormat format = ExportFormatOfFileName(fileName);
    const qint64 limit = format == efXls ? 65535 : 1048575;
    if (rows.empty() || qint64(rows.size()) * 8 <= limit - 4)
        return true;
    qint64 count = 0;
    for (qint64 line = 1; line <= qint64(rows.size()) * 8; ++line)
        if (IsExportLine(rows, qint32(line)))
            ++count;
    if (count <= limit - 4)
        return true;
    base::ErrorBox(QStringLiteral("Maximální povolený počet řádků v ") + ExportFormatText(fileName)
                       + QStringLiteral(" souboru včetně záhlaví je ") + GroupedCount(limit + 1),
                   RefusedExportCaption(fileName), false);
    return false;
}

// XLSX counts a surrogate pair as one character; XLS counts UTF-16 units. "a" followed by an emoji
// is 3 units but 2 XLSX characters.
qint64 WorkbookTextLength(const QString& text, TExportFormat format)
{
    qint64 length = text.size();
    if (format == efXlsx)
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
                --length;
                ++i;
            }
    return length;
}

// Only text and formula cells can be too long. Cells are checked in row order and the first
// overlong one is reported. When the XLSX count differs from the format's count, the message
// explains the two-place characters.
QString OverlongCellText(const TRvSheet& sheet, TExportFormat format)
{
    if (format != efXls && format != efXlsx)
        return {};
    const qint64 limit = format == efXls ? TXlsBook::MaxTextLength : XlsxMaxTextLength;
    const std::set<TRvSheet::TPos> covered = CoveredByMerges(sheet); // never written
    for (const auto& [pos, cell] : sheet.Cells) {
        if ((cell.Kind != TRvCell::ckText && cell.Kind != TRvCell::ckFormula) || covered.count(pos))
            continue;
        const qint64 length = WorkbookTextLength(cell.Text, format);
        if (length <= limit)
            continue;
        const QString where = QStringLiteral("Buňka %1%2 (řádek %2, sloupec %3) má ")
                                  .arg(SheetColumnLetters(pos.second))
                                  .arg(pos.first)
                                  .arg(pos.second);
        const QString kind = format == efXls ? QStringLiteral("XLS") : QStringLiteral("XLSX");
        const qint64 characters = WorkbookTextLength(cell.Text, efXlsx);
        if (characters == length)
            return where
                   + QStringLiteral("%1 znaků, buňka sešitu %2 pojme nejvýše %3 znaků")
                         .arg(GroupedCount(length), kind, GroupedCount(limit));
        // an .xls counts a character outside the basic plane as two places
        return where
               + QStringLiteral("%1 znaků, které v sešitu %2 zabírají %3 míst (znak mimo základní sadu Unicode, "
                                "např. emotikon, zabírá dvě místa), buňka sešitu %2 pojme nejvýše %4 míst")
                     .arg(GroupedCount(characters), kind, GroupedCount(length), GroupedCount(limit));
    }
    return {};
}

bool CheckExportCellLength(const TRvSheet& sheet, const QString& fileName)
{
    const QString reason = OverlongCellText(sheet, ExportFormatOfFileName(fileName));
    if (reason.isEmpty())
        return true;
    base::ErrorBox(reason, RefusedExportCaption(fileName), false);
    return false;
}

// Both names are trimmed and cut to 150 and 30 characters. An empty title takes the default, and
// characters that sheet names cannot contain become '_'. An empty sheet name stays empty.
void NormalizeSheetNames(const QString& defaultTitle, QString& title, QString& sheetName)
{
    title = title.trimmed().left(150);
    sheetName = sheetName.trimmed().left(30);
    if (title.isEmpty())
        title = defaultTitle.left(150);
    for (QChar& c : sheetName)
        if (QStringLiteral("[:*?/\\]").contains(c))
            c = QLatin1Char('_');
}

QString ColumnNumberFormat(const TRvColumn& column, bool grouping)
{
    switch (column.Format) {
    case rvcfDate:
        return column.Decimals == 6    ? QStringLiteral("ddmmyy")
               : column.Decimals == 10 ? QStringLiteral("dd.mm.yyyy")
                                       : QStringLiteral("dd.mm.yy");
    case rvcfTime:
        return column.Decimals == 4   ? QStringLiteral("hhmm")
               : column.Decimals == 5 ? QStringLiteral("hh:mm")
               : column.Decimals == 6 ? QStringLiteral("hhmmss")
                                      : QStringLiteral("hh:mm:ss");
    case rvcfNumber: {
        QString f = grouping ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (column.Decimals > 0)
            f += QLatin1Char('.') + QString(column.Decimals, QLatin1Char('0'));
        return f;
    }
    default:
        return QStringLiteral("@");
    }
}

// A workbook cannot store NaN or infinity as a number, so the cell shows its source text instead,
// or "#NUM!" when it has none.
void KeepNumberFinite(TRvCell& cell)
{
    if (cell.Kind == TRvCell::ckNumber && !std::isfinite(cell.Number))
        cell.SetText(cell.Text.isEmpty() ? QStringLiteral("#NUM!") : cell.Text);
}

// The cell first holds the trimmed text, and only a successful parse turns it into a date, time or
// number, so unparsable input stays text. measureText is the text that widths are measured from.
void TextToCellValue(const QString& text, const TRvColumn& column, QChar thousandsKind, TRvCell& cell,
                     QString& measureText, QChar separator)
{
    QString t = text.trimmed();
    cell = TRvCell();
    cell.SetText(t);
    measureText = t;
    if (t.isEmpty())
        return;
    base::TFormatSettings fixed;
    base::SetLongFormatSettings(fixed);
    switch (column.Format) {
    case rvcfDate: {
        // "311224" becomes "31.12.24" and then "31.12.2024"; "010199" becomes 1999, since years 35
        // and above go to the 1900s.
        if (t.size() == 6)
            t = t.left(2) + QLatin1Char('.') + t.mid(2, 2) + QLatin1Char('.') + t.mid(4, 2);
        // a four-digit year stands as written; only a two-digit one takes
        // its century from the pivot
        if (t.size() == 8 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
            const int yy = t.mid(6, 2).toInt();
            t = t.left(6) + (yy < 35 ? QStringLiteral("20") : QStringLiteral("19")) + t.mid(6, 2);
        }
        QDate date;
        // the workbook's days begin with 1900: an earlier date stays text
        if (base::TryStrToDate(t, date, fixed) && date >= QDate(1900, 1, 1)) {
            cell.Kind = TRvCell::ckDate;
            cell.Date = date;
        }
        return;
    }
    case rvcfTime: {
        // "1230" becomes "123000" and then "12:30:00"; "12:30" becomes "12:30:00".
        if (t.size() == 4)
            t += QStringLiteral("00");
        if (t.size() == 6 && !t.contains(QLatin1Char(':')))
            t = t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2);
        else if (t.size() == 5)
            t += QStringLiteral(":00");
        QTime time;
        if (base::TryStrToTime(t, time, fixed)) {
            cell.Kind = TRvCell::ckTime;
            cell.Time = time;
        }
        return;
    }
    case rvcfNumber: {
        long double value = 0;
        // With grouping, the decimal mark is whichever of '.' and ',' the separator is not. A
        // whole-number column's text that parses and lacks the decimal mark gets the mark and "0"
        // appended. Text that then fails to parse has its separators removed, and its first comma
        // becomes a dot for the final parse.
        if (thousandsKind == QLatin1Char('A')) {
            const QChar decimal = separator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
            if (column.Decimals == 0 && base::TryTextToFloat(t, value) && !t.contains(decimal))
                t += decimal + QStringLiteral("0");
            if (!base::TryTextToFloat(t, value))
                t.remove(separator);
        }
        const int comma = t.indexOf(QLatin1Char(','));
        if (comma >= 0)
            t[comma] = QLatin1Char('.');
        if (base::TryTextToFloat(t, value)) {
            cell.Kind = TRvCell::ckNumber;
            cell.Number = double(value);
            KeepNumberFinite(cell);
            // The width is measured from the value formatted with its decimals and grouping, as
            // the number format will show it.
            if (cell.Kind == TRvCell::ckNumber && thousandsKind == QLatin1Char('A'))
                measureText = base::InsertThousands(base::FormatFixedDigits(value, column.Decimals),
                                                    QLatin1Char('@'), QLatin1Char(' '));
        }
        return;
    }
    default:
        return;
    }
}

// Counts in base 26 without a zero digit: 1 is A, 26 is Z, 27 is AA and 28 is AB. 0 or less gives
// an empty string.
QString SheetColumnLetters(int column)
{
    QString letters;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        letters.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

// The placeholders become the cell's sheet row number and column letters. Text starting with '='
// is kept whole as a formula; other text is a text cell. Since the result is unknown, the width is
// measured from digitCount nines.
void FillFormulaTemplate(const QString& text, int row, int column, TRvCell& cell, QString& measureText,
                         int digitCount)
{
    QString t = text.trimmed();
    t.replace(QStringLiteral("%RowNumber%"), QString::number(row));
    t.replace(QStringLiteral("%ColNumber%"), SheetColumnLetters(column));
    cell = TRvCell();
    if (t.startsWith(QLatin1Char('='))) {
        cell.Kind = TRvCell::ckFormula;
        cell.Text = t;
    } else {
        cell.SetText(t);
    }
    measureText = QString(std::max(0, digitCount), QLatin1Char('9'));
}

// Frames every cell from the header row to lastRow in columns 1 to LastColumn. Outer edges and the
// header row's lines are double; inner lines are thin. The header row is 1.5 times as tall and
// vertically centred. Rows up to it are frozen, the data rows form one outline group, and the
// selection goes to the first data cell. The page header uses the standard codes for date, time,
// sheet name, page and page count.
void FrameHeaderRow(TRvSheet& sheet, int headerRow, int lastRow)
{
    const int b = sheet.LastColumn();
    if (b == 0)
        return;
    for (int r = headerRow; r <= lastRow; ++r)
        for (int c = 1; c <= b; ++c) {
            TRvSheet::TBorders& e = sheet.Borders[{r, c}];
            e.Top = r == headerRow ? 2 : 1;
            e.Bottom = r == lastRow || r == headerRow ? 2 : 1;
            e.Left = c == 1 ? 2 : 1;
            e.Right = c == b ? 2 : 1;
        }
    sheet.RowHeights[headerRow] = 1.5 * kRvStandardRowHeight;
    sheet.CentredRows[headerRow] = true;
    sheet.FreezeRow = headerRow;
    if (lastRow > headerRow) {
        sheet.GroupFirst = headerRow + 1;
        sheet.GroupLast = lastRow;
    }
    sheet.SelectRow = headerRow + 1;
    sheet.SelectColumn = 1;
    sheet.PageHeader = QStringLiteral("&L&D, &T&C&A&RStránka &P z &N");
}

// The footer goes one row below row, and row returns its position. An empty footer text becomes a
// generation note with the current time, printed small and left-aligned.
void WriteSheetFooter(TRvSheet& sheet, int& row, const QString& footerText)
{
    ++row;
    QString text = footerText.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Vygenerováno dne ")
               + base::FormatDateTime(QStringLiteral("dd.MM.yy v hh:nn:ss"), QDateTime::currentDateTime());
    TRvCell& cell = sheet.Cell(row, 1);
    cell.SetText(text + QStringLiteral(", ") + CreditText);
    cell.NumberFormat = QStringLiteral("General");
    cell.Size = 6;
    cell.HAlign = rvcaLeft;
}

// ---- Building the sheet ------------------------------------------------------

void BuildListingSheet(TRvSheet& sheet, const QString& fileName, const QString& title, const TRvListing& listing,
                       TRvExcelFile& record, const TRvCellHook& cellHook, int& lastRow)
{
    // Negative widths become 0, meaning fitted to the content. The first column cannot start a new
    // row, because each record's first sheet row begins with it.
    const TMeasure measure;
    sheet.Name = record.SheetName;
    sheet.Landscape = record.Landscape == 1;
    for (TRvColumn& c : record.Columns)
        c.Width = std::max<qint32>(0, c.Width);
    if (!record.Columns.empty())
        record.Columns.front().NewRow = false;
    const bool grouping = record.ThousandsKind == QLatin1Char('A');

    // the widest text per sheet column: its row and its width in pixels
    std::map<int, std::pair<int, double>> widest;
    auto noteWidth = [&widest](int column, int row, double pixels) {
        auto& w = widest[column];
        if (pixels > w.second)
            w = {row, pixels};
    };
    std::map<int, double> fitted; // widths fitted to the captions
    double titleWidth = 0;

    // Only the columns before the first NewRow get captions, styles and widths; later columns
    // reuse sheet columns 1 onward by their place in their row.
    int firstRowColumns = 0;
    for (const TRvColumn& c : record.Columns) {
        if (c.NewRow)
            break;
        ++firstRowColumns;
    }
    for (int i = 0; i < firstRowColumns; ++i) {
        const TRvColumn& column = record.Columns[size_t(i)];
        const QString caption = column.Name.trimmed();
        // The comment box is 12 pixels wider than its widest line and 12 pixels taller than its
        // lines.
        TRvCell& cell = sheet.Cell(3, i + 1);
        cell.SetText(caption);
        cell.Bold = true;
        fitted[i + 1] = measure.Width(caption, true);
        if (!column.Comment.isEmpty()) {
            const QStringList lines = column.Comment.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            double w = 0;
            for (const QString& line : lines)
                w = std::max(w, measure.Width(line));
            sheet.Comments[{3, i + 1}] = {column.Comment, int(w) + 12, int(measure.LineHeight() * lines.size()) + 12};
        }
        // The hook sees captions as row 0.
        if (cellHook) {
            cellHook(cell, 0, i + 1);
            KeepNumberFinite(cell);
        }
        if (!caption.isEmpty() && column.Width == 0)
            noteWidth(i + 1, 3, measure.Width(caption, true));
        TRvSheet::TColumnStyle& style = sheet.ColumnStyles[i + 1];
        style.NumberFormat = ColumnNumberFormat(column, grouping);
        // Dates and times default to the left, numbers to the right and other columns to general
        // alignment; an explicit alignment overrides them.
        style.HAlign = column.Format == rvcfDate || column.Format == rvcfTime ? rvcaLeft
                       : column.Format == rvcfNumber                          ? rvcaRight
                                                                              : 0;
        if (column.Align >= rvcaLeft && column.Align <= rvcaCenter)
            style.HAlign = column.Align;
        // The title is set on each pass. At the first column its width is noted (at least as wide
        // as the first caption); each later column extends the title's merge in row 1 by one
        // column.
        TRvCell& head = sheet.Cell(1, 1);
        head.SetText(title);
        head.Bold = true;
        head.Size = 14;
        head.HAlign = rvcaCenter;
        if (i > 0)
            sheet.Merge(1, 1, 1, i + 1);
        else
            titleWidth = std::max(measure.TitleWidth(title), fitted[1]);
    }

    int box = 0;
    int step = 1;
    const int lineCount = int(listing.Lines.size());
    base::ProgressOpen(box, QStringLiteral("Probíhá export do souboru \"") + fileName + QLatin1Char('"'),
                       QStringLiteral("vět ke kontrole"), step, lineCount);
    // Closes the progress box on every way out of this function, exceptions included.
    struct TCloseProgress {
        int& box;
        ~TCloseProgress() { base::ProgressClose(box, QString(), false); }
    } closeProgress{box};

    int row = 3;
    bool stopped = false;
    // Stops once the data rows reach MaxRows (0 means no limit). With MaxRows 2, rows 4 and 5 are
    // written and the next advance stops the export.
    auto advanceRow = [&]() {
        if (record.MaxRows != 0 && row - 2 > record.MaxRows) {
            stopped = true;
            return false;
        }
        ++row;
        return true;
    };
    // A record joins up to LinesPerRecord consecutive flagged lines into one text, and the merge
    // flag is read from its last line. The loop then continues after that line.
    for (int line = 1; line <= lineCount && !stopped; ++line) {
        if (step > 0 && line % step == 0)
            base::ProgressStep(box, line);
        if (!IsExportLine(record.Rows, line))
            continue;
        QString text = listing.Lines.at(line - 1);
        int last = line;
        for (int k = 1; k < record.LinesPerRecord && last < lineCount && IsExportLine(record.Rows, last + 1); ++k) {
            ++last;
            text += listing.Lines.at(last - 1);
            if (step > 0 && last % step == 0)
                base::ProgressStep(box, last);
        }
        line = last;
        const bool merged = IsMergeLine(record.Rows, last);
        if (!advanceRow())
            break;
        // A column with NewRow moves to the next sheet row and starts again at sheet column 1.
        // Offset counts from 1 in the joined text, and mid gives an empty string past its end.
        int column = 0;
        for (const TRvColumn& c : record.Columns) {
            if (c.NewRow) {
                if (!advanceRow())
                    break;
                column = 0;
            }
            TRvCell cell;
            QString measureText;
            // A merged record puts its whole text, or a formula made from it, into the first cell.
            // Each later column extends the row's merge from column 1 and takes the empty cell at
            // that position. Merged cells use general format and alignment and are not measured.
            if (merged) {
                if (column == 0) {
                    if (c.FormulaLength > 0)
                        FillFormulaTemplate(text, row, column + 1, cell, measureText, c.Size);
                    else
                        cell.SetText(text);
                } else {
                    sheet.Merge(row, 1, row, column + 1);
                    cell = sheet.Cell(row, column + 1);
                }
                cell.HAlign = 0;
                cell.NumberFormat = QStringLiteral("General");
                measureText.clear();
            } else if (c.FormulaLength > 0) {
                FillFormulaTemplate(text.mid(c.Offset - 1, c.FormulaLength), row, column + 1, cell, measureText,
                                    c.Size);
            } else {
                TextToCellValue(text.mid(c.Offset - 1, c.Size), c, record.ThousandsKind, cell, measureText,
                                record.Separator);
            }
            // The hook counts data rows from 1 (sheet row 4).
            if (cellHook) {
                cellHook(cell, row - 3, column + 1);
                KeepNumberFinite(cell);
            }
            if (!merged && c.Width == 0) {
                const QString value = cell.ValueText();
                if (!measureText.isEmpty() || !value.isEmpty()) {
                    const QString& longer = value.size() > measureText.size() ? value : measureText;
                    noteWidth(column + 1, row, measure.Width(longer, cell.Bold));
                }
            }
            // An empty result never replaces a cell already stored at that position.
            if (cell.Kind != TRvCell::ckEmpty || !sheet.Cells.count({row, column + 1}))
                sheet.Cells[{row, column + 1}] = cell;
            ++column;
        }
    }
    lastRow = row;

    // The frame runs from the caption row down to the last data row.
    FrameHeaderRow(sheet, 3, row);
    int footerRow = row;
    WriteSheetFooter(sheet, footerRow, record.Footer);
    // One blank row follows the footer, then each CR-separated note line gets its own row, with
    // LFs removed and blank lines left empty.
    if (!record.Notes.trimmed().isEmpty()) {
        ++footerRow;
        for (const QString& note : record.Notes.split(QLatin1Char('\r'))) {
            TRvCell& cell = sheet.Cell(++footerRow, 1);
            cell.SetText(note.trimmed().isEmpty() ? QString() : QString(note).remove(QLatin1Char('\n')));
            cell.HAlign = rvcaLeft;
            cell.NumberFormat = QStringLiteral("General");
        }
    }

    // widths of the first output row's columns
    double sum = 0;
    // Each width is the column's own Width, else its widest measured text, else its caption, else
    // the default 8.43.
    for (int i = 0; i < firstRowColumns; ++i) {
        const TRvColumn& c = record.Columns[size_t(i)];
        double width = 8.43;
        if (c.Width > 0)
            width = c.Width;
        else if (widest.count(i + 1))
            width = PixelsToColumnWidth(widest[i + 1].second);
        else if (fitted[i + 1] > 0)
            width = PixelsToColumnWidth(fitted[i + 1]);
        sheet.ColumnWidths[i + 1] = width;
        sum += width;
    }
    // a title wider than the columns below it widens them, the deficit shared once
    const double needed = titleWidth > 0 ? PixelsToColumnWidth(titleWidth) : 0;
    if (needed > 0 && firstRowColumns > 0 && sum < needed) {
        const double add = (needed - sum) / firstRowColumns;
        for (int i = 0; i < firstRowColumns; ++i)
            sheet.ColumnWidths[i + 1] += add;
    }
}

// ---- Writers -----------------------------------------------------------------

namespace {

// One workbook format per distinct combination; operator< compares the fields in order so the key
// can index a map.
struct TFormatKey {
    QString NumberFormat;
    int HAlign;
    bool Bold;
    double Size;
    bool VCentre;
    quint8 Top, Bottom, Left, Right;
    bool operator<(const TFormatKey& o) const
    {
        return std::tie(NumberFormat, HAlign, Bold, Size, VCentre, Top, Bottom, Left, Right)
               < std::tie(o.NumberFormat, o.HAlign, o.Bold, o.Size, o.VCentre, o.Top, o.Bottom, o.Left, o.Right);
    }
};

uint8_t LxwBorder(quint8 kind)
{
    return kind == 2 ? LXW_BORDER_DOUBLE : kind == 1 ? LXW_BORDER_THIN : LXW_BORDER_NONE;
}

uint8_t LxwAlign(int align)
{
    switch (align) {
    case rvcaLeft:
        return LXW_ALIGN_LEFT;
    case rvcaRight:
        return LXW_ALIGN_RIGHT;
    case rvcaCenter:
        return LXW_ALIGN_CENTER;
    default:
        return LXW_ALIGN_NONE;
    }
}

// Caches formats so cells with equal keys share one lxw_format, which the workbook owns.
class TXlsxFormats
{
public:
    explicit TXlsxFormats(lxw_workbook* book) : m_book(book) {}
    // The format of the key; null when the writer has no memory for it.
    lxw_format* Get(const TFormatKey& key)
    {
        auto found = m_formats.find(key);
        if (found != m_formats.end())
            return found->second;
        lxw_format* f = workbook_add_format(m_book);
        if (!f)
            return nullptr;
        format_set_font_name(f, "Arial");
        format_set_font_size(f, key.Size > 0 ? key.Size : 10);
        if (key.Bold)
            format_set_bold(f);
        const QByteArray numberFormat = key.NumberFormat.toUtf8();
        format_set_num_format(f, numberFormat.constData());
        // An HAlign of 0 leaves the horizontal alignment general.
        if (key.HAlign)
            format_set_align(f, LxwAlign(key.HAlign));
        // libxlsxwriter keeps horizontal and vertical alignment apart, so this second call adds
        // vertical centring.
        if (key.VCentre)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_top(f, LxwBorder(key.Top));
        format_set_bottom(f, LxwBorder(key.Bottom));
        format_set_left(f, LxwBorder(key.Left));
        format_set_right(f, LxwBorder(key.Right));
        m_formats[key] = f;
        return f;
    }

private:
    lxw_workbook* m_book;
    std::map<TFormatKey, lxw_format*> m_formats;
};

// Every written or framed cell, in row order.
std::set<TRvSheet::TPos> WrittenPositions(const TRvSheet& sheet)
{
    std::set<TRvSheet::TPos> positions;
    for (const auto& [pos, cell] : sheet.Cells)
        positions.insert(pos);
    for (const auto& [pos, b] : sheet.Borders)
        positions.insert(pos);
    return positions;
}

TFormatKey CellFormatKey(const TRvSheet& sheet, int row, int column)
{
    TFormatKey key{sheet.EffectiveFormat(row, column), sheet.EffectiveAlign(row, column), false, 0,
                   sheet.CentredRows.count(row) > 0, 0, 0, 0, 0};
    const auto cell = sheet.Cells.find({row, column});
    if (cell != sheet.Cells.end()) {
        key.Bold = cell->second.Bold;
        key.Size = cell->second.Size;
    }
    const auto b = sheet.Borders.find({row, column});
    if (b != sheet.Borders.end()) {
        key.Top = b->second.Top;
        key.Bottom = b->second.Bottom;
        key.Left = b->second.Left;
        key.Right = b->second.Right;
    }
    return key;
}

// systemError: errno of the writer's failed file call, 0 when unknown; a
// file that could not be written says why as the other formats do.
QString XlsxErrorText(lxw_error code, int systemError = 0)
{
    // The writer's errno is turned into the platform's error reason, so file errors read as they
    // do for the other formats.
    const QString system = systemError != 0 ? platform::FileErrorReason(platform::WinErrorFromErrno(systemError))
                                            : QString();
    switch (code) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return system.isEmpty() ? QStringLiteral("Soubor nelze vytvořit") : system;
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("Nelze vytvořit pomocný soubor v dočasné složce")
               + (system.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(system));
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Nedostatek paměti");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("Sešit XLSX pojme nejvýše %1 řádků a %2 sloupců")
            .arg(GroupedCount(LXW_ROW_MAX), GroupedCount(LXW_COL_MAX));
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("Text je delší než %1 znaků").arg(GroupedCount(XlsxMaxTextLength));
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("Text je delší než 255 znaků");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (!system.isEmpty())
            return system;
        [[fallthrough]];
    default:
        return QStringLiteral("Zápis sešitu selhal (%1)").arg(QString::fromUtf8(lxw_strerror(code)));
    }
}

// The calls of the writer: the first failure ends the sheet, with the part
// of the sheet it concerned and why.
class TXlsxCalls
{
public:
    // False (and the reason kept) when the call failed.
    bool Ok(lxw_error code, const QString& what)
    {
        // Callers stop at the first false, so the kept reason is that of the first failure.
        if (code == LXW_NO_ERROR)
            return true;
        m_error = what + QStringLiteral(" nelze zapsat: ") + XlsxErrorText(code);
        return false;
    }
    // A null result counts as a memory failure.
    bool Ok(const void* made, const QString& what) { return Ok(made ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED, what); }
    QString Error() const { return m_error; }

private:
    QString m_error;
};

QString CellName(int row, int column)
{
    return QStringLiteral("Buňku %1%2").arg(SheetColumnLetters(column)).arg(row);
}

// Writes one cell's value (or a blank carrying its format).
lxw_error WriteXlsxCell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const TRvCell* cell, lxw_format* f)
{
    // An empty or missing cell is written blank with its format so its frame shows. Dates and
    // times are written as serial numbers that their number format displays.
    if (!cell || cell->Kind == TRvCell::ckEmpty)
        return worksheet_write_blank(ws, r, c, f);
    switch (cell->Kind) {
    case TRvCell::ckNumber:
        return worksheet_write_number(ws, r, c, cell->Number, f);
    case TRvCell::ckDate:
        return worksheet_write_number(ws, r, c, ExcelSerial(cell->Date), f);
    case TRvCell::ckTime:
        return worksheet_write_number(ws, r, c, ExcelSerial(cell->Time), f);
    case TRvCell::ckFormula:
        return worksheet_write_formula(ws, r, c, cell->Text.toUtf8().constData(), f);
    default:
        return worksheet_write_string(ws, r, c, cell->Text.toUtf8().constData(), f);
    }
}

// The sheet into the workbook; false at the first call that failed.
bool WriteXlsxSheet(lxw_workbook* book, const TRvSheet& sheet, TXlsxCalls& calls)
{
    // The order is the worksheet, page setup, column widths, row options, merges, cells, comments,
    // then freeze and selection.
    const QByteArray name = sheet.Name.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    // A name the writer refuses, such as an invalid or duplicate one, falls back to the writer's
    // default name.
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr); // a name the writer refuses: its own
    if (!calls.Ok(ws, QStringLiteral("List")))
        return false;
    TXlsxFormats formats(book);

    worksheet_gridlines(ws, LXW_SHOW_SCREEN_GRIDLINES);
    // Paper code 9 is A4; margins are in inches.
    worksheet_set_paper(ws, 9);
    worksheet_set_margins(ws, 0.25, 0.25, 0.25, 0.25);
    if (sheet.Landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    lxw_header_footer_options margins{};
    margins.margin = 0.3;
    const QByteArray header = sheet.PageHeader.toUtf8();
    // An empty footer is set only to apply the margin.
    if (!calls.Ok(worksheet_set_header_opt(ws, header.constData(), &margins), QStringLiteral("Záhlaví stránky"))
        || !calls.Ok(worksheet_set_footer_opt(ws, "", &margins), QStringLiteral("Zápatí stránky")))
        return false;

    for (const auto& [column, width] : sheet.ColumnWidths)
        if (!calls.Ok(worksheet_set_column(ws, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr),
                      QStringLiteral("Šířku sloupce %1").arg(SheetColumnLetters(column))))
            return false;
    const int lastRow = sheet.LastRow();
    // Only rows with their own height or inside the data group are set; level 1 puts a row in the
    // outline group.
    for (int r = 1; r <= lastRow; ++r) {
        const auto height = sheet.RowHeights.find(r);
        const bool grouped = sheet.GroupFirst > 0 && r >= sheet.GroupFirst && r <= sheet.GroupLast;
        if (height == sheet.RowHeights.end() && !grouped)
            continue;
        lxw_row_col_options options{};
        options.level = grouped ? 1 : 0;
        if (!calls.Ok(worksheet_set_row_opt(ws, lxw_row_t(r - 1),
                                            height != sheet.RowHeights.end() ? height->second : LXW_DEF_ROW_HEIGHT,
                                            nullptr, &options),
                      QStringLiteral("Řádek %1").arg(r)))
            return false;
    }

    const std::set<TRvSheet::TPos> covered = CoveredByMerges(sheet);
    // merge_range fills the range with an empty string; the cell loop below writes the top-left
    // value over it and skips the covered cells.
    for (const TRvSheet::TMerge& m : sheet.Merges) {
        lxw_format* f = formats.Get(CellFormatKey(sheet, m.Row1, m.Column1));
        const QString range = QStringLiteral("Sloučené buňky %1%2:%3%4")
                                  .arg(SheetColumnLetters(m.Column1))
                                  .arg(m.Row1)
                                  .arg(SheetColumnLetters(m.Column2))
                                  .arg(m.Row2);
        if (!calls.Ok(f, range)
            || !calls.Ok(worksheet_merge_range(ws, lxw_row_t(m.Row1 - 1), lxw_col_t(m.Column1 - 1),
                                               lxw_row_t(m.Row2 - 1), lxw_col_t(m.Column2 - 1), "", f),
                         range))
            return false;
    }
    for (const TRvSheet::TPos& pos : WrittenPositions(sheet)) {
        if (covered.count(pos))
            continue;
        const auto cell = sheet.Cells.find(pos);
        lxw_format* f = formats.Get(CellFormatKey(sheet, pos.first, pos.second));
        if (!calls.Ok(f, CellName(pos.first, pos.second))
            || !calls.Ok(WriteXlsxCell(ws, lxw_row_t(pos.first - 1), lxw_col_t(pos.second - 1),
                                       cell != sheet.Cells.end() ? &cell->second : nullptr, f),
                         CellName(pos.first, pos.second)))
            return false;
    }
    for (const auto& [pos, comment] : sheet.Comments) {
        lxw_comment_options options{};
        // The comment box is kept between 40 and 1000 pixels wide and 20 and 1000 pixels high.
        options.width = quint16(std::clamp(comment.Width, 40, 1000));
        options.height = quint16(std::clamp(comment.Height, 20, 1000));
        if (!calls.Ok(worksheet_write_comment_opt(ws, lxw_row_t(pos.first - 1), lxw_col_t(pos.second - 1),
                                                  comment.Text.toUtf8().constData(), &options),
                      QStringLiteral("Komentář buňky %1%2").arg(SheetColumnLetters(pos.second)).arg(pos.first)))
            return false;
    }
    // these two only note their rows and columns
    if (sheet.FreezeRow > 0)
        worksheet_freeze_panes(ws, lxw_row_t(sheet.FreezeRow), 0);
    if (sheet.SelectRow > 0)
        worksheet_set_selection(ws, lxw_row_t(sheet.SelectRow - 1), lxw_col_t(sheet.SelectColumn - 1),
                                lxw_row_t(sheet.SelectRow - 1), lxw_col_t(sheet.SelectColumn - 1));
    return true;
}

} // namespace

// Overlong text is refused first. The replacing file supplies a temporary path next to the target;
// its device is closed so libxlsxwriter can write that path itself, and Commit puts the finished
// file in place.
bool SaveSheetXlsx(const TRvSheet& sheet, const QString& fileName, QString& error)
{
    error = OverlongCellText(sheet, efXlsx);
    if (!error.isEmpty())
        return false;
    base::TReplacingFile out(fileName);
    if (!out.Open()) {
        error = out.ErrorText();
        return false;
    }
    out.CloseDevice();
    const QByteArray path = QFile::encodeName(out.TemporaryPathInFolder());
    lxw_workbook* book = workbook_new(path.constData());
    if (!book) {
        error = QStringLiteral("Nedostatek paměti");
        return false;
    }
    TXlsxCalls calls;
    bool written = false;
    // The workbook is freed before an exception passes on, so it does not leak.
    try {
        written = WriteXlsxSheet(book, sheet, calls);
    } catch (...) {
        lxw_workbook_free(book);
        throw;
    }
    if (!written) {
        lxw_workbook_free(book); // nothing of it is written
        error = calls.Error();
        return false;
    }
    // errno is cleared so the value read after workbook_close comes from the writer's own failed
    // file call.
    errno = 0;
    const lxw_error result = workbook_close(book);
    const int systemError = errno; // of the writer's last failed file call
    if (result != LXW_NO_ERROR) {
        error = XlsxErrorText(result, systemError);
        return false;
    }
    if (!out.Commit()) {
        error = out.ErrorText();
        return false;
    }
    return true;
}

namespace {

TXlsBook::TLine XlsLine(quint8 kind)
{
    return kind == 2 ? TXlsBook::lnDouble : kind == 1 ? TXlsBook::lnThin : TXlsBook::lnNone;
}

TXlsBook::TAlign XlsAlign(int align)
{
    return align == rvcaLeft    ? TXlsBook::alLeft
           : align == rvcaRight ? TXlsBook::alRight
           : align == rvcaCenter ? TXlsBook::alCenter
                                 : TXlsBook::alGeneral;
}

int XlsStyle(TXlsBook& book, const TFormatKey& key)
{
    TXlsBook::TStyle style;
    style.FontSize = key.Size > 0 ? key.Size : 10;
    style.Bold = key.Bold;
    style.NumberFormat = key.NumberFormat;
    style.HAlign = XlsAlign(key.HAlign);
    style.VCenter = key.VCentre;
    style.Top = XlsLine(key.Top);
    style.Bottom = XlsLine(key.Bottom);
    style.Left = XlsLine(key.Left);
    style.Right = XlsLine(key.Right);
    return book.Style(style);
}

} // namespace

// TXlsBook counts rows and columns from 0; the sheet counts from 1.
QByteArray SheetToXls(const TRvSheet& sheet)
{
    TXlsBook book;
    book.SheetName = sheet.Name;
    book.Landscape = sheet.Landscape;
    book.PaperSize = 9;
    book.MarginLeft = book.MarginRight = book.MarginTop = book.MarginBottom = 0.25;
    book.MarginHeader = book.MarginFooter = 0.3;
    book.PrintGridLines = false;
    book.PageHeader = sheet.PageHeader;
    book.FrozenRows = sheet.FreezeRow;
    book.SelectedRow = std::max(0, sheet.SelectRow - 1);
    book.SelectedColumn = std::max(0, sheet.SelectColumn - 1);
    for (const auto& [column, width] : sheet.ColumnWidths)
        book.SetColumnWidth(column - 1, width);
    const int lastRow = sheet.LastRow();
    for (int r = 1; r <= lastRow; ++r) {
        const auto height = sheet.RowHeights.find(r);
        const bool grouped = sheet.GroupFirst > 0 && r >= sheet.GroupFirst && r <= sheet.GroupLast;
        if (height != sheet.RowHeights.end() || grouped)
            book.SetRow(r - 1, height != sheet.RowHeights.end() ? height->second : 0, grouped ? 1 : 0);
    }
    // a merged range shows its first cell; the others keep its format
    const std::set<TRvSheet::TPos> covered = CoveredByMerges(sheet);
    // Every cell of a range is first blanked with the top-left cell's style so the frame covers
    // the whole range.
    for (const TRvSheet::TMerge& m : sheet.Merges) {
        const int style = XlsStyle(book, CellFormatKey(sheet, m.Row1, m.Column1));
        for (int r = m.Row1; r <= m.Row2; ++r)
            for (int c = m.Column1; c <= m.Column2; ++c)
                book.SetBlank(r - 1, c - 1, style);
        book.Merge(m.Row1 - 1, m.Column1 - 1, m.Row2 - 1, m.Column2 - 1);
    }
    for (const TRvSheet::TPos& pos : WrittenPositions(sheet)) {
        if (covered.count(pos))
            continue;
        const int r = pos.first - 1, c = pos.second - 1;
        const int style = XlsStyle(book, CellFormatKey(sheet, pos.first, pos.second));
        const auto found = sheet.Cells.find(pos);
        if (found == sheet.Cells.end()) {
            book.SetBlank(r, c, style);
            continue;
        }
        const TRvCell& cell = found->second;
        switch (cell.Kind) {
        case TRvCell::ckNumber:
            book.SetNumber(r, c, cell.Number, style);
            break;
        case TRvCell::ckDate:
            book.SetNumber(r, c, ExcelSerial(cell.Date), style);
            break;
        case TRvCell::ckTime:
            book.SetNumber(r, c, ExcelSerial(cell.Time), style);
            break;
        case TRvCell::ckFormula:
            // a formula the workbook cannot hold stays visible as its text
            if (!book.SetFormula(r, c, cell.Text, style))
                book.SetText(r, c, cell.Text, style);
            break;
        case TRvCell::ckText:
            book.SetText(r, c, cell.Text, style);
            break;
        default:
            book.SetBlank(r, c, style);
            break;
        }
    }
    return book.FileBytes();
}

// TXlsBook's out_of_range and length_error become format messages; any other exception passes on
// to the caller.
bool SaveSheetXls(const TRvSheet& sheet, const QString& fileName, QString& error)
{
    error = OverlongCellText(sheet, efXls);
    if (!error.isEmpty())
        return false;
    QByteArray bytes;
    try {
        bytes = SheetToXls(sheet);
    } catch (const std::out_of_range&) {
        error = QStringLiteral("Sešit XLS pojme nejvýše %1 řádků a %2 sloupců").arg(TXlsBook::MaxRows).arg(TXlsBook::MaxColumns);
        return false;
    } catch (const std::length_error&) {
        error = QStringLiteral("Sešit je pro formát XLS příliš velký");
        return false;
    }
    return base::WriteReplacing(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, &error);
}

namespace {

// toHtmlEscaped leaves apostrophes alone, so they are escaped here for attribute values.
QString HtmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// What a cell shows in its number format.
QString DisplayText(const TRvCell& cell, const QString& format)
{
    switch (cell.Kind) {
    case TRvCell::ckNumber: {
        if (format.contains(QLatin1Char('0')))
            return base::FormatFloat(format, cell.Number);
        return base::FloatToStr(cell.Number);
    }
    case TRvCell::ckDate: {
        QString pattern = format;
        pattern.replace(QStringLiteral("mm"), QStringLiteral("MM"));
        return cell.Date.toString(pattern.startsWith(QLatin1String("dd")) ? pattern : QStringLiteral("dd.MM.yyyy"));
    }
    case TRvCell::ckTime: {
        QString pattern = format;
        if (!pattern.startsWith(QLatin1String("hh")))
            pattern = QStringLiteral("hh:mm:ss");
        return cell.Time.toString(pattern);
    }
    default:
        return cell.Text;
    }
}

QString CssBorder(quint8 kind)
{
    return kind == 2 ? QStringLiteral("3px double #000") : kind == 1 ? QStringLiteral("1px solid #000")
                                                                     : QStringLiteral("none");
}

} // namespace

// Writes every row up to LastRow and every column up to LastColumn. A merged range's first cell
// gets rowspan or colspan and the covered cells are left out. Column widths use w * 7 + 5 pixels,
// the reverse of PixelsToColumnWidth. Comments become title tooltips.
QByteArray SheetToHtml(const TRvSheet& sheet, const QString& title)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
            + HtmlEscaped(title) + QStringLiteral("</title>\n<style>\n")
            + QStringLiteral("table { border-collapse: collapse; font-family: Arial, sans-serif; font-size: 10pt; }\n"
                             "td { padding: 1px 4px; white-space: pre; vertical-align: bottom; }\n")
            + QStringLiteral("</style>\n</head>\n<body>\n<table>\n");
    const int lastRow = sheet.LastRow();
    const int lastColumn = std::max(1, sheet.LastColumn());
    std::map<TRvSheet::TPos, std::pair<int, int>> spans;
    const std::set<TRvSheet::TPos> covered = CoveredByMerges(sheet);
    for (const TRvSheet::TMerge& m : sheet.Merges)
        spans[{m.Row1, m.Column1}] = {m.Row2 - m.Row1 + 1, m.Column2 - m.Column1 + 1};
    html += QStringLiteral("<colgroup>");
    for (int c = 1; c <= lastColumn; ++c) {
        const auto w = sheet.ColumnWidths.find(c);
        html += w != sheet.ColumnWidths.end()
                    ? QStringLiteral("<col style=\"width: %1px\">").arg(int(w->second * 7 + 5))
                    : QStringLiteral("<col>");
    }
    html += QStringLiteral("</colgroup>\n");
    for (int r = 1; r <= lastRow; ++r) {
        const auto height = sheet.RowHeights.find(r);
        html += height != sheet.RowHeights.end()
                    ? QStringLiteral("<tr style=\"height: %1pt\">").arg(int(height->second))
                    : QStringLiteral("<tr>");
        for (int c = 1; c <= lastColumn; ++c) {
            if (covered.count({r, c}))
                continue;
            QStringList style;
            const auto cell = sheet.Cells.find({r, c});
            const TRvCell* value = cell != sheet.Cells.end() ? &cell->second : nullptr;
            const int align = sheet.EffectiveAlign(r, c);
            if (align == rvcaLeft)
                style << QStringLiteral("text-align: left");
            else if (align == rvcaRight || (align == 0 && value && value->Kind >= TRvCell::ckNumber
                                            && value->Kind <= TRvCell::ckTime))
                style << QStringLiteral("text-align: right");
            else if (align == rvcaCenter)
                style << QStringLiteral("text-align: center");
            if (value && value->Bold)
                style << QStringLiteral("font-weight: bold");
            if (value && value->Size > 0)
                style << QStringLiteral("font-size: %1pt").arg(int(value->Size));
            if (sheet.CentredRows.count(r))
                style << QStringLiteral("vertical-align: middle");
            const auto b = sheet.Borders.find({r, c});
            if (b != sheet.Borders.end())
                style << QStringLiteral("border-top: ") + CssBorder(b->second.Top)
                      << QStringLiteral("border-bottom: ") + CssBorder(b->second.Bottom)
                      << QStringLiteral("border-left: ") + CssBorder(b->second.Left)
                      << QStringLiteral("border-right: ") + CssBorder(b->second.Right);
            html += QStringLiteral("<td");
            const auto span = spans.find({r, c});
            if (span != spans.end()) {
                if (span->second.first > 1)
                    html += QStringLiteral(" rowspan=\"%1\"").arg(span->second.first);
                if (span->second.second > 1)
                    html += QStringLiteral(" colspan=\"%1\"").arg(span->second.second);
            }
            const auto comment = sheet.Comments.find({r, c});
            if (comment != sheet.Comments.end())
                html += QStringLiteral(" title=\"") + HtmlEscaped(comment->second.Text) + QLatin1Char('"');
            if (!style.isEmpty())
                html += QStringLiteral(" style=\"") + style.join(QStringLiteral("; ")) + QLatin1Char('"');
            html += QLatin1Char('>');
            if (value)
                html += HtmlEscaped(DisplayText(*value, sheet.EffectiveFormat(r, c)));
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

bool SaveSheetHtml(const TRvSheet& sheet, const QString& title, const QString& fileName, QString& error)
{
    const QByteArray bytes = SheetToHtml(sheet, title);
    return base::WriteReplacing(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, &error);
}

namespace {

// Text for RTF: control characters escaped, other characters as Unicode
// with their Windows-1250 byte (or "?") for readers without Unicode.
QByteArray RtfText(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\r' || u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            bool ok = false;
            const QByteArray b = base::ToCp1250(QString(c), &ok);
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'"
                   + (ok && b.size() == 1 ? QByteArray(1, b.at(0)).toHex() : QByteArray("3f"));
        }
    }
    return out;
}

QByteArray RtfBorder(const char* side, quint8 kind)
{
    if (kind == 0)
        return {};
    return QByteArray("\\clbrdr") + side + (kind == 2 ? "\\brdrdb\\brdrw30" : "\\brdrs\\brdrw10");
}

} // namespace

// A4 is 11906 by 16838 twips, and 360 twips are 0.25 inch. A column's right edge adds its width in
// pixels (w * 7 + 5) at 15 twips per pixel: 8.43 gives 960 twips. A row with no cell or frame
// becomes an empty paragraph. Otherwise the row ends at its last such column, and a merged cell
// reaches to the right edge of its range's last column. \fs counts half-points, so size 14 gives
// \fs28.
QByteArray SheetToRtf(const TRvSheet& sheet)
{
    // A4 in twips; margins of 0.25 inch
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\n";
    out += sheet.Landscape ? "\\paperw16838\\paperh11906\\landscape" : "\\paperw11906\\paperh16838";
    out += "\\margl360\\margr360\\margt360\\margb360\\f0\\fs20\n";
    const int lastRow = sheet.LastRow();
    const int lastColumn = std::max(1, sheet.LastColumn());
    std::vector<int> right(size_t(lastColumn) + 1, 0); // right edge of each column in twips
    for (int c = 1; c <= lastColumn; ++c) {
        const auto w = sheet.ColumnWidths.find(c);
        const double chars = w != sheet.ColumnWidths.end() ? w->second : 8.43;
        right[size_t(c)] = right[size_t(c - 1)] + int((chars * 7 + 5) * 15);
    }
    std::map<TRvSheet::TPos, int> spanEnd;
    const std::set<TRvSheet::TPos> covered = CoveredByMerges(sheet);
    for (const TRvSheet::TMerge& m : sheet.Merges)
        spanEnd[{m.Row1, m.Column1}] = m.Column2;
    for (int r = 1; r <= lastRow; ++r) {
        int last = 0;
        for (int c = 1; c <= lastColumn; ++c)
            if (sheet.Cells.count({r, c}) || sheet.Borders.count({r, c}))
                last = c;
        if (last == 0) {
            out += "\\pard\\par\n";
            continue;
        }
        QByteArray definition = "\\trowd\\trgaph70";
        QByteArray contents;
        for (int c = 1; c <= last; ++c) {
            if (covered.count({r, c}))
                continue;
            const auto span = spanEnd.find({r, c});
            const int endColumn = span != spanEnd.end() ? std::min(span->second, lastColumn) : c;
            const auto b = sheet.Borders.find({r, c});
            if (b != sheet.Borders.end())
                definition += RtfBorder("t", b->second.Top) + RtfBorder("b", b->second.Bottom)
                              + RtfBorder("l", b->second.Left) + RtfBorder("r", b->second.Right);
            definition += "\\cellx" + QByteArray::number(right[size_t(endColumn)]);
            const auto cell = sheet.Cells.find({r, c});
            const int align = sheet.EffectiveAlign(r, c);
            const TRvCell* value = cell != sheet.Cells.end() ? &cell->second : nullptr;
            contents += "\\pard\\intbl";
            contents += align == rvcaRight || (align == 0 && value && value->Kind >= TRvCell::ckNumber
                                               && value->Kind <= TRvCell::ckTime)
                            ? "\\qr"
                            : align == rvcaCenter ? "\\qc" : "\\ql";
            contents += '{';
            if (value && value->Bold)
                contents += "\\b";
            if (value && value->Size > 0)
                contents += "\\fs" + QByteArray::number(int(value->Size * 2));
            contents += ' ';
            if (value)
                contents += RtfText(DisplayText(*value, sheet.EffectiveFormat(r, c)));
            contents += "}\\cell\n";
        }
        out += definition + '\n' + contents + "\\row\n";
    }
    out += "}\n";
    return out;
}

bool SaveSheetRtf(const TRvSheet& sheet, const QString& fileName, QString& error)
{
    const QByteArray bytes = SheetToRtf(sheet);
    return base::WriteReplacing(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, &error);
}

// ---- The export --------------------------------------------------------------

bool RvExportFile(QString fileName, const QString& title, const TRvListing* listing, TRvExcelFile& record,
                  const TRvCellHook& cellHook, bool offer)
{
    // Refuses a missing or word-wrapped listing, and a record whose column count is 0 or differs
    // from its column table. The normalized title and sheet name are kept in the record.
    if (!listing || listing->WordWrap || record.ColumnCount == 0
        || record.ColumnCount != qint32(record.Columns.size()))
        return false;
    QString sheetTitle = record.Title;
    NormalizeSheetNames(title, sheetTitle, record.SheetName);
    record.Title = sheetTitle;
    if (fileName.isEmpty()
        && !AskExportFileName(fileName, 255, record.SheetName, QStringLiteral("RaView"), QStringLiteral("XLSX"), true))
        return false;
    // Any file that is not XLSX, HTML or RTF is written as XLS.
    const TExportFormat format = ExportFormatOfFileName(fileName);
    const QString formatText = ExportFormatText(fileName);
    if (!CheckExportRowLimit(record.Rows, fileName))
        return false;

    QString error;
    bool saved = false;
    int panel = 0;
    try {
        TRvSheet sheet;
        int lastRow = 3;
        // The sheet is built from a copy, so the widths and NewRow changes made while building
        // stay out of the caller's record.
        TRvExcelFile working = record;
        BuildListingSheet(sheet, fileName, sheetTitle, *listing, working, cellHook, lastRow);
        if (!CheckExportCellLength(sheet, fileName))
            return false;
        base::ShowWaitPanel(panel,
                            QStringLiteral("Probíhá optimalizace a uložení ") + formatText + QStringLiteral(" souboru"),
                            QStringLiteral("Počet řádků v souboru včetně záhlaví: ") + GroupedCount(lastRow));
        saved = format == efXlsx   ? SaveSheetXlsx(sheet, fileName, error)
                : format == efHtml ? SaveSheetHtml(sheet, sheetTitle, fileName, error)
                : format == efRtf  ? SaveSheetRtf(sheet, fileName, error)
                                   : SaveSheetXls(sheet, fileName, error);
    } catch (const std::exception& e) {
        // Exceptions end the export with their text as the error; the info panel is still closed
        // below.
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Neočekávaná chyba");
    }
    base::CloseInfoPanel(panel);
    if (!saved) {
        base::ErrorBox(QStringLiteral("Export do ") + formatText + QStringLiteral(" souboru \"") + fileName
                           + QStringLiteral("\" se nezdařil"),
                       error, false);
        return false;
    }
    // The file is offered for opening only when the caller asks.
    if (offer)
        OfferExportedFile(fileName, QStringLiteral("RaView"), QStringLiteral("XLSX"), false);
    return true;
}

} // namespace browse
