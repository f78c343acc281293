/*
 * Stamps a file with whether it exists, whether its read failed on a sharing violation, and a
 * SHA-256 digest of its content. Before a save, it compares the file against a stamp taken earlier
 * and asks the operator when the file has changed.
 */
#include "notice/QlFileStamp.h"

#include "base/RaCommon.h"
#include "base/RaExcept.h"
#include "platform/RFile.h"
#include "platform/RSharedFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace notice {

TFileStamp FileStampOf(const QString& fileName)
{
    TFileStamp stamp;
    // Known marks a stamp that was taken; a default stamp makes MayOverwriteChangedFile allow the
    // save unchecked.
    stamp.Known = true;
    // read as the load reads it (by the link rule, a regular file only, under
    // the readers' lock): a pipe or another user's link reads as changed
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int code = 0;
    const platform::TReadResult read = platform::ReadFileInPieces(
        fileName,
        [&](const char* piece, qint64 size) {
            hash.addData(QByteArrayView(piece, size));
            return true;
        },
        &code);
    stamp.Exists = read != platform::TReadResult::Missing;
    stamp.InUse = read == platform::TReadResult::Failed && code == platform::ErrSharingViolation;
    // The digest is kept only for a complete read; any other outcome leaves it empty.
    if (read == platform::TReadResult::Read)
        stamp.Digest = hash.result();
    return stamp;
}

bool MayOverwriteChangedFile(const QString& fileName, const TFileStamp& known)
{
    if (!known.Known)
        return true;
    const TFileStamp now = FileStampOf(fileName);
    // A file that is gone since, or is unchanged, may be written.
    if (!now.Exists || now == known)
        return true;
    if (now.InUse) {
        base::ErrorBox(base::FileInUseText(fileName),
                       QStringLiteral("Nic se neuložilo; co je zadáno, zůstává v okně neuložené. Zkuste to znovu, až "
                                      "soubor uvolní."),
                       false);
        return false;
    }
    // The default answer is no, so only an explicit 'A' overwrites.
    QChar answer = QLatin1Char('N');
    const QString question =
        QStringLiteral("Soubor %1 byl mezitím změněn jinde. Přepsat?").arg(QFileInfo(fileName).fileName());
    return base::ConfirmYesNoAnswered(question, QStringLiteral("AN"), answer) && answer == QLatin1Char('A');
}

} // namespace notice
