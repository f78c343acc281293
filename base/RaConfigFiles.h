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

#include "platform/RFile.h"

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
    bool mayReplace = false; // Read: the file is this user's, or root reads it

    // Failed only because another program or station holds it just now.
    bool InUse() const { return result == TConfigRead::Failed && code == platform::ErrSharingViolation; }
};

// Judges the file of the name (through the path layer) and reads it.
TConfigFile ReadConfigFile(const QString& name);

// Any file that says what the programs run, open or where they work (the
// menus, the maker's addresses "vyrobce.ini", the configuration) judged and
// read as the configuration is: the very file the name resolves to, whatever
// the case of its name, so that another user's file at a case variant of a
// missing name is refused, never taken for it, nor passed over for another;
// at most limit bytes (a larger file: Failed). The path is named in full.
TConfigFile ReadProgramsFile(const QString& name, qint64 limit);

// The Czech line that names a file of the programs (not the configuration)
// that is not the installation's: what it says (what), its owner and why.
QString ForeignProgramsFileText(const TConfigFile& file, const QString& what);
// What the administrator does about it, in Czech.
QString ForeignProgramsFileAdvice();

// The Czech line that names a file that is not the installation's, its
// owner and why.
QString ForeignConfigText(const TConfigFile& file);
// The Czech line that names a file of the installation's that holds no
// whole records of its record length.
QString DamagedConfigText(const TConfigFile& file);
// The name of the user who installed the programs (platform::ProgramsOwner),
// else the number.
QString ProgramsOwnerName();

// The records of a record file's bytes, as the data engine's opening finds
// them (base::RecordLengthOfBytes): whole records of one length, each ending
// in CR LF, maybe followed by one byte 26 (Ctrl-Z), plain or scrambled by
// the engine's file scrambler over the file's positions (*scrambled tells
// which). False when the bytes are no such file; no bytes are no records.
bool AnyRecordsOfBytes(const QByteArray& bytes, QList<QByteArray>& records, bool* scrambled = nullptr);
// The same, when the records are of the length; false when they are of
// another.
bool RecordsOfBytes(const QByteArray& bytes, int length, QList<QByteArray>& records, bool* scrambled = nullptr);

// The file's bytes of the records, scrambled when asked.
QByteArray BytesOfRecords(const QList<QByteArray>& records, bool scrambled);

// The records of "config.txt" from its bytes at the length of today's
// record: shorter records (an older file) come widened as the
// configuration's conversion widens them (*widened tells). False when the
// bytes hold no configuration record: no record file, no record, or longer
// records.
bool ConfigRecordsOfBytes(const QByteArray& bytes, QList<QByteArray>& records, bool* scrambled = nullptr,
                          bool* widened = nullptr);
// Its record 1.
bool ConfigRecordOfBytes(const QByteArray& bytes, QByteArray& record, bool* scrambled = nullptr);

// A shorter configuration record at the length of today's: blanks before its
// CR LF, and in the older layout (at most 233 bytes) its folder fields
// widened from 30 characters to 60.
QByteArray WidenedConfigRecord(const QByteArray& oldRecord);

// Writes the file of the name (through the path layer) anew with the bytes
// and ConfigFileMode, replacing whatever entry stands at the name; the old
// file stays until the new one is complete. 0 or the result code.
int WriteConfigFile(const QString& name, const QByteArray& bytes);

} // namespace base
