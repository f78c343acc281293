// The one process-wide host of the expressions: the object that answers
// references to data fields, parameters, user functions and variables.
#pragma once

#include "report/expr/CalcValue.h"

#include <functional>

namespace report {

// Codes of the host callback.
enum : quint16 {
    hcFieldIndex = 2,    // Text = a field name; result: 0-based index or < 0
    hcFunctionIndex = 3, // Text = a user-function name; result: index or -1
    hcParameter = 2000,  // + i: value of report parameter i
    hcField = 4000,      // + i: value of data field i
    hcFunction = 6000,   // + i: current value of user function i
    hcVariable = 8000,   // + i: value of report variable i
};

using TCalcHostHandler = std::function<qint32(quint16 code, TCalcType& value)>;

// Binds the handler of an owner (a report, the designer); the last binding
// wins.
void BindCalcHost(const void* owner, TCalcHostHandler handler);
// Clears the binding only while it belongs to this owner, so an owner that
// goes never leaves the host pointing at it, and never drops another's.
void UnbindCalcHost(const void* owner);
const void* CalcHostOwner();
bool IsCalcHostBound();

// Clears the value, then asks the host (when one is bound) for code
// base + index.
void GetHostValue(quint16 base, int index, TCalcType& value);
// Asks the host for the index of a name (codes 2 and 3); -1 without a host.
qint32 LookupHostName(quint16 code, const QString& name);

// An owner's binding that cannot outlive the owner: Bind() points the host
// at the handler, the destructor unbinds while it is still bound.
class TCalcHostBinding
{
public:
    explicit TCalcHostBinding(TCalcHostHandler handler) : m_handler(std::move(handler)) {}
    ~TCalcHostBinding() { UnbindCalcHost(this); }
    TCalcHostBinding(const TCalcHostBinding&) = delete;
    TCalcHostBinding& operator=(const TCalcHostBinding&) = delete;

    void Bind() { BindCalcHost(this, m_handler); }
    bool IsBound() const { return CalcHostOwner() == this; }

private:
    TCalcHostHandler m_handler;
};

} // namespace report
