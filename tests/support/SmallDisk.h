// A file system of a few KiB mounted over a folder (made when missing; as
// root), to be filled: a writer on it meets a full disk.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace testing_support {

class TSmallDisk
{
public:
    explicit TSmallDisk(const QString& folder, const char* size = "64k") : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const std::string options = std::string("size=") + size;
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    ~TSmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it could not be mounted (a test skips then).
    const char* Error() const { return m_error.c_str(); }
    // A file of the given name that takes all the room left.
    void Fill(const QString& name) const
    {
        QFile file(QFile::decodeName(m_folder) + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size()) {
        }
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace testing_support
