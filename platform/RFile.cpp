/*
 * Gives the program file handles with the behaviour of another platform's files: sharing modes,
 * byte-range locks, numeric error codes and a per-thread last error, built on Linux
 * open-file-description locks. TFileHandle::Open resolves the path, opens only a regular file
 * through the link rule, then takes share marks on four bytes far past any data. ReadAt and
 * WriteAt briefly lock the range they move, skipping ranges the handle already holds through
 * LockRange. Results travel as the Err codes, and Done or FromErrno also record the errno behind
 * them. The free functions resolve paths the same way and act on the entry itself.
 */
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Share modes live on four bytes far beyond any data: an opener holds a read
// lock on the byte of each access it has and of each access it denies.
static constexpr off_t kShareBase = 0x7FFFFFFFFFFF0000LL;
// Each mark is one byte, so the four sit in the range kShareBase to kShareBase + 4, which a
// refused open unlocks in one call.
static constexpr off_t kHasRead = kShareBase + 0;
static constexpr off_t kHasWrite = kShareBase + 1;
static constexpr off_t kDeniesRead = kShareBase + 2;
static constexpr off_t kDeniesWrite = kShareBase + 3;

// Maps an errno value to the program's error code; EIO and any errno not listed both become
// ErrGenFailure.
int WinErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ErrOk;
    case ENOENT: return ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return ErrAccessDenied;
    case EROFS: return ErrWriteProtect;
    case EMFILE:
    case ENFILE: return ErrTooManyOpenFiles;
    case EBADF: return ErrInvalidHandle;
    case ENOMEM: return ErrNotEnoughMemory;
    case EEXIST: return ErrFileExists;
    case ENOSPC:
    case EDQUOT: return ErrDiskFull;
    case EFBIG: return ErrFileTooLarge;
    case ENAMETOOLONG: return ErrFilenameTooLong;
    case EINVAL: return ErrInvalidParameter;
    // an open refused for another process's lease that was not given back
    // within the opens' short bound (RLinkRule); a locked range has its own
    // code where it is met
    case EAGAIN: return ErrSharingViolation;
    case EIO: return ErrGenFailure;
    case ELOOP: return ErrForeignLink; // every write opens with O_NOFOLLOW and walks by the link rule
    default: return ErrGenFailure;
    }
}

// Gives the user-facing text for an error code; an unknown code gets a generic message carrying
// its number.
QString SystemErrorText(int code)
{
    switch (code) {
    case ErrOk: return QStringLiteral("Operace byla úspěšně dokončena.");
    case ErrInvalidFunction: return QStringLiteral("Nesprávná funkce.");
    case ErrFileNotFound: return QStringLiteral("Systém nemůže nalézt uvedený soubor.");
    case ErrPathNotFound: return QStringLiteral("Systém nemůže nalézt uvedenou cestu.");
    case ErrTooManyOpenFiles: return QStringLiteral("Systém nemůže otevřít soubor.");
    case ErrAccessDenied: return QStringLiteral("Přístup byl odepřen.");
    case ErrInvalidHandle: return QStringLiteral("Neplatný popisovač.");
    case ErrNotEnoughMemory: return QStringLiteral("Nedostatek paměti pro zpracování tohoto příkazu.");
    case ErrInvalidData: return QStringLiteral("Data jsou neplatná.");
    case ErrWriteProtect: return QStringLiteral("Médium je chráněno proti zápisu.");
    case ErrSharingViolation:
        return QStringLiteral("Proces nemá přístup k souboru, neboť jej právě využívá jiný proces.");
    case ErrLockViolation:
        return QStringLiteral("Proces nemá přístup k souboru, protože jiný proces uzamknul jeho část.");
    case ErrHandleEof: return QStringLiteral("Byl dosažen konec souboru.");
    case ErrFileExists: return QStringLiteral("Soubor existuje.");
    case ErrInvalidParameter: return QStringLiteral("Parametr není správný.");
    case ErrDiskFull: return QStringLiteral("Na disku není dostatek místa.");
    case ErrFilenameTooLong: return QStringLiteral("Název souboru nebo přípony je příliš dlouhý.");
    case ErrFileTooLarge: return QStringLiteral("Velikost souboru překračuje povolený limit a soubor nelze uložit.");
    case ErrNotPlainFile: return QStringLiteral("Nejde o obyčejný soubor (je to složka, roura nebo zařízení).");
    case ErrForeignLink:
        return QStringLiteral("Cesta k souboru vede přes odkaz, který umístil jiný uživatel. Program takový odkaz "
                              "nenásleduje: nic přes něj nečte ani nezapisuje.");
    default: return QStringLiteral("Chyba systému %1.").arg(code);
    }
}

// Non-blocking: F_OFD_SETLK fails at once on a conflict instead of waiting. Because the lock
// belongs to the open file description and not the process, two handles in this same process
// conflict with each other.
static int SetLock(int fd, short type, off_t start, off_t len)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    return fcntl(fd, F_OFD_SETLK, &fl);
}

// True when another open file description holds a lock that conflicts with
// a lock of the given type on the range.
static bool Conflicts(int fd, short type, off_t start, off_t len)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    // A failed query counts as no conflict.
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    // F_OFD_GETLK leaves l_type as F_UNLCK only when no other description's lock would block the
    // tested one. Locks of this same description are never reported.
    return fl.l_type != F_UNLCK;
}

// Per thread, so one thread's failure never overwrites the code another thread is about to read.
static thread_local int t_lastOsError = 0;

int LastOsError()
{
    return t_lastOsError;
}

void SetLastOsError(int error)
{
    t_lastOsError = error;
}

// A result code that came from the system call just made.
static int Done(int result, int error = 0)
{
    // On success the stored errno is reset to 0; on failure it keeps the errno passed in.
    t_lastOsError = result == ErrOk ? 0 : error;
    return result;
}

static int FromErrno(int error)
{
    t_lastOsError = error;
    return WinErrorFromErrno(error);
}

TFileHandle::~TFileHandle()
{
    // Closing the descriptor drops every lock on it, share marks included.
    Close();
}

// The marks are taken before the others' marks are looked at: of two opens
// racing each other, at least the later one sees the earlier one's marks.
int TFileHandle::TakeShareLocks(TAccess access, TShare share)
{
    const bool reads = access != TAccess::Write;
    const bool writes = access != TAccess::Read;
    const bool deniesRead = share == TShare::DenyRead || share == TShare::Exclusive;
    const bool deniesWrite = share == TShare::DenyWrite || share == TShare::Exclusive;
    // Every mark is a shared read lock, so marks never block each other; they are only found by
    // the write-lock test below. For example, handle A opens Read with DenyWrite and holds
    // kHasRead and kDeniesWrite. Handle B then opens Write, takes kHasWrite, and finds A's lock on
    // kDeniesWrite, so B is refused.
    const struct { bool take; off_t at; } marks[] = {
        {reads, kHasRead}, {writes, kHasWrite}, {deniesRead, kDeniesRead}, {deniesWrite, kDeniesWrite}};
    bool refused = false;
    for (const auto& m : marks)
        if (m.take && SetLock(m_fd, F_RDLCK, m.at, 1) != 0)
            refused = true;
    // what we do must not be denied by others, what we deny must not be done by others
    refused = refused || (reads && Conflicts(m_fd, F_WRLCK, kDeniesRead, 1))
              || (writes && Conflicts(m_fd, F_WRLCK, kDeniesWrite, 1))
              || (deniesRead && Conflicts(m_fd, F_WRLCK, kHasRead, 1))
              || (deniesWrite && Conflicts(m_fd, F_WRLCK, kHasWrite, 1));
    // Any one failure, either taking a mark or finding a conflict, releases all of this handle's
    // marks so that none is left behind.
    if (refused) {
        SetLock(m_fd, F_UNLCK, kShareBase, 4);
        return ErrSharingViolation;
    }
    return ErrOk;
}

int TFileHandle::Open(const QString& path, TAccess access, TShare share, TCreation creation, mode_t mode)
{
    // Reopening an open handle first drops its old descriptor and locks.
    Close();
    const QString resolved = ResolvePath(path);
    // An empty result from ResolvePath is treated as an unreachable path.
    if (resolved.isEmpty())
        return Done(ErrPathNotFound, ENOENT);
    int flags = O_CLOEXEC | O_RDWR; // read access is needed for the share marks of every opener
    if (access == TAccess::Read)
        flags = O_CLOEXEC | O_RDONLY;
    switch (creation) {
    case TCreation::OpenExisting: break;
    case TCreation::CreateAlways: flags |= O_CREAT; break;
    // OpenAlways differs from CreateAlways only in that it never truncates below.
    case TCreation::OpenAlways: flags |= O_CREAT; break;
    case TCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
    }
    // what is read or written is reached by the link rule, and only a
    // regular file is opened: never a pipe or a device a member placed
    int fd = OpenRegularFileByRule(resolved, flags, mode);
    // When read-write is refused with EACCES on a write-only request, the open is retried
    // write-only.
    if (fd < 0 && errno == EACCES && access == TAccess::Write) {
        flags = (flags & ~O_RDWR) | O_WRONLY;
        fd = OpenRegularFileByRule(resolved, flags, mode);
    }
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {
            // a missing folder is "path not found", a missing file "file not found"
            const QFileInfo fi(resolved);
            return Done(QFileInfo::exists(fi.absolutePath()) ? ErrFileNotFound : ErrPathNotFound, e);
        }
        // Other failures are mapped by RegularFileErrorCode, which covers what the regular-file
        // check reports.
        return Done(RegularFileErrorCode(e), e);
    }
    m_fd = fd;
    m_path = resolved;
    m_access = access;
    const int shareResult = TakeShareLocks(access, share);
    if (shareResult != ErrOk) {
        Close();
        // The errno stored is EAGAIN, matching how WinErrorFromErrno maps a sharing refusal.
        return Done(shareResult, EAGAIN);
    }
    // Truncation waits until the share marks are held, so a file another opener denies writing to
    // is never emptied.
    if (creation == TCreation::CreateAlways && ftruncate(m_fd, 0) != 0) {
        const int e = errno;
        Close();
        return FromErrno(e);
    }
    return Done(ErrOk);
}

void TFileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The system released the range locks with the descriptor, so the record of them is cleared to
    // match.
    m_ownLocks.clear();
}

int TFileHandle::HoldForTransfer(qint64 offset, qint64 length, bool forWrite, std::vector<TRange>& held)
{
    held.clear();
    // An empty or negative length holds nothing; neither does a handle with m_private set.
    if (length <= 0 || m_private)
        return ErrOk;
    // the parts not covered by this handle's own locks (a lock taken over
    // an own lock would change or drop it)
    std::vector<TRange> parts{{offset, offset + length}};
    // Each own lock is cut out of every remaining part. Example: a transfer of 0..100 with an own
    // lock on 20..50 leaves the parts 0..20 and 50..100.
    for (const TRange& own : m_ownLocks) {
        std::vector<TRange> rest;
        for (const TRange& p : parts) {
            if (own.to <= p.from || own.from >= p.to) {
                rest.push_back(p);
                continue;
            }
            if (p.from < own.from)
                rest.push_back({p.from, own.from});
            if (own.to < p.to)
                rest.push_back({own.to, p.to});
        }
        parts.swap(rest);
    }
    // Another transfer holds its range only for a moment; a record lock stays.
    const short type = forWrite ? F_WRLCK : F_RDLCK;
    for (const TRange& p : parts) {
        bool taken = false;
        // Up to 40 tries per part: the first 10 yield the CPU, the other 30 sleep 100 µs each, so
        // about 3 ms at most before giving up.
        for (int attempt = 0; attempt < 40 && !taken; ++attempt) {
            taken = SetLock(m_fd, type, off_t(p.from), off_t(p.to - p.from)) == 0;
            if (!taken)
                attempt < 10 ? sched_yield() : usleep(100);
        }
        if (!taken) {
            // Parts already taken are released, so a failed hold leaves no transfer lock behind.
            ReleaseTransfer(held);
            held.clear();
            return ErrLockViolation;
        }
        held.push_back(p);
    }
    return ErrOk;
}

void TFileHandle::ReleaseTransfer(const std::vector<TRange>& held)
{
    for (const TRange& p : held)
        SetLock(m_fd, F_UNLCK, off_t(p.from), off_t(p.to - p.from));
}

int TFileHandle::ReadAt(qint64 offset, void* buffer, qint64 n, qint64* got)
{
    if (got)
        *got = 0;
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    // A write-only handle may not read.
    if (m_access == TAccess::Write)
        return Done(ErrAccessDenied, EBADF);
    std::vector<TRange> held;
    // A range held by another handle past the retry bound fails the whole read with nothing read.
    if (HoldForTransfer(offset, n, false, held) != ErrOk)
        return Done(ErrLockViolation, EAGAIN);
    qint64 done = 0;
    int error = 0;
    char* p = static_cast<char*>(buffer);
    // Short reads are resumed and EINTR retried. A zero return means end of file: the loop stops
    // early and still returns ErrOk, with *got telling how much came.
    while (done < n) {
        const ssize_t r = ::pread(m_fd, p + done, size_t(n - done), off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (r == 0)
            break;
        done += r;
    }
    ReleaseTransfer(held);
    if (got)
        *got = done;
    return error ? FromErrno(error) : Done(ErrOk);
}

int TFileHandle::WriteAt(qint64 offset, const void* buffer, qint64 n, qint64* written)
{
    if (written)
        *written = 0;
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    // A read-only handle may not write.
    if (m_access == TAccess::Read)
        return Done(ErrAccessDenied, EBADF);
    std::vector<TRange> held;
    if (HoldForTransfer(offset, n, true, held) != ErrOk)
        return Done(ErrLockViolation, EAGAIN);
    struct stat before {};
    // The size before writing is kept so that a failed write can undo the growth it caused.
    const bool sized = fstat(m_fd, &before) == 0;
    qint64 done = 0;
    int error = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pwrite(m_fd, p + done, size_t(n - done), off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += r;
    }
    // Example: the size before is 100, offset 90, and 30 bytes land before an error. The file is
    // cut back to 100 bytes and *written becomes clamp(100 - 90, 0, 30) = 10. With offset 150 the
    // clamp gives 0.
    if (error && sized && offset + done > qint64(before.st_size)) {
        // a part of the new bytes reached the file: cut them off
        if (ftruncate(m_fd, before.st_size) == 0)
            done = std::clamp<qint64>(qint64(before.st_size) - offset, 0, done);
    }
    ReleaseTransfer(held);
    if (written)
        *written = done;
    return error ? FromErrno(error) : Done(ErrOk);
}

int TFileHandle::Size(qint64* size) const
{
    *size = 0;
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return FromErrno(errno);
    *size = st.st_size;
    return Done(ErrOk);
}

int TFileHandle::Truncate(qint64 size)
{
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    // Can shrink or extend the file; it does not consult the share marks or range locks.
    if (ftruncate(m_fd, off_t(size)) != 0)
        return FromErrno(errno);
    return Done(ErrOk);
}

int TFileHandle::Flush()
{
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    // fsync waits until data and metadata reach storage, so it can be slow.
    return fsync(m_fd) == 0 ? Done(ErrOk) : FromErrno(errno);
}

int TFileHandle::LockRange(qint64 offset, qint64 length)
{
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    if (length <= 0)
        return Done(ErrInvalidParameter, EINVAL);
    // A read-only handle cannot take a write lock, so it takes a shared lock, which still keeps
    // writers out.
    const short type = m_access == TAccess::Read ? F_RDLCK : F_WRLCK;
    if (SetLock(m_fd, type, off_t(offset), off_t(length)) != 0)
        return Done(ErrLockViolation, errno);
    // kept merged, as the system keeps the locks of one handle
    TRange merged{offset, offset + length};
    std::vector<TRange> rest;
    for (const TRange& r : m_ownLocks) {
        // Strict comparisons mean ranges that only touch are merged too: own 0..10 plus a new
        // 10..20 is kept as 0..20.
        if (r.to < merged.from || r.from > merged.to) {
            rest.push_back(r);
            continue;
        }
        merged = {std::min(r.from, merged.from), std::max(r.to, merged.to)};
    }
    rest.push_back(merged);
    m_ownLocks.swap(rest);
    return Done(ErrOk);
}

int TFileHandle::UnlockRange(qint64 offset, qint64 length)
{
    if (m_fd < 0)
        return Done(ErrInvalidHandle, EBADF);
    if (length <= 0)
        return Done(ErrInvalidParameter, EINVAL);
    if (SetLock(m_fd, F_UNLCK, off_t(offset), off_t(length)) != 0)
        return FromErrno(errno);
    const qint64 to = offset + length;
    std::vector<TRange> rest;
    for (const TRange& r : m_ownLocks) {
        // Own locks overlapping the freed range are split around it. Example: own 0..100 with
        // 40..60 unlocked leaves 0..40 and 60..100.
        if (r.to <= offset || r.from >= to) {
            rest.push_back(r);
            continue;
        }
        if (r.from < offset)
            rest.push_back({r.from, offset});
        if (to < r.to)
            rest.push_back({to, r.to});
    }
    m_ownLocks.swap(rest);
    return Done(ErrOk);
}

bool PathExists(const QString& path)
{
    const QString r = ResolvePath(path);
    // False both when the path cannot be resolved and when nothing is there.
    return !r.isEmpty() && QFileInfo::exists(r);
}

bool IsFolder(const QString& path)
{
    const QString r = ResolvePath(path);
    return !r.isEmpty() && QFileInfo(r).isDir();
}

int DeletePath(const QString& path)
{
    const QString r = ResolvePath(path);
    if (r.isEmpty())
        return ErrPathNotFound;
    TPlace place;
    if (!place.Find(r))
        return FromErrno(errno);
    // the entry itself, a link included, never what a link at its name leads to
    if (::unlinkat(place.Folder(), place.Name().constData(), 0) != 0) {
        const int e = errno;
        if (e == EISDIR || e == EPERM) {
            if (::unlinkat(place.Folder(), place.Name().constData(), AT_REMOVEDIR) == 0)
                return Done(ErrOk);
        }
        // When the folder retry also fails, the error reported is that of the first unlinkat.
        return FromErrno(e);
    }
    return Done(ErrOk);
}

int RenamePath(const QString& from, const QString& to)
{
    const QString a = ResolvePath(from);
    const QString b = ResolvePath(to);
    if (a.isEmpty() || b.isEmpty())
        return ErrPathNotFound;
    TPlace source, target;
    if (!source.Find(a) || !target.Find(b))
        return FromErrno(errno);
    // renameat moves the entry itself. If the target name exists it is replaced, as rename does.
    if (::renameat(source.Folder(), source.Name().constData(), target.Folder(), target.Name().constData()) != 0)
        return FromErrno(errno);
    return Done(ErrOk);
}

int MakeFolder(const QString& path, bool withParents)
{
    const QString r = ResolvePath(path);
    if (r.isEmpty())
        return ErrPathNotFound;
    // Without parents an existing folder is reported as such. With parents no such check is made
    // here.
    if (!withParents && QFileInfo(r).isDir())
        return ErrAlreadyExists;
    // errno is cleared so that a failure which sets no errno can be told apart below and recorded
    // as EACCES.
    errno = 0;
    bool ok = false;
    if (withParents) {
        // With parents, success means OpenFolderByRule gave a descriptor, which is only needed to
        // confirm the folder and is closed at once.
        const int fd = OpenFolderByRule(QFile::encodeName(r), false, true);
        ok = fd >= 0;
        if (ok)
            ::close(fd);
    } else {
        TPlace place;
        ok = place.Find(r) && ::mkdirat(place.Folder(), place.Name().constData(), 0777) == 0;
    }
    if (ok)
        return Done(ErrOk);
    const int e = errno;
    // A refused link keeps its own code rather than being folded into access denied.
    if (e == ELOOP)
        return FromErrno(e);
    // If the parent exists the failure is reported as access denied, otherwise as path not found.
    return Done(QFileInfo::exists(QFileInfo(r).absolutePath()) ? ErrAccessDenied : ErrPathNotFound, e ? e : EACCES);
}

qint64 FileSize64(const QString& path)
{
    const QString r = ResolvePath(path);
    if (r.isEmpty())
        return -1;
    const QFileInfo fi(r);
    // Returns -1 for an unresolvable path, a missing entry, or anything that is not a regular
    // file, such as a folder.
    return fi.exists() && fi.isFile() ? fi.size() : -1;
}

} // namespace platform
