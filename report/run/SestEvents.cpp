/*
 * Throttles event processing with one static timer: a pass runs only when the timer was never
 * started or is at least EventBudgetMs old, and each pass restarts it.
 */
#include "report/run/SestEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace report {

namespace {

QElapsedTimer& LastPass()
{
    static QElapsedTimer last;
    return last;
}

} // namespace

void ProcessEventsOnBudget(QEventLoop::ProcessEventsFlags flags)
{
    QElapsedTimer& last = LastPass();
    if (last.isValid() && last.elapsed() < EventBudgetMs)
        return;
    QCoreApplication::processEvents(flags);
    last.start();
}

void RestartEventBudget()
{
    LastPass().start();
}

} // namespace report
