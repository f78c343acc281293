// Where the programs look up a program they start by its name: only in the
// folders of PATH that nobody but root and the programs' owner can change,
// so that nobody else's file can stand at the name (a member's "xdg-open"
// in a folder the group may write, "." on root's PATH).
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace platform {

// The absolute folders of the PATH value each judged from the root as the
// folders on a program's way are judged (OpenProgramToRunByPath); in
// order, each once. An empty, relative or refused folder is left out.
QStringList JudgedPathFolders(const QByteArray& pathValue);
// The same of the process's PATH.
QStringList JudgedPathFolders();

// The PATH a program or script the programs start gets: the judged folders
// of the process's PATH joined, or "/nonexistent" when there are none.
QByteArray JudgedPathValue();

// Sets the process's own PATH to JudgedPathValue. Both programs call it
// first in main, before any library may start a program by its name (the
// desktop bus's "dbus-launch" when no bus is given), so that whatever they
// and their libraries start by name is found only in the judged folders.
void UseJudgedPath();

// The program a name runs, looked up as the shell looks it up but in the
// judged folders only: the first of them with a regular file at the name
// that the runner may execute (a folder there is passed over, as the shell
// does), that path judged with OpenProgramToRunByPath.
// Its full path; empty with errno (ENOENT: found in none of them, else the
// judge's) and the reason in Czech when asked for, and the owner of what
// was refused. A name with a "/" is no name to look up (EINVAL).
QString FindProgramToRun(const QString& name, QString* reason = nullptr, uid_t* owner = nullptr);

// The process's environment with PATH as JudgedPathValue gives it: what
// every program the programs start gets, so that it and what it starts by
// name look only where nobody else adds names. TMPDIR, TMP and TEMP are
// as the programs were started with (RestoreStartTemporaryVariables).
QProcessEnvironment EnvironmentWithJudgedPath();

// A library the programs load by its name (libgs.so.10), looked up where
// the loader would find the system's copy: the judged folders of
// LD_LIBRARY_PATH, then the folders the system's C and Qt libraries were
// loaded from; the first entry at the name judged along its whole path as a
// file a program reads (OpenProgramToRunByPath, TRunUse::Script), so that
// nobody but root and the programs' owner can change what the path leads
// to: load it by that path. Empty with errno (ENOENT: in none of them,
// else the judge's).
QString FindSystemLibrary(const QString& name);

} // namespace platform
