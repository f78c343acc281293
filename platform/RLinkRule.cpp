#include "platform/RLinkRule.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// As many links as the system follows in one path.
constexpr int MaxLinks = 40;
// Folders inside a folder being removed.
constexpr int MaxRemoveDepth = 64;

void CloseKeepingErrno(int fd)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
}

// The text a link holds, read from the link's own descriptor (the link
// judged, not whatever stands at its name now).
bool LinkText(int link, QByteArray& text)
{
    char buffer[PATH_MAX];
    const ssize_t got = ::readlinkat(link, "", buffer, sizeof buffer);
    if (got < 0)
        return false;
    if (size_t(got) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    text = QByteArray(buffer, got);
    return true;
}

constexpr uid_t AnyOwner = uid_t(-1);

thread_local TRefusedLinkNote* g_refusedLinkNote = nullptr;

// The path of the link (the entry of the folder) for the note, while one is kept.
QByteArray LinkPathForNote(int folder, const QByteArray& name)
{
    return g_refusedLinkNote ? CurrentPathOf(folder) + '/' + name : QByteArray();
}

void NoteRefusedLink(const QByteArray& path, int link, uid_t owner, bool leadsElsewhere)
{
    if (!g_refusedLinkNote)
        return;
    struct stat st {};
    if (link >= 0 && ::fstat(link, &st) == 0)
        owner = st.st_uid;
    g_refusedLinkNote->Note(path, owner, leadsElsewhere);
}

// Whether the link (an O_PATH descriptor of it) in the folder may be
// followed. A link of another user that it may follow only as the owner of
// its folder leads only to what that user owns: *leadsTo is the owner what
// it names must have, AnyOwner for a link of this process's user or root.
bool LinkAllowed(int link, int folder, uid_t* leadsTo)
{
    struct stat linkSt {}, folderSt {};
    if (::fstat(link, &linkSt) != 0 || ::fstat(folder, &folderSt) != 0)
        return false;
    const uid_t owner = linkSt.st_uid;
    *leadsTo = owner == ::geteuid() || owner == 0 ? AnyOwner : owner;
    return LinkMayBeFollowed(owner, folderSt.st_uid);
}

// Whether what a link names (the entry of the folder, or the folder itself
// when name is empty or the entry is missing) belongs to the owner asked.
bool LeadsToOwner(int folder, const QByteArray& name, uid_t owner)
{
    if (owner == AnyOwner)
        return true;
    struct stat st {};
    const bool entry = !name.isEmpty() && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!entry && ::fstat(folder, &st) != 0)
        return false;
    return st.st_uid == owner;
}

int StartOf(int start, const QByteArray& path)
{
    if (path.startsWith('/'))
        return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return ::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Walks the path from start (a folder descriptor, or AT_FDCWD) to the folder
// it names, every link by the rule; an O_PATH descriptor or -1 with errno.
int WalkFolder(int start, const QByteArray& path, int& links, bool create)
{
    int current = StartOf(start, path);
    for (const QByteArray& part : path.split('/')) {
        if (current < 0)
            return -1;
        if (part.isEmpty() || part == ".")
            continue;
        int next = ::openat(current, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current, part.constData(), 0777) != 0 && errno != EEXIST) {
                CloseKeepingErrno(current);
                return -1;
            }
            next = ::openat(current, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            CloseKeepingErrno(current);
            return -1;
        }
        struct stat st {};
        if (::fstat(next, &st) != 0) {
            CloseKeepingErrno(next);
            CloseKeepingErrno(current);
            return -1;
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(current);
            current = next;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            ::close(next);
            ::close(current);
            errno = ENOTDIR;
            return -1;
        }
        QByteArray text;
        uid_t leadsTo = AnyOwner;
        const QByteArray linkPath = LinkPathForNote(current, part);
        const bool mayFollow = LinkAllowed(next, current, &leadsTo);
        const bool allowed = mayFollow && ++links <= MaxLinks;
        if (!mayFollow)
            NoteRefusedLink(linkPath, next, AnyOwner, false);
        const bool read = allowed && LinkText(next, text);
        const int error = allowed ? errno : ELOOP;
        ::close(next);
        if (!read) {
            ::close(current);
            errno = error;
            return -1;
        }
        const int target = WalkFolder(current, text, links, create);
        CloseKeepingErrno(current);
        current = target;
        if (current >= 0 && !LeadsToOwner(current, QByteArray(), leadsTo)) {
            NoteRefusedLink(linkPath, -1, leadsTo, true);
            ::close(current);
            errno = ELOOP;
            return -1;
        }
    }
    return current;
}

// Splits a path into its folder and its last name ("a/b/" names b).
bool SplitPath(const QByteArray& path, QByteArray& folder, QByteArray& name)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash);
    name = trimmed.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        errno = name.isEmpty() ? ENOENT : EISDIR;
        return false;
    }
    return true;
}

int RemoveEntry(int folder, const QByteArray& name, int depth);

// Everything the folder holds, never following a link inside.
int RemoveContents(int folder, int depth)
{
    QList<QByteArray> names;
    int result = ListEntriesAt(folder, names);
    for (const QByteArray& name : names)
        if (const int removed = RemoveEntry(folder, name, depth + 1); removed != 0)
            result = removed;
    return result;
}

// The entry and, for a folder, all it holds; folders nested deeper than
// MaxRemoveDepth are left.
int RemoveEntry(int folder, const QByteArray& name, int depth)
{
    if (::unlinkat(folder, name.constData(), 0) == 0)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    if (depth > MaxRemoveDepth)
        return ELOOP;
    const int inner = ::openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return errno == ENOTDIR ? EPERM : errno;
    const int removed = RemoveContents(inner, depth);
    ::close(inner);
    if (removed != 0)
        return removed;
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace

TRefusedLinkNote::TRefusedLinkNote() : m_outer(g_refusedLinkNote)
{
    g_refusedLinkNote = this;
}

TRefusedLinkNote::~TRefusedLinkNote()
{
    g_refusedLinkNote = m_outer;
}

void TRefusedLinkNote::Note(const QByteArray& link, uid_t owner, bool leadsElsewhere)
{
    if (m_noted)
        return;
    m_noted = true;
    m_link = link;
    m_owner = owner;
    m_leadsElsewhere = leadsElsewhere;
}

QString TRefusedLinkNote::Reason() const
{
    if (!m_noted)
        return QString();
    const QString link = QFile::decodeName(m_link);
    if (m_leadsElsewhere)
        return QStringLiteral("Cesta vede přes symbolický odkaz \"%1\" (vlastník %2), který vede na položku jiného "
                              "uživatele; takový odkaz program nenásleduje.")
            .arg(link, UserName(m_owner));
    return QStringLiteral("Cesta vede přes symbolický odkaz \"%1\", který umístil jiný uživatel (vlastník %2); "
                          "takový odkaz program nenásleduje.")
        .arg(link, UserName(m_owner));
}

bool LinkMayBeFollowed(uid_t linkOwner, uid_t folderOwner)
{
    return linkOwner == ::geteuid() || linkOwner == 0 || linkOwner == folderOwner;
}

TPlace::~TPlace()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

TPlace::TPlace(TPlace&& other) noexcept : m_folder(other.m_folder), m_name(std::move(other.m_name))
{
    other.m_folder = -1;
}

TPlace& TPlace::operator=(TPlace&& other) noexcept
{
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = other.m_folder;
        m_name = std::move(other.m_name);
        other.m_folder = -1;
    }
    return *this;
}

bool TPlace::Find(const QString& path)
{
    return Find(QFile::encodeName(path));
}

bool TPlace::Find(const QByteArray& path)
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    QByteArray folder;
    if (!SplitPath(path, folder, m_name))
        return false;
    int links = 0;
    m_folder = WalkFolder(AT_FDCWD, folder, links, false);
    return m_folder >= 0;
}

bool TPlace::Find(int folder, const QByteArray& name)
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_name = name;
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        errno = name.isEmpty() ? ENOENT : EINVAL;
        return false;
    }
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    return m_folder >= 0;
}

bool TPlace::FollowLink()
{
    for (int links = 0; m_folder >= 0;) {
        const int link = ::openat(m_folder, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (link < 0 || ::fstat(link, &st) != 0 || !S_ISLNK(st.st_mode)) {
            const bool missing = link < 0 && errno == ENOENT;
            CloseKeepingErrno(link);
            return link >= 0 || missing; // nothing there yet is no link either
        }
        QByteArray text, folder, name;
        uid_t leadsTo = AnyOwner;
        const QByteArray linkPath = LinkPathForNote(m_folder, m_name);
        const bool mayFollow = LinkAllowed(link, m_folder, &leadsTo);
        const bool allowed = mayFollow && ++links <= MaxLinks;
        if (!mayFollow)
            NoteRefusedLink(linkPath, link, AnyOwner, false);
        const bool read = allowed && LinkText(link, text) && SplitPath(text, folder, name);
        const int error = allowed ? errno : ELOOP;
        ::close(link);
        if (!read) {
            errno = error;
            return false;
        }
        const int target = WalkFolder(m_folder, folder, links, false);
        CloseKeepingErrno(m_folder);
        m_folder = target;
        m_name = name;
        if (m_folder >= 0 && !LeadsToOwner(m_folder, m_name, leadsTo)) {
            NoteRefusedLink(linkPath, -1, leadsTo, true);
            errno = ELOOP;
            return false;
        }
    }
    return false;
}

namespace {

// The pauses between the opens of a file held by a lease: the failed open
// has asked the holder to give way, and one that does (a file server, a
// program that reopens for itself) gives it back within milliseconds to
// tens of milliseconds. About a second in all, far below the system's
// lease-break time (45 s), which a holder that never gives way would make
// every opener wait: a short pause for a user, and then the file in use.
constexpr int LeasePausesMs[] = {1, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128};
static_assert([] {
    int sum = 0;
    for (const int pause : LeasePausesMs)
        sum += pause;
    return sum;
}() == LeaseAllowanceMs);

// A file refused as in use, by what tells it from any file that comes
// later at its inode: made or changed since, it has another change time.
struct TRefusedFile {
    dev_t device = 0;
    ino_t inode = 0;
    long long changedNs = 0;
    bool operator==(const TRefusedFile&) const = default;
};

TRefusedFile RefusedFileOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// The action this thread is in (TFileInUseAction): how deep, what its opens
// have paused so far, and the files refused in it as in use.
struct TAction {
    int depth = 0;
    int pausedMs = 0;
    std::vector<TRefusedFile> refused;
};
thread_local TAction g_action;

std::atomic<long long> g_refusedOpens{0};
std::atomic<long long> g_pausedMs{0};

// Whether what the failed open met is a regular file (only a regular file
// is held by a lease), looked at without opening it: a name that stands
// for anything else is never opened again.
bool RegularFileAt(int folder, const char* name, int flags, struct stat& st)
{
    const int follow = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
    return ::fstatat(folder, name, &st, follow) == 0 && S_ISREG(st.st_mode);
}

// Whether the name stands for a file already refused as in use in this
// thread's action.
bool RefusedInAction(int folder, const char* name, int flags)
{
    struct stat st {};
    return !g_action.refused.empty() && RegularFileAt(folder, name, flags, st)
           && std::find(g_action.refused.begin(), g_action.refused.end(), RefusedFileOf(st)) != g_action.refused.end();
}

} // namespace

TFileInUseAction::TFileInUseAction()
{
    ++g_action.depth;
}

TFileInUseAction::~TFileInUseAction()
{
    if (--g_action.depth == 0)
        g_action = TAction();
}

TLeaseWaits LeaseWaitsSoFar()
{
    return {g_refusedOpens.load(), g_pausedMs.load()};
}

int OpenAtWithoutWaiting(int folder, const char* name, int flags, mode_t mode)
{
    // an O_PATH descriptor opens nothing and breaks no lease
    if (flags & O_PATH)
        return ::openat(folder, name, flags, mode);
    const bool inAction = g_action.depth > 0;
    // refused once in the action, refused again without a word to its holder
    if (inAction && RefusedInAction(folder, name, flags)) {
        errno = EWOULDBLOCK;
        return -1;
    }
    int ownPausedMs = 0;
    int& pausedMs = inAction ? g_action.pausedMs : ownPausedMs;
    for (std::size_t pauses = 0;; ++pauses) {
        // never blocks: a pipe or a device opens or fails at once, a lease
        // fails with EWOULDBLOCK and its holder is told to give the file back
        const int fd = ::openat(folder, name, flags | O_NONBLOCK, mode);
        if (fd >= 0) {
            if (!(flags & O_NONBLOCK))
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != EWOULDBLOCK)
            return -1;
        struct stat st {};
        if (!RegularFileAt(folder, name, flags, st)) {
            errno = EWOULDBLOCK;
            return -1;
        }
        const int left = LeaseAllowanceMs - pausedMs;
        if (pauses == std::size(LeasePausesMs) || left <= 0) {
            if (inAction)
                g_action.refused.push_back(RefusedFileOf(st));
            ++g_refusedOpens;
            errno = EWOULDBLOCK;
            return -1;
        }
        const int pause = std::min(LeasePausesMs[pauses], left);
        pausedMs += pause;
        g_pausedMs += pause;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

int TPlace::Open(int flags, mode_t mode)
{
    for (int attempt = 0; attempt < MaxLinks && m_folder >= 0; ++attempt) {
        const int fd = OpenAtWithoutWaiting(m_folder, m_name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        // a link at the name (O_PATH opens the link itself)
        if (fd >= 0 && (flags & O_PATH)) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode))
                return fd;
            ::close(fd);
        } else if (fd >= 0 || errno != ELOOP) {
            return fd;
        }
        if (!FollowLink())
            return -1;
    }
    errno = m_folder >= 0 ? ELOOP : errno;
    return -1;
}

QByteArray CurrentPathOf(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = QFile::encodeName(DescriptorPath(fd));
    const ssize_t got = fd >= 0 ? ::readlink(link.constData(), buffer, sizeof buffer - 1) : -1;
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

QByteArray TPlace::Path() const
{
    QByteArray folder = CurrentPathOf(m_folder);
    if (folder.isEmpty())
        folder = ".";
    return (folder.endsWith('/') ? folder : folder + '/') + m_name;
}

int OpenFolderByRule(const QByteArray& path, bool readable, bool create)
{
    int links = 0;
    const int folder = WalkFolder(AT_FDCWD, path, links, create);
    if (folder < 0 || !readable)
        return folder;
    const int opened = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    CloseKeepingErrno(folder);
    return opened;
}

int OpenFileByRule(const QString& path, int flags, mode_t mode)
{
    TPlace place;
    return place.Find(path) ? place.Open(flags, mode) : -1;
}

namespace {

// The regular file at the place (a link the rule allows followed), looked at
// through a descriptor that reads nothing (O_PATH), so a pipe or a device is
// never opened; anything else: -1 with errno EISDIR for a folder, EINVAL for
// the rest.
int LookAtRegularFile(TPlace& place, struct stat& st)
{
    const int entry = place.Open(O_PATH);
    if (entry < 0)
        return -1;
    if (::fstat(entry, &st) != 0) {
        CloseKeepingErrno(entry);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(entry);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL; // a folder is no file to open, as ever
        return -1;
    }
    return entry;
}

} // namespace

int ReopenJudged(int entry, int flags)
{
    const QByteArray self = QFile::encodeName(DescriptorPath(entry));
    const int fd = OpenAtWithoutWaiting(AT_FDCWD, self.constData(), flags | O_NOCTTY | O_CLOEXEC);
    CloseKeepingErrno(entry);
    return fd;
}

namespace {

// The group a new file in the folder is given (MakeNewFile): the
// installation's in a folder of that group or in place of a file of it,
// whoever makes it, also where the folder would give the maker's own group
// (no set-group-ID); elsewhere (the user's own folders) the one new files
// take there.
gid_t NewFileGroup(const struct stat& folder, const struct stat* old)
{
    const gid_t installation = InstallationGroup();
    return folder.st_gid == installation || (old && old->st_gid == installation) ? installation : gid_t(-1);
}

// A new file of the name in the folder, of the group NewFileGroup gives.
int MakeNewEntry(int folder, const QByteArray& name, int flags, mode_t mode)
{
    struct stat at {};
    if (::fstat(folder, &at) != 0)
        return -1;
    return MakeNewFile(folder, name, mode, NewFileGroup(at, nullptr), false, flags | O_NOCTTY);
}

} // namespace

int TPlace::OpenRegular(int flags, mode_t mode)
{
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
        // a new file only: whatever stands at the name (a link too) is never followed
        return m_folder >= 0 ? MakeNewEntry(m_folder, m_name, flags, mode) : (errno = EBADF, -1);
    }
    for (int attempt = 0; attempt < MaxLinks; ++attempt) {
        struct stat st {};
        const int entry = LookAtRegularFile(*this, st);
        if (entry < 0) {
            if (errno != ENOENT || !(flags & O_CREAT) || m_folder < 0)
                return -1;
            // nothing at the name (where the rule led): a new file, which is regular
            const int made = MakeNewEntry(m_folder, m_name, flags, mode);
            if (made >= 0)
                return made;
            if (errno == EEXIST)
                continue; // made meanwhile: looked at like any other
            return -1;
        }
        return ReopenJudged(entry, flags & (O_ACCMODE | O_TRUNC | O_APPEND));
    }
    errno = ELOOP;
    return -1;
}

int OpenRegularFileByRule(const QString& path, int flags, mode_t mode)
{
    TPlace place;
    return place.Find(path) ? place.OpenRegular(flags, mode) : -1;
}

int RegularFileErrorCode(int error)
{
    return error == EINVAL ? int(ErrNotPlainFile) : WinErrorFromErrno(error);
}

QString DescriptorPath(int fd, const QString& entry)
{
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    return entry.isEmpty() ? path : path + QLatin1Char('/') + entry;
}

bool ReadFileStart(int fd, qint64 length, QByteArray& bytes)
{
    bytes.resize(qsizetype(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

int ReadOpenFile(int fd, qint64 limit, QByteArray& bytes)
{
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (st.st_size > limit)
        return EFBIG;
    QByteArray read(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done <= limit) {
        // the read past the limit asks a whole piece as the others do: some
        // files of the system refuse a count they do not take (pagemap's 8 bytes)
        if (done == read.size())
            read.resize(qsizetype(done + 65536));
        const ssize_t got = ::read(fd, read.data() + done, size_t(read.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done >= limit ? EFBIG : errno; // the limit read and more refused: too large
        if (got == 0)
            break;
        done += got;
    }
    if (done > limit)
        return EFBIG; // it grew while it was read
    read.truncate(qsizetype(done));
    bytes = std::move(read);
    return 0;
}

TPlacedRead ReadPlacedFile(const QString& path, qint64 limit, QByteArray& bytes, QString* reason, int* code)
{
    TPlace place;
    place.Find(path); // a place not found fails the reading with the walk's errno
    return ReadPlacedFile(place, limit, bytes, reason, code);
}

TPlacedRead ReadPlacedFile(TPlace& place, qint64 limit, QByteArray& bytes, QString* reason, int* code)
{
    const int fd = place.IsValid() ? place.OpenRegular(O_RDONLY) : -1;
    const int openError = errno;
    bytes.clear();
    if (code)
        *code = 0;
    const auto refuse = [&](int refusal, const QString& why) {
        if (reason)
            *reason = why;
        if (code)
            *code = refusal;
        return TPlacedRead::Refused;
    };
    const auto failed = [&](int error) {
        if (error == ENOENT || error == ENOTDIR) {
            if (code)
                *code = ErrFileNotFound;
            return TPlacedRead::Missing;
        }
        const int refusal = WinErrorFromErrno(error);
        return refuse(refusal, QString::number(refusal) + QStringLiteral(" - ") + SystemErrorText(refusal));
    };
    if (fd < 0) {
        if (openError == EINVAL || openError == EISDIR)
            return refuse(ErrNotPlainFile, SystemErrorText(ErrNotPlainFile));
        return failed(openError);
    }
    QByteArray read;
    const int error = ReadOpenFile(fd, limit, read);
    ::close(fd);
    // the small limits of the few-line files in kB, not as "0 MB"
    if (error == EFBIG)
        return refuse(ErrFileTooLarge,
                      limit >= 1024 * 1024 ? QStringLiteral("Soubor je větší než %1 MB.").arg(limit / (1024 * 1024))
                                           : QStringLiteral("Soubor je větší než %1 kB.").arg(limit / 1024));
    if (error != 0)
        return failed(error);
    bytes = std::move(read);
    return TPlacedRead::Read;
}

bool OpenQFileByRule(QFile& file, QIODevice::OpenMode mode, mode_t permissions)
{
    int flags = 0;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags = O_RDWR;
    else if (mode & QIODevice::WriteOnly)
        flags = O_WRONLY;
    if (mode & QIODevice::WriteOnly) {
        if (!(mode & QIODevice::ExistingOnly))
            flags |= O_CREAT;
        if (mode & QIODevice::NewOnly)
            flags |= O_EXCL;
        if ((mode & QIODevice::Truncate)
            || !(mode & (QIODevice::Append | QIODevice::ReadOnly | QIODevice::NewOnly)))
            flags |= O_TRUNC;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
    }
    const int fd = OpenRegularFileByRule(file.fileName(), flags, permissions);
    if (fd < 0) {
        const int error = errno;
        file.setFileName(file.fileName()); // clears the last error
        errno = error;
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EBADF;
        return false;
    }
    return true;
}

namespace {

// A file with another name elsewhere may be anybody's, linked in by a
// member: it keeps its mode and group (false, EMLINK).
bool MayChangeAttributes(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) {
        errno = EMLINK;
        return false;
    }
    return true;
}

} // namespace

bool ChangeModeOf(int fd, mode_t mode)
{
    if (!MayChangeAttributes(fd))
        return false;
    if (::fchmod(fd, mode) == 0)
        return true;
    if (errno != EBADF || fd < 0)
        return false;
    // an O_PATH descriptor: its entry in /proc stands for the file opened
    const QByteArray opened = QFile::encodeName(DescriptorPath(fd));
    return ::chmod(opened.constData(), mode) == 0;
}

bool ChangeGroupOf(int fd, gid_t group)
{
    return MayChangeAttributes(fd) && ::fchownat(fd, "", uid_t(-1), group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

bool OnlyTrustedRenameIn(const struct stat& folder)
{
    const bool trusted = folder.st_uid == ::geteuid() || IsProgramsOwner(folder.st_uid);
    return trusted && (!(folder.st_mode & (S_IWGRP | S_IWOTH)) || (folder.st_mode & S_ISVTX));
}

mode_t SavedFileMode(const struct stat& folder, const struct stat* old)
{
    constexpr mode_t Shared = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    // only the restrictions of this user's own file or of the installation's
    // (root's, the programs' owner's) count: a member's mode is anything the
    // member chose
    const bool trusted = old && (old->st_uid == ::geteuid() || IsProgramsOwner(old->st_uid));
    return trusted && OnlyTrustedRenameIn(folder) ? old->st_mode & Shared : Shared;
}

namespace {

// Removes the entry of the folder when it is still the file opened.
void RemoveMade(int folder, const QByteArray& name, int fd)
{
    struct stat made {};
    struct stat there {};
    if (::fstat(fd, &made) == 0 && ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && made.st_dev == there.st_dev && made.st_ino == there.st_ino)
        ::unlinkat(folder, name.constData(), 0);
}

} // namespace

namespace {

// The group a file made new in the folder (its fstat) takes by itself: the
// folder's in a set-group-ID folder, else the process's.
gid_t GroupOfNewFileIn(const struct stat& folder)
{
    return (folder.st_mode & S_ISGID) ? folder.st_gid : ::getegid();
}

// Gives a file this process made (made: its fstat) the group, unless it is
// gid_t(-1), and, unless keepMode, the mode (under the creation mask unless
// pastMask) through its descriptor; a mode already as wanted stays.
bool GiveGroupAndMode(int fd, const struct stat& made, mode_t mode, gid_t group, bool pastMask, bool keepMode)
{
    if (group != gid_t(-1) && made.st_gid != group)
        (void)::fchown(fd, uid_t(-1), group); // a group not of the process's: the one given stays
    const mode_t wanted = pastMask ? mode : mode & ~CreationMask();
    return keepMode || (made.st_mode & 07777) == wanted || ChangeModeOf(fd, wanted);
}

} // namespace

int MakeNewFile(int folder, const QByteArray& name, mode_t mode, gid_t group, bool pastMask, int flags)
{
    mode &= S_IRWXU | S_IRWXG | S_IRWXO;
    struct stat at {};
    if (::fstat(folder, &at) != 0)
        return -1;
    const bool atOnce = group == gid_t(-1) || group == GroupOfNewFileIn(at);
    const int fd = ::openat(folder, name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            atOnce ? mode : mode & S_IRWXU);
    if (fd < 0)
        return -1;
    struct stat made {};
    // made at once with its mode under the mask, it keeps that; else only
    // ever wider than it was made: nobody else could open it before
    const bool ready =
        ::fstat(fd, &made) == 0 && GiveGroupAndMode(fd, made, mode, group, pastMask, atOnce && !pastMask);
    if (!ready) {
        const int error = errno;
        RemoveMade(folder, name, fd);
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

namespace {

// The mode and group of a saved file in the folder (its fstat) in place of
// old, and whether the mode passes the creation mask.
struct TSavedRule {
    mode_t mode;
    gid_t group;
    bool pastMask;
};

TSavedRule SavedRule(const struct stat& folder, const struct stat* old)
{
    const bool ownOld = old && old->st_uid == ::geteuid();
    return {SavedFileMode(folder, old), NewFileGroup(folder, old), ownOld || !OnlyTrustedRenameIn(folder)};
}

} // namespace

int MakeSavedFile(int folder, const QByteArray& name, const struct stat* old, int flags)
{
    struct stat at {};
    if (::fstat(folder, &at) != 0)
        return -1;
    const TSavedRule rule = SavedRule(at, old);
    return MakeNewFile(folder, name, rule.mode, rule.group, rule.pastMask, flags);
}

bool GiveSavedFileRule(int fd, int folder, const struct stat* old)
{
    struct stat at {}, st {};
    if (::fstat(folder, &at) != 0 || ::fstat(fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EPERM;
        return false;
    }
    const TSavedRule rule = SavedRule(at, old);
    // the group a new file of the folder takes where the rule names none
    const gid_t group = rule.group != gid_t(-1) ? rule.group : GroupOfNewFileIn(at);
    return GiveGroupAndMode(fd, st, rule.mode, group, rule.pastMask, false);
}

bool ChangeModeByRule(const QString& path, const std::function<mode_t(const struct stat&)>& mode)
{
    struct stat st {};
    TPlace place;
    const int fd = place.Find(path) ? LookAtRegularFile(place, st) : -1;
    if (fd < 0) {
        if (errno == EISDIR)
            errno = EINVAL; // anything but a regular file is left alone alike
        return false;
    }
    bool changed = true;
    if (const mode_t wanted = mode(st) & 07777; wanted != (st.st_mode & 07777))
        changed = ChangeModeOf(fd, wanted);
    CloseKeepingErrno(fd);
    return changed;
}

int ListEntriesAt(int folder, QList<QByteArray>& names)
{
    names.clear();
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return errno;
    DIR* dir = ::fdopendir(readable);
    if (!dir) {
        CloseKeepingErrno(readable);
        return errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return 0;
}

int RemoveEntryAt(int folder, const QByteArray& name)
{
    return RemoveEntry(folder, name, 0);
}

int RemoveEntryByRule(const QString& path)
{
    TPlace place;
    if (!place.Find(path))
        return errno;
    return RemoveEntryAt(place.Folder(), place.Name());
}

} // namespace platform
