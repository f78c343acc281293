// Bytes as hexadecimal text and back.
#pragma once

#include <QByteArray>
#include <QString>

namespace base {

// Two upper-case digits per byte, high half first; direction +1 takes the
// bytes from the first to the last, -1 from the last to the first.
QString HexText(const QByteArray& bytes, int direction);

// Appends "0" to "9" or "A" to "F" for a value 0 to 15.
void AppendHexDigit(QString& text, int value);

// n bytes from 2n hexadecimal digits; a pair that is not two digits gives 0.
QByteArray HexToBytes(const QString& text, int n);

} // namespace base
