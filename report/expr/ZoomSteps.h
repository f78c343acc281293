// The preview's zoom steps, shared by the preview, the designer and the
// notice printing.
#pragma once

#include <array>

namespace report {

constexpr int kZoomStepCount = 11;

// Screen pixels per 1/100 inch of zoom steps 0 to 10; 0.32 to 3.0 at start.
// A program may change an entry for the rest of its run; readers take the
// entries as they are at the time.
std::array<float, kZoomStepCount>& ZoomSteps();

// The step for a percentage: the first i (0-9) with percent / 50 below
// step i + step i + 1 (percent / 100 below the midpoint of the two), else
// 10. A percentage exactly at a midpoint goes to the larger step.
int NearestZoomStep(int percent);

} // namespace report
