#include "platform/RTextRun.h"
#include "platform/RMetafile.h"

#include <QGlyphRun>
#include <QPainter>

#include <vector>

namespace platform {

const TRunFont& RunFontOf(const TMfFont& font)
{
    // a page uses a handful of fonts; making one costs far more than a run
    constexpr size_t kept = 16;
    struct TEntry {
        TMfFont Key;
        TRunFont Value;
    };
    thread_local std::vector<TEntry> fonts;
    for (const TEntry& entry : fonts)
        if (entry.Key == font)
            return entry.Value;
    if (fonts.size() >= kept)
        fonts.pop_back();
    const QFont q = ToQFont(font);
    fonts.insert(fonts.begin(), TEntry{font, TRunFont{q, QFontMetricsF(q), QRawFont::fromFont(q)}});
    return fonts.front().Value;
}

void DrawTextRun(QPainter& painter, const TRunFont& font, double x, double y, const QString& chars,
                 const QVector<double>& advances)
{
    const qsizetype n = chars.size();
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
        run.setUnderline(font.Font.underline());
        run.setStrikeOut(font.Font.strikeOut());
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!alone.empty()) {
        painter.setFont(font.Font);
        for (const TAlone& a : alone)
            painter.drawText(a.At, a.Text);
    }
}

} // namespace platform
