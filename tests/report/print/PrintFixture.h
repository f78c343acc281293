// A printing system of the test's own making and a printer object read anew
// from it, restored to the real one afterwards.
#pragma once

#include "report/print/RCups.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"

#include "support/PrivateCups.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

// Serves the queue list and server default from a state the test keeps hold of, so a test can
// change the queues after the service is installed; the resolution is 0 for any queue name.
class TFakeCups : public report::TCupsService
{
public:
    // Shared by the fixture's cups member and the service, so edits made through either show on
    // the printer object's next Refresh.
    struct TState {
        QList<report::TCupsDestination> destinations;
        QString serverDefault;
    };
    explicit TFakeCups(std::shared_ptr<TState> state) : m_state(std::move(state)) {}
    QList<report::TCupsDestination> Destinations() override { return m_state->destinations; }
    QString ServerDefault() override { return m_state->serverDefault; }
    int Resolution(const QString&) override { return 0; }

private:
    std::shared_ptr<TState> m_state;
};

// Builds one fake queue whose device URI is "tofile:/dev/null/" followed by the name, e.g.
// Queue("B") gets "tofile:/dev/null/B"; the driver defaults to "Test Laser" and the queue is not
// the user's default.
inline report::TCupsDestination Queue(const QString& name, const QString& driver = QStringLiteral("Test Laser"),
                                      bool userDefault = false)
{
    report::TCupsDestination d;
    d.Name = name;
    d.MakeAndModel = driver;
    d.DeviceUri = QStringLiteral("tofile:/dev/null/") + name;
    d.UserDefault = userDefault;
    return d;
}

class TFakeCupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake service is installed before the printer object is reset, so each test starts
        // with it in place.
        report::SetCupsService(std::make_unique<TFakeCups>(cups));
        ResetPrinterObject();
    }
    void TearDown() override
    {
        // Clears the Ghostscript candidates some tests set, removes the fake and resets the
        // printer object again, so the next test starts from nothing.
        report::SetGhostscriptLibraryCandidates({});
        report::SetCupsService(nullptr);
        ResetPrinterObject();
    }
    // Puts the queues in place and reads the list anew.
    void Install(const QList<report::TCupsDestination>& queues, const QString& serverDefault = QString())
    {
        cups->destinations = queues;
        cups->serverDefault = serverDefault;
        // With KeepSelection off, Refresh picks the selection by the default rules; switching it
        // back on lets a test's later Refresh calls keep the chosen printer.
        report::Printer().KeepSelection = false;
        report::Printer().Refresh();
        report::Printer().KeepSelection = true;
    }

    // Each test gets a fresh state, which SetUp hands to the fake service.
    std::shared_ptr<TFakeCups::TState> cups = std::make_shared<TFakeCups::TState>();
};

} // namespace testing_support
