// Two thin component classes of the forms: the print dialog of the print
// forms and the string grid of the phrase lists.
#pragma once

#include <QPrintDialog>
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

} // namespace ui
