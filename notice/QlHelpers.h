// Plain routines the notice program's forms share: the program version kept
// in "configp.txt" and small text, date, number and system helpers.
#pragma once

#include <QDateTime>
#include <QString>

namespace base {
class TDataFile;
class TKeyedFile;
} // namespace base

namespace notice {

// The help-lines file "MVQuelo.hlw", open while the main window lives.
extern base::TDataFile HelpLinesFile;
extern base::TKeyedFile HelpLinesKey;

constexpr long double MinimumProgramVersion = 2011.017L;

// The version of "configp.txt" (record 1, 5 characters at 28), raised to
// the minimum and written back when it is missing, unreadable or older.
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

QString FloppyDriveLetters();
qint32 DiskFreeInt(QChar drive);
QString WindowsNameText();
QString WindowsVersionText();

// "mailto:" with the subject naming the program, its version and the owner,
// percent-encoded.
QString MailToUrl(const QString& address, const QString& owner);

} // namespace notice
