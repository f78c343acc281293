// The multi-line controls: the memo with its line count and line length
// limits, the read-only viewer base whose keys scroll instead of moving a
// caret, the check list and the list box of the keyboard model.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"
#include "ui/RaPanels.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <functional>

namespace ui {

class TRMemo : public QPlainTextEdit, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRMemo(QWidget* parent = nullptr);

    // 0: no limit.
    int MaxLines = 0;
    int MaxLinLen = 0;
    // A paste that does not fit the limits is refused whole with a beep,
    // the text left as it was; then this fires, so the form can say why.
    std::function<void(QObject* sender)> OnPasteRefused;

    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool wrap);

    int LineCount() const;
    QString Line(int index) const;
    // 0-based line and column of the caret.
    int CaretLine() const;
    int CaretColumn() const;

protected:
    bool event(QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // True when the key was swallowed.
    bool HandleKeyDown(const TKeyRecord& key);
    // Room for a typed character: false when it is dropped.
    bool PrepareTyping();
    bool HasRoomForLine() const;
    void DeleteExcessLines();
    // After a paste: plain blanks and quotes, the limits kept.
    void CleanPastedText();
    // The lines the text would have with the selection replaced by the
    // pasted text fit MaxLines and MaxLinLen.
    bool PasteFits(const QString& pasted) const;
    void MakeCaret();
    void UpdateLineColumn();
    TRStatusBar* StatusBar();

    bool m_caretMade = false;
    int m_caretWidth = 0;
    int m_caretHeight = 0;
    QPointer<TRStatusBar> m_statusBar;
    bool m_statusBarSought = false;
};

// The version of the rich-edit library the viewer measures against.
struct TRichEditVersion {
    int Major = 10;
    int Minor = 0;
};
TRichEditVersion& RichEditVersion();

struct TScrollOrigin {
    int Pixels = 0; // horizontal offset of the text
    int Column = 1; // 1-based first visible column
};

class TRRichedit : public QTextEdit, public TFocusControl
{
    Q_OBJECT

public:
    explicit TRRichedit(QWidget* parent = nullptr);

    std::function<void(QObject* sender, int position)> OnHScroll;
    std::function<void(QObject* sender, int position)> OnVScroll;
    TKeyCatchEvent OnKeyCatch;
    std::function<void(QObject* sender, const QFont& font)> OnFontChange;

    // The number of text lines; the viewer that fills the control sets it.
    int TextLineCount = 0;

    bool ViewerMode() const { return m_viewerMode; }
    bool LineEndMarks() const { return m_lineEndMarks; }
    void SetLineEndMarks(bool on);
    int AverageCharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }

    // Draws "¤" in red bold one cell after the end of each visible line.
    void PaintLineEndMarks(QPainter& painter);
    // The caret hidden (viewer mode) or shown.
    void UpdateCaret();
    void SetCaretHidden(bool hidden);
    int MaxVisibleLineLength() const;
    bool HasVerticalScrollBar() const;
    QRect GetFormatRect() const;
    int VisibleColumns() const;
    int VisibleRows() const;
    int CaretLine() const;
    int CaretLineStart() const;
    int CaretColumn() const;
    int FirstVisibleLine() const;
    TScrollOrigin GetScrollOrigin() const;
    int FirstVisibleColumn() const;

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    virtual void DoFontChange();
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // True when the key was swallowed.
    bool HandleViewerKey(const TKeyRecord& key);
    void ScrollLines(int lines);
    void ScrollEnd();

    bool m_viewerMode = true;
    bool m_caretUpdated = false;
    bool m_lineEndMarks = false;
    int m_charWidth = 1;
    int m_lineHeight = 1;
    int m_endColumn = -1;
    int m_endWidth = -1;
};

class TRCheckListBox : public QListWidget, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRCheckListBox(QWidget* parent = nullptr);

    bool StopDown = false;
    bool StopUp = false;
    TKeyCatchEvent OnKeyCatch;

    QListWidgetItem* AddItem(const QString& text, bool checked = false);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    bool HandleKey(TKeyRecord key);
    // The current item when it is selected and enabled.
    QListWidgetItem* UsableItem() const;
};

// The list of the file chooser: Enter steps on, Insert and the keypad's
// "*", "+" and "-" select; the position goes to a status bar.
class TRListBox : public QListWidget, public TFocusControl
{
    Q_OBJECT

public:
    explicit TRListBox(QWidget* parent = nullptr);

    TKeyCatchEvent OnKeyCatch;
    QPointer<TRStatusBar> StatusBar;
    bool FilesMode = false;

    bool MultiSelect() const { return selectionMode() == QAbstractItemView::MultiSelection; }
    void SetMultiSelect(bool multi);
    int SelectedCount() const;
    // "position/count" in the first panel, "Označeno: n" in the second.
    void ShowStatusLine();

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool HandleKey(TKeyRecord key);
    void SelectAll(bool select, bool invert);
};

} // namespace ui
