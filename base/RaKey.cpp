/*
 * Builds, pages and frees in-memory sort keys over a data file. Each entry is the first key part,
 * the second key part and the record number in big-endian bytes. A key's segments lie either in
 * engine memory or in swap files named base + ".$" + two hex digits. Only one swapped segment at a
 * time sits in the shared buffer: CachedSwapName names the file it matches, and
 * ChangedSwapKey/ChangedSwapSegment mark a change not yet written, which must be flushed before
 * the buffer is reused. Load_Key, LoadKey and RebuildKey build through TKeyBuilder. Delswap frees
 * a key, and the last key freed releases the buffer.
 */
#include "base/RaKey.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "base/RaKeyRefresh.h"
#include "base/RaMemory.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RPath.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace base {

// Preferred folder for swap files; KeySwapFolder trims it and falls back when it is empty.
QString EngineSwapDir;
// Size in bytes of the shared segment buffer, 0 while there is none.
qint64 SegBufSize = 0;
// Path of the swap file whose entries the shared buffer holds; empty when the buffer matches no
// file.
QString CachedSwapName;
// Keys built and not yet freed; Delswap releases the shared buffer when this reaches zero.
int LoadedKeyCount = 0;
// Cleared by a key's destructor, so it never points at a destroyed key.
TKeyedFile* CurrentKey = nullptr;
// The swapped segment whose entries in the shared buffer differ from its file, or null when the
// file matches; FlushSharedSegment writes it.
TKeyedFile* ChangedSwapKey = nullptr;
int ChangedSwapSegment = 0;

// --- the key block ---------------------------------------------------------

TKeyedFile::~TKeyedFile()
{
    if (CurrentKey == this)
        CurrentKey = nullptr;
    // A key that was never built has no segments or swap files to give back.
    if (!IsLoaded())
        return;
    try {
        Delswap(*this);
    } catch (...) {
        // a key going away must not throw; its swap files stay behind
    }
}

// Whole entries only: 1000 bytes with 12-byte entries give 83. An entry length of zero or less
// gives 0.
quint32 TKeyedFile::Capacity(int segment) const
{
    const int e = EntryLength();
    return e > 0 ? quint32(SegBytes[segment] / quint32(e)) : 0;
}

quint32 TKeyedFile::FullCapacity() const
{
    const int e = EntryLength();
    return e > 0 ? quint32(FullSegBytes / e) : 0;
}

// --- the shared segment buffer ---------------------------------------------

char* SharedSegBuffer()
{
    return static_cast<char*>(KeySharedSegmentBuffer);
}

// A pending change is written first so it is not lost, and the cached name is cleared because no
// buffer holds any file afterwards.
static void ReleaseSharedBuffer()
{
    if (!KeySharedSegmentBuffer)
        return;
    FlushSharedSegment();
    void* block = KeySharedSegmentBuffer;
    KeySharedSegmentBuffer = nullptr; // so that EngineFreeMem gives the block back to the heap
    EngineFreeMem(block, SegBufSize);
    SegBufSize = 0;
    CachedSwapName.clear();
}

// The buffer is kept when it is already big enough. Otherwise it is released, which flushes any
// pending change, and then allocated at exactly the size asked for, so its former contents are
// gone.
void EnsureSharedBuffer(qint64 size)
{
    if (KeySharedSegmentBuffer && SegBufSize >= size)
        return;
    ReleaseSharedBuffer();
    KeySharedSegmentBuffer = EngineGetMem(size);
    SegBufSize = size;
}

// --- record numbers --------------------------------------------------------

void EncodeRecordNumber(int width, quint32 number, char* destination)
{
    // Other widths leave the destination untouched. The bytes are big-endian, so width 3 and
    // 0x012345 give 01 23 45, and entries compared bytewise order by record number. Bits above the
    // width are dropped.
    if (width < 2 || width > 4)
        return;
    for (int i = width - 1; i >= 0; --i) {
        destination[i] = char(number & 0xFF);
        number >>= 8;
    }
}

// The inverse of EncodeRecordNumber; a width outside 2 to 4 gives 0.
quint32 DecodeRecordNumber(int width, const char* source)
{
    if (width < 2 || width > 4)
        return 0;
    quint32 number = 0;
    for (int i = 0; i < width; ++i)
        number = (number << 8) | quint8(source[i]);
    return number;
}

// 61440 still gets width 2 and 61441 gets width 3.
int RecordNumberWidth(quint32 count)
{
    if (count <= 61440)
        return 2;
    if (count <= 15728640)
        return 3;
    return 4;
}

// The largest number the width can hold; 0 for any other width.
quint32 MaxRecordNumber(int width)
{
    switch (width) {
    case 2: return 0xFFFF;
    case 3: return 0xFFFFFF;
    case 4: return 0xFFFFFFFF;
    default: return 0;
    }
}

quint32 KeyRecordLength(const TDataFile& file)
{
    return file.State.Headered ? file.State.HeadRecLen : file.RecSize;
}

// Position is 1-based, and bytes outside the record become spaces. Position 9, length 4 and record
// length 10 give record[8], record[9], ' ', ' '. Position 0 makes the first byte a space.
static void CopyKeyPart(const char* record, quint32 recordLength, quint16 position, quint16 length, char* to)
{
    for (quint16 i = 0; i < length; ++i) {
        const qint64 at = qint64(position) - 1 + i;
        to[i] = at >= 0 && at < qint64(recordLength) ? record[at] : ' ';
    }
}

void BuildKeyEntry(const TKeyedFile& key, const char* record, quint32 recordLength, quint32 recordNumber,
                   char* entry)
{
    // Fast path when the whole first part lies inside the record; otherwise the padded copy is
    // used.
    const bool inside = key.Pos1 >= 1 && qint64(key.Pos1) - 1 + key.Len1 <= qint64(recordLength);
    if (inside)
        std::memcpy(entry, record + key.Pos1 - 1, key.Len1);
    else
        CopyKeyPart(record, recordLength, key.Pos1, key.Len1, entry);
    CopyKeyPart(record, recordLength, key.Pos2, key.Len2, entry + key.Len1);
    // Entry layout: Len1 bytes, then Len2 bytes, then RecNoWidth bytes of record number.
    EncodeRecordNumber(key.RecNoWidth, recordNumber, entry + key.Len1 + key.Len2);
}

// --- swap files ------------------------------------------------------------

QString SwapPath(const TKeyedFile& key, int number)
{
    // SwapDir ends with a separator (KeySwapFolder adds one). Number 10 gives ".$0A"; number 0
    // names the reservation file made by ReserveSwapBase.
    return key.SwapDir + key.SwapBase + QStringLiteral(".$")
           + QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
}

QString SwapFileName(const TKeyedFile& key, int segment)
{
    return SwapPath(key, key.SwapNo[segment]);
}

// Gives the same answer as comparing SwapFileName with CachedSwapName, without building a string.
// The length check counts ".$" plus two digits.
bool SwapSegmentInBuffer(const TKeyedFile& key, int segment)
{
    // compared piece by piece: a search must not build the name each time
    const QStringView cached(CachedSwapName);
    const qsizetype dir = key.SwapDir.size();
    const qsizetype base = key.SwapBase.size();
    if (cached.size() != dir + base + 4 || !cached.startsWith(key.SwapDir)
        || cached.mid(dir, base) != QStringView(key.SwapBase) || cached.mid(dir + base, 2) != u".$")
        return false;
    static const char16_t digits[] = u"0123456789ABCDEF";
    const int number = key.SwapNo[segment];
    // Numbers outside 0 to 255 need more than two digits, so they cannot match.
    if (number < 0 || number > 255)
        return false;
    return cached[dir + base + 2] == QChar(digits[number >> 4]) && cached[dir + base + 3] == QChar(digits[number & 15]);
}

// Draws 8-character names until no file in the folder starts with base + "."; it only checks, and
// ReserveSwapBase makes the claim.
static QString DrawSwapBase(const QString& folder)
{
    RemoveStaleTemporariesOnce(folder); // swap files of killed builds
    QString base;
    do
        base = TempName8();
    while (!platform::ListFolder(folder, base + QStringLiteral(".*")).isEmpty());
    return base;
}

// Creates base.$00 with CreateNew, so two builds in one folder cannot both hold the same base.
// When the file exists, a new base is drawn and the loop tries again; other errors are raised.
// Done once per key; Delswap deletes the file.
void ReserveSwapBase(TKeyedFile& key)
{
    if (key.SwapReserved)
        return;
    for (;;) {
        const QString name = SwapPath(key, 0);
        platform::TFileHandle file;
        const int e = file.Open(name, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                                platform::TCreation::CreateNew);
        if (e == 0) {
            key.SwapReserved = true;
            return;
        }
        if (e != platform::ErrFileExists && e != platform::ErrAlreadyExists)
            RaiseInOutError(e, name);
        key.SwapBase = DrawSwapBase(key.SwapDir);
    }
}

// Entries per 4096-byte block, never fewer than one: 12-byte entries give 341, and 5000-byte
// entries give 1.
quint32 SwapBlockEntries(int entryLength)
{
    return quint32(std::max(4096 / std::max(entryLength, 1), 1));
}

// Keeps copies of the first and last entry, and of the first entry of each block, so a search can
// choose a block without reading the file. 700 entries at 341 per block note the entries at 0, 341
// and 682.
static void NoteSegmentEdges(TKeyedFile& key, int segment, const char* memory, int e)
{
    const quint32 n = key.SegEntries[segment];
    key.SwapBlockFirst[segment].clear();
    if (n == 0) {
        key.SwapFirst[segment].clear();
        key.SwapLast[segment].clear();
        return;
    }
    key.SwapFirst[segment] = QByteArray(memory, e);
    key.SwapLast[segment] = QByteArray(memory + qint64(n - 1) * e, e);
    const quint32 per = SwapBlockEntries(e);
    QByteArray& firsts = key.SwapBlockFirst[segment];
    firsts.reserve(qsizetype((n + per - 1) / per) * e);
    for (quint32 i = 0; i < n; i += per)
        firsts.append(memory + qint64(i) * e, e);
}

// first is a 1-based entry number. The entries are read straight from the file through a reader
// kept open per segment, leaving the shared buffer alone. A short read is raised as end of file.
void ReadSwappedEntries(TKeyedFile& key, int segment, quint32 first, quint32 count, char* buffer)
{
    if (ChangedSwapKey == &key && ChangedSwapSegment == segment)
        FlushSharedSegment(); // the file must hold what the buffer holds
    std::unique_ptr<platform::TFileHandle>& file = key.SwapReaders[segment];
    // The reader is opened once and kept until WriteKeySegment or Delswap resets it.
    if (!file) {
        const QString name = SwapFileName(key, segment);
        file = std::make_unique<platform::TFileHandle>();
        const int e = file->Open(name, platform::TAccess::Read, platform::TShare::DenyNone,
                                 platform::TCreation::OpenExisting);
        if (e != 0) {
            // Dropped before raising, so a failed open is retried next time rather than reused.
            file.reset();
            RaiseInOutError(e, name);
        }
        file->SetPrivate(true); // a search reads one block at a time: no locks around each
    }
    const qint64 e = key.EntryLength();
    const qint64 wanted = qint64(count) * e;
    qint64 got = 0;
    int error = file->ReadAt(qint64(first - 1) * e, buffer, wanted, &got);
    if (error == 0 && got < wanted)
        error = platform::ErrHandleEof;
    if (error != 0)
        RaiseInOutError(error, SwapFileName(key, segment));
}

// In-memory segments need nothing, and a swapped segment already in the buffer is left alone.
// Otherwise a pending change of another segment is flushed and the whole file is read into the
// buffer.
void LoadKeySegment(TKeyedFile& key, int segment)
{
    if (!key.IsSwapped(segment))
        return;
    const QString name = SwapFileName(key, segment);
    if (name == CachedSwapName)
        return;
    TakeSharedBuffer(); // the buffer's contents change now
    // For swapped segments SegBytes is the full segment size that Reserve planned.
    EnsureSharedBuffer(key.SegBytes[segment]);
    platform::TFileHandle file;
    int e = file.Open(name, platform::TAccess::Read, platform::TShare::DenyNone, platform::TCreation::OpenExisting);
    if (e != 0)
        RaiseInOutError(e, name);
    const qint64 wanted = qint64(key.SegEntries[segment]) * key.EntryLength();
    qint64 got = 0;
    e = file.ReadAt(0, SharedSegBuffer(), wanted, &got);
    if (e == 0 && got < wanted)
        e = platform::ErrHandleEof; // a swap file cut short would give wrong entries
    if (e != 0)
        RaiseInOutError(e, name);
    // Set only after a complete read; after a failure the name stays empty, because
    // TakeSharedBuffer cleared it.
    CachedSwapName = name;
}

// Writes the segment's entries, from the shared buffer when swapped or else from its own memory.
// It then cuts off bytes left from a longer file, marks the buffer as matching that file and notes
// the edges again.
void WriteKeySegment(TKeyedFile& key, int segment, int entryLength)
{
    // This write carries the pending change, so it no longer waits for a flush.
    if (ChangedSwapKey == &key && ChangedSwapSegment == segment)
        ChangedSwapKey = nullptr; // written now
    // The file's contents change, so the kept reader is dropped and opened again on the next read.
    key.SwapReaders[segment].reset();
    const QString name = SwapFileName(key, segment);
    const char* memory = key.IsSwapped(segment) ? SharedSegBuffer() : key.Segments[segment];
    const qint64 bytes = qint64(key.SegEntries[segment]) * entryLength;
    // written over, not emptied first: cutting a file to nothing makes the
    // file system push its pages to the disk when it is closed
    platform::TFileHandle file;
    int e = file.Open(name, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                      platform::TCreation::OpenAlways);
    qint64 written = 0;
    if (e == 0 && bytes > 0)
        e = file.WriteAt(0, memory, bytes, &written);
    // A short write is reported as a full disk.
    if (e == 0 && written < bytes)
        e = platform::ErrDiskFull;
    qint64 size = 0;
    if (e == 0)
        e = file.Size(&size);
    // Only when the file was longer, for example after a segment shrank from 500 to 480 entries.
    if (e == 0 && size > bytes)
        e = file.Truncate(bytes);
    if (e != 0) {
        // After a failed write the buffer is no longer known to match any file.
        CachedSwapName.clear();
        RaiseInOutError(e, name);
    }
    CachedSwapName = name;
    NoteSegmentEdges(key, segment, memory, entryLength);
}

// Called after the shared buffer's entries of a swapped segment have changed. The segment is
// marked for writing, and its first and last edges are brought up to date. The buffer must hold
// that segment.
void SwappedSegmentChanged(TKeyedFile& key, int segment)
{
    const int e = key.EntryLength();
    const quint32 n = key.SegEntries[segment];
    const char* memory = SharedSegBuffer();
    ChangedSwapKey = &key;
    ChangedSwapSegment = segment;
    // the edges are what searches and insertions look at without the
    // entries; the block index is noted again when the file is written
    key.SwapBlockFirst[segment].clear();
    if (n == 0) {
        key.SwapFirst[segment].clear();
        key.SwapLast[segment].clear();
        return;
    }
    const auto note = [e](QByteArray& edge, const char* entry) {
        if (edge.size() == e)
            std::memcpy(edge.data(), entry, size_t(e)); // no allocation per insertion
        else
            edge = QByteArray(entry, e);
    };
    note(key.SwapFirst[segment], memory);
    note(key.SwapLast[segment], memory + qint64(n - 1) * e);
}

// The marker is cleared before the write, so it is gone even when the write raises.
void FlushSharedSegment()
{
    if (!ChangedSwapKey)
        return;
    TKeyedFile& key = *ChangedSwapKey;
    const int segment = ChangedSwapSegment;
    ChangedSwapKey = nullptr;
    WriteKeySegment(key, segment, key.EntryLength());
}

// Used before other entries are put in the buffer: the pending change is written, then the buffer
// is known to match no file.
void TakeSharedBuffer()
{
    FlushSharedSegment();
    CachedSwapName.clear();
}

// For a swapped segment the pointer stays valid only until the shared buffer is taken for other
// entries.
char* SegmentMemory(TKeyedFile& key, int segment)
{
    if (!key.IsSwapped(segment))
        return key.Segments[segment];
    LoadKeySegment(key, segment);
    return SharedSegBuffer();
}

// Null for an empty segment, and for a swapped one whose edge copy is not one entry long.
const char* SegmentEdgeEntry(const TKeyedFile& key, int segment, bool last)
{
    const quint32 n = key.SegEntries[segment];
    if (n == 0)
        return nullptr;
    if (key.IsSwapped(segment)) {
        const QByteArray& edge = last ? key.SwapLast[segment] : key.SwapFirst[segment];
        return edge.size() == key.EntryLength() ? edge.constData() : nullptr;
    }
    return key.Segments[segment] + (last ? qint64(n - 1) * key.EntryLength() : 0);
}

int CountSwappedSegments(const TKeyedFile& key)
{
    int swapped = 0;
    for (int s = 1; s <= key.SegCount; ++s)
        swapped += key.IsSwapped(s) ? 1 : 0;
    return swapped;
}

// --- planning --------------------------------------------------------------

TSegmentPlan PlanKeySegments(quint32 count, int entryLength, qint64 segmentBytes, qint64 budget,
                             qint64 recordLength, int maxSegments)
{
    TSegmentPlan plan;
    if (entryLength <= 0)
        return plan;
    // whole entries, and never fewer than one, so the reservation always ends
    const qint64 full = std::max<qint64>(segmentBytes / entryLength, 1) * entryLength;
    qint64 remaining = qint64(count) * entryLength;
    while (remaining > 0) {
        if (int(plan.segments.size()) >= maxSegments) {
            plan.missing = quint32((remaining + full - 1) / full);
            break;
        }
        const qint64 s = std::min(remaining, full);
        TSegmentPlanItem item;
        // A swapped segment takes nothing from the budget, so a smaller last segment can still fit
        // in memory.
        item.swapped = budget < KeyMemReserve + s + recordLength;
        item.bytes = item.swapped ? full : s;
        if (!item.swapped)
            budget -= s;
        item.capacity = quint32(s / entryLength);
        remaining -= s;
        plan.segments.push_back(item);
    }
    return plan;
}

// Takes the larger of a base size (the existing buffer, or half the budget capped at
// kBaseSegmentBytes) and the bytes that spread count over kPlannedSegments segments. The result is
// rounded down to whole entries, never below one entry: a base of 1000 with 12-byte entries gives
// 996.
qint64 KeySegmentBytes(quint32 count, int entryLength)
{
    if (entryLength <= 0)
        return 0;
    const qint64 base = KeySharedSegmentBuffer ? SegBufSize
                                               : std::clamp<qint64>(EngineBudget / 2, 0, kBaseSegmentBytes);
    const qint64 spread = (qint64(count) + kPlannedSegments - 1) / kPlannedSegments * entryLength;
    const qint64 bytes = std::max(base, spread) / entryLength * entryLength;
    return std::max<qint64>(bytes, entryLength);
}

// --- building --------------------------------------------------------------

namespace {

// Closes an info panel when it goes.
struct TPanelGuard {
    // 0 means no panel is open.
    int id = 0;
    ~TPanelGuard()
    {
        if (id != 0)
            CloseInfoPanel(id);
    }
};

// Uses the first non-empty of EngineSwapDir, CfgWorkDir and the data file's folder, with a
// trailing separator.
QString KeySwapFolder(const TDataFile& file)
{
    QString folder = EngineSwapDir.trimmed();
    if (folder.isEmpty())
        folder = CfgWorkDir.trimmed();
    if (folder.isEmpty())
        folder = GetFolderOfPath(ExpandPath(file.Name));
    return platform::WithTrailingSeparator(folder);
}

// One key build. Run calls Prepare, CheckFile and OpenAndCount, then either MakeEmptyKey or
// Reserve, ShowPanel, ReadRecords and Sort. m_segment and m_filled track where the next entry
// goes.
class TKeyBuilder
{
public:
    TKeyBuilder(TDataFile& file, TKeyedFile& key, bool descending, bool collate)
        : m_file(file), m_key(key), m_descending(descending), m_collate(collate)
    {
    }
    void Run(quint16 pos1, quint16 len1, quint16 pos2, quint16 len2);

private:
    void Prepare(quint16 pos1, quint16 len1, quint16 pos2, quint16 len2);
    void CheckFile();
    void OpenAndCount();
    void MakeEmptyKey();
    void Reserve();
    void ShowPanel();
    void ReadRecords();
    quint32 ReadBlock(quint32 first, quint32 count, char* buffer);
    void TakeRecords(const char* block, quint32 count);
    void CompleteSegment();
    void DropUnusedSegments();
    void Sort();
    void PumpMessages();

    TDataFile& m_file;
    TKeyedFile& m_key;
    bool m_descending;
    bool m_collate;
    QString m_prefix;
    quint32 m_recordLength = 0;
    int m_entryLength = 0;
    TSegmentPlan m_plan;
    // 1-based segment now being filled.
    int m_segment = 1;
    quint32 m_filled = 0;
    // Number of the last record taken; record numbers count from 1 in file order.
    quint32 m_recordNumber = 0;
    // Set once a swapped segment completes; from then on each completed segment is sorted on its
    // own.
    bool m_sortEach = false;
    TPanelGuard m_panel;
    QElapsedTimer m_pump;
};

void TKeyBuilder::Run(quint16 pos1, quint16 len1, quint16 pos2, quint16 len2)
{
    Prepare(pos1, len1, pos2, len2);
    CheckFile();
    OpenAndCount();
    if (m_key.RecCount == 0) {
        MakeEmptyKey();
    } else {
        Reserve();
        ShowPanel();
        ReadRecords();
        if (m_panel.id != 0)
            CloseInfoPanel(m_panel.id);
        Sort();
    }
    // SortedWhole is set only when the key has a single segment.
    if (m_key.SegCount == 1)
        m_key.SortedWhole = 1;
}

void TKeyBuilder::Prepare(quint16 pos1, quint16 len1, quint16 pos2, quint16 len2)
{
    m_key.OwnerFile = &m_file;
    m_key.DataFile = &m_file;
    m_key.Descending = m_descending ? 1 : 0;
    m_key.Collate = m_collate ? 1 : 0;
    m_key.SortedWhole = 0;
    m_key.BrowseOrderState = 0;
    m_key.BrowseMark = 0;
    m_key.Pos1 = pos1;
    m_key.Len1 = len1;
    // The second part counts only when both its position and its length are non-zero.
    const bool second = pos2 != 0 && len2 != 0;
    m_key.Pos2 = second ? pos2 : 0;
    m_key.Len2 = second ? len2 : 0;
    m_key.DataFileName = FileRecName(m_file);
    m_key.SwapDir = KeySwapFolder(m_file);
    m_key.SwapBase = DrawSwapBase(m_key.SwapDir);
    // A fresh base is drawn here; Reserve claims it only when the plan swaps some segment.
    m_key.SwapReserved = false;
}

void TKeyBuilder::CheckFile()
{
    m_prefix = QStringLiteral("Loadkey -- soubor \"") + ShortFileName(FileRecName(m_file), 50) + QStringLiteral("\" ");
    if (m_file.Name.isEmpty())
        FatalErrorBox(QStringLiteral("Loadkey -- nebyl proveden Assign"), QString());
    m_recordLength = KeyRecordLength(m_file);
    if (m_recordLength == 0)
        FatalErrorBox(m_prefix + QStringLiteral("Není inicializována délka věty"), QString());
}

// A headered file must already be open; others are opened with Reset. The number width follows the
// record count. The shared buffer is made at least half the budget, capped at kBaseSegmentBytes.
void TKeyBuilder::OpenAndCount()
{
    if (!m_file.IsOpen()) {
        if (m_file.State.Headered)
            FatalErrorBox(m_prefix + QStringLiteral(" DBF není otevřen"), QString());
        const int e = m_file.Reset(m_recordLength);
        if (e != 0) {
            SetConcernedFile(FileRecName(m_file));
            RalunError(QStringLiteral("LoadKey"), FileRecName(m_file), e);
        }
    }
    m_key.RecCount = RecordCount(m_file);
    m_key.SegCount = 0;
    m_key.RecNoWidth = quint8(RecordNumberWidth(m_key.RecCount));
    m_key.EntryCount = 0;
    m_entryLength = m_key.EntryLength();
    m_key.FullSegBytes = KeySegmentBytes(m_key.RecCount, m_entryLength);
    const qint64 firstBufferSize = std::clamp<qint64>(EngineBudget / 2, 0, kBaseSegmentBytes);
    EnsureSharedBuffer(std::max(m_key.FullSegBytes, firstBufferSize));
}

// No records: a single in-memory segment one entry long, holding no entries.
void TKeyBuilder::MakeEmptyKey()
{
    m_key.Segments[1] = static_cast<char*>(EngineGetMem(m_entryLength));
    m_key.SegBytes[1] = quint32(m_entryLength);
    m_key.SegEntries[1] = 0;
    m_key.SwapNo[1] = 0;
    m_key.SegCount = 1;
    ++LoadedKeyCount;
}

void TKeyBuilder::Reserve()
{
    m_plan = PlanKeySegments(m_key.RecCount, m_entryLength, m_key.FullSegBytes, EngineBudget, m_recordLength);
    const bool swaps = std::any_of(m_plan.segments.begin(), m_plan.segments.end(),
                                   [](const TSegmentPlanItem& item) { return item.swapped; });
    if (swaps)
        ReserveSwapBase(m_key);
    ++LoadedKeyCount;
    for (const TSegmentPlanItem& item : m_plan.segments) {
        const int s = ++m_key.SegCount;
        // A swapped segment's file number equals its index; in-memory segments have 0.
        m_key.SwapNo[s] = item.swapped ? quint8(s) : 0;
        m_key.Segments[s] = item.swapped ? nullptr : static_cast<char*>(EngineGetMem(item.bytes));
        m_key.SegBytes[s] = quint32(item.bytes);
        m_key.SegEntries[s] = item.capacity;
    }
}

void TKeyBuilder::ShowPanel()
{
    // The panel shows only above the threshold, and lists the segments needed against the maximum.
    if (m_key.RecCount <= KeyLoadPanelThreshold)
        return;
    const quint32 needed = quint32(m_plan.segments.size()) + m_plan.missing;
    ShowInfoPanel(m_panel.id, QStringLiteral("Načítám do paměti index souboru"),
                  ShortFileName(FileRecName(m_file), 50) + QLatin1Char('\r') + QStringLiteral("Celkem vět: ")
                      + QString::number(m_key.RecCount) + QStringLiteral(" (") + QString::number(needed)
                      + QLatin1Char('/') + QString::number(kMaxKeySegments) + QLatin1Char(')'));
}

void TKeyBuilder::ReadRecords()
{
    if (m_plan.missing > 0)
        FatalErrorBox(m_prefix,
                      QStringLiteral("Překročeno maximum segmentů pro klíče: ") + QString::number(kMaxKeySegments)
                          + QLatin1Char('\r') + QStringLiteral("Chybí segmentů: 1-")
                          + QString::number(m_plan.missing) + QLatin1Char('\r')
                          + QStringLiteral("Počet/délka klíčů: ") + QString::number(m_key.RecCount)
                          + QLatin1Char('/') + QString::number(m_entryLength));
    TEngineBlock buffer = AllocMaxBuffer(quint16(std::min<quint32>(m_recordLength, 65535)));
    // 2000 bytes are held back when the buffer has room: 65536 bytes with 100-byte records give
    // 63536 usable bytes and 635 records per read.
    const qint64 usable = buffer.Size() > 2000 + qint64(m_recordLength) ? buffer.Size() - 2000 : buffer.Size();
    const quint32 perRead = quint32(std::max<qint64>(usable / m_recordLength, 1));
    if (m_key.IsSwapped(1))
        TakeSharedBuffer(); // segment 1 is filled in the shared buffer
    m_pump.start();
    quint32 next = 1;
    while (next <= m_key.RecCount) {
        const quint32 wanted = std::min(perRead, m_key.RecCount - next + 1);
        const quint32 got = ReadBlock(next, wanted, buffer.Data());
        if (got == 0)
            break; // the file became shorter meanwhile
        if (m_file.State.CodePage != 0)
            ConvertCodePage(buffer.Data(), qint64(got) * m_recordLength, m_file.State.CodePage);
        PumpMessages();
        TakeRecords(buffer.Data(), got);
        next += got;
    }
    if (m_filled > 0)
        CompleteSegment();
    // The file held fewer records than counted, so the unreached segments are given back.
    if (m_recordNumber < m_key.RecCount)
        DropUnusedSegments();
}

// Retries while a lock violation or a short read is met, until the lock is released. A short read
// that reaches the file's current end is accepted. Offset: HeadLen 322, 50-byte records and first
// 3 give 422.
quint32 TKeyBuilder::ReadBlock(quint32 first, quint32 count, char* buffer)
{
    const bool headered = m_file.State.Headered != 0;
    const qint64 offset = headered ? m_file.State.HeadLen + qint64(first - 1) * m_recordLength
                                   : qint64(first - 1) * m_recordLength;
    TPanelGuard waitPanel;
    quint16 counter = 0;
    quint32 got = 0;
    for (;;) {
        qint64 bytes = 0;
        const int e = m_file.Handle().ReadAt(offset, buffer, qint64(count) * m_recordLength, &bytes);
        got = quint32(bytes / m_recordLength);
        if (e == 0 && got == count)
            break;
        if (e != 0 && e != platform::ErrLockViolation) {
            SetConcernedFile(FileRecName(m_file));
            RalunError(QStringLiteral("LoadKey"), FileRecName(m_file), e);
        }
        if (e == 0 && qint64(first) + got > qint64(RecordCount(m_file)))
            break; // the end of the file, not another station's lock
        WaitForLockedRecord(waitPanel.id, counter, m_file, LockKindKey, first);
    }
    // Descrambled after reading, keyed by the first record's number.
    ApplyRecordScrambling((m_file.State.Flags & kFlagScrambled) != 0, headered, buffer, first, got,
                          int(m_recordLength));
    return got;
}

void TKeyBuilder::TakeRecords(const char* block, quint32 count)
{
    for (quint32 i = 0; i < count; ++i) {
        // Records beyond the planned segments are ignored.
        if (m_segment > m_key.SegCount)
            return; // records beyond the count taken at the start
        char* memory = m_key.IsSwapped(m_segment) ? SharedSegBuffer() : m_key.Segments[m_segment];
        BuildKeyEntry(m_key, block + qint64(i) * m_recordLength, m_recordLength, ++m_recordNumber,
                      memory + qint64(m_filled) * m_entryLength);
        ++m_filled;
        ++m_key.EntryCount;
        if (m_filled == m_key.SegEntries[m_segment])
            CompleteSegment();
    }
}

// Records the real entry count, sorts when m_sortEach is set and writes a swapped segment's file.
void TKeyBuilder::CompleteSegment()
{
    const int s = m_segment;
    m_key.SegEntries[s] = m_filled;
    if (m_key.IsSwapped(s))
        m_sortEach = true;
    char* memory = m_key.IsSwapped(s) ? SharedSegBuffer() : m_key.Segments[s];
    if (m_sortEach)
        Sorqkey(memory, m_entryLength, m_filled, m_descending, m_collate);
    if (m_key.IsSwapped(s))
        WriteKeySegment(m_key, s, m_entryLength);
    ++m_segment;
    m_filled = 0;
    // The next swapped segment is filled in the same buffer, so the buffer must no longer count as
    // the file just written.
    if (m_segment <= m_key.SegCount && m_key.IsSwapped(m_segment))
        TakeSharedBuffer();
}

// Frees the segments past the last one reached, keeping at least one. If no record was taken,
// segment 1 remains with no entries.
void TKeyBuilder::DropUnusedSegments()
{
    m_key.RecCount = m_recordNumber;
    while (m_key.SegCount > 1 && m_key.SegCount >= m_segment) {
        const int s = m_key.SegCount--;
        if (!m_key.IsSwapped(s))
            EngineFreeMem(m_key.Segments[s], m_key.SegBytes[s]);
        m_key.Segments[s] = nullptr;
        m_key.SwapNo[s] = 0;
        m_key.SegEntries[s] = 0;
        m_key.SegBytes[s] = 0;
    }
    if (m_segment == 1)
        m_key.SegEntries[1] = m_filled;
}

// A single swapped segment was already sorted when it completed; several segments are sorted
// together by SortWholeKey.
void TKeyBuilder::Sort()
{
    if (m_key.SegCount == 1) {
        if (!m_key.IsSwapped(1))
            Sorqkey(m_key.Segments[1], m_entryLength, m_key.SegEntries[1], m_descending, m_collate);
        return;
    }
    SortWholeKey(m_key, true);
}

void TKeyBuilder::PumpMessages()
{
    // Messages are processed at most every 250 ms.
    if (m_pump.elapsed() <= 250)
        return;
    ProcessMessages();
    m_pump.restart();
}

void BuildKey(TDataFile& file, TKeyedFile& key, quint16 pos1, quint16 len1, quint16 pos2, quint16 len2,
              bool descending, bool collate)
{
    if (key.IsLoaded())
        return;
    TTraceGuard trace("Load_Key");
    TKeyRefreshOffGuard refreshOff(true);
    TKeyBuilder(file, key, descending, collate).Run(pos1, len1, pos2, len2);
}

} // namespace

// CollateKeys applies to one build: it is read and reset here. For a key already loaded it stays
// set for the next build.
void Load_Key(TDataFile& file, TKeyedFile& key, quint16 pos1, quint16 len1, quint16 pos2, quint16 len2,
              bool descending)
{
    if (key.IsLoaded())
        return;
    const bool collate = CollateKeys;
    CollateKeys = false;
    BuildKey(file, key, pos1, len1, pos2, len2, descending, collate);
}

void LoadKey(TDataFile& file, TKeyedFile& key, quint16 pos1, quint16 len1, quint16 pos2, quint16 len2)
{
    Load_Key(file, key, pos1, len1, pos2, len2, false);
}

// Frees the key and builds it again with the same parts, order and collation; a key without a data
// file is left alone.
void RebuildKey(TKeyedFile& key)
{
    if (!key.DataFile)
        return;
    TDataFile& file = *key.DataFile;
    const quint16 pos1 = key.Pos1, len1 = key.Len1, pos2 = key.Pos2, len2 = key.Len2;
    const bool descending = key.Descending != 0;
    const bool collate = key.Collate != 0;
    Delswap(key);
    BuildKey(file, key, pos1, len1, pos2, len2, descending, collate);
}

// --- freeing ---------------------------------------------------------------

static void EraseSwapFile(TKeyedFile& key, int segment, const QString& dataName)
{
    const QString name = SwapFileName(key, segment);
    if (name == CachedSwapName)
        CachedSwapName.clear();
    if (!platform::PathExists(name)) {
        ExitLog(QString(), QStringLiteral("Delswap - nenalezeny klíče ") + name + QLatin1Char(',') + dataName);
        return;
    }
    const int e = platform::DeletePath(name);
    if (e != 0 && ExitProcRunCount() > 0) {
        SetConcernedFile(dataName + QLatin1Char(',') + name);
        RalunError(QStringLiteral("Delswap"), dataName, e);
    }
}

static void FreeSegment(TKeyedFile& key, int segment, const QString& dataName)
{
    // CurrentErrorObject names this key's file while the memory is freed, and is then restored.
    const TConcernedObject previous = CurrentErrorObject;
    CurrentErrorObject = TConcernedObject{true, dataName, true, key.SegCount};
    EngineFreeMem(key.Segments[segment], key.SegBytes[segment]);
    CurrentErrorObject = previous;
}

// Frees each segment and its swap file and removes the reservation file. A pending change to this
// key is dropped unwritten, because its files go. The last key freed releases the shared buffer.
void Delswap(TKeyedFile& key)
{
    if (!key.IsLoaded())
        return;
    const QString dataName = key.DataFileName;
    if (ChangedSwapKey == &key)
        ChangedSwapKey = nullptr; // its files go now
    for (int s = 1; s <= key.SegCount; ++s) {
        key.SwapReaders[s].reset();
        key.SwapBlockFirst[s].clear();
        if (key.IsSwapped(s))
            EraseSwapFile(key, s, dataName);
        else
            FreeSegment(key, s, dataName);
        key.Segments[s] = nullptr;
        key.SwapNo[s] = 0;
        key.SegEntries[s] = 0;
        key.SegBytes[s] = 0;
        key.SwapFirst[s].clear();
        key.SwapLast[s].clear();
    }
    if (key.SwapReserved) {
        platform::DeletePath(SwapPath(key, 0));
        key.SwapReserved = false;
    }
    key.SegCount = 0;
    key.SwapNo[1] = 0;
    // Never left below zero.
    if (--LoadedKeyCount <= 0) {
        LoadedKeyCount = 0;
        ReleaseSharedBuffer();
    }
}

} // namespace base
