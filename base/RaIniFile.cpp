/*
 * Reads and writes INI files stored in Windows-1250, using one shared document parser in two ways.
 * TRIniFile keeps nothing in memory: each read loads the file afresh, and each change is a locked
 * read-modify-save, with Batch grouping several changes into one such pass. TRMemIniFile parses
 * the file once and changes only its in-memory document until UpdateFile writes it; with a hold it
 * keeps the update open from construction to that save. TCustomIniFile builds typed values on
 * ReadString and WriteString, with numbers and dates in fixed forms, and WriteString and MoveKey
 * check first that the file can hold what they store.
 */
#include "base/RaIniFile.h"

#include "base/RaCodePage.h"
#include "base/RaFormat.h"

#include "platform/RSharedFile.h"

#include <functional>

namespace base {

using platform::TIniDocument;
using platform::TIniLine;

// ---- Files ------------------------------------------------------------------

EIniFileException::EIniFileException(const QString& message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}

namespace {

// One codec, built once and shared by every read and write, decodes and encodes the file's bytes
// as Windows-1250.
const platform::TIniTextCodec& Cp1250Codec()
{
    static const platform::TIniTextCodec codec{[](const QByteArray& bytes) { return FromCp1250(bytes); },
                                               [](const QString& text, bool* ok) { return ToCp1250(text, ok); }};
    return codec;
}

[[noreturn]] void RaiseUnreadable(const QString& fileName, int code)
{
    throw EIniFileException(
        QStringLiteral("Nelze přečíst soubor \"%1\" (%2)").arg(fileName, platform::FileErrorReason(code)), code);
}

[[noreturn]] void RaiseUnwritable(const QString& fileName, const QString& reason)
{
    throw EIniFileException(QStringLiteral("Nelze zapsat soubor \"%1\" (%2)").arg(fileName, reason));
}

// The file's content; a missing file is empty, one that exists is read or
// raises, never taken for empty.
void ReadDocument(const QString& fileName, TIniDocument& document)
{
    QByteArray bytes;
    int code = 0;
    switch (platform::ReadWholeFile(fileName, bytes, &code)) {
    // RaiseUnreadable never returns, so this case cannot fall into the Missing one.
    case platform::TReadResult::Failed: RaiseUnreadable(fileName, code);
    case platform::TReadResult::Missing: document.Clear(); return;
    case platform::TReadResult::Read: document.Parse(Cp1250Codec().Decode(bytes)); return;
    }
}

QByteArray EncodedDocument(const QString& fileName, const TIniDocument& document)
{
    QByteArray bytes;
    // Encoding fails when some text has no Windows-1250 form; this is reported as an invalid
    // parameter before any save is tried.
    if (!document.Encode(Cp1250Codec(), bytes))
        RaiseUnwritable(fileName, platform::FileErrorReason(platform::ErrInvalidParameter));
    return bytes;
}

// Reads the file, changes the document and saves it, all under the file's
// exclusive lock, so that writers on other stations take turns and no
// change of theirs is lost. change returns whether anything changed.
void UpdateDocument(const QString& fileName, TIniDocument& document, const std::function<bool(TIniDocument&)>& change)
{
    platform::TFileUpdate update(fileName);
    QByteArray bytes;
    // An empty file name is refused without trying to open anything.
    if (fileName.isEmpty() || !update.Open())
        RaiseUnwritable(fileName, update.ErrorText());
    if (!update.Read(bytes))
        RaiseUnreadable(fileName, update.ErrorCode());
    // The file is parsed again inside the lock, so change works on what is on disk now; when
    // change reports no difference, nothing is saved.
    document.Parse(Cp1250Codec().Decode(bytes));
    if (change(document) && !update.Save(EncodedDocument(fileName, document)))
        RaiseUnwritable(fileName, update.ErrorText());
}

QString FirstUnencodableChar(const QString& text)
{
    const qsizetype at = FirstUnencodable(text, TCodePage::Windows1250);
    if (at < 0)
        return QString();
    // When the bad character starts a surrogate pair, both halves are returned so the message
    // shows the whole character; a high surrogate at the very end is returned alone.
    const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size();
    return text.mid(at, pair ? 2 : 1);
}

// Why a name or value cannot be stored; empty when it can.
QString StorableProblem(const QString& text)
{
    // A line break would split the entry over several lines of the file.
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
    // After trimming, the key must not be empty, contain "=", or start with ";" or "[", because
    // such a line would not read back as the same key.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.startsWith(QLatin1Char(';'))
        || name.startsWith(QLatin1Char('[')))
        return QStringLiteral("neplatný název klíče");
    return StorableProblem(name);
}

// Refuses what the file could not hold, before anything changes.
void CheckStorable(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    // The section is checked first, then the key, then the value; only the first problem found is
    // reported.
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
TFormatSettings FixedSettings()
{
    // A fresh record per call instead of SystemFormatSettings, so the file always holds
    // "dd.mm.yyyy", "hh:nn:ss" and a "." decimal point, whatever the program's settings are.
    TFormatSettings settings;
    SetLongFormatSettings(settings);
    return settings;
}

} // namespace

bool TCustomIniFile::SectionExists(const QString& section) const
{
    // A section counts as existing only when ReadSection lists at least one key name for it.
    return !ReadSection(section).isEmpty();
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // A missing key reads as empty text, which StrToIntDef turns into defaultValue, as it does any
    // text that is not a 32-bit integer; "$1F" and "0x1F" read as 31.
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero integer is true: "2" is true, "0" is false, and "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    // Empty text is caught before parsing; otherwise the fixed "." is the decimal point, so "1.5"
    // reads as 1.5 and "1,5" gives defaultValue.
    return text.isEmpty() ? defaultValue : double(StrToFloatDef(text, defaultValue, FixedSettings()));
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // Written with 15 significant digits and ".": a third is stored as "0.333333333333333".
    WriteString(section, key, FloatToStr(value, FixedSettings()));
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
    // A missing key gives empty text, which fails to parse and so yields defaultValue, as does any
    // text not in the fixed form.
    return TryStrToDate(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value : defaultValue;
}

QTime IniReadTime(const TCustomIniFile& ini, const QString& section, const QString& key, const QTime& defaultValue)
{
    QTime value;
    return TryStrToTime(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value : defaultValue;
}

QDateTime IniReadDateTime(const TCustomIniFile& ini, const QString& section, const QString& key,
                          const QDateTime& defaultValue)
{
    QDateTime value;
    return TryStrToDateTime(ini.ReadString(section, key, QString()), value, FixedSettings()) ? value
                                                                                                   : defaultValue;
}

void IniWriteDate(TCustomIniFile& ini, const QString& section, const QString& key, const QDate& value)
{
    // An invalid date is stored as an empty value, which reads back as the default; the time and
    // date-time writers do the same.
    ini.WriteString(section, key, value.isValid() ? DateToStr(value, FixedSettings()) : QString());
}

void IniWriteTime(TCustomIniFile& ini, const QString& section, const QString& key, const QTime& value)
{
    ini.WriteString(section, key, value.isValid() ? TimeToStr(value, FixedSettings()) : QString());
}

void IniWriteDateTime(TCustomIniFile& ini, const QString& section, const QString& key, const QDateTime& value)
{
    ini.WriteString(section, key, value.isValid() ? DateTimeToStr(value, FixedSettings()) : QString());
}

bool IniRenameKey(TCustomIniFile& ini, const QString& section, const QString& oldKey, const QString& newKey)
{
    return ini.MoveKey(section, oldKey, newKey);
}

// ---- Quoted values ------------------------------------------------------------------

namespace {

QString Quoted(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The class library's rule for one enclosure in apostrophes.
QString Dequoted(const QString& text)
{
    // Text that does not start with an apostrophe comes back as it is. Otherwise a doubled
    // apostrophe becomes one, and the first single apostrophe ends the value, dropping what
    // follows: "'it''s' x" gives "it's". Without a closing apostrophe the text is returned
    // unchanged, quotes included.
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
        return inner;
    }
    return text; // never closed
}

} // namespace

QString IniReadQuoted(const TCustomIniFile& ini, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    // The default is quoted before it is passed in, so that Dequoted gives it back unchanged when
    // the key is missing: "a'b" goes in as "'a''b'" and returns as "a'b". A default that already
    // starts with an apostrophe is dequoted like stored text.
    const bool enclose = !defaultValue.isEmpty() && !defaultValue.startsWith(QLatin1Char('\''));
    return Dequoted(ini.ReadString(section, key, enclose ? Quoted(defaultValue) : defaultValue));
}

void IniWriteQuoted(TCustomIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    // The value is always enclosed, with inner apostrophes doubled, so IniReadQuoted returns the
    // exact text even when it starts with an apostrophe.
    ini.WriteString(section, key, Quoted(value));
}

// ---- TRIniFile ----------------------------------------------------------------------

TRIniFile::TRIniFile(const QString& fileName) : TCustomIniFile(fileName) {}

TRIniFile::~TRIniFile() = default;

// The document read under the lock for one Batch call, and whether any change made to it needs a
// save.
struct TRIniFile::TBatch {
    TIniDocument document{TIniDocument::TForm::KeepLayout};
    bool changed = false;
};

void TRIniFile::Batch(const std::function<void()>& changes)
{
    // A nested Batch joins the outer one, so all of its changes go into the same single save.
    if (m_batch) {
        changes();
        return;
    }
    TBatch batch;
    UpdateDocument(FileName(), batch.document, [&](TIniDocument&) {
        // While changes runs, m_batch points at this local batch so that Load and Change use the
        // locked document instead of the file. It is reset on both exit paths because the batch
        // dies when this call returns.
        m_batch = &batch;
        try {
            changes();
        } catch (...) {
            m_batch = nullptr;
            throw;
        }
        m_batch = nullptr;
        // The file is saved only when some change reported a difference; an exception leaves the
        // file as it was, since Save is never reached.
        return batch.changed;
    });
}

TIniDocument TRIniFile::Load() const
{
    // Inside a Batch, reads see the batch's document together with its unsaved changes.
    if (m_batch)
        return m_batch->document;
    TIniDocument document(TIniDocument::TForm::KeepLayout);
    try {
        // A missing file also gives an empty document, so every read then returns its default.
        ReadDocument(FileName(), document);
    } catch (const EIniFileException&) {
        // the profile functions read an unreadable file as empty
    }
    return document;
}

// A file that exists but cannot be read is never overwritten.
template <class TChange> void TRIniFile::Change(TChange change)
{
    if (m_batch) {
        // The change is called first so that it always runs; with the operands the other way
        // round, it would be skipped once changed was already true.
        m_batch->changed = change(m_batch->document) || m_batch->changed;
        return;
    }
    TIniDocument document(TIniDocument::TForm::KeepLayout);
    // Outside a batch, each change is its own locked read-modify-save of the whole file.
    UpdateDocument(FileName(), document, change);
}

QString TRIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // Every read parses the whole file again, so each read costs a file read and sees the latest
    // changes saved by others.
    const TIniDocument document = Load();
    const TIniLine* line = document.FindKey(section, key);
    return line ? line->value : defaultValue;
}

void TRIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // The check runs before the file is opened, so text the file cannot hold throws and changes
    // nothing.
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
    // Only the new key name can fail here; the empty value always passes.
    CheckStorable(FileName(), section, newKey, QString());
    bool existed = false;
    Change([&](TIniDocument& d) { return d.MoveKey(section, oldKey, newKey, &existed); });
    // existed was set by the document inside Change, which has finished by now; it tells whether
    // oldKey was found.
    return existed;
}

void TRIniFile::FlushAndFree(std::unique_ptr<TRIniFile>& ini)
{
    // A null pointer is only reset; otherwise Flush runs before the object is destroyed.
    if (ini)
        ini->Flush();
    ini.reset();
}

void TRIniFile::RewriteFile()
{
    // A temporary TRMemIniFile with a hold reads the file under its lock and saves it straight
    // back, so the file is rewritten in the Normal form rather than in the KeepLayout form that
    // TRIniFile edits with.
    TRMemIniFile(FileName(), TRMemIniFile::THold::UntilUpdate).UpdateFile();
}

bool TRIniFile::RenameKey(const QString& section, const QString& oldKey, const QString& newKey)
{
    return IniRenameKey(*this, section, oldKey, newKey);
}

// ---- TRMemIniFile -------------------------------------------------------------------

TRMemIniFile::TRMemIniFile(const QString& fileName, THold hold)
    : TCustomIniFile(fileName), m_document(std::make_unique<TIniDocument>(TIniDocument::TForm::Normal))
{
    // Without a hold, the file is read once and no lock is kept; a missing file gives an empty
    // document.
    if (hold == THold::None) {
        Reload();
        return;
    }
    // With a hold, the update stays open in m_update until UpdateFile saves, so other writers wait
    // for this object; an unreadable file raises here instead of reading as empty.
    m_update = std::make_unique<platform::TFileUpdate>(fileName);
    QByteArray bytes;
    if (fileName.isEmpty() || !m_update->Open())
        RaiseUnwritable(fileName, m_update->ErrorText());
    if (!m_update->Read(bytes))
        RaiseUnreadable(fileName, m_update->ErrorCode());
    m_document->Parse(Cp1250Codec().Decode(bytes));
}

TRMemIniFile::TRMemIniFile(const QString& fileName, const QByteArray& bytes)
    : TCustomIniFile(fileName), m_document(std::make_unique<TIniDocument>(TIniDocument::TForm::Normal))
{
    // The caller supplies the bytes; the file name serves only for messages and for a later
    // UpdateFile.
    m_document->Parse(Cp1250Codec().Decode(bytes));
}

TRMemIniFile::~TRMemIniFile() = default;

void TRMemIniFile::Reload()
{
    // When the file exists but cannot be read, ReadDocument raises before parsing, so the document
    // keeps its old content.
    ReadDocument(FileName(), *m_document);
}

QString TRMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TIniLine* line = m_document->FindKey(section, key);
    return line ? line->value : defaultValue;
}

void TRMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    CheckStorable(FileName(), section, key, value);
    // Only the memory copy changes; nothing reaches the disk until UpdateFile.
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
    m_document->MoveKey(section, oldKey, newKey, &existed);
    return existed;
}

void TRMemIniFile::UpdateFile()
{
    // Encoding happens before any save, so text without a Windows-1250 form raises and leaves the
    // file as it was.
    const QByteArray bytes = EncodedDocument(FileName(), *m_document);
    if (m_update) {
        // the read-modify-write ends here: the lock goes with the save
        const std::unique_ptr<platform::TFileUpdate> update = std::move(m_update);
        // Because m_update has been moved out, a later UpdateFile saves through SaveWholeFile,
        // without a lock.
        if (!update->Save(bytes))
            RaiseUnwritable(FileName(), update->ErrorText());
        return;
    }
    // This default reason covers an empty file name, where SaveWholeFile is never called to fill
    // one in.
    QString reason = platform::FileErrorReason(platform::ErrPathNotFound);
    if (FileName().isEmpty() || !platform::SaveWholeFile(FileName(), bytes, &reason))
        RaiseUnwritable(FileName(), reason);
}

QString TRMemIniFile::ReadStringS(const QString& section, const QString& key, const QString& defaultValue) const
{
    // The text is dequoted first and then cut to ShortStringLength characters.
    return IniReadQuoted(*this, section, key, defaultValue).left(ShortStringLength);
}

void TRMemIniFile::WriteStringS(const QString& section, const QString& key, const QString& value)
{
    // The text is cut before quoting, so the limit counts the text itself, not the added or
    // doubled apostrophes.
    IniWriteQuoted(*this, section, key, value.left(ShortStringLength));
}

bool TRMemIniFile::CaseSensitive() const
{
    return m_document->caseSensitivity == Qt::CaseSensitive;
}

void TRMemIniFile::SetCaseSensitive(bool on)
{
    m_document->caseSensitivity = on ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QStringList TRMemIniFile::GetStrings() const
{
    return m_document->Lines();
}

void TRMemIniFile::SetStrings(const QStringList& lines)
{
    // The lines are joined with CR LF and parsed as if read from a file, replacing the whole
    // document.
    m_document->Parse(lines.join(QStringLiteral("\r\n")));
}

void TRMemIniFile::Clear()
{
    m_document->Clear();
}

void TRMemIniFile::Rename(const QString& fileName, bool reload)
{
    // Dropping m_update ends any hold on the old file without saving. When reload is not set, the
    // current content stays in memory and will be saved under the new name.
    m_update.reset();
    SetFileName(fileName);
    if (reload)
        Reload();
}

} // namespace base
