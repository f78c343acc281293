#include "base/RaReplaceFile.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

QString ReasonOf(int code)
{
    return platform::FileErrorReason(code);
}

} // namespace

TReplacingFile::TReplacingFile(const QString& target) : m_target(platform::ResolvePath(target))
{
}

TReplacingFile::~TReplacingFile()
{
    if (!m_committed)
        Discard();
}

bool TReplacingFile::Fail(const QString& reason)
{
    m_error = reason;
    return false;
}

bool TReplacingFile::Open()
{
    Discard();
    m_committed = false;
    m_error.clear();
    if (m_target.isEmpty())
        return Fail(ReasonOf(platform::ErrPathNotFound));
    // the folder by the link rule; a link at the name only when the rule follows it
    if (!m_place.Find(m_target) || !m_place.FollowLink())
        return Fail(ReasonOf(errno == ENOENT ? int(platform::ErrPathNotFound) : platform::WinErrorFromErrno(errno)));
    m_target = QFile::decodeName(m_place.Path());
    struct stat old {};
    const bool replacing =
        ::fstatat(m_place.Folder(), m_place.Name().constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return Fail(ReasonOf(platform::ErrAccessDenied));
    RemoveStaleSiblings(m_target); // left by a writer that was killed
    QString candidate;
    int fd = -1;
    const bool made = MakeWithFreshName([&] {
        // hidden, and with the extension of the system's temporaries
        candidate = SiblingTempName(m_target);
        // the mode a saved file has: never another user's, never executable
        fd = platform::MakeSavedFile(m_place.Folder(), QFile::encodeName(QFileInfo(candidate).fileName()),
                                     replacing ? &old : nullptr);
        return fd >= 0;
    });
    if (!made) {
        if (errno == EEXIST)
            return Fail(ReasonOf(platform::ErrFileExists));
        // the file is new: a missing part of the path is the folder's
        return Fail(ReasonOf(errno == ENOENT ? int(platform::ErrPathNotFound) : platform::WinErrorFromErrno(errno)));
    }
    m_temporary = candidate;
    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Discard();
        return Fail(ReasonOf(platform::ErrAccessDenied));
    }
    return true;
}

void TReplacingFile::CloseDevice()
{
    if (m_file && m_file->isOpen())
        m_file->close();
}

bool TReplacingFile::Commit()
{
    if (m_temporary.isEmpty())
        return Fail(m_error.isEmpty() ? ReasonOf(platform::ErrInvalidHandle) : m_error);
    if (m_file && m_file->isOpen()) {
        // a write the buffer held back fails here, before anything is renamed
        errno = 0;
        int code = m_file->flush() ? platform::FlushToDisk(m_file->handle()) : 0;
        if (code == 0 && m_file->error() != QFileDevice::NoError)
            code = m_file->error() == QFileDevice::ResourceError || errno == 0 ? int(platform::ErrDiskFull)
                                                                                 : platform::WinErrorFromErrno(errno);
        if (code != 0) {
            Discard();
            return Fail(ReasonOf(code));
        }
        m_file->close();
    }
    const QByteArray temporary = QFile::encodeName(QFileInfo(m_temporary).fileName());
    struct stat st {};
    if (::fstatat(m_place.Folder(), temporary.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Discard();
        return Fail(ReasonOf(platform::ErrFileNotFound));
    }
    // over the entry at the name itself: a link put there meanwhile is replaced, never followed
    if (::renameat(m_place.Folder(), temporary.constData(), m_place.Folder(), m_place.Name().constData()) != 0) {
        const int code = platform::WinErrorFromErrno(errno);
        Discard();
        return Fail(ReasonOf(code));
    }
    m_temporary.clear();
    m_file.reset();
    m_committed = true;
    return true;
}

QString TReplacingFile::TemporaryPathInFolder() const
{
    if (m_temporary.isEmpty() || !m_place.IsValid())
        return m_temporary;
    return platform::DescriptorPath(m_place.Folder(), QFileInfo(m_temporary).fileName());
}

void TReplacingFile::Discard()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    if (!m_temporary.isEmpty() && m_place.IsValid())
        ::unlinkat(m_place.Folder(), QFile::encodeName(QFileInfo(m_temporary).fileName()).constData(), 0);
    m_temporary.clear();
}

bool WriteReplacing(const QString& target, const std::function<bool(QIODevice&)>& writer, QString* errorText)
{
    TReplacingFile file(target);
    auto fail = [&](const QString& reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };
    if (!file.Open())
        return fail(file.ErrorText());
    errno = 0;
    if (!writer(file.Device())) {
        // the writer's own failure says nothing more; a refused write is told in Czech
        const int error = errno;
        QString reason;
        // a short write leaves the device without an error, but the system said why
        if (error == ENOSPC || error == EFBIG || error == EDQUOT)
            reason = ReasonOf(platform::WinErrorFromErrno(error));
        else if (file.Device().error() == QFileDevice::ResourceError)
            reason = ReasonOf(platform::ErrDiskFull);
        else if (file.Device().error() != QFileDevice::NoError)
            reason = error != 0 ? ReasonOf(platform::WinErrorFromErrno(error)) : file.Device().errorString();
        file.Discard();
        return fail(reason);
    }
    if (!file.Commit())
        return fail(file.ErrorText());
    return true;
}

int CheckReplaceable(const QString& path)
{
    const QString resolved = platform::ResolvePath(path);
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.dir().exists())
        return platform::ErrPathNotFound;
    if (info.isDir())
        return platform::ErrAccessDenied;
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) != 0)
        return platform::WinErrorFromErrno(errno);
    if (!info.exists())
        return platform::ErrOk;
    platform::TFileHandle handle;
    return handle.Open(resolved, platform::TAccess::Write, platform::TShare::DenyNone,
                       platform::TCreation::OpenExisting);
}

} // namespace base
