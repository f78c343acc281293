// Record files: fixed-length records ending in CR LF, numbered from 1,
// without a header, shared between stations. Opening detects the record
// length from the first three record ends and scrambled contents; reading and
// writing by record number waits for records locked by other stations and
// applies the file's scrambling and code-page conversion.
#pragma once

#include "base/RaCodePage.h"
#include "base/RaMemory.h"

#include "platform/RFile.h"

#include <QByteArray>
#include <QString>

namespace base {

// Engine state kept with every open file, cleared when a file is assigned.
struct TDataFileState {
    quint16 HeadRecLen = 0; // record length in headered mode
    qint16 Headered = 0;    // non-zero: a header of HeadLen bytes precedes the records
    quint16 HeadLen = 0;
    quint8 Flags = 0;       // bit 0 scrambled, bit 1 a record lock is held
    TCodePageConversion CodePage = 0;
};
constexpr quint8 kFlagScrambled = 0x01;
constexpr quint8 kFlagLocked = 0x02;

// Result of the length detection.
struct TDataFileInfo {
    quint16 length = 0;
    quint32 count = 0;
    quint8 scrambled = 0;
};

// A record-file variable: the name, the record size it is opened with and the
// open handle.
class TDataFile
{
public:
    QString Name;
    quint32 RecSize = 128;
    TDataFileState State;

    void Assign(const QString& name);
    // Opens the existing file (process-wide file mode) with the record size.
    int Reset(quint32 recordSize);
    // Creates the file empty (or empties it) with the record size.
    int Rewrite(quint32 recordSize);
    void Close();
    bool IsOpen() const { return m_handle.IsOpen(); }
    platform::TFileHandle& Handle() { return m_handle; }

    // Raw transfers of whole records of RecSize at a 0-based record index.
    int ReadBlocks(qint64 index, qint64 count, char* buffer, qint64* recordsRead);
    int WriteBlocks(qint64 index, qint64 count, const char* buffer, qint64* recordsWritten);
    int SizeInRecords(qint64* records) const;

private:
    platform::TFileHandle m_handle;
};

// The run time's file-open mode used by every open of record files: shared
// reading and writing unless changed.
struct TFileMode {
    platform::TAccess access = platform::TAccess::ReadWrite;
    platform::TShare share = platform::TShare::DenyNone;
};
extern TFileMode FileMode;

// Sets the run time's file-open mode for its lifetime.
class TFileModeGuard
{
public:
    explicit TFileModeGuard(TFileMode mode) : m_saved(FileMode) { FileMode = mode; }
    ~TFileModeGuard() { FileMode = m_saved; }
    TFileModeGuard(const TFileModeGuard&) = delete;
    TFileModeGuard& operator=(const TFileModeGuard&) = delete;

private:
    TFileMode m_saved;
};

// The length detection of the opening, also for bytes read by other means.
// The positions (from 1) of the first three record ends (CR LF) of a file,
// walked block after block.
struct TRecordEnds {
    qint64 p[3] = {0, 0, 0};
    int found = 0;
    qint64 position = 0; // bytes walked so far
    char previous = 0;
    // Walks the next bytes of the file, up to the third record end.
    void Walk(const char* data, qint64 count);
};
// A file of the size whose whole blocks of the block size were walked, its
// last byte given: a record file (length and count in info; an empty file
// takes the preset length), no record file (info zero), or records of the
// length found that the size does not hold whole (Torn: another station's
// append may be half written). Whole records, or whole records and one
// closing byte 26 (Ctrl-Z); records of CR LF alone only with that byte.
enum class TRecordJudgement { RecordFile, NotRecordFile, Torn };
TRecordJudgement JudgeRecordLength(const TRecordEnds& ends, qint64 size, qint64 blockSize, char lastByte,
                                   quint32 presetLength, TDataFileInfo& info);
// The judgement of TxInit over a file of these (plain) bytes, as it walks
// them with a block of the file's size (at most 65,535 bytes); true when
// they are a record file.
bool RecordLengthOfBytes(const QByteArray& bytes, quint32 presetLength, TDataFileInfo& info);

// While it lives, this thread's openings of record files do not wait for
// a file that another program or station holds (the engine's wait for a
// reserved file, in steps until the operator stops it): the file in use is
// raised at once (EInOutError, code 32; base::IsFileInUse) after the short
// wait for a lease. For the programs' own files read at the start and
// around every command (the help lines, the station file), which a file in
// use must neither hold up nor end.
class TInUseRaises
{
public:
    TInUseRaises();
    ~TInUseRaises();
    TInUseRaises(const TInUseRaises&) = delete;
    TInUseRaises& operator=(const TInUseRaises&) = delete;

private:
    bool m_before;
};

// Opening. A file another station holds is waited for in steps with a
// panel (WaitForReservedFile); when the operator stops waiting, the file in
// use is raised (EInOutError, code 32), which never ends the program.
void TxInit(TDataFile& file, const QString& name, TDataFileInfo& info, int& mode);
void TxOpenEx(TDataFile& file, const QString& name, TDataFileInfo& info, int& mode);
void TxOpen(TDataFile& file, const QString& name, TDataFileInfo& info);
void Ofil_(TDataFile& file, const QString& name, quint16 recordLength, bool create, quint32& count);
void OpenDataFile(TDataFile& file, const QString& name, quint16 recordLength, quint32& count);
void OpenDataFileCreate(TDataFile& file, const QString& name, quint16 recordLength, quint32& count);

quint32 RecordCount(TDataFile& file);
qint64 SafeFileSize(TDataFile& file);
// The open file's size in records of its record size; raises EInOutError on failure.
qint64 FileSizeChecked(TDataFile& file);
QString FileRecName(const TDataFile& file);
QString ShortFileName(const QString& name, int limit = 50);

// One wait step for a reserved file or a locked record; true: try again.
bool WaitForReservedFile(int& panel, quint16& counter, const QString& line1, const QString& line2);

// Reading and writing by record number (from 1; 0 does nothing).
void Rrecsfil(TDataFile& file, quint32 record, quint32 count, char* buffer, quint32& recordsRead);
void ReadRecord(TDataFile& file, quint32 record, char* buffer);
// Reads up to `count` records at once without waiting: false when a record
// among them is locked by another station or the read fails (read them one
// by one then, with the waits and messages of Rrecsfil); a headered file is
// never read this way. At the end of the file fewer records are read.
bool ReadRecordsNoWait(TDataFile& file, quint32 record, quint32 count, char* buffer, quint32& recordsRead);
void WriteRecord(TDataFile& file, quint32 record, const char* buffer);
// Adds the record after the last one and returns its number. The new
// record's bytes are locked and the records counted again under the lock, so
// stations appending at the same time never write over each other.
quint32 AppendRecord(TDataFile& file, const char* buffer);
void SeekHeadered(TDataFile& file, quint32 index, qint64& offset);
enum TLockKind { LockKindRead = 1, LockKindWrite = 2, LockKindKey = 3 };
void WaitForLockedRecord(int& panel, quint16& counter, TDataFile& file, int kind, quint32 record);
// Locks the record's bytes against other handles, waiting while another
// station holds them (the wait of a locked record); true when it holds the
// lock, false when the lock cannot be had (file not open, no such record).
[[nodiscard]] bool LockRecord(TDataFile& file, quint32 record, quint32 recordLength);
void UnlockRecord(TDataFile& file, quint32 record, quint32 recordLength);

// The read-ahead window of one sequential pass.
extern bool ReadAheadEnabled;
struct TReadAhead {
    TEngineBlock buffer;
    quint32 first = 0;
    quint32 last = 0;
};
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
void AllocReadAhead(TReadAhead& window, quint32 recordLength);
void FreeReadAhead(TReadAhead& window);
void ReadRecordCached(TDataFile& file, quint32 record, char* destination, TReadAhead& window);
void ReadRecordCachedBack(TDataFile& file, quint32 record, char* destination, TReadAhead& window);

} // namespace base
