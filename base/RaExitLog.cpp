/*
 * Writes the error log and reports run-time error exits. ExitLogIn picks the first writable of
 * three folders and builds the entry: a header and a system line when the prefix is empty, plus
 * two opening lines when the log file is new. It hands the entry to AppendLines, which writes it
 * in code page 1250 at the end of the file under a one-byte lock that every writer takes in turn.
 * RunErrorTextIn looks a code up in "tp6err.msg" and otherwise uses the system's text. RaExit,
 * chained as the exit procedure by InitializeEngine, counts its runs, logs codes 1 to 998 with the
 * concerned file, and shows a box unless the end's reason was already shown.
 */
#include "base/RaExitLog.h"
#include "base/RaCmdLine.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaEngineError.h"
#include "base/RaRandom.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaStation.h"
#include "base/RaTempFiles.h"
#include "base/RaWinVer.h"

#include "platform/RFile.h"
#include "platform/RFileSizeSignal.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"
#include "platform/RUiService.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <limits>

namespace base {

// Counts the calls of RaExit, including those it ignores; InitializeEngine resets it and
// ExitProcRunCount reads it.
static int g_exitProcRuns = 0;

QString ExitLogName()
{
    return QStringLiteral("Raexitw.err");
}

// A folder counts as writable only when ProbeFolder reports 0.
static bool FolderWritable(const QString& folder)
{
    return ProbeFolder(folder) == 0;
}

QString ExitLogHeaderLine()
{
    QString command;
    // Without an application object there are no arguments, and the command stays empty.
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!args.isEmpty()) {
        command = args.first();
        for (int i = 1; i < args.size(); ++i)
            command += QLatin1Char(' ') + args.at(i);
    }
    // With the arguments "prog -a x" the line ends with the program id and "prog -a x" in double
    // quotes.
    return TodayText() + QLatin1Char(' ') + NowTimeTextHund() + QLatin1Char(' ') + GetStationAddressText()
           + QLatin1Char(' ') + ProgramId + QStringLiteral(" \"") + command + QLatin1Char('"');
}

// Writers of the log take turns on one byte far past its end, which no
// reader of the log touches; one that keeps it longer than this is taken
// for hung, and the entry is dropped.
constexpr qint64 LogLockOffset = std::numeric_limits<qint64>::max() - 1;
constexpr auto LogLockPatience = std::chrono::seconds(10);

// Appends the lines at the end of the log under its writers' lock, so that
// entries of several stations follow each other whole; firstLines go first
// into a log that is still empty.
static bool AppendLines(const QString& path, const QStringList& firstLines, const QStringList& lines)
{
    // Each line is converted to code page 1250 and ended with CR LF.
    const auto encoded = [](const QStringList& list) {
        QByteArray bytes;
        for (const QString& line : list)
            bytes += ToCp1250(line, nullptr) + "\r\n";
        return bytes;
    };
    platform::TFileHandle h;
    // OpenAlways creates a missing log, and DenyNone lets other writers and readers open it at the
    // same time.
    if (h.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone, platform::TCreation::OpenAlways) != 0)
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + LogLockPatience;
    // Retries every 500 microseconds; once the 10 seconds have passed, false is returned and the
    // entry is lost.
    while (h.LockRange(LogLockOffset, 1) != platform::ErrOk) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QThread::usleep(500);
    }
    // The size is read only after the lock is held, so the write lands after whatever another
    // writer appended just before.
    qint64 size = 0;
    if (h.Size(&size) != 0)
        return false;
    // The opening lines are written only when the file is really empty, so two writers that both
    // found the log missing in ExitLogIn still write them once.
    const QByteArray bytes = (size == 0 ? encoded(firstLines) : QByteArray()) + encoded(lines);
    qint64 written = 0;
    // True only when every byte was written; the lock is released whether or not the write
    // succeeded.
    const bool whole = h.WriteAt(size, bytes.constData(), bytes.size(), &written) == 0 && written == bytes.size();
    h.UnlockRange(LogLockOffset, 1);
    return whole;
}

bool ExitLogIn(const QString& folder, const QString& prefix, const QString& text)
{
    // InitializeEngine sets ExitLogEnabled, so before it runs nothing is logged.
    if (!ExitLogEnabled)
        return false;
    try {
        QString chosen;
        // An empty folder means "./"; the other two folders follow in fixed order, and the first
        // that ProbeFolder accepts is used.
        const QStringList candidates = {folder.isEmpty() ? QStringLiteral("./") : platform::WithTrailingSeparator(folder),
                                        QStringLiteral("C:\\MIVOPRAC\\"), QStringLiteral("c:\\")};
        for (const QString& c : candidates) {
            if (FolderWritable(c)) {
                chosen = c;
                break;
            }
        }
        if (chosen.isEmpty())
            return false;
        const QString log = chosen + ExitLogName();
        QStringList firstLines;
        if (!FileExistsS(log)) {
            firstLines << ExitLogHeaderLine();
            // A new log records, as numbers, the results of the last file search and existence
            // check.
            firstLines << QStringLiteral("  Soubor zalozen z Windows DosError: ") + QString::number(LastFindResult())
                              + QStringLiteral(" IOResult: ") + QString::number(LastExistsIoResult());
        }
        QStringList lines;
        // An empty prefix starts a new entry with the header and the system name, and the text is
        // then indented by two blanks.
        QString linePrefix = prefix;
        if (linePrefix.isEmpty()) {
            lines << ExitLogHeaderLine();
            lines << QStringLiteral("  ") + GetSystemName(true);
            linePrefix = QStringLiteral("  ");
        }
        lines << linePrefix + text;
        return AppendLines(log, firstLines, lines);
    } catch (...) {
        return false; // the log never makes anything fail
    }
}

bool ExitLog(const QString& prefix, const QString& text)
{
    return ExitLogIn(QString(), prefix, text);
}

static QString FindErrorTextFile(const QString& folder)
{
    // the given folder (empty: the current one), then the configured folders
    const QStringList folders = {folder, CfgProgramDir, CfgDataDir, QStringLiteral("c:\\")};
    for (int i = 0; i < folders.size(); ++i) {
        // Index 0 is exempt, so an empty given folder is still tried; empty configured folders are
        // skipped.
        if (i > 0 && folders.at(i).isEmpty())
            continue;
        const QString path = platform::WithTrailingSeparator(folders.at(i)) + QStringLiteral("tp6err.msg");
        if (FileExistsS(path))
            return path;
    }
    return QString();
}

QString RunErrorTextIn(int code, const QString& folder)
{
    // The key is the code right-aligned in three characters; code 5 gives "  5".
    const QString key = QString::number(code).rightJustified(3, QLatin1Char(' '));
    const QString path = FindErrorTextFile(folder);
    if (!path.isEmpty()) {
        platform::TFileHandle h;
        qint64 size = 0;
        if (h.Open(path, platform::TAccess::Read, platform::TShare::DenyNone, platform::TCreation::OpenExisting) == 0
            && h.Size(&size) == 0) {
            // At most 1 MiB of the file is read.
            QByteArray bytes(int(qMin<qint64>(size, 1 << 20)), '\0');
            qint64 got = 0;
            h.ReadAt(0, bytes.data(), bytes.size(), &got);
            bytes.truncate(int(got));
            for (QByteArray line : bytes.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                const QString text = FromCp1250(line);
                // A line "  5xyz" yields "xyz" for code 5; the text is cut to 202 characters.
                if (text.left(3) == key)
                    return text.mid(3, 255).left(202);
            }
        }
    }
    // The system's text is used when no file is found or no line carries the key.
    return platform::SystemErrorText(code).left(202);
}

QString RunErrorText(int code)
{
    return RunErrorTextIn(code, QString());
}

int ExitProcRunCount()
{
    return g_exitProcRuns;
}

void RaExit(int exitCode)
{
    ++g_exitProcRuns;
    // Codes outside 1 to 998 are counted but neither logged nor shown.
    if (exitCode < 1 || exitCode > 998)
        return;
    // a fatal end whose box told the operator why: its own error code goes
    // to the log for the record, the generic one not even there
    const bool shown = EndReasonShown();
    // A fatal end whose reason was shown and that carries FatalEndCode leaves no trace at all.
    if (shown && exitCode == FatalEndCode)
        return;
    const QString code = QString::number(exitCode).rightJustified(3, QLatin1Char(' '));
    const QString address = QStringLiteral("$00000000");
    QString text = RunErrorText(exitCode);
    if (exitCode == 4)
        text += QStringLiteral(" - 1");
    // The error text is padded to 35 characters, so the log lines stay aligned.
    text = text.leftJustified(35, QLatin1Char(' '));
    ExitLog(QString(), QStringLiteral("RaExit: Chyba č.") + code + QLatin1Char('-') + text + QStringLiteral(" adresa: ")
                           + address);
    QString line2 = QStringLiteral("Chyba Runtime č. ") + code + text;
    // When an error object is active, its file goes into both the log and the box; code 204 on a
    // key file also adds the segment count.
    if (CurrentErrorObject.active) {
        const bool swapError = CurrentErrorObject.isKey && exitCode == 204;
        const QString addition = swapError ? QStringLiteral(" při Delswapu, počet segmentů: ")
                                                 + QString::number(CurrentErrorObject.segmentCount)
                                           : QString();
        ExitLog(QStringLiteral("  "), QStringLiteral("Chyba na souboru: ") + CurrentErrorObject.fileName + addition);
        line2 += QStringLiteral("\rSoubor: ") + CurrentErrorObject.fileName;
        if (swapError)
            line2 += QStringLiteral("\rDelswap - počet segmentů: ") + QString::number(CurrentErrorObject.segmentCount);
    }
    // Once the end's reason has been shown, the error is only logged.
    if (shown)
        return;
    ErrorBox(QStringLiteral("Sorry - ERROR: addr ") + address, line2, false);
}

void InitializeEngine()
{
    // Runs once per process; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    platform::IgnoreFileSizeSignal();
    ExitLogEnabled = true;
    ClearConcernedObject();
    g_exitProcRuns = 0;
    ScrambleAllFiles = false;
    PrinterCodePage = 0;
    DataCodePage = 0;
    RefreshTodayStrings();
    RandomizeFromClock();
    // Registers RaExit as an exit procedure, so it runs when the program ends with an exit code.
    platform::AddExitProc(&RaExit);
    // the shared files' temporaries are named and cleaned as the engine's own
    platform::SetSiblingTemporaries({[](const QString& target) { return SiblingTempName(target); },
                                     [](const QString& target) { RemoveStaleSiblings(target); }});
}

} // namespace base
