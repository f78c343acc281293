/*
 * Provides the modal prompts for a string, a date, a number, one letter or a password, all served
 * by one reused TAskForm that AskForm creates on first use. It also provides a save-file dialog
 * and application-wide key and window-state hooks. PromptValue sets the shared form's kind, title,
 * items and checks; Run then lays the form out, places it, runs it modally and returns IdOk or
 * IdCancel. Finish is the one exit that writes the answer back and sets base::PromptCancelled. The
 * globals AskUpperCase and AskPasswordMode pass modes in, and LastPromptKey passes the ending key
 * out. TApplicationHooks runs KeyboardKeyFilter and MessageKeyFilter over key events and ties
 * minimising of a modal window to the whole application.
 */
#include "ui/RaPrompt.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaFileDialog.h"
#include "ui/RaMonitor.h"
#include "ui/RaPanels.h"
#include "ui/RaWaitPanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace ui {

// Read when a prompt starts: it upper-cases the shown answer and the width sample, and for
// teString prompts it also upper-cases typing.
bool AskUpperCase = false;
// Switches the field to password echo and lets F10 to F12 end the prompt; PromptPassword turns it
// on only for the length of its call.
bool AskPasswordMode = false;
// Set by each way a prompt ends: 1 for Enter or OK, 0 for Esc or Storno, and the command number of
// F10, F11 or F12 in password mode.
int LastPromptKey = 0;

namespace {

// Pixel offsets used by LayOut for the label's left edge, the gap before the field, the outer
// margin and the space between buttons.
constexpr int LabelLeft = 16;
constexpr int FieldGap = 10;
constexpr int Margin = 12;
constexpr int ButtonGap = 8;

// QPointer clears itself if the form is deleted, so AskForm then builds a new one instead of using
// a dangling pointer.
QPointer<TAskForm> g_askForm;

} // namespace

TAskForm::TAskForm(QWidget* parent) : TRForm(parent)
{
    setObjectName(QStringLiteral("AskForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    PanelAsk = new TRPanel(this);
    PanelAsk->setObjectName(QStringLiteral("PanelAsk"));
    PanelAsk->setFrameShape(QFrame::NoFrame);
    PanelAsk->setFocusPolicy(Qt::TabFocus); // a click on a button focuses nothing by itself
    PanelAsk->DirPgUp = QStringLiteral("AskText");
    PanelAsk->DirPgDn = QStringLiteral("ButtonOK");
    PanelAsk->DirEsc = QStringLiteral("AskText");
    OznText = new QLabel(PanelAsk);
    OznText->setObjectName(QStringLiteral("OznText"));
    OznText->setTextFormat(Qt::PlainText);
    // Lets eventFilter see clicks on the question, which OznTextMouseDown turns into a choice of a
    // bracketed letter.
    OznText->installEventFilter(this);

    AskText = new TRComboBox(PanelAsk, QStringLiteral("AskText"));
    AskText->SetStyle(csSimple);
    AskText->AutoMaxLen = false;
    AskText->AutoDropSize = true;
    AskText->SimulTab = true;
    AskText->DirEnter = QStringLiteral("ButtonOK"); // Enter leaves the field, so its check runs
    AskText->SetTypEdit(teString);
    AskText->SetTypOConv({});
    AskText->OnEnter = [this](QObject*) { SelectAnswer(); };
    AskText->OnKeyCatch = [this](QObject*, TKeyRecord& key, bool&) { AskTextKeyCatch(key); };
    AskText->OnBeforeExit = [this](QObject*, TKeyRecord& key, bool&) { AskTextBeforeExit(key); };
    AskText->OnKeyPress = [this](QObject*, QString& text) { AskTextKeyPress(text); };

    // Every button, OK included, is wired to ButtonCancelClick, which tells OK from Storno by
    // comparing the pointer.
    auto makeButton = [this](const char* name, const char* caption) {
        auto* button = new TRBitBtn(PanelAsk);
        button->setText(QString::fromUtf8(caption));
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        // the click itself moves the focus, so the answer's check runs once
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonCancelClick(button); });
        return button;
    };
    ButtonOK = makeButton("ButtonOK", "OK");
    ButtonCancel = makeButton("ButtonCancel", "Storno");
    ButtonAkce = makeButton("ButtonAkce", "Akce");
    // Hidden by default; PromptValue hides it again and resets its caption before every prompt.
    ButtonAkce->hide();
    DoCreate();
}

const TFieldSettings& TAskForm::Field() const
{
    return AskText->Settings();
}

bool TAskForm::HasCheck() const
{
    return AskText->TypOConv().testFlag(tocCheck);
}

void TAskForm::SetKind(TTypEdit kind)
{
    if (kind != AskText->TypEdit())
        AskText->SetTypEdit(kind);
}

void TAskForm::KeepOnlyCheck()
{
    // Drops every conversion except tocCheck, which survives only if it was already set.
    AskText->SetTypOConv(HasCheck() ? TTypOConv(tocCheck) : TTypOConv());
}

void TAskForm::AddCheck(bool on)
{
    // Changes only the tocCheck flag; all other conversions are left as they are.
    TTypOConv conversions = AskText->TypOConv();
    conversions.setFlag(tocCheck, on);
    AskText->SetTypOConv(conversions);
}

int TAskForm::Run(const QString& question, QString& answer, int displayLength, int maxLength)
{
    // Points at the caller's string only while the modal loop runs; Finish writes through it, and
    // it is cleared before Run returns.
    m_answer = &answer;
    AskText->clear();
    AskText->addItems(Items);
    // A negative maximum is passed on as 0.
    AskText->SetMaxLength(qMax(0, maxLength));
    // A positive display length makes SelectAnswer leave the cursor at the start of the selected
    // answer instead of at its end.
    AskText->SetSelBegin = displayLength > 0;
    SetSelBegin = displayLength > 0;
    AskText->SetCharCase(AskUpperCase && AskText->TypEdit() == teString ? ecUpperCase : ecNormal);
    AskText->lineEdit()->setEchoMode(AskPasswordMode ? QLineEdit::Password : QLineEdit::Normal);
    OznText->setText(question);
    AskText->SetText(AskUpperCase ? answer.toUpper() : answer);
    AskText->EntryStarts(); // the reused field has checked nothing of this prompt yet
    // Layout comes before both placements because they use the form's final size; focus and
    // selection come last, on the placed form.
    LayOut(answer, displayLength, maxLength);
    PlaceOverForm();
    PlaceBelowWaitPanels();
    AskText->setFocus(Qt::OtherFocusReason);
    SelectAnswer();

    const int result = RunModal();
    QCoreApplication::processEvents();
    // the reused form keeps no answer, least of all a password
    AskText->lineEdit()->setText(QString());
    m_answer = nullptr;
    return result == QDialog::Accepted ? platform::IdOk : platform::IdCancel;
}

void TAskForm::LayOut(const QString& answer, int displayLength, int maxLength)
{
    const QRect screen = ScreenAreaNear(ActiveOrMainForm());
    const QFontMetrics labelMetrics(OznText->font());
    const QFontMetrics fieldMetrics(AskText->font());
    // The field is sized for the display length when one is given, else for the maximum length;
    // for example, a date with -1 and 8 measures "99999999".
    const int n = displayLength > 0 ? displayLength : maxLength;
    // qMax keeps at least one character, so a maximum of 0 still gives the field some width.
    QString sample(qMax(n, 1), AskText->TypEdit() == teString ? QLatin1Char('m') : QLatin1Char('9'));
    if (AskUpperCase)
        sample = sample.toUpper();
    int width = fieldMetrics.horizontalAdvance(sample);
    // Without a display length the field also fits the current answer; password mode skips this,
    // so the width does not follow the hidden text.
    if (displayLength <= 0 && !AskPasswordMode)
        width = qMax(width, fieldMetrics.horizontalAdvance(answer));
    width += 10 + (Items.isEmpty() ? 0 : 15);

    const int buttonsNeed = ButtonOK->sizeHint().width() + ButtonCancel->sizeHint().width() + 24
                            + (ButtonAkce->isVisibleTo(this) ? ButtonAkce->sizeHint().width() + ButtonGap : 0);
    const int labelWidth = labelMetrics.horizontalAdvance(OznText->text()) + 2;
    const int fieldLeft = LabelLeft + labelWidth + FieldGap;
    // Clamps the field to at least 40 pixels and at most what fits right of the label; for
    // example, a 1920-pixel screen with fieldLeft 226 allows 1670.
    width = qMax(40, qMin(width, screen.width() - fieldLeft - 24));
    // The client area is at least as wide as the buttons need; if it would exceed the screen minus
    // 4, it is capped and the field takes what remains.
    int clientWidth = qMax(fieldLeft + width + 20, buttonsNeed);
    if (clientWidth > screen.width() - 4) {
        clientWidth = screen.width() - 4;
        width = clientWidth - 2 - fieldLeft;
    }
    // the simple style's list stays folded away: F8 opens the items as a drop-down list
    const int fieldHeight = AskText->EditHeight();
    const int labelHeight = OznText->sizeHint().height();
    // Centres the label vertically on the field's height.
    OznText->setGeometry(LabelLeft, Margin + (fieldHeight - labelHeight) / 2, labelWidth, labelHeight);
    AskText->setGeometry(fieldLeft, Margin, width, fieldHeight);

    const int buttonTop = Margin + fieldHeight + Margin;
    // Buttons line up with the field's right edge, or with the client edge minus a gap when that
    // is further left.
    int right = qMin(fieldLeft + width, clientWidth - ButtonGap);
    int buttonHeight = 0;
    // Placed from the right edge leftward, so on screen they read OK, Storno, Akce; hidden buttons
    // take no room.
    for (TRBitBtn* button : {ButtonAkce, ButtonCancel, ButtonOK}) {
        if (!button->isVisibleTo(this))
            continue;
        const QSize size = button->sizeHint();
        button->setGeometry(right - size.width(), buttonTop, size.width(), size.height());
        right -= size.width() + ButtonGap;
        buttonHeight = qMax(buttonHeight, size.height());
    }
    const QSize client(clientWidth, buttonTop + buttonHeight + Margin);
    PanelAsk->setGeometry(QRect(QPoint(0, 0), client));
    setFixedSize(client);
}

void TAskForm::PlaceOverForm()
{
    // The active window is the owner unless it is the prompt itself or hidden; then the main form
    // is used, and if that is hidden too, the prompt centres on the screen area.
    QWidget* owner = QApplication::activeWindow();
    if (owner == this || !owner || !owner->isVisible())
        owner = ApplicationMainForm();
    if (owner && !owner->isVisible())
        owner = nullptr;
    const QRect area = owner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()) : ScreenAreaNear(nullptr);
    move(area.center() - QPoint(width() / 2, height() / 2));
}

// A prompt over a form with wait panels stacks like one more panel.
void TAskForm::PlaceBelowWaitPanels()
{
    // -1 means no stacking; Activate only moves the form back when this holds a real top.
    m_panelTop = -1;
    QWidget* form = ActiveOrMainForm();
    if (!form || form == this)
        return;
    QList<TPanInfMsg*> panels;
    if (RenumberInfoPanels(form, panels) == 0)
        return;
    const TPanInfMsg* last = panels.last();
    const QRect onScreen(last->mapToGlobal(QPoint(0, 0)), last->size());
    // The prompt overlaps the last panel's bottom line, as one more panel in the stack would.
    int top = onScreen.bottom() + 1 - last->StackLineHeight();
    // If the prompt would run past the screen's bottom, it goes one line below the last panel's
    // top instead.
    if (top + frameGeometry().height() > ScreenAreaNear(form).bottom())
        top = onScreen.top() + last->StackLineHeight();
    // Kept at 1 or more and remembered, so each Activate can restore this height.
    m_panelTop = qMax(1, top);
    move(x(), m_panelTop);
}

void TAskForm::Activate()
{
    TRForm::Activate();
    // Puts the form back at the stacked height if it has moved since PlaceBelowWaitPanels.
    if (m_panelTop >= 0 && y() != m_panelTop)
        move(x(), m_panelTop);
    SelectAnswer();
}

void TAskForm::SelectAnswer()
{
    QLineEdit* editor = AskText->lineEdit();
    editor->selectAll();
    if (SetSelBegin)
        editor->setSelection(int(editor->text().size()), -int(editor->text().size()));
}

void TAskForm::AskTextKeyCatch(TKeyRecord& key)
{
    // Esc ends the prompt only while Storno is enabled; the key is zeroed so the field does
    // nothing more with it.
    if (key.Key == VK_ESCAPE && ButtonCancel->isEnabled()) {
        AddCheck(false); // leaving by Esc does not validate
        LastPromptKey = 0;
        Finish(QDialog::Rejected);
        key.Key = 0;
        return;
    }
    const bool endKey = key.Key == VK_F10 || key.Key == VK_F11 || key.Key == VK_F12;
    // Outside password mode, F10 to F12 reach the field unchanged; in password mode they accept
    // the prompt and record their command number.
    if (AskPasswordMode && endKey) {
        LastPromptKey = KeyToCommandNumber(key);
        Finish(QDialog::Accepted);
        key.Key = 0;
    }
}

// Enter passed the field's own check before: an invalid answer never gets here.
void TAskForm::AskTextBeforeExit(const TKeyRecord& key)
{
    // Only Enter ends the prompt here, and only while the form is shown.
    if (key.Key != VK_RETURN || !isVisible())
        return;
    LastPromptKey = 1;
    Finish(QDialog::Accepted);
}

void TAskForm::AskTextKeyPress(QString& text)
{
    // In one-key mode the typed character replaces the whole answer and is consumed; if the value
    // passes its check, a posted Enter ends the prompt through AskTextBeforeExit.
    if (!OneKey)
        return;
    AskText->SetText(AskUpperCase ? text.toUpper() : text);
    text.clear();
    if (AskText->CheckValue(true))
        PostKey(AskText, VK_RETURN);
}

// OK and "Storno" take the focus first: the answer field's exit check may
// keep it, and then the prompt stays.
void TAskForm::ButtonCancelClick(TRBitBtn* button)
{
    button->setFocus(Qt::MouseFocusReason);
    if (AskText->hasFocus() || AskText->isAncestorOf(QApplication::focusWidget()))
        return;
    const bool ok = button == ButtonOK;
    LastPromptKey = ok ? 1 : 0;
    Finish(ok ? QDialog::Accepted : QDialog::Rejected);
}

// Closing the window behaves like Storno and is ignored while Storno is disabled, so such a prompt
// cannot be closed.
void TAskForm::reject()
{
    if (!ButtonCancel->isEnabled())
        return;
    LastPromptKey = 0;
    Finish(QDialog::Rejected);
}

void TAskForm::Finish(int result)
{
    // Set on every ending: true unless the prompt was accepted.
    base::PromptCancelled = result != QDialog::Accepted;
    // The caller's string changes only on acceptance; a cancelled prompt leaves it as it was.
    if (result == QDialog::Accepted && m_answer)
        *m_answer = AskText->Text();
    done(result);
}

void TAskForm::OznTextMouseDown(int x)
{
    const QString question = OznText->text().trimmed();
    const qsizetype close = question.size() - 1;
    const qsizetype open = question.lastIndexOf(QLatin1Char('['));
    // Acts only on a question ending in "[...]" with something between the brackets, such as
    // "Volba [A, N]"; "[]" and text without a closing "]" are ignored.
    if (close < 0 || question.at(close) != QLatin1Char(']') || open < 0 || close - open + 1 <= 2)
        return;
    const QFontMetrics metrics(OznText->font());
    // Finds the character whose pixel span, measured as the advances of growing prefixes, contains
    // the click's x position.
    for (qsizetype i = open + 1; i < close; ++i) {
        const int from = metrics.horizontalAdvance(question.left(i));
        const int to = metrics.horizontalAdvance(question.left(i + 1));
        if (x < from || x >= to)
            continue;
        const QString letter = question.mid(i, 1);
        // Commas and spaces between the letters are not items, so a click on them changes nothing.
        if (!Items.contains(letter))
            return;
        AskText->setFocus(Qt::MouseFocusReason);
        AskText->SetText(letter);
        AskText->lineEdit()->selectAll();
        return;
    }
}

bool TAskForm::eventFilter(QObject* watched, QEvent* e)
{
    // The press is swallowed only when letters are clickable and there are items; otherwise the
    // label gets it as usual.
    if (watched == OznText && e->type() == QEvent::MouseButtonPress && ClickableLetters && !Items.isEmpty()) {
        OznTextMouseDown(int(static_cast<QMouseEvent*>(e)->position().x()));
        return true;
    }
    return TRForm::eventFilter(watched, e);
}

TAskForm& AskForm()
{
    // Created once without a parent and reused by every prompt; per-call state is reset by
    // PromptValue and Run.
    if (!g_askForm)
        g_askForm = new TAskForm(nullptr);
    return *g_askForm;
}

int PromptValue(const QString& question, QString& answer, TTypEdit kind, bool clickableLetters,
                const QStringList* allowed, int displayLength, int maxLength)
{
    TAskForm& form = AskForm();
    form.SetKind(kind);
    // Resets what an earlier prompt may have changed: Storno enabled, Akce hidden with its default
    // caption, clickable letters off, and the items replaced.
    form.ButtonCancel->setEnabled(true);
    form.ButtonAkce->hide();
    form.ButtonAkce->setText(QStringLiteral("Akce"));
    form.ClickableLetters = false;
    form.Items = allowed ? *allowed : QStringList();
    if (kind == teString) {
        // String prompts keep only the check conversion; dates keep whatever conversions they
        // already had.
        form.KeepOnlyCheck();
        form.ClickableLetters = clickableLetters;
        form.setWindowTitle(QStringLiteral("Zadání řetězce"));
    } else if (kind == teDatum) {
        form.setWindowTitle(QStringLiteral("Zadání datumu"));
    } else {
        form.setWindowTitle(QStringLiteral("Zadání čísla"));
        // Number kinds always get the check, so an invalid number cannot be accepted with Enter.
        if (IsNumberKind(kind))
            form.AddCheck(true);
    }
    return form.Run(question, answer, displayLength, maxLength);
}

int PromptStringWidth(const QString& question, QString& answer, int maxLength, int displayLength)
{
    return PromptValue(question, answer, teString, false, nullptr, displayLength, maxLength);
}

int PromptString(const QString& question, QString& answer, int maxLength)
{
    return PromptStringWidth(question, answer, maxLength, -1);
}

int PromptDateEx(const QString& question, QString& date, int fieldLength)
{
    // A six-character field is expanded for editing and compacted back only on OK; the prompt
    // itself allows 8 characters.
    QString answer = fieldLength == 6 ? ExpandFieldText(date, teDatum, {}, 6) : date;
    const int result = PromptValue(question, answer, teDatum, false, nullptr, -1, 8);
    if (result == platform::IdOk)
        date = fieldLength == 6 ? CompactFieldText(answer, teDatum, 6) : answer;
    return result;
}

int PromptDate(const QString& question, QString& date, int fieldLength)
{
    return PromptDateEx(question, date, fieldLength);
}

int PromptNumber(const QString& question, QString& answer, TTypEdit kind, int maxLength)
{
    return PromptValue(question, answer, kind, false, nullptr, -1, maxLength);
}

int PromptChoiceFromList(const QString& question, const QStringList& letters, QChar& answer)
{
    TAskForm& form = AskForm();
    // The form's check, one-key and letter-list settings are saved here and restored after the
    // prompt; AskUpperCase is restored by the rollback.
    const bool check = form.HasCheck();
    const bool oneKey = form.OneKey;
    const bool letterList = form.LetterList;
    QScopedValueRollback upper(AskUpperCase, true);
    form.OneKey = true;
    form.LetterList = true;

    QStringList items;
    // Each non-empty entry contributes only its first character.
    for (const QString& item : letters)
        if (!item.isEmpty())
            items << item.left(1);
    const QString joined = items.join(QStringLiteral(", "));
    // The letters appear in brackets only when their joined text is under 40 characters; only then
    // can OznTextMouseDown find them. For example, A and N give " [A, N] ".
    const QString asked = question + (joined.size() < 40 ? QStringLiteral(" [") + joined + QStringLiteral("] ")
                                                         : QStringLiteral(" "));
    QString value = QString(answer).toUpper();
    form.SetKind(teString);
    form.AddCheck(true);
    // Display length 0 sizes the field for the maximum of 1 and leaves the cursor at the end of
    // the selection.
    const int result = PromptValue(asked, value, teString, true, &items, 0, 1);
    if (result == platform::IdOk && !value.isEmpty())
        answer = value.at(0);
    form.AddCheck(check);
    form.OneKey = oneKey;
    form.LetterList = letterList;
    return result;
}

int PromptChoiceEx(const QString& question, const QString& letters, QChar& answer)
{
    QStringList list;
    for (const QChar c : letters) {
        const QByteArray byte = base::ToCp1250(QString(c));
        // A character that maps to one CP1250 byte is upper-cased by the Czech rule; any other
        // character is kept unchanged.
        list << (byte.size() == 1 ? base::FromCp1250(QByteArray(1, base::UpCaseCz(byte.at(0)))) : QString(c));
    }
    return PromptChoiceFromList(question, list, answer);
}

int PromptChoiceLetters(const QString& question, const QString& letters, QChar& answer)
{
    return PromptChoiceEx(question, letters, answer);
}

int PromptPassword(const QString& question, QString& answer, int maxLength, bool upperCase, int& lastKey)
{
    QScopedValueRollback password(AskPasswordMode, true);
    // upperCase can only add upper-casing to the current mode; both rollbacks restore the modes
    // when the call returns.
    QScopedValueRollback upper(AskUpperCase, upperCase || AskUpperCase);
    LastPromptKey = 0;
    const int result = PromptString(question, answer, maxLength);
    // LastPromptKey was zeroed before the prompt, so lastKey reports the ending key on OK and 0 on
    // cancel.
    lastKey = result == platform::IdOk ? LastPromptKey : 0;
    return result;
}

namespace {

// The save dialog: a name that holds what the programs take for a mask of
// names ("*", "?": the maintenance commands remove by masks) or for a
// folder ("\", which the path layer reads as "/") is refused with a
// message, and the dialog stays open for it to be corrected.
class TSaveDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString name = files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
        // Returning without calling accept keeps the dialog open; an empty selection gives an
        // empty name and passes.
        if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')) || name.contains(QLatin1Char('\\'))) {
            base::ErrorBox(QStringLiteral("Název souboru nesmí obsahovat znaky *, ? a \\."),
                           QStringLiteral("Hvězdičku a otazník berou programy jako masku názvů souborů (například "
                                          "při mazání starých souborů), zpětné lomítko jako oddělovač složek. "
                                          "Opravte název."),
                           false);
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QString RunSaveFileDialog(const QString& title, const QString& start, const QString& filter, bool askReplace)
{
    const QFileInfo info(start);
    // An empty start or a folder opens in that folder; otherwise the dialog opens in the file's
    // folder with its name preselected.
    const bool folder = start.isEmpty() || info.isDir();
    TSaveDialog dialog(ActiveOrMainForm(), title, folder ? start : info.absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // When askReplace is false, the dialog's own overwrite question is turned off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askReplace);
    ListByNamesOnly(dialog);
    if (!folder)
        dialog.selectFile(info.fileName());
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Returns an empty string when the dialog is cancelled or selects nothing.
    return chosen ? dialog.selectedFiles().first() : QString();
}

// PromptSaveFileName calls only through this function object, so assigning it replaces the dialog
// for every save prompt.
std::function<QString(const QString&, const QString&, const QString&, bool)> SaveFileDialog = RunSaveFileDialog;

namespace {

QString StartFolder(const QString& proposedFolder)
{
    // Uses the proposed folder if it exists, else the first existing report, data or program
    // folder from the configuration, else the application's folder.
    if (!proposedFolder.isEmpty() && platform::IsFolder(proposedFolder))
        return platform::ResolvePath(proposedFolder);
    for (const QString& folder : {base::CfgReportDir, base::CfgDataDir, base::CfgProgramDir})
        if (!folder.isEmpty() && platform::IsFolder(folder))
            return platform::ResolvePath(folder);
    return QCoreApplication::applicationDirPath();
}

// Puts the current folder back when the dialog ends, however it ends.
class TCurrentFolderGuard
{
public:
    TCurrentFolderGuard() : m_saved(QDir::currentPath()) {}
    ~TCurrentFolderGuard() { QDir::setCurrent(m_saved); }
    TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
    TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

private:
    QString m_saved;
};

} // namespace

int PromptSaveFileName(const QString& title, QString& fileName, int capacity, const QString& filter,
                       const QString& extension)
{
    Q_UNUSED(capacity); // a chosen path is never cut: a cut path names another file
    TCurrentFolderGuard folder;
    // Set at the start so every early return reports a cancellation.
    base::PromptCancelled = true;
    const QString proposed = platform::NormalizeSeparators(fileName);
    const QFileInfo info(proposed);
    // The proposed folder is used only when the name holds a slash; for example, "out.txt" starts
    // in the report folder as "out.txt" there, if that folder exists.
    QString start = QDir(StartFolder(proposed.contains(QLatin1Char('/')) ? info.path() : QString())).filePath(info.fileName());
    for (;;) {
        // with an extension the dialog does not ask: it would ask of the
        // name as typed, not of the file that is written
        const QString chosen = SaveFileDialog(title, start, filter, extension.isEmpty());
        if (chosen.isEmpty())
            return platform::IdCancel;
        // The extension is added here, after the dialog, so existence is checked on the name that
        // is actually written.
        const QString name = base::WithExtension(chosen, extension);
        const QString existing = platform::ResolvePath(name);
        if (!extension.isEmpty() && QFileInfo::exists(existing)) {
            QChar answer = QLatin1Char('N');
            // named as on the disk, which may differ from the typed name in case
            const QString question =
                QStringLiteral("Soubor %1 již existuje. Přepsat?").arg(QFileInfo(existing).fileName());
            // Closing the question without an answer cancels the whole save.
            if (!base::ConfirmYesNoAnswered(question, QStringLiteral("AN"), answer)) {
                base::PromptCancelled = true;
                return platform::IdCancel;
            }
            // Any answer but "A" reopens the dialog at the chosen name.
            if (answer != QLatin1Char('A')) {
                start = name; // another name, as in the dialog itself
                continue;
            }
        }
        fileName = name;
        base::PromptCancelled = false;
        return platform::IdOk;
    }
}

// ---- application-wide hooks

TKeyFilterProc KeyboardKeyFilter;
// Each filter may change the key and modifiers or mark the event handled; KeyEvent runs each one
// at most once per event.
TKeyFilterProc MessageKeyFilter;

namespace {

class TApplicationHooks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyEvent(QObject* watched, QKeyEvent* key);
    static bool RunFilter(TKeyFilterProc& filter, bool& busy, int& key, Qt::KeyboardModifiers& shift);
    void WindowStateChanged(QWidget* window, Qt::WindowStates old);
    static void BringFormsToFront();

    // Lets a key event be filtered only the first time the hooks see it.
    TKeyEventOnce m_once;
    // These flags keep each filter from being entered again by events it causes.
    bool m_keyboardBusy = false;
    bool m_messageBusy = false;
    // Set while a changed key is sent, so that key is not filtered a second time.
    bool m_redelivering = false;
    // Set while minimising or restoring, so state changes that arrive during it are ignored.
    bool m_minimizing = false;
};

QPointer<TApplicationHooks> g_hooks;

bool TApplicationHooks::RunFilter(TKeyFilterProc& filter, bool& busy, int& key, Qt::KeyboardModifiers& shift)
{
    if (!filter || busy)
        return false;
    bool handled = false;
    // The rollback clears the busy flag on every exit from the filter.
    QScopedValueRollback running(busy, true);
    filter(key, shift, handled);
    return handled;
}

bool TApplicationHooks::KeyEvent(QObject* watched, QKeyEvent* event)
{
    if (m_redelivering || !m_once.FirstSight(*event))
        return false;
    base::RefreshTodayStrings();
    const int original = EventVirtualKey(*event);
    int key = original;
    Qt::KeyboardModifiers shift = event->modifiers();
    const bool release = event->type() == QEvent::KeyRelease;
    // The keyboard filter sees releases that are not auto-repeats and auto-repeated presses; a
    // key's first press never reaches it.
    if ((release && !event->isAutoRepeat()) || (!release && event->isAutoRepeat()))
        if (RunFilter(KeyboardKeyFilter, m_keyboardBusy, key, shift))
            return true;
    if (release)
        return false;
    // The message filter starts from the original key, even if the keyboard filter changed its
    // copy.
    key = original;
    shift = event->modifiers();
    if (RunFilter(MessageKeyFilter, m_messageBusy, key, shift))
        return true;
    // An unchanged key is delivered normally, and a key set to 0 is swallowed.
    if (key == original && shift == event->modifiers())
        return false;
    if (key == 0)
        return true;
    TKeyRecord changed;
    changed.Key = key;
    changed.Modifiers = shift;
    changed.Text = VirtualKeyToChar(key).isNull() ? QString() : QString(VirtualKeyToChar(key));
    // Otherwise the original event is dropped and the changed key is sent to the same object; for
    // example, a filter that turns X into Y makes the target receive only Y.
    m_redelivering = true;
    SendKeyRecord(watched, changed, false);
    m_redelivering = false;
    return true;
}

void TApplicationHooks::BringFormsToFront()
{
    QWidget* active = QApplication::activeWindow();
    // The active window is re-enabled before the raising begins.
    if (active)
        active->setEnabled(true);
    QList<QWidget*> forms;
    // Takes at most five visible TRForm windows; they are raised from last to first, skipping the
    // main form, and the active window is raised last so it ends on top.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<TRForm*>(w) && forms.size() < 5)
            forms << w;
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        if (forms.at(i) != ApplicationMainForm())
            forms.at(i)->raise();
    if (active)
        active->raise();
}

// A modal form that is minimised takes the whole application with it;
// restoring one of its windows brings the application back.
void TApplicationHooks::WindowStateChanged(QWidget* window, Qt::WindowStates old)
{
    if (m_minimizing)
        return;
    const bool nowMinimized = window->isMinimized();
    m_minimizing = true;
    // Only a newly minimised active modal window minimises the application, and only if the
    // application is not minimised already.
    if (nowMinimized && !(old & Qt::WindowMinimized) && window == QApplication::activeModalWidget()
        && !ApplicationMinimized()) {
        MinimizeApplication();
    } else if (!nowMinimized && (old & Qt::WindowMinimized) && ApplicationMinimized()) {
        RestoreApplication();
        BringFormsToFront();
    }
    m_minimizing = false;
}

bool TApplicationHooks::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return KeyEvent(watched, static_cast<QKeyEvent*>(event));
    case QEvent::WindowStateChange:
        // Only top-level windows count; the event is always passed on.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow())
            WindowStateChanged(w, static_cast<QWindowStateChangeEvent*>(event)->oldState());
        return false;
    default:
        return false;
    }
}

} // namespace

void InstallApplicationHooks()
{
    // Installs once, and only when an application object exists.
    if (g_hooks || !qApp)
        return;
    // Parented to qApp so it is deleted with it, and the QPointer then reads as null.
    g_hooks = new TApplicationHooks(qApp);
    qApp->installEventFilter(g_hooks);
}

void RemoveApplicationHooks()
{
    // Deleting a null pointer does nothing, so this is harmless when the hooks were never
    // installed.
    delete g_hooks.data();
}

} // namespace ui
