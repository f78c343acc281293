// The data a report reads: an abstract data set of ours (fields with
// names, labels, types, values, nulls, pictures and memos; stepping;
// bookmarks), an in-memory data set, the comma-separated one-field source,
// and the bridge the data-aware report asks its field questions through.
#pragma once

#include "report/draw/SestCanm.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace report {

enum TStepDir : qint32 { sdFirst, sdPrior, sdNext, sdLast };
enum TStepResult : qint32 { srOK, srBof, srEof, srBoth };

// Field types as the data-access library numbers them.
enum TFieldTypeS : qint32 {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5, ftFloat = 6,
    ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11, ftAutoInc = 14, ftBlob = 15,
    ftMemo = 16, ftGraphic = 17, ftFmtMemo = 18, ftTypedBinary = 21, ftFixedChar = 24, ftLargeint = 25,
    ftFMTBcd = 37,
};

struct TDataField
{
    QString Name;
    QString Label;        // display label; the name when empty
    qint32 Type = ftString;
    qint32 Alignment = 0; // 0 left, 1 right, 2 centre
    qint32 DisplayWidth = 10;
};

// A data set as the report sees it. Positions are 0-based; a bookmark is a
// position kept by the data set.
class TDataSet
{
public:
    virtual ~TDataSet() = default;

    virtual bool IsActive() const = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int FieldCount() const = 0;
    virtual TDataField Field(int i) const = 0;
    // Moves and tells where the data set stands after the move.
    virtual void First() = 0;
    virtual void Prior() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    // The current record's value of field i: a QString, double, bool,
    // QDate, QTime, QDateTime, QByteArray (blobs) or null.
    virtual QVariant Value(int i) const = 0;
    virtual int GetBookmark() const = 0;
    virtual bool GotoBookmark(int bookmark) = 0;
    virtual void DisableControls() {}
    virtual void EnableControls() {}
};

// Records held in memory; a row holds one value per field.
class TMemoryDataSet : public TDataSet
{
public:
    std::vector<TDataField> Fields;
    std::vector<std::vector<QVariant>> Rows;
    bool Active = true;
    bool CanOpen = true;     // Open succeeds
    int ControlsDisabled = 0;

    bool IsActive() const override { return Active; }
    bool Open() override { Active = Active || CanOpen; return Active; }
    void Close() override { Active = false; }
    int FieldCount() const override { return int(Fields.size()); }
    TDataField Field(int i) const override { return Fields.at(size_t(i)); }
    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;
    bool Bof() const override { return m_bof; }
    bool Eof() const override { return m_eof; }
    QVariant Value(int i) const override;
    int GetBookmark() const override { return m_row; }
    bool GotoBookmark(int bookmark) override;
    void DisableControls() override { ++ControlsDisabled; }
    void EnableControls() override { --ControlsDisabled; }
    int RecNo() const { return m_row; }

private:
    int m_row = 0;
    bool m_bof = true;
    bool m_eof = false;
};

// One text field "Text" whose records are the comma-separated items of a
// text (double quotes hold commas; "" is a quote inside quotes).
class TCsvFieldSource : public TMemoryDataSet
{
public:
    explicit TCsvFieldSource(const QString& text, const QString& fieldName = QStringLiteral("Text"));
    static QStringList SplitItems(const QString& text);
};

// Day numbers of the report's dates: days since 30.12.1899, time as the
// fraction of a day.
double DateToReportNumber(const QDate& date);
double DateTimeToReportNumber(const QDateTime& dateTime);

// The data source a report holds: a data set, or none.
struct TDataSource
{
    TDataSet* DataSet = nullptr; // not owned
};

class TBridge
{
public:
    TDataSource* GetDataSource() const { return m_source; }
    void SetDataSource(TDataSource* source) { m_source = source; }
    bool HasDataSet() const { return m_source && m_source->DataSet; }
    bool IsActive() const { return HasDataSet() && m_source->DataSet->IsActive(); }
    void Open();
    void Close();
    void GetFieldNames(QStringList& list) const;
    void GetFieldLabels(QStringList& list) const;
    TStepResult Step(TStepDir direction);
    void DisableControls();
    void EnableControls();
    void SaveBookmark();
    void RestoreBookmark();
    int GetDataType(int i) const;
    int GetAlignment(int i) const;
    int GetDisplayWidth(int i) const;
    QString GetDisplayText(int i) const;
    QString GetAsString(int i) const { return GetDisplayText(i); }
    // Dates as day numbers since 30.12.1899.
    double GetAsFloat(int i) const;
    bool GetAsBoolean(int i) const;
    bool IsNull(int i) const;
    bool GetPicture(int i, TPicture& picture) const;
    // A blob field's bytes as text; other fields their text; empty
    // outside 0..fieldCount-1.
    QString GetMemoText(int i, int fieldCount) const;

private:
    TDataSet* Set() const { return HasDataSet() ? m_source->DataSet : nullptr; }
    bool Valid(int i) const { return Set() && i >= 0 && i < Set()->FieldCount(); }

    TDataSource* m_source = nullptr;
    std::optional<int> m_bookmark;
};

} // namespace report
