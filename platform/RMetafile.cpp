/*
 * Plays a recorded drawing list onto a QPainter, and flattens a list so that nested pictures and
 * world transforms are baked into the outer list's coordinates. Playback runs a TPlayer over the
 * records: each record updates a TPlayState and the painter together, Save and Restore push both,
 * and a nested picture gets its own player whose base transform maps the picture's bounds onto its
 * destination. Flattening runs a TFlattener that tracks the current transform, font and pen,
 * rewrites coordinates, pen widths and font heights through it, and turns rotated or sheared
 * shapes into polygons. Both stop descending into pictures at MaxPictureDepth.
 */
#include "platform/RMetafile.h"
#include "platform/RTextRun.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform {

// Scales the bounds from the list's own resolution to dpi: a list at 100 dpi and 850 wide is 5100
// wide at 600. A Dpi of zero or less is taken as already being dpi.
QSize TMetafile::SizeAt(double dpi) const
{
    const double f = Dpi > 0 ? dpi / Dpi : 1.0;
    return QSize(int(std::lround(Bounds.width() * f)), int(std::lround(Bounds.height() * f)));
}

// Gives a Qt font sized in pixels, with hinting and kerning off and outlines preferred. A negative
// height is used directly as the pixel size. A positive height is a cell height, converted by
// measuring the face at 1000 pixels: if ascent plus descent is 1200 there, a height of 24 gives 20
// pixels. A zero height falls back to 13 pixels and is not converted.
QFont ToQFont(const TMfFont& font)
{
    QFont q(font.Face);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    q.setStyleStrategy(QFont::PreferOutline);
    int pixels = std::abs(font.Height);
    if (pixels == 0)
        pixels = 13;
    if (font.Height > 0) {
        // a positive height is the cell height: ascent and descent together
        QFont probe = q;
        probe.setPixelSize(1000);
        const QFontMetricsF fm(probe);
        const double cell = fm.ascent() + fm.descent();
        if (cell > 0)
            pixels = std::max(1, int(std::lround(pixels * 1000.0 / cell)));
    }
    q.setPixelSize(pixels);
    // Weights of zero or less mean 400; any other weight is clamped to 100 to 900.
    const int weight = font.Weight <= 0 ? 400 : std::clamp(font.Weight, 100, 900);
    q.setWeight(QFont::Weight(weight));
    q.setItalic(font.Italic);
    q.setUnderline(font.Underline);
    q.setStrikeOut(font.StrikeOut);
    return q;
}

namespace {

// A null style gives no pen. Pens wider than 1 get round caps and joins, narrower ones flat caps
// and miter joins, and any style not listed draws solid.
QPen ToQPen(const TMfPen& pen)
{
    if (pen.Style == TMfPenStyle::Null)
        return QPen(Qt::NoPen);
    QPen q{QColor(pen.Color)};
    q.setWidth(std::clamp(pen.Width, 0, (1 << 15) - 1)); // Qt takes widths below 32768; 0 is its cosmetic pen too
    q.setCapStyle(pen.Width > 1 ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(pen.Width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    switch (pen.Style) {
    case TMfPenStyle::Dash: q.setStyle(Qt::DashLine); break;
    case TMfPenStyle::Dot: q.setStyle(Qt::DotLine); break;
    case TMfPenStyle::DashDot: q.setStyle(Qt::DashDotLine); break;
    case TMfPenStyle::DashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

// Each hatch style becomes the matching Qt pattern in the brush colour; a null style gives no
// brush and any other style a solid fill.
QBrush ToQBrush(const TMfBrush& brush)
{
    const QColor c(brush.Color);
    switch (brush.Style) {
    case TMfBrushStyle::Null: return QBrush(Qt::NoBrush);
    case TMfBrushStyle::Horizontal: return QBrush(c, Qt::HorPattern);
    case TMfBrushStyle::Vertical: return QBrush(c, Qt::VerPattern);
    case TMfBrushStyle::FDiagonal: return QBrush(c, Qt::FDiagPattern);
    case TMfBrushStyle::BDiagonal: return QBrush(c, Qt::BDiagPattern);
    case TMfBrushStyle::Cross: return QBrush(c, Qt::CrossPattern);
    case TMfBrushStyle::DiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c);
    }
}

// A Windows rectangle (right and bottom edges excluded) as Qt strokes it:
// the pen runs along the outermost pixels.
QRectF Outline(const QRect& r)
{
    // A 10x10 rectangle at 0,0 becomes 9x9 at 0.5,0.5, so a one-pixel pen covers pixels 0 to 9.
    return QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1.0, r.height() - 1.0);
}

// The state a list can change, copied whole onto the Save stack; it starts as black text on an
// opaque white background, aligned left and top.
struct TPlayState
{
    TMfFont Font;
    TMfPen Pen;
    TMfBrush Brush;
    QRgb TextColor = 0xff000000;
    QRgb BkColor = 0xffffffff;
    bool Opaque = true;
    quint32 Align = TaLeft | TaTop;
    // Current position, set by MoveTo and LineTo.
    QPoint Pos;
    // The list's transform, applied before the base (World * m_base), so it acts in list
    // coordinates.
    QTransform World;
};

// Plays one list: the base maps list coordinates to the painter, depth counts picture nesting, and
// drawImage, when set, draws bitmaps in place of QPainter::drawImage.
class TPlayer
{
public:
    TPlayer(QPainter& painter, const QTransform& base, int depth, const TImageDraw& drawImage)
        : m_painter(painter), m_base(base), m_depth(depth), m_drawImage(drawImage)
    {
        // The clip present at the start is kept in device coordinates, so ResetClip can return to
        // it whatever transform is set by then.
        if (painter.hasClipping())
            m_outerClip = painter.transform().map(painter.clipPath());
        m_hadClip = painter.hasClipping();
    }

    void Run(const TMetafile& list)
    {
        // The painter starts from the default state under the base transform; records then change
        // it one by one.
        Apply();
        for (const TMfRecord& record : list.Records)
            std::visit([this](const auto& r) { Do(r); }, record);
        // Saves the list left open are closed, so every painter.save made here has its restore
        // before the caller restores.
        while (!m_stack.empty())
            Do(mf::Restore{});
    }

private:
    QPainter& m_painter;
    QTransform m_base;
    int m_depth;
    const TImageDraw& m_drawImage;
    TPlayState m_state;
    std::vector<TPlayState> m_stack;
    QPainterPath m_outerClip;
    bool m_hadClip = false;

    // Pushes all of m_state to the painter: pen, brush, background and the combined transform.
    void Apply()
    {
        m_painter.setTransform(m_state.World * m_base);
        m_painter.setPen(ToQPen(m_state.Pen));
        m_painter.setBrush(ToQBrush(m_state.Brush));
        m_painter.setBackground(QColor(m_state.BkColor));
        m_painter.setBackgroundMode(m_state.Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    }

    // Font, text colour and alignment change only the state; Text records read them when drawn.
    void Do(const mf::Font& r) { m_state.Font = r.Value; }
    void Do(const mf::Pen& r)
    {
        m_state.Pen = r.Value;
        m_painter.setPen(ToQPen(r.Value));
    }
    void Do(const mf::Brush& r)
    {
        m_state.Brush = r.Value;
        m_painter.setBrush(ToQBrush(r.Value));
    }
    void Do(const mf::TextColor& r) { m_state.TextColor = r.Color; }
    void Do(const mf::BkColor& r)
    {
        m_state.BkColor = r.Color;
        m_painter.setBackground(QColor(r.Color));
    }
    void Do(const mf::BkMode& r)
    {
        m_state.Opaque = r.Opaque;
        m_painter.setBackgroundMode(r.Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    }
    void Do(const mf::TextAlign& r) { m_state.Align = r.Flags; }
    void Do(const mf::MoveTo& r) { m_state.Pos = r.Pos; }
    // The position moves even with a null pen, so the next LineTo starts from here.
    void Do(const mf::LineTo& r)
    {
        if (m_state.Pen.Style != TMfPenStyle::Null)
            m_painter.drawLine(m_state.Pos, r.Pos);
        m_state.Pos = r.Pos;
    }
    // without a pen the fill covers the whole rectangle
    QRectF Shape(const QRect& r) const
    {
        return m_state.Pen.Style == TMfPenStyle::Null ? QRectF(r) : Outline(r);
    }
    void Do(const mf::Rectangle& r) { m_painter.drawRect(Shape(r.Rect)); }
    void Do(const mf::RoundRect& r)
    {
        // The corner's width and height are halved into the radii Qt takes.
        m_painter.drawRoundedRect(Shape(r.Rect), r.Corner.width() / 2.0, r.Corner.height() / 2.0,
                                  Qt::AbsoluteSize);
    }
    void Do(const mf::Ellipse& r) { m_painter.drawEllipse(Shape(r.Rect)); }
    // The odd-even rule leaves holes where the outline crosses itself.
    void Do(const mf::Polygon& r) { m_painter.drawPolygon(r.Points, Qt::OddEvenFill); }
    void Do(const mf::Polyline& r)
    {
        if (m_state.Pen.Style != TMfPenStyle::Null)
            m_painter.drawPolyline(r.Points);
    }
    void Do(const mf::Bitmap& r)
    {
        if (r.Image.isNull())
            return;
        // Smooth scaling off keeps hard pixel edges on enlarged bitmaps; the hint stays on the
        // painter until a restore.
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (m_drawImage)
            m_drawImage(m_painter, QRectF(r.Dest), r.Image, QRectF(r.Source));
        else
            m_painter.drawImage(QRectF(r.Dest), r.Image, QRectF(r.Source));
    }
    void Do(const mf::Picture& r)
    {
        // A missing list is skipped, and nesting stops at MaxPictureDepth, so a list reached
        // through its own pictures cannot recurse without end.
        if (!r.List || m_depth + 1 >= MaxPictureDepth)
            return;
        m_painter.save();
        // The nested base maps the picture's bounds onto Dest, then applies this list's current
        // World and base.
        TPlayer nested(m_painter, NestedBase(*r.List, QRectF(r.Dest), m_state.World * m_base), m_depth + 1,
                       m_drawImage);
        nested.Run(*r.List);
        m_painter.restore();
        // Restore brings the painter back to before the picture; Apply then sets this list's state
        // on it again.
        Apply();
    }
    void Do(const mf::ClipRect& r) { Clip(QRectF(r.Rect)); }
    // Qt intersects with a switched-off clip too: a first clip replaces
    void Clip(const QRectF& rect)
    {
        m_painter.setClipRect(rect, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    void Do(const mf::ResetClip&)
    {
        // With no clip at the start, clipping is simply switched off. Otherwise the outer clip is
        // set under an identity transform, since it is in device coordinates, and the list's
        // transform is put back; this drops every clip the list added.
        if (!m_hadClip) {
            m_painter.setClipping(false);
            return;
        }
        m_painter.setTransform(QTransform());
        m_painter.setClipPath(m_outerClip);
        m_painter.setTransform(m_state.World * m_base);
    }
    void Do(const mf::Save&)
    {
        // Save copies both the state and the painter's state, so the two stacks stay the same
        // depth.
        m_stack.push_back(m_state);
        m_painter.save();
    }
    void Do(const mf::Restore&)
    {
        // A Restore with nothing saved is ignored, which also stops the painter restoring past
        // what the caller saved.
        if (m_stack.empty())
            return;
        m_state = m_stack.back();
        m_stack.pop_back();
        m_painter.restore();
    }
    void Do(const mf::Transform& r)
    {
        // The matrix replaces the world transform rather than multiplying into it.
        m_state.World = r.Matrix;
        m_painter.setTransform(m_state.World * m_base);
    }
    void Do(const mf::Text& r);

public:
    // Maps the list's bounds onto target, then applies outer: bounds 0,0 sized 200x100 into a
    // target at 10,20 sized 400x50 give scales 2 and 0.5 and offsets 10 and 20. A side of zero or
    // negative length keeps scale 1.
    static QTransform NestedBase(const TMetafile& list, const QRectF& target, const QTransform& outer)
    {
        const QRect b = list.Bounds;
        const double sx = b.width() > 0 ? target.width() / b.width() : 1.0;
        const double sy = b.height() > 0 ? target.height() / b.height() : 1.0;
        const QTransform toTarget(sx, 0, 0, sy, target.x() - b.x() * sx, target.y() - b.y() * sy);
        return toTarget * outer;
    }
};

// The largest glyph, in device pixels, drawn through the glyph cache, and
// the largest ratio of its two scales.
constexpr double MaxCachedGlyphPixels = 2048;
constexpr double MaxGlyphSqueeze = 16;

// Text of the list at its advances. Glyphs far larger than a page (in the
// list or on the device), or squeezed along one side (a picture stretched
// out of shape), are filled as outlines: the glyph cache cannot render them.
void DrawListText(QPainter& painter, const TRunFont& run, double x, double y, const QString& chars,
                  const QVector<double>& advances, const QColor& color)
{
    const QTransform t = painter.worldTransform();
    // Scales along each axis of the device: a picture stretched 40 times across and 2 times down
    // gives 40 and 2, a ratio of 20, over MaxGlyphSqueeze, so its text is filled as outlines.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const bool outlines = run.Font.pixelSize() > MaxCachedGlyphPixels
                          || std::abs(run.Metrics.height()) * std::max(sx, sy) > MaxCachedGlyphPixels
                          || std::max(sx, sy) > MaxGlyphSqueeze * std::min(sx, sy);
    if (!outlines) {
        DrawTextRun(painter, run, x, y, chars, advances);
        return;
    }
    const auto fill = [&](const QString& text) {
        QPainterPath path;
        path.addText(QPointF(x, y), run.Font, text);
        painter.fillPath(path, color);
    };
    // Each character is its own path at its own advance, so the recorded spacing holds; a
    // surrogate pair is one glyph and uses both advances, and spaces only move x.
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QChar c = chars[i];
        if (c.isHighSurrogate() && i + 1 < chars.size()) {
            fill(chars.mid(i, 2));
            x += advances[i] + advances[i + 1];
            ++i;
            continue;
        }
        if (!c.isSpace())
            fill(QString(c));
        x += advances[i];
    }
}

void TPlayer::Do(const mf::Text& r)
{
    // Text with no characters still runs when opaque, to fill its clip rectangle.
    if (r.Chars.isEmpty() && !r.Opaque)
        return;
    const TRunFont& run = RunFontOf(m_state.Font);
    const QFontMetricsF& fm = run.Metrics;
    QVector<double> advances;
    advances.reserve(r.Chars.size());
    // Recorded advances are used only when there is one per character; otherwise each character's
    // advance in the font is taken.
    const bool given = r.Advances.size() == r.Chars.size();
    double width = 0;
    for (qsizetype i = 0; i < r.Chars.size(); ++i) {
        const double a = given ? r.Advances[i] : fm.horizontalAdvance(r.Chars[i]);
        advances << a;
        width += a;
    }
    double x = 0;
    // x shifts the text so Pos is its left, centre or right: text 300 wide and centred starts at
    // -150.
    switch (m_state.Align & TaHorizontalMask) {
    case TaRight: x = -width; break;
    case TaCenter: x = -width / 2; break;
    default: break;
    }
    // y is the baseline relative to Pos: top alignment puts it one ascent below, bottom one
    // descent above, baseline alignment at Pos.
    double y = fm.ascent();
    switch (m_state.Align & TaVerticalMask) {
    case TaBaseline: y = 0; break;
    case TaBottom: y = -fm.descent(); break;
    default: break;
    }
    // Plain text keeps the painter's state: a printer or a PDF writer then
    // gets no new state and transformation for every text.
    const bool plain = !r.Clipped && !r.Opaque && m_state.Font.Escapement == 0 && !m_state.Opaque;
    if (plain) {
        m_painter.setPen(QColor(m_state.TextColor));
        DrawListText(m_painter, run, r.Pos.x() + x, r.Pos.y() + y, r.Chars, advances, QColor(m_state.TextColor));
        // The pen is put back at once, since it was set to the text colour only for the glyphs.
        m_painter.setPen(ToQPen(m_state.Pen));
        return;
    }
    // Any other text runs inside save and restore, so its clip, rotation and background mode end
    // with it.
    m_painter.save();
    if (r.Clipped)
        Clip(QRectF(r.Clip));
    // The record's opaque fill covers its clip rectangle in list coordinates, before the move to
    // Pos.
    if (r.Opaque)
        m_painter.fillRect(QRectF(r.Clip), QColor(m_state.BkColor));
    m_painter.translate(r.Pos);
    // Escapement counts tenths of a degree: 900 rotates the painter by -90, so the text reads
    // upward.
    if (m_state.Font.Escapement != 0)
        m_painter.rotate(-(m_state.Font.Escapement / 10.0)); // negated as a double: any int value
    // Opaque background mode fills only the text box: from one ascent above the baseline to one
    // descent below, over the summed advances.
    if (m_state.Opaque)
        m_painter.fillRect(QRectF(x, y - fm.ascent(), width, fm.ascent() + fm.descent()),
                           QColor(m_state.BkColor));
    m_painter.setPen(QColor(m_state.TextColor));
    // Transparent mode keeps the glyph drawing from adding a second background.
    m_painter.setBackgroundMode(Qt::TransparentMode);
    DrawListText(m_painter, run, x, y, r.Chars, advances, QColor(m_state.TextColor));
    m_painter.restore();
}

} // namespace

// Plays the list scaled so its bounds fill target, under the painter's current transform, with the
// painter's state saved and restored around it.
void TMetafile::Play(QPainter& painter, const QRectF& target, const TImageDraw& drawImage) const
{
    painter.save();
    TPlayer player(painter, TPlayer::NestedBase(*this, target, painter.transform()), 0, drawImage);
    player.Run(*this);
    painter.restore();
}

QImage TMetafile::Render(QSize size) const
{
    // The image is at least 1x1 and starts white; the list is fitted to the requested size.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Play(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// ---- flattening

namespace {

// True when there is no rotation or shear, within 1e-9, so mapped rectangles stay rectangles.
bool AxisAligned(const QTransform& t)
{
    return std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9;
}

// Bounding rectangle of the mapped rectangle, rounded to integers.
QRect MapRect(const QTransform& t, const QRect& r)
{
    return t.mapRect(QRectF(r)).toRect();
}

// Length a unit along x or y takes after the transform, unchanged by rotation: a 30-degree
// rotation with scale 2 gives 2.
double ScaleX(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }
double ScaleY(const QTransform& t) { return std::hypot(t.m21(), t.m22()); }

// Writes records into m_out with every coordinate in the outermost list's space.
class TFlattener
{
public:
    explicit TFlattener(TMetafile& out) : m_out(out) {}

    void Run(const TMetafile& list, const QTransform& base, int depth)
    {
        struct TLevel { QTransform T; TMfFont Font; TMfPen Pen; };
        // Transform, font and pen are saved on entry and put back on exit, so a nested picture
        // leaves the outer list's values as they were.
        const QTransform savedBase = m_base;
        const QTransform savedT = m_t;
        const TMfFont savedFont = m_font;
        const TMfPen savedPen = m_pen;
        m_base = base;
        m_t = base;
        std::vector<TLevel> stack;
        for (const TMfRecord& record : list.Records) {
            if (const auto* p = std::get_if<mf::Picture>(&record)) {
                if (!p->List || depth + 1 >= MaxPictureDepth)
                    continue;
                // A picture becomes a Save, the default state, its own flattened records and a
                // Restore, so nothing it sets carries into the rest of the list.
                m_out.Add(mf::Save{});
                Defaults();
                Run(*p->List, TPlayer::NestedBase(*p->List, QRectF(p->Dest), m_t), depth + 1);
                m_out.Add(mf::Restore{});
                continue;
            }
            if (std::holds_alternative<mf::Save>(record)) {
                stack.push_back({m_t, m_font, m_pen});
                m_out.Add(mf::Save{});
                continue;
            }
            if (std::holds_alternative<mf::Restore>(record)) {
                // A Restore with nothing saved is dropped, as in playback.
                if (stack.empty())
                    continue;
                m_t = stack.back().T;
                m_font = stack.back().Font;
                m_pen = stack.back().Pen;
                stack.pop_back();
                m_out.Add(mf::Restore{});
                continue;
            }
            if (const auto* t = std::get_if<mf::Transform>(&record)) {
                // The transform itself is not written; the current font and pen are written again
                // so their height, escapement and width follow it.
                m_t = t->Matrix * m_base;
                m_out.Add(mf::Font{MapFont(m_font)});
                m_out.Add(mf::Pen{MapPen(m_pen)});
                continue;
            }
            std::visit([this](const auto& r) { Map(r); }, record);
        }
        // Saves left open are closed in the output.
        for (size_t i = 0; i < stack.size(); ++i)
            m_out.Add(mf::Restore{});
        m_base = savedBase;
        m_t = savedT;
        m_font = savedFont;
        m_pen = savedPen;
    }

private:
    TMetafile& m_out;
    QTransform m_base;
    QTransform m_t;
    TMfFont m_font;
    TMfPen m_pen;

    void Defaults()
    {
        m_font = TMfFont();
        m_pen = TMfPen();
        m_out.Add(mf::Font{TMfFont()});
        m_out.Add(mf::Pen{TMfPen()});
        m_out.Add(mf::Brush{TMfBrush()});
        m_out.Add(mf::TextColor{0xff000000});
        m_out.Add(mf::BkColor{0xffffffff});
        m_out.Add(mf::BkMode{true});
        m_out.Add(mf::TextAlign{TaLeft | TaTop});
    }

    TMfFont MapFont(TMfFont f) const
    {
        // Height scales by the vertical scale, and the escapement turns against the transform's
        // rotation: a 90-degree rotation takes 900 from it. The remainder by 3600 keeps the sign,
        // so -900 stays -900.
        f.Height = int(std::lround(f.Height * ScaleY(m_t)));
        const double angle = std::atan2(m_t.m12(), m_t.m11()) * 180.0 / M_PI;
        f.Escapement = int(std::lround(f.Escapement - angle * 10)) % 3600;
        return f;
    }
    TMfPen MapPen(TMfPen p) const
    {
        // Positive widths scale by the geometric mean of the two axis scales: scaling by 2 and 8
        // turns a width of 3 into 12, kept between 1 and 2^20. Width 0 stays 0.
        if (p.Width > 0)
            p.Width = int(std::clamp<double>(std::lround(p.Width * std::sqrt(std::abs(m_t.determinant()))), 1, 1 << 20));
        return p;
    }
    void AddShape(const QRect& rect, const QPainterPath& path, const TMfRecord& aligned)
    {
        // A shape keeps its own record only under an axis-aligned transform; otherwise its path is
        // mapped and stored as a fill polygon, so a rotated ellipse becomes a many-sided polygon.
        if (AxisAligned(m_t)) {
            m_out.Records.push_back(aligned);
            return;
        }
        m_out.Add(mf::Polygon{m_t.map(path).toFillPolygon().toPolygon()});
    }

    void Map(const mf::Font& r)
    {
        m_font = r.Value;
        m_out.Add(mf::Font{MapFont(r.Value)});
    }
    void Map(const mf::Pen& r)
    {
        m_pen = r.Value;
        m_out.Add(mf::Pen{MapPen(r.Value)});
    }
    template <class R> void Map(const R& r) { m_out.Add(r); } // state without coordinates
    void Map(const mf::Text& r)
    {
        mf::Text t = r;
        t.Pos = m_t.map(r.Pos);
        t.Clip = MapRect(m_t, r.Clip);
        const double sx = ScaleX(m_t);
        // Advances become running sums rounded one at a time, so rounding errors do not pile up:
        // advances 10, 10, 10 at scale 1.25 sum to 12.5, 25 and 37.5, round to 13, 25 and 38, and
        // give 13, 12 and 13.
        double sum = 0;
        int placed = 0;
        for (int& a : t.Advances) {
            sum = std::clamp(sum + a * sx, -1e9, 1e9); // the steps between places stay inside 32 bits
            const int next = int(std::lround(sum));
            a = next - placed;
            placed = next;
        }
        m_out.Add(std::move(t));
    }
    void Map(const mf::MoveTo& r) { m_out.Add(mf::MoveTo{m_t.map(r.Pos)}); }
    void Map(const mf::LineTo& r) { m_out.Add(mf::LineTo{m_t.map(r.Pos)}); }
    void Map(const mf::Rectangle& r)
    {
        QPainterPath path;
        path.addRect(QRectF(r.Rect));
        AddShape(r.Rect, path, mf::Rectangle{MapRect(m_t, r.Rect)});
    }
    void Map(const mf::RoundRect& r)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(r.Rect), r.Corner.width() / 2.0, r.Corner.height() / 2.0);
        // The corner uses only the diagonal scales; under rotation or shear AddShape writes a
        // polygon instead.
        const QSize corner(int(std::lround(r.Corner.width() * std::abs(m_t.m11()))),
                           int(std::lround(r.Corner.height() * std::abs(m_t.m22()))));
        AddShape(r.Rect, path, mf::RoundRect{MapRect(m_t, r.Rect), corner});
    }
    void Map(const mf::Ellipse& r)
    {
        QPainterPath path;
        path.addEllipse(QRectF(r.Rect));
        AddShape(r.Rect, path, mf::Ellipse{MapRect(m_t, r.Rect)});
    }
    void Map(const mf::Polygon& r) { m_out.Add(mf::Polygon{m_t.map(r.Points)}); }
    void Map(const mf::Polyline& r) { m_out.Add(mf::Polyline{m_t.map(r.Points)}); }
    // Only the destination is mapped; the source rectangle stays in image pixels.
    void Map(const mf::Bitmap& r) { m_out.Add(mf::Bitmap{MapRect(m_t, r.Dest), r.Source, r.Image}); }
    void Map(const mf::ClipRect& r) { m_out.Add(mf::ClipRect{MapRect(m_t, r.Rect)}); }
};

} // namespace

// Bounds and Dpi are kept and records flattened from the identity transform at depth 0, so the
// result plays at the same size with no Picture or Transform records.
TMetafile TMetafile::Flattened() const
{
    TMetafile out;
    out.Bounds = Bounds;
    out.Dpi = Dpi;
    TFlattener(out).Run(*this, QTransform(), 0);
    return out;
}

} // namespace platform
