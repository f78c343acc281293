// Focus movement over the named controls of a form: the direction lists
// (DirEnter, DirUp, ...), the tab order inside a container with wrap-around,
// and the neighbours along screen rows. Every form keeps a registry of its
// controls in creation order; a control's index there is its component index.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace ui {

enum class TControlKind {
    Other,
    Edit,
    ComboBox,
    CheckBox,
    RadioButton,
    CheckListBox,
    Memo,
    BitBtn,
    Button,
    Panel,
    GroupBox,
    PageControl,
    TabSheet,
    StatusBar,
    Label, // drawn on its parent; not a windowed control
};

class TControlRegistry;

// What the focus routines know of a control; the R-controls carry it beside
// their Qt widget. A control registers with the form it is created on.
class TFocusControl
{
public:
    TFocusControl(QWidget* self, TControlKind kind);
    virtual ~TFocusControl();
    TFocusControl(const TFocusControl&) = delete;
    TFocusControl& operator=(const TFocusControl&) = delete;

    QWidget* Widget() const { return m_self; }
    TControlKind Kind() const { return m_kind; }
    QString Name() const;

    // Comma-separated control names; a name may carry "-" (a container
    // counts with its last control) or "=" (a container counts as itself).
    QString DirEnter, DirUp, DirDown, DirPgUp, DirPgDn, DirEsc, DirLeft, DirRight;
    bool SimulTab = false;
    bool IgnoreDownEnab = false;
    bool TabStop = true;
    // A list, button or scroll bar among the fields that Tab and Shift+Tab
    // reach along the rows as they reach the fields, though the search of
    // Enter and the arrows in the tab order passes it by (with TabStop on).
    bool TabOnly = false;

    int TabOrder() const { return m_tabOrder; }
    // Moves the control to a place in its container's tab order.
    void SetTabOrder(int order);

    // Registers with a form (when created before it was placed on one).
    void AttachTo(QWidget* form);
    TControlRegistry* Registry() const { return m_registry; }

private:
    friend class TControlRegistry;
    QWidget* m_self;
    TControlKind m_kind;
    int m_tabOrder = 0;
    QPointer<TControlRegistry> m_registry;
};

// The named controls of one form, in creation order.
class TControlRegistry : public QObject
{
    Q_OBJECT

public:
    explicit TControlRegistry(QWidget* form);
    ~TControlRegistry() override;

    QWidget* Form() const;
    int Count() const { return int(m_controls.size()); }
    TFocusControl* At(int index) const;
    int IndexOf(const TFocusControl* control) const;
    // Case-insensitive.
    TFocusControl* Find(const QString& name) const;
    // The nearest registered control around this one; null for the form.
    TFocusControl* ContainerOf(const TFocusControl* control) const;
    // The controls whose container this is (null: the form), in creation order.
    QList<TFocusControl*> ChildrenOf(const TFocusControl* container) const;
    bool HasChildren(const TFocusControl* container) const;

    void Add(TFocusControl* control);
    void Remove(TFocusControl* control);
    void SetTabOrder(TFocusControl* control, int order);

private:
    // Numbers a container's controls 0, 1, 2, ... in the given order.
    static void Renumber(const QList<TFocusControl*>& ordered);

    QList<TFocusControl*> m_controls;
};

// The registry of a form, created at the first call.
TControlRegistry& ControlRegistry(QWidget* form);
// The control a widget is, or null.
TFocusControl* AsFocusControl(QWidget* widget);

struct TFormPos {
    int Index = -1;
    int Top = 0;
    int Left = 0;
};
// The component index and the position of the control within its form.
TFormPos ControlFormPos(const TFocusControl& control);

// Every level from the control up to the form is enabled and shown; a level
// that is no tab stop counts only with controls inside it; a page counts only
// while it is the active one.
bool IsControlReachable(const TFocusControl& control);
bool IsFocusCandidate(const TFocusControl& candidate, const TFocusControl& current, bool includeButtons);
bool SimulTabOf(const TFocusControl& control);

// Component indexes; a result that is the current control's own index means
// there is nowhere to go.
struct THorizontalTargets {
    int Left = -1;
    int Right = -1;
};
// Left and right along rows of equal top; past the row's end the next row,
// past the form's end the other end of the form. The controls that only Tab
// reaches count beside the fields; from one of them the fields and they
// count, other buttons not.
THorizontalTargets FindHorizontalNeighbours(const TFocusControl& current);

struct TTabTargets {
    int Last = -1;
    int First = -1;
    int Next = -1;
    int Previous = -1;
};
// The container (null: the form) walked in tab order; Next past the last
// control wraps to the first and Previous before the first to the last.
TTabTargets FindTabNeighbours(const TFocusControl& current, const TFocusControl* container);

// The first reachable control inside the container in tab order, buttons
// counted as fields; -1 when there is none.
int FindFirstControl(const TFocusControl& current, const TFocusControl& container);

// The first name of the list whose control is reachable: the control itself,
// or for a container its first (with "-" its last) control in tab order.
bool FindDirTarget(const TFocusControl& current, const QString& list, int& target);
// The list for the key (VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_LEFT, VK_RIGHT) of
// the control and then of each control around it.
bool FindParentDirTarget(const TFocusControl& current, int virtualKey, int& target);

// Focuses the control of a component index when it can take the focus.
bool FocusComponent(const TFocusControl& current, int index);

bool IgnoresDownEnab(QWidget* control);
// Enables or disables a control and everything inside it, except controls
// that ignore it (those below them still follow).
void SetEnabledRecursive(QWidget* control, bool enabled);

// The first status bar inside the container, searching nested containers first.
QWidget* FindStatusBar(QWidget* container);

} // namespace ui
