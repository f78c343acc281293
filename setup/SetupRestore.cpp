#include "setup/SetupRestore.h"
#include "setup/SetupRecords.h"

#include "base/RaCommon.h"
#include "base/RaExitLog.h"
#include "base/RaConfig.h"
#include "base/RaFiles.h"
#include "base/RaSysUtil.h"
#include "base/RaUnzip.h"
#include "base/RaTempFiles.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RJudgedPath.h"

#include "ui/RaProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

constexpr int MaxPasswordLength = 82;
constexpr qint64 ListFileMaxBytes = 64 * 1024;

// The file masks of the list file, ";"-separated; empty when it is missing.
bool ReadListFile(const QString& listFile, QString& masks)
{
    // by the link rule, a regular file of a list's size, as every file of a shared folder
    QByteArray bytes;
    if (platform::ReadPlacedFile(platform::ResolvePath(listFile), ListFileMaxBytes, bytes)
        != platform::TPlacedRead::Read)
        return false;
    QStringList lines;
    for (const QByteArray& read : bytes.split('\n')) {
        const QString line = QString::fromLatin1(read.left(255)).trimmed();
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

namespace {

using TUnzip = std::function<int(const QString& target, const QString& masks, const base::TUnzipEvents* events,
                                 QString* reason)>;

int Restore(const QString& archivePath, const QString& listFile, const QString& targetFolder, const TUnzip& unzip)
{
    QString masks;
    if (!ReadListFile(listFile, masks))
        return 0;
    QString reason, why;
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
            result = unzip(target, masks, &events, &why);
        } catch (...) {
            result = -1;
        }
        progress.Finish();
        if (result < 0) {
            reason = QStringLiteral("Archiv \"") + archivePath + QStringLiteral("\": ")
                     + (why.isEmpty() ? base::UnzipErrorText(result) : why);
            if (!reason.endsWith(QLatin1Char('.')))
                reason += QLatin1Char('.');
        }
    }
    // told in its box and kept in the error log
    if (result < 0) {
        base::ExitLog(QString(), QStringLiteral("Chyba při rozpakování: ") + reason);
        base::ErrorBox(QStringLiteral("Chyba při rozpakování"), reason, false);
    }
    return result;
}

} // namespace

bool RestoreBackupArchive(const QString& password, const QString& archivePath, const QString& listFile,
                          const QString& targetFolder)
{
    // the zip layer cannot decrypt: a password changes nothing, an
    // encrypted archive is refused as a whole
    Q_UNUSED(password);
    return Restore(archivePath, listFile, targetFolder,
                   [&](const QString& target, const QString& masks, const base::TUnzipEvents* events,
                       QString* reason) { return base::UnzipArchive(archivePath, target, masks, events, reason); })
           > 0;
}

int RestoreBackupArchiveAt(int archive, const QString& archivePath, const QString& listFile,
                           const QString& targetFolder, const base::TMemberMode& memberMode)
{
    return Restore(archivePath, listFile, targetFolder,
                   [&](const QString& target, const QString& masks, const base::TUnzipEvents* events,
                       QString* reason) {
                       return base::UnzipArchiveAt(archive, target, masks, events, reason, memberMode);
                   });
}

mode_t ProgramFolderMemberMode(const QList<QByteArray>& parts)
{
    return parts.size() == 1 && ui::IsProgramStartingName(QFile::decodeName(parts.first())) ? mode_t(0640)
                                                                                          : mode_t(0666);
}

int RunAndWait(int program, const QStringList& arguments)
{
    QProcess process;
    // the child runs the file judged through its own copy of the descriptor
    process.setProgram(platform::DescriptorPath(program));
    process.setArguments(arguments);
    // what it starts by name is looked up only where nobody else adds names
    process.setProcessEnvironment(platform::EnvironmentWithJudgedPath());
    process.setChildProcessModifier([program] { ::fcntl(program, F_SETFD, 0); });
    process.start();
    if (!process.waitForStarted())
        return -1;
    while (!process.waitForFinished(100))
        base::ProcessMessages();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString StationBackupFolder(const QString& programFolder)
{
    return programFolder.isEmpty() ? QString() : platform::ResolvePath(programFolder + QStringLiteral("/Test"));
}

namespace {

const QString BackupRefused = QStringLiteral("Záloha nebyla obnovena");
const QString ServiceRefused = QStringLiteral("Servisní program stanice nebyl spuštěn");

// Whether a failure to open a file of the station's steps (errno) is a
// refusal to be said, not a file that is not there.
bool Refused(int error)
{
    return error != ENOENT && error != ENOTDIR;
}

// The station's service program in the current folder when the
// installation put it there; -1 when it is missing or refused, a refusal
// said naming it.
int OpenServiceProgram(QString& path, bool& refused)
{
    path = platform::ResolvePath(QDir::current().absoluteFilePath(StationServiceName));
    QString reason;
    const int fd = path.isEmpty() ? -1 : platform::OpenProgramToRun(path, &reason);
    refused = fd < 0 && !path.isEmpty() && Refused(errno);
    if (refused)
        base::ErrorBox(ServiceRefused, QLatin1Char('"') + path + QStringLiteral("\": ") + reason, false);
    return fd;
}

// The station's folder of backups ("Test/zaloha" as ResolvePath finds it)
// opened when nobody but the installation could have placed it or a folder
// on its way; -1 when it is missing or refused. A refusal is said once,
// naming the folder refused, why, and the archives that stand in the folder
// of backups.
int OpenStationBackupFolder(const QString& programFolder, const QString& folder, const QStringList& archives,
                            bool& failed)
{
    if (programFolder.isEmpty() || !folder.startsWith(programFolder))
        return -1;
    const QList<QByteArray> names = QFile::encodeName(folder.mid(programFolder.size())).split('/');
    QString refused, reason;
    const int fd = platform::OpenProgramsFolder(programFolder, names, &refused, &reason);
    if (fd >= 0 || !Refused(errno))
        return fd;
    failed = true;
    QStringList standing;
    for (const QString& archive : archives)
        if (platform::PathExists(archive))
            standing << QLatin1Char('"') + archive + QLatin1Char('"');
    const QString what = standing.isEmpty() ? QStringLiteral("Zálohy stanice nebyly obnoveny. ")
                         : standing.size() == 1
                             ? QStringLiteral("Archiv %1 nebyl obnoven. ").arg(standing.first())
                             : QStringLiteral("Archivy %1 nebyly obnoveny. ").arg(standing.join(QStringLiteral(", ")));
    base::ErrorBox(BackupRefused, what + QLatin1Char('"') + refused + QStringLiteral("\": ") + reason, false);
    return -1;
}

// A backup archive of the station's folder of backups (its descriptor)
// opened for reading when it belongs with the programs; -1 when it is
// missing or refused, which is said naming the archive and why.
int OpenStationBackup(int folder, const QString& archive, bool& failed)
{
    QString reason;
    const int fd = platform::OpenProgramsFileAt(folder, QFile::encodeName(QFileInfo(archive).fileName()), O_RDONLY,
                                                &reason);
    if (fd < 0 && Refused(errno)) {
        failed = true;
        base::ErrorBox(BackupRefused, QStringLiteral("Archiv \"") + archive + QStringLiteral("\" nebyl obnoven. ") + reason,
                       false);
    }
    return fd;
}

// Restores the station's two test backups into the backup folder's "data"
// and the second one into the program folder too, where the files the
// programs take for the installation's are made closed to the group's
// writing from their first byte (ProgramFolderMemberMode). False when a
// step failed or was refused, which was said.
bool RestoreStationBackups(const QString& programFolder)
{
    const QString backups = StationBackupFolder(programFolder);
    const QString program = platform::ResolvePath(programFolder + QLatin1Char('/'));
    const QString zaloha = platform::ResolvePath(backups + QStringLiteral("/zaloha"));
    const QString first = platform::ResolvePath(zaloha + QStringLiteral("/test.___"));
    const QString second = platform::ResolvePath(zaloha + QStringLiteral("/test1.___"));
    bool failed = false;
    const int folder = OpenStationBackupFolder(program, zaloha, {first, second}, failed);
    if (folder < 0)
        return !failed;

    // the list of what to unpack: the setup's own, which nobody else writes
    const QString list = base::TempName8() + QStringLiteral(".$zp");
    QFile file(platform::ResolvePath(list));
    if (!platform::OpenQFileByRule(file, QIODevice::WriteOnly | QIODevice::NewOnly, S_IRUSR | S_IWUSR)) {
        base::ErrorBox(BackupRefused,
                       QStringLiteral("Soubor \"") + file.fileName() + QStringLiteral("\" nelze vytvořit: ")
                           + platform::SystemErrorText(platform::WinErrorFromErrno(errno)),
                       false);
        ::close(folder);
        return false;
    }
    file.write("*.*\r\n");
    file.close();
    // the data goes into the very folder the backups were judged in
    const QString data = backups + QStringLiteral("/data/");
    if (const int archive = OpenStationBackup(folder, first, failed); archive >= 0) {
        failed |= RestoreBackupArchiveAt(archive, first, list, data) < 0;
        ::close(archive);
    }
    if (const int archive = OpenStationBackup(folder, second, failed); archive >= 0) {
        // an archive that failed once is not tried again: once said is enough
        failed |= RestoreBackupArchiveAt(archive, second, list, data) < 0
                  || RestoreBackupArchiveAt(archive, second, list, program, ProgramFolderMemberMode) < 0;
        ::close(archive);
    }
    ::close(folder);
    platform::DeletePath(list);
    return !failed;
}

} // namespace

bool RunStationSteps(const QByteArray& config, const QString& programFolder, const TRunProgram& run)
{
    QString servicePath;
    bool refused = false;
    const int service = OpenServiceProgram(servicePath, refused);
    if (service < 0)
        return !refused;
    bool restored = true;
    bool restore = true;
    if (base::FileExistsS(StationMenuFileName)) // an installation in use keeps its data
        restore = platform::FileSize64(StationMenuFileName) <= StationMenuLimit
                  && config.size() > base::CfCodePage && config.at(base::CfCodePage) == 'W';
    if (restore) {
        // the backups only over data the service program prepared
        if (run(service, {QStringLiteral("5")}) < 0) {
            base::ErrorBox(ServiceRefused,
                           QLatin1Char('"') + servicePath
                               + QStringLiteral("\": program se nepodařilo spustit, zálohy stanice nebyly obnoveny."),
                           false);
            ::close(service);
            return false;
        }
        restored = RestoreStationBackups(programFolder);
    }
    run(service, {QStringLiteral("3")});
    run(service, {QStringLiteral("7"), QStringLiteral("1")});
    ::close(service);
    return restored;
}

} // namespace setup
