// The global exception handler: every exception that escapes an event handler
// is logged to "Raexitw.err", written as a dated report into the error folder,
// handed to the application's callbacks and shown in the error box that ends
// the program.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace base {

using TExceptionCallback = std::function<void(QObject* sender, std::exception_ptr error, bool& terminate)>;

struct TGlobalExHandler {
    TExceptionCallback callback1;
    TExceptionCallback callback2;
    QString extraText; // heads the second part of the final box
};
TGlobalExHandler& GlobalExHandler();
bool GlobalExHandlerInstalled();

// Switches the error log on and makes the handler the application's.
void InstallGlobalExceptionHandler(TExceptionCallback callback1, TExceptionCallback callback2 = {});

// What the handler knows of an exception.
struct TExceptionFacts {
    QString className;
    QString message;
    int errorNumber = 0;   // the run-time error number of the class
    bool inOutError = false;
    int osError = 0;       // an I/O error's system error, taken where it failed
    int exitCode = 0;      // the program's exit code when it ends on it; never 0
};
TExceptionFacts DescribeException(std::exception_ptr error);

// A file in use: another program or station holds it just now (a lease,
// or share marks that refuse the open; result code 32). Whether the failure
// is one (EInOutError, EIniFileException), and *line, when asked for, the
// Czech line that names the file. A file in use never ends the program:
// the event loop's handler tells it and what needed it is not done, and
// the callers that can go on with what they have run through
// RunUnlessInUse.
bool IsFileInUse(std::exception_ptr error, QString* line = nullptr);
// The Czech line of a file in use: which file, that another program or
// station uses it, and the system's text.
QString FileInUseText(const QString& fileName);
// What follows when a file in use stops a command.
inline const QString CommandNotDoneText = QStringLiteral("Příkaz se neprovede. Zkuste to znovu, až soubor uvolní.");
// Runs the step; a file in use that stops it is told in a box with what
// follows (consequence; with once, once in a run: TellRefusalOnce), and
// false is returned. Any other failure passes on.
bool RunUnlessInUse(const std::function<void()>& step, const QString& consequence, bool once = false);

// Logs an exception and, with terminate, shows the final box (which ends
// the program). Never raises from its own logging.
void HndProc(const QString& title, QObject* sender, std::exception_ptr error, bool& terminate, QString* detail = nullptr);
// The handler the application's event loop calls: a file in use is told,
// anything else ends the program.
void HandleApplicationException(QObject* sender, std::exception_ptr error);
// Logs with the title, then with a title shows a box of its own: the title,
// the exception's text and the run-time error text.
void ShowExceptionMessage(const QString& title, QObject* sender, std::exception_ptr error, bool terminate);

// The dated report "ddmmhhnn.err" in the error folder; errors are swallowed.
void WriteExceptionReport(QObject* sender, std::exception_ptr error);
// Appends a stamp line and the report to the file (folder fallback as the log).
bool SaveReportToFile(const QString& fileName, std::exception_ptr error);
QString ExceptionReportText(std::exception_ptr error);
QString DatedReportName(); // "ddmmhhnn.err" of now

// "<prefix><number> - <text>" of the system error of the last file call,
// empty right after a call that succeeded; OsErrorText of a given number.
QString LastOSErrorText(const QString& prefix);
QString OsErrorText(const QString& prefix, int error);

// What the forms layer tells the handler: the description of a sender and
// the lines of the visible forms ("M - name ("caption")").
void SetControlPathHook(std::function<QString(QObject*)> hook);
void SetVisibleFormsHook(std::function<QStringList()> hook);

// A crash by signal writes one line to the error log (async-signal-safe),
// then the program ends as the signal would end it.
void InstallCrashSignalHandlers();

} // namespace base
