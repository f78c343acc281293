/*
 * Checks that FormatFieldValue fills the whole field with stars when a number needs more than the
 * field's width. An exact fit, such as 1234.50 in width 7 or -12345 in width 6, is written as it
 * is.
 */
#include "base/RaFields.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace base;

namespace {

// A number cut to its field would read back as another number.
TEST(FieldOverflowTest, ValueWiderThanItsFieldFillsItWithStars)
{
    const qint32 negative = -12345;
    const quint16 word = 65535;
    const double real = 1234.5;
    const struct {
        const void* value;
        int type;
        int width;
        int decimals;
        const char* field;
    } rows[] = {
        {&word, FvWord, 3, 0, "***"},
        {&negative, FvLongInt, 5, 0, "*****"},
        {&real, FvDouble, 4, 2, "****"},
        {&real, FvDouble, 7, 2, "1234.50"},
        {&negative, FvInt32, 6, 0, "-12345"},
    };
    for (const auto& row : rows) {
        // The extra '#' past the width must survive, which shows the formatter writes no more than
        // width bytes.
        QByteArray field(row.width + 1, '#');
        FormatFieldValue(field.data(), row.value, row.width, row.decimals, row.type);
        EXPECT_EQ(field, QByteArray(row.field) + '#') << row.field;
    }
}

} // namespace
