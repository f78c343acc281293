// The fit-to-medium arithmetic and its dialog, driven by keys.
#include "report/print/PrintFixture.h"
#include "report/print/SestPapir.h"
#include "report/view/SestZpr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace report;

namespace {

// Sizes are in hundredths of an inch: A4 is 826 x 1169, with side margins of 50 and top and bottom
// margins of 70.
TFitMedium A4OnMedium(int width, int height)
{
    TFitMedium f;
    f.PaperWidth = 826;
    f.PaperHeight = 1169;
    f.LeftMargin = f.RightMargin = 50;
    f.TopMargin = f.BottomMargin = 70;
    f.MediumWidth = width;
    f.MediumHeight = height;
    // ApplyMinimum reads the margins, so it must run after they are set. It raises a medium side
    // that is no larger than both of its margins, as 100 becomes 101 below.
    f.ApplyMinimum();
    return f;
}

} // namespace

// From the rows: the first sheet covers the whole medium and each further sheet covers the medium
// less the margins. Sheets are added while the uncovered rest is more than medium div margins, and
// never when a further sheet would cover nothing. For 1000 on 300 with 100 the threshold is 3, and
// the rest after four sheets is 100, so five.
TEST(FitMediumTest, SheetsForALength)
{
    struct Row {
        int paper, medium, margins, sheets;
        const char* why;
    } rows[] = {
        {826, 800, 100, 2, "uncovered 26 > 8, then 26 + 100 - 800 < 8"},
        {1169, 1100, 140, 2, "uncovered 69 > 11, then below"},
        {826, 826, 100, 1, "the medium covers the paper"},
        {826, 830, 100, 1, "a larger medium"},
        {1000, 300, 100, 5, "300 and then 200 a sheet: 300 + 4 x 200 covers 1000"},
        {834, 826, 100, 1, "8 uncovered is not more than 826 div 100"},
        {835, 826, 100, 2, "9 uncovered is"},
        {1169, 101, 140, 1, "a further sheet would cover nothing: the loop ends at once"},
        {1169, 140, 140, 1, "a further sheet covers exactly nothing"},
        {1169, 141, 140, 1028, "one unit a sheet: 141 + 1028 - 1 = 1168 leaves 1, which is not more than 1"},
    };
    // SCOPED_TRACE attaches the row's reasoning to any failure inside the loop.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(TFitMedium::SheetsFor(row.paper, row.medium, row.margins), row.sheets);
    }
}

// Multi runs SheetsFor in each direction. Across, 826 on 800 with margins 100 gives 2; down, 1169
// on 1100 with 140 gives 2. Turning recomputes in the current mode. Across, 826 on 1100 gives 1.
// Down, 1169 on 800 leaves 369, more than 800 div 140 = 5, and one further sheet covers the rest,
// so 2.
TEST(FitMediumTest, A4OnASmallerMedium)
{
    TFitMedium f = A4OnMedium(800, 1100);
    f.Choose(TFitMedium::Zoom);
    EXPECT_EQ(f.Percent, 94) << "the smaller of 800 * 100 div 826 = 96 and 1100 * 100 div 1169 = 94";
    EXPECT_EQ(f.SheetsAcross * f.SheetsDown, 1);
    f.Choose(TFitMedium::Multi);
    EXPECT_EQ(f.Percent, 100);
    EXPECT_EQ(f.SheetsAcross, 2);
    EXPECT_EQ(f.SheetsDown, 2);
    f.Turn();
    EXPECT_EQ(f.MediumWidth, 1100);
    EXPECT_EQ(f.MediumHeight, 800);
    EXPECT_EQ(f.MediumOrientation, 1);
    EXPECT_EQ(f.SheetsAcross, 1) << "the turned medium is wider than the paper";
    EXPECT_EQ(f.SheetsDown, 2);
    // Cut goes back to one sheet at full size.
    f.Choose(TFitMedium::Cut);
    EXPECT_EQ(f.SheetsAcross * f.SheetsDown, 1);
    EXPECT_EQ(f.Percent, 100);
}

TEST(FitMediumTest, SeveralSheetsAfterTurningATinyMediumEnds)
{
    // 100 x 200 with margins 50/50/70/70: the width is raised to 101; turned,
    // the height 101 is less than both top and bottom margins
    TFitMedium f = A4OnMedium(100, 200);
    EXPECT_EQ(f.MediumWidth, 101) << "no larger than both side margins: one more";
    EXPECT_EQ(f.MediumHeight, 200);
    // Turning recomputes in Multi mode. Down, 1169 on 101 with margins of 140: a further sheet
    // would cover a negative length, so the count stays at 1.
    f.Choose(TFitMedium::Multi);
    f.Turn();
    EXPECT_EQ(f.MediumWidth, 200);
    EXPECT_EQ(f.MediumHeight, 101);
    EXPECT_EQ(f.SheetsAcross, 8) << "200, then 100 a sheet: 626 uncovered needs 7 more";
    EXPECT_EQ(f.SheetsDown, 1);
}

TEST(FitMediumTest, NoResolutionGivesNoLength)
{
    // 4960 pixels at 600 per inch is 8.266 inches, or 826 hundredths. A zero or negative
    // resolution returns 0 instead of being divided by.
    EXPECT_EQ(PixelsToHundredths(4960, 600), 826);
    EXPECT_EQ(PixelsToHundredths(4960, 0), 0);
    EXPECT_EQ(PixelsToHundredths(4960, -1), 0);
}

// ---- the dialog -------------------------------------------------------------------------

namespace {

struct FitDialogTest : ::testing::Test {
    // Page settings are reset first, so earlier tests cannot change what the form reads. Showing
    // and activating the form lets key clicks reach its focused widget.
    void SetUp() override
    {
        ResetPageSettings();
        form.SetMedium(800, 1100, 0);
        form.SetInfo(826, 1169, 50, 50, 70, 70);
        form.show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
    }
    template <class T>
    T* Child(const char* name)
    {
        // A missing child records a failure that names the object, so a renamed widget shows up by
        // name in the test output.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(const char* label) { return Child<QLabel>(label)->text(); }
    void Key(int key)
    {
        // Keys go to the focused widget, or to the form when nothing has focus. processEvents lets
        // slots update the labels before the test reads them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, Qt::Key(key));
        QApplication::processEvents();
    }

    TFormNerixReportZoom form;
};

} // namespace

// On opening, Cut is checked at 100 %, and each info label shows width x height as passed to
// SetInfo and SetMedium.
TEST_F(FitDialogTest, TextsAreTheSystemsOwn)
{
    EXPECT_EQ(form.windowTitle(), "Nerix - možnosti tisku");
    EXPECT_EQ(form.size(), QSize(456, 258));
    QStringList labels;
    for (QLabel* l : form.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Formát tiskové sestavy:"));
    EXPECT_TRUE(labels.contains("Formát média v tiskárně:"));
    EXPECT_EQ(form.findChild<QGroupBox*>()->title(), "Možnosti tisku:");
    EXPECT_EQ(Child<QRadioButton>("RadioButtonCut")->text(), "Oříznout tiskovou sestavu");
    EXPECT_EQ(Child<QRadioButton>("RadioButtonZoom")->text(), "Zmenšit měřítko tisku");
    EXPECT_EQ(Child<QRadioButton>("RadioButtonMulti")->text(), "Tisknout na více listů");
    EXPECT_EQ(Child<QCheckBox>("CheckBox1")->text(), "Otočit médium v tiskárně");
    EXPECT_EQ(Child<QPushButton>("BitBtn1")->text(), "Tiskárna...");
    EXPECT_EQ(Child<QPushButton>("BitBtn3")->text(), "Tisknout");
    EXPECT_EQ(Child<QPushButton>("BitBtn2")->text(), "Storno");
    EXPECT_EQ(Text("InfoReport"), "826 x 1169");
    EXPECT_EQ(Text("InfoPrinter"), "800 x 1100");
    EXPECT_EQ(Text("LabelZoom"), "100 %");
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonCut")->isChecked());
}

// Focus starts on the Cut radio button, and Down moves the choice within the group. Each move
// recomputes at once: Zoom gives 94 %, Multi gives 2 x 2. Tab leaves the group for the check box,
// Space turns the medium, and Return accepts.
TEST_F(FitDialogTest, KeysChooseScaleThenSheetsThenTurnAndEnterPrints)
{
    ASSERT_EQ(QApplication::focusWidget(), Child<QRadioButton>("RadioButtonCut"));
    Key(Qt::Key_Down);
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonZoom")->isChecked());
    EXPECT_EQ(Text("LabelZoom"), "94 %");
    EXPECT_EQ(form.Percent(), 94);
    Key(Qt::Key_Down);
    EXPECT_TRUE(Child<QRadioButton>("RadioButtonMulti")->isChecked());
    EXPECT_EQ(Text("LabelZoom"), "100 %");
    EXPECT_EQ(form.SheetsAcross(), 2);
    EXPECT_EQ(form.SheetsDown(), 2);
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Child<QCheckBox>("CheckBox1"));
    Key(Qt::Key_Space);
    EXPECT_EQ(Text("InfoPrinter"), "1100 x 800");
    EXPECT_EQ(form.SheetsAcross(), 1);
    EXPECT_EQ(form.SheetsDown(), 2) << "recomputed for the turned medium";
    Key(Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FitDialogTest, EscCancels)
{
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FitDialogTest, PrinterButtonRunsTheSetUpAndReadsTheMediumAgain)
{
    int setups = 0;
    // RunPrinterSetup is a replaceable hook, so the test counts calls instead of opening a printer
    // dialog. Returning true makes the form read the medium again.
    form.RunPrinterSetup = [&] {
        ++setups;
        return true;
    };
    Key(Qt::Key_Tab); // from the options to the check box
    // This second Tab moves from the check box to the printer button.
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Child<QPushButton>("BitBtn1"));
    Key(Qt::Key_Return);
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    // without a printer the medium read is the sheet of the page settings
    EXPECT_EQ(Text("InfoPrinter"), "826 x 1169");
}

// AskFitToMedium opens the dialog modally. The keys are queued on a zero-delay timer, which fires
// inside the modal loop and sends them to the focused widget of the active modal window.
TEST(FitQuestionTest, AskFitToMediumAnswersFromTheDialog)
{
    ResetPageSettings();
    auto press = [](std::initializer_list<Qt::Key> keys) {
        QTimer::singleShot(0, [keys] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            QApplication::setActiveWindow(modal);
            for (Qt::Key key : keys)
                QTest::keyClick(QApplication::focusWidget(), key);
        });
    };
    // without a printer the medium is the sheet itself, here turned against a
    // landscape paper of 1169 x 826
    Orientation = 1;
    int down = 0, across = 0, percent = 0;
    press({Qt::Key_Down, Qt::Key_Return});
    EXPECT_TRUE(AskFitToMedium(down, across, percent));
    EXPECT_EQ(down, 1);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(percent, 70) << "826 * 100 div 1169";
    press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_TRUE(AskFitToMedium(down, across, percent));
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(percent, 100);

    press({Qt::Key_Escape});
    EXPECT_FALSE(AskFitToMedium(down, across, percent));
    // The reset keeps the changed global Orientation from reaching later tests.
    ResetPageSettings();
}

// ---- the printer's orientation ------------------------------------------------------------

namespace {

// A CUPS queue "Laser" is installed and chosen as the report printer, set to portrait. The tests
// can then read the orientation the dialog leaves on it.
class FitOrientationTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        ResetPageSettings();
        Install({testing_support::Queue("Laser")}, "Laser");
        SelectReportPrinter(-1);
        ASSERT_TRUE(PrinterAvailable);
        Printer().SetOrientation(TPrinterOrientation::poPortrait);
    }
    void TearDown() override
    {
        ResetPageSettings();
        TFakeCupsTest::TearDown();
    }
    // Ticks "Otočit médium v tiskárně" and ends the dialog with the key.
    void TurnAndEnd(int key)
    {
        TFormNerixReportZoom form;
        form.SetMedium(800, 1100, 0);
        form.SetInfo(826, 1169, 50, 50, 70, 70);
        form.show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), "CheckBox1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        EXPECT_FALSE(form.isVisible());
    }
};

} // namespace

// The printer turns to landscape only when the dialog ends with Return after the medium was
// turned. Escape leaves it in portrait.
TEST_F(FitOrientationTest, OnlyPrintingWithTheMediumTurnedTurnsThePrinter)
{
    TurnAndEnd(Qt::Key_Escape);
    EXPECT_EQ(Printer().Orientation(), TPrinterOrientation::poPortrait) << "cancelled: the printer stays";
    TurnAndEnd(Qt::Key_Return);
    EXPECT_EQ(Printer().Orientation(), TPrinterOrientation::poLandscape);
}
