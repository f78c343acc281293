/*
 * Shows a byte buffer as a read-only, scrollable, fixed-pitch text view and keeps a caret with a
 * one-line selection over it. SetText indexes every line start once; painting then decodes only
 * the rows in view. Without wrap each line is one row; with wrap RebuildRows records each line's
 * first row, and LineOfRow and FirstRowOfLine map between rows and lines by binary search.
 * SetCaret and Select change the caret, scroll it into view through EnsureCaretVisible, repaint
 * and notify. Keys pass through event(), OnKeyCatch and then Navigate, and the owner's callbacks
 * can paint overlays and take mouse drags. Font changes and resizes re-measure and rebuild the
 * rows, which also resets the scroll bar ranges.
 */
#include "browse/RaViewText.h"

#include "base/RaCodePage.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace browse {

TViewText::TViewText(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Strong focus lets a click or Tab give the view the keyboard, which the key handling in
    // event() needs.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    // Measure runs before SetText because RebuildRows and UpdateScrollBars divide by the character
    // width and line height.
    Measure();
    SetText(QByteArray());
}

// Builds m_starts, the offset of each line's first byte, and the longest line length in one memchr
// pass. For "ab\r\ncd" the starts are {0, 4} and both lines are 2 long. A final LF starts no empty
// line, so "ab\n" gives {0}, and empty text gives no lines at all.
void TViewText::SetText(QByteArray text)
{
    m_text = std::move(text);
    m_starts.clear();
    m_maxLength = 0;
    const char* data = m_text.constData();
    const qint64 size = m_text.size();
    qint64 at = 0;
    while (at < size) {
        m_starts.push_back(at);
        const void* lf = std::memchr(data + at, '\n', size_t(size - at));
        const qint64 end = lf ? static_cast<const char*>(lf) - data : size;
        qint64 length = end - at;
        // A CR is dropped only when an LF follows it, as Line() does, so a lone CR at the very end
        // stays in the length.
        if (lf && length > 0 && data[end - 1] == '\r')
            --length;
        // The length is capped at INT_MAX so a huge line cannot overflow the 32-bit maximum.
        m_maxLength = std::max<qint32>(m_maxLength, qint32(std::min<qint64>(length, INT_MAX)));
        at = lf ? end + 1 : size;
    }
    // Old caret positions may not exist in the new text, so the caret goes back to the start.
    m_caretLine = m_caretColumn = m_selectionLength = 0;
    RebuildRows();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

// The line runs to the next line's start, or to the end of the text for the last line, and its LF
// and a CR right before that LF are cut off. An index out of range gives an empty view. The view
// points into m_text and stays valid only until the next SetText.
QByteArrayView TViewText::Line(qint32 index) const
{
    if (index < 0 || index >= LineCount())
        return {};
    const qint64 start = m_starts[size_t(index)];
    qint64 end = index + 1 < LineCount() ? m_starts[size_t(index) + 1] : m_text.size();
    if (end > start && m_text[end - 1] == '\n')
        --end;
    if (end > start && m_text[end - 1] == '\r' && (end < m_text.size() && m_text[end] == '\n'))
        --end;
    return QByteArrayView(m_text.constData() + start, end - start);
}

// Bytes below 32 become spaces, so each byte keeps exactly one column (a tab is not expanded)
// before decoding from code page 1250.
QString TViewText::LineString(qint32 index) const
{
    QByteArray bytes = Line(index).toByteArray();
    for (char& c : bytes)
        if (quint8(c) < 32)
            c = ' ';
    return base::FromCp1250(bytes);
}

qint32 TViewText::LineOfOffset(qint64 offset) const
{
    if (m_starts.empty())
        return 0;
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return qint32(std::max<qint64>(0, (it - m_starts.begin()) - 1));
}

// The width of 'W' stands for every column, since the view assumes a fixed-pitch font. Both sizes
// are kept at least 1 because the code divides by them.
void TViewText::Measure()
{
    const QFontMetrics fm(font());
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    m_lineHeight = std::max(1, fm.height());
    m_ascent = fm.ascent();
}

// The column width and line height decide the wrapped rows and the scroll ranges, so a font change
// re-measures and rebuilds them before repainting.
void TViewText::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        Measure();
        RebuildRows();
        viewport()->update();
        if (OnFontChange)
            OnFontChange();
    }
}

// This rounds up, so a partly shown last row counts. A viewport 100 pixels high with 12-pixel
// lines gives 9.
int TViewText::VisibleRows() const
{
    return (viewport()->height() + m_lineHeight - 1) / m_lineHeight;
}

int TViewText::VisibleColumns() const
{
    return (viewport()->width() + m_charWidth - 1) / m_charWidth;
}

// With wrap, a line takes as many rows as whole columns fit in the viewport, and at least one even
// when it is empty. A 25-byte line in 10 columns takes 3 rows.
qint32 TViewText::RowsOfLine(qint32 line) const
{
    if (!m_wrap)
        return 1;
    const int columns = std::max(1, viewport()->width() / m_charWidth);
    const qint64 length = Line(line).size();
    return qint32(std::max<qint64>(1, (length + columns - 1) / columns));
}

// m_rowStarts holds each line's first row as a running sum. Every line takes at least one row, so
// the vector strictly increases and the binary searches hold. Row counts 1, 3, 2 give {0, 1, 4}
// and 6 rows.
void TViewText::RebuildRows()
{
    m_rowStarts.clear();
    if (m_wrap) {
        m_rowStarts.reserve(m_starts.size());
        qint32 row = 0;
        for (qint32 i = 0; i < LineCount(); ++i) {
            m_rowStarts.push_back(row);
            row += RowsOfLine(i);
        }
        m_rowCount = row;
    } else {
        m_rowCount = LineCount();
    }
    // The scroll ranges come from m_rowCount, so they are reset after it changes.
    UpdateScrollBars();
}

// Without wrap, a row and a line are the same number. The line is clamped into range before the
// lookup.
qint32 TViewText::FirstRowOfLine(qint32 line) const
{
    if (!m_wrap || m_rowStarts.empty())
        return line;
    return m_rowStarts[size_t(std::clamp<qint32>(line, 0, LineCount() - 1))];
}

qint32 TViewText::LineOfRow(qint32 row) const
{
    if (!m_wrap || m_rowStarts.empty())
        return row;
    const auto it = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), row);
    return qint32(std::max<qint64>(0, (it - m_rowStarts.begin()) - 1));
}

// The vertical range counts only whole rows, so the last row can be scrolled fully into view. The
// horizontal range leaves one column past the longest line for a caret after its last byte: 100
// bytes in 80 columns give 0..21. With wrap there is no horizontal scrolling.
void TViewText::UpdateScrollBars()
{
    const int rows = std::max(1, viewport()->height() / m_lineHeight);
    verticalScrollBar()->setRange(0, std::max(0, m_rowCount - rows));
    verticalScrollBar()->setPageStep(rows);
    const int columns = std::max(1, viewport()->width() / m_charWidth);
    horizontalScrollBar()->setRange(0, m_wrap ? 0 : std::max(0, m_maxLength - columns + 1));
    horizontalScrollBar()->setPageStep(columns);
}

// With wrap, a line whose first rows have scrolled off the top still counts as the first visible
// line.
qint32 TViewText::FirstVisibleLine() const
{
    return LineOfRow(verticalScrollBar()->value()) + 1;
}

// This scans VisibleRows lines starting at the top line, stopping at the last line.
qint32 TViewText::MaxVisibleLineLength() const
{
    qint32 longest = 0;
    const qint32 first = FirstVisibleLine() - 1;
    for (qint32 i = first; i < std::min(LineCount(), first + VisibleRows()); ++i)
        longest = std::max<qint32>(longest, qint32(Line(i).size()));
    return longest;
}

// The line is turned into its first row so this also works with wrap. The scroll bar clamps a
// value outside its range.
void TViewText::ScrollToLine(qint32 line)
{
    verticalScrollBar()->setValue(FirstRowOfLine(line));
}

void TViewText::ScrollToColumn(qint32 column)
{
    horizontalScrollBar()->setValue(column);
}

// The y offset is 0 because vertical scrolling moves in whole rows that are painted from the top.
QPoint TViewText::ScrollOrigin() const
{
    return QPoint(-horizontalScrollBar()->value() * m_charWidth, 0);
}

// The selection ends at the caret, so it starts m_selectionLength bytes before the caret's offset.
QByteArray TViewText::SelectedBytes() const
{
    if (m_selectionLength <= 0 || LineCount() == 0)
        return {};
    return m_text.mid(SelectionStart(), m_selectionLength);
}

void TViewText::Select(qint64 offset, qint32 length)
{
    if (LineCount() == 0)
        return;
    offset = std::clamp<qint64>(offset, 0, m_text.size());
    const qint64 end = std::min<qint64>(offset + length, m_text.size());
    m_caretLine = LineOfOffset(end);
    m_caretColumn = qint32(end - LineStart(m_caretLine));
    m_selectionLength = qint32(end - std::max(offset, LineStart(m_caretLine)));
    EnsureCaretVisible();
    viewport()->update();
    if (OnSelectionChange)
        OnSelectionChange();
}

// Both values are clamped, and the column may equal the line's length (after its last byte).
// Navigate relies on this by passing INT_MAX or lines past either end.
void TViewText::SetCaret(qint32 line, qint32 column)
{
    if (LineCount() == 0)
        return;
    m_caretLine = std::clamp<qint32>(line, 0, LineCount() - 1);
    m_caretColumn = std::clamp<qint32>(column, 0, qint32(Line(m_caretLine).size()));
    m_selectionLength = 0;
    EnsureCaretVisible();
    viewport()->update();
    if (OnSelectionChange)
        OnSelectionChange();
}

// When the caret is above the view or in its last two visible rows or below them, it moves to the
// top visible line at column 0 and drops the selection. The check counts rows against lines.
void TViewText::MoveCaretIntoView()
{
    const qint32 first = FirstVisibleLine();
    if (m_caretLine + 1 < first || m_caretLine >= first + VisibleRows() - 2) {
        m_caretLine = std::clamp<qint32>(first - 1, 0, std::max(0, LineCount() - 1));
        m_caretColumn = 0;
        m_selectionLength = 0;
        viewport()->update();
    }
}

// Scrolls as little as needed to bring the caret's line into view. Horizontally the selection's
// start takes priority when it lies left of the view; otherwise the caret column is kept inside
// the view. With 80 columns and the caret at column 100, the horizontal value becomes 21.
void TViewText::EnsureCaretVisible()
{
    const int rows = std::max(1, viewport()->height() / m_lineHeight);
    const qint32 row = FirstRowOfLine(m_caretLine);
    QScrollBar* v = verticalScrollBar();
    if (row < v->value())
        v->setValue(row);
    else if (row >= v->value() + rows)
        v->setValue(row - rows + 1);
    if (m_wrap)
        return;
    const int columns = std::max(1, viewport()->width() / m_charWidth);
    QScrollBar* h = horizontalScrollBar();
    const qint32 from = m_caretColumn - m_selectionLength;
    if (from < h->value())
        h->setValue(from);
    else if (m_caretColumn >= h->value() + columns)
        h->setValue(m_caretColumn - columns + 1);
}

// The top line is read before the switch, because the row mapping changes and the view should stay
// on the same line. The horizontal position is reset since wrap allows no horizontal scrolling.
void TViewText::SetWordWrap(bool on)
{
    if (m_wrap == on)
        return;
    const qint32 top = FirstVisibleLine() - 1;
    m_wrap = on;
    horizontalScrollBar()->setValue(0);
    RebuildRows();
    ScrollToLine(top);
    viewport()->update();
}

// Accepting ShortcutOverride makes Qt deliver the key to this widget as a key press instead of
// firing a shortcut. Every key press is consumed here, handled or not, so none reaches the parent.
// OnKeyCatch may change the record or set its key to 0 to stop it.
bool TViewText::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        ui::TKeyRecord key = ui::KeyRecordFromEvent(*ke);
        if (OnKeyCatch)
            OnKeyCatch(key);
        if (key.Key == 0)
            return true;
        if (Navigate(key))
            return true;
        return true;
    }
    return QAbstractScrollArea::event(e);
}

// Key presses are taken in event() before this handler would run, and ignoring passes any that do
// arrive here to the parent.
void TViewText::keyPressEvent(QKeyEvent* e)
{
    e->ignore();
}

// A page is the number of whole rows in the viewport. PgUp and PgDn scroll by a page and move the
// caret by the same number of lines. Ctrl+Left and Ctrl+Right scroll by a screen width without
// moving the caret. Home and End set the horizontal scroll after SetCaret, which overrides the
// scroll that EnsureCaretVisible chose. End passes INT_MAX, which SetCaret clamps to the line's
// length.
bool TViewText::Navigate(const ui::TKeyRecord& key)
{
    const bool ctrl = key.Modifiers & Qt::ControlModifier;
    const int page = std::max(1, viewport()->height() / m_lineHeight);
    const int columns = std::max(1, viewport()->width() / m_charWidth);
    QScrollBar* h = horizontalScrollBar();
    switch (key.Key) {
    case ui::VK_UP:
        SetCaret(m_caretLine - 1, m_caretColumn);
        return true;
    case ui::VK_DOWN:
        SetCaret(m_caretLine + 1, m_caretColumn);
        return true;
    case ui::VK_PRIOR:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
        SetCaret(m_caretLine - page, m_caretColumn);
        return true;
    case ui::VK_NEXT:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
        SetCaret(m_caretLine + page, m_caretColumn);
        return true;
    case ui::VK_HOME:
        if (ctrl)
            SetCaret(0, 0);
        else
            SetCaret(m_caretLine, 0);
        h->setValue(0);
        return true;
    case ui::VK_END:
        if (ctrl)
            SetCaret(LineCount() - 1, INT_MAX);
        else
            SetCaret(m_caretLine, INT_MAX);
        h->setValue(h->maximum());
        return true;
    case ui::VK_LEFT:
        if (ctrl)
            h->setValue(h->value() - columns);
        else
            SetCaret(m_caretLine, m_caretColumn - 1);
        return true;
    case ui::VK_RIGHT:
        if (ctrl)
            h->setValue(h->value() + columns);
        else
            SetCaret(m_caretLine, m_caretColumn + 1);
        return true;
    default:
        return false;
    }
}

// The wrapped row counts and the scroll ranges depend on the viewport size.
void TViewText::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    RebuildRows();
}

// The whole viewport is repainted instead of moving pixels, because paintEvent draws everything
// from the scroll bar values.
void TViewText::scrollContentsBy(int, int)
{
    viewport()->update();
    if (OnScroll)
        OnScroll();
}

// An overlay gets the press first; if it takes it, a drag starts and the caret stays where it was.
// Otherwise the row comes from the top row plus y over the line height. With wrap, the columns of
// the line's earlier rows are added: at 10 columns, a click in the line's third row at column 3
// gives column 23. SetCaret clamps a click past the end of the line.
void TViewText::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    const QPoint p = e->position().toPoint();
    if (OnOverlayPress && OnOverlayPress(p)) {
        m_overlayDrag = true;
        return;
    }
    const qint32 row = verticalScrollBar()->value() + p.y() / m_lineHeight;
    const qint32 line = LineOfRow(row);
    qint32 column = horizontalScrollBar()->value() + p.x() / m_charWidth;
    if (m_wrap)
        column += (row - FirstRowOfLine(line)) * std::max(1, viewport()->width() / m_charWidth);
    SetCaret(line, column);
}

// Moves are forwarded only during an overlay drag; the mouse never selects text.
void TViewText::mouseMoveEvent(QMouseEvent* e)
{
    if (m_overlayDrag && OnOverlayDrag)
        OnOverlayDrag(e->position().toPoint());
}

// The release still reports its final position before the drag ends.
void TViewText::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_overlayDrag && OnOverlayDrag)
        OnOverlayDrag(e->position().toPoint());
    m_overlayDrag = false;
}

// Each visible row shows a piece of its line: with wrap, the row's share of wrapColumns; otherwise
// the text from the horizontal scroll position, one column more than fits so a partly shown last
// column is drawn too. A selection gets a highlight rectangle, then the row's text, then the
// selected part drawn again in the highlighted-text colour. The caret is a 2-pixel bar, shown only
// with focus and no selection.
void TViewText::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setFont(font());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    const int rows = VisibleRows();
    const qint32 firstRow = verticalScrollBar()->value();
    const qint32 firstColumn = horizontalScrollBar()->value();
    const int columns = VisibleColumns() + 1;
    const int wrapColumns = std::max(1, viewport()->width() / m_charWidth);
    for (int r = 0; r < rows; ++r) {
        const qint32 row = firstRow + r;
        // Rows past the last line leave the rest of the viewport empty.
        if (row >= m_rowCount)
            break;
        const qint32 line = LineOfRow(row);
        const qint32 from = m_wrap ? (row - FirstRowOfLine(line)) * wrapColumns : firstColumn;
        const qint32 count = m_wrap ? wrapColumns : columns;
        const QString text = LineString(line).mid(from, count);
        const int y = r * m_lineHeight;
        if (m_selectionLength > 0 && line == m_caretLine) {
            // s is relative to the row's first drawn column and can be negative; the painter clips
            // to the viewport.
            const qint32 s = m_caretColumn - m_selectionLength - from;
            const QRect sel((s)*m_charWidth, y, m_selectionLength * m_charWidth, m_lineHeight);
            p.fillRect(sel, pal.color(QPalette::Highlight));
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawText(0, y + m_ascent, text);
        if (m_selectionLength > 0 && line == m_caretLine) {
            // The redrawn part is clamped to the piece of the line this row shows.
            const qint32 s = std::max(0, m_caretColumn - m_selectionLength - from);
            const qint32 e = std::min(count, m_caretColumn - from);
            if (e > s) {
                p.setPen(pal.color(QPalette::HighlightedText));
                p.drawText(s * m_charWidth, y + m_ascent, text.mid(s, e - s));
            }
        }
        if (line == m_caretLine && hasFocus() && m_selectionLength == 0) {
            const int x = (m_caretColumn - from) * m_charWidth;
            if (x >= 0 && x < viewport()->width())
                p.fillRect(x, y, 2, m_lineHeight, pal.color(QPalette::Text));
        }
    }
    // Overlays are painted last so they lie on top of the text.
    if (OnPaintOverlays)
        OnPaintOverlays(p);
}

} // namespace browse
