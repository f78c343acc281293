#include "support/SourceDir.h"

namespace testing_support {

QString SourceDir()
{
    // Set by the build for this file alone, so that compiler caches shared
    // between checkouts still serve every other object.
    return QString::fromUtf8(MVQUELO_SOURCE_DIR "/");
}

} // namespace testing_support
