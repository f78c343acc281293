#include "report/draw/SestBarc.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Modules as hexadecimal digits, eight to a byte (a last short group left
// aligned), the form outside encoders print them in.
std::string Hex(const QString& modules)
{
    std::string out;
    for (qsizetype i = 0; i < modules.size(); i += 8) {
        const QString group = modules.mid(i, 8);
        int v = 0;
        for (QChar c : group)
            v = v * 2 + (c == QLatin1Char('1'));
        char buf[4];
        if (group.size() <= 4)
            std::snprintf(buf, sizeof buf, "%X", v << (4 - group.size()));
        else
            std::snprintf(buf, sizeof buf, "%02X", v << (8 - group.size()));
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

std::string Modules(int type, const char* text, bool check = false)
{
    return Hex(BarcodeModules(EncodeBarcode(type, QString::fromUtf8(text), check)));
}

} // namespace

TEST(BarcodeTest, ModuleSequencesOfCanonicalCodes)
{
    // the published patterns (wide elements of two modules), as an
    // independent encoder prints them
    struct TCase { int Type; const char* Text; bool Check; const char* Hex; };
    const TCase cases[] = {
        {bcCode39, "0A", false, "96 D5 36 B5 2D 2D A"},
        {bcCode39Full, "a", false, "96 D4 A4 B5 2D 2D A"},          // "+A"
        {bcCode128B, "1A", false, "D2 13 9A 8C 4F 4C 75 8"},        // mod 103 check 84
        {bcCode128C, "12345", false, "D3 99 B3 B7 5D 89 79 8E B"},  // 01 23 45
        {bcCode93, "A0", false, "AF 6A 22 91 AA 15 7A"},            // C and K added
        {bcCode93Full, "a", false, "AF 4C B5 11 28 B5 7A"},
        {bcCodabar, "1", false, "B2 55 94 96"},                     // A1B
        {bcEan13, "400638133393", true, "A3 53 AF 7A 25 9A A1 42 85 D2 16 6A"},
        {bcEan8, "963850", true, "A3 45 AF 7A A9 13 B9 66 A"},      // zeros in front, then the check digit
        {bcEan8, "9638507", true, "A2 D7 BD 6E A9 DC A2 5C A"},
        {bcUpcA, "01234567890", true, "A3 4C 93 7A 8D 8A A8 44 91 D3 94 EA"},
        {bcUpcE0, "425261", true, "A7 49 B9 36 BC CA A"},
        {bcUpcSupp2, "12", false, "B3 29 3"},
        {bcUpcSupp5, "52495", false, "B7 29 34 EA 2D 62"},
        {bcMsi, "1234", false, "D2 4D 26 92 6D 34 93 49 2"},      // mod 10 check 4
        // 2 of 5 with wide = 2 modules: start 1010, 1 in bars and 2 in spaces, stop 1101
        {bc2of5Interleaved, "12", false, "AD 2B 34"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Modules(c.Type, c.Text, c.Check), c.Hex) << BCdata[c.Type].Name << " " << c.Text;
}

TEST(BarcodeTest, CheckDigits)
{
    EXPECT_EQ(EanCheckDigit(QStringLiteral("400638133393")), 1);
    EXPECT_EQ(EanCheckDigit(QStringLiteral("9638507")), 4);
    EXPECT_EQ(EanCheckDigit(QStringLiteral("01234567890")), 5);
    EXPECT_EQ(EanCheckDigit(QStringLiteral("000123456789")), 5);
    EXPECT_EQ(MsiCheckDigit(QStringLiteral("1234")), 4);
    EXPECT_EQ(MsiCheckDigit(QStringLiteral("1234567")), 4);
    // UPC-E checks over its UPC-A number, number system included
    struct TCase { const char* E; const char* A; };
    const TCase expansions[] = {
        {"04252614", "042100005264"}, // last digit 0-2: maker d1 d2 d6 0 0, item 0 0 d3 d4 d5
        {"01234531", "012300000451"}, // 3: maker d1 d2 d3 0 0, item 0 0 0 d4 d5
        {"01234543", "012340000053"}, // 4: maker d1 .. d4 0, item 0 0 0 0 d5
        {"11234562", "112345000062"}, // 5-9: maker d1 .. d5, item 0 0 0 0 d6
    };
    for (const TCase& c : expansions)
        EXPECT_EQ(UpcEToUpcA(QString::fromLatin1(c.E)), c.A) << c.E;
    const TBarcodeCode e0 = EncodeBarcode(bcUpcE0, QStringLiteral("425261"), true);
    EXPECT_EQ(e0.Shown, QStringLiteral("4252614"));
    EXPECT_EQ(EncodeBarcode(bcUpcE0, QStringLiteral("04252614"), true).Shown, QStringLiteral("4252614"))
        << "the full form with its number system";
    // modulo 43: "CODE39" gets "W"
    EXPECT_EQ(BarcodeModules(EncodeBarcode(bcCode39, QStringLiteral("CODE39"), true)),
              BarcodeModules(EncodeBarcode(bcCode39, QStringLiteral("CODE39W"), false)));
}

TEST(BarcodeTest, Ean8Or13ByLengthAndTheCheckSwitch)
{
    const TBarcodeCode on = EncodeBarcode(bcEan8or13, QStringLiteral("123456789"), true);
    EXPECT_EQ(on.Type, bcEan13);
    EXPECT_EQ(on.Shown, QStringLiteral("0001234567895"));
    const TBarcodeCode off = EncodeBarcode(bcEan8or13, QStringLiteral("123456789"), false);
    EXPECT_EQ(off.Shown, QStringLiteral("0001234567890")) << "the appended place keeps its 0";
    EXPECT_EQ(EncodeBarcode(bcEan8or13, QStringLiteral("1234567"), true).Type, bcEan8);
    // with the switch off the text's own last digit is encoded
    EXPECT_EQ(EncodeBarcode(bcEan13, QStringLiteral("4006381333937"), false).Shown, QStringLiteral("4006381333937"));
    EXPECT_EQ(EncodeBarcode(bcEan13, QStringLiteral("4006381333937"), true).Shown, QStringLiteral("4006381333931"));
}

TEST(BarcodeTest, DataTheSymbologyCannotHoldIsAdjusted)
{
    // each text draws exactly what its adjusted form draws
    struct TCase { int Type; const char* Text; const char* Adjusted; const char* Why; };
    const TCase cases[] = {
        {bcEan13, "12A4", "1204", "a non-digit of a digits-only code is 0"},
        {bcCode128C, "12-4", "1204", "a non-digit of a digits-only code is 0"},
        {bcMsi, " 9x ", "90", "trimmed, then the letter is 0"},
        {bc2of5Interleaved, "123", "12", "an odd last digit is dropped"},
        {bc2of5Interleaved, "1234567", "123456", "an odd last digit is dropped"},
        {bcCode39, "aBc", "B", "lower case is outside Code 39 and skipped"},
        {bcCode39, "ŽLUŤ", "LU", "outside Code 39"},
        {bcCode39Full, "kůň", "k", "outside ASCII is dropped"},
        {bcCode93, "a1", "1", "outside Code 93"},
        {bcCode93Full, "éa", "a", "outside ASCII"},
        {bcCode128B, "AŽB", "A B", "outside Code 128: a blank"},
        {bcCode128A, "xŘ", "X ", "set A in capitals; outside the set a blank"},
        {bcCode128B, "a\tb", "a b", "a control character outside set B"},
        {bcCodabar, "A12", "12", "the start and stop letters are the code's own"},
        {bcCodabar, "1*2", "12", "outside Codabar"},
        {bcEan13, "99123456789012", "9123456789012", "the last 13 digits"},
        {bcEan8, "123456789", "23456789", "the last 8 digits"},
        {bcUpcA, "9012345678905", "012345678905", "the last 12 digits"},
        {bcUpcE1, "04252614", "4252614", "the last 7 digits"},
        {bcUpcSupp2, "123", "23", "the last 2 digits"},
        {bcUpcSupp5, "9952495", "52495", "the last 5 digits"},
    };
    for (const TCase& c : cases) {
        for (const bool check : {false, true}) {
            const TBarcodeCode code = EncodeBarcode(c.Type, QString::fromUtf8(c.Text), check);
            const TBarcodeCode adjusted = EncodeBarcode(c.Type, QString::fromUtf8(c.Adjusted), check);
            EXPECT_FALSE(code.Elements.empty()) << BCdata[c.Type].Name << " \"" << c.Text << "\"";
            EXPECT_EQ(BarcodeModules(code), BarcodeModules(adjusted))
                << BCdata[c.Type].Name << " \"" << c.Text << "\": " << c.Why;
        }
    }
    // the digits shown are the digits drawn
    EXPECT_EQ(EncodeBarcode(bcEan13, QStringLiteral("12A4"), false).Shown, QStringLiteral("0000000012040"));
    EXPECT_EQ(EncodeBarcode(bcEan8, QStringLiteral("123456789"), false).Shown, QStringLiteral("23456789"));
    EXPECT_EQ(EncodeBarcode(bcEan8, QStringLiteral("123456789"), true).Shown, QStringLiteral("23456785"));
    EXPECT_EQ(EncodeBarcode(bcCode128C, QStringLiteral("12A4"), false).Shown, QStringLiteral("1204"));
    // Code 128A of "x" is Code 128A of "X", and a blank is a symbol of its own
    EXPECT_NE(BarcodeModules(EncodeBarcode(bcCode128B, QStringLiteral("AŽB"), false)),
              BarcodeModules(EncodeBarcode(bcCode128B, QStringLiteral("AB"), false)));
    // nothing left of the text: start and stop only
    EXPECT_EQ(BarcodeModules(EncodeBarcode(bcCode39, QStringLiteral("abc"), false)),
              BarcodeModules(EncodeBarcode(bcCode39, QStringLiteral("-"), false)).remove(13, 13));

    const TBarcodeCode empty = EncodeBarcode(bcEan13, QStringLiteral("  "), false);
    EXPECT_TRUE(empty.Elements.empty()) << "an empty text draws no bars";
    EXPECT_FALSE(EncodeBarcode(bcCode39, QStringLiteral(" A "), false).Elements.empty()) << "a blank is Code 39 data";
    EXPECT_EQ(EncodeBarcode(bcUpcSupp2, QStringLiteral("5"), false).Shown, QStringLiteral("05"));
}

TEST(BarcodeTest, WidthListsAndTypeNames)
{
    EXPECT_EQ(BarWidthToText(9), QStringLiteral("1,13"));
    EXPECT_EQ(BarWidthToText(8), QStringLiteral("1,00"));
    EXPECT_EQ(BarWidthToText(200), QStringLiteral("1,00"));
    EXPECT_EQ(BarWidthToText(1), QStringLiteral("0,50"));
    EXPECT_EQ(BarWidthFromIndex(-1), 8);
    EXPECT_EQ(BarWidthFromIndex(36), 8);
    EXPECT_EQ(BarWidthFromIndex(35), 128);
    QStringList widths;
    FillBarWidths(widths);
    ASSERT_EQ(widths.size(), 36);
    EXPECT_EQ(widths.first(), QStringLiteral("0,50"));
    EXPECT_EQ(widths[4], QStringLiteral("1,00"));
    EXPECT_EQ(widths.last(), QStringLiteral("16,00"));
    QStringList types;
    FillBarcodeTypes(types);
    ASSERT_EQ(types.size(), 21);
    EXPECT_EQ(types[7], QStringLiteral("Code 128C"));
    EXPECT_EQ(types[20], QStringLiteral("EAN 8/13"));
}

namespace {

QImage Drawn(int type, const char* text, bool showText, int angle, QRect rect)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(qRgb(200, 200, 200));
    QPainter painter(&image);
    DrawBarcode(painter, rect, type, QString::fromLatin1(text), false, showText, true, angle, 2);
    return image;
}

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 60;
}

} // namespace

TEST(BarcodeTest, DrawsBarsTurnedAndTextUpright)
{
    // EAN-13 at a module of 2 pixels: the first guard bar at 0-1, a space at 2-3
    QImage plain = Drawn(bcEan13, "400638133393", false, 0, QRect(10, 10, 300, 100));
    EXPECT_TRUE(Dark(plain, 10, 50));
    EXPECT_TRUE(Dark(plain, 11, 50));
    EXPECT_FALSE(Dark(plain, 12, 50));
    EXPECT_EQ(plain.pixel(300, 50), qRgb(255, 255, 255)) << "the rectangle gets the background";
    EXPECT_EQ(plain.pixel(5, 5), qRgb(200, 200, 200));

    // with the digits the bars begin 8 modules in and stop 11 modules above the bottom
    QImage text = Drawn(bcEan13, "400638133393", true, 0, QRect(10, 10, 300, 100));
    EXPECT_FALSE(Dark(text, 10, 40));
    EXPECT_TRUE(Dark(text, 26, 40));
    EXPECT_TRUE(Dark(text, 26, 100)) << "guard bars reach h - 5 m";
    int digitInk = 0;
    for (int y = 88; y < 110; ++y)
        for (int x = 10; x < 26; ++x)
            digitInk += Dark(text, x, y);
    EXPECT_GT(digitInk, 5) << "the first digit left of the bars";

    // turned by 90 degrees about the top-left corner: the bars run along x
    QImage turned = Drawn(bcCode39, "AB", false, 90, QRect(100, 300, 100, 50));
    EXPECT_TRUE(Dark(turned, 120, 299)) << "the first bar goes up from the corner";
    EXPECT_FALSE(Dark(turned, 120, 310));

    // POSTNET short bars stand on the tall bars' baseline
    QImage post = Drawn(bcPostNet, "1", false, 0, QRect(10, 10, 200, 50));
    EXPECT_TRUE(Dark(post, 10, 15)) << "frame bar, tall";
    EXPECT_FALSE(Dark(post, 16, 15)) << "first bar of 1 is short";
    EXPECT_TRUE(Dark(post, 16, 55));

    // a letter in a digits-only code prints as 0: the same picture as the digits
    EXPECT_EQ(Drawn(bcEan13, "12A4", true, 0, QRect(10, 10, 300, 100)),
              Drawn(bcEan13, "1204", true, 0, QRect(10, 10, 300, 100)));
}
