#include "platform/RMetafile.h"
#include "platform/RMetafileDevice.h"
#include "platform/RTextRun.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The faces of the notice's texts and frames, each plain, bold and italic.
std::vector<TMfFont> NoticeFonts()
{
    std::vector<TMfFont> fonts;
    for (const char* face : {"Times New Roman", "Arial", "Courier New", "Tahoma", "Verdana"})
        for (const auto& [weight, italic] : {std::pair{400, false}, {700, false}, {400, true}}) {
            TMfFont f;
            f.Face = QString::fromLatin1(face);
            f.Height = -34;
            f.Weight = weight;
            f.Italic = italic;
            fonts.push_back(f);
        }
    return fonts;
}

const QString Text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – 12.01. „Ř“");

// Advances as the recording gives them: whole units, rounded along the run.
QVector<int> Advances(const TMfFont& font, const QString& text)
{
    const QFontMetricsF fm(ToQFont(font));
    QVector<int> advances;
    double sum = 0;
    int placed = 0;
    for (const QChar c : text) {
        sum += fm.horizontalAdvance(c);
        const int next = int(std::lround(sum));
        advances << next - placed;
        placed = next;
    }
    return advances;
}

// The same text drawn one character at a time by Qt at the same places.
void DrawPerCharacter(QPainter& p, const TMfFont& font, QPoint pos, const QString& text, const QVector<int>& advances)
{
    const QFont q = ToQFont(font);
    const QFontMetricsF fm(q);
    p.save();
    p.translate(pos);
    p.setFont(q);
    p.setPen(Qt::black);
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSpace())
            p.drawText(QPointF(x, fm.ascent()), QString(text[i]));
        x += advances[i];
    }
    p.restore();
}

// Every pixel of one image has a pixel of nearly the same grey within one
// pixel of its place in the other: the same glyphs at the same places, up to
// the subpixel placement of a scaled screen.
bool SameInkWithinAPixel(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int g = qGray(a.pixel(x, y));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < b.width() && v < b.height()
                           && std::abs(qGray(b.pixel(u, v)) - g) <= 48;
                }
            if (!near)
                return false;
        }
    return true;
}

TEST(TextRunTest, ARunReplaysToTheSamePixelsAsCharacterByCharacterInEveryNoticeFont)
{
    const std::vector<TMfFont> fonts = NoticeFonts();
    TMetafile list;
    list.Bounds = QRect(0, 0, 1400, int(fonts.size()) * 50 + 20);
    list.Dpi = 600;
    list.Add(mf::BkMode{false});
    for (size_t i = 0; i < fonts.size(); ++i) {
        list.Add(mf::Font{fonts[i]});
        list.Add(mf::Text{QPoint(10, 10 + int(i) * 50), Text, Advances(fonts[i], Text), QRect(), false, false});
    }
    const auto perCharacter = [&](QSize size, double scale) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(scale, scale);
        for (size_t i = 0; i < fonts.size(); ++i)
            DrawPerCharacter(p, fonts[i], QPoint(10, 10 + int(i) * 50), Text, Advances(fonts[i], Text));
        return image;
    };
    // at the list's own scale, as printers and PDF get it: the same pixels
    const QSize full = list.Bounds.size();
    const QImage replayed = list.Render(full);
    EXPECT_EQ(replayed, perCharacter(full, 1.0));
    QImage blank(full, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_NE(replayed, blank) << "something was drawn";
    // at the preview's whole-page zoom
    const double scale = 0.58;
    const QSize zoomed(int(full.width() * scale), int(full.height() * scale));
    const QImage small = list.Render(zoomed);
    const QImage expected = perCharacter(zoomed, scale);
    EXPECT_TRUE(SameInkWithinAPixel(small, expected));
    EXPECT_TRUE(SameInkWithinAPixel(expected, small));
}

TEST(TextRunTest, CharactersWithoutAGlyphOrNotPrintableAreDrawnOnTheirOwn)
{
    TMfFont font;
    font.Face = QStringLiteral("Arial");
    font.Height = -40;
    // a soft hyphen prints nothing; a CJK character comes from a fallback font
    const QString text = QStringLiteral("A\u00ADB\u4E2DC");
    const QVector<int> advances = Advances(font, text);
    QImage replayed(300, 80, QImage::Format_RGB32);
    replayed.fill(Qt::white);
    QImage expected = replayed;
    {
        QPainter p(&replayed);
        p.setPen(Qt::black);
        const TRunFont& run = RunFontOf(font);
        QVector<double> a(advances.begin(), advances.end());
        DrawTextRun(p, run, 5, 5 + run.Metrics.ascent(), text, a);
    }
    {
        QPainter p(&expected);
        DrawPerCharacter(p, font, QPoint(5, 5), text, advances);
    }
    EXPECT_EQ(replayed, expected);
}

// An underlined or struck-out text gets its one line across the text itself,
// wherever the text stands and at every zoom (a glyph run's line was drawn
// from the surface's origin as well).
TEST(TextRunTest, UnderlineAndStrikeOutLieAcrossTheTextOnly)
{
    struct Row {
        const char* why;
        bool underline;
        bool strikeOut;
    };
    const Row rows[] = {{"underline", true, false}, {"strike-out", false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        TMfFont plain;
        plain.Height = -40;
        TMfFont decorated = plain;
        decorated.Underline = r.underline;
        decorated.StrikeOut = r.strikeOut;
        const QString text = QStringLiteral("Jan Novák");
        const QVector<int> advances = Advances(plain, text);
        int width = 0;
        for (const int a : advances)
            width += a;
        const QPoint at(380, 100);
        // at the list's own scale and at the preview's whole-page zoom
        for (const double scale : {1.0, 0.64}) {
            SCOPED_TRACE(scale);
            const auto render = [&](const TMfFont& font) {
                TMetafile list;
                list.Bounds = QRect(0, 0, 800, 300);
                list.Dpi = 600;
                list.Add(mf::BkMode{false});
                list.Add(mf::Font{font});
                list.Add(mf::Text{at, text, advances, QRect(), false, false});
                return list.Render(QSize(int(800 * scale), int(300 * scale)));
            };
            const QImage without = render(plain), with = render(decorated);
            // the pixels the decoration adds: one band across the text's width
            QRect added;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (qGray(with.pixel(x, y)) < 160 && qGray(without.pixel(x, y)) >= 160)
                        added |= QRect(x, y, 1, 1);
            ASSERT_FALSE(added.isEmpty()) << "a line is drawn";
            const double left = at.x() * scale, top = at.y() * scale;
            EXPECT_GE(added.left(), left - 2);
            EXPECT_LE(added.right(), left + width * scale + 2);
            EXPECT_GE(added.width(), width * scale * 0.8) << "across the whole text";
            const double ascent = QFontMetricsF(ToQFont(plain)).ascent() * scale;
            EXPECT_GE(added.top(), top - 1) << "within the text's line";
            EXPECT_LE(added.bottom(), top + 44 * scale);
            EXPECT_LE(added.height(), 6) << "one line, not two";
            if (r.strikeOut)
                EXPECT_LT(added.bottom(), top + ascent) << "a strike-out lies above the baseline";
            else
                EXPECT_GE(added.top(), top + ascent - 1) << "an underline below it";
        }
    }
}

// A printer or a PDF writer takes a glyph run one glyph at a time; there the
// run goes out as one text the device lays out itself, with every character
// within a list unit of its place, also when the run was measured a little
// wider than the font draws it (a layout at another resolution).
TEST(TextRunTest, APrinterGetsTheRunWholeWithItsCharactersInPlace)
{
    TMfFont font;
    font.Face = QStringLiteral("Times New Roman");
    font.Height = -75;
    // the places a layout 2 % wider gives, each rounded to a unit
    QVector<int> advances;
    {
        const QFontMetricsF fm(ToQFont(font));
        double sum = 0;
        int placed = 0;
        for (const QChar c : Text) {
            sum += fm.horizontalAdvance(c) * 1.02;
            advances << int(std::lround(sum)) - placed;
            placed += advances.back();
        }
    }
    TMetafile list;
    list.Bounds = QRect(0, 0, 4000, 200);
    list.Add(mf::Font{font});
    list.Add(mf::Text{QPoint(100, 50), Text, advances, QRect(), false, false});

    TMetafile printed; // a recording stands for the printer: it keeps what the device was given
    printed.Bounds = list.Bounds;
    {
        TMetafileDevice device(printed);
        QPainter painter(&device);
        list.Play(painter, QRectF(list.Bounds));
    }
    std::vector<mf::Text> texts;
    for (const TMfRecord& record : printed.Records)
        if (const auto* text = std::get_if<mf::Text>(&record))
            texts.push_back(*text);
    ASSERT_EQ(texts.size(), 1u) << "one text, not one per character";
    EXPECT_EQ(texts[0].Chars, Text);
    int want = 0;
    int got = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        EXPECT_LE(std::abs(texts[0].Pos.x() + got - (100 + want)), 1) << "character " << i;
        want += advances[i];
        got += texts[0].Advances.value(i);
    }
}

} // namespace
