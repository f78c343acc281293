// A user-interface service that answers by script and records what it was
// asked, for tests of code that talks to the operator.
#pragma once

#include "platform/RUiService.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace testing_support {

// Thrown where the program would end.
struct TProgramEnded : std::runtime_error {
    explicit TProgramEnded(int code) : std::runtime_error("program ended"), exitCode(code) {}
    int exitCode;
};

// A prompt's scripted answer: the modal result and, on OK, the value typed.
struct TPromptAnswer {
    int result = platform::IdOk;
    QString value;
    int lastKey = 1; // the command number of the key that ended a password prompt
};

struct TShownBox {
    QString caption;
    QString text;
    unsigned style = 0;
    QStringList checkCaptions;
    QVector<bool> checkValues; // as the box was given them
};

class TScriptedUi : public platform::TUserInterface
{
public:
    TScriptedUi();
    ~TScriptedUi() override;

    // Answers for the next boxes, in order; without one a box takes its default button.
    std::deque<int> answers;
    // Values the next box with check boxes sets.
    std::deque<QVector<bool>> checkAnswers;
    // Called on every sleep with the number of the sleep (from 1).
    std::function<void(int)> onSleep;
    // Called on every panel shown with its texts (line1 + "|" + line2).
    std::function<void(const QString&)> onPanel;

    std::vector<TShownBox> boxes;
    QStringList panelsShown;     // line1 + "|" + line2
    int openPanels = 0;
    int sleeps = 0;
    qint64 sleptMs = 0;
    int beeps = 0;

    // Answers for the next prompts, in order; without one a prompt answers Cancel.
    std::deque<TPromptAnswer> promptAnswers;
    QStringList promptsShown;
    // The redraw step the next progress boxes return.
    int progressRedrawStep = 1;
    // "start|title|second text|total", "step|id|position", "finish|id|text|0 or 1".
    QStringList progressLog;
    int openProgress = 0;

    // Records a key press the way a form would.
    void PressKey(int key = 13);

    int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                   QVector<bool>& checkValues) override;
    int ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass, bool patience) override;
    void ClosePanel(int id) override;
    bool SleepAndProcessMessages(int milliseconds) override;
    void ProcessMessages() override {}
    void Beep(platform::TBeep) override { ++beeps; }
    void EndProgram(int exitCode) override;
    int PromptString(const QString& prompt, QString& answer, int maxLength) override;
    int PromptDate(const QString& prompt, QString& date, int fieldLength) override;
    // Takes its answer from promptAnswers as the other prompts; the value is
    // upper-cased when asked.
    int PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase, int& lastKey) override;
    int ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep) override;
    void ProgressStep(int id, int position) override;
    void ProgressFinish(int id, const QString& text, bool report) override;

private:
    int NextPrompt(const QString& prompt, QString& value, int maxLength);

    int m_nextPanel = 0;
};

} // namespace testing_support
