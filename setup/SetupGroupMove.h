// The record of a move of the installation to another group: the install
// script has the setup program make it in the program folder before the
// folder takes the new group, and the setup's walk ("mivopath --prava")
// finishes every move recorded and removes its record once nothing of the
// former group is left. A member may add names in the program folder, so
// only a record nobody but the installer or root could have made counts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace setup {

// The record's name: this and the former group's number, digits alone.
inline const QByteArray GroupMoveRecord = QByteArrayLiteral(".presun-ze-skupiny.");
// "mivopath --presun <program folder> [<former group>]".
inline const QString MoveRecordOption = QStringLiteral("--presun");
// What "mivopath --prava" ends with while a move is not finished, and
// "mivopath --presun" while one is recorded.
constexpr int MoveUnfinishedStatus = 3;
// What "mivopath --prava" and "mivopath --presun" end with when the program
// folder cannot be opened (and when a move's record cannot be made).
constexpr int FolderFailedStatus = 1;

// The program folder opened by the link rule to be read (a descriptor), or
// -1 and the line that says it cannot be opened.
int OpenProgramFolder(const QString& programFolder, QString& line);

// The moves recorded in the program folder (a descriptor): the former group
// of each record, an empty regular file of root or of the programs' owner
// with one name, closed to its group and others, named GroupMoveRecord and
// the number as written. Anything else at a name that begins so is never
// acted on: each is named in lines with the command that removes it; with
// tidy, an empty file of the running user's own with one name at a record's
// name and more (".presun-ze-skupiny.<number>.XXXXXXXXXX", the temporary a
// killed install of an earlier version left) is removed instead.
struct TGroupMoves {
    QList<gid_t> groups;
    QStringList lines;
};
TGroupMoves RecordedGroupMoves(int folder, bool tidy = false);

// For "mivopath --presun <program folder>": the lines of RecordedGroupMoves
// (tidy), and in *pending whether a move to the folder's group is recorded
// and not finished (a record of another group than the folder's); *failed
// (when given) is set when the program folder cannot be opened.
QStringList GroupMoveState(const QString& programFolder, bool* pending, bool* failed = nullptr);

// For "mivopath --presun <program folder> <former group>": makes the record
// of a move from the former group, new (O_EXCL, never through a link) and
// on the disk before the folder takes another group; the record of that
// group already there counts. Empty when the record is in place; else the
// lines that say why the move does not start and what to do: anything else
// at its name (a folder, a link, another user's file), a full disk.
QStringList RecordGroupMove(const QString& programFolder, gid_t formerGroup);

} // namespace setup
