// Reading a shell line far enough to tell every program it runs.
#include "ui/RaShellLine.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Marks every word that runs something with its use and text as the shell
// passes it; "zakazano" is refused.
std::optional<QString> MarkingJudge(const TShellCommandWord& word, QStringList& judged)
{
    judged << word.Text;
    if (word.Text == QLatin1String("zakazano"))
        return std::nullopt;
    return QStringLiteral("<%1:%2>").arg(word.Use == TShellWordUse::Script ? QStringLiteral("S") : QStringLiteral("P"),
                                         word.Text);
}

} // namespace

// The lines of a script in turn; the last one is checked: rewritten with
// every word that runs something marked, or not tellable for the reason.
TEST(ShellLineTest, EveryWordThatRunsSomethingIsFoundOrTheLineIsNotTellable)
{
    struct Row {
        QStringList lines;
        const char* rewritten; // nullptr: not tellable
        const char* reason;    // a part of why it is not tellable
    } rows[] = {
        // the forms a member's program slipped through as
        {{"./nastroj a"}, "<P:./nastroj> a", nullptr},
        {{"\"./nastroj\" a"}, "<P:./nastroj> a", nullptr},
        {{"'./nastroj' x"}, "<P:./nastroj> x", nullptr},
        {{"./nastroj;"}, "<P:./nastroj>;", nullptr},
        {{"./\"nastroj\""}, "<P:./nastroj>", nullptr},
        {{"./nas\\ troj"}, "<P:./nas troj>", nullptr},
        {{"VAR=1 ./nastroj"}, "VAR=1 <P:./nastroj>", nullptr},
        {{"exec ./nastroj"}, "exec <P:./nastroj>", nullptr},
        {{"true; ./nastroj"}, "true; <P:./nastroj>", nullptr},
        {{"true | ./nastroj"}, "true | <P:./nastroj>", nullptr},
        {{"a && b || c & d"}, "<P:a> && <P:b> || <P:c> & <P:d>", nullptr},
        {{"! ./x"}, "! <P:./x>", nullptr},
        // redirections, comments and quoted operators are no commands
        {{"echo a > out 2>&1; cat <in"}, "echo a > out 2>&1; <P:cat> <in", nullptr},
        {{">out 2>err ./x"}, ">out 2>err <P:./x>", nullptr},
        {{"./x a#b # ; ./y"}, "<P:./x> a#b # ; ./y", nullptr},
        {{"echo 'a;b' \"c|d\" e\\;f"}, "echo 'a;b' \"c|d\" e\\;f", nullptr},
        {{"echo $HOME \"$1\" ${X:-a} * ~"}, "echo $HOME \"$1\" ${X:-a} * ~", nullptr},
        {{"[ -e x ] && ./y"}, "[ -e x ] && <P:./y>", nullptr},
        // builtins, and what runs after exec and command
        {{"command -v cat"}, "command -v cat", nullptr},
        {{"command cat x"}, "command <P:cat> x", nullptr},
        {{"command echo x"}, "command echo x", nullptr},
        {{"exec echo x"}, "exec <P:echo> x", nullptr},
        {{"exec >log"}, "exec >log", nullptr},
        // wrappers run their operand, by name or path
        {{"env -i A=1 ./x"}, "<P:env> -i A=1 <P:./x>", nullptr},
        {{"env echo hi"}, "<P:env> <P:echo> hi", nullptr},
        {{"/usr/bin/env -- ./x"}, "<P:/usr/bin/env> -- <P:./x>", nullptr},
        {{"nohup ./x &"}, "<P:nohup> <P:./x> &", nullptr},
        {{"nice -n 5 setsid ./x"}, "<P:nice> -n 5 <P:setsid> <P:./x>", nullptr},
        {{"nice -5 ./x"}, "<P:nice> -5 <P:./x>", nullptr},
        {{"timeout 10 time ./x"}, "<P:timeout> 10 <P:time> <P:./x>", nullptr},
        {{"ls | xargs ./x"}, "<P:ls> | <P:xargs> <P:./x>", nullptr},
        // shells: the string of -c as a line of its own, a script they read
        {{"sh -c './x a; cat b' jmeno"}, "<P:sh> -c '<P:./x> a; <P:cat> b' jmeno", nullptr},
        {{"bash -ec \"./x 'a b'\""}, "<P:bash> -ec '<P:./x> '\\''a b'\\'''", nullptr},
        {{"sh -c 'echo hi'"}, "<P:sh> -c 'echo hi'", nullptr},
        {{"sh skript.sh a"}, "<P:sh> <S:skript.sh> a", nullptr},
        {{"env sh -c ./x"}, "<P:env> <P:sh> -c '<P:./x>'", nullptr},
        // what earlier lines did
        {{"cd /tmp", "/abs/x; cat y"}, "<P:/abs/x>; <P:cat> y", nullptr},
        {{"python3 ./nastroj.py a"}, "<P:python3> <S:./nastroj.py> a", nullptr},
        {{"/usr/bin/perl5.36.0 x.pl"}, "<P:/usr/bin/perl5.36.0> <S:x.pl>", nullptr},
        {{"ls | awk '{print $1}'"}, "<P:ls> | <P:awk> '{print $1}'", nullptr},
        {{"find . -name x"}, "<P:find> . -name x", nullptr},
        {{"shred x; sudoku"}, "<P:shred> x; <P:sudoku>", nullptr},
        {{"sh -c 'cd /'", "./x"}, "<P:./x>", nullptr},
        {{"PATH=/x", "echo hi"}, "echo hi", nullptr},
        {{"export A=1", "cat x"}, "<P:cat> x", nullptr},

        // what the shell decides only while it runs
        {{"\"$PWD\"/nastroj"}, nullptr, "proměnná v názvu programu \"$PWD\"/nastroj"},
        {{"$X a"}, nullptr, "proměnná"},
        {{"${X}"}, nullptr, "proměnná"},
        {{"./*"}, nullptr, "vzor"},
        {{"./{a,b}"}, nullptr, "vzor"},
        {{"~/x"}, nullptr, "vlnovka"},
        {{"echo $(./x)"}, nullptr, "$( )"},
        {{"X=$(./x) true"}, nullptr, "$( )"},
        {{"echo \"`./x`\""}, nullptr, "` `"},
        {{"(./x)"}, nullptr, "závorkách"},
        {{"f() { ./x; }"}, nullptr, "závorkách"},
        {{"{ ./x; }"}, nullptr, "složený příkaz shellu ({)"},
        {{"if true; then ./x; fi"}, nullptr, "složený příkaz shellu (if)"},
        {{"true; while ./x; do :; done"}, nullptr, "složený příkaz shellu (while)"},
        {{"eval ./x"}, nullptr, "příkaz eval"},
        {{". ./x"}, nullptr, "příkaz ."},
        {{"trap ./x EXIT"}, nullptr, "příkaz trap"},
        {{"cd . && ./nastroj"}, nullptr, "relativní cesta ./nastroj po změně složky"},
        {{"cd /tmp", "bin/x"}, nullptr, "po změně složky"},
        {{"pushd /tmp; sh skript"}, nullptr, "po změně složky"},
        {{"sh -c 'cd /; ./x'"}, nullptr, "po změně složky"},
        {{"PATH=.:$PATH cat"}, nullptr, "PATH"},
        {{"PATH=/x", "cat"}, nullptr, "PATH"},
        {{"export PATH=.", "true; cat"}, nullptr, "PATH"},
        {{"read PATH; cat"}, nullptr, "PATH"},
        {{"env PATH=. cat"}, nullptr, "PATH"},
        {{"PATH=. sh -c cat"}, nullptr, "PATH"},
        {{"env -u A ./x"}, nullptr, "volba -u programu env"},
        {{"nice --adjustment=1 ./x"}, nullptr, "volba --adjustment=1 programu nice"},
        {{"timeout -s KILL 5 ./x"}, nullptr, "volba -s programu timeout"},
        {{"exec -a jmeno ./x"}, nullptr, "volba -a příkazu exec"},
        {{"command -p cat"}, nullptr, "volba -p příkazu command"},
        {{"cat x | sh"}, nullptr, "by četl příkazy ze vstupu"},
        {{"bash -s"}, nullptr, "volba -s shellu bash"},
        {{"bash --norc -c ./x"}, nullptr, "volba --norc shellu bash"},
        {{"sh -c \"$X\""}, nullptr, "proměnná v příkazu shellu"},
        {{"cat <<KONEC"}, nullptr, "<<"},
        {{"echo 'a"}, nullptr, "uvozovky"},
        {{"echo a \\"}, nullptr, "zpětné lomítko"},
        {{"echo >"}, nullptr, "přesměrování bez cíle"},
        {{"python3 -c 'import x'"}, nullptr, "volba -c programu python3"},
        {{"cat x | perl"}, nullptr, "program perl by četl příkazy ze vstupu"},
        {{"gawk -f ./x.awk data"}, nullptr, "program gawk s volbou -f"},
        {{"awk -f./x.awk data"}, nullptr, "program awk s volbou -f./x.awk"},
        {{"find . -exec ./x {} ;"}, nullptr, "program find s volbou -exec"},
        {{"xterm -e ./x"}, nullptr, "program xterm s volbou -e"},
        {{"sudo ./x"}, nullptr, "program sudo spouští jiný program"},
        {{"flock /tmp/z ./x"}, nullptr, "program flock spouští jiný program"},
        {{"env su -c ./x"}, nullptr, "program su spouští jiný program"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines.join(QLatin1String(" // ")).toStdString());
        TShellScriptState state;
        QStringList judged;
        const TShellWordJudge judge = [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); };
        QString why;
        for (qsizetype i = 0; i + 1 < row.lines.size(); ++i)
            ASSERT_TRUE(RewriteShellLine(row.lines.at(i), state, judge, &why)) << why.toStdString();
        const std::optional<QString> rewritten = RewriteShellLine(row.lines.last(), state, judge, &why);
        if (row.rewritten) {
            ASSERT_TRUE(rewritten) << why.toStdString();
            EXPECT_EQ(*rewritten, QString::fromUtf8(row.rewritten));
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_FALSE(rewritten) << rewritten->toStdString();
            EXPECT_TRUE(why.contains(QString::fromUtf8(row.reason))) << why.toStdString();
        }
    }
}

// A word the judge refuses stops the line there, with no reason of the
// line's own: the judge keeps why.
TEST(ShellLineTest, AWordTheJudgeRefusesStopsTheLine)
{
    TShellScriptState state;
    QStringList judged;
    QString why = QStringLiteral("before");
    EXPECT_FALSE(RewriteShellLine(QStringLiteral("./a; zakazano x; ./b"), state,
                                  [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); }, &why));
    EXPECT_EQ(judged, (QStringList{QStringLiteral("./a"), QStringLiteral("zakazano")}));
    EXPECT_TRUE(why.isEmpty());
}
