// The new-template wizard: the operator picks data fields into an ordered
// list and a column or row layout, and the wizard writes a whole template
// (header lines, title, date, captions, values, rules, page numbers).
// The generation is a plain function of the chosen fields and settings.
#pragma once

#include "report/template/SestModel.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QToolButton;

namespace report {
class TSestavaTyp;
}

namespace designer {

struct TEditorEnvironment;

// One chosen field as the generation needs it.
struct TWizardField
{
    int Number = 0;       // in the report's field list, from 0
    QString Name;
    QString Caption;
    int Width = 10;       // display width in characters
    int Alignment = 0;    // 0 left, 1 right, 2 centre
};

struct TWizardOptions
{
    bool RowStyle = false;
    bool ByName = false;         // data elements follow their field by name
    bool Captions = true;        // a caption for every field
    bool CaptionsAsText = false; // captions as fixed texts
    bool Detail = false;         // no page head or foot, no title, date or page number
};

// The chosen names that are still fields of the report, in the given order.
QList<TWizardField> WizardFields(const report::TSestavaTyp& report, const QStringList& chosen);
// Appends the element lines of the layout to the lines and puts the header
// lines (unit, raster, five sections) in front of them.
void GenerateTemplate(report::TPredloha& lines, const QList<TWizardField>& fields, const TWizardOptions& options,
                      const TEditorEnvironment& env, int printableHeight, int printableWidth);

// Where the chosen list's names go when names are moved between the lists:
// the selected rows (ascending) of `from` leave it, from the last selected
// to the first, to the end of `to`. Returns the row `from` selects after:
// its first formerly selected row, the last row when past the end, 0 when
// none was selected, -1 when it is empty.
int MoveNames(QStringList& from, QStringList& to, const QList<int>& selected);

class TDlgNovaSestava : public QDialog
{
public:
    explicit TDlgNovaSestava(QWidget* parent = nullptr);

    enum { ResultManual = 7 };

    // The chosen names in layout order.
    QStringList ChosenNames() const;
    TWizardOptions Options() const;
    // Appends the template of the chosen fields to the lines.
    void Generate(report::TPredloha& lines, const report::TSestavaTyp& report, int printableHeight,
                  int printableWidth) const;

    void done(int result) override;

    QListWidget* SrcList = nullptr;
    QListWidget* DstList = nullptr;
    QPushButton* IncludeBtn = nullptr;    // ">"
    QPushButton* IncAllBtn = nullptr;     // ">>"
    QPushButton* ExcludeBtn = nullptr;    // "<"
    QPushButton* ExAllBtn = nullptr;      // "<<"
    QToolButton* SBSloupce = nullptr;     // column style
    QToolButton* SBRadky = nullptr;       // row style
    QCheckBox* CBSledovatPodle = nullptr; // "Pol. podle názvu"
    QCheckBox* CBPopisyPolozek = nullptr; // "Popisy položek"
    QCheckBox* CBPopisyTextem = nullptr;  // "Popisy textem"
    QPushButton* BtnFormat = nullptr;     // "Formát papíru"
    QPushButton* OKBtn = nullptr;         // "Navrhnout"
    QPushButton* ManualBtn = nullptr;     // "Ručně"
    QPushButton* CancelBtn = nullptr;

    // Opens the report settings at the paper page.
    std::function<void()> OnPaperFormat;
    bool Detail = false;

    void Move(bool toChosen, bool all);

private:
    void UpdateButtons();
};

} // namespace designer
