// The designer window's palette, new elements, user functions, the element
// tree and the keys.
#include "designer/SestE.h"

#include "designer/DesignSurface.h"
#include "designer/DesignUnits.h"
#include "designer/DesignerBox.h"
#include "designer/DesignerImages.h"
#include "designer/EditorEnvironment.h"
#include "designer/Palette.h"
#include "platform/RUiService.h"
#include "report/run/SestTyp.h"
#include "report/view/SestFnv.h"
#include "report/view/SestLogo.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace designer {

namespace {

// Tree leaves keep their element's pointer as a void* under this role, and TreeElement reads it
// back; the root and the section nodes never get it.
constexpr int ElementRole = Qt::UserRole + 1;
// Section nodes keep their section index under this role, both for a double click and for
// FillElementTree, which finds the expanded nodes again by it.
constexpr int SectionRole = Qt::UserRole + 2;
// A text of this length or more is cut to 76 characters plus "...", so a tree line is at most 79
// characters long.
constexpr int MaxTreeText = 80;

QComboBox* Combo(QWidget* parent, const char* name, int width)
{
    // The palette's combos take the focus only on a click, so the Tab key passes over them.
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumWidth(width);
    combo->setFocusPolicy(Qt::ClickFocus);
    return combo;
}

// Indexes 0 to 4 are the fixed sections; from 5 on the sections come in pairs per group, odd the
// group's start and even its end, with group (index - 5) / 2 + 1. For example 5 gives "Začátek
// skupiny 1", 6 gives (6 - 5) / 2 + 1 = 1 and so "Konec skupiny 1", and 7 gives "Začátek skupiny
// 2".
QString SectionCaption(int index)
{
    static const char* const names[5] = {"Začátek sestavy", "Hlava stránky", "Tělo sestavy", "Konec sestavy",
                                         "Pata stránky"};
    if (index >= 0 && index <= 4)
        return QString::fromUtf8(names[index]);
    const int group = (index - 5) / 2 + 1;
    return (index % 2 ? QStringLiteral("Začátek skupiny %1") : QStringLiteral("Konec skupiny %1")).arg(group);
}

// Sections 0 and 3 share one image, 1 and 4 share another, 2 has its own, and every group section
// uses a fourth.
int SectionImage(int index)
{
    switch (index) {
    case 0:
    case 3: return 38;
    case 1:
    case 4: return 39;
    case 2: return 40;
    default: return 41;
    }
}

} // namespace

// One tool bar per palette page, each with the same ActionNoSelect at its head, so a check on it
// shows on every page. Each tool goes to the bar at its Page index, and the fixed widgets below
// use bars 0, 1, 2 and 4, so the page list must have at least five entries or bars.at fails.
void TFormSestE::CreatePalette(QWidget* parent)
{
    PageControlPrv = new QTabWidget(parent);
    PageControlPrv->setObjectName(QStringLiteral("PageControlPrv"));
    PageControlPrv->setFocusPolicy(Qt::NoFocus);
    PaletteGroup = new QActionGroup(this);
    // Exclusive, so checking any tool, ActionNoSelect included, unchecks the one checked before.
    PaletteGroup->setExclusive(true);
    ActionNoSelect = new QAction(DesignerImage(0), QStringLiteral("ActionNoSelect"), this);
    ActionNoSelect->setObjectName(QStringLiteral("ActionNoSelect"));
    ActionNoSelect->setToolTip(QStringLiteral("Výběr prvku"));
    ActionNoSelect->setCheckable(true);
    PaletteGroup->addAction(ActionNoSelect);
    connect(ActionNoSelect, &QAction::triggered, this, [this] { StiskniSipku(); });

    QList<QToolBar*> bars;
    for (const QString& page : PalettePages()) {
        auto* bar = new QToolBar(PageControlPrv);
        bar->setIconSize(QSize(16, 16));
        bar->addAction(ActionNoSelect);
        PageControlPrv->addTab(bar, page);
        bars << bar;
    }
    for (const TPaletteTool& tool : PaletteTools()) {
        auto* action = new QAction(DesignerImage(tool.Image), QString::fromLatin1(tool.Name), this);
        action->setObjectName(QString::fromLatin1(tool.Name));
        action->setToolTip(QString::fromUtf8(tool.Hint));
        action->setCheckable(true);
        action->setData(tool.Tag);
        PaletteGroup->addAction(action);
        PaletteActions << action;
        // The tag is copied out of the table row, so each lambda holds its own int.
        const int tag = tool.Tag;
        connect(action, &QAction::triggered, this, [this, tag] { ActionCommandExecute(tag); });
        bars.at(tool.Page)->addAction(action);
    }

    PanelCbVyberuPrvku = new QFrame(bars.at(0));
    PanelCbVyberuPrvku->setObjectName(QStringLiteral("PanelCbVyberuPrvku"));
    auto* sourceLayout = new QHBoxLayout(PanelCbVyberuPrvku);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    CBVyberPrvku = Combo(PanelCbVyberuPrvku, "CBVyberPrvku", 180);
    sourceLayout->addWidget(CBVyberPrvku);
    // The tool bar owns the panel through this action; FillSourceCombo shows and hides the panel
    // by the action's visibility, because a widget placed on a QToolBar is hidden that way and not
    // by hiding the widget itself.
    m_sourceComboAction = bars.at(0)->addWidget(PanelCbVyberuPrvku);

    CbVyberSkup = Combo(bars.at(1), "CbVyberSkup", 100);
    bars.at(1)->addWidget(CbVyberSkup);

    ActionFnInsert = new QAction(DesignerImage(35), QStringLiteral("Přidat uživatelskou funkci"), this);
    ActionFnInsert->setObjectName(QStringLiteral("ActionFnInsert"));
    ActionFnDelete = new QAction(DesignerImage(36), QStringLiteral("Zrušit uživatelskou funkci"), this);
    ActionFnDelete->setObjectName(QStringLiteral("ActionFnDelete"));
    // Edit and delete stay off until a function is chosen; FunctionChosen and ActionCommandExecute
    // turn them on.
    ActionFnDelete->setEnabled(false);
    ActionFnEdit = new QAction(DesignerImage(37), QStringLiteral("Upravit uživatelskou funkci"), this);
    ActionFnEdit->setObjectName(QStringLiteral("ActionFnEdit"));
    ActionFnEdit->setEnabled(false);
    bars.at(2)->addSeparator();
    bars.at(2)->addAction(ActionFnInsert);
    bars.at(2)->addAction(ActionFnDelete);
    bars.at(2)->addAction(ActionFnEdit);
    CbVyberFunkce = Combo(bars.at(2), "CbVyberFunkce", 180);
    bars.at(2)->addWidget(CbVyberFunkce);
    connect(ActionFnInsert, &QAction::triggered, this, [this] { AddFunctionCommand(); });
    connect(ActionFnEdit, &QAction::triggered, this, [this] { EditFunctionCommand(); });
    connect(ActionFnDelete, &QAction::triggered, this, [this] { DeleteFunctionCommand(); });
    connect(CbVyberFunkce, &QComboBox::currentIndexChanged, this, [this] { FunctionChosen(); });

    CbVyberDetail = Combo(bars.at(4), "CbVyberDetail", 180);
    bars.at(4)->addWidget(CbVyberDetail);
    // A change in the detail combo runs the same check, which looks only at the function combo.
    connect(CbVyberDetail, &QComboBox::currentIndexChanged, this, [this] { FunctionChosen(); });

    // A new page hides the source combo and goes back to the selection tool, so a tool from the
    // page just left does not stay active.
    connect(PageControlPrv, &QTabWidget::currentChanged, this, [this] {
        FillSourceCombo(-1, -1);
        StiskniSipku();
    });
    // The source combo starts hidden.
    FillSourceCombo(-1, -1);
}

QAction* TFormSestE::PaletteAction(const QString& name) const
{
    // A linear search by object name. EnablePaletteTools and FillGroupCombo use the result without
    // a null check, so every name they pass must be in the palette table.
    for (QAction* action : PaletteActions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TFormSestE::EnablePaletteTools()
{
    // With no report every count is zero, so the data tools are off and the detail tab is hidden.
    const int fields = m_report ? m_report->FieldCount() : 0;
    const int parameters = m_report ? int(m_report->Parametry.size()) : 0;
    const int details = m_report ? m_report->Detaily().Count() : 0;
    PaletteAction(QStringLiteral("ActionDb"))->setEnabled(fields > 0);
    PaletteAction(QStringLiteral("ActionLb"))->setEnabled(fields > 0);
    PaletteAction(QStringLiteral("ActionPar"))->setEnabled(parameters > 0);
    PaletteAction(QStringLiteral("ActionFn"))->setEnabled(m_doc.Model().Funkce().Count() > 0);
    // The detail page is found by its caption and not by its position in the page list.
    const int detailPage = PalettePages().indexOf(QStringLiteral("Detaily"));
    PageControlPrv->setTabVisible(detailPage, details > 0);
    PaletteAction(QStringLiteral("ActionDetail"))->setEnabled(details > 0);
    CbVyberDetail->clear();
    // One entry per detail report, in the report's order; CreateElementAt takes the chosen row as
    // the detail's number.
    for (int i = 0; i < details; ++i)
        CbVyberDetail->addItem(ElementSourceText(m_report, m_doc.Model(), report::ekDetail, i, false));
    FillGroupCombo();
    FillFunctionCombo();
}

void TFormSestE::SetToolCursor(int cursor)
{
    // The number is stored even before the paper exists, so CurrentCursor still reports it; any
    // number other than 0 is looked up among the report's designer cursors.
    m_cursor = cursor;
    if (Papir)
        Papir->SetPaperCursor(cursor ? report::DesignerCursor(cursor) : QCursor(Qt::ArrowCursor));
}

void TFormSestE::ActionCommandExecute(int tag)
{
    // The selection is cleared before the tool changes, so placing a new element never acts on an
    // old selection.
    ClearSelection();
    m_toolTag = tag;
    // ActionNoSelect is not in PaletteActions, so it is unchecked separately.
    for (QAction* action : PaletteActions)
        action->setChecked(action->data().toInt() == tag);
    ActionNoSelect->setChecked(false);
    SetToolCursor(PaletteCursor(tag));
    // Each group of tags is a range, and the tag's offset in its range is the combo item chosen.
    // For example TagField + 3 fills the field list with item 3 chosen. Variable tags fall through
    // to the last branch, which hides the combo.
    if (tag >= TagField && tag < TagCaption)
        FillSourceCombo(TagField, tag - TagField);
    else if (tag >= TagCaption && tag < TagParameter)
        FillSourceCombo(TagCaption, tag - TagCaption);
    else if (tag >= TagParameter && tag < TagVariable)
        FillSourceCombo(TagParameter, tag - TagParameter);
    else if (tag >= TagFunction && tag < TagDetail) {
        const int count = m_doc.Model().Funkce().Count();
        ActionFnEdit->setEnabled(count > 0);
        // Delete is enabled only when the tool's offset is the last function. For example,
        // TagFunction + 2 with 3 functions turns delete on, and with 4 functions turns it off.
        ActionFnDelete->setEnabled(count == tag - TagFunction + 1);
        FillSourceCombo(TagFunction, -1);
    } else
        FillSourceCombo(-1, -1);
    // A pending paste ends after the tool is set, so the cursor that EndPasteMode leaves matters.
    if (m_pastePending)
        EndPasteMode();
}

void TFormSestE::StiskniSipku()
{
    // Tag 0 is the selection tool; with it CreateElementAt only clears the selection.
    m_toolTag = 0;
    if (m_pastePending)
        EndPasteMode();
    SetToolCursor(0);
    // The cursor is reset even before the palette exists; the checks below need its widgets.
    if (!ActionNoSelect)
        return;
    ActionNoSelect->setChecked(true);
    CBVyberPrvku->setCurrentIndex(-1);
}

void TFormSestE::FillSourceCombo(int groupTag, int index)
{
    const report::TSestavaTyp* r = m_report;
    // The environment's caption setting decides which text ElementSourceText gives for each item.
    const bool captions = EditorEnvironment().PopisyPol;
    int kind = 0, count = 0;
    switch (groupTag) {
    case TagField:
        kind = report::ekField;
        count = r ? r->FieldCount() : 0;
        break;
    case TagCaption:
        kind = report::ekFieldCaption;
        count = r ? r->FieldCount() : 0;
        break;
    case TagParameter:
        kind = report::ekParameter;
        count = r ? int(r->Parametry.size()) : 0;
        break;
    case TagFunction:
        kind = report::ekFunction;
        count = m_doc.Model().Funkce().Count();
        break;
    // Any tag outside the four groups hides the combo and leaves its items as they were.
    default: m_sourceComboAction->setVisible(false); return;
    }
    m_sourceComboAction->setVisible(true);
    // The combo is refilled without signals, so clearing it and adding items raises no index
    // changes.
    const QSignalBlocker block(CBVyberPrvku);
    CBVyberPrvku->clear();
    for (int i = 0; i < count; ++i)
        CBVyberPrvku->addItem(ElementSourceText(r, m_doc.Model(), kind, i, captions));
    // An index past the list means no item. For example index 5 with 3 items gives -1, and -1
    // stays -1.
    CBVyberPrvku->setCurrentIndex(index < count ? index : -1);
}

void TFormSestE::NextSourceItem()
{
    QComboBox* combo = nullptr;
    // The combo is chosen by the current tab's caption, and on any other page nothing happens.
    const QString page = PageControlPrv->tabText(PageControlPrv->currentIndex());
    if (page == QStringLiteral("Datové prvky"))
        combo = CBVyberPrvku;
    else if (page == QStringLiteral("Funkce"))
        combo = CbVyberFunkce;
    if (!combo || combo->count() == 0)
        return;
    // The choice wraps around: with 3 items, item 2 goes to 0, and no item (-1) goes to 0.
    combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
}

void TFormSestE::FillGroupCombo()
{
    const int groups = m_doc.Model().Skupiny().Count();
    PaletteAction(QStringLiteral("ActionRadSk"))->setEnabled(groups > 0);
    PaletteAction(QStringLiteral("ActionSkCis"))->setEnabled(groups > 0);
    CbVyberSkup->setEnabled(groups > 0);
    CbVyberSkup->clear();
    // Groups are numbered from 1 in the combo, and the first one is chosen whenever there is any.
    for (int g = 1; g <= groups; ++g)
        CbVyberSkup->addItem(QStringLiteral("Skupina %1").arg(g));
    if (groups > 0)
        CbVyberSkup->setCurrentIndex(0);
}

void TFormSestE::FillFunctionCombo()
{
    const report::TListFunkci& functions = m_doc.Model().Funkce();
    // Signals are blocked while the combo is refilled, so FunctionChosen does not run for every
    // item; it runs once at the end.
    const QSignalBlocker block(CbVyberFunkce);
    CbVyberFunkce->clear();
    for (int i = 0; i < functions.Count(); ++i)
        CbVyberFunkce->addItem(functions.GetFunkce(i)->GetCaption());
    PaletteAction(QStringLiteral("ActionFn"))->setEnabled(functions.Count() > 0);
    FunctionChosen();
}

void TFormSestE::FunctionChosen()
{
    // Edit and delete need a function in the model and an item chosen in the combo.
    const bool chosen = m_doc.Model().Funkce().Count() > 0 && CbVyberFunkce->currentIndex() >= 0;
    ActionFnEdit->setEnabled(chosen);
    ActionFnDelete->setEnabled(chosen);
}

report::TSiReportElement* TFormSestE::CreateElementAt(int section, int x, int y)
{
    TOddil* panel = PanelOfSection(section);
    // A section without a panel or without data gets nothing.
    if (!panel || !panel->Data)
        return nullptr;
    // A pending paste comes before the tool, so a click during a paste pastes and creates no
    // element.
    if (m_pastePending) {
        PasteAt(panel, x, y);
        return nullptr;
    }
    if (m_toolTag == 0) {
        ClearSelection();
        return nullptr;
    }
    TNewElement element;
    element.SectionIndex = section;
    element.X = x;
    element.Y = y;
    element.PrintableWidth = m_doc.PrintableWidth();
    // PaletteTagToKind fills the kind and a source from the tag. For the data kinds the source is
    // then replaced by the combo's current item, which ActionCommandExecute set from that same
    // tag, or which the operator changed later.
    PaletteTagToKind(m_toolTag, element.Kind, element.Source);
    switch (element.Kind) {
    case report::ekField:
    case report::ekFieldCaption:
    case report::ekParameter: element.Source = CBVyberPrvku->currentIndex(); break;
    case report::ekVariable:
        // For a variable with a source above 4, the group combo shifts it by two per group past
        // the first. For example source 5 with the third group chosen (index 2) becomes 5 + 4 = 9.
        if (element.Source > 4 && CbVyberSkup->currentIndex() > 0)
            element.Source += 2 * CbVyberSkup->currentIndex();
        break;
    case report::ekFunction: element.Source = CbVyberFunkce->currentIndex(); break;
    // A detail with no row chosen falls back to detail 0.
    case report::ekDetail: element.Source = std::max(CbVyberDetail->currentIndex(), 0); break;
    default: break;
    }
    const QString line = NewElementLine(element, EditorEnvironment(), m_report, m_doc.Model());
    report::TSiReportElement* created = m_doc.AddElementFromLine(*panel->Data, line);
    // A line the document cannot turn into an element adds nothing, and no change is recorded.
    if (!created)
        return nullptr;
    // The new element gets a control on its panel and the focus; then the live data is refreshed
    // and one insert change is recorded.
    FocusElement(AddControl(panel, created));
    m_data.RefreshDataElements();
    RecordChange(ckInsert);
    return created;
}

// ---- user functions

void TFormSestE::AddFunctionCommand()
{
    // The arrow tool is restored first, so a pending paste ends before the dialog opens.
    StiskniSipku();
    report::TListFunkci& functions = m_doc.Model().Funkce();
    const int n = functions.Count();
    // A placeholder function numbered n + 1 is added, so the dialog can edit it at index n like
    // any existing one.
    functions.Add(std::make_unique<report::TRadekFunkce>(n + 1));
    const int result =
        report::EditUserFunction(this, report::BuilderSourcesOf(m_report, m_doc.Model()), functions,
                                 EditorEnvironment().SledPodle, m_doc.Model().Skupiny().Count(), n);
    // On anything but 1 the placeholder is dropped again, and the list is back to its n functions.
    if (result != 1) {
        functions.DeleteLast();
        return;
    }
    FillFunctionCombo();
    // The new function is the last item, so it is the one chosen.
    CbVyberFunkce->setCurrentIndex(CbVyberFunkce->count() - 1);
    FunctionChosen();
    RecordChange(ckFunctionAdd);
}

void TFormSestE::EditFunctionCommand()
{
    report::TListFunkci& functions = m_doc.Model().Funkce();
    // The range check comes before the dialog call in the condition, so the dialog never opens for
    // an index the list does not have.
    const int n = CbVyberFunkce->currentIndex();
    // a cancelled dialog leaves the template as it was
    if (functions.Count() > 0 && n >= 0 && n < functions.Count()
        && report::EditUserFunction(this, report::BuilderSourcesOf(m_report, m_doc.Model()), functions,
                                    EditorEnvironment().SledPodle, m_doc.Model().Skupiny().Count(), n)
               == 1) {
        RecordChange(ckFunctionEdit);
        FillFunctionCombo();
        CbVyberFunkce->setCurrentIndex(n);
        // The document is told of a change with no particular element.
        m_doc.NotifyElementChanged(nullptr);
    }
    // The arrow tool is restored whether the dialog was accepted or not.
    StiskniSipku();
}

void TFormSestE::DeleteFunctionCommand()
{
    // No is the default button, so Enter alone deletes nothing.
    if (DesignerBox(QStringLiteral("Potvrzení"), QStringLiteral("Smazat vybranou funkci?"),
                    platform::MbYesNo | platform::MbIconQuestion | platform::MbDefButton2)
        != platform::IdYes)
        return;
    StiskniSipku();
    DeleteFunction(CbVyberFunkce->currentIndex());
    RecordChange(ckFunctionDelete);
}

void TFormSestE::DeleteFunction(int n)
{
    DeleteDesignFunction(m_doc, n);
    FillFunctionCombo();
    // The same index stays chosen, or the new last one when the deleted function was last. For
    // example, deleting index 2 of 3 leaves 2 items and chooses item 1.
    CbVyberFunkce->setCurrentIndex(n < CbVyberFunkce->count() ? n : CbVyberFunkce->count() - 1);
    FunctionChosen();
    m_doc.NotifyElementChanged(nullptr);
    // Elements may refer to functions, so the live data and the tree are refreshed after a delete.
    m_data.RefreshDataElements();
    ScheduleTreeRefresh();
}

void TFormSestE::ReferText()
{
    // The warning only informs; the change is recorded whether ReferByName succeeded or not.
    if (!ReferByName(m_doc))
        DesignerBox(QStringLiteral("Varování"), QStringLiteral("Pojmenování funkcí není jednoznačné."),
                    platform::MbOk | platform::MbIconExclamation);
    RecordChange(ckElement);
}

// ---- the element tree

void TFormSestE::CreateElementTree()
{
    PanelElementTree = new QFrame(SplitterElementTree);
    PanelElementTree->setObjectName(QStringLiteral("PanelElementTree"));
    auto* layout = new QVBoxLayout(PanelElementTree);
    layout->setContentsMargins(0, 0, 0, 0);
    TreeViewElements = new QTreeWidget(PanelElementTree);
    TreeViewElements->setObjectName(QStringLiteral("TreeViewElements"));
    TreeViewElements->setHeaderHidden(true);
    // The tree shows the selection with red text (see FillElementTree) and not with its own
    // selection.
    TreeViewElements->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(TreeViewElements);
    SplitterElementTree->addWidget(PanelElementTree);
    // The panel starts hidden at 185 pixels wide; ShowTreePanel shows it and fills it.
    PanelElementTree->resize(185, PanelElementTree->height());
    PanelElementTree->hide();
    // Keys on the tree go through eventFilter, so the designer's key commands work there too.
    TreeViewElements->installEventFilter(this);
    // A double click on an element node edits that element; on a section node it opens the section
    // settings; the root has neither role and does nothing.
    connect(TreeViewElements, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (TSesPrvek* control = ControlOf(TreeElement(item))) {
            FocusElement(control);
            EditElement();
        } else if (item->data(0, SectionRole).isValid()) {
            OpenSectionSettings(item->data(0, SectionRole).toInt());
        }
    });
    connect(TreeViewElements, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        TSesPrvek* control = ControlOf(TreeElement(item));
        if (!control)
            return;
        // The control decides from the held modifiers how the selection changes.
        control->Select(QApplication::keyboardModifiers());
        // The rebuild is queued, because rebuilding now would delete the very item whose press
        // signal is running.
        ScheduleTreeRefresh();
        TreeViewElements->setFocus();
    });
}

void TFormSestE::ScheduleTreeRefresh()
{
    // At most one rebuild waits at a time, and a hidden panel needs none, since ShowTreePanel
    // fills it when it is shown.
    if (m_treeRefreshPending || !PanelElementTree || PanelElementTree->isHidden())
        return;
    m_treeRefreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the fill, so a refresh asked for during the fill is
            // queued again.
            m_treeRefreshPending = false;
            Guarded([this] { FillElementTree(); });
        },
        Qt::QueuedConnection);
}

void TFormSestE::ShowTreePanel(bool shown)
{
    PanelElementTree->setVisible(shown);
    if (shown)
        FillElementTree();
}

TSesPrvek* TFormSestE::ControlOf(const report::TSiReportElement* element) const
{
    // A linear search of the paper's controls; no paper or no element gives none.
    if (Papir && element)
        for (TSesPrvek* control : Papir->Prvky)
            if (control->Element == element)
                return control;
    return nullptr;
}

report::TSiReportElement* TFormSestE::TreeElement(QTreeWidgetItem* item) const
{
    // The root and section nodes have no ElementRole value, so the empty QVariant gives a null
    // pointer.
    return item ? static_cast<report::TSiReportElement*>(item->data(0, ElementRole).value<void*>()) : nullptr;
}

void TFormSestE::FillElementTree()
{
    if (!TreeViewElements || PanelElementTree->isHidden())
        return;
    // Expanded section nodes are remembered by section index and not by row, so each section keeps
    // its state after the tree is rebuilt.
    QSet<int> expanded;
    QTreeWidgetItem* oldRoot = TreeViewElements->topLevelItem(0);
    for (int i = 0; oldRoot && i < oldRoot->childCount(); ++i)
        if (oldRoot->child(i)->isExpanded())
            expanded.insert(oldRoot->child(i)->data(0, SectionRole).toInt());
    TreeViewElements->setUpdatesEnabled(false);
    TreeViewElements->clear();
    auto* root = new QTreeWidgetItem(TreeViewElements, {m_doc.Description});
    root->setIcon(0, DesignerImage(42));
    const QList<report::TSiReportElement*>& selected = m_doc.SelectedElements();
    for (int index : SectionPrintOrder(m_doc.Model().Skupiny().Count())) {
        const report::TOddilSestavy* section = m_doc.Section(index);
        // A detail template has no page head or page foot node.
        if (!section || (m_doc.IsDetail() && (index == report::snPageHead || index == report::snPageFoot)))
            continue;
        // A hidden section is shown in italics, its node and its elements alike.
        const bool hidden = !section->Visible;
        auto* node = new QTreeWidgetItem(root, {QStringLiteral("Oddil: %1").arg(SectionCaption(index))});
        node->setData(0, SectionRole, index);
        node->setIcon(0, DesignerImage(SectionImage(index)));
        QFont bold = node->font(0);
        bold.setBold(true);
        bold.setItalic(hidden);
        node->setFont(0, bold);
        for (int e = 0; e < section->GetCount(); ++e) {
            report::TSiReportElement* element = section->GetElement(e);
            QString text = ElementSourceText(m_report, m_doc.Model(), element->Kind, element->Source,
                                             EditorEnvironment().PopisyPol);
            if (text.size() >= MaxTreeText)
                text = text.left(MaxTreeText - 4) + QStringLiteral("...");
            auto* leaf = new QTreeWidgetItem(node, {text});
            leaf->setData(0, ElementRole, QVariant::fromValue<void*>(element));
            leaf->setIcon(0, DesignerImage(ElementImage(element->Kind, element->Source)));
            QFont font = leaf->font(0);
            font.setItalic(hidden);
            leaf->setFont(0, font);
            // The focused element and every selected element are shown in red.
            if (element == m_doc.FocusedElement() || selected.contains(element))
                leaf->setForeground(0, Qt::red);
        }
        node->setExpanded(expanded.contains(index));
    }
    root->setExpanded(true);
    TreeViewElements->setUpdatesEnabled(true);
}

// ---- keys

QAction* TFormSestE::KeyCommand(int key, Qt::KeyboardModifiers modifiers) const
{
    // Only Shift, Ctrl and Alt count; any other modifier is ignored.
    const Qt::KeyboardModifiers m = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Backspace:
        if (m == Qt::AltModifier)
            return ActionUndo;
        if (m == (Qt::ShiftModifier | Qt::AltModifier))
            return ActionRedo;
        return nullptr;
    case Qt::Key_Z:
        if (m == Qt::ControlModifier)
            return ActionUndo;
        if (m == (Qt::ControlModifier | Qt::ShiftModifier))
            return ActionRedo;
        return nullptr;
    case Qt::Key_Insert:
        if (m == Qt::ShiftModifier)
            return ActionPaste;
        if (m == Qt::ControlModifier)
            return ActionCopy;
        return nullptr;
    // Delete with Shift in any combination cuts, for example Ctrl+Shift+Delete; without Shift it
    // deletes, even with Ctrl or Alt held.
    case Qt::Key_Delete: return (m & Qt::ShiftModifier) ? ActionCut : ActionDel;
    // C, V and X need Ctrl but accept other modifiers as well, so Ctrl+Shift+C also copies.
    case Qt::Key_C: return (m & Qt::ControlModifier) ? ActionCopy : nullptr;
    case Qt::Key_V: return (m & Qt::ControlModifier) ? ActionPaste : nullptr;
    case Qt::Key_X: return (m & Qt::ControlModifier) ? ActionCut : nullptr;
    default: return nullptr;
    }
}

void TFormSestE::SetPaperWidget(QWidget* paper)
{
    // The filter moves from the old paper to the new one, so only one paper's keys are filtered; a
    // null paper removes it.
    if (m_paper)
        m_paper->removeEventFilter(this);
    m_paper = paper;
    if (m_paper)
        m_paper->installEventFilter(this);
}

bool TFormSestE::ArrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return false;
    }
    const Qt::KeyboardModifiers m = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+Shift moves by the raster step, Ctrl moves by 1/100 inch, and Shift resizes by 1/100
    // inch. A plain arrow or Alt gives false, so the key goes on to KeyCommand, which has no
    // command for it.
    if (m == (Qt::ControlModifier | Qt::ShiftModifier))
        MoveSelected(dx * m_doc.Raster.StepXInch, dy * m_doc.Raster.StepYInch);
    else if (m == Qt::ControlModifier)
        MoveSelected(dx, dy);
    else if (m == Qt::ShiftModifier)
        ResizeSelected(dx, dy);
    else
        return false;
    return true;
}

void TFormSestE::HelpKey()
{
    DesignerBox(QStringLiteral("Nápověda"),
                QStringLiteral("Nápověda k editoru předloh není v této instalaci k dispozici."),
                platform::MbOk | platform::MbIconAsterisk);
}

bool TFormSestE::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses and shortcut overrides are handled; every other event goes on to the
    // dialog.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys of widgets in another window are left to that window.
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    if (key->key() == Qt::Key_F1) {
        // F1 is taken at the shortcut override too, so no shortcut claims it first; help opens
        // only on the press, so once per key.
        key->accept();
        if (event->type() == QEvent::KeyPress)
            Guarded([this] { HelpKey(); });
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Only Escape with no modifier closes the window.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        ActionClose->trigger(); // whatever control of the window has the focus
        return true;
    }
    const bool onPaper = m_paper && (widget == m_paper || m_paper->isAncestorOf(widget));
    const bool onTree = widget == TreeViewElements || TreeViewElements->isAncestorOf(widget);
    if (!onPaper && !onTree)
        return QDialog::eventFilter(watched, event);
    // The arrow keys are tried first and only on the paper; on the tree they go on to KeyCommand.
    if (onPaper && ArrowKey(key->key(), key->modifiers()))
        return true;
    QAction* command = KeyCommand(key->key(), key->modifiers());
    if (!command)
        return QDialog::eventFilter(watched, event);
    // A disabled command still takes the key, so the widget with the focus never acts on it.
    if (command->isEnabled())
        command->trigger();
    return true;
}

} // namespace designer
