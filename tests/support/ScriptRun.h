// The repository's shell scripts run by a test run as root, as a user of a
// shared installation with an environment of the test's own.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <gtest/gtest.h>

namespace testing_support {

struct TScriptRun {
    int status = -1; // the exit status; -1 when it did not end normally in time
    QString said;    // its output and errors together
};

// How a script is started besides: its standard input from a terminal's
// device (else the test's), and its user a member of the primary group
// alone, not of the installation's group too.
struct TScriptStart {
    QString terminal;
    bool primaryGroupOnly = false;
};

// Runs bash with the script as the user (a member of the installation's
// group, with the primary group: BecomeGroupUser), with PATH, the offscreen
// Qt platform and the environment given ("NAME=value" each) only.
TScriptRun RunScriptAs(uid_t user, gid_t primary, const QString& script, const QStringList& environment,
                       const QStringList& args = {}, const TScriptStart& start = {});

// Copies the built setup program to the path (0755), with the owner and group.
void PutSetupProgram(const QString& path, uid_t owner, gid_t group);

// A test of the scripts, skipped unless run as root: a folder (root, ending
// in "/") that the installer and a member may pass through, holding a copy
// of the start and install scripts and the routines they share in
// "src/scripts/" (scripts) beside a stand-in build script that says
// "BUILT", and a build folder "src/build/" (build) with the setup program.
class TScriptTreeTest : public ::testing::Test
{
protected:
    void SetUp() override;

    QString root;
    QString scripts;
    QString build;

private:
    QTemporaryDir base;
};

} // namespace testing_support
