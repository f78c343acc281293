#include "platform/RMutex.h"

#include "support/EnvGuard.h"
#include "support/GroupUsers.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString UniqueName()
{
    return QStringLiteral("MivoTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

// The user's own folder of the locks under the home the user database
// names: where a lock stands without a runtime folder of the user's.
QString OwnLockFolder()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? QFile::decodeName(user->pw_dir) + QStringLiteral("/.cache/mvquelo/") : QString();
}

// The locks a test made go when it ends (their folder stays: the programs' own).
struct TLocksMade {
    QStringList paths;
    ~TLocksMade()
    {
        for (const QString& path : paths)
            ::unlink(QFile::encodeName(path).constData());
    }
};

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

// Under sudo or su no runtime folder is the user's (Qt's own fallback in
// the temporary folder belongs to someone else): the lock never goes to a
// fixed name in the shared temporary folder, where any user's link made the
// program (root too) create a file wherever the link led, nor follows a link
// at its own name; it stands in the user's own folder under the home the
// user database names, whatever $HOME says.
TEST(MutexTest, WithoutARuntimeFolderTheLockStandsInTheUsersOwnFolderAndNeverFollowsALink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    using namespace testing_support;
    const TEnvGuard runtimeGuard("XDG_RUNTIME_DIR"), temporaryGuard("TMPDIR"), homeGuard("HOME");
    TTempDir shared(false), victims(false);
    Own(shared.Path(), 0, 01777, 0); // a temporary folder every user writes in
    const QString user = QFile::decodeName(::getpwuid(::geteuid())->pw_name);
    Folder(shared.File(QStringLiteral("runtime-") + user), Member, 0700);
    Folder(shared.File(QStringLiteral("home")), Member, 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.Path()));
    qputenv("HOME", QFile::encodeName(shared.File(QStringLiteral("home"))));
    TLocksMade made;

    const QString name = UniqueName();
    const QString throughOldName = victims.File(QStringLiteral("stara.lock"));
    PutLink(shared.File(name + QStringLiteral(".lock")), throughOldName, Member);
    int handle = CreateNamedMutex(name);
    made.paths << OwnLockFolder() + name + QStringLiteral(".lock");
    EXPECT_GT(handle, 0);
    EXPECT_FALSE(QFileInfo::exists(throughOldName)) << "nothing was made through the link in the shared folder";
    EXPECT_TRUE(QFileInfo(shared.File(name + QStringLiteral(".lock"))).isSymLink());
    EXPECT_TRUE(Held(made.paths.last()));
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(OwnLockFolder()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(QDir(shared.File(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "$HOME is not the user's home";
    ReleaseNamedMutex(handle);

    // a link at the lock's own name (only root could put one there) is not followed either
    const QString linked = UniqueName();
    const QString throughNewName = victims.File(QStringLiteral("nova.lock"));
    made.paths << OwnLockFolder() + linked + QStringLiteral(".lock");
    PutLink(made.paths.last(), throughNewName, Member);
    handle = CreateNamedMutex(linked);
    EXPECT_EQ(handle, 0) << "no lock: the program runs on without it";
    EXPECT_FALSE(QFileInfo::exists(throughNewName));
    EXPECT_TRUE(QFileInfo(made.paths.last()).isSymLink());
    ReleaseNamedMutex(handle);
}

// Only a runtime folder of the user's own that nobody else may enter, reached
// without a link, holds the lock (and is left as it was); else the lock
// stands in the user's own folder under its home.
TEST(MutexTest, ARuntimeFolderOfAnotherUserOrOpenToOthersIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    using namespace testing_support;
    const struct {
        const char* why;
        uid_t owner;
        mode_t mode;
        bool throughLink;
        bool used;
    } rows[] = {
        {"the user's own", ::geteuid(), 0700, false, true},
        {"a member's (inherited through sudo)", Member, 0700, false, false},
        {"open to the group", ::geteuid(), 0770, false, false},
        {"readable by others", ::geteuid(), 0705, false, false},
        {"the user's own behind a link", ::geteuid(), 0700, true, false},
    };
    const TEnvGuard runtimeGuard("XDG_RUNTIME_DIR"), temporaryGuard("TMPDIR");
    const TTempDir dir(false);
    qputenv("TMPDIR", QFile::encodeName(dir.Path())); // where Qt would make a runtime folder of its own
    for (const auto& row : rows) {
        const QString folder = dir.File(QString::number(&row - rows)) + QLatin1Char('/');
        const QString runtime = folder + QStringLiteral("runtime");
        Folder(runtime, row.owner, row.mode);
        const QString named = row.throughLink ? folder + QStringLiteral("odkaz") : runtime;
        if (row.throughLink)
            PutLink(named, runtime, ::geteuid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(named));
        TLocksMade made;
        const QString name = UniqueName();
        made.paths << OwnLockFolder() + name + QStringLiteral(".lock");
        int handle = CreateNamedMutex(name);
        EXPECT_GT(handle, 0) << row.why;
        EXPECT_EQ(QFileInfo::exists(runtime + QStringLiteral("/") + name + QStringLiteral(".lock")), row.used)
            << row.why;
        EXPECT_EQ(QFileInfo::exists(made.paths.last()), !row.used) << row.why;
        EXPECT_EQ(ModeOf(runtime), row.mode) << row.why;
        ReleaseNamedMutex(handle);
    }
}
