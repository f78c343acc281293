// Code pages of the system: the byte conversions of record and printer text
// between Kamenický, Latin 2 (852) and Windows-1250, the character tables of
// those pages and of ISO-8859-2, and the national collation.
#pragma once

#include "platform/RFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>


namespace base {

// ---- Byte conversions -----------------------------------------------------

// 0 none; 1 Kamenický and 2 Latin 2 without diacritics; 3 Kamenický to
// Latin 2, 4 back; 5 Kamenický to 1250, 7 back; 6 Latin 2 to 1250, 8 back;
// 9 1250 without diacritics. Bytes below 128 never change.
using TCodePageConversion = quint8;

// Replaces every byte of 128 or more through the table of the conversion;
// true when the buffer held such a byte. Conversion 0 (and any unknown one)
// changes nothing and gives false. The first conversion reads "racnv.fnt"
// (current folder, else the program folder) over the built-in rows; one in
// use is told once in a run and the built-in rows serve.
bool ConvertCodePage(char* bytes, qint64 length, TCodePageConversion conversion);
// The conversion that undoes the given one; 0 when there is none.
TCodePageConversion InverseConversion(TCodePageConversion conversion);
// The text (1250 bytes) converted back into the code page of the data files;
// unchanged when DataCodePage has no inverse.
QByteArray ToDataCodePage(const QByteArray& text);
// Back to the built-in rows; "racnv.fnt" is read again at the next conversion.
void ResetConversionTable();

// ---- Characters -----------------------------------------------------------

enum class TCodePage : quint8 { Windows1250, Latin2, Kamenicky, Iso88592 };

// The character a byte stands for; 0 for the five bytes 1250 leaves undefined.
char16_t CodePageChar(TCodePage page, quint8 byte);
// Undefined bytes become the control character of the same number, so that
// any bytes come back unchanged from the round trip.
QString FromCodePage(const QByteArray& bytes, TCodePage page);
// A character the page cannot hold becomes "?" and sets *ok false.
QByteArray ToCodePage(const QString& text, TCodePage page, bool* ok = nullptr);
// Position of the first character the page cannot hold; -1 when all fit.
qsizetype FirstUnencodable(const QString& text, TCodePage page);

QString FromCp1250(const QByteArray& bytes);
QByteArray ToCp1250(const QString& text, bool* ok = nullptr);
QString FromIso88592(const QByteArray& bytes);
QByteArray ToIso88592(const QString& text, bool* ok = nullptr);

// ---- Small table files ----------------------------------------------------

// Reads up to count whole records of the file (as named, else in the program
// folder) into the buffer, which grows to count records when shorter. A
// missing file leaves the buffer as it is. Returns the records read; other
// errors raise EInOutError.
int ReadAllRecords(const QString& fileName, QByteArray& buffer, int count, int recordLength);
// The file's count of whole records, 0 when it is missing; reads the record
// of that index (from 0) into the buffer when there is one.
qint32 ReadOneRecord(const QString& fileName, QByteArray& buffer, qint32 index, int recordLength);

// The built-in tables as an installation ships them: "racnv.fnt" (the nine
// conversion rows of 128 bytes) and "racmp.fnt" (three records of 257 bytes,
// each the collation; the program reads the third).
QByteArray BuiltInConversionFile();
QByteArray BuiltInCollationFile();

// ---- Collation ------------------------------------------------------------

// Weight of the letter pair C H, between H (92) and I (97).
constexpr quint8 CollationWeightCH = 93;

// Reads the third 257-byte record of "racmp.fnt" over the built-in table
// when forced or not read yet. One in use is told once in a run, and the
// order read before (at first the built-in one) stays.
void LoadCollation(bool force);
quint8 CollationWeight(quint8 byte);
// National order of two 1250 byte strings of the given length; with
// descending the strings are exchanged. Equal strings give false.
bool CollatedLess(const char* a, const char* b, int length, bool descending);

} // namespace base
