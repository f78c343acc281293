/*
 * Tests the keyboard focus navigation of a form: a per-form control registry that keeps creation
 * order and a tab order inside each container, the direction lists that name target controls, and
 * the fallbacks to tab neighbours and row neighbours. Each test control joins a Qt widget with
 * TFocusControl, and constructing one adds it to the registry of the form it sits on. TTestEdit
 * handles key presses with the same lookup chain the tests check: first a direction list, then a
 * tab or row neighbour, and finally it focuses the registry index it found. The fixture owns a
 * TRForm, shows it active, and reports focus as the focused widget's object name. Reachability on
 * tab pages, recursive enabling and the status-bar lookup are tested too.
 */
#include "ui/RaFocus.h"

#include "FormFixture.h"
#include "ui/RaForm.h"
#include "ui/RaKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {

// An entry field that moves the focus the way the form's controls do.
class TTestEdit : public QLineEdit, public TFocusControl
{
public:
    // The name is what registry Find matches, in any letter case as the first test shows; a null
    // rect keeps the default geometry, so only the row tests need to pass a place.
    TTestEdit(QWidget* parent, const QString& name, QRect place = {})
        : QLineEdit(parent), TFocusControl(this, TControlKind::Edit)
    {
        setObjectName(name);
        if (!place.isNull())
            setGeometry(place);
    }

protected:
    // Key presses are caught before QLineEdit sees them; when Move takes the key it returns true
    // and the line edit never gets it, and keys Move declines go on to normal editing.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && Move(KeyRecordFromEvent(*static_cast<QKeyEvent*>(e))))
            return true;
        return QLineEdit::event(e);
    }

private:
    // Picks a registry index for the key and focuses it; returns false for keys it leaves to the
    // line edit.
    bool Move(const TKeyRecord& key)
    {
        // Stays -1 until one of the lookups writes a target.
        int target = -1;
        switch (key.Key) {
        case VK_RETURN:
        case VK_DOWN:
            // Return and Down share the fallback to the next tab neighbour but read different
            // direction lists.
            if (!FindDirTarget(*this, key.Key == VK_RETURN ? DirEnter : DirDown, target))
                target = FindTabNeighbours(*this, nullptr).Next;
            break;
        case VK_UP:
            if (!FindDirTarget(*this, DirUp, target))
                target = FindTabNeighbours(*this, nullptr).Previous;
            break;
        case VK_LEFT:
        case VK_RIGHT:
            // The parent lists come first, so a group's DirRight wins over the row neighbour;
            // ParentListsAnswerEscAndSideKeys relies on this.
            if (!FindParentDirTarget(*this, key.Key, target)) {
                const THorizontalTargets row = FindHorizontalNeighbours(*this);
                target = key.Key == VK_LEFT ? row.Left : row.Right;
            }
            break;
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
            // These keys have no neighbour fallback, so without a list entry they go on to
            // QLineEdit.
            if (!FindParentDirTarget(*this, key.Key, target))
                return false;
            break;
        default:
            return false;
        }
        // The target is an index into the form's registry, the same numbering that IndexOf
        // returns.
        FocusComponent(*this, target);
        return true;
    }
};

// A container or plain control; its kind (Panel, GroupBox, Label, TabSheet, StatusBar, Other)
// decides how the focus lookups treat it.
class TTestPanel : public QWidget, public TFocusControl
{
public:
    TTestPanel(QWidget* parent, const QString& name, TControlKind kind = TControlKind::Panel)
        : QWidget(parent), TFocusControl(this, kind)
    {
        setObjectName(name);
    }
};

// The kind, Button or BitBtn, decides which buttons count as neighbours in
// ButtonsCountOnlyWhenNothingElseIs.
class TTestButton : public QPushButton, public TFocusControl
{
public:
    TTestButton(QWidget* parent, const QString& name, TControlKind kind = TControlKind::Button)
        : QPushButton(parent), TFocusControl(this, kind)
    {
        setObjectName(name);
    }
};

struct FocusTest : ::testing::Test {
    // Every control is created with the form or one of its panels as Qt parent, so destroying the
    // form at the end of each test destroys them all.
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();

    void Show() { testing_support::ShowActive(*form, {400, 300}); }
    QString Focused() const { return testing_support::FocusedName(); }
    // Presses a key in the named control and answers where the focus went.
    QString Press(const QString& from, Qt::Key key)
    {
        // Find returns the registered TFocusControl; Widget gives the QWidget that receives the
        // key.
        QWidget* w = ControlRegistry(form.get()).Find(from)->Widget();
        // The control gets the focus first, so a key that moves nothing leaves the focus on it and
        // Press returns its own name.
        w->setFocus();
        QTest::keyClick(w, key);
        return Focused();
    }
    // The registry index is the value that FindTabNeighbours and FindDirTarget report, so targets
    // can be compared to it.
    int IndexOf(const QString& name) { return ControlRegistry(form.get()).IndexOf(ControlRegistry(form.get()).Find(name)); }
};

} // namespace

// The form's tab order is Jmeno 0, Panel1 1, Mesto 2, Psc 3, while Ulice is 0 inside Panel1; the
// registry counts all five. After Mesto is deleted, Psc closes up to tab order 2 and registry
// index 3 (Jmeno, Panel1, Ulice, Psc).
TEST_F(FocusTest, RegistryKeepsCreationOrderAndFindsNamesInAnyCase)
{
    new TTestEdit(form.get(), QStringLiteral("Jmeno"));
    auto* panel = new TTestPanel(form.get(), QStringLiteral("Panel1"));
    auto* inner = new TTestEdit(panel, QStringLiteral("Ulice"));
    auto* gone = new TTestEdit(form.get(), QStringLiteral("Mesto"));
    auto* last = new TTestEdit(form.get(), QStringLiteral("Psc"));
    TControlRegistry& registry = ControlRegistry(form.get());
    EXPECT_EQ(registry.Count(), 5);
    EXPECT_EQ(registry.Find(QStringLiteral("ULICE")), inner);
    EXPECT_EQ(registry.ContainerOf(inner), panel);
    EXPECT_EQ(inner->TabOrder(), 0) << "tab order counts within the container";
    EXPECT_EQ(last->TabOrder(), 3);
    delete gone;
    EXPECT_EQ(registry.Count(), 4);
    EXPECT_EQ(last->TabOrder(), 2) << "the container's tab order closes up";
    EXPECT_EQ(registry.IndexOf(last), 3);

    // a container attached again (as a page added to its page control)
    // keeps its controls in their order, and one added later comes last
    auto* second = new TTestEdit(panel, QStringLiteral("Obec"));
    // After reattaching, Ulice and Obec keep orders 0 and 1, and Okres, created later, takes 2.
    panel->AttachTo(form.get());
    auto* third = new TTestEdit(panel, QStringLiteral("Okres"));
    EXPECT_EQ(inner->TabOrder(), 0);
    EXPECT_EQ(second->TabOrder(), 1);
    EXPECT_EQ(third->TabOrder(), 2);
    // Passing panel as the container keeps the walk inside it, so Next from Obec is Okres.
    EXPECT_EQ(FindTabNeighbours(*second, panel).Next, registry.IndexOf(third));
    EXPECT_EQ(last->TabOrder(), 2);
}

// With D hidden the walk runs C, A, B and wraps both ways.
TEST_F(FocusTest, EnterAndUpFollowTabOrderWithWrapAround)
{
    new TTestEdit(form.get(), QStringLiteral("A"));
    new TTestEdit(form.get(), QStringLiteral("B"));
    auto* c = new TTestEdit(form.get(), QStringLiteral("C"));
    auto* hidden = new TTestEdit(form.get(), QStringLiteral("D"));
    hidden->hide();
    // Putting C first moves A and B up one place each.
    c->SetTabOrder(0); // C, A, B, D
    Show();
    EXPECT_EQ(Press(QStringLiteral("C"), Qt::Key_Return), QStringLiteral("A"));
    EXPECT_EQ(Press(QStringLiteral("A"), Qt::Key_Down), QStringLiteral("B"));
    EXPECT_EQ(Press(QStringLiteral("B"), Qt::Key_Return), QStringLiteral("C")) << "past the last, hidden D skipped";
    EXPECT_EQ(Press(QStringLiteral("C"), Qt::Key_Up), QStringLiteral("B")) << "before the first";
    EXPECT_EQ(Press(QStringLiteral("B"), Qt::Key_Up), QStringLiteral("A"));
}

// Unnamed controls (the captions of a row) hold places in the tab order of
// their container; the named fields after them are walked all the same, so
// Enter reaches the last one and it is the form's last field.
TEST_F(FocusTest, FieldsAfterUnnamedControlsAreWalked)
{
    auto* group = new TTestPanel(form.get(), QStringLiteral("Skupina"), TControlKind::GroupBox);
    for (int row = 0; row < 3; ++row) {
        new TTestPanel(group, QString(), TControlKind::Label);
        new TTestEdit(group, QStringLiteral("Nazev%1").arg(row), QRect(0, row * 30, 80, 20));
        new TTestEdit(group, QStringLiteral("Velikost%1").arg(row), QRect(100, row * 30, 80, 20));
    }
    Show();
    EXPECT_EQ(Press(QStringLiteral("Nazev2"), Qt::Key_Return), QStringLiteral("Velikost2"));
    EXPECT_EQ(Press(QStringLiteral("Velikost2"), Qt::Key_Return), QStringLiteral("Nazev0")) << "past the last";
    EXPECT_EQ(Press(QStringLiteral("Nazev0"), Qt::Key_Up), QStringLiteral("Velikost2"));
    const TControlRegistry& registry = ControlRegistry(form.get());
    // Last is the final field of the whole form, the same one Enter wraps from.
    EXPECT_EQ(FindTabNeighbours(*registry.Find(QStringLiteral("Nazev2")), nullptr).Last, IndexOf(QStringLiteral("Velikost2")));
}

// DirEnter is a comma-separated list that is read left to right.
TEST_F(FocusTest, DirListTakesTheFirstReachableName)
{
    auto* from = new TTestEdit(form.get(), QStringLiteral("Od"));
    auto* panel = new TTestPanel(form.get(), QStringLiteral("Panel1"));
    new TTestEdit(panel, QStringLiteral("P1"));
    auto* p2 = new TTestEdit(panel, QStringLiteral("P2"));
    new TTestEdit(panel, QStringLiteral("P3"));
    new TTestEdit(form.get(), QStringLiteral("Konec"));
    p2->SetTabOrder(2); // P1, P3, P2
    Show();

    // Neni names no control and Panel1 is disabled, so Konec is the first entry that can be
    // reached.
    from->DirEnter = QStringLiteral("Neni, Panel1, Konec");
    panel->setEnabled(false);
    EXPECT_EQ(Press(QStringLiteral("Od"), Qt::Key_Return), QStringLiteral("Konec")) << "the disabled panel is passed";
    panel->setEnabled(true);
    // An enabled panel stands for its first control in tab order.
    EXPECT_EQ(Press(QStringLiteral("Od"), Qt::Key_Return), QStringLiteral("P1")) << "a panel gives its first control";

    struct TCase {
        const char* list;
        const char* target;
    };
    // Names match in any case; a leading minus gives the panel's last control in tab order, here
    // P2 after SetTabOrder(2) made the order P1, P3, P2; a leading equals sign gives the panel
    // itself; a control may name itself.
    const TCase cases[] = {
        {"panel1", "P1"},
        {"-Panel1", "P2"}, // the last in tab order
        {"=Panel1", "Panel1"},
        {"Od", "Od"},
    };
    for (const TCase& c : cases) {
        int target = -1;
        ASSERT_TRUE(FindDirTarget(*from, QString::fromLatin1(c.list), target)) << c.list;
        EXPECT_EQ(target, IndexOf(QString::fromLatin1(c.target))) << c.list;
    }
    int target = -1;
    // A list of one unknown name and empty entries finds nothing and returns false.
    EXPECT_FALSE(FindDirTarget(*from, QStringLiteral("Neni,,"), target));
}

// Rows come from geometry, not from creation order: R2C3 is created first yet ends the form.
// Without the disabled Off field at y 90, R2C3 would lead into a third row.
TEST_F(FocusTest, LeftAndRightMoveAlongRowsWithWrapAround)
{
    // Two rows of three fields, created out of screen order.
    new TTestEdit(form.get(), QStringLiteral("R2C3"), QRect(200, 50, 80, 20));
    new TTestEdit(form.get(), QStringLiteral("R1C1"), QRect(10, 10, 80, 20));
    new TTestEdit(form.get(), QStringLiteral("R1C2"), QRect(100, 10, 80, 20));
    new TTestEdit(form.get(), QStringLiteral("R1C3"), QRect(200, 10, 80, 20));
    new TTestEdit(form.get(), QStringLiteral("R2C1"), QRect(10, 50, 80, 20));
    new TTestEdit(form.get(), QStringLiteral("R2C2"), QRect(100, 50, 80, 20));
    auto* off = new TTestEdit(form.get(), QStringLiteral("Off"), QRect(100, 90, 80, 20));
    off->setEnabled(false);
    Show();
    struct TCase {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const TCase cases[] = {
        {"R1C1", Qt::Key_Right, "R1C2"},
        {"R1C3", Qt::Key_Right, "R2C1"}, // the next row's start
        {"R2C3", Qt::Key_Right, "R1C1"}, // the form's start; disabled Off ignored
        {"R2C2", Qt::Key_Left, "R2C1"},
        {"R2C1", Qt::Key_Left, "R1C3"}, // the row above's end
        {"R1C1", Qt::Key_Left, "R2C3"}, // the form's end
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Press(QString::fromLatin1(c.from), c.key), QString::fromLatin1(c.to)) << c.from;
}

// The group's DirEsc and DirRight serve its inner field, and the field's own DirRight is not read;
// the field's own DirPgDn is read.
TEST_F(FocusTest, ParentListsAnswerEscAndSideKeys)
{
    new TTestEdit(form.get(), QStringLiteral("Hlavni"));
    auto* group = new TTestPanel(form.get(), QStringLiteral("Skupina"), TControlKind::GroupBox);
    auto* inner = new TTestEdit(group, QStringLiteral("Vnitrni"));
    new TTestEdit(group, QStringLiteral("Soused"));
    group->DirEsc = QStringLiteral("Hlavni");
    group->DirRight = QStringLiteral("Hlavni");
    inner->DirRight = QStringLiteral("Soused"); // an entry field has no side lists
    Show();
    EXPECT_EQ(Press(QStringLiteral("Vnitrni"), Qt::Key_Escape), QStringLiteral("Hlavni"));
    EXPECT_EQ(Press(QStringLiteral("Vnitrni"), Qt::Key_Right), QStringLiteral("Hlavni"));
    inner->DirPgDn = QStringLiteral("Soused");
    EXPECT_EQ(Press(QStringLiteral("Vnitrni"), Qt::Key_PageDown), QStringLiteral("Soused"));
    int target = -1;
    // No list anywhere names a PgUp target, so there is no result.
    EXPECT_FALSE(FindParentDirTarget(*inner, VK_PRIOR, target));
}

// The order is Popis, Ok, Bit, Storno. From the Other control the walk finds no other candidate on
// its first pass, so First and Last come from a second pass that includes buttons. From Ok, Popis
// and the bit button are both passed, so Next and Previous both land on Storno.
TEST_F(FocusTest, ButtonsCountOnlyWhenNothingElseIs)
{
    auto* other = new TTestPanel(form.get(), QStringLiteral("Popis"), TControlKind::Other);
    auto* ok = new TTestButton(form.get(), QStringLiteral("Ok"));
    auto* bit = new TTestButton(form.get(), QStringLiteral("Bit"), TControlKind::BitBtn);
    auto* cancel = new TTestButton(form.get(), QStringLiteral("Storno"));
    Show();
    const TTabTargets fromOther = FindTabNeighbours(*other, nullptr);
    EXPECT_EQ(fromOther.First, IndexOf(QStringLiteral("Ok"))) << "second walk includes the buttons";
    EXPECT_EQ(fromOther.Last, IndexOf(QStringLiteral("Storno")));

    const TTabTargets fromOk = FindTabNeighbours(*ok, nullptr);
    EXPECT_EQ(fromOk.Next, IndexOf(QStringLiteral("Storno"))) << "a button passes over bit buttons";
    EXPECT_EQ(fromOk.Previous, IndexOf(QStringLiteral("Storno"))) << "wraps to the last";
    // A control always counts from itself; a bit button counts from a plain button only when the
    // last flag is true.
    EXPECT_TRUE(IsFocusCandidate(*bit, *bit, false));
    EXPECT_FALSE(IsFocusCandidate(*bit, *cancel, false));
    EXPECT_TRUE(IsFocusCandidate(*bit, *cancel, true));
}

// Only the controls on the tab widget's current page count as reachable, and switching the page
// swaps the result.
TEST_F(FocusTest, InactivePageIsUnreachable)
{
    auto* tabs = new QTabWidget(form.get());
    auto* page1 = new TTestPanel(nullptr, QStringLiteral("Strana1"), TControlKind::TabSheet);
    auto* page2 = new TTestPanel(nullptr, QStringLiteral("Strana2"), TControlKind::TabSheet);
    tabs->addTab(page1, QStringLiteral("1"));
    tabs->addTab(page2, QStringLiteral("2"));
    // The pages are made with no parent and are reparented by addTab, so they are attached to the
    // form's registry explicitly.
    page1->AttachTo(form.get());
    page2->AttachTo(form.get());
    auto* first = new TTestEdit(page1, QStringLiteral("Prvni"));
    auto* second = new TTestEdit(page2, QStringLiteral("Druha"));
    Show();
    EXPECT_TRUE(IsControlReachable(*first));
    EXPECT_FALSE(IsControlReachable(*second));
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(IsControlReachable(*first));
    EXPECT_TRUE(IsControlReachable(*second));
}

// A control with IgnoreDownEnab set keeps the enabled state it chose itself when its container is
// enabled or disabled recursively.
TEST_F(FocusTest, EnablingHonoursIgnoreDownEnab)
{
    auto* panel = new TTestPanel(form.get(), QStringLiteral("Panel"));
    auto* keeps = new TTestEdit(panel, QStringLiteral("Drzi"));
    auto* follows = new TTestEdit(panel, QStringLiteral("Sleduje"));
    keeps->IgnoreDownEnab = true;
    keeps->setEnabled(false); // its own choice
    SetEnabledRecursive(panel, false);
    // WA_ForceDisabled is set only by an explicit setEnabled(false) on the widget, so this shows
    // the follower was disabled itself and not just through its parent.
    EXPECT_TRUE(follows->testAttribute(Qt::WA_ForceDisabled));
    SetEnabledRecursive(panel, true);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(follows->isEnabled());
    EXPECT_FALSE(keeps->isEnabled()) << "ignores the change";
}

// The search goes into Horni, created before Dolni, and finds the nested status bar; a form with
// no status bar gives null.
TEST_F(FocusTest, StatusBarIsFoundInsideAnEarlierPanel)
{
    auto* top = new TTestPanel(form.get(), QStringLiteral("Horni"));
    auto* bar = new TTestPanel(top, QStringLiteral("Stav"), TControlKind::StatusBar);
    new TTestPanel(form.get(), QStringLiteral("Dolni"));
    EXPECT_EQ(FindStatusBar(form.get()), bar);
    TRForm empty;
    EXPECT_EQ(FindStatusBar(&empty), nullptr);
}
