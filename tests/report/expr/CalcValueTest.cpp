/*
 * Tests how calculator values convert text to numbers and numbers to text, under Czech format
 * settings and once with a point as the separator. StrToFloatLoose takes an optional leading
 * minus, digits, a single separator (comma or point) and an exponent of up to two digits. It drops
 * leading blanks and returns 0 for any other form, as well as for a value beyond the double range.
 */
#include "base/RaFormat.h"
#include "report/expr/CalcValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace report;

struct TLooseCase
{
    const char* text;
    double expected;
    const char* why;
};

TEST(StrToFloatLooseTest, CzechSettings)
{
    const base::TFormatSettingsGuard czech(base::CzechFormatSettings());
    // The last case is over 300 nines, larger than any double, so an overflow has to come back as
    // 0.
    const TLooseCase cases[] = {
        {"12,5", 12.5, "the Czech decimal comma"},
        {"12.5", 12.5, "a point is taken for the comma"},
        {"  7", 7, "leading blanks are dropped"},
        {"-3,5", -3.5, "a leading minus"},
        {"1E2", 100, "an exponent"},
        {"1e-2", 0.01, "a negative exponent of small e"},
        {"5.", 5, "a separator without decimals"},
        {"007", 7, "leading zeros"},
        {"1E100", 0, "more than two places after the exponent"},
        {"+5", 0, "a plus is not allowed"},
        {"12,5 ", 0, "nor a trailing blank"},
        {"1.234,5", 0, "a second separator"},
        {"1 234", 0, "no thousands grouping"},
        {"1E2E3", 0, "a second exponent"},
        {"1-2", 0, "a minus inside"},
        {"1E", 0, "an exponent without digits fails the conversion"},
        {",5", 0, "the first character must be a digit or a minus"},
        {"-", 0, "only a minus"},
        {",", 0, "only the separator"},
        {"abc", 0, "no number"},
        {"", 0, "empty"},
        {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999",
         0, "beyond the range of 64-bit floats"},
    };
    for (const TLooseCase& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatLoose(QString::fromUtf8(c.text)), c.expected) << c.text << ": " << c.why;
}

TEST(StrToFloatLooseTest, PointSettingsTakeACommaForThePoint)
{
    base::TFormatSettings settings = base::CzechFormatSettings();
    settings.DecimalSeparator = QLatin1Char('.');
    const base::TFormatSettingsGuard point(settings);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("12.5")), 12.5);
    // Either separator alone is accepted, but 1,2.5 holds two and fails.
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1,2.5")), 0);
}

TEST(CalcValueTest, LeadingNumberAndNumberText)
{
    const base::TFormatSettingsGuard czech(base::CzechFormatSettings());
    // LeadingNumber reads the number at the start and ignores what follows, so "1e" gives 1
    // because the e has no digits. NumberText writes 15 significant digits with the comma, uses E
    // notation for 1e20, and writes NaN as "0".
    EXPECT_EQ(LeadingNumber(QStringLiteral("12.5abc")), 12.5);
    EXPECT_EQ(LeadingNumber(QStringLiteral(" -3e2x")), -300);
    EXPECT_EQ(LeadingNumber(QStringLiteral("1e")), 1);
    EXPECT_EQ(LeadingNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(LeadingNumber(QStringLiteral("1e999")), 0) << "an overflow is no number";
    EXPECT_EQ(NumberText(1.0 / 3), QStringLiteral("0,333333333333333"));
    EXPECT_EQ(NumberText(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
}

} // namespace
