// The print-mode dialog "Nastavení způsobu tisku": printer or port with its
// description and status, graphic or text mode, pitch, code-page conversion
// of text mode and the output. It is made once and kept; it shows the choice
// the print-mode runner computed and hands back what the operator chose.
#pragma once

#include "report/print/RaPrnMode.h"
#include "ui/RaForm.h"

#include <QStringList>

#include <functional>

class QAbstractButton;
class QComboBox;

namespace ui {
class TRButton;
class TRCheckBox;
class TRComboBox;
class TRGroupBox;
class TRLabel;
class TRPanel;
class TRRadioButton;
} // namespace ui

namespace report {

// The printer description of the two print dialogs.
struct TPrinterPanel {
    ui::TRPanel* PrSetPanel = nullptr;
    ui::TRComboBox* ComboPrint = nullptr;
    ui::TRButton* ButtonPrint = nullptr;
    ui::TRLabel* LabTyp = nullptr;
    ui::TRLabel* LabStav = nullptr;
    ui::TRLabel* LabTPort = nullptr;
    ui::TRLabel* LabTOr = nullptr;
    ui::TRLabel* LabKomentar = nullptr;
    void Build(QWidget* parent);
    // The current printer's driver, port, comment, status and orientation;
    // the combo shows the printers. False when no device of it can be made.
    bool DescribePrinter(const QStringList& printers, bool& listShowsPorts, int copies);
    // The text printer on PrinterPortName; the combo shows the ports.
    void DescribePort(const QStringList& ports, bool& listShowsPorts);
    // The combo's choice: the port name, or the printer chosen by its name.
    void TakeComboChoice(bool listShowsPorts);
    // "Nastavení": in graphic mode the printer's own dialog (printer, copies,
    // orientation), then describe(); the combo follows the printer chosen.
    void RunPrinterSetup(const QAbstractButton* graphicOption, int& copies, const std::function<void()>& describe);
};

// Entering a group of options: when the option that takes the focus is not
// the checked one, the checked option of its group gets the focus instead.
// True when the focus moved.
bool FocusCheckedOption(QWidget* entered);
// Makes Tab and Shift+Tab into a group of the form's options land on its
// checked option (FocusCheckedOption), while active() allows it.
void FocusCheckedOptionOnEntry(QWidget* form, std::function<bool()> active);

// Widens the combo to its widest name.
void FitComboToNames(QComboBox* combo, const QStringList& names);

// Whether the conversion tables "racnv.fnt" of the current folder hold the
// text-mode conversions (more than 8 records of 128 bytes).
bool ConversionTablesPresent();

class TSetTiskForm : public ui::TRForm
{
public:
    explicit TSetTiskForm(QWidget* parent = nullptr);
    ~TSetTiskForm() override;

    TPrinterPanel Panel;
    ui::TRComboBox*& ComboPrint = Panel.ComboPrint;
    ui::TRGroupBox* RGroupOutPr;
    ui::TRRadioButton* RRadioOutPr;
    ui::TRRadioButton* RRadioOutPdf;
    ui::TRRadioButton* RRadioOutView;
    ui::TRRadioButton* RRadioOutDisk;
    ui::TRGroupBox* RGroupTypPr;
    ui::TRRadioButton* RRadioTypGraf;
    ui::TRRadioButton* RRadioTypText;
    ui::TRGroupBox* RGroupChrSiz;
    ui::TRRadioButton* RRadioCpi10;
    ui::TRRadioButton* RRadioCpi12;
    ui::TRRadioButton* RRadioCpi17;
    ui::TRRadioButton* RRadioCpi20;
    ui::TRCheckBox* RCheckStVys;
    ui::TRGroupBox* RGroupConv;
    ui::TRRadioButton* RRadioOdces;
    ui::TRRadioButton* RRadioKamen;
    ui::TRRadioButton* RRadioLatin2;
    ui::TRButton* ButtonOK;
    ui::TRButton* ButtonCancel;
    ui::TRButton* ButtonPDF;
    int& PrintDialogCopies = PrintModeSettings().Copies;

    bool SettingUp = false;
    bool ListShowsPorts = false;
    QStringList PrinterNames;
    QStringList PortNames;
    bool& SelectNamedPrinter = PrintModeSettings().SelectNamedPrinter;
    bool TextModeFlag = true;
    QString PrinterToSelect;
    QString ChosenPrinterName;

    void FormActivate();
    void FormClose();
    // False keeps the form open (OK with PDF while PDF output is missing).
    bool RFormCloseQuery(int result);
    void UpdateControls();
    void UpdatePitchFit();
    void FillLists();
    void ShowPrinterDescription();
    void ButtonPDFClick();
    void ButtonPrintClick();
    void ComboPrintChange();
    void RRadioOutPrEnter();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The dialog of the print-mode runner: made at the first use, then kept.
TSetTiskForm& SetTiskForm();
// Frees the kept dialog (program end, tests).
void FreeSetTiskForm();
// Shows the kept dialog with the choice; on OK the choice takes what was
// chosen. The print-mode runner's dialog.
bool RunPrintModeForm(TPrintModeChoice& choice);
// Registers the dialogs of the print logic: the print-mode dialog and the
// paper-format dialog.
void InstallPrintDialogs();

} // namespace report
