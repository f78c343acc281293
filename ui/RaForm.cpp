/*
 * A dialog-based form class and its application-wide helpers. TRForm runs OnCreate once before its
 * first show, passes keys through OnKeyDown before the base handling, and calls OnActivate on
 * window activation; on the main form that call can be deferred through a hidden activation button
 * that is sent an Enter key. Minimizing the application records the windows it minimized, and
 * restoring brings back those windows and the main form. A key filter per dialog maps Esc, F10 and
 * Enter to its Cancel and OK buttons. One shared timer sends blink events to the controls listed
 * in it.
 */
#include "ui/RaForm.h"

#include "base/RaCmdLine.h"
#include "base/RaCommon.h"
#include "base/RaWinVer.h"
#include "ui/RaFocus.h"
#include "ui/RaFormResource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>

namespace ui {

// Set by the program; ShowControlHelp calls it only when it is set.
std::function<void(TRForm& form, QWidget* control)> ControlHelpHook;
std::function<void()> OnApplicationMinimize;

namespace {

// The activation button clicks on Enter itself, as the only button of a form
// that does; the forms decide what Enter does elsewhere.
class TActivateButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// A QPointer, so a destroyed main form reads as null even apart from the destructor's clearing.
QPointer<TRForm> g_mainForm;
bool g_appMinimized = false;
// Only the windows MinimizeApplication minimized; windows closed since are null and skipped.
QList<QPointer<QWidget>> g_minimizedWindows;
TLabelTimer* g_labelTimer = nullptr;

bool CanTakeFocus(QWidget* control)
{
    // isVisible and isEnabled take the ancestors into account, so a control on a hidden or
    // disabled panel cannot take the focus.
    return control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

bool HasDashPair(const QString& text)
{
    // Only a hyphen beside a space counts: "a - b" is rewritten, "a-b" is not.
    return text.contains(QStringLiteral(" -")) || text.contains(QStringLiteral("- "));
}

} // namespace

TRForm::TRForm(QWidget* parent)
    : QDialog(parent), m_resources(std::make_unique<TFormResources>())
{
    // Zero-sized at the corner, so it cannot be seen but can still take the focus.
    m_activateButton = new TActivateButton(this);
    m_activateButton->setObjectName(QStringLiteral("ActivateButton"));
    m_activateButton->setAutoDefault(false);
    m_activateButton->setGeometry(0, 0, 0, 0);
    connect(m_activateButton, &QPushButton::clicked, this, [this] {
        // The click does something only while an activation is pending; ActivateDeferred clears
        // the flag and hides the button, so later clicks do nothing.
        if (m_activateHandlerSet)
            ActivateDeferred();
    });
}

TRForm::~TRForm()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

TFormResources& TRForm::Resources()
{
    return *m_resources;
}

const TFormResources& TRForm::Resources() const
{
    return *m_resources;
}

void TRForm::DoCreate()
{
    // Runs once per form; showEvent calls it, so it always runs before the first show completes.
    if (m_created)
        return;
    m_created = true;
    if (FormTextsNeedReapply())
        ReapplyFormTexts(*this);
    if (OnCreate)
        OnCreate();
}

int TRForm::RunModal()
{
    RestoreApplication();
    // A QPointer, because the previous window may close during exec; ReshowForm returns at once on
    // null.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = exec();
    ReshowForm(previous);
    return result;
}

bool TRForm::ShouldDeferActivation()
{
    // Checking the focus also moves the focus onto the activation button, and it is checked last,
    // so the focus moves only when every other condition holds.
    return m_activateButton && m_activateHandlerSet && !DisableActivateButton && g_mainForm == this
           && base::GetWindowsVersionCode() >= 28 && TryFocusControl(this, m_activateButton);
}

void TRForm::Activate()
{
    // The Enter reaches the focused activation button, whose keyPressEvent clicks it, and the
    // click runs ActivateDeferred.
    if (ShouldDeferActivation())
        PostKey(m_activateButton, VK_RETURN);
    else
        ActivateDeferred();
}

void TRForm::ActivateDeferred()
{
    if (!isEnabled())
        return; // the next activation tries again
    if (!isVisible())
        return; // a late activation of a form already closed is no activation
    if (base::ProgramEnding())
        return; // woken by the last events of an end: nothing new starts
    // Only the first activation goes through the button; after that the button is hidden and each
    // activation runs directly.
    if (m_activateButton && m_activateHandlerSet) {
        m_activateHandlerSet = false;
        m_activateButton->hide();
    }
    if (OnActivate)
        OnActivate();
    // After every activation, the help shown is that of the focused control, which is null when
    // nothing has the focus.
    ShowControlHelp(focusWidget());
}

void TRForm::ShowControlHelp(QWidget* control)
{
    if (ControlHelpHook)
        ControlHelpHook(*this, control);
}

bool TRForm::event(QEvent* e)
{
    // The base handling runs first, so QDialog has processed the activation or title change before
    // these steps.
    const bool result = QDialog::event(e);
    switch (e->type()) {
    case QEvent::WindowActivate:
        Activate();
        break;
    case QEvent::WindowTitleChange:
        TypographyControlText(this);
        break;
    default:
        break;
    }
    return result;
}

void TRForm::keyPressEvent(QKeyEvent* e)
{
    TKeyRecord key = KeyRecordFromEvent(*e);
    if (OnKeyDown) {
        OnKeyDown(key);
        // OnKeyDown consumes a key by setting Key to 0; anything else goes on to the base
        // handling.
        if (key.Key == 0) {
            e->accept();
            return;
        }
    }
    // Neither Esc nor Enter closes the form or fires a button by itself.
    QWidget::keyPressEvent(e);
}

void TRForm::showEvent(QShowEvent* e)
{
    DoCreate();
    // Repeated on every show so that buttons added since are covered too; otherwise Enter would
    // click the dialog's default button.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button != m_activateButton)
            button->setAutoDefault(false);
    QDialog::showEvent(e);
}

TRForm* ApplicationMainForm()
{
    return g_mainForm;
}

void SetApplicationMainForm(TRForm* form)
{
    g_mainForm = form;
}

bool ApplicationMinimized()
{
    // Minimized either by MinimizeApplication or by the main form being minimized directly.
    return g_appMinimized || (g_mainForm && g_mainForm->isMinimized());
}

void MinimizeApplication()
{
    if (!qApp || ApplicationMinimized())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized()) {
            // Only visible windows not already minimized are recorded, so a restore leaves alone
            // windows the user had minimized before.
            g_minimizedWindows.append(w);
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        }
    }
    g_appMinimized = true;
    if (OnApplicationMinimize)
        OnApplicationMinimize();
}

void RestoreApplication()
{
    if (!qApp || !ApplicationMinimized())
        return;
    g_appMinimized = false;
    // The list is emptied before the restore, so a call made during the restore finds nothing left
    // to restore.
    const QList<QPointer<QWidget>> windows = std::exchange(g_minimizedWindows, {});
    for (const QPointer<QWidget>& w : windows)
        if (w)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // The main form may have been minimized on its own, outside the recorded list.
    if (g_mainForm && g_mainForm->isMinimized()) {
        g_mainForm->setWindowState(g_mainForm->windowState() & ~Qt::WindowMinimized);
        if (!g_mainForm->isVisible())
            g_mainForm->show();
    }
    if (QWidget* active = QApplication::activeWindow())
        if (QWidget* control = active->focusWidget())
            control->setFocus();
}

void ReshowForm(QWidget* form)
{
    if (!form || !form->isVisible() || !qApp)
        return;
    // The form is not brought forward while another application is active.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    try {
        RestoreApplication();
        form->show();
        form->raise();
        form->activateWindow();
        if (!form->isEnabled())
            form->setEnabled(true);
    } catch (...) {
    }
}

namespace {

// Looks at the keys of one dialog before its controls do.
class TDialogKeys : public QObject
{
public:
    TDialogKeys(QWidget* form, QAbstractButton* ok, QAbstractButton* cancel)
        : QObject(form), m_form(form), m_ok(ok), m_cancel(cancel)
    {
        // An application-wide filter sees keys before the focused control does. The form is its
        // parent, so it is destroyed with the form.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        // Only keys for widgets in this form count, only while the form is visible and no popup,
        // such as an open combo list, is showing.
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_form
            || !m_form->isVisible() || QApplication::activePopupWidget())
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // The keypad modifier is dropped, so keypad Enter counts as Return.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QAbstractButton* press = nullptr;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
            press = m_cancel;
        else if ((key->key() == Qt::Key_F10 && (mods == Qt::NoModifier || mods == Qt::AltModifier))
                 || (enter && mods == Qt::ControlModifier)
                 || (enter && mods == Qt::NoModifier && OnLastField()))
            press = m_ok;
        // A disabled or hidden button lets the key go on to the controls.
        if (!press || !press->isEnabled() || !press->isVisible())
            return false;
        // ShortcutOverride is accepted too, so no shortcut takes these keys; only KeyPress
        // presses, so each key gives one click.
        e->accept();
        if (e->type() == QEvent::KeyPress)
            Press(press);
        return true;
    }

private:
    // The focus is in the form's last field in tab order (buttons are no
    // fields; Enter in a memo starts a line).
    bool OnLastField() const
    {
        const TFocusControl* field = nullptr;
        // Climbs from the focus widget to the nearest focus control, so the inner edit of a combo
        // box stands for the combo box.
        for (QWidget* w = m_form->focusWidget(); w && !field && w != m_form; w = w->parentWidget())
            field = AsFocusControl(w);
        if (!field || !field->Registry() || field->Kind() == TControlKind::Memo
            || !IsFocusCandidate(*field, *field, false) || field->Kind() == TControlKind::BitBtn
            || field->Kind() == TControlKind::Button)
            return false;
        // The last field means the last entry of the form-wide tab walk, which leaves out buttons
        // when there are fields.
        return FindTabNeighbours(*field, nullptr).Last == field->Registry()->IndexOf(field);
    }

    // OK takes the focus first, so that the field being left is checked;
    // a field that keeps the focus keeps the dialog open.
    void Press(QAbstractButton* button)
    {
        QWidget* before = m_form->focusWidget();
        if (button == m_ok && before && before != button) {
            button->setFocus(Qt::OtherFocusReason);
            if (m_form->focusWidget() == before)
                return;
        }
        button->click();
    }

    QWidget* m_form;
    QPointer<QAbstractButton> m_ok;
    QPointer<QAbstractButton> m_cancel;
};

} // namespace

void SetDialogKeys(QWidget* form, QAbstractButton* ok, QAbstractButton* cancel)
{
    // The filter is owned by the form, so the caller keeps nothing.
    if (form)
        new TDialogKeys(form, ok, cancel);
}

bool TryFocusControl(QWidget* form, QWidget* control)
{
    if (!form || !control)
        return false;
    // A control that already has the focus counts as success, with no change.
    if (form->focusWidget() == control)
        return true;
    if (!CanTakeFocus(control))
        return false;
    QWidget* before = form->focusWidget();
    // the focus moved by the form's keys is shown as Tab shows it: the
    // styles frame a check box or a fixed list only after keyboard moves
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    try {
        control->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        return false;
    }
    // Success when the form's focus moved, or else when the control reports that it has the focus.
    if (form->focusWidget() != before)
        return true;
    return control->hasFocus();
}

void TypographyControlText(QWidget* control)
{
    if (!control || !base::TypographyEnabled())
        return;
    if (control->isWindow()) {
        const QString title = control->windowTitle();
        if (HasDashPair(title))
            control->setWindowTitle(base::TypographyDashes(title));
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        if (HasDashPair(box->title()))
            box->setTitle(base::TypographyDashes(box->title()));
        return;
    }
    // Covers any widget with a string text property, such as labels and buttons.
    const QVariant text = control->property("text");
    if (text.typeId() == QMetaType::QString && HasDashPair(text.toString()))
        control->setProperty("text", base::TypographyDashes(text.toString()));
}

TLabelTimer::TLabelTimer(QObject* owner) : QTimer(owner)
{
    g_labelTimer = this;
    connect(this, &QTimer::timeout, this, &TLabelTimer::Tick);
}

TLabelTimer::~TLabelTimer()
{
    if (g_labelTimer == this)
        g_labelTimer = nullptr;
}

void TLabelTimer::Tick()
{
    TBlinkEvent blink(Phase);
    int blinking = 0;
    const QList<QPointer<QWidget>> controls = BlinkList; // a control may leave while it blinks
    for (const QPointer<QWidget>& control : controls) {
        if (!control)
            continue;
        // One event is reused for every control, so Result is reset first; a control sets it to
        // nonzero to say it is still blinking.
        blink.Result = 0;
        QCoreApplication::sendEvent(control, &blink);
        if (blink.Result != 0)
            ++blinking;
    }
    // The timer stops once no control reports blinking; the list itself stays as it is.
    if (blinking == 0)
        stop();
    Phase = !Phase;
}

TLabelTimer* LabelTimer()
{
    return g_labelTimer;
}

void StartBlinking(QWidget* control, int interval)
{
    if (!control || interval == 0)
        return;
    // Created at first use and owned by the application object; its constructor sets the shared
    // pointer.
    if (!g_labelTimer)
        new TLabelTimer(QCoreApplication::instance());
    if (!g_labelTimer->BlinkList.contains(control))
        g_labelTimer->BlinkList.append(control);
    // One interval for all blinking controls: the last call sets it.
    g_labelTimer->setInterval(interval);
    g_labelTimer->start();
}

void StopBlinking(QWidget* control)
{
    // The timer keeps running until a tick finds no control still blinking.
    if (g_labelTimer)
        g_labelTimer->BlinkList.removeAll(control);
}

} // namespace ui
