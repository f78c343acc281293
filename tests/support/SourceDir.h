// Where the tests find the project's source files (shipped data, fixtures).
#pragma once

#include <QString>

namespace testing_support {

// The project's source folder, ending with "/".
QString SourceDir();

} // namespace testing_support
