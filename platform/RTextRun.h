// Text of the display list drawn as runs at given positions: printers and
// PDF get one text object per run instead of one per character, and
// screens draw it in one pass.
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

// The drawing font of a list font or of a Qt font; the last fonts used are
// kept.
const TRunFont& RunFontOf(const TMfFont& font);
const TRunFont& RunFontOf(const QFont& font);

// Draws chars with the baseline at y, the first character at x and each
// next one the given advance further (one advance per UTF-16 unit). On
// raster images: one glyph run at exactly those places (blanks draw
// nothing; a character the font has no glyph for, or that is not
// printable, is drawn on its own as Qt draws it, with a fallback font). On
// printers, PDF and recordings, which would take a glyph run one glyph at a
// time: pieces of text that the device lays out itself with the font
// stretched to the run's width, a new piece wherever that would put a
// character further than one list unit from its place.
void DrawTextRun(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                 const QVector<double>& advances);

// A text output with its advances in the painter's font, the baseline's
// start at origin: into a display list as one text record with those
// advances, elsewhere as DrawTextRun draws it.
void DrawTextAt(QPainter& painter, const QPointF& origin, const QString& chars, const QVector<double>& advances);

} // namespace platform
