// The INI engine's document: the sections and keys of one INI file, read
// from and written to a QIODevice, shared by the system's INI files (base/)
// and the settings files of the platform layer.
//
// Text rules: lines end with CR LF (CR or LF alone are read too); every line
// is trimmed; "[name]" opens a section; "name=value" is a key, with the blanks
// around the first "=" removed; lines before the first section, empty lines
// and lines beginning with ";" are no keys. Section and key names compare
// without regard to case unless told otherwise.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace platform {

// How the file's bytes become text and back; Encode sets ok to false when
// the text holds a character the file cannot store.
struct TIniTextCodec {
    std::function<QString(const QByteArray&)> Decode;
    std::function<QByteArray(const QString&, bool* ok)> Encode;
};

// One line inside a section: a key, or a line kept as it stands.
struct TIniLine {
    QString name;
    QString value;
    QString raw; // the line as read; null once the key was changed
    bool isKey = false;
};

struct TIniSection {
    QString name;
    QString raw;
    QList<TIniLine> lines;
};

// KeepLayout holds every line so untouched lines are written back as they
// were read; Normal holds sections and keys only and writes them in the
// class library's normal form (an empty line after each section).
class TIniDocument
{
public:
    enum class TForm { KeepLayout, Normal };

    explicit TIniDocument(TForm form) : m_form(form) {}

    void Parse(const QString& text);
    QStringList Lines() const;
    // The lines, each ended by CR LF.
    QString Text() const;
    void Clear();

    // The whole device; false, with the document empty, when it cannot be read.
    bool Read(QIODevice& device, const TIniTextCodec& codec);
    // The bytes of Text(); false when a character cannot be encoded.
    bool Encode(const TIniTextCodec& codec, QByteArray& bytes) const;
    // False when a character cannot be encoded or the device refuses the bytes.
    bool Write(QIODevice& device, const TIniTextCodec& codec) const;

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
    QStringList m_prologue; // lines before the first section
    QList<TIniSection> m_sections;
};

} // namespace platform
