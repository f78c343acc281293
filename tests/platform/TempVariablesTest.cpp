// The temporary folder's variables: the programs point them at a folder of
// their own, and the programs they start get the values back byte for byte.
#include "platform/RJudgedPath.h"
#include "platform/RTempVariables.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What the user set: a value that is no UTF-8 text, one that is, and one unset.
const QByteArray UsersTmpdir("/tmp/slo\xff\xfe\xc3zka");
const QByteArray UsersTmp("/tmp/slo\xc5\xbeka");

// What a started program finds in TMPDIR, TMP and TEMP.
QByteArray SeenByAChild()
{
    QProcess child;
    child.setProcessEnvironment(platform::EnvironmentWithJudgedPath());
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"${TMPDIR-unset}\" \"${TMP-unset}\" "
                                                      "\"${TEMP-unset}\"")});
    return child.waitForFinished(60000) ? child.readAllStandardOutput() : QByteArray("<no end>");
}

// In a process of its own (the values are kept once a process): the user's
// values, then the program's folder twice; writes what a child found before,
// what the process itself holds then, and what a child found after, a line each.
const testing_support::TChildEntryRegistrar givenBack("temporary-variables-given-back", [](const QStringList& args) {
    qputenv("TMPDIR", UsersTmpdir);
    qputenv("TMP", UsersTmp);
    qunsetenv("TEMP");
    QByteArray said = SeenByAChild() + '\n';
    platform::PointTemporaryVariablesAt("/run/own\xff");
    platform::PointTemporaryVariablesAt("/run/own");
    said += qgetenv("TMPDIR") + '|' + qgetenv("TMP") + '|' + qgetenv("TEMP") + '\n';
    said += SeenByAChild() + '\n';
    QFile out(args.value(0));
    return out.open(QIODevice::WriteOnly) && out.write(said) == said.size() ? 0 : 1;
});

} // namespace

// The programs started get TMPDIR, TMP and TEMP as the user set them, the
// very bytes, also where they are no UTF-8 text; one unset stays unset.
TEST(TempVariablesTest, TheProgramsStartedGetTheUsersBytesBack)
{
    testing_support::TTempDir dir(false);
    const QString said = dir.File(QStringLiteral("said"));
    ASSERT_EQ(testing_support::RunChild(QStringLiteral("temporary-variables-given-back"), {said}), 0);
    const QByteArray users = UsersTmpdir + '|' + UsersTmp + "|unset";
    EXPECT_EQ(dir.Read(QStringLiteral("said")), users + '\n' + "/run/own|/run/own|/run/own\n" + users + '\n');
}
