// Reading a shell line far enough to tell every program it runs.
#include "support/EnvGuard.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"
#include "ui/RaShellLine.h"

#include <QDir>
#include <QFileInfo>

#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ui;

namespace {

// Marks every word handed to the judge with its use and its value as the
// shell passes it ("A*" a pattern, "W" a file written, "R" one read, "F" a
// folder a cd enters; an option, and the folder "doslova", are given back
// as written) and, after a cd followed, "@" and the folders it may be in
// ("" the judge's own); "zakazano" is refused.
std::optional<QString> MarkingJudge(const TShellCommandWord& word, QStringList& judged)
{
    judged << word.Text;
    if (word.Text == QLatin1String("zakazano"))
        return std::nullopt;
    if ((word.Use == TShellWordUse::Argument && word.Text.startsWith(QLatin1Char('-')))
        || (word.Use == TShellWordUse::Folder && word.Text == QLatin1String("doslova")))
        return word.Written;
    const char* use = word.Use == TShellWordUse::Script ? "S"
                      : word.Use == TShellWordUse::Folder  ? "F"
                      : word.Use == TShellWordUse::Program ? "P"
                      : word.Use == TShellWordUse::Output  ? "W"
                      : word.Use == TShellWordUse::Input   ? "R"
                      : word.Pattern                       ? "A*"
                                                           : "A";
    const QString folders = word.Folders.isEmpty() ? QString() : QLatin1Char('@') + word.Folders.join(QLatin1Char('|'));
    return QStringLiteral("<%1:%2%3>").arg(QLatin1String(use), word.Text, folders);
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
        {{"./nastroj a"}, "<P:./nastroj> <A:a>", nullptr},
        {{"\"./nastroj\" a"}, "<P:./nastroj> <A:a>", nullptr},
        {{"'./nastroj' x"}, "<P:./nastroj> <A:x>", nullptr},
        {{"./nastroj;"}, "<P:./nastroj>;", nullptr},
        {{"./\"nastroj\""}, "<P:./nastroj>", nullptr},
        {{"./nas\\ troj"}, "<P:./nas troj>", nullptr},
        {{"VAR=1 ./nastroj"}, "VAR=<A:1> <P:./nastroj>", nullptr},
        {{"exec ./nastroj"}, "exec <P:./nastroj>", nullptr},
        {{"true; ./nastroj"}, "true; <P:./nastroj>", nullptr},
        {{"true | ./nastroj"}, "true | <P:./nastroj>", nullptr},
        {{"a && b || c & d"}, "<P:a> && <P:b> || <P:c> & <P:d>", nullptr},
        {{"! ./x"}, "! <P:./x>", nullptr},
        // redirections, comments and quoted operators are no commands
        {{"echo a > out 2>&1; cat <in"}, "echo a > <W:out> 2>&1; <P:cat> <<R:in>", nullptr},
        {{">out 2>err ./x"}, "><W:out> 2><W:err> <P:./x>", nullptr},
        {{"./x a#b # ; ./y"}, "<P:./x> <A:a#b> # ; ./y", nullptr},
        {{"echo 'a;b' \"c|d\" e\\;f"}, "echo 'a;b' \"c|d\" e\\;f", nullptr},
        {{"echo $HOME \"$1\" * ~ $? $#"}, "echo $HOME \"$1\" * ~ $? $#", nullptr},
        {{"[ -e x ] && ./y"}, "[ -e x ] && <P:./y>", nullptr},
        // builtins, and what runs after exec and command
        {{"command -v cat"}, "command -v cat", nullptr},
        {{"command cat x"}, "command <P:cat> <A:x>", nullptr},
        {{"command echo x"}, "command echo x", nullptr},
        {{"exec echo x"}, "exec <P:echo> <A:x>", nullptr},
        {{"exec >log"}, "exec ><W:log>", nullptr},
        // wrappers run their operand, by name or path
        {{"env -i A=1 ./x"}, "<P:env> -i A=<A:1> <P:./x>", nullptr},
        {{"env echo hi"}, "<P:env> <P:echo> <A:hi>", nullptr},
        {{"/usr/bin/env -- ./x"}, "<P:/usr/bin/env> -- <P:./x>", nullptr},
        {{"nohup ./x &"}, "<P:nohup> <P:./x> &", nullptr},
        {{"nice -n 5 setsid ./x"}, "<P:nice> -n 5 <P:setsid> <P:./x>", nullptr},
        {{"nice -5 ./x"}, "<P:nice> -5 <P:./x>", nullptr},
        {{"timeout 10 time ./x"}, "<P:timeout> 10 <P:time> <P:./x>", nullptr},
        {{"ls | xargs rm"}, "<P:ls> | <P:xargs> <P:rm>", nullptr},
        // shells: the string of -c as a line of its own, a script they read
        {{"sh -c './x a; cat b' jmeno"}, "<P:sh> -c '<P:./x> <A:a>; <P:cat> <A:b>' <A:jmeno>", nullptr},
        {{"bash -ec \"./x 'a b'\""}, "<P:bash> -ec '<P:./x> <A:a b>'", nullptr},
        {{"sh -c 'echo hi'"}, "<P:sh> -c 'echo hi'", nullptr},
        {{"sh skript.sh a"}, "<P:sh> <S:skript.sh> <A:a>", nullptr},
        {{"env sh -c ./x"}, "<P:env> <P:sh> -c '<P:./x>'", nullptr},
        // what earlier lines did
        {{"cd /tmp", "/abs/x; cat y"}, "<P:/abs/x>; <P:cat> <A:y@/tmp|>", nullptr},
        {{"python3 ./nastroj.py a"}, "<P:python3> <S:./nastroj.py> <A:a>", nullptr},
        {{"/usr/bin/perl5.36.0 x.pl"}, "<P:/usr/bin/perl5.36.0> <S:x.pl>", nullptr},
        {{"ls | awk '{print $1}'"}, "<P:ls> | <P:awk> '{print $1}'", nullptr},
        {{"find . -name x"}, "<P:find> <A:.> -name <A:x>", nullptr},
        {{"shred x; sudoku"}, "<P:shred> <A:x>; <P:sudoku>", nullptr},
        {{"sh -c 'cd /'", "./x"}, "<P:./x>", nullptr},
        {{"PATH=/x", "echo hi"}, "echo hi", nullptr},
        {{"export A=1", "cat x"}, "<P:cat> <A:x>", nullptr},

        // every word handed to a program names what the judge sees, the value of a variable too
        {{"xdg-open ./nastroj"}, "<P:xdg-open> <A:./nastroj>", nullptr},
        {{"libreoffice \"Dopis pro rodinu.odt\" -p"}, "<P:libreoffice> <A:Dopis pro rodinu.odt> -p", nullptr},
        {{"\"/opt/moje programy/nastroj\" a"}, "<P:/opt/moje programy/nastroj> <A:a>", nullptr},
        {{"xdg-open ./*.odt './*'"}, "<P:xdg-open> <A*:./*.odt> <A:./*>", nullptr},
        {{"X=./nastroj; xdg-open \"$X\""}, "X=<A:./nastroj>; <P:xdg-open> <A:./nastroj>", nullptr},
        {{"export X=./nastroj"}, "export X=<A:./nastroj>", nullptr},
        {{"set -e -- ./nastroj; xdg-open \"$1\""}, "set -e -- <A:./nastroj>; <P:xdg-open> <A:./nastroj>", nullptr},
        {{"sh -c 'xdg-open \"$1\"' jmeno ./nastroj"},
         "<P:sh> -c '<P:xdg-open> <A:./nastroj>' <A:jmeno> <A:./nastroj>", nullptr},
        {{"xdg-open \"$HOME\"/dopis.odt ~/dopis.odt"},
         "<P:xdg-open> <A:/domov/spravce/dopis.odt> <A:/domov/spravce/dopis.odt>", nullptr},
        {{"printf '%s' ./nastroj > out; cat < ./nastroj"}, "printf '%s' ./nastroj > <W:out>; <P:cat> < <R:./nastroj>",
         nullptr},
        {{"xdg-open ./{a,b}"}, "<P:xdg-open> <A:./{a,b}>", nullptr}, // dash has no braces
        // "~" after "=" or ":" is a home only in an assignment
        {{"D=~/dopisy:~/x xdg-open a:~/x"},
         "D=<A:/domov/spravce/dopisy:/domov/spravce/x> <P:xdg-open> <A:a:~/x>", nullptr},
        // what ordinary items keep doing
        {{"LANG=C ./vlastni"}, "LANG=<A:C> <P:./vlastni>", nullptr},
        {{"MOJE=1 LC_ALL=cs_CZ.UTF-8 TZ=UTC env DISPLAY=:0 ./vlastni"},
         "MOJE=<A:1> LC_ALL=<A:cs_CZ.UTF-8> TZ=<A:UTC> <P:env> DISPLAY=<A::0> <P:./vlastni>", nullptr},
        {{"timeout 60 bash -c './export && ./tisk dopis.odt'"},
         "<P:timeout> 60 <P:bash> -c '<P:./export> && <P:./tisk> <A:dopis.odt>'", nullptr},
        {{"./spust.sh; sh ./spust.sh"}, "<P:./spust.sh>; <P:sh> <S:./spust.sh>", nullptr},
        {{"read -r -p 'Enter' odpoved; [ -e x ] && echo ok"}, "read -r -p 'Enter' odpoved; [ -e x ] && echo ok",
         nullptr},
        {{"ls | xargs -0 -n 1 rm -f"}, "<P:ls> | <P:xargs> -0 -n 1 <P:rm> -f", nullptr},
        {{"find Data -name '*.tmp' -exec rm {} +"}, "<P:find> <A:Data> -name <A:*.tmp> -exec <P:rm> <A:{}> <A:+>",
         nullptr},
        {{"bash -c './x & wait $!; declare -r A=1; local b; test -e x'"},
         "<P:bash> -c '<P:./x> & wait $!; declare -r A=<A:1>; local b; test -e x'", nullptr},
        // a builtin of bash alone is a program to dash, one of dash alone a program to bash
        {{"declare x=1"}, "<P:declare> <A:x=1>", nullptr},
        {{"typeset -x a; mapfile a"}, "<P:typeset> -x <A:a>; <P:mapfile> <A:a>", nullptr},
        {{"pushd /tmp; sh skript"}, "<P:pushd> <A:/tmp>; <P:sh> <S:skript>", nullptr},
        {{"bash -c 'chdir /tmp'"}, "<P:bash> -c '<P:chdir> <A:/tmp>'", nullptr},
        // a cd to a folder the line writes is followed: a relative word is judged where
        // it leads and where the script was (the cd may fail); ".." only physically
        {{"cd /srv/x && tar xf archiv.tar"}, "cd -P -- <F:/srv/x> && <P:tar> <A:xf@/srv/x|> <A:archiv.tar@/srv/x|>",
         nullptr},
        {{"cd Data", "./vlastni a"}, "<P:./vlastni@Data|> <A:a@Data|>", nullptr},
        {{"cd . && ./nastroj"}, "cd -P -- <F:.> && <P:./nastroj@.|>", nullptr},
        {{"cd Data; chdir Archiv; cat x"},
         "cd -P -- <F:Data>; chdir -P -- <F:Archiv@Data|>; <P:cat> <A:x@Data/Archiv|Archiv|Data|>", nullptr},
        {{"cd /a", "cd b; xdg-open *.odt"}, "cd -P -- <F:b@/a|>; <P:xdg-open> <A*:*.odt@/a/b|b|/a|>", nullptr},
        {{"cd -P .. && cat x /etc/y"}, "cd -P -- <F:..> && <P:cat> <A:x@..|> <A:/etc/y>", nullptr},
        {{"cd -L -P -- ../x; sh s"}, "cd -P -- <F:../x>; <P:sh> <S:s@../x|>", nullptr},
        {{"sh -c 'cd /; ./x'"}, "<P:sh> -c 'cd -P -- <F:/>; <P:./x@/|>'", nullptr},
        {{"sh -c 'cd /tmp'", "cat y"}, "<P:cat> <A:y>", nullptr},
        // a folder by its value known before the line runs
        {{"cd \"$HOME\"/x && cat y"}, "cd -P -- <F:/domov/spravce/x> && <P:cat> <A:y@/domov/spravce/x|>", nullptr},
        {{"X=/opt/x; cd /tmp; cat \"$X\""}, "X=<A:/opt/x>; cd -P -- <F:/tmp>; <P:cat> <A:/opt/x>", nullptr},
        {{"cd /tmp; X=./x; cat \"$X\""}, "cd -P -- <F:/tmp>; X=<A:./x@/tmp|>; <P:cat> <A:./x@/tmp|>", nullptr},
        // "! !": dash runs nothing, bash the program
        {{"bash -c '! ! ./nastroj'"}, "<P:bash> -c '! ! <P:./nastroj>'", nullptr},
        // a cd in a pipeline of several commands or in the background changes nothing after it
        {{"cd Skripty | /bin/true; cd C; kde"}, "cd Skripty | <P:/bin/true>; cd -P -- <F:C>; <P:kde>", nullptr},
        {{"cd Skripty | /bin/true", "./x"}, "<P:./x>", nullptr},
        {{"true | cd /tmp && ./x"}, "true | cd /tmp && <P:./x>", nullptr},
        {{"cd /tmp | ./x"}, "cd /tmp | <P:./x>", nullptr},
        {{"cd Skripty & ./x"}, "cd -P -- <F:Skripty> & <P:./x>", nullptr},
        {{"cd Data && ./a & ./b"}, "cd -P -- <F:Data> && <P:./a@Data|> & <P:./b>", nullptr},
        {{"export X=/tmp | true; sh -c 'cat \"$X\"'"}, "export X=<A:/tmp> | true; <P:sh> -c '<P:cat> <A:>'",
         nullptr},
        // bash's "&>" and "&>>" are redirections of the command, which runs where it is, "|&" a pipe; dash runs
        // the command before "&" in the background and refuses "|&"
        {{"bash -c 'cd X &>f; cat a > o'"}, "<P:bash> -c 'cd -P -- <F:X> &><W:f>; <P:cat> <A:a@X|> > <W:o@X|>'",
         nullptr},
        {{"bash -c 'cd X &>>f && ./y'"}, "<P:bash> -c 'cd -P -- <F:X> &>><W:f> && <P:./y@X|>'", nullptr},
        {{"bash -c 'true |& cd X; ./y'"}, "<P:bash> -c 'true |& cd X; <P:./y>'", nullptr},
        {{"bash -c './a |& ./b 2>&1 | ./c'"}, "<P:bash> -c '<P:./a> |& <P:./b> 2>&1 | <P:./c>'", nullptr},
        {{"cd X &>f; cat a > o"}, "cd -P -- <F:X> &><W:f>; <P:cat> <A:a> > <W:o>", nullptr},
        {{"sh -c 'cd X &>>f && ./y'"}, "<P:sh> -c 'cd -P -- <F:X> &>><W:f> && <P:./y>'", nullptr},
        {{"true |& cd X; ./y"}, nullptr, "chybějící příkaz před &"},
        {{"sh -c 'true |& cd X; ./y'"}, nullptr, "chybějící příkaz před &"},
        {{"bash -c './a |&'"}, nullptr, "řádek končící |&"},
        {{"; ./x"}, nullptr, "chybějící příkaz před ;"},
        // after "&&" and "||": what runs where the cd succeeded or failed; a cd by another command's end only
        // where either way leads to one folder
        {{"cd Data || exit 1; ./x"}, "cd -P -- <F:Data> || exit 1; <P:./x@Data|>", nullptr},
        {{"cd Data || ./nouze; ./x"}, "cd -P -- <F:Data> || <P:./nouze>; <P:./x@Data|>", nullptr},
        {{"! cd Data && ./x"}, "! cd -P -- <F:Data> && <P:./x>", nullptr},
        {{"cd Data && cd Archiv && ./x"},
         "cd -P -- <F:Data> && cd -P -- <F:Archiv@Data|> && <P:./x@Data/Archiv|Archiv|Data|>", nullptr},
        {{"cd /tmp; ./x && cd /tmp; cat y"}, "cd -P -- <F:/tmp>; <P:./x@/tmp|> && cd -P -- <F:/tmp>; <P:cat> <A:y@/tmp|>",
         nullptr},
        {{"./a &&"}, nullptr, "řádek končící &&, který by shell spojil s dalším řádkem"},
        {{"cd Data ||"}, nullptr, "řádek končící ||"},
        {{"cd Skripty || cd Data; ./x"}, nullptr, "změna složky cd Data, která proběhne jen podle toho, jak skončil"},
        {{"./a && cd Data; ./x"}, nullptr, "změna složky cd Data, která proběhne jen"},
        {{"./a || cd /tmp"}, nullptr, "změna složky cd /tmp, která proběhne jen"},
        {{"! cd Data && cd Archiv"}, nullptr, "změna složky cd Archiv, která proběhne jen"},
        // ".." where the folder's name is its physical path: after ".ADRM", "cd -P" and ".." itself
        {{".ADRM", "cd .. && ./x"}, "cd -P -- <F:..> && <P:./x@..|>", nullptr},
        {{".ADRM", "cd ..; cd ../x; cat y"}, "cd -P -- <F:..>; cd -P -- <F:../x@..|>; <P:cat> <A:y@../../x|../x|..|>",
         nullptr},
        {{"cd -P /srv", "cd ..; ./x"}, "cd -P -- <F:..@/srv|>; <P:./x@/srv/..|..|/srv|>", nullptr},
        {{".ADRM", "sh -c 'cd ..; ./x'"}, "<P:sh> -c 'cd -P -- <F:..>; <P:./x@..|>'", nullptr},
        // a cd written as the judge gave it is a "cd -P": the shell names the folder it enters physically
        {{".ADRM", "cd Data; cd ..; ./x"}, "cd -P -- <F:Data>; cd -P -- <F:..@Data|>; <P:./x@Data/..|..|Data|>",
         nullptr},
        {{"cd Skripty; cd ..; cat a"},
         "cd -P -- <F:Skripty>; cd -P -- <F:..@Skripty|>; <P:cat> <A:a@Skripty/..|..|Skripty|>", nullptr},
        {{"cd Skripty && cd .. && ./b"},
         "cd -P -- <F:Skripty> && cd -P -- <F:..@Skripty|> && <P:./b@Skripty/..|..|Skripty|>", nullptr},
        {{".ADRM", "cd -P doslova; cd ..; ./x"},
         "cd -P doslova; cd -P -- <F:..@doslova|>; <P:./x@doslova/..|..|doslova|>", nullptr},
        {{".ADRM", "cd doslova; cd ..; ./x"}, nullptr, "změna složky cd .., kterou nelze předem určit"},
        {{"cd Skripty | true; cd ..; ./x"}, nullptr, "změna složky cd .., kterou nelze předem určit"},
        {{"cd /srv", "cd ..; ./x"}, "cd -P -- <F:..@/srv|>; <P:./x@/srv/..|..|/srv|>", nullptr},
        {{".ADRM", "cd /srv/../x; ./x"}, nullptr, "změna složky cd /srv/../x, kterou"},
        // env's variables after "--", those it unsets and the folder of its -C, as env takes them
        {{"env -- A=1 ./x"}, "<P:env> -- A=<A:1> <P:./x>", nullptr},
        {{"env 'A=1' -i ./x"}, "<P:env> <A:1> <P:-i> <A:./x>", nullptr}, // its options end at a variable
        {{"env -u A --unset=B -uC ./x"}, "<P:env> -u A --unset=B -uC <P:./x>", nullptr},
        {{"export D=/tmp; env -u D sh -c 'cd \"$D\"'"}, nullptr, "změna složky cd \"$D\", kterou"},
        {{"env -u PATH cat"}, nullptr, "PATH"},
        {{"env -C /srv ./x a"}, "<P:env> -C <F:/srv> <P:./x@/srv> <A:a@/srv>", nullptr},
        {{"env --chdir=Data sh s; ./y"}, "<P:env> --chdir=<F:Data> <P:sh> <S:s@Data>; <P:./y>", nullptr},
        {{"cd /srv; env -C Data ./x"}, "cd -P -- <F:/srv>; <P:env> -C <F:Data@/srv|> <P:./x@/srv/Data>", nullptr},
        // of several, env enters the last, from where it starts, and never the ones before
        {{"env -C /srv -C Data ./x"}, "<P:env> -C /srv -C <F:Data> <P:./x@Data>", nullptr},
        {{"cd /srv; env --chdir=/a -CData cat x"},
         "cd -P -- <F:/srv>; <P:env> --chdir=/a -C<F:Data@/srv|> <P:cat> <A:x@/srv/Data>", nullptr},
        {{"env -C zakazano --chdir zakazano -iC Data ./x"},
         "<P:env> -C zakazano --chdir zakazano -iC <F:Data> <P:./x@Data>", nullptr},
        // bundled, long, and env under the programs that run their words: the script's cd enters each
        {{"env -vCData ./x"}, "<P:env> -vC<F:Data> <P:./x@Data>", nullptr},
        {{"env -iC Data ./x"}, "<P:env> -iC <F:Data> <P:./x@Data>", nullptr},
        {{"env -Ci ./x"}, "<P:env> -C<F:i> <P:./x@i>", nullptr}, // the rest of the word is the folder
        {{"env -uC /srv ./x"}, "<P:env> -uC <P:/srv> <A:./x>", nullptr}, // and the name -u removes
        {{"nice -n 5 env -C /srv ./x"}, "<P:nice> -n 5 <P:env> -C <F:/srv> <P:./x@/srv>", nullptr},
        {{"timeout 5 env --chdir /srv ./x"}, "<P:timeout> 5 <P:env> --chdir <F:/srv> <P:./x@/srv>", nullptr},
        {{"nohup setsid env -C /srv env -C Data ./x"},
         "<P:nohup> <P:setsid> <P:env> -C <F:/srv> <P:env> -C <F:Data@/srv> <P:./x@/srv/Data>", nullptr},
        // where the menu's cd is not, env's folder cannot be entered by the menu; forms env refuses
        {{"sh -c 'env -C /srv ./x'"}, nullptr, "složka -C /srv programu env v řetězci shellu"},
        {{"env sh -c 'nice env --chdir=/srv ./x'"}, nullptr, "složka --chdir=/srv programu env v řetězci"},
        {{"env -0 ./x"}, nullptr, "volba -0 programu env s příkazem"},
        {{"env --null A=1 ./x"}, nullptr, "volba --null programu env s příkazem"},
        {{"env -i0 -- ./x"}, nullptr, "volba -i0 programu env s příkazem"},
        {{"env -C /srv"}, nullptr, "složka programu env bez příkazu"},
        {{"env -C /srv A=1"}, nullptr, "složka programu env bez příkazu"},
        // its short options alone or together, their long forms; "-" after them empties the environment, a word
        // after it is the program
        {{"env -iu X -v -0 --debug --null"}, "<P:env> -iu X -v -0 --debug --null", nullptr},
        {{"export X=/tmp; env -vi /bin/sh -c '/bin/cat \"$X/n\"'"},
         "export X=<A:/tmp>; <P:env> -vi <P:/bin/sh> -c '<P:/bin/cat> <A:/n>'", nullptr},
        {{"export X=/tmp; env -vuX /bin/sh -c 'cat \"$X/n\"'"},
         "export X=<A:/tmp>; <P:env> -vuX <P:/bin/sh> -c '<P:cat> <A:/n>'", nullptr},
        {{"export X=/tmp; env --ignore-environment /bin/sh -c '/bin/cat \"$X/n\"'"},
         "export X=<A:/tmp>; <P:env> --ignore-environment <P:/bin/sh> -c '<P:/bin/cat> <A:/n>'", nullptr},
        {{"export X=/tmp; env -- - /bin/sh -c '/bin/cat \"$X/n\"'"},
         "export X=<A:/tmp>; <P:env> -- - <P:/bin/sh> -c '<P:/bin/cat> <A:/n>'", nullptr},
        {{"env - -u X ./x"}, "<P:env> - <P:-u> <A:X> <A:./x>", nullptr},
        {{"env -iS 'a b' ./x"}, nullptr, "volba -iS programu env"},
        {{"env --split-string='./x a'"}, nullptr, "volba --split-string='./x a' programu env"},
        {{"env --ign ./x"}, nullptr, "volba --ign programu env"},
        {{"env --debug=1 ./x"}, nullptr, "volba --debug=1 programu env"},
        {{"env -iu"}, nullptr, "volba -iu programu env"},
        {{"env --unset"}, nullptr, "volba --unset programu env"},
        {{"env -u X-Y ./x"}, nullptr, "název proměnné"},
        // removing a variable loads nothing, whatever its name; setting one that loads a file is refused
        {{"env -u LD_PRELOAD -uPERL5LIB --unset=BASH_ENV ./x"},
         "<P:env> -u LD_PRELOAD -uPERL5LIB --unset=BASH_ENV <P:./x>", nullptr},
        {{"unset PERL5LIB; ./x"}, "unset PERL5LIB; <P:./x>", nullptr},
        {{"unset -v LD_PRELOAD BASH_ENV ENV; bash -c 'unset -v PYTHONPATH; ./x'"},
         "unset -v LD_PRELOAD BASH_ENV ENV; <P:bash> -c 'unset -v PYTHONPATH; <P:./x>'", nullptr},
        {{"unset PERL5LIB", "export PERL5LIB=x"}, nullptr, "proměnná PERL5LIB"},
        {{"env -u LD_PRELOAD LD_PRELOAD=./lib.so ./x"}, nullptr, "proměnná LD_PRELOAD"},
        {{"unset PATH; cat x"}, nullptr, "PATH"},
        {{"readonly A=1; unset A"}, nullptr, "proměnná A jen pro čtení"},
        // the cd the item's script enters folders with is neither gone round nor removed
        {{"command cd Data; ./x"}, nullptr, "command cd: skript položky vstupuje do složek vlastní funkcí cd"},
        {{"command chdir Data"}, nullptr, "command chdir: skript položky"},
        {{"unset -f cd; cd Data"}, nullptr, "unset cd: skript položky"},
        {{"unset chdir"}, nullptr, "unset chdir: skript položky"},
        {{"command -v cd"}, "command -v cd", nullptr},
        {{"env -C \"$HOME\" ./x"}, nullptr, "proměnná v příkazu"},
        {{"X=./n; env -C /srv cat \"$X\""}, nullptr, "proměnná X nastavená před změnou složky"},
        // export's, readonly's and local's quoted operand by its value
        {{"export 'X=./nastroj'; xdg-open \"$X\""}, "export <A:./nastroj>; <P:xdg-open> <A:./nastroj>", nullptr},
        {{"export \"X=$HOME/a\"; sh -c 'cat \"$X\"'"},
         "export <A:/domov/spravce/a>; <P:sh> -c '<P:cat> <A:/domov/spravce/a>'", nullptr},
        {{"readonly 'A'=1; A=2"}, nullptr, "proměnná A jen pro čtení"},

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
        {{"cd \"$D\" && ./nastroj"}, nullptr, "změna složky cd \"$D\", kterou nelze předem určit"},
        {{"cd; bin/x"}, nullptr, "změna složky cd, kterou nelze předem určit"},
        {{"bash -c 'pushd /tmp; sh skript'"}, nullptr, "změna složky pushd /tmp, kterou"},
        // a cd not followed leaves the folder the line runs in untold, whatever runs after it
        {{"cd ..; ./x"}, nullptr, "změna složky cd .., kterou nelze předem určit"},
        {{"cd -P -L ..; cat x"}, nullptr, "změna složky cd -P -L .., kterou"},
        {{"cd a/../b; cat x"}, nullptr, "změna složky cd a/../b, kterou"},
        {{"cd -; cat -n x"}, nullptr, "změna složky cd -, kterou"},
        {{"cd ~clen/x; /bin/true"}, nullptr, "vlnovka s názvem za ní"},
        {{"cd /a /b; cat x"}, nullptr, "změna složky cd /a /b, kterou"},
        {{"cd -e /a; cat x"}, nullptr, "změna složky cd -e /a, kterou"},
        {{"cd /a*; cat x"}, nullptr, "změna složky cd /a*, kterou"},
        {{"cd \"$D\"; /bin/true"}, nullptr, "změna složky cd \"$D\", kterou"},
        {{"read D < x; cd \"$D\"; /bin/true"}, nullptr, "proměnná D s hodnotou, která se určí až za běhu"},
        {{"bash -c 'cd /a; pushd /b; cat x'"}, nullptr, "změna složky pushd /b, kterou"},
        {{"cd /a; cd b; cd c; cd d; cat x"}, nullptr, "změna složky cd d, kterou"},
        // a value set before a cd was judged in the folder before
        {{"X=./nastroj; cd /tmp; cat \"$X\""}, nullptr, "proměnná X nastavená před změnou složky"},
        {{"X=./nastroj", "cd /tmp", "cat $X"}, nullptr, "proměnná X nastavená před změnou složky"},
        {{"sh -c 'cd /tmp && cat \"$1\"' jmeno ./nastroj"}, nullptr, "proměnná 1 nastavená před změnou složky"},
        {{"PATH=.:$PATH cat"}, nullptr, "PATH"},
        {{"PATH=/x", "cat"}, nullptr, "PATH"},
        {{"export PATH=.", "true; cat"}, nullptr, "PATH"},
        {{"read PATH; cat"}, nullptr, "PATH"},
        {{"env PATH=. cat"}, nullptr, "PATH"},
        {{"PATH=. sh -c cat"}, nullptr, "PATH"},
        {{"env -- LD_PRELOAD=./lib.so ./x"}, nullptr, "proměnná LD_PRELOAD"},
        {{"env -C /srv LD_PRELOAD=./lib.so ./x"}, nullptr, "proměnná LD_PRELOAD"},
        {{"env -C"}, nullptr, "volba -C programu env"},
        {{"export 'LD_PRELOAD=./lib.so'"}, nullptr, "proměnná LD_PRELOAD"},
        {{"local \"BASH_ENV=./x\""}, nullptr, "proměnná BASH_ENV"},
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
        {{"xterm -e ./x"}, nullptr, "terminál xterm se slovy za názvem"},
        {{"sudo ./x"}, nullptr, "program sudo spouští jiný program"},
        {{"flock /tmp/z ./x"}, nullptr, "program flock spouští jiný program"},
        {{"env su -c ./x"}, nullptr, "program su spouští jiný program"},
        // programs that run what their words or their input name, not modelled
        {{"prlimit ./nastroj"}, nullptr, "program prlimit spouští jiný program"},
        {{"setarch x86_64 ./nastroj"}, nullptr, "program setarch spouští jiný program"},
        {{"linux64 ./nastroj"}, nullptr, "program linux64 spouští jiný program"},
        {{"sg skupina ./nastroj"}, nullptr, "program sg spouští jiný program"},
        {{"xvfb-run -a ./nastroj"}, nullptr, "program xvfb-run spouští jiný program"},
        {{"run-parts ./slozka"}, nullptr, "program run-parts spouští jiný program"},
        {{"tmux new-session -d ./nastroj"}, nullptr, "program tmux spouští jiný program"},
        {{"dbus-run-session -- ./nastroj"}, nullptr, "program dbus-run-session spouští jiný program"},
        {{"start-stop-daemon --start --exec ./nastroj"}, nullptr, "program start-stop-daemon spouští"},

        {{"echo ./nastroj | xargs env"}, nullptr, "xargs by doplnil program env"},
        {{"echo ./nastroj | xargs -r nohup"}, nullptr, "xargs by doplnil program nohup"},
        {{"echo ./nastroj | xargs timeout 5"}, nullptr, "xargs by doplnil program timeout"},
        {{"echo Trida | xargs java"}, nullptr, "xargs by doplnil program java"},
        {{"echo ./nastroj | xargs sh"}, nullptr, "xargs by doplnil program sh"},
        {{"echo ./nastroj | xargs"}, nullptr, "xargs bez příkazu"},
        {{"awk 'BEGIN { system(\"./nastroj\") }'"}, nullptr, "program awk s textem, který spouští"},
        {{"ls | awk '{ print | \"./nastroj\" }'"}, nullptr, "program awk s textem, který spouští"},
        {{"gawk -e 1 -e 'BEGIN { system(\"./nastroj\") }'"}, nullptr, "volba -e programu gawk"},
        // a bash string read as bash reads it; its builtins only in forms that run nothing
        {{"bash -c \"mapfile -C ./nastroj -c 1 a < /etc/hostname\""}, nullptr, "příkaz shellu mapfile"},
        {{"bash -c \"PS4='\\$(./nastroj)'; set -x; true\""}, nullptr, "proměnná PS4"},
        {{"bash -c \"[ -v 'a[\\$(./nastroj)]' ]\""}, nullptr, "volba -v příkazu ["},
        {{"bash -c \"test -R x\""}, nullptr, "volba -R příkazu test"},
        {{"bash -c \"printf -v 'a[\\$(./nastroj)]' x\""}, nullptr, "volba -v příkazu printf"},
        {{"bash -c \"read 'a[\\$(./nastroj)]'\""}, nullptr, "název proměnné"},
        {{"bash -c 'read -a a'"}, nullptr, "volba -a příkazu read"},
        {{"bash -c 'declare -i n=1'"}, nullptr, "volba -i příkazu declare"},
        {{"bash -c 'unset \"a[1]\"'"}, nullptr, "název proměnné"},
        {{"bash -c 'shopt -s extglob'"}, nullptr, "příkaz shellu shopt"},
        {{"bash -c 'set -o history'"}, nullptr, "volba -o history příkazu set"},
        {{"bash -c 'wait -p a'"}, nullptr, "volba -p příkazu wait"},
        {{"bash -c \"true \\$'\\'' ; ./nastroj ; true \\'\""}, nullptr, "řetězec $'"},
        {{"echo $\"a\""}, nullptr, "řetězec $\""},
        {{"bash -c 'xdg-open ./{nastroj,x}'"}, nullptr, "složené závorky v argumentu"},
        {{"bash -c \"echo \\${a['\\$(./nastroj)']}\""}, nullptr, "složené dosazení proměnné"},
        {{"bash -c 'printf \"$F\" x'"}, nullptr, "proměnná v místě volby příkazu printf"},
        {{"echo $((1+2))"}, nullptr, "aritmetické dosazení"},
        // variables that make a shell, the loader or an interpreter load a file
        {{"LD_PRELOAD=./lib.so /bin/true"}, nullptr, "proměnná LD_PRELOAD"},
        {{"env LD_PRELOAD=./lib.so date"}, nullptr, "proměnná LD_PRELOAD"},
        {{"BASH_ENV=./src.sh bash -c true"}, nullptr, "proměnná BASH_ENV"},
        {{"export BASH_ENV=./src.sh"}, nullptr, "proměnná BASH_ENV"},
        {{"export ENV"}, nullptr, "proměnná ENV"},
        {{"readonly PYTHONPATH=."}, nullptr, "proměnná PYTHONPATH"},
        {{"HOME=./domov libreoffice"}, nullptr, "proměnná HOME"},
        {{"read GCONV_PATH < soubor"}, nullptr, "proměnná GCONV_PATH"},
        {{"bash -c 'local NODE_OPTIONS=x'"}, nullptr, "proměnná NODE_OPTIONS"},
        {{"env 'BASH_FUNC_f%%=() { ./nastroj; }' bash -c f"}, nullptr, "název proměnné"},
        {{"export $X"}, nullptr, "název proměnné $X"},
        // what a word handed on names is decided only while the line runs
        {{"read X < seznam", "xdg-open \"$X\""}, nullptr, "proměnná X s hodnotou, která se určí až za běhu (read"},
        {{"bash -c 'read; Y=$REPLY'"}, nullptr, "proměnná REPLY s hodnotou, která se určí až za běhu (read"},
        {{"xdg-open \"$PWD\"/nastroj"}, nullptr, "proměnná PWD"},
        {{"xdg-open ~clen/nastroj"}, nullptr, "vlnovka"},
        {{"xdg-open ${X:-./nastroj}"}, nullptr, "složené dosazení proměnné"},
        {{"X=${Y:-./nastroj}"}, nullptr, "složené dosazení proměnné"},
        {{"xdg-open \"$HOME\"/*"}, nullptr, "vzor ve složce určené proměnnou"},
        {{"xdg-open '['*.odt"}, nullptr, "vzor s doslovnými znaky vzoru"},

        // every word has its exact value: the text, what the script set, its parameters, the environment
        {{"d=.; xdg-open \"$d/nastroj\""}, "d=<A:.>; <P:xdg-open> <A:./nastroj>", nullptr},
        {{"cat \"$SLOZKA_DAT\"/seznam.txt ${SLOZKA_DAT}x"},
         "<P:cat> <A:/srv/mvq/Data/seznam.txt> <A:/srv/mvq/Datax>", nullptr},
        {{"set -- a ./nastroj; shift; xdg-open \"$1\" \"$#\""},
         "set -- <A:a> <A:./nastroj>; shift; <P:xdg-open> <A:./nastroj> <A:1>", nullptr},
        {{"unset NIC", "xdg-open $NIC ./x"}, "<P:xdg-open> $NIC <A:./x>", nullptr},
        {{"set -- \"$@\" ./x; xdg-open \"$1\""}, "set -- \"$@\" <A:./x>; <P:xdg-open> <A:./x>",
         nullptr},
        // a shell started gets the variables exported and given to it, nothing else
        {{"X=/tmp; sh -c 'cat \"$X/n\"'"}, "X=<A:/tmp>; <P:sh> -c '<P:cat> <A:/n>'", nullptr},
        {{"export X=/tmp; sh -c 'cat \"$X/n\"'"}, "export X=<A:/tmp>; <P:sh> -c '<P:cat> <A:/tmp/n>'", nullptr},
        {{"set -a; X=/tmp; sh -c 'cat \"$X/n\"'"}, "set -a; X=<A:/tmp>; <P:sh> -c '<P:cat> <A:/tmp/n>'", nullptr},
        {{"X=/tmp Y=$X/n sh -c 'cat \"$Y\"'"}, "X=<A:/tmp> Y=<A:/tmp/n> <P:sh> -c '<P:cat> <A:/tmp/n>'", nullptr},
        {{"bash -c 'X=/tm; X+=p/n; cat \"$X\"'"}, "<P:bash> -c 'X=<A:/tm>; X+=<A:/tmp/n>; <P:cat> <A:/tmp/n>'",
         nullptr},
        // the files the shell opens, by their value: the ones written and the ones read
        {{"date >> vystup.txt; date >| v; cat <> v"}, "<P:date> >> <W:vystup.txt>; <P:date> >| <W:v>; <P:cat> <> <W:v>",
         nullptr},
        {{"date &> v; date >&v; cat <&3 3<&-"}, "<P:date> &> <W:v>; <P:date> >&<W:v>; <P:cat> <&3 3<&-", nullptr},
        {{"./vlastni > \"$HOME/vypis.txt\""}, "<P:./vlastni> > <W:/domov/spravce/vypis.txt>", nullptr},
        {{"cd /tmp; date > v"}, "cd -P -- <F:/tmp>; <P:date> > <W:v@/tmp|>", nullptr},
        {{"sh -c 'date > v' x"}, "<P:sh> -c '<P:date> > <W:v>' <A:x>", nullptr},
        // the program the loader, an emulator or a virtual machine runs, whatever its mode
        {{"/lib64/ld-linux-x86-64.so.2 ./nastroj.bin a"}, "<P:/lib64/ld-linux-x86-64.so.2> <S:./nastroj.bin> <A:a>",
         nullptr},
        {{"ld.so ./nastroj.bin"}, "<P:ld.so> <S:./nastroj.bin>", nullptr},
        {{"wine64 ./nastroj.exe; mono x.exe; qemu-x86_64-static ./a"},
         "<P:wine64> <S:./nastroj.exe>; <P:mono> <S:x.exe>; <P:qemu-x86_64-static> <S:./a>", nullptr},
        {{"java -Xmx512m -jar /opt/a.jar x"}, "<P:java> -Xmx512m -jar <S:/opt/a.jar> <A:x>", nullptr},
        {{"env java -jar x.jar"}, "<P:env> <P:java> -jar <S:x.jar>", nullptr},
        {{"/usr/bin/env /bin/sh ./zprava.sh"}, "<P:/usr/bin/env> <P:/bin/sh> <S:./zprava.sh>", nullptr},
        // a runner by every name the platform's packages install it by
        {{"/usr/bin/rakudo x.raku"}, "<P:/usr/bin/rakudo> <S:x.raku>", nullptr},
        {{"/usr/bin/gjs-console x.js"}, "<P:/usr/bin/gjs-console> <S:x.js>", nullptr},
        {{"rakudo-m x.raku; perl6-debug-m y.p6"}, "<P:rakudo-m> <S:x.raku>; <P:perl6-debug-m> <S:y.p6>", nullptr},
        {{"python3.11-dbg s.py; python3.11d s.py; python3t s.py"},
         "<P:python3.11-dbg> <S:s.py>; <P:python3.11d> <S:s.py>; <P:python3t> <S:s.py>", nullptr},
        {{"/usr/bin/guile-3.0 s.scm; debugperl x.pl"}, "<P:/usr/bin/guile-3.0> <S:s.scm>; <P:debugperl> <S:x.pl>",
         nullptr},
        {{"/usr/bin/mono-sgen x.exe; octave-cli s.m"}, "<P:/usr/bin/mono-sgen> <S:x.exe>; <P:octave-cli> <S:s.m>",
         nullptr},
        {{"ocamlrun x.byte; luatex x.tex; texluajit x.lua"},
         "<P:ocamlrun> <S:x.byte>; <P:luatex> <S:x.tex>; <P:texluajit> <S:x.lua>", nullptr},
        {{"phpdbg8.2 x.php; mzscheme x.rkt; jexec x.jar"},
         "<P:phpdbg8.2> <S:x.php>; <P:mzscheme> <S:x.rkt>; <P:jexec> <S:x.jar>", nullptr},
        {{"python3.11-dbg-config --cflags; gjs-consoles a; rakudox a"},
         "<P:python3.11-dbg-config> --cflags; <P:gjs-consoles> <A:a>; <P:rakudox> <A:a>", nullptr},
        {{"lxterm -e ./x"}, nullptr, "terminál lxterm se slovy za názvem"},
        // a runner by the files the platform's packages install it as: a build, a wrapper, a launcher
        {{"/bin/bash-static -c 'declare x=1; ./x'"}, "<P:/bin/bash-static> -c 'declare x=<A:1>; <P:./x>'", nullptr},
        {{"/lib/x86_64-linux-musl/libc.so ./nastroj.bin"}, "<P:/lib/x86_64-linux-musl/libc.so> <S:./nastroj.bin>",
         nullptr},
        {{"lmawk -f ./x.awk data"}, nullptr, "program lmawk s volbou -f"},
        {{"kmk_time ./x"}, "<P:kmk_time> <P:./x>", nullptr},
        {{"bsd-csh x.csh"}, nullptr, "program bsd-csh spouští jiný program"},
        {{"wineconsole-stable x.exe"}, nullptr, "program wineconsole-stable spouští jiný program"},
        // names the administrator may give a variable: only those a program reads as a file or a command are refused
        {{"MANZEL=1 MAKETA=2 PERLA=3 R_CISLO=4 PHPX=5 LESSONS=6 ./x"},
         "MANZEL=<A:1> MAKETA=<A:2> PERLA=<A:3> R_CISLO=<A:4> PHPX=<A:5> LESSONS=<A:6> <P:./x>", nullptr},
        {{"MAKEFLAGS=x ./x"}, nullptr, "proměnná MAKEFLAGS,"},
        {{"export MANPAGER=./x"}, nullptr, "proměnná MANPAGER,"},
        {{"PERL5OPT=-d ./x"}, nullptr, "proměnná PERL5OPT,"},
        {{"PERL5LIB=. ./x"}, nullptr, "proměnná PERL5LIB,"},
        {{"R_PROFILE=x ./x"}, nullptr, "proměnná R_PROFILE,"},
        {{"PHPRC=. ./x"}, nullptr, "proměnná PHPRC,"},
        {{"PYTHONSTARTUP=x ./x"}, nullptr, "proměnná PYTHONSTARTUP,"},
        {{"LD_AUDIT=x ./x"}, nullptr, "proměnná LD_AUDIT,"},
        // the variables by which interpreters the reader knows load code
        {{"GUILE_LOAD_PATH=. guile x.scm"}, nullptr, "proměnná GUILE_LOAD_PATH,"},
        {{"GUILE_LOAD_COMPILED_PATH=. ./x"}, nullptr, "proměnná GUILE_LOAD_COMPILED_PATH,"},
        {{"export JULIA_LOAD_PATH=."}, nullptr, "proměnná JULIA_LOAD_PATH,"},
        {{"JULIA_DEPOT_PATH=. ./x"}, nullptr, "proměnná JULIA_DEPOT_PATH,"},
        {{"ERL_FLAGS=x ./x"}, nullptr, "proměnná ERL_FLAGS,"},
        {{"ERL_AFLAGS=x ./x"}, nullptr, "proměnná ERL_AFLAGS,"},
        {{"ERL_LIBS=. ./x"}, nullptr, "proměnná ERL_LIBS,"},
        {{"CAML_LD_LIBRARY_PATH=. ./x"}, nullptr, "proměnná CAML_LD_LIBRARY_PATH,"},
        {{"OCAMLPATH=. ./x"}, nullptr, "proměnná OCAMLPATH,"},
        {{"RAKULIB=. ./x"}, nullptr, "proměnná RAKULIB,"},
        {{"PERL6LIB=. ./x"}, nullptr, "proměnná PERL6LIB,"},
        {{"BOX64_LD_PRELOAD=x.so ./x"}, nullptr, "proměnná BOX64_LD_PRELOAD,"},
        {{"BOX64_RCFILE=x ./x"}, nullptr, "proměnná BOX64_RCFILE,"},
        {{"BOX86_LD_PRELOAD=x.so ./x"}, nullptr, "proměnná BOX86_LD_PRELOAD,"},
        {{"env GJS_PATH=. ./x"}, nullptr, "proměnná GJS_PATH,"},
        {{"GUILE=1 JULIA=2 ERLAND=3 BOX=4 GJS=5 ./x"}, "GUILE=<A:1> JULIA=<A:2> ERLAND=<A:3> BOX=<A:4> GJS=<A:5> <P:./x>",
         nullptr},
        {{"JYTHONPATH=. ./x"}, nullptr, "proměnná JYTHONPATH,"},
        {{"JRUBY_OPTS=-rx ./x"}, nullptr, "proměnná JRUBY_OPTS,"},
        {{"ELIXIR_ERL_OPTIONS=x ./x"}, nullptr, "proměnná ELIXIR_ERL_OPTIONS,"},
        {{"PLTCOLLECTS=. ./x"}, nullptr, "proměnná PLTCOLLECTS,"},
        {{"PSModulePath=. ./x"}, nullptr, "proměnná PSModulePath,"},
        {{"SWI_HOME_DIR=. ./x"}, nullptr, "proměnná SWI_HOME_DIR,"},
        {{"OCTAVE_SITE_INITFILE=x ./x"}, nullptr, "proměnná OCTAVE_SITE_INITFILE,"},
        {{"GI_TYPELIB_PATH=. ./x"}, nullptr, "proměnná GI_TYPELIB_PATH,"},
        {{"RAKUDOLIB=. ./x"}, nullptr, "proměnná RAKUDOLIB,"},
        {{"RAKU_EXCEPTIONS_HANDLER=x ./x"}, nullptr, "proměnná RAKU_EXCEPTIONS_HANDLER,"},
        {{"NQP_HOME=. ./x"}, nullptr, "proměnná NQP_HOME,"},
        {{"JAVA_STACK=-javaagent:x.jar ./x"}, nullptr, "proměnná JAVA_STACK,"},
        {{"JAVACMD=./x ./x"}, nullptr, "proměnná JAVACMD,"},
        {{"MIX_INSTALL_DIR=. ./x"}, nullptr, "proměnná MIX_INSTALL_DIR,"},
        {{"ESCRIPT_EMULATOR=./x ./x"}, nullptr, "proměnná ESCRIPT_EMULATOR,"},
        {{"CAMLLIB=. ./x"}, nullptr, "proměnná CAMLLIB,"},
        {{"OCAMLTOP_INCLUDE_PATH=. ./x"}, nullptr, "proměnná OCAMLTOP_INCLUDE_PATH,"},
        {{"MONO_GAC_PREFIX=. ./x"}, nullptr, "proměnná MONO_GAC_PREFIX,"},
        {{"DOTNET_STARTUP_HOOKS=x.dll ./x"}, nullptr, "proměnná DOTNET_STARTUP_HOOKS,"},
        {{"CORECLR_PROFILER_PATH=x.so ./x"}, nullptr, "proměnná CORECLR_PROFILER_PATH,"},
        {{"WINEPATH=. ./x"}, nullptr, "proměnná WINEPATH,"},
        {{"QEMU_PLUGIN=x.so ./x"}, nullptr, "proměnná QEMU_PLUGIN,"},
        {{"TCL8_6_TM_PATH=. ./x"}, nullptr, "proměnná TCL8_6_TM_PATH,"},
        {{"TEXMFCNF=. ./x"}, nullptr, "proměnná TEXMFCNF,"},
        {{"LUAINPUTS=. ./x"}, nullptr, "proměnná LUAINPUTS,"},
        {{"shell_escape=t ./x"}, nullptr, "proměnná shell_escape,"},
        {{"PERL_USE_UNSAFE_INC=1 ./x"}, nullptr, "proměnná PERL_USE_UNSAFE_INC,"},
        {{"RUBYGEMS_GEMDEPS=x ./x"}, nullptr, "proměnná RUBYGEMS_GEMDEPS,"},
        {{"SCRIPT_FILENAME=x.php ./x"}, nullptr, "proměnná SCRIPT_FILENAME,"},
        {{"RHOME=. ./x"}, nullptr, "proměnná RHOME,"},
        {{"R_ARCH=/x ./x"}, nullptr, "proměnná R_ARCH,"},
        {{"R_TESTS=x.R ./x"}, nullptr, "proměnná R_TESTS,"},
        {{"R_UNZIPCMD=./x ./x"}, nullptr, "proměnná R_UNZIPCMD,"},
        {{"AWKPATH=. ./x"}, nullptr, "proměnná AWKPATH,"},
        {{"XENVIRONMENT=x ./x"}, nullptr, "proměnná XENVIRONMENT,"},
        {{"PS0=x ./x"}, nullptr, "proměnná PS0,"},
        {{"LTDL_LIBRARY_PATH=. guile x.scm"}, nullptr, "proměnná LTDL_LIBRARY_PATH,"},
        {{"GAWK_PERSIST_FILE=x.pma gawk 1"}, nullptr, "proměnná GAWK_PERSIST_FILE,"},
        {{"export GAWK_LOCALE_DIR=."}, nullptr, "proměnná GAWK_LOCALE_DIR,"},
        {{"bash -c 'TEXTDOMAINDIR=.; ./x'"}, nullptr, "proměnná TEXTDOMAINDIR,"},
        {{"export TEXTDOMAIN=x"}, nullptr, "proměnná TEXTDOMAIN,"},
        {{"NODE_ICU_DATA=. ./x"}, nullptr, "proměnná NODE_ICU_DATA,"},
        {{"env NODE_EXTRA_CA_CERTS=x.pem ./x"}, nullptr, "proměnná NODE_EXTRA_CA_CERTS,"},
        {{"GAWK=1 LTDL=2 TEXTDOMAINS=3 DOMAIN=4 NODE=5 ./x"},
         "GAWK=<A:1> LTDL=<A:2> TEXTDOMAINS=<A:3> DOMAIN=<A:4> NODE=<A:5> <P:./x>", nullptr},
        {{"ATF_SHELL=./x atf-sh t.sh"}, nullptr, "proměnná ATF_SHELL,"},
        {{"env ATF_PKGDATADIR=. atf-sh t.sh"}, nullptr, "proměnná ATF_PKGDATADIR,"},
        {{"export ATF_LIBEXECDIR=."}, nullptr, "proměnná ATF_LIBEXECDIR,"},
        {{"RUNAWK_AWKPROG=./x runawk x.awk"}, nullptr, "proměnná RUNAWK_AWKPROG,"},
        {{"PCP_PYTHON_PROG=./x pmpython x.py"}, nullptr, "proměnná PCP_PYTHON_PROG,"},
        {{"export 'PCP_CONF=pcp.conf'"}, nullptr, "proměnná PCP_CONF,"},
        {{"IPYTHONDIR=. ipython3 x.py"}, nullptr, "proměnná IPYTHONDIR,"},
        {{"PTPYTHON_CONFIG_HOME=. ptpython x.py"}, nullptr, "proměnná PTPYTHON_CONFIG_HOME,"},
        {{"TS_NODE_COMPILER=./x.js ts-node x.ts"}, nullptr, "proměnná TS_NODE_COMPILER,"},
        {{"env TS_NODE_PROJECT=. ./x"}, nullptr, "proměnná TS_NODE_PROJECT,"},
        {{"bash -c 'export TS_NODE_TRANSPILER=./x; ./y'"}, nullptr, "proměnná TS_NODE_TRANSPILER,"},
        {{"TS_NODE_COMPILER_HOST=1 ./x"}, nullptr, "proměnná TS_NODE_COMPILER_HOST,"},
        {{"GLOBUS_LOCATION=. globus-sh-exec x.sh"}, nullptr, "proměnná GLOBUS_LOCATION,"},
        // the startup files and libraries of irb, omake, bats, rpmlua, jimsh, proot, cowdancer and the terminals
        {{"IRBRC=./x.rb irb"}, nullptr, "proměnná IRBRC,"},
        {{"OMAKELIB=. omake"}, nullptr, "proměnná OMAKELIB,"},
        {{"export OMAKEFLAGS=-x"}, nullptr, "proměnná OMAKEFLAGS,"},
        {{"BATS_LIB_PATH=. bats t.bats"}, nullptr, "proměnná BATS_LIB_PATH,"},
        {{"env RPM_CONFIGDIR=. rpmlua x.lua"}, nullptr, "proměnná RPM_CONFIGDIR,"},
        {{"JIMLIB=. jimsh x.tcl"}, nullptr, "proměnná JIMLIB,"},
        {{"URXVT_PERL_LIB=. urxvt"}, nullptr, "proměnná URXVT_PERL_LIB,"},
        {{"KITTY_CONFIG_DIRECTORY=. kitty"}, nullptr, "proměnná KITTY_CONFIG_DIRECTORY,"},
        {{"ETERMPATH=. Eterm"}, nullptr, "proměnná ETERMPATH,"},
        {{"PROOT_LOADER=./x proot ./y"}, nullptr, "proměnná PROOT_LOADER,"},
        {{"COWDANCER_SO=./x.so cow-shell ./y"}, nullptr, "proměnná COWDANCER_SO,"},
        {{"IRB=1 BATS=2 OMA=3 KITTY=4 JIM=5 PROOT=6 ./x"},
         "IRB=<A:1> BATS=<A:2> OMA=<A:3> KITTY=<A:4> JIM=<A:5> PROOT=<A:6> <P:./x>", nullptr},
        // a program that runs the rest of its words is read as env is, its options not modelled
        {{"ssh-agent /bin/sh zprava"}, "<P:ssh-agent> <P:/bin/sh> <S:zprava>", nullptr},
        {{"systemd-inhibit -- python3 x.py"}, "<P:systemd-inhibit> -- <P:python3> <S:x.py>", nullptr},
        {{"ssh-agent -t 60 ./x"}, nullptr, "volba -t programu ssh-agent"},
        {{"ssh-agent"}, "<P:ssh-agent>", nullptr},
        {{"logsave /dev/null /bin/sh zprava"}, nullptr, "program logsave spouští jiný program"},
        {{"pdb3 -c continue zprava.py"}, nullptr, "program pdb3 spouští jiný program"},
        {{"kernprof -l x.py"}, nullptr, "volba -l programu kernprof"},
        {{"ATF=1 RUNAWK=2 PCP=3 IPYTHON=4 TS_NODE=5 GLOBUS=6 ./x"},
         "ATF=<A:1> RUNAWK=<A:2> PCP=<A:3> IPYTHON=<A:4> TS_NODE=<A:5> GLOBUS=<A:6> <P:./x>", nullptr},
        {{"PLAT=1 WIN=2 OCTA=3 RAKOS=4 DOTNET=5 MIXER=6 TEXT=7 SWING=8 ./x"},
         "PLAT=<A:1> WIN=<A:2> OCTA=<A:3> RAKOS=<A:4> DOTNET=<A:5> MIXER=<A:6> TEXT=<A:7> SWING=<A:8> <P:./x>", nullptr},
        // a value known only while the line runs, in any word, a builtin's too
        {{": ${X:=./nastroj}; xdg-open \"$X\""}, nullptr, "složené dosazení proměnné ${X:=./nastroj}"},
        {{"set -a; : ${LD_PRELOAD:=./lib.so}; /bin/true"}, nullptr,
         "složené dosazení proměnné ${LD_PRELOAD:=./lib.so}"},
        {{"[ -n \"${X=./nastroj}\" ]"}, nullptr, "složené dosazení proměnné ${X=./nastroj}"},
        {{"echo ${X:-a}"}, nullptr, "složené dosazení proměnné ${X:-a}"},
        {{"getopts a: o -a./nastroj; xdg-open \"$OPTARG\""}, nullptr, "proměnná OPTARG"},
        {{"true ./nastroj; xdg-open \"$_\""}, nullptr, "proměnná _, kterou shell nastavuje až za běhu"},
        {{"bash -c 'xdg-open ./x; xdg-open \"$_\"'"}, nullptr, "proměnná _,"},
        {{"echo $_"}, nullptr, "proměnná _,"},
        {{"bash -c \"x='a[\\$(./nastroj)]'; {a[x]}>/dev/null\""}, nullptr, "přesměrování {a[x]}>"},
        // the folders' descriptors the line enters are no line's to redirect
        {{"cd Skripty 10>/dev/null; ./x"}, nullptr, "přesměrování deskriptoru 10:"},
        {{"bash -c 'exec 255<&-; cd Skripty; ./x'"}, nullptr, "přesměrování deskriptoru 255:"},
        {{"cd Skripty 9>/dev/null; ./x"}, "cd -P -- <F:Skripty> 9><W:/dev/null>; <P:./x@Skripty|>", nullptr},
        {{"bash -c 'exec 3>&10-; cd Skripty; ./x'"}, nullptr, "přesměrování >&10- deskriptoru 10:"},
        {{"cat >&10; ./x"}, nullptr, "přesměrování >&10 deskriptoru 10:"},
        {{"X=11; cat <&\"$X\""}, nullptr, "přesměrování <&\"$X\" deskriptoru 11:"},
        {{"bash -c 'cat 2<&123-'"}, nullptr, "deskriptoru 123:"},
        {{"bash -c 'exec 3>&1; ./x >&3- 2<&0-'"}, "<P:bash> -c 'exec 3>&1; <P:./x> >&3- 2<&0-'", nullptr},
        {{"xdg-open $? ./x"}, nullptr, "proměnná $?"},
        {{"cat \"$0\""}, nullptr, "proměnná $0"},
        {{"set -- a b; cat \"$@\""}, nullptr, "proměnná $@ s více parametry"},
        {{"shift $?"}, nullptr, "příkaz shift o počet $?"},
        {{"X=./a true; cat \"$X\""}, nullptr, "proměnná X s hodnotou, která se určí až za běhu"},
        {{"local X=/a; cat \"$X\""}, nullptr, "proměnná X s hodnotou, která se určí až za běhu"},
        {{"readonly X=/a; X=./b"}, nullptr, "proměnná X jen pro čtení"},
        {{"V='a b'; xdg-open $V"}, nullptr, "hodnota proměnné bez uvozovek v argumentu $V"},
        {{"V='./n*'; cat $V"}, nullptr, "hodnota proměnné bez uvozovek v argumentu $V"},
        {{"V='a b'; date > $V"}, nullptr, "hodnota proměnné bez uvozovek v cíli přesměrování $V"},
        {{"date > *.txt"}, nullptr, "vzor v cíli přesměrování *.txt"},
        {{"cat <&soubor"}, nullptr, "přesměrování <& na soubor"},
        {{"cd \"$D\"; date > v"}, nullptr, "změna složky cd \"$D\""},
        {{"env -i X=/tmp sh -c 'cat \"$X\"'"}, nullptr, "PATH"},
        {{"bash -c 'jobs -x ./nastroj'"}, nullptr, "volba -x příkazu jobs"},
        // a program that takes what it runs from its input: only with a program that runs nothing
        {{"echo ./nastroj | xargs logsave /dev/null"}, nullptr, "xargs by doplnil program logsave"},
        {{"echo ./nastroj | xargs ssh-agent"}, nullptr, "xargs by doplnil program ssh-agent"},
        {{"echo ./nastroj | xargs /lib64/ld-linux-x86-64.so.2"}, nullptr,
         "xargs by doplnil program /lib64/ld-linux-x86-64.so.2"},
        {{"ls | xargs ./x"}, nullptr, "xargs by doplnil program ./x"},
        {{"ls | xargs -I % sort %"}, nullptr, "xargs by doplnil program sort"},
        {{"find . -execdir logsave /dev/null {} +"}, nullptr, "program find s volbou -execdir"},
        {{"find . -exec tar xf {} +"}, nullptr, "program find s volbou -exec"},
        // fdfind runs a command per file, or one for them all, as find's -exec: its short options stand together
        {{"fdfind -e log -x rm"}, "<P:fdfind> -e <A:log> -x <P:rm>", nullptr},
        {{"fdfind -Hx rm {} \\; -X ls"}, "<P:fdfind> -Hx <P:rm> <A:{}> <A:;> -X <P:ls>", nullptr},
        {{"fdfind -x tar xf {}"}, nullptr, "program fdfind s volbou -x"},
        {{"fdfind . Data --exec-batch ./x"}, nullptr, "program fdfind s volbou --exec-batch"},
        {{"fdfind -x rm \\; -HIX sh -c ./x"}, nullptr, "program fdfind s volbou -HIX"},
        {{"fdfind -xsh ./x"}, nullptr, "program fdfind s volbou -xsh"},
        {{"fdfind -Hxsh ./x"}, nullptr, "program fdfind s volbou -Hxsh"},
        {{"fdfind --exec=sh ./x"}, nullptr, "program fdfind s volbou --exec=sh"},
        {{"bioawk -f x.awk"}, nullptr, "program bioawk s volbou -f"},
        // the loader, an emulator or a virtual machine in a form not told
        {{"/lib64/ld-linux-x86-64.so.2 --preload ./lib.so /bin/true"}, nullptr,
         "volba --preload programu /lib64/ld-linux-x86-64.so.2"},
        {{"cat x | /lib64/ld-linux-x86-64.so.2"}, nullptr, "by četl příkazy ze vstupu"},
        {{"java -cp . Trida"}, nullptr, "program java bez volby -jar nebo s volbou -cp"},
        {{"qemu-system-x86_64 -hda disk.img"}, nullptr, "program qemu-system-x86_64 spouští jiný program"},
    };
    testing_support::TEnvGuard home("HOME");
    testing_support::TEnvGuard data("SLOZKA_DAT");
    qputenv("HOME", "/domov/spravce");
    qputenv("SLOZKA_DAT", "/srv/mvq/Data");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines.join(QLatin1String(" // ")).toStdString());
        TShellScriptState state;
        QStringList judged;
        const TShellWordJudge judge = [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); };
        QString why;
        // ".ADRM": the script enters the judge's folder
        for (qsizetype i = 0; i + 1 < row.lines.size(); ++i)
            if (row.lines.at(i) == QLatin1String(".ADRM"))
                EnterJudgesFolder(state);
            else
                ASSERT_TRUE(RewriteShellLine(row.lines.at(i), state, judge, &why)) << why.toStdString();
        const std::optional<QString> rewritten = RewriteShellLine(row.lines.last(), state, judge, &why);
        if (row.rewritten) {
            EXPECT_TRUE(rewritten) << why.toStdString();
            if (!rewritten)
                continue;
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

// A program run by itself, with no shell, has its words read as quoted words
// of a simple command: taken as they stand (no builtin, expansion or
// pattern), with the same programs found that run what they are given.
TEST(ShellLineTest, TheWordsOfAProgramRunByItselfAreReadAlike)
{
    struct Row {
        QStringList words;
        const char* judged; // the words the judge saw, in turn; nullptr: not tellable
        const char* reason;
    } rows[] = {
        {{"/bin/sh", "/srv/mvq/Data/zprava.sh"}, "<P:/bin/sh> <S:/srv/mvq/Data/zprava.sh>", nullptr},
        {{"/usr/bin/perl", "skript.pl", "a b"}, "<P:/usr/bin/perl> <S:skript.pl> <A:a b>", nullptr},
        {{"/bin/bash", "skript.sh"}, "<P:/bin/bash> <S:skript.sh>", nullptr},
        {{"/usr/bin/env", "/bin/sh", "./zprava.sh"}, "<P:/usr/bin/env> <P:/bin/sh> <S:./zprava.sh>", nullptr},
        {{"/lib64/ld-linux-x86-64.so.2", "./nastroj.bin"}, "<P:/lib64/ld-linux-x86-64.so.2> <S:./nastroj.bin>",
         nullptr},
        {{"/usr/bin/xdg-open", "$HOME/x", "~", "*", "a'b"},
         "<P:/usr/bin/xdg-open> <A:$HOME/x> <A:~> <A:*> <A:a'b>", nullptr},
        {{"echo", "a"}, "<P:echo> <A:a>", nullptr},
        {{"/bin/sh", "-c", "./x \"$1\" > v", "jmeno", "./y"},
         "<P:/bin/sh> <A:jmeno> <A:./y> <W:v> <P:./x> <A:./y>", nullptr},
        // env's variables after "--", those it unsets, the folder of its -C where its program's words name files
        {{"/usr/bin/env", "--", "A=1", "./x"}, "<P:/usr/bin/env> <A:1> <P:./x>", nullptr},
        {{"/usr/bin/env", "-u", "A", "-C", "/srv", "./x", "a"}, "<P:/usr/bin/env> <F:/srv> <P:./x@/srv> <A:a@/srv>",
         nullptr},
        {{"/usr/bin/env", "-C", "/srv", "--chdir=Data", "./x"}, "<P:/usr/bin/env> <F:Data> <P:./x@Data>", nullptr},
        {{"/usr/bin/env", "--chdir=Data", "/bin/sh", "-c", "cd ..; ./x"},
         "<P:/usr/bin/env> <F:Data> <P:/bin/sh> <F:..@Data> <P:./x@Data/..|Data>", nullptr},
        {{"/usr/bin/env", "-iu", "LD_PRELOAD", "-v", "/bin/true"}, "<P:/usr/bin/env> <P:/bin/true>", nullptr},
        {{"/usr/bin/env", "-C", "zakazano", "-C", "/srv", "/bin/true"}, "<P:/usr/bin/env> <F:/srv> <P:/bin/true>",
         nullptr},
        {{"/usr/bin/nice", "/usr/bin/env", "-iC", "/srv", "./x"}, "<P:/usr/bin/nice> <P:/usr/bin/env> <F:/srv> <P:./x@/srv>",
         nullptr},
        {{"/bin/sh", "-c", "env -C /srv ./x"}, nullptr, "programu env v řetězci shellu"},
        {{"/usr/bin/env", "--null", "./x"}, nullptr, "volba '--null' programu /usr/bin/env s příkazem"},
        {{"/usr/bin/env", "--chdir=/srv"}, nullptr, "složka programu /usr/bin/env bez příkazu"},
        // a terminal with nothing to run opens the user's shell; any word may name what it runs
        {{"/usr/bin/foot"}, "<P:/usr/bin/foot>", nullptr},
        {{"/usr/bin/env", "-C", "/srv", "gnome-terminal"}, "<P:/usr/bin/env> <F:/srv> <P:gnome-terminal>", nullptr},
        {{"/usr/bin/foot", "./x"}, nullptr, "terminál /usr/bin/foot se slovy za názvem"},
        {{"/usr/bin/xterm", "-e", "./x"}, nullptr, "terminál /usr/bin/xterm se slovy za názvem"},
        {{"/usr/bin/xargs", "logsave"}, nullptr, "xargs by doplnil program logsave"},
        {{"/usr/bin/python3", "-c", "x"}, nullptr, "volba '-c' programu /usr/bin/python3"},
        {{"/usr/bin/sudo", "./x"}, nullptr, "program /usr/bin/sudo spouští jiný program"},
        {{"/bin/sh"}, nullptr, "shell /bin/sh by četl příkazy ze vstupu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(QLatin1Char(' ')).toStdString());
        TShellScriptState state;
        state.Physical = true;
        QStringList judged;
        QStringList marks;
        const TShellWordJudge judge = [&](const TShellCommandWord& word) {
            const std::optional<QString> mark = MarkingJudge(word, judged);
            marks << mark.value_or(QString());
            return mark;
        };
        QString why;
        const bool told = ReadProgramWords(row.words, state, judge, &why).has_value();
        if (row.judged) {
            EXPECT_TRUE(told) << why.toStdString();
            EXPECT_EQ(marks.join(QLatin1Char(' ')), QString::fromUtf8(row.judged));
        } else {
            EXPECT_FALSE(told);
            EXPECT_TRUE(why.contains(QString::fromUtf8(row.reason))) << why.toStdString();
        }
    }
}

// The words a program run by itself is started with are those the judge
// gave: the program, a shell's or an interpreter's script, a wrapper's
// program and the string of "-c" as judged, every other word as it stands.
TEST(ShellLineTest, AProgramRunByItselfGetsTheWordsAsJudged)
{
    struct Row {
        QStringList words;
        QStringList run;
    } rows[] = {
        {{"/bin/sh", "ZALOHA.SH", "a b", "it's"}, {"/J/bin/sh", "/JZALOHA.SH", "a b", "it's"}},
        {{"/usr/bin/env", "./VLASTNI", "x"}, {"/J/usr/bin/env", "/J./VLASTNI", "x"}},
        {{"/usr/bin/env", "/bin/sh", "ZALOHA.SH"}, {"/J/usr/bin/env", "/J/bin/sh", "/JZALOHA.SH"}},
        {{"/usr/bin/nice", "-n", "5", "./VLASTNI", ""}, {"/J/usr/bin/nice", "-n", "5", "/J./VLASTNI", ""}},
        {{"/bin/sh", "-c", "./x \"$1\" > v", "jmeno"},
         {"/J/bin/sh", "-c", "'/J./x' \"$1\" > v", "jmeno"}},
        // env takes each of its words as it stands
        {{"/usr/bin/env", "LANG=C", "MANZEL=Jan 'Novák'", "PRAZDNA=", "./x"},
         {"/J/usr/bin/env", "LANG=C", "MANZEL=Jan 'Novák'", "PRAZDNA=", "/J./x"}},
        {{"/usr/bin/env", "-i", "SLOZKA=/domov", "/bin/sh", "-c", "cd \"$SLOZKA\" && ./x"},
         {"/J/usr/bin/env", "-i", "SLOZKA=/domov", "/J/bin/sh", "-c", "cd -P -- '/J/domov' && '/J./x'"}},
        {{"/usr/bin/env", "--", "MANZEL=Jan", "./x"}, {"/J/usr/bin/env", "--", "MANZEL=Jan", "/J./x"}},
        // env's folders are out of its words, in every form and wherever env stands (the menu enters the
        // last one itself); what was bundled with them stays
        {{"/usr/bin/env", "-u", "A", "-C", "Data", "./x"}, {"/J/usr/bin/env", "-u", "A", "/J./x"}},
        {{"/usr/bin/env", "--chdir=it's", "./x"}, {"/J/usr/bin/env", "/J./x"}},
        {{"/usr/bin/env", "--chdir", "Data", "--", "./x"}, {"/J/usr/bin/env", "--", "/J./x"}},
        {{"/usr/bin/env", "-iC", "Data", "./x"}, {"/J/usr/bin/env", "-i", "/J./x"}},
        {{"/usr/bin/env", "-vCData", "./x"}, {"/J/usr/bin/env", "-v", "/J./x"}},
        {{"/usr/bin/env", "-Ci", "./x"}, {"/J/usr/bin/env", "/J./x"}},
        {{"/usr/bin/env", "-C", "A", "-viCB", "--chdir", "C", "-", "X=1", "./x"},
         {"/J/usr/bin/env", "-vi", "-", "X=1", "/J./x"}},
        {{"/usr/bin/nice", "-n", "5", "/usr/bin/env", "-C", "/srv", "./x", "-C", "a"},
         {"/J/usr/bin/nice", "-n", "5", "/J/usr/bin/env", "/J./x", "-C", "a"}},
        {{"/usr/bin/timeout", "5", "env", "-C", "/srv", "nohup", "env", "--chdir=Data", "./x"},
         {"/J/usr/bin/timeout", "5", "/Jenv", "/Jnohup", "/Jenv", "/J./x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(QLatin1Char(' ')).toStdString());
        TShellScriptState state;
        // as the menu's judge: what runs by the path judged, quoted; the rest as written
        const TShellWordJudge judge = [](const TShellCommandWord& word) {
            const bool runs = word.Use == TShellWordUse::Program || word.Use == TShellWordUse::Script
                              || word.Use == TShellWordUse::Folder;
            return std::optional<QString>(runs ? ShellQuote(QStringLiteral("/J") + word.Text) : word.Written);
        };
        QString why;
        const std::optional<QStringList> run = ReadProgramWords(row.words, state, judge, &why);
        ASSERT_TRUE(run) << why.toStdString();
        EXPECT_EQ(*run, row.run);
    }
    // a variable refused in a line is refused in env's word too
    const struct {
        QStringList words;
        const char* why;
    } refused[] = {
        {{"/usr/bin/env", "LD_PRELOAD=./lib.so", "/bin/true"}, "proměnná LD_PRELOAD"},
        {{"/usr/bin/env", "PATH=.", "true"}, "PATH"},
        {{"/usr/bin/env", "A+=x", "/bin/true"}, "název proměnné"},
        {{"/usr/bin/env", "=x", "/bin/true"}, "název proměnné"},
        {{"/usr/bin/env", "--", "LD_PRELOAD=./lib.so", "/bin/true"}, "proměnná LD_PRELOAD"},
        {{"/usr/bin/env", "-C", "/srv", "LD_PRELOAD=./lib.so", "/bin/true"}, "proměnná LD_PRELOAD"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.words.join(QLatin1Char(' ')).toStdString());
        TShellScriptState state;
        QString why;
        EXPECT_FALSE(ReadProgramWords(row.words, state, [](const TShellCommandWord& word) {
            return std::optional<QString>(word.Written);
        }, &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(row.why))) << why.toStdString();
    }
}

// A shell, an interpreter or a wrapper is known for what it is whatever name
// starts it: by the file its links lead to (one of the names the platform's
// packages give it), by another name of that file (a hard link, not a
// symbolic link beside it) and by its name with a version or a platform
// after it; a name that runs nothing counts only when its file runs nothing
// too, and a name and a file of two kinds cannot be told.
TEST(ShellLineTest, AProgramIsKnownWhateverNameStartsIt)
{
    testing_support::TTempDir dir;
    const auto link = [&](const QString& name, const QString& target) {
        ASSERT_TRUE(QFile::link(target, dir.File(name))) << name.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujperl"), QStringLiteral("/usr/bin/perl")));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujsh"), QStringLiteral("/bin/dash")));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("cat"), QStringLiteral("/bin/dash")));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("echo"), QStringLiteral("/bin/true")));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("env"), QStringLiteral("/usr/bin/perl")));
    // a name of the platform's packages that leads to a versioned one
    dir.Write(QStringLiteral("php8.2"), "x");
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("php.default"), dir.File(QStringLiteral("php8.2"))));
    // two names of one file, one of them an interpreter's
    dir.Write(QStringLiteral("ruby"), "x");
    ASSERT_EQ(::link(QFile::encodeName(dir.File(QStringLiteral("ruby"))).constData(),
                     QFile::encodeName(dir.File(QStringLiteral("nastroj"))).constData()),
              0);
    dir.Write(QStringLiteral("obycejny"), "x");
    // the files the platform's packages install, with their links
    dir.Write(QStringLiteral("rakudo"), "x");
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("raku"), dir.File(QStringLiteral("rakudo"))));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujraku"), dir.File(QStringLiteral("rakudo"))));
    dir.Write(QStringLiteral("gjs-console"), "x");
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujgjs"), dir.File(QStringLiteral("gjs-console"))));
    // luatex, which only compiles when started as texluac, and python's debugger by its module's file
    dir.Write(QStringLiteral("luatex"), "x");
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("texluac"), dir.File(QStringLiteral("luatex"))));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujluac"), dir.File(QStringLiteral("luatex"))));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("texluajitc"), dir.File(QStringLiteral("luatex"))));
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("lib/python3.11")));
    dir.Write(QStringLiteral("lib/python3.11/pdb.py"), "x");
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("mujpdb"), dir.File(QStringLiteral("lib/python3.11/pdb.py"))));
    // a hard link of dash beside a symbolic link to it of another runner's name (where the folder is on dash's
    // file system)
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("x")));
    ASSERT_NO_FATAL_FAILURE(link(QStringLiteral("x/env"), QStringLiteral("/bin/dash")));
    const bool hardDash = ::link(QFile::encodeName(QFileInfo(QStringLiteral("/bin/dash")).canonicalFilePath()),
                                 QFile::encodeName(dir.File(QStringLiteral("x/tvrdydash"))))
                          == 0;
    struct Row {
        const char* line;
        const char* rewritten; // nullptr: not tellable
        const char* reason;
    };
    QList<Row> rows = {
        {"mujperl skript.pl a", "<P:mujperl> <S:skript.pl> <A:a>", nullptr},
        {"mujsh zprava.sh", "<P:mujsh> <S:zprava.sh>", nullptr},
        {"mujsh -c './x'", "<P:mujsh> -c '<P:./x>'", nullptr},
        {"php.default x.php", "<P:php.default> <S:x.php>", nullptr},
        {"nastroj x.rb", "<P:nastroj> <S:x.rb>", nullptr},
        {"obycejny x", "<P:obycejny> <A:x>", nullptr},
        {"perl5.36-x86_64-linux-gnu skript.pl", "<P:perl5.36-x86_64-linux-gnu> <S:skript.pl>", nullptr},
        {"python3.11-aarch64-linux-gnu s.py", "<P:python3.11-aarch64-linux-gnu> <S:s.py>", nullptr},
        {"python3-config --cflags", "<P:python3-config> --cflags", nullptr},
        {"echo x | xargs ./echo", "echo x | <P:xargs> <P:./echo>", nullptr},
        {"echo x | xargs ./cat", nullptr, "xargs by doplnil program ./cat"},
        {"find . -exec ./cat {} ;", nullptr, "program find s volbou -exec spouští"},
        {"./env ./x", nullptr, "program ./env spouští jiný program"},
        {"mujraku x.raku", "<P:mujraku> <S:x.raku>", nullptr},
        {"raku x.raku", "<P:raku> <S:x.raku>", nullptr},
        {"mujgjs x.js", "<P:mujgjs> <S:x.js>", nullptr},
        {"texluac -p x.lua", "<P:texluac> -p <A:x.lua>", nullptr},
        {"texluac -o x.luac x.lua", "<P:texluac> -o <A:x.luac> <A:x.lua>", nullptr},
        {"mujluac -p x.lua", nullptr, "volba -p programu mujluac"},
        {"texluajitc -p x.lua", nullptr, "volba -p programu texluajitc"},
        {"mujpdb x.py", nullptr, "program mujpdb spouští jiný program"},
    };
    if (hardDash)
        rows.append({"x/tvrdydash zaloha.sh", "<P:x/tvrdydash> <S:zaloha.sh>", nullptr});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        TShellScriptState state;
        QStringList judged;
        // as the menu's judge: tells the file a program's word names, in the folder
        const TShellWordJudge judge = [&](const TShellCommandWord& word) {
            if (word.Resolved && word.Use == TShellWordUse::Program)
                *word.Resolved = QFileInfo(dir.File(word.Text)).exists() ? dir.File(word.Text) : QString();
            return MarkingJudge(word, judged);
        };
        QString why;
        const std::optional<QString> rewritten = RewriteShellLine(QString::fromUtf8(row.line), state, judge, &why);
        if (row.rewritten) {
            ASSERT_TRUE(rewritten) << why.toStdString();
            EXPECT_EQ(*rewritten, QString::fromUtf8(row.rewritten));
        } else {
            EXPECT_FALSE(rewritten) << rewritten->toStdString();
            EXPECT_TRUE(why.contains(QString::fromUtf8(row.reason))) << why.toStdString();
        }
    }
}

// Every file the platform's packages install a shell, an interpreter, the
// loader, an emulator or a terminal as is known for the runner it is, by
// the file's own name: a build of it, a wrapper or a client, a launcher;
// a name that only shares a part of a runner's stays an ordinary program.
TEST(ShellLineTest, EveryFileOfARunnerIsKnownByItsOwnName)
{
    // the program with the words after it: rewritten as told ("%1" the program), or not tellable as a program
    // that runs another
    const auto check = [](const char* program, const char* words, const char* rewritten) {
        SCOPED_TRACE(program);
        const QString name = QString::fromUtf8(program);
        TShellScriptState state;
        QStringList judged;
        QString why;
        const std::optional<QString> line = RewriteShellLine(
            name + QLatin1String(words), state,
            [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); }, &why);
        if (!rewritten) {
            EXPECT_FALSE(line);
            EXPECT_TRUE(why.contains(QStringLiteral("program %1 spouští jiný program").arg(name))) << why.toStdString();
        } else {
            ASSERT_TRUE(line) << why.toStdString();
            EXPECT_EQ(*line, QString::fromUtf8(rewritten).arg(name));
        }
    };
    // they run the script or the binary they are given
    const char* const scripts[] = {
        "/bin/bash-static", "/usr/bin/pmpython", "/usr/lib/pcp/bin/pcp-python",
        "/usr/bin/sage-python", "/usr/bin/libtbx.python", "/usr/bin/cctbx.python", "/usr/bin/annlib.python",
        "/usr/bin/boost.python", "/usr/bin/cbflib.python", "/usr/bin/ccp4io.python", "/usr/bin/cma_es.python",
        "/usr/bin/crys3d.python", "/usr/bin/dxtbx.python", "/usr/bin/fable.python", "/usr/bin/gltbx.python",
        "/usr/bin/iotbx.python", "/usr/bin/mmtbx.python", "/usr/bin/omptbx.python", "/usr/bin/rstbx.python",
        "/usr/bin/scitbx.python", "/usr/bin/smtbx.python", "/usr/bin/spotfinder.python", "/usr/bin/wxtbx.python",
        "/usr/bin/cctbx.wxpython", "/usr/bin/ipython3", "/usr/bin/ptpython3.11", "/usr/bin/pvpython",
        "/usr/bin/vtkpython-9.0", "/usr/bin/run-escript3", "/usr/bin/cpanp-run-perl", "/usr/bin/lua-any",
        "/usr/bin/atf-sh", "/usr/bin/runawk", "/usr/bin/xotclsh", "/usr/bin/ts-node",
        "/lib/x86_64-linux-musl/libc.so", "/usr/bin/owish", "/usr/bin/xowish", "/usr/bin/nxwish", "/usr/bin/nxsh",
        "/usr/bin/calcwish", "/usr/bin/cgiowish", "/usr/bin/plotwish", "/usr/bin/uuwish", "/usr/lib/wordnet/wishwn",
        "/usr/lib/tkdesk/tkdesksh", "/usr/bin/ibdmsh", "/usr/bin/jimsh", "/usr/bin/rpmlua", "/usr/bin/mflua-nowin",
        "/usr/bin/mfluajit", "/usr/bin/cjs", "/usr/bin/cjs-console", "/usr/bin/pruby", "/usr/bin/mirb",
        "/usr/bin/mono-service", "/usr/lib/elixir/bin/elixirc",
        "/usr/bin/iex", "/usr/bin/freecadcmd", "/usr/lib/freecad/bin/freecadcmd-python3", "/usr/bin/globus-sh-exec",
        "/usr/bin/tkcon", "/usr/bin/js", "/usr/bin/rhino", "/usr/bin/rhino-debugger", "/usr/bin/js102",
        "/usr/bin/flow-node", "/usr/bin/bsh", "/usr/bin/pltcl", "/usr/bin/haltcl", "/usr/bin/tcl3270",
        "/usr/bin/ptksh", "/usr/bin/haserl", "/usr/bin/osh", "/usr/bin/tesh", "/usr/lib/cgi-bin/php.default",
        "/usr/bin/duk", "/usr/bin/jsc", "/usr/bin/csharp", "/usr/bin/bats", "/usr/libexec/bats-core/bats-exec-file"};
    for (const char* program : scripts)
        check(program, " ./x a", "<P:%1> <S:./x> <A:a>");
    // they run a program in a way not told
    const char* const runners[] = {
        "/usr/bin/dosbox-debug", "/usr/lib/wine/wine64-preloader.static", "/usr/bin/fakeroot-pseudo",
        "/usr/bin/kmk_ash", "/usr/bin/kmk_gmake", "/bin/mksh-static", "/usr/bin/rmksh", "/usr/bin/avr-gdb",
        "/usr/bin/rust-gdb", "/usr/bin/idle", "/usr/bin/idle-python3.11", "/bin/rksh93", "/bin/rlksh", "/bin/rzsh",
        "/usr/bin/fizsh", "/bin/sash", "/usr/bin/elvish", "/usr/bin/xonsh", "/usr/bin/fdsh", "/usr/sbin/rush",
        "/usr/bin/slsh", "/usr/libexec/sendmail/smrsh", "/usr/libexec/sudo/sesh", "/usr/sbin/jk_chrootsh",
        "/usr/sbin/jk_lsh", "/usr/bin/multiruby",
        "/usr/bin/qtcsh", "/usr/lib/gridengine/qtcsh", "/usr/bin/libtbx.tcsh",
        "/usr/bin/pagsh", "/usr/bin/pagsh.openafs", "/usr/bin/kpagsh", "/usr/bin/socksify_ruby",
        "/usr/bin/ruby-standalone", "/usr/bin/kmk_redirect", "/usr/bin/gdbserver", "/usr/bin/scriptlive",
        "/usr/bin/s6-setsid", "/usr/bin/s6-envdir", "/usr/bin/s6-setuidgid", "/usr/bin/s6-ipcserver",
        "/usr/bin/s6-supervise", "/usr/bin/execlineb", "/usr/lib/execline/bin/foreground",
        "/usr/lib/execline/bin/if", "/usr/bin/chpst", "/usr/bin/envdir", "/usr/bin/setuidgid", "/usr/bin/runsv",
        "/usr/bin/mpirun.openmpi", "/usr/bin/mpiexec", "/usr/bin/orterun", "/usr/bin/nbdsh", "/usr/bin/bosh",
        "/usr/bin/uwsgi_python311", "/usr/bin/uwsgi-core", "/usr/bin/winetricks", "/usr/bin/q4wine-cli",
        "/usr/bin/multixterm", "/usr/lib/erlang/bin/run_erl", "/usr/bin/rc", "/usr/bin/rc.byron", "/usr/bin/mix",
        "/usr/bin/timed-run", "/usr/bin/expect_timed-run", "/usr/bin/kibitz", "/usr/bin/expect_dislocate",
        "/usr/bin/choom", "/usr/bin/pee", "/usr/bin/zrun", "/usr/bin/pytest-3", "/usr/bin/python3.11-coverage",
        "/usr/bin/irb3.1", "/usr/bin/jirb", "/usr/bin/pirb", "/usr/bin/irb_tioga", "/usr/lib/python3.11/pdb.py",
        "/usr/lib/python3/profile.py", "/usr/lib/pypy3.9/cProfile.py"};
    for (const char* program : runners)
        check(program, " -e ./x", nullptr);
    // the terminals, those the x-terminal-emulator alternative leads to and the clients of one: with nothing
    // to run they open the user's shell; a command in any form, an option too, is refused as such
    const char* const terminals[] = {
        "gnome-terminal", "konsole", "xfce4-terminal", "xterm", "uxterm", "lxterm", "koi8rxterm",
        "/usr/bin/x-terminal-emulator", "/usr/bin/gnome-terminal.wrapper", "/usr/bin/mate-terminal.wrapper",
        "/usr/bin/xfce4-terminal.wrapper", "/usr/bin/tilix.wrapper", "mate-terminal", "lxterminal", "terminator",
        "tilix", "kitty", "alacritty", "urxvt", "rxvt", "rxvt-unicode", "/usr/bin/urxvtc", "/usr/bin/urxvtcd",
        "/usr/bin/cool-retro-term", "/usr/bin/foot", "/usr/bin/footclient", "/usr/bin/mlterm", "/usr/bin/mlclient",
        "/usr/bin/pterm", "/usr/bin/qterminal", "/usr/bin/st", "/usr/bin/stterm", "/usr/bin/termit",
        "/usr/bin/txiterm", "/usr/bin/xiterm+thai", "/usr/bin/zutty", "/usr/bin/Eterm", "/usr/bin/kgx",
        "/usr/bin/sakura", "/usr/bin/terminology", "/usr/bin/deepin-terminal"};
    const char* const commands[] = {" -e ./x", " -x ./x",     " -- ./x",     " ./x", " --command=./x",
                                    " -e",     " --noclose -e ./x", " --maximize", " \"\""};
    for (const char* program : terminals) {
        SCOPED_TRACE(program);
        const QString name = QString::fromUtf8(program);
        TShellScriptState state;
        QStringList judged;
        QString why;
        const auto judge = [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); };
        const std::optional<QString> alone = RewriteShellLine(name + QLatin1String(" &"), state, judge, &why);
        ASSERT_TRUE(alone) << why.toStdString();
        EXPECT_EQ(*alone, QStringLiteral("<P:%1> &").arg(name));
        for (const char* words : commands) {
            SCOPED_TRACE(words);
            EXPECT_FALSE(RewriteShellLine(name + QLatin1String(words), state, judge, &why));
            EXPECT_TRUE(why.contains(QStringLiteral("terminál %1 se slovy za názvem: terminál smí být v řádku menu "
                                                    "jen sám, bez dalších slov")
                                         .arg(name)))
                << why.toStdString();
        }
    }
    // names that only share a part
    const char* const ordinary[] = {"bashbug", "perldoc", "python3-config", "urxvtd", "texluac", "fish_indent",
                                    "node-static", "kmk_echo", "gawkbug", "pmdabcc.python", "python3.11-dbg-config",
                                    "byobu-config", "gdb-add-index", "libc.so.6", "Swish", "dwishellmath",
                                    "publish", "refresh", "finish", "xidle", "idlestat", "idle3ctl", "shcomp93",
                                    "/srv/mvq/Skripty/profile.py", "/usr/lib/python3.11/tabnanny.py",
                                    "rushwho", "texluajitc", "jellyfish", "js8", "js78-config", "rhino-jsc",
                                    "s6-svstat", "s6-svc", "s6-ioconnect", "tkconch3", "elixir-column",
                                    "phpize.default", "mono-xmltool", "globus-hostname", "qtcreator", "kash",
                                    "ysh", "xbsh", "expect_mkpasswd", "mixer", "rcs"};
    for (const char* program : ordinary)
        check(program, " ./x", "<P:%1> <A:./x>");
}

// The programs of the families' own packages and those whose manual says
// they run the command or the file given (data/runners.txt: a name, what
// its manual says it does, the package), each read as it says: a script
// judged, a command judged as the line's program, refused as a program
// that runs another in its own way, a terminal alone, or an ordinary
// program whose words are data.
TEST(ShellLineTest, EveryProgramOfTheSweptPackagesIsReadAsItsManualSays)
{
    QFile table(testing_support::SourceDir() + QStringLiteral("tests/ui/data/runners.txt"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList kinds = {QStringLiteral("script"), QStringLiteral("wrapper"), QStringLiteral("runs"),
                               QStringLiteral("terminal"), QStringLiteral("ordinary")};
    int rows = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_GE(fields.size(), 2) << line.toStdString();
        const QString& name = fields.at(0);
        const QString& kind = fields.at(1);
        ASSERT_TRUE(kinds.contains(kind)) << line.toStdString();
        ++rows;
        SCOPED_TRACE(line.toStdString());
        const auto read = [&](const QString& words, QString* why) {
            TShellScriptState state;
            QStringList judged;
            return RewriteShellLine(name + words, state,
                                    [&](const TShellCommandWord& word) { return MarkingJudge(word, judged); }, why);
        };
        QString why;
        const std::optional<QString> given = read(QStringLiteral(" ./x a"), &why);
        if (kind == QLatin1String("runs")) {
            EXPECT_FALSE(given);
            EXPECT_TRUE(why.contains(QStringLiteral("program %1 spouští jiný program").arg(name))) << why.toStdString();
        } else if (kind == QLatin1String("terminal")) {
            EXPECT_FALSE(given);
            EXPECT_TRUE(why.contains(QStringLiteral("terminál %1 se slovy za názvem").arg(name))) << why.toStdString();
            EXPECT_EQ(read(QString(), &why).value_or(QString()), QStringLiteral("<P:%1>").arg(name)) << why.toStdString();
        } else {
            const char* const expected = kind == QLatin1String("script")    ? "<P:%1> <S:./x> <A:a>"
                                         : kind == QLatin1String("wrapper") ? "<P:%1> <P:./x> <A:a>"
                                                                             : "<P:%1> <A:./x> <A:a>";
            EXPECT_EQ(given.value_or(why), QString::fromUtf8(expected).arg(name));
        }
    }
    EXPECT_GT(rows, 0);
}
