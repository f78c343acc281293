#include "platform/RFolderAccess.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Changes the mode of an entry the process may change; symbolic links never.
void GrantEntry(const QByteArray& path, bool& isFolder)
{
    struct stat st {};
    isFolder = false;
    if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    isFolder = S_ISDIR(st.st_mode);
    const uid_t self = ::geteuid();
    if (self != 0 && st.st_uid != self)
        return;
    mode_t mode = st.st_mode & 07777;
    if (isFolder)
        mode |= S_IRGRP | S_IWGRP | S_IXGRP | S_ISGID;
    else if (S_ISREG(st.st_mode))
        mode |= S_IRGRP | S_IWGRP | ((mode & S_IXUSR) ? S_IXGRP : 0);
    else
        return;
    mode &= ~mode_t(S_IRWXO);
    if (mode != (st.st_mode & 07777))
        ::chmod(path.constData(), mode);
}

void GrantTree(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                     | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        bool isFolder = false;
        GrantEntry(QFile::encodeName(path), isFolder);
        if (isFolder)
            GrantTree(path);
    }
}

} // namespace

void GrantGroupAccessTree(const QString& folder)
{
    QString root = folder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    bool isFolder = false;
    GrantEntry(QFile::encodeName(root), isFolder);
    if (isFolder)
        GrantTree(root);
}

bool CloseToGroupWriting(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP;
    if ((st.st_mode & 07777) == mode)
        return true;
    const uid_t self = ::geteuid();
    if (self != 0 && st.st_uid != self)
        return false;
    return ::chmod(path.constData(), mode) == 0;
}

bool BelongsWithPrograms(const QString& file)
{
    struct stat program {};
    if (::stat("/proc/self/exe", &program) != 0)
        return false;
    const auto trusted = [&](const struct stat& st) { return st.st_uid == 0 || st.st_uid == program.st_uid; };
    const QByteArray path = QFile::encodeName(file);
    struct stat link {};
    struct stat target {};
    if (::lstat(path.constData(), &link) != 0 || ::stat(path.constData(), &target) != 0)
        return false;
    return trusted(link) && trusted(target) && S_ISREG(target.st_mode) && (target.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

unsigned UseGroupCreationMask()
{
    return ::umask(S_IRWXO);
}

} // namespace platform
