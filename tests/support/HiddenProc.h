// A child process of a test that cannot read /proc, as where it is not
// mounted: a mount namespace of its own with an empty file system over it.
#pragma once

#include <sched.h>
#include <sys/mount.h>

namespace testing_support {

// Hides /proc from this process (a child of the test: it is for good);
// false where no mount namespace of its own can be had (not root, or the
// system refuses).
inline bool HideProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

} // namespace testing_support
