/*
 * Tests command-line parameter lookup, how a monitor number is resolved from /Monitor and
 * /SortedMonitor, Czech letter case, the clipboard, build information and program termination.
 * FindParamValue works on a list it is given, while GetParamValue reads the program's own list,
 * which SetParamListOverride replaces for one test and which must be reset to nullptr afterwards.
 * The termination test runs under TScriptedUi, where the end of the program arrives as a
 * TProgramEnded exception that carries the exit code.
 */
#include "base/RaCmdLine.h"
#include "base/RaCommon.h"

#include "support/ScriptedUi.h"

#include "platform/RUiService.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TProgramEnded;
using testing_support::TScriptedUi;

// A parameter matches only when it is the name followed directly by "=", so "/MonitorX=1" is
// skipped rather than matched; the value is everything after the first "=", with its case kept
// even when the name is compared without case.
TEST(CmdLineTest, ParamValueIsTheRestOfTheFirstParameterWithNameAndEquals)
{
    struct Row {
        const char* why;
        QStringList params;
        const char* name;
        bool ignoreCase;
        QString expected;
    } rows[] = {
        {"exact", {"/x", "/Monitor=2"}, "/Monitor", false, "2"},
        {"other case without ignore", {"/monitor=2"}, "/Monitor", false, ""},
        {"other case with ignore", {"/monitor=2"}, "/Monitor", true, "2"},
        {"the value keeps its case", {"/USER=Novák"}, "/user", true, "Novák"},
        {"a longer name is another parameter", {"/MonitorX=1"}, "/Monitor", true, ""},
        {"... and does not hide a later one", {"/MonitorX=1", "/Monitor=3"}, "/Monitor", true, "3"},
        {"the first one counts", {"/Monitor=1", "/Monitor=2"}, "/Monitor", false, "1"},
        {"no equals sign", {"/Monitor"}, "/Monitor", true, ""},
        {"equals signs in the value", {"/Monitor=a=b"}, "/Monitor", false, "a=b"},
        {"empty value", {"/Monitor="}, "/Monitor", false, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FindParamValue(r.params, QString::fromUtf8(r.name), r.ignoreCase), r.expected) << r.why;
}

TEST(CmdLineTest, GetParamValueReadsTheProgramParameters)
{
    const QStringList params{QStringLiteral("/Monitor=2")};
    // The override is cleared before the check so that a failing expectation cannot leave later
    // tests reading this list instead of the real parameters.
    SetParamListOverride(&params);
    QString value;
    GetParamValue(QStringLiteral("/MONITOR"), true, value);
    SetParamListOverride(nullptr);
    EXPECT_EQ(value, QStringLiteral("2"));
}

// A numeric /SortedMonitor of 1 or more counts monitors ordered by left edge, and by top edge when
// left edges are equal. It is translated to the system's number and wins over /Monitor even when
// out of range. Otherwise /Monitor is taken as it stands, and -1 means neither gave a number. With
// the two-monitor list, the leftmost rectangle (x 0) is the system's second, so /SortedMonitor=1
// gives 2.
TEST(CmdLineTest, MonitorNumberResolution)
{
    // The system lists the right monitor first.
    const QList<QRect> two{QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    // Two stacked on the left (lower one first), one on the right.
    const QList<QRect> three{QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    struct Row {
        const char* why;
        QList<QRect> monitors;
        QStringList params;
        int expected;
        bool configured;
    } rows[] = {
        {"nothing asked", two, {}, -1, false},
        {"system number", two, {"/monitor=2"}, 2, true},
        {"system number beyond the monitors", two, {"/Monitor=3"}, 3, false},
        {"leftmost is the system's second", two, {"/SortedMonitor=1"}, 2, true},
        {"second from the left is the system's first", two, {"/sortedmonitor=2", "/Monitor=2"}, 1, true},
        {"sorted beyond the monitors: kept, /Monitor not asked", two, {"/SortedMonitor=5", "/Monitor=1"}, 5, false},
        {"sorted not a number: /Monitor decides", two, {"/SortedMonitor=x", "/Monitor=1"}, 1, true},
        {"sorted zero: /Monitor decides", two, {"/SortedMonitor=0", "/Monitor=2"}, 2, true},
        {"neither a number", two, {"/SortedMonitor=-1", "/Monitor=x"}, -1, false},
        {"same left edge: the upper first", three, {"/SortedMonitor=1"}, 2, true},
        {"same left edge: the lower second", three, {"/SortedMonitor=2"}, 1, true},
        {"then the right one", three, {"/SortedMonitor=3"}, 3, true},
        {"no monitors", {}, {"/Monitor=1"}, 1, false},
    };
    for (const Row& r : rows) {
        const int n = ResolveMonitorNumber(r.params, r.monitors);
        EXPECT_EQ(n, r.expected) << r.why;
        // IsMonitorNumber holds only for a number between 1 and the monitor count: 3 or 5 with two
        // monitors, 1 with none, and -1 are all refused.
        EXPECT_EQ(IsMonitorNumber(n, int(r.monitors.size())), r.configured) << r.why;
    }
}

// The pairs cover Czech letters with diacritics; a digit has no case and must map to itself both
// ways.
TEST(CmdLineTest, CharacterCase)
{
    const struct {
        QChar lower;
        QChar upper;
    } pairs[] = {{u'a', u'A'}, {u'č', u'Č'}, {u'ř', u'Ř'}, {u'ů', u'Ů'}, {u'ý', u'Ý'}, {u'1', u'1'}};
    for (const auto& p : pairs) {
        EXPECT_EQ(CharUpperChar(p.lower), p.upper);
        EXPECT_EQ(CharLowerChar(p.upper), p.lower);
    }
}

TEST(CmdLineTest, ClipboardGetsUnicodeText)
{
    const QString text = QStringLiteral("Příliš žluťoučký kůň");
    // The text is read back through Qt's clipboard, so the accented letters must arrive as Unicode
    // text, not as code-page bytes.
    CopyTextToClipboard(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST(CmdLineTest, BuildInfoNamesLibraryGeneration11)
{
    TBuildInfo info;
    GetBuildInfo(info);
    EXPECT_EQ(info.Generation, 11);
    EXPECT_EQ(info.Year.size(), 4);
}

TEST(CmdLineTest, TerminationRunsTheExitProceduresWithTheExitCodeAndEnds)
{
    TScriptedUi ui;
    QList<int> ran;
    // Returns the exit code carried by TProgramEnded, or -1 when the call returns without ending
    // the program.
    const auto endsWith = [](auto&& run) {
        try {
            run();
        } catch (const TProgramEnded& ended) {
            return ended.exitCode;
        }
        return -1;
    };
    platform::AddExitProc([&](int code) { ran << code; });
    EXPECT_EQ(endsWith([] { TerminateApplication(5); }), 5);
    EXPECT_EQ(ran, QList<int>{5});

    platform::AddExitProc([&](int code) { ran << code; });
    EXPECT_EQ(endsWith([] { FatalErrorBox(QStringLiteral("Konec"), QString()); }), FatalEndCode)
        << "a fatal end without a code of its own is no success either";
    // The list holds one entry per termination, so the procedure added before the first
    // termination must not run again at the second.
    EXPECT_EQ(ran, (QList<int>{5, FatalEndCode}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes.front().text.contains(QStringLiteral("Končím program.")));
}
