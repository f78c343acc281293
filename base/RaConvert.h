// Lengthening the records of an existing record file in place, with a dated
// backup beside it, and moving a finished file onto its final name. A file is
// never left missing or half written: the new contents go to a temporary file
// in the target's own folder, which then replaces the target by one rename.
#pragma once

#include "base/RaRecFile.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace base {

// Reshapes one converted record (newLength bytes, already filled); false
// drops the record from the converted file. Record numbers count from 1.
using TConvertCallback =
    std::function<bool(char* record, quint16 oldLength, quint16 newLength, quint32 recordNumber)>;

// Lengthens every record to newLength, inserting the blanks in front of the
// old record's byte insertAt (1-based; 0 or beyond the data: in front of the
// CR LF). False when the file is missing, already as long or longer, empty,
// held by another opener, or its backup could not be made; the file is then
// untouched. The file is held against writers from the backup to the
// replacement, and the converted file keeps the old file's time stamp.
bool ConvertRecordLength(const QString& name, quint16 newLength, quint16 insertAt, const TConvertCallback& callback,
                         bool checkDisk, bool showProgress);
bool ConvertRecordFile(const QString& name, quint16 newLength, quint16 insertAt, const TConvertCallback& callback,
                       bool checkDisk);
bool WidenRecordFile(const QString& name, quint16 newLength, quint16 insertAt);

// One record of the conversion: the old record's bytes with the blanks
// inserted and CR LF at the end. insertAt as for ConvertRecordLength.
void BuildLongerRecord(const char* oldRecord, quint16 oldLength, char* newRecord, quint16 newLength,
                       quint16 insertAt);

// "<folder>ZALOHA/<packed file date as 9 hex digits>.BAK/" for a full path.
QString BackupFolderFor(const QString& fullPath, const QDateTime& when);
// The packed 32-bit date and time of the file system's directory entries
// (two-second steps from 1980).
quint32 PackedFileDate(const QDateTime& when);

// Copies the file into its backup folder, adding ".001", ".002" ... when
// that folder already holds a copy. No copy is made of a file whose backup
// folder lies in excludedFolder. True when the copy was made or none was
// wanted; false when the folder or the copy failed.
bool BackupBeforeConversion(const QString& name, bool showPanel, const QString& excludedFolder);
bool BackupBeforeConversion(const QString& name, bool showPanel, const QString& excludedFolder,
                            const QDateTime& when);

// Gives the closed file f the new name. Without replace an existing new name
// raises ERalunError (code 32) before anything changes; with replace the
// file g is closed, and erased when it is another file than the new name.
// Across file systems the contents are copied into a temporary file beside
// the new name, which then takes the name; f is erased only after that.
// Failures raise EInOutError. Afterwards f carries the new name.
void Era_renam(TDataFile& f, TDataFile& g, const QString& newName, bool replace);
void RenameToNew(TDataFile& f, const QString& newName);

// Widens the 30-character field at position q (1-based) of a record of
// length R to 60 characters: what follows the field moves 30 places on,
// 30 blanks follow its text, and the record's last three bytes stay.
void WidenField30(char* record, quint16 recordLength, quint16 position);

} // namespace base
