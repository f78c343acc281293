/*
 * Exercises the report drawing helpers. TNerixCanvas records into a platform::TMetafile list that
 * the tests read back record by record, checking font heights and how pictures are stretched.
 * Other tests check pure conversions: palette colours, character sets and style bits, template
 * fonts, comma-separated template fields, picture fitting, rounding, measuring units and text
 * printer fonts. The barcode element is drawn both onto an image and into a list. Metafile
 * pictures go through WMF and EMF files and byte arrays and are loaded back, and the menu window's
 * picture loader is swapped in and restored.
 */
#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"

#include "platform/RMetafileIo.h"
#include "support/TempDir.h"
#include "ui/RaFrmMnu.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using namespace report;
using testing_support::TTempDir;

namespace {

// Copies every record holding alternative R, in record order, out of the list's variant records
// and passes over all other kinds; each canvas test checks its recording through this.
template <class R> std::vector<R> All(const platform::TMetafile& list)
{
    std::vector<R> out;
    for (const platform::TMfRecord& r : list.Records)
        if (const R* x = std::get_if<R>(&r))
            out.push_back(*x);
    return out;
}

} // namespace

TEST(CanvasTest, FontsAreSizedAtTheCanvasResolution)
{
    // The height is minus the points times the canvas's font resolution over 72, rounded, and the
    // list's own Dpi never enters it: 10 × 600 / 72 = 83.3 gives -83, 8 × 100 / 72 = 11.1 gives
    // -11, and 12 × 100 / 72 = 16.7 gives -17.
    struct TCase { int ListDpi; int FontResolution; int Points; int Height; };
    const TCase cases[] = {
        {100, 100, 10, -14}, // 10 x 100 / 72 = 13.9
        {600, 100, 10, -14}, // whatever the list's own resolution
        {600, 600, 10, -83},
        {100, 100, 8, -11},
        {600, 100, 12, -17},
    };
    for (const TCase& c : cases) {
        platform::TMetafile list;
        list.Bounds = QRect(0, 0, 826, 1169);
        list.Dpi = c.ListDpi;
        {
            // The canvas lives in its own block, and the list is read only after that block has
            // ended.
            TNerixCanvas canvas(list, c.FontResolution);
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(c.Points);
            if (c.Points == 12)
                canvas.setFont(font); // the Qt name synchronises too
            else
                canvas.SetFont(font);
            canvas.drawText(QPoint(10, 100), QStringLiteral("Úmrtní oznámení"));
        }
        const auto fonts = All<platform::mf::Font>(list);
        ASSERT_FALSE(fonts.empty());
        EXPECT_EQ(fonts.back().Value.Height, c.Height) << c.ListDpi << " " << c.FontResolution;
        // Every row expects 238, the same character set the template fonts below take by default.
        EXPECT_EQ(fonts.back().Value.CharSet, 238);
    }
}

TEST(CanvasTest, PicturesAreStretchedIntoTheirRectangle)
{
    // A 2 × 2 indexed image, red except for a blue pixel at (1, 1). Stretched to 50 × 50, each
    // source pixel covers 25 × 25, so (10, 10) is red and (40, 40) is blue.
    QImage bitmap(2, 2, QImage::Format_Indexed8);
    bitmap.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    bitmap.fill(0);
    bitmap.setPixel(1, 1, 1);
    platform::TMetafile list;
    list.Bounds = QRect(0, 0, 100, 100);
    list.Dpi = 100;
    {
        TNerixCanvas canvas(list, 100);
        TNerixCanvas::DrawPicture(canvas, QRect(0, 0, 50, 50), TPicture{bitmap, nullptr});
        // This copies the list as it stands, holding only the first bitmap, and plays it into the
        // lower right quarter at half scale: (55, 55) maps to (10, 10), which is red; (70, 70)
        // maps to (40, 40), which is blue; and (90, 90) maps to (80, 80), which lies outside the
        // bitmap and stays white.
        auto inner = std::make_shared<platform::TMetafile>(list);
        TNerixCanvas::DrawPicture(canvas, QRect(50, 50, 50, 50), TPicture{QImage(), inner});
        // An empty picture records nothing, so only two bitmaps are counted.
        TNerixCanvas::DrawPicture(canvas, QRect(0, 0, 10, 10), TPicture{});
    }
    const auto bitmaps = All<platform::mf::Bitmap>(list);
    ASSERT_EQ(bitmaps.size(), 2u) << "the nested picture was played into the list";
    EXPECT_EQ(bitmaps[0].Image.format(), QImage::Format_Indexed8) << "the palette is kept";
    const QImage image = list.Render(QSize(100, 100));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(40, 40), qRgb(0, 0, 255));
    // the list so far, played at half size into the lower right quarter
    EXPECT_EQ(image.pixel(55, 55), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(70, 70), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(90, 90), qRgb(255, 255, 255));
}

TEST(DrawHelpersTest, PaletteCharsetsAndStyles)
{
    // Colours are packed as red + green × 256 + blue × 65536. A colour found in the palette
    // becomes its index, so grey 214 is 16 and pure red is 9, while any other colour passes
    // through unchanged. Going back, index 12 is pure blue, an index past the palette comes back
    // as itself, and a negative index throws.
    EXPECT_EQ(ColorToPaletteIndex(214 + 214 * 256 + 214 * 65536), 16);
    EXPECT_EQ(ColorToPaletteIndex(1 + 2 * 256 + 3 * 65536), 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(ColorToPaletteIndex(255), 9);
    EXPECT_EQ(PaletteIndexToColor(12), 255 * 65536);
    EXPECT_EQ(PaletteIndexToColor(17), 17);
    EXPECT_THROW(PaletteIndexToColor(-1), ERangeError);
    // White and black are kept, and any other colour becomes the second argument.
    EXPECT_EQ(MonochromeColor(0xffffff, 5), 0xffffff);
    EXPECT_EQ(MonochromeColor(0, 5), 0);
    EXPECT_EQ(MonochromeColor(255, 5), 5);
    // Character set 204 is index 5 and an unknown set falls to index 7; going back, index 4 is 238
    // and index 9 is 1.
    EXPECT_EQ(CharsetToIndex(204), 5);
    EXPECT_EQ(CharsetToIndex(100), 7);
    EXPECT_EQ(IndexToCharset(9), 1);
    EXPECT_EQ(IndexToCharset(4), 238);
    QFont font;
    // Bit 1 sets bold and bit 4 sets underline, while bit 16 sets nothing, so reading the styles
    // back gives 1 | 4 = 5.
    BitsToFontStyle(font, 1 | 4 | 16);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(FontStyleToBits(font), 5) << "other bits are ignored";
}

TEST(DrawHelpersTest, TemplateFonts)
{
    TTemplateFont font;
    // The " CE" suffix is cut off the face and selects 238, and " CYR" inside the name is cut out
    // and selects 204. A height of -1000 hundredths of an inch is 10 inches × 72 = 720 points, and
    // colour 9 comes back as 255, matching the palette above.
    SetTemplateFont(font, QStringLiteral("Nonexistent Face CE"), -1000, 9, 2, 1);
    EXPECT_EQ(font.Font.family(), QStringLiteral("Nonexistent Face"));
    EXPECT_EQ(font.CharSet, 238);
    EXPECT_EQ(font.Font.pointSize(), 720) << "1000/100 inch is 720 points";
    EXPECT_EQ(font.Color, 255);
    EXPECT_TRUE(font.Font.italic());
    SetTemplateFont(font, QStringLiteral("Nonexistent CYR Face"), 12, 0, 0, 0);
    EXPECT_EQ(font.Font.family(), QStringLiteral("Nonexistent Face"));
    EXPECT_EQ(font.CharSet, 204);
    SetTemplateFont(font, QStringLiteral("Arial"), -14, 0, 0, 1);
    EXPECT_EQ(font.Font.pointSize(), 10) << "14 x 72 / 100, integer division";
    EXPECT_EQ(font.CharSet, 238) << "the default character set is Central European";
    EXPECT_THROW(SetTemplateFont(font, QStringLiteral("Arial"), 10, 17, 0, 238), ERangeError);
}

TEST(DrawHelpersTest, TemplateFields)
{
    struct TCase { const char* Line; const char* Field; const char* Rest; };
    // A field ends at the first comma outside quotes, and that comma is consumed with it. A
    // leading quote starts quoted text in which "" stands for one quote, and what follows the
    // closing quote up to the comma joins the field. An unclosed quote takes the rest of the line,
    // and a quote that is not at the start is kept literally.
    const TCase cases[] = {
        {"T,12,abc", "T", "12,abc"},
        {"\"a,b\",c", "a,b", "c"},
        {"\"say \"\"hi\"\"\",x", "say \"hi\"", "x"},
        {"\"quoted\"tail,x", "quotedtail", "x"},
        {"\"unclosed,rest", "unclosed,rest", ""},
        {"plain \"quote\",x", "plain \"quote\"", "x"},
        {"last", "last", ""},
        {",x", "", "x"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        QString line = QString::fromUtf8(c.Line);
        EXPECT_EQ(ReadTemplateField(line), QString::fromUtf8(c.Field)) << c.Line;
        EXPECT_EQ(line, QString::fromUtf8(c.Rest)) << c.Line;
    }
    // Each read consumes one field. An empty field or one that is not a number yields the default,
    // any non-zero number is true, and an exhausted line yields the default again.
    QString numbers = QStringLiteral("12,,x,-3");
    EXPECT_EQ(ReadTemplateInt(numbers, 7), 12);
    EXPECT_EQ(ReadTemplateInt(numbers, 7), 7) << "empty";
    EXPECT_EQ(ReadTemplateInt(numbers, 7), 7) << "not a number";
    EXPECT_TRUE(ReadTemplateBool(numbers, false)) << "-3 is not 0";
    EXPECT_FALSE(ReadTemplateBool(numbers, false)) << "nothing left: the default";
    // Every quote is doubled, and no surrounding quotes are added.
    EXPECT_EQ(QuoteTemplateText(QStringLiteral("a\"b\"\"")), QStringLiteral("a\"\"b\"\"\"\""));
}

TEST(DrawHelpersTest, FitPictureRect)
{
    struct TCase {
        const char* Why;
        QRect Rect;
        bool Stretch, Keep;
        double Sx, Sy;
        int Align;
        QSize Picture;
        QRect Expected;
    };
    // Alignment is 0 left, 1 right and 2 centre. With proportions kept, a 200 × 100 picture scales
    // by 0.5 into 100 × 50 at the top, and only a tall picture is aligned across: a width of 50
    // centred in a rectangle starting at x 10 gives 10 + (100 - 50) / 2 = 35. At its own size the
    // picture is scaled by Sx and Sy, so 30 × 40 becomes 60 × 20, and centring 30 in 101 gives 71
    // / 2 = 35.
    const TCase cases[] = {
        {"wide picture into a square: height 50 at the top", QRect(0, 0, 100, 100), true, true, 1, 1, 0,
         QSize(200, 100), QRect(0, 0, 100, 50)},
        {"tall picture, right aligned: width 50 at the right edge", QRect(0, 0, 100, 100), true, true, 1, 1, 1,
         QSize(100, 200), QRect(50, 0, 50, 100)},
        {"tall picture centred", QRect(10, 0, 100, 100), true, true, 1, 1, 2, QSize(100, 200),
         QRect(35, 0, 50, 100)},
        {"wide picture ignores the alignment", QRect(0, 0, 100, 100), true, true, 1, 1, 1, QSize(200, 100),
         QRect(0, 0, 100, 50)},
        {"stretched without proportions: unchanged", QRect(5, 5, 100, 100), true, false, 1, 1, 0,
         QSize(200, 100), QRect(5, 5, 100, 100)},
        {"own size, scaled", QRect(0, 0, 500, 500), false, false, 2, 0.5, 0, QSize(30, 40),
         QRect(0, 0, 60, 20)},
        {"own size, right aligned", QRect(0, 0, 500, 500), false, false, 1, 1, 1, QSize(30, 40),
         QRect(470, 0, 30, 40)},
        {"own size, centred (halves toward zero)", QRect(0, 0, 101, 500), false, false, 1, 1, 2, QSize(30, 40),
         QRect(35, 0, 30, 40)},
        {"a picture of no size changes nothing", QRect(0, 0, 100, 100), true, true, 1, 1, 0, QSize(0, 100),
         QRect(0, 0, 100, 100)},
        {"a scale of 0 changes nothing", QRect(0, 0, 100, 100), false, false, 0, 1, 0, QSize(10, 10),
         QRect(0, 0, 100, 100)},
        {"a rectangle of no height changes nothing", QRect(0, 0, 100, 0), true, true, 1, 1, 0, QSize(10, 10),
         QRect(0, 0, 100, 0)},
    };
    for (const TCase& c : cases) {
        QRect rect = c.Rect;
        FitPictureRect(rect, c.Stretch, c.Keep, c.Sx, c.Sy, c.Align, c.Picture);
        EXPECT_EQ(rect, c.Expected) << c.Why;
    }
}

TEST(DrawHelpersTest, RoundingUnitsAndTextPrinterFonts)
{
    // Halves round to the even neighbour in both functions: 2.5 gives 2, 3.5 gives 4, and -5 / 2
    // gives -2. A product past the int range, or a division by zero, throws ERangeError.
    EXPECT_EQ(RoundMul(2.5, 1), 2);
    EXPECT_EQ(RoundMul(3.5, 1), 4);
    EXPECT_EQ(RoundDiv(5, 2), 2);
    EXPECT_EQ(RoundDiv(-5, 2), -2);
    EXPECT_THROW(RoundMul(3e9, 1), ERangeError);
    EXPECT_THROW(RoundDiv(1, 0), ERangeError);
    EXPECT_EQ(CompareInt(1, 2), -1);
    EXPECT_EQ(CompareInt(2, 2), 0);
    EXPECT_EQ(CompareInt(3, 2), 1);

    // The input is in hundredths of an inch, so 100 is one inch: 254 in unit 1, 60 in unit 2, 72
    // in unit 3 and 144 in unit 4, while unit 0 returns the value unchanged.
    EXPECT_EQ(InchToUnit(100, 1), 254);
    EXPECT_EQ(UnitToInch(254, 1), 100);
    EXPECT_EQ(InchToUnit(100, 2), 60);
    EXPECT_EQ(InchToUnit(100, 3), 72);
    EXPECT_EQ(InchToUnit(100, 4), 144);
    EXPECT_EQ(InchToUnit(100, 0), 100);
    EXPECT_EQ(InchToUnitText(100, 1), QStringLiteral("254"));
    // Text goes back through the inverse ratio: 127 in unit 1 is 127 × 100 / 254 = 50.
    EXPECT_EQ(UnitTextToInch(QStringLiteral("127"), 0, 1), 50);
    EXPECT_EQ(UnitTextToInch(QStringLiteral("abc"), 80, 1), 80) << "the current value stays";

    QFont roman(QStringLiteral("Roman 12cpi"));
    roman.setPointSize(20);
    EXPECT_TRUE(IsTextPrinterFont(roman.family()));
    // For a "Roman Ncpi" face the size comes from the pitch, not from the font's own point size:
    // 12 cpi gives 10, 17 gives 8 and 15 gives 11. Any other face keeps its points.
    EXPECT_EQ(TextPrinterFontSize(roman), 10);
    EXPECT_EQ(TextPrinterFontSize(QFont(QStringLiteral("Roman 17cpi"))), 8);
    EXPECT_EQ(TextPrinterFontSize(QFont(QStringLiteral("Roman 15cpi"))), 11);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(13);
    EXPECT_EQ(TextPrinterFontSize(arial), 13);
    // The character width is 100 / cpi, so 12 cpi gives 8.3333. A pitch of zero or one that cannot
    // be read counts as 10 cpi. For a face that is not a text printer font, the second argument is
    // returned as it is.
    EXPECT_NEAR(TextPrinterCharWidth(QStringLiteral("Roman 12cpi"), 1), 8.3333, 1e-4);
    EXPECT_DOUBLE_EQ(TextPrinterCharWidth(QStringLiteral("Roman 0cpi"), 1), 10) << "0 cpi counts as 10";
    EXPECT_DOUBLE_EQ(TextPrinterCharWidth(QStringLiteral("Roman xcpi"), 1), 10);
    EXPECT_DOUBLE_EQ(TextPrinterCharWidth(QStringLiteral("Arial"), 7), 7);
    EXPECT_NEAR(TextPrinterLineHeight(QStringLiteral("Roman 10cpi"), 1), 16.6667, 1e-4);
    EXPECT_DOUBLE_EQ(TextPrinterLineHeight(QStringLiteral("Arial"), 5), 5);
    TTemplateFont font;
    font.Font = QFont(QStringLiteral("Roman 17cpi"));
    font.CharSet = 0;
    // The text printer face is swapped for fixed-pitch Courier New at the size its pitch gives,
    // and character set 0 becomes 238.
    ReplaceTextPrinterFont(font);
    EXPECT_EQ(font.Font.family(), QStringLiteral("Courier New"));
    EXPECT_TRUE(font.Font.fixedPitch());
    EXPECT_EQ(font.Font.pointSize(), 8);
    EXPECT_EQ(font.CharSet, 238);
}

TEST(DrawHelpersTest, ListsTrimmingAndCursors)
{
    QStringList zoom;
    FillZoomList(zoom);
    EXPECT_EQ(zoom.size(), 11);
    EXPECT_EQ(zoom[6], QStringLiteral("100 %"));
    QStringList sizes;
    FillFontSizes(sizes);
    EXPECT_EQ(sizes.size(), 16);
    EXPECT_EQ(sizes.last(), QStringLiteral("72"));

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const QString text = QStringLiteral("Úmrtní oznámení");
    // The result is the longest leading part of the text that fits the width; a width of 0 leaves
    // nothing.
    EXPECT_EQ(TrimTextToWidth(text, font, 10000), text);
    const QString cut = TrimTextToWidth(text, font, 40);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_TRUE(text.startsWith(cut));
    EXPECT_LT(cut.size(), text.size());
    EXPECT_EQ(TrimTextToWidth(text, font, 0), QString());

    // The cursors are loaded before DesignerCursor is asked for them.
    LoadDesignerCursors();
    EXPECT_EQ(DesignerCursor(1).shape(), Qt::CrossCursor);
    EXPECT_EQ(DesignerCursor(13).shape(), Qt::IBeamCursor) << "CURSOR_TEXT";
    EXPECT_EQ(DesignerCursor(23).shape(), Qt::ArrowCursor);
}

TEST(DrawHelpersTest, BarcodeElementsDrawAdjustedData)
{
    // zoom 6 and width 8 give a module of 8 pixels: the first EAN guard bar
    QImage image(1200, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        DrawBarcodeElement(painter, QRect(0, 0, 1200, 150), 14, 6, true, false, false, 8, 0,
                           QStringLiteral("400638133393"));
        DrawBarcodeElement(painter, QRect(0, 160, 1200, 100), 14, 6, true, false, false, 8, 0,
                           QStringLiteral("12A4"));
    }
    // With a module of 8 pixels, the guard bar covers x 0 to 7 and the first space begins at x 8.
    // The second code, drawn in the band from y 160 to 260, is checked at y 200.
    EXPECT_EQ(image.pixel(0, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(7, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(8, 50), qRgb(255, 255, 255));
    // a letter in the digits prints as 0: bars, and no message
    EXPECT_EQ(image.pixel(0, 200), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(8, 200), qRgb(255, 255, 255));

    // recorded into a list, a code of only skipped characters is bars and no text
    platform::TMetafile list;
    list.Bounds = QRect(0, 0, 600, 600);
    {
        TNerixCanvas canvas(list, 600);
        DrawBarcodeElement(canvas, QRect(0, 0, 600, 200), 3, 6, false, false, false, 8, 0, QStringLiteral("abc"));
    }
    // Bars go into the list as polygons, and when every character is skipped no text record is
    // written.
    EXPECT_TRUE(All<platform::mf::Text>(list).empty());
    EXPECT_FALSE(All<platform::mf::Polygon>(list).empty()) << "start and stop are drawn";
}

TEST(DrawHelpersTest, MetafilePicturesLoadForTheMenuWindow)
{
    TTempDir dir;
    platform::TMetafile logo;
    logo.Bounds = QRect(0, 0, 96, 48);
    logo.Dpi = 96;
    // A null pen and a solid green brush fill the whole bounds, so any pixel of the loaded image
    // should be pure green.
    logo.Add(platform::mf::Pen{platform::TMfPen{platform::TMfPenStyle::Null, 0, 0}});
    logo.Add(platform::mf::Brush{platform::TMfBrush{platform::TMfBrushStyle::Solid, 0xff00ff00}});
    logo.Add(platform::mf::Rectangle{QRect(0, 0, 96, 48)});
    QByteArray wmf;
    ASSERT_TRUE(platform::WriteWmf(logo, wmf));
    dir.Write(QStringLiteral("logoscnd.wmf"), wmf);
    dir.Write(QStringLiteral("logo.emf"), platform::WriteEmf(logo));
    // The first 40 bytes of a valid WMF make a truncated file that must fail to load.
    dir.Write(QStringLiteral("broken.wmf"), wmf.left(40));

    // InstallDrawingLayer replaces the global loader, and the saved value is put back afterwards
    // so later tests see the loader they started with.
    const auto saved = ui::MetafilePictureLoader;
    InstallDrawingLayer();
    const QImage image = ui::MetafilePictureLoader(dir.File(QStringLiteral("logoscnd.wmf")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(96, 48));
    EXPECT_EQ(image.pixel(50, 20), qRgb(0, 255, 0));
    EXPECT_TRUE(ui::MetafilePictureLoader(dir.File(QStringLiteral("broken.wmf"))).isNull())
        << "a broken file is not a picture";
    ui::MetafilePictureLoader = saved;

    TPicture picture;
    ASSERT_TRUE(LoadPictureFile(QStringLiteral("LOGO.EMF"), picture)) << "names are found whatever their case";
    ASSERT_TRUE(picture.Metafile);
    EXPECT_EQ(picture.Size(), QSize(96, 48));
    EXPECT_FALSE(LoadPictureFile(QStringLiteral("missing.wmf"), picture));
}

TEST(DrawHelpersTest, MetafilesSaveAndPicturesLoadFromBytes)
{
    TTempDir dir;
    platform::TMetafile list;
    list.Bounds = QRect(0, 0, 200, 100);
    list.Dpi = 100;
    // Empty advances leave the spacing to the font, and the Czech characters check that text
    // survives both formats.
    list.Add(platform::mf::Text{QPoint(10, 50), QStringLiteral("Příliš žluťoučký kůň"), {}, QRect(), false, false});
    for (bool wmf : {false, true}) {
        const QString name = wmf ? QStringLiteral("page.wmf") : QStringLiteral("page.emf");
        QString error;
        ASSERT_TRUE(SaveMetafileFile(name, list, wmf, &error)) << qPrintable(error);
        TPicture picture;
        ASSERT_TRUE(LoadPictureFile(name, picture));
        ASSERT_TRUE(picture.Metafile);
        EXPECT_EQ(picture.Metafile->Bounds, list.Bounds);
        const auto texts = All<platform::mf::Text>(*picture.Metafile);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Chars, QStringLiteral("Příliš žluťoučký kůň")) << (wmf ? "WMF" : "EMF");
    }
    // a list too big for WMF: refused with a message, the old file kept
    platform::TMetafile huge;
    // A width of 70000 does not fit WMF's 16-bit signed coordinates, so the save fails, and the
    // page.wmf written in the loop still loads.
    huge.Bounds = QRect(0, 0, 70000, 10);
    QString error;
    EXPECT_FALSE(SaveMetafileFile(QStringLiteral("page.wmf"), huge, true, &error));
    EXPECT_FALSE(error.isEmpty());
    TPicture kept;
    EXPECT_TRUE(LoadPictureFile(QStringLiteral("page.wmf"), kept));

    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    TPicture picture;
    // The bytes alone decide the kind: PNG data gives a 3 × 2 image, EMF data gives a metafile,
    // and arbitrary text or an EMF cut to 60 bytes is refused.
    ASSERT_TRUE(LoadPictureBytes(pngBytes, picture));
    EXPECT_EQ(picture.Size(), QSize(3, 2));
    ASSERT_TRUE(LoadPictureBytes(platform::WriteEmf(list), picture));
    EXPECT_TRUE(picture.Metafile);
    EXPECT_FALSE(LoadPictureBytes(QByteArray("not a picture"), picture));
    EXPECT_FALSE(LoadPictureBytes(platform::WriteEmf(list).left(60), picture));
}
