// Dates and times of fixed fields.
//
// Every date and time here is a QString of ASCII characters, the record
// field's bytes read as Latin-1: dates ddmmyy (6) or dd.mm.yy (8), times
// hhmmss (6) or hh:mm:ss (8). A blank field means no date or time. An in-out
// text shorter than its field counts as padded with blanks.
//
// Two-digit years 35 to 99 are 1935 to 1999, 00 to 34 are 2000 to 2034; day
// 1 is 1 January 1901 and day 0 means no date.
#pragma once

#include <QString>
#include <QtGlobal>

namespace base {

// The oldest and the newest year a two-digit year can stand for.
constexpr int FirstYearOfWindow = 1935;
constexpr int LastYearOfWindow = 2034;

// ddmmyy to dd.mm.yy; blank or zero gives blanks in place of the dots.
QString FormatDate6(const QString& date6);
// Day number of ddmmyy or dd.mm.yy; 0 for a blank or zero date.
quint16 DateToDayNumber(const QString& date);
QString DayNumberToDate6(quint16 dayNumber);    // 6 blanks for 0
QString DayNumberToDateText(quint16 dayNumber); // 8 blanks for 0

// Checks a date and moves it by offset days, writing dd.mm.yy. Accepts
// dd.mm.yy, ddmmyy and a four-digit year inside the window (ddmmyyyy,
// d.m.yyyy). An invalid date, a four-digit year outside the window or a
// result outside the window leave the date unchanged and valid false.
void DateAddValidate(QString& date, bool& valid, int offset);

// Completes a partly typed date with today's month and year ("12" is the
// 12th of this month, "1203" the 12th of March of this year), then
// DateAddValidate. Today is taken from TodayText(); the overload takes
// today's month (1..12) and two-digit year (0..99). An invalid date leaves
// the text as it was given.
void NormalizeDateText(QString& date, bool& valid, int offset);
void NormalizeDateText(QString& date, bool& valid, int offset, int todayMonth, int todayYear2);

// hhmmss to hh:mm:ss; a blank time gives blanks in place of the colons.
QString FormatTime6(const QString& time6);
// Seconds since midnight of hhmmss or hh:mm:ss; 0 for a blank time.
qint32 TimeToSeconds(const QString& time);
QString SecondsToTime6(qint32 seconds);    // 6 blanks for 0
QString SecondsToTimeText(qint32 seconds); // 8 blanks for 0

// Checks a time and moves it by offset seconds, writing hh:mm:ss. A result
// before midnight or at midnight of the next day or later is refused like an
// invalid time: the time stays unchanged and valid is false.
void TimeAddValidate(QString& time, bool& valid, int offset);
// Completes a partly typed time with zeros ("12" is 12:00:00), then
// TimeAddValidate. An invalid time leaves the text as it was given.
void NormalizeTimeText(QString& time, bool& valid, int offset);

QString NowTimeText();     // "hh:mm:ss"
QString NowTimeTextHund(); // "hh:mm:ss.ccc": hundredths with three digits

// The time elapsed since a start time of day in hundredths (across
// midnight), split into its parts; the overloads take the time of day now.
void SplitElapsed(qint32 startHundredths, int& hours, int& minutes, int& seconds, int& hundredths);
void SplitElapsed(qint32 startHundredths, qint32 nowHundredths, int& hours, int& minutes, int& seconds,
                  int& hundredths);
// "hh:mm:ss.cc" of SplitElapsed.
QString FormatDuration(qint32 startHundredths);
QString FormatDuration(qint32 startHundredths, qint32 nowHundredths);

} // namespace base
