/*
 * Buffered text output whose writing, flushing and closing go through replaceable routine
 * pointers, plus a printer driver that puts itself in front of them. Open chooses the routines
 * from what the name opens. Write fills the buffer and passes each full buffer to inOutFunc. Close
 * runs the output routine and then the close routine. AssignPrinterDevice saves the file's current
 * output and close routines in its device state and puts PrinterDeviceOutput in place, and that
 * routine converts, captures and then calls the saved output routine. Every hook and the LPT
 * services are function-local statics that the Set functions replace and the readers share.
 */
#include "base/RaTextFile.h"

#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaSettings.h"
#include "base/RaWinVer.h"

#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// ---- Hooks of the printer device ----

TOpenPrinterPort& OpenPrinterPortHook()
{
    // An unset std::function tests false, so each caller checks the hook before calling it and
    // otherwise skips it.
    static TOpenPrinterPort hook;
    return hook;
}

TPortDevicePath& PortDevicePathHook()
{
    static TPortDevicePath hook;
    return hook;
}

TPortQueueOpen& PortQueueOpenHook()
{
    static TPortQueueOpen hook;
    return hook;
}

TLptServices& LptServices()
{
    static TLptServices services;
    return services;
}

// A missing folder is "path not found", a missing file "file not found".
int OpenError(const QString& path, int error)
{
    // The OS error is recorded before the code is chosen, so it holds errno from the failed open
    // even when the result is path not found.
    platform::SetLastOsError(error);
    // Example: ENOENT for "/no/dir/a.txt" when "/no/dir" is missing gives path not found; when
    // only the file is missing, RegularFileErrorCode maps the errno. An empty resolved path also
    // gives path not found.
    if (path.isEmpty() || (error == ENOENT && !QFileInfo::exists(QFileInfo(path).absolutePath())))
        return platform::ErrPathNotFound;
    return platform::RegularFileErrorCode(error);
}

bool IsNtFamily()
{
    TWindowsVersionInfo info;
    // A failed version query counts as the NT family, so CheckLptReady then reports the printer
    // ready without polling.
    return !GetWindowsVersionInfo(info) || info.PlatformId == 2;
}

// The port of the configured text printer as an LPT number; 0 when none.
int ConfiguredParallelPort(const QString& configured)
{
    // Only the fourth character is read, and the prefix is not checked here: "LPT3" gives 3, while
    // "LPT", "LPT0" and "LPTx" give 0.
    if (configured.size() < 4)
        return 0;
    const QChar digit = configured.at(3);
    return digit >= QLatin1Char('1') && digit <= QLatin1Char('9') ? digit.unicode() - '0' : 0;
}

bool PollLpt(int port, const TLptServices& services)
{
    constexpr int StepMs = 50;
    constexpr int InitialiseAfterMs = 500;
    constexpr int GiveUpAfterMs = 2500;
    bool initialised = false;
    // The status is read at 0, 50, …, 2500 ms, which is at most 51 reads, and the printer is
    // initialised once, at the first read from 500 ms on.
    for (int waited = 0;; waited += StepMs) {
        const int status = services.readStatus(port);
        // Only an unreadable first read means ready; a -1 on any later read just keeps waiting.
        if (status < 0 && waited == 0)
            return true; // a device without a status to wait for
        if (status >= 0) {
            // Example: 0x97 masks to 0x90, selected and not busy, so ready; 0xA0 equals neither
            // ready pattern but has the paper-out bit, so the paper box appears.
            const int bits = status & ~LptTimeoutBits;
            if (bits == (LptSelected | LptNotBusy) || bits == LptNotBusy)
                return true;
            if (bits & LptPaperOut) {
                ErrorBox(QStringLiteral("V tiskárně není založen papír"), QString(), false);
                return false;
            }
        }
        if (waited >= GiveUpAfterMs) {
            ErrorBox(QStringLiteral("Tiskárna LPT") + QString::number(port) + QStringLiteral(" není připravena!"),
                     QString(), false);
            return false;
        }
        if (!initialised && waited >= InitialiseAfterMs) {
            if (services.initialisePrinter)
                services.initialisePrinter(port);
            initialised = true;
        }
        // A true result from SleepAndProcessMessages ends the wait as not ready, and no box is
        // shown.
        if (SleepAndProcessMessages(StepMs))
            return false;
    }
}

} // namespace

// ---- Text files -----------------------------------------------------------

TTextFile::~TTextFile()
{
    // Close would raise FileNotOpen on a file that was never opened, so the destructor returns
    // first.
    if (!m_open)
        return;
    try {
        Close();
    } catch (...) {
        // a destructor cannot report; an explicit Close does
    }
}

void TTextFile::Assign(const QString& name)
{
    m_name = name;
    // Dropping the driver's open routine means the next open treats the new name as a path, unless
    // a driver sets openFunc again.
    openFunc = nullptr;
}

void TTextFile::Rewrite()
{
    Open(O_WRONLY | O_CREAT | O_TRUNC);
}

void TTextFile::RewriteNew()
{
    // O_EXCL makes the open fail with EEXIST when anything, even a link, stands at the name.
    Open(O_WRONLY | O_CREAT | O_EXCL);
}

void TTextFile::Append()
{
    // O_CREAT is missing, so appending to a missing file fails with ENOENT, which goes through
    // OpenError.
    Open(O_WRONLY | O_APPEND);
}

void TTextFile::Open(int openFlags)
{
    // If this Close raises, the file is left closed and no new open is attempted.
    if (m_open)
        Close();
    if (openFunc) {
        Check(openFunc(*this));
        return;
    }
    QString path = m_name;
    const bool port = IsPortFileName(m_name);
    if (port) {
        // A port mapped to a printer queue takes precedence over a device path.
        if (const TTextRoutine queueOpen = PortQueueOpenHook() ? PortQueueOpenHook()(m_name) : nullptr) {
            Check(queueOpen(*this));
            return;
        }
        // With no port map, or a mapping to an empty path, Check raises file not found.
        path = PortDevicePathHook() ? PortDevicePathHook()(m_name) : QString();
        if (path.isEmpty())
            Check(platform::ErrFileNotFound);
    }
    path = platform::ResolvePath(path);
    // by the link rule: a file is read only when it is a regular file (never
    // a pipe or a device a member placed at its name); what is written may be
    // a device (a printer's), never a pipe, and is opened without waiting
    const bool writes = openFlags & (O_WRONLY | O_RDWR | O_CREAT);
    int fd = -1;
    if (!writes && !port) {
        fd = platform::OpenRegularFileByRule(path, openFlags, 0666);
    } else if (!writes) {
        fd = ::open(QFile::encodeName(path).constData(), openFlags | O_CLOEXEC, 0666);
    } else if ((fd = platform::OpenFileByRule(path, openFlags | O_NONBLOCK, 0666)) >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode)) {
            ::close(fd);
            fd = -1;
            // errno is set after ::close, which could overwrite it, so that OpenError reports
            // EINVAL.
            errno = EINVAL;
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (fd < 0)
        Check(OpenError(path, errno));
    platform::SetLastOsError(0);
    struct stat st {};
    const bool characterDevice = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    // The code below runs only with a valid descriptor, because Check raises on any failure above.
    handle = fd;
    buffer.clear();
    // A fresh device state drops any printer driver, saved routines and capture left from the
    // previous open.
    device = TPrinterDeviceState();
    inOutFunc = TextFileWrite;
    // Regular files get no flush routine, so their output waits until the buffer holds BufferSize
    // bytes or the file is flushed or closed.
    flushFunc = characterDevice ? TextFileWrite : nullptr;
    closeFunc = TextFileClose;
    m_open = true;
}

void TTextFile::OpenDevice(TTextRoutine output, TTextRoutine flush, TTextRoutine close)
{
    if (m_open)
        Close();
    buffer.clear();
    device = TPrinterDeviceState();
    inOutFunc = output;
    flushFunc = flush;
    closeFunc = close;
    m_open = true;
}

void TTextFile::Check(int code) const
{
    if (code != platform::ErrOk)
        RaiseInOutError(code, m_name);
}

void TTextFile::Write(QByteArrayView bytes)
{
    constexpr int NotOpenForOutput = 105;
    if (!m_open)
        Check(NotOpenForOutput);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Example: with 100 bytes buffered and 60 arriving, 28 fill the buffer to 128, the routine
        // empties it, and the other 32 wait in the buffer.
        const qsizetype n = std::min<qsizetype>(BufferSize - buffer.size(), bytes.size() - done);
        buffer.append(bytes.data() + done, n);
        done += n;
        if (buffer.size() >= BufferSize) {
            Check(inOutFunc ? inOutFunc(*this) : 0);
            buffer.clear(); // whatever a routine left behind would otherwise block the loop
        }
    }
    // The flush routine runs once per Write call, after all the bytes are buffered, not once per
    // full buffer.
    if (flushFunc)
        Check(flushFunc(*this));
}

void TTextFile::WriteLn(QByteArrayView bytes)
{
    QByteArray line(bytes.data(), bytes.size());
    // CR LF ends the line on every platform.
    line.append("\r\n");
    Write(line);
}

void TTextFile::Flush()
{
    constexpr int NotOpenForOutput = 105;
    if (!m_open)
        Check(NotOpenForOutput);
    // An empty buffer still goes to the routine; TextFileWrite then writes nothing and returns
    // ErrOk.
    Check(inOutFunc ? inOutFunc(*this) : 0);
}

void TTextFile::Close()
{
    constexpr int FileNotOpen = 103;
    if (!m_open)
        Check(FileNotOpen);
    // a routine that raises still leaves the file closed
    const auto forget = [this] {
        m_open = false;
        buffer.clear();
        inOutFunc = flushFunc = closeFunc = nullptr;
    };
    int written = 0;
    int closed = 0;
    try {
        // If the output routine raises, the close routine still runs so that the descriptor is
        // released, and the first exception is rethrown.
        written = inOutFunc ? inOutFunc(*this) : 0;
    } catch (...) {
        try {
            if (closeFunc)
                closeFunc(*this);
        } catch (...) {
            // the first failure is the one to report
        }
        forget();
        throw;
    }
    try {
        closed = closeFunc ? closeFunc(*this) : 0;
    } catch (...) {
        forget();
        throw;
    }
    forget();
    // An output failure is reported ahead of a close failure. Example: disk full on output and a
    // successful close raise disk full.
    Check(written ? written : closed);
}

void TTextFile::ReplaceHandle(int fd)
{
    // The descriptor being put in place is never closed, even when it is the current one.
    if (handle >= 0 && handle != fd)
        ::close(handle);
    handle = fd;
}

int TextFileWrite(TTextFile& file)
{
    const char* data = file.buffer.constData();
    qsizetype left = file.buffer.size();
    while (left > 0) {
        // Partial writes are resumed and EINTR is retried. On a failure the buffer is kept, and
        // the callers clear it themselves.
        const ssize_t n = ::write(file.handle, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            platform::SetLastOsError(errno);
            return platform::WinErrorFromErrno(errno);
        }
        data += n;
        left -= n;
    }
    file.buffer.clear();
    platform::SetLastOsError(0);
    return platform::ErrOk;
}

int TextFileClose(TTextFile& file)
{
    // A file with no descriptor, such as one opened by OpenDevice, closes with success.
    if (file.handle < 0)
        return platform::ErrOk;
    const int result = ::close(file.handle);
    const int error = result == 0 ? 0 : errno;
    // The handle becomes -1 whatever close returned, so a later close never reaches that number
    // again.
    file.handle = -1;
    platform::SetLastOsError(error);
    return platform::WinErrorFromErrno(error);
}

// ---- Printer device and ports ---------------------------------------------

bool IsPortFileName(const QString& name)
{
    // "lpt1" and "Com9" match; "LPT10", "LPT0" and "LPT1:" do not.
    if (name.size() != 4)
        return false;
    const QString head = name.left(3).toUpper();
    const QChar digit = name.at(3);
    return (head == QLatin1String("LPT") || head == QLatin1String("COM")) && digit >= QLatin1Char('1')
           && digit <= QLatin1Char('9');
}

void SetOpenPrinterPortHook(TOpenPrinterPort hook)
{
    OpenPrinterPortHook() = std::move(hook);
}

void SetPortDevicePathHook(TPortDevicePath hook)
{
    PortDevicePathHook() = std::move(hook);
}

void AssignPrinterDevice(TTextFile& file)
{
    constexpr int FileNotOpen = 103;
    if (!file.IsOpen())
        RaiseInOutError(FileNotOpen, file.Name());
    TPrinterDeviceState& state = file.device;
    // assigned twice, the driver must not become its own previous routine
    const bool again = file.inOutFunc == PrinterDeviceOutput;
    const TTextRoutine output = again ? state.previousOutput : file.inOutFunc;
    const TTextRoutine close = again ? state.previousClose : file.closeFunc;
    // On a character device flush is the output routine, so it becomes the driver too and
    // immediate writes are also converted.
    const bool flushIsOutput = file.flushFunc == file.inOutFunc;
    // Resetting the state also clears the flags and releases any capture file set by an earlier
    // assignment.
    state = TPrinterDeviceState();
    state.previousOutput = output;
    state.previousClose = close;
    if (flushIsOutput)
        file.flushFunc = PrinterDeviceOutput;
    file.inOutFunc = PrinterDeviceOutput;
    if (IsPortFileName(file.Name()) && OpenPrinterPortHook())
        OpenPrinterPortHook()(file.Name(), file);
}

int PrinterDeviceOutput(TTextFile& file)
{
    TPrinterDeviceState& state = file.device;
    if (!(state.flags & DevNoConversion))
        ConvertCodePage(file.buffer.data(), file.buffer.size(), PrinterCodePage);
    if ((state.flags & DevCapture) && state.capture && !file.buffer.isEmpty()) {
        qint64 size = 0;
        qint64 written = 0;
        int e = state.capture->Size(&size);
        // The capture is appended at its current size, and a short write counts as disk full.
        if (e == platform::ErrOk)
            e = state.capture->WriteAt(size, file.buffer.constData(), file.buffer.size(), &written);
        if (e == platform::ErrOk && written != file.buffer.size())
            e = platform::ErrDiskFull;
        if (e != platform::ErrOk) {
            file.buffer.clear(); // converted already: never convert these bytes twice
            RaiseInOutError(e, state.capture->Path());
        }
    }
    // With the buffer emptied, the previous output routine gets nothing to write.
    if (state.flags & DevCaptureOnly)
        file.buffer.clear();
    const int result = state.previousOutput ? state.previousOutput(file) : platform::ErrOk;
    if (result != platform::ErrOk)
        file.buffer.clear();
    return result;
}

void SetPortQueueOpenHook(TPortQueueOpen hook)
{
    PortQueueOpenHook() = std::move(hook);
}

void SetLptServices(TLptServices services)
{
    LptServices() = std::move(services);
}

bool CheckLptReady(int portIndex)
{
    if (IsNtFamily())
        return true;
    const TLptServices& services = LptServices();
    const QString configured = services.configuredPort ? services.configuredPort() : QString();
    // Names longer than four characters, and every COM port, skip the check.
    if (configured.size() > 4 || configured.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return true;
    int port = portIndex + 1;
    // Only index 0 follows the configured LPT digit. Example: with "LPT3" configured, index 0
    // polls port 3 and index 1 polls port 2.
    if (portIndex == 0 && ConfiguredParallelPort(configured) > 0)
        port = ConfiguredParallelPort(configured);
    if (services.portDeclaration) {
        const QByteArray declaration = services.portDeclaration(QStringLiteral("LPT") + QString::number(port));
        constexpr int NotPhysicalPos = 29;
        // A declaration with 'N' at that position counts as ready without reading the status.
        if (declaration.size() > NotPhysicalPos && declaration.at(NotPhysicalPos) == 'N')
            return true;
    }
    if (!services.readStatus)
        return true;
    return PollLpt(port, services);
}

} // namespace base
