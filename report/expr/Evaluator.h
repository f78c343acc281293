// The evaluator of report expressions: one left-to-right pass over the
// text with an operator stack and operand slots (operator precedence), no
// syntax tree; an expression is read anew each time it is evaluated.
#pragma once

#include "report/expr/CalcValue.h"
#include "report/expr/ExprTokens.h"

#include <array>

namespace report {

// Evaluates the text; 0 means success, otherwise an error code of
// ExprTokens.h. `value` receives the result also after an error (what the
// first operand slot held then); `position` is the 0-based position of the
// token being read when the error arose (the text's length for a missing
// ")"). An empty text gives 0 and a cleared value without asking the host.
quint16 EvaluateExpression(const QString& text, TCalcType& value, int& position);
// The result's text, or an empty text after an error.
QString EvaluateToText(const QString& text);
// True when the expression evaluates and its number is above 0.
bool EvaluateCondition(const QString& text);

class TExpressionEvaluator
{
public:
    quint16 Evaluate(const QString& text, TCalcType& value, int& position);

private:
    // Operators as written, before they are classified.
    enum class TWritten { Equal, Less, Greater, NotEqual, LessEqual, GreaterEqual, Not, And, Or, In,
                          Minus, Plus, Multiply, Divide, Power, Closing, Comma, End };
    struct TOperator
    {
        quint16 code = 0;
        quint16 priority = 0;
    };

    static constexpr int kStackLimit = 40; // operator-stack index 40 or above is too deep
    static constexpr int kMaxDepth = 40;

    void Reset(const QString& text);
    void SetError(quint16 code);
    bool OperandPlace() const { return m_atStart || m_operandExpected || m_afterOpening; }
    void StoreOperand(const TCalcType& value);
    void ClearSlot(int slot);
    bool Push(quint16 code, quint16 priority);

    // Number, text and list constants are stored wherever they stand.
    using TConstantReader = quint16 (*)(const QString&, qsizetype, TCalcType&, qsizetype&);
    void ReadConstant(TConstantReader reader);
    void ReadReferenceToken();
    void ReadName();
    void ReadOpening();
    void ReadComma();
    void ReadOperator();
    bool Classify(TWritten written, TOperator& op);
    void TakeOperator(TWritten written);

    QString m_text;
    qsizetype m_pos = 0;        // 0-based reading position
    qsizetype m_tokenStart = 0; // start of the token being read
    std::array<TOperator, kStackLimit> m_ops{}; // used from index 1
    int m_index = 1;                             // the next free operator-stack index
    std::array<TCalcType, kStackLimit + 4> m_slots;
    int m_depth = 0;
    std::array<int, kMaxDepth + 1> m_commasSeen{};
    std::array<int, kMaxDepth + 1> m_commasAllowed{};
    int m_waitingFunction = 0;
    int m_commaCounter = 100;
    bool m_operandExpected = false;
    bool m_afterOpening = false;
    bool m_atStart = true;
    bool m_operandPlace = true; // an operand may stand where the current token began
    bool m_signAllowed = true;
    quint16 m_error = 0;
    int m_errorPosition = 0;
};

} // namespace report
