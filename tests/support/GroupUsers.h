// The users a test run as root plays on a shared installation: the
// installer, who owns its folders, and a member of its group; and the
// entries they own.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

constexpr uid_t Installer = 4321; // owns the installation's folders
constexpr uid_t Member = 65534;   // nobody, a member of the group nogroup
constexpr gid_t Group = 65534;
constexpr gid_t InstallerOwnGroup = 4321; // the installer's private group

// Becomes the user, a member of the installation's group only, with the
// primary group (the installation's unless told), or of the primary group
// alone when not alsoGroup; root (0) stays as it is. False when the system
// refused.
inline bool BecomeGroupUser(uid_t uid, gid_t primary = Group, bool alsoGroup = true)
{
    if (uid == 0)
        return true;
    const gid_t groups[] = {primary, Group};
    return ::setgroups(primary == Group || !alsoGroup ? 1 : 2, groups) == 0 && ::setgid(primary) == 0
           && ::setuid(uid) == 0;
}

// Gives the entry (a link itself, not what it names) its owner and group,
// and the mode unless it is 0.
inline void Own(const QString& path, uid_t owner, mode_t mode, gid_t group = Group)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::lchown(name.constData(), owner, group), 0) << name.constData();
    if (mode != 0) {
        ASSERT_EQ(::chmod(name.constData(), mode), 0) << name.constData();
    }
}

inline void Put(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode, gid_t group = Group)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    Own(path, owner, mode, group);
}

// Lets the other users of a test pass through the folder (0711) to what it holds.
inline void LetOthersPass(const QString& folder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0711), 0) << folder.toStdString();
}

// Puts a copy of the running test program at the path, the installer's
// (0750), and lets others pass through its folder (a test's own): children
// started from it take the installer for the programs' owner, as on an
// installed system.
inline void PutInstallersProgram(const QString& path)
{
    LetOthersPass(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), path)) << path.toStdString();
    Own(path, Installer, 0750);
}

inline void Folder(const QString& path, uid_t owner, mode_t mode, gid_t group = Group)
{
    ASSERT_TRUE(QDir().mkpath(path));
    Own(path, owner, mode, group);
}

// The entry's mode (of a link itself, not what it names); -1 when missing.
inline mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Puts a link to the target at the path, owned by the owner.
inline void PutLink(const QString& path, const QString& target, uid_t owner, gid_t group = Group)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
    Own(path, owner, 0, group);
}

} // namespace testing_support
