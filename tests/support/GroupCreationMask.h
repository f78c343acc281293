// The programs' creation mask while it lives: what a test makes is the
// group's to write, as what the programs make for the day is.
#pragma once

#include "platform/RFolderAccess.h"

#include <sys/stat.h>

namespace testing_support {

class TGroupCreationMask
{
public:
    TGroupCreationMask() : m_saved(mode_t(platform::UseGroupCreationMask())) {}
    ~TGroupCreationMask() { ::umask(m_saved); }
    TGroupCreationMask(const TGroupCreationMask&) = delete;
    TGroupCreationMask& operator=(const TGroupCreationMask&) = delete;

private:
    mode_t m_saved;
};

} // namespace testing_support
