#include "notice/QlFileStamp.h"

#include "base/RaCommon.h"
#include "platform/RSharedFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace notice {

TFileStamp FileStampOf(const QString& fileName)
{
    TFileStamp stamp;
    stamp.Known = true;
    // read as the load reads it (by the link rule, a regular file only, under
    // the readers' lock): a pipe or another user's link reads as changed
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const platform::TReadResult read = platform::ReadFileInPieces(fileName, [&](const char* piece, qint64 size) {
        hash.addData(QByteArrayView(piece, size));
        return true;
    });
    stamp.Exists = read != platform::TReadResult::Missing;
    if (read == platform::TReadResult::Read)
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
