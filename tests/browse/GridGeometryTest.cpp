// Geometry, keys and mouse of the grid control.
#include "browse/RAGrids.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace browse;

namespace {

// Exposes the colours of the default drawing.
class TProbeGrid : public TRAStringGrid
{
public:
    using TRAStringGrid::CellBackground;
    using TRAStringGrid::CellState;
};

// A column layout, its frozen-column count and left column, and the x at which the given column's
// cell starts. Each column is followed by a one-pixel line unless its width is zero.
struct TGeometryCase {
    const char* why;
    std::vector<int> widths;
    int fixedCols;
    int leftCol;
    int column;
    int expectedX; // -1: not shown
};

} // namespace

TEST(GridGeometry, ColumnPositionsTable)
{
    // For {64, 0, 64}, column 2 starts at 64 + 1 = 65, the zero-width column adding neither width
    // nor line. With one frozen column of 50 and the left column 3, column 3 starts at 51 and
    // columns 1 and 2 are not shown.
    const std::vector<TGeometryCase> cases{
        {"zero-width column takes no space and no line", {64, 0, 64}, 0, 0, 2, 65},
        {"second column after one line", {64, 0, 64}, 0, 0, 1, 65},
        {"frozen column stays, scrolled part follows it", {50, 100, 100, 100, 100, 100}, 1, 3, 3, 51},
        {"scrolled-out column is not shown", {50, 100, 100, 100, 100, 100}, 1, 3, 1, -1},
        {"frozen column at the left edge", {50, 30, 30, 30, 30}, 1, 3, 0, 0},
        {"two frozen columns, one of width 0", {40, 0, 20, 20}, 2, 2, 2, 41},
    };
    for (const TGeometryCase& c : cases) {
        TProbeGrid grid;
        grid.resize(400, 300);
        grid.show();
        grid.SetColCount(int(c.widths.size()));
        grid.SetRowCount(5);
        grid.SetFixedRows(0);
        grid.SetFixedCols(c.fixedCols);
        for (size_t i = 0; i < c.widths.size(); ++i)
            grid.SetColWidth(int(i), c.widths[i]);
        // The left column is never placed inside the frozen columns.
        grid.SetLeftCol(std::max(c.leftCol, c.fixedCols));
        const QRect r = grid.CellRect(c.column, 0);
        if (c.expectedX < 0)
            EXPECT_TRUE(r.isEmpty()) << c.why;
        else
            EXPECT_EQ(r.x(), c.expectedX) << c.why;
    }
}

TEST(GridGeometry, ClickAfterZeroWidthColumnHitsTheNextColumn)
{
    TRAStringGrid grid;
    grid.resize(400, 300);
    grid.show();
    grid.SetColCount(3);
    grid.SetFixedCols(0);
    grid.SetColWidth(0, 64);
    grid.SetColWidth(1, 0);
    grid.SetColWidth(2, 64);
    int column = -1, row = -1;
    // x 65 lies past column 0's line at 64, and column 1 is zero wide, so the hit goes to column
    // 2; x 63 is still inside column 0.
    grid.MouseToCell(65, 30, column, row);
    EXPECT_EQ(column, 2);
    grid.MouseToCell(63, 30, column, row);
    EXPECT_EQ(column, 0);
    // ColumnLineAfter counts lines up to a column: none is added for the zero-width column 1, one
    // for column 0.
    EXPECT_EQ(grid.ColumnLineAfter(1), 0);
    EXPECT_EQ(grid.ColumnLineAfter(0), 1);
}

TEST(GridGeometry, RowOfHeightZeroKeepsItsLine)
{
    TRAStringGrid grid;
    grid.resize(400, 300);
    grid.show();
    grid.SetRowCount(4);
    grid.SetFixedRows(0);
    grid.SetRowHeight(1, 0);
    // Row 1 starts at 25. Although its height is zero it keeps its line, so row 2 starts one pixel
    // later at 26.
    EXPECT_EQ(grid.CellRect(1, 1).y(), 25);
    EXPECT_EQ(grid.CellRect(1, 2).y(), 26) << "the next row starts one pixel below the empty row's line";
}

TEST(GridGeometry, RowOutOfRangeIsIgnored)
{
    TRAStringGrid grid;
    grid.resize(300, 200);
    grid.SetRowCount(5);
    grid.SetRow(3);
    // Rows 5 and -1 lie outside the five rows and are ignored without an exception, the current
    // row staying 3. A bad column index for a width does throw.
    EXPECT_NO_THROW(grid.SetRow(5));
    EXPECT_NO_THROW(grid.SetRow(-1));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_THROW(grid.SetColWidth(9, 10), EInvalidGridOperation);
}

TEST(GridGeometry, RowSelectKeepsScrolledColumn)
{
    TRAStringGrid grid;
    grid.resize(200, 200);
    grid.show();
    grid.SetColCount(12);
    grid.SetRowCount(10);
    grid.SetOptions(grid.Options() | goRowSelect);
    grid.SetLeftCol(5);
    grid.FocusCell(5, 1);
    // With row selection, moving down keeps both the horizontal scroll and the current column at
    // 5.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.LeftCol(), 5);
    EXPECT_EQ(grid.Col(), 5);
}

TEST(GridGeometry, SelectedRowColours)
{
    TProbeGrid grid;
    grid.SetOptions(grid.Options() | goRowSelect);
    grid.FocusCell(1, 2);
    QColor text;
    // A selected cell under the default font colour is sky blue with black text.
    EXPECT_EQ(grid.CellBackground(1, 2, gdSelected, &text).rgb(), clSkyBlue);
    EXPECT_EQ(text, QColor(Qt::black));
    // Once the font colour equals that sky blue, the palette's highlight is used instead. An
    // unselected cell takes the grid's Color.
    grid.SetFontColor(QColor(clSkyBlue));
    EXPECT_EQ(grid.CellBackground(1, 2, gdSelected, &text), grid.palette().color(QPalette::Highlight));
    EXPECT_EQ(grid.CellBackground(1, 3, 0, &text), grid.Color());
}

TEST(GridGeometry, PaintsLinesInTheirColours)
{
    TRAStringGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.show();
    const QImage image = grid.viewport()->grab().toImage();
    // The line after the fixed column 0 (x = 64) in a data row, and after data column 1 (x = 129).
    EXPECT_EQ(image.pixelColor(64, 40).rgb() & 0xFFFFFF, clGrayLine & 0xFFFFFF);
    EXPECT_EQ(image.pixelColor(129, 40).rgb() & 0xFFFFFF, clSilverLine & 0xFFFFFF);
}

TEST(GridGeometry, HalfAMillionRowsScrollCellByCell)
{
    TRAStringGrid grid;
    grid.resize(400, 300);
    grid.show();
    grid.SetRowCount(500001);
    // A single 40-pixel row far down must not disturb paging or the end of the scroll range.
    grid.SetRowHeight(250000, 40); // one row of another height far away
    grid.FocusCell(1, 1);
    const int page = grid.VisibleRowCount();
    ASSERT_GT(page, 3);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    // Page down moves by exactly one visible page from row 1.
    EXPECT_EQ(grid.Row(), 1 + page);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Row 0 is fixed, so 500001 rows end at row 500000, and at the last top row that row is still
    // on screen.
    EXPECT_EQ(grid.Row(), 500000);
    EXPECT_EQ(grid.TopRow(), grid.MaxTopRow());
    EXPECT_GE(grid.TopRow() + grid.VisibleRowCount() - 1, 500000);
    grid.SetTopRow(250000);
    // Row 250000 is 40 high plus its one-pixel line, so the next row starts 41 below it.
    EXPECT_EQ(grid.CellRect(1, 250001).y(), grid.CellRect(1, 250000).y() + 41);
    // The scroll bar counts top rows rather than pixels, so each scroll step moves one cell.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), grid.MaxTopRow());
}

TEST(GridGeometry, ColumnsMoveAndSizeByMouse)
{
    TRAStringGrid grid;
    grid.resize(500, 200);
    grid.SetColCount(4);
    grid.SetOptions(grid.Options() | goColSizing | goColMoving);
    grid.SetColWidth(1, 40);
    grid.SetCells(1, 0, QStringLiteral("A"));
    grid.SetCells(3, 0, QStringLiteral("C"));
    int moved = 0, sized = -1;
    grid.OnColumnMoved = [&](int from, int to) { moved = from * 10 + to; };
    grid.OnColumnSized = [&](int index) { sized = index; };
    grid.show();
    // Sizing: the right border of column 1 lies at x = 65 + 40.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(105, 5));
    QTest::mouseMove(grid.viewport(), QPoint(125, 5));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(125, 5));
    // Column 0 is 64 wide plus its line, so column 1's border is at 65 + 40 = 105. Dragging it to
    // 125 makes the width 60 and reports column 1.
    EXPECT_EQ(grid.ColWidth(1), 60);
    EXPECT_EQ(sized, 1);
    // Moving column 1 onto column 3.
    const int x3 = grid.CellRect(3, 0).center().x();
    // Press inside column 1 (x 65 to 124 after the resize) and release over column 3. The
    // callback's from * 10 + to gives 13, and column 3's old contents shift left into column 2.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(80, 5));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(x3, 5));
    EXPECT_EQ(moved, 13);
    EXPECT_EQ(grid.Cells(3, 0), QStringLiteral("A"));
    EXPECT_EQ(grid.Cells(2, 0), QStringLiteral("C"));
    EXPECT_EQ(grid.ColWidth(3), 60) << "the width moves with the column";
}
