#include "notice/QlFileStamp.h"

#include "base/RaCommon.h"
#include "platform/RPath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace notice {

TFileStamp FileStampOf(const QString& fileName)
{
    TFileStamp stamp;
    stamp.Known = true;
    const QString path = platform::ResolvePath(fileName);
    if (!QFileInfo::exists(path))
        return stamp;
    stamp.Exists = true;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        stamp.Digest = hash.result();
    return stamp;
}

bool MayOverwriteChangedFile(const QString& fileName, const TFileStamp& known)
{
    if (!known.Known)
        return true;
    const TFileStamp now = FileStampOf(fileName);
    if (!now.Exists || now == known)
        return true;
    QChar answer = QLatin1Char('N');
    const QString question =
        QStringLiteral("Soubor %1 byl mezitím změněn jinde. Přepsat?").arg(QFileInfo(fileName).fileName());
    return base::ConfirmYesNoAnswered(question, QStringLiteral("AN"), answer) && answer == QLatin1Char('A');
}

} // namespace notice
