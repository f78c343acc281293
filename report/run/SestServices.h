// What the report component needs of the layers above it: the progress
// window, the preview, printing, PDF, the file writers and the export file
// dialogs. The higher layers register one implementation at start; without
// one, an operation that needs it fails with 9. The designer has a hook of
// its own (SestEditHook.h).
#pragma once

#include <QRect>
#include <QString>

class QIODevice;

namespace report {

class TSestavaTyp;
class TSestVystup;

// The formats of the output's file exports. HtmlBody: the divisions of the
// first page alone, without the document's head and end.
enum class TPageFileFormat { Emf, Wmf, Spool, Html, Rtf, Text, HtmlBody };

class TReportServices
{
public:
    virtual ~TReportServices() = default;

    // The progress window of a run (application-modal while it is shown).
    virtual int ProgressStart(const QString& title) = 0;
    virtual void ProgressRecord(int id, int record) = 0;
    virtual bool ProgressCancelled(int id) = 0;
    virtual void ProgressEnd(int id) = 0;
    // Lets pending window messages run between sections.
    virtual void ProcessMessages() = 0;

    // Shows the report's output; 1 when closed with "Zavřít náhled", 0 otherwise.
    virtual int Preview(TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent,
                        int fitMode, bool allowEdit) = 0;
    // Printing of the output; a TSestError value (3 cancelled, 2 no printer).
    virtual int Print(TSestavaTyp& report, int printerIndex, const QString& portName) = 0;
    virtual int PrintPdf(TSestavaTyp& report, const QString& fileName, bool interactive) = 0;
    // Writes the output (all pages, or page `page` when it is 0 or more);
    // on a failure to write, reason (when given) gets the system's reason in
    // Czech, or stays empty when there is none.
    virtual int WriteFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page,
                          bool background, bool fullPaper, QString* reason) = 0;
    // The save dialog of templates; false when the operator cancels.
    virtual bool AskTemplateFileName(QString& fileName) = 0;
    virtual bool AskExportFileName(QString& fileName, const QString& ext, const QString& tag) = 0;
    virtual void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext) = 0;
    // Reads a stored output (the spool layout) into the output; false when
    // the stream does not hold one or no reader is there.
    virtual bool LoadStoredOutput(TSestVystup& output, QIODevice& stream)
    {
        (void)output;
        (void)stream;
        return false;
    }
};

// Not owned; nullptr removes the registration.
void RegisterReportServices(TReportServices* services);
TReportServices* ReportServices();

} // namespace report
