// The 43 built-in functions of the expression language and the routine that
// applies one operator or function to the evaluator's operand slots.
#pragma once

#include "report/expr/CalcValue.h"

namespace report {

// Operator codes on the evaluator's operator stack; the built-in functions
// take the codes 1 to 43.
enum : quint16 {
    opEqual = 230,
    opLess = 231,
    opGreater = 232,
    opNotEqual = 233,
    opLessEqual = 234,
    opGreaterEqual = 235,
    opNot = 236,
    opAnd = 237,
    opOr = 238,
    opIn = 239,
    opMinus = 240,
    opPlus = 241,
    opMultiply = 242,
    opDivide = 243,
    opPower = 244,
    opParenthesis = 246, // the opening marker and ")"
    opSign = 247,
    opComma = 248,
};

constexpr int kBuiltinCount = 43;

// The number (1-43) of a built-in name already in capitals; 0 for none.
int FindBuiltin(const QString& upperName);
// Name and argument count of function n (1-43).
QString BuiltinName(int n);
int BuiltinArgumentCount(int n);
// The insert template of function n: the name, "(", a comma for every
// further argument, ")" (MAX(,)); empty for an n outside 1-43.
QString GetBuiltinTemplate(int n);

// Applies operator or function `code`. The two-operand operators use left
// and a1, the functions a1 to a3. Starts from a cleared result; sets error
// 6 on a domain error or a result beyond the range of 64-bit floats (the
// number is then 0) and leaves the error alone otherwise. An unknown code
// gives the cleared result.
void EvaluateOperation(quint16 code, const TCalcType& left, const TCalcType& a1, const TCalcType& a2,
                       const TCalcType& a3, TCalcType& result, quint16& error);

// EXROUND: the fraction of x rounded up to a multiple of a positive step,
// or down to a multiple of a negative step counted from 1; a step of 0
// keeps x. Computed, not stepped; fractions within rounding noise of a
// multiple count as that multiple.
double ExRound(double x, double step);

} // namespace report
