// The editor environment dialog: raster, confirmations, undo depth,
// rulers, the display unit and what new elements start with. The values it
// applies are computed by plain functions of its entries.
#pragma once

#include "designer/EditorEnvironment.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace designer {

// A length text of one unit shown in another: a text that is no number counts as 0.
QString ConvertLengthText(const QString& text, int fromUnit, int toUnit);

// What the dialog's entries hold besides its check boxes and combos.
struct TEnvironmentEntries
{
    QString RastrX, RastrY, PocetUndo, Sirka, Vyska;
    int Unit = 0; // the unit of Sirka and Vyska
};
// Takes the entries into the record: a raster that is no whole number
// above 0 gives 8, an undo depth that is none keeps the depth, sizes that
// are none give 200 and 16; all bounded as when read from the file.
void ApplyEnvironmentEntries(TEditorEnvironment& env, const TEnvironmentEntries& entries);

class TSestKonfigDlg : public QDialog
{
public:
    explicit TSestKonfigDlg(QWidget* parent = nullptr);

    // Reads the report's settings file into the record and the record into
    // the controls; the zoom starts at 100 %.
    void LoadSettings(const QString& iniFileName);
    // The record into the controls.
    void ShowEnvironment(const TEditorEnvironment& env);
    // The controls into the record.
    void ReadEnvironment(TEditorEnvironment& env) const;
    int Unit() const { return m_unit; }

    void done(int result) override;

    QTabWidget* Pages = nullptr;
    QLineEdit* EditUndo = nullptr;
    QCheckBox *CBMazaniJedne = nullptr, *CBMazaniVice = nullptr, *CBPosunMimo = nullptr, *CBUndoSave = nullptr,
              *CBShowTree = nullptr, *CBPopisyPol = nullptr, *CBPismaAbec = nullptr;
    QComboBox* CBUnits = nullptr;
    QCheckBox *CBRastrZobrazovat = nullptr, *CBRastrZarovnavat = nullptr;
    QLineEdit *EditRastrX = nullptr, *EditRastrY = nullptr;
    QCheckBox *CBShowRulesTB = nullptr, *CBTrackingH = nullptr, *CBShowRulesLR = nullptr, *CBTrackingV = nullptr;
    QLineEdit *EditSirka = nullptr, *EditVyska = nullptr;
    QComboBox *CBZarovnani = nullptr, *CBZarovnaniCi = nullptr;
    QCheckBox* CBSledPodle = nullptr;
    QPushButton* BtnPismo = nullptr;
    QLabel* LabelSample = nullptr;
    QPushButton* BtnTiskarna = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The default font shown in the sample.
    QString FontName;
    int FontSize = 10;
    int FontColor = 0;
    int FontStyle = 0;
    int FontScript = 1;

private:
    void RefreshSample();
    QString m_iniFileName;
    int m_unit = 0;
};

} // namespace designer
