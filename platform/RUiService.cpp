/*
 * Gives the program a user interface that works without a screen, and the process-wide hooks
 * around it. Ui() hands out whatever SetUi installed, or a headless instance when nothing is
 * installed. The headless instance prints messages to standard error, answers each message with
 * its default button, cancels every prompt and numbers its panels. Exit procedures are collected
 * in a list that TerminateProgram runs before the interface ends the program.
 */
#include "platform/RUiService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

int DefaultButton(unsigned style)
{
    // The low four bits choose the button set and MbDefButton2 chooses its second button: MbYesNo
    // with MbDefButton2 gives IdNo, and any set not listed gives IdOk.
    const unsigned buttons = style & 0xF;
    const bool second = style & MbDefButton2;
    switch (buttons) {
    case MbYesNo:
    case MbYesNoCancel: return second ? IdNo : IdYes;
    case MbOkCancel: return second ? IdCancel : IdOk;
    default: return IdOk;
    }
}

int THeadlessUserInterface::MessageBox(const QString& caption, const QString& text, unsigned style,
                                       const QStringList&, QVector<bool>&)
{
    // The default button is returned, so a run with nobody at the screen carries on as if the user
    // had accepted it.
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return DefaultButton(style);
}

int THeadlessUserInterface::ShowPanel(const QString&, const QString&, bool, bool, bool)
{
    // Panels and progress panels draw from one counter, so their ids start at 1 and never repeat
    // within a run.
    return ++m_nextPanel;
}

void THeadlessUserInterface::ClosePanel(int) {}

bool THeadlessUserInterface::SleepAndProcessMessages(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(ulong(milliseconds));
    ProcessMessages();
    return false;
}

void THeadlessUserInterface::ProcessMessages()
{
    // Events are processed only on the application's thread, and nothing happens while no
    // application object exists.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

void THeadlessUserInterface::Beep(TBeep) {}

void THeadlessUserInterface::EndProgram(int exitCode)
{
    std::fflush(nullptr);
    std::exit(exitCode);
}

int TUserInterface::PromptPassword(const QString&, QString&, int, bool, int& lastKey)
{
    lastKey = 0;
    return IdCancel;
}

int THeadlessUserInterface::PromptString(const QString&, QString&, int)
{
    return IdCancel;
}

int THeadlessUserInterface::PromptDate(const QString&, QString&, int)
{
    return IdCancel;
}

int THeadlessUserInterface::ProgressStart(const QString&, const QString&, int, int& redrawStep)
{
    redrawStep = 1;
    return ++m_nextPanel;
}

void THeadlessUserInterface::ProgressStep(int, int) {}

void THeadlessUserInterface::ProgressFinish(int, const QString&, bool) {}

static THeadlessUserInterface& Headless()
{
    static THeadlessUserInterface ui;
    return ui;
}

static TUserInterface* g_ui = nullptr;

TUserInterface& Ui()
{
    // SetUi does not take ownership, and SetUi(nullptr) falls back to the headless instance.
    return g_ui ? *g_ui : Headless();
}

void SetUi(TUserInterface* ui)
{
    g_ui = ui;
}

TKeyHookState& KeyHook()
{
    static TKeyHookState state;
    return state;
}

void KeyHookEvent(int key, int shiftState)
{
    TKeyHookState& h = KeyHook();
    if (!h.installed)
        return;
    // Mode 1 swallows a single key and then returns to recording, mode 2 ignores every key, and
    // any other mode records the key.
    switch (h.mode) {
    case 1: h.mode = 0; break;
    case 2: break;
    default:
        h.lastKey = key;
        h.shiftState = shiftState;
        ++h.count;
        break;
    }
}

static std::vector<TExitProc>& ExitProcs()
{
    static std::vector<TExitProc> procs;
    return procs;
}

void AddExitProc(TExitProc proc)
{
    ExitProcs().push_back(std::move(proc));
}

void RunExitProcs(int exitCode)
{
    // each procedure runs once, even when one of them ends the program again
    std::vector<TExitProc> procs;
    procs.swap(ExitProcs());
    // Procedures run last-added first, and an exception from one is swallowed so that the rest
    // still run.
    for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
        try {
            (*it)(exitCode);
        } catch (...) {
        }
    }
}

void TerminateProgram(int exitCode)
{
    RunExitProcs(exitCode);
    Ui().EndProgram(exitCode);
    std::exit(exitCode); // a service that returned must not keep the program alive
}

} // namespace platform
