// Path layer: every file access of the system goes through here.
// Accepts "\" and "/", maps drive letters, and finds existing path components
// whatever their case, so names written in capitals still reach the file.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The local work root standing in for "C:\MIVOPRAC\": $MIVOPRAC_DIR, else
// ~/.local/share/mivoprac/. Always ends with "/".
QString LocalWorkRoot();

// "\" becomes "/"; nothing else changes.
QString NormalizeSeparators(const QString& path);

// True when the path ends with "/" or "\".
bool EndsWithSeparator(const QString& path);
// The folder with a closing "/" when it has no closing separator; an empty
// text stays empty (it means the current folder).
QString WithTrailingSeparator(const QString& folder);

// Drive letters: "C:\MIVOPRAC\..." goes to the local work root, "X:\..." to
// $MIVO_DRIVE_X when set. An unmapped drive gives an empty string, which every
// file operation reports as path not found.
QString MapDrive(const QString& path);

// True for "X:\..." style texts and for absolute Linux paths.
bool IsAbsolutePath(const QString& path);

// Separators, drive mapping and case-insensitive resolution of every
// component that does not exist with the exact name. Components that exist in
// no case are kept as written (so new files are created with the given name).
QString ResolvePath(const QString& path);

// Windows wildcard matching as the directory search does it: "*" and "?",
// case-insensitive, "*.*" matches names without extension too.
bool WildcardMatch(const QString& name, const QString& mask);

// Names of the entries of a folder that match the mask (files only unless
// withFolders); sorted case-insensitively.
QStringList ListFolder(const QString& folder, const QString& mask, bool withFolders = false);

} // namespace platform
