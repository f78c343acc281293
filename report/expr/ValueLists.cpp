/*
 * Scans comma-separated value lists item by item with the token readers, either matching items
 * against a value for IN or collecting their texts. It also turns a plain field number or name
 * into a "#" reference. After an item ListContainsValue resumes after the next comma, skipping
 * anything between the item's end and that comma. SplitValueList instead reads such leftovers as
 * further items.
 */
#include "report/expr/ValueLists.h"

#include "report/expr/Evaluator.h"
#include "report/expr/ExprTokens.h"

#include <climits>

namespace report {

namespace {

qsizetype NextComma(const QString& text, qsizetype from)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','), from);
    return comma < 0 ? text.size() : comma;
}

// Reads one IN item at `at`; false when it cannot be read. `end` is where
// the item stops.
bool ReadListItem(const QString& list, qsizetype at, TCalcType& item, qsizetype& end)
{
    const QChar c = list[at];
    // A digit start that fails as a number, such as "12ab", falls through to the bare-word case
    // below and is read up to the comma.
    if (IsExprDigit(c) && ReadNumberConstant(list, at, item, end) == ceOk)
        return true;
    if (c == QLatin1Char('\'')) {
        if (ReadTextConstant(list, at, item, end) == ceOk)
            return true;
        // An unclosed apostrophe ends the whole scan, since `end` is the list's length.
        end = list.size();
        return false;
    }
    if (IsReferencePrefix(c))
        return ReadReference(list, at, item, end) == ceOk;
    // Blanks before the comma stay in the text, so "abc ,x" gives the item "abc ".
    end = NextComma(list, at); // a bare word (also a malformed number)
    item.Kind = ckText;
    item.Text = list.mid(at, end - at);
    item.Number = StrToFloatLoose(item.Text);
    item.IsNull = false;
    return true;
}

} // namespace

bool ListContainsValue(const QString& list, const TCalcType& value)
{
    qsizetype at = 0;
    while (at < list.size()) {
        while (at < list.size() && list[at] == QLatin1Char(' '))
            ++at;
        if (at >= list.size())
            break;
        TCalcType item;
        qsizetype end = at;
        if (ReadListItem(list, at, item, end)
            && (item.Text == value.Text || (item.Number != 0 && item.Number == value.Number)))
            return true;
        // Searching from `end` skips commas inside a text constant. In "'a,b',c" the search starts
        // after the closing apostrophe and finds the comma at 5.
        at = NextComma(list, std::max(end, at + 1)) + 1;
    }
    return false;
}

void SplitValueList(const QString& text, QStringList& list)
{
    list.clear();
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        TCalcType value;
        qsizetype end = at;
        if (c == QLatin1Char('\'')) {
            // An unclosed apostrophe takes the rest of the text as the item, and `end` is already
            // the text's length.
            if (ReadTextConstant(text, at, value, end) != ceOk)
                value.Text = text.mid(at + 1);
            list.append(value.Text);
        } else if (c == QLatin1Char('[')) {
            const qsizetype closing = text.indexOf(QLatin1Char(']'), at + 1);
            const qsizetype innerEnd = closing < 0 ? text.size() : closing;
            list.append(EvaluateToText(text.mid(at + 1, innerEnd - at - 1)));
            end = closing < 0 ? text.size() : closing + 1;
        } else if (IsReferencePrefix(c) && ReadReference(text, at, value, end) == ceOk) {
            list.append(value.Text);
        } else {
            end = NextComma(text, at);
            list.append(text.mid(at, end - at));
        }
        at = end;
        // Only one comma is skipped, so "a, b" gives "a" and " b".
        if (at < text.size() && text[at] == QLatin1Char(','))
            ++at;
    }
}

QString FieldNameToReference(const QString& text)
{
    if (text.isEmpty())
        return text;
    for (const QChar c : text)
        if (!(IsExprDigit(c) || IsExprLetter(c) || c == QLatin1Char('_') || c == QLatin1Char('$')))
            return text;
    const QChar first = text[0];
    if (IsExprDigit(first)) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok || number == INT_MAX) // letters after the digits, or too large: no field number
            return text;
        return QLatin1Char('#') + QString::number(number + 1);
    }
    if (IsExprLetter(first) || first == QLatin1Char('_'))
        return QLatin1Char('#') + text;
    return text;
}

} // namespace report
