// The wait and information panel shown inside the active form during long
// steps, and what it shares with the progress box: the owner form, the bold
// rule and the panel border.
#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QPainter;

namespace ui {

// The visible active form; when none is active (a dialog just closed), the
// form that was active last and is still visible; else the main form (none
// when neither exists).
QWidget* ActiveOrMainForm();
// Starts noting which forms become active (done by the forms layer at start;
// ActiveOrMainForm does it too).
void TrackActiveWindows();

// True when the owner, the active form or the main form has a bold font.
bool UseBoldFont(QWidget* owner);

// The 3-pixel border in the button-shadow colour along the four edges.
void DrawPanelBorder(QPainter& painter, const QWidget& panel);

class TPanInfMsg : public QFrame
{
    Q_OBJECT

public:
    // A panel inside the form, not shown yet; with hourglass the busy
    // cursor is on while it lives. Widgets belong to the main thread: from
    // another thread, or without a form, no panel is made (nullptr).
    static TPanInfMsg* CreateOn(QWidget* form, bool bold, bool hourglass);
    ~TPanInfMsg() override;

    // Lays the panel out under the form's other wait panels and shows it;
    // with patience an empty line and "Chvilku strpení" follow. A panel
    // already shown keeps its texts.
    void ShowLines(const QString& text1, const QString& text2, bool patience);

    const QStringList& Lines() const { return m_lines; }
    int Number() const { return m_number; }
    int LineHeight() const { return m_lineHeight; }
    int StackLineHeight() const { return m_stackLineHeight; }
    bool Bold() const { return m_bold; }
    bool Hourglass() const { return m_hourglass; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TPanInfMsg(QWidget* form, bool bold, bool hourglass);
    friend int RenumberInfoPanels(QWidget* form, QList<TPanInfMsg*>& list);

    void StackPanels(QWidget* form);

    QStringList m_lines;
    QFont m_font;
    int m_textLeft = 20;
    int m_textTop = 20;
    int m_lineSpacing = 2;
    int m_lineHeight = 0;
    int m_stackLineHeight = 0;
    int m_number = 0;
    bool m_bold = false;
    bool m_hourglass = false;
};

// The form's wait panels in creation order, numbered from 1; the count.
int RenumberInfoPanels(QWidget* form, QList<TPanInfMsg*>& list);

// Panels that keep the busy cursor on; the cursor goes off with the last of
// them, in whatever order they close.
int BusyPanelCount();

} // namespace ui
