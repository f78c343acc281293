/*
 * Maps Windows-style path texts onto Linux paths. Separators become '/', and a drive letter is
 * replaced by the local work root or by a folder named in the environment. ResolvePath then walks
 * each component and takes the existing entry whose name differs only in case. WildcardMatch
 * handles DOS-style masks by recursive backtracking. ListFolder combines both: it resolves the
 * folder, lists it sorted case-insensitively and keeps the names the mask accepts.
 */
#include "platform/RPath.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString LocalWorkRoot()
{
    QString root = qEnvironmentVariable("MIVOPRAC_DIR");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.local/share/mivoprac");
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

QString WithTrailingSeparator(const QString& folder)
{
    return folder.isEmpty() || EndsWithSeparator(folder) ? folder : folder + QLatin1Char('/');
}

QString NormalizeSeparators(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

static bool HasDrive(const QString& p)
{
    // Only an ASCII letter followed by ':' counts, so 'c:foo' has a drive but '1:' does not.
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128;
}

QString MapDrive(const QString& path)
{
    QString p = NormalizeSeparators(path);
    if (!HasDrive(p))
        return p;
    const QChar drive = p.at(0).toUpper();
    QString rest = p.mid(2);
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    static const QString work = QStringLiteral("MIVOPRAC");
    // Example: 'c:\mivoprac\data\a.txt' leaves rest 'mivoprac/data/a.txt'; cutting the prefix and
    // its slash gives LocalWorkRoot() + 'data/a.txt'. A bare 'C:\MIVOPRAC' gives the root itself.
    if (drive == QLatin1Char('C') && (rest.compare(work, Qt::CaseInsensitive) == 0
                                      || rest.startsWith(work + QLatin1Char('/'), Qt::CaseInsensitive)))
        return LocalWorkRoot() + rest.mid(work.size() + 1);
    // Other drives read MIVO_DRIVE_ plus the upper-case letter. With MIVO_DRIVE_D='/mnt/d', 'd:\x'
    // becomes '/mnt/d/x'; when the variable is unset the result is empty.
    const QString mapped = qEnvironmentVariable(qPrintable(QStringLiteral("MIVO_DRIVE_") + drive));
    if (mapped.isEmpty())
        return QString();
    return mapped.endsWith(QLatin1Char('/')) ? mapped + rest : mapped + QLatin1Char('/') + rest;
}

bool IsAbsolutePath(const QString& path)
{
    return HasDrive(path) || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'));
}

QString ResolvePath(const QString& path)
{
    const QString mapped = MapDrive(path);
    if (mapped.isEmpty())
        return mapped;
    const bool absolute = mapped.startsWith(QLatin1Char('/'));
    const bool trailing = mapped.endsWith(QLatin1Char('/'));
    const QStringList parts = mapped.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool missing = false; // once a component is missing, nothing below can exist
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        const QString base = current.isEmpty() ? QStringLiteral(".") : current;
        // '.' and '..' are appended as written and never looked up.
        if (!missing && part != QLatin1String(".") && part != QLatin1String("..")) {
            QFileInfo exact(base + QLatin1Char('/') + part);
            // A dangling symlink counts as present, so it is kept rather than replaced by a case
            // match.
            if (!exact.exists() && !exact.isSymLink()) {
                QDir dir(base);
                // The folder is listed only when the exact name is missing. The first entry that
                // is equal ignoring case, in name order, supplies the real spelling.
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::Name);
                bool found = false;
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        part = e;
                        found = true;
                        break;
                    }
                }
                missing = !found;
            }
        }
        current += part;
        if (i + 1 < parts.size() || trailing)
            current += QLatin1Char('/');
    }
    if (current.isEmpty())
        current = absolute ? QStringLiteral("/") : QStringLiteral("./");
    return current;
}

// Backtracking match over upper-cased texts.
static bool MatchFrom(const QString& n, int i, const QString& m, int j)
{
    while (j < m.size()) {
        const QChar c = m.at(j);
        // A run of '*' collapses to one. A trailing '*' accepts the rest of the name; otherwise
        // every split point k from i to the name's end is tried recursively.
        if (c == QLatin1Char('*')) {
            while (j < m.size() && m.at(j) == QLatin1Char('*'))
                ++j;
            if (j == m.size())
                return true;
            for (int k = i; k <= n.size(); ++k)
                if (MatchFrom(n, k, m, j))
                    return true;
            return false;
        }
        if (i >= n.size()) {
            // at the name's end "?", "*" and "." may match nothing: "abc" is
            // matched by "*.???", "*.***" and "abc.t" by "*.t??"
            for (; j < m.size(); ++j)
                if (m.at(j) != QLatin1Char('?') && m.at(j) != QLatin1Char('*') && m.at(j) != QLatin1Char('.'))
                    return false;
            return true;
        }
        if (c == QLatin1Char('?') && n.at(i) == QLatin1Char('.')) {
            // "?" before the name's dot matches nothing: "ab.txt" and "a??.txt"
            ++j;
            continue;
        }
        // Any other mask character must equal the name's character; both texts are already
        // upper-cased.
        if (c != QLatin1Char('?') && c != n.at(i))
            return false;
        ++i;
        ++j;
    }
    // The mask is used up, so the match holds only if the name is used up too.
    return i == n.size();
}

bool WildcardMatch(const QString& name, const QString& mask)
{
    const QString m = mask.toUpper();
    // '*' and '*.*' are shortcuts that accept every name, including names without a dot.
    if (m == QLatin1String("*.*") || m == QLatin1String("*"))
        return true;
    return MatchFrom(name.toUpper(), 0, m, 0);
}

QStringList ListFolder(const QString& folder, const QString& mask, bool withFolders)
{
    // An empty folder means the current one; an unmapped drive gives an empty list.
    const QString resolved = ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (resolved.isEmpty())
        return {};
    QDir dir(resolved);
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (withFolders)
        filters |= QDir::Dirs;
    QStringList result;
    for (const QString& e : dir.entryList(filters, QDir::Name | QDir::IgnoreCase))
        if (WildcardMatch(e, mask))
            result << e;
    return result;
}

} // namespace platform
