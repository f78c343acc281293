// The paper-format dialog: sizes in the display unit, read-only built-in
// formats, and no format of no size.
#include "../../ui/ModalHelper.h"

#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/view/DlgFormatPapiru.h"
#include "report/view/FrmSetpr.h"
#include "support/ScriptedUi.h"
#include "support/TypeText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace report;

namespace {

// Runs script on the paper-format dialog once it is shown modally, so it must be set up before the
// call that opens the dialog, and the script should close the dialog itself, as each test here
// does with OK, Cancel or Esc.
void OnDialog(std::function<void(TDlgFormatPapiru&)> script)
{
    testing_support::OnModalOf<TDlgFormatPapiru>([script](TDlgFormatPapiru* d) { script(*d); });
}

TEST(PaperFormatDialogTest, EditsNameAndSizesInTheDisplayUnit)
{
    // Sizes are kept in hundredths of an inch: 826 wide shows as 2098 tenths of a millimetre,
    // because 8.26 in × 25.4 = 209.80 mm.
    TFormatPapiru format{"A4 (210 x 297 mm)", 826, 1169};
    OnDialog([](TDlgFormatPapiru& d) {
        EXPECT_EQ(d.windowTitle(), "Formát papíru");
        EXPECT_EQ(d.LabelUnits->text(), "0,1 mm");
        EXPECT_EQ(d.EditSirka->text(), "2098");
        d.EditNazev->selectAll();
        testing_support::TypeText(d.EditNazev, "Můj formát");
        d.EditSirka->clear();
        // 1000 tenths of a millimetre is 100 mm, 3.937 in, which is stored rounded as 394.
        testing_support::TypeText(d.EditSirka, "1000");
        d.EditVyska->clear();
        // The name and width are still taken on OK even though this height is not a number.
        testing_support::TypeText(d.EditVyska, "výška?");
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    });
    // The third argument picks the display unit and the fourth is its label text; true allows
    // editing.
    EXPECT_EQ(EditPaperFormat(format, true, 1, "0,1 mm"), platform::IdOk);
    EXPECT_EQ(format.Name, "Můj formát");
    EXPECT_EQ(format.Width, 394);
    EXPECT_EQ(format.Height, 1169) << "a text that is no number keeps the size";
}

TEST(PaperFormatDialogTest, CancelKeepsTheFormatAndBuiltInsAreReadOnly)
{
    InstallPrintDialogs(); // the list edits through the registered dialog
    TListFormatu list;
    // Loading from a path that does not exist still gives a list whose entry 7 is the A4 format,
    // as checked below.
    list.LoadFromIni("/nonexistent/SestDLL.ini");
    OnDialog([](TDlgFormatPapiru& d) {
        // With editing off (false), the name and size fields are disabled.
        EXPECT_FALSE(d.EditNazev->isEnabled());
        EXPECT_FALSE(d.EditSirka->isEnabled());
        EXPECT_EQ(d.EditSirka->text(), "595") << "points, with a half going to the even neighbour";
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(list.EditFormat(7, false, 3, "bod"), platform::IdCancel);
    EXPECT_EQ(list.Name(7), "A4 (210 x 297 mm)");
    OnDialog([](TDlgFormatPapiru& d) {
        // Esc in the name field cancels even when editing is allowed.
        QTest::keyClick(d.EditNazev, Qt::Key_Escape);
    });
    EXPECT_EQ(list.EditFormat(7, true, 3, "bod"), platform::IdCancel);
}

// A size of 0 or below, or beyond the largest paper, is refused with a
// message that gives the allowed range in the dialog's unit; the dialog
// stays open until the size is mended.
TEST(PaperFormatDialogTest, ASizeOutsideThePapersRangeIsRefusedWithTheRange)
{
    testing_support::TScriptedUi ui;
    // Each row gives the text typed as the height, the display unit and its label, and the exact
    // message expected. For unit 1 the bounds are the tenth-millimetre values that still convert
    // into 1..100000 hundredths: 2 tenths is 0.787 and rounds to 1, while 254002 tenths is
    // 100000.79 and rounds to 100001.
    const struct {
        const char* typed;
        int unit;
        const char* unitName;
        const char* message;
    } rows[] = {
        {"0", 0, "(0,01 inch)", "Šířka i výška papíru musí být od 1 do 100000 (0,01 inch)."},
        {"-10", 0, "(0,01 inch)", "Šířka i výška papíru musí být od 1 do 100000 (0,01 inch)."},
        {"100001", 0, "(0,01 inch)", "Šířka i výška papíru musí být od 1 do 100000 (0,01 inch)."},
        {"393701", 0, "(0,01 inch)", "Šířka i výška papíru musí být od 1 do 100000 (0,01 inch)."},
        {"1", 1, "(0,1 mm)", "Šířka i výška papíru musí být od 2 do 254001 (0,1 mm)."},
        {"254002", 1, "(0,1 mm)", "Šířka i výška papíru musí být od 2 do 254001 (0,1 mm)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        TFormatPapiru format{"Můj", 400, 300};
        // Cleared for each row, so the one-box check counts only this row's refusal.
        ui.boxes.clear();
        OnDialog([&row](TDlgFormatPapiru& d) {
            d.EditVyska->clear();
            testing_support::TypeText(d.EditVyska, QString::fromLatin1(row.typed));
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            // The refusal shows its message through the scripted UI, and the dialog stays open
            // with focus back on the height.
            EXPECT_TRUE(d.isVisible()) << "OK refused";
            EXPECT_EQ(d.focusWidget(), d.EditVyska);
            d.EditVyska->clear();
            // InchToUnit gives 500 in the row's unit, so converting the typed text back stores a
            // height of 500.
            testing_support::TypeText(d.EditVyska, QString::number(report::InchToUnit(500, row.unit)));
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        });
        EXPECT_EQ(EditPaperFormat(format, true, row.unit, QString::fromLatin1(row.unitName)), platform::IdOk);
        // The second OK raises no message, so the single box is the refusal.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(row.message));
        EXPECT_EQ(format.Height, 500);
    }
}

} // namespace
