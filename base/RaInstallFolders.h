// The installation's folders: the program, data, report, work and error
// folders that "config.txt" names (the installer's file, which the group only
// reads) and the local work root. A path that a file the group may write
// names (a template's picture, a station record's folder) is used only when
// it lies inside one of them, so that such a file never makes another
// user's program read, clean or write where that user keeps their own files.
#pragma once

#include <QString>
#include <QStringList>

namespace base {

// The folders that count, as given (not yet resolved): those of the
// settings (the station record's work folder only once judged here), the
// current folder (the programs run in their program folder, where they read
// "config.txt") and the local work root.
QStringList InstallationFolders();

// Whether the path (relative ones from the current folder) lies inside one
// of the installation's folders once every link on the way is followed.
// A path with a ".." part never does.
bool InsideInstallation(const QString& path);

// The refusal of such a path: the file that names it, its entry and the path.
QString OutsideInstallationText(const QString& file, const QString& entry, const QString& path);

} // namespace base
