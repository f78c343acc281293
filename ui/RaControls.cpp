/*
 * Shared helpers for the framework's controls. They run the key-catch handler and turn its outcome
 * into a next step, pick the field a navigation key moves the focus to, and preview key and mouse
 * events. They also draw the focus frame, reload bound controls from their variables and make a
 * caption blink. Every move helper falls back the same way: first a direction list or the parent's
 * target, then the tab-order neighbour, and for Stay the control itself. TBlinkCaption keeps the
 * last non-empty caption so a blank phase can always be undone.
 */
#include "ui/RaControls.h"

#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaHelpLines.h"
#include "ui/RaPanels.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QThread>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

QString Caption(const QWidget* control)
{
    return control->property("text").toString();
}

void SetCaption(QWidget* control, const QString& text)
{
    control->setProperty("text", text);
}

} // namespace

void FireKeyCatch(const TKeyCatchEvent& event, QObject* sender, TKeyRecord& key, bool& skipk)
{
    // skipk is reset first, so a missing handler leaves skipk false and CatchKey answers Handle.
    skipk = false;
    if (event)
        event(sender, key, skipk);
}

void ShowKeyHelpLine(THelpControl& control, QObject* sender)
{
    ShowHelpLine(sender, control.HelpKey, control.HelpContext, false, control.OnShowHelp);
}

TKeyCatchResult CatchKey(THelpControl& control, QObject* sender, TKeyRecord& key,
                         const std::function<void(TKeyRecord&, bool&)>& keyCatch)
{
    ShowKeyHelpLine(control, sender);
    bool skipk = false;
    keyCatch(key, skipk);
    // A handler that sets the key to 0 swallows it. Otherwise skipk true asks for ordinary
    // handling, and false lets the caller handle the key itself.
    if (key.Key == 0)
        return TKeyCatchResult::Consumed;
    return skipk ? TKeyCatchResult::Ordinary : TKeyCatchResult::Handle;
}

int OwnIndex(const TFocusControl& control)
{
    // A control outside any registry has no index and gets -1.
    return control.Registry() ? control.Registry()->IndexOf(&control) : -1;
}

int StepTarget(const TFocusControl& control, TFieldStep step)
{
    const TTabTargets tab = FindTabNeighbours(control, nullptr);
    switch (step) {
    case TFieldStep::Next: return tab.Next;
    case TFieldStep::Previous: return tab.Previous;
    case TFieldStep::First: return tab.First;
    case TFieldStep::Last: return tab.Last;
    // Stay falls through to the control's own index, so the focus does not move.
    case TFieldStep::Stay: break;
    }
    return OwnIndex(control);
}

int DirTargetOr(const TFocusControl& control, const QString& list, TFieldStep step)
{
    int target = -1;
    if (FindDirTarget(control, list, target))
        return target;
    return StepTarget(control, step);
}

int ParentDirTargetOr(const TFocusControl& control, int virtualKey, TFieldStep step)
{
    int target = -1;
    if (FindParentDirTarget(control, virtualKey, target))
        return target;
    return StepTarget(control, step);
}

void FocusTarget(const TFocusControl& control, int target)
{
    const TControlRegistry* registry = control.Registry();
    const TFocusControl* to = registry ? registry->At(target) : nullptr;
    // When there is no registry or At gives no control, the control's own widget is focused again.
    QWidget* widget = to ? to->Widget() : control.Widget();
    TryFocusControl(widget->window(), widget);
}

bool FieldMoveTarget(const TFocusControl& control, int virtualKey, bool stopUp, bool stopDown, int& target)
{
    switch (virtualKey) {
    // Esc and Page Down fall back to the last field and Page Up to the first. Up and Down without
    // a direction target stay put when StopUp or StopDown is set.
    case VK_ESCAPE:
    case VK_NEXT: target = ParentDirTargetOr(control, virtualKey, TFieldStep::Last); break;
    case VK_PRIOR: target = ParentDirTargetOr(control, virtualKey, TFieldStep::First); break;
    case VK_UP: target = DirTargetOr(control, control.DirUp, stopUp ? TFieldStep::Stay : TFieldStep::Previous); break;
    case VK_DOWN: target = DirTargetOr(control, control.DirDown, stopDown ? TFieldStep::Stay : TFieldStep::Next); break;
    default: return false;
    }
    return true;
}

bool TabOnlyMoveTarget(const TFocusControl& control, const TKeyRecord& key, bool sides, int& target)
{
    // Ctrl or Alt turns tab-only moves off. Shift+Tab moves left, and Left/Right count only when
    // sides is set and no modifier is held.
    if (!control.TabOnly || (key.Modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    bool left = false;
    if (key.Key == VK_TAB)
        left = key.Modifiers.testFlag(Qt::ShiftModifier);
    else if (sides && (key.Key == VK_LEFT || key.Key == VK_RIGHT) && key.Modifiers == Qt::NoModifier)
        left = key.Key == VK_LEFT;
    else
        return false;
    const THorizontalTargets row = FindHorizontalNeighbours(control);
    target = left ? row.Left : row.Right;
    return true;
}

bool AcceptShortcutOverride(QEvent* e)
{
    if (e->type() != QEvent::ShortcutOverride)
        return false;
    // Accepting ShortcutOverride makes Qt deliver the key to the control as a KeyPress instead of
    // firing a shortcut.
    e->accept();
    return true;
}

bool PreviewControlEvent(QEvent* e, THelpControl& help, QObject* sender,
                         const std::function<bool(const TKeyRecord& key)>& handleKey)
{
    if (AcceptShortcutOverride(e))
        return true;
    // A key the handler takes stops the event. A mouse move only shows the hover help and still
    // returns false, so normal processing continues.
    if (e->type() == QEvent::KeyPress && handleKey(KeyRecordFromEvent(*static_cast<QKeyEvent*>(e))))
        return true;
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(help, sender);
    return false;
}

void DrawFocusFrame(QWidget* control)
{
    if (!control->hasFocus())
        return;
    QPainter painter(control);
    painter.setPen(QPen(control->palette().color(QPalette::Highlight), 2));
    // The rectangle is inset by one pixel so the 2-pixel pen stays inside the widget.
    painter.drawRect(control->rect().adjusted(1, 1, -1, -1));
}

void RefreshBoundControls(QWidget* container)
{
    if (!container)
        return;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        // Bound controls reload themselves. Any other widget, such as a panel, is searched
        // recursively, but the children of the listed kinds are not.
        if (auto* edit = qobject_cast<TRaEdit*>(w))
            edit->LoadFromVariable();
        else if (auto* combo = qobject_cast<TRComboBox*>(w))
            combo->LoadFromVariable();
        else if (auto* check = qobject_cast<TRCheckBox*>(w))
            check->LoadFromVariable();
        else if (auto* label = qobject_cast<TRLabel*>(w))
            label->LoadFromVariable();
        else
            RefreshBoundControls(w);
    }
}

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Before a QCoreApplication exists this is false.
    return app && QThread::currentThread() == app->thread();
}

// ---- blinking

void TBlinkCaption::SetInterval(QWidget* control, int interval)
{
    m_interval = interval;
    // m_registered records that blinking was started, so Leave stops it only then. An interval of
    // 0 just puts the saved caption back.
    if (interval != 0) {
        m_registered = true;
        StartBlinking(control, interval);
        return;
    }
    RestoreCaption(control);
}

void TBlinkCaption::Handle(QWidget* control, TBlinkEvent& blink)
{
    if (m_interval == 0 || !control->isEnabled()) {
        // A control stopped in its blank phase must not stay blank.
        RestoreCaption(control);
        return;
    }
    const QString caption = Caption(control);
    // The newest non-empty caption is kept, so a caption changed while blinking survives. The
    // empty text of a blank phase never replaces it.
    if (!caption.isEmpty() && caption != m_saved)
        m_saved = caption;
    // A WParam of 1 shows the blank phase; any other value shows the saved caption.
    SetCaption(control, blink.WParam == 1 ? QString() : m_saved);
    blink.Result = 1;
}

void TBlinkCaption::EnabledChanged(QWidget* control)
{
    if (!control->isEnabled()) {
        RestoreCaption(control);
        return;
    }
    TLabelTimer* timer = LabelTimer();
    // On re-enabling, the shared timer is restarted only when blinking is set and the timer has
    // stopped.
    if (m_interval != 0 && timer && !timer->isActive())
        timer->start();
}

void TBlinkCaption::Leave(QWidget* control)
{
    if (m_registered)
        StopBlinking(control);
    m_registered = false;
}

void TBlinkCaption::RestoreCaption(QWidget* control)
{
    // Only an empty caption is filled, so a caption set in the meantime is not overwritten.
    if (!m_saved.isEmpty() && Caption(control).isEmpty())
        SetCaption(control, m_saved);
}

} // namespace ui
