// Fixes the Windows version code for a test and takes the override off when
// the guard goes.
#pragma once

#include "base/RaWinVer.h"

#include <QtGlobal>

namespace testing_support {

class TVersionGuard
{
public:
    explicit TVersionGuard(quint8 code) { base::SetWindowsVersionCodeOverride(code); }
    ~TVersionGuard() { base::SetWindowsVersionCodeOverride(0); }
    TVersionGuard(const TVersionGuard&) = delete;
    TVersionGuard& operator=(const TVersionGuard&) = delete;
};

} // namespace testing_support
