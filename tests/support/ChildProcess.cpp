/*
 * Runs a named function in a fresh process of the test binary. Registrars fill a name-to-entry map
 * during static initialization. StartChild relaunches the binary with the name and the 0x1F-joined
 * arguments in two environment variables, and RunChildEntryIfAsked in the child reads them back
 * and runs that entry. Waiting turns each child into its exit code, or -1 after a timeout or an
 * abnormal end.
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <map>
#include <string>

namespace testing_support {

namespace {

const char* const ChildVariable = "MVQUELO_TEST_CHILD";
const char* const ArgumentsVariable = "MVQUELO_TEST_CHILD_ARGS";

std::map<std::string, TChildEntry>& Entries()
{
    // A function-local static is built on first use, so registrars in other files can fill it
    // whatever order static initializers run in.
    static std::map<std::string, TChildEntry> entries;
    return entries;
}

} // namespace

TChildEntryRegistrar::TChildEntryRegistrar(const char* name, TChildEntry entry)
{
    Entries()[name] = std::move(entry);
}

int RunChildEntryIfAsked()
{
    const QByteArray name = qgetenv(ChildVariable);
    // -1 tells the caller this is no child run; 125 below marks a name nothing registered.
    if (name.isEmpty())
        return -1;
    const auto it = Entries().find(name.toStdString());
    if (it == Entries().end())
        return 125;
    // SkipEmptyParts drops empty arguments, so each later argument moves down one index.
    const QStringList args = qEnvironmentVariable(ArgumentsVariable).split(QChar(0x1F), Qt::SkipEmptyParts);
    return it->second(args);
}

std::unique_ptr<QProcess> StartChild(const QString& entry, const QStringList& args, const QString& program)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildVariable), entry);
    env.insert(QString::fromLatin1(ArgumentsVariable), args.join(QChar(0x1F)));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                   {QStringLiteral("--gtest_filter=-*")});
    return process;
}

static int WaitForChild(QProcess& process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitCode();
}

int RunChild(const QString& entry, const QStringList& args, int timeoutMs, const QString& program)
{
    return WaitForChild(*StartChild(entry, args, program), timeoutMs);
}

std::vector<int> RunChildrenTogether(const QString& entry, int count, const QStringList& args, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> children;
    // Every child starts before any is waited on, so they run at the same time.
    for (int i = 0; i < count; ++i)
        children.push_back(StartChild(entry, args));
    std::vector<int> statuses;
    for (auto& child : children)
        statuses.push_back(WaitForChild(*child, timeoutMs));
    return statuses;
}

} // namespace testing_support
