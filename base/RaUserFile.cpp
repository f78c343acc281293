/*
 * Keeps a shared file of fixed 93-byte records, each scrambled with its own record number, and
 * runs the password login against it. TUserFileAccess opens the file around every transfer without
 * denying other stations, and retries locked ranges through TLockWait. TUserRecord turns a record
 * into its fields at fixed offsets and back. CheckAnswer checks the file's size against the length
 * held in its header, then looks up the entry for the name and group. RecordLoginResult writes
 * refusals, counters and password digests back, appending an entry when there is none.
 * TPasswordDialog drives the prompts through the replaceable TLoginRoutines and turns input/output
 * errors into message boxes.
 */
#include "base/RaUserFile.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaRecFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"

#include "platform/RFile.h"
#include "platform/RUiService.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>

#include <openssl/evp.h>


namespace base {

// Compared, as code-page 1250 bytes, with the answers given for names that have no entry; also
// hashed into the administrator entry of a new file.
QString UserDefaultPassword = QStringLiteral("mivo");

namespace {

// Byte offsets in a 93-byte record. A short string is a length byte followed by its capacity: the
// name spans 0..8, the group 9..17, the password 18..48 and the time 56..64. The date at 50 is six
// bare bytes. The counters are little-endian 32-bit integers at 65 and 69. Bytes 74..92 (19 of
// them) are kept as they are.
constexpr int OffName = 0;
constexpr int OffGroup = 9;
constexpr int OffPassword = 18;
constexpr int OffRefused = 49;
constexpr int OffDate = 50;
constexpr int OffTime = 56;
// In the header record, this same offset holds the file length.
constexpr int OffTotal = 65;
constexpr int OffRecent = 69;
constexpr int OffKind = 73;
constexpr int OffRest = 74;
constexpr int NameLength = 8;
constexpr int TimeLength = 8;

// The marker of a digest field: a control character no prompt lets through.
constexpr char DigestMarker = '\x01';
// 21 bytes give exactly 28 base64 characters, because 21 is divisible by 3. With the marker that
// makes 29, which fits the 30-byte password field.
constexpr int DigestBytes = 21; // 28 characters of base64, no fill
// Changing the count, the salt or the digest size makes every stored digest stop matching.
constexpr int DigestIterations = 20000;
const QByteArray AdminName = QByteArrayLiteral("ADMIN");

QByteArray ShortString(const QByteArray& record, int offset, int capacity)
{
    // The length byte is clamped, so a corrupt length of 200 in the name still yields at most 8
    // bytes. The caller must pass a record long enough for offset plus capacity.
    const int length = qMin(int(quint8(record.at(offset))), capacity);
    return record.mid(offset + 1, length);
}

void PutShortString(QByteArray& record, int offset, int capacity, const QByteArray& text)
{
    // Writing "ADMIN" into the name stores 5 at offset 0, the letters at 1..5 and zeros at 6..8,
    // so no bytes of an older, longer value remain.
    const QByteArray value = text.left(capacity);
    record[offset] = char(value.size());
    for (int i = 0; i < capacity; ++i)
        record[offset + 1 + i] = i < value.size() ? value.at(i) : '\0';
}

qint32 GetInt32(const QByteArray& record, int offset)
{
    // Needs four bytes from the offset on; callers pad the record to 93 bytes first.
    return qFromLittleEndian<qint32>(record.constData() + offset);
}

void PutInt32(QByteArray& record, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, record.data() + offset);
}

QByteArray UpperCz(const QByteArray& text)
{
    // Upper-cases byte by byte with UpCaseCz, so the text must already be in the file's code page.
    QByteArray result = text;
    for (char& c : result)
        c = UpCaseCz(c);
    return result;
}

[[noreturn]] void RaiseFileError(int code)
{
    RaiseInOutError(code, UserFileName());
}

// Another station holds a record of the file while it writes it: a moment
// is waited for quietly, then as for a locked record of a record file (the
// wait panel; the operator may stop waiting, which fails with 33).
class TLockWait
{
public:
    TLockWait(quint32 record, bool forWrite) : m_record(record), m_forWrite(forWrite) {}
    ~TLockWait()
    {
        // WaitForReservedFile advances the counter. The panel is closed only once the counter has
        // passed 1, and the destructor runs both after a transfer that succeeded and while an
        // error propagates.
        if (m_counter > 1)
            CloseInfoPanel(m_panel);
    }
    TLockWait(const TLockWait&) = delete;
    TLockWait& operator=(const TLockWait&) = delete;

    void Step()
    {
        // Spins 1 to 499 sleep 200 µs each, roughly 0.1 s in all, before the wait panel appears.
        if (++m_spins < QuietSpins) {
            QThread::usleep(200);
            return;
        }
        const QString line2 = (m_forWrite ? QStringLiteral("Zápis. ") : QStringLiteral("Čtení. "))
                              + QStringLiteral("Uzamčená věta č. ") + QString::number(m_record);
        // From here on, every step goes through WaitForReservedFile, which keeps m_panel and
        // m_counter across calls. A false result ends the wait as a lock violation.
        if (!WaitForReservedFile(m_panel, m_counter, QStringLiteral("Soubor ") + ShortFileName(UserFileName(), 50),
                                 line2))
            RaiseFileError(platform::ErrLockViolation);
    }

private:
    static constexpr int QuietSpins = 500;
    quint32 m_record;
    bool m_forWrite;
    int m_spins = 0;
    int m_panel = 0;
    quint16 m_counter = 0;
};

// The file is opened around every transfer so that stations share it.
class TUserFileAccess
{
public:
    // Checking a password only reads, so a file the user may not write still
    // answers; writes open it for writing.
    explicit TUserFileAccess(platform::TAccess access = platform::TAccess::ReadWrite)
    {
        // OpenExisting never creates the file: a missing file raises an input/output error naming
        // it.
        const int code = m_handle.Open(UserFileName(), access, platform::TShare::DenyNone,
                                       platform::TCreation::OpenExisting);
        if (code != platform::ErrOk)
            RaiseFileError(code);
    }

    QByteArray Read(quint32 record)
    {
        // Scrambling is keyed by record number, so a record can only be read back with the number
        // it was written under.
        QByteArray bytes(UserRecordLength, '\0');
        qint64 got = 0;
        TLockWait wait(record, false);
        int code = platform::ErrOk;
        // Only a lock violation retries; any other code ends the loop and is raised below.
        while ((code = m_handle.ReadAt(Offset(record), bytes.data(), UserRecordLength, &got))
               == platform::ErrLockViolation)
            wait.Step();
        if (code != platform::ErrOk)
            RaiseFileError(code);
        // A record past the end of the file reads short and is reported as end of file.
        if (got != UserRecordLength)
            RaiseFileError(platform::ErrHandleEof);
        ScrambleRecordKeyed(bytes.data(), UserRecordLength, qint32(record));
        return bytes;
    }

    // The parameter is a copy, so the padding and scrambling below never change the caller's
    // array.
    void Write(quint32 record, QByteArray bytes)
    {
        // Shorter input is padded with zeros; longer input is cut to 93 bytes.
        bytes = bytes.leftJustified(UserRecordLength, '\0', true);
        ScrambleRecordKeyed(bytes.data(), UserRecordLength, qint32(record));
        qint64 written = 0;
        TLockWait wait(record, true);
        int code = platform::ErrOk;
        while ((code = m_handle.WriteAt(Offset(record), bytes.constData(), UserRecordLength, &written))
               == platform::ErrLockViolation)
            wait.Step();
        if (code != platform::ErrOk)
            RaiseFileError(code);
        // A partial write is reported as a full disk.
        if (written != UserRecordLength)
            RaiseFileError(platform::ErrDiskFull);
    }

    qint64 Size()
    {
        qint64 size = 0;
        const int code = m_handle.Size(&size);
        if (code != platform::ErrOk)
            RaiseFileError(code);
        return size;
    }

    // The record after the last entry, locked for this access until it
    // closes; counted again under the lock, so two stations adding an entry
    // at the same moment never write the same record.
    quint32 LockNextRecord()
    {
        // The loop ends only when the record is locked and is still the one after the last entry.
        for (;;) {
            const quint32 record = NextRecord();
            TLockWait wait(record, true);
            int code = platform::ErrOk;
            // The wait lasts only while the end of the file stays put. If another station's entry
            // grows the file, the loop exits with a lock violation and starts again at the new
            // end.
            while ((code = m_handle.LockRange(Offset(record), UserRecordLength)) == platform::ErrLockViolation
                   && NextRecord() == record)
                wait.Step();
            if (code == platform::ErrLockViolation)
                continue; // another station's entry came: the one after it is locked
            if (code != platform::ErrOk)
                RaiseFileError(code);
            // Counted again under the lock. If the file grew between counting and locking, the
            // lock is released and the loop tries the next end.
            if (NextRecord() == record)
                return record;
            m_handle.UnlockRange(Offset(record), UserRecordLength);
        }
    }

private:
    // Record numbers start at 1: record 3 starts at offset 186.
    static qint64 Offset(quint32 record) { return qint64(record - 1) * UserRecordLength; }
    // record 2 belongs to the administrator: user entries start at 3
    quint32 NextRecord() { return std::max(quint32(Size() / UserRecordLength) + 1, UserFirstEntry); }

    platform::TFileHandle m_handle;
};

} // namespace

TUserRecord TUserRecord::Decode(const QByteArray& bytes)
{
    // Padding with zeros lets a short or empty input decode without reading past its end.
    const QByteArray r = bytes.leftJustified(UserRecordLength, '\0', true);
    TUserRecord entry;
    entry.Name = ShortString(r, OffName, NameLength);
    entry.Group = ShortString(r, OffGroup, NameLength);
    entry.Password = ShortString(r, OffPassword, UserPasswordLength);
    // Only a byte of exactly 1 counts as refused.
    entry.Refused = r.at(OffRefused) == 1;
    entry.RefusedDate = r.mid(OffDate, 6);
    entry.RefusedTime = ShortString(r, OffTime, TimeLength);
    entry.TotalRefusals = GetInt32(r, OffTotal);
    entry.RecentRefusals = GetInt32(r, OffRecent);
    entry.Kind = r.at(OffKind);
    entry.Rest = r.mid(OffRest);
    return entry;
}

QByteArray TUserRecord::Encode(const QByteArray& original) const
{
    // Rest is not written here: bytes 74..92 come from original unchanged.
    QByteArray r = original.leftJustified(UserRecordLength, '\0', true);
    PutShortString(r, OffName, NameLength, Name);
    PutShortString(r, OffGroup, NameLength, Group);
    PutShortString(r, OffPassword, UserPasswordLength, Password);
    r[OffRefused] = Refused ? 1 : 0;
    // Padded with spaces to six bytes, or cut to six.
    r.replace(OffDate, 6, RefusedDate.leftJustified(6, ' ', true));
    PutShortString(r, OffTime, TimeLength, RefusedTime);
    PutInt32(r, OffTotal, TotalRefusals);
    PutInt32(r, OffRecent, RecentRefusals);
    r[OffKind] = Kind;
    return r;
}

QString UserFileName()
{
    // No separator is added between the directory and the name.
    return CfgProgramDir + QStringLiteral("mivo.sys");
}

qint32 UserHeaderLength(const QByteArray& header)
{
    // A short header is zero-padded, so an empty one gives 0.
    return GetInt32(header.leftJustified(UserRecordLength, '\0', true), OffTotal);
}

void SetUserHeaderLength(QByteArray& header, qint32 length)
{
    header = header.leftJustified(UserRecordLength, '\0', true);
    PutInt32(header, OffTotal, length);
}

QByteArray ReadUserRecord(quint32 record)
{
    // Read-only access, so records can be read from a file this user may not write.
    return TUserFileAccess(platform::TAccess::Read).Read(record);
}

void WriteUserRecord(quint32 record, const QByteArray& bytes)
{
    TUserFileAccess().Write(record, bytes);
}

namespace {

// The user file's size (-1 when it is missing) and, when the size holds
// whole records, the length its header holds.
struct TUserFileSize {
    // Stored stays -1 unless the size holds whole records.
    qint64 Size = -1;
    qint64 Stored = -1;

    // 279 bytes are three whole records; 0 or 280 bytes are not.
    bool WholeRecords() const { return Size > 0 && Size % UserRecordLength == 0; }
    // A file of 279 bytes whose header says 186 is not valid.
    bool Valid() const { return WholeRecords() && Stored == Size; }
};

TUserFileSize MeasureUserFile()
{
    TUserFileSize measured;
    measured.Size = platform::FileSize64(UserFileName());
    // The header is read only when the size holds whole records, which includes at least one, so
    // reading record 1 cannot run short.
    if (measured.WholeRecords())
        measured.Stored = UserHeaderLength(ReadUserRecord(UserHeaderRecord));
    return measured;
}

// Why the file answers no password, naming it; empty when it is valid.
QString UserFileFault(const TUserFileSize& measured)
{
    if (measured.Valid())
        return QString();
    const QString file = QStringLiteral("Soubor uživatelů \"") + UserFileName() + QLatin1Char('"');
    if (measured.Size < 0)
        return file + QStringLiteral(" nebyl nalezen.");
    if (!measured.WholeRecords())
        return file + QStringLiteral(" je poškozený: má %1 bajtů, což není celý počet vět po %2 bajtech.")
                          .arg(measured.Size)
                          .arg(UserRecordLength);
    return file + QStringLiteral(" je poškozený: má %1 bajtů, ale jeho první věta uvádí %2.")
                      .arg(measured.Size)
                      .arg(measured.Stored);
}

} // namespace

qint32 ValidUserRecordCount()
{
    const TUserFileSize measured = MeasureUserFile();
    // For example, 279 bytes give 3 records.
    return measured.Valid() ? qint32(measured.Size / UserRecordLength) : -1;
}

QByteArray PasswordDigestField(const QByteArray& password, const QByteArray& name, const QByteArray& group)
{
    // The salt binds the digest to the name and group, so the same password gives different fields
    // for different entries. Changing an entry's name or group stops its digest from matching.
    const QByteArray salt = QByteArrayLiteral("mivo.sys|") + name + '|' + group;
    unsigned char digest[DigestBytes];
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), DigestIterations,
                      EVP_sha256(), DigestBytes, digest);
    // The marker, then 28 base64 characters: 29 bytes in all.
    return DigestMarker + QByteArray(reinterpret_cast<const char*>(digest), DigestBytes).toBase64();
}

bool PasswordMatches(const TUserRecord& entry, const QByteArray& answer, bool upperCase)
{
    // A digest is recomputed from the answer with the entry's stored name and group; the answer is
    // not upper-cased on this path.
    if (entry.Password.startsWith(DigestMarker))
        return PasswordDigestField(answer, entry.Name, entry.Group) == entry.Password;
    // Only the stored plain text is upper-cased; the answer is compared as the prompt produced it.
    return (upperCase ? UpperCz(entry.Password) : entry.Password) == answer;
}

bool NameMatches(const QByteArray& pattern, const QByteArray& value)
{
    // "" and "*" match every value.
    if (pattern.isEmpty() || pattern.startsWith('*'))
        return true;
    const qsizetype star = pattern.indexOf('*');
    // "AB*" matches "ABC" and "AB" but not "A". A star at position 0 was already handled above.
    if (star > 0)
        return value.left(star) == pattern.left(star);
    // Without a star, only an exact match counts.
    return pattern == value;
}

namespace {

QByteArray NowTime()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    // Each part is zero-padded to two digits, for example 09:05:07.
    return (ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s)).toLatin1();
}

QByteArray TodayDdMmYy()
{
    // Refreshed first so the compact "ddmmyy" text reflects the current day.
    RefreshTodayStrings();
    return TodayCompact().toLatin1();
}

// A new entry after the last one starts as a copy of the header; the
// header, with its length grown by one record, is written after the entry,
// so a failed write never leaves a header longer than the file. Returns the
// entry's record number.
quint32 NewUserEntry(TUserFileAccess& file, QByteArray& entry, QByteArray& header, const QByteArray& name,
                     const QByteArray& group)
{
    // The header is read only after locking, so its length field reflects the entries of other
    // stations.
    const quint32 record = file.LockNextRecord();
    header = file.Read(UserHeaderRecord);
    // The length counts the new entry: record 3 gives 279 bytes, the size the file has once the
    // entry is written.
    SetUserHeaderLength(header, qint32(record) * UserRecordLength);
    // A fresh entry keeps the header's other bytes (date, time, kind and the trailing 19). Only
    // the fields reset here change.
    const auto freshEntry = [&header](const QByteArray& entryName, const QByteArray& entryGroup) {
        TUserRecord fresh = TUserRecord::Decode(header);
        fresh.Name = entryName;
        fresh.Group = entryGroup;
        fresh.Password.clear();
        fresh.Refused = false;
        fresh.TotalRefusals = 0;
        fresh.RecentRefusals = 0;
        if (fresh.IsCard())
            fresh.Kind = ' '; // never a card entry by chance of the header's bytes
        return fresh;
    };
    // A size below 186 means the file holds only the header, so record 2 is still missing. The
    // next record to lock is then 3.
    if (file.Size() < qint64(UserAdminRecord) * UserRecordLength) {
        // a file of the header alone gets an administrator entry that no
        // answer opens, as before it had one
        TUserRecord admin = freshEntry(QByteArray(), QByteArray());
        // The lone marker can never equal a 29-byte digest, and no plain answer starts with it.
        admin.Password = QByteArray(1, DigestMarker);
        file.Write(UserAdminRecord, admin.Encode(header));
    }
    // Encoded over the header, so the bytes the fields do not cover match the header's.
    entry = freshEntry(name, group).Encode(header);
    return record;
}

} // namespace

void RecordLoginResult(quint32 record, const std::optional<QByteArray>& password, bool refused, bool adminMode,
                       const QByteArray& name, const QByteArray& group)
{
    // In administrator mode the given record is ignored.
    if (adminMode)
        record = UserAdminRecord;
    // Record 0 becomes 1, which means a new entry is appended.
    if (record == 0)
        record = UserHeaderRecord;
    // a new entry's digest is made before its record is locked: other
    // stations adding entries wait for the writes only
    const bool added = record == UserHeaderRecord;
    std::optional<QByteArray> digest;
    if (added && password)
        digest = PasswordDigestField(*password, name.left(NameLength), group.left(NameLength));
    TUserFileAccess file;
    QByteArray bytes;
    QByteArray header;
    if (added)
        record = NewUserEntry(file, bytes, header, name, group);
    else
        bytes = file.Read(record);
    TUserRecord entry = TUserRecord::Decode(bytes);
    // A refusal stamps the date and time and raises both counters. A success resets only the
    // recent count and keeps the total.
    if (refused) {
        entry.RefusedDate = TodayDdMmYy();
        entry.RefusedTime = NowTime();
        ++entry.TotalRefusals;
        ++entry.RecentRefusals;
    } else {
        entry.RecentRefusals = 0;
    }
    entry.Refused = refused;
    // Without a password the stored field is kept. For an existing entry, the digest uses its
    // stored name and group.
    if (password)
        entry.Password = digest ? *digest : PasswordDigestField(*password, entry.Name, entry.Group);
    // Encoded over the bytes read, so the trailing bytes and any field not set here stay.
    file.Write(record, entry.Encode(bytes));
    if (!header.isEmpty())
        file.Write(UserHeaderRecord, header);
}

// Two records, 186 bytes; the header records that length.
QByteArray NewUserFileBytes()
{
    QByteArray header(UserRecordLength, '\0');
    SetUserHeaderLength(header, 2 * UserRecordLength);
    TUserRecord admin = TUserRecord::Decode(QByteArray(UserRecordLength, '\0'));
    admin.Name = AdminName;
    // the login upper-cases every answer, so the default is kept as typed then
    admin.Password = PasswordDigestField(UpperCz(ToCp1250(UserDefaultPassword)), admin.Name, admin.Group);
    QByteArray entry = admin.Encode(QByteArray(UserRecordLength, '\0'));
    // Each record is scrambled under its own number, as Write would do, because the caller writes
    // these bytes out directly.
    ScrambleRecordKeyed(header.data(), UserRecordLength, qint32(UserHeaderRecord));
    ScrambleRecordKeyed(entry.data(), UserRecordLength, qint32(UserAdminRecord));
    return header + entry;
}

void ClearCardIds(const QByteArray& namePattern, const QByteArray& groupPattern)
{
    const qint32 count = ValidUserRecordCount();
    // Returns when there are fewer than 3 records or the file is not valid (-1).
    if (count < qint32(UserFirstEntry))
        return;
    TUserFileAccess file;
    // One access serves the whole scan; entries appended by other stations after the count are not
    // visited.
    for (quint32 record = UserFirstEntry; record <= quint32(count); ++record) {
        const QByteArray bytes = file.Read(record);
        TUserRecord entry = TUserRecord::Decode(bytes);
        // Only card entries with a non-blank identification are cleared.
        if (!entry.IsCard() || TrimRightS(entry.Password).isEmpty())
            continue;
        if (!NameMatches(namePattern, entry.Name) || !NameMatches(groupPattern, entry.Group))
            continue;
        entry.Password.clear();
        // Encoded over the bytes read, so everything except the emptied identification stays.
        file.Write(record, entry.Encode(bytes));
    }
}

namespace {

// How an answer fared against the file.
struct TVerdict {
    bool accepted = false;
    // True once the file passed the size check, even if no answer was accepted.
    bool fileValid = false;
    QString fault;          // why the file answers nothing (missing or damaged)
    quint32 entry = 0;      // the entry that decided; 0 for none
    TUserRecord record;     // that entry
};

// In administrator mode only record 2 decides; it is never replaced by the
// default password, and neither is a card entry of the name.
TVerdict CheckAnswer(const QByteArray& answer, const QByteArray& name, const QByteArray& group, bool adminMode,
                     bool upperCase, const QByteArray& defaultPassword)
{
    // Every transfer runs under a single read-only access opened after the measurement.
    TVerdict verdict;
    const TUserFileSize measured = MeasureUserFile();
    verdict.fault = UserFileFault(measured);
    if (!verdict.fault.isEmpty())
        return verdict;
    const qint32 count = qint32(measured.Size / UserRecordLength);
    verdict.fileValid = true;
    TUserFileAccess file(platform::TAccess::Read);
    if (adminMode) {
        // A file of the header alone has no administrator entry: nothing is accepted, and entry
        // stays 0.
        if (count < qint32(UserAdminRecord))
            return verdict;
        verdict.entry = UserAdminRecord;
        verdict.record = TUserRecord::Decode(file.Read(UserAdminRecord));
        // A card entry at record 2 never accepts.
        verdict.accepted = !verdict.record.IsCard() && PasswordMatches(verdict.record, answer, upperCase);
        return verdict;
    }
    quint32 cardEntry = 0;
    // The first non-card entry whose name and group match exactly decides; later duplicates are
    // never read. Of the card entries, only the first is remembered.
    for (quint32 record = UserFirstEntry; record <= quint32(count); ++record) {
        const TUserRecord entry = TUserRecord::Decode(file.Read(record));
        if (entry.Name != name || entry.Group != group)
            continue;
        if (entry.IsCard()) {
            if (cardEntry == 0)
                cardEntry = record;
            continue;
        }
        verdict.entry = record;
        verdict.record = entry;
        verdict.accepted = PasswordMatches(entry, answer, upperCase);
        return verdict;
    }
    // When only card entries match, the first one is reported and no answer is accepted.
    if (cardEntry != 0) {
        verdict.entry = cardEntry;
        verdict.record = TUserRecord::Decode(file.Read(cardEntry));
        return verdict;
    }
    // Only a name and group with no entry at all fall back to the default password; entry stays 0.
    verdict.accepted = answer == defaultPassword;
    return verdict;
}

QByteArray ToBytes(const QString& text)
{
    return ToCp1250(text);
}

QString FromBytes(const QByteArray& bytes)
{
    return FromCp1250(bytes);
}

QString DottedDate(const QByteArray& ddmmyy)
{
    const QString d = QString::fromLatin1(ddmmyy);
    // "ddmmyy" becomes "dd.mm.yy"; a shorter input gives shorter or empty parts.
    return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 2) + QLatin1Char('.') + d.mid(4, 2);
}

class TPasswordDialog
{
public:
    // Converted, cut to eight and upper-cased, the way the entries store them, so CheckAnswer can
    // compare exactly.
    TPasswordDialog(const QString& name, const QString& group, bool upperCase, const TLoginRoutines& routines)
        : m_name(UpperCz(ToBytes(name).left(NameLength))), m_group(UpperCz(ToBytes(group).left(NameLength))),
          m_upperCase(upperCase), m_routines(routines)
    {
        m_default = ToBytes(UserDefaultPassword);
        // Matched to the form the prompt gives answers in.
        if (upperCase)
            m_default = UpperCz(m_default);
    }

    bool Run(int attempts, bool endOnFailure);

private:
    // The prompt; false when it was cancelled.
    bool Ask(const char* text, QByteArray& answer, int& lastKey);
    void ShowRefusalNotice(const TUserRecord& entry);
    void ChangePassword(quint32 entry, const QByteArray& current);
    void Error(const QString& text, bool terminate = false) { m_routines.errorBox(text, QString(), terminate); }
    // Runs a transfer with the user file; a failure is told in Czech (what
    // could not be done with which file, and why) instead of ending the
    // program: false.
    template <typename TTransfer>
    bool Guarded(TTransfer&& transfer, const char* failure, const char* consequence);

    QByteArray m_name;
    QByteArray m_group;
    QByteArray m_default;
    bool m_upperCase;
    // Set on every attempt; ChangePassword uses it to choose record 2.
    bool m_admin = false;
    const TLoginRoutines& m_routines;
};

template <typename TTransfer>
bool TPasswordDialog::Guarded(TTransfer&& transfer, const char* failure, const char* consequence)
{
    // Only EInOutError is caught; other exceptions propagate.
    try {
        transfer();
        return true;
    } catch (const EInOutError& e) {
        // a file in use is told as such: nothing is wrong with it
        QString line;
        // IsFileInUse fills line when the error is a file in use. Otherwise the line names the
        // file, the failed action and the system's text for the code.
        if (!IsFileInUse(std::current_exception(), &line))
            line = QStringLiteral("Soubor uživatelů \"") + UserFileName() + QStringLiteral("\" ")
                   + QString::fromUtf8(failure) + QStringLiteral(": ") + platform::SystemErrorText(e.ErrorCode());
        m_routines.errorBox(line, QString::fromUtf8(consequence), false);
    }
    return false;
}

bool TPasswordDialog::Ask(const char* text, QByteArray& answer, int& lastKey)
{
    QString typed;
    lastKey = 0;
    // Any result other than IdOk counts as a cancel. The answer is cut to 30 bytes after
    // conversion.
    const int result = m_routines.prompt(QString::fromUtf8(text), typed, UserPasswordLength, m_upperCase, lastKey);
    if (result != platform::IdOk)
        return false;
    answer = ToBytes(typed).left(UserPasswordLength);
    return true;
}

bool TPasswordDialog::Run(int attempts, bool endOnFailure)
{
    if (attempts <= 0)
        attempts = 3;
    // The name ADMIN skips the user's prompt and goes straight to the administrator prompt.
    const bool adminName = m_name == AdminName;
    TVerdict last;
    bool checked = false;
    bool lastAdmin = false; // the mode of the last check
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QByteArray answer;
        int lastKey = 0;
        bool cancelled = false;
        m_admin = false;
        if (!adminName)
            cancelled = !Ask("Zadejte heslo:", answer, lastKey);
        // F12 at the user's prompt discards that answer and asks for the administrator password.
        if (adminName || (!cancelled && lastKey == PromptKeyF12)) {
            m_admin = true;
            answer.clear();
            if (!Ask("Zadejte heslo správce:", answer, lastKey)) {
                // Cancelling the administrator prompt after F12 uses up the attempt. For ADMIN it
                // is a cancel and ends the dialog.
                if (!adminName)
                    continue; // back to the user's prompt, as a new attempt
                cancelled = true;
            }
        }
        if (!cancelled) {
            // a file that cannot be read blames no password: the box said why
            if (!Guarded([&] { last = CheckAnswer(answer, m_name, m_group, m_admin, m_upperCase, m_default); },
                         "nelze přečíst", "Heslo nelze ověřit."))
                return false;
            checked = true;
            lastAdmin = m_admin;
            // The error box may end the program when endOnFailure is set.
            if (!last.fault.isEmpty()) {
                // no answer can pass: the file is named instead of the password blamed
                m_routines.errorBox(last.fault, QStringLiteral("Heslo nelze ověřit."), endOnFailure);
                return false;
            }
        }
        if (!cancelled && last.accepted) {
            const auto record = [&] { RecordLoginResult(last.entry, answer, false, m_admin, m_name, m_group); };
            // A success after refusals first shows them; the write then clears the flag and the
            // recent count.
            if (last.entry != 0 && last.record.Refused) {
                ShowRefusalNotice(last.record);
                Guarded(record, "nelze zapsat", "Záznam o přihlášení nebyl uložen.");
            } else if (last.entry != 0 && !last.record.Password.startsWith(DigestMarker)) {
                // no plain text stays; a file this user may not write keeps it quietly
                try {
                    record();
                } catch (const EInOutError&) {
                }
            }
            // With entry 0, a name accepted by the default password, the change appends a new
            // entry.
            if (lastKey == PromptKeyF10 || lastKey == PromptKeyF11)
                ChangePassword(last.entry, answer);
            return true;
        }
        // The last attempt or a cancel ends the dialog.
        const bool final = attempt == attempts || cancelled;
        // A refusal is written once, at the end, and only after a check of a valid file. In
        // administrator mode without record 2 nothing is written.
        if (final && checked && !last.accepted && last.fileValid && (last.entry != 0 || !lastAdmin)) {
            Guarded(
                [&] {
                    // An entry that exists gets the refusal with its password unchanged. Otherwise
                    // a new entry is appended whose digest is of the default password, so the name
                    // still opens with it.
                    if (last.entry != 0)
                        RecordLoginResult(last.entry, std::nullopt, true, lastAdmin, m_name, m_group);
                    else
                        RecordLoginResult(0, m_default, true, false, m_name, m_group);
                },
                "nelze zapsat", "Neoprávněný přístup nebyl zaznamenán.");
        }
        // Shown after every failed attempt; it ends the program only on the final one with
        // endOnFailure.
        Error(QStringLiteral("Lituji, ale neznáte heslo!"), final && endOnFailure);
        if (final)
            return false;
    }
    return false;
}

void TPasswordDialog::ShowRefusalNotice(const TUserRecord& entry)
{
    // Date and time as stored at the last refusal.
    const QString line1 = QStringLiteral("Poslední neoprávněný přístup ") + DottedDate(entry.RefusedDate)
                          + QLatin1Char(' ') + FromBytes(entry.RefusedTime);
    const QString line2 = QStringLiteral("Neoprávněných přístupů naposledy: ") + QString::number(entry.RecentRefusals)
                          + QStringLiteral(". Celkem: ") + QString::number(entry.TotalRefusals) + QLatin1Char('.');
    m_routines.errorBox(line1, line2, false);
}

// The current password is the answer just accepted.
void TPasswordDialog::ChangePassword(quint32 entry, const QByteArray& current)
{
    // Cancelling the first prompt ends without a change; any other mismatch asks again from the
    // start.
    for (;;) {
        QByteArray first;
        QByteArray second;
        int key = 0;
        if (!Ask("Zadejte nové heslo:", first, key))
            return;
        if (first.isEmpty()) {
            Error(QStringLiteral("Nebylo zadáno žádné heslo!"));
            continue;
        }
        if (!Ask("Zadejte znovu nové heslo:", second, key))
            continue;
        if (second != first) {
            Error(QStringLiteral("Nepodařilo se zadat dvakrát stejné heslo!"));
            continue;
        }
        // The new password must differ from the answer just accepted.
        if (first == current) {
            Error(QStringLiteral("Měníte původní heslo na stejné!"));
            continue;
        }
        const bool changed = Guarded(
            [&] {
                // The matching card identifications are cleared first; the write then stores the
                // new digest, in record 2 in administrator mode.
                ClearCardIds(m_name, m_group);
                RecordLoginResult(entry, first, false, m_admin, m_name, m_group);
            },
            "nelze zapsat", "Heslo nebylo změněno.");
        // The information box appears only when both writes succeeded; Guarded has already
        // reported any failure.
        if (changed)
            m_routines.infoBox(QStringLiteral("Heslo bylo úspěšně změněno"), QString());
        return;
    }
}

} // namespace

TLoginRoutines DefaultLoginRoutines()
{
    TLoginRoutines routines;
    routines.prompt = [](const QString& prompt, QString& answer, int maxLength, bool upperCase, int& lastKey) {
        // Passes the arguments through to the user-interface service's password prompt, returning
        // its modal result.
        return platform::Ui().PromptPassword(prompt, answer, maxLength, upperCase, lastKey);
    };
    routines.errorBox = [](const QString& line1, const QString& line2, bool terminate) {
        ErrorBox(line1, line2, terminate);
    };
    routines.infoBox = [](const QString& line1, const QString& line2) { InfoBox(line1, line2); };
    return routines;
}

bool PasswordDialog(const QString& name, const QString& group, int attempts, bool upperCase, bool endOnFailure,
                    const TLoginRoutines& routines)
{
    TTraceGuard trace("PasswordDialog");
    // The dialog lives only for this call; the routines are held by reference, so they must
    // outlive it.
    return TPasswordDialog(name, group, upperCase, routines).Run(attempts, endOnFailure);
}

bool CheckPassword(const QString& name, const QString& group, int attempts, bool upperCase, bool endOnFailure)
{
    // Uses the service prompt and the standard message boxes.
    return PasswordDialog(name, group, attempts, upperCase, endOnFailure, DefaultLoginRoutines());
}

} // namespace base
