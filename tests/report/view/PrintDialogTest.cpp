/*
 * Exercises the print-setup dialog (TPrintDialogTyp), its form TSestPrintDlg, and the printer and
 * template combo boxes, all against a fake print system that the fixture fills with queues. The
 * dialog object holds the settings: PrepareForm lays out a form from its Show* flags, and Execute
 * runs the form modally and returns a code for the button that closed it. OnModal registers a
 * callback that drives the modal form once it appears, so each one is set up before the Execute
 * call it serves. TemplateListTest adds a temporary folder of template files for the template
 * combo and for TPrintDialogNerix, which copies settings from a TSestava and writes them back.
 */
#include "report/print/PrintFixture.h"
#include "ui/ModalHelper.h"

#include "report/run/Sestavy.h"
#include "report/view/SestDlg.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <unistd.h>

using namespace report;
using testing_support::OnModal;
using testing_support::Queue;

namespace {

class PrintDialogTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        // Beta is installed before Alfa, so later checks on the printer combo's order and default
        // selection do not just follow install order.
        Install({Queue("Beta"), Queue("Alfa", "Laser Alfa")}, "Alfa");
    }
};

// ---- layout

TEST_F(PrintDialogTest, LayoutFollowsTheShownGroups)
{
    struct Row {
        const char* why;
        bool printer, pages, report, actualPage, oneRecord;
        int buttonsTop, clientHeight;
        QRect pagesGroup;
    };
    // In every row clientHeight is buttonsTop + 40, for example 283 + 40 = 323, and the background
    // check box sits 4 pixels below the button tops. The pages group is 65 high without page
    // options and 81 high with either the current-page or the one-record option.
    const Row rows[] = {
        {"all groups hidden", false, false, false, false, false, 8, 48, QRect(8, 14, 467, 65)},
        {"printer group only", true, false, false, false, false, 110, 150, QRect(8, 116, 467, 65)},
        {"all groups, no page options: the pages group shrinks and moves down", true, true, true, false, false,
         283, 323, QRect(8, 116, 467, 65)},
        {"all groups with the current-page option", true, true, true, true, false, 283, 323,
         QRect(8, 110, 467, 81)},
        {"pages group with the one-record option only", false, true, false, false, true, 101, 141,
         QRect(8, 8, 467, 81)},
        {"template group only", false, false, true, false, false, 88, 128, QRect(8, 14, 467, 65)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TPrintDialogTyp dialog;
        dialog.ShowGroupPrinter = row.printer;
        dialog.ShowGroupPages = row.pages;
        dialog.ShowGroupReport = row.report;
        dialog.ShowActualPage = row.actualPage;
        dialog.ShowOneRecord = row.oneRecord;
        // A fresh form for each row, so geometry left over from an earlier layout cannot hide a
        // wrong result.
        TSestPrintDlg form;
        dialog.PrepareForm(form);
        for (QPushButton* b : {form.BtnPrint, form.BtnPreview, form.BtnCancel, form.BtnPDF})
            EXPECT_EQ(b->y(), row.buttonsTop) << b->objectName();
        EXPECT_EQ(form.CheckBoxPrintBackground->y(), row.buttonsTop + 4);
        EXPECT_EQ(form.ClientHeight(), row.clientHeight);
        EXPECT_EQ(form.GroupBoxPages->geometry(), row.pagesGroup);
        EXPECT_EQ(form.GroupBoxPrinter->isVisibleTo(&form), row.printer);
        EXPECT_EQ(form.GroupBoxPages->isVisibleTo(&form), row.pages);
        EXPECT_EQ(form.GroupBoxForm->isVisibleTo(&form), row.report);
    }
}

TEST_F(PrintDialogTest, PdfButtonStandsLeftOfPrintOrInPlaceOfTheBackgroundBox)
{
    TPrintDialogTyp dialog;
    // With ShowBackground off, the PDF button takes the spot where the background check box would
    // stand.
    dialog.ShowPdfButton = true;
    {
        TSestPrintDlg form;
        dialog.PrepareForm(form);
        EXPECT_TRUE(form.BtnPDF->isVisibleTo(&form));
        EXPECT_FALSE(form.CheckBoxPrintBackground->isVisibleTo(&form));
        EXPECT_EQ(form.BtnPDF->x(), form.CheckBoxPrintBackground->x());
    }
    dialog.ShowBackground = true;
    {
        TSestPrintDlg form;
        dialog.PrepareForm(form);
        EXPECT_TRUE(form.CheckBoxPrintBackground->isVisibleTo(&form));
        // With the background box shown, the PDF button moves to sit one button width plus a 7
        // pixel gap left of the print button.
        EXPECT_EQ(form.BtnPDF->x(), form.BtnPrint->x() - form.BtnPDF->width() - 7);
        EXPECT_GT(form.BtnPDF->x(), form.CheckBoxPrintBackground->x());
    }
    dialog.ShowPdfButton = false;
    TSestPrintDlg form;
    dialog.PrepareForm(form);
    EXPECT_FALSE(form.BtnPDF->isVisibleTo(&form));
}

TEST_F(PrintDialogTest, TextsAndDefaults)
{
    TPrintDialogTyp dialog;
    EXPECT_EQ(dialog.DialogCaption, "Nastavení tisku");
    // PrinterIndex indexes the full Printers() list, which may hold more than the installed
    // queues, so it is compared through indexOf rather than as a literal.
    EXPECT_EQ(dialog.PrinterIndex, Printer().Printers().indexOf("Alfa"));
    TSestPrintDlg form;
    dialog.PrepareForm(form);
    EXPECT_EQ(form.windowTitle(), "Nastavení tisku");
    EXPECT_EQ(form.GroupBoxPrinter->title(), "Tiskárna");
    EXPECT_EQ(form.GroupBoxPages->title(), "Rozsah stránek");
    EXPECT_EQ(form.GroupBoxForm->title(), "Tiskový formulář");
    EXPECT_EQ(form.BtnProperty->text(), "Vlastnosti...");
    EXPECT_EQ(form.BtnEdit->text(), "Upravit...");
    EXPECT_EQ(form.BtnPrint->text(), "Tisk");
    EXPECT_EQ(form.BtnPreview->text(), "Náhled");
    EXPECT_EQ(form.BtnCancel->text(), "Storno");
    EXPECT_EQ(form.BtnPDF->text(), "PDF");
    EXPECT_EQ(form.CheckBoxToFile->text(), "Tisknout do souboru");
    EXPECT_EQ(form.CheckBoxActualPage->text(), "Tisknout aktuální stránku");
    EXPECT_EQ(form.CheckBoxOneRecord->text(), "Tisknout pouze jeden záznam");
    EXPECT_EQ(form.CheckBoxSetDefault->text(), "Nastavit jako výchozí formulář");
    EXPECT_EQ(form.CheckBoxPrintBackground->text(), "Tisknout pozadí");
    EXPECT_EQ(form.width(), 483);
    EXPECT_EQ(form.ComboBoxPrinter->currentText(), "Alfa");
    EXPECT_EQ(form.LabelDevice->text(), "Alfa");
    // The port text is whatever the fake print system reports for the Alfa queue.
    EXPECT_EQ(form.LabelPort->text(), "tofile:/dev/null/Alfa");
    EXPECT_EQ(form.SpinEditDo->maximum(), 9999);
    EXPECT_EQ(form.SpinEditOd->minimum(), 1);
}

TEST_F(PrintDialogTest, CurrentPageOptionDisablesTheRange)
{
    TPrintDialogTyp dialog;
    dialog.ShowActualPage = true;
    TSestPrintDlg form;
    dialog.PrepareForm(form);
    // The form is shown so that the mouse click reaches the check box.
    form.show();
    // Ticking the current-page option disables both range fields and keeps the copy count
    // editable. The second click undoes it.
    QTest::mouseClick(form.CheckBoxActualPage, Qt::LeftButton);
    EXPECT_FALSE(form.SpinEditOd->isEnabled());
    EXPECT_FALSE(form.SpinEditDo->isEnabled());
    EXPECT_TRUE(form.SpinEditKopie->isEnabled());
    QTest::mouseClick(form.CheckBoxActualPage, Qt::LeftButton);
    EXPECT_TRUE(form.SpinEditOd->isEnabled());
}

// ---- Execute

TEST_F(PrintDialogTest, ExecuteResultsByButtons)
{
    struct Row {
        const char* button;
        int result;
    };
    // Execute return codes: preview 1, print 2, edit 3, PDF 4, cancel 0.
    const Row rows[] = {{"BtnPreview", 1}, {"BtnPrint", 2}, {"BtnEdit", 3}, {"BtnPDF", 4}, {"BtnCancel", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        TPrintDialogTyp dialog;
        // The PDF button is hidden by default, so it must be turned on before it can be clicked.
        dialog.ShowPdfButton = true;
        // Buttons are found by object name, so renaming one in the form breaks this lookup.
        OnModal([&row](QWidget* w) {
            auto* b = w->findChild<QPushButton*>(QString::fromLatin1(row.button));
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(), row.result);
    }
}

TEST_F(PrintDialogTest, ExecuteByKeys)
{
    {
        TPrintDialogTyp dialog;
        // Return on the form, with no button holding focus, acts as the print button.
        OnModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        EXPECT_EQ(dialog.Execute(), 2) << "Enter presses the print button";
    }
    {
        TPrintDialogTyp dialog;
        OnModal([](QWidget* w) {
            auto* preview = w->findChild<QPushButton*>("BtnPreview");
            preview->setFocus();
            QTest::keyClick(preview, Qt::Key_Return);
        });
        EXPECT_EQ(dialog.Execute(), 1) << "Enter on a button presses that button";
    }
    {
        TPrintDialogTyp dialog;
        OnModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_EQ(dialog.Execute(), 0);
    }
    {
        TPrintDialogTyp dialog;
        dialog.BtnPrintEnabled = false;
        OnModal([](QWidget* w) {
            QTest::keyClick(w, Qt::Key_Return);
            // If Return had closed the form, the Escape below would go to a closed widget and the
            // result would not show the fault. Checking visibility first catches it.
            ASSERT_TRUE(w->isVisible()) << "a disabled print button is not pressed";
            QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.Execute(), 0);
    }
}

TEST_F(PrintDialogTest, ResultReadsBackTheChoicesAndCloseBoxChangesNothing)
{
    TPrintDialogTyp dialog;
    dialog.ShowOneRecord = true;
    dialog.StartPage = 2;
    dialog.EndPage = 5;
    dialog.PrintCopies = 3;
    // The closing run starts from the preset values (start 2, end 5, copies 3) and changes every
    // field before closing through the window's close box.
    OnModal([](QWidget* w) {
        auto* form = static_cast<TSestPrintDlg*>(w);
        EXPECT_EQ(form->SpinEditOd->value(), 2);
        form->SpinEditDo->setValue(7);
        form->SpinEditKopie->setValue(4);
        QTest::mouseClick(form->CheckBoxOneRecord, Qt::LeftButton);
        form->ComboBoxPrinter->setCurrentIndex(form->ComboBoxPrinter->findText("Beta"));
        form->close();
    });
    // Closing through the close box returns 0 and leaves every dialog field as it was before
    // Execute.
    EXPECT_EQ(dialog.Execute(), 0);
    EXPECT_EQ(dialog.EndPage, 5);
    EXPECT_EQ(dialog.PrintCopies, 3);
    EXPECT_FALSE(dialog.PrintOneRecord);
    EXPECT_EQ(dialog.PrinterIndex, Printer().Printers().indexOf("Alfa"));

    // The dialog is reused: the second run starts from the unchanged values, so StartPage still
    // reads 2 while the other edits are written back by the print button.
    OnModal([](QWidget* w) {
        auto* form = static_cast<TSestPrintDlg*>(w);
        form->SpinEditDo->setValue(7);
        form->SpinEditKopie->setValue(4);
        QTest::mouseClick(form->CheckBoxOneRecord, Qt::LeftButton);
        form->ComboBoxPrinter->setCurrentIndex(form->ComboBoxPrinter->findText("Beta"));
        // Choosing a printer in the combo updates the device label at once.
        EXPECT_EQ(form->LabelDevice->text(), "Beta");
        QTest::mouseClick(form->BtnPrint, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.StartPage, 2);
    EXPECT_EQ(dialog.EndPage, 7);
    EXPECT_EQ(dialog.PrintCopies, 4);
    EXPECT_TRUE(dialog.PrintOneRecord);
    EXPECT_EQ(dialog.PrinterIndex, Printer().Printers().indexOf("Beta"));
}

// ---- printers

TEST_F(PrintDialogTest, PrinterComboLeavesTheVirtualPrinterOut)
{
    // The virtual PDF printer is expected in Printers() beside the fake queues, and the test
    // cannot run without it.
    ASSERT_TRUE(Printer().Printers().contains("PDFCreator")) << "the test needs the Ghostscript library";
    TComboBoxPrinter combo;
    // A negative index selects the default queue, Alfa.
    combo.SelectPrinter(-1);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    // The combo lists Alfa before Beta even though Beta was installed first, and the virtual
    // printer is left out.
    EXPECT_EQ(items, QStringList({"Alfa", "Beta"}));
    EXPECT_EQ(combo.GetPrinterIndex(), Printer().Printers().indexOf("Alfa"));
    combo.SelectPrinter(Printer().Printers().indexOf("PDFCreator"));
    // Selecting the virtual printer, an index past the end, or a negative index other than -1
    // leaves no valid printer, so GetPrinterIndex reports -1.
    EXPECT_EQ(combo.GetPrinterIndex(), -1);
    combo.SelectPrinter(99);
    EXPECT_EQ(combo.GetPrinterIndex(), -1);
    combo.SelectPrinter(-5);
    EXPECT_EQ(combo.GetPrinterIndex(), -1);
    combo.SelectPrinter(Printer().Printers().indexOf("Beta"));
    EXPECT_EQ(combo.currentText(), "Beta");
    // The installed count likewise excludes the virtual printer.
    EXPECT_EQ(InstalledPrinterCount(), 2);
}

TEST_F(PrintDialogTest, OnlyTheVirtualPrinterCountsAsNoPrinter)
{
    // Installing no queues leaves only the virtual printer in the list.
    Install({});
    ASSERT_EQ(Printer().Printers(), QStringList({"PDFCreator"}));
    TPrintDialogTyp dialog;
    EXPECT_EQ(dialog.PrinterIndex, -1);
    // A stale index is set before Execute to show that the dialog writes back -1 and does not keep
    // 7.
    dialog.PrinterIndex = 7;
    OnModal([](QWidget* w) {
        auto* form = static_cast<TSestPrintDlg*>(w);
        // With no real printer, every printing control is disabled and the combo is empty, but
        // preview still works.
        EXPECT_FALSE(form->BtnPrint->isEnabled());
        EXPECT_FALSE(form->BtnProperty->isEnabled());
        EXPECT_FALSE(form->ComboBoxPrinter->isEnabled());
        EXPECT_FALSE(form->CheckBoxToFile->isEnabled());
        EXPECT_EQ(form->ComboBoxPrinter->count(), 0);
        EXPECT_EQ(form->LabelDevice->text(), "");
        QTest::mouseClick(form->BtnPreview, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.PrinterIndex, -1);
}

// ---- templates

QByteArray TemplateWithDescription(const QByteArray& description)
{
    // Builds a small template whose second line carries the quoted description that the template
    // list displays. An empty description leaves the list to show the file name.
    return "I,1,10,0,4\r\nI,0,\"" + description + "\",x\r\n";
}

class TemplateListTest : public PrintDialogTest
{
protected:
    void SetUp() override
    {
        PrintDialogTest::SetUp();
        dir.Write("a.pts", TemplateWithDescription("Parte \xe8\x65rn\xe1")); // Windows-1250 "Parte černá"
        // This template has no description line, so it is listed by its file name.
        dir.Write("Oznameni.PTS", "I,1,10,0,4\r\nI,5,0\r\n");
        // Not matched by the *.pts mask, so it must not appear in the list.
        dir.Write("pozn.txt", TemplateWithDescription("no template"));
        dir.Write("x.pts", TemplateWithDescription(""));
    }
    // Points the shared combo at the temporary folder with the *.pts mask. ReportDirIgnore is
    // cleared so the folder is used.
    TComboBoxPredloha& Combo()
    {
        combo.ReportDirIgnore = false;
        combo.SetReportDir(dir.Path());
        combo.SetReportMask("*.pts");
        return combo;
    }
    // Each item is rendered as "shown text = stored file name" so that a single comparison checks
    // both.
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i) + " = " + combo.Entry(i).FileName;
        return items;
    }

    testing_support::TTempDir dir;
    TComboBoxPredloha combo;
};

TEST_F(TemplateListTest, TemplatesAreListedByTheirDescriptionLines)
{
    Combo().FillList();
    // The mask matches Oznameni.PTS despite the upper-case extension, so matching ignores case.
    EXPECT_EQ(Items(), QStringList({"Parte černá = a.pts", "Oznameni.PTS = Oznameni.PTS", "x.pts = x.pts"}));
}

TEST_F(TemplateListTest, UnreadableTemplateIsListedByItsFileName)
{
    // a link whose file is gone cannot be read, whoever runs the test
    ASSERT_TRUE(QFile::link(dir.File("gone.pts"), dir.File("b.pts")));
    Combo().FillList();
    EXPECT_EQ(Items(), QStringList({"Parte černá = a.pts", "b.pts = b.pts", "Oznameni.PTS = Oznameni.PTS",
                                    "x.pts = x.pts"}));
    QString description = "old";
    // A failed read returns false and clears the output, shown by the "old" value being replaced
    // with an empty string.
    EXPECT_FALSE(ReadTemplateDescription(dir.File("b.pts"), description));
    EXPECT_EQ(description, "");
}

TEST_F(TemplateListTest, TemplateWithoutReadPermissionIsListedByItsFileName)
{
    const QString path = dir.Write("b.pts", TemplateWithDescription("Skryta"));
    // All permission bits are removed before the root check. The temporary folder cleans up the
    // file either way.
    QFile::setPermissions(path, QFileDevice::Permissions());
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    Combo().FillList();
    EXPECT_EQ(Items(), QStringList({"Parte černá = a.pts", "b.pts = b.pts", "Oznameni.PTS = Oznameni.PTS",
                                    "x.pts = x.pts"}));
}

TEST_F(TemplateListTest, SelectFileIgnoresCaseAndTheBoundReportFollows)
{
    TSestava report;
    Combo().Report = &report;
    // Matching ignores case. The combo reports the stored name Oznameni.PTS, while the bound
    // report gets Oznameni.pts.
    combo.SelectFile("OZNAMENI.pts");
    EXPECT_EQ(combo.GetFileName(), "Oznameni.PTS");
    EXPECT_EQ(report.GetReportName(), "Oznameni.pts");
    // An unknown name clears the selection but leaves the bound report untouched.
    combo.SelectFile("missing.pts");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.GetFileName(), "");
    EXPECT_EQ(report.GetReportName(), "Oznameni.pts") << "no selection leaves the report's name";
}

TEST_F(TemplateListTest, DroppingTheListDownRefillsItAndKeepsTheChoice)
{
    Combo().SelectFile("x.pts");
    // The file is added after the list was filled, so only the refill on opening the popup can
    // pick it up: 3 templates plus the new one make 4.
    dir.Write("0novy.pts", TemplateWithDescription("Novy"));
    combo.show();
    combo.showPopup();
    combo.hidePopup();
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.GetFileName(), "x.pts");
    EXPECT_EQ(combo.currentText(), "x.pts");
}

TEST_F(TemplateListTest, MaskGetsThePtsExtensionUnlessAHandlerFillsTheList)
{
    TComboBoxPredloha c;
    // Without a list handler, the mask's extension is forced to .pts, keeping the folder part.
    c.SetReportMask("reports\\*.txt");
    EXPECT_EQ(c.ReportMask(), "reports\\*.pts");
    // Once a handler fills the list, the mask is kept as given and the handler's entries replace
    // the folder scan.
    c.SetOnNactiSeznam([](TComboBoxPredloha& self) { self.AddTemplate("vlastni/sablona.pts", ""); });
    c.SetReportMask("reports\\*.txt");
    EXPECT_EQ(c.ReportMask(), "reports\\*.txt");
    c.SelectFile("VLASTNI/Sablona.pts");
    // An entry with an empty description shows only the file-name part of its path, while
    // GetFileName keeps the full path. SelectFile ignores case across the path as well.
    EXPECT_EQ(c.currentText(), "sablona.pts");
    EXPECT_EQ(c.GetFileName(), "vlastni/sablona.pts");
}

TEST_F(TemplateListTest, MaskFolderPrefixesTheFoundNames)
{
    QDir(dir.Path()).mkdir("Sestavy");
    dir.Write("Sestavy/Druha.pts", TemplateWithDescription("Druh\xe1"));
    combo.ReportDirIgnore = false;
    combo.SetReportDir(dir.Path());
    // The folder part of the mask is prefixed to each found name, so the stored FileName is
    // Sestavy/Druha.pts.
    combo.SetReportMask("Sestavy/*.pts");
    combo.FillList();
    EXPECT_EQ(Items(), QStringList({"Druhá = Sestavy/Druha.pts"}));
}

TEST_F(TemplateListTest, DialogShowsTheChosenTemplateAndNerixWritesBack)
{
    TSestava report;
    report.ReportDirIgnore = false;
    report.SetReportDir(dir.Path());
    report.SetReportName("a.pts");
    report.StartPage = 3;
    report.PrintCopies = 2;
    report.TiskJedenZaznam = true;
    TPrintDialogNerix dialog;
    dialog.ReportMask = "*.pts";
    dialog.ShowOneRecord = true;
    // SetReport copies the report's name, start page, copies and one-record flag into the dialog's
    // fields.
    dialog.SetReport(&report);
    EXPECT_EQ(dialog.ReportName, "a.pts");
    EXPECT_EQ(dialog.StartPage, 3);
    EXPECT_TRUE(dialog.PrintOneRecord);
    // The PDF button stays off until SetPdfEnabled, which turns ShowPdfButton on.
    EXPECT_FALSE(dialog.PdfEnabled());
    dialog.SetPdfEnabled(true);
    EXPECT_TRUE(dialog.ShowPdfButton);

    OnModal([](QWidget* w) {
        auto* form = static_cast<TSestPrintDlg*>(w);
        EXPECT_EQ(form->ComboBoxPredloha->currentText(), "Parte černá");
        EXPECT_EQ(form->LabelReportName->text(), "a.pts");
        EXPECT_TRUE(form->CheckBoxOneRecord->isChecked());
        EXPECT_TRUE(form->BtnPDF->isVisible());
        // Changing the template updates the report-name label at once.
        form->ComboBoxPredloha->setCurrentIndex(form->ComboBoxPredloha->findText("Oznameni.PTS"));
        EXPECT_EQ(form->LabelReportName->text(), "Oznameni.PTS");
        form->SpinEditKopie->setValue(5);
        QTest::mouseClick(form->CheckBoxOneRecord, Qt::LeftButton);
        QTest::mouseClick(form->BtnPDF, Qt::LeftButton);
    });
    // The PDF button writes the choices back into the report: the template name, 5 copies and the
    // cleared one-record flag. The start page was not edited and stays 3.
    EXPECT_EQ(dialog.Execute(), 4);
    EXPECT_EQ(report.GetReportName(), "Oznameni.pts");
    EXPECT_EQ(report.PrintCopies, 5);
    EXPECT_EQ(report.StartPage, 3);
    EXPECT_FALSE(report.TiskJedenZaznam);

    OnModal([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton); });
    // Set after the callback is registered but before Execute, so the cancelled run must leave 9
    // in place.
    report.PrintCopies = 9;
    EXPECT_EQ(dialog.Execute(), 0);
    EXPECT_EQ(report.PrintCopies, 9) << "cancel writes nothing back";
}

TEST_F(TemplateListTest, TemplateMissingFromTheListKeepsTheReportsName)
{
    TSestava report;
    report.ReportDirIgnore = false;
    report.SetReportDir(dir.Path() + "nowhere/");
    report.SetReportName("vlastni.pts");
    // The report folder does not exist, so the template list is empty and the report's own name
    // cannot be matched in it.
    TPrintDialogNerix dialog; // no mask: the list stays empty
    dialog.ShowGroupReport = false;
    dialog.SetReport(&report);
    OnModal([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("BtnPreview"), Qt::LeftButton); });
    EXPECT_EQ(dialog.Execute(), 1);
    // Although the report's template is not in the list, preview leaves the report's name
    // unchanged.
    EXPECT_EQ(report.GetReportName(), "vlastni.pts");
}

} // namespace
