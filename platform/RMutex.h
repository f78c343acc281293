// Named mutexes of the programs: a lock file held while the program runs.
// Whether another program holds it is not asked.
//
// The lock stands in a folder of the user's own, never in a folder others
// may write in (a fixed name there would let any user's link there make
// the program, root too, create a file anywhere): $XDG_RUNTIME_DIR when it
// is the effective user's own folder of mode 0700, else ~/.cache/mvquelo
// under the home the user database gives the effective user (made 0700).
// Every level is opened without following a link, and the folders on the
// way belong to the user or root and are not open to others' writing (but
// for sticky ones); the lock file is opened in the folder's descriptor,
// never through a link.
#pragma once

#include <QString>

namespace platform {

// A handle; 0 when no lock could be made (no such folder: the program runs
// on without it).
int CreateNamedMutex(const QString& name);
void ReleaseNamedMutex(int& handle);

} // namespace platform
