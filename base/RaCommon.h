// Talking to the operator below the forms, the procedure trace, today's date
// texts and the small helpers every subsystem calls. Boxes, panels and waits
// go through the user-interface service, so the data engine needs no widgets.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace base {

class TTextFile;

// Caption typography: "- " becomes an en dash on newer Windows version codes.
bool TypographyEnabled();
QString TypographyDashes(const QString& text);

// Message boxes. Line 2 follows after one line break, line 3 after two; a
// lone CR becomes a line break. Returns the button pressed (1 OK, 2 Cancel,
// 6 Yes, 7 No).
int MessageBoxEx(const QString& caption, const QString& line1, const QString& line2,
                 const QStringList& checkCaptions, QVector<bool>* checkValues, unsigned style,
                 const QString& line3 = QString());

// The exit code of a fatal end that has no error code of its own, so that
// whoever started the program sees that it failed. The box of the fatal end
// is its report: the exit procedure adds no box of its own.
constexpr int FatalEndCode = 1;

// "Chyba!": with terminate the box says "Končím program. " and the program
// ends with the exit code.
int ErrorBoxCore(const QString& line1, const QString& line2, bool terminate, const QStringList& checkCaptions,
                 QVector<bool>* checkValues, int exitCode = FatalEndCode);
int ErrorBox(const QString& line1, const QString& line2, bool terminate);
[[noreturn]] void FatalErrorBox(const QString& line1, const QString& line2, int exitCode = FatalEndCode);
// The full form with check boxes, and the form without them.
int ErrorBoxFull(const QString& line1, const QString& line2, bool terminate, const QStringList& checkCaptions,
                 QVector<bool>* checkValues);
int ErrorBoxTimed(const QString& line1, const QString& line2, bool terminate);
int ErrorBox2(const QString& line1, const QString& line2);
int ErrorBox1(const QString& line1);
// An error box that never ends the program, shown once in a run for its
// first line however often it is met again (a refusal of a file read again
// before and after every command).
void TellRefusalOnce(const QString& line1, const QString& line2 = QString());
// The refusals told in this run are told again (the next run's state, for
// tests).
void ForgetToldRefusals();
int InfoBoxCaption(const QString& caption, const QString& line1, const QString& line2,
                   const QStringList& checkCaptions = {}, QVector<bool>* checkValues = nullptr);
int InfoBox(const QString& line1, const QString& line2 = QString());
// "Informace" with check boxes, and without them.
int InfoBoxFull(const QString& line1, const QString& line2, const QStringList& checkCaptions,
                QVector<bool>* checkValues);
int InfoBoxTimed(const QString& line1, const QString& line2);
int InfoBoxChecks(const QString& line1, const QString& line2, const QStringList& checkCaptions,
                  QVector<bool>* checkValues);

// "Potvrzení" with the answer letters "AN" (or "NA"); answer is 'A' or 'N'
// in and out; Cancel keeps it and sets PromptCancelled.
void ConfirmYesNo(const QString& message, const QString& letters, QChar& answer);
bool ConfirmYesNoAnswered(const QString& message, const QString& letters, QChar& answer);
extern bool PromptCancelled;

// Wait panels; a panel variable holds 0 when no panel is shown.
void ShowWaitPanel(int& panel, const QString& text1, const QString& text2, bool bold = false, bool hourglass = true);
void ShowInfoPanel(int& panel, const QString& text1, const QString& text2, bool bold = false, bool hourglass = true);
void CloseInfoPanel(int& panel);

// The key hook that ends a wait with a key press.
void InstallKeyHook();
void RemoveKeyHook();
void ResetKeyHookState();
bool KeyHookPressed();
void SetKeyHookMode(int mode);

bool SleepAndProcessMessages(int milliseconds);
void ProcessMessages();
void BeepWarning();
void BeepInfoThrice();
void BeepError();

// The procedure trace listed by error reports.
void TraceEnter(const QString& name);
void TraceLeave(const QString& name);
// The same for a name that lives as long as the program (a string literal):
// nothing is allocated, so the engine's inner routines can afford it.
void TraceEnterLiteral(const char* name);
void TraceLeaveLiteral(const char* name);
QStringList TraceList();

// Pushes a name (a string literal) on the trace for the lifetime of the guard.
class TTraceGuard
{
public:
    explicit TTraceGuard(const char* name) : m_name(name) { TraceEnterLiteral(m_name); }
    ~TTraceGuard() { TraceLeaveLiteral(m_name); }
    TTraceGuard(const TTraceGuard&) = delete;
    TTraceGuard& operator=(const TTraceGuard&) = delete;

private:
    const char* m_name;
};

// Time and today's date texts.
void DecodeTimeNow(int& hours, int& minutes, int& seconds, int& hundredths);
void DecodeDateToday(int& year, int& month, int& day, int& dayOfWeek);
qint32 TimeOfDayHundredths();
qint32 ElapsedHundredths(qint32 start, qint32 now);
void RefreshTodayStrings();
QString TodayText();    // "dd.mm.yy"
QString TodayCompact(); // "ddmmyy"
// Today as numbers: the year's last two digits (year - 1900, less 100 again
// from 2000), the month and the day.
int TodayYear2();
int TodayMonth();
int TodayDay();

// Numbers as text.
QString NumToTextDec(int decimals, long double value);
QString NumToText(long double value);
QString ZeroPadInt(qint64 value, int width);
QString ZeroPad2(qint64 value);
QString ZeroPad3(qint64 value);
QString CompactDateText(const QString& date8);

// File existence as the engine tests it; the last results are kept for the
// error log.
bool FileExistsS(const QString& path);
int LastFindResult();
int LastExistsIoResult();
// True when the file is missing or holds no byte. ByReset opens the file to
// measure it; Checked asks for the size and, when that fails, looks for the
// file in its folder; FileEmptyOrMissing also assigns the name to the file.
bool FileIsEmptyByReset(const QString& path);
bool FileEmptyOrMissingChecked(const QString& path);
bool FileEmptyOrMissing(const QString& path, TTextFile& file);

QString TrimRightS(const QString& text);
QByteArray TrimRightS(const QByteArray& text);
bool TestBitNumber(const QByteArray& bytes, int n);
int FindInBuffer(const QByteArray& pattern, const QByteArray& buffer);
int FindInBufferNoCase(const QByteArray& pattern, const QByteArray& buffer);
char UpCaseCz(char c); // one byte of code page 1250

} // namespace base
