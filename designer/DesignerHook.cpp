/*
 * Runs the designer for a report component's edit request: the splash is shown, the window is
 * built through a factory, given the report, placed and shown modally. Each outcome maps to a
 * result code. InstallDesigner registers this with a factory that builds TFormSestE.
 */
#include "designer/DesignerHook.h"

#include "designer/DesignerBox.h"
#include "designer/SestE.h"
#include "platform/RUiService.h"
#include "report/run/SestTyp.h"
#include "report/view/SestLogo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>

namespace designer {

int RunDesigner(const report::TEditRequest& request, const TDesignerWindowFactory& factory)
{
    // An owned request fails with seJina, and any other fails with sePreruseno.
    const int failed = request.Owned ? report::seJina : report::sePreruseno;
    if (!request.Report)
        return failed;
    // The guard hides the splash on every exit, including exceptions; the explicit hides below
    // only take it down sooner.
    auto hideSplash = qScopeGuard([] { report::HideDesignerSplash(); });
    try {
        report::ShowDesignerSplash();
        // one pass without the operator's input, so that the splash maps
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_ptr<TDesignerWindow> window;
        try {
            // A factory that is empty, throws or returns null all lead to the resource error
            // below.
            window = factory ? factory(request.Owner) : nullptr;
        } catch (...) {
            window = nullptr;
        }
        if (!window) {
            report::HideDesignerSplash();
            DesignerBox(QStringLiteral("Chyba"), QStringLiteral("Nedostatek systémových prostředků"),
                        platform::MbOk | platform::MbIconHand);
            return failed;
        }
        // Printing is disabled before the report is loaded, as the window interface requires.
        if (request.Report->PrintLock)
            window->DisablePrint();
        const bool loaded = window->LoadReport(*request.Report, 1, request.KeepDescription);
        if (request.Owned)
            window->PlaceWindow(QRect(), 0, 2);
        else
            window->PlaceWindow(request.Rect, request.Position, request.WindowState);
        report::HideDesignerSplash();
        if (!loaded)
            return failed;
        return window->ShowModal() ? report::seOK : report::sePreruseno;
    } catch (...) {
        return failed;
    }
}

void InstallDesigner()
{
    report::RegisterDesignerHook([](const report::TEditRequest& request) {
        return RunDesigner(request, [](QObject* owner) -> std::unique_ptr<TDesignerWindow> {
            // qobject_cast gives null for an owner that is not a widget, so the window then has no
            // parent.
            return std::make_unique<TFormSestE>(qobject_cast<QWidget*>(owner));
        });
    });
}

} // namespace designer
