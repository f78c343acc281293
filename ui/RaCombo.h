// The typed entry field with a list: the field kinds, conversions, binding
// and keys of the entry field, plus the check against the allowed values of
// its items (single values or ranges), the simple style with its list always
// shown (which turns into a drop-down list on demand and back), the
// drop-down list widened to its longest item, the Esc text and case
// conversion. It is also the shared combo box "SimulCombo" through which an
// entry field with suggested values is edited.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaFieldKind.h"
#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QFontMetrics;
class QListView;

namespace ui {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// ---- the allowed values of the items

// An item is a single value or, for the number, date and time kinds, a
// range "low-high" (a leading minus belongs to the low bound: "-5--1").
// The converted text matches a range when low <= value <= high, comparing
// dates by day number, times by seconds and other kinds as numbers; a
// single value must equal the converted text.
bool AllowedValueMatches(const QString& item, const QString& convertedText, const TFieldSettings& settings,
                         bool unbound);
// The item as the field's text is converted: input, then output conversion.
QString ConvertAllowedValue(const QString& value, const TFieldSettings& settings, bool unbound);

// The width of a drop-down list: the widest item + 8 pixels, 15 more for a
// scroll bar when there are more items than the list shows, at least the
// combo box's own width.
int DropDownWidth(const QFontMetrics& metrics, const QStringList& items, int dropDownCount, int comboWidth);
// The list's place at that width, moved left to end at the screen's right edge.
QRect PlaceDropDown(QRect list, int width, int screenRight);

// A typed character before the combo box takes it: an emptied text swallows it.
using TKeyPressEvent = std::function<void(QObject* sender, QString& text)>;

class TRComboBox : public QComboBox, public TFocusControl, public THelpControl, public TEntryKeys
{
    Q_OBJECT

public:
    explicit TRComboBox(QWidget* parent = nullptr, const QString& name = QString());
    ~TRComboBox() override;

    bool AutoMaxLen = true;
    bool AutoDropSize = true;
    bool AutoItemIndex = false;
    QString TextEsc;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;
    bool SmartHorz = true;
    bool StopDown = false;
    bool StopUp = false;
    bool EnabRxLib = true;
    bool SetSelBegin = false;

    TKeyCatchEvent OnKeyCatch;
    TKeyPressEvent OnKeyPress;
    TOnOutCheck OnOutCheck;
    TEditNotify OnEnter;
    TEditNotify OnExit;
    TEditNotify OnDblClick;
    void SetOnIniData(TOnIniDataEvent handler);

    // ---- the text and the field settings

    QString Text() const;
    // Cuts to MaxLength, expands stored forms, writes the variable; a list
    // style can only show an item: the item equal to the text is selected.
    void SetText(const QString& value);
    int ItemIndex() const { return currentIndex(); }
    // Selects the item; a text longer than MaxLength is set again, cut.
    void SetItemIndex(int index);

    TTypEdit TypEdit() const { return m_settings.TypEdit; }
    // The kind's defaults; free text is also checked against the items.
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
    void SetSimulDate(const QString& value) { SetSimulatedDateText(m_settings.SimulDate, value); }
    const TFieldSettings& Settings() const { return m_settings; }

    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase value);

    // ---- styles

    TComboBoxStyle Style() const { return m_style; }
    // Keeps the item equal to the text selected across the change.
    void SetStyle(TComboBoxStyle style);
    TComboBoxStyle InitialStyle() const { return m_initialStyle; }
    // The list of the simple style, shown under the text.
    QListView* SimpleList() const { return m_simpleList; }
    // A simple-style combo box with items in a panel or a group box turns
    // into a drop-down list; true when the caller should drop it down.
    bool ShowListMode();
    bool ListReturnPending() const { return m_listReturn; }

    // ---- items

    // The first item at least as long as the text that begins with it.
    int FindItemPrefix(const QString& text) const;
    // The first item equal to the text; -1 when none or the text is empty.
    int IndexOfText(const QString& text) const;
    // Selects the item equal to the text (or none), the text unselected.
    void SyncItemIndex();

    // ---- values

    QString GetConvertedText() const;
    // The field's validation, then the allowed values of the items; unless
    // quiet a refusal is reported and the list opens.
    bool CheckValue(bool quiet);

    void BindVariable(char* field, int width);
    void BindVariable(QByteArray& buffer, int offset, int width);
    void BindChars(char* field, int highestIndex);
    void BindVariable(std::unique_ptr<TBoundVariable> variable);
    bool IsBound() const { return m_variable != nullptr; }
    void LoadFromVariable();
    void StoreToVariable();

    QString EntryText() const { return m_entryText; }
    QString ExitText() const { return m_exitText; }

    // The entry field this combo box serves as the shared "SimulCombo".
    TRaEdit* ServedEdit() const { return m_served; }
    void SetServedEdit(TRaEdit* edit) { m_served = edit; }

    void DoKeyCatch(TKeyRecord& key, bool& skipk) override;
    void DoBeforeExit(TKeyRecord& key, bool& noExit) override;
    virtual void DoIniData();
    void DoCtecka() override;

    // Takes the focus when it can; a failure is ignored.
    void SetFocus();

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height of the text box alone.
    int EditHeight() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void initStyleOption(QStyleOptionComboBox* option) const override;

    TKeyStep LookAtKey(TKeyRecord& key) override;
    void OrdinaryKey(QKeyEvent* original, const TKeyRecord& key) override;
    void FinishMove(QKeyEvent* original, const TKeyRecord& key, int target) override;
    void KeepFocus() override { SetFocus(); }
    int OwnTarget() const override { return OwnIndex(*this); }
    void KeyArrives(const TKeyRecord& key) override;

private:
    TKeyStep EnterKey();
    TKeyStep EscKey();
    TKeyStep SideKey(TKeyRecord& key);
    TKeyStep EndKey(const TKeyRecord& key);
    TKeyStep F8Key(TKeyRecord& key);
    TKeyStep FieldStep(const QString& list, TFieldStep step) const;
    void FocusTargetOf(int target);
    // Back from the temporary drop-down list to the simple style.
    void ReturnFromListMode();

    bool IsListStyle() const { return m_style == csDropDownList || m_style == csOwnerDrawFixed; }
    bool IsEditStyle() const { return m_style == csSimple || m_style == csDropDown; }
    int CaretPosition() const;
    void ApplyText(const QString& value, bool store);
    void ApplyCharCase();
    QString CasedText(const QString& text) const;
    void SetupEditor();
    void PlaceSimpleList();
    void AdjustDropDown();
    bool FocusStaysWithin() const;

    TFieldSettings m_settings;
    TEditCharCase m_charCase = ecNormal;
    TComboBoxStyle m_style = csDropDown;
    TComboBoxStyle m_initialStyle = csDropDown;
    bool m_initialStyleRecorded = false;
    QListView* m_simpleList = nullptr;
    int m_simpleHeight = 0;
    bool m_switching = false;
    bool m_listReturn = false;
    bool m_listTakenOver = false;

    TOnIniDataEvent m_onIniData;
    std::unique_ptr<TBoundVariable> m_variable;
    QString m_entryText;
    QString m_exitText;
    bool m_loading = false;
    bool m_entered = false;
    bool m_refocusing = false;
    QPointer<TRaEdit> m_served;
};

// The shared combo box of the entry fields with suggested values: created on
// the active form (or re-created for another form) and laid over the field.
TRComboBox* SimulCombo();
// Lets the entry fields with suggested values be served by the shared combo box.
void InstallSuggestedValuesCombo();

} // namespace ui
