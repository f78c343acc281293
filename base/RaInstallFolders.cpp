#include "base/RaInstallFolders.h"

#include "base/RaSettings.h"

#include "platform/RPath.h"

#include <QDir>
#include <QFileInfo>

namespace base {

namespace {

// The path with every link followed: the deepest part that exists, made
// canonical, and the missing rest as it was written. Empty when the path
// cannot be judged (a ".." part, a link that leads nowhere).
QString FollowedPath(const QString& path)
{
    const QString mapped = platform::ResolvePath(path);
    if (mapped.isEmpty())
        return QString();
    const QStringList parts = mapped.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return QString();
    QString existing = QDir::cleanPath(QDir::current().absoluteFilePath(mapped));
    QString rest;
    while (true) {
        const QFileInfo info(existing);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return QString();
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        }
        if (info.isSymLink() || existing == QLatin1String("/"))
            return QString();
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.absolutePath();
    }
}

bool Within(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QStringList InstallationFolders()
{
    QStringList folders;
    for (const QString* folder : {&CfgProgramDir, &CfgDataDir, &CfgReportDir, &CfgWorkDir, &CfgErrorDir})
        if (!folder->trimmed().isEmpty())
            folders << *folder;
    // the programs run in their program folder, where "config.txt" is read
    folders << QDir::currentPath() << platform::LocalWorkRoot();
    return folders;
}

bool InsideInstallation(const QString& path)
{
    const QString followed = FollowedPath(path);
    if (followed.isEmpty())
        return false;
    for (const QString& folder : InstallationFolders()) {
        const QString root = platform::ResolvePath(folder);
        const QString canonical = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        if (Within(followed, canonical))
            return true;
    }
    return false;
}

QString OutsideInstallationText(const QString& file, const QString& entry, const QString& path)
{
    return QStringLiteral("Soubor \"%1\", %2: cesta \"%3\" vede mimo složky instalace (programu, dat, sestav, "
                          "pracovních souborů a chyb), proto nebyla použita.")
        .arg(file, entry, path);
}

} // namespace base
