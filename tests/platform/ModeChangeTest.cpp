// Modes change only on a file that has no other name: a second link may
// name another user's file that a member linked in.
#include "platform/RLinkRule.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TTempDir;

namespace {

// Returns the permission and special bits of the file, or mode_t(-1) when stat fails.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Opens the path with the given flags and changes the mode through the descriptor; errno from
// ChangeModeOf is saved across close, so the caller sees the change's error and not close's.
bool ChangeThroughDescriptor(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const bool changed = platform::ChangeModeOf(fd, 0640);
    const int error = errno;
    ::close(fd);
    errno = error;
    return changed;
}

} // namespace

TEST(ModeChangeTest, AFileWithASecondLinkKeepsItsMode)
{
    const struct {
        const char* how;
        std::function<bool(const QString&)> change; // to 0640
    } rows[] = {
        {"through a descriptor", [](const QString& path) { return ChangeThroughDescriptor(path, O_RDONLY); }},
        {"through an O_PATH descriptor", [](const QString& path) { return ChangeThroughDescriptor(path, O_PATH); }},
        {"by the link rule",
         [](const QString& path) { return platform::ChangeModeByRule(path, [](const struct stat&) { return 0640; }); }},
    };
    // Each row gets a fresh temporary directory, and the file gets a second name by hard link
    // before any change is tried.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        TTempDir dir;
        const QString file = dir.Write("soubor.ini", "a");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.File("x.mnu")).constData()), 0);
        // Cleared first, so the EMLINK check sees a value set by the change itself.
        errno = 0;
        EXPECT_FALSE(row.change(dir.File("x.mnu")));
        EXPECT_EQ(errno, EMLINK);
        EXPECT_EQ(ModeOf(file), mode_t(0660));
        // with its only name it changes
        ASSERT_EQ(::unlink(QFile::encodeName(dir.File("x.mnu")).constData()), 0);
        EXPECT_TRUE(row.change(file));
        EXPECT_EQ(ModeOf(file), mode_t(0640));
    }
}
