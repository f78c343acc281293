// What the record browser shares with the data engine's record search: the
// browser's working block, its search settings and flags, and the two browse
// operations that the search calls.
#pragma once

#include <QByteArray>
#include <QString>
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

// One column of the record browser's column set: what the caller describes
// through the column options, and what the driver fills in.
struct TBrowseColumn {
    QString NS;       // short title (at most 20 characters)
    quint8 NC = 0, NP = 0, NL = 0, CL = 0; // stored, never read
    QString HNT;      // hint of the title cell
    QString LNS;      // long title, may hold carriage returns
    qint32 FieldOffset = 0; // 1-based start of the field in the record; 0 none
    qint32 LN = 0;    // length of the field in the record (the column's size)
    quint8 LS = 0;    // display length; 0 means LN
    bool LF = false;  // stored right-aligned
    bool ED = false;  // editable
    quint8 TP = 0;    // edit kind, 10 p + k (k: 0-1 text, 2-8 number, 9 date)
    quint8 DC = 0;    // decimals; a column with decimals is a number
    bool UP = false;  // upper case
    TSearchTextHook ToText;  // (record, length, left-align, out text); none: the field itself
    std::function<void(QByteArray& record, const QByteArray& text)> FromText;
    quint8 HID = 0;   // 0 shown, 1 never shown, 2 hidden by the operator
    quint8 SearchModeNo = 0;
    quint8 FR = 0;    // bit 0 replacement allowed; bit 1 show the last LS characters
    quint16 ScreenPos = 0;
    quint16 RowPos = 0;
    quint8 ColumnId = 0;
    quint8 ExportFlags = 0;
    quint8 Width = 0;
    quint8 SavedExportFlags = 0;
    bool DW = false;  // the browse does not write the edited value itself

    bool HasField() const { return FieldOffset > 0; }
    int ShownLength() const { return LS != 0 ? LS : LN; }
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

    // The record browser's own description of the columns (the driver's copy,
    // column n at index n - 1) and its column window; when the table is
    // empty the engine's view in Columns is used as it stands.
    std::vector<TBrowseColumn> Table;
    quint16 FirstScrollColumn = 1, LastVisibleColumn = 0, FirstFrozen = 0, LastFrozen = 0;
    // The search mode of the search column (1 file order, 2 no key access,
    // 3 virtual source, 12/22 key parts, 100 + n); none: 2.
    std::function<int()> SearchModeOf;
    // The row order of searches in mode 2 (position -> record number).
    std::function<quint32(qint32)> RowToRecord;
};

// The browser's search settings; the record search reads them and updates
// the hit offset and the search column.
struct TBrowseSearchSettings {
    TBrowseState* State = nullptr; // the current browse; none when null
    quint16 FieldWidth = 0;        // compare length
    bool Forward = true;
    bool Anywhere = false;         // the find text may stand anywhere in the field
    bool LeftAlign = false;
    bool OneCharFromFirst = false;
    bool OneCharFromLast = false;
    // Find-next: in the start row only a hit after (forward) or before
    // (backward) the last hit counts.
    bool Continue = false;
    quint16 HitOffset = 0; // characters of the field before the last hit
    int SearchColumn = 0;
    // Kept by the browser for its grid.
    quint16 MaxLength = 80;          // longest search text of the search column
    bool ColumnSearchable = true;    // the search column may be searched
    bool BackwardAllowed = true;
    int StartColumn = 0;             // where a whole-table search starts
    QByteArray FindText;             // the pending search text, upper case, at most 80
    int LastCommand = 0;             // the last command number of the grid
    bool Cancelled = false;          // the browse ended with Esc or the close box
};

extern TBrowseSearchSettings BrowseSearchSettings;
// The switch of every spreadsheet export (the Excel buttons and keys of the
// browse window and the text viewer, the listing capture); off.
extern bool SpreadsheetExportEnabled;
extern bool BrowseSearchUsed;  // set by every record search, never cleared
extern bool BrowseKeyChanged;  // raised whenever a key refresh changed a key

// The edit kind k of a kind code 10 p + k: 100 off at most twice while the
// code is 100 or more, then 10 at most twice while it is 10 or more.
int ColumnKindDigit(int kindCode);

constexpr int kColumnDescriptionLength = 61;

// The 61-character line (code page 1250, blank-filled) that describes column
// n (from 1) of a column set in the column list and in text output: number,
// title, type, format, size and the flags "Ed", "Lf", "Up", "Dw". Columns
// without decimals get their format in 4 characters when some column of the
// set has decimals. A number outside the set gives a blank line.
void FillColumnDescription(const std::vector<TBrowseColumn>& columns, int n, QByteArray& record);

// Whether a search must read the key's records one by one rather than in
// blocks of the read-ahead window: yes while the read-ahead switch is off,
// for search modes other than 1 and 2 and for a key without entries; no
// when the file fits in one window; otherwise yes when more than 15 % of
// neighbouring entries point more than one window apart. Decided once per
// built key and kept in its BrowseOrderState (1 yes, 2 no).
bool BrowseKeyOrderSequential(TKeyedFile& key);

// Copies the current browse column into the engine's search settings: the
// field position, the width and the column's text hook.
void BrowseSetSearchColumn();

} // namespace base
