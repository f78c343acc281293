/*
 * Checks the two hex helpers: HexText prints bytes as upper-case digit pairs in either direction,
 * and HexToBytes reads a fixed number of pairs, giving zero for any pair that is no number.
 */
#include "base/RaHex.h"

#include <gtest/gtest.h>

using namespace base;

TEST(HexTest, HexTextRunsEitherWay)
{
    const QByteArray bytes("\x01\xAB", 2);
    EXPECT_EQ(HexText(bytes, 1), QStringLiteral("01AB"));
    // A negative direction starts from the last byte, so 01 AB prints as AB01.
    EXPECT_EQ(HexText(bytes, -1), QStringLiteral("AB01"));
    EXPECT_EQ(HexText(QByteArray(), 1), QString());
    EXPECT_EQ(HexText(QByteArray::fromHex("0123456789abcdef"), 1), QStringLiteral("0123456789ABCDEF"));
}

TEST(HexTest, HexToBytesGivesZeroForPairsThatAreNoNumber)
{
    struct {
        const char* text;
        int n;
        const char* expected; // hexadecimal
    } rows[] = {
        {"01aBff", 3, "01abff"},
        {"0G7F", 2, "007f"},   // "0G" is no number
        {"A1B", 2, "a100"},    // an incomplete pair gives 0
        {"", 2, "0000"},
        {"0102", 1, "01"},     // digits beyond 2n are ignored
    };
    for (const auto& row : rows)
        EXPECT_EQ(HexToBytes(QString::fromLatin1(row.text), row.n), QByteArray::fromHex(row.expected)) << row.text;
}
