/*
 * Translates between Qt key events and virtual-key codes, maps a virtual key plus modifier flags
 * to a command number, and holds shared keyboard state such as the last modifiers seen and the
 * insert mode. Incoming events become virtual keys through QtKeyToVirtualKey and EventVirtualKey
 * and are packed into a TKeyRecord. SendKeyRecord, PostKey and SimulateKey turn a record or
 * virtual key back into QKeyEvents, rebuilding the Qt key and its text. The typed character comes
 * from the replaceable LayoutCharProbe, and AltGr detection from AltGrProbe. FlushKeyMessages
 * discards pending key events through a temporary application-wide event filter.
 */
#include "ui/RaKeys.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "platform/RKeyboardLayout.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <array>

namespace ui {

// Every call to KeyToCommandNumber overwrites these three, even when the key has no command.
bool LastKeyShift = false;
bool LastKeyAlt = false;
bool LastKeyCtrl = false;
// Starts in insert mode; ToggleInsertMode flips it and ModeCaretWidth reads it.
bool InsertMode = true;
std::function<void()> OnInsertModeChanged;

// Returns the character the active layout puts on an X key code, or 0 off the xcb platform, so
// that VirtualKeyToChar falls back to the US character.
std::function<char32_t(int)> LayoutCharProbe = [](int x11Keycode) -> char32_t {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    return platform::LayoutKeyChar(x11Keycode);
};

// Reads the modifier state at call time rather than from an event; AltGrHeld guards it against
// being empty or throwing.
std::function<bool()> AltGrProbe = [] {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::GroupSwitchModifier);
};

namespace {

// Short alias that keeps the table rows aligned.
constexpr int N = NoCommand;

// One row per key, holding its command for the key alone and with Shift, Ctrl or Alt; N marks no
// command.
struct TCommandRow {
    int Key;
    int Plain, Shift, Ctrl, Alt;
};

// The command numbers follow the extended key codes of the text-mode
// keyboard; Tab, Right and Down all move on (2), Up, Left and Shift+Tab back (8).
constexpr std::array<TCommandRow, 33> CommandTable{{
    {VK_TAB, 2, 8, 16, N},
    {VK_RETURN, 1, N, 10, N},
    {VK_ESCAPE, 0, N, N, N},
    {VK_PRIOR, 9, N, N, N},
    {VK_NEXT, 3, N, N, N},
    {VK_END, N, N, 21, N},
    {VK_HOME, N, N, 27, N},
    {VK_LEFT, 8, 8, N, N},
    {VK_UP, 8, N, N, N},
    {VK_RIGHT, 2, N, N, N},
    {VK_DOWN, 2, N, N, N},
    {VK_INSERT, N, 15, N, N},
    {'B', N, N, -2, N},
    {'F', N, N, N, 33},
    {'H', N, N, N, 35},
    {'L', N, N, 11, N},
    {'N', N, N, 12, N},
    {'S', N, N, 13, N},
    {'T', N, N, 20, N},
    {'V', N, N, N, 47},
    {'Y', N, N, 14, N},
    {VK_F1, 59, N, 94, 104},
    {VK_F2, 60, 85, 95, N},
    {VK_F3, 61, 86, 96, N},
    {VK_F4, 62, 87, 97, N},
    {VK_F5, 63, N, 98, N},
    {VK_F6, 64, N, 99, N},
    {VK_F7, 65, 90, 100, N},
    {VK_F8, 66, 91, 101, N},
    {VK_F9, 67, 92, 102, N},
    {VK_F10, 68, 93, 103, 68},
    {VK_F11, 133, N, 137, N},
    {VK_F12, 134, 136, 138, 140},
}};

struct TKeyPair {
    int Qt;
    int Vk;
};

// Lookups take the first match in either direction, so Key_Tab and Key_Backtab both give VK_TAB,
// but VK_TAB maps back to Key_Tab. Likewise VK_MENU maps back to Key_Alt.
constexpr std::array<TKeyPair, 28> NamedKeys{{
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},       {Qt::Key_Pause, VK_PAUSE},     {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},        {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Menu, VK_APPS},       {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
}};

// Consulted only when the event carries KeypadModifier, so a main-row '+' never becomes VK_ADD.
constexpr std::array<TKeyPair, 5> KeypadOperators{{
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},   {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Slash, VK_DIVIDE},
}};

// The keys whose character depends on the layout: their X key code and
// what they type on the US layout, unshifted and shifted.
struct TLayoutKey {
    int Vk;
    int Keycode;
    char Plain;
    char Shifted;
};

// Because the first match wins, Qt key '<' maps to VK_OEM_COMMA (shifted) rather than VK_OEM_102.
constexpr std::array<TLayoutKey, 22> LayoutKeys{{
    {'1', 10, '1', '!'},          {'2', 11, '2', '@'},          {'3', 12, '3', '#'},
    {'4', 13, '4', '$'},          {'5', 14, '5', '%'},          {'6', 15, '6', '^'},
    {'7', 16, '7', '&'},          {'8', 17, '8', '*'},          {'9', 18, '9', '('},
    {'0', 19, '0', ')'},          {VK_OEM_MINUS, 20, '-', '_'}, {VK_OEM_PLUS, 21, '=', '+'},
    {VK_OEM_4, 34, '[', '{'},     {VK_OEM_6, 35, ']', '}'},     {VK_OEM_1, 47, ';', ':'},
    {VK_OEM_7, 48, '\'', '"'},    {VK_OEM_3, 49, '`', '~'},     {VK_OEM_5, 51, '\\', '|'},
    {VK_OEM_COMMA, 59, ',', '<'}, {VK_OEM_PERIOD, 60, '.', '>'}, {VK_OEM_2, 61, '/', '?'},
    {VK_OEM_102, 94, '<', '>'},
}};

// Linear search; returns nullptr for keys outside the layout table.
const TLayoutKey* LayoutKeyOfVk(int vk)
{
    for (const TLayoutKey& key : LayoutKeys)
        if (key.Vk == vk)
            return &key;
    return nullptr;
}

// Builds the text a synthesized event carries: empty with Ctrl or Alt, a control character for
// Return, Esc, Tab and Backspace, otherwise the key's character lower-cased unless Shift is held.
// For example, 'A' without Shift gives "a".
QString KeyText(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    switch (virtualKey) {
    case VK_RETURN: return QStringLiteral("\r");
    case VK_ESCAPE: return QString(QChar(27));
    case VK_TAB: return QStringLiteral("\t");
    case VK_BACK: return QString(QChar(8));
    default: break;
    }
    const QChar c = VirtualKeyToChar(virtualKey);
    if (c.isNull())
        return {};
    return (modifiers & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
}

// Swallows the key events of a receiver (of every receiver when none is
// given) and counts them: the posted ones, and the real ones the window
// system delivers to the focused widget inside it. The shortcut check of a
// real key is answered too, so no shortcut fires for a discarded key.
class TKeySwallower : public QObject
{
public:
    // A null receiver makes the filter take key events of every object.
    explicit TKeySwallower(QObject* receiver) : m_receiver(receiver) {}
    // Counts swallowed KeyPress and KeyRelease events; ShortcutOverride events are not counted.
    int Count = 0;

protected:
    // Returning true stops the event. Accepting ShortcutOverride as well marks the key as wanted
    // by the widget, so no shortcut is triggered.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        if (!Mine(watched))
            return false;
        if (t == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        ++Count;
        return true;
    }

private:
    // Matches the receiver itself, anything when there is no receiver, or a widget inside the
    // receiver when the receiver is a widget.
    bool Mine(QObject* watched) const
    {
        if (!m_receiver || watched == m_receiver)
            return true;
        auto* window = qobject_cast<QWidget*>(m_receiver);
        auto* widget = qobject_cast<QWidget*>(watched);
        return window && widget && window->isAncestorOf(widget);
    }

    QObject* m_receiver;
};

} // namespace

// Tells a fresh event from the same event delivered again. It compares the address together with
// type, key and timestamp, because a later event may reuse the address. It records the current
// event and returns false only on a full match.
bool TKeyEventOnce::FirstSight(const QKeyEvent& event)
{
    const bool seen = &event == m_last && int(event.type()) == m_lastType && event.key() == m_lastKey
                      && event.timestamp() == m_lastTimestamp;
    m_last = &event;
    m_lastType = int(event.type());
    m_lastKey = event.key();
    m_lastTimestamp = event.timestamp();
    return !seen;
}

int TKeyRecord::Flags() const
{
    return ShiftStateToFlags(Modifiers);
}

// Ranges are checked first: Qt's digit and letter codes equal their ASCII values, which the
// virtual keys share. Key_5 with KeypadModifier gives VK_NUMPAD0+5 and without it gives '5';
// Key_F3 gives VK_F1+2. Keypad operators, named keys and layout characters follow, and 0 means
// unknown.
int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    if (keypad)
        for (const TKeyPair& pair : KeypadOperators)
            if (pair.Qt == qtKey)
                return pair.Vk;
    for (const TKeyPair& pair : NamedKeys)
        if (pair.Qt == qtKey)
            return pair.Vk;
    // The VK_OEM_1 bound keeps the digit rows out of this character match.
    for (const TLayoutKey& key : LayoutKeys)
        if (key.Vk >= VK_OEM_1 && (qtKey == key.Plain || qtKey == key.Shifted))
            return key.Vk;
    return 0;
}

// When the Qt key yields nothing, as with a national letter, the X key code from the native scan
// code still identifies the physical key. For example, key code 34 gives VK_OEM_4. Keypad events
// skip this fallback.
int EventVirtualKey(const QKeyEvent& event)
{
    const int vk = QtKeyToVirtualKey(event.key(), event.modifiers());
    if (vk != 0 || event.modifiers().testFlag(Qt::KeypadModifier))
        return vk;
    const int keycode = int(event.nativeScanCode());
    for (const TLayoutKey& key : LayoutKeys)
        if (key.Keycode == keycode)
            return key.Vk;
    return 0;
}

// Keypad digits come back as plain Qt digits, and the keypad bit is restored by EventModifiers.
// Layout keys (VK_OEM_*) have no entry here and give Key_unknown.
int VirtualKeyToQtKey(int virtualKey)
{
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return Qt::Key_0 + (virtualKey - VK_NUMPAD0);
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return Qt::Key_F1 + (virtualKey - VK_F1);
    for (const TKeyPair& pair : KeypadOperators)
        if (pair.Vk == virtualKey)
            return pair.Qt;
    for (const TKeyPair& pair : NamedKeys)
        if (pair.Vk == virtualKey)
            return pair.Qt;
    return Qt::Key_unknown;
}

// The keypad bit moves into its own field. Backtab gains Shift, so that KeyToCommandNumber picks
// the Shift column: VK_TAB with Shift gives 8.
TKeyRecord KeyRecordFromEvent(const QKeyEvent& event)
{
    TKeyRecord key;
    key.Key = EventVirtualKey(event);
    key.Keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    key.Modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Backtab)
        key.Modifiers |= Qt::ShiftModifier;
    key.Text = event.text();
    return key;
}

// Restores KeypadModifier for records marked keypad or whose key lies from VK_NUMPAD0 to
// VK_DIVIDE.
static Qt::KeyboardModifiers EventModifiers(const TKeyRecord& key)
{
    const bool keypad = key.Keypad || (key.Key >= VK_NUMPAD0 && key.Key <= VK_DIVIDE);
    return key.Modifiers | (keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

// Delivers synchronously with stack events; the release is sent only when asked.
void SendKeyRecord(QObject* receiver, const TKeyRecord& key, bool release)
{
    if (!receiver)
        return;
    const int qtKey = VirtualKeyToQtKey(key.Key);
    QKeyEvent press(QEvent::KeyPress, qtKey, EventModifiers(key), key.Text);
    QCoreApplication::sendEvent(receiver, &press);
    if (!release)
        return;
    QKeyEvent up(QEvent::KeyRelease, qtKey, EventModifiers(key), key.Text);
    QCoreApplication::sendEvent(receiver, &up);
}

// Posted heap events are delivered later by the event loop, which takes ownership;
// FlushKeyMessages can still discard them.
void PostKey(QObject* receiver, int virtualKey, int flags)
{
    if (!receiver)
        return;
    TKeyRecord key;
    key.Key = virtualKey;
    Qt::MouseButtons buttons;
    FlagsToShiftState(flags, key.Modifiers, buttons);
    key.Text = KeyText(virtualKey, key.Modifiers);
    const int qtKey = VirtualKeyToQtKey(virtualKey);
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, qtKey, EventModifiers(key), key.Text));
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, qtKey, EventModifiers(key), key.Text));
}

// Alt takes precedence over Ctrl, and Ctrl over Shift: Ctrl+Shift+F2 gives 95 and Alt+F10 gives
// 68. Ctrl+Alt while AltGr is held is treated as typing and returns NoCommand before the table is
// searched.
int KeyToCommandNumber(int virtualKey, int flags)
{
    LastKeyShift = (flags & KfShift) != 0;
    LastKeyAlt = (flags & KfAlt) != 0;
    LastKeyCtrl = (flags & KfCtrl) != 0;
    if (LastKeyCtrl && LastKeyAlt && AltGrHeld())
        return NoCommand; // a character typed with AltGr
    for (const TCommandRow& row : CommandTable) {
        if (row.Key != virtualKey)
            continue;
        if (LastKeyAlt)
            return row.Alt;
        if (LastKeyCtrl)
            return row.Ctrl;
        return LastKeyShift ? row.Shift : row.Plain;
    }
    return NoCommand;
}

int KeyToCommandNumber(const TKeyRecord& key)
{
    return KeyToCommandNumber(key.Key, key.Flags());
}

// Only Shift, Alt, Ctrl and the left button are kept; other modifiers and buttons are dropped.
int ShiftStateToFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KfShift;
    if (modifiers & Qt::AltModifier)
        flags |= KfAlt;
    if (modifiers & Qt::ControlModifier)
        flags |= KfCtrl;
    if (buttons & Qt::LeftButton)
        flags |= KfLeftButton;
    return flags;
}

void FlagsToShiftState(int flags, Qt::KeyboardModifiers& modifiers, Qt::MouseButtons& buttons)
{
    // Both outputs are reset first, so earlier contents never leak into the result.
    modifiers = Qt::NoModifier;
    buttons = Qt::NoButton;
    if (flags & KfShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & KfAlt)
        modifiers |= Qt::AltModifier;
    if (flags & KfCtrl)
        modifiers |= Qt::ControlModifier;
    if (flags & KfLeftButton)
        buttons |= Qt::LeftButton;
}

bool AltGrHeld()
{
    try {
        return AltGrProbe && AltGrProbe();
    } catch (...) {
        return false;
    }
}

void ToggleInsertMode()
{
    InsertMode = !InsertMode;
    if (OnInsertModeChanged)
        OnInsertModeChanged();
}

// The measurement is cached in the caller's ints and redone only while one of them is zero, so
// callers must zero them when the font changes. For a fixed-pitch font, where 'W' and 'i' advance
// equally, the width is that advance; otherwise it is a third of the height, for example 15 / 3 =
// 5. Insert mode returns a thin caret of 1, or 2 for memo.
int ModeCaretWidth(const QFont& font, bool memo, int& cachedWidth, int& cachedHeight)
{
    if (cachedWidth == 0 || cachedHeight == 0) {
        const QFontMetrics metrics(font);
        cachedHeight = metrics.height();
        const int wide = metrics.horizontalAdvance(QLatin1Char('W'));
        cachedWidth = wide == metrics.horizontalAdvance(QLatin1Char('i')) ? wide : cachedHeight / 3;
    }
    if (InsertMode)
        return memo ? 2 : 1;
    return cachedWidth;
}

int FlushKeyMessages(QObject* window)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    // The filter is installed before any delivery, so posted and queued keys reach it. It is
    // removed before the stack object dies.
    TKeySwallower swallower(window);
    app->installEventFilter(&swallower);
    QCoreApplication::sendPostedEvents(window, QEvent::KeyPress);
    QCoreApplication::sendPostedEvents(window, QEvent::KeyRelease);
    // keys typed during a slow step wait in the window system's queue: they
    // are delivered now, into the swallower (the other pending events run)
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&swallower);
    return swallower.Count;
}

// Synchronous counterpart of PostKey, built on the same flag decoding and text.
void SimulateKey(QWidget* window, int flags, int virtualKey)
{
    TKeyRecord key;
    key.Key = virtualKey;
    Qt::MouseButtons buttons;
    FlagsToShiftState(flags, key.Modifiers, buttons);
    key.Text = KeyText(virtualKey, key.Modifiers);
    SendKeyRecord(window, key);
}

// Numpad keys give digits, and letters and space give themselves. A layout key asks the probe and
// falls back to the US unshifted character when the probe returns 0 or a value beyond 0xFFFF; for
// example, VK_OEM_4 off xcb gives '['.
QChar VirtualKeyToChar(int virtualKey)
{
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return QChar('0' + (virtualKey - VK_NUMPAD0));
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || virtualKey == VK_SPACE)
        return QChar(virtualKey);
    const TLayoutKey* key = LayoutKeyOfVk(virtualKey);
    if (!key)
        return {};
    const char32_t layout = LayoutCharProbe ? LayoutCharProbe(key->Keycode) : 0;
    const QChar c = layout > 0 && layout <= 0xFFFF ? QChar(char16_t(layout)) : QChar(QLatin1Char(key->Plain));
    // upper case as the Czech code page knows it
    const QByteArray byte = base::ToCp1250(QString(c));
    // Characters that do not round-trip through a single code-page byte are returned unchanged;
    // the others are upper-cased by base::UpCaseCz.
    if (byte.size() != 1 || base::FromCp1250(byte) != QString(c))
        return c;
    return base::FromCp1250(QByteArray(1, base::UpCaseCz(byte.at(0)))).at(0);
}

// Each character whose lower case appears in topRow is replaced by its index as a digit, so 'ě' at
// index 2 becomes '2'. Other characters stay unchanged.
void CzechKeysToDigits(QString& text)
{
    static const QString topRow = QStringLiteral("é+ěščřžýáí");
    for (QChar& c : text) {
        const qsizetype digit = topRow.indexOf(c.toLower());
        if (digit >= 0)
            c = QChar('0' + int(digit));
    }
}

int IntMax(int a, int b)
{
    return a > b ? a : b;
}

} // namespace ui
