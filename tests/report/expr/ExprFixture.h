// A report host for the expression tests: three fields, two parameters, one
// user function and two variables, with every code it is asked for recorded.
#pragma once

#include "base/RaFormat.h"
#include "report/expr/CalcHost.h"
#include "report/expr/Evaluator.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <vector>

namespace expr_test {

using namespace report;

// Sets the four members directly, so a test can state a value in one call; isNull defaults to
// false, so most callers give only kind, number and text.
inline TCalcType MakeValue(quint8 kind, double number, const QString& text, bool isNull = false)
{
    TCalcType value;
    value.Kind = kind;
    value.Number = number;
    value.Text = text;
    value.IsNull = isNull;
    return value;
}

// Answers host requests from public tables that a test may rewrite between evaluations, and logs
// each request in codes.
class TMockHost
{
public:
    TMockHost()
    {
        // Names and values are matched by position; index 2 is a null number with empty text.
        fieldNames = {QStringLiteral("Cena"), QStringLiteral("Jmeno"), QStringLiteral("Prazdne")};
        fields = {MakeValue(ckNumber, 10, QStringLiteral("10")), MakeValue(ckText, 0, QStringLiteral("A")),
                  MakeValue(ckNumber, 0, QString(), true)};
        // Parameters are kept as text and get their number only when asked, through the loose
        // conversion.
        parameters = {QStringLiteral("12,5"), QStringLiteral("abc")};
        functionNames = {QStringLiteral("Total")};
        functions = {MakeValue(ckNumber, 7, QStringLiteral("7"))};
        variables = {MakeValue(ckNumber, 40543, QStringLiteral("31.12.2010")),
                     MakeValue(ckNumber, 0.5, QStringLiteral("12:00"))};
    }

    // The code is logged before anything else, so a call that throws still shows in codes. The two
    // index codes read the name from value.Text and return its position or -1. Every other code
    // writes into value and returns 0. Codes are checked from hcVariable down, so each goes to the
    // highest base it reaches.
    qint32 Answer(quint16 code, TCalcType& value)
    {
        codes.push_back(code);
        if (throwOnAnswer)
            throw std::runtime_error("host failure");
        if (code == hcFieldIndex) {
            // Field names match regardless of case, while function names below must match exactly.
            for (int i = 0; i < fieldNames.size(); ++i)
                if (fieldNames[i].compare(value.Text, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        if (code == hcFunctionIndex)
            return int(functionNames.indexOf(value.Text));
        // An index outside the table leaves value as the caller passed it.
        const auto pick = [&value](const std::vector<TCalcType>& list, int i) {
            if (i >= 0 && i < int(list.size()))
                value = list[size_t(i)];
        };
        if (code >= hcVariable)
            pick(variables, code - hcVariable);
        else if (code >= hcFunction)
            pick(functions, code - hcFunction);
        else if (code >= hcField)
            pick(fields, code - hcField);
        else if (code >= hcParameter && code - hcParameter < parameters.size())
            value = MakeValue(ckText, StrToFloatLoose(parameters[code - hcParameter]), parameters[code - hcParameter]);
        return 0;
    }

    TCalcHostHandler Handler()
    {
        // The lambda holds this, so the host must outlive any binding made from it.
        return [this](quint16 code, TCalcType& value) { return Answer(code, value); };
    }

    QStringList fieldNames;
    std::vector<TCalcType> fields;
    QStringList parameters;
    QStringList functionNames;
    std::vector<TCalcType> functions;
    std::vector<TCalcType> variables;
    std::vector<quint16> codes;
    bool throwOnAnswer = false;
};

// Czech settings and the mock host bound for every test.
class TExprTest : public ::testing::Test
{
protected:
    TExprTest() : m_czech(base::CzechFormatSettings()) {}
    void SetUp() override { m_binding.Bind(); }

    TMockHost host;

private:
    base::TFormatSettingsGuard m_czech;
    // host is declared before this member, so it already exists when its handler is taken; SetUp
    // then binds the handler for each test.
    TCalcHostBinding m_binding{host.Handler()};
};

// One evaluation and what it must give; `why` says why it is right.
struct TExprCase
{
    const char* expression;
    quint16 code;
    int position;
    double number;
    const char* text;
    quint8 kind;
    const char* why;
};

// Each case starts from a fresh value with position preset to -1. The trace labels failures with
// the expression and its reason. The number is compared within a few ULPs, while text and kind
// must match exactly.
inline void ExpectEvaluations(const std::vector<TExprCase>& cases)
{
    for (const TExprCase& c : cases) {
        const QString expression = QString::fromUtf8(c.expression);
        TCalcType value;
        int position = -1;
        const quint16 code = EvaluateExpression(expression, value, position);
        SCOPED_TRACE(testing::Message() << c.expression << " (" << c.why << ")");
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(position, c.position);
        EXPECT_DOUBLE_EQ(value.Number, c.number);
        EXPECT_EQ(value.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(value.Kind, c.kind);
    }
}

} // namespace expr_test
