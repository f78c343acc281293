/*
 * Runs a repository shell script as another user in a child process, and builds a temporary copy
 * of the script tree for tests. RunScriptAs turns everything into string arguments for the
 * registered child entry. The child sends its output to the parent's temporary file, optionally
 * takes a terminal as standard input, switches user with BecomeGroupUser and execs bash with a
 * small fixed environment. TScriptTreeTest::SetUp, only as root, copies the scripts and the setup
 * program into a folder that other users may traverse.
 */
#include "support/ScriptRun.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/SourceDir.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace testing_support {

namespace {

// args: the uid, the primary group, the output file, the script, the
// terminal for standard input or "-", "1" for the primary group alone, the
// number of environment entries, the entries, the script's arguments.
const TChildEntryRegistrar scriptAsUser("script-as-user", [](const QStringList& args) {
    // Opened without O_CREAT: the parent's temporary file must already exist. Standard output and
    // errors both go there, so said holds them interleaved.
    const int output = ::open(QFile::encodeName(args.value(2)).constData(), O_WRONLY | O_TRUNC);
    if (output < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
        return 101;
    if (args.value(4) != "-") {
        const int terminal = ::open(QFile::encodeName(args.value(4)).constData(), O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::dup2(terminal, 0) < 0)
            return 104;
    }
    // The last argument is false only when "1" was passed, that is when primaryGroupOnly was set.
    if (!BecomeGroupUser(uid_t(args.value(0).toUInt()), gid_t(args.value(1).toUInt()), args.value(5) != "1"))
        return 102;
    const qsizetype variables = args.value(6).toInt();
    // Built from scratch: only these two entries plus the given ones, so nothing of the test's
    // environment reaches the script.
    std::vector<QByteArray> bytes = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "QT_QPA_PLATFORM=offscreen"};
    for (qsizetype i = 0; i < variables; ++i)
        bytes.push_back(QFile::encodeName(args.value(7 + i)));
    std::vector<char*> env;
    for (QByteArray& variable : bytes)
        env.push_back(variable.data());
    env.push_back(nullptr);
    std::vector<QByteArray> words = {"bash", QFile::encodeName(args.value(3))};
    // The script's arguments follow the environment entries; for example, with 2 entries they
    // start at index 9.
    for (qsizetype i = 7 + variables; i < args.size(); ++i)
        words.push_back(QFile::encodeName(args.at(i)));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execve("/bin/bash", argv.data(), env.data());
    // Reached only when execve failed.
    return 103;
});

} // namespace

// Waits up to 120 s for the child, then reads its output back through the temporary file, which
// stays open.
TScriptRun RunScriptAs(uid_t user, gid_t primary, const QString& script, const QStringList& environment,
                       const QStringList& args, const TScriptStart& start)
{
    QTemporaryFile output;
    TScriptRun run;
    if (!output.open())
        return run;
    run.status = RunChild(QStringLiteral("script-as-user"),
                          QStringList{QString::number(user), QString::number(primary), output.fileName(), script,
                                      start.terminal.isEmpty() ? "-" : start.terminal, start.primaryGroupOnly ? "1" : "0",
                                      QString::number(environment.size())}
                              + environment + args,
                          120000);
    run.said = QString::fromUtf8(output.readAll());
    return run;
}

void PutSetupProgram(const QString& path, uid_t owner, gid_t group)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../mivopath", path)) << path.toStdString();
    Own(path, owner, 0755, group);
}

void TScriptTreeTest::SetUp()
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    root = QFileInfo(base.path()).canonicalFilePath() + "/";
    LetOthersPass(root);
    scripts = root + "src/scripts/";
    build = root + "src/build/";
    Folder(scripts, 0, 0755, 0);
    for (const char* script : {"run.sh", "install.sh", "program-folder.sh"})
        ASSERT_TRUE(QFile::copy(SourceDir() + "scripts/" + script, scripts + script)) << script;
    Put(scripts + "build.sh", "#!/bin/sh\necho BUILT\n", 0, 0755, 0);
    Folder(build, 0, 0755, 0);
    PutSetupProgram(build + "mivopath", 0, 0);
}

} // namespace testing_support
