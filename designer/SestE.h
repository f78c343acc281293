// The template designer's window: one report template edited as a design
// document, with its undo list, its live data and its commands. The report
// component opens it through the designer's hook; the window hands the
// design to the report on a save, a preview or a print. A preview leaves
// the report with the previewed design, a print gives it back what it had.
#pragma once

#include "designer/DesignDocument.h"
#include "designer/DesignerData.h"
#include "designer/DesignerHook.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QActionGroup;

namespace designer {

class TOddil;
class TPapir;
class TPravitko;
class TScrollBoxNerix;
class TSesPrvek;
class TPropertyStrip;
class TSestDlg;
class TSestKonfigDlg;

class TFormSestE : public QDialog, public TDesignerWindow
{
    Q_OBJECT

public:
    explicit TFormSestE(QWidget* owner = nullptr);
    ~TFormSestE() override;

    // ---- the hook's side
    void DisablePrint() override;
    bool LoadReport(report::TSestavaTyp& report, int reserved, bool keepDescription) override;
    void PlaceWindow(const QRect& rect, int position, int windowState) override;
    bool ShowModal() override;

    // ---- saving
    // Writes the design and gives it to the report, which saves its template
    // (a detail's is saved by its master's designer); a box when it fails.
    bool StoreToReport();
    // Gives the current snapshot as it is to the report and saves it under
    // a name the operator chooses.
    bool SaveTemplateFromDesigner();

    // ---- the two entries of the design surface's controls (codes in DesignerCodes.h)
    qintptr DesignerCommand(int code, QObject* control);
    int DesignerNotice(int code, int a, int b);

    // Opens detail report n's own designer, owned by this one (which saves
    // the detail's template within its own); the evaluator's host comes
    // back to this window. A TSestError value.
    int EditDetail(int n);

    // Snapshot of the design after an edit, and the undo commands refreshed.
    void RecordChange(int kind);
    // "Oprava předlohy tiskové sestavy - <popis> (<file>)".
    void UpdateCaption();
    // ---- the element dialogs and the strip
    // Fills the property strip for the document's focused element.
    void ShowElementProperties();
    // The element dialog for the focused element (the font command for
    // several selected text elements; a detail's own designer for kind 15).
    void EditElement();
    // "Písmo...": the font of the focused element to every selected text element.
    void FontCommand();

    // ---- the report settings and the environment
    // The report settings dialog with one page (-1 all five pages, the
    // active one stays), group g chosen on "Skupiny". OK applies and records
    // the change; otherwise only what the groups changed at once stays
    // (recorded as a change when there is any).
    void RunReportSettings(int page, int group = -1);
    // A double click on a section panel: all pages, "Oddíly" or "Skupiny"
    // at its group active.
    void OpenSectionSettings(int section);
    void RunEnvironment();
    // The new-template wizard over snapshot 0; its modal result (1 after a
    // generated template).
    int VytvorNovouPredlohu();
    void NewTemplate();

    TPropertyStrip* Strip() const { return m_strip; }
    TSestDlg* SettingsDialog() const { return m_settingsDlg; }
    TSestKonfigDlg* EnvironmentDialog() const { return m_konfigDlg; }

    // Back to the selection tool.
    void StiskniSipku();

    // ---- the palette
    // A palette tool chosen: its tag, its cursor and its source combo.
    void ActionCommandExecute(int tag);
    // The source combo filled for a group tag (2000 fields, 4000 captions,
    // 6000 parameters, 10000 functions) with item `index` chosen (-1 none);
    // any other tag hides it.
    void FillSourceCombo(int groupTag, int index);
    // The next item of the page's source or function combo, after the last
    // the first.
    void NextSourceItem();
    void FillGroupCombo();
    void FillFunctionCombo();
    // A new element of the tool in use at x, y (1/100 inch) of a section;
    // a pending paste pastes there, the selection tool clears the selection.
    // The new element, or none.
    report::TSiReportElement* CreateElementAt(int section, int x, int y);
    // The cursor number of the tool in use (0 the arrow, 1 a paste).
    int CurrentCursor() const { return m_cursor; }
    int ToolTag() const { return m_toolTag; }

    // ---- user functions and references by name
    void AddFunctionCommand();
    void EditFunctionCommand();
    void DeleteFunctionCommand();
    void DeleteFunction(int n);
    void ReferText();

    // ---- the element tree
    void FillElementTree();
    // The tree rebuilt once the current event is handled (a press on one
    // of its nodes may be what changed the selection).
    void ScheduleTreeRefresh();
    // The element behind a tree node; none for the root and section nodes.
    report::TSiReportElement* TreeElement(QTreeWidgetItem* item) const;

    // ---- keys
    // The command of a key pressed while the paper or the element tree has
    // the focus; none for any other key.
    QAction* KeyCommand(int key, Qt::KeyboardModifiers modifiers) const;
    // The widget the key table and the arrow keys act on.
    QWidget* PaperWidget() const { return m_paper; }
    void SetPaperWidget(QWidget* paper);
    void ShowMousePosition(int x, int y);
    // The section under the mouse: the rulers' markers and its caption in
    // PanelSouradnicOdd (none: -1, an empty caption).
    void SetSectionUnderMouse(int section);

    TDesignDocument& Document() { return m_doc; }
    TDesignerLiveData& LiveData() { return m_data; }
    report::TSestavaTyp* Report() const { return m_report; }

    // ---- commands (the category "Prikaz")
    QAction* ActionNew = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionSaveAs = nullptr;
    QAction* ActionDel = nullptr;
    QAction* ActionKonfPrv = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionPreview = nullptr;
    QAction* ActionPrint = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionPaste = nullptr;
    QAction* ActionKonfSest = nullptr;
    QAction* ActionKonfig = nullptr;
    QAction* ActionClose = nullptr;
    QAction* ActionAlignSel = nullptr;
    QAction* ActionAlignAll = nullptr;
    QAction* ActionReferText = nullptr;
    QMenu* PopupMenuFunkci = nullptr;

    // ---- the palette (category "Prvek")
    QTabWidget* PageControlPrv = nullptr;
    QAction* ActionNoSelect = nullptr;
    QActionGroup* PaletteGroup = nullptr;
    QList<QAction*> PaletteActions; // in the order of the palette's table
    QAction* ActionFnInsert = nullptr;
    QAction* ActionFnDelete = nullptr;
    QAction* ActionFnEdit = nullptr;
    QFrame* PanelCbVyberuPrvku = nullptr;
    QComboBox* CBVyberPrvku = nullptr;
    QComboBox* CbVyberSkup = nullptr;
    QComboBox* CbVyberFunkce = nullptr;
    QComboBox* CbVyberDetail = nullptr;
    // A palette action by its name (ActionDb, ActionGrText, ...); none when unknown.
    QAction* PaletteAction(const QString& name) const;

    // ---- the element tree
    QSplitter* SplitterElementTree = nullptr;
    QFrame* PanelElementTree = nullptr;
    QTreeWidget* TreeViewElements = nullptr;

    // ---- controls
    QFrame* Panel1 = nullptr;
    QToolBar* ToolBar5 = nullptr;
    QComboBox* CBMeritka1 = nullptr;
    QComboBox* ComboBoxUnits = nullptr;
    QToolButton* BtnF1 = nullptr;
    QToolButton* BtnP1 = nullptr;
    QToolButton* BtnN1 = nullptr;
    QToolButton* BtnL1 = nullptr;
    QFrame* PanelObjektu = nullptr;
    QLineEdit* EditX = nullptr;
    QLineEdit* EditY = nullptr;
    QLineEdit* EditW = nullptr;
    QLineEdit* EditH = nullptr;
    QLabel* PanelSouradnicXY = nullptr;
    QLabel* PanelSouradnicOdd = nullptr;
    QFrame* PanelPoleEditace = nullptr;

    // ---- the design surface
    TScrollBoxNerix* ScrollBox1 = nullptr;
    TPapir* Papir = nullptr;
    // top, bottom, left, right
    TPravitko* Rulers[4] = {nullptr, nullptr, nullptr, nullptr};
    QToolButton* SBPrenesP = nullptr;
    QToolButton* SBPrenesZ = nullptr;

    // Builds the paper, its section panels and element controls from the
    // design (after a load and an undo step); nothing stays selected.
    void BuildSurface();
    // The paper, its controls and the rulers at the environment's zoom.
    void ApplySurfaceZoom();
    // The rulers' segments, unit, width and visibility from the design.
    void UpdateRulers();
    TSesPrvek* FocusedControl() const { return m_focused; }
    // Every control with the focused or the multi-selection flag.
    int SelectedCount() const;
    QList<TSesPrvek*> SelectedControls() const;

    // ---- selection
    void FocusElement(TSesPrvek* control);
    void AddToSelection(TSesPrvek* control);
    void RemoveFromSelection(TSesPrvek* control);
    void ClearSelection();
    void EnablePositionEdits(bool on);
    // The selection (or the focused control alone) moved or sized, in
    // 1/100 inch, kept in its section; one change recorded.
    void MoveSelected(double dx, double dy);
    void ResizeSelected(double dx, double dy);
    // The other members of a multi-selection follow the dragged one.
    void MoveOtherSelected(int dx, int dy);
    // Enter in a position edit (0 EditX, 1 EditY, 2 EditW, 3 EditH).
    void PositionEditEntered(int which);
    // The focused control's value back into the edit.
    void ShowPositionEdit(int which);
    void SnapToRaster(TSesPrvek* control);
    void AlignAll();
    void AlignSelected();
    // The focused control to the front or the back; recorded.
    void SetZOrder(bool toFront);
    void DeleteFocused();
    void DeleteElement(TSesPrvek* control);
    void DeleteSelected();

    // ---- the clipboard
    void Copy();
    void Cut();
    // The paste button: a pending paste, or none.
    void PasteCommand();
    bool CanPaste() const;
    void CopySelection(TOddil* panel);
    void PasteAt(TOddil* panel, int x, int y);
    void PasteLines(TOddil* panel, int dx, int dy);
    void EndPasteMode();
    bool PastePending() const { return m_pastePending; }

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void CreateActions();
    void CreateControls();
    void CreatePalette(QWidget* parent);
    void CreateElementTree();
    // Palette tools by the report: fields, parameters, functions, details.
    void EnablePaletteTools();
    void FunctionChosen();
    void ShowTreePanel(bool shown);
    // The arrow keys on the paper: move or size the selected elements.
    bool ArrowKey(int key, Qt::KeyboardModifiers modifiers);
    // The paper's cursor by its number (0 the arrow).
    void SetToolCursor(int cursor);
    TSesPrvek* ControlOf(const report::TSiReportElement* element) const;
    void HelpKey();
    // Whether the window may close: asks about unsaved changes.
    bool CloseQuery();
    // The lines to the report; false when the report cannot read them.
    bool GiveToReport(const report::TPredloha& lines);
    // Gives the lines to the report and saves them as told; a box when it fails.
    bool SaveWith(const report::TPredloha& lines, const std::function<bool()>& save);
    void AfterSave();
    void RefreshUndoRedo();
    void UpdateDataButtons();
    void BtnFLNPClick(int tag);
    // Undo (back) or redo, and the window follows the rebuilt design.
    void StepVariant(bool back);
    void Preview();
    void Print();
    void SetUnits(int unit);
    // A length in 1/100 inch as the edits show it in the designer unit.
    QString LengthText(int length) const;
    void SetZoom(int index, bool forced);
    void ShowSkippedLines();

    TDesignDocument m_doc;
    TDesignerLiveData m_data;
    TPropertyStrip* m_strip = nullptr;
    TSestDlg* m_settingsDlg = nullptr;
    TSestKonfigDlg* m_konfigDlg = nullptr;
    report::TSestavaTyp* m_report = nullptr;
    // What the report had when the window took it, or was last saved or previewed with.
    report::TPredloha m_reportLines;
    bool m_printEnabled = true;
    bool m_skippedToTell = false;
    bool m_closing = false;
    bool m_pastePending = false;
    int m_toolTag = 0;
    TSesPrvek* m_focused = nullptr;
    int m_sectionUnderMouse = -1;
    int m_cursor = 0;
    QAction* m_sourceComboAction = nullptr; // the tool bar's place of PanelCbVyberuPrvku
    QWidget* m_paper = nullptr;
    bool m_filtering = false;
    bool m_treeRefreshPending = false;
    // the last copy in this window
    report::TPredloha m_clipLines;
    int m_clipLeft = 0;
    int m_clipTop = 0;
    int m_clipFocus = -1;
    void CreateSurface();
    TOddil* PanelOfSection(int index) const;
    TSesPrvek* AddControl(TOddil* panel, report::TSiReportElement* element);
    void FreeControl(TSesPrvek* control);
    void UpdatePasteAction();
    // The document learns the focused and selected elements.
    void TellSelection();
    // The element's hint: the text naming its kind and source.
    QString ElementHint(const report::TSiReportElement* element) const;
};

} // namespace designer
