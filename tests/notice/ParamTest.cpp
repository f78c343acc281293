/*
 * Tests the notice parameters form against an MVQuelo.ini kept in a temporary program folder: how
 * it loads, migrates, defaults and saves phrase grids and Main keys, and how ParametersAgeLimit
 * reads the age limit alone. The fixture points base::CfgProgramDir at the temporary folder,
 * restores it afterwards and frees the global frmQlParam, so each test begins with no form.
 * TScriptedUi records every message box and supplies scripted answers to questions. A test writes
 * the ini before CreateNoticeParametersForm, because the form reads the file when it is built;
 * later changes reach it only through a save or ParametersAgeLimit.
 */
#include "notice/QlParam.h"
#include "notice/QlNoticeFile.h"
#include "notice/QlHelpers.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaSmallComponents.h"
#include "ui/RaPanels.h"
#include "notice/QlActionPanel.h"

#include "support/IniKeyWriters.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TypeText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>


using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// A guarded translation file with one language.
void WriteLanguageFile(const QString& path, const QString& language)
{
    // Empty FileSize and FileCRC keys are written before NoticeTextSizeCrc measures the ini and
    // are replaced by its results afterwards, so the file ends up guarded by the size and CRC of
    // its own text, the language section included.
    base::TRMemIniFile ini(path);
    ini.SetCaseSensitive(true);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileSize"), QString());
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileCRC"), QString());
    ini.WriteString(language, QStringLiteral("Zpracováno systémem"), QStringLiteral("'Spracované systémom'"));
    QString size, crc;
    NoticeTextSizeCrc(&ini, size, crc);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileSize"), size);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileCRC"), crc);
    // Nothing reaches the disk before this call; the form only sees the file once it is written
    // here.
    ini.UpdateFile();
}

class ParamTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so programDir has already saved the previous folder
    // when it is replaced here; the form then reads and writes MVQuelo.ini inside dir.
    ParamTest() { base::CfgProgramDir = dir.Path(); }
    // Frees the global form left by a test, so the next test's first CreateNoticeParametersForm
    // starts from nothing.
    ~ParamTest() override { FreeNoticeParametersForm(); }

    void WriteIni(const QByteArray& text) { dir.Write(QStringLiteral("MVQuelo.ini"), text); }
    // Reads column 0 of a named grid and returns an empty string for a row that has no item, so
    // rows past the last phrase can be compared with QString().
    QString Cell(const QString& grid, int row)
    {
        const QTableWidgetItem* item = frmQlParam->Grid(grid)->item(row, 0);
        return item ? item->text() : QString();
    }

    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
};

TEST_F(ParamTest, GridsCloseUpAndSaveOnlyTheirLines)
{
    // Line1 is missing and Line2 holds only blanks, so the grid closes up: A stays in row 0, B
    // moves from Line3 to row 1, and row 2 is empty.
    WriteIni("[rsgTypMuz]\r\nLine0='A'\r\nLine2='  '\r\nLine3='B'\r\n\r\n[rsgVersZena]\r\nLine0='V'\r\n");
    CreateNoticeParametersForm();
    EXPECT_EQ(Cell(QStringLiteral("rsgTypMuz"), 0), QStringLiteral("A"));
    EXPECT_EQ(Cell(QStringLiteral("rsgTypMuz"), 1), QStringLiteral("B"));
    EXPECT_EQ(Cell(QStringLiteral("rsgTypMuz"), 2), QString());
    EXPECT_EQ(frmQlParam->GridLines(QStringLiteral("rsgTypMuz")), (QStringList{"A", "B"}));
    EXPECT_EQ(frmQlParam->Grid(QStringLiteral("rsgTypMuz"))->rowCount(), 100);

    // The only phrase of rsgVersZena becomes blank, so the save drops the whole section rather
    // than writing an empty line.
    frmQlParam->Grid(QStringLiteral("rsgVersZena"))->item(0, 0)->setText(QStringLiteral("   "));
    ASSERT_TRUE(frmQlParam->SaveSettings());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Nastavení parametrů bylo zapsáno"));
    const base::TRMemIniFile ini(dir.File(QStringLiteral("MVQuelo.ini")));
    // Saved lines are renumbered from zero: B, read from Line3, is written back as Line1.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("rsgTypMuz")), (QStringList{"Line0", "Line1"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("rsgTypMuz"), QStringLiteral("Line1"), QString()), QStringLiteral("'B'"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("rsgVersZena")));
    // The save writes Main keys that were never in the file, such as this one.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Main"), QStringLiteral("rcbFontItalicTexty")));
}

TEST_F(ParamTest, OldKeysAreMigratedAndGoneAfterASave)
{
    WriteLanguageFile(dir.File(QStringLiteral("MVQuelo.lng")), QStringLiteral("Slovenčina"));
    // The old keys hold list positions, not sizes: rcbFontVers=1 shows "11" and is saved as
    // rcbFontSizeVers=1, and rcbJazyk=1 selects Slovenčina, which the language file makes
    // available.
    WriteIni("[Main]\r\nrcbFontVers=1\r\nrcbFontJmeno=3\r\nrcbFontTexty=2\r\nrcbJazyk=1\r\n");
    CreateNoticeParametersForm();
    EXPECT_EQ(frmQlParam->FontSize[0]->Text(), QStringLiteral("11"));
    EXPECT_EQ(frmQlParam->FontSize[1]->Text(), QStringLiteral("31"));
    EXPECT_EQ(frmQlParam->FontSize[2]->Text(), QStringLiteral("12"));
    EXPECT_EQ(frmQlParam->rcbJazyk->Text(), QStringLiteral("Slovenčina"));
    EXPECT_TRUE(frmQlParam->rcbJazyk->isEnabled());
    ASSERT_TRUE(frmQlParam->SaveSettings());
    const base::TRMemIniFile ini(dir.File(QStringLiteral("MVQuelo.ini")));
    const QString main = QStringLiteral("Main");
    for (const char* old : {"rcbFontVers", "rcbFontJmeno", "rcbFontTexty"})
        EXPECT_FALSE(ini.ValueExists(main, QString::fromLatin1(old))) << old;
    EXPECT_EQ(ini.ReadInteger(main, QStringLiteral("rcbFontSizeVers"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(main, QStringLiteral("rcbFontSizeJmeno"), -1), 3);
    EXPECT_EQ(ini.ReadInteger(main, QStringLiteral("rcbFontSizeTexty"), -1), 2);
    EXPECT_EQ(ini.ReadString(main, QStringLiteral("rcbJazyk"), QString()), QStringLiteral("Slovenčina"));
}

TEST_F(ParamTest, DefaultsOfAMissingFileAndALanguageWithoutItsFile)
{
    // A language whose file is missing falls back to Česky with its combo disabled, a size of -1
    // gives 28, and a font the system lacks gives Arial.
    WriteIni("[Main]\r\nrcbJazyk=Slovenčina\r\nrcbFontSizeJmeno=-1\r\nrcbFontNameVers=Žádné takové písmo\r\n");
    CreateNoticeParametersForm();
    EXPECT_FALSE(frmQlParam->rcbJazyk->isEnabled());
    EXPECT_EQ(frmQlParam->rcbJazyk->Text(), QStringLiteral("Česky"));
    EXPECT_EQ(frmQlParam->FontSize[1]->Text(), QStringLiteral("28"));
    EXPECT_TRUE(frmQlParam->FontBold[1]->isChecked());
    EXPECT_FALSE(frmQlParam->FontBold[0]->isChecked());
    EXPECT_EQ(frmQlParam->FontName[0]->Text(), QStringLiteral("Arial")); // never blank
    for (const char* name : {"Times New Roman", "Courier New", "Tahoma", "Verdana"})
        EXPECT_GE(frmQlParam->FontName[2]->findText(QString::fromLatin1(name)), 0) << name;
    EXPECT_TRUE(frmQlParam->rcbMivo->isChecked());
    EXPECT_EQ(frmQlParam->reSmazat->Text(), QStringLiteral("0"));
    FreeNoticeParametersForm();

    // With no ini at all the form builds from the same defaults, and every grid is empty.
    QFile::remove(dir.File(QStringLiteral("MVQuelo.ini")));
    CreateNoticeParametersForm();
    EXPECT_EQ(frmQlParam->FontSize[1]->Text(), QStringLiteral("28"));
    EXPECT_EQ(frmQlParam->GridLines(QStringLiteral("rsgTypMuz")), QStringList());
}

TEST_F(ParamTest, TheAgeLimitComesThroughTheParametersLoader)
{
    // With no ini the limit is 0; each call reads the file afresh, so a value written between
    // calls shows at once, and the form built to read it is freed again.
    EXPECT_EQ(ParametersAgeLimit(), 0);
    WriteIni("[Main]\r\nreSmazat='30'\r\n");
    EXPECT_EQ(ParametersAgeLimit(), 30);
    EXPECT_EQ(frmQlParam, nullptr); // the loader's form is gone again
    WriteIni("[Main]\r\nreSmazat=\r\n");
    EXPECT_EQ(ParametersAgeLimit(), 0);
}

// The limit is read without building the form, and gives what the form's
// own field makes of the stored value.
TEST_F(ParamTest, TheAgeLimitReadAloneMatchesTheForm)
{
    // Each stored text is read both ways: the three-digit field cuts '1234' to 123, while
    // negative, non-numeric, zero, missing and empty values all give 0.
    const struct {
        QByteArray ini;
        int days;
    } cases[] = {
        {"[Main]\r\nreSmazat='30'\r\n", 30},
        {"[Main]\r\nreSmazat=' 7 '\r\n", 7},
        {"[Main]\r\nreSmazat='1234'\r\n", 123}, // the field holds three digits
        {"[Main]\r\nreSmazat='-5'\r\n", 0},
        {"[Main]\r\nreSmazat='abc'\r\n", 0},
        {"[Main]\r\nreSmazat='0'\r\n", 0},
        {"[Main]\r\nrcbMivo='1'\r\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        const int alone = ParametersAgeLimit();
        EXPECT_EQ(frmQlParam, nullptr);
        CreateNoticeParametersForm();
        bool ok = false;
        // The form's value counts only when it parses and is positive, which is the rule
        // ParametersAgeLimit must match.
        const int shown = frmQlParam->reSmazat->Text().trimmed().toInt(&ok);
        FreeNoticeParametersForm();
        EXPECT_EQ(alone, c.days) << c.ini.constData();
        EXPECT_EQ(alone, ok && shown > 0 ? shown : 0) << c.ini.constData();
    }
}

TEST_F(ParamTest, TheAgeLimitFollowsTheFileAndAnOpenForm)
{
    WriteIni("[Main]\r\nreSmazat='30'\r\n");
    EXPECT_EQ(ParametersAgeLimit(), 30);
    WriteIni("[Main]\r\nreSmazat='45'\r\n"); // another station changed it
    EXPECT_EQ(ParametersAgeLimit(), 45);
    CreateNoticeParametersForm();
    // An edit in an open form that has not been saved wins over the file, and asking for the limit
    // leaves the form open.
    frmQlParam->reSmazat->SetText(QStringLiteral("9")); // edited, not saved
    EXPECT_EQ(ParametersAgeLimit(), 9);
    EXPECT_NE(frmQlParam, nullptr); // an open form stays
}

TEST_F(ParamTest, TheCellEditorTakes255CharactersOf1250Only)
{
    CreateNoticeParametersForm();
    ui::TRStringGrid* grid = frmQlParam->Grid(QStringLiteral("rsgOstatniZena"));
    TPhraseCellDelegate delegate;
    QStyleOptionViewItem option;
    // The delegate builds the editor a grid cell gets; it must be a QLineEdit for the length and
    // validator checks.
    std::unique_ptr<QWidget> editor(delegate.createEditor(grid->viewport(), option, grid->model()->index(0, 0)));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 255);
    QString text = QStringLiteral("mañana");
    int pos = 0;
    // ñ has no place in code page 1250 and is refused, while Czech letters are accepted.
    EXPECT_EQ(line->validator()->validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("Děkujeme všem");
    EXPECT_EQ(line->validator()->validate(text, pos), QValidator::Acceptable);
    // maxLength cuts text set by code too: 300 characters become 255.
    line->setText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(line->text().size(), 255);
    QApplication::processEvents(); // the refusal's message
}

TEST_F(ParamTest, AFailedSaveKeepsEverythingAndSaysWhy)
{
    QDir().mkpath(dir.File(QStringLiteral("prog")));
    // The program folder is made a subfolder so that renaming it takes the ini's folder away while
    // the form is open.
    base::CfgProgramDir = dir.File(QStringLiteral("prog/"));
    dir.Write(QStringLiteral("prog/MVQuelo.ini"), "[Main]\r\nreNazevFirmy='Firma'\r\n");
    CreateNoticeParametersForm();
    frmQlParam->reNazevFirmy->SetText(QStringLiteral("Nová firma"));
    // the folder is gone when the settings are written
    ASSERT_TRUE(QDir().rename(dir.File(QStringLiteral("prog")), dir.File(QStringLiteral("moved"))));
    // The failed save returns false, shows one error box naming MVQuelo.ini, keeps the unsaved
    // edit in the form and leaves the old file unchanged.
    EXPECT_FALSE(frmQlParam->SaveSettings());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("MVQuelo.ini")));
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(frmQlParam->reNazevFirmy->Text(), QStringLiteral("Nová firma"));
    EXPECT_EQ(dir.Read(QStringLiteral("moved/MVQuelo.ini")), QByteArray("[Main]\r\nreNazevFirmy='Firma'\r\n"));
}

TEST_F(ParamTest, UnsavedEditsAreAskedAbout)
{
    CreateNoticeParametersForm();
    // An untouched form may close without asking; one typed key marks it modified, and the
    // scripted Cancel then keeps it open.
    EXPECT_TRUE(frmQlParam->MayClose());
    frmQlParam->reNazevFirmy->setFocus();
    QTest::keyClicks(frmQlParam->reNazevFirmy, QStringLiteral("x"));
    ui.answers.push_back(platform::IdCancel);
    EXPECT_FALSE(frmQlParam->MayClose());
    EXPECT_EQ(ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Nastavení parametrů nebylo uloženo. Uložit?"));
}

} // namespace

namespace {

TEST_F(ParamTest, APhraseTypedIntoAGridIsWritten)
{
    CreateNoticeParametersForm();
    frmQlParam->show();
    // The window must be active before typing starts, or keys sent to the focus widget go nowhere.
    QApplication::setActiveWindow(frmQlParam);
    QApplication::processEvents();
    ui::TRStringGrid* grid = frmQlParam->Grid(QStringLiteral("rsgTypZena"));
    frmQlParam->rpcParam->setCurrentIndex(1);
    frmQlParam->SubPages.at(0)->setCurrentIndex(1);
    grid->setFocus();
    // The phrase is typed into row 5, but the grid closes up, so it is saved as Line0.
    grid->setCurrentCell(5, 0);
    QApplication::processEvents();
    for (const QChar c : QStringLiteral("S hlubokou bolestí")) // each key to the widget in focus, as typed
        testing_support::TypeText(QApplication::focusWidget(), QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(frmQlParam->GridLines(QStringLiteral("rsgTypZena")), QStringList{QStringLiteral("S hlubokou bolestí")});
    // PageDown in the grid takes the focus out of the grid to the command combo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(QApplication::focusWidget(), frmQlParam->Actions->RComBRid);
    ASSERT_TRUE(frmQlParam->SaveSettings());
    const base::TRMemIniFile ini(dir.File(QStringLiteral("MVQuelo.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("rsgTypZena"), QStringLiteral("Line0"), QString()),
              QStringLiteral("'S hlubokou bolestí'"));
}

// A phrase list that takes the focus shows its own help line in place of
// the command list's, and keeps it while its cell is typed in.
TEST_F(ParamTest, APhraseListShowsItsOwnHelpLine)
{
    // Each help record is a three-character key, 80 characters of text in code page 1250 and CRLF,
    // 85 bytes in all.
    const auto record = [](const char* key, const QString& text) {
        return QByteArray(key).leftJustified(3, ' ') + base::ToCp1250(text).leftJustified(80, ' ') + "\r\n";
    };
    dir.Write(QStringLiteral("MVQuelo.hlw"), record("A06", QStringLiteral("Oslovení pro muže"))
                                                 + record("A07", QStringLiteral("Oslovení pro ženu"))
                                                 + record("O11", QStringLiteral("Výběr příkazu")));
    base::OpenKeyedFile85(HelpLinesFile, HelpLinesKey, dir.File(QStringLiteral("MVQuelo.hlw")));
    // The destructor runs even when an ASSERT returns early, so the form is freed and the help
    // file closed and its key released before the next test.
    struct TClose {
        ~TClose()
        {
            FreeNoticeParametersForm();
            HelpLinesFile.Close();
            base::Delswap(HelpLinesKey);
        }
    } close;
    CreateNoticeParametersForm();
    frmQlParam->show();
    QApplication::setActiveWindow(frmQlParam);
    QApplication::processEvents();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto help = [] { return frmQlParam->rsbHelp->HelpText().trimmed(); };
    frmQlParam->Actions->RComBRid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(help(), QStringLiteral("Výběr příkazu"));

    // Six Ctrl+PageDown steps from the command combo reach the women's greeting grid; one
    // Ctrl+PageUp goes back to the men's.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(focused(), Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(focused(), frmQlParam->Grid(QStringLiteral("rsgOsloveniZena")));
    EXPECT_EQ(help(), QStringLiteral("Oslovení pro ženu"));
    QTest::keyClick(focused(), Qt::Key_PageUp, Qt::ControlModifier);
    ui::TRStringGrid* men = frmQlParam->Grid(QStringLiteral("rsgOsloveniMuz"));
    ASSERT_EQ(focused(), men);
    EXPECT_EQ(help(), QStringLiteral("Oslovení pro muže"));
    testing_support::TypeText(focused(), QStringLiteral("s"));
    QApplication::processEvents();
    // The typed key opens a cell editor inside the grid, and the help line stays the grid's, not
    // the command list's.
    ASSERT_TRUE(men->isAncestorOf(focused())) << "the cell is typed in";
    EXPECT_EQ(help(), QStringLiteral("Oslovení pro muže"));
}

} // namespace

// Two parameter forms (two stations) each add a line: the later save notices
// the first one's and asks; No keeps the file as the first wrote it, Yes
// writes this form's values and keeps what the form does not hold.
TEST_F(ParamTest, TheLaterOfTwoSavesAsksBeforeOverwriting)
{
    WriteIni("[Main]\r\nreNazevFirmy='Pohřební služba'\r\n\r\n[rsgOstatniMuz]\r\nLine0='Děkujeme.'\r\n");
    // Both forms are built directly, apart from the global frmQlParam, and both read the file
    // before either saves, like two stations.
    TfrmQlParam first;
    TfrmQlParam second;
    const QString grid = QStringLiteral("rsgOstatniMuz");
    first.Grid(grid)->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Za tichou vzpomínku děkují")));
    second.Grid(grid)->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Čest jeho památce")));
    ASSERT_TRUE(first.SaveSettings());
    const QByteArray written = dir.Read(QStringLiteral("MVQuelo.ini"));
    // someone else adds a section of their own meanwhile
    dir.Write(QStringLiteral("MVQuelo.ini"), written + "\r\n[Jiny]\r\nKlic=1\r\n");
    const QByteArray changed = dir.Read(QStringLiteral("MVQuelo.ini"));

    ui.boxes.clear();
    // Answering No makes the save return false, leaves the file byte for byte as changed, and
    // keeps the form modified.
    ui.answers.push_back(platform::IdNo);
    EXPECT_FALSE(second.SaveSettings());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Soubor MVQuelo.ini byl mezitím změněn jinde. Přepsat?"));
    EXPECT_EQ(dir.Read(QStringLiteral("MVQuelo.ini")), changed);
    EXPECT_TRUE(second.Modified());

    // Answering Yes writes this form's line and keeps the [Jiny] section, which the form does not
    // hold.
    ui.answers.push_back(platform::IdYes);
    ASSERT_TRUE(second.SaveSettings());
    const base::TRMemIniFile ini(dir.File(QStringLiteral("MVQuelo.ini")));
    EXPECT_EQ(ini.ReadString(grid, QStringLiteral("Line1"), QString()), QStringLiteral("'Čest jeho památce'"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Jiny"), QStringLiteral("Klic"), QString()), QStringLiteral("1"));
    EXPECT_FALSE(second.Modified());

    // its own save is no change made elsewhere: the next one asks nothing
    second.Grid(grid)->setItem(2, 0, new QTableWidgetItem(QStringLiteral("Rodina")));
    ui.boxes.clear();
    ASSERT_TRUE(second.SaveSettings());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Nastavení parametrů bylo zapsáno"));
}

// Other stations write keys of their own into the parameters file while
// this one saves the form again and again: every key of theirs stays.
TEST_F(ParamTest, SavesWhileOtherStationsWriteLoseNoneOfTheirKeys)
{
    for (const int writers : {1, 3}) {
        WriteIni("[Main]\r\nreNazevFirmy='Pohřební služba'\r\n");
        FreeNoticeParametersForm();
        CreateNoticeParametersForm();
        // Writers add keys to the same ini alongside the form's saves; Lost counts keys of theirs
        // missing from the file afterwards.
        testing_support::TIniKeyWriters others(dir.File(QStringLiteral("MVQuelo.ini")), writers, 300);
        int saves = 0;
        // The loop saves at least 25 times and goes on while the writers are still active; a
        // failed save stops it.
        while (others.Writing() || saves < 25) {
            // assign replaces the queue each round, so an answer that was not asked for does not
            // pile up for later saves.
            ui.answers.assign({platform::IdYes}); // overwrite what changed since: the other keys are read again
            // Each save stores its own count, so after the loop the file must hold the number of
            // the last save.
            frmQlParam->reLevyPosun->SetText(QString::number(++saves));
            if (!frmQlParam->SaveSettings())
                break;
        }
        others.Join();
        EXPECT_EQ(others.Lost(), 0) << others.Lost() << " of " << others.Written() << " keys of " << writers
                                    << " writers lost in " << saves << " saves";
        const base::TRMemIniFile ini(dir.File(QStringLiteral("MVQuelo.ini")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("reLevyPosun"), 0), saves);
    }
}

// Every tab of the parameters shows whole: the window is as wide as its
// tab bar needs, within the screen.
TEST_F(ParamTest, EveryTabShowsWhole)
{
    CreateNoticeParametersForm();
    frmQlParam->show();
    QApplication::processEvents();
    QTabBar* bar = frmQlParam->rpcParam->tabBar();
    const int screen = frmQlParam->screen()->availableGeometry().width();
    // A precondition on the test screen: the tab bar plus a 64-pixel margin must fit, or the
    // checks below prove nothing.
    ASSERT_LT(bar->sizeHint().width() + 64, screen) << "the test screen is wide enough for the tabs";
    EXPECT_GE(bar->width(), bar->sizeHint().width());
    const int last = bar->count() - 1;
    // The right edge of the last tab must lie within the bar, so no tab is cut off or scrolled out
    // of view.
    EXPECT_LE(bar->tabRect(last).right(), bar->width()) << bar->tabText(last).toStdString();
    EXPECT_LE(frmQlParam->frameGeometry().width(), screen);
}
