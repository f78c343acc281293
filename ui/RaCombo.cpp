/*
 * Implements TRComboBox, a combo box that behaves like an entry field. It binds a character
 * variable, converts and checks its text by the field settings, and can require the text to match
 * an item, where an item may be a range. Keys go through the shared entry-key path, and LookAtKey
 * maps each key to a step: move to a target, swallow, or pass on. The style can switch between
 * simple (an edit with its list always shown below), drop-down and list. A simple box turns into a
 * list for F8 or a double click and comes back through a posted F8 when the popup closes. One
 * shared combo box can also stand in for an entry field with suggested values: TakeOverField moves
 * the field's text and handlers into it, and HandBackToField returns them when the focus leaves.
 */
#include "ui/RaCombo.h"

#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaFields.h"
#include "base/RaFormat.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"
#include "ui/RaTyping.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace ui {

namespace {

// There is one shared instance for the whole program. QPointer becomes null if the widget is
// deleted elsewhere.
QPointer<TRComboBox> g_simulCombo;

// The kinds whose items may be ranges.
bool RangeKind(TTypEdit kind)
{
    // For these kinds a dash inside an item is an ordinary character, not a range.
    return kind != teString && kind != teDimerous && kind != teTinyByte;
}

// Dates by day number, times by seconds, other kinds as numbers.
bool CompareValue(const QString& text, TTypEdit kind, long double& value)
{
    // Dates and times always count as comparable. Numbers accept a comma as the point, so "1,5"
    // compares as 1.5.
    if (kind == teDatum) {
        value = base::DateToDayNumber(text.trimmed());
        return true;
    }
    if (kind == teCas) {
        value = base::TimeToSeconds(text.trimmed());
        return true;
    }
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return base::TryTextToFloat(number, value);
}

// Takes tocCheck out of a combo box's conversions for a while.
class TCheckOff
{
public:
    // The constructor clears tocCheck and the destructor restores the saved flags, so the flag
    // comes back on every path out of the scope.
    explicit TCheckOff(TRComboBox& combo) : m_combo(combo), m_saved(combo.TypOConv())
    {
        m_combo.SetTypOConv(m_saved & ~TTypOConv(tocCheck));
    }
    ~TCheckOff() { m_combo.SetTypOConv(m_saved); }
    TCheckOff(const TCheckOff&) = delete;
    TCheckOff& operator=(const TCheckOff&) = delete;

private:
    TRComboBox& m_combo;
    TTypOConv m_saved;
};

// The text box of the edit styles: the block caret of the overwrite mode.
class TComboLineEdit : public QLineEdit
{
public:
    explicit TComboLineEdit(QWidget* parent) : QLineEdit(parent)
    {
        // The overwrite caret is painted by hand, so each caret move needs a repaint while insert
        // mode is off.
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
            if (!InsertMode)
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        int width = 0, height = 0;
        const QWidget* combo = parentWidget();
        // The caret is drawn while either the editor or the combo box holds the focus, because the
        // focus usually sits on the combo box itself.
        PaintOverwriteCaret(*this, hasFocus() || (combo && combo->hasFocus()), ModeCaretWidth(font(), false, width, height));
    }
};

bool IsPanelOrGroupBox(const QWidget* w)
{
    return qobject_cast<const TRCustomPanel*>(w) || qobject_cast<const QGroupBox*>(w);
}

// The shared combo box leaves the field it served: the field takes the text,
// the tab order and its events back, shows again and puts the combo away.
void HandBackToField(TRComboBox& combo)
{
    // The link is cleared first, so a second call finds no field and returns.
    TRaEdit* field = combo.ServedEdit();
    combo.SetServedEdit(nullptr);
    if (!field)
        return;
    field->SetText(combo.Text());
    field->SetTabOrder(combo.TabOrder());
    field->show();
    // The key handlers move back through exchange, which leaves the combo box's copies empty.
    // OnExit was only copied, so here it is just cleared.
    field->OnBeforeExit = std::exchange(combo.OnBeforeExit, {});
    field->OnKeyCatch = std::exchange(combo.OnKeyCatch, {});
    combo.OnExit = {};
    combo.hide();
    // While disabled, the hidden combo box cannot take the focus until it serves the next field.
    combo.setEnabled(false);
}

void CopyFieldSettings(const TRaEdit& field, TRComboBox& combo)
{
    combo.DirEnter = field.DirEnter;
    combo.DirUp = field.DirUp;
    combo.DirDown = field.DirDown;
    combo.DirPgUp = field.DirPgUp;
    combo.DirPgDn = field.DirPgDn;
    combo.DirEsc = field.DirEsc;
    combo.SimulTab = field.SimulTab;
    combo.SmartHorz = field.SmartHorz;
    combo.StopDown = field.StopDown;
    combo.StopUp = field.StopUp;
    combo.SetTypEdit(field.TypEdit());
    combo.SetTypIConv(field.TypIConv());
    combo.SetTypOConv(field.TypOConv());
    combo.SetMaxDec(field.MaxDec());
    combo.SetMaxLength(field.MaxLength());
    // AutoMaxLen is turned off so that setting the field's text cannot change the copied length.
    combo.AutoMaxLen = false;
    combo.setFont(field.font());
}

// An entry field with suggested values is entered: the shared combo box of
// its form takes its place, its events and the focus.
void TakeOverField(TRaEdit& field)
{
    QWidget* form = field.window();
    // The shared combo box belongs to one window. Entering a field in another window discards it
    // and builds a new one.
    if (g_simulCombo && g_simulCombo->window() != form) {
        g_simulCombo->hide();
        g_simulCombo->deleteLater();
        g_simulCombo = nullptr;
    }
    if (!g_simulCombo)
        g_simulCombo = new TRComboBox(field.parentWidget(), QStringLiteral("SimulCombo"));
    TRComboBox& combo = *g_simulCombo;
    if (combo.parentWidget() != field.parentWidget())
        combo.setParent(field.parentWidget());
    combo.setGeometry(field.geometry());
    combo.SetTabOrder(field.TabOrder());
    CopyFieldSettings(field, combo);
    combo.SetStyle(csSimple);
    QStringList items = field.StrsCombo;
    // A sorted copy fills the list; the field's own StrsCombo keeps its order.
    if (field.SortStrsCombo)
        items.sort();
    combo.clear();
    combo.addItems(items);
    combo.SetText(field.Text());
    combo.SetServedEdit(&field);
    // The handlers are moved, not copied, so the hidden field cannot run them as well. OnExit is
    // only copied and is cleared again on hand-back.
    combo.OnBeforeExit = std::exchange(field.OnBeforeExit, {});
    combo.OnKeyCatch = std::exchange(field.OnKeyCatch, {});
    combo.OnExit = field.OnExit;
    combo.show();
    combo.setEnabled(true);
    // The combo box takes the focus before the field is hidden.
    combo.SetFocus();
    field.hide();
}

} // namespace

// ---- allowed values

QString ConvertAllowedValue(const QString& value, const TFieldSettings& settings, bool unbound)
{
    // Items go through the same input and then output conversion as the field text, so both sides
    // compare in the same form.
    return ConvertOutputText(ApplyInputConversion(value, settings.TypIConv, unbound), settings);
}

bool AllowedValueMatches(const QString& item, const QString& convertedText, const TFieldSettings& settings,
                         bool unbound)
{
    QString value = item;
    base::TrimLeadingBlanks(value);
    // A leading minus is the low bound's sign, not the range's dash.
    const qsizetype dash = value.indexOf(QLatin1Char('-'), value.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (dash <= 0 || !RangeKind(settings.TypEdit))
        return ConvertAllowedValue(item, settings, unbound) == convertedText;
    const QString low = ConvertAllowedValue(value.left(dash).trimmed(), settings, unbound);
    const QString high = ConvertAllowedValue(value.mid(dash + 1).trimmed(), settings, unbound);
    long double lowValue = 0, highValue = 0, textValue = 0;
    // If either bound or the text is not a number, the item does not match.
    if (!CompareValue(low, settings.TypEdit, lowValue) || !CompareValue(high, settings.TypEdit, highValue)
        || !CompareValue(convertedText, settings.TypEdit, textValue))
        return false;
    // The bounds are inclusive: "1-10" accepts both 1 and 10.
    return lowValue <= textValue && textValue <= highValue;
}

int DropDownWidth(const QFontMetrics& metrics, const QStringList& items, int dropDownCount, int comboWidth)
{
    int widest = 0;
    for (const QString& item : items)
        widest = qMax(widest, metrics.horizontalAdvance(item));
    // The width is the widest item plus 8, plus 15 when there are more items than visible rows.
    // For example, widest 100, 10 items and 8 rows give 123. The result is never narrower than the
    // combo box.
    int width = widest + 8;
    if (items.size() > dropDownCount)
        width += 15; // the list's scroll bar
    return qMax(width, comboWidth);
}

QRect PlaceDropDown(QRect list, int width, int screenRight)
{
    list.setWidth(width);
    // A list that overhangs the screen is moved left, and its width stays the same.
    if (list.right() > screenRight)
        list.moveRight(screenRight);
    return list;
}

// ---- the combo box

TRComboBox::TRComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent), TFocusControl(this, TControlKind::ComboBox)
{
    if (!name.isEmpty())
        setObjectName(name);
    // NoInsert keeps Enter from adding the typed text as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setMouseTracking(true);
    setEditable(true);
    SetupEditor();
}

TRComboBox::~TRComboBox() = default;

void TRComboBox::SetupEditor()
{
    // The list styles have no editor to set up.
    if (!lineEdit())
        return;
    // The editor is replaced only when it is not already a TComboLineEdit, so repeated calls after
    // style switches do not replace it again.
    if (!dynamic_cast<TComboLineEdit*>(lineEdit()))
        setLineEdit(new TComboLineEdit(this));
    QLineEdit* editor = lineEdit();
    setCompleter(nullptr);
    // With no length set, the editor gets 32767, which is QLineEdit's own default limit.
    editor->setMaxLength(MaxLength() > 0 ? TypedLength() : 32767);
    editor->setMouseTracking(true);
    editor->installEventFilter(this);
    // textEdited fires only for user edits, not for setText.
    connect(editor, &QLineEdit::textEdited, this, [this] { TextEdited(); });
}

// ---- text and settings

QString TRComboBox::Text() const
{
    return lineEdit() ? lineEdit()->text() : currentText();
}

void TRComboBox::SetText(const QString& value)
{
    // The first text sets the length when none is set, for example "ABC" gives 3. Loading from the
    // variable does not do this.
    if (!m_loading && MaxLength() == 0 && AutoMaxLen)
        SetMaxLength(int(value.size()));
    ApplyText(value, true);
}

void TRComboBox::ApplyText(const QString& value, bool store)
{
    // The text is first cut to the typed length, then expanded by kind and conversion; a bound
    // character field passes its width.
    QString text = MaxLength() > 0 ? value.left(TypedLength()) : value;
    const int boundWidth = m_variable && m_variable->IsCharField() ? m_variable->Width() : 0;
    text = ExpandFieldText(text, TypEdit(), TypOConv(), boundWidth);
    if (lineEdit()) {
        // setText is skipped for an unchanged text, so the caret and selection stay where they
        // are.
        if (text != lineEdit()->text())
            lineEdit()->setText(text);
    } else if (AutoItemIndex) {
        // A list shows only its items; a converted text may carry fill blanks.
        const int index = IndexOfText(text);
        // Without an editor only an item can be shown. If no item matches exactly, the text with
        // its right blanks trimmed is tried.
        setCurrentIndex(index >= 0 ? index : IndexOfText(base::TrimRightS(text)));
    }
    if (store)
        StoreToVariable();
}

void TRComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index);
    // The text is rewritten only when the chosen item is longer than the length limit and an
    // editor exists. It is then cut by ApplyText and stored.
    if (index < 0 || MaxLength() <= 0 || itemText(index).size() <= MaxLength() || !lineEdit())
        return;
    ApplyText(itemText(index), true);
    if (hasFocus())
        lineEdit()->selectAll();
}

void TRComboBox::SetTypEdit(TTypEdit kind)
{
    m_settings.TypEdit = kind;
    ApplyKindDefaults(m_settings, AutoMaxLen);
    // For strings the item check is switched on, so the text must match one of the items.
    if (kind == teString)
        m_settings.TypOConv |= tocCheck; // checked against the items only
    SetMaxLength(m_settings.MaxLength);
}

void TRComboBox::SetMaxLength(int value)
{
    m_settings.MaxLength = value;
    if (lineEdit())
        lineEdit()->setMaxLength(value > 0 ? TypedLength() : 32767);
}

void TRComboBox::SetCharCase(TEditCharCase value)
{
    m_charCase = value;
}

QString TRComboBox::CasedText(const QString& text) const
{
    switch (m_charCase) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    case ecNormal: break;
    }
    return text;
}

void TRComboBox::ApplyCharCase()
{
    QLineEdit* editor = lineEdit();
    if (!editor || m_charCase == ecNormal)
        return;
    // Used after a paste; the case is applied while the selection is kept.
    const QString cased = CasedText(editor->text());
    if (cased != editor->text())
        ReplaceKeepingSelection(*editor, cased);
}

void TRComboBox::SetOnIniData(TOnIniDataEvent handler)
{
    m_onIniData = std::move(handler);
    // The handler runs as soon as it is set, so the binding it returns takes effect at once.
    DoIniData();
}

// ---- items and values

int TRComboBox::FindItemPrefix(const QString& text) const
{
    // An empty text matches nothing and gives -1, which setCurrentIndex treats as no item.
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i).startsWith(text))
            return i;
    return -1;
}

int TRComboBox::IndexOfText(const QString& text) const
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text)
            return i;
    return -1;
}

void TRComboBox::SyncItemIndex()
{
    const QString text = Text();
    const int index = IndexOfText(text);
    setCurrentIndex(index);
    if (lineEdit()) {
        // Selecting no item would empty the text: it stays as it was.
        lineEdit()->setText(text);
        // Restoring the text selects it, and deselect clears that selection.
        lineEdit()->deselect();
    }
}

QString TRComboBox::GetConvertedText() const
{
    return ConvertOutputText(Text(), m_settings);
}

bool TRComboBox::CheckValue(bool quiet)
{
    // When CallOutCheck reports true, the text is accepted without the built-in checks.
    if (CallOutCheck(this, OnOutCheck))
        return true;
    if (!ValidateFieldText(Text(), m_settings, !quiet))
        return false;
    // Items are checked only with tocCheck set, a length limit and at least one item; otherwise a
    // valid text passes.
    if (!TypOConv().testFlag(tocCheck) || MaxLength() == 0 || count() == 0)
        return true;
    const QString converted = GetConvertedText();
    for (int i = 0; i < count(); ++i)
        if (AllowedValueMatches(itemText(i), converted, m_settings, !IsBound()))
            return true;
    if (!quiet) {
        base::ErrorBox(QStringLiteral("Hodnota není v oblasti povolených hodnot"), QString(), false);
        // The posted F8 opens the list so that an allowed value can be picked.
        PostKey(this, VK_F8); // opens the list
    }
    return false;
}

// ---- binding

void TRComboBox::BindVariable(char* field, int width)
{
    // A null address or a width of zero or less unbinds the combo box.
    BindVariable(field && width > 0 ? BindCharField(field, width) : nullptr);
}

void TRComboBox::BindVariable(QByteArray& buffer, int offset, int width)
{
    BindVariable(BindByteRange(buffer, offset, width));
}

void TRComboBox::BindChars(char* field, int highestIndex)
{
    // A highest index of 9 binds 10 characters.
    BindVariable(field, highestIndex + 1);
}

void TRComboBox::BindVariable(std::unique_ptr<TBoundVariable> variable)
{
    m_variable = std::move(variable);
    if (m_variable && m_variable->Width() <= 0)
        m_variable.reset();
    if (!m_variable)
        return;
    // The length follows the bound width for this kind. m_entryText keeps the loaded text for
    // Ctrl+R.
    SetMaxLength(BoundTextWidth(TypEdit(), m_variable->Width()));
    LoadFromVariable();
    m_entryText = Text();
}

void TRComboBox::LoadFromVariable()
{
    if (!m_variable)
        return;
    // While m_loading is set, StoreToVariable and the automatic length in SetText are skipped. The
    // rollback restores the flag on leaving the scope.
    QScopedValueRollback loading(m_loading, true);
    ApplyText(m_variable->Load(), false);
    if (ShowsLoadedConverted(TypEdit(), m_variable->IsCharField()))
        ApplyText(GetConvertedText(), false);
}

void TRComboBox::StoreToVariable()
{
    if (!m_variable || m_loading)
        return;
    const QString text = Text();
    // A character field stores the compacted form of the text at its width.
    m_variable->Store(m_variable->IsCharField() ? CompactFieldText(text, TypEdit(), m_variable->Width()) : text);
}

// ---- events

void TRComboBox::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    skipk = false;
    // While a list is returning to the simple style, OnKeyCatch is not called.
    if (OnKeyCatch && !m_listReturn)
        OnKeyCatch(this, key, skipk);
}

// Only a text the check accepted reaches the variable, as in the entry field.
void TRComboBox::DoBeforeExit(TKeyRecord& key, bool& noExit)
{
    // The text is converted and stored only after CheckValue accepts it.
    m_exitText = Text();
    RunExitCheck(
        this, key, noExit, [this] { return CheckValue(false); }, [this] { ApplyText(GetConvertedText(), true); });
}

void TRComboBox::DoIniData()
{
    char* field = nullptr;
    int width = 0;
    if (m_onIniData)
        m_onIniData(this, field, width);
    // A handler that leaves the address null unbinds the combo box.
    BindVariable(field, width);
}

void TRComboBox::DoCtecka()
{
    if (OnCtecka)
        OnCtecka(this, m_reader.Code());
}

void TRComboBox::SetFocus()
{
    TryFocusControl(window(), this);
}

// ---- keys

bool TRComboBox::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == QEvent::KeyPress) {
        // Every key press is accepted and goes through HandleEntryKey, so QComboBox never sees the
        // raw key.
        e->accept();
        HandleEntryKey(static_cast<QKeyEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::InputMethod) {
        // Input-method text is typed through the same path; what remains goes on to QComboBox.
        TypeInputMethodText(this, static_cast<QInputMethodEvent*>(e),
                            [this](QInputMethodEvent* rest) { QComboBox::event(rest); });
        return true;
    }
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(*this, this);
    return QComboBox::event(e);
}

void TRComboBox::KeyArrives(const TKeyRecord& key)
{
    Q_UNUSED(key);
    ShowKeyHelpLine(*this, this);
}

void TRComboBox::FinishMove(QKeyEvent* original, const TKeyRecord& key, int target)
{
    Q_UNUSED(original);
    Q_UNUSED(key);
    FocusTargetOf(target);
}

TRComboBox::TKeyStep TRComboBox::FieldStep(const QString& list, TFieldStep step) const
{
    return {TAct::Move, DirTargetOr(*this, list, step)};
}

TRComboBox::TKeyStep TRComboBox::LookAtKey(TKeyRecord& key)
{
    const int mods = key.Flags();
    // Up and Down move inside the list only when there are items and the style is not simple.
    const bool listMoves = count() > 0 && m_style != csSimple;
    switch (key.Key) {
    case VK_RETURN: return EnterKey();
    case VK_ESCAPE: return EscKey();
    case VK_NEXT: return {TAct::Move, ParentDirTargetOr(*this, VK_NEXT, TFieldStep::Last)};
    case VK_PRIOR: return {TAct::Move, ParentDirTargetOr(*this, VK_PRIOR, TFieldStep::First)};
    case VK_END: return EndKey(key);
    case VK_LEFT:
    case VK_RIGHT: return SideKey(key);
    case VK_TAB: {
        // Without SmartHorz, Tab is passed on for default handling.
        if (!SmartHorz)
            return {};
        const THorizontalTargets row = FindHorizontalNeighbours(*this);
        return {TAct::Move, mods & KfShift ? row.Left : row.Right};
    }
    case VK_UP:
        // Up stays in the list except at its first item, where it moves to the previous field.
        // Down stays in the list whenever the list moves.
        if (listMoves && currentIndex() > 0)
            return {};
        return FieldStep(DirUp, StopUp ? TFieldStep::Stay : TFieldStep::Previous);
    case VK_DOWN:
        if (listMoves)
            return {};
        return FieldStep(DirDown, StopDown ? TFieldStep::Stay : TFieldStep::Next);
    case VK_INSERT:
        // Insert toggles the mode only without modifiers and only in the edit styles.
        if (mods == 0 && IsEditStyle()) {
            ToggleInsertMode();
            ShowFormInsertMode(this);
        }
        return {};
    case 'R':
        if (!(mods & KfCtrl) || !IsEditStyle())
            return {};
        // Ctrl+R restores the text the entry started with. The selection then covers all of it
        // with the caret at the start, and the focus stays here.
        ApplyText(m_entryText, true);
        lineEdit()->setSelection(int(Text().size()), -int(Text().size()));
        return {TAct::Move, OwnIndex(*this)};
    case VK_F8: return F8Key(key);
    default: return {};
    }
}

TRComboBox::TKeyStep TRComboBox::EnterKey()
{
    // Enter on a blank text opens the list in the styles that have a popup.
    if (Text().trimmed().isEmpty() && m_style != csSimple) {
        showPopup();
        return {TAct::Swallow};
    }
    return FieldStep(DirEnter, StopDown ? TFieldStep::Stay : TFieldStep::Next);
}

TRComboBox::TKeyStep TRComboBox::EscKey()
{
    // Esc first selects the first item that contains TextEsc. If no item contains it, the key is
    // passed on. If that item is already current, Esc moves on as usual.
    if (!TextEsc.trimmed().isEmpty()) {
        int found = -1;
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemText(i).contains(TextEsc))
                found = i;
        if (found < 0)
            return {};
        if (found != currentIndex()) {
            SetItemIndex(found);
            return {TAct::Swallow};
        }
    }
    return {TAct::Move, ParentDirTargetOr(*this, VK_ESCAPE, TFieldStep::Last)};
}

TRComboBox::TKeyStep TRComboBox::SideKey(TKeyRecord& key)
{
    const bool left = key.Key == VK_LEFT;
    // In the list styles, Left and Right open the list.
    if (IsListStyle()) {
        showPopup();
        return {TAct::Swallow};
    }
    const int caret = CaretPosition();
    // Inside the text, or with a modifier, the key just moves the caret. Only at an edge does it
    // leave the field.
    if (key.Flags() != 0 || (left ? caret > 0 : caret < Text().size()))
        return {};
    // For example, Right with the caret at the end becomes Tab and is looked at again; without
    // SmartHorz it becomes Down.
    if (SmartHorz) {
        key.Key = VK_TAB;
        key.Modifiers = left ? Qt::ShiftModifier : Qt::NoModifier;
    } else {
        key.Key = left ? VK_UP : VK_DOWN;
    }
    return LookAtKey(key);
}

TRComboBox::TKeyStep TRComboBox::EndKey(const TKeyRecord& key)
{
    QLineEdit* editor = lineEdit();
    // End that stops at the end of the text keeps the focus here.
    if (!editor || !StopAtTextEnd(*editor, key))
        return {};
    return {TAct::Move, OwnIndex(*this)};
}

TRComboBox::TKeyStep TRComboBox::F8Key(TKeyRecord& key)
{
    const int mods = key.Flags();
    // The F8 posted by hidePopup ends here and brings back the simple style.
    if (m_listReturn && IsListStyle()) {
        ReturnFromListMode();
        return {TAct::Swallow};
    }
    if (mods == 0 && ShowListMode()) {
        showPopup();
        return {TAct::Swallow};
    }
    const TTypEdit kind = TypEdit();
    if (mods == 0 && (kind == teDatum || kind == teCas)) {
        // Today's date or the time, and the focus stays.
        SetText(kind == teDatum ? base::TodayText() : base::NowTimeText());
        // Date and time fields get today's date or the current time from a plain F8.
        return {TAct::Swallow};
    }
    // Ctrl+F8 and Ctrl+Alt+F8 open the value prompt, but only when EnabRxLib is set. A cancelled
    // prompt keeps the focus here.
    if (!EnabRxLib || (mods != KfCtrl && mods != (KfCtrl | KfAlt)))
        return {};
    QString value = Text();
    if (!RunValuePrompt(m_settings, value, SharedCalculatorMemory))
        return {TAct::Move, OwnIndex(*this)};
    SetText(value);
    if (lineEdit())
        lineEdit()->selectAll();
    return {};
}

int TRComboBox::CaretPosition() const
{
    return lineEdit() ? lineEdit()->cursorPosition() : 0;
}

void TRComboBox::OrdinaryKey(QKeyEvent* original, const TKeyRecord& key)
{
    const Qt::KeyboardModifiers keypad = key.Keypad ? Qt::KeypadModifier : Qt::NoModifier;
    QKeyEvent changed(QEvent::KeyPress, VirtualKeyToQtKey(key.Key), key.Modifiers | keypad, key.Text);
    // When key catching changed the key, a rebuilt event is used in place of the original.
    QKeyEvent* e = SameKey(KeyRecordFromEvent(*original), key) ? original : &changed;
    // A reader that takes the character ends the key here.
    if (OnCtecka && ReaderTakes(ReaderCharacter(*e)))
        return;
    if (lineEdit() && IsPrintableKey(*e)) {
        QString typed = e->text();
        // OnKeyPress may change the typed text; an empty result drops the key.
        if (OnKeyPress) {
            OnKeyPress(this, typed);
            if (typed.isEmpty())
                return;
        }
        if (!AcceptTypedText(m_settings, typed))
            return;
        typed = CasedText(typed);
        // Room is made at the typed length before the cased character goes in.
        MakeRoomForCharacter(*lineEdit(), TypedLength());
        QKeyEvent cased(QEvent::KeyPress, e->key(), e->modifiers(), typed, e->isAutoRepeat(), e->count());
        QComboBox::event(&cased);
        return;
    }
    const bool paste = e->matches(QKeySequence::Paste);
    QComboBox::event(e);
    original->setAccepted(true);
    if (paste && IsEditStyle())
        ApplyCharCase();
}

void TRComboBox::FocusTargetOf(int target)
{
    if (target == OwnIndex(*this)) {
        SetFocus();
        return;
    }
    const TFocusControl* to = Registry() ? Registry()->At(target) : nullptr;
    auto* panel = to ? qobject_cast<TRCustomPanel*>(to->Widget()->parentWidget()) : nullptr;
    // When the shared combo box moves to a combo box on a panel, it gives up the focus first,
    // which runs the hand-back in focusOutEvent. The panel focuses the target afterwards.
    if (m_served && panel && qobject_cast<TRComboBox*>(to->Widget())) {
        // The shared combo box hands back first; the panel focuses the target after.
        clearFocus();
        panel->FocusAfterPending(to->Widget());
        return;
    }
    FocusComponent(*this, target);
}

// ---- styles and the list

void TRComboBox::SetStyle(TComboBoxStyle style)
{
    // The first style ever set is remembered; hidePopup uses it to know that the box must turn
    // back into a simple one.
    if (!m_initialStyleRecorded) {
        m_initialStyle = style;
        m_initialStyleRecorded = true;
    }
    if (style == m_style)
        return;
    const QString text = Text();
    // The matching item index is kept across the switch. When no item matches, the text is
    // restored into the editor.
    const int keep = IndexOfText(text);
    // The simple height is saved before leaving the simple style, so it can be restored later.
    if (m_style == csSimple)
        m_simpleHeight = height();
    const bool wasSimple = m_style == csSimple;
    m_style = style;
    const bool editable = style == csSimple || style == csDropDown;
    // Changing editability creates or removes the editor, so SetupEditor runs again.
    if (editable != isEditable()) {
        setEditable(editable);
        SetupEditor();
    }
    if (style == csSimple) {
        if (!m_simpleList) {
            m_simpleList = new QListView(this);
            m_simpleList->setObjectName(QStringLiteral("SimpleList"));
            m_simpleList->setFocusPolicy(Qt::NoFocus);
            // The list shares the combo box's model, so it shows the same items without a copy.
            m_simpleList->setModel(model());
            m_simpleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
            connect(m_simpleList, &QListView::clicked, this, [this](const QModelIndex& index) {
                SetItemIndex(index.row());
                SetFocus();
            });
            connect(this, &QComboBox::currentIndexChanged, m_simpleList,
                    [this](int index) { m_simpleList->setCurrentIndex(model()->index(index, 0)); });
        }
        m_simpleList->show();
        // The saved simple height is used, or the size hint when none was saved.
        resize(width(), m_simpleHeight > 0 ? m_simpleHeight : sizeHint().height());
    } else if (m_simpleList) {
        m_simpleList->hide();
        if (wasSimple)
            resize(width(), EditHeight());
    }
    setCurrentIndex(keep);
    if (lineEdit() && keep < 0)
        lineEdit()->setText(text);
    PlaceSimpleList();
    updateGeometry();
    update();
}

bool TRComboBox::ShowListMode()
{
    // During the switch, m_switching keeps the focus events from counting as leaving or entering,
    // and the item check is off.
    QScopedValueRollback switching(m_switching, true);
    TCheckOff checkOff(*this);
    if (m_style != csSimple)
        return true;
    // A simple box with no items, or one not inside a panel or group box, does not turn into a
    // list.
    if (count() == 0 || !IsPanelOrGroupBox(parentWidget()))
        return false;
    SetStyle(csDropDownList);
    SetFocus();
    return true;
}

void TRComboBox::ReturnFromListMode()
{
    {
        QScopedValueRollback switching(m_switching, true);
        TCheckOff checkOff(*this);
        const QString chosen = currentText();
        SetStyle(csSimple);
        lineEdit()->setText(chosen);
        StoreToVariable();
        SetFocus();
        // selectAll runs after the scope, when m_switching and the item check are back.
        m_listReturn = false;
    }
    lineEdit()->selectAll();
}

int TRComboBox::EditHeight() const
{
    QStyleOptionComboBox option;
    QComboBox::initStyleOption(&option);
    // The edit part is sized for a line of at least 14 pixels plus 2.
    const QSize contents(0, qMax(fontMetrics().height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).height();
}

void TRComboBox::initStyleOption(QStyleOptionComboBox* option) const
{
    QComboBox::initStyleOption(option);
    if (m_style != csSimple)
        return;
    // The simple style paints an edit box; its list lies below.
    option->rect.setHeight(EditHeight());
    // The simple style draws no arrow.
    option->subControls &= ~QStyle::SC_ComboBoxArrow;
}

QSize TRComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    if (m_style == csSimple)
        size.setHeight(EditHeight() + maxVisibleItems() * (fontMetrics().height() + 2) + 4);
    return size;
}

QSize TRComboBox::minimumSizeHint() const
{
    QSize size = QComboBox::minimumSizeHint();
    if (m_style == csSimple)
        size.setHeight(EditHeight() + fontMetrics().height() + 6);
    return size;
}

void TRComboBox::resizeEvent(QResizeEvent* e)
{
    QComboBox::resizeEvent(e);
    PlaceSimpleList();
}

void TRComboBox::PlaceSimpleList()
{
    if (m_style != csSimple || !m_simpleList)
        return;
    const int top = EditHeight();
    // The list fills the space below the edit part; its height is never negative.
    m_simpleList->setGeometry(0, top, width(), qMax(0, height() - top));
}

void TRComboBox::showPopup()
{
    // A simple box shows its list all the time, so it has no popup to open.
    if (m_style == csSimple)
        return; // its list is always shown
    QComboBox::showPopup();
    // The event filter is installed on the popup view only once.
    if (!m_listTakenOver) {
        view()->installEventFilter(this);
        m_listTakenOver = true;
    }
    if (AutoDropSize)
        AdjustDropDown();
}

void TRComboBox::AdjustDropDown()
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    const int width = DropDownWidth(QFontMetrics(font()), items, maxVisibleItems(), this->width());
    QWidget* popup = view()->window();
    // If the view is not in a window of its own, there is no separate popup to resize.
    if (!popup || popup == window())
        return;
    const QScreen* screen = this->screen();
    const int screenRight = screen ? screen->availableGeometry().right() : popup->geometry().right();
    popup->setGeometry(PlaceDropDown(popup->geometry(), width, screenRight));
}

void TRComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A simple-style combo box that became a list for a while comes back.
    if (m_initialStyle == csSimple && m_style != csSimple && !m_listReturn) {
        // The posted F8 reaches F8Key, which sees m_listReturn in the list style and calls
        // ReturnFromListMode.
        m_listReturn = true;
        PostKey(this, VK_F8);
    }
}

bool TRComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == view() && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F8) {
        // Closing the list here also runs the come-back step in hidePopup.
        hidePopup(); // F8 in the open list acts as F4
        return true;
    }
    if (lineEdit() && watched == lineEdit()) {
        if (e->type() == QEvent::MouseMove)
            ShowHoverHelpLine(*this, this);
        if (e->type() == QEvent::MouseButtonDblClick) {
            // A double click opens the list only where ShowListMode allows it.
            if (ShowListMode())
                showPopup();
            if (OnDblClick)
                OnDblClick(this);
        }
    }
    return QComboBox::eventFilter(watched, e);
}

// ---- entering and leaving

void TRComboBox::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    // Only a real entry runs OnEnter and the setup below. Focus that comes back after a refused
    // exit, a style switch, a list return, a running exit check or a closing popup does not count.
    if (m_entered || m_refocusing || m_switching || m_listReturn || ExitCheckRunning()
        || e->reason() == Qt::PopupFocusReason)
        return;
    m_entered = true;
    if (OnEnter)
        OnEnter(this);
    if (QLineEdit* editor = lineEdit()) {
        // The input conversion is applied on entry. With SetSelBegin the whole text is selected
        // and the caret sits at the start.
        const QString converted = ApplyInputConversion(editor->text(), TypIConv(), !IsBound());
        if (converted != editor->text())
            editor->setText(converted);
        if (SetSelBegin)
            editor->setSelection(int(converted.size()), -int(converted.size()));
    }
    ShowFormInsertMode(this);
    EntryStarts();
    m_entryText = Text();
    ShowFocusHelpLine(*this, this);
}

// The focus went into the combo box's own list, not away from it.
bool TRComboBox::FocusStaysWithin() const
{
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* popup = view()->window();
    // Focus that has gone into the popup's own window still counts as being inside the combo box.
    return focus && popup != window() && (focus == popup || popup->isAncestorOf(focus));
}

void TRComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    const Qt::FocusReason reason = e->reason();
    if (!m_entered || m_switching || m_listReturn || ExitCheckRunning() || reason == Qt::ActiveWindowFocusReason
        || reason == Qt::PopupFocusReason || FocusStaysWithin())
        return;
    // When leaving is refused, the focus is taken back under m_refocusing, so focusInEvent does
    // not treat it as a new entry.
    if (!MayLeave(false)) {
        QScopedValueRollback refocusing(m_refocusing, true);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_entered = false;
    if (lineEdit() && (TypOConv().testFlag(tocLAlign) || SetSelBegin))
        lineEdit()->setCursorPosition(0);
    if (OnExit)
        OnExit(this);
    // A shared combo box returns its text and handlers to its field once the exit has been
    // allowed.
    if (m_served)
        HandBackToField(*this);
}

// ---- the shared combo box

TRComboBox* SimulCombo()
{
    return g_simulCombo;
}

void InstallSuggestedValuesCombo()
{
    // From now on, entering a field with suggested values hands it to the shared combo box.
    SuggestedValuesTakeover = TakeOverField;
}

} // namespace ui
