// Comma-separated lists of values: the lists of the IN operator, the value
// lists of template elements (picture names, barcode data), and field names
// turned into field references.
#pragma once

#include "report/expr/CalcValue.h"

#include <QStringList>

namespace report {

// Whether a value matches an item of an IN list: the item's text equals the
// value's text, or the item's number is not 0 and equals the value's number.
// Items: a number constant, a text in apostrophes, a reference (its value
// from the host), or a bare word running to the next comma (its number by
// StrToFloatLoose). Blanks before an item are skipped; an item that cannot
// be read matches nothing.
bool ListContainsValue(const QString& list, const TCalcType& value);

// Fills the list with the items of a value list: a text in apostrophes, a
// reference (the text of its value), an expression in "[...]" (its text),
// or a raw item running to the next comma, blanks included. A reference
// that cannot be read is taken as a raw item.
void SplitValueList(const QString& text, QStringList& list);

// A field given by its 0-based number or its name as a field reference:
// "2" gives "#3", "Jmeno" gives "#Jmeno"; any other text (an expression,
// "$x", "") comes back unchanged.
QString FieldNameToReference(const QString& text);

} // namespace report
