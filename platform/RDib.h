// Device-independent bitmaps as the metafile formats hold them.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// Largest bitmap a metafile may bring in (pixels); bigger ones are refused
// before anything is allocated.
constexpr qint64 MaxDibPixels = qint64(1) << 26;

// Reads the bitmap whose header and colour table lie at [infoOffset,
// infoOffset + infoSize) and whose bits lie at [bitsOffset, bitsOffset +
// bitsSize) of data. Every size is checked against the bytes given; a null
// image when the bitmap is not sound. paletteIndices: the colour table holds
// 16-bit palette indices (shown as greys).
QImage ReadDib(const QByteArray& data, qint64 infoOffset, qint64 infoSize, qint64 bitsOffset, qint64 bitsSize,
               bool paletteIndices = false);

// A packed bitmap: header, colour table and bits one after the other.
QImage ReadPackedDib(const QByteArray& data, qint64 offset, qint64 size, bool paletteIndices = false);

// Header with colour table, and bits: monochrome and indexed images keep
// their palette, others become 24-bit (transparent parts white).
void WriteDib(const QImage& image, QByteArray& info, QByteArray& bits);

} // namespace platform
