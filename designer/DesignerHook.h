// How the report component opens the designer: the hook registered at
// start, and the window it runs.
#pragma once

#include "report/run/SestEditHook.h"

#include <functional>
#include <memory>

namespace report {
class TSestavaTyp;
}

namespace designer {

// What the hook needs of the designer's window.
class TDesignerWindow
{
public:
    virtual ~TDesignerWindow() = default;
    // Printing off before the report is loaded.
    virtual void DisablePrint() = 0;
    // Binds the window to the report; false when it is not to be shown.
    virtual bool LoadReport(report::TSestavaTyp& report, int reserved, bool keepDescription) = 0;
    // Bounds (when not empty), position and window state, as the preview
    // takes them.
    virtual void PlaceWindow(const QRect& rect, int position, int windowState) = 0;
    // Shows the window modally; true when it was closed with OK.
    virtual bool ShowModal() = 0;
};

// Makes the window for an owner (none: the application); none when it
// cannot be made.
using TDesignerWindowFactory = std::function<std::unique_ptr<TDesignerWindow>(QObject* owner)>;

// The designer's hook: the splash, the window, the report handed over,
// the window shown. 0 when closed with OK, 3 otherwise; when the window
// cannot be made or refuses the report 3, or 9 for an owned designer.
// Never throws.
int RunDesigner(const report::TEditRequest& request, const TDesignerWindowFactory& factory);

// Registers the hook with the designer's own window (TFormSestE).
void InstallDesigner();

} // namespace designer
