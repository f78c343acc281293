// The keyboard of the open main menu on a real menu bar.
#include "MenuFixture.h"

#include "ui/RaKeys.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaPanels.h"
#include "ui/RaWMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;
using testing_support::FindItem;
using testing_support::PlainCaption;
using testing_support::TMenuFixture;

namespace {

// The bar gets three menus from this text. Druhe holds a separator, item D hidden through its
// ".NMEXT SKRYT" line, and the nested Vnorene. ".HLP" lines give hints and ".INT" lines give the
// commands that OnCallInt receives. The tests also reach an end item, Konec, that this text does
// not name.
const char* const KeysMenu = ".HD Klávesy\n"
                             "@0 &Prvni\n.HLP První menu\na: Jedna\n.HLP Nápověda jedna\n.INT 1\nb: Dva\n.INT 2\n"
                             "@0 &Druhe\nc: Tri\n.INT 3\n-\nd: Skryta\n.INT 4\n.NMEXT SKRYT\ne: Ctyri\n.INT 5\n"
                             "@1 &Vnorene\nf: Pet\n.INT 6\ng: Sest\n.INT 7\n"
                             "@0 &Treti\nh: Sedm\n.INT 8\ni: Osm\n.INT 9\n";

// The menu above on a shown, active form with a status bar.
class TKeysFixture : public TMenuFixture
{
public:
    // The status bar goes in before the menu loads, because later tests read hints from it.
    // OnHideItem is set before Load, so the loaded menu has D hidden.
    TKeysFixture()
    {
        status = new TRStatusBar(&form);
        form.layout()->addWidget(status);
        WriteMenu(QStringLiteral("keys.mnu"), QString::fromUtf8(KeysMenu));
        menu->OnHideItem = [](QObject*, const QString& text) { return text == QLatin1String("SKRYT"); };
        Load(QStringLiteral("keys.mnu"));
        form.resize(640, 400);
        form.show();
        // Typed keys go to the active popup or the focus widget, so the form must really be active
        // before any test presses a key.
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Closing the menus here keeps an open drop-down from outliving the fixture.
    ~TKeysFixture() { menu->Navigator().CloseMenus(); }

    // Where a typed key goes: the open drop-down, else the focused widget.
    QWidget* KeyTarget() const
    {
        // While a drop-down is open, Qt sends keyboard events to the active popup, so a click sent
        // anywhere else would not reach it.
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        return QApplication::focusWidget() ? QApplication::focusWidget() : const_cast<TRForm*>(&form);
    }
    void Press(Qt::Key key) { QTest::keyClick(KeyTarget(), key); }

    QString OnBar() const
    {
        const TMenuNode* item = menu->NodeOf(menu->activeAction());
        return item ? PlainCaption(*item) : QStringLiteral("<none>");
    }
    // The highlighted item of the open drop-down, "" when none is open.
    QString InDropDown() const
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return QString();
        const TMenuNode* item = menu->NodeOf(popup->activeAction());
        return item ? PlainCaption(*item) : QStringLiteral("<none>");
    }

    // Only the fixture's tests read hints from this status bar.
    TRStatusBar* status = nullptr;
};

} // namespace

// MenuKeyMove is checked on a parsed tree with no widget. ".INTBROW" items are added: Prohlizeni
// directly on the bar, and J inside the extra menu Ctvrte.
TEST(MenuKeysTest, KeyTable)
{
    TMenuNode root;
    TMenuFileParser parser(root);
    parser.Parse(QString::fromUtf8(KeysMenu).split(QLatin1Char('\n'))
                 + QStringList{QStringLiteral("@0 &Ctvrte"), QStringLiteral("j: Vnitrni"), QStringLiteral(".INTBROW V"),
                               QStringLiteral("@0 &Prohlizeni"), QStringLiteral(".INTBROW P")});
    const TMenuNode* druhe = FindItem(root, QStringLiteral("Druhe"));
    const TMenuNode* vnorene = FindItem(root, QStringLiteral("Vnorene"));
    // Items are found by their caption with the letter shown in upper case, so "c: Tri" is found
    // as "C: Tri".
    const TMenuNode* tri = FindItem(root, QStringLiteral("C: Tri"));
    const TMenuNode* browse = FindItem(root, QStringLiteral("Prohlizeni"));
    const TMenuNode* innerBrowse = FindItem(root, QStringLiteral("J: Vnitrni"));
    struct Row {
        int key;
        const TMenuNode* item;
        bool inDropDown;
        TMenuKeyMove move;
        const char* why;
    } rows[] = {
        {VK_RETURN, druhe, false, TMenuKeyMove::OpenRemembered, "Enter opens a menu at its remembered item"},
        {VK_DOWN, druhe, false, TMenuKeyMove::OpenRemembered, "so does Down on the bar"},
        {VK_DOWN, vnorene, true, TMenuKeyMove::Pass, "Down in a drop-down just moves"},
        {VK_RETURN, vnorene, true, TMenuKeyMove::OpenRemembered, "Enter opens a submenu at its remembered item"},
        {VK_DOWN, tri, true, TMenuKeyMove::Pass, "an item without sub-items"},
        {VK_DOWN, browse, false, TMenuKeyMove::Trigger, "Down on a browse item of the bar opens it"},
        {VK_DOWN, innerBrowse, true, TMenuKeyMove::Pass, "Down moves past a browse item in a drop-down"},
        {VK_RETURN, innerBrowse, true, TMenuKeyMove::Trigger, "Enter opens it"},
        {VK_HOME, tri, true, TMenuKeyMove::FirstItem, ""},
        {VK_PRIOR, tri, true, TMenuKeyMove::FirstItem, ""},
        {VK_END, tri, true, TMenuKeyMove::LastItem, ""},
        {VK_NEXT, tri, true, TMenuKeyMove::LastItem, ""},
        {VK_HOME, druhe, false, TMenuKeyMove::FirstOnBar, ""},
        {VK_PRIOR, druhe, false, TMenuKeyMove::Consume, "PgUp on the bar does nothing"},
        {VK_END, druhe, false, TMenuKeyMove::LastOnBar, ""},
        {VK_NEXT, druhe, false, TMenuKeyMove::OpenRemembered, "PgDn on the bar opens the menu"},
        {VK_NEXT, browse, false, TMenuKeyMove::Consume, "nothing to open"},
        {VK_LEFT, tri, true, TMenuKeyMove::Neighbour, ""},
        {VK_RIGHT, nullptr, true, TMenuKeyMove::Neighbour, "also with nothing highlighted"},
        {VK_RIGHT, druhe, false, TMenuKeyMove::Pass, "the bar moves by itself"},
        {VK_ESCAPE, tri, true, TMenuKeyMove::Pass, ""},
    };
    // The failure message carries the key code and the row's reason, because several rows share a
    // key.
    for (const Row& r : rows)
        EXPECT_EQ(MenuKeyMove(r.key, r.item, r.inDropDown), r.move) << r.key << " " << r.why;
}

TEST(MenuKeysTest, VisibleItemsAndNeighbours)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("keys.mnu"), QString::fromUtf8(KeysMenu));
    f.menu->OnHideItem = [](QObject*, const QString& text) { return text == QLatin1String("SKRYT"); };
    f.Load(QStringLiteral("keys.mnu"));
    const TMenuNode* druhe = f.Item(QStringLiteral("Druhe"));
    // Druhe's children are C, the separator, D, E and Vnorene. The range 0..4 holds C and E as its
    // only visible items, giving 2. The range 3..3 gives 0, and an end of 99 past the five
    // children also gives 0. These expectations fit a half-open range.
    EXPECT_EQ(CountVisibleItems(druhe, 0, 4), 2) << "the separator and the hidden item do not count";
    EXPECT_EQ(CountVisibleItems(druhe, 0, 99), 0) << "past the end";
    EXPECT_EQ(CountVisibleItems(druhe, 3, 3), 0);

    const TMenuNode& root = f.menu->Root();
    struct Row {
        const char* from;
        int key;
        const char* expected;
    } rows[] = {
        {"C: Tri", VK_LEFT, "Prvni"}, {"C: Tri", VK_RIGHT, "Treti"}, {"F: Pet", VK_RIGHT, "Treti"},
        {"A: Jedna", VK_LEFT, ""},    {"H: Sedm", VK_RIGHT, "Konec"}, {"", VK_LEFT, "Konec"},
        {"", VK_RIGHT, "Prvni"},
    };
    for (const Row& r : rows) {
        const TMenuNode* from = *r.from ? f.Item(QString::fromUtf8(r.from)) : nullptr;
        // From an item inside a drop-down, the neighbour is taken beside its top menu: F inside
        // Vnorene inside Druhe goes Right to Treti. Left of Prvni gives nothing, while a null
        // start goes round, Left to Konec and Right to Prvni.
        const TMenuNode* next = NeighbourTopItem(root, from, r.key);
        EXPECT_EQ(next ? PlainCaption(*next) : QString(), QString::fromUtf8(r.expected)) << r.from << " " << r.key;
    }
    // A remembered index pointing at the separator must still give a real item, here C: Tri.
    f.Item(QStringLiteral("Druhe"))->Obj->SelIndex = 1; // the separator
    EXPECT_EQ(PlainCaption(*RememberedChild(druhe)), QStringLiteral("C: Tri"));
}

TEST(MenuKeysTest, TheBarAndItsEnds)
{
    TKeysFixture f;
    // OpenBarNow only highlights the first top item and gives the menu focus; no drop-down opens.
    f.menu->Navigator().OpenBarNow();
    EXPECT_EQ(f.OnBar(), QStringLiteral("Prvni"));
    EXPECT_EQ(f.InDropDown(), QString()) << "only highlighted on the bar";
    EXPECT_TRUE(f.menu->hasFocus());

    f.Press(Qt::Key_End);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Konec"));
    f.Press(Qt::Key_Home);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Prvni"));
    f.Press(Qt::Key_Right);
    // PgUp on the bar is consumed, so the highlight stays on Druhe and nothing opens.
    f.Press(Qt::Key_PageUp);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Druhe")) << "PgUp on the bar does nothing";
    EXPECT_EQ(f.InDropDown(), QString());

    f.Press(Qt::Key_PageDown);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("C: Tri"));
    // Down from C skips both the separator and the hidden D.
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri")) << "past the separator and the hidden item";
    f.Press(Qt::Key_End);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("Vnorene"));
    f.Press(Qt::Key_Home);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("C: Tri"));
    // In a drop-down, PgDn and PgUp act as End and Home, as the key table expects.
    f.Press(Qt::Key_PageDown);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("Vnorene"));
    f.Press(Qt::Key_PageUp);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("C: Tri"));

    // F10 toggles: from a drop-down it leaves the menu entirely, and from the form it returns
    // focus to the bar.
    f.Press(Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(f.menu->hasFocus()) << "F10 leaves the menu";
    f.Press(Qt::Key_F10);
    EXPECT_TRUE(f.menu->hasFocus()) << "F10 in the form opens the bar";
}

TEST(MenuKeysTest, DropDownsRememberTheirItems)
{
    TKeysFixture f;
    f.menu->Navigator().OpenBarNow();
    f.Press(Qt::Key_Right);
    f.Press(Qt::Key_Down);
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri"));

    // Druhe keeps E as its remembered item, while Treti has none yet and opens at its first item,
    // H.
    f.Press(Qt::Key_Right);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Treti"));
    EXPECT_EQ(f.InDropDown(), QStringLiteral("H: Sedm"));
    f.Press(Qt::Key_Down);
    f.Press(Qt::Key_Left);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Druhe"));
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri")) << "the drop-down opens at the item left there";
    f.Press(Qt::Key_Right);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("I: Osm"));

    // Konec opens nothing, so moving onto it closes the open drop-down.
    f.Press(Qt::Key_Right);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Konec")) << "the end item has no drop-down";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    f.Press(Qt::Key_Home);
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("A: Jedna"));
    // Left from Prvni's drop-down goes round to Konec, which again leaves only the bar
    // highlighted.
    f.Press(Qt::Key_Left);
    EXPECT_EQ(f.OnBar(), QStringLiteral("Konec")) << "left of the first menu the bar goes round";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // a submenu opens at its remembered item too
    f.menu->Navigator().ReopenAtItem(f.Item(QStringLiteral("G: Sest")));
    EXPECT_EQ(f.InDropDown(), QStringLiteral("G: Sest"));
    f.Press(Qt::Key_Escape);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("Vnorene"));
    // Vnorene is Druhe's last item, so Up then Down comes back to it, and Return reopens the
    // submenu at G, which it still remembers.
    f.Press(Qt::Key_Up);
    f.Press(Qt::Key_Down);
    f.Press(Qt::Key_Return);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("G: Sest"));
}

TEST(MenuKeysTest, TheMenuOpensAgainAtTheChosenItem)
{
    TKeysFixture f;
    QStringList calls;
    f.menu->OnCallInt = [&](QObject*, const QString& cmd) {
        calls << cmd;
        return true;
    };
    f.menu->Navigator().OpenBarNow();
    f.Press(Qt::Key_Right);
    f.Press(Qt::Key_Down);
    f.Press(Qt::Key_Down);
    // E has no ".HLP" line, so the status holds a single blank.
    EXPECT_EQ(f.status->SimpleText(), QStringLiteral(" "));
    f.Press(Qt::Key_Return);
    // The command runs and the menu reopens later, not within the key click, so both are awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 30000));
    EXPECT_EQ(calls, QStringList{QStringLiteral("5")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 30000));
    EXPECT_EQ(f.OnBar(), QStringLiteral("Druhe"));
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri"));

    f.Press(Qt::Key_Escape);
    f.Press(Qt::Key_Left);
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("A: Jedna"));
    // The hint is shown with a leading blank, as the blank status above shows too.
    EXPECT_EQ(f.status->SimpleText(), QStringLiteral(" Nápověda jedna")) << "the hint of the highlighted item";
    f.menu->Navigator().CloseMenus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.status->SimpleText().isEmpty(); }, 30000))
        << "leaving the menu clears the hint";
}

TEST(MenuKeysTest, AKeyChangedByTheHandler)
{
    TKeysFixture f;
    // The handler may rewrite the key through its reference. Only Down on E is changed, so the
    // second Down from C moves normally, past the separator and D, to E.
    f.menu->OnKeyPress = [&](QObject* sender, int& key) {
        if (key == VK_DOWN && f.menu->NodeOf(sender) == f.Item(QStringLiteral("E: Ctyri")))
            key = VK_HOME;
    };
    f.menu->Navigator().ReopenAtItem(f.Item(QStringLiteral("E: Ctyri")));
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri"));
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("C: Tri")) << "Down became Home";
    f.Press(Qt::Key_Down);
    EXPECT_EQ(f.InDropDown(), QStringLiteral("E: Ctyri")) << "other keys stay as they were";
}

// The bar with the keyboard and no drop-down open shows which menu the
// keyboard is at (after Esc in a drop-down, after F10, after Left or Right).
TEST(MenuKeysTest, TheKeyboardPositionOnTheBarShows)
{
    TKeysFixture f;
    const QColor mark = f.menu->palette().color(QPalette::Active, QPalette::Highlight);
    // Grabs the action's rectangle and counts pixels of the palette's active Highlight colour.
    const auto highlighted = [&](const char* caption) {
        QAction* action = f.menu->ActionOf(f.Item(QString::fromLatin1(caption)));
        const QImage image = f.menu->grab(f.menu->actionGeometry(action)).toImage();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixelColor(x, y).rgb() == mark.rgb();
        // A mark counts only when more pixels match than one row holds, so a thin line of that
        // colour is not enough.
        return marked > image.width();
    };
    f.menu->Navigator().ReopenAtItem(f.Item(QStringLiteral("C: Tri")));
    f.Press(Qt::Key_Escape);
    ASSERT_EQ(f.OnBar(), QStringLiteral("Druhe"));
    ASSERT_EQ(f.InDropDown(), QString());
    EXPECT_TRUE(highlighted("Druhe")) << "after Esc in its drop-down";
    EXPECT_FALSE(highlighted("Prvni"));
    f.Press(Qt::Key_Right);
    EXPECT_TRUE(highlighted("Treti"));
    EXPECT_FALSE(highlighted("Druhe"));
    f.Press(Qt::Key_F10);
    EXPECT_FALSE(highlighted("Treti")) << "F10 left the bar: nothing shows a position";
    f.Press(Qt::Key_F10);
    ASSERT_EQ(f.InDropDown(), QString());
    // After F10 again the test reads whichever item the bar reports and checks that item is drawn
    // marked.
    EXPECT_TRUE(highlighted(f.OnBar().toLatin1().constData())) << "F10 again: at " << f.OnBar();
}

TEST(MenuKeysTest, EscLeavesTheBarThenEndsTheProgram)
{
    TKeysFixture f;
    QList<TTypExitMenu> exits;
    f.menu->OnExitMenu = [&](QObject*, TTypExitMenu how) {
        exits << how;
        return false;
    };
    f.menu->Navigator().ReopenAtItem(f.Item(QStringLiteral("C: Tri")));
    f.Press(Qt::Key_Escape);
    // The first Esc only closes the drop-down, the second leaves the bar, and neither asks
    // OnExitMenu.
    EXPECT_EQ(f.OnBar(), QStringLiteral("Druhe")) << "Esc closes the drop-down first";
    f.Press(Qt::Key_Escape);
    EXPECT_EQ(f.OnBar(), QStringLiteral("<none>")) << "then leaves the bar";
    // Lets any queued exit call arrive before checking that none came.
    QApplication::processEvents();
    EXPECT_TRUE(exits.isEmpty());
    // Without focus on the menu, the Esc click below reaches the form, where the end item's
    // shortcut takes it.
    f.menu->clearFocus();
    // the offscreen platform gave the activation to the drop-downs
    QApplication::setActiveWindow(&f.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    QTest::keyClick(&f.form, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 30000)) << "Esc is the end item's key";
    EXPECT_EQ(exits.value(0), exmKonec);
    // OnExitMenu returned false, so the program stays open.
    EXPECT_TRUE(f.form.isVisible()) << "the handler said no";
}
