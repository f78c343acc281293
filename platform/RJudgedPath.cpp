/*
 * Narrows program and library lookup to folders that OpenProgramToRunByPath accepts.
 * JudgedPathFolders filters a colon-separated list to those absolute folders, in order and without
 * exact repeats, and the PATH helpers build the process's own PATH and child environments from
 * that list. FindProgramToRun searches the folders as the shell does and judges the file it picks;
 * FindSystemLibrary searches LD_LIBRARY_PATH's judged folders and then the folders libc and Qt
 * Core were loaded from. Failures give an empty string with errno set.
 */
#include "platform/RJudgedPath.h"

#include "platform/RFolderAccess.h"
#include "platform/RTempVariables.h"

#include <QFile>

#include <cerrno>
#include <dlfcn.h>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QStringList JudgedPathFolders(const QByteArray& pathValue)
{
    QStringList folders;
    for (const QByteArray& part : pathValue.split(':')) {
        // Relative and empty entries are dropped, so "." or an empty entry never lets the current
        // folder in.
        if (!part.startsWith('/'))
            continue;
        const QString folder = QFile::decodeName(part);
        // Only exact repeats are skipped: "/bin" and "/bin/" are different strings and can both
        // stay.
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

void UseJudgedPath()
{
    qputenv("PATH", JudgedPathValue());
}

QString FindProgramToRun(const QString& name, QString* reason, uid_t* owner)
{
    // A name with '/' or a dot name would leave the judged folders, so it is refused with EINVAL.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        if (reason)
            *reason = QStringLiteral("\"%1\" není název programu.").arg(name);
        errno = EINVAL;
        return QString();
    }
    for (const QString& folder : JudgedPathFolders()) {
        // A folder already ending in '/', such as "/", gets no second slash.
        const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
        const QByteArray pathBytes = QFile::encodeName(path);
        // the shell passes over what the runner may not execute and what is
        // no regular file (a folder at the name)
        struct stat st {};
        if (::stat(pathBytes.constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || ::faccessat(AT_FDCWD, pathBytes.constData(), X_OK, AT_EACCESS) != 0)
            continue;
        const int fd = OpenProgramToRunByPath(path, TRunUse::Program, reason, owner);
        // The first runnable candidate decides: if the judge refuses it the search stops with the
        // judge's errno instead of trying later folders.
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

QProcessEnvironment EnvironmentWithJudgedPath()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QFile::decodeName(JudgedPathValue()));
    // what it makes in its temporary folder is its own choice, and it may outlive ours
    RestoreStartTemporaryVariables(environment);
    return environment;
}

namespace {

// The folder a library already loaded (by its soname) came from; empty when
// it is not loaded.
QString LoadedLibraryFolder(const char* soname)
{
    // RTLD_NOLOAD only returns a handle to a library already loaded, so nothing new is loaded;
    // dlclose drops the extra reference.
    void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return QString();
    char origin[PATH_MAX] = {};
    const bool told = ::dlinfo(handle, RTLD_DI_ORIGIN, origin) == 0;
    ::dlclose(handle);
    return told ? QFile::decodeName(origin) : QString();
}

} // namespace

QString FindSystemLibrary(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        errno = EINVAL;
        return QString();
    }
    QStringList folders = JudgedPathFolders(qgetenv("LD_LIBRARY_PATH"));
    // The folders of the loaded libc and Qt Core come after LD_LIBRARY_PATH's folders, each added
    // once.
    for (const char* loaded : {"libc.so.6", "libQt6Core.so.6"}) {
        const QString folder = LoadedLibraryFolder(loaded);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st {};
        // lstat does not follow links, so any entry at the name, a link too, ends the search and
        // goes to the judge.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const int fd = OpenProgramToRunByPath(path, TRunUse::Script);
        if (fd < 0)
            return QString();
        ::close(fd);
        return path;
    }
    errno = ENOENT;
    return QString();
}

} // namespace platform
