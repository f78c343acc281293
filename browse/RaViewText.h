// The text area of the viewer: a read-only, fixed-pitch view of a listing
// held as code page 1250 bytes. Only the visible lines are decoded and
// painted, so a listing of any length opens and scrolls at once. Positions
// are byte offsets into the text (one byte is one character column).
#pragma once

#include "ui/RaKeys.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QScrollBar>

#include <functional>
#include <vector>

namespace browse {

class TViewText : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TViewText(QWidget* parent = nullptr);

    void SetText(QByteArray text);
    const QByteArray& Text() const { return m_text; }
    void Clear() { SetText(QByteArray()); }

    qint32 LineCount() const { return qint32(m_starts.size()); }
    // A line without its line end.
    QByteArrayView Line(qint32 index) const;
    QString LineString(qint32 index) const;
    qint64 LineStart(qint32 index) const { return m_starts[size_t(index)]; }
    qint32 LineOfOffset(qint64 offset) const;
    qint32 MaxLineLength() const { return m_maxLength; }

    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    // 1-based, as the status bar shows them.
    qint32 FirstVisibleLine() const;
    qint32 FirstVisibleColumn() const { return horizontalScrollBar()->value() + 1; }
    int VisibleRows() const;
    int VisibleColumns() const;
    // The longest line among the visible ones.
    qint32 MaxVisibleLineLength() const;
    void ScrollToLine(qint32 line); // 0-based, to the top
    void ScrollToColumn(qint32 column);

    // Caret (0-based line and column) and the selection on the caret's line,
    // which ends at the caret.
    qint32 CaretLine() const { return m_caretLine; }
    qint32 CaretColumn() const { return m_caretColumn; }
    qint64 CaretOffset() const { return LineStart(m_caretLine) + m_caretColumn; }
    qint32 SelectionLength() const { return m_selectionLength; }
    qint64 SelectionStart() const { return CaretOffset() - m_selectionLength; }
    QByteArray SelectedBytes() const;
    // Selects length bytes from the offset and scrolls them into view.
    void Select(qint64 offset, qint32 length);
    void SetCaret(qint32 line, qint32 column);
    void MoveCaretIntoView();

    bool WordWrap() const { return m_wrap; }
    void SetWordWrap(bool on);

    // Every key first; a key set to 0 is consumed.
    std::function<void(ui::TKeyRecord&)> OnKeyCatch;
    // Drawn over the text after every paint (frozen rows, columns, pointer).
    std::function<void(QPainter&)> OnPaintOverlays;
    std::function<void()> OnFontChange;
    std::function<void()> OnScroll;
    std::function<void()> OnSelectionChange;
    // A press the form takes (on its overlays) starts a drag that the form
    // follows; the text does not see it then.
    std::function<bool(QPoint)> OnOverlayPress;
    std::function<void(QPoint)> OnOverlayDrag;

    // The pixel origin of column 1 and of the first visible line.
    QPoint ScrollOrigin() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Measure();
    void UpdateScrollBars();
    void RebuildRows();
    qint32 RowsOfLine(qint32 line) const;
    qint32 FirstRowOfLine(qint32 line) const;
    qint32 LineOfRow(qint32 row) const;
    void EnsureCaretVisible();
    bool Navigate(const ui::TKeyRecord& key);

    QByteArray m_text;
    std::vector<qint64> m_starts;
    std::vector<qint32> m_rowStarts; // with wrap: the first row of every line
    qint32 m_rowCount = 0;
    qint32 m_maxLength = 0;
    int m_charWidth = 8;
    int m_lineHeight = 12;
    int m_ascent = 10;
    bool m_wrap = false;
    qint32 m_caretLine = 0;
    qint32 m_caretColumn = 0;
    qint32 m_selectionLength = 0;
    bool m_overlayDrag = false;
};

} // namespace browse
