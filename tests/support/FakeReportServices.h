// Report services for tests: registered while they live, recording what
// they were asked and answering as set.
#pragma once

#include "report/run/SestServices.h"
#include "report/run/SestTyp.h"

namespace testing_support {

using report::TPageFileFormat;
using report::TReportServices;
using report::TSestavaTyp;

// Services that record what they were asked.
struct TFakeServices : TReportServices {
    // The destructor registers null, so no services stay registered once the fake goes.
    TFakeServices() { report::RegisterReportServices(this); }
    ~TFakeServices() override { report::RegisterReportServices(nullptr); }
    // Progress always gets handle 1; only cancellation can be set, through cancel.
    int ProgressStart(const QString&) override { return 1; }
    void ProgressRecord(int, int) override {}
    bool ProgressCancelled(int) override { return cancel; }
    void ProgressEnd(int) override {}
    void ProcessMessages() override {}
    // Keeps the output's page count in previewPages and answers previewResult.
    int Preview(TSestavaTyp& report, const QRect&, int, int, int, int, bool) override
    {
        previewPages = report.Vystup().PageCount();
        return previewResult;
    }
    int Print(TSestavaTyp& report, int, const QString&) override
    {
        // Counts calls and keeps what report.Predloha() returns, so a test can check what was
        // printed.
        ++prints;
        printedTemplate = report.Predloha();
        return printResult;
    }
    int PrintPdf(TSestavaTyp&, const QString&, bool) override { return 0; }
    int WriteFile(TSestavaTyp&, TPageFileFormat, const QString&, int, bool, bool, QString*) override
    {
        return writeResult;
    }
    // Always accepts, giving chosen, which is empty unless the test set it.
    bool AskTemplateFileName(QString& name) override
    {
        name = chosen;
        return true;
    }
    bool AskExportFileName(QString&, const QString&, const QString&) override { return false; }
    void OfferExportedFile(const QString&, const QString&, const QString&) override {}

    bool cancel = false;
    int prints = 0;
    int printResult = 0;
    int writeResult = 0;
    // Stays -1 until Preview is called.
    int previewPages = -1;
    int previewResult = 1; // 1 "Zavřít náhled", 0 "Oprava předlohy..." or Esc
    QStringList printedTemplate;
    QString chosen;
};

} // namespace testing_support
