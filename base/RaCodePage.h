// Code pages of the system: the byte conversions of record and printer text
// between Kamenický, Latin 2 (852) and Windows-1250, the character tables of
// those pages and of ISO-8859-2, the national collation, and the text files
// through which text printers are written.
#pragma once

#include "platform/RFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace base {

// ---- Byte conversions -----------------------------------------------------

// 0 none; 1 Kamenický and 2 Latin 2 without diacritics; 3 Kamenický to
// Latin 2, 4 back; 5 Kamenický to 1250, 7 back; 6 Latin 2 to 1250, 8 back;
// 9 1250 without diacritics. Bytes below 128 never change.
using TCodePageConversion = quint8;

// Replaces every byte of 128 or more through the table of the conversion;
// true when the buffer held such a byte. Conversion 0 (and any unknown one)
// changes nothing and gives false. The first conversion reads "racnv.fnt"
// (current folder, else the program folder) over the built-in rows.
bool ConvertCodePage(char* bytes, qint64 length, TCodePageConversion conversion);
// The conversion that undoes the given one; 0 when there is none.
TCodePageConversion InverseConversion(TCodePageConversion conversion);
// The text (1250 bytes) converted back into the code page of the data files;
// unchanged when DataCodePage has no inverse.
QByteArray ToDataCodePage(const QByteArray& text);
// Back to the built-in rows; "racnv.fnt" is read again at the next conversion.
void ResetConversionTable();

// ---- Characters -----------------------------------------------------------

enum class TCodePage : quint8 { Windows1250, Latin2, Kamenicky, Iso88592 };

// The character a byte stands for; 0 for the five bytes 1250 leaves undefined.
char16_t CodePageChar(TCodePage page, quint8 byte);
// Undefined bytes become the control character of the same number, so that
// any bytes come back unchanged from the round trip.
QString FromCodePage(const QByteArray& bytes, TCodePage page);
// A character the page cannot hold becomes "?" and sets *ok false.
QByteArray ToCodePage(const QString& text, TCodePage page, bool* ok = nullptr);
// Position of the first character the page cannot hold; -1 when all fit.
qsizetype FirstUnencodable(const QString& text, TCodePage page);

QString FromCp1250(const QByteArray& bytes);
QByteArray ToCp1250(const QString& text, bool* ok = nullptr);
QString FromIso88592(const QByteArray& bytes);
QByteArray ToIso88592(const QString& text, bool* ok = nullptr);

// ---- Small table files ----------------------------------------------------

// Reads up to count whole records of the file (as named, else in the program
// folder) into the buffer, which grows to count records when shorter. A
// missing file leaves the buffer as it is. Returns the records read; other
// errors raise EInOutError.
int ReadAllRecords(const QString& fileName, QByteArray& buffer, int count, int recordLength);
// The file's count of whole records, 0 when it is missing; reads the record
// of that index (from 0) into the buffer when there is one.
qint32 ReadOneRecord(const QString& fileName, QByteArray& buffer, qint32 index, int recordLength);

// ---- Collation ------------------------------------------------------------

// Weight of the letter pair C H, between H (92) and I (97).
constexpr quint8 CollationWeightCH = 93;

// Reads the third 257-byte record of "racmp.fnt" over the built-in table
// when forced or not read yet.
void LoadCollation(bool force);
quint8 CollationWeight(quint8 byte);
// National order of two 1250 byte strings of the given length; with
// descending the strings are exchanged. Equal strings give false.
bool CollatedLess(const char* a, const char* b, int length, bool descending);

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
// The port map: the device path that a port name is opened as; without it a
// port name is opened as a plain file of that name.
using TPortDevicePath = std::function<QString(const QString& portName)>;
void SetPortDevicePathHook(TPortDevicePath hook);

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
    std::function<int(int portNumber)> readStatus;                      // status byte, -1 unreadable
    std::function<void(int portNumber)> initialisePrinter;
};
void SetLptServices(TLptServices services);

// Whether the printer at the parallel port (index from 0) is ready; on the
// NT family at once. Not ready after 2.5 s, or out of paper: a box and false.
bool CheckLptReady(int portIndex);

} // namespace base
