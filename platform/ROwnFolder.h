// Folders of the effective user's own, where nobody but the user and root
// can add, rename or change an entry, whatever the environment names: for
// what must stay as made until it is used (the start lock, the script of a
// menu item).
//
// Every level is opened without following a link, and the folders on the
// way belong to the user or root and are not open to others' writing (but
// for sticky ones, where nobody renames what is not theirs).
#pragma once

#include <QString>

namespace platform {

// The user's own folder: $XDG_RUNTIME_DIR when it is the effective user's
// own folder of mode 0700, else ~/.cache/mvquelo under the home the user
// database gives the effective user (made 0700 when missing; under sudo or
// su too). Its descriptor (O_PATH); -1 when there is none.
int OpenOwnFolder();

// Where a new folder of the user's own is made under an unpredictable name
// (base::TPrivateFolder): OpenOwnFolder, else the system's temporary folder
// "/tmp" when it is root's or the user's, sticky or closed to others'
// writing, as every folder above it. Its descriptor (O_PATH); -1 when there
// is none.
int OpenFolderForPrivateFolders();

// Why OpenFolderForPrivateFolders found none, in Czech, for the messages of
// what is then not made: what each place lacks.
QString NoPlaceForPrivateFoldersText();

} // namespace platform
