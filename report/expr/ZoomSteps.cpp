#include "report/expr/ZoomSteps.h"

namespace report {

std::array<float, kZoomStepCount>& ZoomSteps()
{
    static std::array<float, kZoomStepCount> steps = {0.32f, 0.4f, 0.5f, 0.64f, 0.75f, 0.83f,
                                                      1.0f,  1.2f, 1.5f, 2.0f,  3.0f};
    return steps;
}

int NearestZoomStep(int percent)
{
    const std::array<float, kZoomStepCount>& steps = ZoomSteps();
    const double half = percent / 50.0;
    for (int i = 0; i + 1 < kZoomStepCount; ++i)
        // the sum of the two single-precision entries, formed without rounding to single
        if (half < double(steps[i]) + double(steps[i + 1]))
            return i;
    return kZoomStepCount - 1;
}

} // namespace report
