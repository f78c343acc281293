/*
 * Checks how field kinds shape their settings, convert typed text in and out, validate it, pack
 * small numbers, dates and times into their stored forms, and bind to variables. Most tests walk a
 * table of rows, each naming its case, through one free function from RaFieldKind. The Field
 * helper builds settings by applying the kind's defaults first, so each row's width and decimals
 * override them. Tests that can show a message box keep a TScriptedUi alive for the whole test, so
 * the boxes are recorded in its list and can be counted.
 */
#include "ui/RaFieldKind.h"

#include "base/RaCodePage.h"
#include "support/ScriptedUi.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A field of the kind with its defaults, then the width and decimals given.
TFieldSettings Field(TTypEdit kind, int maxLength, qint32 maxDec = 0)
{
    // ApplyKindDefaults may overwrite MaxLength and MaxDec (teTinyByte forces width 2), so the
    // given width and decimals are set only after it; the autoMaxLen flag it updates is dropped.
    TFieldSettings s;
    s.TypEdit = kind;
    bool autoMaxLen = true;
    ApplyKindDefaults(s, autoMaxLen);
    s.MaxLength = maxLength;
    s.MaxDec = maxDec;
    return s;
}

// Takes the settings by value, so calls can be nested as in With(Field(...), ...).
TFieldSettings With(TFieldSettings s, TTypOConv conversion)
{
    s.TypOConv = conversion;
    return s;
}

TFieldSettings Truncating(TFieldSettings s)
{
    s.TruncDec = true;
    return s;
}

// Sets SimulDate, the date the field takes as today when it completes a partial date.
TFieldSettings Simulated(TFieldSettings s, const char* today)
{
    s.SimulDate = QString::fromLatin1(today);
    return s;
}

// Quotes the text so that a failing comparison shows leading and trailing blanks.
std::string Show(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

} // namespace

TEST(FieldKindTest, KindDefaultsFixWidthsAndDropDecimals)
{
    TFieldSettings s;
    s.MaxLength = 20;
    s.MaxDec = 3;
    bool autoMaxLen = true;
    // teExtended keeps the given width and decimals and leaves autoMaxLen set; switching the same
    // settings to teTinyByte then forces width 2, no decimals, zero padding with checking, and
    // clears autoMaxLen.
    s.TypEdit = teExtended;
    ApplyKindDefaults(s, autoMaxLen);
    EXPECT_EQ(s.MaxDec, 3) << "decimals belong to teExtended";
    EXPECT_EQ(s.MaxLength, 20);
    EXPECT_TRUE(autoMaxLen);
    s.TypEdit = teTinyByte;
    ApplyKindDefaults(s, autoMaxLen);
    EXPECT_EQ(s.MaxDec, 0);
    EXPECT_EQ(s.MaxLength, 2);
    EXPECT_FALSE(autoMaxLen);
    EXPECT_EQ(s.TypOConv, tocInsLNull | tocCheck);
    // Reapplied to the same settings, teDatum sets width 8 (dd.mm.yy) and blank removal on input.
    s.TypEdit = teDatum;
    ApplyKindDefaults(s, autoMaxLen);
    EXPECT_EQ(s.MaxLength, 8);
    EXPECT_EQ(s.TypIConv, TTypIConv(ticDelSpace));
}

TEST(FieldKindTest, InputConversion)
{
    struct Row {
        const char* text;
        TTypIConv conversion;
        bool unbound;
        const char* expected;
    } rows[] = {
        {"007", ticDelSpace | ticDelNull, true, "7"},     // leading zeros out, unbound loses the tail
        {"007", ticDelSpace | ticDelNull, false, "7  "},  // a bound field keeps its width
        {"000", ticDelNull, true, "  0"},                 // the last character stays
        {"0", ticDelNull, true, "0"},                     // a single character is left alone
        {"1007", ticDelNull, true, "1007"},               // only leading zeros
        {"  ab ", ticDelSpace, false, "ab   "},
        {"ab  ", ticDelRSpace, false, "ab"},
        {"  ab  ", {}, true, "  ab  "},
    };
    // Unbound text is trimmed to its result, while bound text keeps its original length padded
    // with blanks, as the two "007" rows show.
    for (const Row& r : rows)
        EXPECT_EQ(ApplyInputConversion(QString::fromLatin1(r.text), r.conversion, r.unbound),
                  QString::fromLatin1(r.expected))
            << r.text;
}

TEST(FieldKindTest, OutputConversion)
{
    struct Row {
        const char* why;
        TFieldSettings settings;
        const char* text;
        const char* expected;
    } rows[] = {
        {"whole number right-aligned", Field(teInteger, 5), "007", "    7"},
        {"decimal comma, two decimals", Field(teExtended, 8, 2), "3,5", "    3.50"},
        {"blank number is zero", Field(teExtended, 8, 2), "", "    0.00"},
        {"zero with decimals", Field(teExtended, 8, 2), "0,00", "    0.00"},
        {"up to 3 decimals padded to 3", Field(teExtended, 10, -3), "12.5", "    12.500"},
        {"up to 3 decimals, as many as fit", Field(teExtended, 5, -3), "12", "12.00"},
        {"typed decimals beyond 3 kept", Field(teExtended, 10, -3), "1.23456", "   1.23456"},
        {"typed decimals cut to 3 and rounded", Truncating(Field(teExtended, 10, -3)), "1.23456", "     1.235"},
        {"exponent left alone", Field(teExtended, 8, 2), "1E5", "1E5"},
        {"word out of range stays as typed", Field(teWord, 5), "70000", "70000"},
        {"longword out of range stays as typed", Field(teLongword, 10), "4294967296", "4294967296"},
        {"small number gets a leading zero", Field(teDimerous, 2), "7", "07"},
        {"blank small number stays blank", Field(teTinyByte, 2), "", "  "},
        {"digits are not reformatted", Field(teDigits, 6), " 0012", "0012  "},
        {"text padded on the right", Field(teString, 5), "ab", "ab   "},
        {"width 0 switches conversion off", Field(teInteger, 0), " 07 ", " 07 "},
        {"date completed with the field's today", Simulated(Field(teDatum, 8), "15.06.23"), "1203", "12.03.23"},
        {"impossible date laid into 8 blanks", Field(teDatum, 8), "310223", "310223  "},
        {"four-digit year taken whole", Field(teDatum, 8), "15.03.2026", "15.03.26"},
        {"four-digit year without points", Field(teDatum, 8), "15032026", "15.03.26"},
        {"year outside the two-digit window stays as typed", Field(teDatum, 8), "15.03.1926", "15.03.1926"},
        {"time completed with zeros", Field(teCas, 8), "12", "12:00:00"},
        {"blank date", Field(teDatum, 8), "", "        "},
        {"zero cleared", With(Field(teExtended, 8, 2), tocInsLSpace | tocCheck | tocClearStrempty), "0", "        "},
        {"trimmed", With(Field(teInteger, 5), tocInsLSpace | tocTrim), "7", "7"},
        {"comma to point in text", With(Field(teString, 5), tocInsRSpace | tocPointToDot), "1,5", "1.5  "},
        {"left edge", With(Field(teString, 5), tocLAlign), "  ab ", "ab   "},
        {"right edge", With(Field(teString, 5), tocRAlign), " ab  ", "   ab"},
    };
    // Rows are compared through Show, so a mismatch prints both texts between quotes.
    for (const Row& r : rows)
        EXPECT_EQ(Show(ConvertOutputText(QString::fromLatin1(r.text), r.settings)), Show(QString::fromLatin1(r.expected)))
            << r.why;
}

TEST(FieldKindTest, ValidationMessages)
{
    // The range message ends with the kind's upper limit, appended in each row; an empty QString
    // in a row means the text is valid.
    const QString range = QStringLiteral("Číslo smí být v rozsahu: 0-");
    const QString badNumber = QStringLiteral("Máte špatně napsané číslo!");
    struct Row {
        const char* why;
        TFieldSettings settings;
        const char* text;
        QString message; // empty: valid
    } rows[] = {
        {"fits", Field(teExtended, 8, 2), "3,5", {}},
        {"12345.00 does not fit 6", Field(teExtended, 6, 2), "12345",
         QStringLiteral("Chyba! Číslo musí obsahovat desetinných míst 2")},
        {"exponent", Field(teExtended, 8, 2), "1e3", QStringLiteral("Exponent v čísle není povolen!")},
        {"letters", Field(teInteger, 5), "1x", badNumber},
        {"beyond 32 bits", Field(teInteger, 11), "3000000000", badNumber},
        {"word too big", Field(teWord, 5), "70000", range + "65535"},
        {"word negative", Field(teWord, 5), "-1", range + "65535"},
        {"limit wider than the field", Field(teWord, 4), "-1", range + "9999"},
        {"longword too big", Field(teLongword, 10), "4294967296", range + "4294967295"},
        {"longword limit", Field(teLongword, 10), "4294967295", {}},
        {"tiny byte negative", Field(teTinyByte, 2), "-5", range + "99"},
        {"tiny byte marker", Field(teTinyByte, 2), "##", {}},
        {"tiny byte top", Field(teTinyByte, 2), "99", {}},
        {"dimerous top", Field(teDimerous, 2), "94", {}},
        // the dimerous code holds 0 to 94: 95 to 99 would be stored as 0
        {"dimerous beyond its code", Field(teDimerous, 2), "95", range + "94"},
        {"dimerous negative", Field(teDimerous, 2), "-5", range + "94"},
        {"blank small number", Field(teDimerous, 2), "", {}},
        {"impossible date", Field(teDatum, 8), "31.02.23", QStringLiteral("Chybně zadané datum!")},
        {"blank date", Field(teDatum, 8), "        ", {}},
        {"four-digit year", Field(teDatum, 8), "15.03.2026", {}},
        {"four-digit year makes it impossible", Field(teDatum, 8), "29.02.2025", QStringLiteral("Chybně zadané datum!")},
        {"year the field cannot hold", Field(teDatum, 8), "15.03.1926", QStringLiteral("Chybně zadané datum!")},
        {"impossible time", Field(teCas, 8), "25:00", QStringLiteral("Chybně zadaný čas!")},
        {"width 0 checks nothing", Field(teInteger, 0), "abc", {}},
        {"no tocCheck", With(Field(teInteger, 5), tocInsLSpace), "abc", {}},
        {"free text", Field(teString, 5), "1e3", {}},
    };
    // FieldTextError returns the message without showing it; ValidateFieldText below is the one
    // that can display it.
    for (const Row& r : rows)
        EXPECT_EQ(FieldTextError(QString::fromLatin1(r.text), r.settings), r.message)
            << r.why;
}

TEST(FieldKindTest, ValidationShowsItsMessageOnlyWhenAsked)
{
    // The scripted UI records each message box instead of showing it, so the box count proves
    // whether one appeared.
    testing_support::TScriptedUi ui;
    EXPECT_FALSE(ValidateFieldText(QStringLiteral("70000"), Field(teWord, 5), false));
    EXPECT_TRUE(ui.boxes.empty());
    // With the flag set, the message appears once under the caption "Chyba!", and the field name
    // given is added as a second line.
    EXPECT_FALSE(ValidateFieldText(QStringLiteral("70000"), Field(teWord, 5), true, QStringLiteral("Pole Množství")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Číslo smí být v rozsahu: 0-65535\nPole Množství"));
}

TEST(FieldKindTest, DimerousCodes)
{
    // Every value from 0 to 94 must survive encoding and decoding; with no output conversion the
    // decoded text has no leading zero.
    for (int v = 0; v <= 94; ++v)
        EXPECT_EQ(DecodeDimerous(EncodeDimerous(QString::number(v)), {}), QString::number(v)) << v;
    EXPECT_EQ(EncodeDimerous(QStringLiteral("0")), '0');
    EXPECT_EQ(EncodeDimerous(QStringLiteral("79")), char(127));
    EXPECT_EQ(EncodeDimerous(QStringLiteral("80")), '!');
    EXPECT_EQ(EncodeDimerous(QStringLiteral("94")), '/');
    // A value past 94 encodes the same as 0, which is why validation rejects 95 to 99 for this
    // kind.
    EXPECT_EQ(EncodeDimerous(QStringLiteral("95")), '0') << "outside the code";
    EXPECT_EQ(EncodeDimerous(QStringLiteral("  ")), ' ');
    // With tocInsLNull a blank code decodes to an empty text and '7' decodes to "07".
    EXPECT_EQ(DecodeDimerous(' ', tocInsLNull | tocCheck), QString());
    EXPECT_EQ(DecodeDimerous('7', tocInsLNull | tocCheck), QStringLiteral("07"));
}

TEST(FieldKindTest, TinyByteCodes)
{
    // Tiny bytes cover 0 to 99 plus the "##" marker (code 254); out-of-range values such as 100
    // and -1 encode as 255, and a blank text encodes as a blank.
    for (int v = 0; v <= 99; ++v)
        EXPECT_EQ(DecodeTinyByte(EncodeTinyByte(QString::number(v)), {}), QString::number(v)) << v;
    struct Row {
        const char* text;
        int code;
    } rows[] = {{"5", '5'}, {"10", 'A'}, {"42", '\''}, {"99", 21}, {"##", 254}, {"100", 255}, {"-1", 255}, {"", ' '}};
    for (const Row& r : rows)
        EXPECT_EQ(quint8(EncodeTinyByte(QString::fromLatin1(r.text))), r.code) << r.text;
    EXPECT_EQ(DecodeTinyByte(char(254), tocInsLNull | tocCheck), QStringLiteral("##"));
    // A byte outside the code table decodes as "255", the same as an out-of-range value.
    EXPECT_EQ(DecodeTinyByte('*', {}), QStringLiteral("255")) << "the asterisk is no code";
    EXPECT_EQ(DecodeTinyByte('5', tocInsLNull | tocCheck), QStringLiteral("05"));
}

TEST(FieldKindTest, StoredFormsOfBoundFields)
{
    const TTypOConv small = tocInsLNull | tocCheck;
    // Stored forms drop the separators: a 6-character date gains two points, a 4-character time
    // one colon; with stored width 0 the text passes unchanged.
    EXPECT_EQ(ExpandFieldText(QStringLiteral("010124"), teDatum, {}, 6), QStringLiteral("01.01.24"));
    EXPECT_EQ(ExpandFieldText(QStringLiteral("      "), teDatum, {}, 6), QStringLiteral("        "));
    EXPECT_EQ(ExpandFieldText(QStringLiteral("123045"), teCas, {}, 6), QStringLiteral("12:30:45"));
    EXPECT_EQ(ExpandFieldText(QStringLiteral("1230"), teCas, {}, 4), QStringLiteral("12:30"));
    EXPECT_EQ(ExpandFieldText(QStringLiteral("A"), teTinyByte, small, 1), QStringLiteral("10"));
    EXPECT_EQ(ExpandFieldText(QStringLiteral("12.03.24"), teDatum, {}, 0), QStringLiteral("12.03.24"));

    EXPECT_EQ(CompactFieldText(QStringLiteral("01.01.24"), teDatum, 6), QStringLiteral("010124"));
    EXPECT_EQ(CompactFieldText(QStringLiteral("01.01.24"), teDatum, 8), QStringLiteral("01.01.24"));
    EXPECT_EQ(CompactFieldText(QStringLiteral("12:30"), teCas, 4), QStringLiteral("1230"));
    // The byte is checked after conversion to code page 1250, because the "##" marker is stored as
    // byte 254.
    EXPECT_EQ(base::ToCp1250(CompactFieldText(QStringLiteral("##"), teTinyByte, 1)), QByteArray(1, char(254)));
    EXPECT_EQ(CompactFieldText(QStringLiteral("07"), teDimerous, 1), QStringLiteral("7"));

    // The displayed width of a bound field is its stored width plus the separators, or 2 for a
    // one-byte small number.
    EXPECT_EQ(BoundTextWidth(teDatum, 6), 8);
    EXPECT_EQ(BoundTextWidth(teCas, 4), 5);
    EXPECT_EQ(BoundTextWidth(teDimerous, 1), 2);
    EXPECT_EQ(BoundTextWidth(teString, 6), 6);
}

TEST(FieldKindTest, SimulatedDate)
{
    testing_support::TScriptedUi ui;
    QString simul;
    // A compact date surrounded by blanks is accepted and saved with points.
    EXPECT_TRUE(SetSimulatedDateText(simul, QStringLiteral(" 010223 ")));
    EXPECT_EQ(simul, QStringLiteral("01.02.23"));
    // A rejected date leaves the stored text as it was and shows exactly one message box.
    EXPECT_FALSE(SetSimulatedDateText(simul, QStringLiteral("31.02.23")));
    EXPECT_EQ(simul, QStringLiteral("01.02.23")) << "an invalid date changes nothing";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Chybně zadané datum!"));
    // An empty text clears the simulated date and still counts as success.
    EXPECT_TRUE(SetSimulatedDateText(simul, QString()));
    EXPECT_TRUE(simul.isEmpty());

    int month = 0, year2 = 0;
    TFieldSettings s = Simulated(Field(teDatum, 8), "15.06.23");
    // ApplySimulatedDate gives the month and two-digit year of SimulDate; it fails for a date
    // without points and for a field that is not a date.
    EXPECT_TRUE(ApplySimulatedDate(s, month, year2));
    EXPECT_EQ(month, 6);
    EXPECT_EQ(year2, 23);
    s.SimulDate = QStringLiteral("150623");
    EXPECT_FALSE(ApplySimulatedDate(s, month, year2)) << "only the form dd.mm.yy";
    EXPECT_FALSE(ApplySimulatedDate(Simulated(Field(teCas, 8), "15.06.23"), month, year2));
}

TEST(FieldKindTest, BoundVariables)
{
    // The literal is split after \x9e because a hex escape would otherwise also consume the digits
    // c and d.
    char record[] = "ab\x9e" "cd";
    // The binding covers bytes 1 to 3; it reads them as code page 1250 and writes "š" followed by
    // two blanks, leaving bytes 0 and 4 as they were.
    auto field = BindCharField(record + 1, 3);
    EXPECT_EQ(field->Load(), QStringLiteral("bžc"));
    field->Store(QStringLiteral("š"));
    EXPECT_EQ(QByteArray(record, 5), QByteArray("a\x9a  d")) << "1250 bytes, blank-padded, neighbours untouched";

    QByteArray buffer("0123");
    // Only two bytes of the buffer follow offset 2, so "xyz" is cut to "xy".
    auto range = BindByteRange(buffer, 2, 4);
    range->Store(QStringLiteral("xyz"));
    EXPECT_EQ(buffer, QByteArray("01xy")) << "nothing written past the buffer";

    qint32 number = 5;
    auto typed = BindInt32(number, 6);
    EXPECT_FALSE(typed->IsCharField());
    // Leading blanks are skipped when parsing; a text that fails to parse leaves the variable
    // unchanged.
    typed->Store(QStringLiteral("   -12"));
    EXPECT_EQ(number, -12);
    typed->Store(QStringLiteral("1x"));
    EXPECT_EQ(number, -12) << "a text that is no number is not stored";

    long double amount = 0;
    auto extended = BindExtended(amount, 8);
    extended->Store(QStringLiteral("    3.50"));
    EXPECT_EQ(amount, 3.5L);
    // Load gives the value without the padding or fixed decimals it was stored with.
    EXPECT_EQ(extended->Load(), QStringLiteral("3.5"));
}
