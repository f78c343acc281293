// Text of the display list drawn as one run of glyphs at given positions:
// printers and PDF get one text object per run instead of one per
// character, and screens draw it in one pass.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <QVector>

class QPainter;

namespace platform {

struct TMfFont;

// A list font with what drawing its runs needs, made once.
struct TRunFont {
    QFont Font;
    QFontMetricsF Metrics;
    QRawFont Raw;
};

// The drawing font of a list font; the last fonts used are kept.
const TRunFont& RunFontOf(const TMfFont& font);

// Draws chars with the baseline at y, the first character at x and each
// next one the given advance further (one advance per UTF-16 unit). Blanks
// draw nothing; a character the font has no glyph for, or that is not
// printable, is drawn on its own as Qt draws it (with a fallback font).
void DrawTextRun(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                 const QVector<double>& advances);

} // namespace platform
