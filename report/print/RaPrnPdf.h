// PDF output: a job of the virtual PDF printer is rendered into a temporary
// job file, which the Ghostscript library turns into the encrypted target PDF
// with the document information of a pdfmark file.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace base {
class TPrivateFolder;
}

namespace report {

class TPdfImageStandIns;

inline const QString PdfPrinterName = QStringLiteral("PDFCreator");
inline const QString PdfPortName = QStringLiteral("pdfcmon");
inline const QString PdfPortNameAlt = QStringLiteral("PDFCreator:");
constexpr int PdfPermissions = -1836;
constexpr int PdfOwnerPasswordLength = 50;

// ---- The library ----------------------------------------------------------

// Where the library is looked for, in order: the program folder's copy, then
// the system's ("libgs.so.10" before "libgs.so" each time).
QStringList GhostscriptLibraryCandidates();
// Tests name other candidates; an empty list restores the default.
void SetGhostscriptLibraryCandidates(const QStringList& candidates);
// Loads the library with all six entry points; a library without them stays
// loaded but is never ready.
bool LoadGhostscript();
void UnloadGhostscript();
void ResetGhostscript();
// The revision of the loaded library (10000 for 10.00.0); 0 when unknown.
long GhostscriptRevision();
QString GhostscriptLoadedPath();

// ---- Availability ---------------------------------------------------------

// The index of the virtual PDF printer in the printer object's list, or -1.
int FindPdfPrinter();
bool PdfOutputAvailable();
// PdfOutputAvailable, with an error box naming what is missing when not:
// without the programs' own temporary folder that folder's reason
// (base::NoOwnTemporaryFolderText), never a library that is there.
bool CheckPdfOutput();
bool PdfOutputReady(bool showError);

// Whether the current printer can make a device; cleared when it cannot.
extern bool GraphicPrinterUsable;
void CheckPrinterUsable();

// The result code of a file's failed open or write (errno as the call left
// it): a full disk is 112.
int WriteFailureCode(const QFileDevice& file);

// ---- Names and texts ------------------------------------------------------

// The folder of a job's temporaries: the work folder, else the system's
// temporary folder; with its last "/".
QString WorkFolder();
// Makes the job's own folder in it (0700, named as the temporaries,
// ".job.$$$"), which holds the job's temporaries (the job file JobFileName,
// a report's data file): a member who may rename in the work folder can
// neither rename nor replace what it holds.
// False with errno set.
bool MakeJobFolder(base::TPrivateFolder& folder);
constexpr char JobFileName[] = "job.ps.$$$";
bool DeleteFileAnsi(const QString& name);

// "<FEFF" + the UTF-16 code units in upper-case hex + ">".
QString PdfUnicodeText(const QString& text);
// "(D:yyyymmddhhnnss" + zone + ")"; the bias is UTC minus local time in
// minutes (positive west of Greenwich), 0 gives "Z".
QString PdfDateText(const QDateTime& localTime, int biasMinutes);
QString PdfDateText(); // now, with the system's time zone
// The creator of the document information: program, version, maker.
QString PdfCreatorText();
// The document-information program, CR LF line ends.
QByteArray PdfMarkText(const QString& title, const QString& author, const QString& creator,
                       const QString& creationDate, const QString& modDate);
// Writes it for the printer object's job into a new ".mtd.$$$" file of the
// folder (a folder of this process's own); the file's path through the
// folder's descriptor, empty when it could not be written (then no file
// stays, and code gets the result code: a full disk is 112).
QString WritePdfMarkFile(const base::TPrivateFolder& folder, const QString& title, int* code = nullptr);

// "-sOutputFile=" with every "%" doubled, so the name is taken literally.
QString GhostscriptOutputFileArgument(const QString& outputFile);
// The arguments of converting `job` into `output` with the document
// information in `markFile`, as the conversion runs them (a new owner
// password each time; a drawn job names the mark file again at its end).
QList<QByteArray> ConversionArguments(const QString& job, const QString& output, const QString& markFile);
// One run of the library with `arguments` on an instance of its own (its
// output goes to the wait panel when one shows); false when it is refused.
bool RunGhostscriptOnce(const QList<QByteArray>& arguments);
// The converter's arguments, UTF-8.
QList<QByteArray> GhostscriptArguments(long revision, const QString& programFile, const QString& ownerPassword,
                                       const QString& outputFile, const QString& markFile, const QString& jobFile);
// A fresh owner password from the system's secure random source.
QString NewOwnerPassword();

// The status line made of Ghostscript's output ("Stav zpracování: ...").
QString GhostscriptStatusText(const QString& output);

// ---- Page origin ----------------------------------------------------------

// Moves the page origin of a PostScript file by 4 mm right and down when its
// pages start at 0 0; a PDF job file and anything unexpected stay unchanged.
// True when the file was changed.
bool FixPostScriptPageOrigin(const QString& fileName);

// ---- Text mapping of drawn jobs ------------------------------------------------

// Rewrites the character-to-text maps (ToUnicode) of a PDF job so that every
// range becomes single-character entries, with the stream lengths and the
// cross-reference table moved along. Ghostscript 10.00's PDF interpreter
// keeps only the low byte of a range's targets, listed ones and the single
// target of a range of one code alike (which Qt writes for a font that draws
// one glyph), so Czech letters came out wrong in the text of the PDF. False,
// with the bytes unchanged, when there is nothing to rewrite or the file is
// not laid out as expected.
bool ExpandToUnicodeRanges(QByteArray& pdf);

// A job drawn by the PDF engine made ready for its conversion: its text as
// runs (report/print/PdfJobText.h), its text maps expanded and the pictures
// put in place of their stand-ins (report/print/PdfImageStandIns.h). A file
// that is not a PDF, or not laid out as expected, stays as it is; a job that
// cannot be written back, or whose pictures cannot be put in, throws
// EPrinter.
void TidyDrawnJob(const QString& fileName, const TPdfImageStandIns* pictures = nullptr);

// ---- Conversion -----------------------------------------------------------

// Progress stages: 1 PostScript, 2 PDF, 3 error. With a panel variable a wait
// panel, without one the error box, with the reason of the failure on its own
// line when one is known; only when the printer object is interactive.
void ShowPdfProgress(int* panel, int stage, const QString& reason = QString());
void ClosePdfProgress(int& panel);
extern int PdfWaitPanel;

// Converts the printer object's job file into its target PDF. Ghostscript
// writes into a folder of this process's own beside the target (which also
// holds the document information), and the new PDF replaces the target
// from there on success, so a failed conversion keeps the old PDF; it
// takes the mode and the group of a saved file first
// (platform::GiveSavedFileRule). A drawn job that was not written to its
// end, or a PDF without the job's pages (Ghostscript makes an empty page of
// a damaged job and says nothing), is a failure too. False while a
// conversion runs.
bool ConvertPostScriptToPdf();

} // namespace report
