/*
 * Holds the single designer hook in a function-local static that each registration overwrites and
 * every caller reads.
 */
#include "report/run/SestEditHook.h"

namespace report {

namespace {

TDesignerHook& Hook()
{
    static TDesignerHook hook;
    return hook;
}

} // namespace

void RegisterDesignerHook(TDesignerHook hook)
{
    Hook() = std::move(hook);
}

const TDesignerHook& DesignerHook()
{
    return Hook();
}

} // namespace report
