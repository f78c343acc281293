/*
 * Reads a port's record from the declaration file, a run of fixed 77-byte records keyed by the
 * upper-case port name in their first four bytes, and applies it when the printer device opens
 * that port. The record gives a serial line's rate, parity, data and stop bits, and device-state
 * flags. It can also copy everything printed into a capture file: CloseCaptureDevice then becomes
 * the file's close routine, writes the optional settings file, closes the capture and calls the
 * routine it replaced. InstallPortDriver puts these routines and the port map's lookups into the
 * base printer device's hooks.
 */
#include "report/print/RaPorts.h"

#include "base/RaEngineError.h"
#include "base/RaReplaceFile.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "base/RaWinVer.h"
#include "report/print/RaRawPrn.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RPortMap.h"

#include <QFile>

#include <optional>

namespace report {

namespace {

// Positions of a port declaration record.
enum : int {
    // Byte offsets into a record. A switch is on when its byte is 'A', except DpNotPhysical, which
    // CaptureTarget tests for 'N'.
    DpAskEnd = 5,
    DpBaud = 14,
    DpBaudLength = 8,
    DpParity = 22,
    DpStopBits = 23,
    DpDataBits = 24,
    DpCapture = 25,
    DpCaptureFolder = 26,
    DpCaptureOnly = 27,
    DpNoConversion = 28,
    DpNotPhysical = 29,
};

bool IsNtFamily()
{
    base::TWindowsVersionInfo info;
    // Also true when the version cannot be read, so an unreadable version is handled like platform
    // id 2.
    return !base::GetWindowsVersionInfo(info) || info.PlatformId == 2;
}

QString DeclarationFile()
{
    return base::PrinterConfigDir + QStringLiteral("deklport.txt");
}

// The digit at the position, or -1 when it holds a blank or no digit.
int DigitAt(const QByteArray& record, int position)
{
    const char c = record.at(position);
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

bool Flag(const QByteArray& record, int position, char letter = 'A')
{
    return record.at(position) == letter;
}

// The port's record, or nothing; read errors raise the I/O error.
std::optional<QByteArray> FindDeclaration(const QString& portName)
{
    const QString path = DeclarationFile();
    if (!platform::PathExists(path))
        return std::nullopt;
    platform::TFileHandle file;
    const int opened = file.Open(path, platform::TAccess::Read, platform::TShare::DenyNone,
                                 platform::TCreation::OpenExisting);
    if (opened != platform::ErrOk)
        base::RaiseInOutError(opened, path);
    // The key is exactly four bytes: "com1" becomes "COM1", "LPT" is padded to "LPT " and longer
    // names are cut. The record side is compared byte for byte, so names must be stored upper
    // case.
    const QByteArray key = portName.toUpper().toLatin1().leftJustified(4, ' ', true);
    QByteArray record(PortDeclarationLength, ' ');
    // Records are read by absolute offset until a short read, so a trailing partial record never
    // matches and an empty file gives nothing.
    for (qint64 offset = 0;; offset += PortDeclarationLength) {
        qint64 got = 0;
        const int read = file.ReadAt(offset, record.data(), PortDeclarationLength, &got);
        if (read != platform::ErrOk)
            base::RaiseInOutError(read, path);
        if (got < PortDeclarationLength)
            return std::nullopt;
        if (record.left(4) == key)
            return record;
    }
}

struct TCapture {
    QString path;
    bool settingsFile = false;
    bool fresh = false; // a new file of a random name: never one already there
};

// Where the output of the port is captured.
TCapture CaptureTarget(const QString& portName, const QByteArray& record)
{
    TCapture capture;
    const QString port = portName.toUpper();
    // The default capture is "<PORT>log.txt" in the configuration folder, e.g. "COM2log.txt" for
    // "com2".
    capture.path = base::PrinterConfigDir + port + QStringLiteral("log.txt");
    const QString folder = base::PrinterConfigDir + QStringLiteral("G") + port + QStringLiteral("/");
    // Only when the folder switch is on and "G<PORT>/" exists does each job get its own randomly
    // named file. It is opened with CreateNew, so a name already there fails the open instead of
    // being written into.
    if (Flag(record, DpCaptureFolder) && platform::IsFolder(folder)) {
        capture.path = folder + base::RandomName8() + QStringLiteral(".lpt");
        capture.fresh = true;
        // The settings file is asked for only in this one combination: capture, folder,
        // capture-only and no-conversion all 'A', with not-physical 'N'.
        capture.settingsFile = Flag(record, DpCapture) && Flag(record, DpCaptureFolder) && Flag(record, DpCaptureOnly)
                               && Flag(record, DpNoConversion) && Flag(record, DpNotPhysical, 'N');
    }
    return capture;
}

QString SettingsFileOf(const QString& capturePath)
{
    const int dot = capturePath.lastIndexOf(QLatin1Char('.'));
    const int slash = capturePath.lastIndexOf(QLatin1Char('/'));
    // Only a dot after the last slash counts: "/g/ab12cd34.lpt" gives "/g/ab12cd34.ini", while
    // "/x.y/job" gives "/x.y/job.ini".
    return (dot > slash ? capturePath.left(dot) : capturePath) + QStringLiteral(".ini");
}

// A port whose output goes only into its capture file: it needs no device.
bool CaptureOnlyPort(const QString& portName)
{
    const std::optional<QByteArray> record = FindDeclaration(portName);
    return record && Flag(*record, DpCapture) && Flag(*record, DpCaptureOnly);
}

// What a capture-only port is opened on: the bytes printed reach the
// capture file only.
const QString NoDevice = QStringLiteral("/dev/null");

// SetupComPort's result is ignored.
void SetUpSerial(base::TTextFile& file, const platform::TSerialSettings& line)
{
    // a line that refuses the setup prints with what it has
    SetupComPort(file.handle, line.BaudRate, line.Parity, line.DataBits, line.StopBits);
}

} // namespace

QByteArray ReadPortDeclaration(const QString& portName)
{
    const std::optional<QByteArray> record = FindDeclaration(portName);
    // A blank record makes every Flag false and every DigitAt -1, so callers treat a missing
    // record like an empty one.
    return record ? *record : QByteArray(PortDeclarationLength, ' ');
}

bool SetupComPort(int fd, int baudRate, int parity, int dataBits, int stopBits)
{
    platform::TSerialSettings line;
    line.BaudRate = baudRate;
    line.Parity = parity;
    line.DataBits = dataBits;
    line.StopBits = stopBits;
    return fd >= 0 && platform::SetupSerialLine(fd, line);
}

void OpenPrinterPort(const QString& portName, base::TTextFile& file)
{
    platform::TSerialSettings line; // 9600 baud, no parity, 8 data bits, 1 stop bit
    // a serial line left as the system sets it up would turn CR LF into CR CR LF
    const bool serial = portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive);
    const std::optional<QByteArray> record = FindDeclaration(portName);
    // Without a record only a COM port is touched, with the defaults above.
    if (!record) {
        if (serial)
            SetUpSerial(file, line);
        return;
    }
    const QByteArray& r = *record;
    bool ok = false;
    // A blank or non-numeric rate field keeps the default rate. Parity, stop and data bits
    // likewise keep their defaults when their byte is no digit.
    const int baud = r.mid(DpBaud, DpBaudLength).trimmed().toInt(&ok);
    if (ok)
        line.BaudRate = baud;
    if (DigitAt(r, DpParity) >= 0)
        line.Parity = DigitAt(r, DpParity);
    if (DigitAt(r, DpStopBits) >= 0)
        line.StopBits = DigitAt(r, DpStopBits);
    if (DigitAt(r, DpDataBits) >= 0)
        line.DataBits = DigitAt(r, DpDataBits);
    base::TPrinterDeviceState& state = file.device;
    // The ask-at-end flag is set only for a port that is not a COM port, and only when IsNtFamily
    // is false.
    if (serial)
        SetUpSerial(file, line);
    else if (Flag(r, DpAskEnd) && !IsNtFamily())
        state.flags |= base::DevAskEndPrint;
    if (Flag(r, DpCapture)) {
        const TCapture capture = CaptureTarget(portName, r);
        auto handle = std::make_unique<platform::TFileHandle>();
        const int opened =
            handle->Open(capture.path, platform::TAccess::Write, platform::TShare::DenyNone,
                         capture.fresh ? platform::TCreation::CreateNew : platform::TCreation::OpenAlways);
        // A capture that cannot be opened raises before the capture handle or close routine is
        // changed.
        if (opened != platform::ErrOk)
            base::RaiseInOutError(opened, capture.path);
        state.capture = std::move(handle);
        state.flags |= base::DevCapture;
        if (capture.settingsFile)
            state.flags |= base::DevWriteSettings;
        // The earlier routine is kept only when it is not this one, so opening a capturing port
        // twice never makes CloseCaptureDevice call itself.
        if (file.closeFunc != CloseCaptureDevice)
            state.previousClose = file.closeFunc;
        file.closeFunc = CloseCaptureDevice;
    }
    if (Flag(r, DpCaptureOnly))
        state.flags |= base::DevCaptureOnly;
    if (Flag(r, DpNoConversion))
        state.flags |= base::DevNoConversion;
}

QByteArray WriteEscapeLine(const QByteArray& key, const QByteArray& sequence)
{
    QByteArray line = key;
    // quint8 keeps bytes above 127 positive: the key "pr_pag=" with the bytes 12 and 200 gives
    // "pr_pag=12,200,\r\n", with a comma after the last number too.
    for (const char c : sequence)
        line += QByteArray::number(quint8(c)) + ',';
    return line + "\r\n";
}

QByteArray CaptureSettingsText()
{
    using namespace base;
    QByteArray text = "[GrTextIni]\r\n";
    text += "id_prog=" + ProgramId.toLatin1() + "\r\n";
    text += "cestina=" + QString(CfgCodePageLetter).toLatin1() + "\r\n";
    text += "tpprncnv=" + QByteArray::number(PrinterCodePage) + "\r\n";
    text += WriteEscapeLine("pr_b12=", PrinterSequence[3]);
    text += WriteEscapeLine("pr_e12=", PrinterSequence[4]);
    text += WriteEscapeLine("pr_b17=", PrinterSequence[1]);
    text += WriteEscapeLine("pr_e17=", PrinterSequence[2]);
    text += WriteEscapeLine("pr_pag=", PrinterSequence[8]);
    return text;
}

int CloseCaptureDevice(base::TTextFile& file)
{
    base::TPrinterDeviceState& state = file.device;
    bool settingsFailed = false;
    if ((state.flags & base::DevCapture) && state.capture && state.capture->IsOpen()) {
        const QString capturePath = state.capture->Path();
        if (state.flags & base::DevWriteSettings) {
            const QByteArray text = CaptureSettingsText();
            if (!base::WriteReplacing(SettingsFileOf(capturePath),
                                      [&](QIODevice& out) { return out.write(text) == text.size(); }, nullptr))
                settingsFailed = true;
        }
        state.capture->Close();
    }
    // The capture and every flag are cleared even when no capture was open.
    state.capture.reset();
    state.flags = 0;
    const base::TTextRoutine previous = state.previousClose;
    const int closed = previous ? previous(file) : platform::ErrOk;
    // The previous routine's error wins. Only when it succeeded does a failed settings file return
    // ErrWriteProtect. No previous routine counts as success.
    return closed != platform::ErrOk ? closed : settingsFailed ? int(platform::ErrWriteProtect) : closed;
}

void InstallPortDriver()
{
    base::SetOpenPrinterPortHook(OpenPrinterPort);
    // A capture-only port gets /dev/null. Otherwise the mapped target is returned only when it is
    // a device; any other kind gives an empty path.
    base::SetPortDevicePathHook([](const QString& portName) {
        if (CaptureOnlyPort(portName))
            return NoDevice;
        const platform::TPortTarget target = platform::PortTarget(portName);
        return target.Kind == platform::TPortTarget::TKind::Device ? target.Target : QString();
    });
    // OpenPortQueue is offered only for a queue target that is not capture-only.
    base::SetPortQueueOpenHook([](const QString& portName) -> base::TTextRoutine {
        if (CaptureOnlyPort(portName))
            return nullptr;
        return platform::PortTarget(portName).Kind == platform::TPortTarget::TKind::Queue ? OpenPortQueue : nullptr;
    });
    base::TLptServices services;
    services.configuredPort = [] { return base::PrinterPortName; };
    services.portDeclaration = ReadPortDeclaration;
    // The platform calls get the name "LPT" followed by the port number they are given.
    services.readStatus = [](int port) { return platform::ReadParallelStatus(QStringLiteral("LPT") + QString::number(port)); };
    services.initialisePrinter = [](int port) {
        platform::InitialiseParallelPrinter(QStringLiteral("LPT") + QString::number(port));
    };
    base::SetLptServices(services);
}

} // namespace report
