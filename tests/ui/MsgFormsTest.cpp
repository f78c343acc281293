/*
 * Drives the message boxes of the forms user interface through their real dialogs: the yes/no
 * confirmation, error boxes that end the program or let it go on, boxes with check boxes, the key
 * hook and the sleep that keeps events flowing. Each test arms an OnModal callback before the call
 * that shows the box, because that call blocks in the dialog's own event loop and the callback's
 * timer fires inside it. Values are read from the dialog within the callback, since the dialog is
 * gone once the call returns. The fixture installs its forms object as the user interface and
 * turns the end of the program into a thrown TProgramEnded that the tests catch.
 */
#include "ui/RaMsgForms.h"

#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "platform/RUiService.h"
#include "ModalHelper.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using platform::IdCancel;
using platform::IdNo;
using platform::IdOk;
using platform::IdYes;
using testing_support::KeyTarget;
using testing_support::OnModal;

namespace {

class MsgFormsTest : public ::testing::Test
{
protected:
    // The key hook state and PromptCancelled are process-wide, so both are reset here to keep one
    // test's keys or cancellation from leaking into the next. Because OnEndProgram throws, a test
    // can catch the end of the program instead of the process exiting.
    void SetUp() override
    {
        platform::SetUi(&forms);
        platform::KeyHook() = platform::TKeyHookState{};
        forms.OnEndProgram = [](int code) { throw testing_support::TProgramEnded(code); };
        base::PromptCancelled = false;
    }
    void TearDown() override
    {
        // Unregisters the fixture's forms object before it is destroyed together with the fixture.
        platform::SetUi(nullptr);
        platform::KeyHook() = platform::TKeyHookState{};
    }

    ui::TFormsUserInterface forms;
};

enum class TAct { Enter, Esc, KeyA, KeyN, ClickYes, ClickCancel };

struct TConfirmCase {
    const char* why;
    char answerIn;
    TAct act;
    int expectedDefault;
    char answerOut;
    bool cancelled;
};

// Keys go to whichever widget has the focus, as they would on a display, while clicks go straight
// to the named button.
void Perform(ui::TRaMsgDialog* box, TAct act)
{
    switch (act) {
    case TAct::Enter: QTest::keyClick(KeyTarget(box), Qt::Key_Return); break;
    case TAct::Esc: QTest::keyClick(KeyTarget(box), Qt::Key_Escape); break;
    case TAct::KeyA: QTest::keyClick(KeyTarget(box), Qt::Key_A); break;
    case TAct::KeyN: QTest::keyClick(KeyTarget(box), Qt::Key_N); break;
    case TAct::ClickYes: QTest::mouseClick(box->Button(IdYes), Qt::LeftButton); break;
    case TAct::ClickCancel: QTest::mouseClick(box->Button(IdCancel), Qt::LeftButton); break;
    }
}

TEST_F(MsgFormsTest, ConfirmYesNoAnswersThroughTheRealBox)
{
    // The default button follows the incoming answer, with 'A' giving Yes and 'N' giving No. Esc
    // and Storno set PromptCancelled and leave the answer as it came in, while a letter key or a
    // click on Ano replaces it.
    const TConfirmCase cases[] = {
        {"Enter takes Yes, the default for 'A'", 'A', TAct::Enter, IdYes, 'A', false},
        {"answer 'N' makes No the default", 'N', TAct::Enter, IdNo, 'N', false},
        {"Esc cancels and keeps 'N'", 'N', TAct::Esc, IdNo, 'N', true},
        {"Esc cancels and keeps 'A'", 'A', TAct::Esc, IdYes, 'A', true},
        {"the letter N answers No", 'A', TAct::KeyN, IdYes, 'N', false},
        {"the letter A answers Yes", 'N', TAct::KeyA, IdNo, 'A', false},
        {"a click on Ano", 'N', TAct::ClickYes, IdNo, 'A', false},
        {"a click on Storno keeps the answer", 'A', TAct::ClickCancel, IdYes, 'A', true},
    };
    for (const TConfirmCase& c : cases) {
        SCOPED_TRACE(c.why);
        int shownDefault = 0;
        bool defaultFocused = false;
        QString caption;
        QStringList buttonTexts;
        OnModal([&](QWidget* dialog) {
            auto* box = qobject_cast<ui::TRaMsgDialog*>(dialog);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            shownDefault = box->DefaultResult();
            defaultFocused = box->focusWidget() == box->Button(shownDefault) && box->Button(shownDefault)->isDefault();
            for (int id : {IdYes, IdNo, IdCancel})
                buttonTexts << box->Button(id)->text();
            Perform(box, c.act);
        });
        QChar answer = QLatin1Char(c.answerIn);
        base::ConfirmYesNo(QStringLiteral("Uložit změny?"), QStringLiteral("AN"), answer);
        EXPECT_EQ(caption, QStringLiteral("Potvrzení"));
        EXPECT_EQ(buttonTexts, (QStringList{QStringLiteral("Ano"), QStringLiteral("Ne"), QStringLiteral("Storno")}));
        EXPECT_EQ(shownDefault, c.expectedDefault);
        EXPECT_TRUE(defaultFocused);
        EXPECT_EQ(answer, QLatin1Char(c.answerOut));
        EXPECT_EQ(base::PromptCancelled, c.cancelled);
    }
}

TEST_F(MsgFormsTest, ErrorBoxWithTerminateEndsTheProgramAfterOk)
{
    bool exitProcRan = false;
    // Registered before the box appears, so the callback can check that it has not run while the
    // box is up, and the check afterwards shows that the end did run it.
    platform::AddExitProc([&](int) { exitProcRan = true; });
    QString caption;
    QString message;
    unsigned icon = 0;
    OnModal([&](QWidget* dialog) {
        auto* box = qobject_cast<ui::TRaMsgDialog*>(dialog);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        message = box->findChild<QLabel*>(QStringLiteral("Message"))->text();
        icon = box->IconStyle();
        EXPECT_FALSE(exitProcRan); // nothing ends while the box is up
        QTest::keyClick(KeyTarget(box), Qt::Key_Return);
    });
    try {
        // The leading \r of the second text is dropped: the message holds the first text, a blank
        // line, DATA.DAT, another blank line and the closing line announcing the end.
        base::ErrorBox(QStringLiteral("Soubor nelze otevřít"), QStringLiteral("\rDATA.DAT"), true);
        ADD_FAILURE() << "the program went on";
    } catch (const testing_support::TProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, base::FatalEndCode);
    }
    EXPECT_TRUE(exitProcRan);
    EXPECT_TRUE(forms.Ending());
    EXPECT_EQ(caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(icon, unsigned(platform::MbIconHand));
    EXPECT_EQ(message, QStringLiteral("Soubor nelze otevřít\n\nDATA.DAT\n\nKončím program. "));
}

// A missing file at the start: the program window woken by the end's last
// events would meet the same file again. Whatever key closes the box, it is
// the only one.
TEST_F(MsgFormsTest, FatalEndShowsOneBoxThatEveryClosingKeyCloses)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(QTest::toString(QKeySequence(key).toString()));
        testing_support::TTempDir dir;
        // Each key gets a fresh directory, engine and program window, with RaExit registered as an
        // exit procedure so that the end runs it.
        base::InitializeEngine();
        platform::AddExitProc(&base::RaExit);
        ui::TRForm window;
        window.show();
        int fatalStarts = 0;
        QStringList texts;
        QTimer answer;
        answer.setInterval(5);
        // The timer keeps ticking inside the box's modal loop and records text on every tick that
        // finds a visible box. A key that failed to close the box would therefore add a second
        // text, which the single-item expectation rules out.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<ui::TRaMsgDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->findChild<QLabel*>(QStringLiteral("Message"))->text();
            // the program window, activated again once the box goes, would
            // read the same missing file
            window.OnActivate = [&] {
                ++fatalStarts;
                base::ShowFileNotFound(QStringLiteral("config.txt"));
            };
            QTest::keyClick(KeyTarget(box), key);
        });
        answer.start();
        try {
            base::ShowFileNotFound(QStringLiteral("config.txt"));
            ADD_FAILURE() << "the program went on";
        } catch (const testing_support::TProgramEnded& ended) {
            EXPECT_EQ(ended.exitCode, 2);
        }
        answer.stop();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Fatal -- nenalezen soubor \"config.txt\"\n\nKončím program. ")});
        EXPECT_EQ(fatalStarts, 0) << "nothing new starts while the program ends";
    }
}

TEST_F(MsgFormsTest, ErrorBoxWithoutTerminateWarnsAndGoesOn)
{
    unsigned icon = 0;
    OnModal([&](QWidget* dialog) {
        auto* box = qobject_cast<ui::TRaMsgDialog*>(dialog);
        icon = box->IconStyle();
        QTest::keyClick(KeyTarget(box), Qt::Key_Escape); // a box with OK alone answers OK to Esc
    });
    EXPECT_EQ(base::ErrorBox(QStringLiteral("Chybné datum"), QString(), false), IdOk);
    EXPECT_EQ(icon, unsigned(platform::MbIconExclamation));
    EXPECT_FALSE(forms.Ending());
}

TEST_F(MsgFormsTest, CheckBoxesAreTakenOnOkAndKeptOnEsc)
{
    // Both check boxes are clicked, turning {false, true} into {true, false}. OK writes that
    // result back into values, while Esc returns IdCancel and leaves the caller's vector as it
    // was.
    struct TCase {
        const char* why;
        Qt::Key key;
        int result;
        QVector<bool> after;
    } cases[] = {
        {"Esc keeps the caller's values", Qt::Key_Escape, IdCancel, {false, true}},
        {"OK takes the boxes", Qt::Key_Return, IdOk, {true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        QStringList names;
        OnModal([&](QWidget* dialog) {
            for (QCheckBox* check : dialog->findChildren<QCheckBox*>())
                names << check->objectName();
            for (QCheckBox* check : dialog->findChildren<QCheckBox*>())
                check->click();
            QTest::keyClick(KeyTarget(dialog), c.key);
        });
        QVector<bool> values{false, true};
        const int result = base::InfoBoxChecks(QStringLiteral("Tisk dokončen"), QString(),
                                               {QStringLiteral("Znovu neukazovat"), QStringLiteral("Uložit")}, &values);
        // The check boxes carry generated names, numbered in the order of their labels.
        EXPECT_EQ(names, (QStringList{QStringLiteral("SimulCheckBox0"), QStringLiteral("SimulCheckBox1")}));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(values, c.after);
    }
}

TEST_F(MsgFormsTest, EnterPressesTheFocusedButtonNotTheDefault)
{
    OnModal([&](QWidget* dialog) {
        auto* box = qobject_cast<ui::TRaMsgDialog*>(dialog);
        // The focus is moved to Cancel first, so Enter on it has to answer IdCancel rather than
        // the box's default.
        box->Button(IdCancel)->setFocus();
        QTest::keyClick(box->Button(IdCancel), Qt::Key_Return);
    });
    QVector<bool> none;
    EXPECT_EQ(forms.MessageBox(QStringLiteral("Dotaz"), QStringLiteral("Pokračovat?"),
                               platform::MbOkCancel | platform::MbIconQuestion, {}, none),
              IdCancel);
}

TEST_F(MsgFormsTest, KeysPressedAnywhereFeedTheKeyHookOnce)
{
    // Both layers are installed: the filter picks up key events anywhere in the application, and
    // the hook records them into KeyHook().
    ui::InstallKeyHookFilter();
    base::InstallKeyHook();
    QWidget form;
    auto* inner = new QWidget(&form); // ignores keys, so they travel on to the form
    form.show();
    QTest::keyClick(inner, Qt::Key_X);
    EXPECT_TRUE(base::KeyHookPressed());
    EXPECT_EQ(platform::KeyHook().lastKey, int('X'));
    EXPECT_EQ(platform::KeyHook().count, 2); // press and release, each once
    QTest::keyPress(inner, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier); // Shift, Ctrl, then F5 go down
    EXPECT_EQ(platform::KeyHook().lastKey, ui::VK_F5);
    EXPECT_EQ(platform::KeyHook().shiftState, 1 | 4);
    // The two events of the click plus the three presses make 5.
    EXPECT_EQ(platform::KeyHook().count, 5);
    QTest::keyRelease(inner, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    base::RemoveKeyHook();
    QTest::keyClick(inner, Qt::Key_Y);
    // Once the hook is removed, a new key no longer reports a press.
    EXPECT_FALSE(base::KeyHookPressed());
}

TEST_F(MsgFormsTest, SleepKeepsTheEventLoopGoing)
{
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    // SleepAndProcessMessages keeps handling events while it waits, so the 5 ms single shot fires
    // within the 30 ms wait; here the call returns false.
    EXPECT_FALSE(base::SleepAndProcessMessages(30));
    EXPECT_TRUE(fired);
}

} // namespace

namespace {

// A long message wraps at words within the screen, whatever its length: the
// whole box stays on a 1024-pixel screen with its end readable.
TEST_F(MsgFormsTest, ALongMessageWrapsWithinTheScreen)
{
    const QString text = QStringLiteral(
        "32 - Soubor nelze uložit: vedle něj zůstal deník nedokončeného uložení jiného uživatele "
        "(.MVQuelo.ini.jnl), který tento uživatel nemůže použít ani odstranit. Soubor zůstal beze změny. "
        "Deník odstraní jeho vlastník (novak), vlastník složky (instalator) nebo správce systému (root), až "
        "soubor příště otevře.");
    // These are read inside the callback, while the box is still shown.
    int width = 0, height = 0, lineHeight = 0;
    OnModal([&](QWidget* dialog) {
        auto* box = qobject_cast<ui::TRaMsgDialog*>(dialog);
        auto* message = box->findChild<QLabel*>(QStringLiteral("Message"));
        width = box->frameGeometry().width();
        height = message->height();
        lineHeight = message->fontMetrics().height();
        QTest::keyClick(KeyTarget(box), Qt::Key_Return);
    });
    QVector<bool> none;
    EXPECT_EQ(forms.MessageBox(QStringLiteral("Chyba"), text, platform::MbOk | platform::MbIconHand, {}, none), IdOk);
    EXPECT_GT(width, 0);
    // The whole frame, not just the label, has to fit within the smaller of 1024 pixels and the
    // screen's work width.
    EXPECT_LE(width, std::min(1024, QGuiApplication::primaryScreen()->availableGeometry().width()));
    // A label at least two line heights tall means the text wrapped.
    EXPECT_GE(height, 2 * lineHeight) << "the text stands on one line";
}

} // namespace
