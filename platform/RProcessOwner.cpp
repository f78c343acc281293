/*
 * Reports the current process id and the host name. A pid counts as running when signal 0 can be
 * sent to it, or when the refusal is only a lack of permission.
 */
#include "platform/RProcessOwner.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform {

qint64 CurrentProcessId()
{
    return qint64(::getpid());
}

bool ProcessRunning(qint64 pid)
{
    if (pid <= 0 || pid > 0x7FFFFFFF)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString MachineName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

} // namespace platform
