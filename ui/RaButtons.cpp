/*
 * This file gives the form library's check box, radio button, push buttons and speed button their
 * keyboard and click rules on top of Qt's buttons. A key press first goes through CatchKey, which
 * runs the user's key catch. If the key is left for the control, the control maps navigation keys
 * to the index of a target control, and FocusTarget moves the focus there; keys it does not map go
 * on to Qt. The check box mirrors its state into a bound char: it loads on binding and stores on
 * each state change and on focus loss. Push and speed buttons run OnClick behind a per-button busy
 * flag.
 */
#include "ui/RaButtons.h"

#include "ui/RaForm.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace ui {

namespace {

void RunGuardedClick(QObject* sender, bool& busy, bool multiClick, const std::function<void(QObject*)>& onClick)
{
    // A click that arrives while the handler is still running, for instance from an event loop
    // inside it, is dropped unless multiClick is set.
    if (busy && !multiClick)
        return;
    // the busy flag comes back when the handler ends, by any way
    QScopedValueRollback guard(busy, true);
    if (onClick)
        onClick(sender);
}

} // namespace

// ---- check box

TRCheckBox::TRCheckBox(QWidget* parent) : QCheckBox(parent), TFocusControl(this, TControlKind::CheckBox)
{
    // Mouse tracking delivers moves without a pressed button, which the hover help line needs.
    setMouseTracking(true);
    // Every state change, whether by the user or by code, is written to the bound variable.
    connect(this, &QCheckBox::stateChanged, this, [this] { StoreToVariable(); });
}

TRCheckBox::~TRCheckBox()
{
    m_blink.Leave(this);
}

void TRCheckBox::SetChecked(bool checked)
{
    setChecked(checked);
    // setChecked signals only on a real change, so the explicit store also writes when the state
    // was already the same.
    StoreToVariable();
}

void TRCheckBox::SetGrayed()
{
    setCheckState(Qt::PartiallyChecked);
    StoreToVariable();
}

void TRCheckBox::SetBlinkInt(int interval)
{
    m_blink.SetInterval(this, interval);
}

void TRCheckBox::BindBoolean(char* address)
{
    // The flag must be set before BindChar, because loading reads it to choose between 0/1 and the
    // check characters.
    m_booleanForm = true;
    BindChar(address);
}

void TRCheckBox::BindChar(char* address)
{
    m_variable = address;
    LoadFromVariable();
}

void TRCheckBox::RepairBoundChar()
{
    const char c = *m_variable;
    // A char that is none of the valid characters is replaced according to CharDefault. The grayed
    // character counts as valid only on a tristate box. With chdCharGrayed on a two-state box, an
    // invalid char stays as it is and loads as unchecked.
    if (CharDefault == chdCharNone || c == CharCheck || c == CharUnCheck || (c == CharGrayed && isTristate()))
        return;
    switch (CharDefault) {
    case chdCharCheck: *m_variable = CharCheck; break;
    case chdCharUnCheck: *m_variable = CharUnCheck; break;
    case chdCharGrayed:
        if (isTristate())
            *m_variable = CharGrayed;
        break;
    case chdCharNone: break;
    }
}

void TRCheckBox::LoadFromVariable()
{
    if (!m_variable)
        return;
    if (!m_booleanForm)
        RepairBoundChar();
    // Setting the state fires stateChanged, which calls StoreToVariable. With the pointer cleared,
    // that store returns at once, and the pointer is put back afterwards.
    char* const variable = std::exchange(m_variable, nullptr); // no write-back while loading
    if (m_booleanForm)
        setChecked(*variable != 0);
    else if (isTristate() && *variable == CharGrayed)
        setCheckState(Qt::PartiallyChecked);
    else
        setChecked(*variable == CharCheck);
    m_variable = variable;
}

void TRCheckBox::StoreToVariable()
{
    if (!m_variable)
        return;
    if (m_booleanForm)
        *m_variable = isChecked() ? 1 : 0;
    else if (isTristate() && checkState() == Qt::PartiallyChecked)
        *m_variable = CharGrayed;
    else
        *m_variable = isChecked() ? CharCheck : CharUnCheck;
}

void TRCheckBox::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

bool TRCheckBox::HandleKey(TKeyRecord key)
{
    switch (CatchKey(*this, this, key, [this](TKeyRecord& k, bool& skipk) { DoKeyCatch(k, skipk); })) {
    case TKeyCatchResult::Consumed: return true;
    case TKeyCatchResult::Ordinary: return false;
    case TKeyCatchResult::Handle: break;
    }
    const bool shift = key.Modifiers.testFlag(Qt::ShiftModifier);
    // The target defaults to the box itself, so after A or N the focus stays where it is.
    int target = OwnIndex(*this);
    switch (key.Key) {
    case VK_TAB: {
        if (!SmartHorz)
            return false;
        const THorizontalTargets row = FindHorizontalNeighbours(*this);
        target = shift ? row.Left : row.Right;
        break;
    }
    // Enter goes to the DirEnter target if there is one, otherwise to the next field, or stays
    // when StopDown is set.
    case VK_RETURN: target = DirTargetOr(*this, DirEnter, StopDown ? TFieldStep::Stay : TFieldStep::Next); break;
    case VK_LEFT:
    case VK_RIGHT:
        // Left and Right prefer the parent's direction target and fall back to the neighbours in
        // the same row only with SmartHorz.
        if (!FindParentDirTarget(*this, key.Key, target)) {
            if (!SmartHorz)
                return false;
            const THorizontalTargets row = FindHorizontalNeighbours(*this);
            target = key.Key == VK_LEFT ? row.Left : row.Right;
        }
        break;
    case 'A': SetChecked(true); break;
    case 'N': SetChecked(false); break;
    default:
        // Keys that are not moves, Space among them, go on to QCheckBox.
        if (!FieldMoveTarget(*this, key.Key, StopUp, StopDown, target))
            return false; // Space toggles
        break;
    }
    FocusTarget(*this, target);
    return true;
}

bool TRCheckBox::InsertAsSpace(QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Insert)
        return false;
    // Both press and release are converted, because Qt's button arms on the Space press and
    // toggles on the Space release.
    QKeyEvent space(e->type(), Qt::Key_Space, key->modifiers(), QStringLiteral(" "), key->isAutoRepeat());
    QCheckBox::event(&space);
    return true;
}

bool TRCheckBox::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == RM_BLINK) {
        m_blink.Handle(this, static_cast<TBlinkEvent&>(*e));
        return true;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert) {
            // Insert is first offered to the key rules as Space, so a key catch sees Space. Only
            // if those rules leave it does Insert toggle the box.
            TKeyRecord space = KeyRecordFromEvent(*static_cast<QKeyEvent*>(e));
            space.Key = VK_SPACE;
            if (HandleKey(space))
                return true;
            return InsertAsSpace(e);
        }
        if (HandleKey(KeyRecordFromEvent(*static_cast<QKeyEvent*>(e))))
            return true;
        break;
    case QEvent::KeyRelease:
        if (InsertAsSpace(e))
            return true;
        break;
    case QEvent::MouseMove:
        ShowHoverHelpLine(*this, this);
        break;
    default:
        break;
    }
    return QCheckBox::event(e);
}

void TRCheckBox::changeEvent(QEvent* e)
{
    QCheckBox::changeEvent(e);
    // The blinking has to follow the enabled state.
    if (e->type() == QEvent::EnabledChange)
        m_blink.EnabledChanged(this);
}

void TRCheckBox::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QCheckBox::focusInEvent(e);
}

void TRCheckBox::focusOutEvent(QFocusEvent* e)
{
    // The state is stored again as the focus leaves.
    StoreToVariable();
    QCheckBox::focusOutEvent(e);
}

// ---- radio button

TRRadioButton::TRRadioButton(QWidget* parent) : QRadioButton(parent), TFocusControl(this, TControlKind::RadioButton)
{
    // With SimulTab, Left and Right step to the previous or next field, as Tab does, when the
    // parent names no target.
    SimulTab = true;
    setMouseTracking(true);
}

void TRRadioButton::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

bool TRRadioButton::SiblingsShareEdge(bool column) const
{
    // When column is true, the check is that all sibling radio buttons share this button's x, so
    // they stand in one column; when false, that they share its y, so they stand in one row. A
    // button without a parent passes.
    const QWidget* parent = parentWidget();
    if (!parent)
        return true;
    for (const TRRadioButton* other : parent->findChildren<TRRadioButton*>(Qt::FindDirectChildrenOnly))
        if (column ? other->x() != x() : other->y() != y())
            return false;
    return true;
}

int TRRadioButton::KeyTarget(const TKeyRecord& key)
{
    int target = -1;
    switch (key.Key) {
    case VK_ESCAPE:
    case VK_NEXT: return ParentDirTargetOr(*this, key.Key, TFieldStep::Last);
    case VK_PRIOR: return ParentDirTargetOr(*this, key.Key, TFieldStep::First);
    case VK_LEFT:
    case VK_RIGHT:
        // Left and Right leave the group only when the buttons stand in one column; otherwise Qt
        // moves between the buttons.
        if (!SiblingsShareEdge(true))
            return -1; // the arrow moves within the group
        if (FindParentDirTarget(*this, key.Key, target))
            return target;
        if (!SimulTab)
            return -1;
        return StepTarget(*this, key.Key == VK_LEFT ? TFieldStep::Previous : TFieldStep::Next);
    case VK_UP:
    case VK_DOWN:
        // Up and Down leave the group only when the buttons stand in one row.
        if (SiblingsShareEdge(false) && FindDirTarget(*this, key.Key == VK_UP ? DirUp : DirDown, target))
            return target;
        return -1;
    default: return -1;
    }
}

bool TRRadioButton::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(*this, this);
    if (e->type() != QEvent::KeyPress)
        return QRadioButton::event(e);

    TKeyRecord key = KeyRecordFromEvent(*static_cast<QKeyEvent*>(e));
    const TKeyCatchResult caught =
        CatchKey(*this, this, key, [this](TKeyRecord& k, bool& skipk) { DoKeyCatch(k, skipk); });
    if (caught == TKeyCatchResult::Consumed)
        return true;
    // An ordinary key is given straight to Qt.
    const int target = caught == TKeyCatchResult::Ordinary ? -1 : KeyTarget(key);
    if (target < 0)
        return QRadioButton::event(e);
    FocusTarget(*this, target);
    // After the focus has moved, StopKey decides whether Qt also gets the key.
    return StopKey || QRadioButton::event(e);
}

void TRRadioButton::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QRadioButton::focusInEvent(e);
}

// ---- push buttons

TRButtonBase::TRButtonBase(QWidget* parent, TControlKind kind) : QPushButton(parent), TFocusControl(this, kind)
{
    // With auto-default off, no button becomes the form's default, so Enter reaches HandleKey.
    setAutoDefault(false);
    setMouseTracking(true);
    connect(this, &QPushButton::clicked, this, [this] { GuardedClick(); });
}

void TRButtonBase::GuardedClick()
{
    RunGuardedClick(this, m_clickBusy, MultiClick, OnClick);
}

void TRButtonBase::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

bool TRButtonBase::HandleKey(TKeyRecord key)
{
    switch (CatchKey(*this, this, key, [this](TKeyRecord& k, bool& skipk) { DoKeyCatch(k, skipk); })) {
    case TKeyCatchResult::Consumed: return true;
    case TKeyCatchResult::Ordinary: return false;
    case TKeyCatchResult::Handle: break;
    }
    if (key.Key == VK_RETURN) {
        // Enter presses the button, as Space does; no button is a default one.
        click();
        return true;
    }
    int target = -1;
    // Tab-only moves are tried first, then the field moves with the StopUp and StopDown limits.
    if (!TabOnlyMoveTarget(*this, key, true, target) && !FieldMoveTarget(*this, key.Key, StopUp, StopDown, target))
        return false;
    FocusTarget(*this, target);
    return true;
}

bool TRButtonBase::event(QEvent* e)
{
    // When the preview and key rules leave the event, QPushButton handles it.
    return PreviewControlEvent(e, *this, this, [this](const TKeyRecord& key) { return HandleKey(key); })
           || QPushButton::event(e);
}

void TRButtonBase::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QPushButton::focusInEvent(e);
}

// ---- speed button

TRSpeedButton::TRSpeedButton(QWidget* parent) : QToolButton(parent), TFocusControl(this, TControlKind::Other)
{
    // Tab reaches it and Space presses it; a click leaves the focus where it was
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // A click goes through the same busy guard as a push button's, with its own flag.
    connect(this, &QToolButton::clicked, this,
            [this] { RunGuardedClick(this, m_clickBusy, MultiClick, OnClick); });
}

bool TRSpeedButton::event(QEvent* e)
{
    // The help line follows both the mouse and the focus.
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(*this, this);
    else if (e->type() == QEvent::FocusIn)
        ShowFocusHelpLine(*this, this);
    return QToolButton::event(e);
}

} // namespace ui
