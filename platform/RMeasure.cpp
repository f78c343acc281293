/*
 * Builds the measuring and printing devices as 1x1 images, each created once on first use, and
 * gives fonts with hinting off and metrics taken on those devices.
 */
#include "platform/RMeasure.h"

#include <QImage>

#include <cmath>

namespace platform {

namespace {

QImage DeviceAt(int dpi)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // Rounded to whole dots per meter: 100 dpi gives 3937.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QPaintDevice* PrintedFontDevice()
{
    static QImage device = DeviceAt(PrintedFontDpi);
    return &device;
}

QFont PrintedFont(const QFont& font)
{
    QFont f = MeasureFont(font);
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() * (PrintedFontDpi / MeasureDpi));
    return f;
}

} // namespace

QPaintDevice* MeasureDevice()
{
    static QImage device = DeviceAt(MeasureDpi);
    return &device;
}

int MeasurePixels(int points)
{
    return int(std::lround(points * double(MeasureDpi) / 72.0));
}

QFont MeasureFont(const QFont& font)
{
    QFont f = font;
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFontMetrics MeasureMetrics(const QFont& font)
{
    return QFontMetrics(MeasureFont(font), MeasureDevice());
}

TMeasureMetrics::TMeasureMetrics(const QFont& font) : m_metrics(PrintedFont(font), PrintedFontDevice()) {}

} // namespace platform
