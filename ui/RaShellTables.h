// The tables the shell reader (RaShellLine) judges a command line by, and
// the look-ups over them: the builtins of dash and bash and what each may
// do, the programs that run another program (wrappers, shells,
// interpreters, emulators) and those that run one in a way not modelled,
// the programs known to run nothing, the shell's reserved words and its
// plain options, and the variables that make a program load or run a
// file or that the shell sets itself. Data only, for the reader alone: the
// reader decides.
#pragma once

#include <QString>

#include <initializer_list>

namespace ui {

// The shell that reads the line: the script's lines run under /bin/sh
// (dash); the string of "bash -c" is read as bash reads it.
enum class TGrammar { Sh, Bash };

// The text is one of the names.
bool IsOneOf(const QString& text, std::initializer_list<const char*> names);

// Words the shell takes for its own syntax in a command position.
bool IsReservedWord(const QString& word);

// What a builtin is allowed to do; anything not told here is refused.
enum class TBuiltinRule {
    Inert,    // runs nothing whatever its words say
    Test,     // test and "[": no "-v"/"-R", whose operand bash evaluates as a variable with its subscript
    Options,  // only the options given, its operands are data
    Set,      // "set": its options, and the operands that become "$1", "$2", ...
    Shift,    // "shift": the positional parameters move by a number
    Assign,   // export, readonly, local, declare: sets the variables its operands name
    Read,     // read: sets the variables it names from what it reads
    Unset,    // unset: removes the variables it names
    Getopts,  // getopts: an option string, then a variable
    Folder,   // changes the folder
    Exec,     // exec: runs its operand as a program
    Command,  // command: runs its operand, a builtin too
    Runs,     // runs what is decided only while the script runs (eval, trap, ...)
    Unjudged, // a builtin not modelled here
};

// A builtin of the shells: the options it is allowed in each ("*" any;
// nullptr: that shell has no such builtin and looks the name up as a
// program).
struct TBuiltin {
    const char* Name;
    TBuiltinRule Rule;
    const char* ShOptions;
    const char* BashOptions;
    const char* ValueOptions = ""; // the allowed options that take a value
};

// The builtin the name is in the grammar's shell.
const TBuiltin* BuiltinOf(const QString& name, TGrammar grammar);

// The names "set -o" may take: none of them runs or reads anything.
bool IsPlainShellOption(const QString& name);

// Variables some shell, the loader, an interpreter or a library reads as
// a file to load or read, a command to run or a folder to take such files
// from, and the shell's own that change how it reads a line: the names they
// read, and a prefix only where its program (or the script that starts it:
// JAVA_MEM of jruby) takes every name with it as its own; any other name is
// the administrator's own.
bool IsVariableThatRuns(const QString& name);

// Variables whose value the shell itself sets while it runs.
bool IsShellsOwnVariable(const QString& name);

// How the programs that run another program take their options.
enum class TWrapperOptions {
    Env,     // "-i", "--ignore-environment" and NAME=VALUE words
    None,    // none but "--"
    Nice,    // "-n N" or "-N"
    Timeout, // none, then a duration
    Xargs,   // its own; the program it runs gets words it reads
};

// What a program that runs another program makes of its operands.
enum class TRunnerKind {
    Wrapper,     // runs the program its operands name (TWrapperOptions)
    Shell,       // reads a script, or the string of "-c" as a line
    Interpreter, // runs the program its first operand names (a script, for the loader or an emulator a
                 // binary too); options are not modelled
    Java,        // "java -jar": runs the archive named
    Awk,         // runs its program text, which may start programs (system, "|")
    RunsByOption, // runs what the options named in Options give it (find -exec)
    Terminal,    // a terminal: with no words it opens the user's shell; a word may name a command it runs
                 // (an operand, -e, -x, --, --command), an option may choose one
    Unmodelled,  // runs a program in a way not told here
};

// The programs that run another program, and the shells and interpreters.
struct TRunner {
    const char* Name;
    TRunnerKind Kind;
    TWrapperOptions Options = TWrapperOptions::None;
    const char* RunningOptions = ""; // RunsByOption, Awk: the options that run something, between blanks
    // RunsByOption: the words after a running option are a command run as they stand (find -exec, fdfind -x),
    // so one whose program runs nothing may be told
    bool CommandAfterOption = false;
    // RunsByOption: short options may stand together in one word ("fdfind -Hx")
    bool OptionsTogether = false;
};

// How a word of a RunsByOption runner holds one of its running options.
enum class TRunningOption {
    None,   // it holds none
    Alone,  // it ends with one: the command is the next word
    Joined, // it holds one with its value in the word ("-eprog", "--exec=rm", "-xH")
};

// Whether the word is or holds one of the runner's running options.
TRunningOption RunningOptionOf(const TRunner& runner, const QString& word);

// Programs that run a program, a script or a command their words or
// their input name in a way not modelled here.
bool IsUnmodelledRunner(const QString& name);

// The terminals, the ones the x-terminal-emulator alternative may lead to
// and their clients: they run what their words name, else the user's shell.
bool IsTerminal(const QString& name);

// The runner a program's name is, by every name the platform's packages
// install it by ("rakudo", "gjs-console", "mono-sgen"), a version after
// the name too ("python3.11", "perl5.36.0", "guile-3.0"), with its build
// ("python3.11d", "python3-dbg"), and the platform it is built for after
// that ("perl5.36-x86_64-linux-gnu"); a build, a wrapper or a client of
// it by a file name of its own ("bash-static", "dosbox-debug",
// "wine64-preloader.static", "gnome-terminal.wrapper", "urxvtc", "kmk_ash"),
// a launcher that runs it on the script given ("pmpython",
// "libtbx.python") and musl's loader file ("libc.so") too.
const TRunner* RunnerOf(const QString& program);

// A runner's file started by a name that makes it a program that runs
// nothing: luatex started as texluac only compiles Lua ("-p", "-o").
bool CompilesOnlyByItsName(const QString& name, const QString& target);

// Programs none of whose options or operands runs anything, so that words
// they are given only while the line runs (xargs, find -exec) start no
// other program. Not sort (--compress-program), tar (--to-command), file
// (its decompressors), sed ("e") and the like.
bool RunsNothing(const QString& program);

} // namespace ui
