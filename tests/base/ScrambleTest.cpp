/*
 * Checks the scrambling routines and checksums against fixed results. String scrambling must
 * round-trip and avoid certain bytes. Keyed record scrambling must undo itself and leave the
 * random generator's sequence alone. Scrambling by file position must give the same bytes whole,
 * in pieces or record by record, and the CRC and digest text forms must match known values.
 * Helpers build a buffer with each byte value at each position modulo 9, a scrambled run of zero
 * bytes from a file position, and a run of generator draws.
 */
#include "base/RaRandom.h"
#include "base/RaScramble.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace base;

// Every byte value at every position modulo 9.
QByteArray AllBytesAtAllPositions()
{
    // 256 and 9 share no factor, so the 2304 indices pair every byte value i % 256 with every
    // residue i % 9 exactly once.
    QByteArray text(256 * 9, '\0');
    for (int i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i % 256);
    return text;
}

QByteArray FileStream(qint64 position, qint64 length)
{
    QByteArray stream(length, '\0');
    // Positions are 1-based: FileStream(1, n) covers the first n bytes of a file, which the 64 KiB
    // test relies on.
    ScrambleFileBytes(stream.data(), position, length);
    return stream;
}

std::vector<int> Draws(int count)
{
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(RandomInt(1000));
    return draws;
}

TEST(ScrambleTest, StringRoundTripsEveryByteAtEveryPosition)
{
    const QByteArray text = AllBytesAtAllPositions();
    const QByteArray scrambled = ScrambleString(text);
    ASSERT_EQ(scrambled.size(), text.size());
    for (int i = 0; i < text.size(); ++i)
        ASSERT_NE(scrambled[i], text[i]) << "position " << i + 1;
    EXPECT_EQ(UnscrambleString(scrambled), text);
    // Unscrambling and then scrambling also gives back the input, so the two are inverses in both
    // orders.
    EXPECT_EQ(ScrambleString(UnscrambleString(text)), text);
}

TEST(ScrambleTest, ScrambledTextNeverHoldsRecordBreakingBytes)
{
    QByteArray text;
    // Bytes 32 to 255 each appear at every position modulo 9 (224 and 9 share no factor, 2016
    // bytes); none may come out as 0, LF (10), CR (13) or 26.
    for (int i = 0; i < 224 * 9; ++i)
        text += static_cast<char>(32 + i % 224);
    for (const char c : ScrambleString(text)) {
        const auto b = static_cast<quint8>(c);
        ASSERT_TRUE(b != 0 && b != 10 && b != 13 && b != 26) << int(b);
    }
}

// The stored forms are fixed: the configuration record and the user file
// written by one program must read back in every other.
TEST(ScrambleTest, StoredFormsStayFixed)
{
    // The literal outputs pin the stored forms, so any change to how bytes are scrambled breaks
    // data written earlier.
    EXPECT_EQ(ScrambleString(QByteArray(10, ' ')).toHex(), QByteArray("1f1c1e1b1d1f1b1e1d1f"));
    QByteArray record("MIVO user 0001");
    ScrambleRecordKeyed(record.data(), record.size(), 2);
    EXPECT_EQ(record.toHex(), QByteArray("152c0b71a124c0af1aa8608bb9bc"));
    EXPECT_EQ(FileStream(1, 8).toHex(), QByteArray("274b6f930d32577c"));
}

TEST(ScrambleTest, RecordScrambledTwiceIsRestoredAndRandomSequenceContinues)
{
    SetRandSeed(12345);
    // The reference sequence: four draws with no scrambling between them.
    const std::vector<int> expected = Draws(4);

    SetRandSeed(12345);
    std::vector<int> seen = Draws(2);
    const QByteArray original = AllBytesAtAllPositions().left(93);
    QByteArray record = original;
    ScrambleRecordKeyed(record.data(), record.size(), 7);
    EXPECT_NE(record, original);
    QByteArray other = original;
    ScrambleRecordKeyed(other.data(), other.size(), 8);
    EXPECT_NE(other, record) << "the record number keys the stream";
    // The same record number applied again restores the record, so keyed scrambling undoes itself.
    ScrambleRecordKeyed(record.data(), record.size(), 7);
    EXPECT_EQ(record, original);
    for (const int draw : Draws(2))
        seen.push_back(draw);
    // Draws 3 and 4 carry on as if nothing ran between them, so keyed scrambling neither advances
    // nor reseeds the generator.
    EXPECT_EQ(seen, expected);
}

TEST(ScrambleTest, RandomIntStaysBelowItsBound)
{
    SetRandSeed(1);
    for (int i = 0; i < 1000; ++i) {
        const int draw = RandomInt(7);
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, 7);
    }
    // A zero bound gives 0 rather than failing.
    EXPECT_EQ(RandomInt(0), 0);
}

TEST(ScrambleTest, BlockOfRecordsEqualsRecordsOneByOne)
{
    const int length = 383;
    QByteArray block = AllBytesAtAllPositions().left(2 * length);
    QByteArray second = block.left(length);
    QByteArray third = block.mid(length);
    // Record n of fixed length starts at file position (n-1)*length+1: with length 383, records 2
    // and 3 start at 384 and 767, as the two single calls use.
    ApplyRecordScrambling(true, false, block.data(), 2, 2, length);
    ScrambleFileBytes(second.data(), length + 1, length);
    ScrambleFileBytes(third.data(), 2 * length + 1, length);
    EXPECT_EQ(block, second + third);
    ApplyRecordScrambling(true, false, block.data(), 2, 2, length);
    EXPECT_EQ(block, AllBytesAtAllPositions().left(2 * length));
}

TEST(ScrambleTest, OnlyScrambledPlainFilesAreTouched)
{
    const QByteArray original("record\r\n");
    QByteArray buffer = original;
    // With the first flag false, or with both flags true, the buffer must stay unchanged.
    ApplyRecordScrambling(false, false, buffer.data(), 1, 1, buffer.size());
    EXPECT_EQ(buffer, original);
    ApplyRecordScrambling(true, true, buffer.data(), 1, 1, buffer.size());
    EXPECT_EQ(buffer, original);
}

TEST(ScrambleTest, BlocksLongerThan64KiBAreScrambledWhole)
{
    const QByteArray whole = FileStream(1, 70000);
    // 65535 bytes from position 1 end at position 65535, so the tail starts at 65536; the single
    // long call must equal the two pieces joined.
    EXPECT_EQ(whole, FileStream(1, 65535) + FileStream(65536, 70000 - 65535));
}

// Record-length detection finds CR LF pairs; a scrambled file must never keep
// one, so the stream never holds two zero bytes in a row.
TEST(ScrambleTest, FileStreamNeverLeavesACrLfPairAsItWas)
{
    const QByteArray stream = FileStream(1, 1 << 20);
    for (int i = 1; i < stream.size(); ++i)
        ASSERT_FALSE(stream[i - 1] == 0 && stream[i] == 0) << "positions " << i << " and " << i + 1;
}

TEST(ScrambleTest, Crc64CheckValues)
{
    EXPECT_EQ(Crc64("123456789"), 0x62EC59E3F1A4F00Aull);
    // The hex form lists the value's bytes lowest first: 0x62EC59E3F1A4F00A gives 0a f0 a4 f1 e3
    // 59 ec 62, and base64 of those 8 bytes is 12 characters with one pad.
    EXPECT_EQ(Crc64Text("123456789", false), QStringLiteral("0af0a4f1e359ec62"));
    EXPECT_EQ(Crc64Text("123456789", true), QStringLiteral("CvCk8eNZ7GI="));
    // An empty input gives sixteen zero digits, not an empty string.
    EXPECT_EQ(Crc64Text(QByteArray(), false), QStringLiteral("0000000000000000"));
}

TEST(ScrambleTest, DigestToTextForms)
{
    struct TCase
    {
        QByteArray bytes;
        QString hex;
        QString base64;
    };
    // The rows cover empty input, one- and two-byte tails that need padding, and bytes whose
    // base64 uses '+' and '/'.
    const TCase cases[] = {
        {QByteArray(), QString(), QString()},
        {QByteArray("\x01\xab\xff", 3), QStringLiteral("01abff"), QStringLiteral("Aav/")},
        {QByteArray("Ma"), QStringLiteral("4d61"), QStringLiteral("TWE=")},
        {QByteArray("M"), QStringLiteral("4d"), QStringLiteral("TQ==")},
        {QByteArray("\xfb\xfb\xfb", 3), QStringLiteral("fbfbfb"), QStringLiteral("+/v7")},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DigestToText(c.bytes, false), c.hex);
        EXPECT_EQ(DigestToText(c.bytes, true), c.base64);
    }
    // 120 bytes make 40 groups of 4 characters, 160 in all, with no newline inserted.
    EXPECT_EQ(DigestToText(QByteArray(120, 'x'), true).size(), 160) << "no line breaks";
}

TEST(ScrambleTest, Crc32Register)
{
    quint32 crc = 0;
    UpdateCrc32("\x01", 1, crc);
    EXPECT_EQ(crc, 0x77073096u);

    const char* text = "123456789";
    // The caller supplies the start value and the final XOR; UpdateCrc32 only advances the
    // register it is given.
    crc = 0xFFFFFFFFu;
    UpdateCrc32(text, 9, crc);
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, 0xCBF43926u);

    quint32 inParts = 0xFFFFFFFFu;
    UpdateCrc32(text, 4, inParts);
    UpdateCrc32(text + 4, 5, inParts);
    // Feeding 4 bytes and then 5 gives the same register as all 9 at once, so a CRC can be built
    // in pieces.
    EXPECT_EQ(inParts, crc);
}

} // namespace
