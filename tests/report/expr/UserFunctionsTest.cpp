/*
 * Checks single user functions and their list against the mock host. A TRadekFunkce takes a
 * TFunctionDefinition, is marked for reset, and is then computed once per row by Calculate. Here
 * its expression mostly reads field 1, which RunRows rewrites in host.fields[0] before each row.
 * Aggregation with and without nulls, initial values, Czech value texts and failing rows are
 * tested one function at a time. TListFunkci is checked for resets by level, renumbering of @n
 * references on deletion, name lookup, captions, and later functions reading earlier ones in a
 * row.
 */
#include "ExprFixture.h"

#include "report/expr/UserFunctions.h"

#include <cmath>
#include <optional>

namespace expr_test {
namespace {

using TUserFunctionsTest = TExprTest;

// Every definition is named F; the default faNone takes each row's value whole.
TFunctionDefinition Definition(const QString& expression, qint32 aggregation = faNone)
{
    TFunctionDefinition definition;
    definition.Name = QStringLiteral("F");
    definition.Expression = expression;
    definition.Aggregation = aggregation;
    return definition;
}

// Feeds the rows through field 1 (an empty optional is a null field) and
// computes the function for each.
void RunRows(TMockHost& host, TRadekFunkce& function, const std::vector<std::optional<double>>& rows)
{
    // Marks a reset before the first row, so each run aggregates only the given rows.
    function.MarkReset(-1);
    for (const std::optional<double>& row : rows) {
        // A null row is a null number with empty text; other rows carry their value and its
        // NumberText.
        host.fields[0] = row ? MakeValue(ckNumber, *row, NumberText(*row)) : MakeValue(ckNumber, 0, QString(), true);
        function.Calculate();
    }
}

TEST_F(TUserFunctionsTest, AggregationsWithAndWithoutNulls)
{
    const std::optional<double> null;
    const double nan = std::nan("");
    struct TCase
    {
        qint32 aggregation;
        bool nullsHonoured;
        std::vector<std::optional<double>> rows;
        double number; // NaN: the value is cleared
        qint32 count;
        const char* why;
    };
    // Worked numbers: the honoured average of {1, 2, null, 4} is 7 over 3 counted rows, about
    // 2.333, and it is 7 / 4 = 1.75 when the null counts as 0. The sample deviation of {2, 4} has
    // mean 3 and squared distances 1 + 1 = 2; dividing by 2 - 1 gives sqrt(2), and the relative
    // deviation divides that by the mean 3.
    const TCase cases[] = {
        {faSum, true, {1, 2, null, 4}, 7, 3, "a null row is not counted"},
        {faSum, false, {1, 2, null, 4}, 7, 4, "without honouring nulls it counts as 0"},
        {faCount, true, {1, 2, null, 4}, 3, 3, "count of the rows that count"},
        {faCount, false, {1, 2, null, 4}, 4, 4, "every row"},
        {faAverage, true, {1, 2, null, 4}, 7.0 / 3, 3, "the null row stays out of the mean"},
        {faAverage, false, {1, 2, null, 4}, 7.0 / 4, 4, "the null row is a 0"},
        {faAverage, true, {null}, 0, 0, "before any counted row the average shows the sum"},
        {faMinimum, false, {5, 3, 8}, 3, 3, "minimum"},
        {faMinimum, true, {5, null, 3}, 3, 2, "nulls skipped"},
        {faMinimum, true, {5, null}, 5, 1, "a null row never replaces a positive minimum"},
        {faMinimum, false, {5, null}, 0, 2, "unless nulls count, as 0"},
        {faMaximum, true, {-5, null}, -5, 1, "a null row never replaces a negative maximum"},
        {faMaximum, true, {null, -5, -7}, -5, 2, "a leading null row is not the first value"},
        {faDeviation, false, {3}, nan, 1, "one row has no deviation"},
        {faDeviation, false, {2, 4}, std::sqrt(2.0), 2, "the sample deviation"},
        {faDeviation, true, {2, null, 4}, std::sqrt(2.0), 2, "nulls skipped"},
        {faDeviation, false, {0.1, 0.1, 0.1}, 0, 3, "a variance below 0 from rounding is 0, not NaN"},
        {faRelativeDeviation, false, {2, 4}, std::sqrt(2.0) * 2 / 6, 2, "deviation divided by the mean"},
        {faRelativeDeviation, false, {-1, 1}, nan, 2, "a sum of 0 clears the value"},
        {faSum, false, {1e308, 1e308}, nan, 2, "a sum beyond the range of 64-bit floats clears the value"},
    };
    for (const TCase& c : cases) {
        TRadekFunkce function(1);
        function.SetDefinition(Definition(QStringLiteral("#1"), c.aggregation));
        function.NullsHonoured = c.nullsHonoured;
        RunRows(host, function, c.rows);
        SCOPED_TRACE(c.why);
        // A NaN expectation stands for a cleared value, checked as kind ckNone with number 0; the
        // count is checked either way.
        if (std::isnan(c.number)) {
            EXPECT_EQ(function.Value.Kind, ckNone);
            EXPECT_EQ(function.Value.Number, 0);
        } else {
            EXPECT_DOUBLE_EQ(function.Value.Number, c.number);
        }
        EXPECT_EQ(function.Count, c.count);
    }
}

// With no aggregation, #1 * 2 on a row of 4 gives 8, printed with two decimals and the Czech
// comma. A null row leaves the value null, and its printed text follows NullsHonoured at the time
// of printing, with no new calculation.
TEST_F(TUserFunctionsTest, NoAggregationTakesTheRowWhole)
{
    TRadekFunkce function(1);
    TFunctionDefinition definition = Definition(QStringLiteral("#1 * 2"));
    function.SetDefinition(definition);
    function.NullsHonoured = true;
    RunRows(host, function, {4});
    EXPECT_EQ(function.Value.Number, 8);
    EXPECT_EQ(function.GetValueText(), QStringLiteral("8,00"));
    RunRows(host, function, {std::nullopt});
    EXPECT_TRUE(function.Value.IsNull);
    EXPECT_EQ(function.GetValueText(), QString()) << "a null value prints empty when nulls are honoured";
    function.NullsHonoured = false;
    EXPECT_EQ(function.GetValueText(), QStringLiteral("0,00"));
}

// The initial value supplies the text kept after reset, while the sum runs from 0 over rows 1 and
// 2 and the printed text comes from the number.
TEST_F(TUserFunctionsTest, AggregatesKeepTheTextOfTheReset)
{
    TRadekFunkce function(1);
    TFunctionDefinition definition = Definition(QStringLiteral("#1"), faSum);
    definition.InitialValue = QStringLiteral("100");
    function.SetDefinition(definition);
    RunRows(host, function, {1, 2});
    EXPECT_EQ(function.Value.Number, 3) << "the sum starts from 0, not from the initial value";
    EXPECT_EQ(function.Value.Text, QStringLiteral("100"));
    EXPECT_EQ(function.GetValueText(), QStringLiteral("3,00"));
}

TEST_F(TUserFunctionsTest, FailingRowsGiveAClearedValue)
{
    TRadekFunkce function(1);
    // An incomplete expression clears the value; the preset 5 shows that the number drops to 0 as
    // well.
    function.SetDefinition(Definition(QStringLiteral("1+")));
    function.Value.Number = 5;
    function.Calculate();
    EXPECT_EQ(function.Value.Kind, ckNone);
    EXPECT_EQ(function.Value.Number, 0);

    function.SetDefinition(Definition(QStringLiteral("#1")));
    // The host then throws on its first request, and Calculate does not pass the exception on,
    // since the test goes on after the call.
    host.throwOnAnswer = true;
    function.Calculate();
    EXPECT_EQ(function.Value.Kind, ckNone) << "a failing host is no value";
}

// Trace: after the full reset, two rows give 2 for every function. The group 1 change resets only
// the last function, so the third row gives 3, 3, 3, 1. A page reset then restarts function 2 at
// 1, while the report-level one reaches 4.
TEST_F(TUserFunctionsTest, ResetsByLevel)
{
    TListFunkci list;
    for (int level : {0, 1, 2, 3}) { // report, page, groups 0 and 1
        // Add returns the stored function, and numbering from Count() + 1 gives 1 to 4.
        TRadekFunkce& function = list.Add(std::make_unique<TRadekFunkce>(list.Count() + 1));
        TFunctionDefinition definition = Definition(QStringLiteral("1"), faCount);
        definition.ResetAt = level;
        function.SetDefinition(definition);
    }
    list.ResetGroup(-1);
    list.CalculateAll();
    list.CalculateAll();
    list.ResetGroup(frGroup + 1); // group 1 changed
    list.CalculateAll();
    std::vector<double> counts;
    for (int i = 0; i < list.Count(); ++i)
        counts.push_back(list.GetFunkce(i)->Value.Number);
    EXPECT_EQ(counts, (std::vector<double>{3, 3, 3, 1}));
    list.ResetGroup(frPage);
    list.CalculateAll();
    EXPECT_EQ(list.GetFunkce(1)->Value.Number, 1);
    EXPECT_EQ(list.GetFunkce(0)->Value.Number, 4);
}

// The initial value is read with the Czech decimal comma: 12,5 becomes 12.5, a dot makes the value
// ckNone, and an empty initial value gives 0 with empty text.
TEST_F(TUserFunctionsTest, InitialValues)
{
    TRadekFunkce function(1);
    TFunctionDefinition definition = Definition(QStringLiteral("#1"), faCount);
    definition.InitialValue = QStringLiteral("12,5");
    function.SetDefinition(definition);
    function.MarkReset(-1);
    function.ApplyReset();
    EXPECT_EQ(function.Value.Number, 12.5);
    EXPECT_EQ(function.Value.Kind, ckNumber);

    definition.InitialValue = QStringLiteral("12.5");
    function.SetDefinition(definition);
    function.MarkReset(-1);
    function.ApplyReset();
    EXPECT_EQ(function.Value.Kind, ckNone) << "the strict conversion wants the Czech comma";

    definition.InitialValue.clear();
    function.SetDefinition(definition);
    function.MarkReset(-1);
    function.ApplyReset();
    EXPECT_EQ(function.Value.Number, 0);
    EXPECT_EQ(function.Value.Text, QString());
}

TEST_F(TUserFunctionsTest, ValueTexts)
{
    // With no definition set, the name and both halves of the caption come from the number 3.
    TRadekFunkce fresh(3);
    EXPECT_EQ(fresh.Name(), QStringLiteral("Funkce3"));
    EXPECT_EQ(fresh.GetCaption(), QStringLiteral("Funkce3 - Funkce3"));
    fresh.MarkReset(-1);
    fresh.ApplyReset();
    EXPECT_EQ(fresh.GetValueText(), QStringLiteral("0,00")) << "a new function: fixed, 2 decimals";

    struct TCase
    {
        qint32 format;
        int precision;
        int decimals;
        double number;
        const char* expected;
    };
    // Precision caps the significant digits. 1234.5 needs four digits before the comma, so a
    // precision of 3 turns general and fixed output into exponent form. Number and currency
    // formats group thousands with a no-break space.
    const TCase cases[] = {
        {fnfGeneral, 15, 2, 1234.5, "1234,5"},
        {fnfGeneral, 3, 2, 1234.5, "1,23E03"},
        {fnfExponent, 4, 2, 1234.5, "1,235E+03"},
        {fnfFixed, 15, 1, 1234.56, "1234,6"},
        {fnfFixed, 3, 1, 1234.56, "1,23E+3"},
        {fnfNumber, 15, 2, 1234.5, "1\u00a0234,50"},
        {fnfCurrency, 15, 2, 1234.5, "1\u00a0234,50 Kč"},
        {7, 15, 2, 1.5, "1,50"},
    };
    for (const TCase& c : cases) {
        TRadekFunkce function(1);
        TFunctionDefinition definition = Definition(QStringLiteral("#1"));
        definition.NumberFormat = c.format;
        definition.Precision = c.precision;
        definition.Decimals = c.decimals;
        function.SetDefinition(definition);
        function.Value.Number = c.number;
        EXPECT_EQ(function.GetValueText(), QString::fromUtf8(c.expected)) << c.format << " " << c.expected;
    }

    TRadekFunkce text(1);
    TFunctionDefinition definition = Definition(QStringLiteral("'x'"));
    // A text value type makes the value ckText as soon as the definition is set, before any
    // calculation, and the stored number format reads back as fixed.
    definition.ValueType = fvText;
    text.SetDefinition(definition);
    EXPECT_EQ(text.Value.Kind, ckText);
    text.Calculate();
    EXPECT_EQ(text.GetValueText(), QStringLiteral("x"));
    EXPECT_EQ(text.GetDefinition().NumberFormat, fnfFixed);
}

TEST(FunctionListTest, DeletingRenumbersReferencesOutsideTexts)
{
    TListFunkci list;
    for (int i = 1; i <= 4; ++i)
        list.Add(std::make_unique<TRadekFunkce>(i));
    TFunctionDefinition definition;
    // Deleting function 2 moves references to higher functions down by one, @3 to @2 and @4 to @3.
    // @2 itself, numbers past the list such as @21 and @34, and references inside apostrophes stay
    // as written.
    definition.Expression = QStringLiteral("@3+@4+@2+@21+@34+'@3'+ #1 IN [@4,'@4']");
    list.GetFunkce(0)->SetDefinition(definition);
    list.DeleteFunkce(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetFunkce(0)->Expression(), QStringLiteral("@2+@3+@2+@21+@34+'@3'+ #1 IN [@3,'@4']"));
    // Names are not renumbered: the function that was third keeps Funkce3.
    EXPECT_EQ(list.GetFunkce(1)->Name(), QStringLiteral("Funkce3"));

    TListFunkci many;
    for (int i = 1; i <= 34; ++i)
        many.Add(std::make_unique<TRadekFunkce>(i));
    // With 34 functions, @34 becomes @33, but @03 with its leading zero stays unchanged.
    definition.Expression = QStringLiteral("@34+@2+@03");
    many.GetFunkce(0)->SetDefinition(definition);
    many.DeleteFunkce(1);
    EXPECT_EQ(many.GetFunkce(0)->Expression(), QStringLiteral("@33+@2+@03"));

    // Indices outside the list, and deletions on an empty list, change nothing; GetFunkce then
    // returns null.
    list.DeleteFunkce(5); // outside: ignored
    list.DeleteFunkce(-1);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteLast();
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    list.DeleteLast();
    list.DeleteFunkce(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetFunkce(0), nullptr);
}

TEST(FunctionListTest, NamesReferencesAndCaptions)
{
    TListFunkci list;
    const QStringList names = {QStringLiteral("total"), QStringLiteral("Čas"), QStringLiteral("Celkem")};
    for (const QString& name : names) {
        TFunctionDefinition definition;
        definition.Name = name;
        definition.Description = QStringLiteral("popis");
        list.Add(std::make_unique<TRadekFunkce>(1)).SetDefinition(definition);
    }
    // Only ASCII letters are folded: TOTAL finds total and ČAS finds Čas, but čas does not.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("TOTAL")), 0);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("čas")), -1) << "Czech letters are compared as they are";
    EXPECT_EQ(list.IndexOfName(QStringLiteral("ČAS")), 1);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("nic")), -1);
    EXPECT_EQ(list.GetReference(2), QStringLiteral("@3  Celkem"));
    EXPECT_EQ(list.GetCaption(2), QStringLiteral("Funkce Celkem - popis"));
    EXPECT_EQ(list.GetCaption(5), QStringLiteral("Funkce 6  ???"));

    TListFunkci numbered;
    for (int i = 1; i <= 123; ++i)
        numbered.Add(std::make_unique<TRadekFunkce>(i));
    EXPECT_EQ(numbered.GetReference(11), QStringLiteral("@12 Funkce12"));
    EXPECT_EQ(numbered.GetReference(122), QStringLiteral("@123Funkce123"));
}

TEST_F(TUserFunctionsTest, LaterFunctionsSeeEarlierOnesOfTheSameRow)
{
    TListFunkci list;
    list.Add(std::make_unique<TRadekFunkce>(1)).SetDefinition(Definition(QStringLiteral("#1 * 2")));
    list.Add(std::make_unique<TRadekFunkce>(2)).SetDefinition(Definition(QStringLiteral("@1 + 1")));
    // the host answers @n from the list, as the report does
    const TCalcHostHandler mock = host.Handler();
    // Function codes are answered from the list's current values, with hcFunction + 0 as function
    // 1, and every other code goes to the mock. A field 1 of 5 makes @1 equal 10 and then @2 equal
    // 11, so CalculateAll works in list order.
    TCalcHostBinding binding([&](quint16 code, TCalcType& value) -> qint32 {
        if (code >= hcFunction && code < hcVariable) {
            if (const TRadekFunkce* function = list.GetFunkce(code - hcFunction))
                value = function->Value;
            return 0;
        }
        return mock(code, value);
    });
    binding.Bind();
    host.fields[0] = MakeValue(ckNumber, 5, QStringLiteral("5"));
    list.ResetGroup(-1);
    list.CalculateAll();
    EXPECT_EQ(list.GetFunkce(1)->Value.Number, 11);
}

} // namespace
} // namespace expr_test
