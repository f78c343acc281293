#include "base/RaFonts.h"
#include "base/RaExitLog.h"
#include "base/RaUnzip.h"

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

QSet<QString> g_registeredFonts;
// the bytes the registered fonts are served from, for the life of the process
std::vector<platform::TSealedBytes> g_fontBytes;
qint64 g_heldBytes = 0;

// Skipped fonts are written in the error log as one entry of a start: at
// most this many named, then how many more.
constexpr int MaxLoggedFonts = 20;

const QString Unreadable = QStringLiteral("písmo nelze přečíst.");

// Where the tables of the font the descriptor opened end: -1 when it is no
// single TrueType or OpenType font, or a damaged one, with why.
qint64 FontTablesEnd(int fd, QString& why)
{
    struct stat st {};
    QByteArray directory;
    if (::fstat(fd, &st) != 0 || !platform::ReadFileStart(fd, std::min<qint64>(12, st.st_size), directory)) {
        why = Unreadable;
        return -1;
    }
    const qint64 length = TrueTypeDirectoryLength(directory);
    if (length == 0) {
        why = directory.startsWith("ttcf")
                  ? QStringLiteral("sbírka písem (TTC) se nenačítá, do složky patří jednotlivá písma.")
                  : QStringLiteral("není to písmo TrueType ani OpenType.");
        return -1;
    }
    const qint64 end = length > st.st_size || !platform::ReadFileStart(fd, length, directory)
                           ? -1
                           : TrueTypeTablesEnd(directory, st.st_size);
    if (end < 0)
        why = QStringLiteral("tabulky písma leží mimo soubor (písmo je poškozené).");
    return end;
}

// Registers the font of the bytes (which stay for the life of the
// process) when its name table names it and the font library takes it
// under a family; else why not.
QString RegisterFontBytes(const QByteArray& bytes)
{
    QString why;
    if (ReadFontFullName(bytes, &why).isEmpty())
        return why;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return QStringLiteral("knihovna písem je nepřijala (písmo je poškozené).");
    if (QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        QFontDatabase::removeApplicationFont(id);
        return QStringLiteral("knihovna písem v něm nenašla jméno rodiny písma.");
    }
    return QString();
}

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
        if (m_more > 0)
            ExitLog(QStringLiteral("  "), QStringLiteral("a dalších %1 písem.").arg(m_more));
    }
    void Add(const QString& line)
    {
        if (m_lines.size() < MaxLoggedFonts)
            m_lines << line;
        else
            ++m_more;
    }

private:
    QString m_folder;
    QStringList m_lines;
    int m_more = 0;
};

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
        const QString path = resolved + QFile::decodeName(name);
        if (name.startsWith('.') || g_registeredFonts.contains(path))
            continue;
        if (g_registeredFonts.size() >= MaxRegisteredFonts) {
            skipped.Add(QStringLiteral("\"%1\" a další soubory za ním: načte se nejvýše %2 písem.%3")
                            .arg(path, QString::number(MaxRegisteredFonts), KeepUsedOnly));
            break;
        }
        platform::TPlace place;
        const int fd = place.Find(folder, name) ? place.OpenRegular(O_RDONLY) : -1;
        if (fd < 0)
            continue;
        QString why;
        const qint64 end = FontTablesEnd(fd, why);
        platform::TSealedBytes font;
        if (end > FontFileMaxBytes)
            why = QStringLiteral("písmo je větší než %1 MB.").arg(Megabytes(FontFileMaxBytes));
        else if (end > 0 && g_heldBytes + end > FontsMaxBytes)
            why = QStringLiteral("písma složky smějí v paměti zabrat nejvýše %1 MB.%2")
                      .arg(Megabytes(FontsMaxBytes), KeepUsedOnly);
        else if (end > 0 && !font.CopyFrom(fd, end))
            why = Unreadable;
        ::close(fd);
        // judged and served from the copy alone
        if (why.isEmpty())
            why = RegisterFontBytes(font.Bytes());
        if (!why.isEmpty()) {
            skipped.Add(QStringLiteral("\"%1\": %2").arg(path, why));
            continue;
        }
        g_registeredFonts.insert(path);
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
