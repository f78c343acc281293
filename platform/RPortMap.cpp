/*
 * Turns a printer port name into a device path or a raw print-queue name through an INI map file,
 * and writes a default map the first time one is needed. That result is used to query or reset a
 * parallel printer through the lp ioctls. Serial lines are configured on a descriptor the caller
 * already has. Accepted rates without a termios constant are handed to SetOtherBaudRate.
 */
#include "platform/RPortMap.h"

#include "platform/RIniDocument.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

// In RSerialRate.cpp: rates that termios has no constant for.
bool SetOtherBaudRate(int fd, int rate);

namespace {

const QLatin1String QueuePrefix("cups:");
const QString MapSection = QStringLiteral("Ports");

bool DeviceExists(const QString& path)
{
    return QFileInfo::exists(path);
}

// "LPT" or "COM" and the port number 1-9, from a port name of any case.
bool SplitPortName(const QString& name, QString& kind, int& number)
{
    // The name must be exactly four characters ending in one digit: 'com3' gives kind 'COM' and
    // number 3, while 'LPT0', 'LPT10' and 'COMX' fail.
    if (name.size() != 4)
        return false;
    kind = name.left(3).toUpper();
    number = name.at(3).unicode() - '0';
    return (kind == QLatin1String("LPT") || kind == QLatin1String("COM")) && number >= 1 && number <= 9;
}

TPortTarget TargetOf(const QString& value)
{
    TPortTarget target;
    // A 'cups:' value gives the queue name with surrounding spaces trimmed, and 'cups:' alone maps
    // to None. A value starting with '/' is a device path; anything else, empty included, stays
    // None.
    if (value.startsWith(QueuePrefix, Qt::CaseInsensitive)) {
        target.Target = value.mid(QueuePrefix.size()).trimmed();
        target.Kind = target.Target.isEmpty() ? TPortTarget::TKind::None : TPortTarget::TKind::Queue;
    } else if (value.startsWith(QLatin1Char('/'))) {
        target.Kind = TPortTarget::TKind::Device;
        target.Target = value;
    }
    return target;
}

void WriteDefaultMap(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // a map that cannot be written leaves the devices present as defaults
    SaveWholeFile(path, DefaultPortMapText(DeviceExists));
}

speed_t SpeedConstant(int rate)
{
    switch (rate) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// The override is a function-local static, so it exists before first use; empty means the standard
// location.
QString& PortMapOverride()
{
    static QString path;
    return path;
}

} // namespace

void SetPortMapFile(const QString& path)
{
    PortMapOverride() = path;
}

QString PortMapFile()
{
    if (!PortMapOverride().isEmpty())
        return PortMapOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mvquelo/ports.ini");
}

QString DefaultPortDevice(const QString& portName, const std::function<bool(const QString&)>& exists)
{
    QString kind;
    int number = 0;
    if (!SplitPortName(portName, kind, number))
        return QString();
    // Port numbers start at 1 and devices at 0. LPT2 tries /dev/usb/lp1 then /dev/lp1, so the USB
    // device wins when both exist; COM1 tries /dev/ttyS0.
    const QString n = QString::number(number - 1);
    const QStringList candidates = kind == QLatin1String("LPT")
                                       ? QStringList{QStringLiteral("/dev/usb/lp") + n, QStringLiteral("/dev/lp") + n}
                                       : QStringList{QStringLiteral("/dev/ttyS") + n};
    for (const QString& device : candidates)
        if (exists(device))
            return device;
    return QString();
}

QByteArray DefaultPortMapText(const std::function<bool(const QString&)>& exists)
{
    QByteArray text = "# Ports of the text printers.\n"
                      "# A port names a device (LPT1=/dev/usb/lp0) or a raw printer queue (LPT2=cups:Queue);\n"
                      "# an empty value leaves the port unused.\n[Ports]\n";
    for (const char* kind : {"LPT", "COM"})
        for (int n = 1; n <= 9; ++n) {
            const QString port = QString::fromLatin1(kind) + QString::number(n);
            // Each of the 18 ports gets a line, empty after '=' when no default device exists, so
            // every key appears in the file.
            text += port.toLatin1() + '=' + DefaultPortDevice(port, exists).toUtf8() + '\n';
        }
    return text;
}

TPortTarget PortTarget(const QString& portName)
{
    QString kind;
    int number = 0;
    if (!SplitPortName(portName, kind, number))
        return {};
    const QString path = PortMapFile();
    if (!QFileInfo::exists(path))
        WriteDefaultMap(path);
    QByteArray bytes;
    ReadWholeFile(path, bytes);
    const QString text = QString::fromUtf8(bytes);
    TIniDocument map(TIniDocument::TForm::Normal);
    map.Parse(text);
    if (map.SectionNames().isEmpty()) // a map written by hand without its section line
        map.Parse(QLatin1Char('[') + MapSection + QStringLiteral("]\n") + text);
    const TIniLine* line = map.FindKey(MapSection, portName);
    // A key present in the map wins even when its value is empty, which makes the port None. Only
    // a missing key falls back to the device present on the machine right now.
    return TargetOf(line ? line->value : DefaultPortDevice(portName, DeviceExists));
}

namespace {

// The port's device opened for reading, without waiting; -1 when the port is
// no device of this machine.
int OpenParallelDevice(const QString& portName)
{
    const TPortTarget target = PortTarget(portName);
    if (target.Kind != TPortTarget::TKind::Device)
        return -1;
    return ::open(QFile::encodeName(target.Target).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

int ReadParallelStatus(const QString& portName)
{
    const int fd = OpenParallelDevice(portName);
    if (fd < 0)
        return -1;
    int status = 0;
    const bool read = ::ioctl(fd, LPGETSTATUS, &status) == 0;
    ::close(fd);
    // Only the low byte of the driver's status word is returned.
    return read ? status & 0xFF : -1;
}

bool InitialiseParallelPrinter(const QString& portName)
{
    const int fd = OpenParallelDevice(portName);
    if (fd < 0)
        return false;
    // The result only reports whether the reset ioctl succeeded.
    const bool done = ::ioctl(fd, LPRESET) == 0;
    ::close(fd);
    return done;
}

bool IsAcceptedBaudRate(int rate)
{
    switch (rate) {
    case 110: case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 14400: case 19200:
    case 38400: case 56000: case 57600: case 115200: case 128000: case 256000:
        return true;
    default:
        return false;
    }
}

bool SetupSerialLine(int fd, const TSerialSettings& settings)
{
    // Every field is checked before anything is touched, and limiting DataBits to 5-8 keeps the
    // sizes[] index within 0-3.
    if (!IsAcceptedBaudRate(settings.BaudRate) || settings.Parity < 0 || settings.Parity > 2
        || settings.DataBits < 5 || settings.DataBits > 8 || (settings.StopBits != 1 && settings.StopBits != 2))
        return false;
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    // The original attributes are kept so they can be restored if a nonstandard rate cannot be set
    // afterwards.
    const termios before = tio;
    ::cfmakeraw(&tio); // no output post-processing: CR LF stays CR LF
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[settings.DataBits - 5];
    if (settings.Parity != 0)
        tio.c_cflag |= PARENB | (settings.Parity == 1 ? PARODD : 0);
    if (settings.StopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Rates with a termios constant are set here. Accepted rates without one, such as 14400 or
    // 56000, give B0 and go to SetOtherBaudRate after the other settings are applied.
    const speed_t speed = SpeedConstant(settings.BaudRate);
    if (speed != B0 && (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0))
        return false;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    if (speed == B0 && !SetOtherBaudRate(fd, settings.BaudRate)) {
        ::tcsetattr(fd, TCSANOW, &before);
        return false;
    }
    // lines without modem control (a pty) refuse this; that is no failure
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    return true;
}

} // namespace platform
