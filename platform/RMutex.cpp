/*
 * Creates a lock file named after the mutex in the user's own folder and takes a shared
 * open-file-description lock on it. The open descriptor is the handle, and it stays open until
 * ReleaseNamedMutex closes it and resets it to 0.
 */
#include "platform/RMutex.h"

#include "platform/RLinkRule.h"
#include "platform/ROwnFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int CreateNamedMutex(const QString& name)
{
    const QByteArray file = QFile::encodeName(name) + ".lock";
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return 0;
    const int folder = OpenOwnFolder();
    if (folder < 0)
        return 0;
    int fd = OpenAtWithoutWaiting(folder, file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                  S_IRUSR | S_IWUSR);
    ::close(folder);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        return 0;
    struct flock fl {};
    fl.l_type = F_RDLCK; // shared: a second program starts as well
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &fl);
    // Callers read 0 as "no lock", so a descriptor that happens to be 0 is duplicated to a higher
    // number.
    return fd == 0 ? dup(fd) : fd;
}

void ReleaseNamedMutex(int& handle)
{
    if (handle > 0)
        ::close(handle);
    handle = 0;
}

} // namespace platform
