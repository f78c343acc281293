#include "ui/RaProgramFiles.h"

#include "base/RaSysUtil.h"
#include "platform/RPath.h"
#include "ui/RaIniFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace ui {

QString ShippedFilesFolder;

namespace {

const QString MakerFile = QStringLiteral("vyrobce.ini");
const QString MakerSection = QStringLiteral("Vyrobce");

void ReadValue(const TRMemIniFile& ini, const QString& key, QString& value)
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
        const TRMemIniFile ini(fileName);
        ReadValue(ini, QStringLiteral("Firma"), settings.Company);
        ReadValue(ini, QStringLiteral("Adresa"), settings.Address);
        ReadValue(ini, QStringLiteral("Mail"), settings.Mail);
        ReadValue(ini, QStringLiteral("Web"), settings.Web);
        ReadValue(ini, QStringLiteral("WebProgramu"), settings.ProductWeb);
        ReadValue(ini, QStringLiteral("MailPodpory"), settings.SupportMail);
    } catch (const EIniFileException&) {
        return TMakerSettings();
    }
    return settings;
}

void InstallProgramIcon()
{
    for (const QString& name : {QStringLiteral("mvquelo.ico"), QStringLiteral("mvquelo.png")}) {
        const QIcon icon(ShippedFilePath(name));
        if (!icon.availableSizes().isEmpty()) {
            QGuiApplication::setWindowIcon(icon);
            return;
        }
    }
}

} // namespace ui
