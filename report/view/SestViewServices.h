// The report services of the programs: the progress window, the preview,
// printing, PDF and the file writers of the view layer, and the file dialogs
// of the exports. The designer registers its own hook.
#pragma once

#include "report/run/SestServices.h"

#include <map>
#include <memory>

namespace report {

class TFormInfo;

class TViewReportServices : public TReportServices
{
public:
    TViewReportServices();
    ~TViewReportServices() override;

    int ProgressStart(const QString& title) override;
    void ProgressRecord(int id, int record) override;
    bool ProgressCancelled(int id) override;
    void ProgressEnd(int id) override;
    void ProcessMessages() override;

    int Preview(TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent, int fitMode,
                bool allowEdit) override;
    int Print(TSestavaTyp& report, int printerIndex, const QString& portName) override;
    int PrintPdf(TSestavaTyp& report, const QString& fileName, bool interactive) override;
    int WriteFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page, bool background,
                  bool fullPaper, QString* reason) override;
    bool AskTemplateFileName(QString& fileName) override;
    bool AskExportFileName(QString& fileName, const QString& ext, const QString& tag) override;
    void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext) override;
    bool LoadStoredOutput(TSestVystup& output, QIODevice& stream) override;

    // The progress window of a running operation (null when the id is not one).
    TFormInfo* ProgressWindow(int id) const;

private:
    std::map<int, std::unique_ptr<TFormInfo>> m_progress;
    int m_nextId = 1;
};

// Registers the programs' report services (once; later calls keep them).
void InstallReportServices();

struct TPreviewPrintChoice;
// The print dialog of the preview's print and PDF commands: 0, 2 print or 4 PDF.
int RunPreviewPrintDialog(TPreviewPrintChoice& choice);

} // namespace report
