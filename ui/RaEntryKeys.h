// The key loop and the exit check that the entry field and the combo box
// share: the key-catch event, the look at the key, the exit check before the
// focus moves (which may keep the focus or change the key), the barcode
// reader's keys and the one mark that a control's check is running.
#pragma once

#include "ui/RaKeys.h"

#include <QString>

#include <functional>

class QKeyEvent;
class QObject;

namespace ui {

// NoExit keeps the focus; a changed key is looked at once more.
using TOnBfExitEvent = std::function<void(QObject* sender, TKeyRecord& key, bool& noExit)>;
// The code read by the barcode reader, padded with blanks to its length.
using TCteckaEvent = std::function<void(QObject* sender, const QString& code)>;

// The barcode reader types the start character, the code and the end character.
struct TBarcodeSettings {
    int CodeLength = 13;
    QChar Start = QChar(2); // Ctrl+B
    QChar End = QChar(3);   // Ctrl+C
};
extern TBarcodeSettings BarcodeSettings;

// Collects what a barcode reader types into a field.
class TBarcodeReader
{
public:
    enum TResult { NotMine, Swallowed, CodeRead };

    // Every character from the start character to the end one is the
    // reader's; at the end (or when the buffer is full) the code is read,
    // with the Czech top-row characters turned back into digits.
    TResult Take(QChar c);
    // Esc while reading: the code is dropped.
    void Cancel() { m_reading = false; }
    bool Reading() const { return m_reading; }
    // The code read, cut or padded with blanks to the code length.
    QString Code() const;

private:
    QString m_buffer;
    bool m_reading = false;
};

// Ctrl+B and Ctrl+C: the reader's start and end characters.
bool IsReaderControlKey(const TKeyRecord& key);
// The character a key types for the reader (2 and 3 for Ctrl+B and Ctrl+C).
QChar ReaderCharacter(const QKeyEvent& e);

class TEntryKeys
{
public:
    virtual ~TEntryKeys() = default;

    TOnBfExitEvent OnBeforeExit;
    TCteckaEvent OnCtecka;

    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk) = 0;
    virtual void DoBeforeExit(TKeyRecord& key, bool& noExit) = 0;
    virtual void DoCtecka() = 0;

    // True while a control checks its text on losing the focus (a message
    // box may take the focus meanwhile): the controls the focus passes
    // neither enter nor leave.
    static bool ExitCheckRunning();
    // OnBeforeExit has run for the current key or exit.
    bool BeforeExitRan() const { return m_beforeExitRan; }
    bool ReadingBarcode() const { return m_reader.Reading(); }
    // The control is entered (or taken up again, as a reused prompt's
    // field): no check has run and none is due yet.
    void EntryStarts();

protected:
    enum class TAct { Ordinary, Move, Swallow, Again };
    struct TKeyStep {
        TAct Act = TAct::Ordinary;
        int Target = -1;
    };

    // What a key means to the control; Again looks at the changed key anew.
    virtual TKeyStep LookAtKey(TKeyRecord& key) = 0;
    // The widget's own handling of the key (typing, editing keys).
    virtual void OrdinaryKey(QKeyEvent* original, const TKeyRecord& key) = 0;
    // The key moved the focus to the target (the control itself included).
    virtual void FinishMove(QKeyEvent* original, const TKeyRecord& key, int target) = 0;
    // A refused exit: the focus stays with the control.
    virtual void KeepFocus() = 0;
    // The control's own component index.
    virtual int OwnTarget() const = 0;
    // A key that the control handles arrives (its help line is shown).
    virtual void KeyArrives(const TKeyRecord& key) = 0;

    // The key-down handling: re-entry drops the key, the reader's keys pass,
    // then the key catch and the look at the key, with the exit check
    // before the focus moves away.
    void HandleEntryKey(QKeyEvent* e);
    // The common part of DoBeforeExit: the check (marked as running), the
    // converted text stored, then OnBeforeExit.
    void RunExitCheck(QObject* sender, TKeyRecord& key, bool& noExit, const std::function<bool()>& check,
                      const std::function<void()>& storeConverted);
    // The exit step when the focus leaves: unless OnBeforeExit ran for this
    // key (or the check is done elsewhere), the check runs with no key.
    // False when the control must keep the focus.
    bool MayLeave(bool checkElsewhere);
    // A character typed or pasted: a later exit is checked again.
    void TextEdited() { m_beforeExitRan = false; }

    // A typed character for the reader; true when the reader took it.
    bool ReaderTakes(QChar c);

    TBarcodeReader m_reader;

private:
    bool m_keyBusy = false;
    bool m_exitCheckPending = false;
    bool m_beforeExitRan = false;
};

} // namespace ui
