#include "platform/RMutex.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int CreateNamedMutex(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    struct flock fl {};
    fl.l_type = F_RDLCK; // shared: a second program starts as well
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &fl);
    return fd == 0 ? dup(fd) : fd;
}

void ReleaseNamedMutex(int& handle)
{
    if (handle > 0)
        ::close(handle);
    handle = 0;
}

} // namespace platform
