// Thin component classes of the forms: the print dialog of the print
// forms, the string grid of the phrase lists and the scroll bar that sets a
// value among the fields.
#pragma once

#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"

#include <QPrintDialog>
#include <QScrollBar>
#include <QTableWidget>

namespace ui {

// The print dialog of the report forms. The number of copies and collation
// are left to the printer driver: the dialog keeps its copies and collation
// options and hands them to the printer (QPrinter::copyCount, collateCopies),
// which passes them to the print system instead of repeating the pages.
class TRPrintDialog : public QPrintDialog
{
public:
    explicit TRPrintDialog(QPrinter* printer, QWidget* parent = nullptr);
    int exec() override;
};

// The string grid of the forms, a table without changes.
class TRStringGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
};

// A scroll bar that sets a value among the fields: Tab and Shift+Tab reach
// it along the rows (the search of Enter passes it by), the arrows, PgUp,
// PgDn, Home and End move it, Enter goes on to the next field and Esc leaves
// it as it leaves a field. A frame shows that it has the focus.
class TRScrollBar : public QScrollBar, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    SliderAction HorizontalKeyAction(int virtualKey) const;
};

} // namespace ui
