/*
 * Drives the viewer through its public entry point, ViewTextFile, and checks what it shows, stores
 * and writes: scrolling, decoding, search, frozen columns and sums, selections, export, clipboard,
 * fonts, overlays, key help and printing. Each test writes a listing file into the fixture folder
 * and queues one step per window. SetUp replaces the RunViewerWindow hook so that every viewer
 * window, including the nested windows a selection opens, runs the next queued step and then
 * closes instead of waiting for the user. Boxes, prompts, file dialogs and external tools go
 * through the fixture's fakes, so the tests read their effects afterwards. Print tests also map
 * printer ports to files or a pseudo terminal and replace the print dialog through
 * RunViewerPrintDialog.
 */
#include "browse/FrmView.h"
#include "browse/RvListing.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaTextFile.h"

#include "platform/RPortMap.h"
#include "report/view/FrmViePr.h"
#include "report/print/RaPrnMode.h"
#include "report/print/RaPorts.h"
#include "report/print/RaPrnPdf.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"
#include "ui/RaQuickHelp.h"

#include "ExportFixture.h"
#include "report/print/PrintFixture.h"
#include "support/FakeExportHooks.h"
#include "support/Pty.h"
#include "support/Restore.h"
#include "ui/ModalHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QAction>
#include <QClipboard>
#include <QMouseEvent>
#include <QDir>
#include <QFontDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TRestore;

namespace {

// Fixture shared by every viewer test. Each TRestore field puts a configuration global back when
// the test ends, so a test may change the work folder, port, code pages or spreadsheet switch
// freely.
class ViewerTest : public testing_support::TFakeCupsTest
{
protected:
    // Owns the temporary folder, the fake UI (boxes, prompt answers) and the fake file dialog
    // answers that the tests read back.
    testing_support::TExportFixture fx;
    TRestore<QString> work{base::CfgWorkDir};
    TRestore<QString> port{base::PrinterPortName};
    TRestore<QChar> letter{base::CfgCodePageLetter};
    TRestore<quint8> printerPage{base::PrinterCodePage};
    TRestore<bool> sw{SpreadsheetExportEnabled};
    // Both hooks are restored in TearDown, because SetUp and the print tests overwrite them for
    // the whole process.
    std::function<int(TViewForm&)> savedRun = RunViewerWindow;
    std::function<int(report::TViewPrForm&)> savedPrint = RunViewerPrintDialog;
    // What each window does while it is "modal"; the first runs in the
    // viewer, the next ones in the selection windows it opens.
    std::deque<std::function<void(TViewForm&)>> steps;
    // The raw text of each viewer window at the moment it was shown, in opening order; index 1 is
    // the first nested selection window.
    std::vector<QByteArray> shownTexts;

    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        // The work folder and the printer folder must exist before the viewer writes selection and
        // export files into them.
        QDir().mkpath(fx.dir.File(QStringLiteral("Pracovni")));
        QDir().mkpath(fx.dir.File(QStringLiteral("TISKARNA")));
        // The trailing slash is kept in the value, so the viewer can append a file name to
        // CfgWorkDir directly.
        base::CfgWorkDir = fx.dir.File(QStringLiteral("Pracovni/"));
        base::CfgCodePageLetter = QLatin1Char('W');
        // Runs the window without a real modal loop: show it, let pending events settle, activate
        // it, record its text, run at most one queued step against it, then close. Because
        // selections open their own window through this same hook, each nested window takes the
        // next step in the queue.
        RunViewerWindow = [this](TViewForm& form) {
            form.show();
            QCoreApplication::processEvents();
            form.Activate();
            shownTexts.push_back(form.FViewView->Text());
            if (!steps.empty()) {
                auto step = steps.front();
                steps.pop_front();
                step(form);
            }
            form.close();
            // Always 0, so the viewer sees every window as closed normally.
            return 0;
        };
    }
    void TearDown() override
    {
        RunViewerWindow = savedRun;
        RunViewerPrintDialog = savedPrint;
        // The viewer keeps its window alive between calls, so the fixture frees it here to keep
        // each test independent.
        delete ViewerForm;
        ViewerForm = nullptr;
        TFakeCupsTest::TearDown();
    }
    QString Listing(const QString& name, const QByteArray& bytes) { return fx.dir.Write(name, bytes); }
    // Sends the key straight to the text view, which is where the viewer's keyboard commands are
    // handled in these tests.
    static void Key(TViewForm& f, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(f.FViewView, Qt::Key(key), m);
    }
    // The text followed by the descriptor of one text column of 5 characters.
    static QByteArray WithOneColumnDescriptor(const QByteArray& text, int lineCount)
    {
        TRvExcelFile record;
        TRvColumnsObj columns(1);
        columns.AddColumn(QStringLiteral("A"), 5, rvcfString, 0, rvcaLeft, 0, 0, false, 0, QString(), 0);
        record.Columns = columns.Columns;
        record.LineCount = lineCount;
        record.LinesPerRecord = 1;
        // The descriptor is built for the text's size in bytes, which is the position where it
        // starts once appended to the text.
        return text + BuildListingDescriptor(record, text.size());
    }
    // Each line is "radek N konec" with CR LF, numbered from 1, so line N of the file sits at
    // zero-based line N-1 in the view.
    static QByteArray Lines(int count)
    {
        QByteArray text;
        for (int i = 1; i <= count; ++i)
            text += "radek " + QByteArray::number(i) + " konec\r\n";
        return text;
    }
};

TEST_F(ViewerTest, AListingOfAHundredThousandLinesOpensAndScrollsToItsEnd)
{
    // The file size follows from the line lengths: 14 bytes plus the digits of N, i.e. 9*15 +
    // 90*16 + 900*17 + 9000*18 + 90000*19 + 20 = 1888895, the number the title check expects.
    const QString path = Listing(QStringLiteral("velka.lst"), Lines(100000));
    steps.push_back([](TViewForm& f) {
        EXPECT_EQ(f.FViewView->LineCount(), 100000);
        EXPECT_EQ(f.StatusPanels[1]->text(), QStringLiteral("Počet vět: 100000"));
        Key(f, Qt::Key_End, Qt::ControlModifier);
        // CaretLine counts from 0, so the last of 100000 lines is 99999.
        EXPECT_EQ(f.FViewView->CaretLine(), 99999);
        EXPECT_GT(f.FViewView->FirstVisibleLine(), 99000);
        EXPECT_EQ(f.FViewView->LineString(99999), QStringLiteral("radek 100000 konec"));
        Key(f, Qt::Key_Home, Qt::ControlModifier);
        // FirstVisibleLine is expected to be 1 at the top, unlike the zero-based caret.
        EXPECT_EQ(f.FViewView->FirstVisibleLine(), 1);
        Key(f, Qt::Key_PageDown);
        EXPECT_GT(f.FViewView->FirstVisibleLine(), 1);
        // The position panel shows the first visible line and column 1, followed by the line width
        // after the slash.
        EXPECT_TRUE(f.StatusPanels[0]->text().startsWith(
            QStringLiteral(" ř: ") + QString::number(f.FViewView->FirstVisibleLine()) + QStringLiteral(" sl: 1/")));
    });
    ViewTextFile(path, QString());
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_TRUE(fx.ui.boxes.empty());
    // ViewTextFile returns only after the hook has closed the window, yet the form object still
    // exists.
    ASSERT_NE(ViewerForm, nullptr) << "the window is kept for the next call";
    EXPECT_TRUE(ViewerForm->windowTitle().endsWith(QStringLiteral(" souboru velka.lst  velikost: 1888895 bytů")))
        << ViewerForm->windowTitle();
    EXPECT_TRUE(ViewerForm->FViewView->Text().isEmpty()) << "closing empties the text";
}

TEST_F(ViewerTest, TheTextIsDecodedThroughTheCodePageOfTheData)
{
    // Kamenický "Čáp" (0x80 0xA0 p) shown as 1250
    base::CfgCodePageLetter = QLatin1Char('K');
    const QString path = Listing(QStringLiteral("k.lst"), QByteArray("\x80\xA0p\r\n", 5));
    steps.push_back([](TViewForm& f) { EXPECT_EQ(f.FViewView->LineString(0), QStringLiteral("Čáp")); });
    ViewTextFile(path, QStringLiteral("Titulek"));
    EXPECT_EQ(ViewerForm->windowTitle(), QStringLiteral("Titulek"));
    // The viewer switches the data conversion only while reading and puts the global back to 0
    // afterwards.
    EXPECT_EQ(base::DataCodePage, 0) << "the conversion is put back";

    // an empty file under a conversion: a box and no window
    shownTexts.clear();
    // The box replaces the window: shownTexts stays empty because the hook is never called.
    ViewTextFile(Listing(QStringLiteral("empty.lst"), QByteArray()), QString());
    EXPECT_TRUE(shownTexts.empty());
    ASSERT_FALSE(fx.ui.boxes.empty());
    EXPECT_TRUE(fx.ui.boxes.back().text.contains(QStringLiteral("je prázdný")));
}

TEST_F(ViewerTest, AMissingFileGivesABoxAndTheProgramGoesOn)
{
    // Nothing is written under this name, so the file does not exist.
    ViewTextFile(fx.dir.File(QStringLiteral("nic.lst")), QString());
    ASSERT_EQ(fx.ui.boxes.size(), 1u);
    EXPECT_TRUE(fx.ui.boxes[0].text.contains(QStringLiteral("nebyl nalezen")));
    EXPECT_TRUE(shownTexts.empty());
}

TEST_F(ViewerTest, SearchFindsForwardBackwardAndSaysWhenNothingIsLeft)
{
    // Zero-based lines: 0 alfa, 1 "beta Ceta", 2 gama, 3 CETA, 4 a form feed followed by 13
    // characters in all.
    const QString path = Listing(QStringLiteral("s.lst"), "alfa\r\nbeta Ceta\r\ngama\r\nCETA\r\n\fdruha strana\r\n");
    steps.push_back([this](TViewForm& f) {
        Key(f, 'F');
        EXPECT_TRUE(f.ViewFindDialog->isVisible());
        f.ViewFindDialog->SetText(QStringLiteral("ceta"));
        // Running the find dialog hides it and searches from the caret.
        f.ViewFindDialogFind();
        EXPECT_FALSE(f.ViewFindDialog->isVisible());
        EXPECT_EQ(f.FViewView->CaretLine(), 1);
        EXPECT_EQ(f.FViewView->SelectedBytes(), QByteArray("Ceta")) << "case does not matter by default";
        Key(f, 'N');
        EXPECT_EQ(f.FViewView->CaretLine(), 3);
        // A third match does not exist, so exactly one box appears and the caret stays.
        Key(f, 'N');
        ASSERT_EQ(fx.ui.boxes.size(), 1u);
        EXPECT_EQ(fx.ui.boxes[0].text, QStringLiteral("Další výskyt řetězce \"ceta\" nebyl nalezen"));
        Key(f, 'N', Qt::ShiftModifier);
        EXPECT_EQ(f.FViewView->CaretLine(), 1) << "Shift+N searches backwards";
        f.ViewFindDialog->MatchCase->setChecked(true);
        f.ViewFindDialog->SetText(QStringLiteral("Ceta"));
        f.FViewView->SetCaret(0, 0);
        // Ctrl+L repeats the search with the dialog's current text and case option.
        Key(f, 'L', Qt::ControlModifier);
        EXPECT_EQ(f.FViewView->CaretLine(), 1);
        Key(f, 'G', Qt::ControlModifier);
        EXPECT_EQ(fx.ui.boxes.size(), 2u) << "Ctrl+G is Ctrl+L, and match case skips CETA";
        f.ViewFindDialog->SetText(QStringLiteral("ceta"));
        // page search
        f.FViewView->SetCaret(0, 0);
        Key(f, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(f.FViewView->CaretLine(), 4);
        EXPECT_EQ(f.FViewView->SelectedBytes(), QByteArray("\f"));
        Key(f, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(f.FViewView->CaretLine(), f.FViewView->LineCount() - 1) << "no further page: to the end";
        EXPECT_EQ(f.FViewView->CaretColumn(), 13);
        Key(f, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(fx.ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Další stránka nebyla nalezena")));
        EXPECT_EQ(f.ViewFindDialog->Text(), QStringLiteral("ceta")) << "the page search keeps the search text";
    });
    ViewTextFile(path, QString());
    // The settings are read after ViewTextFile has returned, when the viewer has written them.
    base::TRIniFile ini(fx.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("RaViewParam-D11"), QStringLiteral("FindText"), QString()),
              "\"Ceta\"") << "always in quotes";
}

TEST_F(ViewerTest, WholeWordsAreDelimitedByAnythingButLettersAndDigits)
{
    const QString path = Listing(QStringLiteral("w.lst"), "kocicka kocka\r\nkocka-pes\r\n");
    steps.push_back([](TViewForm& f) {
        TFindOptions o;
        o.wholeWord = true;
        ASSERT_TRUE(f.FindInView(QStringLiteral("kocka"), o));
        EXPECT_EQ(f.FViewView->SelectionStart(), 8);
        ASSERT_TRUE(f.FindInView(QStringLiteral("kocka"), o));
        EXPECT_EQ(f.FViewView->CaretLine(), 1);
        // "koc" only appears inside longer words, so no whole-word match exists.
        EXPECT_FALSE(f.FindInView(QStringLiteral("koc"), o));
    });
    ViewTextFile(path, QString());
}

TEST_F(ViewerTest, FrozenColumnSumOfTheSelectedLines)
{
    // the amounts stand in columns 11 to 18
    const QByteArray text = base::ToCp1250(QString::fromUtf8("Položka    Částka\r\n"
                                                             "prodej    1 234,50\r\n"
                                                             "nákup       999,00\r\n"
                                                             "prodej        1x,5\r\n"
                                                             "prodej        10,5\r\n"))
                           + QByteArray(300, 'x') + "\r\n";
    const QString path = Listing(QStringLiteral("sum.lst"), text);
    steps.push_back([this](TViewForm& f) {
        // With no frozen column the sum key only shows a box.
        Key(f, 'V', Qt::ControlModifier);
        ASSERT_EQ(fx.ui.boxes.size(), 1u);
        EXPECT_EQ(fx.ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Není zmrazen sloupec pro součet")));
        // Scrolling to column 10 and widening a selection by 8 characters freezes columns 11 to
        // 18, the amount field.
        f.FViewView->ScrollToColumn(10);
        for (int i = 0; i < 8; ++i)
            Key(f, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(f.FirstFrozenColumn, 11);
        EXPECT_EQ(f.FrozenColumns, 8);
        f.FViewView->ScrollToColumn(0);
        // Prompt answers are consumed in order; the first sets a blank as the thousands separator.
        fx.ui.promptAnswers.push_back({platform::IdOk, QStringLiteral(" ")});
        Key(f, 'V', Qt::ControlModifier | Qt::ShiftModifier);
        // The blank separator lets "1 234,50" be read as 1234.50 in the sum.
        EXPECT_EQ(f.ThousandsSeparator, QStringLiteral(" "));
        fx.ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("PRODEJ")});
        // Ctrl+V selects the lines containing PRODEJ and opens a nested window, which takes the
        // second queued step.
        Key(f, 'V', Qt::ControlModifier);
    });
    steps.push_back([](TViewForm& f) {
        // NestingLevel counts from 0 in the first window, while the title shows the nesting as 2
        // in the second.
        EXPECT_EQ(f.NestingLevel, 1);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Vybrané věty s řetězcem: \"PRODEJ\".   Vyhledáno od věty: 1.   "
                                                  "Vnoření: 2"));
    });
    ViewTextFile(path, QString());
    // One text for the main window and one for the selection window.
    ASSERT_EQ(shownTexts.size(), 2u);
    // "1x,5" is no number; 1234.50 + 10.5 with two decimals, ending one
    // character after the column (column 19)
    const QByteArray expected = base::ToCp1250(QString::fromUtf8(
        "prodej    1 234,50\r\n"
        "prodej        1x,5\r\n"
        "prodej        10,5\r\n"
        "            1245.00 <<< - součet za sloupec. Oddělovač tisíců - \" \"\r\n"));
    EXPECT_EQ(shownTexts[1], expected);
    // The selection's temporary file in the work folder is deleted once its window closes.
    EXPECT_TRUE(QDir(base::CfgWorkDir).entryList(QDir::Files).isEmpty()) << "the selection's file is gone";
    base::TRIniFile ini(fx.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("RaViewParam-D11"), QStringLiteral("Foddtis"), QString()),
              "\" \"") << "a blank is stored in quotes";
    // Clearing the field first proves that LoadSettings reads the stored quoted blank back rather
    // than keeping the old value.
    ViewerForm->ThousandsSeparator.clear();
    ViewerForm->LoadSettings();
    EXPECT_EQ(ViewerForm->ThousandsSeparator, " ") << "and read back as a blank";
}

TEST_F(ViewerTest, ASelectionThatFindsNothingSaysSoAndLeavesNoFile)
{
    const QString path = Listing(QStringLiteral("n.lst"), "jedna\r\ndva\r\n");
    steps.push_back([this](TViewForm& f) {
        // The prompt asks for the text to select; "tri" does not occur in the listing.
        fx.ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("tri")});
        Key(f, 'V');
    });
    ViewTextFile(path, QString());
    // No nested window opens when nothing is found.
    EXPECT_EQ(shownTexts.size(), 1u);
    ASSERT_EQ(fx.ui.boxes.size(), 1u);
    EXPECT_EQ(fx.ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Nenalezen žádný výskyt řetězce")));
    EXPECT_TRUE(QDir(base::CfgWorkDir).entryList(QDir::Files).isEmpty());
    // Neither the work folder nor the current folder keeps a temporary file after an empty
    // selection.
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(ViewerTest, ExportOfAListingWithADescriptorGivesExactlyItsText)
{
    const QByteArray text = "jedna\r\ndva\r\ntri\r\n";
    const QString path = Listing(QStringLiteral("d.lst"), WithOneColumnDescriptor(text, 3));
    const QString target = fx.dir.File(QStringLiteral("Sestavy/vystup.txt"));
    // The first dialog answer names a file that already exists, the second a new file, so the
    // export must refuse the first and ask again.
    const QString taken = fx.dir.Write(QStringLiteral("Sestavy/obsazeny.txt"), "puvodni");
    fx.dialogAnswers = {taken, target};
    steps.push_back([](TViewForm& f) {
        EXPECT_TRUE(f.HasExportRecord);
        // The descriptor after the text is read as the export record and is not shown as lines.
        EXPECT_EQ(f.FViewView->LineCount(), 3) << "the descriptor is not shown";
        Key(f, 'E');
    });
    ViewTextFile(path, QString());
    // Only the three text lines are written, not the descriptor bytes.
    EXPECT_EQ(fx.dir.Read(QStringLiteral("Sestavy/vystup.txt")), text);
    EXPECT_EQ(fx.dir.Read(QStringLiteral("Sestavy/obsazeny.txt")), QByteArray("puvodni")) << "never overwritten";
    ASSERT_EQ(fx.dialogs.size(), 2u);
    // The second dialog starts from the rejected name.
    EXPECT_EQ(fx.dialogs[1].start, taken) << "the dialog runs again on the existing file";
    ASSERT_EQ(fx.ui.boxes.size(), 2u);
    EXPECT_EQ(fx.ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Soubor ") + taken + QStringLiteral(" již existuje")));
    EXPECT_EQ(fx.ui.boxes[1].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Export do souboru ") + target + QStringLiteral(" ukončen")));
    base::TRIniFile ini(fx.SettingsFile());
    // The chosen export path is remembered in the settings.
    EXPECT_EQ(ini.ReadString(QStringLiteral("RaViewParam-D11"), QStringLiteral("FExpPath"), QString()), target);
}

TEST_F(ViewerTest, AFailedExportLeavesNoFileAndSaysWhy)
{
    const QString path = Listing(QStringLiteral("f.lst"), Lines(10));
    // The folder does not exist, so writing the target fails.
    const QString target = fx.dir.File(QStringLiteral("nenifolder/vystup.txt"));
    fx.dialogAnswers = {target};
    steps.push_back([](TViewForm& f) { Key(f, 'E'); });
    ViewTextFile(path, QString());
    ASSERT_EQ(fx.ui.boxes.size(), 1u);
    EXPECT_EQ(fx.ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Soubor ") + target + QStringLiteral(" nelze zapsat")));
    EXPECT_TRUE(fx.ui.boxes[0].text.size() > 0);
    // A failed write leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ViewerTest, ExportConvertsBackToTheCodePageChosenForIt)
{
    // viewed as Kamenický, exported with conversion 7 (1250 to Kamenický)
    base::CfgCodePageLetter = QLatin1Char('K');
    const QByteArray kamenicky("\x80\xA0p\r\n", 5);
    const QString path = Listing(QStringLiteral("k.lst"), kamenicky);
    const QString target = fx.dir.File(QStringLiteral("Sestavy/k.txt"));
    fx.dialogAnswers = {target};
    steps.push_back([](TViewForm& f) {
        // The conversion is set on the form directly, skipping the Ctrl+Shift+E prompt.
        f.ExportConversion = 7;
        Key(f, 'E');
    });
    ViewTextFile(path, QString());
    // Viewing with K and exporting with conversion 7 must give back the original bytes exactly.
    EXPECT_EQ(fx.dir.Read(QStringLiteral("Sestavy/k.txt")), kamenicky);
}

TEST_F(ViewerTest, ExportIntoTheEditorOverwritesTheWorkFileAndOpensIt)
{
    const QString path = Listing(QStringLiteral("e.lst"), Lines(3));
    // The old content is longer than the new text, so the check also proves the file is truncated
    // and not just overwritten from the start.
    const QString work = fx.dir.Write(QStringLiteral("Pracovni/ExpWord.txt"), "stary obsah, delsi nez novy text");
    steps.push_back([](TViewForm& f) { f.ExpEditButton->click(); });
    ViewTextFile(path, QString());
    // The editor export always uses ExpWord.txt in the work folder, with no file dialog.
    EXPECT_EQ(fx.dir.Read(QStringLiteral("Pracovni/ExpWord.txt")), Lines(3));
    ASSERT_TRUE(fx.ToolsEnded());
    EXPECT_EQ(fx.Calls(QStringLiteral("xdg-open")), 1);
    // the editor gets a copy of the file judged, never the name in the shared work folder
    const QStringList opened = fx.Arguments(QStringLiteral("xdg-open"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(fx.IsCopyOf(opened.at(0), work)) << opened.at(0).toStdString();
    EXPECT_TRUE(fx.ui.boxes.empty()) << "no box after the editor export";
}

TEST_F(ViewerTest, AnEmptiedThousandsSeparatorIsStoredAsTwoQuotes)
{
    const QString path = Listing(QStringLiteral("t.lst"), Lines(3));
    steps.push_back([this](TViewForm& f) {
        f.ThousandsSeparator = QStringLiteral(".");
        // An empty answer with OK clears the separator, which is different from cancelling.
        fx.ui.promptAnswers.push_back({platform::IdOk, QString()});
        Key(f, 'V', Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(f.ThousandsSeparator.isEmpty());
        f.ThousandsSeparator = QStringLiteral(".");
        f.LoadSettings();
        EXPECT_TRUE(f.ThousandsSeparator.isEmpty()) << "read back as no separator";
        // No answer is queued for this prompt, so it counts as cancelled and the stored value
        // stays.
        Key(f, 'V', Qt::ControlModifier | Qt::ShiftModifier); // cancelled: nothing changes
    });
    ViewTextFile(path, QString());
    base::TRIniFile ini(fx.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("RaViewParam-D11"), QStringLiteral("Foddtis"), QString()),
              "\"\"");
}

TEST_F(ViewerTest, ClipboardGetsTheTextWithoutTrailingBlanks)
{
    // The last line has trailing blanks and an empty line follows it; both are dropped from the
    // clipboard text.
    const QString path = Listing(QStringLiteral("c.lst"), base::ToCp1250(QStringLiteral("Čáp\r\nkonec   \r\n\r\n")));
    steps.push_back([](TViewForm& f) { Key(f, 'C', Qt::ControlModifier); });
    ViewTextFile(path, QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Čáp\r\nkonec"));
}

TEST_F(ViewerTest, TheSpreadsheetButtonTellsThatTheFormatIsNotReady)
{
    const QString path = Listing(QStringLiteral("x.lst"), Lines(3));
    steps.push_back([](TViewForm& f) {
        // The button stays visible even though the spreadsheet switch is off.
        EXPECT_FALSE(f.ExcelButton->isHidden()) << "visible while the switch is off";
        EXPECT_TRUE(f.DosViewButton->isHidden()) << "no external viewer here";
        Key(f, 'E', Qt::ControlModifier); // nothing: the switch is off
        // Clicking the button while the switch is off only shows a box about the format.
        f.ExcelButton->click();
    });
    ViewTextFile(path, QString());
    ASSERT_EQ(fx.ui.boxes.size(), 1u);
    EXPECT_EQ(fx.ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Export dat do XLSX souboru pro Microsoft Excel")));
}

TEST_F(ViewerTest, TheSpreadsheetWriterGetsTheShownLinesAndTheRecord)
{
    SpreadsheetExportEnabled = true;
    const QByteArray text = "jedna\r\ndva\r\n";
    const QString path = Listing(QStringLiteral("d.lst"), WithOneColumnDescriptor(text, 2));
    QStringList got;
    int columnCount = 0;
    // The writer hook is restored when the test ends, since it is replaced for the whole process.
    TRestore<TViewerSpreadsheetExport> writer{RvExportViewerListing};
    // The fake writer keeps what the viewer passes: the lines as shown and the record read from
    // the descriptor.
    RvExportViewerListing = [&](const QString&, const QStringList& lines, const TRvExcelFile& r) {
        got = lines;
        columnCount = int(r.Columns.size());
    };
    steps.push_back([](TViewForm& f) { Key(f, 'E', Qt::ControlModifier); });
    ViewTextFile(path, QString());
    EXPECT_EQ(got, (QStringList{QStringLiteral("jedna"), QStringLiteral("dva")}));
    EXPECT_EQ(columnCount, 1);
}

TEST_F(ViewerTest, TheSelectionOfACapturedListingCarriesItsOwnDescriptor)
{
    SpreadsheetExportEnabled = true;
    TRvExcelFile record;
    TRvColumnsObj columns(1);
    columns.AddColumn(QStringLiteral("A"), 5, rvcfString, 0, rvcaLeft, 0, 0, false, 0, QString(), 0);
    record.Columns = columns.Columns;
    record.LineCount = 3;
    record.LinesPerRecord = 1;
    SetExportLineFlag(record.Rows, 2, true);
    SetExportLineFlag(record.Rows, 3, true);
    const QByteArray text = "hlava\r\nprodej 1\r\nnakup 2\r\n";
    const QString path = Listing(QStringLiteral("d.lst"), text + BuildListingDescriptor(record, text.size()));
    steps.push_back([this](TViewForm& f) {
        fx.ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("prodej")});
        // Selecting "prodej" keeps only the second line of the listing.
        Key(f, 'V');
    });
    steps.push_back([](TViewForm& f) {
        EXPECT_TRUE(f.HasExportRecord);
        // The nested window gets its own record: one line, with its first row marked as an export
        // line because the kept line was marked.
        EXPECT_EQ(f.ExportRecord.LineCount, 1);
        EXPECT_TRUE(IsExportLine(f.ExportRecord.Rows, 1));
    });
    ViewTextFile(path, QString());
    ASSERT_EQ(shownTexts.size(), 2u);
    EXPECT_EQ(shownTexts[1], QByteArray("prodej 1\r\n"));
}

TEST_F(ViewerTest, FrozenRowsPointerAndFontKeys)
{
    const QString path = Listing(QStringLiteral("z.lst"), Lines(200));
    steps.push_back([](TViewForm& f) {
        Key(f, Qt::Key_PageDown, Qt::ShiftModifier);
        Key(f, Qt::Key_PageDown, Qt::ShiftModifier);
        EXPECT_EQ(f.FrozenRows, 2);
        EXPECT_EQ(f.FirstFrozenLine, 1);
        Key(f, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+PgDn moves the frozen rows down by one line height in pixels.
        EXPECT_EQ(f.TopSqeezOffset, f.FViewView->LineHeight()) << "the frozen rows move down a line";
        // Two Shift+PgUp undo the two frozen rows, and the first frozen line goes back to 0 when
        // none are left.
        Key(f, Qt::Key_PageUp, Qt::ShiftModifier);
        Key(f, Qt::Key_PageUp, Qt::ShiftModifier);
        EXPECT_EQ(f.FrozenRows, 0);
        EXPECT_EQ(f.FirstFrozenLine, 0);
        // Alt+U turns the pointer on; Shift+Down then moves it one line at a time.
        Key(f, Qt::Key_U, Qt::AltModifier);
        EXPECT_EQ(f.PointerLines, 1);
        Key(f, Qt::Key_Down, Qt::ShiftModifier);
        Key(f, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(f.PointerLine, 2);
        // 20 is the largest size F6 reaches, so F6 leaves the font as it is.
        f.FontSize->setCurrentText(QStringLiteral("20"));
        const int size = f.TextFont().pointSize();
        Key(f, Qt::Key_F6);
        EXPECT_EQ(f.TextFont().pointSize(), size) << "bigger than 20 does nothing";
        // A typed size outside the list is ignored.
        f.FontSize->setCurrentText(QStringLiteral("25"));
        EXPECT_EQ(f.TextFont().pointSize(), size) << "typed 25 changes nothing";
        Key(f, Qt::Key_F5);
        EXPECT_LT(f.TextFont().pointSize(), size);
        Key(f, Qt::Key_B, Qt::ControlModifier);
        EXPECT_TRUE(f.TextFont().bold());
        EXPECT_TRUE(f.BoldButton->isChecked());
        Key(f, Qt::Key_U, Qt::ControlModifier);
        EXPECT_TRUE(f.TextFont().underline());
        Key(f, Qt::Key_U, Qt::ControlModifier);
        EXPECT_FALSE(f.TextFont().underline());
        // Word wrap disables the spreadsheet export, and the second trigger turns wrap off again
        // before the window closes.
        f.MenuWrap->trigger();
        EXPECT_TRUE(f.FViewView->WordWrap());
        EXPECT_FALSE(f.ExcelButton->isEnabled()) << "no spreadsheet export of wrapped lines";
        f.MenuWrap->trigger();
    });
    ViewTextFile(path, QString());
    base::TRIniFile ini(fx.SettingsFile());
    // With bold on and underline toggled back off, the stored style mask is expected to be 1.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("RaViewParam-D11"), QStringLiteral("FontStylesMask"), -1), 1)
        << "the font is written at close";
}

// Sends a left-button press, a move with the button held and a release to the viewport. sendEvent
// delivers each event at once, so the effect can be checked as soon as Drag returns.
void Drag(QWidget* viewport, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
}

TEST_F(ViewerTest, TheOverlaysAreDraggedWithTheMouse)
{
    const QString path = Listing(QStringLiteral("m.lst"), Lines(200));
    steps.push_back([](TViewForm& f) {
        const int lh = f.FViewView->LineHeight();
        const int cw = f.FViewView->CharWidth();
        QWidget* vp = f.FViewView->viewport();
        // One frozen row and two frozen columns give the overlays that the drags below move.
        Key(f, Qt::Key_PageDown, Qt::ShiftModifier);
        Key(f, Qt::Key_Right, Qt::ShiftModifier);
        Key(f, Qt::Key_Right, Qt::ShiftModifier);
        // Grabbing the frozen rows at the top edge and dragging down by 3 line heights moves them
        // by exactly that many pixels.
        Drag(vp, QPoint(200, 2), QPoint(200, 2 + 3 * lh));
        EXPECT_EQ(f.TopSqeezOffset, 3 * lh) << "the rows go down by the mouse's distance";
        // Dragging above the top clamps the offset to 0.
        Drag(vp, QPoint(200, 3 * lh + 2), QPoint(200, -50));
        EXPECT_EQ(f.TopSqeezOffset, 0) << "never above the home position";
        // A press inside the frozen columns, below the frozen rows, moves only the columns
        // sideways, here by 5 character widths.
        Drag(vp, QPoint(cw, 10 * lh), QPoint(cw + 5 * cw, 10 * lh));
        EXPECT_EQ(f.LeftSqeezOffset, 5 * cw);
        EXPECT_EQ(f.TopSqeezOffset, 0);
        // A press where the frozen rows and columns meet moves both by the mouse's distance: 7
        // pixels across and 9 down.
        Drag(vp, QPoint(6 * cw, 2), QPoint(6 * cw + 7, 2 + 9));
        EXPECT_EQ(f.LeftSqeezOffset, 5 * cw + 7) << "the corner moves both";
        EXPECT_EQ(f.TopSqeezOffset, 9);
        Key(f, Qt::Key_U, Qt::AltModifier);
        // The pointer is dragged 4.5 line heights and snaps down to 4 whole lines.
        Drag(vp, QPoint(300, 1), QPoint(300, 1 + 4 * lh + lh / 2));
        EXPECT_EQ(f.FescueTop, 4 * lh) << "the pointer moves in whole lines";
        EXPECT_EQ(f.PointerLine, 4);
        f.FViewView->Select(f.FViewView->LineStart(10), 5);
        EXPECT_EQ(f.PointerLine, 10) << "the pointer follows a selection";
    });
    ViewTextFile(path, QString());
}

// ---- printing ----

class ViewerPrintTest : public ViewerTest
{
protected:
    // Adds a text printer: port LPT1 is mapped to the file lp0, so everything sent to the printer
    // can be read back from that file.
    void SetUp() override
    {
        ViewerTest::SetUp();
        base::PrinterPortName = QStringLiteral("LPT1");
        // Any other port name maps to an empty path, which makes it unmapped.
        base::SetPortDevicePathHook([this](const QString& p) {
            return p == QLatin1String("LPT1") ? fx.dir.File(QStringLiteral("lp0")) : QString();
        });
        // The port file starts empty, so a test reads only what this print wrote.
        fx.dir.Write(QStringLiteral("lp0"), QByteArray());
        // The global printer sequences are saved and cleared, then two are set to visible markers:
        // index 8 is what the page end writes, as the form feed tests expect.
        std::copy(std::begin(base::PrinterSequence), std::end(base::PrinterSequence), std::begin(savedSequences));
        for (QByteArray& s : base::PrinterSequence)
            s.clear();
        base::PrinterSequence[1] = "<17on>"; // a text printer whose settings are read
        base::PrinterSequence[8] = "<FF>";
        // The escapes are reloaded from the sequences just set, and the print mode settings start
        // fresh for each test.
        report::LoadPrinterEscapes();
        report::PrintModeSettings() = report::TPrintModeSettings();
    }
    void TearDown() override
    {
        // Undoing SetUp in reverse: the port hook, the original sequences and escapes, the print
        // mode and the print form, then the base fixture.
        base::SetPortDevicePathHook({});
        std::copy(std::begin(savedSequences), std::end(savedSequences), std::begin(base::PrinterSequence));
        report::LoadPrinterEscapes();
        report::PrintModeSettings() = report::TPrintModeSettings();
        report::FreeViewPrintForm();
        ViewerTest::TearDown();
    }
    // The print dialog answers with text mode and the given range.
    void Answer(std::function<void(report::TViewPrForm&)> choose)
    {
        // Accepts the dialog in text mode with the first pitch and the page option off; the test's
        // lambda then sets the range and other options.
        RunViewerPrintDialog = [choose](report::TViewPrForm& d) {
            d.RRadioTypText->setChecked(true);
            d.RRadioCpi0->setChecked(true);
            d.RCheckPrPag->setChecked(false);
            choose(d);
            return int(QDialog::Accepted);
        };
    }
    // Holds the ten global printer sequences while the test replaces them.
    QByteArray savedSequences[10];
};

TEST_F(ViewerPrintTest, TenLinesFromTheScreenGoToTheTextPrinter)
{
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), Lines(300));
    Answer([](report::TViewPrForm& d) {
        d.RCheckEndFil->setChecked(false);
        d.RaEditPages->SetText(QStringLiteral("0"));
        d.RaEditLines->SetText(QStringLiteral("10"));
        d.RRadioBegScreen->setChecked(true);
    });
    steps.push_back([](TViewForm& f) {
        f.FViewView->ScrollToLine(99);
        Key(f, 'P');
    });
    ViewTextFile(path, QString());
    // Every text print in these tests starts with a carriage return before the first line.
    QByteArray expected = "\r";
    for (int i = 100; i <= 109; ++i)
        expected += "radek " + QByteArray::number(i) + " konec\r\n";
    EXPECT_EQ(fx.dir.Read(QStringLiteral("lp0")), expected);
    ASSERT_FALSE(fx.ui.boxes.empty());
    EXPECT_EQ(fx.ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0), (QStringLiteral("Sestava byla vytištěna na tiskárnu")));
    EXPECT_EQ(base::PrinterCodePage, 0) << "the conversion is put back";
}

TEST_F(ViewerPrintTest, TheFrozenRowsComeFirstThenTheLinesFromThePointer)
{
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), Lines(200));
    Answer([](report::TViewPrForm& d) {
        EXPECT_TRUE(d.RCheckTSqeez->isEnabled());
        d.RCheckTSqeez->setChecked(true);
        d.RCheckEndFil->setChecked(false);
        d.RaEditPages->SetText(QStringLiteral("0"));
        d.RaEditLines->SetText(QStringLiteral("2"));
        d.RRadioBegFescue->setChecked(true);
    });
    steps.push_back([](TViewForm& f) {
        Key(f, Qt::Key_PageDown, Qt::ShiftModifier);
        Key(f, Qt::Key_PageDown, Qt::ShiftModifier);
        f.FViewView->ScrollToLine(19);
        Key(f, Qt::Key_Down, Qt::ShiftModifier); // the pointer comes on
        for (int i = 0; i < 3; ++i)
            Key(f, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(f.PointerLine, 22);
        Key(f, 'P');
    });
    ViewTextFile(path, QString());
    EXPECT_EQ(fx.dir.Read(QStringLiteral("lp0")),
              QByteArray("\rradek 1 konec\r\nradek 2 konec\r\nradek 23 konec\r\nradek 24 konec\r\n"));
}

TEST_F(ViewerPrintTest, FormFeedsPageTheListingAndLimitThePages)
{
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), "a\r\nb\r\n\fc\r\nd\r\n\fe\r\n");
    Answer([](report::TViewPrForm& d) {
        // The listing contains form feeds, so the lines-per-page field is hidden.
        EXPECT_TRUE(d.RaEditPagLin->isHidden()) << "a listing with form feeds has no lines per page";
        d.RCheckEndFil->setChecked(false);
        // A limit of 2 pages stops before the third page, "e"; the form feed between pages is
        // written as the page end marker.
        d.RaEditPages->SetText(QStringLiteral("2"));
        d.RRadioBegFil->setChecked(true);
    });
    steps.push_back([](TViewForm& f) { Key(f, 'P'); });
    ViewTextFile(path, QString());
    EXPECT_EQ(fx.dir.Read(QStringLiteral("lp0")), QByteArray("\ra\r\nb\r\n<FF>c\r\nd\r\n"));
}

TEST_F(ViewerPrintTest, NothingPrintedIsNotCalledAPrintedListing)
{
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), Lines(5));
    Answer([](report::TViewPrForm& d) {
        d.RCheckEndFil->setChecked(false);
        // Zero pages and zero lines print nothing, and the success box must not be shown.
        d.RaEditPages->SetText(QStringLiteral("0"));
        d.RaEditLines->SetText(QStringLiteral("0"));
    });
    steps.push_back([](TViewForm& f) { Key(f, 'P'); });
    ViewTextFile(path, QString());
    ASSERT_FALSE(fx.ui.boxes.empty());
    EXPECT_NE(fx.ui.boxes.back().text, QStringLiteral("Sestava byla vytištěna na tiskárnu"));
}

TEST_F(ViewerPrintTest, AnUnmappedPortIsReportedAndNothingIsPrinted)
{
    Install({});
    // LPT7 is not mapped by the port hook, so the printer cannot be opened.
    base::PrinterPortName = QStringLiteral("LPT7");
    const QString path = Listing(QStringLiteral("p.lst"), Lines(5));
    Answer([](report::TViewPrForm&) {});
    steps.push_back([](TViewForm& f) { Key(f, 'P'); });
    ViewTextFile(path, QString());
    ASSERT_FALSE(fx.ui.boxes.empty());
    EXPECT_TRUE(fx.ui.boxes.back().caption.contains(QStringLiteral("Nelze otevřít tiskárnu LPT7"))
                || fx.ui.boxes.back().text.contains(QStringLiteral("Nelze otevřít tiskárnu LPT7")));
}

TEST_F(ViewerPrintTest, AFailingPortAsksOnceThenSaysWhy)
{
    Install({});
    // Every port maps to /dev/full, where writes fail, so printing always hits a write error.
    base::SetPortDevicePathHook([](const QString&) { return QStringLiteral("/dev/full"); });
    const QString path = Listing(QStringLiteral("p.lst"), Lines(5));
    Answer([](report::TViewPrForm& d) { d.RCheckEndFil->setChecked(true); });
    steps.push_back([this](TViewForm& f) {
        // The answer list feeds the error box; 3 stops the print there.
        fx.ui.answers = {3}; // Abort
        Key(f, 'P');
        ASSERT_EQ(fx.ui.boxes.size(), 1u);
        EXPECT_EQ(fx.ui.boxes[0].caption, "Chyba při zápisu na \"LPT1\"");
        fx.ui.answers = {5}; // Ignore: the print goes on and fails at the next write
        Key(f, 'P');
    });
    ViewTextFile(path, QString());
    // One box from the first print, then two from the second: the write error question and the
    // final failure message.
    ASSERT_EQ(fx.ui.boxes.size(), 3u);
    EXPECT_EQ(fx.ui.boxes[2].text.section(QLatin1Char('\n'), 0, 0), "Chyba při tisku na \"LPT1\"");
    // The printer code page is put back to 0 even after a failed print.
    EXPECT_EQ(base::PrinterCodePage, 0) << "the print globals are put back";
}

TEST_F(ViewerPrintTest, PageEjectSendsThePageEnd)
{
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), Lines(5));
    steps.push_back([](TViewForm& f) {
        // O sends the page end to the printer and hides the sheet indicator.
        Key(f, 'O');
        EXPECT_TRUE(f.SlidePage->isHidden()) << "the sheet has slid away";
    });
    ViewTextFile(path, QString());
    // Only the page end marker, sequence 8, reaches the port.
    EXPECT_EQ(fx.dir.Read(QStringLiteral("lp0")), QByteArray("<FF>"));
}

// With the code-page tables an installation ships, the conversion group of
// the print dialog is open, and a printer on a serial line gets the Czech
// letters of the listing in its own code page.
TEST_F(ViewerPrintTest, TextPrintersGetTheCzechLettersInTheirCodePage)
{
    testing_support::TPty line;
    // The test needs a pseudo terminal to play the serial line and is skipped where none can be
    // opened.
    if (!line.Ok())
        GTEST_SKIP() << "no pseudo terminal";
    // The conversion table is copied from the installation's data folder into the test folder and
    // reloaded, so the print dialog finds the code pages.
    QFile shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/../data/racnv.fnt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << "the installation's conversion table";
    fx.dir.Write(QStringLiteral("racnv.fnt"), shipped.readAll());
    base::ResetConversionTable();
    // The port map file sends COM1 to the pseudo terminal's device.
    fx.dir.Write(QStringLiteral("ports.ini"), "COM1=" + line.Device().toUtf8() + "\n");
    platform::SetPortMapFile(fx.dir.File(QStringLiteral("ports.ini")));
    report::InstallPortDriver(); // a serial line set up as the program sets it up
    base::PrinterPortName = QStringLiteral("COM1");
    Install({});
    const QString path = Listing(QStringLiteral("p.lst"), base::ToCp1250(QStringLiteral("Žluťoučký kůň\r\n")));

    const struct {
        const char* printer;
        bool latin2;
        QByteArray bytes; // "Žluťoučký kůň" between the line's CR and CR LF
    } rows[] = {
        {"Latin 2 (852)", true, "0d a6 6c 75 9c 6f 75 9f 6b ec 20 6b 85 e5 0d 0a"},
        {"Kamenický", false, "0d 92 6c 75 9f 6f 75 87 6b 98 20 6b 96 a4 0d 0a"},
    };
    // Each row prints the same listing with a different printer code page and compares the bytes
    // that arrive on the line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.printer);
        bool conversionsOpen = false;
        // UpdateControls runs first, so the check reads the conversion group's enabled state as
        // the dialog sets it.
        Answer([&](report::TViewPrForm& d) {
            d.UpdateControls();
            conversionsOpen = d.RGroupConv->isEnabled();
            (row.latin2 ? d.RRadioLatin2 : d.RRadioKamen)->setChecked(true);
            d.RCheckEndFil->setChecked(true);
            d.RRadioBegFil->setChecked(true);
        });
        steps.push_back([](TViewForm& f) { Key(f, 'P'); });
        ViewTextFile(path, QString());
        EXPECT_TRUE(conversionsOpen);
        // The bytes are compared as hex, separated by spaces, in the same form as the table.
        EXPECT_EQ(line.ReadArrived().toHex(' '), row.bytes);
    }

    // Puts back the port hooks, the LPT services, the port map and the conversion table that this
    // test changed.
    base::SetOpenPrinterPortHook({});
    base::SetPortQueueOpenHook({});
    base::SetLptServices({});
    platform::SetPortMapFile(QString());
    base::ResetConversionTable();
}

// A listing printed on the printer's page to a queue whose server refuses
// the job: the failure is told with the server's reason, never that the
// listing was printed.
TEST_F(ViewerPrintTest, AListingTheServerRefusesIsToldAsAFailure)
{
    testing_support::TPrivateCupsServer server;
    // A private print server is started whose queues refuse jobs, and the test stops with the
    // server's error if it cannot start.
    ASSERT_TRUE(testing_support::StartPrivateCups(server, [](testing_support::TPrivateCupsServer& s) {
        return s.AddRefusingQueues(QStringLiteral("Test Laser"));
    })) << server.Error();
    // Selects the printer named "Cizi" among the server's printers.
    report::Printer().SetPrinterIndex(report::Printer().Printers().indexOf(QStringLiteral("Cizi")));
    const QString path = Listing(QStringLiteral("p.lst"), Lines(5));
    Answer([](report::TViewPrForm& d) {
        // Graphic mode sends the listing to the print queue rather than to a text port.
        d.RRadioTypGraf->setChecked(true);
        d.RCheckEndFil->setChecked(true);
    });
    steps.push_back([](TViewForm& f) { Key(f, 'P'); });
    ViewTextFile(path, QString());
    ASSERT_FALSE(fx.ui.boxes.empty());
    EXPECT_TRUE(fx.ui.boxes.back().text.contains(QStringLiteral("tiskárna tomuto uživateli nedovoluje tisknout")))
        << fx.ui.boxes.back().text;
    // No box may claim that the listing was printed.
    for (const auto& box : fx.ui.boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("Sestava byla vytištěna"))) << box.text;
    // After waiting for the server's jobs, the refusing queue must hold none.
    ASSERT_TRUE(server.WaitForJobs());
    EXPECT_TRUE(server.Jobs(QStringLiteral("Cizi")).isEmpty());
}

TEST_F(ViewerPrintTest, PdfOutputHoldsTheText)
{
    Install({});
    // PDF output depends on the Ghostscript library being present.
    if (!report::PdfOutputAvailable())
        GTEST_SKIP() << "PDF output needs the Ghostscript library";
    testing_support::TFakeExportHooks hooks;
    const QString pdf = fx.dir.File(QStringLiteral("Sestavy/vystup.pdf"));
    // The fake export hooks supply this PDF path as the chosen file name.
    hooks.fileNames.push_back(pdf);
    const QString path = Listing(QStringLiteral("p.lst"), "Prvni radek\r\nDruhy radek\r\n");
    // The dialog is replaced directly instead of through Answer, since Answer would choose text
    // mode.
    RunViewerPrintDialog = [](report::TViewPrForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Export z prohlížečky do PDF souboru"));
        d.RCheckEndFil->setChecked(true);
        d.RRadioBegFil->setChecked(true);
        return int(QDialog::Accepted);
    };
    steps.push_back([](TViewForm& f) { Key(f, 'P', Qt::ControlModifier); });
    ViewTextFile(path, QString());
    // On failure the message shows the first line of the last box.
    ASSERT_TRUE(QFile::exists(pdf)) << (fx.ui.boxes.empty() ? QString() : fx.ui.boxes.back().text.section(QLatin1Char('\n'), 0, 0));
    QProcess tool;
    // pdftotext writes the PDF's text to standard output, with 20 seconds allowed to finish.
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Prvni radek"))) << text;
    EXPECT_TRUE(text.contains(QStringLiteral("Druhy radek")));
    // The hooks record one offer of the PDF export, tagged with the viewer's form name, and one
    // question for a PDF file.
    ASSERT_EQ(hooks.offered.size(), 1u);
    EXPECT_EQ(hooks.offered[0].tag, QStringLiteral("frmUView"));
    ASSERT_EQ(hooks.asked.size(), 1u);
    EXPECT_EQ(hooks.asked[0].ext, QStringLiteral("PDF"));
}

} // namespace

namespace {

// What a quick-help window showed: its caption and its lines.
struct TShownHelp {
    bool shown = false;
    QString caption;
    QStringList lines;
};

// Blanks are removed only at the end of the line; leading blanks are kept, since the help lines
// are compared with their indentation.
QString WithoutTrailingBlanks(QString line)
{
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// Closes the quick-help window that the next step opens, keeping what it showed.
void TakeQuickHelp(TShownHelp& help)
{
    // The callback runs on the next modal window; it fails if that window is not a quick-help
    // form.
    testing_support::OnModal([&help](QWidget* dialog) {
        auto* form = qobject_cast<ui::TFormQHelp*>(dialog);
        ASSERT_NE(form, nullptr);
        help.shown = true;
        help.caption = form->windowTitle();
        // The memo text is split on line feeds, and each line loses its trailing blanks before it
        // is stored.
        for (QString line : form->RMemoQHelp->toPlainText().split(QLatin1Char('\n')))
            help.lines << WithoutTrailingBlanks(line);
        // Esc must close the window; if it stays open, the test fails and closes it so that the
        // step can return.
        QTest::keyClick(form, Qt::Key_Escape);
        if (form->isVisible()) {
            ADD_FAILURE() << "Esc leaves the help window open";
            form->close();
        }
    });
}

} // namespace

TEST_F(ViewerTest, TheFontDialogAppliesAtOnceAndOnOk)
{
    const QString path = Listing(QStringLiteral("f.lst"), Lines(3));
    int sizeOnApply = 0, sizeAfter = 0;
    bool fixedOnly = false;
    steps.push_back([&](TViewForm& f) {
        // Finds the menu item by its text among all actions under the view menu.
        QAction* item = nullptr;
        for (QAction* a : f.ViewMenu->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Nastavit"))
                item = a;
        ASSERT_NE(item, nullptr);
        // The font dialog is handled while it is modal: the size is set to 14 and Apply pressed,
        // then 18 is accepted.
        testing_support::OnModal([&](QWidget* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            ASSERT_NE(fonts, nullptr);
            fixedOnly = fonts->testOption(QFontDialog::MonospacedFonts);
            QFont font = fonts->currentFont();
            font.setPointSize(14);
            fonts->setCurrentFont(font);
            // Finds Qt's Apply button by its object name.
            auto* apply = fonts->findChild<QPushButton*>(QStringLiteral("ApplyButton"));
            ASSERT_NE(apply, nullptr);
            apply->click();
            // Read while the dialog is still open, to show that Apply alone changes the font.
            sizeOnApply = f.TextFont().pointSize();
            font.setPointSize(18);
            fonts->setCurrentFont(font);
            fonts->accept();
        });
        item->trigger();
        // Read after the dialog has returned, to show that OK applies the accepted font.
        sizeAfter = f.TextFont().pointSize();
    });
    ViewTextFile(path, QString());
    EXPECT_TRUE(fixedOnly) << "fixed-pitch fonts only";
    EXPECT_EQ(sizeOnApply, 14) << "Apply puts the font on the text while the dialog is open";
    EXPECT_EQ(sizeAfter, 18);
    base::TRIniFile ini(fx.SettingsFile());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("RaViewParam-D11"), QStringLiteral("FontSize"), 0), 18)
        << "the font is kept when the window closes";
}

TEST_F(ViewerTest, F1ShowsTheKeyHelpWithTheLinesOfWhatIsOffered)
{
    // The spreadsheet line only when the switch is on and the listing
    // carries its descriptor (the Excel button shows then).
    const struct {
        bool spreadsheet;
        bool descriptor;
        bool excelLine;
    } rows[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    const QString excelLine = QStringLiteral(" Ctrl/E              - export ve formátu XLSX pro MS Excel");
    for (const auto& row : rows) {
        SpreadsheetExportEnabled = row.spreadsheet;
        const QString path =
            Listing(QStringLiteral("h.lst"), row.descriptor ? WithOneColumnDescriptor(Lines(3), 3) : Lines(3));
        TShownHelp help;
        // The step arms the help capture before F1, because the help window is modal and the
        // capture must be in place when it opens.
        steps.push_back([&](TViewForm& f) {
            TakeQuickHelp(help);
            Key(f, Qt::Key_F1);
        });
        ViewTextFile(path, QString());
        ASSERT_TRUE(help.shown);
        EXPECT_EQ(help.caption.trimmed(), QStringLiteral("Nápověda pro ovládání prohlížečky"));
        // At least 20 lines, so the checks of the first, second and last lines have room.
        ASSERT_GE(help.lines.size(), 20);
        EXPECT_TRUE(help.lines.first().trimmed().isEmpty()) << "an empty line first";
        EXPECT_EQ(help.lines.at(1), QStringLiteral(" F5 - zmenšit písmo      F6      - zvětšit písmo"))
            << "no external viewer line: the viewer of the old system does not exist here";
        EXPECT_TRUE(help.lines.contains(QStringLiteral(" Ctrl/Shft/E         - nastavení výstupní konverze pro export")));
        EXPECT_EQ(help.lines.contains(excelLine), row.excelLine) << row.spreadsheet << row.descriptor;
        EXPECT_TRUE(help.lines.contains(QStringLiteral(" Alt/U               - zobrazení/zrušení ukazovátka")));
        EXPECT_EQ(help.lines.last(), QStringLiteral(" Číslo verze knihovny Qt: ") + QString::fromLatin1(qVersion()))
            << "the text control's library and its version end the help";
        // The quick-help window is freed after it closes.
        EXPECT_EQ(ui::QuickHelpForm(), nullptr) << "the window is freed";
    }
}

TEST_F(ViewerTest, CtrlShiftF1ShowsTheColumnsOfTheListingsDescriptor)
{
    SpreadsheetExportEnabled = true;
    TRvExcelFile record;
    TRvColumnsObj columns(1);
    columns.AddColumn(QStringLiteral("Jméno"), 10, rvcfString, 0, rvcaLeft, 0, 0, false, 0, QString(), 0);
    columns.AddColumn(QStringLiteral("Částka"), 8, rvcfNumber, 2, rvcaRight, 0, 0, false, 0, QString(), 0);
    record.Columns = columns.Columns;
    record.LineCount = 2;
    record.LinesPerRecord = 1;
    const QByteArray text = "Novak      12,50\r\nDvorak      3,00\r\n";
    const QString path = Listing(QStringLiteral("d.lst"), text + BuildListingDescriptor(record, text.size()));
    // The description the window must show, written by the column model itself.
    const QString expectedFile = fx.dir.File(QStringLiteral("popis.txt"));
    // The expected text comes from WriteDescription itself, written as CP1250 lines joined by CR
    // LF, so the comparison does not depend on its exact wording.
    ASSERT_TRUE(columns.WriteDescription(expectedFile, true, &record));
    const QStringList expected = base::FromCp1250(fx.dir.Read(QStringLiteral("popis.txt"))).split(QStringLiteral("\r\n"));
    TShownHelp help;
    steps.push_back([&](TViewForm& f) {
        ASSERT_TRUE(f.HasExportRecord);
        TakeQuickHelp(help);
        Key(f, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    });
    ViewTextFile(path, QString());
    ASSERT_TRUE(help.shown);
    EXPECT_EQ(help.caption, QStringLiteral("Informace pro ladění"));
    // The window shows one extra empty line above the description.
    ASSERT_EQ(help.lines.size(), expected.size() + 1);
    EXPECT_TRUE(help.lines.first().isEmpty()) << "an empty line on top";
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(help.lines.at(i + 1), WithoutTrailingBlanks(ui::QuickHelpDisplayText(QLatin1Char(' ') + expected.at(i))))
            << i;
    // The viewer's temporary description file in the work folder is gone after the window closes.
    EXPECT_TRUE(QDir(base::CfgWorkDir).entryList({QStringLiteral("*.$$$")}, QDir::Files).isEmpty())
        << "the description file is deleted";

    // Without the spreadsheet switch the key shows nothing.
    SpreadsheetExportEnabled = false;
    bool shownWithoutSwitch = false;
    steps.push_back([&](TViewForm& f) {
        // The timer runs in the next event loop; if a modal window opened, its loop runs the
        // timer, which notes it and closes it.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shownWithoutSwitch = true;
                modal->close();
            }
        });
        Key(f, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
        // If no modal window opened, this processes the pending timer so that it still runs before
        // the step ends.
        QCoreApplication::processEvents();
    });
    ViewTextFile(path, QString());
    EXPECT_FALSE(shownWithoutSwitch);
}

TEST_F(ViewerTest, CtrlShiftEAsksForTheExportConversionAndKeepsIt)
{
    const QString path = Listing(QStringLiteral("e.lst"), Lines(3));
    const struct {
        Qt::Key key;
        int expected;
        const char* stored;
    } rows[] = {{Qt::Key_8, 8, "8"}, {Qt::Key_Escape, 8, "8"}, {Qt::Key_0, 0, "0"}};
    for (const auto& row : rows) {
        QString question, offered;
        int conversion = -1;
        steps.push_back([&](TViewForm& f) {
            ui::TAskForm& form = ui::AskForm();
            // Records the question and the offered value, then answers with the row's key in the
            // prompt's edit field.
            testing_support::OnModal([&](QWidget*) {
                question = form.OznText->text();
                offered = form.AskText->Text();
                QTest::keyClick(form.AskText, row.key);
            });
            Key(f, 'E', Qt::ControlModifier | Qt::ShiftModifier);
            // Read after the prompt has returned, so it holds the conversion in force.
            conversion = f.ExportConversion;
        });
        ViewTextFile(path, QString());
        EXPECT_TRUE(question.startsWith(QStringLiteral("Zadejte typ konverze pro export"))) << question;
        EXPECT_EQ(conversion, row.expected) << row.key;
        base::TRIniFile ini(fx.SettingsFile());
        EXPECT_EQ(ini.ReadString(QStringLiteral("RaViewParam-D11"), QStringLiteral("Ftpexpcnv"), QString()),
                  QString::fromLatin1(row.stored));
        if (row.key == Qt::Key_Escape) {
            // The Esc row runs after 8 was stored, so the prompt offers 8.
            EXPECT_EQ(offered, QStringLiteral("8")) << "the prompt offers the value in force";
        }
    }
    // Setting the conversion writes no export, and the listing file is left unchanged.
    EXPECT_TRUE(fx.dir.Read(QStringLiteral("e.lst")) == Lines(3)) << "no export was made";
}
