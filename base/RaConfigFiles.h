// The configuration's two record files, "config.txt" and "configp.txt", in
// the program folder. They say where the programs work and what they are,
// so only the installation's own are used: a regular file of root or of the
// programs' owner that neither the group nor others may write, with one
// name (platform::OpenProgramsFile), read once through the very file judged.
// Any other file at their names (a member may add names in the program
// folder while they are missing) is not the installation's: nothing is
// taken from it. They are written only as a new file that this process made
// under a fresh name beside them and renamed over the name, never through
// an entry that stood there, so they belong to whoever wrote them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace base {

// More than any configuration record file holds.
constexpr qint64 ConfigFileMaxBytes = 1024 * 1024;
// The group reads them; only their owner writes them.
constexpr unsigned ConfigFileMode = 0640;

enum class TConfigRead { Read, Missing, Foreign, Failed };

struct TConfigFile {
    TConfigRead result = TConfigRead::Missing;
    QByteArray bytes;  // Read: what the file holds
    QString path;      // the file, for messages
    QString owner;     // Foreign: the user it belongs to (a name, else the number)
    QString reason;    // Foreign, Failed: why, in Czech
    int code = 0;      // Failed: the result code
};

// Judges the file of the name (through the path layer) and reads it.
TConfigFile ReadConfigFile(const QString& name);

// The Czech line that names a file that is not the installation's, its
// owner and why.
QString ForeignConfigText(const TConfigFile& file);

// The records of a record file's bytes: whole records of the length, each
// ending in CR LF, plain or scrambled by the data engine's file scrambler
// (*scrambled tells which). False when the bytes are no such file; no bytes
// are no records.
bool RecordsOfBytes(const QByteArray& bytes, int length, QList<QByteArray>& records, bool* scrambled = nullptr);

// The file's bytes of the records, scrambled when asked.
QByteArray BytesOfRecords(const QList<QByteArray>& records, bool scrambled);

// Record 1 of "config.txt" from its bytes; the 233-byte record of an older
// file comes widened as the configuration's conversion widens it. False
// when the bytes hold no configuration record.
bool ConfigRecordOfBytes(const QByteArray& bytes, QByteArray& record, bool* scrambled = nullptr);

// A configuration record of the older length (233 bytes) at the length of
// today's, its folder fields widened from 30 characters to 60.
QByteArray WidenedConfigRecord(const QByteArray& oldRecord);

// Writes the file of the name (through the path layer) anew with the bytes
// and ConfigFileMode, replacing whatever entry stands at the name; the old
// file stays until the new one is complete. 0 or the result code.
int WriteConfigFile(const QString& name, const QByteArray& bytes);

} // namespace base
