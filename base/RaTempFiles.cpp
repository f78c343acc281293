#include "base/RaTempFiles.h"

#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/ROwnFolder.h"
#include "platform/RPath.h"
#include "platform/RProcessOwner.h"
#include "platform/RTempVariables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

QString HandOffCopy(const QString& path, bool* noPlace)
{
    if (noPlace)
        *noPlace = false;
    // where nobody else may add, rename or change an entry on the way, whatever TMPDIR says
    const int parent = platform::OpenFolderForPrivateFolders();
    if (parent < 0) {
        if (noPlace)
            *noPlace = true;
        errno = EACCES;
        return QString();
    }
    const QString name = QFileInfo(path).fileName();
    const int source = name.isEmpty() ? -1 : platform::OpenRegularFileByRule(platform::ResolvePath(path));
    if (source < 0) {
        const int error = errno;
        ::close(parent);
        errno = error;
        return QString();
    }
    const QString temporary = QFile::decodeName(platform::CurrentPathOf(parent));
    QByteArray folder;
    const int inside = MakePrivateFolderAt(parent, [] {
        return QFile::encodeName(TempName8() + HandOffFolderEnd);
    }, folder);
    const int copy = inside < 0 ? -1
                                : ::openat(inside, QFile::encodeName(name).constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool copied = copy >= 0;
    int error = copied ? 0 : errno;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            copied = false;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t written = ::write(copy, buffer + done, size_t(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error = written < 0 ? errno : ENOSPC;
                copied = false;
            } else {
                done += written;
            }
        }
    }
    if (copy >= 0 && ::close(copy) != 0 && copied) {
        error = errno;
        copied = false;
    }
    if (!copied && inside >= 0) {
        ::unlinkat(inside, QFile::encodeName(name).constData(), 0);
        // the folder is this user's where nobody else renames it
        ::unlinkat(parent, folder.constData(), AT_REMOVEDIR);
    }
    ::close(source);
    if (inside >= 0)
        ::close(inside);
    if (parent >= 0)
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
