// An expression of a template (conditions, functions, texts), evaluated.
#include "FuzzEntry.h"

#include "base/RaCodePage.h"
#include "report/expr/CalcValue.h"
#include "report/expr/Evaluator.h"

MVQUELO_FUZZ_ENTRY(expression)
{
    const QString text = base::FromCp1250(data);
    report::TCalcType value;
    int position = 0;
    report::EvaluateExpression(text, value, position);
    report::EvaluateToText(text);
}
