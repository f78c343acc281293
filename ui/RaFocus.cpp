/*
 * Keeps one registry per window of its focus controls, in the order they register, and works out
 * where the focus goes from a control: along screen rows, through a container's tab order with
 * nested containers walked in place, or through the named direction lists. Add, Remove and
 * SetTabOrder keep each container's tab numbers dense, 0 to n-1. Results are component indexes
 * into the registry, and FocusComponent turns one back into a focus move. Reachability checks each
 * widget level up to the window, so a hidden or disabled level, or a non-tab-stop level with no
 * controls in it, shuts out everything below it. Recursive enabling and the status-bar search also
 * follow registered containers.
 */
#include "ui/RaFocus.h"

#include "ui/RaForm.h"
#include "ui/RaKeys.h"

#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

bool IsWindowed(const TFocusControl& control)
{
    // Labels are the only kind treated as unwindowed, so the row search, the tab walk and the
    // direction lists all skip them.
    return control.Kind() != TControlKind::Label;
}

bool KindIn(TControlKind kind, std::initializer_list<TControlKind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool ShownAndEnabledLevel(const QWidget* w)
{
    // Reads the widget's own hidden flag and disabled attribute rather than isVisible or
    // isEnabled, so each level is judged alone while the caller walks up through the parents.
    return !w->isHidden() && !w->testAttribute(Qt::WA_Disabled);
}

// A container's plain widgets (labels) count as its controls; the inner
// widgets of an entry field or a combo box do not.
bool HasChildControls(const TControlRegistry* registry, const TFocusControl& control)
{
    if (registry && registry->HasChildren(&control))
        return true;
    const bool container = KindIn(control.Kind(), {TControlKind::Panel, TControlKind::GroupBox, TControlKind::TabSheet,
                                                   TControlKind::PageControl, TControlKind::StatusBar,
                                                   TControlKind::Other});
    // A container with no registered children still counts when it has any direct child widget,
    // such as a panel holding only labels. Entry fields and combo boxes are not container kinds,
    // so their inner widgets never count.
    return container && !control.Widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

QList<TFocusControl*> InTabOrder(QList<TFocusControl*> controls)
{
    // A stable sort keeps creation order among equal tab numbers: two controls both numbered 0
    // stay in the order they registered.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TFocusControl* a, const TFocusControl* b) { return a->TabOrder() < b->TabOrder(); });
    return controls;
}

// Candidates of a tab-order walk, and where the current control was met.
struct TTabWalk {
    QList<const TFocusControl*> Candidates;
    int CurrentAt = -1; // candidates met before the current control
    bool CurrentIsCandidate = false;
};

// Depth-first: a child that has registered children is replaced by its own walk, so a group's
// controls stand in the candidate list where the group stands in its parent's order.
void WalkTabOrder(const TControlRegistry& registry, const TFocusControl* container, const TFocusControl& current,
                  bool includeButtons, TTabWalk& walk)
{
    QList<TFocusControl*> children;
    for (TFocusControl* child : registry.ChildrenOf(container))
        if (IsWindowed(*child) && !child->Name().isEmpty())
            children.append(child);
    // the unnamed controls left out hold places of the order too: every
    // named one is walked, in order, whatever its number
    for (const TFocusControl* child : InTabOrder(children)) {
        if (registry.HasChildren(child)) {
            WalkTabOrder(registry, child, current, includeButtons, walk);
            continue;
        }
        // With SimulTab on the current control, every reachable named control is a candidate,
        // buttons included. Otherwise buttons count only as far as IsFocusCandidate allows.
        const bool candidate = (SimulTabOf(current) || IsFocusCandidate(*child, current, includeButtons))
                               && IsControlReachable(*child);
        if (child == &current) {
            // CurrentAt is the number of candidates met before the current control. When the
            // current control is no candidate itself, the candidate after it sits at CurrentAt,
            // not at CurrentAt+1.
            walk.CurrentAt = int(walk.Candidates.size());
            walk.CurrentIsCandidate = candidate;
        }
        if (candidate)
            walk.Candidates.append(child);
    }
}

QString DirListForKey(const TFocusControl& level, int virtualKey)
{
    // Left and Right lists apply only on panels, group boxes, check boxes and radio buttons;
    // elsewhere those arrows stay with the control. An empty list makes FindDirTarget find
    // nothing.
    const bool sideLists = KindIn(level.Kind(), {TControlKind::Panel, TControlKind::GroupBox,
                                                 TControlKind::CheckBox, TControlKind::RadioButton});
    switch (virtualKey) {
    case VK_ESCAPE: return level.DirEsc;
    case VK_PRIOR: return level.DirPgUp;
    case VK_NEXT: return level.DirPgDn;
    case VK_LEFT: return sideLists ? level.DirLeft : QString();
    case VK_RIGHT: return sideLists ? level.DirRight : QString();
    default: return {};
    }
}

} // namespace

// ---- controls and the registry

TFocusControl::TFocusControl(QWidget* self, TControlKind kind) : m_self(self), m_kind(kind)
{
    // Containers, labels and Other start as non-tab-stops; IsControlReachable lets a container
    // through only while controls are inside it.
    TabStop = !KindIn(kind, {TControlKind::Panel, TControlKind::GroupBox, TControlKind::TabSheet,
                             TControlKind::StatusBar, TControlKind::Label, TControlKind::Other});
    // A widget with no parent yet stays unregistered until AttachTo is called. Registration uses
    // the top-level window, so nested panels share their window's registry.
    if (self->parentWidget())
        AttachTo(self->window());
}

TFocusControl::~TFocusControl()
{
    if (m_registry)
        m_registry->Remove(this);
}

QString TFocusControl::Name() const
{
    return m_self->objectName();
}

void TFocusControl::SetTabOrder(int order)
{
    // Unregistered, the number is only stored, and Add overwrites it with the end of the
    // container's order when the control registers.
    if (m_registry)
        m_registry->SetTabOrder(this, order);
    else
        m_tabOrder = order;
}

void TFocusControl::AttachTo(QWidget* form)
{
    // Attaching again to the same form keeps the control's index and tab place; another form means
    // Remove, then Add at the end.
    if (m_registry && form && m_registry == &ControlRegistry(form))
        return; // already there, in its place
    if (m_registry)
        m_registry->Remove(this);
    if (form)
        ControlRegistry(form).Add(this);
}

TControlRegistry::TControlRegistry(QWidget* form) : QObject(form) {}

TControlRegistry::~TControlRegistry()
{
    // Clears each back-pointer so a control destroyed later does not call Remove on this registry.
    for (TFocusControl* control : m_controls)
        control->m_registry = nullptr;
}

QWidget* TControlRegistry::Form() const
{
    // ControlRegistry always creates the registry as a child of its form, so the parent is the
    // form.
    return static_cast<QWidget*>(parent());
}

TFocusControl* TControlRegistry::At(int index) const
{
    return index >= 0 && index < m_controls.size() ? m_controls[index] : nullptr;
}

int TControlRegistry::IndexOf(const TFocusControl* control) const
{
    // -1 for a control that is not registered.
    return int(m_controls.indexOf(const_cast<TFocusControl*>(control)));
}

TFocusControl* TControlRegistry::Find(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // With duplicate names, the first match in creation order wins.
    for (TFocusControl* control : m_controls)
        if (control->Name().compare(name, Qt::CaseInsensitive) == 0)
            return control;
    return nullptr;
}

TFocusControl* TControlRegistry::ContainerOf(const TFocusControl* control) const
{
    // Compared by widget: a container may be half destroyed while its
    // children leave the registry.
    for (QWidget* w = control->Widget()->parentWidget(); w && w != Form(); w = w->parentWidget())
        for (TFocusControl* container : m_controls)
            if (container->Widget() == w)
                return container;
    // Walks the parents up to the form but not including it, and the first registered ancestor
    // wins, so the result is the nearest one.
    return nullptr;
}

QList<TFocusControl*> TControlRegistry::ChildrenOf(const TFocusControl* container) const
{
    QList<TFocusControl*> children;
    for (TFocusControl* control : m_controls)
        if (ContainerOf(control) == container)
            children.append(control);
    return children;
}

bool TControlRegistry::HasChildren(const TFocusControl* container) const
{
    return std::any_of(m_controls.begin(), m_controls.end(),
                       [&](const TFocusControl* c) { return ContainerOf(c) == container; });
}

void TControlRegistry::Add(TFocusControl* control)
{
    if (m_controls.contains(control))
        return;
    // A new control goes to the end of its container's order: with three siblings it gets 3. It is
    // counted before the append, so it does not count itself.
    control->m_tabOrder = int(ChildrenOf(ContainerOf(control)).size());
    control->m_registry = this;
    m_controls.append(control);
}

void TControlRegistry::Remove(TFocusControl* control)
{
    if (!m_controls.contains(control))
        return;
    // the siblings close up; the control's own children stay numbered
    // within it, even while it is away
    QList<TFocusControl*> siblings = ChildrenOf(ContainerOf(control));
    siblings.removeOne(control);
    m_controls.removeOne(control);
    control->m_registry = nullptr;
    // Renumbering in the current order closes the gap: siblings numbered 0,1,2,3 with 1 removed
    // become 0,1,2.
    Renumber(InTabOrder(siblings));
}

void TControlRegistry::SetTabOrder(TFocusControl* control, int order)
{
    QList<TFocusControl*> siblings = InTabOrder(ChildrenOf(ContainerOf(control)));
    siblings.removeOne(control);
    // The order is clamped, so -5 puts the control first and 99 puts it last. Example: A0 B1 C2
    // with C set to 0 gives C,A,B numbered 0,1,2.
    siblings.insert(std::clamp(order, 0, int(siblings.size())), control);
    Renumber(siblings);
}

void TControlRegistry::Renumber(const QList<TFocusControl*>& ordered)
{
    for (int i = 0; i < ordered.size(); ++i)
        ordered[i]->m_tabOrder = i;
}

TControlRegistry& ControlRegistry(QWidget* form)
{
    auto* registry = form->findChild<TControlRegistry*>(QString(), Qt::FindDirectChildrenOnly);
    // One registry per form, found among its direct children; the first call creates it, and the
    // form owns it as a QObject child.
    return registry ? *registry : *new TControlRegistry(form);
}

TFocusControl* AsFocusControl(QWidget* widget)
{
    // A cross-cast from the widget to a TFocusControl base; null for widgets that do not derive
    // from it.
    return dynamic_cast<TFocusControl*>(widget);
}

// ---- positions and candidates

namespace {

// A widget's place on its form as the form is laid out, whatever a scroll
// area shows: a widget inside the area counts where it would be were the area
// tall enough for its whole content, and what lies below the area moves down
// by the part the area hides. So the neighbours of a field do not depend on
// how far the area is scrolled.
QPoint LaidOutFormPos(const QWidget* w)
{
    const QWidget* form = w->window();
    QPoint p = w->mapTo(form, QPoint(0, 0));
    const QPoint onForm = p;
    for (const QScrollArea* area : form->findChildren<const QScrollArea*>()) {
        const QWidget* content = area->widget();
        if (!content || !area->isVisibleTo(form))
            continue;
        const QWidget* view = area->viewport();
        const QPoint origin = view->mapTo(form, QPoint(0, 0));
        // Inside the area: the viewport origin plus the place within the content, with no scroll
        // offset. Viewport at y 100, field at content y 400: 500 however far it is scrolled.
        if (content == w || content->isAncestorOf(w))
            p = origin + w->mapTo(content, QPoint(0, 0));
        else if (onForm.y() >= origin.y() + view->height())
            p.ry() += std::max(0, content->height() - view->height());
    }
    return p;
}

} // namespace

TFormPos ControlFormPos(const TFocusControl& control)
{
    TFormPos pos;
    const QWidget* w = control.Widget();
    // Index is -1 for an unregistered control.
    pos.Index = control.Registry() ? control.Registry()->IndexOf(&control) : -1;
    const QPoint p = LaidOutFormPos(w);
    pos.Top = p.y();
    pos.Left = p.x();
    return pos;
}

bool IsControlReachable(const TFocusControl& control)
{
    const TControlRegistry* registry = control.Registry();
    for (const QWidget* w = control.Widget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (!ShownAndEnabledLevel(w))
            return false;
        const TFocusControl* level = AsFocusControl(const_cast<QWidget*>(w));
        // This also covers the control itself: a leaf that is no tab stop and has no controls
        // inside it is unreachable.
        if (level && !level->TabStop && !HasChildControls(registry, *level))
            return false;
    }
    const QWidget* form = control.Widget()->window();
    // The window itself is checked only for being disabled.
    return !form->testAttribute(Qt::WA_Disabled);
}

namespace {

// a memo is a field too: Enter and Tab reach it in the form's order
bool IsFieldKind(TControlKind kind)
{
    return KindIn(kind, {TControlKind::Edit, TControlKind::ComboBox, TControlKind::CheckBox, TControlKind::RadioButton,
                         TControlKind::CheckListBox, TControlKind::Memo});
}

bool IsRowCandidate(const TFocusControl& candidate, const TFocusControl& current)
{
    // A TabOnly control always counts in a row. From a TabOnly control, fields and other TabOnly
    // controls count. Otherwise the usual rule applies, without other buttons.
    if (candidate.TabOnly)
        return true;
    if (current.TabOnly)
        return IsFieldKind(candidate.Kind());
    return IsFocusCandidate(candidate, current, false);
}

} // namespace

bool IsFocusCandidate(const TFocusControl& candidate, const TFocusControl& current, bool includeButtons)
{
    const TControlKind kind = candidate.Kind();
    if (IsFieldKind(kind))
        return true;
    if (kind == TControlKind::BitBtn || kind == TControlKind::Button)
        return &candidate == &current || current.Kind() == kind || includeButtons;
    return false;
}

bool SimulTabOf(const TFocusControl& control)
{
    // SimulTab is honoured only on these kinds; on any other it is ignored.
    return KindIn(control.Kind(), {TControlKind::Edit, TControlKind::ComboBox, TControlKind::CheckBox,
                                   TControlKind::RadioButton, TControlKind::PageControl})
           && control.SimulTab;
}

// ---- neighbours

THorizontalTargets FindHorizontalNeighbours(const TFocusControl& current)
{
    const TFormPos c = ControlFormPos(current);
    // Both default to the current control's index, which means nowhere to go.
    THorizontalTargets result{c.Index, c.Index};
    const TControlRegistry* registry = current.Registry();
    if (!registry)
        return result;

    struct TPick {
        int Index = -1;
        int Top = 0;
        int Left = 0;
    };
    TPick first, last, nearLeft, nearRight, aboveEnd, belowStart;
    const bool simulTab = SimulTabOf(current);
    for (int i = 0; i < registry->Count(); ++i) {
        const TFocusControl& other = *registry->At(i);
        if (!IsWindowed(other) || !other.TabStop || !IsControlReachable(other))
            continue;
        if (!IsRowCandidate(other, current) && !simulTab)
            continue;
        const TFormPos p = ControlFormPos(other);
        const int t = p.Top, l = p.Left;
        if (first.Index < 0 || t < first.Top || (t == first.Top && l < first.Left))
            first = {i, t, l};
        if (last.Index < 0 || t > last.Top || (t == last.Top && l > last.Left))
            last = {i, t, l};
        // A row means an exactly equal top: a control one pixel lower is in the next row. The
        // current control is neither left nor right of itself, so it is never picked within its
        // own row.
        if (t == c.Top) {
            if (l > c.Left && (nearRight.Index < 0 || l < nearRight.Left))
                nearRight = {i, t, l};
            if (l < c.Left && (nearLeft.Index < 0 || l > nearLeft.Left))
                nearLeft = {i, t, l};
        } else if (t < c.Top) {
            if (aboveEnd.Index < 0 || t > aboveEnd.Top || (t == aboveEnd.Top && l > aboveEnd.Left))
                aboveEnd = {i, t, l};
        } else if (belowStart.Index < 0 || t < belowStart.Top || (t == belowStart.Top && l < belowStart.Left)) {
            belowStart = {i, t, l};
        }
    }
    const auto firstOf = [&](std::initializer_list<TPick> picks) {
        for (const TPick& pick : picks)
            if (pick.Index >= 0)
                return pick.Index;
        return c.Index;
    };
    // Left: the nearest on the row, else the rightmost control of the nearest row above, else a
    // wrap to the form's last control. Example: tops 10 at lefts 0 and 100, top 40 at left 0. From
    // (40,0), Left is (10,100); from (10,100), Right is (40,0).
    result.Left = firstOf({nearLeft, aboveEnd, last});
    result.Right = firstOf({nearRight, belowStart, first});
    return result;
}

TTabTargets FindTabNeighbours(const TFocusControl& current, const TFocusControl* container)
{
    const TControlRegistry* registry = current.Registry();
    const int own = registry ? registry->IndexOf(&current) : -1;
    TTabTargets result{own, own, own, own};
    if (!registry)
        return result;

    TTabWalk walk;
    // The first walk leaves buttons out; only when it finds nothing is it repeated with buttons
    // admitted.
    WalkTabOrder(*registry, container, current, false, walk);
    if (walk.Candidates.isEmpty()) {
        walk = TTabWalk();
        WalkTabOrder(*registry, container, current, true, walk);
    }
    if (walk.Candidates.isEmpty())
        return result;

    const auto indexOf = [&](const TFocusControl* c) { return registry->IndexOf(c); };
    result.First = indexOf(walk.Candidates.first());
    result.Last = indexOf(walk.Candidates.last());
    // The current control is not inside the container: only First and Last are set, and Next and
    // Previous stay its own index.
    if (walk.CurrentAt < 0)
        return result;
    if (walk.CurrentAt > 0)
        result.Previous = indexOf(walk.Candidates[walk.CurrentAt - 1]);
    // Example: candidates A,B,C with a non-candidate current control between A and B gives
    // CurrentAt 1, so Previous is A and Next is B.
    const int after = walk.CurrentAt + (walk.CurrentIsCandidate ? 1 : 0);
    if (after < walk.Candidates.size())
        result.Next = indexOf(walk.Candidates[after]);
    // The wrap: first goes back to last and last forward to first. With one candidate that is the
    // current control, all four results are its own index.
    if (result.First == own)
        result.Previous = result.Last;
    if (result.Last == own)
        result.Next = result.First;
    return result;
}

int FindFirstControl(const TFocusControl& current, const TFocusControl& container)
{
    const TControlRegistry* registry = current.Registry();
    if (!registry)
        return -1;
    TTabWalk walk;
    WalkTabOrder(*registry, &container, current, true, walk);
    return walk.Candidates.isEmpty() ? -1 : registry->IndexOf(walk.Candidates.first());
}

bool FindDirTarget(const TFocusControl& current, const QString& list, int& target)
{
    const TControlRegistry* registry = current.Registry();
    if (!registry)
        return false;
    // Names are tried in order and the first usable one wins. Unknown, unwindowed or unreachable
    // names are skipped, so "-Group1, Edit2" falls back to Edit2 when Group1 is hidden.
    for (QString name : list.split(QLatin1Char(','))) {
        name = name.trimmed();
        QChar prefix;
        if (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('='))) {
            prefix = name.front();
            name = name.mid(1);
        }
        const TFocusControl* control = registry->Find(name);
        if (!control || !IsWindowed(*control) || !IsControlReachable(*control))
            continue;
        if (!registry->HasChildren(control) || prefix == QLatin1Char('=')) {
            target = registry->IndexOf(control);
            return true;
        }
        const TTabTargets inside = FindTabNeighbours(current, control);
        // The walk inside the container gives its first control, or its last with "-". A container
        // with no candidates yields the current control's own index, still reported as found.
        target = prefix == QLatin1Char('-') ? inside.Last : inside.First;
        return true;
    }
    return false;
}

bool FindParentDirTarget(const TFocusControl& current, int virtualKey, int& target)
{
    const TControlRegistry* registry = current.Registry();
    if (!registry)
        return false;
    // Goes from the control up through its containers. Levels of other kinds, such as pages and
    // status bars, are passed by. The first level whose list gives a target wins, so a field's own
    // list overrides its panel's.
    for (const TFocusControl* level = &current; level; level = registry->ContainerOf(level)) {
        if (!KindIn(level->Kind(), {TControlKind::Edit, TControlKind::BitBtn, TControlKind::Button,
                                    TControlKind::Panel, TControlKind::GroupBox, TControlKind::ComboBox,
                                    TControlKind::CheckBox, TControlKind::RadioButton,
                                    TControlKind::CheckListBox, TControlKind::Memo}))
            continue;
        if (FindDirTarget(current, DirListForKey(*level, virtualKey), target))
            return true;
    }
    return false;
}

bool FocusComponent(const TFocusControl& current, int index)
{
    const TControlRegistry* registry = current.Registry();
    const TFocusControl* target = registry ? registry->At(index) : nullptr;
    // An index out of range gives no control and returns false.
    return target && TryFocusControl(registry->Form(), target->Widget());
}

// ---- enabling and the status bar

bool IgnoresDownEnab(QWidget* control)
{
    if (const TFocusControl* fc = AsFocusControl(control))
        return fc->IgnoreDownEnab;
    // A widget that is no focus control opts out through the dynamic property IgnoreDownEnab set
    // to 1.
    return control->property("IgnoreDownEnab").toInt() == 1;
}

void SetEnabledRecursive(QWidget* control, bool enabled)
{
    if (!control)
        return;
    // A control that ignores the change keeps its state, but the recursion still goes on into its
    // children.
    if (!IgnoresDownEnab(control))
        control->setEnabled(enabled);
    // A control's own inner widgets are its business.
    const TFocusControl* fc = AsFocusControl(control);
    // A focus control stops the recursion unless it has registered children; plain widgets are
    // always recursed into.
    if (fc && !(fc->Registry() && fc->Registry()->HasChildren(fc)))
        return;
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        SetEnabledRecursive(child, enabled);
}

QWidget* FindStatusBar(QWidget* container)
{
    if (!container)
        return nullptr;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Depth-first: a status bar inside a child is returned before the child itself is tested.
        if (QWidget* inside = FindStatusBar(child))
            return inside;
        if (const TFocusControl* fc = AsFocusControl(child); fc && fc->Kind() == TControlKind::StatusBar)
            return child;
    }
    return nullptr;
}

} // namespace ui
