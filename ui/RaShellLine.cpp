#include "ui/RaShellLine.h"

#include "ui/RaShellTables.h"

#include "platform/RJudgedPath.h"
#include "platform/RLinkRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

// Why a line may not go round or remove the cd the item's script enters
// folders with (a function of its own that tells a folder it cannot enter).
QString FolderFunctionBypassed(const QString& written)
{
    return QStringLiteral("%1: skript položky vstupuje do složek vlastní funkcí cd, která pozná složku, do níž "
                          "nelze vstoupit; tu nelze obejít ani odstranit")
        .arg(written);
}

// A piece of a word as the shell expands it.
struct TPart {
    enum class Kind {
        Text,     // written out
        Variable, // "$name", "${name}", "$1", "$@", ...
        Home,     // an unquoted "~" with "/", ":" or the word's end after it
    };
    Kind What = Kind::Text;
    QString Text;          // Text: the text; Variable: the name
    bool Quoted = false;   // in quotes or after a backslash: neither split nor taken as a pattern
    bool Length = false;   // Variable: "${#name}", the length of its value
    bool Assigned = false; // Home: after "=" or ":", a home only in an assignment's value
};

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
    QStringList Names;       // the variables it expands
    QList<TPart> Parts;      // what its value is made of
};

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
    // the name and "=" are written out, unquoted, in the first part
    qsizetype name = written - word.Begin;
    while (!value.Parts.isEmpty() && name > 0) {
        TPart& first = value.Parts.first();
        const qsizetype taken = qMin(name, first.Text.size());
        first.Text.remove(0, taken);
        name -= taken;
        if (first.Text.isEmpty() && first.What == TPart::Kind::Text && (name > 0 || value.Parts.size() > 1))
            value.Parts.removeFirst();
    }
    return value;
}

// The name a word "NAME=value" sets when it is taken as its value (env's
// word, export's quoted operand): the text before the first "=".
QString LiteralName(const QString& text)
{
    return text.left(text.indexOf(QLatin1Char('=')));
}

// The value of such a word: the text after the first "=", quoted.
TToken LiteralValue(const TToken& word, const QString& text)
{
    TToken value = word;
    value.Text = text.mid(text.indexOf(QLatin1Char('=')) + 1);
    TPart part;
    part.Text = value.Text;
    part.Quoted = true;
    value.Parts = {part};
    value.Tilde = false;
    return value;
}

// Characters a name of a variable is made of.
bool IsNameChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

// Splits the line as the shell of the grammar does; false with why when the
// shell would read past the line or the line holds what is never tellable.
bool SplitLine(const QString& line, TGrammar grammar, QList<TToken>& tokens, QString& why)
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
    const auto text = [&](const QString& piece, bool quoted) {
        word.Text += piece;
        if (!word.Parts.isEmpty() && word.Parts.last().What == TPart::Kind::Text && word.Parts.last().Quoted == quoted)
            word.Parts.last().Text += piece;
        else
            word.Parts.append({TPart::Kind::Text, piece, quoted});
    };
    // "$" at i (outside single quotes): how much of the line it expands, 0
    // for a "$" as it is; -1 for a command's output put in, for quotes the
    // shells read differently and for "${...}" with more than a name, whose
    // value is decided only while the line runs
    const auto dollar = [&](qsizetype i, bool quoted) -> qsizetype {
        const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
        if (next == QLatin1Char('(')) {
            why = line.mid(i + 1, 2) == QLatin1String("((") ? QStringLiteral("aritmetické dosazení $(( ))")
                                                          : QStringLiteral("dosazení výstupu příkazu $( )");
            return -1;
        }
        if (next == QLatin1Char('\'') || next == QLatin1Char('"')) {
            why = QStringLiteral("řetězec $%1…%1, který každý shell čte jinak").arg(next);
            return -1;
        }
        if (next == QLatin1Char('[')) {
            why = QStringLiteral("aritmetické dosazení $[ ]");
            return -1;
        }
        TPart part{TPart::Kind::Variable, QString(), quoted};
        qsizetype length = 0;
        const QString specials = QStringLiteral("@*#?$!-");
        if (next == QLatin1Char('{')) {
            const qsizetype close = line.indexOf(QLatin1Char('}'), i + 2);
            QString inner = close < 0 ? line.mid(i + 2) : line.mid(i + 2, close - i - 2);
            const QString written = inner;
            if (inner.size() > 1 && inner.startsWith(QLatin1Char('#'))) {
                part.Length = true;
                inner = inner.mid(1);
            }
            const bool positional = !inner.isEmpty() && std::all_of(inner.begin(), inner.end(), [](QChar d) {
                return d.isDigit() && d.unicode() < 128;
            });
            if (close < 0 || !(IsName(inner) || positional || (inner.size() == 1 && specials.contains(inner.at(0))))) {
                why = QStringLiteral("složené dosazení proměnné ${%1}, jehož hodnota se určí až za běhu").arg(written);
                return -1;
            }
            part.Text = inner;
            length = close + 1 - i;
        } else if (!next.isNull() && IsNameChar(next) && !next.isDigit()) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(line.at(end)))
                ++end;
            part.Text = line.mid(i + 1, end - i - 1);
            length = end - i;
        } else if (!next.isNull() && (specials.contains(next) || (next.isDigit() && next.unicode() < 128))) {
            part.Text = next;
            length = 2;
        } else {
            return 0;
        }
        word.Expansion = true;
        word.Names << part.Text;
        word.Text += line.mid(i, length);
        word.Parts.append(part);
        return length;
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
            // bash puts a descriptor of its own choosing in the variable, evaluating a subscript
            if (redirection && inWord && !word.Quoted && word.Text.size() > 2 && word.Text.startsWith(QLatin1Char('{'))
                && word.Text.endsWith(QLatin1Char('}'))) {
                why = QStringLiteral("přesměrování %1%2, jehož číslo vybere a do proměnné uloží až bash za běhu")
                          .arg(word.Text, c);
                return false;
            }
            if (ioNumber && (word.Text.size() > 2 || word.Text.toInt() >= FirstFolderDescriptor)) {
                why = QStringLiteral("přesměrování deskriptoru %1: čísla od %2 výše patří složkám, do kterých řádek "
                                     "vstupuje")
                          .arg(word.Text)
                          .arg(FirstFolderDescriptor);
                return false;
            }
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
            // bash sends the output and the errors to a file by "&>" and "&>>" (the command runs where it is)
            // and pipes both by "|&"; to dash "&" ends the command before, run in the background
            if (grammar == TGrammar::Bash && IsOneOf(two, {"&>", "|&"}))
                op.Text = line.mid(i, 3) == QLatin1String("&>>") ? QStringLiteral("&>>") : two;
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
            text(quoted, true);
            word.Quoted = true;
            i = close + 1;
        } else if (c == QLatin1Char('"')) {
            word.Quoted = true;
            if (word.Parts.isEmpty() || word.Parts.last().What != TPart::Kind::Text || !word.Parts.last().Quoted)
                word.Parts.append({TPart::Kind::Text, QString(), true}); // "" is a word, empty as it is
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
                if (d == QLatin1Char('$')) {
                    const qsizetype length = dollar(i, true);
                    if (length < 0)
                        return false;
                    if (length > 0) {
                        i += length;
                        continue;
                    }
                }
                if (d == QLatin1Char('\\') && i + 1 < n && QStringLiteral("$`\"\\").contains(line.at(i + 1))) {
                    text(line.at(i + 1), true);
                    i += 2;
                    continue;
                }
                if (QStringLiteral("*?[]").contains(d))
                    word.QuotedGlob = true;
                text(d, true);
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
            text(line.at(i + 1), true);
            word.Quoted = true;
            i += 2;
        } else if (c == QLatin1Char('`')) {
            why = QStringLiteral("dosazení výstupu příkazu ` `");
            return false;
        } else {
            if (c == QLatin1Char('$')) {
                const qsizetype length = dollar(i, false);
                if (length < 0)
                    return false;
                if (length > 0) {
                    i += length;
                    continue;
                }
            }
            if (c == QLatin1Char('~')
                && (i == word.Begin || line.at(i - 1) == QLatin1Char('=') || line.at(i - 1) == QLatin1Char(':'))) {
                // an unquoted "~" where the shell puts a home folder in
                const bool assigned = i != word.Begin;
                (assigned ? word.AssignedTilde : word.Tilde) = true;
                const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
                if (!endsWord(i + 1) && next != QLatin1Char('/') && next != QLatin1Char(':'))
                    word.OtherHome = true;
                word.Text += c;
                TPart home{TPart::Kind::Home, QStringLiteral("~"), false};
                home.Assigned = assigned;
                word.Parts.append(home);
                ++i;
                continue;
            }
            if (QStringLiteral("*?[").contains(c))
                word.Glob = true;
            if (QStringLiteral("{}").contains(c))
                word.Brace = true;
            word.Pattern = word.Glob || word.Brace;
            text(c, false);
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

bool IsNumber(const QString& text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

// A word's value as the shell makes it.
struct TValue {
    bool Known = true;
    bool Special = false;  // "$?", "$!", "$$", "$-" in it: a status, a process, the options, told only while it runs
    QString Why;           // not known: why, in Czech
    QString Text;
    bool Split = false;    // an expansion out of quotes that the shell would split into words or take as a pattern
    bool Vanishes = false; // only expansions out of quotes, all empty: no word at all
};

TValue Unknown(const QString& why, bool special = false)
{
    TValue value;
    value.Known = false;
    value.Special = special;
    value.Why = why;
    return value;
}

// A replacement of a word of the line.
struct TReplaced {
    qsizetype Begin;
    qsizetype End;
    QString Text;
};

// A redirection of a simple command: its operator and its file or descriptor.
struct TRedirection {
    TToken Operator;
    TToken Target;
};

// The operator joins two commands of a pipeline: "|", or bash's "|&", which
// pipes the errors too.
bool IsPipe(const QString& op)
{
    return op == QLatin1String("|") || op == QLatin1String("|&");
}

// A simple command of the line and the operator after it ("" at the end).
struct TSimpleCommand {
    QList<TToken> Words;
    QList<TRedirection> Redirections;
    QString After;
};

// Where the script may be at a command of an "&&"/"||" list, by how the
// commands before it ended.
struct TPlace {
    QStringList Folders; // as TShellScriptState
    bool Entered = true; // every cd followed on the way was entered: Folders' first is where the script is
};

// Either of two places: the folders of both, the first of the one reached
// with every cd entered.
TPlace EitherPlace(const TPlace& a, const TPlace& b)
{
    const TPlace& first = a.Entered || !b.Entered ? a : b;
    const TPlace& second = &first == &a ? b : a;
    const auto orHere = [](const QStringList& folders) { return folders.isEmpty() ? QStringList{QString()} : folders; };
    TPlace either{orHere(first.Folders) + orHere(second.Folders), a.Entered || b.Entered};
    either.Folders.removeDuplicates();
    if (either.Folders == QStringList{QString()})
        either.Folders.clear();
    return either;
}

// How long a variable set keeps its value.
enum class TAssigned {
    Lasting, // for the script's later commands
    Prefix,  // before a command: for that command (dash keeps it after a special builtin, bash does not)
    Env,     // env's NAME=VALUE: for the program env runs only
};

// An option by which env enters a folder ("-C", "--chdir"), as written.
struct TEnvFolderOption {
    qsizetype Word;    // the option's word
    qsizetype Letter;  // a short one: where its "C" stands in the word (after others bundled: "-iC"); -1 a long one
    qsizetype Operand; // the folder's word: the option's own ("-CDIR", "--chdir=DIR") or the next one
    qsizetype From;    // where the folder starts in it
};

// Reads the simple commands of one line and judges every word that runs
// something or names a file.
class TLineReader
{
public:
    // How the line comes to be read.
    enum class TRead {
        Script,  // a line of the item's script, read by the menu's shell
        Words,   // the words of a program run by itself: no shell reads them
        String,  // the string of a shell the line starts (its "-c")
    };

    TLineReader(const QString& line, TShellScriptState& state, const TShellWordJudge& judge, TGrammar grammar,
                TRead read = TRead::Script)
        : m_line(line), m_state(state), m_judge(judge), m_grammar(grammar), m_literal(read == TRead::Words),
          m_inString(read == TRead::String)
    {
    }

    std::optional<QString> Rewrite(QString* untellable);

private:
    bool AndOrList(const QList<TSimpleCommand>& commands, qsizetype from, qsizetype to);
    bool Pipeline(const QList<TSimpleCommand>& commands, qsizetype from, qsizetype to);
    bool SimpleCommand(const QList<TToken>& words, const QList<TRedirection>& redirections);
    bool Command(const QList<TToken>& words, qsizetype at, bool shell, bool pathHere,
                 const QString& runsNothingFor = QString());
    bool Builtin(const TBuiltin& builtin, const QList<TToken>& words, qsizetype at, bool pathHere);
    bool Options(const TBuiltin& builtin, const QList<TToken>& words, qsizetype& i);
    bool Wrapper(const QList<TToken>& words, qsizetype at, TWrapperOptions options, bool pathHere);
    bool Shell(const TRunner& runner, const QList<TToken>& words, qsizetype at, bool pathHere);
    bool Interpreter(const QList<TToken>& words, qsizetype at);
    bool Java(const QList<TToken>& words, qsizetype at);
    bool Awk(const TRunner& runner, const QList<TToken>& words, qsizetype at);
    bool RunsByOption(const TRunner& runner, const QList<TToken>& words, qsizetype at);
    bool Script(const TToken& operand);
    bool ChangeFolder(const QList<TToken>& words, qsizetype at);
    bool EnvOptions(const QList<TToken>& words, qsizetype& i, bool& pathHere, QList<TEnvFolderOption>& folders,
                    qsizetype& nullOption);
    bool EnvUnset(const TToken& word, qsizetype from, bool& pathHere);
    bool EnvFolder(const QList<TToken>& words, const QList<TEnvFolderOption>& folders);
    bool Assignment(const TToken& word, bool& pathHere, TAssigned how,
                    const std::optional<QString>& whole = std::nullopt);
    bool Variable(const QString& name, const TToken& word, bool lasting = true, bool removed = false);
    bool Argument(const TToken& word);
    bool Arguments(const QList<TToken>& words, qsizetype from);
    bool Redirection(const TRedirection& redirection);
    bool NotStale(const TToken& word, const QString& where);
    bool JudgeValue(const TToken& word, const QString& value, TShellWordUse use, bool pattern,
                    QString* resolved = nullptr);
    bool Judge(const TToken& word, TShellWordUse use, QString* resolved = nullptr);
    bool PlainWord(const TToken& word, const QString& what);
    bool Untellable(const QString& why);
    TValue ValueOf(const TToken& word, bool assignment) const;
    TValue VariableValue(const QString& name) const;
    QString Value(const TToken& word) const;
    bool IsExported(const QString& name) const;
    std::optional<QStringList> Values(const QList<TToken>& words, qsizetype from);

    QString Written(const TToken& token) const { return m_line.mid(token.Begin, token.End - token.Begin); }

    const QString& m_line;
    TShellScriptState& m_state;
    const TShellWordJudge& m_judge;
    TGrammar m_grammar;
    bool m_literal; // words of a program run by itself: no shell reads them
    bool m_inString; // the string of a shell the line starts: the menu's own cd is not there
    QList<TReplaced> m_replaced;
    QString m_why;
    // what the command's program gets besides the exported variables
    QHash<QString, QString> m_commandEnvironment;
    QStringList m_commandUnset;        // env -u: out of the program's environment
    bool m_environmentCleared = false; // env -i
    bool m_assigning = false; // the assignments before a command: each sees the ones before it
    bool m_ownShell = false;  // the command runs in a shell of its own (a pipeline's): a cd changes nothing after it
    // a cd here runs or not by how an earlier command ended; where the script is when it does not run
    bool m_cdDepends = false;
    QString m_notRunFolder;
    bool m_followed = false; // the command was a cd followed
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

bool TLineReader::IsExported(const QString& name) const
{
    return m_state.Exported.contains(name)
           || (!m_state.NoEnvironment && !m_state.Unset.contains(name)
               && qEnvironmentVariableIsSet(name.toLatin1().constData()));
}

// What "$name" gives before the line runs.
TValue TLineReader::VariableValue(const QString& name) const
{
    if (name.size() == 1 && QStringLiteral("?!$-").contains(name.at(0)))
        return Unknown(QStringLiteral("proměnná $%1, jejíž hodnota se určí až za běhu").arg(name), true);
    const std::optional<QStringList>& positional = m_state.Positional;
    if (IsOneOf(name, {"#", "@", "*"}) || IsNumber(name)) {
        if (name == QLatin1String("0")) {
            if (!m_state.Zero)
                return Unknown(QStringLiteral("proměnná $0 s názvem skriptu, který se určí až za běhu"));
            TValue value;
            value.Text = *m_state.Zero;
            return value;
        }
        if (!positional)
            return Unknown(QStringLiteral("parametr $%1, jehož hodnotu nelze předem určit").arg(name));
        TValue value;
        if (name == QLatin1String("#")) {
            value.Text = QString::number(positional->size());
        } else if (IsNumber(name)) {
            value.Text = positional->value(name.toInt() - 1);
        } else if (positional->size() > 1) {
            return Unknown(QStringLiteral("proměnná $%1 s více parametry").arg(name));
        } else {
            value.Text = positional->value(0);
        }
        return value;
    }
    if (m_assigning && m_commandEnvironment.contains(name)) {
        TValue value;
        value.Text = m_commandEnvironment.value(name);
        return value;
    }
    if (m_state.ReadVariables.contains(name))
        return Unknown(QStringLiteral("proměnná %1 s hodnotou, která se určí až za běhu (read, getopts, local, "
                                      "přiřazení před příkazem)")
                           .arg(name));
    if (IsShellsOwnVariable(name))
        return Unknown(QStringLiteral("proměnná %1, kterou shell nastavuje až za běhu").arg(name));
    TValue value;
    if (m_state.Values.contains(name))
        value.Text = m_state.Values.value(name);
    else if (!m_state.NoEnvironment && !m_state.Unset.contains(name))
        value.Text = qEnvironmentVariable(name.toLatin1().constData());
    return value;
}

// The word's value as the shell makes it before the line runs: in an
// assignment's value nothing is split or taken as a pattern, and "~" after
// ":" is a home too.
TValue TLineReader::ValueOf(const TToken& word, bool assignment) const
{
    TValue value;
    bool quoted = false;
    static const QRegularExpression splitOrPattern(QStringLiteral("[ \\t\\n*?\\[]"));
    for (const TPart& part : word.Parts) {
        if (part.What == TPart::Kind::Text) {
            value.Text += part.Text;
            quoted = quoted || part.Quoted || !part.Text.isEmpty();
            continue;
        }
        if (part.What == TPart::Kind::Home) {
            if (part.Assigned && !assignment) {
                value.Text += part.Text;
                quoted = true;
                continue;
            }
            if (word.OtherHome)
                return Unknown(QStringLiteral("vlnovka s názvem za ní"));
            const TValue home = VariableValue(QStringLiteral("HOME"));
            if (!home.Known || home.Text.isEmpty())
                return Unknown(QStringLiteral("vlnovka bez známé domovské složky (HOME)"));
            value.Text += home.Text;
            quoted = true; // a home is never split
            continue;
        }
        TValue variable = VariableValue(part.Text);
        if (!variable.Known)
            return variable;
        if (part.Length)
            variable.Text = QString::number(variable.Text.size());
        if (part.Quoted)
            quoted = true;
        else if (!assignment && variable.Text.contains(splitOrPattern))
            value.Split = true;
        value.Text += variable.Text;
    }
    value.Vanishes = !assignment && !quoted && value.Text.isEmpty() && !word.Parts.isEmpty();
    // "$@" of no parameters is no word, quoted too
    const bool onlyAll = std::all_of(word.Parts.begin(), word.Parts.end(), [](const TPart& part) {
        return part.What == TPart::Kind::Variable ? part.Text == QLatin1String("@")
                                                  : part.What == TPart::Kind::Text && part.Text.isEmpty();
    });
    if (!assignment && onlyAll && word.Names.contains(QLatin1String("@")) && m_state.Positional
        && m_state.Positional->isEmpty())
        value.Vanishes = true;
    return value;
}

// The value of a word whose value is known (every word of a simple command
// is, but for a status or a process number), else the word as written.
QString TLineReader::Value(const TToken& word) const
{
    if (!word.Expansion && !word.Tilde)
        return word.Text;
    const TValue value = ValueOf(word, false);
    return value.Known ? value.Text : word.Text;
}

// The values of the words from "from" on as the program gets them, each
// judged as an argument; nothing when one is not tellable.
std::optional<QStringList> TLineReader::Values(const QList<TToken>& words, qsizetype from)
{
    QStringList values;
    for (qsizetype i = from; i < words.size(); ++i) {
        if (!Argument(words.at(i)))
            return std::nullopt;
        const TValue value = ValueOf(words.at(i), false);
        if (!value.Vanishes)
            values << value.Text;
    }
    return values;
}

bool TLineReader::Judge(const TToken& word, TShellWordUse use, QString* resolved)
{
    return JudgeValue(word, word.Text, use, false, resolved);
}

bool TLineReader::JudgeValue(const TToken& word, const QString& value, TShellWordUse use, bool pattern,
                             QString* resolved)
{
    // a name PATH finds is in no folder
    const bool inFolder = !value.startsWith(QLatin1Char('/'))
                          && (use != TShellWordUse::Program || value.contains(QLatin1Char('/')));
    const QStringList folders = inFolder ? m_state.Folders : QStringList();
    const std::optional<QString> judged = m_judge({use, value, Written(word), pattern, folders, resolved});
    if (!judged)
        return false;
    if (*judged != Written(word))
        m_replaced.append({word.Begin, word.End, *judged});
    return true;
}

// A variable of the word set before a change of folder names a file of the
// folder before.
bool TLineReader::NotStale(const TToken& word, const QString& where)
{
    for (const QString& name : word.Names)
        if (m_state.StaleVariables.contains(name))
            return Untellable(QStringLiteral("proměnná %1 nastavená před změnou složky v %2 %3")
                                  .arg(name, where, Written(word)));
    return true;
}

// A word handed to a program (or set in a variable): the judge sees the
// file its value names, or the pattern of the names it matches.
bool TLineReader::Argument(const TToken& word)
{
    const QString written = Written(word);
    if (word.OtherHome)
        return Untellable(QStringLiteral("vlnovka s názvem za ní v argumentu %1").arg(written));
    if (!NotStale(word, QStringLiteral("argumentu")))
        return false;
    if (m_grammar == TGrammar::Bash && word.Brace && word.Text != QLatin1String("{}"))
        return Untellable(QStringLiteral("složené závorky v argumentu %1").arg(written));
    if (word.Glob && (word.Expansion || word.Tilde))
        return Untellable(QStringLiteral("vzor ve složce určené proměnnou v argumentu %1").arg(written));
    if (word.Glob && word.QuotedGlob)
        return Untellable(QStringLiteral("vzor s doslovnými znaky vzoru v argumentu %1").arg(written));
    const TValue value = ValueOf(word, false);
    if (!value.Known)
        return Untellable(QStringLiteral("%1 v argumentu %2").arg(value.Why, written));
    if (value.Split)
        return Untellable(QStringLiteral("hodnota proměnné bez uvozovek v argumentu %1, kterou by shell rozdělil na "
                                         "slova nebo rozvinul jako vzor")
                              .arg(written));
    if (value.Vanishes)
        return true;
    return JudgeValue(word, value.Text, TShellWordUse::Argument, word.Glob);
}

bool TLineReader::Arguments(const QList<TToken>& words, qsizetype from)
{
    for (qsizetype i = from; i < words.size(); ++i)
        if (!Argument(words.at(i)))
            return false;
    return true;
}

// The file the shell opens for a redirection, or the descriptor it copies.
bool TLineReader::Redirection(const TRedirection& redirection)
{
    const QString& op = redirection.Operator.Text;
    const TToken& target = redirection.Target;
    const QString written = Written(target);
    if (!NotStale(target, QStringLiteral("cíli přesměrování")))
        return false;
    if (target.Glob || (m_grammar == TGrammar::Bash && target.Brace))
        return Untellable(QStringLiteral("vzor v cíli přesměrování %1").arg(written));
    const TValue value = ValueOf(target, false);
    if (!value.Known)
        return Untellable(QStringLiteral("%1 v cíli přesměrování %2").arg(value.Why, written));
    if (value.Split || value.Vanishes)
        return Untellable(QStringLiteral("hodnota proměnné bez uvozovek v cíli přesměrování %1, kterou by shell "
                                         "rozdělil")
                              .arg(written));
    const QString& text = value.Text;
    if (op == QLatin1String(">&") || op == QLatin1String("<&")) {
        // a descriptor copied or closed, or moved (bash's "M-"): never one of the folders the line enters
        const QString descriptor = text.endsWith(QLatin1Char('-')) ? text.chopped(1) : text;
        if (IsNumber(descriptor) && (descriptor.size() > 2 || descriptor.toInt() >= FirstFolderDescriptor))
            return Untellable(QStringLiteral("přesměrování %1%2 deskriptoru %3: čísla od %4 výše patří složkám, do "
                                             "kterých řádek vstupuje")
                                  .arg(op, written, descriptor)
                                  .arg(FirstFolderDescriptor));
        if (text == QLatin1String("-") || IsNumber(descriptor))
            return true;
        if (op == QLatin1String("<&"))
            return Untellable(QStringLiteral("přesměrování <& na %1, které není číslo popisovače").arg(written));
    }
    return JudgeValue(target, text, op == QLatin1String("<") ? TShellWordUse::Input : TShellWordUse::Output, false);
}

// A variable the line sets: none that makes a program load or run a file,
// none made read-only; removed: the line removes it, whatever its name.
bool TLineReader::Variable(const QString& name, const TToken& word, bool lasting, bool removed)
{
    if (!IsName(name))
        return Untellable(QStringLiteral("název proměnné %1 se určí až za běhu").arg(Written(word)));
    // removing one (unset, env -u) makes nothing load anything
    if (!removed && IsVariableThatRuns(name))
        return Untellable(
            QStringLiteral("proměnná %1, podle které shell, zavaděč nebo jiný program načte soubor nebo spustí příkaz")
                .arg(name));
    if (m_state.Readonly.contains(name))
        return Untellable(QStringLiteral("proměnná %1 jen pro čtení, kterou shell znovu nenastaví").arg(name));
    if (lasting && name == QLatin1String("PATH"))
        m_state.PathChanged = true;
    return true;
}

// "NAME=value": the name allowed, the value a word handed on. whole: the
// word's value, when the variable is set from that (env's word, export's
// quoted operand) rather than from the word as written: "NAME=value",
// nothing appended.
bool TLineReader::Assignment(const TToken& word, bool& pathHere, TAssigned how, const std::optional<QString>& whole)
{
    // env's word of a program run by itself is its value as it stands
    const std::optional<QString> taken
        = whole ? whole : m_literal && how == TAssigned::Env ? std::optional(word.Text) : std::nullopt;
    const bool literal = taken.has_value();
    const QString name = literal ? LiteralName(*taken) : AssignedName(Written(word));
    // a PATH given to a command stays for the script after a special builtin
    if (!Variable(name, word, how != TAssigned::Env))
        return false;
    pathHere = pathHere || name == QLatin1String("PATH");
    const TToken assigned = literal ? LiteralValue(word, *taken) : AssignedValue(word, m_line);
    if (!NotStale(assigned, QStringLiteral("přiřazení")))
        return false;
    TValue value = ValueOf(assigned, true);
    if (value.Known && !literal && Written(word).at(name.size()) == QLatin1Char('+')) {
        // bash's "+=" appends
        const TValue before = VariableValue(name);
        value = before.Known ? TValue{true, false, QString(), before.Text + value.Text} : before;
    }
    if (!value.Known)
        return Untellable(QStringLiteral("%1 v přiřazení %2").arg(value.Why, Written(word)));
    const QString& text = value.Text;
    // no pattern in an assignment: the text itself
    if (!text.isEmpty() && !JudgeValue(assigned, text, TShellWordUse::Argument, false))
        return false;
    if (how != TAssigned::Lasting) {
        m_commandEnvironment.insert(name, text);
        return true;
    }
    // a value that names the same file in any folder stays good after a cd
    m_state.StaleVariables.removeAll(name);
    m_state.SetVariables.removeAll(name);
    if (!text.startsWith(QLatin1Char('/')))
        m_state.SetVariables << name;
    m_state.Values.insert(name, text);
    m_state.ReadVariables.removeAll(name);
    if (m_state.AllExport && !m_state.Exported.contains(name))
        m_state.Exported << name;
    return true;
}

std::optional<QString> TLineReader::Rewrite(QString* untellable)
{
    QList<TToken> tokens;
    bool told = SplitLine(m_line, m_grammar, tokens, m_why);
    QList<TSimpleCommand> commands{TSimpleCommand()};
    for (qsizetype i = 0; told && i < tokens.size(); ++i) {
        const TToken& token = tokens.at(i);
        if (!token.IsOperator) {
            commands.last().Words.append(token);
            continue;
        }
        if (token.Text.startsWith(QLatin1Char('<')) || token.Text.startsWith(QLatin1Char('>'))
            || token.Text.startsWith(QLatin1String("&>"))) {
            // the target is no command's word
            if (i + 1 >= tokens.size() || tokens.at(i + 1).IsOperator) {
                m_why = QStringLiteral("přesměrování bez cíle");
                told = false;
                break;
            }
            commands.last().Redirections.append({token, tokens.at(i + 1)});
            ++i;
            continue;
        }
        // a command with nothing in it before an operator is a syntax error: the shell runs nothing of the line
        if (commands.last().Words.isEmpty() && commands.last().Redirections.isEmpty()) {
            m_why = QStringLiteral("chybějící příkaz před %1, kvůli kterému shell řádek odmítne").arg(token.Text);
            told = false;
            break;
        }
        commands.last().After = token.Text;
        commands.append(TSimpleCommand());
    }
    // the shell takes the next line as the rest of the list
    const TSimpleCommand& last = commands.last();
    if (told && commands.size() > 1 && last.Words.isEmpty() && last.Redirections.isEmpty()
        && (IsOneOf(commands.at(commands.size() - 2).After, {"&&", "||"})
            || IsPipe(commands.at(commands.size() - 2).After))) {
        m_why = QStringLiteral("řádek končící %1, který by shell spojil s dalším řádkem")
                    .arg(commands.at(commands.size() - 2).After);
        told = false;
    }
    // the "&&"/"||" lists, each up to ";", "&" or the end; one run in the background runs in a shell of its own
    for (qsizetype from = 0; told && from < commands.size();) {
        qsizetype to = from;
        while (to + 1 < commands.size() && !IsOneOf(commands.at(to).After, {";", "&"}))
            ++to;
        const bool background = commands.at(to).After == QLatin1String("&");
        const TShellScriptState before = m_state;
        told = AndOrList(commands, from, to);
        if (background)
            m_state = before;
        from = to + 1;
    }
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

// The pipelines of an "&&"/"||" list, each where the script is when it
// runs: after "&&" where the one before succeeded, after "||" where it
// failed. A cd followed leads to its folder when it succeeds and leaves the
// script where it was when it fails; a cd that runs or not by how an earlier
// command ended is told only where it leads to the folder the script is in
// when it does not run.
bool TLineReader::AndOrList(const QList<TSimpleCommand>& commands, qsizetype from, qsizetype to)
{
    TPlace succeeded{m_state.Folders};
    TPlace failed = succeeded;
    QString op; // before the pipeline
    for (qsizetype first = from; first <= to;) {
        qsizetype last = first;
        while (last < to && IsPipe(commands.at(last).After))
            ++last;
        const TPlace runs = op == QLatin1String("||") ? failed : succeeded;
        const TPlace notRun = op == QLatin1String("||") ? succeeded : failed;
        m_state.Folders = runs.Folders;
        m_cdDepends = !op.isEmpty() && (!runs.Entered || notRun.Entered);
        m_notRunFolder = notRun.Folders.value(0);
        m_followed = false;
        if (!Pipeline(commands, first, last))
            return false;
        TPlace ended{m_state.Folders, runs.Entered};
        TPlace notEnded = runs;
        if (m_followed)
            notEnded.Entered = false; // the cd failed
        // "!" turns the status, in bash each one; dash refuses "! !" as a syntax error and runs nothing of the
        // line, so taking it as bash does judges that line no less
        const QList<TToken>& words = commands.at(first).Words;
        qsizetype turns = 0;
        while (turns < words.size() && !words.at(turns).Quoted && words.at(turns).Text == QLatin1String("!"))
            ++turns;
        if (turns % 2)
            std::swap(ended, notEnded);
        if (op.isEmpty()) {
            succeeded = ended;
            failed = notEnded;
        } else if (op == QLatin1String("&&")) {
            succeeded = ended;
            failed = EitherPlace(failed, notEnded);
        } else {
            succeeded = EitherPlace(succeeded, ended);
            failed = notEnded;
        }
        op = commands.at(last).After;
        first = last + 1;
    }
    m_cdDepends = false;
    m_state.Folders = EitherPlace(succeeded, failed).Folders;
    return true;
}

// A pipeline of several commands runs each in a shell of its own (dash's and
// bash's without lastpipe): nothing one does stays for what follows.
bool TLineReader::Pipeline(const QList<TSimpleCommand>& commands, qsizetype from, qsizetype to)
{
    if (from == to)
        return SimpleCommand(commands.at(from).Words, commands.at(from).Redirections);
    for (qsizetype i = from; i <= to; ++i) {
        const TShellScriptState before = m_state;
        m_ownShell = true;
        const bool told = SimpleCommand(commands.at(i).Words, commands.at(i).Redirections);
        m_ownShell = false;
        m_state = before;
        if (!told)
            return false;
    }
    m_followed = false;
    return true;
}

bool TLineReader::SimpleCommand(const QList<TToken>& words, const QList<TRedirection>& redirections)
{
    m_commandEnvironment.clear();
    m_commandUnset.clear();
    m_environmentCleared = false;
    m_assigning = false;
    if (m_literal)
        return words.isEmpty() || Command(words, 0, false, false);
    qsizetype at = 0;
    // the command after "!" (bash takes "! !" for two; dash refuses the line, running nothing of it)
    while (at < words.size() && !words.at(at).Quoted && words.at(at).Text == QLatin1String("!"))
        ++at;
    qsizetype command = at;
    while (command < words.size() && IsAssignment(words.at(command), m_line))
        ++command;
    const bool runs = command < words.size();
    // every word has its value before the line runs, but for a status or a
    // process number, which only a builtin that runs nothing may take (the
    // program's name is told as such)
    for (qsizetype i = 0; i < words.size(); ++i) {
        const TValue value = ValueOf(words.at(i), false);
        if (i != command && !value.Known && !value.Special)
            return Untellable(QStringLiteral("%1 v %2").arg(value.Why, Written(words.at(i))));
    }
    for (const TRedirection& redirection : redirections)
        if (!Redirection(redirection))
            return false;
    bool pathHere = false;
    QStringList given;
    // the words were expanded first; then each assignment sees the ones before it
    m_assigning = runs;
    for (; at < command; ++at) {
        if (!Assignment(words.at(at), pathHere, runs ? TAssigned::Prefix : TAssigned::Lasting))
            return false;
        given << AssignedName(Written(words.at(at)));
    }
    m_assigning = false;
    if (!runs)
        return true;
    if (!Command(words, at, true, pathHere))
        return false;
    // what such a variable holds afterwards depends on the shell and the command
    for (const QString& name : given) {
        m_state.Values.remove(name);
        if (!m_state.ReadVariables.contains(name))
            m_state.ReadVariables << name;
    }
    return true;
}

// The word at in a command position; shell: the shell's builtins and
// reserved words count (not so after exec or a wrapper, which run a
// program); pathHere: PATH was given for this command alone;
// runsNothingFor: the program that hands it words it reads (xargs), which
// only a program that runs nothing may take.
bool TLineReader::Command(const QList<TToken>& words, qsizetype at, bool shell, bool pathHere,
                          const QString& runsNothingFor)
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
    const auto runsWordsItReads = [&] {
        return Untellable(QStringLiteral("program %1 by doplnil program %2 slovy ze vstupu, "
                                         "nelze předem určit, co spustí")
                              .arg(runsNothingFor, name));
    };
    // a name that may run something is told before it is judged, its file after
    if (!runsNothingFor.isEmpty() && !RunsNothing(name))
        return runsWordsItReads();
    QString file;
    if (!Judge(word, TShellWordUse::Program, &file))
        return false;
    if (!runsNothingFor.isEmpty() && !RunsNothingProgram(name, file))
        return runsWordsItReads();
    const TRunner* runner = RunnerOfProgram(name, file);
    if (!runner)
        return Arguments(words, at + 1);
    switch (runner->Kind) {
    case TRunnerKind::Wrapper: return Wrapper(words, at, runner->Options, pathHere);
    case TRunnerKind::Shell: return Shell(*runner, words, at, pathHere);
    case TRunnerKind::Interpreter: return Interpreter(words, at);
    case TRunnerKind::Java: return Java(words, at);
    case TRunnerKind::Awk: return Awk(*runner, words, at);
    case TRunnerKind::RunsByOption: return RunsByOption(*runner, words, at);
    case TRunnerKind::Terminal:
        // with no words it opens the user's own shell; a word may name a command, an option choose one
        if (at + 1 == words.size())
            return true;
        return Untellable(QStringLiteral("terminál %1 se slovy za názvem: terminál smí být v řádku menu jen sám, bez "
                                         "dalších slov, a otevře se v něm shell uživatele; příkaz, který by "
                                         "v terminálu běžel, nelze předem posoudit")
                              .arg(name));
    case TRunnerKind::Unmodelled:
        return Untellable(QStringLiteral("program %1 spouští jiný program způsobem, který nelze předem posoudit")
                              .arg(name));
    }
    return true;
}

// A program that runs what an option names (find -exec, fdfind -x): find
// and fdfind only a program that runs nothing, whatever words it is given.
bool TLineReader::RunsByOption(const TRunner& runner, const QList<TToken>& words, qsizetype at)
{
    const QString name = words.at(at).Text;
    for (qsizetype i = at + 1; i < words.size(); ++i) {
        const TRunningOption running = RunningOptionOf(runner, Value(words.at(i)));
        if (running == TRunningOption::None) {
            if (!Argument(words.at(i)))
                return false;
            continue;
        }
        const bool known = running == TRunningOption::Alone && runner.CommandAfterOption && i + 1 < words.size()
                           && !words.at(i + 1).Expansion && !words.at(i + 1).Pattern && !words.at(i + 1).Tilde
                           && RunsNothing(words.at(i + 1).Text);
        const QString option = Written(words.at(i));
        const auto runsAtRunTime = [&] {
            return Untellable(
                QStringLiteral("program %1 s volbou %2 spouští, co se určí až za běhu").arg(name, option));
        };
        if (!known)
            return runsAtRunTime();
        ++i;
        QString file;
        if (!Judge(words.at(i), TShellWordUse::Program, &file))
            return false;
        if (!RunsNothingProgram(words.at(i).Text, file))
            return runsAtRunTime();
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
        const QString text = Value(word);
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
        if (!option)
            return true;
        for (qsizetype k = 1; k < text.size(); ++k) {
            const QChar letter = text.at(k);
            if (!allowed.contains(letter))
                return Untellable(QStringLiteral("volba %1 příkazu %2").arg(Written(word), name));
            if (!values.contains(letter))
                continue;
            const QString value
                = k + 1 < text.size() ? text.mid(k + 1) : (++i < words.size() ? Value(words.at(i)) : QString());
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
    // the options given, for the rules that heed them
    const auto given = [&](QChar letter) {
        for (qsizetype k = at + 1; k < i; ++k) {
            const QString text = Value(words.at(k));
            if (text.startsWith(QLatin1Char('-')) && text.mid(1).contains(letter))
                return true;
        }
        return false;
    };
    switch (builtin.Rule) {
    case TBuiltinRule::Inert: return true;
    case TBuiltinRule::Test:
        for (; i < words.size(); ++i)
            if (IsOneOf(Value(words.at(i)), {"-v", "-R"}))
                return Untellable(QStringLiteral("volba %1 příkazu %2, která vyhodnotí název proměnné")
                                      .arg(Written(words.at(i)), name));
        return true;
    case TBuiltinRule::Options: return Options(builtin, words, i);
    case TBuiltinRule::Set: {
        // "-a" or "-o allexport" exports every variable set after it, "+a" no longer
        for (qsizetype k = i; k < words.size(); ++k) {
            const QString text = Value(words.at(k));
            if (text.size() < 2 || text == QLatin1String("--")
                || !(text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))))
                break;
            const bool on = text.startsWith(QLatin1Char('-'));
            if (text.mid(1).contains(QLatin1Char('a')))
                m_state.AllExport = on;
            if (text.mid(1).contains(QLatin1Char('o')) && ++k < words.size()
                && Value(words.at(k)) == QLatin1String("allexport"))
                m_state.AllExport = on;
        }
        if (!Options(builtin, words, i))
            return false;
        const bool operands = i < words.size() || (i > at + 1 && Value(words.at(i - 1)) == QLatin1String("--"));
        const std::optional<QStringList> values = Values(words, i);
        if (!values)
            return false;
        if (operands)
            m_state.Positional = *values;
        return true;
    }
    case TBuiltinRule::Shift: {
        if (i + 1 < words.size())
            return Untellable(QStringLiteral("příkaz shift s více operandy"));
        const QString count = i < words.size() ? Value(words.at(i)) : QStringLiteral("1");
        if (!IsNumber(count))
            return Untellable(QStringLiteral("příkaz shift o počet %1, který se určí až za běhu")
                                  .arg(Written(words.at(i))));
        const qsizetype by = count.size() > 6 ? qsizetype(1) << 30 : count.toInt();
        if (m_state.Positional && by <= m_state.Positional->size())
            m_state.Positional->remove(0, by);
        else
            m_state.Positional.reset(); // the shell fails: what it holds then is not told
        return true;
    }
    case TBuiltinRule::Assign: {
        if (!Options(builtin, words, i))
            return false;
        const bool exports = name == QLatin1String("export") || given(QLatin1Char('x'));
        const bool readonly = name == QLatin1String("readonly") || given(QLatin1Char('r'));
        // dash and bash refuse local outside a function: the variable keeps what it held
        const bool local = name == QLatin1String("local");
        for (; i < words.size(); ++i) {
            const TToken& word = words.at(i);
            QString variable = word.Text;
            // an operand quoted in its name is taken by its value, as the shell expands it
            const TValue value = word.Glob || (m_grammar == TGrammar::Bash && word.Brace) ? TValue()
                                                                                           : ValueOf(word, false);
            const bool whole = !IsAssignment(word, m_line) && word.Quoted && value.Known && !value.Split
                               && value.Text.contains(QLatin1Char('='));
            if (IsAssignment(word, m_line) || whole) {
                if (!Assignment(word, pathHere, TAssigned::Lasting,
                                whole ? std::optional(value.Text) : std::nullopt))
                    return false;
                variable = whole ? LiteralName(value.Text) : AssignedName(Written(word));
            } else if (!Variable(word.Text, word)) {
                return false;
            }
            if (exports && !m_state.Exported.contains(variable))
                m_state.Exported << variable;
            if (readonly && !m_state.Readonly.contains(variable))
                m_state.Readonly << variable;
            if (local) {
                m_state.Values.remove(variable);
                if (!m_state.ReadVariables.contains(variable))
                    m_state.ReadVariables << variable;
            }
        }
        return true;
    }
    case TBuiltinRule::Read:
    case TBuiltinRule::Unset: {
        if (!Options(builtin, words, i))
            return false;
        const bool read = builtin.Rule == TBuiltinRule::Read;
        if (read && i >= words.size() && !m_state.ReadVariables.contains(QLatin1String("REPLY")))
            m_state.ReadVariables << QStringLiteral("REPLY"); // bash's read with no name
        const bool functions = !read && given(QLatin1Char('f'));
        for (; i < words.size(); ++i) {
            const QString variable = words.at(i).Text;
            // bash's unset takes a function where no variable has the name
            if (!read && IsOneOf(variable, {"cd", "chdir"}))
                return Untellable(FolderFunctionBypassed(name + QLatin1Char(' ') + variable));
            if (!Variable(variable, words.at(i), true, !read))
                return false;
            if (functions)
                continue;
            m_state.Values.remove(variable);
            m_state.SetVariables.removeAll(variable);
            m_state.StaleVariables.removeAll(variable);
            if (read) {
                if (!m_state.ReadVariables.contains(variable))
                    m_state.ReadVariables << variable;
                continue;
            }
            m_state.ReadVariables.removeAll(variable);
            m_state.Exported.removeAll(variable);
            if (!m_state.Unset.contains(variable))
                m_state.Unset << variable;
        }
        return true;
    }
    case TBuiltinRule::Getopts: {
        if (i + 1 < words.size()) {
            const QString variable = words.at(i + 1).Text;
            if (!Variable(variable, words.at(i + 1)))
                return false;
            m_state.Values.remove(variable);
            for (const QString& set : {variable, QStringLiteral("OPTARG")})
                if (!m_state.ReadVariables.contains(set))
                    m_state.ReadVariables << set;
        }
        return Arguments(words, i + 2);
    }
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
        if (builtin.Rule == TBuiltinRule::Command && IsOneOf(next.Text, {"cd", "chdir"}))
            return Untellable(FolderFunctionBypassed(name + QLatin1Char(' ') + next.Text));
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

// The program an interpreter, the loader or an emulator at "at" runs: its
// first operand, with no option before it (an option may say where the
// program comes from or what else to load).
bool TLineReader::Interpreter(const QList<TToken>& words, qsizetype at)
{
    const QString interpreter = words.at(at).Text;
    if (at + 1 >= words.size())
        return Untellable(QStringLiteral("program %1 by četl příkazy ze vstupu").arg(interpreter));
    const TToken& operand = words.at(at + 1);
    if (Value(operand).startsWith(QLatin1Char('-')))
        return Untellable(QStringLiteral("volba %1 programu %2").arg(Written(operand), interpreter));
    return Script(operand) && Arguments(words, at + 2);
}

// java runs the archive of "-jar", after options that only size its memory;
// any other form loads classes or agents from places not told here.
bool TLineReader::Java(const QList<TToken>& words, qsizetype at)
{
    const QString java = words.at(at).Text;
    static const QRegularExpression memory(QStringLiteral("^-X(mx|ms|ss)[0-9]+[kKmMgG]?$"));
    qsizetype i = at + 1;
    while (i < words.size() && !words.at(i).Expansion && memory.match(words.at(i).Text).hasMatch())
        ++i;
    if (i + 1 >= words.size() || words.at(i).Expansion || words.at(i).Text != QLatin1String("-jar"))
        return Untellable(QStringLiteral("program %1 bez volby -jar nebo s volbou %2, podle které může načíst další "
                                         "kód")
                              .arg(java, i < words.size() ? Written(words.at(i)) : QString()));
    return Script(words.at(i + 1)) && Arguments(words, i + 2);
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
    // the folder env enters for its program (-C): where the program's words name files, until it ends
    const TShellScriptState outside = m_state;
    bool envFolder = false;
    if (options == TWrapperOptions::Env) {
        QList<TEnvFolderOption> folders;
        qsizetype nullOption = -1;
        if (!EnvOptions(words, i, pathHere, folders, nullOption))
            return false;
        if (!folders.isEmpty()) {
            if (!EnvFolder(words, folders))
                return false;
            envFolder = true;
        }
        // then its variables: every word with "=" up to its program
        for (; i < words.size(); ++i) {
            const TToken& word = words.at(i);
            if (!PlainWord(word, QStringLiteral("příkazu")))
                return false;
            if (!word.Text.contains(QLatin1Char('=')))
                break;
            // env reads the word it gets, quotes removed: a word run by itself stands as it is
            const bool written = !m_literal && IsAssignment(word, m_line);
            if (!Assignment(word, pathHere, TAssigned::Env, written ? std::nullopt : std::optional(word.Text)))
                return false;
        }
        // env refuses these and runs nothing: no program's end to tell
        if (nullOption >= 0 && i < words.size())
            return Untellable(QStringLiteral("volba %1 programu %2 s příkazem, kterou env odmítne a nic nespustí")
                                  .arg(Written(words.at(nullOption)), wrapper));
        if (envFolder && i >= words.size())
            return Untellable(QStringLiteral("složka programu %1 bez příkazu, kterou env odmítne a nic nespustí")
                                  .arg(wrapper));
    }
    for (; options != TWrapperOptions::Env && i < words.size(); ++i) {
        const TToken& word = words.at(i);
        if (!PlainWord(word, QStringLiteral("příkazu")))
            return false;
        const QString& text = word.Text;
        if (text == QLatin1String("--")) {
            ++i;
            break;
        }
        if (options == TWrapperOptions::Xargs) {
            if (IsOneOf(text, {"-0", "-r", "-t", "-x", "--null", "--no-run-if-empty", "--verbose", "--exit"}))
                continue;
            if (text.size() >= 2 && text.at(0) == QLatin1Char('-') && QStringLiteral("nLsPdI").contains(text.at(1))) {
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
        // the words it reads, options too, go to its program: only one that runs nothing whatever they say
        if (i >= words.size())
            return Untellable(QStringLiteral("program xargs bez příkazu"));
        if (!PlainWord(words.at(i), QStringLiteral("příkazu")))
            return false;
    }
    // env runs nothing when it cannot enter its folder; nothing it does there stays
    const bool told = i >= words.size()
                      || Command(words, i, false, pathHere,
                                 options == TWrapperOptions::Xargs ? QStringLiteral("xargs") : QString());
    if (envFolder) {
        m_state.Folders = outside.Folders;
        m_state.StaleVariables = outside.StaleVariables;
    }
    return told;
}

// env's options from i on, as env reads them: short ones alone or together
// ("-iu NAME"), the operand of -u and -C in the word ("-uNAME",
// "--unset=NAME") or the next word, the long forms written out, up to the
// first word that is no option or after "--"; a "-" then empties the
// environment as -i does. i is left after them; folders: every -C in turn
// (env enters only the last); nullOption: the word of the last "-0" or
// "--null", -1 none.
bool TLineReader::EnvOptions(const QList<TToken>& words, qsizetype& i, bool& pathHere,
                             QList<TEnvFolderOption>& folders, qsizetype& nullOption)
{
    const QString env = words.at(i - 1).Text;
    const auto clearsEnvironment = [&] {
        m_environmentCleared = true; // the program gets env's variables alone
        m_commandEnvironment.clear();
        m_commandUnset.clear();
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
        if (!text.startsWith(QLatin1Char('-')) || text == QLatin1String("-"))
            break;
        const auto unsupported = [&] {
            return Untellable(QStringLiteral("volba %1 programu %2").arg(Written(word), env));
        };
        // the option that takes an operand, and where its operand starts in the word (at its end: the next word)
        QChar option;
        qsizetype letter = -1;
        qsizetype from = text.size();
        if (text.startsWith(QLatin1String("--"))) {
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? text : text.left(equals);
            if (equals < 0 && name == QLatin1String("--ignore-environment")) {
                clearsEnvironment();
                continue;
            }
            if (equals < 0 && name == QLatin1String("--null")) {
                nullOption = i;
                continue;
            }
            if (equals < 0 && name == QLatin1String("--debug"))
                continue;
            if (!IsOneOf(name, {"--unset", "--chdir"}))
                return unsupported();
            option = name == QLatin1String("--unset") ? QLatin1Char('u') : QLatin1Char('C');
            if (equals >= 0) {
                // written after "=", empty too
                if (option == QLatin1Char('C'))
                    folders.append({i, -1, i, equals + 1});
                else if (!EnvUnset(word, equals + 1, pathHere))
                    return false;
                continue;
            }
        } else {
            for (qsizetype at = 1; at < text.size() && option.isNull(); ++at) {
                const QChar c = text.at(at);
                if (c == QLatin1Char('u') || c == QLatin1Char('C')) {
                    option = c;
                    letter = at;
                    from = at + 1;
                } else if (c == QLatin1Char('i')) {
                    clearsEnvironment();
                } else if (c == QLatin1Char('0')) {
                    nullOption = i;
                } else if (c != QLatin1Char('v')) {
                    return unsupported();
                }
            }
            if (option.isNull())
                continue;
        }
        const qsizetype optionWord = i;
        qsizetype operand = i;
        if (from == text.size()) {
            if (++i >= words.size())
                return unsupported();
            if (!PlainWord(words.at(i), QStringLiteral("příkazu")))
                return false;
            operand = i;
            from = 0;
        }
        if (option == QLatin1Char('C'))
            folders.append({optionWord, letter, operand, from});
        else if (!EnvUnset(words.at(operand), from, pathHere))
            return false;
    }
    if (i < words.size() && !words.at(i).Expansion && !words.at(i).Pattern && !words.at(i).Tilde
        && words.at(i).Text == QLatin1String("-")) {
        clearsEnvironment();
        ++i;
    }
    return true;
}

// env -u NAME, the name from "from" in the word: the program gets no NAME.
// Removing a variable makes nothing load anything, whatever its name.
bool TLineReader::EnvUnset(const TToken& word, qsizetype from, bool& pathHere)
{
    const QString name = word.Text.mid(from);
    if (!Variable(name, word, false, true))
        return false;
    pathHere = pathHere || name == QLatin1String("PATH"); // env finds its program without PATH
    m_commandEnvironment.remove(name);
    if (!m_commandUnset.contains(name))
        m_commandUnset << name;
    return true;
}

// The folder env enters for its program (its last -C): judged as a cd's
// folder (env takes no "-P": it enters the folder as the system walks it);
// the program's words name files there. The menu enters it itself, by what
// it judged, so that a folder gone or closed by then is told as a start that
// failed, never env's end taken for the program's: the item's script by its
// own cd before env gets the folder, and a program run by itself starts in
// it, env's folders taken out of its words (the earlier ones too, which env
// would enter instead). In a shell's string, where the menu's cd is not,
// it cannot.
bool TLineReader::EnvFolder(const QList<TToken>& words, const QList<TEnvFolderOption>& folders)
{
    const TEnvFolderOption& last = folders.last();
    const TToken& word = words.at(last.Operand);
    const QString path = word.Text.mid(last.From);
    const QString option = m_line.mid(words.at(last.Word).Begin, word.End - words.at(last.Word).Begin);
    if (path.isEmpty())
        return Untellable(QStringLiteral("změna složky %1 programu env, kterou nelze předem určit").arg(option));
    if (m_inString)
        return Untellable(QStringLiteral("složka %1 programu env v řetězci shellu: do ní menu nevstoupí samo, a "
                                         "složku, která mezitím zmizela nebo se uzavřela, by tak nemohlo oznámit")
                              .arg(option));
    if (!NotStale(word, QStringLiteral("složce")))
        return false;
    const bool relative = !path.startsWith(QLatin1Char('/'));
    QString judgedFolder;
    const QString as = last.From > 0 ? path : Written(word);
    const std::optional<QString> entered = m_judge(
        {TShellWordUse::Folder, path, as, false, relative ? m_state.Folders : QStringList(), &judgedFolder, true});
    if (!entered)
        return false;
    if (m_literal) {
        for (const TEnvFolderOption& taken : folders) {
            const TToken& optionWord = words.at(taken.Word);
            if (taken.Operand != taken.Word)
                m_replaced.append({words.at(taken.Operand).Begin, words.at(taken.Operand).End, QString()});
            // what was bundled before it stays env's ("-iC": "-i")
            m_replaced.append({optionWord.Begin, optionWord.End,
                               taken.Letter > 1 ? ShellQuote(optionWord.Text.left(taken.Letter)) : QString()});
        }
    } else if (*entered != as) {
        m_replaced.append({word.Begin, word.End, word.Text.left(last.From) + *entered});
    }
    const QString before = m_state.Folders.value(0);
    m_state.Folders = {!judgedFolder.isEmpty()           ? judgedFolder
                       : !relative || before.isEmpty() ? path
                                                       : before + QLatin1Char('/') + path};
    VariablesGoStale(m_state);
    return true;
}

// The script a shell or an interpreter reads, judged as the file it is.
bool TLineReader::Script(const TToken& operand)
{
    if (!PlainWord(operand, QStringLiteral("názvu skriptu")))
        return false;
    return Judge(operand, TShellWordUse::Script);
}

// A cd to a folder the line writes is followed: the judge judges the folder
// it leads to and gives what the shell enters it by, with "-P" (the folder
// judged, whatever a link on the way), and later relative words are judged
// there and where the script was before, since the cd may fail. Logically,
// the shell drops ".." by the text of its folder's name (PWD), while the
// system goes up from a link's target: a logical cd is followed through
// ".." only where the ".." come first and that name is the physical path
// (State.Physical), or in an absolute path; a physical one always. The
// shell names its folder by its physical path after a "cd -P", and so
// after every cd written as the judge gave it (a later ".." goes up from
// the folder entered, a link's target); after a logical cd left as
// written, by the text, a link's name. A folder
// named by a value known before the line runs is followed to that value. A
// cd in a shell of its own (a pipeline's) enters nothing anything after it
// runs in: it is left as it is. A cd the reader cannot follow (pushd, popd,
// "cd -", a cd home without a folder, a value not known, a pattern, an
// option not known here, one that runs or not by how an earlier command
// ended and leads elsewhere than where the script is otherwise) leaves the
// folder the line runs in untold: the line is not tellable.
bool TLineReader::ChangeFolder(const QList<TToken>& words, qsizetype at)
{
    if (m_ownShell)
        return true;
    const QString name = words.at(at).Text;
    const auto notFollowed = [&] {
        return Untellable(QStringLiteral("změna složky %1, kterou nelze předem určit")
                              .arg(m_line.mid(words.at(at).Begin, words.back().End - words.at(at).Begin)));
    };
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
            return notFollowed();
        physical = text.back() == QLatin1Char('P'); // the last one counts
    }
    if (IsOneOf(name, {"pushd", "popd"}) || i + 1 != words.size())
        return notFollowed();
    const TToken& operand = words.at(i);
    if (!NotStale(operand, QStringLiteral("složce")))
        return false;
    if (operand.Pattern)
        return notFollowed();
    const TValue value = ValueOf(operand, false);
    const QString& path = value.Text;
    const bool relative = !path.startsWith(QLatin1Char('/'));
    // ".." only before any name: a name may be a link the text goes back through
    bool named = false;
    bool upAfterName = false;
    bool up = false;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            up = true;
            upAfterName = upAfterName || named;
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            named = true;
        }
    }
    if (!value.Known || value.Special || value.Split || path.isEmpty() || path == QLatin1String("-")
        || (!physical && (upAfterName || (up && relative && !m_state.Physical))))
        return notFollowed();
    VariablesGoStale(m_state);
    const QStringList before = m_state.Folders.isEmpty() ? QStringList{QString()} : m_state.Folders;
    QString judgedFolder;
    const std::optional<QString> entered = m_judge(
        {TShellWordUse::Folder, path, Written(operand), false, relative ? m_state.Folders : QStringList(),
         &judgedFolder});
    if (!entered)
        return false;
    const bool asJudged = *entered != Written(operand);
    if (asJudged)
        m_replaced.append({words.at(at + 1).Begin, operand.End, QStringLiteral("-P -- ") + *entered});
    QStringList folders;
    if (!judgedFolder.isEmpty())
        folders << judgedFolder;
    else
        for (const QString& folder : before)
            folders << (!relative || folder.isEmpty() ? path : folder + QLatin1Char('/') + path);
    folders += before;
    folders.removeDuplicates();
    constexpr qsizetype mostFolders = 8;
    if (folders.size() > mostFolders)
        return notFollowed();
    if (m_cdDepends && folders.first() != m_notRunFolder)
        return Untellable(QStringLiteral("změna složky %1, která proběhne jen podle toho, jak skončil příkaz před "
                                         "ní, takže nelze předem určit, ve které složce řádek pokračuje")
                              .arg(m_line.mid(words.at(at).Begin, words.back().End - words.at(at).Begin)));
    m_state.Folders = folders;
    // the shell names its folder by the text of a logical cd as written, which may go through a link (".."
    // alone does not); one entered as judged is a "cd -P", named by the folder's physical path
    const bool physicalName = physical || asJudged || (m_state.Physical && relative && !named);
    m_state.Physical = physicalName && (m_state.Physical || !m_cdDepends);
    m_followed = true;
    return true;
}

// What a shell at "at" runs: the string of "-c" read as a line of its own
// in that shell's grammar, or the script it reads; the words after it are
// its "$0", "$1", ...
bool TLineReader::Shell(const TRunner& runner, const QList<TToken>& words, qsizetype at, bool pathHere)
{
    const QString shell = words.at(at).Text;
    const TGrammar grammar = IsOneOf(QLatin1String(runner.Name), {"bash", "rbash"}) ? TGrammar::Bash : TGrammar::Sh;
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
    // the words after the string are its "$0", "$1", ...
    std::optional<QStringList> parameters = Values(words, i + 1);
    if (!parameters)
        return false;
    // the other shell starts where this one is, with the variables exported and given to it
    TShellScriptState inner = m_state;
    inner.PathChanged = inner.PathChanged || pathHere || m_environmentCleared;
    inner.NoEnvironment = m_state.NoEnvironment || m_environmentCleared;
    inner.Values.clear();
    for (auto value = m_state.Values.cbegin(); value != m_state.Values.cend(); ++value) {
        if (!m_environmentCleared && IsExported(value.key()))
            inner.Values.insert(value.key(), value.value());
        else if (!inner.Unset.contains(value.key()))
            inner.Unset << value.key(); // set here only: not in the other shell's environment
    }
    for (const QString& name : m_commandUnset) {
        inner.Values.remove(name);
        if (!inner.Unset.contains(name))
            inner.Unset << name;
    }
    for (auto value = m_commandEnvironment.cbegin(); value != m_commandEnvironment.cend(); ++value)
        inner.Values.insert(value.key(), value.value());
    inner.Exported = inner.Values.keys();
    inner.Readonly.clear();
    inner.AllExport = false;
    inner.Zero = parameters->isEmpty() ? std::nullopt : std::optional<QString>(parameters->takeFirst());
    inner.Positional = *parameters;
    const std::optional<QString> rewritten
        = TLineReader(operand.Text, inner, m_judge, grammar, TRead::String).Rewrite(&m_why);
    if (!rewritten)
        return false;
    if (*rewritten != operand.Text)
        m_replaced.append({operand.Begin, operand.End, ShellQuote(*rewritten)});
    return true;
}

// The words of a line made of words the shell takes whole: quoted ('...'),
// escaped with a backslash or plain, between blanks.
QStringList WordsOfQuotedLine(const QString& line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? line.size() : end;
            word += line.mid(i + 1, stop - i - 1);
            i = stop;
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            word += line.at(++i);
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The file a path leads to through all its links, in full; empty when
// it leads nowhere.
QString LinkTarget(const QString& file)
{
    if (file.isEmpty())
        return QString();
    char* real = ::realpath(QFile::encodeName(file).constData(), nullptr);
    if (!real)
        return QString();
    const QString target = QFile::decodeName(real);
    std::free(real);
    return target;
}

// The folders programs are kept in: where a runner may have another name.
QStringList ProgramFolders(const QString& target)
{
    QStringList folders{QFileInfo(target).path()};
    folders << QFile::decodeName(platform::JudgedPathValue()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin", "/sbin",
                               "/usr/lib", "/lib", "/usr/lib64", "/lib64"})
        folders << QLatin1String(folder);
    // the loader's own folders, one an architecture
    for (const char* parent : {"/usr/lib", "/lib"})
        for (const QString& name : QDir(QLatin1String(parent)).entryList({QStringLiteral("*-linux-*")}, QDir::Dirs))
            folders << QLatin1String(parent) + QLatin1Char('/') + name;
    folders.removeDuplicates();
    return folders;
}

// The runner the file is by another of its names (a hard link) in the
// folders programs are kept in; nullptr when it has no other name or none
// of them is a runner's.
const TRunner* RunnerOfHardLink(const QString& target)
{
    struct stat file {};
    if (::stat(QFile::encodeName(target).constData(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink < 2)
        return nullptr;
    for (const QString& folder : ProgramFolders(target)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0)
            continue;
        QList<QByteArray> names;
        if (::fstat(fd, &st) == 0 && st.st_dev == file.st_dev)
            platform::ListEntriesAt(fd, names);
        const TRunner* found = nullptr;
        for (const QByteArray& name : names) {
            const TRunner* runner = RunnerOf(QFile::decodeName(name));
            struct stat other {};
            // the entry itself: a symbolic link beside the file is no other name of it
            if (runner && ::fstatat(fd, name.constData(), &other, AT_SYMLINK_NOFOLLOW) == 0
                && other.st_dev == file.st_dev && other.st_ino == file.st_ino) {
                found = runner;
                break;
            }
        }
        ::close(fd);
        if (found)
            return found;
    }
    return nullptr;
}

// The runner the file a program's links lead to is (LinkTarget), by its
// name or by another of its names; nullptr for none or no file.
const TRunner* RunnerOfTarget(const QString& target)
{
    if (target.isEmpty())
        return nullptr;
    const TRunner* runner = RunnerOf(target);
    return runner ? runner : RunnerOfHardLink(target);
}

} // namespace

const TRunner* RunnerOfProgram(const QString& name, const QString& file)
{
    static const TRunner unmodelled{"", TRunnerKind::Unmodelled};
    const QString target = LinkTarget(file);
    if (CompilesOnlyByItsName(name, target))
        return nullptr;
    const TRunner* byName = RunnerOf(name);
    const TRunner* byTarget = RunnerOfTarget(target);
    if (byName && byTarget && byName->Kind != byTarget->Kind)
        return &unmodelled;
    return byName ? byName : byTarget;
}

bool RunsNothingProgram(const QString& name, const QString& file)
{
    if (!RunsNothing(name))
        return false;
    const QString target = LinkTarget(file);
    return target.isEmpty() || (RunsNothing(target) && !RunnerOfTarget(target));
}

std::optional<QString> RewriteShellLine(const QString& line, TShellScriptState& state, const TShellWordJudge& judge,
                                        QString* untellable)
{
    if (untellable)
        untellable->clear();
    return TLineReader(line, state, judge, TGrammar::Sh).Rewrite(untellable);
}

std::optional<QStringList> ReadProgramWords(const QStringList& words, TShellScriptState& state,
                                            const TShellWordJudge& judge, QString* untellable)
{
    if (untellable)
        untellable->clear();
    QStringList quoted;
    for (const QString& word : words)
        quoted << ShellQuote(word);
    const QString line = quoted.join(QLatin1Char(' '));
    const std::optional<QString> rewritten
        = TLineReader(line, state, judge, TGrammar::Sh, TLineReader::TRead::Words).Rewrite(untellable);
    if (!rewritten)
        return std::nullopt;
    // each word stands whole, quoted, and so does each text put in place of one
    return WordsOfQuotedLine(*rewritten);
}

void EnterJudgesFolder(TShellScriptState& state)
{
    VariablesGoStale(state);
    state.Folders.clear();
    state.Physical = true;
}

QString ShellQuote(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace ui
