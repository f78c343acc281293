// Finding records through a loaded key and walking a key by position.
// Positions count the entries over all segments from 1; every search and
// positional read first brings the key up to date with its data file.
#pragma once

#include <QByteArrayView>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

namespace base {

class TKeyedFile;

constexpr char KeyWildcard = '*';

// Compares length bytes as unsigned values, the first differing byte
// deciding: below 0, 0 or above 0 as memcmp. From eight bytes on, word by
// word as big-endian numbers, inline: a search or a sort makes millions of
// these comparisons, and a call into the library for each of them cost as
// much as the memory it reads. The last word may overlap the one before,
// whose bytes are equal by then.
inline int CompareKeyBytes(const char* a, const char* b, int length)
{
    if (length < 8)
        return std::memcmp(a, b, size_t(length));
    for (int i = 0;; i += 8) {
        if (i + 8 > length)
            i = length - 8;
        const quint64 x = qFromBigEndian<quint64>(a + i);
        const quint64 y = qFromBigEndian<quint64>(b + i);
        if (x != y)
            return x < y ? -1 : 1;
        if (i + 8 >= length)
            return 0;
    }
}

// The first differing byte decides, unsigned; with descending the order is
// reversed. Equal strings give false.
bool KeyBytesLess(const char* a, const char* b, int length, bool descending);

// Bisection over count entries of value.size() + recNoWidth bytes; only the
// bytes before the first "*" of the value are compared. Returns the 1-based
// position of a matching entry, 0 when none.
quint32 SearchSegment(const char* segment, QByteArrayView value, quint32 count, bool descending, int recNoWidth,
                      bool collate = false);

// Searches part 1 + part 2 (their lengths must add up to the key's). Returns
// the record number, 0 when not found (the outs are then unchanged).
quint32 Findlkey(quint32& recordNumber, TKeyedFile& key, QByteArrayView part1, quint32& position,
                 quint32& segment, QByteArrayView part2 = {});
// The same for keys of small files: 0 also when a result does not fit in 16 bits.
quint16 FindKey16(quint16& recordNumber, TKeyedFile& key, QByteArrayView part1, quint16& position,
                  quint16& segment, QByteArrayView part2 = {});

// Positional access; position 0 or beyond the last entry gives 0.
quint32 ReadKeyAt(TKeyedFile& key, quint32 position, char* buffer);
quint32 KeyRecordNumber(TKeyedFile& key, quint32 position);
quint32 KeyPositionOf(TKeyedFile& key, quint32 recordNumber);
quint32 ReadRecordAtKeyPos(TKeyedFile& key, quint32 position, char* buffer);
// Loads a swapped segment found; both outs 0 beyond the last entry.
void PositionToSegment(TKeyedFile& key, quint32 position, int& segment, quint32& positionInSegment);

// The refresh that searches and positional reads run first.
void RefreshBeforeAccess(TKeyedFile& key);

} // namespace base
