// Named mutexes of the programs: a lock file in the runtime folder, held
// while the program runs. Whether another program holds it is not asked.
#pragma once

#include <QString>

namespace platform {

// A handle (0 when it could not be made).
int CreateNamedMutex(const QString& name);
void ReleaseNamedMutex(int& handle);

} // namespace platform
