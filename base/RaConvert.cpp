/*
 * Lengthens the records of a record file and moves finished files onto their names.
 * ConvertRecordLength checks the file, opens it held against writers, checks free space and makes
 * a dated backup. CopyRecords then reads the records in chunks, builds each longer record, lets
 * the callback reshape or drop it, scrambles it again when needed and appends it to a TTempFile.
 * TTempFile::Replace flushes that file, gives it the old time stamp and renames it over the
 * target, and its destructor erases it when the replacement never happened. BackupFolderFor names
 * the backup folders from PackedFileDate, and Era_renam renames, or copies and erases, a closed
 * data file.
 */
#include "base/RaConvert.h"

#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaFiles.h"
#include "base/RaMemory.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// About 64 KiB of old records are read and converted per pass.
constexpr qint64 kChunkBytes = 64 * 1024;
// How many random names are tried while each one already exists.
constexpr int kTempNameTries = 100;

// The absolute path of a name, resolved through the path layer.
QString FullPath(const QString& name)
{
    const QString resolved = platform::ResolvePath(name);
    if (resolved.isEmpty())
        return QString();
    // A relative resolved name is made absolute against the current folder and cleaned of "." and
    // ".." steps.
    return QDir::cleanPath(QDir::current().absoluteFilePath(resolved));
}

QString FolderOf(const QString& fullPath)
{
    // The folder keeps its trailing slash; a name without any slash gives an empty folder.
    return fullPath.left(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Others may read the file being converted (the backup copy does), nobody may write it.
constexpr TFileMode kConversionMode{platform::TAccess::Read, platform::TShare::DenyWrite};

// A new file of a random name beside the file it converts, erased when it
// goes unless it replaced that file.
class TTempFile
{
public:
    // Made as a save of the file (old: what stands at its name) makes its
    // new file, in the folder reached by the link rule.
    TTempFile(const QString& target, const struct stat& old) : m_target(target)
    {
        if (!m_place.Find(target))
            RaiseInOutError(platform::WinErrorFromErrno(errno), target);
        int error = EEXIST;
        // The loop goes on only while the chosen name already exists; any other error stops it at
        // once.
        for (int i = 0; i < kTempNameTries && error == EEXIST; ++i) {
            m_path = FolderOf(target) + TempName8() + QStringLiteral(".tmp");
            // The stat of the held file is passed along for the new file, which is made in the
            // folder that Find reached.
            m_fd = platform::MakeSavedFile(m_place.Folder(), QFile::encodeName(QFileInfo(m_path).fileName()), &old);
            error = m_fd < 0 ? errno : 0;
        }
        if (m_fd < 0)
            RaiseInOutError(error == EEXIST ? int(platform::ErrFileExists) : platform::WinErrorFromErrno(error),
                            m_path);
    }
    ~TTempFile()
    {
        // When the conversion ends early, by an exception or otherwise, the descriptor is closed
        // and the temporary file erased.
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_done)
            ::unlinkat(m_place.Folder(), Name().constData(), 0);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    void Append(const char* data, qint64 count)
    {
        int e = platform::ErrOk;
        // Each part goes at the current end; a write that fails without a code is reported as a
        // full disk.
        if (!platform::WriteAllAt(m_fd, QByteArray::fromRawData(data, qsizetype(count)), e, off_t(m_size)))
            RaiseInOutError(e != platform::ErrOk ? e : platform::ErrDiskFull, m_path);
        m_size += count;
    }

    // Writes through to the disk, then takes the target's place (with its
    // time stamp) in one step.
    void Replace(const QDateTime& age)
    {
        const int flushed = platform::FlushToDisk(m_fd);
        if (flushed != platform::ErrOk)
            RaiseInOutError(flushed, m_path);
        const qint64 ms = age.toMSecsSinceEpoch();
        // UTIME_OMIT leaves the access time; the modification time becomes age, so for example
        // 1500 ms becomes 1 s and 500000000 ns.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
        (void)::futimens(m_fd, times);
        ::close(m_fd);
        // Marked closed so that the destructor does not close it a second time.
        m_fd = -1;
        // over the entry at the name itself, in the folder the file was made in
        if (::renameat(m_place.Folder(), Name().constData(), m_place.Folder(), m_place.Name().constData()) != 0)
            RaiseInOutError(platform::WinErrorFromErrno(errno), m_target);
        // Set only after the rename succeeds; if the rename raises, the destructor erases the
        // temporary.
        m_done = true;
    }

private:
    QByteArray Name() const { return QFile::encodeName(QFileInfo(m_path).fileName()); }

    QString m_target;
    platform::TPlace m_place; // the target's folder by the link rule, and its name there
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_done = false;
};

// 0 when the conversion may hold the file; 32 while another opener writes it.
int ProbeForConversion(const QString& path)
{
    platform::TFileHandle probe;
    // Returns the open's result code; the probe handle closes again when the function returns.
    return probe.Open(path, kConversionMode.access, kConversionMode.share, platform::TCreation::OpenExisting);
}

// "C" for "C:\...", else the root of the file system holding the folder.
QString DriveText(const QString& name, const QStorageInfo& storage)
{
    // For "C:\DATA" the colon is at index 1, which gives "C".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0)
        return name.at(colon - 1).toUpper();
    return storage.rootPath();
}

// Too little room for the converted file ends the program before anything is written.
void CheckFreeSpace(const QString& name, const QString& folder, qint64 need)
{
    const QStorageInfo storage(folder);
    // An unusable file system counts as -1 bytes free, which is always less than the need.
    const qint64 free = storage.isValid() ? storage.bytesAvailable() : -1;
    if (free >= need)
        return;
    ErrorBox(QStringLiteral("Na disku ") + DriveText(name, storage) + QStringLiteral(": je prostor ")
                 + NumToText(free),
             QStringLiteral("Potřebujeme ") + NumToText(need), true);
}

// The progress box of the conversion, closed however the conversion ends.
class TConversionProgress
{
public:
    TConversionProgress(bool show, const QString& name, quint32 total)
    {
        // Without the box m_box stays 0, so Step does nothing; the destructor still calls
        // ProgressClose.
        if (!show)
            return;
        const QChar quote = QLatin1Char('"');
        ProgressOpen(m_box, QStringLiteral("Probíhá konverze souboru ") + quote + name + quote, QStringLiteral("vět"),
                     m_step, int(total));
    }
    ~TConversionProgress() { ProgressClose(m_box, QString(), false); }
    TConversionProgress(const TConversionProgress&) = delete;
    TConversionProgress& operator=(const TConversionProgress&) = delete;

    void Step(quint32 position)
    {
        // The max keeps a step of 0 from dividing by zero; with a step of 100 the box moves at
        // records 100, 200 and so on.
        if (m_box != 0 && position % quint32(std::max(m_step, 1)) == 0)
            ProgressStep(m_box, int(position));
    }

private:
    int m_box = 0;
    int m_step = 1;
};

struct TConversion {
    quint16 oldLength;
    quint16 newLength;
    quint16 insertAt;
    quint32 count;
    bool scrambled;
    // Held by reference, so the conversion must not outlive the caller's callback.
    const TConvertCallback& callback;
};

// Converts the records of the open source into the temporary file.
void CopyRecords(TDataFile& source, TTempFile& target, const TConversion& c, TConversionProgress& progress)
{
    // With 100-byte records a chunk is 655 records; because a quint16 length stays below 64 KiB, a
    // chunk always holds at least one record.
    const quint32 chunk = quint32(std::max<qint64>(1, kChunkBytes / c.oldLength));
    TEngineBlock in(qint64(chunk) * c.oldLength);
    TEngineBlock out(qint64(chunk) * c.newLength);
    qint64 kept = 0;
    for (quint32 first = 1; first <= c.count;) {
        const quint32 wanted = std::min(chunk, c.count - first + 1);
        quint32 read = 0;
        Rrecsfil(source, first, wanted, in.Data(), read); // unscrambles
        // A short read means the file ended before its counted records and stops the conversion.
        if (read != wanted)
            RaiseInOutError(platform::ErrHandleEof, FileRecName(source));
        qint64 bytes = 0;
        for (quint32 j = 0; j < wanted; ++j) {
            const quint32 number = first + j;
            progress.Step(number);
            // Kept records are packed one after another; a dropped record's place is reused by the
            // next one, because bytes does not grow.
            char* record = out.Data() + bytes;
            BuildLongerRecord(in.Data() + qint64(j) * c.oldLength, c.oldLength, record, c.newLength, c.insertAt);
            if (c.callback && !c.callback(record, c.oldLength, c.newLength, number))
                continue;
            // CR LF are set again after the callback, in case it wrote over them.
            record[c.newLength - 2] = '\r';
            record[c.newLength - 1] = '\n';
            if (c.scrambled) // output positions run on without the dropped records
                ScrambleFileBytes(record, kept * c.newLength + 1, c.newLength);
            ++kept;
            bytes += c.newLength;
        }
        target.Append(out.Data(), bytes);
        first += wanted;
    }
}

} // namespace

// Example: an old length of 10 (8 bytes of data and CR LF), a new length of 14 and insertAt 4 copy
// old bytes 1..3 to 1..3 and old bytes 4..8 to 8..12, leave 4 blanks at 4..7 and put CR LF at
// 13..14.
void BuildLongerRecord(const char* oldRecord, quint16 oldLength, char* newRecord, quint16 newLength,
                       quint16 insertAt)
{
    std::memset(newRecord, ' ', newLength);
    const int l = oldLength;
    const int n = newLength;
    // An insertAt of 0 or beyond the data becomes the CR position, so every data byte is copied to
    // the front and nothing is moved.
    const int k = (insertAt == 0 || insertAt > l - 1) ? l - 1 : insertAt;
    if (k > 1)
        std::memcpy(newRecord, oldRecord, size_t(k - 1));
    const int moved = l - 1 - k; // old bytes k .. l-2
    if (moved > 0)
        std::memcpy(newRecord + (n - l + k - 1), oldRecord + (k - 1), size_t(moved));
    newRecord[n - 2] = '\r';
    newRecord[n - 1] = '\n';
}

bool ConvertRecordLength(const QString& name, quint16 newLength, quint16 insertAt, const TConvertCallback& callback,
                         bool checkDisk, bool showProgress)
{
    if (!FileExistsS(name))
        return false;
    const QString path = FullPath(name);
    // Only a sharing violation turns the conversion down here; other probe errors are left to
    // TxOpen.
    if (ProbeForConversion(path) == platform::ErrSharingViolation)
        return false;
    TDataFile source; // held against writers until the converted file has replaced it
    TDataFileInfo info;
    {
        // The conversion mode applies only while TxOpen opens the file.
        const TFileModeGuard mode(kConversionMode);
        TxOpen(source, path, info);
    }
    // Checked before any backup, so a file that is already long enough or empty stays untouched.
    if (info.length >= newLength || info.count == 0)
        return false;
    const QString folder = FolderOf(path);
    if (checkDisk)
        CheckFreeSpace(name, folder, qint64(newLength) * info.count + 512);
    // Read before the backup and the conversion, and given to the converted file by Replace.
    const QDateTime age = QFileInfo(path).lastModified();
    if (!BackupBeforeConversion(path, showProgress, CfgWorkDir)) {
        ErrorBox(QStringLiteral("Soubor \"") + ShortFileName(name, 50) + QStringLiteral("\" nelze zálohovat"),
                 QStringLiteral("Konverze souboru neproběhla"), false);
        return false;
    }
    struct stat held {};
    // The stat of the very file held open is what the temporary file is made from.
    if (::fstat(source.Handle().Descriptor(), &held) != 0)
        RaiseInOutError(platform::ErrAccessDenied, path);
    TTempFile target(path, held);
    const bool scrambled = (source.State.Flags & kFlagScrambled) != 0; // as the reads unscramble
    const TConversion conversion{info.length, newLength, insertAt, info.count, scrambled, callback};
    {
        // The inner scope closes the progress box before the replacement, even when CopyRecords
        // raises.
        TConversionProgress progress(showProgress, name, info.count);
        CopyRecords(source, target, conversion, progress);
    }
    // Replaced before the source is closed, so no writer can reach the old file in between.
    target.Replace(age);
    source.Close();
    return true;
}

bool ConvertRecordFile(const QString& name, quint16 newLength, quint16 insertAt, const TConvertCallback& callback,
                       bool checkDisk)
{
    return ConvertRecordLength(name, newLength, insertAt, callback, checkDisk, true);
}

bool WidenRecordFile(const QString& name, quint16 newLength, quint16 insertAt)
{
    return ConvertRecordFile(name, newLength, insertAt, nullptr, true);
}

quint32 PackedFileDate(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Years before 1980 count as 0, and seconds are halved, so 59 seconds are stored as 29.
    const quint32 date = quint32(std::max(d.year() - 1980, 0)) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    // The date takes the high 16 bits and the time the low 16.
    return date << 16 | time;
}

QString BackupFolderFor(const QString& fullPath, const QDateTime& when)
{
    // The number is written as 9 upper-case hex digits, so 0x12345678 gives "012345678.BAK".
    return FolderOf(fullPath) + QStringLiteral("ZALOHA/")
           + QStringLiteral("%1").arg(PackedFileDate(when), 9, 16, QLatin1Char('0')).toUpper()
           + QStringLiteral(".BAK/");
}

bool BackupBeforeConversion(const QString& name, bool showPanel, const QString& excludedFolder)
{
    return BackupBeforeConversion(name, showPanel, excludedFolder, QDateTime::currentDateTime());
}

bool BackupBeforeConversion(const QString& name, bool showPanel, const QString& excludedFolder,
                            const QDateTime& when)
{
    const QString path = FullPath(name);
    const QString folder = BackupFolderFor(path, when);
    // A backup folder inside the excluded folder, compared without case, means no copy is made and
    // the result is true.
    if (!excludedFolder.isEmpty() && folder.startsWith(FullPath(excludedFolder) + QLatin1Char('/'), Qt::CaseInsensitive))
        return true;
    if (platform::MakeFolder(folder, true) != platform::ErrOk)
        return false;
    const QString target = folder + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString candidate = target;
    // While the name is taken, ".001", ".002" and so on are added to the plain name.
    for (int i = 1; platform::PathExists(candidate); ++i)
        candidate = target + QLatin1Char('.') + ZeroPad3(i);
    return CopyFileWithPanel(path, candidate, showPanel);
}

namespace {

// A rename, or across file systems a copy beside the target that then takes
// its name; the source goes only when the target is complete.
void MoveReplacing(const QString& from, const QString& to)
{
    // Any failed rename, not only one across file systems, falls back to the copy.
    const int renamed = platform::RenamePath(from, to);
    if (renamed == platform::ErrOk)
        return;
    // A failed copy reports the rename's code against the new name.
    if (!CopyFileWithPanel(from, to, false))
        RaiseInOutError(renamed, to);
    const int erased = platform::DeletePath(from);
    if (erased != platform::ErrOk)
        RaiseInOutError(erased, from);
}

} // namespace

void Era_renam(TDataFile& f, TDataFile& g, const QString& newName, bool replace)
{
    // Raised before either file is closed or moved.
    if (!replace && FileExistsS(newName))
        RalunError(QStringLiteral("Era_renam"), newName.left(82), platform::ErrSharingViolation);
    // The record size is saved here and set again after Assign gives f its new name.
    const quint32 recordSize = f.RecSize;
    const QString from = FullPath(f.Name);
    const QString to = FullPath(newName);
    f.Close();
    if (replace)
        g.Close();
    MoveReplacing(from, to);
    // g is erased only when it still exists and names another file than the one just moved there.
    if (replace && !g.Name.isEmpty() && FullPath(g.Name) != to && FileExistsS(g.Name)) {
        const int erased = platform::DeletePath(g.Name);
        if (erased != platform::ErrOk)
            RaiseInOutError(erased, g.Name);
    }
    f.Assign(newName);
    f.RecSize = recordSize;
}

void RenameToNew(TDataFile& f, const QString& newName)
{
    TDataFile none;
    // An empty partner file and no replacement, so an existing new name raises.
    Era_renam(f, none, newName, false);
}

void WidenField30(char* record, quint16 recordLength, quint16 position)
{
    const int q = position;
    // Example: with a record length of 200 and position 11, bytes 40..166 move to 70..196, blanks
    // fill 40..69, and bytes 197..199 stay; a field too near the end leaves the record unchanged.
    const int moved = int(recordLength) - q - 62;
    if (q < 1 || moved < 0)
        return;
    char* tail = record + (q - 1) + 30;
    std::memmove(tail + 30, tail, size_t(moved));
    std::memset(tail, ' ', 30);
}

} // namespace base
