// Keys of record files: a sorted in-memory list of one entry per record (the
// key bytes and the big-endian record number), built when the file is opened
// and never stored. The entries live in up to 254 segments; segments that do
// not fit into the engine's memory budget live in swap files and come into
// one shared buffer when they are needed.
#pragma once

#include "base/RaRecFile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace platform {
class TFileHandle;
}

namespace base {

constexpr int kMaxKeySegments = 254;
constexpr qint32 KeyMemReserve = 79200;       // memory that building keeps free
constexpr quint32 KeyLoadPanelThreshold = 500; // a larger file is built under a wait panel
// A full segment holds at least this many bytes, and more when the key would
// otherwise need more segments than this count (room is left for appends).
constexpr qint64 kBaseSegmentBytes = 65535;
constexpr int kPlannedSegments = 240;

class TKeyedFile
{
public:
    template <class T>
    using TSegArray = std::array<T, kMaxKeySegments + 1>; // segments 1..254, slot 0 unused

    TKeyedFile() = default;
    ~TKeyedFile(); // frees a key that is still loaded
    TKeyedFile(const TKeyedFile&) = delete;
    TKeyedFile& operator=(const TKeyedFile&) = delete;

    // Memory of each in-memory segment; null for a swapped segment, whose
    // entries come into the shared buffer (SegmentMemory).
    TSegArray<char*> Segments{};
    TSegArray<quint32> SegEntries{};
    TSegArray<quint32> SegBytes{};
    quint16 SegCount = 0; // 0: not loaded
    QString SwapBase;     // 8 random characters
    TSegArray<quint8> SwapNo{}; // 0 in memory, else the segment number naming its swap file
    quint16 Pos1 = 0, Len1 = 0, Pos2 = 0, Len2 = 0;
    quint32 RecCount = 0;
    quint32 EntryCount = 0;
    quint8 RecNoWidth = 0;
    TDataFile* DataFile = nullptr; // the owner's file variable; the key reads through it
    quint8 NoRefresh = 0;
    quint8 Descending = 0;
    quint8 SortedWhole = 0;
    quint8 BrowseOrderState = 0;
    quint8 BrowseMark = 0;
    TDataFile* OwnerFile = nullptr;

    quint8 Collate = 0;         // sorted by the national collation
    qint64 FullSegBytes = 0;    // bytes of a full segment of this key
    QString SwapDir;            // folder of this key's swap files, fixed at build
    QString DataFileName;       // for messages, also when the owner's variable is gone
    bool SwapReserved = false;  // the base name is held by its ".$00" file
    // First and last entry of each swapped segment, noted when it is written.
    TSegArray<QByteArray> SwapFirst, SwapLast;
    // The first entry of each block of a swapped segment, one after the
    // other, so a search reads one block of the swap file, not all of it.
    TSegArray<QByteArray> SwapBlockFirst;
    // Swap files kept open for those reads.
    TSegArray<std::unique_ptr<platform::TFileHandle>> SwapReaders;

    bool IsLoaded() const { return SegCount > 0; }
    int EntryLength() const { return Len1 + Len2 + RecNoWidth; }
    bool IsSwapped(int segment) const { return SwapNo[segment] != 0; }
    quint32 Capacity(int segment) const;  // entries the segment's memory holds
    quint32 FullCapacity() const;         // entries of a full segment
};

// Process-wide state of the keys.
extern QString EngineSwapDir;  // swap folder; empty: the work folder, else the data file's folder
extern qint64 SegBufSize;
extern QString CachedSwapName; // swap file whose segment is in the shared buffer now
extern int LoadedKeyCount;
extern TKeyedFile* CurrentKey; // the key being worked on
// A swapped segment whose entries were changed in the shared buffer and are
// not yet in its swap file (null: none). Inserting a run of entries into it
// then writes the file once, when the buffer is wanted for other entries.
extern TKeyedFile* ChangedSwapKey;
extern int ChangedSwapSegment;

char* SharedSegBuffer();

// Entries of one block of a swapped segment: about 4 KiB, at least one.
quint32 SwapBlockEntries(int entryLength);
// Reads count entries of a swapped segment from position first (1-based)
// out of its swap file into buffer.
void ReadSwappedEntries(TKeyedFile& key, int segment, quint32 first, quint32 count, char* buffer);
// Makes the shared buffer at least size bytes (its contents are dropped).
void EnsureSharedBuffer(qint64 size);
// Notes that the entries of a swapped segment in the shared buffer were
// changed (its count may differ); its swap file is written later.
void SwappedSegmentChanged(TKeyedFile& key, int segment);
// Writes a changed swapped segment out of the shared buffer into its file.
void FlushSharedSegment();
// Before other entries are put into the shared buffer: writes a changed
// segment out and forgets which segment the buffer holds.
void TakeSharedBuffer();

// Sets CurrentKey for its lifetime and puts the previous one back.
class TCurrentKeyGuard
{
public:
    explicit TCurrentKeyGuard(TKeyedFile& key) : m_previous(CurrentKey) { CurrentKey = &key; }
    ~TCurrentKeyGuard() { CurrentKey = m_previous; }
    TCurrentKeyGuard(const TCurrentKeyGuard&) = delete;
    TCurrentKeyGuard& operator=(const TCurrentKeyGuard&) = delete;

private:
    TKeyedFile* m_previous;
};

// Sets a key's NoRefresh for its lifetime and puts the previous value back.
class TNoRefreshGuard
{
public:
    explicit TNoRefreshGuard(TKeyedFile* key) : m_key(key), m_previous(key ? key->NoRefresh : 0)
    {
        if (m_key)
            m_key->NoRefresh = 1;
    }
    ~TNoRefreshGuard()
    {
        if (m_key)
            m_key->NoRefresh = m_previous;
    }
    TNoRefreshGuard(const TNoRefreshGuard&) = delete;
    TNoRefreshGuard& operator=(const TNoRefreshGuard&) = delete;

private:
    TKeyedFile* m_key;
    quint8 m_previous;
};

// Building and freeing.
void LoadKey(TDataFile& file, TKeyedFile& key, quint16 pos1, quint16 len1, quint16 pos2, quint16 len2);
void Load_Key(TDataFile& file, TKeyedFile& key, quint16 pos1, quint16 len1, quint16 pos2, quint16 len2,
              bool descending);
// Builds the key again over its own data file, keeping its parts, direction
// and collation.
void RebuildKey(TKeyedFile& key);
void Delswap(TKeyedFile& key);

// Swapping.
QString SwapFileName(const TKeyedFile& key, int segment);
// Whether the segment's swap file is the one whose entries the shared buffer holds.
bool SwapSegmentInBuffer(const TKeyedFile& key, int segment);
// The key's swap folder and base name with ".$" and the number in two hex digits.
QString SwapPath(const TKeyedFile& key, int number);
void LoadKeySegment(TKeyedFile& key, int segment);
void WriteKeySegment(TKeyedFile& key, int segment, int entryLength);
// The entries of a segment, loading it into the shared buffer when swapped.
char* SegmentMemory(TKeyedFile& key, int segment);
// Holds the key's swap base name against other programs before its first swap file.
void ReserveSwapBase(TKeyedFile& key);
// The first or last entry of a segment without loading it (a swapped
// segment's is noted when it is written); null for an empty segment.
const char* SegmentEdgeEntry(const TKeyedFile& key, int segment, bool last);
int CountSwappedSegments(const TKeyedFile& key);

// Calls visit(entry) for every entry in segment order until it returns false.
// visit must not load other segments.
template <class TVisit>
void ForEachKeyEntry(TKeyedFile& key, TVisit visit)
{
    const int e = key.EntryLength();
    for (int s = 1; s <= key.SegCount; ++s) {
        if (key.SegEntries[s] == 0)
            continue;
        const char* memory = SegmentMemory(key, s);
        for (quint32 i = 0; i < key.SegEntries[s]; ++i)
            if (!visit(memory + qint64(i) * e))
                return;
    }
}

// The record length the key reads: HeadRecLen in headered mode.
quint32 KeyRecordLength(const TDataFile& file);
// The two key parts and the record number of one record; key bytes that lie
// beyond the record are blanks.
void BuildKeyEntry(const TKeyedFile& key, const char* record, quint32 recordLength, quint32 recordNumber,
                   char* entry);

// Record numbers of the entries.
void EncodeRecordNumber(int width, quint32 number, char* destination);
quint32 DecodeRecordNumber(int width, const char* source);
int RecordNumberWidth(quint32 count);
quint32 MaxRecordNumber(int width);

// How a key of count entries of entryLength bytes is laid out into segments
// of segmentBytes with the budget given: each segment in memory while the
// budget keeps KeyMemReserve and one record free, else swapped; every
// segment holds at least one entry. missing counts the segments that would
// be needed beyond maxSegments.
struct TSegmentPlanItem {
    qint64 bytes = 0;
    quint32 capacity = 0;
    bool swapped = false;
};
struct TSegmentPlan {
    std::vector<TSegmentPlanItem> segments;
    quint32 missing = 0;
};
TSegmentPlan PlanKeySegments(quint32 count, int entryLength, qint64 segmentBytes, qint64 budget,
                             qint64 recordLength, int maxSegments = kMaxKeySegments);
// Bytes of a full segment for a key of count entries.
qint64 KeySegmentBytes(quint32 count, int entryLength);

} // namespace base
