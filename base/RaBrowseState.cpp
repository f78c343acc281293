/*
 * Keeps the state that the record browser shares with the record search. BrowseSetSearchColumn
 * copies the current column of BrowseSearchSettings.State into the search globals and mirrors the
 * result into the engine's Columns. BrowseKeyOrderSequential decides once per key whether a search
 * reads records one by one, and caches the answer in BrowseOrderState, where 0 means not decided
 * yet. FillColumnDescription lays one column out as a 61-byte line through PutText.
 */
#include "base/RaBrowseState.h"
#include "base/RaKey.h"
#include "base/RaRecFile.h"
#include "base/RaRecSearch.h"
#include "base/RaCodePage.h"

#include <algorithm>

namespace base {

TBrowseSearchSettings BrowseSearchSettings;
bool SpreadsheetExportEnabled = false;
bool BrowseSearchUsed = false;
bool BrowseKeyChanged = false;

// Records that one read-ahead window holds for the key's file; 0 when the
// budget gives no window.
static qint64 WindowRecords(const TKeyedFile& key)
{
    const quint32 length = KeyRecordLength(*key.DataFile);
    if (length == 0)
        return 0;
    TReadAhead window;
    AllocReadAhead(window, length);
    // The window is allocated only to learn its size; e.g. 65536 bytes and 100-byte records give
    // 655 records.
    const qint64 records = window.buffer.Size() / length;
    FreeReadAhead(window);
    return records;
}

// Whether more neighbouring entries than 15 % of the entries point more than
// window records apart (the walk stops as soon as that is certain).
static bool ScatteredBeyond(TKeyedFile& key, qint64 window)
{
    // The division comes first: 250 entries give 2 × 15 = 30, and fewer than 100 entries give 0,
    // so a single far jump decides.
    const quint32 limit = key.EntryCount / 100 * 15;
    const int keyBytes = key.Len1 + key.Len2;
    quint32 apart = 0;
    qint64 previous = -1;
    TNoRefreshGuard noRefresh(&key);
    ForEachKeyEntry(key, [&](const char* entry) {
        const qint64 record = DecodeRecordNumber(key.RecNoWidth, entry + keyBytes);
        // The first entry only sets previous; jumps count in both directions.
        if (previous >= 0 && qAbs(record - previous) > window)
            ++apart;
        previous = record;
        // Returning false stops the walk as soon as the count passes the limit.
        return apart <= limit;
    });
    return apart > limit;
}

bool BrowseKeyOrderSequential(TKeyedFile& key)
{
    if (key.BrowseOrderState != 0)
        return key.BrowseOrderState == 1;
    // Marked 1 before the checks, so each early return below keeps the key sequential without
    // walking it again.
    key.BrowseOrderState = 1;
    if (!ReadAheadEnabled || (SearchMode != 1 && SearchMode != 2) || (SearchMode == 2 && !SearchRecordHook)
        || key.SegCount == 0 || key.EntryCount == 0 || !key.DataFile)
        return true;
    const qint64 window = WindowRecords(key);
    // No usable window, or a file that fits in one, means block reads without a walk.
    if (window <= 0 || qint64(key.RecCount) <= window) {
        key.BrowseOrderState = 2;
        return false;
    }
    key.BrowseOrderState = ScatteredBeyond(key, window) ? 1 : 2;
    return key.BrowseOrderState == 1;
}

void BrowseSetSearchColumn()
{
    TBrowseState* state = BrowseSearchSettings.State;
    if (!state)
        return;
    const int column = state->CurrentColumn;
    if (column < 1 || column > kMaxBrowseColumns)
        return;
    if (!state->Table.empty()) {
        if (column > int(state->Table.size()))
            return;
        const TBrowseColumn& c = state->Table[size_t(column - 1)];
        const int ls = c.ShownLength();
        const bool converted = bool(c.ToText);
        // Without a hook, the compare length is the smaller of LN and the shown length, and the
        // longest text is LN. With a hook, the compare length is the shown length and the longest
        // text is the larger of the two. E.g. LN 4, LS 8 gives 4 and 4 without a hook, or 8 and 8
        // with one.
        int compare = ls;
        if (c.LN < ls && !converted)
            compare = c.LN;
        int maxLength = c.LN;
        if (c.LN < ls && converted)
            maxLength = ls;
        SearchFieldPos = quint16(std::clamp(c.FieldOffset, 0, 65535));
        BrowseSearchSettings.FieldWidth = quint16(std::max(compare, 0));
        BrowseSearchSettings.LeftAlign = c.LF;
        BrowseSearchSettings.MaxLength = quint16(std::clamp(maxLength, 0, 80));
        SearchTextHook = c.ToText;
        // Only a column that is not hidden, lies in the scrolling window or the frozen range, and
        // has a field or a hook can be searched.
        const bool inWindow = (column >= state->FirstScrollColumn && column <= state->LastVisibleColumn)
                              || (column >= state->FirstFrozen && column <= state->LastFrozen);
        BrowseSearchSettings.ColumnSearchable = c.HID == 0 && inWindow && (c.HasField() || converted);
        SearchMode = quint16(state->SearchModeOf ? state->SearchModeOf() : 2);
        SearchRecordHook = state->RowToRecord;
        if (size_t(column) <= state->Columns.size()) {
            state->Columns[size_t(column - 1)].Width = BrowseSearchSettings.FieldWidth;
            state->Columns[size_t(column - 1)].FieldPos = SearchFieldPos;
            state->Columns[size_t(column - 1)].ToText = c.ToText;
        }
        BrowseSearchSettings.SearchColumn = column;
        return;
    }
    // Without a table the engine's view is used as it stands; the mode, the record hook and the
    // searchable flag keep their earlier values.
    if (column > int(state->Columns.size()))
        return;
    const TBrowseStateColumn& c = state->Columns[size_t(column - 1)];
    SearchFieldPos = c.FieldPos;
    BrowseSearchSettings.FieldWidth = c.Width;
    SearchTextHook = c.ToText;
    BrowseSearchSettings.SearchColumn = column;
}

int ColumnKindDigit(int kindCode)
{
    // E.g. 123 loses 100 to give 23, then 10 twice to give 3.
    for (int i = 0; i < 2 && kindCode >= 100; ++i)
        kindCode -= 100;
    for (int i = 0; i < 2 && kindCode >= 10; ++i)
        kindCode -= 10;
    return kindCode;
}

// Puts text into the record at a place, cut to its width; right-aligned
// texts are padded on the left.
static void PutText(QByteArray& record, int position, int width, const QString& text, bool right)
{
    // The text is converted to code page 1250 before cutting, so width counts bytes; a shorter
    // left-aligned text leaves the record's blanks after it.
    QByteArray bytes = ToCp1250(text).left(width);
    if (right)
        bytes = QByteArray(width - bytes.size(), ' ') + bytes;
    std::copy(bytes.cbegin(), bytes.cend(), record.begin() + position);
}

void FillColumnDescription(const std::vector<TBrowseColumn>& columns, int n, QByteArray& record)
{
    record = QByteArray(kColumnDescriptionLength, ' ');
    if (n < 1 || n > int(columns.size()))
        return;
    const TBrowseColumn& column = columns.at(n - 1);
    const bool anyDecimals =
        std::any_of(columns.cbegin(), columns.cend(), [](const TBrowseColumn& c) { return c.DC > 0; });
    // Layout: number in bytes 0–5, title 6–35, type 36–42, format 43–48, size 49–56, then one flag
    // byte each at 57–60.
    PutText(record, 0, 6, QString::number(n), true);
    PutText(record, 6, 30, column.NS, false);
    // A column with decimals is described as a number whatever its TP; a kind above 9 leaves the
    // type blank.
    const int kind = column.DC > 0 ? 8 : ColumnKindDigit(column.TP);
    QString type;
    if (column.HID == 1)
        type = QStringLiteral("Nezobr.");
    else if (kind < 2)
        type = QStringLiteral("Řetězec");
    else if (kind <= 8)
        type = QStringLiteral("Číslo");
    else if (kind == 9)
        type = QStringLiteral("Datum");
    PutText(record, 36, 7, type, false);
    const int width = column.LS != 0 ? column.LS : column.LN;
    // E.g. width 10 with 2 decimals gives "7.2". When decimals appear elsewhere in the set, a
    // plain width ends at byte 46 and leaves the last two format bytes blank.
    if (column.DC > 0)
        PutText(record, 43, 6, QStringLiteral("%1.%2").arg(width - column.DC - 1).arg(column.DC), true);
    else
        PutText(record, 43, anyDecimals ? 4 : 6, QString::number(width), true);
    PutText(record, 49, 8, QString::number(column.LN), true);
    record[57] = column.ED ? 'A' : ' ';
    record[58] = column.LF ? 'A' : ' ';
    record[59] = column.UP ? 'A' : ' ';
    record[60] = column.ED && column.DW ? 'A' : ' ';
}

} // namespace base
