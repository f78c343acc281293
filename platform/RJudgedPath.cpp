#include "platform/RJudgedPath.h"

#include "platform/RFolderAccess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

QStringList JudgedPathFolders(const QByteArray& pathValue)
{
    QStringList folders;
    for (const QByteArray& part : pathValue.split(':')) {
        if (!part.startsWith('/'))
            continue;
        const QString folder = QFile::decodeName(part);
        if (folders.contains(folder))
            continue;
        const int fd = OpenProgramToRunByPath(folder, TRunUse::Folder);
        if (fd < 0)
            continue;
        ::close(fd);
        folders << folder;
    }
    return folders;
}

QStringList JudgedPathFolders()
{
    return JudgedPathFolders(qgetenv("PATH"));
}

QByteArray JudgedPathValue()
{
    const QStringList folders = JudgedPathFolders();
    return folders.isEmpty() ? QByteArrayLiteral("/nonexistent") : QFile::encodeName(folders.join(QLatin1Char(':')));
}

QString FindProgramToRun(const QString& name, QString* reason, uid_t* owner)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        if (reason)
            *reason = QStringLiteral("\"%1\" není název programu.").arg(name);
        errno = EINVAL;
        return QString();
    }
    for (const QString& folder : JudgedPathFolders()) {
        const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
        const QByteArray pathBytes = QFile::encodeName(path);
        // the shell passes over what the runner may not execute
        if (::faccessat(AT_FDCWD, pathBytes.constData(), X_OK, AT_EACCESS) != 0)
            continue;
        const int fd = OpenProgramToRunByPath(path, TRunUse::Program, reason, owner);
        if (fd < 0)
            return QString();
        ::close(fd);
        return path;
    }
    if (reason)
        *reason = QStringLiteral("Program \"%1\" nebyl nalezen v žádné složce PATH, které lze věřit.").arg(name);
    errno = ENOENT;
    return QString();
}

} // namespace platform
