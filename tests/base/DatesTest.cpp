/*
 * Checks the date and time text routines: completing typed dates and times into dd.mm.yy and
 * hh:mm:ss, moving them by an offset, and converting between text and counts of days or seconds.
 * Most tests are TEditRow tables run through ExpectEdits. Each row starts from the typed text, and
 * either the normalised result is checked or the text must be left as typed. Two-digit years are
 * read within FirstYearOfWindow..LastYearOfWindow, so each yy belongs to one century, and one test
 * walks every day of that window.
 */
#include "base/RaCommon.h"
#include "base/RaDates.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace base;

namespace {

struct TEditRow {
    const char* typed;
    // offset is added after the text is completed: days for dates, seconds for times. "12" with 20
    // becomes "01.04.26", and "12" with 90 seconds becomes "12:01:30".
    int offset;
    const char* result; // nullptr: invalid, the text stays as typed
    const char* why;
};

// Runs the routine on each row's typed text: a valid row gives its result,
// an invalid one leaves the text as typed.
template <size_t N, typename Routine>
void ExpectEdits(const TEditRow (&rows)[N], Routine routine)
{
    for (const TEditRow& row : rows) {
        QString after = QLatin1String(row.typed);
        // valid starts false on every row, so the routine itself must set it for a valid text.
        bool valid = false;
        routine(after, valid, row.offset);
        if (row.result) {
            EXPECT_TRUE(valid) << row.why;
            EXPECT_EQ(after, QLatin1String(row.result)) << row.why;
        } else {
            EXPECT_FALSE(valid) << row.why;
            EXPECT_EQ(after, QLatin1String(row.typed)) << row.why;
        }
    }
}

TEST(DatesTest, NormalizeDateTextOnTheFifthOfMarch2026)
{
    const TEditRow rows[] = {
        {"12      ", 0, "12.03.26", "day only: this month and year"},
        {"1203    ", 0, "12.03.26", "day and month: this year"},
        {"12.3    ", 0, "12.03.26", "day and month with a point"},
        {"1.3     ", 0, "01.03.26", "one-digit day and month"},
        {"12,     ", 0, "12.03.26", "a comma is a point"},
        {"   12   ", 0, "12.03.26", "leading blanks are moved out"},
        {"12.3.25 ", 0, "12.03.25", "a full date keeps its year"},
        {"120325  ", 0, "12.03.25", "ddmmyy"},
        {"12032026", 0, "12.03.26", "a four-digit year is that year, not 2020"},
        {"1.3.2026", 0, "01.03.26", "a four-digit year after points"},
        {"12031999", 0, "12.03.99", "the window's last century"},
        {"12032035", 0, nullptr, "2035 lies outside the window"},
        {"12031934", 0, nullptr, "1934 lies outside the window"},
        {"1203202 ", 0, nullptr, "a digit too many is refused, not cut"},
        {"31.02.26", 0, nullptr, "no such day"},
        {"29.2    ", 0, nullptr, "2026 is no leap year"},
        {"120     ", 0, nullptr, "too short to be a date"},
        {"        ", 0, nullptr, "blank"},
        {"0       ", 0, nullptr, "zero"},
        {"12      ", 20, "01.04.26", "completed, then moved"},
    };
    // The last two arguments are the month 3 and year 26 that fill in whatever the typed text
    // leaves out. "12" becomes day 12 of month 3, year 26.
    ExpectEdits(rows, [](QString& t, bool& v, int o) { NormalizeDateText(t, v, o, 3, 26); });
}

TEST(DatesTest, NormalizeDateTextWritesTwoDigitMonthsAndYearsAsTheyAre)
{
    QString date = QStringLiteral("5");
    bool valid = false;
    // Month 12 and year 4 are written with two digits, and the single-digit day "5" gets a leading
    // zero.
    NormalizeDateText(date, valid, 0, 12, 4);
    EXPECT_TRUE(valid);
    EXPECT_EQ(date, QStringLiteral("05.12.04"));

    date = QStringLiteral("29.2");
    // "29.2" is accepted only because year 24 is a leap year. The same text is refused with year
    // 26 above.
    NormalizeDateText(date, valid, 0, 1, 24);
    EXPECT_TRUE(valid);
    EXPECT_EQ(date, QStringLiteral("29.02.24"));
}

TEST(DatesTest, NormalizeDateTextTakesTodayFromTodaysText)
{
    QString date = QStringLiteral("12");
    bool valid = false;
    NormalizeDateText(date, valid, 0);
    EXPECT_TRUE(valid);
    // Without month and year arguments these come from TodayText. The result is therefore the
    // typed day followed by TodayText from its third character on.
    EXPECT_EQ(date, QStringLiteral("12") + TodayText().mid(2));
}

TEST(DatesTest, DateAddValidate)
{
    // DateAddValidate takes full eight-character dates only. Rows with offset 0 just check and
    // insert points. The others add days and must fail when the result leaves the year window
    // instead of changing century.
    const TEditRow rows[] = {
        {"28.02.24", 1, "29.02.24", "leap year"},
        {"28.02.23", 1, "01.03.23", "common year"},
        {"31.12.99", 1, "01.01.00", "1999 to 2000"},
        {"01.03.00", -1, "29.02.00", "2000 is a leap year"},
        {"01.01.00", -1, "31.12.99", "back across the century"},
        {"120326  ", 0, "12.03.26", "points put in"},
        {"12,03,26", 0, "12.03.26", "commas"},
        {"12032026", 0, "12.03.26", "four-digit year"},
        {"31.12.34", 1, nullptr, "2035 would be written as 1935"},
        {"01.01.35", -1, nullptr, "1934 would be written as 2034"},
        {"32.01.26", 0, nullptr, "day too big"},
        {"00.01.26", 0, nullptr, "day 0"},
        {"01.13.26", 0, nullptr, "month 13"},
        {"1a.03.26", 0, nullptr, "not a number"},
        {"12.03.26.", 0, nullptr, "three points"},
        {"12.3", 0, nullptr, "four characters"},
    };
    ExpectEdits(rows, [](QString& t, bool& v, int o) { DateAddValidate(t, v, o); });
}

TEST(DatesTest, DayNumbersOfEveryDayOfTheWindowRoundTrip)
{
    const QDate dayOne(1901, 1, 1);
    int failures = 0;
    // Stops after five failures, so a broken conversion does not report every day of the window.
    for (QDate d(FirstYearOfWindow, 1, 1); d.year() <= LastYearOfWindow && failures < 5; d = d.addDays(1)) {
        // Day 1 is the first day of 1901, so a day's number is its distance from that day plus
        // one.
        const quint16 n = quint16(dayOne.daysTo(d) + 1);
        const QString six = d.toString(QStringLiteral("ddMMyy"));
        const QString eight = d.toString(QStringLiteral("dd.MM.yy"));
        const bool ok = DateToDayNumber(six) == n && DateToDayNumber(eight) == n && DayNumberToDate6(n) == six
                        && DayNumberToDateText(n) == eight;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << eight << " day " << n;
        }
    }
}

TEST(DatesTest, DayNumberEdges)
{
    EXPECT_EQ(DateToDayNumber(QStringLiteral("01.01.01")), 36526) << "year 01 is 2001, not 1901";
    EXPECT_EQ(DateToDayNumber(QStringLiteral("01.01.00")), 36160);
    EXPECT_EQ(DateToDayNumber(QStringLiteral("010135")), 12419);
    // Blank or all-zero text gives day 0, and day 0 prints as blanks. So 0 stands for "no date" in
    // both directions.
    EXPECT_EQ(DateToDayNumber(QStringLiteral("        ")), 0);
    EXPECT_EQ(DateToDayNumber(QStringLiteral("000000")), 0);
    EXPECT_EQ(DayNumberToDate6(1), QStringLiteral("010101"));
    EXPECT_EQ(DayNumberToDate6(0), QStringLiteral("      "));
    EXPECT_EQ(DayNumberToDateText(0), QStringLiteral("        "));
    // FormatDate6 keeps the zeros of 000000 but puts blanks where 120326 gets points.
    EXPECT_EQ(FormatDate6(QStringLiteral("000000")), QStringLiteral("00 00 00"));
    EXPECT_EQ(FormatDate6(QStringLiteral("120326")), QStringLiteral("12.03.26"));
    EXPECT_EQ(FormatTime6(QStringLiteral("000000")), QStringLiteral("00:00:00"));
    EXPECT_EQ(FormatTime6(QStringLiteral("      ")), QStringLiteral("        "));
}

TEST(DatesTest, NormalizeTimeText)
{
    // The rows mirror the date rules. A point or comma is a colon, missing parts are zero, an
    // offset in seconds is added, and a digit too many is refused rather than cut.
    const TEditRow rows[] = {
        {"12      ", 0, "12:00:00", "hours only"},
        {"0       ", 0, "00:00:00", "midnight is a time"},
        {"12.30   ", 0, "12:30:00", "a point is a colon"},
        {"12,3    ", 0, "12:03:00", "a comma is a colon"},
        {"1230    ", 0, "12:30:00", "hhmm"},
        {"123045  ", 0, "12:30:45", "hhmmss"},
        {"  9:5   ", 0, "09:05:00", "leading blanks"},
        {"12      ", 90, "12:01:30", "completed, then moved"},
        {"24      ", 0, nullptr, "hour 24"},
        {"12:60   ", 0, nullptr, "minute 60"},
        {"1230456 ", 0, nullptr, "a digit too many is refused, not cut"},
        {"        ", 0, nullptr, "blank"},
    };
    ExpectEdits(rows, [](QString& t, bool& v, int o) { NormalizeTimeText(t, v, o); });
}

TEST(DatesTest, TimeAddValidateStaysWithinTheDay)
{
    // The total must stay within the day. 23:59:30 plus 29 seconds is the last second; plus 30
    // reaches 24:00:00 and is refused. Minus 30 from 00:00:10 goes before midnight.
    const TEditRow rows[] = {
        {"23:59:30", -60, "23:58:30", "moved back"},
        {"00:00:30", -30, "00:00:00", "a total of 0 is midnight, not blank"},
        {"23:59:30", 29, "23:59:59", "last second of the day"},
        {"23:59:30", 30, nullptr, "24:00:00 is no time of day"},
        {"23:59:30", 60, nullptr, "24:00:30 is no time of day"},
        {"00:00:10", -30, nullptr, "before midnight"},
        {"24:00:00", 0, nullptr, "hour 24"},
        {"12:00:60", 0, nullptr, "second 60"},
        {"12:00", 0, nullptr, "one colon"},
    };
    ExpectEdits(rows, [](QString& t, bool& v, int o) { TimeAddValidate(t, v, o); });
}

TEST(DatesTest, SecondsOfTimes)
{
    EXPECT_EQ(TimeToSeconds(QStringLiteral("12:30:45")), 45045);
    EXPECT_EQ(TimeToSeconds(QStringLiteral("123045")), 45045);
    // The text is read in two-character pairs: "12", " 3", "0 ". That gives 12*3600 + 3*60 =
    // 43380.
    EXPECT_EQ(TimeToSeconds(QStringLiteral("12 30 ")), 43380);
    EXPECT_EQ(TimeToSeconds(QStringLiteral("        ")), 0);
    EXPECT_EQ(SecondsToTime6(45045), QStringLiteral("123045"));
    // Zero seconds prints as blanks in the six-character form, but 61 prints fully in the
    // eight-character form.
    EXPECT_EQ(SecondsToTime6(0), QStringLiteral("      "));
    EXPECT_EQ(SecondsToTimeText(61), QStringLiteral("00:01:01"));
}

TEST(DatesTest, FormatDurationAcrossMidnight)
{
    // Durations are in hundredths, so an hour is 360000.
    const qint32 start = 23 * 360000 + 59 * 6000 + 59 * 100 + 50; // 23:59:59.50
    // The end value 100 is below the start, so it is taken as the next day. From 50 hundredths
    // before midnight to one second after gives 150 hundredths, printed as 00:00:01.50.
    EXPECT_EQ(FormatDuration(start, 100), QStringLiteral("00:00:01.50"));
    EXPECT_EQ(FormatDuration(0, 372345), QStringLiteral("01:02:03.45"));
    int h, m, s, c;
    // The difference is 2*360000 + 7*6000 + 5 hundredths, split into 2 hours, 7 minutes, 0 seconds
    // and 5 hundredths.
    SplitElapsed(100, 100 + 2 * 360000 + 7 * 6000 + 5, h, m, s, c);
    EXPECT_EQ(QList<int>({h, m, s, c}), QList<int>({2, 7, 0, 5}));
}

} // namespace
