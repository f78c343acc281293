#include "report/print/RCups.h"

#include <optional>

#include <cups/cups.h>
#include <dlfcn.h>

namespace report {

namespace {

// libcups is loaded when printers are first asked about, not with the
// program: it brings TLS, Kerberos and Avahi with it, which the start does
// not need. The same library serves Qt's own print support.
struct TCupsLibrary {
    decltype(&::cupsGetOption) GetOption = nullptr;
    decltype(&::cupsSetServer) SetServer = nullptr;
    decltype(&::cupsServer) Server = nullptr;
    decltype(&::cupsEncryption) Encryption = nullptr;
    decltype(&::ippPort) Port = nullptr;
    decltype(&::httpConnect2) Connect = nullptr;
    decltype(&::httpClose) Close = nullptr;
    decltype(&::cupsGetNamedDest) GetNamedDest = nullptr;
    decltype(&::cupsGetDests2) GetDests = nullptr;
    decltype(&::cupsGetDest) GetDest = nullptr;
    decltype(&::cupsFreeDests) FreeDests = nullptr;
    decltype(&::cupsCopyDestInfo) CopyDestInfo = nullptr;
    decltype(&::cupsFindDestDefault) FindDestDefault = nullptr;
    decltype(&::cupsFreeDestInfo) FreeDestInfo = nullptr;
    decltype(&::ippGetResolution) GetResolution = nullptr;
    decltype(&::cupsGetDefault2) GetDefault = nullptr;
    decltype(&::cupsCreateJob) CreateJob = nullptr;
    decltype(&::cupsStartDocument) StartDocument = nullptr;
    decltype(&::cupsWriteRequestData) WriteRequestData = nullptr;
    decltype(&::cupsFinishDocument) FinishDocument = nullptr;
    decltype(&::cupsCancelJob2) CancelJob = nullptr;
    decltype(&::cupsLastError) LastError = nullptr;
    decltype(&::cupsLastErrorString) LastErrorString = nullptr;
    decltype(&::ippErrorString) ErrorString = nullptr;
    // libcups' own way to clear the thread's last answer; not in its public
    // headers, so it may be missing (then a request answered well clears it)
    void (*SetError)(ipp_status_t status, const char* message, int localize) = nullptr;
};

// The library with every function it must have; null when it cannot be loaded.
const TCupsLibrary* LoadCupsLibrary()
{
    static const std::optional<TCupsLibrary> library = []() -> std::optional<TCupsLibrary> {
        void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        TCupsLibrary l;
        bool complete = true;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            complete = complete && function;
        };
        bind(l.GetOption, "cupsGetOption");
        bind(l.SetServer, "cupsSetServer");
        bind(l.Server, "cupsServer");
        bind(l.Encryption, "cupsEncryption");
        bind(l.Port, "ippPort");
        bind(l.Connect, "httpConnect2");
        bind(l.Close, "httpClose");
        bind(l.GetNamedDest, "cupsGetNamedDest");
        bind(l.GetDests, "cupsGetDests2");
        bind(l.GetDest, "cupsGetDest");
        bind(l.FreeDests, "cupsFreeDests");
        bind(l.CopyDestInfo, "cupsCopyDestInfo");
        bind(l.FindDestDefault, "cupsFindDestDefault");
        bind(l.FreeDestInfo, "cupsFreeDestInfo");
        bind(l.GetResolution, "ippGetResolution");
        bind(l.GetDefault, "cupsGetDefault2");
        bind(l.CreateJob, "cupsCreateJob");
        bind(l.StartDocument, "cupsStartDocument");
        bind(l.WriteRequestData, "cupsWriteRequestData");
        bind(l.FinishDocument, "cupsFinishDocument");
        bind(l.CancelJob, "cupsCancelJob2");
        bind(l.LastError, "cupsLastError");
        bind(l.LastErrorString, "cupsLastErrorString");
        bind(l.ErrorString, "ippErrorString");
        if (!complete)
            return std::nullopt;
        bind(l.SetError, "_cupsSetError"); // may be missing
        return l;
    }();
    return library ? &*library : nullptr;
}

QString Option(const TCupsLibrary& cups, const cups_dest_t& dest, const char* name)
{
    return QString::fromUtf8(cups.GetOption(name, dest.num_options, dest.options));
}

// Tells libcups to find its server anew when $CUPS_SERVER changed since the
// last call (tests start a server of their own).
void FollowServerSetting(const TCupsLibrary& cups)
{
    // the first call takes the setting too: the library may have read an
    // older one before (Qt's print support asks it at start)
    static std::optional<QByteArray> last;
    const QByteArray now = qgetenv("CUPS_SERVER");
    if (!last || now != *last) {
        last = now;
        cups.SetServer(nullptr);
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
    TLibRawJob(const TCupsLibrary& cups, http_t* http, QByteArray queue, int job)
        : m_cups(cups), m_http(http), m_queue(std::move(queue)), m_job(job)
    {
    }
    ~TLibRawJob() override { m_cups.Close(m_http); }
    bool Write(const char* data, qint64 length) override
    {
        while (length > 0) {
            const size_t n = size_t(std::min<qint64>(length, 65536));
            if (m_cups.WriteRequestData(m_http, data, n) != HTTP_STATUS_CONTINUE)
                return false;
            data += n;
            length -= qint64(n);
        }
        return true;
    }
    bool Finish() override { return m_cups.FinishDocument(m_http, m_queue.constData()) <= IPP_STATUS_OK_CONFLICTING; }
    void Cancel() override { m_cups.CancelJob(m_http, m_queue.constData(), m_job, 0); }

private:
    const TCupsLibrary& m_cups;
    http_t* m_http;
    QByteArray m_queue;
    int m_job;
};

class TLibCups final : public TCupsService
{
public:
    explicit TLibCups(const TCupsLibrary& cups) : m_cups(cups) {}

    bool Attributes(const QString& queue, TCupsAttributes& attributes) override
    {
        FollowServerSetting(m_cups);
        cups_dest_t* dest = m_cups.GetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
        if (!dest)
            return false;
        attributes = TCupsAttributes();
        attributes.Info = Option(m_cups, *dest, "printer-info");
        attributes.Location = Option(m_cups, *dest, "printer-location");
        attributes.MakeAndModel = Option(m_cups, *dest, "printer-make-and-model");
        attributes.DeviceUri = WithoutUserInfo(Option(m_cups, *dest, "device-uri"));
        bool ok = false;
        const int state = Option(m_cups, *dest, "printer-state").toInt(&ok);
        attributes.State = ok ? state : 3;
        const QString reasons = Option(m_cups, *dest, "printer-state-reasons");
        for (const QString& reason : reasons.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (reason.trimmed() != QLatin1String("none"))
                attributes.Reasons << reason.trimmed();
        attributes.QueuedJobs = Option(m_cups, *dest, "queued-job-count").toInt();
        attributes.Accepting = Option(m_cups, *dest, "printer-is-accepting-jobs") != QLatin1String("false");
        m_cups.FreeDests(1, dest);
        return true;
    }

    std::unique_ptr<TRawJob> StartRawJob(const QString& queue, const QString& title, TRawStep& failed) override
    {
        FollowServerSetting(m_cups);
        failed = TRawStep::Open;
        const QByteArray name = queue.toUtf8();
        http_t* http = m_cups.Connect(m_cups.Server(), m_cups.Port(), nullptr, AF_UNSPEC, m_cups.Encryption(), 1, 30000, nullptr);
        if (!http)
            return nullptr;
        cups_dest_t* dest = m_cups.GetNamedDest(http, name.constData(), nullptr);
        if (!dest) {
            m_cups.Close(http);
            return nullptr;
        }
        m_cups.FreeDests(1, dest);
        const QByteArray jobTitle = title.toUtf8();
        const int job = m_cups.CreateJob(http, name.constData(), jobTitle.constData(), 0, nullptr);
        if (job <= 0) {
            failed = TRawStep::StartDocument;
            m_cups.Close(http);
            return nullptr;
        }
        auto rawJob = std::make_unique<TLibRawJob>(m_cups, http, name, job);
        if (m_cups.StartDocument(http, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            failed = TRawStep::StartPage;
            rawJob->Cancel();
            return nullptr;
        }
        return rawJob;
    }

    QList<TCupsDestination> Destinations() override
    {
        FollowServerSetting(m_cups);
        cups_dest_t* dests = nullptr;
        const int count = m_cups.GetDests(CUPS_HTTP_DEFAULT, &dests);
        QList<TCupsDestination> list;
        for (int i = 0; i < count; ++i) {
            const cups_dest_t& d = dests[i];
            if (d.instance)
                continue;
            TCupsDestination dest;
            dest.Name = QString::fromUtf8(d.name);
            dest.MakeAndModel = Option(m_cups, d, "printer-make-and-model");
            dest.DeviceUri = Option(m_cups, d, "device-uri");
            dest.UserDefault = d.is_default != 0;
            dest.Accepting = Option(m_cups, d, "printer-is-accepting-jobs") != QLatin1String("false");
            dest.Paused = Option(m_cups, d, "printer-state").toInt() == IPP_PSTATE_STOPPED;
            list.append(dest);
        }
        m_cups.FreeDests(count, dests);
        return list;
    }

    int Resolution(const QString& queue) override
    {
        FollowServerSetting(m_cups);
        cups_dest_t* dests = nullptr;
        const int count = m_cups.GetDests(CUPS_HTTP_DEFAULT, &dests);
        int dpi = 0;
        if (cups_dest_t* dest = m_cups.GetDest(queue.toUtf8().constData(), nullptr, count, dests)) {
            if (cups_dinfo_t* info = m_cups.CopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
                if (ipp_attribute_t* attr = m_cups.FindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
                    int y = 0;
                    ipp_res_t units = IPP_RES_PER_INCH;
                    const int x = m_cups.GetResolution(attr, 0, &y, &units);
                    dpi = units == IPP_RES_PER_CM ? int(x * 2.54 + 0.5) : x;
                }
                m_cups.FreeDestInfo(info);
            }
        }
        m_cups.FreeDests(count, dests);
        return dpi;
    }

    QString ServerDefault() override
    {
        FollowServerSetting(m_cups);
        return QString::fromUtf8(m_cups.GetDefault(CUPS_HTTP_DEFAULT));
    }

    void ForgetLastAnswer(const QString& queue) override
    {
        if (m_cups.SetError) {
            m_cups.SetError(IPP_STATUS_OK, nullptr, 0);
            return;
        }
        FollowServerSetting(m_cups);
        if (cups_dest_t* dest = m_cups.GetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr))
            m_cups.FreeDests(1, dest);
    }

    TCupsAnswer LastAnswer() override
    {
        TCupsAnswer answer;
        const ipp_status_t status = m_cups.LastError();
        answer.Status = int(status);
        answer.Name = QString::fromUtf8(m_cups.ErrorString(status));
        const QString message = QString::fromUtf8(m_cups.LastErrorString());
        if (message != answer.Name)
            answer.Message = message;
        return answer;
    }

private:
    const TCupsLibrary& m_cups;
};

// Without the library there are no printers of the system to speak of.
class TNoCups final : public TCupsService
{
public:
    QList<TCupsDestination> Destinations() override { return {}; }
    QString ServerDefault() override { return QString(); }
    int Resolution(const QString&) override { return 0; }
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

void TCupsService::ForgetLastAnswer(const QString&)
{
}

TCupsAnswer TCupsService::LastAnswer()
{
    return {};
}

QString TCupsAnswer::Reason() const
{
    switch (Status) {
    case IPP_STATUS_ERROR_FORBIDDEN: return QStringLiteral("tisk na této tiskárně je zakázán");
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED: return QStringLiteral("server žádá přihlášení");
    case IPP_STATUS_ERROR_NOT_AUTHORIZED: return QStringLiteral("tiskárna tomuto uživateli nedovoluje tisknout");
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
        return QStringLiteral("úlohu nyní nelze přijmout (například je vyčerpána kvóta uživatele)");
    case IPP_STATUS_ERROR_NOT_FOUND: return QStringLiteral("tiskárna na serveru není");
    case IPP_STATUS_ERROR_REQUEST_ENTITY: return QStringLiteral("úloha je pro server příliš velká");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("dokument nelze převést pro tiskárnu (chybí program pro převod)");
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES: return QStringLiteral("tiskárna nepodporuje nastavení úlohy");
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return QStringLiteral("tiskárna nepřijímá tiskové úlohy");
    case IPP_STATUS_ERROR_BUSY: return QStringLiteral("server je zaneprázdněn");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return QStringLiteral("tiskový server není dostupný");
    case IPP_STATUS_ERROR_INTERNAL: return QStringLiteral("chyba tiskového serveru");
    default: break;
    }
    return Status >= IPP_STATUS_ERROR_INTERNAL && Status < 0x0600 ? QStringLiteral("chyba tiskového serveru")
                                                                   : QString();
}

bool TCupsDestination::IsRaw() const
{
    const QString model = MakeAndModel.trimmed();
    return model.isEmpty() || model.compare(QLatin1String("Local Raw Printer"), Qt::CaseInsensitive) == 0;
}

TCupsService& Cups()
{
    std::unique_ptr<TCupsService>& service = Service();
    if (!service) {
        if (const TCupsLibrary* library = LoadCupsLibrary())
            service = std::make_unique<TLibCups>(*library);
        else
            service = std::make_unique<TNoCups>();
    }
    return *service;
}

void SetCupsService(std::unique_ptr<TCupsService> service)
{
    Service() = std::move(service);
}

} // namespace report
