// The text layout with fixed-width metrics: every character is 10 canvas
// units wide (720 fine units; bold 12 units) and 20 units high, so the
// expected positions can be worked out by hand.
#include "report/template/SestRtfLayout.h"

#include "report/draw/SestCanm.h"
#include "platform/RMetafile.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace report;

namespace {

class TFixedMeasure : public TTextMeasure
{
public:
    void SetFormat(const TCHP& format) override { m_bold = format.Bold; }
    qint32 CharWidth(QChar) override { return m_bold ? 864 : 720; }
    qint32 CharHeight(QChar) override { return 1440; }

private:
    bool m_bold = false;
};

TTemplateFont ArialFont()
{
    TTemplateFont font;
    font.Font.setFamily(QStringLiteral("Arial"));
    font.Font.setPointSize(10);
    return font;
}

struct TLayoutResult
{
    int Status;
    TRadky Lines;
};

TLayoutResult Layout(const QString& text, int width, int alignment = 0, bool wrap = true, bool rtf = false,
                     double fixedWidth = 0, double fixedHeight = 0)
{
    TFixedMeasure measure;
    TLayoutResult result;
    result.Status = LayoutRtf(measure, QRect(0, 0, width, 500), text, result.Lines, wrap, fixedHeight, fixedWidth,
                              alignment, ArialFont(), rtf);
    return result;
}

QStringList Texts(const TRadky& lines)
{
    QStringList texts;
    for (int i = 0; i < lines.Count(); ++i)
        texts << lines.GetRadek(i)->GetText();
    return texts;
}

std::vector<qint32> Positions(const TRadky& lines, int line, int fragment = 0)
{
    return lines.GetRadek(line)->GetFragment(fragment)->Positions;
}

} // namespace

TEST(RtfLayoutTest, WrappingTable)
{
    struct TCase { const char* Text; int Width; bool Wrap; const char* Lines; int Status; const char* Why; };
    const TCase cases[] = {
        // W = width x 72 - 72; a line is full when x + 720 + 2 exceeds W.
        {"abc def", 60, true, "abc |def", rsOk, "breaks after the blank"},
        {"abcdefghij", 40, true, "abc|def|ghi|j", rsOk, "a word longer than the line is cut"},
        {"ab\ncd", 100, true, "ab|cd", rsOk, "a paragraph end starts a line"},
        {"abcdefgh", 40, false, "abc", rsLineFull, "without wrap the rest is not laid out"},
        {"", 40, true, "", rsOk, "an empty text gives one empty line"},
    };
    for (const TCase& c : cases) {
        const TLayoutResult r = Layout(QString::fromUtf8(c.Text), c.Width, 0, c.Wrap);
        EXPECT_EQ(Texts(r.Lines).join(QLatin1Char('|')), QString::fromUtf8(c.Lines)) << c.Why;
        EXPECT_EQ(r.Status, c.Status) << c.Why;
    }
    const TLayoutResult r = Layout(QStringLiteral("abc def"), 60);
    EXPECT_EQ(Positions(r.Lines, 1), (std::vector<qint32>{0, 720, 1440, 2160})) << "line 1 starts at 0";
    EXPECT_EQ(r.Lines.GetRadek(0)->BreakX, 2880);
    EXPECT_TRUE(r.Lines.GetRadek(0)->Finished);
    EXPECT_TRUE(r.Lines.GetRadek(0)->ParagraphStart);
    EXPECT_FALSE(r.Lines.GetRadek(1)->ParagraphStart);
    EXPECT_EQ(r.Lines.TotalHeight(), (72 + 1440 + 1440) / 72);
}

TEST(RtfLayoutTest, EmptyTextHasTheHeightOfX)
{
    const TLayoutResult r = Layout(QString(), 100);
    ASSERT_EQ(r.Lines.Count(), 1);
    EXPECT_EQ(r.Lines.GetRadek(0)->FragmentCount(), 0);
    EXPECT_EQ(r.Lines.GetRadek(0)->Height, 1440);
    EXPECT_EQ(r.Lines.TotalHeight(), 0);
}

TEST(RtfLayoutTest, TabsAndAlignment)
{
    // Two tabs at the default width of 720 twips: 3456 and 6912 fine units.
    const TLayoutResult tabs = Layout(QStringLiteral("\t\tx"), 1000);
    EXPECT_EQ(Positions(tabs.Lines, 0).front(), 6912);
    const TLayoutResult rtfTabs = Layout(QStringLiteral("{\\rtf1\\deftab1440 \\tab y}"), 1000, 0, true, true);
    EXPECT_EQ(Positions(rtfTabs.Lines, 0).front(), 6912);

    struct TCase { int Alignment; qint32 LeftOffset; const char* Why; };
    const TCase cases[] = {
        {0, 72, "left: one canvas unit in"},
        {1, 7200 - 1440 - 72, "right"},
        {2, (7200 - 1440) / 2, "centre"},
        {5, 72, "any other value"},
    };
    for (const TCase& c : cases) {
        const TLayoutResult r = Layout(QStringLiteral("ab"), 100, c.Alignment);
        EXPECT_EQ(r.Lines.GetRadek(0)->LeftOffset, c.LeftOffset) << c.Why;
    }
    const TLayoutResult indented = Layout(QStringLiteral("{\\rtf1\\li720\\fi360 ab}"), 100, 0, true, true);
    EXPECT_EQ(indented.Lines.GetRadek(0)->LeftOffset, (720 + 360) * 72 / 15 + 72);
}

TEST(RtfLayoutTest, JustifySpreadsFinishedLinesOnly)
{
    const TLayoutResult r = Layout(QStringLiteral("aa bb cc"), 60, 3);
    ASSERT_EQ(Texts(r.Lines), (QStringList{"aa ", "bb ", "cc"}));
    // start = 72, end = 4320: positions times 4248 / 2160.
    EXPECT_EQ(Positions(r.Lines, 0), (std::vector<qint32>{0, 1416, 2832, 4248}));
    EXPECT_EQ(Positions(r.Lines, 2), (std::vector<qint32>{0, 720, 1440})) << "the last line keeps its spacing";
}

TEST(RtfLayoutTest, FixedCharacterWidthIsARaster)
{
    const TLayoutResult r = Layout(QStringLiteral("abc"), 200, 0, true, false, 15);
    EXPECT_EQ(Positions(r.Lines, 0), (std::vector<qint32>{0, 1080, 2160, 3240}));
    const TLayoutResult tall = Layout(QStringLiteral("abc"), 200, 0, true, false, 0, 30);
    EXPECT_EQ(tall.Lines.GetRadek(0)->Height, 30 * 72) << "a fixed line height raises the line";
}

TEST(RtfLayoutTest, RunsOfEqualFormat)
{
    const TLayoutResult r = Layout(QStringLiteral("{\\rtf1 ab \\b cd\\b0 e}"), 1000, 0, true, true);
    const TRadek& line = *r.Lines.GetRadek(0);
    ASSERT_EQ(line.FragmentCount(), 3);
    EXPECT_EQ(line.GetFragmentText(0), QStringLiteral("ab "));
    EXPECT_EQ(line.GetFragmentText(1), QStringLiteral("cd"));
    EXPECT_TRUE(line.GetFragment(1)->Bold);
    EXPECT_EQ(line.GetFragment(1)->Positions, (std::vector<qint32>{2160, 3024, 3888}));
    EXPECT_EQ(line.GetFragmentText(7), QString());
    EXPECT_EQ(line.GetFragment(-1), nullptr);
    QStringList formats, colors;
    r.Lines.ListFormats(formats);
    r.Lines.ListColors(colors);
    EXPECT_EQ(formats, (QStringList{"238 0 0 0 Arial", "238 1 0 0 Arial", "238 0 0 0 Arial"}));
    EXPECT_EQ(colors, (QStringList{"0", "0", "0"}));

    // A word that wraps in the middle of a bold run keeps its format.
    const TLayoutResult wrapped = Layout(QStringLiteral("{\\rtf1 a \\b bcd}"), 50, 0, true, true);
    ASSERT_EQ(Texts(wrapped.Lines), (QStringList{"a ", "bcd"}));
    EXPECT_TRUE(wrapped.Lines.GetRadek(1)->GetFragment(0)->Bold);
    EXPECT_EQ(wrapped.Lines.GetRadek(1)->FragmentCount(), 1);
}

TEST(RtfLayoutTest, NumberedParagraphTextStandsInTheHangingIndent)
{
    const TLayoutResult r =
        Layout(QStringLiteral("{\\rtf1\\pnindent360{\\pntext 1.}ab}"), 1000, 0, true, true);
    const TFragment* f = r.Lines.GetRadek(0)->GetFragment(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(r.Lines.GetRadek(0)->GetText(), QStringLiteral("1.ab"));
    // 360 twips are 1728 fine units; after the number the text starts where it began.
    EXPECT_EQ(f->Positions, (std::vector<qint32>{-1728, -1008, 0, 720, 1440}));
}

TEST(RtfLayoutTest, LinesThatFit)
{
    TRadky lines;
    for (int i = 0; i < 3; ++i)
        lines.AddLine(100, 720, 0, 0);
    struct TCase { int First; int Available; bool Force; bool Result; int Last; int Used; const char* Why; };
    const TCase cases[] = {
        {0, 20, false, false, 0, (72 + 720) / 72, "72 + 720 + 720 exceeds 1440"},
        {0, 31, false, true, 2, (72 + 3 * 720) / 72, "all fit"},
        {1, 21, false, true, 2, (72 + 1440) / 72, "from line 1"},
        {0, 5, false, false, -1, 1, "none fits"},
        {0, 5, true, false, 0, (72 + 720) / 72, "forced: a too-tall line is still taken"},
        {3, 5, false, true, 2, 72, "first beyond the end"},
    };
    for (const TCase& c : cases) {
        int used = -7, last = -7;
        EXPECT_EQ(lines.LinesThatFit(c.First, c.Available, used, last, c.Force), c.Result) << c.Why;
        EXPECT_EQ(last, c.Last) << c.Why;
        EXPECT_EQ(used, c.Used) << c.Why;
    }
    EXPECT_EQ(lines.GetRadek(7), lines.GetRadek(0)) << "beyond the end: line 0";
    EXPECT_EQ(lines.GetRadek(-1), lines.GetRadek(0));
    EXPECT_EQ(TRadky().GetRadek(0), nullptr);
    TRadky copy;
    copy.CopyRange(lines, 1, 9);
    EXPECT_EQ(copy.Count(), 2);
}

// Each line's fragment is one text output whose advances put every
// character at its laid-out place.
TEST(RtfLayoutTest, DrawnCharactersStandAtTheirPositions)
{
    const TLayoutResult r = Layout(QStringLiteral("ab\ncd"), 100);
    platform::TMetafile list;
    list.Dpi = 100;
    list.Bounds = QRect(0, 0, 827, 1170);
    {
        TNerixCanvas canvas(list, 100);
        DrawLines(canvas, QRect(10, 20, 100, 100), 0, 1, r.Lines, 1, 1, 1, 1, 1);
    }
    QList<QPoint> points;
    QStringList runs;
    for (const platform::TMfRecord& record : list.Records)
        if (const auto* text = std::get_if<platform::mf::Text>(&record)) {
            runs << text->Chars;
            int x = text->Pos.x();
            for (qsizetype i = 0; i < text->Chars.size(); ++i) {
                points << QPoint(x, text->Pos.y());
                x += text->Advances.value(i);
            }
        }
    // x = 10 + (72 + 0 + 72) / 72; the baseline at the line's bottom: 20 +
    // 1440 / 72, then 20 more for the second line; b one character (10) on.
    EXPECT_EQ(runs, QStringList({QStringLiteral("ab"), QStringLiteral("cd")}));
    EXPECT_EQ(points, (QList<QPoint>{{12, 40}, {22, 40}, {12, 60}, {22, 60}}));
}

TEST(RtfLayoutTest, DrawingOnTheMeasuringDevice)
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawRtfText(painter, QRect(10, 10, 300, 100), QStringLiteral("{\\rtf1 Dobrý \\b den}"), 0, 0, true, 0,
                    ArialFont(), true);
        DrawRotatedText(painter, QRect(10, 100, 200, 100), QStringLiteral("Otočený"), 90, 1, 1, 2, ArialFont());
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    EXPECT_GT(dark, 20);

    // The real measure: wider text gives wider positions.
    TDeviceMeasure measure;
    TRadky lines;
    LayoutRtf(measure, QRect(0, 0, 1000, 100), QStringLiteral("iiii WWWW"), lines, true, 0, 0, 0, ArialFont(), false);
    const std::vector<qint32>& p = lines.GetRadek(0)->GetFragment(0)->Positions;
    EXPECT_GT(p[9] - p[5], p[4] - p[0]);
}

// A report text on a printed page (a 600-dpi list, the fonts sized six
// times, as pages are drawn) is spaced as its font prints: the characters'
// places sum to the printing font's own width of the text, for sizes where
// whole pixels of 1/100 inch would round the font up or down.
TEST(RtfLayoutTest, APrintedTextIsSpacedAsItsFontPrints)
{
    const QString text = QStringLiteral("Obřadní síň krematoria v Brně");
    for (const int points : {8, 9, 10, 11, 14}) {
        TTemplateFont font;
        font.Font.setFamily(QStringLiteral("Liberation Sans"));
        font.Font.setPointSize(points);
        TDeviceMeasure measure;
        TRadky lines;
        LayoutRtf(measure, QRect(0, 0, 2000, 100), text, lines, false, 0, 0, 0, font, false);
        ASSERT_EQ(lines.Count(), 1);
        platform::TMetafile list;
        {
            TNerixCanvas canvas(list, 100);
            DrawLines(canvas, QRect(0, 0, 12000, 600), 0, 0, lines, 6.0, 6.0, 6.0, 1, 1);
        }
        double placed = 0;
        int outputs = 0;
        for (const platform::TMfRecord& r : list.Records)
            if (const auto* t = std::get_if<platform::mf::Text>(&r)) {
                ++outputs;
                for (const int a : t->Advances)
                    placed += a;
            }
        ASSERT_EQ(outputs, 1) << points;
        QFont printed(QStringLiteral("Liberation Sans"));
        printed.setPixelSize(int(std::lround(points * 600 / 72.0)));
        printed.setHintingPreference(QFont::PreferNoHinting);
        double own = 0;
        for (const QChar c : text)
            own += QFontMetricsF(printed).horizontalAdvance(c);
        // within a list unit per character of rounding
        EXPECT_NEAR(placed, own, text.size()) << points << " pt";
    }
}
