// The keyboard-driven entry field of every form: a field kind with input and
// output conversion and validation, movement between fields along the Dir
// lists, a per-key hook and a before-exit check that can keep the focus,
// binding to a record's fixed-width field or a variable, the shared
// insert/overwrite mode, the F8 helpers and input from a barcode reader.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaFieldKind.h"
#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"
#include "ui/RaKeys.h"

#include <QLineEdit>
#include <QStringList>

#include <functional>
#include <memory>

class QKeyEvent;
class QMenu;

namespace ui {

class TRaEdit;

// What a double click does.
enum TDblSim { tdsNone, tdsReturn, tdsF8 };

// The events of the typed entry controls (this field and the combo box).
// NoExit keeps the focus; a changed key is looked at once more.
using TOnBfExitEvent = std::function<void(QObject* sender, TKeyRecord& key, bool& noExit)>;
// The character field to bind to and its width (null and 0 preset: unbound).
using TOnIniDataEvent = std::function<void(QObject* sender, char*& field, int& width)>;
// The code read by the barcode reader, padded with blanks to its length.
using TCteckaEvent = std::function<void(QObject* sender, const QString& code)>;
using TEditNotify = std::function<void(QObject* sender)>;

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

// The calculator's memory, shared by every field.
extern double SharedCalculatorMemory;

// Set by the combo-box unit: serves a field that has suggested values
// (StrsCombo) by the shared combo box when the field is entered.
extern std::function<void(TRaEdit& field)> SuggestedValuesTakeover;

class TRaEdit : public QLineEdit, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRaEdit(QWidget* parent = nullptr, const QString& name = QString());
    ~TRaEdit() override;

    bool AutoMaxLen = true;
    TDblSim DblSim = tdsNone;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;
    QStringList StrsCombo;
    bool SortStrsCombo = false;
    bool SmartHorz = true;
    bool StopDown = false;
    bool StopUp = false;
    bool StopKey = true;
    bool EnabRxLib = true;
    bool SetSelBegin = false;
    bool AutoSelect = true;

    TKeyCatchEvent OnKeyCatch;
    TOnBfExitEvent OnBeforeExit;
    TCteckaEvent OnCtecka;
    TOnOutCheck OnOutCheck;
    TEditNotify OnEnter;
    TEditNotify OnExit;
    // Binds at once to what the handler gives.
    void SetOnIniData(TOnIniDataEvent handler);

    // The text; the setter cuts, expands stored forms and writes the variable.
    QString Text() const { return text(); }
    void SetText(const QString& value);

    TTypEdit TypEdit() const { return m_settings.TypEdit; }
    // Also applies the kind's conversions and widths.
    void SetTypEdit(TTypEdit kind);
    TTypIConv TypIConv() const { return m_settings.TypIConv; }
    void SetTypIConv(TTypIConv value) { m_settings.TypIConv = value; }
    TTypOConv TypOConv() const { return m_settings.TypOConv; }
    void SetTypOConv(TTypOConv value) { m_settings.TypOConv = value; }
    int MaxLength() const { return m_settings.MaxLength; }
    void SetMaxLength(int value);
    qint32 MaxDec() const { return m_settings.MaxDec; }
    void SetMaxDec(qint32 value) { m_settings.MaxDec = value; }
    bool TruncDec() const { return m_settings.TruncDec; }
    void SetTruncDec(bool value) { m_settings.TruncDec = value; }
    QString SimulDate() const { return m_settings.SimulDate; }
    void SetSimulDate(const QString& value);
    const TFieldSettings& Settings() const { return m_settings; }

    Qt::Alignment Alignment() const { return m_alignment; }
    // The alignment while the field does not have the focus.
    void SetAlignment(Qt::Alignment value);
    bool GrayDisabledText() const { return m_grayDisabledText; }
    virtual void SetGrayDisabledText(bool value);
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar value);
    // The character shown for each one of a password.
    QChar ShownPasswordChar() const { return m_shownPasswordChar; }

    QString GetConvertedText() const;
    // True when OnOutCheck skips the check, else the validation's answer.
    bool CheckValue(const QString& secondLine, bool showMessage);

    // Binding; a width of 0 or a null field unbinds.
    void BindVariable(char* field, int width);
    void BindVariable(QByteArray& buffer, int offset, int width);
    void BindChars(char* field, int highestIndex);
    void BindVariable(QString& variable, int width);
    void BindVariable(qint32& variable, int width);
    void BindVariable(quint16& variable, int width);
    void BindVariable(quint32& variable, int width);
    void BindVariable(long double& variable, int width);
    void BindVariable(std::unique_ptr<TBoundVariable> variable);
    void Unbind() { BindVariable(std::unique_ptr<TBoundVariable>()); }
    bool IsBound() const { return m_variable != nullptr; }
    void LoadFromVariable();
    void StoreToVariable();

    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    virtual void DoIniData();
    virtual void DoCtecka();
    virtual void DoBeforeExit(TKeyRecord& key, bool& noExit);

    // Takes the focus when it can; a failure is ignored.
    void SetFocus();
    // The paste of every road (keys, menu, middle click, drop): the text
    // lands at the caret's column and tabs, no-break spaces and typographic
    // quotes become plain characters.
    void PasteText(const QString& pasted);
    void Paste();
    // The standard menu with the paste going through PasteText.
    QMenu* CreateContextMenu();

    QString EntryText() const { return m_entryText; }
    QString ExitText() const { return m_exitText; }
    int ExitCaretColumn() const { return m_exitCaretColumn; }
    bool ReadingBarcode() const { return m_reader.Reading(); }
    TKeyRecord LastKey() const { return m_lastKey; }
    // The caret for the insert mode: a line, or a block in overwrite mode.
    int CaretWidth() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    enum class TAct { Ordinary, Move, Again };
    struct TKeyStep {
        TAct Act = TAct::Ordinary;
        int Target = -1;
    };

    void HandleKeyPress(QKeyEvent* e);
    TKeyStep LookAtKey(TKeyRecord& key);
    TKeyStep MoveTo(int target) const { return {TAct::Move, target}; }
    TKeyStep NextField(const QString& list, bool stop);
    TKeyStep PreviousField(const QString& list, bool stop);
    TKeyStep ParentTarget(int virtualKey, bool last);
    TKeyStep EndKey(const TKeyRecord& key);
    TKeyStep F8Key(TKeyRecord& key);
    void OrdinaryKey(QKeyEvent* original, const TKeyRecord& key);
    void MoveFocus(int target);

    bool ReaderTakes(QChar c);
    bool TypeCharacter(QKeyEvent* e);
    void CleanPastedCharacters();
    // The shared combo box has taken the field's place.
    bool HandedToSimulCombo() const;

    // Cuts, expands stored forms and shows the text; with store also writes the variable.
    void ApplyText(const QString& value, bool store);
    void RestoreEntryText();
    void ApplyDisplayAlignment();

    TFieldSettings m_settings;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_grayDisabledText = true;
    QChar m_passwordChar;
    QChar m_shownPasswordChar;
    bool m_bulletFont = false;
    TOnIniDataEvent m_onIniData;

    std::unique_ptr<TBoundVariable> m_variable;
    QString m_entryText;
    QString m_entryStored; // the variable's content when the field was entered
    QString m_exitText;
    TBarcodeReader m_reader;
    bool m_loading = false;
    bool m_entered = false;
    bool m_refocusing = false;
    bool m_firstClick = true;
    bool m_keyBusy = false;
    bool m_exitCheckPending = false;
    bool m_beforeExitRan = false;
    int m_exitCaretColumn = 0;
    mutable int m_caretWidth = 0; // measured at first use
    mutable int m_caretHeight = 0;
    TKeyRecord m_lastKey;
};

} // namespace ui
