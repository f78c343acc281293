#include "ui/RaSmallComponents.h"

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

} // namespace ui
