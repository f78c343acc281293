/*
 * Fills a Windows-style version record and name from a table row chosen by the version code, which
 * is fixed unless overridden, while the display version and the system names describe the real
 * Linux system from os-release and uname. The station address comes from the net-info override
 * when there is one, otherwise from the lowest physical adapter address found under the sysfs
 * root, with any offered net-info bytes as a last resort. That address, the local IP address and
 * the local host name are kept in file-level variables after the first successful lookup, until
 * ForgetStationIdentity resets them. Every sysfs path is built on SysRoot, so SetSysfsRoot must
 * run before the first lookup it is meant to affect.
 */
#include "base/RaWinVer.h"

#include "base/RaEngineError.h"
#include "base/RaHex.h"
#include "base/RaStation.h"

#include "platform/RPath.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QFileInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace base {

// ---- Windows version ------------------------------------------------------

namespace {

// One Windows of the code table, with the figures its version record holds.
// A paired row covers the code and the next one (32-bit program on x64).
struct TWindowsRow {
    quint8 code;
    // A paired row matches both its own code and the next one; the next code is the one IsWow64
    // reports as true.
    bool paired;
    const char* name;
    quint8 platformId;
    quint8 major;
    quint8 minor;
    quint16 build;
    quint8 productType;
    quint16 suiteMask;
    // Appended after the build only in the version text of versions below 10.
    const char* servicePack;
    // Used in the version text only for version 10 and above, and only when the display version is
    // empty.
    quint16 releaseId;
};

constexpr quint8 Workstation = 1;
constexpr quint8 Server = 3;
constexpr quint16 HomeServerSuite = 0x8000;

// Codes rise from 1 to 15 one by one, then go in even steps from 16 to 40 for the paired rows, so
// every code from 1 to 41 finds a row.
const TWindowsRow WindowsRows[] = {
    {1, false, "95", 1, 4, 0, 950, Workstation, 0, "", 0},
    {2, false, "95 OSR2", 1, 4, 0, 1111, Workstation, 0, "B", 0},
    {3, false, "98", 1, 4, 10, 1998, Workstation, 0, "", 0},
    {4, false, "98 SE", 1, 4, 10, 2222, Workstation, 0, "A", 0},
    {5, false, "ME", 1, 4, 90, 3000, Workstation, 0, "", 0},
    {6, false, "NT 3.1", 2, 3, 1, 528, Workstation, 0, "", 0},
    {7, false, "NT 3.5", 2, 3, 5, 807, Workstation, 0, "", 0},
    {8, false, "NT 3.51", 2, 3, 51, 1057, Workstation, 0, "", 0},
    {9, false, "NT 4.0", 2, 4, 0, 1381, Workstation, 0, "", 0},
    {10, false, "2000", 2, 5, 0, 2195, Workstation, 0, "", 0},
    {11, false, "XP", 2, 5, 1, 2600, Workstation, 0, "", 0},
    {12, false, "XP x64", 2, 5, 2, 3790, Workstation, 0, "", 0},
    {13, false, "Server 2003", 2, 5, 2, 3790, Server, 0, "", 0},
    {14, false, "Home Server", 2, 5, 2, 3790, Server, HomeServerSuite, "", 0},
    {15, false, "Server 2003 R2", 2, 5, 2, 3790, Server, 0, "", 0},
    {16, true, "Vista", 2, 6, 0, 6002, Workstation, 0, "", 0},
    {18, true, "Server 2008", 2, 6, 0, 6002, Server, 0, "", 0},
    {20, true, "Server 2008 R2", 2, 6, 1, 7601, Server, 0, "", 0},
    {22, true, "7", 2, 6, 1, 7601, Workstation, 0, "", 0},
    {24, true, "8", 2, 6, 2, 9200, Workstation, 0, "", 0},
    {26, true, "Server 2012", 2, 6, 2, 9200, Server, 0, "", 0},
    {28, true, "8.1", 2, 6, 3, 9600, Workstation, 0, "", 0},
    {30, true, "Server 2012 R2", 2, 6, 3, 9600, Server, 0, "", 0},
    {32, true, "10", 2, 10, 0, 19045, Workstation, 0, "", 2009},
    {34, true, "Server 2016", 2, 10, 0, 14393, Server, 0, "", 1607},
    {36, true, "Server 2019", 2, 10, 0, 17763, Server, 0, "", 1809},
    // builds above 21999 of version 10 are reported as version 11
    {38, true, "11", 2, 11, 0, 22631, Workstation, 0, "", 2009},
    {40, true, "Server 2022", 2, 10, 0, 20348, Server, 0, "", 2009},
};

// Windows 10 for a 32-bit program on 64-bit Windows: what the program
// compares with when it runs on Linux.
constexpr quint8 FixedWindowsCode = 33;

// 0 means no override, so GetWindowsVersionCode falls back to the fixed code.
quint8 CodeOverride = 0;

// A linear search; a code outside 1 to 41, such as an override of 42, gives nullptr, and callers
// then report no version.
const TWindowsRow* RowOf(quint8 code)
{
    for (const TWindowsRow& row : WindowsRows)
        if (row.code == code || (row.paired && row.code + 1 == code))
            return &row;
    return nullptr;
}

// Kept ending with "/", because every sysfs path is formed by appending a relative name to it.
QString SysRoot = QStringLiteral("/sys/");

// At most 4096 bytes are read; a missing or unreadable file gives an empty array, the same as an
// empty file.
QByteArray ReadSmallFile(const QString& path)
{
    QFile file(platform::ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

QString OsReleasePrettyName()
{
    // The first file with a PRETTY_NAME line wins, so a /etc/os-release that lacks one falls
    // through to /usr/lib/os-release.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const QByteArray text = ReadSmallFile(QString::fromLatin1(path));
        for (QByteArray line : text.split('\n')) {
            line = line.trimmed();
            if (!line.startsWith("PRETTY_NAME="))
                continue;
            // 12 is the length of "PRETTY_NAME="; the surrounding quotes are removed only when
            // both ends carry the same quote character, and nothing inside is unescaped.
            QByteArray value = line.mid(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return QString::fromUtf8(value);
        }
    }
    return QString();
}

// What the display version shows: the real system, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
QString LinuxDescription()
{
    // Built once per process, so later changes to os-release or the kernel are not seen; the
    // result is capped at 255 characters, the size of DisplayVersion.
    static const QString description = [] {
        QStringList parts;
        const QString pretty = OsReleasePrettyName();
        if (!pretty.isEmpty())
            parts << pretty;
        parts << SystemKernelText();
        return parts.join(QStringLiteral(", ")).left(255);
    }();
    return description;
}

} // namespace

quint8 GetWindowsVersionCode()
{
    return CodeOverride != 0 ? CodeOverride : FixedWindowsCode;
}

void SetWindowsVersionCodeOverride(quint8 code)
{
    CodeOverride = code;
}

bool GetWindowsVersionInfo(TWindowsVersionInfo& info)
{
    const TWindowsRow* row = RowOf(GetWindowsVersionCode());
    if (!row)
        return false;
    // The record is reset first, so the fields that no row sets (Size, Ubr, Reserved) keep their
    // defaults; Ubr therefore stays 0.
    info = TWindowsVersionInfo();
    info.MajorVersion = row->major;
    info.MinorVersion = row->minor;
    info.BuildNumber = row->build;
    info.PlatformId = row->platformId;
    info.ServicePack = QString::fromLatin1(row->servicePack);
    info.ReleaseId = row->releaseId;
    info.SuiteMask = row->suiteMask;
    info.ProductType = row->productType;
    info.DisplayVersion = LinuxDescription();
    return true;
}

bool IsWow64()
{
    const TWindowsRow* row = RowOf(GetWindowsVersionCode());
    // True only for the second code of a pair: the fixed code 33 finds row 32 and so reports
    // WOW64.
    return row && row->paired && row->code != GetWindowsVersionCode();
}

QString GetWindowsName(bool withVersion)
{
    const TWindowsRow* row = RowOf(GetWindowsVersionCode());
    QString name;
    if (row) {
        name = QString::fromLatin1(row->name);
        // With the fixed code this gives "10 x64", and with the version "Windows 10 x64, verze
        // 10.0.<Linux description> (build 19045.0)".
        if (IsWow64())
            name += QStringLiteral(" x64");
    }
    TWindowsVersionInfo info;
    if (withVersion && GetWindowsVersionInfo(info))
        name += QStringLiteral(", verze ") + GetWindowsVersionText(info);
    // With no row and no version, only "Windows" is left after trimming.
    name = (QStringLiteral("Windows ") + name).trimmed();
    if (IsVirtualMachine())
        name.prepend(QStringLiteral("Virtualized "));
    return name;
}

QString SystemDistributionName()
{
    const QString pretty = OsReleasePrettyName();
    // Falls back to the kernel's type name when no os-release file gives a pretty name.
    return pretty.isEmpty() ? QSysInfo::kernelType() : pretty;
}

QString SystemKernelText()
{
    utsname uts {};
    // uname's system name and release are preferred; Qt's kernel type and version serve only when
    // uname fails.
    if (::uname(&uts) == 0)
        return QString::fromLocal8Bit(uts.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(uts.release);
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString GetSystemName(bool withVersion)
{
    QString name = SystemDistributionName();
    if (withVersion)
        name += QStringLiteral(", verze ") + SystemKernelText();
    return name;
}

QString GetWindowsVersionText(const TWindowsVersionInfo& info)
{
    const QString dot = QStringLiteral(".");
    const QString majorMinor = QString::number(info.MajorVersion) + dot + QString::number(info.MinorVersion) + dot;
    const QString build = QStringLiteral(" (build ") + QString::number(info.BuildNumber) + dot
                          + QString::number(info.Ubr) + QLatin1Char(')');
    QString text;
    // Versions below 10 show the low 16 bits of the build and the service pack, trimmed away when
    // empty, so row 11 gives "5.1.2600". Records from GetWindowsVersionInfo always carry a
    // non-empty display version, so the release-id form is reached only with a record filled in by
    // a caller.
    if (info.MajorVersion < 10)
        text = majorMinor + QString::number(info.BuildNumber & 0xFFFF) + QLatin1Char(' ') + info.ServicePack.trimmed();
    else if (!info.DisplayVersion.isEmpty())
        text = majorMinor + info.DisplayVersion + build;
    else
        text = majorMinor + QString::number(info.ReleaseId) + build;
    return text.trimmed();
}

QString GetWindowsVersionTextNow()
{
    TWindowsVersionInfo info;
    // "?" when the current code has no row.
    return GetWindowsVersionInfo(info) ? GetWindowsVersionText(info) : QStringLiteral("?");
}

bool IsVirtualMachine()
{
    // A missing DMI file reads as empty, which gives false; the match ignores case but must cover
    // the whole trimmed name.
    const QByteArray product = ReadSmallFile(SysRoot + QStringLiteral("class/dmi/id/product_name")).trimmed();
    return QString::fromUtf8(product).compare(QStringLiteral("Virtual Machine"), Qt::CaseInsensitive) == 0;
}

void SetSysfsRoot(const QString& root)
{
    // An empty root restores "/sys/"; any other root gets a trailing "/" added when it lacks one.
    SysRoot = root.isEmpty() ? QStringLiteral("/sys/") : root;
    if (!SysRoot.endsWith(QLatin1Char('/')))
        SysRoot += QLatin1Char('/');
}

// ---- Station address ------------------------------------------------------

quint8 StationAddressError = 0;

namespace {

// Marks the cached texts below as not yet determined; each getter compares against it before
// looking anything up.
const QString NotDetermined = QStringLiteral("Ne_Inic");

QString StationText = NotDetermined;
// Six zero bytes until an address has been found and kept.
QByteArray StationBytes(6, '\0');
QString LocalIp = NotDetermined;
QString LocalHost = NotDetermined;

// "aa:bb:cc:dd:ee:ff" of a physical adapter as "AA-BB-CC-DD-EE-FF"; empty for
// loopback and virtual interfaces (they have no device) and for an address
// that is all zero or not six bytes.
QString PhysicalAdapterAddress(const QString& folder)
{
    const QFileInfo device(platform::ResolvePath(folder + QStringLiteral("device")));
    if (!device.exists())
        return QString();
    // The interface type that the code treats as loopback.
    static const QByteArray loopbackType = "772";
    if (ReadSmallFile(folder + QStringLiteral("type")).trimmed() == loopbackType)
        return QString();
    const QString address = QString::fromLatin1(ReadSmallFile(folder + QStringLiteral("address")).trimmed()).toUpper();
    const QStringList pairs = address.split(QLatin1Char(':'));
    if (pairs.size() != 6)
        return QString();
    bool allZero = true;
    for (const QString& pair : pairs) {
        bool ok = false;
        const uint value = pair.toUInt(&ok, 16);
        // Each pair must be exactly two hexadecimal digits, so "0:1b:..." is rejected rather than
        // padded.
        if (!ok || pair.size() != 2)
            return QString();
        allZero = allZero && value == 0;
    }
    return allZero ? QString() : pairs.join(QLatin1Char('-'));
}

// An unreadable override file counts as no override: the station address
// is wanted by the error log, which must not fail.
quint8 NetInfoOrNone(QByteArray& adapter, QByteArray& ip)
{
    try {
        return ReadNetInfo(adapter, ip);
    } catch (const EInOutError&) {
        adapter = QByteArray(6, '\0');
        ip = QByteArray(4, '\0');
        return NetInfoNone;
    }
}

} // namespace

int ListAdapterAddresses(const QString& mask, QStringList& list, bool keepDashes)
{
    list.clear();
    const QString netFolder = SysRoot + QStringLiteral("class/net/");
    const QDir dir(platform::ResolvePath(netFolder));
    // Hidden and system entries are listed too, and the names come sorted by name before they are
    // matched against the mask with platform::WildcardMatch.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!platform::WildcardMatch(name, mask))
            continue;
        QString address = PhysicalAdapterAddress(netFolder + name + QLatin1Char('/'));
        if (address.isEmpty())
            continue;
        // Without dashes, each address is 12 upper-case hexadecimal digits, the form
        // DetermineStationAddress sorts and converts.
        if (!keepDashes)
            address.remove(QLatin1Char('-'));
        list << address;
    }
    return int(list.size());
}

QString DetermineStationAddress()
{
    if (StationText != NotDetermined)
        return StationText;
    StationAddressError = 0;
    QString text(12, QLatin1Char(' '));
    QByteArray bytes(6, '\0');
    bool fromBytes = false;
    QByteArray netAdapter;
    QByteArray netIp;
    const quint8 netInfo = NetInfoOrNone(netAdapter, netIp);
    // Override bytes win outright and leave the error at 0, whatever their value.
    if (netInfo == NetInfoOverride) {
        bytes = netAdapter;
        fromBytes = true;
    } else {
        QStringList addresses;
        ListAdapterAddresses(QStringLiteral("*"), addresses, false);
        if (addresses.isEmpty()) {
            StationAddressError = NoStationAddress;
        } else {
            // Upper-case hexadecimal of equal length sorts lexically in numeric order, so the
            // lowest adapter address is taken.
            addresses.sort();
            text = addresses.first().left(12);
            bytes = HexToBytes(text, 6);
        }
    }
    // Offered bytes are used only when no adapter address was found.
    if (StationAddressError == NoStationAddress && netInfo == NetInfoOffered) {
        bytes = netAdapter;
        fromBytes = true;
        StationAddressError = 0;
    }
    if (fromBytes)
        text = HexText(bytes, 1);
    // After a failure the text stays 12 blanks and nothing is kept, so the next call reads the net
    // info and the adapters again.
    if (StationAddressError == 0) { // a failure is tried again at the next call
        StationText = text;
        StationBytes = bytes;
    }
    return text;
}

QByteArray StationAddressBytes()
{
    // Called for its caching side effect; after a failed lookup the bytes are still the six zeros.
    DetermineStationAddress();
    return StationBytes;
}

void ForgetStationIdentity()
{
    StationText = NotDetermined;
    StationBytes = QByteArray(6, '\0');
    // The error is reset too, so StationAddressError says nothing until the next lookup.
    StationAddressError = 0;
    LocalIp = NotDetermined;
    LocalHost = NotDetermined;
}

// ---- Names ----------------------------------------------------------------

namespace {

QString HostNameOrEmpty()
{
    char buffer[256] = {};
    // One byte is kept back, so the zeroed buffer stays terminated even if a long name is cut off.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

QString ReverseLookup(const QString& ipAddress)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Only IPv4 text is accepted; anything else gives an empty name.
    if (::inet_pton(AF_INET, ipAddress.toLatin1().constData(), &address.sin_addr) != 1)
        return QString();
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the lookup fail instead of returning the numeric address as the name.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return QString();
    return QString::fromLocal8Bit(host);
}

QString CanonicalName(const QString& host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // Takes the canonical name of the first result; the list is freed after the name has been
    // copied.
    if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    const QString name = found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
    ::freeaddrinfo(found);
    return name;
}

} // namespace

QString GetComputerNameText()
{
    // Only the first label of the host name is kept, so "pc1.lan" becomes "pc1".
    return HostNameOrEmpty().section(QLatin1Char('.'), 0, 0);
}

QString GetUserNameText()
{
    const passwd* account = ::getpwuid(::geteuid());
    return account && account->pw_name ? QString::fromLocal8Bit(account->pw_name) : QString();
}

QString GetUserNameOrUnknown()
{
    const QString name = GetUserNameText();
    // A fixed placeholder stands in when the effective user has no account name.
    return name.isEmpty() ? QStringLiteral("Nezjištěno") : name;
}

// Linux accounts carry no domain.
QString GetLoggedOnUserName()
{
    return GetUserNameOrUnknown();
}

QString GetLocalIPAddress()
{
    if (LocalIp != NotDetermined)
        return LocalIp;
    LocalIp = QStringLiteral("127.0.0.1");
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return LocalIp;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // Skips entries without an address, those that are not IPv4, loopback interfaces and
        // interfaces that are down; the first remaining entry in getifaddrs order is used.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)
            || !(a->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            LocalIp = QString::fromLatin1(text);
            break;
        }
    }
    ::freeifaddrs(list);
    return LocalIp;
}

QString GetLocalHostName()
{
    if (LocalHost == NotDetermined) {
        LocalHost = HostNameOrEmpty();
        // "UNKNOWN" is kept as well, so a failed gethostname is not retried until
        // ForgetStationIdentity.
        if (LocalHost.isEmpty())
            LocalHost = QStringLiteral("UNKNOWN");
    }
    return LocalHost;
}

QString GetDomainHostName()
{
    const QString host = HostNameOrEmpty();
    // A host name that already contains a dot is returned unchanged, as is an empty one.
    if (host.isEmpty() || host.contains(QLatin1Char('.')))
        return host;
    const QString canonical = CanonicalName(host);
    const QString prefix = host + QLatin1Char('.');
    // The host keeps its own case and only the domain part is taken from the canonical name: "pc1"
    // with canonical "PC1.lan" gives "pc1.lan". A canonical name that does not start with the host
    // name gives just the host.
    if (canonical.startsWith(prefix, Qt::CaseInsensitive) && canonical.size() > prefix.size())
        return prefix + canonical.mid(prefix.size());
    return host;
}

QString ResolveHostName(const QString& address)
{
    // The steps run in order: the domain host name, then a reverse lookup of the local IP address,
    // then the given address.
    QString name = GetDomainHostName();
    if (name.isEmpty())
        name = ReverseLookup(GetLocalIPAddress());
    if (!name.isEmpty())
        return name;
    if (address.isEmpty())
        return GetLocalHostName();
    // An empty address gives the local host name, "*" gives an empty text, and any other address
    // is returned as it is.
    return address == QLatin1String("*") ? QString() : address;
}

// Linux knows no logon SIDs, so there is no session default printer either.
QString GetLogonSid()
{
    return QString();
}

QString GetSessionDefaultPrinter()
{
    return QString();
}

} // namespace base
