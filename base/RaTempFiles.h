// Temporary files carry the process that made them in their name
// ("~<process>@<machine>" before the extension), so the temporaries of a
// program that was killed are known: they are removed at the next start and
// before the next write to the same target. A temporary of a process that
// still runs, or of another machine sharing the folder, is never touched.
#pragma once

#include <QString>

namespace base {

// "~<process id>@<six hexadecimal digits naming this machine>".
QString TempOwnerTag();
// 8 random characters followed by the owner's tag: the base of a temporary's name.
QString TempName8();
// The temporary beside a target that replaces it when complete:
// ".<target name>-<TempName8><extension>" in the target's folder.
QString SiblingTempName(const QString& target, const QString& extension = QStringLiteral(".$$$"));

// True when the file name (without folder) is a temporary of this machine
// whose process no longer runs.
bool IsStaleTemporary(const QString& fileName);
// Removes the stale temporaries among the folder's files that match the
// mask; the number removed.
int RemoveStaleTemporaries(const QString& folder, const QString& mask = QStringLiteral("*"));
// Removes the stale temporaries that were to replace the target.
int RemoveStaleSiblings(const QString& target);
// The same once per folder and process (for writers that make many
// temporaries in one folder, as key building does).
void RemoveStaleTemporariesOnce(const QString& folder);
// At a program's start: the current folder, the work, swap, data, report,
// program and error folders, and the system's temporary folder.
void RemoveStaleTemporariesAtStart();

} // namespace base
