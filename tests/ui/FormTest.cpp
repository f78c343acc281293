/*
 * Tests TRForm's behaviour. Esc and Enter reach OnKeyDown without closing the form, OnCreate runs
 * once, and for some version codes the main form's first activation is put off behind a hidden
 * activate button. RunModal brings back a minimised application and the previous form, captions
 * are changed by version code, and TryFocusControl, a shared blink timer and dialog keys are
 * tested as well. TMainFormGuard scopes the application's main form, TShownForm gives a form whose
 * first activation passed while it was disabled, and TBlinker answers blink messages.
 */
#include "ui/RaForm.h"

#include "support/VersionGuard.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ui;
using testing_support::TVersionGuard;

namespace {

class TMainFormGuard
{
public:
    explicit TMainFormGuard(TRForm* form) { SetApplicationMainForm(form); }
    // The guard clears the main form and then calls RestoreApplication, in that order, whenever
    // the scope ends, including after a failed ASSERT.
    ~TMainFormGuard()
    {
        SetApplicationMainForm(nullptr);
        RestoreApplication();
    }
};

void SendActivate(QWidget* form)
{
    // sendEvent delivers at once, so the activation handler has run by the time this returns and
    // counters can be checked right away.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form, &activate);
}

// A form shown and active, its first (real) activation spent while disabled
// so that it did not run.
struct TShownForm {
    TRForm form;
    QLineEdit* edit = new QLineEdit(&form);
    int activations = 0;

    TShownForm()
    {
        // OnActivate is counted, which shows whether an activation ran.
        form.OnActivate = [this] { ++activations; };
        // The form is disabled while being shown, so the activation caused by activateWindow does
        // not run OnActivate.
        form.setEnabled(false);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Pending events are handled while the form is still disabled, and only then is it
        // enabled.
        QCoreApplication::processEvents();
        form.setEnabled(true);
    }
};

// A control that answers the blink message while it blinks.
class TBlinker : public QWidget
{
public:
    bool Blinking = true;
    // Each blink message's WParam is kept in the order received.
    QList<int> Phases;

protected:
    bool event(QEvent* e) override
    {
        // Events other than RM_BLINK go on to QWidget.
        if (e->type() != RM_BLINK)
            return QWidget::event(e);
        auto* blink = static_cast<TBlinkEvent*>(e);
        Phases << blink->WParam;
        if (Blinking)
            blink->Result = 1;
        return true;
    }
};

} // namespace

// Esc and Return in the edit, then Esc on the form, all reach OnKeyDown, but the form stays
// visible and the OK button is never clicked.
TEST(FormTest, EscAndEnterDoNotCloseTheFormByThemselves)
{
    TRForm form;
    auto* edit = new QLineEdit(&form);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QList<int> formKeys;
    form.OnKeyDown = [&](TKeyRecord& key) { formKeys << key.Key; };
    bool stillOpen = false;
    // The zero-delay shot runs inside RunModal's event loop, and done(5) ends it with 5.
    QTimer::singleShot(0, &form, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpen = form.isVisible();
        form.done(5);
    });
    EXPECT_EQ(form.RunModal(), 5);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(clicks, 0) << "no default button fires on Enter";
    EXPECT_EQ(formKeys, (QList<int>{VK_ESCAPE, VK_RETURN, VK_ESCAPE})) << "the form sees Esc and Enter";
}

// The user properties start empty, and OnCreate runs once over DoCreate and two show calls.
TEST(FormTest, CreationRunsOnceWithUserPropertiesFree)
{
    TRForm form;
    EXPECT_TRUE(form.UserStr.isEmpty());
    EXPECT_EQ(form.UserInt, 0);
    EXPECT_FALSE(form.UserBool);
    EXPECT_FALSE(form.DisableActivateButton);
    int created = 0;
    form.OnCreate = [&] { ++created; };
    form.DoCreate();
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(created, 1);
}

TEST(FormTest, MainFormActivationIsDeferredOnce)
{
    // The test expects code 28 to put off the main form's first activation.
    TVersionGuard version(28);
    TShownForm shown;
    TMainFormGuard main(&shown.form);
    QWidget* helpFor = nullptr;
    int helpLines = 0;
    // The hook is global, so it is cleared at the end of the test.
    ControlHelpHook = [&](TRForm&, QWidget* control) {
        ++helpLines;
        helpFor = control;
    };
    EXPECT_EQ(shown.activations, 0) << "a disabled form does not activate";
    // The activation that was spent while disabled left the activate button attached.
    EXPECT_TRUE(shown.form.ActivateButtonAttached()) << "it tries again next time";

    // This activation is not run at once but after the posted event, which processEvents delivers;
    // the button is then detached and hidden.
    SendActivate(&shown.form);
    EXPECT_EQ(shown.activations, 0) << "deferred behind the posted Enter";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.activations, 1);
    EXPECT_EQ(helpLines, 1);
    EXPECT_FALSE(shown.form.ActivateButtonAttached());
    EXPECT_TRUE(shown.form.ActivateButton()->isHidden());

    shown.edit->setFocus();
    // Once the first activation has happened, activation runs at once and passes the focused edit
    // to the help hook.
    SendActivate(&shown.form);
    EXPECT_EQ(shown.activations, 2) << "later activations run at once";
    EXPECT_EQ(helpFor, shown.edit) << "the help line of the active control";
    ControlHelpHook = nullptr;
}

// Each case (not the main form, code 27, or deferral turned off) runs the activation at once, and
// processEvents does not run it a second time.
TEST(FormTest, ActivationRunsAtOnceWhenNotDeferred)
{
    struct TCase {
        const char* why;
        quint8 code;
        bool mainForm;
        bool disableButton;
    };
    const TCase cases[] = {
        {"not the main form", 33, false, false},
        {"Windows before 8.1", 27, true, false},
        {"deferral switched off", 33, true, true},
    };
    for (const TCase& c : cases) {
        TVersionGuard version(c.code);
        TShownForm shown;
        TMainFormGuard main(c.mainForm ? &shown.form : nullptr);
        shown.form.DisableActivateButton = c.disableButton;
        SendActivate(&shown.form);
        EXPECT_EQ(shown.activations, 1) << c.why;
        EXPECT_TRUE(shown.form.ActivateButton()->isHidden()) << c.why;
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.activations, 1) << c.why;
    }
}

TEST(FormTest, RunModalRestoresMinimisedApplicationAndReshowsPreviousForm)
{
    TRForm mainForm;
    TMainFormGuard main(&mainForm);
    mainForm.show();
    TRForm previous;
    previous.show();
    previous.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&previous));
    int minimised = 0;
    OnApplicationMinimize = [&] { ++minimised; };

    // Minimising minimises the main form and the previous form and calls the callback once; a
    // second call while minimised does nothing.
    MinimizeApplication();
    EXPECT_TRUE(ApplicationMinimized());
    EXPECT_TRUE(mainForm.isMinimized());
    EXPECT_TRUE(previous.isMinimized());
    EXPECT_EQ(minimised, 1);
    MinimizeApplication();
    EXPECT_EQ(minimised, 1) << "already minimised";

    previous.setEnabled(false);
    TRForm dialog;
    bool restoredBeforeShow = false;
    // OnCreate checks that the application and the previous form were already restored before the
    // dialog shows.
    dialog.OnCreate = [&] { restoredBeforeShow = !ApplicationMinimized() && !previous.isMinimized(); };
    QTimer::singleShot(0, &dialog, [&] { dialog.done(3); });
    EXPECT_EQ(dialog.RunModal(), 3);
    EXPECT_TRUE(restoredBeforeShow);
    EXPECT_FALSE(mainForm.isMinimized());
    EXPECT_TRUE(previous.isVisible());
    // The previous form was disabled before RunModal and is enabled again when the dialog closes.
    EXPECT_TRUE(previous.isEnabled()) << "the previous form is shown and enabled again";
    OnApplicationMinimize = nullptr;
}

TEST(FormTest, CaptionTypography)
{
    struct TCase {
        quint8 code;
        const char* caption;
        QString expected;
    };
    const QString enDash(QChar(0x2013));
    // Code 21 keeps " - " as it is, while codes 22 and 33 make it an en dash; "--" and a hyphen
    // between letters stay unchanged.
    const TCase cases[] = {
        {21, "Tisk - sestava", QStringLiteral("Tisk - sestava")},
        {22, "Tisk - sestava", QStringLiteral("Tisk ") + enDash + QStringLiteral(" sestava")},
        {33, "Tisk - sestava", QStringLiteral("Tisk ") + enDash + QStringLiteral(" sestava")},
        {33, "Tisk -- sestava", QStringLiteral("Tisk -- sestava")},
        {33, "A-B", QStringLiteral("A-B")},
    };
    for (const TCase& c : cases) {
        TVersionGuard version(c.code);
        TRForm form;
        form.setWindowTitle(QString::fromUtf8(c.caption));
        EXPECT_EQ(form.windowTitle(), c.expected) << int(c.code) << " " << c.caption;
        auto* label = new QLabel(QString::fromUtf8(c.caption), &form);
        // Labels get the same change through TypographyControlText as the title does through
        // setWindowTitle.
        TypographyControlText(label);
        EXPECT_EQ(label->text(), c.expected);
    }
}

TEST(FormTest, TryFocusControl)
{
    TRForm form;
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    auto* disabled = new QLineEdit(&form);
    disabled->setEnabled(false);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    // The already-focused control gives true, a disabled one gives false, and an enabled one gives
    // true and gets the focus.
    EXPECT_TRUE(TryFocusControl(&form, first)) << "already the active control";
    EXPECT_FALSE(TryFocusControl(&form, disabled));
    EXPECT_TRUE(TryFocusControl(&form, second));
    EXPECT_TRUE(second->hasFocus());
}

TEST(FormTest, BlinkTimerDrivesControlsAndStopsWhenNoneBlinks)
{
    TBlinker a, b;
    // A joins twice and appears once in the list; the interval is the last one set, 300.
    StartBlinking(&a, 500);
    StartBlinking(&a, 300);
    StartBlinking(&b, 300);
    TLabelTimer* timer = LabelTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->BlinkList.size(), 2) << "a control joins once";
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_TRUE(timer->isActive());

    const bool phase = timer->Phase;
    timer->Tick();
    timer->Tick();
    // The first tick sends the current phase and the second the opposite phase.
    EXPECT_EQ(a.Phases, (QList<int>{phase ? 1 : 0, phase ? 0 : 1}));
    EXPECT_TRUE(timer->isActive());

    a.Blinking = b.Blinking = false;
    timer->Tick();
    // After a tick in which no control answers 1, the timer stops, but the controls stay on the
    // list.
    EXPECT_FALSE(timer->isActive()) << "stops after one tick without a blinking control";
    EXPECT_EQ(timer->BlinkList.size(), 2) << "the list stays";

    a.Blinking = true;
    // StartBlinking starts the stopped timer again.
    StartBlinking(&a, 300);
    EXPECT_TRUE(timer->isActive());
    StopBlinking(&a);
    StopBlinking(&b);
    // Both stack controls are passed to StopBlinking and the timer is stopped before a and b are
    // destroyed at the end of the scope.
    timer->stop();
}

// A dialog's keys wherever the focus is in it: Enter on the last field,
// Ctrl+Enter and F10 press OK, Esc presses the cancel button; Enter on
// another field goes on to the next field; a field that refuses to be left
// keeps the dialog open.
TEST(FormTest, DialogKeysConfirmAndCancelFromAnyField)
{
    const struct {
        const char* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result; // -1: still open
    } cases[] = {
        {"Posledni", Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
        {"Posledni", Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted},
        {"Prvni", Qt::Key_Return, Qt::NoModifier, -1},
        {"Prvni", Qt::Key_Return, Qt::ControlModifier, QDialog::Accepted},
        {"Prvni", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, QDialog::Accepted},
        {"Prvni", Qt::Key_F10, Qt::NoModifier, QDialog::Accepted},
        {"Posledni", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
        {"rbbOK", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
        {"Prvni", Qt::Key_F10, Qt::NoModifier, -1}, // the first field refuses to be left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.key));
        TRForm form;
        auto* first = new TRaEdit(&form, QStringLiteral("Prvni"));
        first->setGeometry(0, 0, 100, 20);
        auto* last = new TRComboBox(&form, QStringLiteral("Posledni"));
        last->setGeometry(0, 30, 100, 20);
        last->addItems({QStringLiteral("čeština"), QStringLiteral("slovenština")});
        auto* ok = new TRBitBtn(&form);
        ok->setObjectName(QStringLiteral("rbbOK"));
        ok->setGeometry(0, 60, 50, 20);
        auto* cancel = new TRBitBtn(&form);
        cancel->setObjectName(QStringLiteral("rbbStorno"));
        cancel->setGeometry(60, 60, 50, 20);
        ok->OnClick = [&](QObject*) { form.accept(); };
        cancel->OnClick = [&](QObject*) { form.reject(); };
        SetDialogKeys(&form, ok, cancel);
        // The last case is found by its address; only there does the first field set noExit, which
        // keeps the focus and the dialog as they are.
        const bool refuse = &c == &cases[std::size(cases) - 1];
        if (refuse)
            first->OnBeforeExit = [](QObject*, TKeyRecord&, bool& noExit) { noExit = true; };
        int result = -1;
        QTimer::singleShot(0, &form, [&] {
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            QWidget* field = form.findChild<QWidget*>(QString::fromLatin1(c.field));
            field->setFocus();
            // The key goes to whichever widget actually has the focus after setFocus.
            QTest::keyClick(form.focusWidget(), c.key, c.modifiers);
            if (form.isVisible()) {
                if (c.result < 0 && !refuse)
                    EXPECT_EQ(form.focusWidget(), last) << "Enter went on to the next field";
                // A dialog still open is closed with -1, so RunModal's result matches the case's
                // -1 for "still open".
                form.done(-1);
            }
        });
        result = form.RunModal();
        EXPECT_EQ(result, c.result);
    }
}
