/*
 * Implements four form controls: a memo with line-count and line-length limits, a read-only
 * rich-text viewer with keyboard scrolling and line end marks, a check list box and a list box,
 * each tied into the form's field-to-field focus movement. Every control's event() turns a key
 * press into a TKeyRecord and offers it to its own handler first; only keys the handler does not
 * consume reach the Qt base class. The memo keeps MaxLines and MaxLinLen by refusing or preparing
 * keys before Qt sees them, trimming excess lines afterwards, and refusing whole any paste that
 * would not fit. The viewer's m_viewerMode decides whether a caret and a selection exist, and
 * UpdateCaret applies it.
 */
#include "ui/RaMemo.h"

#include "base/RaCommon.h"

#include "ui/RaForm.h"
#include "ui/RaPanels.h"
#include "ui/RaTyping.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

// True only when Ctrl is the sole modifier, so Ctrl+Shift or Ctrl+Alt give false.
bool CtrlOnly(const TKeyRecord& key)
{
    return key.Modifiers == Qt::ControlModifier;
}

// Rounds up: 25 pixels in 8-pixel cells give 4; a divisor of zero or less gives 0 instead of
// dividing.
int CeilDiv(int value, int divisor)
{
    return divisor > 0 ? (value + divisor - 1) / divisor : 0;
}

// A character the key types into the text, or a null character.
QChar TypedChar(const QKeyEvent& e)
{
    // Only one character typed without Ctrl or Alt counts; characters below 32 and DEL give a null
    // character, so Enter, Tab and Backspace are not treated as typing.
    if (e.text().size() != 1 || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return {};
    const QChar c = e.text().front();
    return c.unicode() >= 32 && c.unicode() != 127 ? c : QChar();
}

// Pasted text as the memo keeps it: plain blanks and straight quotes, at
// most maxLines lines of at most maxLinLen characters without trailing blanks.
QString CleanText(const QString& text, int maxLines, int maxLinLen)
{
    // Lines past maxLines are dropped; trailing blanks are stripped before truncating, so "abc  "
    // with maxLinLen 3 stays "abc". A limit of zero or less means no limit, and blanks are
    // stripped only when a line length limit is set.
    QStringList lines = PlainPastedCharacters(text).split(QLatin1Char('\n'));
    if (maxLines > 0 && lines.size() > maxLines)
        lines.resize(maxLines);
    if (maxLinLen > 0)
        for (QString& line : lines) {
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            line.truncate(maxLinLen);
        }
    return lines.join(QLatin1Char('\n'));
}

// Pasted text with every kind of line end as "\n": the memo's lines are its
// paragraphs, never lines inside one.
QString PastedLines(QString text)
{
    // "\r\n" is replaced first so it becomes one "\n" rather than two; lone CRs and the Unicode
    // separators follow.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
    return text;
}

} // namespace

// ---- memo

TRMemo::TRMemo(QWidget* parent) : QPlainTextEdit(parent), TFocusControl(this, TControlKind::Memo)
{
    // Tracking lets mouseMoveEvent run without a button down, for the hover help and the
    // line/column display.
    setMouseTracking(true);
}

void TRMemo::SetWordWrap(bool wrap)
{
    // WidgetWidth wraps at the widget's edge; NoWrap keeps each line on one row.
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TRMemo::LineCount() const
{
    // Each block is one line of the memo; rows made by word wrap are not counted.
    return document()->blockCount();
}

QString TRMemo::Line(int index) const
{
    return document()->findBlockByNumber(index).text();
}

int TRMemo::CaretLine() const
{
    return textCursor().blockNumber();
}

int TRMemo::CaretColumn() const
{
    return textCursor().positionInBlock();
}

bool TRMemo::HasRoomForLine() const
{
    // A MaxLines of 0 means no limit.
    return MaxLines == 0 || LineCount() < MaxLines;
}

void TRMemo::DeleteExcessLines()
{
    if (MaxLines <= 0 || LineCount() <= MaxLines)
        return;
    QTextCursor cursor(document()->findBlockByNumber(MaxLines - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// The form's status bar is looked up once; a null result is cached as well, so a memo without one
// never searches again.
TRStatusBar* TRMemo::StatusBar()
{
    if (!m_statusBarSought) {
        m_statusBar = FormStatusBar(this);
        m_statusBarSought = true;
    }
    return m_statusBar;
}

void TRMemo::UpdateLineColumn()
{
    if (TRStatusBar* bar = StatusBar())
        bar->ShowLineColumn(CaretLine() + 1, CaretColumn() + 1, this);
}

// The width is set once until m_caretMade is cleared (focus out, Insert toggled); the cached width
// and height are passed so ModeCaretWidth measures only when they are zero.
void TRMemo::MakeCaret()
{
    if (m_caretMade)
        return;
    setCursorWidth(ModeCaretWidth(font(), true, m_caretWidth, m_caretHeight));
    m_caretMade = true;
}

// Returns true when the key is consumed and Qt must not see it. Runs before Qt's handling, so
// excess lines are trimmed and the status bar updated first.
bool TRMemo::HandleKeyDown(const TKeyRecord& key)
{
    MakeCaret();
    DeleteExcessLines();
    UpdateLineColumn();
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int column = cursor.positionInBlock();
    // Whether joining this line with the previous one (Backspace) or the next one (other keys)
    // stays within MaxLinLen; length() counts the block separator, hence the minus 1s. Lines of 30
    // and 45 characters with MaxLinLen 70 give 75, which does not fit.
    const bool joinedFits = [&] {
        const QTextBlock other = key.Key == VK_BACK ? block.previous() : block.next();
        return MaxLinLen == 0 || block.length() - 1 + other.length() - 1 <= MaxLinLen;
    }();
    switch (key.Key) {
    case VK_TAB:
        // Ctrl+Tab is swallowed; other Ctrl or Alt combinations go on to Qt.
        if (CtrlOnly(key))
            return true;
        if (key.Modifiers & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // Tab and Shift+Tab go on to the next or previous field as from an entry field
        FocusTarget(*this, StepTarget(*this, key.Modifiers & Qt::ShiftModifier ? TFieldStep::Previous : TFieldStep::Next));
        return true;
    case VK_ESCAPE:
    case VK_NEXT:
    case VK_PRIOR:
        // Only the plain keys leave; with modifiers they go to Qt.
        if (key.Modifiers != Qt::NoModifier)
            return false;
        // Esc, PgDn and PgUp leave the memo as they leave an entry field
        FocusTarget(*this, ParentDirTargetOr(*this, key.Key, key.Key == VK_PRIOR ? TFieldStep::First : TFieldStep::Last));
        return true;
    case VK_INSERT:
        if (CtrlOnly(key)) {
            if (cursor.hasSelection() || !HasRoomForLine()) {
                cursor.clearSelection(); // so the copy copies nothing
                setTextCursor(cursor);
                return false;
            }
            // Inserting a break at the line's start pushes the current line down; moving back puts
            // the caret on the new empty line above it.
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.insertBlock();
            cursor.movePosition(QTextCursor::PreviousBlock);
            setTextCursor(cursor);
            return true;
        }
        if (key.Modifiers == Qt::NoModifier) {
            ToggleInsertMode();
            // Clearing the flag makes MakeCaret set the width for the new mode.
            m_caretMade = false;
            MakeCaret();
            if (TRStatusBar* bar = StatusBar())
                bar->ShowInsertMode(InsertMode);
        }
        return false;
    case 'A':
        // On an empty memo Ctrl+A goes on to Qt.
        if (CtrlOnly(key) && !document()->isEmpty()) {
            selectAll();
            return true;
        }
        return false;
    case 'Y':
        if (!CtrlOnly(key))
            return false;
        // With a selection Ctrl+Y only deselects. Otherwise it deletes the current line: a line
        // with one after it is taken from its start to the next line's start; the last line also
        // takes the break before it, so no empty line is left; a sole line loses just its text.
        if (cursor.hasSelection()) {
            cursor.clearSelection();
        } else {
            cursor.movePosition(QTextCursor::StartOfBlock);
            if (block.next().isValid()) {
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            } else {
                if (block.previous().isValid())
                    cursor.movePosition(QTextCursor::PreviousCharacter);
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            }
            cursor.removeSelectedText();
        }
        setTextCursor(cursor);
        return true; // an edit control does nothing more with Ctrl+Y
    // Backspace at a line's start is swallowed when the joined line would be too long; otherwise
    // Qt joins the lines.
    case VK_BACK: return !cursor.hasSelection() && column == 0 && block.previous().isValid() && !joinedFits;
    case VK_DELETE:
        // Delete at a line's end, the same as Backspace but joining with the next line.
        return !cursor.hasSelection() && column >= block.length() - 1 && block.next().isValid() && !joinedFits;
    case VK_RETURN:
        // With no room for another line, Enter is swallowed.
        if (!HasRoomForLine())
            return true;
        if (key.Modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
            // Shift+Enter and Ctrl+Enter start a line as Enter does, not a
            // line inside the line that would be saved as a line of its own
            cursor.insertBlock();
            setTextCursor(cursor);
            return true;
        }
        // Plain Enter goes to Qt, which splits the line.
        return false;
    default: return false;
    }
}

// Runs before a printable character reaches Qt; false drops the character. In overwrite mode the
// character under the caret is deleted so the typed one replaces it; at the line's end nothing is
// deleted. With MaxLinLen 10, a full line and the caret at column 4 in insert mode, the last
// character falls off and the line stays 10 long.
bool TRMemo::PrepareTyping()
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int length = block.length() - 1;
    const int column = cursor.positionInBlock();
    if (!InsertMode && column < length) {
        cursor.deleteChar();
        setTextCursor(cursor);
        return true;
    }
    if (MaxLinLen <= 0)
        return true;
    // At the limit the character starts a new line when there is room; with word wrap on, no break
    // is inserted.
    if (column >= MaxLinLen) {
        if (!HasRoomForLine())
            return false;
        if (!WordWrap()) {
            cursor.insertBlock();
            setTextCursor(cursor);
        }
        return true;
    }
    // With a selection the typed character replaces it, so nothing needs to fall off.
    if (length == MaxLinLen && !cursor.hasSelection()) {
        QTextCursor last(block);
        last.movePosition(QTextCursor::EndOfBlock);
        last.deletePreviousChar(); // the full line's last character falls off
    }
    return true;
}

// The whole text is replaced only when cleaning changes it; the caret keeps its position, clamped
// to the cleaned text's length.
void TRMemo::CleanPastedText()
{
    const QString text = toPlainText();
    const QString clean = CleanText(text, MaxLines, MaxLinLen);
    if (clean == text)
        return;
    const int position = textCursor().position();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(clean);
    QTextCursor caret(document());
    caret.setPosition(qMin(position, int(clean.size())));
    setTextCursor(caret);
}

bool TRMemo::event(QEvent* e)
{
    // When AcceptShortcutOverride takes the event, nothing else runs.
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (HandleKeyDown(KeyRecordFromEvent(*key)))
            return true;
        // A printable character passes PrepareTyping before Qt inserts it.
        if (!TypedChar(*key).isNull() && !PrepareTyping())
            return true;
        const bool result = QPlainTextEdit::event(e);
        // Qt's handling can add lines, so they are trimmed again after it.
        DeleteExcessLines();
        UpdateLineColumn();
        return result;
    }
    if (e->type() == QEvent::InputMethod) {
        // Input method text goes through TypeInputMethodText, which is given a way to pass the
        // rest of the event on to the base class.
        TypeInputMethodText(this, static_cast<QInputMethodEvent*>(e),
                            [this](QInputMethodEvent* rest) { QPlainTextEdit::event(rest); });
        return true;
    }
    return QPlainTextEdit::event(e);
}

void TRMemo::keyReleaseEvent(QKeyEvent* e)
{
    // Trimmed and updated again after release, as auto-repeated keys may have changed the text.
    QPlainTextEdit::keyReleaseEvent(e);
    DeleteExcessLines();
    UpdateLineColumn();
}

void TRMemo::focusInEvent(QFocusEvent* e)
{
    // Every focus-in puts the caret at the start of the text.
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    if (TRStatusBar* bar = StatusBar()) {
        bar->ShowInsertMode(InsertMode);
        UpdateLineColumn();
    }
    ShowFocusHelpLine(*this, this);
    QPlainTextEdit::focusInEvent(e);
}

void TRMemo::focusOutEvent(QFocusEvent* e)
{
    // The caret is rebuilt on the next key or click, as the shared insert mode may change while
    // the memo has no focus.
    m_caretMade = false;
    if (TRStatusBar* bar = StatusBar())
        bar->ShowLineColumn(0, 0, this);
    QPlainTextEdit::focusOutEvent(e);
}

void TRMemo::mousePressEvent(QMouseEvent* e)
{
    MakeCaret();
    QPlainTextEdit::mousePressEvent(e);
    UpdateLineColumn();
}

void TRMemo::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    UpdateLineColumn();
}

void TRMemo::mouseMoveEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseMoveEvent(e);
    if (hasFocus())
        UpdateLineColumn();
    // The hover help is shown with or without focus.
    ShowHoverHelpLine(*this, this);
}

// Builds the text as it would be with the selection replaced by the pasted text and checks it
// against the limits. "a\nb\nc\n" splits into four parts, but the empty last one is dropped, so it
// fits MaxLines 3. Trailing blanks do not count toward a line's length, as CleanText strips them.
bool TRMemo::PasteFits(const QString& pasted) const
{
    if (MaxLines <= 0 && MaxLinLen <= 0)
        return true;
    const QTextCursor cursor = textCursor();
    const QString all = toPlainText();
    const QString result = all.left(cursor.selectionStart()) + pasted + all.mid(cursor.selectionEnd());
    QStringList lines = PlainPastedCharacters(result).split(QLatin1Char('\n'));
    // a line end after the last line starts no line of its own
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (MaxLines > 0 && lines.size() > MaxLines)
        return false;
    if (MaxLinLen > 0)
        for (const QString& line : lines)
            if (base::TrimRightS(line).size() > MaxLinLen)
                return false;
    return true;
}

void TRMemo::insertFromMimeData(const QMimeData* source)
{
    // Nothing happens for data without text or in a read-only memo.
    if (!source || !source->hasText() || isReadOnly())
        return;
    const QString pasted = PastedLines(source->text());
    if (!PasteFits(pasted)) {
        // nothing is dropped or cut unseen: the paste is refused whole
        base::BeepWarning();
        if (OnPasteRefused)
            OnPasteRefused(this);
        return;
    }
    QTextCursor cursor = textCursor();
    // The paste replaces the selection; CleanPastedText then brings the whole text into the memo's
    // form.
    cursor.insertText(pasted);
    setTextCursor(cursor);
    ensureCursorVisible();
    CleanPastedText();
}

// ---- rich-edit viewer base

TRichEditVersion& RichEditVersion()
{
    // One instance shared by the whole program, made on first use.
    static TRichEditVersion version;
    return version;
}

TRRichedit::TRRichedit(QWidget* parent) : QTextEdit(parent), TFocusControl(this, TControlKind::Other)
{
    // Starts as a read-only viewer with no visible caret until UpdateCaret sets one.
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setCursorWidth(0);
    DoFontChange();
    // Scrolling is reported to the OnVScroll and OnHScroll hooks; the horizontal one also
    // repaints, as the line end marks are placed from the scroll values.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (OnVScroll)
            OnVScroll(this, value);
        UpdateCaret();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (OnHScroll)
            OnHScroll(this, value);
        UpdateCaret();
        viewport()->update();
    });
}

void TRRichedit::SetLineEndMarks(bool on)
{
    m_lineEndMarks = on;
    viewport()->update();
}

void TRRichedit::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

void TRRichedit::DoFontChange()
{
    const QFontMetrics metrics(font());
    // Both are kept at least 1, so CeilDiv and the column arithmetic never divide by zero; the
    // single steps make an arrow scroll one character or line.
    m_charWidth = qMax(1, metrics.averageCharWidth());
    m_lineHeight = qMax(1, metrics.height());
    verticalScrollBar()->setSingleStep(m_lineHeight);
    horizontalScrollBar()->setSingleStep(m_charWidth);
    if (OnFontChange)
        OnFontChange(this, font());
}

void TRRichedit::changeEvent(QEvent* e)
{
    QTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        DoFontChange();
}

void TRRichedit::UpdateCaret()
{
    // Without focus nothing changes, and m_caretUpdated stays as it was.
    if (!hasFocus())
        return;
    m_caretUpdated = true;
    // In viewer mode the selection is removed without moving the view, and the caret and all text
    // interaction are switched off; otherwise the text can be selected by keyboard and mouse with
    // a 1-pixel caret.
    if (m_viewerMode) {
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) {
            // Setting the cursor would scroll it into view: the view stays.
            const int vertical = verticalScrollBar()->value();
            const int horizontal = horizontalScrollBar()->value();
            cursor.clearSelection();
            setTextCursor(cursor);
            verticalScrollBar()->setValue(vertical);
            horizontalScrollBar()->setValue(horizontal);
        }
        setCursorWidth(0);
        setTextInteractionFlags(Qt::NoTextInteraction);
    } else {
        setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        setCursorWidth(1);
    }
}

void TRRichedit::SetCaretHidden(bool hidden)
{
    m_viewerMode = hidden;
    UpdateCaret();
}

int TRRichedit::FirstVisibleLine() const
{
    const int margin = int(document()->documentMargin());
    // The 1-based number of the block at the viewport's top, found at the point just inside the
    // document margin.
    return cursorForPosition(QPoint(1, margin + 1)).blockNumber() + 1;
}

int TRRichedit::MaxVisibleLineLength() const
{
    const int first = FirstVisibleLine() - 1;
    int longest = 0;
    QTextBlock block = document()->findBlockByNumber(first);
    // The longest line among the visible rows, counted from the first visible line; length() - 1
    // leaves out the block separator.
    for (int row = 0; block.isValid() && row < VisibleRows(); ++row, block = block.next())
        longest = qMax(longest, block.length() - 1);
    return longest;
}

bool TRRichedit::HasVerticalScrollBar() const
{
    // A viewport more than 10 pixels narrower than the widget is taken to mean a vertical scroll
    // bar is shown.
    return width() - viewport()->width() > 10;
}

QRect TRRichedit::GetFormatRect() const
{
    QRect rect = viewport()->rect();
    // From major version 5 on the rectangle starts one pixel lower.
    if (RichEditVersion().Major >= 5)
        rect.setTop(rect.top() + 1);
    return rect;
}

int TRRichedit::VisibleColumns() const
{
    return CeilDiv(viewport()->width(), m_charWidth);
}

int TRRichedit::VisibleRows() const
{
    return CeilDiv(viewport()->height(), m_lineHeight);
}

int TRRichedit::CaretLine() const
{
    return textCursor().blockNumber();
}

int TRRichedit::CaretLineStart() const
{
    return textCursor().block().position();
}

int TRRichedit::CaretColumn() const
{
    return textCursor().positionInBlock();
}

TScrollOrigin TRRichedit::GetScrollOrigin() const
{
    TScrollOrigin origin;
    origin.Pixels = horizontalScrollBar()->value();
    // A 1-based column rounded from the pixel offset: 36 pixels with 8-pixel characters gives
    // lround(4.5) = 5, plus 1, column 6.
    origin.Column = int(std::lround(double(origin.Pixels) / m_charWidth)) + 1;
    return origin;
}

int TRRichedit::FirstVisibleColumn() const
{
    return GetScrollOrigin().Column;
}

// Draws a bold red U+00A4 just after the end of each visible line, up to TextLineCount lines; a
// line whose end lies left of the view or too near its right edge gets no mark.
void TRRichedit::PaintLineEndMarks(QPainter& painter)
{
    if (!m_lineEndMarks)
        return;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::red);
    const QFontMetrics metrics(font());
    const int first = FirstVisibleLine() - 1;
    QTextBlock block = document()->findBlockByNumber(first);
    const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Going to VisibleRows inclusive gives the partly shown bottom line a mark too.
    for (int row = 0; block.isValid() && row <= VisibleRows(); ++row, block = block.next()) {
        if (block.blockNumber() >= TextLineCount)
            break;
        const QRectF box = document()->documentLayout()->blockBoundingRect(block).translated(offset);
        // The end is the block's left plus the margin plus the width of its text.
        const int end = int(box.left() + document()->documentMargin()) + metrics.horizontalAdvance(block.text());
        if (end < 0 || end + m_charWidth > viewport()->width())
            continue; // the line's end is out of sight
        painter.drawText(QPoint(end, int(box.top() + document()->documentMargin()) + metrics.ascent()),
                         QString(QChar(0x00A4)));
    }
}

void TRRichedit::paintEvent(QPaintEvent* e)
{
    // The marks are painted after the base so they lie over the text.
    QTextEdit::paintEvent(e);
    QPainter painter(viewport());
    PaintLineEndMarks(painter);
}

// The line that many lines below (above) the first visible one comes to the top.
void TRRichedit::ScrollLines(int lines)
{
    const int target = qBound(0, FirstVisibleLine() - 1 + lines, document()->blockCount() - 1);
    const QTextBlock block = document()->findBlockByNumber(target);
    const qreal top = document()->documentLayout()->blockBoundingRect(block).top();
    verticalScrollBar()->setValue(int(top - document()->documentMargin()));
}

void TRRichedit::ScrollEnd()
{
    const int column = FirstVisibleColumn();
    // A repeated End with the same column and width does nothing, so it does not keep stepping
    // back a page.
    if (column == m_endColumn && width() == m_endWidth)
        return;
    QScrollBar* bar = horizontalScrollBar();
    // Goes to the far right, then back one page step, and remembers the resulting column and
    // width.
    bar->setValue(bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    m_endColumn = FirstVisibleColumn();
    m_endWidth = width();
}

bool TRRichedit::HandleViewerKey(const TKeyRecord& constKey)
{
    TKeyRecord key = constKey;
    bool skipk = false;
    // OnKeyCatch may change the key; Key 0 means it was consumed, skipk sends it to Qt, and
    // outside viewer mode every key goes to Qt.
    DoKeyCatch(key, skipk);
    if (key.Key == 0)
        return true;
    if (skipk || !m_viewerMode)
        return false;
    const bool ctrl = key.Modifiers.testFlag(Qt::ControlModifier);
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (key.Key) {
    case VK_RETURN:
        // Plain Enter is swallowed; Ctrl+Enter toggles the marks and still goes on to Qt.
        if (!ctrl)
            return true;
        SetLineEndMarks(!m_lineEndMarks);
        return false;
    case VK_PRIOR:
    case VK_NEXT:
        if (ctrl)
            return false;
        // Paging happens only when a vertical scroll bar is shown, but the key is consumed either
        // way.
        if (HasVerticalScrollBar())
            vertical->triggerAction(key.Key == VK_NEXT ? QAbstractSlider::SliderPageStepAdd
                                                       : QAbstractSlider::SliderPageStepSub);
        return true;
    case VK_END:
        if (ctrl) {
            ScrollLines(TextLineCount - VisibleRows() - FirstVisibleLine() + 2);
            viewport()->update();
        } else {
            ScrollEnd();
        }
        return true;
    case VK_HOME:
        (ctrl ? vertical : horizontal)->setValue(0);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        const bool right = key.Key == VK_RIGHT;
        if (ctrl)
            horizontal->triggerAction(right ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        else
            horizontal->triggerAction(right ? QAbstractSlider::SliderSingleStepAdd
                                            : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        if (HasVerticalScrollBar())
            ScrollLines(key.Key == VK_DOWN ? 1 : -1);
        return true;
    // F8 is the key posted by focusInEvent.
    case VK_F8: UpdateCaret(); return true;
    default: return false;
    }
}

bool TRRichedit::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == QEvent::KeyPress && HandleViewerKey(KeyRecordFromEvent(*static_cast<QKeyEvent*>(e))))
        return true;
    return QTextEdit::event(e);
}

void TRRichedit::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    // Posted behind the queued events; in viewer mode HandleViewerKey consumes it and calls
    // UpdateCaret.
    PostKey(this, VK_F8); // the caret follows the viewer mode
}

void TRRichedit::mousePressEvent(QMouseEvent* e)
{
    // In viewer mode a left click only takes the focus, placing no caret and starting no
    // selection.
    if (m_viewerMode && e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTextEdit::mousePressEvent(e);
}

void TRRichedit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_viewerMode)
        return;
    QTextEdit::mouseDoubleClickEvent(e);
}

// ---- check list box

TRCheckListBox::TRCheckListBox(QWidget* parent) : QListWidget(parent), TFocusControl(this, TControlKind::CheckListBox)
{
    setMouseTracking(true);
}

QListWidgetItem* TRCheckListBox::AddItem(const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, this);
    // Each added item can be checked by the user.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool TRCheckListBox::Checked(int index) const
{
    const QListWidgetItem* it = item(index);
    // An index out of range gives false.
    return it && it->checkState() == Qt::Checked;
}

void TRCheckListBox::SetChecked(int index, bool checked)
{
    if (QListWidgetItem* it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TRCheckListBox::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

QListWidgetItem* TRCheckListBox::UsableItem() const
{
    QListWidgetItem* it = currentItem();
    // Only the current item, and only when it is selected and enabled.
    return it && it->isSelected() && (it->flags() & Qt::ItemIsEnabled) ? it : nullptr;
}

bool TRCheckListBox::HandleKey(TKeyRecord key)
{
    // CatchKey decides whether the key is consumed, goes to Qt, or is handled here.
    switch (CatchKey(*this, this, key, [this](TKeyRecord& k, bool& skipk) { DoKeyCatch(k, skipk); })) {
    case TKeyCatchResult::Consumed: return true;
    case TKeyCatchResult::Ordinary: return false;
    case TKeyCatchResult::Handle: break;
    }
    // PgDn, Down, PgUp and Up move in the list; only at its ends they leave it.
    const int row = currentRow();
    const bool down = key.Key == VK_NEXT || key.Key == VK_DOWN;
    const bool up = key.Key == VK_PRIOR || key.Key == VK_UP;
    // Inside the list the moving keys go to Qt: with 5 rows, Down on row 4 falls through and may
    // leave the list.
    if ((down && row < count() - 1) || (up && row > 0))
        return false;
    int target = OwnIndex(*this);
    switch (key.Key) {
    case VK_INSERT:
    case 'A':
    case 'N': {
        QListWidgetItem* it = UsableItem();
        if (!it)
            return false;
        // Insert toggles the mark, A sets it, N clears it; the focus then goes to the list's own
        // index.
        const bool checked = key.Key == VK_INSERT ? it->checkState() != Qt::Checked : key.Key == 'A';
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        break;
    }
    default:
        // Any other key moves the focus only when FieldMoveTarget finds a target under StopUp and
        // StopDown; otherwise Qt gets it.
        if (!FieldMoveTarget(*this, key.Key, StopUp, StopDown, target))
            return false;
        break;
    }
    FocusTarget(*this, target);
    return true;
}

bool TRCheckListBox::event(QEvent* e)
{
    // Keys HandleKey does not consume, and every other event, go to the list widget.
    return PreviewControlEvent(e, *this, this, [this](const TKeyRecord& key) { return HandleKey(key); })
           || QListWidget::event(e);
}

void TRCheckListBox::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QListWidget::focusInEvent(e);
}

// ---- list box

TRListBox::TRListBox(QWidget* parent) : QListWidget(parent), TFocusControl(this, TControlKind::Other) {}

void TRListBox::SetMultiSelect(bool multi)
{
    // In MultiSelection a click toggles an item instead of replacing the selection.
    setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
}

int TRListBox::SelectedCount() const
{
    return int(selectedItems().size());
}

void TRListBox::ShowStatusLine()
{
    if (!StatusBar)
        return;
    // Panel 0 shows the current row of the count, "3/10", or "0/10" with no current row; panel 1
    // the selected count in multi-select.
    StatusBar->SetPanelText(0, QStringLiteral("%1/%2").arg(currentRow() + 1).arg(count()));
    StatusBar->SetPanelText(1, MultiSelect() ? QStringLiteral("Označeno: %1").arg(SelectedCount()) : QString());
}

void TRListBox::DoKeyCatch(TKeyRecord& key, bool& skipk)
{
    FireKeyCatch(OnKeyCatch, this, key, skipk);
}

void TRListBox::SelectAll(bool select, bool invert)
{
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        // With invert each item flips; otherwise every item is set to select.
        it->setSelected(invert ? !it->isSelected() : select);
    }
}

bool TRListBox::HandleKey(TKeyRecord key)
{
    bool skipk = false;
    DoKeyCatch(key, skipk);
    if (key.Key == 0)
        return true;
    if (skipk)
        return false;
    const int row = currentRow();
    const bool plain = key.Modifiers == Qt::NoModifier;
    // a list among the fields: Tab and the side arrows go on along the rows,
    // Esc, PgDn and PgUp leave it as they leave a field; Up and Down choose
    int target = -1;
    // TabOnlyMoveTarget is tried first; plain Esc, PgDn and PgUp leave only in a TabOnly list.
    if (TabOnlyMoveTarget(*this, key, true, target)
        || (TabOnly && plain && (key.Key == VK_ESCAPE || key.Key == VK_NEXT || key.Key == VK_PRIOR)
            && FieldMoveTarget(*this, key.Key, false, false, target))) {
        FocusTarget(*this, target);
        return true;
    }
    switch (key.Key) {
    case VK_RETURN:
        // Enter moves to the next row; a single-select list selects it too, a multi-select list
        // keeps its selection.
        if (row + 1 < count())
            selectionModel()->setCurrentIndex(model()->index(row + 1, 0), MultiSelect()
                                                                             ? QItemSelectionModel::NoUpdate
                                                                             : QItemSelectionModel::ClearAndSelect);
        return true;
    case VK_INSERT:
        if (!MultiSelect() || !plain || row < 0)
            return false;
        // Insert flips the current row's selection and moves on to the next row without changing
        // its selection.
        item(row)->setSelected(!item(row)->isSelected());
        if (row + 1 < count()) {
            selectionModel()->setCurrentIndex(model()->index(row + 1, 0), QItemSelectionModel::NoUpdate);
            scrollToItem(item(row + 1));
        }
        return true;
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
        if (!MultiSelect())
            return false;
        // Keypad + selects all rows, - deselects all, * inverts each.
        SelectAll(key.Key == VK_ADD, key.Key == VK_MULTIPLY);
        return true;
    default: return false;
    }
}

bool TRListBox::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    bool result = false;
    if (e->type() == QEvent::KeyPress && HandleKey(KeyRecordFromEvent(*static_cast<QKeyEvent*>(e))))
        result = true;
    else
        result = QListWidget::event(e);
    if (e->type() == QEvent::Paint)
        DrawFocusFrame(this); // the focus is seen on an empty list too
    // Repainted on focus changes so the focus frame appears and disappears.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        update();
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        ShowStatusLine();
    return result;
}

void TRListBox::focusInEvent(QFocusEvent* e)
{
    QListWidget::focusInEvent(e);
    ShowStatusLine();
}

void TRListBox::mousePressEvent(QMouseEvent* e)
{
    QListWidget::mousePressEvent(e);
    ShowStatusLine();
}

} // namespace ui
