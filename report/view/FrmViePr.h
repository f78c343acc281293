// The viewer's print dialog "Tisk z prohlížečky na tiskárnu": printer or port
// with its description, pitch, conversion and the range of the listing. The
// text viewer creates it once, keeps it, shows it and reads its controls.
#pragma once

#include "report/view/FrmSetpr.h"

#include <functional>

class QSpinBox;

namespace ui {
class TRaEdit;
}

namespace report {

class TViewPrForm : public ui::TRForm
{
public:
    explicit TViewPrForm(QWidget* parent = nullptr);
    ~TViewPrForm() override;

    TPrinterPanel Panel;
    ui::TRComboBox*& ComboPrint = Panel.ComboPrint;
    ui::TRGroupBox* RGroupTypPr;
    ui::TRRadioButton* RRadioTypGraf;
    ui::TRRadioButton* RRadioTypText;
    ui::TRGroupBox* RGroupChrSiz;
    ui::TRRadioButton* RRadioCpi0;
    ui::TRRadioButton* RRadioCpi10;
    ui::TRRadioButton* RRadioCpi12;
    ui::TRRadioButton* RRadioCpi17;
    ui::TRRadioButton* RRadioCpi20;
    ui::TRCheckBox* RCheck10;
    ui::TRGroupBox* RGroupConv;
    ui::TRRadioButton* RRadioOdces;
    ui::TRRadioButton* RRadioKamen;
    ui::TRRadioButton* RRadioLatin2;
    ui::TRGroupBox* RGroupRange;
    ui::TRCheckBox* RCheckTSqeez;
    ui::TRCheckBox* RCheckEndFil;
    ui::TRCheckBox* RCheckPrPag;
    ui::TRLabel* RLabelPages;
    ui::TRaEdit* RaEditPages;
    QSpinBox* UpDownPages;
    ui::TRLabel* RLabelLines;
    ui::TRaEdit* RaEditLines;
    QSpinBox* UpDownLines;
    ui::TRLabel* RLabelPagLin;
    ui::TRaEdit* RaEditPagLin;
    QSpinBox* UpDownPagLin;
    ui::TRPanel* RPanZacPr;
    ui::TRRadioButton* RRadioBegFil;
    ui::TRRadioButton* RRadioBegScreen;
    ui::TRRadioButton* RRadioBegFescue;
    ui::TRButton* ButtonOK;
    ui::TRButton* ButtonCancel;
    ui::TRButton* ButtonPDF;
    int PrintDialogCopies = 1;

    bool ListShowsPorts = false;
    QStringList PrinterNames;
    QStringList PortNames;
    bool PdfMode = false;
    // Whether the viewer shows its pointer line ("Zobrazení ukazovátka").
    std::function<bool()> ViewerPointerShown;

    void FormActivate();
    bool RFormCloseQuery(int result);
    void UpdateControls();
    void UpdatePitchControls();
    void UpdatePageBreakOption();
    void RCheckEndFilClick();
    void RaEditPagesChange();
    void ButtonPDFClick();
    // "Nastavení": the printer's own dialog, then the description.
    void ButtonPrintClick();
    void ComboPrintChange();
    void ShowPrinterDescription();
    void FillLinesPerPage(ui::TRaEdit* edit, QSpinBox* upDown);
    void FillLists();

    void done(int result) override;
};

// The viewer's print dialog, made at the first use and kept.
TViewPrForm& ViewPrintForm();
void FreeViewPrintForm();

} // namespace report
