// The data-aware report (TSestavaD: records from a data set through the
// bridge, or from the application through events) and the file-based
// report (TSestava: the template in a template file, a run before every
// output, failures through OnError).
#pragma once

#include "report/run/SestTyp.h"

#include <functional>

namespace report {

class TSestavaD : public TSestavaTyp
{
public:
    TSestavaD() = default;

    TDataSource* DataSource() const { return m_bridge.GetDataSource(); }
    void SetDataSource(TDataSource* source) { m_bridge.SetDataSource(source); }
    TBridge& Bridge() { return m_bridge; }

    std::function<void(TSestavaD&)> OnGetData;
    std::function<TStepResult(TSestavaD&, TStepDir)> OnStepData;
    std::function<void(TSestavaD&, int, int&)> OnGetDataType;
    std::function<void(TSestavaD&, int, int&)> OnGetAlignment;
    std::function<void(TSestavaD&, int, int, int, QPainter&)> OnPaintBox;
    std::function<void(TSestavaD&, int, int, int, int&, int&, QPainter&)> OnPaintBoxSize;
    std::function<void(TSestavaD&, TTemplateFont&, const QString&, bool&)> OnPrintElement;

    bool HasDataEvent() const { return bool(OnGetData); }

    void DoGetData() override;
    void DoPrintElement(TSiReportElement& element, bool& printable) override;
    void DoPaintBox(QPainter& canvas, int source, int width, int height) override;
    void DoPaintBoxSize(int index, int width, int height, int& position, int& next, QPainter& canvas) override;
    bool CheckReady() override;
    bool HasDetails() const override { return const_cast<TSestavaD*>(this)->Detaily().Count() > 0; }
    bool LoadFieldLists() override;
    int GetFieldType(int i) const override;
    int GetFieldAlignment(int i) const override;
    int GetFieldWidth(int i) const override;
    QString GetFieldText(int i) const override;
    QString GetFieldMemo(int i) const override;
    bool GetFieldPicture(int field, TPicture& picture) override;
    double GetFieldNumber(int i) const override;
    bool IsFieldNull(int i) const override;
    TStepResult StepData(TStepDir direction) override;
    // Closes the data set when the report opened it.
    void CloseOwnData();

protected:
    bool ValidField(int i) const { return i >= 0 && i < FieldNames.size(); }

    TBridge m_bridge;
    bool m_dataWasOpen = true;
};

class TSestava : public TSestavaD
{
public:
    TSestava() = default;

    bool IsStored = false;
    QString ReportDir = QStringLiteral("./");
    bool ReportDirIgnore = true;
    QString ReportAlias;

    std::function<bool(TSestava&)> OnUlozPredlohu;
    std::function<bool(TSestava&, QString&)> OnUlozPredlohuJako;
    std::function<bool(TSestava&)> OnNactiPredlohu;
    std::function<void(TSestava&)> OnSetPredloha;
    std::function<void(TSestava&, int, bool&)> OnTiskOddilu;
    std::function<void(TSestava&)> OnVypoctiFunkce;
    std::function<void(TSestava&, TPicture&, int, int)> OnPreparePicture;
    std::function<void(TSestava&, QStringList&)> OnNactiSeznamObrazu;
    std::function<bool(TSestava&, const QString&, TPicture&)> OnNactiObraz;
    std::function<void(TSestava&)> BeforePrint, AfterPrint, BeforePreview, AfterPreview, BeforeEdit, AfterEdit;
    std::function<void(TSestava&)> BeforePrintPreview, AfterPrintPreview;
    std::function<void(TSestava&, int)> OnPreviewCustomEvent;
    std::function<bool(TSestava&, TSestError)> OnError;

    QString GetReportName() const override { return m_reportName; }
    // The name always gets the extension ".pts"; its case stays.
    void SetReportName(const QString& name) override;
    void SetReportDir(const QString& dir);
    QString GetTemplatePath() const;
    QString GetReportFileName() const override { return GetTemplatePath(); }
    bool IsDetail() const override { return false; }
    bool CheckReady() override;
    void DoTiskOddilu(int section, bool& print) override;
    void DoVypoctiFunkce() override;
    void DoSetPredloha() override;
    void DoPreparePicture(TPicture& picture, int width, int height) override;
    void DoBeforePrintPreview() override
    {
        if (BeforePrintPreview)
            BeforePrintPreview(*this);
    }
    void DoAfterPrintPreview() override
    {
        if (AfterPrintPreview)
            AfterPrintPreview(*this);
    }
    void DoPreviewCustomEvent(int page) override
    {
        if (OnPreviewCustomEvent)
            OnPreviewCustomEvent(*this, page);
    }
    void GetPictureNames(QStringList& list) override;
    bool LoadPictureByName(const QString& name, TPicture& picture) override;

    TSestError LoadTemplate(bool ask) override;
    TSestError SaveTemplate() override;
    TSestError SaveTemplateAs() override;
    TSestError PrepareRun();

    TSestError PreviewAt(const QRect& rect, int position, int windowState, int zoomPercent, int fitMode) override;
    TSestError PrintTo(int printerIndex, const QString& portName) override;
    TSestError ExportPdf(const QString& fileName, bool interactive, bool ask, bool offer) override;
    TSestError SaveAllPages(TPageFileFormat format, const QString& fileName, bool background,
                            bool fullPaper) override;
    TSestError EditAt(const QRect& rect, int position, int windowState) override;
    // Runs the report onto one long page without page breaks and writes that
    // page's HTML divisions alone (no document head or end) into the file;
    // its pictures go beside it, named after it.
    TSestError SaveHtmlBody(const QString& fileName);
    // True while any printing or PDF output of a report runs in the process.
    static bool OutputBusy();

protected:
    void ReportError(TSestError error) override;

private:
    TSestError RunOutput(const std::function<TSestError()>& output);
    bool WriteTemplateFile(const QString& path);
    TSestError SaveFailed();

    QString m_reportName;
    bool m_runByPreview = false;
};

} // namespace report

namespace report {

// A detail report: prints inside its master's body, at the place of a
// detail element, once for every record of the master. It has no page head
// or foot of its own, and asks its master for pictures and for saving.
class TSestDetail : public TSestavaD
{
public:
    std::function<void(TSestDetail&)> OnVypoctiFunkce;
    std::function<void(TSestDetail&, int, bool&)> OnTiskOddilu;

    bool IsDetail() const override { return true; }
    void DoVypoctiFunkce() override;
    void DoTiskOddilu(int section, bool& print) override;
    bool LoadPictureByName(const QString& name, TPicture& picture) override;
    // The designer for this detail, with the data's controls disabled
    // while it loads its fields.
    TSestError EditOwned(QObject* owner, bool keepDescription) override;
};

} // namespace report
