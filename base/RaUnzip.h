// Unpacking zip archives into a folder, and the tables and full name of a
// TrueType or OpenType font.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace base {

// Unpacks the members matching the masks (";"-separated, empty: all) into the
// folder (made when missing). Members whose names leave the folder ("../",
// absolute names) or would pass through a linked folder in it make the whole
// archive refused; a link at a member's own name is replaced, never
// followed. Names are UTF-8 when the archive says so, gives them in its
// Unicode-path field or was packed on Unix (and they are valid UTF-8), else
// code page 852. The whole archive is read before anything is written:
// its list of members through to its end, with exactly as many members as
// the end of the archive counts, each member's local header agreeing with
// the list, sizes and offsets of 4 GiB and more taken from their ZIP64
// fields; a damaged list or header fails the unpacking naming what is
// damaged, and nothing is written. When the sizes the members to be
// unpacked declare exceed the room on the disk nothing is written (-13); a
// member is never written past the size it declares. A member takes its
// name only when exactly the bytes it declares came (its data ended
// neither before nor after them) and their CRC-32 is the one it declares.
// Every member is written whole into a temporary beside its name first;
// only then, once every place was judged to take its member (no folder at
// a file's name, no file at a folder's, folders this user may write in),
// do they take their names, the files they replace kept aside until the
// last one did. A failure anywhere leaves every file and folder as it
// was: the members put in place are taken back, the files they replaced
// put back, the folders made for the archive removed.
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

// What an unpacking killed midway left in the folder and the folders below
// it (down to KilledUnpackingDepth, never through a link): its temporaries
// go, and a file it had set aside goes back to its name where the new one
// had not yet taken it. Only this user's files, by the unpacking's own
// names, of a process of this machine that is gone. Each program runs it
// at its start over the folders it unpacks archives into.
constexpr int KilledUnpackingDepth = 16;
void RemoveKilledUnpacking(const QString& folder);

// The full name (name id 4) of the bytes of a TrueType or OpenType font, as
// a user sees it: from the Windows Unicode records (platform 3, encodings 1,
// 10 and the symbol fonts' 0, UTF-16) in English (United States) first, then
// the Unicode platform's (0, UTF-16), the Macintosh Roman one in English (1,
// 0, 0), then a Windows record of another language (the lowest language
// id). The face's table directory stands at byte face of the bytes (a
// collection's faces stand further on; the offsets of its tables count
// from the bytes' start all the same). The name table, its records and
// every name's text are bounded by the table's length and the bytes, a name
// by FontNameMaxBytes; a record whose text lies outside, is longer or holds
// a control character is not taken. Empty when none is read, with why
// (Czech, a sentence) when asked for.
constexpr qint64 FontNameMaxBytes = 512;
QString ReadFontFullName(const QByteArray& font, QString* why = nullptr, qint64 face = 0);

// A font file holds a single TrueType or OpenType font, or a collection of
// faces ("ttcf", the ".ttc" and ".otc" files): a header with the offsets
// of its faces' table directories, whose tables (which faces may share)
// count from the file's start. A collection holds at most
// FontCollectionMaxFaces faces (those in use hold up to about 20), a face
// at most FontMaxTables tables (a font has some 10 to 40).
constexpr int FontCollectionMaxFaces = 64;
constexpr int FontMaxTables = 256;

// Why a font file is skipped when its bytes cannot be read.
inline const QString FontUnreadableText = QStringLiteral("písmo nelze přečíst.");

// Reads the first length bytes of a font file into bytes; false when it
// holds fewer or cannot be read.
using TReadFontStart = std::function<bool(qint64 length, QByteArray& bytes)>;

// Where the tables of the font file of fileSize bytes end, the furthest of
// all its faces' (with the padding to 4 bytes that the file holds): what
// lies behind is none of the font. Only the header and the table
// directories are read, never more than limit bytes: when they reach past
// it, a value past limit (the font is larger). -1 with why (Czech, a
// sentence) when the file is no font, a collection of no faces or too
// many, a damaged one (a directory or a table outside the file, or a table
// inside the header or the directories), or it cannot be read.
qint64 FontFileTablesEnd(qint64 fileSize, qint64 limit, const TReadFontStart& readStart, QString& why);
// The same for the bytes of a whole file.
qint64 FontFileTablesEnd(const QByteArray& file, qint64 limit, QString& why);

// The full names of every face of the bytes of a font file up to its
// tables' end (one for a single font), each read by ReadFontFullName.
// Empty when a face has none, with why (naming the face of a collection)
// when asked for.
QStringList ReadFontFullNames(const QByteArray& file, QString* why = nullptr);

} // namespace base
