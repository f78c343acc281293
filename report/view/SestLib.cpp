/*
 * Provides a focusable panel that hands painting and key handling to optional callbacks. Its
 * colour lives in the palette's Window role, which autoFillBackground paints before OnPaint runs.
 * Arrow keys are claimed at ShortcutOverride so that they arrive as key presses rather than firing
 * shortcuts. Key events start accepted and go on to QWidget only when a callback clears the flag.
 */
#include "report/view/SestLib.h"

#include <QKeyEvent>
#include <QPainter>

namespace report {

TPanelCanvasSest::TPanelCanvasSest(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelCanvasSest"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    SetColor(Qt::white);
}

QColor TPanelCanvasSest::Color() const
{
    return palette().color(QPalette::Window);
}

void TPanelCanvasSest::SetColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

bool TPanelCanvasSest::event(QEvent* e)
{
    // The arrows, Tab-less character keys and PgUp/PgDn belong to the
    // surface, not to the focus chain or the scroll area around it.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            e->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

void TPanelCanvasSest::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setBrush(Color());
    if (OnPaint)
        OnPaint(*this, painter);
}

void TPanelCanvasSest::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    if (OnKeyDown)
        OnKeyDown(*this, *e);
    // OnKeyPress runs only if OnKeyDown left the event accepted and the key produced a printable
    // first character, so arrows and Enter never reach it.
    if (e->isAccepted() && OnKeyPress && !e->text().isEmpty() && e->text().at(0).isPrint())
        OnKeyPress(*this, e->text());
    if (!e->isAccepted())
        QWidget::keyPressEvent(e);
}

void TPanelCanvasSest::keyReleaseEvent(QKeyEvent* e)
{
    e->accept();
    if (OnKeyUp)
        OnKeyUp(*this, *e);
    if (!e->isAccepted())
        QWidget::keyReleaseEvent(e);
}

} // namespace report
