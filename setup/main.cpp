// MivoPath: the first-run setup of an installation. The first argument names
// the product ("A" for MVQuelo), the second the installer's version subkey.
#include "setup/SetupForm.h"
#include "setup/SetupProgram.h"

#include "base/RaCommon.h"
#include "base/RaExitLog.h"

#include "ui/RaApplication.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaStartup.h"

int main(int argc, char** argv)
{
    ui::TRApplication app(argc, argv);
    ui::InstallProgramIcon();
    QCoreApplication::setApplicationName(QStringLiteral("Příprava k prvnímu spuštění"));
    base::InitializeEngine();
    ui::InstallFormsLayer();

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (setup::FindProduct(args.value(0)) < 0)
        return 0; // no product: nothing is shown and nothing touched
    if (setup::EmptyVersionArgument(args)) {
        base::ErrorBox(QStringLiteral("Verze instalace v parametrech programu je prázdná."),
                       QStringLiteral("Instalační klíč nebyl změněn."), true);
        return 1;
    }
    setup::TForm1 form(args);
    form.show();
    return app.exec();
}
