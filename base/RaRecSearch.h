// The record browser's search: finds the next record, key entry or row whose
// field begins with (or holds) a text, case-insensitively, forwards or
// backwards with wrap-around, under a wait panel that Esc ends. Also the
// in-memory sort of fixed-length records.
#pragma once

#include "base/RaBrowseState.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace base {

// What is read for each position: 1 records by record number, 2 records
// through the current key, 3 rows of the browser's row-fetch hook; any other
// value the current key's entry bytes (12 from part 1, 22 from part 2, above
// 100 from position SearchMode - 99, else from SearchFieldPos).
extern quint16 SearchMode;
extern quint16 SearchFieldPos;   // 1-based start of the compared field
extern quint8 SearchAllColumns;  // 1: try every browser column (cleared after each search)
extern TSearchTextHook SearchTextHook;
using TSearchRecordHook = std::function<quint32(qint32 position)>;
extern TSearchRecordHook SearchRecordHook; // mode 2: the record number of a position
extern qint32 SearchPosition;               // the position being tested
extern quint16 SearchPanelThreshold;        // a longer search shows a wait panel

// Searches from start for the text (code page 1250 bytes); returns the
// position found, 0 when none or when Esc ended the search.
qint32 SearchText(qint32 start, const QByteArray& text);

// Sorts count records of recordLength bytes in place in ascending byte order
// (the national collation when requested); records above 200 bytes end the
// program.
void Sorarr(char* records, quint16 recordLength, quint32 count);

} // namespace base
