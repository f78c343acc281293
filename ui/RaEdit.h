// The keyboard-driven entry field of every form: a field kind with input and
// output conversion and validation, movement between fields along the Dir
// lists, a per-key hook and a before-exit check that can keep the focus,
// binding to a record's fixed-width field or a variable, the shared
// insert/overwrite mode, the F8 helpers and input from a barcode reader.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaEntryKeys.h"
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

using TEditNotify = std::function<void(QObject* sender)>;

// The calculator's memory, shared by every field.
extern double SharedCalculatorMemory;

// Set by the combo-box unit: serves a field that has suggested values
// (StrsCombo) by the shared combo box when the field is entered.
extern std::function<void(TRaEdit& field)> SuggestedValuesTakeover;

// The character field to bind to and its width (null and 0 preset: unbound).
using TOnIniDataEvent = std::function<void(QObject* sender, char*& field, int& width)>;

class TRaEdit : public QLineEdit, public TFocusControl, public THelpControl, public TEntryKeys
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
    // What may be typed: a date takes a four-digit year beyond MaxLength.
    int TypedLength() const { return TypedTextLength(m_settings); }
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

    void DoKeyCatch(TKeyRecord& key, bool& skipk) override;
    virtual void DoIniData();
    void DoCtecka() override;
    void DoBeforeExit(TKeyRecord& key, bool& noExit) override;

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
    void inputMethodEvent(QInputMethodEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    TKeyStep LookAtKey(TKeyRecord& key) override;
    void OrdinaryKey(QKeyEvent* original, const TKeyRecord& key) override;
    void FinishMove(QKeyEvent* original, const TKeyRecord& key, int target) override;
    void KeepFocus() override { SetFocus(); }
    int OwnTarget() const override { return OwnIndex(*this); }
    void KeyArrives(const TKeyRecord& key) override;

private:
    TKeyStep MoveTo(int target) const { return {TAct::Move, target}; }
    TKeyStep NextField(const QString& list, bool stop);
    TKeyStep PreviousField(const QString& list, bool stop);
    TKeyStep ParentTarget(int virtualKey, bool last);
    TKeyStep EndKey(const TKeyRecord& key);
    TKeyStep F8Key(TKeyRecord& key);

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
    bool m_loading = false;
    bool m_entered = false;
    bool m_refocusing = false;
    bool m_firstClick = true;
    int m_exitCaretColumn = 0;
    mutable int m_caretWidth = 0; // measured at first use
    mutable int m_caretHeight = 0;
    TKeyRecord m_lastKey;
};

} // namespace ui
