// Fixed-width fields of the record buffers: code page 1250 bytes padded with
// blanks. The in-place routines take the field and its width.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace base {

// Empty or only blanks.
bool IsBlank(QStringView text);
bool IsBlank(QByteArrayView field);

// Empty, blank, or a number equal to 0; a text holding "E" never counts as 0.
bool IsZeroOrBlank(QStringView text);
bool IsZeroOrBlank(QByteArrayView field);

// Equal over count bytes; a count of 0 gives true.
bool SameBytes(const void* a, const void* b, quint16 count);

// Leading blanks become "0" unless the field is all blank.
void ZeroFillLeft(char* field, int width);
// The text moves to the left edge, blanks after it.
void AlignLeft(char* field, int width);
// The text moves to the right edge, blanks before it.
void AlignRight(char* field, int width);
void BlankFill(char* field, int width);

inline void ZeroFillLeft(QByteArray& field) { ZeroFillLeft(field.data(), int(field.size())); }
inline void AlignLeft(QByteArray& field) { AlignLeft(field.data(), int(field.size())); }
inline void AlignRight(QByteArray& field) { AlignRight(field.data(), int(field.size())); }
inline void BlankFill(QByteArray& field) { BlankFill(field.data(), int(field.size())); }

void TrimLeadingBlanks(QString& text);

// 1-based position of an address inside a buffer.
quint16 BufferPosition(const void* start, const void* address);

// The type codes of FormatFieldValue: what the value pointer points to.
enum TFieldValueType : int {
    FvByte = 1,     // quint8
    FvInt32 = 2,    // qint32
    FvWord = 3,     // quint16
    FvLongInt = 4,  // qint32
    FvSingle = 5,   // float
    FvDouble = 6,   // double
    FvReal = 7,     // double
    FvExtended = 8, // long double
};

// Writes the value right-aligned into the field's width, reals with the given
// decimals; a value wider than the field fills it with "*". Another type code
// leaves the field unchanged.
void FormatFieldValue(char* field, const void* value, int width, int decimals, int typeCode);

} // namespace base
