/*
 * Implements a cell grid widget that scrolls whole rows and columns, and a subclass that stores
 * the cells' texts. Column widths sit in a vector where -1 means the default width, row heights
 * sit in a sparse map, and the current cell, the selection anchor and the top-left scrolled cell
 * are plain indices. Size helpers (ColWidth, RowHeight, the line widths, FixedWidth/FixedHeight)
 * feed the layout queries (CellRect, ColumnAt/RowAt, MaxTopRow/MaxLeftCol), and those feed
 * painting, scrolling and input. The scroll bars hold row and column indices, not pixels:
 * UpdateScrollBars writes them and scrollContentsBy reads them back into SetTopLeft. Keys and
 * mouse presses end in FocusCell, which asks SelectCell for consent, moves the current cell and
 * anchor, and then calls ScrollToCurrent.
 */
#include "browse/RAGrids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace browse {

namespace {
// Pixel tolerance on either side of a column's right edge for starting a resize; an edge at x 64
// is grabbed anywhere from x 61 to 67.
constexpr int kSizingMargin = 3;
}

TRACustomGrid::TRACustomGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    viewport()->setMouseTracking(true);
    // Every column starts at -1, so a later SetDefaultColWidth changes all columns that were never
    // given their own width.
    m_colWidths.assign(size_t(m_colCount), -1);
    // With the defaults this is 5 × 64 by 5 × 24, that is 320 by 120 pixels.
    resize(m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBars();
}

void TRACustomGrid::SetColCount(int count)
{
    // At least one column remains. New columns get -1, the default width, and fixed columns stay
    // below the count, so the clamps that follow have lo ≤ hi.
    count = std::max(count, 1);
    m_colCount = count;
    m_colWidths.resize(size_t(count), -1);
    m_fixedCols = std::min(m_fixedCols, count - 1 < 0 ? 0 : count - 1);
    m_col = std::clamp(m_col, m_fixedCols, count - 1);
    m_anchorCol = std::clamp(m_anchorCol, m_fixedCols, count - 1);
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_fixedCols, count - 1));
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetRowCount(int count)
{
    count = std::max(count, 1);
    m_rowCount = count;
    // Drops stored heights of rows that no longer exist, so the sparse map never holds keys at or
    // past the count.
    m_rowHeights.erase(m_rowHeights.lower_bound(count), m_rowHeights.end());
    m_fixedRows = std::min(m_fixedRows, std::max(count - 1, 0));
    m_row = std::clamp(m_row, m_fixedRows, count - 1);
    m_anchorRow = std::clamp(m_anchorRow, m_fixedRows, count - 1);
    // MaxTopRow already reads the new count, so the top row cannot point past the rows that
    // remain.
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetFixedCols(int count)
{
    // The count must leave at least one scrollable column. The scroll position jumps back to the
    // first scrollable column, and the focus and anchor are pushed out of the frozen area.
    if (count < 0 || count >= m_colCount)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    m_fixedCols = count;
    m_col = std::max(m_col, count);
    m_anchorCol = std::max(m_anchorCol, count);
    m_leftCol = count;
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetFixedRows(int count)
{
    if (count < 0 || count >= m_rowCount)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    m_fixedRows = count;
    m_row = std::max(m_row, count);
    m_anchorRow = std::max(m_anchorRow, count);
    m_topRow = count;
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(height, 0);
    // Taller or shorter rows change how far the grid may scroll, so the top row is clamped again.
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetGridLineWidth(int width)
{
    m_gridLineWidth = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetOptions(TGridOptions options)
{
    m_options = options;
    // In row-select mode the current column follows the first shown data column, because the whole
    // row is the selection.
    if (m_options & goRowSelect)
        m_col = std::max(m_leftCol, m_fixedCols);
    UpdateScrollBars();
    viewport()->update();
}

void TRACustomGrid::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const bool h = style == TScrollStyle::Both || style == TScrollStyle::Horizontal;
    const bool v = style == TScrollStyle::Both || style == TScrollStyle::Vertical;
    // Only the bar policy changes here; the grid still keeps the bar ranges up to date in
    // UpdateScrollBars.
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollBars();
}

void TRACustomGrid::SetColor(const QColor& color)
{
    m_color = color;
    viewport()->update();
}

int TRACustomGrid::ColWidth(int column) const
{
    // Out-of-range columns count as width 0, so layout loops treat them as taking no space. A
    // stored -1 maps to the current default.
    if (column < 0 || column >= m_colCount)
        return 0;
    const int w = m_colWidths[size_t(column)];
    return w < 0 ? m_defaultColWidth : w;
}

void TRACustomGrid::SetColWidth(int column, int width)
{
    if (column < 0 || column >= m_colCount)
        throw EInvalidGridOperation("Grid index out of range");
    // A negative width is stored as 0, which hides the column together with its grid line.
    m_colWidths[size_t(column)] = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

int TRACustomGrid::RowHeight(int row) const
{
    // No range check: any row without an entry, including one out of range, reports the default
    // height.
    const auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? m_defaultRowHeight : it->second;
}

void TRACustomGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    // Storing the default height removes the entry, which keeps the map sparse. A later change of
    // the default then applies to this row as well.
    if (height == m_defaultRowHeight)
        m_rowHeights.erase(row);
    else
        m_rowHeights[row] = std::max(height, 0);
    UpdateScrollBars();
    viewport()->update();
}

int TRACustomGrid::ColumnLineAfter(int column) const
{
    // Either vertical-line option reserves the line width after every column, fixed or data.
    // paintEvent decides separately whether the line is actually drawn.
    const bool lines = m_options & (goFixedVertLine | goVertLine);
    if (!lines)
        return 0;
    return ColWidth(column) != 0 ? m_gridLineWidth : 0;
}

int TRACustomGrid::RowLineAfter(int /*row*/) const
{
    // The row is ignored: every row, including one of height 0, is followed by a line when a
    // horizontal-line option is set.
    return (m_options & (goFixedHorzLine | goHorzLine)) ? m_gridLineWidth : 0;
}

int TRACustomGrid::FixedWidth() const
{
    // With one fixed column of default width and a 1-pixel line this is 64 + 1 = 65.
    int x = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        x += ColWidth(c) + ColumnLineAfter(c);
    return x;
}

int TRACustomGrid::FixedHeight() const
{
    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        y += RowHeight(r) + RowLineAfter(r);
    return y;
}

int TRACustomGrid::MaxTopRow() const
{
    // Walks up from the last row, adding heights until they overflow the space below the frozen
    // rows. The row after the one that overflowed is the highest top row that still shows the last
    // row whole. Example: height 120, FixedHeight 25, so room is 95; rows are 25 each with their
    // lines; with 100 rows, used reaches 25, 50, 75 and then 100 at row 96, so the result is 97.
    // When everything fits, the loop ends below the frozen rows and the clamp returns m_fixedRows.
    const int room = viewport()->height() - FixedHeight();
    int used = 0;
    int row = m_rowCount - 1;
    while (row >= m_fixedRows) {
        used += RowHeight(row) + RowLineAfter(row);
        if (used > room)
            break;
        --row;
    }
    return std::clamp(row + 1, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
}

int TRACustomGrid::MaxLeftCol() const
{
    // Same walk as MaxTopRow, but over column widths against the width of the viewport.
    const int room = viewport()->width() - FixedWidth();
    int used = 0;
    int column = m_colCount - 1;
    while (column >= m_fixedCols) {
        used += ColWidth(column) + ColumnLineAfter(column);
        if (used > room)
            break;
        --column;
    }
    return std::clamp(column + 1, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
}

int TRACustomGrid::VisibleColCount() const
{
    // Counts only columns that fit whole; the line is added after the test, so a trailing line may
    // be cut off. Columns of width 0 still count.
    const int limit = viewport()->width();
    int x = FixedWidth();
    int count = 0;
    for (int c = m_leftCol; c < m_colCount; ++c) {
        x += ColWidth(c);
        if (x > limit)
            break;
        ++count;
        x += ColumnLineAfter(c);
    }
    return count;
}

int TRACustomGrid::VisibleRowCount() const
{
    const int limit = viewport()->height();
    int y = FixedHeight();
    int count = 0;
    for (int r = m_topRow; r < m_rowCount; ++r) {
        y += RowHeight(r);
        if (y > limit)
            break;
        ++count;
        y += RowLineAfter(r);
    }
    return count;
}

QRect TRACustomGrid::CellRect(int column, int row) const
{
    if (column < 0 || column >= m_colCount || row < 0 || row >= m_rowCount)
        return {};
    int x = 0;
    // Fixed columns are measured from x 0 and scrollable ones from FixedWidth starting at
    // m_leftCol. A scrollable column to the left of m_leftCol is scrolled out and yields an empty
    // rectangle.
    if (column < m_fixedCols) {
        for (int c = 0; c < column; ++c)
            x += ColWidth(c) + ColumnLineAfter(c);
    } else if (column >= m_leftCol) {
        x = FixedWidth();
        // The loop stops once x passes the viewport width, and the check below then returns an
        // empty rectangle instead of an offscreen one.
        for (int c = m_leftCol; c < column && x <= viewport()->width(); ++c)
            x += ColWidth(c) + ColumnLineAfter(c);
    } else {
        return {};
    }
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += RowHeight(r) + RowLineAfter(r);
    } else if (row >= m_topRow) {
        y = FixedHeight();
        for (int r = m_topRow; r < row && y <= viewport()->height(); ++r)
            y += RowHeight(r) + RowLineAfter(r);
    } else {
        return {};
    }
    if (x > viewport()->width() || y > viewport()->height())
        return {};
    // The rectangle excludes the grid line after the cell.
    return QRect(x, y, ColWidth(column), RowHeight(row));
}

int TRACustomGrid::ColumnAt(int x) const
{
    if (x < 0)
        return -1;
    int pos = 0;
    // A point on the grid line after a column counts as that column. The fixed columns come first,
    // then the scrolled ones from m_leftCol, and the search stops once it has passed the viewport
    // edge.
    for (int c = 0; c < m_fixedCols; ++c) {
        pos += ColWidth(c) + ColumnLineAfter(c);
        if (x < pos)
            return c;
    }
    for (int c = m_leftCol; c < m_colCount; ++c) {
        pos += ColWidth(c) + ColumnLineAfter(c);
        if (x < pos)
            return c;
        if (pos > viewport()->width())
            break;
    }
    return -1;
}

int TRACustomGrid::RowAt(int y) const
{
    if (y < 0)
        return -1;
    int pos = 0;
    // Same search as ColumnAt, vertically: frozen rows first, then rows from m_topRow.
    for (int r = 0; r < m_fixedRows; ++r) {
        pos += RowHeight(r) + RowLineAfter(r);
        if (y < pos)
            return r;
    }
    for (int r = m_topRow; r < m_rowCount; ++r) {
        pos += RowHeight(r) + RowLineAfter(r);
        if (y < pos)
            return r;
        if (pos > viewport()->height())
            break;
    }
    return -1;
}

void TRACustomGrid::MouseToCell(int x, int y, int& column, int& row) const
{
    column = ColumnAt(x);
    row = RowAt(y);
    // A point outside either axis reports both as -1, so callers test just one of them.
    if (column < 0 || row < 0)
        column = row = -1;
}

void TRACustomGrid::InvalidateRow(int row)
{
    // Finds the row's y from its first shown column (0 when there are fixed columns, else
    // m_leftCol). It then repaints the full viewport width, including the line below the row.
    const QRect r = CellRect(m_fixedCols > 0 ? 0 : m_leftCol, row);
    // An empty rectangle for any row other than 0 falls back to repainting the whole viewport.
    if (r.isEmpty() && row != 0)
        return viewport()->update();
    viewport()->update(QRect(0, r.top(), viewport()->width(), r.height() + m_gridLineWidth));
}

void TRACustomGrid::InvalidateCell(int column, int row)
{
    const QRect r = CellRect(column, row);
    // The rectangle grows by the line width on the right and bottom, so the cell's lines are
    // repainted as well. A cell that is not shown repaints nothing.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, m_gridLineWidth, m_gridLineWidth));
}

void TRACustomGrid::SetTopLeft(int column, int row)
{
    // Clamps to the range that keeps the last row and column reachable. An unchanged position
    // returns early, so TopLeftChanged fires only on a real move.
    column = std::clamp(column, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    if (column == m_leftCol && row == m_topRow)
        return;
    m_leftCol = column;
    m_topRow = row;
    UpdateScrollBars();
    viewport()->update();
    TopLeftChanged();
}

void TRACustomGrid::SetTopRow(int row)
{
    SetTopLeft(m_leftCol, row);
}

void TRACustomGrid::SetLeftCol(int column)
{
    // An out-of-range column is still clamped by SetTopLeft.
    if (column != m_leftCol)
        SetTopLeft(column, m_topRow);
}

void TRACustomGrid::SetCol(int column)
{
    // No range check here: FocusCell throws for a column outside the grid.
    if (column != m_col)
        FocusCell(column, m_row);
}

void TRACustomGrid::SetRow(int row)
{
    if (row < 0 || row > m_rowCount - 1)
        return;
    if (row != m_row)
        FocusCell(m_col, row);
}

void TRACustomGrid::FocusCell(int column, int row, bool moveAnchor)
{
    // Out-of-range indices throw, while fixed indices are raised into the scrollable area; for
    // example, column 0 with one fixed column becomes column 1.
    if (column < 0 || column >= m_colCount || row < 0 || row >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    column = std::max(column, m_fixedCols);
    row = std::max(row, m_fixedRows);
    // A veto from SelectCell leaves the current cell, the anchor and the scroll position
    // unchanged.
    if (!SelectCell(column, row))
        return;
    // The old row is kept so that row-select mode can repaint the row that loses the highlight.
    const int oldRow = m_row;
    m_col = column;
    m_row = row;
    // With range selection on, a false moveAnchor (Shift held) keeps the anchor and extends the
    // rectangle. Otherwise the anchor follows the focus.
    if (moveAnchor || !(m_options & goRangeSelect)) {
        m_anchorCol = column;
        m_anchorRow = row;
    }
    ScrollToCurrent();
    if (m_options & goRowSelect) {
        InvalidateRow(oldRow);
        InvalidateRow(row);
    } else {
        // A range selection may change shape anywhere, so the whole viewport is repainted.
        viewport()->update();
    }
}

void TRACustomGrid::ScrollToCurrent()
{
    int top = m_topRow;
    if (m_row >= m_fixedRows) {
        // The current row is always left unchanged by this walk: a row above the top becomes the
        // new top row.
        if (m_row < top) {
            top = m_row;
        } else {
            // Walk up from the current row to find the top row that shows it whole.
            const int room = viewport()->height() - FixedHeight();
            int used = RowHeight(m_row);
            int first = m_row;
            // Grows upward from the current row while whole rows still fit. Example: room 95, rows
            // 24 high plus 1-pixel lines, current row 50: used goes 24, 49, 74, and the next step
            // would be 99, so first is 48, and any top row below 48 is raised to it. The line
            // after the current row is not counted.
            while (first > m_fixedRows && used + RowLineAfter(first - 1) + RowHeight(first - 1) <= room) {
                used += RowLineAfter(first - 1) + RowHeight(first - 1);
                --first;
            }
            if (top < first)
                top = first;
        }
    }
    int left = m_leftCol;
    // Row-select mode never scrolls sideways to follow the current column.
    if (!(m_options & goRowSelect) && m_col >= m_fixedCols) {
        if (m_col < left) {
            left = m_col;
        } else {
            const int room = viewport()->width() - FixedWidth();
            int used = ColWidth(m_col);
            int first = m_col;
            while (first > m_fixedCols && used + ColumnLineAfter(first - 1) + ColWidth(first - 1) <= room) {
                used += ColumnLineAfter(first - 1) + ColWidth(first - 1);
                --first;
            }
            if (left < first)
                left = first;
        }
    }
    // SetTopLeft clamps the result and does nothing when the position is unchanged.
    SetTopLeft(left, top);
}

void TRACustomGrid::MoveColumn(int from, int to)
{
    if (from < 0 || from >= m_colCount || to < 0 || to >= m_colCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (from == to)
        return;
    // The stored value moves as it is, including -1, so a default-width column stays
    // default-width.
    const int width = m_colWidths[size_t(from)];
    m_colWidths.erase(m_colWidths.begin() + from);
    m_colWidths.insert(m_colWidths.begin() + to, width);
    // Lets subclasses renumber their per-cell data in the same way as the widths.
    MoveCellData(from, to);
    viewport()->update();
    ColumnMoved(from, to);
}

bool TRACustomGrid::SelectCell(int column, int row)
{
    // Cells are selectable unless the handler clears the flag.
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(column, row, can);
    return can;
}

void TRACustomGrid::ColumnMoved(int from, int to)
{
    if (OnColumnMoved)
        OnColumnMoved(from, to);
}

void TRACustomGrid::ColumnSized(int index)
{
    if (OnColumnSized)
        OnColumnSized(index);
}

void TRACustomGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged();
}

void TRACustomGrid::DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state)
{
    // The base class draws no content; only the OnDrawCell handler draws.
    Q_UNUSED(painter);
    if (OnDrawCell)
        OnDrawCell(column, row, rect, state);
}

TGridDrawState TRACustomGrid::CellState(int column, int row) const
{
    TGridDrawState state = 0;
    // A frozen cell reports only gdFixed, never selected or focused.
    if (column < m_fixedCols || row < m_fixedRows)
        return gdFixed;
    if (m_options & goRowSelect) {
        if (row == m_row)
            state |= gdSelected;
    } else {
        // The selection is the inclusive rectangle between anchor and current cell; anchor (2,3)
        // and current (4,1) select columns 2 to 4 and rows 1 to 3.
        const int c1 = std::min(m_col, m_anchorCol), c2 = std::max(m_col, m_anchorCol);
        const int r1 = std::min(m_row, m_anchorRow), r2 = std::max(m_row, m_anchorRow);
        if (column >= c1 && column <= c2 && row >= r1 && row <= r2)
            state |= gdSelected;
    }
    // The focus mark appears only while the widget holds keyboard focus.
    if (column == m_col && row == m_row && hasFocus())
        state |= gdFocused;
    return state;
}

QColor TRACustomGrid::CellBackground(int /*column*/, int /*row*/, TGridDrawState state, QColor* text) const
{
    if (text)
        *text = m_fontColor;
    if (state & gdFixed)
        return m_fixedColor;
    // Selected cells get sky blue. The focused cell inside the selection keeps the normal color
    // unless goDrawFocusSelected or goRowSelect is set.
    if ((state & gdSelected)
        && (!(state & gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect)))) {
        // When the text color is itself sky blue, the palette highlight colors are used instead,
        // so the text stays readable.
        if (m_fontColor.rgb() == clSkyBlue) {
            if (text)
                *text = palette().color(QPalette::HighlightedText);
            return palette().color(QPalette::Highlight);
        }
        return QColor(clSkyBlue);
    }
    return m_color;
}

void TRACustomGrid::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    try {
        const int width = viewport()->width();
        const int height = viewport()->height();
        painter.fillRect(viewport()->rect(), m_color);
        std::vector<int> columns, rows;
        // Collects the frozen indices first, then the scrolled ones until the position reaches the
        // edge; the last collected column or row may be only partly shown.
        for (int c = 0; c < m_fixedCols; ++c)
            columns.push_back(c);
        for (int c = m_leftCol, x = FixedWidth(); c < m_colCount && x < width; ++c) {
            columns.push_back(c);
            x += ColWidth(c) + ColumnLineAfter(c);
        }
        for (int r = 0; r < m_fixedRows; ++r)
            rows.push_back(r);
        for (int r = m_topRow, y = FixedHeight(); r < m_rowCount && y < height; ++r) {
            rows.push_back(r);
            y += RowHeight(r) + RowLineAfter(r);
        }
        const bool vFixed = m_options & goFixedVertLine, vData = m_options & goVertLine;
        const bool hFixed = m_options & goFixedHorzLine, hData = m_options & goHorzLine;
        // Data lines are silver, or gray when the background is silver, so they stay visible;
        // lines in the frozen area are gray.
        const QColor dataLine = m_color.rgb() == clSilverLine ? QColor(clGrayLine) : QColor(clSilverLine);
        int y = 0;
        for (int r : rows) {
            const int h = RowHeight(r);
            int x = 0;
            for (int c : columns) {
                const int w = ColWidth(c);
                const bool fixed = c < m_fixedCols || r < m_fixedRows;
                // Cells of zero width or height are not drawn, but their lines below still are.
                if (w > 0 && h > 0) {
                    const QRect rect(x, y, w, h);
                    const TGridDrawState state = CellState(c, r);
                    if (DefaultDrawing) {
                        QColor text;
                        painter.fillRect(rect, CellBackground(c, r, state, &text));
                        painter.setPen(text);
                    }
                    // save/restore keeps pen or font changes made in DrawCell from reaching the
                    // next cell. The catch keeps one failing cell from stopping the rest.
                    painter.save();
                    try {
                        DrawCell(painter, c, r, rect, state);
                    } catch (...) {
                    }
                    painter.restore();
                }
                const int lw = ColumnLineAfter(c);
                // The line space is reserved whenever either vertical option is set, but it is
                // drawn only when the option for this area is on. The vertical line also covers
                // the row line below, so the crossing is filled.
                if (lw > 0 && (fixed ? vFixed : vData))
                    painter.fillRect(QRect(x + w, y, lw, h + RowLineAfter(r)), fixed ? QColor(clGrayLine) : dataLine);
                const int lh = RowLineAfter(r);
                if (lh > 0 && (fixed ? hFixed : hData))
                    painter.fillRect(QRect(x, y + h, w + lw, lh), fixed ? QColor(clGrayLine) : dataLine);
                x += w + lw;
                if (x >= width)
                    break;
            }
            y += h + RowLineAfter(r);
            if (y >= height)
                break;
        }
    } catch (...) {
        // A failing paint ends silently.
    }
}

void TRACustomGrid::GridKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool rowSelect = m_options & goRowSelect;
    int column = m_col, row = m_row;
    // A page is the number of whole rows shown, at least 1.
    const int page = std::max(1, VisibleRowCount());
    const int firstCol = rowSelect ? std::max(m_leftCol, m_fixedCols) : m_fixedCols;
    switch (key) {
    case Qt::Key_Up:
        row = std::max(m_fixedRows, row - 1);
        break;
    case Qt::Key_Down:
        row = std::min(m_rowCount - 1, row + 1);
        break;
    case Qt::Key_Left:
        // In row-select mode, Left and Right scroll by one column instead of moving the focus.
        // With Ctrl they scroll by a page of columns and keep the focus column in view.
        if (rowSelect) {
            SetLeftCol(std::max(m_fixedCols, m_leftCol - 1));
            column = m_leftCol;
        } else if (ctrl) {
            SetLeftCol(std::max(m_fixedCols, m_leftCol - std::max(1, VisibleColCount())));
            column = std::max(m_fixedCols, std::min(column, m_leftCol));
        } else {
            column = std::max(m_fixedCols, column - 1);
            // Skips hidden (zero-width) columns. If only hidden ones lie that way, the column does
            // not move.
            while (column > m_fixedCols && ColWidth(column) == 0)
                --column;
            if (ColWidth(column) == 0)
                column = m_col;
        }
        break;
    case Qt::Key_Right:
        if (rowSelect) {
            SetLeftCol(std::min(MaxLeftCol(), m_leftCol + 1));
            column = m_leftCol;
        } else if (ctrl) {
            SetLeftCol(std::min(MaxLeftCol(), m_leftCol + std::max(1, VisibleColCount())));
            column = std::max(column, m_leftCol);
        } else {
            column = std::min(m_colCount - 1, column + 1);
            while (column < m_colCount - 1 && ColWidth(column) == 0)
                ++column;
            if (ColWidth(column) == 0)
                column = m_col;
        }
        break;
    case Qt::Key_PageUp:
        row = std::max(m_fixedRows, row - page);
        // The top row moves by the same page as the focus, so the focus keeps its place on the
        // screen.
        SetTopRow(std::max(m_fixedRows, m_topRow - page));
        break;
    case Qt::Key_PageDown:
        row = std::min(m_rowCount - 1, row + page);
        SetTopRow(std::min(MaxTopRow(), m_topRow + page));
        break;
    case Qt::Key_Home:
        if (ctrl || rowSelect)
            row = m_fixedRows;
        if (!rowSelect)
            column = m_fixedCols;
        break;
    case Qt::Key_End:
        if (ctrl || rowSelect)
            row = m_rowCount - 1;
        if (!rowSelect)
            column = m_colCount - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_options & goTabs) {
            const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
            column += back ? -1 : 1;
            // Tab past the last column wraps to the first scrollable column of the next row; on
            // the last row it wraps within that row. Backtab mirrors this.
            if (column >= m_colCount) {
                column = m_fixedCols;
                row = std::min(m_rowCount - 1, row + 1);
            } else if (column < m_fixedCols) {
                column = m_colCount - 1;
                row = std::max(m_fixedRows, row - 1);
            }
        }
        break;
    default:
        return;
    }
    // In row-select mode the focus sits on the first shown data column after any scroll done
    // above.
    if (rowSelect)
        column = std::max(m_leftCol, firstCol);
    // Shift keeps the anchor and extends the range. An unchanged cell still scrolls itself back
    // into view.
    if (column != m_col || row != m_row)
        FocusCell(column, row, !(modifiers & Qt::ShiftModifier));
    else
        ScrollToCurrent();
}

void TRACustomGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        GridKey(event->key(), event->modifiers());
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Without goTabs, Tab falls through to the base class, so focus moves on to the next
        // widget.
        if (m_options & goTabs) {
            GridKey(event->key(), event->modifiers());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

int TRACustomGrid::SizingColumnAt(int x, int y) const
{
    // Resizing starts only in frozen rows, that is the header, and only when goColSizing is set.
    if (!(m_options & goColSizing) || RowAt(y) >= m_fixedRows || RowAt(y) < 0)
        return -1;
    int pos = 0;
    // Tracks each column's right edge; zero-width columns cannot be grabbed. Example: 64-pixel
    // columns with 1-pixel lines put the edges at 64, 129 and so on.
    auto test = [&](int c) {
        pos += ColWidth(c);
        const bool hit = std::abs(x - pos) <= kSizingMargin && ColWidth(c) > 0;
        pos += ColumnLineAfter(c);
        return hit;
    };
    for (int c = 0; c < m_fixedCols; ++c)
        if (test(c))
            return c;
    for (int c = m_leftCol; c < m_colCount && pos <= viewport()->width(); ++c)
        if (test(c))
            return c;
    return -1;
}

void TRACustomGrid::mousePressEvent(QMouseEvent* event)
{
    // Any button takes the focus; only the left button goes on to select, resize or move.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // A column edge is tested before the cell under the point, so a press on a header edge resizes
    // instead of starting a column move.
    const int sizing = SizingColumnAt(p.x(), p.y());
    if (sizing >= 0) {
        m_gridState = TGridState::ColSizing;
        m_sizingIndex = sizing;
        m_sizingStartX = p.x();
        m_sizingStartWidth = ColWidth(sizing);
        return;
    }
    int column = -1, row = -1;
    MouseToCell(p.x(), p.y(), column, row);
    if (column < 0 || row < 0)
        return;
    // A press in the header over a scrollable column starts a move when goColMoving is set; the
    // move completes on release.
    if (row < m_fixedRows && column >= m_fixedCols && (m_options & goColMoving)) {
        m_gridState = TGridState::ColMoving;
        m_moveFrom = column;
        return;
    }
    // Presses in frozen columns of data rows do nothing. Shift extends the selection, as it does
    // with keys.
    if (row >= m_fixedRows && column >= m_fixedCols) {
        if (m_options & goRowSelect)
            column = std::max(m_leftCol, m_fixedCols);
        FocusCell(column, row, !(event->modifiers() & Qt::ShiftModifier));
        m_gridState = TGridState::Selecting;
    }
}

void TRACustomGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_gridState == TGridState::ColSizing) {
        // The new width is the start width plus the drag distance, not below 0; a press at x 100
        // on a 64-pixel column, dragged to x 130, gives 94.
        SetColWidth(m_sizingIndex, std::max(0, m_sizingStartWidth + p.x() - m_sizingStartX));
        return;
    }
    // Mouse tracking, enabled in the constructor, delivers moves without a pressed button, so the
    // cursor shows the resize shape over a grabbable edge.
    viewport()->setCursor(SizingColumnAt(p.x(), p.y()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TRACustomGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const TGridState state = m_gridState;
    // The state is reset before the handlers run, so they see the grid as Normal.
    m_gridState = TGridState::Normal;
    if (state == TGridState::ColSizing) {
        // OnColumnSized fires once, at release, not during the drag.
        ColumnSized(m_sizingIndex);
        m_sizingIndex = -1;
        return;
    }
    if (state == TGridState::ColMoving) {
        const int to = ColumnAt(p.x());
        // A drop onto a frozen column or outside the cells (-1) is ignored.
        if (to >= m_fixedCols && to != m_moveFrom)
            MoveColumn(m_moveFrom, to);
        m_moveFrom = -1;
        return;
    }
    // OnClick fires only after a press that focused a data cell.
    if (state == TGridState::Selecting && OnClick)
        OnClick();
}

void TRACustomGrid::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
    if (OnDblClick)
        OnDblClick();
}

void TRACustomGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges and page steps depend on the viewport size.
    UpdateScrollBars();
}

void TRACustomGrid::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // Bar values are row and column indices, not pixels. While UpdateScrollBars is setting them,
    // this returns early so the grid does not feed its own change back into SetTopLeft.
    if (m_updatingBars)
        return;
    // dx and dy are ignored; painting works from m_leftCol and m_topRow alone.
    SetTopLeft(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TRACustomGrid::UpdateScrollBars()
{
    // Set before setValue, which can trigger scrollContentsBy.
    m_updatingBars = true;
    const int maxTop = MaxTopRow();
    const int maxLeft = MaxLeftCol();
    verticalScrollBar()->setRange(m_fixedRows, std::max(m_fixedRows, maxTop));
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount()));
    verticalScrollBar()->setValue(m_topRow);
    horizontalScrollBar()->setRange(m_fixedCols, std::max(m_fixedCols, maxLeft));
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColCount()));
    horizontalScrollBar()->setValue(m_leftCol);
    m_updatingBars = false;
}

QString TRAStringGrid::Cells(int column, int row) const
{
    const auto it = m_cells.find({column, row});
    // A cell that was never given text reads as an empty string.
    return it == m_cells.end() ? QString() : it->second;
}

void TRAStringGrid::SetCells(int column, int row, const QString& text)
{
    // Empty text removes the entry, so the map holds only non-empty cells.
    if (text.isEmpty())
        m_cells.erase({column, row});
    else
        m_cells[{column, row}] = text;
    InvalidateCell(column, row);
}

void TRAStringGrid::DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state)
{
    // A handler replaces the text drawing entirely.
    if (OnDrawCell) {
        OnDrawCell(column, row, rect, state);
        return;
    }
    if (DefaultDrawing)
        painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Cells(column, row));
}

void TRAStringGrid::MoveCellData(int from, int to)
{
    // Keys cannot change in place, so a renumbered map is built and swapped in. The mapping
    // matches the width erase/insert: moving column 1 to 3 sends column 1 to 3, 2 to 1 and 3 to 2,
    // and leaves other columns unchanged.
    std::map<std::pair<int, int>, QString> moved;
    for (auto& [cell, text] : m_cells) {
        int c = cell.first;
        if (c == from)
            c = to;
        else if (from < to && c > from && c <= to)
            --c;
        else if (from > to && c >= to && c < from)
            ++c;
        moved[{c, cell.second}] = text;
    }
    m_cells.swap(moved);
}

} // namespace browse
