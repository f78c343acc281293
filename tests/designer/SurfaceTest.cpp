// The design surface: handles, drag steps and their clamping, section
// stacking and height drags, the raster, rulers, rubber band, selection by
// clicks, the clipboard and painting of every element kind.
#include "designer/DesignSurface.h"
#include "designer/DesignerFixture.h"
#include "designer/EditorEnvironment.h"
#include "designer/NovaSestava.h"
#include "designer/ReportSettings.h"
#include "designer/SestE.h"
#include "base/RaCodePage.h"
#include "report/draw/SestUtil.h"
#include "report/template/SestModel.h"
#include "support/ScriptedUi.h"
#include "ui/ModalHelper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace designer;

namespace {

// ---- handles

TEST(SurfaceTest, HandleSquaresOfA20By20Control)
{
    // Handles are 5 by 5 squares numbered 1 to 8 row by row: 1, 2 and 3 along the top, 4 and 5 at
    // the left and right middle, 6, 7 and 8 along the bottom. For a 20-wide control the rows put
    // the squares at 0, 7 and 15, each covering five pixels, so 4 is still in handle 1 and 5 is
    // already outside it.
    const struct {
        int x, y, handle;
    } rows[] = {
        {0, 0, 1},   {4, 4, 1},   {5, 5, 0},  // top-left; its right and bottom edge are outside
        {7, 0, 2},   {11, 4, 2},  {12, 4, 0}, {15, 0, 3}, {19, 4, 3}, {0, 7, 4}, {4, 11, 4}, {15, 7, 5},
        {19, 11, 5}, {0, 15, 6},  {7, 19, 7}, {15, 15, 8}, {19, 19, 8},
        {10, 10, 0}, // inside
        {20, 20, 0}, // past the control
    };
    // Every point is checked against the same 20 by 20 control; the message names the point, so a
    // failure shows which square moved.
    for (const auto& row : rows)
        EXPECT_EQ(HandleAt(20, 20, row.x, row.y), row.handle) << "at " << row.x << "," << row.y;
    // a 6 x 6 control: every square overlaps, the highest number wins
    EXPECT_EQ(HandleAt(6, 6, 1, 1), 8);
    // At the origin the squares that start at 1 (handle 3, 5, 6, 7 and 8) miss it, which leaves 4
    // as the highest that covers it.
    EXPECT_EQ(HandleAt(6, 6, 0, 0), 4);
}

// ---- drag steps

TEST(SurfaceTest, DragStepsByModeRasterAndSection)
{
    // One 40 by 20 rectangle at 100,50 is the start of every row, dragged inside a section of 500
    // by 300.
    const TElementRect r{100, 50, 40, 20};
    // Mode 0 is a move and 1 to 8 are the handles as numbered above; outside allows moving past
    // the section, and step is the raster for both axes, 0 for none.
    const struct {
        const char* what;
        int mode, dx, dy;
        bool outside;
        double step;
        TElementRect start, expected;
    } rows[] = {
        {"top-left past bottom-right: 3 x 3, corner kept", 1, 100, 100, false, 0, r, {137, 67, 3, 3}},
        {"move left of the origin", 0, -300, 0, false, 0, r, {0, 50, 40, 20}},
        {"move left of the origin, moving out allowed", 0, -300, 0, true, 0, r, {-200, 50, 40, 20}},
        {"raster 8: 3 units move nothing", 0, 3, 3, false, 8, r, r},
        {"raster 8: 5 units move by 8", 0, 5, -5, false, 8, r, {108, 42, 40, 20}},
        {"move past the right end", 0, 1000, 0, false, 0, r, {460, 50, 40, 20}},
        {"right handle past the section", 5, 1000, 0, true, 0, r, {100, 50, 400, 20}},
        {"bottom handle past the section", 7, 0, 1000, false, 0, r, {100, 50, 40, 250}},
        {"left handle past the right edge", 4, 100, 0, false, 0, r, {137, 50, 3, 20}},
        {"top handle above the section", 2, 0, -100, false, 0, r, {100, 0, 40, 70}},
        {"top-right handle", 3, 10, -10, false, 0, r, {100, 40, 50, 30}},
        {"bottom-left handle", 6, -10, 10, false, 0, r, {90, 50, 50, 30}},
        {"bottom-right handle small", 8, -100, -100, false, 0, r, {100, 50, 3, 3}},
    };
    // The same rectangle goes in as start and as the current rectangle, so each row is a single
    // step from rest.
    for (const auto& row : rows) {
        // Worked rows: a move of 1000 stops at 500 - 40 = 460; the top-left handle dragged 100,100
        // shrinks to 3 by 3 with the bottom-right corner kept at 140,70, so 137,67; the right
        // handle stops at 500 - 100 = 400 even with outside allowed; on a raster of 8, 5 rounds to
        // a full step and 3 to none.
        const TElementRect got = DragStep(row.mode, row.start, row.start, row.dx, row.dy, row.step, row.step, 500, 300,
                                          row.outside);
        // The message prints the rectangle that came out, field by field, next to what the row is
        // about.
        EXPECT_EQ(got, row.expected) << row.what << ": " << got.L << "," << got.T << "," << got.W << "," << got.H;
    }
}

// These are the cases where the clamp to the section would give a size of zero or less.
TEST(SurfaceTest, AnElementBeyondItsSectionKeepsItsAreaWhenSized)
{
    // left beyond a narrower paper: the bound would leave nothing
    const TElementRect beyond{600, 10, 50, 20};
    // The element's left edge is already at 600, past a section 500 wide, so cutting its right
    // edge at the section would leave a negative width; at least 3 must survive.
    const TElementRect right = DragStep(5, beyond, beyond, 10, 0, 0, 0, 500, 300, true);
    EXPECT_GE(right.W, 3);
    // the section was made lower than the element's top
    const TElementRect low{10, 200, 50, 20};
    // The section is 100 high and the element starts at 200, so the bottom handle could not
    // otherwise keep a positive height.
    const TElementRect bottom = DragStep(7, low, low, 0, 10, 0, 0, 500, 100, false);
    EXPECT_GE(bottom.H, 3);
    // ResizedBy grows by 10 in each direction: the width still keeps at least 3 beyond the
    // section, while the height, well inside 300, simply becomes 20 + 10 = 30.
    const TElementRect sized = ResizedBy(beyond, 10, 10, 500, 300);
    // The width bound is the same minimum of 3 that DragStep keeps.
    EXPECT_GE(sized.W, 3);
    // The height has room in the section, so nothing is cut.
    EXPECT_EQ(sized.H, 30);
    // a resize is always cut at the section, moving out or not
    EXPECT_EQ(ResizedBy({100, 10, 50, 20}, 1000, 0, 500, 300).W, 400);
}

// Snapping rounds place and size to the nearest raster step, then raises a size below 3 back to 3.
TEST(SurfaceTest, SnappingKeepsEveryElementAtLeast3By3)
{
    // Left 9 goes to 8 and the size 2 rounds down to 0, which the minimum lifts to 3.
    EXPECT_EQ(SnappedToRaster({9, 9, 2, 2}, 8, 8), (TElementRect{8, 8, 3, 3}));
    // 13 rounds up to 16 and 30 to 32; 20 lies exactly halfway between 16 and 24 and goes to 16.
    EXPECT_EQ(SnappedToRaster({9, 13, 30, 20}, 8, 8), (TElementRect{8, 16, 32, 16}));
    // no raster: as it is
    EXPECT_EQ(SnappedToRaster({9, 13, 30, 20}, 0, -1), (TElementRect{9, 13, 30, 20}));
}

// ---- sections

TEST(SurfaceTest, CaptionDragStopsAt14AndSnapsAfter)
{
    // Dragging 500 up from a height of 100 stops at 14, the least a section may be dragged to.
    EXPECT_EQ(DraggedSectionHeight(100, -500, 1.0, false, 8), 14);
    // With snapping on a raster of 30 the 14 rounds to the nearest multiple, 0, so the snap comes
    // after the floor.
    EXPECT_EQ(DraggedSectionHeight(100, -500, 1.0, true, 30), 0); // 14 on a raster of 30
    // The pixel delta is divided by the zoom: 20 pixels at zoom 2 are 10 units, giving 110.
    EXPECT_EQ(DraggedSectionHeight(100, 20, 2.0, false, 8), 110);
    // A raster step of 0 turns snapping off even when it is asked for, so 100 + 20 stays 120.
    EXPECT_EQ(DraggedSectionHeight(100, 20, 1.0, true, 0), 120); // no raster step: no snap
}

// ColumnPitch takes the printable width, the column count and the gap between columns.
TEST(SurfaceTest, ColumnPitchNeverDividesByLessThanOne)
{
    // A count of 0 is treated as one column, so the pitch is the whole width.
    EXPECT_EQ(ColumnPitch(700, 0, 10), 700);
    // A negative count is treated the same way as 0.
    EXPECT_EQ(ColumnPitch(700, -3, 10), 700);
    // Two columns with a gap of 10: (700 + 10) / 2 = 355, that is a column of 345 plus its gap.
    EXPECT_EQ(ColumnPitch(700, 2, 10), 355);
}

// Dots closer than two pixels are thinned out instead of being painted side by side.
TEST(SurfaceTest, RasterDotsAreNeverCloserThanTwoPixels)
{
    // 0,1 mm raster of step 1 at zoom 0.32
    const double step = report::UnitFactor(1) > 0 ? 1 / 2.54 : 1;
    // The result is the list of pixel positions along a length of 700 units.
    const QList<int> xs = RasterPositions(700, step, 0.32f);
    ASSERT_FALSE(xs.isEmpty());
    // Each neighbouring pair of dots must be at least two pixels apart.
    for (int i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs.at(i) - xs.at(i - 1), 2);
    // 700 units at zoom 0.32 are 224 pixels, which holds at most 224 / 2 + 1 = 113 dots two pixels
    // apart.
    EXPECT_LE(xs.size(), 700 * 0.32 / 2 + 1);
    // A step of zero gives no dots rather than an endless loop.
    EXPECT_TRUE(RasterPositions(700, 0, 1).isEmpty());
    // A negative step gives no dots either.
    EXPECT_TRUE(RasterPositions(700, -8, 1).isEmpty());
    // Positions start one step in and include the end: 8, 16 and 24 for a length of 24, never 0.
    EXPECT_EQ(RasterPositions(24, 8, 1.0f), (QList<int>{8, 16, 24}));
}

// ---- rulers

TEST(SurfaceTest, RulerTicksPerUnit)
{
    // 0,01 inch: a tick every 20, a number every 100 (whole inches)
    QList<TRulerTick> ticks = RulerTicks(0, 210);
    // Unit 0 is hundredths of an inch: a tick every 20 over 0..210 gives 0, 20, ..., 200, eleven
    // ticks.
    ASSERT_EQ(ticks.size(), 11);
    // The tick at 0 is a long one, as every whole inch is.
    EXPECT_TRUE(ticks.at(0).Long);
    // The sixth tick, at 100, is the first whole inch and carries its number.
    EXPECT_EQ(ticks.at(5).Number, QStringLiteral("1"));
    // Ticks between whole inches are short and carry no number.
    EXPECT_FALSE(ticks.at(1).Long);
    // 0,1 mm: whole centimetres
    ticks = RulerTicks(1, 100);
    // At least the ticks up to 2 cm must be there.
    ASSERT_GE(ticks.size(), 5);
    // The third tick, at 1 cm, is the first numbered one.
    EXPECT_EQ(ticks.at(2).Number, QStringLiteral("1"));
    // Positions stay in hundredths of an inch whatever the unit, so 1 cm is compared through
    // UnitToInch.
    EXPECT_EQ(ticks.at(2).Position, report::UnitToInch(100, 1));
    // 0,1 pica: a number every 6 picas
    ticks = RulerTicks(2, 200);
    // Long ticks are counted across the whole ruler to check that numbers repeat every 6 picas.
    const auto numbered = std::count_if(ticks.begin(), ticks.end(), [](const TRulerTick& t) { return t.Long; });
    // The seventh tick is at 6 picas and is labelled 6.
    EXPECT_EQ(ticks.at(6).Number, QStringLiteral("6"));
    // Over 12 picas at least the ticks at 0 and 6 must be long.
    EXPECT_GE(numbered, 2);
    // points
    ticks = RulerTicks(3, 150);
    // The eleventh tick is labelled 100, so ticks run every 10 points.
    EXPECT_EQ(ticks.at(10).Number, QStringLiteral("100"));
}

// Palette tags map to an element kind and, for the data-bound kinds, a source number.
TEST(SurfaceTest, PaletteTagsAndKindNames)
{
    // Tags under 2000 map to kinds through a fixed table the rows sample; from 2000 to 12000 each
    // block of 2000 names one kind and the remainder inside the block is the source.
    const struct {
        int tag, kind, source;
    } rows[] = {{1, 1, 0},        {5, 10, 0},        {8, 13, 0},           {2000, 2, 0},  {2003, 2, 3},
                {4001, 3, 1},     {6000, 4, 0},      {8002, 5, 2},         {10005, 6, 5}, {12001, 15, 1},
                {9, -1, -1},      {14000, -1, -1},   {0, -1, -1}};
    // kind and source start at -1 each time, so a tag with no meaning must leave both at -1 or set
    // them to it.
    for (const auto& row : rows) {
        int kind = -1, source = -1;
        // Tags 0, 9 and 14000 lie outside every block and the table, and give -1 for both.
        PaletteTagToKind(row.tag, kind, source);
        EXPECT_EQ(kind, row.kind) << row.tag;
        EXPECT_EQ(source, row.source) << row.tag;
    }
    // Kind 9 has a name of its own.
    EXPECT_EQ(ElementKindName(9), QStringLiteral("Zaoblený rámeček"));
    // Kind 15 gets the generic name.
    EXPECT_EQ(ElementKindName(15), QStringLiteral("Neznámý"));
}

// ---- the window's surface

report::TPredloha SurfaceLines()
{
    // As the tests rely on it, a and b sit in section 0 and c and d in the body, section 2;
    // section 1 is hidden, the two groups add four sections 5 to 8, and the raster is 8 by 8.
    return {
        QStringLiteral("I,0,\"Plocha\""),
        QStringLiteral("I,1,10,52,4"),
        QStringLiteral("I,2,0,826,1169,50,50,50,50,1,0"),
        QStringLiteral("I,3,0,1,100,0"),
        QStringLiteral("I,3,1,0,40,0"),
        QStringLiteral("I,3,2,1,300,0"),
        QStringLiteral("I,3,3,1,50,0"),
        QStringLiteral("I,3,4,1,30,0"),
        QStringLiteral("I,4,0,\"#Jmeno\",1,30,1,20,0"),
        QStringLiteral("I,4,1,\"#Castka\",1,35,1,25,0"),
        QStringLiteral("I,5,0"),
        QStringLiteral("I,6,0,8,8,0,1,1,1"),
        QStringLiteral("Z,1,0,10,10,100,20,Arial,10,0,0,0,0,238,\"A\",0,0,0,\"\",0,\"a\""),
        QStringLiteral("Z,1,0,200,10,100,20,Arial,10,0,0,0,0,238,\"B\",0,0,0,\"\",0,\"b\""),
        QStringLiteral("T,1,0,10,10,100,20,Arial,10,0,0,0,0,238,\"C\",0,0,0,\"\",0,\"c\""),
        QStringLiteral("T,8,8,200,100,50,50,,2,3,0,0,0,1,,,,,\"\",0,\"d\""),
    };
}

// A designer window, shown, over SurfaceLines or the lines given, with helpers to find section
// panels and element controls.
struct TSurface
{
    // Scripted answers to message boxes, read by the tests that confirm or decline a question.
    testing_support::TScriptedUi ui;
    designer_test::TDesignReport r;
    TFormSestE form;
    // The editor environment is copied before a test can change it, and the destructor puts the
    // copy back so a changed setting such as MazaniJedne does not reach the next test.
    TEditorEnvironment saved = EditorEnvironment();

    explicit TSurface(const report::TPredloha& lines = SurfaceLines())
    {
        // Any exception while the template loads is swallowed, so the window is still built and
        // shown.
        try {
            r.Report.SetPredloha(lines);
        } catch (...) {
        }
        r.Report.IniFileName = QStringLiteral("/nonexistent-folder/SestDLL.ini");
        // The report is loaded into the form before it is sized, so the surface is built from
        // these lines.
        form.LoadReport(r.Report, 0, false);
        form.resize(1000, 900);
        // The window is shown and events are processed, so panel and control geometry is settled
        // before a test reads it.
        form.show();
        QApplication::processEvents();
    }
    ~TSurface() { EditorEnvironment() = saved; }

    // Returns the section panel with the given section index, or null when there is none, as for a
    // section the template never had.
    TOddil* Panel(int index) const
    {
        for (TOddil* p : form.Papir->Oddily)
            if (p->IndexOdd == index)
                return p;
        return nullptr;
    }
    // Returns the control whose element has this identifier, or null; controls without an element
    // are skipped.
    TSesPrvek* Control(const QString& id) const
    {
        for (TSesPrvek* c : form.Papir->Prvky)
            if (c->Element && c->Element->Identifier == id)
                return c;
        return nullptr;
    }
    // Every caller has a, b and c on the surface: the lookup is dereferenced without a check.
    QString Flags() const
    {
        QString flags;
        for (const char* id : {"a", "b", "c"}) {
            const TSesPrvek* c = Control(QString::fromLatin1(id));
            // One letter per element: F focused in a multi-selection, f focused alone, m selected
            // but not focused, - not selected.
            flags += c->Focused ? (c->InMulti ? QLatin1Char('F') : QLatin1Char('f')) : (c->InMulti ? QLatin1Char('m') : QLatin1Char('-'));
        }
        return flags;
    }
};

// Clicks at 10,10 in the widget's own coordinates unless a point is given.
void Click(QWidget* w, Qt::KeyboardModifiers m = Qt::NoModifier, QPoint p = QPoint(10, 10))
{
    QTest::mouseClick(w, Qt::LeftButton, m, p);
}

// Panels are placed one under another in the order the report prints them, skipping the hidden
// one.
TEST(SurfaceTest, SectionsStackInPrintOrderWithAHiddenPageHead)
{
    TSurface s;
    // report start 100, [page head hidden], group 1 start 30, group 2 start 35, body 300,
    // group 2 end 25, group 1 end 20, report end 50, page foot 30
    const int order[] = {0, 5, 7, 2, 8, 6, 3, 4};
    int y = 0;
    for (const int index : order) {
        TOddil* panel = s.Panel(index);
        ASSERT_NE(panel, nullptr) << index;
        // Each visible panel starts where the one before it ended, so the running sum of heights
        // is its top.
        EXPECT_EQ(panel->y(), y) << index;
        y += panel->height();
    }
    EXPECT_FALSE(s.Panel(1)->isVisible());
    // The paper is one pixel taller than the stacked panels.
    EXPECT_EQ(s.form.Papir->height(), y + 1);
    // A panel is its section height plus a 16-pixel caption bar at zoom 1.
    EXPECT_EQ(s.Panel(0)->height(), 100 + 16); // zoom 1
    // Captions count groups from 1, so the group at index 1 shows as group 2.
    EXPECT_EQ(s.Panel(7)->Caption, QStringLiteral("Začátek skupiny 2"));
    // Groups are looked up by their index, 0 and 1 here, from the two I,4 lines.
    TListSkupinE& groups = s.form.Papir->Skupiny;
    ASSERT_NE(groups.GetSkupina(1), nullptr);
    // The group at index 1 ends in panel 8, the end panel of the second group.
    EXPECT_EQ(groups.GetSkupina(1)->EndPanel, s.Panel(8));
    // There is no third group, so index 2 gives null.
    EXPECT_EQ(groups.GetSkupina(2), nullptr);
    // A negative index gives null as well.
    EXPECT_EQ(groups.GetSkupina(-1), nullptr);
}

TEST(SurfaceTest, ClickCtrlClickAndShiftClickSelect)
{
    // Each row replays its clicks on a fresh surface and checks the resulting flags and count.
    const struct {
        // Pairs of characters: the element's identifier, then the modifier.
        const char* clicks; // per step: element and modifier (. none, c Ctrl, s Shift)
        // Letters as Flags writes them, for a, b and c in that order.
        const char* flags;  // a, b, c: f focused, F focused in a multi-selection, m selected, - none
        int count;
    } rows[] = {
        {"a.", "f--", 1},
        {"a.b.", "-f-", 1},
        {"a.bc", "Fm-", 2},
        {"a.bcbc", "f--", 1},
        {"a.bcac", "-f-", 1},
        {"a.bs", "f--", 1}, // Shift+press starts a band on the section: a click's band is empty
        {"a.bcbs", "Fm-", 2},
        {"a.bcc.", "--f", 1}, // c is in another section: a plain click clears the rest
        {"acbc", "Fm-", 2},
    };
    // A new surface per row, so no selection carries over from the previous row.
    for (const auto& row : rows) {
        TSurface s;
        const QByteArray clicks(row.clicks);
        // Stops at the last complete pair, so an odd trailing character is ignored.
        for (int i = 0; i + 1 < clicks.size(); i += 2) {
            // Any other modifier character means a plain click.
            const Qt::KeyboardModifiers m = clicks[i + 1] == 'c'   ? Qt::ControlModifier
                                            : clicks[i + 1] == 's' ? Qt::ShiftModifier
                                                                   : Qt::NoModifier;
            // The element letter doubles as its identifier on the surface.
            Click(s.Control(QString(QLatin1Char(clicks[i]))), m);
        }
        EXPECT_EQ(s.Flags(), QString::fromLatin1(row.flags)) << row.clicks;
        EXPECT_EQ(s.form.SelectedCount(), row.count) << row.clicks;
    }
}

// Moving on a raster of 8 rounds the mouse offset to whole steps, and the drag as a whole is one
// undo step.
TEST(SurfaceTest, DraggingMovesWithTheRasterAndRecordsOneStep)
{
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    // The number of undo variants before the drag, to check exactly one is added.
    const int before = s.form.Document().Variants().Count();
    // The press is at 50,10 inside a, away from its handles.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(50, 10));
    // 3 pixels round to no step on a raster of 8, so a must stay at 10.
    QTest::mouseMove(a, QPoint(53, 13)); // 3 units: nothing on a raster of 8
    EXPECT_EQ(a->Element->Left, 10);
    // 13 pixels round to two steps of 8, so a ends at 10 + 16 = 26.
    QTest::mouseMove(a, QPoint(63, 13)); // 13 units: two steps of the raster
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(63, 13));
    // Left follows the rounded offset of 16.
    EXPECT_EQ(a->Element->Left, 26);
    // The vertical 3 pixels round to nothing.
    EXPECT_EQ(a->Element->Top, 10);
    // The control moves with its element at zoom 1.
    EXPECT_EQ(a->x(), 26);
    // Many mouse moves, one recorded change.
    EXPECT_EQ(s.form.Document().Variants().Count(), before + 1);
    EXPECT_TRUE(s.form.Document().Modified);
    // undo brings the step back
    s.form.ActionUndo->trigger();
    // The control is looked up anew rather than through a, so the check holds whether or not undo
    // rebuilds the surface.
    EXPECT_EQ(s.Control(QStringLiteral("a"))->Element->Left, 10);
}

TEST(SurfaceTest, AHandleResizesAndStopsAt3By3)
{
    // The bottom-right handle dragged far past the top-left corner stops at the 3 by 3 minimum.
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    // The click focuses a first, so its handles are there for the press.
    Click(a);
    // the bottom-right handle at 100 x 20
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(98, 18));
    // The mouse goes far above and left of the control, past its other corner.
    QTest::mouseMove(a, QPoint(-200, -200));
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(-200, -200));
    // Width stops at 3.
    EXPECT_EQ(a->Element->Width, 3);
    // Height stops at 3.
    EXPECT_EQ(a->Element->Height, 3);
    // The width edit shows the clamped value, not the mouse's.
    EXPECT_EQ(s.form.EditW->text(), QStringLiteral("3"));
}

TEST(SurfaceTest, TheOthersOfAMultiSelectionFollowTheDraggedOne)
{
    // b is added with Ctrl, so a stays focused and drives the drag.
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    TSesPrvek* b = s.Control(QStringLiteral("b"));
    Click(a);
    Click(b, Qt::ControlModifier);
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(50, 10));
    // 16 pixels each way are two full raster steps.
    QTest::mouseMove(a, QPoint(66, 26));
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(66, 26));
    // a moves from 10 to 26.
    EXPECT_EQ(a->Element->Left, 26);
    // b takes the same 16: 200 + 16 = 216.
    EXPECT_EQ(b->Element->Left, 216);
    // b's top follows the same offset from 10 to 26.
    EXPECT_EQ(b->Element->Top, 26);
}

TEST(SurfaceTest, RubberBandSelectsWhatItMeetsOnly)
{
    // Each row draws a band in the report start section and checks what it selected.
    TSurface s;
    TOddil* start = s.Panel(0);
    const struct {
        QPoint from, to;
        const char* flags;
    } rows[] = {
        {{5, 5}, {250, 40}, "Fm-"},
        {{50, 5}, {50, 60}, "---"},  // zero width
        {{110, 5}, {150, 60}, "---"}, // touches a's right edge only
        {{109, 5}, {150, 60}, "F--"}, // a band's one element: a multi-selection of one
    };
    for (const auto& row : rows) {
        // The same surface serves every row, so the selection is cleared first.
        s.form.ClearSelection();
        QTest::mousePress(start, Qt::LeftButton, {}, row.from);
        QTest::mouseMove(start, row.to);
        QTest::mouseRelease(start, Qt::LeftButton, {}, row.to);
        // The message names the band's horizontal ends.
        EXPECT_EQ(s.Flags(), QString::fromLatin1(row.flags)) << row.from.x() << "-" << row.to.x();
    }
}

// Shift on an element does not drag it; the band runs in the section's coordinates.
TEST(SurfaceTest, ShiftPressOnAnElementStartsABandOnItsSection)
{
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    // 5,5 in a's coordinates is 15,15 in the section.
    QTest::mousePress(a, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    // The band ends in the section at 250,40, far enough to meet b too.
    QTest::mouseMove(s.Panel(0), QPoint(250, 40));
    QTest::mouseRelease(s.Panel(0), Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 40));
    // Shift made this a band, so a did not move.
    EXPECT_EQ(a->Element->Left, 10) << "no drag";
    // The band met a and b.
    EXPECT_EQ(s.form.SelectedCount(), 2);
}

// The mouse as the window system gives it: the element controls are not
// shown, the section under the mouse hands each event to the topmost
// element there, and shows the element's cursor and hint.
TEST(SurfaceTest, TheSectionHandsTheMouseToTheTopmostElement)
{
    // The controls stay hidden; the section finds the element under the mouse and forwards the
    // event.
    TSurface s;
    TOddil* start = s.Panel(0);
    TSesPrvek* a = s.Control(QStringLiteral("a")); // 10,10 100 x 20
    TSesPrvek* b = s.Control(QStringLiteral("b")); // 200,10 100 x 20
    // a is not shown as a widget even though it is on the surface.
    EXPECT_FALSE(a->isVisible());
    // 60,20 lies inside a at 10..109 and 10..29, so a is focused.
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(s.Flags(), QStringLiteral("f--"));
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } hovers[] = {{{108, 28}, Qt::SizeFDiagCursor}, {{60, 10}, Qt::SizeVerCursor}, {{60, 20}, Qt::SizeAllCursor},
                  {{150, 60}, Qt::ArrowCursor},     {{250, 20}, Qt::ArrowCursor}};
    for (const auto& hover : hovers) {
        QTest::mouseMove(start, hover.at);
        EXPECT_EQ(start->cursor().shape(), hover.shape) << hover.at.x() << "," << hover.at.y();
    }
    // The hint is set on the hidden control; the section must show it when asked over b.
    b->setToolTip(QStringLiteral("Položka Jméno"));
    // A tooltip request at 250,20 in the section, over b.
    QHelpEvent help(QEvent::ToolTip, QPoint(250, 20), start->mapToGlobal(QPoint(250, 20)));
    QApplication::sendEvent(start, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Položka Jméno"));
    // Ctrl+click adds b; a drag of a takes b along
    QTest::mouseClick(start, Qt::LeftButton, Qt::ControlModifier, QPoint(250, 20));
    EXPECT_EQ(s.Flags(), QStringLiteral("Fm-"));
    // The press is inside a, so both selected elements move together.
    QTest::mousePress(start, Qt::LeftButton, {}, QPoint(60, 20));
    // 16 pixels each way, two raster steps.
    QTest::mouseMove(start, QPoint(76, 36));
    QTest::mouseRelease(start, Qt::LeftButton, {}, QPoint(76, 36));
    EXPECT_EQ(a->Element->Left, 26);
    EXPECT_EQ(a->Element->Top, 26);
    EXPECT_EQ(b->Element->Left, 216);
    EXPECT_EQ(b->Element->Top, 26);
    // where they overlap, the later one is on top
    s.form.ClearSelection();
    // b is moved over a by its element alone; both now lie at 26 from the top.
    b->Element->Left = 50;
    // Setting the same zoom again re-places the control from its element's new Left.
    b->SetZoom(b->Zoom());
    // 80,30 lies in both a (10..109) and b (50..149); b comes later and wins.
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_EQ(s.Flags(), QStringLiteral("-f-"));
    // a double click opens the element's dialog
    bool elementDialog = false;
    // Any modal window other than the designer counts as the element's dialog and is cancelled.
    testing_support::OnModalWhere([&](QWidget* dialog) { return dialog != &s.form; },
                                  [&](QWidget* dialog) {
                                      elementDialog = true;
                                      static_cast<QDialog*>(dialog)->reject();
                                  });
    // The double click lands on b at the point used above.
    QTest::mouseDClick(start, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_TRUE(elementDialog);
    // The double click's press must not start a drag.
    EXPECT_EQ(b->Element->Left, 50) << "a double click drags nothing";
}

// The caption bar at the bottom of a panel drags the height of its section.
TEST(SurfaceTest, CaptionBarDragsTheSectionHeight)
{
    TSurface s;
    TOddil* start = s.Panel(0);
    // The top of the panel right below report start, which must move by the change in height.
    const int bodyTop = s.Panel(5)->y();
    // 8 pixels above the panel's bottom edge, inside the 16-pixel caption bar.
    const int bar = start->height() - 8;
    QTest::mousePress(start, Qt::LeftButton, {}, QPoint(50, bar));
    // 13 pixels down gives 113, rounded to the raster of 8.
    QTest::mouseMove(start, QPoint(50, bar + 13));
    QTest::mouseRelease(start, Qt::LeftButton, {}, QPoint(50, bar + 13));
    // 113 is nearer to 112 than to 120.
    EXPECT_EQ(s.form.Document().Section(0)->Height, 112); // 113 snapped to 8
    // The next panel moves by the 12 units the section actually grew.
    EXPECT_EQ(s.Panel(5)->y(), bodyTop + 12);
    // The drag is recorded as a section height change.
    EXPECT_EQ(s.form.Document().Variants().Name(s.form.Document().Variants().Current()),
              ChangeName(ckSectionHeight));
}

TEST(SurfaceTest, PositionEditsKeepTheLimitsAndLineUpASelection)
{
    // The position edits go through the same limits as a drag.
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    TSesPrvek* b = s.Control(QStringLiteral("b"));
    Click(a);
    // A width of 0 is raised to the 3 minimum.
    s.form.EditW->setText(QStringLiteral("0"));
    s.form.PositionEditEntered(2);
    EXPECT_EQ(a->Element->Width, 3);
    // A negative left is cut at 0.
    s.form.EditX->setText(QStringLiteral("-50"));
    s.form.PositionEditEntered(0);
    EXPECT_EQ(a->Element->Left, 0);
    // A left past the paper is cut so the element still fits: the width is 3 after the step above,
    // so the limit is the printable width minus 3.
    s.form.EditX->setText(QStringLiteral("9000"));
    s.form.PositionEditEntered(0);
    EXPECT_EQ(a->Element->Left, s.form.Document().PrintableWidth() - 3);
    // With b in the selection, a Y entry applies to both.
    Click(b, Qt::ControlModifier);
    s.form.EditY->setText(QStringLiteral("30"));
    // Edit index 1 is Y, as 0 is X and 2 is width.
    s.form.PositionEditEntered(1);
    EXPECT_EQ(a->Element->Top, 30);
    EXPECT_EQ(b->Element->Top, 30);
}

TEST(SurfaceTest, ZOrderIsWrittenAndRecorded)
{
    TSurface s;
    Click(s.Control(QStringLiteral("a")));
    // SetZOrder acts on the focused element, a.
    s.form.SetZOrder(true);
    report::TPredloha lines;
    s.form.Document().WriteDesign(lines);
    // The identifier is the last quoted field of an element line, so each regex finds one element.
    const int a = int(lines.indexOf(QRegularExpression(QStringLiteral(".*\"a\"$"))));
    const int b = int(lines.indexOf(QRegularExpression(QStringLiteral(".*\"b\"$"))));
    // a now comes after b, so it is drawn on top.
    EXPECT_GT(a, b);
    // The reorder is recorded as an element change.
    EXPECT_EQ(s.form.Document().Variants().Name(s.form.Document().Variants().Current()), ChangeName(ckElement));
}

// With one-by-one confirmation on, a No keeps the element but a delete step is recorded all the
// same.
TEST(SurfaceTest, DeclinedDeleteStillRecordsAChange)
{
    TSurface s;
    // Each element is confirmed on its own when deleted.
    EditorEnvironment().MazaniJedne = true;
    Click(s.Control(QStringLiteral("a")));
    // The scripted message box answers No to the question the delete asks.
    s.ui.answers.push_back(platform::IdNo);
    s.form.ActionDel->trigger();
    EXPECT_NE(s.Control(QStringLiteral("a")), nullptr);
    // The step is named as a delete though nothing was removed.
    EXPECT_EQ(s.form.Document().Variants().Name(s.form.Document().Variants().Current()), ChangeName(ckDelete));
    // A Yes for the second attempt.
    s.ui.answers.push_back(platform::IdYes);
    Click(s.Control(QStringLiteral("a")));
    s.form.ActionDel->trigger();
    EXPECT_EQ(s.Control(QStringLiteral("a")), nullptr);
    // Only b remains in report start.
    EXPECT_EQ(s.form.Document().Section(0)->GetCount(), 1);
}

// A double click on an element opens its dialog; on an empty spot of a section it opens the report
// settings.
TEST(SurfaceTest, DoubleClicksOpenTheElementDialogOrTheSectionsSettings)
{
    TSurface s;
    TSesPrvek* b = s.Control(QStringLiteral("b"));
    bool elementDialog = false;
    // Any modal window other than the designer itself.
    const auto notTheDesigner = [&](QWidget* dialog) { return dialog != &s.form; };
    testing_support::OnModalWhere(notTheDesigner, [&](QWidget* dialog) {
        elementDialog = true;
        static_cast<QDialog*>(dialog)->reject();
    });
    // A plain click first, so the double click has the press it follows.
    Click(b, Qt::NoModifier, QPoint(50, 10)); // the double click's first press
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_TRUE(elementDialog);
    // The element double clicked is the focused one while its dialog is up.
    EXPECT_EQ(s.form.Document().FocusedElement(), b->Element) << "the strip shows the focused element";
    // b is still at its place of 200.
    EXPECT_EQ(b->Element->Left, 200) << "a double click drags nothing";

    bool settings = false;
    // The settings flag is only set when the modal shown is the form's own settings dialog.
    testing_support::OnModalWhere(notTheDesigner, [&](QWidget* dialog) {
        settings = dialog == s.form.SettingsDialog();
        static_cast<QDialog*>(dialog)->reject();
    });
    // 400,10 in report end lies over no element; the press clears the selection.
    Click(s.Panel(3), Qt::NoModifier, QPoint(400, 10));
    EXPECT_EQ(s.form.Document().FocusedElement(), nullptr) << "a press on a section clears the selection";
    QTest::mouseDClick(s.Panel(3), Qt::LeftButton, {}, QPoint(400, 10));
    // Any events the double click left are processed before the flag is checked.
    QApplication::processEvents();
    EXPECT_TRUE(settings);
    // Storno leaves the design and its surface as they were
    EXPECT_EQ(s.Control(QStringLiteral("b")), b);
    // b is still the second element of report start.
    EXPECT_EQ(b->Element, s.form.Document().Section(0)->GetElement(1));
}

// Both ways of leaving the wizard without its design must leave an empty template.
TEST(SurfaceTest, ANewTemplateLeftWithoutTheWizardsDesignLeavesNoOldElementOnTheSurface)
{
    for (const bool manual : {false, true}) {
        // Ručně is the wizard's manual button and Storno its cancel.
        SCOPED_TRACE(manual ? "Ručně" : "Storno");
        TSurface s;
        TSesPrvek* c = s.Control(QStringLiteral("c"));
        ASSERT_NE(c, nullptr);
        // The middle of c, in body coordinates.
        const QPoint where = c->geometry().center(); // in the body panel
        Click(s.Panel(2), Qt::NoModifier, where);
        // The click hit c, so there is a focused control to drop.
        ASSERT_EQ(s.form.FocusedControl(), c);
        // A Yes to the question that precedes clearing all elements.
        s.ui.answers = {platform::IdYes}; // "Zrušit všechny prvky ...?"
        // The wizard is answered with its manual or cancel button.
        testing_support::OnModalOf<TDlgNovaSestava>([manual](TDlgNovaSestava* wizard) {
            (manual ? wizard->ManualBtn : wizard->CancelBtn)->click();
        });
        s.form.ActionNew->trigger();
        QApplication::processEvents();
        // No control is left of the old elements.
        EXPECT_TRUE(s.form.Papir->Prvky.isEmpty()) << "no control of the old design";
        // Five sections: the groups and their four panels are gone.
        EXPECT_EQ(s.form.Papir->Oddily.size(), 5) << "no section of the old groups";
        // The focused control is dropped with the rest.
        EXPECT_EQ(s.form.FocusedControl(), nullptr);
        // The document also has no focused element.
        EXPECT_EQ(s.form.Document().FocusedElement(), nullptr);
        // The position edits are off with nothing focused.
        EXPECT_FALSE(s.form.EditX->isEnabled());
        // a click where an old element stood selects nothing and inserts nothing
        Click(s.Panel(2), Qt::NoModifier, where);
        EXPECT_EQ(s.form.FocusedControl(), nullptr);
        // The body has no element, so the click did not insert one.
        EXPECT_EQ(s.form.Document().Section(2)->GetCount(), 0);
        report::TPredloha written;
        s.form.Document().WriteDesign(written);
        // The written design has no trace of c's identifier.
        EXPECT_FALSE(written.join('\n').contains(QStringLiteral("\"c\""))) << "the design is the empty one";
    }
}

// The strip shows the caption of the section the mouse is over.
TEST(SurfaceTest, TheStripNamesTheSectionUnderTheMouse)
{
    TSurface s;
    // A point well inside the body.
    QTest::mouseMove(s.Panel(2), QPoint(300, 200));
    EXPECT_EQ(s.form.PanelSouradnicOdd->text(), s.Panel(2)->Caption);
    EXPECT_FALSE(s.Panel(2)->Caption.isEmpty());
    // The second group's start shows its own caption.
    QTest::mouseMove(s.Panel(7), QPoint(300, 10)); // the second group's start
    EXPECT_EQ(s.form.PanelSouradnicOdd->text(), QStringLiteral("Začátek skupiny 2"));
    // Over element a the strip still names the section, not the element.
    QTest::mouseMove(s.Panel(0), QPoint(60, 20)); // over element a
    EXPECT_EQ(s.form.PanelSouradnicOdd->text(), s.Panel(0)->Caption);
}

// ---- the clipboard

TEST(SurfaceTest, CopyTakesOnlyTheFocusedElementsSection)
{
    // b is focused, a and c join with Ctrl; c is in the body, so only a and b are copied.
    TSurface s;
    Click(s.Control(QStringLiteral("b")));
    Click(s.Control(QStringLiteral("a")), Qt::ControlModifier);
    Click(s.Control(QStringLiteral("c")), Qt::ControlModifier);
    s.form.ActionCopy->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    // Lines end in CR LF, so the trailing separator leaves one empty last field.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7) << text.toStdString();
    // The first line marks the designer's own clipboard format.
    EXPECT_EQ(lines.at(0), QStringLiteral("NerixEditor"));
    // The focused element's left, b at 200.
    EXPECT_EQ(lines.at(1), QStringLiteral("200"));
    // The focused element's top, 10.
    EXPECT_EQ(lines.at(2), QStringLiteral("10"));
    // The focused element's position among the copied lines, counting from 0.
    EXPECT_EQ(lines.at(3), QStringLiteral("1")); // b follows a in the section
    // Copied lines start with X instead of the section letter: first a at 10,10.
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("X,1,0,10,10,")));
    // Then b at 200,10.
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("X,1,0,200,10,")));
    // The empty field after the last CR LF.
    EXPECT_TRUE(lines.at(6).isEmpty());
    // Paste is on once there is a copy.
    EXPECT_TRUE(s.form.ActionPaste->isEnabled());
}

TEST(SurfaceTest, PastePutsTheFocusedCopyAtThePressAndKeepsTheLayout)
{
    // Pasting is armed by the action and done by the next press.
    TSurface s;
    Click(s.Control(QStringLiteral("a")));
    Click(s.Control(QStringLiteral("b")), Qt::ControlModifier);
    s.form.ActionCopy->trigger();
    // Paste waits for a press instead of inserting at once.
    s.form.ActionPaste->trigger();
    EXPECT_TRUE(s.form.PastePending());
    // a press in the body, even over an element, pastes
    QTest::mouseClick(s.Panel(2), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(s.form.PastePending());
    report::TOddilSestavy* body = s.form.Document().Section(2);
    // c and d plus the two copies.
    ASSERT_EQ(body->GetCount(), 4);
    // a was focused when copied: it lands at the press (snapped to 8), b keeps its distance
    EXPECT_EQ(body->GetElement(2)->Left, 304);
    // 200 is a raster point already.
    EXPECT_EQ(body->GetElement(2)->Top, 200);
    // b keeps its 190 from a: 304 + 190 = 494.
    EXPECT_EQ(body->GetElement(3)->Left, 494);
    // Focus goes to the pasted copy of the focused element.
    EXPECT_EQ(s.form.FocusedControl()->Element, body->GetElement(2));
    // Both pasted elements are selected.
    EXPECT_EQ(s.form.SelectedCount(), 2);
    // The insert is recorded as a paste.
    EXPECT_EQ(s.form.Document().Variants().Name(s.form.Document().Variants().Current()), ChangeName(ckPaste));
}

// Text without the designer's marker is ignored, and the paste uses the copy the designer kept.
TEST(SurfaceTest, ForeignTextPastesTheLastCopy)
{
    TSurface s;
    Click(s.Control(QStringLiteral("c")));
    s.form.ActionCopy->trigger();
    // Two lines from elsewhere, with no marker.
    QGuiApplication::clipboard()->setText(QStringLiteral("Dobrý den\r\nz jiného programu"));
    // The paste goes to report end at 40,16.
    s.form.PasteAt(s.Panel(3), 40, 16);
    ASSERT_EQ(s.form.Document().Section(3)->GetCount(), 1);
    // The kept copy is placed at the given left.
    EXPECT_EQ(s.form.Document().Section(3)->GetElement(0)->Left, 40);
    // It is c, copied above.
    EXPECT_EQ(s.form.Document().Section(3)->GetElement(0)->Identifier, QStringLiteral("c"));
}

// Bad lines are dropped one by one; what remains is pasted and the design stays writable in code
// page 1250.
TEST(SurfaceTest, AHostileClipboardSkipsWhatCannotBeReadOrSaved)
{
    TSurface s;
    const QString element = QStringLiteral("X,1,0,0,0,100,20,Arial,10,%1,0,0,0,238,\"%2\",0,0,0,\"\",0,\"%3\"");
    // Header lines with a non-number and a focused index of 9 past the lines; then a line with an
    // unreadable value, one with field 50, one with text outside 1250 and one valid, and a line of
    // nonsense.
    const QStringList lines = {
        QStringLiteral("NerixEditor"), QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("9"),
        element.arg(99).arg(QStringLiteral("barva")).arg(QStringLiteral("bad-colour")),
        QStringLiteral("X,2,50,0,30,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"field50\""),
        element.arg(0).arg(QStringLiteral("日本")).arg(QStringLiteral("not-1250")),
        element.arg(0).arg(QStringLiteral("Žluťoučký")).arg(QStringLiteral("good")),
        QStringLiteral("nonsense"),
    };
    // Joined with LF only, not the CR LF the designer writes.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n'))); // LF only
    // The marker line alone is enough for a paste to be allowed.
    ASSERT_TRUE(s.form.CanPaste());
    // The bad header values must not stop the paste.
    s.form.PasteAt(s.Panel(3), 10, 10);
    report::TOddilSestavy* end = s.form.Document().Section(3);
    QStringList ids;
    for (int i = 0; i < end->GetCount(); ++i)
        ids << end->GetElement(i)->Identifier;
    // Only the element with the field number and the valid one are pasted, in their order.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("field50"), QStringLiteral("good")}));
    // Field 50 lies past the two fields of the list, so it reads as field 0.
    EXPECT_EQ(end->GetElement(0)->Source, 0) << "a field past the list reads as the first";
    report::TPredloha written;
    s.form.Document().WriteDesign(written);
    bool ok = false;
    // The whole written design must encode to code page 1250 without loss.
    base::ToCp1250(written.join(QLatin1Char('\n')), &ok);
    EXPECT_TRUE(ok) << "the design can still be saved";
}

// Cut copies and deletes; paste brings a back where it is put.
TEST(SurfaceTest, CutRemovesTheCopiedAndPasteBringsThemBack)
{
    TSurface s;
    Click(s.Control(QStringLiteral("a")));
    s.form.ActionCut->trigger();
    // a is gone from the surface.
    EXPECT_EQ(s.Control(QStringLiteral("a")), nullptr);
    // Only b is left in report start.
    EXPECT_EQ(s.form.Document().Section(0)->GetCount(), 1);
    // Pasted in report start at 10,50.
    s.form.PasteAt(s.Panel(0), 10, 50);
    EXPECT_NE(s.Control(QStringLiteral("a")), nullptr);
    // The copy lands at the given top.
    EXPECT_EQ(s.Control(QStringLiteral("a"))->Element->Top, 50);
}

// ---- painting

report::TPredloha EveryKindAt1By1()
{
    // One body section and one element of each kind 1 to 13 and 15, all at 0,0 with a size of 1 by
    // 1.
    report::TPredloha lines = {QStringLiteral("I,0,\"Druhy\""), QStringLiteral("I,1,10,52,4"),
                               QStringLiteral("I,3,2,1,100,0")};
    // Kind 14 is not among them.
    for (const int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15})
        lines << QStringLiteral("T,%1,0,0,0,1,1,Arial,10,0,0,0,0,238,\"x\",0,0,0,\"@1>0\",1,\"k%1\"").arg(kind);
    return lines;
}

// Each kind is drawn directly and through its section, at a size of 1 by 1 and the smallest zoom.
TEST(SurfaceTest, EveryKindPaintsAt1By1)
{
    TSurface s(EveryKindAt1By1());
    int painted = 0;
    for (TSesPrvek* c : s.form.Papir->Prvky) {
        c->Element->Width = 1;
        c->Element->Height = 1;
        // Zoom 0.32 makes one unit less than a pixel.
        c->SetZoom(0.32f);
        QImage image(4, 4, QImage::Format_ARGB32);
        QPainter p(&image);
        // The element is drawn into a small image on its own.
        EXPECT_NO_THROW(c->DrawElement(p, QRect(0, 0, 1, 1)));
        // The section paints the face on the surface as well.
        c->Section()->repaint(c->geometry()); // the section draws the face
        ++painted;
    }
    // All fourteen kinds were drawn.
    EXPECT_EQ(painted, 14);
    // The whole window still grabs to an image after these draws.
    const QImage whole = s.form.grab().toImage();
    EXPECT_FALSE(whole.isNull());
}

// Sizes, pens and angles at their extremes must not throw while drawing, for six kinds at zoom 3.
TEST(SurfaceTest, ExtremeElementsPaintWithoutLeavingThePaint)
{
    TSurface s;
    TSesPrvek* a = s.Control(QStringLiteral("a"));
    const struct {
        int width, height, penWidth, angle;
    } rows[] = {{100000, 100000, 100000, 0}, {-5, -5, -1, 0}, {100000, 1, 1, 45}, {1, 100000, 0, 270}};
    for (const int kind : {1, 7, 8, 9, 10, 12}) {
        for (const auto& row : rows) {
            // The same control takes each kind in turn.
            a->Element->Kind = kind;
            a->Element->Width = row.width;
            a->Element->Height = row.height;
            a->Element->PenWidth = row.penWidth;
            a->Element->Angle = row.angle;
            // Zoom 3 multiplies the large sizes further.
            a->SetZoom(3.0f);
            QImage image(64, 64, QImage::Format_ARGB32);
            QPainter p(&image);
            // The message names the kind that failed.
            EXPECT_NO_THROW(a->DrawElement(p, QRect(0, 0, 64, 64))) << kind;
            // The section repaints the area of 64 by 64 at the control.
            a->Section()->repaint(QRect(a->pos(), QSize(64, 64)));
        }
    }
}

TEST(SurfaceTest, RasterDotsShowInTheCaptionColour)
{
    // The body at zoom 1 with its raster of 8.
    TSurface s;
    const QImage image = s.Panel(2)->grab().toImage();
    // the body's raster: red dots every 8 pixels
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::red));
    // The next one, eight pixels on.
    EXPECT_EQ(image.pixelColor(16, 8), QColor(Qt::red));
    // Halfway between two dots the paper shows.
    EXPECT_EQ(image.pixelColor(12, 8), QColor(Qt::white));
}

TEST(SurfaceTest, AFineRasterAtSmallZoomPaintsThinnedOut)
{
    // A step of 0.1 mm at zoom 0.32 is under a pixel, so the dots must be thinned out.
    TSurface s;
    TOddil* body = s.Panel(2);
    // Raster steps of 1 / 2.54 on both axes.
    body->SetDisplayOptions(1 / 2.54, 1 / 2.54, true, true);
    body->SetZoom(0.32f);
    const QImage image = body->grab().toImage();
    // The first row with a red pixel, searched above the bottom 16 rows, where the caption bar
    // lies.
    const int y = [&] {
        for (int row = 0; row < image.height() - 16; ++row)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, row) == QColor(Qt::red))
                    return row;
        return -1;
    }();
    // A row with dots was found.
    ASSERT_GE(y, 0);
    // Starting at -10 lets the first dot pass whatever its position.
    int last = -10;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(Qt::red)) {
            // Each dot on the row is at least two pixels from the one before.
            EXPECT_GE(x - last, 2) << x;
            last = x;
        }
}

} // namespace

// ---- the kept faces of the element controls

// The face a control shows, against the face a new control on the same
// element paints from nothing.
QImage Face(TSesPrvek* c)
{
    // Both faces go to RGB32 so images compare pixel for pixel, alpha left out.
    return c->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage FreshFace(TSesPrvek* c)
{
    // A new control on the same section, holding no kept face.
    TSesPrvek fresh(c->Section());
    // It shares the element, so both draw the same properties.
    fresh.Element = c->Element;
    // Selection marks are part of the face, so they are copied.
    fresh.Focused = c->Focused;
    fresh.InMulti = c->InMulti;
    // The same zoom gives the same size.
    fresh.SetZoom(c->Zoom());
    return Face(&fresh);
}

// The fields of a template line, split at the commas outside quotes.
QStringList LineFields(const QString& line)
{
    // Starts with one empty field, so an empty line gives one field.
    QStringList fields(QString{});
    bool quoted = false;
    for (const QChar c : line) {
        // A quote toggles quoting and stays in the field.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        // A comma outside quotes starts the next field; for example T,1,"a,b" gives T, 1 and
        // "a,b".
        if (c == QLatin1Char(',') && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

// A kept face is checked against what it was drawn from, field by field:
// every property a template stores, except the place and the identifier,
// must be among those fields, or a changed element would keep its old face.
TEST(SurfaceTest, EveryStoredPropertyButThePlaceIsPartOfAKeptFace)
{
    // Every kind at 1 by 1, plus two graphic elements with their own fields set.
    report::TPredloha lines = EveryKindAt1By1();
    // graphic kinds with their own fields filled
    lines << QStringLiteral("T,7,0,0,0,30,20,,2,0,1,0,16777215,2,\"\",0,0,40,\"\",0,\"g7\"")
          << QStringLiteral("T,12,0,0,0,30,20,,1,0,0,0,0,0,\"12345670\",3,0,2,\"\",0,\"g12\"");
    TSurface s(lines);
    int checked = 0;
    for (TSesPrvek* c : s.form.Papir->Prvky) {
        // Controls with no face source keep no face and are skipped.
        const std::optional<TSesPrvek::TFaceSource> before = c->FaceSource();
        if (!before)
            continue;
        // The element as a template line, whose fields are changed one at a time.
        const QString line = c->Element->SaveToLine(QStringLiteral("T"));
        const QStringList fields = LineFields(line);
        // Field 0 is the line's letter and the last field the identifier; neither is tried.
        for (int i = 1; i + 1 < fields.size(); ++i) {
            // Fields 3 and 4 are the left and top.
            if (i == 3 || i == 4)
                continue; // the place
            const QString field = fields.at(i);
            QStringList candidates;
            // A quoted field gets a Q after its opening quote.
            if (field.startsWith(QLatin1Char('"')))
                candidates << QLatin1Char('"') + QStringLiteral("Q") + field.mid(1);
            else if (bool number = false; field.toInt(&number), number)
                candidates << QString::number(field.toInt() + 1) << QString::number(field.toInt() - 1)
                           << QStringLiteral("1") << QStringLiteral("2");
            else
                candidates << QStringLiteral("Liberation Mono") << QStringLiteral("1") << QStringLiteral("0");
            // Candidates are tried in turn until one changes the element.
            for (const QString& candidate : candidates) {
                QStringList changedFields = fields;
                changedFields[i] = candidate;
                report::TSiReportElement changed = *c->Element;
                // A candidate the element cannot read throws and is skipped.
                try {
                    changed.LoadFromLine(changedFields.join(QLatin1Char(',')));
                } catch (...) {
                    continue;
                }
                // A candidate that saves back to the same line did not change the element.
                if (changed.SaveToLine(QStringLiteral("T")) == line)
                    continue; // the change did not take
                // The element is swapped for the changed one just while its face source is read,
                // then put back.
                const report::TSiReportElement saved = *c->Element;
                *c->Element = changed;
                const std::optional<TSesPrvek::TFaceSource> after = c->FaceSource();
                *c->Element = saved;
                // The changed field must change the face source, or leave none.
                EXPECT_TRUE(!after || !(*after == *before)) << "field " << i << " of " << line.toStdString();
                ++checked;
                // One change that took is enough for this field.
                break;
            }
        }
    }
    // Over all elements more than 100 fields must have been checked.
    EXPECT_GT(checked, 100);
}

TEST(SurfaceTest, AKeptFaceFollowsEveryChangeOfItsElementAndItsSelection)
{
    // Each row changes one thing the face shows, on a fresh surface.
    const struct {
        const char* name;
        std::function<void(TSesPrvek*)> change;
    } rows[] = {
        {"text", [](TSesPrvek* c) { c->Element->Text = QStringLiteral("Žluťoučký kůň"); }},
        {"font size", [](TSesPrvek* c) { c->Element->Font.Font.setPointSize(16); }},
        {"alignment", [](TSesPrvek* c) { c->Element->Alignment = 2; }},
        {"focused", [](TSesPrvek* c) { c->Focused = true; }},
        {"in a multi-selection", [](TSesPrvek* c) { c->InMulti = true; }},
        {"condition", [](TSesPrvek* c) { c->Element->Condition = QStringLiteral("@1>0"); }},
        {"print handler", [](TSesPrvek* c) { c->Element->PrintHandler = 1; }},
        {"zoom", [](TSesPrvek* c) { c->SetZoom(1.5f); }},
        {"size", [](TSesPrvek* c) { c->ResizeBy(-40, 0); }},
    };
    for (const auto& row : rows) {
        TSurface s;
        TSesPrvek* a = s.Control(QStringLiteral("a"));
        // The face as shown, before the change.
        const QImage before = Face(a);
        // Before the change, the shown face is what a new control paints.
        ASSERT_EQ(before, FreshFace(a)) << row.name;
        // Grabbing the face left it kept.
        EXPECT_TRUE(a->HasCachedImage()) << row.name;
        row.change(a);
        // After a change the face is brought up to date.
        a->UpdateFace();
        const QImage after = Face(a);
        // The change shows.
        EXPECT_NE(after, before) << row.name;
        // The new face is what a new control paints from nothing.
        EXPECT_EQ(after, FreshFace(a)) << row.name;
    }
}

TEST(SurfaceTest, APaintBoxIsDrawnAnewEveryTime)
{
    TSurface s;
    // d is turned into a paint box, a kind whose face is not kept.
    TSesPrvek* d = s.Control(QStringLiteral("d"));
    d->Element->Kind = report::ekPaintBox;
    (void)Face(d);
    // Painting it did not keep a face.
    EXPECT_FALSE(d->HasCachedImage());
}

// What the screen got of w: its place in the window's backing store.
QImage OnScreen(QWidget* w)
{
    // The window that holds w on screen.
    QWindow* window = w->window()->windowHandle();
    // w's place within its top-level window.
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    // Takes from the screen the rectangle of w, which holds what was really painted, unlike grab,
    // which paints anew.
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

// Elements lying over each other in the body, two of them dragged across
// the others with the mouse: what the screen shows then, selection marks
// and hatches included, is what a surface built anew from the moved design
// shows with the same selection.
TEST(SurfaceTest, DraggingOverOtherElementsLeavesNothingStale)
{
    // d is dropped, and twelve overlapping text elements are added to report start.
    report::TPredloha lines = SurfaceLines();
    lines.removeLast();
    // Each is 17 further right than the one before, with tops spread over 5..64; every third has a
    // condition.
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("T,1,0,%1,%2,120,20,Arial,10,0,0,0,0,238,\"Text %3\",0,0,0,\"%4\",0,\"e%3\"")
                     .arg(20 + i * 17)
                     .arg(5 + (i * 13) % 60)
                     .arg(i)
                     .arg(i % 3 == 0 ? QStringLiteral("@1>0") : QString());
    TSurface s(lines);
    // The scrolled area's viewport holds the whole surface.
    QWidget* viewport = s.form.ScrollBox1->viewport();
    (void)viewport->grab(); // every face kept
    // e0 at 20,5 is dragged, and e5 at 105,10 goes with it.
    TSesPrvek* first = s.Control(QStringLiteral("e0"));
    TSesPrvek* second = s.Control(QStringLiteral("e5"));
    Click(first);
    Click(second, Qt::ControlModifier);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    // Six moves of 9 by 5, with events processed after each, so the surface repaints during the
    // drag.
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(first, QPoint(10 + step * 9, 10 + step * 5));
        QApplication::processEvents();
    }
    // The release is at the last move's point, 10 + 54 and 10 + 30.
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(64, 40));
    // The drag moved e0 from its left of 20.
    ASSERT_NE(first->Element->Left, 20);
    QApplication::processEvents();
    // What the screen shows after the drag.
    const QImage shown = OnScreen(viewport).convertToFormat(QImage::Format_RGB32);

    // The surface is built anew from the moved design.
    s.form.BuildSurface();
    // The same selection is set again on the new controls.
    Click(s.Control(QStringLiteral("e0")));
    Click(s.Control(QStringLiteral("e5")), Qt::ControlModifier);
    QApplication::processEvents();
    // A fresh paint of the rebuilt surface.
    const QImage built = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), built.size());
    // The screen after the drag matches the rebuilt surface pixel for pixel.
    EXPECT_EQ(shown, built);
}

// Large faces at the largest zoom: what is kept stays within the budget of
// 64 MB, the most recently painted faces are the ones kept, a face too
// large to keep is painted directly, and every face still shows right.
TEST(SurfaceTest, KeptFacesStayWithinTheirBudget)
{
    // d is dropped, and sixteen large elements and one larger one go into report start.
    report::TPredloha lines = SurfaceLines();
    lines.removeLast();
    // 400 units at zoom 3 are 1200 pixels a side; at four bytes a pixel about 5.5 MB each.
    for (int i = 0; i < 16; ++i) // 1200 x 1200 pixels at zoom 3: 5.5 MB each
        lines << QStringLiteral("T,1,0,%1,0,400,400,Arial,10,0,0,0,0,238,\"Velký %1\",0,0,0,\"\",0,\"v%1\"").arg(i);
    // 800 by 1000 units, 2400 by 3000 pixels at zoom 3.
    lines << QStringLiteral("T,1,0,0,0,800,1000,Arial,10,0,0,0,0,238,\"Obří\",0,0,0,\"\",0,\"huge\"");
    TSurface s(lines);
    QList<TSesPrvek*> large;
    for (int i = 0; i < 16; ++i) {
        TSesPrvek* c = s.Control(QStringLiteral("v%1").arg(i));
        c->SetZoom(3.0f);
        // Each face is right when painted, kept or not.
        EXPECT_EQ(Face(c), FreshFace(c)) << i;
        large << c;
    }
    int kept = 0;
    // Counts the faces kept after all sixteen were painted.
    for (TSesPrvek* c : large)
        kept += c->HasCachedImage();
    EXPECT_GE(kept, 1);
    // 64 MB hold at most 11 faces of 5.5 MB.
    EXPECT_LE(kept, 11);
    // The last painted is among those kept.
    EXPECT_TRUE(large.last()->HasCachedImage());
    // The first painted was let go.
    EXPECT_FALSE(large.first()->HasCachedImage());
    // painted again after it was let go: shown right and kept again
    EXPECT_EQ(Face(large.first()), FreshFace(large.first()));
    // It is kept again once painted.
    EXPECT_TRUE(large.first()->HasCachedImage());

    // About 27 MB, too large to keep though under the whole budget.
    TSesPrvek* huge = s.Control(QStringLiteral("huge")); // 2400 x 3000 pixels: 27 MB
    huge->SetZoom(3.0f);
    // It is painted directly and still shows right.
    EXPECT_EQ(Face(huge), FreshFace(huge));
    // No face is kept for it.
    EXPECT_FALSE(huge->HasCachedImage());
}
