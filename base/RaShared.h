// Opening record files under an explicit sharing mode, with waits while
// another station holds them, and small file helpers.
#pragma once

#include "base/RaKey.h"
#include "base/RaRecFile.h"

#include <QString>

#include <functional>

namespace base {

constexpr int FileModeExclusive = 18; // read and write, others denied
constexpr int FileModeShared = 66;    // read and write, nothing denied
constexpr int FileModeSharedRead = 64; // reading only, nothing denied
constexpr int SharingRetries = 3;
constexpr int SharingRetryDelay = 2000;

// The run time's file-open mode as its number.
TFileMode FileModeFromNumber(int mode);

// The core open of a file whose name is assigned; false when the operator
// gave up waiting for another station.
bool Setpriv_(TDataFile& file, quint16 recordLength, bool truncate, bool shared, bool mustExist);
bool OpenShared(TDataFile& file, quint16 recordLength);
bool OpenSharedCreate(TDataFile& file, quint16 recordLength, bool truncate);
bool OpenExclusive(TDataFile& file, quint16 recordLength);
bool DeleteDataFile(TDataFile& file, quint16 recordLength);

// Opens (creating it when missing) a record file of 85-byte records shared
// and builds its key on the first three characters; a key still loaded from
// an earlier open is freed first, with its swap files. A file only read may
// be opened with FileModeSharedRead, so users who may not write it can.
void OpenKeyedFile85(TDataFile& file, TKeyedFile& key, const QString& fileName, int fileMode = FileModeShared);

// Makes and erases a probe file of a unique name in the folder; the result
// code of making it (0: the folder is writable).
int ProbeFolder(const QString& folder);

// True when a file cannot be made in the folder (write protection, another
// station's hold, no rights); with showMessage the program ends then.
bool IsWriteProtected(const QString& path, bool showMessage);
bool FolderExists(const QString& path);

// The status bar text of a form is the forms layer's business: it installs
// the routine that shows a text on the active form's status bar.
using TStatusTextHook = std::function<void(const QString& text, void* form)>;
void SetStatusTextHook(TStatusTextHook hook);
void ShowStatusText(const QString& text, void* form);
void ShowStatusTextActive(const QString& text);

} // namespace base
