/*
 * Reads and writes the configuration record files and other files the programs take their settings
 * from. ReadProgramsFile resolves the name, opens it through platform::OpenProgramsFile and sorts
 * a failed open by errno into Missing, Foreign or Failed. On success it reads at most the limit
 * from that same descriptor and notes whether this user may replace the file. The record helpers
 * split bytes into fixed-length records, first as plain bytes and then unscrambled, and
 * BytesOfRecords joins them back. WriteConfigFile builds a new file under a fresh name beside the
 * target and renames it over the name.
 */
#include "base/RaConfigFiles.h"

#include "base/RaConfig.h"
#include "base/RaConvert.h"
#include "base/RaRecFile.h"
#include "base/RaScramble.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// The records of plain bytes as the data engine's opening finds them, the
// length taken from the bytes.
bool PlainRecords(const QByteArray& bytes, QList<QByteArray>& records)
{
    // Cleared first, so a false return always leaves no records.
    records.clear();
    TDataFileInfo info;
    if (!RecordLengthOfBytes(bytes, 0, info))
        return false;
    // With count 3 and length 80 the records are bytes 0..79, 80..159 and 160..239; bytes after
    // count times length, such as a closing Ctrl-Z, are not taken.
    for (quint32 i = 0; i < info.count; ++i)
        records << bytes.mid(qsizetype(i) * info.length, info.length);
    return true;
}

} // namespace

TConfigFile ReadConfigFile(const QString& name)
{
    return ReadProgramsFile(name, ConfigFileMaxBytes);
}

TConfigFile ReadProgramsFile(const QString& name, qint64 limit)
{
    TConfigFile file;
    const QString resolved = platform::ResolvePath(name);
    // An empty resolution stays empty, so the open below is skipped and the result is Missing.
    file.path = resolved.isEmpty() ? resolved : QFileInfo(resolved).absoluteFilePath(); // named in full
    QString reason;
    // The comma expression sets errno to ENOENT and yields -1, so the error branch below sees
    // ENOENT.
    const int fd = file.path.isEmpty() ? (errno = ENOENT, -1)
                                       : platform::OpenProgramsFile(file.path, O_RDONLY, &reason);
    if (fd < 0) {
        // Saved at once, before OwnerNameOf or other calls can change errno.
        const int error = errno;
        // A missing name, or a path component that is not a folder, is Missing rather than an
        // error.
        if (error == ENOENT || error == ENOTDIR) {
            file.result = TConfigRead::Missing;
        } else if (error == ELOOP || error == EINVAL || error == EPERM) {
            // whoever placed it, nothing is taken from it; its owner only names it
            file.result = TConfigRead::Foreign;
            file.owner = platform::OwnerNameOf(file.path, false);
            file.reason = reason;
        } else {
            file.result = TConfigRead::Failed;
            file.code = platform::WinErrorFromErrno(error);
            // The open's own reason wins; without one, the text comes from the code.
            file.reason = reason.isEmpty() ? platform::FileErrorReason(file.code) : reason;
        }
        return file;
    }
    struct stat st {};
    // Root may always replace the file; anyone else only when fstat of the open descriptor shows
    // them as its owner. A failed fstat gives false.
    file.mayReplace = ::geteuid() == 0 || (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid());
    const int error = platform::ReadOpenFile(fd, limit, file.bytes);
    ::close(fd);
    if (error != 0) {
        file.result = TConfigRead::Failed;
        // EFBIG, the file exceeding the limit, is reported as invalid data rather than by its
        // errno code.
        file.code = error == EFBIG ? int(platform::ErrInvalidData) : platform::WinErrorFromErrno(error);
        file.reason = platform::FileErrorReason(file.code);
        // Cleared so that a Failed result never carries part of the file.
        file.bytes.clear();
        return file;
    }
    file.result = TConfigRead::Read;
    return file;
}

QString ForeignConfigText(const TConfigFile& file)
{
    return QStringLiteral("Konfigurace \"%1\" nepatří instalaci (vlastník %2): %3")
        .arg(file.path, file.owner, file.reason);
}

QString ForeignProgramsFileText(const TConfigFile& file, const QString& what)
{
    return QStringLiteral("Soubor \"%1\" určuje %2, ale nepatří instalaci (vlastník %3): %4")
        .arg(file.path, what, file.owner, file.reason);
}

QString ForeignProgramsFileAdvice()
{
    return QStringLiteral("Zkontrolujte jej, odstraňte jej a spusťte instalaci znovu jako uživatel %1, který program "
                          "nainstaloval; ta soubory instalace nakopíruje nové, uzavřené zápisu skupiny.")
        .arg(ProgramsOwnerName());
}

QString DamagedConfigText(const TConfigFile& file)
{
    return QStringLiteral("Konfigurace \"%1\" je poškozená: nejsou v ní celé věty záznamového souboru.").arg(file.path);
}

QString ProgramsOwnerName()
{
    return platform::UserName(platform::ProgramsOwner());
}

bool AnyRecordsOfBytes(const QByteArray& bytes, QList<QByteArray>& records, bool* scrambled)
{
    // Reset first, so it reads true only when the unscrambled attempt succeeded.
    if (scrambled)
        *scrambled = false;
    if (PlainRecords(bytes, records))
        return true;
    // as the engine's open tries again: the whole file unscrambled over its positions
    QByteArray plain = bytes;
    // Unscrambles a copy from file position 1, so the caller's bytes stay as given if this attempt
    // fails too.
    ScrambleFileBytes(plain.data(), 1, plain.size());
    if (!PlainRecords(plain, records))
        return false;
    if (scrambled)
        *scrambled = true;
    return true;
}

bool RecordsOfBytes(const QByteArray& bytes, int length, QList<QByteArray>& records, bool* scrambled)
{
    // An empty record list passes whatever length is asked for.
    if (AnyRecordsOfBytes(bytes, records, scrambled) && (records.isEmpty() || records.first().size() == length))
        return true;
    records.clear();
    return false;
}

QByteArray BytesOfRecords(const QList<QByteArray>& records, bool scrambled)
{
    QByteArray bytes = records.isEmpty() ? QByteArray() : records.first();
    for (qsizetype i = 1; i < records.size(); ++i)
        bytes += records.at(i);
    // Scrambles from position 1 over the whole joined file, the reverse of the second attempt in
    // AnyRecordsOfBytes.
    if (scrambled)
        ScrambleFileBytes(bytes.data(), 1, bytes.size());
    return bytes;
}

QByteArray WidenedConfigRecord(const QByteArray& oldRecord)
{
    QByteArray record(ConfigRecordLength, ' ');
    // With insertAt 0 the added blanks go in front of the CR LF, so the old fields keep their
    // offsets.
    BuildLongerRecord(oldRecord.constData(), quint16(oldRecord.size()), record.data(), ConfigRecordLength, 0);
    // in the older layout each folder field of 30 characters takes 60
    if (oldRecord.size() <= OldConfigRecordLength)
        for (const int offset : {CfProgramDir, CfDataDir, CfReportDir, CfWorkDir, CfErrorDir})
            WidenField30(record.data(), ConfigRecordLength, quint16(offset + 1));
    return record;
}

bool ConfigRecordsOfBytes(const QByteArray& bytes, QList<QByteArray>& records, bool* scrambled, bool* widened)
{
    if (widened)
        *widened = false;
    // No records, or records longer than today's, are not a configuration this code can read.
    if (!AnyRecordsOfBytes(bytes, records, scrambled) || records.isEmpty()
        || records.first().size() > ConfigRecordLength) {
        records.clear();
        return false;
    }
    // Records already at today's length come back unchanged and widened stays false.
    if (records.first().size() == ConfigRecordLength)
        return true;
    for (QByteArray& record : records)
        record = WidenedConfigRecord(record);
    if (widened)
        *widened = true;
    return true;
}

bool ConfigRecordOfBytes(const QByteArray& bytes, QByteArray& record, bool* scrambled)
{
    QList<QByteArray> records;
    if (!ConfigRecordsOfBytes(bytes, records, scrambled))
        return false;
    record = records.first();
    return true;
}

int WriteConfigFile(const QString& name, const QByteArray& bytes)
{
    const QString path = platform::ResolvePath(name);
    platform::TPlace place;
    // Find resolves the folder and the name within it; a failure reports its errno.
    if (path.isEmpty() || !place.Find(path))
        return platform::WinErrorFromErrno(path.isEmpty() ? ENOENT : errno);
    QByteArray temporary;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW only creates a new entry and never opens one that already stood at
    // the temporary name; it starts readable and writable by its owner only.
    const bool made = MakeWithFreshName([&] {
        temporary = QFile::encodeName(QFileInfo(SiblingTempName(path)).fileName());
        fd = ::openat(place.Folder(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
        return fd >= 0;
    });
    if (!made)
        return platform::WinErrorFromErrno(errno);
    // The final mode is set on the descriptor, and only when that works are the bytes written.
    int code = platform::ChangeModeOf(fd, ConfigFileMode) ? 0 : platform::WinErrorFromErrno(errno);
    if (code == 0)
        platform::WriteAllAt(fd, bytes, code);
    if (code == 0)
        code = platform::FlushToDisk(fd);
    ::close(fd);
    // over the entry at the name itself: whatever stood there is replaced, never followed nor written into
    if (code == 0 && ::renameat(place.Folder(), temporary.constData(), place.Folder(), place.Name().constData()) != 0)
        code = platform::WinErrorFromErrno(errno);
    // After any failure the temporary is removed and the file at the name is left as it was.
    if (code != 0)
        ::unlinkat(place.Folder(), temporary.constData(), 0);
    return code;
}

} // namespace base
