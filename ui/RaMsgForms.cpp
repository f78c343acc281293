/*
 * Builds the application's message boxes and the forms-based user interface behind platform::Ui.
 * TRaMsgDialog lays out an icon, the message, optional check boxes and a row of buttons from a
 * style word: the low four bits pick the buttons, the next four the icon, bits 8–11 the default
 * button. TFormsUserInterface hands out ids from one counter for wait panels and progress boxes
 * and keeps them in maps until they are closed. It deletes what is still open when it goes, and
 * notes the application's quit so waits can report it. InstallFormsUi registers one static
 * instance together with a key hook filter.
 */
#include "ui/RaMsgForms.h"
#include "ui/RaMonitor.h"
#include "ui/RaGauge.h"
#include "ui/RaPrompt.h"
#include "ui/RaWaitPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace ui {

using platform::IdCancel;
using platform::IdNo;
using platform::IdOk;
using platform::IdYes;

namespace {

// Result codes of the abort, retry and ignore buttons, used beside platform's OK, Cancel, Yes and
// No.
constexpr int IdAbort = 3;
constexpr int IdRetry = 4;
constexpr int IdIgnore = 5;

struct TButtonDef {
    int result;
    // caption is UTF-8 text shown on the button; name becomes the button's object name.
    const char* caption;
    const char* name;
};

// The buttons of each button style, left to right.
QList<TButtonDef> ButtonsOfStyle(unsigned style)
{
    // Only the low four bits choose the set; any value not listed gets a lone OK.
    switch (style & 0xF) {
    case platform::MbOkCancel: return {{IdOk, "OK", "TButton"}, {IdCancel, "Storno", "CancelButton"}};
    case 0x2:
        return {{IdAbort, "Přerušit", "AbortButton"}, {IdRetry, "Opakovat", "RetryButton"},
                {IdIgnore, "Přeskočit", "IgnoreButton"}};
    case platform::MbYesNoCancel:
        return {{IdYes, "Ano", "YesButton"}, {IdNo, "Ne", "NoButton"}, {IdCancel, "Storno", "CancelButton"}};
    case platform::MbYesNo: return {{IdYes, "Ano", "YesButton"}, {IdNo, "Ne", "NoButton"}};
    case 0x5: return {{IdRetry, "Opakovat", "RetryButton"}, {IdCancel, "Storno", "CancelButton"}};
    default: return {{IdOk, "OK", "TButton"}};
    }
}

QStyle::StandardPixmap IconOfStyle(unsigned style)
{
    // Bits 4–7 choose the icon; SP_CustomBase stands for no icon, and AddIcon then adds none.
    switch (style & 0xF0) {
    case platform::MbIconHand: return QStyle::SP_MessageBoxCritical;
    case platform::MbIconQuestion: return QStyle::SP_MessageBoxQuestion;
    case platform::MbIconExclamation: return QStyle::SP_MessageBoxWarning;
    case platform::MbIconAsterisk: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

TRaMsgDialog::TRaMsgDialog(QWidget* owner, const QString& caption, const QString& text, unsigned style,
                           const QStringList& checkCaptions, const QVector<bool>& checkValues)
    : TRForm(owner), m_values(checkValues), m_iconStyle(style & 0xF0)
{
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    AddIcon(grid, style);
    m_message = new QLabel(text, this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setTextFormat(Qt::PlainText);
    // Needs m_message already made with its text, since it measures that text.
    WrapWithinScreen(owner);
    grid->addWidget(m_message, 0, 1);
    const int row = AddCheckBoxes(grid, checkCaptions);
    AddButtons(grid, row, style);

    // as the system's boxes: Esc is Cancel; a box with OK alone answers OK
    if (!m_buttons.count(IdCancel))
        m_escResult = (style & 0xF) == platform::MbOk ? (m_checks.isEmpty() ? IdOk : IdCancel) : 0;
    OnKeyDown = [this](TKeyRecord& key) { HandleKey(key); };
}

// A line longer than the screen takes wraps at words: the box, its icon and
// its margins stay within the free area of the screen.
void TRaMsgDialog::WrapWithinScreen(const QWidget* near)
{
    const int screenWidth = ScreenAreaNear(near).width();
    // Three quarters of the screen, but at least 160 px less than its width and never under 200:
    // 1024 gives 768, 1920 gives 1440, 240 gives 200.
    const int limit = std::max(200, std::min(screenWidth * 3 / 4, screenWidth - 160));
    const QFontMetrics metrics(m_message->font());
    int widest = 0;
    // CR LF, CR and LF each end a line, and each line is measured on its own.
    for (const QString& line : m_message->text().split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= limit)
        return;
    // A fixed width keeps the fixed-size grid from widening the label back to the long line.
    m_message->setWordWrap(true);
    m_message->setFixedWidth(limit);
}

void TRaMsgDialog::AddIcon(QGridLayout* grid, unsigned style)
{
    const QStyle::StandardPixmap icon = IconOfStyle(style);
    if (icon == QStyle::SP_CustomBase)
        return;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    const int size = this->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    image->setPixmap(this->style()->standardIcon(icon, nullptr, this).pixmap(size, size));
    image->setAlignment(Qt::AlignTop);
    grid->addWidget(image, 0, 0);
}

// One check box under the other below the message; each edits its copy of
// the value. Returns the next free row.
int TRaMsgDialog::AddCheckBoxes(QGridLayout* grid, const QStringList& captions)
{
    // Row 0 holds the icon and the message.
    int row = 1;
    for (int i = 0; i < captions.size(); ++i) {
        // A check box with an empty caption is skipped, but i still advances, so object names and
        // m_values indices follow caption positions.
        if (captions.at(i).isEmpty())
            continue;
        auto* check = new QCheckBox(captions.at(i), this);
        check->setObjectName(QStringLiteral("SimulCheckBox%1").arg(i));
        // A caption with no value starts unchecked.
        check->setChecked(i < m_values.size() && m_values.at(i));
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            if (i < m_values.size())
                m_values[i] = on;
        });
        grid->addWidget(check, row++, 0, 1, 2);
        m_checks << check;
    }
    return row;
}

void TRaMsgDialog::AddButtons(QGridLayout* grid, int row, unsigned style)
{
    const QList<TButtonDef> defs = ButtonsOfStyle(style);
    // A default index past the last button falls back to the first; e.g. 0x100 with Yes/No makes
    // "Ne" the default.
    const int defaultIndex = int((style >> 8) & 0xF);
    m_default = defs.at(defaultIndex < defs.size() ? defaultIndex : 0).result;
    auto* line = new QHBoxLayout;
    line->addStretch();
    for (const TButtonDef& def : defs) {
        auto* button = new QPushButton(QString::fromUtf8(def.caption), this);
        button->setObjectName(QLatin1String(def.name));
        // Focus alone does not make a button default; HandleKey decides what Return answers.
        button->setAutoDefault(false);
        const int result = def.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons[result] = button;
        line->addWidget(button);
    }
    line->addStretch();
    grid->addLayout(line, row, 0, 1, 2);
    // m_default comes from defs, so its button is always in the map.
    QPushButton* initial = m_buttons.at(m_default);
    initial->setDefault(true);
    initial->setFocus(Qt::OtherFocusReason);
}

QPushButton* TRaMsgDialog::Button(int result) const
{
    const auto it = m_buttons.find(result);
    return it == m_buttons.end() ? nullptr : it->second;
}

QVector<bool> TRaMsgDialog::CheckValues() const
{
    return m_values;
}

void TRaMsgDialog::reject()
{
    // With no Esc result the box stays open when rejected.
    if (m_escResult != 0)
        done(m_escResult);
}

void TRaMsgDialog::HandleKey(TKeyRecord& key)
{
    // Ctrl or Meta combinations are not taken as answers; Shift does not matter.
    const bool plain = !(key.Modifiers & (Qt::ControlModifier | Qt::MetaModifier));
    if (key.Key == VK_ESCAPE) {
        reject();
    } else if (key.Key == VK_RETURN) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        for (const auto& [result, button] : m_buttons)
            if (button == focused) {
                done(result);
                key.Key = 0;
                return;
            }
        done(m_default);
    } else if (plain && key.Key == 'A' && Button(IdYes)) {
        done(IdYes);
    } else if (plain && key.Key == 'N' && Button(IdNo)) {
        done(IdNo);
    } else {
        return;
    }
    // A zeroed key marks it as used; keys not handled return above untouched.
    key.Key = 0;
}

int TRaMsgDialog::Execute()
{
    FlushKeyMessages(); // a key typed ahead must not answer the box
    const int result = RunModal();
    // A box ended without a button (result 0) gives the Esc result, else IdCancel.
    return result == 0 ? (m_escResult ? m_escResult : IdCancel) : result;
}

TFormsUserInterface::TFormsUserInterface()
{
    TrackActiveWindows();
    // m_context is the receiver, so the connection ends with this object.
    if (qApp)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &m_context, [this] { m_ending = true; });
}

TFormsUserInterface::~TFormsUserInterface()
{
    // The interface is unregistered only when it is still the one installed.
    if (&platform::Ui() == this)
        platform::SetUi(nullptr);
    // Panels and progress boxes still open are deleted; a held pointer that is already null
    // deletes nothing.
    for (auto& [id, panel] : m_panels)
        delete panel;
    for (auto& [id, box] : m_progress)
        delete box;
}

int TFormsUserInterface::MessageBox(const QString& caption, const QString& text, unsigned style,
                                    const QStringList& checkCaptions, QVector<bool>& checkValues)
{
    TRaMsgDialog dialog(ActiveOrMainForm(), caption, text, style, checkCaptions, checkValues);
    const int result = dialog.Execute();
    // Edited check values are copied back only when the answer is not Cancel.
    if (result != IdCancel)
        checkValues = dialog.CheckValues();
    return result;
}

int TFormsUserInterface::ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass,
                                   bool patience)
{
    TPanInfMsg* panel = TPanInfMsg::CreateOn(ActiveOrMainForm(), bold, hourglass);
    if (panel)
        panel->ShowLines(line1, line2, patience);
    // The id is handed out even when no panel could be made, so ClosePanel still works for it.
    m_panels[++m_nextId] = panel;
    return m_nextId;
}

void TFormsUserInterface::ClosePanel(int id)
{
    const auto it = m_panels.find(id);
    if (it == m_panels.end())
        return;
    delete it->second.data();
    m_panels.erase(it);
}

TPanInfMsg* TFormsUserInterface::Panel(int id) const
{
    const auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : it->second.data();
}

bool TFormsUserInterface::SleepAndProcessMessages(int milliseconds)
{
    if (milliseconds > 0) {
        QEventLoop loop;
        // The timer has the loop as context, and events go on running during the wait.
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ProcessMessages();
    // True when the application is quitting, so callers can stop their loops.
    return m_ending || QCoreApplication::closingDown();
}

void TFormsUserInterface::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TFormsUserInterface::Beep(platform::TBeep)
{
    QApplication::beep();
}

void TFormsUserInterface::EndProgram(int exitCode)
{
    m_ending = true;
    // A set OnEndProgram replaces the exit; otherwise windows close and C streams are flushed
    // before std::exit.
    if (OnEndProgram) {
        OnEndProgram(exitCode);
        return;
    }
    QApplication::closeAllWindows();
    std::fflush(nullptr);
    std::exit(exitCode);
}

int TFormsUserInterface::PromptString(const QString& prompt, QString& answer, int maxLength)
{
    // Set hooks replace the default prompts.
    return OnPromptString ? OnPromptString(prompt, answer, maxLength) : ui::PromptString(prompt, answer, maxLength);
}

int TFormsUserInterface::PromptDate(const QString& prompt, QString& date, int fieldLength)
{
    return OnPromptDate ? OnPromptDate(prompt, date, fieldLength) : ui::PromptDate(prompt, date, fieldLength);
}

int TFormsUserInterface::PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase,
                                        int& lastKey)
{
    return ui::PromptPassword(prompt, answer, maxLength, upperCase, lastKey);
}

int TFormsUserInterface::ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep)
{
    auto* box = new TDGrmod(ActiveOrMainForm());
    // The box itself sets how often it is redrawn.
    redrawStep = box->ProgressBoxStart(title, secondText, total);
    m_progress[++m_nextId] = box;
    return m_nextId;
}

void TFormsUserInterface::ProgressStep(int id, int position)
{
    if (TDGrmod* box = ProgressBox(id))
        box->ProgressBoxStep(position, false);
}

void TFormsUserInterface::ProgressFinish(int id, const QString& text, bool report)
{
    const auto it = m_progress.find(id);
    if (it == m_progress.end())
        return;
    // The entry goes before finishing, so a nested call with this id finds nothing; the box is
    // checked because it may already be gone.
    const QPointer<TDGrmod> box = it->second;
    m_progress.erase(it);
    if (box)
        box->ProgressBoxFinish(report ? text : QString());
    delete box.data();
}

TDGrmod* TFormsUserInterface::ProgressBox(int id) const
{
    const auto it = m_progress.find(id);
    return it == m_progress.end() ? nullptr : it->second.data();
}

namespace {

// A key event is seen once for each widget it propagates to; it counts once.
class TKeyHookFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key event propagating through several widgets reaches the hook once.
        if (m_once.FirstSight(*key))
            platform::KeyHookEvent(EventVirtualKey(*key), ShiftStateToFlags(key->modifiers()));
        // The filter never consumes the event; widgets still get it.
        return QObject::eventFilter(watched, event);
    }

private:
    TKeyEventOnce m_once;
};

} // namespace

void InstallKeyHookFilter()
{
    // The static pointer keeps a single filter; it needs an application, which becomes its parent.
    static TKeyHookFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new TKeyHookFilter(qApp);
    qApp->installEventFilter(filter);
}

TFormsUserInterface& InstallFormsUi()
{
    // One static instance; each call registers it again as platform's interface.
    static TFormsUserInterface ui;
    platform::SetUi(&ui);
    InstallKeyHookFilter();
    return ui;
}

} // namespace ui
