// What the R-controls share: the key-catch event, the key's help line, the
// moves to a Dir target or to the previous, next, first or last field, and
// blinking captions.
#pragma once

#include "ui/RaFocus.h"
#include "ui/RaKeys.h"

#include <QString>

#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace ui {

class TBlinkEvent;
class THelpControl;

// A control's key before the control handles it: Key 0 consumes the key,
// Skipk hands it to the ordinary handling of the widget.
using TKeyCatchEvent = std::function<void(QObject* sender, TKeyRecord& key, bool& skipk)>;

// Clears Skipk and fires the event when assigned.
void FireKeyCatch(const TKeyCatchEvent& event, QObject* sender, TKeyRecord& key, bool& skipk);

// The help line a key shows before the control handles it.
void ShowKeyHelpLine(THelpControl& control, QObject* sender);

// The start of a control's own key handling: the help line, then its key
// catch, which may consume the key or hand it to the widget's ordinary handling.
enum class TKeyCatchResult { Consumed, Ordinary, Handle };
TKeyCatchResult CatchKey(THelpControl& control, QObject* sender, TKeyRecord& key,
                         const std::function<void(TKeyRecord&, bool&)>& keyCatch);

// Where a key leads when no Dir list names a target.
enum class TFieldStep { Stay, Next, Previous, First, Last };

// The component index of the control itself.
int OwnIndex(const TFocusControl& control);
// The field a step leads to in the form's tab order (wrapping).
int StepTarget(const TFocusControl& control, TFieldStep step);
// The first usable name of the list, else the step.
int DirTargetOr(const TFocusControl& control, const QString& list, TFieldStep step);
// The key's list (Esc, PgUp, PgDn, Left, Right) of the control or of the
// containers around it, else the step.
int ParentDirTargetOr(const TFocusControl& control, int virtualKey, TFieldStep step);
// Focuses a component, the control itself included; failures are ignored.
void FocusTarget(const TFocusControl& control, int target);
// The keys that move alike from the button-like controls and the lists:
// Esc and PgDn to their list of the containers, else the last field; PgUp
// to its list, else the first field; Up and Down to DirUp and DirDown, else
// the previous and the next field (the control itself when stopped). False
// for the other keys.
bool FieldMoveTarget(const TFocusControl& control, int virtualKey, bool stopUp, bool stopDown, int& target);

// The keys that move from a control that only Tab reaches (TabOnly): Tab
// and Shift+Tab, with sides also Right and Left, to its neighbours along the
// rows. False for other keys, with Ctrl or Alt, and for other controls.
bool TabOnlyMoveTarget(const TFocusControl& control, const TKeyRecord& key, bool sides, int& target);

// True for the key events an R-control sees first: every key press, and
// the shortcut override, which it accepts so no shortcut takes its keys.
bool AcceptShortcutOverride(QEvent* e);
// What a button or a list does with an event before its widget: accepts
// the shortcut override, hands a key press to handleKey (true: swallowed)
// and shows the hover help line on a mouse move. True when the event is
// used up.
bool PreviewControlEvent(QEvent* e, THelpControl& help, QObject* sender,
                         const std::function<bool(const TKeyRecord& key)>& handleKey);

// Marks a control that has the focus with a frame in the highlight colour
// along its edge, where the style shows no focus of its own (an empty list,
// a scroll bar); nothing without the focus. Called while it paints.
void DrawFocusFrame(QWidget* control);

// Reloads every bound entry field, combo box, check box and label inside the
// container (nested containers first) from its variable.
void RefreshBoundControls(QWidget* container);

// True on the program's main thread; the panels refuse to appear elsewhere.
bool OnMainThread();

// The blinking caption of a check box or a label (its "text" property),
// driven by the shared blink timer.
class TBlinkCaption
{
public:
    int Interval() const { return m_interval; }
    // A non-zero interval starts blinking; 0 stops it, the caption returns.
    void SetInterval(QWidget* control, int interval);
    // The blink message: an enabled blinking control empties its caption in
    // phase 1 and puts it back in phase 0, and answers that it blinks.
    void Handle(QWidget* control, TBlinkEvent& blink);
    // The control's enabled state changed: a disabled one shows its caption
    // again; an enabled one wakes a timer that stopped meanwhile.
    void EnabledChanged(QWidget* control);
    // The control goes away: it leaves the timer's list.
    void Leave(QWidget* control);

private:
    void RestoreCaption(QWidget* control);

    int m_interval = 0;
    QString m_saved;
    bool m_registered = false;
};

} // namespace ui
