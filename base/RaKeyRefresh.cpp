#include "base/RaKeyRefresh.h"
#include "base/RaBrowseState.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaKey.h"
#include "base/RaKeySearch.h"
#include "base/RaMemory.h"

#include "platform/RFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace base {

bool AutoRefreshKeys = false;
bool KeyRefreshOff = false;
bool CollateKeys = false;

bool GetKeyRefreshOff()
{
    return KeyRefreshOff;
}

void SetKeyRefreshOff(bool value)
{
    KeyRefreshOff = value;
}

void TsKeyFileHandle(TKeyedFile&)
{
}

// --- sorting ---------------------------------------------------------------

namespace {

// The bytes from position i on, the first of them the most significant.
inline quint64 BigEndianWord(const char* p)
{
    return qFromBigEndian<quint64>(p);
}

// Copies one entry of n bytes in machine words; entries of at least eight
// bytes end with a word that may overlap the one before.
inline void CopyEntry(char* to, const char* from, size_t n)
{
    if (n < 8) {
        std::memcpy(to, from, n);
        return;
    }
    size_t i = 0;
    for (; i + 8 < n; i += 8)
        std::memcpy(to + i, from + i, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
}

// The order of whole entries (record number included), so it is total.
struct TEntryOrder {
    int length = 0;
    bool descending = false;
    bool collate = false;

    bool Less(const char* a, const char* b) const
    {
        if (collate)
            return CollatedLess(a, b, length, descending);
        const int r = CompareKeyBytes(a, b, length);
        return descending ? r > 0 : r < 0;
    }
};

TEntryOrder OrderOf(const TKeyedFile& key)
{
    return TEntryOrder{key.EntryLength(), key.Descending != 0, key.Collate != 0};
}

// The orders a sort is made for, so that the comparison of two entries is
// inlined into it: entries of eight bytes or more compare word by word as
// big-endian numbers (TEntryOrder::Less), shorter or collated ones as the
// general order does.
template <bool Descending>
struct TWordLess {
    int length;
    bool operator()(const char* a, const char* b) const
    {
        const quint64 x = BigEndianWord(a);
        const quint64 y = BigEndianWord(b);
        if (x != y) [[likely]]
            return Descending ? x > y : x < y;
        return TEntryOrder{length, Descending, false}.Less(a, b);
    }
};

struct TGeneralLess {
    TEntryOrder order;
    bool operator()(const char* a, const char* b) const { return order.Less(a, b); }
};

// Entries of one block of memory; a cursor is the entry's address.
class TContiguousEntries
{
public:
    struct TCursor {
        char* p;
    };

    TContiguousEntries(char* base, qint64 length) : m_base(base), m_length(length) {}
    TCursor At(qint64 index) const { return {m_base + (index - 1) * m_length}; }
    qint64 IndexOf(const TCursor& c) const { return (c.p - m_base) / m_length + 1; }
    static bool NotAfter(const TCursor& a, const TCursor& b) { return a.p <= b.p; }
    static bool Same(const TCursor& a, const TCursor& b) { return a.p == b.p; }
    void Next(TCursor& c) const { c.p += m_length; }
    void Prev(TCursor& c) const { c.p -= m_length; }
    // Entries first..last lie in one block of memory: their first one.
    char* Contiguous(qint64 first, qint64) const { return At(first).p; }

private:
    char* m_base;
    qint64 m_length;
};

// Quicksort over entries 1..n reached through cursors of an accessor: the
// median of the first, middle and last entry of a range is the pivot, short
// ranges are finished by insertion. A range that lies within one block of memory is sorted there
// with plain pointers.
template <class TAccess, class TLess>
class TEntryQuickSort
{
public:
    using TCursor = typename TAccess::TCursor;

    TEntryQuickSort(const TAccess& access, TLess less, int length) : m_access(access), m_less(less), m_length(length)
    {
    }

    void Sort(qint64 first, qint64 last)
    {
        while (last - first >= kInsertionLimit) {
            if constexpr (!std::is_same_v<TAccess, TContiguousEntries>) {
                if (char* block = m_access.Contiguous(first, last)) {
                    const TContiguousEntries entries(block, m_length);
                    TEntryQuickSort<TContiguousEntries, TLess>(entries, m_less, m_length).Sort(1, last - first + 1);
                    return;
                }
            }
            TCursor i = m_access.At(first);
            TCursor j = m_access.At(last);
            CopyEntry(m_pivot, MedianOfThree(i.p, m_access.At(first + (last - first) / 2).p, j.p), size_t(m_length));
            do {
                while (m_less(m_pivot, j.p))
                    m_access.Prev(j);
                while (m_less(i.p, m_pivot))
                    m_access.Next(i);
                if (m_access.NotAfter(i, j)) {
                    Exchange(i.p, j.p);
                    m_access.Next(i);
                    m_access.Prev(j);
                }
            } while (m_access.NotAfter(i, j));
            // the smaller part by recursion keeps the stack shallow
            const qint64 iIndex = m_access.IndexOf(i);
            const qint64 jIndex = m_access.IndexOf(j);
            if (jIndex - first < last - iIndex) {
                Sort(first, jIndex);
                first = iIndex;
            } else {
                Sort(iIndex, last);
                last = jIndex;
            }
        }
        InsertionSort(first, last);
    }

private:
    static constexpr qint64 kInsertionLimit = 12;

    const char* MedianOfThree(const char* a, const char* b, const char* c) const
    {
        if (m_less(a, b))
            return m_less(b, c) ? b : (m_less(a, c) ? c : a);
        return m_less(a, c) ? a : (m_less(b, c) ? c : b);
    }

    void Exchange(char* a, char* b)
    {
        if (a == b)
            return;
        const size_t n = size_t(m_length);
        CopyEntry(m_swap, a, n);
        CopyEntry(a, b, n);
        CopyEntry(b, m_swap, n);
    }

    void InsertionSort(qint64 first, qint64 last)
    {
        if (last <= first)
            return;
        const size_t n = size_t(m_length);
        TCursor k = m_access.At(first);
        const TCursor end = m_access.At(last);
        const TCursor begin = k;
        while (!m_access.Same(k, end)) {
            const TCursor previous = k;
            m_access.Next(k);
            if (!m_less(k.p, previous.p))
                continue;
            CopyEntry(m_swap, k.p, n);
            TCursor to = k;
            TCursor from = previous;
            for (;;) {
                CopyEntry(to.p, from.p, n);
                to = from;
                if (m_access.Same(to, begin))
                    break;
                m_access.Prev(from);
                if (!m_less(m_swap, from.p))
                    break;
            }
            CopyEntry(to.p, m_swap, n);
        }
    }

    const TAccess& m_access;
    TLess m_less;
    int m_length;
    char m_pivot[kMaxSortEntry];
    char m_swap[kMaxSortEntry];
};

// Sorts entries first..last of an accessor in the order given.
template <class TAccess>
void SortEntries(const TAccess& access, TEntryOrder order, qint64 first, qint64 last)
{
    if (order.collate || order.length < 8)
        TEntryQuickSort<TAccess, TGeneralLess>(access, TGeneralLess{order}, order.length).Sort(first, last);
    else if (order.descending)
        TEntryQuickSort<TAccess, TWordLess<true>>(access, TWordLess<true>{order.length}, order.length).Sort(first, last);
    else
        TEntryQuickSort<TAccess, TWordLess<false>>(access, TWordLess<false>{order.length}, order.length)
            .Sort(first, last);
}

// Entries of segments 1..last as one sequence; cursors step from the end of
// one segment to the start of the next and carry their segment's bounds.
class TSegmentedEntries
{
public:
    struct TCursor {
        int segment; // from 0
        char* p;
        char* begin;
        char* end;
    };

    TSegmentedEntries(TKeyedFile& key, int last) : m_length(key.EntryLength())
    {
        qint64 start = 0;
        for (int s = 1; s <= last; ++s) {
            char* memory = key.IsSwapped(s) ? SharedSegBuffer() : key.Segments[s];
            m_memory.push_back(memory);
            m_end.push_back(memory + qint64(key.SegEntries[s]) * m_length);
            m_starts.push_back(start);
            start += key.SegEntries[s];
        }
    }

    TCursor At(qint64 index) const
    {
        const size_t s = SegmentOf(index);
        return {int(s), m_memory[s] + (index - 1 - m_starts[s]) * m_length, m_memory[s], m_end[s]};
    }
    qint64 IndexOf(const TCursor& c) const
    {
        return m_starts[size_t(c.segment)] + (c.p - c.begin) / m_length + 1;
    }
    static bool NotAfter(const TCursor& a, const TCursor& b)
    {
        return a.segment < b.segment || (a.segment == b.segment && a.p <= b.p);
    }
    static bool Same(const TCursor& a, const TCursor& b) { return a.segment == b.segment && a.p == b.p; }
    void Next(TCursor& c) const
    {
        c.p += m_length;
        if (c.p == c.end) [[unlikely]]
            Enter(c, c.segment + 1, true);
    }
    void Prev(TCursor& c) const
    {
        if (c.p == c.begin) [[unlikely]]
            Enter(c, c.segment - 1, false);
        else
            c.p -= m_length;
    }
    // Entries first..last in one segment: their first one; else null.
    char* Contiguous(qint64 first, qint64 last) const
    {
        const size_t s = SegmentOf(first);
        if (last - 1 - m_starts[s] >= qint64(m_end[s] - m_memory[s]) / m_length)
            return nullptr;
        return m_memory[s] + (first - 1 - m_starts[s]) * m_length;
    }

private:
    size_t SegmentOf(qint64 index) const
    {
        return size_t(std::upper_bound(m_starts.begin(), m_starts.end(), index - 1) - m_starts.begin() - 1);
    }

    // Moves a cursor that left its segment into the next non-empty one the
    // way it went; past either end of the sequence it stays in its segment,
    // one entry beyond it.
    void Enter(TCursor& c, int segment, bool forward) const
    {
        const int count = int(m_memory.size());
        while (segment >= 0 && segment < count && m_memory[size_t(segment)] == m_end[size_t(segment)])
            segment += forward ? 1 : -1;
        if (segment < 0 || segment >= count) {
            if (!forward)
                c.p -= m_length; // before the first entry: never dereferenced
            return;
        }
        c.segment = segment;
        c.begin = m_memory[size_t(segment)];
        c.end = m_end[size_t(segment)];
        c.p = forward ? c.begin : c.end - m_length;
    }

    qint64 m_length;
    std::vector<char*> m_memory;
    std::vector<char*> m_end;
    std::vector<qint64> m_starts;
};

[[noreturn]] void EntryTooLong(const char* routine, int length)
{
    FatalErrorBox(QString::fromLatin1(routine) + QStringLiteral(" -- délka zadaného klíče je ") + QString::number(length)
                      + QLatin1Char('.'),
                  QStringLiteral("Smí být maximálně ") + QString::number(kMaxSortEntry) + QLatin1Char('!'));
}

} // namespace

void Sorqkey(char* segment, int entryLength, quint32 count, bool descending, bool collate)
{
    if (count < 2)
        return;
    if (entryLength > kMaxSortEntry)
        EntryTooLong("Sorqkey", entryLength);
    SortEntries(TContiguousEntries(segment, entryLength), TEntryOrder{entryLength, descending, collate}, 1, count);
}

void Sor_multiar(TKeyedFile& key)
{
    TTraceGuard trace("Sor_multiar");
    int last = key.SegCount;
    if (last > 1 && key.SegEntries[last] == 0)
        --last;
    if (key.SortedWhole)
        return;
    int swapped = 0;
    qint64 total = 0;
    for (int s = 1; s <= last; ++s) {
        swapped += key.IsSwapped(s) ? 1 : 0;
        total += key.SegEntries[s];
    }
    if (swapped > 1)
        return;
    int swappedSegment = 0;
    for (int s = 1; s <= last; ++s)
        if (key.IsSwapped(s))
            swappedSegment = s;
    if (swappedSegment != 0)
        LoadKeySegment(key, swappedSegment);
    if (total <= 1)
        return;
    const int e = key.EntryLength();
    if (e > kMaxSortEntry)
        EntryTooLong("Sormultiar", e);
    SortEntries(TSegmentedEntries(key, last), OrderOf(key), 1, total);
    key.SortedWhole = 1;
    if (swappedSegment != 0)
        WriteKeySegment(key, swappedSegment, e);
}

// --- merging swapped segments ----------------------------------------------

namespace {

// Merges the individually sorted segments of a key with several swapped
// segments into one sequence: the merged entries go to a work file beside
// the swap files and are then laid back into the same segments.
class TKeyMerge
{
public:
    TKeyMerge(TKeyedFile& key, bool swappedSorted)
        : m_key(key), m_order(OrderOf(key)), m_length(key.EntryLength()), m_swappedSorted(swappedSorted)
    {
    }
    void Run();

private:
    struct TRun {
        const char* current = nullptr;
        const char* end = nullptr;
        std::unique_ptr<platform::TFileHandle> file;
        char* buffer = nullptr;
        qint64 bufferBytes = 0;
        qint64 filePosition = 0;
        qint64 fileLeft = 0;
        QString name;
    };

    void SortSegments();
    void OpenRuns();
    bool Advance(TRun& run);
    bool Refill(TRun& run);
    void MergeTo(platform::TFileHandle& out, const QString& name);
    void LayBack(platform::TFileHandle& in, const QString& name);

    TKeyedFile& m_key;
    TEntryOrder m_order;
    qint64 m_length;
    bool m_swappedSorted;
    std::vector<TRun> m_runs;
    TEngineBlock m_buffers;
};

void Check(int error, const QString& name)
{
    if (error != 0)
        RaiseInOutError(error, name);
}

// Deletes the merge work file when it goes.
struct TWorkFileGuard {
    QString name;
    ~TWorkFileGuard() { platform::DeletePath(name); }
};

void TKeyMerge::Run()
{
    TTraceGuard trace("Sor_multiar");
    if (m_length > kMaxSortEntry)
        EntryTooLong("Sormultiar", int(m_length));
    ReserveSwapBase(m_key);
    TakeSharedBuffer(); // the runs read the swap files
    EnsureSharedBuffer(m_key.FullSegBytes);
    SortSegments();
    OpenRuns();
    TWorkFileGuard work{SwapPath(m_key, 0xFF)};
    platform::TFileHandle file;
    Check(file.Open(work.name, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                    platform::TCreation::CreateAlways),
          work.name);
    MergeTo(file, work.name);
    m_runs.clear();
    m_buffers.Release();
    LayBack(file, work.name);
    m_key.SortedWhole = 1;
}

void TKeyMerge::SortSegments()
{
    for (int s = 1; s <= m_key.SegCount; ++s) {
        const quint32 n = m_key.SegEntries[s];
        if (!m_key.IsSwapped(s)) {
            Sorqkey(m_key.Segments[s], int(m_length), n, m_order.descending, m_order.collate);
        } else if (!m_swappedSorted && n > 1) {
            Sorqkey(SegmentMemory(m_key, s), int(m_length), n, m_order.descending, m_order.collate);
            WriteKeySegment(m_key, s, int(m_length));
        }
    }
}

void TKeyMerge::OpenRuns()
{
    const int swapped = CountSwappedSegments(m_key);
    const qint64 perRun = std::max<qint64>(std::min<qint64>(65536, std::max<qint64>(EngineBudget, 0) / (swapped + 1)),
                                           4096) / m_length * m_length + m_length;
    m_buffers = TEngineBlock(perRun * swapped);
    char* next = m_buffers.Data();
    for (int s = 1; s <= m_key.SegCount; ++s) {
        if (m_key.SegEntries[s] == 0)
            continue;
        TRun run;
        if (m_key.IsSwapped(s)) {
            run.name = SwapFileName(m_key, s);
            run.file = std::make_unique<platform::TFileHandle>();
            Check(run.file->Open(run.name, platform::TAccess::Read, platform::TShare::DenyNone,
                                 platform::TCreation::OpenExisting),
                  run.name);
            run.buffer = next;
            run.bufferBytes = perRun;
            run.fileLeft = qint64(m_key.SegEntries[s]) * m_length;
            next += perRun;
            Refill(run);
        } else {
            run.current = m_key.Segments[s];
            run.end = run.current + qint64(m_key.SegEntries[s]) * m_length;
        }
        m_runs.push_back(std::move(run));
    }
}

bool TKeyMerge::Refill(TRun& run)
{
    if (!run.file || run.fileLeft == 0)
        return false;
    const qint64 wanted = std::min(run.bufferBytes, run.fileLeft);
    qint64 got = 0;
    int e = run.file->ReadAt(run.filePosition, run.buffer, wanted, &got);
    if (e == 0 && got < wanted)
        e = platform::ErrHandleEof;
    Check(e, run.name);
    run.filePosition += got;
    run.fileLeft -= got;
    run.current = run.buffer;
    run.end = run.buffer + got;
    return true;
}

bool TKeyMerge::Advance(TRun& run)
{
    run.current += m_length;
    return run.current < run.end || Refill(run);
}

void TKeyMerge::MergeTo(platform::TFileHandle& out, const QString& name)
{
    const auto later = [this](int a, int b) { return m_order.Less(m_runs[b].current, m_runs[a].current); };
    std::vector<int> heap;
    for (int r = 0; r < int(m_runs.size()); ++r)
        heap.push_back(r);
    std::make_heap(heap.begin(), heap.end(), later);
    const qint64 outBytes = std::max<qint64>(65536 / m_length, 1) * m_length;
    TEngineBlock buffer(outBytes);
    qint64 used = 0;
    qint64 position = 0;
    const auto flush = [&] {
        qint64 written = 0;
        int e = out.WriteAt(position, buffer.Data(), used, &written);
        if (e == 0 && written < used)
            e = platform::ErrDiskFull;
        Check(e, name);
        position += used;
        used = 0;
    };
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        TRun& run = m_runs[size_t(heap.back())];
        std::memcpy(buffer.Data() + used, run.current, size_t(m_length));
        used += m_length;
        if (used == outBytes)
            flush();
        if (Advance(run))
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
    if (used > 0)
        flush();
}

void TKeyMerge::LayBack(platform::TFileHandle& in, const QString& name)
{
    TakeSharedBuffer();
    qint64 position = 0;
    for (int s = 1; s <= m_key.SegCount; ++s) {
        const qint64 bytes = qint64(m_key.SegEntries[s]) * m_length;
        char* memory = m_key.IsSwapped(s) ? SharedSegBuffer() : m_key.Segments[s];
        qint64 got = 0;
        int e = bytes > 0 ? in.ReadAt(position, memory, bytes, &got) : 0;
        if (e == 0 && got < bytes)
            e = platform::ErrHandleEof;
        Check(e, name);
        position += bytes;
        if (m_key.IsSwapped(s))
            WriteKeySegment(m_key, s, int(m_length));
    }
}

} // namespace

void SortWholeKey(TKeyedFile& key, bool swappedSegmentsSorted)
{
    if (!key.IsLoaded())
        return;
    const int e = key.EntryLength();
    if (key.SegCount == 1) {
        if (!(key.IsSwapped(1) && swappedSegmentsSorted)) {
            Sorqkey(SegmentMemory(key, 1), e, key.SegEntries[1], key.Descending != 0, key.Collate != 0);
            if (key.IsSwapped(1))
                WriteKeySegment(key, 1, e);
        }
        key.SortedWhole = 1;
        return;
    }
    if (CountSwappedSegments(key) <= 1) {
        Sor_multiar(key);
        return;
    }
    TKeyMerge(key, swappedSegmentsSorted).Run();
}

void ResortKey(TKeyedFile& key)
{
    if (!key.IsLoaded())
        return;
    // a key sorted the other way is no longer one sequence
    key.SortedWhole = 0;
    SortWholeKey(key, false);
}

// --- inserting -------------------------------------------------------------

namespace {

// Puts one entry at its place in a key that is one sorted sequence. A full
// segment hands its last entry on to the next one; the last segment grows
// (or is swapped when the budget is short) and a full last segment is
// followed by a new one.
class TKeyInsert
{
public:
    explicit TKeyInsert(TKeyedFile& key) : m_key(key), m_e(key.EntryLength()), m_order(OrderOf(key)) {}
    // False when the key has no segment left for the entry.
    bool Insert(const char* entry);

private:
    int TargetSegment(const char* entry) const;
    bool StartSegment();
    void Grow(int segment);
    void MakeSwapped(int segment);
    void InsertInto(int segment, const char* entry, char* dropLast);

    TKeyedFile& m_key;
    int m_e;
    TEntryOrder m_order;
    char m_pending[kMaxSortEntry + 4];
    char m_carry[kMaxSortEntry + 4];
};

bool TKeyInsert::Insert(const char* entry)
{
    std::memcpy(m_pending, entry, size_t(m_e));
    int s = TargetSegment(m_pending);
    for (;;) {
        if (s > m_key.SegCount && !StartSegment())
            return false;
        if (m_key.SegEntries[s] < m_key.Capacity(s)) {
            InsertInto(s, m_pending, nullptr);
            return true;
        }
        if (s == m_key.SegCount && m_key.Capacity(s) < m_key.FullCapacity()) {
            Grow(s);
            continue;
        }
        const char* last = SegmentEdgeEntry(m_key, s, true);
        if (last && m_order.Less(m_pending, last)) {
            InsertInto(s, m_pending, m_carry);
            std::memcpy(m_pending, m_carry, size_t(m_e));
        }
        ++s;
    }
}

int TKeyInsert::TargetSegment(const char* entry) const
{
    for (int s = 1; s <= m_key.SegCount; ++s) {
        const char* last = SegmentEdgeEntry(m_key, s, true);
        if (last && !m_order.Less(last, entry))
            return s;
    }
    return m_key.SegCount;
}

bool TKeyInsert::StartSegment()
{
    if (m_key.SegCount >= kMaxKeySegments)
        return false;
    const int s = ++m_key.SegCount;
    m_key.Segments[s] = static_cast<char*>(EngineGetMem(m_e));
    m_key.SegBytes[s] = quint32(m_e);
    m_key.SegEntries[s] = 0;
    m_key.SwapNo[s] = 0;
    return true;
}

void TKeyInsert::Grow(int segment)
{
    const quint32 capacity = m_key.Capacity(segment);
    const quint32 larger = std::min(m_key.FullCapacity(), std::max(capacity + 1, capacity + capacity / 2));
    const qint64 bytes = qint64(larger) * m_e;
    if (qint64(EngineBudget) + m_key.SegBytes[segment] < KeyMemReserve + bytes) {
        MakeSwapped(segment);
        return;
    }
    char* memory = static_cast<char*>(EngineGetMem(bytes));
    std::memcpy(memory, m_key.Segments[segment], size_t(m_key.SegEntries[segment]) * size_t(m_e));
    EngineFreeMem(m_key.Segments[segment], m_key.SegBytes[segment]);
    m_key.Segments[segment] = memory;
    m_key.SegBytes[segment] = quint32(bytes);
}

void TKeyInsert::MakeSwapped(int segment)
{
    ReserveSwapBase(m_key);
    TakeSharedBuffer();
    EnsureSharedBuffer(m_key.FullSegBytes);
    std::memcpy(SharedSegBuffer(), m_key.Segments[segment], size_t(m_key.SegEntries[segment]) * size_t(m_e));
    EngineFreeMem(m_key.Segments[segment], m_key.SegBytes[segment]);
    m_key.Segments[segment] = nullptr;
    m_key.SwapNo[segment] = quint8(segment);
    m_key.SegBytes[segment] = quint32(m_key.FullSegBytes);
    WriteKeySegment(m_key, segment, m_e);
}

// Inserts at the sorted place; with dropLast the segment is full and its
// last entry moves out into dropLast first.
void TKeyInsert::InsertInto(int segment, const char* entry, char* dropLast)
{
    char* memory = SegmentMemory(m_key, segment);
    quint32 n = m_key.SegEntries[segment];
    if (dropLast) {
        std::memcpy(dropLast, memory + qint64(n - 1) * m_e, size_t(m_e));
        --n;
    }
    quint32 lo = 0, hi = n; // first entry that sorts after the new one
    while (lo < hi) {
        const quint32 mid = (lo + hi) / 2;
        if (m_order.Less(entry, memory + qint64(mid) * m_e))
            hi = mid;
        else
            lo = mid + 1;
    }
    char* at = memory + qint64(lo) * m_e;
    std::memmove(at + m_e, at, size_t(n - lo) * size_t(m_e));
    std::memcpy(at, entry, size_t(m_e));
    m_key.SegEntries[segment] = n + 1;
    if (m_key.IsSwapped(segment))
        SwappedSegmentChanged(m_key, segment); // written once the buffer is wanted for another segment
}

// Inserts the entry of one record; false when the key had to be built again
// (it then holds every record of the file).
bool InsertRecord(TKeyedFile& key, const char* record, quint32 recordNumber)
{
    if (recordNumber > MaxRecordNumber(key.RecNoWidth)) {
        RebuildKey(key);
        return false;
    }
    const int e = key.EntryLength();
    if (e > kMaxSortEntry)
        EntryTooLong("Sorqkey", e);
    char entry[kMaxSortEntry + 4];
    BuildKeyEntry(key, record, KeyRecordLength(*key.DataFile), recordNumber, entry);
    if (key.SegCount > 1 && !key.SortedWhole)
        SortWholeKey(key);
    if (!TKeyInsert(key).Insert(entry)) {
        RebuildKey(key);
        return false;
    }
    ++key.EntryCount;
    return true;
}

// Shows "Přetřiďuji indexy souboru" over a large file while it lives.
class TResortPanel
{
public:
    explicit TResortPanel(const TKeyedFile& key)
    {
        if (key.RecCount > ResortPanelThreshold && key.DataFile)
            ShowInfoPanel(m_panel, QStringLiteral("Přetřiďuji indexy souboru"),
                          ShortFileName(FileRecName(*key.DataFile), 50));
    }
    ~TResortPanel()
    {
        if (m_panel != 0)
            CloseInfoPanel(m_panel);
    }
    TResortPanel(const TResortPanel&) = delete;
    TResortPanel& operator=(const TResortPanel&) = delete;

private:
    int m_panel = 0;
};

// Inserts the records after RecCount up to the file's count, which is taken
// again after each record.
void AppendRecords(TKeyedFile& key, quint32 count)
{
    TCurrentKeyGuard current(key);
    TResortPanel panel(key);
    TDataFile& file = *key.DataFile;
    QByteArray record(int(KeyRecordLength(file)), ' ');
    for (quint32 r = key.RecCount + 1; r <= count;) {
        quint32 read = 0;
        Rrecsfil(file, r, 1, record.data(), read);
        if (read == 0) {
            RebuildKey(key); // the file became shorter meanwhile
            return;
        }
        if (!InsertRecord(key, record.constData(), r))
            return;
        key.RecCount = r++;
        if (r > count)
            count = RecordCount(file);
    }
}

} // namespace

void AddKeyEntry(TDataFile& file, const char* record, TKeyedFile& key, quint32& count, quint32& recordNumber)
{
    if (!key.IsLoaded())
        return;
    if (!key.DataFile)
        key.DataFile = &file;
    TCurrentKeyGuard current(key);
    {
        TResortPanel panel(key);
        // the next refresh must not insert the record again
        if (InsertRecord(key, record, recordNumber) && recordNumber == key.RecCount + 1)
            key.RecCount = recordNumber;
    }
    count = key.RecCount;
    ++recordNumber;
}

// --- refreshing ------------------------------------------------------------

bool RefreshKey(TKeyedFile& key, quint32& count, bool noAppend)
{
    if (KeyRefreshOff || !key.IsLoaded() || !key.DataFile || !key.DataFile->IsOpen())
        return false;
    TsKeyFileHandle(key);
    const quint32 n = RecordCount(*key.DataFile);
    if (n == key.RecCount)
        return false;
    if (n > key.RecCount && !noAppend && n <= MaxRecordNumber(key.RecNoWidth))
        AppendRecords(key, n);
    else
        RebuildKey(key); // keeps the direction; a wider record number when needed
    count = key.RecCount;
    BrowseKeyChanged = true;
    return true;
}

} // namespace base
