// Opening a folder tree to the users of an installation: on this system they
// share the folder's group, so the group gets read and write access. Others
// get nothing: notices name the deceased and their family.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace platform {

// Folders get read, write and search for the group and the set-group-ID bit
// (new entries keep the folder's group); files get read and write for the
// group, and execute where the owner has it. Every access of others is
// taken away. Entries whose names begin with "." and symbolic links are left
// alone, and so is every entry the process may not change (neither its owner
// nor root), and every file with more than one link (its other name may be
// another user's file that a member linked in).
//
// What the group may rename in is never trusted by name: the folder is
// reached by the link rule, and the walk goes on descriptors from there.
// Each entry is judged through its folder's descriptor, opened from it
// without following a link and changed through what was opened; an entry
// swapped for another after it was judged is left alone, and so is every
// link. The walk never leaves the folder's disk nor enters a folder kept
// out. It starts only at a folder that belongs to the owner and the group
// of the installation's folder (what the installer set up for the
// installation belongs with it) and that neither is nor holds a folder kept
// out; nothing is changed when the installation's folder is missing.
//
// With a former group the installation moves to the group of its folder:
// the walk starts at a folder of the former group too (one of another owner
// only right in the installation's folder), and each entry of that group it
// meets that the process may change (its own; any as root) takes the new
// group, through its descriptor, before its mode; it goes on into the
// folders so moved. Entries whose names begin with "." and all they hold
// are moved too, their modes kept. A regular file the walk moves or whose
// mode it changes never keeps a set-user-ID or set-group-ID bit: a member's
// program would run with the new group. The bits go before the group
// changes, so not even for a moment.
//
// Returns what the walk left as it was though it would have changed it:
// files with more than one link (error EMLINK), folders it could not
// read (the error of their listing), folders deeper than it goes (tooDeep)
// and entries of the former group it could not move (EPERM another user's,
// else the error; formerGroup and owner set). Unmoved marks each that may
// keep or hold an entry of the former group that a later move could take
// (not a file with more than one link). Other failures are ignored.
struct TLeftAlone {
    QByteArray path;
    int error = 0;
    gid_t formerGroup = gid_t(-1);
    uid_t owner = uid_t(-1);
    bool tooDeep = false;
    bool unmoved = false;
};
QList<TLeftAlone> GrantGroupAccessTree(const QString& folder, const QString& installation, const QStringList& keepOut,
                                       gid_t formerGroup = gid_t(-1));
// The same walk over a folder whose name begins with ".": only the former
// group's entries are moved, no mode is opened to the group.
QList<TLeftAlone> MoveGroupTree(const QString& folder, const QString& installation, const QStringList& keepOut,
                                gid_t formerGroup);

// The files the folder holds (its own, not what its folders hold; no link)
// of the former group take the folder's group as the walk moves them; their
// modes stay, but set-ID bits. What was left as it was.
QList<TLeftAlone> MoveFilesToFolderGroup(const QString& folder, gid_t formerGroup);

// The Czech line that names an entry the walk left alone, and why.
QString LeftAloneText(const TLeftAlone& entry);

// The path for a line of its own: a control character is written as "\n",
// "\t" or "\xNN" (and a backslash doubled), so that no name splits a line.
QString LinePath(const QByteArray& path);

// Called with a folder's path after the walk listed what it holds and before
// it changes any of it; for tests.
void SetGrantWalkHook(std::function<void(const QByteArray& folder)> hook);

// Whether a file belongs with the programs: a regular file of root or of
// the owner of the running program file that neither its group nor others
// may write. Judged on what fstat or fstatat gave.
bool BelongsWithPrograms(const struct stat& st);
// Whether the user is root or the owner of the running program file.
bool IsProgramsOwner(uid_t uid);
// The owner of the running program file: the user who installed the programs.
uid_t ProgramsOwner();
// The user's name as the user database says, else the number, for messages.
QString UserName(uid_t uid);
// The group's name as the group database says, else the number, for messages.
QString GroupName(gid_t gid);
// The name of the user who owns what stands at the path (a link itself
// unless followLink), for messages; "?" when nothing can be looked at.
QString OwnerNameOf(const QString& path, bool followLink);

// The file of the path when the programs may load or run it as theirs: it
// belongs with them and has no other name, reached by the link rule, a link
// at its name only when it is root's or the programs' owner's, and judged on
// its descriptor. An O_PATH descriptor of the file judged (load or run it
// through DescriptorPath, never the name again), or with other flags
// (O_RDONLY) that very file opened so; -1 with errno (ENOENT nothing there,
// ELOOP a link of another user, EINVAL no regular file, EPERM a file of
// another user, one the group or others may write, or one with another
// name) and the reason in Czech when asked for.
int OpenProgramsFile(const QString& path, int flags = O_PATH, QString* reason = nullptr);
bool BelongsWithPrograms(const QString& file);

// A program the programs may run, judged as OpenProgramsFile judges a file
// and executable by its owner besides: nothing the programs save is ever
// executable, so such a file was put where it is by the installation, not
// renamed there from what a member had the programs save. An O_PATH
// descriptor; -1 with errno (EPERM also a file its owner may not run) and
// the reason in Czech when asked for.
int OpenProgramToRun(const QString& path, QString* reason = nullptr);

// How the programs use a file they run by its path.
enum class TRunUse {
    Program, // started: its owner may run it
    Script,  // read by a shell as its script: no execute bit asked
    Folder,  // a folder programs are looked up in: the path ends at a folder
    Output,  // a file written by its path (a shell's redirection): the runner's entries count as
             // root's, an entry on the way may be missing where only they may make it (the
             // descriptor is then the folder's), a character device of root's passes, and a
             // file's mode is not asked
    WorkFolder, // the folder a command runs in, entered by the descriptor judged and never by its name
                // again: the runner's entries count as root's; where others may rename, an entry stands
                // only as a folder they may do all in anyway (KeptFromRenamers; never a link), so that
                // whatever they could have put at its name gives them nothing; the path ends at a folder,
                // which others may write in
};

// A program the programs run by its absolute path as written. Walked from
// the root on descriptors, each level opened from the one above: every
// folder on the way belongs to root or the programs' owner, and nobody else
// may rename or replace its entry there (the folder is closed to the
// writing of its group and others, or its ACL lets only root and the owner
// write, or it is sticky with the entry root's or the owner's); a symbolic
// link on the way or at the end is such an entry of root's or the owner's,
// and its target is walked the same way (from the
// root, or from the link's folder), at most 40 links; ".." goes back to the
// folder above. Nothing on /proc is passed: its links lead elsewhere for
// each process, so a path through them names another file for the one that
// runs it. The file is a regular file of root or the owner that
// neither its group nor others may write, executable by its owner (use
// Program), and without a second name where others may write in its folder.
// Nobody but root and the programs' owner can then change what the path
// leads to, so the program runs by the path itself, keeping its name. An
// O_PATH descriptor of the file; -1 with errno (ENOENT, ENOTDIR nothing
// there; EPERM another owner or a place others rename in; ELOOP a link of
// another user or too many links; EXDEV an entry on /proc; EISDIR a folder,
// EINVAL no regular file;
// with Folder and WorkFolder the path ends at a folder, else ENOTDIR),
// the reason in Czech naming the folder or entry that failed, and the owner
// of that entry, when asked for.
int OpenProgramToRunByPath(const QString& path, TRunUse use = TRunUse::Program, QString* reason = nullptr,
                           uid_t* owner = nullptr);

// What a folder's mode and access ACL let whom do: the owner, the owning
// group, the users and groups the ACL names (these three as its mask leaves
// them) and the others; the mode alone where it has no ACL. The mode's group
// bits are the mask where the ACL names anyone, so they bound what any of
// them may.
struct TFolderRights {
    struct TNamed {
        unsigned id;
        unsigned perm; // read 4, write 2, search 1
    };
    uid_t owner = 0;
    gid_t group = 0;
    unsigned ownerPerm = 0, groupPerm = 0, otherPerm = 0;
    std::vector<TNamed> users, groups;
    bool sticky = false;
    bool acl = false;
    QString untold; // why the ACL cannot be told (in Czech); empty when it can
};
// The rights of the mode (fstat), with the access ACL in the binary form the
// system keeps it (version 2, then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id; empty: none); untold when it is not that.
TFolderRights FolderRightsFrom(const struct stat& st, const QByteArray& acl);
// The rights of the folder (a descriptor, O_PATH too, and its fstat); untold
// where its ACL cannot be read (a file system without ACLs has none).
TFolderRights FolderRightsOf(int fd, const struct stat& st);

// Why a folder (its rights) in a folder others may rename in (its rights)
// is not taken there, in Czech: whatever they could have put at its name
// must give them nothing, so every one the folder above lets write (but its
// owner and whom the use counts as root) must be able to add, remove and
// change every entry in it anyway, by its mode, sticky bit and ACL. Empty
// when so; a sticky folder never, nor one whose ACL cannot be told.
QString KeptFromRenamers(const TFolderRights& folder, const TFolderRights& entry, TRunUse use);

// Whether the absolute path, walked as the system walks it as far as it
// leads now (links followed, ".." from a link's target), goes through /proc,
// whose links lead elsewhere for each process: "/dev/stdin", "/dev/fd/3" or
// a link to "/proc/self/cwd" too.
bool PathLeadsThroughProc(const QString& path);

// The folder the names lead to below the program folder when nobody but root
// and the programs' owner could have placed or renamed anything on the way:
// the program folder (reached by the link rule) belongs to one of them and
// its group and others may write in it only when it is sticky, so nobody
// renames the owner's entries in it; each folder below belongs to one of
// them too and is closed to the writing of its group and others; no folder
// below is a link. Each level is opened from the one above it and judged on
// its descriptor. An O_PATH descriptor of the last folder; -1 with errno
// (ENOENT nothing there, ELOOP a link, EINVAL no folder, EPERM another
// owner's or one open to writing), the path of the folder that failed in
// *refused and the reason in Czech in *reason when asked for.
int OpenProgramsFolder(const QString& programFolder, const QList<QByteArray>& below, QString* refused = nullptr,
                       QString* reason = nullptr);

// A file of such a folder (its descriptor) judged as OpenProgramsFile judges
// one, but a link at its name is refused (ELOOP); the file opened with the
// flags as OpenProgramsFile opens it.
int OpenProgramsFileAt(int folder, const QByteArray& name, int flags = O_PATH, QString* reason = nullptr);

// Whether the folder (a descriptor) is the other folder or holds it at any
// depth, judged by device and inode up the other's parents.
bool FolderIsOrHolds(int folder, int inner);

// The creation mask of the process (007): files and folders it creates are
// readable and writable by their group (in a set-group-ID folder, the
// installation's group) and not open to others at all. Returns the previous
// mask.
unsigned UseGroupCreationMask();

// The creation mask of the process, read without changing it.
mode_t CreationMask();

// The installation's group: the group of the running program file, which
// the installation gives its programs as it gives its folders. What the
// programs save takes it, whoever saves, where the process belongs to it.
gid_t InstallationGroup();
// Stands for the program file's group (gid_t(-1): the file's again); for
// tests, whose program file is nobody's installation.
void SetInstallationGroup(gid_t group);

} // namespace platform
