// A temporary installation for the export tests: export and settings
// folders, a scripted operator, the save dialog answered by script, and fake
// desktop tools (xdg-open, xdg-email) first on PATH that record their
// arguments and exit with the code they are given.
#pragma once

#include "base/RaSettings.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/RaMenuRun.h"
#include "ui/RaPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <unistd.h>

namespace testing_support {

class TExportFixture
{
public:
    TTempDir dir;
    TScriptedUi ui;

    // Answers of the next save dialogs; an empty answer (or none) cancels.
    std::deque<QString> dialogAnswers;
    struct TDialog {
        QString title, start, filter;
    };
    std::vector<TDialog> dialogs;

    TExportFixture()
        : m_exportDir(base::CfgExportDir), m_printerDir(base::PrinterConfigDir), m_dialog(ui::SaveFileDialog),
          m_path(qgetenv("PATH")), m_temporary(qgetenv("TMPDIR"))
    {
        QDir().mkpath(dir.File(QStringLiteral("Sestavy")));
        // the copies handed to the tools go with the fixture
        QDir().mkpath(dir.File(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(dir.File(QStringLiteral("tmp"))));
        QDir().mkpath(dir.File(QStringLiteral("bin")));
        base::CfgExportDir = dir.File(QStringLiteral("Sestavy/"));
        base::PrinterConfigDir = dir.File(QStringLiteral("TISKARNA/"));
        ui::SaveFileDialog = [this](const QString& title, const QString& start, const QString& filter, bool) {
            dialogs.push_back({title, start, filter});
            if (dialogAnswers.empty())
                return QString();
            const QString answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            return answer;
        };
        WriteTool(QStringLiteral("xdg-open"));
        WriteTool(QStringLiteral("xdg-email"));
        qputenv("PATH", (dir.File(QStringLiteral("bin")) + QLatin1Char(':')).toUtf8() + m_path);
    }
    ~TExportFixture()
    {
        if (m_temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_temporary);
        qputenv("PATH", m_path);
        ui::SaveFileDialog = m_dialog;
        base::PrinterConfigDir = m_printerDir;
        base::CfgExportDir = m_exportDir;
    }

    QString SettingsFile() const { return dir.File(QStringLiteral("TISKARNA/RZorvu.ini")); }

    // The fake tool's arguments at its last call, and how often it ran.
    QStringList Arguments(const QString& tool) const
    {
        QStringList arguments = QString::fromUtf8(dir.Read(tool + QStringLiteral(".args"))).split(QChar(0));
        arguments.removeLast(); // after the last terminator
        return arguments;
    }
    int Calls(const QString& tool) const
    {
        const QString calls = tool + QStringLiteral(".calls");
        return QFile::exists(dir.File(calls)) ? int(dir.Read(calls).size()) : 0;
    }
    void ExitWith(const QString& tool, int code) const
    {
        dir.Write(tool + QStringLiteral(".exit"), QByteArray::number(code));
    }
    // Whether a path handed to a tool is a copy of the file: its name and
    // its bytes, in a folder of this user's own outside the file's folder
    // that nobody else may enter.
    bool IsCopyOf(const QString& handed, const QString& file) const
    {
        const QFileInfo copy(handed), original(file);
        if (copy.absolutePath() == original.absolutePath() || copy.fileName() != original.fileName())
            return false;
        QFile a(handed), b(file);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll()
               && QFileInfo(copy.absolutePath()).ownerId() == ::geteuid()
               && QFile::permissions(copy.absolutePath()) == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }
    // Waits until every desktop tool started has ended and its end was seen
    // (the limit guards against a hang only).
    static bool ToolsEnded()
    {
        return QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); },
                               60000);
    }
    void RemoveTool(const QString& tool) const { QFile::remove(dir.File(QStringLiteral("bin/") + tool)); }

private:
    void WriteTool(const QString& tool) const
    {
        const QString base = dir.File(tool);
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "printf '%s\\0' \"$@\" > '%1.args'\n"
                                              "printf x >> '%1.calls'\n"
                                              "code=0\n"
                                              "[ -f '%1.exit' ] && read code < '%1.exit'\n"
                                              "exit $code\n")
                                   .arg(base);
        const QString path = dir.Write(QStringLiteral("bin/") + tool, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString m_exportDir;
    QString m_printerDir;
    decltype(ui::SaveFileDialog) m_dialog;
    QByteArray m_path;
    QByteArray m_temporary;
};

} // namespace testing_support
