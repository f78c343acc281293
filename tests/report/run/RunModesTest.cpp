// The run in its special modes: one long page without page breaks, the
// character raster's line rounding, and the background drawn under a page.
#include "base/RaSettings.h"
#include "report/run/RunFixture.h"

#include "report/draw/SestUtil.h"
#include "support/Restore.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace {

// The tops of the placed elements showing `text` (at `left` when it is 0 or
// more), page by page.
std::vector<int> TopsOf(const QString& dump, const QString& text, int left = -1)
{
    std::vector<int> tops;
    const QString at = left < 0 ? QStringLiteral("\\d+") : QString::number(left);
    const QRegularExpression re(QStringLiteral("  \\d+ ") + at + QStringLiteral(",(\\d+) \\d+x\\d+ ") + QRegularExpression::escape(text)
                                + QStringLiteral("\n"));
    for (auto it = re.globalMatch(dump); it.hasNext();)
        tops.push_back(it.next().captured(1).toInt());
    return tops;
}

} // namespace

TEST_F(TRunFixture, OneLongPageHoldsEveryRecordWithTheFootBelowTheEnd)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back({QStringLiteral("Praha"), QStringLiteral("R%1").arg(i)});
    Data(rows);
    TPredloha lines = PagedTemplate(300);
    report.SingleLongPage = true;
    const QString dump = Run(lines);
    EXPECT_EQ(dump.count(QStringLiteral("page ")), 1) << dump;
    // eight bodies of 300 below start (20) and head (40)
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(60 + 300 * i);
    std::vector<int> bodies;
    for (int i = 0; i < 8; ++i) {
        // the body's name field stands at 200; head and foot show names at 100 and 200
        const std::vector<int> tops = TopsOf(dump, QStringLiteral("R%1").arg(i), 200);
        ASSERT_FALSE(tops.empty()) << i << dump;
        bodies.push_back(tops.front());
    }
    EXPECT_EQ(bodies, expected);
    // the end follows the last body; the page ends below it with the foot
    EXPECT_EQ(TopsOf(dump, QStringLiteral("Konec")), std::vector<int>{2460});
    EXPECT_EQ(TopsOf(dump, QStringLiteral("Strana")), std::vector<int>{2480});
    EXPECT_EQ(report.Vystup().UsableHeight, 2510);
    EXPECT_TRUE(dump.contains(QStringLiteral("  5 0,20 100x20 1\n"))) << "one head only";

    // back to pages: the same data breaks over several
    report.SingleLongPage = false;
    EXPECT_GT(Run(lines).count(QStringLiteral("page ")), 1);
}

TEST_F(TRunFixture, OneLongPageKeepsAGrowingTextWhole)
{
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("x");
    Data({{"Praha", many.join(QLatin1Char('\n'))}});
    TPredloha lines = PagedTemplate(60);
    lines.removeAt(lines.indexOf(El("T", 2, "1", 200, 0, 200, 20)));
    lines << El("T", 2, "1", 200, 0, 200, 20, QString(), toMultiLine | toVariableHeight);
    report.SingleLongPage = true;
    const QString dump = Run(lines);
    EXPECT_EQ(dump.count(QStringLiteral("page ")), 1);
    EXPECT_EQ(dump.count(QStringLiteral("[200 lines]")), 1) << "one piece with every line" << dump;
}

TEST_F(TRunFixture, TheCharacterRasterRoundsEverySectionEndToAWholeLine)
{
    Data({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}});
    struct TCase {
        const char* raster;
        std::vector<int> heads;  // where the page head starts
        std::vector<int> bodies; // where each body starts
    } cases[] = {
        // raster off: the sections' own heights
        {"I,6,0,8,8,0,1", {20}, {60, 85, 110, 135, 160}},
        // 6 lines per inch (16.667): 20 -> 17, 57 -> 50, 75 -> 67 (4.5 to the even 4), 92 -> 100,
        // 125 -> 117 (the stored line height is a little above 100/6, so 125 is just under
        // 7.5 lines), 142 -> 150
        {"I,6,1,8,8,0,1", {17}, {50, 67, 100, 117, 150}},
        // 4 lines per inch (25): 20 -> 25, 65 -> 75, 100, 125, 150, 175
        {"I,6,1,8,8,1,1", {25}, {75, 100, 125, 150, 175}},
        // 3 lines per inch (33.333): 20 -> 33, 73 -> 67, 92 -> 100, 125 -> 133, 158 -> 167, 192 -> 200
        {"I,6,1,8,8,2,1", {33}, {67, 100, 133, 167, 200}},
    };
    for (const TCase& c : cases) {
        TPredloha lines = PagedTemplate(25);
        lines.prepend(QString::fromLatin1(c.raster));
        const QString dump = Run(lines);
        std::vector<int> bodies;
        for (const char* town : {"A", "B", "C", "D", "E"}) {
            const std::vector<int> tops = TopsOf(dump, QString::fromLatin1(town));
            bodies.push_back(tops.empty() ? -1 : tops.front());
        }
        EXPECT_EQ(bodies, c.bodies) << c.raster << "\n" << dump;
        EXPECT_TRUE(dump.contains(QStringLiteral("  5 0,%1 100x20 1\n").arg(c.heads.front())))
            << c.raster << "\n" << dump;
        // the page foot is not moved onto the raster
        EXPECT_EQ(TopsOf(dump, QStringLiteral("Strana")), std::vector<int>{999}) << c.raster;
    }
}

namespace {

// A page of the output played into an image at 100 dots per inch.
QImage PlayPage(TSestVystup& output, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    output.PageMetafile.Play(painter, QRectF(0, 0, width, height));
    return image;
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

} // namespace

TEST_F(TRunFixture, TheBackgroundIsDrawnUnderThePageAtItsPlaceOnThePaper)
{
    testing_support::TTempDir dir(false);
    // the template's folder lies in the installation
    testing_support::TRestore<QString> program(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.File("pozadi.bmp")));
    Data({{"Praha", "A"}});
    TPredloha lines = PagedTemplate(20);
    // own background, printed, on the paper at 100,200 sized 200 x 250
    lines.prepend(QStringLiteral("I,7,1,1,1,100,200,200,250,%1").arg(QuotedTemplateField(dir.File("pozadi.bmp"))));
    Run(lines);
    report.ApplyOutputBackground();
    TSestVystup& output = report.Vystup();
    ASSERT_TRUE(output.DrawBackground);

    // on the page (margins 50 and 70) the picture covers 50..250 across, 130..380 down
    output.DrawCurrentPage(0, true);
    QImage page = PlayPage(output, PrintableWidth(), PrintableHeight());
    EXPECT_TRUE(IsRed(page.pixel(55, 135)));
    EXPECT_TRUE(IsRed(page.pixel(245, 375)));
    EXPECT_TRUE(IsWhite(page.pixel(45, 200))) << "left of the picture";
    EXPECT_TRUE(IsWhite(page.pixel(150, 125))) << "above the picture";
    EXPECT_TRUE(IsWhite(page.pixel(150, 390))) << "below the picture";
    EXPECT_TRUE(IsWhite(page.pixel(260, 200))) << "right of the picture";

    // the whole sheet puts it back at its place on the paper
    output.FullPaper = true;
    output.DrawCurrentPage(0, true);
    page = PlayPage(output, PaperWidth(), PaperHeight());
    output.FullPaper = false;
    EXPECT_TRUE(IsRed(page.pixel(105, 205)));
    EXPECT_TRUE(IsWhite(page.pixel(95, 205)));
    EXPECT_TRUE(IsWhite(page.pixel(105, 195)));

    // left out when not asked for
    output.DrawCurrentPage(0, false);
    page = PlayPage(output, PrintableWidth(), PrintableHeight());
    EXPECT_TRUE(IsWhite(page.pixel(150, 250)));

    // a background that is not printed is not wanted
    lines[0] = QStringLiteral("I,7,1,0,1,100,200,200,250,%1").arg(QuotedTemplateField(dir.File("pozadi.bmp")));
    Run(lines);
    report.ApplyOutputBackground();
    EXPECT_FALSE(report.Vystup().DrawBackground);
}

TEST_F(TRunFixture, AMissingBackgroundPictureDrawsNothing)
{
    Data({{"Praha", "A"}});
    TPredloha lines = PagedTemplate(20);
    lines.prepend(QStringLiteral("I,7,1,1,1,100,200,200,250,\"/nonexistent/pozadi.bmp\""));
    Run(lines);
    report.ApplyOutputBackground();
    TSestVystup& output = report.Vystup();
    EXPECT_FALSE(output.DrawBackground);
    output.DrawCurrentPage(0, true);
    const QImage page = PlayPage(output, PrintableWidth(), PrintableHeight());
    EXPECT_TRUE(IsWhite(page.pixel(150, 250)));
}
