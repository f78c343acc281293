#include "base/RaUnzip.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaFiles.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

enum TUnzipResult {
    UzCrcError = -1,
    UzWriteError = -2,
    UzReadError = -3,
    UzZipError = -4,
    UzMethod = -6,
    UzEncrypted = -7,
    UzInternal = -9,
    UzProcessing = -11,
    UzNotZip = -12,
    UzNoRoom = -13,
};

// The temporaries that members are written into before they take their
// names: ".unzip-<TempName8>.tmp". The file a member replaces is kept under
// such a name too until the archive's last member took its name, or, where
// the file system can neither swap two names nor link, as
// ".unzip-<TempName8>.<its name>.old" (for the next start to put back,
// should the unpacking be killed before the new file took the name).
constexpr char UnzipTemporaryPrefix[] = ".unzip-";
constexpr char UnzipTemporaryEnd[] = ".tmp";
constexpr char UnzipKeptEnd[] = ".old";

QByteArray UnzipTemporaryName()
{
    return UnzipTemporaryPrefix + QFile::encodeName(TempName8()) + UnzipTemporaryEnd;
}

// The name a kept file of a killed unpacking goes back to: its target's
// name, when the name is one of an unpacking's kept files whose process is
// gone; empty otherwise.
QByteArray KeptFileTarget(const QByteArray& name)
{
    if (!name.startsWith(UnzipTemporaryPrefix) || !name.endsWith(UnzipKeptEnd))
        return {};
    // ".unzip-" 8 characters "~<pid>@<machine>." then the target's name
    const qsizetype at = name.indexOf('@');
    const qsizetype dot = at < 0 ? -1 : at + 7;
    if (dot < 0 || dot >= name.size() || name.at(dot) != '.')
        return {};
    const QByteArray target = name.mid(dot + 1, name.size() - dot - 1 - qsizetype(std::strlen(UnzipKeptEnd)));
    if (target.isEmpty() || target == "." || target == ".." || target.contains('/')
        || !IsStaleTemporary(QFile::decodeName(name.left(dot) + UnzipTemporaryEnd)))
        return {};
    return target;
}

// What an unpacking killed before left among the folder's entries (names,
// of the folder's descriptor): its temporaries go, and a file it kept
// aside goes back to its name where no new one took it (else it goes).
// Only this user's files, by their exact names, of a process that is gone;
// a link is never followed, and what stands at the name meanwhile is never
// replaced.
void RemoveKilledUnpackingAt(int folderFd, const QList<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        if (!name.startsWith(UnzipTemporaryPrefix))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if (name.endsWith(UnzipTemporaryEnd) && IsStaleTemporary(QFile::decodeName(name))) {
            ::unlinkat(folderFd, name.constData(), 0);
            continue;
        }
        const QByteArray target = KeptFileTarget(name);
        if (target.isEmpty())
            continue;
        if (::renameat2(folderFd, name.constData(), folderFd, target.constData(), RENAME_NOREPLACE) != 0
            && errno == EEXIST)
            ::unlinkat(folderFd, name.constData(), 0);
    }
}

// The same in the folder and the folders below it, as deep as depth.
void RemoveKilledUnpackingBelow(int folderFd, int depth)
{
    QList<QByteArray> names;
    platform::ListEntriesAt(folderFd, names);
    RemoveKilledUnpackingAt(folderFd, names);
    if (depth <= 0)
        return;
    for (const QByteArray& name : names) {
        const int inner = ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        RemoveKilledUnpackingBelow(inner, depth - 1);
        ::close(inner);
    }
}

// More than any disk holds: a declared size past it is refused outright.
constexpr qint64 MaxDeclaredBytes = qint64(1) << 50;

struct TMember {
    QString name;
    bool folder = false;
    bool encrypted = false;
    qint64 size = 0;
    // the CRC-32 of the data it declares, and how they are packed
    quint32 crc = 0;
    int method = 0;
    // the folders on the way and, unless a folder member, the file's own
    // name: the very bytes handed to the system
    QList<QByteArray> parts;
    // the stored name was longer than it is read
    bool cut = false;
    // as the list of members gives it: the name's bytes, the flags, the
    // size (also past MaxDeclaredBytes) and packed size, where its local
    // header stands, on which disk, and whether the ZIP64 field held the
    // values its 32-bit fields left to it
    QByteArray raw;
    quint16 flags = 0;
    quint64 declared = 0;
    quint64 packed = 0;
    quint64 local = 0;
    quint64 disk = 0;
    bool zip64Read = true;
    // where its data begin, after its local header
    quint64 data = 0;
};

bool ControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A member whose every part, as the bytes handed to mkdirat and openat, is a
// plain name inside the target folder: no control character (a NUL would end
// the name the system sees), no "..", no separator; nor an absolute or drive
// name.
bool SafeMember(const TMember& m)
{
    const QString& name = m.name;
    if (m.cut || name.isEmpty() || m.parts.isEmpty() || name.startsWith(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('\\')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return false;
    for (const char32_t c : name.toUcs4())
        if (ControlCharacter(c))
            return false;
    for (const QByteArray& part : m.parts) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        for (const char c : part)
            if (quint8(c) < 0x20 || c == 0x7F || c == '/')
                return false;
    }
    return true;
}

constexpr quint16 UnicodePathField = 0x7075;
constexpr quint16 Zip64Field = 0x0001;
constexpr quint32 Max32 = 0xFFFFFFFFu;
constexpr quint16 Max16 = 0xFFFF;

constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr qint64 LocalHeaderBytes = 30;
constexpr qint64 CentralHeaderBytes = 46;
constexpr qint64 EndBytes = 22;
constexpr qint64 Zip64LocatorBytes = 20;
constexpr qint64 Zip64EndBytes = 56;

// The list of members (the central directory) is read whole, and held with
// the members read from it (some 500 bytes each): a list of more than
// 128 MiB (about a million members of some 100 bytes) is refused.
constexpr qint64 MaxDirectoryBytes = qint64(128) << 20;
// Longer stored names are not read (a name part holds at most 255 bytes).
constexpr qint64 MaxNameBytes = 1023;

// The little-endian value of the bytes at at (bounds checked by the caller).
quint64 Le(const QByteArray& b, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint64(quint8(b.at(at + i))) << (8 * i);
    return value;
}
quint16 Le16(const QByteArray& b, qsizetype at) { return quint16(Le(b, at, 2)); }
quint32 Le32(const QByteArray& b, qsizetype at) { return quint32(Le(b, at, 4)); }
quint64 Le64(const QByteArray& b, qsizetype at) { return Le(b, at, 8); }

// The data of the first extra field of the id; false when there is none
// before the fields run past the bytes.
bool ExtraField(const QByteArray& extra, quint16 id, QByteArray& data)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const qsizetype length = Le16(extra, at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (Le16(extra, at) == id) {
            data = extra.mid(at + 4, length);
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// The UTF-8 name of the Unicode-path extra field, when the field is there
// and was written for this very name (its CRC-32 of the raw name matches);
// a packer that renamed the member without updating the field is not
// believed.
bool UnicodePathName(const QByteArray& extra, const QByteArray& raw, QString& name)
{
    QByteArray field;
    if (!ExtraField(extra, UnicodePathField, field) || field.size() < 5 || field.at(0) != 1)
        return false;
    if (Le32(field, 1) != quint32(::crc32(0, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size()))))
        return false;
    name = QString::fromUtf8(field.mid(5));
    return !name.isEmpty();
}

// A header's 32-bit size or offset saying 0xFFFFFFFF (a 16-bit disk
// 0xFFFF) stands in the ZIP64 extra field, which holds, in this order, the
// 64-bit values of those that say so: the size, the packed size, the
// offset of the local header, then the 32-bit disk. The values wanted (in
// that order) are read from it; false when it does not hold them.
bool TakeZip64Values(const QByteArray& extra, const QList<quint64*>& wanted, quint64* disk = nullptr)
{
    if (wanted.isEmpty() && !disk)
        return true;
    QByteArray field;
    if (!ExtraField(extra, Zip64Field, field) || field.size() < 8 * wanted.size() + (disk ? 4 : 0))
        return false;
    qsizetype at = 0;
    for (quint64* value : wanted) {
        *value = Le64(field, at);
        at += 8;
    }
    if (disk)
        *disk = Le32(field, at);
    return true;
}

// The system a member was packed on: the high byte of "version made by".
bool PackedOnUnix(quint16 versionMadeBy)
{
    const quint16 host = versionMadeBy >> 8;
    return host == 3 || host == 19; // Unix, OS X
}

bool ValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The member's name as the archive gives it: UTF-8 when the archive says
// so, or carries it in the Unicode-path field, or was packed on a Unix
// system (whose packers store the system's UTF-8 names as they are); else
// the packer's DOS code page. Its parts are the bytes handed to the system.
void NameMember(TMember& m, const QByteArray& raw, const QByteArray& extra, quint16 versionMadeBy)
{
    if (m.flags & (1 << 11))
        m.name = QString::fromUtf8(raw);
    else if (UnicodePathName(extra, raw, m.name))
        ;
    else if (PackedOnUnix(versionMadeBy) && ValidUtf8(raw))
        m.name = QString::fromUtf8(raw);
    else
        m.name = FromCodePage(raw, TCodePage::Latin2);
    m.folder = m.name.endsWith(QLatin1Char('/')) || m.name.endsWith(QLatin1Char('\\'));
    m.parts.clear();
    for (const QString& p : QString(m.name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (!p.isEmpty() && p != QLatin1String("."))
            m.parts << QFile::encodeName(p);
}

// True when a folder on the member's way is a symbolic link in the target:
// writing through it would write outside the target folder.
bool PassesThroughLink(const QString& folder, const TMember& m)
{
    QByteArray path = QFile::encodeName(folder);
    const qsizetype folders = m.folder ? m.parts.size() : m.parts.size() - 1;
    for (qsizetype i = 0; i < folders; ++i) {
        path += m.parts.at(i);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return false; // nothing further exists
        if (S_ISLNK(st.st_mode))
            return true;
        path += '/';
    }
    return false;
}

// The folders an unpacking made, as paths below the target folder in the
// order made: a failed archive removes them again.
using TMadeFolders = QList<QByteArray>;

// The member's folder, opened without following links (created when
// missing, each folder made added to made when given); -1 on failure.
int OpenMemberFolder(int rootFd, const QList<QByteArray>& folders, TMadeFolders* made = nullptr)
{
    int fd = ::dup(rootFd);
    QByteArray path;
    for (const QByteArray& name : folders) {
        if (fd < 0)
            return -1;
        path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + name;
        if (::mkdirat(fd, name.constData(), 0777) == 0) {
            if (made)
                made->append(path);
        } else if (errno != EEXIST) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

// Removes the folders made, the last made first; one that holds something
// not made by the unpacking stays.
void RemoveMadeFolders(int rootFd, const TMadeFolders& made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        QList<QByteArray> parts = it->split('/');
        const QByteArray name = parts.takeLast();
        const int parent = OpenMemberFolder(rootFd, parts);
        if (parent < 0)
            continue;
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
        ::close(parent);
    }
}

enum class TRead { Read, Short, Failed };

// Exactly length bytes of the archive from at.
TRead ReadExactly(int fd, quint64 at, qint64 length, QByteArray& bytes)
{
    bytes.resize(qsizetype(length));
    for (qint64 done = 0; done < length;) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(at + quint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TRead::Failed;
        if (n == 0)
            return TRead::Short;
        done += n;
    }
    return TRead::Read;
}

const QString Damaged = QStringLiteral(" (archiv je poškozený)");
const QString CutOrDamaged = QStringLiteral(" (archiv je neúplný nebo poškozený)");

// Where the list of members lies and how many it holds, as the end of the
// archive says.
struct TDirectory {
    quint64 entries = 0;
    quint64 offset = 0;
    quint64 size = 0;
    // where the list must end: at the ZIP64 end record, else the end record
    quint64 end = 0;
};

// The end of the archive: its end record (and comment) end the file; where
// any of its values says so, or a ZIP64 locator stands before it, the
// ZIP64 end record gives the values. The list must end where that record
// begins, and in one file (an archive split into parts is not read).
int ReadEnd(int fd, TDirectory& dir, QString& why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return UzReadError;
    const quint64 fileSize = quint64(st.st_size);
    const qint64 tail = qint64(std::min<quint64>(fileSize, EndBytes + 0xFFFF));
    QByteArray bytes;
    if (ReadExactly(fd, fileSize - quint64(tail), tail, bytes) != TRead::Read)
        return UzReadError;
    // the record whose comment ends the file; else, as other unpackers
    // take it, the last record found when bytes follow it or its comment's
    // length is not what the file holds, if the list ends where it begins
    qsizetype end = -1, last = -1;
    for (qsizetype at = tail - EndBytes; at >= 0 && end < 0; --at) {
        if (Le32(bytes, at) != EndSignature)
            continue;
        if (at + EndBytes + Le16(bytes, at + 20) == tail)
            end = at;
        else if (last < 0)
            last = at;
    }
    if (end < 0 && last >= 0) {
        const quint64 lastAt = fileSize - quint64(tail) + quint64(last);
        const quint64 size = Le32(bytes, last + 12), offset = Le32(bytes, last + 16);
        const bool wide = size == Max32 || offset == Max32 || Le16(bytes, last + 10) == Max16;
        if (!wide && (offset > lastAt || lastAt - offset != size)) {
            why = QStringLiteral("konec archivu neleží na konci souboru (za ním je %1 bajtů) a seznam položek "
                                 "nekončí tam, kde konec začíná")
                      .arg(QString::number(tail - last - EndBytes))
                  + Damaged;
            return UzZipError;
        }
        end = last;
    }
    if (end < 0) {
        QByteArray start;
        if (ReadExactly(fd, 0, 4, start) == TRead::Read && Le32(start, 0) == LocalSignature) {
            why = QStringLiteral("archiv je neúplný: chybí jeho konec se seznamem položek (archiv byl zřejmě zkrácen)");
            return UzZipError;
        }
        return UzNotZip;
    }
    const quint64 endAt = fileSize - quint64(tail) + quint64(end);
    quint64 disk = Le16(bytes, end + 4), directoryDisk = Le16(bytes, end + 6), onDisk = Le16(bytes, end + 8);
    dir.entries = Le16(bytes, end + 10);
    dir.size = Le32(bytes, end + 12);
    dir.offset = Le32(bytes, end + 16);
    dir.end = endAt;
    QByteArray locator;
    if (endAt >= quint64(Zip64LocatorBytes)
        && ReadExactly(fd, endAt - Zip64LocatorBytes, Zip64LocatorBytes, locator) == TRead::Read
        && Le32(locator, 0) == Zip64LocatorSignature) {
        const quint64 recordAt = Le64(locator, 8);
        const quint64 locatorAt = endAt - Zip64LocatorBytes;
        QByteArray record;
        if (Le32(locator, 4) != 0 || Le32(locator, 16) > 1) {
            disk = 1;
        } else if (recordAt > locatorAt || locatorAt - recordAt < quint64(Zip64EndBytes)
                   || ReadExactly(fd, recordAt, Zip64EndBytes, record) != TRead::Read
                   || Le32(record, 0) != Zip64EndSignature || Le64(record, 4) != locatorAt - recordAt - 12) {
            why = QStringLiteral("záznam ZIP64 konce archivu chybí nebo je poškozený") + CutOrDamaged;
            return UzZipError;
        } else {
            // a 16- or 32-bit value that does not say "see ZIP64" must agree
            bool agree = true;
            const auto take = [&](quint64& value, quint64 max, quint64 zip64) {
                if (value == max)
                    value = zip64;
                else
                    agree = agree && value == zip64;
            };
            take(disk, Max16, Le32(record, 16));
            take(directoryDisk, Max16, Le32(record, 20));
            take(onDisk, Max16, Le64(record, 24));
            take(dir.entries, Max16, Le64(record, 32));
            take(dir.size, Max32, Le64(record, 40));
            take(dir.offset, Max32, Le64(record, 48));
            if (!agree) {
                why = QStringLiteral("konec archivu a jeho záznam ZIP64 nesouhlasí") + Damaged;
                return UzZipError;
            }
            dir.end = recordAt;
        }
    }
    // the entries "on this disk" are not judged: in one file they are all
    Q_UNUSED(onDisk);
    if (disk != 0 || directoryDisk != 0) {
        why = QStringLiteral("archiv je rozdělen na více částí, rozbalí se jen archiv v jednom souboru");
        return UzZipError;
    }
    if (dir.offset > dir.end || dir.size > dir.end - dir.offset) {
        why = QStringLiteral("seznam položek archivu leží za jeho koncem") + CutOrDamaged;
        return UzZipError;
    }
    if (dir.size != dir.end - dir.offset) {
        why = QStringLiteral("seznam položek archivu nekončí tam, kde začíná jeho konec") + Damaged;
        return UzZipError;
    }
    if (dir.size > quint64(MaxDirectoryBytes)) {
        why = QStringLiteral("seznam položek archivu je delší než %1 bajtů, které program přečte")
                  .arg(MaxDirectoryBytes);
        return UzZipError;
    }
    return 0;
}

// The member of the central header at at of the list (its fixed part lies
// within the list); false when its name and fields run past it.
bool ReadCentralHeader(const QByteArray& list, qsizetype at, TMember& m, qsizetype& next)
{
    const qsizetype nameLength = Le16(list, at + 28);
    const qsizetype extraLength = Le16(list, at + 30);
    next = at + CentralHeaderBytes + nameLength + extraLength + Le16(list, at + 32);
    if (next > list.size())
        return false;
    const quint16 versionMadeBy = Le16(list, at + 4);
    m.flags = Le16(list, at + 8);
    m.method = Le16(list, at + 10);
    m.crc = Le32(list, at + 16);
    m.packed = Le32(list, at + 20);
    m.declared = Le32(list, at + 24);
    m.disk = Le16(list, at + 34);
    m.local = Le32(list, at + 42);
    m.raw = list.mid(at + CentralHeaderBytes, nameLength);
    m.cut = nameLength > MaxNameBytes;
    const QByteArray extra = list.mid(at + CentralHeaderBytes + nameLength, extraLength);
    NameMember(m, m.raw.left(MaxNameBytes), extra, versionMadeBy);
    QList<quint64*> wanted;
    for (quint64* value : {&m.declared, &m.packed, &m.local})
        if (*value == Max32)
            wanted << value;
    m.zip64Read = TakeZip64Values(extra, wanted, m.disk == Max16 ? &m.disk : nullptr);
    m.encrypted = m.flags & 1;
    m.size = qint64(std::min<quint64>(m.declared, quint64(MaxDeclaredBytes)));
    return true;
}

// Every member of the list, exactly as many as the end of the archive
// counts, the list read through to its last byte. why names what is
// damaged, and where.
int ReadMembers(int fd, QList<TMember>& members, quint64& dataEnd, QString& why)
{
    TDirectory dir;
    if (const int result = ReadEnd(fd, dir, why); result != 0)
        return result;
    dataEnd = dir.offset;
    QByteArray list;
    if (const TRead read = ReadExactly(fd, dir.offset, qint64(dir.size), list); read != TRead::Read) {
        if (read == TRead::Short)
            why = QStringLiteral("seznam položek archivu nelze přečíst celý") + CutOrDamaged;
        return read == TRead::Short ? UzZipError : UzReadError;
    }
    const auto listDamaged = [&](const QString& what) {
        why = QStringLiteral("seznam položek archivu je poškozený: %1").arg(what);
        if (!members.isEmpty())
            why += QStringLiteral(" (za položkou \"%1\")").arg(members.last().name.left(100));
        return UzZipError;
    };
    for (qsizetype at = 0; at < list.size();) {
        if (quint64(members.size()) == dir.entries)
            return listDamaged(
                QStringLiteral("obsahuje víc položek než %1, které uvádí konec archivu").arg(dir.entries));
        TMember m;
        qsizetype next = 0;
        if (at + CentralHeaderBytes > list.size() || Le32(list, at) != CentralSignature
            || !ReadCentralHeader(list, at, m, next))
            return listDamaged(QStringLiteral("záznam %1. položky je neplatný").arg(members.size() + 1));
        members << m;
        at = next;
    }
    if (quint64(members.size()) != dir.entries)
        return listDamaged(QStringLiteral("počet položek v seznamu je %1, konec archivu uvádí %2")
                               .arg(QString::number(members.size()), QString::number(dir.entries)));
    return 0;
}

// The member's name as a message shows it: control characters as "?", and
// not past 100 characters.
QString ShownName(const TMember& m)
{
    QString shown;
    for (const char32_t c : m.name.left(100).toUcs4())
        shown += ControlCharacter(c) ? QStringLiteral("?") : QString::fromUcs4(&c, 1);
    return QLatin1Char('"') + shown + (m.cut || m.name.size() > 100 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

constexpr quint32 DescriptorSignature = 0x08074b50;

// The data descriptor that follows the data of a member whose local header
// defers its CRC and sizes: when it begins with its signature, its CRC and
// its sizes (of 4 or, in a ZIP64 archive, 8 bytes) agree with the list.
// Without the signature (which packers may leave out) nothing is judged:
// the data are checked by their CRC as they are unpacked.
bool DescriptorAgrees(int fd, const TMember& m, quint64 dataEnd)
{
    const quint64 at = m.data + m.packed;
    QByteArray d;
    const qint64 length = qint64(std::min<quint64>(dataEnd - at, 24));
    if (length < 16 || ReadExactly(fd, at, length, d) != TRead::Read || Le32(d, 0) != DescriptorSignature)
        return true;
    if (Le32(d, 4) != m.crc)
        return false;
    const bool small = Le32(d, 8) == m.packed && Le32(d, 12) == m.declared;
    const bool wide = d.size() >= 24 && Le64(d, 8) == m.packed && Le64(d, 16) == m.declared;
    return small || wide;
}

// The member's local header, where the list says it stands before the
// list, agrees with the list: its name, method, the encryption and
// data-descriptor flags, and (unless the sizes follow the data) its CRC
// and sizes; its data lie before the list. The member learns where its
// data begin. why tells what disagrees.
int CheckLocalHeader(int fd, TMember& m, quint64 dataEnd, QString& why)
{
    if (!m.zip64Read) {
        why = QStringLiteral("její velikost nebo poloha chybí v poli ZIP64") + Damaged;
        return UzZipError;
    }
    if (m.disk != 0) {
        why = QStringLiteral("leží v jiné části archivu, rozbalí se jen archiv v jednom souboru");
        return UzZipError;
    }
    QByteArray header, rest;
    if (m.local > dataEnd || dataEnd - m.local < quint64(LocalHeaderBytes)
        || ReadExactly(fd, m.local, LocalHeaderBytes, header) != TRead::Read) {
        why = QStringLiteral("její hlavička leží mimo data archivu") + CutOrDamaged;
        return UzZipError;
    }
    if (Le32(header, 0) != LocalSignature) {
        why = QStringLiteral("tam, kam ukazuje seznam položek, není její hlavička") + Damaged;
        return UzZipError;
    }
    const qint64 nameLength = Le16(header, 26), extraLength = Le16(header, 28);
    m.data = m.local + quint64(LocalHeaderBytes + nameLength + extraLength);
    if (m.data > dataEnd || ReadExactly(fd, m.local + LocalHeaderBytes, nameLength + extraLength, rest) != TRead::Read) {
        why = QStringLiteral("její hlavička leží mimo data archivu") + CutOrDamaged;
        return UzZipError;
    }
    const quint16 flags = Le16(header, 6);
    quint64 crc = Le32(header, 14), packed = Le32(header, 18), declared = Le32(header, 22);
    // the local ZIP64 field holds both sizes, the size first
    QByteArray zip64;
    if ((packed == Max32 || declared == Max32) && ExtraField(rest.mid(nameLength), Zip64Field, zip64)) {
        if (zip64.size() >= 16) {
            declared = Le64(zip64, 0);
            packed = Le64(zip64, 8);
        } else if (zip64.size() >= 8) {
            (declared == Max32 ? declared : packed) = Le64(zip64, 0);
        }
    }
    QString differs;
    if (rest.left(nameLength) != m.raw)
        differs = QStringLiteral("jméno");
    else if (Le16(header, 8) != m.method)
        differs = QStringLiteral("metoda");
    else if ((flags ^ m.flags) & (1 | 8))
        differs = QStringLiteral("příznaky šifrování nebo popisu dat");
    else if (m.flags & 8 ? crc != 0 && crc != m.crc : crc != m.crc)
        differs = QStringLiteral("kontrolní součet");
    else if (m.flags & 8 ? (packed != 0 && packed != m.packed) || (declared != 0 && declared != m.declared)
                         : packed != m.packed || declared != m.declared)
        differs = QStringLiteral("velikost");
    if (!differs.isEmpty()) {
        why = QStringLiteral("její hlavička nesouhlasí se seznamem položek (liší se %1)").arg(differs) + Damaged;
        return UzZipError;
    }
    if (m.packed > dataEnd - m.data) {
        why = QStringLiteral("její data sahají za data archivu") + CutOrDamaged;
        return UzZipError;
    }
    if ((m.flags & 8) && !DescriptorAgrees(fd, m, dataEnd)) {
        why = QStringLiteral("popis dat za jejími daty nesouhlasí se seznamem položek") + Damaged;
        return UzZipError;
    }
    return 0;
}

// The data of a member, read as the archive holds them from where its
// local header ends, never past the packed size its headers declare:
// stored bytes as they are, a deflate stream inflated here.
class TMemberData
{
public:
    // Of the methods read: stored (0) and deflated.
    static bool ReadsMethod(int method) { return method == 0 || method == Z_DEFLATED; }

    TMemberData(int fd, const TMember& m)
        : m_fd(fd), m_at(m.data), m_left(m.packed), m_deflated(m.method == Z_DEFLATED)
    {
        m_ready = !m_deflated || inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    ~TMemberData()
    {
        if (m_deflated && m_ready)
            inflateEnd(&m_stream);
    }
    TMemberData(const TMemberData&) = delete;
    TMemberData& operator=(const TMemberData&) = delete;

    // False when the stream could not be set up.
    bool Ready() const { return m_ready; }
    // The next bytes of the data into buffer (up to size): their count, 0
    // at the data's end, UzReadError when the archive cannot be read,
    // UzZipError when its stream is damaged or ends before its last block.
    int Read(char* buffer, int size)
    {
        if (!m_deflated)
            return ReadPacked(buffer, size);
        if (m_ended)
            return 0;
        m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
        m_stream.avail_out = uInt(size);
        while (!m_ended && m_stream.avail_out == uInt(size)) {
            if (m_stream.avail_in == 0 && m_left > 0) {
                const int n = ReadPacked(m_packed, sizeof m_packed);
                if (n < 0)
                    return UzReadError;
                m_stream.next_in = reinterpret_cast<Bytef*>(m_packed);
                m_stream.avail_in = uInt(n);
            }
            // asked again with no packed bytes left: zlib may still hold
            // output of them that did not fit the last buffer; no progress
            // then means the stream ends before its last block
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc != Z_OK)
                return UzZipError;
        }
        return size - int(m_stream.avail_out);
    }

private:
    // The next packed bytes: their count, 0 where they end (or the file
    // does), UzReadError.
    int ReadPacked(char* buffer, int size)
    {
        const auto wanted = size_t(std::min<quint64>(quint64(size), m_left));
        ssize_t n = 0;
        while (wanted > 0 && (n = ::pread(m_fd, buffer, wanted, off_t(m_at))) < 0 && errno == EINTR) {
        }
        if (n < 0)
            return UzReadError;
        m_at += quint64(n);
        m_left -= quint64(n);
        return int(n);
    }

    int m_fd;
    quint64 m_at;
    quint64 m_left;
    bool m_deflated;
    bool m_ready = false;
    bool m_ended = false;
    z_stream m_stream {};
    char m_packed[32768];
};

// Why a file of the member cannot be made or written: what and the
// system's code and text (a full disk: "112 - Na disku není dostatek místa.").
QString WriteFailure(const QString& what, int error)
{
    return what + QStringLiteral(": ") + platform::FileErrorReason(platform::WinErrorFromErrno(error));
}

constexpr int DataBlockBytes = 65536;
const char ZeroBlock[DataBlockBytes] = {};

// Writes the n bytes into out at the offset, a block of zeros as a hole
// (the file's size is set once all is written), and adds them to the
// CRC-32 (of a block of zeros without reading it again). False with errno
// set.
bool WriteBlock(int out, qint64 at, const char* buffer, int n, uLong& crc)
{
    if (n <= DataBlockBytes && std::memcmp(buffer, ZeroBlock, size_t(n)) == 0) {
        static const uLong blockCrc = ::crc32_z(0, reinterpret_cast<const Bytef*>(ZeroBlock), size_t(DataBlockBytes));
        const uLong zerosCrc =
            n == DataBlockBytes ? blockCrc : ::crc32_z(0, reinterpret_cast<const Bytef*>(ZeroBlock), size_t(n));
        crc = ::crc32_combine64(crc, zerosCrc, n);
        return true;
    }
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(buffer), size_t(n));
    int code = 0;
    if (platform::WriteAllAt(out, QByteArray::fromRawData(buffer, n), code, off_t(at)))
        return true;
    if (code == platform::ErrDiskFull)
        errno = ENOSPC;
    return false;
}

// A member written whole into its temporary beside its target, waiting
// for the archive's other members.
struct TWrittenMember {
    const TMember* member;
    QByteArray temporary;
};

// Writes the member into a new file beside its target, to be renamed over
// the target once every member came whole (so a link standing at the
// target's name is replaced, never followed). The data must come whole:
// exactly the bytes the member declares, no fewer and no more, and their
// CRC-32 the one it declares; else the temporary goes and why is told
// (after the member's name). What an unpacking killed before left in the
// member's folder goes first (once per folder: cleaned holds the folders).
int ExtractMember(int archiveFd, int rootFd, const TMember& m, const TUnzipEvents* events,
                  const TMemberMode& memberMode, QSet<QByteArray>& cleaned, QList<TWrittenMember>& waiting,
                  TMadeFolders& made, QString& why)
{
    if (!TMemberData::ReadsMethod(m.method)) {
        why = QStringLiteral("je zabalena metodou %1, kterou program neumí rozbalit").arg(m.method);
        return UzMethod;
    }
    qint64 written = 0;
    const QList<QByteArray> folders = m.parts.mid(0, m.parts.size() - 1);
    const int folderFd = OpenMemberFolder(rootFd, folders, &made);
    if (folderFd < 0) {
        why = WriteFailure(QStringLiteral("její složku nelze vytvořit"), errno);
        return UzWriteError;
    }
    const QByteArray folderKey = folders.join('/');
    if (!cleaned.contains(folderKey)) {
        cleaned.insert(folderKey);
        QList<QByteArray> names;
        platform::ListEntriesAt(folderFd, names);
        RemoveKilledUnpackingAt(folderFd, names);
    }
    const mode_t mode = memberMode ? memberMode(m.parts) : mode_t(0666);
    QByteArray temporary;
    int out = -1;
    MakeWithFreshName([&] {
        temporary = UnzipTemporaryName();
        out = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return out >= 0;
    });
    if (out < 0) {
        why = WriteFailure(QStringLiteral("soubor nelze vytvořit"), errno);
        ::close(folderFd);
        return UzWriteError;
    }
    int result = 0;
    TMemberData data(archiveFd, m);
    if (!data.Ready())
        result = UzInternal;
    uLong crc = ::crc32(0, nullptr, 0);
    char buffer[DataBlockBytes];
    const QString notWritten = QStringLiteral("soubor nelze zapsat");
    while (result == 0) {
        const int n = data.Read(buffer, int(sizeof buffer));
        if (n < 0) {
            result = n;
            if (n == UzZipError)
                why = QStringLiteral("data jsou v archivu poškozená nebo neúplná (po %1 z %2 bajtů)")
                          .arg(QString::number(written), QString::number(m.size));
            break;
        }
        if (n == 0)
            break;
        // never more than the member declares: the room was checked for that
        if (n > m.size - written) {
            result = UzZipError;
            why = QStringLiteral("archiv obsahuje víc dat než %1 bajtů, které položka uvádí (archiv je poškozený)")
                      .arg(m.size);
            break;
        }
        if (!WriteBlock(out, written, buffer, n, crc)) {
            result = UzWriteError;
            why = WriteFailure(notWritten, errno);
            break;
        }
        const qint64 blocksBefore = written / UnzipBlockSize;
        written += n;
        for (qint64 b = blocksBefore; events && events->blockDone && b < written / UnzipBlockSize; ++b)
            events->blockDone();
    }
    if (result == 0 && written < m.size) {
        result = UzZipError;
        why = QStringLiteral("archiv obsahuje jen %1 z jejích %2 bajtů (archiv je neúplný nebo poškozený)")
                  .arg(QString::number(written), QString::number(m.size));
    } else if (result == 0 && quint32(crc) != m.crc) {
        result = UzCrcError;
        why = QStringLiteral("chyba kontrolního součtu, rozbalená data nejsou ta, která byla zabalena (archiv je "
                             "poškozený)");
    }
    if (result == 0 && ::ftruncate(out, off_t(written)) != 0) {
        result = UzWriteError;
        why = WriteFailure(notWritten, errno);
    }
    if (::close(out) != 0 && result == 0) {
        result = UzWriteError;
        why = WriteFailure(notWritten, errno);
    }
    if (result == 0)
        waiting.append({&m, temporary});
    else
        ::unlinkat(folderFd, temporary.constData(), 0);
    ::close(folderFd);
    return result;
}

// Why a member is refused, or failed to be written: why when told, else
// the result's text.
QString MemberFailure(int result, const TMember& m, const QString& why = QString())
{
    if (result == UzProcessing)
        return QStringLiteral("položka %1 má jméno, které vede mimo cílovou složku nebo obsahuje nepřípustné znaky")
            .arg(ShownName(m));
    return QStringLiteral("položka %1: %2").arg(ShownName(m), why.isEmpty() ? UnzipErrorText(result) : why);
}

// Puts the temporary at the target's name in its folder, keeping the file
// that stood there (kept: its name now, empty when none stood there). The
// name holds the old file or the new one at every moment where the file
// system swaps two names or links a file; where it does neither, the old
// one is renamed aside first, under a name that tells the next start where
// it goes back. 0 or errno.
int PlaceMember(int folderFd, const QByteArray& temporary, const QByteArray& target, QByteArray& kept)
{
    kept.clear();
    struct stat st {};
    if (::fstatat(folderFd, target.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return errno;
        return ::renameat(folderFd, temporary.constData(), folderFd, target.constData()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (::renameat2(folderFd, temporary.constData(), folderFd, target.constData(), RENAME_EXCHANGE) == 0) {
        kept = temporary;
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    QByteArray aside;
    if (MakeWithFreshName([&] {
            aside = UnzipTemporaryName();
            return ::linkat(folderFd, target.constData(), folderFd, aside.constData(), 0) == 0;
        })) {
        if (::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0) {
            const int error = errno;
            ::unlinkat(folderFd, aside.constData(), 0);
            return error;
        }
        kept = aside;
        return 0;
    }
    aside = UnzipTemporaryPrefix + QFile::encodeName(TempName8()) + '.' + target + UnzipKeptEnd;
    if (aside.size() > NAME_MAX)
        return ENAMETOOLONG;
    if (::renameat(folderFd, target.constData(), folderFd, aside.constData()) != 0)
        return errno;
    if (::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0) {
        const int error = errno;
        ::renameat(folderFd, aside.constData(), folderFd, target.constData());
        return error;
    }
    kept = aside;
    return 0;
}

// A member put at its name, and where the file it replaced is kept.
struct TPlaced {
    const TWrittenMember* written;
    QByteArray kept;
};

QList<QByteArray> FoldersOf(const TMember& m)
{
    return m.parts.mid(0, m.parts.size() - 1);
}

// Puts every member written at its name once all came whole, keeping the
// files they replace until the last one took its name; the kept ones then
// go. When one cannot be put in place, those put before are taken back and
// the files they replaced put back: an archive is unpacked whole or not at
// all. The temporaries go either way.
int PutWrittenInPlace(int rootFd, const QList<TWrittenMember>& written, int result, QString& reason)
{
    QList<TPlaced> placed;
    qsizetype next = 0;
    for (; result == 0 && next < written.size(); ++next) {
        const TWrittenMember& w = written[next];
        const int folderFd = OpenMemberFolder(rootFd, FoldersOf(*w.member));
        if (folderFd < 0) {
            result = UzWriteError;
            reason = MemberFailure(result, *w.member, WriteFailure(QStringLiteral("její složku nelze otevřít"), errno));
            break;
        }
        QByteArray kept;
        const int error = PlaceMember(folderFd, w.temporary, w.member->parts.last(), kept);
        ::close(folderFd);
        if (error != 0) {
            result = UzWriteError;
            reason = MemberFailure(result, *w.member, WriteFailure(QStringLiteral("soubor nelze nahradit"), error));
            break;
        }
        placed.append({&w, kept});
    }
    // the temporaries of those not put in place
    for (qsizetype i = next; i < written.size(); ++i) {
        const int folderFd = OpenMemberFolder(rootFd, FoldersOf(*written[i].member));
        if (folderFd >= 0) {
            ::unlinkat(folderFd, written[i].temporary.constData(), 0);
            ::close(folderFd);
        }
    }
    QStringList notBack;
    for (qsizetype i = placed.size() - 1; i >= 0; --i) {
        const TPlaced& p = placed[i];
        const TMember& m = *p.written->member;
        const int folderFd = OpenMemberFolder(rootFd, FoldersOf(m));
        const QByteArray& target = m.parts.last();
        bool done = folderFd >= 0;
        if (done && result == 0)
            done = p.kept.isEmpty() || ::unlinkat(folderFd, p.kept.constData(), 0) == 0;
        else if (done)
            done = p.kept.isEmpty() ? ::unlinkat(folderFd, target.constData(), 0) == 0
                                    : ::renameat(folderFd, p.kept.constData(), folderFd, target.constData()) == 0;
        if (!done && result != 0)
            notBack << ShownName(m);
        if (folderFd >= 0)
            ::close(folderFd);
    }
    if (!notBack.isEmpty())
        reason += QStringLiteral("; nelze vrátit, co bylo: %1").arg(notBack.join(QStringLiteral(", ")));
    return result;
}

bool Unpacked(const TMember& m, const QString& masks)
{
    return !m.folder && (masks.isEmpty() || MatchesAnyMask(m.name, masks, false));
}

// Why the members to be unpacked cannot all take their places in the target
// folder (its descriptor), judged before anything is put at one: the
// archive holding a file and a folder of one name, a folder standing at a
// file's name, a file (or anything but a folder) at a folder's, a folder
// this user may not write in. Empty when every place takes its member.
QString PlaceRefusal(int rootFd, const QList<TMember>& members, const QString& masks)
{
    const QString nothing = QStringLiteral("; nebylo rozbaleno nic");
    // every path the archive makes, whether a folder, and its first member
    QHash<QByteArray, bool> folderAt;
    QList<QPair<QByteArray, const TMember*>> paths;
    for (const TMember& m : members) {
        if (!m.folder && !Unpacked(m, masks))
            continue;
        QByteArray path;
        for (qsizetype i = 0; i < m.parts.size(); ++i) {
            path += (i == 0 ? QByteArray() : QByteArray("/")) + m.parts[i];
            const bool folder = m.folder || i + 1 < m.parts.size();
            const auto it = folderAt.constFind(path);
            if (it == folderAt.constEnd()) {
                folderAt.insert(path, folder);
                paths.append({path, &m});
            } else if (*it != folder) {
                return QStringLiteral("položka %1: archiv obsahuje soubor i složku jménem \"%2\"")
                           .arg(ShownName(m), QFile::decodeName(path))
                       + nothing;
            }
        }
    }
    QSet<QByteArray> judged;
    for (const auto& [path, m] : paths) {
        const QString shown = QFile::decodeName(path);
        struct stat st {};
        if (::fstatat(rootFd, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            const bool folder = folderAt.value(path);
            if (folder && !S_ISDIR(st.st_mode))
                return QStringLiteral("položka %1: na místě její složky \"%2\" je soubor, složku nelze vytvořit")
                           .arg(ShownName(*m), shown)
                       + nothing;
            if (!folder && S_ISDIR(st.st_mode))
                return QStringLiteral("položka %1: na jejím místě je složka \"%2\", soubor ji nenahradí")
                           .arg(ShownName(*m), shown)
                       + nothing;
        } else if (errno != ENOENT) {
            continue; // a folder on the way is missing: made by the unpacking
        }
        // the folder something is made or replaced in
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? QByteArray(".") : path.left(slash);
        if (judged.contains(parent))
            continue;
        judged.insert(parent);
        struct stat folder {};
        if (::fstatat(rootFd, parent.constData(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode))
            continue;
        if (::faccessat(rootFd, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return QStringLiteral("položka %1: do složky \"%2\" nelze zapisovat: %3")
                       .arg(ShownName(*m), slash < 0 ? QStringLiteral(".") : QFile::decodeName(parent),
                            platform::FileErrorReason(platform::WinErrorFromErrno(errno)))
                   + nothing;
    }
    return {};
}

// The bytes free to this process on the disk of the folder, or of its
// nearest existing parent; -1 when unknown.
qint64 FreeBytesAt(const QString& folder)
{
    QString existing = QDir::cleanPath(folder);
    while (!QFileInfo(existing).isDir() && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

// The whole archive is checked before anything is written: its list read
// through, every member's local header agreeing with it, every name, and
// the sizes the members to be unpacked declare must fit on the disk (all
// are written whole beside their old files before any replaces one).
int CheckMembers(int archiveFd, QList<TMember>& members, const QString& folder, const QString& masks,
                 QString& reason)
{
    quint64 dataEnd = 0;
    if (const int result = ReadMembers(archiveFd, members, dataEnd, reason); result != 0)
        return result;
    qint64 declared = 0;
    for (TMember& m : members) {
        QString why;
        if (const int result = CheckLocalHeader(archiveFd, m, dataEnd, why); result != 0) {
            reason = MemberFailure(result, m, why);
            return result;
        }
        if (!SafeMember(m)) {
            reason = MemberFailure(UzProcessing, m);
            return UzProcessing;
        }
        if (PassesThroughLink(folder, m)) {
            reason = QStringLiteral("položka %1 by se zapsala přes odkaz na složku ve složce \"%2\"")
                         .arg(ShownName(m), folder);
            return UzProcessing;
        }
        if (m.encrypted) {
            reason = QStringLiteral("položka %1 je šifrovaná, program šifrované soubory neumí rozbalit; nebylo "
                                    "rozbaleno nic")
                         .arg(ShownName(m));
            return UzEncrypted;
        }
        if (Unpacked(m, masks))
            declared = std::min(declared + m.size, MaxDeclaredBytes);
    }
    const qint64 free = FreeBytesAt(folder);
    if (declared >= MaxDeclaredBytes || (free >= 0 && declared > free))
        return UzNoRoom;
    return 0;
}

} // namespace

QString UnzipErrorText(int result)
{
    switch (result) {
    case -1: return QStringLiteral("chyba kontrolního součtu");
    case -2: return QStringLiteral("chyba při zápisu souboru");
    case -3: return QStringLiteral("chyba při čtení souboru");
    case -4: return QStringLiteral("chyba v ZIP souboru");
    case -5: return QStringLiteral("stornováno uživatelem");
    case -6: return QStringLiteral("metoda není podporována");
    case -7: return QStringLiteral("soubor je šifrován");
    case -8: return QStringLiteral("soubor je v používání");
    case -9: return QStringLiteral("interní chyba dekomprimace");
    case -10: return QStringLiteral("nejsou další položky");
    case -11: return QStringLiteral("chyba při zpracování souboru");
    case -12: return QStringLiteral("soubor není typu ZIP");
    case -13: return QStringLiteral("na disku není dostatek místa pro rozbalené soubory, nic nebylo rozbaleno");
    case -100: return QStringLiteral("závažná chyba při dekomprimaci");
    case -500: return QStringLiteral("chybějící parametr");
    default: return QString();
    }
}

int UnzipArchive(const QString& zipFile, const QString& targetFolder, const QString& masks, const TUnzipEvents* events,
                 QString* reason)
{
    const auto failed = [reason](int result) {
        if (reason)
            *reason = UnzipErrorText(result);
        return result;
    };
    const QString archive = platform::ResolvePath(zipFile);
    if (archive.isEmpty() || platform::ResolvePath(targetFolder).isEmpty())
        return failed(-500);
    // the archive by the link rule, a regular file only, read through the
    // descriptor of the file judged, never by its name again
    const int archiveFd = platform::OpenRegularFileByRule(archive);
    if (archiveFd < 0)
        return failed(errno == ELOOP ? UzReadError : UzNotZip);
    const int result = UnzipArchiveAt(archiveFd, targetFolder, masks, events, reason);
    ::close(archiveFd);
    return result;
}

namespace {

int UnzipAt(int archiveFd, const QString& targetFolder, const QString& masks, const TUnzipEvents* events,
            const TMemberMode& memberMode, QString& reason)
{
    QString folder = platform::ResolvePath(targetFolder);
    if (archiveFd < 0 || folder.isEmpty())
        return -500;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // the members as read once: names and places judged are the ones used
    QList<TMember> members;
    int result = CheckMembers(archiveFd, members, folder, masks, reason);
    // the target folder by the link rule (made when missing): another user's
    // link at its name or on its way leads nothing anywhere
    const QByteArray folderPath = QFile::encodeName(folder);
    struct stat before {};
    const bool folderMade = ::lstat(folderPath.constData(), &before) != 0;
    const int rootFd = result == 0 ? platform::OpenFolderByRule(folderPath, true, true) : -1;
    if (result == 0 && rootFd < 0) {
        const int code = platform::WinErrorFromErrno(errno);
        reason = QStringLiteral("složku \"%1\" nelze použít (%2)").arg(folder, platform::SystemErrorText(code));
        result = UzWriteError;
    }
    const auto placesTaken = [&] {
        reason = PlaceRefusal(rootFd, members, masks);
        return reason.isEmpty() ? 0 : int(UzWriteError);
    };
    if (result == 0)
        result = placesTaken();
    int written = 0;
    QSet<QByteArray> cleaned;
    QList<TWrittenMember> waiting;
    TMadeFolders made;
    for (qsizetype i = 0; result == 0 && i < members.size(); ++i) {
        const TMember& m = members[i];
        if (m.folder) {
            const int fd = OpenMemberFolder(rootFd, m.parts, &made);
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (!Unpacked(m, masks))
            continue;
        if (events && events->fileBegins)
            events->fileBegins(m.name, m.size);
        QString why;
        result = ExtractMember(archiveFd, rootFd, m, events, memberMode, cleaned, waiting, made, why);
        if (result == 0)
            ++written;
        else
            reason = MemberFailure(result, m, why);
    }
    // judged again: what stands at the names may have changed meanwhile
    if (result == 0)
        result = placesTaken();
    if (rootFd >= 0) {
        result = PutWrittenInPlace(rootFd, waiting, result, reason);
        if (result != 0)
            RemoveMadeFolders(rootFd, made);
        ::close(rootFd);
    }
    if (result != 0 && folderMade)
        ::rmdir(folderPath.constData());
    return result < 0 ? result : written;
}

} // namespace

void RemoveKilledUnpacking(const QString& folder)
{
    const QString resolved = platform::ResolvePath(folder);
    const int fd = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved), true);
    if (fd < 0)
        return;
    RemoveKilledUnpackingBelow(fd, KilledUnpackingDepth);
    ::close(fd);
}

int UnzipArchiveAt(int archiveFd, const QString& targetFolder, const QString& masks, const TUnzipEvents* events,
                   QString* reason, const TMemberMode& memberMode)
{
    QString why;
    const int result = UnzipAt(archiveFd, targetFolder, masks, events, memberMode, why);
    if (reason)
        *reason = result >= 0 ? QString() : why.isEmpty() ? UnzipErrorText(result) : why;
    return result;
}

bool UnzipToFolder(const QString& zipFile, const QString& targetFolder, int expectedCount, const QString& masks,
                   int maxLength, QString& errorText, bool showPanel)
{
    errorText.clear();
    if (!FileExistsS(zipFile))
        return false;
    int panel = 0;
    if (showPanel)
        ShowWaitPanel(panel, QStringLiteral("Probíhá dekomprimace souboru \"") + zipFile + QLatin1Char('"'), QString());
    int result = 0;
    try {
        result = UnzipArchive(zipFile, targetFolder, masks);
    } catch (...) {
        result = 0;
    }
    if (showPanel)
        CloseInfoPanel(panel);
    const bool ok = expectedCount != 0 ? result == expectedCount : result > 0;
    if (!ok)
        errorText = UnzipErrorText(result).left(maxLength);
    return ok;
}

bool UnzipFolder(const QString& zipFile, const QString& targetFolder, const QString& masks)
{
    QString ignored;
    return UnzipToFolder(zipFile, targetFolder, 0, masks, 255, ignored, false);
}

static bool Read16(const QByteArray& b, qint64 at, quint16& v)
{
    if (at < 0 || at + 2 > b.size())
        return false;
    v = quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
    return true;
}

static bool Read32(const QByteArray& b, qint64 at, quint32& v)
{
    quint16 hi, lo;
    if (!Read16(b, at, hi) || !Read16(b, at + 2, lo))
        return false;
    v = quint32(hi) << 16 | lo;
    return true;
}

namespace {

// The text of a Macintosh Roman name: ASCII, and its upper half as the
// encoding has it.
QString FromMacRoman(const char* bytes, qsizetype length)
{
    static const char16_t upper[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
        0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
        0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
        0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
        0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
        0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
        0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
        0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
        0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
        0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        const quint8 c = quint8(bytes[i]);
        text[i] = QChar(c < 0x80 ? char16_t(c) : upper[c - 0x80]);
    }
    return text;
}

// How much a name record of the platform, encoding and language is
// preferred (0 first), -1 for a record that is not read: the Windows
// Unicode records (UTF-16, also of the symbol fonts) in English (United
// States), the Unicode platform's (UTF-16), the Macintosh Roman ones in
// English, then the Windows records of another language.
int NameRecordRank(quint16 platform, quint16 encoding, quint16 language)
{
    const bool windows = platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10);
    if (windows && language == 0x409)
        return 0;
    if (platform == 0)
        return 1;
    if (platform == 1 && encoding == 0 && language == 0)
        return 2;
    return windows ? 3 : -1;
}

// A name a user may be shown: some text, and no control character (which
// would break the line of a list or of the error log).
bool ShowableName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

QString ReadFontFullName(const QByteArray& font, QString* why, qint64 face)
{
    constexpr quint16 FullNameId = 4;
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    const QString damaged = QStringLiteral("tabulka jmen písma je poškozená.");
    quint16 tables = 0;
    if (!Read16(font, face + 4, tables))
        return fail(damaged);
    // the table, wholly within the bytes
    qint64 table = -1, tableLength = 0;
    for (int i = 0; i < tables && table < 0; ++i) {
        const qint64 entry = face + 12 + qint64(i) * 16;
        quint32 offset = 0, length = 0;
        if (entry + 16 > font.size() || !Read32(font, entry + 8, offset) || !Read32(font, entry + 12, length))
            return fail(damaged);
        if (font.mid(entry, 4) == "name") {
            table = offset;
            tableLength = length;
        }
    }
    if (table < 0)
        return fail(QStringLiteral("písmo nemá tabulku jmen."));
    quint16 count = 0, storage = 0;
    if (table + tableLength > font.size() || tableLength < 6 || !Read16(font, table + 2, count)
        || !Read16(font, table + 4, storage) || 6 + qint64(count) * 12 > tableLength || storage > tableLength)
        return fail(damaged);
    // the best record of the name whose text lies within the table and
    // reads as a name; among records of one rank the lowest language, then
    // the first
    QString best;
    int bestRank = 4;
    quint16 bestLanguage = 0;
    bool unreadable = false;
    for (int k = 0; k < count; ++k) {
        const qint64 record = table + 6 + qint64(k) * 12;
        quint16 platform = 0, encoding = 0, language = 0, id = 0, length = 0, at = 0;
        Read16(font, record, platform);
        Read16(font, record + 2, encoding);
        Read16(font, record + 4, language);
        Read16(font, record + 6, id);
        Read16(font, record + 8, length);
        Read16(font, record + 10, at);
        const int rank = id == FullNameId ? NameRecordRank(platform, encoding, language) : -1;
        if (rank < 0 || rank > bestRank || (rank == bestRank && language >= bestLanguage))
            continue;
        const bool utf16 = platform != 1;
        const qint64 start = table + storage + at;
        if (qint64(storage) + at + length > tableLength || length > FontNameMaxBytes || (utf16 && length % 2 != 0)) {
            unreadable = true;
            continue;
        }
        QString name;
        if (utf16) {
            name.resize(length / 2);
            for (int c = 0; c < length / 2; ++c) {
                quint16 unit = 0;
                Read16(font, start + 2 * c, unit);
                name[c] = QChar(unit);
            }
        } else {
            name = FromMacRoman(font.constData() + start, length);
        }
        if (!ShowableName(name)) {
            unreadable = true;
            continue;
        }
        best = name;
        bestRank = rank;
        bestLanguage = language;
    }
    if (!best.isEmpty())
        return best;
    return fail(unreadable ? damaged : QStringLiteral("tabulka jmen písma neuvádí jeho úplné jméno."));
}

namespace {

const QString NoFont = QStringLiteral("není to písmo TrueType ani OpenType.");
const QString TablesOutside = QStringLiteral("tabulky písma leží mimo soubor (písmo je poškozené).");

// TrueType outlines (1.0 or Apple's "true") or CFF outlines ("OTTO")
bool IsFaceVersion(quint32 version)
{
    return version == 0x00010000 || version == 0x74727565 || version == 0x4f54544f;
}

// Whether the first bytes of a font file begin a collection of faces.
bool IsCollection(const QByteArray& start)
{
    return start.startsWith("ttcf");
}

// Why a face of a collection (its index) is refused.
QString FaceOfCollection(qsizetype face, const QString& why)
{
    return QStringLiteral("%1. písmo sbírky: %2").arg(QString::number(face + 1), why);
}

// How many bytes from the start of a font file hold its header and its
// faces' table directories, as far as its first bytes (start) tell: more
// than start holds when it must be read further and asked again. The
// offsets of the faces' directories go to faces once start holds them all.
// 0 with why when the bytes are no font or collection of faces this reads.
qint64 DirectoriesLength(const QByteArray& start, QList<qint64>& faces, QString& why)
{
    if (start.size() < 12) {
        why = NoFont;
        return 0;
    }
    QList<qint64> at;
    qint64 length = 12;
    const bool collection = IsCollection(start);
    if (collection) {
        quint16 major = 0;
        quint32 count = 0;
        Read16(start, 4, major);
        Read32(start, 8, count);
        if (major != 1 && major != 2) {
            why = QStringLiteral("sbírka písem neznámé verze %1.").arg(major);
            return 0;
        }
        if (count == 0 || count > quint32(FontCollectionMaxFaces)) {
            why = QStringLiteral("sbírka uvádí %1 písem, načte se sbírka nejvýše %2 písem.")
                      .arg(QString::number(count), QString::number(FontCollectionMaxFaces));
            return 0;
        }
        length = 12 + 4 * qint64(count);
        if (start.size() < length)
            return length;
        const qint64 header = length;
        for (quint32 i = 0; i < count; ++i) {
            quint32 offset = 0;
            Read32(start, 12 + 4 * qint64(i), offset);
            if (offset < header) {
                why = QStringLiteral("písmo sbírky leží v její hlavičce (sbírka je poškozená).");
                return 0;
            }
            at << offset;
            length = std::max(length, qint64(offset) + 12);
        }
        if (start.size() < length)
            return length;
    } else {
        at << 0;
    }
    for (qsizetype i = 0; i < at.size(); ++i) {
        quint32 version = 0;
        quint16 tables = 0;
        Read32(start, at[i], version);
        Read16(start, at[i] + 4, tables);
        if (!IsFaceVersion(version) || tables == 0 || tables > FontMaxTables) {
            why = IsFaceVersion(version) && tables > FontMaxTables
                      ? QStringLiteral("písmo uvádí %1 tabulek, písmo jich mívá nejvýše %2 (písmo je poškozené).")
                            .arg(QString::number(tables), QString::number(FontMaxTables))
                      : NoFont;
            if (collection)
                why = FaceOfCollection(i, why);
            return 0;
        }
        length = std::max(length, at[i] + 12 + 16 * qint64(tables));
    }
    if (start.size() >= length)
        faces = at;
    return length;
}

} // namespace

qint64 FontFileTablesEnd(qint64 fileSize, qint64 limit, const TReadFontStart& readStart, QString& why)
{
    QByteArray start;
    if (!readStart(std::min<qint64>(12, fileSize), start)) {
        why = FontUnreadableText;
        return -1;
    }
    // the header, then the directories' offsets, then the directories: each
    // read asks for more than the last, and never past the file or the limit
    QList<qint64> faces;
    qint64 length = 0;
    while ((length = DirectoriesLength(start, faces, why)) > start.size()) {
        if (length > fileSize) {
            why = TablesOutside;
            return -1;
        }
        if (length > limit)
            return length;
        if (!readStart(length, start)) {
            why = FontUnreadableText;
            return -1;
        }
    }
    if (length == 0)
        return -1;
    qint64 end = length;
    for (const qint64 face : faces) {
        quint16 tables = 0;
        Read16(start, face + 4, tables);
        for (qint64 entry = face + 12; entry < face + 12 + 16 * qint64(tables); entry += 16) {
            quint32 offset = 0, size = 0;
            Read32(start, entry + 8, offset);
            Read32(start, entry + 12, size);
            if (size == 0)
                continue;
            if (offset < length || qint64(offset) + size > fileSize) {
                why = TablesOutside;
                return -1;
            }
            end = std::max(end, qint64(offset) + size);
        }
    }
    return std::min((end + 3) & ~qint64(3), fileSize);
}

qint64 FontFileTablesEnd(const QByteArray& file, qint64 limit, QString& why)
{
    const auto readStart = [&file](qint64 length, QByteArray& bytes) {
        if (length > file.size())
            return false;
        bytes = file.left(qsizetype(length));
        return true;
    };
    return FontFileTablesEnd(file.size(), limit, readStart, why);
}

QStringList ReadFontFullNames(const QByteArray& file, QString* why)
{
    QList<qint64> faces;
    QString failure;
    const qint64 length = DirectoriesLength(file, faces, failure);
    if (length == 0 || length > file.size()) {
        if (why)
            *why = length == 0 ? failure : TablesOutside;
        return {};
    }
    QStringList names;
    for (qsizetype i = 0; i < faces.size(); ++i) {
        const QString name = ReadFontFullName(file, &failure, faces[i]);
        if (name.isEmpty()) {
            if (why)
                *why = IsCollection(file) ? FaceOfCollection(i, failure) : failure;
            return {};
        }
        names << name;
    }
    return names;
}

} // namespace base
