// Small files that several stations and several users of the installation's
// group read and write: settings, parameters, notices. A reader never sees a
// half-written file nor takes a file that exists for a missing one; a save
// is complete or leaves the old file as it was, and reports why it failed.
// A read-modify-write holds the file's exclusive lock from its read to the
// moment the new content stands, so concurrent writers take turns.
//
// The file is reached by the link rule (RLinkRule): a link that another
// user placed is not followed, and the save fails with nothing written.
//
// A save replaces the file by a temporary file in the same folder renamed
// over it when the folder lets the process do that (the new file has the
// mode of a saved file, SavedFileMode: never the old file's when that was
// another user's, never an execute bit); in a folder the process
// may not change (the program folder, shared with the group) it writes the
// file in place, under the same lock, after making room for the new size.
// The new content is first sealed in a journal beside the file
// (".<name>.jnl"): a save killed while it wrote in place is finished from
// the journal by the next reader or writer of the file, and a journal that
// was not sealed is dropped with the old file left as it was. A journal
// counts only when whoever wrote it could have written the file itself and
// nobody else could write it; any other is neither written into the file
// nor read in its place. A save in place that finds another user's journal
// it can neither use nor remove fails with the file untouched.
#pragma once

#include "platform/RLinkRule.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace platform {

// "112 - Na disku není dostatek místa.": a result code with its Czech text.
QString FileErrorReason(int code);

enum class TReadResult { Read, Missing, Failed };

// Reads the whole file under a shared lock. A file that another process
// holds by a lease and does not give back within about a second is refused
// (32), never waited for longer (OpenAtWithoutWaiting). Missing only
// when the open itself says that there is no such file (nor folder); code
// gets the result code of a failure.
TReadResult ReadWholeFile(const QString& path, QByteArray& bytes, int* code = nullptr);

// Reads the file under a shared lock in pieces of at most a megabyte, each
// handed to take in order; take returns false to stop the reading, which
// then fails with the code ErrInvalidData. Missing and failures as
// ReadWholeFile.
TReadResult ReadFileInPieces(const QString& path, const std::function<bool(const char*, qint64)>& take,
                             int* code = nullptr);

// A file's new content made while it is written, for content too large to
// hold whole: Write hands every piece to put, in order, and returns false
// when it could not make one (or put refused it). Size: the bytes it puts
// in all; a content that puts another number of bytes fails the save.
struct TFileContent {
    qint64 Size = 0;
    std::function<bool(const std::function<bool(const char*, qint64)>& put)> Write;
};

// One read-modify-write of a file: Open takes the file's exclusive lock
// (waiting for other writers) and keeps it until the object goes.
class TFileUpdate
{
public:
    // The path goes through the path layer.
    explicit TFileUpdate(const QString& path);
    // Releases the lock; an empty file that Open made for nothing is removed.
    ~TFileUpdate();
    TFileUpdate(const TFileUpdate&) = delete;
    TFileUpdate& operator=(const TFileUpdate&) = delete;

    // Opens the file and locks it; for a file that is not there yet, its
    // folder is locked until the save made it.
    bool Open();
    // Whether the file was there before Open.
    bool Existed() const { return m_existed; }
    bool Read(QByteArray& bytes);
    // The new content, whole; on failure the old content stays.
    bool Save(const QByteArray& bytes);
    bool Save(const TFileContent& content);

    QString Path() const { return m_path; }
    int ErrorCode() const { return m_code; }
    // The Czech reason of the last failure.
    QString ErrorText() const;

private:
    bool Fail(int code);
    bool Replace(const TFileContent& content, bool& refused);
    bool WriteInPlace(const TFileContent& content);
    void Close();

    QString m_path;
    TPlace m_place; // the file's folder, reached by the link rule, and its name there
    int m_fd = -1;
    bool m_writable = false; // m_fd was opened for writing
    bool m_existed = false;
    bool m_created = false; // an empty file stands for the new one (its folder could not be locked)
    bool m_folderLocked = false; // the file is new: its folder holds the lock
    bool m_saved = false;
    bool m_sealedPending = false; // a killed save's journal this process could not write into the file
    QByteArray m_sealed;          // its content, which stands for the file's
    int m_code = 0;
    QString m_reason; // a reason the code alone does not say
};

// Saves a whole file under its lock (TFileUpdate); false with the Czech
// reason in errorText.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);
bool SaveWholeFile(const QString& path, const TFileContent& content, QString* errorText = nullptr);

// How the temporary beside a saved file is named, and how the stale ones
// that killed writers left beside it are removed. The data engine sets its
// own at start (its temporaries carry their process); without it a name is
// ".<name>-<8 random characters>.$$$" and nothing is removed.
struct TSiblingTemporaries {
    std::function<QString(const QString& target)> Name;
    std::function<void(const QString& target)> RemoveStale;
};
void SetSiblingTemporaries(const TSiblingTemporaries& temporaries);

// The steps of a save written in place, in their order; a test stops the
// program at each to see that the next start finds a whole file.
// JournalMeasured: a journal that counts was judged with its size, before
// it is read; JournalJudged: a killed save's sealed journal was judged to
// count, and is about to be written into the file judged with it.
enum class TInPlaceStep {
    JournalWritten,
    JournalSealed,
    TargetSized,
    TargetWritten,
    TargetSynced,
    JournalDropped,
    JournalMeasured,
    JournalJudged
};
void SetInPlaceStepHook(std::function<void(TInPlaceStep)> hook);

// Writes out what the file holds in its buffers and asks the disk to keep
// it; 0, or the result code of the failure (a full disk is 112).
int FlushToDisk(int fd);

// Writes all the bytes at the offset, again after a short write; false with
// the result code of the failure (a full disk is 112).
bool WriteAllAt(int fd, const QByteArray& bytes, int& code, off_t at = 0);

} // namespace platform
