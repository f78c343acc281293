#include "ui/RaProgramFiles.h"

#include "base/RaFiles.h"
#include "base/RaIniFile.h"
#include "base/RaSysUtil.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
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

void ReadValue(const base::TRMemIniFile& ini, const QString& key, QString& value)
{
    const QString text = ini.ReadString(MakerSection, key, QString()).trimmed();
    if (!text.isEmpty())
        value = text;
}

} // namespace

QString ShippedFilePath(const QString& name)
{
    QString folder = ShippedFilesFolder.isEmpty() ? base::GetProgramFolder() : ShippedFilesFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return platform::ResolvePath(folder + name);
}

QImage ShippedPicture(const QString& name, const QImage& fallback)
{
    const QImage picture(ShippedFilePath(name));
    return picture.isNull() ? fallback : picture;
}

TMakerSettings ReadMakerSettings()
{
    return ReadMakerSettings(ShippedFilePath(MakerFile));
}

TMakerSettings ReadMakerSettings(const QString& fileName)
{
    TMakerSettings settings;
    try {
        const base::TRMemIniFile ini(fileName);
        ReadValue(ini, QStringLiteral("Firma"), settings.Company);
        ReadValue(ini, QStringLiteral("Adresa"), settings.Address);
        ReadValue(ini, QStringLiteral("Mail"), settings.Mail);
        ReadValue(ini, QStringLiteral("Web"), settings.Web);
        ReadValue(ini, QStringLiteral("WebProgramu"), settings.ProductWeb);
        ReadValue(ini, QStringLiteral("MailPodpory"), settings.SupportMail);
    } catch (const base::EIniFileException&) {
        return TMakerSettings();
    }
    return settings;
}

bool IsProgramStartingName(const QString& name)
{
    return base::MatchesAnyMask(name, QStringLiteral("*.mnu;vyrobce.ini;config.txt;configp.txt"), false);
}

QList<TForeignStartingFile> ForeignProgramStartingFiles(const QString& folder)
{
    QString resolved = platform::ResolvePath(folder);
    const int dir = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved), true);
    if (dir < 0)
        return {};
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    QList<QByteArray> names;
    platform::ListEntriesAt(dir, names);
    std::sort(names.begin(), names.end());
    QList<TForeignStartingFile> foreign;
    for (const QByteArray& name : names) {
        if (!IsProgramStartingName(QFile::decodeName(name)))
            continue;
        // judged where it stands, as the programs judge it, and left so
        QString reason;
        const int fd = platform::OpenProgramsFileAt(dir, name, O_PATH, &reason);
        if (fd >= 0)
            ::close(fd);
        else if (errno != ENOENT)
            foreign.append({resolved + QFile::decodeName(name), reason});
    }
    ::close(dir);
    return foreign;
}

QList<QImage> ReadProgramIconImages()
{
    for (const QString& name : {QStringLiteral("mvquelo.ico"), QStringLiteral("mvquelo.png")}) {
        QImageReader reader(ShippedFilePath(name));
        QList<QImage> images;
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [images] { QGuiApplication::setWindowIcon(ProgramIconFrom(images)); },
            Qt::QueuedConnection);
    });
    QObject::connect(reading, &QThread::finished, reading, &QObject::deleteLater);
    reading->start();
}

} // namespace ui
