// The printing system as the printer object sees it: the destinations of the
// CUPS server with their defaults. Tests put a fake in place of libcups.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace report {

struct TCupsDestination {
    QString Name;
    QString MakeAndModel; // the driver; "Local Raw Printer" or empty on a raw queue
    QString DeviceUri;    // the port
    bool UserDefault = false;
    bool Accepting = true;
    bool Paused = false;
    bool IsRaw() const;
};

class TCupsService
{
public:
    virtual ~TCupsService() = default;
    // The queues of the server (instances left out), in the server's order.
    virtual QList<TCupsDestination> Destinations() = 0;
    // The server's default queue, empty when there is none.
    virtual QString ServerDefault() = 0;
    // The queue's default resolution in dots per inch, 0 when it does not say.
    virtual int Resolution(const QString& queue) = 0;
};

// The service in use: libcups unless a test put another in place.
TCupsService& Cups();
// Takes ownership; null restores libcups.
void SetCupsService(std::unique_ptr<TCupsService> service);

} // namespace report
