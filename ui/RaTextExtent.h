// Fonts and text extents of the panels and controls. Text is measured on a
// 100-dpi device with hinting off, so a layout measured here is the layout
// printed; the panel fonts are sized in pixels of that device, so they paint
// the same on any screen.
#pragma once

#include "platform/RMeasure.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace ui {

// The 100-dpi measuring device of the platform layer.
using platform::MeasureDevice;
using platform::MeasureDpi;
using platform::MeasurePixels;

// "Tahoma", 8 points, the font of the wait panels and the progress box.
QFont PanelFont(bool bold, int points = 8);

int TextWidthS(const QFont& font, const QString& text);
int TextHeightS(const QFont& font, const QString& text);

// The installed font families: only fixed-pitch ones unless allFonts; never
// a font of Cyrillic or Greek only, a symbol font or a font for vertical
// writing ("@"), never a name twice.
void ListFontNames(bool allFonts, QStringList& list);

} // namespace ui
