// The error log "Raexitw.err", the texts of run-time error codes and the
// exit procedure that reports run-time errors.
#pragma once

#include <QString>

namespace base {

QString ExitLogName(); // "Raexitw.err"

// Appends a line to the log in the first writable of: the folder (empty: the
// current folder), the local work root, "c:\". An empty prefix starts a new
// entry (header and Windows line first). Never raises; false when nothing was
// written.
bool ExitLogIn(const QString& folder, const QString& prefix, const QString& text);
bool ExitLog(const QString& prefix, const QString& text);

// The header line of an entry: date, time, station, program id, command line.
QString ExitLogHeaderLine();

// The text of a run-time error code from "tp6err.msg", else the system's text.
QString RunErrorTextIn(int code, const QString& folder);
QString RunErrorText(int code);

// The exit procedure: logs and shows run-time errors (codes 1 to 998); after
// a fatal end's own box it only logs a code of the end's own.
void RaExit(int exitCode);
int ExitProcRunCount();

// Unit start of the engine: logging on, exit procedure chained, settings cleared.
void InitializeEngine();

} // namespace base
