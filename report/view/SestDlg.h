// The print dialog: printer, page range, copies and template, and the
// operator's decision between printing, previewing, editing the template
// and making a PDF.
//
//     TPrintDialogNerix dialog;
//     dialog.SetReport(&report);
//     switch (dialog.Execute()) { case 1: report.Preview(); ... }
#pragma once

#include "report/view/SestavyC.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace report {

class TSestava;

// The modal results of the dialog's buttons.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 12 };

class TSestPrintDlg : public QDialog
{
public:
    explicit TSestPrintDlg(QWidget* parent = nullptr);

    QGroupBox* GroupBoxPrinter;
    TComboBoxPrinter* ComboBoxPrinter;
    QPushButton* BtnProperty;
    QLabel* LabelDevice;
    QLabel* LabelPort;
    QCheckBox* CheckBoxToFile;
    // Why no printer is offered, when it is for want of the programs' own
    // temporary folder; hidden otherwise.
    QLabel* LabelNoPrinters;

    QGroupBox* GroupBoxPages;
    QSpinBox* SpinEditOd;
    QSpinBox* SpinEditDo;
    QSpinBox* SpinEditKopie;
    QCheckBox* CheckBoxActualPage;
    QCheckBox* CheckBoxOneRecord;

    QGroupBox* GroupBoxForm;
    TComboBoxPredloha* ComboBoxPredloha;
    QPushButton* BtnEdit;
    QLabel* LReportName;
    QLabel* LabelReportName;
    QCheckBox* CheckBoxSetDefault;

    QPushButton* BtnPDF;
    QPushButton* BtnPrint;
    QPushButton* BtnPreview;
    QPushButton* BtnCancel;
    QCheckBox* CheckBoxPrintBackground;

    // The client height the layout gave the form.
    int ClientHeight() const { return height(); }
    void SetClientHeight(int h);

    void FormCreate();
    void ComboBoxPrinterChange();
    void BtnPropertyClick();
    void CheckBoxActualPageClick();
    void ComboBoxPredlohaChange();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Press(QPushButton* button);
};

class TPrintDialogTyp
{
public:
    TPrintDialogTyp();
    virtual ~TPrintDialogTyp() = default;

    QString DialogCaption = QStringLiteral("Nastavení tisku");
    QString ReportDir;
    QString ReportMask;
    QString ReportName;
    bool ReportDirIgnore = true;
    int PrinterIndex = -1;
    qint32 StartPage = 1;
    qint32 EndPage = 9999;
    qint32 PrintCopies = 1;
    bool BtnPropertyEnabled = true;
    bool BtnEditEnabled = true;
    bool BtnPreviewEnabled = true;
    bool BtnPrintEnabled = true;
    bool ShowPdfButton = false;
    bool ShowGroupPrinter = true;
    bool ShowGroupPages = true;
    bool ShowGroupReport = true;
    bool ShowActualPage = false;
    bool ShowOneRecord = false;
    bool ShowPrintToFile = false;
    bool ShowDefaultReport = false;
    bool ShowBackground = false;
    bool ShowReportName = true;
    // The operator's options.
    bool PrintToFile = false;
    bool PrintActualPage = false;
    bool PrintOneRecord = false;
    bool SetAsDefault = false;
    bool PrintBackground = false;
    TNactiSeznamPredlohEvent OnLoadReportList;
    // The window the dialog is shown over (may be null).
    QWidget* Owner = nullptr;

    // Shows the dialog: 0 cancel, 1 preview, 2 print, 3 edit the template,
    // 4 PDF. On anything but 0 the choices are read back.
    virtual int Execute();

    // Puts the settings into a created form and lays it out.
    void PrepareForm(TSestPrintDlg& form);
    // The result of a modal result, and the choices read back for it.
    int TakeResult(TSestPrintDlg& form, int modalResult);
};

// The print dialog bound to a file-based report: it takes the report's
// settings and writes the operator's choices back.
class TPrintDialogNerix : public TPrintDialogTyp
{
public:
    TSestava* Report() const { return m_report; }
    // Takes the report's settings at once; null unbinds.
    void SetReport(TSestava* report);
    void TakeReportSettings();
    // The PDF button is offered (ShowPdfButton).
    bool PdfEnabled() const { return ShowPdfButton; }
    void SetPdfEnabled(bool enabled) { ShowPdfButton = enabled; }

    int Execute() override;

private:
    TSestava* m_report = nullptr;
};

} // namespace report
