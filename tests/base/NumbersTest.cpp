/*
 * Tests numeric text and rounding helpers. TextToFloatDef accepts only a complete number, with
 * leading spaces, a sign, a decimal point and an exponent, and otherwise returns the default. Long
 * mantissas keep their precision. RoundHalf, RoundUp and RoundDown round to whole numbers, and
 * RoundByCode applies a one-character rounding code to a value with given decimals.
 * InsertThousands places separators by kind, with kind 'A' gated by the ThousandsForKindA switch.
 */
#include "base/RaNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace base;

// No valid text in the table converts to this value, so any rejected text shows up as exactly this
// value.
constexpr long double kNone = -999.0L;

TEST(NumbersTest, TextToFloatConvertsOnlyWholeTexts)
{
    struct TCase
    {
        const char* text;
        long double value;
    };
    // Leading spaces are accepted but trailing spaces, tabs, inner spaces and a decimal comma are
    // not. An overflowing exponent such as 1e99999 also yields the default.
    const TCase cases[] = {
        {"12.5", 12.5L},      {"  -3", -3.0L},     {"+4", 4.0L},        {"1E3", 1000.0L},
        {"1.5e-2", 0.015L},   {"5.", 5.0L},        {".5", 0.5L},        {"0.000123", 0.000123L},
        {"0.1", 0.1L},        {"12.345", 12.345L}, {"007", 7.0L},       {"", kNone},
        {" ", kNone},         {"1,5", kNone},      {"12 ", kNone},      {"1e", kNone},
        {"abc", kNone},       {"1.2.3", kNone},    {"-", kNone},        {".", kNone},
        {"1e99999", kNone},   {"- 1", kNone},      {"\t1", kNone},      {"1 000", kNone},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TextToFloatDef(QString::fromLatin1(c.text), kNone), c.value) << c.text;
    // Without a default, a rejected text gives 0.
    EXPECT_EQ(TextToFloat(QStringLiteral("x")), 0.0L);
}

TEST(NumbersTest, TextToFloatKeepsLongMantissas)
{
    const long double big = TextToFloat(QStringLiteral("123456789012345678901234"));
    // A 24-digit integer must come back with a relative error below 1e-18.
    EXPECT_LT(std::fabs(big / 1.23456789012345678901234e23L - 1.0L), 1e-18L);
    EXPECT_EQ(TextToFloat(QStringLiteral("0.") + QString(30, QLatin1Char('0')) + QStringLiteral("1")), 1e-31L);
}

TEST(NumbersTest, IntegerRounding)
{
    struct TCase
    {
        long double x, half, up, down;
    };
    // RoundHalf rounds halves away from zero, RoundUp rounds toward +infinity and RoundDown toward
    // -infinity. Values within a tiny distance of a half or a whole number count as that number:
    // 2.499995 rounds half to 3, and 4.999999 rounds down to 5.
    const TCase cases[] = {
        {2.5L, 3, 3, 2},         {-2.5L, -3, -2, -3},     {2.499995L, 3, 3, 2},     {2.4999L, 2, 3, 2},
        {-2.499995L, -3, -2, -3}, {0, 0, 0, 0},            {2.3L, 2, 3, 2},          {-2.3L, -2, -2, -3},
        {5, 5, 5, 5},            {5.000001L, 5, 5, 5},    {4.999999L, 5, 5, 5},     {-4.999999L, -5, -5, -5},
        {-5.000001L, -5, -5, -5},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RoundHalf(c.x), c.half) << double(c.x);
        EXPECT_EQ(RoundUp(c.x), c.up) << double(c.x);
        EXPECT_EQ(RoundDown(c.x), c.down) << double(c.x);
    }
}

TEST(NumbersTest, RoundingCodes)
{
    struct TCase
    {
        char code;
        int decimals;
        long double x, expected;
    };
    // The value is first rounded to its decimals: for 'P', 12.301 becomes 12.30, then 12.3.
    // Meanwhile 12.31 rounds up to 12.4, and -12.31 to -12.3.
    const TCase cases[] = {
        {'2', 2, 12.345L, 12.35L}, {'B', 2, 12.345L, 10},        {'P', 2, 12.31L, 12.4L},
        {'6', 2, 12.31L, 12.3L},   {'P', 2, 12.301L, 12.3L},     {'S', 0, 12.4L, 12},
        {'2', 2, -12.345L, -12.35L}, {'6', 2, -12.31L, -12.4L},  {'P', 2, -12.31L, -12.3L},
        // Every code on one value with four decimals of its own.
        {'1', 4, 1234.5678L, 1234.6L}, {'2', 4, 1234.5678L, 1234.57L}, {'3', 4, 1234.5678L, 1234.6L},
        {'5', 4, 1234.5678L, 1234.5L}, {'A', 4, 1234.5678L, 1235},     {'B', 4, 1234.5678L, 1235},
        {'C', 4, 1234.5678L, 1230},    {'D', 4, 1234.5678L, 1250},     {'E', 4, 1234.5678L, 1200},
        {'F', 4, 1234.5678L, 1000},    {'G', 4, 1234.5678L, 1000},     {'H', 4, 1234.5678L, 1234.5678L},
        {'I', 4, 1234.5678L, 1234.568L}, {'6', 4, 1234.5678L, 1234.5L}, {'P', 4, 1234.5678L, 1234.6L},
        {'7', 4, 1234.5678L, 1234.56L}, {'Q', 4, 1234.5678L, 1234.57L}, {'8', 4, 1234.5678L, 1234.5L},
        {'R', 4, 1234.5678L, 1235},    {'9', 4, 1234.5678L, 1234},     {'S', 4, 1234.5678L, 1235},
        {'J', 4, 1234.5678L, 1230},    {'T', 4, 1234.5678L, 1235},     {'K', 4, 1234.5678L, 1230},
        {'U', 4, 1234.5678L, 1240},    {'L', 4, 1234.5678L, 1234.567L}, {'V', 4, 1234.5678L, 1234.568L},
        {'M', 4, 1234.5678L, 1234.5678L}, {'W', 4, 1234.5678L, 1234.5678L}, {'N', 4, 1234.5678L, 1200},
        {'X', 4, 1234.5678L, 1300},    {'Z', 4, 1234.5678L, 1234.6L},  {'a', 4, 1234.5678L, 1234.6L},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RoundByCode(QLatin1Char(c.code), c.decimals, c.x), c.expected)
            << c.code << " " << double(c.x);
}

// A value with cents of its own stays as it is when rounded down or up to
// cents, although x * 100 lies a hair below or above the whole number.
TEST(NumbersTest, RoundingDownOrUpKeepsExactCents)
{
    for (int cents = -100000; cents <= 100000; ++cents) {
        const long double x = cents / 100.0L;
        // ASSERT stops at the first failing cent, so a fault gives one message instead of up to
        // 200,001.
        ASSERT_EQ(RoundByCode(QLatin1Char('7'), 2, x), x) << cents;
        ASSERT_EQ(RoundByCode(QLatin1Char('Q'), 2, x), x) << cents;
    }
}

TEST(NumbersTest, InsertThousands)
{
    struct TCase
    {
        const char* text;
        char kind;
        char separator;
        const char* expected;
    };
    // With kind '@' and a separator other than ',', the decimal point becomes ','. Each separator
    // uses up one leading space, so "   1234" keeps its width as "  1.234". Kind 'N' inserts
    // nothing.
    const TCase cases[] = {
        {"1234567.89", '@', ' ', "1 234 567,89"}, {"1234567.89", '@', ',', "1,234,567.89"},
        {"  -1234", '@', ' ', " -1 234"},         {"   1234", '@', '.', "  1.234"},
        {"123", '@', '.', "123"},                 {"1234", '@', '.', "1.234"},
        {"-123456", '@', ' ', "-123 456"},        {"1234.5", '@', '.', "1.234,5"},
        {"12345", '@', ' ', "12 345"},            {"1234", 'N', '.', "1234"},
        {"1234", 'A', '.', "1.234"},              {"", '@', '.', ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(InsertThousands(QString::fromLatin1(c.text), QLatin1Char(c.kind), QLatin1Char(c.separator)),
                  QString::fromLatin1(c.expected))
            << c.text << " " << c.kind << " '" << c.separator << "'";
}

TEST(NumbersTest, KindAFollowsItsSwitch)
{
    EXPECT_TRUE(ThousandsForKindA);
    {
        // The guard turns kind 'A' off only for its scope. The switch is on again afterwards.
        TThousandsForKindAGuard exporting(false);
        EXPECT_EQ(InsertThousands(QStringLiteral("1234"), QLatin1Char('A'), QLatin1Char('.')), QStringLiteral("1234"));
    }
    EXPECT_TRUE(ThousandsForKindA);
    // With the default kind and separator, "1234567" stays without separators.
    EXPECT_EQ(InsertThousands(QStringLiteral("1234567"), ThousandsKind, ThousandsSeparator), QStringLiteral("1234567"))
        << "the engine's counters are shown without separators";
}

} // namespace
