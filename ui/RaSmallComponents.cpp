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
    // a scroll bar's keys go against its value by default (Up scrolls up);
    // a value lying left to right grows with Right, Up and PgUp
    if (orientation == Qt::Horizontal)
        setInvertedControls(false);
    setFocusPolicy(Qt::StrongFocus);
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
        if (!TabOnlyMoveTarget(*this, key, false, target)) {
            if (plain && key.Key == VK_RETURN)
                target = StepTarget(*this, TFieldStep::Next);
            else if (plain && key.Key == VK_ESCAPE)
                target = ParentDirTargetOr(*this, VK_ESCAPE, TFieldStep::Last);
            else
                return QScrollBar::event(e);
        }
        FocusTarget(*this, target);
        return true;
    }
    if (e->type() == QEvent::MouseMove)
        ShowHoverHelpLine(*this, this);
    return QScrollBar::event(e);
}

void TRScrollBar::focusInEvent(QFocusEvent* e)
{
    ShowFocusHelpLine(*this, this);
    QScrollBar::focusInEvent(e);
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
