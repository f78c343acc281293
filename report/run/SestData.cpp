/*
 * Holds an in-memory data set of QVariant rows with a cursor and Bof/Eof flags, and a source that
 * splits comma-separated text into rows of one string field. Dates convert to report day numbers.
 * TBridge forwards navigation and field reads to whatever data set Set() returns and turns the
 * values into display text, numbers, booleans, pictures or memo text. Each bridge method checks
 * Set() first, so a bridge without a data set gives empty or default results.
 */
#include "report/run/SestData.h"

#include "base/RaCodePage.h"
#include "base/RaFormat.h"
#include "report/draw/SestUtil.h"
#include "report/expr/CalcValue.h"

namespace report {

void TMemoryDataSet::First()
{
    m_row = 0;
    m_bof = true;
    // Eof is set at once only for an empty set.
    m_eof = Rows.empty();
}

void TMemoryDataSet::Prior()
{
    if (m_row > 0) {
        --m_row;
        m_bof = false;
    } else {
        // At row 0 the cursor stays put and Bof is set.
        m_bof = true;
    }
    m_eof = Rows.empty();
}

void TMemoryDataSet::Next()
{
    // On the last row the cursor stays and Eof is set, so a loop of First, then Next until Eof,
    // visits rows 0, 1 and 2 of three rows once each.
    if (m_row + 1 < int(Rows.size())) {
        ++m_row;
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = Rows.empty();
}

void TMemoryDataSet::Last()
{
    // An empty set parks the cursor at 0.
    m_row = std::max(int(Rows.size()) - 1, 0);
    m_eof = true;
    m_bof = Rows.empty();
}

QVariant TMemoryDataSet::Value(int i) const
{
    if (m_row < 0 || m_row >= int(Rows.size()))
        return QVariant();
    const std::vector<QVariant>& row = Rows[size_t(m_row)];
    return i >= 0 && i < int(row.size()) ? row[size_t(i)] : QVariant();
}

bool TMemoryDataSet::GotoBookmark(int bookmark)
{
    // The bookmark is a row index. An empty set still accepts 0.
    if (bookmark < 0 || bookmark >= std::max(int(Rows.size()), 1))
        return false;
    m_row = bookmark;
    m_bof = m_eof = false;
    return true;
}

TCsvFieldSource::TCsvFieldSource(const QString& text, const QString& fieldName)
{
    // One string field, using the same text for name and label, with alignment 0 and display width
    // 10. Each item becomes a row.
    Fields.push_back(TDataField{fieldName, fieldName, ftString, 0, 10});
    for (const QString& item : SplitItems(text))
        Rows.push_back({QVariant(item)});
    First();
}

// Commas separate the items, and a double quote switches quoting on or off, with commas kept
// inside quotes and "" giving one quote. For example, x,"a,b""c" gives x and a,b"c. Empty text
// gives no items, but "a," gives "a" and "".
QStringList TCsvFieldSource::SplitItems(const QString& text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    items << current;
    return items;
}

double DateToReportNumber(const QDate& date)
{
    // Days since 30 Dec 1899, so 1 Jan 1900 gives 2.
    return double(QDate(1899, 12, 30).daysTo(date));
}

double DateTimeToReportNumber(const QDateTime& dateTime)
{
    // Adds the fraction of the day, e.g. noon adds 0.5.
    return DateToReportNumber(dateTime.date()) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

void TBridge::Open()
{
    if (Set())
        Set()->Open();
}

void TBridge::Close()
{
    if (Set())
        Set()->Close();
}

void TBridge::GetFieldNames(QStringList& list) const
{
    if (Set())
        for (int i = 0; i < Set()->FieldCount(); ++i)
            list << Set()->Field(i).Name;
}

void TBridge::GetFieldLabels(QStringList& list) const
{
    if (Set())
        for (int i = 0; i < Set()->FieldCount(); ++i) {
            const TDataField f = Set()->Field(i);
            list << (f.Label.isEmpty() ? f.Name : f.Label);
        }
}

TStepResult TBridge::Step(TStepDir direction)
{
    TDataSet* set = Set();
    if (!set)
        return srBoth;
    switch (direction) {
    case sdFirst: set->First(); break;
    case sdPrior: set->Prior(); break;
    case sdNext: set->Next(); break;
    case sdLast: set->Last(); break;
    }
    // Bof adds 1 and Eof adds 2. With no data set the result is srBoth.
    return TStepResult((set->Bof() ? 1 : 0) + (set->Eof() ? 2 : 0));
}

void TBridge::DisableControls()
{
    if (Set())
        Set()->DisableControls();
}

void TBridge::EnableControls()
{
    if (Set())
        Set()->EnableControls();
}

void TBridge::SaveBookmark()
{
    m_bookmark.reset();
    // A bookmark is taken only from an active set. RestoreBookmark discards it whether or not it
    // could be used.
    if (Set() && Set()->IsActive())
        m_bookmark = Set()->GetBookmark();
}

void TBridge::RestoreBookmark()
{
    if (m_bookmark && Set() && Set()->IsActive())
        Set()->GotoBookmark(*m_bookmark);
    m_bookmark.reset();
}

int TBridge::GetDataType(int i) const
{
    // An invalid index gives the defaults: unknown type, alignment 0 and width 10.
    return Valid(i) ? Set()->Field(i).Type : ftUnknown;
}

int TBridge::GetAlignment(int i) const
{
    return Valid(i) ? Set()->Field(i).Alignment : 0;
}

int TBridge::GetDisplayWidth(int i) const
{
    return Valid(i) ? Set()->Field(i).DisplayWidth : 10;
}

QString TBridge::GetDisplayText(int i) const
{
    if (!Valid(i))
        return QString();
    const QVariant v = Set()->Value(i);
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return base::FloatToStr(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return base::DateToStr(v.toDate());
    case QMetaType::QTime:
        return base::TimeToStr(v.toTime());
    case QMetaType::QDateTime:
        return base::DateTimeToStr(v.toDateTime());
    // Byte-array values show as empty text.
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

double TBridge::GetAsFloat(int i) const
{
    if (!Valid(i))
        return 0;
    const QVariant v = Set()->Value(i);
    // Dates become day numbers, times a fraction of a day, and strings are parsed loosely.
    // Anything else that will not convert gives 0.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateToReportNumber(v.toDate());
    case QMetaType::QDateTime:
        return DateTimeToReportNumber(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QString:
        return StrToFloatLoose(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : 0;
    }
    }
}

bool TBridge::GetAsBoolean(int i) const
{
    return Valid(i) && Set()->Value(i).toBool();
}

bool TBridge::IsNull(int i) const
{
    return Valid(i) && Set()->Value(i).isNull();
}

bool TBridge::GetPicture(int i, TPicture& picture) const
{
    // Cleared first, so any failure leaves an empty picture. Only byte-array values are loaded.
    picture = TPicture();
    if (!Valid(i))
        return false;
    const QVariant v = Set()->Value(i);
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    return LoadPictureBytes(v.toByteArray(), picture);
}

QString TBridge::GetMemoText(int i, int fieldCount) const
{
    // The index must also be below fieldCount. Byte arrays are read as Windows-1250 text, and
    // other values use the display text.
    if (!Valid(i) || i >= fieldCount)
        return QString();
    const QVariant v = Set()->Value(i);
    if (v.typeId() == QMetaType::QByteArray)
        return base::FromCp1250(v.toByteArray());
    return GetDisplayText(i);
}

} // namespace report
