// The guard of the notice files and of the translation file "MVQuelo.lng":
// the length and CRC of the file's text, without the guard lines
// themselves, kept in the file as "FileSize" and "FileCRC".
#pragma once

#include <QString>

#include <memory>

namespace base {
class TRMemIniFile;
}

namespace notice {

// The guarded text is the INI content as the memory INI file lists it (each
// section line, its key lines and an empty line), less the first line that
// begins with "FileSize" and then the first that begins with "FileCRC", each
// line ended by CR LF, in Windows-1250. Size: its length in bytes, decimal.
// CRC: "$" and the reflected CRC-32 register (started at all ones, not
// inverted at the end) in upper-case hexadecimal. Both are empty for no
// file or an empty text.
void NoticeTextSizeCrc(const base::TRMemIniFile* ini, QString& sizeText, QString& crcText);

// "MVQuelo.lng" in the program folder, the path cut to 71 characters.
QString LanguageFilePath();

// The translation file with case-sensitive section and key names. When
// "FileSize" or "FileCRC" of its section "Main" does not match the content,
// the content is emptied in memory (the file stays as it is): a damaged file
// translates nothing. A missing file is empty and passes; an unreadable one
// gives null.
std::unique_ptr<base::TRMemIniFile> OpenGuardedLanguageFile();

} // namespace notice
