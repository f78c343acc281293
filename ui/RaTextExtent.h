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
// The width of any text in the font, as TextWidthS measures it.
int TextWidthOf(const QFont& font, const QString& text);

// A font's styles as a mask: bold 1, italic 2, underline 4, strike-out 8.
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
int FontStylesToMask(const QFont& font);
// Sets the styles of the mask on the font; bits above 8 are ignored.
void MaskToFontStyles(int mask, QFont& font);
int TextHeightS(const QFont& font, const QString& text);

// The installed font families: only fixed-pitch ones unless allFonts; never
// a font of Cyrillic or Greek only, a symbol font or a font for vertical
// writing ("@"), never a name twice.
void ListFontNames(bool allFonts, QStringList& list);

} // namespace ui
