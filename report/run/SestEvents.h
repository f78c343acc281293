// Pending window events during the report's long operations (runs, printing,
// PDF, file output). They run at most once per budget interval, not once per
// record, section, page or picture: processing them each time repainted and
// flushed the progress window thousands of times a second and made a run on
// a display many times slower. A click on the abort button still comes
// through within the interval, and the operation stops at its next section.
#pragma once

#include <QEventLoop>

namespace report {

// Milliseconds between two passes over the pending events.
constexpr int EventBudgetMs = 50;

// Lets the pending events run when the budget interval has passed since the
// last pass; otherwise returns at once.
void ProcessEventsOnBudget(QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);
// The next pass comes one interval from now: an operation that shows its
// progress window does not stop to paint it when it ends sooner.
void RestartEventBudget();

} // namespace report
