#include "base/RaCodePage.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "base/RaMemory.h"
#include "base/RaSettings.h"

#include "platform/RPath.h"

#include "support/LogLines.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
    ASSERT_EQ(lines.size(), 6);
    const QRegularExpression header(QStringLiteral(
        R"(^\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d\d\d [0-9A-F ]{12} TISK ".*"$)"));
    EXPECT_TRUE(header.match(lines[0]).hasMatch()) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  Soubor zalozen z Windows DosError: 2 IOResult: 0")));
    EXPECT_TRUE(header.match(lines[2]).hasMatch());
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  Windows")));
    EXPECT_EQ(lines[4], QStringLiteral("  První řádek"));
    EXPECT_EQ(lines[5], QStringLiteral("  další"));
    ProgramId.clear();
}

TEST(ExitLogTest, ReadOnlyFolderFallsBackToTheWorkRoot)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not hold for root";
    TTempDir dir;
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner);
    QDir().mkpath(platform::LocalWorkRoot());
    EXPECT_TRUE(ExitLog(QString(), QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(platform::LocalWorkRoot() + QStringLiteral("Raexitw.err")));
    QFile::remove(platform::LocalWorkRoot() + QStringLiteral("Raexitw.err"));
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ExitLogTest, MissingFolderFallsBackAndNoWritableFolderDropsTheEntry)
{
    TTempDir dir;
    const QByteArray savedRoot = qgetenv("MIVOPRAC_DIR");
    qputenv("MIVOPRAC_DIR", dir.File(QStringLiteral("root")).toUtf8());
    QDir().mkpath(dir.File(QStringLiteral("root")));
    EXPECT_TRUE(ExitLogIn(dir.Path() + QStringLiteral("missing/"), QString(), QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("root/Raexitw.err"))));

    qputenv("MIVOPRAC_DIR", dir.File(QStringLiteral("none")).toUtf8());
    EXPECT_FALSE(ExitLogIn(dir.Path() + QStringLiteral("missing/"), QString(), QStringLiteral("x")));
    qputenv("MIVOPRAC_DIR", savedRoot);

    ExitLogEnabled = false;
    EXPECT_FALSE(ExitLog(QString(), QStringLiteral("x")));
    ExitLogEnabled = true;
}

TEST(ExitLogTest, RunErrorTextComesFromTheMessageFileByKey)
{
    TTempDir dir;
    dir.Write(QStringLiteral("tp6err.msg"), "  1Neplatné číslo funkce\r\n  2Soubor nenalezen\r\n");
    EXPECT_EQ(RunErrorTextIn(2, dir.Path()), QStringLiteral("Soubor nenalezen"));
    EXPECT_FALSE(RunErrorTextIn(5, dir.Path()).isEmpty()); // the system's text
}

TEST(ExitLogTest, RuntimeErrorIsLoggedAndShown)
{
    TTempDir dir;
    TScriptedUi ui;
    dir.Write(QStringLiteral("tp6err.msg"), "  2Soubor nenalezen\r\n");
    SetConcernedFile(QStringLiteral("DATA.DAT"));
    RaExit(2);
    ClearConcernedObject();
    const QStringList lines = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    ASSERT_GE(lines.size(), 2);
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
    RaExit(0);
    RaExit(999);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Raexitw.err"))));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(EngineErrorTest, RalunErrorNamesProcedureFileAndCode)
{
    try {
        RalunError(QStringLiteral("Delswap"), QStringLiteral("KLIC.DAT"), 5);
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
        TEngineBlock b = AllocMaxBuffer();
        EXPECT_EQ(b.Size(), 1000);
        EXPECT_EQ(EngineBudget, 0);
        TEngineBlock tiny = AllocMaxBuffer(10); // never less than one record
        EXPECT_EQ(tiny.Size(), 10);
        EXPECT_EQ(EngineBudget, -10);
    }
    EXPECT_EQ(EngineBudget, 1000);
    EngineBudget = 100000;
    EXPECT_EQ(AllocMaxBuffer().Size(), 65535);
    EngineFreeMem(nullptr, 0);
    EXPECT_EQ(EngineBudget, 100000);
    EngineBudget = saved;
}
