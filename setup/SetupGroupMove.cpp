/*
 * Finds, makes and checks the records of a move of the installation to another group, working on
 * the program folder through a descriptor from OpenProgramFolder. RecordedGroupMoves lists the
 * folder's entries in sorted order. It sorts each name that carries the record prefix into one of
 * three cases: a former group, a line naming what is not a record together with the command that
 * removes it, or, when tidy is set, a stale temporary that it removes. GroupMoveState reads the
 * records for the folder. RecordGroupMove makes a new empty record and syncs the folder before the
 * record counts. Each caller closes the descriptor it opened.
 */
#include "setup/SetupGroupMove.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "ui/RaShellLine.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

// The former group a record's exact name gives; gid_t(-1) for any other name.
gid_t GroupOfRecordName(const QByteArray& name)
{
    // Example: the prefix followed by 1001 gives group 1001. The prefix followed by 01001, 1001x
    // or nothing gives no group, because the digits must read back unchanged.
    if (!name.startsWith(GroupMoveRecord))
        return gid_t(-1);
    const QByteArray number = name.mid(GroupMoveRecord.size());
    bool ok = false;
    const uint group = number.toUInt(&ok);
    // uint(-1) is refused because gid_t(-1) is the mark for no group.
    return ok && group != uint(-1) && QByteArray::number(group) == number ? gid_t(group) : gid_t(-1);
}

// Why what stands at a record's name is no record; empty when it is one.
QString NoRecordBecause(const struct stat& st)
{
    // The checks run in order and the first that fails gives the reason, so an entry that is a
    // link is reported as a link before its owner is looked at.
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("je to odkaz");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("je to složka");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("není to obyčejný soubor");
    if (!platform::IsProgramsOwner(st.st_uid))
        return QStringLiteral("záznam dělá jen správce instalace (%1) nebo root")
            .arg(platform::UserName(platform::ProgramsOwner()));
    if (st.st_nlink != 1)
        return QStringLiteral("má ještě jiné jméno");
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("je otevřen i dalším uživatelům");
    if (st.st_size != 0)
        return QStringLiteral("není prázdný");
    return {};
}

QByteArray EntryPath(int folder, const QByteArray& name)
{
    return platform::CurrentPathOf(folder) + '/' + name;
}

// The command that removes the entry: root's for another user's.
QString RemovalCommand(const QByteArray& path, uid_t owner)
{
    return (owner == ::geteuid() ? QString() : QStringLiteral("sudo "))
           + QStringLiteral("rm -rf -- ") + ui::ShellQuote(platform::LinePath(path));
}

QString NoRecordLine(int folder, const QByteArray& name, const struct stat& st, const QString& because)
{
    const QByteArray path = EntryPath(folder, name);
    return QStringLiteral("Položka \"%1\" (vlastník %2) má jméno záznamu přesunu instalace do jiné skupiny, ale "
                          "záznamem není: %3. Nic se podle ní nepřesouvá; odstraňte ji: %4")
        .arg(platform::LinePath(path), platform::UserName(st.st_uid), because, RemovalCommand(path, st.st_uid));
}

// The temporary of a record that a killed install of an earlier version
// left: the running user's own, empty, with one name. Nobody else renames
// it in the sticky program folder.
bool OwnTemporaryRecord(const QByteArray& name, const struct stat& st)
{
    // The dot is searched from the end of the prefix, so the part before it must be a whole record
    // name. Example: the prefix, then 1001, then .abc gives group 1001 and counts as a temporary.
    const qsizetype dot = name.indexOf('.', GroupMoveRecord.size());
    return dot > 0 && GroupOfRecordName(name.left(dot)) != gid_t(-1) && S_ISREG(st.st_mode)
           && st.st_uid == ::geteuid() && st.st_nlink == 1 && st.st_size == 0;
}

QString FolderLine(int folder)
{
    return platform::LinePath(platform::CurrentPathOf(folder) + '/');
}

} // namespace

int OpenProgramFolder(const QString& programFolder, QString& line)
{
    const QString program = platform::ResolvePath(programFolder);
    const platform::TRefusedLinkNote link;
    // An empty resolved path counts as a folder that cannot be opened. The note is made before the
    // open and read after a failure for the reason a link was refused.
    const int folder = program.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(program), true);
    if (folder < 0) {
        line = QStringLiteral("Složku programu \"%1\" nelze otevřít.").arg(programFolder);
        // the link the rule refused, and whose it is
        if (const QString why = link.Reason(); !why.isEmpty())
            line += QLatin1Char(' ') + why;
    }
    return folder;
}

TGroupMoves RecordedGroupMoves(int folder, bool tidy)
{
    TGroupMoves moves;
    QList<QByteArray> names;
    platform::ListEntriesAt(folder, names);
    // Sorting makes the groups and lines come out in the same order on every run.
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        struct stat st {};
        // An entry that vanished between the listing and the stat is skipped; a link is examined
        // as a link, never followed.
        if (!name.startsWith(GroupMoveRecord) || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const gid_t group = GroupOfRecordName(name);
        if (group == gid_t(-1)) {
            // A stale temporary is dropped only when tidy is set, the entry is the running user's
            // own, and the unlink succeeds; in every other case it is reported.
            if (!(tidy && OwnTemporaryRecord(name, st) && ::unlinkat(folder, name.constData(), 0) == 0))
                moves.lines << NoRecordLine(folder, name, st,
                                            QStringLiteral("takové jméno má jen dočasný soubor přerušené instalace"));
        } else if (const QString because = NoRecordBecause(st); !because.isEmpty()) {
            moves.lines << NoRecordLine(folder, name, st, because);
        } else {
            moves.groups << group;
        }
    }
    return moves;
}

QStringList GroupMoveState(const QString& programFolder, bool* pending, bool* failed)
{
    *pending = false;
    QString line;
    const int folder = OpenProgramFolder(programFolder, line);
    if (failed)
        *failed = folder < 0;
    struct stat st {};
    if (folder < 0)
        return {line};
    ::fstat(folder, &st);
    // Tidying is on, so temporaries left by a killed earlier install go away here. Example:
    // records of groups 1001 and 1002 in a folder of group 1002 set pending because of 1001.
    const TGroupMoves moves = RecordedGroupMoves(folder, true);
    ::close(folder);
    // a record of the folder's own group: the move never began
    for (const gid_t group : moves.groups)
        *pending = *pending || group != st.st_gid;
    return moves.lines;
}

QStringList RecordGroupMove(const QString& programFolder, gid_t formerGroup)
{
    QString line;
    const int folder = OpenProgramFolder(programFolder, line);
    if (folder < 0)
        return {line};
    const QByteArray name = GroupMoveRecord + QByteArray::number(formerGroup);
    const QString start = QStringLiteral("Přesun instalace \"%1\" ze skupiny \"%2\" nezačal a nic se nezměnilo: ")
                              .arg(FolderLine(folder), platform::GroupName(formerGroup));
    const QString path = platform::LinePath(EntryPath(folder, name));
    QStringList lines;
    // When the name exists but vanishes before it can be looked at, up to three more attempts are
    // made; any other outcome ends the loop.
    for (int attempt = 0;; ++attempt) {
        // an empty file made at its name at once: never half made
        const int made = platform::MakeNewFile(folder, name, S_IRUSR | S_IWUSR, gid_t(-1));
        if (made >= 0) {
            ::close(made);
            // The record counts only once the folder entry is on the disk. A failed sync removes
            // it again, and errno is restored so the reported error is the sync's and not the
            // unlink's.
            if (::fsync(folder) == 0)
                break;
            const int unsynced = errno;
            ::unlinkat(folder, name.constData(), 0);
            errno = unsynced;
        }
        const int error = errno;
        struct stat st {};
        const bool standing = error == EEXIST && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (error == EEXIST && !standing && attempt < 3)
            continue; // gone meanwhile: made again
        if (!standing) {
            lines << start
                         + QStringLiteral("jeho záznam \"%1\" nelze vytvořit: %2 Odstraňte příčinu (plný disk: "
                                          "uvolněte na něm místo) a spusťte instalaci znovu.")
                               .arg(path, platform::SystemErrorText(platform::WinErrorFromErrno(error)));
        } else if (const QString because = NoRecordBecause(st); !because.isEmpty()) {
            // An entry standing at the record's name that fails the record checks blocks the move,
            // and it is named with its owner and its removal command.
            lines << start
                         + QStringLiteral("na místě jeho záznamu je položka \"%1\" (vlastník %2), která záznamem "
                                          "není: %3. Odstraňte ji (%4) a spusťte instalaci znovu.")
                               .arg(path, platform::UserName(st.st_uid), because,
                                    RemovalCommand(EntryPath(folder, name), st.st_uid));
        }
        break; // else the record of an earlier run of this move stands
    }
    ::close(folder);
    return lines;
}

} // namespace setup
