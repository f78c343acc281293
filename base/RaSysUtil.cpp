/*
 * Holds path helpers, a free-space query, the platform id, random names, and thin wrappers over
 * the user-interface service for prompts and the progress box. Paths come back with "/"
 * separators, and drive letters are mapped through the platform layer. An unmapped C falls back to
 * the nearest existing ancestor of the local work root. Prompts are cut to 82 characters, and box
 * stays 0 while no progress box is open, so stepping or closing then does nothing.
 */
#include "base/RaSysUtil.h"

#include "base/RaCommon.h"
#include "base/RaWinVer.h"

#include "platform/RPath.h"
#include "platform/RUiService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

namespace base {

static constexpr int PromptMax = 82;
static constexpr QChar Slash = QLatin1Char('/');

static QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(Slash) ? folder : folder + Slash;
}

QString GetFolderOfPath(const QString& path)
{
    const QString p = platform::NormalizeSeparators(path);
    // Without a separator lastIndexOf gives -1 and left(0) is empty; "a/b/c.txt" gives "a/b/".
    return p.left(p.lastIndexOf(Slash) + 1);
}

QString WithExtension(const QString& name, const QString& extension)
{
    // "DATA.QLE" with ".qle" stays as it is, while "DATA" becomes "DATA.qle".
    if (extension.isEmpty() || name.endsWith(extension, Qt::CaseInsensitive))
        return name;
    return name + extension;
}

QString GetProgramFolder()
{
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

QString ExpandPath(const QString& path)
{
    if (path.isEmpty())
        return WithTrailingSlash(QDir::currentPath());
    // An unmapped drive gives an empty mapping, and the path then comes back only with its
    // separators normalized, not made absolute.
    const QString mapped = platform::MapDrive(path);
    if (mapped.isEmpty())
        return platform::NormalizeSeparators(path);
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(mapped));
    // cleanPath drops a trailing slash, so it is put back when the mapped path had one.
    return mapped.endsWith(Slash) ? WithTrailingSlash(full) : full;
}

static QString CutTo(const QString& text, int maximum)
{
    return maximum >= 0 ? text.left(maximum) : text;
}

void SplitFileName(const QString& path, QString& folder, QString& extension, QString& name, int folderMax,
                   int extensionMax, int nameMax)
{
    const QString p = platform::NormalizeSeparators(path);
    qsizetype cut = p.lastIndexOf(Slash) + 1;
    // With no separator, a leading letter and colon still split off as the folder: "C:NAME.EXT"
    // gives "C:", "NAME" and ".EXT".
    if (cut == 0 && p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter())
        cut = 2; // "C:NAME.EXT"
    const QString file = p.mid(cut);
    // The last point splits, so "A.B.TXT" gives name "A.B" and extension ".TXT"; a name with no
    // point has an empty extension.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    folder = CutTo(p.left(cut), folderMax);
    extension = CutTo(dot < 0 ? QString() : file.mid(dot), extensionMax);
    name = CutTo(dot < 0 ? file : file.left(dot), nameMax);
}

// The folder whose file system stands for a drive letter; empty when the
// letter is not mapped.
static QString DriveFolder(QChar letter)
{
    if (letter == QLatin1Char('.') || letter == QLatin1Char('\\'))
        return QDir::currentPath();
    if (letter == Slash)
        return QStringLiteral("/");
    // Only ASCII letters are mapped; any other character gives no folder, and DiskFreeBytes then
    // shows the error box.
    if (!letter.isLetter() || letter.unicode() >= 128)
        return QString();
    const QString mapped = platform::MapDrive(QString(letter) + QStringLiteral(":/"));
    // A mapping of its own wins; only an unmapped C falls through to the local work root.
    if (!mapped.isEmpty() || letter != QLatin1Char('C'))
        return mapped;
    // without a mapping of its own, C is the disk of the local work root,
    // which need not be created yet
    QString folder = QDir::cleanPath(platform::LocalWorkRoot());
    // Climbs to the nearest existing ancestor; at the root, path() equals the folder and the loop
    // stops.
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    return folder;
}

qint64 DiskFreeBytes(QChar letter)
{
    const QChar drive = letter.toUpper();
    const QString folder = DriveFolder(drive);
    // A missing mapping, a path that is not a folder, or storage that is invalid or not ready all
    // lead to the error box and -1.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        const QStorageInfo info(folder);
        if (info.isValid() && info.isReady())
            return info.bytesAvailable();
    }
    ErrorBox(QStringLiteral("Disketa ") + drive + QStringLiteral(" není zasunuta v mechanice"), QString(), false);
    return -1;
}

qint32 GetPlatformId()
{
    TWindowsVersionInfo info;
    // When the version cannot be read, 2 is assumed.
    return GetWindowsVersionInfo(info) ? qint32(info.PlatformId) : 2;
}

QString RandomTextFrom(int count, const QString& alphabet)
{
    QString text;
    if (alphabet.isEmpty())
        return text;
    // the system's random source: a name drawn here cannot be foretold from
    // one seen before (the program's own generator is kept for the scramblers)
    for (int i = 0; i < count; ++i)
        text += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return text;
}

QString RandomText(int count)
{
    return RandomTextFrom(count, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
}

QString RandomName8()
{
    return RandomText(8);
}

int AskString(const QString& prompt, QString& answer, int maxLength)
{
    return platform::Ui().PromptString(prompt.left(PromptMax), answer, maxLength);
}

int AskDateField(const QString& prompt, QString& dateField, int fieldLength)
{
    return platform::Ui().PromptDate(prompt.left(PromptMax), dateField, fieldLength);
}

void ProgressOpen(int& box, const QString& title, const QString& secondText, int& redrawStep, int total)
{
    box = platform::Ui().ProgressStart(title, secondText, total, redrawStep);
    // A redraw step of 0 or less from the service is raised to 1, so the caller stepping at its
    // multiples never gets 0.
    redrawStep = qMax(redrawStep, 1);
}

void ProgressStep(int box, int position)
{
    if (box != 0)
        platform::Ui().ProgressStep(box, position);
}

void ProgressClose(int& box, const QString& text, bool report)
{
    if (box == 0)
        return;
    platform::Ui().ProgressFinish(box, text.left(PromptMax), report);
    // Resetting box to 0 makes a second close do nothing.
    box = 0;
}

} // namespace base
