// Reading one line of a shell script as /bin/sh (dash) reads it, far enough
// to tell every program it runs before it runs: the line is split into its
// simple commands (";", "&", "&&", "||", "|", "!"), quotes, backslashes,
// comments and redirections are taken as the shell takes them, and every
// word in a command position is found: after assignments, after "exec" and
// "command", the program a wrapper runs (env, nohup, setsid, time, nice,
// timeout, xargs), the string of a shell's "-c" (read as a line of its own,
// in bash's grammar for bash) and the script a shell or an interpreter
// (python, perl, ...) reads. Every other word handed to a program, and the
// value of every variable set, goes to the judge as an argument. A builtin
// stays as written only in the forms known to run nothing; a name that is a
// builtin of bash alone is a program to dash. What the shell could decide
// only while it runs (an expansion or a pattern in a program's name, a
// relative path after a change of folder the reader cannot follow, a name
// looked up in a PATH the script changed, a subshell, a compound command, eval and the like), a
// variable that makes a shell, the loader or an interpreter load a file,
// and a program that runs another in a way not told here (sudo, prlimit,
// tmux, run-parts, ...; find -exec, xterm -e, awk's system) make the line
// not tellable.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui {

// What the shell does with a word in a command position.
enum class TShellWordUse {
    Program, // runs it: a name looked up in PATH, or a path
    Script,  // reads it as a script (a shell's operand): a path, relative to the current folder
    Argument, // handed to the program as an argument: judged as a program when it names one
};

// A word in a command position that runs something.
struct TShellCommandWord {
    TShellWordUse Use = TShellWordUse::Program;
    QString Text;    // the word as the shell passes it: quotes and escapes removed
    QString Written; // the word as the line writes it
    bool Pattern = false; // an Argument with "*", "?" or "[" unquoted: the judge takes every name it matches
    // The folders the script may be in at the word after a cd it followed,
    // the one the cd leads to first (a cd may fail or not run): each a path
    // relative to the judge's folder ("" that folder) or absolute. Empty:
    // the judge's folder.
    QStringList Folders;
};

// What the lines of a script before this one did that later lines depend on.
struct TShellScriptState {
    bool FolderChanged = false; // a cd, pushd or popd not followed: a relative path no longer tells its folder
    QStringList Folders;        // the folders a cd followed may have left the script in (TShellCommandWord)
    QStringList SetVariables;   // set by the script: their value was judged in the folder it was set in
    QStringList StaleVariables; // set before a change of folder: a relative value names another file there
    bool PathChanged = false;   // PATH assigned: a name no longer tells its program
    QStringList ReadVariables;  // set by read from what the script was given: their value names no judged file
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

// The script enters the judge's folder (".ADRM"): relative paths are told
// again; what its variables hold was judged in the folder before.
void EnterJudgesFolder(TShellScriptState& state);

// The text quoted for the shell: taken as it stands, whatever it holds.
QString ShellQuote(QString text);

} // namespace ui
