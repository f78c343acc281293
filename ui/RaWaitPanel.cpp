/*
 * Keeps the main-thread wait panels and what they share with other boxes. A focus hook records
 * recently active top-level windows, so an owner is still found after a dialog closes. A static
 * counter ties the busy cursor to the panels made with an hourglass. CreateOn makes a hidden child
 * frame of a form. ShowLines then sizes it to its text, places it and restacks all of the form's
 * panels, and paintEvent draws using the layout fields ShowLines set.
 */
#include "ui/RaWaitPanel.h"
#include "ui/RaControls.h"
#include "ui/RaForm.h"
#include "ui/RaTextExtent.h"

#include "base/RaCommon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QThread>

#include <algorithm>

namespace ui {

namespace {

// The windows that were active, the latest last: when a closed dialog left no
// window active, the one the operator worked in before still owns the boxes
// and panels, not a main window it may hide.
QList<QPointer<QWidget>>& RecentWindows()
{
    // Built on first use; QPointer entries turn null when their window is destroyed and are pruned
    // in NoteActiveWindow.
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void NoteActiveWindow(QWindow* window)
{
    if (!window)
        return;
    // A focus window with no matching top-level widget is not recorded.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window)
            continue;
        QList<QPointer<QWidget>>& recent = RecentWindows();
        // Removes dead entries and any earlier entry for the same widget, so each widget appears
        // once, the latest last.
        recent.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
        recent.append(w);
        return;
    }
}

} // namespace

void TrackActiveWindows()
{
    static bool tracking = false;
    // Connects only once; without a GUI application nothing is tracked.
    if (tracking || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    tracking = true;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, &NoteActiveWindow);
    // The focus signal fires only on changes, so the window already focused is recorded by hand.
    NoteActiveWindow(QGuiApplication::focusWindow());
}

QWidget* ActiveOrMainForm()
{
    TrackActiveWindows();
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    const QList<QPointer<QWidget>>& recent = RecentWindows();
    // Searches newest first for a window that is still visible.
    for (auto it = recent.crbegin(); it != recent.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return ApplicationMainForm();
}

static bool HasBoldFont(const QWidget* form)
{
    return form && form->font().bold();
}

bool UseBoldFont(QWidget* owner)
{
    return HasBoldFont(owner ? owner->window() : nullptr) || HasBoldFont(QApplication::activeWindow())
           || HasBoldFont(ApplicationMainForm());
}

void DrawPanelBorder(QPainter& painter, const QWidget& panel)
{
    const QColor shadow = panel.palette().color(QPalette::Dark);
    const int w = panel.width();
    const int h = panel.height();
    // Four 3-pixel strips; the corners are filled twice.
    painter.fillRect(0, 0, w, 3, shadow);
    painter.fillRect(0, h - 3, w, 3, shadow);
    painter.fillRect(0, 0, 3, h, shadow);
    painter.fillRect(w - 3, 0, 3, h, shadow);
}

static int g_busyPanels = 0;

int BusyPanelCount()
{
    return g_busyPanels;
}

TPanInfMsg* TPanInfMsg::CreateOn(QWidget* form, bool bold, bool hourglass)
{
    if (!form || !OnMainThread())
        return nullptr;
    return new TPanInfMsg(form, bold, hourglass);
}

TPanInfMsg::TPanInfMsg(QWidget* form, bool bold, bool hourglass)
    : QFrame(form), m_bold(bold), m_hourglass(hourglass)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    resize(0, 0);
    hide();
    QList<TPanInfMsg*> panels;
    // Called only for its side effect: the new panel is already a child of the form, so it gets
    // its number here.
    RenumberInfoPanels(form, panels);
    // Post-increment sets the cursor only on the step from 0 to 1; the destructor restores it on
    // the step back to 0, so one set pairs with one restore.
    if (m_hourglass && g_busyPanels++ == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TPanInfMsg::~TPanInfMsg()
{
    if (m_hourglass && --g_busyPanels == 0)
        QGuiApplication::restoreOverrideCursor();
}

int RenumberInfoPanels(QWidget* form, QList<TPanInfMsg*>& list)
{
    list.clear();
    if (!form)
        return 0;
    // Numbers follow the form's current child order, starting at 1.
    for (QObject* child : form->children()) {
        if (auto* panel = qobject_cast<TPanInfMsg*>(child)) {
            list << panel;
            panel->m_number = int(list.size());
        }
    }
    return int(list.size());
}

static QStringList SplitLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

void TPanInfMsg::ShowLines(const QString& text1, const QString& text2, bool patience)
{
    QWidget* form = parentWidget();
    // A panel already shown keeps its texts and place.
    if (!isHidden() || !form)
        return;
    m_lines = SplitLines(base::TypographyDashes(text1)) + SplitLines(base::TypographyDashes(text2));
    if (patience)
        m_lines << QString() << QStringLiteral("Chvilku strpení");
    m_font = PanelFont(UseBoldFont(form) || m_bold);

    int widest = 0;
    int tallest = 0;
    for (const QString& line : m_lines) {
        widest = std::max(widest, TextWidthS(m_font, line));
        tallest = std::max(tallest, TextHeightS(m_font, line));
    }
    // With tallest 16 and lines "A", "", "B": 16+24 = 40, then 18, 10 and 18 are added, giving 86.
    int height = tallest + 20 + 4;
    for (const QString& line : m_lines)
        height += 2 + tallest - (line.isEmpty() ? tallest / 2 : 0);
    const int width = widest + 40;
    // Centred across; placed at a quarter of the spare height, so a 400-high form puts that panel
    // at (400-86)/4 = 78.
    const int left = width < form->width() ? (form->width() - width) / 2 : 0;
    const int top = height < form->height() ? (form->height() - height) / 4 : 0;
    setGeometry(left, top, width, height);
    m_stackLineHeight = tallest;
    m_lineHeight = tallest;
    StackPanels(form);
    show();
    raise();
    // Lets the panel paint before the caller's long step blocks the event loop.
    QCoreApplication::processEvents();
}

// Each panel covers the last line height of the one before it; the stack
// stays inside the form.
void TPanInfMsg::StackPanels(QWidget* form)
{
    QList<TPanInfMsg*> panels;
    if (RenumberInfoPanels(form, panels) < 2)
        return;
    // Takes this panel as the last of the stack; every earlier panel adds its height less the line
    // height that the next panel covers.
    int stackHeight = height();
    for (int i = 0; i + 1 < panels.size(); ++i)
        stackHeight += panels[i]->height() - panels[i]->m_stackLineHeight;
    int top = (form->height() - stackHeight) / 4;
    for (TPanInfMsg* panel : panels) {
        int placed = top;
        // Pushed up so the panel stays inside the form, but never above its top edge.
        if (placed + panel->height() > form->height())
            placed = form->height() - panel->height();
        placed = std::max(placed, 0);
        panel->move(panel->x(), placed);
        top += panel->height() - panel->m_stackLineHeight;
    }
}

void TPanInfMsg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::ButtonText));
    int y = m_textTop;
    for (const QString& line : m_lines) {
        painter.drawText(QRect(m_textLeft, y, width() - m_textLeft, m_lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         line);
        // An empty line advances half a line less, the same rule ShowLines used to size the panel.
        y += m_lineHeight + m_lineSpacing - (line.isEmpty() ? m_lineHeight / 2 : 0);
    }
    DrawPanelBorder(painter, *this);
}

void TPanInfMsg::mousePressEvent(QMouseEvent* event)
{
    // A click brings a panel hidden under others to the top.
    raise();
    QFrame::mousePressEvent(event);
}

} // namespace ui
