/*
 * Looks up one XDG user folder by scanning user-dirs.dirs for the first line that starts with
 * XDG_<key>_DIR=. It strips the value's surrounding quotes, unescapes inner quotes and expands a
 * leading $HOME. Any value that is not quoted, or that is still relative after this, yields an
 * empty string.
 */
#include "platform/RUserDirs.h"

#include <QDir>
#include <QFile>

namespace platform {

QString XdgUserDir(const QString& key)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray name = "XDG_" + key.toUtf8() + "_DIR=";
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(name))
            continue;
        QString value = QFile::decodeName(line.mid(name.size()));
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
            return QString();
        value = value.mid(1, value.size() - 2);
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // mid(5) drops the five characters of "$HOME", so with the home folder /home/a the value
        // "$HOME/Pictures" becomes cleanPath("/home/a/Pictures"). A value such as "$HOMEX" matches
        // neither test and falls through to the absolute-path check.
        if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/")))
            return QDir::cleanPath(QDir::homePath() + value.mid(5));
        return value.startsWith(QLatin1Char('/')) ? QDir::cleanPath(value) : QString();
    }
    return QString();
}

} // namespace platform
