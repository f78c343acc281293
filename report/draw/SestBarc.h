// One-dimensional barcodes: 21 symbologies turned into bars and spaces and
// painted as filled polygons, optionally turned and with the digits shown.
// Data a symbology cannot hold is adjusted as the symbology's rules below say
// (a non-digit of a digits-only code is 0, characters outside a set are
// skipped or blank, EAN and UPC keep their last digits), never refused.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

namespace report {

struct TBCdata
{
    const char* Name;
    bool Num; // digits only
};

constexpr int BarcodeTypeCount = 21;
extern const TBCdata BCdata[BarcodeTypeCount];

enum TBarcodeType : int {
    bc2of5Interleaved = 0,
    bc2of5Industrial = 1,
    bc2of5Matrix = 2,
    bcCode39 = 3,
    bcCode39Full = 4,
    bcCode128A = 5,
    bcCode128B = 6,
    bcCode128C = 7,
    bcCode93 = 8,
    bcCode93Full = 9,
    bcMsi = 10,
    bcPostNet = 11,
    bcCodabar = 12,
    bcEan8 = 13,
    bcEan13 = 14,
    bcUpcA = 15,
    bcUpcE0 = 16,
    bcUpcE1 = 17,
    bcUpcSupp2 = 18,
    bcUpcSupp5 = 19,
    bcEan8or13 = 20,
};

// ---- lists of the designer

void FillBarcodeTypes(QStringList& list);
// "0,50" .. "16,00": the 36 module widths in eighths, with a decimal comma.
void FillBarWidths(QStringList& list);
// The text of the first width not below the value; "1,00" past the last.
QString BarWidthToText(int value);
// The width of entry index (0..35); 8 for any other index.
int BarWidthFromIndex(int index);
constexpr int DefaultBarWidth = 8;

// ---- encoding

enum class TBarKind { Space, Bar, ShortBar, GuardBar };

struct TBarElement
{
    TBarKind Kind;
    int Width; // 0..3: the element widths w0..w3
};

struct TBarcodeCode
{
    int Type = bcEan13;           // type 20 resolved to 13 or 14
    QString Shown;                // the human-readable text (check digit included where computed)
    std::vector<TBarElement> Elements;
};

// The elements of the text in the type; with checkDigit the optional check
// digit or character is added (Code 39) or computed into the last place
// (EAN and UPC). Digits-only types drop the blanks around the text and read
// any other character as 0; Interleaved 2 of 5 drops an odd last digit;
// Code 39, Code 93 and Codabar skip characters outside their sets; Code 128
// A and B encode such a character as a blank; EAN and UPC keep the last
// digits of their length. An empty text gives no elements.
TBarcodeCode EncodeBarcode(int type, const QString& text, bool checkDigit);

// The wide-to-narrow ratio the type uses (Matrix 2 of 5 2.25, else 2).
double BarcodeRatio(int type);

// The elements as modules ("1" bar, "0" space) with the type's widths at a
// module of 1 and a wide element of two modules (tests and diagnostics).
QString BarcodeModules(const TBarcodeCode& code);

// Check digits of the standards.
int EanCheckDigit(const QString& digitsWithoutCheck); // weights 3 and 1 from the right
int MsiCheckDigit(const QString& digits);              // modulo 10 (Luhn)
QString UpcEToUpcA(const QString& upcE);                // 8 digits: number system, 6 digits, check

// ---- drawing

struct TBarcodeStyle
{
    QColor Background = Qt::white;
    QColor Bars = Qt::black;
};

// Draws the barcode into rect: the
// rectangle is filled with the background, the bars are drawn from its
// top-left corner turned by angle degrees, the text is not turned. A module
// width of 1..128 is taken directly, anything else gives 8. The painter's
// state is kept.
void DrawBarcode(QPainter& canvas, const QRect& rect, int type, const QString& text, bool marks,
                 bool showText, bool checkDigit, int angle, int moduleWidth,
                 const TBarcodeStyle& style = TBarcodeStyle());

} // namespace report
