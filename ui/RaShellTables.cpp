#include "ui/RaShellTables.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace ui {

namespace {

// The builtins BuiltinOf looks a name up in.
const TBuiltin Builtins[] = {
    {":", TBuiltinRule::Inert, "*", "*"},
    {"true", TBuiltinRule::Inert, "*", "*"},
    {"false", TBuiltinRule::Inert, "*", "*"},
    {"echo", TBuiltinRule::Inert, "*", "*"},
    {"pwd", TBuiltinRule::Inert, "*", "*"},
    {"exit", TBuiltinRule::Inert, "*", "*"},
    {"return", TBuiltinRule::Inert, "*", "*"},
    {"break", TBuiltinRule::Inert, "*", "*"},
    {"continue", TBuiltinRule::Inert, "*", "*"},
    {"times", TBuiltinRule::Inert, "*", "*"},
    {"umask", TBuiltinRule::Inert, "*", "*"},
    {"ulimit", TBuiltinRule::Inert, "*", "*"},
    {"kill", TBuiltinRule::Inert, "*", "*"},
    {"type", TBuiltinRule::Inert, "*", "*"},
    {"fg", TBuiltinRule::Inert, "*", "*"},
    {"bg", TBuiltinRule::Inert, "*", "*"},
    {"unalias", TBuiltinRule::Inert, "*", "*"},
    {"test", TBuiltinRule::Test, "*", "*"},
    {"[", TBuiltinRule::Test, "*", "*"},
    {"wait", TBuiltinRule::Options, "", "nf"},
    {"jobs", TBuiltinRule::Options, "lp", "lnprs"}, // bash's "-x" runs its operands
    {"shift", TBuiltinRule::Shift, "", ""},
    {"printf", TBuiltinRule::Options, "", ""},
    {"set", TBuiltinRule::Set, "eufvxnCabo", "eufvxnCabBo", "o"},
    {"export", TBuiltinRule::Assign, "p", "p"},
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

// The runners RunnerOf looks a name up in.
const char* const AwkRunningOptions = " -f --file -E --exec -l --load -i --include ";
const TRunner Runners[] = {
    {"env", TRunnerKind::Wrapper, TWrapperOptions::Env},
    {"nohup", TRunnerKind::Wrapper},
    {"setsid", TRunnerKind::Wrapper},
    {"time", TRunnerKind::Wrapper},
    {"nice", TRunnerKind::Wrapper, TWrapperOptions::Nice},
    {"timeout", TRunnerKind::Wrapper, TWrapperOptions::Timeout},
    {"xargs", TRunnerKind::Wrapper, TWrapperOptions::Xargs},
    // they run the rest of their words as a command, after options of their own: ssh's agent, systemd's
    // inhibitor and its logger, AppArmor's, the init processes of containers, the sleep inhibitors, the
    // profilers of a program and glibc's tracers
    {"ssh-agent", TRunnerKind::Wrapper},
    {"systemd-inhibit", TRunnerKind::Wrapper},
    {"systemd-cat", TRunnerKind::Wrapper},
    {"aa-exec", TRunnerKind::Wrapper},
    {"tini", TRunnerKind::Wrapper},
    {"dumb-init", TRunnerKind::Wrapper},
    {"catatonit", TRunnerKind::Wrapper},
    {"timelimit", TRunnerKind::Wrapper},
    {"caffeinate", TRunnerKind::Wrapper},
    {"gnome-session-inhibit", TRunnerKind::Wrapper},
    {"heaptrack", TRunnerKind::Wrapper},
    {"memusage", TRunnerKind::Wrapper},
    {"sotruss", TRunnerKind::Wrapper},
    {"retry", TRunnerKind::Wrapper},             // runs the command until it succeeds
    {"elogind-inhibit", TRunnerKind::Wrapper},   // systemd-inhibit's sibling of elogind
    {"authbind", TRunnerKind::Wrapper},          // the command may bind low ports
    {"gtk3-nocsd", TRunnerKind::Wrapper},        // the command's windows without their own decorations
    {"primusrun", TRunnerKind::Wrapper},         // the command on the discrete graphics card
    {"pvkrun", TRunnerKind::Wrapper},
    {"aoss", TRunnerKind::Wrapper},              // runs the command with ALSA's OSS emulation
    {"pauseme", TRunnerKind::Wrapper},           // TkDesk's, which pauses after the command
    {"lockutils-wrapper", TRunnerKind::Wrapper}, // oslo's, which gives the command a folder of locks
    {"sh", TRunnerKind::Shell},
    {"dash", TRunnerKind::Shell},
    {"bash", TRunnerKind::Shell},
    {"rbash", TRunnerKind::Shell},
    {"python", TRunnerKind::Interpreter},
    // python's launchers: each runs python on the script it is given (pcp's, sage's, paraview's, vtk's,
    // esys-escript's, regina's), and its shells that run a script they are given as python does
    {"pmpython", TRunnerKind::Interpreter},
    {"pcp-python", TRunnerKind::Interpreter},
    {"sage-python", TRunnerKind::Interpreter},
    {"sage-ipython", TRunnerKind::Interpreter},
    {"fail2ban-python", TRunnerKind::Interpreter},
    {"pvpython", TRunnerKind::Interpreter},
    {"pvtkpython", TRunnerKind::Interpreter},
    {"vtkpython", TRunnerKind::Interpreter},
    {"mpipython", TRunnerKind::Interpreter},
    {"regina-python", TRunnerKind::Interpreter},
    {"run-escript", TRunnerKind::Interpreter},
    {"run-escript3-mpi", TRunnerKind::Interpreter},
    // python's profilers and pudb, each of which runs the script it is given
    {"kernprof", TRunnerKind::Interpreter},
    {"scalene", TRunnerKind::Interpreter},
    {"pprofile", TRunnerKind::Interpreter},
    {"yappi", TRunnerKind::Interpreter},
    {"pudb", TRunnerKind::Interpreter},
    {"drgn", TRunnerKind::Interpreter},     // its debugger's python runs the script given
    {"snek", TRunnerKind::Interpreter},     // runs the snek program given
    {"torchrun", TRunnerKind::Interpreter}, // runs the training script given
    {"pgzrun", TRunnerKind::Interpreter},   // runs the Pygame Zero game given
    {"pcbasic", TRunnerKind::Interpreter},  // runs the BASIC program given, whose SHELL runs commands
    {"ipython", TRunnerKind::Interpreter},
    {"bpython", TRunnerKind::Interpreter},
    {"bpython-curses", TRunnerKind::Interpreter},
    {"bpython-urwid", TRunnerKind::Interpreter},
    {"bpython3-curses", TRunnerKind::Interpreter},
    {"bpython3-urwid", TRunnerKind::Interpreter},
    {"ptpython", TRunnerKind::Interpreter},
    {"ptipython", TRunnerKind::Interpreter},
    {"perl", TRunnerKind::Interpreter},
    {"debugperl", TRunnerKind::Interpreter},
    {"cpanp-run-perl", TRunnerKind::Interpreter}, // runs the perl file it is given
    {"eperl", TRunnerKind::Interpreter},          // runs the perl its file holds
    {"ruby", TRunnerKind::Interpreter},
    {"mruby", TRunnerKind::Interpreter},
    // mruby's shell, whose operand is a ruby file it loads, and proxifier's launcher of ruby
    {"mirb", TRunnerKind::Interpreter},
    {"pruby", TRunnerKind::Interpreter},
    {"ruby-prof", TRunnerKind::Interpreter}, // runs the ruby script it profiles
    {"tioga", TRunnerKind::Interpreter},     // runs the ruby file of figures given
    {"php", TRunnerKind::Interpreter},
    {"node", TRunnerKind::Interpreter},
    {"nodejs", TRunnerKind::Interpreter},
    // the compilers of CoffeeScript and LiveScript, which run the script given
    {"coffee", TRunnerKind::Interpreter},
    {"lsc", TRunnerKind::Interpreter},
    {"shjs", TRunnerKind::Interpreter}, // shelljs' runner of the script given
    // node's launchers of the script they are given, compiled first
    {"ts-node", TRunnerKind::Interpreter},
    {"ts-node-script", TRunnerKind::Interpreter},
    {"ts-node-transpile-only", TRunnerKind::Interpreter},
    {"babeljs-7-node", TRunnerKind::Interpreter},
    {"flow-node", TRunnerKind::Interpreter},
    {"duk", TRunnerKind::Interpreter}, // Duktape's
    {"jsc", TRunnerKind::Interpreter}, // JavaScriptCore's
    // the names the js alternative leads to (node's, rhino's) and SpiderMonkey's shells (js102)
    {"js", TRunnerKind::Interpreter},
    {"rhino", TRunnerKind::Interpreter},
    {"rhino-debugger", TRunnerKind::Interpreter},
    {"lua", TRunnerKind::Interpreter},
    {"lua-any", TRunnerKind::Interpreter}, // runs the lua its script names
    // WSAPI's runners of the lua page given
    {"wsapi.cgi", TRunnerKind::Interpreter},
    {"wsapi.fcgi", TRunnerKind::Interpreter},
    {"bcc-lua", TRunnerKind::Interpreter},
    {"ardour7-lua", TRunnerKind::Interpreter},
    {"tclsh", TRunnerKind::Interpreter},
    {"wish", TRunnerKind::Interpreter},
    // tclsh and wish with an extension built in (OTcl's, XOTcl's and NSF's, xcrysden's, the CGNS tools',
    // uudeview's, WordNet's browser's, TkDesk's, ibutils'), and Jim's Tcl: each runs the Tcl script it is given
    {"otclsh", TRunnerKind::Interpreter},
    {"xotclsh", TRunnerKind::Interpreter},
    {"nxsh", TRunnerKind::Interpreter},
    {"xctclsh", TRunnerKind::Interpreter},
    {"owish", TRunnerKind::Interpreter},
    {"xowish", TRunnerKind::Interpreter},
    {"nxwish", TRunnerKind::Interpreter},
    {"calcwish", TRunnerKind::Interpreter},
    {"cgiowish", TRunnerKind::Interpreter},
    {"plotwish", TRunnerKind::Interpreter},
    {"uuwish", TRunnerKind::Interpreter},
    {"wishwn", TRunnerKind::Interpreter},
    {"tkdesksh", TRunnerKind::Interpreter},
    {"ibdmsh", TRunnerKind::Interpreter},
    {"jimsh", TRunnerKind::Interpreter},
    // tclsh with PLplot's, LinuxCNC's HAL or a 3270 terminal built in, and wish running tkcon, which sources
    // the files it is given
    {"pltcl", TRunnerKind::Interpreter},
    {"haltcl", TRunnerKind::Interpreter},
    {"tcl3270", TRunnerKind::Interpreter},
    {"tkcon", TRunnerKind::Interpreter},
    {"ptksh", TRunnerKind::Interpreter}, // perl/Tk's shell, which runs the perl file given
    // they run the shell code their file holds: globus's sourcer of a sh script, haserl's pages, omake's
    // shell, SimGrid's test scripts
    {"globus-sh-exec", TRunnerKind::Interpreter},
    {"haserl", TRunnerKind::Interpreter},
    {"osh", TRunnerKind::Interpreter},
    {"tesh", TRunnerKind::Interpreter},
    // bats and its runners of the bash test files given
    {"bats", TRunnerKind::Interpreter},
    {"bats-exec-file", TRunnerKind::Interpreter},
    {"bats-exec-suite", TRunnerKind::Interpreter},
    {"bats-exec-test", TRunnerKind::Interpreter},
    {"atf-sh", TRunnerKind::Interpreter},  // runs its shell script under sh
    {"runawk", TRunnerKind::Interpreter},  // runs its awk script under awk
    // Icon's translator and interpreter and Free Pascal's instant compiler, which run the source given
    {"icon", TRunnerKind::Interpreter},
    {"iconx", TRunnerKind::Interpreter},
    {"ifpc", TRunnerKind::Interpreter},
    // binfmtc's, which compile the source given and run it
    {"binfmtc-interpreter", TRunnerKind::Interpreter},
    {"binfmtcxx-interpreter", TRunnerKind::Interpreter},
    {"binfmtasm-interpreter", TRunnerKind::Interpreter},
    {"binfmtf-interpreter", TRunnerKind::Interpreter},
    {"binfmtf95-interpreter", TRunnerKind::Interpreter},
    {"binfmtgcj-interpreter", TRunnerKind::Interpreter},
    {"Rscript", TRunnerKind::Interpreter},
    {"pypy", TRunnerKind::Interpreter},
    {"luajit", TRunnerKind::Interpreter},
    {"texlua", TRunnerKind::Interpreter},
    // the file texlua and texluajit lead to, and its siblings: TeX whose input runs Lua
    {"luatex", TRunnerKind::Interpreter},
    {"luahbtex", TRunnerKind::Interpreter},
    {"luajittex", TRunnerKind::Interpreter},
    {"luajithbtex", TRunnerKind::Interpreter},
    {"texluajit", TRunnerKind::Interpreter},
    {"mflua", TRunnerKind::Interpreter}, // METAFONT whose input runs Lua, as luatex
    {"mflua-nowin", TRunnerKind::Interpreter},
    {"mfluajit", TRunnerKind::Interpreter},
    {"mfluajit-nowin", TRunnerKind::Interpreter},
    {"rpmlua", TRunnerKind::Interpreter}, // rpm's lua
    {"julia", TRunnerKind::Interpreter},
    {"guile", TRunnerKind::Interpreter},
    {"mixguile", TRunnerKind::Interpreter},
    {"gjs", TRunnerKind::Interpreter},
    {"gjs-console", TRunnerKind::Interpreter},
    {"cjs", TRunnerKind::Interpreter}, // Cinnamon's gjs
    {"cjs-console", TRunnerKind::Interpreter},
    {"ocaml", TRunnerKind::Interpreter},
    {"ocamlrun", TRunnerKind::Interpreter},
    {"ocamlrund", TRunnerKind::Interpreter},
    {"ocamlruni", TRunnerKind::Interpreter},
    {"racket", TRunnerKind::Interpreter},
    {"gracket", TRunnerKind::Interpreter},
    {"gracket-text", TRunnerKind::Interpreter},
    {"mred", TRunnerKind::Interpreter},
    {"mred-text", TRunnerKind::Interpreter},
    {"mzscheme", TRunnerKind::Interpreter},
    {"plt-r5rs", TRunnerKind::Interpreter},
    {"plt-r6rs", TRunnerKind::Interpreter},
    {"raku", TRunnerKind::Interpreter},
    {"raku-debug", TRunnerKind::Interpreter},
    {"rakudo", TRunnerKind::Interpreter},
    {"rakudo-m", TRunnerKind::Interpreter},
    {"rakudo-debug", TRunnerKind::Interpreter},
    {"rakudo-debug-m", TRunnerKind::Interpreter},
    {"rakudo-gdb-m", TRunnerKind::Interpreter},
    {"rakudo-lldb-m", TRunnerKind::Interpreter},
    {"rakudo-valgrind-m", TRunnerKind::Interpreter},
    {"perl6", TRunnerKind::Interpreter},
    {"perl6-m", TRunnerKind::Interpreter},
    {"perl6-debug", TRunnerKind::Interpreter},
    {"perl6-debug-m", TRunnerKind::Interpreter},
    {"perl6-gdb-m", TRunnerKind::Interpreter},
    {"perl6-lldb-m", TRunnerKind::Interpreter},
    {"perl6-valgrind-m", TRunnerKind::Interpreter},
    // raku's compiler and virtual machine: nqp runs the nqp script given, moar the bytecode
    {"nqp", TRunnerKind::Interpreter},
    {"nqp-m", TRunnerKind::Interpreter},
    {"moar", TRunnerKind::Interpreter},
    {"pwsh", TRunnerKind::Interpreter},
    {"escript", TRunnerKind::Interpreter},
    {"elixir", TRunnerKind::Interpreter},
    {"elixirc", TRunnerKind::Interpreter}, // runs the code of the files it compiles
    {"iex", TRunnerKind::Interpreter},
    {"swipl", TRunnerKind::Interpreter},
    {"octave", TRunnerKind::Interpreter},
    {"octave-cli", TRunnerKind::Interpreter},
    {"octave-gui", TRunnerKind::Interpreter},
    {"php-cgi", TRunnerKind::Interpreter},
    {"phpdbg", TRunnerKind::Interpreter},
    {"jython", TRunnerKind::Interpreter},
    {"jruby", TRunnerKind::Interpreter},
    {"bsh", TRunnerKind::Interpreter}, // BeanShell's java
    // FreeCAD's python, the file its freecadcmd alternative leads to
    {"freecadcmd", TRunnerKind::Interpreter},
    {"freecadcmd-python3", TRunnerKind::Interpreter},
    // emulators and virtual machines run the program they are given
    {"wine", TRunnerKind::Interpreter},
    {"wine64", TRunnerKind::Interpreter},
    {"wine-stable", TRunnerKind::Interpreter},
    {"wine-development", TRunnerKind::Interpreter},
    {"mono", TRunnerKind::Interpreter},
    {"mono-sgen", TRunnerKind::Interpreter},
    {"mono-boehm", TRunnerKind::Interpreter},
    {"mono-service", TRunnerKind::Interpreter}, // runs the assembly given as a service
    {"csharp", TRunnerKind::Interpreter},       // mono's C# shell, which runs the file given
    {"box64", TRunnerKind::Interpreter},
    {"box86", TRunnerKind::Interpreter},
    {"jexec", TRunnerKind::Interpreter}, // java's runner of the archive it is given
    {"java", TRunnerKind::Java},
    {"awk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"gawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"mawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"nawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"original-awk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"lmawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions}, // libmawk's mawk
    {"bioawk", TRunnerKind::Awk, TWrapperOptions::None, AwkRunningOptions},
    {"find", TRunnerKind::RunsByOption, TWrapperOptions::None, " -exec -execdir -ok -okdir ", true},
    {"fdfind", TRunnerKind::RunsByOption, TWrapperOptions::None, " -x --exec -X --exec-batch ", true, true},
};

} // namespace

bool IsOneOf(const QString& text, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == QLatin1String(name); });
}

bool IsReservedWord(const QString& word)
{
    return IsOneOf(word, {"if", "then", "else", "elif", "fi", "case", "esac", "for", "while", "until", "do", "done",
                          "in", "function", "select", "[[", "]]", "{", "}", "coproc"});
}

const TBuiltin* BuiltinOf(const QString& name, TGrammar grammar)
{
    for (const TBuiltin& builtin : Builtins)
        if (name == QLatin1String(builtin.Name))
            return (grammar == TGrammar::Sh ? builtin.ShOptions : builtin.BashOptions) ? &builtin : nullptr;
    return nullptr;
}

bool IsPlainShellOption(const QString& name)
{
    return IsOneOf(name, {"errexit", "nounset", "xtrace", "verbose", "noglob", "noclobber", "noexec", "allexport",
                          "notify", "pipefail", "ignoreeof", "braceexpand"});
}

bool IsVariableThatRuns(const QString& name)
{
    static const char* const prefixes[] = {
        "LD_",      "BASH_",     "PYTHON",    "NPM_CONFIG_", "npm_config_", "GIT_",     "LUA_INIT", "LUA_PATH",
        "LUA_CPATH", "BUNDLE_",  "QT_",       "QML_",       "QML2_",       "GTK_",     "GTK2_",    "GTK3_",
        "GDK_",     "GIO_",      "GST_",      "GSETTINGS_", "XDG_",        "DBUS_",    "KDE_",     "LIBGL_",
        "MESA_",    "VK_",       "__GL",      "__EGL",      "OPENSSL_",    "P11_KIT_", "KRB5",     "GNUTLS_",
        "ALSA_",    "PULSE_",    "SDL_",      "MOZ_",       "ELECTRON_",   "FONTCONFIG_", "LIBVA_", "VDPAU_",
        "LESSKEY",  "SSH_ASKPASS",
        // the interpreters and emulators, and the scripts that start them, that take every name so as their own
        "GUILE_",   "JULIA_",    "ERL_",      "ELIXIR_",    "MIX_",        "BOX64_",   "BOX86_",   "GJS_",
        "RAKUDO",   "RAKU_",     "PERL6_",    "MVM_",       "JYTHON",      "JRUBY_",   "JAVA",     "PLT",
        "SWI_",     "SWIPL",     "OCTAVE_",   "OCAML",      "CAML",        "MONO_",    "DOTNET_",  "COMPlus_",
        "CORECLR_", "WINE",      "QEMU_",     "TCL8",       "TCL9",
        // atf-sh's shell and folders, runawk's awk and modules, pcp's python and the file that sets its paths,
        // ptpython's and ts-node's settings, globus's folders and the programs its scripts run
        "ATF_",     "RUNAWK_",   "PCP_",      "PTPYTHON_",  "TS_NODE_",    "GLOBUS_",
        // bats' libraries and folders, omake's library and options, proot's loader, cowdancer's library
        "BATS_",    "OMAKE",     "PROOT_",    "COWDANCER_",
        // TeX's paths, of luatex and texlua too: each may be given for one program (TEXINPUTS.luatex)
        "TEXMF",    "TEXINPUTS", "LUAINPUTS", "CLUAINPUTS", "TEXFORMATS",  "shell_escape",
    };
    if (std::any_of(std::begin(prefixes), std::end(prefixes),
                    [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); }))
        return true;
    return IsOneOf(name, {
        // the shells
        "ENV", "PS0", "PS1", "PS2", "PS3", "PS4", "PROMPT_COMMAND", "SHELLOPTS", "BASHOPTS", "IFS", "CDPATH", "HOME",
        "GLOBIGNORE", "EXECIGNORE", "FUNCNEST", "INPUTRC", "HISTFILE", "HOSTFILE", "MAIL", "MAILPATH",
        "POSIXLY_CORRECT", "SHELL", "OPTIND", "TMOUT", "OLDPWD", "PWD",
        // bash's catalogue its $"..." strings are translated from, then expanded
        "TEXTDOMAIN", "TEXTDOMAINDIR",
        // the C library, and libltdl's folders a program (guile) takes its extensions from first
        "GCONV_PATH", "GLIBC_TUNABLES", "LOCPATH", "NLSPATH", "HOSTALIASES", "RESOLV_HOST_CONF", "RES_OPTIONS",
        "LOCALDOMAIN", "TZDIR", "MALLOC_TRACE", "LTDL_LIBRARY_PATH",
        // programs that run an editor, a pager, a browser, a terminal, an opener
        "EDITOR", "VISUAL", "PAGER", "BROWSER", "TERMINAL", "MANPAGER", "MANPATH", "MANOPT", "MANROFFSEQ",
        "SYSTEMD_PAGER", "SYSTEMD_EDITOR", "SUDO_ASKPASS", "SUDO_EDITOR", "LESS", "LESSOPEN", "LESSCLOSE",
        "LESSEDIT", "LESSSECURE", "LESSHISTFILE", "TERMINFO", "TERMINFO_DIRS", "TERMCAP", "XAUTHORITY",
        "XMODIFIERS", "SSH_AUTH_SOCK", "GNUPGHOME", "GPG_AGENT_INFO", "KDEDIRS", "KDEHOME",
        // the X toolkit's resources (xterm's keys may start programs)
        "XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH", "XFILESEARCHPATH",
        // interpreters and their libraries
        "RAKULIB", "PERL6LIB", "NQP_HOME", "PERL5LIB", "PERL5OPT", "PERLLIB", "PERL5DB", "PERLDB_OPTS", "PERLIO",
        "PERL5SHELL", "PERL_USE_UNSAFE_INC", "PERL_MM_OPT", "PERL_MB_OPT", "PERL_LOCAL_LIB_ROOT", "RUBYOPT",
        "RUBYLIB", "RUBYPATH", "RUBYSHELL", "RUBY_CRASH_REPORT", "RUBYGEMS_GEMDEPS", "GEM_HOME", "GEM_PATH",
        "GEMRC", "NODE_OPTIONS", "NODE_PATH", "NODE_REPL_EXTERNAL_MODULE", "PHPRC", "PHP_INI_SCAN_DIR",
        "SCRIPT_FILENAME", "PATH_TRANSLATED", "TCLLIBPATH", "TCL_LIBRARY", "TK_LIBRARY", "_JAVA_OPTIONS",
        "JDK_JAVA_OPTIONS", "CLASSPATH", "ESCRIPT_EMULATOR", "PSModulePath", "IPYTHONDIR", "GI_TYPELIB_PATH", "AWKPATH",
        "AWKLIBPATH", "GAWK_PERSIST_FILE", "GAWK_LOCALE_DIR", "NODE_ICU_DATA", "NODE_EXTRA_CA_CERTS", "SASL_PATH",
        "SASL_CONF_PATH", "SSL_CERT_FILE", "SSL_CERT_DIR",
        // irb's startup file, rpm's folder whose init.lua rpmlua runs, jimsh's library, the terminals' perl
        // extensions and settings (urxvt's, kitty's, Eterm's)
        "IRBRC", "RPM_CONFIGDIR", "JIMLIB", "URXVT_PERL_LIB", "KITTY_CONFIG_DIRECTORY", "ETERMPATH",
        // R: its start (Rscript's RHOME, the R script's R_ARCH and paths, the profile's R_TESTS) and the
        // commands its functions run
        "RHOME", "R_HOME", "R_ARCH", "R_LD_LIBRARY_PATH", "R_JAVA_LD_LIBRARY_PATH", "R_PROFILE", "R_PROFILE_USER",
        "R_ENVIRON", "R_ENVIRON_USER", "R_LIBS", "R_LIBS_USER", "R_LIBS_SITE", "R_TESTS", "R_BROWSER",
        "R_PDFVIEWER", "R_PRINTCMD", "R_TEXI2DVICMD", "TEXI2DVI", "DVIPS", "R_GZIPCMD", "R_BZIPCMD", "R_ZIPCMD",
        "R_UNZIPCMD", "TAR", "R_STRIP_SHARED_LIB", "R_STRIP_STATIC_LIB",
        // builders
        "MAKEFLAGS", "MAKEFILES", "MFLAGS", "MAKELEVEL", "MAKE", "CC", "CXX", "CPP", "LIBRARY_PATH", "CPATH",
    });
}

bool IsShellsOwnVariable(const QString& name)
{
    return name.startsWith(QLatin1String("BASH"))
           || IsOneOf(name, {"_", "OPTARG", "OPTIND", "PWD", "OLDPWD", "PPID", "LINENO", "RANDOM", "SRANDOM",
                             "SECONDS", "EPOCHSECONDS", "EPOCHREALTIME", "REPLY", "IFS", "HISTCMD", "PIPESTATUS",
                             "GROUPS", "FUNCNAME", "DIRSTACK", "MAPFILE", "UID", "EUID", "HOSTNAME", "HOSTTYPE",
                             "OSTYPE", "MACHTYPE", "SHLVL", "SHELLOPTS", "PS1", "PS2", "PS3", "PS4", "COMP_WORDS",
                             "COMP_CWORD", "COMP_LINE", "COMP_POINT", "READLINE_LINE", "READLINE_POINT"});
}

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
         "parallel",  "expect",     "make",        "gmake",      "ninja",       "jshell",      "dotnet",
         "deno",      "bun",        "R",           "dosbox",     "qemu-system", "wineconsole", "winedbg",
         "groovy",    "scala",      "kotlin",      "zsh",        "ksh",         "ksh93",       "mksh",
         "pdksh",     "csh",        "tcsh",        "fish",       "ash",         "posh",        "yash",
         "ssh",       "xdotool",    "sem",
         // the files the platform's packages install some of them as (a build of one, -static, -debug,
         // .static, and a wrapper, .wrapper, are told by RunnerOf)
         "lksh", "rmksh", "bsd-csh", "globash", "expect_unbuffer", "fakeroot-sysv", "fakeroot-tcp",
         "fakeroot-pseudo", "chroot.fakechroot", "env.fakechroot", "kmk", "gdb-multiarch", "gdbtui", "libtbx.gdb",
         "valgrind.bin", "libtbx.valgrind", "sage-valgrind", "wineapploader", "wine-preloader", "wine64-preloader",
         "wineconsole-stable", "winedbg-stable", "wineconsole-development", "winedbg-development",
         // python's editor, whose "-r" runs the python script it names
         "idle", "idle-python",
         // the other shells, their restricted builds, and the shells of a jail, of sendmail and of sudo's
         // helper; multiruby runs ruby on the script given
         "rksh", "rlksh", "rzsh", "fizsh", "sash", "elvish", "xonsh", "fdsh", "rush", "slsh", "smrsh", "sesh",
         "jk_chrootsh", "jk_lsh", "multiruby",
         // gridengine's tcsh, the shells AFS and Heimdal start in a new group of tokens (the login shell or
         // the command given), socksify's ruby after a host and a port, ruby-standalone's command under a PATH
         // of its own, kBuild's redirect, gdb's server of the program given, util-linux's replay of a
         // typescript into a shell, the MPI launchers, nbd's python, bosh's configurations of commands, the
         // programs of runit and daemontools that run the rest of their words or a folder's run files, expect's
         // terminals of commands, erlang's runner of a command, uwsgi's servers of applications and Windows
         // programs by q4wine or winetricks' verb files
         "qtcsh", "pagsh", "pagsh.openafs", "kpagsh", "socksify_ruby", "ruby-standalone", "kmk_redirect",
         "gdbserver", "scriptlive", "mpirun", "mpiexec", "orterun", "oshrun", "shmemrun", "mpirun.openmpi",
         "mpiexec.openmpi", "mpirun.mpich", "mpiexec.mpich", "mpiexec.hydra", "mpirun.lam", "mpiexec.lam",
         "mpiexec.slurm", "nbdsh", "bosh", "execlineb", "chpst", "runsv", "runsvdir", "svlogd", "envdir",
         "envuidgid", "setuidgid", "softlimit", "setlock", "pgrphack", "fghack", "supervise", "svscan",
         "svscanboot", "multilog", "multixterm", "run_erl", "uwsgi", "uwsgi-core", "q4wine-cli", "winetricks",
         // the rc shell by its alternative's file, elixir's mix of the folder's mix.exs, and expect's scripts
         // that run the program given (also by their names with "expect_")
         "rc", "rc.byron", "mix", "timed-run", "kibitz", "xkibitz", "dislocate", "autoexpect",
         // util-linux's and moreutils' runners of the command given or of their operands as commands, the
         // limiters that run the command given, and pytest and coverage, which run python on the files given
         // or the folder's
         "choom", "uclampset", "pee", "mispipe", "lckdo", "zrun", "cpulimit", "trickle", "schedtool", "pytest",
         "pytest-3", "py.test", "py.test-3", "python3-coverage", "python3.11-coverage",
         // ruby's shells load the .irbrc of the folder they run in, pdb and ipdb its .pdbrc, byebug its .byebugrc,
         // pry its .pryrc, perl's PDL shells its local.perldlrc; pydoc imports a module by its name from there
         "irb", "jirb", "pirb", "pdb", "ipdb", "byebug", "pry", "perldl", "pdl", "pydoc",
         // the runners of test files, several given or those of the folder, with settings read there: perl's
         // and raku's prove, ruby's rspec, node's mocha, jest, tape, tap and nodeunit, lua's busted
         "prove", "prove6", "rspec", "mocha", "jest", "tape", "tap", "nodeunit", "busted",
         // the builders and task runners of the folder's file (SConstruct, tasks.py, fabfile.py, Snakefile,
         // Rakefile, Gemfile), make's kin and erb, which runs the ruby of every template given
         "scons", "invoke", "fab", "snakemake", "rake", "bundle", "bundler", "remake", "bmake", "pmake", "makepp",
         "colormake", "erb",
         // the tracers and recorders of a program after a command of their own (perf record, rr record),
         // the queues that run a command later, SELinux's runcon after a context, chrootuid after a folder and
         // a user, the faking and proxying libraries' launchers, lxc's container, X's start of its clients,
         // KDE's launcher, the graphical sudo and the multiplexers of terminals
         "perf", "uftrace", "rr", "nq", "tsp", "runcon", "chrootuid", "pseudo", "tsocks", "torify", "lxc-execute",
         "xinit", "startx", "kshell5", "lxqt-sudo", "lxsudo", "tmate", "dvtm", "kmscon",
         // with no command they start a shell that reads its input: cowdancer's, proot, openvt, luit
         "cow-shell", "proot", "openvt", "luit",
         // the families' programs whose manual says they run, import or load code given, of the folder they
         // run in, or a command; make's kin: cmake and its tools, colormake's, kBuild's compiler cache,
         // makepp's replays and builtins, omake
         "cmake", "cpack", "ctest", "ccmake", "cmake-gui", "clmake", "clmake-short", "colormake-short", "kObjCache",
         "make-first-existing-target", "mpp", "makeppbuiltin", "mppb", "makeppreplay", "mppr", "omake",
         // perl's (cpan builds and runs what it installs, perlbug its editor, xsubpp the typemaps' code) and
         // raku's zef
         "cpan", "perlbug", "perlthanks", "xsubpp", "zef",
         // lua's: ldoc's config.ld, luadoc's doclet, luakit's configuration, luarocks' rockspecs
         "ldoc", "luadoc", "luakit", "luarocks", "luarocks-5.1", "luarocks-5.2", "luarocks-5.3", "luarocks-5.4",
         // Tcl's: doctools' formatters, page's plugins, TkDesk's configuration and client, tkgate's scripts,
         // tkabber's remote, tklib's diagrams
         "diagram-viewer", "dtplite", "mpexpand", "page", "tkabber-remote", "tkdesk", "tkdeskclient", "tkgate",
         // node's: builders and task runners, test runners, compilers that load plugins or configuration code,
         // bunyan's conditions, cbor's shell, wikibase-cli's templates
         "babeljs-7", "browserify", "bunyan", "cbor", "grunt", "istanbul", "jake", "jasmine", "lessc",
         "module-deps", "mustache.js", "node-gyp", "node-pre-gyp", "node-sass", "nyc", "pegjs", "postcss",
         "stylus", "vows", "wb", "wd", "wb-create-entity", "wb-edit-entity", "wb-generate-template", "webfont",
         // ruby's: test runners, servers and workers of an application, templates, shells, builders and
         // installers, tools that require the library given
         "aruba", "asciidoctor-pdf", "autotest", "aws-rb", "bacon", "blade", "clockwork", "clockworkd", "combust",
         "cutest", "derailed", "elastic_ruby_console", "erubis", "eye", "leye", "loader_eye", "foreman", "gem",
         "god", "guard", "haml", "hamlit", "httpclient", "irb_tioga", "knapsack", "license_finder", "lock_jars",
         "mail_room", "mdl", "multigem", "multiruby_setup", "neovim-ruby-host", "nokogiri", "parallel_cucumber",
         "parallel_rspec", "parallel_spinach", "parallel_test", "rackup", "rails", "rbtrace", "rdbg", "restclient",
         "rlock", "ruby-benchmark-suite", "ruby-build", "ruby-rewrite", "ruby2gv", "rxgettext", "sass",
         "sass-convert", "scss", "sequel", "shindo", "shindont", "sidekiq", "spring", "sprockets", "thor", "tilt",
         "update_rubygems", "whenever", "zentest",
         // python's: servers and workers of an application module, test and task runners, builders and
         // installers, templates, shells, the root wrappers, tools that import the module given
         "aiosmtpd", "ansible-runner", "argparse-manpage", "behave", "bioblend-galaxy-tests", "buildout",
         "cheetah3", "cherryd3", "cluster.dials.exec", "cram3", "dask-scheduler", "dask-ssh", "dask-worker",
         "dib-run-parts", "disk-image-create", "ramdisk-image-create", "django-admin", "doit", "dotenv",
         "python-dotenv", "dynaconf", "falcon-inspect-app", "falcon-print-routes", "flask", "gabbi-run",
         "glance-rootwrap", "ironic-inspector-rootwrap", "oslo-rootwrap", "oslo-rootwrap-daemon",
         "gunicorn_pecan", "hatchling", "hupper3", "hypercorn", "hypothesis", "inv", "ipcluster", "ipcontroller",
         "ipengine", "jirashell", "jupyter-execute", "jupyter-nbclassic", "kajiki", "larch_server", "libtbx.env_run",
         "libtbx.exec", "libtbx.run_pickled_function", "libtbx.run_tests_parallel", "locust", "logilab-pytest",
         "mako-render", "markdown_py", "mbedhtrun", "moloslave", "molostart", "molotov", "netaddr", "nose2-3",
         "nosetests3", "os-collect-config", "paster3", "pdm", "pip", "plac_runner.py", "poetry", "prequest3",
         "proutes3", "pserve3", "pshell3", "ptweens3", "pviews3", "ptaskset", "py2dsc", "py2dsc-deb",
         "pybabel-python3", "pyferret3", "pygrun", "pyocd-gdbserver", "pypi-install", "pyproject-build", "pyroma3",
         "python3-mprof", "python3-qr", "python3-unit2", "pytkdocs", "pyvows", "qcengine", "rich-click", "roscore",
         "roslaunch", "rosmake", "rostest", "rosunit", "rpyc_classic", "rq", "rqworker", "scrapy", "sfepy-run",
         "shtab", "sphinx-autobuild", "sphinx-autogen", "sphinx-build", "stestr", "testr", "stone-py", "tomahawk3",
         "trial3", "twistd3", "virtualenv", "waitress-serve", "watchgod", "watchman-make", "watchmedo",
         "websockify", "wheezy.template-python3", "yt", "zope-testrunner",
         // the programs whose manual's synopsis ends in a command they run after operands or options of their
         // own: containers and namespaces, debuggers, profilers and tracers, the runners of a command when
         // files change, at a time, under a load or a lock, as another user, in a sandbox or a network
         "cap", "capify", "ctr", "coz", "crun", "ddd", "debspawn", "dlv", "distrobox", "distrobox-enter",
         "distrobox-ephemeral", "distrobox-host-exec", "docker", "docker-compose", "podman", "toolbox", "entr",
         "avr-run", "LeakCheck", "leak-analyze", "loadwatch", "login_duo", "lxc-attach", "lxc-start",
         "lxc-unpriv-attach", "lxc-unpriv-start", "lxc-unshare", "lxc-usernsexec", "mussh", "newnet", "newpid",
         "nsntrace", "niceload", "pexec", "seunshare", "pydevd", "reflex", "reptyr", "runc", "rungetty", "sisc",
         "snooze", "setuid", "tlswrapper", "tlswrapper-smtp", "userbindmount", "vdens", "wrapsrv",
         "tv_validate_grabber", "container", "cnt", "passt", "pasta", "passt.avx2", "pasta.avx2", "qrap",
         "qtchooser", "rerun", "wrapper", "super", "u8loc", "pchrt", "0launch", "ascommand", "arch-chroot",
         "awesome-client", "babeltrace2", "iowatcher", "borg", "borg2", "cado", "cadrop", "ceph-run", "ch-run",
         "ch-ssh", "really", "with-lock-ex", "resource_monitor", "cputool", "runalarm", "runlock", "runstat",
         "cvm-checkpassword", "debconf-apt-progress", "debconf", "detachtty", "direnv", "duply", "extrace",
         "FvwmCommand", "Fvwm2Command", "gfsudo", "gfsec-use", "git-annex", "qsub", "qrsh", "qsh", "qlogin",
         "hwloc-bind", "jk_chrootlaunch", "hugectl", "memtier", "nbdkit", "nbddump", "nbdinfo", "nbdfuse",
         "nbdcopy", "irpty", "localehelper", "logsave", "lxsu", "multitime", "overlayroot-chroot", "pmafm",
         "procServ", "ratpoison", "rear", "qcmd", "rlfe", "rsnapshot", "runlim", "sdate", "seatd-launch",
         "sshpass", "ssid", "tabbed", "switchsh", "tiptop", "ptiptop", "run-on-ac", "run-on-bat", "topline",
         "pdetach", "userhelper", "waypipe", "rstart", "xboxdrv", "xe", "xjobs", "xtrace", "yasr",
         "aptitude-run-state-bundle", "apt-venv", "autrace", "care", "checkinstall", "checkpassword.login",
         "chroot_package_run", "cloud-init-per", "compartment", "consolehelper", "envstore", "envify",
         "fstab-decode", "im-launch", "image-factory-sudo-helper", "ipv6pref", "v6pub", "v6tmp", "jk_uchroot",
         "lamexec", "logprn", "maybe", "mdm-run", "mdm-sync", "mdm.screen", "opacmdall", "openipmi_eventd",
         "optcvt", "tcvt", "parrot_run", "parrot_package_run", "rdtset", "runoverssh", "sawfish-client", "slock",
         "syscount-perf", "tq", "tryto", "uncat", "vagrant", "wmtop", "yank-cli",
         // and of devel: builders and package managers that run the project's build code, tracers and fault
         // injectors of a command, help2man, which runs the program given with "--help"
         "alr", "austin", "autopkgtest", "bear", "buildah", "crystal", "datefudge", "annotate-output",
         "dpkg-depcheck", "distcc-pump", "dub", "eztrace", "eztrace.preload", "fiu-run", "go", "msgexec",
         "help2man", "hexec", "mbed-test-wrapper", "mkc_check_custom", "natlog", "nix-shell", "oclgrind", "paexec",
         "storm", "valinor", "cargo", "rebar", "qbs", "tup", "sccache", "kyua", "trace-cmd", "nimble", "haxelib"});
}

bool IsTerminal(const QString& name)
{
    // foot, st and kitty run a command given without an option, konsole and gnome-terminal take it after
    // options of their own
    return IsOneOf(name, {"xterm", "uxterm", "lxterm", "koi8rxterm", "x-terminal-emulator", "konsole",
                          "gnome-terminal", "xfce4-terminal", "mate-terminal", "lxterminal", "terminator", "tilix",
                          "kitty", "alacritty", "urxvt", "rxvt", "urxvtc", "urxvtcd", "rxvt-unicode", "foot",
                          "footclient", "mlterm", "mlclient", "st", "stterm", "pterm", "qterminal", "termit",
                          "txiterm", "xiterm+thai", "zutty", "Eterm", "kgx", "sakura", "terminology",
                          "cool-retro-term", "deepin-terminal", "guake", "tilda", "yakuake", "xgterm",
                          "yeahconsole", "fbterm", "s3dvt", "Terminal", "bterm"});
}

const TRunner* RunnerOf(const QString& program)
{
    static const TRunner unmodelled{"", TRunnerKind::Unmodelled};
    static const TRunner runsItsOperand{"", TRunnerKind::Interpreter};
    static const TRunner terminal{"", TRunnerKind::Terminal};
    const QString name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    // names that only look like a runner's with a version: JS8Call's decoder
    if (name == QLatin1String("js8"))
        return nullptr;
    // execline's programs, each of which runs the rest of its words, and s6's that run a program (all but those
    // that only ask or tell a service, make one, keep descriptors, connect or log), uwsgi built with a plugin
    // (uwsgi_python311)
    if (program.contains(QLatin1String("/execline/bin/")) || name.startsWith(QLatin1String("uwsgi_"))
        || (name.startsWith(QLatin1String("s6-")) && !IsOneOf(name.mid(3), {
            "svc", "svok", "svstat", "svwait", "svscanctl", "svdt", "svdt-clear", "svperms", "svlink", "svunlink",
            "tai64n", "tai64nlocal", "mkfifodir", "cleanfifodir", "ftrig-notify", "ftrig-wait", "fdholder-delete",
            "fdholder-list", "instance-control", "instance-delete", "instance-list", "instance-status",
            "accessrules-cdb-from-fs", "accessrules-fs-from-cdb", "ioconnect", "socklog", "usertree-maker",
            "instance-create", "instance-maker", "fdholder-store", "fdholder-setdump", "fdholder-transferdump",
            "fdholder-daemon", "fdholderd", "ftrigrd"})))
        return &unmodelled;
    // python's modules that run, profile or import the script or module given, by the file its pdb3.11 leads to
    if (name.endsWith(QLatin1String(".py"))
        && IsOneOf(name.chopped(3), {"pdb", "pydoc", "profile", "cProfile", "trace", "timeit"})) {
        static const QRegularExpression pythonFolder(QStringLiteral("/(python|pypy)[0-9.]*/[^/]+$"));
        if (pythonFolder.match(program).hasMatch())
            return &unmodelled;
    }
    // the loader runs the binary it is given, whatever its mode: ld-linux-x86-64.so.2, ld.so, ld-2.31.so, and
    // musl's libc.so, the file its ld-musl-x86_64.so.1 leads to
    if (name.startsWith(QLatin1String("ld.so")) || name.startsWith(QLatin1String("ld64.so"))
        || (name.startsWith(QLatin1String("ld-")) && name.contains(QLatin1String(".so")))
        || name == QLatin1String("libc.so"))
        return &runsItsOperand;
    // qemu's user emulators, one an architecture, run the binary they are given; a machine runs its own
    if (name.startsWith(QLatin1String("qemu-"))) {
        if (name.startsWith(QLatin1String("qemu-system-")))
            return &unmodelled;
        if (IsOneOf(name, {"qemu-img", "qemu-io", "qemu-nbd", "qemu-storage-daemon", "qemu-pr-helper", "qemu-edid",
                           "qemu-ga", "qemu-keymap"}))
            return nullptr;
        return &runsItsOperand;
    }
    // a version (guile-3.0), a build of it (python3.11d, python3.13t, python3.11-dbg, python3-pie), then the
    // platform it is built for: perl5.36-x86_64-linux-gnu, python3.11-aarch64-linux-gnu
    static const QRegularExpression versionAndPlatform(
        QStringLiteral("^(-?[0-9][0-9.]*([dt]|-dbg|-pie)?)?"
                       "(-(x86_64|x32|i[3-6]86|amd64|aarch64|arm[a-z0-9]*|powerpc[a-z0-9]*|ppc[a-z0-9]*|"
                       "s390x?|mips[a-z0-9]*|riscv(32|64)|sparc(64)?|loongarch64|alpha|hppa|ia64|m68k|sh4)"
                       "-[a-z0-9_]+(-[a-z0-9_]+)*)?$"));
    for (const TRunner& runner : Runners) {
        const QLatin1String base(runner.Name);
        if (name.startsWith(base) && versionAndPlatform.match(name.mid(base.size())).hasMatch())
            return &runner;
    }
    // the files the platform's packages install a runner as under a name of their own: a build of it
    // (bash-static, dosbox-debug, wine64-preloader.static), the wrapper an alternative leads to
    // (gnome-terminal.wrapper, php.default), kbuild's copy (kmk_ash, kmk_gmake), rust-coreutils' (rust-nohup),
    // expect's scripts by their other names (expect_timed-run), gdb for another target or started by a language's
    // script (avr-gdb, rust-gdb) and python or tcsh started by a library's launcher
    // (libtbx.python, cctbx.wxpython, libtbx.tcsh). The names and forms are those of the platform's package
    // index (its programs' and libraries' folders) whose file name holds a runner's name anywhere (qtcsh,
    // bioawk, pruby, mono-service, globus-sh-exec), the programs of its shells and interpreters, and its
    // launchers that run a runner on what they are given (tkcon, pruby), each name found so looked at for what
    // it runs; a name that only shares a part (bashbug, perldoc, python3-config, urxvtd, texluac, fish_indent,
    // Swish, publish) is an ordinary program, and so is node-static, a web server that only looks like such a
    // build.
    for (const char* suffix : {".static", "-static", "-debug", ".wrapper", ".default"}) {
        const QLatin1String form(suffix);
        if (name.size() > form.size() && name.endsWith(form) && name != QLatin1String("node-static"))
            return RunnerOf(name.chopped(form.size()));
    }
    for (const char* prefix : {"kmk_", "expect_", "rust-"}) {
        const QLatin1String form(prefix);
        if (name.size() > form.size() && name.startsWith(form))
            if (const TRunner* runner = RunnerOf(name.mid(form.size())))
                return runner;
    }
    if (name.size() > 4 && name.endsWith(QLatin1String("-gdb")))
        return RunnerOf(QStringLiteral("gdb"));
    // cctbx's launchers of python and of tcsh (pcp's modules named so are python's scripts, no launchers)
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (IsOneOf(name.mid(dot + 1), {"python", "wxpython", "tcsh"})
        && IsOneOf(name.left(dot), {"annlib", "boost", "cbflib", "ccp4io", "cctbx", "cma_es", "crys3d", "dxtbx",
                                    "fable", "gltbx", "iotbx", "libtbx", "mmtbx", "omptbx", "rstbx", "scitbx",
                                    "smtbx", "spotfinder", "wxtbx"}))
        return RunnerOf(name.mid(dot + 1) == QLatin1String("wxpython") ? QStringLiteral("python") : name.mid(dot + 1));
    QString base = name;
    while (!base.isEmpty() && (base.back().isDigit() || base.back() == QLatin1Char('.')))
        base.chop(1);
    if (IsTerminal(name) || IsTerminal(base))
        return &terminal;
    return IsUnmodelledRunner(name) || IsUnmodelledRunner(base) ? &unmodelled : nullptr;
}

TRunningOption RunningOptionOf(const TRunner& runner, const QString& word)
{
    const QString options = QLatin1String(runner.RunningOptions);
    const auto running = [&](const QString& option) {
        return options.contains(QLatin1Char(' ') + option + QLatin1Char(' '));
    };
    if (running(word))
        return TRunningOption::Alone;
    // a long option with its value ("--exec=rm")
    if (word.startsWith(QLatin1String("--")))
        return word.contains(QLatin1Char('=')) && running(word.section(QLatin1Char('='), 0, 0))
                   ? TRunningOption::Joined
                   : TRunningOption::None;
    if (word.size() <= 2 || !word.startsWith(QLatin1Char('-')))
        return TRunningOption::None;
    // a short option holding its value ("-eprog"), or standing with others ("-Hx", "-xH")
    if (running(word.left(2)))
        return TRunningOption::Joined;
    if (runner.OptionsTogether)
        for (qsizetype k = 2; k < word.size(); ++k)
            if (running(QLatin1Char('-') + word.at(k)))
                return k + 1 == word.size() ? TRunningOption::Alone : TRunningOption::Joined;
    return TRunningOption::None;
}

bool CompilesOnlyByItsName(const QString& name, const QString& target)
{
    const QString started = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const QString file = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    return (started == QLatin1String("texluac") && IsOneOf(file, {"texluac", "luatex", "luahbtex"}))
           || (started == QLatin1String("texluajitc") && IsOneOf(file, {"texluajitc", "luajittex", "luajithbtex"}));
}

bool RunsNothing(const QString& program)
{
    const QString name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    return IsOneOf(name, {"echo", "printf", "true", "false", "cat", "ls", "wc", "head", "tail", "rm", "rmdir",
                          "mkdir", "touch", "cp", "mv", "ln", "basename", "dirname", "stat", "du", "md5sum",
                          "sha1sum", "sha256sum", "sha512sum", "cksum", "grep"});
}

} // namespace ui
