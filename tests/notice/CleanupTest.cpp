/*
 * Drives the two cleaning commands, DeleteOldWorkFiles and DeleteChosenFiles, and the date,
 * cut-off and mask rules under them, against real files in a temporary program folder. The fixture
 * replaces the cleanup dialogs' today, choice and chooseFile hooks with lambdas. Those lambdas
 * read answers from queues the test fills (choices, chosen) and log what was asked (questions,
 * patterns). The scripted UI supplies password answers and records boxes, panels and beeps. Each
 * test dates files by their modification time, queues passwords and answers, runs one command, and
 * then checks the work folder's leftovers and the last box's text. The destructor puts the default
 * dialogs back.
 */
#include "notice/QlCleanup.h"

#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaInstallFolders.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaSettings.h"
#include "base/RaStation.h"
#include "base/RaUserFile.h"
#include "base/RaWinVer.h"

#include "platform/RFile.h"

#include "support/AdminUserFile.h"
#include "support/GroupCreationMask.h"
#include "support/GroupUsers.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TPromptAnswer;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Builds a TYmd by aggregate initialization so table rows stay short; nothing checks the range
// here, which is what lets DaysBeforeTheCutOff pass 9999-99-99.
TYmd Ymd(int y, int m, int d)
{
    return {y, m, d};
}

// Members are built in declaration order, so the temp dir exists and the TRestore members have
// captured the globals before the constructor body changes CfgProgramDir. They are destroyed in
// reverse, so the globals are put back before the temp dir goes.
class CleanupTest : public ::testing::Test
{
protected:
    CleanupTest()
    {
        // The user file and the work folder are both made inside this temp program folder.
        base::CfgProgramDir = dir.Path();
        base::ForgetToldRefusals();
        QDir().mkpath(dir.File(QStringLiteral("work")));
        WriteUserFile();
        // The clock reads the fixture's today field at call time, so a test may change today after
        // construction, as OldWorkFilesGoBeforeYesterday does.
        CleanupDialogs().today = [this] { return today; };
        // Every question is logged. An empty queue returns 1 and leaves answer untouched, so the
        // dialog's default stands. A queued 'x' returns 2 without setting answer. Any other
        // character is written to answer, and 1 is returned.
        CleanupDialogs().choice = [this](const QString& question, const QString&, QChar& answer) {
            questions << question;
            if (choices.empty())
                return 1; // the default answer
            const QChar c = choices.front();
            choices.pop_front();
            if (c == QLatin1Char('x'))
                return 2;
            answer = c;
            return 1;
        };
        // Logs the pattern offered; with no queued name it returns an empty string, otherwise it
        // hands out queued names front first.
        CleanupDialogs().chooseFile = [this](const QString& pattern, const QString&) {
            patterns << pattern;
            if (chosen.empty())
                return QString();
            const QString name = chosen.front();
            chosen.pop_front();
            return name;
        };
    }
    // The hooks' lambdas capture this, so they must be replaced before the fixture dies or a later
    // call would reach a destroyed object.
    ~CleanupTest() override { CleanupDialogs() = DefaultCleanupDialogs(); }

    // A fatal ASSERT needs a void function; on failure it returns from this helper only, not from
    // the calling test body.
    void WriteUserFile() { ASSERT_TRUE(testing_support::WriteAdminUserFile()); }
    // Queues count accepted prompts with the default password. Each command asks once.
    // DeleteOldWorkFiles without a relative date asks once more for the date prompt, hence
    // Passwords(2) in TheAskedDateIsTheCutOff.
    void Passwords(int count)
    {
        for (int i = 0; i < count; ++i)
            ui.promptAnswers.push_back(TPromptAnswer{platform::IdOk, base::UserDefaultPassword});
    }
    // Trailing slash so file names can be appended directly, as Dated does.
    QString Work() const { return dir.File(QStringLiteral("work/")); }
    void Dated(const QString& name, const QDate& date) { DatedAt(Work() + name, date); }
    // The cleanings judge age by modification time, so each file gets one byte and a time of noon
    // on the given date.
    static void DatedAt(const QString& path, const QDate& date)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Flushing before setting the time keeps a later write of buffered data from moving the
        // modification time set below.
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    // The installation's own files in the folder, as the install script
    // leaves them (the test runs as root, the owner of its program file),
    // and the two the group writes; all long past the cut-off.
    static QStringList PutInstallationFiles(const QString& folder)
    {
        // Each entry pairs a name with the permission bits it must carry.
        const struct {
            const char* name;
            mode_t mode;
        } files[] = {{"mvquelo", 0750},     {"mivopath", 0750},    {"config.txt", 0640}, {"configp.txt", 0640},
                     {"mvquelo.mnu", 0640}, {"vyrobce.ini", 0640}, {"MVQuelo.ini", 0660}};
        QStringList names;
        for (const auto& file : files) {
            const QString path = folder + QString::fromLatin1(file.name);
            // An existing file keeps its content and time, and only its mode is reset, so a later
            // row of the same test can call this again safely.
            if (!QFile::exists(path))
                DatedAt(path, QDate(2020, 1, 1));
            ::chmod(QFile::encodeName(path).constData(), file.mode);
            names << QString::fromLatin1(file.name);
        }
        // mivo.sys joins the returned names without being created here, so callers also check a
        // file that must already be in the folder.
        return names << QStringLiteral("mivo.sys");
    }
    // Lists every entry, hidden ones and folders included, sorted by name. QDir::Name sorts
    // case-sensitively without IgnoreCase, which is why ".d.lst" and "LST" come before "c.txt".
    QStringList Left() const { return QDir(Work()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
    // An empty string when no box was shown, so repeat-mode tests can compare against QString().
    QString LastBox() const { return ui.boxes.empty() ? QString() : ui.boxes.back().text; }

    testing_support::TGroupCreationMask mask;
    TTempDir dir;
    TScriptedUi ui;
    // Tests change CfgProgramDir, ProgramId and AutoRefreshKeys; each TRestore puts its global
    // back when the fixture is destroyed.
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> programId{base::ProgramId};
    TRestore<bool> refresh{base::AutoRefreshKeys};
    // Default clock for the hooks; a test assigns another date before running a command.
    QDate today{2026, 6, 15};
    // Answers for the choice hook, consumed front first; 'x' makes the hook return 2.
    std::deque<QChar> choices;
    std::deque<QString> chosen;
    QStringList questions;
    QStringList patterns;
};

} // namespace

TEST(CleanupRules, RelativeDates)
{
    // Each row is today, a year:month:day text and the expected date. For example, 2026-05-05 with
    // 0:0:-40 clamps the day part to -31. That gives 5-31=-26, and borrowing April as 30 days
    // gives 4, so the result is 2026-04-04.
    struct Row {
        TYmd today;
        const char* text;
        TYmd expected;
        const char* why;
    } rows[] = {
        {Ymd(2026, 3, 1), "0:0:-1", Ymd(2026, 2, 27), "the day borrows February as 27 days"},
        {Ymd(2024, 3, 1), "0:0:-1", Ymd(2024, 2, 27), "also in a leap year"},
        {Ymd(2026, 1, 15), "0:-1:0", Ymd(2025, 12, 15), "the month borrows from the year before"},
        {Ymd(2026, 6, 15), "2005:6:1", Ymd(2005, 6, 1), "positive parts are taken as they are"},
        {Ymd(2026, 6, 15), "0:-20:0", Ymd(2025, 6, 15), "a month part below -12 counts -12"},
        {Ymd(2026, 6, 15), "0:0:-1", Ymd(2026, 6, 14), "yesterday"},
        {Ymd(2026, 5, 5), "0:0:-40", Ymd(2026, 4, 4), "a day part below -31 counts -31, April as 30 days"},
        {Ymd(2026, 1, 1), "0:0:-31", Ymd(2025, 12, 1), "a day still 0 after the borrow becomes 1"},
        {Ymd(2026, 8, 1), "0:0:-1", Ymd(2026, 7, 30), "a month of 31 days counts 30"},
        {Ymd(2026, 10, 10), "-1:0:0", Ymd(2025, 10, 10), "a negative year counts back"},
        {Ymd(2026, 10, 10), "a::", Ymd(2026, 10, 10), "parts that are no numbers are 0"},
    };
    // The row's why text goes into the failure message, so a failing row names the rule it covers.
    for (const Row& r : rows)
        EXPECT_EQ(ParseRelativeDate(QString::fromLatin1(r.text), r.today), r.expected) << r.text << ": " << r.why;
}

TEST(CleanupRules, DaysBeforeTheCutOff)
{
    // DayBefore(a, b) holds only when a falls strictly before b. The rows cover the previous day,
    // the same day, a year change and a later month.
    EXPECT_TRUE(DayBefore(Ymd(2026, 6, 13), Ymd(2026, 6, 14)));
    EXPECT_FALSE(DayBefore(Ymd(2026, 6, 14), Ymd(2026, 6, 14))); // the cut-off day stays
    EXPECT_TRUE(DayBefore(Ymd(2025, 12, 31), Ymd(2026, 1, 1)));
    EXPECT_FALSE(DayBefore(Ymd(2026, 7, 1), Ymd(2026, 6, 30)));
    EXPECT_TRUE(DayBefore(Ymd(2026, 12, 31), Ymd(9999, 99, 99))); // unattended without a date: every file
}

TEST(CleanupRules, MaskTexts)
{
    // A bare extension becomes *.ext padded with * to three characters (ab → *.ab*). A text with a
    // dot keeps its name part, and its extension is padded or cut to three.
    struct Row {
        const char* text;
        const char* mask;
    } rows[] = {
        {"lst", "*.lst"},
        {"*", "*.***"},
        {"ab", "*.ab*"},
        {"report.lst", "report.lst"},
        {"abc.d", "abc.d**"},
        {"abc.", "abc.***"},     // an empty extension is filled with "*"
        {"x.lstx", "x.lst"},     // three characters of extension
        {"verylongname.txt", "verylongname.zip"}, // cut to 12 without a dot: the name, the extension stays
    };
    // A fresh TCleanupMasks per row, so one row's mask cannot carry into the next.
    for (const Row& r : rows) {
        TCleanupMasks masks;
        masks.Read(QString::fromLatin1(r.text));
        EXPECT_EQ(masks.Mask(), QString::fromLatin1(r.mask)) << r.text;
    }
}

TEST_F(CleanupTest, OldWorkFilesGoBeforeYesterday)
{
    // With today 2026-03-01 and 0:0:-1, the cut-off is 2026-02-27, because February is borrowed as
    // 27 days. Only files dated before it go, so old.tmp goes and cut.tmp stays.
    today = QDate(2026, 3, 1);
    Dated(QStringLiteral("old.tmp"), QDate(2026, 2, 26));
    Dated(QStringLiteral("cut.tmp"), QDate(2026, 2, 27)); // on the cut-off: stays
    Dated(QStringLiteral("new.tmp"), QDate(2026, 3, 1));
    Dated(QStringLiteral("NOEXT"), QDate(2025, 1, 1));   // no extension: goes too
    Dated(QStringLiteral(".hidden"), QDate(2025, 1, 1)); // every attribute is searched
    // The subfolder is among the expected leftovers, so the cleaning removes files only.
    QDir().mkpath(Work() + QStringLiteral("old-folder"));
    // Set to false first, so the check below shows the command restores the value it found rather
    // than leaving its own.
    base::AutoRefreshKeys = false;
    Passwords(1);

    // In every call here, the two numbers are the index of the last argument and the argument
    // count. They grow by one when a leading +N or +S is added and fall to 0, 1 with a single
    // argument.
    DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P'));

    EXPECT_EQ(Left(), QStringList({QStringLiteral("cut.tmp"), QStringLiteral("new.tmp"), QStringLiteral("old-folder")}));
    // The result box carries the finished-without-errors text.
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání souborů: vše proběhlo OK!"));
    EXPECT_FALSE(base::AutoRefreshKeys); // put back
    // No progress panel is left open once the run ends.
    EXPECT_EQ(ui.openPanels, 0);
    // The command sets ProgramId; the fixture's TRestore puts the old value back afterwards.
    EXPECT_EQ(base::ProgramId, QStringLiteral("DelArchi"));
}

TEST_F(CleanupTest, NothingOldIsReportedAsNoFilesFound)
{
    // Dated today, so nothing falls before yesterday's cut-off and nothing is found.
    Dated(QStringLiteral("new.tmp"), today);
    Passwords(1);
    DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("new.tmp")}));
    ASSERT_FALSE(ui.boxes.empty());
    // An empty run is reported in an error box, not the usual result box.
    EXPECT_EQ(ui.boxes.back().caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Nebyly nalezeny pracovní soubory k vymazání")));
}

TEST_F(CleanupTest, AnUndeletableFileIsSkippedAndReported)
{
    Dated(QStringLiteral("a.tmp"), QDate(2026, 1, 1));
    Dated(QStringLiteral("locked.tmp"), QDate(2026, 1, 1));
    Dated(QStringLiteral("z.tmp"), QDate(2026, 1, 1));
    // The erase hook fails with access denied for one name and really deletes the others. The
    // leftovers then show that one failure does not stop the loop.
    CleanupDialogs().eraseFile = [](const QString& path) {
        return path.endsWith(QLatin1String("locked.tmp")) ? platform::ErrAccessDenied : platform::DeletePath(path);
    };
    base::AutoRefreshKeys = false;
    Passwords(1);

    DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("tmp")}, 2, 3, QLatin1Char('P'));

    EXPECT_EQ(Left(), QStringList({QStringLiteral("locked.tmp")})); // the others still went
    EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Výsledek vymazání souborů: vymazání nebylo dokončeno!")));
    // The report counts the files that could not be deleted and quotes one of their names.
    EXPECT_TRUE(LastBox().contains(QStringLiteral("Nelze vymazat souborů: 1 (např. \"locked.tmp\")")));
    EXPECT_FALSE(base::AutoRefreshKeys);
}

TEST_F(CleanupTest, ARefusedPasswordDeletesNothingAndTheProgramGoesOn)
{
    Dated(QStringLiteral("old.tmp"), QDate(2020, 1, 1));
    for (int i = 0; i < 3; ++i)
        ui.promptAnswers.push_back(TPromptAnswer{platform::IdOk, QStringLiteral("spatne")});
    // A refused password must not throw out of the command; the old file stays.
    EXPECT_NO_THROW(
        DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P')));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("old.tmp")}));

    // A cancelled prompt is left visible in base::PromptCancelled, which the last check reads.
    ui.promptAnswers.push_back(TPromptAnswer{platform::IdCancel, QString()});
    EXPECT_NO_THROW(DeleteChosenFiles({Work(), QStringLiteral("*.tmp")}, 1, 2, QLatin1Char('S')));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("old.tmp")}));
    EXPECT_TRUE(base::PromptCancelled);
}

TEST_F(CleanupTest, TheAskedDateIsTheCutOff)
{
    Dated(QStringLiteral("a.tmp"), QDate(2026, 6, 9));
    Dated(QStringLiteral("b.tmp"), QDate(2026, 6, 10));
    Passwords(2); // the operation's and the date prompt's
    // The date is typed as ddmmyy. 100626 shows as 10.06.2026 in the panel, so a.tmp of 9 June
    // goes and b.tmp of 10 June stays.
    ui.promptAnswers.push_back(TPromptAnswer{platform::IdOk, QStringLiteral("100626")});
    // One 'A' confirms the date and one agrees to the run; the questions list below shows both, in
    // that order.
    choices = {QLatin1Char('A'), QLatin1Char('A')};

    // Only folder and mask are given, with no relative date, so the command asks for the date
    // itself.
    DeleteOldWorkFiles({Work(), QStringLiteral("*")}, 1, 2, QLatin1Char('P'));

    EXPECT_EQ(Left(), QStringList({QStringLiteral("b.tmp")}));
    EXPECT_EQ(questions, QStringList({QStringLiteral("Je datum zadáno správně?"), QStringLiteral("Souhlasíte se zadáním?")}));
    EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Budou zrušeny všechny soubory starší než|10.06.2026")));
    EXPECT_EQ(ui.beeps, 3);
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání pracovních souborů: vše proběhlo OK!"));
}

TEST_F(CleanupTest, GivingUpTheDateDeletesNothing)
{
    Dated(QStringLiteral("a.tmp"), QDate(2020, 1, 1));
    Passwords(2);
    ui.promptAnswers.push_back(TPromptAnswer{platform::IdOk, QStringLiteral("100626")});
    choices = {QLatin1Char('N'), QLatin1Char('N')}; // not right, do not go on
    DeleteOldWorkFiles({Work(), QStringLiteral("*")}, 1, 2, QLatin1Char('P'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.tmp")}));
    // Declining both questions ends with the not-finished report and no deletion.
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání pracovních souborů: vymazání nebylo dokončeno!"));
}

TEST_F(CleanupTest, AFolderThatIsNoPathDeletesNothing)
{
    Dated(QStringLiteral("a.tmp"), QDate(2020, 1, 1));
    Passwords(1);
    // A relative folder name is refused: nothing is deleted, and the run reports it did not
    // finish.
    DeleteOldWorkFiles({QStringLiteral("work"), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.tmp")}));
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání pracovních souborů: vymazání nebylo dokončeno!"));
}

TEST_F(CleanupTest, AHeldConfigurationStopsTheRun)
{
    Dated(QStringLiteral("a.tmp"), QDate(2020, 1, 1));
    // A blank configuration record of 381 spaces plus CR LF, so the file exists with content that
    // can be held.
    dir.Write(QStringLiteral("config.txt"), QByteArray(381, ' ') + "\r\n");
    // An exclusive handle on config.txt keeps the command from getting at it while the handle is
    // open.
    platform::TFileHandle other;
    ASSERT_EQ(other.Open(dir.File(QStringLiteral("config.txt")), platform::TAccess::ReadWrite,
                         platform::TShare::Exclusive, platform::TCreation::OpenExisting),
              0);
    base::AutoRefreshKeys = false;
    Passwords(1);
    ui.answers = {platform::IdNo, platform::IdNo, platform::IdNo}; // do not wait for the other station
    // With +N in front, the held configuration stops the run before any file goes, and
    // AutoRefreshKeys is still put back.
    DeleteOldWorkFiles({QStringLiteral("+N"), Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 3, 4,
                       QLatin1Char('P'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.tmp")}));
    EXPECT_TRUE(LastBox().contains(QStringLiteral("Soubory jsou používány")));
    EXPECT_FALSE(base::AutoRefreshKeys);

    // free again: the run goes on and lets the file go at its end
    other.Close();
    Passwords(1);
    DeleteOldWorkFiles({QStringLiteral("+N"), Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 3, 4,
                       QLatin1Char('P'));
    EXPECT_TRUE(Left().isEmpty());
    // Reopening exclusively only succeeds if the command closed its own hold on config.txt at the
    // end of the run.
    ASSERT_EQ(other.Open(dir.File(QStringLiteral("config.txt")), platform::TAccess::ReadWrite,
                         platform::TShare::Exclusive, platform::TCreation::OpenExisting),
              0);
}

TEST_F(CleanupTest, ChoosingOneListingDeletesEveryListing)
{
    Dated(QStringLiteral("a.lst"), today);
    Dated(QStringLiteral("B.LST"), today);
    Dated(QStringLiteral("c.txt"), today);
    Dated(QStringLiteral("LST"), today);
    Dated(QStringLiteral(".d.lst"), today); // hidden files stay
    Passwords(1);
    // The chosen a.lst only stands for its mask. Every .lst goes, regardless of case, so B.LST
    // goes too. LST has no dot and stays, and hidden .d.lst stays.
    chosen = {QStringLiteral("a.lst")};

    DeleteChosenFiles({Work(), QStringLiteral("*.lst")}, 1, 2, QLatin1Char('S'));

    EXPECT_EQ(Left(), QStringList({QStringLiteral(".d.lst"), QStringLiteral("LST"), QStringLiteral("c.txt")}));
    // The file chooser was offered the folder joined with the mask, once.
    EXPECT_EQ(patterns, QStringList({Work() + QStringLiteral("*.lst")}));
    EXPECT_EQ(questions, QStringList({QStringLiteral("Souhlasíte s vymazáním souborů")}));
    // The total counts the two listings that match, not the one chosen.
    EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Budou vymazány všechny soubory *.lst ze složky (celkem 2)|")
                                        + Work()))
        << "the question says that every listing goes, not the chosen one alone: "
        << ui.panelsShown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání souborů: vše proběhlo OK!"));
    // This command sets a ProgramId of its own, different from the old-work-files command.
    EXPECT_EQ(base::ProgramId, QStringLiteral("QlDelse"));
}

// The files go character by character of the set, each in the folder's
// order, and a name that several characters match (one per dot) is counted
// and erased once.
TEST_F(CleanupTest, ThreeStarsDeleteFilesWithAnExtensionOfTheCharacterSet)
{
    Dated(QStringLiteral("a.lst"), today);
    Dated(QStringLiteral("b.9z"), today);
    Dated(QStringLiteral("c._x"), today);
    Dated(QStringLiteral("e.x.a"), today);  // "X" and "A" both match it
    Dated(QStringLiteral("NOEXT"), today);  // no extension: no character to match
    Dated(QStringLiteral("d.~x"), today);   // "~" is not in the set
    // The erase hook records names in call order, which shows both the order of deletion and that
    // e.x.a is erased a single time.
    QStringList erased;
    CleanupDialogs().eraseFile = [&](const QString& path) {
        erased << QFileInfo(path).fileName();
        return platform::DeletePath(path);
    };
    Passwords(1);
    chosen = {QStringLiteral("a.lst")};
    DeleteChosenFiles({Work(), QStringLiteral("*")}, 1, 2, QLatin1Char('S'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("NOEXT"), QStringLiteral("d.~x")}));
    // The erase order follows the character set rather than the folder's name order, which is why
    // e.x.a comes before a.lst.
    EXPECT_EQ(erased, QStringList({QStringLiteral("e.x.a"), QStringLiteral("a.lst"), QStringLiteral("b.9z"),
                                   QStringLiteral("c._x")}));
    EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Budou vymazány všechny soubory *.*** ze složky (celkem 4)|")
                                        + Work()))
        << ui.panelsShown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání souborů: vše proběhlo OK!"));
}

TEST_F(CleanupTest, AnEmptyFolderEndsNotFinished)
{
    Passwords(1);
    // With no .lst files, the command asks whether to go on; N ends it as not finished.
    choices = {QLatin1Char('N')};
    DeleteChosenFiles({Work(), QStringLiteral("*.lst")}, 1, 2, QLatin1Char('S'));
    EXPECT_EQ(questions, QStringList({QStringLiteral("Přejete si pokračovat?")}));
    EXPECT_EQ(LastBox(), QStringLiteral("Výsledek vymazání souborů: vymazání nebylo dokončeno!"));
    EXPECT_EQ(ui.openPanels, 0);
}

TEST_F(CleanupTest, OneFileAtATimeInRepeatMode)
{
    Dated(QStringLiteral("a.lst"), today);
    Dated(QStringLiteral("b.lst"), today);
    Passwords(1);
    chosen = {QStringLiteral("b.lst")};
    choices = {QLatin1Char('A'), QLatin1Char('N')}; // delete it; do not go on
    // In repeat mode (+S), each chosen file is confirmed and deleted on its own, and a panel names
    // the file that went.
    DeleteChosenFiles({QStringLiteral("+S"), Work(), QStringLiteral("lst")}, 2, 3, QLatin1Char('S'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.lst")}));
    EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Byl vymazán soubor |b.lst")));
    EXPECT_TRUE(ui.boxes.empty()); // no report in repeat mode
}

TEST_F(CleanupTest, ACancelEndsTheChoiceWithoutDeleting)
{
    Dated(QStringLiteral("a.lst"), today);
    Passwords(1);
    chosen = {QStringLiteral("a.lst")};
    // 'x' makes the choice hook return 2, which ends the choice before anything is deleted and
    // without a report.
    choices = {QLatin1Char('x')};
    base::AutoRefreshKeys = false;
    DeleteChosenFiles({Work(), QStringLiteral("lst")}, 1, 2, QLatin1Char('S'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.lst")}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.openPanels, 0);
    // AutoRefreshKeys is restored even when the choice ends this way.
    EXPECT_FALSE(base::AutoRefreshKeys);
}

TEST_F(CleanupTest, WithoutAFolderTheDisketteIsNotThere)
{
    Dated(QStringLiteral("a.lst"), today);
    Passwords(1);
    // With only a mask and no folder, the command reports there is no diskette drive and never
    // opens the file chooser.
    DeleteChosenFiles({QStringLiteral("*.lst")}, 0, 1, QLatin1Char('S'));
    EXPECT_EQ(Left(), QStringList({QStringLiteral("a.lst")}));
    EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Tento počítač nemá disketovou mechaniku.")));
    EXPECT_TRUE(patterns.isEmpty());
}

namespace {

// A folder field of a configuration or station record.
void PutFolder(QByteArray& record, int offset, const QString& folder)
{
    // Overwrites exactly 60 bytes at offset with the path in local 8-bit encoding. leftJustified
    // pads it with spaces or, with truncate set, cuts it to 60, so the record length never
    // changes.
    record.replace(offset, 60, QFile::encodeName(folder).leftJustified(60, ' ', true));
}

} // namespace

// The station record is the group's: whatever it names, "G" cleans no
// program folder, and the programs and the installation's files stay.
TEST_F(CleanupTest, AStationRecordNeverMakesGCleanTheProgramFolder)
{
    TTempDir sys(false); // one network card gives the station address
    QDir().mkpath(sys.File(QStringLiteral("class/net/eth0/device")));
    sys.Write(QStringLiteral("class/net/eth0/address"), "f0:de:f1:00:00:02\n");
    sys.Write(QStringLiteral("class/net/eth0/type"), "1\n");
    // Station identity comes from this sysfs tree; forgetting the cached identity makes the next
    // lookup read it.
    base::SetSysfsRoot(sys.Path());
    base::ForgetStationIdentity();
    // ReloadConfiguration rewrites these folder globals; the const TRestore copies put them back
    // when the test ends.
    const TRestore<QString> work{base::CfgWorkDir}, swap{base::EngineSwapDir}, local{base::LocalWorkDir};
    const TRestore<QString> data{base::CfgDataDir}, report{base::CfgReportDir}, errors{base::CfgErrorDir};

    const QString program = dir.Path();
    // canonicalFilePath resolves "..", so the parent becomes a real path; a slash is added for
    // PutFolder.
    const QString above = QFileInfo(dir.Path() + QStringLiteral("..")).canonicalFilePath() + QLatin1Char('/');
    QDir().mkpath(dir.File(QStringLiteral("Pracovni")));
    // A symbolic link to the program folder inside Pracovni gives a third name for it.
    ASSERT_TRUE(QFile::link(program, dir.File(QStringLiteral("Pracovni/odkaz"))));
    // The record is two bytes short of its full length because CR LF is appended when it is
    // written.
    QByteArray config(base::ConfigRecordLength - 2, ' ');
    PutFolder(config, base::CfProgramDir, program);
    PutFolder(config, base::CfDataDir, above); // the installer's data folder holds the program folder
    PutFolder(config, base::CfReportDir, program + QStringLiteral("Sestavy/"));
    PutFolder(config, base::CfWorkDir, program + QStringLiteral("Pracovni/"));
    PutFolder(config, base::CfErrorDir, program + QStringLiteral("Chyby/"));
    config[base::CfCodePage] = 'W';
    config[base::CfStation] = 'A';
    dir.Write(QStringLiteral("config.txt"), config + "\r\n");
    const QStringList installation = PutInstallationFiles(program);

    const struct {
        QString work;
        const char* why;
    } rows[] = {
        {program, "the program folder itself"},
        {above, "a folder that holds it"},
        {program + QStringLiteral("Pracovni/odkaz/"), "a link to it"},
    };
    for (const auto& row : rows) {
        QByteArray station(base::StationRecordLength - 2, ' ');
        // The station address matches eth0's address above, in upper case and without colons, so
        // this record is taken for this machine.
        station.replace(base::SfAddress, 12, "F0DEF1000002");
        PutFolder(station, base::SfWorkDir, row.work);
        dir.Write(QStringLiteral("nconfig.txt"), station + "\r\n");
        // A fresh old file each row, since the previous row's cleaning removed it.
        DatedAt(dir.File(QStringLiteral("Pracovni/stary.tmp")), QDate(2020, 1, 1));
        ui.boxes.clear();
        // Reloading must report the station's work folder in exactly one box and keep the
        // configuration's Pracovni folder as CfgWorkDir.
        base::ReloadConfiguration();
        ASSERT_EQ(ui.boxes.size(), 1u) << row.why;
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("\"nconfig.txt\", pracovní složka stanice")))
            << row.why << ": " << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("vede do složky programu"))) << row.why;
        EXPECT_EQ(base::CfgWorkDir, program + QStringLiteral("Pracovni/")) << row.why;

        Passwords(1);
        // Cleaning the kept work folder removes the old file there and leaves every installation
        // file in the program folder.
        DeleteOldWorkFiles({base::CfgWorkDir, QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P'));
        for (const QString& name : installation)
            EXPECT_TRUE(QFile::exists(program + name)) << row.why << ": " << name.toStdString();
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Pracovni/stary.tmp")))) << row.why;
    }
    // Clears the sysfs root and the cached identity, so later tests do not see this station.
    base::SetSysfsRoot(QString());
    base::ForgetStationIdentity();
}

// Pointed at a program folder or a folder that holds one (however it came
// to be named), neither cleaning removes anything there.
TEST_F(CleanupTest, NoCleaningWorksInAProgramFolderNorInOneThatHoldsIt)
{
    const QString outer = dir.File(QStringLiteral("inst/"));
    // The inner MVQuelo folder makes outer a folder that holds the program folder of the second
    // row.
    QDir().mkpath(outer + QStringLiteral("MVQuelo"));
    const struct {
        QString program; // the program folder of the settings
        QString pointed;
        const char* why;
    } rows[] = {
        {dir.Path(), dir.Path(), "the program folder, also the current folder"},
        {outer + QStringLiteral("MVQuelo/"), outer, "a folder that holds the program folder"},
    };
    for (const auto& row : rows) {
        // Each row sets its own program folder, and the user file is written there again for the
        // password check.
        base::CfgProgramDir = row.program;
        WriteUserFile();
        const QStringList installation = PutInstallationFiles(row.program);
        DatedAt(row.pointed + QStringLiteral("stary.lst"), QDate(2020, 1, 1));
        // The files present before are compared after each command to show nothing was removed.
        const QStringList before = QDir(row.pointed).entryList(QDir::Files, QDir::Name);
        const std::function<void()> commands[] = {
            [&] { DeleteOldWorkFiles({row.pointed, QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P')); },
            [&] { DeleteChosenFiles({row.pointed, QStringLiteral("*.*")}, 1, 2, QLatin1Char('S')); },
        };
        for (const auto& command : commands) {
            ui.boxes.clear();
            Passwords(1);
            // Only DeleteChosenFiles asks for a file; the queue is refilled so each command sees
            // the same choice.
            chosen = {QStringLiteral("stary.lst")};
            command();
            EXPECT_EQ(QDir(row.pointed).entryList(QDir::Files, QDir::Name), before) << row.why;
            for (const QString& name : installation)
                EXPECT_TRUE(QFile::exists(row.program + name)) << row.why << ": " << name.toStdString();
            // Both commands end with the same refusal text, the one ProgramFolderRefusal builds
            // for the pointed folder.
            EXPECT_EQ(LastBox(), ProgramFolderRefusal(row.pointed)) << row.why;
        }
    }
}

// In any other folder a cleaning removes what the programs make for the day,
// but never a file that belongs with the programs: the old work files, and
// the chosen files, which go through their folder judged once.
TEST_F(CleanupTest, ACleaningKeepsTheInstallationsOwnFilesWhereverItIsPointed)
{
    const struct {
        const char* why;
        std::function<void()> command;
        int kept; // the files kept that the masks take
    } rows[] = {
        {"old work files",
         [&] {
             DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P'));
         },
         7},
        {"chosen files",
         [&] {
             chosen = {QStringLiteral("prace.tmp")};
             DeleteChosenFiles({Work(), QStringLiteral("*.*")}, 1, 2, QLatin1Char('S'));
         },
         4}, // names without an extension are not taken
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row starts from an empty work folder, so the first row's deletions cannot affect
        // the second.
        ASSERT_TRUE(QDir(Work()).removeRecursively() && QDir().mkpath(Work()));
        const QStringList installation = PutInstallationFiles(Work());
        Dated(QStringLiteral("prace.tmp"), QDate(2020, 1, 1));
        Dated(QStringLiteral("clenuv.tmp"), QDate(2020, 1, 1));
        // The member's file is owned with mode 0640, and the hard link below shares mvquelo's
        // inode and so its owner; only the link name stays among the two.
        testing_support::Own(Work() + QStringLiteral("clenuv.tmp"), testing_support::Member, 0640);
        // a second name of a program file stays as well
        ASSERT_EQ(::link(QFile::encodeName(Work() + QStringLiteral("mvquelo")).constData(),
                         QFile::encodeName(Work() + QStringLiteral("kopie")).constData()),
                  0);
        Passwords(1);

        row.command();

        // the group's files ("MVQuelo.ini" here) and the member's went
        QStringList kept = installation.filter(QRegularExpression(QStringLiteral("^(?!MVQuelo.ini|mivo.sys)")));
        // kept is the installation list minus MVQuelo.ini and mivo.sys, plus the hard link kopie,
        // sorted to match the case-sensitive entry list.
        kept << QStringLiteral("kopie");
        kept.sort();
        EXPECT_EQ(QDir(Work()).entryList(QDir::Files, QDir::Name), kept);
        EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Výsledek vymazání souborů: vymazání nebylo dokončeno!")));
        // Old work files keep 7: mvquelo, mivopath, config.txt, configp.txt, mvquelo.mnu,
        // vyrobce.ini and kopie. Chosen files under *.* keep only the 4 of these with an
        // extension.
        EXPECT_TRUE(LastBox().contains(QStringLiteral("Nelze vymazat souborů: %1").arg(row.kept)))
            << LastBox().toStdString();
        EXPECT_TRUE(LastBox().endsWith(
            QStringLiteral(", z toho %1 souborů instalace (vlastník root), které se nikdy nemažou").arg(row.kept)))
            << "why they were kept: " << LastBox().toStdString();
    }
}

// A name that is no text is matched by how it shows and removed by its very
// bytes, by both cleanings and by a choice of one file at a time; a file
// that cannot be removed is never reported as all done.
TEST_F(CleanupTest, ANameThatIsNoTextIsCleanedByItsBytes)
{
    const QByteArray odd = "\xff.lst";
    const struct {
        const char* why;
        std::function<void()> command;
        QString box;
    } rows[] = {
        {"old work files",
         [&] {
             DeleteOldWorkFiles({Work(), QStringLiteral("0:0:-1"), QStringLiteral("lst")}, 2, 3, QLatin1Char('P'));
         },
         QStringLiteral("Výsledek vymazání souborů: vše proběhlo OK!")},
        {"every listing",
         [&] {
             chosen = {QStringLiteral("ok.lst")};
             DeleteChosenFiles({Work(), QStringLiteral("lst")}, 1, 2, QLatin1Char('S'));
         },
         QStringLiteral("Výsledek vymazání souborů: vše proběhlo OK!")},
        {"one at a time, as shown", // no report in repeat mode: the panel says it went
         [&] {
             chosen = {QFile::decodeName(odd), QStringLiteral("ok.lst")};
             choices = {QLatin1Char('A'), QLatin1Char('A'), QLatin1Char('A'), QLatin1Char('N')};
             DeleteChosenFiles({QStringLiteral("+S"), Work(), QStringLiteral("lst")}, 2, 3, QLatin1Char('S'));
             EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Byl vymazán soubor |") + QFile::decodeName(odd)))
                 << ui.panelsShown.join(QLatin1Char(' ')).toStdString();
         },
         QString()},
    };
    // The odd path stays as bytes, and every call on it below goes through the POSIX byte
    // functions.
    const QByteArray oddPath = QFile::encodeName(Work()) + odd;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        ::unlink(oddPath.constData()); // one left by a row before: a listing by text would not find it
        ASSERT_TRUE(QDir(Work()).removeRecursively() && QDir().mkpath(Work()));
        // the group's to write, as what the programs make for the day
        const int fd = ::open(oddPath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
        ASSERT_GE(fd, 0);
        // The mode given to open is reduced by the process umask, so fchmod sets 0664 exactly.
        ASSERT_EQ(::fchmod(fd, 0664), 0);
        ::close(fd);
        // UTIME_OMIT leaves the access time as it is; only the modification time is set.
        struct timespec old[2] = {{0, UTIME_OMIT}, {1577880000, 0}}; // 2020
        ASSERT_EQ(::utimensat(AT_FDCWD, oddPath.constData(), old, 0), 0);
        Dated(QStringLiteral("ok.lst"), QDate(2020, 1, 1));
        ui.boxes.clear();
        Passwords(1);

        row.command();

        // Checked by bytes, because Left lists names as text.
        EXPECT_NE(::access(oddPath.constData(), F_OK), 0) << "the file whose name is no text went";
        EXPECT_EQ(Left(), QStringList());
        EXPECT_EQ(LastBox(), row.box);
    }
}

// A file chosen by a name that shows as another's does (two names that are
// no text alike) is not guessed at: nothing is removed and the result says so.
TEST_F(CleanupTest, AChosenNameThatShowsAsAnotherIsToldNotErased)
{
    // Both paths are built as bytes and are never passed through QString.
    const QByteArray names[] = {QFile::encodeName(Work()) + "\xfe.lst", QFile::encodeName(Work()) + "\xff.lst"};
    // Unlinks both files by their bytes however the test ends.
    const auto remove = qScopeGuard([&] {
        for (const QByteArray& name : names)
            ::unlink(name.constData());
    });
    for (const QByteArray& name : names) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    Passwords(1);
    // The chosen name is the shown form of the second file's last path part.
    chosen = {QFile::decodeName(names[1].mid(names[1].lastIndexOf('/') + 1))};
    DeleteChosenFiles({QStringLiteral("+V"), Work(), QStringLiteral("lst")}, 2, 3, QLatin1Char('S'));
    for (const QByteArray& name : names)
        EXPECT_EQ(::access(name.constData(), F_OK), 0);
    EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Výsledek vymazání souborů: vymazání nebylo dokončeno!")))
        << LastBox().toStdString();
    // The choice that matches two files counts as one file that could not be deleted.
    EXPECT_TRUE(LastBox().contains(QStringLiteral("Nelze vymazat souborů: 1"))) << LastBox().toStdString();
}
