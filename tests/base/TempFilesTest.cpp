// Temporaries named after their process: those of a killed program are
// removed at the next start or before the next write to the same target,
// those of a running process or of another machine stay.
#include "base/RaReplaceFile.h"
#include "base/RaTempFiles.h"
#include "base/RaUnzip.h"

#include "KeyFixture.h"

#include "support/ChildProcess.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace base;
using namespace key_testing;
using testing_support::TTempDir;

namespace {

// Waits until the stop file appears (at most a minute).
int WaitForStopFile(const QString& stop)
{
    for (int i = 0; i < 6000 && !QFile::exists(stop); ++i)
        QThread::msleep(10);
    return 0;
}

const testing_support::TChildEntryRegistrar waiting("wait-for-stop-file", [](const QStringList& args) {
    return WaitForStopFile(args.value(0));
});

// Leaves a replacing file half written, then waits to be killed.
const testing_support::TChildEntryRegistrar halfSaved("replacing-file-half-written", [](const QStringList& args) {
    TReplacingFile out(args.value(0));
    if (!out.Open())
        return 2;
    out.Device().write("half of the new");
    out.Device().flush();
    QFile(args.value(1)).open(QIODevice::WriteOnly);
    return WaitForStopFile(args.value(2));
});

// Builds a key whose segments go to swap files, then waits to be killed.
const testing_support::TChildEntryRegistrar swappingBuild("key-build-swapping", [](const QStringList& args) {
    testing_support::TScriptedUi ui;
    EngineSwapDir = args.value(1);
    TDataFile f;
    OpenFile(f, args.value(0), 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    QFile(args.value(2)).open(QIODevice::WriteOnly);
    return WaitForStopFile(args.value(3));
});

// The id of a process that has ended.
qint64 EndedProcessId()
{
    auto child = testing_support::StartChild(QStringLiteral("wait-for-stop-file"), {QStringLiteral("/")});
    child->waitForStarted();
    const qint64 pid = child->processId();
    child->waitForFinished();
    return pid;
}

QString Tag(qint64 pid, const QString& machine)
{
    return QStringLiteral("~%1@%2").arg(pid).arg(machine);
}

void WaitForFile(const QString& path)
{
    for (int i = 0; i < 3000 && !QFile::exists(path); ++i)
        QThread::msleep(10);
}

} // namespace

TEST(TempFilesTest, TemporariesOfEndedProcessesGoThoseOfRunningOnesAndOtherFilesStay)
{
    TTempDir dir;
    const QString stop = dir.File(QStringLiteral("stop"));
    auto running = testing_support::StartChild(QStringLiteral("wait-for-stop-file"), {stop});
    ASSERT_TRUE(running->waitForStarted());
    const qint64 dead = EndedProcessId();
    const QString machine = TempOwnerTag().section(QLatin1Char('@'), 1);
    const QString otherMachine = machine == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");

    const struct {
        QString name;
        bool stays;
    } rows[] = {
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".ps.$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$01"), false},
        {QStringLiteral(".Přehled.xlsx-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(running->processId(), machine) + QStringLiteral(".$$$"), true},
        {QStringLiteral("ABCDEFGH") + Tag(dead, otherMachine) + QStringLiteral(".$$$"), true},
        {QStringLiteral("Novák") + Tag(dead, machine) + QStringLiteral(".qle"), true},
        {QStringLiteral("ABCDEFGH.$$$"), true},
        {QStringLiteral(".unzip-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".tmp"), false},
    };
    for (const auto& row : rows)
        dir.Write(row.name, "x");
    // the folder a killed conversion wrote its PDF in, with what it holds
    const QString folder = dir.File(QStringLiteral(".novak.pdf-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".pdf.$$$"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    dir.Write(QFileInfo(folder).fileName() + QStringLiteral("/novak.pdf"), "%PDF-1.4 half");
    RemoveStaleTemporaries(dir.Path());
    for (const auto& row : rows)
        EXPECT_EQ(QFile::exists(dir.File(row.name)), row.stays) << row.name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    dir.Write(QStringLiteral("stop"), "");
    running->waitForFinished();
}

// A restore killed while it unpacks leaves its member's temporary; the next
// unpacking into that folder removes it (and only a dead writer's).
TEST(TempFilesTest, TheTemporaryOfAKilledUnpackingGoesAtTheNextUnpackingIntoItsFolder)
{
    TTempDir dir;
    const qint64 dead = EndedProcessId();
    const QString machine = TempOwnerTag().section(QLatin1Char('@'), 1);
    QDir().mkpath(dir.File(QStringLiteral("data/sub")));
    const QString left = QStringLiteral("data/sub/.unzip-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".tmp");
    const QString own = QStringLiteral("data/sub/.unzip-ABCDEFGH") + TempOwnerTag() + QStringLiteral(".tmp");
    const QString other = QStringLiteral("data/sub/other") + Tag(dead, machine) + QStringLiteral(".tmp");
    for (const QString& name : {left, own, other})
        dir.Write(name, QByteArray(4096, 'x'));
    testing_support::WriteZip(dir.File(QStringLiteral("zaloha.zip")), {{"sub/a.dat", "restored"}});
    ASSERT_EQ(UnzipArchive(dir.File(QStringLiteral("zaloha.zip")), dir.File(QStringLiteral("data/")), QString()), 1);
    EXPECT_EQ(dir.Read(QStringLiteral("data/sub/a.dat")), "restored");
    EXPECT_FALSE(QFile::exists(dir.File(left)));
    EXPECT_TRUE(QFile::exists(dir.File(own))) << "a running writer's stays";
    EXPECT_TRUE(QFile::exists(dir.File(other))) << "only the unpacking's own temporaries are looked at";
}

TEST(TempFilesTest, HalfWrittenReplacementOfAKilledWriterGoesAtTheNextWriteToTheTarget)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Sestava.pts"), "old");
    const QString ready = dir.File(QStringLiteral("ready"));
    auto writer = testing_support::StartChild(QStringLiteral("replacing-file-half-written"),
                                              {target, ready, dir.File(QStringLiteral("never"))});
    WaitForFile(ready);
    writer->kill();
    writer->waitForFinished();
    ASSERT_EQ(QDir(dir.Path()).entryList({QStringLiteral(".Sestava.pts-*")}, QDir::Files | QDir::Hidden).size(), 1);

    QString error;
    ASSERT_TRUE(WriteReplacing(target, [](QIODevice& d) { return d.write("new") == 3; }, &error))
        << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("Sestava.pts")), "new");
    EXPECT_TRUE(QDir(dir.Path()).entryList({QStringLiteral(".Sestava.pts-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TempFilesTest, SwapFilesOfAKilledKeyBuildGoAtTheNextBuildInTheirFolder)
{
    TKeyEnvironment env;
    const QString data = env.WriteFile(QStringLiteral("a.dat"), Records(NumberedKeys(10000), 20));
    const QString ready = env.dir.File(QStringLiteral("ready"));
    auto build = testing_support::StartChild(QStringLiteral("key-build-swapping"),
                                             {data, env.SwapDir(), ready, env.dir.File(QStringLiteral("never"))});
    WaitForFile(ready);
    build->kill();
    build->waitForFinished();
    ASSERT_FALSE(env.SwapFiles().isEmpty());

    TDataFile f;
    OpenFile(f, data, 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    Delswap(key);
    EXPECT_EQ(env.SwapFiles(), QStringList());
}
