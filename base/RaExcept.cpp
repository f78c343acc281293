/*
 * Handles exceptions and crashes for the whole program. DescribeException turns any exception_ptr
 * into facts: class name, message, run-time error number and exit code. HndProc writes those facts
 * to the exit log, saves a report file, runs the two installed callbacks and, while terminate
 * stays on, shows the fatal box. IsFileInUse picks out sharing violations, which
 * HandleApplicationException and RunUnlessInUse report as a refused command instead of an end. For
 * fatal signals, InstallCrashSignalHandlers prepares a log folder and line in advance, and the
 * handler only appends them with plain system calls before re-raising.
 */
#include "base/RaExcept.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaWinVer.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

namespace base {

namespace {

TGlobalExHandler* g_handler = nullptr;
// While empty, HndProc falls back to DefaultControlPath and logs no form lines.
std::function<QString(QObject*)> g_controlPath;
std::function<QStringList()> g_visibleForms;

// Walks from the sender up to its outermost parent, so the names run outermost first; an unnamed
// object gives its class name, e.g. a button "ok" in an unnamed QDialog gives "QDialog.ok".
QString DefaultControlPath(QObject* sender)
{
    QStringList names;
    for (QObject* o = sender; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return names.join(QLatin1Char('.'));
}

QString ProgramName()
{
    // Before a QCoreApplication exists, a fixed name stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("mvquelo");
}

// The run time's standard text of an exception, first line only.
QString StandardText(const TExceptionFacts& facts)
{
    // Only the first line of a multi-line message enters the standard text.
    QString message = facts.message.section(QLatin1Char('\n'), 0, 0);
    return QStringLiteral("Exception %1 in module %2. %3").arg(facts.className, ProgramName(), message);
}

} // namespace

TGlobalExHandler& GlobalExHandler()
{
    if (!g_handler)
        g_handler = new TGlobalExHandler; // lives to the end of the process
    return *g_handler;
}

bool GlobalExHandlerInstalled()
{
    return g_handler != nullptr;
}

void InstallGlobalExceptionHandler(TExceptionCallback callback1, TExceptionCallback callback2)
{
    // Installing the handler also sets ExitLogEnabled, which HndProc's lines go through.
    ExitLogEnabled = true;
    TGlobalExHandler& h = GlobalExHandler();
    h.callback1 = std::move(callback1);
    h.callback2 = std::move(callback2);
}

TExceptionFacts DescribeException(std::exception_ptr error)
{
    TExceptionFacts f;
    // An empty pointer gives the default facts with FatalEndCode.
    if (!error) {
        f.exitCode = FatalEndCode;
        return f;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ERalunError& e) {
        f = {QStringLiteral("ERalunError"), e.Message(), 0, false};
        f.exitCode = e.Code();
    } catch (const EInOutError& e) {
        f = {QStringLiteral("EInOutError"), e.Message(), e.ErrorCode(), true};
        f.osError = e.OsError();
    } catch (const std::bad_alloc& e) {
        f = {QStringLiteral("EOutOfMemory"), QStringLiteral("Nedostatek paměti"), 203, false};
    } catch (const std::out_of_range& e) {
        f = {QStringLiteral("ERangeError"), QString::fromLocal8Bit(e.what()), 201, false};
    } catch (const std::range_error& e) {
        f = {QStringLiteral("ERangeError"), QString::fromLocal8Bit(e.what()), 201, false};
    } catch (const std::overflow_error& e) {
        f = {QStringLiteral("EOverflow"), QString::fromLocal8Bit(e.what()), 205, false};
    } catch (const std::underflow_error& e) {
        f = {QStringLiteral("EUnderflow"), QString::fromLocal8Bit(e.what()), 206, false};
    } catch (const std::bad_cast& e) {
        f = {QStringLiteral("EInvalidCast"), QString::fromLocal8Bit(e.what()), 219, false};
    } catch (const std::exception& e) {
        f = {QStringLiteral("Exception"), QString::fromUtf8(e.what()), 0, false};
    } catch (...) {
        f = {QStringLiteral("EExternalException"), QStringLiteral("Neznámá výjimka"), 0, false};
    }
    // An exit code outside 1..998 is replaced by the error number when that lies in range, else by
    // FatalEndCode; e.g. an ERalunError with code 1200 ends with FatalEndCode, because its error
    // number is 0.
    if (f.exitCode <= 0 || f.exitCode > 998)
        f.exitCode = f.errorNumber > 0 && f.errorNumber <= 998 ? f.errorNumber : FatalEndCode;
    return f;
}

QString OsErrorText(const QString& prefix, int error)
{
    // Zero means no OS error and gives an empty text, so callers can leave the line out.
    if (error == 0)
        return QString();
    return prefix + QString::number(error) + QStringLiteral(" - ") + QString::fromLocal8Bit(std::strerror(error));
}

QString LastOSErrorText(const QString& prefix)
{
    return OsErrorText(prefix, platform::LastOsError());
}

void SetControlPathHook(std::function<QString(QObject*)> hook)
{
    g_controlPath = std::move(hook);
}

void SetVisibleFormsHook(std::function<QStringList()> hook)
{
    g_visibleForms = std::move(hook);
}

static void Log(const QString& prefix, const QString& text)
{
    // log lines go to the data files' code page as every other text of the log
    ExitLog(prefix, FromCp1250(ToDataCodePage(ToCp1250(text))));
}

// Logging and the report come first, then the callbacks, then the box. Errors while logging are
// swallowed, so the callbacks and the box still run. Callbacks get terminate by reference, and the
// box follows its value after they return.
void HndProc(const QString& title, QObject* sender, std::exception_ptr error, bool& terminate, QString* detail)
{
    const TExceptionFacts facts = DescribeException(error);
    QString detailText;
    try {
        const QString two = QStringLiteral("  ");
        Log(QString(), QStringLiteral("HndProc.Chyba: ") + facts.message);
        if (!title.isEmpty())
            Log(two, title);
        Log(two, QStringLiteral("Komponenta: ") + (sender ? (g_controlPath ? g_controlPath(sender) : DefaultControlPath(sender))
                                                         : QString()));
        if (g_visibleForms)
            for (const QString& form : g_visibleForms())
                Log(two, QStringLiteral("Form: ") + form);
        Log(two, StandardText(facts));
        QString osLine;
        if (facts.inOutError)
            osLine = OsErrorText(QStringLiteral("Dle GetLastError: "), facts.osError);
        QString codeLine;
        // The run-time line is written only when both the error number and its text are non-empty.
        const QString codeText = RunErrorText(facts.errorNumber).trimmed();
        if (facts.errorNumber != 0 && !codeText.isEmpty())
            codeLine = QStringLiteral("Dle ErrorCode: ") + QString::number(facts.errorNumber) + QStringLiteral(" - ")
                       + codeText;
        const QString six = QStringLiteral("      ");
        if (!osLine.isEmpty())
            Log(six, osLine);
        if (!codeLine.isEmpty())
            Log(six, codeLine);
        // The detail prefers the run-time line over the OS line and stays empty when neither
        // exists.
        detailText = !codeLine.isEmpty() ? codeLine : osLine;
        // This line records terminate as it stands before the callbacks, which may still change
        // it.
        Log(two, QStringLiteral("Program ") + (terminate ? QStringLiteral("byl ukončen") : QStringLiteral("pokračuje v běhu")));
        const QStringList trace = TraceList();
        if (!trace.isEmpty())
            Log(two, QStringLiteral("Procedura/funkce: ") + trace.join(QLatin1Char('.')));
        WriteExceptionReport(sender, error);
    } catch (...) {
        // the handler never raises from its own logging
    }
    if (detail)
        *detail = detailText;
    TGlobalExHandler& h = GlobalExHandler();
    // Each callback runs in its own try block, so a failing one stops neither the other nor the
    // box.
    for (const TExceptionCallback* cb : {&h.callback1, &h.callback2}) {
        if (*cb) {
            try {
                (*cb)(sender, error, terminate);
            } catch (...) {
            }
        }
    }
    if (terminate) {
        const QString first = (title.isEmpty() ? QStringLiteral("Došlo k následující chybě: ") : title)
                              + QLatin1Char('\n') + facts.message;
        FatalErrorBox(first, h.extraText + QLatin1Char('\n') + detailText, facts.exitCode);
    }
}

QString FileInUseText(const QString& fileName)
{
    return QStringLiteral("Soubor \"%1\" právě používá jiný program nebo jiná stanice (%2)")
        .arg(QFileInfo(fileName).absoluteFilePath(), platform::FileErrorReason(platform::ErrSharingViolation));
}

// Only sharing violations count. Any other exception, or an EInOutError with another code, returns
// false and leaves line untouched. An EInOutError that names a file gets a rebuilt text with the
// absolute path.
bool IsFileInUse(std::exception_ptr error, QString* line)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const EInOutError& e) {
        if (e.ErrorCode() != platform::ErrSharingViolation)
            return false;
        text = e.FileName().isEmpty() ? e.Message() : FileInUseText(e.FileName());
    } catch (const EIniFileException& e) {
        if (e.Code() != platform::ErrSharingViolation)
            return false;
        text = e.Message(); // names the file and why
    } catch (...) {
        return false;
    }
    if (line)
        *line = text;
    return true;
}

// The step's sharing violation is reported and gives false; any other exception is rethrown
// unchanged from inside the catch.
bool RunUnlessInUse(const std::function<void()>& step, const QString& consequence, bool once)
{
    QString line;
    try {
        step();
        return true;
    } catch (...) {
        if (!IsFileInUse(std::current_exception(), &line))
            throw;
    }
    // told once the failure is over: the box runs no loop inside a handler
    if (once)
        TellRefusalOnce(line, consequence);
    else
        ErrorBox(line, consequence, false);
    return false;
}

void HandleApplicationException(QObject* sender, std::exception_ptr error)
{
    // a file in use ends nothing: what needed it is not done
    if (QString line; IsFileInUse(error, &line)) {
        ErrorBox(line, CommandNotDoneText, false);
        return;
    }
    // Everything else goes through HndProc with terminate on, so it ends in the fatal box unless a
    // callback clears terminate.
    bool terminate = true;
    HndProc(QString(), sender, error, terminate);
}

void ShowExceptionMessage(const QString& title, QObject* sender, std::exception_ptr error, bool terminate)
{
    QString detail;
    bool t = terminate; // with it on, the handler's own box ends the program
    HndProc(title, sender, error, t, &detail);
    // A second box is shown only for a titled call; its detail starts on a new line.
    if (!title.isEmpty())
        ErrorBox(title + QLatin1Char('\n') + DescribeException(error).message, QLatin1Char('\n') + detail, t);
}

QString DatedReportName()
{
    // Day, month, hour and minute only, so reports written in the same minute go to one file,
    // where SaveReportToFile appends them.
    return QDateTime::currentDateTime().toString(QStringLiteral("ddMMhhmm")) + QStringLiteral(".err");
}

static QString MemoryFacts()
{
    // When /proc/meminfo can't be read, the memory line stays empty; simplified() collapses the
    // runs of blanks inside each kept line.
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("MemTotal") || line.startsWith("MemAvailable"))
            lines << QString::fromLatin1(line.simplified());
    return lines.join(QStringLiteral(", "));
}

QString ExceptionReportText(std::exception_ptr error)
{
    const TExceptionFacts facts = DescribeException(error);
    QStringList r;
    r << QStringLiteral("Výjimka: ") + facts.className;
    r << QStringLiteral("Zpráva: ") + facts.message;
    if (facts.errorNumber)
        r << QStringLiteral("Číslo chyby: ") + QString::number(facts.errorNumber);
    r << QStringLiteral("Program: ") + (QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
    r << QStringLiteral("Parametry: ") + (QCoreApplication::instance() ? QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))
                                                                    : QString());
    r << QStringLiteral("Systém: ") + GetSystemName(true);
    r << QStringLiteral("Stanice: ") + GetComputerNameText() + QStringLiteral(", uživatel ") + GetUserNameText();
    r << QStringLiteral("Paměť: ") + MemoryFacts();
    r << QStringLiteral("Procedury: ") + TraceList().join(QLatin1Char('.'));
    r << QStringLiteral("Zásobník:");
    void* frames[64];
    // At most 64 frames are taken. backtrace_symbols returns one block freed with free; a null
    // result just leaves out the frame lines.
    const int n = backtrace(frames, 64);
    if (char** symbols = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i)
            r << QStringLiteral("  ") + QString::fromLocal8Bit(symbols[i]);
        free(symbols);
    }
    // Lines are joined with CRLF, like the log's other texts.
    return r.join(QStringLiteral("\r\n"));
}

bool SaveReportToFile(const QString& fileName, std::exception_ptr error)
{
    try {
        const QString normalized = platform::NormalizeSeparators(fileName);
        const int slash = normalized.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash >= 0 ? normalized.left(slash + 1) : QStringLiteral("./");
        const QString name = normalized.mid(slash + 1);
        QString chosen;
        // Only the name is kept from fileName. Its own folder is tried first, then two fixed
        // folders; the first where ProbeFolder returns 0 is used, and with none the report is
        // dropped.
        for (const QString& f : {folder, QStringLiteral("C:\\MIVOPRAC\\"), QStringLiteral("c:\\")}) {
            if (ProbeFolder(f) == 0) {
                chosen = f;
                break;
            }
        }
        if (chosen.isEmpty())
            return false;
        const QByteArray text = ToCp1250(QStringLiteral("==== ") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                          + QStringLiteral(" ====\r\n") + ExceptionReportText(error) + QStringLiteral("\r\n"));
        platform::TFileHandle h;
        qint64 size = 0, written = 0;
        // OpenAlways creates a missing file, and writing at the current size appends to an
        // existing one.
        if (h.Open(platform::NormalizeSeparators(chosen) + name, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                   platform::TCreation::OpenAlways) != 0 || h.Size(&size) != 0)
            return false;
        // True only when every byte was written.
        return h.WriteAt(size, text.constData(), text.size(), &written) == 0 && written == text.size();
    } catch (...) {
        return false;
    }
}

void WriteExceptionReport(QObject*, std::exception_ptr error)
{
    try {
        // Without a pointer, the exception being handled is used; outside a catch that is empty,
        // and the report carries DescribeException's default facts.
        SaveReportToFile(platform::WithTrailingSeparator(CfgErrorDir) + DatedReportName(), error ? error : std::current_exception());
    } catch (...) {
    }
}

// --- crashes by signal -------------------------------------------------------

namespace {

// The log's folder, opened by the link rule when the handlers are set (a
// signal handler cannot walk a path), and the log's name in it: a link at
// that name is never followed.
int g_crashLogFolder = -1;
// Filled before the handlers are installed; strncpy stops one byte short of each zero-initialised
// buffer, so the text stays terminated.
char g_crashLogName[256];
char g_crashLine[512];

void CrashHandler(int sig)
{
    // never waiting on another process's lease of the log
    const int fd = g_crashLogFolder < 0 ? -1
                   : ::openat(g_crashLogFolder, g_crashLogName,
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE"
                         : sig == SIGILL ? "SIGILL" : "SIGABRT";
        ssize_t ignored = ::write(fd, g_crashLine, std::strlen(g_crashLine));
        ignored = ::write(fd, name, std::strlen(name));
        ignored = ::write(fd, "\r\n", 2);
        (void)ignored;
        ::close(fd);
    }
    // Restores the default action and raises again, so the process still ends by the original
    // signal once the line is written.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void InstallCrashSignalHandlers()
{
    // The path is fixed against the current folder at install time; a later change of folder does
    // not move the log.
    const QByteArray path = QFile::encodeName(QDir::current().absoluteFilePath(ExitLogName()));
    platform::TPlace place;
    // The folder is opened once only. A name too long for the buffer leaves the folder at -1, and
    // the crash handler then writes nothing.
    if (g_crashLogFolder < 0 && place.Find(path) && place.Name().size() < qsizetype(sizeof g_crashLogName)) {
        g_crashLogFolder = ::openat(place.Folder(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::strncpy(g_crashLogName, place.Name().constData(), sizeof g_crashLogName - 1);
    }
    // The header line is built now, so it shows the state at install time, not at the crash.
    const QByteArray line = ToCp1250(ExitLogHeaderLine() + QStringLiteral("\r\n  Program ukončen signálem "));
    std::strncpy(g_crashLine, line.constData(), sizeof g_crashLine - 1);
    struct sigaction sa {};
    sa.sa_handler = CrashHandler;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND puts back the default action on entry, so a second fault inside the handler
    // ends the process directly.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &sa, nullptr);
}

} // namespace base
