/*
 * Checks NearestZoomStep, which maps a percentage to the index of the closest entry in the shared,
 * writable ZoomSteps table, with ties going to the larger step.
 */
#include "report/expr/ZoomSteps.h"

#include <gtest/gtest.h>

namespace {

using namespace report;

TEST(ZoomStepsTest, NearestStep)
{
    const struct
    {
        int percent;
        int step;
        const char* why;
    } cases[] = {
        {0, 0, "the smallest step"},
        {35, 0, "below the midpoint of 32 and 40"},
        {37, 1, "above it"},
        {64, 3, "a step itself"},
        {100, 6, "100 %"},
        {175, 9, "exactly the midpoint of 150 and 200 goes to the larger step"},
        {250, 10, "the midpoint of 200 and 300 too"},
        {1000, 10, "beyond the last step"},
        {-50, 0, "a negative percentage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestZoomStep(c.percent), c.step) << c.percent << ": " << c.why;
}

TEST(ZoomStepsTest, ReadersTakeChangedEntries)
{
    std::array<float, kZoomStepCount>& steps = ZoomSteps();
    EXPECT_FLOAT_EQ(steps[0], 0.32f);
    EXPECT_FLOAT_EQ(steps[10], 3.0f);
    // Worked numbers: twice 0.64 is 1.28, below 0.58 + 0.75 = 1.33, so 64 stays at step 3, while
    // 68 gives 1.36 and moves on. Restoring the entry keeps the other tests on the original table.
    const float saved = steps[3];
    steps[3] = 0.58f;
    EXPECT_EQ(NearestZoomStep(64), 3) << "1.28 < 0.58 + 0.75";
    EXPECT_EQ(NearestZoomStep(68), 4);
    steps[3] = saved;
    EXPECT_EQ(NearestZoomStep(68), 3);
}

} // namespace
