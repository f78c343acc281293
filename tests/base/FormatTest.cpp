/*
 * Tests for base's formatting and parsing helpers: digit rounding, FormatFloat masks, FloatToStrF
 * kinds and currency layouts, text-to-number and integer reads, Round and Trunc, date-time
 * patterns and reads, two-digit-year windows and day numbers. Most tests run a table of cases
 * through one function with explicit settings from Czech(), so the results do not depend on the
 * program-wide settings. Calls without a settings argument use those program settings, and
 * TFormatSettingsGuard replaces them inside a test. Tests that depend on today's date read the
 * year twice, so a new year starting mid-run cannot fail them. One test changes QLocale's default
 * and sets it back to C at its end.
 */
#include "base/RaFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

using namespace base;

// No-break space, which the program-wide settings use as thousands separator, as the
// ProgramSettings test expects.
const QChar kNbsp(0x00A0);

// Czech settings with a plain blank as thousands separator, so the tables
// read easily.
TFormatSettings Czech()
{
    TFormatSettings s = CzechFormatSettings();
    // Only the separator changes; the tables still depend on the decimal comma, the currency after
    // the amount, the Czech day and month names and the "odp." afternoon text that
    // CzechFormatSettings provides.
    s.ThousandSeparator = QLatin1Char(' ');
    return s;
}

// FormatFixedDigits takes the shortest digits that read back to the value, then rounds half away
// from zero; it takes no settings and always writes a point. Example: the double nearest 2.675 is
// slightly below it, but its shortest text is "2.675", so two decimals give "2.68", not "2.67".
TEST(FormatTest, FixedDigitsRoundHalfAwayOnTheShortestDigits)
{
    struct TCase
    {
        // Long double, so the table checks both double literals (2.675) and long-double literals
        // (2.675L).
        long double value;
        int decimals;
        const char* expected;
        const char* why;
    };
    const TCase cases[] = {
        {2.675, 2, "2.68", "the double 2.675 lies below 2.675 but reads as 2.675"},
        {2.675L, 2, "2.68", "the same as a long double"},
        {12.25, 1, "12.3", "a half goes up, not to even"},
        {-12.25, 1, "-12.3", "and away from zero below zero"},
        {1.005, 2, "1.01", "binary 1.00499... still reads as 1.005"},
        {0.1L + 0.2L, 17, "0.30000000000000000", "long double noise beyond 18 digits is dropped"},
        {9.995, 2, "10.00", "the carry runs into a new digit"},
        {0.5, 0, "1", "no decimals: a half goes up"},
        {0.06, 1, "0.1", "rounding at the first significant digit"},
        {0.004, 2, "0.00", "below half of the last place"},
        {-0.004, 2, "0.00", "no minus on a value shown as zero"},
        {-0.0, 3, "0.000", "negative zero"},
        {1234567.0, -1, "1234567", "negative decimals count as none"},
        {1e20, 1, "100000000000000000000.0", "large values keep all digits"},
        {std::numeric_limits<double>::infinity(), 2, "INF", "special values"},
    };
    // The why text is streamed after a failed check, so the report names the case.
    for (const TCase& c : cases)
        EXPECT_EQ(FormatFixedDigits(c.value, c.decimals), QLatin1String(c.expected)) << c.why;
}

// FormatFloat masks: 0 is a forced digit, # an optional digit, a comma asks for grouping, text in
// quotes is copied, and ';' separates the positive, negative and zero sections. Rounding is half
// away from zero and happens before grouping. Example: "#,##0" with 999.5 rounds to 1000, which
// gets a new group: "1 000".
TEST(FormatTest, FormatFloatMasks)
{
    struct TCase
    {
        const char* mask;
        long double value;
        const char* expected;
        const char* why;
    };
    const TCase cases[] = {
        {"0.00", 2.675, "2,68", "decimal comma, half away from zero"},
        {"0.00", 5, "5,00", "zeros are always shown"},
        {"#,##0.00", 1234567.891, "1 234 567,89", "thousands grouping"},
        {"#,##0.00", -1234.5, "-1 234,50", "a negative value without its own section gets a minus"},
        {"#,##0", 999.5, "1 000", "the carry reaches a new group"},
        {"#,##0.00", 0.5, "0,50", "the last integer 0 keeps one digit"},
        {"#.##", 0.5, ",5", "# drops an insignificant integer zero"},
        {"#", 0, "", "nothing significant to show"},
        {"0.##", 1, "1", "no decimal separator without decimals"},
        {"0.0#", 1.25, "1,25", "# decimals show when significant"},
        {"0.0#", 1.2, "1,2", "and vanish when not"},
        {"000", 7, "007", "leading zeros"},
        {"0", 2.5, "3", "no decimal point: a half rounds away"},
        {"0", -2.5, "-3", "also below zero"},
        {"00-00", 1234, "12-34", "text between digit places stays in place"},
        {"0", 123456, "123456", "digits beyond the mask's places are kept"},
        {"'Kč' 0.00", 5, "Kč 5,00", "quoted text"},
        {"0.00\" Kč\"", 5, "5,00 Kč", "double-quoted text"},
        {"0.00;(0.00)", -5, "(5,00)", "the negative section has no minus"},
        {"0.00;(0.00);'nula'", 0, "nula", "the zero section"},
        {"0.00;(0.00);'nula'", -0.001, "nula", "a value rounding to zero takes the zero section"},
        {"0.00;(0.00)", -0.001, "0,00", "without one the first section, no sign"},
        {"0.00", -0.001, "0,00", "never a negative zero"},
        {"0.00", -0.0, "0,00", "negative zero itself"},
        {"0.00;;'nula'", -5, "-5,00", "an empty negative section falls back to the first"},
        {"0.00E+00", 1234.5, "1,23E+03", "exponent form with the sign always"},
        {"0.00E-00", 1234.5, "1,23E03", "E- shows only a negative sign"},
        {"0.00E-00", 0.000123, "1,23E-04", "negative exponent"},
        {"00.0e+0", 1234.5, "12,3e+2", "two integer places, lower-case e"},
        {"0.00E+00", 0, "0,00E+00", "zero in exponent form"},
        {"0.00", 1e18, "1E18", "too large for digits: the general form"},
        {"", 1.5, "1,5", "an empty mask is the general form"},
    };
    // One settings object for all rows, so every expected text uses the comma and the plain blank.
    const TFormatSettings settings = Czech();
    for (const TCase& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, settings), QString::fromUtf8(c.expected))
            << c.mask << " / " << c.why;
}

// Calls without settings use the program settings, which are Czech with a no-break space between
// groups.
TEST(FormatTest, ProgramSettingsAreCzechWithANoBreakSpace)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1") + kNbsp + QStringLiteral("234,50"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), QStringLiteral("-1") + kNbsp + QStringLiteral("234,50 Kč"));
    TFormatSettings point = CzechFormatSettings();
    point.DecimalSeparator = QLatin1Char('.');
    // FloatToStr below takes no settings, so its point comes from the settings that the guard
    // installs.
    TFormatSettingsGuard guard(point);
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
}

TEST(FormatTest, FloatToStrFKinds)
{
    struct TCase
    {
        long double value;
        TFloatFormat format;
        // precision counts significant digits; digits counts decimals, except in ffExponent, where
        // it is the least number of exponent digits.
        int precision, digits;
        const char* expected;
        const char* why;
    };
    const TCase cases[] = {
        {1.0L / 3, ffGeneral, 15, 0, "0,333333333333333", "15 significant digits"},
        {0.1 + 0.2, ffGeneral, 15, 0, "0,3", "binary noise beyond 15 digits vanishes"},
        {100, ffGeneral, 15, 0, "100", "no decimals, no separator"},
        {1e15, ffGeneral, 15, 0, "1E15", "more integer digits than the precision"},
        {999999999999999, ffGeneral, 15, 0, "999999999999999", "exactly the precision stays fixed"},
        {1.5e-7, ffGeneral, 15, 0, "1,5E-7", "small values take the exponent form"},
        {0.0001, ffGeneral, 15, 0, "0,0001", "down to 0.0001 the fixed form"},
        {-2.5, ffGeneral, 15, 0, "-2,5", "sign"},
        {1234.5, ffExponent, 4, 2, "1,235E+03", "half away at the fourth digit, two exponent digits"},
        {-0.00012, ffExponent, 3, 0, "-1,20E-4", "precision keeps trailing zeros"},
        {2.675, ffFixed, 15, 2, "2,68", "fixed decimals"},
        {123.456, ffFixed, 4, 2, "123,50", "precision cuts before the decimals"},
        {1e20, ffFixed, 15, 2, "1,00000000000000E+20", "too many integer digits"},
        {-0.001, ffFixed, 15, 2, "0,00", "no negative zero"},
        {1234567.891, ffNumber, 15, 2, "1 234 567,89", "grouped"},
        {1234.5, ffCurrency, 15, 2, "1 234,50 Kč", "currency after the amount"},
        {-5, ffCurrency, 15, 0, "-5 Kč", "negative currency"},
    };
    const TFormatSettings settings = Czech();
    for (const TCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, settings), QString::fromUtf8(c.expected))
            << c.why;
    // NaN and negative infinity give fixed texts, without decimal separators.
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
}

// The two fields pick a layout by number. With these settings, CurrencyFormat 0 puts the symbol
// first, NegCurrFormat 0 puts parentheses around the whole text, and NegCurrFormat 15 puts
// parentheses around the amount, a blank and the symbol.
TEST(FormatTest, CurrencyPlacements)
{
    TFormatSettings s = Czech();
    s.CurrencyString = QStringLiteral("$");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    EXPECT_EQ(FloatToStrF(5, ffCurrency, 15, 2, s), QStringLiteral("$5,00"));
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2, s), QStringLiteral("($5,00)"));
    s.NegCurrFormat = 15;
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 0, s), QStringLiteral("(5 $)"));
}

// StrToFloatDef reads an optional sign right before the digits, the settings' decimal separator,
// an optional E or e exponent and blanks at either end. It returns the default for any other text,
// for an empty text and for a value out of range.
TEST(FormatTest, StrToFloatReadsTheDecimalCommaAndNothingElse)
{
    // Default returned on a failed read; no row expects it as a real result.
    constexpr long double kNone = -999;
    struct TCase
    {
        const char* text;
        long double value;
        const char* why;
    };
    const TCase cases[] = {
        {"1,5", 1.5, "decimal comma"},
        {"  -2,25  ", -2.25, "blanks around and a sign"},
        {"+3", 3, "plus sign"},
        {",5", 0.5, "no integer digits"},
        {"5,", 5, "no decimals"},
        {"1,5E3", 1500, "exponent"},
        {"2e-2", 0.02L, "lower-case exponent with sign"},
        {"0,1", 0.1L, "correctly rounded as a long double"},
        {"1.5", kNone, "a point is no decimal separator here"},
        {"1 000", kNone, "no grouping"},
        {"1,5x", kNone, "trailing junk"},
        {"1,5,", kNone, "a second separator"},
        {"abc", kNone, "garbage"},
        {"", kNone, "empty"},
        {",", kNone, "no digit at all"},
        {"-", kNone, "a sign alone"},
        {"1E", kNone, "an exponent without digits"},
        {"1E99999", kNone, "out of range"},
        {"- 1", kNone, "blank after the sign"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StrToFloatDef(QString::fromLatin1(c.text), kNone, Czech()), c.value) << c.text << ": " << c.why;
    // StrToFloat throws EConvertError instead of returning a default; the one-argument form uses
    // the program settings, whose comma reads "1,25".
    EXPECT_THROW(StrToFloat(QStringLiteral("x1")), EConvertError);
    EXPECT_EQ(StrToFloat(QStringLiteral("1,25")), 1.25L);
}

// TryTextToFloat takes no settings and reads only a point. On failure it returns false and leaves
// the output variable as it was.
TEST(FormatTest, TryTextToFloatUsesThePointOnly)
{
    long double value = 7;
    EXPECT_FALSE(TryTextToFloat(QStringLiteral("1,5"), value));
    EXPECT_EQ(value, 7) << "a failed read leaves the value";
    EXPECT_TRUE(TryTextToFloat(QStringLiteral("1.5"), value));
    EXPECT_EQ(value, 1.5L);
    EXPECT_FALSE(TryTextToFloat(QStringLiteral("1.5 Kč"), value));
}

// A value written with 17 significant digits in general form and read back with the same settings
// must give the same double. 17 digits are enough to identify a double, but not a long double, so
// both sides are compared as double.
TEST(FormatTest, NumbersRoundTripThroughText)
{
    // 1e-300 is below 0.0001 and 6.02214076e23 has more than 17 integer digits, so both go through
    // the exponent form.
    const long double values[] = {0.1, 1.0 / 3, 2.675, 123456.789, 1e-300, 6.02214076e23, -0.007};
    for (const long double v : values) {
        long double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStrF(v, ffGeneral, 17, 0, Czech()), back, Czech()));
        EXPECT_EQ(double(back), double(v));
    }
}

// TryStrToInt skips leading blanks and reads hex after "$" or "0x" ("$1F" is 31). It rejects
// trailing blanks, a blank after the sign, a decimal point and 2147483648, which is one more than
// the largest 32-bit int.
TEST(FormatTest, IntegerTexts)
{
    int v = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("  -42"), v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(TryStrToInt(QStringLiteral("$1F"), v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(TryStrToInt(QStringLiteral("0x10"), v));
    EXPECT_EQ(v, 16);
    EXPECT_EQ(StrToIntDef(QStringLiteral("42 "), -1), -1) << "trailing blank";
    EXPECT_EQ(StrToIntDef(QStringLiteral("2147483648"), -1), -1) << "beyond 32 bits";
    EXPECT_EQ(StrToIntDef(QStringLiteral("1.5"), -1), -1);
    EXPECT_EQ(StrToIntDef(QStringLiteral("- 1"), -1), -1);
    EXPECT_EQ(IntToStr(-9000000000LL), QStringLiteral("-9000000000"));
}

// Round goes to the even neighbour on an exact half (2.5 to 2, -1.5 to -2), and Trunc cuts toward
// zero. 0.49999999999999994 is the largest double below one half, so it must round to 0. The large
// odd integer has no fraction in a double and must come back unchanged from both.
TEST(FormatTest, RoundGoesToTheEvenNeighbour)
{
    struct TCase
    {
        long double value;
        qint64 round, trunc;
    };
    const TCase cases[] = {
        {0.5, 0, 0},   {1.5, 2, 1},    {2.5, 2, 2},     {-2.5, -2, -2}, {-1.5, -2, -1},
        {2.51, 3, 2},  {-2.49, -2, -2}, {3.5, 4, 3},    {0.49999999999999994, 0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Round(c.value), c.round) << double(c.value);
        EXPECT_EQ(Trunc(c.value), c.trunc) << double(c.value);
    }
    EXPECT_EQ(Frac(-1.25L), -0.25L);
    // 1e19 is above the largest qint64, so Round throws instead of wrapping; Trunc throws on NaN.
    EXPECT_THROW(Round(1e19L), EInvalidOp);
    EXPECT_THROW(Trunc(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
}

// Pattern letters: d, m and y for the date, h, n, s and z for the time, and m right after h for
// minutes. ddddd and dddddd insert the short and long date formats, t and tt the short and long
// time formats, and c the short date plus long time. '/' is replaced by the date separator, and
// am/pm keeps the case used in the pattern.
TEST(FormatTest, FormatDateTimePatterns)
{
    struct TCase
    {
        const char* pattern;
        const char* expected;
        const char* why;
    };
    // Friday 7 February 2025, 14:05:09.042
    const QDateTime value(QDate(2025, 2, 7), QTime(14, 5, 9, 42));
    const TCase cases[] = {
        {"dd.mm.yyyy", "07.02.2025", "day and month padded"},
        {"d.m.yy", "7.2.25", "unpadded, two-digit year"},
        {"hh:nn:ss", "14:05:09", "time"},
        {"dd.mm.yy hh:nn", "07.02.25 14:05", "date and time"},
        {"hh:mm", "14:05", "m right after h means minutes"},
        {"dd.MM.yy v hh:nn:ss", "07.02.25 v 14:05:09", "capital MM is the month; other letters stay"},
        {"ddd dddd", "pá pátek", "Czech day names"},
        {"mmm mmmm", "úno únor", "Czech month names, nominative"},
        {"d/m/yyyy", "7.2.2025", "/ is the date separator"},
        {"h:n:s.z", "14:5:9.42", "single letters"},
        {"zzz", "042", "milliseconds padded"},
        {"h:nn am/pm", "2:05 pm", "12-hour clock, the pattern's case"},
        {"h:nn A/P", "2:05 P", "short form"},
        {"hh ampm", "02 odp.", "the settings' text"},
        {"'dne' d. mmmm", "dne 7. únor", "quoted text"},
        {"\"hh\" hh", "hh 14", "quoted letters are no pattern"},
        {"ddddd", "7.2.2025", "the short date format"},
        {"dddddd", "7. únor 2025", "the long date format"},
        {"t", "14:05", "the short time format"},
        {"tt", "14:05:09", "the long time format"},
        {"c", "7.2.2025 14:05:09", "short date and long time"},
        {"", "7.2.2025 14:05:09", "empty pattern means c"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), value, Czech()), QString::fromUtf8(c.expected)) << c.why;
    // DateTimeToStr uses c with the program settings. Midnight is left out even with 500 ms, so
    // the time-of-day check ignores milliseconds.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2025, 2, 7), QTime(0, 0, 0, 500))), QStringLiteral("7.2.2025"))
        << "c leaves out a time of 00:00:00";
    // On the 12-hour clock, hour 0 is shown as 12 am.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm"), QDateTime(QDate(2025, 1, 1), QTime(0, 30))), QStringLiteral("12 am"));
    EXPECT_EQ(DateToStr(QDate(2024, 12, 24)), QStringLiteral("24.12.2024"));
    EXPECT_EQ(TimeToStr(QTime(8, 0, 5)), QStringLiteral("8:00:05"));
}

// ShortDateFormat refers to itself through ddddd. Expansion must end: the expected text has only
// two bars, so the nesting stops instead of recursing without end.
TEST(FormatTest, SelfReferringFormatsEnd)
{
    TFormatSettings s = Czech();
    s.ShortDateFormat = QStringLiteral("ddddd|");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), QDateTime(QDate(2025, 2, 7), QTime(0, 0)), s), QStringLiteral("||"));
}

// SetLongFormatSettings fills fixed day-first settings (dd.mm.yyyy hh:nn:ss, point, no grouping)
// whatever QLocale's default and the program settings are. The guard installs month-first program
// settings, so the one-argument StrToDate reads "1/2/2024" as 2 January.
TEST(FormatTest, FixedLongSettingsReadDayFirstWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TFormatSettings american = Czech();
    american.ShortDateFormat = QStringLiteral("M/d/yyyy");
    american.DateSeparator = QLatin1Char('/');
    TFormatSettingsGuard guard(american);

    TFormatSettings fixed;
    SetLongFormatSettings(fixed);
    EXPECT_EQ(StrToDate(QStringLiteral("01.02.2024"), fixed), QDate(2024, 2, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/2/2024")), QDate(2024, 1, 2)) << "the program's own settings are month first";
    EXPECT_EQ(FormatDateTime(QString(), QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7)), fixed),
              QStringLiteral("01.02.2024 09:05:07"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, fixed), QStringLiteral("1234.50"))
        << "no grouping in the fixed settings";
    // Sets the default locale back so later tests do not run under the American one; failed
    // EXPECTs do not stop the test, so this line is still reached.
    QLocale::setDefault(QLocale::c());
}

TEST(FormatTest, FixedSettingsFields)
{
    TFormatSettings s;
    // the window follows the year (a new one may begin meanwhile)
    const auto windowOfTheYear = [yearBefore = QDate::currentDate().year()](int window) {
        // ExpandTwoDigitYear's first year is the current year minus the window, so a window of
        // year−1935 maps 35 to 1935, as in the table of the TwoDigitYearWindow test.
        return window == yearBefore - 1935 || window == QDate::currentDate().year() - 1935;
    };
    SetShortFormatSettings(s);
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(s.ShortTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(s.DecimalSeparator, QLatin1Char('.'));
    // The fixed short settings leave month names empty.
    EXPECT_TRUE(s.LongMonthNames[0].isEmpty());
    EXPECT_TRUE(windowOfTheYear(s.TwoDigitYearCenturyWindow)) << s.TwoDigitYearCenturyWindow;
    // An empty pattern gives date and time in the short settings' forms: two-digit year and no
    // seconds.
    EXPECT_EQ(FormatDateTime(QString(), QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7)), s), QStringLiteral("01.02.24 09:05"));
    SetLongFormatSettings(s);
    EXPECT_EQ(s.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    // The free TwoDigitYearWindow() follows the year in the same way.
    EXPECT_TRUE(windowOfTheYear(TwoDigitYearWindow())) << TwoDigitYearWindow();
}

// ExpandTwoDigitYear(year, window, currentYear) places the two digits in the 100 years that start
// at currentYear − window. Example: 2024 − 89 = 1935, so 35 becomes 1935 and 34, the range's last
// year, becomes 2034. Window 0 keeps the current century, so 5 in 1999 is 1905.
TEST(FormatTest, TwoDigitYearWindow)
{
    struct TCase
    {
        int year, window, currentYear, expected;
        const char* why;
    };
    const TCase cases[] = {
        {35, 89, 2024, 1935, "the window's first year"},
        {34, 89, 2024, 2034, "the window's last year"},
        {0, 89, 2024, 2000, "year 00"},
        {74, 50, 2024, 1974, "the default window of 50 begins at 1974"},
        {73, 50, 2024, 2073, "and ends at 2073"},
        {99, 0, 2024, 2099, "window 0: the current century"},
        {5, 0, 1999, 1905, "also before 2000"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.year, c.window, c.currentYear), c.expected) << c.why;

    TFormatSettings s;
    SetShortFormatSettings(s);
    // the window's first year, read with the window in the same year
    int firstYear = 0;
    // Repeats until the year does not change between reading it and checking the loop condition,
    // so firstYear and the reads below belong to one year.
    for (int year = 0; year != QDate::currentDate().year();) {
        year = QDate::currentDate().year();
        firstYear = year - TwoDigitYearWindow();
    }
    EXPECT_EQ(StrToDate(QStringLiteral("01.01.35"), s).year(), firstYear);
    EXPECT_EQ(StrToDate(QStringLiteral("01.01.34"), s).year(), firstYear + 99);
    // A four-digit year is taken as written, with no window.
    EXPECT_EQ(StrToDate(QStringLiteral("01.01.0034"), s).year(), 34) << "four digits are taken as written";
}

// Dates are read day first with the settings' separator. The year is optional and so is the point
// after the month. ThisYear marks rows that expect the current year.
TEST(FormatTest, StrToDateAndTime)
{
    const TFormatSettings cz = Czech();
    constexpr int ThisYear = 1; // stands for the year of the reading
    struct TCase
    {
        const char* text;
        QDate expected;
        const char* why;
    };
    const TCase cases[] = {
        {"7.2.2025", QDate(2025, 2, 7), "day first"},
        {" 07.02.2025 ", QDate(2025, 2, 7), "blanks around"},
        {"7.2.", QDate(ThisYear, 2, 7), "no year: this year"},
        {"7.2", QDate(ThisYear, 2, 7), "also without the last point"},
        {"29.2.2024", QDate(2024, 2, 29), "leap day"},
        {"29.2.2023", QDate(), "no such day"},
        {"1.13.2024", QDate(), "no such month"},
        {"7", QDate(), "one number is no date"},
        {"7.2.2025x", QDate(), "trailing junk"},
        {"7-2-2025", QDate(), "another separator"},
        {"7.2.20250", QDate(), "five-digit year"},
    };
    for (const TCase& c : cases) {
        QDate date;
        const int yearBefore = QDate::currentDate().year();
        EXPECT_EQ(TryStrToDate(QString::fromLatin1(c.text), date, cz), c.expected.isValid()) << c.why;
        if (c.expected.isValid() && c.expected.year() == ThisYear) {
            // a new year may begin meanwhile
            const int year = date.year() == yearBefore ? yearBefore : QDate::currentDate().year();
            EXPECT_EQ(date, QDate(year, c.expected.month(), c.expected.day())) << c.why;
        } else if (c.expected.isValid()) {
            EXPECT_EQ(date, c.expected) << c.why;
        }
    }
    // StrToDate throws EConvertError for a day that does not exist instead of returning an invalid
    // date.
    EXPECT_THROW(StrToDate(QStringLiteral("31.4.2024"), cz), EConvertError);

    // Times may be just an hour, seconds may carry a fraction after the decimal comma ("9,5" is 9
    // s 500 ms), and the settings' "odp." works like PM.
    EXPECT_EQ(StrToTime(QStringLiteral("14:05"), cz), QTime(14, 5));
    EXPECT_EQ(StrToTime(QStringLiteral("9"), cz), QTime(9, 0));
    EXPECT_EQ(StrToTime(QStringLiteral("14:05:09,5"), cz), QTime(14, 5, 9, 500)) << "milliseconds as a fraction";
    EXPECT_EQ(StrToTime(QStringLiteral("2:05 odp."), cz), QTime(14, 5));
    // 12 AM is midnight.
    EXPECT_EQ(StrToTime(QStringLiteral("12:00 AM"), cz), QTime(0, 0));
    QTime time;
    // Rejected: hour 24, hour 13 with PM, minute 60, and a separator with no digits after it.
    EXPECT_FALSE(TryStrToTime(QStringLiteral("24:00"), time, cz));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("13:00 PM"), time, cz));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("10:60"), time, cz));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("10:"), time, cz));
}

TEST(FormatTest, StrToDateTime)
{
    const TFormatSettings cz = Czech();
    EXPECT_EQ(StrToDateTime(QStringLiteral("7.2.2025 14:05:09"), cz), QDateTime(QDate(2025, 2, 7), QTime(14, 5, 9)));
    EXPECT_EQ(StrToDateTime(QStringLiteral("7.2.2025"), cz), QDateTime(QDate(2025, 2, 7), QTime(0, 0)));
    // A date alone gets midnight; a time alone goes on 30 December 1899, which is day number 0 in
    // the DayNumbers test.
    EXPECT_EQ(StrToDateTime(QStringLiteral("14:05"), cz), QDateTime(QDate(1899, 12, 30), QTime(14, 5)))
        << "a time alone lies on day 0";
    QDateTime value;
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("7.2.2025 14:05 x"), value, cz));
    // An empty text is no date-time.
    EXPECT_FALSE(TryStrToDateTime(QString(), value, cz));
}

TEST(FormatTest, DayNumbers)
{
    struct TCase
    {
        long double number;
        QDateTime value;
    };
    const TCase cases[] = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {45292, QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        {45330.25L, QDateTime(QDate(2024, 2, 8), QTime(6, 0))},
        {-1.25L, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {2958465.5L, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(NumberToDateTime(c.number), c.value) << double(c.number);
        // Both directions must match exactly, so DateTimeToNumber gives back the same number.
        EXPECT_EQ(DateTimeToNumber(c.value), c.number) << double(c.number);
    }
    // 0.9999999999 of a day is less than a millisecond before midnight, so the time rounds up to
    // day 2, 1 January 1900, instead of 23:59:59.999 on day 1.
    EXPECT_EQ(NumberToDateTime(1.9999999999L), QDateTime(QDate(1900, 1, 1), QTime(0, 0))) << "rounds to the next midnight";
}

} // namespace
