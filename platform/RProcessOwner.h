// The running process and whether another process of this machine still
// runs: temporary files named after their owner are told apart by it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

qint64 CurrentProcessId();
// True also for a process of another user (it runs, we may not signal it).
bool ProcessRunning(qint64 pid);
// The name of this machine, empty when it has none.
QString MachineName();

} // namespace platform
