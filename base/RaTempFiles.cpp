#include "base/RaTempFiles.h"

#include "base/RaBrowseState.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/ROwnFolder.h"
#include "platform/RPath.h"
#include "platform/RProcessOwner.h"
#include "platform/RSharedFile.h"
#include "platform/RTempVariables.h"
#include "platform/RUiService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace base {

namespace {

QString MachineCode()
{
    static const QString code = [] {
        quint32 hash = 2166136261u; // FNV-1a
        for (const char c : platform::MachineName().toUtf8()) {
            hash ^= quint8(c);
            hash *= 16777619u;
        }
        return QStringLiteral("%1").arg(hash & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }();
    return code;
}

// The owner's tag right before one of the extensions the system's
// temporaries have: ".$$$" (also after a kind, as ".ps.$$$"), the key swap
// files' ".$00" to ".$FF", ".tmp", ".$zp" and ".sh".
const QRegularExpression& TemporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(~(\d{1,10})@([0-9a-f]{6})\.(?:[A-Za-z0-9]+\.)?(?:\$\$\$|\$[0-9A-F]{2}|tmp|\$zp|sh)$)"));
    return pattern;
}

std::function<QString()>& TempNameHook()
{
    static std::function<QString()> hook;
    return hook;
}

QSet<QString>& CleanedFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString FolderKey(const QString& folder)
{
    const QString resolved = platform::ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    return resolved.isEmpty() ? QString() : QDir(resolved).absolutePath();
}

} // namespace

QString TempOwnerTag()
{
    return QLatin1Char('~') + QString::number(platform::CurrentProcessId()) + QLatin1Char('@') + MachineCode();
}

QString TempName8()
{
    const QString forced = TempNameHook() ? TempNameHook()() : QString();
    return (forced.isEmpty() ? RandomName8() : forced) + TempOwnerTag();
}

void SetTempNameHook(std::function<QString()> hook)
{
    TempNameHook() = std::move(hook);
}

QString SiblingTempName(const QString& target, const QString& extension)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') + TempName8() + extension;
}

bool IsStaleTemporary(const QString& fileName)
{
    const QRegularExpressionMatch match = TemporaryPattern().match(fileName);
    if (!match.hasMatch() || match.captured(2) != MachineCode())
        return false;
    const qint64 pid = match.captured(1).toLongLong();
    return pid != platform::CurrentProcessId() && !platform::ProcessRunning(pid);
}

bool MakeWithFreshName(const std::function<bool()>& make)
{
    for (int attempt = 1;; ++attempt) {
        if (make())
            return true;
        if (errno != EEXIST || attempt >= TempNameAttempts)
            return false;
    }
}

int MakePrivateFolderAt(int parent, const std::function<QByteArray()>& name, QByteArray& made)
{
    if (!MakeWithFreshName([&] {
            made = name();
            return ::mkdirat(parent, made.constData(), S_IRWXU) == 0;
        }))
        return -1;
    const int fd = ::openat(parent, made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return fd;
    // another user's folder put at the name meanwhile: not ours to use
    if (fd >= 0)
        ::close(fd);
    errno = EACCES;
    return -1;
}

bool TPrivateFolder::Make(int parent, const std::function<QByteArray()>& name)
{
    Remove();
    m_parent = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
    m_fd = m_parent < 0 ? -1 : MakePrivateFolderAt(m_parent, name, m_name);
    if (m_fd < 0) {
        const int error = errno;
        Remove();
        errno = error;
        return false;
    }
    m_shown = QFile::decodeName(platform::CurrentPathOf(m_parent) + '/' + m_name);
    return true;
}

bool TPrivateFolder::Make(const QString& parent, const std::function<QByteArray()>& name)
{
    const QString resolved = platform::ResolvePath(parent);
    const int fd = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved));
    if (fd < 0)
        return false;
    const bool made = Make(fd, name);
    const int error = errno;
    ::close(fd);
    errno = error;
    return made;
}

int TPrivateFolder::MakeFile(const QString& entry) const
{
    return ::openat(m_fd, QFile::encodeName(entry).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
}

QString TPrivateFolder::Path(const QString& entry) const
{
    return platform::DescriptorPath(m_fd, entry);
}

void TPrivateFolder::Remove()
{
    if (m_fd >= 0) {
        struct stat made {}, named {};
        if (::fstat(m_fd, &made) == 0 && ::fstatat(m_parent, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && made.st_dev == named.st_dev && made.st_ino == named.st_ino)
            platform::RemoveEntryAt(m_parent, m_name);
        ::close(m_fd);
    }
    if (m_parent >= 0)
        ::close(m_parent);
    m_fd = m_parent = -1;
    m_name.clear();
    m_shown.clear();
}

namespace {

// Of the folders the copies for other programs are made in: what their names end with.
const QString HandOffFolderEnd = QStringLiteral(".kopie.$$$");

// The data of the file up to size, extent by extent from its start
// (SEEK_DATA, SEEK_HOLE): take is told each one's start and end, and the walk
// stops when it says false. Where the file system tells no holes the whole
// size is one extent. False with errno set when the walk failed or take said
// false.
bool ForEachDataExtent(int fd, off_t size, const std::function<bool(off_t from, off_t to)>& take)
{
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return true; // a hole to the end
        off_t hole = data < 0 ? -1 : ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            if (errno != EINVAL)
                return false;
            data = at; // no holes told
            hole = size;
        }
        if (data >= size)
            return true;
        hole = std::min(hole, size);
        if (!take(data, hole))
            return false;
        at = hole;
    }
    return true;
}

// The wait panel of a copy for another program, shown once the copy is
// known to take long, closed with the object; the windows keep repainting
// meanwhile, taking no input, while the main thread copies.
class TCopyWait
{
public:
    explicit TCopyWait(const QString& path) : m_path(path) {}
    ~TCopyWait() { Close(); }
    TCopyWait(const TCopyWait&) = delete;
    TCopyWait& operator=(const TCopyWait&) = delete;

    void Show()
    {
        if (m_panel != 0)
            return;
        ShowWaitPanel(m_panel, QStringLiteral("Probíhá kopírování souboru \"%1\"").arg(m_path),
                      QStringLiteral("pro program, který jej otevře"));
        m_sinceRepaint.start();
    }
    // After a step of the copy.
    void Step()
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (m_panel == 0 || !m_sinceRepaint.hasExpired(100) || !application
            || QThread::currentThread() != application->thread())
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sinceRepaint.restart();
    }
    void Close()
    {
        if (m_panel != 0)
            CloseInfoPanel(m_panel);
    }

private:
    QString m_path;
    int m_panel = 0;
    QElapsedTimer m_sinceRepaint;
};

// The bytes of the file's data up to size; -1 with errno set. A file of
// very many stretches of data shows the wait panel while they are counted.
qint64 DataBytes(int fd, off_t size, TCopyWait& wait)
{
    qint64 bytes = 0;
    qint64 stretches = 0;
    return ForEachDataExtent(fd, size, [&](off_t from, off_t to) {
        bytes += to - from;
        if (++stretches == HandOffPanelStretches)
            wait.Show();
        wait.Step();
        return true;
    }) ? bytes : -1;
}

// Reads the data of source up to size, stretch by stretch (ForEachDataExtent),
// no more than budget bytes (EAGAIN: the file was given more data meanwhile):
// take is told the bytes of each read with their offset, and the walk stops
// when it says false. A read that meets the end of the file before size
// (the file was cut short meanwhile, or tells a size larger than it holds,
// as files of the system's own file systems do) ends the walk there: *end
// gets where the file ended, or where it ends after the walk when it was
// cut shorter meanwhile, size otherwise. False with errno set.
bool ForEachDataRead(int source, off_t size, qint64 budget, off_t* end,
                     const std::function<bool(off_t at, const char* bytes, qint64 length)>& take)
{
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 read = 0;
    *end = size;
    bool ended = false;
    const bool walked = ForEachDataExtent(source, size, [&](off_t from, off_t to) {
        for (off_t at = from; at < to && !ended;) {
            const qint64 want = std::min<qint64>(to - at, buffer.size());
            if (read + want > budget) {
                errno = EAGAIN;
                return false;
            }
            const ssize_t got = ::pread(source, buffer.data(), size_t(want), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0) {
                *end = at;
                ended = true;
                break;
            }
            if (!take(at, buffer.constData(), got))
                return false;
            at += got;
            read += got;
        }
        return !ended;
    });
    // a file cut short meanwhile where a hole was (SEEK_DATA tells none past
    // its end): the copy ends where it does now
    struct stat now {};
    if ((walked || ended) && ::fstat(source, &now) == 0 && now.st_size < *end)
        *end = now.st_size;
    return walked || ended;
}

// The runs of the bytes (read at offset at) that are not whole blocks of
// zeros, the blocks counted from the file's start: take is told each one's
// offset, bytes and length. False when take said false.
bool ForEachNonZeroRun(off_t at, const char* bytes, qint64 length, qint64 block,
                       const std::function<bool(off_t at, const char* bytes, qint64 length)>& take)
{
    qint64 run = -1; // where the run of bytes to write begins, in bytes
    for (qint64 done = 0; done < length;) {
        const qint64 piece = std::min<qint64>(length - done, block - (at + done) % block);
        const char* p = bytes + done;
        const bool zeros = p[0] == 0 && std::memcmp(p, p + 1, size_t(piece - 1)) == 0;
        if (!zeros && run < 0)
            run = done;
        if (zeros && run >= 0) {
            if (!take(at + run, bytes + run, done - run))
                return false;
            run = -1;
        }
        done += piece;
    }
    return run < 0 || take(at + run, bytes + run, length - run);
}

// The bytes the data of source up to size take in blocks that are not all
// zeros (those a copy writes, CopyDataExtents), counted no further than
// past enough (*over then set: they take at least what is returned); -1
// with errno set.
qint64 NonZeroBytes(int source, off_t size, qint64 budget, qint64 block, qint64 enough, bool* over,
                    const std::function<void()>& step)
{
    qint64 bytes = 0;
    off_t end = 0;
    *over = false;
    const bool walked = ForEachDataRead(source, size, budget, &end, [&](off_t at, const char* data, qint64 length) {
        ForEachNonZeroRun(at, data, length, block, [&](off_t from, const char*, qint64 run) {
            // the blocks the run touches
            bytes += (from + run + block - 1) / block * block - from / block * block;
            return true;
        });
        step();
        *over = bytes > enough;
        return !*over;
    });
    return walked || *over ? bytes : -1;
}

// Writes the data of source up to size into copy at the same offsets, its
// holes left as holes and so every whole block of zeros in its data, also
// where the file system tells no holes (as "cp --sparse=always" does), and
// no more than budget bytes (ForEachDataRead); step is called after each
// read. The copy ends where the file did. False with errno set.
bool CopyDataExtents(int source, int copy, off_t size, qint64 budget, qint64 block, const std::function<void()>& step)
{
    off_t end = 0;
    const bool walked = ForEachDataRead(source, size, budget, &end, [&](off_t at, const char* data, qint64 length) {
        const bool written = ForEachNonZeroRun(at, data, length, block, [&](off_t from, const char* bytes, qint64 run) {
            int code = 0;
            if (platform::WriteAllAt(copy, QByteArray::fromRawData(bytes, run), code, from))
                return true;
            if (code == platform::ErrDiskFull)
                errno = ENOSPC;
            return false;
        });
        step();
        return written;
    });
    return walked && ::ftruncate(copy, end) == 0;
}

// The bytes free for this user on the file system of the folder; -1 when
// it does not tell.
qint64 FreeBytes(int folder, qint64* block)
{
    struct statvfs disk {};
    if (::fstatvfs(folder, &disk) != 0)
        return -1;
    *block = std::max<qint64>(1, qint64(disk.f_frsize));
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

// Whether the file's size may not be what it holds: an empty size (what
// the system's own file systems tell of most of their files), or a file of
// such a file system, whose sizes are made up (sysfs tells 4,096 bytes).
bool SizeUntold(int fd, const struct stat& st)
{
    if (st.st_size == 0)
        return true;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC: return true;
    default: return false;
    }
}

struct TUntoldReadHook {
    std::function<int(int fd, qint64 limit, QByteArray& bytes)> read;
    int waitMs = 0;
};

TUntoldReadHook& UntoldReadHook()
{
    static TUntoldReadHook hook;
    return hook;
}

// Whether the file is one of the system's that only wait for data, and
// whose read takes what it gives from others (the kernel's log, a trace
// pipe): never read for a copy.
bool OnlyWaits(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const QByteArray path = platform::CurrentPathOf(fd);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC: return name == "kmsg";
    case TRACEFS_MAGIC:
    case DEBUGFS_MAGIC: return name.startsWith("trace_pipe");
    default: return false;
    }
}

// What the read aside of a file of untold size gives, once it ended.
struct TUntoldRead {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int error = 0;
    QByteArray bytes;
};

// Reads the file of untold size (ReadOpenFile, at most HandOffUntoldLimit
// bytes) on a thread of its own, which may wait in the system as long as
// the file's server lets it: this one waits for it at most
// HandOffReadWaitMs, after HandOffReadPanelMs under a wait panel on which
// Esc stops the wait, and ends it at once when the program is ending. 0
// with the bytes, the read's errno, ETIMEDOUT (no answer in time) or
// ECANCELED (stopped); a read left waiting drops its bytes when it ends.
int ReadUntoldAside(int source, const QString& shown, QByteArray& bytes)
{
    const TUntoldReadHook hook = UntoldReadHook();
    const int fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const auto read = std::make_shared<TUntoldRead>();
    std::thread([read, fd, reader = hook.read] {
        QByteArray got;
        const int error =
            reader ? reader(fd, HandOffUntoldLimit, got) : platform::ReadOpenFile(fd, HandOffUntoldLimit, got);
        ::close(fd);
        const std::lock_guard<std::mutex> guard(read->lock);
        read->error = error;
        read->bytes = std::move(got);
        read->done = true;
        read->ended.notify_all();
    }).detach();
    const qint64 waitMs = hook.waitMs > 0 ? hook.waitMs : HandOffReadWaitMs;
    QElapsedTimer since;
    since.start();
    int panel = 0;
    int error = 0;
    for (;;) {
        std::unique_lock<std::mutex> guard(read->lock);
        const qint64 left = std::max<qint64>(1, std::min(waitMs, panel == 0 ? qint64(HandOffReadPanelMs) : waitMs)
                                                    - since.elapsed());
        if (read->ended.wait_for(guard, std::chrono::milliseconds(std::min<qint64>(left, 50)),
                                 [&] { return read->done; })) {
            error = read->error;
            bytes = std::move(read->bytes);
            break;
        }
        guard.unlock();
        if (since.hasExpired(waitMs)) {
            error = ETIMEDOUT;
            break;
        }
        if (panel == 0 && since.hasExpired(HandOffReadPanelMs)) {
            ShowInfoPanel(panel, QStringLiteral("Čtu soubor \"%1\"").arg(shown),
                          QStringLiteral("Přerušení - stisk <ESC>"));
            InstallKeyHook(); // an Esc on the panel is seen by the key hook
            SetKeyHookMode(0);
        }
        if (panel == 0)
            continue;
        const bool ending = SleepAndProcessMessages(0);
        const platform::TKeyHookState& keys = platform::KeyHook();
        if (ending || (keys.installed && keys.lastKey == kKeyEscape)) {
            error = ECANCELED;
            break;
        }
    }
    CloseInfoPanel(panel);
    return error;
}

// The block size zeros are left as holes by: the copy's file system's
// block, at least 4,096 bytes and at most 1 MiB.
qint64 ZeroBlock(qint64 block)
{
    return std::clamp<qint64>(block, 4096, 1024 * 1024);
}

} // namespace

void SetHandOffUntoldReadHook(std::function<int(int fd, qint64 limit, QByteArray& bytes)> hook, int waitMs)
{
    UntoldReadHook() = {std::move(hook), waitMs};
}

QString THandOffRefusal::Text(const QString& file) const
{
    if (NoPlace)
        return NoPlaceForCopyText(file);
    if (Untold)
        return QStringLiteral("Soubor \"%1\" neudává svou velikost (soubor systému, např. v /proc) a obsahuje víc "
                              "než %2 bajtů: kopie pro jiný program nebyla vytvořena.")
            .arg(file, QString::number(HandOffUntoldLimit));
    if (Waits)
        return QStringLiteral("Soubor \"%1\" jen čeká na data (soubor systému, např. /proc/kmsg): kopie pro jiný "
                              "program nebyla vytvořena.")
            .arg(file);
    if (Unanswered)
        return QStringLiteral("Soubor \"%1\" nebyl přečten do %2 s (soubor systému nebo připojeného disku, který "
                              "neodpovídá): kopie pro jiný program nebyla vytvořena.")
            .arg(file, QString::number(HandOffReadWaitMs / 1000));
    if (Stopped)
        return QStringLiteral("Čtení souboru \"%1\" bylo přerušeno: kopie pro jiný program nebyla vytvořena.")
            .arg(file);
    return QStringLiteral("Kopie souboru \"%1\" pro jiný program se nevejde do složky \"%2\": jeho data zaberou %3"
                          "%4 bajtů, volných je %5 bajtů. Nic nebylo zapsáno; uvolněte místo na disku.")
        .arg(file, Folder, AtLeast ? QStringLiteral("nejméně ") : QString(), QString::number(Needed),
             QString::number(Free));
}

QString HandOffCopy(const QString& path, THandOffRefusal* refusal)
{
    // a closing separator names a folder, never a document
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return HandOffCopy(QByteArray("/"), refusal);
    const QString resolved = platform::ResolvePath(path);
    return HandOffCopy(resolved.isEmpty() ? QByteArray("/") : QFile::encodeName(resolved), refusal);
}

QString HandOffCopy(const QByteArray& path, THandOffRefusal* refusal)
{
    THandOffRefusal unasked;
    THandOffRefusal& told = refusal ? *refusal : unasked;
    told = THandOffRefusal();
    // where nobody else may add, rename or change an entry on the way, whatever TMPDIR says
    const int parent = platform::OpenFolderForPrivateFolders();
    if (parent < 0) {
        told.NoPlace = true;
        errno = EACCES;
        return QString();
    }
    // the copy's name is text (a byte that is none shown as such), so the
    // program takes it whatever the file's name holds
    const QByteArray entry = path.mid(path.lastIndexOf('/') + 1);
    const QString name = QFile::decodeName(entry);
    errno = ENOENT;
    platform::TPlace place; // by the path's very bytes
    const int source = entry.isEmpty() || entry == "." || entry == ".." || !place.Find(path)
                           ? -1
                           : place.OpenRegular(O_RDONLY);
    TCopyWait wait(QFile::decodeName(path));
    struct stat st {};
    bool untold = false;
    QByteArray held; // what a file whose size is untold holds
    qint64 data = -1;
    if (source >= 0 && ::fstat(source, &st) == 0) {
        untold = SizeUntold(source, st);
        if (!untold) {
            data = DataBytes(source, st.st_size, wait);
        } else if (OnlyWaits(source)) {
            told.Waits = true;
            errno = EAGAIN;
        } else {
            // a read that would wait for data gives EAGAIN at once (/proc/kmsg does)
            const int flags = ::fcntl(source, F_GETFL);
            if (flags >= 0)
                ::fcntl(source, F_SETFL, flags | O_NONBLOCK);
            const int error = ReadUntoldAside(source, QFile::decodeName(path), held);
            if (error == 0)
                data = held.size();
            told.Untold = error == EFBIG;
            told.Waits = error == EAGAIN || error == EWOULDBLOCK;
            told.Unanswered = error == ETIMEDOUT;
            told.Stopped = error == ECANCELED;
            errno = error;
        }
    }
    const int unread = errno;
    const QString temporary = QFile::decodeName(platform::CurrentPathOf(parent));
    qint64 block = 1;
    const qint64 free = data < 0 ? -1 : FreeBytes(parent, &block);
    const qint64 zeroBlock = ZeroBlock(block);
    // what the data takes there, in whole blocks
    qint64 needed = data < 0 ? 0 : (data + block - 1) / block * block;
    int error = data < 0 ? unread : 0;
    if (data >= 0 && !untold && free >= 0 && needed > free) {
        // the stretches of data would not fit, but their blocks of zeros
        // are left as holes: what the others take
        if (data >= HandOffPanelBytes)
            wait.Show();
        bool over = false;
        const qint64 nonZero = NonZeroBytes(source, st.st_size, data, zeroBlock, free, &over, [&] { wait.Step(); });
        if (nonZero < 0)
            error = errno;
        else
            needed = std::min(needed, (nonZero + block - 1) / block * block);
        told.AtLeast = over && needed < (data + block - 1) / block * block;
    }
    if (error == 0 && free >= 0 && needed > free)
        error = ENOSPC;
    if (error != 0) {
        if (error == ENOSPC) {
            told.NoRoom = true;
            told.Folder = temporary;
            told.Needed = needed;
            told.Free = free;
        }
        if (source >= 0)
            ::close(source);
        ::close(parent);
        wait.Close();
        errno = error;
        return QString();
    }
    QByteArray folder;
    const int inside = MakePrivateFolderAt(parent, [] {
        return QFile::encodeName(TempName8() + HandOffFolderEnd);
    }, folder);
    const QByteArray copyName = QFile::encodeName(name);
    const int copy = inside < 0 ? -1
                                : ::openat(inside, copyName.constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (copy >= 0 && data >= HandOffPanelBytes)
        wait.Show();
    bool copied = false;
    if (copy >= 0 && untold) {
        int code = 0;
        copied = ForEachNonZeroRun(0, held.constData(), held.size(), zeroBlock,
                                   [&](off_t from, const char* bytes, qint64 run) {
                                       if (platform::WriteAllAt(copy, QByteArray::fromRawData(bytes, run), code, from))
                                           return true;
                                       if (code == platform::ErrDiskFull)
                                           errno = ENOSPC;
                                       return false;
                                   })
                 && ::ftruncate(copy, off_t(held.size())) == 0;
    } else if (copy >= 0) {
        copied = CopyDataExtents(source, copy, st.st_size, data, zeroBlock, [&] { wait.Step(); });
    }
    error = copied ? 0 : errno;
    if (copy >= 0 && ::close(copy) != 0 && copied) {
        error = errno;
        copied = false;
    }
    wait.Close();
    if (!copied && inside >= 0) {
        ::unlinkat(inside, copyName.constData(), 0);
        // the folder is this user's where nobody else renames it
        ::unlinkat(parent, folder.constData(), AT_REMOVEDIR);
    }
    if (!copied && error == ENOSPC) {
        // the disk filled meanwhile: the copy is gone again
        told.NoRoom = true;
        told.Folder = temporary;
        told.Needed = needed;
        told.Free = FreeBytes(parent, &block);
    }
    ::close(source);
    if (inside >= 0)
        ::close(inside);
    ::close(parent);
    if (!copied) {
        errno = error;
        return QString();
    }
    return temporary + QLatin1Char('/') + QFile::decodeName(folder) + QLatin1Char('/') + name;
}

QString NoPlaceForCopyText(const QString& file)
{
    return QStringLiteral("Kopii souboru \"%1\" pro jiný program není kam bezpečně zapsat: ").arg(file)
           + platform::NoPlaceForPrivateFoldersText();
}

namespace {

// Of the process's own temporary folders: what their names end with.
const QString ProcessFolderEnd = QStringLiteral(".temp.$$$");

// The process's own temporary folder, removed at the end by the process that
// made it, never by a child that inherited it and ends without exec.
struct TOwnTemporaries {
    std::unique_ptr<TPrivateFolder> folder;
    qint64 maker = 0;
    bool missing = false;
    bool prints = true;
    QString why;
    ~TOwnTemporaries()
    {
        if (folder && platform::CurrentProcessId() != maker)
            (void)folder.release();
    }
};

TOwnTemporaries& OwnTemporaries()
{
    static TOwnTemporaries own;
    return own;
}

} // namespace

bool UseOwnTemporaryFolder(bool prints)
{
    TOwnTemporaries& own = OwnTemporaries();
    own.folder.reset();
    own.prints = prints;
    const int parent = platform::OpenFolderForPrivateFolders();
    if (parent < 0) {
        own.why = platform::NoPlaceForPrivateFoldersText();
    } else {
        RemoveStaleTemporariesAt(parent, QLatin1Char('*') + ProcessFolderEnd);
        auto folder = std::make_unique<TPrivateFolder>();
        if (folder->Make(parent, [] { return QFile::encodeName(TempName8() + ProcessFolderEnd); })) {
            own.folder = std::move(folder);
            own.maker = platform::CurrentProcessId();
        } else {
            const int code = platform::WinErrorFromErrno(errno);
            own.why = QStringLiteral("ve složce \"%1\" nelze vytvořit složku: %2 - %3")
                          .arg(QFile::decodeName(platform::CurrentPathOf(parent)), QString::number(code),
                               platform::SystemErrorText(code));
        }
        ::close(parent);
    }
    own.missing = !own.folder;
    platform::PointTemporaryVariablesAt(own.folder ? QFile::encodeName(own.folder->Shown())
                                                   : QByteArray(NoTemporaryFolder));
    if (own.missing)
        std::fprintf(stderr, "%s\n", NoOwnTemporaryFolderText().toLocal8Bit().constData());
    return !own.missing;
}

bool OwnTemporaryFolderMissing()
{
    return OwnTemporaries().missing;
}

QString NoOwnTemporaryFolderText()
{
    const TOwnTemporaries& own = OwnTemporaries();
    return QStringLiteral("Dočasné soubory programu a knihoven, které používá, není kam bezpečně zapsat: ") + own.why
           + (own.prints ? QStringLiteral(" Tisk a výstup do PDF nejsou k dispozici.") : QString());
}

int RemoveStaleTemporaries(const QString& folder, const QString& mask)
{
    const QString resolved = platform::ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved));
    if (fd < 0)
        return 0;
    const int removed = RemoveStaleTemporariesAt(fd, mask);
    ::close(fd);
    return removed;
}

int RemoveStaleTemporariesAt(int folder, const QString& mask)
{
    QList<QByteArray> names;
    platform::ListEntriesAt(folder, names);
    int removed = 0;
    for (const QByteArray& name : names) {
        const QString shown = QFile::decodeName(name);
        if (!platform::WildcardMatch(shown, mask) || !IsStaleTemporary(shown))
            continue;
        // a folder (the private one of a conversion) only when it is this
        // user's: what another user made is not judged here
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        if (isFolder && st.st_uid != ::geteuid())
            continue;
        if ((isFolder ? platform::RemoveEntryAt(folder, name) : ::unlinkat(folder, name.constData(), 0)) == 0)
            ++removed;
    }
    return removed;
}

int RemoveStaleSiblings(const QString& target)
{
    const QFileInfo info(platform::ResolvePath(target));
    if (info.fileName().isEmpty())
        return 0;
    return RemoveStaleTemporaries(info.absolutePath(), QStringLiteral(".") + info.fileName() + QStringLiteral("-*"));
}

void RemoveStaleTemporariesOnce(const QString& folder)
{
    const QString key = FolderKey(folder);
    if (key.isEmpty() || CleanedFolders().contains(key))
        return;
    CleanedFolders().insert(key);
    RemoveStaleTemporaries(key);
}

void RemoveStaleTemporariesAtStart()
{
    for (const QString& folder : {QStringLiteral("."), CfgWorkDir, EngineSwapDir, CfgDataDir, CfgReportDir,
                                  CfgProgramDir, CfgErrorDir})
        if (!folder.trimmed().isEmpty())
            RemoveStaleTemporariesOnce(folder.trimmed());
    RemoveStaleTemporariesOnce(QDir::tempPath()); // jobs without a work folder
    // the copies handed to other programs by an earlier run
    const int own = platform::OpenFolderForPrivateFolders();
    if (own >= 0) {
        RemoveStaleTemporariesAt(own, QLatin1Char('*') + HandOffFolderEnd);
        ::close(own);
    }
}

} // namespace base
