#include "ui/RaStartup.h"

#include "ui/RaCombo.h"
#include "ui/RaHelpLines.h"
#include "ui/RaMsgForms.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"

namespace ui {

// Installs the forms layer by calling each installer in turn, the forms user interface first and
// the suggested-values combo last.
void InstallFormsLayer()
{
    InstallFormsUi();
    InstallKeyHookFilter();
    InstallApplicationHooks();
    InstallHelpLines();
    InstallStatusTextHook();
    InstallSuggestedValuesCombo();
}

} // namespace ui
