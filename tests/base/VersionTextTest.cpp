/*
 * Checks the conversion between version numbers and short version texts, in which a trailing
 * letter a to z adds 0 to 25 thousandths to the digits before it, so "2011r" is 2011.017 and
 * "5.41h" is 5.417. Parsing gives the default for text it cannot read, such as "xyz" or "1.2.3".
 * Formatting writes the letter form, or the default or an empty string when no letter fits. The
 * round-trip test ties both directions together.
 */
#include "base/RaVersionText.h"

#include <gtest/gtest.h>

namespace {

using namespace base;

TEST(VersionTextTest, ParseVersionText)
{
    struct TCase
    {
        const char* text;
        long double defaultValue;
        long double expected;
    };
    // Spaces inside the digits are dropped ("20 11b" is 2011.001), a comma serves as the point,
    // and extra decimals round to three, so 2011.01799999 gives 2011.018. "2100a" yields 2100 with
    // a zero default but the default 2011 otherwise.
    const TCase cases[] = {
        {"2011r", 0, 2011.017L},       {"2011", 0, 2011},         {"2011,5", 0, 2011.5L},
        {"  2011R ", 0, 2011.017L},    {"5.41h", 0, 5.417L},      {"2011.017", 0, 2011.017L},
        {"", 0, 0},                    {"", 2000.5L, 2000.5L},    {"xyz", 0, 0},
        {"xyz", 2011, 2011},           {"r", 2011, 2011},         {"2100a", 2011, 2011},
        {"2100a", 0, 2100},            {"2099z", 0, 2099.025L}, {"1.2.3", 2011, 2011},   {"2099a", 2011, 2099},
        {"20 11b", 0, 2011.001L},      {"2011.0172", 0, 2011.017L}, {"2011.01799999", 0, 2011.018L},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseVersionText(QString::fromLatin1(c.text), 3, c.defaultValue), c.expected) << c.text;
}

TEST(VersionTextTest, FormatVersionText)
{
    struct TCase
    {
        const char* text;
        long double defaultValue;
        const char* expected;
    };
    const TCase cases[] = {
        {"2011r", 0, "2011r"},          {"2011", 0, "2011a"},      {"2011.017", 0, "2011r"},
        {"5.417", 0, "5.41h"},          {"5.41h", 0, "5.41h"},     {"", 2011.017L, "2011r"},
        {"", 0, "0.00"},                {"2099z", 0, "2099z"},     {"2011.025", 0, "2011z"},
        // No letter can stand for these fractions: the default, or nothing.
        {"2011.5", 0, ""},              {"2011,5", 2011.017L, "2011r"}, {"2011.03", 0, ""},
        {"2011.5", 2012.5L, ""},        {"0.005", 0, ""},          {"12345", 0, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatVersionText(QString::fromLatin1(c.text), 3, c.defaultValue), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(VersionTextTest, EveryWritableVersionReadsBack)
{
    // The exact long double comparison needs the parser to build the value as (year*1000 +
    // letter)/1000, e.g. "2011r" as 2011017/1000.
    for (int year = 10; year <= 2099; ++year) {
        for (int letter = 0; letter < 26; ++letter) {
            const QString text = QString::number(year) + QLatin1Char(char('a' + letter));
            ASSERT_EQ(FormatVersionText(text, 3, 0), text);
            ASSERT_EQ(ParseVersionText(text, 3, 0), (year * 1000 + letter) / 1000.0L) << qPrintable(text);
        }
    }
    // Each value from 0.010 to 9.999, typed with three decimals, must format to five characters
    // and read back exactly: 5417 gives "5.417", then "5.41h", then 5.417.
    for (int thousandths = 10; thousandths < 10000; ++thousandths) {
        const long double v = thousandths / 1000.0L;
        const QString typed = QString::number(thousandths / 1000) + QLatin1Char('.') +
                              QString::number(thousandths % 1000).rightJustified(3, QLatin1Char('0'));
        const QString text = FormatVersionText(typed, 3, 0);
        ASSERT_EQ(text.size(), 5) << qPrintable(typed);
        ASSERT_EQ(ParseVersionText(text, 3, 0), v) << qPrintable(text);
    }
}

TEST(VersionTextTest, RoundDecimals)
{
    EXPECT_EQ(Pow10(0), 1.0L);
    EXPECT_EQ(Pow10(3), 1000.0L);
    struct TCase
    {
        quint8 n;
        long double x, expected;
    };
    const TCase cases[] = {
        {0, 2.5L, 3},          {1, 2.45L, 2.5L},         {2, 2.345L, 2.35L},
        {3, 2.0005L, 2.001L},  {4, 2.00005L, 2.0001L},   {5, 2.000005L, 2.00001L},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RoundDecimals(c.n, c.x), c.expected) << int(c.n);
}

TEST(VersionTextTest, VersionNumbers)
{
    // The number forms follow the text rules: 2500 falls back to the default 2011, and 2011.5 has
    // no letter, so it formats to the default when one is given and to an empty string otherwise.
    EXPECT_EQ(ParseVersionNumber(3, 0, 2011.017L), 2011.017L);
    EXPECT_EQ(ParseVersionNumber(3, 2011, 2500), 2011);
    EXPECT_EQ(FormatVersionNumber(3, 0, 2011.017L), QStringLiteral("2011r"));
    EXPECT_EQ(FormatVersionNumber(3, 0, 2011), QStringLiteral("2011a"));
    EXPECT_EQ(FormatVersionNumber(3, 0, 2011.5L), QString());
    EXPECT_EQ(FormatVersionNumber(3, 2011.017L, 2011.5L), QStringLiteral("2011r"));
}

} // namespace
