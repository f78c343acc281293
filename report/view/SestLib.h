// The page surface of the preview: a panel that paints through OnPaint and
// takes the arrow and character keys itself.
#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;
class QPainter;

namespace report {

class TPanelCanvasSest : public QWidget
{
public:
    explicit TPanelCanvasSest(QWidget* parent = nullptr);

    // Called on every paint with a painter whose font is the panel's font
    // and whose brush is the panel's colour.
    std::function<void(TPanelCanvasSest&, QPainter&)> OnPaint;
    // Key events; set the event's accepted flag to false to pass it on.
    std::function<void(TPanelCanvasSest&, QKeyEvent&)> OnKeyDown;
    std::function<void(TPanelCanvasSest&, QKeyEvent&)> OnKeyUp;
    std::function<void(TPanelCanvasSest&, const QString&)> OnKeyPress;

    QColor Color() const;
    void SetColor(const QColor& color);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

} // namespace report
