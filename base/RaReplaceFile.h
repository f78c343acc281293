// Writing an output file (an export, a report file) so that the file the
// user already has stays as it was until the new one is complete: the
// output goes into a temporary file in the target's folder, which is renamed
// over the target only when the writer reports success.
#pragma once

#include "platform/RLinkRule.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace base {

class TReplacingFile
{
public:
    // The target goes through the path layer.
    explicit TReplacingFile(const QString& target);
    // An output not committed is removed; the target stays untouched.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Creates the temporary file (a new name, never an existing file) with
    // the mode of a saved file (platform::SavedFileMode: never another
    // user's mode or group, never an execute bit). False with ErrorText when
    // the folder takes no file.
    bool Open();
    // The open temporary file, for writers that write a stream.
    QFile& Device() { return *m_file; }
    // Its path, for writers that write a file by name (close the device
    // first with CloseDevice, then let the writer write the path).
    QString TemporaryPath() const { return m_temporary; }
    // The same file named through the descriptor of its folder, which was
    // reached by the link rule: for a writer that opens the path itself.
    QString TemporaryPathInFolder() const;
    void CloseDevice();
    // Flushes the output to the disk and renames it over the target.
    bool Commit();
    // Removes the output; the target stays as it was.
    void Discard();

    QString Target() const { return m_target; }
    // Czech reason of the last failure.
    QString ErrorText() const { return m_error; }

private:
    bool Fail(const QString& reason);

    QString m_target;
    QString m_temporary;
    platform::TPlace m_place; // the target's folder by the link rule, and its name there
    std::unique_ptr<QFile> m_file;
    bool m_committed = false;
    QString m_error;
};

// Writes a whole file through TReplacingFile: the writer fills the device
// and returns false when it failed. False with a Czech reason (also for a
// writer that raised, which is discarded and rethrown).
bool WriteReplacing(const QString& target, const std::function<bool(QIODevice&)>& writer, QString* errorText);

// Whether an existing file can be replaced: it is a file, nobody holds it
// against writing and its folder takes the new file. 0 when it can, else the
// result code (32 in use, 5 refused, 3 no such folder).
int CheckReplaceable(const QString& path);

} // namespace base
