/*
 * Checks that a Qt configuration file placed beside the program does not change where Qt looks for
 * its files. The probe program is copied into a temporary folder next to a qt.conf or qt6.conf
 * that points the prefix, plugins and translations elsewhere, and then run. Its printed paths must
 * equal those this test process gets from QLibraryInfo.
 */
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>

#include <gtest/gtest.h>

using testing_support::TTempDir;

namespace {

// A "qt.conf" that a member of the group leaves in the program folder must
// neither stop the program nor move where Qt loads its plugins and texts from.
class QtPathsTest : public ::testing::TestWithParam<const char*>
{
};

} // namespace

TEST_P(QtPathsTest, AConfigurationBesideTheProgramIsIgnored)
{
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/qt_paths_probe");
    ASSERT_TRUE(QFile::exists(probe)) << probe;
    TTempDir dir(false);
    const QString copy = dir.File(QStringLiteral("qt_paths_probe"));
    ASSERT_TRUE(QFile::copy(probe, copy));
    // The evil plugins folder exists, so the configuration names a real folder, not a missing one.
    QDir(dir.Path()).mkdir(QStringLiteral("evil"));
    dir.Write(QString::fromLatin1(GetParam()),
              "[Paths]\nPrefix=/nonexistent\nPlugins=" + QFile::encodeName(dir.File(QStringLiteral("evil")))
                  + "\nTranslations=/nonexistent/translations\n");

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the child start without a display. Removing QT_PLUGIN_PATH leaves the
    // configuration file as the only other possible source of a plugin path.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    run.setProcessEnvironment(env);
    run.start(copy, {});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << err;
    ASSERT_EQ(run.exitCode(), 0) << err;

    // Whether the Czech Qt texts load from the real translations folder; the probe must print the
    // same as a 1 or a 0.
    const bool czech = QTranslator().load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    const QString expected = QStringLiteral("prefix=%1\nplugins=%2\ntranslations=%3\nczech=%4\n")
                                 .arg(QLibraryInfo::path(QLibraryInfo::PrefixPath),
                                      QLibraryInfo::path(QLibraryInfo::PluginsPath),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                      QString::number(czech ? 1 : 0));
    EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardOutput()), expected) << err;
}

INSTANTIATE_TEST_SUITE_P(Names, QtPathsTest, ::testing::Values("qt.conf", "qt6.conf"));
