// Running the chosen items of the main menu.
#include "MenuFixture.h"

#include "base/RaBrowseState.h"
#include "base/RaExitLog.h"
#include "base/RaTempFiles.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "support/ChildProcess.h"
#include "support/EnvGuard.h"
#include "support/FolderAcl.h"
#include "support/GroupUsers.h"
#include "support/HiddenProc.h"
#include "support/LeaseHolder.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaMenuRun.h"
#include "ui/RaWMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include <future>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ui;
using testing_support::TMenuFixture;

namespace {

// Writes an executable shell script.
QString WriteScript(const testing_support::TTempDir& dir, const QString& name, const QString& body)
{
    QDir(dir.Path()).mkpath(QFileInfo(dir.File(name)).path());
    const QString path = dir.Write(name, (QStringLiteral("#!/bin/sh\n") + body + QLatin1Char('\n')).toUtf8());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A folder closed to the writing of its group and others, whatever the
// creation mask: programs in it are judged by their own mode only.
void ClosedFolder(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

} // namespace

TEST(MenuRunTest, ClassifyingTheLinesOfAnItem)
{
    testing_support::TTempDir dir(false);
    WriteScript(dir, QStringLiteral("bin/prog"), QStringLiteral("exit 0"));
    const QString other = WriteScript(dir, QStringLiteral("elsewhere/prog2"), QStringLiteral("exit 0"));
    dir.Write(QStringLiteral("bin/plain"), "not executable");
    const QString adrProg = dir.Path() + QStringLiteral("bin/");
    struct Row {
        QStringList lines;
        int internal;
        int external;
        bool submenu;
        bool association;
        bool batch;
        const char* why;
    } rows[] = {
        {{QStringLiteral(".INT A")}, 1, 0, false, false, true, "an internal line forces the script"},
        {{QStringLiteral("prog a b"), other + QStringLiteral(" x")}, 0, 1, false, false, false,
         "two programs, one by name in the program folder and one by its path, run by themselves"},
        {{QStringLiteral("echo hi > out.txt")}, 0, 1, false, false, true, "a line for the shell"},
        {{QStringLiteral("plain")}, 0, 1, false, false, true, "a file that is not executable is no program"},
        {{QStringLiteral(".TST x"), QStringLiteral(".INT A"), QStringLiteral("prog")}, 2, 3, false, false, true,
         "test lines are skipped"},
        {{QStringLiteral("prog"), QStringLiteral(".INT A")}, 2, 1, false, false, true, "the program stands first"},
        {{QStringLiteral("prog"), QStringLiteral(".MNU sub.mnu"), QStringLiteral(".INT A")}, 0, 1, true, false, true,
         "the scan ends at the submenu"},
        {{QStringLiteral(".ASOC a.pdf"), QStringLiteral(".ASOC b.pdf")}, 0, 0, false, true, true, "documents"},
        {{QStringLiteral(".INT A"), QStringLiteral(".NMEXT X"), QStringLiteral(".ADRM d/")}, 1, 0, false, false, true,
         "lines that are never run are no external lines"},
        {{QStringLiteral("PROG.EXE /x")}, 0, 1, false, false, false, "a name with .EXE names a program"},
        {{QStringLiteral(".NMEXT X"), QStringLiteral(".ADRM d/"), QStringLiteral("prog")}, 0, 3, false, false, false,
         "\".NMEXT\" and \".ADRM\" lines need no script"},
    };
    for (const Row& r : rows) {
        const TItemPlan plan = PlanItemLines(r.lines, adrProg);
        EXPECT_EQ(plan.FirstInternal, r.internal) << r.why;
        EXPECT_EQ(plan.FirstExternal, r.external) << r.why;
        EXPECT_EQ(plan.Submenu, r.submenu) << r.why;
        EXPECT_EQ(plan.Association, r.association) << r.why;
        EXPECT_EQ(plan.Batch, r.batch) << r.why;
    }
}

TEST(MenuRunTest, ScriptLines)
{
    testing_support::TEnvGuard path("PATH");
    qputenv("PATH", "rel:/usr/bin::/bin");
    testing_support::TTempDir dir(false);
    const QString adrProg = dir.Path() + QStringLiteral("it's/");
    ASSERT_NO_FATAL_FAILURE(ClosedFolder(adrProg));
    dir.Write(QStringLiteral("it's/Hlaseni.TXT"), "x");
    TShellScriptState state;
    TJudgedProgram program;
    TJudgedFolders cds;
    EXPECT_EQ(ShellCommandLine(QStringLiteral("if exist hlaseni.txt cat hlaseni.txt"), adrProg, dir.Path(), state,
                               program, cds),
              QStringLiteral("if [ -e '") + dir.Path()
                  + QStringLiteral("it'\\''s/Hlaseni.TXT' ]; then '/usr/bin/cat' hlaseni.txt; fi"))
        << "the file is found in the program folder whatever its case, and quoted; the program by the judged "
           "folders of PATH";
    EXPECT_EQ(ShellCommandLine(QStringLiteral("IF EXIST /tmp/x"), adrProg, dir.Path(), state, program, cds),
              QStringLiteral("if [ -e '/tmp/x' ]; then :; fi"));
    EXPECT_EQ(ShellCommandLine(QStringLiteral("echo $HOME > a"), adrProg, dir.Path(), state, program, cds),
              QStringLiteral("echo $HOME > a"));
    EXPECT_EQ(program.Verdict, TProgramVerdict::Runs);
    // a program the shell would run as a file is the file judged, found whatever its case
    QString own = WriteScript(dir, QStringLiteral("it's/Nastroj"), QStringLiteral("exit 0"));
    EXPECT_EQ(ShellCommandLine(QStringLiteral("\"./nastroj\" a > b"), adrProg, adrProg, state, program, cds),
              QStringLiteral("'") + dir.Path() + QStringLiteral("it'\\''s/Nastroj' a > b"));
    EXPECT_EQ(program.Verdict, TProgramVerdict::Runs);
    EXPECT_EQ(ShellCommandLine(QStringLiteral("IF EXIST nastroj ./chybi x"), adrProg, adrProg, state, program, cds),
              QStringLiteral("if [ -e '") + own.replace(QLatin1Char('\''), QLatin1String("'\\''"))
                  + QStringLiteral("' ]; then :; fi"))
        << "a missing program is not run, as when the check finds no file";
    EXPECT_EQ(program.Verdict, TProgramVerdict::Runs);
    const QString untold = QStringLiteral("IF EXIST nastroj \"$PWD\"/nastroj");
    EXPECT_EQ(ShellCommandLine(untold, adrProg, adrProg, state, program, cds), QStringLiteral("if [ -e '")
                                                                             + own + QStringLiteral("' ]; then \"$PWD\"/nastroj; fi"));
    EXPECT_EQ(program.Verdict, TProgramVerdict::Untellable);
    EXPECT_EQ(program.Program, untold) << "the box names the menu's line";
    EXPECT_TRUE(program.Reason.contains(QStringLiteral("proměnná"))) << program.Reason.toStdString();

    ASSERT_NO_FATAL_FAILURE(ClosedFolder(dir.Path() + QStringLiteral("Prace")));
    WriteScript(dir, QStringLiteral("Prace/nastroj"), QStringLiteral("exit 0"));
    // a folder is entered by the descriptor judged, whatever its number
    // (after the script's own cd, which tells a folder it could not enter)
    const auto entered = [](QStringList lines) {
        static const QRegularExpression descriptor(QStringLiteral("/proc/self/fd/[0-9]+"));
        for (QString& line : lines)
            line.replace(descriptor, QStringLiteral("/proc/self/fd/N"));
        if (lines.size() > 1 && lines.at(1).startsWith(QLatin1String("cd() { command cd ")))
            lines.removeAt(1);
        return lines;
    };
    TJudgedFolders folders;
    EXPECT_EQ(entered(BatchScriptLines({QStringLiteral(".INT A"), QStringLiteral(".NMEXT B"), QStringLiteral(".TST c"),
                                        QStringLiteral("cd /"), QStringLiteral(".ADRM ") + dir.Path() + QStringLiteral("prace/"),
                                        QStringLiteral("./nastroj x"), QStringLiteral(".ADRP p/"), QStringLiteral(".XYZ y")},
                                       adrProg, program, folders)),
              (QStringList{QStringLiteral("PATH='/usr/bin:/bin'; export PATH; unset CDPATH"),
                           QStringLiteral("cd -P -- '/proc/self/fd/N'"),
                           QStringLiteral("cd -P -- '/proc/self/fd/N'"),
                           QStringLiteral("'") + dir.Path() + QStringLiteral("Prace/nastroj' x"),
                           QStringLiteral(".XYZ y")}))
        << "a name is looked up only in the judged folders of PATH; \".ADRM\" tells the folder again after a cd, "
           "entered by what was judged";
    ASSERT_EQ(folders.Descriptors().size(), 2);
    EXPECT_EQ(platform::CurrentPathOf(folders.Descriptors().at(0)), QByteArray("/"));
    EXPECT_EQ(QFile::decodeName(platform::CurrentPathOf(folders.Descriptors().at(1))),
              dir.Path() + QStringLiteral("Prace"))
        << "found whatever its case";
    EXPECT_EQ(program.Verdict, TProgramVerdict::Fails) << "\".XYZ\" is a name found nowhere: nothing runs";
    EXPECT_TRUE(program.Missing);
    EXPECT_TRUE(program.Reason.contains(QStringLiteral("nebyl nalezen v žádné složce PATH")))
        << program.Reason.toStdString();
    BatchScriptLines({QStringLiteral("cd \"$NIKDE\""), QStringLiteral("./nastroj x"), QStringLiteral("echo x")},
                     adrProg, program, folders);
    EXPECT_EQ(program.Verdict, TProgramVerdict::Untellable) << "a cd to a folder not known cannot be told";
    EXPECT_EQ(program.Program, QStringLiteral("cd \"$NIKDE\""));
    testing_support::TEnvGuard home("HOME");
    qputenv("HOME", QFile::encodeName(dir.Path()));
    EXPECT_EQ(BatchScriptLines({QStringLiteral("cd \"$HOME\""), QStringLiteral(".ADRM ") + dir.Path()
                                + QStringLiteral("prace/"), QStringLiteral("./nastroj x")},
                               adrProg, program, folders)
                  .last(),
              QStringLiteral("'") + dir.Path() + QStringLiteral("Prace/nastroj' x"))
        << "\".ADRM\" tells the folder again";
    EXPECT_EQ(program.Verdict, TProgramVerdict::Runs) << program.Reason.toStdString();
    EXPECT_EQ(entered(BatchScriptLines({QStringLiteral("cd ") + dir.Path() + QStringLiteral("prace && ./nastroj x")},
                                       adrProg, program, folders))
                  .last(),
              QStringLiteral("cd -P -- '/proc/self/fd/N' && '") + dir.Path() + QStringLiteral("Prace/nastroj' x"))
        << "a cd the line writes is followed whatever the case of its folder, and entered as judged";
    EXPECT_EQ(program.Verdict, TProgramVerdict::Runs) << program.Reason.toStdString();
    BatchScriptLines({QStringLiteral("cd ") + dir.Path() + QStringLiteral("chybi && ./nastroj x")}, adrProg, program,
                     folders);
    EXPECT_EQ(program.Verdict, TProgramVerdict::Fails) << "a folder missing runs nothing";
    EXPECT_TRUE(program.Folder);
    EXPECT_EQ(program.Program, dir.Path() + QStringLiteral("chybi"));

    const TExternalCommand command = ExternalCommand(QStringLiteral("prog \"a b\" c"), adrProg);
    EXPECT_EQ(command.Program, adrProg + QStringLiteral("prog"));
    EXPECT_EQ(command.Arguments, (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
}

// A path runs as the system walks it: made absolute by its folder only,
// and ".." after a link goes up from the link's target.
TEST(MenuRunTest, APathIsKeptAsTheSystemWalksIt)
{
    const struct {
        const char* folder;
        const char* path;
        const char* walked;
    } rows[] = {
        {"/a/b", "prog", "/a/b/prog"},
        {"/a/b/", "./prog", "/a/b/prog"},
        {"/a/b", "odkaz/../prog", "/a/b/odkaz/../prog"},
        {"/a", "/c//./d/../e", "/c/d/../e"},
        {"/a", "x/.", "/a/x/."},
        {"/a", "x/", "/a/x/"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PathAsWalked(QLatin1String(row.folder), QLatin1String(row.path)), QLatin1String(row.walked))
            << row.path;

    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Skripty/vnitrni"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Skripty/prog"), "#!/bin/sh\n", 0, 0755));
    ASSERT_NO_FATAL_FAILURE(PutLink(base + QStringLiteral("nahoru"), QStringLiteral("Skripty/vnitrni"), 0));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("prog"), "#!/bin/sh\n", Member, 0755));
    const TJudgedProgram judged = JudgeMenuProgram(base + QStringLiteral("nahoru/../prog"));
    EXPECT_EQ(judged.Verdict, TProgramVerdict::Runs) << judged.Reason.toStdString();
    EXPECT_EQ(judged.Program, base + QStringLiteral("nahoru/../prog"))
        << "the file walked (Skripty/prog), never the member's one that tidying the path would name";
}

// An argument that names an executable file is judged as a program; a
// document, a folder or an option is handed on as written.
TEST(MenuRunTest, AnArgumentThatNamesAProgramIsJudged)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Data/podslozka"), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("Data"), 0, 03770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/vlastni"), "#!/bin/sh\n", Member, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/.skryty"), "#!/bin/sh\n", Member, 0700));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/oznameni.odt"), "doc", Member, 0660));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/nastroj"), "#!/bin/sh\n", 0, 0755));
    const QString data = base + QStringLiteral("Data");
    const struct {
        const char* text;
        bool pattern;
        TProgramVerdict verdict;
        const char* why;
    } rows[] = {
        {"vlastni", false, TProgramVerdict::Refused, "a member's executable file"},
        {"./vlastni", false, TProgramVerdict::Refused, "the same by a relative path"},
        {"oznameni.odt", false, TProgramVerdict::Runs, "a member's document"},
        {"podslozka", false, TProgramVerdict::Runs, "a folder"},
        {"nastroj", false, TProgramVerdict::Runs, "root's program where the member cannot replace it (sticky)"},
        {"-l", false, TProgramVerdict::Runs, "an option"},
        {"chybi", false, TProgramVerdict::Runs, "nothing at the name"},
        {"vl*", true, TProgramVerdict::Refused, "a pattern that matches a member's executable"},
        {"*.odt", true, TProgramVerdict::Runs, "a pattern that matches documents only"},
        {"V*", true, TProgramVerdict::Runs, "a pattern matches case-sensitively"},
        {"*ry*", true, TProgramVerdict::Runs, "\"*\" never matches a leading \".\""},
        {".s*", true, TProgramVerdict::Refused, "a leading \".\" written"},
        {"vl*", false, TProgramVerdict::Runs, "quoted, the text itself"},
        {"*/vlastni", true, TProgramVerdict::Untellable, "a pattern in a folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const TJudgedProgram judged = JudgeArgument(QLatin1String(row.text), row.pattern, data);
        EXPECT_EQ(judged.Verdict, row.verdict) << judged.Reason.toStdString();
    }
    EXPECT_EQ(JudgeArgument(data + QStringLiteral("/vlastni"), false, QStringLiteral("/")).Program,
              data + QStringLiteral("/vlastni"))
        << "the box names the file";
    const TExternalCommand command
        = ExternalCommand(QStringLiteral("/bin/cat oznameni.odt vlastni"), QString(), data);
    EXPECT_EQ(command.Verdict, TProgramVerdict::Refused) << "a line run by itself judges its arguments alike";
    EXPECT_EQ(command.Program, data + QStringLiteral("/vlastni"));
    EXPECT_EQ(ExternalCommand(QStringLiteral("/bin/cat oznameni.odt"), QString(), data).Verdict,
              TProgramVerdict::Runs);
}

// The opener of documents is started by the path judged in the judged
// folders of PATH, and gets that PATH: a member's "xdg-open" in the current
// folder or in a folder the group may write is never started; none found is
// told and nothing is started.
TEST(MenuRunTest, TheOpenerIsStartedByItsJudgedPath)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member";
    TMenuFixture f;
    TTempDir tools(false);
    const QString base = tools.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QString log = base + QStringLiteral("opened.log");
    const QString wrong = base + QStringLiteral("wrong.log");
    const QByteArray member = "#!/bin/sh\necho \"$0\" >> '" + QFile::encodeName(wrong) + "'\n";
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("bin"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/xdg-open"),
                                "#!/bin/sh\necho \"$0|$PATH|$1\" >> '" + QFile::encodeName(log) + "'\n", 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("skupina"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Own(base + QStringLiteral("skupina"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("skupina/xdg-open"), member, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(f.dir.File(QStringLiteral("xdg-open")), member, Member, 0755));
    const QString document = f.dir.File(QStringLiteral("oznameni.txt"));
    f.dir.Write(QStringLiteral("oznameni.txt"), "x");
    TEnvGuard path("PATH");
    const QString savedOpener = ShellOpenProgram;
    ShellOpenProgram = QStringLiteral("xdg-open");
    qputenv("PATH", QFile::encodeName(QStringLiteral(".:") + base + QStringLiteral("skupina:") + base
                                      + QStringLiteral("bin")));
    EXPECT_GT(ShellOpenFile(document, QString(), true), 32);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadText(log).endsWith(QLatin1Char('\n')); }, 30000));
    EXPECT_EQ(ReadText(log), base + QStringLiteral("bin/xdg-open|") + base + QStringLiteral("bin|") + document
                                 + QLatin1Char('\n'));

    qputenv("PATH", QFile::encodeName(QStringLiteral(".:") + base + QStringLiteral("skupina")));
    EXPECT_EQ(ShellOpenFile(document, QString(), true), 32);
    // written in the error log as every start that failed, with a box or without
    EXPECT_EQ(ShellOpenFile(document, QString(), false), 32);
    ShellOpenProgram = savedOpener;
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("\n32 – Program pro otevření souboru (xdg-open) nebyl "
                                                           "nalezen v žádné složce PATH")))
        << f.ui.boxes[0].text.toStdString();
    const QStringList logged = LogLines(f.dir.File(base::ExitLogName()));
    EXPECT_EQ(logged.filter(QStringLiteral("Soubor %1 nebyl otevřen: 32 - Program pro otevření souboru (xdg-open) "
                                           "nebyl nalezen v žádné složce PATH")
                                .arg(document))
                  .size(),
              2)
        << logged.join(QLatin1Char('\n')).toStdString();
    try {
        RunProcessArgs(QStringLiteral("xdg-open"), {document}, QString(), true);
        ADD_FAILURE() << "started";
    } catch (const EExecuteError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("nebyl nalezen"))) << error.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(wrong)) << "no member's opener ran";
}

TEST(MenuRunTest, RunningProcesses)
{
    testing_support::TTempDir dir;
    EXPECT_EQ(RunProcessArgs(QStringLiteral("true"), {}, QString(), true), 0);
    EXPECT_EQ(RunProcess(QStringLiteral("sh -c \"exit 3\""), QString(), QString(), true, false), 3);
    QDir().mkpath(QStringLiteral("Work"));
    RunProcessArgs(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("pwd > where.txt")},
                   QStringLiteral("work/"), true);
    EXPECT_EQ(ReadText(dir.File(QStringLiteral("Work/where.txt"))).trimmed(), QDir(dir.Path() + QStringLiteral("Work")).canonicalPath());
    try {
        RunProcessArgs(dir.File(QStringLiteral("no-such-program")), {}, QString(), true);
        ADD_FAILURE() << "no error";
    } catch (const EExecuteError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Selhání spuštění programu. ")));
    }
}

TEST(MenuRunTest, InternalCommands)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Int\n.INT otevri\nb: Mt\n.INTMT tisk\n"
                                                         "c: Mf\n.INTMF export\n"));
    f.Load(QStringLiteral("m.mnu"));
    f.menu->MinOnRun = false;
    f.form.show();
    QStringList calls;
    f.menu->OnCallInt = [&](QObject* sender, const QString& cmd) {
        calls << cmd + (f.form.isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"))
                     + (f.menu->ActionOf(f.menu->EndItem())->shortcut().isEmpty() ? QString() : QStringLiteral(" esc"));
        EXPECT_NE(f.menu->NodeOf(sender), nullptr) << "the sender is the chosen item";
        EXPECT_TRUE(f.menu->Busy);
        return true;
    };
    for (const char* caption : {"A: Int", "B: Mt", "C: Mf"})
        f.menu->ItemClick(f.Item(QString::fromUtf8(caption)));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("OTEVRI shown"), QStringLiteral("TISK hidden"),
                                  QStringLiteral("EXPORT shown")}))
        << "\".INTMT\" always hides the window, \".INT\" asks MinOnRun, \".INTMF\" never; Esc is off meanwhile";
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_FALSE(f.menu->Busy);
    EXPECT_EQ(f.menu->ActionOf(f.menu->EndItem())->shortcut(), QKeySequence(Qt::Key_Escape));

    calls.clear();
    f.menu->Busy = true;
    f.menu->ItemClick(f.Item(QStringLiteral("A: Int")));
    EXPECT_TRUE(calls.isEmpty()) << "a click while busy is ignored";
}

TEST(MenuRunTest, SeveralLinesRunThroughAScript)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n"
                                                         "a: Skript\n.HIDEAPP 0\necho one > out.txt\necho two >> out.txt\n"
                                                         "b: Oboji\n.INT PRVNI\necho x > both.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    QString script;
    QString scriptText;
    QStringList after;
    f.menu->OnCallBExt = [&](QObject*, const QString& name) {
        script = name;
        scriptText = ReadText(name);
        return true;
    };
    f.menu->OnCallAExt = [&](QObject*, const QString& name) {
        after << name;
        return true;
    };
    f.menu->ItemClick(f.Item(QStringLiteral("A: Skript")));
    EXPECT_EQ(ReadText(f.dir.File(QStringLiteral("out.txt"))), QStringLiteral("one\ntwo\n"));
    EXPECT_FALSE(script.isEmpty());
    EXPECT_EQ(after, QStringList{script});
    EXPECT_FALSE(QFile::exists(script)) << "the script is removed afterwards";

    bool existedAtCall = true;
    f.menu->OnCallInt = [&](QObject*, const QString&) {
        existedAtCall = QFile::exists(f.dir.File(QStringLiteral("both.txt")));
        return true;
    };
    f.menu->ItemClick(f.Item(QStringLiteral("B: Oboji")));
    EXPECT_FALSE(existedAtCall) << "the internal command stands first and runs first";
    EXPECT_TRUE(QFile::exists(f.dir.File(QStringLiteral("both.txt"))));
    EXPECT_FALSE(scriptText.contains(QStringLiteral(".INT"))) << scriptText;
}

TEST(MenuRunTest, ProgramsRunOneByOneInTheirFolders)
{
    TMenuFixture f;
    WriteScript(f.dir, QStringLiteral("bin/rec"), QStringLiteral("echo \"$@\" >> rec.log"));
    QDir(f.dir.Path()).mkpath(QStringLiteral("work"));
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Programy\n.HIDEAPP 0\nrec a b\n.ADRM work/\nrec c\n"));
    f.menu->AdrProg = f.dir.Path() + QStringLiteral("bin/");
    QStringList scripts;
    f.menu->OnCallBExt = [&](QObject*, const QString& name) {
        scripts << name;
        return true;
    };
    QStringList executed;
    f.menu->OnExecExt = [&](QObject*, QString& cmd) {
        executed << cmd;
        return true;
    };
    f.Load(QStringLiteral("m.mnu"));
    f.menu->ItemClick(f.Item(QStringLiteral("A: Programy")));
    EXPECT_EQ(scripts, QStringList{QString()}) << "no script for programs";
    EXPECT_EQ(executed, (QStringList{QStringLiteral("rec a b"), QStringLiteral("rec c")}));
    EXPECT_EQ(ReadText(f.dir.File(QStringLiteral("rec.log"))), QStringLiteral("a b\n"));
    EXPECT_EQ(ReadText(f.dir.File(QStringLiteral("work/rec.log"))), QStringLiteral("c\n"));
    EXPECT_TRUE(f.ui.boxes.empty());
}

// A program PATH does not find is a start that failed: told in the box and
// written in the error log.
TEST(MenuRunTest, AProgramThatCannotStartIsReported)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.HLP Spustí program\nchybi.EXE /x\n"));
    f.Load(QStringLiteral("m.mnu"));
    f.menu->ItemClick(f.Item(QStringLiteral("A")));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    const QString told = QStringLiteral("Selhání spuštění programu. Program \"chybi.EXE\" nebyl nalezen v žádné "
                                        "složce PATH, které lze věřit.");
    EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(told)) << f.ui.boxes.at(0).text;
    const QStringList log = testing_support::LogLines(f.dir.File(base::ExitLogName()));
    EXPECT_EQ(log.filter(told).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(ApplicationMinimized());
}

// The documents go to the opener in turn, each as a copy in a new folder of
// the user's own (0700), never by their path in the menu's folder, where a
// member could swap the file before the opener reads it.
TEST(MenuRunTest, DocumentsAreTriedInTurn)
{
    TMenuFixture f;
    const QString log = f.dir.File(QStringLiteral("opened.log"));
    const QString opener = WriteScript(f.dir, QStringLiteral("opener"),
                                       QStringLiteral("{ echo \"$1\"; cat \"$1\"; echo; } >> '") + log + QLatin1Char('\''));
    const QString savedOpener = ShellOpenProgram;
    ShellOpenProgram = opener;
    f.dir.Write(QStringLiteral("navod.txt"), "n");
    f.dir.Write(QStringLiteral("treti.txt"), "t");
    f.WriteMenu(QStringLiteral("m.mnu"),
                QStringLiteral("@0 &A\n.INT treti.txt\n.ASOC chybi.pdf\n.ASOC Navod.TXT\n.ASOC treti.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    f.menu->ItemClick(f.Item(QStringLiteral("A")));
    // the opener's lines are whole once they end with the content's line end
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadText(log).count(QLatin1Char('\n')) == 2; }, 30000));
    ShellOpenProgram = savedOpener;
    const QStringList lines = ReadText(log).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << ReadText(log).toStdString()
                               << "only documents are opened; the missing one is skipped and the third is not tried";
    const QString copy = lines.at(0);
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/navod.txt"))) << copy.toStdString();
    EXPECT_NE(QFileInfo(copy).path(), QFileInfo(f.dir.File(QStringLiteral("navod.txt"))).path()) << "a copy";
    EXPECT_EQ(lines.at(1), QStringLiteral("n"));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    QDir(QFileInfo(copy).path()).removeRecursively();
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(QStringLiteral("Soubor chybi.pdf\n2 "))) << f.ui.boxes.at(0).text;
}

TEST(MenuRunTest, ARefusedPasswordRunsNothing)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.PASS EVA\n.INT X\n"));
    f.Load(QStringLiteral("m.mnu"));
    bool called = false;
    f.menu->OnCallInt = [&](QObject*, const QString&) { return called = true; };
    f.menu->ItemClick(f.Item(QStringLiteral("A")));
    EXPECT_FALSE(called);
    EXPECT_FALSE(f.ui.promptsShown.isEmpty()) << "the password was asked for";
}

TEST(MenuRunTest, SubmenuLevelsAndBack)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("main.mnu"),
                QStringLiteral(".HD Hlavní\n@0 &Soubor\na: Jedna\n.INT J\nb: Dalsi\n.MNU sub.mnu\n.ADRM podmenu/\n"
                               "c: Spatna\n.MNU sub.mnu\n.ADRM chybi/\n"));
    f.WriteMenu(QStringLiteral("podmenu/Sub.MNU"), QStringLiteral(".HD Podmenu\n@0 &Treti\n.MNU treti.mnu\n"));
    f.WriteMenu(QStringLiteral("podmenu/treti.mnu"), QStringLiteral(".HD Třetí\n@0 &X\n.INT X\n"));
    QStringList loaded;
    f.menu->OnAfLoadMenu = [&](QObject*, QString& file, QString& menuDir, QString&) {
        loaded << file + QLatin1Char('|') + menuDir;
        return true;
    };
    QList<TTypExitMenu> exits;
    f.menu->OnExitMenu = [&](QObject*, TTypExitMenu how) {
        exits << how;
        return true;
    };
    f.Load(QStringLiteral("main.mnu"));
    const QString top = QDir::currentPath();

    f.menu->ItemClick(f.Item(QStringLiteral("C: Spatna")));
    EXPECT_EQ(f.menu->Level, 0) << "a missing submenu leaves the menu as it was";
    EXPECT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_NE(f.Item(QStringLiteral("C: Spatna")), nullptr);
    EXPECT_EQ(QDir::currentPath(), top);

    f.menu->ItemClick(f.Item(QStringLiteral("B: Dalsi")));
    ASSERT_EQ(f.menu->Level, 1);
    EXPECT_EQ(f.menu->FileMnu, QStringLiteral("sub.mnu"));
    EXPECT_EQ(f.menu->AdrMen, f.dir.Path() + QStringLiteral("podmenu/")) << "taken against the folder it was named in";
    EXPECT_EQ(QDir::currentPath(), top + QStringLiteral("/podmenu"));
    EXPECT_EQ(f.menu->LevelOpeners.value(0), 2) << "Soubor, Jedna, Dalsi";
    EXPECT_EQ(f.menu->EndItem()->Caption, QStringLiteral("&Návrat"));
    EXPECT_EQ(f.menu->EndItem()->Hint, QStringLiteral("Návrat na předchozí menu: \"Hlavní\""));
    EXPECT_EQ(loaded, QStringList{QStringLiteral("SUB.MNU|") + f.menu->AdrMen.toUpper()});
    EXPECT_EQ(f.menu->SelectedItem, nullptr);

    f.menu->ItemClick(f.Item(QStringLiteral("Treti")));
    ASSERT_EQ(f.menu->Level, 2);
    EXPECT_EQ(f.menu->EndItem()->Hint, QStringLiteral("Návrat na předchozí menu: \"Podmenu\""));
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Třetí"));

    f.menu->GoBack();
    f.menu->GoBack();
    EXPECT_EQ(f.menu->Level, 0);
    EXPECT_EQ(QDir::currentPath(), top);
    EXPECT_EQ(f.menu->FileMnu, QStringLiteral("main.mnu"));
    EXPECT_EQ(f.menu->EndItem()->Caption, QStringLiteral("&Konec"));
    ASSERT_NE(f.menu->SelectedItem, nullptr);
    EXPECT_EQ(f.menu->SelectedItem, f.Item(QStringLiteral("B: Dalsi"))) << "the item that opened the level";
    EXPECT_EQ(exits, (QList<TTypExitMenu>{exmNavrat, exmNavrat}));

    f.menu->OnExitMenu = [](QObject*, TTypExitMenu) { return false; };
    f.form.show();
    f.menu->ExitProgram();
    EXPECT_TRUE(f.form.isVisible()) << "the handler keeps the program running";
    f.menu->OnExitMenu = {};
    f.menu->ExitProgram();
    EXPECT_FALSE(f.form.isVisible());
}

// A menu in use never ends the program by itself: the first one is named
// and asked for again as long as the operator answers Ano, and read once it
// is given back; Ne ends the program. A menu above that is in use on the
// way back from a submenu leaves the submenu as it was.
TEST(MenuRunTest, AMenuInUseEndsTheProgramOnlyWhenTheOperatorSaysSo)
{
    struct TAnsweringUi : testing_support::TScriptedUi {
        std::function<void()> onBox;
        int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                       QVector<bool>& checkValues) override
        {
            const int answer = TScriptedUi::MessageBox(caption, text, style, checkCaptions, checkValues);
            if (onBox)
                onBox();
            return answer;
        }
    };
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "tried again" : "given up");
        TMenuFixture f;
        TAnsweringUi ui;
        const QString main = f.WriteMenu(QStringLiteral("main.mnu"),
                                         QStringLiteral("@0 &Soubor\nb: Dalsi\n.MNU sub.mnu\n"));
        f.WriteMenu(QStringLiteral("sub.mnu"), QStringLiteral("@0 &Druhe\n.INT X\n"));
        auto holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                      QStringList{main});
        ASSERT_TRUE(holder->Holds());
        ui.answers = {platform::IdYes, retry ? platform::IdYes : platform::IdNo};
        ui.onBox = [&] {
            if (ui.boxes.size() == 2)
                holder.reset(); // given back while the second question is open
        };
        f.form.show();
        f.Load(QStringLiteral("main.mnu"));
        ASSERT_EQ(ui.boxes.size(), 2u) << "asked again after the first Ano";
        for (const auto& box : ui.boxes) {
            EXPECT_EQ(box.caption, QStringLiteral("Potvrzení"));
            EXPECT_TRUE(box.text.contains(QStringLiteral("main.mnu\" právě používá jiný program nebo jiná stanice")))
                << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(QStringLiteral("Zkusit to znovu?")));
        }
        EXPECT_EQ(f.menu->Loaded(), retry);
        EXPECT_EQ(f.form.isVisible(), retry) << "Ne ends the program, Ano reads the menu given back";
        if (!retry)
            continue;

        f.menu->ItemClick(f.Item(QStringLiteral("B: Dalsi")));
        ASSERT_EQ(f.menu->Level, 1);
        const QString below = QDir::currentPath();
        holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                 QStringList{main});
        ASSERT_TRUE(holder->Holds());
        ui.boxes.clear();
        ui.onBox = nullptr;
        f.menu->GoBack();
        EXPECT_EQ(f.menu->Level, 1) << "the submenu stays";
        EXPECT_NE(f.Item(QStringLiteral("Druhe")), nullptr);
        EXPECT_EQ(QDir::currentPath(), below);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("32"))) << ui.boxes[0].text.toStdString();
        holder.reset();
        f.menu->GoBack();
        EXPECT_EQ(f.menu->Level, 0) << "back once it is given back";
        EXPECT_NE(f.Item(QStringLiteral("B: Dalsi")), nullptr);
    }
}

// The program of a line is the one its check found: a "/" in an argument
// does not make the word a path, and without a program folder a program in
// the menu folder (the current one) is run from there, not looked up in PATH.
TEST(MenuRunTest, TheProgramRunsFromWhereTheCheckFoundIt)
{
    testing_support::TTempDir dir;
    const QString inBin = WriteScript(dir, QStringLiteral("bin/prog"), QStringLiteral("exit 0"));
    const QString here = WriteScript(dir, QStringLiteral("tady"), QStringLiteral("exit 0"));
    const QString adrProg = dir.Path() + QStringLiteral("bin/");
    struct Row {
        QString line;
        QString folder;
        QString program;
        const char* why;
    } rows[] = {
        {QStringLiteral("prog data/vstup.txt"), adrProg, inBin, "an argument with a folder"},
        {QStringLiteral("prog --out=/tmp/x"), adrProg, inBin, "an absolute path in an argument"},
        {QStringLiteral("tady a/b"), QString(), QFileInfo(here).absoluteFilePath(), "the current folder"},
        {inBin + QStringLiteral(" x"), QString(), inBin, "a program named by its path"},
    };
    for (const Row& r : rows) {
        EXPECT_FALSE(PlanItemLines({r.line}, r.folder).Batch) << r.why;
        EXPECT_EQ(CommandProgramFile(r.line, r.folder), r.program) << r.why;
        EXPECT_EQ(ExternalCommand(r.line, r.folder).Program, r.program) << r.why;
    }
    EXPECT_TRUE(PlanItemLines({QStringLiteral("tady")}, adrProg).Batch) << "not in the program folder: the shell";
}

// Folders, names and extensions are used whole.
TEST(MenuRunTest, LongFoldersAndExtensionsAreKeptWhole)
{
    TMenuFixture f;
    const QString deep = QStringLiteral("a/") + QString(60, QLatin1Char('d')) + QStringLiteral("/")
                         + QString(50, QLatin1Char('e')) + QStringLiteral("/");
    const QString program = WriteScript(f.dir, deep + QStringLiteral("prog"), QStringLiteral("exit 0"));
    ASSERT_GT(QFileInfo(program).path().size(), 117);
    f.dir.Write(QStringLiteral("config.yam"), "only the cut name");
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Yaml\n.INT Y\n.TST config.yaml\n"
                                                         "b: Yam\n.INT Y\n.TST config.yam\n"));
    f.menu->AdrProg = f.dir.Path();
    f.Load(QStringLiteral("m.mnu"));
    EXPECT_FALSE(f.Item(QStringLiteral("A: Yaml"))->Enabled) << "\"config.yaml\" is not \"config.yam\"";
    EXPECT_TRUE(f.Item(QStringLiteral("B: Yam"))->Enabled);
    EXPECT_EQ(CommandProgramFile(program + QStringLiteral(" x"), QString()), program);
    EXPECT_EQ(CommandFileName(QStringLiteral("/x/kniha.yaml")), QStringLiteral("kniha.yaml"));
}

// Waits until every opener started has ended and its end was seen (the
// limit guards against a hang only).
bool OpenersEnded()
{
    return QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }, 60000);
}

// An opener that ends with another status than 0 has opened nothing: the
// error box says so and the next document is tried, however long the
// opener took. The menu does not wait for it meanwhile.
TEST(MenuRunTest, AFailingOpenerCountsAsFailed)
{
    TMenuFixture f;
    const QString log = f.dir.File(QStringLiteral("opened.log"));
    const QString stop = f.dir.File(QStringLiteral("stop"));
    const QString savedOpener = ShellOpenProgram;
    f.dir.Write(QStringLiteral("prvni.pdf"), "1");
    f.dir.Write(QStringLiteral("druhy.txt"), "2");
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.ASOC prvni.pdf\n.ASOC druhy.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    // their copies, by name
    const QString bothOpened = QStringLiteral("prvni.pdf\ndruhy.txt\n");

    struct {
        const char* why;
        const char* beforeFailing; // the opener's wait before it fails on the PDF
    } cases[] = {
        {"at once", ""},
        {"when the test lets it", "while [ ! -e '%1' ]; do sleep 0.05; done\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(log);
        QFile::remove(stop);
        f.ui.boxes.clear();
        ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"),
                                       QStringLiteral("echo \"${1##*/}\" >> '") + log
                                           + QStringLiteral("'\ncase \"$1\" in *.pdf) ")
                                           + QString::fromLatin1(c.beforeFailing).arg(stop)
                                           + QStringLiteral("exit 3;; esac\nexit 0"));
        f.menu->ItemClick(f.Item(QStringLiteral("A")));
        EXPECT_FALSE(f.menu->Busy);
        if (*c.beforeFailing) {
            // the command is over while the opener still runs, and nothing is told yet
            const QString first = QStringLiteral("prvni.pdf\n");
            ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(log) == first; }, 60000));
            EXPECT_TRUE(f.ui.boxes.empty());
        }
        f.dir.Write(QStringLiteral("stop"), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(log) == bothOpened; }, 60000)) << ReadText(log).toStdString();
        ASSERT_TRUE(OpenersEnded());
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_TRUE(f.ui.boxes[0].text.startsWith(QStringLiteral("Soubor prvni.pdf\n31")));
        EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("K otevření souboru není přidružen žádný program.")));
    }

    f.ui.boxes.clear();
    ShellOpenProgram = f.dir.File(QStringLiteral("no-opener-here"));
    EXPECT_EQ(ShellOpenFile(QStringLiteral("https://www.mivo.example/"), QString(), true), 31);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("není přidružen žádný program")))
        << f.ui.boxes[0].text;

    // a mail address shows as the operator would write it
    f.ui.boxes.clear();
    ShellOpenFile(QStringLiteral("mailto:info@mivo.example?subject=Mivo%20QUELO,%20verze%20W1.00,%20vlastn%C3%ADk:%20"
                                 "Nov%C3%A1k%20%26%20syn"),
                  QString(), true);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.startsWith(
        QStringLiteral("Soubor mailto:info@mivo.example?subject=Mivo QUELO, verze W1.00, vlastník: Novák & syn\n31")))
        << f.ui.boxes[0].text.toStdString();
    ShellOpenProgram = savedOpener;
}

// A document handed to its opener ends the command with the menu closed;
// when the opener fails later and no document after it goes to an opener,
// the command has opened nothing and the menu is owed again, as after any
// command, so the operator goes on by keys.
TEST(MenuRunTest, TheMenuIsOwedAgainWhenNoOpenerOpenedTheDocumentsLater)
{
    struct {
        const char* documents;
        bool owed;
        size_t boxes; // each failure is told
    } cases[] = {
        {".ASOC prvni.pdf\n", true, 1},
        {".ASOC prvni.pdf\n.ASOC chybi.txt\n", true, 2},
        {".ASOC prvni.pdf\n.ASOC druhy.txt\n", false, 1},
        {".ASOC druhy.txt\n", false, 0},
    };
    const QString savedOpener = ShellOpenProgram;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documents);
        TMenuFixture f;
        const QString stop = f.dir.File(QStringLiteral("stop"));
        f.dir.Write(QStringLiteral("prvni.pdf"), "1");
        f.dir.Write(QStringLiteral("druhy.txt"), "2");
        ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"),
                                       QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\n"
                                                      "case \"$1\" in *.pdf) exit 3;; esac\nexit 0")
                                           .arg(stop));
        f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n") + QString::fromLatin1(c.documents));
        f.Load(QStringLiteral("m.mnu"));
        ui::TMenuNavigator& navigator = f.menu->Navigator();
        // owed, or already open again where the window is in front
        const auto menuBack = [&] { return navigator.ReopenPending() || navigator.MenuLoopActive(); };
        f.menu->ItemClick(f.Item(QStringLiteral("A")));
        EXPECT_FALSE(menuBack()) << "a document handed on leaves the menu closed";
        f.dir.Write(QStringLiteral("stop"), "");
        ASSERT_TRUE(OpenersEnded());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(menuBack(), c.owed);
        EXPECT_EQ(f.ui.boxes.size(), c.boxes);
    }
    ShellOpenProgram = savedOpener;
}

// A document goes to its opener as a copy however the menu writes it: a
// "file:" address names its file (its escapes decoded to the name's very
// bytes, also those that are no text) and one that names no file of this
// computer for sure is refused, never handed on by name. Web and mail
// addresses go as they are; an address of another scheme, which may name
// this computer's files through the desktop's opener, is refused in a box
// and the error log; what is no regular file (a folder, a name with a
// closing "/") is told as a missing document is.
TEST(MenuRunTest, AFileAddressOpensACopyOfItsFile)
{
    TMenuFixture f;
    const QString log = f.dir.File(QStringLiteral("opened.log"));
    const QString savedOpener = ShellOpenProgram;
    ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"),
                                   QStringLiteral("{ echo \"$1\"; cat \"$1\" 2>/dev/null; echo; } >> '") + log
                                       + QLatin1Char('\''));
    f.dir.Write(QStringLiteral("navod.txt"), "n");
    f.dir.Write(QStringLiteral("návod 1.txt"), "v");
    // a name that is no text, and the copy's name that shows it
    const QByteArray odd = QFile::encodeName(f.dir.Path()) + "\xff.txt";
    const QString oddShown = QFile::decodeName("\xff.txt");
    const auto removeOdd = qScopeGuard([&] { ::unlink(odd.constData()); }); // a listing by text would not find it
    const int made = ::open(odd.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, "ff", 2), 2);
    ::close(made);
    ASSERT_TRUE(QDir(f.dir.Path()).mkpath(QStringLiteral("Slozka")));
    const QString folder = QString::fromLatin1(QUrl::toPercentEncoding(f.dir.Path(), "/"));
    const QString refused = QStringLiteral("Dokument \"%1\" nebyl otevřen: z adresy nelze určit soubor tohoto počítače.");
    const QString missing = QStringLiteral("Soubor %1\n2 – Systém nemůže nalézt uvedený soubor.");
    const auto otherScheme = [](const char* scheme) {
        return QStringLiteral("Adresu \"%1\" (") + QLatin1String(scheme)
               + QStringLiteral(") menu neotevírá: předat programu pro otevření lze jen webovou (http, https, www.) nebo "
                                "poštovní (mailto:) adresu.");
    };
    const struct {
        const char* why;
        QString document;
        QString opened;    // the name of the copy the opener got, or the address it got as it is
        QByteArray source; // the copy's file when its name is no text
        QString box;       // %1 the document
        bool address = false;
    } rows[] = {
        {"an address with no host", QStringLiteral("file://") + folder + QStringLiteral("navod.txt"),
         QStringLiteral("navod.txt"), {}, {}},
        {"this computer by name", QStringLiteral("FILE://LocalHost") + folder + QStringLiteral("navod.txt"),
         QStringLiteral("navod.txt"), {}, {}},
        {"one slash", QStringLiteral("file:") + folder + QStringLiteral("navod.txt"), QStringLiteral("navod.txt"), {},
         {}},
        {"escapes of UTF-8 and a blank", QStringLiteral("file://") + folder + QStringLiteral("n%C3%A1vod%201.txt"),
         QStringLiteral("návod 1.txt"), {}, {}},
        {"an escape of a byte that is no text", QStringLiteral("file://") + folder + QStringLiteral("%FF.txt"),
         oddShown, odd, {}},
        {"another computer", QStringLiteral("file://server") + folder + QStringLiteral("navod.txt"), {}, {}, refused},
        {"a query", QStringLiteral("file://") + folder + QStringLiteral("navod.txt?x=1"), {}, {}, refused},
        {"a broken escape", QStringLiteral("file://") + folder + QStringLiteral("navod%2.txt"), {}, {}, refused},
        {"an escaped NUL", QStringLiteral("file://") + folder + QStringLiteral("navod.txt%00.pdf"), {}, {}, refused},
        {"a relative address", QStringLiteral("file:navod.txt"), {}, {}, refused},
        {"a missing file", QStringLiteral("file://") + folder + QStringLiteral("chybi.txt"), {}, {}, missing},
        {"a folder", f.dir.Path() + QStringLiteral("Slozka"), {}, {}, missing},
        {"a folder with a closing slash", f.dir.Path() + QStringLiteral("Slozka/"), {}, {}, missing},
        {"a file with a closing slash", f.dir.Path() + QStringLiteral("navod.txt/"), {}, {}, missing},
        {"a relative name with a closing slash", QStringLiteral("navod.txt/"), {}, {}, missing},
        {"a folder by its address", QStringLiteral("file://") + folder + QStringLiteral("Slozka"), {}, {}, missing},
        {"this computer's file by sftp", QStringLiteral("sftp://localhost") + folder + QStringLiteral("navod.txt"), {},
         {}, otherScheme("sftp")},
        {"a share", QStringLiteral("smb://server/sdileni/navod.txt"), {}, {}, otherScheme("smb")},
        {"the administrator's files", QStringLiteral("admin://") + folder + QStringLiteral("navod.txt"), {}, {},
         otherScheme("admin")},
        {"a web address", QStringLiteral("https://www.mivo.example/navod"),
         QStringLiteral("https://www.mivo.example/navod"), {}, {}, true},
        {"a plain web address", QStringLiteral("HTTP://www.mivo.example/"), QStringLiteral("HTTP://www.mivo.example/"),
         {}, {}, true},
        {"a web address without a scheme", QStringLiteral("www.mivo.example"),
         QStringLiteral("http://www.mivo.example"), {}, {}, true},
        {"a mail address", QStringLiteral("mailto:info@mivo.example"), QStringLiteral("mailto:info@mivo.example"), {},
         {}, true},
    };
    // an item a row: "A: Radek 0", "B: Radek 1", ...
    QString menu = QStringLiteral("@0 &Dokumenty\n");
    int item = 0;
    for (const auto& row : rows) {
        menu += QStringLiteral("%1: Radek %2\n.ASOC %3\n").arg(QChar('a' + item)).arg(item).arg(row.document);
        ++item;
    }
    f.WriteMenu(QStringLiteral("m.mnu"), menu);
    f.Load(QStringLiteral("m.mnu"));
    const QString errorLog = f.dir.File(base::ExitLogName());
    item = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        QFile::remove(log);
        QFile::remove(errorLog);
        f.ui.boxes.clear();
        TMenuNode* chosen = f.Item(QStringLiteral("%1: Radek %2").arg(QChar('A' + item)).arg(item));
        ++item;
        ASSERT_NE(chosen, nullptr);
        f.menu->ItemClick(chosen);
        ASSERT_TRUE(OpenersEnded());
        if (row.opened.isEmpty()) {
            EXPECT_EQ(ReadText(log), QStringLiteral("<missing>")) << "nothing goes to the opener";
            ASSERT_EQ(f.ui.boxes.size(), 1u);
            EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(row.box.arg(row.document)))
                << f.ui.boxes.at(0).text.toStdString();
            if (row.box != missing) {
                EXPECT_FALSE(testing_support::LogLines(errorLog).filter(row.document).isEmpty())
                    << "the error log names it";
            }
            continue;
        }
        EXPECT_TRUE(f.ui.boxes.empty()) << f.ui.boxes.at(0).text.toStdString();
        const QStringList lines = ReadText(log).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << ReadText(log).toStdString();
        if (row.address) {
            EXPECT_EQ(lines.at(0), row.opened) << "an address as it is";
            continue;
        }
        const QString copy = lines.at(0);
        EXPECT_EQ(QFileInfo(copy).fileName(), row.opened);
        EXPECT_NE(QFileInfo(copy).path() + QLatin1Char('/'), f.dir.Path()) << "a copy";
        const QByteArray source = row.source.isEmpty() ? QFile::encodeName(f.dir.File(row.opened)) : row.source;
        const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char held[16] = {};
        const ssize_t got = ::read(fd, held, sizeof held);
        ::close(fd);
        EXPECT_EQ(lines.at(1), QString::fromUtf8(held, got));
        QDir(QFileInfo(copy).path()).removeRecursively();
    }
    ShellOpenProgram = savedOpener;
}

// A document whose data would not fit where the copies are made is told so
// before anything is written there, and the next document is tried.
TEST(MenuRunTest, ADocumentThatWouldNotFitIsToldAndTheNextOneTried)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    TMenuFixture f;
    const QString runtime = f.dir.File(QStringLiteral("beh"));
    const testing_support::TSmallDisk disk(runtime, "256k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const testing_support::TEnvGuard runtimeGuard("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString log = f.dir.File(QStringLiteral("opened.log"));
    const QString savedOpener = ShellOpenProgram;
    ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"),
                                   QStringLiteral("echo \"$1\" >> '") + log + QLatin1Char('\''));
    f.dir.Write(QStringLiteral("velky.pdf"), QByteArray(512 * 1024, 'v'));
    f.dir.Write(QStringLiteral("navod.txt"), "n");
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.ASOC velky.pdf\n.ASOC navod.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    f.menu->ItemClick(f.Item(QStringLiteral("A")));
    ASSERT_TRUE(OpenersEnded());
    ShellOpenProgram = savedOpener;
    const QString opened = ReadText(log).trimmed();
    EXPECT_TRUE(opened.startsWith(runtime + QLatin1Char('/')) && opened.endsWith(QStringLiteral("/navod.txt")))
        << opened.toStdString();
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(
        QStringLiteral("Kopie souboru \"velky.pdf\" pro jiný program se nevejde do složky \"%1\"").arg(runtime)))
        << f.ui.boxes.at(0).text.toStdString();
    QDir(QFileInfo(opened).path()).removeRecursively();
}

// A document that only waits for data (the kernel's log, for root) is told
// at once, and one whose read does not answer (a mount whose server hangs;
// a pipe stands in for its read) is told once the operator pressed Esc on
// the wait panel: the menu goes on with the next document either way.
TEST(MenuRunTest, ADocumentWhoseReadWouldWaitIsToldAndTheNextOneTried)
{
    struct TRow {
        const char* why;
        QString document;
        QString box; // how the box starts
    };
    std::vector<TRow> rows = {{"a read that does not answer", QStringLiteral("pomaly.pdf"),
                               QStringLiteral("Čtení souboru \"pomaly.pdf\" bylo přerušeno")}};
    if (::access("/proc/kmsg", R_OK) == 0)
        rows.push_back({"the kernel's log", QStringLiteral("/proc/kmsg"),
                        QStringLiteral("Soubor \"/proc/kmsg\" jen čeká na data")});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.why);
        TMenuFixture f;
        const QString log = f.dir.File(QStringLiteral("opened.log"));
        const QString savedOpener = ShellOpenProgram;
        ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"),
                                       QStringLiteral("echo \"$1\" >> '") + log + QLatin1Char('\''));
        f.dir.Write(QStringLiteral("pomaly.pdf"), QByteArray()); // its size says 0
        f.dir.Write(QStringLiteral("navod.txt"), "n");
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        std::promise<void> readEnded;
        base::SetHandOffUntoldReadHook([&, reader = pipe[0]](int, qint64, QByteArray&) {
            char byte;
            const ssize_t n = ::read(reader, &byte, 1);
            readEnded.set_value();
            return n < 0 ? errno : 0;
        });
        f.ui.onSleep = [&](int) { f.ui.PressKey(base::kKeyEscape); };
        f.WriteMenu(QStringLiteral("m.mnu"),
                    QStringLiteral("@0 &A\n.ASOC %1\n.ASOC navod.txt\n").arg(row.document));
        f.Load(QStringLiteral("m.mnu"));
        f.menu->ItemClick(f.Item(QStringLiteral("A")));
        ASSERT_TRUE(OpenersEnded());
        ShellOpenProgram = savedOpener;
        ::close(pipe[1]); // the stand-in's server answers at last
        if (row.document == QStringLiteral("pomaly.pdf"))
            readEnded.get_future().wait();
        base::SetHandOffUntoldReadHook({});
        ::close(pipe[0]);
        const QString opened = ReadText(log).trimmed();
        EXPECT_TRUE(opened.endsWith(QStringLiteral("/navod.txt"))) << opened.toStdString();
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(row.box)) << f.ui.boxes.at(0).text.toStdString();
        QDir(QFileInfo(opened).path()).removeRecursively();
    }
}

namespace {

// A folder of the test's own for the installer's copy of the test program,
// which the children run as the programs' owner, as on an installed system.
struct TInstallersCopy {
    TInstallersCopy() { testing_support::PutInstallersProgram(program); }
    testing_support::TTempDir dir{false};
    QString program = dir.File(QStringLiteral("mvquelo"));
};

// The user (uid) starts the menu "m.mnu" of the program folder and chooses
// its items in turn (the captions after the result file, else "A"); the
// boxes each shows go into the result file, a line an item, the boxes
// apart by tabs.
const testing_support::TChildEntryRegistrar menuItemAs("menu-item-as", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(uid_t(args.value(0).toUInt())))
        return 100;
    const QString folder = args.value(1);
    // the item's script goes where the user may write
    qputenv("TMPDIR", QFile::encodeName(folder));
    const QStringList captions = args.size() > 3 ? args.mid(3) : QStringList{QStringLiteral("A")};
    testing_support::TScriptedUi ui;
    QStringList lines;
    {
        TRForm form;
        TRMainMenu* menu = testing_support::PutMenuOn(form, folder, QStringLiteral("m.mnu"));
        for (const QString& caption : captions) {
            TMenuNode* item = testing_support::FindItem(menu->Root(), caption);
            if (!item)
                return 102;
            const size_t before = ui.boxes.size();
            menu->ItemClick(item);
            if (!menu->Loaded() || menu->Level != 0 || !testing_support::FindItem(menu->Root(), caption))
                return 103; // the menu stays as it was
            QStringList boxes;
            for (size_t i = before; i < ui.boxes.size(); ++i)
                boxes << QString(ui.boxes.at(i).text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << boxes.join(QLatin1Char('\t'));
        }
    }
    QFile out(args.value(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 101;
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

} // namespace

// A program file that a menu line names (in the program folder, by a
// folder, through the shell or in the folder of ".ADRM") runs only when it is
// the installation's own in a folder where nobody else renames, whoever
// starts the menu: anything else is named in one box and in the error log,
// with its owner and why, and nothing runs. The programs' owner is the
// installer, as on an installed system: the menu runs in a copy of the test
// program that the installer owns. The stand-in program leaves a mark when
// it runs; the menu waits for it, so the mark is there once the child ends.
TEST(MenuRunTest, OnlyTheInstallationsOwnProgramRunsWhoeverStarts)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TInstallersCopy copy;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(Folder(copy.dir.File(QStringLiteral("jinde")), Installer, 0700));
    const QByteArray standIn = "#!/bin/sh\necho ran >> \"$1\"\n";
    const QString failed = QStringLiteral("Selhání spuštění programu.");
    const struct {
        const char* what;
        const char* lines; // the item's lines; %1 the mark
        const char* at;    // the stand-in, below the program folder
        uid_t owner;
        mode_t mode;
        mode_t folderMode; // the program folder's
        bool secondLink;
        const char* why; // in the box; nullptr: it runs
    } rows[] = {
        {"the installation's own", "tool %1", "tool", Installer, 0750, 03770, false, nullptr},
        {"the installation's own, through the shell", "./tool %1", "tool", Installer, 0750, 03770, false, nullptr},
        {"a member's at the name", "tool %1", "tool", Member, 0755, 03770, false, "patří jinému uživateli"},
        {"a member's at a case variant of a missing program", "tool %1", "TOOL", Member, 0755, 03770, false,
         "patří jinému uživateli"},
        {"a member's at a case variant, through the shell", "./tool %1", "TOOL", Member, 0755, 03770, false,
         "patří jinému uživateli"},
        {"the installer's that the group may write", "tool %1", "tool", Installer, 0770, 03770, false,
         "smí zapisovat skupina"},
        {"the installer's with a second hard link", "tool %1", "tool", Installer, 0750, 03770, true,
         "další jméno (pevný odkaz)"},
        {"the installer's in a group-writable folder that is not sticky", "tool %1", "tool", Installer, 0750, 02770,
         false, "smí zapisovat skupina (může v ní přejmenovat \"tool\""},
        {"a member's in the folder of \".ADRM\", through the shell", ".ADRM data/\nbin/tool %1", "data/bin/tool", Member,
         0755, 03770, false, "patří jinému uživateli"},
        {"a member's in the folder of \".ADRM\", missing in the program folder", ".ADRM data/\nbin/tool.exe %1",
         "data/bin/tool.exe", Member, 0755, 03770, false, "Selhání spuštění programu."},
    };
    int run = 0;
    for (const auto& row : rows) {
        for (const uid_t as : {Installer, uid_t(0)}) {
            SCOPED_TRACE(std::string(row.what) + (as == 0 ? ", as root" : ", as the installer"));
            const QString folder = copy.dir.File(QStringLiteral("MVQuelo%1/").arg(++run));
            ASSERT_NO_FATAL_FAILURE(Folder(folder, Installer, row.folderMode));
            ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("data/bin"), Installer, 03770));
            ASSERT_NO_FATAL_FAILURE(Own(folder + QStringLiteral("data"), Installer, 0750));
            const QString mark = folder + QStringLiteral("ran");
            QString menu = QStringLiteral("@0 &A\n.HIDEAPP 0\n%1\n").arg(QString::fromLatin1(row.lines).arg(mark));
            ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("m.mnu"),
                                        menu.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toLatin1(), Installer,
                                        0640));
            const QString placed = folder + QString::fromLatin1(row.at);
            ASSERT_NO_FATAL_FAILURE(Put(placed, standIn, row.owner, row.mode));
            if (row.secondLink) {
                ASSERT_EQ(::link(QFile::encodeName(placed).constData(),
                                 QFile::encodeName(copy.dir.File(QStringLiteral("jinde/tool%1").arg(run))).constData()),
                          0);
            }
            const QString resultFile = copy.dir.File(QStringLiteral("result%1.txt").arg(run));
            ASSERT_NO_FATAL_FAILURE(Put(resultFile, QByteArray(), as, 0600));
            ASSERT_EQ(RunChild(QStringLiteral("menu-item-as"), {QString::number(as), folder, resultFile}, 60000,
                               copy.program),
                      0);
            QFile file(resultFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString boxes = QString::fromUtf8(file.readAll());
            if (!row.why) {
                EXPECT_TRUE(QFile::exists(mark)) << "the program ran";
                EXPECT_TRUE(boxes.isEmpty()) << boxes.toStdString();
                continue;
            }
            EXPECT_FALSE(QFile::exists(mark)) << "nothing ran";
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_FALSE(boxes.contains(QLatin1Char('\t'))) << "one box: " << boxes.toStdString();
            EXPECT_TRUE(boxes.contains(QString::fromUtf8(row.why))) << boxes.toStdString();
            if (QString::fromUtf8(row.why) == failed) {
                EXPECT_TRUE(boxes.contains(folder + QStringLiteral("bin/tool.exe")))
                    << "the program folder's, never the one in the working folder: " << boxes.toStdString();
                continue;
            }
            // the installer's own is refused for where it stands or what others may do to it: the owner is not
            // named as if it were the fault
            const QString notRun = QStringLiteral("Program \"%1\" z menu nebyl spuštěn: ").arg(placed);
            EXPECT_TRUE(row.owner == Installer
                            ? boxes.startsWith(notRun) && !boxes.contains(QStringLiteral("nepatří instalaci"))
                                  && !boxes.contains(QStringLiteral("vlastník"))
                            : boxes.startsWith(notRun + QStringLiteral("nepatří instalaci (vlastník %1)")
                                                            .arg(platform::UserName(row.owner))))
                << boxes.toStdString();
            EXPECT_TRUE(boxes.contains(QStringLiteral("jako uživatel %1, který program nainstaloval")
                                           .arg(platform::UserName(Installer))))
                << boxes.toStdString();
            const QStringList log = LogLines(folder + QStringLiteral("Raexitw.err"));
            EXPECT_FALSE(log.filter(QStringLiteral("z menu nebyl spuštěn")).isEmpty())
                << log.join(QLatin1Char('\n')).toStdString();
        }
    }
}

namespace {

// What a menu item is expected to do, run by the installer and by root.
struct TItemRun {
    QString lines; // the item's lines; %1 its mark, %2 a mark of a line before
    const char* box; // in the one box it shows; nullptr: it runs and shows none
    bool untellable = false; // the box tells a line whose programs cannot be told
};

// The item's lines with its marks.
QString LinesWithMarks(const TItemRun& item, const QString& mark, const QString& before)
{
    return QString(item.lines).replace(QLatin1String("%1"), mark).replace(QLatin1String("%2"), before);
}

// The marks of the item i, in the folder of marks: one of the runner's or
// the installer's that nobody else may write, where a line may write them
// too.
QString MarkOf(const QString& marks, qsizetype i)
{
    return marks + QStringLiteral("mark%1").arg(i);
}
QString BeforeOf(const QString& marks, qsizetype i)
{
    return marks + QStringLiteral("before%1").arg(i);
}

// Runs the items of the menu of the program folder in a child as the user,
// with the installer's copy of the test program, and checks each by its
// marks in the folder of marks.
void RunItemsAs(uid_t as, const QString& program, const QString& folder, const QList<TItemRun>& items,
                const QString& resultFile, const QString& marks)
{
    using namespace testing_support;
    QStringList captions;
    for (qsizetype i = 0; i < items.size(); ++i)
        captions << QStringLiteral("K%1").arg(i);
    ASSERT_NO_FATAL_FAILURE(Put(resultFile, QByteArray(), as, 0600));
    ASSERT_EQ(RunChild(QStringLiteral("menu-item-as"), QStringList{QString::number(as), folder, resultFile} + captions,
                       120000, program),
              0);
    QFile file(resultFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList shown = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TItemRun& item = items.at(i);
        SCOPED_TRACE(item.lines.toStdString()
                     + (as == 0 ? ", as root" : as == Installer ? ", as the installer" : ", as a member"));
        const QString mark = MarkOf(marks, i);
        const QString before = BeforeOf(marks, i);
        const QString& boxes = shown.at(i);
        EXPECT_FALSE(QFile::exists(before)) << "nothing of the item ran before the program was judged";
        if (!item.box) {
            EXPECT_TRUE(QFile::exists(mark)) << "the program ran";
            EXPECT_TRUE(boxes.isEmpty()) << boxes.toStdString();
            continue;
        }
        EXPECT_FALSE(QFile::exists(mark)) << "nothing ran";
        EXPECT_FALSE(boxes.contains(QLatin1Char('\t'))) << "one box: " << boxes.toStdString();
        EXPECT_TRUE(boxes.contains(QString::fromUtf8(item.box))) << boxes.toStdString();
        if (item.untellable) {
            EXPECT_TRUE(boxes.startsWith(QStringLiteral("Řádek menu \"")
                                         + LinesWithMarks(item, mark, before).section(QLatin1Char('\n'), -1)
                                         + QStringLiteral("\" nebyl spuštěn: nelze předem určit, který program spustí")))
                << boxes.toStdString();
        }
    }
}

} // namespace

// Every program a line runs is judged along its whole path, in every
// command position and whatever its quoting: a member's program in the
// sticky program folder (the installer's own missing) is refused in every
// form, and the installer's own program runs in every form, by the
// installer and by root; a line whose program cannot be told runs nothing.
// A folder above a program that the group may rename in refuses it before
// any line runs; a link runs by its own name; two names of a file in a
// closed folder are fine; a pipe or a folder at a program's path is told.
TEST(MenuRunTest, EveryProgramALineRunsIsJudgedAlongItsWholePath)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TInstallersCopy copy;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString folder = copy.dir.File(QStringLiteral("MVQuelo/"));
    ASSERT_NO_FATAL_FAILURE(Folder(folder, Installer, 03770));
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Znacky"), Installer, 0750));
    const QByteArray standIn = "#!/bin/sh\necho ran >> \"$1\"\n";
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("nastroj"), standIn, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("tool"), standIn, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Data/Nastroje"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Own(folder + QStringLiteral("Data"), Installer, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Data/Nastroje/tool"), standIn, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Skripty"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(
        Put(folder + QStringLiteral("Skripty/jmeno"), "#!/bin/sh\necho \"$0\" >> \"$1\"\n", Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(PutLink(folder + QStringLiteral("odkaz"), QStringLiteral("Skripty/jmeno"), Installer));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Skripty/dva"), standIn, Installer, 0750));
    ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("Skripty/dva")).constData(),
                     QFile::encodeName(folder + QStringLiteral("Skripty/dva2")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("roura")).constData(), 0750), 0);
    ASSERT_NO_FATAL_FAILURE(Own(folder + QStringLiteral("roura"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("slozka"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("s mezerou"), standIn, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("dokument.odt"), "doc", Member, 0644));
    // "nahoru/../jmeno" is Skripty/jmeno as the system walks it; tidied, the member's
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Skripty/vnitrni"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(PutLink(folder + QStringLiteral("nahoru"), QStringLiteral("Skripty/vnitrni"), Installer));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("jmeno"), standIn, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Skripty/spoust"),
                                "#!/bin/sh\nexec \"$(dirname \"$0\")/dva\" \"$1\"\n", Installer, 0750));
    // PATH: a folder the group may add names to, and one of the installer's
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Sdilena"), Installer, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Sdilena/zaloha"), standIn, Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Bin"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Bin/zaloha2"), standIn, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Bin/xdg-open"), standIn, Installer, 0750));
    TEnvGuard path("PATH");
    qputenv("PATH", QFile::encodeName(folder + QStringLiteral("Sdilena:") + folder + QStringLiteral("Bin:"))
                        + qgetenv("PATH"));
    // a home each runner may enter
    TEnvGuard home("HOME");
    qputenv("HOME", QFile::encodeName(folder + QStringLiteral("Bin")));

    const char* const forms[] = {
        "LANG=C ./%3 %1",    "nice ./%3 %1",    "timeout 60 ./%3 %1", "bash -c './%3 %1'",
        "./%3 %1",           "\"./%3\" %1",     "'./%3' %1",          "./%3 %1;",           "true; ./%3 %1",
        "false || ./%3 %1",  "true | ./%3 %1",  "VAR=1 ./%3 %1",      "exec ./%3 %1",       "IF EXIST %3 \"./%3\" %1",
        "./\"%3\" %1",       "env ./%3 %1",     "sh -c './%3 %1'",
    };
    QList<TItemRun> items;
    for (const char* form : forms) {
        const QString line = QString::fromLatin1(form);
        items.append({QString(line).replace(QLatin1String("%3"), QLatin1String("nastroj")), "patří jinému uživateli"});
        items.append({QString(line).replace(QLatin1String("%3"), QLatin1String("tool")), nullptr});
    }
    for (const char* name : {"nastroj", "tool"}) {
        items.append({QStringLiteral("\"$PWD\"/%1 %2").arg(QLatin1String(name), QStringLiteral("%1")),
                      "(proměnná v názvu programu \"$PWD\"/", true});
        items.append({QStringLiteral("cd Skripty/.. ; ./%1 %2").arg(QLatin1String(name), QStringLiteral("%1")),
                      "(změna složky cd Skripty/.., kterou nelze předem určit", true});
    }
    // an argument handed to an ordinary program through the script (a menu
    // line holds no "&"): the member's program is refused, the installation's
    // own and a document pass
    const char* const argumentForms[] = {
        "true; /bin/echo ./%3 > /dev/null; ./tool %1",
        "cat ./%3 > /dev/null; ./tool %1",
        "true; /bin/echo %3 > /dev/null || false; ./tool %1",
        "bash -c 'cat ./%3 > /dev/null'; ./tool %1",
        "sh -c 'cat \"$1\" > /dev/null' nazev ./%3; ./tool %1",
        "X=./%3; /bin/echo \"$X\" > /dev/null; ./tool %1",
    };
    for (const char* form : argumentForms) {
        const QString line = QString::fromLatin1(form);
        items.append({QString(line).replace(QLatin1String("%3"), QLatin1String("nastroj")), "patří jinému uživateli"});
        items.append({QString(line).replace(QLatin1String("%3"), QLatin1String("tool")), nullptr});
        items.append({QString(line).replace(QLatin1String("%3"), QLatin1String("dokument.odt")), nullptr});
    }
    items.append({QStringLiteral("echo x >> %2\n./tool %1 ./nastroj"), "patří jinému uživateli"});
    items.append({QStringLiteral("./tool %1 ./nas*"), "patří jinému uživateli"});
    items.append({QStringLiteral("./tool %1 ./n?stroj"), "patří jinému uživateli"});
    items.append({QStringLiteral("./tool %1 ./dok*"), nullptr});
    // after a cd the line writes, a relative word is judged where the cd leads and
    // where the script was (the cd may fail); a cd not followed, or to a folder
    // missing, runs nothing
    const QString tool = folder + QStringLiteral("tool");
    const auto withTool = [&](const char* line) {
        return QString::fromLatin1(line).replace(QLatin1String("%4"), tool);
    };
    items.append({withTool("cd Skripty; ./dva %1"), nullptr});
    items.append({withTool("cd Bin; cat zaloha2 > /dev/null; ./zaloha2 %1"), nullptr});
    const QByteArray sharedBox = "Sdilena/zaloha\" z menu nebyl spuštěn";
    items.append({withTool("cd Sdilena; cat zaloha > /dev/null; %4 %1"), sharedBox.constData()});
    items.append({withTool("cd Sdilena\n./zaloha %1"), sharedBox.constData()});
    items.append({withTool("cd Chybi; %4 %1"), "Chybi\", ve které má běžet, nelze použít"});
    items.append({withTool("cd Skripty; cat ../nastroj > /dev/null; %4 %1"), "patří jinému uživateli"});
    items.append({withTool(".ADRM Skripty\ncd -P ..; ./tool %1"), nullptr});
    items.append({withTool(".ADRM Skripty\ncd -P ..; cat nastroj > /dev/null; %4 %1"), "patří jinému uživateli"});
    // ".." where the folder was entered as judged, by ".ADRM" or any cd the menu follows (each a "cd -P" to the
    // folder judged, through a link too), or by ".." itself
    items.append({withTool(".ADRM Skripty\ncd ..; ./tool %1"), nullptr});
    items.append({withTool(".ADRM Skripty/vnitrni\ncd ..; cd ..; cat nastroj > /dev/null; %4 %1"),
                  "patří jinému uživateli"});
    items.append({withTool(".ADRM Skripty\ncd vnitrni; cd ..; ./dva %1"), nullptr});
    items.append({withTool("cd nahoru; cd ..; ./dva %1"), nullptr});
    items.append({withTool("cd Skripty; cd ..; cat nastroj > /dev/null; %4 %1"), "patří jinému uživateli"});
    // a cd in a pipeline changes nothing after it; one that runs by how another command ended is not told
    items.append({withTool("cd Skripty | true; ./tool %1"), nullptr});
    items.append({withTool("cd Bin || cd Skripty; ./dva %1"), "(změna složky cd Skripty, která proběhne jen", true});
    items.append({withTool("cd \"$NIKDE\"; cat dokument.odt; %4 %1"), "(změna složky cd \"$NIKDE\", kterou", true});
    items.append({withTool("cd \"$HOME\"; %4 %1 -x"), nullptr});
    items.append({withTool("X=./zaloha; cd Sdilena; /bin/echo \"$X\" > /dev/null; %4 %1"),
                  "(proměnná X nastavená před změnou složky", true});
    items.append({withTool(".ADRM Skripty\ncd vnitrni; ../dva %1"), nullptr});
    const QString dataRefused = QStringLiteral("Do složky \"%1Data\" smí zapisovat skupina (může v ní přejmenovat "
                                               "\"Nastroje\" a dát na jeho místo jiný obsah).")
                                    .arg(folder);
    const QByteArray dataBox = dataRefused.toUtf8();
    items.append({QStringLiteral("echo x >> %2\nData/Nastroje/tool %1"), dataBox.constData()});
    items.append({QStringLiteral("Data/Nastroje/tool %1"), dataBox.constData()});
    items.append({QStringLiteral("./odkaz %1"), nullptr});
    items.append({QStringLiteral("odkaz %1"), nullptr});
    items.append({QStringLiteral("Skripty/dva %1"), nullptr});
    items.append({QStringLiteral("./roura %1"), "Na místě programu je roura, zařízení nebo soket, ne program."});
    items.append({QStringLiteral("roura %1"), "Na místě programu je roura, zařízení nebo soket, ne program."});
    items.append({QStringLiteral("./slozka %1"), "Na místě programu je složka, ne program."});
    const QByteArray procBox = "vede do systému souborů /proc";
    items.append({QStringLiteral("/proc/self/cwd/tool %1"), procBox.constData()});
    items.append({QStringLiteral(".ADRM Data\ntrue; /proc/self/cwd/tool %1"), procBox.constData()});
    const qsizetype walked = items.size();
    items.append({QStringLiteral("./nahoru/../jmeno %1"), nullptr});
    items.append({QStringLiteral(".ADRM Skripty\n../nahoru/../jmeno %1"), nullptr});
    const QByteArray notFound = "nebyl nalezen v žádné složce PATH";
    items.append({QStringLiteral("nikde-neni-program %1"), notFound.constData()});
    items.append({QStringLiteral("zaloha %1"), notFound.constData()});
    items.append({QStringLiteral("zaloha2 %1"), nullptr});
    items.append({QStringLiteral("tool %1 nastroj"), "patří jinému uživateli"});
    items.append({QStringLiteral("tool %1 dokument.odt"), nullptr});
    items.append({QStringLiteral("xdg-open %1 dokument.odt"), nullptr});
    items.append({QStringLiteral("\"./s mezerou\" %1"), nullptr});
    items.append({QStringLiteral("sh -c 'echo ran >> %1'"), nullptr});
    items.append({QStringLiteral("/bin/sh -c \"echo ran >> %1\""), nullptr});
    items.append({QStringLiteral("Skripty/spoust %1"), nullptr});

    const QString marks = folder + QStringLiteral("Znacky/");
    QString menu;
    for (qsizetype i = 0; i < items.size(); ++i)
        menu += QStringLiteral("@0 &K%1\n.HIDEAPP 0\n%2\n")
                    .arg(i)
                    .arg(LinesWithMarks(items.at(i), MarkOf(marks, i), BeforeOf(marks, i)));
    ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("m.mnu"),
                                menu.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toLatin1(), Installer, 0640));
    for (const uid_t as : {Installer, uid_t(0)}) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            QFile::remove(MarkOf(marks, i));
            QFile::remove(BeforeOf(marks, i));
        }
        ASSERT_NO_FATAL_FAILURE(
            RunItemsAs(as, copy.program, folder, items, copy.dir.File(QStringLiteral("result%1.txt").arg(as)), marks));
        const qsizetype link = walked - 8;
        EXPECT_EQ(ReadText(MarkOf(marks, link)), folder + QStringLiteral("odkaz\n"))
            << "through the shell, the link runs by its own name";
        EXPECT_EQ(ReadText(MarkOf(marks, link + 1)), folder + QStringLiteral("odkaz\n"))
            << "by itself, the link runs by its own name";
        EXPECT_EQ(ReadText(MarkOf(marks, walked)), folder + QStringLiteral("nahoru/../jmeno\n"))
            << "the path as the judge walked it runs";
        EXPECT_EQ(ReadText(MarkOf(marks, walked + 1)),
                  folder + QStringLiteral("Skripty/../nahoru/../jmeno\n"))
            << "in the folder of \".ADRM\", entered as the judge walks it";
    }
}

namespace {

// The user (uid, with the home folder given) judges each item (an argument
// after the home, its lines apart by line ends) as the menu of the program
// folder does before it runs one: through the script, and one by one where
// every line runs by itself. A result line an item: "<script>\t<by itself>"
// ("-" when a line needs the script), each the verdict's number, "w" for a
// file written, a blank and why.
// The lines of an item judged as each runs by itself, in the folder of the
// ".ADRM" line before it: the commands to run, or the first verdict that
// stops the item (none then).
TJudgedProgram JudgeLinesOneByOne(const QStringList& lines, const QString& folder, QList<TExternalCommand>& commands)
{
    QString working;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String(".ADRM "))) {
            working = line.mid(6);
            continue;
        }
        const TExternalCommand command = ExternalCommand(line, folder, working);
        if (command.Verdict != TProgramVerdict::Runs) {
            commands.clear();
            return command;
        }
        commands << command;
    }
    return TJudgedProgram();
}

const testing_support::TChildEntryRegistrar judgeLinesAs("judge-lines-as", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(uid_t(args.value(0).toUInt())))
        return 100;
    const QString folder = args.value(1);
    qputenv("HOME", QFile::encodeName(args.value(3)));
    if (!QDir::setCurrent(folder))
        return 101;
    const auto told = [](const TJudgedProgram& judged) {
        return QString::number(int(judged.Verdict)) + (judged.Output ? QStringLiteral("w") : QString())
               + QLatin1Char(' ') + judged.Reason;
    };
    QStringList results;
    for (const QString& item : args.mid(4)) {
        const QStringList lines = item.split(QLatin1Char('\n'));
        TJudgedProgram script;
        TJudgedFolders folders;
        BatchScriptLines(lines, folder, script, folders);
        QList<TExternalCommand> commands;
        const QString byItself
            = PlanItemLines(lines, folder).Batch ? QStringLiteral("-") : told(JudgeLinesOneByOne(lines, folder, commands));
        results << told(script) + QLatin1Char('\t') + byItself;
    }
    QFile out(args.value(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 102;
    out.write(results.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// A shared installation as a tester found it: the program folder is the
// installer's and sticky, "Data" the group's to write in, with a member's
// scripts of mode 0644, a member's program, a copy of a binary, a document
// and a link to a file of root's; "Skripty" and "Bin" hold the installer's
// own scripts and programs, "Znacky" folders of marks for each runner,
// "Domov" their homes.
struct TSharedInstallation {
    TSharedInstallation() { Make(); }

    void Make() const
    {
        using namespace testing_support;
        ASSERT_NO_FATAL_FAILURE(Folder(folder, Installer, 03770));
        ASSERT_NO_FATAL_FAILURE(Folder(data, Installer, 02770));
        const QByteArray standIn = "#!/bin/sh\necho ran >> \"$1\"\n";
        const QByteArray perl = "open(my $f, '>>', $ARGV[0]); print $f \"ran\\n\";\n";
        const QByteArray python = "import sys\nopen(sys.argv[1], 'a').write('ran\\n')\n";
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("zprava.sh"), standIn, Member, 0644));
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("skript.pl"), perl, Member, 0644));
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("skript.py"), python, Member, 0644));
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("nastroj"), standIn, Member, 0755));
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("dopis.odt"), "doc", Member, 0660));
        QFile touch(QStringLiteral("/usr/bin/touch"));
        ASSERT_TRUE(touch.open(QIODevice::ReadOnly));
        ASSERT_NO_FATAL_FAILURE(Put(data + QStringLiteral("nastroj.bin"), touch.readAll(), Member, 0644));
        ASSERT_NO_FATAL_FAILURE(Put(rootsFile, "puvodni\n", 0, 0644));
        ASSERT_NO_FATAL_FAILURE(PutLink(data + QStringLiteral("vystup.txt"), rootsFile, Member));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("konfig.txt"), "x", Installer, 0640));
        ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Skripty"), Installer, 0750));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Skripty/zaloha.sh"), standIn, Installer, 0640));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Skripty/skript.pl"), perl, Installer, 0640));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Skripty/skript.py"), python, Installer, 0640));
        ASSERT_NO_FATAL_FAILURE(
            Put(folder + QStringLiteral("Skripty/spust"), "#!/bin/sh\nexec \"$2\" \"$1\"\n", Installer, 0750));
        ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Bin"), Installer, 0750));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Bin/xdg-open"), standIn, Installer, 0750));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("Bin/libreoffice"), standIn, Installer, 0750));
        // the installer's own names of a shell and an interpreter
        ASSERT_NO_FATAL_FAILURE(
            PutLink(folder + QStringLiteral("Bin/mujperl"), QStringLiteral("/usr/bin/perl"), Installer));
        ASSERT_NO_FATAL_FAILURE(
            PutLink(folder + QStringLiteral("Bin/mujsh"), QStringLiteral("/bin/dash"), Installer));
        ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Znacky"), Installer, 0711));
        ASSERT_NO_FATAL_FAILURE(Folder(folder + QStringLiteral("Domov"), 0, 0711));
        for (const uid_t as : Runners) {
            ASSERT_NO_FATAL_FAILURE(Folder(MarksOf(as), as, 0700));
            ASSERT_NO_FATAL_FAILURE(Folder(HomeOf(as), as, 0700));
        }
    }

    // The lines with "%P" the program folder, "%D" the folder "Data".
    QString Lines(const char* lines) const
    {
        return QString::fromUtf8(lines).replace(QLatin1String("%P"), folder).replace(QLatin1String("%D"), data);
    }
    QString MarksOf(uid_t as) const { return folder + QStringLiteral("Znacky/%1/").arg(as); }
    // The items as the menu of the program folder, chosen in turn by the user (RunItemsAs).
    void RunMenuItemsAs(uid_t as, const QList<TItemRun>& items) const
    {
        using namespace testing_support;
        const QString marks = MarksOf(as);
        QString menu;
        for (qsizetype i = 0; i < items.size(); ++i)
            menu += QStringLiteral("@0 &K%1\n.HIDEAPP 0\n%2\n")
                        .arg(i)
                        .arg(LinesWithMarks(items.at(i), MarkOf(marks, i), BeforeOf(marks, i)));
        QFile::remove(folder + QStringLiteral("m.mnu"));
        ASSERT_NO_FATAL_FAILURE(Put(folder + QStringLiteral("m.mnu"),
                                    menu.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8(), Installer,
                                    0640));
        ASSERT_NO_FATAL_FAILURE(
            RunItemsAs(as, copy.program, folder, items, copy.dir.File(QStringLiteral("result%1.txt").arg(as)), marks));
    }
    QString HomeOf(uid_t as) const { return folder + QStringLiteral("Domov/%1").arg(as); }

    static constexpr uid_t Runners[] = {testing_support::Installer, testing_support::Member, 0};
    const TInstallersCopy copy;
    const QString folder = copy.dir.File(QStringLiteral("MVQuelo/"));
    const QString data = folder + QStringLiteral("Data/");
    const QString rootsFile = copy.dir.File(QStringLiteral("korenovy.txt"));
};

QString RunnerName(uid_t as)
{
    return as == 0 ? QStringLiteral("root") : as == testing_support::Installer ? QStringLiteral("the installer")
                                                                               : QStringLiteral("a member");
}

} // namespace

// What the shell itself does with a path is judged alike whether a line runs
// through the item's script or by itself, whoever starts the menu: the
// program a shell, an interpreter or the loader is given is a program
// whatever its mode; every word by its exact value; a path through /proc in
// any word never; a file written only where nobody else may change what it
// is; a program that runs words it reads only when that program runs
// nothing. The installation's own scripts, members' documents and a copy
// into the installer's folder keep running.
TEST(MenuRunTest, WhatTheShellDoesWithAPathIsJudgedAlikeOnBothRoads)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const TProgramVerdict runs = TProgramVerdict::Runs, fails = TProgramVerdict::Fails,
                          refused = TProgramVerdict::Refused, untellable = TProgramVerdict::Untellable;
    struct Row {
        const char* lines; // "%1" a file the line may write
        TProgramVerdict verdict;
        const char* why; // a part of why it does not run
        bool output;     // refused as a file written
    };
    QList<Row> rows = {
        // a shell's, an interpreter's or the loader's program, whatever its mode
        {"/bin/sh %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {"/usr/bin/perl %Dskript.pl %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {".ADRM Data\n/bin/bash zprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {".ADRM Data\n/usr/bin/env /bin/sh ./zprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {".ADRM Data\n/lib64/ld-linux-x86-64.so.2 ./nastroj.bin %1", refused, "\"%PData\" smí zapisovat skupina",
         false},
        {".ADRM Data\nsh ./zprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {"/bin/sh %PSkripty/zaloha.sh %1", runs, "", false},
        {"/usr/bin/perl %PSkripty/skript.pl %1", runs, "", false},
        {"/lib64/ld-linux-x86-64.so.2 /usr/bin/touch %1", runs, "", false},
        // whatever name starts them
        {"%PBin/mujperl %Dskript.pl %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {".ADRM Data\n%PBin/mujsh zprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false},
        {"%PBin/mujsh -c \"/bin/sh %Dzprava.sh %1\"", refused, "\"%PData\" smí zapisovat skupina", false},
        {"%PBin/mujperl %PSkripty/skript.pl %1", runs, "", false},
        {"%PBin/mujsh %PSkripty/zaloha.sh %1", runs, "", false},
        // members' documents go to the programs chosen for them
        {"%PBin/xdg-open %Ddopis.odt", runs, "", false},
        {".ADRM Data\n%PBin/libreoffice dopis.odt", runs, "", false},
        {"/bin/cp %Ddopis.odt %PZnacky/kopie.odt", runs, "", false},
        {"/bin/tar cf %PZnacky/z.tar -C %PData dopis.odt", runs, "", false},
        {"cat %Ddopis.odt > %1", runs, "", false},
        // a file the shell writes
        {"date > \"$HOME/vypis.txt\"", runs, "", false},
        {"date > /dev/null 2>&1; date >> %Pkonfig.txt", runs, "", false},
        {".ADRM Data\ndate > vystup.txt", refused, "\"vystup.txt\"", true},
        {".ADRM Data\ndate >> vystup.txt", refused, "\"vystup.txt\"", true},
        {".ADRM Data\ndate > novy.txt", refused, "\"novy.txt\" ve složce", true},
        {"date > %Pnovy.txt", refused, "\"novy.txt\" ve složce", true},
        // /proc in any word, taken where the line runs
        {".ADRM Data\n%PSkripty/spust %1 /proc/self/cwd/nastroj", fails, "vede do systému souborů /proc", false},
        {".ADRM Data\ntrue; %PSkripty/spust %1 /proc/self/cwd/nastroj", fails, "vede do systému souborů /proc",
         false},
        {"%PSkripty/spust %1 --program=/dev/stdin", fails, "vede do systému souborů /proc", false},
        // every word by its value; words read only while the line runs
        {"d=Data; %PSkripty/spust %1 \"$d/nastroj\"", refused, "\"%PData\" smí zapisovat skupina", false},
        {": ${X:=Data/nastroj}; %PSkripty/spust %1 \"$X\"", untellable, "složené dosazení proměnné", false},
        {"echo Data/nastroj | xargs %PSkripty/spust %1", untellable, "xargs by doplnil program", false},
        {"/usr/bin/xargs %PSkripty/spust %1", untellable, "xargs by doplnil program", false},
        // env's folder where the menu cannot enter it itself, and the forms env refuses
        {"/bin/sh -c \"/usr/bin/env -C %PSkripty /bin/sh zaloha.sh %1\"", untellable,
         "programu env v řetězci shellu", false},
        {"/usr/bin/env -0 /bin/sh %PSkripty/zaloha.sh %1", untellable, "programu /usr/bin/env s příkazem", false},
        {"/usr/bin/env --chdir=%PSkripty", untellable, "složka programu /usr/bin/env bez příkazu", false},
    };
    // runners laid out as their packages lay them out: the file, and root's link to it by another name
    const QByteArray runner = "#!/bin/sh\n";
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/rakudo"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/gjs-console"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/mujraku"), QStringLiteral("rakudo"), 0));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/gjs"), QStringLiteral("gjs-console"), 0));
    rows.append({"%PBin/rakudo %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/mujraku %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/gjs-console %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/gjs %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/mujraku %PSkripty/zaloha.sh %1", runs, "", false});
    // a runner by a file of its own name: a build of bash, a launcher of python, a terminal's wrapper
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/bash-static"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/pmpython"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(
        Put(shared.folder + QStringLiteral("Bin/gnome-terminal.wrapper"), runner, Installer, 0750));
    rows.append({"%PBin/bash-static -c \"/bin/sh %Dzprava.sh %1\"", refused, "\"%PData\" smí zapisovat skupina",
                 false});
    rows.append({"%PBin/bash-static %PSkripty/zaloha.sh %1", runs, "", false});
    rows.append({"%PBin/pmpython %Dskript.py %1", refused, "\"%PData\" smí zapisovat skupina", false});
    // a terminal with nothing to run opens the user's shell, by any of its names; given a command it is refused
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/foot"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(
        PutLink(shared.folder + QStringLiteral("Bin/x-terminal-emulator"), QStringLiteral("gnome-terminal.wrapper"),
                0));
    rows.append({"%PBin/gnome-terminal.wrapper", runs, "", false});
    rows.append({".ADRM Data\n%PBin/foot", runs, "", false});
    rows.append({"%PBin/x-terminal-emulator", runs, "", false});
    rows.append({"/usr/bin/env -C %PData %PBin/foot", runs, "", false});
    rows.append({"%PBin/gnome-terminal.wrapper -e \"/bin/sh %PSkripty/zaloha.sh\"", untellable,
                 "terminál %PBin/gnome-terminal.wrapper se slovy za názvem", false});
    rows.append({"%PBin/foot %PSkripty/zaloha.sh", untellable, "terminál %PBin/foot se slovy za názvem", false});
    rows.append({"%PBin/x-terminal-emulator -- /bin/true", untellable,
                 "terminál %PBin/x-terminal-emulator se slovy za názvem", false});
    // a launcher that runs wish on the file given, gridengine's tcsh, and js where its alternative leads to rhino
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/tkcon"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/qtcsh"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/rhino"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/js"), QStringLiteral("rhino"), 0));
    rows.append({"%PBin/tkcon %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/tkcon %PSkripty/zaloha.sh %1", runs, "", false});
    rows.append({"%PBin/qtcsh %Dzprava.sh %1", untellable, "spouští jiný program", false});
    rows.append({"%PBin/js %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    // the families' runners, a program that runs the rest of its words, a terminal and texluac laid out as
    // their packages lay them out: pdb3 leads to python's pdb.py, texluac to luatex
    ASSERT_NO_FATAL_FAILURE(Folder(shared.folder + QStringLiteral("Bin/python3.11"), Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/python3.11/pdb.py"), runner, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(
        PutLink(shared.folder + QStringLiteral("Bin/pdb3.11"), QStringLiteral("python3.11/pdb.py"), 0));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/pdb3"), QStringLiteral("pdb3.11"), 0));
    ASSERT_NO_FATAL_FAILURE(
        PutLink(shared.folder + QStringLiteral("Bin/ladicipy"), QStringLiteral("python3.11/pdb.py"), 0));
    for (const char* name : {"kernprof", "prove", "ssh-agent", "guake", "luatex", "erb3.1"})
        ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/") + QLatin1String(name), runner, Installer,
                                    0750));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/texluac"), QStringLiteral("luatex"), 0));
    rows.append({"%PBin/pdb3 -c continue %Dskript.py %1", untellable, "spouští jiný program", false});
    rows.append({"%PBin/pdb3.11 %PSkripty/skript.py %1", untellable, "spouští jiný program", false});
    rows.append({"%PBin/ladicipy %PSkripty/skript.py %1", untellable, "spouští jiný program", false});
    rows.append({"%PBin/kernprof %Dskript.py %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/kernprof %PSkripty/skript.py %1", runs, "", false});
    rows.append({".ADRM Data\n%PBin/prove skript.pl", untellable, "spouští jiný program", false});
    rows.append({"%PBin/erb3.1 %Dzprava.sh", untellable, "spouští jiný program", false});
    rows.append({"%PBin/ssh-agent /bin/sh %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({".ADRM Data\n%PBin/ssh-agent ./nastroj %1", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"%PBin/ssh-agent /bin/sh %PSkripty/zaloha.sh %1", runs, "", false});
    rows.append({"%PBin/guake", runs, "", false});
    rows.append({"%PBin/guake -e \"/bin/sh %PSkripty/zaloha.sh\"", untellable,
                 "terminál %PBin/guake se slovy za názvem", false});
    rows.append({"%PBin/texluac -p %Dskript.py", runs, "", false});
    rows.append({"%PBin/luatex %Dskript.py", refused, "\"%PData\" smí zapisovat skupina", false});
    rows.append({"IRBRC=%Dskript.py %PSkripty/spust %1 /bin/true", untellable, "proměnná IRBRC", false});
    // a hard link of dash beside root's link to dash named as a runner of another kind (where the folder is on
    // dash's file system)
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Bin/env"), QStringLiteral("/bin/dash"), 0));
    if (::link(QFile::encodeName(QFileInfo(QStringLiteral("/bin/dash")).canonicalFilePath()),
               QFile::encodeName(shared.folder + QStringLiteral("Bin/tvrdydash")))
        == 0) {
        rows.append({"%PBin/tvrdydash %PSkripty/zaloha.sh %1", runs, "", false});
        rows.append({"%PBin/tvrdydash %Dzprava.sh %1", refused, "\"%PData\" smí zapisovat skupina", false});
    }
    // the interpreter of the platform's packages by its own name
    const QFileInfoList platformPerls
        = QDir(QStringLiteral("/usr/bin")).entryInfoList({QStringLiteral("perl5*-*-linux-*")}, QDir::Files);
    const QByteArray platformPerlLine
        = QFile::encodeName(platformPerls.value(0).filePath()) + QByteArrayLiteral(" %Dskript.pl %1");
    if (!platformPerls.isEmpty())
        rows.append({platformPerlLine.constData(), refused, "\"%PData\" smí zapisovat skupina", false});
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) {
        rows.append({"/usr/bin/python3 %PSkripty/skript.py %1", runs, "", false});
        rows.append({"/usr/bin/python3 %Dskript.py %1", refused, "\"%PData\" smí zapisovat skupina", false});
    }
    for (const uid_t as : TSharedInstallation::Runners) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        QStringList items;
        for (const Row& row : rows)
            items << shared.Lines(row.lines).replace(QLatin1String("%1"), shared.MarksOf(as) + QStringLiteral("x"));
        const QString resultFile = shared.copy.dir.File(QStringLiteral("judged%1.txt").arg(as));
        ASSERT_NO_FATAL_FAILURE(Put(resultFile, QByteArray(), as, 0600));
        ASSERT_EQ(RunChild(QStringLiteral("judge-lines-as"),
                           QStringList{QString::number(as), shared.folder, resultFile, shared.HomeOf(as)} + items,
                           60000, shared.copy.program),
                  0);
        const QStringList results = ReadText(resultFile).split(QLatin1Char('\n'));
        ASSERT_EQ(results.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows.at(i);
            SCOPED_TRACE(row.lines);
            const QString expected = QString::number(int(row.verdict)) + (row.output ? QStringLiteral("w") : QString())
                                     + QLatin1Char(' ');
            const QStringList roads = results.at(i).split(QLatin1Char('\t'));
            ASSERT_EQ(roads.size(), 2);
            for (const QString& road : roads) {
                if (road == QLatin1String("-"))
                    continue;
                EXPECT_TRUE(road.startsWith(expected) && road.contains(shared.Lines(row.why)))
                    << road.toStdString();
            }
        }
    }
}

namespace {

// The user (uid, with the home folder given) judges each item (an argument
// after the result file, its lines apart by line ends) as the menu of the
// program folder does before it runs: through the item's script where the
// lines need one, else line by line as each runs by itself; says "judged"
// on its output, and waits for a line on its input before it runs what it
// judged (the script by the shell, each line by RunJudgedCommand): whatever
// was added meanwhile. A result line an item: "ran", else the verdict's
// number and why.
const testing_support::TChildEntryRegistrar judgeThenRunAs("judge-then-run-as", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(uid_t(args.value(0).toUInt())))
        return 100;
    const QString folder = args.value(1);
    qputenv("HOME", QFile::encodeName(args.value(2)));
    if (!QDir::setCurrent(folder))
        return 101;
    QList<std::pair<qsizetype, std::function<void()>>> runs; // an item's result, and its run
    QStringList results;
    for (const QString& item : args.mid(4)) {
        const QStringList lines = item.split(QLatin1Char('\n'));
        QList<TExternalCommand> commands;
        TJudgedProgram notRun;
        if (PlanItemLines(lines, folder).Batch) {
            auto script = std::make_shared<TExternalCommand>();
            const QStringList scriptLines = BatchScriptLines(lines, folder, notRun, *script->Folders);
            runs.append({results.size(), [script, scriptLines] {
                RunItemScript(TBatchScript(scriptLines), *script);
            }});
        } else {
            notRun = JudgeLinesOneByOne(lines, folder, commands);
            runs.append({results.size(), [commands] {
                for (const TExternalCommand& command : commands)
                    RunJudgedCommand(command);
            }});
        }
        if (notRun.Verdict != TProgramVerdict::Runs) {
            results << QString::number(int(notRun.Verdict)) + QLatin1Char(' ') + notRun.Reason;
            runs.removeLast();
        } else {
            results << QStringLiteral("ran");
        }
    }
    QFile output;
    QFile input;
    if (!output.open(stdout, QIODevice::WriteOnly) || !input.open(stdin, QIODevice::ReadOnly))
        return 102;
    output.write("judged\n");
    output.flush();
    input.readLine();
    for (const auto& [result, run] : runs) {
        try {
            run();
        } catch (const EExecuteError& error) {
            results[result] = QStringLiteral("failed ") + error.Message();
        }
    }
    QFile out(args.value(3));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 103;
    out.write(results.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// Starts the user's judge-then-run-as on the lines of items, lets change
// what it likes once they are judged, and gives the results.
QStringList JudgeThenRun(uid_t as, const QString& program, const QString& folder, const QString& home,
                         const QString& resultFile, const QStringList& items, const std::function<void()>& meanwhile)
{
    using namespace testing_support;
    Put(resultFile, QByteArray(), as, 0600);
    const std::unique_ptr<QProcess> child = StartChild(
        QStringLiteral("judge-then-run-as"), QStringList{QString::number(as), folder, home, resultFile} + items,
        program);
    EXPECT_TRUE(child->waitForStarted(60000));
    while (!child->canReadLine() && child->state() == QProcess::Running)
        child->waitForReadyRead(60000);
    EXPECT_EQ(child->readLine(), QByteArray("judged\n"));
    meanwhile();
    child->write("\n");
    child->closeWriteChannel();
    EXPECT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0);
    return ReadText(resultFile).split(QLatin1Char('\n'));
}

} // namespace

// A line run by itself runs exactly what was judged: the program, the script
// a shell runs, a wrapper's program, each by the path judged, in the folder
// of ".ADRM" as found then. What a member adds in the sticky program folder
// after the judgement, at a name the line writes in another case (a script,
// a program, a folder), never runs, by the installer's menu nor by root's:
// the installation's own runs.
TEST(MenuRunTest, ALineRunByItselfRunsWhatWasJudged)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QByteArray standIn = "#!/bin/sh\necho ran >> \"$1\"\n";
    const QByteArray members = "#!/bin/sh\necho clen >> \"$1\"\n";
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("zaloha.sh"), standIn, Installer, 0640));
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("vlastni"), standIn, Installer, 0750));
    const QStringList items = {
        shared.Lines("/bin/sh ZALOHA.SH %1"),
        shared.Lines("/usr/bin/env /bin/sh ZALOHA.SH %1"),
        shared.Lines("/usr/bin/env ./VLASTNI %1"),
        shared.Lines("/usr/bin/nice ./VLASTNI %1"),
        shared.Lines(".ADRM %PSKRIPTY\n/bin/sh zaloha.sh %1"),
        shared.Lines(".ADRM %PSKRIPTY\n/bin/sh ./zaloha.sh %1\n/usr/bin/env ../VLASTNI %1"),
        // env's variables reach the program
        shared.Lines("/usr/bin/env LANG=C MANZEL=ran /bin/sh -c \"echo $MANZEL >> %1\""),
    };
    for (const uid_t as : {Installer, uid_t(0)}) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        QStringList lines;
        for (qsizetype i = 0; i < items.size(); ++i)
            lines << QString(items.at(i))
                         .replace(QLatin1String("%1"), shared.MarksOf(as) + QStringLiteral("x%1").arg(i));
        const QStringList results = JudgeThenRun(
            as, shared.copy.program, shared.folder, shared.HomeOf(as),
            shared.copy.dir.File(QStringLiteral("run%1.txt").arg(as)), lines, [&] {
                // the member, between the judgement and the run
                Put(shared.folder + QStringLiteral("ZALOHA.SH"), members, Member, 0644);
                Put(shared.folder + QStringLiteral("VLASTNI"), members, Member, 0755);
                Folder(shared.folder + QStringLiteral("SKRIPTY"), Member, 0755);
                Put(shared.folder + QStringLiteral("SKRIPTY/zaloha.sh"), members, Member, 0755);
            });
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_EQ(results.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items.at(i).toStdString());
            EXPECT_EQ(results.at(i), QStringLiteral("ran"));
            const int lineCount = items.at(i).count(QLatin1Char('\n')) + (items.at(i).startsWith('.') ? 0 : 1);
            EXPECT_EQ(ReadText(shared.MarksOf(as) + QStringLiteral("x%1").arg(i)),
                      QStringLiteral("ran\n").repeated(lineCount))
                << "the installation's own ran, the member's never";
        }
        for (const char* entry : {"ZALOHA.SH", "VLASTNI"})
            QFile::remove(shared.folder + QLatin1String(entry));
        QDir(shared.folder + QStringLiteral("SKRIPTY")).removeRecursively();
    }
}

// A terminal given nothing to run opens in the folder judged, through the
// item's script and run by itself alike, whoever starts the menu; one given
// a command runs nothing.
TEST(MenuRunTest, ATerminalWithNothingToRunOpensInTheFolderJudgedOnBothRoads)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // the terminals' stand-ins tell where they opened and how many words they got
    const QByteArray terminal = "#!/bin/sh\n{ pwd -P; echo \"$#\"; } >> \"$HOME/terminal.txt\"\n";
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Bin/foot"), terminal, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(
        Put(shared.folder + QStringLiteral("Bin/gnome-terminal.wrapper"), terminal, Installer, 0750));
    const QString exportFolder = shared.data + QStringLiteral("Export");
    ASSERT_NO_FATAL_FAILURE(Folder(exportFolder, Installer, 02770));
    const struct {
        QString lines;
        bool script; // runs through the item's script
        bool opens;
    } items[] = {
        {shared.Lines(".ADRM %DExport\n%PBin/foot"), false, true},
        {shared.Lines("/usr/bin/env -C %DExport %PBin/foot"), false, true},
        {shared.Lines("cd %DExport\n%PBin/foot"), true, true},
        {shared.Lines(".ADRM %DExport\n%PBin/gnome-terminal.wrapper"), true, true},
        {shared.Lines(".ADRM %DExport\n%PBin/foot -e /bin/true"), false, false},
        {shared.Lines("cd %DExport\n%PBin/foot /bin/true"), true, false},
    };
    QStringList lines;
    for (const auto& item : items) {
        lines << item.lines;
        ASSERT_EQ(PlanItemLines(item.lines.split(QLatin1Char('\n')), shared.folder).Batch, item.script)
            << item.lines.toStdString();
    }
    const QString opened = QFileInfo(exportFolder).canonicalFilePath() + QStringLiteral("\n0\n");
    for (const uid_t as : TSharedInstallation::Runners) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        const QStringList results
            = JudgeThenRun(as, shared.copy.program, shared.folder, shared.HomeOf(as),
                           shared.copy.dir.File(QStringLiteral("terminal%1.txt").arg(as)), lines, [] {});
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_EQ(results.size(), lines.size());
        qsizetype opens = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines.at(i).toStdString());
            if (items[i].opens) {
                EXPECT_EQ(results.at(i), QStringLiteral("ran"));
                ++opens;
            } else {
                const QString untellable = QString::number(int(TProgramVerdict::Untellable)) + QLatin1Char(' ');
                EXPECT_TRUE(results.at(i).startsWith(untellable)
                            && results.at(i).contains(QStringLiteral("se slovy za názvem")))
                    << results.at(i).toStdString();
            }
        }
        EXPECT_EQ(ReadText(shared.HomeOf(as) + QStringLiteral("/terminal.txt")), opened.repeated(opens))
            << "each opened with no words in the folder judged, and no other ran";
    }
}

// The folder a line runs in, of ".ADRM" or of a cd of the line, is judged
// as a program's path is, and entered as judged on both roads: a folder of
// the installer's in the group's "Data" runs the installation's script
// there even when a member renames it away after the judgement and puts a
// link to the runner's private folder in its place; a member's folder or
// link there before the judgement runs nothing, and the owner is named.
TEST(MenuRunTest, AFolderALineRunsInIsEnteredAsJudged)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString exportFolder = shared.data + QStringLiteral("Export");
    const QString moved = shared.data + QStringLiteral("Export.stara");
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + QStringLiteral("Skripty/zapis.sh"),
                                "#!/bin/sh\necho ran >> vystup.txt\necho ran >> \"$1\"\n", Installer, 0640));
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Clenova"), Member, 0770));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.data + QStringLiteral("Odkaz"), shared.folder + QStringLiteral("Skripty"),
                                    Member));
    const QStringList items = {
        // run by themselves
        shared.Lines(".ADRM %DEXPORT\n/bin/sh %PSkripty/zapis.sh %1"),
        shared.Lines("/bin/sh -c \"cd %DExport || exit 1; /bin/sh %PSkripty/zapis.sh %1\""),
        // through the item's script
        shared.Lines(".ADRM %DExport\ncd . && /bin/sh %PSkripty/zapis.sh %1"),
        shared.Lines("cd %Dexport\n/bin/sh %PSkripty/zapis.sh %1"),
        // a relative folder
        shared.Lines(".ADRM Data/Export\n/bin/sh %PSkripty/zapis.sh %1"),
        // ".." of the folder judged, and env's folder, on both roads
        shared.Lines(".ADRM %DExport/Podslozka\n/bin/sh -c \"cd ..; /bin/sh %PSkripty/zapis.sh %1\""),
        shared.Lines(".ADRM %DExport/Podslozka\ncd .. && /bin/sh %PSkripty/zapis.sh %1"),
        shared.Lines("/usr/bin/env -C %DExport /bin/sh %PSkripty/zapis.sh %1"),
        shared.Lines("cd %P && /usr/bin/env -C Data/Export /bin/sh %PSkripty/zapis.sh %1"),
        // env enters only its last folder
        shared.Lines("/usr/bin/env -C Podslozka --chdir %DExport /bin/sh %PSkripty/zapis.sh %1"),
        // a member's folder and link
        shared.Lines(".ADRM %DClenova\n/bin/sh %PSkripty/zapis.sh %1"),
        shared.Lines("cd %DOdkaz && /bin/sh zapis.sh %1"),
        shared.Lines("/bin/sh -c \"cd %DClenova; /bin/sh %PSkripty/zapis.sh %1\""),
    };
    constexpr qsizetype running = 10;
    for (const uid_t as : {Installer, uid_t(0)}) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        ASSERT_NO_FATAL_FAILURE(Folder(exportFolder, Installer, 02770));
        ASSERT_NO_FATAL_FAILURE(Folder(exportFolder + QStringLiteral("/Podslozka"), Installer, 02770));
        const QString own = shared.copy.dir.File(QStringLiteral("soukroma%1").arg(as));
        ASSERT_NO_FATAL_FAILURE(Folder(own, as, 0700));
        QStringList lines;
        for (qsizetype i = 0; i < items.size(); ++i)
            lines << QString(items.at(i))
                         .replace(QLatin1String("%1"), shared.MarksOf(as) + QStringLiteral("x%1").arg(i));
        const QStringList results = JudgeThenRun(
            as, shared.copy.program, shared.folder, shared.HomeOf(as),
            shared.copy.dir.File(QStringLiteral("run%1.txt").arg(as)), lines, [&] {
                // the member renames the installer's folder away and puts its link in its place
                ASSERT_EQ(::rename(QFile::encodeName(exportFolder).constData(), QFile::encodeName(moved).constData()),
                          0);
                PutLink(exportFolder, own, Member);
            });
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_EQ(results.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(lines.at(i).toStdString());
            if (i < running) {
                EXPECT_EQ(results.at(i), QStringLiteral("ran"));
                EXPECT_EQ(ReadText(shared.MarksOf(as) + QStringLiteral("x%1").arg(i)), QStringLiteral("ran\n"));
            } else {
                EXPECT_TRUE(results.at(i).startsWith(QString::number(int(TProgramVerdict::Refused)) + QLatin1Char(' '))
                            && results.at(i).contains(QStringLiteral("jinému uživateli (%1)")
                                                          .arg(platform::UserName(Member))))
                    << results.at(i).toStdString();
                EXPECT_FALSE(QFile::exists(shared.MarksOf(as) + QStringLiteral("x%1").arg(i)));
            }
        }
        EXPECT_EQ(ReadText(moved + QStringLiteral("/vystup.txt")), QStringLiteral("ran\n").repeated(running))
            << "each ran in the folder judged";
        EXPECT_FALSE(QFile::exists(own + QStringLiteral("/vystup.txt"))) << "never in the runner's private folder";
        QFile::remove(exportFolder);
        QDir(moved).removeRecursively();
    }
    // from the real menu, the box names the folder and its owner
    const QByteArray membersFolder = QStringLiteral("\"%1Clenova\", ve které má běžet, nepatří instalaci (vlastník %2)")
                                         .arg(shared.data, platform::UserName(Member))
                                         .toUtf8();
    const QByteArray membersLink = QStringLiteral("\"%1Odkaz\", ve které má běžet, nepatří instalaci (vlastník %2)")
                                       .arg(shared.data, platform::UserName(Member))
                                       .toUtf8();
    const QList<TItemRun> refused = {
        {shared.Lines(".ADRM %DClenova\n/bin/sh %PSkripty/zapis.sh %1"), membersFolder.constData()},
        {shared.Lines("cd %DOdkaz; /bin/sh zapis.sh %1"), membersLink.constData()}, // a menu line holds no "&"
    };
    for (const uid_t as : {Installer, uid_t(0)}) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        ASSERT_NO_FATAL_FAILURE(shared.RunMenuItemsAs(as, refused));
    }
}

// A folder a line runs in that stands where others may rename is taken only
// when whatever they could have put at its name gives them nothing: the
// group's own folders in "Data" and "Data" itself run, and so do the
// installer's folder and link outside such folders. A link in "Data", even
// the installer's own to its private folder, and a closed folder of root's
// there run nothing, and the box says where it stands; so do a sticky
// folder (its file the member may not remove is kept), a folder of another
// group and one its ACL closes to the group, whatever ls shows. A folder
// the runner may not enter is told before anything of the item runs, on
// both roads, and a line that redirects a descriptor from the folders'
// numbers on is not tellable, while one below them runs.
TEST(MenuRunTest, AFolderWhereOthersRenameIsTakenOnlyWhenItGivesThemNothing)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Export"), Installer, 02770));
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Export/Mesic"), Installer, 02770));
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Archiv"), 0, 0700));
    // sticky folders holding the installer's file that a member may not remove
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Schranka"), Installer, 03770));
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Verejne"), 0, 01777, 0));
    for (const char* sticky : {"Schranka/stary.log", "Verejne/stary.log"})
        ASSERT_NO_FATAL_FAILURE(Put(shared.data + QLatin1String(sticky), "x", Installer, 0640));
    // the installer's folder in its own group, made where the set-group-ID bit was taken off
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Vlastni"), Installer, 0770, InstallerOwnGroup));
    // shown 2770, closed to the group by its ACL
    ASSERT_NO_FATAL_FAILURE(Folder(shared.data + QStringLiteral("Plant"), Installer, 02770));
    const bool aclTaken = SetAccessAcl(shared.data + QStringLiteral("Plant"),
                                       {{AclOwner, 7}, {AclOwningGroup, 5}, {AclMask, 7}, {AclOthers, 0}});
    ASSERT_TRUE(aclTaken || errno == EOPNOTSUPP);
    const QString privateFolder = shared.copy.dir.File(QStringLiteral("tajne"));
    ASSERT_NO_FATAL_FAILURE(Folder(privateFolder, Installer, 0700));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.data + QStringLiteral("Odkaz"), privateFolder, Installer));
    ASSERT_NO_FATAL_FAILURE(PutLink(shared.folder + QStringLiteral("Skr"), QStringLiteral("Skripty"), Installer));
    ASSERT_NO_FATAL_FAILURE(Folder(shared.folder + QStringLiteral("Tajne"), Installer, 0700));
    const QByteArray link = "Odkaz na tom místě mohli nastražit oni";
    const QByteArray closed = "Složka na tom místě je uzavřena jejich zápisu";
    const QByteArray sticky = "Složka na tom místě má nastaven bit sticky";
    const QByteArray aclClosed = QStringLiteral("Složka na tom místě je uzavřena jejich zápisu (skupiny \"%1\" podle "
                                                "jejího ACL")
                                     .arg(platform::GroupName(Group))
                                     .toUtf8();
    const QByteArray otherGroup = QStringLiteral("Složka na tom místě patří skupině \"%1\", ne skupině instalace "
                                                 "\"%2\"")
                                      .arg(platform::GroupName(InstallerOwnGroup), platform::GroupName(Group))
                                      .toUtf8();
    const QByteArray untold = "(přesměrování deskriptoru 10: čísla od 10 výše patří složkám";
    const QByteArray notEntered = QStringLiteral("\"%1Tajne\", ve které má běžet, nelze použít: Uživatel %2, "
                                                 "který menu spouští, do ní nesmí vstoupit.")
                                      .arg(shared.folder, platform::UserName(Member))
                                      .toUtf8();
    // the error log of the installation, as every station writes it
    ASSERT_NO_FATAL_FAILURE(Put(shared.folder + base::ExitLogName(), QByteArray(), Installer, 0660));
    // (a menu line holds no "&")
    for (const uid_t as : TSharedInstallation::Runners) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        const char* const entered = as == Member ? notEntered.constData() : nullptr;
        QList<TItemRun> items = {
            {shared.Lines(".ADRM %DExport\n/bin/sh %PSkripty/zaloha.sh %1"), nullptr},
            {shared.Lines(".ADRM %DExport/Mesic\ncd .; /bin/sh %PSkripty/zaloha.sh %1"), nullptr},
            {shared.Lines(".ADRM %DSchranka\n/bin/rm -f stary.log; /bin/sh %PSkripty/zaloha.sh %1"), sticky.constData()},
            {shared.Lines("cd %DVerejne; /bin/rm -f stary.log; /bin/sh %PSkripty/zaloha.sh %1"), sticky.constData()},
            {shared.Lines(".ADRM %DVlastni\n/bin/sh %PSkripty/zaloha.sh %1"), otherGroup.constData()},
            {shared.Lines(".ADRM %D\n/bin/sh %PSkripty/zaloha.sh %1"), nullptr},
            {shared.Lines(".ADRM %PSkripty\n/bin/sh zaloha.sh %1"), nullptr},
            {shared.Lines(".ADRM %PSkr\n/bin/sh zaloha.sh %1"), nullptr},
            {shared.Lines(".ADRM %DOdkaz\n/bin/sh %PSkripty/zaloha.sh %1"), link.constData()},
            {shared.Lines("cd %DOdkaz; /bin/sh %PSkripty/zaloha.sh %1"), link.constData()},
            {shared.Lines(".ADRM %DArchiv\n/bin/sh %PSkripty/zaloha.sh %1"), closed.constData()},
            {shared.Lines("/bin/sh -c \"cd %DArchiv; /bin/sh %PSkripty/zaloha.sh %1\""), closed.constData()},
            {shared.Lines(".ADRM %PTajne\n/bin/sh %PSkripty/zaloha.sh %1"), entered},
            {shared.Lines(".ADRM %PTajne\ncd .; /bin/sh %PSkripty/zaloha.sh %1"), entered},
            {shared.Lines("cd %PTajne; /bin/sh %PSkripty/zaloha.sh %1"), entered},
            {shared.Lines("cd %DExport 9>/dev/null; /bin/sh %PSkripty/zaloha.sh %1"), nullptr},
            {shared.Lines("cd %DExport 10>/dev/null; /bin/sh %PSkripty/zaloha.sh %1"), untold.constData(), true},
        };
        if (aclTaken)
            items.append({shared.Lines(".ADRM %DPlant\n/bin/sh %PSkripty/zaloha.sh %1"), aclClosed.constData()});
        ASSERT_NO_FATAL_FAILURE(shared.RunMenuItemsAs(as, items));
        for (const char* kept : {"Schranka/stary.log", "Verejne/stary.log"})
            EXPECT_TRUE(QFile::exists(shared.data + QLatin1String(kept))) << kept;
        EXPECT_TRUE(QDir(privateFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    const QStringList log = LogLines(shared.folder + base::ExitLogName());
    EXPECT_EQ(log.filter(QString::fromUtf8(notEntered)).size(), 3) << "the error log tells it too";
    if (!aclTaken)
        GTEST_SKIP() << "the test folder's file system takes no ACLs: the folder closed by one was not tried";
}

// A folder judged that the runner may no longer enter when the item runs
// (its mode changed meanwhile), or that is gone (a member may remove the
// group's empty folder), is told as a start that failed, naming the folder,
// never taken for the program's end: on both roads, for ".ADRM", a cd of the
// line and env's folder; nothing of the line runs.
TEST(MenuRunTest, AFolderThatCannotBeEnteredWhenTheLineRunsIsAFailedStart)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString closing = shared.folder + QStringLiteral("Pozdeji");
    const QString removed = shared.data + QStringLiteral("Zmizi");
    ASSERT_NO_FATAL_FAILURE(Folder(closing, Installer, 0750));
    ASSERT_NO_FATAL_FAILURE(Folder(removed, Installer, 02770));
    const QString closedText = platform::SystemErrorText(platform::WinErrorFromErrno(EACCES));
    const QString goneText = QStringLiteral("složka mezitím zmizela.");
    // the script's shell cannot tell the one from the other
    const QString scriptText = QStringLiteral("složka mezitím zmizela, nebo do ní uživatel %1, který menu spouští, "
                                              "již nesmí vstoupit.")
                                   .arg(platform::UserName(Member));
    struct Row {
        const char* lines; // %1 its mark
        const QString& folder;
        const QString& why;
    };
    const Row rows[] = {
        // run by themselves
        {".ADRM %PPozdeji\n/bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {".ADRM %PPozdeji\n/bin/true\n/bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {"/usr/bin/env -C %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {".ADRM %DZmizi\n/bin/sh %PSkripty/zaloha.sh %1", removed, goneText},
        {"/usr/bin/env --chdir=%DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, goneText},
        // env's folder bundled, long, and env under the programs that run their words
        {"/usr/bin/env -iC %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {"/usr/bin/env -vC %DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, goneText},
        {"/usr/bin/env -iC%PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {"/usr/bin/env --chdir %DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, goneText},
        {"/usr/bin/nice /usr/bin/env -C %DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, goneText},
        {"/usr/bin/timeout 5 /usr/bin/env -C %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, closedText},
        {"/usr/bin/nohup /usr/bin/env -C %P /usr/bin/env -iC Pozdeji /bin/sh %PSkripty/zaloha.sh %1", closing,
         closedText},
        // through the item's script
        {".ADRM %PPozdeji\n/bin/true; /bin/sh %PSkripty/zaloha.sh %1", closing, scriptText},
        {"cd %PPozdeji && /bin/sh %PSkripty/zaloha.sh %1", closing, scriptText},
        {".ADRM %DZmizi\n/bin/true; /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"cd %DZmizi && /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"cd %P; cd Data/Zmizi; /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"chdir %DZmizi; /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"/bin/true; /usr/bin/env -C %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, scriptText},
        {"/bin/true; /usr/bin/env -C%DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"/bin/true; /usr/bin/env -iC %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing, scriptText},
        {"/bin/true; /usr/bin/env -vC%DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"/bin/true; /usr/bin/env --chdir %DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"/bin/true; /usr/bin/nice /usr/bin/env -C %DZmizi /bin/sh %PSkripty/zaloha.sh %1", removed, scriptText},
        {"/bin/true; /usr/bin/timeout 5 /usr/bin/env -C %PPozdeji /bin/sh %PSkripty/zaloha.sh %1", closing,
         scriptText},
    };
    QStringList lines;
    for (const Row& row : rows)
        lines << shared.Lines(row.lines).replace(QLatin1String("%1"),
                                                 shared.MarksOf(Member) + QStringLiteral("x%1").arg(lines.size()));
    const QStringList results = JudgeThenRun(Member, shared.copy.program, shared.folder, shared.HomeOf(Member),
                                             shared.copy.dir.File(QStringLiteral("run.txt")), lines, [&] {
                                                 ASSERT_EQ(::chmod(QFile::encodeName(closing).constData(), 0700), 0);
                                                 ASSERT_EQ(::rmdir(QFile::encodeName(removed).constData()), 0);
                                             });
    ASSERT_EQ(results.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        EXPECT_EQ(results.at(i), QStringLiteral("failed Selhání spuštění programu. Do složky \"%1\", ve které má "
                                                "běžet, nelze vstoupit: %2")
                                     .arg(rows[i].folder, rows[i].why));
        EXPECT_FALSE(QFile::exists(shared.MarksOf(Member) + QStringLiteral("x%1").arg(i))) << "nothing ran";
    }
}

namespace {

// Judges a folder (args: the folder, a file for the verdict) where /proc
// cannot be read: in a mount namespace of its own, an empty file system over
// /proc. 0 told, 2 no namespace to be had.
int FolderJudgedWithoutProc(const QStringList& args)
{
    if (!testing_support::HideProc())
        return 2;
    TJudgedFolders folders;
    const TJudgedProgram judged = JudgeWorkFolder(args.at(0), folders);
    QFile told(args.at(1));
    const QString verdict = QStringLiteral("%1|%2|%3|%4")
                                .arg(int(judged.Verdict))
                                .arg(judged.Program, judged.Reason)
                                .arg(folders.Descriptors().size());
    return told.open(QIODevice::WriteOnly) && told.write(verdict.toUtf8()) >= 0 ? 0 : 3;
}

const testing_support::TChildEntryRegistrar folderJudgedWithoutProc("folder-judged-without-proc",
                                                                    FolderJudgedWithoutProc);

} // namespace

// Where /proc cannot be read, a folder a line runs in cannot be told by its
// path nor entered by the item's script: it is not used, naming it and why.
TEST(MenuRunTest, WithoutProcAFolderALineRunsInIsNotUsed)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hide /proc";
    TTempDir dir(false);
    ASSERT_NO_FATAL_FAILURE(Own(dir.Path(), 0, 0755, 0));
    const QString folder = dir.File(QStringLiteral("Prace"));
    ASSERT_NO_FATAL_FAILURE(Folder(folder, 0, 0755, 0));
    const QString told = dir.File(QStringLiteral("verdikt.txt"));
    const int status = RunChild(QStringLiteral("folder-judged-without-proc"), {folder, told});
    if (status == 2)
        GTEST_SKIP() << "no mount namespace of its own to be had here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadText(told), QStringLiteral("%1|%2|Menu do složek vstupuje přes systém souborů /proc, který nelze "
                                             "číst: není připojen, nebo je připojen s omezením.|0")
                                  .arg(int(TProgramVerdict::Fails))
                                  .arg(folder));
}

// A folder removed between the judgement and the start of the item's script
// is told in the item's box and in the error log as a start that failed;
// nothing of the item runs. (A line run by itself is judged again right
// before it runs: its race is the test above.)
TEST(MenuRunTest, AFolderRemovedBeforeTheRunIsToldInTheBoxAndTheErrorLog)
{
    TMenuFixture f;
    const QString folder = f.dir.File(QStringLiteral("Zmizi"));
    const QString write = WriteScript(f.dir, QStringLiteral("zapis.sh"), QStringLiteral("echo ran >> \"$1\""));
    const QString rows[] = {
        QStringLiteral(".ADRM %1\n/bin/true; /bin/sh %2 %3"),
        // (a menu line holds no "&")
        QStringLiteral("cd %1; /bin/sh %2 %3"),
        QStringLiteral("/bin/true; /usr/bin/env -C %1 /bin/sh %2 %3"),
    };
    QString menu;
    for (qsizetype i = 0; i < std::size(rows); ++i)
        menu += QStringLiteral("@0 &K%1\n.HIDEAPP 0\n").arg(i)
                + QString(rows[i]).arg(folder, write, f.dir.File(QStringLiteral("mark%1").arg(i))) + QLatin1Char('\n');
    f.WriteMenu(QStringLiteral("m.mnu"), menu);
    f.Load(QStringLiteral("m.mnu"));
    f.menu->OnCallBExt = [&](QObject*, const QString&) {
        EXPECT_TRUE(QDir().rmdir(folder)) << "removed once judged";
        return true;
    };
    const QString told = QStringLiteral("Selhání spuštění programu. Do složky \"%1\", ve které má běžet, nelze "
                                        "vstoupit: složka mezitím zmizela").arg(folder);
    for (qsizetype i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        f.ui.boxes.clear();
        f.menu->ItemClick(f.Item(QStringLiteral("K%1").arg(i)));
        EXPECT_FALSE(QFile::exists(f.dir.File(QStringLiteral("mark%1").arg(i)))) << "nothing ran";
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(told)) << f.ui.boxes.at(0).text.toStdString();
        const QStringList log = testing_support::LogLines(f.dir.File(base::ExitLogName()));
        EXPECT_EQ(log.filter(told).size(), i + 1) << log.join(QLatin1Char('\n')).toStdString();
    }
}

// A line run by itself runs nothing a member made, as through the script:
// an interpreter's script of mode 0644, the loader's binary; a file root's
// line would write through a member's link in the group's folder is not
// written; a path through /proc after ".ADRM" is not handed on. The
// installation's own scripts run. Whoever starts the menu; the box says why.
TEST(MenuRunTest, AMembersFileNeverRunsNorIsWrittenThrough)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    const TSharedInstallation shared;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QByteArray notTheirs = "z menu nebyl spuštěn: nepatří instalaci";
    const QByteArray written = "zapisuje do souboru";
    const QByteArray proc = "vede do systému souborů /proc";
    const QList<TItemRun> items = {
        {shared.Lines("/bin/sh %Dzprava.sh %1"), notTheirs.constData()},
        {shared.Lines(".ADRM Data\n/usr/bin/perl skript.pl %1"), notTheirs.constData()},
        {shared.Lines(".ADRM Data\n/usr/bin/env /bin/sh ./zprava.sh %1"), notTheirs.constData()},
        {shared.Lines(".ADRM Data\n/lib64/ld-linux-x86-64.so.2 ./nastroj.bin %1"), notTheirs.constData()},
        {shared.Lines("/bin/sh %PSkripty/zaloha.sh %1"), nullptr},
        {shared.Lines("/usr/bin/perl %PSkripty/skript.pl %1"), nullptr},
        {shared.Lines("%PBin/mujperl %Dskript.pl %1"), notTheirs.constData()},
        {shared.Lines(".ADRM Data\n%PBin/mujsh zprava.sh %1"), notTheirs.constData()},
        {shared.Lines("%PBin/mujsh %PSkripty/zaloha.sh %1"), nullptr},
        {shared.Lines("/bin/cp %Ddopis.odt %1"), nullptr},
        {shared.Lines(".ADRM Data\ndate > vystup.txt"), written.constData()},
        {shared.Lines(".ADRM Data\ndate >> vystup.txt; echo ran > %1"), written.constData()},
        {shared.Lines(".ADRM Data\n%PSkripty/spust %1 /proc/self/cwd/nastroj"), proc.constData()},
        {shared.Lines(".ADRM Data\ntrue; %PSkripty/spust %1 /proc/self/cwd/nastroj"), proc.constData()},
    };
    for (const uid_t as : TSharedInstallation::Runners) {
        SCOPED_TRACE(RunnerName(as).toStdString());
        ASSERT_NO_FATAL_FAILURE(shared.RunMenuItemsAs(as, items));
        EXPECT_EQ(ReadText(shared.rootsFile), QStringLiteral("puvodni\n")) << "root's file was not written";
    }
}

// A document found only by a case variant of its missing name is opened
// only when the variant is the runner's, root's or the installer's: another
// user's counts as missing, is named with its owner, and the next document
// is tried.
TEST(MenuRunTest, AnotherUsersCaseVariantNeverStandsInForADocument)
{
    using namespace testing_support;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to a member";
    TMenuFixture f;
    const QString log = f.dir.File(QStringLiteral("opened.log"));
    const QString savedOpener = ShellOpenProgram;
    ShellOpenProgram = WriteScript(f.dir, QStringLiteral("opener"), QStringLiteral("echo \"${1##*/}\" >> '") + log + QLatin1Char('\''));
    ASSERT_NO_FATAL_FAILURE(Put(f.dir.File(QStringLiteral("NAVOD.HTML")), "cizi", Member, 0644));
    f.dir.Write(QStringLiteral("Druhy.txt"), "vlastni");
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.ASOC navod.html\n.ASOC druhy.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    f.menu->ItemClick(f.Item(QStringLiteral("A")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadText(log).endsWith(QLatin1Char('\n')); }, 30000));
    ShellOpenProgram = savedOpener;
    EXPECT_EQ(ReadText(log), QStringLiteral("Druhy.txt\n"))
        << "the member's variant is not opened; (a copy of) the root's variant of the next one is";
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(
        QStringLiteral("Dokument \"navod.html\" z menu nebyl otevřen: chybí a místo něj je tu \"%1\" jiného "
                       "uživatele (vlastník %2).")
            .arg(f.dir.File(QStringLiteral("NAVOD.HTML")), platform::UserName(Member))))
        << f.ui.boxes.at(0).text.toStdString();
}
