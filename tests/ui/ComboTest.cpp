/*
 * Tests TRComboBox: value checks against single values and ranges per edit kind, and switches
 * between the simple, drop-down and drop-down-list styles. It also covers key handling, binding to
 * a byte record, drop-down sizing and placement, and the shared combo box that stands in for an
 * entry field with suggested values. Messages are collected in the scripted UI's boxes, which
 * tests count and read. Many reactions are posted rather than immediate, so tests call Settle
 * before checking popups, focus or hand-backs.
 */
#include "ui/RaCombo.h"

#include "FormFixture.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "ui/RaButtons.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ui;

namespace {

struct ComboTest : ::testing::Test {
    testing_support::TScriptedUi ui;
    testing_support::TRestore<std::function<void(TRaEdit&)>> takeover{SuggestedValuesTakeover};
    // Outlives the form, whose combo boxes write it on leaving.
    QByteArray record;
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();

    // The name goes to the constructor, and items may be empty. Controls default to the form as
    // parent.
    TRComboBox* Combo(const QString& name, QWidget* parent = nullptr, QStringList items = {})
    {
        auto* combo = new TRComboBox(parent ? parent : form.get(), name);
        combo->addItems(items);
        return combo;
    }
    // An entry field with suggested values: the shared combo box serves it when it is entered.
    TRaEdit* SuggestingField(const QString& name, const QStringList& values)
    {
        InstallSuggestedValuesCombo();
        auto* field = new TRaEdit(form.get(), name);
        field->StrsCombo = values;
        field->setGeometry(10, 10, 120, 25);
        return field;
    }
    // Enters the field; the shared combo box, which should serve it now.
    TRComboBox* EnterSuggestingField(TRaEdit* field)
    {
        field->setFocus();
        // The hand-over to the shared combo box happens through posted work, so it is settled
        // before SimulCombo is read.
        Settle();
        return SimulCombo();
    }
    // The control the keys move on to.
    TRCheckBox* Next()
    {
        auto* next = new TRCheckBox(form.get());
        next->setObjectName(QStringLiteral("Dalsi"));
        return next;
    }
    void Show() { testing_support::ShowActive(*form, {400, 300}); }
    QWidget* Focused() const { return QApplication::focusWidget(); }
    // The view's visibility stands in for "the list is open".
    bool PopupShown(TRComboBox* combo) const { return combo->view()->isVisible(); }
    // The posted keys and queued calls.
    void Settle()
    {
        // One processEvents pass runs what is pending now; work posted while handling it, such as
        // a queued call from a posted key, needs further passes.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST_F(ComboTest, AllowedValuesAreSingleValuesOrRanges)
{
    struct TCase {
        TTypEdit kind;
        int width;
        QStringList items;
        const char* text;
        bool allowed;
    };
    // "-5--1" is split at the dash that follows a number, giving -5 to -1. So "-3" is inside,
    // while "0" and "-6" are outside.
    const QStringList numbers{QStringLiteral("1-10"), QStringLiteral("20-30"), QStringLiteral("-5--1")};
    const QStringList words{QStringLiteral("a-b"), QStringLiteral("xyz")};
    // The range crosses the year's end. 02.01.24 falls between 15.12.23 and 15.01.24 as a date,
    // and the dotless "020124" is read the same way.
    const QStringList yearEnd{QStringLiteral("15.12.23-15.01.24")};
    const QStringList morning{QStringLiteral("08:00:00-12:00:00")};
    const QStringList decimals{QStringLiteral("0,5-1,5")};
    const TCase cases[] = {
        {teInteger, 5, numbers, "15", false},
        {teInteger, 5, numbers, "25", true},
        {teInteger, 5, numbers, "10", true}, // bounds belong to the range
        {teInteger, 5, numbers, "20", true},
        {teInteger, 5, numbers, "31", false},
        {teInteger, 5, numbers, "-3", true}, // -5--1 is the range from -5 to -1
        {teInteger, 5, numbers, "0", false},
        {teInteger, 5, numbers, "-6", false},
        {teString, 5, words, "a-b", true}, // free text is never a range
        {teString, 5, words, "a", false},
        {teString, 5, words, "xyz", true},
        {teDatum, 8, yearEnd, "02.01.24", true}, // by day number across the year's end
        {teDatum, 8, yearEnd, "31.12.23", true},
        {teDatum, 8, yearEnd, "020124", true},
        {teDatum, 8, yearEnd, "14.12.23", false},
        {teDatum, 8, yearEnd, "16.01.24", false},
        {teCas, 8, morning, "09:30:00", true},
        {teCas, 8, morning, "12:30:00", false},
        {teExtended, 8, decimals, "1.25", true},
        {teExtended, 8, decimals, "1,6", false},
    };
    for (const TCase& c : cases) {
        // A fresh combo per case. Its destruction at the end of the iteration removes it from the
        // form's children.
        TRComboBox combo(form.get());
        combo.SetTypEdit(c.kind);
        combo.SetMaxLength(c.width);
        // Two decimals let "1.25" fit a width of 8. "1,6" parses but lies above 1,5.
        if (c.kind == teExtended)
            combo.SetMaxDec(2);
        combo.addItems(c.items);
        combo.SetText(QString::fromLatin1(c.text));
        // The argument makes the check quiet, so refusals show no box.
        EXPECT_EQ(combo.CheckValue(true), c.allowed) << c.items.join(QLatin1Char(' ')) << " / " << c.text;
    }
    EXPECT_TRUE(ui.boxes.empty()) << "a quiet check shows nothing";
}

TEST_F(ComboTest, RefusedValueKeepsTheFocusAndOpensTheList)
{
    auto* combo = Combo(QStringLiteral("Cislo"), nullptr, {QStringLiteral("1-10"), QStringLiteral("20-30")});
    combo->SetTypEdit(teInteger);
    combo->SetMaxLength(5);
    auto* next = Next();
    Show();
    combo->setFocus();
    // keyClicks appends, so the current text is cleared first.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, QStringLiteral("15"));
    QTest::keyClick(combo, Qt::Key_Return);
    // 15 lies between the ranges 1-10 and 20-30, so Enter is refused with exactly one box.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Hodnota není v oblasti povolených hodnot")));
    EXPECT_EQ(Focused(), combo);
    Settle();
    EXPECT_TRUE(PopupShown(combo)) << "the posted F8 opens the list";
    combo->hidePopup();

    // Set directly on the line edit, bypassing key handling. Enter then checks 25, which lies
    // inside 20-30.
    combo->lineEdit()->setText(QStringLiteral("25"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(Focused(), next);
    // The accepted text is right-aligned to width 5: two digits get three leading blanks.
    EXPECT_EQ(combo->Text(), QStringLiteral("   25")) << "left in its converted form";
    // Still one box: the accepted value adds none.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(ComboTest, StyleRoundTripKeepsValueAndSelection)
{
    auto* panel = new TRPanel(form.get());
    auto* combo = Combo(QStringLiteral("Volba"), panel,
                        {QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gama")});
    // Set before showing, so this first style is recorded as InitialStyle.
    combo->SetStyle(csSimple);
    // A 120 px height gives the simple style room for its list. This height must come back after
    // the round trip through the one-line drop-down list.
    combo->setGeometry(0, 0, 150, 120);
    EXPECT_EQ(combo->InitialStyle(), csSimple);
    combo->SetItemIndex(1);
    Show();
    ASSERT_NE(combo->SimpleList(), nullptr);
    EXPECT_TRUE(combo->SimpleList()->isVisible()) << "the simple style shows its list";
    EXPECT_GT(combo->SimpleList()->height(), 0);

    combo->SetStyle(csDropDownList);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_FALSE(combo->SimpleList()->isVisible());
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), QStringLiteral("beta"));
    EXPECT_LT(combo->height(), 120) << "a drop-down list is one line high";

    combo->SetStyle(csSimple);
    EXPECT_TRUE(combo->SimpleList()->isVisible());
    EXPECT_EQ(combo->height(), 120) << "the list's room comes back";
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), QStringLiteral("beta"));
    // The list's row follows the selected item, not only the text.
    EXPECT_EQ(combo->SimpleList()->currentIndex().row(), 1);

    combo->SetStyle(csDropDown);
    // Free text that matches no item, set while editable, must survive the return to csSimple.
    combo->lineEdit()->setText(QStringLiteral("volny text"));
    combo->SetStyle(csSimple);
    EXPECT_EQ(combo->Text(), QStringLiteral("volny text")) << "free text stays between the edit styles";
    EXPECT_EQ(combo->InitialStyle(), csSimple) << "the first style stays the initial one";
}

TEST_F(ComboTest, F8TurnsASimpleComboIntoAListAndBack)
{
    auto* panel = new TRPanel(form.get());
    panel->setGeometry(0, 0, 300, 200);
    auto* combo = Combo(QStringLiteral("Volba"), panel,
                        {QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gama")});
    // Inside a panel, F8 may swap the simple style for a dropped list; the loose combo below,
    // outside any panel, may not.
    combo->SetStyle(csSimple);
    combo->SetTypEdit(teString);
    combo->SetMaxLength(10);
    combo->setGeometry(10, 10, 150, 25);
    int exits = 0;
    // Counts exits to prove that the style switch and the list's closing are not a leaving.
    combo->OnExit = [&](QObject*) { ++exits; };
    Show();
    combo->setFocus();

    QTest::keyClick(combo, Qt::Key_F8);
    EXPECT_EQ(combo->Style(), csDropDownList);
    EXPECT_TRUE(PopupShown(combo));
    // Picking index 2 and closing the list brings back csSimple after Settle. The picked text is
    // selected, and the focus stays here.
    combo->setCurrentIndex(2);
    combo->hidePopup();
    Settle();
    EXPECT_EQ(combo->Style(), csSimple) << "closing the list brings the simple style back";
    EXPECT_EQ(combo->Text(), QStringLiteral("gama"));
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("gama"));
    EXPECT_EQ(form->focusWidget(), combo);
    EXPECT_FALSE(combo->ListReturnPending());
    EXPECT_EQ(exits, 0) << "switching is no leaving";
    EXPECT_TRUE(ui.boxes.empty());

    auto* loose = Combo(QStringLiteral("Mimo"), nullptr, {QStringLiteral("x")});
    loose->SetStyle(csSimple);
    EXPECT_FALSE(loose->ShowListMode()) << "outside a panel the simple style stays";
}

TEST_F(ComboTest, EscTextPicksAnItemThenLeaves)
{
    auto* combo = Combo(QStringLiteral("Mesto"), nullptr,
                        {QStringLiteral("Praha"), QStringLiteral("Brno"), QStringLiteral("Ostrava")});
    // "rno" occurs in "Brno" only, so the first Esc selects index 1 and keeps the focus.
    combo->TextEsc = QStringLiteral("rno");
    // Created last, so it is the control that a leaving Esc reaches.
    auto* last = new TRCheckBox(form.get());
    last->setObjectName(QStringLiteral("Posledni"));
    Show();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), QStringLiteral("Brno"));
    EXPECT_EQ(Focused(), combo);
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(Focused(), last) << "already selected: Esc leaves like PgDn";

    // No item contains this text, so Esc falls back to its ordinary handling.
    combo->TextEsc = QStringLiteral("Plzeň");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(Focused(), combo) << "no item contains it: the ordinary Esc";
}

TEST_F(ComboTest, KeysOfTheListAndTheEmptyCombo)
{
    auto* combo = Combo(QStringLiteral("Seznam"), nullptr, {QStringLiteral("jedna"), QStringLiteral("dva")});
    auto* next = Next();
    Show();
    combo->setFocus();
    combo->lineEdit()->clear();
    // With empty text, Enter opens the list instead of accepting.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(PopupShown(combo)) << "Enter in an empty drop-down opens the list";
    combo->hidePopup();
    combo->setFocus();

    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1) << "Down moves in the list";
    EXPECT_EQ(Focused(), combo);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->ItemIndex(), 0);
    // With only two controls, the previous field of the first one wraps around to Dalsi.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(Focused(), next) << "Up on the first item leaves (wrapping to the previous field)";

    // In the simple style, Down leaves instead of moving in the list.
    combo->SetStyle(csSimple);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Focused(), next) << "the simple style leaves with Down";
}

TEST_F(ComboTest, CharCaseAppliesToTypingAndPasting)
{
    auto* combo = Combo(QStringLiteral("Kod"));
    combo->SetCharCase(ecUpperCase);
    Show();
    combo->setFocus();
    QTest::keyClicks(combo, QStringLiteral("abc"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ABC"));
    // The paste is upper-cased as a whole, including 'č'.
    QApplication::clipboard()->setText(QStringLiteral("čxy"));
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(combo->Text(), QStringLiteral("ABCČXY")) << "the whole text after a paste";
    // Switching to lower case changes only what comes next: Shift+Q gives 'q', and the earlier
    // text stays upper case.
    combo->SetCharCase(ecLowerCase);
    QTest::keyClick(combo, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(combo->Text(), QStringLiteral("ABCČXYq"));
}

TEST_F(ComboTest, DropDownIsWidenedAndKeptOnTheScreen)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QStringList items{QStringLiteral("a"), QStringLiteral("dlouhá položka seznamu")};
    // With 2 items and 8 visible there is no scroll bar, so the width is the widest item plus 8.
    // With only 1 visible, 15 more is added for the bar.
    const int widest = metrics.horizontalAdvance(items[1]);
    EXPECT_EQ(DropDownWidth(metrics, items, 8, 50), widest + 8);
    EXPECT_EQ(DropDownWidth(metrics, items, 1, 50), widest + 8 + 15) << "room for the scroll bar";
    EXPECT_EQ(DropDownWidth(metrics, items, 8, 900), 900) << "at least the combo box's width";
    // A 250-wide list at x 700 would end at 949, past 799, so it is moved to x 550, whose right
    // edge is 550 + 250 - 1 = 799. At x 10 it fits and stays.
    EXPECT_EQ(PlaceDropDown(QRect(700, 100, 80, 200), 250, 799), QRect(550, 100, 250, 200));
    EXPECT_EQ(PlaceDropDown(QRect(10, 100, 80, 200), 250, 799), QRect(10, 100, 250, 200));

    auto* combo = Combo(QStringLiteral("Siroky"), nullptr, items);
    combo->setGeometry(300, 10, 60, 25);
    Show();
    const QRect screen = combo->screen()->availableGeometry();
    // Pushing the form to the screen's right edge makes a widened list cross it unless placement
    // moves it back.
    form->move(screen.right() - form->width(), 0);
    QApplication::processEvents();
    combo->showPopup();
    const QRect list = combo->view()->window()->geometry();
    // The live popup must use the same width rule, with the combo's own font, visible count and 60
    // px width.
    EXPECT_EQ(list.width(), DropDownWidth(QFontMetrics(combo->font()), items, combo->maxVisibleItems(), 60));
    EXPECT_LE(list.right(), screen.right());
    combo->hidePopup();
}

TEST_F(ComboTest, BoundComboStoresCompactedAndChecksOnLeaving)
{
    auto* combo = Combo(QStringLiteral("Datum"), nullptr, {QStringLiteral("01.01.24-31.12.24")});
    combo->SetTypEdit(teDatum);
    combo->AutoItemIndex = true;
    // Six compact characters are shown with dots as 31.12.24 and stored back without them.
    record = "311224";
    combo->BindVariable(record, 0, 6);
    EXPECT_EQ(combo->Text(), QStringLiteral("31.12.24"));
    auto* next = Next();
    Show();
    combo->setFocus();
    // SetText writes the record at once, before any leaving.
    combo->SetText(QStringLiteral("05.03.24"));
    EXPECT_EQ(record, QByteArray("050324"));
    // 05.03.24 lies inside the 2024 range, so Enter accepts and moves on.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(Focused(), next);
    combo->setFocus();
    combo->SetText(QStringLiteral("06.03.24"));
    EXPECT_EQ(record, QByteArray("060324"));
    // Ctrl+R restores the text the combo had on entry, here 05.03.24, and writes it to the record
    // too.
    QTest::keyClick(combo, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(combo->Text(), QStringLiteral("05.03.24")) << "Ctrl+R: back to the text it was entered with";
    EXPECT_EQ(record, QByteArray("050324"));
    EXPECT_EQ(Focused(), combo);
}

TEST_F(ComboTest, ListStyleShowsAndKeepsTheBoundItem)
{
    auto* combo = Combo(QStringLiteral("Druh"), nullptr, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    combo->SetStyle(csDropDownList);
    combo->AutoItemIndex = true;
    combo->SetTypEdit(teString);
    // Padded to width 3, "B  " still matches item "B", so index 1 is selected.
    record = "B  ";
    combo->BindVariable(record, 0, 3);
    EXPECT_EQ(combo->ItemIndex(), 1) << "loading selects the item equal to the text";
    auto* next = Next();
    Show();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(Focused(), next);
    EXPECT_EQ(combo->ItemIndex(), 2) << "the converted text, padded, still selects its item";
    // Leaving stores the item padded back to the bound width of 3.
    EXPECT_EQ(record, QByteArray("C  "));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Right);
    EXPECT_TRUE(PopupShown(combo)) << "Right drops a list style down";
    combo->hidePopup();
}

TEST_F(ComboTest, SharedComboServesAFieldWithSuggestedValues)
{
    // Only the field is created; the shared combo box appears when the field is entered.
    auto* field = SuggestingField(QStringLiteral("Mesto"), {QStringLiteral("Praha"), QStringLiteral("Brno")});
    field->SetText(QStringLiteral("Praha"));
    auto* next = Next();
    Show();
    TRComboBox* combo = EnterSuggestingField(field);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), QStringLiteral("SimulCombo"));
    EXPECT_TRUE(combo->isVisible());
    // The combo takes the field's place: it is shown, the field is hidden, and it carries the
    // field's values and text.
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("Praha"));
    EXPECT_EQ(combo->ServedEdit(), field);

    combo->lineEdit()->setText(QStringLiteral("Brno"));
    next->setFocus();
    Settle();
    // Compared trimmed, so any padding to the field's width does not matter.
    EXPECT_EQ(field->Text().trimmed(), QStringLiteral("Brno")) << "the text goes back to the field";
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(combo->ServedEdit(), nullptr);
}

TEST_F(ComboTest, TakeoverLeavesTheFieldWithoutItsExitCheckAndEvent)
{
    auto* field = SuggestingField(QStringLiteral("Kusy"), {QStringLiteral("1"), QStringLiteral("10")});
    field->SetTypEdit(teInteger);
    field->SetMaxLength(5);
    // Set with Qt's setText, so the value is not checked here.
    field->setText(QStringLiteral("1x")); // no number: an exit check would refuse it
    int fieldChecks = 0;
    // Counts only checks sent by the field itself, so checks reported by the combo box don't
    // count.
    field->OnOutCheck = [&](QObject* sender, bool&) { fieldChecks += sender == field; };
    QList<QObject*> exits;
    field->OnExit = [&](QObject* sender) { exits << sender; };
    auto* next = Next();
    Show();
    TRComboBox* combo = EnterSuggestingField(field);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ServedEdit(), field);
    EXPECT_EQ(Focused(), combo) << "the focus stays with the shared combo box";
    EXPECT_EQ(fieldChecks, 0) << "the field is not checked as it hands over";
    EXPECT_TRUE(exits.isEmpty()) << "nor does it fire OnExit";
    EXPECT_TRUE(ui.boxes.empty());

    combo->lineEdit()->setText(QStringLiteral("10"));
    next->setFocus();
    Settle();
    // The one OnExit comes from the combo box, not the field, even though the field's handler
    // receives it.
    EXPECT_EQ(exits, QList<QObject*>{combo}) << "leaving fires OnExit once, through the combo box";
    EXPECT_EQ(field->Text().trimmed(), QStringLiteral("10"));

    // Entering again returns the same shared combo box, still without a field check or a second
    // exit.
    EXPECT_EQ(EnterSuggestingField(field), combo);
    EXPECT_EQ(combo->ServedEdit(), field) << "the field is served again when entered again";
    EXPECT_EQ(fieldChecks, 0);
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(ComboTest, CharactersWithoutAVirtualKeyAreTypedOrRefusedWhole)
{
    auto* combo = Combo(QStringLiteral("Nazev"));
    Show();
    combo->setFocus();
    combo->lineEdit()->setText(QStringLiteral("ab"));
    const auto type = [combo](const QString& text) {
        // Key_unknown with text stands for a character that arrives with no virtual key.
        QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_unknown, text, Qt::NoModifier);
    };
    type(QStringLiteral("Ω"));
    // A character outside the basic plane is two UTF-16 code units. The message must name it
    // whole, not half.
    type(QStringLiteral("\U0001F600"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ab"));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Znak „Ω“ nelze uložit v kódové stránce 1250!"));
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("Znak „\U0001F600“ nelze uložit v kódové stránce 1250!"))
        << "a character of two code units is named whole";
    // 'ř' exists in code page 1250, so it is accepted without a box.
    type(QStringLiteral("ř"));
    QTest::keyClicks(combo, QStringLiteral(".,"));
    EXPECT_EQ(combo->Text(), QStringLiteral("abř.,")) << "typed like any character";
    EXPECT_EQ(ui.boxes.size(), 2u);
}
