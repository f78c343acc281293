#include "ui/RaMenuKeys.h"

#include "ui/RaKeys.h"
#include "ui/RaMonitor.h"
#include "ui/RaWMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace ui {

namespace {

// How soon a reopening waiting for a busy menu tries again.
constexpr int BusyRetryMs = 50;

bool IsShown(const TMenuNode* item)
{
    return item && item->Visible && !item->IsSeparator();
}

bool HasVisibleChildren(const TMenuNode* item)
{
    return item && CountVisibleItems(item, 0, item->Count()) > 0;
}

bool IsBrowseItem(const TMenuNode* item)
{
    return item && item->Obj && item->Obj->BrowseItem && item->Count() == 0;
}

TMenuNode* TopAncestor(TMenuNode* item)
{
    while (item && item->Parent() && !item->IsTopLevel())
        item = item->Parent();
    return item && item->IsTopLevel() ? item : nullptr;
}

// The bar in keyboard mode has a highlighted menu whose drop-down is
// closed; the desktop's style draws the highlight only while a drop-down is
// open, so that menu is drawn as an open one: the keyboard's position shows.
class TBarHighlightStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && (item->state & State_Enabled)
            && !(item->state & State_Sunken) && widget && widget->hasFocus()) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

int CountVisibleItems(const TMenuNode* parent, int from, int to)
{
    if (!parent || to > parent->Count() || from >= to)
        return 0;
    int count = 0;
    for (int i = std::max(from, 0); i < to; ++i)
        if (IsShown(parent->Child(i)))
            ++count;
    return count;
}

TMenuNode* FirstVisibleChild(const TMenuNode* item)
{
    for (int i = 0; item && i < item->Count(); ++i)
        if (IsShown(item->Child(i)))
            return item->Child(i);
    return nullptr;
}

TMenuNode* LastVisibleChild(const TMenuNode* item)
{
    for (int i = item ? item->Count() - 1 : -1; i >= 0; --i)
        if (IsShown(item->Child(i)))
            return item->Child(i);
    return nullptr;
}

TMenuNode* RememberedChild(const TMenuNode* item)
{
    if (!item)
        return nullptr;
    TMenuNode* remembered = item->Obj ? item->Child(item->Obj->SelIndex) : nullptr;
    return IsShown(remembered) ? remembered : FirstVisibleChild(item);
}

TMenuNode* NeighbourTopItem(const TMenuNode& root, const TMenuNode* item, int key)
{
    const int step = key == VK_LEFT ? -1 : 1;
    int index = step < 0 ? root.Count() : -1;
    if (TMenuNode* top = TopAncestor(const_cast<TMenuNode*>(item)))
        index = top->Index();
    for (index += step; index >= 0 && index < root.Count(); index += step)
        if (IsShown(root.Child(index)))
            return root.Child(index);
    return nullptr;
}

TMenuKeyMove MenuKeyMove(int virtualKey, const TMenuNode* item, bool inDropDown)
{
    switch (virtualKey) {
    case VK_RETURN:
    case VK_DOWN:
        if (HasVisibleChildren(item) && (item->IsTopLevel() || virtualKey == VK_RETURN))
            return TMenuKeyMove::OpenRemembered;
        // Down runs a browse item only on the bar, where it stands for its
        // drop-down; inside a drop-down Down keeps moving past it
        if (IsBrowseItem(item) && (virtualKey == VK_RETURN || item->IsTopLevel()))
            return TMenuKeyMove::Trigger;
        return TMenuKeyMove::Pass;
    case VK_HOME:
        return inDropDown ? TMenuKeyMove::FirstItem : TMenuKeyMove::FirstOnBar;
    case VK_PRIOR:
        return inDropDown ? TMenuKeyMove::FirstItem : TMenuKeyMove::Consume;
    case VK_END:
        return inDropDown ? TMenuKeyMove::LastItem : TMenuKeyMove::LastOnBar;
    case VK_NEXT:
        if (inDropDown)
            return TMenuKeyMove::LastItem;
        return HasVisibleChildren(item) ? TMenuKeyMove::OpenRemembered : TMenuKeyMove::Consume;
    case VK_LEFT:
    case VK_RIGHT:
        return inDropDown ? TMenuKeyMove::Neighbour : TMenuKeyMove::Pass;
    default:
        return TMenuKeyMove::Pass;
    }
}

// ---- The navigator ----

TMenuNavigator::TMenuNavigator(TRMainMenu& menu) : QObject(&menu), m_menu(menu)
{
    auto* style = new TBarHighlightStyle;
    style->setParent(&menu);
    menu.setStyle(style);
    menu.installEventFilter(this);
    connect(&menu, &QMenuBar::hovered, this, &TMenuNavigator::MenuSelect);
    m_busyRetry = new QTimer(this);
    m_busyRetry->setSingleShot(true);
    m_busyRetry->setInterval(BusyRetryMs);
    connect(m_busyRetry, &QTimer::timeout, this, &TMenuNavigator::TryReopen);
}

void TMenuNavigator::WatchMenu(QMenu* menu)
{
    menu->installEventFilter(this);
    connect(menu, &QMenu::hovered, this, &TMenuNavigator::MenuSelect);
}

void TMenuNavigator::WatchOwner(QWidget* owner)
{
    if (m_owner == owner)
        return;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = owner;
    if (m_owner)
        m_owner->installEventFilter(this);
}

void TMenuNavigator::WatchEndAction(QAction* action)
{
    action->installEventFilter(this);
}

void TMenuNavigator::MenuSelect(QAction* action)
{
    if (m_menu.Busy)
        return;
    TMenuNode* item = m_menu.NodeOf(action);
    if (!item) {
        m_menu.SelectedItem = nullptr;
        m_menu.SetStatusText(QString());
        return;
    }
    if (item->IsSeparator())
        return;
    m_menu.SelectedItem = item;
    m_menu.SetStatusText(QLatin1Char(' ') + item->Hint);
    if (item->Parent() && item->Parent()->Obj)
        item->Parent()->Obj->SelIndex = item->Index();
}

void TRMainMenu::OpenMenuBar()
{
    Navigator().RequestReopen();
}

void TMenuNavigator::RequestReopen()
{
    m_reopenPending = true;
    QueueReopenTry();
}

void TMenuNavigator::CancelReopen()
{
    m_reopenPending = false;
    m_busyRetry->stop();
}

// Tried after the pending events, and again at each activation of the owner
// while the request stands.
void TMenuNavigator::QueueReopenTry()
{
    if (m_reopenQueued)
        return;
    m_reopenQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reopenQueued = false;
            TryReopen();
        },
        Qt::QueuedConnection);
}

void TMenuNavigator::TryReopen()
{
    if (!m_reopenPending || QCoreApplication::closingDown() || !IsFormInForeground(m_menu.OwnerForm()))
        return;
    if (m_menu.Busy) {
        m_busyRetry->start(); // an item or a build still runs
        return;
    }
    OpenBarNow();
}

void TMenuNavigator::OpenBarNow()
{
    if (m_menu.Busy)
        return;
    CancelReopen();
    if (m_menu.SelectedItem)
        ReopenAtItem(m_menu.SelectedItem);
    else
        HighlightOnBar(FirstVisibleChild(&m_menu.Root()));
}

void TMenuNavigator::ReopenAtItem(TMenuNode* target)
{
    if (QCoreApplication::closingDown() || !target || !target->Parent())
        return;
    QList<TMenuNode*> path;
    for (TMenuNode* item = target; item->Parent(); item = item->Parent()) {
        if (item->Parent()->Obj)
            item->Parent()->Obj->SelIndex = item->Index();
        path.prepend(item);
    }
    if (path.size() == 1) {
        HighlightOnBar(target);
        return;
    }
    QMenu* menu = m_menu.MenuOf(path.first());
    m_menu.setActiveAction(m_menu.ActionOf(path.first()));
    for (int i = 1; menu && menu->isVisible() && i < path.size(); ++i) {
        if (i + 1 < path.size()) {
            OpenSubmenu(menu, path.at(i));
            menu = m_menu.MenuOf(path.at(i));
        } else {
            SelectInMenu(menu, path.at(i));
        }
    }
}

void TMenuNavigator::CloseMenus()
{
    CloseToBar();
    if (m_menu.activeAction())
        SendKey(&m_menu, Qt::Key_Escape);
    // the bar keeps the focus when nothing had it before
    if (m_menu.hasFocus())
        m_menu.clearFocus();
}

QMenu* TMenuNavigator::ActiveDropDown() const
{
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup && m_menu.Menus().contains(popup) ? popup : nullptr;
}

bool TMenuNavigator::MenuLoopActive() const
{
    return ActiveDropDown() || (m_menu.hasFocus() && m_menu.activeAction());
}

bool TMenuNavigator::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Shortcut:
        // the end item's Esc, seen by the window before the menu is back
        if (qobject_cast<QAction*>(watched) && TakeTypedAhead(Qt::Key_Escape, Qt::NoModifier, QString()))
            return true;
        break;
    case QEvent::KeyPress:
        if (watched == m_owner && e->spontaneous()) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (TakeTypedAhead(key->key(), key->modifiers(), key->text()))
                return true;
        }
        if (!m_sending && !m_menu.Busy)
            return HandleKey(watched, static_cast<QKeyEvent*>(e));
        break;
    case QEvent::FocusIn:
    case QEvent::Show:
        if (watched != m_owner)
            m_loopActive = true;
        if (e->type() == QEvent::Show && qobject_cast<QMenu*>(watched))
            CancelReopen(); // a drop-down opened otherwise
        break;
    case QEvent::WindowActivate:
        if (watched == m_owner && m_reopenPending)
            QueueReopenTry();
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_owner && e->spontaneous())
            CancelReopen();
        break;
    case QEvent::FocusOut:
        // the bar's keyboard mode ended by the window losing the activation
        // for a moment, not by a key: the menu is owed again
        if (watched == &m_menu && m_menu.activeAction() && !m_menu.Busy && !ActiveDropDown()
            && static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason)
            m_reopenPending = true;
        if (watched != m_owner)
            LoopStateMayChange();
        break;
    case QEvent::Hide:
        if (watched != m_owner)
            LoopStateMayChange();
        break;
    case QEvent::Leave:
        // the mouse passed over the bar without opening it
        if (watched == &m_menu && !MenuLoopActive())
            m_menu.SetStatusText(QString());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

bool TMenuNavigator::HandleKey(QObject* watched, QKeyEvent* e)
{
    int key = KeyRecordFromEvent(*e).Key;
    if (watched == m_owner) {
        if (key != VK_F10 || e->modifiers() != Qt::NoModifier)
            return false;
        OpenBarNow();
        return true;
    }
    if (key == VK_F10) {
        if (MenuLoopActive())
            CloseMenus();
        else
            OpenBarNow();
        return true;
    }
    if (watched != &m_menu && SwitchByAltKey(e))
        return true;
    TMenuNode* item = HighlightedItem(watched);
    const int typed = key;
    if (m_menu.OnKeyPress)
        m_menu.OnKeyPress(m_menu.ActionOf(m_menu.SelectedItem), key);
    auto* target = static_cast<QWidget*>(watched);
    const TMenuKeyMove move = MenuKeyMove(key, item, watched != &m_menu);
    if (ApplyMove(move, item, key, target))
        return true;
    if (key == typed)
        return false;
    // a key the handler changed goes on in place of the typed one
    if (key != 0)
        SendKey(target, VirtualKeyToQtKey(key));
    return true;
}

bool TMenuNavigator::TakeTypedAhead(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (m_menu.CommandUnderway())
        return true; // typed for a window that has closed; the menu opens afterwards
    if (!m_reopenPending)
        return false;
    OpenBarNow();
    if (qtKey == Qt::Key_F10 && modifiers == Qt::NoModifier)
        return true; // it asked for what has just happened
    QWidget* target = ActiveDropDown();
    if (!target && m_menu.hasFocus() && m_menu.activeAction())
        target = &m_menu;
    if (target) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
    }
    return true;
}

// Alt held in an open drop-down keeps it open, and Alt with a letter opens
// the drop-down of the bar's menu that the letter names, as the bar's own
// mode does: a drop-down closed by Alt would leave the menu, the letter
// would go with the keys typed ahead, and the next Esc would be the window's.
bool TMenuNavigator::SwitchByAltKey(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt)
        return true;
    if (e->modifiers() != Qt::AltModifier)
        return false;
    const QKeySequence typed(QKeyCombination(Qt::AltModifier, Qt::Key(e->key())));
    for (int i = 0; i < m_menu.Root().Count(); ++i) {
        TMenuNode* top = m_menu.Root().Child(i);
        QAction* action = m_menu.ActionOf(top);
        if (!IsShown(top) || !action || !action->isEnabled() || !HasVisibleChildren(top)
            || QKeySequence::mnemonic(action->text()) != typed)
            continue;
        CloseToBar();
        OpenTopAtRemembered(top);
        return true;
    }
    return false;
}

TMenuNode* TMenuNavigator::HighlightedItem(QObject* watched) const
{
    if (watched == &m_menu)
        return m_menu.NodeOf(m_menu.activeAction());
    auto* dropDown = qobject_cast<QMenu*>(watched);
    if (!dropDown)
        return nullptr;
    if (TMenuNode* item = m_menu.NodeOf(dropDown->activeAction()))
        return item;
    return nullptr;
}

bool TMenuNavigator::ApplyMove(TMenuKeyMove move, TMenuNode* item, int key, QWidget* target)
{
    auto* dropDown = qobject_cast<QMenu*>(target);
    TMenuNode* owner = dropDown ? m_menu.NodeOf(dropDown->menuAction()) : &m_menu.Root();
    switch (move) {
    case TMenuKeyMove::Pass:
        return false;
    case TMenuKeyMove::Consume:
        return true;
    case TMenuKeyMove::OpenRemembered:
        if (dropDown) {
            OpenSubmenu(dropDown, item);
            SelectInMenu(m_menu.MenuOf(item), RememberedChild(item));
        } else {
            OpenTopAtRemembered(item);
        }
        return true;
    case TMenuKeyMove::Trigger:
        SendKey(target, Qt::Key_Return);
        return true;
    case TMenuKeyMove::FirstItem:
        SelectInMenu(dropDown, FirstVisibleChild(owner));
        return true;
    case TMenuKeyMove::LastItem:
        SelectInMenu(dropDown, LastVisibleChild(owner));
        return true;
    case TMenuKeyMove::FirstOnBar:
        HighlightOnBar(FirstVisibleChild(&m_menu.Root()));
        return true;
    case TMenuKeyMove::LastOnBar:
        HighlightOnBar(LastVisibleChild(&m_menu.Root()));
        return true;
    case TMenuKeyMove::Neighbour:
        MoveToNeighbour(item ? item : owner, target, key);
        return true;
    }
    return false;
}

// Past either end the bar goes round to the other, as its own Left and
// Right do.
void TMenuNavigator::MoveToNeighbour(TMenuNode* item, QWidget* target, int key)
{
    TMenuNode* next = NeighbourTopItem(m_menu.Root(), item, key);
    if (!next)
        next = NeighbourTopItem(m_menu.Root(), nullptr, key);
    CloseToBar();
    if (!next)
        return;
    if (IsBrowseItem(next)) {
        HighlightOnBar(next);
        SendKey(&m_menu, Qt::Key_Return);
    } else if (HasVisibleChildren(next)) {
        OpenTopAtRemembered(next);
    } else {
        HighlightOnBar(next);
    }
}

// The bar takes the keyboard with its highlight and no drop-down open.
void TMenuNavigator::EnterBarMode()
{
    CloseToBar();
    if (m_menu.hasFocus() && m_menu.activeAction())
        return;
    // a drop-down closed by Esc leaves the bar in its keyboard mode
    for (int i = 0; i < m_menu.Root().Count(); ++i) {
        TMenuNode* top = m_menu.Root().Child(i);
        QAction* action = m_menu.ActionOf(top);
        if (!IsShown(top) || !action || !action->isEnabled() || !HasVisibleChildren(top))
            continue;
        m_menu.setActiveAction(action);
        if (QMenu* dropDown = ActiveDropDown()) {
            SendKey(dropDown, Qt::Key_Escape);
            return;
        }
    }
    m_menu.setFocus(Qt::MenuBarFocusReason);
}

void TMenuNavigator::HighlightOnBar(TMenuNode* top)
{
    QAction* action = m_menu.ActionOf(top);
    if (!action)
        return;
    EnterBarMode();
    if (m_menu.activeAction() == action)
        return;
    if (action->menu() && action->isEnabled()) {
        m_menu.setActiveAction(action);
        if (QMenu* dropDown = ActiveDropDown())
            SendKey(dropDown, Qt::Key_Escape);
        return;
    }
    // a plain item: step along the bar as its own Right key does
    for (int i = 0; i < m_menu.actions().size() && m_menu.activeAction() != action; ++i)
        SendKey(&m_menu, Qt::Key_Right);
    if (m_menu.activeAction() != action)
        m_menu.setActiveAction(action);
}

void TMenuNavigator::OpenTopAtRemembered(TMenuNode* top)
{
    m_menu.setActiveAction(m_menu.ActionOf(top));
    if (QMenu* dropDown = m_menu.MenuOf(top); dropDown && dropDown->isVisible())
        SelectInMenu(dropDown, RememberedChild(top));
}

void TMenuNavigator::OpenSubmenu(QMenu* menu, TMenuNode* item)
{
    QAction* action = m_menu.ActionOf(item);
    if (!menu || !action || !action->menu())
        return;
    menu->setActiveAction(action);
    if (!action->menu()->isVisible())
        SendKey(menu, Qt::Key_Right);
}

// Highlights the item; a drop-down of its own that opens with it is closed
// again, so the item is only highlighted.
void TMenuNavigator::SelectInMenu(QMenu* menu, TMenuNode* item)
{
    QAction* action = m_menu.ActionOf(item);
    if (!menu || !action)
        return;
    menu->setActiveAction(action);
    if (QMenu* own = action->menu(); own && own->isVisible())
        SendKey(own, Qt::Key_Escape);
}

void TMenuNavigator::CloseToBar()
{
    for (int guard = 0; guard < 32; ++guard) {
        QMenu* dropDown = ActiveDropDown();
        if (!dropDown)
            return;
        SendKey(dropDown, Qt::Key_Escape);
    }
}

void TMenuNavigator::SendKey(QWidget* receiver, int qtKey)
{
    const bool previous = m_sending;
    m_sending = true;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
    m_sending = previous;
}

// Leaving the menu is seen after the events that cause it: on the way
// from a drop-down back to the bar nothing has the keyboard for a moment.
void TMenuNavigator::LoopStateMayChange()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkQueued = false;
            if (!m_loopActive || MenuLoopActive())
                return;
            m_loopActive = false;
            if (m_menu.Busy)
                return;
            // a window of its own took the keyboard from the open menu (a box
            // telling what ended meanwhile): the menu is owed once it is back,
            // also when it closes while the keys typed meanwhile are flushed
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_owner)
                m_reopenPending = true;
            ExitMenuLoop();
        },
        Qt::QueuedConnection);
}

// The hint goes first: the menu may open again while the keys typed ahead
// are flushed, and its hint stays then.
void TMenuNavigator::ExitMenuLoop()
{
    m_menu.SetStatusText(QString());
    FlushKeyMessages(m_owner);
}

} // namespace ui
