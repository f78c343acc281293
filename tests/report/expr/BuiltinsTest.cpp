/*
 * Checks the expression language's built-in functions, both through whole evaluations and through
 * the table that maps names to numbers and call templates. Most tests pass rows to
 * ExpectEvaluations on the shared TExprTest fixture. Each row holds an expression, the expected
 * error and position, number, text and kind, and a reason. A few tests call EvaluateExpression,
 * ExRound, FindBuiltin, GetBuiltinTemplate and EvaluateOperation directly. The text and date rows
 * expect Czech settings: a decimal comma, grouping with a no-break space, Czech day and month
 * names, and Windows-1250 character codes.
 */
#include "ExprFixture.h"

#include "report/expr/Builtins.h"

#include <cfloat>
#include <numbers>

namespace expr_test {
namespace {

using TBuiltinsTest = TExprTest;

// ROUND rounds a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. EXROUND keeps the
// whole part and moves only the fraction to a multiple of the step. For 12.34 with step 0.25, the
// fraction 0.34 goes up to 0.5, giving 12.5; with step -0.25 it goes down to 0.25, giving 12.25.
// For -12.34 with step 0.5, the fraction -0.34 rises to 0, giving -12.
TEST_F(TBuiltinsTest, NumbersAndRounding)
{
    ExpectEvaluations({
        {"INT(-2.7)", 0, 0, -2, "-2", 1, "toward zero"},
        {"INT(10^300)", 0, 0, 1e300, "1E300", 1, "a huge value is never cast to an integer"},
        {"ROUND(-2.5)", 0, 0, -2, "-2", 1, "a half goes to the even neighbour"},
        {"ROUND(0.5)", 0, 0, 0, "0", 1, "to even: 0"},
        {"ROUND(1.5)", 0, 0, 2, "2", 1, "to even: 2"},
        {"ROUND(2.5)", 0, 0, 2, "2", 1, "to even: 2"},
        {"ROUND(3.5)", 0, 0, 4, "4", 1, "to even: 4"},
        {"ROUND(2.51)", 0, 0, 3, "3", 1, "above a half goes up"},
        {"ROUND(10^300)", 0, 0, 1e300, "1E300", 1, "a huge value is its own integer"},
        {"SGN(0)", 0, 0, 0, "0", 1, "zero"},
        {"SGN(-3)", 0, 0, -1, "-1", 1, "negative"},
        {"ABS(-0)", 0, 0, 0, "0", 1, "no negative zero"},
        {"MAX(3,3)", 0, 0, 3, "3", 1, "equal arguments"},
        {"MIN('b','a')", 0, 0, 0, "0", 1, "the numbers of texts are compared"},
        {"MIN(2,-1)", 0, 0, -1, "-1", 1, "the smaller"},
        {"EXROUND(12.34,0.25)", 0, 0, 12.5, "12,5", 1, "the fraction up to a multiple of the step"},
        {"EXROUND(12.34,-0.25)", 0, 0, 12.25, "12,25", 1, "a negative step rounds down"},
        {"EXROUND(12.5,0.5)", 0, 0, 12.5, "12,5", 1, "a multiple stays"},
        {"EXROUND(-12.34,0.5)", 0, 0, -12, "-12", 1, "a negative fraction rounds up to 0"},
        {"EXROUND(12.3,0.1)", 0, 0, 12.3, "12,3", 1, "12.3 - 12 is a hair above 0.3 in binary"},
        {"EXROUND(2.2,0.1)", 0, 0, 2.2, "2,2", 1, "and 2.2 - 2 a hair above 0.2"},
        {"EXROUND(12.34,1E-99)", 0, 0, 12.34, "12,34", 1, "a tiny step is computed, not walked"},
        {"EXROUND(3E9,0.5)", 0, 0, 3e9, "3000000000", 1, "a whole part beyond 32 bits"},
        {"EXROUND(3000000000.3,0.25)", 0, 0, 3000000000.5, "3000000000,5", 1, "with a fraction"},
        {"EXROUND(7.1,0)", 0, 0, 7.1, "7,1", 1, "a step of 0 keeps the value"},
    });
    EXPECT_DOUBLE_EQ(ExRound(12.34, 1e-300), 12.34) << "steps of 1E-300 do not hang";
    // DBL_TRUE_MIN is the smallest positive double, far below the spacing of doubles near 12.34.
    // The value must come back bit for bit, so EXPECT_EQ is used rather than EXPECT_DOUBLE_EQ.
    EXPECT_EQ(ExRound(12.34, DBL_TRUE_MIN), 12.34) << "a step below the value's resolution";
}

// Results are compared within 1e-15 of exact values built from std::numbers::pi. The second loop
// expects ceDomain, the number 0 and the text "0" for each argument outside a function's domain,
// for an overflowing EXP and for a division by zero.
TEST_F(TBuiltinsTest, AnglesAndDomainErrors)
{
    constexpr double pi = std::numbers::pi;
    TCalcType value;
    int position = 0;
    const struct
    {
        const char* expression;
        double number;
    } results[] = {
        {"ASIN(1)", pi / 2}, {"ASIN(-1)", -pi / 2}, {"ASIN(0.5)", pi / 6},      {"ACOS(0)", pi / 2},
        {"ACOS(1)", 0},      {"ACOS(-1)", pi},      {"ACOS(0.5)", pi / 3},      {"ATAN(1)", pi / 4},
        {"ACOTG(1)", pi / 4}, {"TAN(0)", 0},        {"LOG(EXP(2))", 2},
    };
    for (const auto& r : results) {
        ASSERT_EQ(EvaluateExpression(QString::fromLatin1(r.expression), value, position), 0) << r.expression;
        EXPECT_NEAR(value.Number, r.number, 1e-15) << r.expression;
    }
    // TAN(0)/0 divides 0 by 0, which is NaN in plain floating point; the evaluator is expected to
    // report it as the domain error instead.
    for (const char* failing : {"ASIN(1.5)", "ACOS(-1.5)", "LOG(0)", "LOG(-1)", "COTG(0)", "EXP(1000)", "TAN(0)/0"}) {
        EXPECT_EQ(EvaluateExpression(QString::fromLatin1(failing), value, position), ceDomain) << failing;
        EXPECT_EQ(value.Number, 0) << failing;
        EXPECT_EQ(value.Text, QStringLiteral("0")) << failing << ": no INF or NAN in a text";
    }
}

// Counts below 0, counts past the text's length and counts of 10^300 must all land inside the
// text. SUBSTR treats a start below 1 as 1.
TEST_F(TBuiltinsTest, Texts)
{
    // CHR rounds its code to even first, so 64.5 becomes 64, the '@'. Codes 0, 256 and 10^300 give
    // an empty text while the number keeps the argument.
    ExpectEvaluations({
        {"LEFT('abc',5)", 0, 0, 0, "abc", 2, "a count past the end stops at the end"},
        {"LEFT('abc',0)", 0, 0, 0, "", 2, "a count of 0"},
        {"LEFT('abc',-1)", 0, 0, 0, "", 2, "a negative count"},
        {"LEFT('abc',10^300)", 0, 0, 0, "abc", 2, "a huge count is clamped, not cast"},
        {"RIGHT('abc',2)", 0, 0, 0, "bc", 2, "the last two"},
        {"RIGHT('abc',5)", 0, 0, 0, "abc", 2, "more than the text: the whole text"},
        {"RIGHT('abc',0-10^300)", 0, 0, 0, "", 2, "a huge negative count"},
        {"SUBSTR('abc',2,10)", 0, 0, 0, "bc", 2, "from position 2"},
        {"SUBSTR('abcdef',0,3)", 0, 0, 0, "abc", 2, "a start below 1 counts as 1"},
        {"SUBSTR('abc',4,1)", 0, 0, 0, "", 2, "a start past the end"},
        {"UPPER('příliš žluťoučký')", 0, 0, 0, "PŘÍLIŠ ŽLUŤOUČKÝ", 2, "Czech capitals"},
        {"LOWER('ĎÁBLSKÉ ÓDY')", 0, 0, 0, "ďáblské ódy", 2, "Czech small letters"},
        {"UPPER(12)", 0, 0, 12, "12", 2, "keeps the number"},
        {"LTRIM('  12,5')", 0, 0, 12.5, "12,5", 2, "the number of the trimmed text, either separator"},
        {"RTRIM('ab  ')", 0, 0, 0, "ab", 2, "trailing blanks"},
        {"ALLTRIM('  7.5  ')", 0, 0, 7.5, "7.5", 2, "both ends"},
        {"POS('xa','aax')", 0, 0, 3, "", 1, "only the first character is sought"},
        {"POS('','abc')", 0, 0, 0, "", 1, "an empty text is never found"},
        {"POS('q','abc')", 0, 0, 0, "", 1, "not there"},
        {"LENGTH('abc')", 0, 0, 3, "", 1, "the length, with an empty text"},
        {"CHR(65)", 0, 0, 65, "A", 2, "a character code"},
        {"CHR(0)", 0, 0, 0, "", 2, "code 0 is no character"},
        {"CHR(256)", 0, 0, 256, "", 2, "nor is 256"},
        {"CHR(64.5)", 0, 0, 64, "@", 2, "the code is rounded to even"},
        {"CHR(138)", 0, 0, 138, "Š", 2, "codes are Windows-1250"},
        {"CHR(10^300)", 0, 0, 1e300, "", 2, "a huge code is no character"},
        {"ORD('č')", 0, 0, 232, "232", 1, "č is 232 in Windows-1250"},
        {"ORD('Abc')", 0, 0, 65, "65", 1, "the first character"},
        {"ORD('')", 0, 0, 0, "0", 1, "an empty text"},
        {"STRTONUM('+5')", 0, 0, 0, "+5", 1, "the loose conversion refuses a plus"},
        {"STRTONUM('3,25')", 0, 0, 3.25, "3,25", 1, "the Czech comma"},
        {"NUMTOSTR(1.5)", 0, 0, 1.5, "1,5", 2, "a number as Czech text"},
        {"FORMAT(1234.5,'0.00')", 0, 0, 1234.5, "1234,50", 2, "Czech decimal comma"},
        {"FORMAT(-1234567.891,'#,##0.00')", 0, 0, -1234567.891, "-1\u00a0234\u00a0567,89", 2,
         "grouped with the no-break space"},
        {"FORMAT(0,'0.0;-0.0;nula')", 0, 0, 0, "nula", 2, "the zero section"},
        {"FORMAT(2.5,'')", 0, 0, 2.5, "2,5", 2, "an empty mask gives the general form"},
    });
}

// A date is a count of days since 30.12.1899, with the time of day as the fraction. 31.12.2010 is
// day 40543, and 0.75 of a day is 18:00. 3723/86400 of a day is 3723 seconds, which is 1:02:03, so
// MINUTE gives 2 and SECOND gives 3.
TEST_F(TBuiltinsTest, DatesUnderCzechSettings)
{
    ExpectEvaluations({
        {"STRTODA('31.12.2010')", 0, 0, 40543, "31.12.2010", 1, "days since 30.12.1899"},
        {"STRTODA('x')", 0, 0, 0, "x", 1, "no date gives 0 without an error"},
        {"STRTODA('31.2.2010')", 0, 0, 0, "31.2.2010", 1, "an impossible day"},
        {"STRTODT('31.12.2010 18:00')", 0, 0, 40543.75, "31.12.2010 18:00", 1, "a date and a time"},
        {"STRTODT('x')", 0, 0, 0, "x", 1, "no date and time"},
        {"FORMATDT(40543.75,'dd.mm.yyyy hh:nn')", 0, 0, 40543.75, "31.12.2010 18:00", 2, "digits"},
        {"FORMATDT(40543,'dddd d. mmmm yyyy')", 0, 0, 40543, "pátek 31. prosinec 2010", 2, "Czech names"},
        {"FORMATDT(40543,'ddd d/m')", 0, 0, 40543, "pá 31.12", 2, "/ is the Czech date separator"},
        {"YEAR(40543.75)", 0, 0, 2010, "2010", 1, "year"},
        {"MONTH(40543.75)", 0, 0, 12, "12", 1, "month"},
        {"DAY(40543.75)", 0, 0, 31, "31", 1, "day"},
        {"HOUR(40543.75)", 0, 0, 18, "18", 1, "hour"},
        {"MINUTE(40543 + 3723/86400)", 0, 0, 2, "2", 1, "minute of 1:02:03"},
        {"SECOND(40543 + 3723/86400)", 0, 0, 3, "3", 1, "second of 1:02:03"},
        {"YEAR(10^300)", 6, 11, 0, "0", 1, "no date: a domain error, never a cast"},
        {"FORMATDT(10^300,'yyyy')", 6, 22, 0, "", 2, "the same for a formatted date"},
    });
    // a missing year is this year (a new year may begin meanwhile)
    const int yearBefore = QDate::currentDate().year();
    TCalcType value;
    int position = 0;
    ASSERT_EQ(EvaluateExpression(QStringLiteral("STRTODA('1.2.')"), value, position), 0);
    // The evaluation may cross the turn of a year. So the expected year is the one read before
    // when the result matches it, and otherwise the one read afterwards.
    const int year = value.Number == double(base::DateTimeToNumber(QDateTime(QDate(yearBefore, 2, 1), QTime(0, 0))))
                         ? yearBefore
                         : QDate::currentDate().year();
    EXPECT_EQ(value.Number, double(base::DateTimeToNumber(QDateTime(QDate(year, 2, 1), QTime(0, 0)))));
}

// FindBuiltin matches capital names only and returns 0 for anything else; NOT is an operator, not
// a function. Each template puts one comma per extra argument between the parentheses, so MAX with
// two arguments is MAX(,).
TEST(BuiltinTableTest, NamesArgumentsAndTemplates)
{
    EXPECT_EQ(FindBuiltin(QStringLiteral("ABS")), 1);
    EXPECT_EQ(FindBuiltin(QStringLiteral("STRTODT")), 43);
    EXPECT_EQ(FindBuiltin(QStringLiteral("abs")), 0) << "names come in capitals";
    EXPECT_EQ(FindBuiltin(QStringLiteral("NOT")), 0);
    EXPECT_EQ(GetBuiltinTemplate(4), QStringLiteral("MAX(,)"));
    EXPECT_EQ(GetBuiltinTemplate(6), QStringLiteral("IIF(,,)"));
    EXPECT_EQ(GetBuiltinTemplate(1), QStringLiteral("ABS()"));
    EXPECT_EQ(GetBuiltinTemplate(44), QString());
    EXPECT_EQ(GetBuiltinTemplate(0), QString());
    for (int n = 1; n <= kBuiltinCount; ++n) {
        EXPECT_EQ(FindBuiltin(BuiltinName(n)), n) << "each name is found as itself";
        EXPECT_LE(GetBuiltinTemplate(n).size(), 12);
    }
}

// Result held 99 and operand a held 3 before the call. An operation code EvaluateOperation does
// not know must still leave result cleared and set no error.
TEST(EvaluateOperationTest, UnknownCodesGiveTheClearedResult)
{
    TCalcType left, a, b, c, result;
    a.Number = 3;
    result.Number = 99;
    quint16 error = 0;
    EvaluateOperation(200, left, a, b, c, result, error);
    EXPECT_EQ(result.Number, 0);
    EXPECT_EQ(result.Kind, ckNone);
    EXPECT_EQ(error, 0);
}

} // namespace
} // namespace expr_test
