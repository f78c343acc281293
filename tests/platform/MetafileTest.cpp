/*
 * Tests the metafile display list: records are added with Add or captured from QPainter through
 * TMetafileDevice, rendered with Render or Play, written to EMF and WMF bytes and read back. The
 * tests check pixels of the renderings and the records that come back. Helpers in the anonymous
 * namespaces build sample lists (Shapes, AllKinds) and raw EMF records byte by byte, for files
 * that WriteEmf does not write. Truncated, patched and randomly altered files check that the
 * readers refuse or survive bad input. WMF calls that pass Cp1250 store Czech text as single
 * Windows-1250 bytes.
 */
#include "platform/RMetafile.h"
#include "platform/RMetafileDevice.h"
#include "platform/RMetafileIo.h"
#include "platform/RMfBytes.h"

#include "base/RaCodePage.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Czech text with characters outside Latin-1, so a codec that lost them would change the text read
// back.
const QString Czech = QStringLiteral("Příliš žluťoučký kůň");

// Builds the codec that the WMF calls take: one lambda turns text into Windows-1250 bytes and the
// other turns such bytes back into text.
TAnsiCodec Cp1250()
{
    return TAnsiCodec{[](const QString& t) { return base::ToCp1250(t); },
                      [](const QByteArray& b) { return base::FromCp1250(b); }};
}

// Drops the alpha byte, so a pixel compares equal to the 24-bit constants below whatever its alpha
// is.
QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

// Colors as 0xRRGGBB without alpha, to match what Pixel returns.
constexpr QRgb Red = 0xff0000;
constexpr QRgb Blue = 0x0000ff;
constexpr QRgb White = 0xffffff;
constexpr QRgb Black = 0x000000;

// A small page of 100 x 100 units at 100 dpi: a red square, a blue ellipse,
// a black line.
TMetafile Shapes()
{
    TMetafile list;
    list.Bounds = QRect(0, 0, 100, 100);
    list.Dpi = 100;
    // A null pen leaves the filled shapes without an outline, so the red square covers exactly
    // 10..39 in both directions and pixel 40 stays white.
    list.Add(mf::Pen{TMfPen{TMfPenStyle::Null, 0, 0}});
    list.Add(mf::Brush{TMfBrush{TMfBrushStyle::Solid, 0xffff0000}});
    list.Add(mf::Rectangle{QRect(10, 10, 30, 30)});
    list.Add(mf::Brush{TMfBrush{TMfBrushStyle::Solid, 0xff0000ff}});
    list.Add(mf::Ellipse{QRect(50, 50, 40, 40)});
    // A solid black pen 2 units wide for the line across y = 95.
    list.Add(mf::Pen{TMfPen{TMfPenStyle::Solid, 2, 0xff000000}});
    list.Add(mf::MoveTo{QPoint(0, 95)});
    list.Add(mf::LineTo{QPoint(100, 95)});
    return list;
}

// Every kind of record the files hold, with Czech text.
TMetafile AllKinds()
{
    TMetafile list;
    // Bounds and Dpi are both 600, so one unit is one pixel of a 600 dpi device.
    list.Bounds = QRect(0, 0, 600, 400);
    list.Dpi = 600;
    TMfFont font;
    font.Face = QStringLiteral("Arial");
    // -83 is 10 points at 600 dpi: 10 * 600 / 72 = 83.3, rounded to 83, which
    // RecordsPainterDrawing also expects.
    font.Height = -83;
    font.Weight = 700;
    font.Italic = true;
    font.Escapement = 900;
    list.Add(mf::Font{font});
    list.Add(mf::TextColor{0xff102030});
    list.Add(mf::BkColor{0xffe0e0e0});
    list.Add(mf::BkMode{false});
    list.Add(mf::TextAlign{TaBaseline | TaCenter});
    mf::Text text;
    text.Pos = QPoint(300, 200);
    text.Chars = Czech;
    // The advances cycle 20, 21, 22, 20, ..., one per character, so a reader that reordered or
    // merged them would be caught.
    for (int i = 0; i < Czech.size(); ++i)
        text.Advances << 20 + i % 3;
    text.Clip = QRect(10, 20, 500, 300);
    text.Clipped = true;
    list.Add(text);
    // Each pen style once; only the solid pen gets a width (5).
    for (TMfPenStyle style : {TMfPenStyle::Dash, TMfPenStyle::Dot, TMfPenStyle::DashDot, TMfPenStyle::DashDotDot,
                              TMfPenStyle::Null, TMfPenStyle::Solid})
        list.Add(mf::Pen{TMfPen{style, style == TMfPenStyle::Solid ? 5 : 0, 0xff00ff00}});
    // Walks the brush style values from 0 through DiagCross as ints and adds one brush for each
    // value.
    for (int s = 0; s <= int(TMfBrushStyle::DiagCross); ++s)
        list.Add(mf::Brush{TMfBrush{TMfBrushStyle(s), 0xff808000}});
    list.Add(mf::MoveTo{QPoint(1, 2)});
    list.Add(mf::LineTo{QPoint(300, 4)});
    list.Add(mf::Rectangle{QRect(5, 6, 70, 80)});
    list.Add(mf::RoundRect{QRect(15, 16, 170, 180), QSize(20, 30)});
    list.Add(mf::Ellipse{QRect(25, 26, 50, 60)});
    list.Add(mf::Polygon{QPolygon({QPoint(1, 1), QPoint(50, 1), QPoint(25, 40)})});
    list.Add(mf::Polyline{QPolygon({QPoint(100, 100), QPoint(150, 120), QPoint(200, 100)})});
    // The clip and the bitmaps sit between Save and Restore, so the file also carries nested
    // state.
    list.Add(mf::Save{});
    list.Add(mf::ClipRect{QRect(0, 0, 300, 200)});
    // A 9 x 3 monochrome image, white with one black pixel at (4, 1); the round trip checks that
    // it keeps both its format and that index.
    QImage mono(9, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(4, 1, 0);
    list.Add(mf::Bitmap{QRect(300, 300, 90, 30), QRect(0, 0, 9, 3), mono});
    // A 4 x 2 palette image, all red with one blue pixel at (3, 1), checks that the palette
    // survives.
    QImage indexed(4, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(0);
    indexed.setPixel(3, 1, 1);
    list.Add(mf::Bitmap{QRect(10, 300, 40, 20), QRect(0, 0, 4, 2), indexed});
    // A 5 x 4 true-color image whose bottom-left pixel differs, drawn from the source part (1, 1,
    // 3, 2); the read copy must still have that pixel in row 3, so flipped rows would be caught.
    QImage color(5, 4, QImage::Format_RGB32);
    color.fill(qRgb(1, 2, 3));
    color.setPixel(0, 3, qRgb(200, 100, 50));
    list.Add(mf::Bitmap{QRect(100, 300, 50, 40), QRect(1, 1, 3, 2), color});
    list.Add(mf::ResetClip{});
    list.Add(mf::Restore{});
    return list;
}

// The records compared through what they write: two lists that write the same
// EMF hold the same drawing.
void ExpectSameEmf(const TMetafile& a, const TMetafile& b)
{
    EXPECT_EQ(a.Bounds, b.Bounds);
    EXPECT_EQ(a.Dpi, b.Dpi);
    // Hex strings make a failed comparison print the bytes in readable form; equal bytes are the
    // test's measure of equal records.
    EXPECT_EQ(WriteEmf(a).toHex().toStdString(), WriteEmf(b).toHex().toStdString());
}

// Collects, in record order, a copy of each record whose variant holds the alternative R; other
// records are skipped.
template <class R> std::vector<R> All(const TMetafile& list)
{
    std::vector<R> out;
    for (const TMfRecord& r : list.Records)
        if (const R* x = std::get_if<R>(&r))
            out.push_back(*x);
    return out;
}

} // namespace

TEST(MetafileTest, PlaysOntoAnImageAndStretches)
{
    const TMetafile list = Shapes();
    // At the list's own size one unit maps to one pixel.
    const QImage same = list.Render(QSize(100, 100));
    EXPECT_EQ(Pixel(same, 20, 20), Red);
    EXPECT_EQ(Pixel(same, 10, 10), Red) << "the first pixel of the rectangle";
    EXPECT_EQ(Pixel(same, 40, 40), White) << "the right and bottom edges are outside";
    EXPECT_EQ(Pixel(same, 70, 70), Blue);
    EXPECT_EQ(Pixel(same, 52, 52), White) << "outside the ellipse's curve";
    EXPECT_EQ(Pixel(same, 50, 95), Black);

    // At 200 x 200 every unit is two pixels: the square 10..39 becomes 20..79, so pixel 79 is red
    // and pixel 81 white.
    const QImage twice = list.Render(QSize(200, 200));
    EXPECT_EQ(Pixel(twice, 40, 40), Red);
    EXPECT_EQ(Pixel(twice, 79, 79), Red);
    EXPECT_EQ(Pixel(twice, 81, 81), White);
    EXPECT_EQ(Pixel(twice, 140, 140), Blue);
    EXPECT_EQ(Pixel(twice, 100, 190), Black);

    // played into a part of a bigger image, at its place
    QImage part(300, 300, QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    // Play maps the list's bounds onto the given rectangle, so list point (20, 20) lands at (120,
    // 120) and the rest of the image is left untouched.
    list.Play(painter, QRectF(100, 100, 100, 100));
    painter.end();
    EXPECT_EQ(Pixel(part, 120, 120), Red);
    EXPECT_EQ(Pixel(part, 20, 20), White);
}

TEST(MetafileTest, SaveRestoreClipAndHatches)
{
    TMetafile list;
    list.Bounds = QRect(0, 0, 100, 100);
    list.Dpi = 100;
    // The null pen keeps outlines off, so only fills show in the checked pixels.
    list.Add(mf::Pen{TMfPen{TMfPenStyle::Null, 0, 0}});
    list.Add(mf::Save{});
    list.Add(mf::ClipRect{QRect(0, 0, 50, 100)});
    list.Add(mf::Brush{TMfBrush{TMfBrushStyle::Solid, 0xffff0000}});
    list.Add(mf::Rectangle{QRect(0, 0, 100, 50)});
    list.Add(mf::Restore{});
    // the brush is white again and the clip is gone
    list.Add(mf::Rectangle{QRect(0, 0, 100, 10)});
    // Opaque background mode fills the gaps between the hatch lines with the blue background
    // color.
    list.Add(mf::BkMode{true});
    list.Add(mf::BkColor{0xff0000ff});
    list.Add(mf::Brush{TMfBrush{TMfBrushStyle::Horizontal, 0xff000000}});
    list.Add(mf::Rectangle{QRect(0, 60, 100, 40)});
    const QImage image = list.Render(QSize(100, 100));
    EXPECT_EQ(Pixel(image, 25, 25), Red);
    EXPECT_EQ(Pixel(image, 75, 25), White) << "clipped";
    EXPECT_EQ(Pixel(image, 25, 5), White) << "restored brush";
    int black = 0, blue = 0;
    // Counts down column x = 50 through the hatched band 60..99: a few black hatch rows and many
    // blue gap rows.
    for (int y = 60; y < 100; ++y) {
        black += Pixel(image, 50, y) == Black;
        blue += Pixel(image, 50, y) == Blue;
    }
    EXPECT_GT(black, 2) << "hatch lines";
    EXPECT_GT(blue, 20) << "opaque background between them";
}

TEST(MetafileTest, NestedPicturesAreStretchedAndDepthLimited)
{
    auto inner = std::make_shared<TMetafile>(Shapes());
    TMetafile outer;
    outer.Bounds = QRect(0, 0, 200, 200);
    outer.Dpi = 100;
    // The inner 100 x 100 list is placed 1:1 at (100, 0), so its red square shows around (120, 20)
    // and the left half stays white.
    outer.Add(mf::Picture{QRect(100, 0, 100, 100), inner});
    const QImage image = outer.Render(QSize(200, 200));
    EXPECT_EQ(Pixel(image, 120, 20), Red);
    EXPECT_EQ(Pixel(image, 20, 20), White);

    // a list that holds itself ends at the depth limit
    auto self = std::make_shared<TMetafile>(Shapes());
    // The list now holds a shared pointer to itself, so rendering and flattening must stop at
    // MaxPictureDepth instead of recursing without end.
    self->Add(mf::Picture{QRect(0, 0, 50, 50), self});
    const QImage deep = self->Render(QSize(100, 100));
    EXPECT_EQ(Pixel(deep, 12, 12), Red);
    // Flattening inlines the nested pictures, so no Picture records remain and each level up to
    // the limit adds its one ellipse, MaxPictureDepth ellipses in all.
    const TMetafile flat = self->Flattened();
    EXPECT_EQ(All<mf::Picture>(flat).size(), 0u);
    EXPECT_EQ(All<mf::Ellipse>(flat).size(), size_t(MaxPictureDepth));
    // The self-picture forms a shared_ptr reference cycle; removing it lets the list be freed when
    // the test ends.
    self->Records.pop_back(); // break the cycle
}

TEST(MetafileTest, PicturesOfNestedListsGoThroughTheGivenDrawing)
{
    QImage green(4, 2, QImage::Format_RGB32);
    green.fill(Qt::green);
    auto inner = std::make_shared<TMetafile>();
    inner->Bounds = QRect(0, 0, 100, 100);
    inner->Dpi = 100;
    inner->Add(mf::Bitmap{QRect(0, 0, 50, 50), QRect(0, 0, 4, 2), green});
    TMetafile outer;
    outer.Bounds = QRect(0, 0, 200, 200);
    outer.Dpi = 100;
    // The outer bitmap draws the part (1, 0, 2, 2) of the image into 20 x 20 units.
    outer.Add(mf::Bitmap{QRect(0, 0, 20, 20), QRect(1, 0, 2, 2), green});
    outer.Add(mf::Picture{QRect(100, 100, 100, 100), inner});
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::vector<std::pair<QRect, QRect>> drawn; // where on the image, which part
    // The callback receives every bitmap draw, from the outer list and from the nested one, in
    // record order; it records the device rectangle through the painter's transform and the source
    // part, then draws as usual.
    outer.Play(painter, QRectF(0, 0, 200, 200),
               [&drawn](QPainter& p, const QRectF& at, const QImage& picture, const QRectF& part) {
                   drawn.emplace_back(p.transform().mapRect(at).toRect(), part.toRect());
                   p.drawImage(at, picture, part);
               });
    painter.end();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], std::make_pair(QRect(0, 0, 20, 20), QRect(1, 0, 2, 2)));
    // The inner bitmap at (0, 0, 50, 50) of a list placed 1:1 at (100, 100) maps to (100, 100, 50,
    // 50) on the image.
    EXPECT_EQ(drawn[1], std::make_pair(QRect(100, 100, 50, 50), QRect(0, 0, 4, 2)));
    EXPECT_EQ(Pixel(image, 120, 120), QRgb(0x00ff00));
}

TEST(MetafileTest, RecordsPainterDrawing)
{
    TMetafile page;
    page.Bounds = QRect(0, 0, 600, 600);
    page.Dpi = 600;
    {
        // The scope ends the painter and the device before the records are inspected.
        TMetafileDevice device(page);
        QPainter painter(&device);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawRect(QRect(60, 60, 120, 120));
        painter.translate(300, 300);
        painter.setBrush(Qt::blue);
        painter.drawEllipse(QRect(0, 0, 200, 200));
        painter.resetTransform();
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Drawing text is expected to record a Font with the Central European character set and
        // Text records with one advance per character.
        painter.drawText(QPoint(10, 500), Czech);
    }
    const auto rects = All<mf::Rectangle>(page);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Rect, QRect(60, 60, 120, 120));
    ASSERT_EQ(All<mf::Ellipse>(page).size(), 1u);
    EXPECT_EQ(All<mf::Ellipse>(page)[0].Rect, QRect(300, 300, 200, 200)) << "the transformation is applied";
    const auto fonts = All<mf::Font>(page);
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts.back().Value.Height, -83) << "10 points at 600 dpi";
    EXPECT_EQ(fonts.back().Value.CharSet, CharSetCentralEurope);
    QString drawn;
    int advance = 0;
    // Text may arrive in several records, so the characters are joined and all the advances
    // summed.
    for (const auto& t : All<mf::Text>(page)) {
        drawn += t.Chars;
        EXPECT_EQ(t.Advances.size(), t.Chars.size());
        for (int a : t.Advances)
            advance += a;
    }
    EXPECT_EQ(drawn, Czech);
    EXPECT_GT(advance, 600) << "about 11 mm of text";
    EXPECT_LT(advance, 1000);

    // At 100 x 100 one pixel is six units: the square 60..179 covers pixels 10..29 and the ellipse
    // 300..499 covers 50..83, so (20, 20) is red and (66, 66) blue.
    const QImage image = page.Render(QSize(100, 100));
    EXPECT_EQ(Pixel(image, 20, 20), Red);
    EXPECT_EQ(Pixel(image, 66, 66), Blue);
}

TEST(MetafileTest, EmfRoundTripKeepsEveryRecord)
{
    const TMetafile list = AllKinds();
    const QByteArray emf = WriteEmf(list);
    TMetafile read;
    // Writing the read list again must give the same bytes as the first write; details are then
    // checked one by one.
    ASSERT_TRUE(ReadEmf(emf, read));
    ExpectSameEmf(list, read);
    const auto texts = All<mf::Text>(read);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Chars, Czech);
    EXPECT_EQ(texts[0].Advances, All<mf::Text>(list)[0].Advances);
    EXPECT_EQ(All<mf::Font>(read)[0].Value.CharSet, 238);
    const auto bitmaps = All<mf::Bitmap>(read);
    ASSERT_EQ(bitmaps.size(), 3u);
    EXPECT_EQ(bitmaps[0].Image.format(), QImage::Format_Mono) << "monochrome stays monochrome";
    EXPECT_EQ(bitmaps[0].Image.pixelIndex(4, 1), 0);
    EXPECT_EQ(bitmaps[1].Image.pixel(3, 1), qRgb(0, 0, 255)) << "palette kept";
    EXPECT_EQ(bitmaps[2].Source, QRect(1, 1, 3, 2));
    EXPECT_EQ(bitmaps[2].Image.pixel(0, 3), qRgb(200, 100, 50)) << "rows upright";
    // the rendering of the read list equals the original's
    EXPECT_EQ(read.Render(QSize(120, 80)), list.Render(QSize(120, 80)));
}

TEST(MetafileTest, WmfRoundTripKeepsCzechText)
{
    const TMetafile list = AllKinds();
    QByteArray wmf;
    // The Windows-1250 codec stores the Czech text as single bytes, which the check below finds in
    // the file.
    ASSERT_TRUE(WriteWmf(list, wmf, Cp1250()));
    TMetafile read;
    ASSERT_TRUE(ReadWmf(wmf, read, Cp1250()));
    EXPECT_EQ(read.Bounds, list.Bounds);
    EXPECT_EQ(read.Dpi, 600);
    const auto texts = All<mf::Text>(read);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Chars, Czech);
    EXPECT_EQ(texts[0].Advances, All<mf::Text>(list)[0].Advances);
    EXPECT_TRUE(wmf.contains(base::ToCp1250(Czech))) << "Windows-1250 bytes in the file";
    EXPECT_EQ(All<mf::Rectangle>(read)[0].Rect, QRect(5, 6, 70, 80));
    EXPECT_EQ(All<mf::RoundRect>(read)[0].Corner, QSize(20, 30));
    EXPECT_EQ(All<mf::Bitmap>(read).size(), 3u);
    EXPECT_EQ(read.Render(QSize(120, 80)), list.Render(QSize(120, 80)));

    // Default Dpi; a width of 40000 does not fit the file's 16-bit coordinates, so writing fails
    // and leaves the output empty.
    TMetafile huge;
    huge.Bounds = QRect(0, 0, 40000, 10);
    QByteArray refused;
    EXPECT_FALSE(WriteWmf(huge, refused)) << "16-bit coordinates";
    EXPECT_TRUE(refused.isEmpty());
}

TEST(MetafileTest, FlattenedNestingSurvivesTheFiles)
{
    auto inner = std::make_shared<TMetafile>(Shapes());
    TMetafile outer;
    outer.Bounds = QRect(0, 0, 200, 200);
    outer.Dpi = 100;
    outer.Add(mf::Picture{QRect(100, 100, 100, 100), inner});
    TMetafile read;
    // The picture nested at (100, 100) must come back after writing and reading, so the inner
    // square appears at (120, 120) of the read list.
    ASSERT_TRUE(ReadEmf(WriteEmf(outer), read));
    const QImage image = read.Render(QSize(200, 200));
    EXPECT_EQ(Pixel(image, 120, 120), Red);
    EXPECT_EQ(Pixel(image, 20, 20), White);
    QByteArray wmf;
    ASSERT_TRUE(WriteWmf(outer, wmf));
    // The same list is read back from WMF, written with the default codec, into the same TMetafile
    // object.
    ASSERT_TRUE(ReadWmf(wmf, read));
    EXPECT_EQ(Pixel(read.Render(QSize(200, 200)), 120, 120), Red);
}

TEST(MetafileTest, GoldenEmfAndWmf)
{
    TMetafile list;
    list.Bounds = QRect(0, 0, 100, 50);
    list.Dpi = 100;
    list.Add(mf::Pen{TMfPen{TMfPenStyle::Solid, 1, 0xff0000ff}});
    list.Add(mf::Rectangle{QRect(10, 10, 20, 20)});
    // One character with one advance of 12 and an empty clip rectangle.
    list.Add(mf::Text{QPoint(5, 40), QStringLiteral("Ž"), {12}, QRect(), false, false});
    const QByteArray emf = WriteEmf(list);
    // The expected bytes are compared as hex so a mismatch prints the differing bytes; the
    // comments between the strings describe the fields.
    EXPECT_EQ(emf.toHex().toStdString(),
              // header: bounds 0,0,99,49; frame 0,0,2540,1270 (0.01 mm); " EMF"; 1.0;
              // 276 bytes, 6 records, 2 handles; device 100 x 50, 25 x 13 mm
              "010000006c000000000000000000000063000000310000000000000000000000ec090000f604000020454d46"
              "000001001401000006000000020000000000000000000000000000006400000032000000190000000d000000"
              // no pixel format, no OpenGL; 25400 x 12700 micrometres
              "000000000000000000000000386300009c310000"
              // pen 1: solid, width 1, 0x00ff0000 (blue); selected
              "260000001c000000010000000000000001000000000000000000ff00"
              "250000000c00000001000000"
              // rectangle 10,10,29,29 (both corners inside)
              "2b000000180000000a0000000a0000001d0000001d000000"
              // wide text at 5,40: no clip, 1 character at offset 76, advances at 80:
              // "Ž" (U+017D), 12
              "54000000540000000000000000000000ffffffffffffffff010000000000000000000000"
              "0500000028000000010000004c00000000000000000000000000000000000000000000005000000"
              "07d0100000c000000"
              // end
              "0e00000014000000000000001000000014000000");
    QByteArray wmf;
    // With the Windows-1250 codec the single character becomes a single byte in the text record.
    ASSERT_TRUE(WriteWmf(list, wmf, Cp1250()));
    EXPECT_EQ(wmf.toHex().toStdString(),
              // placeable: key, bounds 0,0,100,50, 100 units per inch, checksum
              "d7cdc69a000000000000640032006400000000002357"
              // header: memory file, 9 words, version 3, 54 words, 1 object, largest record 9
              "010009000003360000000100090000000000"
              // anisotropic mapping, window at 0,0 of 100 x 50
              "0400000003010800050000000b0200000000050000000c0232006400"
              // pen 0: solid, width 1, 0x00ff0000; selected
              "08000000fa020000010000000000ff00040000002d010000"
              // rectangle: bottom 30, right 30, top 10, left 10
              "070000001b041e001e000a000a00"
              // text at 5,40: one byte 0x8e ("Ž" in Windows-1250), advance 12
              "09000000320a28000500010000008e000c00"
              "030000000000");
}

TEST(MetafileTest, MalformedFilesAreNoPictures)
{
    const QByteArray emf = WriteEmf(AllKinds());
    QByteArray wmf;
    ASSERT_TRUE(WriteWmf(AllKinds(), wmf, Cp1250()));
    TMetafile list;

    // every cut of a sound file is refused (no end record)
    for (qsizetype cut = 0; cut < emf.size(); cut += 1 + cut / 64)
        EXPECT_FALSE(ReadEmf(emf.left(cut), list)) << "EMF cut at " << cut;
    // The step 1 + cut / 64 grows with the length: every prefix up to 64 bytes, then every second
    // one up to 128, every third after that, which keeps the number of reads small for long files.
    for (qsizetype cut = 0; cut < wmf.size(); cut += 1 + cut / 64)
        EXPECT_FALSE(ReadWmf(wmf.left(cut), list)) << "WMF cut at " << cut;

    // Returns a copy of the bytes with a little-endian 32-bit value written at the offset, so each
    // case starts from the sound file and changes one field.
    const auto patched = [](QByteArray bytes, qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    // The offset is taken as the end of the header that WriteEmf writes, where the first record's
    // type and size begin.
    const qsizetype firstRecord = 108;
    // The first text and bitmap record types found after the header locate the records whose
    // internal offsets, counts and sizes the cases overwrite.
    const qsizetype text = emf.indexOf(QByteArray::fromHex("54000000"), firstRecord);
    const qsizetype bitmap = emf.indexOf(QByteArray::fromHex("51000000"), firstRecord);
    ASSERT_GT(text, 0);
    ASSERT_GT(bitmap, 0);
    struct TCase { const char* why; QByteArray bytes; };
    // Each case breaks one size, offset, count, bitmap dimension or header, so that following it
    // would lead outside the bytes or into an unreadable record; ReadMetafile must refuse every
    // case.
    const TCase cases[] = {
        {"header size beyond the file", patched(emf, 4, 0x7fffffff)},
        {"record size beyond the file", patched(emf, firstRecord + 4, 0x7ffffff0)},
        {"record size below its own header", patched(emf, firstRecord + 4, 4)},
        {"record size not a multiple of four", patched(emf, firstRecord + 4, 13)},
        {"text offset past the record", patched(emf, text + 8 + 16 + 12 + 12, 0xfffffff0)},
        {"character count past the record", patched(emf, text + 8 + 16 + 12 + 8, 100000)},
        {"advances past the record", patched(emf, text + 8 + 16 + 12 + 36, 0x7fffffff)},
        {"bitmap header offset past the record", patched(emf, bitmap + 48, 0xfffffff0)},
        {"bitmap bits past the record", patched(emf, bitmap + 60, 0x7fffffff)},
        {"bitmap wider than its bits", patched(emf, bitmap + 80 + 4, 0x00100000)},
        {"bitmap taller than its bits", patched(emf, bitmap + 80 + 8, 0x7fffffff)},
        {"bitmap of 0 x 0", patched(patched(emf, bitmap + 80 + 4, 0), bitmap + 80 + 8, 0)},
        {"bitmap with odd bits per pixel", patched(emf, bitmap + 80 + 12, 0x00070001)},
        {"WMF record size beyond the file", patched(wmf, 22 + 18, 0x7fffffff)},
        {"WMF record size below its header", patched(wmf, 22 + 18, 1)},
        {"WMF with a bad header", patched(wmf, 22, 0x00050001)},
        {"plain bytes", QByteArray(200, 'x')},
        {"empty", QByteArray()},
    };
    for (const TCase& c : cases) {
        EXPECT_FALSE(ReadMetafile(c.bytes, list)) << c.why;
    }

    // flipped bytes never crash; the result may or may not be a picture
    QByteArray noisy = emf;
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed, so every run alters the same bytes; odd
    // rounds take the EMF and even rounds the WMF, and each round overwrites two bytes at
    // pseudo-random positions.
    for (int round = 0; round < 400; ++round) {
        seed = seed * 1103515245 + 12345;
        QByteArray copy = round % 2 ? emf : wmf;
        copy[(seed >> 8) % copy.size()] = char(seed >> 24);
        seed = seed * 1103515245 + 12345;
        copy[(seed >> 8) % copy.size()] = char(seed >> 16);
        TMetafile any;
        // Whatever is accepted is also rendered, so a damaged list that reads must still play
        // without crashing.
        if (ReadMetafile(copy, any))
            any.Render(QSize(30, 20));
    }
}

TEST(MetafileTest, ReadsFromADevice)
{
    QByteArray bytes = WriteEmf(Shapes());
    // ReadMetafile also reads from a QIODevice; a read-only QBuffer over the EMF bytes serves as
    // one here.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TMetafile list;
    ASSERT_TRUE(ReadMetafile(buffer, list));
    EXPECT_EQ(list.Bounds, QRect(0, 0, 100, 100));
    EXPECT_EQ(Pixel(list.Render(QSize(100, 100)), 20, 20), Red);
}

TEST(MetafileTest, RecordingPlaysLikeDirectPainting)
{
    // The same drawing is done straight onto an image and through TMetafileDevice, so the two
    // results can be compared pixel by pixel.
    const auto paint = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(QRect(5, 5, 60, 40));
        p.save();
        p.setClipRect(QRect(0, 0, 100, 30));
        p.setBrush(Qt::blue);
        p.drawEllipse(QRect(70, 10, 60, 60));
        p.restore();
        p.setBrush(Qt::red);
        p.drawPolygon(QPolygon({QPoint(10, 60), QPoint(90, 60), QPoint(50, 110)}));
        p.translate(100, 100);
        p.scale(2, 2);
        p.setBrush(Qt::yellow);
        p.drawRect(QRect(0, 0, 20, 10));
        p.resetTransform();
        QImage tile(4, 4, QImage::Format_RGB32);
        tile.fill(Qt::magenta);
        p.drawImage(QRect(150, 10, 40, 40), tile);
    };
    QImage direct(200, 150, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QPainter p(&direct);
        paint(p);
    }
    TMetafile list;
    list.Bounds = QRect(0, 0, 200, 150);
    // Bounds match the 200 x 150 image, so rendering at that size is 1:1 with the direct painting.
    list.Dpi = 96;
    {
        TMetafileDevice device(list);
        QPainter p(&device);
        paint(p);
    }
    const QImage played = list.Render(QSize(200, 150));
    int differ = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            differ += played.pixel(x, y) != direct.pixel(x, y);
    EXPECT_LT(differ, 200) << "only edge pixels may differ";
    // The ellipse 70..129 x 10..69 is clipped to y < 30: (90, 20) lies inside both, while (90, 50)
    // lies only in the ellipse.
    EXPECT_EQ(Pixel(played, 90, 20), Blue) << "inside the clip";
    EXPECT_EQ(Pixel(played, 90, 50), White) << "clipped away";
    // translate (100, 100) and then scale 2 turn the 20 x 10 rectangle into 100..139 x 100..119,
    // which holds (130, 115).
    EXPECT_EQ(Pixel(played, 130, 115), 0xffff00) << "scaled rectangle";
    EXPECT_EQ(Pixel(played, 170, 30), 0xff00ff);
}

namespace {

// Writes a raw EMF record: type, size in bytes (8 for type and size plus 4 per value), then the
// values as signed 32-bit integers; the end record with three values is 20 bytes, as in the golden
// file.
void EmfRecord(mfbytes::TByteWriter& w, quint32 type, std::initializer_list<qint32> values)
{
    w.U32(type);
    w.U32(8 + 4 * quint32(values.size()));
    for (qint32 v : values)
        w.I32(v);
}

// 100 x 100 pixels at 100 dpi (1000 pixels in 254 mm)
void EmfHeader(mfbytes::TByteWriter& w)
{
    // Values: bounds 0, 0, 99, 99 inclusive; frame 2540 x 2540 in 0.01 mm; signature and version;
    // six fields left zero; device 1000 x 1000 pixels over 254 x 254 mm.
    EmfRecord(w, 1, {0, 0, 99, 99, 0, 0, 2540, 2540, 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 1000, 1000, 254, 254});
}

} // namespace

TEST(MetafileTest, DeepNestingIsRefused)
{
    // Writes depth records of type 33 before the end record; reading must succeed at
    // MaxMetafileSaveDepth and fail one above it.
    for (int depth : {MaxMetafileSaveDepth, MaxMetafileSaveDepth + 1}) {
        QByteArray emf;
        mfbytes::TByteWriter w(emf);
        EmfHeader(w);
        for (int i = 0; i < depth; ++i)
            EmfRecord(w, 33, {});
        EmfRecord(w, 14, {0, 16, 20});
        TMetafile list;
        EXPECT_EQ(ReadEmf(emf, list), depth <= MaxMetafileSaveDepth) << depth;
    }
}

TEST(MetafileTest, ForeignMappingsAndPlainWmf)
{
    // an EMF in anisotropic mapping: 1000 logical units onto 100 device units
    QByteArray emf;
    mfbytes::TByteWriter w(emf);
    // Shorthand that writes each record into the same buffer.
    const auto record = [&w](quint32 type, std::initializer_list<qint32> values) { EmfRecord(w, type, values); };
    EmfHeader(w);
    record(17, {8});            // anisotropic
    record(9, {1000, 1000});    // window extent
    record(11, {100, 100});     // viewport extent
    record(39, {1, 0, 0x0000ff, 0}); // red brush
    record(37, {1});
    record(37, {qint32(0x80000008)}); // the null pen
    record(43, {0, 0, 499, 499});
    record(14, {0, 16, 20});
    TMetafile list;
    ASSERT_TRUE(ReadEmf(emf, list));
    // Bounds come from the header's inclusive 0..99 bounds and Dpi from 1000 pixels over 254 mm,
    // not from the logical window.
    EXPECT_EQ(list.Bounds, QRect(0, 0, 100, 100));
    EXPECT_EQ(list.Dpi, 100);
    const QImage image = list.Render(QSize(100, 100));
    EXPECT_EQ(Pixel(image, 45, 45), Red);
    EXPECT_EQ(Pixel(image, 55, 55), White) << "500 logical units are 50 device units";

    // a WMF without the placeable header takes its frame from the window
    QByteArray placeable;
    ASSERT_TRUE(WriteWmf(Shapes(), placeable));
    TMetafile plain;
    // mid(22) drops the 22-byte placeable header and leaves a plain WMF.
    ASSERT_TRUE(ReadWmf(placeable.mid(22), plain));
    EXPECT_EQ(plain.Bounds, QRect(0, 0, 100, 100));
    EXPECT_EQ(plain.Dpi, 96);
    EXPECT_EQ(Pixel(plain.Render(QSize(100, 100)), 20, 20), Red);
}

TEST(MetafileTest, ArcsPiesAndChordsOfForeignFiles)
{
    // a pie of the upper right quarter: from the right radial counter-clockwise to the top one
    QByteArray emf;
    mfbytes::TByteWriter w(emf);
    EmfHeader(w);
    EmfRecord(w, 39, {1, 0, 0x0000ff, 0}); // red brush
    EmfRecord(w, 37, {1});
    EmfRecord(w, 37, {qint32(0x80000008)});
    // Bounding box 0..99, then the start and end radials through (100, 50) and (50, 0).
    EmfRecord(w, 47, {0, 0, 99, 99, 100, 50, 50, 0}); // pie
    EmfRecord(w, 14, {0, 16, 20});
    TMetafile list;
    ASSERT_TRUE(ReadEmf(emf, list));
    const QImage image = list.Render(QSize(100, 100));
    EXPECT_EQ(Pixel(image, 70, 30), Red);
    EXPECT_EQ(Pixel(image, 30, 30), White);
    EXPECT_EQ(Pixel(image, 70, 70), White);
    // The reader turns the pie into a single Polygon record.
    EXPECT_EQ(All<mf::Polygon>(list).size(), 1u);
}

// Text of a list stretched far out of shape (a very tall, narrow page drawn
// into a small picture: glyphs wide and a fraction of a pixel high) is drawn
// as outlines: the glyph cache cannot render such glyphs.
TEST(MetafileTest, TextStretchedOutOfShapeIsDrawnAsOutlines)
{
    TMetafile list;
    // 6 x 600000 units drawn into 100 x 140 pixels: x grows about 16.7 times and y shrinks to 140
    // / 600000, so an 83-unit font is about 0.02 pixels high.
    list.Bounds = QRect(0, 0, 6, 600000);
    TMfFont font;
    font.Height = -83;
    list.Add(mf::Font{font});
    list.Add(mf::TextColor{0xff000000});
    mf::Text text;
    // The text line sits halfway down, at image row 70, so row 0 at the far right must stay white.
    text.Pos = QPoint(0, 300000);
    text.Chars = QStringLiteral("SAhoj");
    list.Add(text);
    QImage image(100, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        list.Play(painter, QRectF(image.rect()));
    }
    EXPECT_EQ(image.pixel(99, 0), qRgb(255, 255, 255)) << "nothing drawn outside the text's line";
}
