// MVQuelo: composing, saving and printing death notices.
#include "base/RaTempFiles.h"
#include "browse/RaColumnChooser.h"
#include "browse/RaDbfExport.h"
#include "browse/RaExport.h"
#include "designer/DesignerHook.h"
#include "notice/QlMainForm.h"
#include "platform/RJudgedPath.h"
#include "report/view/SestViewServices.h"

int main(int argc, char** argv)
{
    // before anything may start a program by its name
    platform::UseJudgedPath();
    // before the application and any library: what they make for themselves
    // stands where nobody else may change it, whatever TMPDIR says
    base::UseOwnTemporaryFolder(true); // it prints and writes PDF
    browse::InstallExportHooks();
    browse::InstallDbfExportHook();
    browse::InstallColumnChooserHook();
    report::InstallReportServices();
    designer::InstallDesigner();
    return notice::RunMivoQuelo(argc, argv);
}
