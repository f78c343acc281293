// The element properties dialog: position and size, alignment, spacing,
// angle, the font, barcode settings, the printing condition and the print
// handler of one element. Its caller picks a mode, fills the controls, and
// reads them back after OK (ElementEdit). The working font is composed by
// a plain function of the font page's choices.
#pragma once

#include "report/draw/SestUtil.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace report {
class TListFunkci;
class TSestavaTyp;
class TTemplateModel;
}

namespace designer {

// ---- the font page's arithmetic

// A size text that is no whole number above 0 counts as 12.
int FontSizeFromText(const QString& text);

struct TFontChoice
{
    QString Name;         // empty: no name chosen
    QString SizeText;
    int StyleBits = 0;
    int ColorIndex = -1;  // 0-15, -1 none
    int ScriptIndex = -1; // 0-7, -1 none
};

struct TComposedFont
{
    report::TTemplateFont Font;   // the working font
    report::TTemplateFont Sample; // as the sample shows it
    bool SizeEnabled = true;      // false for a text-printer font
};

// The working font from the choices; what is not chosen stays as it was.
// A text-printer font takes its own size.
TComposedFont ComposeFont(const report::TTemplateFont& working, const TFontChoice& choice);

// The bar widths both the strip and the dialog offer: the widths a template
// keeps (4-16 eighths, entries 0-12 of the width table).
QStringList KeptBarWidths();

class TDlgKonfPrvku : public QDialog
{
public:
    explicit TDlgKonfPrvku(QWidget* parent = nullptr);

    void SetTextMode();
    void SetFontOnlyMode();
    void SetConditionOnlyMode();
    void SetBarcodeMode();
    void ShowFont(const report::TTemplateFont& font);
    // Panel 1-5 of "Další vlastnosti:"; any other number shows none.
    void ShowExtraPanel(int n);
    int ExtraPanel() const;
    const report::TTemplateFont& WorkingFont() const { return m_font; }

    // What the user-function and builder dialogs need.
    report::TSestavaTyp* Report = nullptr;
    report::TTemplateModel* Design = nullptr;
    bool SledPodle = false;
    int GroupCount = 0;

    QTabWidget* Pages = nullptr;
    QLabel* LabelUnits = nullptr;
    QLabel* LabelHelp = nullptr; // the help line: an expression refused past its length
    // "Základní vlastnosti"
    QLineEdit* EdTyp = nullptr;
    QComboBox* CbIndex = nullptr;
    QLineEdit* EditText = nullptr;
    QLineEdit *EdL = nullptr, *EdH = nullptr, *EdS = nullptr, *EdV = nullptr;
    QComboBox* CBZarovnani = nullptr;
    QLineEdit* ERoztec = nullptr;
    QLineEdit* EAngleT = nullptr;
    QGroupBox* RGPodle = nullptr;
    QRadioButton* RGPodleCislo = nullptr;
    QRadioButton* RGPodleNazev = nullptr;
    QToolButton* SBCarT[4] = {};
    QGroupBox* Extra[5] = {};
    QCheckBox *CbTxMultiline = nullptr, *CBTxVarHeight = nullptr, *CBTxBlok = nullptr;
    QCheckBox *CBZarBlok = nullptr, *CBPromenVys = nullptr, *CBRtf = nullptr;
    QCheckBox *CBStretch = nullptr, *CBPomerStr = nullptr;
    QCheckBox *CbFnMultiline = nullptr, *CBFnVarHeight = nullptr, *CBFnBlok = nullptr;
    QPushButton* BtnFunkce = nullptr;
    // "Písmo prvku"
    QComboBox* CBFont = nullptr;
    QComboBox* CBColor = nullptr;
    QComboBox* CBSize = nullptr;
    QComboBox* CBScript = nullptr;
    QCheckBox *CBBold = nullptr, *CBItalic = nullptr, *CBUnderline = nullptr, *CBStrikeOut = nullptr;
    QLabel* LabelSample = nullptr;
    // "Čárový kód"
    QLineEdit *EdBcL = nullptr, *EdBcH = nullptr, *EdBcS = nullptr, *EdBcV = nullptr;
    QComboBox* CBBcTypBarCode = nullptr;
    QCheckBox* CBBcCheckSum = nullptr;
    QComboBox* CBBcSirkaBarCary = nullptr;
    QLineEdit* EditBcBarText = nullptr;
    QCheckBox* CBBcBarText = nullptr;
    QCheckBox* CBBcBarZ = nullptr;
    QLineEdit* EBcAngleT = nullptr;
    bool BarWidthChanged = false;
    // "Podmíněný tisk"
    QLineEdit* EditFnVyr = nullptr;
    QToolButton* SbVyraz = nullptr;
    QPushButton* BtnZrusit = nullptr;
    QGroupBox* GroupProgram = nullptr;
    QCheckBox* CbPrintHandler = nullptr;
    QLineEdit* EditPrintIdent = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The source combo's items are fields: the extra panel follows the
    // chosen field's type.
    bool SourceIsField = false;

protected:
    // opens at the size its shown pages ask for
    void showEvent(QShowEvent* e) override;

private:
    void FitToPages();
    void ShowPages(std::initializer_list<int> pages);
    void Compose();
    void SourceChanged(int index);
    report::TTemplateFont m_font;
    bool m_showing = false;
};

} // namespace designer
