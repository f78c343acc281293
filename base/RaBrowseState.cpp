#include "base/RaBrowseState.h"
#include "base/RaKey.h"
#include "base/RaRecFile.h"
#include "base/RaRecSearch.h"

namespace base {

TBrowseSearchSettings BrowseSearchSettings;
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
    const qint64 records = window.buffer.Size() / length;
    FreeReadAhead(window);
    return records;
}

// Whether neighbouring entries point more than window records apart at most
// as often as 15 % of the entries.
static bool MostlyInRecordOrder(TKeyedFile& key, qint64 window)
{
    const quint32 limit = key.EntryCount / 100 * 15;
    const int keyBytes = key.Len1 + key.Len2;
    quint32 apart = 0;
    qint64 previous = -1;
    TNoRefreshGuard noRefresh(&key);
    ForEachKeyEntry(key, [&](const char* entry) {
        const qint64 record = DecodeRecordNumber(key.RecNoWidth, entry + keyBytes);
        if (previous >= 0 && qAbs(record - previous) > window)
            ++apart;
        previous = record;
        return apart <= limit;
    });
    return apart <= limit;
}

bool BrowseKeyOrderSequential(TKeyedFile& key)
{
    if (key.BrowseOrderState != 0)
        return key.BrowseOrderState == 1;
    bool sequential = false;
    if (key.IsLoaded() && key.EntryCount > 0 && key.DataFile) {
        const qint64 window = WindowRecords(key);
        sequential = window > 0 && qint64(key.RecCount) > window && MostlyInRecordOrder(key, window);
    }
    key.BrowseOrderState = sequential ? 1 : 2;
    return sequential;
}

void BrowseSetSearchColumn()
{
    TBrowseState* state = BrowseSearchSettings.State;
    if (!state)
        return;
    const int column = state->CurrentColumn;
    if (column < 1 || column > kMaxBrowseColumns || column > int(state->Columns.size()))
        return;
    const TBrowseStateColumn& c = state->Columns[size_t(column - 1)];
    SearchFieldPos = c.FieldPos;
    BrowseSearchSettings.FieldWidth = c.Width;
    SearchTextHook = c.ToText;
    BrowseSearchSettings.SearchColumn = column;
}

} // namespace base
