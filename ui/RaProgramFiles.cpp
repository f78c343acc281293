/*
 * Finds and reads the files shipped beside the programs, and falls back to built-in defaults when
 * a file is missing or refused. Pictures and the icon go through ReadShippedBytes. The maker's
 * settings go through base::ReadProgramsFile, and a file judged foreign there is reported once per
 * path. ShippedFilePath chooses ShippedFilesFolder or the program folder and resolves the name,
 * and every reader here builds its path through it. Refusals end in NameRefused, which always
 * writes a log line and shows an error box only on the application's main thread.
 * InstallProgramIcon reads the icon images on a worker thread and hands them to the event loop.
 */
#include "ui/RaProgramFiles.h"

#include "base/RaCommon.h"
#include "base/RaExitLog.h"
#include "base/RaFiles.h"
#include "base/RaIniFile.h"
#include "base/RaSysUtil.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

QString ShippedFilesFolder;

namespace {

const QString MakerFile = QStringLiteral("vyrobce.ini");
const QString MakerSection = QStringLiteral("Vyrobce");

// Overwrites value only with a non-blank, trimmed entry of the maker section, so a missing or
// whitespace-only key keeps the TMakerSettings default.
void ReadValue(const base::TRMemIniFile& ini, const QString& key, QString& value)
{
    const QString text = ini.ReadString(MakerSection, key, QString()).trimmed();
    if (!text.isEmpty())
        value = text;
}

} // namespace

QString ShippedFilePath(const QString& name)
{
    // An empty ShippedFilesFolder means the program folder; the slash is added before joining so
    // that "folder" and "name" do not run together as "foldername".
    QString folder = ShippedFilesFolder.isEmpty() ? base::GetProgramFolder() : ShippedFilesFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return platform::ResolvePath(folder + name);
}

namespace {

// The bytes of the file read by the link rule as a regular file of at most
// ShippedPictureMaxBytes; empty when it is missing or refused.
QByteArray ReadShippedBytes(const QString& path)
{
    QByteArray bytes;
    // An empty path is refused without a read, and every outcome other than TPlacedRead::Read
    // gives an empty array, never partial bytes.
    if (path.isEmpty() || platform::ReadPlacedFile(path, ShippedPictureMaxBytes, bytes) != platform::TPlacedRead::Read)
        return {};
    return bytes;
}

} // namespace

QImage ReadShippedPicture(const QString& path)
{
    // Empty bytes make QImage::fromData return a null image, which is how callers tell that the
    // picture is absent.
    return QImage::fromData(ReadShippedBytes(path));
}

QImage ShippedPicture(const QString& name, const QImage& fallback)
{
    const QImage picture = ReadShippedPicture(ShippedFilePath(name));
    return picture.isNull() ? fallback : picture;
}

TMakerSettings ReadMakerSettings()
{
    return ReadMakerSettings(ShippedFilePath(MakerFile));
}

TMakerSettings ReadMakerSettings(const QString& fileName)
{
    TMakerSettings settings;
    const base::TConfigFile file = base::ReadProgramsFile(fileName, MakerFileMaxBytes);
    // A foreign file is reported before the Read test below, so its values stay at the defaults
    // while the administrator is told why.
    if (file.result == base::TConfigRead::Foreign) {
        // read at every use: named once in the program's run
        static QMutex mutex;
        // Holds every path already reported; the check and the insert happen under one lock, so
        // two threads reading the same file cannot both report it.
        static QSet<QString> named;
        bool first = false;
        {
            const QMutexLocker lock(&mutex);
            first = !named.contains(file.path);
            named.insert(file.path);
        }
        // The report runs after the lock is released, because NameRefused may open a modal error
        // box.
        if (first)
            NameForeignProgramsFile(file, QStringLiteral("otevírané adresy"),
                                    QStringLiteral("Program pracuje bez údajů výrobce z něj."));
    }
    if (file.result != base::TConfigRead::Read)
        return settings;
    // Parses the bytes already read and checked, rather than opening the path a second time.
    const base::TRMemIniFile ini(file.path, file.bytes);
    ReadValue(ini, QStringLiteral("Firma"), settings.Company);
    ReadValue(ini, QStringLiteral("Adresa"), settings.Address);
    ReadValue(ini, QStringLiteral("Mail"), settings.Mail);
    ReadValue(ini, QStringLiteral("Web"), settings.Web);
    ReadValue(ini, QStringLiteral("WebProgramu"), settings.ProductWeb);
    ReadValue(ini, QStringLiteral("MailPodpory"), settings.SupportMail);
    return settings;
}

bool IsProgramStartingName(const QString& name)
{
    return base::MatchesAnyMask(name, QStringLiteral("*.mnu;vyrobce.ini;config.txt;configp.txt"), false);
}

QList<TForeignStartingFile> ForeignProgramStartingFiles(const QString& folder)
{
    QString resolved = platform::ResolvePath(folder);
    // The folder is opened once, and each entry is then opened relative to this descriptor, so
    // every check applies to entries of this one opened folder.
    const int dir = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved), true);
    if (dir < 0)
        return {};
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    QList<QByteArray> names;
    platform::ListEntriesAt(dir, names);
    // Sorting makes the order of the reported files the same on every run.
    std::sort(names.begin(), names.end());
    QList<TForeignStartingFile> foreign;
    for (const QByteArray& name : names) {
        if (!IsProgramStartingName(QFile::decodeName(name)))
            continue;
        // judged where it stands, as the programs judge it, and left so
        QString reason;
        // O_PATH opens the entry only so the programs' rules can be applied; nothing is read.
        const int fd = platform::OpenProgramsFileAt(dir, name, O_PATH, &reason);
        if (fd >= 0)
            ::close(fd);
        else if (errno != ENOENT)
            foreign.append({resolved + QFile::decodeName(name), reason});
    }
    ::close(dir);
    return foreign;
}

void NameForeignProgramsFile(const base::TConfigFile& file, const QString& what, const QString& consequence)
{
    NameRefused(base::ForeignProgramsFileText(file, what),
                consequence + QLatin1Char(' ') + base::ForeignProgramsFileAdvice());
}

void NameRefused(const QString& line1, const QString& line2)
{
    base::ExitLog(QString(), line1 + QLatin1Char(' ') + line2);
    // Without an application instance, or off its main thread, only the log line is written, since
    // widgets belong to that thread.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        base::ErrorBox(line1, line2, false);
}

QList<QImage> ReadProgramIconImages()
{
    // The .ico is tried first because it can hold several sizes; the .png is used only when the
    // .ico gives no image.
    for (const QString& name : {QStringLiteral("mvquelo.ico"), QStringLiteral("mvquelo.png")}) {
        QByteArray bytes = ReadShippedBytes(ShippedFilePath(name));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        QList<QImage> images;
        // Reads every frame until a read fails or there is no next image; empty bytes fail at once
        // and leave the list empty.
        do {
            QImage image;
            if (!reader.read(&image))
                break;
            images << image;
        } while (reader.jumpToNextImage());
        if (!images.isEmpty())
            return images;
    }
    return {};
}

QIcon ProgramIconFrom(const QList<QImage>& images)
{
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void InstallProgramIcon()
{
    // the picture readers take a few milliseconds to start: the first window
    // is made meanwhile and takes the icon when it comes
    QThread* reading = QThread::create([] {
        const QList<QImage> images = ReadProgramIconImages();
        if (images.isEmpty())
            return;
        // The images are captured by value and the icon is set by a queued call, so
        // QGuiApplication::setWindowIcon runs on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [images] { QGuiApplication::setWindowIcon(ProgramIconFrom(images)); },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once the lambda returns, so nothing has to keep or join it.
    QObject::connect(reading, &QThread::finished, reading, &QObject::deleteLater);
    reading->start();
}

} // namespace ui
