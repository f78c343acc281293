// A test's child taken where no folder of the user's own can be had
// (platform::OpenFolderForPrivateFolders gives none): no runtime folder, no
// home of the user's own, and at /tmp a folder that others may rename in.
#pragma once

#include "support/GroupUsers.h"

#include <QFile>
#include <QString>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

// The status of a child that found no mount namespace (the test skips).
constexpr int NoMountNamespace = 77;

// Puts the folder (one the group writes in) at /tmp in a mount namespace of
// this process's own, goes to "/", unsets XDG_RUNTIME_DIR and becomes the
// member (nobody, whose home is missing), or, asRoot, stays root with the
// folder at root's home too. 0, NoMountNamespace, or another status when a
// step failed. Needs root.
inline int LeavePrivatePlaces(const QString& sharedFolder, bool asRoot = false)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return NoMountNamespace;
    // the home first: the folder may stand below /tmp
    const QByteArray shared = QFile::encodeName(sharedFolder);
    const passwd* root = asRoot ? ::getpwuid(0) : nullptr;
    if (asRoot && (!root || !root->pw_dir || ::mount(shared.constData(), root->pw_dir, nullptr, MS_BIND, nullptr) != 0))
        return 107;
    if (::mount(shared.constData(), "/tmp", nullptr, MS_BIND, nullptr) != 0)
        return 103;
    if (::chdir("/") != 0)
        return 104;
    qunsetenv("XDG_RUNTIME_DIR");
    return asRoot || BecomeGroupUser(Member) ? 0 : 100;
}

} // namespace testing_support
