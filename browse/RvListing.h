// Column descriptions of text listings: while a listing is written, its
// writer marks data rows and merged caption rows with invisible markers;
// when the file closes, a descriptor block with the columns and the row
// flags is appended to the listing or saved beside it (".hdx"). The viewer
// reads the descriptor back for the spreadsheet export.
#pragma once

#include "base/RaBrowseState.h"

#include "browse/RvColumns.h"

#include "base/RaTextFile.h"

#include <QByteArray>
#include <QString>

namespace browse {

// The program-wide switch of every spreadsheet export (the Excel buttons and
// keys of the browse window and the viewer, and the listing capture) is the
// browse state's one. Off.
using base::SpreadsheetExportEnabled;

// The flag of a captured text file in its device flags byte.
constexpr quint8 DevListingCapture = 0x20;

// "{" 1 2 3 "XLSLine" 3 2 1 "}" and "{" 1 2 3 "XLSMergeColumns" 3 2 1 "}".
QByteArray ExportRowMarker();
QByteArray MergedRowMarker();

// Attaches the capture to a text file open for writing. Nothing happens with
// the switch off, without columns, for a file another device user holds
// (flags 0x01, 0x10) or that is captured already, for a port, or for fewer
// than one line per record.
void AttachListingCapture(base::TTextFile& file, const QString& title, const QString& sheetName, qint32 maxRows,
                          bool landscape, const QString& footer, const QString& notes, const TRvColumns& columns,
                          qint32 linesPerRecord, QChar separator, QChar thousandsKind, bool appendToFile);
void AttachListingCaptureFrom(base::TTextFile& file, bool appendToFile, const TRvExcelFile& record);
bool IsListingCaptured(const base::TTextFile& file);

// Marks the line about to be written as a data row (and a merged caption
// row when merged). Nothing on a file without capture.
void MarkListingLine(base::TTextFile& file, bool merged);
// MarkListingLine for a copy of line n of a listing with the given rows.
void MarkListingLineFromRows(base::TTextFile& file, const TRvRows& rows, qint32 n);

// The descriptor block of a record (its columns, rows and line count) for a
// listing of textSize bytes in front of it (0 for a separate file).
QByteArray BuildListingDescriptor(const TRvExcelFile& record, qint64 textSize);
// Reads a whole block; false for anything that does not check out (magic,
// CRC, size, version, record sizes, counts against the bytes present).
bool ParseListingDescriptor(QByteArrayView block, TRvExcelFile& record);

// The text a viewer shows: its bytes and its line count. Lines end at LF
// (a CR before it belongs to the line end); a last line without an end
// counts, an end at the very end starts no further line.
qint32 CountTextLines(QByteArrayView text);

// Reads the descriptor of a listing into the record. With the shown text,
// an appended block is cut off the text, and the descriptor holds only when
// its line count equals the text's; on a refusal the text is cut before the
// block's opening magic. Without a text, the separate file is read.
bool ReadTextFileForExport(const QString& fileName, QByteArray* shownText, TRvExcelFile& record);

// The name with the extension ".hdx".
QString DescriptorFileName(const QString& fileName);

} // namespace browse
