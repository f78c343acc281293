// Running the chosen items of the main menu (the TRMainMenu routines live in
// RaMenuRun.cpp): the item's password, the change to a submenu level and
// back, internal commands handed to the application, documents opened with
// their associated program, and external command lines started and waited
// for, one by one or through a temporary shell script run by /bin/sh. Also
// the process helpers other parts use.
#pragma once

#include "platform/RFolderAccess.h"
#include "ui/RaShellLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace base {
class TPrivateFolder;
}

namespace ui {

// A program that cannot be started.
class EExecuteError : public std::runtime_error
{
public:
    explicit EExecuteError(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Starts a program with its arguments (an empty working folder keeps the
// current one): a name is looked up in the judged folders of PATH only
// (platform::FindProgramToRun), and the program gets PATH so judged; with
// wait, waits for its end: its exit code, -1 when it crashed; 0 without
// wait. The window keeps repainting meanwhile, but takes
// no input. Raises EExecuteError when the program cannot start.
int RunProcessArgs(const QString& program, const QStringList& arguments, const QString& workingFolder, bool wait);
// The same from a command line whose words are split at blanks (double
// quotes hold words together, as on the command lines of Windows). The title and the minimised start have
// no counterpart on the desktop and are not used.
int RunProcess(const QString& commandLine, const QString& title, const QString& workingFolder, bool wait,
               bool minimised);
int RunProgram(const QString& commandLine, const QString& title, bool minimised, bool wait);

// How an outside desktop tool (xdg-open, xdg-email) ended.
struct TDesktopToolEnd {
    bool Crashed = false;
    int ExitCode = 0;
    bool Succeeded() const { return !Crashed && ExitCode == 0; }
};
using TDesktopToolEnded = std::function<void(const TDesktopToolEnd&)>;
// Starts a desktop tool with an argument list (never through a shell) and
// returns at once, false when it cannot start or its name is found in none
// of the judged folders of PATH (it gets that PATH, as RunProcessArgs). The program goes on
// meanwhile; ended is called from the event loop when the tool ends,
// however long it runs (the desktop's opener may run as long as the program
// it started). The process belongs to the application until then; a tool
// that still runs when the application's loop ends, or the application
// goes, is left running and its end is no longer told.
bool StartDesktopTool(const QString& program, const QStringList& arguments, TDesktopToolEnded ended);

// Told the error code of a failed opening (ShellOpenErrorText).
using TOpenFailed = std::function<void(int error)>;
// Opens a file, document or address with its associated program: greater
// than 32 when it went to the opener, else an error code (2: no such file,
// 31: nothing opens it, 27: the opener failed, 32: the opener is found in
// none of the judged folders of PATH). The opener's own failure
// comes when it ends, however long that takes: failed is told of every
// failure, at once or then. Of the addresses only web and mail ones (http,
// https, "www.", "mailto:") go to the opener: one of another scheme, which
// may name this computer's files through the desktop ("sftp://localhost/",
// "smb://", "admin:///"), is refused in a box and the error log, and gives
// -1 (failed is not told then).
int ShellOpenFile(const QString& file, const QString& parameters, const TOpenFailed& failed);
// The same with the error box naming the file for every failure when
// showError.
int ShellOpenFile(const QString& file, const QString& parameters, bool showError);
// ShellOpenFile on a copy of the file (base::HandOffCopy), so the program
// opens what was judged here, never a name in a folder that others may
// rename in; a copy that cannot be made is told in an error box naming the
// file (or, without a place for it or room there, saying so:
// base::THandOffRefusal) and gives -1 (failed is not told then); what is no
// regular file (a folder, a name with a closing "/") is told as a missing
// file. A web or mail address goes as it is, another is refused as
// ShellOpenFile refuses it; a "file:" address ("file:///x",
// "file://localhost/x", escapes decoded to the name's very bytes, also
// bytes that are no text) is the file it names, and one that names no file
// of this computer for sure is refused in a box, never handed on.
int ShellOpenCopy(const QString& file, const TOpenFailed& failed);
int ShellOpenCopy(const QString& file, bool showError);
// The Czech text of an error code of ShellOpenFile.
QString ShellOpenErrorText(int code);
// The program that opens documents; tests put a script of their own there.
// An opener that ends with a status other than 0 has failed.
extern QString ShellOpenProgram;

// The ".PASS" check: an empty entry name allows, any other asks for the
// entry's password.
bool MenuItemAllowed(const QString& spec);

// A line of the ".INT" family (".INT", ".INTMT", ".INTMF", ".INTBROW").
bool IsInternalLine(const QString& line);

// The executable file that an external line names: its own folder, else
// the program folder (the current folder when that is empty); empty when
// there is no such executable file. It only says where the file is: it is
// judged before it runs (JudgeMenuProgram).
QString CommandProgramFile(const QString& line, const QString& adrProg);

// Whether the program of a menu line runs.
enum class TProgramVerdict {
    Runs,       // the file judged
    Fails,      // it cannot be judged: missing (a name too, found in none of the judged folders of PATH), no
                // program (a folder, a pipe), a path through /proc, or a folder on the way cannot be read
    Refused,    // not the installation's own program on a path that only the installation changes; a file
                // the line writes where another user may change what it is (Output)
    Untellable, // a shell line whose programs cannot be told before it runs
};

// The program of a menu line as judged before it runs.
struct TJudgedProgram {
    TProgramVerdict Verdict = TProgramVerdict::Runs;
    QString Program; // Runs: the path judged (as run); Untellable: the menu line; else the path or name named
    QString Owner;   // Refused: the owner of the entry that failed (a name, else the number)
    QString Reason;  // Fails, Refused, Untellable: why, in Czech
    bool Missing = false; // Fails: nothing at the path
    bool Output = false;  // Refused: a file the shell opens for writing, not a program
    bool Folder = false;  // Fails, Refused: the folder the line runs in, not a program
    bool Placed = false;  // Refused: what failed is the installation's own (a folder: or the runner's), refused
                          // for where it stands or what others may do to it, not for its owner (a folder: a link,
                          // or one they may not do all in, where they rename)
    QString Line;         // any verdict but Runs: the menu line it stops
};

// The path as the system walks it: a relative one in the folder (prefixed,
// nothing else changed), "." and doubled separators left out; ".." is kept,
// since after a link it goes up from the link's target, not from the link.
QString PathAsWalked(const QString& folder, const QString& path);

// The one judge of every file a menu runs (a path the menu resolved, not a
// bare name): it runs only when it is the installation's own program on a
// path that only root and the installer change, from the root down
// (platform::OpenProgramToRunByPath); the path, made absolute
// (PathAsWalked), is then the one it runs by, with the names of its links.
// A path through /proc never runs.
TJudgedProgram JudgeMenuProgram(const QString& path, platform::TRunUse use = platform::TRunUse::Program);

// An argument of a program a menu line runs, taken in the folder the program
// runs in: a word that names an executable regular file is judged as a
// program (JudgeMenuProgram), since the program may run it; a word that is,
// or holds after "=", ":", "," or a short option, a path that leads through
// /proc (or /dev/fd, /dev/stdin and the like) now is never handed on
// (Fails); any other word (a document, an option) passes. A pattern (the
// shell's "*", "?", "[") is every name it matches in its folder, a leading
// "." only when written; a pattern in a folder of the word cannot be told
// (Untellable).
TJudgedProgram JudgeArgument(const QString& text, bool pattern, const QString& folder);

// A file the shell of a menu line opens for writing (a redirection), taken
// in the folder the line runs in: judged along its whole path as a program
// is, but root's, the runner's and the installer's entries count alike
// (platform::TRunUse::Output); where another user could change what it is
// (a folder the group or others may write, another user's file or link) it
// is Refused, with Output set.
TJudgedProgram JudgeOutputFile(const QString& path);

// The folders a command runs in, judged (JudgeWorkFolder) and held open
// until the command has ended: it inherits their descriptors and enters each
// by its descriptor, never by the folder's name again.
class TJudgedFolders
{
public:
    TJudgedFolders() = default;
    ~TJudgedFolders();
    TJudgedFolders(const TJudgedFolders&) = delete;
    TJudgedFolders& operator=(const TJudgedFolders&) = delete;

    // Keeps the descriptor: closed with the object.
    void Keep(int fd);
    // The path by which the command's shell enters the folder of a
    // descriptor kept: that very folder.
    static QString EntryOf(int fd);
    const QList<int>& Descriptors() const { return m_fds; }
    // The folder the command starts in: a descriptor kept; -1 the current one.
    int Start = -1;

private:
    QList<int> m_fds;
};

// The folder a menu line runs in (".ADRM", a cd of the line): the path,
// found by the menu's rule whatever its case (platform::ResolvePath), is
// walked from the root with every entry on its way root's, the installer's
// or the runner's, a link too, and never through /proc
// (platform::OpenProgramToRunByPath, TRunUse::WorkFolder). Its descriptor
// is kept in folders (*fd when asked for), at FirstFolderDescriptor or
// above; Program is the folder's path as the system gives it (links
// resolved). Another user's folder or link on the way is Refused, naming
// its owner; a link or a folder closed to those who may rename where it
// stands is Refused and Placed; a folder missing, or one the runner may not
// enter, Fails. Folder is set whatever the verdict.
TJudgedProgram JudgeWorkFolder(const QString& path, TJudgedFolders& folders, int* fd = nullptr);

// The line must run through a shell script: a line for the shell, an
// internal or a document line; false for a program that exists as an
// executable file (its own folder, else the program folder) or a name with
// ".EXE", and for ".NMEXT" and ".ADRM" lines.
bool NeedsBatchFile(const QString& line, const QString& adrProg);

// How a chosen item runs, from its stored lines in order up to the first
// ".MNU" or ".ASOC" line; ".TST" and ".TSTM" lines and the lines that are
// never run (".NMEXT", ".ADRM", ".ADRP") count as neither kind.
struct TItemPlan {
    int FirstInternal = 0; // 1-based index of the first ".INT"-family line, 0 none
    int FirstExternal = 0; // the same for the first external command line
    bool Submenu = false;
    bool Association = false;
    bool Batch = false;
};
TItemPlan PlanItemLines(const QStringList& lines, const QString& adrProg);

// One external line as a line of the shell script that runs in the folder:
// "IF EXIST name command" runs the command only when the file exists (own
// folder, else the program folder); other lines are the administrator's own
// shell commands. Every word that runs something (RewriteShellLine) is
// judged and written as the absolute path judged: a path taken in the
// folder (found whatever its case), a name as the judged folders of PATH
// give it (platform::FindProgramToRun); a name found in none of them does
// not run (Fails, Missing). The shell's builtins stay as written, and so do
// arguments, each judged by its value (JudgeArgument), and the files of
// redirections: one written is judged (JudgeOutputFile), one read must not
// lead through /proc.
// program tells the first verdict that stops the item (Untellable: why the
// line's programs cannot be told); a command of "IF EXIST" whose program is
// missing is left out, as when the check finds no file. state carries what
// the script's earlier lines did. A cd of the line enters its folder as
// judged (JudgeWorkFolder), by the descriptor kept in folders.
QString ShellCommandLine(const QString& line, const QString& adrProg, const QString& folder, TShellScriptState& state,
                         TJudgedProgram& program, TJudgedFolders& folders);
// The script of an item's lines, run in the current folder: it first sets
// PATH to the judged folders only (platform::JudgedPathValue), ".ADRM"
// changes the folder of the lines after it (JudgeWorkFolder): the script
// enters the folder judged by its descriptor, kept in folders, as it enters
// the folder of a cd of a line; lines that are not commands are left out.
// notRun is the first program or folder not to be used (a verdict other
// than Runs): then nothing of the script may run.
QStringList BatchScriptLines(const QStringList& lines, const QString& adrProg, TJudgedProgram& notRun,
                             TJudgedFolders& folders);

// The program of an external line run by itself, as judged (a name found
// neither in its folder nor in the judged folders of PATH does not run),
// and its arguments, read with the program as the words of a simple command
// (ReadProgramWords) and judged as ShellCommandLine judges them, in the
// working folder the line runs in (empty: the current one): a shell's,
// an interpreter's or the loader's program, the program of a wrapper; the
// first that does not pass is the verdict. The working folder is judged
// first (JudgeWorkFolder). When it runs, the program and every word judged
// as one stand as the paths judged, and it starts in the working folder by
// the descriptor judged: what runs is what was judged, nothing is looked
// up again, whatever the case of a name.
struct TExternalCommand : TJudgedProgram {
    QStringList Arguments;
    std::shared_ptr<TJudgedFolders> Folders = std::make_shared<TJudgedFolders>();
};
TExternalCommand ExternalCommand(const QString& line, const QString& adrProg,
                                 const QString& workingFolder = QString());
// Runs a command ExternalCommand judged, and waits for its end, as
// RunProcessArgs: its program and its words as they stand, started in its
// folder by the descriptor judged (env's last -C, wherever env stands in
// the words, which it leaves: TShellCommandWord::ByProgram; else the working
// folder), with the descriptors of its folders; a folder
// it cannot enter, or one removed meanwhile, is a start that failed
// (EExecuteError).
int RunJudgedCommand(const TExternalCommand& command);
// Runs the item's script by the shell with the folders it enters (folders,
// whose program and words it sets) and waits for its end; a folder of
// ".ADRM", of a cd or of env's -C the script could not enter when it ran
// (removed, or closed to the runner after the judgement) is told as a start
// that failed (EExecuteError), never taken for the script's end.
class TBatchScript;
void RunItemScript(const TBatchScript& script, TExternalCommand& folders);

// The temporary shell script of an item, where nobody but its user can
// change it whatever TMPDIR says: made new (O_EXCL, 0600) in a new folder
// of the user's own (0700, an unpredictable name) in the folder
// platform::OpenFolderForPrivateFolders gives, and run by that path, on
// which nobody else can add, rename or change an entry. It goes with its
// folder when the object does; the folders of a run that was killed go
// when the next script is made.
class TBatchScript
{
public:
    explicit TBatchScript(const QStringList& lines);
    ~TBatchScript();
    TBatchScript(const TBatchScript&) = delete;
    TBatchScript& operator=(const TBatchScript&) = delete;

    bool IsValid() const;
    QString FileName() const;
    // The descriptor of its own folder (the user's, 0700); -1 when not valid.
    int Folder() const;
    // Why it could not be made, in Czech; empty when it is valid.
    QString Failure() const;

private:
    std::unique_ptr<base::TPrivateFolder> m_folder;
    QString m_fileName;
    QString m_failure;
};

} // namespace ui
