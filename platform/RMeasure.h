// The measuring device: text is measured in pixels of 1/100 inch with hinting
// off, so a layout measured here is the layout printed at any resolution.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

class QPaintDevice;

namespace platform {

constexpr int MeasureDpi = 100;

// The resolution fonts are sized at for printing: a display list's (a font
// prints at whole pixels of it, 9 points at 75).
constexpr int PrintedFontDpi = 600;

// The 100-dpi device (a 1x1 image).
QPaintDevice* MeasureDevice();

// Points to whole pixels of the measuring device (10 points give 14).
int MeasurePixels(int points);

// The font as the measuring device sees it: hinting off.
QFont MeasureFont(const QFont& font);
QFontMetrics MeasureMetrics(const QFont& font);

// A font's metrics in pixels of the measuring device, taken from the font
// as it prints: sized at whole pixels of the printing resolution, not of
// the measuring device (which would make 9 points 13 pixels instead of
// 12.5, and the text 4 % wider than it prints). A font given in pixels is
// in pixels of the measuring device.
class TMeasureMetrics
{
public:
    explicit TMeasureMetrics(const QFont& font);

    double horizontalAdvance(QChar c) const { return m_metrics.horizontalAdvance(c) / Scale; }
    double horizontalAdvance(const QString& text) const { return m_metrics.horizontalAdvance(text) / Scale; }
    double height() const { return m_metrics.height() / Scale; }
    double ascent() const { return m_metrics.ascent() / Scale; }
    double descent() const { return m_metrics.descent() / Scale; }

private:
    static constexpr double Scale = double(PrintedFontDpi) / MeasureDpi;
    QFontMetricsF m_metrics;
};


} // namespace platform
