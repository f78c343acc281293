/*
 * Runs the report template designer window. It builds the actions, toolbar, property strip,
 * element tree and design surface, then loads a report's template into the design document `m_doc`
 * and its undo variants. Through `m_report` it saves, previews and prints the current variant.
 * `m_reportLines` holds the lines the report should keep, and `done()` gives them back if a trial
 * run left other lines there. Every hand-over to the report is followed by `m_data.Bind()`.
 * `LoadReport` must run before `ShowModal`. The surface calls back through `DesignerCommand` and
 * `DesignerNotice`, which never let an exception out.
 */
#include "designer/SestE.h"

#include "designer/DesignSurface.h"
#include "designer/DesignUnits.h"
#include "designer/DesignerBox.h"
#include "designer/DesignerImages.h"
#include "designer/Palette.h"
#include "designer/EditorEnvironment.h"
#include "designer/ElementEdit.h"
#include "designer/NovaSestava.h"
#include "designer/PropertyStrip.h"
#include "designer/ReportSettings.h"
#include "designer/SestKonfig.h"
#include "report/print/SestPapir.h"
#include "report/view/SestLogo.h"
#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestTyp.h"
#include "report/view/SestViewApi.h"
#include "ui/RaTyping.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QApplication>
#include <QGridLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace designer {

namespace {

// Title prefix; `UpdateCaption` appends the description and the report's file name to it.
const QString CaptionText = QStringLiteral("Oprava předlohy tiskové sestavy");
// Shown by `SaveWith` for every failure: handing the lines over, a false result or an exception in
// the save itself.
const QString SaveFailedText = QStringLiteral("Předlohu se nepodařilo uložit.");

// An empty caption falls back to the object name, and an empty hint makes the tooltip the action's
// text. The status tip takes the hint as it is, even when empty. Actions created with `enabled`
// false stay disabled until the form enables them.
QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QString& hint,
                    bool enabled = true)
{
    auto* action = new QAction(caption.isEmpty() ? name : caption, parent);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? action->text() : hint);
    action->setStatusTip(hint);
    action->setEnabled(enabled);
    return action;
}

// The caption of the section under the mouse: as wide as its text up to a
// limit, shortened with an ellipsis where the strip has less room; the whole
// caption is its hint.
class TSectionCaption : public QLabel
{
public:
    using QLabel::QLabel;
    // Caps the preferred width at `MaxWidth` (240 px), so a long section caption cannot widen the
    // strip; the height is QLabel's own.
    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        return {std::min(hint.width(), MaxWidth), hint.height()};
    }
    // The smallest width is QLabel's minimum or the stub "Zá…" plus the margin on both sides,
    // whichever is less. This lets the layout shrink the caption down to that stub.
    QSize minimumSizeHint() const override
    {
        const QSize hint = QLabel::minimumSizeHint();
        return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("Zá…")) + 2 * margin()),
                hint.height()};
    }

protected:
    // Paints the text itself rather than through QLabel, eliding it at the right to the room
    // inside the margins. The full text stays available as the tooltip set by
    // `SetSectionUnderMouse`.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }

private:
    static constexpr int MaxWidth = 240;
};

} // namespace

// The actions must exist before `CreateControls`, which gives them to the toolbar buttons. The
// zoom is set with index 6 unforced and the unit starts at 0. `LoadReport` later applies the
// environment's zoom forced and the template's own unit.
TFormSestE::TFormSestE(QWidget* owner) : QDialog(owner), m_data(m_doc)
{
    setObjectName(QStringLiteral("FormSestE"));
    resize(740, 466);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowTitle(CaptionText);
    CreateActions();
    CreateControls();
    m_settingsDlg = new TSestDlg(this);
    // Groups inserted or deleted in the settings dialog change the design at once, so the document
    // is notified with no particular element.
    m_settingsDlg->GroupsChanged = [this] { m_doc.NotifyElementChanged(nullptr); };
    m_konfigDlg = new TSestKonfigDlg(this);
    // A focus change refreshes the strip and the X/Y/W/H edits, guarded, and schedules a tree
    // refresh.
    m_doc.FocusChanged = [this] {
        Guarded([this] { ShowElementProperties(); });
        ScheduleTreeRefresh();
    };
    report::SelectReportPrinter(-2); // printer resolution factors back to 1, no printer chosen
    SetZoom(6, false);
    SetUnits(0);
    StiskniSipku();
    RefreshUndoRedo();
}

// The application-wide event filter may still be installed if the window never got its hide event,
// so it is removed here.
TFormSestE::~TFormSestE()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void TFormSestE::CreateActions()
{
    ActionNew = MakeAction(this, QStringLiteral("ActionNew"), QStringLiteral("Nová předloha..."),
                           QStringLiteral("Vytvořit novou předlohu"));
    ActionSave = MakeAction(this, QStringLiteral("ActionSave"), QStringLiteral("Uložit předlohu"),
                            QStringLiteral("Uložit předlohu"));
    ActionSaveAs = MakeAction(this, QStringLiteral("ActionSaveAs"), QStringLiteral("Uložit předlohu jako..."), {});
    ActionDel = MakeAction(this, QStringLiteral("ActionDel"), QStringLiteral("Smazat prvek"),
                           QStringLiteral("Smazat vybraný prvek"), false);
    ActionKonfPrv =
        MakeAction(this, QStringLiteral("ActionKonfPrv"), {}, QStringLiteral("Opravit vlastnosti prvku"), false);
    ActionUndo = MakeAction(this, QStringLiteral("ActionUndo"), {}, QStringLiteral("Zrušit změny"), false);
    ActionRedo = MakeAction(this, QStringLiteral("ActionRedo"), {}, QStringLiteral("Znovu provést změny"), false);
    ActionPreview = MakeAction(this, QStringLiteral("ActionPreview"), QStringLiteral("Náhled sestavy"),
                               QStringLiteral("Náhled sestavy"));
    ActionPrint = MakeAction(this, QStringLiteral("ActionPrint"), QStringLiteral("Tisk sestavy"),
                             QStringLiteral("Tisk sestavy"));
    ActionCut = MakeAction(this, QStringLiteral("ActionCut"), {}, QStringLiteral("Vystřihnout do úschovy"), false);
    ActionCopy = MakeAction(this, QStringLiteral("ActionCopy"), {}, QStringLiteral("Kopírovat do úschovy"), false);
    ActionPaste = MakeAction(this, QStringLiteral("ActionPaste"), {}, QStringLiteral("Vložit z úschovy"), false);
    // The only checkable action; its checked state shows the paste tool, while `DesignerCommand`
    // reports a pending paste as -1.
    ActionPaste->setCheckable(true);
    ActionKonfSest = MakeAction(this, QStringLiteral("ActionKonfSest"), QStringLiteral("Nastavení předlohy..."),
                                QStringLiteral("Nastavit vlastnosti sestavy"));
    ActionKonfig = MakeAction(this, QStringLiteral("ActionKonfig"), QStringLiteral("Nastavení prostředí..."),
                              QStringLiteral("Nastavit prostředí editoru"));
    ActionClose = MakeAction(this, QStringLiteral("ActionClose"), QStringLiteral("Konec oprav"),
                             QStringLiteral("Ukončit práci v editoru předloh"));
    ActionAlignSel =
        MakeAction(this, QStringLiteral("ActionAlignSel"), QStringLiteral("Vyrovnat vybrané do rastru"), {}, false);
    ActionAlignAll =
        MakeAction(this, QStringLiteral("ActionAlignAll"), QStringLiteral("Vyrovnat vše do rastru"), {}, false);
    ActionReferText =
        MakeAction(this, QStringLiteral("ActionReferText"), QStringLiteral("Přesměrovat odkazy podle názvu"), {});

    // The result is dropped here because `SaveWith` already shows the failure box.
    connect(ActionSave, &QAction::triggered, this, [this] { Guarded([this] { StoreToReport(); }); });
    connect(ActionSaveAs, &QAction::triggered, this, [this] {
        Guarded([this] {
            SaveTemplateFromDesigner();
            // Save As may give the report another file name, which the caption shows.
            UpdateCaption();
        });
    });
    connect(ActionUndo, &QAction::triggered, this, [this] { Guarded([this] { StepVariant(true); }); });
    connect(ActionRedo, &QAction::triggered, this, [this] { Guarded([this] { StepVariant(false); }); });
    connect(ActionPreview, &QAction::triggered, this, [this] { Guarded([this] { Preview(); }); });
    connect(ActionPrint, &QAction::triggered, this, [this] { Guarded([this] { Print(); }); });
    // `close()` ends in `done()`, so closing from the menu or the toolbar goes through the save
    // query.
    connect(ActionClose, &QAction::triggered, this, [this] { close(); });
    connect(ActionNew, &QAction::triggered, this, [this] { Guarded([this] { NewTemplate(); }); });
    connect(ActionKonfPrv, &QAction::triggered, this, [this] { Guarded([this] { EditElement(); }); });
    connect(ActionKonfSest, &QAction::triggered, this, [this] { Guarded([this] { RunReportSettings(-1); }); });
    connect(ActionKonfig, &QAction::triggered, this, [this] { Guarded([this] { RunEnvironment(); }); });
    connect(ActionReferText, &QAction::triggered, this, [this] { Guarded([this] { ReferText(); }); });

    // Built from the same action objects as the toolbar, so both always share the enabled states.
    PopupMenuFunkci = new QMenu(this);
    PopupMenuFunkci->setObjectName(QStringLiteral("PopupMenuFunkci"));
    PopupMenuFunkci->addAction(ActionNew);
    PopupMenuFunkci->addAction(ActionSave);
    PopupMenuFunkci->addAction(ActionSaveAs);
    PopupMenuFunkci->addSeparator();
    QMenu* edits = PopupMenuFunkci->addMenu(QStringLiteral("Úpravy"));
    edits->addAction(ActionAlignAll);
    edits->addAction(ActionAlignSel);
    edits->addSeparator();
    edits->addAction(ActionReferText);
    PopupMenuFunkci->addSeparator();
    PopupMenuFunkci->addAction(ActionPreview);
    PopupMenuFunkci->addAction(ActionPrint);
    PopupMenuFunkci->addSeparator();
    PopupMenuFunkci->addAction(ActionKonfSest);
    PopupMenuFunkci->addAction(ActionKonfig);
    PopupMenuFunkci->addAction(ActionClose);
}

void TFormSestE::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(2, 2, 2, 2);
    ToolBar5 = new QToolBar(Panel1);
    ToolBar5->setObjectName(QStringLiteral("ToolBar5"));
    // fourteen buttons in two rows of seven
    auto* rows = new QWidget(ToolBar5);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Position `i` in this list fixes both the icon (`FirstCommandImage` + `i`) and the cell (row
    // `i` / 7, column `i` % 7). For example `ActionSave` at `i` = 7 lands at row 1, column 0.
    // Reordering the list moves icons and buttons together.
    const QList<QAction*> tools = {ActionNew,  ActionDel,     ActionUndo,  ActionPreview,  ActionCut,
                                   ActionCopy, ActionPaste,   ActionSave,  ActionKonfPrv,  ActionRedo,
                                   ActionPrint, ActionKonfSest, ActionKonfig, ActionClose};
    for (int i = 0; i < tools.size(); ++i) {
        tools.at(i)->setIcon(DesignerImage(FirstCommandImage + i));
        auto* button = new QToolButton(rows);
        button->setObjectName(QStringLiteral("Btn") + tools.at(i)->objectName());
        button->setDefaultAction(tools.at(i));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedSize(25, 25);
        // Clicking a tool button must not take the keyboard focus from the paper.
        button->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(button, i / 7, i % 7);
    }
    ToolBar5->addWidget(rows);
    top->addWidget(ToolBar5);
    CreatePalette(Panel1);
    top->addWidget(PageControlPrv, 1);

    auto* panel2 = new QFrame(Panel1);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* right = new QHBoxLayout(panel2);
    right->setContentsMargins(0, 0, 0, 0);
    CBMeritka1 = new QComboBox(panel2);
    CBMeritka1->setObjectName(QStringLiteral("CBMeritka1"));
    QStringList zooms;
    report::FillZoomList(zooms);
    CBMeritka1->addItems(zooms);
    // `activated` fires only on the user's choice, which always forces the zoom to apply.
    connect(CBMeritka1, &QComboBox::activated, this, [this](int index) { Guarded([this, index] { SetZoom(index, true); }); });
    right->addWidget(CBMeritka1);
    ComboBoxUnits = new QComboBox(panel2);
    ComboBoxUnits->setObjectName(QStringLiteral("ComboBoxUnits"));
    ComboBoxUnits->addItems({QStringLiteral("0,01 inch"), QStringLiteral("0,1 mm"), QStringLiteral("0,1 pica"),
                             QStringLiteral("1 point"), QStringLiteral("10 twips")});
    connect(ComboBoxUnits, &QComboBox::activated, this, [this](int unit) {
        Guarded([this, unit] {
            SetUnits(unit);
            // A unit change is recorded like any edit, so it can be undone.
            RecordChange(ckUnits);
        });
    });
    right->addWidget(ComboBoxUnits);
    // The tags 1 to 4 given to `BtnFLNPClick` for first, previous, next and last; `LoadReport`
    // calls it with 0.
    const struct {
        QToolButton** button;
        const char* name;
        const char* text;
        const char* hint;
        int tag;
    } buttons[] = {
        {&BtnF1, "BtnF1", "|<", "První záznam", 1},
        {&BtnP1, "BtnP1", "<", "Předchozí záznam", 2},
        {&BtnN1, "BtnN1", ">", "Další záznam", 3},
        {&BtnL1, "BtnL1", ">|", "Poslední záznam", 4},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(panel2);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromLatin1(b.text));
        button->setToolTip(QString::fromUtf8(b.hint));
        const int tag = b.tag;
        // The tag is copied into a local so the lambda captures a plain value.
        connect(button, &QToolButton::clicked, this, [this, tag] { Guarded([this, tag] { BtnFLNPClick(tag); }); });
        right->addWidget(button);
        *b.button = button;
    }
    top->addWidget(panel2);
    layout->addWidget(Panel1);

    PanelObjektu = new QFrame(this);
    PanelObjektu->setObjectName(QStringLiteral("PanelObjektu"));
    PanelObjektu->setFixedHeight(27);
    auto* strip = new QHBoxLayout(PanelObjektu);
    strip->setContentsMargins(2, 1, 2, 1);
    // The loop goes over the members' addresses, so each new edit is stored straight into its
    // member.
    for (QLineEdit** edit : {&EditX, &EditY, &EditW, &EditH}) {
        *edit = new QLineEdit(PanelObjektu);
        (*edit)->setFixedWidth(60);
        // a typed value as long as the longest shown (-254000 in 0,1 mm); a shown one is never cut
        ui::RefuseUnencodableInput(*edit, 7);
        (*edit)->setEnabled(false);
        strip->addWidget(*edit);
    }
    // The names are set after the loop, which knows only the addresses.
    EditX->setObjectName(QStringLiteral("EditX"));
    EditY->setObjectName(QStringLiteral("EditY"));
    EditW->setObjectName(QStringLiteral("EditW"));
    EditH->setObjectName(QStringLiteral("EditH"));
    m_strip = new TPropertyStrip(m_doc, PanelObjektu);
    // The strip reports the kind of each change, which is recorded as one undo step.
    m_strip->Changed = [this](int kind) { Guarded([this, kind] { RecordChange(kind); }); };
    m_strip->FontCommand = [this] { Guarded([this] { FontCommand(); }); };
    strip->addWidget(m_strip, 1);
    // Shows the caption of the section under the mouse; `SetSectionUnderMouse` sets its text and
    // tooltip.
    PanelSouradnicOdd = new TSectionCaption(PanelObjektu);
    PanelSouradnicOdd->setObjectName(QStringLiteral("PanelSouradnicOdd"));
    strip->addWidget(PanelSouradnicOdd);
    PanelSouradnicXY = new QLabel(PanelObjektu);
    PanelSouradnicXY->setObjectName(QStringLiteral("PanelSouradnicXY"));
    PanelSouradnicXY->setMinimumWidth(160);
    strip->addWidget(PanelSouradnicXY);
    layout->addWidget(PanelObjektu);

    SplitterElementTree = new QSplitter(Qt::Horizontal, this);
    SplitterElementTree->setObjectName(QStringLiteral("SplitterElementTree"));
    SplitterElementTree->setChildrenCollapsible(false);
    CreateElementTree();
    PanelPoleEditace = new QFrame(SplitterElementTree);
    PanelPoleEditace->setObjectName(QStringLiteral("PanelPoleEditace"));
    PanelPoleEditace->setAutoFillBackground(true);
    PanelPoleEditace->setBackgroundRole(QPalette::Mid);
    SplitterElementTree->addWidget(PanelPoleEditace);
    // Index 1 is the editing panel, so it takes all extra width when the window grows. The
    // starting sizes 185 + 555 equal the 740 px width set in the constructor.
    SplitterElementTree->setStretchFactor(1, 1);
    SplitterElementTree->setSizes({185, 555});
    layout->addWidget(SplitterElementTree, 1);
    CreateSurface();
    SetPaperWidget(Papir);
}

// ---- the hook's side

void TFormSestE::DisablePrint()
{
    // Remembered because `Preview` and `Print` re-enable `ActionPrint` from `m_printEnabled`, not
    // unconditionally.
    m_printEnabled = false;
    ActionPrint->setEnabled(false);
}

// The second parameter is unused. The order matters: bind the report and data, take the raster and
// zoom from the environment, then copy the report's template into `m_reportLines` and variant 0,
// and load the design from it. Only after that are the undo depth and the template's unit applied.
// It returns false only when an empty template's wizard is rejected.
bool TFormSestE::LoadReport(report::TSestavaTyp& report, int, bool keepDescription)
{
    m_report = &report;
    m_doc.SetReport(&report);
    m_doc.KeepDescription = keepDescription;
    UpdateCaption();
    m_data.Bind();
    BtnFLNPClick(0);

    TEditorEnvironment& env = EditorEnvironment();
    m_konfigDlg->LoadSettings(report.IniFileName);
    m_doc.Raster.StepX = env.RastrX;
    m_doc.Raster.StepY = env.RastrY;
    m_doc.Raster.Show = env.RastrZobrazovat;
    m_doc.Raster.Snap = env.RastrZarovnavat;
    m_doc.UpdateRasterUnits();
    SetZoom(env.ZoomIndex, true);

    // The lines the report should hold when the window closes; `done()` gives them back if a trial
    // run left others.
    m_reportLines = report.Predloha();
    TListVariant& variants = m_doc.Variants();
    report::TPredloha& first = *variants.GetPredloha(0);
    first = m_reportLines;
    m_doc.ClearDesign();
    m_doc.LoadDesign(first);
    // The depth is set after variant 0 holds the loaded template.
    variants.SetDepth(env.PocetUndo);
    SetUnits(m_doc.Unit());
    UpdateCaption();
    RefreshUndoRedo();
    BuildSurface();
    m_data.RefreshDataElements();
    EnablePaletteTools();
    m_skippedToTell = !m_doc.SkippedLines().isEmpty(); // told over the window, once it shows
    // an empty template starts with the wizard; "Ručně" opens it empty
    if (first.isEmpty())
        return VytvorNovouPredlohu() != QDialog::Rejected;
    return true;
}

// Lists the numbers of the lines loading skipped; it returns without a box when there were none.
// `showEvent` queues it so the box appears over the visible window.
void TFormSestE::ShowSkippedLines()
{
    const QList<int>& skipped = m_doc.SkippedLines();
    if (skipped.isEmpty())
        return;
    DesignerBox(QStringLiteral("Varování"),
                QStringLiteral("Předloha obsahuje řádky, které nelze přečíst (%1).\n"
                               "Tyto řádky byly vynechány a po uložení v předloze nebudou.")
                    .arg(report::SkippedLinesText(skipped, m_doc.Model().CutLineNumber())),
                platform::MbOk | platform::MbIconExclamation);
}

void TFormSestE::PlaceWindow(const QRect& rect, int position, int windowState)
{
    report::PlaceReportWindow(*this, rect, position, windowState);
}

bool TFormSestE::ShowModal()
{
    // True only for Accepted.
    return exec() == QDialog::Accepted;
}

// ---- saving

bool TFormSestE::GiveToReport(const report::TPredloha& lines)
{
    // Returns false without a report or when `SetPredloha` throws. The data view is rebound
    // whether or not the report took the lines.
    if (!m_report)
        return false;
    bool given = true;
    try {
        m_report->SetPredloha(lines);
    } catch (...) {
        given = false;
    }
    m_data.Bind();
    return given;
}

bool TFormSestE::StoreToReport()
{
    // The design is written into the current variant first, so the save includes the latest edits.
    report::TPredloha& current = m_doc.Variants().CurrentPredloha();
    m_doc.WriteDesign(current);
    return SaveWith(current, [this] {
        // a detail's template travels in its master's, which its designer saves
        auto* master = qobject_cast<TFormSestE*>(parent());
        // A detail with a master designer saves through the master's `DesignerNotice(dnSave)`,
        // which answers 0 on success and 5 on failure. Without such a master, the detail report
        // saves its own template.
        if (m_report->IsDetail() && master)
            return master->DesignerNotice(dnSave, 0, 0) == 0;
        return m_report->SaveTemplate() == report::seOK;
    });
}

bool TFormSestE::SaveTemplateFromDesigner()
{
    // Hands over a copy of the current variant as it stands.
    const report::TPredloha current = m_doc.Variants().CurrentPredloha();
    return SaveWith(current, [this] { return m_report->SaveTemplateAs() == report::seOK; });
}

// Steps in order: hand the lines over, run `save`, rebind the data. A failed hand-over, a false
// result or an exception all end in the one error box and false.
bool TFormSestE::SaveWith(const report::TPredloha& lines, const std::function<bool()>& save)
{
    bool saved = false;
    if (GiveToReport(lines)) {
        try {
            saved = save();
        } catch (...) {
            saved = false;
        }
        m_data.Bind();
    }
    if (!saved) {
        DesignerBox(QStringLiteral("Chyba"), SaveFailedText, platform::MbOk | platform::MbIconHand);
        return false;
    }
    // Updated only on success, so `done()` will not later restore older lines over the saved ones.
    m_reportLines = lines;
    AfterSave();
    return true;
}

void TFormSestE::AfterSave()
{
    m_doc.Modified = false;
    // Without the UndoSave option the variants are cut down to the current one, so undo cannot
    // reach past a save.
    if (!EditorEnvironment().UndoSave)
        m_doc.Variants().KeepCurrentOnly();
    RefreshUndoRedo();
}

// ---- closing

bool TFormSestE::CloseQuery()
{
    if (!m_doc.Modified)
        return true;
    const int answer = DesignerBox(QStringLiteral("Potvrzení"),
                                   QStringLiteral("V předloze sestavy byly provedeny změny. Uložit?"),
                                   platform::MbYesNoCancel | platform::MbIconQuestion);
    if (answer == platform::IdYes) {
        // a failed save keeps the window open with its box: nothing is lost
        return StoreToReport();
    }
    return answer == platform::IdNo;
}

void TFormSestE::done(int result)
{
    // `m_closing` stops a second close from running the query again while the first is still
    // asking.
    if (m_closing)
        return;
    m_closing = true;
    bool close = false;
    try {
        close = CloseQuery();
    } catch (...) {
        // An exception in the query lets the window close rather than trapping it open.
        close = true;
    }
    if (close && m_report && m_report->Predloha() != m_reportLines)
        GiveToReport(m_reportLines); // a trial run left the design in the report
    // The flag is cleared before `QDialog::done`, so a later close attempt is not swallowed.
    m_closing = false;
    if (close)
        QDialog::done(result);
}

void TFormSestE::keyPressEvent(QKeyEvent* e)
{
    // Plain Escape takes the same path as the "Konec oprav" action. With any modifier, the key
    // goes to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        ActionClose->trigger();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormSestE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // the form sees F1, the key table and the arrow keys before its controls
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    ShowTreePanel(EditorEnvironment().ShowTree);
    if (Papir)
        Papir->setFocus(); // the paper is the active control
    Guarded([this] { m_data.RefreshDataElements(); });
    if (m_skippedToTell) {
        // Cleared before queuing, so the warning appears once per load even if the window is shown
        // again.
        m_skippedToTell = false;
        QMetaObject::invokeMethod(this, [this] { ShowSkippedLines(); }, Qt::QueuedConnection);
    }
}

void TFormSestE::hideEvent(QHideEvent* e)
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QDialog::hideEvent(e);
}

void TFormSestE::contextMenuEvent(QContextMenuEvent* e)
{
    // Any right-click that reaches the form opens the function menu at the mouse.
    PopupMenuFunkci->popup(e->globalPos());
}

// ---- the surface's entries

qintptr TFormSestE::DesignerCommand(int code, QObject* control)
{
    try {
        // Commands that need an element do nothing when `control` is not a `TSesPrvek`.
        auto* element = dynamic_cast<TSesPrvek*>(control);
        switch (code) {
        case dcSelectionTool: StiskniSipku(); return 0;
        case dcFocus:
            if (element)
                FocusElement(element);
            return 0;
        // The focused control is returned as an integer pointer.
        case dcFocusedControl: return qintptr(m_focused);
        case dcDeselect:
            if (element)
                RemoveFromSelection(element);
            return 0;
        case dcSelect:
            if (element)
                AddToSelection(element);
            return 0;
        case dcEditElement: EditElement(); return 0;
        case dcToolInUse: return m_pastePending ? -1 : m_toolTag;
        case dcSelectedCount: return SelectedCount();
        case dcNextSource: NextSourceItem(); return 0;
        default: return 0; // dcSelectionChanging among them
        }
    } catch (...) {
        return 0; // no exception leaves the surface's call
    }
}

int TFormSestE::DesignerNotice(int code, int a, int b)
{
    try {
        // Codes from `dnCreateElement` to `dnCreateElementLast` carry a tool index as their
        // offset. For example `dnCreateElement` + 2 calls `CreateElementAt(2, a, b)` at the point
        // `a`, `b`.
        if (code >= dnCreateElement && code <= dnCreateElementLast) {
            // a paste, a new element, or the selection cleared
            CreateElementAt(code - dnCreateElement, a, b);
            return 0;
        }
        switch (code) {
        case dnPosition:
            EditX->setText(LengthText(a));
            EditY->setText(LengthText(b));
            return 0;
        case dnSize:
            EditW->setText(LengthText(a));
            EditH->setText(LengthText(b));
            return 0;
        case dnMoveOthers: MoveOtherSelected(a, b); return 0;
        case dnRecordChange: RecordChange(a); return 0;
        case dnSectionSettings: OpenSectionSettings(a); return 0;
        case dnMousePosition:
            ShowMousePosition(a, b);
            // Each ruler moves its marker for the section under the mouse to the new position.
            for (TPravitko* ruler : Rulers)
                if (ruler)
                    ruler->SetMarker(m_sectionUnderMouse, a, b);
            return 0;
        case dnSectionHeight:
            // Passes the section's current height, or 0 when section `a` does not exist. Only a
            // true result records a change, but the rulers are updated either way.
            if (SectionHeightChanged(m_doc, a, m_doc.Section(a) ? m_doc.Section(a)->Height : 0))
                RecordChange(ckSectionHeight);
            UpdateRulers();
            return 0;
        // 5 is the failure answer the detail's `StoreToReport` checks for; 0 means saved.
        case dnSave: return StoreToReport() ? 0 : 5;
        case dnSectionUnderMouse: SetSectionUnderMouse(a); return 0;
        default: return 0;
        }
    } catch (...) {
        return code == dnSave ? 5 : 0; // no exception leaves the surface's call
    }
}

void TFormSestE::SetSectionUnderMouse(int section)
{
    m_sectionUnderMouse = section;
    const TOddil* panel = PanelOfSection(section);
    // No panel for the section leaves the caption empty. The tooltip carries the full text because
    // the caption may be elided.
    PanelSouradnicOdd->setText(panel ? panel->Caption : QString());
    PanelSouradnicOdd->setToolTip(PanelSouradnicOdd->text());
}

int TFormSestE::EditDetail(int n)
{
    // Without a report, or when detail `n` is no `TSestavaTyp`, it returns `seJina` and opens
    // nothing.
    auto* detail = m_report ? dynamic_cast<report::TSestavaTyp*>(m_report->Detaily().GetDetail(n)) : nullptr;
    if (!detail)
        return report::seJina;
    const report::TPredloha before = detail->Predloha();
    const int result = detail->EditOwned(this, m_doc.KeepDescription); // the master's flag goes on
    m_data.Bind(); // the nested designer left the host on the detail
    SetZoom(EditorEnvironment().ZoomIndex, true);
    // A change is recorded only if the nested designer left the detail's template different.
    if (detail->Predloha() != before)
        RecordChange(ckDetail);
    return result;
}

void TFormSestE::RecordChange(int kind)
{
    // Each change is recorded in the document, then the undo buttons and the tree follow.
    m_doc.RecordChange(kind);
    RefreshUndoRedo();
    ScheduleTreeRefresh();
}

void TFormSestE::RefreshUndoRedo()
{
    const TListVariant& variants = m_doc.Variants();
    ActionUndo->setEnabled(variants.CanUndo());
    ActionUndo->setToolTip(variants.UndoCaption());
    ActionRedo->setEnabled(variants.CanRedo());
    // The tooltips show the captions of the steps undo and redo would take.
    ActionRedo->setToolTip(variants.RedoCaption());
}

void TFormSestE::StepVariant(bool back)
{
    // `back` true undoes, false redoes; when no step is made, nothing is rebuilt. After a step the
    // unit may differ, so it is reapplied before the surface is rebuilt.
    if (!(back ? m_doc.Undo() : m_doc.Redo()))
        return;
    SetUnits(m_doc.Unit());
    BuildSurface();
    ShowElementProperties();
    RefreshUndoRedo();
    m_data.RefreshDataElements();
    ScheduleTreeRefresh();
}

void TFormSestE::UpdateCaption()
{
    const QString file = m_report ? m_report->GetReportFileName() : QString();
    setWindowTitle(CaptionText + QStringLiteral(" - ") + m_doc.Description + QStringLiteral(" (") + file
                   + QStringLiteral(")"));
}

void TFormSestE::ShowMousePosition(int x, int y)
{
    const QString text = MousePositionText(x, y, m_doc.Unit());
    // An empty text keeps the last position shown.
    if (!text.isEmpty())
        PanelSouradnicXY->setText(text);
}

QString TFormSestE::LengthText(int length) const
{
    // Lengths are clamped to ±`MaxDesignLength` before conversion, so no shown value exceeds what
    // the edits accept.
    return report::InchToUnitText(std::clamp(length, -MaxDesignLength, MaxDesignLength), m_doc.Unit());
}

void TFormSestE::SetUnits(int unit)
{
    // The four edits are read in the old unit back to 1/100 inch; a negative unit counts as 0.
    // `INT_MIN` marks an empty edit, which stays empty after the switch.
    const int old = std::max(m_doc.Unit(), 0);
    QList<int> lengths;
    for (QLineEdit* edit : {EditX, EditY, EditW, EditH})
        lengths << (edit->text().isEmpty() ? INT_MIN : report::UnitTextToInch(edit->text(), 0, old));
    m_doc.SetUnits(unit);
    int i = 0;
    // Each non-empty edit is rewritten with the same length in the new unit.
    for (QLineEdit* edit : {EditX, EditY, EditW, EditH}) {
        if (lengths.at(i) != INT_MIN)
            edit->setText(LengthText(lengths.at(i)));
        ++i;
    }
    ComboBoxUnits->setCurrentIndex(m_doc.Unit());
    UpdateRulers();
    // The section panels get the raster steps in inches, so the grid shows and snaps the same in
    // every unit.
    if (Papir)
        for (TOddil* panel : Papir->Oddily)
            panel->SetDisplayOptions(m_doc.Raster.StepXInch, m_doc.Raster.StepYInch, m_doc.Raster.Show,
                                     m_doc.Raster.Snap);
}

void TFormSestE::SetZoom(int index, bool forced)
{
    // The combo index is clamped to the list, so an out-of-range index selects its nearest end.
    CBMeritka1->setCurrentIndex(std::clamp(index, 0, CBMeritka1->count() - 1));
    TEditorEnvironment& env = EditorEnvironment();
    // `forced` makes the zoom apply even when the factor would not change.
    if (!ZoomChanges(index, forced, env.ZoomX))
        return;
    env.ZoomIndex = std::clamp(index, 0, CBMeritka1->count() - 1);
    // The X and Y zoom are always set equal.
    env.ZoomX = env.ZoomY = ZoomFactor(index);
    ApplySurfaceZoom();
}

// ---- the strip and the element dialog

void TFormSestE::ShowElementProperties()
{
    report::TSiReportElement* e = m_doc.FocusedElement();
    // With no focused element, only the properties command is disabled; the edits keep their last
    // values.
    ActionKonfPrv->setEnabled(e != nullptr);
    if (e) {
        EditX->setText(LengthText(e->Left));
        EditY->setText(LengthText(e->Top));
        EditW->setText(LengthText(e->Width));
        EditH->setText(LengthText(e->Height));
    }
    m_strip->ShowElementProperties();
}

void TFormSestE::FontCommand()
{
    report::TSiReportElement* focused = m_doc.FocusedElement();
    if (!focused)
        return;
    // The font command acts on the focused and the selected elements. Each selected element is
    // notified, and the whole command is one `ckFont` step.
    if (RunFontCommand(this, *focused, m_doc.SelectedElements())) {
        for (report::TSiReportElement* e : m_doc.SelectedElements())
            m_doc.NotifyElementChanged(e);
        RecordChange(ckFont);
    }
}

void TFormSestE::EditElement()
{
    report::TSiReportElement* e = m_doc.FocusedElement();
    if (!e)
        return;
    // Checked before the dispatch: several selected text elements get the font command, and shapes
    // are edited only alone.
    const bool several = m_doc.SelectedElements().size() > 1;
    if (e->Kind == report::ekDetail) {
        // `EditDetail` records its own change, so this returns without recording.
        EditDetail(e->Source);
        return;
    }
    if (report::IsTextKind(e->Kind) && several) {
        FontCommand();
        return;
    }
    TElementDialogContext ctx;
    ctx.Owner = this;
    ctx.Doc = &m_doc;
    // A negative unit is treated as 0, as in `SetUnits`.
    ctx.Unit = std::max(m_doc.Unit(), 0);
    ctx.UnitName = ComboBoxUnits->currentText();
    bool changed = false;
    if (report::IsTextKind(e->Kind))
        changed = EditTextElementProperties(ctx, *e);
    else if (e->Kind == report::ekBarcode)
        changed = EditBarcodeElementProperties(ctx, *e);
    else if (report::IsGraphicKind(e->Kind) && !several)
        changed = EditShapeElementProperties(ctx, *e);
    // Other kinds, or a dialog left unchanged, end here with nothing recorded.
    if (!changed)
        return;
    m_doc.NotifyElementChanged(e);
    // The element is focused again so the strip and edits show the new values.
    m_doc.SetFocusedElement(e);
    m_data.RefreshDataElements();
    RecordChange(ckElement);
}

// ---- report settings, environment, new template

void TFormSestE::RunReportSettings(int page, int group)
{
    // The snapshot is written after the dialog is filled and before it runs. This is because
    // groups change the design while the dialog is open.
    m_settingsDlg->ShowDocument(m_doc, m_report, m_doc.Unit());
    m_settingsDlg->ShowPage(page, group);
    report::TPredloha before;
    m_doc.WriteDesign(before);
    const int result = m_settingsDlg->exec();
    if (result != QDialog::Accepted) {
        // groups act at once in the dialog and stay after Storno: what they
        // changed is a change of the design
        report::TPredloha after;
        m_doc.WriteDesign(after);
        if (after != before) {
            FillGroupCombo();
            RecordChange(ckSections);
        }
        return;
    }
    // After OK the values are applied and the background picture reloaded. The unit and
    // description may have changed, so the units and the caption follow.
    ApplyReportSettings(m_doc, m_settingsDlg->Values());
    m_doc.Model().LoadBackgroundPicture();
    SetUnits(m_doc.Unit());
    UpdateCaption();
    m_doc.NotifyElementChanged(nullptr);
    FillGroupCombo();
    RecordChange(ckSections);
}

void TFormSestE::OpenSectionSettings(int section)
{
    // the section's page is the active one of all five
    bool start = false;
    // `start` is filled but unused. A section outside any group opens the sections page; a group's
    // section opens the groups page with that group chosen.
    const int group = GroupOfSection(section, &start);
    m_settingsDlg->ActivatePage(group < 0 ? TSestDlg::PageOddily : TSestDlg::PageSkupiny);
    // Page -1 shows all five pages, keeping the one just activated.
    RunReportSettings(-1, group);
}

void TFormSestE::RunEnvironment()
{
    TEditorEnvironment& env = EditorEnvironment();
    // The dialog is filled from the environment only when a report is loaded.
    if (m_report)
        m_konfigDlg->ShowEnvironment(env);
    if (m_konfigDlg->exec() == QDialog::Accepted) {
        ShowTreePanel(env.ShowTree);
        m_doc.NotifyElementChanged(nullptr);
        FillSourceCombo(-1, -1);
    }
    // The undo depth is reapplied whether the dialog was accepted or not.
    m_doc.Variants().SetDepth(env.PocetUndo);
}

int TFormSestE::VytvorNovouPredlohu()
{
    if (!m_report)
        return QDialog::Rejected;
    report::HideDesignerSplash(); // the wizard is the operator's first window
    TDlgNovaSestava wizard(this);
    for (int i = 0; i < m_report->FieldCount(); ++i)
        wizard.SrcList->addItem(m_report->GetFieldName(i));
    wizard.CBPopisyPolozek->setChecked(true);
    wizard.CBSledovatPodle->setChecked(EditorEnvironment().SledPodle);
    // The wizard is told whether it builds a detail.
    wizard.Detail = m_report->IsDetail();
    // The wizard's paper format button opens the settings dialog on page 1, the paper page.
    wizard.OnPaperFormat = [this] { RunReportSettings(1); };
    const int result = wizard.exec();
    // A rejected wizard leaves the design as it was and returns its result.
    if (result != QDialog::Accepted)
        return result;
    report::TPredloha generated;
    // The generated layout fits the current printable height and width.
    wizard.Generate(generated, *m_report, m_doc.PrintableHeight(), m_doc.PrintableWidth());
    // the paper stays as the settings left it; the rest comes from the wizard
    const report::TTemplatePaper paper = m_doc.Paper();
    const QString description = m_doc.Description;
    m_doc.ClearDesign();
    m_doc.LoadDesign(generated);
    m_doc.Paper() = paper;
    m_doc.Description = description;
    // the paper page the wizard may have opened left snapshots of the empty design
    m_doc.Variants().KeepCurrentOnly();
    report::TPredloha& first = *m_doc.Variants().GetPredloha(0);
    m_doc.WriteDesign(first);
    RefreshUndoRedo();
    SetUnits(m_doc.Unit());
    m_data.RefreshDataElements();
    m_doc.NotifyElementChanged(nullptr);
    // The generated template counts as unsaved.
    m_doc.Modified = true;
    return QDialog::Accepted;
}

void TFormSestE::NewTemplate()
{
    bool any = false;
    // Walks the sections until `Section(s)` returns null, asking only if some section has an
    // element. The default button is No.
    for (int s = 0; m_doc.Section(s); ++s)
        any = any || m_doc.Section(s)->GetCount() > 0;
    if (any
        && DesignerBox(QStringLiteral("Potvrzení"),
                       QStringLiteral("Zrušit všechny prvky a začít s návrhem nové předlohy?"),
                       platform::MbYesNo | platform::MbIconQuestion | platform::MbDefButton2)
               != platform::IdYes)
        return;
    m_doc.ClearDesign();
    // no control may stay on an element the clearing freed, neither behind
    // the wizard nor after it, whatever it ended with
    m_doc.NotifyElementChanged(nullptr);
    m_doc.Variants().KeepCurrentOnly();
    // Variant 0 is emptied so undo cannot bring back the cleared design.
    m_doc.Variants().GetPredloha(0)->clear();
    // The wizard's result is not used: after Storno the design stays empty, and the calls below
    // refresh every panel either way.
    VytvorNovouPredlohu();
    m_doc.NotifyElementChanged(nullptr);
    FillGroupCombo();
    ShowElementProperties();
    RefreshUndoRedo();
    ScheduleTreeRefresh();
}

// ---- data

void TFormSestE::BtnFLNPClick(int tag)
{
    // The data helper moves by the tag, then the four buttons follow its limits.
    m_data.BtnFLNPClick(tag);
    UpdateDataButtons();
}

void TFormSestE::UpdateDataButtons()
{
    BtnF1->setEnabled(m_data.FirstEnabled);
    // First and previous share `FirstEnabled`, next and last share `LastEnabled`.
    BtnP1->setEnabled(m_data.FirstEnabled);
    BtnN1->setEnabled(m_data.LastEnabled);
    BtnL1->setEnabled(m_data.LastEnabled);
}

// ---- trial runs

void TFormSestE::Preview()
{
    if (!m_report)
        return;
    // Both trial commands stay disabled while the run lasts, so it cannot be started twice.
    ActionPreview->setEnabled(false);
    ActionPrint->setEnabled(false);
    bool closeDesigner = false;
    if (GiveToReport(m_doc.Variants().CurrentPredloha())) {
        // The previewed lines stay in the report and count as its lines, so `done()` does not
        // replace them.
        m_reportLines = m_doc.Variants().CurrentPredloha(); // the report keeps what it previewed
        try {
            // `SkipCount` is reset so each trial run starts from zero.
            m_report->SkipCount = 0;
            if (m_report->GenerateReport(true) == report::seOK)
                closeDesigner = m_report->ShowPreview(geometry(), 0, 2, ZoomPercent(EditorEnvironment().ZoomX),
                                                      true, 0);
        } catch (...) {
            closeDesigner = false;
        }
    }
    m_data.Bind();
    ActionPreview->setEnabled(true);
    ActionPrint->setEnabled(m_printEnabled);
    if (closeDesigner)
        close();
}

void TFormSestE::Print()
{
    if (!m_report)
        return;
    ActionPreview->setEnabled(false);
    ActionPrint->setEnabled(false);
    const report::TPredloha kept = m_report->Predloha();
    if (GiveToReport(m_doc.Variants().CurrentPredloha())) {
        try {
            m_report->SkipCount = 0;
            if (m_report->GenerateReport(true) == report::seOK)
                m_report->PrintLastRun(-1);
        } catch (...) {
            // the report tells its own failures
        }
    }
    GiveToReport(kept);
    ActionPreview->setEnabled(true);
    // Print is enabled again only if `DisablePrint` was never called.
    ActionPrint->setEnabled(m_printEnabled);
}

} // namespace designer
