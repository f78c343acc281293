/*
 * Holds one INI file as a prologue of lines before the first section plus a list of sections with
 * their lines, parsed line by line and turned back into lines by Lines and Text. Parse clears the
 * document and feeds each split line to ParseLine, whose choices depend on m_form: KeepLayout
 * stores every line with its raw text so untouched lines come back verbatim, while Normal drops
 * the prologue, comments and blank lines and rebuilds keys as name=value. Lookups and edits go
 * through SectionIndex and KeyIndex, which compare by Same and so follow caseSensitivity; an edit
 * nulls a line's raw so Lines rebuilds it.
 */
#include "platform/RIniDocument.h"

#include <QFileDevice>

namespace platform {

namespace {

// Every line Text writes ends with CR LF, whatever ending it was read with.
const QString LineEnd = QStringLiteral("\r\n");

// Blank lines count as comments too, so ParseLine and SetValue treat empty and ';' lines alike.
bool IsComment(const QString& trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

// A CR directly followed by LF is one ending; a trailing ending adds no empty line, so "a\r\nb\n"
// gives "a" and "b", while empty lines in the middle stay as empty strings.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // Skips the LF of a CR LF pair so it does not end a second, empty line.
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
    // Parsing into a filled document would append to its sections, so it starts empty.
    Clear();
    for (const QString& line : SplitLines(text))
        ParseLine(line);
}

void TIniDocument::ParseLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    // A bracketed line always opens a new section, even for a repeated name, so one document can
    // hold two sections of one name; "[ a ]" gives the name "a".
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        m_sections.append({trimmed.mid(1, trimmed.size() - 2).trimmed(), line, {}});
        return;
    }
    const bool keep = m_form == TForm::KeepLayout;
    // Before any section only KeepLayout keeps the line, in the prologue.
    if (m_sections.isEmpty()) {
        if (keep)
            m_prologue.append(line);
        return;
    }
    if (IsComment(trimmed) && !keep)
        return;
    TIniLine entry;
    // Normal stores the trimmed line, so a kept non-key line such as text without '=' is written
    // back trimmed.
    entry.raw = keep ? line : trimmed;
    // Only the first '=' splits: "a=b=c" gives name "a" and value "b=c"; "=x" gives a key with an
    // empty name, and a ';' line with '=' stays a comment.
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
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
        // A section made by SetValue has a null raw, so its header is rebuilt from the name even
        // in KeepLayout.
        out.append(keep && !section.raw.isNull() ? section.raw : QLatin1Char('[') + section.name + QLatin1Char(']'));
        for (const TIniLine& line : section.lines) {
            // Keys in Normal form and changed lines (raw null) are rebuilt as name=value without
            // their original blanks; every other line goes out as stored.
            const bool asRead = !line.raw.isNull() && (keep || !line.isKey);
            out.append(asRead ? line.raw : line.name + QLatin1Char('=') + line.value);
        }
        // Only Normal adds an empty line after each section; KeepLayout already holds the empty
        // lines it read.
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
    const QString wanted = name.trimmed();
    // The first matching section wins; later sections of the same name are reached only by
    // EraseSection.
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (Same(m_sections.at(i).name, wanted))
            return i;
    return -1;
}

qsizetype TIniDocument::KeyIndex(const TIniSection& section, const QString& key) const
{
    const QString wanted = key.trimmed();
    // Only key lines match, and the first of duplicate keys wins.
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
    // The pointer points into m_sections and holds only until the next edit, Parse or Clear.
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
        m_sections.append({section.trimmed(), QString(), {}});
        s = m_sections.size() - 1;
    }
    QList<TIniLine>& lines = m_sections[s].lines;
    const qsizetype k = KeyIndex(m_sections.at(s), key);
    if (k >= 0) {
        // The same value reports no change and keeps raw, so the line is still written back as
        // read.
        if (lines.at(k).value == value)
            return false;
        lines[k].value = value;
        lines[k].raw = QString();
        return true;
    }
    // After the section's last line of content, so comments and empty lines
    // that lead into the next section stay with it.
    qsizetype at = lines.size();
    // Walks back over trailing comment and blank lines: with lines "a=1", ";note", "" it stops at
    // 1, so the new key follows "a=1".
    while (at > 0 && !lines.at(at - 1).isKey && IsComment(lines.at(at - 1).raw.trimmed()))
        --at;
    lines.insert(at, TIniLine{key.trimmed(), value, QString(), true});
    return true;
}

bool TIniDocument::EraseSection(const QString& section)
{
    const QString wanted = section.trimmed();
    // Removes every section of the name, not only the first one the lookups reach.
    return m_sections.removeIf([&](const TIniSection& s) { return Same(s.name, wanted); }) > 0;
}

bool TIniDocument::DeleteKey(const QString& section, const QString& key)
{
    const qsizetype s = SectionIndex(section);
    const qsizetype k = s < 0 ? -1 : KeyIndex(m_sections.at(s), key);
    if (k < 0)
        return false;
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
    // The value is copied first because SetValue may insert into the same list and leave line
    // dangling; an existing newKey is overwritten, and the new key is placed where SetValue puts
    // it, not at the old key's position.
    const QString value = line.value;
    SetValue(section, newKey, value);
    DeleteKey(section, oldKey);
    return true;
}

QString TIniDocument::Text() const
{
    QString text;
    for (const QString& line : Lines())
        text += line + LineEnd;
    return text;
}

bool TIniDocument::Read(QIODevice& device, const TIniTextCodec& codec)
{
    // Cleared before reading, so a failed read leaves the document empty rather than holding the
    // previous file.
    Clear();
    const QByteArray bytes = device.readAll();
    // Only a file device reports a read error here; for other devices whatever readAll returned is
    // parsed.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError)
        return false;
    Parse(codec.Decode(bytes));
    return true;
}

bool TIniDocument::Encode(const TIniTextCodec& codec, QByteArray& bytes) const
{
    bool ok = true;
    // ok starts true, so a codec that never sets it counts as success.
    bytes = codec.Encode(Text(), &ok);
    return ok;
}

bool TIniDocument::Write(QIODevice& device, const TIniTextCodec& codec) const
{
    QByteArray bytes;
    // A failed Encode skips the write, and a short write counts as failure.
    return Encode(codec, bytes) && device.write(bytes) == bytes.size();
}

} // namespace platform
