// Keeping keys current while other stations append records, inserting the
// entries of appended records, and the sorts of keys: one segment, all
// segments as one sequence, and the merge of swapped segments.
#pragma once

#include <QtGlobal>

namespace base {

class TDataFile;
class TKeyedFile;

extern bool AutoRefreshKeys; // searches and positional reads refresh the key first
extern bool KeyRefreshOff;   // RefreshKey does nothing
extern bool CollateKeys;     // the next key build sorts by the national collation

constexpr quint32 ResortPanelThreshold = 2000;
constexpr int kMaxSortEntry = 200;

// True when the key changed: appended records were inserted, or the key was
// built again (the file shrank, no-append was asked, or the record numbers
// outgrew the key's width). count then receives the key's RecCount.
bool RefreshKey(TKeyedFile& key, quint32& count, bool noAppend);
bool GetKeyRefreshOff();
void SetKeyRefreshOff(bool value);

// Sets KeyRefreshOff for its lifetime and puts the previous value back.
class TKeyRefreshOffGuard
{
public:
    explicit TKeyRefreshOffGuard(bool value = true) : m_previous(KeyRefreshOff) { KeyRefreshOff = value; }
    ~TKeyRefreshOffGuard() { KeyRefreshOff = m_previous; }
    TKeyRefreshOffGuard(const TKeyRefreshOffGuard&) = delete;
    TKeyRefreshOffGuard& operator=(const TKeyRefreshOffGuard&) = delete;

private:
    bool m_previous;
};

// The key's file variable is the owner's own, so the two cannot drift apart.
void TsKeyFileHandle(TKeyedFile& key);

// Inserts the entry of one record (already in the data file) at its sorted
// place; count receives the key's entry count and recordNumber advances by
// one. A key that cannot hold it (record number too wide, no segment left)
// is built again over the whole file.
void AddKeyEntry(TDataFile& file, const char* record, TKeyedFile& key, quint32& count, quint32& recordNumber);

// Sorts the key again as one sequence, e.g. after Descending was changed.
void ResortKey(TKeyedFile& key);

// Entries of one segment in place; entries above 200 bytes end the program.
void Sorqkey(char* segment, int entryLength, quint32 count, bool descending, bool collate = false);
// All segments as one sequence when at most one of them is swapped (the
// swapped one is written back); sets SortedWhole.
void Sor_multiar(TKeyedFile& key);
// Brings any key into one sorted sequence: one segment by Sorqkey, at most
// one swapped segment by Sor_multiar, more by merging the segments.
// Swapped segments sorted already (as a build writes them) are not sorted again.
void SortWholeKey(TKeyedFile& key, bool swappedSegmentsSorted = false);

} // namespace base
