// Stand-ins for the view layer's output operations until their own units
// are merged; each fails with 9.
#include "report/view/SestViewApi.h"

namespace report {

int WriteReportOutputFile(TSestavaTyp&, TPageFileFormat, const QString&, int, bool, bool)
{
    return 9;
}

int ShowReportPreview(TSestavaTyp&, const QRect&, int, int, int, int, bool)
{
    return 9;
}

} // namespace report
