// The print dialogs: the print-mode dialog "Nastavení způsobu tisku" run
// by the print-mode runner, and the viewer's print dialog.
#include "report/print/PrnModeFixture.h"
#include "../../ui/ModalHelper.h"

#include "report/view/FrmSetpr.h"
#include "report/view/FrmViePr.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaPanels.h"

#include "support/ScriptedUi.h"

#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace report;
using PrnModeTest = testing_support::TPrnModeFixture;

namespace {

TEST_F(PrnModeTest, ViewerDialogRangeControls)
{
    // The expectations below hold after Install with an empty list: activation forces text mode
    // and disables the graphic option.
    Install({});
    report::TViewPrForm& form = report::ViewPrintForm();
    // The graphic option is checked before FormActivate so that the later check on RRadioTypText
    // shows activation overriding it.
    form.RRadioTypGraf->setChecked(true);
    form.FormActivate();
    // The click handler is called directly after each setChecked so that its enabling rules run on
    // the new state.
    form.RCheckEndFil->setChecked(false);
    form.RCheckEndFilClick();
    // The page count decides the line count: a nonzero count disables the line edit, and "0"
    // enables it again.
    form.RaEditPages->SetText(QStringLiteral("1"));
    EXPECT_FALSE(form.RaEditLines->isEnabled()) << "a page count leaves the line count out";
    form.RaEditPages->SetText(QStringLiteral("0"));
    EXPECT_TRUE(form.RaEditLines->isEnabled()) << "no pages: the line count counts";
    // With the to-end box checked, both counts are disabled, whatever the page count holds.
    form.RCheckEndFil->setChecked(true);
    form.RCheckEndFilClick();
    EXPECT_FALSE(form.RaEditPages->isEnabled());
    EXPECT_FALSE(form.RaEditLines->isEnabled());
    EXPECT_FALSE(form.RRadioBegFescue->isEnabled()) << "no pointer line in the viewer";
    EXPECT_TRUE(form.RRadioTypText->isChecked()) << "no printer: text mode";
    EXPECT_FALSE(form.RRadioTypGraf->isEnabled());
    EXPECT_EQ(form.Panel.LabTyp->text(), QStringLiteral("Textová tiskárna"));
    // ViewPrintForm hands out one shared instance, so state set here reaches later tests that use
    // the form.
    EXPECT_EQ(&form, &report::ViewPrintForm());
}


// Gives the script the dialog as a reference; each test registers its script before calling
// RunPrintModeDialog, and the script then acts on the dialog while it runs.
void OnPrintModeDialog(std::function<void(TSetTiskForm&)> script)
{
    testing_support::OnModalOf<TSetTiskForm>([script](TSetTiskForm* form) { script(*form); });
}

TEST_F(PrnModeTest, TheDialogChoosesTheViewerByClicks)
{
    Install({});
    testing_support::TScriptedUi ui;
    OnPrintModeDialog([](TSetTiskForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Nastavení způsobu tisku"));
        // Printer output is the preselected destination, so the first click really changes it.
        EXPECT_TRUE(form.RRadioOutPr->isChecked());
        QTest::mouseClick(form.RRadioOutView, Qt::LeftButton);
        QTest::mouseClick(form.RRadioCpi17, Qt::LeftButton);
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    base::TTextFile file;
    TPrintModeRequest request;
    request.listingFile = dir.File(QStringLiteral("listing.txt"));
    QChar kind = QLatin1Char('A');
    int lines = 60;
    int pitch = Pitch10;
    // Closing with OK gives 1; the cancelling tests below expect 2.
    ASSERT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 1);
    // Choosing the viewer output turns the kind from 'A' into 'N', and the pitch follows the 17
    // cpi click.
    EXPECT_EQ(kind, QLatin1Char('N'));
    EXPECT_EQ(pitch, Pitch17);
    // The listing must hold the init code, the 17-pitch switch, the text and one form feed, in
    // that order; the file is closed before RestorePrintMode and before it is read.
    PrintPitchChosenOn(file);
    file.Write("x");
    PrintFormFeed(file, false);
    file.Close();
    RestorePrintMode();
    EXPECT_EQ(dir.Read(QStringLiteral("listing.txt")), QByteArray("<init><17on>x<page>"));
}

// Tab into a group lands on its checked option; a click on another option stays there.
TEST_F(PrnModeTest, EnteringAGroupFocusesItsCheckedOption)
{
    Install({});
    testing_support::TScriptedUi ui;
    OnPrintModeDialog([](TSetTiskForm& form) {
        // The destructor rejects the dialog even when an ASSERT below returns early from the
        // lambda, so the modal run always ends and the result is 2.
        struct TClose {
            TSetTiskForm& form;
            ~TClose() { form.done(QDialog::Rejected); }
        } close{form};
        ui::TRRadioButton* checked = nullptr;
        ui::TRRadioButton* other = nullptr;
        // Picks the checked pitch option and one other option that is visible and enabled, which
        // takes focus in the two steps below.
        for (ui::TRRadioButton* r : {form.RRadioCpi10, form.RRadioCpi12, form.RRadioCpi17, form.RRadioCpi20})
            if (r->isChecked())
                checked = r;
            else if (r->isVisible() && r->isEnabled())
                other = r;
        ASSERT_NE(checked, nullptr);
        ASSERT_NE(other, nullptr);
        form.activateWindow(); // focus events reach an active window only
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Focus starts outside the group, so the next setFocus counts as entering it.
        form.ButtonOK->setFocus();
        // A tab-reason focus on an unchecked option is redirected to the group's checked option.
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(form.focusWidget(), checked);
        // A mouse-reason focus stays on the option that was clicked.
        other->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(form.focusWidget(), other);
    });
    base::TTextFile file;
    TPrintModeRequest request;
    QChar kind = QLatin1Char('A');
    int lines = 60;
    int pitch = Pitch10;
    // The dialog was rejected by TClose, so the runner reports a cancel.
    EXPECT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 2);
    RestorePrintMode();
}

TEST_F(PrnModeTest, EscOnAButtonCancelsTheDialog)
{
    Install({});
    testing_support::TScriptedUi ui;
    OnPrintModeDialog([](TSetTiskForm& form) {
        // Escape goes to the focused OK button itself, not to the dialog, so the button must pass
        // the cancel on.
        form.ButtonOK->setFocus();
        QTest::keyClick(form.ButtonOK, Qt::Key_Escape);
    });
    base::TTextFile file;
    TPrintModeRequest request;
    QChar kind = QLatin1Char('A');
    int lines = 60;
    int pitch = Pitch10;
    // A code page of 7 is set so the test can show that a cancelled dialog leaves it as it was.
    base::PrinterCodePage = 7;
    EXPECT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 2);
    // A cancel opens no file and creates no lp0 device file in the test folder.
    EXPECT_FALSE(file.IsOpen());
    RestorePrintMode();
    EXPECT_EQ(base::PrinterCodePage, 7);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("lp0"))));
}


// In PDF mode the viewer's dialog keeps to the output: no printer, no mode,
// no "PDF" button, and the hidden button does nothing.
TEST_F(PrnModeTest, ViewerDialogInPdfModeHidesThePdfButton)
{
    Install({});
    testing_support::TScriptedUi ui;
    // The dialog runs with the test folder as the current folder, which holds a racnv.fnt of 9 ×
    // 128 bytes; the old folder is restored at the end.
    dir.Write(QStringLiteral("racnv.fnt"), QByteArray(9 * 128, 'x'));
    const QString folder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.Path()));
    TViewPrForm& form = ViewPrintForm();
    form.RRadioTypText->setChecked(true);
    // Each row gives the PdfMode value and whether the PDF button, printer panel, mode group and
    // conversions should be usable.
    const struct {
        bool pdf;
        bool rest; // the printer panel, the mode group, the conversions and the button
    } rows[] = {{true, false}, {false, true}};
    for (const auto& row : rows) {
        form.PdfMode = row.pdf;
        form.UpdateControls();
        // isVisibleTo is used because the form itself is never shown, so isVisible would be false
        // in both rows.
        EXPECT_EQ(form.ButtonPDF->isVisibleTo(&form), row.rest) << row.pdf;
        EXPECT_EQ(form.Panel.PrSetPanel->isEnabled(), row.rest) << row.pdf;
        EXPECT_EQ(form.RGroupTypPr->isEnabled(), row.rest) << row.pdf;
        EXPECT_EQ(form.RGroupConv->isEnabled(), row.rest) << row.pdf;
    }
    form.PdfMode = true;
    form.UpdateControls();
    // PdfOutput is cleared first so the test can see that the click leaves it unchanged and shows
    // no box.
    PrintModeSettings().PdfOutput = false;
    form.ButtonPDFClick();
    EXPECT_FALSE(PrintModeSettings().PdfOutput) << "a hidden button switches nothing";
    EXPECT_TRUE(ui.boxes.empty()) << "nor checks the PDF output";
    // PdfMode is set back because the form is shared with the other tests.
    form.PdfMode = false;
    form.UpdateControls();
    QDir::setCurrent(folder);
}

// "Nastavení" of the viewer's dialog runs the printer's own dialog; the
// copies chosen there are kept for the description.
TEST_F(PrnModeTest, ViewerDialogSettingsButtonRunsThePrinterDialog)
{
    // Two queues are installed with Beta as the default, so the combo must show Beta after
    // activation.
    Install({testing_support::Queue(QStringLiteral("Alpha")), testing_support::Queue(QStringLiteral("Beta"))},
            QStringLiteral("Beta"));
    testing_support::TScriptedUi ui;
    TViewPrForm& form = ViewPrintForm();
    // The graphic option is enabled and checked by hand; activation keeps it because the current
    // printer is a listed queue.
    form.RRadioTypGraf->setEnabled(true);
    form.RRadioTypGraf->setChecked(true);
    form.PdfMode = false;
    form.FormActivate();
    ASSERT_TRUE(form.RRadioTypGraf->isChecked()) << "a queue of the list describes itself";
    EXPECT_EQ(form.ComboPrint->currentText(), QStringLiteral("Beta"));
    QString shown;
    // The handler records the modal dialog's class, sets a spin box named "copies" to 3 if one
    // exists, and accepts.
    testing_support::OnModal([&shown](QWidget* dialog) {
        shown = dialog->metaObject()->className();
        if (auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies")))
            copies->setValue(3);
        static_cast<QDialog*>(dialog)->accept();
    });
    form.Panel.ButtonPrint->click();
    EXPECT_TRUE(shown.contains(QStringLiteral("PrintDialog"))) << shown;
    // When no dialog appeared, the check above has already failed and the copy checks would only
    // add noise.
    if (shown.isEmpty())
        return;
    EXPECT_EQ(Printer().Copies(), 3);
    EXPECT_EQ(form.PrintDialogCopies, 3);
    EXPECT_EQ(form.ComboPrint->currentText(), QStringLiteral("Beta")) << "the combo follows the printer";
    // Printer() is shared, so its copy count is set back to 1 for later tests.
    Printer().SetCopies(1);
}

// Tab into a group of the viewer's dialog lands on its checked option.
TEST_F(PrnModeTest, ViewerDialogTabLandsOnTheCheckedOption)
{
    Install({});
    TViewPrForm& form = ViewPrintForm();
    // Cpi12 is checked so that a tab aimed at Cpi17 can be seen to move to Cpi12.
    form.RRadioCpi12->setChecked(true);
    // The form is shown and activated because focus events reach an active window only.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.ButtonOK->setFocus();
    form.RRadioCpi17->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.RRadioCpi12);
    // A backtab into the range's start group also lands on its checked option, RRadioBegScreen.
    form.RRadioBegFil->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.RRadioBegScreen) << "the range's start as well";
    form.RRadioCpi17->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(form.focusWidget(), form.RRadioCpi17) << "a click stays where it was";
    // The shared form is hidden again for the tests that expect it closed.
    form.hide();
}


// An activation that reaches the print-mode dialog after it closed leaves it
// as the close left it: the next job selects its named printer again.
TEST_F(PrnModeTest, ALateActivationOfTheClosedDialogChangesNothing)
{
    Install({});
    TSetTiskForm& form = SetTiskForm();
    // The dialog has never been run here, so the activation below reaches a hidden form.
    ASSERT_FALSE(form.isVisible());
    form.SelectNamedPrinter = true;
    // The activation event is sent directly, as a late one would arrive, while the dialog is not
    // visible.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    EXPECT_TRUE(form.SelectNamedPrinter);
}

} // namespace
