// The controls that take no entry: the label that shows a bound field and
// can blink, the panel and the group box that carry Dir lists for their
// controls and pass their enabled state down, the page control that steps
// into its active page, and the status bar with the help line, the
// insert/overwrite indicator and a memo's line and column.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaFieldKind.h"
#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace ui {

// The kinds of a label: the field kinds with the prefix tl.
enum TTypLabel {
    tlString = teString,
    tlDigits = teDigits,
    tlInteger = teInteger,
    tlWord = teWord,
    tlLongword = teLongword,
    tlDimerous = teDimerous,
    tlTinyByte = teTinyByte,
    tlExtended = teExtended,
    tlDatum = teDatum,
    tlCas = teCas,
};

// Asks for the variable a control binds to: the handler sets its address and
// length (null and 0 preset).
using TLabelIniDataEvent = std::function<void(QObject* sender, char*& address, int& length)>;

class TRLabel : public QLabel, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRLabel(QWidget* parent = nullptr);
    ~TRLabel() override;

    TTypLabel TypLabel() const { return m_typLabel; }
    // Applies the kind's conversion defaults when the kind changes.
    void SetTypLabel(TTypLabel kind);
    TTypOConv TypOConv = tocInsRSpace;
    qint32 MaxDec = 0;
    int MaxLength = 0;
    bool TruncDec = false;

    int BlinkInt() const { return m_blink.Interval(); }
    void SetBlinkInt(int interval);

    // Stores the handler and binds to what it returns at once.
    void SetOnIniData(TLabelIniDataEvent handler);
    virtual void DoIniData();

    // A non-null address and a non-zero length bind; anything else unbinds.
    void BindVariable(char* address, int length);
    // The caption from the bound bytes: tiny-byte codes decoded, numbers
    // in normal form; dates and times are shown as stored.
    void LoadFromVariable();
    bool IsBound() const { return m_variable != nullptr; }

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    TTypLabel m_typLabel = tlString;
    TLabelIniDataEvent m_onIniData;
    char* m_variable = nullptr;
    int m_length = 0;
    TBlinkCaption m_blink;
};

// A panel: Dir lists for the keys of its controls, its enabled state passed
// down, a caption (the "text" a help line may be shown in).
class TRCustomPanel : public QFrame, public TFocusControl, public THelpControl
{
    Q_OBJECT
    Q_PROPERTY(QString text READ Caption WRITE SetCaption)

public:
    explicit TRCustomPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    bool DownEnab = true;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;
    std::function<void(QObject* sender)> OnPaint;
    std::function<void(QObject* sender)> OnPosChanged;

    // After the pending events, the control gets the focus.
    void FocusAfterPending(QWidget* control);

protected:
    virtual void DoPosChanged();
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_caption;
};

class TRPanel : public TRCustomPanel
{
    Q_OBJECT

public:
    using TRCustomPanel::TRCustomPanel;
};

class TRGroupBox : public QGroupBox, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRGroupBox(QWidget* parent = nullptr);

    bool DownEnab = true;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
};

// A page of a page control: a named container of the form's registry.
class TRTabSheet : public QWidget, public TFocusControl
{
    Q_OBJECT

public:
    explicit TRTabSheet(QWidget* parent = nullptr);
};

class TRPageControl : public QTabWidget, public TFocusControl
{
    Q_OBJECT

public:
    explicit TRPageControl(QWidget* parent = nullptr);

    // Adds a page and registers it with the form.
    int AddPage(TRTabSheet* page, const QString& caption);
    // 1-based; 0 when there is no active page.
    int ActivePageNumber() const;
    // 1 to the page count activates the page; anything else does nothing.
    void SetActivePageNumber(int number);

    // Wide enough for every tab to show whole, as far as the screen allows.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Enter, Esc, PgDn and Down step into the active page; false when the
    // key goes on as Tab.
    bool StepIntoPage(int virtualKey);
    // 1 for the keys that turn to the next page, -1 to the previous, else 0.
    static int PageKeyStep(const QKeyEvent& e);
    // To the next or previous enabled, shown page: the focus goes to its first
    // field, or stays on the tab bar when it was there.
    void TurnPage(int step);
    // Ctrl+Tab and the like typed anywhere inside: turns the page and takes
    // the key. Seen before every control, so that the fields inside need not
    // know the keys; everything else goes on untouched.
    bool TurnPageByKey(QObject* watched, QEvent* e);

    friend class TPageTurnKeys;
};

// One panel of the status bar; a width of 0 hides it.
struct TStatusPanel {
    QString Text;
    int Width = 50;
};

class TRStatusBar : public QWidget, public TFocusControl
{
    Q_OBJECT

public:
    explicit TRStatusBar(QWidget* parent = nullptr);

    bool ShowInsOvr = true;
    bool ShowCvPocv = true;
    bool ShowLinCol = true;

    // One text over the whole bar instead of the panels.
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool simple);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString& text);

    int PanelCount() const { return int(m_panels.size()); }
    const TStatusPanel& Panel(int index) const { return m_panels.at(index); }
    void AddPanel(const TStatusPanel& panel);
    void SetPanelText(int index, const QString& text);
    void SetPanelWidth(int index, int width);

    // 0-based indexes of the insert/overwrite indicator and the help panel.
    int InsOvrPanelIndex() const { return m_insOvr - 1; }
    int HelpPanelIndex() const { return m_help - 1; }
    bool HasLineColumnPanel() const { return m_lineColumn; }
    // The width of the panels in front of the help line, the insert/overwrite
    // indicator counted as shown when the bar shows it at all: the first
    // field entered shows it.
    int PanelsBeforeHelpWidth() const;

    // The help line: the simple text in simple mode, else the help panel.
    void ShowHelpText(const QString& text);
    QString HelpText() const;
    // "Vkládání" or "Přepis" in the indicator; leaves the simple mode.
    void ShowInsertMode(bool insert);
    // "ř: line sl: column" in a panel added in front on first use; 0 and 0
    // hide it. The width fits the memo's limits (a TRMemo's MaxLines and
    // MaxLinLen; 5 and 3 digits when 0 or not a memo).
    void ShowLineColumn(int line, int column, QWidget* memo);

protected:
    void paintEvent(QPaintEvent* e) override;
    QSize sizeHint() const override;

private:
    // The indicator's width once shown: its longer text fits.
    int InsOvrWidth() const;

    QList<TStatusPanel> m_panels;
    bool m_simplePanel = false;
    QString m_simpleText;
    int m_insOvr = 1;
    int m_help = 2;
    bool m_lineColumn = false;
};

// The first status bar of the window a control is on (nested containers
// searched first), or null.
TRStatusBar* FormStatusBar(QWidget* control);
// The insert/overwrite mode on that status bar, when there is one.
void ShowFormInsertMode(QWidget* control);
// Widens the form so that the help line of each of its controls shows whole
// in the status bar, as far as the screen allows; for forms that size
// themselves to their controls, once their help lines are assigned.
void FitFormToHelpLines(QWidget* form, TRStatusBar* bar);

// The status-bar texts of the data engine: shown on the given form's (a
// QWidget*) first status bar, or the active form's when no form is given.
void InstallStatusTextHook();

} // namespace ui
