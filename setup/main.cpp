// MivoPath: the first-run setup of an installation. The first argument names
// the product ("A" for MVQuelo), the second the installer's version subkey.
#include "setup/SetupForm.h"
#include "setup/SetupProgram.h"
#include "setup/SetupRecords.h"

#include "base/RaCommon.h"
#include "base/RaExitLog.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"
#include "base/RaUnzip.h"

#include "platform/RFileSizeSignal.h"
#include "platform/RFolderAccess.h"
#include "platform/RJudgedPath.h"

#include "ui/RaApplication.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaStartup.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The arguments of an option that takes the program folder and the number
// of the installation's former group (gid_t(-1) when not given); false, the
// usage said, when they are otherwise.
bool FolderAndFormerGroup(const QStringList& args, gid_t& former)
{
    bool ok = args.size() == 2;
    if (args.size() == 3) {
        const uint group = args.at(2).toUInt(&ok);
        ok = ok && group != uint(-1);
        former = ok ? gid_t(group) : gid_t(-1);
    }
    if (!ok)
        std::fprintf(stderr, "Použití: mivopath %s <složka programu> [<číslo dřívější skupiny>]\n",
                     args.value(0).toLocal8Bit().constData());
    return ok;
}

// The exit status of the walk and of the question whether a move is
// recorded: a program folder that cannot be opened, a move not finished, or 0.
int MoveStatus(bool failed, bool unfinished)
{
    return failed ? setup::FolderFailedStatus : unfinished ? setup::MoveUnfinishedStatus : 0;
}

// Tells the install script each line, one on its own line of the error output.
void SayLines(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // before anything may start a program by its name
    platform::UseJudgedPath();
    // before the application and any library: what they make for themselves
    // stands where nobody else may change it, whatever TMPDIR says
    base::UseOwnTemporaryFolder(false); // the setup prints nothing
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.value(0) == setup::RightsOption) {
        // the install script's re-install: the group's rights by the setup's
        // own walk, and what was left alone named; the group the installation
        // had when the script moved it to another
        gid_t former = gid_t(-1);
        if (!FolderAndFormerGroup(args, former))
            return 2;
        QCoreApplication app(argc, argv);
        bool unfinished = false;
        bool failed = false;
        SayLines(setup::GrantInstallationRights(args.at(1), former, &unfinished, &failed));
        return MoveStatus(failed, unfinished);
    }
    if (args.value(0) == setup::MoveRecordOption) {
        // the install script asks whether a move is recorded, or has the
        // record of a move made before the program folder takes a new group
        gid_t former = gid_t(-1);
        if (!FolderAndFormerGroup(args, former))
            return 2;
        QCoreApplication app(argc, argv);
        bool pending = false;
        bool failed = false;
        const QStringList lines = former != gid_t(-1) ? setup::RecordGroupMove(args.at(1), former)
                                                      : setup::GroupMoveState(args.at(1), &pending, &failed);
        SayLines(lines);
        if (former != gid_t(-1))
            return lines.isEmpty() ? 0 : setup::FolderFailedStatus;
        return MoveStatus(failed, pending);
    }
    if (args.value(0) == setup::ConfigStateOption) {
        // the start script asks whether MVQuelo can start from the configuration here
        QCoreApplication app(argc, argv);
        QString reason;
        const setup::TConfigState state = setup::ConfigurationState(reason);
        if (!reason.isEmpty())
            std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
        return int(state);
    }
    QString refusal;
    if (const int status = setup::CheckArguments(args, refusal); status != 0) {
        // nothing is shown and nothing touched; whoever started it learns why
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return status;
    }
    platform::IgnoreFileSizeSignal();
    platform::UseGroupCreationMask(); // the installation's group shares what the setup creates
    ui::TRApplication app(argc, argv);
    ui::InstallProgramIcon();
    QCoreApplication::setApplicationName(QStringLiteral("Příprava k prvnímu spuštění"));
    base::InitializeEngine();
    base::RemoveStaleTemporariesAtStart();
    // what a restore killed midway left in the installation
    base::RemoveKilledUnpacking(base::GetProgramFolder());
    ui::InstallFormsLayer();

    if (setup::EmptyVersionArgument(args)) {
        base::ErrorBox(QStringLiteral("Verze instalace v parametrech programu je prázdná."),
                       QStringLiteral("Instalační klíč nebyl změněn."), true);
        return 1;
    }
    setup::TForm1 form(args);
    form.show();
    const int result = app.exec();
    return form.Run().done ? result : 1; // closed after a failed OK: nothing is set up
}
