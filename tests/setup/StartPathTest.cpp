// The programs take their own PATH from the judged folders before anything
// else, so that what a library of theirs starts by its name is never a
// member's file in "." or in a folder the group writes.
#include "support/GroupUsers.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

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
