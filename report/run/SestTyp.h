// The report component: one template with its model, run over data into
// output pages, and the operations that send the output on (preview,
// printing, PDF, files, the designer) through the registered services.
//
//     TSestavaTyp report;                 // usually a TSestava
//     report.SetFieldNames({"Jmeno"});
//     report.SetPredloha(lines);
//     report.GenerateReport(true);        // the pages are in Vystup()
#pragma once

#include "report/expr/CalcHost.h"
#include "report/print/SestPapir.h"
#include "report/print/SestZnakPole.h"
#include "report/run/SestData.h"
#include "report/run/SestServices.h"
#include "report/run/SestVyst.h"
#include "report/template/SestModel.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QMenu;
class QPainter;

namespace report {

class TDeviceMeasure;

enum TSestError : qint32 {
    seOK = 0, seClose = 1, seNeniTiskarna = 2, sePreruseno = 3, seCteniPredlohy = 4, seUkladaniPredlohy = 5,
    seWriteFile = 6, seBusy = 7, seCteniSpl = 8, seJina = 9,
};

// The export code pages of text output are TSestLanguage of the character page.

// Host codes answered by the report besides those of the evaluator.
enum : quint16 { hcNone = 1 };

class TSestavaTyp : public TTemplateModel
{
public:
    TSestavaTyp();
    ~TSestavaTyp() override;

    // ---- settings
    QStringList FieldNames;
    QStringList FieldCaptions;
    QStringList FieldValues; // the values of a report without data source
    qint32 PrintCopies = 1;
    qint32 StartPage = 1;
    qint32 EndPage = 9999;
    qint32 MaxRecords = 0;
    qint32 ExportLanguage = slUndefined;
    QString IniFileName = QStringLiteral("SestDLL.ini");
    bool TiskJedenZaznam = false;
    QString PdfFileName;
    // Items the preview appends to its popup menu; not owned.
    QMenu* UserPopupMenu = nullptr;
    // The title of the output (the preview's caption, the proposed PDF
    // name); empty: the report's own name.
    QString OutputTitle;
    bool AllowNullValues = false;
    // Pages a run may make before it stops with 9.
    qint32 PageCap = 20000;
    // Body places left empty before the first record (the designer's trial).
    qint32 SkipCount = 0;
    // The designer opens with printing disabled.
    bool PrintLock = false;
    // The designer keeps the report's description when it reads a template.
    bool KeepDescription = false;

    // The paper formats: the built-in ones and the user's of "SestDLL.ini",
    // read when the report is created; the designer's settings edit them.
    TListFormatu& PaperFormats();
    // Writes the user formats into the settings file; false when it failed.
    bool SavePaperFormats() { return PaperFormats().SaveToIni(IniFileName); }

    TSestVystup& Vystup() { return *m_output; }

    // Replaces the template; the output (which points at the old elements)
    // is cleared first. ERangeError when a line cannot be read.
    void SetPredloha(const TPredloha& lines) override;

    // ---- numbered operations
    virtual QString GetReportName() const { return QString(); }
    virtual void SetReportName(const QString&) {}
    virtual void DoGetData();
    virtual void SetFieldNames(const QStringList& names);
    virtual void DoTiskOddilu(int section, bool& print);
    virtual void DoPrintElement(TSiReportElement& element, bool& printable);
    virtual void DoVypoctiFunkce() {}
    virtual void DoSetPredloha() {}
    virtual void DoPaintBoxSize(int index, int width, int height, int& position, int& next, QPainter& canvas);
    virtual QString GetReportFileName() const { return QString(); }
    virtual bool CheckReady() { return true; }
    virtual bool IsDetail() const { return IsDetailReport(); }
    virtual bool HasDetails() const { return false; }
    virtual bool LoadFieldLists() { return true; }
    void NewPage() { m_pageBreakRequest = true; }
    virtual int GetFieldAlignment(int) const { return 0; }
    virtual int GetFieldWidth(int) const { return 10; }
    virtual void GetFieldValue(int i, TCalcType& value);
    virtual QString GetFieldText(int i) const;
    virtual QString GetFieldMemo(int) const { return QString(); }
    virtual double GetFieldNumber(int i) const;
    virtual bool IsFieldNull(int) const { return false; }
    virtual void GetVariable(int n, TCalcType& value) const;
    QString GetFieldName(int i) const;
    int IndexOfField(const QString& name) const;
    QString GetParameterCaption(int n) const;
    virtual TStepResult StepData(TStepDir direction);
    virtual TSestError LoadTemplate(bool) { return seJina; }
    virtual TSestError SaveTemplate();
    virtual TSestError SaveTemplateAs();
    virtual void DoPreparePicture(TPicture&, int, int) {}
    // Around printing from the preview, and the preview's user action.
    virtual void DoBeforePrintPreview() {}
    virtual void DoAfterPrintPreview() {}
    virtual void DoPreviewCustomEvent(int) {}
    // The picture files of the template's folder (a detail asks its master).
    virtual void GetPictureNames(QStringList& list);
    // Looks in the template's folder first, then takes the name as given.
    bool LoadPictureByName(const QString& name, TPicture& picture) override;

    // ---- the data hooks of the model
    int FieldCount() const override { return int(FieldNames.size()); }
    int FieldIndex(const QString& name) const override { return IndexOfField(name); }
    QString GetFieldCaption(int field) const override;
    int GetFieldType(int) const override { return 0; }

    // Loads the background picture and hands it with its rectangle and
    // whether it is wanted to the output.
    void ApplyOutputBackground();

    // ---- output operations; without registered services they give 9
    virtual TSestError PreviewAt(const QRect& rect, int position, int windowState, int zoomPercent, int fitMode);
    virtual TSestError PrintTo(int printerIndex, const QString& portName);
    virtual TSestError ExportPdf(const QString& fileName, bool interactive, bool ask, bool offer);
    virtual TSestError SaveAllPages(TPageFileFormat format, const QString& fileName, bool background, bool fullPaper);
    virtual TSestError EditAt(const QRect& rect, int position, int windowState);
    // The designer owned by a component (a master's designer); the switch
    // is its keep-description flag. 9 when it could not be opened.
    virtual TSestError EditOwned(QObject* owner, bool keepDescription);
    // The last run's output in the preview, without a new run; true when the
    // preview was closed with "Zavřít náhled".
    bool ShowPreview(const QRect& rect, int position, int windowState, int zoomPercent, bool allowEdit,
                     int fitMode);
    // The last run's output on a printer, without a new run.
    TSestError PrintLastRun(int printerIndex) { return TSestavaTyp::PrintTo(printerIndex, QString()); }
    // One page (from 0) of the current output, without a run; 9 for a page
    // outside the output.
    TSestError SavePage(TPageFileFormat format, const QString& fileName, int page, bool background, bool fullPaper);
    // Designed position, maximised, 100 %.
    TSestError Preview() { return PreviewAt(QRect(), 0, 2, 100, 0); }
    TSestError Print(int printerIndex) { return PrintTo(printerIndex, QString()); }
    // The current printer (the services select the default one for -1).
    TSestError PrintDefault() { return Print(-1); }
    TSestError Edit() { return EditAt(QRect(), 0, 2); }

    // ---- stored outputs (spool files): read into the output, then shown or
    // printed as they are, without a run. 8 when the file cannot be opened
    // or does not hold a stored output; 7 while this report is busy.
    // Preview: 1 when closed with "Zavřít náhled", 0 otherwise.
    TSestError PreviewOutputFile(const QString& fileName);
    TSestError PrintOutputStreamTo(QIODevice& stream, int printerIndex);
    TSestError PrintOutputFileTo(const QString& fileName, int printerIndex);
    TSestError PrintOutputStream(QIODevice& stream) { return PrintOutputStreamTo(stream, -1); }
    TSestError PrintOutputFile(const QString& fileName) { return PrintOutputFileTo(fileName, -1); }

    // The evaluator host's answer for this report.
    qint32 GetReferenceValue(quint16 code, TCalcType& value);
    void BindHost() { m_binding.Bind(); }

    // ---- the run
    TSestError GenerateReport(bool topLevel);
    bool IsRunning() const { return m_running > 0; }
    // Whether a run or an output operation of this report is going on; the
    // report must not be freed then (its owner refuses to close meanwhile).
    bool IsBusy() const { return m_busy > 0; }
    // Frees a report made with new: now, or when its running operation ends.
    void Release();
    // Whether a run of any report is going on in the process.
    static bool AnyRunning();
    bool SingleLongPage = false;

    // Run steps.
    void ResetOutput();
    void StartRun();
    void PrintReportStart();
    void PrintGroupStarts();
    void PrintGroupEnds();
    void PrintRecord();
    void PrintBody(bool topLevel);
    void PrintReportEnd(bool topLevel);
    void PrintPageHead(bool continuing, int relativePage);
    void PrintPageFoot(int relativePage);
    void UpdatePageVariables();
    void PrintSection(TOddilSestavy& section, int& y, int& relativePage);
    void PlaceFixedElements(const std::vector<TSiReportElement*>& elements, int y, int relativePage);
    void LayoutElementText(TSiReportElement& element, TVystPrvek& output, bool growing = false);
    void PlaceTextElement(TSiReportElement& element, int& g, int& relativePage);
    void PlacePaintBoxElement(TSiReportElement& element, int& g, int& relativePage);
    void PrintDetail(TSestavaTyp& detail, TSiReportElement& element, int& g, int& relativePage);
    bool GroupsChanged();
    void LoadFieldValues(bool withStart, bool withEnd);
    void LoadFieldPictures(bool withStart, bool withEnd);
    void EvaluateElementConditions();
    int PageHeadHeight() const;
    int PageFootHeight() const;
    bool FitsOnPage(int extra) const;
    bool SectionFits(const TOddilSestavy& section) const;

protected:
    // Reports a failed operation (the file-based report fires OnError).
    virtual void ReportError(TSestError) {}
    TSestError Failed(TSestError error)
    {
        if (error != seOK)
            ReportError(error);
        return error;
    }
    void PrepareOutputForShow();
    // Reads a stored output into the output: seOK, 9 without services, 8
    // when the stream does not hold one.
    TSestError LoadStoredOutput(QIODevice& stream);

    // Marks the report busy for the lifetime of an operation; the outermost
    // one frees a report released meanwhile. Declare it first in the
    // operation: nothing of the report may be used after it ends.
    class TBusyGuard
    {
    public:
        explicit TBusyGuard(TSestavaTyp& report) : m_report(report) { ++m_report.m_busy; }
        ~TBusyGuard();
        TBusyGuard(const TBusyGuard&) = delete;
        TBusyGuard& operator=(const TBusyGuard&) = delete;

    private:
        TSestavaTyp& m_report;
    };

    bool m_pageBreakRequest = false;

private:
    void PageBreak();
    void ForDataSections(bool withStart, bool withEnd, const std::function<void(TSiReportElement&)>& step);
    void CloseColumnRow();
    void ProcessMessages();
    bool Cancelled();
    bool PastPageCap(int relativePage);
    TOddilSestavy& Section(int n) const { return *Oddily().GetOddil(n); }
    TSestavaTyp* Master() const;

    TSestError OpenDesigner(QObject* owner, bool owned, bool keepDescription, const QRect& rect, int position,
                            int windowState);

    std::unique_ptr<TListFormatu> m_paperFormats;
    std::unique_ptr<TSestVystup> m_ownOutput;
    TSestVystup* m_output;
    TCalcHostBinding m_binding;
    std::unique_ptr<TDeviceMeasure> m_measure;
    QDateTime m_printTime;
    qint32 m_row = 1;
    qint32 m_rowLookAhead = 0;
    qint32 m_pageCounter = 1;
    qint32 m_pageCountValue = 0;
    bool m_firstPending = true;
    bool m_stopped = false;
    bool m_capReached = false;
    qint32 m_recordCount = 0;
    std::vector<TVystPrvek*> m_pageCountElements;
    int m_progress = 0;
    bool m_cancelled = false;
    int m_running = 0;
    int m_busy = 0;
    bool m_freePending = false;
};

} // namespace report
