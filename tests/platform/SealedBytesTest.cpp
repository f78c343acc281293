#include "platform/RSealedBytes.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace platform;
using testing_support::TTempDir;

namespace {

class TOpenFile
{
public:
    explicit TOpenFile(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {}
    ~TOpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// The copy is what the file held when it was made: its owner rewriting or
// cutting the file short afterwards reaches nothing of it.
TEST(SealedBytesTest, TheCopyKeepsWhatTheFileHeld)
{
    TTempDir dir;
    const QByteArray held = QByteArray("OTTO") + QByteArray(70000, 'a') + "konec";
    const TOpenFile file(dir.Write(QStringLiteral("pismo.ttf"), held + "za koncem"));
    ASSERT_GE(file.Fd(), 0);
    TSealedBytes bytes;
    ASSERT_TRUE(bytes.CopyFrom(file.Fd(), held.size()));
    EXPECT_EQ(::lseek(file.Fd(), 0, SEEK_CUR), 0); // the file's offset is left alone

    ASSERT_EQ(::pwrite(file.Fd(), "XXXX", 4, 0), 4);
    ASSERT_EQ(::ftruncate(file.Fd(), 10), 0);
    EXPECT_EQ(bytes.Size(), held.size());
    EXPECT_EQ(bytes.Bytes(), held);

    TSealedBytes moved = std::move(bytes);
    EXPECT_EQ(moved.Bytes(), held);
    EXPECT_EQ(bytes.Size(), 0);
}

TEST(SealedBytesTest, AFileShorterThanAskedKeepsNothing)
{
    TTempDir dir;
    const TOpenFile file(dir.Write(QStringLiteral("kratky.ttf"), QByteArray(100, 'k')));
    TSealedBytes bytes;
    errno = 0;
    EXPECT_FALSE(bytes.CopyFrom(file.Fd(), 101));
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(bytes.Size(), 0);
    EXPECT_TRUE(bytes.Bytes().isNull());
}

// Where the kernel cannot copy from a file system (this one of the
// process's own, on some kernels), the bytes are read all the same.
TEST(SealedBytesTest, AFileTheKernelCannotCopyFromIsRead)
{
    QFile command(QStringLiteral("/proc/self/cmdline"));
    ASSERT_TRUE(command.open(QIODevice::ReadOnly));
    const QByteArray expected = command.readAll();
    const TOpenFile file(QStringLiteral("/proc/self/cmdline"));
    TSealedBytes bytes;
    ASSERT_TRUE(bytes.CopyFrom(file.Fd(), expected.size()));
    EXPECT_EQ(bytes.Bytes(), expected);
}
