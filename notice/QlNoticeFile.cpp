#include "notice/QlNoticeFile.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"


namespace notice {

namespace {

constexpr int LanguagePathLength = 71;

void RemoveFirstStartingWith(QStringList& lines, const QString& prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(prefix)) {
            lines.removeAt(i);
            return;
        }
    }
}

} // namespace

void NoticeTextSizeCrc(const base::TRMemIniFile* ini, QString& sizeText, QString& crcText)
{
    sizeText.clear();
    crcText.clear();
    if (!ini)
        return;
    QStringList lines = ini->GetStrings();
    RemoveFirstStartingWith(lines, QStringLiteral("FileSize"));
    RemoveFirstStartingWith(lines, QStringLiteral("FileCRC"));
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    if (text.isEmpty())
        return;
    const QByteArray bytes = base::ToCp1250(text);
    quint32 crc = 0xFFFFFFFFu;
    base::UpdateCrc32(bytes.constData(), bytes.size(), crc);
    sizeText = QString::number(bytes.size());
    crcText = QLatin1Char('$') + QString::number(crc, 16).toUpper();
}

QString LanguageFilePath()
{
    return (base::CfgProgramDir + QStringLiteral("MVQuelo.lng")).left(LanguagePathLength);
}

std::unique_ptr<base::TRMemIniFile> OpenGuardedLanguageFile()
{
    std::unique_ptr<base::TRMemIniFile> ini;
    try {
        ini = std::make_unique<base::TRMemIniFile>(LanguageFilePath());
    } catch (const base::EIniFileException&) {
        return nullptr;
    }
    ini->SetCaseSensitive(true);
    QString size, crc;
    NoticeTextSizeCrc(ini.get(), size, crc);
    const QString main = QStringLiteral("Main");
    if (ini->ReadString(main, QStringLiteral("FileSize"), QString()) != size
        || ini->ReadString(main, QStringLiteral("FileCRC"), QString()) != crc)
        ini->Clear();
    return ini;
}

} // namespace notice
