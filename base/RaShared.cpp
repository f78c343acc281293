/*
 * Opens record files under an explicit sharing mode and adds small file helpers. Setpriv_ switches
 * the global FileMode for the duration of the open and retries a sharing violation under a wait
 * panel with a key hook. When the retries run out, it asks the operator whether to keep waiting.
 * OpenShared, OpenSharedCreate, OpenExclusive and DeleteDataFile are fixed combinations of its
 * flags. FileModeFromNumber maps the run time's numeric mode to access and share, which
 * OpenKeyedFile85 also uses through a mode guard.
 */
#include "base/RaShared.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaSettings.h"
#include "base/RaTempFiles.h"

#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace base {

TFileMode FileModeFromNumber(int mode)
{
    TFileMode m;
    // The low two bits choose access: 0 read, 1 write, 2 or 3 read and write; FileModeExclusive 18
    // has low bits 2, so read and write.
    switch (mode & 3) {
    case 0: m.access = platform::TAccess::Read; break;
    case 1: m.access = platform::TAccess::Write; break;
    default: m.access = platform::TAccess::ReadWrite; break;
    }
    // Bits 4 to 6 choose sharing: 18 gives 0x10, exclusive; 66 and 64 give 0x40, which no case
    // names, so nothing is denied.
    switch (mode & 0x70) {
    case 0x10: m.share = platform::TShare::Exclusive; break;
    case 0x20: m.share = platform::TShare::DenyWrite; break;
    case 0x30: m.share = platform::TShare::DenyRead; break;
    default: m.share = platform::TShare::DenyNone; break;
    }
    return m;
}

namespace {

// One wait of the shared open; false when the operator does not want to wait.
bool WaitForSharedFile(TDataFile& file, int& panel, int& counter)
{
    // The panel opens only on the first wait; later calls reuse it, and Setpriv_ closes it.
    if (panel == 0) {
        ResetKeyHookState();
        InstallKeyHook();
        ShowWaitPanel(panel, QStringLiteral("Soubor ") + FileRecName(file), QStringLiteral("Je otevřen a používán"));
        InstallKeyHook(); // the panel is shown with the hook on
    }
    // Sleeps of SharingRetryDelay ms pass silently while the counter stays within SharingRetries;
    // a shared open starts at 1, so it sleeps three times (1, 2, 3) before asking, and a key
    // pressed during a sleep asks at once.
    if (counter <= SharingRetries) {
        SleepAndProcessMessages(SharingRetryDelay);
        if (!KeyHookPressed()) {
            ++counter;
            return true;
        }
    }
    BeepWarning();
    ResetKeyHookState();
    QChar answer = QLatin1Char('A');
    ConfirmYesNo(QStringLiteral("V síti tento soubor nelze otevřít. Čekat?"), QStringLiteral("AN"), answer);
    // The counter is reset so that an answer to wait gives another full round of silent retries.
    counter = 0;
    return answer == QLatin1Char('A');
}

} // namespace

bool Setpriv_(TDataFile& file, quint16 recordLength, bool truncate, bool shared, bool mustExist)
{
    const TFileMode previous = FileMode;
    // Non-shared opens and every truncating open use the exclusive mode, so no other station holds
    // the file while it is cut to zero.
    FileMode = FileModeFromNumber(!shared || truncate ? FileModeExclusive : FileModeShared);
    int counter = shared ? 1 : 0;
    int panel = 0;
    bool opened = false;
    const QString resolved = platform::ResolvePath(file.Name);
    try {
        if (truncate)
            platform::ChangeModeByRule(resolved, [](const struct stat& st) { return st.st_mode | S_IWUSR; });
        const bool exists = FileExistsS(file.Name);
        // A file that must exist is reset even when FileExistsS finds it missing, so the reset's
        // error reaches RalunError; a missing optional file is created with Rewrite instead.
        if (mustExist || exists) {
            for (;;) {
                const int e = file.Reset(recordLength);
                if (e == 0) {
                    if (truncate)
                        file.Handle().Truncate(0);
                    opened = true;
                    break;
                }
                // Only a sharing violation is waited on; any other error goes straight to
                // RalunError.
                if (e != platform::ErrSharingViolation)
                    RalunError(QStringLiteral("Junit Setpriv_"), FileRecName(file), e);
                if (!WaitForSharedFile(file, panel, counter))
                    break;
            }
        } else {
            const int e = file.Rewrite(recordLength);
            if (e != 0)
                RalunError(QStringLiteral("Junit Setpriv_"), FileRecName(file), e);
            opened = true;
        }
    } catch (...) {
        // The global FileMode and the panel outlive this call, so both are restored before the
        // exception goes on.
        FileMode = previous;
        if (panel != 0)
            CloseInfoPanel(panel);
        throw;
    }
    FileMode = previous;
    // The state is reset and given the data code page on every normal return, also when the
    // operator gave up waiting.
    file.State = TDataFileState{};
    file.State.CodePage = DataCodePage;
    if (panel != 0)
        CloseInfoPanel(panel);
    return opened;
}

bool OpenShared(TDataFile& file, quint16 recordLength)
{
    return Setpriv_(file, recordLength, false, true, true);
}

bool OpenSharedCreate(TDataFile& file, quint16 recordLength, bool truncate)
{
    return Setpriv_(file, recordLength, truncate, true, false);
}

bool OpenExclusive(TDataFile& file, quint16 recordLength)
{
    return Setpriv_(file, recordLength, false, false, false);
}

bool DeleteDataFile(TDataFile& file, quint16 recordLength)
{
    if (!OpenExclusive(file, recordLength))
        return false;
    // The exclusive open only shows that no other station holds the file; it is closed before the
    // delete.
    file.Close();
    return platform::DeletePath(file.Name) == 0;
}

void OpenKeyedFile85(TDataFile& file, TKeyedFile& key, const QString& fileName, int fileMode)
{
    const TFileModeGuard mode(FileModeFromNumber(fileMode));
    if (key.IsLoaded())
        Delswap(key);
    quint32 count = 0;
    OpenDataFileCreate(file, fileName, 85, count);
    LoadKey(file, key, 1, 3, 0, 0);
}

int ProbeFolder(const QString& folder)
{
    const QString f = platform::WithTrailingSeparator(folder);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name;
    // Eight characters drawn from 36, plus the owner tag, give a name that other processes and
    // stations are unlikely to share.
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    const QString probe = f + name + TempOwnerTag() + QStringLiteral(".$$$");
    platform::TFileHandle h;
    // CreateNew fails on an existing file, so the code returned reflects making this probe only.
    const int e = h.Open(probe, platform::TAccess::ReadWrite, platform::TShare::Exclusive, platform::TCreation::CreateNew);
    if (e == 0) {
        h.Close();
        platform::DeletePath(probe);
    }
    return e;
}

bool IsWriteProtected(const QString& path, bool showMessage)
{
    // a unique probe name, so stations testing together do not see each other's probe
    const int e = ProbeFolder(path.size() == 1 ? path + QStringLiteral(":\\") : path);
    // A sharing violation or denied access counts as protection, as a write-protect error does.
    if (e == platform::ErrWriteProtect || e == platform::ErrSharingViolation || e == platform::ErrAccessDenied) {
        if (showMessage)
            ErrorBox(QStringLiteral("Disketa je chráněna proti zápisu."), QStringLiteral("Nelze provést požadovanou akci!"),
                     true);
        return true;
    }
    return false;
}

bool FolderExists(const QString& path)
{
    QString p = TrimRightS(path);
    // An empty path or a single character is taken as existing.
    if (p.size() <= 1)
        return true;
    if (platform::EndsWithSeparator(p))
        p.chop(1);
    return platform::IsFolder(p);
}

static TStatusTextHook& StatusTextHook()
{
    static TStatusTextHook hook;
    return hook;
}

void SetStatusTextHook(TStatusTextHook hook)
{
    StatusTextHook() = std::move(hook);
}

void ShowStatusText(const QString& text, void* form)
{
    // Nothing is shown until a hook is installed; the text passes through TypographyDashes and is
    // cut to 80 characters.
    if (StatusTextHook())
        StatusTextHook()(TypographyDashes(text).left(80), form);
}

void ShowStatusTextActive(const QString& text)
{
    ShowStatusText(text, nullptr);
}

} // namespace base
