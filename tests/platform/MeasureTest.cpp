#include "platform/RMeasure.h"

#include <QPaintDevice>

#include <gtest/gtest.h>

using namespace platform;

TEST(MeasureTest, HundredDotsPerInchWithoutHinting)
{
    EXPECT_EQ(MeasureDevice()->logicalDpiX(), 100);
    EXPECT_EQ(MeasureDevice()->logicalDpiY(), 100);
    EXPECT_EQ(MeasurePixels(10), 14);
    EXPECT_EQ(MeasurePixels(8), 11);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    EXPECT_EQ(MeasureFont(font).hintingPreference(), QFont::PreferNoHinting);
    // a 10-point font is about 14 pixels high on the device, whatever the screen
    const QFontMetricsF fm = MeasureMetricsF(font);
    EXPECT_NEAR(fm.ascent() + fm.descent(), 16.0, 1.5);
}
