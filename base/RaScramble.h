// The system's three scramblers and its digests. None of them is encryption:
// each is a fixed, keyless transformation that keeps texts and files from
// being read or edited with a text editor.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

namespace base {

// The system's fixed constants. Stored files (the company name of the
// configuration record, the user file, scrambled data files) depend on them,
// and every program of the system reads and writes with the same values:
// they must never change.
//
// Offsets of the text scrambler by position modulo 9. All are small and
// negative, so a text byte (blank and above) never becomes CR, LF, Ctrl-Z
// or NUL and a scrambled field never breaks its record.
inline constexpr std::array<int, 9> kStringOffsets = {-3, -1, -4, -2, -5, -3, -1, -5, -2};
// Record scrambler of the user file: the seed is the record number plus
// this constant; each byte is XORed with a draw below the bound.
inline constexpr quint32 kRecordSeedBase = 0x2F6B1D47u;
inline constexpr int kRecordDrawBound = 251;
// Data-file scrambler: position addend, divisor base and divisor modulus.
inline constexpr quint32 kFileAddend = 0x9E3779B9u;
inline constexpr quint32 kFileDivisorBase = 251u;
inline constexpr quint32 kFileDivisorModulus = 89u;

// Adds the offset of each 1-based position to the byte (modulo 256), and
// the inverse; the length stays as it is.
QByteArray ScrambleString(const QByteArray& text);
QByteArray UnscrambleString(const QByteArray& text);

// One record of the user file, keyed by its record number; its own inverse.
// The program's random sequence continues as if nothing had been drawn.
void ScrambleRecordKeyed(char* buffer, int length, qint32 recordNumber);

// XORs each byte with a value of its 1-based position in the file; its own
// inverse, so any stretch of a file can be done on its own.
void ScrambleFileBytes(char* buffer, qint64 position, qint64 length);

// Records just read from, or about to be written to, a record file: only a
// scrambled file in plain (not headered) mode is touched.
void ApplyRecordScrambling(bool scrambled, bool headered, char* buffer, qint64 firstRecord, qint64 count,
                           int recordLength);

// Lower-case hexadecimal, two digits per byte, or base64 with "=" fill.
QString DigestToText(const QByteArray& bytes, bool base64);

// CRC-64/WE (ECMA-182 polynomial, most significant bit first, all ones in
// and out); Crc64Text gives its eight bytes, least significant first.
quint64 Crc64(const QByteArray& bytes);
QString Crc64Text(const QByteArray& text, bool base64);

// Advances a reflected CRC-32 register (polynomial 0xEDB88320) over count
// bytes; the caller chooses the initial value and the final inversion.
void UpdateCrc32(const char* buffer, qint64 count, quint32& crc);

} // namespace base
