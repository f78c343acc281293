/*
 * Drives the check box, radio button and button controls of a form through real key clicks, then
 * reads back the focused control's name, the checked state and the bound bytes. Each test adds
 * controls through the fixture and calls Show before any key, because focus and key delivery need
 * an active, visible window. Keys are sent with Press, which also reports where the focus went.
 */
#include "ui/RaButtons.h"

#include "FormFixture.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {

struct ButtonsTest : ::testing::Test {
    // The bound bytes outlive the form, whose controls write them on leaving.
    char byte = ' ';
    // Bound by BindBoolean; its starting zero loads as unchecked.
    char flag = 0;
    // Declared after the bound bytes, so it is destroyed first, and it deletes every control
    // parented to it.
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();

    template <typename T>
    T* Add(const QString& name, QWidget* parent = nullptr, QRect place = {})
    {
        // Controls default to the form as parent, so the form's deletion frees them.
        auto* control = new T(parent ? parent : form.get());
        control->setObjectName(name);
        control->setText(name);
        // A default QRect is null, so controls without a place keep Qt's default geometry.
        if (!place.isNull())
            control->setGeometry(place);
        return control;
    }
    void Show() { testing_support::ShowActive(*form, {400, 300}); }
    QString Focused() const { return testing_support::FocusedName(); }
    // Focusing first makes the key land on w even after an earlier key moved the focus away. The
    // return value lets one call both act and assert the new focus.
    QString Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        w->setFocus();
        QTest::keyClick(w, key, mods);
        return Focused();
    }
};

} // namespace

TEST_F(ButtonsTest, CharacterBindingRepairsLoadsAndWritesAtOnce)
{
    auto* box = Add<TRCheckBox>(QStringLiteral("Zaskrt"));
    Add<TRCheckBox>(QStringLiteral("Posledni"));
    Show();
    // The default is set before binding, because binding is what repairs the byte: ' ' matches
    // neither letter and becomes 'N'.
    box->CharDefault = chdCharUnCheck;
    box->BindChar(&byte);
    EXPECT_EQ(byte, 'N') << "a byte of none of its letters is repaired";
    EXPECT_FALSE(box->Checked());

    Press(box, Qt::Key_A);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(byte, 'A') << "written at once";
    EXPECT_EQ(Focused(), QStringLiteral("Zaskrt")) << "A keeps the focus";
    // Sent without Press, so the focus is not reset and the toggle from 'A' lands on 'N'.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(byte, 'N') << "Space toggles and writes";
    EXPECT_EQ(Press(box, Qt::Key_Escape), QStringLiteral("Posledni")) << "Esc leaves for the last field";
    EXPECT_EQ(byte, 'N') << "leaving keeps the bound value";
    EXPECT_FALSE(box->Checked());

    // A second box, without CharDefault, shows that binding alone leaves a foreign letter
    // untouched and the box unchecked.
    char unrepaired = 'Q';
    TRCheckBox plain(form.get());
    plain.BindChar(&unrepaired);
    EXPECT_EQ(unrepaired, 'Q') << "no CharDefault: the byte stays as it is";
    EXPECT_FALSE(plain.Checked());
}

TEST_F(ButtonsTest, GrayedStateAndBooleanForm)
{
    auto* box = Add<TRCheckBox>(QStringLiteral("Tri"));
    auto* other = Add<TRCheckBox>(QStringLiteral("Jiny"));
    Show();
    box->setTristate(true);
    // 'X' loads as PartiallyChecked in a tristate box. Overwriting the byte afterwards shows that
    // leaving writes the control's state back.
    byte = 'X';
    box->BindChar(&byte);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    byte = '?';
    // Entering and then leaving the box triggers its write on leaving.
    box->setFocus();
    other->setFocus();
    EXPECT_EQ(byte, 'X') << "leaving writes the grayed letter back";

    other->BindBoolean(&flag);
    EXPECT_TRUE(other->IsBooleanForm());
    EXPECT_FALSE(other->Checked());
    Press(other, Qt::Key_A);
    EXPECT_EQ(flag, 1);
    QTest::keyClick(other, Qt::Key_Insert);
    EXPECT_EQ(flag, 0) << "Insert toggles like Space";
    QTest::keyClick(other, Qt::Key_Insert);
    EXPECT_EQ(flag, 1);
    Press(other, Qt::Key_N);
    EXPECT_EQ(flag, 0);
}

// The three boxes sit 90 px apart on one row, so horizontal arrows find row neighbours and
// vertical ones fall back to field order.
TEST_F(ButtonsTest, CheckBoxKeysMoveByListsAndRows)
{
    auto* left = Add<TRCheckBox>(QStringLiteral("Vlevo"), nullptr, QRect(10, 10, 80, 20));
    auto* middle = Add<TRCheckBox>(QStringLiteral("Stred"), nullptr, QRect(100, 10, 80, 20));
    Add<TRCheckBox>(QStringLiteral("Vpravo"), nullptr, QRect(190, 10, 80, 20));
    Show();
    EXPECT_EQ(Press(middle, Qt::Key_Right), QStringLiteral("Vpravo")) << "SmartHorz: the row neighbour";
    EXPECT_EQ(Press(middle, Qt::Key_Tab, Qt::ShiftModifier), QStringLiteral("Vlevo"));
    middle->DirLeft = QStringLiteral("Vpravo");
    EXPECT_EQ(Press(middle, Qt::Key_Left), QStringLiteral("Vpravo")) << "DirLeft first";
    EXPECT_EQ(Press(middle, Qt::Key_Down), QStringLiteral("Vpravo")) << "the next field";
    middle->StopUp = true;
    EXPECT_EQ(Press(middle, Qt::Key_Up), QStringLiteral("Stred")) << "StopUp";
    // Zeroing Key consumes the key, so Return no longer moves the focus.
    left->OnKeyCatch = [](QObject*, TKeyRecord& key, bool&) {
        if (key.Key == VK_RETURN)
            key.Key = 0;
    };
    EXPECT_EQ(Press(left, Qt::Key_Return), QStringLiteral("Vlevo")) << "consumed by OnKeyCatch";
}

TEST_F(ButtonsTest, RadioArrowsLeaveAColumnButMoveWithinARow)
{
    Add<TRCheckBox>(QStringLiteral("Pred"), nullptr, QRect(10, 10, 80, 20));
    // Inside the column, arrows act as Tab and Shift+Tab. Inside the row, Left stays within the
    // group. DirEsc is set on the panel, yet Esc on S2 follows it.
    auto* column = new TRPanel(form.get());
    column->setObjectName(QStringLiteral("Sloupec"));
    column->setGeometry(10, 40, 120, 80);
    auto* s1 = Add<TRRadioButton>(QStringLiteral("S1"), column, QRect(5, 5, 100, 20));
    auto* s2 = Add<TRRadioButton>(QStringLiteral("S2"), column, QRect(5, 30, 100, 20));
    auto* row = new TRPanel(form.get());
    row->setObjectName(QStringLiteral("Radek"));
    row->setGeometry(10, 130, 300, 40);
    Add<TRRadioButton>(QStringLiteral("R1"), row, QRect(5, 5, 80, 20));
    auto* r2 = Add<TRRadioButton>(QStringLiteral("R2"), row, QRect(100, 5, 80, 20));
    Show();
    EXPECT_EQ(Press(s1, Qt::Key_Left), QStringLiteral("Pred")) << "SimulTab: the previous field";
    EXPECT_EQ(Press(s1, Qt::Key_Right), QStringLiteral("S2")) << "SimulTab: the next field";
    EXPECT_EQ(Press(r2, Qt::Key_Left), QStringLiteral("R1")) << "within the group";
    column->DirEsc = QStringLiteral("R2");
    EXPECT_EQ(Press(s2, Qt::Key_Escape), QStringLiteral("R2")) << "the panel's list";
}

TEST_F(ButtonsTest, SecondClickWhileTheFirstIsHandledIsIgnoredUnlessMultiClick)
{
    auto* button = Add<TRButton>(QStringLiteral("Tlacitko"));
    Show();
    // Each pass reuses the button. The handler clicks Enter again from inside the first click, so
    // the counts are 1 without MultiClick and 2 with it. Either way, the busy flag must be cleared
    // afterwards.
    for (const bool multi : {false, true}) {
        // Captured by reference; this is valid because Press runs the whole click synchronously
        // within this pass.
        int clicks = 0;
        button->MultiClick = multi;
        button->OnClick = [&](QObject*) {
            if (++clicks == 1)
                QTest::keyClick(button, Qt::Key_Return); // a second Enter while the first is handled
        };
        Press(button, Qt::Key_Return);
        EXPECT_EQ(clicks, multi ? 2 : 1) << multi;
        EXPECT_FALSE(button->ClickBusy());
    }
}

TEST_F(ButtonsTest, ButtonKeysMoveOrPress)
{
    auto* check = Add<TRCheckBox>(QStringLiteral("Volba"));
    auto* ok = Add<TRButton>(QStringLiteral("Ok"));
    Add<TRBitBtn>(QStringLiteral("Obrazek"));
    Show();
    int pressed = 0;
    ok->OnClick = [&](QObject*) { ++pressed; };
    // Up goes to Volba, created just before. Space presses the button without moving.
    EXPECT_EQ(Press(ok, Qt::Key_Up), QStringLiteral("Volba"));
    EXPECT_EQ(Press(ok, Qt::Key_Space), QStringLiteral("Ok"));
    EXPECT_EQ(pressed, 1);
    ok->DirPgDn = QStringLiteral("Obrazek");
    EXPECT_EQ(Press(ok, Qt::Key_PageDown), QStringLiteral("Obrazek"));
    ok->StopDown = true;
    EXPECT_EQ(Press(ok, Qt::Key_Down), QStringLiteral("Ok"));
    // Down from the check box keeps the focus because no later check box exists.
    EXPECT_EQ(Press(check, Qt::Key_Down), QStringLiteral("Volba")) << "buttons are no next field of a check box";
}
