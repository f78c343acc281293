// The files an installation ships beside its programs: the menu window's
// pictures, the program icon and the maker's settings. They are read from
// the running program's folder; a file that is missing or cannot be read
// leaves the built-in defaults. The pictures and icons are read by the link
// rule, each once as a regular file of a bounded size; the maker's settings
// only from the installation's own file (base::ReadProgramsFile), since the
// programs open the addresses it names.
#pragma once

#include "base/RaConfigFiles.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace ui {

// The folder the shipped files are read from; empty: the running program's
// folder.
extern QString ShippedFilesFolder;

// More than a shipped picture or icon holds.
constexpr qint64 ShippedPictureMaxBytes = 32 * 1024 * 1024;
// More than the maker's settings hold.
constexpr qint64 MakerFileMaxBytes = 64 * 1024;

// The path of a shipped file, found whatever the case of its name.
QString ShippedFilePath(const QString& name);
// The picture of the file (a path), read by the link rule once as a regular
// file of at most ShippedPictureMaxBytes (platform::ReadPlacedFile): a link
// another user placed, a pipe or a device gives none. Null when there is
// no such picture.
QImage ReadShippedPicture(const QString& path);
// The shipped picture, or the fallback when it is missing or unreadable.
QImage ShippedPicture(const QString& name, const QImage& fallback);

// The maker's texts and the addresses the programs open: section "Vyrobce"
// of "vyrobce.ini" (keys "Firma", "Adresa", "Mail", "Web", "WebProgramu",
// "MailPodpory").
struct TMakerSettings {
    QString Company = QStringLiteral("Mivo COMPUTERS s.r.o.");
    QString Address = QStringLiteral("Hradov");
    QString Mail = QStringLiteral("info@mivo.example");
    QString Web = QStringLiteral("https://www.mivo.example/");
    QString ProductWeb = QStringLiteral("https://www.mivo.example/quelo/");
    QString SupportMail = QStringLiteral("podpora@mivo.example");
};

// The settings of the shipped file; a value that is missing or blank keeps
// its default, and so does every value of a file that cannot be read or is
// not the installation's own (another user's, one the group may write, a
// link, a second name), which is named once in the program's run
// (NameForeignProgramsFile).
TMakerSettings ReadMakerSettings();
TMakerSettings ReadMakerSettings(const QString& fileName);

// The files of a program folder that name what the programs run and where
// they work: the menu files ("*.mnu", which start outside programs and
// documents), "vyrobce.ini" (the addresses the programs open), and the
// configuration "config.txt" with its product record "configp.txt" (the
// program, data, report, work and error folders). They belong with the
// programs: no member of the group may change them. The name in any case.
bool IsProgramStartingName(const QString& name);

// Such a file of the folder that is not the installation's own as the
// programs judge it (platform::OpenProgramsFileAt: root's or the programs'
// owner's, closed to the writing of the group and others, one link, no
// symbolic link): its path and why, in Czech. Nothing is changed: a file a
// member could have written is never made the installation's by a later
// change of its mode.
struct TForeignStartingFile {
    QString path;
    QString reason;
};
QList<TForeignStartingFile> ForeignProgramStartingFiles(const QString& folder);

// Names a file that says what the programs run or open (what: "spouštěné
// programy") and that is not the installation's (base::ReadProgramsFile:
// Foreign), with what follows from it (consequence) and what the
// administrator does: a line in the error log and, on the program's main
// thread, an error box.
void NameForeignProgramsFile(const base::TConfigFile& file, const QString& what, const QString& consequence);

// Names what the programs refuse to use or run: the two lines as one line
// in the error log and, on the program's main thread, in an error box.
void NameRefused(const QString& line1, const QString& line2);

// The pictures of the program's icon: every size in "mvquelo.ico", else
// "mvquelo.png"; none when neither can be read.
QList<QImage> ReadProgramIconImages();
QIcon ProgramIconFrom(const QList<QImage>& images);

// The window icon of the program's windows, from the pictures above; the
// desktop's own icon when neither file is shipped. The file is read on a
// worker thread and the icon installed by the event loop once it is read,
// so the first window is made meanwhile and takes the icon when it comes.
void InstallProgramIcon();

} // namespace ui
