// Typing and pasting into the entry controls: what the entry field, the
// combo box and the memo do alike with a typed key, a refused character, a
// pasted text, the caret in overwrite mode, End and the Ctrl+F8 prompts.
#pragma once

#include "ui/RaFieldKind.h"
#include "ui/RaKeys.h"

#include <QString>

#include <functional>

class QComboBox;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QPainter;
class QWidget;

namespace ui {

// The same key, modifiers and text.
bool SameKey(const TKeyRecord& a, const TKeyRecord& b);
// A character typed without Ctrl or Alt that the field shows.
bool IsPrintableKey(const QKeyEvent& e);

// True when the text holds a character code page 1250 cannot hold; the
// refusal names the first one, a surrogate pair as one character.
bool RefuseUnencodable(const QString& text);
// The most characters a line edit holds.
constexpr int MaxLineEditLength = 32767;

// A plain Qt text edit (or an editable combo box) refuses typed, pasted and
// input-method text with characters 1250 cannot hold, with the same message;
// a maximum length above 0 limits what the operator types (as
// RefuseTextPastLimit, with the beep only), never a text the program sets.
void RefuseUnencodableInput(QLineEdit* edit, int maxLength = 0);
void RefuseUnencodableInput(QComboBox* combo, int maxLength = 0);
// The characters a key types into a field of the settings. False when they
// are refused: a non-digit in a digits field silently, a character 1250
// cannot hold with its message. A decimal number takes "," as ".".
bool AcceptTypedText(const TFieldSettings& settings, QString& typed);
// A plain Qt line edit whose text the operator may make at most maxLength
// characters long, with characters 1250 can hold: a typed, pasted or
// dropped text that would make it longer is refused whole, and once the
// event is handled a warning beep sounds and `refused` is called (to show a
// help line). A longer text the program sets is kept whole; the operator
// can only shorten it, and undo or redo only bring back texts the edit held
// (after them, typing past the limit is refused as before).
void RefuseTextPastLimit(QLineEdit* edit, int maxLength, std::function<void()> refused);

// An edit filled from stored data: it shows the text whole as far as a
// line edit holds it (MaxLineEditLength), and StoredTextOf gives the
// stored text back whole, however long, while the edit still shows what was
// set; once the operator changed it, the edit's text.
void ShowStoredText(QLineEdit* edit, const QString& stored);
QString StoredTextOf(const QLineEdit* edit);

// Text of the input method (dead keys, compose, IBus) is typed as keys: the
// preedit text and a replacement go to the widget as the method asks
// (through widgetEvent), each committed character then passes the control's
// own key handling, so its rules (case, allowed characters, length,
// overwrite mode, line limit) apply to it as to a typed key.
void TypeInputMethodText(QWidget* control, QInputMethodEvent* e,
                         const std::function<void(QInputMethodEvent*)>& widgetEvent);

// The block caret of the overwrite mode, drawn inverted over the character
// at the caret of a focused line edit (a combo box's text box has the focus
// through its combo box); nothing in insert mode.
void PaintOverwriteCaret(QLineEdit& editor, bool focused, int width);

// Pasted characters as the fields keep them: tabs and no-break spaces
// become blanks, typographic double quotes straight ones.
QString PlainPastedCharacters(QString text);
// Sets the text and puts the selection (or only the caret) back.
void ReplaceKeepingSelection(QLineEdit& editor, const QString& text);

// Room for a typed character: in insert mode the last character of a full
// field falls off, in overwrite mode the character at the caret goes.
void MakeRoomForCharacter(QLineEdit& editor, int maxLength);
// End stops first after the last non-blank character (Shift selects up to
// it); false when the caret is there already or no blanks trail.
bool StopAtTextEnd(QLineEdit& editor, const TKeyRecord& key);

// A loaded value is shown converted: the integer and coded kinds always, the
// other number kinds unless bound to a character field.
bool ShowsLoadedConverted(TTypEdit kind, bool charField);

// Ctrl+F8: the calendar for a date field, the calculator (on the memory)
// for a number field; false for the other kinds. The text comes back as
// chosen, unchanged when cancelled or refused by the field's check.
bool RunValuePrompt(const TFieldSettings& settings, QString& text, double& memory);

} // namespace ui
