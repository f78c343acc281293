// The designer's live data: one record of the report's data shown in the
// data elements, the four navigation buttons' logic, and the designer's
// answer to the expression evaluator while it edits the report.
#pragma once

#include "report/expr/CalcHost.h"
#include "report/run/SestData.h"

#include <functional>

namespace report {
class TSiReportElement;
}

namespace designer {

class TDesignDocument;

class TDesignerLiveData
{
public:
    explicit TDesignerLiveData(TDesignDocument& doc);
    TDesignerLiveData(const TDesignerLiveData&) = delete;
    TDesignerLiveData& operator=(const TDesignerLiveData&) = delete;

    // Points the evaluator at EvaluatorHostValue; again after anything that
    // ran the report (a trial run, a print, a nested designer, a data step).
    void Bind();
    bool IsBound() const { return m_binding.IsBound(); }

    // The evaluator's host while the designer edits: parameters (2000 + n),
    // fields (4000 + n), the design's user functions (6000 + n), variables
    // (8000 + n), names of fields (2) and functions (3). Never throws.
    qint32 EvaluatorHostValue(quint16 code, report::TCalcType& value);
    // The first field of that name, case-insensitively; -1 when none.
    int FieldIndexByName(const QString& name) const;
    // Steps the report's data (a TStepDir); srBoth when it cannot.
    report::TStepResult DesignerStepData(int direction);

    // The buttons' handler: tag 1 first, 2 prior, 3 next, 4 last; 0 (the
    // window's load) the first record, or none with TiskJedenZaznam. Sets
    // the buttons' states and refreshes the data elements.
    report::TStepResult BtnFLNPClick(int tag);
    // User functions computed afresh for the current record; field and
    // variable elements take their values.
    void RefreshDataElements();
    // One element takes the value of the current record (a field, a
    // variable); a function element is only drawn anew.
    void RefreshElement(report::TSiReportElement& element);

    bool FirstEnabled = true; // BtnF1 and BtnP1
    bool LastEnabled = true;  // BtnN1 and BtnL1
    // An element whose value changed and wants painting.
    std::function<void(report::TSiReportElement&)> OnElementChanged;

private:
    TDesignDocument& m_doc;
    report::TCalcHostBinding m_binding;
};

} // namespace designer
