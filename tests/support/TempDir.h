// A temporary folder that is also the current folder while it lives.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class TTempDir
{
public:
    explicit TTempDir(bool makeCurrent = true) : m_previous(QDir::currentPath()), m_current(makeCurrent)
    {
        if (m_current)
            QDir::setCurrent(m_dir.path());
    }
    ~TTempDir()
    {
        if (m_current)
            QDir::setCurrent(m_previous);
    }
    QString Path() const { return m_dir.path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }

    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(File(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return File(name);
    }
    // Writes the file closed to the writing of its group and others (0640),
    // as the installation's own files that say what the programs run are
    // (the menus, "vyrobce.ini"), whatever the creation mask.
    QString WriteClosed(const QString& name, const QByteArray& bytes) const
    {
        Write(name, bytes);
        QFile::setPermissions(File(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        return File(name);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(File(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_current;
};

} // namespace testing_support
