// The programs take their own PATH from the judged folders before anything
// else, so that what a library of theirs starts by its name is never a
// member's file in "." or in a folder the group writes; without a safe place
// for its temporaries the setup says why, and nothing of printing.
#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/NoPrivatePlace.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testing_support;

// The setup program's question of the start script returns without a
// window; a library preloaded into it starts a program by its name as the
// program ends, as the desktop bus library starts "dbus-launch".
TEST(StartPathTest, WhatALibraryStartsByNameIsFoundOnlyInJudgedFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folders to the group and a member";
    TTempDir dir(false);
    const QString base = dir.Path();
    ASSERT_NO_FATAL_FAILURE(Own(base, 0, 0755));
    const QString name = QStringLiteral("mvquelo-zkouska-dbus-launch");
    const auto program = [&](const QString& where) {
        return QStringLiteral("#!/bin/sh\necho spusten > %1spusten-%2\n").arg(base, where).toUtf8();
    };
    // the member's in the current folder and in a folder the group writes
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("prace"), 0, 0775));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("prace/") + name, program(QStringLiteral("tecka")), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("Data"), 0, 02770));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("Data/") + name, program(QStringLiteral("data")), Member, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("bin"), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Put(base + QStringLiteral("bin/") + name, program(QStringLiteral("bin")), 0, 0755));
    ASSERT_NO_FATAL_FAILURE(Folder(base + QStringLiteral("domov"), 0, 0700));

    QProcess setup;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral(":.:%1Data:%1bin:/usr/bin:/bin").arg(base));
    environment.insert(QStringLiteral("HOME"), base + QStringLiteral("domov"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MVQUELO_STARTS_BY_NAME));
    environment.insert(QStringLiteral("MVQUELO_TEST_START"), name);
    environment.insert(QStringLiteral("MVQUELO_TEST_PATH_SEEN"), base + QStringLiteral("path.txt"));
    setup.setProcessEnvironment(environment); // no DBUS_SESSION_BUS_ADDRESS
    setup.setWorkingDirectory(base + QStringLiteral("prace"));
    setup.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../mivopath"));
    setup.setArguments({QStringLiteral("--konfigurace")});
    setup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setup.start();
    ASSERT_TRUE(setup.waitForFinished(60000));
    ASSERT_EQ(setup.exitStatus(), QProcess::NormalExit);

    QFile seen(base + QStringLiteral("path.txt"));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly)) << "the library ran";
    const QList<QByteArray> folders = seen.readAll().split(':');
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QFile::encodeName(base + QStringLiteral("bin")));
    for (const QByteArray& folder : folders)
        EXPECT_TRUE(folder.startsWith('/') && !folder.contains("Data")) << folder.constData();
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("spusten-tecka"))) << "the member's in \".\" never runs";
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("spusten-data")))
        << "nor the member's in a folder the group writes";
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("spusten-bin"))) << "a judged folder's program runs by its name";
}

namespace {

// Runs the setup program's question of the start script where no folder of
// the user's own can be had (LeavePrivatePlaces; args: the folder for /tmp,
// the file that gets what it says, the setup program, and "root" to stay
// root).
const TChildEntryRegistrar setupWithoutPlace("setup-without-place", [](const QStringList& args) {
    const int said = ::open(QFile::encodeName(args.value(1)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (said < 0)
        return 101;
    // opened before /tmp is covered: the build may stand below it
    const QByteArray path = QFile::encodeName(args.value(2));
    const int setup = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (setup < 0)
        return 105;
    if (const int left = LeavePrivatePlaces(args.value(0), args.value(3) == QLatin1String("root")); left != 0)
        return left;
    if (::dup2(said, 1) < 0 || ::dup2(said, 2) < 0)
        return 102;
    const char* argv[] = {path.constData(), "--konfigurace", nullptr};
    const char* environment[] = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "QT_QPA_PLATFORM=offscreen", nullptr};
    ::fexecve(setup, const_cast<char**>(argv), const_cast<char**>(environment));
    return 106;
});

} // namespace

// The start script asks the setup program at every start; without a place
// for the temporaries of it and its libraries it says why on the error
// output, as the programs do, but not that printing is unavailable: the
// setup prints nothing.
TEST(StartPathTest, WithoutAPlaceForTemporariesTheSetupSaysWhyAndNothingOfPrinting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member and to put a folder at /tmp";
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "root" : "member");
        TTempDir dir(false);
        const QString shared = dir.File(QStringLiteral("Pracovni"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
        const QString said = dir.File(QStringLiteral("said.txt"));
        QStringList arguments{shared, said, QCoreApplication::applicationDirPath() + QStringLiteral("/../mivopath")};
        if (asRoot)
            arguments << QStringLiteral("root");
        const int status = RunChild(QStringLiteral("setup-without-place"), arguments);
        if (status == NoMountNamespace)
            GTEST_SKIP() << "no mount namespace here";
        QFile file(said);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(status == 0 || status == 1 || status == 3 || status == 4) << "the question's answer: " << status;
        EXPECT_TRUE(text.contains(QStringLiteral("Dočasné soubory programu a knihoven, které používá, není kam "
                                                 "bezpečně zapsat: $XDG_RUNTIME_DIR není vaše vlastní složka (0700), "
                                                 "~/.cache/mvquelo nelze použít a ve složce /tmp smějí "
                                                 "přejmenovávat jiní.\n")));
        EXPECT_FALSE(text.contains(QStringLiteral("Tisk")));
        EXPECT_FALSE(text.contains(QStringLiteral("PDF")));
    }
}
