/*
 * Reversible byte scrambling for strings, whole files and records, plus CRC-64 and CRC-32
 * checksums. Strings are shifted byte by byte by a table entry that repeats every nine positions.
 * File bytes are XORed with a value computed from their absolute position alone, so any slice can
 * be processed on its own. Records are XORed with draws from a random generator seeded by the
 * record number. The checksum tables are built once, on first use.
 */
#include "base/RaScramble.h"

#include "base/RaRandom.h"

namespace base {

namespace {

// Byte i moves by table entry (i + 1) % 9, wrapping mod 256: index 0 uses entry 1 and index 8 uses
// entry 0. Direction -1 undoes +1.
QByteArray ShiftByPosition(const QByteArray& text, int direction)
{
    QByteArray result(text);
    for (qsizetype i = 0; i < result.size(); ++i) {
        const int offset = kStringOffsets[static_cast<size_t>((i + 1) % 9)];
        result[i] = static_cast<char>(static_cast<quint8>(result[i]) + direction * offset);
    }
    return result;
}

// The position is taken mod 2^32 and folded to 16 bits by adding its halves: a sum of 0x00012345
// gives 0x2346.
quint8 FileStreamByte(qint64 position)
{
    const quint32 sum = static_cast<quint32>(position) + kFileAddend;
    const quint32 v = ((sum & 0xFFFFu) + (sum >> 16)) & 0xFFFFu;
    const quint32 divisor = kFileDivisorBase - v % kFileDivisorModulus;
    return static_cast<quint8>(v % divisor);
}

constexpr quint64 kCrc64Polynomial = 0x42F0E1EBA9EA3693ull;

// MSB-first table: each byte starts in the top bits and is shifted left through the polynomial
// eight times.
std::array<quint64, 256> MakeCrc64Table()
{
    std::array<quint64, 256> table{};
    for (quint64 i = 0; i < 256; ++i) {
        quint64 c = i << 56;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & (1ull << 63)) ? (c << 1) ^ kCrc64Polynomial : c << 1;
        table[i] = c;
    }
    return table;
}

// LSB-first (reflected) table, shifting right.
std::array<quint32, 256> MakeCrc32Table()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

QByteArray ScrambleString(const QByteArray& text)
{
    return ShiftByPosition(text, 1);
}

QByteArray UnscrambleString(const QByteArray& text)
{
    return ShiftByPosition(text, -1);
}

void ScrambleRecordKeyed(char* buffer, int length, qint32 recordNumber)
{
    // Every byte is XORed with a draw, so a second call with the same record number and the same
    // draws restores the buffer.
    TRandSeedGuard keep;
    SetRandSeed(static_cast<quint32>(recordNumber) + kRecordSeedBase);
    for (int i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(static_cast<quint8>(buffer[i]) ^ RandomInt(kRecordDrawBound));
}

void ScrambleFileBytes(char* buffer, qint64 position, qint64 length)
{
    for (qint64 i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(static_cast<quint8>(buffer[i]) ^ FileStreamByte(position + i));
}

void ApplyRecordScrambling(bool scrambled, bool headered, char* buffer, qint64 firstRecord, qint64 count,
                           int recordLength)
{
    if (!scrambled || headered)
        return;
    // Converts a 1-based record to a 1-based byte position: record 3 of length 100 starts at byte
    // 201 and covers count * 100 bytes. Headered files are left alone.
    ScrambleFileBytes(buffer, (firstRecord - 1) * recordLength + 1, count * recordLength);
}

QString DigestToText(const QByteArray& bytes, bool base64)
{
    return QString::fromLatin1(base64 ? bytes.toBase64() : bytes.toHex());
}

quint64 Crc64(const QByteArray& bytes)
{
    static const std::array<quint64, 256> table = MakeCrc64Table();
    // The register starts as all ones and is inverted at the end.
    quint64 crc = ~0ull;
    for (const char b : bytes)
        crc = table[((crc >> 56) ^ static_cast<quint8>(b)) & 0xFFu] ^ (crc << 8);
    return ~crc;
}

QString Crc64Text(const QByteArray& text, bool base64)
{
    const quint64 crc = Crc64(text);
    QByteArray bytes(8, '\0');
    // Low byte first, then written as hex or base64.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
    return DigestToText(bytes, base64);
}

// No inversion is done here: crc is the caller's running value, so a buffer can be fed in several
// calls.
void UpdateCrc32(const char* buffer, qint64 count, quint32& crc)
{
    static const std::array<quint32, 256> table = MakeCrc32Table();
    for (qint64 i = 0; i < count; ++i)
        crc = table[(crc ^ static_cast<quint8>(buffer[i])) & 0xFFu] ^ (crc >> 8);
}

} // namespace base
