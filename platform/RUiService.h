// The user-interface service: the one road by which code below the forms
// talks to the operator. The forms install a service made of real windows;
// without them a headless service answers; tests install a scripted one.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace platform {

// Message-box style bits and results, as the system's message box knows them.
enum TMsgStyle : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconHand = 0x10,
    MbIconQuestion = 0x20,
    MbIconExclamation = 0x30,
    MbIconAsterisk = 0x40,
    MbDefButton2 = 0x100,
};
enum TMsgResult : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

enum class TBeep { Info, Warning, Error };

class TUserInterface
{
public:
    virtual ~TUserInterface() = default;

    // A modal box; check boxes edit checkValues (left unchanged on Esc).
    // Returns a TMsgResult.
    virtual int MessageBox(const QString& caption, const QString& text, unsigned style,
                           const QStringList& checkCaptions, QVector<bool>& checkValues) = 0;
    // A wait panel over the active form; with patience an empty line and
    // "Chvilku strpení" follow the texts. Returns its id (never 0).
    virtual int ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass, bool patience) = 0;
    virtual void ClosePanel(int id) = 0;
    // Sleeps while the event loop goes on; true when the program is ending.
    virtual bool SleepAndProcessMessages(int milliseconds) = 0;
    virtual void ProcessMessages() = 0;
    virtual void Beep(TBeep kind) = 0;
    // Ends the program after the exit procedures ran; does not return except
    // in tests, where it throws.
    virtual void EndProgram(int exitCode) = 0;

    // The one-line text prompt; the answer (at most maxLength characters) is
    // written only on OK. Returns IdOk or IdCancel.
    virtual int PromptString(const QString& prompt, QString& answer, int maxLength) = 0;
    // The date prompt for a field of fieldLength characters (6 ddmmyy, 8
    // dd.mm.yy), written back in the field's own form only on OK.
    virtual int PromptDate(const QString& prompt, QString& date, int fieldLength) = 0;
    // The password prompt: the answer shows as "*", upper case when asked;
    // F10, F11 and F12 end it like OK. lastKey receives the command number
    // of the key that ended it (1 Enter or OK, 0 Esc). Without windows it
    // answers Cancel.
    virtual int PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase, int& lastKey);
    // The progress box over the active form for total units: returns its id
    // (never 0) and the redraw step (at least 1), the units between redraws.
    virtual int ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep) = 0;
    virtual void ProgressStep(int id, int position) = 0;
    // Stops and removes the box; with report and a text, the text is shown
    // with the total running time.
    virtual void ProgressFinish(int id, const QString& text, bool report) = 0;
};

// Answers without windows: boxes take their default button and are written to
// the standard error output.
class THeadlessUserInterface : public TUserInterface
{
public:
    int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                   QVector<bool>& checkValues) override;
    int ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass, bool patience) override;
    void ClosePanel(int id) override;
    bool SleepAndProcessMessages(int milliseconds) override;
    void ProcessMessages() override;
    void Beep(TBeep kind) override;
    void EndProgram(int exitCode) override;
    // Prompts answer Cancel and leave the value; the progress box shows nothing.
    int PromptString(const QString& prompt, QString& answer, int maxLength) override;
    int PromptDate(const QString& prompt, QString& date, int fieldLength) override;
    int ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep) override;
    void ProgressStep(int id, int position) override;
    void ProgressFinish(int id, const QString& text, bool report) override;

private:
    int m_nextPanel = 0;
};

// The default button of a style: Yes for Yes/No styles unless the second
// button is the default, else OK.
int DefaultButton(unsigned style);

TUserInterface& Ui();
// Installs a service (not owned); nullptr restores the headless one.
void SetUi(TUserInterface* ui);

// Key-press state that the waits of the engine watch: the forms feed every
// key press into KeyHookEvent.
struct TKeyHookState {
    bool installed = false;
    int lastKey = 0;      // 0 = none
    int shiftState = 0;   // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
    int count = 0;
    int mode = 0;         // 0 record, 1 swallow the next event, 2 pass through
};
TKeyHookState& KeyHook();
void KeyHookEvent(int key, int shiftState);

// Exit procedures run by EndProgram, latest first.
using TExitProc = std::function<void(int exitCode)>;
void AddExitProc(TExitProc proc);
void RunExitProcs(int exitCode);

// The one way to end the program: runs the exit procedures, then ends.
[[noreturn]] void TerminateProgram(int exitCode);

} // namespace platform
