// The Windows version as one ordinal code, the station's adapter address and
// the names of this computer and its user. On Linux the version code is a
// fixed one (Windows 10, 64-bit) that tests may override; every figure and
// name derived from the code follows the override.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace base {

// Extended version information followed by the display version.
struct TWindowsVersionInfo {
    quint32 Size = 156;
    quint32 MajorVersion = 0;
    quint32 MinorVersion = 0;
    quint32 BuildNumber = 0;
    quint32 PlatformId = 0;      // 1 the Windows 95 family, 2 NT
    QString ServicePack;         // up to 128 characters
    quint16 ReleaseId = 0;
    quint16 Ubr = 0;             // update build revision
    quint16 SuiteMask = 0;
    quint8 ProductType = 0;      // 1 workstation, 3 server
    quint8 Reserved = 0;
    QString DisplayVersion;      // up to 255 characters
};

// 1 to 41 by the table of Windows versions; a 32-bit program on 64-bit
// Windows has the second code of a pair (17, 19, ... 41).
quint8 GetWindowsVersionCode();
// Tests: a code to report instead of the fixed one; 0 clears it.
void SetWindowsVersionCodeOverride(quint8 code);

bool GetWindowsVersionInfo(TWindowsVersionInfo& info);
bool IsWow64();
// "Windows 10 x64", with the version: "Windows 10 x64, verze 10.0...".
QString GetWindowsName(bool withVersion);
QString GetWindowsVersionText(const TWindowsVersionInfo& info);
// The system this program really runs on, as error reports and the
// system-information window name it: the distribution ("Debian GNU/Linux 12
// (bookworm)", the kernel's name when there is none) and the kernel with its
// version ("Linux 6.1.0-18-amd64").
QString SystemDistributionName();
QString SystemKernelText();
// The distribution, with the version: ", verze " and the kernel.
QString GetSystemName(bool withVersion);
QString GetWindowsVersionTextNow();
bool IsVirtualMachine();

// 0 while a station address is known, 240 when none could be determined.
constexpr quint8 NoStationAddress = 240;
extern quint8 StationAddressError;

// 12 upper-case hexadecimal digits; blanks when no address is known (then
// the next call tries again).
QString DetermineStationAddress();
QByteArray StationAddressBytes(); // 6 bytes
// Forgets the kept station address, IP address and host name.
void ForgetStationIdentity();

// Addresses of the physical network adapters whose interface name matches
// the mask, "AA-BB-CC-DD-EE-FF" (dashes removed unless kept). Loopback and
// virtual interfaces are left out. Returns the count.
int ListAdapterAddresses(const QString& mask, QStringList& list, bool keepDashes);

// The folder standing in for "/sys/" (adapters, machine identity); empty
// restores "/sys/".
void SetSysfsRoot(const QString& root);

QString GetComputerNameText();
QString GetUserNameText();
QString GetUserNameOrUnknown();
QString GetLoggedOnUserName();
QString GetLocalIPAddress();
QString GetLocalHostName();
QString GetDomainHostName();
QString ResolveHostName(const QString& address);
QString GetLogonSid();
QString GetSessionDefaultPrinter();

} // namespace base
