// The value record of the report expressions and the number conversions
// that the expressions, the report data and the value lists share.
#pragma once

#include <QString>
#include <QtGlobal>

namespace report {

// Kinds of a value.
enum : quint8 { ckNone = 0, ckNumber = 1, ckText = 2, ckList = 5 };

// Every value carries a number and a text, whatever its kind.
struct TCalcType
{
    quint8 Kind = ckNone;
    double Number = 0;
    QString Text;
    bool IsNull = false; // stems from an empty database field
};

void ClearCalcValue(TCalcType& value);

// The general form with 15 significant digits and the program's decimal
// separator (1,5 under Czech settings). A value that is no finite number
// reads as 0.
QString NumberText(double number);

// A finite number as it is, 0 for an infinity or NaN, so that none of them
// reaches a text, a cast or a comparison.
double FiniteOrZero(double number);

// The number a text begins with, read with "." as the decimal point:
// "12.5abc" is 12.5, "abc" and "" are 0. Blanks before it and a sign are
// allowed.
double LeadingNumber(const QString& text);

// The tolerant number conversion of report data: "12,5" and "12.5" are both
// twelve and a half whatever the decimal separator; anything else than
// digits, one separator, a leading "-" and an exponent of at most two
// places ("1E-5") gives 0, as does a trailing blank or a "+".
double StrToFloatLoose(const QString& text);

} // namespace report
