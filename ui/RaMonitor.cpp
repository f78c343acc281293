/*
 * Works out which monitor a form belongs to and places or measures forms by it.
 * PlaceOnConfiguredMonitor moves a form onto the monitor numbered on the command line.
 * GetFormMonitorArea picks the screen nearest the form's frame (NearestMonitorIndex: most shared
 * area first, then smallest gap) and reports that screen's available geometry. Screens come only
 * from a GUI application, so without one these helpers see no monitors.
 */
#include "ui/RaMonitor.h"

#include "base/RaCmdLine.h"
#include "ui/RaWaitPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

qint64 OverlapArea(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    // The product is taken in 64 bits, so a very large intersection cannot overflow int.
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Squared gap between two rectangles (0 when they touch or overlap).
qint64 GapSquared(const QRect& a, const QRect& b)
{
    // Edges are taken as left + width, just outside the rectangle, so rectangles that touch give
    // 0; e.g. a at x 0 width 100 and b at left 150 give dx = max(0, 150 - 100, 0 - 150) = 50.
    const qint64 dx = std::max({0, b.left() - (a.left() + a.width()), a.left() - (b.left() + b.width())});
    const qint64 dy = std::max({0, b.top() - (a.top() + a.height()), a.top() - (b.top() + b.height())});
    return dx * dx + dy * dy;
}

QList<QScreen*> Screens()
{
    // QGuiApplication::screens needs a GUI application; with a plain core application, or none,
    // there are no monitors.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    return QGuiApplication::screens();
}

} // namespace

int NearestMonitorIndex(const QList<QRect>& monitors, const QRect& window)
{
    int best = -1;
    qint64 bestOverlap = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 overlap = OverlapArea(monitors.at(i), window);
        // Strictly greater keeps the first of equal overlaps and never picks a monitor sharing no
        // area.
        if (overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (best >= 0)
        return best;
    // Reached only when nothing overlaps: the smallest squared gap wins, the first on ties; an
    // empty list leaves -1.
    for (int i = 0; i < monitors.size(); ++i)
        if (best < 0 || GapSquared(monitors.at(i), window) < GapSquared(monitors.at(best), window))
            best = i;
    return best;
}

bool PlaceOnConfiguredMonitor(QWidget* form, bool centre)
{
    const QList<QScreen*> screens = Screens();
    const int number = base::ConfiguredMonitorNumber();
    if (!form || !base::IsMonitorNumber(number, int(screens.size())))
        return false;
    // The configured number is 1-based; the range check above comes before the index.
    const QRect monitor = screens.at(number - 1)->geometry();
    const bool wasMaximised = form->isMaximized();
    // The maximised state is cleared for the move and set again afterwards, so the form maximises
    // on the new monitor.
    if (wasMaximised)
        form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
    form->move(monitor.topLeft());
    if (wasMaximised) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    } else if (centre) {
        // Centring uses the frame, so the title bar and border count; e.g. a 1920-wide monitor and
        // an 800-wide frame put the left edge at monitor.left() + 560.
        const QRect frame = form->frameGeometry();
        form->move(monitor.left() + (monitor.width() - frame.width()) / 2,
                   monitor.top() + (monitor.height() - frame.height()) / 2);
    }
    return true;
}

void GetFormMonitorArea(const QWidget* form, TMonitorArea& area)
{
    area = TMonitorArea{};
    const QList<QScreen*> screens = Screens();
    if (!form || screens.isEmpty())
        return;
    QList<QRect> rects;
    for (const QScreen* screen : screens)
        rects << screen->geometry();
    // A child widget is measured by its top-level window's frame.
    const int nearest = NearestMonitorIndex(rects, form->window()->frameGeometry());
    if (nearest < 0)
        return;
    const QRect work = screens.at(nearest)->availableGeometry();
    area.Left = work.left();
    area.Top = work.top();
    area.Right = work.left() + work.width();
    area.Bottom = work.top() + work.height();
    area.Valid = 1;
}

void GetActiveFormMonitorArea(TMonitorArea& area)
{
    GetFormMonitorArea(QApplication::activeWindow(), area);
}

QRect ScreenAreaNear(const QWidget* near)
{
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int FrameHeightOf(const QWidget* window)
{
    // The given window is tried first, then the active or main form; a frame counts only once it
    // is taller than the client area.
    for (const QWidget* shown : {window, static_cast<const QWidget*>(ActiveOrMainForm())}) {
        if (shown && shown->isWindow() && shown->isVisible() && shown->frameGeometry().height() > shown->height())
            return shown->frameGeometry().height() - shown->height();
    }
    return AssumedFrameHeight;
}

bool IsFormInForeground(const QWidget* form)
{
    return form && form->isVisible() && form->isActiveWindow() && !form->isMinimized()
           && QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow();
}

} // namespace ui
