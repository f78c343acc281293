/*
 * Runs the engine side of a record browse. It parses option texts into the header and column
 * descriptions, prepares a work state per header, maps rows to record numbers, fills the cache of
 * visible lines, keeps the mark bitmap, and marks or replaces text over all rows. The state lives
 * in header.State, and MakeBrowseCurrent publishes it through the global
 * BrowseSearchSettings.State. FillRow, ScrollRows, BrowseMarkByText and BrowseReplaceText reach it
 * only through CurrentBrowse, so it must be current before they are called. BrowseRun saves the
 * global search settings, prepares, runs the form and restores the globals after a modal run;
 * CloseBrowse counts down uses, saves the layout and frees the state unless SVS keeps it.
 */
#include "browse/RaBrowse.h"

#include "browse/RaBrowLayout.h"

#include "browse/FrmuBrow.h"
#include "browse/RaLnkUtl.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaKey.h"
#include "base/RaKeySearch.h"
#include "base/RaRecFile.h"
#include "base/RaRecSearch.h"
#include "base/RaSysUtil.h"
#include "ui/RaPrompt.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace browse {

using base::BrowseSearchSettings;

// ---- Option texts ----------------------------------------------------------

bool OptionValue(const QString& options, const QString& key, bool quoted, QString& value)
{
    // The key matches case-insensitively, only at the start of the text or right after a blank,
    // never inside double quotes, and the first match wins. For options ZAC=3 HLP="a b", key ZAC
    // unquoted gives "3", and key HLP quoted skips the opening quote and gives "a b". An unclosed
    // quote or a missing blank takes the rest of the text. A key written inside quotes, as in
    // HLP="ZAC=1", is not found as ZAC.
    const QString wanted = key.toUpper() + QLatin1Char('=');
    const QString upper = options.toUpper();
    bool inQuotes = false;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QChar c = upper.at(i);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        const bool start = i == 0 || upper.at(i - 1) == QLatin1Char(' ');
        if (!start || !upper.mid(i).startsWith(wanted))
            continue;
        // The value is cut from the original text, so its case is kept.
        qsizetype from = i + wanted.size();
        if (quoted) {
            ++from; // the opening quote
            qsizetype end = options.indexOf(QLatin1Char('"'), from);
            value = options.mid(from, end < 0 ? -1 : end - from);
        } else {
            qsizetype end = options.indexOf(QLatin1Char(' '), from);
            value = options.mid(from, end < 0 ? -1 : end - from);
        }
        return true;
    }
    return false;
}

namespace {

// An absent key leaves field as it is; a present but unparsable value sets it to 0. The number is
// converted to T, so a value larger than T can hold wraps: 300 into a quint8 gives 44.
template <class T>
void OptNumber(const QString& options, const char* key, T& field)
{
    QString v;
    if (!OptionValue(options, QLatin1String(key), false, v))
        return;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    field = ok ? T(n) : T(0);
}

// Only TRUE, in any case, gives true; any other value present gives false.
void OptBool(const QString& options, const char* key, bool& field)
{
    QString v;
    if (OptionValue(options, QLatin1String(key), false, v))
        field = v.toUpper() == QLatin1String("TRUE");
}

// Needs a quoted value, which is cut to limit characters.
void OptString(const QString& options, const char* key, QString& field, int limit)
{
    QString v;
    if (OptionValue(options, QLatin1String(key), true, v))
        field = v.left(limit);
}

} // namespace

// Each key changes its field only when present, so several option texts can be applied in turn,
// with later ones overriding earlier ones.
void ApplyHeaderOptions(TBrowseHeader& h, const QString& o)
{
    OptBool(o, "SVS", h.SVS);
    OptBool(o, "ENK", h.ENK);
    OptBool(o, "SVK", h.SVK);
    OptBool(o, "SOR", h.SOR);
    OptBool(o, "PLH", h.PLH);
    OptNumber(o, "ZAC", h.ZAC);
    OptBool(o, "OZN", h.OZN);
    OptNumber(o, "PRP", h.PRP);
    OptNumber(o, "VYH", h.VYH);
    OptString(o, "HLP", h.HLP, 255);
    OptString(o, "BAR", h.BAR, 255);
    OptBool(o, "PIN", h.PIN);
    OptBool(o, "POU", h.POU);
    OptBool(o, "MVS", h.MVS);
    OptNumber(o, "PCR", h.PCR);
    OptNumber(o, "LSP", h.LSP);
    OptNumber(o, "SPC", h.SPC);
    OptNumber(o, "SPV", h.SPV);
}

void ApplyColumnOptions(TBrowseColumn& c, const QString& o)
{
    OptString(o, "NS", c.NS, 20);
    OptNumber(o, "NC", c.NC);
    OptNumber(o, "NP", c.NP);
    OptNumber(o, "NL", c.NL);
    OptNumber(o, "CL", c.CL);
    OptString(o, "HNT", c.HNT, 255);
    OptString(o, "LNS", c.LNS, 255);
    // LN is parsed through a quint8, so the option value is taken modulo 256, whatever LN's own
    // type.
    quint8 ln = quint8(c.LN);
    OptNumber(o, "LN", ln);
    c.LN = ln;
    OptNumber(o, "LS", c.LS);
    OptBool(o, "LF", c.LF);
    OptBool(o, "ED", c.ED);
    OptNumber(o, "TP", c.TP);
    OptNumber(o, "DC", c.DC);
    OptBool(o, "UP", c.UP);
    OptNumber(o, "HID", c.HID);
    OptNumber(o, "FR", c.FR);
    OptBool(o, "DW", c.DW);
}

// ---- Description -----------------------------------------------------------

void BrowseHeaderInit(std::unique_ptr<TBrowseHeader>& header, QByteArray* recordVar, const QString& options1,
                      const QString& options2, const QString& options3, base::TKeyedFile* key,
                      base::TDataFile* dataFile, const TBrowseProcs& procs)
{
    // Applies the three option texts in order onto an existing or new header, so options3 wins
    // over options2 and options1. The procedure set is replaced whole, except that an empty
    // EditAllowedProc or EditRowProc in procs keeps the one already in the header.
    if (!header)
        header = std::make_unique<TBrowseHeader>();
    ApplyHeaderOptions(*header, options1);
    ApplyHeaderOptions(*header, options2);
    ApplyHeaderOptions(*header, options3);
    header->Key = key;
    header->DataFile = dataFile;
    header->RecordVar = recordVar;
    const auto editAllowed = header->Procs.EditAllowedProc;
    const auto editRow = header->Procs.EditRowProc;
    header->Procs = procs;
    if (!procs.EditAllowedProc)
        header->Procs.EditAllowedProc = editAllowed;
    if (!procs.EditRowProc)
        header->Procs.EditRowProc = editRow;
}

// Only fills an empty vector; a later call with another count leaves the existing columns
// untouched. count is clamped to 0..kMaxColumns.
void BrowseColumnsAlloc(std::vector<TBrowseColumn>& columns, int count)
{
    if (columns.empty())
        columns.assign(size_t(std::clamp(count, 0, kMaxColumns)), TBrowseColumn{});
}

bool BrowseColumnDefine(std::vector<TBrowseColumn>& columns, int n, const QString& options, int fieldOffset,
                        const base::TSearchTextHook& toText)
{
    // n is 1-based. An unallocated description fails silently, and an out-of-range n fails with an
    // error box; negative offsets become 0.
    if (columns.empty())
        return false;
    if (n < 1 || n > int(columns.size())) {
        base::ErrorBox(QStringLiteral("Sloupec ") + QString::number(n) + QStringLiteral(" leží mimo popis browse"),
                       QStringLiteral("Popis má ") + QString::number(columns.size()) + QStringLiteral(" sloupců."),
                       false);
        return false;
    }
    TBrowseColumn& c = columns[size_t(n - 1)];
    ApplyColumnOptions(c, options);
    c.FieldOffset = std::max(fieldOffset, 0);
    c.ToText = toText;
    return true;
}

// ---- Current browse --------------------------------------------------------

TBrowseWork* CurrentBrowse()
{
    // The current browse is whatever MakeBrowseCurrent stored in the global search settings; null
    // when none was stored.
    return static_cast<TBrowseWork*>(BrowseSearchSettings.State);
}

void MakeBrowseCurrent(TBrowseWork* state)
{
    BrowseSearchSettings.State = state;
    // The browse's key becomes the global current key, or null for a virtual browse or no browse.
    base::CurrentKey = state && !state->Virtual() ? state->H.Key : nullptr;
}

// Rows below 1 give record 0, which ReadRecordNumber rejects for file browses. Unsorted and
// virtual browses use the row as the record number. Otherwise the choice goes to a caller
// procedure, then the key's entry at that position, then the row itself.
quint32 RowToRecord(const TBrowseWork& s, qint32 row)
{
    if (row < 1)
        return 0;
    if (s.AccessMode == 1 || s.Virtual())
        return quint32(row);
    if (s.H.Procs.RowToRecordProc)
        return s.H.Procs.RowToRecordProc(row);
    return s.H.Key ? base::KeyRecordNumber(*s.H.Key, quint32(row)) : quint32(row);
}

// Inverse of RowToRecord with the same order of choices; no range check is made here.
qint32 RecordToRow(const TBrowseWork& s, quint32 record)
{
    if (s.AccessMode == 1 || s.Virtual())
        return qint32(record);
    if (s.H.Procs.RecordToRowProc)
        return s.H.Procs.RecordToRowProc(record);
    return s.H.Key ? qint32(base::KeyPositionOf(*s.H.Key, record)) : qint32(record);
}

// The key's data file takes precedence over the header's own.
static base::TDataFile* BrowseFile(const TBrowseWork& s)
{
    if (s.H.Key && s.H.Key->DataFile)
        return s.H.Key->DataFile;
    return s.H.DataFile;
}

// Every successful read leaves buffer exactly RecordLength bytes. A virtual browse asks
// ReadRecordProc with no range check and resizes again in case the procedure changed the length. A
// file browse needs a record in 1..RecordCount and uses ReadRecordCached only in unsorted mode
// with a read-ahead; a read that throws gives false.
static bool ReadRecordNumber(TBrowseWork& s, quint32 record, QByteArray& buffer)
{
    buffer.resize(s.RecordLength);
    if (s.Virtual()) {
        s.H.Procs.ReadRecordProc(record, buffer, 1);
        buffer.resize(s.RecordLength);
        return true;
    }
    base::TDataFile* file = BrowseFile(s);
    if (!file || record < 1 || record > base::RecordCount(*file))
        return false;
    try {
        if (s.ReadAhead && s.AccessMode == 1)
            base::ReadRecordCached(*file, record, buffer.data(), *s.ReadAhead);
        else
            base::ReadRecord(*file, record, buffer.data());
    } catch (...) {
        return false;
    }
    return true;
}

bool ReadRecordForExport(TBrowseWork& s, quint32 record, QByteArray& buffer)
{
    return ReadRecordNumber(s, record, buffer);
}

bool BrowseReadRecord(TBrowseWork& s, qint32 row, QByteArray& buffer)
{
    return ReadRecordNumber(s, RowToRecord(s, row), buffer);
}

// ---- Rows ------------------------------------------------------------------

static QByteArray FieldBytes(const TBrowseColumn& c, const QByteArray& record)
{
    // Columns without a field give an empty array. A left-aligned column shown shorter than its
    // field, with FR bit 2 set, takes only the last LS bytes: FieldOffset 10, LN 8, LS 5 give
    // offset 13 and length 5. FieldOffset is 1-based, and a record that ends early is padded with
    // blanks.
    if (!c.HasField())
        return {};
    int offset = c.FieldOffset;
    int length = c.LN;
    if (c.LF && c.LS != 0 && c.LS < c.LN && (c.FR & 2)) {
        offset += c.LN - c.LS;
        length = c.LS;
    }
    return record.mid(offset - 1, length).leftJustified(length, ' ');
}

void FillRow(qint32 p, int v)
{
    // p is the 0-based row position and v the 1-based line of the text cache. Each cache line is
    // RowLength bytes; its byte 0 is 0 for a data line and 1 for a label line. Columns start at
    // their RowPos, which PrepareBrowse counts from 2, so byte 0 stays free. The flag is cleared
    // first, so a failed read leaves a data line holding its old text.
    TBrowseWork* s = CurrentBrowse();
    if (!s || v < 1 || s->RowLength == 0)
        return;
    const qsizetype start = qsizetype(v - 1) * s->RowLength;
    if (start + s->RowLength > s->RowText.size())
        return;
    try {
        s->RowText[start] = 0;
        if (!BrowseReadRecord(*s, p + 1, s->RecordBuffer))
            return;
        for (const TBrowseColumn& c : s->Table) {
            if (!c.HasField() || c.RowPos == 0)
                continue;
            const QByteArray field = FieldBytes(c, s->RecordBuffer);
            // Each column takes the wider of its field and shown lengths, matching the room
            // PrepareBrowse gave it.
            const int width = std::max<int>(c.LN, c.LS);
            const qsizetype at = start + c.RowPos - 1;
            const QByteArray text = field.leftJustified(width, ' ').left(width);
            if (at + width <= start + s->RowLength)
                std::memcpy(s->RowText.data() + at, text.constData(), size_t(width));
        }
        // A non-empty label turns the line into a label line: LSP bytes of it from byte 1, laid
        // over the column text.
        if (s->H.Procs.RecordTextProc) {
            QString label;
            s->H.Procs.RecordTextProc(s->RecordBuffer, label);
            if (!label.isEmpty()) {
                s->RowText[start] = 1;
                const QByteArray bytes = base::ToCp1250(label).leftJustified(s->H.LSP, ' ').left(s->H.LSP);
                std::memcpy(s->RowText.data() + start + 1, bytes.constData(),
                            size_t(std::min<qsizetype>(bytes.size(), s->RowLength - 1)));
            }
        }
        // Callbacks run after the columns are written, and date columns are rewritten last.
        if (s->H.Procs.RowFilledProc)
            s->H.Procs.RowFilledProc(*s, v, p + 1);
        ApplyDateColumns(*s, v);
    } catch (...) {
        // The line keeps its earlier text.
    }
}

void ScrollRows(int direction, int lineCount)
{
    TBrowseWork* s = CurrentBrowse();
    if (!s || lineCount < 2 || s->RowLength == 0)
        return;
    lineCount = std::min(lineCount, s->VisibleRows);
    const qsizetype len = s->RowLength;
    char* d = s->RowText.data();
    if (direction > 0)
        std::memmove(d, d + len, size_t(len * (lineCount - 1)));
    else
        std::memmove(d + len, d, size_t(len * (lineCount - 1)));
}

bool IsLabelLine(const TBrowseWork& s, int v)
{
    // A label line is one whose flag byte, set by FillRow, is non-zero.
    const qsizetype start = qsizetype(v - 1) * s.RowLength;
    return v >= 1 && start < s.RowText.size() && s.RowText.at(start) != 0;
}

QString CellText(const TBrowseWork& s, int topRow, int row, int column0)
{
    // column0 is the 0-based grid column. Row 0 is the title row and returns the column title;
    // other rows map to cache lines through topRow. A label line shows its label in every column.
    const int n = column0 + 1;
    if (n < 1 || n > int(s.Table.size()))
        return {};
    const TBrowseColumn& c = s.Column(n);
    if (row == 0)
        return c.NS;
    const int v = row - topRow + 1;
    if (v < 1 || v > s.VisibleRows)
        return {};
    const qsizetype start = qsizetype(v - 1) * s.RowLength;
    if (start + s.RowLength > s.RowText.size())
        return {};
    if (IsLabelLine(s, v))
        return base::FromCp1250(s.RowText.mid(start + 1, s.H.LSP));
    if (c.RowPos == 0)
        return {};
    const int width = std::max<int>(c.LN, c.LS);
    QByteArray text = s.RowText.mid(start + c.RowPos - 1, width);
    // A shorter shown length cuts the text, unless ToText already formatted it.
    if (c.LS != 0 && c.LS < width && !c.ToText)
        text = text.left(c.LS);
    // In the current search column outside edit mode, an LF value has its leading blanks moved to
    // the end: "  42" shows as "42  ".
    if (n == s.CurrentColumn && c.LF && !s.EditMode) {
        int blanks = 0;
        while (blanks < text.size() && text.at(blanks) == ' ')
            ++blanks;
        text = text.mid(blanks) + QByteArray(blanks, ' ');
    }
    return base::FromCp1250(text);
}

// ---- Search column ----------------------------------------------------------

int BrowseSearchMode(const TBrowseWork& s)
{
    // Returns 2 for an out-of-range column, a sequential search or a ToText column, and 3 for a
    // virtual browse. It returns 12 or 22 when the column is the key's first or second part with
    // the key's length. A column's own SearchModeNo n overrides both as 100 + n.
    const int n = s.CurrentColumn;
    if (n < 1 || n > int(s.Table.size()))
        return 2;
    if (s.Virtual())
        return 3;
    if (s.H.SequentialSearch)
        return 2;
    const TBrowseColumn& c = s.Column(n);
    if (c.ToText)
        return 2;
    int mode = 2;
    if (s.H.Key) {
        if (n == s.KeyColumn1 && c.ShownLength() == s.H.Key->Len1)
            mode = 12;
        else if (n == s.KeyColumn2 && c.ShownLength() == s.H.Key->Len2)
            mode = 22;
    }
    return c.SearchModeNo != 0 ? 100 + c.SearchModeNo : mode;
}

static bool Searchable(const TBrowseColumn& c)
{
    // Hidden columns, and columns with neither a field nor ToText, cannot be searched.
    return c.HID == 0 && (c.HasField() || c.ToText);
}

void BrowseCycleSearchColumn(TBrowseWork& s, char d)
{
    // 't' moves forward, 's' moves back, and any other value only republishes the current column.
    // When the current column is not in the order, the search starts from index 0, so forward
    // tries the second entry first: with order 1,4,5 and current 2, 't' tries 4, then 5, then 1.
    const int count = int(s.Table.size());
    if (count == 0)
        return;
    if (d == 's' || d == 't') {
        // The order of cycling: frozen columns, then the visible window.
        std::vector<int> order;
        for (int n = s.FirstFrozen; n >= 1 && n <= s.LastFrozen && n <= count; ++n)
            order.push_back(n);
        for (int n = std::max<int>(1, s.FirstScrollColumn); n <= s.LastVisibleColumn && n <= count; ++n)
            if (std::find(order.begin(), order.end(), n) == order.end())
                order.push_back(n);
        if (!order.empty()) {
            auto at = std::find(order.begin(), order.end(), s.CurrentColumn);
            int index = at == order.end() ? 0 : int(at - order.begin());
            // At most one pass over the columns: with none searchable the column stays.
            for (size_t step = 0; step < order.size(); ++step) {
                // Adding size - 1 steps one back without going negative.
                index = (index + (d == 't' ? 1 : int(order.size()) - 1)) % int(order.size());
                if (Searchable(s.Column(order[size_t(index)]))) {
                    s.CurrentColumn = order[size_t(index)];
                    break;
                }
            }
        }
    }
    base::BrowseSetSearchColumn();
}

int NextVisibleColumn(const TBrowseWork& s, int n)
{
    // First non-hidden column at n or after it, with n below 1 counting as 1; 0 when there is
    // none.
    const int count = int(s.Table.size());
    for (int i = std::max(n, 1); i <= count; ++i)
        if (s.Column(i).HID == 0)
            return i;
    return 0;
}

void LayoutColumns(TBrowseWork& s)
{
    // Frozen columns are placed first from max(ZAC, 2), each taking the wider of its title and
    // shown length plus one separator. Scroll columns follow from FirstScrollColumn until one
    // would cross the limit, which is one less when a scroll bar is needed; the first scroll
    // column is placed even if too wide. Example: x 2, limit 40, widths 10, 12 and 20 put columns
    // at 2 and 13, then 26 + 20 = 46 > 42 stops, so LastVisibleColumn is the second.
    int x = std::max<int>(s.H.ZAC, 2);
    const int count = int(s.Table.size());
    for (int n = s.FirstFrozen; n >= 1 && n <= s.LastFrozen && n <= count; ++n) {
        TBrowseColumn& c = s.Column(n);
        if (c.HID != 0)
            continue;
        c.ScreenPos = quint16(x);
        c.Width = quint8(std::max<int>(c.NS.size(), c.ShownLength()));
        x += c.Width + 1;
    }
    const int limit = s.RowWidth - (s.RowCount > s.VisibleRows ? 1 : 0);
    s.LastVisibleColumn = quint16(std::max<int>(s.FirstScrollColumn, 1) - 1);
    for (int n = std::max<int>(s.FirstScrollColumn, 1); n <= count; ++n) {
        TBrowseColumn& c = s.Column(n);
        c.ScreenPos = quint16(x);
        // Hidden columns take no width but still extend the visible range.
        if (c.HID != 0) {
            c.Width = 0;
            s.LastVisibleColumn = quint16(n);
            continue;
        }
        const int width = std::max<int>(c.NS.size(), c.ShownLength());
        if (x + width > limit + 2 && n > s.FirstScrollColumn)
            break;
        c.Width = quint8(std::min(width, 255));
        x += width + 1;
        s.LastVisibleColumn = quint16(n);
    }
    base::BrowseSetSearchColumn();
}

// ---- Marks -----------------------------------------------------------------

bool SetRecordMark(QByteArray& bitmap, qint32 row, qint32& count, int mode)
{
    // Row 1 is bit 0 of byte 0, and row 10 is bit 1 of byte 1. Mode 0 clears, a mode with bit 0x80
    // toggles, and any other mode sets. It returns true and moves count by one only when the bit
    // changed, so repeated marking does not inflate the count.
    if (row < 1 || row > kMaxMarkRows || bitmap.size() < kMarkBitmapBytes)
        return false;
    const int byte = (row - 1) / 8;
    const quint8 bit = quint8(1u << ((row - 1) % 8));
    const bool set = quint8(bitmap.at(byte)) & bit;
    bool want = true;
    if (mode == 0)
        want = false;
    else if (mode & 0x80)
        want = !set;
    if (want == set)
        return false;
    bitmap[byte] = char(want ? (quint8(bitmap.at(byte)) | bit) : (quint8(bitmap.at(byte)) & ~bit));
    count += want ? 1 : -1;
    return true;
}

bool RowMarked(const TBrowseWork& s, qint32 row)
{
    // False for rows outside the bitmap or when no bitmap is allocated.
    if (row < 1 || row > kMaxMarkRows || s.MarkBits.size() < kMarkBitmapBytes)
        return false;
    return quint8(s.MarkBits.at((row - 1) / 8)) & (1u << ((row - 1) % 8));
}

void AllocMarkBitmap(TBrowseWork& s)
{
    // Turning marks off, or having too many rows, drops the bits and the count. Growing the bitmap
    // keeps existing bits, so a kept state keeps its marks.
    if (!s.H.OZN || s.RowCount > kMaxMarkRows) {
        s.MarkBits.clear();
        s.MarkCount = 0;
        return;
    }
    if (s.MarkBits.size() < kMarkBitmapBytes)
        s.MarkBits = s.MarkBits.leftJustified(kMarkBitmapBytes, '\0');
}

bool MarksAllowed(const TBrowseWork& s)
{
    return s.H.OZN && s.MarkBits.size() >= kMarkBitmapBytes && s.RowCount <= kMaxMarkRows;
}

void MirrorMarks(TBrowseWork& s)
{
    // Swaps the marks of rows i and RowCount + 1 - i: with 5 rows, 1 swaps with 5 and 2 with 4,
    // and row 3 stays. The count cannot change, so the counter passed to SetRecordMark is thrown
    // away.
    if (s.MarkCount == 0 || !MarksAllowed(s))
        return;
    for (qint32 i = 1; i <= s.RowCount / 2; ++i) {
        const qint32 j = s.RowCount + 1 - i;
        const bool a = RowMarked(s, i), b = RowMarked(s, j);
        if (a != b) {
            qint32 dummy = 0;
            SetRecordMark(s.MarkBits, i, dummy, b ? 1 : 0);
            SetRecordMark(s.MarkBits, j, dummy, a ? 1 : 0);
        }
    }
}

void ConvertMarks(TBrowseWork& s, bool toKeyOrder)
{
    // Rebuilds the bitmap between record numbering and key-position numbering. With toKeyOrder, a
    // mark on record r moves to the position k whose key entry is r, and the reverse otherwise.
    // Only positions up to the key's entry count and kMaxMarkRows are visited, and the count is
    // recomputed from the new bitmap.
    if (!s.H.Key || s.MarkCount == 0 || s.MarkCount == s.RowCount || !MarksAllowed(s))
        return;
    QByteArray bits(kMarkBitmapBytes, '\0');
    qint32 count = 0;
    const quint32 entries = s.H.Key->EntryCount;
    for (quint32 k = 1; k <= entries && k <= quint32(kMaxMarkRows); ++k) {
        const quint32 r = base::KeyRecordNumber(*s.H.Key, k);
        const qint32 from = toKeyOrder ? qint32(r) : qint32(k);
        const qint32 to = toKeyOrder ? qint32(k) : qint32(r);
        if (RowMarked(s, from))
            SetRecordMark(bits, to, count, 1);
    }
    s.MarkBits = bits;
    s.MarkCount = count;
}

QString MarkedCountText(const TBrowseWork& s)
{
    return s.MarkCount > 0 ? QStringLiteral("Označeno: ") + QString::number(s.MarkCount) : QString();
}

// ---- Marking by text and replacement ----------------------------------------

// The place (0-based) of the text in the field, -1 when not there.
static int FindText(const QByteArray& field, const QByteArray& text, bool inside, bool exact)
{
    // Empty text, or a field shorter than the text, never matches. exact compares bytes as they
    // are; otherwise the pattern is upper-cased with UpCaseCz, and FindInBufferNoCase's result is
    // made 0-based by subtracting one. Without inside, only a prefix of the text's length is
    // searched, and only a match at 0 counts.
    if (text.isEmpty() || field.size() < text.size())
        return -1;
    QByteArray pattern = text;
    if (!exact)
        for (char& c : pattern)
            c = base::UpCaseCz(c);
    const QByteArray where = inside ? field : field.left(text.size());
    const int at = exact ? int(where.indexOf(pattern)) : base::FindInBufferNoCase(pattern, where) - 1;
    return inside || at == 0 ? at : -1;
}

static QByteArray ColumnCompareText(const TBrowseColumn& c, const QByteArray& record)
{
    // A column is compared by its ToText formatting when it has one, otherwise by its field bytes.
    // For LF columns the leading blanks are removed, so a padded value matches from its first
    // character.
    QByteArray text;
    if (c.ToText) {
        c.ToText(record, c.ShownLength(), c.LF, text);
    } else {
        text = FieldBytes(c, record);
        if (c.LF) {
            int blanks = 0;
            while (blanks < text.size() && text.at(blanks) == ' ')
                ++blanks;
            text = text.mid(blanks);
        }
    }
    return text;
}

int WriteFieldChecked(TBrowseWork& s, qint32 row, int column, const QByteArray& before, const QByteArray& after,
                      QByteArray* current)
{
    // Returns 0 when written, 1 when the stored field no longer equals before, and 2 for any other
    // failure. The record stays locked from LockRecord until return, and TUnlock's destructor
    // unlocks it on every path after that. before and after are blank-padded or cut to LN, and
    // current receives the stored field when given.
    base::TDataFile* file = BrowseFile(s);
    const quint32 record = RowToRecord(s, row);
    if (s.Virtual() || !file || column < 1 || column > int(s.Table.size()))
        return 2;
    const TBrowseColumn& c = s.Column(column);
    if (!c.HasField())
        return 2;
    const quint32 length = s.RecordLength;
    if (!base::LockRecord(*file, record, length))
        return 2;
    struct TUnlock {
        base::TDataFile* f;
        quint32 r, l;
        ~TUnlock() { base::UnlockRecord(*f, r, l); }
    } unlock{file, record, length};
    QByteArray buffer;
    if (!ReadRecordNumber(s, record, buffer))
        return 2;
    const QByteArray now = buffer.mid(c.FieldOffset - 1, c.LN);
    if (current)
        *current = now;
    if (now != before.leftJustified(c.LN, ' ').left(c.LN))
        return 1;
    const QByteArray value = after.leftJustified(c.LN, ' ').left(c.LN);
    std::memcpy(buffer.data() + c.FieldOffset - 1, value.constData(), size_t(c.LN));
    try {
        base::WriteRecord(*file, record, buffer.constData());
    } catch (...) {
        return 2;
    }
    return 0;
}

bool BrowseMarkByText(bool onlyMarked, const QString& replacement, int allColumns)
{
    // allColumns 1 searches every column, 0 the current one, and a negative value asks the
    // operator when there is no replacement. A replacement searches the current column only,
    // case-sensitively unless AskUpperCase is set. With onlyMarked, only marked rows are examined
    // and a match unmarks. A replacement with marks present also visits marked rows only;
    // otherwise a match marks.
    TBrowseWork* s = CurrentBrowse();
    if (!s)
        return false;
    const QByteArray text = BrowseSearchSettings.FindText;
    if (text.isEmpty())
        return false;
    bool everyColumn = allColumns == 1;
    if (replacement.isEmpty() && allColumns < 0) {
        QChar answer = QLatin1Char('N');
        const int result = ui::PromptChoiceEx(QStringLiteral("Vyhledávat ve všech sloupcích"), QStringLiteral("AN"),
                                              answer);
        if (result != 1 || base::PromptCancelled)
            return false;
        everyColumn = answer == QLatin1Char('A');
    }
    if (!replacement.isEmpty())
        everyColumn = false;
    const bool inside = BrowseSearchSettings.Anywhere;
    const bool exact = !replacement.isEmpty() && !ui::AskUpperCase;
    const QByteArray replaceBytes = base::ToCp1250(replacement);
    int panel = 0;
    if (base::SearchPanelThreshold != 0 && base::SearchPanelThreshold < s->RowCount)
        base::ShowInfoPanel(panel, QStringLiteral("Označuji věty s řetězcem \"") + base::FromCp1250(text) + '"',
                            QString());
    const int savedColumn = s->CurrentColumn;
    const bool anyMarked = s->MarkCount > 0;
    int conflicts = 0;
    QByteArray record;
    for (qint32 n = 1; n <= s->RowCount; ++n) {
        const bool marked = RowMarked(*s, n);
        // Rows not examined keep their mark.
        if ((onlyMarked || (!replacement.isEmpty() && anyMarked)) && !marked)
            continue;
        if (!BrowseReadRecord(*s, n, record))
            continue;
        // For a label row the label text is searched instead of the columns, and the row's columns
        // are skipped.
        if (s->H.Procs.RecordTextProc && replacement.isEmpty()) {
            QString label;
            s->H.Procs.RecordTextProc(record, label);
            if (!label.isEmpty()) {
                const QByteArray field = base::ToCp1250(label).left(s->H.LSP);
                if (FindText(field, text, inside, false) >= 0) {
                    SetRecordMark(s->MarkBits, n, s->MarkCount, onlyMarked ? 0 : 1);
                    if (s->H.Procs.MarksChangedProc)
                        s->H.Procs.MarksChangedProc(*s, n, 32);
                }
                continue;
            }
        }
        std::vector<int> columns;
        if (everyColumn) {
            for (int c = 1; c <= int(s->Table.size()); ++c)
                columns.push_back(c);
        } else {
            columns.push_back(s->CurrentColumn);
        }
        for (int col : columns) {
            if (col < 1 || col > int(s->Table.size()))
                continue;
            const TBrowseColumn& c = s->Column(col);
            if (c.HID != 0 || (!c.HasField() && !c.ToText))
                continue;
            const QByteArray field = ColumnCompareText(c, record);
            const int at = FindText(field, text, inside, exact);
            // During a replacement, a row whose text is not found is unmarked.
            if (at < 0) {
                if (!replacement.isEmpty() && SetRecordMark(s->MarkBits, n, s->MarkCount, 0)
                    && s->H.Procs.MarksChangedProc)
                    s->H.Procs.MarksChangedProc(*s, n, 32);
                continue;
            }
            if (!replacement.isEmpty()) {
                const QByteArray before = record.mid(c.FieldOffset - 1, c.LN);
                QByteArray after = field;
                // The replacement is cut to the search length, keeping the field length: searching
                // AB in "XABY" and replacing it with CD gives "XCDY".
                after.replace(at, text.size(), replaceBytes.left(text.size()));
                // An LF field is trimmed and right-aligned back to its full length.
                if (c.LF)
                    after = after.trimmed().rightJustified(c.LN, ' ');
                const int result = WriteFieldChecked(*s, n, col, before, after);
                // A record changed elsewhere or not writable is counted, unmarked and left as it
                // is.
                if (result != 0) {
                    ++conflicts;
                    if (SetRecordMark(s->MarkBits, n, s->MarkCount, 0) && s->H.Procs.MarksChangedProc)
                        s->H.Procs.MarksChangedProc(*s, n, 32);
                    break;
                }
            }
            // After the first matching column of a row, no further columns are tried.
            if (SetRecordMark(s->MarkBits, n, s->MarkCount, onlyMarked ? 0 : 1) && s->H.Procs.MarksChangedProc)
                s->H.Procs.MarksChangedProc(*s, n, 32);
            break;
        }
    }
    s->CurrentColumn = savedColumn;
    base::BrowseSetSearchColumn();
    if (panel != 0)
        base::CloseInfoPanel(panel);
    // Conflicts are reported once, with their number.
    if (conflicts > 0)
        base::ErrorBox(QStringLiteral("Z jiného pracoviště byla provedena změna ") + QString::number(conflicts)
                           + QStringLiteral(" vět."),
                       QStringLiteral("Tyto věty nebyly změněny a nejsou označeny."), false);
    return true;
}

bool BrowseReplaceText()
{
    // Needs a searchable current column with FR bit 1 and no ToText. It asks for the search text,
    // upper-cased, then for a replacement of the same length that differs from it. An empty
    // replacement goes back to the search prompt, and declining the confirmation starts over; an
    // empty or cancelled search ends with false. TRestore puts AskUpperCase back on every exit.
    TBrowseWork* s = CurrentBrowse();
    if (!s || !BrowseSearchSettings.ColumnSearchable)
        return false;
    const int n = s->CurrentColumn;
    if (n < 1 || n > int(s->Table.size()))
        return false;
    const TBrowseColumn& c = s->Column(n);
    if (!(c.FR & 1) || c.ToText)
        return false;
    const bool savedUpper = ui::AskUpperCase;
    struct TRestore {
        bool v;
        ~TRestore() { ui::AskUpperCase = v; }
    } restore{savedUpper};
    QString search = BrowseSearchSettings.FindText.isEmpty() ? s->LastReplaceText
                                                             : base::FromCp1250(BrowseSearchSettings.FindText);
    // The search text may be no longer than the shown length, capped at kScreenColumns - 21.
    const int limit = std::min(base::kScreenColumns - 21, c.ShownLength());
    for (;;) {
        ui::AskUpperCase = true;
        if (base::AskString(QStringLiteral("Vyhledání:"), search, limit) != 1 || search.isEmpty())
            return false;
        search = search.toUpper();
        QString replacement;
        bool back = false;
        for (;;) {
            ui::AskUpperCase = c.UP;
            if (base::AskString(QStringLiteral("Nahrazení:"), replacement, int(search.size())) != 1
                || replacement.isEmpty()) {
                back = true;
                break;
            }
            if (replacement.size() == search.size() && replacement != search)
                break;
        }
        if (back)
            continue;
        int panel = 0;
        base::ShowInfoPanel(panel,
                            QStringLiteral("Řetězec \"") + search + QStringLiteral("\"\rNahrazení \"") + replacement
                                + QLatin1Char('"'),
                            QStringLiteral("Platí ")
                                + (BrowseSearchSettings.Anywhere ? QStringLiteral("uvnitř")
                                                                 : QStringLiteral("od začátku"))
                                + QStringLiteral(" sloupečku \"") + c.NS + QStringLiteral("\" pro ")
                                + (s->MarkCount > 0 ? QStringLiteral("označené") : QStringLiteral("všechny"))
                                + QStringLiteral(" řádky"));
        QChar answer = QLatin1Char('N');
        const int result = ui::PromptChoiceEx(QStringLiteral("Provést?"), QStringLiteral("AN"), answer);
        base::CloseInfoPanel(panel);
        if (result != 1 || answer != QLatin1Char('A'))
            continue;
        BrowseSearchSettings.FindText = base::ToCp1250(search).left(80);
        // AskUpperCase is true here, so BrowseMarkByText matches without regard to case.
        ui::AskUpperCase = true;
        BrowseMarkByText(false, replacement, 0);
        // Reports the mark count left after the replacement run.
        base::InfoBox(QStringLiteral("Výměna řetězců byla provedena pro ") + QString::number(s->MarkCount)
                          + QStringLiteral(" vět"),
                      QString());
        s->LastReplaceText = search.left(80);
        return true;
    }
}

QString KeyColumnNames(const TBrowseWork& s)
{
    // Gives the quoted, trimmed titles of the key columns: titles Name and City give "Name" a
    // "City". Empty when the first key column is not set.
    auto name = [&](int n) { return QLatin1Char('"') + s.Column(n).NS.trimmed() + QLatin1Char('"'); };
    if (s.KeyColumn1 < 1 || s.KeyColumn1 > int(s.Table.size()))
        return {};
    QString text = name(s.KeyColumn1);
    if (s.KeyColumn2 >= 1 && s.KeyColumn2 <= int(s.Table.size()))
        text += QStringLiteral(" a ") + name(s.KeyColumn2);
    return text;
}

QString SortOrderText(const TBrowseWork& s)
{
    // A BAR text set by options overrides the computed one.
    if (!s.H.BAR.isEmpty())
        return s.H.BAR;
    if (s.AccessMode == 1)
        return QStringLiteral("Výpis nesetříděně");
    if (s.KeyColumn1 > 0) {
        QString text = QStringLiteral("Třídění dle ") + KeyColumnNames(s);
        if (s.H.Key)
            text += s.H.Key->Descending ? QStringLiteral(" sestupně") : QStringLiteral(" vzestupně");
        return text;
    }
    return {};
}

// ---- Columns ------------------------------------------------------------------

void MoveBrowseColumn(TBrowseWork& s, int from, int to)
{
    // from and to are 1-based. The edit and search columns are remembered by identifier and found
    // again, so they follow their columns. Moving 2 to 4 in 1,2,3,4,5 gives 1,3,4,2,5.
    const int count = int(s.Table.size());
    if (from < 1 || to < 1 || from > count || to > count || from == to)
        return;
    const int editId = s.FirstEditColumn > 0 ? s.Column(s.FirstEditColumn).ColumnId : 0;
    const int searchId = s.CurrentColumn > 0 && s.CurrentColumn <= count ? s.Column(s.CurrentColumn).ColumnId : 0;
    TBrowseColumn moved = s.Table[size_t(from - 1)];
    s.Table.erase(s.Table.begin() + (from - 1));
    s.Table.insert(s.Table.begin() + (to - 1), moved);
    if (editId)
        s.FirstEditColumn = BrowseFindColumnById(s, editId);
    if (searchId)
        s.CurrentColumn = BrowseFindColumnById(s, searchId);
    base::BrowseSetSearchColumn();
}

bool IsColumnPermutation(const std::vector<int>& ids)
{
    // n values, each in 1..n with no repeat, are exactly a permutation of 1..n; an empty list
    // passes.
    std::set<int> seen;
    for (int id : ids)
        if (id < 1 || id > int(ids.size()) || !seen.insert(id).second)
            return false;
    return true;
}

bool BrowseReorderColumns(std::vector<TBrowseColumn>& columns)
{
    // Puts columns in identifier order, identifier 1 first; returns false with the vector
    // untouched when the identifiers are not a permutation.
    std::vector<int> ids;
    for (const TBrowseColumn& c : columns)
        ids.push_back(c.ColumnId);
    if (!IsColumnPermutation(ids))
        return false;
    std::vector<TBrowseColumn> sorted(columns.size());
    for (TBrowseColumn& c : columns)
        sorted[size_t(c.ColumnId - 1)] = std::move(c);
    columns.swap(sorted);
    return true;
}

void ResetBrowseLayout(TBrowseWork& s)
{
    // Restores the identifier order, then copies hidden flags from CallerColumns position by
    // position. Shown lengths are copied only where the field length is unchanged, and a caller LS
    // of 0 means LN. The search and scroll columns go back to VYH and PRP.
    BrowseReorderColumns(s.Table);
    for (size_t i = 0; i < s.Table.size() && i < s.CallerColumns.size(); ++i) {
        TBrowseColumn& c = s.Table[i];
        const TBrowseColumn& caller = s.CallerColumns[i];
        c.HID = caller.HID;
        if (c.LN == caller.LN)
            c.LS = caller.LS != 0 ? caller.LS : quint8(caller.LN);
    }
    s.CurrentColumn = std::clamp<int>(s.H.VYH, 1, std::max<int>(1, int(s.Table.size())));
    s.FirstScrollColumn = std::max<quint16>(1, s.H.PRP);
    base::BrowseSetSearchColumn();
}

int BrowseFindColumnById(const TBrowseWork& s, int id)
{
    // 1-based position of the column with that identifier; 0 when there is none.
    for (size_t i = 0; i < s.Table.size(); ++i)
        if (s.Table[i].ColumnId == id)
            return int(i) + 1;
    return 0;
}

void SkipLabelRows(TBrowseWork& s, qint32& row, bool back)
{
    // Moves row in the given direction past rows that have a label, wrapping at both ends. It
    // stops at the first row with an empty label, an unreadable row counting as one. It also stops
    // after RowCount + 1 steps or three wraps, so a browse of labels only still ends.
    if (!s.H.Procs.RecordTextProc || s.RowCount < 1)
        return;
    int wraps = 0;
    QByteArray record;
    for (qint32 steps = 0; steps <= s.RowCount && wraps < 3; ++steps) {
        QString text;
        if (BrowseReadRecord(s, row, record))
            s.H.Procs.RecordTextProc(record, text);
        if (text.isEmpty())
            return;
        row += back ? -1 : 1;
        if (row > s.RowCount) {
            row = 1;
            ++wraps;
        } else if (row < 1) {
            row = s.RowCount;
            ++wraps;
        }
    }
}

// ---- Date columns -----------------------------------------------------------

void DateColumnText(const QByteArray& data, int length, bool leftAlign, QByteArray& text)
{
    // A length of 127 or more means data already starts at the field, and the real length is
    // length - 127; otherwise the field is taken from the current column's offset. Only length 8
    // with a 6-byte field is filled: an all-blank or all-zero field stays as stored plus two
    // blanks, and any other goes through FormatDate6. Other lengths give blanks.
    QByteArray field;
    if (length >= 127) {
        length -= 127;
        field = data.left(6);
    } else {
        const TBrowseWork* s = CurrentBrowse();
        const int n = s ? s->CurrentColumn : 0;
        if (s && n >= 1 && n <= int(s->Table.size()) && s->Column(n).HasField())
            field = data.mid(s->Column(n).FieldOffset - 1, 6);
    }
    text = QByteArray(std::max(length, 0), ' ');
    if (length == 8 && field.size() == 6) {
        text = field + QByteArray(2, ' ');
        bool zeroOrBlank = true;
        for (char ch : field)
            if (ch != ' ' && ch != '0')
                zeroOrBlank = false;
        if (!zeroOrBlank) {
            const QString formatted = base::FormatDate6(base::FromCp1250(field));
            text = base::ToCp1250(formatted).leftJustified(8, ' ').left(8);
        }
        if (leftAlign)
            text = text.trimmed().leftJustified(8, ' ');
    }
    text = text.left(80);
}

void ApplyDateColumns(TBrowseWork& s, int v)
{
    // Rewrites, on line v, each column whose ToText is DateColumnText, using the record buffer.
    // Adding 127 to the length tells DateColumnText that the data already starts at the field. An
    // LS above 128 ends the loop, leaving later columns as FillRow wrote them.
    const qsizetype start = qsizetype(v - 1) * s.RowLength;
    for (const TBrowseColumn& c : s.Table) {
        if (!c.HasField() || !c.ToText)
            continue;
        const auto* target = c.ToText.target<void (*)(const QByteArray&, int, bool, QByteArray&)>();
        if (!target || *target != &DateColumnText)
            continue;
        if (c.LS > 128)
            break;
        QByteArray text;
        DateColumnText(s.RecordBuffer.mid(c.FieldOffset - 1), c.ShownLength() + 127, false, text);
        const int width = c.ShownLength();
        if (start + c.RowPos - 1 + width <= s.RowText.size())
            std::memcpy(s.RowText.data() + start + c.RowPos - 1, text.leftJustified(width, ' ').constData(),
                        size_t(width));
    }
}

// ---- Driver ------------------------------------------------------------------

bool PrepareBrowse(TBrowseHeader& header, std::vector<TBrowseColumn>& columns, int count, qint32 startRecord,
                   const TBrowseLayout& layout)
{
    // A header without state gets a fresh state built from the header and a copy of its first
    // count columns. A kept state only takes the caller's key, files, record variable and
    // procedures, keeps its own marks setting, and restores its search mode.
    if (count > kMaxColumns || count > int(columns.size()) || count < 1) {
        base::ErrorBox(QStringLiteral("Chybný počet sloupců browse: ") + QString::number(count),
                       QStringLiteral("Popis má ") + QString::number(columns.size()) + QStringLiteral(" sloupců."),
                       false);
        return false;
    }
    const bool fresh = !header.State;
    if (fresh) {
        if (header.PRP == 0 || header.PRP > count)
            header.PRP = 1;
        if (header.VYH == 0 || header.VYH > count)
            header.VYH = 1;
        auto state = std::make_shared<TBrowseWork>();
        state->H = header;
        state->Header = &header;
        state->Table.assign(columns.begin(), columns.begin() + count);
        // CallerColumns keeps the description as given, for ResetBrowseLayout.
        state->CallerColumns = state->Table;
        state->FirstScrollColumn = header.PRP;
        state->CurrentColumn = header.VYH;
        header.State = state;
    } else {
        // A kept state runs with the caller's current procedures and files.
        TBrowseWork& s = *header.State;
        const auto marks = s.H.OZN;
        s.H.Key = header.Key;
        s.H.DataFile = header.DataFile;
        s.H.RecordVar = header.RecordVar;
        s.H.Procs = header.Procs;
        s.H.OZN = marks;
        BrowseSearchSettings.Anywhere = s.SavedSearchInside;
    }
    TBrowseWork& s = *header.State;
    s.FreshRun = fresh;
    ++s.UseCount;
    s.ColumnCount = count;
    // Columns without an identifier get their position, so a new description forms the permutation
    // 1..count that the layout code expects.
    if (fresh)
        for (int n = 1; n <= count; ++n)
            if (s.Column(n).ColumnId == 0)
                s.Column(n).ColumnId = quint8(n);
    if (s.UseCount == 1)
        s.WindowShown = false;
    // The layout file is read when the run names another one than before.
    s.LayoutProc = layout.Proc;
    const quint16 slot = layout.Slot == 0 ? 1 : layout.Slot;
    s.LayoutApplied = false;
    // With the same file as before, the current column order is kept and no slot is read.
    if (layout.File != s.LayoutFile) {
        s.LayoutFile = layout.File;
        s.LayoutSlot = slot;
        if (!s.LayoutFile.isEmpty())
            s.LayoutApplied = LoadBrowseLayout(s);
    }
    s.LayoutSlot = slot;
    // Key and file.
    base::TKeyedFile* key = s.Virtual() ? nullptr : s.H.Key;
    if (key) {
        // A key with fewer entries than records forces sorted access.
        s.H.SOR = s.H.SOR || key->EntryCount != key->RecCount;
        s.RowCount = qint32(key->EntryCount);
        s.DataFile = key->DataFile;
    } else if (s.H.DataFile) {
        s.H.SOR = false;
        s.DataFile = s.H.DataFile;
        s.RowCount = qint32(base::RecordCount(*s.H.DataFile));
    }
    // SPC replaces the row count and, once per state, the key's entry count; CloseBrowse puts the
    // saved count back when the last use ends.
    if (s.H.SPC != 0) {
        s.RowCount = s.H.SPC;
        s.H.SOR = true;
        if (key && !s.Virtual() && !s.KeyCountReplaced) {
            s.SavedKeyCount = key->EntryCount;
            s.KeyCountReplaced = true;
            key->EntryCount = quint32(s.H.SPC);
        }
    }
    // AccessMode 1 uses rows as record numbers, and 2 goes through the key or the procedures; a
    // virtual browse is always 2.
    s.AccessMode = s.H.SOR && !s.Virtual() ? 2 : 1;
    if (s.Virtual())
        s.AccessMode = 2;
    // Columns.
    if (s.Column(std::clamp<int>(s.FirstScrollColumn, 1, count)).HID != 0)
        s.FirstScrollColumn = quint16(std::max(1, NextVisibleColumn(s, s.FirstScrollColumn)));
    // A hidden or out-of-range search column moves to the next visible column after it, then to
    // the first visible one from column 2, and to 1 as a last resort.
    if (s.CurrentColumn < 1 || s.CurrentColumn > count || s.Column(s.CurrentColumn).HID != 0) {
        int n = NextVisibleColumn(s, s.CurrentColumn + 1);
        if (n == 0)
            n = NextVisibleColumn(s, 2);
        s.CurrentColumn = n == 0 ? 1 : n;
    }
    // Cache positions start at 2, since byte 1 of each line is the label flag, and each column
    // takes max(LN, LS). LN 10 with LS 6 at position 2, then LN 4 at 12, gives pos 16 and
    // RowLength 15, or LSP + 1 when that is larger.
    int pos = 2;
    s.KeyColumn1 = s.KeyColumn2 = 0;
    s.FirstEditColumn = 0;
    for (int n = 1; n <= count; ++n) {
        TBrowseColumn& c = s.Column(n);
        if (fresh)
            c.ExportFlags = 0;
        if (c.LS == 0)
            c.LS = quint8(std::min<int>(c.LN, 255));
        c.RowPos = quint16(pos);
        pos += std::max<int>(c.LN, c.LS);
        if (key && c.HasField()) {
            // Key columns are found by matching the offset and length of the key's first or second
            // part.
            if (c.FieldOffset == key->Pos1 && c.LN == key->Len1 && key->Len1 > 0)
                s.KeyColumn1 = n;
            else if (c.FieldOffset == key->Pos2 && c.LN == key->Len2 && key->Len2 > 0)
                s.KeyColumn2 = n;
        }
        // A column can be edited only through its field or through a ToText/FromText pair.
        if (!c.HasField() && !(c.ToText && c.FromText))
            c.ED = false;
        if (c.ED && c.HID == 0 && s.FirstEditColumn == 0)
            s.FirstEditColumn = n;
    }
    if (s.H.Procs.BrowseEventProc)
        s.H.Procs.BrowseEventProc(s, 1);
    s.RowLength = quint16(std::max<int>(pos - 1, s.H.LSP + 1));
    if (s.H.ZAC < 2)
        s.H.ZAC = 2;
    // RowWidth is ZAC - 2 plus each visible column's width and separator, one more for a scroll
    // bar, and at least LSP + 1.
    int width = s.H.ZAC - 2;
    for (const TBrowseColumn& c : s.Table)
        if (c.HID == 0)
            width += std::max<int>(c.ShownLength(), c.NS.size()) + 1;
    if (s.RowCount > s.VisibleRows)
        ++width;
    s.RowWidth = std::max<int>(width, s.H.LSP + 1);
    // The callbacks hold the state's address, which stays valid while header.State owns the state.
    s.SearchModeOf = [ws = &s]() { return ws->AccessMode == 1 ? 1 : BrowseSearchMode(*ws); };
    s.RowToRecord = [ws = &s](qint32 p) { return RowToRecord(*ws, p); };
    s.Columns.assign(s.Table.size(), base::TBrowseStateColumn{});
    MakeBrowseCurrent(&s);
    LayoutColumns(s);
    // The starting search column must be searchable.
    if (s.CurrentColumn >= 1 && s.CurrentColumn <= count && !Searchable(s.Column(s.CurrentColumn)))
        BrowseCycleSearchColumn(s, 't');
    else
        BrowseCycleSearchColumn(s, 0);
    AllocMarkBitmap(s);
    // Buffers are made on the first use only; a nested run shares them.
    if (s.UseCount == 1) {
        if (s.Virtual())
            s.RecordLength = s.H.SPV;
        else if (base::TDataFile* file = BrowseFile(s))
            s.RecordLength = quint16(base::KeyRecordLength(*file));
        s.RowText = QByteArray(qsizetype(s.RowLength) * s.VisibleRows, ' ');
        for (int v = 0; v < s.VisibleRows; ++v)
            s.RowText[qsizetype(v) * s.RowLength] = 0;
        s.RecordBuffer = QByteArray(s.RecordLength, ' ');
        if (s.FirstEditColumn > 0)
            s.EditCopy = QByteArray(2 * s.RecordLength, ' ');
    }
    // startRecord is a row number in unsorted mode or with PIN, otherwise a record number
    // converted to its row; anything out of range starts at row 1.
    qint32 row = s.AccessMode == 1 || s.H.PIN ? startRecord : RecordToRow(s, quint32(std::max(startRecord, 0)));
    if (row < 1 || row > s.RowCount)
        row = 1;
    s.CurrentRecord = row;
    return true;
}

void TakeChosenRecord(TBrowseWork& s, qint32& recordNo, QByteArray* recordVar)
{
    // recordNo becomes the row number in unsorted mode or with POU, otherwise the record number.
    // recordVar is overwritten only when the record can be read.
    const quint32 r = RowToRecord(s, s.CurrentRecord);
    QByteArray buffer;
    if (recordVar && ReadRecordNumber(s, r, buffer))
        *recordVar = buffer;
    recordNo = s.AccessMode == 1 || s.H.POU ? s.CurrentRecord : qint32(r);
}

void CloseBrowse(TBrowseHeader& header)
{
    // Counts down one use. On the last use the buffers go, the key's entry count is restored, the
    // layout is saved if the window was shown, and the state is freed unless SVS keeps it.
    if (!header.State)
        return;
    TBrowseWork& s = *header.State;
    if (s.UseCount == 1) {
        s.EditCopy.clear();
        s.RecordBuffer.clear();
        s.RowText.clear();
    }
    s.UseCount = std::max(0, s.UseCount - 1);
    if (s.KeyCountReplaced && s.H.Key && s.UseCount == 0) {
        s.H.Key->EntryCount = s.SavedKeyCount;
        s.KeyCountReplaced = false;
    }
    s.SavedSearchInside = BrowseSearchSettings.Anywhere;
    QString reason;
    // An error box appears only when the file update gave a reason.
    if (s.UseCount == 0 && s.WindowShown && !s.LayoutFile.isEmpty() && !SaveBrowseLayout(s, &reason)
        && !reason.isEmpty())
        base::ErrorBox(QStringLiteral("Rozložení sloupců nelze uložit do souboru ") + s.LayoutFile, reason, false);
    if (s.UseCount == 0 && !s.H.SVS)
        FreeBrowseState(header);
}

void FreeBrowseState(TBrowseHeader& header)
{
    // The global pointer is cleared first, so CurrentBrowse cannot return the freed state.
    if (header.State && BrowseSearchSettings.State == header.State.get())
        BrowseSearchSettings.State = nullptr;
    header.State.reset();
}

bool BrowseShow(TBrowSource& source, bool modal, const QString& title, TBrowseHeader& header,
                std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo)
{
    // A run with no menu item, settings section or file suffix.
    return BrowseRun(nullptr, source, modal, QString(), QString(), title, header, columns, count, recordVar,
                     recordNo);
}

bool BrowseRun(QObject* menuItem, TBrowSource& source, bool modal, const QString& sectionName,
               const QString& fileSuffix, const QString& title, TBrowseHeader& header,
               std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo)
{
    // A run with no layout file.
    return BrowseRun(menuItem, source, modal, TBrowseLayout{}, sectionName, fileSuffix, title, header, columns,
                     count, recordVar, recordNo);
}

bool BrowseRun(QObject* menuItem, TBrowSource& source, bool modal, const TBrowseLayout& layout,
               const QString& sectionName, const QString& fileSuffix, const QString& title, TBrowseHeader& header,
               std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo)
{
    // Needs a key, a data file or an SPC row count. The global search settings, mode, field
    // position and key are saved and are restored after a modal run, and the search text starts
    // empty. A browse with no rows is closed without a window. A modeless run returns false at
    // once and leaves the globals as the browse set them.
    if (!header.Key && !header.DataFile && header.SPC == 0)
        return false;
    const base::TBrowseSearchSettings savedSettings = BrowseSearchSettings;
    const quint16 savedMode = base::SearchMode, savedPos = base::SearchFieldPos;
    base::TKeyedFile* savedKey = base::CurrentKey;
    BrowseSearchSettings.FindText.clear();
    header.RecordVar = recordVar;
    // On failure only the settings need restoring, since PrepareBrowse has not yet made the browse
    // current.
    if (!PrepareBrowse(header, columns, count, recordNo, layout)) {
        BrowseSearchSettings = savedSettings;
        return false;
    }
    bool chosen = false;
    TBrowseWork& s = *header.State;
    if (s.RowCount >= 1) {
        chosen = RunBrowseForm(menuItem, source, modal, header, recordNo, recordVar, title, fileSuffix, sectionName);
        // A modeless window keeps the engine's browse settings: they are its own.
        if (!modal)
            return false;
    } else {
        CloseBrowse(header);
    }
    BrowseSearchSettings = savedSettings;
    base::SearchMode = savedMode;
    base::SearchFieldPos = savedPos;
    base::CurrentKey = savedKey;
    return chosen;
}

} // namespace browse
