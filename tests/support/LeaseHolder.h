// Another process that holds files by write leases (fcntl F_SETLEASE), as a
// member of the installation's group may hold a file of its own, or a file
// server a file it shares: a child of the test that takes the leases and
// keeps them until the object goes.
#pragma once

#include <QProcess>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace testing_support {

class TLeaseHolder
{
public:
    enum TWay {
        Keeps,    // ignores the signal of a lease break: never gives a file back
        GivesBack // gives a file back as soon as its break is signalled
    };
    // Each file is opened as the test's user, then the child becomes the
    // user as (0: stays; the lease is its owner's to take) and leases them.
    TLeaseHolder(TWay way, const QStringList& files, uid_t as = 0);
    ~TLeaseHolder();
    TLeaseHolder(const TLeaseHolder&) = delete;
    TLeaseHolder& operator=(const TLeaseHolder&) = delete;

    // Whether the child holds the leases (waits until it has said so).
    bool Holds();
    // Whether it holds every lease still whole: no other process opened
    // one of the files since it took them (the open breaks the lease, even
    // one refused while the holder keeps it).
    bool Kept();

private:
    QByteArray Answer(); // the child's next line
    std::unique_ptr<QProcess> m_child;
    bool m_holds = false;
};

} // namespace testing_support
