#include "support/ScriptedUi.h"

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
    boxes.push_back({caption, text, style, checkCaptions});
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
    return false;
}

void TScriptedUi::EndProgram(int exitCode)
{
    throw TProgramEnded(exitCode);
}

} // namespace testing_support
