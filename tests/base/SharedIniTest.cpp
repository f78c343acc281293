// One INI file written by two processes at once, as two stations do.
#include "base/RaExitLog.h"
#include "base/RaIniFile.h"
#include "base/RaTempFiles.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace base;

namespace {

constexpr int ChildWrites = 5000;
constexpr int OtherKeys = 200;

// A key written as a whole-file update read and saved under the lock.
void WriteHeld(const QString& path, const QString& section, int value)
{
    TRMemIniFile ini(path, TRMemIniFile::THold::UntilUpdate);
    ini.WriteInteger(section, "Pocet", value);
    ini.UpdateFile();
}

// Both ways of writing one key of a shared file, in turns.
const testing_support::TChildEntryRegistrar writer("ini-writer", [](const QStringList& args) {
    for (int i = 1; i <= ChildWrites; ++i) {
        if (i % 2)
            TRIniFile(args.value(0)).WriteInteger("Stanice2", "Pocet", i);
        else
            WriteHeld(args.value(0), "Stanice2", i);
    }
    return 0;
});

TEST(SharedIniTest, AFileReplacedByAnotherProcessIsNeverReadEmptyAndLosesNoKey)
{
    testing_support::TTempDir dir;
    const QString path = dir.File("MVQuelo.ini");
    {
        TRMemIniFile ini(path);
        for (int i = 1; i <= OtherKeys; ++i)
            ini.WriteString("Seznam", QStringLiteral("Polozka%1").arg(i), QStringLiteral("Řádek č. %1").arg(i));
        ini.UpdateFile();
    }
    const auto child = testing_support::StartChild("ini-writer", {path});
    int reads = 0, ownWrites = 0, emptyReads = 0, shortReads = 0;
    while (child->state() != QProcess::NotRunning || reads == 0) {
        const TRMemIniFile whole(path);
        if (whole.ReadSections().isEmpty())
            ++emptyReads;
        else if (whole.ReadSection("Seznam").size() != OtherKeys)
            ++shortReads;
        if (TRIniFile(path).ReadString("Seznam", "Polozka1", "-") == "-")
            ++emptyReads;
        if (++reads % 4 == 0)
            WriteHeld(path, "Stanice1", ++ownWrites);
        child->waitForFinished(0);
    }
    ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child->exitCode(), 0);
    EXPECT_EQ(emptyReads, 0);
    EXPECT_EQ(shortReads, 0);
    const TRMemIniFile after(path);
    EXPECT_EQ(after.ReadSection("Seznam").size(), OtherKeys);
    EXPECT_EQ(after.ReadInteger("Stanice2", "Pocet", 0), ChildWrites);
    EXPECT_EQ(after.ReadInteger("Stanice1", "Pocet", 0), ownWrites);
    EXPECT_GT(ownWrites, 0);
}

// A save of a killed program leaves its temporary beside the file; the next
// save of the file removes it, as the engine's own temporaries are.
TEST(SharedIniTest, TheTemporaryOfAKilledSaveGoesAtTheNextSave)
{
    InitializeEngine();
    testing_support::TTempDir dir;
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ended.waitForFinished();
    const QString tag = TempOwnerTag();
    const QString machine = tag.mid(tag.indexOf('@'));
    const QString stale = dir.Write(".MVQuelo.ini-abcdefgh~" + QString::number(deadPid) + machine + ".$$$", "half");

    TRIniFile(dir.File("MVQuelo.ini")).WriteString("Main", "Klic", "hodnota");
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MVQuelo.ini"});
}

// Stations that start one file at the same moment: each key stays.
const testing_support::TChildEntryRegistrar starter("ini-starter", [](const QStringList& args) {
    const QString station = QString::number(QCoreApplication::applicationPid());
    for (int i = 1; i <= 20; ++i)
        TRIniFile(args.value(0)).WriteInteger("Stanice" + station, QStringLiteral("Klic%1").arg(i), i);
    return 0;
});

TEST(SharedIniTest, StationsStartingOneFileTogetherKeepEveryKey)
{
    testing_support::TTempDir dir;
    const QString path = dir.File("RZorvu.ini");
    const std::vector<int> results = testing_support::RunChildrenTogether("ini-starter", 4, {path});
    ASSERT_EQ(results, std::vector<int>(4, 0));
    const TRMemIniFile after(path);
    ASSERT_EQ(after.ReadSections().size(), 4);
    for (const QString& section : after.ReadSections())
        EXPECT_EQ(after.ReadSection(section).size(), 20) << section.toStdString();
}

} // namespace
