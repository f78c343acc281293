// The designer's arithmetic of units, raster, zoom and report settings.
#include "designer/DesignDocument.h"
#include "designer/DesignUnits.h"

#include <gtest/gtest.h>

using namespace designer;

namespace {

TEST(DesignUnitsTest, RasterStepsInHundredthsOfAnInch)
{
    // Unit 1 divides the step by 2.54 (254 to 100) and unit 2 by 0.6 (6 to 10); unit 0 and the
    // unknown unit 9 keep it. The character steps are compared exactly as these six-decimal
    // values: pitches 2, 1 and 0 give 100/17, 100/12 and 10; line pitches 2 and 7 give 100/3 and
    // 100/6.
    EXPECT_DOUBLE_EQ(RasterStepInInch(254, 1), 100);
    EXPECT_DOUBLE_EQ(RasterStepInInch(6, 2), 10);
    EXPECT_DOUBLE_EQ(RasterStepInInch(8, 0), 8);
    EXPECT_DOUBLE_EQ(RasterStepInInch(8, 9), 8);
    EXPECT_DOUBLE_EQ(CharRasterStepX(2), 5.882353);
    EXPECT_DOUBLE_EQ(CharRasterStepX(1), 8.333333);
    EXPECT_DOUBLE_EQ(CharRasterStepX(0), 10);
    EXPECT_DOUBLE_EQ(CharRasterStepY(2), 33.333333);
    EXPECT_DOUBLE_EQ(CharRasterStepY(7), 16.666666);
}

TEST(DesignUnitsTest, SnappingWithoutARasterKeepsTheLength)
{
    // A length rounds to the nearest multiple of the step, ties going to the even multiple: 20 is
    // 2.5 steps and gives 16, 28 is 3.5 steps and gives 32. A step of zero or less only rounds the
    // length, and results beyond int are held at its limits.
    const struct {
        double length, step;
        int result;
    } cases[] = {
        {17, 8, 16}, {20, 8, 16}, {28, 8, 32}, {17, 0, 17}, {17.4, -3, 17}, {3e9, 1, 2147483647}, {-3e9, 0, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapToRaster(c.length, c.step), c.result) << c.length << " on " << c.step;
}

TEST(DesignUnitsTest, ZoomGroupsAndSectionHeights)
{
    // Zoom 6 is the factor 1 and zoom 99 is held at 3. Zoom 5 shows as 83 percent.
    EXPECT_FLOAT_EQ(ZoomFactor(6), 1.0f);
    EXPECT_FLOAT_EQ(ZoomFactor(99), 3.0f);
    // With the second argument false, zoom 6 at factor 1 is no change; with it true, it counts as
    // one.
    EXPECT_FALSE(ZoomChanges(6, false, 1.0f));
    EXPECT_TRUE(ZoomChanges(6, true, 1.0f));
    EXPECT_EQ(ZoomPercent(ZoomFactor(5)), 83);
    // Group names count from 1. Sections 7 and 8 are group 1's start and end, and section 2
    // belongs to no group.
    EXPECT_EQ(GroupName(0), QStringLiteral("Skupina 1"));
    bool start = false;
    EXPECT_EQ(GroupOfSection(7, &start), 1);
    EXPECT_TRUE(start);
    EXPECT_EQ(GroupOfSection(8, &start), 1);
    EXPECT_FALSE(start);
    EXPECT_EQ(GroupOfSection(2), -1);

    TDesignDocument doc;
    doc.Model().AddGroup(0, QStringLiteral("#1"), true, 20, true, 30, false);
    // Section 6 is group 0's end, and dragging it to 75 rewrites the end height in the group line.
    // A drag below zero is held at 0, and section 9 belongs to no group the document has.
    ASSERT_TRUE(SectionHeightChanged(doc, 6, 75));
    report::TPredloha lines;
    doc.WriteDesign(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("I,4,0,\"#1\",1,20,1,75,0"))) << "the group carries the dragged height";
    EXPECT_TRUE(SectionHeightChanged(doc, 2, -40));
    EXPECT_EQ(doc.Section(2)->Height, 0);
    EXPECT_FALSE(SectionHeightChanged(doc, 9, 10));
}

TEST(DesignUnitsTest, RulersFollowThePrintOrderAndBackgroundSlicesThePapersOrder)
{
    TDesignDocument doc;
    // The paper is 800 by 1000 with margins 50, 50, 100 and 60. Sections 0 to 4 are 10 to 50 high
    // with section 3 hidden; group 0 shows both its parts, while group 1 hides its end.
    doc.LoadDesign({QStringLiteral("I,2,0,800,1000,50,50,100,60,1,0"), QStringLiteral("I,3,0,1,10,0"),
                    QStringLiteral("I,3,1,1,20,0"), QStringLiteral("I,3,2,1,30,0"), QStringLiteral("I,3,3,0,40,0"),
                    QStringLiteral("I,3,4,1,50,0"), QStringLiteral("I,4,0,\"#1\",1,11,1,12,0"),
                    QStringLiteral("I,4,1,\"#2\",1,21,0,22,0")});
    QList<int> order;
    for (const TRulerSegment& s : RulerSegments(doc))
        order << s.Section;
    EXPECT_EQ(order, (QList<int>{0, 1, 5, 7, 2, 6, 4})) << "no hidden section; the inner group ends first";
    EXPECT_EQ(RulerSegments(doc).at(2).Height, 11);

    // The slice offsets are the negated left margin and section positions: section 0 at 100,
    // section 1 at 110 and the body at 130. The page foot sits at 1000 - 60 - 50 = 890, and group
    // 0's start at 160, below the 30-high body.
    const QList<TBackgroundSlice> slices = BackgroundSlices(doc);
    ASSERT_EQ(slices.size(), 7);
    EXPECT_EQ(slices.at(0).Offset, QPoint(-50, -100));
    EXPECT_EQ(slices.at(1).Offset, QPoint(-50, -110));
    EXPECT_EQ(slices.at(2).Offset, QPoint(-50, -130)) << "the body below the report start and the page head";
    EXPECT_EQ(slices.at(3).Section, 4);
    EXPECT_EQ(slices.at(3).Offset, QPoint(-50, 50 + 60 - 1000)) << "the page foot sits on the bottom margin";
    EXPECT_EQ(slices.at(4).Section, 5);
    EXPECT_EQ(slices.at(4).Offset, QPoint(-50, -160));
    EXPECT_EQ(BackgroundPlacement(doc), QRect(0, 0, 800, 1000)) << "Celý papír";
}

TEST(DesignUnitsTest, TheSettingsDialogsValuesAreBoundedAsWhenRead)
{
    TDesignDocument doc;
    // Values set in the dialog are bounded as when read from lines. Texts that are not numbers
    // keep the old value.
    TReportSettingsValues v = ReportSettingsOf(doc);
    EXPECT_EQ(v.PaperWidth, 826);
    v.Unit = 1;
    v.LeftMargin = 600;
    v.RightMargin = 600;
    v.Columns = 0;
    v.RasterX = QStringLiteral("25");
    v.RasterY = QStringLiteral("ne");
    v.SectionHeight[2] = QStringLiteral("2000000000");
    v.SectionHeight[3] = QStringLiteral("x");
    v.Description = QString(80, QLatin1Char('d'));
    v.WholePaper = false;
    v.BackgroundRect = QRect(-5, 3, 5000000, 10);
    ApplyReportSettings(doc, v);
    EXPECT_EQ(doc.Unit(), 1);
    EXPECT_EQ(doc.PrintableWidth(), 1);
    EXPECT_EQ(doc.Paper().Columns, 1);
    EXPECT_EQ(doc.Raster.StepX, 25);
    EXPECT_EQ(doc.Raster.StepY, 8) << "no number: the old step";
    EXPECT_DOUBLE_EQ(doc.Raster.StepXInch, 25 / 2.54);
    EXPECT_EQ(doc.Section(2)->Height, MaxDesignLength);
    EXPECT_EQ(doc.Section(3)->Height, 0) << "no number: the old height";
    EXPECT_EQ(doc.Description.size(), 64);
    EXPECT_TRUE(doc.Model().TemplateBackground.Partial);
    EXPECT_EQ(doc.Model().TemplateBackground.Rect.width(), MaxDesignLength);

    // Switching to the character raster replaces the x step with the pitch-2 value, while the y
    // step keeps the earlier line step.
    v.CharRaster = true;
    v.CharPitch = 2;
    ApplyReportSettings(doc, v);
    EXPECT_DOUBLE_EQ(doc.Raster.StepXInch, 5.882353);
    EXPECT_EQ(doc.Raster.StepX, 6);
    EXPECT_DOUBLE_EQ(doc.Raster.StepYInch, 16.666666) << "the line pitch stays";
}

TEST(DesignUnitsTest, MousePositionWithTheDecimalComma)
{
    const struct {
        int unit;
        QString text;
    } cases[] = {
        {0, QStringLiteral("[ 1,00; 0,50] inch")}, {1, QStringLiteral("[ 2,54; 1,27] cm")},
        {2, QStringLiteral("[  6,0;  3,0] pica")}, {3, QStringLiteral("[   72;   36] point")},
        {4, QStringLiteral("[ 1440;  720] twip")},
    };
    // Positions are in hundredths of an inch. 100 by 50 shows as 1 by 0.5 inch, 2.54 by 1.27 cm, 6
    // by 3 pica, 72 by 36 points and 1440 by 720 twips, with a decimal comma and fixed field
    // widths. A negative coordinate gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(MousePositionText(100, 50, c.unit), c.text) << c.unit;
    EXPECT_TRUE(MousePositionText(-1, 50, 0).isEmpty());
}

} // namespace
