/*
 * Keeps the user functions of a report. Each TRadekFunkce evaluates its expression once per data
 * row in Calculate, folds the row into its counters and Value by its aggregation, and formats
 * Value for printing. A reset requested by MarkReset is carried out at the start of the next
 * Calculate, unless ApplyReset is called first. TListFunkci owns the functions in order, forwards
 * resets, null handling and computation to each one, and keeps the numbered "@n" references of the
 * remaining expressions on the same functions when one is removed.
 */
#include "report/expr/UserFunctions.h"

#include "base/RaFormat.h"
#include "report/expr/Evaluator.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

QString LowerAscii(const QString& text)
{
    QString lower = text;
    // Only A-Z are folded, so accented letters must match in case.
    for (QChar& c : lower)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

base::TFloatFormat FloatFormatOf(qint32 numberFormat)
{
    switch (numberFormat) {
    case fnfGeneral: return base::ffGeneral;
    case fnfExponent: return base::ffExponent;
    case fnfNumber: return base::ffNumber;
    case fnfCurrency: return base::ffCurrency;
    default: return base::ffFixed;
    }
}

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

// ---- TRadekFunkce ----

TRadekFunkce::TRadekFunkce(int n)
{
    m_definition.Name = QStringLiteral("Funkce") + QString::number(n);
    m_definition.Description = m_definition.Name;
}

void TRadekFunkce::SetDefinition(const TFunctionDefinition& definition)
{
    m_definition = definition;
    // Only formats above fnfCurrency are replaced. A negative one is kept, and FloatFormatOf
    // prints it as fixed.
    if (m_definition.NumberFormat > fnfCurrency)
        m_definition.NumberFormat = fnfFixed;
    Value.Kind = definition.ValueType == fvNumber ? ckNumber : (definition.ValueType == fvText ? ckText : ckNone);
}

void TRadekFunkce::MarkReset(int group)
{
    if (group < 0 || group == m_definition.ResetAt)
        ResetPending = true;
}

void TRadekFunkce::ApplyReset()
{
    if (!ResetPending)
        return;
    long double number = 0;
    // An empty initial value never reaches the conversion, so Number becomes 0 and Text empty. A
    // text the conversion rejects clears the value instead.
    if (m_definition.InitialValue.isEmpty() || base::TryStrToFloat(m_definition.InitialValue, number)) {
        Value.Number = double(number);
        Value.Text = m_definition.InitialValue;
    } else {
        ClearCalcValue(Value);
    }
    Count = 0;
    Sum = 0;
    SumOfSquares = 0;
    ResetPending = false;
}

void TRadekFunkce::Calculate()
{
    if (ResetPending)
        ApplyReset();
    TCalcType row;
    try {
        int position = 0;
        if (EvaluateExpression(m_definition.Expression, row, position) != 0)
            ClearCalcValue(row);
    } catch (...) { // a failing host gives the row no value, as an error does
        ClearCalcValue(row);
    }
    Aggregate(row);
    if (!std::isfinite(Value.Number)) // sums beyond the range of 64-bit floats
        ClearCalcValue(Value);
}

void TRadekFunkce::Aggregate(const TCalcType& row)
{
    // A row counts unless nulls are honoured and the row is null. With faNone, Count still grows
    // for every row and Value takes the row as it is.
    const bool counts = !NullsHonoured || !row.IsNull;
    const qint32 aggregation = m_definition.Aggregation;
    if (aggregation == faNone) {
        ++Count;
        Value = row;
        return;
    }
    if (counts) {
        ++Count;
        Sum += row.Number;
        SumOfSquares += row.Number * row.Number;
    }
    // the deviation; a variance below 0 from rounding (equal numbers) is 0
    const auto deviation = [this] {
        // This is the sample deviation, sqrt((SumOfSquares - Sum² / Count) / (Count - 1)), read
        // from the counters after this row was added. For rows 2 and 4 it is (20 - 36 / 2) / 1 = 2
        // under the root, so about 1.414. The relative deviation is then 1.414 · 2 / 6, about
        // 0.471.
        return std::sqrt(std::max(0.0, (SumOfSquares - Sum * Sum / Count) / (Count - 1)));
    };
    switch (aggregation) {
    // Count, Sum and Average change only Number, so Text keeps what the reset or an earlier row
    // left there.
    case faCount: Value.Number = Count; break;
    case faSum: Value.Number = Sum; break;
    case faAverage: Value.Number = Count == 0 ? Sum : Sum / Count; break;
    // The first counting row after a reset replaces the initial value whatever it holds. Later
    // rows replace it only when smaller or larger, and they copy the whole row, text included.
    case faMinimum:
    case faMaximum:
        // a row that does not count is not compared either
        if (counts
            && (Count == 1 || (aggregation == faMinimum ? Value.Number > row.Number : Value.Number < row.Number)))
            Value = row;
        break;
    case faDeviation:
        if (Count > 1)
            Value.Number = deviation();
        else
            ClearCalcValue(Value);
        break;
    case faRelativeDeviation:
        if (Count > 1 && Sum != 0)
            Value.Number = deviation() * Count / Sum;
        else
            ClearCalcValue(Value);
        break;
    default: break;
    }
}

QString TRadekFunkce::GetValueText() const
{
    if (NullsHonoured && Value.IsNull)
        return QString();
    if (m_definition.ValueType == fvText)
        return Value.Text;
    if (m_definition.ValueType != fvNumber)
        return QString();
    return base::FloatToStrF(FiniteOrZero(Value.Number), FloatFormatOf(m_definition.NumberFormat),
                             m_definition.Precision, m_definition.Decimals);
}

QString TRadekFunkce::GetCaption() const
{
    return m_definition.Name + QStringLiteral(" - ") + m_definition.Description;
}

void TRadekFunkce::RenumberReferences(int first, int last)
{
    m_definition.Expression = RenumberFunctionReferences(m_definition.Expression, first, last);
}

QString RenumberFunctionReferences(const QString& expression, int first, int last)
{
    QString result;
    result.reserve(expression.size());
    bool inText = false; // between apostrophes: a text constant, never a reference
    qsizetype i = 0;
    // Apostrophes toggle the text state and are copied like any other character. Deleting function
    // 2 of 5 gives first = 2 and last = 5: "@3" becomes "@2" and "@5" becomes "@4", while "@2"
    // itself and "@7" stay. "@Name" is copied unchanged, since no digits follow the "@".
    while (i < expression.size()) {
        const QChar c = expression[i];
        if (c == QLatin1Char('\''))
            inText = !inText;
        if (inText || c != QLatin1Char('@')) {
            result += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < expression.size() && IsAsciiDigit(expression[end]))
            ++end;
        const QString digits = expression.mid(i + 1, end - i - 1);
        bool ok = false;
        const int number = digits.toInt(&ok);
        // A leading zero keeps the reference as written, so "@0" and "@02" never change.
        if (ok && !digits.startsWith(QLatin1Char('0')) && number > first && number <= last)
            result += QLatin1Char('@') + QString::number(number - 1);
        else
            result += expression.mid(i, end - i);
        i = end;
    }
    return result;
}

// ---- TListFunkci ----

TRadekFunkce* TListFunkci::GetFunkce(int i) const
{
    return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr;
}

TRadekFunkce& TListFunkci::Add(std::unique_ptr<TRadekFunkce> function)
{
    m_items.push_back(std::move(function));
    return *m_items.back();
}

void TListFunkci::DeleteLast()
{
    if (!m_items.empty())
        m_items.pop_back();
}

void TListFunkci::DeleteFunkce(int i)
{
    if (i < 0 || i >= Count())
        return;
    const int count = Count();
    // Renumbering runs before the erase, while `count` still includes the removed function, so
    // references up to the old last number are shifted.
    for (int k = 0; k < count; ++k)
        if (k != i)
            m_items[size_t(k)]->RenumberReferences(i + 1, count);
    m_items.erase(m_items.begin() + i);
}

void TListFunkci::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

void TListFunkci::ResetGroup(int group)
{
    for (const auto& function : m_items)
        function->MarkReset(group);
}

void TListFunkci::SetNullsHonoured(bool flag)
{
    for (const auto& function : m_items)
        function->NullsHonoured = flag;
}

void TListFunkci::CalculateAll()
{
    for (const auto& function : m_items)
        function->Calculate();
}

int TListFunkci::IndexOfName(const QString& name) const
{
    const QString wanted = LowerAscii(name);
    for (int i = 0; i < Count(); ++i)
        if (LowerAscii(m_items[size_t(i)]->Name()) == wanted)
            return i;
    return -1;
}

QString TListFunkci::GetReference(int i) const
{
    const TRadekFunkce* function = GetFunkce(i);
    // The number is padded with blanks to three characters and cut to three, so the names line up:
    // "1  ", "12 ", "123".
    const QString number = (QString::number(i + 1) + QStringLiteral("  ")).left(3);
    return QLatin1Char('@') + number + (function ? function->Name() : QString());
}

QString TListFunkci::GetCaption(int i) const
{
    if (const TRadekFunkce* function = GetFunkce(i))
        return QStringLiteral("Funkce ") + function->GetCaption();
    return QStringLiteral("Funkce ") + QString::number(i + 1) + QStringLiteral("  ???");
}

} // namespace report
