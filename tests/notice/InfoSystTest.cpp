/*
 * Tests the system-information window and its helpers: sizes written in KiB or MiB with a decimal
 * comma and dot thousands, memory figures read from proc-style text, paths shortened to a pixel
 * width, and the key sequence that shows the credits tab. The fixture points every configured
 * folder at one temporary directory, so the form's usage rows and folder tree read files the tests
 * create. The later tests show the form and drive it by keys to check focus, Esc handling and
 * which tab pages the page keys reach.
 */
#include "notice/QlInfoSyst.h"

#include "base/RaSettings.h"

#include "ui/RaButtons.h"
#include "ui/RaPanels.h"
#include "ui/RaTextExtent.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QSet>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Opens for writing, which creates or empties the file, then sets its length with resize, so any
// size costs no written data; an ASSERT failure here returns only from this helper.
void WriteBytes(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(size);
}

// Counts the item itself plus all its descendants, recursively; a leaf gives 1.
int CountItems(QTreeWidgetItem* item)
{
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += CountItems(item->child(i));
    return n;
}

// Members are initialized before the constructor body runs, so each TRestore is built while its
// setting still holds the value it had before the test.
class InfoSystTest : public ::testing::Test
{
protected:
    InfoSystTest()
    {
        // Every folder setting names the same temporary path, so each usage row scans the same
        // files.
        for (QString* folder : {&base::CfgProgramDir, &base::CfgDataDir, &base::CfgReportDir, &base::CfgWorkDir,
                                &base::CfgErrorDir, &base::PrinterConfigDir})
            *folder = dir.Path();
        // The usage test later expects this letter shown as "Latin 2".
        base::CfgCodePageLetter = QLatin1Char('L');
    }

    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> reportDir{base::CfgReportDir};
    TRestore<QString> workDir{base::CfgWorkDir};
    TRestore<QString> errorDir{base::CfgErrorDir};
    TRestore<QString> printerDir{base::PrinterConfigDir};
    TRestore<QChar> codePage{base::CfgCodePageLetter};
};

} // namespace

TEST(InfoSystFigures, SizesInKiBAndMiB)
{
    struct Row {
        qint64 bytes;
        const char* value;
        const char* unit;
    } rows[] = {
        {0, "0,00", "KiB"},
        {1024 * 1024, "1.024,00", "KiB"},     // 1024 KiB stays in KiB
        {1500 * 1024, "1,46", "MiB"},         // 1500 / 1024
        {1536, "1,50", "KiB"},
        {qint64(5) << 32, "20.480,00", "MiB"}, // beyond 4 GiB
    };
    // Example: 1500 * 1024 bytes is 1500 KiB, which is over 1024, so MiB: 1500 / 1024 = 1.46.
    // Exactly 1024 KiB stays in KiB, so the switch comes only above it. 5 << 32 bytes is 20480
    // MiB, which checks 64-bit sizes.
    for (const Row& r : rows) {
        const TSizeText t = SizeText(r.bytes);
        EXPECT_EQ(t.value, QString::fromUtf8(r.value)) << r.bytes;
        EXPECT_EQ(t.unit, QString::fromLatin1(r.unit)) << r.bytes;
    }
}

TEST(InfoSystFigures, MemoryFromProc)
{
    const QByteArray meminfo = "MemTotal:        8000000 kB\nMemFree:  100 kB\nMemAvailable:    2000000 kB\n"
                               "SwapTotal:       1000000 kB\nSwapFree:         500000 kB\n";
    TMemoryStatus s;
    // Load 75 is (8000000 - 2000000) / 8000000 taken from MemAvailable, not MemFree. The page file
    // is RAM plus swap: total 8000000 + 1000000 kB, available 2000000 + 500000 kB. Used virtual
    // memory is VmSize, 1024 kB.
    ASSERT_TRUE(ParseMemoryStatus(meminfo, "Name:\tx\nVmSize:\t  1024 kB\n", s));
    EXPECT_EQ(s.load, 75);
    EXPECT_EQ(s.totalPhys, 8000000ull * 1024);
    EXPECT_EQ(s.availPhys, 2000000ull * 1024);
    EXPECT_EQ(s.totalPageFile, 9000000ull * 1024);
    EXPECT_EQ(s.availPageFile, 2500000ull * 1024);
    EXPECT_EQ(s.totalVirtual - s.availVirtual, 1024ull * 1024);
    // Empty input is refused rather than giving zeros.
    EXPECT_FALSE(ParseMemoryStatus("", "", s));
    // Reads the running machine's own figures, so only a nonzero total is checked.
    EXPECT_TRUE(QueryMemoryStatus(s)); // this machine's own
    EXPECT_GT(s.totalPhys, 0u);
}

TEST(InfoSystFigures, LongPathsKeepTheirFirstFolderAndTheirEnd)
{
    // Both sides measure with this same font, so the width checks hold even if the system
    // substitutes another family.
    const QFont font(QStringLiteral("Tahoma"), 8);
    const QString path = QStringLiteral("/home/operator/pohrebni-sluzba/mvquelo/data/archiv/2026/Data/");
    EXPECT_EQ(ShortenPathToWidth(path, font, 10000), path); // fits: unchanged
    // Half the full width forces shortening.
    const int width = ui::TextWidthS(font, path) / 2;
    const QString shortened = ShortenPathToWidth(path, font, width);
    // "/home/..." is 9 characters, so mid(9) is the kept tail, which must end the original path.
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home/..."))) << qPrintable(shortened);
    EXPECT_TRUE(path.endsWith(shortened.mid(9))) << qPrintable(shortened);
    EXPECT_LE(ui::TextWidthS(font, shortened), width);
}

TEST(InfoSystFigures, CreditsKeySequence)
{
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    TCreditsSequence seq;
    EXPECT_FALSE(seq.Key(Qt::Key_K, all));
    // A modifier key pressed on its own leaves the keys collected so far in place.
    EXPECT_FALSE(seq.Key(Qt::Key_Control, all)); // the modifiers keep the collection
    EXPECT_FALSE(seq.Key(Qt::Key_V, all));
    EXPECT_FALSE(seq.Key(Qt::Key_O, all));
    EXPECT_TRUE(seq.Key(Qt::Key_X, all));

    seq.Clear();
    seq.Key(Qt::Key_K, all);
    seq.Key(Qt::Key_V, all);
    // A key outside the sequence empties the collection.
    seq.Key(Qt::Key_A, all); // not in the sequence: starts again
    EXPECT_TRUE(seq.Typed().isEmpty());

    seq.Key(Qt::Key_K, all);
    // Both K presses are kept, so the collection runs K K V O X and never equals the sequence.
    seq.Key(Qt::Key_K, all); // both kept: the sequence no longer matches
    for (int key : {Qt::Key_K, Qt::Key_V, Qt::Key_O})
        EXPECT_FALSE(seq.Key(key, all));
    EXPECT_FALSE(seq.Key(Qt::Key_X, all));
    // A key missing one of the three modifiers also empties the collection.
    EXPECT_FALSE(seq.Key(Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier)); // all three are needed
    EXPECT_TRUE(seq.Typed().isEmpty());
}

TEST_F(InfoSystTest, UsageRowsCountOrdinaryFiles)
{
    WriteBytes(dir.File(QStringLiteral("big.dat")), 1500 * 1024);
    WriteBytes(dir.File(QStringLiteral("NOEXT")), 0);
    QDir().mkpath(dir.File(QStringLiteral("sub")));
    WriteBytes(dir.File(QStringLiteral("sub/x.dat")), 10);

    // "*.*" also matches NOEXT, which has no dot, so the count is big.dat and NOEXT; the subfolder
    // and its file are left out.
    const TFileUsage usage = CountFilesAndSize(dir.Path(), QStringLiteral("*.*"));
    EXPECT_EQ(usage.count, 2); // the subfolder's file is not counted
    EXPECT_EQ(usage.size, 1500 * 1024);
    // A folder that does not exist gives zero rather than an error.
    EXPECT_EQ(CountFilesAndSize(dir.File(QStringLiteral("missing/")), QStringLiteral("*.*")).count, 0);

    // Building the form fills the usage rows from the folders the fixture set.
    TFormInfosyst form;
    EXPECT_EQ(form.UsageRows[0].caption->text(), QStringLiteral("Programy"));
    EXPECT_EQ(form.UsageRows[0].count->text(), QStringLiteral("2"));
    // Same rounding as SizeText: 1500 KiB shows as 1,46 MiB.
    EXPECT_EQ(form.UsageRows[0].size->text(), QStringLiteral("1,46"));
    EXPECT_EQ(form.UsageRows[0].unit->text(), QStringLiteral("MiB"));
    EXPECT_EQ(form.UsageRows[4].caption->text(), QStringLiteral("Staré sestavy"));
    EXPECT_EQ(form.UsageRows[4].count->text(), QStringLiteral("0")); // no "ROCNIUZ" folder
    EXPECT_EQ(form.UsageRows[4].size->text(), QStringLiteral("0,00"));
    EXPECT_EQ(form.UsageRows[4].unit->text(), QStringLiteral("KiB"));
    EXPECT_EQ(form.RLabel28->text(), QStringLiteral("Latin 2"));
    EXPECT_TRUE(form.RLabel51->text().startsWith(QStringLiteral("Mivo QUELO, verze ")));
    EXPECT_EQ(form.RStatusBar1->SimpleText(),
              QStringLiteral("Zobrazeny informace o systému. Ukončit lze stiskem klávesy ESC"));
    // Calls the timer handler directly, so the memory and clock labels are filled without waiting
    // for the timer.
    form.siTimerTimer();
    EXPECT_FALSE(form.rlMem[2]->text().isEmpty());
    // The clock label must be exactly 22 characters long.
    EXPECT_EQ(form.rlTimeDate->text().size(), 10 + 4 + 8);
}

TEST_F(InfoSystTest, TheFolderTreeStopsAtFoldersSeenBefore)
{
    QDir().mkpath(dir.File(QStringLiteral("a/b")));
    WriteBytes(dir.File(QStringLiteral("a/b/f.txt")), 2048);
    // back points at a from inside it, which makes a loop.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("a")), dir.File(QStringLiteral("a/b/back"))));   // a loop
    // again points at b, so b can be reached by two paths.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("a/b")), dir.File(QStringLiteral("a/again")))); // seen twice

    TFormInfosyst form;
    // A null parent makes the folder a top-level item.
    form.FillFolderTree(dir.File(QStringLiteral("a/")), nullptr);
    ASSERT_EQ(form.TreeViewMisto->topLevelItemCount(), 1);
    QTreeWidgetItem* top = form.TreeViewMisto->topLevelItem(0);
    // a, a/again (walked: b not yet seen), a/again/back (a seen), a/b (seen as again)
    EXPECT_EQ(CountItems(top), 4);
    // Labels drop the trailing slash. The count is files directly in a, which is none; again lists
    // b's file, 2048 bytes = 2,00 KiB.
    EXPECT_EQ(top->text(0), dir.File(QStringLiteral("a")) + QStringLiteral(" (souborů: 0; velikost: 0,00 KiB)"));
    EXPECT_TRUE(top->child(0)->text(0).endsWith(QStringLiteral("again (souborů: 1; velikost: 2,00 KiB)")));
}

// The detail tree is reached by keys; Esc in it moves to "Konec", a second Esc closes the window.
TEST_F(InfoSystTest, EscInTheDetailTreeLeavesItThenCloses)
{
    TFormInfosyst form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.RPagCon1->tabBar()->setFocus();
    // Ctrl+Tab from the first page lands on the location page.
    QTest::keyClick(form.RPagCon1->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form.RPagCon1->currentWidget(), form.tsMisto);
    // Bounded to 20 presses, so a broken tab order fails the assertion instead of looping forever.
    for (int i = 0; i < 20 && QApplication::focusWidget() != form.rbbDetail; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.rbbDetail) << "Tab reaches \"Detail\"";
    // Space presses Detail: this shows the detail panel, renames the button to "&Souhrn" and moves
    // focus into the filled tree.
    QTest::keyClick(form.rbbDetail, Qt::Key_Space);
    EXPECT_TRUE(form.rpDetMisto->isVisible());
    EXPECT_EQ(form.rbbDetail->text(), QStringLiteral("&Souhrn"));
    EXPECT_GE(form.TreeViewMisto->topLevelItemCount(), 1);
    EXPECT_EQ(ui.openPanels, 0);
    ASSERT_EQ(QApplication::focusWidget(), form.TreeViewMisto);
    EXPECT_TRUE(form.TreeHasFocus());

    // The first Esc only moves focus to the end button; the window stays open.
    QTest::keyClick(form.TreeViewMisto, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TreeHasFocus());
    EXPECT_EQ(QApplication::focusWidget(), form.RBitBtn1);

    // The second Esc closes the window, and its result is Accepted.
    QTest::keyClick(form.RBitBtn1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The page keys never show the hidden credits page, whichever way they turn.
TEST_F(InfoSystTest, ThePageKeysNeverShowTheCreditsPage)
{
    TFormInfosyst form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The count includes the hidden credits page.
    const int pages = form.RPagCon1->count();
    form.RPagCon1->tabBar()->setFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::ControlModifier},
                                         std::pair{Qt::Key_PageDown, Qt::ControlModifier},
                                         std::pair{Qt::Key_PageUp, Qt::ControlModifier}}) {
        QList<QWidget*> shown;
        // pages + 1 presses is enough to wrap around at least once.
        for (int i = 0; i < pages + 1; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            shown << form.RPagCon1->currentWidget();
        }
        EXPECT_FALSE(shown.contains(form.tsTeam)) << key;
        // pages - 1 distinct pages means every visible page was reached and the credits page was
        // skipped.
        EXPECT_EQ(QSet<QWidget*>(shown.begin(), shown.end()).size(), pages - 1) << "every other page: " << key;
    }
    EXPECT_FALSE(form.RPagCon1->isTabVisible(form.RPagCon1->indexOf(form.tsTeam)));
}

TEST_F(InfoSystTest, TheCreditsTabOpensByItsSequence)
{
    TFormInfosyst form;
    form.show();
    QApplication::setActiveWindow(&form);
    const int tab = form.RPagCon1->indexOf(form.tsTeam);
    EXPECT_FALSE(form.RPagCon1->isTabVisible(tab));
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // The keys go to the focused end button, so the sequence is caught from a widget that is not
    // the tab bar.
    form.EndButtons.first()->setFocus();
    for (Qt::Key key : {Qt::Key_K, Qt::Key_V, Qt::Key_O, Qt::Key_X})
        QTest::keyClick(form.EndButtons.first(), key, all);
    // The finished sequence makes the credits tab visible and switches to it.
    EXPECT_TRUE(form.RPagCon1->isTabVisible(tab));
    EXPECT_EQ(form.RPagCon1->currentIndex(), tab);
}
