/*
 * Opens, sizes, reads, writes, appends to and locks fixed-length record files through TDataFile,
 * which wraps one platform handle and moves whole records of RecSize at 0-based indexes. TxInit
 * opens a file with a record size of 1, walks its bytes block by block for the first three CR LF
 * ends, judges the record length from them and leaves the handle open with RecSize set to that
 * length; TxOpenEx can retry a file that fails this with scrambling on. Record-number operations
 * go through Transfer, which uses headered byte offsets or RecSize blocks, and retry on locks
 * through WaitForLockedRecord and WaitForReservedFile, which share one panel and counter per call.
 * Reads are unscrambled and then converted to the program's code page; writes convert and scramble
 * a scratch copy first. The read-ahead window fills a run of records through Rrecsfil and serves
 * later reads from memory.
 */
#include "base/RaRecFile.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaStation.h"

#include "platform/RPath.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

namespace base {

// Read by Reset for every open of an existing file; TFileModeGuard swaps it for a scope.
TFileMode FileMode;
bool ReadAheadEnabled = false;

// --- the file variable -----------------------------------------------------

void TDataFile::Assign(const QString& name)
{
    // Closes any handle still open, so assigning an open variable leaves no handle behind; the
    // engine state (headered layout, flags, code page) starts over.
    m_handle.Close();
    Name = name;
    State = TDataFileState{};
}

int TDataFile::Reset(quint32 recordSize)
{
    // A record size of 0 becomes 1, so the divisions by RecSize in ReadBlocks, WriteBlocks and
    // SizeInRecords never divide by zero.
    RecSize = std::max<quint32>(recordSize, 1);
    const int e = m_handle.Open(Name, FileMode.access, FileMode.share, platform::TCreation::OpenExisting);
    // a file this user may only read opens for reading; a write to it then fails
    if (e == platform::ErrAccessDenied && FileMode.access == platform::TAccess::ReadWrite)
        return m_handle.Open(Name, platform::TAccess::Read, FileMode.share, platform::TCreation::OpenExisting);
    // Any other error, a sharing violation included, goes back to the caller; TxInit waits on that
    // one.
    return e;
}

int TDataFile::Rewrite(quint32 recordSize)
{
    RecSize = std::max<quint32>(recordSize, 1);
    // CreateAlways empties an existing file; access is read-write whatever FileMode.access says,
    // and only the share mode comes from FileMode.
    return m_handle.Open(Name, platform::TAccess::ReadWrite, FileMode.share, platform::TCreation::CreateAlways);
}

void TDataFile::Close()
{
    m_handle.Close();
}

int TDataFile::ReadBlocks(qint64 index, qint64 count, char* buffer, qint64* recordsRead)
{
    qint64 got = 0;
    // Offset and byte count are the record index and count times RecSize, and the bytes got are
    // turned back into whole records; e.g. RecSize 100, index 2, count 3 reads bytes 200 to 499,
    // and a short read of 250 bytes reports 2 records.
    const int e = m_handle.ReadAt(index * RecSize, buffer, count * RecSize, &got);
    *recordsRead = got / RecSize;
    return e;
}

int TDataFile::WriteBlocks(qint64 index, qint64 count, const char* buffer, qint64* recordsWritten)
{
    qint64 done = 0;
    // Only whole records written are counted; a partial write can report fewer than count with e
    // 0, which the callers check against the count they asked for.
    const int e = m_handle.WriteAt(index * RecSize, buffer, count * RecSize, &done);
    *recordsWritten = done / RecSize;
    return e;
}

int TDataFile::SizeInRecords(qint64* records) const
{
    qint64 bytes = 0;
    // The byte size is cut to whole records: 301 bytes at RecSize 100 give 3, so a trailing part
    // record or Ctrl-Z byte is not counted.
    const int e = m_handle.Size(&bytes);
    *records = bytes / RecSize;
    return e;
}

// --- names and waiting -----------------------------------------------------

QString FileRecName(const TDataFile& file)
{
    // Names longer than 82 characters are cut to their first 82 for messages and error texts.
    return file.Name.left(82);
}

QString ShortFileName(const QString& name, int limit)
{
    // Splits off an "X:" drive, the folder up to and including the last slash or backslash, and
    // the file name; the loop below then shortens only the folder and the drive.
    QString drive;
    QString rest = name;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        drive = rest.left(2);
        rest = rest.mid(2);
    }
    const int lastSep = std::max(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\')));
    QString folder = rest.left(lastSep + 1);
    const QString file = rest.mid(lastSep + 1);
    const QChar sep = folder.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const QString dots = QStringLiteral("...");
    // Each pass removes one piece. The first folder becomes "...", then the folder after "..." is
    // dropped, then "\...\" shrinks to "...\" along with the drive, then a lone separator goes,
    // then the drive. E.g. "C:\data\sub\file.dat" at limit 12 passes through "\...\sub\" and
    // "\...\" to "...\file.dat", exactly 12; when nothing more can go, the loop stops.
    while (drive.size() + folder.size() + file.size() > limit) {
        if (folder == QString(sep) + dots + sep) {
            folder = dots + sep;
            drive.clear();
            continue;
        }
        const bool leading = folder.startsWith(sep);
        QStringList parts = folder.split(sep, Qt::SkipEmptyParts);
        if (!parts.isEmpty() && !(parts.size() == 1 && parts.first() == dots)) {
            if (parts.first() == dots)
                parts.removeAt(1);
            else
                parts.first() = dots;
            folder = (leading ? QString(sep) : QString()) + parts.join(sep) + sep;
            continue;
        }
        if (folder == QString(sep)) {
            folder.clear();
            continue;
        }
        if (!drive.isEmpty()) {
            drive.clear();
            continue;
        }
        break;
    }
    // The file part is never shortened, so a long file name can leave the result above limit; the
    // 82-character cut still applies.
    return (drive + folder + file).left(82);
}

bool WaitForReservedFile(int& panel, quint16& counter, const QString& line1, const QString& line2)
{
    bool result = true;
    // The first call only waits, unless a key is already pressed; the next call shows the panel
    // and hooks the keyboard. From then on counter stays at 2, which tells callers (counter > 1)
    // that there is a panel to close. E.g. counter goes 0 → 1 after the first wait and 1 → 2 once
    // the panel is up.
    if (counter == 1 || (counter == 0 && KeyHookPressed())) {
        ShowWaitPanel(panel, line1, line2);
        InstallKeyHook();
        counter = 1;
    }
    // A key press asks whether to keep waiting, with "A" as the default; any other answer returns
    // false so the caller gives up. Without a key, the step is a 2000 ms SleepAndProcessMessages.
    if (KeyHookPressed()) {
        BeepInfoThrice();
        ResetKeyHookState();
        QChar answer = QLatin1Char('A');
        ConfirmYesNo(QStringLiteral("Pokračovat v čekání? "), QStringLiteral("AN"), answer);
        result = answer == QLatin1Char('A');
    } else {
        SleepAndProcessMessages(2000);
    }
    if (counter < 2)
        ++counter;
    return result;
}

// --- opening ---------------------------------------------------------------

void TRecordEnds::Walk(const char* data, qint64 count)
{
    // The counters carry over between calls, so a CR at the end of one block and its LF at the
    // start of the next still count. Each end's position is the 1-based position of its LF:
    // 10-byte records give 10, 20 and 30, and walking stops after the third.
    for (qint64 i = 0; i < count && found < 3; ++i) {
        const char c = data[i];
        ++position;
        if (c == '\n' && previous == '\r')
            p[found++] = position;
        previous = c;
    }
}

TRecordJudgement JudgeRecordLength(const TRecordEnds& ends, qint64 size, qint64 blockSize, char lastByte,
                                   quint32 presetLength, TDataFileInfo& info)
{
    info.length = 0;
    info.count = 0;
    qint64 p1 = ends.p[0], p2 = ends.p[1], p3 = ends.p[2];
    // E.g. a 20-byte file of two 10-byte records has p1 10 and p2 20; since blockSize 20 < 30, p3
    // becomes 30 and the records pass the spacing test below.
    if (ends.found >= 1 && ends.found < 3) {
        // a file too short to hold three records is judged by the records it has
        if (ends.found < 2 && blockSize < 2 * p1)
            p2 = 2 * p1;
        if (ends.found < 3 && blockSize < p1 + p2)
            p3 = p1 + p2;
    }
    qint64 length = 0;
    if (size > 0) {
        // A non-empty file is a record file only when the three ends are equally spaced and p1 is
        // at most 65,535; p1 is then the record length. An empty file skips the test and takes
        // presetLength.
        if (ends.found < 1 || p1 > 65535 || p2 != 2 * p1 || p3 != 3 * p1)
            return TRecordJudgement::NotRecordFile;
        length = p1;
    }
    if (length == 0)
        length = presetLength;
    // A zero length (an empty file with preset 0) gives count 0 rather than dividing by zero.
    const qint64 count = length ? size / length : 0;
    info.length = quint16(length);
    info.count = quint32(count);
    // E.g. length 10: a size of 30 passes, 31 passes only when its last byte is 26, and 35 returns
    // Torn with length 10 and count 3 already in info.
    const bool whole = size == 0 || (size == length * count && length != 2)
                       || (size == length * count + 1 && lastByte == 26);
    return whole ? TRecordJudgement::RecordFile : TRecordJudgement::Torn;
}

bool RecordLengthOfBytes(const QByteArray& bytes, quint32 presetLength, TDataFileInfo& info)
{
    const qint64 size = bytes.size();
    // the whole blocks TxInit walks with a block of the file's size, at most 65,535 bytes
    const qint64 block = size == 0 ? 1 : std::min<qint64>(size, 65535);
    TRecordEnds ends;
    // Only whole blocks are walked, as in TxInit: a 70,000-byte array gets a block of 65,535 and
    // walks only those first 65,535 bytes.
    ends.Walk(bytes.constData(), size / block * block);
    const char lastByte = size > 0 ? bytes.at(size - 1) : char(0);
    return JudgeRecordLength(ends, size, block, lastByte, presetLength, info) == TRecordJudgement::RecordFile;
}

namespace {

// Walks the whole blocks of a file opened with a record size of b.
void ScanRecordEnds(TDataFile& file, qint64 size, TEngineBlock& block, TRecordEnds& ends)
{
    // With RecSize set to the block size, ReadRecord reads block n as record n, so the tail after
    // the last whole block is never walked and the loop stops at the third end.
    const qint64 b = block.Size();
    const qint64 blocks = size / b;
    for (quint32 n = 1; n <= blocks && ends.found < 3; ++n) {
        ReadRecord(file, n, block.Data());
        ends.Walk(block.Data(), b);
    }
}

} // namespace

// A file that is not whole records, or that changed while it was read, is
// read again this often, after waits of 1, 2, 4 ... at most 20 ms (about
// 0.3 s in all), before it is refused.
constexpr int kRereads = 20;
constexpr int kRereadMaxMs = 20;

namespace {

// Per thread, so one thread's TInUseRaises scope does not change how other threads open files.
thread_local bool t_inUseRaises = false;

} // namespace

TInUseRaises::TInUseRaises() : m_before(t_inUseRaises)
{
    // The earlier value is kept, so nested scopes each restore what they found.
    t_inUseRaises = true;
}

TInUseRaises::~TInUseRaises()
{
    t_inUseRaises = m_before;
}

// The operator stopped waiting for a file another station holds: the file
// in use is raised (IsFileInUse), which is told and never ends the program.
[[noreturn]] static void ReservedFileRefused(const QString& name, int& panel)
{
    // The hook and the panel are removed here, since the raise leaves TxInit before its own
    // CloseInfoPanel.
    RemoveKeyHook();
    CloseInfoPanel(panel);
    RaiseInOutError(platform::ErrSharingViolation, name);
}

void TxInit(TDataFile& file, const QString& name, TDataFileInfo& info, int& mode)
{
    // The caller's preset RecSize is kept before the scan overwrites RecSize; an empty file takes
    // it as its length.
    const quint32 defaultLength = file.RecSize;
    const QString shortName = ShortFileName(name, 50);
    if (!FileExistsS(name))
        ShowFileNotFound(name.left(82));
    file.Assign(name);
    // Set before the scan, so the reads of ScanRecordEnds go through the file's scrambling as
    // record reads do.
    if (ScrambleAllFiles)
        file.State.Flags |= kFlagScrambled;

    int panel = 0;
    quint16 counter = 0;
    // Returns false only to repeat the loop after a wait step. A sharing violation inside a
    // TInUseRaises scope raises at once, a refused wait raises through ReservedFileRefused, and
    // any other error goes to RalunError.
    const auto openOrWait = [&](quint32 recordSize) -> bool {
        // true when open; false when another station holds the file and the wait goes on
        const int e = file.Reset(recordSize);
        if (e == 0)
            return true;
        if (e == platform::ErrSharingViolation && t_inUseRaises)
            RaiseInOutError(e, FileRecName(file)); // never waited for: no panel yet
        if (e == platform::ErrSharingViolation) {
            if (!WaitForReservedFile(panel, counter, QStringLiteral("Soubor ") + shortName,
                                     QStringLiteral("rezervován.")))
                ReservedFileRefused(FileRecName(file), panel);
            return false;
        }
        SetConcernedFile(FileRecName(file));
        RalunError(QStringLiteral("TxInit"), FileRecName(file), e);
    };

    int rereads = 0;
    for (;;) {
        if (!openOrWait(1))
            continue;

        // Cleared on every pass, so a reread does not start from the previous pass's length and
        // count.
        info = TDataFileInfo{};
        info.scrambled = ScrambleAllFiles ? 1 : 0;
        qint64 size = 0;
        file.Handle().Size(&size);
        // With RecSize 1, record number size is the file's last byte, which is kept for the Ctrl-Z
        // test.
        char lastByte = 0;
        if (size > 0)
            ReadRecord(file, quint32(size), &lastByte);

        // the one open handle reads on in blocks, then in records: only the
        // record size changes, so the file is opened once
        qint64 wanted = size == 0 ? 1 : std::min<qint64>(size, 65535);
        TEngineBlock block = AllocBuffer(quint16(wanted));
        // RecSize and the judgement below both use block.Size(), the block actually allocated, so
        // walking and judging agree on the block size.
        file.RecSize = std::max<quint32>(quint32(block.Size()), 1);

        TRecordEnds ends;
        if (size > 0)
            ScanRecordEnds(file, size, block, ends);
        const TRecordJudgement judged = JudgeRecordLength(ends, size, block.Size(), lastByte, defaultLength, info);
        // Released before any reread or return, so the passes never hold more than one block.
        block.Release();
        const bool ok = judged == TRecordJudgement::RecordFile;
        const bool torn = judged == TRecordJudgement::Torn;
        // another station's append may be half visible, or the file changed
        // while it was read: it is judged again a moment later
        qint64 sizeNow = size;
        file.Handle().Size(&sizeNow);
        // Only a Torn judgement or a size that changed during the scan is read again; ends that do
        // not match on a file that held still are refused at once. E.g. the fourth reread waits
        // min(1 << 3, 20) = 8 ms.
        if (!ok && (torn || sizeNow != size) && rereads < kRereads) {
            QThread::msleep(std::min(1 << rereads, kRereadMaxMs));
            ++rereads;
            continue;
        }
        if (!ok) {
            // Mode 1 makes a file that is not a record file fatal; other modes return quietly with
            // mode -1, which TxOpenEx takes as the cue for its scrambled pass.
            if (mode == 1) {
                SetConcernedFile(FileRecName(file));
                FatalErrorBox(QStringLiteral("Fatal -- soubor \"") + shortName + QStringLiteral("\" není datový!"),
                              QString());
            }
            file.Close();
            mode = -1;
            // The panel is closed only if WaitForReservedFile showed it, that is, once counter has
            // reached 2.
            if (counter > 1)
                CloseInfoPanel(panel);
            return;
        }

        // The handle stays open; only RecSize changes to the detected length, or to 1 when that
        // length is 0.
        file.RecSize = std::max<quint32>(info.length, 1);
        break;
    }
    if (counter > 1)
        CloseInfoPanel(panel);
}

void TxOpenEx(TDataFile& file, const QString& name, TDataFileInfo& info, int& mode)
{
    // Modes 255 and 254 open in one pass with mode 1 (fatal on a non-record file) or mode 0,
    // without the scrambled retry.
    if (mode == 255 || mode == 254) {
        mode = mode == 255 ? 1 : 0;
        TxInit(file, name, info, mode);
        return;
    }
    if (ScrambleAllFiles) {
        TxInit(file, name, info, mode);
        return;
    }
    // The first pass runs silent, so a file that is not a record file in plain form gets a second
    // pass read with scrambling on; preset is put back because the failed pass leaves RecSize at
    // its block size.
    const quint32 preset = file.RecSize;
    int silent = 0;
    TxInit(file, name, info, silent);
    if (silent != -1)
        return;
    file.Close();
    file.RecSize = preset;
    TScrambleAllGuard scrambled(true); // restored also when the second pass raises
    TxInit(file, name, info, mode);
}

void TxOpen(TDataFile& file, const QString& name, TDataFileInfo& info)
{
    // With mode 1, a file that is no record file even on the scrambled pass ends in FatalErrorBox.
    int mode = 1;
    TxOpenEx(file, name, info, mode);
}

void Ofil_(TDataFile& file, const QString& name, quint16 recordLength, bool create, quint32& count)
{
    file.Assign(name);
    // Set before TxOpen, so an empty existing file takes recordLength as its length.
    file.RecSize = recordLength;
    bool scrambled = false;
    // create matters only when the file is missing; an existing file is opened and checked either
    // way.
    if (!create || FileExistsS(name)) {
        TDataFileInfo info;
        TxOpen(file, name, info);
        count = info.count;
        // Any detected length other than 0 must equal recordLength.
        if (info.length != 0 && info.length != recordLength)
            FatalErrorBox(QStringLiteral("Fatal -- soubor \"") + name + QStringLiteral("\"\r      délka věty: ")
                              + QString::number(info.length),
                          QStringLiteral("Požadovaná délka: ") + QString::number(recordLength));
        scrambled = info.scrambled != 0;
    } else {
        // A new file is created, closed and opened again through Reset, so it ends up under
        // FileMode's access and share settings like any other file.
        int e = file.Rewrite(recordLength);
        if (e == 0) {
            file.Close();
            e = file.Reset(recordLength);
        }
        if (e != 0)
            RaiseInOutError(e, FileRecName(file));
        count = 0;
    }
    // Set after opening, because TxInit's Assign clears State.
    file.State.CodePage = DataCodePage;
    if (ScrambleAllFiles || scrambled)
        file.State.Flags |= kFlagScrambled;
    FlagScrambledByName(file.Name, file.State.Flags);
}

void OpenDataFile(TDataFile& file, const QString& name, quint16 recordLength, quint32& count)
{
    Ofil_(file, name, recordLength, false, count);
}

void OpenDataFileCreate(TDataFile& file, const QString& name, quint16 recordLength, quint32& count)
{
    Ofil_(file, name, recordLength, true, count);
}

// --- sizes -----------------------------------------------------------------

qint64 FileSizeChecked(TDataFile& file)
{
    qint64 records = 0;
    const int e = file.SizeInRecords(&records);
    if (e != 0)
        RaiseInOutError(e, FileRecName(file));
    return records;
}

qint64 SafeFileSize(TDataFile& file)
{
    return FileSizeChecked(file);
}

quint32 RecordCount(TDataFile& file)
{
    // In headered mode the count is the bytes after the header divided by the headered record
    // length; e.g. with RecSize 1, 1,000 bytes, HeadLen 100 and HeadRecLen 90 give 10. The byte
    // total is only whole RecSize records, so a tail shorter than RecSize is not counted.
    if (file.State.Headered && file.State.HeadRecLen) {
        const qint64 bytes = SafeFileSize(file) * file.RecSize;
        return bytes <= file.State.HeadLen ? 0 : quint32((bytes - file.State.HeadLen) / file.State.HeadRecLen);
    }
    return quint32(SafeFileSize(file));
}

// --- reading and writing ---------------------------------------------------

void SeekHeadered(TDataFile& file, quint32 index, qint64& offset)
{
    // index counts from 0: record 1 starts right after the HeadLen bytes of the header.
    offset = qint64(file.State.HeadLen) + qint64(index) * file.State.HeadRecLen;
    if (!file.IsOpen())
        RaiseInOutError(platform::ErrInvalidHandle, FileRecName(file));
}

static quint32 RecordLengthOf(const TDataFile& file)
{
    // Headered files use HeadRecLen in place of RecSize for scrambling, conversion and append
    // positions.
    return file.State.Headered ? file.State.HeadRecLen : file.RecSize;
}

// One transfer of n records at record r; k is what moved.
static int Transfer(TDataFile& file, quint32 r, quint32 n, char* readInto, const char* writeFrom, qint64& k)
{
    // Headered files go through byte offsets and HeadRecLen, others through ReadBlocks or
    // WriteBlocks with RecSize; r counts from 1, so callers keep 0 out.
    if (file.State.Headered) {
        qint64 offset = 0;
        SeekHeadered(file, r - 1, offset);
        const qint64 bytes = qint64(file.State.HeadRecLen) * n;
        qint64 done = 0;
        const int e = readInto ? file.Handle().ReadAt(offset, readInto, bytes, &done)
                               : file.Handle().WriteAt(offset, writeFrom, bytes, &done);
        // The max with 1 keeps a zero HeadRecLen from dividing by zero; k counts only whole
        // records moved.
        k = done / std::max<quint16>(file.State.HeadRecLen, 1);
        return e;
    }
    return readInto ? file.ReadBlocks(r - 1, n, readInto, &k) : file.WriteBlocks(r - 1, n, writeFrom, &k);
}

// Records just read made as the program sees them: unscrambled, in its code page.
static void FinishRead(TDataFile& file, quint32 r, char* buffer, qint64 k)
{
    // Scrambling is undone before the code page is converted; WriteRecord works in the reverse
    // order, converting first and then scrambling.
    const quint32 length = RecordLengthOf(file);
    ApplyRecordScrambling((file.State.Flags & kFlagScrambled) != 0, file.State.Headered != 0, buffer, r, k,
                          int(length));
    if (file.State.CodePage != 0)
        ConvertCodePage(buffer, k * length, file.State.CodePage);
}

void Rrecsfil(TDataFile& file, quint32 r, quint32 n, char* buffer, quint32& recordsRead)
{
    TTraceGuard trace("Rrecsfil");
    recordsRead = 0;
    // Record 0 reads nothing and reports 0 records.
    if (r == 0)
        return;
    int panel = 0;
    quint16 counter = 0;
    qint64 k = 0;
    for (;;) {
        // A full read ends the loop. A short or failed read is checked against the file's record
        // count: stopping at the end of the file is a normal end; a lock violation, or a short
        // read the count says should have been full, waits for the locked record and tries again;
        // any other error is fatal.
        int e = Transfer(file, r, n, buffer, nullptr, k);
        if (e == 0 && k == n)
            break;
        qint64 c = 0;
        const int sizeError = file.SizeInRecords(&c);
        if (file.State.Headered)
            c = RecordCount(file);
        if (e == 0 && sizeError != 0)
            e = sizeError;
        // E.g. r 5 and n 10 in a file of 8 records: k is 4 and 5 + 4 > 8, so the read ends with 4
        // records; had the file held 20, the same short read would be waited on as a lock.
        if (e == 0 && qint64(r) + k > c)
            break; // ran into the end of the file
        if (e == platform::ErrLockViolation || e == 0) {
            WaitForLockedRecord(panel, counter, file, LockKindRead, r);
            continue;
        }
        SetConcernedFile(FileRecName(file));
        FatalErrorBox(QStringLiteral("Soubor ") + ShortFileName(FileRecName(file), 50),
                      QStringLiteral("chyba při čtení ") + QString::number(e) + QLatin1Char('\r')
                          + platform::SystemErrorText(e),
                      e);
    }
    if (counter > 1)
        CloseInfoPanel(panel);
    // Only the k records read are unscrambled and converted; the rest of the buffer is left as it
    // was.
    FinishRead(file, r, buffer, k);
    recordsRead = quint32(k);
}

bool ReadRecordsNoWait(TDataFile& file, quint32 r, quint32 n, char* buffer, quint32& recordsRead)
{
    recordsRead = 0;
    if (r == 0 || n == 0 || file.State.Headered)
        return false;
    qint64 k = 0;
    // A short read with no error still returns true with the k records there were.
    if (Transfer(file, r, n, buffer, nullptr, k) != 0)
        return false;
    FinishRead(file, r, buffer, k);
    recordsRead = quint32(k);
    return true;
}

void ReadRecord(TDataFile& file, quint32 record, char* buffer)
{
    quint32 read = 0;
    Rrecsfil(file, record, 1, buffer, read);
}

void WriteRecord(TDataFile& file, quint32 r, const char* buffer)
{
    if (r == 0)
        return;
    const quint32 length = RecordLengthOf(file);
    // Headered records are never scrambled on write.
    const bool scrambled = (file.State.Flags & kFlagScrambled) && !file.State.Headered;
    const bool converted = file.State.CodePage >= 3 && file.State.CodePage <= 8;
    TEngineBlock scratch;
    const char* data = buffer;
    // The caller's buffer is left untouched: conversion and scrambling work on a scratch copy of
    // length bytes.
    if (scrambled || converted) {
        scratch = TEngineBlock(length);
        std::memcpy(scratch.Data(), buffer, length);
        if (converted)
            ConvertCodePage(scratch.Data(), length, InverseConversion(file.State.CodePage));
        ApplyRecordScrambling(scrambled, false, scratch.Data(), r, 1, int(length));
        data = scratch.Data();
    }
    int panel = 0;
    quint16 counter = 0;
    for (;;) {
        qint64 k = 0;
        // A write that moves less than one record without an error is taken as a locked record and
        // waited for, like a lock violation; other errors are fatal.
        const int e = Transfer(file, r, 1, nullptr, data, k);
        if (e == 0 && k == 1)
            break;
        if (e == platform::ErrLockViolation || e == 0) {
            WaitForLockedRecord(panel, counter, file, LockKindWrite, r);
            continue;
        }
        SetConcernedFile(FileRecName(file));
        FatalErrorBox(QStringLiteral("Soubor ") + ShortFileName(FileRecName(file), 50),
                      QStringLiteral("chyba při zápisu ") + QString::number(e), e);
    }
    if (counter > 1)
        CloseInfoPanel(panel);
}

// Another station's append holds its new record only for a moment: it is
// waited for briefly before the wait of a locked record begins.
constexpr int kAppendLockSpins = 500;

quint32 AppendRecord(TDataFile& file, const char* buffer)
{
    if (!file.IsOpen())
        RaiseInOutError(platform::ErrInvalidHandle, FileRecName(file));
    const qint64 length = RecordLengthOf(file);
    const qint64 head = file.State.Headered ? file.State.HeadLen : 0;
    int panel = 0;
    quint16 counter = 0;
    int spins = 0;
    for (;;) {
        // The new record's number is counted again on each pass, so after a wait or another
        // station's append it moves on to the next free slot. E.g. with 7 records of 100 bytes and
        // no header, r is 8 and the lock covers bytes 700 to 799.
        const quint32 r = RecordCount(file) + 1;
        const qint64 at = head + qint64(r - 1) * length;
        const int e = file.Handle().LockRange(at, length);
        if (e == platform::ErrLockViolation) {
            // The first 499 lock violations each sleep 200 µs (about 0.1 s) before the panelled
            // wait of a locked record starts.
            if (++spins < kAppendLockSpins)
                QThread::usleep(200);
            else
                WaitForLockedRecord(panel, counter, file, LockKindWrite, r);
            continue;
        }
        if (e != platform::ErrOk)
            RaiseInOutError(e, FileRecName(file));
        // The range is unlocked when this scope ends: on the recount's continue, on the return, or
        // when WriteRecord raises.
        struct TUnlock {
            TDataFile& f;
            qint64 at, length;
            ~TUnlock() { f.Handle().UnlockRange(at, length); }
        } unlock{file, at, length};
        // the record another station appended meanwhile is not written over
        if (RecordCount(file) + 1 != r)
            continue;
        if (counter > 1)
            CloseInfoPanel(panel);
        WriteRecord(file, r, buffer);
        return r;
    }
}

void WaitForLockedRecord(int& panel, quint16& counter, TDataFile& file, int kind, quint32 record)
{
    // Kinds from LockKindKey upward are labelled as keys and the others as the file; the second
    // line names read or write and the record number.
    const QString line1 = (kind >= LockKindKey ? QStringLiteral("Klíče ") : QStringLiteral("Soubor "))
                          + ShortFileName(FileRecName(file), 50);
    const QString line2 = (kind == LockKindWrite ? QStringLiteral("Zápis. ") : QStringLiteral("Čtení. "))
                          + QStringLiteral("Uzamčená věta č. ") + QString::number(record);
    // When the operator stops waiting, a second question decides: "A" ends the program through
    // FatalErrorBox, and any other answer returns, so the caller tries the record again.
    if (WaitForReservedFile(panel, counter, line1, line2))
        return;
    QChar answer = QLatin1Char('N');
    ConfirmYesNo(QStringLiteral("Přerušit program? "), QStringLiteral("AN"), answer);
    if (answer == QLatin1Char('A')) {
        RemoveKeyHook();
        SetConcernedFile(FileRecName(file));
        FatalErrorBox(line1, line2, platform::ErrLockViolation);
    }
}

bool LockRecord(TDataFile& file, quint32 record, quint32 recordLength)
{
    // A record of 0, a length of 0 or a closed file returns false without touching the flags.
    if (record == 0 || recordLength == 0 || !file.IsOpen())
        return false;
    int panel = 0;
    quint16 counter = 0;
    int e = platform::ErrOk;
    for (;;) {
        // The bytes locked start at record - 1 times recordLength: record 3 of length 100 locks
        // bytes 200 to 299.
        e = file.Handle().LockRange(qint64(record - 1) * recordLength, recordLength);
        // Only a lock violation is waited for; any other error leaves the loop and returns false.
        if (e != platform::ErrLockViolation)
            break;
        WaitForLockedRecord(panel, counter, file, LockKindWrite, record);
    }
    if (counter > 1)
        CloseInfoPanel(panel);
    if (e != platform::ErrOk)
        return false;
    file.State.Flags |= kFlagLocked;
    return true;
}

void UnlockRecord(TDataFile& file, quint32 record, quint32 recordLength)
{
    if (record > 0 && recordLength > 0)
        file.Handle().UnlockRange(qint64(record - 1) * recordLength, recordLength);
    // The flag is cleared even when record or length is 0 and nothing is unlocked.
    file.State.Flags &= quint8(~kFlagLocked);
}

// --- read-ahead window -----------------------------------------------------

void AllocReadAhead(TReadAhead& window, quint32 recordLength)
{
    window.first = 0;
    window.last = 0;
    window.buffer.Release();
    // Six screens of 25 × 80 bytes, 12,000 in all, are kept back from EngineBudget; the window
    // gets the rest, at most 65,535 bytes. E.g. a budget of 40,000 gives 28,000.
    const qint64 reserve = qint64(kScreenRows) * kScreenColumns * 6;
    const qint64 size = std::min<qint64>(qint64(EngineBudget) - reserve, 65535);
    // No window when the record length is 0 or one record does not fit; the empty buffer then
    // makes WindowUsable false, so reads go straight to the file.
    if (recordLength == 0 || size < qint64(recordLength))
        return;
    window.buffer = TEngineBlock(size);
}

void FreeReadAhead(TReadAhead& window)
{
    window.buffer.Release();
    window.first = 0;
    window.last = 0;
}

static void CopyFromWindow(TDataFile& file, quint32 r, char* destination, TReadAhead& window)
{
    const qint64 length = file.RecSize;
    // The offset is the record's place from window.first; a record that would run past the
    // buffer's end is read from the file, and the window is dropped.
    const qint64 offset = qint64(r - window.first) * length;
    if (offset + length > window.buffer.Size()) {
        ReadRecord(file, r, destination);
        window.first = window.last = 0;
        return;
    }
    std::memcpy(destination, window.buffer.Data() + offset, size_t(length));
}

static void FillWindow(TDataFile& file, quint32 start, TReadAhead& window)
{
    // As many whole records as fit are read in one Rrecsfil call, with its waits; e.g. 28,000
    // bytes hold 218 records of 128 bytes.
    const quint32 capacity = quint32(window.buffer.Size() / file.RecSize);
    quint32 read = 0;
    Rrecsfil(file, start, capacity, window.buffer.Data(), read);
    // An empty read, with start past the end of the file, leaves first and last at 0, which means
    // no window because records count from 1.
    if (read > 0) {
        window.first = start;
        window.last = start + read - 1;
    } else {
        window.first = window.last = 0;
    }
}

static bool WindowUsable(const TDataFile& file, quint32 r, const TReadAhead& window)
{
    // Headered files, a missing or too small buffer and record 0 go around the window.
    return !file.State.Headered && !window.buffer.IsEmpty() && window.buffer.Size() >= qint64(file.RecSize) && r > 0;
}

static bool InWindow(quint32 r, const TReadAhead& window)
{
    return window.first != 0 && window.last != 0 && window.first <= r && r <= window.last;
}

void ReadRecordCached(TDataFile& file, quint32 r, char* destination, TReadAhead& window)
{
    if (!WindowUsable(file, r, window)) {
        ReadRecord(file, r, destination);
        window.first = window.last = 0;
        return;
    }
    if (!InWindow(r, window)) {
        FillWindow(file, r, window);
        if (!InWindow(r, window))
            return; // past the end of the file: nothing to copy
    }
    CopyFromWindow(file, r, destination, window);
}

void ReadRecordCachedBack(TDataFile& file, quint32 r, char* destination, TReadAhead& window)
{
    if (WindowUsable(file, r, window) && !InWindow(r, window)) {
        // Reading backwards, the window is filled so that it ends at r: a capacity of 218 and r
        // 300 fill from record 83; near the start it begins at record 1.
        const qint64 capacity = window.buffer.Size() / file.RecSize;
        FillWindow(file, quint32(std::max<qint64>(1, qint64(r) - capacity + 1)), window);
    }
    ReadRecordCached(file, r, destination, window);
}

} // namespace base
