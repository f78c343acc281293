// The guard of the notice files and of the translation file "MVQuelo.lng":
// the length and CRC of the file's text, without the guard lines
// themselves, kept in the file as "FileSize" and "FileCRC".
#pragma once

#include "platform/RSharedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace base {
class TRMemIniFile;
}

namespace notice {

// Values of a notice file too long to hold as text (the hexadecimal digits
// of a photo): the INI document holds a stand-in in their place, and the
// file's text is made and read in pieces around it.
class TNoticeLongValues
{
public:
    struct TValue {
        qint64 Size = 0;  // bytes of the value's text in the file
        quint32 Crc = 0;  // the standard CRC-32 of those bytes (zlib's)
        QByteArray Bytes; // the picture whose digits the text is
    };

    // The stand-in of the value: private-use characters, which neither a
    // file in Windows-1250 nor a written value can hold.
    QString Add(TValue value);
    // The value a document value stands for; none for any other text.
    const TValue* Find(const QString& documentValue) const;
    bool IsEmpty() const { return m_values.empty(); }

    // The value of a picture: its upper-case hexadecimal digits.
    static TValue PictureValue(const QByteArray& bytes);

private:
    std::vector<TValue> m_values;
};

// The guarded text is the INI content as the memory INI file lists it (each
// section line, its key lines and an empty line), less the first line that
// begins with "FileSize" and then the first that begins with "FileCRC", each
// line ended by CR LF, in Windows-1250. Size: its length in bytes, decimal.
// CRC: "$" and the reflected CRC-32 register (started at all ones, not
// inverted at the end) in upper-case hexadecimal. Both are empty for no
// file or an empty text.
// Stand-ins of long values count as the text they stand for.
void NoticeTextSizeCrc(const base::TRMemIniFile* ini, QString& sizeText, QString& crcText,
                       const TNoticeLongValues* longs = nullptr);

// Lines longer than this are read in pieces: a picture key's value becomes
// a long value, any other such line (but a comment) makes the file
// unreadable.
constexpr qint64 LongLineBytes = 64 * 1024;

// Whether a key of a section holds a picture's digits.
using TNoticePictureKey = std::function<bool(const QString& section, const QString& key)>;

// Reads a notice file into the document, in pieces of bounded size, the
// long values into longs: the digits of a picture key (the first of its
// name in the first section of its name) decoded, up to the largest
// picture. A missing file reads empty. Failed, with the result code, for a
// file that cannot be read, holds another long line, or more than 16 MB of
// other text.
platform::TReadResult ReadNoticeText(const QString& fileName, base::TRMemIniFile& ini, TNoticeLongValues& longs,
                                     const TNoticePictureKey& pictureKey, int* code);
// The file's content as the document lists it, each line ended by CR LF,
// the long values' digits made while it is written (long values made by
// PictureValue only).
platform::TFileContent NoticeFileContent(const base::TRMemIniFile& ini, const TNoticeLongValues& longs);

// "MVQuelo.lng" in the program folder, the path cut to 71 characters.
QString LanguageFilePath();

// The translation file with case-sensitive section and key names. When
// "FileSize" or "FileCRC" of its section "Main" does not match the content,
// the content is emptied in memory (the file stays as it is): a damaged file
// translates nothing. A missing file is empty and passes; an unreadable one
// gives null.
std::unique_ptr<base::TRMemIniFile> OpenGuardedLanguageFile();

} // namespace notice
