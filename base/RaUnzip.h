// Unpacking zip archives into a folder, and the tables and full name of a
// TrueType or OpenType font.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace base {

// Unpacks the members matching the masks (";"-separated, empty: all) into the
// folder (made when missing). Members whose names leave the folder ("../",
// absolute names) or would pass through a linked folder in it make the whole
// archive refused; a link at a member's own name is replaced, never
// followed. Names are UTF-8 when the archive says so, gives them in its
// Unicode-path field or was packed on Unix (and they are valid UTF-8), else
// code page 852. When the sizes the members to be unpacked declare exceed
// the room on the disk nothing is written (-13); a member is never written
// past the size it declares.
// Success: as many members as expected (when not
// 0), else at least one. errorText gets the Czech text of the failure.
bool UnzipToFolder(const QString& zipFile, const QString& targetFolder, int expectedCount, const QString& masks,
                   int maxLength, QString& errorText, bool showPanel);
bool UnzipFolder(const QString& zipFile, const QString& targetFolder, const QString& masks);
// What an unpacking tells while it works: a member begins (its name in the
// archive and its size), one more block of 32 KiB of it is written.
struct TUnzipEvents {
    std::function<void(const QString& name, qint64 size)> fileBegins;
    std::function<void()> blockDone;
};
constexpr qint64 UnzipBlockSize = 32768;

// The result of an unpacking (members written, or a negative failure code);
// *reason, when asked for, gets the Czech text of a failure, naming the
// member to blame where there is one and why.
int UnzipArchive(const QString& zipFile, const QString& targetFolder, const QString& masks,
                 const TUnzipEvents* events = nullptr, QString* reason = nullptr);
// The mode a member's file is made with, before the creation mask, from the
// parts of its path below the target folder (the bytes handed to the
// system). The temporary it is written into is made so before its first
// byte, and keeps the mode when it takes the member's name: nothing is
// opened wider and closed later. None given: 0666.
using TMemberMode = std::function<mode_t(const QList<QByteArray>& parts)>;
// The same for an archive already judged and opened for reading (the
// descriptor stays the caller's).
int UnzipArchiveAt(int archiveFd, const QString& targetFolder, const QString& masks,
                   const TUnzipEvents* events = nullptr, QString* reason = nullptr,
                   const TMemberMode& memberMode = {});
QString UnzipErrorText(int result);

// The full name (name id 4) of the bytes of a TrueType or OpenType font, as
// a user sees it: from the Windows Unicode records (platform 3, encodings 1,
// 10 and the symbol fonts' 0, UTF-16) in English (United States) first, then
// the Unicode platform's (0, UTF-16), the Macintosh Roman one in English (1,
// 0, 0), then a Windows record of another language (the lowest language
// id). The name table, its records and every name's text are bounded by the
// table's length and the bytes, a name by FontNameMaxBytes; a record whose
// text lies outside, is longer or holds a control character is not taken.
// Empty when none is read, with why (Czech, a sentence) when asked for.
constexpr qint64 FontNameMaxBytes = 512;
QString ReadFontFullName(const QByteArray& font, QString* why = nullptr);

// The length of the table directory of a single TrueType or OpenType font
// whose first 12 bytes are head (12 bytes and 16 for each table); 0 when
// they begin no such font.
qint64 TrueTypeDirectoryLength(const QByteArray& head);
// Where the font's last table ends (with the padding to 4 bytes that the
// file holds): what lies behind it is none of the font. The directory is
// the font's first TrueTypeDirectoryLength bytes; -1 when they are no
// font's, or a table lies outside the file of fileSize bytes or in the
// directory itself.
qint64 TrueTypeTablesEnd(const QByteArray& directory, qint64 fileSize);

} // namespace base
