// The grid control of the record browser: a grid of cells with frozen
// (fixed) rows and columns, scrolled cell by cell, with per-column widths and
// sparse row heights, so that it can show hundreds of thousands of rows.
// A column of width 0 takes no space and no grid line; a row of height 0
// still takes its line.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace browse {

class EInvalidGridOperation : public std::runtime_error
{
public:
    explicit EInvalidGridOperation(const char* text) : std::runtime_error(text) {}
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

enum class TGridState { Normal, Selecting, RowSizing, ColSizing, RowMoving, ColMoving };
enum class TScrollStyle { None, Horizontal, Vertical, Both };

constexpr QRgb clSkyBlue = qRgb(166, 202, 240);
constexpr QRgb clGrayLine = qRgb(128, 128, 128);
constexpr QRgb clSilverLine = qRgb(192, 192, 192);

class TRACustomGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TRACustomGrid(QWidget* parent = nullptr);

    int ColCount() const { return m_colCount; }
    void SetColCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor& color) { m_fixedColor = color; viewport()->update(); }
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color) { m_fontColor = color; viewport()->update(); }
    bool DefaultDrawing = true;

    int ColWidth(int column) const;
    void SetColWidth(int column, int width);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);

    int Col() const { return m_col; }
    void SetCol(int column);
    int Row() const { return m_row; }
    // Out of range is ignored; another row focuses it in the current column.
    void SetRow(int row);
    void FocusCell(int column, int row, bool moveAnchor = true);
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int column);
    int VisibleColCount() const;
    int VisibleRowCount() const;
    TGridState GridState() const { return m_gridState; }

    // The cell's rectangle in viewport coordinates; empty when not shown.
    QRect CellRect(int column, int row) const;
    // The cell under a viewport point; -1 outside.
    void MouseToCell(int x, int y, int& column, int& row) const;
    void InvalidateRow(int row);
    void InvalidateCell(int column, int row);
    void InvalidateGrid() { viewport()->update(); }

    // The line width after a column or a row (0 after a column of width 0).
    int ColumnLineAfter(int column) const;
    int RowLineAfter(int row) const;
    // Widths and heights of the frozen area with its lines.
    int FixedWidth() const;
    int FixedHeight() const;
    int MaxTopRow() const;
    int MaxLeftCol() const;

    // Moves a column (its width and data) as a drag by mouse does.
    void MoveColumn(int from, int to);

    std::function<void(int column, int row, bool& canSelect)> OnSelectCell;
    std::function<void()> OnTopLeftChanged;
    std::function<void(int from, int to)> OnColumnMoved;
    std::function<void(int index)> OnColumnSized;
    std::function<void(int column, int row, const QRect& rect, TGridDrawState state)> OnDrawCell;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    // Draws one cell; the background is already filled when DefaultDrawing.
    virtual void DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state);
    virtual bool SelectCell(int column, int row);
    virtual void ColumnMoved(int from, int to);
    virtual void ColumnSized(int index);
    virtual void TopLeftChanged();
    // Background of a cell of the default drawing.
    QColor CellBackground(int column, int row, TGridDrawState state, QColor* text) const;
    TGridDrawState CellState(int column, int row) const;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The grid's own key moves (arrows, pages, Home and End, Tab).
    void GridKey(int key, Qt::KeyboardModifiers modifiers);
    void UpdateScrollBars();
    // True while the grid itself moves its scroll bars to its top row and
    // left column: the scroll that follows is the grid's own, not the user's.
    bool UpdatingScrollBars() const { return m_updatingBars; }
    void ScrollToCurrent();
    virtual void MoveCellData(int /*from*/, int /*to*/) {}

private:
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    int SizingColumnAt(int x, int y) const;
    void SetTopLeft(int column, int row);

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TScrollStyle m_scrollBars = TScrollStyle::Both;
    QColor m_color = Qt::white;
    QColor m_fixedColor = QColor(240, 240, 240);
    QColor m_fontColor = Qt::black;
    std::vector<int> m_colWidths;   // -1: the default width
    std::map<int, int> m_rowHeights; // rows of another height than the default
    int m_col = 1, m_row = 1;
    int m_anchorCol = 1, m_anchorRow = 1;
    int m_leftCol = 1, m_topRow = 1;
    TGridState m_gridState = TGridState::Normal;
    int m_sizingIndex = -1;
    int m_sizingStartX = 0;
    int m_sizingStartWidth = 0;
    int m_moveFrom = -1;
    bool m_updatingBars = false;
};

// The grid with cell texts held sparsely (only cells that were given one).
class TRAStringGrid : public TRACustomGrid
{
    Q_OBJECT

public:
    explicit TRAStringGrid(QWidget* parent = nullptr) : TRACustomGrid(parent) {}

    QString Cells(int column, int row) const;
    void SetCells(int column, int row, const QString& text);

protected:
    void DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state) override;
    void MoveCellData(int from, int to) override;

private:
    std::map<std::pair<int, int>, QString> m_cells; // (column, row)
};

} // namespace browse
