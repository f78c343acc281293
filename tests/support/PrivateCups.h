// A private CUPS server for tests that talk to printers: cupsd runs in the
// foreground on a socket in a temporary folder with its own configuration,
// and its queues print through a tiny backend that appends every job to a
// file of the queue. Clients find it through CUPS_SERVER while it lives.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

class TPrivateCupsServer
{
public:
    TPrivateCupsServer();
    ~TPrivateCupsServer();
    TPrivateCupsServer(const TPrivateCupsServer&) = delete;
    TPrivateCupsServer& operator=(const TPrivateCupsServer&) = delete;

    // Starts the server; false with Error() when it cannot run.
    bool Start();
    const QString& Error() const { return m_error; }
    QString SocketPath() const;

    // A queue whose jobs are appended to its own file; with a driver it takes
    // PDF (or the type named) as a PostScript printer of that model, without
    // one it is raw.
    bool AddQueue(const QString& name, const QString& driverModel = QString(),
                  const QString& takes = QStringLiteral("application/pdf"));
    // Queues of the driver that refuse this user's jobs as a print server
    // does, by name: "Cizi" lets only another user print, "Kvota" has this
    // user over its quota already, "BezFiltru" takes only what a converter
    // that is not installed makes.
    bool AddRefusingQueues(const QString& driverModel);
    bool SetDefault(const QString& name);
    bool Pause(const QString& name);
    bool RemoveQueue(const QString& name);
    // What the queue's backend received so far.
    QByteArray Jobs(const QString& name) const;
    // Waits until the server has no job left to process.
    bool WaitForJobs(int timeoutMs = 15000);
    // Runs one of the CUPS client programs against the server.
    bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr);

private:
    QString Folder() const { return m_dir.path(); }
    QString JobFile(const QString& name) const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    QString m_error;
};

// Resets the printer object to a fresh state over the printing system in use.
void ResetPrinterObject();

// Starts the server, lets addQueues put the queues in place and turns the
// printer object to the server; false (with the server's Error()) when
// something failed.
bool StartPrivateCups(TPrivateCupsServer& server, const std::function<bool(TPrivateCupsServer&)>& addQueues);

// One private CUPS server for a whole suite (starting cupsd takes a moment);
// the suite puts its queues in place in its static AddQueues.
template <class TSuite>
class TPrivateCupsSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new TPrivateCupsServer;
        ready = StartPrivateCups(*server, TSuite::AddQueues);
        if (!ready)
            error = server->Error();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        ResetPrinterObject();
    }
    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the private CUPS server: " << error;
        ResetPrinterObject();
    }

    static inline TPrivateCupsServer* server = nullptr;
    static inline bool ready = false;
    static inline QString error;
};

} // namespace testing_support
