// File handles with the result codes of the Windows file functions, share
// modes and byte-range locks. Share modes and locks are emulated with
// open-file-description locks, so they hold between processes and between two
// handles of one process; every read and write respects the locks of others.
#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <vector>

namespace platform {

// Result codes the engine compares with.
enum TWinError : int {
    ErrOk = 0,
    ErrInvalidFunction = 1,
    ErrFileNotFound = 2,
    ErrPathNotFound = 3,
    ErrTooManyOpenFiles = 4,
    ErrAccessDenied = 5,
    ErrInvalidHandle = 6,
    ErrNotEnoughMemory = 8,
    ErrInvalidData = 13,
    ErrWriteProtect = 19,
    ErrReadFault = 30,
    ErrGenFailure = 31,
    ErrSharingViolation = 32,
    ErrLockViolation = 33,
    ErrHandleEof = 38,
    ErrFileExists = 80,
    ErrInvalidParameter = 87,
    ErrDiskFull = 112,
    ErrFilenameTooLong = 206,
    ErrFileTooLarge = 223,
    // a pipe, a device or a folder where a plain file is read or written (RLinkRule)
    ErrNotPlainFile = 222,
    ErrAlreadyExists = 183,
    // a link on the way that another user placed, not followed (RLinkRule)
    ErrForeignLink = 1921,
};

int WinErrorFromErrno(int error);

// The system's error number of the last file call of this thread: set where
// a call fails, 0 after a call that succeeded (never a stale errno).
int LastOsError();
void SetLastOsError(int error);

// The system's message text for a result code (Czech).
QString SystemErrorText(int code);

enum class TAccess { Read, Write, ReadWrite };
enum class TShare { DenyNone, DenyWrite, DenyRead, Exclusive };
enum class TCreation { OpenExisting, CreateAlways, OpenAlways, CreateNew };

class TFileHandle
{
public:
    TFileHandle() = default;
    ~TFileHandle();
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    // The path goes through the path layer; a file it makes is made with the
    // mode (under the creation mask). A file that another process holds by
    // a lease and does not give back within about a second is refused (32),
    // never waited for longer. Returns a result code.
    int Open(const QString& path, TAccess access, TShare share, TCreation creation, mode_t mode = 0666);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    TAccess Access() const { return m_access; }
    // The open file's descriptor (-1 when closed), for what the system does
    // to the file itself (its mode), never for transfers.
    int Descriptor() const { return m_fd; }

    // Reads up to n bytes at offset; *got is what was read (less at the end
    // of the file). A range locked by another handle gives 33.
    int ReadAt(qint64 offset, void* buffer, qint64 n, qint64* got);
    // A write that fails part way (a full disk, the file-size limit) leaves
    // the file no longer than it was: a torn record is cut off.
    int WriteAt(qint64 offset, const void* buffer, qint64 n, qint64* written);
    int Size(qint64* size) const;
    int Truncate(qint64 size);
    int Flush();

    // A file that no other program reads or writes (the engine's swap
    // files): its transfers take no range locks against other handles.
    void SetPrivate(bool isPrivate) { m_private = isPrivate; }

    // Exclusive lock of a byte range, no waiting: 0 or 33.
    int LockRange(qint64 offset, qint64 length);
    int UnlockRange(qint64 offset, qint64 length);

private:
    struct TRange {
        qint64 from;
        qint64 to; // one past the end
    };
    // Holds the parts of the range this handle has not locked itself for the
    // time of one transfer: 0, or 33 when another handle holds a lock there.
    int HoldForTransfer(qint64 offset, qint64 length, bool forWrite, std::vector<TRange>& held);
    void ReleaseTransfer(const std::vector<TRange>& held);
    int TakeShareLocks(TAccess access, TShare share);

    int m_fd = -1;
    QString m_path;
    TAccess m_access = TAccess::Read;
    std::vector<TRange> m_ownLocks; // ranges locked by LockRange, kept merged
    bool m_private = false;
};

// Small helpers through the path layer; what they change or remove, they
// reach by the link rule (RLinkRule), as the opens for writing do.
bool PathExists(const QString& path);
bool IsFolder(const QString& path);
int DeletePath(const QString& path);                            // result code
int RenamePath(const QString& from, const QString& to);         // replaces the target
int MakeFolder(const QString& path, bool withParents = true);   // result code
qint64 FileSize64(const QString& path);                         // -1 when missing

} // namespace platform
