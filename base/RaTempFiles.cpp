#include "base/RaTempFiles.h"

#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RProcessOwner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace base {

namespace {

QString MachineCode()
{
    static const QString code = [] {
        quint32 hash = 2166136261u; // FNV-1a
        for (const char c : platform::MachineName().toUtf8()) {
            hash ^= quint8(c);
            hash *= 16777619u;
        }
        return QStringLiteral("%1").arg(hash & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }();
    return code;
}

// The owner's tag right before one of the extensions the system's
// temporaries have: ".$$$" (also after a kind, as ".ps.$$$"), the key swap
// files' ".$00" to ".$FF", ".tmp", ".$zp" and ".sh".
const QRegularExpression& TemporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(~(\d{1,10})@([0-9a-f]{6})\.(?:[A-Za-z0-9]+\.)?(?:\$\$\$|\$[0-9A-F]{2}|tmp|\$zp|sh)$)"));
    return pattern;
}

QSet<QString>& CleanedFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString FolderKey(const QString& folder)
{
    const QString resolved = platform::ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    return resolved.isEmpty() ? QString() : QDir(resolved).absolutePath();
}

} // namespace

QString TempOwnerTag()
{
    return QLatin1Char('~') + QString::number(platform::CurrentProcessId()) + QLatin1Char('@') + MachineCode();
}

QString TempName8()
{
    return RandomName8() + TempOwnerTag();
}

QString SiblingTempName(const QString& target, const QString& extension)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') + TempName8() + extension;
}

bool IsStaleTemporary(const QString& fileName)
{
    const QRegularExpressionMatch match = TemporaryPattern().match(fileName);
    if (!match.hasMatch() || match.captured(2) != MachineCode())
        return false;
    const qint64 pid = match.captured(1).toLongLong();
    return pid != platform::CurrentProcessId() && !platform::ProcessRunning(pid);
}

int RemoveStaleTemporaries(const QString& folder, const QString& mask)
{
    const QString path = platform::WithTrailingSeparator(folder.isEmpty() ? QStringLiteral(".") : folder);
    int removed = 0;
    for (const QString& name : platform::ListFolder(path, mask))
        if (IsStaleTemporary(name) && platform::DeletePath(path + name) == platform::ErrOk)
            ++removed;
    return removed;
}

int RemoveStaleSiblings(const QString& target)
{
    const QFileInfo info(platform::ResolvePath(target));
    if (info.fileName().isEmpty())
        return 0;
    return RemoveStaleTemporaries(info.absolutePath(), QStringLiteral(".") + info.fileName() + QStringLiteral("-*"));
}

void RemoveStaleTemporariesOnce(const QString& folder)
{
    const QString key = FolderKey(folder);
    if (key.isEmpty() || CleanedFolders().contains(key))
        return;
    CleanedFolders().insert(key);
    RemoveStaleTemporaries(key);
}

void RemoveStaleTemporariesAtStart()
{
    for (const QString& folder : {QStringLiteral("."), CfgWorkDir, EngineSwapDir, CfgDataDir, CfgReportDir,
                                  CfgProgramDir, CfgErrorDir})
        if (!folder.trimmed().isEmpty())
            RemoveStaleTemporariesOnce(folder.trimmed());
    RemoveStaleTemporariesOnce(QDir::tempPath()); // scripts of the menu, jobs without a work folder
}

} // namespace base
