#include "base/RaFonts.h"
#include "base/RaExitLog.h"
#include "base/RaUnzip.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSealedBytes.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace base {

namespace {

// the files registered, by the bytes of their paths
QSet<QByteArray> g_registeredFonts;
// the bytes the registered fonts are served from, for the life of the process
std::vector<platform::TSealedBytes> g_fontBytes;
qint64 g_heldBytes = 0;

// Where the tables of the font or collection the descriptor opened end
// (past FontFileMaxBytes: larger); -1 when it is none, or a damaged one,
// with why.
qint64 FontTablesEnd(int fd, QString& why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = FontUnreadableText;
        return -1;
    }
    return FontFileTablesEnd(st.st_size, FontFileMaxBytes,
                             [fd](qint64 length, QByteArray& bytes) { return platform::ReadFileStart(fd, length, bytes); },
                             why);
}

// Registers the font or collection of the bytes (which stay for the life
// of the process) when the name table of each face names it and the font
// library takes every face under a family (it registers all faces of a
// collection from the one copy, a family for each, and stops at a face it
// cannot read); else why not, and nothing of it stays registered.
QString RegisterFontBytes(const QByteArray& bytes)
{
    QString why;
    const QStringList faces = ReadFontFullNames(bytes, &why);
    if (faces.isEmpty())
        return why;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return QStringLiteral("knihovna písem je nepřijala (písmo je poškozené).");
    const qsizetype taken = QFontDatabase::applicationFontFamilies(id).size();
    if (taken >= faces.size())
        return QString();
    QFontDatabase::removeApplicationFont(id);
    return taken == 0 ? QStringLiteral("knihovna písem v něm nenašla jméno rodiny písma.")
                      : QStringLiteral("knihovna písem přijala jen %1 z %2 písem sbírky (sbírka je poškozená).")
                            .arg(QString::number(taken), QString::number(faces.size()));
}

// Skipped fonts are written in the error log as one entry of a start, one
// line for each file.
class TSkippedFonts
{
public:
    explicit TSkippedFonts(const QString& folder) : m_folder(folder) {}
    void Write() const
    {
        if (m_lines.isEmpty())
            return;
        ExitLog(QString(), QStringLiteral("Písma ze složky \"%1\" vynechána:").arg(m_folder));
        for (const QString& line : m_lines)
            ExitLog(QStringLiteral("  "), line);
    }
    void Refused(const QString& path, const QString& why) { Add(QStringLiteral("\"%1\": %2").arg(path, why)); }
    void Add(const QString& line) { m_lines << line; }

private:
    QString m_folder;
    QStringList m_lines;
};

// The file's name as the log shows it, on the one line of the file: a
// control character a member put in it shows as "?".
QString ShownName(const QByteArray& name)
{
    QString shown = QFile::decodeName(name);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return shown;
}

const QString KeepUsedOnly = QStringLiteral(" Ponechte ve složce jen písma, která se používají.");

QString Megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

void RegisterFontFolder(const QString& fontsFolder)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const platform::TFileInUseAction action; // fonts in use cost the step one wait
    const QString resolved = platform::ResolvePath(fontsFolder);
    const int folder = resolved.isEmpty() ? -1 : platform::OpenFolderByRule(QFile::encodeName(resolved));
    if (folder < 0)
        return;
    QList<QByteArray> names;
    platform::ListEntriesAt(folder, names);
    std::sort(names.begin(), names.end());
    TSkippedFonts skipped(resolved);
    for (const QByteArray& name : names) {
        const QByteArray key = QFile::encodeName(resolved) + name;
        const QString path = resolved + ShownName(name);
        if (name.startsWith('.') || g_registeredFonts.contains(key))
            continue;
        if (g_registeredFonts.size() >= MaxRegisteredFonts) {
            skipped.Add(QStringLiteral("\"%1\" a další soubory za ním: načte se nejvýše %2 písem.%3")
                            .arg(path, QString::number(MaxRegisteredFonts), KeepUsedOnly));
            break;
        }
        platform::TPlace place;
        const int fd = place.Find(folder, name) ? place.OpenRegular(O_RDONLY) : -1;
        if (fd < 0) {
            // a file in use under another's lease was waited for once in the step
            const int error = errno;
            if (error != EISDIR)
                skipped.Refused(path, platform::SystemErrorText(platform::RegularFileErrorCode(error)));
            continue;
        }
        QString why;
        const qint64 end = FontTablesEnd(fd, why);
        platform::TSealedBytes font;
        if (end > FontFileMaxBytes)
            why = QStringLiteral("písmo je větší než %1 MB.").arg(Megabytes(FontFileMaxBytes));
        else if (end > 0 && g_heldBytes + end > FontsMaxBytes)
            why = QStringLiteral("písma složky smějí v paměti zabrat nejvýše %1 MB.%2")
                      .arg(Megabytes(FontsMaxBytes), KeepUsedOnly);
        else if (end > 0 && !font.CopyFrom(fd, end))
            why = FontUnreadableText;
        ::close(fd);
        // judged and served from the copy alone
        if (why.isEmpty())
            why = RegisterFontBytes(font.Bytes());
        if (!why.isEmpty()) {
            skipped.Refused(path, why);
            continue;
        }
        g_registeredFonts.insert(key);
        g_heldBytes += font.Size();
        g_fontBytes.push_back(std::move(font));
    }
    ::close(folder);
    skipped.Write();
}

qint64 RegisteredFontBytes()
{
    return g_heldBytes;
}

void ForgetRegisteredFonts()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QFontDatabase::removeAllApplicationFonts();
    g_registeredFonts.clear();
    g_fontBytes.clear();
    g_heldBytes = 0;
}

} // namespace base
