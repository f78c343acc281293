// The record browser's description and driver: the header and column
// records a caller fills through option texts, the working block of a
// running browse, the operations on the current browse (rows, marks, search
// column, marking by text, replacement, column moves, date columns) and the
// entries BrowseShow and BrowseRun.
#pragma once

#include "RvColumns.h"

#include "base/RaBrowseState.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace base {
class TDataFile;
class TKeyedFile;
struct TReadAhead;
} // namespace base

namespace browse {

using base::TBrowseColumn;
struct TBrowseWork;
class TBrowSource;

constexpr int kMaxColumns = base::kMaxBrowseColumns;
constexpr int kMarkBitmapBytes = 65535;
// Rows the mark bitmap holds; a larger browse has no marking.
constexpr qint32 kMaxMarkRows = kMarkBitmapBytes * 8;
constexpr int kVisibleRows = 120;

// The procedural values of a browse (empty = none).
struct TBrowseProcs {
    std::function<bool(const QString& text, const QByteArray& recordCopy, const QByteArray& rowText, int columnId)>
        EditCheckProc;
    std::function<void(TBrowseWork& state, int visibleRow, qint32 position)> RowFilledProc;
    std::function<quint32(qint32 position)> RowToRecordProc;
    std::function<qint32(quint32 record)> RecordToRowProc;
    std::function<bool(TBrowseWork& state, bool& handled, int& code, int& visibleRows, int& topRow, int& row)>
        ExtMarkProc;
    std::function<void(TBrowseWork& state, qint32 row, int reason)> MarksChangedProc;
    std::function<void(TBrowseWork& state, int code)> BrowseEventProc;
    std::function<void(quint32 record, QByteArray& buffer, int flag)> ReadRecordProc;
    std::function<void(const QByteArray& record, QString& text)> RecordTextProc;
    std::function<bool(const QByteArray& recordCopy)> EditAllowedProc;
    std::function<void(qint32 row, int code)> EditRowProc;
};

struct TBrowseHeader {
    base::TKeyedFile* Key = nullptr;
    base::TDataFile* DataFile = nullptr;
    bool SVS = false, ENK = false, SVK = false, SOR = false, PLH = false;
    quint8 ZAC = 0;
    QByteArray* RecordVar = nullptr;
    bool OZN = false;
    quint8 PRP = 0, VYH = 0;
    QString HLP, BAR;
    TBrowseProcs Procs;
    bool PIN = false, POU = false, MVS = false;
    bool SequentialSearch = false;
    quint8 PCR = 0, LSP = 0;
    qint32 SPC = 0;
    quint16 SPV = 0;
    std::shared_ptr<TBrowseWork> State; // kept between runs with SVS
    // Only the export reads these: the default export file name (it may
    // carry a folder) and the cell hook handed to the spreadsheet writer.
    QString ExportFileName;
    TRvCellHook ExportCellProc;
};

// The optional layout file of a run: File + ".svb", slot Slot (0 counts as
// 1); Proc (0, header, columns) may change a slot before it is written,
// Proc (1, header, columns) sees it after it was read.
using TBrowseLayoutProc = std::function<void(int direction, QByteArray& header, QByteArray& columns)>;
struct TBrowseLayout {
    QString File;
    quint16 Slot = 1;
    TBrowseLayoutProc Proc;
};

// The working block of a running (or kept) browse. It is the engine's
// browse state, so the record search sees the same block.
struct TBrowseWork : base::TBrowseState {
    TBrowseHeader H;                  // the driver's copy of the header
    TBrowseHeader* Header = nullptr;  // the caller's
    QObject* Form = nullptr;
    std::vector<TBrowseColumn> CallerColumns;
    QByteArray RowText;
    QByteArray RecordBuffer;
    QByteArray EditCopy;
    quint16 RowLength = 0;
    QString LastReplaceText;
    bool SavedSearchInside = false;
    // The layout file of the run and the two state bytes it keeps as they are.
    QString LayoutFile;
    quint16 LayoutSlot = 1;
    TBrowseLayoutProc LayoutProc;
    quint8 LayoutByte12 = 0, LayoutByte14 = 0;
    bool LayoutApplied = false; // this run's layout slot was read: the window takes its column window
    bool WindowShown = false; // a window ran on this block since it was prepared
    qint32 LastEditRow = 0;
    bool EditMode = false, RowFilledBusy = false, EnterDown = false;
    int VisibleRows = kVisibleRows;
    int UseCount = 0;
    int KeyColumn1 = 0, KeyColumn2 = 0;
    int ColumnCount = 0;
    int RowWidth = 0;
    int FirstEditColumn = 0;
    qint32 CurrentRecord = 0;
    QString SortCaption, SortCaption2;
    int AccessMode = 2;     // 1 file order, else key order
    QByteArray MarkBits;    // empty: no marking
    qint32 MarkCount = 0;
    quint32 SavedKeyCount = 0;
    bool KeyCountReplaced = false;
    bool FreshRun = false;  // the block was made for this run (no kept state)
    // While an export walks a browse in file order, records are read
    // through this window (ReadRecordForExport); none otherwise.
    base::TReadAhead* ReadAhead = nullptr;

    TBrowseColumn& Column(int n) { return Table[size_t(n - 1)]; }
    const TBrowseColumn& Column(int n) const { return Table[size_t(n - 1)]; }
    bool FileOrder() const { return !H.SOR; }
    bool Virtual() const { return bool(H.Procs.ReadRecordProc); }
};

// ---- Option texts ----------------------------------------------------------

// The value text of a key ("KEY=") in an option text: the key matches only
// at the start of the text or after a blank outside double quotes. A plain
// value ends at the next blank; a quoted one at the next double quote.
bool OptionValue(const QString& options, const QString& key, bool quoted, QString& value);
void ApplyHeaderOptions(TBrowseHeader& header, const QString& options);
void ApplyColumnOptions(TBrowseColumn& column, const QString& options);

// ---- Description -----------------------------------------------------------

void BrowseHeaderInit(std::unique_ptr<TBrowseHeader>& header, QByteArray* recordVar, const QString& options1,
                      const QString& options2, const QString& options3, base::TKeyedFile* key,
                      base::TDataFile* dataFile, const TBrowseProcs& procs);
void BrowseColumnsAlloc(std::vector<TBrowseColumn>& columns, int count);
// fieldOffset: the field's 1-based place in the record variable (0 none).
// A column number outside the table gives an error box and changes nothing.
bool BrowseColumnDefine(std::vector<TBrowseColumn>& columns, int n, const QString& options, int fieldOffset,
                        const base::TSearchTextHook& toText = {});

// ---- Entries ---------------------------------------------------------------

// Opens the browse modally; true when a record was chosen (recordNo and the
// record variable then hold it; both are unchanged otherwise).
bool BrowseShow(TBrowSource& source, bool modal, const QString& title, TBrowseHeader& header,
                std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo);
bool BrowseRun(QObject* menuItem, TBrowSource& source, bool modal, const QString& sectionName,
               const QString& fileSuffix, const QString& title, TBrowseHeader& header,
               std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo);
// With a layout file. A modeless run (modal false) returns once the window
// is shown; the header must then live until the window closes, which ends
// the browse itself.
bool BrowseRun(QObject* menuItem, TBrowSource& source, bool modal, const TBrowseLayout& layout,
               const QString& sectionName, const QString& fileSuffix, const QString& title, TBrowseHeader& header,
               std::vector<TBrowseColumn>& columns, int count, QByteArray* recordVar, qint32& recordNo);

// Prepares the working block of a run (steps of the driver before the
// window opens); false when the browse cannot run (an error was shown).
bool PrepareBrowse(TBrowseHeader& header, std::vector<TBrowseColumn>& columns, int count, qint32 startRecord,
                   const TBrowseLayout& layout = {});
void TakeChosenRecord(TBrowseWork& state, qint32& recordNo, QByteArray* recordVar);
void CloseBrowse(TBrowseHeader& header);
void FreeBrowseState(TBrowseHeader& header);

// The current browse (the engine's current browse state).
TBrowseWork* CurrentBrowse();
void MakeBrowseCurrent(TBrowseWork* state);

// ---- Operations on the current browse --------------------------------------

void FillRow(qint32 position0, int visibleRow);
void ScrollRows(int direction, int lineCount);
QString CellText(const TBrowseWork& state, int topRow, int row, int column0);
bool IsLabelLine(const TBrowseWork& state, int visibleRow);
quint32 RowToRecord(const TBrowseWork& state, qint32 row);
qint32 RecordToRow(const TBrowseWork& state, quint32 record);
bool BrowseReadRecord(TBrowseWork& state, qint32 row, QByteArray& buffer);
// Reads a record of the browsed file through the state's read-ahead window
// (a plain read when there is none); false when it cannot be read.
bool ReadRecordForExport(TBrowseWork& state, quint32 record, QByteArray& buffer);
int BrowseSearchMode(const TBrowseWork& state);
void BrowseCycleSearchColumn(TBrowseWork& state, char direction);
void LayoutColumns(TBrowseWork& state);
int NextVisibleColumn(const TBrowseWork& state, int n);

// Marks. Rows count from 1; mode 0 clears, bit 7 toggles, else sets.
bool SetRecordMark(QByteArray& bitmap, qint32 row, qint32& count, int mode);
bool RowMarked(const TBrowseWork& state, qint32 row);
void AllocMarkBitmap(TBrowseWork& state);
bool MarksAllowed(const TBrowseWork& state);
void MirrorMarks(TBrowseWork& state);
void ConvertMarks(TBrowseWork& state, bool toKeyOrder);
QString MarkedCountText(const TBrowseWork& state);

// Marks (or with onlyMarked unmarks) the rows holding the find text; with
// a replacement writes it over the first occurrence in marked rows (all rows
// when none is marked), each record locked, read again and compared first.
// allColumns: -1 asks the operator.
bool BrowseMarkByText(bool onlyMarked, const QString& replacement, int allColumns = -1);
bool BrowseReplaceText();
QString KeyColumnNames(const TBrowseWork& state);
QString SortOrderText(const TBrowseWork& state);

void MoveBrowseColumn(TBrowseWork& state, int from, int to);
// Puts each column at the place its identifier names; identifiers that are
// not a permutation of 1..count leave the order unchanged (false).
bool BrowseReorderColumns(std::vector<TBrowseColumn>& columns);
bool IsColumnPermutation(const std::vector<int>& ids);
void ResetBrowseLayout(TBrowseWork& state);
int BrowseFindColumnById(const TBrowseWork& state, int id);

// Moves a row off label rows (rows whose record gives a RecordTextProc
// text), backwards when back is set, wrapping around; gives up after three
// wraps.
void SkipLabelRows(TBrowseWork& state, qint32& row, bool back);

// A six-character date field as the eight-character date text.
void DateColumnText(const QByteArray& data, int length, bool leftAlign, QByteArray& text);
void ApplyDateColumns(TBrowseWork& state, int visibleRow);

// Writes one field of a row's record: locks the record, reads it again,
// checks that the field still holds `before` and writes `after`. Returns 0
// when written, 1 when another station changed the field (nothing written),
// 2 when the record could not be locked or read.
int WriteFieldChecked(TBrowseWork& state, qint32 row, int column, const QByteArray& before, const QByteArray& after,
                      QByteArray* current = nullptr);

} // namespace browse
