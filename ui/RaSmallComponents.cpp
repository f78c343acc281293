/*
 * Fixes the print dialog's collate option on, and gives the scroll bar field behaviour: event
 * settles Tab moves, Enter and Esc first, turns a horizontal bar's Up, Down, PgUp and PgDn into
 * slider actions and passes every other key to QScrollBar; the focus events show the help line and
 * repaint, so that paintEvent draws or drops the focus frame.
 */
#include "ui/RaSmallComponents.h"

#include "ui/RaControls.h"

#include <QKeyEvent>

namespace ui {

TRPrintDialog::TRPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    setOption(QAbstractPrintDialog::PrintCollateCopies, true);
}

int TRPrintDialog::exec()
{
    setOption(QAbstractPrintDialog::PrintCollateCopies, true); // the driver handles copies and collation
    return QPrintDialog::exec();
}

TRScrollBar::TRScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), TFocusControl(this, TControlKind::Other)
{
    TabStop = true;
    TabOnly = true;
    // Left lowers the value of a horizontal bar and Right raises it
    if (orientation == Qt::Horizontal)
        setInvertedControls(false);
    // StrongFocus lets both Tab and a click give it the focus, so its keys reach event.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking sends MouseMove with no button held, which event uses to show the hover help line.
    setMouseTracking(true);
}

bool TRScrollBar::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    if (e->type() == QEvent::KeyPress) {
        const TKeyRecord key = KeyRecordFromEvent(*static_cast<QKeyEvent*>(e));
        const bool plain = key.Modifiers == Qt::NoModifier;
        int target = -1;
        // Only a key TabOnlyMoveTarget leaves is tried as Enter, Esc or a horizontal key; a key
        // none of them takes goes to QScrollBar, so the arrows, Home and End keep their own
        // handling.
        if (!TabOnlyMoveTarget(*this, key, false, target)) {
            if (plain && key.Key == VK_RETURN)
                target = StepTarget(*this, TFieldStep::Next);
            else if (plain && key.Key == VK_ESCAPE)
                target = ParentDirTargetOr(*this, VK_ESCAPE, TFieldStep::Last);
            else if (plain && HorizontalKeyAction(key.Key) != SliderNoAction) {
                // HorizontalKeyAction gives SliderNoAction for a vertical bar, so its Up and Down
                // fall through to QScrollBar.
                triggerAction(HorizontalKeyAction(key.Key));
                return true;
            } else
                return QScrollBar::event(e);
        }
        FocusTarget(*this, target);
        return true;
    }
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(*this, this);
    return QScrollBar::event(e);
}

// A horizontal bar moves as a desktop's does: Up and PgUp as Left, Down and
// PgDn as Right (a vertical bar's own keys already do so).
QAbstractSlider::SliderAction TRScrollBar::HorizontalKeyAction(int virtualKey) const
{
    if (orientation() != Qt::Horizontal)
        return SliderNoAction;
    switch (virtualKey) {
    case VK_UP:
        return SliderSingleStepSub;
    case VK_DOWN:
        return SliderSingleStepAdd;
    case VK_PRIOR:
        return SliderPageStepSub;
    case VK_NEXT:
        return SliderPageStepAdd;
    default:
        return SliderNoAction;
    }
}

void TRScrollBar::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QScrollBar::focusInEvent(e);
    // The repaint lets paintEvent draw the focus frame; focusOutEvent repaints to remove it.
    update();
}

void TRScrollBar::focusOutEvent(QFocusEvent* e)
{
    QScrollBar::focusOutEvent(e);
    update();
}

void TRScrollBar::paintEvent(QPaintEvent* e)
{
    QScrollBar::paintEvent(e);
    DrawFocusFrame(this);
}

} // namespace ui
