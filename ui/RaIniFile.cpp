/*
 * Reads and writes settings files of sections and name=value keys, stored in code page 1250 with
 * CR LF line ends. TIniDocument parses text into a prologue and sections of lines and writes them
 * back, either keeping untouched lines as read or in normal form with a blank line after each
 * section. TRIniFile rereads the file on every call and, for a change, parses, edits and writes
 * the file back only when the content changed. TRMemIniFile parses once and edits in memory until
 * UpdateFile writes the whole. Each string write first checks that section, key and value can be
 * stored, throwing EIniFileException otherwise; dates, times and numbers go through strings in
 * fixed settings.
 */
#include "ui/RaIniFile.h"

#include "base/RaCodePage.h"
#include "base/RaFormat.h"

#include "platform/RPath.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace ui {

// ---- The document -----------------------------------------------------------

// One line inside a section: a key, or a line kept as it stands.
struct TIniLine {
    QString name;
    QString value;
    // Lines writes a key with a null raw as name=value, so changing a key drops its original
    // spacing.
    QString raw; // the line as read; null once the key was changed
    bool isKey = false;
};

struct TIniSection {
    QString name;
    // The header as read; null for a section made by SetValue, which is then written as "[name]".
    QString raw;
    QList<TIniLine> lines;
};

// The parsed content of one file. KeepLayout holds every line so untouched
// lines are written back as they were read; Normal holds sections and keys
// only and writes them in the class library's normal form.
class TIniDocument
{
public:
    enum class TForm { KeepLayout, Normal };

    explicit TIniDocument(TForm form) : m_form(form) {}

    void Parse(const QString& text);
    QStringList Lines() const;
    void Clear();

    // Governs matching of section and key names, and the de-duplication in SectionNames.
    Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive;

    const TIniLine* FindKey(const QString& section, const QString& key) const;
    QStringList KeyNames(const QString& section) const;
    QStringList SectionNames() const;
    QStringList SectionValues(const QString& section) const;
    // Each returns true when the content changed.
    bool SetValue(const QString& section, const QString& key, const QString& value);
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);
    bool MoveKey(const QString& section, const QString& oldKey, const QString& newKey, bool* existed);

private:
    void ParseLine(const QString& line);
    qsizetype SectionIndex(const QString& name) const;
    qsizetype KeyIndex(const TIniSection& section, const QString& key) const;
    bool Same(const QString& a, const QString& b) const { return a.compare(b, caseSensitivity) == 0; }

    TForm m_form;
    // Filled only in KeepLayout form; Normal form drops these lines, keys included.
    QStringList m_prologue; // lines before the first section
    QList<TIniSection> m_sections;
};

namespace {

// Follows every written line, the last one too.
const QString LineEnd = QStringLiteral("\r\n");

bool IsComment(const QString& trimmed)
{
    // Blank lines count as comments here.
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

// CR, LF and CR LF each end a line: "a\r\nb\n" gives "a" and "b". A final line end adds no empty
// line, while "a\n\nb" keeps the empty middle line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

void TIniDocument::Parse(const QString& text)
{
    // Parsing replaces whatever was held before.
    Clear();
    for (const QString& line : SplitLines(text))
        ParseLine(line);
}

void TIniDocument::ParseLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        // Recognised after trimming; the name is trimmed too, so "[ Main ]" is section "Main".
        m_sections.append({trimmed.mid(1, trimmed.size() - 2).trimmed(), line, {}});
        return;
    }
    const bool keep = m_form == TForm::KeepLayout;
    if (m_sections.isEmpty()) {
        if (keep)
            m_prologue.append(line);
        return;
    }
    // Normal form keeps no comments or blank lines.
    if (IsComment(trimmed) && !keep)
        return;
    TIniLine entry;
    entry.raw = keep ? line : trimmed;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // "a = b" gives key "a" with value "b". A line without '=' or starting with ';' stays in the
    // section as a non-key line.
    if (!IsComment(trimmed) && equals >= 0) {
        entry.isKey = true;
        entry.name = trimmed.left(equals).trimmed();
        entry.value = trimmed.mid(equals + 1).trimmed();
    }
    m_sections.last().lines.append(entry);
}

QStringList TIniDocument::Lines() const
{
    const bool keep = m_form == TForm::KeepLayout;
    QStringList out = m_prologue;
    for (const TIniSection& section : m_sections) {
        out.append(keep && !section.raw.isNull() ? section.raw : QLatin1Char('[') + section.name + QLatin1Char(']'));
        for (const TIniLine& line : section.lines) {
            // In Normal form every key is rebuilt as name=value and other lines are written
            // trimmed; in KeepLayout only changed keys are rebuilt.
            const bool asRead = !line.raw.isNull() && (keep || !line.isKey);
            out.append(asRead ? line.raw : line.name + QLatin1Char('=') + line.value);
        }
        if (!keep)
            out.append(QString());
    }
    return out;
}

void TIniDocument::Clear()
{
    m_prologue.clear();
    m_sections.clear();
}

qsizetype TIniDocument::SectionIndex(const QString& name) const
{
    // Names are compared trimmed; with duplicates, the first section of a name is the one used.
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (Same(m_sections.at(i).name, wanted))
            return i;
    return -1;
}

qsizetype TIniDocument::KeyIndex(const TIniSection& section, const QString& key) const
{
    const QString wanted = key.trimmed();
    for (qsizetype i = 0; i < section.lines.size(); ++i)
        if (section.lines.at(i).isKey && Same(section.lines.at(i).name, wanted))
            return i;
    return -1;
}

const TIniLine* TIniDocument::FindKey(const QString& section, const QString& key) const
{
    const qsizetype s = SectionIndex(section);
    if (s < 0)
        return nullptr;
    const qsizetype k = KeyIndex(m_sections.at(s), key);
    return k < 0 ? nullptr : &m_sections.at(s).lines.at(k);
}

QStringList TIniDocument::KeyNames(const QString& section) const
{
    QStringList names;
    const qsizetype s = SectionIndex(section);
    if (s >= 0)
        for (const TIniLine& line : m_sections.at(s).lines)
            if (line.isKey)
                names.append(line.name);
    return names;
}

QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    for (const TIniSection& section : m_sections)
        if (!names.contains(section.name, caseSensitivity))
            names.append(section.name);
    return names;
}

QStringList TIniDocument::SectionValues(const QString& section) const
{
    QStringList values;
    const qsizetype s = SectionIndex(section);
    if (s >= 0)
        for (const TIniLine& line : m_sections.at(s).lines)
            if (line.isKey)
                values.append(line.name + QLatin1Char('=') + line.value);
    return values;
}

bool TIniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    qsizetype s = SectionIndex(section);
    if (s < 0) {
        // A missing section is added at the end with no raw header.
        m_sections.append({section.trimmed(), QString(), {}});
        s = m_sections.size() - 1;
    }
    QList<TIniLine>& lines = m_sections[s].lines;
    const qsizetype k = KeyIndex(m_sections.at(s), key);
    if (k >= 0) {
        // An unchanged value reports no change, so TRIniFile does not rewrite the file.
        if (lines.at(k).value == value)
            return false;
        lines[k].value = value;
        lines[k].raw = QString();
        return true;
    }
    // After the section's last line of content, so comments and empty lines
    // that lead into the next section stay with it.
    qsizetype at = lines.size();
    // With lines key, key, "" and ";next", the new key goes in at index 2.
    while (at > 0 && !lines.at(at - 1).isKey && IsComment(lines.at(at - 1).raw.trimmed()))
        --at;
    // The new key has a null raw, so it is written as name=value.
    lines.insert(at, TIniLine{key.trimmed(), value, QString(), true});
    return true;
}

bool TIniDocument::EraseSection(const QString& section)
{
    const QString wanted = section.trimmed();
    // Every section of that name is removed, duplicates included.
    return m_sections.removeIf([&](const TIniSection& s) { return Same(s.name, wanted); }) > 0;
}

bool TIniDocument::DeleteKey(const QString& section, const QString& key)
{
    const qsizetype s = SectionIndex(section);
    const qsizetype k = s < 0 ? -1 : KeyIndex(m_sections.at(s), key);
    if (k < 0)
        return false;
    // Only the first key of that name goes.
    m_sections[s].lines.removeAt(k);
    return true;
}

bool TIniDocument::MoveKey(const QString& section, const QString& oldKey, const QString& newKey, bool* existed)
{
    const qsizetype s = SectionIndex(section);
    const qsizetype k = s < 0 ? -1 : KeyIndex(m_sections.at(s), oldKey);
    *existed = k >= 0;
    if (k < 0)
        return false;
    TIniLine& line = m_sections[s].lines[k];
    const QString target = newKey.trimmed();
    if (Same(line.name, target)) {
        // Writing the new name would hit the old key itself, and deleting the
        // old one would then take the value with it: rename in place instead.
        if (line.name == target)
            return false;
        line.name = target;
        line.raw = QString();
        return true;
    }
    const QString value = line.value;
    // An existing key of the new name gets the old key's value; the old key is removed afterwards.
    SetValue(section, newKey, value);
    DeleteKey(section, oldKey);
    return true;
}

// ---- Files ------------------------------------------------------------------

EIniFileException::EIniFileException(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// The file's text; empty for a missing file, nothing when it cannot be read.
std::optional<QString> ReadText(const QString& fileName)
{
    // Paths go through the platform's path resolution.
    QFile file(platform::ResolvePath(fileName));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error counts as unreadable, like a failed open.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return base::FromCp1250(bytes);
}

[[noreturn]] void RaiseUnreadable(const QString& fileName)
{
    throw EIniFileException(QStringLiteral("Nelze přečíst soubor \"%1\"").arg(fileName));
}

void WriteLines(const QString& fileName, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + LineEnd;
    bool encoded = true;
    const QByteArray bytes = base::ToCp1250(text, &encoded);
    QSaveFile file(platform::ResolvePath(fileName));
    // Fails on text that code page 1250 cannot hold, an empty name, a failed open or a short
    // write. QSaveFile replaces the file only when commit succeeds, so a failure leaves the old
    // file as it was.
    const bool written = encoded && !fileName.isEmpty() && file.open(QIODevice::WriteOnly)
                         && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw EIniFileException(QStringLiteral("Nelze zapsat soubor \"%1\"").arg(fileName));
}

QString FirstUnencodableChar(const QString& text)
{
    const qsizetype at = base::FirstUnencodable(text, base::TCodePage::Windows1250);
    if (at < 0)
        return QString();
    const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size();
    // Both halves of a surrogate pair are returned, so the message shows the whole character.
    return text.mid(at, pair ? 2 : 1);
}

// Why a name or value cannot be stored; empty when it can.
QString StorableProblem(const QString& text)
{
    // A line break would split the entry into separate lines when the file is read again.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return QStringLiteral("text obsahuje konec řádku");
    const QString bad = FirstUnencodableChar(text);
    if (!bad.isEmpty())
        return QStringLiteral("znak „%1“ nelze uložit v kódové stránce 1250").arg(bad);
    return QString();
}

QString KeyNameProblem(const QString& key)
{
    const QString name = key.trimmed();
    // Such a name would not read back as the same key: the first '=' splits the line, and a
    // leading ';' makes it a comment.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.startsWith(QLatin1Char(';'))
        || name.startsWith(QLatin1Char('[')))
        return QStringLiteral("neplatný název klíče");
    return StorableProblem(name);
}

// Refuses what the file could not hold, before anything changes.
void CheckStorable(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    // Checked in the order section, key, value; the first problem found is reported.
    QString problem = StorableProblem(section);
    if (problem.isEmpty())
        problem = KeyNameProblem(key);
    if (problem.isEmpty())
        problem = StorableProblem(value);
    if (!problem.isEmpty())
        throw EIniFileException(
            QStringLiteral("Soubor \"%1\", sekce [%2], klíč \"%3\": %4").arg(fileName, section, key, problem));
}

// A fresh record of the fixed settings for each read or write.
base::TFormatSettings FixedSettings()
{
    base::TFormatSettings settings;
    base::SetLongFormatSettings(settings);
    return settings;
}

} // namespace

bool TCustomIniFile::SectionExists(const QString& section) const
{
    // ReadSection lists key names, so a section without keys counts as absent.
    return !ReadSection(section).isEmpty();
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // A missing or non-numeric value gives the default.
    return base::StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any non-zero integer reads as true; non-numeric text gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    // An empty value returns the default without parsing.
    return text.isEmpty() ? defaultValue : double(base::StrToFloatDef(text, defaultValue, FixedSettings()));
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // Written with the same fixed settings ReadFloat parses with.
    WriteString(section, key, base::FloatToStr(value, FixedSettings()));
}

QDate TCustomIniFile::ReadDate(const QString& section, const QString& key, const QDate& defaultValue) const
{
    return IniReadDate(*this, section, key, defaultValue);
}

QTime TCustomIniFile::ReadTime(const QString& section, const QString& key, const QTime& defaultValue) const
{
    return IniReadTime(*this, section, key, defaultValue);
}

QDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& key,
                                       const QDateTime& defaultValue) const
{
    return IniReadDateTime(*this, section, key, defaultValue);
}

void TCustomIniFile::WriteDate(const QString& section, const QString& key, const QDate& value)
{
    IniWriteDate(*this, section, key, value);
}

void TCustomIniFile::WriteTime(const QString& section, const QString& key, const QTime& value)
{
    IniWriteTime(*this, section, key, value);
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    IniWriteDateTime(*this, section, key, value);
}

// ---- Fixed date and time forms ------------------------------------------------------

QDate IniReadDate(const TCustomIniFile& ini, const QString& section, const QString& key, const QDate& defaultValue)
{
    QDate value;
    return base::TryStrToDate(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value : defaultValue;
}

QTime IniReadTime(const TCustomIniFile& ini, const QString& section, const QString& key, const QTime& defaultValue)
{
    QTime value;
    return base::TryStrToTime(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value : defaultValue;
}

QDateTime IniReadDateTime(const TCustomIniFile& ini, const QString& section, const QString& key,
                          const QDateTime& defaultValue)
{
    QDateTime value;
    return base::TryStrToDateTime(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value
                                                                                                   : defaultValue;
}

void IniWriteDate(TCustomIniFile& ini, const QString& section, const QString& key, const QDate& value)
{
    // An invalid date is written as an empty value.
    ini.WriteString(section, key, value.isValid() ? base::DateToStr(value, FixedSettings()) : QString());
}

void IniWriteTime(TCustomIniFile& ini, const QString& section, const QString& key, const QTime& value)
{
    ini.WriteString(section, key, value.isValid() ? base::TimeToStr(value, FixedSettings()) : QString());
}

void IniWriteDateTime(TCustomIniFile& ini, const QString& section, const QString& key, const QDateTime& value)
{
    ini.WriteString(section, key, value.isValid() ? base::DateTimeToStr(value, FixedSettings()) : QString());
}

bool IniRenameKey(TCustomIniFile& ini, const QString& section, const QString& oldKey, const QString& newKey)
{
    // Goes through the virtual MoveKey, and returns whether the old key existed.
    return ini.MoveKey(section, oldKey, newKey);
}

// ---- Quoted values ------------------------------------------------------------------

namespace {

QString Quoted(const QString& text)
{
    QString inner = text;
    // Inner apostrophes are doubled: O'Neil becomes 'O''Neil'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The class library's rule for one enclosure in apostrophes.
QString Dequoted(const QString& text)
{
    // Text that does not start with an apostrophe is returned as it is.
    if (!text.startsWith(QLatin1Char('\'')))
        return text;
    QString inner;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\'')) {
            inner += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
            inner += QLatin1Char('\'');
            ++i;
            continue;
        }
        // The first single apostrophe closes the text, and what follows is dropped: "'ab'cd" gives
        // "ab".
        return inner;
    }
    // An unclosed "'ab" is returned with its apostrophe.
    return text; // never closed
}

} // namespace

QString IniReadQuoted(const TCustomIniFile& ini, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    // A plain default is quoted so that Dequoted gives it back unchanged: "x" becomes "'x'" and
    // then "x". An empty default, or one already starting with an apostrophe, is passed as it is.
    const bool enclose = !defaultValue.isEmpty() && !defaultValue.startsWith(QLatin1Char('\''));
    return Dequoted(ini.ReadString(section, key, enclose ? Quoted(defaultValue) : defaultValue));
}

void IniWriteQuoted(TCustomIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteString(section, key, Quoted(value));
}

// ---- TRIniFile ----------------------------------------------------------------------

TRIniFile::TRIniFile(const QString& fileName) : TCustomIniFile(fileName) {}

TRIniFile::~TRIniFile() = default;

TIniDocument TRIniFile::Load() const
{
    TIniDocument document(TIniDocument::TForm::KeepLayout);
    // An unreadable file gives an empty document here, so reads return defaults, while a change
    // throws.
    if (const std::optional<QString> text = ReadText(FileName()))
        document.Parse(*text);
    return document;
}

// A file that exists but cannot be read is never overwritten.
template <class TChange> void TRIniFile::Change(TChange change)
{
    // The file is read afresh for each change, so the edit applies to its present content.
    const std::optional<QString> text = ReadText(FileName());
    if (!text)
        RaiseUnreadable(FileName());
    TIniDocument document(TIniDocument::TForm::KeepLayout);
    document.Parse(*text);
    // Written only when the change reports a difference.
    if (change(document))
        WriteLines(FileName(), document.Lines());
}

QString TRIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // Each read parses the whole file again.
    const TIniDocument document = Load();
    const TIniLine* line = document.FindKey(section, key);
    return line ? line->value : defaultValue;
}

void TRIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Checked before the file is read, so a refused value leaves the file untouched.
    CheckStorable(FileName(), section, key, value);
    Change([&](TIniDocument& d) { return d.SetValue(section, key, value); });
}

QStringList TRIniFile::ReadSection(const QString& section) const
{
    return Load().KeyNames(section);
}

QStringList TRIniFile::ReadSections() const
{
    return Load().SectionNames();
}

QStringList TRIniFile::ReadSectionValues(const QString& section) const
{
    return Load().SectionValues(section);
}

void TRIniFile::EraseSection(const QString& section)
{
    Change([&](TIniDocument& d) { return d.EraseSection(section); });
}

void TRIniFile::DeleteKey(const QString& section, const QString& key)
{
    Change([&](TIniDocument& d) { return d.DeleteKey(section, key); });
}

bool TRIniFile::ValueExists(const QString& section, const QString& key) const
{
    return Load().FindKey(section, key) != nullptr;
}

bool TRIniFile::MoveKey(const QString& section, const QString& oldKey, const QString& newKey)
{
    // Only the section and the new key name are checked; the moved value is already in the file.
    CheckStorable(FileName(), section, newKey, QString());
    bool existed = false;
    Change([&](TIniDocument& d) { return d.MoveKey(section, oldKey, newKey, &existed); });
    return existed;
}

void TRIniFile::FlushAndFree(std::unique_ptr<TRIniFile>& ini)
{
    // Flushes the file if there is one, then destroys it and leaves the pointer null.
    if (ini)
        ini->Flush();
    ini.reset();
}

void TRIniFile::RewriteFile()
{
    // Reading into Normal form and writing back drops comments, blank lines and lines before the
    // first section, writes keys as name=value and adds an empty line after each section.
    TRMemIniFile(FileName()).UpdateFile();
}

bool TRIniFile::RenameKey(const QString& section, const QString& oldKey, const QString& newKey)
{
    return IniRenameKey(*this, section, oldKey, newKey);
}

// ---- TRMemIniFile -------------------------------------------------------------------

TRMemIniFile::TRMemIniFile(const QString& fileName)
    : TCustomIniFile(fileName), m_document(std::make_unique<TIniDocument>(TIniDocument::TForm::Normal))
{
    // Throws EIniFileException for an unreadable file; a missing one starts empty.
    Reload();
}

TRMemIniFile::~TRMemIniFile() = default;

void TRMemIniFile::Reload()
{
    const std::optional<QString> text = ReadText(FileName());
    if (!text)
        RaiseUnreadable(FileName());
    m_document->Parse(*text);
}

QString TRMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TIniLine* line = m_document->FindKey(section, key);
    return line ? line->value : defaultValue;
}

void TRMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    CheckStorable(FileName(), section, key, value);
    // The change stays in memory until UpdateFile.
    m_document->SetValue(section, key, value);
}

QStringList TRMemIniFile::ReadSection(const QString& section) const
{
    return m_document->KeyNames(section);
}

QStringList TRMemIniFile::ReadSections() const
{
    return m_document->SectionNames();
}

QStringList TRMemIniFile::ReadSectionValues(const QString& section) const
{
    return m_document->SectionValues(section);
}

void TRMemIniFile::EraseSection(const QString& section)
{
    m_document->EraseSection(section);
}

void TRMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    m_document->DeleteKey(section, key);
}

bool TRMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    return m_document->FindKey(section, key) != nullptr;
}

bool TRMemIniFile::MoveKey(const QString& section, const QString& oldKey, const QString& newKey)
{
    CheckStorable(FileName(), section, newKey, QString());
    bool existed = false;
    // Nothing is written here, unlike TRIniFile.
    m_document->MoveKey(section, oldKey, newKey, &existed);
    return existed;
}

void TRMemIniFile::UpdateFile()
{
    // The file is written in Normal form.
    WriteLines(FileName(), GetStrings());
}

QString TRMemIniFile::ReadStringS(const QString& section, const QString& key, const QString& defaultValue) const
{
    // Cut to ShortStringLength after dequoting.
    return IniReadQuoted(*this, section, key, defaultValue).left(ShortStringLength);
}

void TRMemIniFile::WriteStringS(const QString& section, const QString& key, const QString& value)
{
    // Cut before quoting, so doubled apostrophes do not count toward ShortStringLength.
    IniWriteQuoted(*this, section, key, value.left(ShortStringLength));
}

bool TRMemIniFile::CaseSensitive() const
{
    return m_document->caseSensitivity == Qt::CaseSensitive;
}

void TRMemIniFile::SetCaseSensitive(bool on)
{
    // Applies to the later lookups of the held content.
    m_document->caseSensitivity = on ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QStringList TRMemIniFile::GetStrings() const
{
    return m_document->Lines();
}

void TRMemIniFile::Clear()
{
    m_document->Clear();
}

void TRMemIniFile::Rename(const QString& fileName, bool reload)
{
    SetFileName(fileName);
    // Without a reload the held content stays, and UpdateFile writes it under the new name; a
    // reload can throw for an unreadable file.
    if (reload)
        Reload();
}

} // namespace ui
