// The output operations of the view layer, as the report services of the
// programs call them. Each returns a TSestError value (0 success).
#pragma once

#include "report/run/SestServices.h"

#include <QRect>
#include <QString>

class QWidget;

namespace report {

class TSestavaTyp;

// Graphic or text printing of the report's output on printer `printerIndex`
// of the printer object (or on the port `portName` for text printing).
int PrintReportOutput(TSestavaTyp& report, int printerIndex, const QString& portName);
// Writes the output as a PDF file; a failure when no PDF came out.
int PrintReportOutputPdf(TSestavaTyp& report, const QString& fileName, bool interactive);
// Page pictures, spool, HTML, RTF and text output of the report's output;
// a file that could not be written leaves the system's reason in reason.
int WriteReportOutputFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page,
                          bool background, bool fullPaper, QString* reason = nullptr);
// The preview window, modal; 1 when closed with "Zavřít náhled", 0 otherwise.
int ShowReportPreview(TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent,
                      int fitMode, bool allowEdit);
// Places a window of the report (the preview, the designer): a rectangle
// that is not empty gives its bounds; position 4 and above centres it on the
// screen; window state 2 maximises it, 1 minimises it.
void PlaceReportWindow(QWidget& window, const QRect& rect, int position, int windowState);

} // namespace report
