// The installation's folders: the program, data, report, work and error
// folders that "config.txt" names (the installer's file, which the group only
// reads) and the local work root. A path that a file the group may write
// names (a template's picture, a station record's folder) is used only when
// it lies inside one of them, so that such a file never makes another
// user's program read, clean or write where that user keeps their own files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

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

// The program folders: that of the settings, the current folder (the
// programs run in their program folder) and the folder of the running
// program file. Whether the folder of the path (every link followed), or the
// folder a descriptor opened, is one of them or holds one, judged by device
// and inode; a path that does not exist is none. A folder that a file the
// group writes names is never used where the programs clean, write or
// create files when it is.
bool IsOrHoldsProgramFolder(const QString& path);
bool IsOrHoldsProgramFolder(int folder);

// The refusal of such a folder: the file that names it, its entry and the path.
QString ProgramFolderText(const QString& file, const QString& entry, const QString& path);

// Removes a file for a cleaning (old work files, chosen files, old notices),
// which never removes the programs nor the installation's own files wherever
// it is pointed: nothing in a program folder or in a folder that holds one,
// no folder, and no file that belongs with the programs (root's or the
// programs' owner's with the group's writing closed, as the programs, the
// configuration, the menu files and the maker's addresses are; what the
// programs make for the day is the group's to write). The folder is reached
// by the link rule, the entry removed itself, never what a link at its name
// leads to. A result code: ErrAccessDenied for a file kept so, whose owner
// *kept (when asked for) then gets.
int RemoveCleanedFile(const QString& path, uid_t* kept = nullptr);

// The same for the files of one folder (a cleaning of many files there): the
// folder is reached by the link rule and judged once, when the object is
// made, and each file is then listed, looked at and removed by its name as
// the system gives it (its bytes, also those that are no text) through the
// folder's descriptor, whatever is renamed or linked on the folder's path
// meanwhile.
class TCleanedFolder
{
public:
    explicit TCleanedFolder(const QString& folder);
    ~TCleanedFolder();
    TCleanedFolder(const TCleanedFolder&) = delete;
    TCleanedFolder& operator=(const TCleanedFolder&) = delete;

    // The names of the folder's entries but "." and ".."; a result code (0,
    // or what every removal gives when the folder is not to be cleaned).
    int List(QList<QByteArray>& names) const;
    // The entry's status (of what a link at the name leads to when follow,
    // else the link's own); false when it cannot be told.
    bool Look(const QByteArray& name, struct stat& st, bool follow = false) const;
    // Removes the entry of that name, as RemoveCleanedFile removes a file
    // (its result codes, and *kept).
    int Remove(const QByteArray& name, uid_t* kept = nullptr) const;

private:
    int m_folder = -1;
    int m_refusal = 0; // what every removal gives when the folder is not to be cleaned
};

} // namespace base
