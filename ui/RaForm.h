// The base of every form: modal show that restores a minimised application,
// the deferred activation of the main form, the help line on activation,
// caption typography, the free user properties and the shared blink timer.
#pragma once

#include "ui/RaKeys.h"

#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QPushButton;

namespace ui {

struct TFormResources;

class TRForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRForm(QWidget* parent = nullptr);
    ~TRForm() override;

    // Free for the form's own use.
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;
    // Never defer the activation.
    bool DisableActivateButton = false;

    std::function<void()> OnCreate;
    std::function<void()> OnActivate;
    // Every key pressed while the form (not one of its controls) has it;
    // Esc and Enter included. Set Key to 0 to consume it.
    std::function<void(TKeyRecord&)> OnKeyDown;

    // Re-applies the declared texts where the Windows version needs it, then
    // runs OnCreate. Runs once: forms call it at the end of their
    // constructor, else the first show does.
    void DoCreate();
    bool IsCreated() const { return m_created; }

    // The modal show every caller uses: restores a minimised application
    // first and re-shows the form that was active before.
    int RunModal();

    // Hands the activation to OnActivate and the help line; detaches the
    // hidden activation button at its first run.
    void ActivateDeferred();
    // Shows the help line of a control through ControlHelpHook.
    void ShowControlHelp(QWidget* control);

    // The hidden 0x0 button that receives the posted Enter key of a deferred
    // activation; the first activation that runs detaches and hides it.
    QPushButton* ActivateButton() const { return m_activateButton; }
    bool ActivateButtonAttached() const { return m_activateHandlerSet; }

    // The texts the construction code declared, and the copies re-applied.
    TFormResources& Resources();
    const TFormResources& Resources() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // The form became the active window.
    virtual void Activate();

private:
    bool ShouldDeferActivation();

    QPushButton* m_activateButton = nullptr;
    bool m_activateHandlerSet = true;
    bool m_created = false;
    std::unique_ptr<TFormResources> m_resources;
};

// The help line of a control, shown on activation; set by the help-line unit.
extern std::function<void(TRForm& form, QWidget* control)> ControlHelpHook;

// The application's main form (the main window); deferred activation
// applies to it only.
TRForm* ApplicationMainForm();
void SetApplicationMainForm(TRForm* form);

// Minimising the whole application minimises every visible top-level
// window; restoring brings them back and re-focuses the active control.
bool ApplicationMinimized();
void MinimizeApplication();
void RestoreApplication();
// Called after the application was minimised.
extern std::function<void()> OnApplicationMinimize;

// After a modal form closed: restores the application and shows and enables
// the form again, when it is visible and the application is active.
void ReshowForm(QWidget* form);

// Moves the focus to a control when it can take it, shown as a keyboard
// move shows it (the focus frame of the style).
bool TryFocusControl(QWidget* form, QWidget* control);

// The confirming and cancelling keys of a dialog, wherever the focus is in
// it: Ctrl+Enter and F10, and Enter on the dialog's last field, press OK
// (after the field being left passed its check); Esc presses the cancel
// button. Keypad Enter counts as Enter. Without a cancel button Esc is the
// controls' own.
void SetDialogKeys(QWidget* form, QAbstractButton* ok, QAbstractButton* cancel);

// A control's text (a window's caption) with the typography dashes.
void TypographyControlText(QWidget* control);

// The blink message: sent to each blinking control with the phase; a
// control that still blinks sets Result to non-zero.
constexpr QEvent::Type RM_BLINK = QEvent::Type(1524);

class TBlinkEvent : public QEvent
{
public:
    explicit TBlinkEvent(bool phase) : QEvent(RM_BLINK), WParam(phase ? 1 : 0) {}
    int WParam;
    qintptr Result = 0;
};

// The one blink timer of the process.
class TLabelTimer : public QTimer
{
    Q_OBJECT

public:
    explicit TLabelTimer(QObject* owner);
    ~TLabelTimer() override;

    QList<QPointer<QWidget>> BlinkList;
    bool Phase = true;

    // One tick: the blink message to every control of the list; stops when
    // none of them blinks any more.
    void Tick();
};

// The timer, or null before the first control blinked.
TLabelTimer* LabelTimer();
// A control starts blinking every interval milliseconds: creates the timer
// when needed, adds the control once, sets the interval and starts it.
void StartBlinking(QWidget* control, int interval);
// A control that goes away leaves the list.
void StopBlinking(QWidget* control);

} // namespace ui
