/*
 * Implements the entry field: a QLineEdit that takes every key press itself, turns movement keys
 * into focus moves among the form's fields, and keeps an optional bound variable in step with its
 * text. Text comes in through SetText and ApplyText, which cut it to the typed length and expand
 * it for the field kind, and goes out through StoreToVariable. While loading from the variable,
 * m_loading is set and nothing is written back. Focus-in records the entry text and stored value
 * that Ctrl+R restores; focus-out runs the leave check and puts the focus back when the check
 * refuses. Typing, pasting, drops and middle-click all go through the field's settings.
 */
#include "ui/RaEdit.h"

#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaWinVer.h"
#include "ui/RaCombo.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"
#include "ui/RaTyping.h"

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>

namespace ui {

// One memory for every field's value prompt (F8Key), so a value kept from one field's prompt is
// there in the next.
double SharedCalculatorMemory = 0;
// Called on focus-in for fields that have a StrsCombo list.
std::function<void(TRaEdit& field)> SuggestedValuesTakeover;

namespace {

constexpr QChar Blank = QLatin1Char(' ');
const QColor DisabledGrey(128, 128, 128);

// The password character of each field, for every field through one style.
class TEditStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Each field answers with its own ShownPasswordChar; a null character falls back to the
        // base style's choice.
        if (hint == SH_LineEdit_PasswordCharacter)
            if (auto* edit = qobject_cast<const TRaEdit*>(widget))
                if (!edit->ShownPasswordChar().isNull())
                    return edit->ShownPasswordChar().unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* EditStyle()
{
    // One style serves every field. The QPointer lets it be created again if the
    // application-parented instance has been destroyed.
    static QPointer<TEditStyle> style;
    if (!style) {
        style = new TEditStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// Each \r and each \n becomes one blank, so "a\r\nb" becomes "a  b" and keeps its length.
QString LineEndsToBlanks(QString text)
{
    text.replace(QLatin1Char('\r'), Blank);
    text.replace(QLatin1Char('\n'), Blank);
    return text;
}

} // namespace

// ---- the field

TRaEdit::TRaEdit(QWidget* parent, const QString& name) : QLineEdit(parent), TFocusControl(this, TControlKind::Edit)
{
    // An empty name keeps Qt's default object name.
    if (!name.isEmpty())
        setObjectName(name);
    setStyle(EditStyle());
    // A max length of 0 means no limit, which SetMaxLength maps to QLineEdit's 32767.
    SetMaxLength(0);
    SetGrayDisabledText(true);
    connect(this, &QLineEdit::textEdited, this, [this] { TextEdited(); });
    // the block caret reaches beyond the region Qt repaints for its caret
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        // In overwrite mode the whole field is repainted on each caret move.
        if (!InsertMode)
            update();
    });
}

TRaEdit::~TRaEdit() = default;

void TRaEdit::SetOnIniData(TOnIniDataEvent handler)
{
    m_onIniData = std::move(handler);
    // Installing a handler binds at once through DoIniData; clearing it keeps the current binding.
    if (m_onIniData)
        DoIniData();
}

// ---- text and settings

void TRaEdit::SetText(const QString& value)
{
    // With AutoMaxLen, the first SetText on a field without a limit fixes the limit to that text's
    // length, so "ABCDE" gives 5. This never happens while loading from the variable.
    if (!m_loading && MaxLength() == 0 && AutoMaxLen)
        SetMaxLength(int(value.size()));
    ApplyText(value, true);
}

void TRaEdit::ApplyText(const QString& value, bool store)
{
    // The text is cut only when there is a limit; the variable's width is passed on only for char
    // fields, else 0.
    QString t = MaxLength() > 0 ? value.left(TypedLength()) : value;
    t = ExpandFieldText(t, TypEdit(), TypOConv(), m_variable && m_variable->IsCharField() ? m_variable->Width() : 0);
    // Skipping an unchanged text keeps the caret and undo history that setText would reset.
    if (t != text())
        setText(t);
    if (store)
        StoreToVariable();
}

void TRaEdit::SetTypEdit(TTypEdit kind)
{
    m_settings.TypEdit = kind;
    // The kind's defaults may change the settings' max length, which is applied right after.
    ApplyKindDefaults(m_settings, AutoMaxLen);
    SetMaxLength(m_settings.MaxLength);
}

void TRaEdit::SetMaxLength(int value)
{
    m_settings.MaxLength = value;
    setMaxLength(value > 0 ? TypedLength() : 32767);
}

void TRaEdit::SetSimulDate(const QString& value)
{
    SetSimulatedDateText(m_settings.SimulDate, value);
}

void TRaEdit::SetAlignment(Qt::Alignment value)
{
    m_alignment = value;
    ApplyDisplayAlignment();
}

void TRaEdit::ApplyDisplayAlignment()
{
    // A focused field is always left-aligned for editing; the chosen alignment shows only without
    // focus. Focus-in and focus-out call this.
    setAlignment((hasFocus() ? Qt::AlignLeft : m_alignment) | Qt::AlignVCenter);
}

void TRaEdit::SetGrayDisabledText(bool value)
{
    m_grayDisabledText = value;
    QPalette p = palette();
    // With graying off, disabled text takes the active text colour.
    p.setColor(QPalette::Disabled, QPalette::Text, value ? DisabledGrey : p.color(QPalette::Active, QPalette::Text));
    setPalette(p);
}

void TRaEdit::SetPasswordChar(QChar value)
{
    m_passwordChar = value;
    // The bullet font applies only to '*' when the version code is above 10. Leaving bullet mode
    // resets the font only if this code set it, so a font the caller chose stays.
    const bool bullet = value == QLatin1Char('*') && base::GetWindowsVersionCode() > 10;
    if (bullet) {
        QFont font(QStringLiteral("Verdana"), 8);
        font.setBold(true);
        setFont(font);
    } else if (m_bulletFont) {
        setFont(QFont()); // the parent's font again
    }
    m_bulletFont = bullet;
    // U+2022 is the bullet character.
    m_shownPasswordChar = bullet ? QChar(0x2022) : value;
    // the style is asked for the character only when the mode changes
    setEchoMode(QLineEdit::Normal);
    // A null character leaves the field in normal echo.
    if (!value.isNull())
        setEchoMode(QLineEdit::Password);
}

int TRaEdit::CaretWidth() const
{
    // The cached caret size is cleared on a font change (changeEvent), so the width is worked out
    // again.
    return ModeCaretWidth(font(), false, m_caretWidth, m_caretHeight);
}

QString TRaEdit::GetConvertedText() const
{
    return ConvertOutputText(text(), m_settings);
}

bool TRaEdit::CheckValue(const QString& secondLine, bool showMessage)
{
    // When the outside check answers true, the value counts as valid and the built-in validation
    // is skipped.
    if (CallOutCheck(this, OnOutCheck))
        return true;
    return ValidateFieldText(text(), m_settings, showMessage, secondLine);
}

// ---- binding

void TRaEdit::BindVariable(char* field, int width)
{
    // A null field or a width of 0 or less unbinds the field.
    BindVariable(field && width > 0 ? BindCharField(field, width) : nullptr);
}

void TRaEdit::BindVariable(QByteArray& buffer, int offset, int width)
{
    BindVariable(width > 0 ? BindByteRange(buffer, offset, width) : nullptr);
}

void TRaEdit::BindChars(char* field, int highestIndex)
{
    // The highest index is inclusive, so index 9 binds 10 characters.
    BindVariable(field, highestIndex + 1);
}

void TRaEdit::BindVariable(QString& variable, int width)
{
    BindVariable(BindString(variable, width));
}

void TRaEdit::BindVariable(qint32& variable, int width)
{
    BindVariable(BindInt32(variable, width));
}

void TRaEdit::BindVariable(quint16& variable, int width)
{
    BindVariable(BindWord(variable, width));
}

void TRaEdit::BindVariable(quint32& variable, int width)
{
    BindVariable(BindLongword(variable, width));
}

void TRaEdit::BindVariable(long double& variable, int width)
{
    BindVariable(BindExtended(variable, width));
}

void TRaEdit::BindVariable(std::unique_ptr<TBoundVariable> variable)
{
    m_variable = std::move(variable);
    // A variable of no width is dropped, so the rest of the code treats the field as unbound;
    // unbinding leaves the text as it is.
    if (m_variable && m_variable->Width() <= 0)
        m_variable.reset();
    if (!m_variable)
        return;
    // The bound width sets the limit, and the entry snapshot is taken here so Ctrl+R works even
    // before the field is first entered.
    SetMaxLength(BoundTextWidth(TypEdit(), m_variable->Width()));
    LoadFromVariable();
    m_entryText = text();
    m_entryStored = m_variable->Load();
}

// Loading shows the variable and never writes it back.
void TRaEdit::LoadFromVariable()
{
    if (!m_variable)
        return;
    // The rollback restores the previous flag on return, so nested loads keep it set.
    QScopedValueRollback loading(m_loading, true);
    ApplyText(m_variable->Load(), false);
    // Some kinds show the loaded value at once in converted form, with a second pass that also
    // does not store.
    if (ShowsLoadedConverted(TypEdit(), m_variable->IsCharField()))
        ApplyText(GetConvertedText(), false);
}

void TRaEdit::StoreToVariable()
{
    if (!m_variable)
        return;
    // Char fields are compacted to the variable's width before storing.
    const QString t = m_variable->IsCharField() ? CompactFieldText(text(), TypEdit(), m_variable->Width()) : text();
    m_variable->Store(t);
}

void TRaEdit::DoIniData()
{
    char* field = nullptr;
    int width = 0;
    if (m_onIniData)
        m_onIniData(this, field, width);
    // If the handler gives no field or no width, the field is unbound.
    BindVariable(field, width);
}

// ---- events of the field

void TRaEdit::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

void TRaEdit::DoCtecka()
{
    if (OnCtecka)
        OnCtecka(this, m_reader.Code());
}

// Only a text the check accepted reaches the variable: a refused text
// leaves the record as it was.
void TRaEdit::DoBeforeExit(TKeyRecord& key, bool& noExit)
{
    // m_exitText keeps the text as it stood when leaving was attempted; the second lambda applies
    // and stores the converted text once the check passes.
    m_exitText = text();
    RunExitCheck(
        this, key, noExit, [this] { return CheckValue(QString(), true); },
        [this] { ApplyText(GetConvertedText(), true); });
}

void TRaEdit::SetFocus()
{
    TryFocusControl(window(), this);
}

// ---- keys

bool TRaEdit::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    // Every key press goes to HandleEntryKey. The ordinary QLineEdit handling, and through it
    // keyPressEvent, is reached only via OrdinaryKey.
    if (e->type() == QEvent::KeyPress) {
        e->accept();
        HandleEntryKey(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QLineEdit::event(e);
}

void TRaEdit::KeyArrives(const TKeyRecord& key)
{
    m_lastKey = key;
    ShowKeyHelpLine(*this, this);
}

void TRaEdit::FinishMove(QKeyEvent* original, const TKeyRecord& key, int target)
{
    FocusTarget(*this, target);
    // Unless StopKey is set, the key is also handed to the field's ordinary handling after the
    // move.
    if (!StopKey)
        OrdinaryKey(original, key);
}

TRaEdit::TKeyStep TRaEdit::LookAtKey(TKeyRecord& key)
{
    const int mods = key.Flags();
    switch (key.Key) {
    case VK_TAB: {
        // Without SmartHorz, Tab returns an empty step; with it, Shift+Tab goes to the left
        // neighbour and Tab to the right.
        if (!SmartHorz)
            return {};
        const THorizontalTargets row = FindHorizontalNeighbours(*this);
        return MoveTo(mods & KfShift ? row.Left : row.Right);
    }
    case VK_RETURN:
        return NextField(DirEnter, StopDown);
    case VK_DOWN:
        return NextField(DirDown, StopDown);
    case VK_UP:
        return PreviousField(DirUp, StopUp);
    case VK_ESCAPE:
    case VK_NEXT:
        return ParentTarget(key.Key, true);
    case VK_PRIOR:
        return ParentTarget(key.Key, false);
    case VK_END:
        return EndKey(key);
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key.Key == VK_LEFT;
        // Left and Right move out only without modifiers and with the caret at the start (Left) or
        // at the end (Right) of the text.
        if (mods != 0 || (left ? cursorPosition() > 0 : cursorPosition() < text().size()))
            return {};
        if (SmartHorz) {
            // The key is rewritten in place, to Shift+Tab/Tab or to Up/Down, and looked at again,
            // so it moves exactly as that key would; the caller sees the rewritten key.
            key.Key = VK_TAB;
            key.Modifiers = left ? Qt::ShiftModifier : Qt::NoModifier;
        } else {
            key.Key = left ? VK_UP : VK_DOWN;
        }
        return LookAtKey(key);
    }
    case VK_INSERT:
        if (mods == 0) {
            // Plain Insert toggles overwrite mode and repaints for the block caret. Shift+Insert
            // keeps the focus on the field, and other modifiers return an empty step.
            ToggleInsertMode();
            update();
            ShowFormInsertMode(this);
            return {};
        }
        return mods == KfShift ? MoveTo(OwnIndex(*this)) : TKeyStep{};
    case 'R':
        // Any R with Ctrl held restores the entry text and keeps the focus here.
        if (!(mods & KfCtrl))
            return {};
        RestoreEntryText();
        return MoveTo(OwnIndex(*this));
    case VK_F8:
        return F8Key(key);
    default:
        return {};
    }
}

TRaEdit::TKeyStep TRaEdit::NextField(const QString& list, bool stop)
{
    // A stopped direction keeps the focus on the field when no Dir list names a target.
    return MoveTo(DirTargetOr(*this, list, stop ? TFieldStep::Stay : TFieldStep::Next));
}

TRaEdit::TKeyStep TRaEdit::PreviousField(const QString& list, bool stop)
{
    return MoveTo(DirTargetOr(*this, list, stop ? TFieldStep::Stay : TFieldStep::Previous));
}

TRaEdit::TKeyStep TRaEdit::ParentTarget(int virtualKey, bool last)
{
    // Esc and PgDn fall back to the last field, PgUp to the first.
    return MoveTo(ParentDirTargetOr(*this, virtualKey, last ? TFieldStep::Last : TFieldStep::First));
}

TRaEdit::TKeyStep TRaEdit::EndKey(const TKeyRecord& key)
{
    return StopAtTextEnd(*this, key) ? MoveTo(OwnIndex(*this)) : TKeyStep{};
}

TRaEdit::TKeyStep TRaEdit::F8Key(TKeyRecord& key)
{
    const int mods = key.Flags();
    const TTypEdit kind = TypEdit();
    // Plain F8 in a date or time field fills in today or now, then rewrites the key into Enter and
    // asks for another pass, so it moves on as Enter would.
    if (mods == 0 && (kind == teDatum || kind == teCas)) {
        SetText(kind == teDatum ? base::TodayText() : base::NowTimeText());
        key.Key = VK_RETURN;
        key.Text = QStringLiteral("\r");
        return {TAct::Again, -1};
    }
    // Ctrl+F8 or Ctrl+Alt+F8 opens the value prompt only with EnabRxLib. A prompt that was not
    // confirmed keeps the focus here; a confirmed value replaces the text and is selected.
    if (!EnabRxLib || (mods != KfCtrl && mods != (KfCtrl | KfAlt)))
        return {};
    QString value = text();
    if (!RunValuePrompt(m_settings, value, SharedCalculatorMemory))
        return MoveTo(OwnIndex(*this));
    SetText(value);
    selectAll();
    return {};
}

void TRaEdit::RestoreEntryText()
{
    // setText is used rather than SetText, so AutoMaxLen cannot change the limit and the variable
    // gets back exactly the value it held at entry.
    setText(m_entryText);
    if (m_variable)
        m_variable->Store(m_entryStored);
    if (AutoSelect)
        selectAll();
}

void TRaEdit::OrdinaryKey(QKeyEvent* original, const TKeyRecord& key)
{
    // An unchanged key replays the original event. A rewritten key goes as a new event with its
    // keypad flag restored, and its acceptance is copied back.
    if (SameKey(KeyRecordFromEvent(*original), key)) {
        original->setAccepted(true);
        QLineEdit::event(original);
        return;
    }
    const Qt::KeyboardModifiers keypad = key.Keypad ? Qt::KeypadModifier : Qt::NoModifier;
    QKeyEvent changed(QEvent::KeyPress, VirtualKeyToQtKey(key.Key), key.Modifiers | keypad, key.Text);
    QLineEdit::event(&changed);
    original->setAccepted(changed.isAccepted());
}

// ---- typing

void TRaEdit::keyPressEvent(QKeyEvent* e)
{
    // With OnCtecka set, the reader gets the character first and may take it.
    if (OnCtecka && ReaderTakes(ReaderCharacter(*e)))
        return;
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    // Keys that are not printable, and printable characters accepted unchanged, go to the base
    // handling; a false result from TypeCharacter means the character was already dealt with.
    if (IsPrintableKey(*e) && !TypeCharacter(e))
        return;
    QLineEdit::keyPressEvent(e);
}

// False when the character was dealt with (refused, or typed changed).
bool TRaEdit::TypeCharacter(QKeyEvent* e)
{
    QString typed = e->text();
    // AcceptTypedText may refuse the character or change it.
    if (!AcceptTypedText(m_settings, typed))
        return false;
    MakeRoomForCharacter(*this, TypedLength());
    if (typed == e->text())
        return true;
    // A changed character is typed through a copy of the event that keeps its key, modifiers,
    // repeat and count.
    QKeyEvent changed(QEvent::KeyPress, e->key(), e->modifiers(), typed, e->isAutoRepeat(), e->count());
    QLineEdit::keyPressEvent(&changed);
    return false;
}

// ---- paste

void TRaEdit::Paste()
{
    PasteText(QGuiApplication::clipboard()->text());
}

void TRaEdit::PasteText(const QString& pasted)
{
    // A read-only field, or a text that cannot be encoded, takes no part of the paste.
    if (isReadOnly() || RefuseUnencodable(pasted))
        return;
    if (!hasSelectedText()) {
        const int caret = cursorPosition();
        // Without a selection, trailing blanks are trimmed and the text is padded up to the caret,
        // so the paste lands at the caret column. For example, "AB" with the caret at 5 becomes
        // "AB   " before inserting.
        const QString placed = base::TrimRightS(text()).leftJustified(caret, Blank);
        if (placed != text()) {
            setText(placed);
            setCursorPosition(caret);
        }
    }
    insert(LineEndsToBlanks(pasted));
    CleanPastedCharacters();
    // TextEdited runs once after the whole paste has been cleaned.
    TextEdited();
}

void TRaEdit::CleanPastedCharacters()
{
    const QString plain = PlainPastedCharacters(text());
    if (plain != text())
        ReplaceKeepingSelection(*this, plain);
}

// The standard menu's paste item: named in newer Qt, else known by its text.
static QAction* PasteAction(QMenu* menu)
{
    // The caption is compared without the tab-separated shortcut part.
    const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste") || action->text().section(QLatin1Char('\t'), 0, 0) == caption)
            return action;
    return nullptr;
}

QMenu* TRaEdit::CreateContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    if (QAction* paste = PasteAction(menu)) {
        paste->setObjectName(QStringLiteral("edit-paste"));
        // Dropping the action's connections to this field replaces the standard paste with Paste,
        // so pasting from the menu follows the field's rules.
        paste->disconnect(this);
        connect(paste, &QAction::triggered, this, &TRaEdit::Paste);
    }
    return menu;
}

void TRaEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = CreateContextMenu();
    // The menu deletes itself when closed; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TRaEdit::dropEvent(QDropEvent* e)
{
    // Drags from the field itself, read-only fields and drops without text keep the standard
    // handling.
    if (isReadOnly() || e->source() == this || !e->mimeData()->hasText()) {
        QLineEdit::dropEvent(e);
        return;
    }
    deselect();
    // Moving the caret to the drop point lets PasteText pad the text up to that column.
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    PasteText(e->mimeData()->text());
    e->acceptProposedAction();
}

// ---- focus

void TRaEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (m_entered || m_refocusing || ExitCheckRunning())
        return; // back from another window, or the focus set back after a refused exit
    m_entered = true;
    const bool mouse = e->reason() == Qt::MouseFocusReason;
    ApplyDisplayAlignment();
    // Selecting on focus is only for keyboard focus; mouse focus is handled by the first click in
    // mousePressEvent.
    if (AutoSelect && !mouse)
        selectAll();
    if (OnEnter)
        OnEnter(this);
    if (!StrsCombo.isEmpty() && SuggestedValuesTakeover)
        SuggestedValuesTakeover(*this);
    // Selecting backwards from the end selects all with the caret at the start.
    if (SetSelBegin)
        setSelection(int(text().size()), -int(text().size()));
    const QString converted = ApplyInputConversion(text(), TypIConv(), !IsBound());
    if (converted != text()) {
        setText(converted);
        if (AutoSelect)
            selectAll();
    }
    ShowFormInsertMode(this);
    EntryStarts();
    m_firstClick = mouse; // the click that focused the field is still to come
    // This snapshot of text and stored value is what Ctrl+R restores.
    m_entryText = text();
    m_entryStored = m_variable ? m_variable->Load() : QString();
    ShowFocusHelpLine(*this, this); // last: it lets pending events run
}

bool TRaEdit::HandedToSimulCombo() const
{
    const TRComboBox* combo = SimulCombo();
    return combo && combo->ServedEdit() == this;
}

void TRaEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    const Qt::FocusReason reason = e->reason();
    // Focus lost to another window or a popup is ignored, and so is focus loss while the field was
    // not entered or an exit check is running.
    if (!m_entered || ExitCheckRunning() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // The shared combo box checks the text and fires OnExit when it is left.
    const bool handedOver = HandedToSimulCombo();
    if (!MayLeave(handedOver)) {
        // m_refocusing keeps focusInEvent from starting a new entry when the focus is set back.
        QScopedValueRollback refocusing(m_refocusing, true);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_entered = false;
    m_firstClick = true;
    // The exit column is recorded before the caret is moved to 0.
    m_exitCaretColumn = cursorPosition();
    if (TypOConv().testFlag(tocLAlign) || SetSelBegin)
        setCursorPosition(0);
    ApplyDisplayAlignment();
    update();
    // A field handed to the shared combo box skips OnExit here.
    if (OnExit && !handedOver)
        OnExit(this);
}

// ---- mouse

void TRaEdit::mousePressEvent(QMouseEvent* e)
{
    // The click that focused the field puts the caret at 0 and selects all under AutoSelect, and
    // is not passed on to QLineEdit.
    if (m_firstClick && e->button() == Qt::LeftButton) {
        m_firstClick = false;
        setCursorPosition(0);
        if (AutoSelect)
            selectAll();
        e->accept();
        return;
    }
    m_firstClick = false;
    QLineEdit::mousePressEvent(e);
}

void TRaEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Middle-click pastes the system selection where the platform has one, through the same rules
    // as any paste.
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        deselect();
        PasteText(clipboard->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TRaEdit::mouseMoveEvent(QMouseEvent* e)
{
    ShowHoverHelpLine(*this, this);
    QLineEdit::mouseMoveEvent(e);
}

void TRaEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    // DblSim turns a double-click into Enter or F8, sent to the field as a key record.
    if (DblSim == tdsNone) {
        QLineEdit::mouseDoubleClickEvent(e);
        return;
    }
    TKeyRecord key;
    key.Key = DblSim == tdsReturn ? VK_RETURN : VK_F8;
    key.Text = DblSim == tdsReturn ? QStringLiteral("\r") : QString();
    SendKeyRecord(this, key);
    e->accept();
}

void TRaEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Input method text goes through the field's typing rules; what remains goes to the base
    // handling.
    TypeInputMethodText(this, e, [this](QInputMethodEvent* rest) { QLineEdit::inputMethodEvent(rest); });
}

void TRaEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    // The overwrite caret is drawn on top of the standard painting.
    PaintOverwriteCaret(*this, hasFocus(), CaretWidth());
}

void TRaEdit::changeEvent(QEvent* e)
{
    // Clearing the cached caret size makes CaretWidth work it out again for the new font.
    if (e->type() == QEvent::FontChange)
        m_caretWidth = m_caretHeight = 0;
    QLineEdit::changeEvent(e);
}

} // namespace ui
