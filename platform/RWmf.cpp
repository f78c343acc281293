// WMF reading and writing (with and without the placeable header).
#include "platform/RMetafileIo.h"

#include "platform/RDib.h"
#include "platform/RMfBytes.h"

#include <QFontMetricsF>

#include <cmath>

namespace platform {

using namespace mfbytes;

namespace {

// Run compares the first four bytes with this key to decide whether a 22-byte placeable header
// comes before the standard header; the writer always writes one.
constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// Record handles only these function numbers; every other record is stepped over by its size
// through the default case.
enum WmfFunction : quint16 {
    MetaEof = 0x0000,
    MetaSaveDc = 0x001E,
    MetaCreatePalette = 0x00F7,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaRestoreDc = 0x0127,
    MetaSelectClipRegion = 0x012C,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDibCreatePatternBrush = 0x0142,
    MetaDeleteObject = 0x01F0,
    MetaCreatePatternBrush = 0x01F9,
    MetaSetBkColor = 0x0201,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaRectangle = 0x041B,
    MetaTextOut = 0x0521,
    MetaPolyPolygon = 0x0538,
    MetaRoundRect = 0x061C,
    MetaCreateRegion = 0x06FF,
    MetaArc = 0x0817,
    MetaPie = 0x081A,
    MetaChord = 0x0830,
    MetaDibBitBlt = 0x0940,
    MetaExtTextOut = 0x0A32,
    MetaDibStretchBlt = 0x0B41,
    MetaStretchDib = 0x0F43,
};

// Create still stores these so that later objects get the same table indexes the file's
// SelectObject and DeleteObject records expect; selecting one adds nothing.
struct TPlaceholder {}; // palettes and regions: kept only for their place
using TObject = std::variant<std::monostate, TMfPen, TMfBrush, TMfFont, TPlaceholder>;

// Turns a WMF byte stream into metafile list entries, keeping the file's object table, window,
// save depth, current position and last selected brush while the records are walked in order.
class TWmfReader
{
public:
    TWmfReader(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec)
        : m_data(data), m_list(list), m_codec(codec)
    {
    }

    // Reads the optional placeable header (bounds, and units per inch with 1440 when zero), then
    // checks the 18-byte standard header, then walks records of words*2 bytes each until the EOF
    // record. Any malformed or oversized input makes it return false.
    bool Run()
    {
        TByteReader r(m_data);
        qint64 start = 0;
        bool placeable = false;
        if (r.U32() == PlaceableKey) {
            r.U16();
            const int l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
            const int inch = r.U16();
            // Steps over the reserved double word and the checksum word that the writer computes.
            r.Skip(6);
            if (!r.Ok())
                return false;
            m_list.Bounds = EdgeRect(l, t, rr, b);
            m_list.Dpi = inch > 0 ? inch : 1440;
            placeable = true;
            // 22 bytes: the 4-byte key, a 2-byte word, four 2-byte edges, the 2-byte units and the
            // 6 bytes just skipped.
            start = 22;
        }
        TByteReader h(m_data, start);
        const quint16 type = h.U16();
        // The header size is counted in 16-bit words, so 9 words is the 18 bytes that `first` adds
        // to `start`.
        const quint16 headerWords = h.U16();
        const quint16 version = h.U16();
        h.U32();
        const quint16 objects = h.U16();
        if (!h.Ok() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
            return false;
        // The table starts at the header's object count; Create fills free slots before growing
        // it.
        m_objects.resize(objects);
        const qint64 first = start + 18;
        if (!placeable) {
            // Without the placeable header, 96 units per inch is assumed and the bounds come from
            // a first pass over the window records.
            m_list.Dpi = 96;
            if (!FindWindow(first))
                return false;
        }
        qint64 pos = first;
        while (true) {
            TByteReader rh(m_data, pos);
            const quint32 words = rh.U32();
            const quint16 function = rh.U16();
            // `words` counts the whole record including its 6-byte size and function prefix, and
            // Left() is measured after that prefix, hence the +6. A record of 3 words has no
            // parameters. Rejecting anything under 3 words keeps `pos` moving forward on every
            // pass.
            if (!rh.Ok() || words < 3 || qint64(words) * 2 > rh.Left() + 6)
                return false;
            if (function == MetaEof)
                break;
            // This reader ends at the record's end, so parameter reads cannot run into the next
            // record. rec.Ok() is checked after Record, so a record too short for its own
            // parameters fails the whole read.
            TByteReader rec(m_data, pos + 6, pos + qint64(words) * 2);
            // Dib uses this to hand ReadPackedDib exactly the bytes left in the current record.
            m_recordEnd = pos + qint64(words) * 2;
            if (!Record(function, rec) || !rec.Ok() || ++m_records > MaxMetafileRecords)
                return false;
            pos += qint64(words) * 2;
        }
        // Saves left open by the file are closed here so that every Save in the list has its
        // Restore.
        while (m_saveDepth-- > 0)
            m_list.Add(mf::Restore{});
        return true;
    }

private:
    const QByteArray& m_data;
    TMetafile& m_list;
    const TAnsiCodec& m_codec;
    // End of the record being handled, as a byte offset into m_data.
    qint64 m_recordEnd = 0;
    std::vector<TObject> m_objects;
    QPoint m_windowOrg;
    QSize m_windowExt;
    // Once one transform has been added, later windows always add theirs, even an identity one, so
    // that the earlier transform is replaced.
    bool m_haveWindow = false;
    int m_saveDepth = 0;
    qint64 m_records = 0;
    QPoint m_pos;
    // The last selected brush; blt records without a bitmap fill with it.
    TMfBrush m_brush;

    // Without the placeable header the frame is the first window set.
    bool FindWindow(qint64 pos)
    {
        // A full prepass: the last window origin wins, but only the first extent with a positive
        // width and height is kept. For example, origin (0,0) with extent 1000 by 800 gives Bounds
        // 0,0 1000x800, and with no usable extent the size is 1 by 1.
        QPoint org;
        QSize ext;
        while (true) {
            TByteReader r(m_data, pos);
            const quint32 words = r.U32();
            const quint16 function = r.U16();
            if (!r.Ok() || words < 3 || qint64(words) * 2 > r.Left() + 6)
                return false;
            if (function == MetaEof)
                break;
            if (function == MetaSetWindowOrg || function == MetaSetWindowExt) {
                // Window parameters are stored y before x.
                const int y = r.I16();
                const int x = r.I16();
                if (function == MetaSetWindowOrg)
                    org = QPoint(x, y);
                else if (ext.isEmpty())
                    ext = QSize(x, y);
            }
            pos += qint64(words) * 2;
        }
        m_list.Bounds = QRect(org, ext.isValid() ? ext : QSize(1, 1)).normalized();
        return true;
    }

    // Scales and shifts the current window onto Bounds. With Bounds 0,0 1000x800, origin (100,50)
    // and extent 2000 by 1600, sx = sy = 0.5 and the offset is (-50,-25), so window point (100,50)
    // lands on (0,0). An extent that is negative or zero on either side adds nothing.
    void WindowChanged()
    {
        // a later window maps onto the frame
        if (!m_windowExt.isValid() || m_windowExt.isEmpty())
            return;
        const QRect b = m_list.Bounds;
        const double sx = double(b.width()) / m_windowExt.width();
        const double sy = double(b.height()) / m_windowExt.height();
        const QTransform t(sx, 0, 0, sy, b.x() - m_windowOrg.x() * sx, b.y() - m_windowOrg.y() * sy);
        // An identity mapping is left out until some real transform has been added.
        if (!m_haveWindow && t.isIdentity())
            return;
        m_haveWindow = true;
        m_list.Add(mf::Transform{t});
    }

    // Takes the lowest free slot, the same way handle numbers are reused in the file, so
    // SelectObject indexes line up. Past 65535 entries it returns -1 and the object is dropped;
    // callers ignore the index.
    int Create(const TObject& object)
    {
        for (size_t i = 0; i < m_objects.size(); ++i)
            if (std::holds_alternative<std::monostate>(m_objects[i])) {
                m_objects[i] = object;
                return int(i);
            }
        if (m_objects.size() >= 65535)
            return -1;
        m_objects.push_back(object);
        return int(m_objects.size() - 1);
    }

    QString Chars(const QByteArray& bytes) const { return m_codec.FromBytes(bytes); }

    // Reads the packed DIB from the rest of the record. An empty source means the whole image.
    // Otherwise, with fromBottom, the source is flipped from bottom-up rows: for an image 100
    // high, y 10 and height 20 becomes top 70.
    bool Dib(TByteReader& r, const QRect& dest, QRect source, bool fromBottom)
    {
        const qint64 at = r.Pos();
        const QImage image = ReadPackedDib(m_data, at, m_recordEnd - at);
        if (image.isNull())
            return false;
        if (source.isEmpty())
            source = image.rect();
        else if (fromBottom)
            source.moveTop(image.height() - source.y() - source.height());
        m_list.Add(mf::Bitmap{dest, source, image});
        return true;
    }

    // Reads `count` x,y pairs of 4 bytes each; a negative count or too few bytes returns an empty
    // polygon.
    QPolygon Points(TByteReader& r, int count)
    {
        QPolygon p;
        if (count < 0 || !r.Has(qint64(count) * 4)) {
            r.Skip(-1 - r.Pos());
            return p;
        }
        for (int i = 0; i < count; ++i) {
            const int x = r.I16();
            p << QPoint(x, r.I16());
        }
        return p;
    }

    bool Record(quint16 function, TByteReader& r)
    {
        switch (function) {
        case MetaSaveDc:
            if (m_saveDepth >= MaxMetafileSaveDepth)
                return false;
            ++m_saveDepth;
            m_list.Add(mf::Save{});
            return true;
        case MetaRestoreDc: {
            const int relative = r.I16();
            // A negative value pops that many levels; a positive one names the level to return to.
            // At depth 3, -1 pops 1 and 2 pops 3-2+1 = 2. The clamp keeps depth from going below
            // zero.
            int n = relative < 0 ? -relative : m_saveDepth - relative + 1;
            n = std::clamp(n, 0, m_saveDepth);
            for (int i = 0; i < n; ++i) {
                --m_saveDepth;
                m_list.Add(mf::Restore{});
            }
            return true;
        }
        // Mode 2 is opaque, the same value the writer uses.
        case MetaSetBkMode: m_list.Add(mf::BkMode{r.U16() == 2}); return true;
        // Only the horizontal and vertical alignment bits are kept.
        case MetaSetTextAlign: m_list.Add(mf::TextAlign{quint32(r.U16()) & (TaHorizontalMask | TaVerticalMask)}); return true;
        case MetaSetBkColor: m_list.Add(mf::BkColor{FromColorRef(r.U32())}); return true;
        case MetaSetTextColor: m_list.Add(mf::TextColor{FromColorRef(r.U32())}); return true;
        case MetaSetWindowOrg: {
            const int y = r.I16();
            m_windowOrg = QPoint(r.I16(), y);
            WindowChanged();
            return true;
        }
        case MetaSetWindowExt: {
            const int h = r.I16();
            m_windowExt = QSize(r.I16(), h);
            WindowChanged();
            return true;
        }
        case MetaLineTo:
        case MetaMoveTo: {
            const int y = r.I16();
            m_pos = QPoint(r.I16(), y);
            if (function == MetaLineTo)
                m_list.Add(mf::LineTo{m_pos});
            else
                m_list.Add(mf::MoveTo{m_pos});
            return true;
        }
        case MetaRectangle:
        case MetaEllipse:
        case MetaIntersectClipRect: {
            // Edges are stored in reverse: bottom, right, top, left.
            const int b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
            const QRect q = EdgeRect(l, t, rr, b);
            if (function == MetaRectangle)
                m_list.Add(mf::Rectangle{q});
            else if (function == MetaEllipse)
                m_list.Add(mf::Ellipse{q});
            else
                m_list.Add(mf::ClipRect{q});
            return true;
        }
        case MetaRoundRect: {
            // The corner size comes first, height before width.
            const int ch = r.I16(), cw = r.I16();
            const int b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
            m_list.Add(mf::RoundRect{EdgeRect(l, t, rr, b), QSize(cw, ch)});
            return true;
        }
        // Any region selection becomes a full clip reset; region contents are never read.
        case MetaSelectClipRegion: m_list.Add(mf::ResetClip{}); return true;
        case MetaArc:
        case MetaPie:
        case MetaChord: {
            // The end point comes before the start point, and both come before the box.
            const int ey = r.I16(), ex = r.I16(), sy = r.I16(), sx = r.I16();
            const int b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
            const TArcKind kind = function == MetaArc ? TArcKind::Arc : function == MetaChord ? TArcKind::Chord : TArcKind::Pie;
            AddArc(m_list, kind, EdgeRect(l, t, rr, b), QPoint(sx, sy), QPoint(ex, ey));
            return true;
        }
        case MetaPolygon:
        case MetaPolyline: {
            const QPolygon p = Points(r, r.I16());
            if (function == MetaPolygon)
                m_list.Add(mf::Polygon{p});
            else
                m_list.Add(mf::Polyline{p});
            return true;
        }
        case MetaPolyPolygon: {
            // All counts come first, then all points one after another; each count becomes its own
            // polygon.
            const int polys = r.U16();
            if (!r.Has(qint64(polys) * 2))
                return false;
            QVector<int> counts;
            for (int i = 0; i < polys; ++i)
                counts << r.U16();
            for (int c : counts)
                m_list.Add(mf::Polygon{Points(r, c)});
            return true;
        }
        // An index outside the table is ignored, and a deleted or placeholder slot adds nothing.
        case MetaSelectObject: {
            const quint16 index = r.U16();
            if (index >= m_objects.size())
                return true;
            const TObject& o = m_objects[index];
            if (const auto* p = std::get_if<TMfPen>(&o))
                m_list.Add(mf::Pen{*p});
            else if (const auto* b = std::get_if<TMfBrush>(&o)) {
                m_brush = *b;
                m_list.Add(mf::Brush{*b});
            } else if (const auto* f = std::get_if<TMfFont>(&o))
                m_list.Add(mf::Font{*f});
            return true;
        }
        case MetaDeleteObject: {
            const quint16 index = r.U16();
            // The freed slot is reused by the next Create.
            if (index < m_objects.size())
                m_objects[index] = std::monostate();
            return true;
        }
        // Width is the x of a point whose y is skipped; a negative width becomes 0.
        case MetaCreatePenIndirect: {
            const quint16 style = r.U16();
            const int width = r.I16();
            r.I16();
            const quint32 color = r.U32();
            Create(TMfPen{PenStyleFromWin(style), std::max(0, width), FromColorRef(color)});
            return true;
        }
        case MetaCreateBrushIndirect: {
            const quint16 style = r.U16();
            const quint32 color = r.U32();
            const quint16 hatch = r.U16();
            Create(BrushFromWin(style, color, hatch));
            return true;
        }
        case MetaCreateFontIndirect: {
            TMfFont f;
            // Width and orientation are read and discarded. The face name, at most 32 bytes, is
            // cut at its first NUL.
            f.Height = r.I16();
            r.I16();
            f.Escapement = r.I16();
            r.I16();
            f.Weight = r.I16();
            f.Italic = r.U8();
            f.Underline = r.U8();
            f.StrikeOut = r.U8();
            f.CharSet = r.U8();
            r.Skip(4);
            QByteArray face = r.Bytes(std::min<qint64>(32, r.Left()));
            const int nul = face.indexOf('\0');
            if (nul >= 0)
                face.truncate(nul);
            f.Face = Chars(face);
            Create(f);
            return true;
        }
        case MetaCreatePalette:
        case MetaCreatePatternBrush:
        case MetaDibCreatePatternBrush:
        case MetaCreateRegion:
            // objects this system does not draw still take their place
            Create(function == MetaCreatePatternBrush || function == MetaDibCreatePatternBrush
                       ? TObject(TMfBrush{TMfBrushStyle::Solid, 0xff808080})
                       : TObject(TPlaceholder{}));
            return true;
        case MetaTextOut: {
            const int count = r.I16();
            // Needs the text bytes, a pad byte when count is odd, then y and x. For count 5 that
            // is 5+1+4 = 10 bytes.
            if (count < 0 || !r.Has(count + (count & 1) + 4))
                return false;
            const QByteArray bytes = r.Bytes(count);
            r.Skip(count & 1);
            const int y = r.I16();
            const int x = r.I16();
            mf::Text text;
            text.Pos = QPoint(x, y);
            text.Chars = Chars(bytes);
            m_list.Add(std::move(text));
            return true;
        }
        case MetaExtTextOut: {
            const int y = r.I16();
            const int x = r.I16();
            const int count = r.I16();
            const quint16 options = r.U16();
            mf::Text text;
            text.Pos = QPoint(x, y);
            // Either option bit means a rectangle follows; 0x04 marks clipping and 0x02 marks an
            // opaque background, the same bits the writer sets.
            if (options & 0x06) {
                const int l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
                text.Clip = EdgeRect(l, t, rr, b);
                text.Clipped = options & 0x04;
                text.Opaque = options & 0x02;
            }
            if (count < 0 || !r.Has(count))
                return false;
            const QByteArray bytes = r.Bytes(count);
            // The pad byte is skipped only if it is present.
            r.Skip(std::min<qint64>(count & 1, r.Left()));
            text.Chars = Chars(bytes);
            // Advances are kept only when all of them are present and the decoded text has one
            // character per byte, so each advance belongs to one character.
            if (r.Has(qint64(count) * 2) && text.Chars.size() == count) {
                for (int i = 0; i < count; ++i)
                    text.Advances << r.I16();
            }
            m_list.Add(std::move(text));
            return true;
        }
        case MetaStretchDib: {
            // The raster operation and the next word are read but not used; source and destination
            // follow as height, width, y, x.
            const quint32 rop = r.U32();
            r.U16();
            const int sh = r.I16(), sw = r.I16(), sy = r.I16(), sx = r.I16();
            const int dh = r.I16(), dw = r.I16(), dy = r.I16(), dx = r.I16();
            if (!r.Ok())
                return false;
            Q_UNUSED(rop);
            return Dib(r, QRect(dx, dy, dw, dh), QRect(sx, sy, sw, sh), true);
        }
        case MetaDibStretchBlt:
        case MetaDibBitBlt: {
            const quint32 rop = r.U32();
            int sh = 0, sw = 0;
            if (function == MetaDibStretchBlt) {
                sh = r.I16();
                sw = r.I16();
            }
            const int sy = r.I16(), sx = r.I16();
            if (r.Left() == 2 * 5) // the form without a bitmap has a reserved word
                r.I16();
            const int dh = r.I16(), dw = r.I16(), dy = r.I16(), dx = r.I16();
            if (!r.Ok())
                return false;
            const QRect dest(dx, dy, dw, dh);
            // A plain BitBlt has no source size, so the source takes the destination's size.
            if (function == MetaDibBitBlt) {
                sh = dh;
                sw = dw;
            }
            // No bytes after the destination means no bitmap: the destination is filled using the
            // raster operation and the last selected brush.
            if (r.Left() == 0) {
                AddPatternFill(m_list, rop, m_brush, dest);
                return true;
            }
            return Dib(r, dest, QRect(sx, sy, sw, sh), true);
        }
        default: return true;
        }
    }
};

// ---- writing

class TWmfWriter
{
public:
    // Writes the placeable header, then the standard header with placeholders, the map mode and a
    // window equal to Bounds (so coordinates go out unchanged), then each flattened record. The
    // header counts are patched at the end.
    TWmfWriter(const TMetafile& list, const TAnsiCodec& codec) : m_list(list), m_codec(codec), m_w(m_out) {}

    bool Run(QByteArray& result)
    {
        const QRect b = m_list.Bounds;
        // Every edge of the bounds must fit in 16 signed bits, or nothing is written.
        if (!Fits(b.left()) || !Fits(b.top()) || !Fits(qint64(b.x()) + b.width()) || !Fits(qint64(b.y()) + b.height()))
            return false;
        m_w.U32(PlaceableKey);
        m_w.U16(0);
        m_w.I16(qint16(b.x()));
        m_w.I16(qint16(b.y()));
        m_w.I16(qint16(b.x() + b.width()));
        m_w.I16(qint16(b.y() + b.height()));
        m_w.U16(quint16(std::clamp(m_list.Dpi, 1, 65535)));
        m_w.U32(0);
        quint16 sum = 0;
        // The checksum is the XOR of the ten 16-bit words written so far.
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(quint8(m_out[2 * i]) | (quint8(m_out[2 * i + 1]) << 8));
        m_w.U16(sum);
        m_w.U16(1);
        m_w.U16(9);
        m_w.U16(0x0300);
        m_w.U32(0); // size in words, patched
        m_w.U16(0); // objects, patched
        m_w.U32(0); // largest record, patched
        m_w.U16(0);

        Record(0x0103, {8}); // MM_ANISOTROPIC
        Record(MetaSetWindowOrg, {b.y(), b.x()});
        Record(MetaSetWindowExt, {b.height(), b.width()});
        const TMetafile flat = m_list.Flattened();
        // m_clipSaved holds one entry for the outer level plus one for each open Save. Each entry
        // says whether a SaveDC has been written at that level to open a clip.
        m_clipSaved.push_back(false);
        for (const TMfRecord& record : flat.Records) {
            std::visit([this](const auto& r) { Write(r); }, record);
            // C and Object clear m_ok when a value does not fit or no handle is available; the
            // whole write then fails.
            if (!m_ok)
                return false;
        }
        Record(MetaEof, {});
        // Offsets inside the standard header, which starts at byte 22. The size counts words from
        // the standard header onward, leaving out the placeable header.
        m_w.PatchU32(22 + 6, quint32((m_out.size() - 22) / 2));
        m_w.PatchU16(22 + 10, quint16(m_objects.End()));
        m_w.PatchU32(22 + 12, m_maxRecord);
        result = m_out;
        return true;
    }

private:
    const TMetafile& m_list;
    const TAnsiCodec& m_codec;
    QByteArray m_out;
    TByteWriter m_w;
    qint64 m_start = 0;
    quint32 m_maxRecord = 0;
    bool m_ok = true;
    THandleCache m_objects{0};
    // what a RestoreDC that ends a clip must bring back
    int m_pen = -1, m_brush = -1, m_font = -1;
    TMfFont m_currentFont;
    std::vector<TMfRecord> m_plainState;
    std::vector<bool> m_clipSaved;
    struct TSaved { int Pen, Brush, Font; TMfFont CurrentFont; std::vector<TMfRecord> Plain; };
    std::vector<TSaved> m_saved;

    // The signed 16-bit range. C clamps values outside it and marks the write as failed.
    static bool Fits(qint64 v) { return v >= -32768 && v <= 32767; }
    qint16 C(qint64 v)
    {
        if (!Fits(v))
            m_ok = false;
        return qint16(std::clamp<qint64>(v, -32768, 32767));
    }

    // Writes a zero size that End patches later.
    void Begin(quint16 function)
    {
        m_start = m_w.Pos();
        m_w.U32(0);
        m_w.U16(function);
    }
    // Pads to a whole word and stores the record size in words, prefix included. For SetWindowOrg
    // that is 6+4 bytes = 5 words. It also keeps the largest size for the header.
    void End()
    {
        m_w.PadTo(2);
        const quint32 words = quint32((m_w.Pos() - m_start) / 2);
        m_w.PatchU32(m_start, words);
        m_maxRecord = std::max(m_maxRecord, words);
    }
    void Record(quint16 function, std::initializer_list<qint64> values)
    {
        Begin(function);
        for (qint64 v : values)
            m_w.I16(C(v));
        End();
    }

    // Asks the handle cache for an index for this function and body. The create record is written
    // only when the cache reports it created one; a select record always follows. On failure it
    // returns 0 and marks the write as failed.
    int Object(quint16 function, const QByteArray& body)
    {
        bool created = false;
        const int index = m_objects.Handle(function, body, created);
        if (index < 0) {
            m_ok = false;
            return 0;
        }
        if (created) {
            Begin(function);
            m_w.Bytes(body);
            End();
        }
        Record(MetaSelectObject, {index});
        return index;
    }
    // m_plainState keeps the newest record of each kind for Reselect to replay after a clip's
    // RestoreDC.
    void Remember(const TMfRecord& record)
    {
        // the newest value of each kind replaces the older one
        for (auto& r : m_plainState)
            if (r.index() == record.index()) {
                r = record;
                return;
            }
        m_plainState.push_back(record);
    }

    void Write(const mf::Font& r)
    {
        m_currentFont = r.Value;
        QByteArray body;
        TByteWriter b(body);
        b.I16(C(r.Value.Height));
        b.I16(0);
        b.I16(C(r.Value.Escapement));
        // The escapement value is written twice, the second time in the orientation slot.
        b.I16(C(r.Value.Escapement));
        b.I16(C(r.Value.Weight));
        b.U8(r.Value.Italic);
        b.U8(r.Value.Underline);
        b.U8(r.Value.StrikeOut);
        b.U8(quint8(r.Value.CharSet));
        b.Zeros(4);
        // The face is at most 31 bytes plus a NUL, padded to an even length.
        QByteArray face = m_codec.ToBytes(r.Value.Face).left(31);
        face.append('\0');
        if (face.size() % 2)
            face.append('\0');
        b.Bytes(face);
        m_font = Object(MetaCreateFontIndirect, body);
    }
    void Write(const mf::Pen& r)
    {
        QByteArray body;
        TByteWriter b(body);
        b.U16(quint16(r.Value.Style));
        b.I16(C(r.Value.Width));
        b.I16(0);
        b.U32(ToColorRef(r.Value.Color));
        m_pen = Object(MetaCreatePenIndirect, body);
    }
    void Write(const mf::Brush& r)
    {
        QByteArray body;
        TByteWriter b(body);
        quint32 style, hatch;
        BrushToWin(r.Value, style, hatch);
        b.U16(quint16(style));
        b.U32(ToColorRef(r.Value.Color));
        b.U16(quint16(hatch));
        m_brush = Object(MetaCreateBrushIndirect, body);
    }
    void Color(quint16 function, QRgb color)
    {
        Begin(function);
        m_w.U32(ToColorRef(color));
        End();
    }
    void Write(const mf::TextColor& r)
    {
        Remember(r);
        Color(MetaSetTextColor, r.Color);
    }
    void Write(const mf::BkColor& r)
    {
        Remember(r);
        Color(MetaSetBkColor, r.Color);
    }
    void Write(const mf::BkMode& r)
    {
        Remember(r);
        // 2 for opaque, 1 for transparent, followed by a zero word.
        Record(MetaSetBkMode, {r.Opaque ? 2 : 1, 0});
    }
    void Write(const mf::TextAlign& r)
    {
        Remember(r);
        Record(MetaSetTextAlign, {qint64(r.Flags), 0});
    }
    void Write(const mf::MoveTo& r)
    {
        Remember(r);
        Record(MetaMoveTo, {r.Pos.y(), r.Pos.x()});
    }
    void Write(const mf::LineTo& r)
    {
        // Stored as a MoveTo so that the replayed state puts the pen back where the line ended.
        Remember(mf::MoveTo{r.Pos});
        Record(MetaLineTo, {r.Pos.y(), r.Pos.x()});
    }
    void Box(quint16 function, const QRect& q)
    {
        // Written bottom, right, top, left, matching the reader. Right and bottom are x+width and
        // y+height, summed in 64 bits so that C catches overflow.
        Record(function, {qint64(q.y()) + q.height(), qint64(q.x()) + q.width(), q.y(), q.x()});
    }
    void Write(const mf::Rectangle& r) { Box(MetaRectangle, r.Rect); }
    void Write(const mf::Ellipse& r) { Box(MetaEllipse, r.Rect); }
    void Write(const mf::RoundRect& r)
    {
        const QRect& q = r.Rect;
        Record(MetaRoundRect, {r.Corner.height(), r.Corner.width(), qint64(q.y()) + q.height(),
                               qint64(q.x()) + q.width(), q.y(), q.x()});
    }
    void Poly(quint16 function, const QPolygon& p)
    {
        Begin(function);
        m_w.I16(C(p.size()));
        for (const QPoint& pt : p) {
            m_w.I16(C(pt.x()));
            m_w.I16(C(pt.y()));
        }
        End();
    }
    void Write(const mf::Polygon& r) { Poly(MetaPolygon, r.Points); }
    void Write(const mf::Polyline& r) { Poly(MetaPolyline, r.Points); }
    // Each character becomes one byte through the codec, and anything the codec cannot turn into
    // exactly one byte becomes "?". A surrogate pair becomes one byte whose advance is the sum of
    // both. Without given advances, each one is measured with the current font.
    void Write(const mf::Text& r)
    {
        // one byte and one advance per character
        QByteArray bytes;
        QVector<int> advances;
        const bool given = r.Advances.size() == r.Chars.size();
        const QFontMetricsF fm(ToQFont(m_currentFont));
        for (qsizetype i = 0; i < r.Chars.size(); ++i) {
            int advance = given ? r.Advances[i] : int(std::lround(fm.horizontalAdvance(r.Chars[i])));
            QString one(r.Chars[i]);
            if (r.Chars[i].isHighSurrogate() && i + 1 < r.Chars.size()) {
                one += r.Chars[i + 1];
                advance += given ? r.Advances[i + 1] : 0;
                ++i;
            }
            QByteArray b = m_codec.ToBytes(one);
            if (b.size() != 1)
                b = "?";
            bytes += b;
            advances << advance;
        }
        Begin(MetaExtTextOut);
        m_w.I16(C(r.Pos.y()));
        m_w.I16(C(r.Pos.x()));
        m_w.I16(C(bytes.size()));
        const quint16 options = (r.Clipped ? 0x04 : 0) | (r.Opaque ? 0x02 : 0);
        m_w.U16(options);
        // The clip is written left, top, right, bottom, unlike Box.
        if (options) {
            const QRect& c = r.Clip;
            m_w.I16(C(c.x()));
            m_w.I16(C(c.y()));
            m_w.I16(C(qint64(c.x()) + c.width()));
            m_w.I16(C(qint64(c.y()) + c.height()));
        }
        m_w.Bytes(bytes);
        m_w.PadTo(2);
        for (int a : advances)
            m_w.I16(C(a));
        End();
    }
    // Every bitmap goes out as StretchDib. The source y is turned into a bottom-up row, which the
    // reader's Dib flips back.
    void Write(const mf::Bitmap& r)
    {
        QByteArray info, bits;
        WriteDib(r.Image, info, bits);
        const QRect& d = r.Dest;
        const QRect& s = r.Source;
        Begin(MetaStretchDib);
        m_w.U32(0x00CC0020);
        m_w.U16(0);
        m_w.I16(C(s.height()));
        m_w.I16(C(s.width()));
        m_w.I16(C(r.Image.height() - s.y() - s.height()));
        m_w.I16(C(s.x()));
        m_w.I16(C(d.height()));
        m_w.I16(C(d.width()));
        m_w.I16(C(d.y()));
        m_w.I16(C(d.x()));
        m_w.Bytes(info);
        m_w.Bytes(bits);
        End();
    }
    // A file has no call that only removes a clip: clips are opened with a
    // SaveDC, and the RestoreDC that removes them restores the rest again.
    void Write(const mf::ClipRect& r)
    {
        // Only the first clip at a level opens a SaveDC; later clips intersect inside it.
        if (!m_clipSaved.back()) {
            Record(MetaSaveDc, {});
            m_clipSaved.back() = true;
        }
        Box(MetaIntersectClipRect, r.Rect);
    }
    void Write(const mf::ResetClip&)
    {
        if (!m_clipSaved.back())
            return;
        // Popping that save also undoes every change made since the clip opened, so Reselect puts
        // the objects and plain state back.
        Record(MetaRestoreDc, {-1});
        m_clipSaved.back() = false;
        Reselect();
    }
    void Reselect()
    {
        for (int index : {m_pen, m_brush, m_font})
            if (index >= 0)
                Record(MetaSelectObject, {index});
        // The copy is needed because replaying calls Remember, which writes into m_plainState.
        const std::vector<TMfRecord> state = m_plainState;
        for (const TMfRecord& r : state)
            std::visit([this](const auto& x) { Write(x); }, r);
    }
    // Opens a new clip level and keeps the current selections and plain state so that Restore can
    // take them back.
    void Write(const mf::Save&)
    {
        Record(MetaSaveDc, {});
        m_clipSaved.push_back(false);
        m_saved.push_back({m_pen, m_brush, m_font, m_currentFont, m_plainState});
    }
    void Write(const mf::Restore&)
    {
        // A Restore at the outermost level has no matching Save and is ignored.
        if (m_clipSaved.size() <= 1)
            return;
        // An open clip at this level has its own SaveDC, which is popped first; the next RestoreDC
        // then pops the Save itself.
        if (m_clipSaved.back())
            Record(MetaRestoreDc, {-1});
        m_clipSaved.pop_back();
        Record(MetaRestoreDc, {-1});
        const TSaved& saved = m_saved.back();
        m_pen = saved.Pen;
        m_brush = saved.Brush;
        m_font = saved.Font;
        m_currentFont = saved.CurrentFont;
        m_plainState = saved.Plain;
        m_saved.pop_back();
    }
    // Pictures and transforms write nothing; the window stays fixed at Bounds.
    void Write(const mf::Picture&) {}
    void Write(const mf::Transform&) {}
};

} // namespace

bool ReadWmf(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec)
{
    // Reads into a temporary list so that `list` is left unchanged when the data is too large or
    // fails to parse.
    TMetafile read;
    if (data.size() > MaxMetafileBytes || !TWmfReader(data, read, codec).Run())
        return false;
    list = std::move(read);
    return true;
}

bool WriteWmf(const TMetafile& list, QByteArray& out, const TAnsiCodec& codec)
{
    // `out` is assigned only when the whole write succeeds.
    return TWmfWriter(list, codec).Run(out);
}

} // namespace platform
