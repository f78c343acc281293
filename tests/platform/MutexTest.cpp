#include "platform/RMutex.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString LockFile(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

// Whether any program holds a lock on the file, as another program would ask.
bool Held(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    return fl.l_type != F_UNLCK;
}

} // namespace

TEST(MutexTest, TheProgramsLockIsHeldWhileItRunsAndASecondStartIsNotRefused)
{
    const QString name = QStringLiteral("MivoTest-") + QUuid::createUuid().toString(QUuid::Id128);
    int first = CreateNamedMutex(name);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(Held(LockFile(name)));
    EXPECT_EQ(QFile::permissions(LockFile(name)) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions{})
        << "other users see nothing of it";

    int second = CreateNamedMutex(name);
    EXPECT_GT(second, 0);
    ReleaseNamedMutex(first);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(Held(LockFile(name))) << "the second program still holds it";
    ReleaseNamedMutex(second);
    EXPECT_FALSE(Held(LockFile(name)));
    ReleaseNamedMutex(second); // twice is harmless
    QFile::remove(LockFile(name));
}
