// MVQuelo: composing, saving and printing death notices.
#include "browse/RaDbfExport.h"
#include "browse/RaExport.h"
#include "notice/QlMainForm.h"

int main(int argc, char** argv)
{
    browse::InstallExportHooks();
    browse::InstallDbfExportHook();
    return notice::RunMivoQuelo(argc, argv);
}
