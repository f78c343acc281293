// Named mutexes of the programs: a lock file held while the program runs.
// Whether another program holds it is not asked.
//
// The lock stands in the user's own folder (OpenOwnFolder), never in a
// folder others may write in (a fixed name there would let any user's link
// there make the program, root too, create a file anywhere); it is opened
// in the folder's descriptor, never through a link.
#pragma once

#include <QString>

namespace platform {

// A handle; 0 when no lock could be made (no such folder: the program runs
// on without it).
int CreateNamedMutex(const QString& name);
void ReleaseNamedMutex(int& handle);

} // namespace platform
