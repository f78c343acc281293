/*
 * Converts column descriptions to and from their fixed 340-byte record, builds a column table with
 * running offsets, writes it as a text table, and stores row flags as bits. The record holds the
 * name as a length byte at 0 with up to 50 bytes, offset and size at 52 and 56, format, decimals,
 * alignment and new-row flag at 60 to 63, the width at 64, the comment as a length byte at 68 with
 * up to 255 bytes, the formula length at 324 and 12 reserved bytes at 328.
 */
#include "RvColumns.h"

#include "base/RaCodePage.h"
#include "base/RaReplaceFile.h"

#include <QtEndian>

namespace browse {

namespace {

// The text is cut to max bytes after encoding. The buffer must already be large enough, and bytes
// past the text keep what the buffer held.
void PutShortString(QByteArray& out, int at, const QString& text, int max)
{
    const QByteArray bytes = base::ToCp1250(text).left(max);
    out[at] = char(quint8(bytes.size()));
    out.replace(at + 1, bytes.size(), bytes);
}

// The stored length is capped at max, so a corrupt length byte cannot read into the next field.
QString GetShortString(QByteArrayView in, int at, int max)
{
    const int length = qMin(int(quint8(in[at])), max);
    return base::FromCp1250(QByteArray(in.data() + at + 1, length));
}

// Numbers are stored little-endian whatever the host's byte order.
void PutInt32(QByteArray& out, int at, qint32 value)
{
    qToLittleEndian<qint32>(value, out.data() + at);
}

qint32 GetInt32(QByteArrayView in, int at)
{
    return qFromLittleEndian<qint32>(in.data() + at);
}

// With cut, longer text is truncated to width; without it, longer text is kept whole.
QByteArray Padded(const QString& text, int width, bool cut = true)
{
    QByteArray b = base::ToCp1250(text);
    return cut ? b.leftJustified(width, ' ', true) : b.leftJustified(width, ' ');
}

// A number wider than the width is kept whole, not cut.
QByteArray Right(qint64 value, int width)
{
    return QByteArray::number(value).rightJustified(width, ' ');
}

} // namespace

// Starts zero-filled, so unused text bytes are zero. Reserved is padded or cut to exactly 12
// bytes.
QByteArray SerializeRvColumn(const TRvColumn& c)
{
    QByteArray out(kRvColumnRecordSize, '\0');
    PutShortString(out, 0, c.Name, kRvNameMax);
    PutInt32(out, 52, c.Offset);
    PutInt32(out, 56, c.Size);
    out[60] = char(c.Format);
    out[61] = char(c.Decimals);
    out[62] = char(c.Align);
    out[63] = c.NewRow ? 1 : 0;
    PutInt32(out, 64, c.Width);
    PutShortString(out, 68, c.Comment, kRvCommentMax);
    PutInt32(out, 324, c.FormulaLength);
    out.replace(328, 12, c.Reserved.leftJustified(12, '\0', true));
    return out;
}

// Input shorter than a record gives a default column instead of reading past its end.
TRvColumn DeserializeRvColumn(QByteArrayView in)
{
    TRvColumn c;
    if (in.size() < kRvColumnRecordSize)
        return c;
    c.Name = GetShortString(in, 0, kRvNameMax);
    c.Offset = GetInt32(in, 52);
    c.Size = GetInt32(in, 56);
    c.Format = quint8(in[60]);
    c.Decimals = quint8(in[61]);
    c.Align = quint8(in[62]);
    c.NewRow = in[63] != 0;
    c.Width = GetInt32(in, 64);
    c.Comment = GetShortString(in, 68, kRvCommentMax);
    c.FormulaLength = GetInt32(in, 324);
    c.Reserved = QByteArray(in.data() + 328, 12);
    return c;
}

// Offset is the running position in the line: skip is added before the column, and the column's
// length (the formula length when positive, else the size) plus gap after it. Starting at 1, a
// column of size 10 with skip 2 and gap 1 gets offset 3 and leaves Offset at 14.
void TRvColumnsObj::AddColumn(const QString& name, qint32 size, quint8 format, quint8 decimals, quint8 align,
                              qint32 skip, qint32 gap, bool newRow, qint32 width, const QString& comment,
                              qint32 formulaLength)
{
    Offset += skip;
    TRvColumn c;
    c.Name = name.left(kRvNameMax);
    c.Offset = Offset;
    c.Size = size;
    c.Format = format;
    c.Decimals = decimals;
    c.Align = align;
    c.NewRow = newRow;
    c.Width = width;
    c.Comment = comment.left(kRvCommentMax);
    c.FormulaLength = formulaLength;
    c.Reserved = QByteArray(12, ' ');
    Columns.push_back(c);
    Offset += (formulaLength > 0 ? formulaLength : size) + gap;
}

// Lines end in CRLF. A column with no alignment but a date, time or number format is listed with
// the alignment the export gives it: right for numbers, left for dates and times.
bool TRvColumnsObj::WriteDescription(const QString& fileName, bool detailed, const TRvExcelFile* record) const
{
    QByteArray text;
    const QByteArray hyphens(141, '-');
    if (record) {
        text += "ReportName: " + base::ToCp1250(record->Title) + "\r\n";
        text += "SheetName:  " + base::ToCp1250(record->SheetName) + "\r\n\r\n";
    }
    if (detailed) {
        if (record)
            text += "ReportRows:\r\n" + hyphens + "\r\n";
        text += "Name" + QByteArray(28, ' ') + "Offset    Size  Format" + QByteArray(6, ' ') + "Dec  Align"
                + QByteArray(7, ' ') + "NewRow  Width  Comment\r\n" + hyphens + "\r\n";
    }
    for (const TRvColumn& c : Columns) {
        QByteArray format = c.Format == rvcfDate ? "rvcfDate  " : c.Format == rvcfTime ? "rvcfTime  "
                            : c.Format == rvcfNumber ? "rvcfNumber" : "rvcfString";
        int align = c.Align;
        if (align == rvcaNone && c.Format >= 1 && c.Format <= 3)
            align = c.Format == rvcfNumber ? rvcaRight : rvcaLeft;
        const QByteArray alignName = align == rvcaLeft ? "rvcaLeft  " : align == rvcaRight ? "rvcaRight "
                                     : align == rvcaCenter ? "rvcaCenter" : "rvcaNone  ";
        text += Padded(c.Name, detailed ? 30 : 50) + "  " + Right(c.Offset, 6) + "  " + Right(c.Size, 6) + "  "
                + format + "  " + Right(c.Decimals, 3) + "  " + alignName + "  " + (c.NewRow ? "True " : "False")
                + "  " + Right(qMax(0, c.Width), 6) + "  " + Padded(c.Comment, detailed ? 50 : 255) + "\r\n";
    }
    QString error;
    // Succeeds only if every byte was written and WriteReplacing reports no error.
    return base::WriteReplacing(fileName, [&](QIODevice& d) { return d.write(text) == text.size(); }, &error);
}

void SetRowFlag(TRvRows& rows, qint32 line, int set, bool on)
{
    if (line <= 0)
        return;
    const size_t entry = size_t((line - 1) / 8);
    const int bit = (line - 1) % 8 + (set == 1 ? 8 : 0);
    if (entry >= rows.size())
        rows.resize(entry + 1, 0);
    if (on)
        rows[entry] |= quint16(1u << bit);
    else
        rows[entry] &= quint16(~(1u << bit));
}

// Lines beyond the stored entries are not flagged.
bool TestRowFlag(const TRvRows& rows, qint32 line, int set)
{
    if (line <= 0)
        return false;
    const size_t entry = size_t((line - 1) / 8);
    if (entry >= rows.size())
        return false;
    return rows[entry] & (1u << ((line - 1) % 8 + (set == 1 ? 8 : 0)));
}

void ClearExcelFile(TRvExcelFile& record)
{
    record = TRvExcelFile();
}

} // namespace browse
