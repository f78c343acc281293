// The designer's shared constants and its waiting window.
#include "report/draw/SestUtil.h"
#include "report/view/SestLogo.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

using namespace report;

namespace {

TEST(DesignerConstTest, RoundToRasterRoundsHalvesToEven)
{
    const struct {
        double length, step;
        int result;
    } cases[] = {
        {17, 8, 16}, {20, 8, 16}, {28, 8, 32}, {12, 8, 16}, {-20, 8, -16}, {10, 2.5, 10}, {11.25, 2.5, 10},
        {0, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToRaster(c.length, c.step), c.result) << c.length << " on " << c.step;
    // A result beyond the int range and a zero step must both raise ERangeError instead of
    // returning a value.
    EXPECT_THROW(RoundToRaster(3e9, 1), ERangeError);
    EXPECT_THROW(RoundToRaster(10, 0), ERangeError) << "no raster: no finite result";
}

TEST(DesignerConstTest, VersionTextAndSectionLetters)
{
    EXPECT_EQ(DesignerVersionText(), QStringLiteral("Verze 10.52.4 ze dne 11.12.2006"));
    EXPECT_EQ(SectionLetters, QStringLiteral("ZHTKPSU"));
}

// The splash is one shared window. Showing creates it, hiding frees it and clears
// DesignerSplash(). A hide with nothing shown, first or repeated, changes nothing.
TEST(DesignerConstTest, SplashShowsOnceAndHidesOnce)
{
    HideDesignerSplash(); // nothing shown: nothing happens
    EXPECT_EQ(DesignerSplash(), nullptr);
    ShowDesignerSplash();
    // QPointer turns null when its widget is deleted, so the later isNull check proves the window
    // was freed and not just hidden.
    QPointer<TFormLogo> shown = DesignerSplash();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(shown->size(), QSize(250, 96));
    EXPECT_EQ(shown->Label1->text(), QStringLiteral("Čekejte prosím,"));
    EXPECT_EQ(shown->Label2->text(), QStringLiteral("připravuji editační modul..."));
    HideDesignerSplash();
    EXPECT_TRUE(shown.isNull()) << "freed";
    EXPECT_EQ(DesignerSplash(), nullptr);
    HideDesignerSplash();
}

} // namespace
