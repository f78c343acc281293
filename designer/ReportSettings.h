// The report settings dialog: description, paper, margins, columns,
// raster, background, sections and the designer's groups. It shows and
// returns TReportSettingsValues (1/100 inch); groups act on the design at
// once. The preview and the label size are plain functions.
#pragma once

#include "designer/DesignUnits.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace report {
class TSestavaTyp;
}

namespace designer {

class TDesignDocument;

// A column count as typed: 1 when it is no whole number or below 1, at most 99.
int ColumnsFromText(const QString& text);

// The paper preview of a box: the sheet, the printable area, the label
// cells. Sizes of 0 or less and a column count below 1 draw an empty box.
struct TPaperPreview
{
    bool Valid = false;
    QRect Sheet;
    QRect Printable;
    int Rows = 1;
    int Columns = 1;
    int Pitch = 0;     // column pitch in pixels
    int CellWidth = 0;
    int RowHeight = 0;
    QString SizeText;      // "w x h"
    QString PrintableText; // printable "w x h"
};
TPaperPreview PaperPreviewOf(int boxWidth, int boxHeight, const TReportSettingsValues& v);
// "(w - left - right - (columns - 1) x gap) div columns x <body height>".
QString LabelSizeText(const TReportSettingsValues& v, const QString& bodyHeight);

class TSestDlg : public QDialog
{
public:
    explicit TSestDlg(QWidget* parent = nullptr);

    // Fills the controls in 1/100 inch from the design, then shows them in
    // the display unit.
    void ShowDocument(TDesignDocument& doc, report::TSestavaTyp* report, int displayUnit);
    // The values in 1/100 inch.
    TReportSettingsValues Values() const;
    void SetUnits(int unit);
    int Unit() const { return m_unit; }
    void LockPaperSettings(bool locked);
    enum { PageSestava = 0, PagePapir = 1, PageRastr = 2, PageOddily = 3, PageSkupiny = 4 };
    // Shows only the page (-1: all five, the active one stays) and chooses
    // group g on "Skupiny".
    void ShowPage(int page, int group = -1);
    // Makes the page the active one.
    void ActivatePage(int page);

    void done(int result) override;

    // After a group was inserted or deleted (the window refreshes its panels).
    std::function<void()> GroupsChanged;

    QTabWidget* Pages = nullptr;
    QLineEdit* EditPopis = nullptr;
    QLineEdit *EditSoubor = nullptr, *EditSlozka = nullptr;
    QLineEdit *ENumCopies = nullptr, *EStartPage = nullptr, *EEndPage = nullptr, *EMaxRecords = nullptr;
    QComboBox* CBFormat = nullptr;
    QPushButton *BtnUkaz = nullptr, *BtnPridej = nullptr, *BtnVynech = nullptr;
    QGroupBox* GroupFormat = nullptr;
    QGroupBox* GroupOrientace = nullptr;
    QRadioButton *RBVyska = nullptr, *RBSirka = nullptr;
    QCheckBox* CBZmenaOrientace = nullptr;
    QSpinBox *SESloupce = nullptr, *SEMezera = nullptr;
    QLabel* LabelStitek = nullptr;
    QGroupBox* GroupOkraje = nullptr;
    QSpinBox *SELevy = nullptr, *SEPravy = nullptr, *SEHorni = nullptr, *SEDolni = nullptr;
    QWidget* Preview = nullptr;
    QLabel *LabelSize = nullptr, *LabelPrintable = nullptr, *LabelUnit = nullptr;
    QRadioButton *RBGraficky = nullptr, *RBZnakovy = nullptr;
    QGroupBox* GroupRastr = nullptr;
    QLineEdit *EditRastrX = nullptr, *EditRastrY = nullptr;
    QGroupBox* GroupRoztec = nullptr;
    QRadioButton* RBRoztec[3] = {};
    QCheckBox *CBZobrazovat = nullptr, *CBZarovnavat = nullptr;
    QComboBox* CBUnits = nullptr;
    QCheckBox* CBVychozi = nullptr;
    QComboBox* CBPozadi = nullptr;
    QSpinBox *SEPozL = nullptr, *SEPozH = nullptr, *SEPozS = nullptr, *SEPozV = nullptr;
    QCheckBox *CBCelyPapir = nullptr, *CBTisknoutPozadi = nullptr;
    QCheckBox* CBOddil[5] = {};
    QLineEdit* EditVyska[5] = {};
    QCheckBox *CBNoveTelo = nullptr, *CBOdstrPoZac = nullptr, *CBOdstrPredKon = nullptr, *CBNeHlavaPosl = nullptr;
    QCheckBox *CBNeHlavaPrvni = nullptr, *CBPataPrvni = nullptr, *CBNePataPosl = nullptr, *CBKonecKPate = nullptr;
    QListWidget* ListSkupiny = nullptr;
    QPushButton *BtnIns = nullptr, *BtnDel = nullptr;
    QLineEdit* EditSkupVyraz = nullptr;
    QToolButton* SbSkupVyraz = nullptr;
    QCheckBox *CBSkupZac = nullptr, *CBSkupKon = nullptr, *CBSkupNovaStr = nullptr, *CBSkupNazev = nullptr;
    QLineEdit *EditSkupZac = nullptr, *EditSkupKon = nullptr;
    QLabel* LabelHelp = nullptr; // the help line: a group expression refused past its length
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

private:
    void TakePaper();
    void FormatChosen(int index);
    void FillFormats(int select);
    void UpdateBackground();
    void ShowGroup(int g);
    void StoreGroup();
    void FillGroups(int select);
    void PaintPreview(QWidget* box);
    QString UnitName() const;
    // The margin edits reach up to the limits (1/100 inch) in the dialog's
    // unit, never below the margin they show.
    void ApplyMarginLimits();

    TDesignDocument* m_doc = nullptr;
    report::TSestavaTyp* m_report = nullptr;
    TReportSettingsValues m_values;
    int m_unit = 0;
    int m_group = -1;
    bool m_busy = false;
    // Upper limits of the side and of the top and bottom margins (1/100
    // inch), set for each use.
    int m_sideMarginLimit = 0;
    int m_endMarginLimit = 0;
};

} // namespace designer
