// The one-line value prompt (a text, a date, a number, one letter of a set,
// a password) in a form sized to its question and placed over the active
// form; the save-file dialog; and the application-wide key filters with the
// minimising and restoring of the whole application around a modal form.
#pragma once

#include "ui/RaFieldKind.h"
#include "ui/RaForm.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;

namespace ui {

class TRBitBtn;
class TRComboBox;
class TRPanel;

// Switches of the prompts (the login and the letter prompts set them).
extern bool AskUpperCase;    // answers in upper case
extern bool AskPasswordMode; // answers shown as "*"; F10, F11 and F12 end the prompt
// How the last prompt ended: 1 Enter or OK, 0 Esc, else the command number
// of the key. Whether it was cancelled is base::PromptCancelled.
extern int LastPromptKey;

class TAskForm : public TRForm
{
    Q_OBJECT

public:
    explicit TAskForm(QWidget* parent = nullptr);

    TRPanel* PanelAsk = nullptr;
    QLabel* OznText = nullptr;
    // The answer: a typed combo box of the simple style, so the kinds, F8,
    // Ctrl+F8, the typing rules and the allowed values are the combo box's.
    TRComboBox* AskText = nullptr;
    TRBitBtn* ButtonOK = nullptr;
    TRBitBtn* ButtonCancel = nullptr;
    TRBitBtn* ButtonAkce = nullptr;

    // The settings of the answer field; the kind's defaults come only when
    // the kind changes.
    const TFieldSettings& Field() const;
    void SetKind(TTypEdit kind);
    void AddCheck(bool on);
    // A text answer: no output conversion but the check, when it is on.
    void KeepOnlyCheck();
    bool HasCheck() const;

    // Per prompt.
    QStringList Items;
    bool OneKey = false;
    bool LetterList = true;
    bool ClickableLetters = false;
    bool SetSelBegin = false;

    // Prepares and runs one prompt; the answer is written only on OK.
    int Run(const QString& question, QString& answer, int displayLength, int maxLength);

    // The handlers of the answer field.
    void AskTextKeyCatch(TKeyRecord& key);
    void AskTextBeforeExit(const TKeyRecord& key);
    // One-key mode: the character is the answer; an emptied text is used up.
    void AskTextKeyPress(QString& text);
    // A click on a letter of the bracketed list at the end of the question.
    void OznTextMouseDown(int x);

public slots:
    // The window's close command: Cancel, while "Storno" is enabled.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void Activate() override;

private:
    void LayOut(const QString& answer, int displayLength, int maxLength);
    void PlaceOverForm();
    void PlaceBelowWaitPanels();
    void ButtonCancelClick(TRBitBtn* button);
    void Finish(int result);
    void SelectAnswer();

    QString* m_answer = nullptr;
    int m_panelTop = -1;
};

// The form, created at the first prompt and kept.
TAskForm& AskForm();

// Runs the prompt: 1 OK, 2 cancelled.
int PromptValue(const QString& question, QString& answer, TTypEdit kind, bool clickableLetters,
                const QStringList* allowed, int displayLength, int maxLength);
int PromptStringWidth(const QString& question, QString& answer, int maxLength, int displayLength);
int PromptString(const QString& question, QString& answer, int maxLength);
// A date field of 6 (ddmmyy) or 8 (dd.mm.yy) characters; on cancel it stays.
int PromptDateEx(const QString& question, QString& date, int fieldLength);
int PromptDate(const QString& question, QString& date, int fieldLength);
// A number of the kind (teDigits to teExtended).
int PromptNumber(const QString& question, QString& answer, TTypEdit kind, int maxLength);
// One letter of the list (the first character of each item); the answer
// changes only on OK.
int PromptChoiceFromList(const QString& question, const QStringList& letters, QChar& answer);
int PromptChoiceEx(const QString& question, const QString& letters, QChar& answer);
int PromptChoiceLetters(const QString& question, const QString& letters, QChar& answer);
// The password prompt of the login: "*" for the answer, upper case when
// asked, F10, F11 and F12 end it; lastKey as LastPromptKey.
int PromptPassword(const QString& question, QString& answer, int maxLength, bool upperCase, int& lastKey);

// The save dialog: 1 chosen, 2 cancelled. The proposed name's folder is the
// start folder when it exists, else the report, data or program folder.
// With an extension (".qle"), a chosen name that does not end in it gets it,
// and the question whether to replace an existing file is asked of that
// name, however the name was typed; "Ne" shows the dialog again.
int PromptSaveFileName(const QString& title, QString& fileName, int capacity, const QString& filter,
                       const QString& extension = QString());
// The dialog itself, replaceable for tests: title, start path, filter and
// whether the dialog asks before a file is replaced; the chosen path or an
// empty text. RunSaveFileDialog by default: the folder listed by its names
// alone (ListByNamesOnly); a name with "*" or "?" (a mask to the programs)
// is refused with a message and the dialog stays open.
extern std::function<QString(const QString& title, const QString& start, const QString& filter, bool askReplace)>
    SaveFileDialog;
QString RunSaveFileDialog(const QString& title, const QString& start, const QString& filter, bool askReplace);

// The application-wide key filters. Handled swallows the key; a changed key
// is delivered instead of the original one.
using TKeyFilterProc = std::function<void(int& key, Qt::KeyboardModifiers& shift, bool& handled)>;
// Key releases and repeats.
extern TKeyFilterProc KeyboardKeyFilter;
// Key presses.
extern TKeyFilterProc MessageKeyFilter;

// Installs the filters on the application (today's date texts are refreshed
// on every key) and the minimising of the whole application when a modal
// form is minimised; RemoveApplicationHooks takes them off.
void InstallApplicationHooks();
void RemoveApplicationHooks();

} // namespace ui
