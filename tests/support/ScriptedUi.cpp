/*
 * Implements the scripted user interface. Construction installs it as the platform's interface and
 * clears the key-hook state; destruction uninstalls it and clears that state again. Each dialog
 * call records what it was asked and takes the next answer from its queue, falling back to the
 * style's default button or to Cancel when the queue is empty. Panels and progress boxes draw ids
 * from one shared counter, and the open counts rise and fall with show and close, so a test can
 * check that each one was closed.
 */
#include "support/ScriptedUi.h"

#include "base/RaCommon.h"

namespace testing_support {

TScriptedUi::TScriptedUi()
{
    platform::SetUi(this);
    platform::KeyHook() = platform::TKeyHookState{};
}

TScriptedUi::~TScriptedUi()
{
    platform::SetUi(nullptr);
    platform::KeyHook() = platform::TKeyHookState{};
}

void TScriptedUi::PressKey(int key)
{
    platform::KeyHookEvent(key, 0);
}

int TScriptedUi::MessageBox(const QString& caption, const QString& text, unsigned style,
                            const QStringList& checkCaptions, QVector<bool>& checkValues)
{
    // Recorded before scripted check values overwrite checkValues, so the entry keeps the values
    // the box was given.
    boxes.push_back({caption, text, style, checkCaptions, checkValues});
    // Only a box with check boxes takes a checkAnswers entry.
    if (!checkCaptions.isEmpty() && !checkAnswers.empty()) {
        checkValues = checkAnswers.front();
        checkAnswers.pop_front();
    }
    if (answers.empty())
        return platform::DefaultButton(style);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

int TScriptedUi::ShowPanel(const QString& line1, const QString& line2, bool, bool, bool)
{
    panelsShown << line1 + QLatin1Char('|') + line2;
    ++openPanels;
    if (onPanel)
        onPanel(panelsShown.last());
    // Ids start at 1 and come from the same counter as progress boxes.
    return ++m_nextPanel;
}

void TScriptedUi::ClosePanel(int)
{
    --openPanels;
}

bool TScriptedUi::SleepAndProcessMessages(int milliseconds)
{
    ++sleeps;
    sleptMs += milliseconds;
    if (onSleep)
        onSleep(sleeps);
    // Always returns false, after onSleep has had its turn, for example to change the state that
    // the loop under test waits for.
    return false;
}

void TScriptedUi::EndProgram(int exitCode)
{
    // Throws instead of exiting, so a test can catch TProgramEnded and check the exit code.
    throw TProgramEnded(exitCode);
}

int TScriptedUi::NextPrompt(const QString& prompt, QString& value, int maxLength)
{
    promptsShown << prompt;
    // As the real prompt: every answer tells whether it was cancelled.
    if (promptAnswers.empty()) {
        base::PromptCancelled = true;
        return platform::IdCancel;
    }
    const TPromptAnswer a = promptAnswers.front();
    promptAnswers.pop_front();
    base::PromptCancelled = a.result != platform::IdOk;
    if (a.result == platform::IdOk)
        value = maxLength > 0 ? a.value.left(maxLength) : a.value;
    return a.result;
}

int TScriptedUi::PromptString(const QString& prompt, QString& answer, int maxLength)
{
    return NextPrompt(prompt, answer, maxLength);
}

int TScriptedUi::PromptDate(const QString& prompt, QString& date, int fieldLength)
{
    return NextPrompt(prompt, date, fieldLength);
}

int TScriptedUi::PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase,
                                int& lastKey)
{
    // The key is read before NextPrompt removes the answer; with no answer queued it is 0.
    const int key = promptAnswers.empty() ? 0 : promptAnswers.front().lastKey;
    const int result = NextPrompt(prompt, answer, maxLength);
    lastKey = result == platform::IdOk ? key : 0;
    if (result == platform::IdOk && upperCase)
        answer = answer.toUpper();
    return result;
}

int TScriptedUi::ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep)
{
    progressLog << QStringLiteral("start|%1|%2|%3").arg(title, secondText).arg(total);
    ++openProgress;
    redrawStep = progressRedrawStep;
    return ++m_nextPanel;
}

void TScriptedUi::ProgressStep(int id, int position)
{
    progressLog << QStringLiteral("step|%1|%2").arg(id).arg(position);
}

void TScriptedUi::ProgressFinish(int id, const QString& text, bool report)
{
    progressLog << QStringLiteral("finish|%1|%2|%3").arg(id).arg(text).arg(report ? 1 : 0);
    --openProgress;
}

} // namespace testing_support
