/*
 * Parses and writes Windows device-independent bitmaps as metafile records hold them. ReadHeader
 * checks the info header and works out where the colour table starts and how many entries it has.
 * ReadDib uses that to check every size against the byte ranges it is given before it decodes rows
 * into a QImage. ReadPackedDib works out the info size itself when header, table and bits lie back
 * to back. WriteDib goes the other way: a 40-byte header, the palette, then bottom-up rows, which
 * is a layout ReadDib can read back.
 */
#include "platform/RDib.h"

#include "platform/RMfBytes.h"

#include <QPainter>

namespace platform {

using mfbytes::TByteReader;
using mfbytes::TByteWriter;

namespace {

// What ReadDib needs from a header; Colors is the number of table entries actually stored, not the
// full palette size.
struct TDibHeader
{
    qint64 HeaderSize = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    int Bits = 0;
    quint32 Compression = 0;
    qint64 Colors = 0;
    quint32 Masks[3] = {0, 0, 0};
    qint64 TableOffset = 0; // from the header's start
};

// Reads from r's current position; available bounds HeaderSize, so a header cannot claim more
// bytes than the info range holds.
bool ReadHeader(TByteReader& r, qint64 available, TDibHeader& h)
{
    const qint64 start = r.Pos();
    h.HeaderSize = r.U32();
    // Every field read below lies in the first 40 bytes, so smaller headers are refused.
    if (!r.Ok() || h.HeaderSize < 40 || h.HeaderSize > available)
        return false;
    h.Width = r.I32();
    h.Height = r.I32();
    r.U16(); // planes
    h.Bits = r.U16();
    h.Compression = r.U32();
    r.Skip(12); // image size, resolution
    const quint32 used = r.U32();
    if (!r.Ok())
        return false;
    // A negative height marks top-down rows; INT_MIN is refused because negating it overflows 32
    // bits.
    if (h.Width <= 0 || h.Height == 0 || h.Height == INT_MIN)
        return false;
    switch (h.Bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Only uncompressed data, or bitfields at 16 or 32 bits, reach decoding; every other
    // compression is refused.
    const bool bitfields = h.Compression == 3 && (h.Bits == 16 || h.Bits == 32);
    if (h.Compression != 0 && !bitfields)
        return false;
    h.TableOffset = h.HeaderSize;
    // With a 40-byte header the three masks follow it, so the colour table moves 12 bytes later;
    // in larger headers the masks are fields at offset 40 of the header itself, so the table still
    // starts at HeaderSize.
    if (bitfields) {
        if (h.HeaderSize == 40) {
            r.Seek(start + 40);
            h.TableOffset += 12;
        } else {
            r.Seek(start + 40);
        }
        for (quint32& m : h.Masks)
            m = r.U32();
        if (!r.Ok())
            return false;
    }
    // Up to 8 bits, a count of 0 means the full palette and larger counts are capped: 4 bits with
    // a count of 0 or 20 both give 16. Deeper images carry an optional table, and at most 256 of
    // its entries are read.
    if (h.Bits <= 8)
        h.Colors = used ? std::min<qint64>(used, qint64(1) << h.Bits) : qint64(1) << h.Bits;
    else
        h.Colors = std::min<qint64>(used, 256);
    return true;
}

// Counts the zero bits below the lowest set bit; a zero mask gives 0.
int MaskShift(quint32 mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales the masked field to 0..255; with mask 0x7c00, a field of 31 gives 255 and 16 gives
// 16*255/31 = 131.
int MaskValue(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 0;
    const quint32 v = (pixel & mask) >> MaskShift(mask);
    const quint32 max = mask >> MaskShift(mask);
    return int(v * 255 / max);
}

} // namespace

QImage ReadDib(const QByteArray& data, qint64 infoOffset, qint64 infoSize, qint64 bitsOffset, qint64 bitsSize,
               bool paletteIndices)
{
    // Written as subtractions so that offset plus size cannot overflow.
    if (infoOffset < 0 || infoSize < 0 || bitsOffset < 0 || bitsSize < 0 || infoOffset > data.size()
        || infoSize > data.size() - infoOffset || bitsOffset > data.size() || bitsSize > data.size() - bitsOffset)
        return {};
    TByteReader r(data, infoOffset, infoOffset + infoSize);
    TDibHeader h;
    if (!ReadHeader(r, infoSize, h))
        return {};
    const qint64 width = h.Width;
    const qint64 height = h.Height < 0 ? -qint64(h.Height) : h.Height;
    // Checked before any allocation; both factors stay below 2^31, so the product fits in 64 bits.
    if (width * height > MaxDibPixels)
        return {};
    // Rows are padded to 4 bytes: width 5 at 24 bits gives (120+31)/32 = 4 words, so 16 bytes.
    const qint64 stride = ((width * h.Bits + 31) / 32) * 4;
    if (stride * height > bitsSize)
        return {};
    // Each table entry is a 2-byte palette index or a 4-byte colour quad.
    const qint64 entry = paletteIndices ? 2 : 4;
    if (h.TableOffset + h.Colors * entry > infoSize)
        return {};

    QVector<QRgb> table;
    r.Seek(infoOffset + h.TableOffset);
    for (qint64 i = 0; i < h.Colors; ++i) {
        if (paletteIndices) {
            const int g = r.U16() & 0xff;
            table << qRgb(g, g, g);
        } else {
            const quint32 q = r.U32();
            // Blue, green and red read little-endian form 0x00RRGGBB, the QRgb layout; the fourth
            // byte is dropped and alpha forced opaque.
            table << (0xff000000u | (q & 0xffffff));
        }
    }
    if (!r.Ok())
        return {};

    // At 1 bit the packed rows are kept as Format_Mono, most significant bit first; 4 and 8 bits
    // widen to one byte per pixel; deeper images become RGB32.
    QImage image(int(width), int(height),
                 h.Bits == 1 ? QImage::Format_Mono : h.Bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The largest index used, so that the table can be padded to reach it.
    int highest = -1;
    const bool bitfields = h.Compression == 3;
    const uchar* bits = reinterpret_cast<const uchar*>(data.constData()) + bitsOffset;
    for (qint64 y = 0; y < height; ++y) {
        // A positive height stores rows bottom-up, so output row y comes from stored row
        // height-1-y.
        const uchar* row = bits + (h.Height > 0 ? height - 1 - y : y) * stride;
        uchar* out = image.scanLine(int(y));
        switch (h.Bits) {
        case 1:
            std::memcpy(out, row, size_t((width + 7) / 8));
            highest = 1;
            break;
        case 4:
            for (qint64 x = 0; x < width; ++x) {
                // The high nibble holds the left pixel.
                out[x] = (x & 1) ? (row[x / 2] & 0x0f) : (row[x / 2] >> 4);
                highest = std::max<int>(highest, out[x]);
            }
            break;
        case 8:
            for (qint64 x = 0; x < width; ++x) {
                out[x] = row[x];
                highest = std::max<int>(highest, out[x]);
            }
            break;
        case 16:
            for (qint64 x = 0; x < width; ++x) {
                const quint32 p = row[2 * x] | (row[2 * x + 1] << 8);
                QRgb c;
                if (bitfields)
                    c = qRgb(MaskValue(p, h.Masks[0]), MaskValue(p, h.Masks[1]), MaskValue(p, h.Masks[2]));
                else
                    c = qRgb(MaskValue(p, 0x7c00), MaskValue(p, 0x03e0), MaskValue(p, 0x001f));
                reinterpret_cast<QRgb*>(out)[x] = c;
            }
            break;
        case 24:
            for (qint64 x = 0; x < width; ++x)
                reinterpret_cast<QRgb*>(out)[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case 32:
            for (qint64 x = 0; x < width; ++x) {
                const quint32 p = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (quint32(row[4 * x + 3]) << 24);
                QRgb c;
                if (bitfields)
                    c = qRgb(MaskValue(p, h.Masks[0]), MaskValue(p, h.Masks[1]), MaskValue(p, h.Masks[2]));
                else
                    c = 0xff000000u | (p & 0xffffff);
                reinterpret_cast<QRgb*>(out)[x] = c;
            }
            break;
        }
    }
    if (h.Bits <= 8) {
        // pixel values beyond the table show black, as Windows shows them
        while (table.size() <= highest)
            table << qRgb(0, 0, 0);
        image.setColorTable(table);
    }
    return image;
}

// The info size ends where the table ends, and everything after it up to size is taken as bits.
QImage ReadPackedDib(const QByteArray& data, qint64 offset, qint64 size, bool paletteIndices)
{
    if (offset < 0 || size < 0 || offset > data.size() || size > data.size() - offset)
        return {};
    TByteReader r(data, offset, offset + size);
    TDibHeader h;
    if (!ReadHeader(r, size, h))
        return {};
    const qint64 infoSize = h.TableOffset + h.Colors * (paletteIndices ? 2 : 4);
    if (infoSize > size)
        return {};
    return ReadDib(data, offset, infoSize, offset + infoSize, size - infoSize, paletteIndices);
}

void WriteDib(const QImage& source, QByteArray& info, QByteArray& bits)
{
    info.clear();
    bits.clear();
    QImage image = source;
    int depth = 24;
    // MonoLSB is converted because rows are copied raw, and the file keeps the most significant
    // bit first.
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    if (image.format() == QImage::Format_Mono)
        depth = 1;
    else if (image.format() == QImage::Format_Indexed8)
        depth = 8;
    else {
        // All other formats are painted over white, which merges alpha into white and leaves RGB32
        // pixels for the 24-bit rows.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        image = flat;
    }
    const QVector<QRgb> table = depth <= 8 ? image.colorTable() : QVector<QRgb>();
    const qint64 width = image.width();
    const qint64 height = image.height();
    const qint64 stride = ((width * depth + 31) / 32) * 4;

    TByteWriter w(info);
    // The header: size 40, width, positive height (bottom-up), one plane, depth, no compression,
    // image bytes, zero resolutions, colours used equal to the table size, and zero important
    // colours.
    w.U32(40);
    w.I32(qint32(width));
    w.I32(qint32(height));
    w.U16(1);
    w.U16(quint16(depth));
    w.U32(0);
    w.U32(quint32(stride * height));
    w.I32(0);
    w.I32(0);
    w.U32(quint32(table.size()));
    w.U32(0);
    for (QRgb c : table)
        w.U32(c & 0xffffff);

    bits = QByteArray(stride * height, '\0');
    for (qint64 y = 0; y < height; ++y) {
        // Bottom-up to match the positive height written above.
        uchar* row = reinterpret_cast<uchar*>(bits.data()) + (height - 1 - y) * stride;
        const uchar* in = image.constScanLine(int(y));
        if (depth == 1)
            std::memcpy(row, in, size_t((width + 7) / 8));
        else if (depth == 8)
            std::memcpy(row, in, size_t(width));
        else
            for (qint64 x = 0; x < width; ++x) {
                const QRgb c = reinterpret_cast<const QRgb*>(in)[x];
                row[3 * x] = uchar(qBlue(c));
                row[3 * x + 1] = uchar(qGreen(c));
                row[3 * x + 2] = uchar(qRed(c));
            }
    }
}

} // namespace platform
