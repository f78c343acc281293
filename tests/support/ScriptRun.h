// The repository's shell scripts run by a test run as root, as a user of a
// shared installation with an environment of the test's own.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace testing_support {

struct TScriptRun {
    int status = -1; // the exit status; -1 when it did not end normally in time
    QString said;    // its output and errors together
};

// Runs bash with the script as the user (a member of the installation's
// group, with the primary group: BecomeGroupUser), with PATH, the offscreen
// Qt platform and the environment given ("NAME=value" each) only.
TScriptRun RunScriptAs(uid_t user, gid_t primary, const QString& script, const QStringList& environment,
                       const QStringList& args = {});

} // namespace testing_support
