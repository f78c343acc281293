#include "platform/RTextRun.h"
#include "platform/RMetafile.h"
#include "platform/RMetafileDevice.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <vector>

namespace platform {

namespace {

template <class TKey> const TRunFont& Kept(const TKey& key, QFont (*make)(const TKey&))
{
    // a page uses a handful of fonts; making one costs far more than a run
    constexpr size_t kept = 16;
    struct TEntry {
        TKey Key;
        TRunFont Value;
    };
    thread_local std::vector<TEntry> fonts;
    for (const TEntry& entry : fonts)
        if (entry.Key == key)
            return entry.Value;
    if (fonts.size() >= kept)
        fonts.pop_back();
    const QFont q = make(key);
    fonts.insert(fonts.begin(), TEntry{key, TRunFont{q, QFontMetricsF(q), QRawFont::fromFont(q)}});
    return fonts.front().Value;
}

QFont AsIs(const QFont& font)
{
    return font;
}

} // namespace

const TRunFont& RunFontOf(const TMfFont& font)
{
    return Kept<TMfFont>(font, ToQFont);
}

const TRunFont& RunFontOf(const QFont& font)
{
    return Kept<QFont>(font, AsIs);
}

namespace {

// On raster surfaces: one glyph run at the exact positions.
void DrawGlyphRun(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                  const QVector<double>& advances)
{
    const qsizetype n = chars.size();
    const double start = x;
    QVector<quint32> glyphs(n);
    int count = int(n);
    if (!font.Raw.isValid() || !font.Raw.glyphIndexesForChars(chars.constData(), int(n), glyphs.data(), &count))
        count = -1;
    // one glyph per UTF-16 unit unless the text holds surrogate pairs
    const bool direct = count == n;
    QVector<quint32> runGlyphs;
    QVector<QPointF> runPositions;
    runGlyphs.reserve(n);
    runPositions.reserve(n);
    struct TAlone {
        QPointF At;
        QString Text;
    };
    std::vector<TAlone> alone;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = chars[i];
        const QPointF at(x, y);
        if (c.isHighSurrogate() && i + 1 < n) {
            alone.push_back({at, chars.mid(i, 2)});
            x += advances[i] + advances[i + 1];
            ++i;
            continue;
        }
        x += advances[i];
        if (c.isSpace())
            continue;
        if (direct && glyphs[i] != 0 && c.isPrint()) {
            runGlyphs << glyphs[i];
            runPositions << at;
        } else {
            alone.push_back({at, QString(c)});
        }
    }
    if (!runGlyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font.Raw);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(runPositions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!alone.empty()) {
        QFont plain = font.Font;
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        painter.setFont(plain);
        for (const TAlone& a : alone)
            painter.drawText(a.At, a.Text);
    }
    // the painter would draw a glyph run's underline and strike-out from
    // the run's origin, and under a scaled painter elsewhere: they are drawn
    // here, from the first character to the end of the last one that is not
    // blank, as a printer draws them
    if (!font.Font.underline() && !font.Font.strikeOut())
        return;
    double right = start;
    double at = start;
    for (qsizetype i = 0; i < n; ++i) {
        at += advances[i];
        if (!chars[i].isSpace())
            right = at;
    }
    if (!(right > start))
        return;
    // at least one pixel of the surface
    const double scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const double thickness = std::max(font.Metrics.lineWidth(), scale > 0 ? 1.0 / scale : 1.0);
    const QBrush ink = painter.pen().brush();
    if (font.Font.underline())
        painter.fillRect(QRectF(start, y + font.Metrics.underlinePos(), right - start, thickness), ink);
    if (font.Font.strikeOut())
        painter.fillRect(QRectF(start, y - font.Metrics.strikeOutPos() - thickness / 2, right - start, thickness), ink);
}

// How far (in list units) a character may stand from its place in the list
// when a printer lays the text out itself: a twenty-fourth of a millimetre
// at 600 dots per inch.
constexpr double PieceTolerance = 1.0;

// On printers, PDF and recordings, which take a glyph run one glyph at a
// time: the text in pieces that the device lays out itself. The font's
// advances are stretched by the run's own proportion (a layout measured at
// another resolution is a little wider or narrower), and a piece lasts as
// long as that puts every character within the tolerance of its place.
void DrawTextPieces(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                    const QVector<double>& advances)
{
    const qsizetype n = chars.size();
    std::vector<double> natural(size_t(n), 0.0);
    double given = 0;
    double own = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const bool pair = chars[i].isHighSurrogate() && i + 1 < n;
        if (!chars[i].isLowSurrogate())
            natural[size_t(i)] = font.Metrics.horizontalAdvance(pair ? chars.mid(i, 2) : QString(chars[i]));
        given += advances[i];
        own += natural[size_t(i)];
    }
    const double stretch = own > 0 && given > 0 ? std::clamp(given / own, 0.5, 2.0) : 1.0;
    QFont stretched = font.Font;
    if (std::abs(stretch - 1.0) > 1e-6)
        stretched.setLetterSpacing(QFont::PercentageSpacing, stretch * 100.0);
    painter.setFont(stretched);
    qsizetype start = 0;
    double startX = x;
    double at = x; // where the device puts the next character
    const auto flush = [&](qsizetype end) {
        QString piece = chars.mid(start, end - start);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1); // trailing blanks draw nothing
        if (!piece.trimmed().isEmpty())
            painter.drawText(QPointF(startX, y), piece);
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (i > start && std::abs(at - x) > PieceTolerance && !chars[i].isLowSurrogate()) {
            flush(i);
            start = i;
            startX = x;
            at = x;
        }
        at += natural[size_t(i)] * stretch;
        x += advances[i];
    }
    flush(n);
}

} // namespace

void DrawTextRun(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                 const QVector<double>& advances)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster)
        DrawGlyphRun(painter, font, x, y, chars, advances);
    else
        DrawTextPieces(painter, font, x, y, chars, advances);
}

void DrawTextAt(QPainter& painter, const QPointF& origin, const QString& chars, const QVector<double>& advances)
{
    if (chars.isEmpty() || advances.size() != chars.size())
        return;
    if (auto* list = dynamic_cast<TMetafileDevice*>(painter.device())) {
        list->SetNextTextAdvances(chars, advances);
        painter.drawText(origin, chars);
        return;
    }
    DrawTextRun(painter, RunFontOf(painter.font()), origin.x(), origin.y(), chars, advances);
}

} // namespace platform
