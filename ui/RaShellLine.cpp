#include "ui/RaShellLine.h"

#include <QList>

#include <algorithm>
#include <initializer_list>

namespace ui {

namespace {

// A word or an operator of the line, as the shell splits it.
struct TToken {
    bool IsOperator = false;
    QString Text;         // a word unquoted, or the operator
    qsizetype Begin = 0;  // where it is written in the line
    qsizetype End = 0;
    bool Quoted = false;    // quotes or backslashes in it
    bool Expansion = false; // "$" outside single quotes
    bool Pattern = false;   // "*", "?", "[", "{" or "}" outside quotes
    bool Tilde = false;     // "~" first, outside quotes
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

// Builtins whose work is decided while the script runs.
bool IsUntellableBuiltin(const QString& name)
{
    return IsOneOf(name, {"eval", ".", "source", "alias", "trap", "hash", "builtin", "enable", "fc", "let"});
}

// Builtins that change the folder.
bool ChangesFolder(const QString& name)
{
    return IsOneOf(name, {"cd", "chdir", "pushd", "popd"});
}

// Builtins that set the variables their operands name.
bool SetsVariables(const QString& name)
{
    return IsOneOf(name, {"export", "readonly", "local", "unset", "read", "getopts", "declare", "typeset", "printf",
                          "mapfile", "readarray"});
}

// Builtins of /bin/sh that run no program.
bool RunsNothing(const QString& name)
{
    return IsOneOf(name, {"echo", "true", "false", ":", "test", "[", "pwd", "exit", "set", "shift", "umask", "wait",
                          "kill", "type", "return", "break", "continue", "times", "ulimit", "jobs", "fg", "bg",
                          "unalias"});
}

// How the programs that run another program take their options.
enum class TWrapperOptions {
    Env,     // "-i", "--ignore-environment" and NAME=VALUE words
    None,    // none but "--"
    Nice,    // "-n N" or "-N"
    Timeout, // none, then a duration
};

// What a program that runs another program makes of its operands.
enum class TRunnerKind {
    Wrapper,     // runs the program its operands name (TWrapperOptions)
    Shell,       // reads a script, or the string of "-c" as a line
    Interpreter, // reads the script its first operand names; options are not modelled
    RunsByOption, // runs what the options named in Options give it (find -exec, xterm -e)
    Unmodelled,  // runs a program in a way not told here
};

// The programs that run another program, and the shells and interpreters.
struct TRunner {
    const char* Name;
    TRunnerKind Kind;
    TWrapperOptions Options = TWrapperOptions::None;
    const char* RunningOptions = ""; // RunsByOption: the options that run something, between blanks
};
const TRunner Runners[] = {
    {"env", TRunnerKind::Wrapper, TWrapperOptions::Env},
    {"nohup", TRunnerKind::Wrapper},
    {"setsid", TRunnerKind::Wrapper},
    {"time", TRunnerKind::Wrapper},
    {"nice", TRunnerKind::Wrapper, TWrapperOptions::Nice},
    {"timeout", TRunnerKind::Wrapper, TWrapperOptions::Timeout},
    {"xargs", TRunnerKind::Wrapper},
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
    {"awk", TRunnerKind::RunsByOption, TWrapperOptions::None, " -f --file -E --exec "},
    {"gawk", TRunnerKind::RunsByOption, TWrapperOptions::None, " -f --file -E --exec "},
    {"mawk", TRunnerKind::RunsByOption, TWrapperOptions::None, " -f --file -E --exec "},
    {"find", TRunnerKind::RunsByOption, TWrapperOptions::None, " -exec -execdir -ok -okdir "},
    {"xterm", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e "},
    {"uxterm", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e "},
    {"x-terminal-emulator", TRunnerKind::RunsByOption, TWrapperOptions::None, " -e -x -- "},
    {"sudo", TRunnerKind::Unmodelled},
    {"doas", TRunnerKind::Unmodelled},
    {"pkexec", TRunnerKind::Unmodelled},
    {"su", TRunnerKind::Unmodelled},
    {"runuser", TRunnerKind::Unmodelled},
    {"setpriv", TRunnerKind::Unmodelled},
    {"flock", TRunnerKind::Unmodelled},
    {"watch", TRunnerKind::Unmodelled},
    {"chroot", TRunnerKind::Unmodelled},
    {"unshare", TRunnerKind::Unmodelled},
    {"nsenter", TRunnerKind::Unmodelled},
    {"ionice", TRunnerKind::Unmodelled},
    {"chrt", TRunnerKind::Unmodelled},
    {"taskset", TRunnerKind::Unmodelled},
    {"stdbuf", TRunnerKind::Unmodelled},
    {"strace", TRunnerKind::Unmodelled},
    {"ltrace", TRunnerKind::Unmodelled},
    {"gdb", TRunnerKind::Unmodelled},
    {"valgrind", TRunnerKind::Unmodelled},
    {"busybox", TRunnerKind::Unmodelled},
    {"systemd-run", TRunnerKind::Unmodelled},
    {"script", TRunnerKind::Unmodelled},
    {"fakeroot", TRunnerKind::Unmodelled},
    {"parallel", TRunnerKind::Unmodelled},
    {"expect", TRunnerKind::Unmodelled},
};

// The runner a program's name is, a version after the name too
// ("python3.11", "perl5.36.0", "tclsh8.6").
const TRunner* RunnerOf(const QString& program)
{
    const QString name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    for (const TRunner& runner : Runners) {
        const QLatin1String base(runner.Name);
        if (!name.startsWith(base))
            continue;
        const QString version = name.mid(base.size());
        if (std::all_of(version.begin(), version.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); }))
            return &runner;
    }
    return nullptr;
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

// Splits the line as the shell does; false with why when the shell would
// read past the line or the line holds what is never tellable.
bool SplitLine(const QString& line, QList<TToken>& tokens, bool& pathAssigned, QString& why)
{
    TToken word;
    bool inWord = false;
    const auto endWord = [&](qsizetype at) {
        if (inWord) {
            word.End = at;
            if (word.Text == QLatin1String("["))
                word.Pattern = false; // no bracket without its end: the test builtin
            tokens.append(word);
        }
        word = TToken();
        inWord = false;
    };
    // "$" at i (outside single quotes); false for a command's output put in
    const auto dollar = [&](qsizetype i) {
        if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('(')) {
            why = QStringLiteral("dosazení výstupu příkazu $( )");
            return false;
        }
        word.Expansion = true;
        const QString after = line.mid(i + 1, 7);
        if (after.startsWith(QLatin1String("{PATH=")) || after.startsWith(QLatin1String("{PATH:=")))
            pathAssigned = true;
        return true;
    };
    const qsizetype n = line.size();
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
            word.Tilde = c == QLatin1Char('~');
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype close = line.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0) {
                why = QStringLiteral("uvozovky neuzavřené do konce řádku");
                return false;
            }
            word.Text += line.mid(i + 1, close - i - 1);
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
                word.Text += d;
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= n) {
                why = QStringLiteral("zpětné lomítko na konci řádku, které jej spojí s dalším řádkem");
                return false;
            }
            word.Text += line.at(i + 1);
            word.Quoted = true;
            i += 2;
        } else if (c == QLatin1Char('`')) {
            why = QStringLiteral("dosazení výstupu příkazu ` `");
            return false;
        } else {
            if (c == QLatin1Char('$') && !dollar(i))
                return false;
            if (QStringLiteral("*?[{}").contains(c))
                word.Pattern = true;
            word.Text += c;
            ++i;
        }
    }
    endWord(n);
    return true;
}

// A replacement of a word of the line.
struct TReplaced {
    qsizetype Begin;
    qsizetype End;
    QString Text;
};

// Reads the simple commands of one line and judges their programs.
class TLineReader
{
public:
    TLineReader(const QString& line, TShellScriptState& state, const TShellWordJudge& judge)
        : m_line(line), m_state(state), m_judge(judge)
    {
    }

    std::optional<QString> Rewrite(QString* untellable);

private:
    bool SimpleCommand(const QList<TToken>& words);
    bool Command(const QList<TToken>& words, qsizetype at, bool shell, bool pathHere);
    bool Wrapper(const QList<TToken>& words, qsizetype at, TWrapperOptions options, bool pathHere);
    bool Shell(const QList<TToken>& words, qsizetype at, bool pathHere);
    bool Interpreter(const QList<TToken>& words, qsizetype at);
    bool Script(const TToken& operand);
    bool Judge(const TToken& word, TShellWordUse use);
    bool PlainWord(const TToken& word, const QString& what);
    bool Untellable(const QString& why);

    QString Written(const TToken& token) const { return m_line.mid(token.Begin, token.End - token.Begin); }

    const QString& m_line;
    TShellScriptState& m_state;
    const TShellWordJudge& m_judge;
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
    const std::optional<QString> judged = m_judge({use, word.Text, Written(word)});
    if (!judged)
        return false;
    if (*judged != Written(word))
        m_replaced.append({word.Begin, word.End, *judged});
    return true;
}

std::optional<QString> TLineReader::Rewrite(QString* untellable)
{
    QList<TToken> tokens;
    bool pathAssigned = false;
    bool told = SplitLine(m_line, tokens, pathAssigned, m_why);
    if (pathAssigned)
        m_state.PathChanged = true;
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
    if (at < words.size() && !words.at(at).Quoted && words.at(at).Text == QLatin1String("!"))
        ++at;
    for (; at < words.size() && IsAssignment(words.at(at), m_line); ++at)
        if (AssignedName(words.at(at).Text) == QLatin1String("PATH"))
            m_state.PathChanged = true; // a prefix of a special builtin stays too
    return at >= words.size() || Command(words, at, true, false);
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
        if (IsUntellableBuiltin(name))
            return Untellable(QStringLiteral("příkaz %1, který spouští, co se určí až za běhu").arg(name));
        if (ChangesFolder(name)) {
            m_state.FolderChanged = true;
            return true;
        }
        if (SetsVariables(name)) {
            for (qsizetype i = at + 1; i < words.size(); ++i)
                if (words.at(i).Text == QLatin1String("PATH")
                    || words.at(i).Text.startsWith(QLatin1String("PATH=")))
                    m_state.PathChanged = true;
            return true;
        }
        if (name == QLatin1String("exec") || name == QLatin1String("command")) {
            if (at + 1 >= words.size())
                return true;
            const TToken& next = words.at(at + 1);
            if (!PlainWord(next, QStringLiteral("příkazu")))
                return false;
            if (name == QLatin1String("command") && IsOneOf(next.Text, {"-v", "-V"}))
                return true; // only tells what a name is
            if (next.Text.startsWith(QLatin1Char('-')))
                return Untellable(QStringLiteral("volba %1 příkazu %2").arg(next.Text, name));
            // exec runs a program, command a builtin too
            return Command(words, at + 1, name == QLatin1String("command"), pathHere);
        }
        if (RunsNothing(name))
            return true;
    }
    if (bare && (m_state.PathChanged || pathHere))
        return Untellable(QStringLiteral("program %1 by se hledal v proměnné PATH, kterou skript změnil").arg(name));
    if (!bare && !name.startsWith(QLatin1Char('/')) && m_state.FolderChanged)
        return Untellable(QStringLiteral("relativní cesta %1 po změně složky (cd)").arg(name));
    if (!Judge(word, TShellWordUse::Program))
        return false;
    const TRunner* runner = RunnerOf(name);
    if (!runner)
        return true;
    switch (runner->Kind) {
    case TRunnerKind::Wrapper: return Wrapper(words, at, runner->Options, pathHere);
    case TRunnerKind::Shell: return Shell(words, at, pathHere);
    case TRunnerKind::Interpreter: return Interpreter(words, at);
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
        return true;
    case TRunnerKind::Unmodelled:
        return Untellable(QStringLiteral("program %1 spouští jiný program způsobem, který nelze předem posoudit")
                              .arg(name));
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
    return Script(operand);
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
                pathHere = pathHere || AssignedName(text) == QLatin1String("PATH");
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

// What a shell at "at" runs: the string of "-c" read as a line of its own,
// or the script it reads.
bool TLineReader::Shell(const QList<TToken>& words, qsizetype at, bool pathHere)
{
    const QString shell = words.at(at).Text;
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
        return Script(operand);
    if (operand.Expansion)
        return Untellable(QStringLiteral("proměnná v příkazu shellu %1").arg(Written(operand)));
    // the other shell starts where this one is, with its PATH
    TShellScriptState inner = m_state;
    inner.PathChanged = inner.PathChanged || pathHere;
    const std::optional<QString> rewritten = TLineReader(operand.Text, inner, m_judge).Rewrite(&m_why);
    if (!rewritten)
        return false;
    if (*rewritten != operand.Text)
        m_replaced.append({operand.Begin, operand.End, ShellQuote(*rewritten)});
    return true;
}

} // namespace

std::optional<QString> RewriteShellLine(const QString& line, TShellScriptState& state, const TShellWordJudge& judge,
                                        QString* untellable)
{
    if (untellable)
        untellable->clear();
    return TLineReader(line, state, judge).Rewrite(untellable);
}

QString ShellQuote(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace ui
