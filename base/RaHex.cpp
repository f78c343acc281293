/*
 * Converts bytes to upper-case hexadecimal text and back. HexText emits two digits per byte
 * through AppendHexDigit, in forward or reversed byte order. HexToBytes fills a zero-filled array
 * of fixed length from pairs of digits.
 */
#include "base/RaHex.h"

namespace base {

void AppendHexDigit(QString& text, int value)
{
    static const char digits[] = "0123456789ABCDEF";
    text += QLatin1Char(digits[value & 0x0F]);
}

QString HexText(const QByteArray& bytes, int direction)
{
    QString text;
    text.reserve(bytes.size() * 2);
    const int n = int(bytes.size());
    for (int i = 0; i < n; ++i) {
        const auto byte = quint8(bytes.at(direction < 0 ? n - 1 - i : i));
        AppendHexDigit(text, byte >> 4);
        AppendHexDigit(text, byte & 0x0F);
    }
    return text;
}

static int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QByteArray HexToBytes(const QString& text, int n)
{
    // A byte with no full digit pair in the text stays 0: "4142F" with n 3 gives 0x41 0x42 0x00.
    QByteArray bytes(qMax(n, 0), '\0');
    for (int i = 0; i < bytes.size() && 2 * i + 1 < text.size(); ++i) {
        const int high = HexDigitValue(text.at(2 * i));
        const int low = HexDigitValue(text.at(2 * i + 1));
        if (high >= 0 && low >= 0)
            bytes[i] = char(high * 16 + low);
    }
    return bytes;
}

} // namespace base
