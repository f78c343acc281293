/*
 * Decides whether paths lie inside the installation's folders and whether a folder is, or holds, a
 * program folder, and removes files only where those checks allow. Paths are judged after
 * following every link: FollowedPath gives the real location, which is compared with the canonical
 * form of each configured folder. Folder checks work on opened descriptors, so the folder that is
 * judged is the same one that is then used. RemoveCleanedFile and TCleanedFolder open the folder,
 * refuse it when it is or holds a program folder, and only then remove an entry at that
 * descriptor. Results are the platform layer's Windows-style error codes.
 */
#include "base/RaInstallFolders.h"

#include "base/RaSettings.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// The path with every link followed: the deepest part that exists, made
// canonical, and the missing rest as it was written. Empty when the path
// cannot be judged (a ".." part, a link that leads nowhere).
QString FollowedPath(const QString& path)
{
    const QString mapped = platform::ResolvePath(path);
    if (mapped.isEmpty())
        return QString();
    const QStringList parts = mapped.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A ".." part is refused rather than judged, since cleanPath below would remove it by text
    // alone without following the link before it.
    if (parts.contains(QStringLiteral("..")))
        return QString();
    QString existing = QDir::cleanPath(QDir::current().absoluteFilePath(mapped));
    QString rest;
    // Example: for "/srv/data/new/a.txt" where only "/srv/data" exists, the loop climbs twice,
    // rest becomes "new/a.txt", and the result is canonical "/srv/data" joined with it.
    while (true) {
        const QFileInfo info(existing);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return QString();
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        }
        // exists() follows links, so a name that is a link yet does not exist leads nowhere;
        // reaching the root means nothing on the path exists. Both make the path unjudgeable.
        if (info.isSymLink() || existing == QLatin1String("/"))
            return QString();
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.absolutePath();
    }
}

bool Within(const QString& path, const QString& folder)
{
    // An empty folder, such as one that did not resolve or does not exist, contains nothing.
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The folder is matched as a whole part: "/data2/x" is not within "/data", because the path
    // must start with "/data/".
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Opens a folder for judging only, following every link.
int OpenFolderToJudge(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

QStringList ProgramFolders()
{
    QStringList folders;
    if (!CfgProgramDir.trimmed().isEmpty())
        folders << platform::ResolvePath(CfgProgramDir.trimmed());
    folders << QDir::currentPath();
    // applicationDirPath needs an application object; without one, only the configured folder and
    // the current folder count.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    return folders;
}

} // namespace

QStringList InstallationFolders()
{
    QStringList folders;
    for (const QString* folder : {&CfgProgramDir, &CfgDataDir, &CfgReportDir, &CfgWorkDir, &CfgErrorDir})
        if (!folder->trimmed().isEmpty())
            folders << *folder;
    // the programs run in their program folder, where "config.txt" is read
    folders << QDir::currentPath() << platform::LocalWorkRoot();
    return folders;
}

bool InsideInstallation(const QString& path)
{
    const QString followed = FollowedPath(path);
    if (followed.isEmpty())
        return false;
    for (const QString& folder : InstallationFolders()) {
        const QString root = platform::ResolvePath(folder);
        // A folder that cannot be resolved or does not exist gets an empty canonical path, which
        // Within never matches.
        const QString canonical = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        if (Within(followed, canonical))
            return true;
    }
    return false;
}

QString OutsideInstallationText(const QString& file, const QString& entry, const QString& path)
{
    return QStringLiteral("Soubor \"%1\", %2: cesta \"%3\" vede mimo složky instalace (programu, dat, sestav, "
                          "pracovních souborů a chyb), proto nebyla použita.")
        .arg(file, entry, path);
}

bool IsOrHoldsProgramFolder(int folder)
{
    for (const QString& program : ProgramFolders()) {
        const int inner = program.isEmpty() ? -1 : OpenFolderToJudge(program);
        // A program folder that is empty or cannot be opened is skipped, not counted as a match.
        if (inner < 0)
            continue;
        const bool holds = platform::FolderIsOrHolds(folder, inner);
        ::close(inner);
        // The descriptor is closed before the result is acted on, so no return path keeps it open.
        if (holds)
            return true;
    }
    return false;
}

bool IsOrHoldsProgramFolder(const QString& path)
{
    const QString resolved = platform::ResolvePath(path);
    const int folder = resolved.isEmpty() ? -1 : OpenFolderToJudge(resolved);
    // A path that cannot be resolved or opened counts as not holding a program folder.
    if (folder < 0)
        return false;
    const bool holds = IsOrHoldsProgramFolder(folder);
    ::close(folder);
    return holds;
}

QString ProgramFolderText(const QString& file, const QString& entry, const QString& path)
{
    return QStringLiteral("Soubor \"%1\", %2: cesta \"%3\" vede do složky programu nebo do složky, která ji "
                          "obsahuje, proto nebyla použita.")
        .arg(file, entry, path);
}

namespace {

// Removes the entry of a folder reached by the rule that is no program
// folder and holds none: never a folder, nor a file that belongs with the
// programs (*kept then gets its owner), nor what a link at the name leads to.
int RemoveCleanedEntry(int folder, const QByteArray& name, uid_t* kept)
{
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW judges a link at the name itself, so unlinkat below removes the link and
    // never what it points to.
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return platform::WinErrorFromErrno(errno);
    // a member may swap the entry after this look only for one it could
    // have removed itself: the program folders are sticky, the others the group's
    if (S_ISDIR(st.st_mode))
        return platform::ErrAccessDenied;
    if (platform::BelongsWithPrograms(st)) {
        if (kept)
            *kept = st.st_uid;
        return platform::ErrAccessDenied;
    }
    // Flags 0 remove a non-directory entry only, matching the refusal of directories above.
    if (::unlinkat(folder, name.constData(), 0) != 0)
        return platform::WinErrorFromErrno(errno);
    return platform::ErrOk;
}

} // namespace

int RemoveCleanedFile(const QString& path, uid_t* kept)
{
    const QString resolved = platform::ResolvePath(path);
    if (resolved.isEmpty())
        return platform::ErrPathNotFound;
    platform::TPlace place;
    if (!place.Find(resolved))
        return platform::WinErrorFromErrno(errno);
    // The folder is judged through the descriptor that TPlace found, so the entry is removed from
    // the same folder that was checked.
    if (IsOrHoldsProgramFolder(place.Folder()))
        return platform::ErrAccessDenied;
    return RemoveCleanedEntry(place.Folder(), place.Name(), kept);
}

TCleanedFolder::TCleanedFolder(const QString& folder)
{
    const QString resolved = platform::ResolvePath(folder);
    m_folder = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved));
    // errno is read right after the open fails, before another call can change it; a refusal
    // stored here makes every later List, Look and Remove fail with it.
    if (m_folder < 0)
        m_refusal = resolved.isEmpty() ? platform::ErrPathNotFound : platform::WinErrorFromErrno(errno);
    else if (IsOrHoldsProgramFolder(m_folder))
        m_refusal = platform::ErrAccessDenied;
}

TCleanedFolder::~TCleanedFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

int TCleanedFolder::List(QList<QByteArray>& names) const
{
    // Names are cleared first, so a refused or failed listing leaves an empty list.
    names.clear();
    if (m_refusal != 0)
        return m_refusal;
    const int error = platform::ListEntriesAt(m_folder, names);
    return error == 0 ? platform::ErrOk : platform::WinErrorFromErrno(error);
}

bool TCleanedFolder::Look(const QByteArray& name, struct stat& st, bool follow) const
{
    return m_refusal == 0 && ::fstatat(m_folder, name.constData(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

int TCleanedFolder::Remove(const QByteArray& name, uid_t* kept) const
{
    if (m_refusal != 0)
        return m_refusal;
    // Only one plain entry of the opened folder may be named: a slash, "." or ".." would reach
    // past it.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return platform::ErrFileNotFound;
    return RemoveCleanedEntry(m_folder, name, kept);
}

} // namespace base
