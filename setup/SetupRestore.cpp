#include "setup/SetupRestore.h"
#include "setup/SetupRecords.h"

#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaFiles.h"
#include "base/RaSysUtil.h"
#include "base/RaUnzip.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RLinkRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace setup {

namespace {

constexpr int MaxPasswordLength = 82;
constexpr int UnzipEncrypted = -7;

// The file masks of the list file, ";"-separated; empty when it is missing.
bool ReadListFile(const QString& listFile, QString& masks)
{
    QFile file(platform::ResolvePath(listFile));
    if (!base::FileExistsS(listFile) || !file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine().left(255)).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    masks = lines.join(QLatin1Char(';'));
    return true;
}

} // namespace

QString ProgressFileName(const QString& memberName)
{
    const QString name = memberName.left(MaxPasswordLength);
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

int ProgressStepCount(qint64 size)
{
    const qint64 blocks = size / base::UnzipBlockSize;
    return blocks > 1 ? int(qMin<qint64>(blocks, 0x7fffffff)) : 1;
}

QString ProgressTitle(const QString& memberName)
{
    return QStringLiteral("Probíhá dekomprimace ") + QStringLiteral("souboru ") + QLatin1Char('"')
           + ProgressFileName(memberName) + QLatin1Char('"');
}

QString ProgressSecondText(qint64 size)
{
    return QStringLiteral("bloků - ") + base::NumToText(static_cast<long double>(size) / 1024.0L) + QStringLiteral(" KB");
}

void TRestoreProgress::FileBegins(const QString& memberName, qint64 size)
{
    Finish();
    m_step = 0;
    m_steps = 0;
    if (size > RestoreProgressThreshold) {
        m_steps = ProgressStepCount(size);
        int redraw = 1;
        base::ProgressOpen(m_box, ProgressTitle(memberName), ProgressSecondText(size), redraw, m_steps);
    }
    base::ProcessMessages();
}

void TRestoreProgress::BlockDone()
{
    if (m_box != 0) {
        m_step = qMin(m_step + 1, m_steps);
        base::ProgressStep(m_box, m_step);
    }
    base::ProcessMessages();
}

void TRestoreProgress::Finish()
{
    if (m_box != 0)
        base::ProgressClose(m_box, QString(), false);
    m_box = 0;
}

bool RestoreBackupArchive(const QString& password, const QString& archivePath, const QString& listFile,
                          const QString& targetFolder)
{
    // the zip layer cannot decrypt: a password changes nothing, an
    // encrypted archive is refused as a whole
    Q_UNUSED(password);
    QString masks;
    if (!ReadListFile(listFile, masks))
        return false;
    QString reason;
    int result = -1;
    const QString target = platform::ResolvePath(targetFolder);
    if (target.isEmpty() || platform::MakeFolder(target) != platform::ErrOk) {
        reason = QStringLiteral("Složku \"") + targetFolder + QStringLiteral("\" nelze použít.");
    } else {
        TRestoreProgress progress;
        base::TUnzipEvents events;
        events.fileBegins = [&](const QString& name, qint64 size) { progress.FileBegins(name, size); };
        events.blockDone = [&] { progress.BlockDone(); };
        try {
            result = base::UnzipArchive(archivePath, target, masks, &events);
        } catch (...) {
            result = -1;
        }
        progress.Finish();
        if (result == UnzipEncrypted)
            reason = QStringLiteral("Archiv \"") + archivePath
                     + QStringLiteral("\" obsahuje šifrované soubory, které tento program neumí rozbalit; nebylo obnoveno nic.");
        else if (result < 0)
            reason = QStringLiteral("Archiv \"") + archivePath + QStringLiteral("\": ") + base::UnzipErrorText(result);
    }
    if (result < 0)
        base::ErrorBox(QStringLiteral("Chyba při rozpakování"), reason, false);
    return result > 0;
}

int RunAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted())
        return -1;
    while (!process.waitForFinished(100))
        base::ProcessMessages();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void RunStationSteps(const QByteArray& config, const QString& programFolder, const TRunProgram& run)
{
    const QString service = platform::ResolvePath(StationServiceName);
    const bool serviceExists = QFileInfo(service).isFile();
    bool restore = true;
    if (base::FileExistsS(StationMenuFileName)) // an installation in use keeps its data
        restore = platform::FileSize64(StationMenuFileName) <= StationMenuLimit
                  && config.size() > base::CfCodePage && config.at(base::CfCodePage) == 'W';
    const QString folder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    const QString absoluteService = QFileInfo(service).absoluteFilePath();
    if (restore && serviceExists) {
        run(absoluteService, {QStringLiteral("5")});
        const QString list = base::TempName8() + QStringLiteral(".$zp");
        QFile file(platform::ResolvePath(list));
        if (platform::OpenQFileByRule(file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.write("*.*\r\n");
            file.close();
            RestoreBackupArchive(QString(), folder + QStringLiteral("Test/zaloha/test.___"), list,
                                 folder + QStringLiteral("test/data/"));
            RestoreBackupArchive(QString(), folder + QStringLiteral("Test/zaloha/test1.___"), list,
                                 folder + QStringLiteral("test/data/"));
            RestoreBackupArchive(QString(), folder + QStringLiteral("Test/zaloha/test1.___"), list, folder);
            platform::DeletePath(list);
        }
    }
    if (serviceExists) {
        run(absoluteService, {QStringLiteral("3")});
        run(absoluteService, {QStringLiteral("7"), QStringLiteral("1")});
    }
}

} // namespace setup
