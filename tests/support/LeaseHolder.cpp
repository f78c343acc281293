/*
 * Runs a child entry that opens the files, becomes another user, takes a write lease on each file
 * and then answers line queries about those leases; TLeaseHolder starts that child and talks to it
 * over stdin and stdout. The child prints "held" once its leases are set, and then answers each
 * "?" line with "kept" or "broken". Kept calls Holds, so the "held" line is always read before any
 * answer. Statuses 100, 101 and 102 mean the user switch, taking a lease or giving one back
 * failed.
 */
#include "support/LeaseHolder.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

constexpr int Deadline = 20000;

// args: the way ("keeps" or "gives-back"), the user to become, the files.
int HoldLeases(const QStringList& args)
{
    // args: 0 the way, 1 the uid, then the files.
    const bool givesBack = args.value(0) == QLatin1String("gives-back");
    std::vector<int> opened;
    // Files are opened before the user changes, so the test's user decides access; a failed open
    // is kept as -1 and gives status 101.
    for (const QString& file : args.mid(2))
        opened.push_back(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (!BecomeGroupUser(uid_t(args.value(1).toUInt())))
        return 100;
    sigset_t breaks;
    sigemptyset(&breaks);
    sigaddset(&breaks, SIGIO);
    // Blocked, SIGIO waits queued for sigwaitinfo; ignored, a break cannot end the process.
    if (givesBack)
        ::sigprocmask(SIG_BLOCK, &breaks, nullptr); // taken by sigwaitinfo, with the file's descriptor
    else
        std::signal(SIGIO, SIG_IGN);
    for (const int fd : opened)
        if (fd < 0 || ::fcntl(fd, F_SETSIG, givesBack ? SIGIO : 0) != 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
            return 101;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    // One break is awaited per file; si_fd names which lease to release.
    for (std::size_t given = 0; givesBack && given < opened.size(); ++given) {
        siginfo_t info {};
        if (::sigwaitinfo(&breaks, &info) != SIGIO || ::fcntl(info.si_fd, F_SETLEASE, F_UNLCK) != 0)
            return 102;
    }
    // each line asked answers whether every lease is still whole (no open broke it)
    char byte;
    // Ends with status 0 once stdin closes.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
        if (byte != '\n')
            continue;
        bool kept = true;
        for (const int fd : opened)
            kept = kept && ::fcntl(fd, F_GETLEASE) == F_WRLCK;
        std::fputs(kept ? "kept\n" : "broken\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}

const TChildEntryRegistrar holdLeases("hold-leases", HoldLeases);

} // namespace

TLeaseHolder::TLeaseHolder(TWay way, const QStringList& files, uid_t as)
    : m_child(StartChild(QStringLiteral("hold-leases"),
                         QStringList{way == GivesBack ? QStringLiteral("gives-back") : QStringLiteral("keeps"),
                                     QString::number(as)}
                             + files))
{
}

TLeaseHolder::~TLeaseHolder()
{
    // The child only ends when stdin closes, so it is killed and then reaped.
    m_child->kill();
    m_child->waitForFinished(Deadline);
}

bool TLeaseHolder::Holds()
{
    // "held" is read once and cached, so later lines go to Kept.
    m_holds = m_holds || Answer() == "held";
    return m_holds;
}

bool TLeaseHolder::Kept()
{
    if (!Holds())
        return false;
    m_child->write("?\n");
    return Answer() == "kept";
}

QByteArray TLeaseHolder::Answer()
{
    // Empty when no whole line arrives within a wait, as when the child exits before printing
    // "held".
    while (!m_child->canReadLine())
        if (!m_child->waitForReadyRead(Deadline))
            return QByteArray();
    return m_child->readLine().trimmed();
}

} // namespace testing_support
