/*
 * Tests lookups in a keyed index built over fixed-length records. Findlkey takes a value,
 * optionally joined from two parts, where a trailing '*' asks for a prefix and a leading '*' asks
 * for the first entry. It returns a 1-based record number, or 0 when nothing matches, plus the
 * entry's segment and its position inside that segment. Underneath sit SearchSegment, a bisection
 * over one segment's packed entries, and the unsigned byte comparisons it uses. The multi-segment
 * tests set EngineBudget before LoadKey, because the budget decides whether segments stay in
 * memory or go to swap files.
 */
#include "KeyFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace base;
using namespace key_testing;

namespace {

// Records 1 to 4 with the keys AA, AB, AB, AC.
class KeySearchTest : public ::testing::Test
{
protected:
    // Records are 10 bytes with the trailing CRLF. Key part 1 starts at 1-based offset 1 and is 2
    // bytes long, with no part 2, so every searched value must be exactly 2 bytes.
    void Build(TDataFile& file, TKeyedFile& key, bool descending)
    {
        OpenFile(file, env.WriteFile("a.dat", Records({"AA", "AB", "AB", "AC"}, 10)), 10);
        Load_Key(file, key, 1, 2, 0, 0, descending);
    }

    // Each test object owns its environment, so the files and swap state of one test never reach
    // the next.
    TKeyEnvironment env;
};

} // namespace

TEST_F(KeySearchTest, ValuesPrefixesAndWrongLengths)
{
    // part1 and part2 are concatenated before the search. The joined length must equal the key
    // length: "A" alone and "AB"+"C" both miss even though one is a prefix.
    struct Row {
        const char* why;
        QByteArray part1;
        QByteArray part2;
        std::vector<quint32> records; // any of them; empty: not found
    } rows[] = {
        {"equal keys: either record", "AB", "", {2, 3}},
        {"parts are joined", "A", "C", {4}},
        {"prefix: any of the four", "A*", "", {1, 2, 3, 4}},
        {"prefix without a match", "B*", "", {}},
        {"leading wildcard: the first entry", "*Q", "", {1}},
        {"one byte short, though a prefix", "A", "", {}},
        {"one byte too long", "AB", "C", {}},
    };
    // The same rows run in both sort orders, so matching must not depend on direction. Only which
    // entry comes first changes.
    for (const bool descending : {false, true}) {
        TDataFile file;
        TKeyedFile key;
        Build(file, key, descending);
        for (const Row& r : rows) {
            // The outs are preset to sentinels so a miss can be told apart: record becomes 0 while
            // position and segment keep their old values.
            quint32 record = 99, position = 77, segment = 55;
            Findlkey(record, key, r.part1, position, segment, r.part2);
            if (r.records.empty()) {
                EXPECT_EQ(record, 0u) << r.why;
                EXPECT_EQ(position, 77u) << r.why << ": outs stay as they were";
                EXPECT_EQ(segment, 55u) << r.why;
                continue;
            }
            // A leading '*' yields the first entry of the key. Ascending that is AA (record 1);
            // descending it is AC (record 4).
            if (descending && r.part1.startsWith('*'))
                EXPECT_EQ(record, 4u) << r.why << " (descending: AC comes first)";
            else
                EXPECT_NE(std::find(r.records.begin(), r.records.end(), record), r.records.end())
                    << r.why << " descending " << descending << " got " << record;
            // Four short entries fit in one segment, so every hit reports segment 1. The position
            // must map back to the same record through KeyRecordNumber.
            EXPECT_EQ(segment, 1u) << r.why;
            EXPECT_EQ(KeyRecordNumber(key, position), record) << r.why;
        }
    }
}

// Positions are 1-based. Position 0 and position 5 (past the four entries) return 0 and leave the
// caller's buffer untouched.
TEST_F(KeySearchTest, PositionalAccess)
{
    TDataFile file;
    TKeyedFile key;
    Build(file, key, false);
    QByteArray buffer("##");
    EXPECT_EQ(ReadKeyAt(key, 0, buffer.data()), 0u);
    EXPECT_EQ(buffer, "##");
    EXPECT_EQ(ReadKeyAt(key, 4, buffer.data()), 4u);
    EXPECT_EQ(buffer, "AC");
    EXPECT_EQ(ReadKeyAt(key, 5, buffer.data()), 0u);
    EXPECT_EQ(buffer, "AC");
    EXPECT_EQ(KeyRecordNumber(key, 1), 1u);
    EXPECT_EQ(KeyRecordNumber(key, 5), 0u);
    // Ascending order is AA(1), AB(2), AB(3), AC(4), with equal keys kept in record order, so
    // record 3 sits at position 3. Record 9 does not exist and record 0 is invalid, so both give
    // 0.
    EXPECT_EQ(KeyPositionOf(key, 3), 3u);
    EXPECT_EQ(KeyPositionOf(key, 9), 0u);
    EXPECT_EQ(KeyPositionOf(key, 0), 0u);
    QByteArray record(10, '\0');
    // The whole 10-byte record is copied, padding and CRLF included, not just the key bytes.
    EXPECT_EQ(ReadRecordAtKeyPos(key, 2, record.data()), 2u);
    EXPECT_EQ(record, QByteArray("AB      \r\n"));
}

// Each entry is a 2-byte value followed by a 2-byte big-endian record number, so the last argument
// is that width and each entry takes 4 bytes. SearchSegment returns the 1-based index in the
// segment, or 0.
TEST(KeySearchSegmentTest, Bisection)
{
    const QByteArray entries("AA\x00\x01"
                             "AB\x00\x02"
                             "AB\x00\x03"
                             "AC\x00\x04",
                             16);
    EXPECT_EQ(SearchSegment(entries.constData(), "AA", 0, false, 2), 0u) << "no entries";
    EXPECT_EQ(SearchSegment(entries.constData(), "*A", 0, false, 2), 0u) << "no entries, even for the wildcard";
    EXPECT_EQ(SearchSegment(entries.constData(), "*A", 4, false, 2), 1u);
    EXPECT_EQ(SearchSegment(entries.constData(), "AA", 1, false, 2), 1u);
    // With a count of 1 only AA is searched, so AC, which is the fourth entry, is not seen.
    EXPECT_EQ(SearchSegment(entries.constData(), "AC", 1, false, 2), 0u);
    EXPECT_EQ(SearchSegment(entries.constData(), "AA", 4, false, 2), 1u) << "the first entry";
    EXPECT_EQ(SearchSegment(entries.constData(), "AC", 4, false, 2), 4u) << "the last entry";
    // AD lies past the last entry and A0 lies before the first, because '0' sorts below 'A'. Both
    // miss.
    EXPECT_EQ(SearchSegment(entries.constData(), "AD", 4, false, 2), 0u);
    EXPECT_EQ(SearchSegment(entries.constData(), "A0", 4, false, 2), 0u);
    // The last argument reverses the order for descending keys. Equal values are never "less" in
    // either direction, so the comparison stays strict.
    EXPECT_TRUE(KeyBytesLess("\x7F", "\x80", 1, false)) << "bytes compare unsigned";
    EXPECT_TRUE(KeyBytesLess("\x80", "\x7F", 1, true));
    EXPECT_FALSE(KeyBytesLess("AB", "AB", 2, false));
    EXPECT_FALSE(KeyBytesLess("AB", "AB", 2, true));
}

TEST(KeySearchSegmentTest, ByteComparisonAgreesWithMemcmpAtEveryLengthAndPlace)
{
    // a single differing byte at each place, both ways, high bytes included:
    // the word-by-word comparison and its overlapping last word must give
    // memcmp's sign
    const auto sign = [](int r) { return (r > 0) - (r < 0); };
    // The lengths sit on both sides of 8 and 16 bytes, so the last, overlapping word both
    // coincides with and overlaps the preceding ones.
    for (const int length : {1, 7, 8, 9, 15, 16, 17, 20, 23, 82}) {
        for (int at = 0; at < length; ++at) {
            // The pairs 0x7F/0x80 and 0xFF/0x00 would compare the other way if bytes were read as
            // signed char.
            for (const auto& [x, y] : {std::pair<char, char>{'A', 'B'}, {'\x7F', '\x80'}, {'\xFF', '\x00'}}) {
                std::string a(size_t(length), 'M'), b = a;
                a[size_t(at)] = x;
                b[size_t(at)] = y;
                EXPECT_EQ(sign(CompareKeyBytes(a.data(), b.data(), length)), sign(std::memcmp(a.data(), b.data(), size_t(length))))
                    << length << " " << at;
                EXPECT_EQ(sign(CompareKeyBytes(b.data(), a.data(), length)), sign(std::memcmp(b.data(), a.data(), size_t(length))))
                    << length << " " << at;
            }
        }
        // equal over the length, different after it: the bytes after it are not looked at
        const std::string a = std::string(size_t(length), '\xC8') + std::string(8, 'A');
        // The 0xC8 fill makes the compared bytes high ones. Only the 8 bytes past the length
        // differ.
        const std::string b = std::string(size_t(length), '\xC8') + std::string(8, 'B');
        EXPECT_EQ(CompareKeyBytes(a.data(), b.data(), length), 0) << length;
    }
}

TEST(KeySearchSegmentTest, EveryValueIsFoundAndNoOtherAgainstALinearScan)
{
    // sorted entries with runs of equal values, both directions, value
    // lengths on both sides of a machine word; present values, absent ones
    // between, before and after all entries, and prefixes with the wildcard
    std::mt19937 random(7);
    // Lengths 7, 8 and 9 straddle one machine word. Counts go from a single entry up to 1000.
    for (const int length : {2, 7, 8, 9, 20, 23}) {
        for (const bool descending : {false, true}) {
            for (const quint32 count : {1u, 2u, 3u, 64u, 1000u}) {
                std::vector<std::string> values;
                for (quint32 i = 0; i < count; ++i) {
                    std::string v(size_t(length), 'A');
                    for (int k = 0; k < length; ++k)
                        v[size_t(k)] = "ACE\xC8"[random() % 4];
                    values.push_back(v);
                    // Roughly one value in four is repeated to make a run, but only while there is
                    // room below count.
                    if (random() % 4 == 0 && values.size() < count)
                        values.push_back(v); // a run of equal values
                }
                // A repeat can fill values to count before the loop ends, after which the next
                // push overshoots by one. This trims the vector back to count.
                values.resize(count);
                // memcmp orders bytes as unsigned, matching the key's order. The comparison is
                // reversed for descending keys.
                std::sort(values.begin(), values.end(), [&](const std::string& a, const std::string& b) {
                    const int r = std::memcmp(a.data(), b.data(), a.size());
                    return descending ? r > 0 : r < 0;
                });
                QByteArray entries;
                for (quint32 i = 0; i < count; ++i)
                    entries += QByteArray::fromStdString(values[i]) + QByteArray(1, char(i % 250 + 1));
                // compared is how many leading bytes must agree: the full length for exact values,
                // and length/2 for prefixes.
                const auto check = [&](const std::string& wanted, int compared) {
                    const QByteArray value = QByteArray::fromStdString(wanted);
                    const quint32 p = SearchSegment(entries.constData(), value, count, descending, 1);
                    bool present = false;
                    for (const std::string& v : values)
                        present = present || std::memcmp(v.data(), wanted.data(), size_t(compared)) == 0;
                    if (!present) {
                        EXPECT_EQ(p, 0u) << length << " " << descending << " " << count << " " << wanted;
                        return;
                    }
                    ASSERT_GE(p, 1u) << length << " " << descending << " " << count << " " << wanted;
                    ASSERT_LE(p, count);
                    // The returned 1-based position must point at an entry that really matches,
                    // not just at a nearby one.
                    EXPECT_EQ(std::memcmp(values[p - 1].data(), wanted.data(), size_t(compared)), 0) << wanted;
                };
                for (const std::string& v : values) {
                    check(v, length);
                    // 0x01 sorts below the alphabet, B and D fall between its letters, and 0xFF
                    // sorts above 0xC8. None of these can appear in a stored value, so each check
                    // expects 0.
                    for (const char edge : {'\x01', 'B', 'D', '\xFF'}) {
                        std::string other = v;
                        other[size_t(length - 1)] = edge;
                        check(other, length);
                    }
                    if (length > 2) {
                        // For length 7 this keeps 3 bytes and fills the remaining 4 with '*', so
                        // only the first 3 bytes are compared.
                        std::string prefix = v.substr(0, size_t(length / 2)) + std::string(size_t(length - length / 2), '*');
                        check(prefix, length / 2);
                    }
                }
                // These values lie below every entry and above every entry respectively.
                check(std::string(size_t(length), '\x01'), length);
                check(std::string(size_t(length), '\xFF'), length);
            }
        }
    }
}

// Keys K000000, K000001, ... in record order, built over several segments.
TEST(KeySearchSegmentsTest, MatchesInLaterSegmentsAreFoundAndTheFirstSegmentWins)
{
    struct Row {
        const char* why;
        qint32 budget;
        bool swapped;
    } rows[] = {
        {"segments in memory", kEngineBudgetStart, false},
        {"segments swapped", 100000, true},
    };
    for (const Row& r : rows) {
        TKeyEnvironment env;
        std::vector<QByteArray> keys;
        // Keys are 'K' plus six zero-padded digits, 7 bytes in all. Key i belongs to record i+1.
        for (int i = 0; i < 20000; ++i)
            keys.push_back("K" + QByteArray::number(i).rightJustified(6, '0'));
        TDataFile f;
        OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
        // The budget must be set before LoadKey, which is what decides whether segment 2 is kept
        // in memory or swapped.
        EngineBudget = r.budget;
        TKeyedFile key;
        LoadKey(f, key, 1, 7, 0, 0);
        ASSERT_GE(key.SegCount, 3) << r.why;
        EXPECT_EQ(key.IsSwapped(2), r.swapped) << r.why;
        // Keys ascend with record number, so segment 2 begins with key K<first>, which belongs to
        // record first+1.
        const quint32 first = key.SegEntries[1];
        quint32 record = 0, position = 0, segment = 0;

        // Positions count within the segment, so the last key sits at position
        // SegEntries[SegCount] of the last segment.
        Findlkey(record, key, "K019999", position, segment);
        EXPECT_EQ(record, 20000u) << r.why << ": the only match lies in the last segment";
        EXPECT_EQ(segment, key.SegCount) << r.why;
        EXPECT_EQ(position, key.SegEntries[key.SegCount]) << r.why;

        Findlkey(record, key, "K" + QByteArray::number(first).rightJustified(6, '0'), position, segment);
        EXPECT_EQ(record, first + 1) << r.why << ": the first entry of segment 2";
        EXPECT_EQ(segment, 2u) << r.why;
        EXPECT_EQ(position, 1u) << r.why;

        // the prefix of the last entry of segment 1 goes on in segment 2
        const QByteArray lastOfFirst = QByteArray::number(first - 1).rightJustified(6, '0');
        // 'K' plus five digits plus '*' is 7 bytes. Its matches may run on into segment 2, but the
        // earlier segment is searched first and wins.
        Findlkey(record, key, "K" + lastOfFirst.left(5) + "*", position, segment);
        EXPECT_EQ(segment, 1u) << r.why << ": segment 1 holds a match, so it wins";
        EXPECT_TRUE(keys[record - 1].startsWith("K" + lastOfFirst.left(5))) << r.why;

        Findlkey(record, key, "K020000", position, segment);
        EXPECT_EQ(record, 0u) << r.why;
        // Every 97th key is checked to sample the whole range at a lower cost.
        for (int i = 0; i < 20000; i += 97) {
            Findlkey(record, key, keys[size_t(i)], position, segment);
            EXPECT_EQ(record, quint32(i + 1)) << r.why;
        }
    }
}

TEST(KeySearchSegmentsTest, SixteenBitSearchRefusesNumbersItCannotHold)
{
    TKeyEnvironment env;
    // Records are 4 bytes: a 1-byte key, padding and CRLF. "A" is record 4 and "C" is record
    // 70,000.
    std::vector<QByteArray> keys(70000, "B");
    keys[3] = "A";
    keys[69999] = "C";
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records(keys, 4)), 4);
    TKeyedFile key;
    LoadKey(f, key, 1, 1, 0, 0);
    quint16 record = 9, position = 9, segment = 9;
    // FindKey16 reports through 16-bit outs and returns 0 for a record number above 65,535 rather
    // than cutting it.
    FindKey16(record, key, "A", position, segment);
    EXPECT_EQ(record, 4u);
    EXPECT_EQ(position, 1u);
    FindKey16(record, key, "C", position, segment);
    EXPECT_EQ(record, 0u) << "record 70,000 cut to 16 bits would be record 4,464";
}

// A swapped segment that is not in the shared buffer is searched by reading
// the one block of its swap file that can hold the value.
TEST(KeySearchSegmentsTest, SwappedSegmentsAreSearchedBlockByBlock)
{
    TKeyEnvironment env;
    // The key helpers below build odd numbers as values that fall between stored keys.
    std::vector<QByteArray> keys; // even numbers only, so odd ones are missing
    for (int i = 0; i < 20000; ++i)
        keys.push_back("K" + QByteArray::number(2 * i).rightJustified(6, '0'));
    TDataFile f;
    OpenFile(f, env.WriteFile("a.dat", Records(keys, 20)), 20);
    EngineBudget = 100000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    ASSERT_TRUE(key.IsSwapped(2));
    // per is the number of entries one swap block holds for this entry length.
    const quint32 per = SwapBlockEntries(key.EntryLength());
    const quint32 before = key.SegEntries[1]; // entries of segment 1
    // Segment 2 needs more than two blocks so the rows can hit both block edges.
    ASSERT_GT(key.SegEntries[2], 2 * per);
    // Maps a 1-based position in segment 2 to its key. The record is before+position, which sits
    // at vector index before+position-1.
    const auto keyAt = [&](quint32 positionInSegment2) { return keys[before + positionInSegment2 - 1]; };
    const auto number = [](const QByteArray& k) { return k.mid(1).toInt(); };
    const auto odd = [&](int n) { return "K" + QByteArray::number(n).rightJustified(6, '0'); };

    struct Row {
        const char* why;
        QByteArray value;
        quint32 position; // in segment 2; 0: not found
    } rows[] = {
        {"first entry of the segment", keyAt(1), 1},
        {"last entry of the first block", keyAt(per), per},
        {"first entry of the second block", keyAt(per + 1), per + 1},
        {"inside the second block", keyAt(per + 7), per + 7},
        {"last entry of the segment", keyAt(key.SegEntries[2]), key.SegEntries[2]},
        {"between two blocks", odd(number(keyAt(per)) + 1), 0},
        {"inside a block", odd(number(keyAt(3)) + 1), 0},
        {"past the end of the key", "K999999", 0},
    };
    for (const Row& r : rows) {
        // Cleared so the check at the end of the loop shows whether the search loaded the whole
        // segment.
        CachedSwapName.clear();
        quint32 record = 0, position = 0, segment = 0;
        Findlkey(record, key, r.value, position, segment);
        if (r.position == 0) {
            EXPECT_EQ(record, 0u) << r.why;
        } else {
            EXPECT_EQ(record, before + r.position) << r.why;
            EXPECT_EQ(segment, 2u) << r.why;
            EXPECT_EQ(position, r.position) << r.why;
        }
        EXPECT_TRUE(CachedSwapName.isEmpty()) << r.why << ": the segment was not loaded whole";
    }

    // a prefix whose matches run from one block into the next
    const QByteArray prefix = keyAt(per).left(6);
    CachedSwapName.clear();
    quint32 record = 0, position = 0, segment = 0;
    Findlkey(record, key, prefix + "*", position, segment);
    ASSERT_NE(record, 0u);
    EXPECT_TRUE(keys[record - 1].startsWith(prefix));

    // with the segment in the shared buffer the answers are the same
    SegmentMemory(key, 2);
    EXPECT_TRUE(SwapSegmentInBuffer(key, 2));
    for (int s = 1; s <= key.SegCount; ++s) {
        if (s != 2 && key.IsSwapped(s)) {
            EXPECT_FALSE(SwapSegmentInBuffer(key, s)) << "segment " << s;
        }
    }
    Findlkey(record, key, keyAt(per + 1), position, segment);
    EXPECT_EQ(record, before + per + 1);
    EXPECT_EQ(position, per + 1);
}
