// Test entry: a headless application, test paths, a private work root and a
// private current folder.
#include "support/ChildProcess.h"
#include "support/GroupUsers.h"

#include "platform/RFolderAccess.h"
#include "ui/RaApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The folder a test program's children make their own folders in.
const char* const ParentFolderVariable = "MVQUELO_TEST_PARENT_TEMP";

// Started by a test program: one of its child entries, or the process of a
// death test that runs its statement.
bool IsChildOfATestProgram(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("MVQUELO_TEST_CHILD"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    // One folder holds the work root and the current folder. A child makes
    // its folder in its parent's, and everything it puts in the temporary
    // folder goes there too: a child that is killed or dies (whose own
    // folders are never removed) leaves nothing once its parent ends.
    const QString parentFolder = IsChildOfATestProgram(argc, argv) ? qEnvironmentVariable(ParentFolderVariable)
                                                                   : QString();
    QTemporaryDir folder(parentFolder.isEmpty()
                             ? QDir::tempPath() + QLatin1Char('/') + QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                   + QStringLiteral("-XXXXXX")
                             : parentFolder + QStringLiteral("/child-XXXXXX"));
    const QString workRoot = folder.path() + QStringLiteral("/work");
    const QString workFolder = folder.path() + QStringLiteral("/current");
    if (!folder.isValid() || !QDir().mkpath(workRoot) || !QDir().mkpath(workFolder))
        return 1;
    qputenv(ParentFolderVariable, QFile::encodeName(folder.path()));
    if (parentFolder.isEmpty()) {
        // the programs' lock files (and Qt's runtime folder) go with it too;
        // children share their parent's
        const QString runtime = folder.path() + QStringLiteral("/runtime");
        if (!QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return 1;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    } else {
        qputenv("TMPDIR", QFile::encodeName(folder.path()));
    }
    qputenv("MIVOPRAC_DIR", QFile::encodeName(workRoot));
    QStandardPaths::setTestModeEnabled(true);
    // the tests' users share the group of an installation, which their
    // program file (root's) does not stand for
    platform::SetInstallationGroup(testing_support::Group);
    QApplication app(argc, argv);
    // the forms' font, as the programs set it, once in the current folder
    // that takes what the tests leave
    const bool child = IsChildOfATestProgram(argc, argv);
    if (child)
        ui::InstallFormFont();
    if (const int status = testing_support::RunChildEntryIfAsked(); status >= 0)
        return status;
    // whatever a test leaves in the current folder (an error report, a log)
    // goes with this private folder, never into the checkout; children run
    // in their parent's
    if (!QDir::setCurrent(workFolder))
        return 1;
    if (!child)
        ui::InstallFormFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
