#include "platform/RSharedFile.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// A writer holds a lock for milliseconds; one that holds it longer than this
// is taken for hung, and the file is reported as in use.
constexpr auto LockPatience = std::chrono::seconds(20);

int CodeOf(int error)
{
    return WinErrorFromErrno(error);
}

// Takes a whole-file lock, waiting for the holder; 0 or the result code.
int TakeLock(int fd, int operation)
{
    const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return CodeOf(errno);
        if (std::chrono::steady_clock::now() > giveUp)
            return ErrSharingViolation;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

// Whether the open file is still the one the place names: a writer that
// replaced it meanwhile leaves the lock on a file nobody reads any more.
bool StillAtPlace(int fd, const TPlace& place)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0
           && ::fstatat(place.Folder(), place.Name().constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A shared file of the system is far smaller: a larger one is none of its files.
constexpr qint64 SharedFileMaxSize = qint64(1) << 31;

// Reads from the start in pieces handed to take, no further than the size
// the file has now (a file that grows meanwhile is read no further); false
// with the code when the reading fails or take refuses a piece.
bool ReadPieces(int fd, const std::function<bool(const char*, qint64)>& take, int& code)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
        code = CodeOf(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > SharedFileMaxSize) {
        code = S_ISREG(st.st_mode) ? int(ErrInvalidData) : int(ErrNotPlainFile);
        return false;
    }
    constexpr qint64 Piece = qint64(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[Piece]);
    for (qint64 left = st.st_size;;) {
        const ssize_t got = left > 0 ? ::read(fd, buffer.get(), size_t(std::min(Piece, left))) : 0;
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            code = CodeOf(errno);
            return false;
        }
        if (!take(buffer.get(), qint64(got))) {
            code = ErrInvalidData;
            return false;
        }
        left -= got;
    }
}

bool ReadAll(int fd, QByteArray& bytes, int& code)
{
    bytes.clear();
    return ReadPieces(fd, [&](const char* piece, qint64 size) { bytes.append(piece, size); return true; }, code);
}

bool WriteBytesAt(int fd, const char* data, qint64 size, qint64 at, int& code)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, data + done, size_t(size - done), off_t(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            code = put < 0 ? CodeOf(errno) : int(ErrDiskFull);
            return false;
        }
        done += put;
    }
    return true;
}

// Writes the content from the start of the file; its pieces must make
// exactly its size.
bool WriteContent(int fd, const TFileContent& content, int& code)
{
    qint64 at = 0;
    code = 0;
    const bool made = content.Write([&](const char* piece, qint64 size) {
        if (size < 0 || at + size > content.Size) {
            code = ErrInvalidData;
            return false;
        }
        if (!WriteBytesAt(fd, piece, size, at, code))
            return false;
        at += size;
        return true;
    });
    if (made && at == content.Size)
        return true;
    if (code == 0)
        code = ErrInvalidData;
    return false;
}

TFileContent WholeContent(const QByteArray& bytes)
{
    return {bytes.size(), [&bytes](const std::function<bool(const char*, qint64)>& put) {
                return put(bytes.constData(), bytes.size());
            }};
}

QString RandomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < 8; ++i)
        part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return part;
}

TSiblingTemporaries& Temporaries()
{
    static TSiblingTemporaries temporaries;
    return temporaries;
}

QString TemporaryNameFor(const QString& target)
{
    if (Temporaries().Name)
        return Temporaries().Name(target);
    const QFileInfo info(target);
    // hidden, and with the extension of the system's temporary files
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') + RandomPart()
           + QStringLiteral(".$$$");
}

bool IsRefusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

std::function<void(TInPlaceStep)>& StepHook()
{
    static std::function<void(TInPlaceStep)> hook;
    return hook;
}

void Step(TInPlaceStep step)
{
    if (StepHook())
        StepHook()(step);
}

// ---- The journal of a save in place ------------------------------------------
//
// The new content followed by a seal: a mark, the content's length and its
// digest. Only a sealed journal that counts is ever written into the file or
// read in its place. The seal proves only that the journal is whole: anyone
// can compute it, so a journal counts only when whoever wrote it could have
// written the file itself (JournalCounts). The group may add files to the
// program folder, where the installer's files it may only read lie.

const QByteArray JournalMark = QByteArrayLiteral("MVQJRNL1");
constexpr qsizetype JournalSealSize = 8 + 8 + 20;
// a shared file of the system is far smaller; a larger journal is none of its saves
constexpr qint64 JournalMaxSize = qint64(1) << 30;

// None: no journal this process can judge; Foreign: one that does not count.
enum class TJournal { None, Foreign, Unsealed, Sealed };

// The journal's name beside the file's, in the file's folder (the place a
// link the rule followed leads to).
QByteArray JournalNameFor(const QByteArray& fileName)
{
    return '.' + fileName + ".jnl";
}

QByteArray JournalSeal(const QByteArray& content)
{
    QByteArray seal = JournalMark;
    char length[8];
    qToLittleEndian<qint64>(content.size(), length);
    seal.append(length, 8);
    return seal + QCryptographicHash::hash(content, QCryptographicHash::Sha1);
}

// Whether the user belongs to the group, as the user database says.
bool UserInGroup(uid_t uid, gid_t gid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* user = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user) != 0 || !user)
        return false;
    if (user->pw_gid == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    for (int attempt = 0; ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0; ++attempt) {
        if (attempt > 2 || count <= int(groups.size()) || count > 65536)
            return false;
        groups.resize(size_t(count));
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// The one rule every reader and writer of a journal follows: a journal
// counts only when its owner could have written the file itself (root, the
// file's owner, a member of the file's group when the group may write it)
// and nobody who could not write the file could write the journal. Only a
// plain file with no other name counts.
bool JournalCounts(const struct stat& journal, const struct stat& target)
{
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1)
        return false;
    const bool othersWrite = target.st_mode & S_IWOTH;
    const bool groupWrites = othersWrite || (target.st_mode & S_IWGRP);
    if ((journal.st_mode & S_IWOTH) && !othersWrite)
        return false;
    if ((journal.st_mode & S_IWGRP) && !othersWrite && !(groupWrites && journal.st_gid == target.st_gid))
        return false;
    return journal.st_uid == 0 || journal.st_uid == target.st_uid || othersWrite
           || (groupWrites && UserInGroup(journal.st_uid, target.st_gid));
}

// Opens the journal in the folder, never through a link nor waiting on a
// pipe or a lease, and judges the file opened; -1 with errno when nothing
// could be opened.
int OpenJournal(int folder, const QByteArray& journal, int access, const struct stat& target, bool& counts)
{
    counts = false;
    const int fd = ::openat(folder, journal.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0)
        counts = ::fstat(fd, &st) == 0 && JournalCounts(st, target);
    return fd;
}

// Whether the entry at the journal's name could count, as far as its
// metadata says (for one this process may not open).
bool JournalCouldCount(int folder, const QByteArray& journal, const struct stat& target)
{
    struct stat st {};
    return ::fstatat(folder, journal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && JournalCounts(st, target);
}

// A journal that does not count (any entry at its name that is not a plain
// file of a writer of the file: a link, a folder, a pipe) is neither written
// into the file nor read: it goes when this process may remove it (its
// owner, the folder's, root), else it stays as it is.
void RemoveForeignJournal(int folder, const QByteArray& journal)
{
    (void)RemoveEntryAt(folder, journal);
}

TJournal ReadJournal(int folder, const QByteArray& journal, const struct stat& target, QByteArray& content)
{
    content.clear();
    bool counts = false;
    const int fd = OpenJournal(folder, journal, O_RDONLY, target, counts);
    if (fd < 0) {
        if (errno == ENOENT)
            return TJournal::None;
        // one this process may not read is not its to finish; one that could
        // not count in any case is removed where this process may
        return JournalCouldCount(folder, journal, target) ? TJournal::None : TJournal::Foreign;
    }
    if (!counts) {
        ::close(fd);
        return TJournal::Foreign;
    }
    // no more than the size judged: a journal that grows meanwhile is read no further
    struct stat st {};
    QByteArray bytes;
    const bool sized = ::fstat(fd, &st) == 0 && st.st_size >= JournalSealSize && st.st_size <= JournalMaxSize;
    if (sized)
        Step(TInPlaceStep::JournalMeasured);
    const bool read = sized && ReadFileStart(fd, st.st_size, bytes);
    ::close(fd);
    if (!read)
        return TJournal::Unsealed;
    const QByteArray seal = bytes.right(JournalSealSize);
    bytes.chop(JournalSealSize);
    if (seal != JournalSeal(bytes))
        return TJournal::Unsealed;
    content = bytes;
    return TJournal::Sealed;
}

// Drops a journal that counts.
void DropJournal(int folder, const QByteArray& journal, const struct stat& target)
{
    if (::unlinkat(folder, journal.constData(), 0) == 0 || errno == ENOENT)
        return;
    // another member's journal in the shared folder: emptied, it seals nothing
    bool counts = false;
    const int fd = OpenJournal(folder, journal, O_WRONLY, target, counts);
    struct stat st {};
    if (fd >= 0 && counts && ::fstat(fd, &st) == 0 && st.st_size > 0 && ::ftruncate(fd, 0) == 0)
        ::fsync(fd);
    if (fd >= 0)
        ::close(fd);
}

// The group a new entry of the folder takes.
gid_t NewEntryGroup(int folder)
{
    struct stat st {};
    if (::fstat(folder, &st) == 0 && (st.st_mode & S_ISGID))
        return st.st_gid;
    return ::getegid();
}

// A new journal for the file: its owner's, and its group's as far as the
// file is when it takes the file's group, which it is given when that is the
// installation's; the creation mask takes away the rest.
int MakeJournal(int folder, const QByteArray& journal, const struct stat& target)
{
    const bool fileGroup = NewEntryGroup(folder) == target.st_gid || target.st_gid == InstallationGroup();
    const mode_t group = fileGroup ? target.st_mode & (S_IRGRP | S_IWGRP) : 0;
    return MakeNewFile(folder, journal, S_IRUSR | S_IWUSR | group, fileGroup ? target.st_gid : gid_t(-1));
}

enum class TJournalOpen { Ready, Refused, InTheWay, Failed };

// A journal to write for a save in place: an emptied one that counts is
// written again; else a new one (MakeJournal), which nobody else holds
// before it stands with its final mode, no wider than the file's.
// Refused: the folder takes no file of this process; InTheWay: a journal
// that this process can neither use nor remove stands at the name.
TJournalOpen OpenJournalToWrite(int folder, const QByteArray& journal, const struct stat& target, int& fd, int& code)
{
    fd = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool counts = false;
        fd = OpenJournal(folder, journal, O_WRONLY, target, counts);
        if (fd >= 0 && counts)
            return TJournalOpen::Ready;
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        } else if (errno == ENOENT) {
            fd = MakeJournal(folder, journal, target);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                code = CodeOf(errno);
                return IsRefusal(errno) ? TJournalOpen::Refused : TJournalOpen::Failed;
            }
            struct stat st {};
            if (::fstat(fd, &st) == 0 && JournalCounts(st, target))
                return TJournalOpen::Ready;
            // no journal of this process would count: as if the folder took none
            ::close(fd);
            fd = -1;
            ::unlinkat(folder, journal.constData(), 0);
            code = ErrAccessDenied;
            return TJournalOpen::Refused;
        }
        // another user's journal this process cannot use (or a folder, a pipe):
        // gone if it may remove it
        const int removed = RemoveEntryAt(folder, journal);
        if (removed != 0 && removed != ENOENT)
            break;
    }
    code = ErrSharingViolation;
    return TJournalOpen::InTheWay;
}

// Writes and seals the journal; 0 or the result code (see OpenJournalToWrite).
int WriteJournal(int folder, const QByteArray& journal, const QByteArray& bytes, const struct stat& target,
                 TJournalOpen& opened)
{
    int fd = -1;
    int code = 0;
    opened = OpenJournalToWrite(folder, journal, target, fd, code);
    if (opened != TJournalOpen::Ready)
        return code;
    bool written = ::ftruncate(fd, 0) == 0 || ((code = CodeOf(errno)), false);
    written = written && WriteAllAt(fd, bytes, code);
    if (written)
        Step(TInPlaceStep::JournalWritten);
    written = written && WriteAllAt(fd, JournalSeal(bytes), code, off_t(bytes.size()))
              && (code = FlushToDisk(fd)) == 0;
    ::close(fd);
    if (!written) {
        opened = TJournalOpen::Failed;
        DropJournal(folder, journal, target);
        return code;
    }
    Step(TInPlaceStep::JournalSealed);
    return 0;
}

// Writes the content over the file's; 0 or the result code.
int WriteTarget(int fd, const QByteArray& bytes, off_t oldSize)
{
    // room for the new size first: a full disk fails here with nothing changed
    if (bytes.size() > oldSize) {
        const int error = ::posix_fallocate(fd, 0, off_t(bytes.size()));
        if (error != 0)
            return CodeOf(error);
    }
    Step(TInPlaceStep::TargetSized);
    int code = 0;
    if (!WriteAllAt(fd, bytes, code))
        return code;
    Step(TInPlaceStep::TargetWritten);
    if (::ftruncate(fd, off_t(bytes.size())) != 0)
        return CodeOf(errno);
    if ((code = FlushToDisk(fd)) != 0)
        return code;
    Step(TInPlaceStep::TargetSynced);
    return 0;
}

// A journal that holds no save to finish goes: one not sealed is dropped
// (the file was not touched yet), one that does not count is removed where
// this process may.
void ClearUnusableJournal(TJournal found, int folder, const QByteArray& journal, const struct stat& target)
{
    if (found == TJournal::Unsealed)
        DropJournal(folder, journal, target);
    if (found == TJournal::Foreign)
        RemoveForeignJournal(folder, journal);
}

// Under the file's lock, on the file's descriptor fd (judged as target,
// open for writing when writable): a sealed journal that counts is written
// into that very file and dropped, any other journal cleared away. False
// when a sealed journal could not be written into the file; content then
// holds it.
bool FinishInterruptedSave(const TPlace& place, int fd, bool writable, const struct stat& target,
                           QByteArray& content)
{
    const QByteArray journal = JournalNameFor(place.Name());
    const TJournal found = ReadJournal(place.Folder(), journal, target, content);
    ClearUnusableJournal(found, place.Folder(), journal, target);
    if (found == TJournal::Sealed) {
        Step(TInPlaceStep::JournalJudged);
        if (!writable || WriteTarget(fd, content, 0) != 0)
            return false;
        DropJournal(place.Folder(), journal, target);
    }
    content.clear();
    return true;
}

// What a member whose save in place meets another user's journal is told,
// with who truly removes it: its owner and root always; the owner of the
// folder too when the journal could not count.
QString JournalInTheWayReason(int code, int folder, const QByteArray& journal, const struct stat& target)
{
    const QString name = QFile::decodeName(journal);
    struct stat journalSt {}, folderSt {};
    const bool known = ::fstatat(folder, journal.constData(), &journalSt, AT_SYMLINK_NOFOLLOW) == 0;
    QString who;
    if (known && JournalCounts(journalSt, target)) {
        who = QStringLiteral("Deník dokončí nebo odstraní jeho vlastník (%1) nebo správce systému (root), až soubor "
                             "příště otevře.")
                  .arg(UserName(journalSt.st_uid));
    } else if (known && ::fstat(folder, &folderSt) == 0) {
        who = QStringLiteral("Deník odstraní jeho vlastník (%1), vlastník složky (%2) nebo správce systému (root), "
                             "až soubor příště otevře.")
                  .arg(UserName(journalSt.st_uid), UserName(folderSt.st_uid));
    }
    return QString::number(code)
           + QStringLiteral(" - Soubor nelze uložit: vedle něj zůstal deník nedokončeného uložení jiného "
                            "uživatele (%1), který tento uživatel nemůže použít ani odstranit. Soubor zůstal "
                            "beze změny. ")
                 .arg(name)
           + who;
}

} // namespace

void SetSiblingTemporaries(const TSiblingTemporaries& temporaries)
{
    Temporaries() = temporaries;
}

void SetInPlaceStepHook(std::function<void(TInPlaceStep)> hook)
{
    StepHook() = std::move(hook);
}

QString FileErrorReason(int code)
{
    return QString::number(code) + QStringLiteral(" - ") + SystemErrorText(code);
}

int FlushToDisk(int fd)
{
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return 0; // EINVAL, EROFS: a file that cannot be synchronised (a pipe, a special file)
    return CodeOf(errno);
}

TReadResult ReadWholeFile(const QString& path, QByteArray& bytes, int* code)
{
    bytes.clear();
    const TReadResult result = ReadFileInPieces(
        path, [&](const char* piece, qint64 size) { bytes.append(piece, size); return true; }, code);
    if (result != TReadResult::Read)
        bytes.clear();
    return result;
}

TReadResult ReadFileInPieces(const QString& path, const std::function<bool(const char*, qint64)>& take, int* code)
{
    const QByteArray name = QFile::encodeName(ResolvePath(path));
    int failure = ErrSharingViolation;
    const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
    while (std::chrono::steady_clock::now() < giveUp) {
        // the file where the link rule leads, and its journal beside it there
        // (a regular file: a pipe or a device at the name is never opened)
        TPlace place;
        int fd = place.Find(name) ? place.OpenRegular(O_RDONLY) : -1;
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) // a file under a file cannot be there either
            return TReadResult::Missing;
        failure = fd < 0 ? RegularFileErrorCode(errno) : TakeLock(fd, LOCK_SH);
        // a writer that replaced the file while this one waited for its lock
        // left the old file: the one at the path is read instead
        if (failure == 0 && !StillAtPlace(fd, place)) {
            ::close(fd);
            failure = ErrSharingViolation;
            continue;
        }
        // a save killed while it wrote the file in place: its journal holds
        // the file (no save is under way while this lock is held)
        QByteArray sealed;
        struct stat target {};
        if (failure == 0 && ::fstat(fd, &target) != 0)
            failure = CodeOf(errno);
        const QByteArray journalName = failure == 0 ? JournalNameFor(place.Name()) : QByteArray();
        const TJournal journal =
            failure == 0 ? ReadJournal(place.Folder(), journalName, target, sealed) : TJournal::None;
        if (failure == 0)
            ClearUnusableJournal(journal, place.Folder(), journalName, target); // the file stands as it is
        if (journal == TJournal::Sealed) {
            ::close(fd);
            // finished under the writers' lock when this process may, else read from the journal
            TFileUpdate update(path);
            QByteArray bytes;
            if (!(update.Open() && update.Read(bytes)))
                bytes = sealed;
            if (take(bytes.constData(), bytes.size()))
                return TReadResult::Read;
            failure = ErrInvalidData;
            break;
        }
        const bool read = failure == 0 && ReadPieces(fd, take, failure);
        if (fd >= 0)
            ::close(fd);
        if (read)
            return TReadResult::Read;
        break;
    }
    if (code)
        *code = failure;
    return TReadResult::Failed;
}

TFileUpdate::TFileUpdate(const QString& path) : m_path(ResolvePath(path))
{
}

TFileUpdate::~TFileUpdate()
{
    Close();
}

bool TFileUpdate::Fail(int code)
{
    m_code = code;
    m_reason.clear();
    return false;
}

QString TFileUpdate::ErrorText() const
{
    return m_reason.isEmpty() ? FileErrorReason(m_code) : m_reason;
}

void TFileUpdate::Close()
{
    if (m_fd < 0)
        return;
    struct stat st {};
    // still under the lock: nobody else has seen content in it
    if (m_created && !m_saved && ::fstat(m_fd, &st) == 0 && st.st_size == 0 && StillAtPlace(m_fd, m_place))
        ::unlinkat(m_place.Folder(), m_place.Name().constData(), 0);
    ::close(m_fd);
    m_fd = -1;
    m_writable = false;
}

bool TFileUpdate::Open()
{
    Close();
    m_code = 0;
    m_reason.clear();
    m_saved = false;
    if (m_path.isEmpty())
        return Fail(ErrPathNotFound);
    // the folder by the link rule, never reopened by name; a missing part of the path is the folder's
    if (!m_place.Find(QFile::encodeName(m_path)))
        return Fail(errno == ENOENT ? int(ErrPathNotFound) : CodeOf(errno));
    const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
    while (std::chrono::steady_clock::now() < giveUp) {
        m_created = false;
        m_folderLocked = false;
        // a link at the name is followed only by the rule; the file is saved where it leads
        if (!m_place.FollowLink())
            return Fail(CodeOf(errno));
        // opened for writing once, here: what is judged under the lock is written through this descriptor
        // (a regular file only: a pipe or a device at the name is never opened; a link put at the
        // name meanwhile is followed by the rule, and the place becomes its target's)
        bool writable = true;
        int fd = m_place.OpenRegular(O_RDWR);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            writable = false;
            fd = m_place.OpenRegular(O_RDONLY);
        }
        if (fd < 0 && errno == EINVAL)
            return Fail(ErrNotPlainFile);
        const int folder = m_place.Folder();
        const char* name = m_place.Name().constData();
        if (fd < 0 && errno == ENOENT) {
            // a new file: its folder is locked instead, so that the file
            // appears only whole, by the rename of the save
            const int locker = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (locker >= 0) {
                const int locked = TakeLock(locker, LOCK_EX);
                struct stat st {};
                if (locked == 0 && ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                    m_fd = locker;
                    m_folderLocked = true;
                    m_existed = false;
                    m_path = QFile::decodeName(m_place.Path());
                    return true;
                }
                ::close(locker);
                if (locked != 0)
                    return Fail(locked);
                continue; // made meanwhile by another writer: its lock is taken instead
            }
            // a folder that cannot be read: an empty file stands for the new one
            fd = MakeSavedFile(folder, m_place.Name(), nullptr, O_RDWR);
            if (fd < 0 && errno == EEXIST)
                continue;
            writable = true;
            m_created = fd >= 0;
        }
        if (fd < 0) // a missing part of the path is the folder's
            return Fail(errno == ENOENT ? int(ErrPathNotFound) : CodeOf(errno));
        const int locked = TakeLock(fd, LOCK_EX);
        if (locked != 0) {
            ::close(fd);
            return Fail(locked);
        }
        if (StillAtPlace(fd, m_place)) {
            m_fd = fd;
            m_writable = writable;
            m_existed = !m_created;
            m_path = QFile::decodeName(m_place.Path());
            struct stat target {};
            m_sealedPending = !m_created && ::fstat(fd, &target) == 0
                              && !FinishInterruptedSave(m_place, fd, writable, target, m_sealed);
            return true;
        }
        ::close(fd);
    }
    return Fail(ErrSharingViolation);
}

bool TFileUpdate::Read(QByteArray& bytes)
{
    if (m_fd < 0)
        return Fail(ErrInvalidHandle);
    bytes.clear();
    if (m_folderLocked)
        return true;
    if (m_sealedPending) {
        bytes = m_sealed;
        return true;
    }
    int code = 0;
    return ReadAll(m_fd, bytes, code) || Fail(code);
}

bool TFileUpdate::Save(const QByteArray& bytes)
{
    return Save(WholeContent(bytes));
}

bool TFileUpdate::Save(const TFileContent& content)
{
    if (m_fd < 0)
        return Fail(ErrInvalidHandle);
    bool refused = false;
    // a new file is made only by the rename: nothing stands in place to write into
    if (Replace(content, refused) || (refused && !m_folderLocked && WriteInPlace(content))) {
        struct stat target {};
        if (m_sealedPending && ::fstat(m_fd, &target) == 0) // the file now holds a newer save than the journal
            DropJournal(m_place.Folder(), JournalNameFor(m_place.Name()), target);
        m_sealedPending = false;
        m_sealed.clear();
        m_saved = true;
        m_code = 0;
        m_reason.clear();
        return true;
    }
    return false;
}

bool TFileUpdate::Replace(const TFileContent& content, bool& refused)
{
    if (Temporaries().RemoveStale)
        Temporaries().RemoveStale(m_path); // left by a writer that was killed
    const int folder = m_place.Folder();
    // the mode a saved file has: never another user's, never executable
    struct stat old {};
    if (!m_folderLocked && ::fstat(m_fd, &old) != 0)
        return Fail(CodeOf(errno));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(QFileInfo(TemporaryNameFor(m_path)).fileName());
        fd = MakeSavedFile(folder, temporary, m_folderLocked ? nullptr : &old);
        if (fd < 0 && errno != EEXIST) {
            refused = IsRefusal(errno);
            return Fail(CodeOf(errno));
        }
    }
    if (fd < 0)
        return Fail(ErrFileExists);
    int code = 0;
    const bool written = WriteContent(fd, content, code) && (code = FlushToDisk(fd)) == 0;
    ::close(fd);
    if (!written) {
        ::unlinkat(folder, temporary.constData(), 0);
        return Fail(code);
    }
    // over the entry at the name itself: a link put there meanwhile is replaced, never followed
    if (::renameat(folder, temporary.constData(), folder, m_place.Name().constData()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        refused = IsRefusal(error);
        return Fail(CodeOf(error));
    }
    return true;
}

bool TFileUpdate::WriteInPlace(const TFileContent& content)
{
    // the descriptor opened and locked by Open, never the name again
    if (!m_writable)
        return Fail(ErrAccessDenied);
    const int fd = m_fd;
    struct stat old {};
    if (!StillAtPlace(fd, m_place) || ::fstat(fd, &old) != 0)
        return Fail(ErrSharingViolation);
    QByteArray previous;
    int code = 0;
    if (!ReadAll(fd, previous, code))
        return Fail(code);
    // the in-place road (a member saving a file the installer owns) takes the
    // content whole: it is sealed in the journal before the file is touched
    QByteArray bytes;
    bytes.reserve(qsizetype(std::max<qint64>(content.Size, 0)));
    if (!content.Write([&](const char* piece, qint64 size) {
            bytes.append(piece, size);
            return true;
        })
        || bytes.size() != content.Size)
        return Fail(ErrInvalidData);
    // the new content sealed beside first: from here a killed save is finished by the next start
    const int folder = m_place.Folder();
    const QByteArray journal = JournalNameFor(m_place.Name());
    TJournalOpen opened = TJournalOpen::Failed;
    code = WriteJournal(folder, journal, bytes, old, opened);
    if (opened == TJournalOpen::InTheWay) { // never written without the journal it should have
        Fail(code);
        m_reason = JournalInTheWayReason(code, folder, journal, old);
        return false;
    }
    if (opened == TJournalOpen::Failed) // a full disk: nothing changed
        return Fail(code);
    // a folder that takes no file of this process: the old content is kept in memory only
    const bool journaled = opened == TJournalOpen::Ready;
    code = WriteTarget(fd, bytes, old.st_size);
    if (code != 0) {
        int ignored = 0;
        WriteAllAt(fd, previous, ignored);
        (void)::ftruncate(fd, old.st_size);
        ::fsync(fd);
    }
    if (journaled) {
        DropJournal(folder, journal, old);
        Step(TInPlaceStep::JournalDropped);
    }
    return code == 0 || Fail(code);
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* errorText)
{
    return SaveWholeFile(path, WholeContent(bytes), errorText);
}

bool SaveWholeFile(const QString& path, const TFileContent& content, QString* errorText)
{
    TFileUpdate update(path);
    if (update.Open() && update.Save(content))
        return true;
    if (errorText)
        *errorText = update.ErrorText();
    return false;
}

bool WriteAllAt(int fd, const QByteArray& bytes, int& code, off_t at)
{
    return WriteBytesAt(fd, bytes.constData(), bytes.size(), qint64(at), code);
}

} // namespace platform
