// The one rule for every file the programs create, write, append, unpack or
// remove: a symbolic link on the way is followed only when whoever placed it
// could have written what it leads to themselves, that is when it belongs to
// this process's user, to root, or to the owner of the folder it stands in
// (the rule the kernel applies in sticky folders); a link followed on the
// strength of its folder alone leads only to what its owner owns, so that a
// member's link in a folder of the member's own leads nowhere either. An
// installer's own link of a data folder to another disk (a folder the
// installer owns) works for every member; a member's link leads nobody
// else's program anywhere. Any other link refuses the operation before
// anything is written: the calls fail with errno ELOOP, whose result code is
// ErrForeignLink with its Czech text.
//
// The folders are walked on descriptors, never reopened by name, so a name
// swapped while the walk runs is judged like any other.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <sys/stat.h>

class QFile;

namespace platform {

// A folder opened by the rule (a descriptor of its own) and a name in it.
class TPlace
{
public:
    TPlace() = default;
    ~TPlace();
    TPlace(TPlace&& other) noexcept;
    TPlace& operator=(TPlace&& other) noexcept;
    TPlace(const TPlace&) = delete;
    TPlace& operator=(const TPlace&) = delete;

    // Finds the folder of the path's last entry; the entry itself is not
    // looked at. False with errno set.
    bool Find(const QByteArray& path);
    bool Find(const QString& path);
    // Stands for the entry name of a folder already opened by the rule (a
    // descriptor the caller keeps: the place holds one of its own), so that
    // the folder is not walked again by its name. False with errno set.
    bool Find(int folder, const QByteArray& name);

    // Opens the entry with the flags (O_NOFOLLOW and O_CLOEXEC are added):
    // a link at the name that the rule allows is followed, and the place
    // becomes its target's. Waits on another process's lease of the file
    // only the short while OpenAtWithoutWaiting allows. -1 with errno set.
    int Open(int flags, mode_t mode = 0666);
    // Opens the entry as Open does, only when it is a regular file: it is
    // looked at first through a descriptor that opens nothing, so a pipe or
    // a device is never opened, nor waited on (errno EINVAL, result code
    // ErrNotPlainFile; a folder: EISDIR). With O_CREAT a missing file is made (never through
    // an entry that appears meanwhile, which is looked at again). A file
    // another process holds by a lease and does not give back within the
    // short while OpenAtWithoutWaiting allows is refused (EWOULDBLOCK).
    // The descriptor returned blocks as usual.
    int OpenRegular(int flags, mode_t mode = 0666);
    // Follows a link at the name as Open does, without opening what it leads
    // to (which may be missing); false with errno set (ELOOP: refused).
    bool FollowLink();

    bool IsValid() const { return m_folder >= 0; }
    int Folder() const { return m_folder; }
    const QByteArray& Name() const { return m_name; }
    // The path the place stands for now, for names and messages.
    QByteArray Path() const;

private:
    int m_folder = -1;
    QByteArray m_name;
};

// The path at which what the descriptor opened stands now (read from its
// entry in /proc), for names and messages; empty when the system cannot
// tell.
QByteArray CurrentPathOf(int fd);

// Notes, while it lives, the first link the rule refuses in this thread's
// walks (a link of another user, or one that leads to what its owner does
// not own), so that a message can name it and its owner.
class TRefusedLinkNote
{
public:
    TRefusedLinkNote();
    ~TRefusedLinkNote();
    TRefusedLinkNote(const TRefusedLinkNote&) = delete;
    TRefusedLinkNote& operator=(const TRefusedLinkNote&) = delete;

    // Why the link was refused, naming it and its owner, in Czech; empty
    // when none was.
    QString Reason() const;
    // What the walks tell it: the link's path, its owner, and whether it was
    // refused for where it leads.
    void Note(const QByteArray& link, uid_t owner, bool leadsElsewhere);

private:
    TRefusedLinkNote* m_outer = nullptr;
    bool m_noted = false;
    QByteArray m_link;
    uid_t m_owner = uid_t(-1);
    bool m_leadsElsewhere = false;
};

// Whether a link owned by linkOwner, standing in a folder owned by
// folderOwner, may be followed by this process.
bool LinkMayBeFollowed(uid_t linkOwner, uid_t folderOwner);

// The folder of the path opened by the rule: an O_PATH descriptor, or one
// that can be read and locked when readable is set; -1 with errno set.
// With create, missing folders on the way are made (mode 0777 under the
// creation mask).
int OpenFolderByRule(const QByteArray& path, bool readable = false, bool create = false);

// The file of the path opened by the rule (flags as open(2)); -1 with errno.
int OpenFileByRule(const QString& path, int flags, mode_t mode = 0666);

// A regular file of the path opened by the rule (flags as open(2), O_CREAT
// included), without opening or waiting on a pipe or a device at the name,
// which are refused (errno EINVAL; a folder: EISDIR); -1 with errno set.
// What is read from it is read from the file judged, never from what stands
// at the name later.
// Every file of the installation that a member could place or replace is
// opened through this (TPlace::OpenRegular).
int OpenRegularFileByRule(const QString& path, int flags = O_RDONLY, mode_t mode = 0666);

// Opens the very file that the descriptor (an O_PATH one too) was judged
// by, with the flags, through its entry in /proc, never by its name again,
// and without waiting on a lease beyond a short while
// (OpenAtWithoutWaiting); the judged
// descriptor is closed. -1 with errno set.
int ReopenJudged(int entry, int flags);

// openat(2) that never blocks on another process: a pipe or a device is
// opened without waiting for its other end, and a regular file that another
// process holds by a lease is opened again after short pauses, about a
// second in all, for the holder to give it back (the failed open asked it
// to, as a file server or a cooperating program does at once). One that
// does not (a member's F_SETLEASE on a file of its own, taken again after
// every break, would hold a blocking open for the system's lease-break time,
// 45 s) has the file refused with EWOULDBLOCK, whose result code is
// ErrSharingViolation, the file in use. Inside an action
// (TFileInUseAction) the second is the whole action's. The descriptor
// blocks as usual unless the flags ask O_NONBLOCK. -1 with errno set.
int OpenAtWithoutWaiting(int folder, const char* name, int flags, mode_t mode = 0);

// One action of the operator's (a start's font step, a report run, a
// notice's open or save, a window's opening), marked for as long as the
// object lives: its opens wait for files in use about a second in all, not
// a second per file. The pauses of OpenAtWithoutWaiting in the action draw
// on one allowance, the second that one open alone may pause; once it is
// spent, a file held by a lease is refused at once, and a file refused as
// in use is refused again within the action without being opened at all
// (a report's picture is refused once for the run, not once per row), as
// long as it is that very file: one made or changed since (another change
// time, also at the same inode) is tried. An action begun inside another
// joins it, so an action is one request of the operator's, never a whole
// window's life. The mark is the thread's own: other threads' opens wait as
// before.
class TFileInUseAction
{
public:
    TFileInUseAction();
    ~TFileInUseAction();
    TFileInUseAction(const TFileInUseAction&) = delete;
    TFileInUseAction& operator=(const TFileInUseAction&) = delete;
};

// What one open, or one action, pauses at most for files in use.
constexpr int LeaseAllowanceMs = 1023;

// What this process's opens have met of files held by leases so far (for
// tests and benchmarks): the opens that tried a file and refused it as in
// use (one refused again in an action, never opened, is not counted), and
// the milliseconds paused for the holders.
struct TLeaseWaits {
    long long Refused = 0;
    long long PausedMs = 0;
};
TLeaseWaits LeaseWaitsSoFar();

// The result code of a failure of OpenRegular (errno): ErrNotPlainFile for
// anything but a regular file, ErrForeignLink for a link refused.
int RegularFileErrorCode(int error);

// The name of an open descriptor ("/proc/self/fd/<fd>"), with the name of an
// entry inside it when the descriptor is a folder's: handed to a library or
// a program, it reaches the file or folder opened, never a name again.
QString DescriptorPath(int fd, const QString& entry = QString());

// A QFile of a regular file opened by the rule for the mode (WriteOnly
// truncates unless Append, ReadOnly or NewOnly say otherwise, as QFile
// does), as OpenRegularFileByRule opens it: a pipe or a device at the name
// is never opened (errno EINVAL). The file keeps its name until it is open
// (fileName() of the open file is empty: keep the path). False with errno
// set.
bool OpenQFileByRule(QFile& file, QIODevice::OpenMode mode, mode_t permissions = 0666);

// Reads what the open file holds from its start, at most limit bytes: 0,
// EFBIG when it is (or grows while it is read) larger, or refuses a read
// once limit bytes are in, or errno.
int ReadOpenFile(int fd, qint64 limit, QByteArray& bytes);

// Reads exactly length bytes from the open file's start; false when it
// holds fewer.
bool ReadFileStart(int fd, qint64 length, QByteArray& bytes);

// Reads a file that another user may have placed or named (a picture a
// template names, a picture chosen in a shared folder): reached by the rule,
// looked at before it is opened for reading, and read only when it is a
// regular file of at most limit bytes, so a pipe or a device never holds the
// reader up nor feeds it without end. Missing: there is no such file;
// Refused: anything else, with the reason (Czech) when asked for. code, when
// asked for, is 0 for a file read, ErrFileNotFound when missing, else the
// refusal's (ErrSharingViolation for a file in use, ErrNotPlainFile,
// ErrFileTooLarge, ...).
enum class TPlacedRead { Read, Missing, Refused };
TPlacedRead ReadPlacedFile(const QString& path, qint64 limit, QByteArray& bytes, QString* reason = nullptr,
                           int* code = nullptr);
// The same for the entry of a place found (an entry of a folder walked on
// its descriptor).
TPlacedRead ReadPlacedFile(TPlace& place, qint64 limit, QByteArray& bytes, QString* reason = nullptr,
                           int* code = nullptr);

// The names the folder (its descriptor) holds but "." and ".."; 0 or errno.
int ListEntriesAt(int folder, QList<QByteArray>& names);

// Removes the path's entry (a folder with all it holds) without following a
// link at its name; the folders on the way by the rule. 0 or errno.
int RemoveEntryByRule(const QString& path);

// Removes the entry of the folder and, for a folder, all it holds, never
// following a link inside; 0 or errno.
int RemoveEntryAt(int folder, const QByteArray& name);

// Changes the mode of what the descriptor opened (an O_PATH descriptor
// too), never of what stands at its name now. A file with more than one
// link keeps its mode (EMLINK): its other name may be another user's file
// that a member linked in. False with errno set.
bool ChangeModeOf(int fd, mode_t mode);
// Gives what the descriptor opened (an O_PATH descriptor too) the group, by
// the same rule. False with errno set.
bool ChangeGroupOf(int fd, gid_t group);

// Whether nobody but this process's user, root and the programs' owner may
// rename or remove what the folder (its fstat) holds: it belongs to one of
// them, and neither its group nor others may write in it, or only with the
// sticky bit, where nobody renames an entry of another's.
bool OnlyTrustedRenameIn(const struct stat& folder);

// The mode a file that this process saves is made with, a new file (made
// O_EXCL) in the folder (its fstat) that takes the place of old (nullptr:
// nothing stood at the name): 0660; in place of a file of this process's own
// user, of root or of the programs' owner what that had of 0660 (a file the
// group could not write or read stays so), but only where nobody else
// renames (OnlyTrustedRenameIn). Elsewhere a member could rename a closed
// file of the installer's with a member's content to where the programs
// trust such a file (the sticky program folder), so it stays open to the
// group's writing. Never an execute bit (a member's bytes saved by the
// installer are never a program), nor another user's mode, nor anything for
// others.
mode_t SavedFileMode(const struct stat& folder, const struct stat* old);

// Makes a new file of the name in the folder (O_EXCL, never through a
// link), opened with the flags (O_WRONLY or O_RDWR), with the mode and the
// group (gid_t(-1): the one new files take). Where the folder gives its new
// entries that group, the file is made so at once; elsewhere it is made for
// its owner alone, given the group through its descriptor and only then
// opened to the mode, so nobody else ever holds it before it stands as it
// should. A group the process may not give (one it does not belong to)
// leaves the one new files take. The creation mask takes from the mode
// unless pastMask. -1 with errno set (EEXIST: the name is taken; EMLINK: the
// file got a second name before it was opened to the mode, and is gone).
int MakeNewFile(int folder, const QByteArray& name, mode_t mode, gid_t group, bool pastMask = false,
                int flags = O_WRONLY);

// Makes the new file of a save (MakeNewFile) that takes the place of old
// (nullptr: nothing stood at the name) with SavedFileMode and, in a folder
// of the installation's group or in place of a file of it, that group
// (InstallationGroup), whoever saves, also where new files would take the
// saver's own group (a folder without set-group-ID); never another group of
// the old file's. Elsewhere (the user's own folders) the file takes the
// group new files take there, so that the group gets no file of the user's.
// The mode passes the creation mask in place of an own file, and where the
// group may rename, so that nothing saved there is closed to the group. A
// saver who does not belong to the installation's group keeps the group
// the system gives (the folder's set-group-ID group, else its own): the
// save is not lost for it. -1 with errno set (EEXIST: the name is taken).
int MakeSavedFile(int folder, const QByteArray& name, const struct stat* old, int flags = O_WRONLY);

// Gives a file that an outside program wrote for this process (fd: opened
// on it, where only this process reaches it) the mode and the group that
// MakeSavedFile gives the new file of a save in the folder in place of old,
// through its descriptor, before it is renamed there: what a helper program
// writes takes the installation's group and a saved file's mode as the
// programs' own saves do. Only a regular file of this process's user
// (EPERM), with no second name (EMLINK). False with errno set.
bool GiveSavedFileRule(int fd, int folder, const struct stat* old);

// Changes the mode of the regular file of the path, reached by the rule (a
// link the rule refuses: ELOOP, nothing changed), through a descriptor of
// the file judged: mode gives the new mode from what the file is. Anything
// but a regular file is left alone (EINVAL), and so is a file with more
// than one link (EMLINK). False with errno set.
bool ChangeModeByRule(const QString& path, const std::function<mode_t(const struct stat&)>& mode);

} // namespace platform
