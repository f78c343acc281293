// EMF reading and writing.
#include "platform/RMetafileIo.h"

#include "platform/RDib.h"
#include "platform/RMfBytes.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace platform {

using namespace mfbytes;

// Each direction uses the codec's function when one is set and Latin-1 otherwise; the reader calls
// FromBytes only for ANSI text records.
QByteArray TAnsiCodec::ToBytes(const QString& text) const
{
    return Encode ? Encode(text) : text.toLatin1();
}

QString TAnsiCodec::FromBytes(const QByteArray& bytes) const
{
    return Decode ? Decode(bytes) : QString::fromLatin1(bytes);
}

namespace {

// The record types this reader and writer handle; Record skips every other type.
enum EmrType : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolygon = 3,
    EmrPolyline = 4,
    EmrPolyBezierTo = 5,
    EmrPolylineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrSetWindowExtEx = 9,
    EmrSetWindowOrgEx = 10,
    EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12,
    EmrEof = 14,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetTextAlign = 22,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrMoveToEx = 27,
    EmrIntersectClipRect = 30,
    EmrScaleViewportExtEx = 31,
    EmrScaleWindowExtEx = 32,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSetWorldTransform = 35,
    EmrModifyWorldTransform = 36,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrEllipse = 42,
    EmrRectangle = 43,
    EmrRoundRect = 44,
    EmrArc = 45,
    EmrChord = 46,
    EmrPie = 47,
    EmrLineTo = 54,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyBezierTo16 = 88,
    EmrPolylineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
};

// The header's signature field: 8 bytes of type and size and two 16-byte boxes put it at byte 40,
// which is also where ReadMetafile looks to choose EMF over WMF.
constexpr quint32 EmfSignature = 0x464D4520;
// An object index with this bit set names a stock object instead of a slot in the file's table.
constexpr quint32 StockBit = 0x80000000u;
// Plain copy raster operation: assumed for SetDIBitsToDevice, which stores none, and written with
// every bitmap.
constexpr quint32 SrcCopy = 0x00CC0020;

using TObject = std::variant<std::monostate, TMfPen, TMfBrush, TMfFont>;

// Indices 0 to 4 are solid brushes from white through greys to black, 5 is a null brush, 6 to 8
// are white, black and null pens, and the listed font indices give a default font. Any other index
// returns nullopt, so Select ignores it.
std::optional<TObject> StockObject(quint32 index)
{
    switch (index & ~StockBit) {
    case 0: return TMfBrush{TMfBrushStyle::Solid, 0xffffffff};
    case 1: return TMfBrush{TMfBrushStyle::Solid, 0xffc0c0c0};
    case 2: return TMfBrush{TMfBrushStyle::Solid, 0xff808080};
    case 3: return TMfBrush{TMfBrushStyle::Solid, 0xff404040};
    case 4: return TMfBrush{TMfBrushStyle::Solid, 0xff000000};
    case 5: return TMfBrush{TMfBrushStyle::Null, 0xff000000};
    case 6: return TMfPen{TMfPenStyle::Solid, 0, 0xffffffff};
    case 7: return TMfPen{TMfPenStyle::Solid, 0, 0xff000000};
    case 8: return TMfPen{TMfPenStyle::Null, 0, 0xff000000};
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: return TMfFont();
    default: return std::nullopt;
    }
}

// A rectangle kept by two corners, both included (EMF boxes).
QRect InclusiveRect(qint32 l, qint32 t, qint32 r, qint32 b)
{
    // bounded as every rectangle of a file is
    return EdgeRect(std::min(l, r), std::min(t, b), qint64(std::max(l, r)) + 1, qint64(std::max(t, b)) + 1);
}
// Mapping modes of fixed units: device pixels per logical unit at the dpi.
double UnitsPerInch(quint32 mode)
{
    // Modes 1, 7 and 8 return 0 because they have no fixed unit; Page handles them. For mode 4 at
    // 600 dpi one unit spans 600/100 = 6 pixels.
    switch (mode) {
    case 2: return 254.0;   // 0.1 mm
    case 3: return 2540.0;  // 0.01 mm
    case 4: return 100.0;   // 0.01 inch
    case 5: return 1000.0;  // 0.001 inch
    case 6: return 1440.0;  // twips
    default: return 0;
    }
}

// Window and viewport state as the records set it; World is the file's world transform, which is
// applied before the page mapping.
struct TMapState
{
    quint32 Mode = 1;
    QPointF WindowOrg, ViewportOrg;
    QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
    QTransform World;

    // Moves the window origin to 0, scales, then moves to the viewport origin. In mode 8 with
    // window extent 1000 and viewport extent 500, window origin 100 and viewport origin 0, x = 300
    // maps to (300-100)*0.5 = 100. Fixed-unit modes flip y, because their y axis points up.
    QTransform Page(double dpi) const
    {
        QTransform t = QTransform::fromTranslate(-WindowOrg.x(), -WindowOrg.y());
        if (Mode == 7 || Mode == 8) {
            double sx = WindowExt.width() != 0 ? ViewportExt.width() / WindowExt.width() : 1;
            double sy = WindowExt.height() != 0 ? ViewportExt.height() / WindowExt.height() : 1;
            // Mode 7 keeps the aspect ratio by using the smaller magnitude on both axes and
            // keeping each sign: sx 2, sy -0.5 becomes 0.5, -0.5.
            if (Mode == 7) {
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = sx < 0 ? -s : s;
                sy = sy < 0 ? -s : s;
            }
            t *= QTransform::fromScale(sx, sy);
        } else if (const double u = UnitsPerInch(Mode)) {
            t *= QTransform::fromScale(dpi / u, -dpi / u);
        }
        t *= QTransform::fromTranslate(ViewportOrg.x(), ViewportOrg.y());
        return t;
    }
};

// Turns EMF records into the list's records. Besides the list it keeps the file's object table,
// the mapping state with one stack entry per save, the current position, the text alignment and
// the selected brush.
class TEmfReader
{
public:
    TEmfReader(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec)
        : m_data(data), m_list(list), m_codec(codec)
    {
    }

    // Checks the header, sets Dpi and Bounds, then handles records until the end record. Any
    // malformed record fails the whole read.
    bool Run()
    {
        TByteReader r(m_data);
        if (r.U32() != EmrHeader)
            return false;
        const quint32 headerSize = r.U32();
        // 88 bytes covers every field read before the optional micrometre size; sizes must be
        // multiples of 4.
        if (headerSize < 88 || headerSize > quint64(m_data.size()) || headerSize % 4)
            return false;
        const qint32 bl = r.I32(), bt = r.I32(), br = r.I32(), bb = r.I32();
        const qint32 fl = r.I32(), ft = r.I32(), fr = r.I32(), fb = r.I32();
        if (r.U32() != EmfSignature)
            return false;
        r.Skip(4 + 4 + 4 + 4 + 4 + 4 + 4); // version, bytes, records, handles, description, palette
        const qint32 devX = r.I32(), devY = r.I32(), mmX = r.I32(), mmY = r.I32();
        double dpiX = 0, dpiY = 0;
        // Headers of 108 bytes or more carry the size in micrometres at byte 100, which is finer
        // than millimetres: 4960 pixels over 210000 µm gives 4960*25400/210000 ≈ 600 dpi.
        if (headerSize >= 108) {
            r.Seek(100);
            const qint32 umX = r.I32(), umY = r.I32();
            if (umX > 0 && umY > 0) {
                dpiX = devX * 25400.0 / umX;
                dpiY = devY * 25400.0 / umY;
            }
        }
        if ((dpiX <= 0 || dpiY <= 0) && mmX > 0 && mmY > 0) {
            dpiX = devX * 25.4 / mmX;
            dpiY = devY * 25.4 / mmY;
        }
        if (!r.Ok())
            return false;
        // Implausible values fall back to 96 on both axes.
        if (!(dpiX > 1 && dpiX < 100000 && dpiY > 1 && dpiY < 100000))
            dpiX = dpiY = 96;
        // Only the horizontal dpi drives the page mapping and the list's Dpi.
        m_dpi = dpiX;
        m_list.Dpi = int(std::lround(dpiX));
        // The frame is in 0.01 mm; at 600 dpi a frame right of 21000 becomes round(21000*600/2540)
        // = 4961 pixels. Without a usable frame, the inclusive device box is used.
        if (fr > fl && fb > ft) {
            const auto px = [](qint64 v, double dpi) { return qint64(std::llround(v * dpi / 2540.0)); };
            const qint64 l = px(fl, dpiX), t = px(ft, dpiY);
            m_list.Bounds = EdgeRect(l, t, px(fr, dpiX), px(fb, dpiY));
        } else {
            m_list.Bounds = InclusiveRect(bl, bt, br, bb);
        }

        qint64 pos = headerSize;
        while (true) {
            TByteReader h(m_data, pos);
            // Running out of data before the end record fails the read.
            if (!h.Has(8))
                return false; // no end record
            const quint32 type = h.U32();
            const quint32 size = h.U32();
            // Left() is measured after the 8 bytes just read, hence +8; the size must cover type
            // and size, be a multiple of 4 and stay within the data.
            if (size < 8 || size % 4 || size > quint64(h.Left() + 8))
                return false;
            if (type == EmrEof)
                break;
            // Each record gets a reader bounded by its own bytes, so reads cannot spill into the
            // next record.
            TByteReader rec(m_data, pos + 8, pos + size);
            m_recordStart = pos;
            m_recordEnd = pos + size;
            if (!Record(type, rec) || !rec.Ok() || ++m_records > MaxMetafileRecords)
                return false;
            pos += size;
        }
        // Saves left open are closed, so Save and Restore pair up in the list.
        while (m_saveDepth-- > 0)
            m_list.Add(mf::Restore{});
        return true;
    }

private:
    // Held by reference, so the data must outlive the reader.
    const QByteArray& m_data;
    TMetafile& m_list;
    const TAnsiCodec& m_codec;
    double m_dpi = 96;
    // Start and end of the current record; text and bitmap offsets are counted from the start.
    qint64 m_recordStart = 0;
    qint64 m_recordEnd = 0;
    // Objects by file handle; an empty variant marks a free or deleted slot.
    std::vector<TObject> m_objects;
    TMapState m_map;
    std::vector<TMapState> m_mapStack;
    // The transform last added to the list, used to skip repeats and to return after a device-unit
    // clip.
    QTransform m_emitted;
    int m_saveDepth = 0;
    qint64 m_records = 0;
    // Current position for the *To records and for text drawn at the current position.
    QPoint m_pos;
    quint32 m_align = 0;
    // The brush last selected, used to fill blit records that carry no bitmap.
    TMfBrush m_brush;

    // World first, then page mapping; a Transform is added only when the result changed.
    void EmitMapping()
    {
        const QTransform t = m_map.World * m_map.Page(m_dpi);
        if (t == m_emitted)
            return;
        m_emitted = t;
        m_list.Add(mf::Transform{t});
    }

    // Handles are capped at 65536. Only creation grows the table, so selecting or deleting an
    // unknown handle finds nothing.
    TObject* Slot(quint32 index, bool create)
    {
        if (index >= 65536)
            return nullptr;
        if (index >= m_objects.size()) {
            if (!create)
                return nullptr;
            m_objects.resize(index + 1);
        }
        return &m_objects[index];
    }

    // Works on a copy. A free slot holds monostate and adds nothing; brushes are also remembered
    // for pattern fills.
    void Select(quint32 index)
    {
        std::optional<TObject> object;
        if (index & StockBit)
            object = StockObject(index);
        else if (TObject* o = Slot(index, false))
            object = *o;
        if (!object)
            return;
        if (const auto* p = std::get_if<TMfPen>(&*object))
            m_list.Add(mf::Pen{*p});
        else if (const auto* b = std::get_if<TMfBrush>(&*object)) {
            m_brush = *b;
            m_list.Add(mf::Brush{*b});
        } else if (const auto* f = std::get_if<TMfFont>(&*object))
            m_list.Add(mf::Font{*f});
    }

    // The byte check comes before reserve, so a huge count cannot allocate. Short data gives an
    // empty polygon, which callers compare with the count.
    static QPolygon Points(TByteReader& r, quint32 count, bool small)
    {
        QPolygon p;
        if (!r.Has(qint64(count) * (small ? 4 : 8)))
            return p;
        p.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            if (small) {
                const int x = r.I16();
                p << QPoint(x, r.I16());
            } else {
                const int x = r.I32();
                p << QPoint(x, r.I32());
            }
        }
        return p;
    }

    // The first point plus full triples make cubic segments, and leftover points are dropped;
    // fewer than 4 points pass through unchanged. The path is flattened to one polygon.
    static QPolygon Bezier(const QPolygon& points)
    {
        if (points.size() < 4)
            return points;
        QPainterPath path(points[0]);
        for (int i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        return path.toSubpathPolygons().value(0).toPolygon();
    }

    // Skips the bounds. A 16-bit type maps to its 32-bit base by subtracting 83: EmrPolygon16, 86,
    // becomes 3.
    void Poly(quint32 type, TByteReader& r)
    {
        r.Skip(16);
        const bool small = type >= EmrPolyBezier16;
        const quint32 base = small ? type - EmrPolyBezier16 + EmrPolyBezier : type;
        if (base == EmrPolyPolyline || base == EmrPolyPolygon) {
            const quint32 polys = r.U32();
            const quint32 total = r.U32();
            // All counts must be present before any is read.
            if (!r.Has(qint64(polys) * 4))
                return Fail(r);
            QVector<quint32> counts;
            quint64 sum = 0;
            for (quint32 i = 0; i < polys; ++i) {
                counts << r.U32();
                sum += counts.last();
            }
            // Summed in 64 bits, so counts cannot wrap around to match total.
            if (sum != total)
                return Fail(r);
            const QPolygon all = Points(r, total, small);
            if (qint64(all.size()) != qint64(total))
                return Fail(r);
            int at = 0;
            for (quint32 c : counts) {
                const QPolygon part = all.mid(at, int(c));
                at += int(c);
                if (base == EmrPolyPolygon)
                    m_list.Add(mf::Polygon{part});
                else
                    m_list.Add(mf::Polyline{part});
            }
            return;
        }
        const quint32 count = r.U32();
        QPolygon p = Points(r, count, small);
        if (qint64(p.size()) != qint64(count))
            return Fail(r);
        switch (base) {
        case EmrPolygon: m_list.Add(mf::Polygon{p}); break;
        case EmrPolyline: m_list.Add(mf::Polyline{p}); break;
        case EmrPolyBezier: m_list.Add(mf::Polyline{Bezier(p)}); break;
        case EmrPolylineTo:
        case EmrPolyBezierTo:
            // The *To forms start at the current position and leave it at the last point, which
            // MoveTo passes on to the list.
            p.prepend(m_pos);
            if (base == EmrPolyBezierTo)
                p = Bezier(p);
            m_list.Add(mf::Polyline{p});
            if (!p.isEmpty()) {
                m_pos = p.last();
                m_list.Add(mf::MoveTo{m_pos});
            }
            break;
        }
    }

    // Moves the reader out of its range; Record returns r.Ok() after Poly, and that is how the
    // failure reaches Run.
    static void Fail(TByteReader& r) { r.Skip(-1 - r.Pos()); }

    bool Text(quint32 type, TByteReader& r)
    {
        r.Skip(16 + 12); // bounds, graphics mode, scales
        const qint32 x = r.I32(), y = r.I32();
        const quint32 chars = r.U32();
        const quint32 offString = r.U32();
        const quint32 options = r.U32();
        const qint32 l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
        const quint32 offDx = r.U32();
        if (!r.Ok())
            return false;
        const qint64 recordSize = m_recordEnd - m_recordStart;
        const qint64 unit = type == EmrExtTextOutW ? 2 : 1;
        // Offsets are relative to the record start, and chars*unit is computed in 64 bits; each
        // check keeps the string inside the record.
        if (chars > recordSize || offString > recordSize || qint64(offString) + chars * unit > recordSize)
            return false;
        mf::Text text;
        // Alignment bit 1 draws at the current position instead of the stored point.
        text.Pos = (m_align & 1) ? m_pos : QPoint(int(BoundCoordinate(x)), int(BoundCoordinate(y))); // TA_UPDATECP
        const QByteArray raw = m_data.mid(m_recordStart + offString, chars * unit);
        if (unit == 2)
            text.Chars = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), chars);
        else
            text.Chars = m_codec.FromBytes(raw);
        // Option 0x2000 stores x and y spacing pairs; only x is kept.
        const qint64 dxStep = (options & 0x2000) ? 8 : 4; // ETO_PDY: x and y pairs
        if (offDx != 0 && chars > 0) {
            if (offDx > recordSize || qint64(offDx) + chars * dxStep > recordSize)
                return false;
            TByteReader dx(m_data, m_recordStart + offDx, m_recordEnd);
            QVector<int> advances;
            for (quint32 i = 0; i < chars; ++i) {
                advances << int(BoundCoordinate(dx.I32()));
                if (dxStep == 8)
                    dx.I32();
            }
            // Spacing is kept only when it matches the decoded string; a codec can decode ANSI
            // bytes into fewer characters, and then the spacing is dropped.
            if (advances.size() == text.Chars.size())
                text.Advances = advances;
        }
        text.Clip = EdgeRect(l, t, rr, b);
        // Option 0x04 clips to the rectangle, and 0x02 fills it with the background.
        text.Clipped = options & 0x04;
        text.Opaque = options & 0x02;
        m_list.Add(std::move(text));
        return true;
    }

    // The record types order their fields differently; source sizes stay 0 where a type stores
    // none.
    bool Blit(quint32 type, TByteReader& r)
    {
        qint32 xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc = 0, cySrc = 0;
        quint32 offBmi, cbBmi, offBits, cbBits, usage, rop;
        r.Skip(16);
        if (type == EmrSetDiBitsToDevice) {
            xDest = r.I32(); yDest = r.I32(); xSrc = r.I32(); ySrc = r.I32();
            cxSrc = cxDest = r.I32(); cySrc = cyDest = r.I32();
            offBmi = r.U32(); cbBmi = r.U32(); offBits = r.U32(); cbBits = r.U32();
            usage = r.U32();
            rop = SrcCopy;
        } else if (type == EmrStretchDiBits) {
            xDest = r.I32(); yDest = r.I32(); xSrc = r.I32(); ySrc = r.I32();
            cxSrc = r.I32(); cySrc = r.I32();
            offBmi = r.U32(); cbBmi = r.U32(); offBits = r.U32(); cbBits = r.U32();
            usage = r.U32(); rop = r.U32();
            cxDest = r.I32(); cyDest = r.I32();
        } else {
            xDest = r.I32(); yDest = r.I32(); cxDest = r.I32(); cyDest = r.I32();
            rop = r.U32();
            xSrc = r.I32(); ySrc = r.I32();
            r.Skip(24 + 4); // source transform, background colour
            usage = r.U32();
            offBmi = r.U32(); cbBmi = r.U32(); offBits = r.U32(); cbBits = r.U32();
            if (type == EmrStretchBlt) {
                cxSrc = r.I32();
                cySrc = r.I32();
            }
        }
        if (!r.Ok())
            return false;
        const QRect dest = SizedRect(xDest, yDest, cxDest, cyDest);
        // With no bitmap, the raster operation applies the selected brush to the destination.
        if (cbBmi == 0) {
            AddPatternFill(m_list, rop, m_brush, dest);
            return true;
        }
        const qint64 recordSize = m_recordEnd - m_recordStart;
        // Written as subtractions so that offset plus size cannot overflow.
        if (offBmi > recordSize || cbBmi > recordSize - offBmi || offBits > recordSize || cbBits > recordSize - offBits)
            return false;
        const QImage image = ReadDib(m_data, m_recordStart + offBmi, cbBmi, m_recordStart + offBits, cbBits, usage == 1);
        if (image.isNull())
            return type == EmrSetDiBitsToDevice; // a band of scan lines is left out, not the file
        // Negative source sizes or an empty destination draw nothing, but the file stays valid.
        if (cxSrc < 0 || cySrc < 0 || cxDest == 0 || cyDest == 0)
            return true;
        // BitBlt stores no source size; it copies at destination size.
        if (type == EmrBitBlt) {
            cxSrc = cxDest;
            cySrc = cyDest;
        }
        QRect source = SizedRect(xSrc, ySrc, cxSrc, cySrc);
        if (type == EmrStretchDiBits || type == EmrSetDiBitsToDevice) // measured from the bottom row
            source.moveTop(int(BoundCoordinate(qint64(image.height()) - source.y() - source.height())));
        m_list.Add(mf::Bitmap{dest, source, image});
        return true;
    }

    // Returns false only for malformed records; unknown types pass.
    bool Record(quint32 type, TByteReader& r)
    {
        switch (type) {
        case EmrPolyBezier: case EmrPolygon: case EmrPolyline: case EmrPolyBezierTo: case EmrPolylineTo:
        case EmrPolyPolyline: case EmrPolyPolygon: case EmrPolyBezier16: case EmrPolygon16: case EmrPolyline16:
        case EmrPolyBezierTo16: case EmrPolylineTo16: case EmrPolyPolyline16: case EmrPolyPolygon16:
            Poly(type, r);
            return r.Ok();
        case EmrSetWindowExtEx: {
            const int w = r.I32();
            m_map.WindowExt = QSizeF(w, r.I32());
            EmitMapping();
            return true;
        }
        case EmrSetWindowOrgEx: {
            const int x = r.I32();
            m_map.WindowOrg = QPointF(x, r.I32());
            EmitMapping();
            return true;
        }
        case EmrSetViewportExtEx: {
            const int w = r.I32();
            m_map.ViewportExt = QSizeF(w, r.I32());
            EmitMapping();
            return true;
        }
        case EmrSetViewportOrgEx: {
            const int x = r.I32();
            m_map.ViewportOrg = QPointF(x, r.I32());
            EmitMapping();
            return true;
        }
        case EmrSetMapMode:
            m_map.Mode = r.U32();
            EmitMapping();
            return true;
        case EmrSetWorldTransform:
        case EmrModifyWorldTransform: {
            const float m11 = r.F32(), m12 = r.F32(), m21 = r.F32(), m22 = r.F32(), dx = r.F32(), dy = r.F32();
            const QTransform x(m11, m12, m21, m22, dx, dy);
            // The sum is not finite if any factor is infinite or NaN.
            if (!std::isfinite(m11 + m12 + m21 + m22 + dx + dy))
                return false;
            // Mode 1 resets, 2 multiplies on the left, 3 on the right and 4 replaces;
            // SetWorldTransform always replaces, and other modes leave the world unchanged.
            const quint32 mode = type == EmrSetWorldTransform ? 4 : r.U32();
            switch (mode) {
            case 1: m_map.World = QTransform(); break;
            case 2: m_map.World = x * m_map.World; break;
            case 3: m_map.World = m_map.World * x; break;
            case 4: m_map.World = x; break;
            default: break;
            }
            EmitMapping();
            return true;
        }
        // Mode 2 is opaque.
        case EmrSetBkMode: m_list.Add(mf::BkMode{r.U32() == 2}); return true;
        case EmrSetTextAlign:
            m_align = r.U32();
            // Only the alignment bits go to the list; the current-position bit stays in m_align
            // for Text.
            m_list.Add(mf::TextAlign{m_align & (TaHorizontalMask | TaVerticalMask)});
            return true;
        case EmrSetTextColor: m_list.Add(mf::TextColor{FromColorRef(r.U32())}); return true;
        case EmrSetBkColor: m_list.Add(mf::BkColor{FromColorRef(r.U32())}); return true;
        case EmrMoveToEx: {
            const int x = r.I32();
            m_pos = QPoint(x, r.I32());
            m_list.Add(mf::MoveTo{m_pos});
            return true;
        }
        case EmrLineTo: {
            const int x = r.I32();
            m_pos = QPoint(x, r.I32());
            m_list.Add(mf::LineTo{m_pos});
            return true;
        }
        case EmrIntersectClipRect: {
            const qint32 l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
            m_list.Add(mf::ClipRect{EdgeRect(l, t, rr, b)});
            return true;
        }
        case EmrExtSelectClipRgn: {
            const quint32 cb = r.U32();
            const quint32 mode = r.U32();
            // The whole region must lie in the record.
            if (!r.Has(cb))
                return false;
            // Mode 5 or an empty region resets the clip first; the writer's ResetClip produces
            // exactly that. A region of 32 bytes or more is reduced to its bounding rectangle,
            // read after the first 16 bytes.
            if (mode == 5 || cb == 0) // RGN_COPY
                m_list.Add(mf::ResetClip{});
            if (cb >= 32) {
                r.Skip(16);
                const qint32 l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
                // region rectangles are device units: the list's own
                m_list.Add(mf::Transform{QTransform()});
                m_list.Add(mf::ClipRect{EdgeRect(l, t, rr, b)});
                m_list.Add(mf::Transform{m_emitted});
            }
            return true;
        }
        case EmrSaveDc:
            // Nesting is capped; deeper files fail.
            if (m_saveDepth >= MaxMetafileSaveDepth)
                return false;
            m_mapStack.push_back(m_map);
            ++m_saveDepth;
            m_list.Add(mf::Save{});
            return true;
        case EmrRestoreDc: {
            // A negative value pops that many levels; a positive one names an absolute level. At
            // depth 3, level 2 pops 3-2+1 = 2 levels, leaving depth 1. Either way the count is
            // clamped to the levels saved.
            const qint32 relative = r.I32();
            // counted in 64 bits: any level of the file restores at most what was saved
            const qint64 n = std::clamp<qint64>(relative < 0 ? -qint64(relative) : qint64(m_saveDepth) - relative + 1, 0,
                                                m_saveDepth);
            for (int i = 0; i < n; ++i) {
                m_map = m_mapStack.back();
                m_mapStack.pop_back();
                --m_saveDepth;
                m_list.Add(mf::Restore{});
            }
            // Restore brought back the transform that Save kept
            m_emitted = m_map.World * m_map.Page(m_dpi);
            return true;
        }
        case EmrSelectObject: Select(r.U32()); return true;
        case EmrDeleteObject:
            // The slot becomes free, so a later selection of it adds nothing.
            if (TObject* o = Slot(r.U32(), false))
                *o = std::monostate();
            return true;
        case EmrCreatePen: {
            const quint32 index = r.U32();
            const quint32 style = r.U32();
            const qint32 width = r.I32();
            r.I32();
            const quint32 color = r.U32();
            if (TObject* o = Slot(index, true))
                *o = TMfPen{PenStyleFromWin(style), std::max(0, width), FromColorRef(color)};
            return true;
        }
        case EmrExtCreatePen: {
            const quint32 index = r.U32();
            r.Skip(16);
            const quint32 style = r.U32();
            const quint32 width = r.U32();
            const quint32 brushStyle = r.U32();
            const quint32 color = r.U32();
            // Width capped at 2^20 so it fits in an int.
            TMfPen pen{PenStyleFromWin(style), int(std::min<quint32>(width, 1u << 20)), FromColorRef(color)};
            // Brush style 1 is the null brush: the pen draws no line.
            if (brushStyle == 1)
                pen.Style = TMfPenStyle::Null;
            if (TObject* o = Slot(index, true))
                *o = pen;
            return true;
        }
        case EmrCreateBrushIndirect: {
            const quint32 index = r.U32();
            const quint32 style = r.U32();
            const quint32 color = r.U32();
            const quint32 hatch = r.U32();
            if (TObject* o = Slot(index, true))
                *o = BrushFromWin(style, color, hatch);
            return true;
        }
        case EmrCreateMonoBrush:
        case EmrCreateDibPatternBrushPt:
            // pattern brushes draw as grey
            if (TObject* o = Slot(r.U32(), true))
                *o = TMfBrush{TMfBrushStyle::Solid, 0xff808080};
            return true;
        case EmrExtCreateFontIndirectW: {
            const quint32 index = r.U32();
            TMfFont font;
            font.Height = r.I32();
            r.I32();
            // Reduced to within one turn either way.
            font.Escapement = int(qint64(r.I32()) % 3600); // tenths of a degree: one turn
            r.I32();
            font.Weight = r.I32();
            font.Italic = r.U8();
            font.Underline = r.U8();
            font.StrikeOut = r.U8();
            font.CharSet = r.U8();
            r.Skip(4);
            QString face;
            // At most 32 UTF-16 units, ending at the first NUL.
            for (int i = 0; i < 32; ++i) {
                const char16_t c = r.U16();
                if (c == 0)
                    break;
                face += QChar(c);
            }
            if (!r.Ok())
                return false;
            font.Face = face;
            if (TObject* o = Slot(index, true))
                *o = font;
            return true;
        }
        case EmrEllipse:
        case EmrRectangle:
        case EmrRoundRect: {
            const qint32 l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
            // EMF boxes include the right and bottom edges, so one is added, in 64 bits.
            const QRect box = EdgeRect(l, t, qint64(rr) + 1, qint64(b) + 1);
            if (type == EmrEllipse)
                m_list.Add(mf::Ellipse{box});
            else if (type == EmrRectangle)
                m_list.Add(mf::Rectangle{box});
            else {
                const int cx = r.I32();
                m_list.Add(mf::RoundRect{box, QSize(cx, r.I32())});
            }
            return true;
        }
        case EmrArc:
        case EmrChord:
        case EmrPie: {
            const qint32 l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
            const int sx = r.I32(), sy = r.I32(), ex = r.I32(), ey = r.I32();
            const TArcKind kind = type == EmrArc ? TArcKind::Arc : type == EmrChord ? TArcKind::Chord : TArcKind::Pie;
            AddArc(m_list, kind, EdgeRect(l, t, qint64(rr) + 1, qint64(b) + 1), QPoint(sx, sy), QPoint(ex, ey));
            return true;
        }
        case EmrExtTextOutA:
        case EmrExtTextOutW: return Text(type, r);
        case EmrBitBlt:
        case EmrStretchBlt:
        case EmrStretchDiBits:
        case EmrSetDiBitsToDevice: return Blit(type, r);
        case EmrScaleViewportExtEx:
        case EmrScaleWindowExtEx: {
            // Extent = extent*num/denom: a window extent of 1000 scaled by 1/2 becomes 500. A zero
            // denominator leaves the extents alone.
            const int xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
            if (xDenom == 0 || yDenom == 0)
                return true;
            QSizeF& ext = type == EmrScaleViewportExtEx ? m_map.ViewportExt : m_map.WindowExt;
            ext = QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
            EmitMapping();
            return true;
        }
        default: return true; // not drawn by this system
        }
    }
};

// ---- writing

class TEmfWriter
{
public:
    // m_out is declared before m_w, so it exists when m_w is bound to it.
    explicit TEmfWriter(const TMetafile& list) : m_list(list), m_w(m_out) {}

    // Writes a 108-byte header, one record per flattened list record and the end record, then
    // patches the size, record and handle counts into the header.
    QByteArray Run()
    {
        const QRect b = m_list.Bounds;
        // 600 dpi when the list carries none.
        const int dpi = m_list.Dpi > 0 ? m_list.Dpi : 600;
        const int devW = std::max(1, b.width());
        const int devH = std::max(1, b.height());
        m_w.U32(EmrHeader);
        m_w.U32(108);
        m_w.I32(b.x());
        m_w.I32(b.y());
        // The device box is inclusive, so width-1 and height-1.
        m_w.I32(b.x() + b.width() - 1);
        m_w.I32(b.y() + b.height() - 1);
        // 0.01 mm: at 600 dpi, 4960 pixels give round(4960*2540/600) = 20997.
        const auto frame = [dpi](qint64 v) { return qint32(std::llround(v * 2540.0 / dpi)); };
        m_w.I32(frame(b.x()));
        m_w.I32(frame(b.y()));
        m_w.I32(frame(qint64(b.x()) + b.width()));
        m_w.I32(frame(qint64(b.y()) + b.height()));
        m_w.U32(EmfSignature);
        m_w.U32(0x10000);
        m_w.U32(0); // bytes, patched
        m_w.U32(0); // records, patched
        m_w.U16(0); // handles, patched
        m_w.U16(0);
        m_w.U32(0);
        m_w.U32(0);
        m_w.U32(0);
        m_w.I32(devW);
        m_w.I32(devH);
        // Millimetre size, at least 1 so that a reader's division stays defined.
        m_w.I32(std::max(1, int(std::lround(devW * 25.4 / dpi))));
        m_w.I32(std::max(1, int(std::lround(devH * 25.4 / dpi))));
        m_w.U32(0);
        m_w.U32(0);
        m_w.U32(0);
        // Micrometre size at byte 100, which the reader prefers over millimetres.
        m_w.I32(int(std::lround(devW * 25400.0 / dpi)));
        m_w.I32(int(std::lround(devH * 25400.0 / dpi)));
        m_records = 1;

        for (const TMfRecord& record : m_list.Flattened().Records)
            std::visit([this](const auto& r) { Write(r); }, record);

        // End record: no palette entries, palette offset 16, record size 20.
        Begin(EmrEof);
        m_w.U32(0);
        m_w.U32(16);
        m_w.U32(20);
        End();
        // Byte, record and handle counts sit at bytes 48, 52 and 56: 8 + 16 + 16 + 4 (signature) +
        // 4 (version) = 48.
        m_w.PatchU32(48, quint32(m_out.size()));
        m_w.PatchU32(52, m_records);
        m_w.PatchU16(56, quint16(m_handles.End()));
        return m_out;
    }

private:
    const TMetafile& m_list;
    QByteArray m_out;
    TByteWriter m_w;
    qint64 m_start = 0;
    quint32 m_records = 0;
    THandleCache m_handles{1}; // handle 0 stands for the file itself
    TMfFont m_font;

    // Begin notes the start and writes a placeholder size; End pads to 4, patches the size and
    // counts the record. Records must not nest.
    void Begin(quint32 type)
    {
        m_start = m_w.Pos();
        m_w.U32(type);
        m_w.U32(0);
    }
    void End()
    {
        m_w.PadTo(4);
        m_w.PatchU32(m_start + 4, quint32(m_w.Pos() - m_start));
        ++m_records;
    }
    void Simple(quint32 type, std::initializer_list<qint32> values)
    {
        Begin(type);
        for (qint32 v : values)
            m_w.I32(v);
        End();
    }

    // Creates the object once (same bytes, same handle) and selects it.
    void Object(quint32 type, const QByteArray& body)
    {
        bool created = false;
        // Equal type and bytes give the same handle, and created is true only the first time, so
        // each object is written once.
        const int handle = m_handles.Handle(type, body, created);
        if (handle < 0)
            return; // the table is full: the object in use stays
        if (created) {
            Begin(type);
            m_w.U32(quint32(handle));
            m_w.Bytes(body);
            End();
        }
        Simple(EmrSelectObject, {handle});
    }

    void Write(const mf::Font& r)
    {
        // Kept so that text without spacing can be measured in this font.
        m_font = r.Value;
        QByteArray body;
        TByteWriter b(body);
        b.I32(r.Value.Height);
        b.I32(0);
        // Written as both escapement and orientation.
        b.I32(r.Value.Escapement);
        b.I32(r.Value.Escapement);
        b.I32(r.Value.Weight);
        b.U8(r.Value.Italic);
        b.U8(r.Value.Underline);
        b.U8(r.Value.StrikeOut);
        b.U8(quint8(r.Value.CharSet));
        b.Zeros(4);
        // At most 31 units, zero-padded to 32, so the name always ends with a NUL.
        const QString face = r.Value.Face.left(31);
        for (QChar c : face)
            b.U16(c.unicode());
        b.Zeros((32 - face.size()) * 2);
        Object(EmrExtCreateFontIndirectW, body);
    }
    void Write(const mf::Pen& r)
    {
        QByteArray body;
        TByteWriter b(body);
        b.U32(quint32(r.Value.Style));
        b.I32(r.Value.Width);
        b.I32(0);
        b.U32(ToColorRef(r.Value.Color));
        Object(EmrCreatePen, body);
    }
    void Write(const mf::Brush& r)
    {
        quint32 style, hatch;
        BrushToWin(r.Value, style, hatch);
        QByteArray body;
        TByteWriter b(body);
        b.U32(style);
        b.U32(ToColorRef(r.Value.Color));
        b.U32(hatch);
        Object(EmrCreateBrushIndirect, body);
    }
    void Write(const mf::TextColor& r) { Simple(EmrSetTextColor, {qint32(ToColorRef(r.Color))}); }
    void Write(const mf::BkColor& r) { Simple(EmrSetBkColor, {qint32(ToColorRef(r.Color))}); }
    void Write(const mf::BkMode& r) { Simple(EmrSetBkMode, {r.Opaque ? 2 : 1}); }
    void Write(const mf::TextAlign& r) { Simple(EmrSetTextAlign, {qint32(r.Flags)}); }
    void Write(const mf::MoveTo& r) { Simple(EmrMoveToEx, {r.Pos.x(), r.Pos.y()}); }
    void Write(const mf::LineTo& r) { Simple(EmrLineTo, {r.Pos.x(), r.Pos.y()}); }
    void Box(quint32 type, const QRect& q) { Simple(type, {q.x(), q.y(), q.x() + q.width() - 1, q.y() + q.height() - 1}); }
    void Write(const mf::Rectangle& r) { Box(EmrRectangle, r.Rect); }
    void Write(const mf::Ellipse& r) { Box(EmrEllipse, r.Rect); }
    void Write(const mf::RoundRect& r)
    {
        const QRect& q = r.Rect;
        Simple(EmrRoundRect, {q.x(), q.y(), q.x() + q.width() - 1, q.y() + q.height() - 1, r.Corner.width(),
                              r.Corner.height()});
    }
    // Uses the 16-bit variant when every point fits in 16 bits: Polygon 3 plus 83 gives Polygon16,
    // 86.
    void Poly(quint32 type32, const QPolygon& p)
    {
        bool small = true;
        for (const QPoint& pt : p)
            small = small && pt.x() >= -32768 && pt.x() <= 32767 && pt.y() >= -32768 && pt.y() <= 32767;
        Begin(small ? type32 + (EmrPolygon16 - EmrPolygon) : type32);
        const QRect b = p.boundingRect();
        m_w.I32(b.left());
        m_w.I32(b.top());
        m_w.I32(b.right());
        m_w.I32(b.bottom());
        m_w.U32(quint32(p.size()));
        for (const QPoint& pt : p) {
            if (small) {
                m_w.I16(qint16(pt.x()));
                m_w.I16(qint16(pt.y()));
            } else {
                m_w.I32(pt.x());
                m_w.I32(pt.y());
            }
        }
        End();
    }
    void Write(const mf::Polygon& r) { Poly(EmrPolygon, r.Points); }
    void Write(const mf::Polyline& r) { Poly(EmrPolyline, r.Points); }
    void Write(const mf::Text& r)
    {
        // Spacing missing or of the wrong count is measured from the last font written.
        QVector<int> advances = r.Advances;
        if (advances.size() != r.Chars.size()) {
            const QFontMetricsF fm(ToQFont(m_font));
            advances.clear();
            for (QChar c : r.Chars)
                advances << int(std::lround(fm.horizontalAdvance(c)));
        }
        Begin(EmrExtTextOutW);
        const QRect& c = r.Clip;
        // Without clipping or fill the bounds are written as the empty box (0,0,-1,-1).
        if (r.Clipped || r.Opaque) {
            m_w.I32(c.x());
            m_w.I32(c.y());
            m_w.I32(Saturated32(qint64(c.x()) + c.width() - 1));
            m_w.I32(Saturated32(qint64(c.y()) + c.height() - 1));
        } else {
            m_w.I32(0);
            m_w.I32(0);
            m_w.I32(-1);
            m_w.I32(-1);
        }
        m_w.U32(1); // GM_COMPATIBLE
        m_w.F32(0);
        m_w.F32(0);
        m_w.I32(r.Pos.x());
        m_w.I32(r.Pos.y());
        const quint32 chars = quint32(r.Chars.size());
        // The string is padded to 4 bytes: 3 characters take 6 bytes, written as 8.
        const quint32 stringBytes = (chars * 2 + 3) / 4 * 4;
        m_w.U32(chars);
        // 76 bytes precede the string: the 8-byte record header, 16 of bounds, 4 of mode, 8 of
        // scales, 8 of reference point, then count, offset, options, 16 of rectangle and the
        // spacing offset.
        m_w.U32(76);
        m_w.U32((r.Clipped ? 0x04 : 0) | (r.Opaque ? 0x02 : 0));
        m_w.I32(c.x());
        m_w.I32(c.y());
        m_w.I32(c.x() + c.width());
        m_w.I32(c.y() + c.height());
        // The spacing follows the padded string.
        m_w.U32(76 + stringBytes);
        for (QChar ch : r.Chars)
            m_w.U16(ch.unicode());
        m_w.PadTo(4);
        for (int a : advances)
            m_w.I32(a);
        End();
    }
    // The info lies at 80: the 8-byte header, 16 of bounds and 14 four-byte fields.
    void Write(const mf::Bitmap& r)
    {
        QByteArray info, bits;
        WriteDib(r.Image, info, bits);
        const QRect& d = r.Dest;
        const QRect& s = r.Source;
        Begin(EmrStretchDiBits);
        m_w.I32(d.x());
        m_w.I32(d.y());
        m_w.I32(d.x() + d.width() - 1);
        m_w.I32(d.y() + d.height() - 1);
        m_w.I32(d.x());
        m_w.I32(d.y());
        m_w.I32(s.x());
        // Source y is counted from the bottom row, the reverse of what the reader undoes.
        m_w.I32(r.Image.height() - s.y() - s.height());
        m_w.I32(s.width());
        m_w.I32(s.height());
        m_w.U32(80);
        m_w.U32(quint32(info.size()));
        m_w.U32(80 + quint32(info.size()));
        m_w.U32(quint32(bits.size()));
        // Usage 0: the colour table holds colours, not palette indices.
        m_w.U32(0);
        m_w.U32(SrcCopy);
        m_w.I32(d.width());
        m_w.I32(d.height());
        m_w.Bytes(info);
        m_w.Bytes(bits);
        End();
    }
    void Write(const mf::ClipRect& r)
    {
        const QRect& q = r.Rect;
        // The clip's right and bottom are exclusive, saturated to 32 bits.
        Simple(EmrIntersectClipRect, {q.x(), q.y(), Saturated32(qint64(q.x()) + q.width()),
                                      Saturated32(qint64(q.y()) + q.height())});
    }
    void Write(const mf::ResetClip&) { Simple(EmrExtSelectClipRgn, {0, 5}); }
    void Write(const mf::Save&) { Simple(EmrSaveDc, {}); }
    // -1 restores the most recent save.
    void Write(const mf::Restore&) { Simple(EmrRestoreDc, {-1}); }
    void Write(const mf::Picture&) {}   // flattened away
    void Write(const mf::Transform&) {} // flattened away
};

} // namespace

// Reads into a fresh list and moves it over only on success, so a failed read leaves list as it
// was.
bool ReadEmf(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec)
{
    TMetafile read;
    if (data.size() > MaxMetafileBytes || !TEmfReader(data, read, codec).Run())
        return false;
    list = std::move(read);
    return true;
}

QByteArray WriteEmf(const TMetafile& list)
{
    return TEmfWriter(list).Run();
}

// The EMF signature at byte 40 decides the format; anything else is tried as WMF.
bool ReadMetafile(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec)
{
    if (data.size() >= 44 && data.mid(40, 4) == QByteArray(" EMF", 4))
        return ReadEmf(data, list, codec);
    return ReadWmf(data, list, codec);
}

bool ReadMetafile(QIODevice& device, TMetafile& list, const TAnsiCodec& codec)
{
    // Reading one byte past the limit is what shows that a device holds too much.
    const QByteArray data = device.read(MaxMetafileBytes + 1);
    if (data.size() > MaxMetafileBytes)
        return false;
    return ReadMetafile(data, list, codec);
}

} // namespace platform
