/*
 * Shows the toolkit's print dialog for one printer of the shared printer object and writes the
 * operator's choices back into that object. The object is set up first, so the dialog opens on the
 * selected queue with its copies and orientation. On OK, the queue name, copy count and
 * orientation read from the QPrinter overwrite the object's settings.
 */
#include "report/view/PrinterDialog.h"

#include "report/print/RPrinter.h"

#include "base/RaCommon.h"
#include "base/RaTempFiles.h"
#include "ui/RaSmallComponents.h"

#include <QPrinter>

namespace report {

bool ShowPrinterDialog(int index)
{
    // This check runs before the printer object is touched, so a refusal leaves its selection as
    // it was.
    if (base::OwnTemporaryFolderMissing()) {
        // Qt's dialog would have libcups write the queues' descriptions in /tmp
        base::ErrorBox(base::NoOwnTemporaryFolderText(), QString(), false);
        return false;
    }
    TPrinter& printer = Printer();
    // An index outside the list selects -1; for example, index 5 with three printers.
    printer.SetPrinterIndex(index < 0 || index >= printer.Printers().size() ? -1 : index);
    QPrinter qt(QPrinter::HighResolution);
    // With no selection, or a virtual printer, the QPrinter keeps its own default printer name.
    if (printer.PrinterIndex() >= 0 && !printer.IsVirtual())
        qt.setPrinterName(printer.Printers().at(printer.PrinterIndex()));
    qt.setCopyCount(printer.Copies());
    qt.setPageOrientation(printer.Orientation() == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                   : QPageLayout::Portrait);
    ui::TRPrintDialog dialog(&qt);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The selection changes only for a name found in the object's list; any other name keeps the
    // index set above.
    const int chosen = printer.Printers().indexOf(qt.printerName());
    if (chosen >= 0 && chosen != printer.PrinterIndex())
        printer.SetPrinterIndex(chosen);
    printer.SetCopies(qt.copyCount());
    printer.SetOrientation(qt.pageLayout().orientation() == QPageLayout::Landscape
                               ? TPrinterOrientation::poLandscape
                               : TPrinterOrientation::poPortrait);
    return true;
}

} // namespace report
