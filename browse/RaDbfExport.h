// The browse export into a dBase III table: the header, the field
// descriptors and the records are built byte by byte from what the browse
// shows, and the file is written aside and renamed over the target.
#pragma once

#include "base/RaCodePage.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace browse {

struct TBrowseWork;
class TBrowForm;

struct TDbfField {
    QString Caption;
    char Type = 'C';        // 'C' text, 'D' date, 'N' number
    quint8 Length = 0;      // the display length
    quint8 Decimals = 0;
    quint16 RowPos = 0;     // 1-based place of the text in the row line
};

// 'C', 'D' or 'N' for a column's kind and decimals.
char DbfFieldType(int tp, int decimals);
// The 32-byte header with the record count; the date is the day of the export.
QByteArray DbfHeader(const std::vector<TDbfField>& fields, quint32 records, const QDate& today);
// One 32-byte field descriptor; the name through the conversion, blanks as "_".
QByteArray DbfFieldDescriptor(const TDbfField& field, base::TCodePageConversion conversion);
// A shown date "dd.mm.yy" as "yyyymmdd" (years below 35 are 20yy); blanks stay.
QByteArray DbfDateText(const QByteArray& shown);
// One record from a row line already converted: a blank, then each field.
QByteArray DbfRecord(const QByteArray& rowLine, const std::vector<TDbfField>& fields);

// The export of a running browse. An empty file name asks for it and for the
// conversion. False when cancelled or when the file could not be written (a
// box then says why; the old file stays as it was).
bool ExportBrowseToDbf(const QString& fileName, TBrowseWork& browse, base::TCodePageConversion codePage,
                       bool chooseFields, bool offer);
// The export of a running browse into a DBF table or, with spreadsheet, into
// a workbook through the spreadsheet writer (the file's extension chooses
// its format there). An empty file name asks for it (and, for DBF, for the
// conversion). False when cancelled, refused or not written (a box then
// says why).
bool ExportBrowse(const QString& fileName, TBrowseWork& browse, base::TCodePageConversion codePage, bool chooseFields,
                  bool offer, bool spreadsheet);
bool ExportBrowseToXlsx(const QString& fileName, TBrowseWork& browse, bool chooseFields, bool offer);
// The browse window's Database button and Ctrl+D, and its Excel button.
void InstallDbfExportHook();

} // namespace browse
