// File names, free disk space, the platform, random names, and the field
// prompts and progress box of the data engine, which go through the
// user-interface service.
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

namespace base {

// The folder of a path up to and including its last "\" or "/" (written
// "/"); empty when the path holds no separator.
QString GetFolderOfPath(const QString& path);
// The name with the extension (".qle") appended unless it already ends in
// it, compared without regard to case.
QString WithExtension(const QString& name, const QString& extension);
// The running program's folder, ending with "/".
QString GetProgramFolder();
// The full path against the current folder, drive letters mapped; an empty
// path gives the current folder with a trailing "/". A path on a drive that
// is not mapped stays as written, with "/" separators.
QString ExpandPath(const QString& path);

// Splits a path at its last "\", "/" or drive colon: the folder (separators
// written "/", ending with "/"), the name and the extension with its point.
// A maximum of 0 or more cuts that part.
void SplitFileName(const QString& path, QString& folder, QString& extension, QString& name, int folderMax = -1,
                   int extensionMax = -1, int nameMax = -1);

// Free bytes on the disk of a drive letter's folder; "." or "\" means the
// current folder, "/" the root, and C without a mapping of its own the disk
// of the local work root. A drive that is not mapped or not there shows the
// error box (the program goes on) and gives -1.
qint64 DiskFreeBytes(QChar letter);

// 2: the Windows NT family.
qint32 GetPlatformId();

// n characters drawn uniformly from the alphabet with the system's random
// source (never the clock-seeded generator of the scramblers, so a name seen
// tells nothing of the next); empty for n <= 0 or an empty alphabet.
QString RandomTextFrom(int count, const QString& alphabet);
QString RandomText(int count); // upper-case letters and digits
QString RandomName8();         // base of temporary and swap file names

// Prompts of the data engine (prompt cut to 82 characters); the answer is
// written only on OK. Return the modal result (1 OK, 2 Cancel).
int AskString(const QString& prompt, QString& answer, int maxLength);
// The date field holds fieldLength characters: 6 ddmmyy, 8 dd.mm.yy.
int AskDateField(const QString& prompt, QString& dateField, int fieldLength);

// The progress box over the active form. box is 0 while no box is open;
// the caller steps only at multiples of the redraw step.
void ProgressOpen(int& box, const QString& title, const QString& secondText, int& redrawStep, int total);
void ProgressStep(int box, int position);
// With report the closing text is shown with the total running time.
void ProgressClose(int& box, const QString& text, bool report);

} // namespace base
