/*
 * Emulates a Windows-style registry on the file system. Each key is a folder under a per-root
 * folder, and a key's values live in a '.values' text file of escaped name=value lines. TRegistry
 * keeps the open key as a name list, a backslash path and a folder. OpenKey sets all three and
 * CloseKey clears them; while no key is open, the value methods fail or return empty. Names match
 * case-insensitively, and every value write rereads and rewrites the whole file.
 */
#include "platform/RRegistry.h"

#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Empty means the standard configuration location; SetRegistryBaseFolder sets it.
QString g_baseOverride;

const QString ValuesFileName = QStringLiteral(".values");

using TValueList = std::vector<std::pair<QString, QString>>;

// Makes a key name usable as one folder name. '%' and '/' are percent-coded, and a leading '.'
// becomes '%2E', so no key folder can be '.', '..' or '.values'. Example: '.a/b' gives '%2Ea%2Fb'.
QString EncodeKeyName(const QString& name)
{
    QString folder;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('%'))
            folder += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            folder += QStringLiteral("%2F");
        else if (c == QLatin1Char('.') && i == 0)
            folder += QStringLiteral("%2E");
        else
            folder += c;
    }
    return folder;
}

QString DecodeKeyName(const QString& folder)
{
    QString name;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        // Only the three codes EncodeKeyName produces are undone. Because a literal '%' is always
        // written as '%25', a name containing the text '%2E' round-trips unchanged.
        const QStringView code = QStringView(folder).mid(i, 3);
        if (code == u"%25" || code == u"%2F" || code == u"%2E") {
            name += code == u"%25" ? QLatin1Char('%') : code == u"%2F" ? QLatin1Char('/') : QLatin1Char('.');
            i += 2;
        } else {
            name += folder.at(i);
        }
    }
    return name;
}

// The folder of a subkey, found whatever the case of its name; empty when
// there is none.
QString FindSubkeyFolder(const QString& parent, const QString& name)
{
    const QString exact = parent + EncodeKeyName(name);
    // The exact encoded name is tried first. Failing that, the folders are listed and compared
    // after decoding, so 'Software' finds a folder named 'SOFTWARE'.
    if (QFileInfo(exact).isDir())
        return exact;
    const QStringList entries = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (DecodeKeyName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return parent + entry;
    return QString();
}

QString Escape(const QString& text)
{
    // Backslash, '=', LF and CR are escaped so each entry stays on one line and the first bare '='
    // is the separator. Example: the name 'a=b' is written 'a\=b'.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('='))
            out += QStringLiteral("\\=");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Splits one line at its first unescaped "=" and undoes the escapes.
bool ParseLine(const QString& line, QString& name, QString& value)
{
    QString* target = &name;
    bool split = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line.at(i);
        // A backslash makes the next character literal, except that 'n' and 'r' become line
        // breaks; a lone trailing backslash is kept. Only the first unescaped '=' splits, so later
        // ones belong to the value.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            c = line.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
            *target += c;
        } else if (c == QLatin1Char('=') && !split) {
            split = true;
            target = &value;
        } else {
            *target += c;
        }
    }
    return split;
}

TValueList ParseValues(const QByteArray& bytes)
{
    TValueList values;
    // Empty lines are skipped, and a line without '=' is dropped because ParseLine returns false
    // for it.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QString name, value;
        if (ParseLine(line, name, value))
            values.emplace_back(name, value);
    }
    return values;
}

QString ValuesFile(const QString& folder)
{
    return folder + QLatin1Char('/') + ValuesFileName;
}

TValueList ReadValues(const QString& folder)
{
    QByteArray bytes;
    ReadWholeFile(ValuesFile(folder), bytes);
    return ParseValues(bytes);
}

// Reads, changes and saves the key's values under the file's lock; change
// returns false when nothing is to be written.
bool UpdateValues(const QString& folder, const std::function<bool(TValueList&)>& change)
{
    TFileUpdate update(ValuesFile(folder));
    QByteArray bytes;
    // A failure to open or read aborts without writing. The file is then rebuilt only from the
    // parsed entries, so lines that did not parse disappear on save.
    if (!update.Open() || !update.Read(bytes))
        return false;
    TValueList values = ParseValues(bytes);
    if (!change(values))
        return false;
    bytes.clear();
    for (const auto& [name, value] : values)
        bytes += (Escape(name) + QLatin1Char('=') + Escape(value) + QLatin1Char('\n')).toUtf8();
    return update.Save(bytes);
}

TValueList::const_iterator FindValue(const TValueList& values, const QString& name)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it;
    return values.end();
}

} // namespace

QString RegistryBaseFolder()
{
    QString base = g_baseOverride;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/mvquelo/registry");
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

void SetRegistryBaseFolder(const QString& folder)
{
    g_baseOverride = folder;
}

TRegistry::TRegistry(TRegRoot root) : m_root(root) {}

void TRegistry::SetRootKey(TRegRoot root)
{
    CloseKey();
    m_root = root;
}

QString TRegistry::RootFolder() const
{
    return RegistryBaseFolder()
           + (m_root == TRegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE/")
                                               : QStringLiteral("HKEY_CURRENT_USER/"));
}

QStringList TRegistry::KeyNames(const QString& key) const
{
    // A key starting with '\' counts from the root; any other key is relative to the open key.
    // Example: with 'Software' open, 'App\Sub' gives [Software, App, Sub].
    QStringList names = key.startsWith(QLatin1Char('\\')) ? QStringList() : m_currentNames;
    names += key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return names;
}

QString TRegistry::FolderOf(const QStringList& names, bool create) const
{
    QString folder = RootFolder();
    // With create set, the root and each missing level are made, each new level named with the
    // case given. Without it, the first missing level ends the search with an empty result.
    if (create && !QDir().mkpath(folder))
        return QString();
    for (const QString& name : names) {
        QString next = FindSubkeyFolder(folder, name);
        if (next.isEmpty()) {
            if (!create)
                return QString();
            next = folder + EncodeKeyName(name);
            if (!QDir().mkdir(next))
                return QString();
        }
        folder = next + QLatin1Char('/');
    }
    // Every returned folder ends with '/', which FindSubkeyFolder relies on when it appends a
    // name.
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList names = KeyNames(key);
    const QString folder = FolderOf(names, canCreate);
    if (folder.isEmpty())
        return false;
    // The state changes only after the folder is found, so a failed OpenKey leaves the previous
    // key open.
    m_currentNames = names;
    m_currentPath = QLatin1Char('\\') + names.join(QLatin1Char('\\'));
    m_currentFolder = folder;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentNames.clear();
    m_currentPath.clear();
    m_currentFolder.clear();
}

bool TRegistry::KeyExists(const QString& key) const
{
    return !FolderOf(KeyNames(key), false).isEmpty();
}

bool TRegistry::ValueExists(const QString& name) const
{
    if (m_currentFolder.isEmpty())
        return false;
    const TValueList values = ReadValues(m_currentFolder);
    return FindValue(values, name) != values.end();
}

QString TRegistry::ReadString(const QString& name) const
{
    if (m_currentFolder.isEmpty())
        return QString();
    const TValueList values = ReadValues(m_currentFolder);
    const auto it = FindValue(values, name);
    return it == values.end() ? QString() : it->second;
}

bool TRegistry::WriteString(const QString& name, const QString& value)
{
    if (m_currentFolder.isEmpty())
        return false;
    return UpdateValues(m_currentFolder, [&](TValueList& values) {
        const auto found = FindValue(values, name);
        // A value matching in any case is overwritten in place and keeps its stored name and
        // position; a new value is appended.
        if (found == values.end())
            values.emplace_back(name, value);
        else
            values[std::size_t(found - values.begin())].second = value;
        return true;
    });
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (m_currentFolder.isEmpty())
        return false;
    return UpdateValues(m_currentFolder, [&](TValueList& values) {
        const auto found = FindValue(values, name);
        // Returning false skips the rewrite, so deleting a missing value reports failure and
        // changes nothing.
        if (found == values.end())
            return false;
        values.erase(found);
        return true;
    });
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (!m_currentFolder.isEmpty())
        for (const auto& value : ReadValues(m_currentFolder))
            names << value.first;
    return names;
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QStringList names = KeyNames(key);
    if (names.isEmpty())
        return false; // never the root itself
    const QString folder = FolderOf(names, false);
    if (folder.isEmpty())
        return false;
    const QString deleted = QLatin1Char('\\') + names.join(QLatin1Char('\\')) + QLatin1Char('\\');
    // The open key is closed when it is the deleted key or lies below it. Appending '\' to both
    // paths stops '\Soft' from matching '\Software'.
    if ((m_currentPath + QLatin1Char('\\')).startsWith(deleted, Qt::CaseInsensitive))
        CloseKey();
    return QDir(folder).removeRecursively();
}

bool TRegistry::HasSubKeys() const
{
    return !GetKeyNames().isEmpty();
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    if (m_currentFolder.isEmpty())
        return names;
    // Every subfolder counts as a subkey; the values file is a regular file and is never listed.
    const QStringList entries = QDir(m_currentFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        names << DecodeKeyName(entry);
    return names;
}

} // namespace platform
