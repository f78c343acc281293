/*
 * Reads and writes the text of notice files in pieces, so a picture's hexadecimal digits are never
 * held whole as text. TNoticeTextReader splits incoming bytes into lines. An over-long key value
 * becomes a long value: its decoded bytes, plus the size and CRC of its bytes as the document
 * writes them. The document line keeps only a reference. NoticeTextSizeCrc builds the
 * "FileSize"/"FileCRC" guard from the document's lines and joins each long value's stored CRC in
 * with crc32_combine64. NoticeFileContent states the total size up front and then streams the
 * lines, producing the digits piece by piece. OpenGuardedLanguageFile empties the language file's
 * content when its guard does not match.
 */
#include "notice/QlNoticeFile.h"

#include "base/RaCodePage.h"
#include "base/RaExcept.h"
#include "base/RaIniFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "platform/RFile.h"
#include "platform/RMetafileIo.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <zlib.h>

namespace notice {

namespace {

// LanguageFilePath cuts the language file's path to this many characters.
constexpr int LanguagePathLength = 71;
// A private-use character; a reference to a long value is its index between two of these.
constexpr char16_t StandInMark = 0xE000;
// Source bytes of a picture turned into digits at a time.
constexpr qint64 HexPiece = qint64(512) << 10;
// What a notice file may hold besides its long values.
constexpr qint64 MaxShortText = qint64(16) << 20;
// The write buffer is passed on once it holds at least this many bytes.
constexpr qint64 WritePiece = qint64(1) << 20;

// zlib's crc32 takes a uInt length, so data is fed in runs of at most 2^30 bytes; the register
// passed in is continued, so calls chain across pieces.
quint32 Crc(quint32 crc, const char* data, qint64 size)
{
    while (size > 0) {
        const auto n = uInt(std::min<qint64>(size, qint64(1) << 30));
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(data), n));
        data += n;
        size -= n;
    }
    return crc;
}

// Each byte becomes two uppercase digits, high half first, e.g. 0xA7 gives "A7"; out must have
// room for 2 * count characters.
void PutHex(const char* bytes, qint64 count, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (qint64 i = 0; i < count; ++i) {
        const auto b = uchar(bytes[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
}

// Per byte of the file: the byte the document writes back for it, whether
// trimming takes it for a blank, and the hexadecimal digit it is (-1: none).
struct TByteTable {
    std::array<char, 256> Written{};
    std::array<bool, 256> Blank{};
    std::array<signed char, 256> Digit{};

    TByteTable()
    {
        for (int b = 0; b < 256; ++b) {
            // Each byte is taken through Windows-1250 and back, so Written is the byte the
            // document writes for it; the guard counts that byte, not the one read.
            const QString c = base::FromCp1250(QByteArray(1, char(b)));
            Written[b] = base::ToCp1250(c).at(0);
            // Blank follows QChar::isSpace of the decoded character, the same test trimming uses,
            // so the reader drops exactly what the document would drop.
            Blank[b] = c.at(0).isSpace();
            // Both letter cases count, e.g. 'c' and 'C' are both 12.
            Digit[b] = char(b >= '0' && b <= '9' ? b - '0'
                            : b >= 'A' && b <= 'F' ? b - 'A' + 10
                            : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                                   : -1);
        }
    }
};

// The table is built once, on first use, as a function-local static.
const TByteTable& Bytes()
{
    static const TByteTable table;
    return table;
}

// The notice file's lines as they come, piece by piece: short lines as
// text, the value of a long key line as a long value.
class TNoticeTextReader
{
public:
    // Keeps references to longs and pictureKey, so both must outlive the reader.
    TNoticeTextReader(TNoticeLongValues& longs, const TNoticePictureKey& pictureKey)
        : m_longs(longs), m_pictureKey(pictureKey)
    {
    }

    // A piece may end inside a line or between CR and LF. m_skipLf carries a CR seen at a piece's
    // end, so an LF that starts the next piece is not read as an empty line. For example, "a\r"
    // then "\nb" gives the line "a", with "b" left open. A line ends at CR, LF or CR LF. The
    // result is false when a line cannot be kept.
    bool Take(const char* data, qint64 size)
    {
        qint64 i = 0;
        while (i < size) {
            if (m_skipLf) {
                m_skipLf = false;
                if (data[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            qint64 end = i;
            while (end < size && data[end] != '\r' && data[end] != '\n')
                ++end;
            if (!Part(data + i, end - i))
                return false;
            // A piece that ends without a line end leaves the line open for the next piece.
            if (end == size)
                break;
            m_skipLf = data[end] == '\r';
            if (!EndLine())
                return false;
            i = end + 1;
        }
        return true;
    }

    // Closes a last line that has no line end. An empty pending text line adds nothing, so a file
    // ending in CR LF gets no extra empty line.
    bool Finish() { return m_state == TState::Line && m_line.isEmpty() ? true : EndLine(); }

    // The document's lines, each long value replaced by its reference.
    QStringList Lines;

private:
    // Line gathers text, Long streams one key's value, and Skip drops the rest of a long line the
    // document ignores.
    enum class TState { Line, Long, Skip };

    bool Part(const char* data, qint64 size)
    {
        switch (m_state) {
        case TState::Line:
            m_line.append(data, size);
            // Once the gathered line passes LongLineBytes, it must become a long value or reading
            // fails.
            return m_line.size() <= LongLineBytes || StartLong();
        case TState::Long: Value(data, size); return true;
        case TState::Skip: return true;
        }
        return true;
    }

    // A line too long for text: only a key line's value may be long.
    bool StartLong()
    {
        const QString text = base::FromCp1250(m_line);
        qsizetype start = 0;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
        // A blank line or a section header this long is refused.
        if (start == text.size() || text.at(start) == QLatin1Char('['))
            return false;
        if (!m_inSection || text.at(start) == QLatin1Char(';')) { // a line the document drops
            m_state = TState::Skip;
            m_line.clear();
            return true;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='), start);
        // A long line with no "=" is refused.
        if (equals < 0)
            return false;
        m_name = text.mid(start, equals - start).trimmed();
        // no other value of a notice comes near this length
        if (!m_pictureKey(m_section, m_name))
            return false;
        // Only the key's first appearance within the first section of that name is decoded; later
        // duplicates are still counted in the guard.
        m_decode = m_firstSection && !m_keys.contains(m_name, Qt::CaseInsensitive) && m_pictureKey(m_section, m_name);
        m_keys.append(m_name);
        m_started = false;
        m_crc = 0;
        m_size = 0;
        m_blankCrc = 0;
        m_blankSize = 0;
        m_half = -1;
        m_decoded.clear();
        m_state = TState::Long;
        // equals indexes the decoded text, and it is also the byte offset, because Windows-1250
        // has one byte per character. The bytes after "=" start the value.
        const QByteArray line = std::move(m_line);
        m_line.clear();
        Value(line.constData() + equals + 1, line.size() - equals - 1);
        return true;
    }

    // The value's bytes: trimmed at both ends, counted in the guard as
    // the document writes them, their digits decoded while they are digits.
    void Value(const char* data, qint64 size)
    {
        const TByteTable& t = Bytes();
        const auto blank = [&](qint64 i) { return t.Blank[uchar(data[i])]; };
        qint64 i = 0;
        while (i < size) {
            if (!m_started) {
                while (i < size && blank(i))
                    ++i;
                if (i == size)
                    return;
                m_started = true;
            }
            const qint64 run = i;
            while (i < size && !blank(i))
                ++i;
            if (i > run) {
                // Blanks are held aside and joined in with crc32_combine64 only when a non-blank
                // follows, so trailing blanks, which trimming drops, never reach the guard. For
                // example, "AB  CD  " counts as "AB  CD", 6 bytes.
                if (m_blankSize > 0) {
                    m_crc = quint32(crc32_combine64(m_crc, m_blankCrc, m_blankSize));
                    m_size += m_blankSize;
                    m_blankCrc = 0;
                    m_blankSize = 0;
                }
                Commit(data + run, i - run);
            }
            const qint64 blanks = i;
            while (i < size && blank(i))
                ++i;
            if (i > blanks) {
                QByteArray written(data + blanks, i - blanks);
                for (char& c : written)
                    c = t.Written[uchar(c)];
                m_blankCrc = Crc(m_blankCrc, written.constData(), written.size());
                m_blankSize += written.size();
                m_decode = false; // a blank ends the digits
            }
        }
    }

    // Adds the written bytes to the guard, then decodes digits in pairs. m_half keeps a high digit
    // across calls, so a pair split between pieces still makes one byte: "4" then "1" give 0x41. A
    // non-digit stops decoding, and the bytes already decoded are kept.
    void Commit(const char* data, qint64 size)
    {
        const TByteTable& t = Bytes();
        m_scratch.resize(size);
        for (qint64 i = 0; i < size; ++i)
            m_scratch[i] = t.Written[uchar(data[i])];
        m_crc = Crc(m_crc, m_scratch.constData(), size);
        m_size += size;
        for (qint64 i = 0; i < size && m_decode; ++i) {
            const int digit = t.Digit[uchar(data[i])];
            if (digit < 0) {
                m_decode = false;
            } else if (m_half < 0) {
                m_half = digit;
            } else if (m_decoded.size() >= platform::MaxMetafileBytes) {
                m_decoded.clear(); // no picture is kept that large
                m_decode = false;
            } else {
                m_decoded.append(char(m_half * 16 + digit));
                m_half = -1;
            }
        }
    }

    // Text lines count towards MaxShortText, so a file of many short lines is refused; long values
    // do not count. A long value goes into m_longs and its line becomes name=reference. False only
    // when there is too much short text.
    bool EndLine()
    {
        switch (m_state) {
        case TState::Line: {
            m_shortBytes += m_line.size();
            if (m_shortBytes > MaxShortText)
                return false;
            const QString text = base::FromCp1250(m_line);
            NoteLine(text.trimmed());
            Lines.append(text);
            break;
        }
        case TState::Long: {
            TNoticeLongValues::TValue value;
            value.Size = m_size;
            value.Crc = m_crc;
            value.Bytes = std::move(m_decoded);
            m_decoded.clear();
            Lines.append(m_name + QLatin1Char('=') + m_longs.Add(std::move(value)));
            break;
        }
        case TState::Skip: break;
        }
        m_state = TState::Line;
        m_line.clear();
        return true;
    }

    // Which section a key line belongs to, as the document will see it.
    void NoteLine(const QString& trimmed)
    {
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            m_section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            m_firstSection = !m_sections.contains(m_section, Qt::CaseInsensitive);
            m_sections.append(m_section);
            m_keys.clear();
            m_inSection = true;
            return;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (m_inSection && equals >= 0 && !trimmed.startsWith(QLatin1Char(';')))
            m_keys.append(trimmed.left(equals).trimmed());
    }

    TNoticeLongValues& m_longs;
    const TNoticePictureKey& m_pictureKey;
    TState m_state = TState::Line;
    QByteArray m_line;
    bool m_skipLf = false;
    // Bytes of all text lines so far, checked against MaxShortText.
    qint64 m_shortBytes = 0;
    bool m_inSection = false;
    bool m_firstSection = false;
    QString m_section;
    QStringList m_sections;
    // Keys met so far in the current section, so a repeated key is not decoded again.
    QStringList m_keys;
    // the long value being read
    QString m_name;
    bool m_started = false;
    quint32 m_crc = 0;
    qint64 m_size = 0;
    // A run of written blanks is held back until a non-blank shows it is inside the value.
    quint32 m_blankCrc = 0; // blanks that count only when more follows
    qint64 m_blankSize = 0;
    bool m_decode = false;
    // A high digit still waiting for its partner, or -1.
    int m_half = -1;
    QByteArray m_decoded;
    QByteArray m_scratch;
};

// Removes only the first line starting with prefix (case-sensitive), so the guard's own line
// leaves the count once.
void RemoveFirstStartingWith(QStringList& lines, const QString& prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(prefix)) {
            lines.removeAt(i);
            return;
        }
    }
}

// The long value a listed line stands for; none for any other line.
const TNoticeLongValues::TValue* LongValueOf(const QString& line, const TNoticeLongValues* longs,
                                             qsizetype& equals)
{
    // equals is set for every line, and callers use it to cut off the name part of a long line.
    equals = line.indexOf(QLatin1Char('='));
    return longs && equals >= 0 ? longs->Find(line.mid(equals + 1)) : nullptr;
}

} // namespace

// The reference holds the new value's index, e.g. the third value added is the mark, "2" and the
// mark.
QString TNoticeLongValues::Add(TValue value)
{
    m_values.push_back(std::move(value));
    return QChar(StandInMark) + QString::number(m_values.size() - 1) + QChar(StandInMark);
}

// Text shorter than three characters, text not bracketed by the marks, or an index outside the
// list gives null.
const TNoticeLongValues::TValue* TNoticeLongValues::Find(const QString& documentValue) const
{
    if (documentValue.size() < 3 || documentValue.front() != QChar(StandInMark)
        || documentValue.back() != QChar(StandInMark))
        return nullptr;
    bool ok = false;
    const qint64 index = documentValue.mid(1, documentValue.size() - 2).toLongLong(&ok);
    return ok && index >= 0 && index < qint64(m_values.size()) ? &m_values[size_t(index)] : nullptr;
}

// Works out the size and CRC of the picture's digits without keeping them all, using one buffer of
// 2 * HexPiece. For example, a 1 MiB picture takes two passes of 512 KiB and Size is 2 MiB. An
// empty picture leaves Crc as the value started with.
TNoticeLongValues::TValue TNoticeLongValues::PictureValue(const QByteArray& bytes)
{
    TValue value;
    value.Bytes = bytes;
    value.Size = 2 * qint64(bytes.size());
    QByteArray digits(2 * HexPiece, Qt::Uninitialized);
    for (qint64 at = 0; at < bytes.size(); at += HexPiece) {
        const qint64 count = std::min<qint64>(HexPiece, bytes.size() - at);
        PutHex(bytes.constData() + at, count, digits.data());
        value.Crc = Crc(value.Crc, digits.constData(), 2 * count);
    }
    return value;
}

// Each line counts as its Windows-1250 bytes plus CR LF; e.g. "A=1" adds 5. For a long line the
// name part is hashed, then the value's CRC is combined in, then CR LF. Both texts stay empty when
// ini is null or nothing is counted. The CRC text is "$" followed by uppercase hex.
void NoticeTextSizeCrc(const base::TRMemIniFile* ini, QString& sizeText, QString& crcText,
                       const TNoticeLongValues* longs)
{
    sizeText.clear();
    crcText.clear();
    if (!ini)
        return;
    QStringList lines = ini->GetStrings();
    RemoveFirstStartingWith(lines, QStringLiteral("FileSize"));
    RemoveFirstStartingWith(lines, QStringLiteral("FileCRC"));
    // zlib's CRC is the complement of the guard's register, which is
    // neither started nor ended inverted
    quint32 crc = 0;
    qint64 size = 0;
    for (const QString& line : lines) {
        qsizetype equals = -1;
        const TNoticeLongValues::TValue* value = LongValueOf(line, longs, equals);
        const QByteArray bytes = base::ToCp1250(value ? line.left(equals + 1) : line) + "\r\n";
        if (value) {
            crc = Crc(crc, bytes.constData(), bytes.size() - 2);
            crc = quint32(crc32_combine64(crc, value->Crc, value->Size));
            crc = Crc(crc, "\r\n", 2);
            size += value->Size;
        } else {
            crc = Crc(crc, bytes.constData(), bytes.size());
        }
        size += bytes.size();
    }
    if (size == 0)
        return;
    sizeText = QString::number(size);
    crcText = QLatin1Char('$') + QString::number(~crc, 16).toUpper();
}

// Lines reach the document only when the whole read succeeded; otherwise it is set empty. A line
// Finish refuses is reported as Failed with ErrInvalidData.
platform::TReadResult ReadNoticeText(const QString& fileName, base::TRMemIniFile& ini, TNoticeLongValues& longs,
                                     const TNoticePictureKey& pictureKey, int* code)
{
    TNoticeTextReader reader(longs, pictureKey);
    const platform::TReadResult result = platform::ReadFileInPieces(
        fileName, [&](const char* data, qint64 size) { return reader.Take(data, size); }, code);
    if (result == platform::TReadResult::Read && !reader.Finish()) {
        if (code)
            *code = platform::ErrInvalidData;
        return platform::TReadResult::Failed;
    }
    ini.SetStrings(result == platform::TReadResult::Read ? reader.Lines : QStringList());
    return result;
}

// Size is summed before writing, from the same lines and value sizes that Write puts out. Write
// copies lines but refers to longs, so longs must live until Write has run.
platform::TFileContent NoticeFileContent(const base::TRMemIniFile& ini, const TNoticeLongValues& longs)
{
    const QStringList lines = ini.GetStrings();
    platform::TFileContent content;
    for (const QString& line : lines) {
        qsizetype equals = -1;
        const TNoticeLongValues::TValue* value = LongValueOf(line, &longs, equals);
        content.Size += base::ToCp1250(value ? line.left(equals + 1) : line).size() + 2 + (value ? value->Size : 0);
    }
    content.Write = [lines, &longs](const std::function<bool(const char*, qint64)>& put) {
        QByteArray buffer;
        buffer.reserve(WritePiece + 2 * HexPiece + 2);
        // Passes the buffer on once it holds at least over bytes; flush(0) always sends what is
        // left.
        const auto flush = [&](qint64 over) {
            if (buffer.size() < over)
                return true;
            const bool done = put(buffer.constData(), buffer.size());
            buffer.clear();
            return done;
        };
        for (const QString& line : lines) {
            qsizetype equals = -1;
            const TNoticeLongValues::TValue* value = LongValueOf(line, &longs, equals);
            buffer += base::ToCp1250(value ? line.left(equals + 1) : line);
            if (value) {
                const QByteArray& bytes = value->Bytes;
                for (qint64 at = 0; at < bytes.size(); at += HexPiece) {
                    const qint64 count = std::min<qint64>(HexPiece, bytes.size() - at);
                    const qsizetype end = buffer.size();
                    buffer.resize(end + 2 * count);
                    PutHex(bytes.constData() + at, count, buffer.data() + end);
                    if (!flush(WritePiece))
                        return false;
                }
            }
            buffer += "\r\n";
            if (!flush(WritePiece))
                return false;
        }
        return flush(0);
    };
    return content;
}

// Cut to LanguagePathLength characters.
QString LanguageFilePath()
{
    return (base::CfgProgramDir + QStringLiteral("MVQuelo.lng")).left(LanguagePathLength);
}

// Returns null when the file cannot be read. Only an in-use exception is rethrown, so
// RunUnlessInUse can report it; any other leaves ini null. When the guard in "Main" does not
// match, the content is emptied but the file is still returned. Case sensitivity is set before the
// guard is read.
std::unique_ptr<base::TRMemIniFile> OpenGuardedLanguageFile()
{
    std::unique_ptr<base::TRMemIniFile> ini;
    // in use just now: told once, and the notice is printed in Czech alone
    const auto read = [&] {
        try {
            ini = std::make_unique<base::TRMemIniFile>(LanguageFilePath());
        } catch (const base::EIniFileException&) {
            if (base::IsFileInUse(std::current_exception()))
                throw;
        }
    };
    if (!base::RunUnlessInUse(read, QStringLiteral("Oznámení se zatím tiskne jen česky."), true) || !ini)
        return nullptr;
    ini->SetCaseSensitive(true);
    QString size, crc;
    NoticeTextSizeCrc(ini.get(), size, crc);
    const QString main = QStringLiteral("Main");
    if (ini->ReadString(main, QStringLiteral("FileSize"), QString()) != size
        || ini->ReadString(main, QStringLiteral("FileCRC"), QString()) != crc)
        ini->Clear();
    return ini;
}

} // namespace notice
