// The browse window: the browse grid with a speed bar above it and, below
// it, the bar of column sums, the detail-panel area and the status bar; the
// in-place editor of edit mode; the settings kept in the settings file.
#pragma once

#include "browse/RaBrowIni.h"

#include "base/RaBrowseState.h"
#include "ui/RaFieldKind.h"
#include "ui/RaForm.h"
#include "ui/RaPrompt.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QTimer;

namespace ui {
class TRComboBox;
class TRPanel;
class TRSpeedButton;
class TRStatusBar;
} // namespace ui

namespace browse {

class TBStringGrid;
class TBrowForm;
class TBrowSource;
class TRBrowPan;
struct TBrowseHeader;
struct TBrowseWork;

// Runs the browse window for a prepared browse; true when a record was
// chosen (recordNo and the record variable then hold it).
bool RunBrowseForm(QObject* menuItem, TBrowSource& source, bool modal, TBrowseHeader& header, qint32& recordNo,
                   QByteArray* recordVar, const QString& title, const QString& fileSuffix,
                   const QString& sectionName);

// The folder of the settings file; the program folder unless set (tests).
extern std::function<QString()> BrowseSettingsFolder;
// The DBF export of the browse (set by the export) and the column list.
extern std::function<void(TBrowForm& form)> BrowseDatabaseExportHook;
// The Excel button's export, run when the spreadsheet switch is on.
extern std::function<void(TBrowForm& form)> BrowseSpreadsheetExportHook;
extern std::function<bool(TBrowForm& form, const QString& title)> BrowseColumnChooserHook;

class TBrowForm : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TBrowForm(TBrowSource* source, QWidget* parent = nullptr);
    ~TBrowForm() override;

    TBStringGrid& Grid() { return *m_grid; }
    TBrowSource* Source() const { return m_source; }
    TBrowseWork* State() const;
    TBrowseHeader* Header() const { return m_header; }
    QObject* MenuItem() const { return m_menuItem; }
    bool Closing() const { return m_closing; }
    bool Chosen() const { return m_chosen; }

    // Set-up of one run.
    void Prepare(TBrowseHeader& header, QObject* menuItem, const QString& title, const QString& section,
                 const QString& suffix, bool fresh);
    int RunModalBrowse();
    void CloseWithResult(bool chosen);
    bool Modeless() const { return m_modeless; }

    // Settings file.
    QString SettingsFile() const { return m_settingsFile; }
    QString SectionName() const { return m_section; }
    bool LoadSettings();
    void SaveSettings();
    bool SettingsApplied() const { return m_settingsApplied; }
    bool SavedWidthsApply() const { return m_settingsApplied; }
    int SavedWidth(int column) const;
    bool SavedPositionApplies() const { return m_positionApplies; }
    int SavedLeft() const { return m_saved.FormLeft; }
    int SavedTop() const { return m_saved.FormTop; }
    int SavedFormWidth() const { return m_saved.FormWidth; }
    int SavedClientHeight() const { return m_saved.FormClientHeight; }

    // Layout helpers for the grid's fitting.
    int FixedPartsHeight() const;
    int SpeedBarButtonsWidth() const;
    void AfterColumnWidths();
    void SetStatusWidths();
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    void ShowSortOrder();
    void ShowRowNumber();
    bool SpeedBarVisible() const;
    void SetSpeedBarVisible(bool visible);
    bool DatabaseButtonVisible() const;
    void SetSqeezButtons();
    // The bar of column sums follows the texts in row 0 of the grid's cells.
    void UpdateSumsBar();
    // The grid font from the speed bar's boxes and buttons.
    void ApplyFont(const QFont& font);
    void ShowFontState();
    void FillFontList();
    // The font dialog: Apply and OK put the dialog's font on the grid.
    void FontDialog();
    void BrowFontDialogApply(const QFont& font);

    // Commands of keys and buttons.
    void ToggleEditMode();
    void SetEditMode(bool on);
    bool EditMode() const;
    bool GridEditCheck();
    // A character typed on the grid in edit mode: kept for the editor, which
    // starts with the characters typed (the caret after a single one, more
    // all selected). False when the current cell cannot be edited.
    bool TypedOnGrid(const QString& text);
    void ColumnList();
    void DatabaseExport();
    // The Excel button: the spreadsheet export when the switch is on, else
    // the box that says it is not offered.
    void SpreadsheetExport();
    void DefaultShape();
    void RefreshContext();
    // RefreshContext, then the window fitted to the rows again (twice when
    // the vertical scroll bar came or went).
    void RefreshRows(int fitMode);
    void Freeze(bool more);
    void SetGridLines(bool on);
    void SetRowCursor(bool on);
    void DoubleClickRow();
    QLineEdit* Editor() const { return m_edit; }

    // Grid notifications.
    void GridCellSelected(int row);
    void GridTopLeftChanged();
    void GridColumnMoved(int from, int to);
    void RememberMouse(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void ForgetMouse();
    bool MouseButtonHeld() const { return m_mouseButtons != Qt::NoButton; }

    // Detail panels and bars.
    void AdoptDetailPanel(TRBrowPan* panel);
    void ReturnDetailPanel(TRBrowPan* panel);
    void ShowDetailArea(TRBrowPan* panel);
    void FlickerStatusBars();
    void UpdateDetailButton();
    QWidget* SumsBar() const { return m_sums; }
    QWidget* DetailArea() const { return m_detail; }
    ui::TRSpeedButton* EditButton() const { return m_editButton; }

    // The engine's browse settings kept with this window.
    base::TBrowseSearchSettings Context;
    void MakeCurrent();

protected:
    void Activate() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend bool RunBrowseForm(QObject*, TBrowSource&, bool, TBrowseHeader&, qint32&, QByteArray*, const QString&,
                              const QString&, const QString&);
    void FirstActivation();
    void StartAutoRefresh();
    void AutoRefreshTick();
    bool FinishRun(qint32* recordNo, QByteArray* recordVar);
    void PlaceGridEdit();
    void StartEditWithTyped();
    bool CommitEdit();
    void LeaveEditMode();
    void EditKey(QKeyEvent* event, bool& handled);
    void GridClick();
    QString EditFieldText(int row, int column) const;

    TBrowSource* m_source;
    TBrowseHeader* m_header = nullptr;
    QObject* m_menuItem = nullptr;
    TBStringGrid* m_grid = nullptr;
    ui::TRPanel* m_speedBar = nullptr;
    QWidget* m_sums = nullptr;
    QWidget* m_detail = nullptr;
    ui::TRStatusBar* m_status = nullptr;
    QLineEdit* m_edit = nullptr;
    ui::TRSpeedButton* m_fixFontsButton = nullptr;
    ui::TRComboBox* m_fontName = nullptr;
    ui::TRComboBox* m_fontSize = nullptr;
    ui::TRSpeedButton* m_fontDialButton = nullptr;
    ui::TRSpeedButton* m_boldButton = nullptr;
    ui::TRSpeedButton* m_italicButton = nullptr;
    ui::TRSpeedButton* m_underLineButton = nullptr;
    ui::TRSpeedButton* m_gridButton = nullptr;
    ui::TRSpeedButton* m_rowCellButton = nullptr;
    ui::TRSpeedButton* m_sqeezButton = nullptr;
    ui::TRSpeedButton* m_unSqeezButton = nullptr;
    ui::TRSpeedButton* m_optSizButton = nullptr;
    ui::TRSpeedButton* m_defSetButton = nullptr;
    ui::TRSpeedButton* m_detPanButton = nullptr;
    ui::TRSpeedButton* m_editButton = nullptr;
    ui::TRSpeedButton* m_databaseButton = nullptr;
    ui::TRSpeedButton* m_excelButton = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QString m_section, m_settingsFile, m_suffix;
    TBrowseSettings m_saved;
    bool m_settingsApplied = false;
    bool m_positionApplies = false;
    bool m_closing = false;
    bool m_chosen = false;
    bool m_busy = false;
    bool m_refitPending = true;
    bool m_activated = false;
    bool m_modal = false;
    bool m_modeless = false;  // runs without a modal loop; ends the browse when it closes
    bool m_fresh = false;     // made for this run (freed afterwards when nested)
    qint32 m_savedRowCount = 0;
    QByteArray m_callerRecord; // the caller's record variable before the run
    // The search mode and direction of this window, kept between its runs.
    bool m_searchInside = false;
    bool m_searchForward = true;
    ui::TKeyFilterProc m_savedKeyboardFilter, m_savedMessageFilter;
    bool m_filtersReplaced = false;
    Qt::KeyboardModifiers m_mouseModifiers;
    Qt::MouseButtons m_mouseButtons;
    int m_previousRow = 1;
    int m_editRow = 0, m_editColumn = 0;
    QByteArray m_editStart;  // the field as it was when the edit started
    QString m_editStartText;
    QString m_typedOnGrid;         // characters typed on the grid for the editor
    bool m_typedStartQueued = false;
    ui::TFieldSettings m_editSettings;  // the edited column's kind
    // What the settings file gets at closing.
    int m_closeSearchColumn = 1, m_closeFirstColumn = 1;
    QString m_closeDetail, m_closeLastText;
};

} // namespace browse
