// The printing system as the printer object sees it: the destinations of the
// CUPS server with their defaults. Tests put a fake in place of libcups.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// What the server says of one queue, for the printer's information.
struct TCupsAttributes {
    QString Info;         // printer-info: the comment
    QString Location;     // printer-location
    QString MakeAndModel; // the driver
    QString DeviceUri;    // without user information
    int State = 3;        // printer-state: 3 idle, 4 processing, 5 stopped
    QStringList Reasons;  // printer-state-reasons
    int QueuedJobs = 0;
    bool Accepting = true;
};

// What the server answered to the last request libcups made on this thread.
struct TCupsAnswer {
    int Status = 0;  // the IPP status code: 0 successful-ok
    QString Name;    // its keyword ("client-error-not-authorized")
    QString Message; // the server's own words, when it gave any
    // An error of the client, the server or libcups; never a success.
    bool Refused() const { return Status >= 0x0400; }
    // What the refusal means for the operator, in Czech ("tiskárna tomuto
    // uživateli nedovoluje tisknout"); empty for a code it does not know.
    QString Reason() const;
};

// The steps of a raw job, in order; a failing step names itself.
enum class TRawStep { Open, StartDocument, StartPage, Write, EndPage, EndDocument };

// One raw job on a queue: the bytes go to the printer as they are.
class TRawJob
{
public:
    virtual ~TRawJob() = default;
    // False when the server did not take all the bytes.
    virtual bool Write(const char* data, qint64 length) = 0;
    // Ends the document; false when the server refuses it.
    virtual bool Finish() = 0;
    // Cancels the job (after any failure).
    virtual void Cancel() = 0;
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
    // The queue's attributes; false when the server does not know it.
    virtual bool Attributes(const QString& queue, TCupsAttributes& attributes);
    // Starts a raw job of one document; null with the failed step otherwise.
    virtual std::unique_ptr<TRawJob> StartRawJob(const QString& queue, const QString& title, TRawStep& failed);
    // Qt's print support hands a drawn job to the server when the job's
    // painter ends, on the calling thread, and keeps the server's answer to
    // itself; libcups keeps it as that thread's last answer. ForgetLastAnswer
    // right before that end, LastAnswer right after it: an answer to an
    // earlier request is never taken for the job's.
    virtual void ForgetLastAnswer(const QString& queue);
    virtual TCupsAnswer LastAnswer();
};

// The service in use: libcups unless a test put another in place.
TCupsService& Cups();
// Takes ownership; null restores libcups.
void SetCupsService(std::unique_ptr<TCupsService> service);

} // namespace report
