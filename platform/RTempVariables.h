// The variables by which the programs and the libraries they load find the
// temporary folder: TMPDIR (Qt, libcups, Ghostscript, the C library), TMP,
// and TEMP (Ghostscript's when TMPDIR is unset). The programs point them at
// a folder of their own; the programs they start get them back as the
// user set them.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace platform {

// Points them all at the folder for this process, keeping the values it was
// started with (the first call's) for the programs it starts.
void PointTemporaryVariablesAt(const QByteArray& folder);

// Gives the environment the values the process was started with, their very
// bytes, also where they are no text of the locale (a variable it was
// started without goes); nothing changes while they were never pointed
// elsewhere.
void RestoreStartTemporaryVariables(QProcessEnvironment& environment);

} // namespace platform
