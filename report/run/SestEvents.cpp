#include "report/run/SestEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace report {

void ProcessEventsOnBudget(QEventLoop::ProcessEventsFlags flags)
{
    static QElapsedTimer last;
    if (last.isValid() && last.elapsed() < EventBudgetMs)
        return;
    QCoreApplication::processEvents(flags);
    last.start();
}

} // namespace report
