#include "base/RaDates.h"

#include "base/RaCommon.h"
#include "base/RaFields.h"

#include <QStringList>

namespace base {

static constexpr QChar Blank = QLatin1Char(' ');
static constexpr qint32 SecondsPerDay = 86400;

static int MonthLength(int month, int year2)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year2 % 4 == 0)
        return 29;
    return month >= 1 && month <= 12 ? lengths[month - 1] : 0;
}

static int DaysBeforeMonth(int month, int year2)
{
    int days = 0;
    for (int m = 1; m < month && m <= 12; ++m)
        days += MonthLength(m, year2);
    return days;
}

// Day number of a valid day, month and two-digit year.
static int DayNumberOf(int day, int month, int year2)
{
    const int y = year2 < 35 ? year2 + 100 : year2;
    return (y - 1) * 365 + (y - 1) / 4 + DaysBeforeMonth(month, year2) + day;
}

static int FirstDayOfWindow()
{
    return DayNumberOf(1, 1, FirstYearOfWindow % 100);
}

static int LastDayOfWindow()
{
    return DayNumberOf(31, 12, LastYearOfWindow % 100);
}

// A two-character number of a fixed field; a pair that is no number counts as 0.
static int PairValue(const QString& text, int index)
{
    bool ok = false;
    const int v = text.mid(index, 2).toInt(&ok);
    return ok ? v : 0;
}

// The six characters of a 6- or 8-character date or time.
static QString SixChars(const QString& text)
{
    return text.size() >= 8 ? CompactDateText(text) : text.leftJustified(6, Blank, true);
}

static QString WithSeparators(const QString& six, QChar separator)
{
    return six.mid(0, 2) + separator + six.mid(2, 2) + separator + six.mid(4, 2);
}

QString FormatDate6(const QString& date6)
{
    const QString six = date6.leftJustified(6, Blank, true);
    return WithSeparators(six, IsZeroOrBlank(six) ? Blank : QLatin1Char('.'));
}

quint16 DateToDayNumber(const QString& date)
{
    QString six = SixChars(date);
    if (IsZeroOrBlank(six))
        return 0;
    six.replace(Blank, QLatin1Char('0'));
    const int year2 = PairValue(six, 4);
    return quint16(DayNumberOf(PairValue(six, 0), PairValue(six, 2), year2));
}

QString DayNumberToDate6(quint16 dayNumber)
{
    if (dayNumber == 0)
        return QString(6, Blank);
    const int c = dayNumber / 365;
    int r = dayNumber % 365 - c / 4;
    int year = c + 1;
    if (r <= 0) {
        year = c;
        r += c % 4 == 0 ? 366 : 365;
    }
    if (year >= 100)
        year -= 100;
    int month = 1;
    while (month < 12 && r > MonthLength(month, year)) {
        r -= MonthLength(month, year);
        ++month;
    }
    return ZeroPad2(r) + ZeroPad2(month) + ZeroPad2(year);
}

QString DayNumberToDateText(quint16 dayNumber)
{
    return FormatDate6(DayNumberToDate6(dayNumber));
}

// The three parts of a typed date or time as whole numbers: trailing blanks
// dropped, blanks read as "0", the given characters read as the separator,
// and without any separator one put after the 2nd and the 4th character.
// Nothing is cut, so a digit too many makes its part too big, never a
// different value.
static bool SplitThreeParts(const QString& text, QChar separator, const QString& alsoSeparators, int values[3],
                            QString& lastPart)
{
    QString t = TrimRightS(text);
    if (t.size() <= 4)
        return false;
    t.replace(Blank, QLatin1Char('0'));
    for (QChar c : alsoSeparators)
        t.replace(c, separator);
    const qsizetype count = t.count(separator);
    if (count == 0) {
        t.insert(2, separator);
        t.insert(5, separator);
    } else if (count != 2) {
        return false;
    }
    const QStringList parts = t.split(separator);
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return false;
    }
    lastPart = parts.at(2);
    return true;
}

// Day, month and two-digit year of a typed date; a four-digit year must lie
// inside the window.
static bool ParseDate(const QString& text, int& day, int& month, int& year2)
{
    int v[3];
    QString yearText;
    if (!SplitThreeParts(text, QLatin1Char('.'), QStringLiteral(","), v, yearText))
        return false;
    day = v[0];
    month = v[1];
    year2 = v[2];
    if (yearText.size() == 4) {
        if (year2 < FirstYearOfWindow || year2 > LastYearOfWindow)
            return false;
        year2 %= 100;
    }
    return year2 >= 0 && year2 <= 99 && month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(month, year2);
}

void DateAddValidate(QString& date, bool& valid, int offset)
{
    valid = false;
    int day, month, year2;
    if (!ParseDate(date, day, month, year2))
        return;
    const qint64 n = qint64(DayNumberOf(day, month, year2)) + offset;
    if (n < FirstDayOfWindow() || n > LastDayOfWindow())
        return; // another century would be written as this one
    date = DayNumberToDateText(quint16(n));
    valid = true;
}

// Overwrites the text from the 1-based position on, growing it when needed.
static void WriteAt(QString& text, int position, const QString& part)
{
    for (int i = 0; i < part.size(); ++i) {
        const int at = position - 1 + i;
        if (at < text.size())
            text[at] = part.at(i);
        else
            text += part.at(i);
    }
}

// Completes a partly typed date or time: a missing middle part and a missing
// last part are filled in. Positions are 1-based, 0 when not found.
static QString CompletePartly(const QString& typed, QChar sep, const QString& alsoSeparators, const QString& middle,
                              const QString& last)
{
    QString t = typed.leftJustified(8, Blank);
    qsizetype lead = 0;
    while (lead < t.size() && t.at(lead) == Blank)
        ++lead;
    t = t.mid(lead).leftJustified(t.size(), Blank);
    for (QChar c : alsoSeparators)
        t.replace(c, sep);

    auto pos = [&t](QChar c, int from = 1) { return int(t.indexOf(c, from - 1)) + 1; };
    int p = pos(sep);
    int b = pos(Blank);
    if (p == 0 && b > 0 && b < 4) { // "12 " is "12."
        t[b - 1] = sep;
        p = b;
    }
    if ((p == 2 || p == 3) && pos(Blank) == p + 1) { // the middle part is missing
        WriteAt(t, p + 1, middle);
        const int after = pos(Blank, p + 1 + int(middle.size()));
        if (after > 0)
            t[after - 1] = sep;
    }

    p = pos(sep);
    b = pos(Blank);
    int k = int(t.count(sep));
    int y = k <= 1 ? b : int(t.lastIndexOf(sep)) + 2;
    if (k == 1 && b - p > 1 && b - p < 4) { // "12.3" is "12.3."
        t[b - 1] = sep;
        y = b + 1;
        k = 2;
    }
    if ((p == 0 && b == 5) || (k == 2 && pos(Blank) == y))
        WriteAt(t, y, last);
    return t;
}

void NormalizeDateText(QString& date, bool& valid, int offset, int todayMonth, int todayYear2)
{
    QString t = date;
    if (!IsZeroOrBlank(t))
        t = CompletePartly(t, QLatin1Char('.'), QStringLiteral(","), QString::number(todayMonth),
                           QString::number(todayYear2));
    DateAddValidate(t, valid, offset);
    if (valid)
        date = t;
}

void NormalizeDateText(QString& date, bool& valid, int offset)
{
    // today's texts, so a simulated date that replaced them counts as well
    const QString today = TodayText();
    NormalizeDateText(date, valid, offset, today.mid(3, 2).toInt(), today.mid(6, 2).toInt());
}

QString FormatTime6(const QString& time6)
{
    const QString six = time6.leftJustified(6, Blank, true);
    return WithSeparators(six, IsBlank(six) ? Blank : QLatin1Char(':'));
}

qint32 TimeToSeconds(const QString& time)
{
    QString six = SixChars(time);
    if (IsBlank(six))
        return 0;
    six.replace(Blank, QLatin1Char('0'));
    return PairValue(six, 0) * 3600 + PairValue(six, 2) * 60 + PairValue(six, 4);
}

QString SecondsToTime6(qint32 seconds)
{
    if (seconds == 0)
        return QString(6, Blank);
    return ZeroPad2(seconds / 3600) + ZeroPad2(seconds % 3600 / 60) + ZeroPad2(seconds % 60);
}

QString SecondsToTimeText(qint32 seconds)
{
    return FormatTime6(SecondsToTime6(seconds));
}

void TimeAddValidate(QString& time, bool& valid, int offset)
{
    valid = false;
    int v[3];
    QString secondsText;
    if (!SplitThreeParts(time, QLatin1Char(':'), QStringLiteral(",."), v, secondsText))
        return;
    if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59)
        return;
    const qint64 total = qint64(v[0]) * 3600 + v[1] * 60 + v[2] + offset;
    if (total < 0 || total >= SecondsPerDay)
        return; // no such time of day; "24:00:30" would be read back as a wrong time
    time = total == 0 ? QStringLiteral("00:00:00") : SecondsToTimeText(qint32(total));
    valid = true;
}

void NormalizeTimeText(QString& time, bool& valid, int offset)
{
    QString t = time;
    if (!IsBlank(t))
        t = CompletePartly(t, QLatin1Char(':'), QStringLiteral(",."), QStringLiteral("0"), QStringLiteral("0"));
    TimeAddValidate(t, valid, offset);
    if (valid)
        time = t;
}

QString NowTimeText()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    return ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s);
}

QString NowTimeTextHund()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    return ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s) + QLatin1Char('.')
           + ZeroPad3(c);
}

void SplitElapsed(qint32 startHundredths, qint32 nowHundredths, int& hours, int& minutes, int& seconds,
                  int& hundredths)
{
    qint32 e = ElapsedHundredths(startHundredths, nowHundredths);
    hours = e / 360000;
    e %= 360000;
    minutes = e / 6000;
    e %= 6000;
    seconds = e / 100;
    hundredths = e % 100;
}

void SplitElapsed(qint32 startHundredths, int& hours, int& minutes, int& seconds, int& hundredths)
{
    SplitElapsed(startHundredths, TimeOfDayHundredths(), hours, minutes, seconds, hundredths);
}

QString FormatDuration(qint32 startHundredths, qint32 nowHundredths)
{
    int h, m, s, c;
    SplitElapsed(startHundredths, nowHundredths, h, m, s, c);
    return ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s) + QLatin1Char('.')
           + ZeroPad2(c);
}

QString FormatDuration(qint32 startHundredths)
{
    return FormatDuration(startHundredths, TimeOfDayHundredths());
}

} // namespace base
