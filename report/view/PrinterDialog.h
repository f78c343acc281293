// The printer's own dialog (printer, copies, orientation) for a printer of
// the printer object.
#pragma once

namespace report {

// Selects the printer (the default for an index outside the list) and shows
// the print dialog for it; on OK the printer, copies and orientation chosen
// there apply. True on OK. Without the programs' own temporary folder the
// box says why there is no dialog (base::OwnTemporaryFolderMissing).
bool ShowPrinterDialog(int index);

} // namespace report
