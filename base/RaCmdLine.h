// The command line's "name=value" parameters, the monitor they ask for, the
// clipboard, single-character case, the build information and the one way
// the application ends.
#pragma once

#include <QChar>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace base {

// The rest of the first parameter that begins with name followed by "=";
// empty when there is none. With ignoreCase both sides are compared
// upper-cased.
QString FindParamValue(const QStringList& params, const QString& name, bool ignoreCase);
// The same over the program's own parameters.
QString GetParamValue(const QString& name, bool ignoreCase);
void GetParamValue(const QString& name, bool ignoreCase, QString& value);
// Tests: parameters to use instead of the program's own; nullptr clears.
void SetParamListOverride(const QStringList* params);

// The monitor number (1-based, in the system's order) that the parameters
// ask for. "/SortedMonitor=n" counts the monitors from the left (then from
// the top); a number beyond the monitors is kept as it is and so names no
// monitor. Without a positive number from it, "/Monitor=n" decides; -1
// when neither is a number.
int ResolveMonitorNumber(const QStringList& params, const QList<QRect>& monitors);
bool IsMonitorNumber(int number, int monitorCount);

// The same over the program's parameters and the screens.
QList<QRect> ScreenRects();
int ConfiguredMonitorNumber();
bool HasConfiguredMonitor();

// Puts the text on the clipboard as Unicode text.
void CopyTextToClipboard(const QString& text);

// One character in lower or upper case by Unicode's rules.
QChar CharLowerChar(QChar c);
QChar CharUpperChar(QChar c);

// The tool set the program was built with.
struct TBuildInfo {
    QString Year;              // the year of the build
    qint32 Generation = 0;     // the application library's generation (11)
    qint32 CompilerMajor = 0;
    qint32 CompilerMinor = 0;
    long double QtVersion = 0; // major + minor / 100
};
void GetBuildInfo(TBuildInfo& info);

// Runs the exit procedures with the exit code (while boxes can still be
// shown), asks the application to quit, lets pending events run and ends
// the program with that code. reasonShown: the operator has just been told
// in a box why the program ends, so the exit procedures show no other.
[[noreturn]] void TerminateApplication(int exitCode, bool reasonShown = false);
// True from the start of a termination: forms activated by the events it
// lets run start nothing new.
bool ProgramEnding();
// True while a termination whose reason was shown runs.
bool EndReasonShown();

} // namespace base
