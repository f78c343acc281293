// Programs run as children of a test: the test program starts itself again
// with MVQUELO_TEST_CHILD naming an entry, which runs instead of the tests.
// For what only shows between processes (share modes, locks) or at the end
// of a program (exit procedures, exit status).
#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

// An entry gets the arguments given to StartChild; its result is the exit status.
using TChildEntry = std::function<int(const QStringList& args)>;

struct TChildEntryRegistrar {
    TChildEntryRegistrar(const char* name, TChildEntry entry);
};

// Called by the test program's main: runs the entry the environment names.
// Returns -1 when the program was not started as a child.
int RunChildEntryIfAsked();

// Starts the entry in a new process of this program (not waited for), or
// of a copy of it (program).
std::unique_ptr<QProcess> StartChild(const QString& entry, const QStringList& args,
                                     const QString& program = QString());
// Starts it and waits; the exit status, or -1 when it did not end normally
// in time.
int RunChild(const QString& entry, const QStringList& args, int timeoutMs = 60000,
             const QString& program = QString());
// Runs count processes of the entry at the same time; their exit statuses
// (-1 for one that did not end normally in time).
std::vector<int> RunChildrenTogether(const QString& entry, int count, const QStringList& args,
                                     int timeoutMs = 120000);

} // namespace testing_support
