#include "platform/RMeasure.h"

#include <QImage>

#include <cmath>

namespace platform {

QPaintDevice* MeasureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(MeasureDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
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

QFontMetricsF MeasureMetricsF(const QFont& font)
{
    return QFontMetricsF(MeasureFont(font), MeasureDevice());
}

} // namespace platform
