/*
 * Works with files by wildcard mask, copies files through a replacing temporary under an optional
 * wait panel, finds special folders through QStandardPaths, and splits, joins and cuts texts. Mask
 * matching strips the folder, uppercases both sides when case does not matter, and walks mask and
 * name in one forward pass, using PosFrom to jump after a "*". The delete routines list a folder
 * and pass each name through MatchesAnyMask before calling DeletePath. CopyFileWithPanel keeps a
 * TPanelGuard alive for the whole copy, while CopyReplacing streams the source into a
 * TReplacingFile that replaces the target only on Commit. The text helpers count positions from 1,
 * except SubstringFrom, which counts from 0.
 */
#include "base/RaFiles.h"

#include "base/RaCommon.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RUserDirs.h"
#include "base/RaReplaceFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace base {

static bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

static qsizetype LastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSeparator(path.at(i)))
            return i;
    return -1;
}

// ---- masks

bool MatchesMask(const QString& fileName, const QString& mask, bool caseSensitive)
{
    // Only the part after the last "/" or "\" is matched.
    QString name = fileName.mid(LastSeparator(fileName) + 1);
    QString m = mask;
    if (!caseSensitive) {
        name = name.toUpper();
        m = m.toUpper();
    }
    // "readme" is matched as "readme.": with "*.*", the first "*" jumps to the dot at position 7,
    // the dot matches, and the final "*" accepts.
    if (!name.contains(QLatin1Char('.')))
        name += QLatin1Char('.');
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m.size()) {
        const QChar c = m.at(i);
        if (c == QLatin1Char('*')) {
            if (i == m.size() - 1)
                return true;
            // Searches for the next mask character from the current name position; for "a*c"
            // against "abcbc." it finds the first "c", and because the match then ends at position
            // 3 of 6, the result is false.
            const int found = PosFrom(QString(m.at(i + 1)), name, int(j) + 1);
            if (found == 0)
                return false;
            // j is placed on the found character, and the next loop step matches it against the
            // mask's next character.
            j = found - 1;
            ++i;
        } else if (j < name.size() && (c == QLatin1Char('?') || c == name.at(j))) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    // Every character of the name must be used up, unless the mask ended in "*".
    return j == name.size();
}

static QStringList MaskList(const QString& maskList)
{
    QStringList masks = maskList.split(QLatin1Char(';'));
    for (QString& m : masks)
        m = m.trimmed();
    return masks;
}

bool MatchesAnyMask(const QString& fileName, const QString& maskList, bool caseSensitive)
{
    const QStringList masks = MaskList(maskList);
    return std::any_of(masks.begin(), masks.end(),
                       [&](const QString& m) { return MatchesMask(fileName, m, caseSensitive); });
}

// ---- deleting

bool DeleteFilesMatching(const QString& folder, const QString& maskList)
{
    // a bare mask means the current folder, never the root
    QString dir = folder.isEmpty() ? QStringLiteral("./") : folder;
    // A separator is added so the name can be appended directly.
    if (!IsSeparator(dir.back()))
        dir += QLatin1Char('/');
    bool matched = false;
    bool allErased = true;
    for (const QString& name : platform::ListFolder(dir, QStringLiteral("*"))) {
        // The whole path is passed, but MatchesMask strips the folder again.
        if (!MatchesAnyMask(dir + name, maskList, false))
            continue;
        matched = true;
        if (platform::DeletePath(dir + name) != platform::ErrOk)
            allErased = false;
    }
    // A folder where nothing matched gives false, so DeleteFilesByMasks stops at it.
    return matched && allErased;
}

bool DeleteFilesByMasks(const QStringList& pathsWithMasks)
{
    for (const QString& path : pathsWithMasks) {
        // The split falls after the last separator; a path with none has an empty folder part,
        // meaning the current folder.
        const qsizetype split = LastSeparator(path) + 1;
        if (!DeleteFilesMatching(path.left(split), path.mid(split)))
            return false;
    }
    return true;
}

bool DeleteFilesByMask(const QString& pathWithMasks)
{
    return DeleteFilesByMasks(QStringList{pathWithMasks});
}

bool DeleteFileIfExists(const QString& path)
{
    // a folder of the name is no file and is left alone
    if (!platform::PathExists(path) || platform::IsFolder(path))
        return true;
    // A failed erase still counts as success when the file is gone afterwards.
    return platform::DeletePath(path) == platform::ErrOk || !platform::PathExists(path);
}

qint64 GetFileSize64(const QString& fileName)
{
    // A negative size from the platform layer becomes 0.
    return std::max<qint64>(0, platform::FileSize64(fileName));
}

// ---- copying

static bool CopyReplacing(const QString& source, const QString& destination)
{
    platform::TFileHandle in;
    if (in.Open(source, platform::TAccess::Read, platform::TShare::DenyNone, platform::TCreation::OpenExisting)
        != platform::ErrOk)
        return false;
    // An empty resolved target ends the copy before anything is written.
    const QString target = platform::ResolvePath(destination);
    if (target.isEmpty())
        return false;
    // a new file beside the target renamed over it, the target reached by the link rule
    TReplacingFile replacing(target);
    if (!replacing.Open())
        return false;
    QFile& out = replacing.Device();
    // The source is read in 64 KiB chunks at increasing offsets until a read returns 0 bytes.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (qint64 offset = 0;;) {
        qint64 got = 0;
        if (in.ReadAt(offset, buffer.data(), buffer.size(), &got) != platform::ErrOk)
            return false; // the unsaved temporary file is discarded
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return false;
        offset += got;
    }
    if (!out.flush())
        return false;
    // The source's modification time is set on the temporary file before it replaces the target.
    out.setFileTime(QFileInfo(in.Path()).lastModified(), QFileDevice::FileModificationTime);
    return replacing.Commit();
}

// Closes the wait panel however the copy ends.
class TPanelGuard
{
public:
    TPanelGuard(bool show, const QString& line1, const QString& line2)
    {
        if (show)
            ShowWaitPanel(m_panel, line1, line2);
    }
    ~TPanelGuard()
    {
        // Closes the panel only when m_panel is nonzero; it stays 0 when no panel was asked for.
        if (m_panel != 0)
            CloseInfoPanel(m_panel);
    }
    TPanelGuard(const TPanelGuard&) = delete;
    TPanelGuard& operator=(const TPanelGuard&) = delete;

private:
    int m_panel = 0;
};

bool CopyFileWithPanel(const QString& source, const QString& destination, bool showPanel)
{
    const QChar quote = QLatin1Char('"');
    const TPanelGuard panel(showPanel, QStringLiteral("Probíhá přenos souboru ") + quote + source + quote,
                            QStringLiteral("do ") + quote + destination + quote);
    return CopyReplacing(source, destination);
}

// ---- special folders

static QString SystemWideLocation(QStandardPaths::StandardLocation location)
{
    const QStringList all = QStandardPaths::standardLocations(location);
    // Only when more than one location is listed is the last one taken; the first is the user's
    // writable location.
    return all.size() > 1 ? all.back() : QString();
}

QString GetSpecialFolder(TSpecialFolder id)
{
    QString path;
    switch (id) {
    case TSpecialFolder::Desktop:
    case TSpecialFolder::CommonDesktop: // no desktop is shared between users here
        path = platform::XdgUserDir(QStringLiteral("DESKTOP"));
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case TSpecialFolder::StartMenu:
    case TSpecialFolder::Programs:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case TSpecialFolder::AppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case TSpecialFolder::Personal:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case TSpecialFolder::Temp:
        path = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        break;
    case TSpecialFolder::Fonts:
        path = QStandardPaths::writableLocation(QStandardPaths::FontsLocation);
        break;
    case TSpecialFolder::CommonPrograms:
        path = SystemWideLocation(QStandardPaths::ApplicationsLocation);
        break;
    }
    // Trailing "/" characters are removed, but a lone "/" is kept.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// ---- texts

int PosFrom(const QString& sub, const QString& text, int start)
{
    // A start below 1 counts as 1; PosFrom("c", "abc", 1) gives 3, and a miss gives -1 + 1 = 0.
    const qsizetype from = std::max(start, 1) - 1;
    if (sub.isEmpty() || from + sub.size() > text.size())
        return 0;
    return int(text.indexOf(sub, from) + 1);
}

QString NthToken(const QString& text, int n, const QString& delimiter, int start)
{
    if (n < 0)
        return QString();
    const QString rest = text.mid(std::max(start, 1) - 1);
    if (delimiter.isEmpty())
        return n == 0 ? rest : QString();
    const QStringList fields = rest.split(delimiter);
    // NthToken("a;b;c", 1, ";") gives "b".
    return n < fields.size() ? fields.at(n) : QString();
}

QStringList SplitTextMulti(const QStringList& delimiters, const QString& text, bool trim)
{
    QString t = text;
    for (const QString& d : delimiters)
        if (!d.isEmpty())
            t.replace(d, QStringLiteral("\n"));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.isEmpty())
        return {};
    // Only one break at the end is dropped; "a;b\r\n" split on ";" gives "a" and "b".
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    QStringList items = t.split(QLatin1Char('\n'));
    if (trim)
        for (QString& item : items)
            item = item.trimmed();
    return items;
}

QStringList SplitText(const QString& delimiter, const QString& text, bool trim)
{
    return SplitTextMulti(QStringList{delimiter}, text, trim);
}

QString JoinText(const QString& separator, const QStringList& items, bool skipBlank)
{
    QStringList kept;
    for (const QString& item : items)
        if (!skipBlank || !item.trimmed().isEmpty())
            kept << item;
    return kept.join(separator);
}

QString SubstringFrom(const QString& text, int start, int count)
{
    const qint64 n = text.size();
    // For "abcdef", start -2 gives from 4, and with ToTextEnd the result is "ef"; start 1 with
    // count -2 gives "bcd".
    const qint64 from = start < 0 ? std::max<qint64>(0, n + start) : start;
    const qint64 to = count < 0 ? n + count : std::min<qint64>(n, from + qint64(count));
    if (from >= to)
        return QString();
    return text.mid(from, to - from);
}

QString TextFrom(const QString& text, int start)
{
    return SubstringFrom(text, start, ToTextEnd);
}

} // namespace base
