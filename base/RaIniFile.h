// INI files of the system: our own engine on Windows-1250 bytes. Dates and
// times are stored in the fixed forms "dd.mm.yyyy" and "hh:nn:ss" whatever the
// locale, so a file written on one computer reads the same on another.
//
// The text rules are the document's (platform/RIniDocument.h). A value that cannot be stored is refused with
// EIniFileException before anything changes: a line break, a character that
// Windows-1250 cannot hold, a key name that is empty, holds "=" or begins with
// ";" or "[". Files are read and saved as shared files (platform/RSharedFile.h):
// a save is whole or leaves the old file, and tells why it failed.
#pragma once

#include "platform/RIniDocument.h"
#include "platform/RSharedFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <stdexcept>

namespace base {

// A value refused, or a file that could not be read or written.
class EIniFileException : public std::runtime_error
{
public:
    explicit EIniFileException(const QString& message, int code = 0);
    QString Message() const { return m_message; }
    // The result code of a file that could not be read (ErrSharingViolation:
    // in use); 0 for any other failure.
    int Code() const { return m_code; }

private:
    QString m_message;
    int m_code = 0;
};

// What every INI file of the system offers; the shared routines below work
// on any of them.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString& fileName) : m_fileName(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
    // Key names of the section, in file order.
    virtual QStringList ReadSection(const QString& section) const = 0;
    // Section names in file order, each once.
    virtual QStringList ReadSections() const = 0;
    // "name=value" for each key of the section.
    virtual QStringList ReadSectionValues(const QString& section) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& key) = 0;
    virtual bool ValueExists(const QString& section, const QString& key) const = 0;
    // Moves the value of oldKey to newKey in one step: a newKey that differs
    // only in case renames the key in place. False, with nothing changed,
    // when oldKey is missing.
    virtual bool MoveKey(const QString& section, const QString& oldKey, const QString& newKey) = 0;
    virtual void UpdateFile() = 0;

    // The class library's rule: a section exists when it holds a key.
    bool SectionExists(const QString& section) const;

    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Any whole number but 0 is true; written as "1" and "0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    // "." as decimal point.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    void WriteFloat(const QString& section, const QString& key, double value);

    QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue) const;
    QTime ReadTime(const QString& section, const QString& key, const QTime& defaultValue) const;
    QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const;
    void WriteDate(const QString& section, const QString& key, const QDate& value);
    void WriteTime(const QString& section, const QString& key, const QTime& value);
    void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);

protected:
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

private:
    QString m_fileName;
};

// ---- Shared routines ------------------------------------------------------

// Read and written under the fixed long format settings whatever the
// locale. A missing, empty or unreadable value gives the default, silently;
// a year of one or two digits falls into 1935-2034.
QDate IniReadDate(const TCustomIniFile& ini, const QString& section, const QString& key, const QDate& defaultValue);
QTime IniReadTime(const TCustomIniFile& ini, const QString& section, const QString& key, const QTime& defaultValue);
QDateTime IniReadDateTime(const TCustomIniFile& ini, const QString& section, const QString& key,
                          const QDateTime& defaultValue);
// "dd.mm.yyyy", "hh:nn:ss", and the date alone or the date, a blank and the
// time when the time of day is not 00:00:00 (milliseconds not looked at).
// An invalid value is written empty.
void IniWriteDate(TCustomIniFile& ini, const QString& section, const QString& key, const QDate& value);
void IniWriteTime(TCustomIniFile& ini, const QString& section, const QString& key, const QTime& value);
void IniWriteDateTime(TCustomIniFile& ini, const QString& section, const QString& key, const QDateTime& value);
// True when oldKey existed; its value then stands under newKey.
bool IniRenameKey(TCustomIniFile& ini, const QString& section, const QString& oldKey, const QString& newKey);
// Values in apostrophes with inner apostrophes doubled. Reading removes one
// enclosure; a value without a leading apostrophe, or one not closed, comes
// back as stored. A plain default is enclosed before it is used.
QString IniReadQuoted(const TCustomIniFile& ini, const QString& section, const QString& key,
                      const QString& defaultValue);
void IniWriteQuoted(TCustomIniFile& ini, const QString& section, const QString& key, const QString& value);

// ---- The two classes ------------------------------------------------------

// Works on the file itself, as the profile functions do: every read looks at
// the file (a missing or unreadable one reads empty) and every write changes
// it at once, reading and saving it under the file's exclusive lock, keeping comments and the spacing of the lines it does not
// touch. A new key goes after the last line of its section, a new section at
// the end of the file.
class TRIniFile : public TCustomIniFile
{
public:
    explicit TRIniFile(const QString& fileName);
    ~TRIniFile() override;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    bool ValueExists(const QString& section, const QString& key) const override;
    bool MoveKey(const QString& section, const QString& oldKey, const QString& newKey) override;
    // Writes go to the file at once: nothing is held back.
    void UpdateFile() override {}

    void Flush() {}
    static void FlushAndFree(std::unique_ptr<TRIniFile>& ini);
    // Writes the file again in the normal form of the memory file (comments
    // and lines outside sections dropped, an empty line after each section).
    void RewriteFile();
    bool RenameKey(const QString& section, const QString& oldKey, const QString& newKey);

    // Runs changes as one read-modify-write: the file is read once under
    // its exclusive lock, every read and write of this object inside works
    // on that content, and the file is saved once at the end (not at all
    // when changes raises). Other objects on the same file must not be used
    // inside: they would wait for the lock.
    void Batch(const std::function<void()>& changes);

private:
    platform::TIniDocument Load() const;
    template <class TChange> void Change(TChange change);

    struct TBatch;
    TBatch* m_batch = nullptr;
};

// Reads the whole file at creation (a missing file is empty, an unreadable
// one raises) and keeps everything in memory; the file changes only at
// UpdateFile, which writes the normal form: each section line, its lines
// and an empty line.
class TRMemIniFile : public TCustomIniFile
{
public:
    static constexpr int ShortStringLength = 255;

    // UntilUpdate: a read-modify-write of a shared file. The file's exclusive
    // lock is taken before it is read and held until UpdateFile has saved it
    // (or the object goes), so that writers on other stations take turns.
    enum class THold { None, UntilUpdate };

    explicit TRMemIniFile(const QString& fileName, THold hold = THold::None);
    // The content of bytes read from the file already (a file that was
    // judged before it was read); the file is not read again.
    TRMemIniFile(const QString& fileName, const QByteArray& bytes);
    ~TRMemIniFile() override;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    bool ValueExists(const QString& section, const QString& key) const override;
    bool MoveKey(const QString& section, const QString& oldKey, const QString& newKey) override;
    void UpdateFile() override;

    // Quoted short strings: the value is cut to 255 characters before it is
    // written, the result after it is read.
    QString ReadStringS(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteStringS(const QString& section, const QString& key, const QString& value);

    bool CaseSensitive() const;
    void SetCaseSensitive(bool on);
    // The content as UpdateFile writes it, one line per entry.
    QStringList GetStrings() const;
    // The content read from lines as from a file's text, in place of what
    // it held; the file is not touched.
    void SetStrings(const QStringList& lines);
    void Clear();
    // Another file name; with reload the content is read from that file.
    void Rename(const QString& fileName, bool reload);

private:
    void Reload();

    std::unique_ptr<platform::TIniDocument> m_document;
    std::unique_ptr<platform::TFileUpdate> m_update;
};

} // namespace base
