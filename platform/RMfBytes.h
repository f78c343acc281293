// What the EMF and WMF codecs share: little-endian byte access (a read past
// the end yields 0 and marks the reader failed, so no size in a file is
// trusted) and the Windows values of colours, pens, brushes and rectangles.
#pragma once

#include "platform/RMetafile.h"

#include <QByteArray>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace platform::mfbytes {

class TByteReader
{
public:
    TByteReader(const QByteArray& data, qint64 begin = 0, qint64 end = -1)
        : m_data(data), m_pos(begin), m_begin(begin), m_end(end < 0 ? data.size() : std::min<qint64>(end, data.size()))
    {
        if (m_begin > m_end)
            m_ok = false;
    }

    bool Ok() const { return m_ok; }
    qint64 Pos() const { return m_pos; }
    qint64 Left() const { return m_pos <= m_end ? m_end - m_pos : 0; }
    bool Has(qint64 n) const { return n >= 0 && n <= Left(); }
    void Seek(qint64 pos)
    {
        if (pos < m_begin || pos > m_end)
            m_ok = false;
        else
            m_pos = pos;
    }
    void Skip(qint64 n) { Seek(m_pos + n); }

    quint8 U8() { return quint8(Take<1>()); }
    quint16 U16() { return quint16(Take<2>()); }
    qint16 I16() { return qint16(quint16(Take<2>())); }
    quint32 U32() { return quint32(Take<4>()); }
    qint32 I32() { return qint32(quint32(Take<4>())); }
    float F32()
    {
        const quint32 bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    QByteArray Bytes(qint64 n)
    {
        if (!Has(n)) {
            m_ok = false;
            return {};
        }
        QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }

private:
    const QByteArray& m_data;
    qint64 m_pos;
    qint64 m_begin;
    qint64 m_end;
    bool m_ok = true;

    template <int N> quint64 Take()
    {
        if (!Has(N)) {
            m_ok = false;
            m_pos = m_end;
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < N; ++i)
            v |= quint64(quint8(m_data[m_pos + i])) << (8 * i);
        m_pos += N;
        return v;
    }
};

class TByteWriter
{
public:
    explicit TByteWriter(QByteArray& out) : m_out(out) {}
    qint64 Pos() const { return m_out.size(); }
    void U8(quint8 v) { m_out.append(char(v)); }
    void U16(quint16 v) { Put(v, 2); }
    void I16(qint16 v) { Put(quint16(v), 2); }
    void U32(quint32 v) { Put(v, 4); }
    void I32(qint32 v) { Put(quint32(v), 4); }
    void F32(float f)
    {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Bytes(const QByteArray& b) { m_out.append(b); }
    void Zeros(qint64 n) { m_out.append(QByteArray(n, '\0')); }
    void PadTo(int multiple)
    {
        while (m_out.size() % multiple)
            m_out.append('\0');
    }
    void PatchU32(qint64 at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_out[at + i] = char((v >> (8 * i)) & 0xff);
    }
    void PatchU16(qint64 at, quint16 v)
    {
        m_out[at] = char(v & 0xff);
        m_out[at + 1] = char(v >> 8);
    }

private:
    QByteArray& m_out;
    void Put(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_out.append(char((v >> (8 * i)) & 0xff));
    }
};

// Writers create each pen, brush and font once and select it again later:
// the handle of an object's bytes; created tells that it is new. -1 when
// the 16-bit table is full.
class THandleCache
{
public:
    explicit THandleCache(int first) : m_next(first) {}
    int Handle(quint32 kind, const QByteArray& body, bool& created)
    {
        const QByteArray key = QByteArray::number(kind) + ':' + body;
        const auto it = m_handles.find(key);
        created = it == m_handles.end();
        if (!created)
            return it->second;
        if (m_next >= 65535)
            return -1;
        m_handles.emplace(key, m_next);
        return m_next++;
    }
    // One more than the highest handle given.
    int End() const { return m_next; }

private:
    int m_next;
    std::map<QByteArray, int> m_handles;
};

// Colours as Windows stores them: 0x00bbggrr.
inline quint32 ToColorRef(quint32 rgb)
{
    return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}
inline quint32 FromColorRef(quint32 ref)
{
    return 0xff000000u | ((ref & 0xff) << 16) | (ref & 0xff00) | ((ref >> 16) & 0xff);
}

inline TMfPenStyle PenStyleFromWin(quint32 style)
{
    switch (style & 0x0f) {
    case 1: return TMfPenStyle::Dash;
    case 2: return TMfPenStyle::Dot;
    case 3: return TMfPenStyle::DashDot;
    case 4: return TMfPenStyle::DashDotDot;
    case 5: return TMfPenStyle::Null;
    default: return TMfPenStyle::Solid; // inside-frame and user styles too
    }
}

// BS_SOLID 0, BS_NULL 1, BS_HATCHED 2 with HS_HORIZONTAL .. HS_DIAGCROSS 0..5.
inline TMfBrush BrushFromWin(quint32 style, quint32 colorRef, quint32 hatch)
{
    TMfBrush b;
    b.Color = FromColorRef(colorRef);
    if (style == 1)
        b.Style = TMfBrushStyle::Null;
    else if (style == 2 && hatch <= 5)
        b.Style = TMfBrushStyle(int(TMfBrushStyle::Horizontal) + int(hatch));
    return b;
}

inline void BrushToWin(const TMfBrush& b, quint32& style, quint32& hatch)
{
    hatch = 0;
    switch (b.Style) {
    case TMfBrushStyle::Solid: style = 0; break;
    case TMfBrushStyle::Null: style = 1; break;
    default:
        style = 2;
        hatch = quint32(int(b.Style) - int(TMfBrushStyle::Horizontal));
        break;
    }
}

// Coordinates read from a file are bounded to this, so that sizes and
// edges computed from them later stay far inside 32 bits.
constexpr qint64 MfCoordinateLimit = qint64(1) << 24;
inline qint64 BoundCoordinate(qint64 v)
{
    return std::clamp(v, -MfCoordinateLimit, MfCoordinateLimit);
}
// A 64-bit result written into a 32-bit field of a file.
inline qint32 Saturated32(qint64 v)
{
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// A rectangle by corner and size (a size may be negative: mirrored), each
// bounded as it is read.
inline QRect SizedRect(qint64 x, qint64 y, qint64 w, qint64 h)
{
    return QRect(int(BoundCoordinate(x)), int(BoundCoordinate(y)), int(BoundCoordinate(w)), int(BoundCoordinate(h)));
}

// Exclusive right and bottom edges (GDI arguments), in any order.
inline QRect EdgeRect(qint64 l, qint64 t, qint64 r, qint64 b)
{
    l = BoundCoordinate(l);
    t = BoundCoordinate(t);
    r = BoundCoordinate(r);
    b = BoundCoordinate(b);
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

// Arcs, chords and pies: drawn counter-clockwise from the start radial to
// the end radial of the ellipse in box.
enum class TArcKind { Arc, Chord, Pie };
inline void AddArc(TMetafile& list, TArcKind kind, const QRect& box, QPoint start, QPoint end)
{
    const QRectF r(box);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QPointF c = r.center();
    const auto angle = [&](QPoint p) {
        return std::atan2(-(p.y() - c.y()) / r.height(), (p.x() - c.x()) / r.width()) * 180.0 / M_PI;
    };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
    QPolygonF outline = path.toSubpathPolygons().value(0);
    if (kind == TArcKind::Arc) {
        list.Add(mf::Polyline{outline.toPolygon()});
        return;
    }
    if (kind == TArcKind::Pie)
        outline.prepend(c);
    list.Add(mf::Polygon{outline.toPolygon()});
}

// A blit without a source bitmap fills with the brush, or white or black.
inline void AddPatternFill(TMetafile& list, quint32 rop, const TMfBrush& brush, const QRect& dest)
{
    TMfBrush fill = brush;
    if (rop == 0x00FF0062) // WHITENESS
        fill = TMfBrush{TMfBrushStyle::Solid, 0xffffffff};
    else if (rop == 0x00000042) // BLACKNESS
        fill = TMfBrush{TMfBrushStyle::Solid, 0xff000000};
    list.Add(mf::Save{});
    list.Add(mf::Pen{TMfPen{TMfPenStyle::Null, 0, 0xff000000}});
    list.Add(mf::Brush{fill});
    list.Add(mf::Rectangle{dest.normalized()});
    list.Add(mf::Restore{});
}

} // namespace platform::mfbytes
