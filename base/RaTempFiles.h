// Temporary files carry the process that made them in their name
// ("~<process>@<machine>" before the extension), so the temporaries of a
// program that was killed are known: they are removed at the next start and
// before the next write to the same target. A temporary of a process that
// still runs, or of another machine sharing the folder, is never touched.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace base {

// "~<process id>@<six hexadecimal digits naming this machine>".
QString TempOwnerTag();
// 8 random characters (the system's random source) followed by the owner's
// tag: the base of a temporary's name.
QString TempName8();
// Tests force the 8 characters of the next names: the hook gives them, or an
// empty text for random ones; an empty hook makes every name random again.
void SetTempNameHook(std::function<QString()> hook);
// The temporary beside a target that replaces it when complete:
// ".<target name>-<TempName8><extension>" in the target's folder.
QString SiblingTempName(const QString& target, const QString& extension = QStringLiteral(".$$$"));

// Makes a new temporary: make draws a fresh name each time it is called and
// creates the file or folder with O_CREAT | O_EXCL | O_NOFOLLOW (mkdir);
// it is called again while it fails because the name is taken (errno
// EEXIST), at most TempNameAttempts times. Its last result.
constexpr int TempNameAttempts = 100;
bool MakeWithFreshName(const std::function<bool()>& make);

// Makes a new folder of this user's own (0700) in the folder parent (a
// descriptor) under a fresh name that name draws each time
// (MakeWithFreshName), and opens it: the descriptor of the very folder made,
// its name in made; -1 with errno set (EACCES when what stands at the name
// is not this user's private folder).
int MakePrivateFolderAt(int parent, const std::function<QByteArray()>& name, QByteArray& made);

// Such a folder for the life of the object: what it holds is reached
// through its descriptor (Path), never through a name that another user
// could rename in the parent, and it goes with all it holds when the object
// does (the folder made, never another one put at its name meanwhile).
class TPrivateFolder
{
public:
    TPrivateFolder() = default;
    ~TPrivateFolder() { Remove(); }
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // Makes it in the folder parent (a descriptor, which stays the
    // caller's) under a fresh name that name draws (MakePrivateFolderAt);
    // one made before goes first. False with errno set.
    bool Make(int parent, const std::function<QByteArray()>& name);
    // The same in the folder of the path, reached by the link rule.
    bool Make(const QString& parent, const std::function<QByteArray()>& name);
    int Fd() const { return m_fd; }
    // A new file of this user's own (0600) inside, opened for writing; -1
    // with errno set.
    int MakeFile(const QString& entry) const;
    // The path of the entry inside through the folder's descriptor
    // (platform::DescriptorPath), for a library or a program.
    QString Path(const QString& entry) const;
    // The folder's path by its name, for messages.
    QString Shown() const { return m_shown; }
    void Remove();

private:
    int m_parent = -1;
    int m_fd = -1;
    QByteArray m_name;
    QString m_shown;
};

// Why HandOffCopy made no copy where an error code would not say it: no
// place for it, too little room there for the file's data, a file that
// does not tell its size and holds more than a copy takes, only waits for
// data, or whose read did not answer in time or was stopped by the operator.
struct THandOffRefusal {
    bool NoPlace = false;    // no folder of the user's own for it (NoPlaceForCopyText)
    bool NoRoom = false;     // the file's data would not fit where it is made; nothing is left there
    bool Untold = false;     // its size untold, it holds more than HandOffUntoldLimit bytes
    bool Waits = false;      // a file that only waits for data (as /proc/kmsg), never read
    bool Unanswered = false; // its size untold, its read gave nothing within HandOffReadWaitMs
    bool Stopped = false;    // its size untold, the operator stopped its read (Esc on the wait panel)
    QString Folder;          // NoRoom: where it would have been made
    qint64 Needed = 0;       // NoRoom: the bytes of the file's data
    bool AtLeast = false;    // NoRoom: they were counted only until they passed the room: at least Needed
    qint64 Free = 0;         // NoRoom: the bytes free there
    bool Refused() const { return NoPlace || NoRoom || Untold || Waits || Unanswered || Stopped; }
    // Why, in Czech, naming the file as shown.
    QString Text(const QString& file) const;
};

// A copy of the file for another program (a viewer, the mail program),
// which opens what it is given by name, later and following links: the file
// is opened by the link rule (a regular file only) and copied into a new
// folder of this user's own (0700, named as the temporaries) in the folder
// platform::OpenFolderForPrivateFolders gives, where nobody else may add,
// rename or change an entry on the whole path, whatever TMPDIR says, under
// its own name. The program so reads what was judged here, whatever another
// user renames or links in the file's folder afterwards. The folder goes at
// the first start after this program ended. The copy's path; empty with
// errno set (EACCES when there is no such place; ENOENT for a path that
// ends with a separator, which names no document).
// The copy costs no more than the file's data: its holes stay holes
// (SEEK_DATA, SEEK_HOLE), and so does every whole block of zeros in its data
// (4,096 bytes or the file system's block), also where the file system tells
// no holes; no more data is read than the file held when the copy began (a
// file given more data meanwhile fails with EAGAIN), and the copy ends where
// the file does. A file whose size may not be what it holds (an empty size,
// a file of /proc or sysfs) is read to its end, at most HandOffUntoldLimit
// bytes: one that only waits for data (/proc/kmsg, a trace pipe, any whose
// read without waiting would wait) is refused before it is read, and the
// read, which may wait (a FUSE mount whose server does not answer), waits
// at most HandOffReadWaitMs, under a wait panel after HandOffReadPanelMs on
// which Esc stops it; the windows and the end of the program are served
// meanwhile (the read goes on aside and its bytes are dropped). Data that
// would not fit in what that file system has free is refused before
// anything is written (its blocks of zeros are counted out first when they
// make the difference, and counted only until they pass the room); a disk
// that fills meanwhile is told alike, the copy gone. While a copy of much data is made
// (HandOffPanelBytes), or the data of a file of very many stretches
// (HandOffPanelStretches) are counted and copied, a wait panel says so, and
// the windows keep repainting, taking no input.
// When an error code would not say why (no place, too little room, a file
// of untold size too large), *refusal (when asked for) says so.
QString HandOffCopy(const QString& path, THandOffRefusal* refusal = nullptr);
// The same for the file at the path's bytes as the system takes them (a
// name that is no text); the copy's name is the name as text.
QString HandOffCopy(const QByteArray& path, THandOffRefusal* refusal = nullptr);
// The most a copy takes of a file that does not tell its size.
constexpr qint64 HandOffUntoldLimit = 16 * 1024 * 1024;
// The longest wait for the read of such a file, and when its wait panel shows.
constexpr int HandOffReadWaitMs = 5000;
constexpr int HandOffReadPanelMs = 300;
// Tests stand in for the read of a file of untold size (what a mount whose
// server does not answer does), and shorten its longest wait (0: as set);
// an empty hook reads the file again.
void SetHandOffUntoldReadHook(std::function<int(int fd, qint64 limit, QByteArray& bytes)> hook, int waitMs = 0);
// From how many bytes of data, or stretches of data between holes, a copy
// shows its wait panel.
constexpr qint64 HandOffPanelBytes = 16 * 1024 * 1024;
constexpr qint64 HandOffPanelStretches = 4096;
// Why no copy of the file could be made for another program, in Czech.
QString NoPlaceForCopyText(const QString& file);

// The process's own temporary folder, for what the programs and the
// libraries they load (libcups' printer descriptions, Ghostscript's scratch
// files, Qt's runtime folder when $XDG_RUNTIME_DIR is not the user's own
// folder) make for themselves, whatever TMPDIR says. Both programs make it
// first, right after their PATH, before the application and any library: a
// new folder of the user's own (0700, named as the temporaries) in the
// folder platform::OpenFolderForPrivateFolders gives, where the folders of
// runs that ended (killed) are removed first and those of running sessions
// stay. TMPDIR, TMP and TEMP name it from then on (the programs started get
// the user's values back: platform::EnvironmentWithJudgedPath), and it goes
// with what it holds when the program ends. Without a place they name
// NoTemporaryFolder, so nothing is made anywhere by that name, the error
// output says why (NoOwnTemporaryFolderText) and it is false. prints: the
// program prints and writes PDF, which it then cannot (MVQuelo; the setup
// prints nothing).
bool UseOwnTemporaryFolder(bool prints);
// What TMPDIR, TMP and TEMP name without a place: a file that is no folder
// and that nobody makes one of, so that whatever takes a temporary folder
// from them makes nothing, root neither (Qt, which takes its runtime folder
// from TMPDIR when $XDG_RUNTIME_DIR is no folder of the user's own, would
// otherwise make one in "/" by a name of a folder that is missing).
inline constexpr char NoTemporaryFolder[] = "/dev/null";
// The start found no place for it: printers are then not offered, since
// libcups writes a printer's description in /tmp by itself, and PDF is not
// written.
bool OwnTemporaryFolderMissing();
// Why it is missing and, for the program that prints, that printing and PDF
// are not available, in Czech.
QString NoOwnTemporaryFolderText();

// True when the file name (without folder) is a temporary of this machine
// whose process no longer runs.
bool IsStaleTemporary(const QString& fileName);
// Removes the stale temporaries among the folder's entries that match the
// mask (a folder only when it is this user's, with all it holds, never
// following a link inside); the number removed.
int RemoveStaleTemporaries(const QString& folder, const QString& mask = QStringLiteral("*"));
// The same in a folder opened by the link rule (its descriptor).
int RemoveStaleTemporariesAt(int folder, const QString& mask = QStringLiteral("*"));
// Removes the stale temporaries that were to replace the target.
int RemoveStaleSiblings(const QString& target);
// The same once per folder and process (for writers that make many
// temporaries in one folder, as key building does).
void RemoveStaleTemporariesOnce(const QString& folder);
// At a program's start: the current folder, the work, swap, data, report,
// program and error folders, the system's temporary folder, and the
// copies an earlier run handed to other programs (HandOffCopy).
void RemoveStaleTemporariesAtStart();

} // namespace base
