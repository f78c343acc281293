/*
 * Keeps column layouts of one browse as equal, fixed-size binary slots in a shared file, addressed
 * by a caller-chosen slot number. BuildLayoutSlot packs the live state into a header and one
 * record per column. SaveBrowseLayout passes them to the optional LayoutProc with 0, forces them
 * back to their fixed sizes, and replaces the slot under the file's update lock while keeping the
 * other slots. LoadBrowseLayout reads the slot, passes it to LayoutProc with 1, validates every
 * value, and only then writes the state and reorders the table. A file counts as this browse's
 * only when its size is a whole number of slots and its first ten bytes equal EmptyHeader for this
 * column count.
 */
#include "browse/RaBrowLayout.h"

#include "browse/RaBrowse.h"

#include "base/RaCodePage.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QFile>

#include <algorithm>

namespace browse {

using base::BrowseSearchSettings;

namespace {

// Longest stored replace text in bytes; its length sits in header byte 27 and the text starts at
// byte 28.
constexpr int kTextLength = 80;

// Little-endian 16-bit word that keeps only the low 16 bits, so 300 is stored as 0x2C, 0x01.
void PutWord(QByteArray& b, int at, int value)
{
    b[at] = char(value & 0xFF);
    b[at + 1] = char((value >> 8) & 0xFF);
}

// Inverse of PutWord: 0x2C | 0x01 << 8 gives 300, and any result lies in 0..65535.
int Word(const QByteArray& b, int at)
{
    return quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8);
}

// With 3 columns a slot is 178 + 3 * 26 = 256 bytes.
int SlotSize(int count)
{
    return kLayoutHeaderSize + kLayoutColumnSize * count;
}

// A slot header that names the format and the column count, unused.
QByteArray EmptyHeader(int count)
{
    // Bytes 0-9 identify the format and the column count, and they are what MatchingSlots
    // compares. Byte 10 stays 0, which LoadBrowseLayout reads as an unused slot.
    QByteArray h(kLayoutHeaderSize, '\0');
    h[0] = '>';
    h[1] = '>';
    PutWord(h, 2, kLayoutVersion);
    PutWord(h, 4, kLayoutHeaderSize);
    PutWord(h, 6, kLayoutColumnSize);
    PutWord(h, 8, count);
    return h;
}

QString LayoutPath(const TBrowseWork& s)
{
    return platform::ResolvePath(s.LayoutFile + QStringLiteral(".svb"));
}

// The file's slots when they are slots of this browse; empty otherwise.
QByteArray MatchingSlots(const QByteArray& data, int count)
{
    // Only the first slot's prefix is compared. A file for another column count differs in the
    // count word at byte 8, or its size is no multiple of this slot size. An empty result makes
    // LoadBrowseLayout give up and SaveBrowseLayout start the file afresh.
    if (data.isEmpty() || data.size() % SlotSize(count) != 0)
        return {};
    if (data.left(10) != EmptyHeader(count).left(10))
        return {};
    return data;
}

} // namespace

// Word fields keep their low 16 bits and byte fields their low 8 bits; the current column is first
// clamped to 0..255. Byte 16 stays 0. Each column record starts with '|' and holds LN, LS, FR, HID
// and the identifier in bytes 1-5, with the rest zero.
void BuildLayoutSlot(const TBrowseWork& s, QByteArray& header, QByteArray& columns)
{
    const int count = int(s.Table.size());
    header = EmptyHeader(count);
    // Marks the slot as used.
    header[10] = 1;
    header[11] = char(std::clamp(s.CurrentColumn, 0, 255));
    header[12] = char(s.LayoutByte12);
    header[13] = char(s.EnterDown ? 1 : 0);
    header[14] = char(s.LayoutByte14);
    header[15] = char(BrowseSearchSettings.Anywhere ? 1 : 0);
    header[16] = 0;
    PutWord(header, 17, s.FirstScrollColumn);
    PutWord(header, 19, s.LastVisibleColumn);
    PutWord(header, 21, s.FirstFrozen);
    PutWord(header, 23, s.LastFrozen);
    PutWord(header, 25, s.FirstEditColumn);
    // Converted to CP1250 and cut to 80 bytes, so it fits between byte 28 and the end of the
    // 178-byte header.
    const QByteArray text = base::ToCp1250(s.LastReplaceText).left(kTextLength);
    header[27] = char(text.size());
    std::copy(text.begin(), text.end(), header.begin() + 28);
    columns = QByteArray(kLayoutColumnSize * count, '\0');
    for (int n = 0; n < count; ++n) {
        const TBrowseColumn& c = s.Table[size_t(n)];
        char* r = columns.data() + n * kLayoutColumnSize;
        r[0] = '|';
        r[1] = char(c.LN);
        r[2] = char(c.LS);
        r[3] = char(c.FR);
        r[4] = char(c.HID);
        r[5] = char(c.ColumnId);
    }
}

// The read result is not checked: an unreadable file leaves bytes empty, and MatchingSlots rejects
// it. Slot 0 is taken as slot 1. With 3 columns, slot 2 starts at byte 256 and needs at least 512
// bytes in the file.
bool LoadBrowseLayout(TBrowseWork& s)
{
    const int count = int(s.Table.size());
    if (s.LayoutFile.isEmpty() || count < 1)
        return false;
    QByteArray bytes;
    platform::ReadWholeFile(LayoutPath(s), bytes);
    const QByteArray data = MatchingSlots(bytes, count);
    const qsizetype at = qsizetype(std::max<int>(s.LayoutSlot, 1) - 1) * SlotSize(count);
    if (data.isEmpty() || at + SlotSize(count) > data.size())
        return false;
    QByteArray header = data.mid(at, kLayoutHeaderSize);
    QByteArray columns = data.mid(at + kLayoutHeaderSize, qsizetype(kLayoutColumnSize) * count);
    // Byte 10 is zero: an unused slot, such as one padded in by SaveBrowseLayout.
    if (header.at(10) == 0)
        return false;
    // LayoutProc sees the slot as read (mode 1) and may change or resize it, so the sizes are
    // checked again afterwards.
    if (s.LayoutProc)
        s.LayoutProc(1, header, columns);
    if (header.size() != kLayoutHeaderSize || columns.size() != kLayoutColumnSize * count)
        return false;
    // Every value is checked before any is applied.
    std::vector<int> ids;
    // Both the saved identifiers and the table's own must be permutations of 1..count, because the
    // reorder below indexes byId by identifier minus one.
    for (int n = 0; n < count; ++n)
        ids.push_back(quint8(columns.at(n * kLayoutColumnSize + 5)));
    if (!IsColumnPermutation(ids))
        return false;
    std::vector<int> tableIds;
    for (const TBrowseColumn& c : s.Table)
        tableIds.push_back(c.ColumnId);
    if (!IsColumnPermutation(tableIds))
        return false;
    const int search = quint8(header.at(11));
    const int firstScroll = Word(header, 17), lastVisible = Word(header, 19), firstFrozen = Word(header, 21),
              lastFrozen = Word(header, 23), firstEdit = Word(header, 25), textLength = quint8(header.at(27));
    // The search column and the first scroll column must lie in 1..count; the other words may be 0
    // but may not exceed count.
    if (search < 1 || search > count || firstScroll < 1 || firstScroll > count || lastVisible > count
        || firstFrozen > count || lastFrozen > count || firstEdit > count || textLength > kTextLength)
        return false;
    s.CurrentColumn = search;
    s.LayoutByte12 = quint8(header.at(12));
    s.EnterDown = header.at(13) != 0;
    s.LayoutByte14 = quint8(header.at(14));
    // The search mode is global; it is also kept in the state so a later PrepareBrowse of the same
    // state restores it.
    BrowseSearchSettings.Anywhere = header.at(15) != 0;
    s.SavedSearchInside = BrowseSearchSettings.Anywhere;
    s.FirstScrollColumn = quint16(firstScroll);
    s.LastVisibleColumn = quint16(lastVisible);
    s.FirstFrozen = quint16(firstFrozen);
    s.LastFrozen = quint16(lastFrozen);
    s.FirstEditColumn = firstEdit;
    s.LastReplaceText = base::FromCp1250(header.mid(28, textLength));
    // Columns: each to its saved place; the lengths only where the field
    // still has the saved length.
    std::vector<TBrowseColumn> byId(static_cast<size_t>(count));
    for (TBrowseColumn& c : s.Table)
        byId[size_t(c.ColumnId - 1)] = c;
    std::vector<TBrowseColumn> ordered;
    for (int n = 0; n < count; ++n) {
        const char* r = columns.constData() + n * kLayoutColumnSize;
        TBrowseColumn c = byId[size_t(quint8(r[5]) - 1)];
        if (c.LN == quint8(r[1])) {
            c.LS = quint8(r[2]);
            c.HID = quint8(r[4]);
        }
        ordered.push_back(std::move(c));
    }
    s.Table = std::move(ordered);
    return true;
}

// LayoutProc sees the slot before it is written (mode 0); leftJustified with truncation then
// forces both parts back to their fixed sizes, whatever it did. A file that does not match this
// browse is replaced by fresh slots, dropping its former contents. Missing slots before the target
// are filled with empty ones: saving slot 3 into a one-slot file appends two empty slots, then
// overwrites the third.
bool SaveBrowseLayout(TBrowseWork& s, QString* errorText)
{
    const int count = int(s.Table.size());
    if (s.LayoutFile.isEmpty() || count < 1)
        return false;
    QByteArray header, columns;
    BuildLayoutSlot(s, header, columns);
    if (s.LayoutProc)
        s.LayoutProc(0, header, columns);
    header = header.leftJustified(kLayoutHeaderSize, '\0', true);
    columns = columns.leftJustified(qsizetype(kLayoutColumnSize) * count, '\0', true);
    const QString path = LayoutPath(s);
    // An empty resolved path fails without setting errorText.
    if (path.isEmpty())
        return false;
    // the other stations' slots are read and written back under the file's lock
    platform::TFileUpdate update(path);
    QByteArray data;
    if (!update.Open() || !update.Read(data)) {
        if (errorText)
            *errorText = update.ErrorText();
        return false;
    }
    data = MatchingSlots(data, count);
    const int slot = std::max<int>(s.LayoutSlot, 1);
    const QByteArray empty = EmptyHeader(count) + QByteArray(qsizetype(kLayoutColumnSize) * count, '\0');
    while (data.size() < qsizetype(slot) * SlotSize(count))
        data += empty;
    const qsizetype at = qsizetype(slot - 1) * SlotSize(count);
    data.replace(at, SlotSize(count), header + columns);
    if (update.Save(data))
        return true;
    if (errorText)
        *errorText = update.ErrorText();
    return false;
}

} // namespace browse
