// The paper-format dialog: sizes in the display unit, read-only built-in
// formats, and no format of no size.
#include "../../ui/ModalHelper.h"

#include "platform/RUiService.h"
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

void OnDialog(std::function<void(TDlgFormatPapiru&)> script)
{
    testing_support::OnModalOf<TDlgFormatPapiru>([script](TDlgFormatPapiru* d) { script(*d); });
}

TEST(PaperFormatDialogTest, EditsNameAndSizesInTheDisplayUnit)
{
    TFormatPapiru format{"A4 (210 x 297 mm)", 826, 1169};
    OnDialog([](TDlgFormatPapiru& d) {
        EXPECT_EQ(d.windowTitle(), "Formát papíru");
        EXPECT_EQ(d.LabelUnits->text(), "0,1 mm");
        EXPECT_EQ(d.EditSirka->text(), "2098");
        d.EditNazev->selectAll();
        testing_support::TypeText(d.EditNazev, "Můj formát");
        d.EditSirka->clear();
        testing_support::TypeText(d.EditSirka, "1000");
        d.EditVyska->clear();
        testing_support::TypeText(d.EditVyska, "výška?");
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(EditPaperFormat(format, true, 1, "0,1 mm"), platform::IdOk);
    EXPECT_EQ(format.Name, "Můj formát");
    EXPECT_EQ(format.Width, 394);
    EXPECT_EQ(format.Height, 1169) << "a text that is no number keeps the size";
}

TEST(PaperFormatDialogTest, CancelKeepsTheFormatAndBuiltInsAreReadOnly)
{
    InstallPrintDialogs(); // the list edits through the registered dialog
    TListFormatu list;
    list.LoadFromIni("/nonexistent/SestDLL.ini");
    OnDialog([](TDlgFormatPapiru& d) {
        EXPECT_FALSE(d.EditNazev->isEnabled());
        EXPECT_FALSE(d.EditSirka->isEnabled());
        EXPECT_EQ(d.EditSirka->text(), "595") << "points, with a half going to the even neighbour";
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(list.EditFormat(7, false, 3, "bod"), platform::IdCancel);
    EXPECT_EQ(list.Name(7), "A4 (210 x 297 mm)");
    OnDialog([](TDlgFormatPapiru& d) {
        QTest::keyClick(d.EditNazev, Qt::Key_Escape);
    });
    EXPECT_EQ(list.EditFormat(7, true, 3, "bod"), platform::IdCancel);
}

// A size of 0 or below is refused with a message; the dialog stays open
// until the size is mended.
TEST(PaperFormatDialogTest, ASizeOfZeroOrBelowIsRefused)
{
    testing_support::TScriptedUi ui;
    TFormatPapiru format{"Můj", 400, 300};
    for (const char* bad : {"0", "-10"}) {
        ui.boxes.clear();
        OnDialog([bad](TDlgFormatPapiru& d) {
            d.EditVyska->clear();
            testing_support::TypeText(d.EditVyska, QString::fromLatin1(bad));
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "OK refused for " << bad;
            EXPECT_EQ(d.focusWidget(), d.EditVyska);
            d.EditVyska->clear();
            testing_support::TypeText(d.EditVyska, QStringLiteral("500"));
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        });
        EXPECT_EQ(EditPaperFormat(format, true, 0, "0,01 palce"), platform::IdOk);
        ASSERT_EQ(ui.boxes.size(), 1u) << bad;
        EXPECT_EQ(ui.boxes[0].text, "Šířka i výška papíru musí být větší než nula.");
        EXPECT_EQ(format.Height, 500);
    }
}

} // namespace
