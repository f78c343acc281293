#include "platform/RFile.h"
#include "platform/RPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Share modes live on four bytes far beyond any data: an opener holds a read
// lock on the byte of each access it has and of each access it denies.
static constexpr off_t kShareBase = 0x7FFFFFFFFFFF0000LL;
static constexpr off_t kHasRead = kShareBase + 0;
static constexpr off_t kHasWrite = kShareBase + 1;
static constexpr off_t kDeniesRead = kShareBase + 2;
static constexpr off_t kDeniesWrite = kShareBase + 3;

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
    case ENAMETOOLONG: return ErrFilenameTooLong;
    case EINVAL: return ErrInvalidParameter;
    case EAGAIN: return ErrLockViolation;
    case EIO: return ErrGenFailure;
    default: return ErrGenFailure;
    }
}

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
    default: return QStringLiteral("Chyba systému %1.").arg(code);
    }
}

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
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

TFileHandle::~TFileHandle()
{
    Close();
}

int TFileHandle::TakeShareLocks(TAccess access, TShare share)
{
    const bool reads = access != TAccess::Write;
    const bool writes = access != TAccess::Read;
    const bool deniesRead = share == TShare::DenyRead || share == TShare::Exclusive;
    const bool deniesWrite = share == TShare::DenyWrite || share == TShare::Exclusive;
    // what we do must not be denied by others, what we deny must not be done by others
    if ((reads && Conflicts(m_fd, F_WRLCK, kDeniesRead, 1)) || (writes && Conflicts(m_fd, F_WRLCK, kDeniesWrite, 1))
        || (deniesRead && Conflicts(m_fd, F_WRLCK, kHasRead, 1))
        || (deniesWrite && Conflicts(m_fd, F_WRLCK, kHasWrite, 1)))
        return ErrSharingViolation;
    const struct { bool take; off_t at; } marks[] = {
        {reads, kHasRead}, {writes, kHasWrite}, {deniesRead, kDeniesRead}, {deniesWrite, kDeniesWrite}};
    for (const auto& m : marks)
        if (m.take && SetLock(m_fd, F_RDLCK, m.at, 1) != 0)
            return ErrSharingViolation;
    return ErrOk;
}

int TFileHandle::Open(const QString& path, TAccess access, TShare share, TCreation creation)
{
    Close();
    const QString resolved = ResolvePath(path);
    if (resolved.isEmpty())
        return ErrPathNotFound;
    int flags = O_CLOEXEC | O_RDWR; // read access is needed for the share marks of every opener
    if (access == TAccess::Read)
        flags = O_CLOEXEC | O_RDONLY;
    switch (creation) {
    case TCreation::OpenExisting: break;
    case TCreation::CreateAlways: flags |= O_CREAT; break;
    case TCreation::OpenAlways: flags |= O_CREAT; break;
    case TCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
    }
    const QByteArray native = QFile::encodeName(resolved);
    int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0 && errno == EACCES && access == TAccess::Write) {
        flags = (flags & ~O_RDWR) | O_WRONLY;
        fd = ::open(native.constData(), flags, 0666);
    }
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {
            // a missing folder is "path not found", a missing file "file not found"
            const QFileInfo fi(resolved);
            return QFileInfo::exists(fi.absolutePath()) ? ErrFileNotFound : ErrPathNotFound;
        }
        return WinErrorFromErrno(e);
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ErrAccessDenied;
    }
    m_fd = fd;
    m_path = resolved;
    m_access = access;
    const int shareResult = TakeShareLocks(access, share);
    if (shareResult != ErrOk) {
        Close();
        return shareResult;
    }
    if (creation == TCreation::CreateAlways && ftruncate(m_fd, 0) != 0) {
        const int e = errno;
        Close();
        return WinErrorFromErrno(e);
    }
    return ErrOk;
}

void TFileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TFileHandle::RangeLockedByOthers(qint64 offset, qint64 length, bool forWrite) const
{
    if (length <= 0)
        return false;
    // Locks taken by other handles are write locks; a read conflicts with them,
    // a write with any lock.
    return Conflicts(m_fd, forWrite ? F_WRLCK : F_RDLCK, offset, length);
}

int TFileHandle::ReadAt(qint64 offset, void* buffer, qint64 n, qint64* got)
{
    if (got)
        *got = 0;
    if (m_fd < 0)
        return ErrInvalidHandle;
    if (m_access == TAccess::Write)
        return ErrAccessDenied;
    if (RangeLockedByOthers(offset, n, false))
        return ErrLockViolation;
    qint64 done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pread(m_fd, p + done, size_t(n - done), off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            if (got)
                *got = done;
            return WinErrorFromErrno(errno);
        }
        if (r == 0)
            break;
        done += r;
    }
    if (got)
        *got = done;
    return ErrOk;
}

int TFileHandle::WriteAt(qint64 offset, const void* buffer, qint64 n, qint64* written)
{
    if (written)
        *written = 0;
    if (m_fd < 0)
        return ErrInvalidHandle;
    if (m_access == TAccess::Read)
        return ErrAccessDenied;
    if (RangeLockedByOthers(offset, n, true))
        return ErrLockViolation;
    qint64 done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pwrite(m_fd, p + done, size_t(n - done), off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            return WinErrorFromErrno(errno);
        }
        done += r;
    }
    if (written)
        *written = done;
    return ErrOk;
}

int TFileHandle::Size(qint64* size) const
{
    *size = 0;
    if (m_fd < 0)
        return ErrInvalidHandle;
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return WinErrorFromErrno(errno);
    *size = st.st_size;
    return ErrOk;
}

int TFileHandle::Truncate(qint64 size)
{
    if (m_fd < 0)
        return ErrInvalidHandle;
    if (ftruncate(m_fd, off_t(size)) != 0)
        return WinErrorFromErrno(errno);
    return ErrOk;
}

int TFileHandle::Flush()
{
    if (m_fd < 0)
        return ErrInvalidHandle;
    return fsync(m_fd) == 0 ? ErrOk : WinErrorFromErrno(errno);
}

int TFileHandle::LockRange(qint64 offset, qint64 length)
{
    if (m_fd < 0)
        return ErrInvalidHandle;
    if (length <= 0)
        return ErrInvalidParameter;
    const short type = m_access == TAccess::Read ? F_RDLCK : F_WRLCK;
    return SetLock(m_fd, type, off_t(offset), off_t(length)) == 0 ? ErrOk : ErrLockViolation;
}

int TFileHandle::UnlockRange(qint64 offset, qint64 length)
{
    if (m_fd < 0)
        return ErrInvalidHandle;
    if (length <= 0)
        return ErrInvalidParameter;
    return SetLock(m_fd, F_UNLCK, off_t(offset), off_t(length)) == 0 ? ErrOk : WinErrorFromErrno(errno);
}

bool PathExists(const QString& path)
{
    const QString r = ResolvePath(path);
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
    const QByteArray native = QFile::encodeName(r);
    if (::unlink(native.constData()) != 0) {
        const int e = errno;
        if (e == EISDIR || e == EPERM) {
            if (::rmdir(native.constData()) == 0)
                return ErrOk;
        }
        return WinErrorFromErrno(e);
    }
    return ErrOk;
}

int RenamePath(const QString& from, const QString& to)
{
    const QString a = ResolvePath(from);
    const QString b = ResolvePath(to);
    if (a.isEmpty() || b.isEmpty())
        return ErrPathNotFound;
    if (::rename(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) != 0)
        return WinErrorFromErrno(errno);
    return ErrOk;
}

int MakeFolder(const QString& path, bool withParents)
{
    const QString r = ResolvePath(path);
    if (r.isEmpty())
        return ErrPathNotFound;
    if (QFileInfo(r).isDir())
        return withParents ? ErrOk : ErrAlreadyExists;
    QDir dir;
    const bool ok = withParents ? dir.mkpath(r) : dir.mkdir(r);
    if (ok)
        return ErrOk;
    return QFileInfo::exists(QFileInfo(r).absolutePath()) ? ErrAccessDenied : ErrPathNotFound;
}

qint64 FileSize64(const QString& path)
{
    const QString r = ResolvePath(path);
    if (r.isEmpty())
        return -1;
    const QFileInfo fi(r);
    return fi.exists() && fi.isFile() ? fi.size() : -1;
}

} // namespace platform
