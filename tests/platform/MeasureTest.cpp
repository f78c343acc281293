#include "platform/RMeasure.h"

#include <QPaintDevice>

#include <cmath>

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
    const TMeasureMetrics fm(font);
    EXPECT_NEAR(fm.ascent() + fm.descent(), 16.0, 1.5);
}

// Text is measured as it prints: a font of the display list (600 dpi) is
// sized at whole pixels there, so 9 points measure 12.5 pixels of the
// measuring device, not the 13 that whole pixels of it would give.
TEST(MeasureTest, TextMeasuresAsWideAsItPrints)
{
    const QString text = QStringLiteral("Obřadní síň krematoria v Brně");
    for (const double points : {8.0, 9.0, 9.5, 10.0, 12.0, 36.0}) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(points);
        QFont printed = MeasureFont(font);
        printed.setPixelSize(int(std::lround(points * PrintedFontDpi / 72.0)));
        const double expected = QFontMetricsF(printed).horizontalAdvance(text) * MeasureDpi / PrintedFontDpi;
        const TMeasureMetrics fm(font);
        EXPECT_NEAR(fm.horizontalAdvance(text), expected, expected * 1e-3) << points;
        double sum = 0;
        for (const QChar c : text)
            sum += fm.horizontalAdvance(c);
        EXPECT_NEAR(sum, expected, expected * 5e-3) << points; // one by one, as a layout sums them
        EXPECT_NEAR(fm.height(), QFontMetricsF(printed).height() * MeasureDpi / PrintedFontDpi, 1e-6) << points;
    }
    // a font given in pixels of the measuring device keeps its size
    QFont pixels(QStringLiteral("Liberation Sans"));
    pixels.setPixelSize(13);
    QFont big = MeasureFont(pixels);
    big.setPixelSize(13 * PrintedFontDpi / MeasureDpi);
    EXPECT_NEAR(TMeasureMetrics(pixels).horizontalAdvance(text),
                QFontMetricsF(big).horizontalAdvance(text) * MeasureDpi / PrintedFontDpi, 0.01);
}
