// Opening a folder tree to the users of an installation: on this system they
// share the folder's group, so the group gets read and write access. Others
// get nothing: notices name the deceased and their family.
#pragma once

#include <QString>

namespace platform {

// Folders get read, write and search for the group and the set-group-ID bit
// (new entries keep the folder's group); files get read and write for the
// group, and execute where the owner has it. Every access of others is
// taken away. Entries whose names begin with "." and symbolic links are left
// alone, and so is every entry the process may not change (neither its owner
// nor root). Failures are ignored.
void GrantGroupAccessTree(const QString& folder);

// A file that names programs to run belongs with the programs: its owner
// reads and writes it, its group only reads it, others nothing. Changed only
// when the process may change it (its owner or root); true when the file
// stands so afterwards.
bool CloseToGroupWriting(const QString& file);

// Whether a file the programs load or run may be trusted as theirs: it and
// the link at its name (if any) belong to root or to the owner of the running
// program file, and neither its group nor others may write it.
bool BelongsWithPrograms(const QString& file);

// The creation mask of the process (007): files and folders it creates are
// readable and writable by their group (in a set-group-ID folder, the
// installation's group) and not open to others at all. Returns the previous
// mask.
unsigned UseGroupCreationMask();

} // namespace platform
