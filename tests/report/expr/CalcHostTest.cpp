/*
 * Checks how the evaluator reaches the host that supplies references. The fixture's mock host
 * records every code it is asked for. Binding keeps a single global owner and handler, and each
 * new binding replaces the last. UnbindCalcHost is ignored for any pointer but the current owner.
 * A TCalcHostBinding that goes out of scope clears the host only while it still owns it.
 */
#include "ExprFixture.h"

namespace expr_test {
namespace {

using TCalcHostTest = TExprTest;

TEST_F(TCalcHostTest, EveryReferenceAsksItsCode)
{
    TCalcType value;
    int position = 0;
    ASSERT_EQ(EvaluateExpression(QStringLiteral("#1 + &2 + @1 + %2 + #Jmeno + @Total + #prazdne"), value, position), 0);
    // A reference by number asks for one code. A reference by name asks a lookup code first and
    // then reads by the index it got back, so seven references give ten codes.
    const std::vector<quint16> expected = {4000, 2001, 6000, 8001, 2, 4001, 3, 6000, 2, 4002};
    EXPECT_EQ(host.codes, expected) << "names are looked up with 2 and 3, then read by index";
}

TEST_F(TCalcHostTest, AnEmptyTextNeverAsksTheHost)
{
    TCalcType value;
    int position = 0;
    EXPECT_EQ(EvaluateExpression(QString(), value, position), 0);
    EXPECT_TRUE(host.codes.empty());
}

TEST_F(TCalcHostTest, HostNumbersBeyondRangeBecomeZero)
{
    // An infinite number from the host must not flow into the result; #1 * 2 is expected to give 0
    // with the text "0".
    host.fields[0] = MakeValue(ckNumber, std::numeric_limits<double>::infinity(), QStringLiteral("x"));
    TCalcType value;
    int position = 0;
    ASSERT_EQ(EvaluateExpression(QStringLiteral("#1 * 2"), value, position), 0);
    EXPECT_EQ(value.Number, 0);
    EXPECT_EQ(value.Text, QStringLiteral("0"));
}

TEST(CalcHostBindingTest, WithoutHostReferencesAreEmptyAndNamesUnknown)
{
    // With no host bound, a numbered reference counts as empty, so #1 + 1 is 1. A name cannot be
    // resolved, and LookupHostName answers -1.
    ASSERT_FALSE(IsCalcHostBound());
    TCalcType value;
    int position = 0;
    EXPECT_EQ(EvaluateExpression(QStringLiteral("#1 + 1"), value, position), 0);
    EXPECT_EQ(value.Number, 1);
    EXPECT_EQ(EvaluateExpression(QStringLiteral("#Jmeno"), value, position), ceNameNotFound);
    EXPECT_EQ(LookupHostName(hcFieldIndex, QStringLiteral("Jmeno")), -1);
}

TEST(CalcHostBindingTest, OnlyTheBoundOwnerUnbinds)
{
    TMockHost reportHost, designerHost;
    int report = 0, designer = 0;
    BindCalcHost(&report, reportHost.Handler());
    BindCalcHost(&designer, designerHost.Handler()); // the last binding wins
    EXPECT_EQ(CalcHostOwner(), &designer);

    UnbindCalcHost(&report); // the report goes while the designer is bound
    ASSERT_TRUE(IsCalcHostBound());
    EXPECT_EQ(EvaluateToText(QStringLiteral("#2")), QStringLiteral("A"));
    EXPECT_TRUE(reportHost.codes.empty());
    EXPECT_EQ(designerHost.codes.size(), 1u);

    UnbindCalcHost(&designer);
    EXPECT_FALSE(IsCalcHostBound());
    EXPECT_EQ(CalcHostOwner(), nullptr);
}

TEST(CalcHostBindingTest, ABindingClearsTheHostWhenItsOwnerGoes)
{
    TMockHost first, second;
    {
        TCalcHostBinding report(first.Handler());
        report.Bind();
        EXPECT_TRUE(report.IsBound());
    }
    EXPECT_FALSE(IsCalcHostBound()) << "never left pointing at a freed report";

    TCalcHostBinding designer(second.Handler());
    {
        TCalcHostBinding report(first.Handler());
        report.Bind();
        designer.Bind();
    }
    EXPECT_TRUE(designer.IsBound()) << "a report that goes leaves another owner's binding";
    UnbindCalcHost(&designer);
}

} // namespace
} // namespace expr_test
