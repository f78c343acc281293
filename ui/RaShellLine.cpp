#include "ui/RaShellLine.h"

#include <QList>

#include <algorithm>
#include <initializer_list>

namespace ui {

namespace {

// The shell that reads the line: the script's lines run under /bin/sh
// (dash); the string of "bash -c" is read as bash reads it.
enum class TGrammar { Sh, Bash };

// A word or an operator of the line, as the shell splits it.
struct TToken {
    bool IsOperator = false;
    QString Text;         // a word unquoted, or the operator
    qsizetype Begin = 0;  // where it is written in the line
    qsizetype End = 0;
    bool Quoted = false;    // quotes or backslashes in it
    bool Expansion = false; // "$" outside single quotes
    bool Pattern = false;   // "*", "?", "[", "{" or "}" outside quotes
    bool Glob = false;      // "*", "?" or "[" outside quotes: a pattern of names
    bool Brace = false;     // "{" or "}" outside quotes
    bool QuotedGlob = false; // "*", "?", "[" or "]" quoted: the pattern's text does not say which it is
    bool Tilde = false;      // "~" first, outside quotes
    bool AssignedTilde = false; // "~" after "=" or ":", outside quotes: a home in an assignment's value
    bool OtherHome = false;  // such a "~" with a name or "+"/"-" after it: another folder than the runner's home
    bool Complex = false;    // "${...}" with more than a name: a word of its own may stand in it
    QStringList Names;       // the variables it expands
};

bool IsOneOf(const QString& text, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == QLatin1String(name); });
}

// Words the shell takes for its own syntax in a command position.
bool IsReservedWord(const QString& word)
{
    return IsOneOf(word, {"if", "then", "else", "elif", "fi", "case", "esac", "for", "while", "until", "do", "done",
                          "in", "function", "select", "[[", "]]", "{", "}", "coproc"});
}

// What a builtin is allowed to do; anything not told here is refused.
enum class TBuiltinRule {
    Inert,    // runs nothing whatever its words say
    Test,     // test and "[": no "-v"/"-R", whose operand bash evaluates as a variable with its subscript
    Options,  // only the options given, its operands are data
    Set,      // "set": its options, and the operands that become "$1", "$2", ...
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
const TBuiltin Builtins[] = {
    {":", TBuiltinRule::Inert, "*", "*"},
    {"true", TBuiltinRule::Inert, "*", "*"},
    {"false", TBuiltinRule::Inert, "*", "*"},
    {"echo", TBuiltinRule::Inert, "*", "*"},
    {"pwd", TBuiltinRule::Inert, "*", "*"},
    {"exit", TBuiltinRule::Inert, "*", "*"},
    {"return", TBuiltinRule::Inert, "*", "*"},
    {"shift", TBuiltinRule::Inert, "*", "*"},
    {"break", TBuiltinRule::Inert, "*", "*"},
    {"continue", TBuiltinRule::Inert, "*", "*"},
    {"times", TBuiltinRule::Inert, "*", "*"},
    {"umask", TBuiltinRule::Inert, "*", "*"},
    {"ulimit", TBuiltinRule::Inert, "*", "*"},
    {"kill", TBuiltinRule::Inert, "*", "*"},
    {"type", TBuiltinRule::Inert, "*", "*"},
    {"jobs", TBuiltinRule::Inert, "*", "*"},
    {"fg", TBuiltinRule::Inert, "*", "*"},
    {"bg", TBuiltinRule::Inert, "*", "*"},
    {"unalias", TBuiltinRule::Inert, "*", "*"},
    {"test", TBuiltinRule::Test, "*", "*"},
    {"[", TBuiltinRule::Test, "*", "*"},
    {"wait", TBuiltinRule::Options, "", "nf"},
    {"printf", TBuiltinRule::Options, "", ""},
    {"set", TBuiltinRule::Set, "eufvxnCabo", "eufvxnCabBo", "o"},
    {"export", TBuiltinRule::Assign, "p", "pn"},
    {"readonly", TBuiltinRule::Assign, "p", "p"},
    {"local", TBuiltinRule::Assign, "", ""},
    {"declare", TBuiltinRule::Assign, nullptr, "prxgF"},
    {"typeset", TBuiltinRule::Assign, nullptr, "prxgF"},
    {"read", TBuiltinRule::Read, "rp", "rsptnNdu", "ptnNdu"},
    {"unset", TBuiltinRule::Unset, "fv", "fvn"},
    {"getopts", TBuiltinRule::Getopts, "", ""},
    {"cd", TBuiltinRule::Folder, "*", "*"},
    {"chdir", TBuiltinRule::Folder, "*", nullptr},
    {"pushd", TBuiltinRule::Folder, nullptr, "*"},
    {"popd", TBuiltinRule::Folder, nullptr, "*"},
    {"exec", TBuiltinRule::Exec, "*", "*"},
    {"command", TBuiltinRule::Command, "*", "*"},
    {"eval", TBuiltinRule::Runs, "*", "*"},
    {".", TBuiltinRule::Runs, "*", "*"},
    {"trap", TBuiltinRule::Runs, "*", "*"},
    {"alias", TBuiltinRule::Runs, "*", "*"},
    {"hash", TBuiltinRule::Runs, "*", "*"},
    {"fc", TBuiltinRule::Runs, "*", "*"},
    {"source", TBuiltinRule::Runs, nullptr, "*"},
    {"builtin", TBuiltinRule::Runs, nullptr, "*"},
    {"enable", TBuiltinRule::Runs, nullptr, "*"},
    {"let", TBuiltinRule::Runs, nullptr, "*"},
    {"mapfile", TBuiltinRule::Unjudged, nullptr, "*"},
    {"readarray", TBuiltinRule::Unjudged, nullptr, "*"},
    {"shopt", TBuiltinRule::Unjudged, nullptr, "*"},
    {"bind", TBuiltinRule::Unjudged, nullptr, "*"},
    {"caller", TBuiltinRule::Unjudged, nullptr, "*"},
    {"compgen", TBuiltinRule::Unjudged, nullptr, "*"},
    {"complete", TBuiltinRule::Unjudged, nullptr, "*"},
    {"compopt", TBuiltinRule::Unjudged, nullptr, "*"},
    {"dirs", TBuiltinRule::Unjudged, nullptr, "*"},
    {"disown", TBuiltinRule::Unjudged, nullptr, "*"},
    {"help", TBuiltinRule::Unjudged, nullptr, "*"},
    {"history", TBuiltinRule::Unjudged, nullptr, "*"},
    {"logout", TBuiltinRule::Unjudged, nullptr, "*"},
    {"suspend", TBuiltinRule::Unjudged, nullptr, "*"},
};

// The builtin the name is in the grammar's shell.
const TBuiltin* BuiltinOf(const QString& name, TGrammar grammar)
{
    for (const TBuiltin& builtin : Builtins)
        if (name == QLatin1String(builtin.Name))
            return (grammar == TGrammar::Sh ? builtin.ShOptions : builtin.BashOptions) ? &builtin : nullptr;
    return nullptr;
}

// The names "set -o" may take: none of them runs or reads anything.
bool IsPlainShellOption(const QString& name)
{
    return IsOneOf(name, {"errexit", "nounset", "xtrace", "verbose", "noglob", "noclobber", "noexec", "allexport",
                          "notify", "pipefail", "ignoreeof", "braceexpand"});
}

// Variables some shell, the loader, an interpreter or a library reads as
// a file to load or read, a command to run or a folder to take such files
// from, and the shell's own that change how it reads a line; any other
// name is the administrator's own.
bool IsVariableThatRuns(const QString& name)
{
    if (IsOneOf(name, {"LANG", "LANGUAGE", "TZ", "DISPLAY", "TERM", "COLUMNS", "LINES", "TMPDIR", "USER",
                       "LOGNAME", "NO_COLOR"})
        || name.startsWith(QLatin1String("LC_")))
        return false;
    static const char* const prefixes[] = {
        "LD_",   "BASH",   "GCONV_", "PYTHON", "PERL",  "RUBY",  "NODE_",  "NPM_",   "JAVA",     "_JAVA",
        "JDK_",  "GIT_",   "MALLOC", "GLIBC_", "LUA_",  "TCL",   "TK_",    "PHP",    "R_",       "GEM_",
        "BUNDLE", "QT_",   "QML",    "GTK",    "GDK_",  "GIO_",  "GST_",   "GSETTINGS", "XDG_",    "DBUS_",
        "KDE",   "LIBGL_", "MESA_",  "VK_",    "__GL",  "__EGL", "OPENSSL_", "SSL_",  "P11_KIT", "PKCS11",
        "SASL_", "KRB5",   "GNUTLS_", "ALSA_", "PULSE_", "SDL_", "MOZ_",   "ELECTRON_", "FONTCONFIG", "PANGO",
        "MAKE",  "LESS",   "MAN",    "SUDO_",  "SSH_",  "GPG",   "GNUPG",  "LIBVA_", "VDPAU_",   "CLASSPATH",
    };
    if (std::any_of(std::begin(prefixes), std::end(prefixes),
                    [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); }))
        return true;
    return IsOneOf(name, {"ENV",      "PS1",       "PS2",        "PS3",       "PS4",       "PROMPT_COMMAND",
                          "SHELLOPTS", "IFS",      "CDPATH",     "HOME",      "GLOBIGNORE", "EXECIGNORE",
                          "FUNCNEST", "INPUTRC",   "HISTFILE",   "HOSTFILE",  "MAIL",      "MAILPATH",
                          "POSIXLY_CORRECT", "SHELL", "EDITOR",   "VISUAL",    "PAGER",     "BROWSER",
                          "TERMINAL", "LOCPATH",   "NLSPATH",    "HOSTALIASES", "RESOLV_HOST_CONF", "RES_OPTIONS",
                          "LOCALDOMAIN", "TERMINFO", "TERMINFO_DIRS", "TERMCAP", "XAUTHORITY", "XMODIFIERS",
                          "CC", "CXX", "CPP", "LIBRARY_PATH", "CPATH", "OPTIND", "TMOUT", "OLDPWD", "PWD"});
}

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
    Interpreter, // reads the script its first operand names; options are not modelled
    Awk,         // runs its program text, which may start programs (system, "|")
    RunsByOption, // runs what the options named in Options give it (find -exec, xterm -e)
    Unmodelled,  // runs a program in a way not told here
};

// The programs that run another program, and the shells and interpreters.
struct TRunner {
    const char* Name;
    TRunnerKind Kind;
    TWrapperOptions Options = TWrapperOptions::None;
    const char* RunningOptions = ""; // RunsByOption, Awk: the options that run something, between blanks
};
const char* const AwkRunningOptions = " -f --file -E --exec -l --load -i --include ";
const TRunner Runners[] = {
    {"env", TRunnerKind::Wrapper, TWrapperOptions::Env},
    {"nohup", TRunnerKind::Wrapper},
    {"setsid", TRunnerKind::Wrapper},
    {"time", TRunnerKind::Wrapper},
    {"nice", TRunnerKind::Wrapper, TWrapperOptions::Nice},
    {"timeout", TRunnerKind::Wrapper, TWrapperOptions::Timeout},
    {"xargs", TRunnerKind::Wrapper, TWrapperOptions::Xargs},
    {"sh", TRunnerKind::Shell},
    {"dash", TRunnerKind::Shell},
    {"bash", TRunnerKind::Shell},
    {"rbash", TRunnerKind::Shell},
    {"python", TRunnerKind::Interpreter},
    {"perl", TRunnerKind::Interpreter},
    {"ruby", TRunnerKind::Interpreter},
    {"php", TRunnerKind::Interpreter},
    {"node", TRunnerKind::Interpreter},
    {"nodejs", TRunnerKind::Interpreter},
    {"lua", TRunnerKind::Interpreter},
    {"tclsh", TRunnerKind::Interpreter},
    {"wish", TRunnerKind::Interpreter},
    {"Rscript", TRunnerKind::Interpreter},
    {"awk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"gawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"mawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"nawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"original-awk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"find", TRunnerKind::RunsByOption, TWrapperOptions::None, " -exec -execdir -ok -okdir "},
    {"xterm", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e "},
    {"uxterm", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e "},
    {"x-terminal-emulator", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e -x -- "},
};

// Programs that run a program, a script or a command their words or
// their input name in a way not modelled here.
bool IsUnmodelledRunner(const QString& name)
{
    return IsOneOf(
        name,
        {"sudo",      "sudoedit",   "doas",        "pkexec",     "su",          "runuser",     "setpriv",
         "capsh",     "sg",         "newgrp",      "flock",      "watch",       "chroot",      "unshare",
         "nsenter",   "ionice",     "chrt",        "taskset",    "stdbuf",      "prlimit",     "numactl",
         "cgexec",    "setarch",    "linux32",     "linux64",    "i386",        "i486",        "i586",
         "i686",      "x86_64",     "ia64",        "uname26",    "arm",         "armv7l",      "armv8l",
         "aarch64",   "ppc",        "ppc32",       "ppc64",      "ppc64le",     "s390",        "s390x",
         "sparc",     "sparc32",    "sparc64",     "mips",       "mips64",      "parisc",      "parisc32",
         "parisc64",  "xvfb-run",   "tmux",        "screen",     "byobu",       "dbus-run-session",
         "dbus-launch", "start-stop-daemon", "daemon", "daemonize", "run-parts", "systemd-run", "systemd-nspawn",
         "machinectl", "firejail",  "bwrap",       "flatpak",    "flatpak-spawn", "nocache",   "eatmydata",
         "faketime",  "torsocks",   "proxychains", "proxychains4", "catchsegv", "unbuffer",    "rlwrap",
         "chronic",   "ifne",       "vipe",        "at",         "batch",       "strace",      "ltrace",
         "gdb",       "valgrind",   "busybox",     "toybox",     "script",      "fakeroot",    "fakechroot",
         "parallel",  "expect",     "make",        "gmake",      "ninja",       "java",        "jshell",
         "groovy",    "scala",      "kotlin",      "zsh",        "ksh",         "ksh93",       "mksh",
         "pdksh",     "csh",        "tcsh",        "fish",       "ash",         "posh",        "yash",
         "ssh",       "xdotool",    "sem",         "konsole",     "gnome-terminal",
         "xfce4-terminal", "mate-terminal", "lxterminal", "terminator", "tilix", "kitty", "alacritty", "urxvt",
         "rxvt"});
}

// The runner a program's name is, a version after the name too
// ("python3.11", "perl5.36.0", "tclsh8.6").
const TRunner* RunnerOf(const QString& program)
{
    static const TRunner unmodelled{"", TRunnerKind::Unmodelled};
    const QString name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    const auto isVersion = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    };
    for (const TRunner& runner : Runners) {
        const QLatin1String base(runner.Name);
        if (name.startsWith(base) && isVersion(name.mid(base.size())))
            return &runner;
    }
    QString base = name;
    while (!base.isEmpty() && (base.back().isDigit() || base.back() == QLatin1Char('.')))
        base.chop(1);
    return IsUnmodelledRunner(name) || IsUnmodelledRunner(base) ? &unmodelled : nullptr;
}

bool IsName(const QString& text)
{
    if (text.isEmpty() || text.at(0).isDigit())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    });
}

// The variable "NAME=value" or "NAME+=value" sets.
QString AssignedName(const QString& text)
{
    QString name = text.left(qMax(text.indexOf(QLatin1Char('=')), 0));
    if (name.endsWith(QLatin1Char('+')))
        name.chop(1);
    return name;
}

// An assignment, its name written as it stands.
bool IsAssignment(const TToken& word, const QString& line)
{
    return IsName(AssignedName(line.mid(word.Begin, word.End - word.Begin)));
}

// The value of an assignment, as a word of its own.
TToken AssignedValue(const TToken& word, const QString& line)
{
    TToken value = word;
    const qsizetype written = line.indexOf(QLatin1Char('='), word.Begin) + 1;
    value.Begin = written;
    value.Text = word.Text.mid(word.Text.indexOf(QLatin1Char('=')) + 1);
    value.Tilde = word.AssignedTilde;
    return value;
}

// Characters a name of a variable is made of.
bool IsNameChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

// Splits the line as the shell does; false with why when the shell would
// read past the line or the line holds what is never tellable.
bool SplitLine(const QString& line, QList<TToken>& tokens, bool& pathAssigned, QString& why)
{
    TToken word;
    bool inWord = false;
    const auto endWord = [&](qsizetype at) {
        if (inWord) {
            word.End = at;
            if (word.Text == QLatin1String("[")) {
                word.Pattern = false; // no bracket without its end: the test builtin
                word.Glob = false;
            }
            tokens.append(word);
        }
        word = TToken();
        inWord = false;
    };
    const qsizetype n = line.size();
    const auto endsWord = [&](qsizetype i) {
        return i >= n || QStringLiteral(" \t;&|()<>").contains(line.at(i));
    };
    // "$" at i (outside single quotes); false for a command's output put in
    // and for quotes the shells read differently
    const auto dollar = [&](qsizetype i) {
        const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
        if (next == QLatin1Char('(')) {
            why = line.mid(i + 1, 2) == QLatin1String("((") ? QStringLiteral("aritmetické dosazení $(( ))")
                                                          : QStringLiteral("dosazení výstupu příkazu $( )");
            return false;
        }
        if (next == QLatin1Char('\'') || next == QLatin1Char('"')) {
            why = QStringLiteral("řetězec $%1…%1, který každý shell čte jinak").arg(next);
            return false;
        }
        if (next == QLatin1Char('[')) {
            why = QStringLiteral("aritmetické dosazení $[ ]");
            return false;
        }
        word.Expansion = true;
        if (next == QLatin1Char('{')) {
            const qsizetype close = line.indexOf(QLatin1Char('}'), i + 2);
            const QString inner = close < 0 ? line.mid(i + 2) : line.mid(i + 2, close - i - 2);
            const QString name = inner.startsWith(QLatin1Char('#')) && inner.size() > 1 ? inner.mid(1) : inner;
            if (IsName(name) || (name.size() == 1 && QStringLiteral("@*#?$!-0123456789").contains(name.at(0)))) {
                word.Names << name;
            } else {
                word.Complex = true;
                qsizetype length = 0;
                while (length < inner.size() && IsNameChar(inner.at(length)))
                    ++length;
                word.Names << inner.left(length);
            }
            if (inner.startsWith(QLatin1String("PATH=")) || inner.startsWith(QLatin1String("PATH:=")))
                pathAssigned = true;
        } else if (!next.isNull() && IsNameChar(next) && !next.isDigit()) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(line.at(end)))
                ++end;
            word.Names << line.mid(i + 1, end - i - 1);
        } else if (!next.isNull() && QStringLiteral("@*#?$!-0123456789").contains(next)) {
            word.Names << QString(next);
        }
        return true;
    };
    // an unquoted "~" at i where the shell puts a home folder in
    const auto tilde = [&](qsizetype i) {
        (i == word.Begin ? word.Tilde : word.AssignedTilde) = true;
        const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
        if (!endsWord(i + 1) && next != QLatin1Char('/') && next != QLatin1Char(':'))
            word.OtherHome = true;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            endWord(i);
            ++i;
            continue;
        }
        if (c == QLatin1Char('#') && !inWord)
            break; // a comment to the line's end
        if (QStringLiteral(";&|()<>").contains(c)) {
            const bool redirection = c == QLatin1Char('<') || c == QLatin1Char('>');
            const bool ioNumber = redirection && inWord && !word.Quoted && !word.Text.isEmpty()
                                  && std::all_of(word.Text.begin(), word.Text.end(), [](QChar d) { return d.isDigit(); });
            if (ioNumber) {
                word = TToken();
                inWord = false;
            }
            endWord(i);
            TToken op;
            op.IsOperator = true;
            op.Begin = i;
            op.Text = c;
            const QString two = line.mid(i, 2);
            if (IsOneOf(two, {"&&", "||", ";;", "<<", "<&", "<>", ">>", ">&", ">|"}))
                op.Text = two;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                why = QStringLiteral("podřízený shell nebo skupina příkazů v závorkách");
                return false;
            }
            if (op.Text == QLatin1String(";;")) {
                why = QStringLiteral("složený příkaz shellu (case)");
                return false;
            }
            if (op.Text == QLatin1String("<<")) {
                why = QStringLiteral("vložený dokument (<<), který by shell četl z dalších řádků");
                return false;
            }
            i += op.Text.size();
            op.End = i;
            tokens.append(op);
            continue;
        }
        if (!inWord) {
            inWord = true;
            word.Begin = i;
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype close = line.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0) {
                why = QStringLiteral("uvozovky neuzavřené do konce řádku");
                return false;
            }
            const QString quoted = line.mid(i + 1, close - i - 1);
            word.QuotedGlob = word.QuotedGlob || std::any_of(quoted.begin(), quoted.end(), [](QChar d) {
                                     return QStringLiteral("*?[]").contains(d);
                                 });
            word.Text += quoted;
            word.Quoted = true;
            i = close + 1;
        } else if (c == QLatin1Char('"')) {
            word.Quoted = true;
            ++i;
            for (;;) {
                if (i >= n) {
                    why = QStringLiteral("uvozovky neuzavřené do konce řádku");
                    return false;
                }
                const QChar d = line.at(i);
                if (d == QLatin1Char('"'))
                    break;
                if (d == QLatin1Char('`')) {
                    why = QStringLiteral("dosazení výstupu příkazu ` `");
                    return false;
                }
                if (d == QLatin1Char('$') && !dollar(i))
                    return false;
                if (d == QLatin1Char('\\') && i + 1 < n && QStringLiteral("$`\"\\").contains(line.at(i + 1))) {
                    word.Text += line.at(i + 1);
                    i += 2;
                    continue;
                }
                if (QStringLiteral("*?[]").contains(d))
                    word.QuotedGlob = true;
                word.Text += d;
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= n) {
                why = QStringLiteral("zpětné lomítko na konci řádku, které jej spojí s dalším řádkem");
                return false;
            }
            if (QStringLiteral("*?[]").contains(line.at(i + 1)))
                word.QuotedGlob = true;
            word.Text += line.at(i + 1);
            word.Quoted = true;
            i += 2;
        } else if (c == QLatin1Char('`')) {
            why = QStringLiteral("dosazení výstupu příkazu ` `");
            return false;
        } else {
            if (c == QLatin1Char('$') && !dollar(i))
                return false;
            if (c == QLatin1Char('~')
                && (i == word.Begin || line.at(i - 1) == QLatin1Char('=') || line.at(i - 1) == QLatin1Char(':')))
                tilde(i);
            if (QStringLiteral("*?[").contains(c))
                word.Glob = true;
            if (QStringLiteral("{}").contains(c))
                word.Brace = true;
            word.Pattern = word.Glob || word.Brace;
            word.Text += c;
            ++i;
        }
    }
    endWord(n);
    return true;
}

// The script leaves its folder: what its variables and the arguments of a
// shell hold was judged in the folder before.
void VariablesGoStale(TShellScriptState& state)
{
    for (const QString& name : state.SetVariables)
        if (!state.StaleVariables.contains(name))
            state.StaleVariables << name;
    for (const char* name : {"@", "*", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        if (!state.StaleVariables.contains(QLatin1String(name)))
            state.StaleVariables << QLatin1String(name);
}

// A replacement of a word of the line.
struct TReplaced {
    qsizetype Begin;
    qsizetype End;
    QString Text;
};

// Reads the simple commands of one line and judges every word that runs
// something or names a file.
class TLineReader
{
public:
    TLineReader(const QString& line, TShellScriptState& state, const TShellWordJudge& judge, TGrammar grammar)
        : m_line(line), m_state(state), m_judge(judge), m_grammar(grammar)
    {
    }

    std::optional<QString> Rewrite(QString* untellable);

private:
    bool SimpleCommand(const QList<TToken>& words);
    bool Command(const QList<TToken>& words, qsizetype at, bool shell, bool pathHere);
    bool Builtin(const TBuiltin& builtin, const QList<TToken>& words, qsizetype at, bool pathHere);
    bool Options(const TBuiltin& builtin, const QList<TToken>& words, qsizetype& i);
    bool Wrapper(const QList<TToken>& words, qsizetype at, TWrapperOptions options, bool pathHere);
    bool Shell(const QList<TToken>& words, qsizetype at, bool pathHere);
    bool Interpreter(const QList<TToken>& words, qsizetype at);
    bool Awk(const TRunner& runner, const QList<TToken>& words, qsizetype at);
    bool Script(const TToken& operand);
    bool ChangeFolder(const QList<TToken>& words, qsizetype at);
    bool FolderNotFollowed();
    bool Assignment(const TToken& word, bool& pathHere, bool lasting = true);
    bool Variable(const QString& name, const TToken& word, bool lasting = true);
    bool Argument(const TToken& word);
    bool Arguments(const QList<TToken>& words, qsizetype from);
    bool Judge(const TToken& word, TShellWordUse use);
    bool PlainWord(const TToken& word, const QString& what);
    bool Untellable(const QString& why);

    QString Written(const TToken& token) const { return m_line.mid(token.Begin, token.End - token.Begin); }

    const QString& m_line;
    TShellScriptState& m_state;
    const TShellWordJudge& m_judge;
    TGrammar m_grammar;
    QList<TReplaced> m_replaced;
    QString m_why;
};

bool TLineReader::Untellable(const QString& why)
{
    m_why = why;
    return false;
}

// A word that says which program runs must be taken as it stands.
bool TLineReader::PlainWord(const TToken& word, const QString& what)
{
    if (word.Expansion)
        return Untellable(QStringLiteral("proměnná v %1 %2").arg(what, Written(word)));
    if (word.Pattern)
        return Untellable(QStringLiteral("vzor nebo složené závorky v %1 %2").arg(what, Written(word)));
    if (word.Tilde)
        return Untellable(QStringLiteral("vlnovka na začátku %1 %2").arg(what, Written(word)));
    return true;
}

bool TLineReader::Judge(const TToken& word, TShellWordUse use)
{
    // a name PATH finds is in no folder
    const bool inFolder = !word.Text.startsWith(QLatin1Char('/'))
                          && (use != TShellWordUse::Program || word.Text.contains(QLatin1Char('/')));
    const QStringList folders = inFolder ? m_state.Folders : QStringList();
    const std::optional<QString> judged
        = m_judge({use, word.Text, Written(word), use == TShellWordUse::Argument && word.Glob, folders});
    if (!judged)
        return false;
    if (*judged != Written(word))
        m_replaced.append({word.Begin, word.End, *judged});
    return true;
}

// A word handed to a program (or set in a variable): the judge sees the
// file it names, or the pattern of the names it matches. An expansion of
// the runner's own variables is taken as it stands: nobody else sets them.
bool TLineReader::Argument(const TToken& word)
{
    const QString written = Written(word);
    if (word.OtherHome)
        return Untellable(QStringLiteral("vlnovka s názvem za ní v argumentu %1").arg(written));
    if (word.Complex)
        return Untellable(QStringLiteral("složené dosazení proměnné ${…} v argumentu %1").arg(written));
    for (const QString& name : word.Names) {
        if (m_state.ReadVariables.contains(name))
            return Untellable(QStringLiteral("proměnná %1 načtená příkazem read v argumentu %2").arg(name, written));
        if (IsOneOf(name, {"PWD", "OLDPWD"}))
            return Untellable(QStringLiteral("proměnná %1 se složkou určenou až za běhu v argumentu %2")
                                  .arg(name, written));
        if (m_state.StaleVariables.contains(name))
            return Untellable(QStringLiteral("proměnná %1 nastavená před změnou složky v argumentu %2")
                                  .arg(name, written));
    }
    if (m_grammar == TGrammar::Bash && word.Brace && word.Text != QLatin1String("{}"))
        return Untellable(QStringLiteral("složené závorky v argumentu %1").arg(written));
    if (word.Glob && (word.Expansion || word.Tilde))
        return Untellable(QStringLiteral("vzor ve složce určené proměnnou v argumentu %1").arg(written));
    if (word.Glob && word.QuotedGlob)
        return Untellable(QStringLiteral("vzor s doslovnými znaky vzoru v argumentu %1").arg(written));
    if (word.Expansion || word.Tilde)
        return true;
    const QString& text = word.Text;
    if (m_state.FolderChanged && !text.isEmpty() && !text.startsWith(QLatin1Char('/'))
        && !text.startsWith(QLatin1Char('-')))
        return Untellable(QStringLiteral("relativní cesta %1 po změně složky (cd)").arg(written));
    return Judge(word, TShellWordUse::Argument);
}

bool TLineReader::Arguments(const QList<TToken>& words, qsizetype from)
{
    for (qsizetype i = from; i < words.size(); ++i)
        if (!Argument(words.at(i)))
            return false;
    return true;
}

// A variable the line sets: none that makes a program load or run a file.
bool TLineReader::Variable(const QString& name, const TToken& word, bool lasting)
{
    if (!IsName(name))
        return Untellable(QStringLiteral("název proměnné %1 se určí až za běhu").arg(Written(word)));
    if (IsVariableThatRuns(name))
        return Untellable(
            QStringLiteral("proměnná %1, podle které shell, zavaděč nebo jiný program načte soubor nebo spustí příkaz")
                .arg(name));
    if (lasting && name == QLatin1String("PATH"))
        m_state.PathChanged = true;
    return true;
}

// "NAME=value": the name allowed, the value a word handed on; lasting: it
// stays for the script's later commands (env's does not).
bool TLineReader::Assignment(const TToken& word, bool& pathHere, bool lasting)
{
    const QString name = AssignedName(Written(word));
    if (!Variable(name, word, lasting))
        return false;
    pathHere = pathHere || name == QLatin1String("PATH");
    const TToken value = AssignedValue(word, m_line);
    if (!Argument(value))
        return false;
    // a value that names the same file in any folder stays good after a cd
    m_state.StaleVariables.removeAll(name);
    m_state.SetVariables.removeAll(name);
    if (lasting && !(value.Text.startsWith(QLatin1Char('/')) && !value.Expansion))
        m_state.SetVariables << name;
    return true;
}

std::optional<QString> TLineReader::Rewrite(QString* untellable)
{
    QList<TToken> tokens;
    bool pathAssigned = false;
    bool told = SplitLine(m_line, tokens, pathAssigned, m_why);
    if (pathAssigned)
        m_state.PathChanged = true;
    // bash evaluates a subscript in "${...}" as arithmetic, which runs what "$( )" in it holds
    const auto complex = std::find_if(tokens.begin(), tokens.end(), [](const TToken& token) { return token.Complex; });
    if (told && m_grammar == TGrammar::Bash && complex != tokens.end())
        told = Untellable(QStringLiteral("složené dosazení proměnné ${…} v %1").arg(Written(*complex)));
    QList<TToken> words;
    for (qsizetype i = 0; told && i < tokens.size(); ++i) {
        const TToken& token = tokens.at(i);
        if (!token.IsOperator) {
            words.append(token);
            continue;
        }
        if (token.Text.startsWith(QLatin1Char('<')) || token.Text.startsWith(QLatin1Char('>'))) {
            // the target is no command's word
            if (i + 1 >= tokens.size() || tokens.at(i + 1).IsOperator) {
                m_why = QStringLiteral("přesměrování bez cíle");
                told = false;
            }
            ++i;
            continue;
        }
        told = SimpleCommand(words);
        words.clear();
    }
    if (told)
        told = SimpleCommand(words);
    if (!told) {
        if (untellable)
            *untellable = m_why;
        return std::nullopt;
    }
    QString line = m_line;
    std::sort(m_replaced.begin(), m_replaced.end(),
              [](const TReplaced& a, const TReplaced& b) { return a.Begin > b.Begin; });
    for (const TReplaced& replaced : m_replaced)
        line.replace(replaced.Begin, replaced.End - replaced.Begin, replaced.Text);
    return line;
}

bool TLineReader::SimpleCommand(const QList<TToken>& words)
{
    qsizetype at = 0;
    // bash takes "! !" for two negations, dash for none: what follows is judged either way
    while (at < words.size() && !words.at(at).Quoted && words.at(at).Text == QLatin1String("!"))
        ++at;
    bool pathHere = false;
    for (; at < words.size() && IsAssignment(words.at(at), m_line); ++at)
        if (!Assignment(words.at(at), pathHere)) // a prefix of a special builtin stays too
            return false;
    return at >= words.size() || Command(words, at, true, pathHere);
}

// The word at in a command position; shell: the shell's builtins and
// reserved words count (not so after exec or a wrapper, which run a
// program); pathHere: PATH was given for this command alone.
bool TLineReader::Command(const QList<TToken>& words, qsizetype at, bool shell, bool pathHere)
{
    const TToken& word = words.at(at);
    if (shell && !word.Quoted && IsReservedWord(word.Text))
        return Untellable(QStringLiteral("složený příkaz shellu (%1)").arg(word.Text));
    if (!PlainWord(word, QStringLiteral("názvu programu")))
        return false;
    const QString name = word.Text;
    if (name.isEmpty())
        return Untellable(QStringLiteral("prázdný název programu"));
    const bool bare = !name.contains(QLatin1Char('/'));
    if (shell && bare) {
        if (const TBuiltin* builtin = BuiltinOf(name, m_grammar))
            return Builtin(*builtin, words, at, pathHere);
    }
    if (bare && (m_state.PathChanged || pathHere))
        return Untellable(QStringLiteral("program %1 by se hledal v proměnné PATH, kterou skript změnil").arg(name));
    if (!bare && !name.startsWith(QLatin1Char('/')) && m_state.FolderChanged)
        return Untellable(QStringLiteral("relativní cesta %1 po změně složky (cd)").arg(name));
    if (!Judge(word, TShellWordUse::Program))
        return false;
    const TRunner* runner = RunnerOf(name);
    if (!runner)
        return Arguments(words, at + 1);
    switch (runner->Kind) {
    case TRunnerKind::Wrapper: return Wrapper(words, at, runner->Options, pathHere);
    case TRunnerKind::Shell: return Shell(words, at, pathHere);
    case TRunnerKind::Interpreter: return Interpreter(words, at);
    case TRunnerKind::Awk: return Awk(*runner, words, at);
    case TRunnerKind::RunsByOption:
        for (qsizetype i = at + 1; i < words.size(); ++i) {
            // a short option may hold its value ("-fprogram.awk")
            const QString& text = words.at(i).Text;
            const QString options = QLatin1String(runner->RunningOptions);
            if (options.contains(QLatin1Char(' ') + text + QLatin1Char(' '))
                || (text.size() > 2 && text.at(1) != QLatin1Char('-')
                    && options.contains(QLatin1Char(' ') + text.left(2) + QLatin1Char(' '))))
                return Untellable(QStringLiteral("program %1 s volbou %2 spouští, co se určí až za běhu")
                                      .arg(name, Written(words.at(i))));
        }
        return Arguments(words, at + 1);
    case TRunnerKind::Unmodelled:
        return Untellable(QStringLiteral("program %1 spouští jiný program způsobem, který nelze předem posoudit")
                              .arg(name));
    }
    return true;
}

// The options of a builtin from i on, each one allowed in this shell; i
// is left at the first operand.
bool TLineReader::Options(const TBuiltin& builtin, const QList<TToken>& words, qsizetype& i)
{
    const QString name = QLatin1String(builtin.Name);
    const QString allowed = QLatin1String(m_grammar == TGrammar::Sh ? builtin.ShOptions : builtin.BashOptions);
    const QString values = QLatin1String(builtin.ValueOptions);
    for (; i < words.size(); ++i) {
        const TToken& word = words.at(i);
        const QString& text = word.Text;
        if (text == QLatin1String("--")) {
            ++i;
            return true;
        }
        const bool option = (text.startsWith(QLatin1Char('-'))
                             || (builtin.Rule == TBuiltinRule::Set && text.startsWith(QLatin1Char('+'))))
                            && text.size() > 1;
        const bool special = std::all_of(word.Names.begin(), word.Names.end(), [](const QString& expanded) {
            return IsOneOf(expanded, {"!", "?", "$", "#"});
        });
        if (word.Expansion && !special && m_grammar == TGrammar::Bash)
            return Untellable(QStringLiteral("proměnná v místě volby příkazu %1: %2").arg(name, Written(word)));
        if (!option || word.Expansion)
            return true;
        for (qsizetype k = 1; k < text.size(); ++k) {
            const QChar letter = text.at(k);
            if (!allowed.contains(letter))
                return Untellable(QStringLiteral("volba %1 příkazu %2").arg(Written(word), name));
            if (!values.contains(letter))
                continue;
            const QString value
                = k + 1 < text.size() ? text.mid(k + 1) : (++i < words.size() ? words.at(i).Text : QString());
            if (builtin.Rule == TBuiltinRule::Set && !value.isEmpty() && !IsPlainShellOption(value))
                return Untellable(QStringLiteral("volba -o %1 příkazu set").arg(value));
            break;
        }
    }
    return true;
}

// What the builtin at "at" does, by its rule.
bool TLineReader::Builtin(const TBuiltin& builtin, const QList<TToken>& words, qsizetype at, bool pathHere)
{
    const QString name = words.at(at).Text;
    qsizetype i = at + 1;
    switch (builtin.Rule) {
    case TBuiltinRule::Inert: return true;
    case TBuiltinRule::Test:
        for (; i < words.size(); ++i)
            if (IsOneOf(words.at(i).Text, {"-v", "-R"}))
                return Untellable(QStringLiteral("volba %1 příkazu %2, která vyhodnotí název proměnné")
                                      .arg(Written(words.at(i)), name));
        return true;
    case TBuiltinRule::Options: return Options(builtin, words, i);
    case TBuiltinRule::Set: return Options(builtin, words, i) && Arguments(words, i);
    case TBuiltinRule::Assign:
        if (!Options(builtin, words, i))
            return false;
        for (; i < words.size(); ++i) {
            const TToken& word = words.at(i);
            if (IsAssignment(word, m_line)) {
                if (!Assignment(word, pathHere))
                    return false;
            } else if (!Variable(word.Text, word)) {
                return false;
            }
        }
        return true;
    case TBuiltinRule::Read:
    case TBuiltinRule::Unset:
        if (!Options(builtin, words, i))
            return false;
        if (builtin.Rule == TBuiltinRule::Read && i >= words.size()
            && !m_state.ReadVariables.contains(QLatin1String("REPLY")))
            m_state.ReadVariables << QStringLiteral("REPLY"); // bash's read with no name
        for (; i < words.size(); ++i) {
            if (!Variable(words.at(i).Text, words.at(i)))
                return false;
            if (builtin.Rule == TBuiltinRule::Read && !m_state.ReadVariables.contains(words.at(i).Text))
                m_state.ReadVariables << words.at(i).Text;
        }
        return true;
    case TBuiltinRule::Getopts:
        if (i + 1 < words.size() && !Variable(words.at(i + 1).Text, words.at(i + 1)))
            return false;
        return Arguments(words, i + 2);
    case TBuiltinRule::Folder: return ChangeFolder(words, at);
    case TBuiltinRule::Exec:
    case TBuiltinRule::Command: {
        if (i >= words.size())
            return true;
        const TToken& next = words.at(i);
        if (!PlainWord(next, QStringLiteral("příkazu")))
            return false;
        if (builtin.Rule == TBuiltinRule::Command && IsOneOf(next.Text, {"-v", "-V"}))
            return true; // only tells what a name is
        if (next.Text.startsWith(QLatin1Char('-')))
            return Untellable(QStringLiteral("volba %1 příkazu %2").arg(next.Text, name));
        // exec runs a program, command a builtin too
        return Command(words, i, builtin.Rule == TBuiltinRule::Command, pathHere);
    }
    case TBuiltinRule::Runs:
        return Untellable(QStringLiteral("příkaz %1, který spouští, co se určí až za běhu").arg(name));
    case TBuiltinRule::Unjudged:
        return Untellable(QStringLiteral("příkaz shellu %1, jehož účinek nelze předem posoudit").arg(name));
    }
    return true;
}

// The script an interpreter at "at" reads: its first operand, with no
// option before it (an option may say where the program comes from).
bool TLineReader::Interpreter(const QList<TToken>& words, qsizetype at)
{
    const QString interpreter = words.at(at).Text;
    if (at + 1 >= words.size())
        return Untellable(QStringLiteral("program %1 by četl příkazy ze vstupu").arg(interpreter));
    const TToken& operand = words.at(at + 1);
    if (operand.Text.startsWith(QLatin1Char('-')))
        return Untellable(QStringLiteral("volba %1 programu %2").arg(Written(operand), interpreter));
    return Script(operand) && Arguments(words, at + 2);
}

// awk runs its program text: a text that starts no program ("system",
// a pipe, an extension) is data, and no option may name a file to run.
bool TLineReader::Awk(const TRunner& runner, const QList<TToken>& words, qsizetype at)
{
    const QString name = words.at(at).Text;
    const QString options = QLatin1String(runner.RunningOptions);
    bool text = false; // the program text is behind
    for (qsizetype i = at + 1; i < words.size(); ++i) {
        const TToken& word = words.at(i);
        const QString& written = word.Text;
        if (!text && written.startsWith(QLatin1Char('-')) && written != QLatin1String("-")) {
            if (options.contains(QLatin1Char(' ') + written + QLatin1Char(' '))
                || (written.size() > 2 && written.at(1) != QLatin1Char('-')
                    && options.contains(QLatin1Char(' ') + written.left(2) + QLatin1Char(' '))))
                return Untellable(QStringLiteral("program %1 s volbou %2 spouští, co se určí až za běhu")
                                      .arg(name, Written(word)));
            if (IsOneOf(written, {"-v", "-F"}))
                ++i; // its value
            else if (written != QLatin1String("--") && !written.startsWith(QLatin1String("-F")))
                return Untellable(QStringLiteral("volba %1 programu %2").arg(Written(word), name));
            continue;
        }
        if (!text) {
            text = true;
            if (!PlainWord(word, QStringLiteral("programu %1").arg(name)))
                return false;
            if (written.contains(QLatin1String("system")) || written.contains(QLatin1Char('|'))
                || written.contains(QLatin1Char('@')))
                return Untellable(
                    QStringLiteral("program %1 s textem, který spouští další programy: %2").arg(name, Written(word)));
            continue;
        }
        if (!Argument(word))
            return false;
    }
    return true;
}

// The program a wrapper at "at" runs, after its options.
bool TLineReader::Wrapper(const QList<TToken>& words, qsizetype at, TWrapperOptions options, bool pathHere)
{
    const QString wrapper = words.at(at).Text;
    qsizetype i = at + 1;
    const auto unsupported = [&](const TToken& word) {
        return Untellable(QStringLiteral("volba %1 programu %2").arg(Written(word), wrapper));
    };
    for (; i < words.size(); ++i) {
        const TToken& word = words.at(i);
        if (!PlainWord(word, QStringLiteral("příkazu")))
            return false;
        const QString& text = word.Text;
        if (text == QLatin1String("--")) {
            ++i;
            break;
        }
        if (options == TWrapperOptions::Env) {
            if (IsOneOf(text, {"-i", "-", "--ignore-environment"}))
                continue;
            if (!text.startsWith(QLatin1Char('-')) && text.contains(QLatin1Char('='))) {
                if (!IsAssignment(word, m_line))
                    return Untellable(QStringLiteral("název proměnné v uvozovkách v %1").arg(Written(word)));
                if (!Assignment(word, pathHere, false))
                    return false;
                continue;
            }
        }
        if (options == TWrapperOptions::Xargs) {
            if (IsOneOf(text, {"-0", "-r", "-t", "-x", "--null", "--no-run-if-empty", "--verbose", "--exit"}))
                continue;
            if (text.size() >= 2 && text.at(0) == QLatin1Char('-') && QStringLiteral("nLsPd").contains(text.at(1))) {
                if (text.size() == 2)
                    ++i; // its value
                continue;
            }
        }
        if (options == TWrapperOptions::Nice && text == QLatin1String("-n") && i + 1 < words.size()) {
            ++i;
            if (!PlainWord(words.at(i), QStringLiteral("příkazu")))
                return false;
            continue;
        }
        if (options == TWrapperOptions::Nice && text.size() > 1 && text.startsWith(QLatin1Char('-'))
            && std::all_of(text.begin() + 1, text.end(), [](QChar d) { return d.isDigit(); }))
            continue;
        if (text.startsWith(QLatin1Char('-')))
            return unsupported(word);
        break;
    }
    if (options == TWrapperOptions::Timeout && i < words.size()) {
        if (!PlainWord(words.at(i), QStringLiteral("příkazu")))
            return false;
        ++i; // the duration
    }
    if (options == TWrapperOptions::Xargs) {
        // what it reads may name a program to a wrapper, a shell, an interpreter
        if (i >= words.size())
            return Untellable(QStringLiteral("program xargs bez příkazu"));
        if (PlainWord(words.at(i), QStringLiteral("příkazu")) && RunnerOf(words.at(i).Text))
            return Untellable(QStringLiteral("program xargs by doplnil program %1 slovy ze vstupu, "
                                             "nelze předem určit, který program spustí")
                                  .arg(words.at(i).Text));
    }
    return i >= words.size() || Command(words, i, false, pathHere);
}

// The script a shell or an interpreter reads, judged as the file it is.
bool TLineReader::Script(const TToken& operand)
{
    if (!PlainWord(operand, QStringLiteral("názvu skriptu")))
        return false;
    if (!operand.Text.startsWith(QLatin1Char('/')) && m_state.FolderChanged)
        return Untellable(QStringLiteral("relativní cesta %1 po změně složky (cd)").arg(operand.Text));
    return Judge(operand, TShellWordUse::Script);
}

// A cd to a folder the line writes is followed: later relative words are
// judged there and where the script was before, since the cd may fail or
// run in a pipeline's shell of its own. Logically, the shell drops ".." by
// the text, while the system goes up from a link's target: only a physical
// cd is followed through "..". pushd, popd, "cd -", a cd home, an
// expansion and an option not known here are not followed.
bool TLineReader::ChangeFolder(const QList<TToken>& words, qsizetype at)
{
    VariablesGoStale(m_state);
    const QString name = words.at(at).Text;
    bool physical = false;
    qsizetype i = at + 1;
    for (; i < words.size(); ++i) {
        const TToken& word = words.at(i);
        const QString& text = word.Text;
        if (word.Expansion || text == QLatin1String("-") || !text.startsWith(QLatin1Char('-')))
            break;
        if (text == QLatin1String("--")) {
            ++i;
            break;
        }
        const auto logicalOrPhysical = [](QChar c) { return c == QLatin1Char('L') || c == QLatin1Char('P'); };
        if (!std::all_of(text.begin() + 1, text.end(), logicalOrPhysical))
            return FolderNotFollowed();
        physical = text.back() == QLatin1Char('P'); // the last one counts
    }
    if (IsOneOf(name, {"pushd", "popd"}) || i + 1 != words.size())
        return FolderNotFollowed();
    const TToken& operand = words.at(i);
    const QString& path = operand.Text;
    if (operand.Expansion || operand.Pattern || operand.Tilde || path.isEmpty() || path == QLatin1String("-")
        || (!physical && path.split(QLatin1Char('/')).contains(QLatin1String(".."))))
        return FolderNotFollowed();
    if (m_state.FolderChanged)
        return true;
    const QStringList before = m_state.Folders.isEmpty() ? QStringList{QString()} : m_state.Folders;
    QStringList folders;
    for (const QString& folder : before)
        folders << (path.startsWith(QLatin1Char('/')) || folder.isEmpty() ? path : folder + QLatin1Char('/') + path);
    folders += before;
    folders.removeDuplicates();
    constexpr qsizetype mostFolders = 8;
    if (folders.size() > mostFolders)
        return FolderNotFollowed();
    m_state.Folders = folders;
    return true;
}

bool TLineReader::FolderNotFollowed()
{
    m_state.FolderChanged = true;
    m_state.Folders.clear();
    return true;
}

// What a shell at "at" runs: the string of "-c" read as a line of its own
// in that shell's grammar, or the script it reads; the words after it are
// its "$0", "$1", ...
bool TLineReader::Shell(const QList<TToken>& words, qsizetype at, bool pathHere)
{
    const QString shell = words.at(at).Text;
    const TGrammar grammar
        = IsOneOf(QLatin1String(RunnerOf(shell)->Name), {"bash", "rbash"}) ? TGrammar::Bash : TGrammar::Sh;
    bool string = false;
    qsizetype i = at + 1;
    for (; i < words.size(); ++i) {
        const TToken& word = words.at(i);
        const QString& text = word.Text;
        if (!(text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))))
            break;
        if (!PlainWord(word, QStringLiteral("příkazu")))
            return false;
        if (text == QLatin1String("--") || text == QLatin1String("-")) {
            ++i;
            break;
        }
        for (const QChar option : text.mid(1)) {
            if (option == QLatin1Char('c'))
                string = true;
            else if (!QStringLiteral("efnuvx").contains(option))
                return Untellable(QStringLiteral("volba %1 shellu %2").arg(text, shell));
        }
    }
    if (i >= words.size()) {
        if (string)
            return true; // the shell refuses "-c" without its string and runs nothing
        return Untellable(QStringLiteral("shell %1 by četl příkazy ze vstupu").arg(shell));
    }
    const TToken& operand = words.at(i);
    if (!string)
        return Script(operand) && Arguments(words, i + 1);
    if (operand.Expansion)
        return Untellable(QStringLiteral("proměnná v příkazu shellu %1").arg(Written(operand)));
    // the other shell starts where this one is, with its PATH
    TShellScriptState inner = m_state;
    inner.PathChanged = inner.PathChanged || pathHere;
    const std::optional<QString> rewritten = TLineReader(operand.Text, inner, m_judge, grammar).Rewrite(&m_why);
    if (!rewritten)
        return false;
    if (*rewritten != operand.Text)
        m_replaced.append({operand.Begin, operand.End, ShellQuote(*rewritten)});
    return Arguments(words, i + 1);
}

} // namespace

std::optional<QString> RewriteShellLine(const QString& line, TShellScriptState& state, const TShellWordJudge& judge,
                                        QString* untellable)
{
    if (untellable)
        untellable->clear();
    return TLineReader(line, state, judge, TGrammar::Sh).Rewrite(untellable);
}

void EnterJudgesFolder(TShellScriptState& state)
{
    VariablesGoStale(state);
    state.FolderChanged = false;
    state.Folders.clear();
}

QString ShellQuote(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace ui
