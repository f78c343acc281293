/*
 * Turns QPainter calls into display-list records and appends them to the list given to the device.
 * Each coordinate is mapped through the painter's current transform and rounded to integers as it
 * is recorded. Pen, brush, font, text colour and background mode are only held as Qt values until
 * something is drawn. Then the list value they stand for is appended only when it differs from the
 * last one appended. The device reports the list's Bounds and Dpi as its size and resolution, so
 * one painter unit is one list unit. SetNextTextAdvances passes advances to the engine for the
 * single next text item.
 */
#include "platform/RMetafileDevice.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>

#include <climits>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// Width is scaled by the square root of the transform's determinant, the mean scale of the two
// axes: width 2 under a uniform scale of 3 (determinant 9) records 6. Cosmetic or zero width
// records 0, and Qt styles with no list style fall back to Solid.
TMfPen FromQPen(const QPen& pen, const QTransform& t)
{
    TMfPen p;
    p.Color = pen.color().rgb();
    switch (pen.style()) {
    case Qt::NoPen: p.Style = TMfPenStyle::Null; break;
    case Qt::DashLine: p.Style = TMfPenStyle::Dash; break;
    case Qt::DotLine: p.Style = TMfPenStyle::Dot; break;
    case Qt::DashDotLine: p.Style = TMfPenStyle::DashDot; break;
    case Qt::DashDotDotLine: p.Style = TMfPenStyle::DashDotDot; break;
    default: p.Style = TMfPenStyle::Solid; break;
    }
    if (pen.isCosmetic() || pen.widthF() <= 0)
        p.Width = 0;
    else
        p.Width = std::max(1, int(std::lround(pen.widthF() * std::sqrt(std::abs(t.determinant())))));
    return p;
}

// Qt patterns with no list style, such as the dense ones and textures, keep the Solid default with
// the brush's colour.
TMfBrush FromQBrush(const QBrush& brush)
{
    TMfBrush b;
    b.Color = brush.color().rgb();
    switch (brush.style()) {
    case Qt::NoBrush: b.Style = TMfBrushStyle::Null; break;
    case Qt::HorPattern: b.Style = TMfBrushStyle::Horizontal; break;
    case Qt::VerPattern: b.Style = TMfBrushStyle::Vertical; break;
    case Qt::FDiagPattern: b.Style = TMfBrushStyle::FDiagonal; break;
    case Qt::BDiagPattern: b.Style = TMfBrushStyle::BDiagonal; break;
    case Qt::CrossPattern: b.Style = TMfBrushStyle::Cross; break;
    case Qt::DiagCrossPattern: b.Style = TMfBrushStyle::DiagCross; break;
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
        // a display list has no gradients: the first colour stands in
        if (brush.gradient() && !brush.gradient()->stops().isEmpty())
            b.Color = brush.gradient()->stops().first().second.rgb();
        break;
    default: break;
    }
    return b;
}

// With no rotation or shear terms, mapRect keeps a rectangle's exact shape, so a Rectangle or
// Ellipse record can hold it.
bool AxisAligned(const QTransform& t)
{
    return std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9;
}

// Rounds each edge, not the size, so rectangles that touch still share an edge: x 0.4 and width
// 2.2 give left 0, right round(2.6) = 3, width 3.
QRect RoundRect(const QRectF& r)
{
    const QRectF n = r.normalized();
    const int l = int(std::lround(n.left()));
    const int t = int(std::lround(n.top()));
    return QRect(l, t, int(std::lround(n.right())) - l, int(std::lround(n.bottom())) - t);
}

} // namespace

// Holds the list by reference, so the list must outlive the engine.
class TMetafileEngine : public QPaintEngine
{
public:
    // Claims every feature, so QPainter passes shapes, images and transforms to the engine as they
    // are.
    explicit TMetafileEngine(TMetafile& list) : QPaintEngine(AllFeatures), m_list(list) {}

    // Clearing the caches makes the first pen, brush and font of each painting session append
    // again. Baseline-left alignment matches drawTextItem, which records the baseline start point.
    bool begin(QPaintDevice*) override
    {
        m_pen.reset();
        m_brush.reset();
        m_font.reset();
        m_textColor.reset();
        m_opaque.reset();
        m_list.Add(mf::TextAlign{TaBaseline | TaLeft});
        Emit(mf::BkMode{false}, m_opaque, false);
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return Type(User + 7); }

    // The transform is taken first, so a clip set in the same update is mapped by the new
    // transform. Only the clip's bounding box is kept, and a rotated clip becomes the box that
    // encloses it.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_t = state.transform();
        if (flags & DirtyPen)
            m_qpen = state.pen();
        if (flags & DirtyBrush)
            m_qbrush = state.brush();
        if (flags & DirtyFont)
            m_qfont = state.font();
        if (flags & DirtyBackground)
            m_list.Add(mf::BkColor{state.backgroundBrush().color().rgb()});
        if (flags & DirtyBackgroundMode)
            Emit(mf::BkMode{state.backgroundMode() == Qt::OpaqueMode}, m_opaque,
                 state.backgroundMode() == Qt::OpaqueMode);
        if (flags & (DirtyClipRegion | DirtyClipPath)) {
            QRectF rect = (flags & DirtyClipPath) ? state.clipPath().boundingRect()
                                                  : QRectF(state.clipRegion().boundingRect());
            switch (state.clipOperation()) {
            case Qt::NoClip: m_list.Add(mf::ResetClip{}); break;
            // ClipRect only intersects, so a replacing clip resets first.
            case Qt::ReplaceClip:
                m_list.Add(mf::ResetClip{});
                m_list.Add(mf::ClipRect{RoundRect(m_t.mapRect(rect))});
                break;
            case Qt::IntersectClip: m_list.Add(mf::ClipRect{RoundRect(m_t.mapRect(rect))}); break;
            }
        } else if ((flags & DirtyClipEnabled) && !state.isClipEnabled()) {
            m_list.Add(mf::ResetClip{});
        }
    }

    // Under rotation or shear each rectangle becomes a four-point polygon.
    void drawRects(const QRectF* rects, int count) override
    {
        ShapeState();
        for (int i = 0; i < count; ++i) {
            if (AxisAligned(m_t))
                m_list.Add(mf::Rectangle{RoundRect(m_t.mapRect(rects[i]))});
            else
                m_list.Add(mf::Polygon{m_t.map(QPolygonF(rects[i])).toPolygon()});
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    // Each line is a MoveTo and LineTo pair, with both ends rounded after mapping.
    void drawLines(const QLineF* lines, int count) override
    {
        LineState();
        for (int i = 0; i < count; ++i) {
            m_list.Add(mf::MoveTo{m_t.map(lines[i].p1()).toPoint()});
            m_list.Add(mf::LineTo{m_t.map(lines[i].p2()).toPoint()});
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    // A rotated or sheared ellipse goes through drawPath and becomes polygons and polylines.
    void drawEllipse(const QRectF& r) override
    {
        if (!AxisAligned(m_t)) {
            QPainterPath path;
            path.addEllipse(r);
            drawPath(path);
            return;
        }
        ShapeState();
        m_list.Add(mf::Ellipse{RoundRect(m_t.mapRect(r))});
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        const QPolygon mapped = m_t.map(polygon).toPolygon();
        // Polyline mode uses only the pen. The other modes become a filled polygon, and their fill
        // rule is not recorded.
        if (mode == PolylineMode) {
            LineState();
            m_list.Add(mf::Polyline{mapped});
        } else {
            ShapeState();
            m_list.Add(mf::Polygon{mapped});
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QVector<QPointF> f;
        for (int i = 0; i < count; ++i)
            f << QPointF(points[i]);
        drawPolygon(f.constData(), count, mode);
    }
    // The fill is drawn with a Null pen so the outline is not drawn twice. Because the cached pen
    // then differs, LineState appends the real pen again before the outline polylines.
    void drawPath(const QPainterPath& path) override
    {
        if (m_qbrush.style() != Qt::NoBrush) {
            Ensure(TMfPen{TMfPenStyle::Null, 0, 0xff000000});
            Ensure(FromQBrush(m_qbrush));
            for (const QPolygonF& p : path.toFillPolygons(m_t))
                m_list.Add(mf::Polygon{p.toPolygon()});
        }
        if (m_qpen.style() != Qt::NoPen) {
            LineState();
            for (const QPolygonF& p : path.toSubpathPolygons(m_t))
                m_list.Add(mf::Polyline{p.toPolygon()});
        }
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    // Null images are dropped. The destination keeps only its mapped bounding box, and
    // toAlignedRect widens the source to whole pixels.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull())
            return;
        m_list.Add(mf::Bitmap{RoundRect(m_t.mapRect(r)), sr.toAlignedRect(), image});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override;

    // Set by TMetafileDevice::SetNextTextAdvances and used up by the next drawTextItem.
    QString NextText;
    QVector<double> NextAdvances;

private:
    TMetafile& m_list;
    QTransform m_t;
    QPen m_qpen;
    QBrush m_qbrush;
    QFont m_qfont;
    std::optional<TMfPen> m_pen;
    std::optional<TMfBrush> m_brush;
    std::optional<TMfFont> m_font;
    std::optional<QRgb> m_textColor;
    std::optional<bool> m_opaque;

    // Appends the record and caches the value only when the value differs from the last one
    // appended or nothing has been cached.
    template <class R, class V> void Emit(R record, std::optional<V>& last, const V& value)
    {
        if (last && *last == value)
            return;
        last = value;
        m_list.Add(std::move(record));
    }
    void Ensure(const TMfPen& pen) { Emit(mf::Pen{pen}, m_pen, pen); }
    void Ensure(const TMfBrush& brush) { Emit(mf::Brush{brush}, m_brush, brush); }
    void ShapeState()
    {
        Ensure(FromQPen(m_qpen, m_t));
        Ensure(FromQBrush(m_qbrush));
    }
    void LineState() { Ensure(FromQPen(m_qpen, m_t)); }
};

// Given advances apply only when the text matches exactly and has one advance per UTF-16 unit.
// They are cleared in every case, so they serve one item at most.
void TMetafileEngine::drawTextItem(const QPointF& p, const QTextItem& item)
{
    const QString text = item.text();
    QVector<double> given;
    if (text == NextText && NextAdvances.size() == text.size())
        given = NextAdvances;
    NextText.clear();
    NextAdvances.clear();
    if (text.isEmpty())
        return;
    const QFont font = item.font();
    const double dpi = m_list.Dpi > 0 ? m_list.Dpi : 600;
    // Without a pixel size, points are converted at the list's resolution: 12 pt at 600 dpi gives
    // 100 pixels.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
    const double sy = std::hypot(m_t.m21(), m_t.m22());
    const double sx = std::hypot(m_t.m11(), m_t.m12());

    TMfFont f;
    f.Face = font.family();
    // sy is the vertical scale, the length of the transform's y column. 100 pixels under sy 0.5
    // give Height -50, a character height that is never less than 1.
    f.Height = -std::max(1, int(std::lround(pixels * sy)));
    f.Weight = font.weight();
    f.Italic = font.italic();
    f.Underline = font.underline() || (item.renderFlags() & QTextItem::Underline);
    f.StrikeOut = font.strikeOut() || (item.renderFlags() & QTextItem::StrikeOut);
    // Negating Qt's y-down angle gives the list's counter-clockwise tenths: a Qt rotation of 90
    // degrees (m11 0, m12 1) records -900.
    f.Escapement = int(std::lround(-std::atan2(m_t.m12(), m_t.m11()) * 1800.0 / M_PI));
    Emit(mf::Font{f}, m_font, f);
    // Text takes the pen's colour.
    const QRgb color = m_qpen.color().rgb();
    Emit(mf::TextColor{color}, m_textColor, color);

    // advances measured as the list's resolution sees them, hinting off
    QFont measured = font;
    measured.setHintingPreference(QFont::PreferNoHinting);
    // Measured at a whole pixel size and scaled back by pixels / measured.pixelSize() to the
    // fractional size.
    measured.setPixelSize(std::max(1, int(std::lround(pixels))));
    const QFontMetricsF fm(measured);
    QVector<int> advances;
    advances.reserve(text.size());
    double sum = 0;
    int placed = 0;
    // letter spacing as the painter's layout applies it
    const bool percent = font.letterSpacingType() == QFont::PercentageSpacing;
    const double spacing = font.letterSpacing();
    // Percentage spacing scales the advance, and absolute spacing is added after scaling by sx. A
    // zero advance, as a low surrogate gets, stays zero.
    const auto spaced = [&](double a) {
        if (a == 0 || spacing == 0) // 0: no spacing set
            return a;
        return percent ? a * spacing / 100.0 : a + spacing * sx;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        double a = 0;
        if (!given.isEmpty())
            a = given[i] * sx;
        else if (c.isHighSurrogate() && i + 1 < text.size())
            a = spaced(fm.horizontalAdvance(text.mid(i, 2)) * sx * (pixels / measured.pixelSize()));
        else if (!c.isLowSurrogate())
            a = spaced(fm.horizontalAdvance(c) * sx * (pixels / measured.pixelSize()));
        // Each advance is the step between rounded running sums, so rounding errors do not add up:
        // three advances of 10.4 give sums 10, 21, 31 and advances 10, 11, 10.
        sum += a;
        const int next = int(std::lround(sum));
        advances << next - placed;
        placed = next;
    }
    // Recorded unclipped and transparent, at the mapped baseline start.
    mf::Text record;
    record.Pos = m_t.map(p).toPoint();
    record.Chars = text;
    record.Advances = advances;
    m_list.Add(std::move(record));
}

TMetafileDevice::TMetafileDevice(TMetafile& list)
    : m_list(list), m_engine(std::make_unique<TMetafileEngine>(list))
{
}

TMetafileDevice::~TMetafileDevice() = default;

void TMetafileDevice::SetNextTextAdvances(const QString& text, const QVector<double>& advances)
{
    m_engine->NextText = text;
    m_engine->NextAdvances = advances;
}

QPaintEngine* TMetafileDevice::paintEngine() const
{
    return m_engine.get();
}

// Sizes are at least 1. Millimetres come from list units: a width of 4960 at 600 dpi gives 210.
// Both resolutions equal Dpi, so painter units are list units.
int TMetafileDevice::metric(PaintDeviceMetric metric) const
{
    const int dpi = m_list.Dpi > 0 ? m_list.Dpi : 600;
    switch (metric) {
    case PdmWidth: return std::max(1, m_list.Bounds.width());
    case PdmHeight: return std::max(1, m_list.Bounds.height());
    case PdmWidthMM: return int(std::lround(m_list.Bounds.width() * 25.4 / dpi));
    case PdmHeightMM: return int(std::lround(m_list.Bounds.height() * 25.4 / dpi));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

} // namespace platform
