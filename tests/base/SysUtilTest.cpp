/*
 * Tests the system helpers: splitting and expanding paths, the free space of drives mapped through
 * MIVO_DRIVE_* variables, random text and temporary names, prompts and progress boxes. TEnvGuard
 * changes an environment variable only for the scope of a test, so each drive case starts from a
 * known mapping. Tests that create a TScriptedUi check what it records (boxes, prompts, progress
 * calls). Tests without one run the path with no windows, where prompts answer cancel.
 */
#include "base/RaRandom.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"

#include "platform/RPath.h"
#include "platform/RUiService.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace base;
using testing_support::TPromptAnswer;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Sets or clears an environment variable for its lifetime.
class TEnvGuard
{
public:
    // Reads the old value and whether it was set before changing anything. A null value unsets the
    // variable; an empty but non-null value sets it to empty.
    TEnvGuard(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Restores the state read in the constructor, so a variable that was unset before is removed
    // again rather than left empty.
    ~TEnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Keeps only the pointer, so the name must outlive the guard; the string literals used here
    // do.
    const char* m_name;
    QByteArray m_old;
    // Needed because qgetenv gives an empty array both for an unset variable and for one set to
    // empty.
    bool m_had;
};

// Each row feeds in backslash or slash paths. The folder comes back with slashes and a trailing
// separator. The extension starts at the last point after the last separator: "/a.b/c" has none,
// and "archiv.tar.gz" keeps "archiv.tar" as its name.
TEST(SysUtilTest, SplitFileName)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } rows[] = {
        {"C:\\DATA\\SOUBOR.DAT", "C:/DATA/", "SOUBOR", ".DAT"},
        {"/home/u/archiv.tar.gz", "/home/u/", "archiv.tar", ".gz"},
        {"dir/sub\\name", "dir/sub/", "name", ""},
        {"/a.b/c", "/a.b/", "c", ""},
        {"name.txt", "", "name", ".txt"},
        {"C:X.EXE", "C:", "X", ".EXE"},
        {"folder/", "folder/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& row : rows) {
        QString folder, extension, name;
        SplitFileName(QLatin1String(row.path), folder, extension, name);
        EXPECT_EQ(folder, QLatin1String(row.folder)) << row.path;
        EXPECT_EQ(name, QLatin1String(row.name)) << row.path;
        EXPECT_EQ(extension, QLatin1String(row.extension)) << row.path;
    }
    QString folder, extension, name;
    // With these limits ".html" comes back cut to four characters, point included, while the name
    // stays whole.
    SplitFileName(QStringLiteral("/data/prehled.html"), folder, extension, name, 82, 4, 82);
    EXPECT_EQ(extension, QStringLiteral(".htm"));
    EXPECT_EQ(name, QStringLiteral("prehled"));
}

TEST(SysUtilTest, FolderOfPath)
{
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("C:\\PROG\\MVQ.EXE")), QStringLiteral("C:/PROG/"));
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("/usr/lib/mvquelo/mvquelo")), QStringLiteral("/usr/lib/mvquelo/"));
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("/home/u/.local/bin/mvq.bin")), QStringLiteral("/home/u/.local/bin/"))
        << "a point in a folder name does not end the folder";
    // A path without any separator has no folder and gives an empty string, not "./".
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("mvq.exe")), QString());

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Joining the program folder to the bare file name only finds the executable if the folder
    // ends with a separator.
    EXPECT_TRUE(QFileInfo::exists(GetProgramFolder() + program));
}

TEST(SysUtilTest, ExpandPath)
{
    TTempDir dir;
    const QString current = QDir::currentPath() + QLatin1Char('/');
    // An empty path expands to the current directory with a trailing slash.
    EXPECT_EQ(ExpandPath(QString()), current);
    EXPECT_EQ(ExpandPath(QStringLiteral("a\\b.txt")), current + QStringLiteral("a/b.txt"));
    EXPECT_EQ(ExpandPath(QStringLiteral("sub/../x.dat")), current + QStringLiteral("x.dat"));
    EXPECT_EQ(ExpandPath(QStringLiteral("sub\\")), current + QStringLiteral("sub/"));
    // Paths under C:\MIVOPRAC are redirected to the local work root.
    EXPECT_EQ(ExpandPath(QStringLiteral("C:\\MIVOPRAC\\X.DAT")), platform::LocalWorkRoot() + QStringLiteral("X.DAT"));
    // With Q unmapped for the rest of the test, a Q: path is only converted to slashes, not made
    // absolute.
    const TEnvGuard unmapped("MIVO_DRIVE_Q", QString());
    EXPECT_EQ(ExpandPath(QStringLiteral("Q:\\A.DAT")), QStringLiteral("Q:/A.DAT"));
}

TEST(SysUtilTest, DiskFreeBytesOfMappedDrives)
{
    TScriptedUi ui;
    TTempDir dir;
    const TEnvGuard mapped("MIVO_DRIVE_Q", dir.Path());
    // Lowercase letters and the '.' and '\' characters are all accepted as drive designators here.
    EXPECT_GE(DiskFreeBytes(QLatin1Char('q')), 0);
    EXPECT_GE(DiskFreeBytes(QLatin1Char('.')), 0);
    EXPECT_GE(DiskFreeBytes(QLatin1Char('\\')), 0);
    const TEnvGuard noC("MIVO_DRIVE_C", QString());
    EXPECT_GE(DiskFreeBytes(QLatin1Char('C')), 0) << "the disk of the local work root";
    // None of these lookups may show a warning box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(SysUtilTest, DiskFreeBytesOfAMissingDriveWarnsAndGoesOn)
{
    TScriptedUi ui;
    TTempDir dir;
    const TEnvGuard unmapped("MIVO_DRIVE_A", QString());
    const TEnvGuard gone("MIVO_DRIVE_B", dir.File(QStringLiteral("nothing")));
    // An unmapped drive and a drive mapped to a missing folder both give -1. Each shows one
    // warning box and the call returns, so both boxes are recorded in call order.
    EXPECT_EQ(DiskFreeBytes(QLatin1Char('a')), -1);
    EXPECT_EQ(DiskFreeBytes(QLatin1Char('B')), -1);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Disketa A není zasunuta v mechanice"));
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("Disketa B není zasunuta v mechanice"));
}

TEST(SysUtilTest, PlatformIsTheNtFamily)
{
    EXPECT_EQ(GetPlatformId(), 2);
}

TEST(SysUtilTest, RandomTextDrawsEveryCharacterEvenly)
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    std::map<QChar, int> counts;
    // 4500 names of 8 characters give 36000 draws over 36 symbols, 1000 each; the bounds allow
    // about 15 percent either way.
    for (int i = 0; i < 4500; ++i) {
        const QString name = RandomName8();
        ASSERT_EQ(name.size(), 8);
        for (QChar c : name)
            ++counts[c];
    }
    // Every alphabet symbol must appear, and no other.
    ASSERT_EQ(counts.size(), size_t(alphabet.size()));
    for (const auto& [c, n] : counts) {
        EXPECT_TRUE(alphabet.contains(c));
        EXPECT_GT(n, 850) << QString(c); // 1000 expected
        EXPECT_LT(n, 1150) << QString(c);
    }

    EXPECT_EQ(RandomText(0), QString());
    EXPECT_EQ(RandomText(-3), QString());
    // A single-character alphabet can only repeat it; an empty alphabet yields an empty string.
    EXPECT_EQ(RandomTextFrom(4, QStringLiteral("x")), QStringLiteral("xxxx"));
    EXPECT_EQ(RandomTextFrom(4, QString()), QString());
}

TEST(SysUtilTest, TemporaryNamesNeitherFollowTheClockSeedNorRepeat)
{
    // the scramblers' generator seeded twice from the same clock reading:
    // the names drawn after each seeding have nothing in common
    const TRandSeedGuard keep;
    QSet<QString> names;
    const QString target = QStringLiteral("/data/novak.pdf");
    for (int round = 0; round < 2; ++round) {
        SetRandSeed(1700000000u);
        for (int i = 0; i < 100; ++i) {
            names.insert(RandomName8());
            names.insert(TempName8().left(8));
            // The offset skips the "/data/.novak.pdf-" prefix to pick out the 8 random characters
            // of the sibling name.
            names.insert(SiblingTempName(target).mid(QStringLiteral("/data/.novak.pdf-").size(), 8));
        }
    }
    // 2 rounds of 100 iterations with 3 names each: all 600 must differ even though both rounds
    // start from the same seed.
    EXPECT_EQ(names.size(), 600);
    // the scramblers still follow their seed
    SetRandSeed(777);
    const int first = RandomInt(1000000);
    SetRandSeed(777);
    // Reseeding with the same value repeats the same draw.
    EXPECT_EQ(RandomInt(1000000), first);
}

TEST(SysUtilTest, PromptsWriteTheAnswerOnlyOnOk)
{
    TScriptedUi ui;
    // The scripted answers are used in order, one per prompt.
    ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("nový")});
    ui.promptAnswers.push_back({platform::IdCancel, QStringLiteral("jiný")});
    ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("150326")});
    const QString longPrompt(100, QLatin1Char('x'));

    QString answer = QStringLiteral("starý");
    EXPECT_EQ(AskString(longPrompt, answer, 10), platform::IdOk);
    EXPECT_EQ(answer, QStringLiteral("nový"));
    // On cancel the answer keeps the value from the previous Ok.
    EXPECT_EQ(AskString(QStringLiteral("Jméno"), answer, 10), platform::IdCancel);
    EXPECT_EQ(answer, QStringLiteral("nový"));

    QString date = QStringLiteral("010126");
    EXPECT_EQ(AskDateField(QStringLiteral("Datum"), date, 6), platform::IdOk);
    EXPECT_EQ(date, QStringLiteral("150326"));
    EXPECT_EQ(ui.promptsShown,
              QStringList({QString(82, QLatin1Char('x')), QStringLiteral("Jméno"), QStringLiteral("Datum")}));
}

TEST(SysUtilTest, PromptsWithoutWindowsAnswerCancel)
{
    QString answer = QStringLiteral("starý");
    // With no UI the prompt answers cancel and leaves the value untouched.
    EXPECT_EQ(AskString(QStringLiteral("Jméno"), answer, 10), platform::IdCancel);
    EXPECT_EQ(answer, QStringLiteral("starý"));
    QString date = QStringLiteral("01.01.26");
    EXPECT_EQ(AskDateField(QStringLiteral("Datum"), date, 8), platform::IdCancel);
    EXPECT_EQ(date, QStringLiteral("01.01.26"));
}

TEST(SysUtilTest, ProgressBoxOpensStepsAndClosesOnce)
{
    TScriptedUi ui;
    ui.progressRedrawStep = 5;
    int box = 0;
    int step = 0;
    // Called while box is 0, this step is ignored and logs nothing.
    ProgressStep(box, 1); // no box yet
    ProgressOpen(box, QStringLiteral("Třídění"), QStringLiteral("vět"), step, 1000);
    EXPECT_NE(box, 0);
    // The step is the UI's redraw step, here 5.
    EXPECT_EQ(step, 5);
    ProgressStep(box, 500);
    ProgressClose(box, QString(100, QLatin1Char('k')), true);
    EXPECT_EQ(box, 0);
    // The box was reset to 0 by the first close, so this close and the following step log nothing.
    ProgressClose(box, QStringLiteral("again"), false);
    ProgressStep(box, 600);

    EXPECT_EQ(ui.progressLog,
              QStringList({QStringLiteral("start|Třídění|vět|1000"), QStringLiteral("step|1|500"),
                           QStringLiteral("finish|1|") + QString(82, QLatin1Char('k')) + QStringLiteral("|1")}));
    // Every opened progress box was closed.
    EXPECT_EQ(ui.openProgress, 0);
}

TEST(SysUtilTest, ProgressBoxWithoutWindowsRedrawsEveryUnit)
{
    int box = 0;
    int step = 0;
    ProgressOpen(box, QStringLiteral("Třídění"), QString(), step, 10);
    EXPECT_NE(box, 0);
    // With no UI the redraw step falls back to 1, but a box handle is still handed out and closed.
    EXPECT_EQ(step, 1);
    ProgressClose(box, QString(), false);
    EXPECT_EQ(box, 0);
}

} // namespace
