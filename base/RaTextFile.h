// Text files of the run time and the printer device through which text
// printers and ports are written, converted to the printer's code page.
#pragma once

#include "base/RaCodePage.h"

#include "platform/RFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace base {

// ---- Text files -----------------------------------------------------------

class TTextFile;
// A routine of a text file: 0, or an I/O result code raised by the caller.
using TTextRoutine = int (*)(TTextFile& file);

// Bits of the printer device's flags byte.
enum TPrinterDeviceFlag : quint8 {
    DevCapture = 0x01,       // copy all output to the capture file
    DevCaptureOnly = 0x02,   // discard the output after copying it
    DevAskEndPrint = 0x04,   // the port asks whether to end the print
    DevNoConversion = 0x08,  // no code-page conversion
    DevWriteSettings = 0x10, // the capture's settings file is written at close
};

// What a printer device keeps with its text file.
struct TPrinterDeviceState {
    TTextRoutine previousOutput = nullptr;
    TTextRoutine previousClose = nullptr;
    quint8 flags = 0;
    std::unique_ptr<platform::TFileHandle> capture; // appended to
};

// A text file of the run time. Output gathers in a buffer of BufferSize bytes
// that the output routine empties; the flush routine runs after every write
// (on character devices it is the output routine, so each write goes out at
// once); Close writes what is left and runs the close routine. Drivers put
// their own routines in place. Failures raise EInOutError.
class TTextFile
{
public:
    static constexpr int BufferSize = 128;

    TTextFile() = default;
    explicit TTextFile(const QString& name) : m_name(name) {}
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void Assign(const QString& name);
    const QString& Name() const { return m_name; }
    // Creates or empties the file and opens it for output.
    void Rewrite();
    // A new file: one already at the name (a temporary's) is an error.
    void RewriteNew();
    // Opens an existing file for output at its end.
    void Append();
    // Opens for output with routines of a device that is no file.
    void OpenDevice(TTextRoutine output, TTextRoutine flush, TTextRoutine close);
    bool IsOpen() const { return m_open; }

    void Write(QByteArrayView bytes);
    void WriteLn(QByteArrayView bytes = {});
    // Hands the buffer to the output routine.
    void Flush();
    void Close();

    // Puts another open descriptor in place of the file's own (ports).
    void ReplaceHandle(int fd);

    int handle = -1;
    QByteArray buffer;
    TTextRoutine inOutFunc = nullptr;
    TTextRoutine flushFunc = nullptr;
    TTextRoutine closeFunc = nullptr;
    // Set by a driver bound at Assign: opening calls it instead of opening a
    // file, and it puts the device's routines in place (OpenDevice).
    TTextRoutine openFunc = nullptr;
    TPrinterDeviceState device;

private:
    void Open(int openFlags);
    void Check(int code) const;

    QString m_name;
    bool m_open = false;
};

// The run time's routines of a file opened for output.
int TextFileWrite(TTextFile& file);
int TextFileClose(TTextFile& file);

// ---- Printer device and ports ---------------------------------------------

// "LPT1" to "LPT9" and "COM1" to "COM9", in any case.
bool IsPortFileName(const QString& name);

// The port driver: opens the port for a text file whose name is a port.
using TOpenPrinterPort = std::function<void(const QString& portName, TTextFile& file)>;
void SetOpenPrinterPortHook(TOpenPrinterPort hook);
// The port map: the device path that a port name is opened as. A port that
// maps to no path (or no port map at all) fails to open with result 2: a port
// name never becomes a plain file of that name.
using TPortDevicePath = std::function<QString(const QString& portName)>;
void SetPortDevicePathHook(TPortDevicePath hook);
// A port mapped to a printer queue: the open routine of the queue's device,
// or none when the port is no queue (then the device path is opened).
using TPortQueueOpen = std::function<TTextRoutine(const QString& portName)>;
void SetPortQueueOpenHook(TPortQueueOpen hook);

// Installs the printer output driver in a text file opened for output: every
// output is converted by PrinterCodePage (unless DevNoConversion), copied to
// the capture file (DevCapture), dropped (DevCaptureOnly) and passed on. A
// port name goes to the port driver.
void AssignPrinterDevice(TTextFile& file);
// The driver's output routine.
int PrinterDeviceOutput(TTextFile& file);

// Parallel-port status bits as the printer service reports them.
enum TLptStatus : int {
    LptTimeoutBits = 0x07,
    LptSelected = 0x10,
    LptPaperOut = 0x20,
    LptNotBusy = 0x80,
};

// What the readiness test needs from the layers above; unset members count
// as absent (no declaration, no status service: ready).
struct TLptServices {
    std::function<QString()> configuredPort;                            // the text printer's port
    std::function<QByteArray(const QString& portName)> portDeclaration; // 77 bytes, blanks when none
    std::function<int(int portNumber)> readStatus; // status byte; -1 unreadable (at the first read: ready)
    std::function<void(int portNumber)> initialisePrinter;
};
void SetLptServices(TLptServices services);

// Whether the printer at the parallel port (index from 0) is ready; on the
// NT family at once. Not ready after 2.5 s, or out of paper: a box and false.
bool CheckLptReady(int portIndex);

} // namespace base
