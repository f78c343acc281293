/*
 * Drives EvaluateExpression and its wrappers through operators, priorities, references, IN lists,
 * nesting limits and error reporting, using the fixture's host. Each value carries a number and a
 * text side by side. Arithmetic gives the number's text, + joins the operands' texts, and a
 * constant keeps its written text. On an error the position marks where reading stopped, and the
 * value read so far stays. EvaluateToText and EvaluateCondition hide errors behind an empty text
 * or false.
 */
#include "ExprFixture.h"

namespace expr_test {
namespace {

using TEvaluatorTest = TExprTest;

// Three worked cases. 1+2*3 gives the number 7 but the text 16, from joining "1" and "6". 2^3^2 is
// (2^3)^2 = 64. In 1 = 1 AND 2 = 2, 1 AND 2 is read first, then 1 is compared with that, then the
// result with 2, giving 0.
TEST_F(TEvaluatorTest, OperatorsPrioritiesAndErrors)
{
    // 1/0 + 1 reports position 4, the + after the failed division, and 1+ keeps the 1 read before
    // the error.
    ExpectEvaluations({
        {"1+2*3", 0, 0, 7, "16", 1, "* binds more tightly; + joins the texts of its operands"},
        {"(1+2)*3", 0, 0, 9, "9", 1, "parentheses first; * gives the number as text"},
        {"2^3^2", 0, 0, 64, "64", 1, "equal priorities group from the left"},
        {"8-3-2", 0, 0, 3, "3", 1, "subtraction from the left"},
        {"-2^2", 6, 3, 0, "0", 1, "the sign binds more tightly than ^, and -2 is no base"},
        {"NOT 1 = 0", 0, 0, 1, "1", 1, "NOT 1 is compared with 0"},
        {"1 AND NOT 0", 0, 0, 1, "1", 1, "NOT may follow an operator"},
        {"1 + NOT 0", 0, 0, 2, "11", 1, "NOT after + is one operand"},
        {"NOT NOT 1", 0, 0, 1, "1", 1, "a NOT on a NOT waits for its operand"},
        {"-NOT 0", 0, 0, -1, "-1", 1, "a NOT under a sign too"},
        {"1 AND NOT NOT 1", 0, 0, 1, "1", 1, "and after an operator"},
        {"ABS -5", 0, 0, 5, "5", 1, "a function name is not applied to a missing operand"},
        {"1 = 1 AND 2 = 2", 0, 0, 0, "0", 1, "AND binds more tightly than =: (1 = (1 AND 2)) = 2"},
        {"'abc' + 'def'", 0, 0, 0, "abcdef", 2, "two texts join into a text"},
        {"'abc' + 1", 0, 0, 1, "abc1", 1, "only one text: a number, the texts still joined"},
        {"'10' < '9'", 0, 0, 0, "0", 1, "< compares the numbers of texts"},
        {"'10' = '10.0'", 0, 0, 0, "0", 1, "= compares two texts as texts"},
        {"'b' <> 'B'", 0, 0, 1, "1", 1, "case counts"},
        {"3 >= 3", 0, 0, 1, "1", 1, "two-character operator"},
        {"1.5*1", 0, 0, 1.5, "1,5", 1, "a computed number has the Czech decimal comma"},
        {"1.50", 0, 0, 1.5, "1.50", 1, "a constant keeps its written text"},
        {"1 2", 0, 0, 2, "2", 1, "a constant after an operand replaces it"},
        {"-5", 0, 0, -5, "-5", 1, "a sign at the start"},
        {"2*(-3)", 0, 0, -6, "-6", 1, "a sign after ("},
        {"2*-3", 2, 2, 2, "2", 1, "no sign after an operator"},
        {"abs(-5)", 0, 0, 5, "5", 1, "names are case-insensitive"},
        {"ABS 5", 0, 0, 5, "5", 1, "without parentheses the next operand is the argument"},
        {"MAX(MAX(1,2),3)", 0, 0, 3, "3", 1, "nested calls keep their own commas"},
        {"IIF(1,'a',2)", 0, 0, 0, "a", 1, "one branch a text: kind number, the chosen text"},
        {"IIF(0,'a','b')", 0, 0, 0, "b", 2, "both branches texts: a text"},
        {"", 0, 0, 0, "", 0, "an empty text is a cleared value"},
        {"#1 #2", 2, 3, 10, "10", 1, "a reference where no operand may stand"},
        {"MAX(1)", 10, 5, 0, "", 0, "too few arguments, found at the closing parenthesis"},
        {"MAX(1,2,3)", 11, 7, 0, "", 0, "too many arguments, found at the second comma"},
        {"(1,2)", 11, 2, 0, "", 0, "a plain parenthesis takes no comma"},
        {"1,2", 11, 1, 1, "1", 1, "a comma outside parentheses"},
        {"()", 2, 1, 0, "", 0, "an empty pair of parentheses"},
        {"ABS()", 2, 4, 0, "", 0, "a function with an empty pair"},
        {"1+", 2, 1, 1, "1", 1, "an expression ending in an operator"},
        {"(1", 5, 2, 0, "", 0, "a missing ) is reported at the text's end"},
        {"1)", 4, 1, 1, "1", 1, ") without ("},
        {"'abc", 12, 0, 0, "", 0, "a text without its closing apostrophe"},
        {"[1,2", 13, 0, 0, "", 0, "a list without ]"},
        {"1E123", 7, 0, 0, "", 0, "more than two exponent digits"},
        {"1E", 7, 0, 0, "", 0, "an exponent without digits"},
        {"2.5E+", 7, 0, 0, "", 0, "a signed exponent without digits"},
        {"12A3", 7, 0, 0, "", 0, "a number followed by a letter"},
        {"1E99", 0, 0, 1e99, "1E99", 1, "two exponent digits are allowed"},
        {"x", 1, 0, 0, "", 0, "an unknown name"},
        {"1\t+1", 2, 1, 1, "1", 1, "a tab is outside the language"},
        {"1;2", 2, 1, 1, "1", 1, "so is a semicolon"},
        {"#0", 1, 0, 0, "", 0, "there is no field 0"},
        {"&$", 1, 0, 0, "", 0, "a prefix followed by $ names nothing"},
        {"#", 1, 0, 0, "", 0, "a prefix alone"},
        {"10^400", 6, 3, 0, "0", 1, "an overflow is a domain error with the number 0"},
        {"EXP(1000)", 6, 8, 0, "0", 1, "an overflow in a function too"},
        {"1/0", 6, 2, 0, "0", 1, "a division by zero"},
        {"1/0 + 1", 6, 4, 0, "0", 1, "the error stops the reading at the next operator"},
    });
}

// Field 1 is 10 here, so #1 + 1 has the number 11 and the text 101. Parameter 1 converts loosely
// to 12.5, giving 25. & and % take numbers only, so a name after them is unknown.
TEST_F(TEvaluatorTest, ReferencesAndLists)
{
    // IN compares whole items by text, so 0 IN [0] matches but 2 IN [12,22] does not.
    ExpectEvaluations({
        {"#1 + 1", 0, 0, 11, "101", 1, "a field by number"},
        {"#Jmeno", 0, 0, 0, "A", 2, "a field by name"},
        {"#jmeno + 'B'", 0, 0, 0, "AB", 2, "the host compares field names without case"},
        {"#Nic", 1, 0, 0, "", 0, "a field the host does not know"},
        {"&1 * 2", 0, 0, 25, "25", 1, "a parameter's number is its loose conversion"},
        {"&Jmeno", 1, 0, 0, "", 0, "a parameter has no name"},
        {"@Total", 0, 0, 7, "7", 1, "a user function by name"},
        {"%Datum", 1, 0, 0, "", 0, "a variable has no name"},
        {"%1", 0, 0, 40543, "31.12.2010", 1, "a variable by number"},
        {"#1234", 0, 0, 4, "4", 1, "three digits make the reference, the fourth is a number"},
        {"3 IN [1,2,3]", 0, 0, 1, "1", 1, "a number in the list"},
        {"0 IN [0]", 0, 0, 1, "1", 1, "the texts 0 and 0 are equal"},
        {"'x' IN []", 0, 0, 0, "0", 1, "an empty list matches nothing"},
        {"#2 IN ['A','B']", 0, 0, 1, "1", 1, "texts in the list"},
        {"#2 IN [C,A]", 0, 0, 1, "1", 1, "a bare word is its own text"},
        {"@1 IN [#1,7]", 0, 0, 1, "1", 1, "references in the list ask the host"},
        {"5 IN [1, 5]", 0, 0, 1, "1", 1, "a blank after a comma is skipped"},
        {"2 IN [12,22]", 0, 0, 0, "0", 1, "whole items only"},
    });
}

// 38 parentheses evaluate, and 39 are refused with ceTooDeep at position 39. With 60, the test
// checks that deeper text is refused as well.
TEST_F(TEvaluatorTest, NestingDepth)
{
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("5") + QString(depth, QLatin1Char(')'));
    };
    TCalcType value;
    int position = 0;
    EXPECT_EQ(EvaluateExpression(nested(38), value, position), 0);
    EXPECT_EQ(value.Number, 5);
    EXPECT_EQ(EvaluateExpression(nested(39), value, position), ceTooDeep);
    EXPECT_EQ(position, 39) << "reported at the operand that would need index 40";
    EXPECT_EQ(EvaluateExpression(nested(60), value, position), ceTooDeep) << "never beyond the stacks";
}

// The sum is 1 plus 200 copies of +1, so losing any of its 401 characters would change the number
// 201.
TEST_F(TEvaluatorTest, LongTextsAreEvaluatedWhole)
{
    QString sum = QStringLiteral("1");
    for (int i = 0; i < 200; ++i)
        sum += QStringLiteral("+1");
    TCalcType value;
    int position = 0;
    ASSERT_EQ(EvaluateExpression(sum, value, position), 0);
    EXPECT_EQ(value.Number, 201) << "401 characters, none cut";

    const QString longText(300, QLatin1Char('x'));
    EXPECT_EQ(EvaluateToText(QLatin1Char('\'') + longText + QLatin1Char('\'')), longText);
}

// IsNull spreads from field 3 through + and a sign. ISNULL turns it into the ordinary number 1 or
// 0.
TEST_F(TEvaluatorTest, NullTravelsThroughOperatorsButNotIsNull)
{
    TCalcType value;
    int position = 0;
    ASSERT_EQ(EvaluateExpression(QStringLiteral("#3 + 1"), value, position), 0);
    EXPECT_TRUE(value.IsNull);
    ASSERT_EQ(EvaluateExpression(QStringLiteral("-#3"), value, position), 0);
    EXPECT_TRUE(value.IsNull);
    ASSERT_EQ(EvaluateExpression(QStringLiteral("1 + 1"), value, position), 0);
    EXPECT_FALSE(value.IsNull);
    ASSERT_EQ(EvaluateExpression(QStringLiteral("ISNULL(#3)"), value, position), 0);
    EXPECT_EQ(value.Number, 1);
    EXPECT_FALSE(value.IsNull);
    ASSERT_EQ(EvaluateExpression(QStringLiteral("ISNULL(#1)"), value, position), 0);
    EXPECT_EQ(value.Number, 0);
}

// EvaluateCondition also gives false for an empty text, and a field comparison gives true or false
// from the fixture's field 1.
TEST_F(TEvaluatorTest, TextAndConditionHideErrors)
{
    EXPECT_EQ(EvaluateToText(QStringLiteral("'a' + 'b'")), QStringLiteral("ab"));
    EXPECT_EQ(EvaluateToText(QStringLiteral("1+")), QString());
    EXPECT_TRUE(EvaluateCondition(QStringLiteral("#1 > 5")));
    EXPECT_FALSE(EvaluateCondition(QStringLiteral("#1 > 50")));
    EXPECT_FALSE(EvaluateCondition(QString()));
    EXPECT_FALSE(EvaluateCondition(QStringLiteral("1/0 + 2"))) << "an error is false whatever the number";
    EXPECT_TRUE(EvaluateCondition(QStringLiteral("'5x'"))) << "a text beginning with a positive number is true";
}

} // namespace
} // namespace expr_test
