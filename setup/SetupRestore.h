// Restoring backup archives: the test backups a station of another product
// gets at its setup, unpacked with the program's own zip layer while a
// progress box follows the large files.
#pragma once

#include "base/RaUnzip.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace setup {

// Files larger than this get the progress box.
constexpr qint64 RestoreProgressThreshold = 100000;

// The progress box of one archive member.
class TRestoreProgress
{
public:
    // A member begins: its name inside the archive and its size.
    void FileBegins(const QString& memberName, qint64 size);
    void BlockDone();
    // The work ended (or failed): the box closes.
    void Finish();

    bool IsOpen() const { return m_box != 0; }
    int Steps() const { return m_steps; }
    int Step() const { return m_step; }

private:
    int m_box = 0;
    int m_steps = 0;
    int m_step = 0;
};

// The member's name without its folders: test/data/a.dat gives a.dat.
QString ProgressFileName(const QString& memberName);
// Whole blocks of 32 KiB, at least 1.
int ProgressStepCount(qint64 size);
QString ProgressTitle(const QString& memberName);
QString ProgressSecondText(qint64 size);

// Unpacks the members named by the list file (one file mask a line, such as
// "*.*") into the target folder. True when at least one file was
// unpacked; a missing list file unpacks nothing and says nothing; a failure
// (encrypted members included, which refuse the whole archive) shows
// "Chyba při rozpakování" naming the archive and why (the member to blame,
// where there is one).
bool RestoreBackupArchive(const QString& password, const QString& archivePath, const QString& listFile,
                          const QString& targetFolder);

// The same for an archive judged and opened for reading; archivePath names
// it in messages only. The files are made with the member mode
// (base::TMemberMode) from their first byte. The number of files unpacked,
// or a negative failure code once the failure was said.
int RestoreBackupArchiveAt(int archive, const QString& archivePath, const QString& listFile,
                           const QString& targetFolder, const base::TMemberMode& memberMode = {});

// The mode of a file the station's restore makes in the program folder:
// the files the programs take for the installation's own at the folder's
// top (ui::IsProgramStartingName: menus, "vyrobce.ini", the configuration)
// 0640, closed to the group's writing before their first byte; the rest
// 0666 under the creation mask, the group's to write: a station keeps its
// data in the program folder.
mode_t ProgramFolderMemberMode(const QList<QByteArray>& parts);

// The station's programs run by the setup: the program (a descriptor of the
// file judged, which is what runs) and its arguments; the exit code. It
// gets PATH with the judged folders only (platform::JudgedPathValue).
using TRunProgram = std::function<int(int program, const QStringList& arguments)>;
int RunAndWait(int program, const QStringList& arguments);

// The station's menu file and service program in the current folder.
inline const QString StationMenuFileName = QStringLiteral("mvstanic.mnu");
inline const QString StationServiceName = QStringLiteral("mvstanic-servis");
constexpr qint64 StationMenuLimit = 2192;

// The station's backup folder "Test" of the program folder, found as the
// path layer finds names (any case). The setup's rights walk leaves it as
// the installation made it, closed to the group.
QString StationBackupFolder(const QString& programFolder);

// The steps of the station's OK: the service program prepares the data
// ("5"), the test backups are restored, and the service program
// finishes ("3", then "7 1"). The restore is skipped when the station's menu
// file shows a used installation (longer than 2192 bytes, or data not in the
// Windows code page), and when the service program did not start ("5" gave
// -1), which is said naming it; nothing more runs then.
//
// The group may add names to the program folder and rename files in the
// data folders, so nothing is run or restored that a member could have
// placed or written, and each is used through the very file judged:
// - the service program "mvstanic-servis" of the current folder runs only
//   when it belongs with the programs (platform::OpenProgramsFile) and its
//   owner may run it: nothing the programs save is executable, so such a
//   file was put there by the installation (platform::OpenProgramToRun);
// - the backups "test.___" and "test1.___" of the backup folder's "zaloha"
//   are restored only when every folder on their way from the program
//   folder is the installation's: the program folder root's or the
//   programs' owner's, open to the group's writing only with the sticky bit;
//   the backup folder and "zaloha" theirs as well, closed to the writing of
//   the group and others, and no link (platform::OpenProgramsFolder); the
//   archive itself belongs with the programs (platform::OpenProgramsFileAt).
//   The first goes into the backup folder's "data", the second there and
//   into the program folder.
// What is refused is named in a message with the folder or file and why,
// and left alone: a folder of backups refused in one message naming the
// archives that stand in it, an archive refused in its own. The list file
// of what to unpack is made the setup's own (0600) in the current folder,
// and the files restored into the program folder are made with
// ProgramFolderMemberMode. False when a restore was due but a step of it
// failed or was refused (each said in its box): the backups were not
// restored; true when they were, or were not due (a station in use, no
// service program).
bool RunStationSteps(const QByteArray& config, const QString& programFolder, const TRunProgram& run = RunAndWait);

} // namespace setup
