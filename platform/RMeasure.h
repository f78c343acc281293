// The measuring device: text is measured at 100 pixels per inch with hinting
// off, so a layout measured here is the layout printed at any resolution.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

class QPaintDevice;

namespace platform {

constexpr int MeasureDpi = 100;

// The 100-dpi device (a 1x1 image).
QPaintDevice* MeasureDevice();

// Points to whole pixels of the measuring device (10 points give 14).
int MeasurePixels(int points);

// The font as the measuring device sees it: hinting off.
QFont MeasureFont(const QFont& font);
QFontMetrics MeasureMetrics(const QFont& font);
QFontMetricsF MeasureMetricsF(const QFont& font);

} // namespace platform
