#include "platform/ROwnFolder.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct stat StatOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        st.st_mode = 0;
    return st;
}

// A folder of the effective user's own that nobody else may enter.
bool IsOwnPrivateFolder(int fd)
{
    const struct stat st = StatOf(fd);
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// A folder on the way: the user's (or, when root is allowed, root's), where
// nobody else may add or rename an entry (in a sticky folder nobody renames
// what is not theirs).
bool IsSafeOnTheWay(int fd, bool rootToo)
{
    const struct stat st = StatOf(fd);
    const bool owner = st.st_uid == ::geteuid() || (rootToo && st.st_uid == 0);
    return S_ISDIR(st.st_mode) && owner && (!(st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_mode & S_ISVTX));
}

// The folder of an absolute path, opened level by level without following
// a link, every folder on the way safe; -1 when it cannot be had so.
int OpenFolderWithoutLinks(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return -1;
    int current = ::open("/", FolderFlags);
    for (const QByteArray& part : path.split('/')) {
        if (current < 0)
            return -1;
        if (part.isEmpty() || part == ".")
            continue;
        const int next = part != ".." && IsSafeOnTheWay(current, true)
                             ? ::openat(current, part.constData(), FolderFlags)
                             : -1;
        ::close(current);
        current = next;
    }
    return current;
}

// A folder of the user's own in the folder (made 0700 when missing); -1
// when what stands at the name is none.
int OwnFolderIn(int parent, const char* name, bool isPrivate)
{
    if (parent < 0)
        return -1;
    int fd = ::openat(parent, name, FolderFlags);
    if (fd < 0 && errno == ENOENT && (::mkdirat(parent, name, S_IRWXU) == 0 || errno == EEXIST))
        fd = ::openat(parent, name, FolderFlags);
    if (fd >= 0 && !(isPrivate ? IsOwnPrivateFolder(fd) : IsSafeOnTheWay(fd, false))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray HomeOfEffectiveUser()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* user = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user || !user->pw_dir)
        return QByteArray();
    return QByteArray(user->pw_dir);
}

} // namespace

int OpenOwnFolder()
{
    // a runtime folder of another user (one inherited through sudo), or one
    // others may enter, is none of this user's
    const int runtime = OpenFolderWithoutLinks(qgetenv("XDG_RUNTIME_DIR"));
    if (IsOwnPrivateFolder(runtime))
        return runtime;
    if (runtime >= 0)
        ::close(runtime);
    // the home the user database names, never the environment's
    const int home = OpenFolderWithoutLinks(HomeOfEffectiveUser());
    const int cache = home >= 0 && IsSafeOnTheWay(home, true) ? OwnFolderIn(home, ".cache", false) : -1;
    const int own = OwnFolderIn(cache, "mvquelo", true);
    for (const int fd : {home, cache})
        if (fd >= 0)
            ::close(fd);
    return own;
}

int OpenFolderForPrivateFolders()
{
    const int own = OpenOwnFolder();
    if (own >= 0)
        return own;
    // never TMPDIR: the group may write there
    const int shared = OpenFolderWithoutLinks(QByteArrayLiteral("/tmp"));
    if (IsSafeOnTheWay(shared, true))
        return shared;
    if (shared >= 0)
        ::close(shared);
    return -1;
}

QString NoPlaceForPrivateFoldersText()
{
    return QStringLiteral("$XDG_RUNTIME_DIR není vaše vlastní složka (0700), ~/.cache/mvquelo nelze použít a ve "
                          "složce /tmp smějí přejmenovávat jiní.");
}

} // namespace platform
