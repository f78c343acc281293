// User functions of a report template: named values computed from an
// expression for every data row, optionally aggregated over the rows and
// reset at the start of the report, of every page or of a group.
#pragma once

#include "report/expr/CalcValue.h"

#include <memory>
#include <vector>

namespace report {

enum TFunctionValueType : qint32 { fvNumber = 0, fvText = 1 };
enum TFunctionReset : qint32 { frReport = 0, frPage = 1, frGroup = 2 }; // 2 + g: group g
enum TFunctionAggregation : qint32 {
    faNone = 0, faCount, faSum, faAverage, faMinimum, faMaximum, faDeviation, faRelativeDeviation
};
enum TFunctionNumberFormat : qint32 { fnfGeneral = 0, fnfExponent, fnfFixed, fnfNumber, fnfCurrency };

// The ten values a function is defined by, in the order of the template.
struct TFunctionDefinition
{
    QString Name;
    QString Description;
    QString Expression;
    qint32 ValueType = fvNumber;
    QString InitialValue = QStringLiteral("0");
    qint32 ResetAt = frReport;
    qint32 Aggregation = faNone;
    qint32 Precision = 15; // total digits of the number text
    qint32 Decimals = 2;
    qint32 NumberFormat = fnfFixed;

    bool operator==(const TFunctionDefinition&) const = default;
};

class TRadekFunkce
{
public:
    // Named "Funkce" followed by n, with the defaults of a new function.
    explicit TRadekFunkce(int n);

    void SetDefinition(const TFunctionDefinition& definition);
    const TFunctionDefinition& GetDefinition() const { return m_definition; }
    const QString& Name() const { return m_definition.Name; }
    const QString& Expression() const { return m_definition.Expression; }

    // Marks the next computation to reset first: for every reset level
    // below 0, else for the function's own level.
    void MarkReset(int group);
    void ApplyReset();
    // Computes the value of the current row.
    void Calculate();
    // The value as a report prints it.
    QString GetValueText() const;
    // "Name - Description".
    QString GetCaption() const;
    // References @first+1 .. @last become one lower (used when function
    // `first` is removed); references in text constants stay.
    void RenumberReferences(int first, int last);

    TCalcType Value;
    qint32 Count = 0;
    double Sum = 0;
    double SumOfSquares = 0;
    bool ResetPending = false;
    bool NullsHonoured = false; // rows with a null value are not counted; a null value prints empty

private:
    void Aggregate(const TCalcType& row);

    TFunctionDefinition m_definition;
};

// References @first+1 .. @last in the text become one lower; references
// in text constants stay.
QString RenumberFunctionReferences(const QString& expression, int first, int last);

// The report's user functions in template order; function i is referenced
// as @(i + 1).
class TListFunkci
{
public:
    TListFunkci() = default;
    ~TListFunkci() { Clear(); }
    TListFunkci(const TListFunkci&) = delete;
    TListFunkci& operator=(const TListFunkci&) = delete;

    int Count() const { return int(m_items.size()); }
    // None when i lies outside the list.
    TRadekFunkce* GetFunkce(int i) const;
    TRadekFunkce& Add(std::unique_ptr<TRadekFunkce> function);
    void DeleteLast();
    // Removes function i; references to the functions behind it move down
    // in the other expressions. An index outside the list is ignored.
    void DeleteFunkce(int i);
    void Clear();

    void ResetGroup(int group);
    void SetNullsHonoured(bool flag);
    void CalculateAll();
    // The first function whose name equals the name, A-Z compared without
    // case; -1 when none.
    int IndexOfName(const QString& name) const;
    // "@1  Celkem", "@12 Celkem", "@123Celkem".
    QString GetReference(int i) const;
    // "Funkce Name - Description", or "Funkce n  ???" outside the list.
    QString GetCaption(int i) const;

private:
    std::vector<std::unique_ptr<TRadekFunkce>> m_items;
};

} // namespace report
