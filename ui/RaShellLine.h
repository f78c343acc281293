// Reading one line of a shell script as /bin/sh (dash) reads it, far enough
// to tell everything the shell itself does with a path before it runs: the
// line is split into its simple commands (";", "&", "&&", "||", "|", "!";
// bash's "|&" a pipe too), quotes, backslashes, comments and redirections
// (bash's "&>" and "&>>", to dash a "&" before a redirection) are taken as
// the shell takes them, and every word in a command position is found: after
// assignments, after "exec" and "command", the program a wrapper runs (env,
// nohup, setsid, time, nice, timeout; env's variables, those it unsets and
// the folder of its last "-C", judged as a cd's from where env starts, none
// in a shell's string, where the menu cannot enter it itself; env's "-0"
// with a program, or "-C" without one, env refuses), the
// string of a shell's "-c" (read as a line of its own, in bash's grammar for
// bash) and the file a shell, an
// interpreter (python, perl, ...), the loader or an emulator (wine, mono,
// java -jar, qemu) reads as its program; such a program is known by its
// name (a version or a platform after it too) and by the file its links
// lead to, as the judge found it. Every word has its exact value: the
// text written, with the values the script set from such text, its
// positional parameters and the environment put in; every other word handed
// to a program, and the value of every variable set, goes to the judge as an
// argument, and the file of every redirection as what the shell opens. A
// builtin stays as written only in the forms known to run nothing; a name
// that is a builtin of bash alone is a program to dash. What the shell could
// decide only while it runs (an expansion or a pattern in a program's name, a
// value not known before (read, "${...}" with an operator, "$_", a command's
// output), a change of folder the reader cannot follow (the folder a
// line runs in is judged as the judge judges a cd's folder; a cd in a
// pipeline of several commands or in a list run in the background changes
// nothing after it, as each runs in a shell of its own; a cd that runs or
// not by how an earlier command of its "&&"/"||" list ended is told only
// where either way leads to one folder), a name looked up in a PATH the script changed, a subshell, a
// compound command, eval and the like), a variable that makes a shell, the
// loader or an interpreter load a file, a program that takes the program it
// runs from its input (xargs, find -exec) unless that program runs nothing,
// and a program that runs another in a way not told here (sudo, prlimit,
// tmux, run-parts, ...; xterm -e, awk's system) make the line not tellable.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui {

// What the shell does with a word in a command position.
enum class TShellWordUse {
    Program, // runs it: a name looked up in PATH, or a path
    Script,  // the program a shell, an interpreter, the loader or an emulator reads and runs: a path,
             // relative to the current folder, judged as a program whatever its mode
    Argument, // handed to the program as an argument: judged as a program when it names one
    Output,  // the file of a redirection the shell opens for writing
    Input,   // the file of a redirection the shell opens for reading
    Folder,  // the folder a cd enters: judged as the folder the line runs in; what the judge gives is
             // what the shell enters (with "-P"), and Resolved gets the folder's path as judged
};

// A word in a command position that runs something.
struct TShellCommandWord {
    TShellWordUse Use = TShellWordUse::Program;
    QString Text;    // the word as the shell passes it: its exact value, quotes and escapes removed
    QString Written; // the word as the line writes it
    bool Pattern = false; // an Argument with "*", "?" or "[" unquoted: the judge takes every name it matches
    // The folders the script may be in at the word after a cd it followed,
    // the one the cd leads to first (a cd may fail or not run): each a path
    // relative to the judge's folder ("" that folder) or absolute. Empty:
    // the judge's folder.
    QStringList Folders;
    // Where the judge tells the file a Program or a Script word names, as
    // judged (the path it runs by), when it runs: the reader knows a shell,
    // an interpreter or a wrapper also by the file its links lead to. For a
    // Folder, the folder judged: later relative words are judged there.
    QString* Resolved = nullptr;
    // A Folder a program enters for the program it runs (env's last -C), not
    // the shell. The menu enters it itself: read by ReadProgramWords, env's
    // folders are out of the words and whoever runs them starts the program
    // in the last such folder judged; in a line of the item's script, what
    // the judge gives is what env gets.
    bool ByProgram = false;
};

// What the lines of a script before this one did that later lines depend on.
struct TShellScriptState {
    QStringList Folders;        // the folders a cd followed may have left the script in (TShellCommandWord)
    bool Physical = false;      // the shell's name of its folder (PWD) is the folder's physical path, as after
                                // "cd -P" (every cd written as the judge gave it): a logical ".." leads where a
                                // physical one does
    QStringList SetVariables;   // set by the script: their value was judged in the folder it was set in
    QStringList StaleVariables; // set before a change of folder: a relative value names another file there
    bool PathChanged = false;   // PATH assigned: a name no longer tells its program
    QStringList ReadVariables;  // known only while the script runs (read, getopts, local, an assignment before a
                                // command that may or may not keep it): their value names no judged file
    QHash<QString, QString> Values; // set by the script to a value known before it runs
    QStringList Unset;          // unset by the script: empty, and out of the environment of what it starts
    QStringList Exported;       // exported by the script (besides the names of the environment)
    QStringList Readonly;       // made read-only: setting one again fails
    bool AllExport = false;     // "set -a": every variable set is exported
    bool NoEnvironment = false; // started with an empty environment (env -i): no name comes from it
    std::optional<QStringList> Positional = QStringList(); // "$1", "$2", ...; nothing when not known
    std::optional<QString> Zero; // "$0" when known
};

// What stands for a word that runs something in the line written: the text
// to write in its place, or nothing when the line must not run (the judge
// keeps why).
using TShellWordJudge = std::function<std::optional<QString>(const TShellCommandWord& word)>;

// The line with every word that runs something replaced by what the judge
// gives for it, every other word as written; the string of a shell's "-c"
// is written back quoted, with its own words replaced. Builtins of the
// shell that run nothing stay as they are. Nothing when the judge refused
// a word, or when the line is not tellable: then untellable says why, in
// Czech. The state is carried to the next line of the script.
std::optional<QString> RewriteShellLine(const QString& line, TShellScriptState& state, const TShellWordJudge& judge,
                                        QString* untellable);

// The words of a program run by itself, with no shell (each taken as it
// stands, the first the program), read as RewriteShellLine reads a simple
// command whose words are quoted: the same judge sees every word that runs
// something or names a file, and a shell's string, an interpreter's script,
// a wrapper's program are found alike. The words to run: each one the judge
// gave a text for replaced by that text as the shell would take it (the
// path judged), every other as it stands, but env's folder options (-C,
// --chdir, alone or bundled, of each env on the way), which are out of them
// (TShellCommandWord::ByProgram). Nothing when the judge refused a word (the
// judge keeps why) or the words are not tellable (untellable says why, in
// Czech).
std::optional<QStringList> ReadProgramWords(const QStringList& words, TShellScriptState& state,
                                            const TShellWordJudge& judge, QString* untellable);

// The runner a program is (RunnerOf): by the name that starts it, by the
// name of the file its links lead to and by another name of that file (a
// hard link) in the folders programs are kept in; a runner of another kind
// by each of them is none that can be told (TRunnerKind::Unmodelled).
// file: the program as judged (a path), or empty when only its name is
// known.
struct TRunner;
const TRunner* RunnerOfProgram(const QString& name, const QString& file);
// The program runs nothing (RunsNothing) by its name and by the file its
// links lead to, and that file is no runner by any of its names.
bool RunsNothingProgram(const QString& name, const QString& file);

// The script enters the judge's folder (".ADRM") by "cd -P": relative
// paths are told again, ".." too; what its variables hold was judged in the
// folder before.
void EnterJudgesFolder(TShellScriptState& state);

// The descriptors from this number on are the menu's own in a line's shell
// (the folders the line enters, inherited at their numbers): a redirection
// of one makes the line not tellable, so that no line takes them away from
// a cd.
constexpr int FirstFolderDescriptor = 10;

// The text quoted for the shell: taken as it stands, whatever it holds.
QString ShellQuote(QString text);

} // namespace ui
