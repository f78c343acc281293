/*
 * Keeps one process-wide owner and handler pair in a function-local static and sends every host
 * query through it. Binding replaces the pair; unbinding clears it only for the current owner.
 * Value queries add the index to a base code and turn a non-finite number into 0; without a
 * handler they answer with an empty value or -1.
 */
#include "report/expr/CalcHost.h"

namespace report {

namespace {

struct THostBinding
{
    const void* owner = nullptr;
    TCalcHostHandler handler;
};

THostBinding& Binding()
{
    static THostBinding binding;
    return binding;
}

} // namespace

void BindCalcHost(const void* owner, TCalcHostHandler handler)
{
    // An empty handler records no owner.
    Binding().owner = handler ? owner : nullptr;
    Binding().handler = std::move(handler);
}

void UnbindCalcHost(const void* owner)
{
    if (Binding().owner != owner || !owner)
        return;
    Binding().owner = nullptr;
    Binding().handler = nullptr;
}

const void* CalcHostOwner()
{
    return Binding().owner;
}

bool IsCalcHostBound()
{
    return bool(Binding().handler);
}

void GetHostValue(quint16 base, int index, TCalcType& value)
{
    ClearCalcValue(value);
    if (!Binding().handler)
        return;
    Binding().handler(quint16(base + index), value);
    value.Number = FiniteOrZero(value.Number);
}

qint32 LookupHostName(quint16 code, const QString& name)
{
    if (!Binding().handler)
        return -1;
    TCalcType value;
    value.Text = name;
    return Binding().handler(code, value);
}

} // namespace report
