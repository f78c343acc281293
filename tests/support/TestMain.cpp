// Test entry: a headless application, test paths, a private work root and a
// private current folder.
#include "support/ChildProcess.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir workRoot;
    qputenv("MIVOPRAC_DIR", workRoot.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (const int status = testing_support::RunChildEntryIfAsked(); status >= 0)
        return status;
    // whatever a test leaves in the current folder (an error report, a log)
    // goes with this private folder, never into the checkout; children run
    // in their parent's
    QTemporaryDir workFolder;
    if (!workFolder.isValid() || !QDir::setCurrent(workFolder.path()))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
