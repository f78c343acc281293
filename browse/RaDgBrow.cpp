/*
 * The browse's grid: it loads the visible rows of the running browse, paints them with search
 * highlights and marks, turns keys and mouse actions into searches, marking, sort order changes
 * and detail panel changes, and sizes its owning window to the columns and rows. The grid holds
 * only a pointer to its TBrowForm owner and reaches the browse state (TBrowseWork) through it, so
 * every method returns early when there is no state. Search state lives in the shared
 * BrowseSearchSettings: the pending FindText, HitOffset, Anywhere, Forward and Continue are set
 * here and read by base::SearchText. MakeBrowseCurrent and base::BrowseSetSearchColumn are called
 * before each search. While a search runs, an application-wide event filter collects typed
 * characters into a type-ahead buffer, which IncrementalSearch then works through.
 */
#include "browse/RaDgBrow.h"

#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaLnkUtl.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaKeySearch.h"
#include "base/RaRecFile.h"
#include "base/RaRecSearch.h"
#include "base/RaSysUtil.h"
#include "ui/RaApplication.h"
#include "ui/RaPrompt.h"
#include "ui/RaQuickHelp.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace browse {

using base::BrowseSearchSettings;

namespace {
// Text colour of marked rows that are not selected.
constexpr QRgb clHotLight = qRgb(0, 102, 204);
// Depth of nested paint events across the file; only the outermost paint loads rows, so a paint
// started from inside row loading does not load again.
int g_paintNesting = 0;

// Drops trailing whitespace; tooltips use it so padding in a cell does not make the text look
// wider than its column.
QString TrimRightText(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Keys that commit the pending search text before they are handled; HandleKey exempts some Shift
// and Ctrl+Shift combinations. F1 to F24 count as navigation keys too.
bool NavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        return true;
    default:
        return key >= Qt::Key_F1 && key <= Qt::Key_F24;
    }
}
} // namespace

TBStringGrid::TBStringGrid(TBrowForm* owner, QWidget* parent) : TRAStringGrid(parent), m_owner(owner)
{
    // Columns can be resized and moved, and the whole row is selected; several key paths below
    // test goRowSelect.
    SetOptions(Options() | goColSizing | goColMoving | goRowSelect);
}

TBStringGrid::~TBStringGrid()
{
    // The filter is counted, so it is removed as many times as it was installed; without this an
    // application-wide filter would outlive the grid.
    while (m_filterDepth > 0)
        RemoveSearchFilter();
}

TBrowseWork* TBStringGrid::State() const
{
    // Null without an owner; every caller checks the result.
    return m_owner ? m_owner->State() : nullptr;
}

// ---- Rows --------------------------------------------------------------------

void TBStringGrid::LoadVisibleRows()
{
    TBrowseWork* s = State();
    // Nothing is loaded while the owner is closing, because its state may already be going away.
    if (!s || (m_owner && m_owner->Closing()))
        return;
    MakeBrowseCurrent(s);
    base::BrowseSetSearchColumn();
    // Grid row 0 is the title, so data rows run from 1 to RowCount()-1; the +VisibleRowCount()
    // bound also covers a partly shown last row.
    const int last = std::min(RowCount() - 1, TopRow() + VisibleRowCount());
    for (int r = TopRow(); r <= last; ++r) {
        const int v = r - TopRow() + 1;
        if (v > s->VisibleRows)
            break;
        FillRow(r - 1, v);
    }
}

void TBStringGrid::paintEvent(QPaintEvent* event)
{
    // PageUp and PageDown set this, so the grid's own scrolling does not paint half-moved rows;
    // one update follows.
    if (m_noPainting)
        return;
    ++g_paintNesting;
    // A paint of the whole grid shows every visible row afresh (it scrolled,
    // or the window was uncovered): it loads them even when a move asked to
    // keep them.
    if (QRegion(viewport()->rect()).subtracted(event->region()).isEmpty())
        KeepRows = false;
    // Rows are not loaded while a key hook runs, when only a redraw was asked for, or when a move
    // set KeepRows to repaint the rows already loaded.
    if (g_paintNesting == 1 && !RedrawOnly && !m_hookRunning && !KeepRows)
        LoadVisibleRows();
    // KeepRows holds for one paint only, so the next scroll loads rows again.
    KeepRows = false;
    TRAStringGrid::paintEvent(event);
    --g_paintNesting;
}

void TBStringGrid::DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state)
{
    TBrowseWork* s = State();
    // Grid columns are 0-based while TBrowseColumn numbers are 1-based, hence Column(column + 1)
    // here and throughout.
    if (!s || column < 0 || column >= int(s->Table.size()))
        return;
    const TBrowseColumn& c = s->Column(column + 1);
    if (c.HID != 0)
        return;
    const int v = row - TopRow() + 1;
    // A label line spans the row: only the column with ColumnId 1 draws it, over the whole
    // viewport width, and the other columns draw nothing.
    const bool label = row >= 1 && IsLabelLine(*s, v);
    QRect cell = rect;
    QString text;
    if (label) {
        if (c.ColumnId != 1)
            return;
        cell = QRect(0, rect.top(), viewport()->width() - GridLineWidth() - 2, rect.height());
        text = CellText(*s, TopRow(), row, column);
    } else {
        text = CellText(*s, TopRow(), row, column);
    }
    QColor fore;
    QColor back = CellBackground(column, row, state, &fore);
    const bool fixed = state & gdFixed;
    // The source's colour handler only sees non-fixed columns and may change both colours.
    if (m_owner && m_owner->Source() && m_owner->Source()->OnDrawCellColor && column >= FixedCols())
        m_owner->Source()->OnDrawCellColor(this, back, fore, column, row, state);
    const bool searchColumn = column + 1 == s->CurrentColumn;
    // The title of the search column shows the search mode: pink for searching anywhere in the
    // text, white for searching from its start.
    if (row == 0 && searchColumn)
        back = BrowseSearchSettings.Anywhere ? QColor(255, 206, 255) : QColor(Qt::white);
    // Marks are shown by text colour only: yellow on the selected row, hot light elsewhere.
    if (row >= 1 && RowMarked(*s, row))
        fore = (state & gdSelected) ? QColor(Qt::yellow) : QColor(clHotLight);
    painter.fillRect(cell, back);
    painter.setPen(fore);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int x = cell.left() + 2;
    // With a row height ratio other than 100 the text is centred vertically; otherwise it sits 2
    // pixels under the cell top.
    const bool centred = m_owner && m_owner->Source() && m_owner->Source()->RowHeightPercentRatio != 100;
    const int y = centred ? cell.top() + (cell.height() - metrics.height()) / 2 + metrics.ascent()
                          : cell.top() + 2 + metrics.ascent();
    TBrowSource* source = m_owner ? m_owner->Source() : nullptr;
    // True where the search highlight is drawn, so the per-character colour path below does not
    // draw over it.
    const bool pendingCell = row == Row() && (searchColumn || label) && !BrowseSearchSettings.FindText.isEmpty();
    painter.setClipRect(cell);
    // ComputeColumnWidths makes a multi-line title row differ from the default height, so this
    // test picks the title lines: the long name when it is not blank, split at '\r' with '\n'
    // removed, centred as a block.
    if (row == 0 && RowHeight(0) != DefaultRowHeight()) {
        const QString title = c.LNS.trimmed().isEmpty() ? c.NS : c.LNS;
        const QStringList lines = title.split(QLatin1Char('\r'));
        const int lineHeight = metrics.height();
        int top = cell.top() + (cell.height() - lineHeight * int(lines.size())) / 2;
        for (const QString& line : lines) {
            painter.drawText(x, top + metrics.ascent(), QString(line).remove(QLatin1Char('\n')));
            top += lineHeight;
        }
    } else if (row == Row() && (searchColumn || label) && !BrowseSearchSettings.FindText.isEmpty()) {
        // The hit is FindText's length of characters from HitOffset. Example: cell "NOVAK", offset
        // 1, FindText "OV" gives "N", then "OV" on red (magenta when searching anywhere), then
        // "AK". In fixed columns the hit background is white.
        const int offset = BrowseSearchSettings.HitOffset;
        const int length = int(BrowseSearchSettings.FindText.size());
        const QString before = text.left(offset);
        const QString hit = text.mid(offset, length);
        const QString after = text.mid(offset + length);
        painter.drawText(x, y, before);
        const int hx = x + metrics.horizontalAdvance(before);
        const int hw = metrics.horizontalAdvance(hit);
        QColor hitBack = BrowseSearchSettings.Anywhere ? QColor(Qt::magenta) : QColor(Qt::red);
        if (column < FixedCols())
            hitBack = Qt::white;
        painter.fillRect(QRect(hx, cell.top(), hw, cell.height()), hitBack);
        painter.drawText(hx, y, hit);
        painter.drawText(hx + hw, y, after);
    } else if (source && source->OnDrawCharColor && row >= std::max(1, FixedRows()) && column >= FixedCols()
               && !pendingCell) {
        // Character by character in the colours the handler gives.
        int cx = x;
        for (int i = 0; i < text.size(); ++i) {
            QColor charBack = back, charFore = fore;
            bool skip = false;
            // The handler gets each character with its 1-based position; skip on the first
            // character draws the whole text in the cell colours and stops, while skip on a later
            // character has no effect.
            source->OnDrawCharColor(this, charBack, charFore, column, row, text, i + 1, skip, state);
            if (skip && i == 0) {
                painter.drawText(x, y, text);
                break;
            }
            const QString ch = text.mid(i, 1);
            const int w = metrics.horizontalAdvance(ch);
            painter.fillRect(QRect(cx, cell.top(), w, cell.height()), charBack);
            painter.setPen(charFore);
            painter.drawText(cx, y, ch);
            cx += w;
        }
        painter.setPen(fore);
    } else {
        painter.drawText(x, y, text);
    }
    painter.setClipping(false);
    // The search column gets a 1-pixel XOR line at its left edge in data cells, drawn after
    // clipping is turned off so it lands on the cell boundary.
    if (searchColumn && !label && !fixed) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

int TBStringGrid::SpeedBarWidth() const
{
    return m_owner ? m_owner->SpeedBarButtonsWidth() : 0;
}

// Sets column widths (all of them when only is 0, else only the 1-based column given), the default
// row height and the title height, and returns the total width of shown columns including grid
// lines.
int TBStringGrid::ComputeColumnWidths(int only)
{
    TBrowseWork* s = State();
    if (!s)
        return 0;
    const QFontMetrics metrics(font());
    // Average digit width taken over ten digits to keep the fractional part.
    const double digit = metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10.0;
    const bool saved = m_owner && m_owner->SavedWidthsApply();
    int lastShown = 0;
    // Hidden columns get width 0; lastShown ends as the rightmost shown column, even when only one
    // column is recomputed.
    for (int n = 1; n <= int(s->Table.size()) && n <= ColCount(); ++n) {
        const TBrowseColumn& c = s->Column(n);
        if (c.HID == 0)
            lastShown = n;
        if (only != 0 && n != only)
            continue;
        int width = 0;
        if (c.HID == 0) {
            const int savedWidth = saved ? m_owner->SavedWidth(n) : 0;
            if (savedWidth > 0)
                width = savedWidth;
            else
                width = std::max(int(std::lround(c.ShownLength() * digit)) + 4,
                                 metrics.horizontalAdvance(c.NS) + 4);
        }
        SetColWidth(n - 1, width);
    }
    int total = 0;
    for (int n = 1; n <= ColCount(); ++n)
        if (ColWidth(n - 1) > 0)
            total += ColWidth(n - 1) + GridLineWidth();
    const int bar = SpeedBarWidth();
    // A grid narrower than the speed bar widens its last shown column by the difference, so the
    // columns reach the window's edge.
    if (lastShown > 0 && total < bar) {
        SetColWidth(lastShown - 1, ColWidth(lastShown - 1) + bar - total);
        total = bar;
    }
    // Row height is the font height plus a sixth, scaled by the source's percent ratio when it is
    // within 100–999. Example: font height 12 gives 14, and ratio 150 gives 21.
    const int h = metrics.height() + metrics.height() / 6;
    const int ratio = m_owner && m_owner->Source() && m_owner->Source()->RowHeightPercentRatio >= 100
                              && m_owner->Source()->RowHeightPercentRatio <= 999
                          ? m_owner->Source()->RowHeightPercentRatio
                          : 100;
    SetDefaultRowHeight(int(std::lround(ratio * h / 100.0)));
    int lines = 1;
    for (const TBrowseColumn& c : s->Table)
        if (c.HID == 0)
            lines = std::max(lines, int(c.LNS.count(QLatin1Char('\r'))) + 1);
    if (lines > 1) {
        int title = std::max(DefaultRowHeight(), h * lines);
        // The title row must differ from the default height even when they come out equal, because
        // DrawCell uses that difference to draw titles line by line.
        if (title == DefaultRowHeight())
            ++title;
        SetRowHeight(0, title);
    }
    if (m_owner)
        m_owner->AfterColumnWidths();
    return total;
}

// Fits the owner window to the columns and rows, clamped to the screen's available area; a saved
// position and size, when it applies, replaces the computed left, width, top and height.
void TBStringGrid::AdjustWindowSize()
{
    TBrowseWork* s = State();
    if (!s || !m_owner)
        return;
    const int total = ComputeColumnWidths(0);
    m_owner->SetStatusWidths();
    QScreen* screen = m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    // Without any screen a 1280×1024 area is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const int frame = m_owner->frameGeometry().width() - m_owner->width();
    // frame is the width of the window decoration, added back here and taken off again in
    // setGeometry.
    int width = total + frame + 2 * frameWidth() + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    // The window is no narrower than the speed bar or the widest detail panel content found in
    // CollectDetailPanels.
    width = std::max({width, SpeedBarWidth(), m_narrowest});
    width = std::min(width, area.width());
    int left = m_owner->x();
    if (m_owner->SavedPositionApplies()) {
        left = m_owner->SavedLeft();
        width = m_owner->SavedFormWidth();
    } else if (left + width > area.right()) {
        // A window that would pass the right edge is moved left so it ends there, or to 0 when it
        // fills the whole width.
        left = area.width() == width ? 0 : area.width() - width;
    }
    if (left < area.left())
        left = area.left();
    const int step = DefaultRowHeight() + GridLineWidth();
    // fixedParts covers the owner's other parts, the extra title height, the frames, one row step
    // and the horizontal scroll bar.
    const int fixedParts = m_owner->FixedPartsHeight() + (RowHeight(0) - DefaultRowHeight()) + 2 * frameWidth()
                           + step + (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    const int border = m_owner->frameGeometry().height() - m_owner->height();
    int clientHeight;
    int top = m_owner->y();
    if (m_owner->SavedPositionApplies()) {
        clientHeight = m_owner->SavedClientHeight();
        top = m_owner->SavedTop();
    } else {
        // A row step of 0 cannot happen with a font, but never divide by it.
        const int fit = step > 0 ? std::max(0, (area.height() - border - fixedParts) / step) : 0;
        const int rows = std::min<qint64>(fit, s->RowCount);
        if (rows < s->RowCount && step > 0) {
            top = 0;
            clientHeight = area.height() - border;
        } else {
            clientHeight = rows * step + fixedParts;
        }
    }
    if (top + clientHeight + border > area.bottom())
        top = std::max(0, area.height() - clientHeight - border - 28);
    // At least 100 by 60 pixels.
    m_owner->setGeometry(left, std::max(top, area.top()), std::max(width - frame, 100), std::max(clientHeight, 60));
}

// Mode 0 sizes columns and window, mode 2 resizes only the window and keeps the columns' current
// widths, and mode 1 (forced by a saved position) goes the way of mode 0 with the saved geometry.
void TBStringGrid::RefitWindow(int mode)
{
    if (!m_owner)
        return;
    // The first refit is not wrapped in disabled updates; later ones are, and repaint once at the
    // end.
    const bool first = FirstRefit;
    FirstRefit = false;
    if (!first)
        setUpdatesEnabled(false);
    if (m_owner->SavedPositionApplies())
        mode = 1;
    // A source that turns off automatic column widths keeps the widths the user set.
    if (mode == 0 && m_owner->Source() && !m_owner->Source()->AutoAdjustColWidth)
        mode = 2;
    try {
        if (mode == 2) {
            std::vector<int> widths;
            // AdjustWindowSize recomputes every width, so mode 2 saves them first and puts them
            // back after.
            for (int c = 0; c < ColCount(); ++c)
                widths.push_back(ColWidth(c));
            AdjustWindowSize();
            for (int c = 0; c < ColCount(); ++c)
                SetColWidth(c, widths[size_t(c)]);
        } else {
            AdjustWindowSize();
        }
    } catch (...) {
        // If anything in the sizing throws, a plain refit is tried once.
        AdjustWindowSize();
    }
    if (!first) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

void TBStringGrid::UpdateCaption()
{
    if (!m_owner)
        return;
    QString caption = MenuCaption;
    // '&' marks an accelerator in the menu caption and is dropped from the title; the menu
    // caption, when present, comes before " :: " and the browse title, or a fixed default caption
    // when there is no title.
    caption.remove(QLatin1Char('&'));
    if (!caption.isEmpty())
        caption += QStringLiteral(" :: ");
    caption += Title.isEmpty() ? QStringLiteral("Přehledné listování") : Title;
    m_owner->setWindowTitle(caption);
}

int TBStringGrid::CountShownColumns() const
{
    const TBrowseWork* s = State();
    if (!s)
        return 0;
    return int(std::count_if(s->Table.begin(), s->Table.end(), [](const TBrowseColumn& c) { return c.HID == 0; }));
}

int TBStringGrid::CountShownScrolledColumns() const
{
    const TBrowseWork* s = State();
    if (!s)
        return 0;
    int count = 0;
    // Counts shown columns in the horizontally scrolled visible range; the help uses this with the
    // fixed count to decide whether to show the column scrolling keys.
    for (int n = LeftCol() + 1; n <= LeftCol() + VisibleColCount() && n <= int(s->Table.size()) && n <= kMaxColumns;
         ++n)
        if (s->Column(n).HID == 0)
            ++count;
    return count;
}

int TBStringGrid::CountShownFixedColumns() const
{
    const TBrowseWork* s = State();
    int count = 0;
    for (int n = 1; s && n <= FixedCols() && n <= int(s->Table.size()); ++n)
        if (s->Column(n).HID == 0)
            ++count;
    return count;
}

bool TBStringGrid::ScrollBarVisible(int kind) const
{
    const TScrollStyle style = ScrollBars();
    // kind 0 asks for the horizontal bar and 1 for the vertical; a bar the scroll style does not
    // allow counts as hidden even when Qt shows it.
    const bool allowed = style == TScrollStyle::Both || (kind == 0 && style == TScrollStyle::Horizontal)
                         || (kind == 1 && style == TScrollStyle::Vertical);
    if (!allowed)
        return false;
    return kind == 0 ? horizontalScrollBar()->isVisible() : verticalScrollBar()->isVisible();
}

void TBStringGrid::ShowMarkedCount()
{
    if (m_owner && State()) {
        // Panel 1 of the status bar shows the mark count, and the sums bar is refreshed with it.
        m_owner->SetStatusText(1, MarkedCountText(*State()));
        m_owner->UpdateSumsBar();
    }
}

// ---- Search ------------------------------------------------------------------

void TBStringGrid::TakePendingFindText()
{
    TBrowseWork* s = State();
    if (!s || BrowseSearchSettings.FindText.isEmpty())
        return;
    // Commits the pending search text: it becomes LastReplaceText, which Ctrl+L/G and the
    // whole-table search reuse, and the highlight on the current row goes away.
    s->LastReplaceText = base::FromCp1250(BrowseSearchSettings.FindText);
    BrowseSearchSettings.FindText.clear();
    BrowseSearchSettings.HitOffset = 0;
    RedrawCurrentRow();
}

void TBStringGrid::InvalidateCurrentRow()
{
    InvalidateRow(Row());
}

void TBStringGrid::RedrawCurrentRow()
{
    // Repaints the row without reloading the visible rows; InvalidateCurrentRow above leaves
    // KeepRows alone, so its paint loads rows again.
    KeepRows = true;
    InvalidateRow(Row());
}

void TBStringGrid::InstallSearchFilter()
{
    // Nested searches share one installation; the filter is installed on the first call and
    // removed on the last matching RemoveSearchFilter.
    if (m_filterDepth++ == 0)
        qApp->installEventFilter(this);
}

void TBStringGrid::RemoveSearchFilter()
{
    if (m_filterDepth > 0 && --m_filterDepth == 0)
        qApp->removeEventFilter(this);
}

bool TBStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // While a search runs, every key release in the application is swallowed, and key presses are
    // taken here instead of reaching widgets.
    if (m_filterDepth > 0 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        if (event->type() == QEvent::KeyRelease)
            return true;
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape is stored as base::kKeyEscape so the type-ahead loop can recognise it; the key is
        // also written to the state's LastKey.
        m_typeAheadLastKey = key->key() == Qt::Key_Escape ? base::kKeyEscape : key->key();
        if (State())
            State()->LastKey = m_typeAheadLastKey;
        const QString text = key->text();
        // A printable character is converted to one CP1250 byte, uppercased, and queued in the
        // type-ahead buffer (at most 255 bytes); the press is swallowed. Escape is swallowed too;
        // any other key is passed on.
        if (!text.isEmpty() && text.at(0) >= QLatin1Char(' ') && m_typeAhead.size() < 255) {
            const QByteArray bytes = base::ToCp1250(text.left(1));
            if (!bytes.isEmpty())
                m_typeAhead.append(base::UpCaseCz(bytes.at(0)));
            return true;
        }
        return key->key() == Qt::Key_Escape;
    }
    return TRAStringGrid::eventFilter(watched, event);
}

// Runs base::SearchText from the given row for the search column and returns the row found, or 0
// when there is none or no state.
qint32 TBStringGrid::SearchFrom(qint32 start, const QByteArray& text, bool watchKeys)
{
    TBrowseWork* s = State();
    if (!s)
        return 0;
    MakeBrowseCurrent(s);
    base::BrowseSetSearchColumn();
    if (watchKeys)
        InstallSearchFilter();
    // LastKey is cleared so only keys pressed during this search are seen there.
    s->LastKey = 0;
    const qint32 found = base::SearchText(start, text);
    // Keys typed meanwhile reach the filter here.
    QCoreApplication::processEvents();
    if (watchKeys)
        RemoveSearchFilter();
    return found;
}

// Makes a found row current and centred; rows outside 1..RowCount()-1 are ignored.
void TBStringGrid::MoveToFound(qint32 row)
{
    TBrowseWork* s = State();
    if (!s || row < 1 || row >= RowCount())
        return;
    // FindText is cleared briefly so the row being left is redrawn without the highlight, then
    // restored for the new row.
    const QByteArray pending = BrowseSearchSettings.FindText;
    BrowseSearchSettings.FindText.clear();
    RedrawCurrentRow();
    BrowseSearchSettings.FindText = pending;
    const int searchCol = s->CurrentColumn - 1;
    // The search column is focused only when it is past the fixed columns and cells are
    // selectable; otherwise the current column stays.
    if (searchCol >= FixedCols() && !(Options() & goRowSelect))
        FocusCell(searchCol, row);
    else
        FocusCell(Col(), row);
    // The move above scrolled the row just into view, to the last or the
    // first line; a found row stands in the middle.
    CentreRow(row);
    RedrawCurrentRow();
}

void TBStringGrid::ShowRowCentred(qint32 row)
{
    if (row < 0 || row >= RowCount())
        return;
    // whether it shows before it is made current, which scrolls it just
    // into view
    const bool shown = row >= TopRow() && row < TopRow() + VisibleRowCount();
    // SetRow scrolls just far enough; a row already on screen keeps the scroll position.
    if (row != Row())
        SetRow(row);
    if (!shown)
        CentreRow(row);
}

void TBStringGrid::CentreRow(qint32 row)
{
    const int visible = VisibleRowCount();
    // Nothing is centred with fewer than 3 visible rows or when all rows fit.
    if (visible >= 3 && RowCount() - FixedRows() > visible) {
        // The top row is clamped into the scrollable range. Example: 101 grid rows with 20
        // visible: row 50 gives top 40, row 5 gives 1, row 100 gives 90 clamped to 81.
        const int top = std::clamp(row - visible / 2, std::max(1, FixedRows()), std::max(1, RowCount() - visible));
        SetTopRow(top);
    }
}

bool TBStringGrid::RunRecordCallback(qint32 row, int code)
{
    TBrowseWork* s = State();
    // The marks callback is run only when the browse allows marks; the return value tells whether
    // it was run.
    if (!s || !s->H.Procs.MarksChangedProc || !MarksAllowed(*s))
        return false;
    s->H.Procs.MarksChangedProc(*s, row, code);
    ShowMarkedCount();
    return true;
}

void TBStringGrid::IncrementalSearch(char ch)
{
    // A keystroke is ignored when the column cannot be searched, a search is already running, or
    // the text is at its maximum length.
    if (!BrowseSearchSettings.ColumnSearchable || m_searchBusy
        || BrowseSearchSettings.FindText.size() >= BrowseSearchSettings.MaxLength)
        return;
    BrowseSearchSettings.FindText.append(base::UpCaseCz(ch));
    // The text is also capped at 80 bytes, whatever MaxLength allows.
    BrowseSearchSettings.FindText = BrowseSearchSettings.FindText.left(80);
    BrowseSearchSettings.Continue = false;
    m_typeAhead.clear();
    m_typeAheadLastKey = 0;
    m_searchBusy = true;
    InstallSearchFilter();
    // Each hit becomes the start of the next search, so typing narrows the match from the row
    // already found.
    qint32 from = Row();
    qint32 found = 0;
    for (;;) {
        const qint32 r = SearchFrom(from, BrowseSearchSettings.FindText, false);
        if (r > 0) {
            MoveToFound(r);
            from = r;
            found = r;
        } else {
            // A character that matches nothing is dropped again and the grid beeps; the previous
            // hit stays current.
            BrowseSearchSettings.FindText.chop(1);
            RedrawCurrentRow();
            base::BeepWarning();
        }
        // Keys typed during the search reach the filter here and wait in m_typeAhead; the loop
        // takes them one at a time until none remain, Escape was pressed or the text is full.
        QCoreApplication::processEvents();
        if (m_typeAhead.isEmpty() || m_typeAheadLastKey == base::kKeyEscape)
            break;
        if (BrowseSearchSettings.FindText.size() >= BrowseSearchSettings.MaxLength) {
            m_typeAhead.clear();
            break;
        }
        BrowseSearchSettings.FindText.append(m_typeAhead.at(0));
        m_typeAhead.remove(0, 1);
    }
    RemoveSearchFilter();
    m_searchBusy = false;
    // Escape during type-ahead leaves the cursor where the last search put it, without the final
    // move and redraw.
    if (found > 0 && m_typeAheadLastKey != base::kKeyEscape) {
        MoveToFound(found);
        RedrawCurrentRow();
    }
}

void TBStringGrid::FindNext(bool backward)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    qint32 start = Row();
    // With no pending text the last committed text, uppercased and capped at 80 bytes, is searched
    // from the current row itself.
    if (BrowseSearchSettings.FindText.isEmpty()) {
        BrowseSearchSettings.FindText = base::ToCp1250(s->LastReplaceText.toUpper()).left(80);
        BrowseSearchSettings.Continue = false;
        if (BrowseSearchSettings.FindText.isEmpty())
            return;
    } else if (BrowseSearchSettings.Anywhere) {
        // In anywhere mode the search continues past the current hit within the same row.
        BrowseSearchSettings.Continue = true;
    } else {
        BrowseSearchSettings.Continue = false;
        if (backward && BrowseSearchSettings.BackwardAllowed)
            start = start <= 1 ? RowCount() - 1 : start - 1;
        else
            start = start >= RowCount() - 1 ? 1 : start + 1;
    }
    // Searching backward is possible only where the settings allow it; Forward and Continue are
    // reset after the search so other searches start from defaults.
    BrowseSearchSettings.Forward = !(backward && BrowseSearchSettings.BackwardAllowed);
    const qint32 r = SearchFrom(start, BrowseSearchSettings.FindText, true);
    BrowseSearchSettings.Continue = false;
    BrowseSearchSettings.Forward = true;
    if (r > 0)
        MoveToFound(r);
    else
        TakePendingFindText();
}

void TBStringGrid::ClipboardSearch(bool backward)
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // The clipboard's first 80 characters, cut to the search length and uppercased byte by byte,
    // replace the pending text, and the search starts at the current row.
    QByteArray bytes = base::ToCp1250(text.left(80)).left(BrowseSearchSettings.MaxLength);
    for (char& ch : bytes)
        ch = base::UpCaseCz(ch);
    BrowseSearchSettings.FindText = bytes;
    BrowseSearchSettings.HitOffset = 0;
    BrowseSearchSettings.Continue = false;
    TBrowseWork* s = State();
    const qint32 start = Row();
    BrowseSearchSettings.Forward = !(backward && BrowseSearchSettings.BackwardAllowed);
    const qint32 r = s ? SearchFrom(start, bytes, true) : 0;
    BrowseSearchSettings.Forward = true;
    if (r > 0)
        MoveToFound(r);
    else
        TakePendingFindText();
}

// Searches every column of the table. With ask it prompts for the text first and turns on anywhere
// mode; without ask it repeats with the pending or last committed text.
void TBStringGrid::WholeTableSearch(bool ask, bool backward)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    QByteArray text = BrowseSearchSettings.FindText;
    if (text.isEmpty())
        text = base::ToCp1250(s->LastReplaceText.toUpper());
    if (ask) {
        if (!BrowseSearchSettings.ColumnSearchable) {
            base::BeepWarning();
            return;
        }
        QString answer = base::FromCp1250(text);
        const bool savedUpper = ui::AskUpperCase;
        // The prompt forces uppercase input; the global setting is restored right after.
        ui::AskUpperCase = true;
        const int result = base::AskString(QStringLiteral("Vyhledání:"), answer, base::kScreenColumns - 21);
        ui::AskUpperCase = savedUpper;
        if (result != 1 || answer.isEmpty())
            return;
        text = base::ToCp1250(answer.toUpper());
        BrowseSearchSettings.Anywhere = true;
    }
    if (text.isEmpty())
        return;
    s->LastReplaceText = base::FromCp1250(text);
    const int savedColumn = s->CurrentColumn;
    // A pending text means the last search found something; the next search must then start after
    // that hit, not on it.
    const bool pending = !BrowseSearchSettings.FindText.isEmpty();
    BrowseSearchSettings.Forward = !(backward && BrowseSearchSettings.BackwardAllowed);
    BrowseSearchSettings.StartColumn = s->CurrentColumn;
    qint32 start = Row();
    if (BrowseSearchSettings.Anywhere) {
        // In anywhere mode Continue moves past the current hit, but only when searching forward.
        BrowseSearchSettings.Continue = pending && BrowseSearchSettings.Forward;
    } else if (pending) {
        BrowseSearchSettings.Continue = false;
        // From the start of the text the next search starts in the next column, or in column 1 of
        // the next row after the last column (wrapping to row 1); backward it is the previous
        // column, or the last column of the previous row.
        if (BrowseSearchSettings.Forward) {
            if (s->CurrentColumn < int(s->Table.size()))
                ++s->CurrentColumn;
            else {
                s->CurrentColumn = 1;
                start = start >= RowCount() - 1 ? 1 : start + 1;
            }
        } else if (s->CurrentColumn > 1) {
            --s->CurrentColumn;
        } else {
            s->CurrentColumn = int(s->Table.size());
            start = start <= 1 ? RowCount() - 1 : start - 1;
        }
    }
    base::SearchAllColumns = 1;
    MakeBrowseCurrent(s);
    InstallSearchFilter();
    s->LastKey = 0;
    // The search may leave CurrentColumn on the column where it found the text; on a miss the
    // column saved before is restored below.
    const qint32 r = base::SearchText(start, text);
    QCoreApplication::processEvents();
    RemoveSearchFilter();
    BrowseSearchSettings.Continue = false;
    if (r > 0) {
        BrowseSearchSettings.FindText = text;
        // The grid scrolls horizontally so the found column comes into view, never to the left of
        // the fixed columns.
        if (s->CurrentColumn - 1 != Col() && s->CurrentColumn - 1 >= LeftCol() + VisibleColCount())
            SetLeftCol(std::max(FixedCols(), s->CurrentColumn - 1));
        else if (s->CurrentColumn - 1 < LeftCol() && s->CurrentColumn - 1 >= FixedCols())
            SetLeftCol(s->CurrentColumn - 1);
        base::BrowseSetSearchColumn();
        MoveToFound(r);
        if (m_owner)
            m_owner->ShowSortOrder();
    } else {
        s->CurrentColumn = savedColumn;
        base::BrowseSetSearchColumn();
    }
    BrowseSearchSettings.Forward = true;
    viewport()->update();
}

void TBStringGrid::ExtendSearchText()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    const int used = BrowseSearchSettings.FindText.size();
    // The text cannot grow beyond the characters left in the search field after the hit offset.
    if (used >= BrowseSearchSettings.MaxLength - BrowseSearchSettings.HitOffset)
        return;
    int column = s->CurrentColumn - 1;
    if (IsLabelLine(*s, Row() - TopRow() + 1))
        column = BrowseFindColumnById(*s, 1) - 1;
    const QByteArray cell = base::ToCp1250(CellText(*s, TopRow(), Row(), column));
    // The next character after the hit is appended. Example: cell "NOVAK", offset 1, pending "O"
    // gives position 2 and text "OV".
    const int at = BrowseSearchSettings.HitOffset + used;
    if (at >= cell.size())
        return;
    BrowseSearchSettings.FindText.append(base::UpCaseCz(cell.at(at)));
    // In anywhere mode a changed text is searched forward again.
    if (BrowseSearchSettings.Anywhere)
        BrowseSearchSettings.Forward = true;
    RedrawCurrentRow();
}

void TBStringGrid::ShortenSearchText()
{
    if (!BrowseSearchSettings.FindText.isEmpty())
        BrowseSearchSettings.FindText.chop(1);
    if (BrowseSearchSettings.Anywhere)
        BrowseSearchSettings.Forward = true;
    RedrawCurrentRow();
}

// ---- Marks -------------------------------------------------------------------

void TBStringGrid::ToggleMarkAndMove(int code, int step)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    // The callback gets the row whose mark changed, before the cursor moves.
    const qint32 row = Row();
    // 0x80 flips the row's mark, the same mode MarkAll uses to invert the rows after the last full
    // byte.
    SetRecordMark(s->MarkBits, row, s->MarkCount, 0x80);
    RedrawCurrentRow();
    RunRecordCallback(row, code);
    ShowMarkedCount();
    if (step == 0)
        return;
    qint32 next = row + step;
    // Moving wraps: past the last data row to row 1, before row 1 to the last data row.
    if (next >= RowCount())
        next = 1;
    if (next < 1)
        next = RowCount() - 1;
    SetRow(next);
}

// Code 42 inverts all marks, 43 marks every row and 45 clears them; the code also goes to the
// marks callback.
void TBStringGrid::MarkAll(int code)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    // Before any change the callback is run with row 1 and code 0, except when marks are only
    // cleared.
    if (code != 45 && s->H.Procs.MarksChangedProc)
        s->H.Procs.MarksChangedProc(*s, 1, 0);
    const qint32 rows = s->RowCount;
    // Whole bytes hold 8 rows each and are set at once; the rows after them are set bit by bit.
    // Example: 19 rows give 2 bytes for rows 1–16 and single bits for rows 17–19.
    const int fullBytes = rows / 8;
    char* bits = s->MarkBits.data();
    if (code == 42) {
        for (int i = 0; i < fullBytes; ++i)
            bits[i] = char(~quint8(bits[i]));
        for (qint32 r = fullBytes * 8 + 1; r <= rows; ++r) {
            qint32 dummy = 0;
            // The count is computed after the loop, so this call gets a scratch counter.
            SetRecordMark(s->MarkBits, r, dummy, 0x80);
        }
        // Inverting makes the marked count the number of rows that were not marked.
        s->MarkCount = rows - s->MarkCount;
    } else {
        // Every byte is cleared before marking, so bits past the last row are zero.
        std::fill(bits, bits + s->MarkBits.size(), '\0');
        s->MarkCount = 0;
        if (code == 43) {
            std::fill(bits, bits + fullBytes, char(0xFF));
            for (qint32 r = fullBytes * 8 + 1; r <= rows; ++r)
                SetRecordMark(s->MarkBits, r, s->MarkCount, 1);
            s->MarkCount = rows;
        }
    }
    viewport()->update();
    RunRecordCallback(Row(), code);
    ShowMarkedCount();
}

void TBStringGrid::MoveToMarked(int step)
{
    TBrowseWork* s = State();
    if (!s || s->MarkCount == 0)
        return;
    TakePendingFindText();
    qint32 r = Row();
    // At most one full round of rows is searched from the current one, wrapping at both ends; the
    // first marked row is shown centred.
    for (qint32 i = 0; i < s->RowCount; ++i) {
        r += step;
        if (r > s->RowCount)
            r = 1;
        if (r < 1)
            r = s->RowCount;
        if (RowMarked(*s, r)) {
            ShowRowCentred(r);
            return;
        }
    }
}

// ---- Sort order --------------------------------------------------------------

void TBStringGrid::SwitchSortOrder()
{
    TBrowseWork* s = State();
    // Switching between file order and key order works only when the key covers every record and
    // the browse is not virtual.
    if (!s || !s->H.Key || s->Virtual() || s->H.Key->EntryCount != s->H.Key->RecCount)
        return;
    // AccessMode 1 reads in file order and 2 in key order; the marks are converted to the new
    // order and the record under the cursor is kept current.
    const bool toFile = s->AccessMode != 1;
    const quint32 record = RowToRecord(*s, Row());
    ConvertMarks(*s, !toFile);
    s->AccessMode = toFile ? 1 : 2;
    s->H.SOR = !toFile;
    base::BrowseSetSearchColumn();
    ShowRowCentred(RecordToRow(*s, record));
    if (m_owner)
        m_owner->ShowSortOrder();
    viewport()->update();
}

void TBStringGrid::ReverseSortOrder()
{
    TBrowseWork* s = State();
    // Reversal needs key order. Marks are mirrored to follow the rows, and the cursor keeps its
    // record. Example: of 100 rows, row 3 becomes row 98.
    if (!s || !s->H.Key || s->AccessMode == 1)
        return;
    const qint32 row = Row();
    s->H.Key->Descending = s->H.Key->Descending ? 0 : 1;
    base::ResortKey(*s->H.Key);
    MirrorMarks(*s);
    ShowRowCentred(s->RowCount - row + 1);
    if (m_owner)
        m_owner->ShowSortOrder();
    viewport()->update();
}

// ---- Keys --------------------------------------------------------------------

void TBStringGrid::CopyCell()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    int column = s->CurrentColumn - 1;
    if (IsLabelLine(*s, Row() - TopRow() + 1))
        column = BrowseFindColumnById(*s, 1) - 1;
    QString text = CellText(*s, TopRow(), Row(), column);
    // With a pending search the highlighted hit is copied, otherwise the cell's first MaxLength
    // characters; the copy commits the search text.
    const int length = BrowseSearchSettings.FindText.isEmpty() ? BrowseSearchSettings.MaxLength
                                                               : int(BrowseSearchSettings.FindText.size());
    text = text.mid(BrowseSearchSettings.FindText.isEmpty() ? 0 : BrowseSearchSettings.HitOffset, length);
    QGuiApplication::clipboard()->setText(text);
    TakePendingFindText();
}

void TBStringGrid::CloseBrowse(bool cancel)
{
    TBrowseWork* s = State();
    if (!s || !m_owner)
        return;
    // The current row is stored as the result only when the browse is accepted; Cancelled tells
    // callers which way it closed.
    if (!cancel)
        s->CurrentRecord = Row();
    BrowseSearchSettings.Cancelled = cancel;
    m_owner->CloseWithResult(!cancel);
}

void TBStringGrid::SetSearchForRow()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    try {
        // Label lines search the label's text, with its length and position taken from the browse
        // header.
        if (IsLabelLine(*s, Row() - TopRow() + 1)) {
            BrowseSearchSettings.MaxLength = s->H.LSP;
            base::SearchFieldPos = s->H.ZAC;
        } else {
            base::BrowseSetSearchColumn();
        }
    } catch (...) {
    }
}

void TBStringGrid::SkipLabels(bool back)
{
    TBrowseWork* s = State();
    if (!s || !s->H.Procs.RecordTextProc)
        return;
    // Without a record text handler there are no label lines to skip; otherwise the cursor moves
    // past them in the direction it was going.
    qint32 row = Row();
    SkipLabelRows(*s, row, back);
    if (row != Row())
        SetRow(row);
}

bool TBStringGrid::viewportEvent(QEvent* event)
{
    // Only tooltips are handled here; every other event goes to the grid.
    if (event->type() != QEvent::ToolTip)
        return TRAStringGrid::viewportEvent(event);
    // The hint of a cell: its text when it is wider than the cell, or the
    // column's hint over a title.
    TBrowseWork* s = State();
    auto* help = static_cast<QHelpEvent*>(event);
    int column = -1, row = -1;
    MouseToCell(help->pos().x(), help->pos().y(), column, row);
    if (!s || column < 0 || row < 0 || column >= int(s->Table.size())) {
        QToolTip::hideText();
        return true;
    }
    // On a label line the hint shows the text of the column with id 1, measured against the whole
    // viewport width.
    const bool label = row >= 1 && IsLabelLine(*s, row - TopRow() + 1);
    if (label)
        column = std::max(0, BrowseFindColumnById(*s, 1) - 1);
    QString text;
    if (row == 0 && !s->Column(column + 1).HNT.trimmed().isEmpty())
        text = s->Column(column + 1).HNT.trimmed();
    else
        text = TrimRightText(CellText(*s, TopRow(), row, column));
    const int room = label ? viewport()->width() : ColWidth(column);
    // A hint is shown only when its text is wider than its room; this holds for a title's column
    // hint too.
    if (text.isEmpty() || QFontMetrics(font()).horizontalAdvance(text) <= room) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, viewport(), CellRect(column, row));
    return true;
}

void TBStringGrid::DoCtecka()
{
    if (m_owner && m_owner->Source() && m_owner->Source()->OnCtecka)
        m_owner->Source()->OnCtecka(this, m_reader.Code());
}

void TBStringGrid::keyPressEvent(QKeyEvent* event)
{
    // Every key is accepted, so none reach the parent window.
    HandleKey(event->key(), event->modifiers(), event->text());
    event->accept();
}

void TBStringGrid::HandleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    TBrowseWork* s = State();
    // m_keyGuard stops a key handled from inside a hook or callback from being handled again.
    if (!s || m_keyGuard)
        return;
    // Keys are ignored while a search runs; the type-ahead filter collects them instead.
    if (m_searchBusy)
        return;
    TBrowSource* source = m_owner ? m_owner->Source() : nullptr;
    // Barcode reader input.
    if (source && source->OnCtecka) {
        QChar ch = text.isEmpty() ? QChar() : text.at(0);
        // Ctrl+B and Ctrl+C reach the barcode reader as the control characters 2 and 3.
        if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_B || key == Qt::Key_C))
            ch = QChar(key == Qt::Key_B ? 2 : 3);
        // Escape cancels a code being read and is not handled further.
        if (key == Qt::Key_Escape && m_reader.Reading()) {
            m_reader.Cancel();
            return;
        }
        if (!ch.isNull()) {
            const auto result = m_reader.Take(ch);
            // The reader either completes a code, which runs the source's reader handler, or
            // swallows the character as part of a code; anything else goes on as a normal key.
            if (result == ui::TBarcodeReader::CodeRead) {
                DoCtecka();
                return;
            }
            if (result == ui::TBarcodeReader::Swallowed)
                return;
        }
    }
    // The guard is cleared on every return from here on.
    struct TGuard {
        bool& flag;
        explicit TGuard(bool& f) : flag(f) { flag = true; }
        ~TGuard() { flag = false; }
    } guard(m_keyGuard);
    if (source && source->OnKeyCatch) {
        bool skip = false;
        // m_hookRunning stops paints during the hook from loading rows.
        m_hookRunning = true;
        source->OnKeyCatch(this, key, modifiers, skip);
        m_hookRunning = false;
        // The hook may set the key to 0 to consume it, or set skip to give it straight to the
        // grid's default handling.
        if (key == 0)
            return;
        if (skip) {
            GridKey(key, modifiers);
            return;
        }
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    // In edit mode a printable character starts the cell's editor when TypedOnGrid accepts it; the
    // keypad operators are kept for marking.
    const bool rowSelect = Options() & goRowSelect;
    // In edit mode a character typed on the grid starts the cell's editor
    // (the gray operator keys keep their marking).
    if (m_owner && m_owner->EditMode() && !ctrl && !alt && !text.isEmpty() && text.at(0).unicode() >= 32
        && text.at(0).unicode() != 127 && !(keypad && QStringLiteral("+-*/").contains(text.at(0)))
        && m_owner->TypedOnGrid(text))
        return;
    SetSearchForRow();
    // Shift+Left/Right extend or shorten the search text and Ctrl+Shift+Left/Right change the
    // search column; these and Shift+F2 keep the pending text.
    if (NavigationKey(key) && !(shift && (key == Qt::Key_Left || key == Qt::Key_Right))
        && !(shift && key == Qt::Key_F2) && !(ctrl && shift && (key == Qt::Key_Left || key == Qt::Key_Right)))
        TakePendingFindText();
    BrowseSearchSettings.LastCommand = key;
    const bool marks = MarksAllowed(*s);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Shift+Enter does not close; it goes on to the handling after this switch.
        if (ctrl && shift)
            break;
        CloseBrowse(false);
        return;
    case Qt::Key_Escape:
        // Escape does not close the browse while a mouse button is held.
        if (m_owner && m_owner->MouseButtonHeld())
            return;
        CloseBrowse(true);
        return;
    case Qt::Key_Up:
        if (ctrl && shift) {
            if (marks)
                MoveToMarked(-1);
            return;
        }
        if (shift && marks) {
            ToggleMarkAndMove(72, -1);
            return;
        }
        // The move keeps the loaded rows; the paint after a scroll loads them anyway, since it
        // covers the whole viewport.
        KeepRows = true;
        // Up wraps from the first data row to the last.
        if (Row() <= FixedRows())
            SetRow(RowCount() - 1);
        else
            GridKey(key, Qt::NoModifier);
        SkipLabels(true);
        return;
    case Qt::Key_Down:
        if (ctrl && shift) {
            if (marks)
                MoveToMarked(1);
            return;
        }
        if (shift && marks) {
            ToggleMarkAndMove(80, 1);
            return;
        }
        // Ctrl+Down is the one posted by Ctrl+Insert below; arriving clears the flag.
        if (ctrl)
            m_pendingCtrlDown = false;
        KeepRows = true;
        // Down wraps from the last data row to the first.
        if (Row() >= RowCount() - 1)
            SetRow(1);
        else
            GridKey(key, Qt::NoModifier);
        SkipLabels(false);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl && shift) {
            TakePendingFindText();
            s->FirstScrollColumn = quint16(LeftCol() + 1);
            s->LastVisibleColumn = quint16(LeftCol() + VisibleColCount());
            // The search column moves among the columns now visible, bounded by the first scroll
            // column and last visible column stored just above.
            BrowseCycleSearchColumn(*s, key == Qt::Key_Right ? 't' : 's');
            viewport()->update();
            return;
        }
        if (shift) {
            if (key == Qt::Key_Right)
                ExtendSearchText();
            else
                ShortenSearchText();
            return;
        }
        // In a browse opened as a menu item, Left and Right close it as cancelled.
        if (m_owner && m_owner->MenuItem()) {
            CloseBrowse(true);
            return;
        }
        if (rowSelect) {
            // With row selection Left and Right scroll one column, between the first non-fixed
            // column and the last left column possible.
            if (ColCount() > 1)
                SetLeftCol(key == Qt::Key_Right ? std::min(MaxLeftCol(), LeftCol() + 1)
                                                : std::max(FixedCols(), LeftCol() - 1));
            FocusCell(LeftCol(), Row());
            return;
        }
        GridKey(key, modifiers);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        m_noPainting = true;
        GridKey(key, Qt::NoModifier);
        m_noPainting = false;
        viewport()->update();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ctrl+Home and Ctrl+End jump to the first or last data row when cells are selectable.
        if (ctrl && !rowSelect) {
            SetRow(key == Qt::Key_Home ? 1 : RowCount() - 1);
            return;
        }
        GridKey(key, modifiers);
        return;
    case Qt::Key_Insert:
        if (shift) {
            if (m_owner)
                m_owner->ToggleEditMode();
            return;
        }
        if (marks) {
            if (ctrl) {
                // With Ctrl held the grid moves the row itself: the Down
                // that follows comes as a key of its own, after this one.
                ToggleMarkAndMove(82, 0);
                // The mark is toggled without moving, and a Ctrl+Down is posted to move afterwards
                // as a key of its own.
                m_pendingCtrlDown = true;
                QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier));
                return;
            }
            ToggleMarkAndMove(82, 1);
            return;
        }
        break;
    case Qt::Key_Backspace:
        ShortenSearchText();
        return;
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
        // Gray slash comes only from the keypad; the star, plus and minus of the main keyboard are
        // taken as well, but when they typed a character they fall through to the search.
        if (keypad || key == Qt::Key_Asterisk || key == Qt::Key_Plus || key == Qt::Key_Minus) {
            if (!marks)
                break;
            if (key == Qt::Key_Slash) {
                if (ctrl) {
                    // Ctrl+Gray / marks rows by the pending search text; with Shift it passes
                    // true, which the help lists as removing the marks.
                    if (!BrowseSearchSettings.FindText.isEmpty() && BrowseMarkByText(shift, QString())) {
                        ShowMarkedCount();
                        viewport()->update();
                    }
                    return;
                }
                if (!s->H.Procs.ExtMarkProc)
                    break;
                bool handled = false;
                int code = 47, visible = VisibleRowCount(), top = TopRow(), row = Row();
                // The extended marking handler gets the code 47, the visible row count, the top
                // and current rows, and tells whether the grid must repaint.
                if (s->H.Procs.ExtMarkProc(*s, handled, code, visible, top, row))
                    viewport()->update();
                ShowMarkedCount();
                return;
            }
            // Typed characters search.
            if (!keypad && !text.isEmpty() && (key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Asterisk))
                break; // typed characters search
            // The codes match the MarkAll codes: 42 for the star, 43 for plus, 45 for minus.
            MarkAll(key == Qt::Key_Asterisk ? 42 : key == Qt::Key_Plus ? 43 : 45);
            return;
        }
        break;
    case Qt::Key_F1:
        if (ctrl && shift)
            ShowDebugInfo();
        else
            ShowBrowseHelp();
        return;
    case Qt::Key_F2:
        if (shift && m_owner) {
            m_owner->ColumnList();
            return;
        }
        break;
    case Qt::Key_F9:
        // Ctrl+Shift+F9 reverses the order; plain F9 switches between key order and file order.
        if (ctrl && shift)
            ReverseSortOrder();
        else if (!ctrl && !shift)
            SwitchSortOrder();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ctrl) {
            if (key == Qt::Key_Backtab || shift)
                PreviousDetailPanel();
            else
                NextDetailPanel();
            return;
        }
        break;
    default:
        break;
    }
    // Ctrl+Alt with G, K or L switches between searching anywhere and from the start of the text.
    if (ctrl && alt && (key == Qt::Key_G || key == Qt::Key_K || key == Qt::Key_L)) {
        TakePendingFindText();
        BrowseSearchSettings.Anywhere = !BrowseSearchSettings.Anywhere;
        viewport()->update();
        return;
    }
    if (ctrl && alt && key == Qt::Key_F) {
        WholeTableSearch(false, shift);
        return;
    }
    if (ctrl && !alt) {
        switch (key) {
        case Qt::Key_L:
        case Qt::Key_G:
            FindNext(shift);
            return;
        case Qt::Key_V:
            ClipboardSearch(shift);
            return;
        case Qt::Key_F:
            WholeTableSearch(true, shift);
            return;
        case Qt::Key_S:
            if (marks && s->H.Procs.MarksChangedProc) {
                // Ctrl+S runs the marks callback with row 0 and code 0 and refreshes the count;
                // the help calls this recalculating the sums of marked records.
                s->H.Procs.MarksChangedProc(*s, 0, 0);
                ShowMarkedCount();
            }
            return;
        case Qt::Key_D:
            if (m_owner)
                m_owner->DatabaseExport();
            return;
        case Qt::Key_H:
            if (m_owner)
                m_owner->SetSpeedBarVisible(!m_owner->SpeedBarVisible());
            return;
        case Qt::Key_O:
            if (m_owner) {
                if (shift)
                    m_owner->DefaultShape();
                else
                    RefitWindow(0);
            }
            return;
        case Qt::Key_R:
            if (m_owner)
                m_owner->RefreshContext();
            return;
        case Qt::Key_A:
            if (shift && BrowseReplaceText()) {
                ShowMarkedCount();
                viewport()->update();
            }
            return;
        case Qt::Key_C:
            CopyCell();
            return;
        default:
            break;
        }
    }
    if (!ctrl && !alt && !text.isEmpty()) {
        const QChar ch = text.at(0);
        if (ch.unicode() >= 32) {
            QChar character = ch;
            int vk = key;
            bool skip = false;
            if (source && source->OnCharCatch) {
                Qt::KeyboardModifiers none = Qt::NoModifier;
                // The character handler may replace the character, or set it to null to consume
                // the key.
                source->OnCharCatch(this, character, vk, none, skip);
                if (character.isNull())
                    return;
            }
            const QByteArray bytes = base::ToCp1250(QString(character));
            // Only characters with a CP1250 byte from 32 to 254 start an incremental search;
            // others go to the grid.
            if (!bytes.isEmpty() && quint8(bytes.at(0)) >= 32 && quint8(bytes.at(0)) <= 254) {
                IncrementalSearch(bytes.at(0));
                return;
            }
        }
    }
    GridKey(key, modifiers);
}

// ---- Mouse and scrolling -------------------------------------------------------

void TBStringGrid::mousePressEvent(QMouseEvent* event)
{
    // m_mousePress makes mouse moves ignored while the press is being handled.
    m_mousePress = true;
    TakePendingFindText();
    // In edit mode a click on a data cell focuses it only when the column is editable and the
    // owner's edit check passes, and never reaches the grid's own handling.
    if (m_owner && m_owner->EditMode()) {
        int column = -1, row = -1;
        const QPoint p = event->position().toPoint();
        MouseToCell(p.x(), p.y(), column, row);
        if (row >= 1 && column >= 0) {
            if (m_owner->GridEditCheck() && State() && column < int(State()->Table.size())
                && State()->Column(column + 1).ED)
                FocusCell(column, row);
            m_mousePress = false;
            return;
        }
    }
    if (m_owner)
        m_owner->RememberMouse(event->modifiers(), event->buttons());
    TRAStringGrid::mousePressEvent(event);
    m_mousePress = false;
}

void TBStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position is kept for the double-click handler, which gets it rather than the
    // double click's own position.
    m_lastMouseUp = event->position().toPoint();
    TRAStringGrid::mouseReleaseEvent(event);
    if (m_owner)
        m_owner->ForgetMouse();
}

void TBStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mousePress)
        return;
    TRAStringGrid::mouseMoveEvent(event);
}

void TBStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    TRAStringGrid::mouseDoubleClickEvent(event);
    if (OnDblRaClick)
        OnDblRaClick(this, m_lastMouseUp.x(), m_lastMouseUp.y());
    int column = -1, row = -1;
    const QPoint p = event->position().toPoint();
    MouseToCell(p.x(), p.y(), column, row);
    TBrowseWork* s = State();
    if (s && row == 0 && column >= 0 && column < int(s->Table.size())) {
        const TBrowseColumn& c = s->Column(column + 1);
        // A double click on the title of a searchable column switches search mode when it is
        // already the search column, or makes it the search column.
        if (c.HasField() || c.ToText) {
            if (s->CurrentColumn == column + 1)
                BrowseSearchSettings.Anywhere = !BrowseSearchSettings.Anywhere;
            else {
                TakePendingFindText();
                s->CurrentColumn = column + 1;
                base::BrowseSetSearchColumn();
            }
            viewport()->update();
        }
    } else if (row >= 1 && m_owner) {
        // A double click on a data row goes to the owner.
        m_owner->DoubleClickRow();
    }
}

void TBStringGrid::scrollContentsBy(int dx, int dy)
{
    // Only the user's scrolling commits the search text; the grid scrolling
    // to show a found or current row keeps it for the next typed character.
    if (UpdatingScrollBars()) {
        TRAStringGrid::scrollContentsBy(dx, dy);
        return;
    }
    // In edit mode, scrolling is refused while the owner's edit check fails.
    if (m_owner && m_owner->EditMode() && !m_owner->GridEditCheck())
        return;
    TakePendingFindText();
    TRAStringGrid::scrollContentsBy(dx, dy);
}

bool TBStringGrid::SelectCell(int column, int row)
{
    if (!TRAStringGrid::SelectCell(column, row))
        return false;
    // The owner hears of the selection through the event queue, so it runs after the grid has
    // finished changing cells.
    if (m_owner)
        QMetaObject::invokeMethod(
            m_owner, [o = m_owner, row]() { o->GridCellSelected(row); }, Qt::QueuedConnection);
    return true;
}

void TBStringGrid::TopLeftChanged()
{
    TRAStringGrid::TopLeftChanged();
    if (m_owner)
        m_owner->GridTopLeftChanged();
}

void TBStringGrid::ColumnMoved(int from, int to)
{
    TRAStringGrid::ColumnMoved(from, to);
    if (m_owner)
        m_owner->GridColumnMoved(from, to);
}

// ---- Detail panels -------------------------------------------------------------

void TBStringGrid::CollectDetailPanels()
{
    TBrowSource* source = m_owner ? m_owner->Source() : nullptr;
    m_panels.clear();
    m_fixedPanel = false;
    m_narrowest = 0;
    if (!source)
        return;
    // The source's init event runs first and may change which panels there are and whether they
    // are shown.
    source->FireDetPanInit();
    if (!source->ShowDetPan)
        return;
    for (TRBrowPan* panel : source->DetailPanels()) {
        // Up to 10 enabled panels are taken; disabled or null ones are skipped.
        if (!panel || !panel->isEnabled() || m_panels.size() >= 10)
            continue;
        m_panels.push_back(panel);
        // m_narrowest becomes the rightmost edge of any child not explicitly hidden, plus 8, so
        // the window never cuts a panel's content.
        for (QWidget* child : panel->findChildren<QWidget*>())
            if (child->isVisible() || !child->isHidden())
                m_narrowest = std::max(m_narrowest, child->geometry().right() + 8);
    }
    for (TRBrowPan* panel : m_panels)
        m_owner->AdoptDetailPanel(panel);
    const auto indexOf = [&](TRBrowPan* p) {
        const auto it = std::find(m_panels.begin(), m_panels.end(), p);
        return it == m_panels.end() ? 0 : int(it - m_panels.begin()) + 1;
    };
    // A fixed panel stays active and turns off panel cycling; the initial panel applies only when
    // none is active yet.
    if (source->FixedDetPan && indexOf(source->FixedDetPan) > 0) {
        m_activePanel = indexOf(source->FixedDetPan);
        m_fixedPanel = true;
    } else if (source->InitDetPan && indexOf(source->InitDetPan) > 0 && m_activePanel == 0) {
        m_activePanel = indexOf(source->InitDetPan);
    }
    // m_activePanel is 1-based, with 0 meaning no panel.
    if (m_activePanel > int(m_panels.size()))
        m_activePanel = 0;
}

void TBStringGrid::ShowDetailPanel(qint32 row, bool show, bool force)
{
    if (!m_owner)
        return;
    TRBrowPan* panel = m_activePanel > 0 && m_activePanel <= int(m_panels.size())
                           ? m_panels[size_t(m_activePanel - 1)]
                           : nullptr;
    QWidget* area = m_owner->DetailArea();
    // Heights are compared before and after with -1 for a hidden area, so showing or hiding counts
    // as a change.
    const int before = area->isHidden() ? -1 : area->height();
    m_owner->ShowDetailArea(panel);
    if (panel && show)
        panel->BrowFill(State(), row, force);
    // A detail area that grew over the grid makes the window grow with it.
    const int after = area->isHidden() ? -1 : area->height();
    if (after != before && after >= 0 && !m_owner->EditMode()) {
        // Activating the layout first makes height() reflect the new area.
        if (m_owner->layout())
            m_owner->layout()->activate();
        // The window is refitted only when the grid is left shorter than the detail area plus 5
        // pixels; it is done twice in a row.
        if (height() < after + 5) {
            RefitWindow(0);
            RefitWindow(0);
        }
    }
    // A source with a panel change handler gets the event; otherwise the status bars are flickered
    // when a panel is shown.
    if (m_owner->Source()) {
        if (m_owner->Source()->OnDetPanChange)
            m_owner->Source()->FireDetPanChange(m_activePanel, panel, show);
        else if (show)
            m_owner->FlickerStatusBars();
    }
}

void TBStringGrid::NextDetailPanel()
{
    if (m_panels.empty() || m_fixedPanel)
        return;
    // Cycling includes 0, no panel. Example: with 3 panels, 0, 1, 2, 3, 0.
    m_activePanel = m_activePanel >= int(m_panels.size()) ? 0 : m_activePanel + 1;
    ShowDetailPanel(Row(), true, true);
    if (m_owner)
        m_owner->UpdateDetailButton();
}

void TBStringGrid::PreviousDetailPanel()
{
    if (m_panels.empty() || m_fixedPanel)
        return;
    m_activePanel = m_activePanel <= 0 ? int(m_panels.size()) : m_activePanel - 1;
    ShowDetailPanel(Row(), true, true);
    if (m_owner)
        m_owner->UpdateDetailButton();
}

void TBStringGrid::RestoreDetailPanels()
{
    if (m_owner)
        for (TRBrowPan* panel : m_panels)
            m_owner->ReturnDetailPanel(panel);
    m_panels.clear();
}

QString TBStringGrid::DetailPanelName() const
{
    if (m_activePanel > 0 && m_activePanel <= int(m_panels.size()))
        return m_panels[size_t(m_activePanel - 1)]->objectName();
    return {};
}

// ---- Help windows ----------------------------------------------------------------

QStringList TBStringGrid::BrowseHelpLines() const
{
    const TBrowseWork* s = State();
    QStringList lines;
    if (!s)
        return lines;
    // Characters shown as arrow and marker glyphs in the help lines.
    const QString up = QString(QChar(0x18)), down = QString(QChar(0x19)), right = QString(QChar(0x1A)),
                  left = QString(QChar(0x1B)), smile = QString(QChar(0x01));
    lines << QString() << QStringLiteral(" F1                - tato nápověda")
          << QStringLiteral(" navigační klávesy - ") + up + QLatin1Char(',') + down
                 + QStringLiteral(",PgUp,PgDn,Home,End,Ctrl/") + up + QLatin1Char(',') + down
                 + QStringLiteral(",Home,End");
    // The F9 line appears only when the key covers every record, which is when SwitchSortOrder
    // works.
    const bool wholeKey = s->H.Key && s->H.Key->EntryCount == s->H.Key->RecCount;
    if (wholeKey && !KeyColumnNames(*s).isEmpty())
        lines << QStringLiteral(" F9                - výpis nesetříděně nebo")
              << QStringLiteral("                     dle ") + KeyColumnNames(*s);
    // The order reversal line appears only in key order, and tells the current direction.
    if (s->H.Key && s->AccessMode != 1)
        lines << QStringLiteral(" Ctrl/Shift/F9     - přepínání setřídění vzestupně a sestupně")
              << QStringLiteral("                  >> nyní je setřídění nastaveno ")
                     + (s->H.Key->Descending ? QStringLiteral("sestupně") : QStringLiteral("vzestupně"));
    lines << QStringLiteral(" stisk znaků       - vyhledání prvního výskytu stisknutých znaků")
          << QStringLiteral(" Shift/") + right + smile + QStringLiteral("          - označení znaků pro vyhledání Ctrl/L,G")
          << QStringLiteral(" Ctrl/L,G          - vyhledání dalšího výskytu")
          << QStringLiteral(" Ctrl/Shift/L,G    - vyhledání předchozího výskytu")
          << QStringLiteral(" Ctrl/Alt/L,G,K    - vyhledávání od začátku textu nebo uvnitř")
          << QStringLiteral("                  >> nyní je vyhledávání nastaveno ")
                 + (BrowseSearchSettings.Anywhere ? QStringLiteral("uvnitř") : QStringLiteral("od začátku"))
          << QStringLiteral(" Ctrl/Shift/") + right + left + smile + QStringLiteral("   - změna sloupce pro vyhledávání");
    // The column scrolling line appears only when some shown columns lie outside the visible
    // range.
    if (CountShownScrolledColumns() + CountShownFixedColumns() < CountShownColumns())
        lines << QStringLiteral(" ") + right + left + QStringLiteral(",Ctrl/") + right + left
                     + QStringLiteral("     - posun zobrazovaných sloupců");
    const bool marks = MarksAllowed(*s);
    if (marks) {
        lines << QStringLiteral(" Ctrl/Shift/") + up + QLatin1Char(',') + down + QStringLiteral("    - pohyb po označených řádcích")
              << QStringLiteral(" Ins,Shift/") + up + QLatin1Char(',') + down + QStringLiteral("     - označování jednotlivých řádků")
              << QStringLiteral(" Gray +/-          - označení/odznačení všech řádků")
              << QStringLiteral(" Gray *            - inverze označení všech řádků");
        if (s->H.Procs.ExtMarkProc)
            lines << QStringLiteral(" Gray /            - rozšířené označení dle kontextu");
        if (s->H.Procs.MarksChangedProc)
            lines << QStringLiteral(" Ctrl/S            - přepočtení součtu za označené věty");
    }
    if (!m_panels.empty() && !m_fixedPanel)
        lines << QStringLiteral(" Ctrl/Tab          - zobrazení doplňujících údajů");
    if (s->FirstEditColumn > 0)
        lines << QStringLiteral(" Shift/Ins         - přepnutí do editování položek")
              << QStringLiteral(" Ctrl/Shift/Enter  - směr pohybu v editaci na klávesu Enter")
              << QStringLiteral(" Esc                 v režimu editace - konec režimu editace");
    lines << QStringLiteral(" Shift/F2          - seznam sloupečků browse");
    if (m_owner && m_owner->DatabaseButtonVisible())
        lines << QStringLiteral(" Ctrl/D            - export ve formátu DBF do databáze dBase");
    lines << QStringLiteral(" Ctrl/F            - vyhledání v celé tabulce")
          << QStringLiteral(" Ctrl/Alt/F        - vyhledání dalšího výskytu v celé tabulce");
    if (marks)
        lines << QStringLiteral(" Ctrl/Gray /       - označení vět dle právě vyhled. řetězce")
              << QStringLiteral(" Ctrl/Shift/Gray / - zrušení označení vět dle vyhled. řetězce");
    lines << QStringLiteral(" Ctrl/H            - zobrazení/skrytí panelu s tlačítky")
          << QStringLiteral(" Ctrl/O            - optimalizace velikosti okna")
          << QStringLiteral(" Ctrl/Shift/O      - nastavení výchozího tvaru browse")
          << QStringLiteral(" Ctrl/V            - vyhledání řetězce dle ClipBoardu - schránky")
          << QStringLiteral(" Ctrl/Shift/V      - vyhledání dle ClipBoardu - předchozí výskyt");
    if (marks)
        lines << QStringLiteral(" Ctrl/myš          - označení/odznačení jednotlivého řádku")
              << QStringLiteral(" Shift/myš         - označení/odznačení bloku řádků")
              << QStringLiteral(" Ctrl/Shift/myš    - odznačení bloku řádků");
    lines << QString() << QStringLiteral("          ClipBoard - schránka")
          << QStringLiteral(" ClipBoard lze naplnit kombinací Ctrl/C. Do ClipBoardu se")
          << QStringLiteral(" zkopíruje právě hledaný řetězec, pokud je zvýrazněný,")
          << QStringLiteral(" nebo celý obsah políčka aktivního řádku a sloupečku.") << QString();
    // The search text shown is the pending one, or else the last committed one.
    const QString pending = BrowseSearchSettings.FindText.isEmpty() ? s->LastReplaceText
                                                                    : base::FromCp1250(BrowseSearchSettings.FindText);
    lines << QStringLiteral("    Naposledy vyhledávaný řetězec:") << QStringLiteral(" \"") + pending + QLatin1Char('"');
    // Only the clipboard's first line, within its first 80 characters, is shown.
    QString clip = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text().left(80) : QString();
    const qsizetype br = clip.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (br >= 0)
        clip = clip.left(br);
    lines << QStringLiteral("    Řetězec dle ClipBoardu Windows:") << QStringLiteral(" \"") + clip + QLatin1Char('"');
    return lines;
}

void TBStringGrid::ShowBrowseHelp()
{
    for (const QString& line : BrowseHelpLines())
        ui::QuickHelpAddLine(line);
    ui::QuickHelpShow(QStringLiteral(" Nápověda pro ovládání listování (Browse)"));
}

QStringList TBStringGrid::DebugInfoLines() const
{
    const TBrowseWork* s = State();
    QStringList lines;
    if (!s)
        return lines;
    const bool keyed = s->H.Key != nullptr;
    // pad widens the short labels so they line up with the longer labels the keyed lines use.
    const QString pad = keyed ? QStringLiteral("      ") : QString();
    // Addresses are shown as their low 32 bits in 8 uppercase hex digits after a '$'.
    auto hex = [](const void* p) {
        return QStringLiteral("$") + QStringLiteral("%1").arg(quintptr(p) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper();
    };
    lines << QString();
    base::TKeyedFile* key = s->H.Key;
    // The data file comes from the header or, when that is absent, from the key.
    base::TDataFile* file = s->H.DataFile ? s->H.DataFile : keyed ? key->DataFile : nullptr;
    if (file)
        lines << QStringLiteral("Jméno datového souboru:  ") + pad + file->Name;
    else if (keyed && !key->DataFileName.isEmpty())
        lines << QStringLiteral("Jméno datového souboru:  ") + pad + key->DataFileName;
    const QString formPath = ui::ControlPathText(m_owner);
    if (!formPath.isEmpty())
        lines << QStringLiteral("Jméno formuláře browse:  ") + pad + formPath;
    const QString sourcePath = m_owner ? ui::ControlPathText(m_owner->Source()) : QString();
    if (!sourcePath.isEmpty())
        lines << QStringLiteral("Jméno zdroje browse:     ") + pad + sourcePath;
    if (m_owner && !m_owner->SettingsFile().isEmpty() && !m_owner->SectionName().isEmpty()) {
        lines << QStringLiteral("Soubor s nastavením:     ") + pad + m_owner->SettingsFile();
        lines << QStringLiteral("Sekce s nastavením:      ") + pad + m_owner->SectionName();
    }
    lines << QStringLiteral("Adresa datového souboru: ") + pad + hex(file);
    const QString segments =
        keyed ? QStringLiteral(" (počet segmentů: ") + QString::number(key->SegCount) + QStringLiteral("/254)")
              : QString();
    lines << QStringLiteral("Adresa klíčů k souboru:  ") + pad + hex(key) + segments;
    // The browse reads through the caller's key itself: no copy of it.
    lines << QStringLiteral("Adresa klíčů pro browse: ") + pad + hex(key) + segments;
    if (keyed) {
        // Keys here have no filter and so no unfiltered original.
        lines << QStringLiteral("Adresa filtru klíčů:           ") + hex(nullptr);
        lines << QStringLiteral("Adresa originálních klíčů:     ") + hex(nullptr);
    }
    lines << QStringLiteral("Adresa hlavičky browse:  ") + pad + hex(s->Header);
    lines << QStringLiteral("Adresa položek browse:   ") + pad + hex(s->CallerColumns.data());
    if (keyed) {
        int swapped = 0;
        // Counts key segments swapped out, shown with the segment, entry and record counts and
        // ",cs" when the key collates.
        for (int n = 1; n <= key->SegCount; ++n)
            if (key->IsSwapped(n))
                ++swapped;
        // Segments, of them swapped to disk, entries, records.
        lines << QStringLiteral("Natažené klíče na soubor:      ") + QString::number(key->SegCount) + QLatin1Char(',')
                     + QString::number(swapped) + QLatin1Char(',') + QString::number(key->EntryCount)
                     + QLatin1Char(',') + QString::number(key->RecCount)
                     + (key->Collate ? QStringLiteral(",cs") : QString());
        lines << QStringLiteral("Délka natažených klíčů:        ") + QString::number(key->Len1) + QLatin1Char('+')
                     + QString::number(key->Len2) + QLatin1Char('+') + QString::number(key->RecNoWidth);
        // The physical record under the cursor, shown next to its row in sort order.
        const quint32 record = RowToRecord(*s, Row());
        lines << QStringLiteral("Číslo pořadí dle setřídění:    ") + QString::number(Row()) + QLatin1Char('/')
                     + QString::number(key->EntryCount);
        lines << QStringLiteral("Číslo fyzické věty v souboru:  ") + QString::number(record) + QLatin1Char('/')
                     + QString::number(key->RecCount);
        lines << QStringLiteral("Automatické dotahování klíčů:  ")
                     + (base::GetKeyRefreshOff() || key->NoRefresh ? QStringLiteral("Ne") : QStringLiteral("Ano"));
    }
    lines << QStringLiteral("Blokové čtení souboru:   ") + pad
                 + (base::ReadAheadEnabled ? QStringLiteral("Ano") : QStringLiteral("Ne"));
    if (keyed)
        lines << QStringLiteral("Blokové čtení při vyhledávání: ")
                     + (base::ReadAheadEnabled && !base::BrowseKeyOrderSequential(*key) ? QStringLiteral("Ano")
                                                                                       : QStringLiteral("Ne"));
    if (file) {
        QString bits;
        // The file's state flags as 8 bits, most significant first.
        for (int b = 7; b >= 0; --b)
            bits += (file->State.Flags >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        lines << QStringLiteral("Bitová maska souboru:    ") + pad + bits;
        const quint32 length = base::KeyRecordLength(*file);
        // The file size is the record count times the record length, computed in 64 bits.
        lines << QStringLiteral("Velikost souboru:        ") + pad
                     + QString::number(qint64(base::RecordCount(*file)) * length) + QStringLiteral(" Bytů");
        lines << QStringLiteral("Délka datové věty:       ") + pad + QString::number(length) + QStringLiteral(" Bytů");
    }
    // Every line starts with a space in the window.
    for (QString& line : lines)
        line.prepend(QLatin1Char(' '));
    return lines;
}

void TBStringGrid::ShowDebugInfo()
{
    for (const QString& line : DebugInfoLines())
        ui::QuickHelpAddLine(line);
    ui::QuickHelpShow(QStringLiteral("Informace pro ladění"));
}

} // namespace browse
