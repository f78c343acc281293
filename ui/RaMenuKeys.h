// The keyboard of the open main menu. Each drop-down remembers the item last
// highlighted in it and opens there again; Home, End, PgUp and PgDn jump to
// the ends; Left and Right inside a drop-down move to the neighbouring menu
// at its remembered item; F10 opens the bar; the highlighted item's hint is
// shown in the status bar. After every chosen item the bar opens again at
// that item, so the program is always in its menu. The menu bar and its
// drop-downs do the rest of the moving themselves.
#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
class QWidget;

namespace ui {

class TMenuNode;
class TRMainMenu;

// The children of parent from index from up to to - 1 that are visible and
// not separators; 0 when to is past the children or from >= to.
int CountVisibleItems(const TMenuNode* parent, int from, int to);
// The child last highlighted in the item's drop-down when it is visible,
// else the first visible one; null when there is none.
TMenuNode* RememberedChild(const TMenuNode* item);
// The first or last visible child.
TMenuNode* FirstVisibleChild(const TMenuNode* item);
TMenuNode* LastVisibleChild(const TMenuNode* item);

// The visible top-level item left (VK_LEFT) or right (VK_RIGHT) of the
// item's top-level ancestor; with no item, Left starts after the last and
// Right before the first. Null when there is none that way.
TMenuNode* NeighbourTopItem(const TMenuNode& root, const TMenuNode* item, int key);

// What a key does in the open menu.
enum class TMenuKeyMove {
    Pass,           // the bar or the drop-down moves by itself
    Consume,        // nothing happens
    OpenRemembered, // the item's drop-down opens at its remembered child
    Trigger,        // the key becomes Enter
    FirstItem,      // the drop-down's first item
    LastItem,
    FirstOnBar,
    LastOnBar,
    Neighbour,      // the neighbouring menu, at its remembered item
};
// The key table: item is the highlighted item (null for none), inDropDown
// tells whether the key went to a drop-down or to the bar.
TMenuKeyMove MenuKeyMove(int virtualKey, const TMenuNode* item, bool inDropDown);

class TMenuNavigator : public QObject
{
    Q_OBJECT

public:
    explicit TMenuNavigator(TRMainMenu& menu);

    // Sees the keys and the opening and closing of a drop-down.
    void WatchMenu(QMenu* menu);
    // F10 in the form opens the bar.
    void WatchOwner(QWidget* owner);
    // The end item's action: its key (Esc) ends the program only when no
    // command runs and no opening of the menu is owed.
    void WatchEndAction(QAction* action);

    // The highlight moved to the action (or to none).
    void MenuSelect(QAction* action);
    // Opens the bar at SelectedItem, or at the first menu without one.
    void OpenBarNow();
    // The bar opens (OpenBarNow) once the owner is in the foreground, however
    // late a window manager activates it after a command. The request goes
    // when the operator opens a menu or presses a mouse button in the owner
    // first, or a new command starts (CancelReopen). A key typed ahead that
    // reaches the owner before opens the bar at once and goes on into it;
    // one that reaches it while a command runs is dropped. The bar's
    // keyboard mode ended by a passing loss of the activation (a drop-down
    // closed a moment before the window manager activated it) owes the
    // opening in the same way, and so does a box that took the keyboard
    // from the open menu.
    void RequestReopen();
    void CancelReopen();
    bool ReopenPending() const { return m_reopenPending; }
    // A top-level target is highlighted on the bar; a deeper one is shown
    // with every drop-down above it open. Each drop-down on the way
    // remembers the child on the path.
    void ReopenAtItem(TMenuNode* target);
    // Closes every drop-down and leaves the bar.
    void CloseMenus();
    // The bar or one of its drop-downs has the keyboard.
    bool MenuLoopActive() const;
    // The drop-down of the menu that has the keyboard, or null.
    QMenu* ActiveDropDown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool HandleKey(QObject* watched, QKeyEvent* e);
    // A key that reached the owner or the end item's shortcut before the
    // menu was open again: true when it was taken here.
    bool TakeTypedAhead(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    bool SwitchByAltKey(const QKeyEvent* e);
    TMenuNode* HighlightedItem(QObject* watched) const;
    bool ApplyMove(TMenuKeyMove move, TMenuNode* item, int key, QWidget* target);
    void MoveToNeighbour(TMenuNode* item, QWidget* target, int key);
    void EnterBarMode();
    void HighlightOnBar(TMenuNode* top);
    void OpenTopAtRemembered(TMenuNode* top);
    void OpenSubmenu(QMenu* menu, TMenuNode* item);
    void SelectInMenu(QMenu* menu, TMenuNode* item);
    void CloseToBar();
    void SendKey(QWidget* receiver, int qtKey);
    void LoopStateMayChange();
    void ExitMenuLoop();
    void QueueReopenTry();
    void TryReopen();

    TRMainMenu& m_menu;
    QWidget* m_owner = nullptr;
    bool m_sending = false;
    bool m_loopActive = false;
    bool m_checkQueued = false;
    bool m_reopenPending = false;
    bool m_reopenQueued = false;
    QTimer* m_busyRetry = nullptr;
};

} // namespace ui
