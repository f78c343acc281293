#include "notice/QlHelpers.h"

#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaFields.h"
#include "base/RaFormat.h"
#include "base/RaNumbers.h"
#include "base/RaRecFile.h"
#include "base/RaSysUtil.h"
#include "base/RaVersionText.h"
#include "base/RaWinVer.h"

#include <QUrl>
#include <QUrlQuery>

namespace notice {

namespace {

const QString ProductFile = QStringLiteral("configp.txt");
constexpr quint16 ProductRecordLength = 233;
constexpr int VersionOffset = 28;

} // namespace

long double ProgramVersionNumber()
{
    if (!base::FileExistsS(ProductFile))
        return MinimumProgramVersion;
    base::TDataFile file;
    base::TDataFileInfo info;
    int mode = 0;
    file.RecSize = ProductRecordLength;
    base::TxOpenEx(file, ProductFile, info, mode);
    if (mode == -1)
        return MinimumProgramVersion;
    file.Close();
    quint32 count = 0;
    base::OpenDataFileCreate(file, ProductFile, ProductRecordLength, count);
    QByteArray record(ProductRecordLength, ' ');
    base::ReadRecord(file, 1, record.data());
    long double version = base::ParseVersionText(QString::fromLatin1(record.mid(VersionOffset, 5)), 3,
                                                 MinimumProgramVersion);
    if (version <= 0 || version < MinimumProgramVersion) {
        version = MinimumProgramVersion;
        const QByteArray text = base::FormatVersionText(QStringLiteral("2011.017"), 3, MinimumProgramVersion).toLatin1();
        record.replace(VersionOffset, text.size(), text);
        if (count == 0)
            record.replace(ProductRecordLength - 2, 2, "\r\n");
        base::WriteRecord(file, 1, record.constData());
    }
    file.Close();
    return version;
}

QString ProgramVersionText()
{
    return base::FormatVersionText(base::NumToTextDec(3, ProgramVersionNumber()), 3, MinimumProgramVersion);
}

long double VersionTextToNumber(const QString& text)
{
    // a positive version too small for three decimals is newer than any program
    const long double fine = base::ParseVersionText(text, 6, 0);
    if (fine > 0 && base::RoundDecimals(3, fine) == 0)
        return 2147483647.0L;
    return base::ParseVersionText(text, 3, MinimumProgramVersion);
}

QString DoubleAmpersands(const QString& text)
{
    if (base::IsZeroOrBlank(text) || !text.contains(QLatin1Char('&')))
        return text;
    QString result = text;
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return result;
}

QString ReplaceFileNameChars(const QString& name)
{
    static const QString table = QStringLiteral("?[]/\\=+<>:;'*");
    QString result = name;
    for (QChar& c : result)
        if (table.contains(c))
            c = QLatin1Char('_');
    return result;
}

QString SlashesToLineBreaks(const QString& text)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('/')) {
            result += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('/')) {
            result += QLatin1Char('/');
            i += 2;
            while (i < text.size() && text.at(i) == QLatin1Char('/'))
                result += text.at(i++);
            --i;
        } else {
            result += QStringLiteral("\r\n");
        }
    }
    return result;
}

QString TrimRightCopy(const QString& text)
{
    return base::TrimRightS(text);
}

QString TimeFormatForLength(int length)
{
    return length == 2 ? QStringLiteral("hh") : QStringLiteral("hh:nn");
}

QDateTime ParseDateTimeText(const QString& text, const QDateTime& defaultValue)
{
    base::TFormatSettings settings;
    base::SetShortFormatSettings(settings);
    QDateTime value;
    return base::TryStrToDateTime(text.trimmed(), value, settings) ? value : defaultValue;
}

QString FourDigitYear(const QString& year2)
{
    if (base::IsBlank(year2))
        return QStringLiteral("    ");
    const int n = year2.trimmed().toInt();
    return QString::number(n > 34 ? 1900 + n : 2000 + n);
}

QString ExpandYear(const QString& date)
{
    const QString d = date.size() == 6 ? base::FormatDate6(date) : date;
    return (d.left(6) + FourDigitYear(d.mid(6, 2))).left(10);
}

QString FormatThousandsDot(const QString& number)
{
    return base::InsertThousands(number, QLatin1Char('A'), QLatin1Char('.'));
}

QString FormatNumberDot(int width, int decimals, long double number)
{
    return FormatThousandsDot(base::NumToTextDec(decimals, number).rightJustified(width, QLatin1Char(' ')));
}

QString FloppyDriveLetters()
{
    return QString(); // no floppy drives on this system
}

qint32 DiskFreeInt(QChar drive)
{
    const qint64 free = base::DiskFreeBytes(drive);
    if (free < 0)
        return -1;
    return free > 2147483647 ? 2147483647 : qint32(free);
}

QString WindowsNameText()
{
    return base::GetWindowsName(true);
}

QString WindowsVersionText()
{
    return base::GetWindowsVersionTextNow();
}

QString MailToUrl(const QString& address, const QString& owner)
{
    QString subject = QStringLiteral("Mivo QUELO, verze ") + ProgramVersionText();
    if (!base::IsBlank(owner))
        subject += QStringLiteral(", vlastník: ") + owner.trimmed();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace notice
