#include "report/print/RCups.h"

#include <optional>

#include <cups/cups.h>

namespace report {

namespace {

QString Option(const cups_dest_t& dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

// Tells libcups to find its server anew when $CUPS_SERVER changed since the
// last call (tests start a server of their own).
void FollowServerSetting()
{
    // the first call takes the setting too: the library may have read an
    // older one before (Qt's print support asks it at start)
    static std::optional<QByteArray> last;
    const QByteArray now = qgetenv("CUPS_SERVER");
    if (!last || now != *last) {
        last = now;
        cupsSetServer(nullptr);
    }
}

// The user information of a device URI ("socket://user:secret@host") stays out.
QString WithoutUserInfo(const QString& uri)
{
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return uri;
    const qsizetype hostStart = scheme + 3;
    const qsizetype pathStart = uri.indexOf(QLatin1Char('/'), hostStart);
    const qsizetype at = uri.lastIndexOf(QLatin1Char('@'), pathStart < 0 ? -1 : pathStart);
    if (at < hostStart)
        return uri;
    return uri.left(hostStart) + uri.mid(at + 1);
}

class TLibRawJob final : public TRawJob
{
public:
    TLibRawJob(http_t* http, QByteArray queue, int job) : m_http(http), m_queue(std::move(queue)), m_job(job) {}
    ~TLibRawJob() override { httpClose(m_http); }
    bool Write(const char* data, qint64 length) override
    {
        while (length > 0) {
            const size_t n = size_t(std::min<qint64>(length, 65536));
            if (cupsWriteRequestData(m_http, data, n) != HTTP_STATUS_CONTINUE)
                return false;
            data += n;
            length -= qint64(n);
        }
        return true;
    }
    bool Finish() override { return cupsFinishDocument(m_http, m_queue.constData()) <= IPP_STATUS_OK_CONFLICTING; }
    void Cancel() override { cupsCancelJob2(m_http, m_queue.constData(), m_job, 0); }

private:
    http_t* m_http;
    QByteArray m_queue;
    int m_job;
};

class TLibCups final : public TCupsService
{
public:
    bool Attributes(const QString& queue, TCupsAttributes& attributes) override
    {
        FollowServerSetting();
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
        if (!dest)
            return false;
        attributes = TCupsAttributes();
        attributes.Info = Option(*dest, "printer-info");
        attributes.Location = Option(*dest, "printer-location");
        attributes.MakeAndModel = Option(*dest, "printer-make-and-model");
        attributes.DeviceUri = WithoutUserInfo(Option(*dest, "device-uri"));
        bool ok = false;
        const int state = Option(*dest, "printer-state").toInt(&ok);
        attributes.State = ok ? state : 3;
        const QString reasons = Option(*dest, "printer-state-reasons");
        for (const QString& reason : reasons.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (reason.trimmed() != QLatin1String("none"))
                attributes.Reasons << reason.trimmed();
        attributes.QueuedJobs = Option(*dest, "queued-job-count").toInt();
        attributes.Accepting = Option(*dest, "printer-is-accepting-jobs") != QLatin1String("false");
        cupsFreeDests(1, dest);
        return true;
    }

    std::unique_ptr<TRawJob> StartRawJob(const QString& queue, const QString& title, TRawStep& failed) override
    {
        FollowServerSetting();
        failed = TRawStep::Open;
        const QByteArray name = queue.toUtf8();
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (!http)
            return nullptr;
        cups_dest_t* dest = cupsGetNamedDest(http, name.constData(), nullptr);
        if (!dest) {
            httpClose(http);
            return nullptr;
        }
        cupsFreeDests(1, dest);
        const QByteArray jobTitle = title.toUtf8();
        const int job = cupsCreateJob(http, name.constData(), jobTitle.constData(), 0, nullptr);
        if (job <= 0) {
            failed = TRawStep::StartDocument;
            httpClose(http);
            return nullptr;
        }
        auto rawJob = std::make_unique<TLibRawJob>(http, name, job);
        if (cupsStartDocument(http, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            failed = TRawStep::StartPage;
            rawJob->Cancel();
            return nullptr;
        }
        return rawJob;
    }

    QList<TCupsDestination> Destinations() override
    {
        FollowServerSetting();
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QList<TCupsDestination> list;
        for (int i = 0; i < count; ++i) {
            const cups_dest_t& d = dests[i];
            if (d.instance)
                continue;
            TCupsDestination dest;
            dest.Name = QString::fromUtf8(d.name);
            dest.MakeAndModel = Option(d, "printer-make-and-model");
            dest.DeviceUri = Option(d, "device-uri");
            dest.UserDefault = d.is_default != 0;
            dest.Accepting = Option(d, "printer-is-accepting-jobs") != QLatin1String("false");
            dest.Paused = Option(d, "printer-state").toInt() == IPP_PSTATE_STOPPED;
            list.append(dest);
        }
        cupsFreeDests(count, dests);
        return list;
    }

    int Resolution(const QString& queue) override
    {
        FollowServerSetting();
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        int dpi = 0;
        if (cups_dest_t* dest = cupsGetDest(queue.toUtf8().constData(), nullptr, count, dests)) {
            if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
                if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
                    int y = 0;
                    ipp_res_t units = IPP_RES_PER_INCH;
                    const int x = ippGetResolution(attr, 0, &y, &units);
                    dpi = units == IPP_RES_PER_CM ? int(x * 2.54 + 0.5) : x;
                }
                cupsFreeDestInfo(info);
            }
        }
        cupsFreeDests(count, dests);
        return dpi;
    }

    QString ServerDefault() override
    {
        FollowServerSetting();
        return QString::fromUtf8(cupsGetDefault2(CUPS_HTTP_DEFAULT));
    }
};

std::unique_ptr<TCupsService>& Service()
{
    static std::unique_ptr<TCupsService> service;
    return service;
}

} // namespace

bool TCupsService::Attributes(const QString&, TCupsAttributes&)
{
    return false;
}

std::unique_ptr<TRawJob> TCupsService::StartRawJob(const QString&, const QString&, TRawStep& failed)
{
    failed = TRawStep::Open;
    return nullptr;
}

bool TCupsDestination::IsRaw() const
{
    const QString model = MakeAndModel.trimmed();
    return model.isEmpty() || model.compare(QLatin1String("Local Raw Printer"), Qt::CaseInsensitive) == 0;
}

TCupsService& Cups()
{
    std::unique_ptr<TCupsService>& service = Service();
    if (!service)
        service = std::make_unique<TLibCups>();
    return *service;
}

void SetCupsService(std::unique_ptr<TCupsService> service)
{
    Service() = std::move(service);
}

} // namespace report
