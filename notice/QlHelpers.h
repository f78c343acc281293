// Plain routines the notice program's forms share: the program version kept
// in "configp.txt", the set-up every program form gets at creation (hints
// from the help-lines file, fonts, label placement), the list of print
// languages and small text, date, number, system and picture helpers.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace base {
class TDataFile;
class TKeyedFile;
} // namespace base

namespace ui {
class TRComboBox;
class TRForm;
class TStretchImage;
} // namespace ui

namespace notice {

// The help-lines file "MVQuelo.hlw", open while the main window lives.
extern base::TDataFile HelpLinesFile;
extern base::TKeyedFile HelpLinesKey;
// Opens the help-lines file into HelpLinesFile and HelpLinesKey (an existing
// file for reading only; a missing one is created empty). A file of another
// record length, or one that cannot be opened, is reported with a warning
// and left closed: false, and the forms show no help lines. One in use is
// told as in use at once, never waited on.
bool OpenHelpLines(const QString& fileName);
// Before leaving unsaved changes: the question "A"/"N"; "A" saves. True when
// the window may be left (nothing changed, not saved on purpose, or saved).
bool MayLeaveUnsaved(bool modified, const QString& question, const std::function<bool()>& save);

// The record length of an existing record file, found without writing to it
// and without ending the program: the expected length for an empty file, -1
// when the file cannot be read or holds no records. A file in use raises
// (base::IsFileInUse).
int StoredRecordLength(const QString& fileName, quint16 expected);

constexpr long double MinimumProgramVersion = 2011.017L;

// The version of "configp.txt" (record 1, 5 characters at 28), the
// installation's own file (base::ReadConfigFile). A stored version that is
// unreadable or older than the minimum gives the minimum, which is written
// back (the file written anew) when the file is this user's or root runs the
// program; for anyone else the file stays as it is, without a word. A
// missing, unreadable or foreign file, or one of another record length,
// gives the minimum and is left alone.
long double ProgramVersionNumber();
QString ProgramVersionText();
long double VersionTextToNumber(const QString& text);

QString DoubleAmpersands(const QString& text);
QString ReplaceFileNameChars(const QString& name);
QString SlashesToLineBreaks(const QString& text);
QString TrimRightCopy(const QString& text);
QString TimeFormatForLength(int length);
QDateTime ParseDateTimeText(const QString& text, const QDateTime& defaultValue);
QString FourDigitYear(const QString& year2);
QString ExpandYear(const QString& date);
QString FormatThousandsDot(const QString& number);
QString FormatNumberDot(int width, int decimals, long double number);

// ---- forms

// Every program form calls it at creation: SetUpControlHints, the form's
// font without bold, with labelPass LayoutFieldLabels, the form centred on
// its owner at its next show; the shared prompt form is created when missing
// and loses bold too, and so does the text viewer's control when it exists.
void PrepareProgramForm(ui::TRForm& form, bool labelPass);

// The hints (tool tips) of the controls inside the container, at any depth:
// the entry fields, lists, check and radio boxes, buttons and memos keep
// their own hint or get the help line of their help key; the lists and grids
// that of their help keyword; labels lose hint and help key.
void SetUpControlHints(QWidget* container);

// The own hint when there is one; else the help line of a help key of one to
// three characters (blank-padded to three) from HelpLinesFile, without
// leading and trailing blanks; else empty.
QString HintFromHelpKey(const QString& ownHint, const QString& helpKey);

// For every entry field and combo box inside the container whose user text
// is not "*": each label on the same parent whose top or bottom is level
// with the field's is centred on it vertically ((top + bottom) div 2 - label
// height div 2), and every label on that parent loses hint and help key.
// Then "&" leaves the captions of the push buttons and labels.
void LayoutFieldLabels(QWidget* container);

// The help keyword of a list or grid (their help key): a property of the
// widget.
QString HelpKeyword(const QWidget* widget);
void SetHelpKeyword(QWidget* widget, const QString& keyword);

// The viewing control of the text viewer window while it exists.
extern std::function<QWidget*()> TextViewerControl;

// The print languages: "Česky", then every section of the guarded
// "MVQuelo.lng" other than "Main" that has the key "Zpracováno systémem",
// each once, in file order.
void FillLanguageList(ui::TRComboBox& combo);

// ---- system

QString FloppyDriveLetters();
qint32 DiskFreeInt(QChar drive);
QString WindowsNameText();
QString WindowsVersionText();

// True for no image or one without a picture.
bool IsImageEmpty(const ui::TStretchImage* image);
// Closes the file when it is open for reading and writing; closing reports
// no error.
void CloseDataFileIfOpen(base::TDataFile& file);

// "mailto:" with the subject naming the program, its version and the owner,
// percent-encoded.
QString MailToUrl(const QString& address, const QString& owner);
// Hands that link to the mail program.
void OpenMailTo(const QString& address, const QString& owner);

} // namespace notice
