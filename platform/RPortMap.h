// The ports of text printers: LPT1-LPT9 and COM1-COM9 name a device
// ("/dev/usb/lpN", "/dev/lpN", "/dev/ttySN") or a raw printer queue. The map
// is the settings file "ports.ini" in the user's configuration folder
// (~/.config/mvquelo/); a port it leaves out takes the device present on this
// machine. Serial lines are set up through termios.
#pragma once

#include <QString>

#include <functional>

namespace platform {

struct TPortTarget {
    enum class TKind { None, Device, Queue };
    TKind Kind = TKind::None;
    QString Target; // the device path or the queue name
};

// The settings file of the map.
QString PortMapFile();
// Another settings file in its place (tests); empty restores the usual one.
void SetPortMapFile(const QString& path);
// Where the port ("LPT1" ... "COM9", any case) goes; None for any other name
// and for a port that maps to nothing. The file is written with the defaults
// when it is missing, so that the user finds every port in it.
TPortTarget PortTarget(const QString& portName);
// The device of this machine that a port stands for when the map does not
// name one: LPTn the first of /dev/usb/lp(n-1) and /dev/lp(n-1) present,
// COMn /dev/ttyS(n-1) when present; empty otherwise.
QString DefaultPortDevice(const QString& portName, const std::function<bool(const QString&)>& exists);
// The text of a map with the defaults (what a missing file is created with).
QByteArray DefaultPortMapText(const std::function<bool(const QString&)>& exists);

// ---- parallel printers -------------------------------------------------------

// The status byte of the printer on a parallel port (0x80 not busy, 0x20
// paper out, 0x10 selected, the low bits time-outs), read from the port's
// device opened for reading only, so that a busy printer never blocks the
// question. -1 when the port goes to a queue or to nothing, or its device
// gives no status (a USB printer, a serial line).
int ReadParallelStatus(const QString& portName);
// Initialises the printer on a parallel port; false when its device cannot.
bool InitialiseParallelPrinter(const QString& portName);

// ---- serial lines -------------------------------------------------------------

struct TSerialSettings {
    int BaudRate = 9600;
    int Parity = 0; // 0 none, 1 odd, 2 even
    int DataBits = 8;
    int StopBits = 1; // 1 or 2
};

// 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
// 115200, 128000, 256000.
bool IsAcceptedBaudRate(int rate);
// Sets the line of an open terminal: the rate, parity, data and stop bits,
// raw output (no post-processing: a line end goes out as written), no flow
// control; DTR and RTS are dropped where the line has them. False when a
// value is not accepted or the line refuses a setting; the line then keeps
// what it had.
bool SetupSerialLine(int fd, const TSerialSettings& settings);

} // namespace platform
