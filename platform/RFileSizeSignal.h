// A write past the file-size limit must fail with an error the program
// reports, not end the program by a signal.
#pragma once

namespace platform {

void IgnoreFileSizeSignal();

} // namespace platform
