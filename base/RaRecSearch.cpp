/*
 * Runs one text search over the browser's positions and also sorts fixed-length records in memory.
 * SearchText builds a TRecordSearch, which takes the current key, the browse state and the search
 * settings when it is made, and whose Run scans from the start position to one end and then wraps
 * round from the other end. Each position is read the way SearchMode says, the field is cut from
 * the record or from a column's text, and the text is compared case-insensitively, either as a
 * prefix or anywhere in the field. The globals are shared settings that callers set before a
 * search; SearchAllColumns is cleared after every run.
 */
#include "base/RaRecSearch.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaFields.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaKeySearch.h"
#include "base/RaRecFile.h"

#include "platform/RUiService.h"

#include <algorithm>
#include <cstring>

namespace base {

quint16 SearchMode = 1;
quint16 SearchFieldPos = 1;
quint8 SearchAllColumns = 0;
TSearchTextHook SearchTextHook;
TSearchRecordHook SearchRecordHook;
qint32 SearchPosition = 0;
quint16 SearchPanelThreshold = 1000;

namespace {

// Only single bytes are mapped, so the size stays the same and byte i of the result lines up with
// byte i of the text.
QByteArray UpperCz(const QByteArray& text)
{
    QByteArray upper = text;
    for (char& c : upper)
        c = UpCaseCz(c);
    return upper;
}

// Reads exactly upperText.size() bytes of field, so the caller must make sure that many exist:
// MatchColumn checks fieldSize first, and FindHit bounds each offset by last.
bool SameNoCase(const char* field, const QByteArray& upperText)
{
    for (qsizetype i = 0; i < upperText.size(); ++i)
        if (UpCaseCz(field[i]) != upperText.at(i))
            return false;
    return true;
}

// One search of the browser: the passes over the positions, reading each
// position by the search mode and comparing the field.
class TRecordSearch
{
public:
    explicit TRecordSearch(const QByteArray& text);
    ~TRecordSearch();
    TRecordSearch(const TRecordSearch&) = delete;
    TRecordSearch& operator=(const TRecordSearch&) = delete;

    qint32 Run(qint32 start);

private:
    bool SearchRange(qint32 from, qint32 to);
    bool TestPosition(qint32 position);
    // The bytes of the record at a position: `m_record` (`m_recordSize`
    // bytes), in the block of records read at once or in `m_data`.
    bool ReadPosition(qint32 position);
    bool ReadRecordNumber(quint32 record, bool throughWindow);
    bool ReadFromBlock(quint32 record);
    quint16 FieldPosition() const;
    bool MatchColumn();
    bool FindHit(const char* field, int size);
    bool Tick();
    bool EscapePressed() const;

    QByteArray m_original;
    QByteArray m_text; // upper case
    TBrowseSearchSettings& m_settings;
    TBrowseState* m_state;
    TKeyedFile* m_key;
    TDataFile* m_file;
    qint32 m_total = 0;
    quint32 m_recordLength = 0;
    bool m_readForward = true;
    bool m_sequential = false;
    bool m_readAhead = false; // key order read in blocks where neighbours lie close
    // Records in file order are read a block at a time, in the search's
    // direction; a block with a locked record is read record by record, and
    // not tried again as a block for its other records.
    QByteArray m_block;
    quint32 m_blockFirst = 0;
    quint32 m_blockCount = 0;
    quint32 m_lockedFirst = 0;
    quint32 m_lockedCount = 0;
    QByteArray m_data;
    const char* m_record = nullptr;
    qsizetype m_recordSize = 0;
    QByteArray m_field; // a left-aligned field
    qint32 m_counted = 0;
    int m_panel = 0;
    bool m_startCell = true; // the first field tested, where a find-next continues
    qint32 m_found = 0;
};

// m_total is the row count when the state has a row fetch, otherwise the key's entry count,
// otherwise the state's row count. m_readForward is the physical read direction: a backward search
// on a descending key reads records forwards.
TRecordSearch::TRecordSearch(const QByteArray& text)
    : m_original(text), m_text(UpperCz(text)), m_settings(BrowseSearchSettings), m_state(BrowseSearchSettings.State),
      m_key(CurrentKey)
{
    m_file = m_key ? m_key->DataFile : (m_state ? m_state->DataFile : nullptr);
    const bool rows = m_state && m_state->RowFetch;
    m_total = rows ? m_state->RowCount : m_key ? qint32(m_key->EntryCount) : m_state ? m_state->RowCount : 0;
    m_recordLength = m_state && m_state->RecordLength ? m_state->RecordLength
                     : m_file                          ? KeyRecordLength(*m_file)
                                                       : 0;
    m_readAhead = ReadAheadEnabled && m_file && m_recordLength > 0;
    m_readForward = m_settings.Forward != (m_key && m_key->Descending);
}

TRecordSearch::~TRecordSearch()
{
    if (m_panel != 0)
        CloseInfoPanel(m_panel);
}

// Example, forward with total 10 and start 7: the passes are 7..10 and then 1..6, or 1..7 with
// Anywhere, so the start record is tested again for a hit earlier in its field. When start is 1,
// the second pass 1..0 is empty. If Esc ends the first pass, no wrap-around pass runs and m_found
// stays 0.
qint32 TRecordSearch::Run(qint32 start)
{
    BrowseSearchUsed = true;
    TNoRefreshGuard noRefresh(m_key);
    const quint16 savedOffset = m_settings.HitOffset;
    const int savedColumn = m_state ? m_state->CurrentColumn : 0;
    if (m_text.size() == 1 && m_settings.Forward && m_settings.OneCharFromFirst)
        start = 1;
    if (m_text.size() == 1 && !m_settings.Forward && m_settings.OneCharFromLast)
        start = m_total;
    if (m_total > 0 && !m_text.isEmpty()) {
        start = std::clamp(start, 1, m_total);
        const bool anywhere = m_settings.Anywhere;
        if (m_settings.Forward) {
            if (!SearchRange(start, m_total))
                SearchRange(1, anywhere ? start : start - 1);
        } else if (!SearchRange(start, 1)) {
            SearchRange(m_total, anywhere ? start : start + 1);
        }
    }
    SearchAllColumns = 0;
    // After a failed search the hit offset and the column are put back, so a following find-next
    // starts where the user was.
    if (m_found == 0) {
        ResetKeyHookState();
        m_settings.HitOffset = savedOffset;
        if (m_state) {
            m_state->CurrentColumn = savedColumn;
            BrowseSetSearchColumn();
        }
    }
    ProcessMessages();
    return m_found;
}

bool TRecordSearch::SearchRange(qint32 from, qint32 to)
{
    // m_sequential chooses whether mode 2's record reads go through the block of records.
    if (SearchMode == 2 && m_key && m_readAhead)
        m_sequential = !BrowseKeyOrderSequential(*m_key); // no: the records are read in blocks
    const bool up = m_settings.Forward;
    if (up ? from > to : from < to)
        return false;
    // Both ends are inclusive; the loop leaves only on a hit, on Esc or after testing `to`.
    for (qint32 p = from;; p += up ? 1 : -1) {
        ++m_counted;
        SearchPosition = p;
        if (TestPosition(p)) {
            m_found = p;
            return true;
        }
        if (Tick())
            return true; // Esc: no position, and no wrap-around pass
        if (p == to)
            return false;
    }
}

// m_startCell is cleared after the first test, so only the first cell tested continues from the
// previous HitOffset. With all columns, that first position starts at the current column (at least
// 1) and every later position starts at column 1. On a hit, CurrentColumn is left on the column
// that matched.
bool TRecordSearch::TestPosition(qint32 position)
{
    const bool read = ReadPosition(position);
    // A failed read also lands here, and returns false without touching the columns.
    if (!read || !SearchAllColumns || !m_state || m_state->Columns.empty()) {
        const bool hit = read && MatchColumn();
        m_startCell = false;
        return hit;
    }
    const int count = std::min<int>(int(m_state->Columns.size()), kMaxBrowseColumns);
    for (int column = m_startCell ? std::max(1, m_state->CurrentColumn) : 1; column <= count; ++column) {
        m_state->CurrentColumn = column;
        BrowseSetSearchColumn();
        const bool hit = MatchColumn();
        m_startCell = false;
        if (hit)
            return true;
    }
    return false;
}

bool TRecordSearch::ReadFromBlock(quint32 record)
{
    const quint32 length = m_recordLength;
    // The locked-range test subtracts rather than adding, so the sum m_lockedFirst + m_lockedCount
    // cannot overflow.
    if (record < m_blockFirst || record >= m_blockFirst + m_blockCount) {
        if (record >= m_lockedFirst && record - m_lockedFirst < m_lockedCount)
            return false;
        // As many records as fit in 65535 bytes: with a length of 100 that is 655 records, or
        // 65500 bytes.
        const quint32 capacity = std::max<quint32>(1, quint32(65535 / length));
        if (m_block.size() != qsizetype(capacity) * length)
            m_block = QByteArray(qsizetype(capacity) * length, Qt::Uninitialized);
        // Going backwards, the block ends at the record: for record 1000 and a capacity of 655 it
        // covers 346..1000, and near the start it is cut off at record 1.
        const quint32 first = m_readForward ? record : record > capacity ? record - capacity + 1 : 1;
        quint32 read = 0;
        // The block is emptied before the read, so a failed read leaves no stale records behind.
        m_blockFirst = m_blockCount = 0;
        if (!ReadRecordsNoWait(*m_file, first, capacity, m_block.data(), read)) {
            // The whole range is marked, so each of its records is read singly from then on
            // instead of trying the block again.
            m_lockedFirst = first;
            m_lockedCount = capacity;
            return false;
        }
        if (record >= first + read)
            return false;
        m_blockFirst = first;
        m_blockCount = read;
    }
    // The pointer stays valid until the next block read reallocates or refills m_block.
    m_record = m_block.constData() + qsizetype(record - m_blockFirst) * length;
    m_recordSize = length;
    return true;
}

// Record 0 means "no record", for example from a hook. Headered files never use the block.
// Otherwise one record is read into m_data, and the read counts only if exactly one record came
// back.
bool TRecordSearch::ReadRecordNumber(quint32 record, bool throughWindow)
{
    if (!m_file || record == 0 || m_recordLength == 0)
        return false;
    if (throughWindow && !m_file->State.Headered && ReadFromBlock(record))
        return true;
    if (m_data.size() != qsizetype(m_recordLength))
        m_data = QByteArray(qsizetype(m_recordLength), '\0');
    m_record = m_data.constData();
    m_recordSize = m_data.size();
    quint32 read = 0;
    Rrecsfil(*m_file, record, 1, m_data.data(), read);
    return read == 1;
}

// Mode 1 always reads through the block, and mode 2 only when m_sequential is set. Mode 3 counts
// as read whatever the fetch returns. The default case takes the key entry's Len1 + Len2 bytes.
bool TRecordSearch::ReadPosition(qint32 position)
{
    switch (SearchMode) {
    case 1:
        return ReadRecordNumber(quint32(position), true);
    case 2: {
        const quint32 record = SearchRecordHook ? SearchRecordHook(position)
                               : m_key          ? KeyRecordNumber(*m_key, quint32(position))
                                                : 0;
        return ReadRecordNumber(record, m_sequential);
    }
    case 3:
        if (!m_state || !m_state->RowFetch)
            return false;
        m_state->RowFetch(position, m_data, 1);
        m_record = m_data.constData();
        m_recordSize = m_data.size();
        return true;
    default:
        if (!m_key)
            return false;
        if (m_data.size() != qsizetype(m_key->Len1 + m_key->Len2))
            m_data = QByteArray(m_key->Len1 + m_key->Len2, '\0');
        m_record = m_data.constData();
        m_recordSize = m_data.size();
        return ReadKeyAt(*m_key, quint32(position), m_data.data()) != 0;
    }
}

// Example: SearchMode 105 compares from byte 6. Mode 22 starts right after the key's first part.
quint16 TRecordSearch::FieldPosition() const
{
    switch (SearchMode) {
    case 1:
    case 2:
    case 3:
        return SearchFieldPos;
    case 12:
        return 1;
    case 22:
        return m_key ? quint16(m_key->Len1 + 1) : 1;
    default:
        return SearchMode > 100 ? quint16(SearchMode - 99) : SearchFieldPos;
    }
}

// The order matters. First, a column's cell text replaces the record, and its width comes from the
// column or from the text's length. Then SearchTextHook may transform whichever bytes are current,
// and both of these restart at position 1.
bool TRecordSearch::MatchColumn()
{
    const char* source = m_record;
    qsizetype size = m_recordSize;
    QByteArray converted; // a column's own text of the record
    int position = std::max<int>(FieldPosition(), 1);
    int width = m_settings.FieldWidth;
    if (m_state && m_state->CellText) {
        QByteArray text;
        m_state->CellText(QByteArray(m_record, m_recordSize), m_state->CurrentColumn, text);
        if (text.isEmpty())
            return false;
        const int column = m_state->CurrentColumn;
        const bool known = column >= 1 && column <= int(m_state->Columns.size());
        width = known && m_state->Columns[size_t(column - 1)].Width ? m_state->Columns[size_t(column - 1)].Width
                                                                   : int(text.size());
        converted = text;
        source = converted.constData();
        size = converted.size();
        position = 1;
    }
    if (SearchTextHook) {
        QByteArray text;
        // The bytes are copied before converted is overwritten, since source may point into it.
        SearchTextHook(QByteArray(source, size), width, m_settings.LeftAlign, text);
        converted = text;
        source = converted.constData();
        size = converted.size();
        position = 1;
    }
    // With no width, Anywhere looks through the whole of the bytes, while a prefix compare takes
    // just the text's length.
    if (width <= 0)
        width = int(m_settings.Anywhere ? size : m_text.size());
    // the field: `width` bytes from `position`, as far as the record goes
    const qsizetype from = std::min<qsizetype>(position - 1, size);
    const char* field = source + from;
    int fieldSize = int(std::min<qsizetype>(width, size - from));
    // The hook is skipped here because it already received LeftAlign.
    if (m_settings.LeftAlign && !SearchTextHook) {
        m_field.resize(fieldSize);
        std::memcpy(m_field.data(), field, size_t(fieldSize));
        AlignLeft(m_field);
        field = m_field.constData();
    }
    if (m_settings.Anywhere)
        return FindHit(field, fieldSize);
    if (fieldSize < m_text.size() || !SameNoCase(field, m_text))
        return false;
    // A prefix hit always lies at offset 0.
    m_settings.HitOffset = 0;
    return true;
}

// last is the last offset where the text still fits: a field of 20 and a text of 3 give 17.
// Continuing forwards from a hit at 5 scans 6..17. Continuing backwards from offset 0 scans
// nothing, so that cell has no further hit.
bool TRecordSearch::FindHit(const char* field, int size)
{
    const int last = int(size - m_text.size());
    if (last < 0)
        return false;
    const bool continues = m_startCell && m_settings.Continue;
    const int offset = m_settings.HitOffset;
    int hit = -1;
    if (m_settings.Forward) {
        for (int i = continues ? offset + 1 : 0; i <= last && hit < 0; ++i)
            if (SameNoCase(field + i, m_text))
                hit = i;
    } else {
        for (int i = continues ? std::min(last, offset - 1) : last; i >= 0 && hit < 0; --i)
            if (SameNoCase(field + i, m_text))
                hit = i;
    }
    if (hit < 0)
        return false;
    m_settings.HitOffset = quint16(hit);
    return true;
}

// The panel appears at the 50th tested position, counted across both passes. Esc is checked every
// total/50 positions, about 50 times over a full scan: with a total of 5000, every 100. A total of
// 50 or less is never interrupted.
bool TRecordSearch::Tick()
{
    if (m_counted == 50 && m_total > SearchPanelThreshold && m_panel == 0) {
        ShowInfoPanel(m_panel, QStringLiteral("Vyhledávám řetězec \"") + FromCp1250(m_original) + QLatin1Char('"'),
                      QStringLiteral("Přerušení - stisk <ESC>"));
        InstallKeyHook(); // an Esc on the panel is seen by the key hook
        SetKeyHookMode(0);
    }
    if (m_total <= 50 || m_counted % (m_total / 50) != 0)
        return false;
    ProcessMessages();
    return EscapePressed();
}

bool TRecordSearch::EscapePressed() const
{
    const platform::TKeyHookState& hook = platform::KeyHook();
    return (m_state && m_state->LastKey == kKeyEscape) || (hook.installed && hook.lastKey == kKeyEscape);
}

} // namespace

// The temporary object is destroyed after Run, and its destructor closes any wait panel.
qint32 SearchText(qint32 start, const QByteArray& text)
{
    return TRecordSearch(text).Run(start);
}

void Sorarr(char* records, quint16 recordLength, quint32 count)
{
    // Fewer than two records are already sorted. A record longer than kMaxSortEntry stops the
    // program with a fatal box before anything is sorted.
    if (count < 2)
        return;
    if (recordLength > kMaxSortEntry)
        FatalErrorBox(QStringLiteral("Sorarr -- délka věty je ") + QString::number(recordLength) + QLatin1Char('.'),
                      QStringLiteral("Smí být maximálně ") + QString::number(kMaxSortEntry) + QLatin1Char('!'));
    Sorqkey(records, recordLength, count, false, CollateKeys);
}

} // namespace base
