/*
 * Checks SplitValueList, which replaces a list with the items of a comma-separated text, reading
 * each item as raw text, quoted text, a host reference or a bracketed expression. It also checks
 * FieldNameToReference, which turns field numbers and names into # references.
 */
#include "ExprFixture.h"

#include "report/expr/ValueLists.h"

namespace expr_test {
namespace {

using TValueListsTest = TExprTest;

TEST_F(TValueListsTest, SplitValueListReadsEachItemByItsFirstCharacter)
{
    struct TCase
    {
        const char* text;
        QStringList expected;
        const char* why;
    };
    const TCase cases[] = {
        {"a.bmp,b.bmp", {"a.bmp", "b.bmp"}, "raw items"},
        {"'b,c.bmp',x", {"b,c.bmp", "x"}, "a comma inside apostrophes"},
        {"#2,&1,@1,%1", {"A", "12,5", "7", "31.12.2010"}, "references give their texts"},
        {"#Jmeno.bmp", {"A", ".bmp"}, "a reference ends where its name ends"},
        {"#Nic.bmp,y", {"#Nic.bmp", "y"}, "a reference that cannot be read stays as written"},
        {"[2*3],['f' + #1 + '.bmp']", {"6", "f10.bmp"}, "bracketed expressions are evaluated"},
        {"[1+", {""}, "an open bracket evaluates the rest"},
        {" a , b", {" a ", " b"}, "blanks belong to raw items"},
        {"a,,b", {"a", "", "b"}, "an empty item"},
        {"a,", {"a"}, "a trailing comma"},
        {"", {}, "nothing"},
    };
    for (const TCase& c : cases) {
        // The list starts with a stale item, so each case shows it is replaced. The references
        // read the mock's field 2, parameter 1, function 1 and variable 1.
        QStringList list = {QStringLiteral("old")};
        SplitValueList(QString::fromUtf8(c.text), list);
        EXPECT_EQ(list, c.expected) << c.text << ": " << c.why;
    }
}

TEST(FieldNameToReferenceTest, NumbersAndNamesBecomeFieldReferences)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"0", "#1"},         {"2", "#3"},     {"Jmeno", "#Jmeno"}, {"_x1", "#_x1"}, {"Příjmení", "#Příjmení"},
        {"$x", "$x"},        {"#1+1", "#1+1"}, {"", ""},           {"1a", "1a"},    {"a b", "a b"},
        {"99999999999", "99999999999"},
    };
    // A number n becomes #(n + 1) and a name becomes #name; anything else, including a number too
    // long to read, comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(FieldNameToReference(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

} // namespace
} // namespace expr_test
