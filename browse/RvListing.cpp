/*
 * Records which lines of a text listing are spreadsheet data rows or merged caption rows while a
 * program writes it, and stores them with the listing's export settings as a binary descriptor
 * block, either appended to the listing or in a file beside it with the .hdx extension.
 * AttachListingCapture swaps the text file's output, close and sometimes flush routines for
 * CaptureOutput and CaptureClose, and keeps the originals in a capture held per file in a static
 * map. MarkListingLine writes marker strings that CaptureOutput counts and then strips from the
 * written text. At close, CaptureClose builds the block with BuildListingDescriptor and writes it.
 * ReadTextFileForExport later finds the block, checks it with ParseListingDescriptor and compares
 * its line count with the shown text.
 */
#include "browse/RvListing.h"

#include "base/RaCodePage.h"
#include "base/RaReplaceFile.h"
#include "base/RaScramble.h"

#include "platform/RPath.h"
#include "platform/RLinkRule.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <map>
#include <memory>

namespace browse {


namespace {

// Stored in every block and must match on reading; a file shorter than this cannot hold a
// descriptor.
constexpr int kExportRecordSize = 848;
// A block's fixed part: a 250-byte head (magic, CRC, size, version, two record sizes, title, sheet
// name, three counts) and a 571-byte tail (two character bytes, lines per record, notes, footer,
// landscape, maximum rows, 16 zero bytes, text size, closing magic); each column adds
// kRvColumnRecordSize bytes and each row entry adds 2.
constexpr int kFixedBlockSize = 821;
// A block's last 32 bytes are its 8-byte text size followed by the 24-byte closing magic, so the
// end of a file alone tells whether a block was appended and where it starts.
constexpr int kTrailerSize = 32;
constexpr int kTitleMax = 150;
constexpr int kSheetMax = 30;
constexpr int kNoteMax = 255;

// The 26-byte start of every block; the CRC follows at offset 26 and the block size at 30.
const QByteArray& OpeningMagic()
{
    static const QByteArray magic = QByteArray("{ExcelReportDataBegin") + QByteArray("\x01\x02\x03\x04\x05", 5);
    return magic;
}

const QByteArray& ClosingMagic()
{
    static const QByteArray magic = QByteArray("\x05\x04\x03\x02\x01", 5) + QByteArray("ExcelReportDataEnd}");
    return magic;
}

// 1.05 as an 80-bit extended number.
const QByteArray& FormatVersion()
{
    static const QByteArray version("\x66\x66\x66\x66\x66\x66\x66\x86\xFF\x3F", 10);
    return version;
}

void AppendInt32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

void AppendInt64(QByteArray& out, qint64 v)
{
    char b[8];
    qToLittleEndian<qint64>(v, b);
    out.append(b, 8);
}

// Writes a fixed field of max+1 bytes: a length byte, the text in code page 1250 cut to max bytes,
// then zero padding; with max 150, "Sales" gives length 5 and 145 zeros, and a 200-character title
// gives length 150 and no padding.
void AppendShortString(QByteArray& out, const QString& text, int max)
{
    const QByteArray bytes = base::ToCp1250(text).left(max);
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
    out.append(QByteArray(max - bytes.size(), '\0'));
}

// A null QChar becomes a zero byte, which ByteChar turns back into a null QChar, so an unset
// character survives a write and a read.
char CharByte(QChar c)
{
    return c.isNull() ? '\0' : base::ToCp1250(QString(c)).at(0);
}

QChar ByteChar(char b)
{
    return b == '\0' ? QChar() : base::FromCp1250(QByteArray(1, b)).at(0);
}

// Reads fields in order from a block whose size was checked before.
class TBlockReader
{
public:
    explicit TBlockReader(QByteArrayView block, qsizetype at) : m_block(block), m_at(at) {}
    qint32 Int32()
    {
        const qint32 v = qFromLittleEndian<qint32>(m_block.data() + m_at);
        m_at += 4;
        return v;
    }
    quint8 Byte() { return quint8(m_block[m_at++]); }
    QString ShortString(int max)
    {
        // The stored length is clamped to max, and the reader always moves past the whole max+1
        // field whatever that length is.
        const int length = qMin<int>(quint8(m_block[m_at]), max);
        const QString text = base::FromCp1250(QByteArray(m_block.data() + m_at + 1, length));
        m_at += max + 1;
        return text;
    }
    QByteArrayView Bytes(qsizetype n)
    {
        const QByteArrayView v = m_block.sliced(m_at, n);
        m_at += n;
        return v;
    }
    void Skip(qsizetype n) { m_at += n; }

private:
    QByteArrayView m_block;
    qsizetype m_at;
};

// ---- The capture of one text file ----

struct TListingCapture {
    // Gathers the line count and the per-line row flags as the text passes through.
    TRvExcelFile record;
    // Bytes already written but not yet ended by CRLF.
    QByteArray pending;
    // True puts the descriptor at the end of the listing; false puts it in the .hdx file.
    bool appendToFile = false;
    // The file's own routines, called after the capture's work and given back by Detach.
    base::TTextRoutine output = nullptr;
    base::TTextRoutine close = nullptr;
    // Set when flush was the output routine, so it is redirected and given back along with it.
    bool flushIsOutput = false;
};

// Keyed by the text file's address, so a captured file must stay at one address; the map owns each
// capture and frees it on erase.
std::map<const base::TTextFile*, std::unique_ptr<TListingCapture>>& Captures()
{
    static std::map<const base::TTextFile*, std::unique_ptr<TListingCapture>> captures;
    return captures;
}

TListingCapture* CaptureOf(const base::TTextFile& file)
{
    auto& all = Captures();
    const auto it = all.find(&file);
    return it == all.end() ? nullptr : it->second.get();
}

// Gives the file its own routines back and forgets the capture.
void Detach(base::TTextFile& file)
{
    if (TListingCapture* c = CaptureOf(file)) {
        // A routine is given back only where one is still set.
        if (file.inOutFunc)
            file.inOutFunc = c->output;
        if (file.closeFunc)
            file.closeFunc = c->close;
        if (c->flushIsOutput && file.flushFunc)
            file.flushFunc = c->output;
        Captures().erase(&file);
    }
    // The flag is cleared even when no capture was found.
    file.device.flags &= quint8(~DevListingCapture);
}

void TakeLine(TListingCapture& c, QByteArrayView line)
{
    // Counting first gives 1-based line numbers; a line is flagged when a marker appears anywhere
    // in it.
    ++c.record.LineCount;
    SetExportLineFlag(c.record.Rows, c.record.LineCount, line.contains(ExportRowMarker()));
    SetMergeLineFlag(c.record.Rows, c.record.LineCount, line.contains(MergedRowMarker()));
}

void TakePendingLines(TListingCapture& c, bool final)
{
    for (;;) {
        // Only CRLF ends a line: pending "a\r\nb" takes "a" and keeps "b" until more text arrives
        // or the final call takes it as the last line, for a count of 2.
        const qsizetype end = c.pending.indexOf("\r\n");
        if (end < 0)
            break;
        TakeLine(c, QByteArrayView(c.pending).first(end));
        c.pending.remove(0, end + 2);
    }
    if (final && !c.pending.isEmpty()) {
        TakeLine(c, c.pending);
        c.pending.clear();
    }
}

int CaptureOutput(base::TTextFile& file)
{
    TListingCapture* c = CaptureOf(file);
    if (!c)
        return 0;
    // Copied first because Detach in the handler frees the capture.
    const base::TTextRoutine own = c->output;
    try {
        // The markers are still present when the text reaches pending, so TakeLine sees them; the
        // buffer is stripped afterwards, so they never reach the text written by the original
        // routine.
        c->pending += file.buffer;
        TakePendingLines(*c, false);
        file.buffer.replace(ExportRowMarker(), QByteArray());
        file.buffer.replace(MergedRowMarker(), QByteArray());
    } catch (...) {
        // After a failure, capturing stops for this file, but the buffer still goes to the
        // original routine.
        Detach(file);
    }
    return own ? own(file) : 0;
}

// Appends the block to the listing; a failed append leaves the listing as
// it was before.
bool AppendDescriptor(const QString& path, const TRvExcelFile& record)
{
    QFile listing(path);
    if (!platform::OpenQFileByRule(listing, QIODevice::ReadWrite))
        return false;
    // The text ends at the current size; the block records this as its text size so a reader can
    // find where the block starts.
    const qint64 size = listing.size();
    const QByteArray block = BuildListingDescriptor(record, size);
    if (listing.seek(size) && listing.write(block) == block.size() && listing.flush())
        return true;
    // Cuts off a partly written block.
    listing.resize(size);
    return false;
}

int CaptureClose(base::TTextFile& file)
{
    TListingCapture* c = CaptureOf(file);
    if (!c)
        return 0;
    const base::TTextRoutine own = c->close;
    bool ok = true;
    try {
        // A final line without CRLF still counts.
        TakePendingLines(*c, true);
    } catch (...) {
        ok = false;
    }
    // The file's own close runs first; a descriptor is written only when capturing and closing
    // both succeeded.
    const int result = own ? own(file) : 0;
    if (ok && result == 0) {
        try {
            c->record.ColumnCount = qint32(c->record.Columns.size());
            c->record.RowEntryCount = qint32(c->record.Rows.size());
            const QString path = platform::ResolvePath(file.Name());
            if (c->appendToFile) {
                AppendDescriptor(path, c->record);
            } else {
                // A separate descriptor records text size 0, which ReadTextFileForExport requires
                // of an .hdx file.
                const QByteArray block = BuildListingDescriptor(c->record, 0);
                base::WriteReplacing(DescriptorFileName(path),
                                     [&](QIODevice& d) { return d.write(block) == block.size(); }, nullptr);
            }
        } catch (...) {
            // the listing stands without its descriptor
        }
    }
    // The capture is freed whatever close returned.
    file.device.flags &= quint8(~DevListingCapture);
    Captures().erase(&file);
    return result;
}

} // namespace

QByteArray ExportRowMarker()
{
    static const QByteArray marker =
        QByteArray("{\x01\x02\x03", 4) + "XLSLine" + QByteArray("\x03\x02\x01}", 4);
    return marker;
}

QByteArray MergedRowMarker()
{
    static const QByteArray marker =
        QByteArray("{\x01\x02\x03", 4) + "XLSMergeColumns" + QByteArray("\x03\x02\x01}", 4);
    return marker;
}

void AttachListingCapture(base::TTextFile& file, const QString& title, const QString& sheetName, qint32 maxRows,
                          bool landscape, const QString& footer, const QString& notes, const TRvColumns& columns,
                          qint32 linesPerRecord, QChar separator, QChar thousandsKind, bool appendToFile)
{
    constexpr quint8 otherUsers = base::DevCapture | base::DevWriteSettings;
    // Nothing is attached when the feature is off, there are no columns, the file is not open,
    // another capture or a settings writer uses it, it is already captured, its name is a port, or
    // there is less than one line per record.
    if (!SpreadsheetExportEnabled || columns.empty() || !file.IsOpen()
        || (file.device.flags & (otherUsers | DevListingCapture)) || base::IsPortFileName(file.Name())
        || linesPerRecord < 1)
        return;
    try {
        auto c = std::make_unique<TListingCapture>();
        TRvExcelFile& r = c->record;
        r.Columns = columns;
        // Each text is cut to the length of its fixed field; AppendShortString cuts again by
        // bytes.
        r.Title = title.left(kTitleMax);
        r.SheetName = (sheetName.isEmpty() ? title : sheetName).left(kSheetMax);
        r.MaxRows = maxRows;
        r.Landscape = landscape ? 1 : 0;
        r.Footer = footer.left(kNoteMax);
        r.Notes = notes.left(kNoteMax);
        r.LinesPerRecord = linesPerRecord;
        r.Separator = separator;
        r.ThousandsKind = thousandsKind;
        c->appendToFile = appendToFile;
        c->output = file.inOutFunc;
        c->close = file.closeFunc;
        // Flush is redirected only when it was the same routine as output.
        c->flushIsOutput = file.flushFunc && file.flushFunc == file.inOutFunc;
        file.inOutFunc = CaptureOutput;
        file.closeFunc = CaptureClose;
        if (c->flushIsOutput)
            file.flushFunc = CaptureOutput;
        Captures()[&file] = std::move(c);
        file.device.flags |= DevListingCapture;
    } catch (...) {
        Detach(file);
    }
}

void AttachListingCaptureFrom(base::TTextFile& file, bool appendToFile, const TRvExcelFile& record)
{
    AttachListingCapture(file, record.Title, record.SheetName, record.MaxRows, record.Landscape != 0, record.Footer,
                         record.Notes, record.Columns, record.LinesPerRecord, record.Separator,
                         record.ThousandsKind, appendToFile);
}

bool IsListingCaptured(const base::TTextFile& file)
{
    // Both the flag and a map entry are required.
    return (file.device.flags & DevListingCapture) && CaptureOf(file);
}

void MarkListingLine(base::TTextFile& file, bool merged)
{
    if (!IsListingCaptured(file))
        return;
    // The markers go before the line's text, so TakeLine finds them on the line that follows;
    // flushing around each one hands it to CaptureOutput as a write of its own, where it is
    // counted and stripped.
    file.Flush();
    if (merged) {
        file.Write(MergedRowMarker());
        file.Flush();
    }
    file.Write(ExportRowMarker());
    file.Flush();
}

void MarkListingLineFromRows(base::TTextFile& file, const TRvRows& rows, qint32 n)
{
    // Replays the flags of line n from an existing row table.
    if (IsExportLine(rows, n))
        MarkListingLine(file, IsMergeLine(rows, n));
}

QByteArray BuildListingDescriptor(const TRvExcelFile& record, qint64 textSize)
{
    const qint32 columns = qint32(record.Columns.size());
    const qint32 rows = qint32(record.Rows.size());
    QByteArray block;
    // Reserves exactly the final size.
    block.reserve(kFixedBlockSize + kRvColumnRecordSize * columns + 2 * rows);
    block += OpeningMagic();
    // The CRC field stays zero while the CRC is computed, which matches the zeroing
    // ParseListingDescriptor does before its check.
    block += QByteArray(4 + 8, '\0'); // CRC and size come last
    block += FormatVersion();
    AppendInt32(block, kRvColumnRecordSize);
    AppendInt32(block, kExportRecordSize);
    AppendShortString(block, record.Title, kTitleMax);
    AppendShortString(block, record.SheetName, kSheetMax);
    AppendInt32(block, columns);
    AppendInt32(block, rows);
    AppendInt32(block, record.LineCount);
    for (const TRvColumn& column : record.Columns) {
        TRvColumn stored = column;
        // Reserved bytes are stored as zeros.
        stored.Reserved = QByteArray(12, '\0');
        block += SerializeRvColumn(stored);
    }
    for (const quint16 entry : record.Rows) {
        char b[2];
        qToLittleEndian<quint16>(entry, b);
        block.append(b, 2);
    }
    block.append(CharByte(record.ThousandsKind));
    block.append(CharByte(record.Separator));
    AppendInt32(block, record.LinesPerRecord);
    AppendShortString(block, record.Notes, kNoteMax);
    AppendShortString(block, record.Footer, kNoteMax);
    block.append(char(record.Landscape));
    AppendInt32(block, record.MaxRows);
    block += QByteArray(16, '\0');
    // The offset where the block starts in the listing, or 0 for a separate descriptor.
    AppendInt64(block, textSize);
    block += ClosingMagic();
    // The size is written before the CRC, so the CRC covers it.
    qToLittleEndian<qint64>(block.size(), block.data() + 30);
    quint32 crc = 0;
    base::UpdateCrc32(block.constData(), block.size(), crc);
    qToLittleEndian<quint32>(crc, block.data() + 26);
    return block;
}

// The head of a block (its first 250 bytes) says how long the block must be;
// checked before the rest is read.
static bool HeadFits(QByteArrayView head, qint64 length)
{
    // 26 magic + 4 CRC + 8 size + 10 version + 8 record sizes + 151 title + 31 sheet name + 12
    // counts.
    constexpr int HeadSize = 250;
    if (head.size() < HeadSize || !head.startsWith(OpeningMagic())
        || qFromLittleEndian<qint64>(head.data() + 30) != length)
        return false;
    const qint32 columns = qFromLittleEndian<qint32>(head.data() + 238);
    const qint32 rows = qFromLittleEndian<qint32>(head.data() + 242);
    // With 3 columns and 10 row entries, the length must be 821 + 3 × kRvColumnRecordSize + 20.
    return columns >= 1 && rows >= 0
           && qint64(kFixedBlockSize) + qint64(kRvColumnRecordSize) * columns + 2 * qint64(rows) == length;
}

// Reads a block of the given length from the device's position, when its head fits.
static bool ReadBlock(QFile& file, qint64 length, QByteArray& block)
{
    const QByteArray head = file.read(250);
    if (!HeadFits(head, length))
        return false;
    // The rest is read only after the head matches the expected length.
    block = head + file.read(length - head.size());
    return block.size() == length;
}

bool ParseListingDescriptor(QByteArrayView block, TRvExcelFile& record)
{
    // Cleared first, so a refused block leaves an empty record.
    ClearExcelFile(record);
    const qsizetype size = block.size();
    if (size < kFixedBlockSize || !block.startsWith(OpeningMagic()) || !block.endsWith(ClosingMagic()))
        return false;
    QByteArray zeroed(block.data(), size);
    std::fill_n(zeroed.data() + 26, 4, '\0');
    quint32 crc = 0;
    base::UpdateCrc32(zeroed.constData(), size, crc);
    if (crc != qFromLittleEndian<quint32>(block.data() + 26) || qFromLittleEndian<qint64>(block.data() + 30) != size
        || block.sliced(38, 10) != QByteArrayView(FormatVersion())
        || qFromLittleEndian<qint32>(block.data() + 48) != kRvColumnRecordSize
        || qFromLittleEndian<qint32>(block.data() + 52) != kExportRecordSize)
        return false;
    // Fields resume after the version and the two record sizes.
    TBlockReader in(block, 56);
    TRvExcelFile r;
    r.Title = in.ShortString(kTitleMax);
    r.SheetName = in.ShortString(kSheetMax);
    const qint32 columns = in.Int32();
    const qint32 rows = in.Int32();
    const qint32 lines = in.Int32();
    // the counts must describe exactly the bytes present
    if (columns < 1 || rows < 0 || lines < 0
        || qint64(kFixedBlockSize) + qint64(kRvColumnRecordSize) * columns + 2 * qint64(rows) != size)
        return false;
    r.ColumnCount = columns;
    r.RowEntryCount = rows;
    r.LineCount = lines;
    r.Columns.reserve(size_t(columns));
    for (qint32 i = 0; i < columns; ++i)
        r.Columns.push_back(DeserializeRvColumn(in.Bytes(kRvColumnRecordSize)));
    r.Rows.reserve(size_t(rows));
    for (qint32 i = 0; i < rows; ++i)
        r.Rows.push_back(qFromLittleEndian<quint16>(in.Bytes(2).data()));
    r.ThousandsKind = ByteChar(char(in.Byte()));
    r.Separator = ByteChar(char(in.Byte()));
    r.LinesPerRecord = in.Int32();
    r.Notes = in.ShortString(kNoteMax);
    r.Footer = in.ShortString(kNoteMax);
    r.Landscape = in.Byte();
    r.MaxRows = in.Int32();
    // These 16 bytes are skipped unchecked.
    in.Skip(16);
    r.TextSize = qFromLittleEndian<qint64>(in.Bytes(8).data());
    // The record is replaced only once the whole block has been parsed.
    record = std::move(r);
    return true;
}

qint32 CountTextLines(QByteArrayView text)
{
    // Counts lines the same way TakePendingLines does: "a\nb" and "a\nb\n" both give 2, and empty
    // text gives 0.
    if (text.isEmpty())
        return 0;
    const qint32 ends = qint32(text.count('\n'));
    return text.endsWith('\n') ? ends : ends + 1;
}

bool ReadTextFileForExport(const QString& fileName, QByteArray* shownText, TRvExcelFile& record)
{
    ClearExcelFile(record);
    bool appended = false;
    // A refusal cuts an appended block off the shown text and clears the record.
    const auto refuse = [&] {
        if (shownText && appended) {
            const qsizetype at = shownText->indexOf(OpeningMagic());
            if (at >= 0)
                shownText->truncate(at);
        }
        ClearExcelFile(record);
        return false;
    };
    try {
        const QString path = platform::ResolvePath(fileName);
        QFile listing(path);
        if (!platform::OpenQFileByRule(listing, QIODevice::ReadOnly))
            return false;
        const qint64 size = listing.size();
        qint64 textSize = 0;
        // An appended block is looked for only when shown text is given; the trailer's first 8
        // bytes give the offset where it starts.
        if (shownText && size >= kExportRecordSize && listing.seek(size - kTrailerSize)) {
            const QByteArray trailer = listing.read(kTrailerSize);
            if (trailer.size() == kTrailerSize && trailer.endsWith(ClosingMagic())) {
                textSize = qFromLittleEndian<qint64>(trailer.constData());
                appended = true;
            }
        }
        QByteArray block;
        if (!appended) {
            QFile separate(platform::ResolvePath(DescriptorFileName(path)));
            // A separate descriptor must be one whole block whose stored text size is 0.
            if (!platform::OpenQFileByRule(separate, QIODevice::ReadOnly) || separate.size() < kExportRecordSize
                || !ReadBlock(separate, separate.size(), block) || !block.endsWith(ClosingMagic())
                || qFromLittleEndian<qint64>(block.constData() + block.size() - kTrailerSize) != 0)
                return refuse();
        } else {
            // For a 10,000-byte file with text size 9,000, the block is the last 1,000 bytes; a
            // text size above size − 821 leaves no room for a block.
            if (textSize < 0 || textSize > size - kFixedBlockSize || !listing.seek(textSize)
                || !ReadBlock(listing, size - textSize, block))
                return refuse();
        }
        if (!ParseListingDescriptor(block, record))
            return refuse();
        record.TextSize = appended ? textSize : 0;
        if (shownText) {
            if (appended)
                shownText->truncate(qsizetype(textSize));
            // The shown text must have the line count recorded at capture, so a descriptor for
            // different text is refused.
            if (CountTextLines(*shownText) != record.LineCount)
                return refuse();
        }
        return true;
    } catch (...) {
        return refuse();
    }
}

QString DescriptorFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // "dir/report.txt" gives "dir/report.hdx"; a name without a suffix, or one that is only a
    // suffix such as ".profile", gets ".hdx" added to the whole name.
    const QString base = suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix
                             ? fileName
                             : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QStringLiteral(".hdx");
}

} // namespace browse
