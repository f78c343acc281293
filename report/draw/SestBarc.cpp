/*
 * Turns a text into the bars and spaces of one of 21 one-dimensional symbologies and paints them
 * with a QPainter. EncodeBarcode cleans the text according to the type's BCdata entry, then hands
 * it to one encoder per symbology, which pushes elements through a TBuilder into
 * TBarcodeCode::Elements. Each element carries a kind and a width index 0..3. DrawBarcode encodes
 * first, then turns the indices into pixel widths from the module width and BarcodeRatio. It draws
 * each element as a turned polygon, advancing along the bar direction, and finally the
 * human-readable text. The list helpers at the end serve the designer's type and width choices.
 */
#include "report/draw/SestBarc.h"

#include "base/RaFormat.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace report {

// Indexed by TBarcodeType, so the order must follow the enum. The Num flag decides in
// EncodeBarcode whether the text is trimmed and whether non-digits become '0'.
const TBCdata BCdata[BarcodeTypeCount] = {
    {"2/5 interleaved", true}, {"2/5 industrial", true}, {"2/5 matrix", true}, {"Code 39", false},
    {"Code 39 Full", false},   {"Code 128A", false},     {"Code 128B", false},  {"Code 128C", true},
    {"Code 93", false},        {"Code 93 Full", false},  {"MSI", true},         {"PostNet", true},
    {"Codebar", false},        {"EAN 8", true},          {"EAN 13", true},      {"UPC-A", true},
    {"UPC-E0", true},          {"UPC-E1", true},         {"UPC Supp2", true},   {"UPC Supp5", true},
    {"EAN 8/13", true},
};

namespace {

// Widths in eighths, so 4 is "0,50" and 128 is "16,00". FillBarWidths lists all 36, and
// BarWidthFromIndex checks its index against the same count.
const int BarWidths[36] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24,  26,
                           28, 30, 32, 34, 36, 38, 40, 44, 48, 52, 56, 60, 64, 72, 80, 96, 112, 128};

// The list entries and BarWidthToText both come through this function, so a width's text always
// equals one of the listed entries.
QString WidthText(int eighths)
{
    // eighths as hundredths, halves away from zero ("1,13" for 9)
    return base::FormatFixedDigits(eighths / 8.0L, 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---- tables of the standards

// 2 of 5: the wide (1) and narrow (0) elements of each digit.
const char* const TwoOfFive[10] = {"00110", "10001", "01001", "11000", "00101",
                                   "10100", "01100", "00011", "10010", "01010"};

// Code 39 and Code 93 characters in value order.
const char Code39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Code 39: nine elements (bar first), 1 wide; the last entry is "*".
const char* const Code39Table[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// Full ASCII: the pair of each character below 128 (one character where it
// stands for itself). The shift characters are "$", "%", "/", "+".
const char* const FullAscii[128] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};

// Code 128: module widths of the 106 symbols; 103-105 start A, B, C.
const char* const Code128Table[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop symbol has seven widths where the data symbols have six; it starts and ends with a bar.
const char Code128Stop[] = "2331112";

// Code 93: module widths of the 47 characters (43 of Code 39, then the
// shifts "($)", "(%)", "(/)", "(+)"); start and stop "111141".
const char* const Code93Table[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// Codabar: seven elements (bar first), 1 wide.
const char CodabarChars[] = "0123456789-$:/.+ABCD";
// Indexed by position in CodabarChars. The first 16 entries are data characters; the last four
// (A..D) are used only to frame the symbol.
const char* const CodabarTable[20] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                      "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                      "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

// POSTNET: tall (1) and short (0) bars.
const char* const PostNetTable[10] = {"11000", "00011", "00101", "00110", "01001",
                                      "01010", "01100", "10001", "10010", "10100"};

// EAN and UPC: module widths of the left-hand odd-parity set (space first);
// the even set is the same read backwards, the right-hand set begins with a bar.
const char* const EanL[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// Indexed by the first EAN-13 digit, which gets no bars of its own; it only chooses L or G for
// each of the six left-hand digits.
const char* const Ean13Parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                     "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// UPC-E, number system 0, by the check digit (E even, O odd).
const char* const UpcEParity[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                    "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};
// Indexed by the two-digit add-on value modulo 4, as Ean computes it.
const char* const Supp2Parity[4] = {"LL", "LG", "GL", "GG"};
// Indexed by the weighted digit sum modulo 10 computed in Ean.
const char* const Supp5Parity[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                     "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

// ---- building the elements

class TBuilder
{
public:
    // Keeps a reference to the output vector, which must outlive the builder; EncodeBarcode builds
    // into the code it returns.
    explicit TBuilder(std::vector<TBarElement>& out) : m_out(out) {}

    // Widths as digits '1'..'4' (element width 0..3), alternating from a bar
    // or a space.
    void Modules(const char* widths, bool barFirst = true, TBarKind bar = TBarKind::Bar)
    {
        // Digit '1' gives width index 0 and '4' gives 3, which DrawBarcode maps to {m, w1, w1*3/2,
        // w1*2}. At m = 8 and ratio 2 that is 8, 16, 24 and 32 pixels, i.e. one to four modules.
        bool isBar = barFirst;
        for (const char* p = widths; *p; ++p, isBar = !isBar)
            m_out.push_back({isBar ? bar : TBarKind::Space, *p - '1'});
    }
    // Narrow (0) and wide (1) elements, alternating from a bar.
    void NarrowWide(const char* pattern, bool barFirst = true)
    {
        // Gives only width indices 0 and 1, the narrow and wide elements.
        bool isBar = barFirst;
        for (const char* p = pattern; *p; ++p, isBar = !isBar)
            m_out.push_back({isBar ? TBarKind::Bar : TBarKind::Space, *p == '1' ? 1 : 0});
    }
    // Takes the width index directly; callers pass comparisons, and true converts to 1 (wide).
    void Element(TBarKind kind, int width) { m_out.push_back({kind, width}); }

private:
    std::vector<TBarElement>& m_out;
};

// Gives the G set, which is the L widths read backwards. The Latin-1 temporary the caller makes
// from it lives until the Modules call returns.
QString Reversed(const char* s)
{
    QString r = QString::fromLatin1(s);
    std::reverse(r.begin(), r.end());
    return r;
}

// Correct only for '0'..'9'; every encoder here receives text that EncodeBarcode has already
// reduced to digits.
int Digit(QChar c)
{
    return c.unicode() - '0';
}

// ---- the symbologies

void TwoOfFiveInterleaved(const QString& digits, TBuilder& b)
{
    // Start pattern: narrow bar, space, bar, space.
    b.NarrowWide("0000");
    // Stepping in pairs with i + 1 < size leaves an odd last digit unencoded.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        // The first digit of a pair sets the five bar widths and the second the five space widths.
        // For "12": wide bar, narrow space, narrow bar, wide space, and so on.
        const char* bars = TwoOfFive[Digit(digits[i])];
        const char* spaces = TwoOfFive[Digit(digits[i + 1])];
        for (int k = 0; k < 5; ++k) {
            b.Element(TBarKind::Bar, bars[k] == '1');
            b.Element(TBarKind::Space, spaces[k] == '1');
        }
    }
    // Stop: wide bar, narrow space, narrow bar.
    b.NarrowWide("100");
}

void TwoOfFiveIndustrial(const QString& digits, TBuilder& b)
{
    // Start: wide bar, narrow space, wide bar, then three narrow elements. It ends on a space, so
    // each digit's first bar follows it.
    b.NarrowWide("101000");
    for (QChar c : digits)
        for (const char* p = TwoOfFive[Digit(c)]; *p; ++p) {
            // Only the bars carry the pattern; every space is narrow.
            b.Element(TBarKind::Bar, *p == '1');
            b.Element(TBarKind::Space, 0);
        }
    b.NarrowWide("10001");
}

void TwoOfFiveMatrix(const QString& digits, TBuilder& b)
{
    // start and stop open with a bar wider than the wide one
    b.Element(TBarKind::Bar, 2);
    // The start continues with five narrow elements, beginning with a space, so that bars and
    // spaces keep alternating. Width index 2 is w1*3/2: at m = 8 and ratio 2.25, w1 = 18 and this
    // bar is 27 pixels.
    b.NarrowWide("00000", false);
    // each digit: bars and spaces of its 2 of 5 pattern, then a narrow space
    static const char* const Matrix[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
    for (QChar c : digits) {
        // Five elements from a bar, ending on a bar; the narrow space after it keeps the
        // alternation for the next digit.
        b.NarrowWide(Matrix[Digit(c)]);
        b.Element(TBarKind::Space, 0);
    }
    // The stop mirrors the start: the index-2 bar, then four narrow elements from a space.
    b.Element(TBarKind::Bar, 2);
    b.NarrowWide("0000", false);
}

void Code39Char(int value, TBuilder& b)
{
    // Nine elements from a bar end on a bar, so the added gap is needed before the next
    // character's bar.
    b.NarrowWide(Code39Table[value]);
    b.Element(TBarKind::Space, 0); // the gap between characters
}

int Code39Value(QChar c)
{
    // The zero test stops strchr from matching the string's terminator, which would give 43, the
    // "*" entry. The value is 0..42 for the set and -1 otherwise.
    const char* p = c.unicode() < 128 && c.unicode() > 0 ? std::strchr(Code39Chars, char(c.unicode())) : nullptr;
    return p ? int(p - Code39Chars) : -1;
}

// Characters outside the set are skipped; the full form drops what is not
// ASCII.
void Code39(const QString& text, bool full, bool check, TBuilder& b)
{
    // In the full form every ASCII character becomes one or two characters of the set through
    // FullAscii, so the loop below finds a value for each.
    QString data;
    for (QChar c : text) {
        if (full) {
            if (c.unicode() < 128)
                data += QLatin1String(FullAscii[c.unicode()]);
        } else if (Code39Value(c) >= 0) {
            data += c;
        }
    }
    // 43 is the "*" start character.
    Code39Char(43, b);
    // The check sums the values of the characters actually encoded, shift pairs included. For
    // "AB": 10 + 11 = 21, and 21 % 43 = 21, the character "L".
    int sum = 0;
    for (QChar c : data) {
        sum += Code39Value(c);
        Code39Char(Code39Value(c), b);
    }
    // An empty data string gets no check character.
    if (check && !data.isEmpty())
        Code39Char(sum % 43, b);
    // The stop has no trailing gap because nothing follows it.
    b.NarrowWide(Code39Table[43]);
}

// A character outside the chosen set is encoded as a blank; set C takes the
// digits in pairs.
void Code128(int type, const QString& text, TBuilder& b)
{
    // Holds the symbol values in order: start, data, then the check value.
    QVector<int> values;
    if (type == bcCode128C) {
        // An odd digit count gets a leading '0', so "123" is encoded as the pairs 01 and 23. The
        // shown text keeps "123".
        const QString digits = text.size() % 2 ? QLatin1Char('0') + text : text;
        values << 105;
        for (int i = 0; i < digits.size(); i += 2)
            values << Digit(digits[i]) * 10 + Digit(digits[i + 1]);
    } else {
        values << (type == bcCode128A ? 103 : 104);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // Set A maps control codes 0..31 to 64..95 and 32..95 to 0..63; anything else becomes
            // 0, the blank. 'A' (65) gives 33.
            if (type == bcCode128A)
                values << (u < 32 ? u + 64 : u < 96 ? u - 32 : 0);
            else
                values << (u >= 32 && u <= 127 ? u - 32 : 0);
        }
    }
    // The start value has weight 1 and every later symbol is weighted by its position. For start B
    // (104) and "A" (33): 104 + 33 = 137, and 137 % 103 = 34.
    int sum = values[0];
    for (int i = 1; i < values.size(); ++i)
        sum += values[i] * i;
    values << sum % 103;
    // The start and check symbols are drawn from the same table as the data symbols; only the stop
    // comes from its own string.
    for (int v : values)
        b.Modules(Code128Table[v]);
    b.Modules(Code128Stop);
}

// As Code 39: characters outside the set are skipped, the full form drops
// what is not ASCII.
void Code93(const QString& text, bool full, TBuilder& b)
{
    // Values 0..42 are Code 39 characters and 43..46 are the four shift symbols.
    QVector<int> values;
    for (QChar c : text) {
        if (!full) {
            const int v = Code39Value(c);
            if (v >= 0)
                values << v;
            continue;
        }
        if (c.unicode() >= 128)
            continue;
        const char* pair = FullAscii[c.unicode()];
        // A one-character entry stands for itself and needs no shift.
        if (pair[1] == 0) {
            values << Code39Value(QLatin1Char(pair[0]));
            continue;
        }
        // the shift characters of Code 93 stand for "$", "%", "/" and "+"
        switch (pair[0]) {
        case '$': values << 43; break;
        case '%': values << 44; break;
        case '/': values << 45; break;
        default: values << 46; break;
        }
        values << Code39Value(QLatin1Char(pair[1]));
    }
    // Two check characters. The first weights values 1, 2, .. from the right, restarting after 20.
    // The second restarts after 15 and also covers the first check character. For "AB" = [10, 11]:
    // 11 + 20 = 31; then 31 + 22 + 30 = 83, and 83 % 47 = 36.
    for (int maxWeight : {20, 15}) {
        int sum = 0;
        for (int i = values.size() - 1, weight = 1; i >= 0; --i) {
            sum += values[i] * weight;
            weight = weight == maxWeight ? 1 : weight + 1;
        }
        values << sum % 47;
    }
    // Start character.
    b.Modules("111141");
    for (int v : values)
        b.Modules(Code93Table[v]);
    // The stop is the start widths plus a final bar, seven elements.
    b.Modules("1111411");
}

void Msi(const QString& digits, TBuilder& b)
{
    // Start: wide bar, narrow space.
    b.NarrowWide("10");
    // The Luhn check digit is appended whatever the checkDigit argument of EncodeBarcode says.
    const QString all = digits + QString::number(MsiCheckDigit(digits));
    for (QChar c : all) {
        const int d = Digit(c);
        // Four bits per digit, most significant first. A 1 is a wide bar and narrow space, a 0 a
        // narrow bar and wide space; 5 (0101) gives 01, 10, 01, 10.
        for (int bit = 3; bit >= 0; --bit)
            b.NarrowWide((d >> bit) & 1 ? "10" : "01");
    }
    // Stop: narrow bar, wide space, narrow bar.
    b.NarrowWide("010");
}

void PostNet(const QString& digits, TBuilder& b)
{
    // Every bar is narrow and followed by a wide space; tall and short bars differ only in kind,
    // which DrawBarcode uses for the height.
    const auto bar = [&b](bool tall) {
        b.Element(tall ? TBarKind::Bar : TBarKind::ShortBar, 0);
        b.Element(TBarKind::Space, 1);
    };
    // The frame bars at both ends are tall. No check digit is added here.
    bar(true);
    for (QChar c : digits)
        for (const char* p = PostNetTable[Digit(c)]; *p; ++p)
            bar(*p == '1');
    bar(true);
}

// Characters outside the set (the start and stop letters included) are
// skipped.
void Codabar(const QString& text, TBuilder& b)
{
    const auto add = [&b](char c) {
        // Called only with characters of the set, so strchr never gives null here.
        b.NarrowWide(CodabarTable[std::strchr(CodabarChars, c) - CodabarChars]);
    };
    add('A');
    for (QChar c : text) {
        const char* p = c.unicode() < 128 && c.unicode() > 0 ? std::strchr(CodabarChars, char(c.unicode())) : nullptr;
        // Positions 16 and up are the letters A..D, kept for the frame.
        if (!p || p - CodabarChars >= 16)
            continue;
        // A narrow space separates characters; the one before the stop comes after the loop.
        b.Element(TBarKind::Space, 0);
        add(char(c.unicode()));
    }
    b.Element(TBarKind::Space, 0);
    add('B');
}

// One EAN/UPC digit: 'L' odd left, 'G' even left, 'R' right.
void EanDigit(int digit, char set, TBuilder& b)
{
    // The same widths serve all three sets. R starts with a bar, L with a space, and G reverses
    // them and starts with a space. Digit 0: L is space 3, bar 2, space 1, bar 1; G is space 1,
    // bar 1, space 2, bar 3.
    if (set == 'R')
        b.Modules(EanL[digit], true);
    else if (set == 'G')
        b.Modules(Reversed(EanL[digit]).toLatin1().constData(), false);
    else
        b.Modules(EanL[digit], false);
}

void Ean(int type, const QString& d, TBuilder& b)
{
    // Guard bars keep their own kind, so DrawBarcode lets them reach below the data bars when
    // digits are shown.
    const TBarKind guard = TBarKind::GuardBar;
    switch (type) {
    case bcEan13:
    case bcUpcA: {
        // UPC-A is drawn as EAN-13 with a leading 0, which chooses all-L parity.
        const QString digits = type == bcUpcA ? QLatin1Char('0') + d : d;
        b.Modules("111", true, guard);
        for (int i = 1; i <= 6; ++i)
            EanDigit(Digit(digits[i]), Ean13Parity[Digit(digits[0])][i - 1], b);
        // Centre guard: five narrow elements starting with a space.
        b.Modules("11111", false, guard);
        for (int i = 7; i <= 12; ++i)
            EanDigit(Digit(digits[i]), 'R', b);
        b.Modules("111", true, guard);
        break;
    }
    case bcEan8:
        b.Modules("111", true, guard);
        for (int i = 0; i < 4; ++i)
            EanDigit(Digit(d[i]), 'L', b);
        b.Modules("11111", false, guard);
        for (int i = 4; i < 8; ++i)
            EanDigit(Digit(d[i]), 'R', b);
        b.Modules("111", true, guard);
        break;
    case bcUpcE0:
    case bcUpcE1: {
        // d: six digits and the check digit
        const char* parity = UpcEParity[Digit(d[6])];
        b.Modules("111", true, guard);
        for (int i = 0; i < 6; ++i) {
            const bool even = parity[i] == 'E';
            // Number system 1 uses the opposite parity of system 0 for every position.
            EanDigit(Digit(d[i]), (even != (type == bcUpcE1)) ? 'G' : 'L', b);
        }
        // End guard: six narrow elements starting with a space.
        b.Modules("111111", false, guard);
        break;
    }
    case bcUpcSupp2:
    case bcUpcSupp5: {
        const char* parity;
        if (type == bcUpcSupp2) {
            // For "34": 34 % 4 = 2, which gives "GL".
            parity = Supp2Parity[(Digit(d[0]) * 10 + Digit(d[1])) % 4];
        } else {
            // Weights 3 and 9 alternate from the first digit. For "12345": 3·9 + 9·6 = 81, so
            // entry 1.
            const int sum = 3 * (Digit(d[0]) + Digit(d[2]) + Digit(d[4])) + 9 * (Digit(d[1]) + Digit(d[3]));
            parity = Supp5Parity[sum % 10];
        }
        // Add-on start: narrow bar, narrow space, double-width bar.
        b.Modules("112");
        for (int i = 0; i < d.size(); ++i) {
            // Between digits: a narrow space and a narrow bar.
            if (i > 0)
                b.Modules("11", false);
            EanDigit(Digit(d[i]), parity[i], b);
        }
        break;
    }
    default: break;
    }
}

int EanLength(int type)
{
    switch (type) {
    case bcEan13: return 13;
    case bcEan8: return 8;
    case bcUpcA: return 12;
    case bcUpcE0:
    // Six digits and a check digit; the number system is not counted.
    case bcUpcE1: return 7;
    case bcUpcSupp2: return 2;
    case bcUpcSupp5: return 5;
    default: return 0;
    }
}

// Brings the digits to the symbology's length (the last place is the check
// digit's): only the last digits of that length remain.
QString EanDigits(int type, QString digits, bool checkDigit)
{
    const int length = EanLength(type);
    // The add-ons keep their last digits and are zero-padded on the left to their length.
    if (type == bcUpcSupp2 || type == bcUpcSupp5) // add-ons have no check digit of their own
        return digits.right(length).rightJustified(length, QLatin1Char('0'));
    if (digits.size() > length)
        digits = digits.right(length);
    // A short text is treated as data only: it is padded to length − 1 and a placeholder '0' takes
    // the check place. EAN-8 "123" becomes "00001230". A text of full length keeps its last digit
    // as the check.
    if (digits.size() < length)
        digits = digits.rightJustified(length - 1, QLatin1Char('0')) + QLatin1Char('0');
    // Without checkDigit the last place stays as given, or stays '0' after padding.
    if (checkDigit) {
        int check;
        if (type == bcUpcE0 || type == bcUpcE1) {
            const QString numberSystem = type == bcUpcE1 ? QStringLiteral("1") : QStringLiteral("0");
            // The check is the last digit of the UPC-A form, built from the number system plus
            // these seven digits; the 8-character string's own check place is not read.
            check = Digit(UpcEToUpcA(numberSystem + digits).back());
        } else {
            // left(length − 1) leaves out the check place.
            check = EanCheckDigit(digits.left(length - 1));
        }
        digits[length - 1] = QLatin1Char(char('0' + check));
    }
    return digits;
}

} // namespace

// ---- lists

void FillBarcodeTypes(QStringList& list)
{
    // Listed in BCdata order, so a list index equals the type number.
    for (const TBCdata& d : BCdata)
        list << QString::fromLatin1(d.Name);
}

void FillBarWidths(QStringList& list)
{
    for (int w : BarWidths)
        list << WidthText(w);
}

QString BarWidthToText(int value)
{
    // Rounds up to the next listed width: 9 gives 10, "1,25". Values above 128 fall back to 8.
    for (int w : BarWidths)
        if (w >= value)
            return WidthText(w);
    return WidthText(DefaultBarWidth);
}

int BarWidthFromIndex(int index)
{
    return index >= 0 && index < 36 ? BarWidths[index] : DefaultBarWidth;
}

// ---- check digits

int EanCheckDigit(const QString& digits)
{
    int sum = 0;
    bool three = true;
    // The rightmost digit has weight 3. For "1234567": 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60, so (10 −
    // 0) % 10 = 0. The outer % 10 turns 10 into 0.
    for (qsizetype i = digits.size() - 1; i >= 0; --i, three = !three)
        sum += Digit(digits[i]) * (three ? 3 : 1);
    return (10 - sum % 10) % 10;
}

int MsiCheckDigit(const QString& digits)
{
    int sum = 0;
    bool twice = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, twice = !twice) {
        // The rightmost digit is doubled, and a two-digit product counts as the sum of its digits.
        // For "5": 10 gives 1 + 0 = 1, so the check is 9.
        int d = Digit(digits[i]) * (twice ? 2 : 1);
        sum += d / 10 + d % 10;
    }
    return (10 - sum % 10) % 10;
}

QString UpcEToUpcA(const QString& e)
{
    // e: number system, d1..d6 and (ignored) check digit
    const QString ns = e.left(1);
    const QString d = e.mid(1, 6);
    QString body;
    // The last of the six digits chooses where the five or four zeros go; each case gives ten
    // digits. For "123450": "12" + "0" + "0000" + "345".
    switch (Digit(d[5])) {
    case 0: case 1: case 2: body = d.left(2) + d[5] + QStringLiteral("0000") + d.mid(2, 3); break;
    case 3: body = d.left(3) + QStringLiteral("00000") + d.mid(3, 2); break;
    case 4: body = d.left(4) + QStringLiteral("00000") + d[4]; break;
    default: body = d.left(5) + QStringLiteral("0000") + d[5]; break;
    }
    const QString a = ns + body;
    // Eleven digits plus their EAN check digit make the 12-digit UPC-A.
    return a + QString::number(EanCheckDigit(a));
}

// ---- encoding

double BarcodeRatio(int type)
{
    return type == bc2of5Matrix ? 2.25 : 2.0;
}

TBarcodeCode EncodeBarcode(int type, const QString& text, bool checkDigit)
{
    TBarcodeCode code;
    // An out-of-range type is drawn as EAN-13.
    if (type < 0 || type >= BarcodeTypeCount)
        type = bcEan13;
    // digits-only codes drop the blanks around; in the others a blank is data
    QString data = BCdata[type].Num ? text.trimmed() : text;
    if (type == bcEan8or13)
        type = data.size() > 8 ? bcEan13 : bcEan8;
    code.Type = type;
    // The returned code keeps its resolved type with an empty Shown and no elements.
    if (data.isEmpty())
        return code;
    if (BCdata[type].Num) // a digits-only code reads any other character as 0
        for (QChar& c : data)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                c = QLatin1Char('0');
    TBuilder b(code.Elements);
    // The cleaned data is shown; the EAN and UPC branch replaces it with the adjusted digits and
    // check digit.
    code.Shown = data;
    switch (type) {
    case bc2of5Interleaved: TwoOfFiveInterleaved(data, b); break; // pairs: an odd last digit is dropped
    case bc2of5Industrial: TwoOfFiveIndustrial(data, b); break;
    case bc2of5Matrix: TwoOfFiveMatrix(data, b); break;
    case bcCode39:
    case bcCode39Full: Code39(data, type == bcCode39Full, checkDigit, b); break;
    // Uppercasing brings lowercase letters into set A's range instead of turning them into blanks.
    case bcCode128A: Code128(type, data.toUpper(), b); break;
    case bcCode128B:
    case bcCode128C: Code128(type, data, b); break;
    case bcCode93:
    case bcCode93Full: Code93(data, type == bcCode93Full, b); break;
    case bcMsi: Msi(data, b); break;
    case bcPostNet: PostNet(data, b); break;
    case bcCodabar: Codabar(data, b); break;
    default:
        code.Shown = EanDigits(type, data, checkDigit);
        Ean(type, code.Shown, b);
        break;
    }
    return code;
}

QString BarcodeModules(const TBarcodeCode& code)
{
    QString modules;
    // Width index n becomes n + 1 modules, so a wide bar (1) gives "11" and a width-4 Code 128
    // element gives four characters.
    for (const TBarElement& e : code.Elements)
        modules += QString(e.Width + 1, e.Kind == TBarKind::Space ? QLatin1Char('0') : QLatin1Char('1'));
    return modules;
}

// ---- drawing

void DrawBarcode(QPainter& canvas, const QRect& rect, int type, const QString& text, bool marks, bool showText,
                 bool checkDigit, int angle, int moduleWidth, const TBarcodeStyle& style)
{
    const TBarcodeCode code = EncodeBarcode(type, text, checkDigit);
    const int m = moduleWidth >= 1 && moduleWidth <= 128 ? moduleWidth : DefaultBarWidth;
    // Ratio 2.25 at m = 8 gives w1 = 18, so the widths are {8, 18, 27, 36}; ratio 2 gives {8, 16,
    // 24, 32}.
    const int w1 = int(base::Round(m * BarcodeRatio(code.Type)));
    const int widths[4] = {m, w1, w1 * 3 / 2, w1 * 2};
    const bool ean = code.Type == bcEan8 || code.Type == bcEan13;
    const bool eanText = ean && showText;
    const int h = rect.height();
    const double a = angle * M_PI / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    // Turns (x, y) about the rect's top-left corner by the angle and rounds to whole pixels; all
    // bar geometry goes through it.
    const auto turn = [&](int x, int y) {
        return QPoint(int(std::lround(x * ca + y * sa)) + rect.left(), int(std::lround(-x * sa + y * ca)) + rect.top());
    };

    canvas.save();
    // With antialiasing off, neighbouring polygons meet on whole pixels with no blended edge
    // pixels between them.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(rect, style.Background);
    // With EAN digits shown, the bars start 7 (EAN-8) or 8 (EAN-13) modules in, leaving room for
    // the leading digit or mark.
    int x = eanText ? (code.Type == bcEan8 ? 7 * m : 8 * m) : 0;
    for (const TBarElement& e : code.Elements) {
        const int width = widths[e.Width];
        int top = 0;
        int bottom = h;
        switch (e.Kind) {
        // For h = 100, short bars run from 60 to 100, sharing the tall bars' bottom.
        case TBarKind::ShortBar: top = h - h * 2 / 5; break; // on the tall bars' baseline
        // Data bars stop 11 modules above the bottom to leave room for the digits. Guard bars and
        // spaces fall to the default case and go down to 5 modules above it.
        case TBarKind::Bar: bottom = eanText ? h - 11 * m : h; break;
        default: bottom = eanText ? h - 5 * m : h; break;
        }
        const QColor color = e.Kind == TBarKind::Space ? style.Background : style.Bars;
        canvas.setPen(QPen(color, 1, Qt::SolidLine));
        canvas.setBrush(color);
        // The polygon spans x to x + width − 1, and the 1-pixel pen fills out that last column, so
        // each element covers exactly width pixels and the next starts at x + width.
        const QPolygon polygon({turn(x, top), turn(x, bottom), turn(x + width - 1, bottom), turn(x + width - 1, top)});
        canvas.drawPolygon(polygon);
        x += width;
    }
    if (showText) {
        canvas.setPen(style.Bars);
        canvas.setBackgroundMode(Qt::TransparentMode);
        // points counted at 100 pixels per inch: the digits keep to the module at any resolution
        const auto put = [&](int dx, int dy, const QString& s, int points) {
            QFont font(QStringLiteral("Arial"));
            // At m = 8, 9·m = 72 points gives 72·100/72 = 100 pixels; max keeps at least 1 pixel.
            font.setPixelSize(std::max(1, int(std::lround(points * 100.0 / 72.0))));
            canvas.setFont(font);
            canvas.drawText(QPoint(rect.left() + dx, rect.top() + dy + QFontMetrics(font).ascent()), s);
        };
        const QString& s = code.Shown;
        // The text area starts 12 modules above the bottom, one module over the data bars' lower
        // end.
        const int y = h - 12 * m;
        if (code.Type == bcEan8) {
            // Positions are in modules from the rect's left edge and sit under each half of the
            // symbol.
            put(11 * m, y, s.left(4), 9 * m);
            put(42 * m, y, s.mid(4, 4), 9 * m);
            if (marks) {
                put(0, y, QStringLiteral("<"), 9 * m);
                put(74 * m, y, QStringLiteral(">"), 9 * m);
            }
        } else if (code.Type == bcEan13) {
            put(0, y, s.left(1), 9 * m);
            put(12 * m, y, s.mid(1, 6), 9 * m);
            put(57 * m, y, s.mid(7, 6), 9 * m);
            if (marks)
                put(104 * m, y, QStringLiteral(">"), 9 * m);
        } else {
            // Other symbologies show their text at the rect's top-left corner in 3·m points, over
            // the bars.
            put(0, 0, s, 3 * m);
        }
    }
    canvas.restore();
}

} // namespace report
