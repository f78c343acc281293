// MVQuelo: composing, saving and printing death notices.
#include "browse/RaExport.h"
#include "notice/QlMainForm.h"

int main(int argc, char** argv)
{
    browse::InstallExportHooks();
    return notice::RunMivoQuelo(argc, argv);
}
