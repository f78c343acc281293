#include "base/RaKeySearch.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"

#include <array>
#include <cstring>

namespace base {

bool KeyBytesLess(const char* a, const char* b, int length, bool descending)
{
    const int r = CompareKeyBytes(a, b, length);
    return descending ? r > 0 : r < 0;
}

static bool ValueLess(const char* a, const char* b, int length, bool descending, bool collate)
{
    return collate ? CollatedLess(a, b, length, descending) : KeyBytesLess(a, b, length, descending);
}

static int CompareLength(QByteArrayView value)
{
    const qsizetype star = value.indexOf(KeyWildcard);
    return int(star < 0 ? value.size() : star);
}

// The national collation keeps the halving that stops at the first equal
// entry it meets.
static quint32 SearchCollated(const char* segment, QByteArrayView value, quint32 count, bool descending, qint64 e,
                              int c)
{
    const auto entry = [&](quint32 position) { return segment + qint64(position - 1) * e; };
    quint32 lo = 1;
    quint32 hi = count;
    if (count > 1) {
        for (;;) {
            const quint32 mid = (lo + hi) / 2;
            if (CompareKeyBytes(value.data(), entry(mid), c) == 0)
                return mid;
            if (hi - lo == 1)
                break;
            if (CollatedLess(value.data(), entry(mid), c, descending))
                hi = mid;
            else
                lo = mid;
        }
    }
    return CompareKeyBytes(entry(hi), value.data(), c) == 0 ? hi : 0;
}

quint32 SearchSegment(const char* segment, QByteArrayView value, quint32 count, bool descending, int recNoWidth,
                      bool collate)
{
    const qint64 e = value.size() + recNoWidth;
    const int c = CompareLength(value);
    if (count == 0)
        return 0;
    if (c == 0)
        return 1;
    if (collate)
        return SearchCollated(segment, value, count, descending, e, c);
    // In byte order the halving runs to its end without a branch on the
    // comparison, so it finds the first entry that does not sort before the
    // value; both entries the next step may look at are fetched from memory
    // meanwhile. That costs about what a lookup in one array costs.
    const char* v = value.data();
    const char* base = segment;
    quint32 n = count;
    while (n > 1) {
        const quint32 half = n / 2;
        const char* mid = base + qint64(half) * e;
        const qint64 next = qint64((n - half) / 2) * e;
        __builtin_prefetch(base + next);
        __builtin_prefetch(mid + next);
        const int r = CompareKeyBytes(mid, v, c);
        base = (descending ? r > 0 : r < 0) ? mid : base;
        n -= half;
    }
    const int r = CompareKeyBytes(base, v, c);
    if (r == 0)
        return quint32((base - segment) / e) + 1;
    if (!(descending ? r > 0 : r < 0) || base + e >= segment + qint64(count) * e)
        return 0;
    return CompareKeyBytes(base + e, v, c) == 0 ? quint32((base - segment) / e) + 2 : 0;
}

// Other stations' appends are looked for before every access: one look at
// the data file's size (fstat), which costs about what the search itself does.
void RefreshBeforeAccess(TKeyedFile& key)
{
    if (AutoRefreshKeys && key.NoRefresh == 0 && !KeyRefreshOff) {
        quint32 count = 0;
        RefreshKey(key, count, false);
    }
    TsKeyFileHandle(key);
}

// In a key that is one sorted sequence a segment whose range cannot hold the
// value is passed over without loading it: -1 passes, 1 ends the search.
static int SkipSegment(const TKeyedFile& key, int segment, const char* value, int c)
{
    if (!key.SortedWhole || c == 0)
        return 0;
    const bool descending = key.Descending != 0;
    const bool collate = key.Collate != 0;
    const char* last = SegmentEdgeEntry(key, segment, true);
    if (last && ValueLess(last, value, c, descending, collate))
        return -1;
    const char* first = SegmentEdgeEntry(key, segment, false);
    if (first && ValueLess(value, first, c, descending, collate))
        return 1;
    return 0;
}

// In a key that is one sorted sequence: the first segment whose last entry
// does not sort before the value, found by halving; 1 when a segment is empty.
static int FirstCandidateSegment(const TKeyedFile& key, const char* value, int c)
{
    if (!key.SortedWhole || c == 0)
        return 1;
    int lo = 1;
    int hi = key.SegCount;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const char* last = SegmentEdgeEntry(key, mid, true);
        if (!last)
            return 1;
        if (ValueLess(last, value, c, key.Descending != 0, key.Collate != 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A swapped segment whose entries are not in the shared buffer is searched
// through the first entries of its blocks: the block that can hold the value
// is read alone. Gives the position in the segment and the entry's record
// number, or 0; -1 when the block index does not fit the segment (the caller
// loads it whole).
static qint64 SearchSwappedBlocks(TKeyedFile& key, int segment, QByteArrayView value, int c, quint32& recordNumber)
{
    const int e = key.EntryLength();
    const quint32 n = key.SegEntries[segment];
    const quint32 per = SwapBlockEntries(e);
    const quint32 blocks = (n + per - 1) / per;
    const QByteArray& firsts = key.SwapBlockFirst[segment];
    if (firsts.size() != qsizetype(blocks) * e)
        return -1;
    const bool descending = key.Descending != 0;
    const bool collate = key.Collate != 0;
    const auto first = [&](quint32 block) { return firsts.constData() + qint64(block) * e; };
    // the first block whose first entry does not sort before the value
    quint32 lo = 0, hi = blocks;
    while (lo < hi) {
        const quint32 mid = (lo + hi) / 2;
        if (ValueLess(first(mid), value.data(), c, descending, collate))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int w = key.RecNoWidth;
    if (lo < blocks && CompareKeyBytes(first(lo), value.data(), c) == 0) {
        recordNumber = DecodeRecordNumber(w, first(lo) + e - w);
        return qint64(lo) * per + 1;
    }
    if (lo == 0)
        return 0; // before the segment's first entry
    const quint32 block = lo - 1;
    const quint32 start = block * per + 1;
    const quint32 count = std::min(per, n - block * per);
    static QByteArray entries; // kept between searches: no allocation per lookup
    entries.resize(qsizetype(count) * e);
    ReadSwappedEntries(key, segment, start, count, entries.data());
    const quint32 p = SearchSegment(entries.constData(), value, count, descending, key.RecNoWidth, collate);
    if (p == 0)
        return 0;
    recordNumber = DecodeRecordNumber(w, entries.constData() + qint64(p) * e - w);
    return qint64(start) + p - 1;
}

quint32 Findlkey(quint32& recordNumber, TKeyedFile& key, QByteArrayView part1, quint32& position,
                 quint32& segment, QByteArrayView part2)
{
    TTraceGuard trace("Findlkey");
    RefreshBeforeAccess(key);
    recordNumber = 0;
    if (part1.size() + part2.size() != key.Len1 + key.Len2)
        return 0;
    // the two parts side by side without allocating; entries are at most 200 bytes
    std::array<char, 512> joined;
    QByteArrayView value = part1;
    if (!part2.isEmpty()) {
        if (part1.size() + part2.size() > qsizetype(joined.size()))
            return 0;
        std::memcpy(joined.data(), part1.data(), size_t(part1.size()));
        std::memcpy(joined.data() + part1.size(), part2.data(), size_t(part2.size()));
        value = QByteArrayView(joined.data(), part1.size() + part2.size());
    }
    const int c = CompareLength(value);
    const int w = key.RecNoWidth;
    const int e = key.EntryLength();
    for (int s = FirstCandidateSegment(key, value.constData(), c); s <= key.SegCount; ++s) {
        if (key.SegEntries[s] == 0)
            continue;
        const int skip = SkipSegment(key, s, value.constData(), c);
        if (skip > 0)
            break;
        if (skip < 0)
            continue;
        if (key.IsSwapped(s) && !SwapSegmentInBuffer(key, s)) {
            quint32 number = 0;
            const qint64 found = SearchSwappedBlocks(key, s, value, c, number);
            if (found > 0) {
                position = quint32(found);
                segment = quint32(s);
                recordNumber = number;
                return recordNumber;
            }
            if (found == 0)
                continue;
        }
        const char* memory = SegmentMemory(key, s);
        const quint32 p = SearchSegment(memory, value, key.SegEntries[s], key.Descending != 0, w, key.Collate != 0);
        if (p != 0) {
            position = p;
            segment = quint32(s);
            recordNumber = DecodeRecordNumber(w, memory + qint64(p) * e - w);
            return recordNumber;
        }
    }
    return 0;
}

quint16 FindKey16(quint16& recordNumber, TKeyedFile& key, QByteArrayView part1, quint16& position,
                  quint16& segment, QByteArrayView part2)
{
    quint32 record = 0, at = 0, in = 0;
    Findlkey(record, key, part1, at, in, part2);
    recordNumber = 0;
    if (record == 0 || record > 0xFFFF || at > 0xFFFF)
        return 0; // a cut number would name another record
    recordNumber = quint16(record);
    position = quint16(at);
    segment = quint16(in);
    return recordNumber;
}

void PositionToSegment(TKeyedFile& key, quint32 position, int& segment, quint32& positionInSegment)
{
    segment = 0;
    positionInSegment = 0;
    if (position == 0)
        return;
    quint64 before = 0;
    for (int s = 1; s <= key.SegCount; ++s) {
        if (position <= before + key.SegEntries[s]) {
            segment = s;
            positionInSegment = quint32(position - before);
            LoadKeySegment(key, s);
            return;
        }
        before += key.SegEntries[s];
    }
}

// The entry at a global position, null when there is none.
static const char* EntryAtPosition(TKeyedFile& key, quint32 position)
{
    int segment = 0;
    quint32 at = 0;
    PositionToSegment(key, position, segment, at);
    if (segment == 0)
        return nullptr;
    return SegmentMemory(key, segment) + qint64(at - 1) * key.EntryLength();
}

quint32 ReadKeyAt(TKeyedFile& key, quint32 position, char* buffer)
{
    RefreshBeforeAccess(key);
    const char* entry = EntryAtPosition(key, position);
    if (!entry)
        return 0;
    const int bytes = key.Len1 + key.Len2;
    std::memcpy(buffer, entry, size_t(bytes));
    return DecodeRecordNumber(key.RecNoWidth, entry + bytes);
}

quint32 KeyRecordNumber(TKeyedFile& key, quint32 position)
{
    RefreshBeforeAccess(key);
    const char* entry = EntryAtPosition(key, position);
    return entry ? DecodeRecordNumber(key.RecNoWidth, entry + key.Len1 + key.Len2) : 0;
}

quint32 KeyPositionOf(TKeyedFile& key, quint32 recordNumber)
{
    if (recordNumber == 0)
        return 0;
    const int keyBytes = key.Len1 + key.Len2;
    quint32 counted = 0;
    quint32 found = 0;
    ForEachKeyEntry(key, [&](const char* entry) {
        ++counted;
        if (DecodeRecordNumber(key.RecNoWidth, entry + keyBytes) != recordNumber)
            return true;
        found = counted;
        return false;
    });
    return found;
}

quint32 ReadRecordAtKeyPos(TKeyedFile& key, quint32 position, char* buffer)
{
    const quint32 record = KeyRecordNumber(key, position);
    if (record != 0 && key.DataFile)
        ReadRecord(*key.DataFile, record, buffer);
    return record;
}

} // namespace base
