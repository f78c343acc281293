// The keyboard model of the forms: keys become the command numbers of the
// text-mode key scheme through one table, the shared insert/overwrite mode,
// and small keyboard services. Keys are Windows virtual-key codes, so the
// forms and controls speak of VK_ESCAPE, VK_F2 and the rest on every system.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <Qt>

#include <functional>

class QFont;
class QKeyEvent;
class QWidget;

namespace ui {

// Key flags: the modifiers of a key as one small integer.
constexpr int KfShift = 1;
constexpr int KfAlt = 2;
constexpr int KfCtrl = 4;
constexpr int KfLeftButton = 8;

// No command for the key.
constexpr int NoCommand = -300;

// Virtual-key codes.
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_CLEAR = 12;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;
constexpr int VK_PAUSE = 19;
constexpr int VK_CAPITAL = 20;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;
constexpr int VK_NEXT = 34;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_SNAPSHOT = 44;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_APPS = 93;
constexpr int VK_NUMPAD0 = 96;
constexpr int VK_NUMPAD9 = 105;
constexpr int VK_MULTIPLY = 106;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_DECIMAL = 110;
constexpr int VK_DIVIDE = 111;
constexpr int VK_F1 = 112;
constexpr int VK_F2 = 113;
constexpr int VK_F3 = 114;
constexpr int VK_F4 = 115;
constexpr int VK_F5 = 116;
constexpr int VK_F6 = 117;
constexpr int VK_F7 = 118;
constexpr int VK_F8 = 119;
constexpr int VK_F9 = 120;
constexpr int VK_F10 = 121;
constexpr int VK_F11 = 122;
constexpr int VK_F12 = 123;
constexpr int VK_F24 = 135;
constexpr int VK_NUMLOCK = 144;
constexpr int VK_SCROLL = 145;
// The punctuation keys, named by their place on the keyboard; what they
// type depends on the layout.
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;
constexpr int VK_OEM_102 = 0xE2;

// A key the controls may change before it is handled further: Key 0 means
// the key was consumed. Qt's key events cannot be changed, so a changed
// record is dispatched again as a new event.
struct TKeyRecord {
    int Key = 0;                                    // virtual key
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QString Text;                                   // the characters the key types
    bool Keypad = false;

    int Flags() const;
};

// The virtual key of a Qt key; 0 for keys without one. Keypad digits give
// VK_NUMPAD0 to VK_NUMPAD9, Backtab gives VK_TAB, the punctuation of the US
// layout its VK_OEM key.
int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The virtual key of a key event: as QtKeyToVirtualKey, and for a key that
// types a character of another layout ("ě", "ů", "§") the key of its place
// on the keyboard (the digit row, the VK_OEM keys).
int EventVirtualKey(const QKeyEvent& event);
int VirtualKeyToQtKey(int virtualKey);
TKeyRecord KeyRecordFromEvent(const QKeyEvent& event);
// Sends a key press (and with release also the release) built from the record.
void SendKeyRecord(QObject* receiver, const TKeyRecord& key, bool release = true);
// Posts a key press and release behind the events already queued.
void PostKey(QObject* receiver, int virtualKey, int flags = 0);

// A key event reaches an application-wide filter once for every widget it
// propagates to; FirstSight is true only for the first of them.
class TKeyEventOnce
{
public:
    bool FirstSight(const QKeyEvent& event);

private:
    const QKeyEvent* m_last = nullptr;
    int m_lastType = 0;
    int m_lastKey = 0;
    quint64 m_lastTimestamp = 0;
};

// Set by every translation of a key.
extern bool LastKeyShift;
extern bool LastKeyAlt;
extern bool LastKeyCtrl;

// The command number of a key (flags KfShift, KfAlt, KfCtrl); NoCommand when
// the key has none. Alt takes its own column whatever Ctrl and Shift say,
// Ctrl whatever Shift says.
int KeyToCommandNumber(int virtualKey, int flags);
int KeyToCommandNumber(const TKeyRecord& key);

int ShiftStateToFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
// Uses only the low four bits.
void FlagsToShiftState(int flags, Qt::KeyboardModifiers& modifiers, Qt::MouseButtons& buttons);

// True while the right Alt key of a layout with AltGr is down. The probe is
// replaceable; any exception counts as false.
extern std::function<bool()> AltGrProbe;
bool AltGrHeld();

// The insert (true, at start) or overwrite mode of every entry field.
extern bool InsertMode;
void ToggleInsertMode();
// Called after every change of InsertMode (the status bar shows it).
extern std::function<void()> OnInsertModeChanged;

// The caret width for the current mode: 1 pixel in insert mode (2 in a
// memo), in overwrite mode the cached width. A zero cached width or height
// is measured first: the text height, and the width of "W" for a
// fixed-pitch font, else a third of the height.
int ModeCaretWidth(const QFont& font, bool memo, int& cachedWidth, int& cachedHeight);

// Removes the pending key events of a receiver and the widgets inside it (of
// all receivers when none is given): the posted ones and the keys typed but
// not yet delivered by the window system; returns how many were removed.
int FlushKeyMessages(QObject* window = nullptr);

// Sends a key press and release with the modifiers of flags.
void SimulateKey(QWidget* window, int flags, int virtualKey);

// Keypad digits give "0" to "9", letters and the space themselves; the
// digit row and the punctuation keys the character of the active layout
// (upper-cased as UpCaseCz does), or a null character.
QChar VirtualKeyToChar(int virtualKey);
// The unshifted character of the active layout for an X key code (0: none
// known). Replaceable for tests; by default the X server's layout when the
// program runs on X11, else nothing (the US characters are taken then).
extern std::function<char32_t(int x11Keycode)> LayoutCharProbe;

// The unshifted top row of the Czech keyboard ("é+ěščřžýáí") as digits 0 to 9.
void CzechKeysToDigits(QString& text);

int IntMax(int a, int b);

} // namespace ui
