// Text output to ports and capture files: the port driver of the printer
// device. A port name (LPT1-LPT9, COM1-COM9) opens the device or raw queue of
// the port map; the port declaration file "deklport.txt" of the printer
// configuration folder gives a serial port's line and can copy everything
// printed into a capture file.
#pragma once

#include "base/RaTextFile.h"

#include <QByteArray>
#include <QString>

namespace report {

constexpr int PortDeclarationLength = 77;

// Looks the port up in "deklport.txt", sets a serial line up and opens the
// capture; called by the printer device for a file whose name is a port.
void OpenPrinterPort(const QString& portName, base::TTextFile& file);
// The port's record of "deklport.txt"; 77 blanks when there is none.
QByteArray ReadPortDeclaration(const QString& portName);
// Sets the line of the open serial port (the file's handle): the rate (only
// the accepted rates), parity 0-2, data bits, stop bits 1 or 2.
bool SetupComPort(int fd, int baudRate, int parity, int dataBits, int stopBits);
// The close routine of a capturing file: writes the settings file when asked,
// closes the capture, then runs the file's previous close routine.
int CloseCaptureDevice(base::TTextFile& file);
// One line of the capture's settings file: the key, each byte of the sequence
// as a decimal number followed by a comma, CR LF.
QByteArray WriteEscapeLine(const QByteArray& key, const QByteArray& sequence);
// The settings file written beside a job file of a graphic-printing folder.
QByteArray CaptureSettingsText();

// Puts the port driver and the port map in place in the printer device.
void InstallPortDriver();

} // namespace report
