/*
 * Tests the exit log Raexitw.err, the fatal-exit procedure RaExit, engine error messages and the
 * engine memory budget. Log tests run in a TTempDir and read entries back with LogLines, checking
 * headers, indented entry lines and the fallback folders used when the log cannot be written where
 * asked. The fatal-end and concurrent-writer tests start this test program again as child
 * processes, registered by name through TChildEntryRegistrar; each child entry calls
 * InitializeEngine itself. ProgramId, ExitLogEnabled, MIVOPRAC_DIR and EngineBudget are globals
 * that are changed and put back within the tests that use them.
 */
#include "base/RaCodePage.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaExitLog.h"
#include "base/RaWinVer.h"
#include "base/RaMemory.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"

#include "platform/RPath.h"

#include "support/ChildProcess.h"
#include "support/LogLines.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace base;
using testing_support::LogLines;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

TEST(ExitLogTest, FirstEntryCreatesTheLogWithItsHeader)
{
    TTempDir dir;
    ProgramId = QStringLiteral("TISK");
    ASSERT_TRUE(ExitLog(QString(), QStringLiteral("První řádek")));
    ASSERT_TRUE(ExitLog(QStringLiteral("  "), QStringLiteral("další")));
    const QStringList lines = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    // The call with an empty first argument writes a header, the system name and its text. The
    // call with two blanks adds only its indented text. Creating the log first adds its own header
    // and a "Soubor zalozen" line.
    ASSERT_EQ(lines.size(), 6);
    // A timestamp with milliseconds, a 12-character field of hex digits or blanks, the program id
    // and a quoted text.
    const QRegularExpression header(QStringLiteral(
        R"(^\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d\d\d [0-9A-F ]{12} TISK ".*"$)"));
    EXPECT_TRUE(header.match(lines[0]).hasMatch()) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  Soubor zalozen z Windows DosError: 2 IOResult: 0")));
    EXPECT_TRUE(header.match(lines[2]).hasMatch());
    EXPECT_EQ(lines[3], QStringLiteral("  ") + GetSystemName(true)) << "the system it really runs on";
    EXPECT_FALSE(lines[3].contains(QStringLiteral("Windows")));
    EXPECT_EQ(lines[4], QStringLiteral("  První řádek"));
    EXPECT_EQ(lines[5], QStringLiteral("  další"));
    ProgramId.clear();
}

TEST(ExitLogTest, ReadOnlyFolderFallsBackToTheWorkRoot)
{
    // Root ignores folder permission bits, so the read-only folder would not stop the write.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not hold for root";
    TTempDir dir;
    // With only owner read and execute, the log cannot be created in the current folder, and
    // ExitLog must write it in LocalWorkRoot.
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner);
    QDir().mkpath(platform::LocalWorkRoot());
    EXPECT_TRUE(ExitLog(QString(), QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(platform::LocalWorkRoot() + QStringLiteral("Raexitw.err")));
    QFile::remove(platform::LocalWorkRoot() + QStringLiteral("Raexitw.err"));
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ExitLogTest, MissingFolderFallsBackAndNoWritableFolderDropsTheEntry)
{
    TTempDir dir;
    const QByteArray savedRoot = qgetenv("MIVOPRAC_DIR");
    // MIVOPRAC_DIR points the fallback root at dir/root. A log aimed at a folder that does not
    // exist then lands there.
    qputenv("MIVOPRAC_DIR", dir.File(QStringLiteral("root")).toUtf8());
    QDir().mkpath(dir.File(QStringLiteral("root")));
    EXPECT_TRUE(ExitLogIn(dir.Path() + QStringLiteral("missing/"), QString(), QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("root/Raexitw.err"))));

    // With the fallback root missing too, there is nowhere to write, and ExitLogIn returns false.
    qputenv("MIVOPRAC_DIR", dir.File(QStringLiteral("none")).toUtf8());
    EXPECT_FALSE(ExitLogIn(dir.Path() + QStringLiteral("missing/"), QString(), QStringLiteral("x")));
    qputenv("MIVOPRAC_DIR", savedRoot);

    // Disabling the log makes ExitLog write nothing and return false.
    ExitLogEnabled = false;
    EXPECT_FALSE(ExitLog(QString(), QStringLiteral("x")));
    ExitLogEnabled = true;
}

TEST(ExitLogTest, RunErrorTextComesFromTheMessageFileByKey)
{
    TTempDir dir;
    // Each message line is a right-aligned three-character key followed by its text, ending with
    // CR LF.
    dir.Write(QStringLiteral("tp6err.msg"), "  1Neplatné číslo funkce\r\n  2Soubor nenalezen\r\n");
    EXPECT_EQ(RunErrorTextIn(2, dir.Path()), QStringLiteral("Soubor nenalezen"));
    EXPECT_FALSE(RunErrorTextIn(5, dir.Path()).isEmpty()); // the system's text
}

TEST(ExitLogTest, RuntimeErrorIsLoggedAndShown)
{
    TTempDir dir;
    TScriptedUi ui;
    dir.Write(QStringLiteral("tp6err.msg"), "  2Soubor nenalezen\r\n");
    // The concerned file makes RaExit add a "Chyba na souboru" line and a "Soubor" line in the
    // box. Clearing it afterwards keeps later tests from inheriting it.
    SetConcernedFile(QStringLiteral("DATA.DAT"));
    RaExit(2);
    ClearConcernedObject();
    const QStringList lines = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    ASSERT_GE(lines.size(), 2);
    // The error text is padded to 35 characters before the address part.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("  RaExit: Chyba č.  2-") + QStringLiteral("Soubor nenalezen").leftJustified(35)
                                           + QStringLiteral(" adresa: $00000000"));
    EXPECT_EQ(lines.last(), QStringLiteral("  Chyba na souboru: DATA.DAT"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Sorry \u2013 ERROR: addr $00000000")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Soubor: DATA.DAT")));
}

TEST(ExitLogTest, NormalEndLogsNothing)
{
    TTempDir dir;
    TScriptedUi ui;
    // Neither code 0 nor code 999 writes a log file or shows a box.
    RaExit(0);
    RaExit(999);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Raexitw.err"))));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(EngineErrorTest, RalunErrorNamesProcedureFileAndCode)
{
    try {
        RalunError(QStringLiteral("Delswap"), QStringLiteral("KLIC.DAT"), 5);
        // Reached only if RalunError returns instead of throwing.
        FAIL();
    } catch (const ERalunError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Delswap - soubor \"KLIC.DAT\" Chyba č. 5"));
    }
}

TEST(MemoryTest, BudgetBookkeeping)
{
    const qint32 saved = EngineBudget;
    EngineBudget = 1000;
    {
        // The first block takes the whole budget of 1000. A request for 10 is still granted from
        // an empty budget, which drops to -10.
        TEngineBlock b = AllocMaxBuffer();
        EXPECT_EQ(b.Size(), 1000);
        EXPECT_EQ(EngineBudget, 0);
        TEngineBlock tiny = AllocMaxBuffer(10); // never less than one record
        EXPECT_EQ(tiny.Size(), 10);
        EXPECT_EQ(EngineBudget, -10);
    }
    // Destroying the blocks gives their sizes back, so the budget returns to 1000.
    EXPECT_EQ(EngineBudget, 1000);
    EngineBudget = 100000;
    // The grant is capped at 65535 even with a budget of 100000. The temporary block is released
    // at the end of the statement, and the budget is whole again.
    EXPECT_EQ(AllocMaxBuffer().Size(), 65535);
    EngineFreeMem(nullptr, 0);
    EXPECT_EQ(EngineBudget, 100000);
    EngineBudget = saved;
}

// ---- fatal ends of a whole program ---------------------------------------------

namespace {

// A program of the engine alone that meets a fatal error in the folder given.
const testing_support::TChildEntryRegistrar fatalEnd("engine-fatal-end", [](const QStringList& args) {
    // args[0] is the folder to run in. args[1] chooses between opening a data file that does not
    // exist and passing an EInOutError with code 5 to the application handler.
    QDir::setCurrent(args.value(0));
    InitializeEngine();
    InstallGlobalExceptionHandler({});
    if (args.value(1) == QLatin1String("missing-file")) {
        TDataFile f;
        quint32 count = 0;
        OpenDataFile(f, QStringLiteral("DATA/none.dat"), 10, count);
    } else {
        HandleApplicationException(nullptr, std::make_exception_ptr(EInOutError(5, QStringLiteral("zápis"))));
    }
    return 0; // not reached: the program ended above
});

} // namespace

TEST(ExitLogTest, AFatalEndRunsTheExitProcedureWithItsCode)
{
    struct Row {
        const char* scenario;
        int exitCode;
        const char* logged;
        const char* concerned; // the "Chyba na souboru" line, or nothing
    } rows[] = {
        {"missing-file", 2, "  RaExit: Chyba č.  2-", "  Chyba na souboru: DATA/none.dat"},
        {"exception", 5, "  RaExit: Chyba č.  5-", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        TTempDir dir;
        // The child's exit code must equal the error code that the exit procedure handled.
        EXPECT_EQ(testing_support::RunChild(QStringLiteral("engine-fatal-end"),
                                            {dir.Path(), QString::fromLatin1(row.scenario)}),
                  row.exitCode);
        const QStringList log = LogLines(dir.File(QStringLiteral("Raexitw.err")));
        // The log also holds header and system lines, so the RaExit line is searched for anywhere.
        // For a missing file, the line after it must name the file.
        const qsizetype at = log.indexOf(QRegularExpression(
            QLatin1Char('^') + QRegularExpression::escape(QString::fromUtf8(row.logged)) + QStringLiteral(".* adresa: \\$00000000$")));
        ASSERT_GE(at, 0) << qPrintable(log.join(QLatin1Char('\n')));
        if (row.concerned) {
            EXPECT_EQ(log.value(at + 1), QString::fromUtf8(row.concerned));
        }
    }
}

// ---- stations writing into one log -----------------------------------------------

namespace {

// Appends one-line entries numbered from 1, each naming its process.
const testing_support::TChildEntryRegistrar logAppender("log-appender", [](const QStringList& args) {
    InitializeEngine();
    // Each child tags its lines with its process id, so the parent can check every station's order
    // separately.
    const QString station = QString::number(QCoreApplication::applicationPid());
    const int count = args.value(1).toInt();
    int failed = 0;
    for (int i = 1; i <= count; ++i)
        if (!ExitLogIn(args.value(0), QStringLiteral("  "), QStringLiteral("stanice %1 záznam %2").arg(station).arg(i)))
            ++failed;
    // Exit code 1 reports that at least one append failed.
    return failed == 0 ? 0 : 1;
});

} // namespace

TEST(ExitLogTest, StationsWritingTogetherLoseNoLineOfTheLog)
{
    constexpr int Stations = 4;
    constexpr int Entries = 5000;
    TTempDir dir;
    EXPECT_EQ(testing_support::RunChildrenTogether(QStringLiteral("log-appender"), Stations,
                                                   {dir.Path(), QString::number(Entries)}),
              std::vector<int>(Stations, 0));
    QFile file(dir.File(QStringLiteral("Raexitw.err")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are split on CR LF instead of read with LogLines, so blank or torn lines stay
    // visible and are counted.
    QStringList log = FromCp1250(file.readAll()).split(QStringLiteral("\r\n")); // blank lines kept
    EXPECT_EQ(log.takeLast(), QString()) << "the last line ends with CR LF";
    const QRegularExpression entry(QStringLiteral(R"(^  stanice (\d+) záznam (\d+)$)"));
    std::map<QString, int> lastOf; // each station's entries follow in their order
    int entries = 0, other = 0, created = 0;
    for (const QString& line : log) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch()) {
            // lastOf gives 0 for a station not yet seen, so each station's first entry must be
            // number 1 and every later one must follow by exactly one.
            EXPECT_EQ(m.captured(2).toInt(), lastOf[m.captured(1)] + 1) << qPrintable(line);
            lastOf[m.captured(1)] = m.captured(2).toInt();
            ++entries;
        } else if (line.startsWith(QStringLiteral("  Soubor zalozen"))) {
            ++created;
        } else if (!line.contains(QStringLiteral(" \""))) { // the header of the new log
            ++other;
        }
    }
    // 4 stations times 5000 entries must all be present, and the log must have been created by
    // exactly one of them.
    EXPECT_EQ(entries, Stations * Entries) << Stations * Entries - entries << " lines lost";
    EXPECT_EQ(other, 0) << "blank or torn lines";
    EXPECT_EQ(created, 1) << "the log was started once";
    EXPECT_EQ(int(lastOf.size()), Stations);
}
