/*
 * The designer's live view of one record of the report's data. A host binding sends the expression
 * evaluator's value requests to EvaluatorHostValue, which splits each code into a kind and an
 * index. Navigation steps the report's data, binds the host again, sets the first and last button
 * states, and refreshes every element of every section. Changed elements go out through
 * OnElementChanged.
 */
#include "designer/DesignerData.h"

#include "designer/DesignDocument.h"
#include "report/expr/CalcValue.h"
#include "report/run/SestTyp.h"

namespace designer {

namespace {

// The value kind of a field by its type: text for strings, a number for
// the integer, float and currency types, none otherwise.
int FieldKind(int type)
{
    // Only the low seven bits of the type pick the kind; the higher bits are masked away.
    switch (type & 0x7F) {
    case report::ftString: return 2;
    case report::ftSmallint:
    case report::ftInteger:
    case report::ftWord:
    case report::ftFloat:
    case report::ftCurrency: return 1;
    default: return 0;
    }
}

// Host codes come in blocks of this size. For example, code 4005 is block 2 (fields), index 5.
constexpr int CodeRange = 2000;

} // namespace

TDesignerLiveData::TDesignerLiveData(TDesignDocument& doc)
    : m_doc(doc), m_binding([this](quint16 code, report::TCalcType& value) { return EvaluatorHostValue(code, value); })
{
}

void TDesignerLiveData::Bind()
{
    m_binding.Bind();
}

qint32 TDesignerLiveData::EvaluatorHostValue(quint16 code, report::TCalcType& value)
{
    report::TSestavaTyp* report = m_doc.Report();
    try {
        // Code 1 always answers -1.
        if (code == 1)
            return -1;
        if (code == report::hcFieldIndex)
            return FieldIndexByName(value.Text);
        if (code == report::hcFunctionIndex)
            return m_doc.Model().Funkce().IndexOfName(value.Text);
        // Codes below the parameter block, or any code while no report is loaded, leave the value
        // untouched and return 0.
        if (code < report::hcParameter || !report)
            return 0;
        const int n = code % CodeRange;
        switch (code / CodeRange) {
        case 1: // parameters
            // An out-of-range parameter index leaves the value as the caller passed it.
            if (n < report->Parametry.size()) {
                value.Text = report->Parametry.at(n);
                value.Number = report::StrToFloatLoose(value.Text);
                value.Kind = 2;
                value.IsNull = false;
            }
            break;
        case 2: // fields
            value.Number = report->GetFieldNumber(n);
            value.Text = report->GetFieldText(n);
            value.IsNull = report->IsFieldNull(n);
            value.Kind = FieldKind(report->GetFieldType(n));
            break;
        case 3: // user functions of the design
            if (const report::TRadekFunkce* function = m_doc.Model().Funkce().GetFunkce(n))
                value = function->Value;
            break;
        default: // variables
            report->GetVariable(n, value);
            break;
        }
        return 0;
    } catch (...) {
        value = report::TCalcType();
        value.IsNull = true;
        return 0;
    }
}

int TDesignerLiveData::FieldIndexByName(const QString& name) const
{
    const report::TSestavaTyp* report = m_doc.Report();
    if (!report)
        return -1;
    // Both sides are lowercased, so the first field matching in any case wins.
    const QString wanted = name.toLower();
    for (int i = 0; i < report->FieldCount(); ++i)
        if (report->GetFieldName(i).toLower() == wanted)
            return i;
    return -1;
}

report::TStepResult TDesignerLiveData::DesignerStepData(int direction)
{
    report::TSestavaTyp* report = m_doc.Report();
    report::TStepResult result = report::srBoth;
    // With no report, or a direction outside the step range, no step happens and the result is
    // srBoth.
    if (report && direction >= report::sdFirst && direction <= report::sdLast) {
        try {
            result = report->StepData(report::TStepDir(direction));
        } catch (...) {
            result = report::srBoth;
        }
    }
    // Bind runs on every path, including a failed step, so the designer's host is back in place
    // after the report has run.
    Bind(); // stepping binds the report's own host
    return result;
}

report::TStepResult TDesignerLiveData::BtnFLNPClick(int tag)
{
    report::TSestavaTyp* report = m_doc.Report();
    report::TStepResult result = report::srOK;
    // Tags 1 to 4 step with direction tag - 1. Any other tag goes to the first record, unless the
    // report prints one record, in which case it does not step and stays srOK.
    if (tag >= 1 && tag <= 4)
        result = DesignerStepData(tag - 1);
    else if (!report || !report->TiskJedenZaznam)
        result = DesignerStepData(report::sdFirst);
    // srBoth turns off both pairs of buttons; srBof only turns off the first and prior buttons,
    // and srEof only the next and last.
    FirstEnabled = result != report::srBof && result != report::srBoth;
    LastEnabled = result != report::srEof && result != report::srBoth;
    RefreshDataElements();
    return result;
}

void TDesignerLiveData::RefreshDataElements()
{
    Bind();
    report::TListFunkci& functions = m_doc.Model().Funkce();
    try {
        // the value of this record alone: aggregates start afresh
        functions.ResetGroup(-1);
        // A failure here is swallowed, so the element refresh below still runs with whatever
        // values the functions hold.
        functions.CalculateAll();
    } catch (...) {
        // a function that cannot be computed shows what it has
    }
    const report::TListOddilu& sections = m_doc.Model().Oddily();
    for (int s = 0; s < sections.Count(); ++s) {
        const report::TOddilSestavy* section = sections.GetOddil(s);
        for (int e = 0; e < section->GetCount(); ++e)
            RefreshElement(*section->GetElement(e));
    }
}

void TDesignerLiveData::RefreshElement(report::TSiReportElement& element)
{
    report::TSestavaTyp* report = m_doc.Report();
    try {
        // A graphic field also replaces the element's picture. It gets null when the report gives
        // none.
        if (element.Kind == report::ekField && report) {
            report->GetFieldValue(element.Source, element.Value);
            if ((report->GetFieldType(element.Source) & 0x7F) == report::ftGraphic) {
                report::TPicture picture;
                element.SetPicture(report->GetFieldPicture(element.Source, picture) ? &picture : nullptr);
            }
        } else if (element.Kind == report::ekVariable && report) {
            report->GetVariable(element.Source, element.Value);
        } else if (element.Kind != report::ekFunction) {
            return;
        }
    } catch (...) {
        // A failed fetch clears the value, and the element is still announced, so it is redrawn
        // empty.
        element.Value = report::TCalcType();
    }
    if (OnElementChanged)
        OnElementChanged(element);
}

} // namespace designer
