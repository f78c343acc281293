// Forms and monitors: placing the main window on the monitor the command
// line asks for, the work area of the monitor nearest to a form, and whether
// a form is the one the operator works in.
#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

class QWidget;

namespace ui {

// A monitor's work area; right and bottom lie just outside it. All zero and
// not valid when there is no monitor.
struct TMonitorArea {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    quint8 Valid = 0;
};

// Index of the monitor sharing the most area with the window, else of the
// one closest to it; -1 without monitors.
int NearestMonitorIndex(const QList<QRect>& monitors, const QRect& window);

// Moves the form to the top left corner of the configured monitor (centred
// on it with centre); a maximised form is maximised again there. False when
// the command line names no monitor of this system.
bool PlaceOnConfiguredMonitor(QWidget* form, bool centre);

void GetFormMonitorArea(const QWidget* form, TMonitorArea& area);
// The same for the application's active window.
void GetActiveFormMonitorArea(TMonitorArea& area);

// The free area of the screen the widget stands on (the primary screen
// without a widget); 1024 x 768 when there is no screen.
QRect ScreenAreaNear(const QWidget* near);

// Room kept for a window's title bar and border before the window manager
// has framed it.
constexpr int AssumedFrameHeight = 32;
// The height the window manager's frame adds to the window: as drawn on the
// window once shown, else as drawn on the application's other window (the
// same window manager frames both), else AssumedFrameHeight.
int FrameHeightOf(const QWidget* window);

// The form is shown, not minimised, and the active window of the active
// application.
bool IsFormInForeground(const QWidget* form);

} // namespace ui
