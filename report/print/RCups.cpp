#include "report/print/RCups.h"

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
    static QByteArray last = qgetenv("CUPS_SERVER");
    const QByteArray now = qgetenv("CUPS_SERVER");
    if (now != last) {
        last = now;
        cupsSetServer(nullptr);
    }
}

class TLibCups final : public TCupsService
{
public:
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
