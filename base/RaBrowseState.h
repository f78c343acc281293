// What the record browser shares with the data engine's record search: the
// browser's working block, its search settings and flags, and the two browse
// operations that the search calls.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace base {

class TDataFile;
class TKeyedFile;

constexpr int kMaxBrowseColumns = 113;
constexpr int kKeyEscape = 27;

// Builds the text to compare from the data read: (data, field width,
// left-align flag, out text).
using TSearchTextHook = std::function<void(const QByteArray& data, int fieldWidth, bool leftAlign, QByteArray& text)>;
// Fetches the row of a position (from 1) of a virtual source; the flag is
// passed through to the source (1 for a plain read).
using TRowFetchHook = std::function<void(qint32 position, QByteArray& data, int flag)>;
// The text of a column (from 1) for the data of a row.
using TCellTextHook = std::function<void(const QByteArray& data, int column, QByteArray& text)>;

struct TBrowseStateColumn {
    quint16 Width = 0;
    quint16 FieldPos = 0; // 1-based start of the column's field in the record or key entry
    TSearchTextHook ToText;
};

// The browser's working block of the browse being shown.
struct TBrowseState {
    qint32 RowCount = 0;
    quint16 RecordLength = 0;
    TRowFetchHook RowFetch;
    TCellTextHook CellText;
    std::vector<TBrowseStateColumn> Columns; // column n at index n - 1, at most 113
    int CurrentColumn = 1;
    int LastKey = 0;                        // 27 = Esc
    TDataFile* DataFile = nullptr;          // browsed in record order when there is no key
};

// The browser's search settings; the record search reads them and updates
// the hit offset and the search column.
struct TBrowseSearchSettings {
    TBrowseState* State = nullptr; // the current browse; none when null
    quint16 FieldWidth = 0;
    bool Forward = true;
    bool Anywhere = false;
    bool LeftAlign = false;
    bool OneCharFromFirst = false;
    bool OneCharFromLast = false;
    // Find-next: in the start row only a hit after (forward) or before
    // (backward) the last hit counts.
    bool Continue = false;
    quint16 HitOffset = 0; // characters of the field before the last hit
    int SearchColumn = 0;
};

extern TBrowseSearchSettings BrowseSearchSettings;
extern bool BrowseSearchUsed;  // set by every record search, never cleared
extern bool BrowseKeyChanged;  // raised whenever a key refresh changed a key

// Whether a search may read the key's records in record order through the
// read-ahead window: the file holds more records than one window and at most
// 15 % of neighbouring entries point more than one window apart. Decided
// once per built key and kept in its BrowseOrderState (1 yes, 2 no).
bool BrowseKeyOrderSequential(TKeyedFile& key);

// Copies the current browse column into the engine's search settings: the
// field position, the width and the column's text hook.
void BrowseSetSearchColumn();

} // namespace base
