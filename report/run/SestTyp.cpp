/*
 * Runs a report template over its data and hands the result to the layers above. Expression
 * references reach GetReferenceValue through m_binding, which is bound again after each step that
 * hands control to other code (a preview, the designer, a detail run). GenerateReport steps the
 * records and prints sections into m_output. Every print method reads and moves its CursorY,
 * CursorPage and PageBase, and PrintSection cuts sections into bands around growing elements that
 * spill over pages. The output operations pass work to the registered services or designer hook
 * under a TBusyGuard, so a Release during one of them waits for the guard.
 */
#include "report/run/SestTyp.h"

#include "report/run/SestEditHook.h"

#include "base/RaFormat.h"
#include "platform/RPath.h"
#include "report/draw/SestUtil.h"
#include "report/expr/Evaluator.h"
#include "report/print/SestPapir.h"
#include "report/run/SestServices.h"
#include "report/template/SestRtfLayout.h"
#include "platform/RLinkRule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>

namespace report {

namespace {

// Whether a page foot shows on the last page.
bool FootOnLastPage(const TOddilSestavy& foot)
{
    return foot.Visible && !(foot.Options & soBit0) && !(foot.Options & soBit1);
}

// Count of GenerateReport calls in progress across all reports, nested detail runs included; the
// scope guard in GenerateReport takes each one back out, even when the run leaves by an exception.
int g_runsActive = 0;

} // namespace

// True while any report is inside GenerateReport; the stored-output operations refuse to replace
// an output then.
bool TSestavaTyp::AnyRunning()
{
    return g_runsActive > 0;
}

// m_output starts at the report's own output; PrintDetail points it at a master's output for the
// length of a detail run and then sets it back. The binding's callback sends each expression
// reference code to GetReferenceValue.
TSestavaTyp::TSestavaTyp()
    : m_ownOutput(std::make_unique<TSestVystup>()),
      m_output(m_ownOutput.get()),
      m_binding([this](quint16 code, TCalcType& value) { return GetReferenceValue(code, value); })
{
    Popis = QStringLiteral("Tisková úloha NERIX");
    PaperFormats(); // read from the default settings file now, as the report is created
    // The output calls back into DoPreparePicture with a picture and a size; the lambda holds
    // this, so the output must not outlive the report.
    m_output->PreparePicture = [this](TPicture& picture, int w, int h) { DoPreparePicture(picture, w, h); };
    m_binding.Bind();
}

TSestavaTyp::~TSestavaTyp()
{
    if (m_busy > 0) {
        // Its running operation would go on in freed memory: owners free a
        // report through Release, and the services take no input that could
        // close its window during a run.
        qFatal("A report was freed in the middle of its own run");
    }
}

// While an operation holds a TBusyGuard the deletion is only marked, and the last guard to leave
// deletes the report. With m_busy at zero the report is deleted at once, so nothing may use it
// after Release.
void TSestavaTyp::Release()
{
    if (m_busy > 0)
        m_freePending = true;
    else
        delete this;
}

// Guards nest: PreviewAt holds one and ShowPreview takes another, so m_busy is 2, and only the
// outermost guard deletes. Each operation declares its guard before its other scope guards, so
// those run first and the deletion is the last use of the report.
TSestavaTyp::TBusyGuard::~TBusyGuard()
{
    if (--m_report.m_busy == 0 && m_report.m_freePending)
        delete &m_report;
}

// The output and the remembered page-count elements are cleared first, since both refer to
// elements of the old template. The scope guard calls DoSetPredloha after the base has taken the
// lines, even when the base throws.
void TSestavaTyp::SetPredloha(const TPredloha& lines)
{
    m_output->Clear();
    m_pageCountElements.clear();
    auto notify = qScopeGuard([this] { DoSetPredloha(); });
    TTemplateModel::SetPredloha(lines);
}

// Only binds again here; this implementation reads no data set, so field values stay as
// FieldValues holds them.
void TSestavaTyp::DoGetData()
{
    m_binding.Bind();
}

// Each name gets a numbered placeholder value: names {"A", "B"} give FieldValues {"Položka 1",
// "Položka 2"}, so a template can run without data.
void TSestavaTyp::SetFieldNames(const QStringList& names)
{
    FieldNames = names;
    FieldValues.clear();
    for (int n = 1; n <= names.size(); ++n)
        FieldValues << QStringLiteral("Položka %1").arg(n);
}

// Leaves print untouched, so every section prints.
void TSestavaTyp::DoTiskOddilu(int, bool&)
{
}

// Leaves printable as EvaluateElementConditions computed it.
void TSestavaTyp::DoPrintElement(TSiReportElement&, bool&)
{
}

// Draws nothing and leaves position and next as they came in, which PlacePaintBoxElement reads as
// a single piece of the element's own height.
void TSestavaTyp::DoPaintBoxSize(int, int, int, int&, int&, QPainter&)
{
}

// Types 16 and 18 are ftMemo and ftFmtMemo in TFieldTypeS. For them the text comes from
// GetFieldMemo, while the number still comes from GetFieldNumber.
void TSestavaTyp::GetFieldValue(int i, TCalcType& value)
{
    value.Text = GetFieldText(i);
    value.Number = GetFieldNumber(i);
    const int type = GetFieldType(i);
    if (type == 16 || type == 18)
        value.Text = GetFieldMemo(i);
}

// An index outside FieldValues gives the placeholder "Položka ?" instead of failing.
QString TSestavaTyp::GetFieldText(int i) const
{
    return i >= 0 && i < FieldValues.size() ? FieldValues.at(i) : QStringLiteral("Položka ?");
}

// Parses the text loosely; an index out of range gives 0.
double TSestavaTyp::GetFieldNumber(int i) const
{
    return i >= 0 && i < FieldValues.size() ? StrToFloatLoose(FieldValues.at(i)) : 0;
}

// Fills value as a number whose text is the whole part of the number. The print date and time are
// the exception: their text is the formatted date or time, and their number is a report day
// number.
void TSestavaTyp::GetVariable(int n, TCalcType& value) const
{
    ClearCalcValue(value);
    value.Kind = ckNumber;
    auto number = [&](double v) {
        value.Number = v;
        value.Text = base::IntToStr(qint64(v));
    };
    switch (n) {
    case rvPrintDate:
        value.Number = DateTimeToReportNumber(m_printTime);
        value.Text = base::DateToStr(m_printTime.date());
        return;
    case rvPrintTime:
        value.Number = DateTimeToReportNumber(m_printTime);
        value.Text = base::TimeToStr(m_printTime.time());
        return;
    case rvRowNumber:
        // m_rowLookAhead is 1 only while GroupsChanged evaluates group expressions for the record
        // about to print, so row numbers read then are one ahead of m_row.
        number(m_row + m_rowLookAhead);
        return;
    case rvPageNumber:
        number(m_pageCounter);
        return;
    case rvPageCount:
        number(m_pageCountValue);
        return;
    default:
        break;
    }
    // Codes from 5 upward come in pairs, one pair per group. n = 7 gives g = 1 with an even
    // offset, which is group 1's row in its group; n = 8 gives group 1's group number. A code with
    // no group leaves the cleared number.
    const int g = (n - 5) / 2;
    const TPolSkup* group = n >= 5 ? Skupiny().GetSkupina(g) : nullptr;
    if (!group)
        return;
    if ((n - 5) % 2 == 0)
        number(group->RowInGroup + m_rowLookAhead);
    else
        number(group->GroupNumber);
}

// A name missing from FieldNames shows as its index, so 3 gives "3".
QString TSestavaTyp::GetFieldName(int i) const
{
    return i >= 0 && i < FieldNames.size() ? FieldNames.at(i) : QString::number(i);
}

// Answers -1 when no field has exactly that name; this reaches the evaluator through hcFieldIndex.
int TSestavaTyp::IndexOfField(const QString& name) const
{
    return int(FieldNames.indexOf(name));
}

QString TSestavaTyp::GetFieldCaption(int field) const
{
    return field >= 0 && field < FieldCaptions.size() ? FieldCaptions.at(field) : QString();
}

// Parameters are shown 1-based with their value: Parametry {"x"} and n = 0 give "1: x". An index
// out of range shows as the bare number.
QString TSestavaTyp::GetParameterCaption(int n) const
{
    if (n < 0 || n >= Parametry.size())
        return QString::number(n);
    return QStringLiteral("%1: %2").arg(n + 1).arg(Parametry.at(n));
}

// With no data set here, this rebinds and answers srBoth. GenerateReport then counts no record as
// present and leaves its loop after the first body.
TStepResult TSestavaTyp::StepData(TStepDir)
{
    DoGetData();
    return srBoth;
}

// Null when there is no master or the master is not a TSestavaTyp.
TSestavaTyp* TSestavaTyp::Master() const
{
    return dynamic_cast<TSestavaTyp*>(MasterSestava());
}

// Saving goes up to the master; a report without a TSestavaTyp master answers seJina.
TSestError TSestavaTyp::SaveTemplate()
{
    TSestavaTyp* master = Master();
    return master ? master->SaveTemplate() : seJina;
}

TSestError TSestavaTyp::SaveTemplateAs()
{
    TSestavaTyp* master = Master();
    return master ? master->SaveTemplateAs() : seJina;
}

// Details list their master's pictures. Names are appended to list without clearing it, one mask
// at a time, from TemplateFolder, or from the current folder when that is empty.
void TSestavaTyp::GetPictureNames(QStringList& list)
{
    if (TSestavaTyp* master = IsDetail() ? Master() : nullptr) {
        master->GetPictureNames(list);
        return;
    }
    static const QStringList masks = {
        QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
        QStringLiteral("*.gif"), QStringLiteral("*.emf"), QStringLiteral("*.wmf"), QStringLiteral("*.ico"),
    };
    const QString folder = TemplateFolder.isEmpty() ? QStringLiteral("./") : TemplateFolder;
    for (const QString& mask : masks)
        list << platform::ListFolder(folder, mask);
}

// The reason for a refusal is kept in LastPictureRefusal: cleared on success, otherwise the first
// refusal met. A relative name is tried under TemplateFolder first and then as given. A path that
// does not exist is passed over without recording a refusal. An exception ends like a failure,
// with an empty picture and false.
bool TSestavaTyp::LoadPictureByName(const QString& name, TPicture& picture)
{
    LastPictureRefusal.clear();
    if (TSestavaTyp* master = IsDetail() ? Master() : nullptr) {
        const bool loaded = master->LoadPictureByName(name, picture);
        LastPictureRefusal = master->LastPictureRefusal;
        return loaded;
    }
    try {
        // the first refusal is the one told
        const auto load = [&](const QString& path) {
            const QFileInfo found(platform::ResolvePath(path));
            if (!found.exists() && !found.isSymLink())
                return false;
            QString refusal;
            const bool loaded = LoadPictureFile(path, picture, &refusal);
            if (LastPictureRefusal.isEmpty())
                LastPictureRefusal = refusal;
            return loaded;
        };
        if (!TemplateFolder.isEmpty() && !platform::IsAbsolutePath(name) && load(TemplateFolder + name)) {
            LastPictureRefusal.clear();
            return true;
        }
        if (load(name)) {
            LastPictureRefusal.clear();
            return true;
        }
    } catch (...) {
    }
    picture = TPicture();
    return false;
}

// Answers the evaluator for one reference code. hcNone gives -1, and the two index codes return an
// index looked up from value.Text. Every other code fills value and returns 0. Parameter, field,
// function and variable codes are consecutive ranges, and each code is an offset into its range. A
// parameter or function that does not exist leaves value as it came, and any exception turns value
// into a null.
qint32 TSestavaTyp::GetReferenceValue(quint16 code, TCalcType& value)
{
    try {
        if (code == hcNone)
            return -1;
        if (code == hcFieldIndex)
            return IndexOfField(value.Text);
        if (code == hcFunctionIndex)
            return Funkce().IndexOfName(value.Text);
        // A parameter is text, and its number is parsed loosely from that text.
        if (code >= hcParameter && code < hcField) {
            const int i = code - hcParameter;
            if (i < Parametry.size()) {
                value.Kind = ckText;
                value.Text = Parametry.at(i);
                value.Number = StrToFloatLoose(value.Text);
                value.IsNull = false;
            }
            return 0;
        }
        if (code >= hcField && code < hcFunction) {
            const int i = code - hcField;
            value.Number = GetFieldNumber(i);
            value.Text = GetFieldText(i);
            // The low seven bits of the field type are matched against TFieldTypeS. 1 (ftString)
            // gives text; the smallint, integer, word, float, currency, BCD, autoinc and FMTBcd
            // codes give a number; anything else gives no kind. Text and number are filled in
            // every case.
            switch (GetFieldType(i) & 0x7F) {
            case 1: value.Kind = ckText; break;
            case 2: case 3: case 4: case 6: case 7: case 8: case 14: case 37: value.Kind = ckNumber; break;
            default: value.Kind = ckNone; break;
            }
            value.IsNull = IsFieldNull(i);
            return 0;
        }
        if (code >= hcFunction && code < hcVariable) {
            if (const TRadekFunkce* f = Funkce().GetFunkce(code - hcFunction))
                value = f->Value;
            return 0;
        }
        if (code >= hcVariable) {
            GetVariable(code - hcVariable, value);
            return 0;
        }
        return 0;
    } catch (...) {
        value = TCalcType();
        value.IsNull = true;
        return 0;
    }
}

// ---- output operations

void TSestavaTyp::PrepareOutputForShow()
{
    // Puts the page range StartPage to EndPage, the title, language, copies, line spacing and
    // background on the output before the preview or printer takes it.
    m_output->SetPageRange(StartPage, EndPage, Popis, ExportLanguage, PrintCopies);
    m_output->SetLineSpacing(Raster.LinePitch);
    ApplyOutputBackground();
}

void TSestavaTyp::ApplyOutputBackground()
{
    LoadBackgroundPicture();
    // With r at left 10, top 20, width 100 and height 50, the output gets the corners (10,20) and
    // (110,70), one unit past r.right() and r.bottom().
    const QRect r = BackgroundRect();
    // left, top, right, bottom on the paper: right() and bottom() read the far edges
    m_output->SetBackground(BackgroundPicture ? &*BackgroundPicture : nullptr,
                            QRect(QPoint(r.left(), r.top()), QPoint(r.left() + r.width(), r.top() + r.height())),
                            BackgroundWanted());
}

// Answers 1 when Preview returned non-zero and 0 otherwise, cast to TSestError. Without services
// it fails with seJina before ShowPreview is called.
TSestError TSestavaTyp::PreviewAt(const QRect& rect, int position, int windowState, int zoomPercent, int fitMode)
{
    TBusyGuard busy(*this);
    if (!ReportServices())
        return Failed(seJina);
    return TSestError(ShowPreview(rect, position, windowState, zoomPercent, false, fitMode) ? 1 : 0);
}

// allowEdit is passed through to the services. Bind runs again after the preview returns, as it
// does after every step that hands the report to other code.
bool TSestavaTyp::ShowPreview(const QRect& rect, int position, int windowState, int zoomPercent, bool allowEdit,
                              int fitMode)
{
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return false;
    PrepareOutputForShow();
    const int shown = services->Preview(*this, rect, position, windowState, zoomPercent, fitMode, allowEdit);
    m_binding.Bind();
    return shown != 0;
}

// Print's answer is taken as a TSestError just as it comes (3 cancelled, 2 no printer).
TSestError TSestavaTyp::PrintTo(int printerIndex, const QString& portName)
{
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    PrepareOutputForShow();
    return Failed(TSestError(services->Print(*this, printerIndex, portName)));
}

// No file name and no dialog, or a cancelled dialog, both give seNeniTiskarna. The PDF covers
// pages 1 to PageCount in one copy, whatever StartPage, EndPage and PrintCopies hold. The file is
// offered only when PrintPdf answered seOK and the file exists.
TSestError TSestavaTyp::ExportPdf(const QString& fileName, bool interactive, bool ask, bool offer)
{
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    QString name = fileName;
    if (name.isEmpty() && !ask)
        return seNeniTiskarna;
    if (ask && !services->AskExportFileName(name, QStringLiteral("PDF"), QStringLiteral("NerixPrintToPdf")))
        return seNeniTiskarna;
    LoadBackgroundPicture();
    m_output->SetPageRange(1, m_output->PageCount(), Popis, ExportLanguage, 1);
    const TSestError result = TSestError(services->PrintPdf(*this, name, interactive));
    if (result == seOK && offer && QFile::exists(name))
        services->OfferExportedFile(name, QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"));
    return Failed(result);
}

// Page -1 asks the writer for all pages; an output without pages fails before the writer is
// called.
TSestError TSestavaTyp::SaveAllPages(TPageFileFormat format, const QString& fileName, bool background,
                                     bool fullPaper)
{
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    if (m_output->PageCount() == 0)
        return Failed(seJina);
    return Failed(TSestError(services->WriteFile(*this, format, fileName, -1, background, fullPaper, nullptr)));
}

// page is 0-based and must lie in 0..PageCount-1; outside that, or without services, the call
// fails with seJina.
TSestError TSestavaTyp::SavePage(TPageFileFormat format, const QString& fileName, int page, bool background,
                                 bool fullPaper)
{
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services || page < 0 || page >= m_output->PageCount())
        return Failed(seJina);
    return Failed(TSestError(services->WriteFile(*this, format, fileName, page, background, fullPaper, nullptr)));
}

// Edits with no owner, the report's own KeepDescription setting and the given window placement.
TSestError TSestavaTyp::EditAt(const QRect& rect, int position, int windowState)
{
    return OpenDesigner(nullptr, false, KeepDescription, rect, position, windowState);
}

// Owned edits take no placement: an empty rect, position 0 and window state 2.
TSestError TSestavaTyp::EditOwned(QObject* owner, bool keepDescription)
{
    return OpenDesigner(owner, true, keepDescription, QRect(), 0, 2);
}

// Without a registered hook the call fails with seJina. The result starts as the failure code
// (seJina when owned, sePreruseno otherwise) and keeps it if the hook throws; otherwise the hook's
// answer is taken as it stands. Only an unowned edit loads the background first, and the binding
// is taken back afterwards.
TSestError TSestavaTyp::OpenDesigner(QObject* owner, bool owned, bool keepDescription, const QRect& rect,
                                     int position, int windowState)
{
    TBusyGuard busy(*this);
    const TDesignerHook& hook = DesignerHook();
    if (!hook)
        return Failed(seJina);
    if (!owned)
        LoadBackgroundPicture();
    TEditRequest request;
    request.Report = this;
    request.Owner = owner;
    request.Owned = owned;
    request.KeepDescription = keepDescription;
    request.Rect = rect;
    request.Position = position;
    request.WindowState = windowState;
    TSestError result = owned ? seJina : sePreruseno;
    try {
        result = TSestError(hook(request));
    } catch (...) {
        // the hook answers for itself; nothing of it may pass the report
    }
    m_binding.Bind();
    return result;
}

// Created and read from DefaultReportSettingsFile on the first call only, which the constructor
// makes; later calls return the same list.
TListFormatu& TSestavaTyp::PaperFormats()
{
    if (!m_paperFormats) {
        m_paperFormats = std::make_unique<TListFormatu>();
        m_paperFormats->LoadFromIni(DefaultReportSettingsFile);
    }
    return *m_paperFormats;
}

// ---- stored outputs

TSestError TSestavaTyp::LoadStoredOutput(QIODevice& stream)
{
    TReportServices* services = ReportServices();
    if (!services)
        return seJina;
    bool read = false;
    try {
        read = services->LoadStoredOutput(*m_output, stream);
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        m_output->Clear(); // no half-read output is shown or printed later
        return seCteniSpl;
    }
    // no title, no run of the template: the pages go out as they were stored
    m_output->SetPageRange(StartPage, EndPage, QString(), ExportLanguage, PrintCopies);
    return seOK;
}

// Gives seBusy while this report is in an operation or any report is running. An empty name or a
// file that cannot be opened gives seCteniSpl. The preview runs at window state 2 and zoom 100
// with editing off, and the call answers 1 or 0 as PreviewAt does.
TSestError TSestavaTyp::PreviewOutputFile(const QString& fileName)
{
    // the output a running operation shows or prints is not replaced
    if (IsBusy() || AnyRunning())
        return Failed(seBusy);
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    QFile file(platform::ResolvePath(fileName));
    if (fileName.isEmpty() || !platform::OpenQFileByRule(file, QIODevice::ReadOnly))
        return Failed(seCteniSpl);
    const TSestError read = LoadStoredOutput(file);
    file.close();
    if (read != seOK)
        return Failed(read);
    int shown = 0;
    try {
        shown = services->Preview(*this, QRect(), 0, 2, 100, 0, false);
    } catch (const std::exception&) {
        m_binding.Bind();
        return Failed(seCteniSpl);
    }
    m_binding.Bind();
    return TSestError(shown ? 1 : 0);
}

// Makes the same checks as PreviewOutputFile, but reads the stream as given and prints it to
// printerIndex with no port name.
TSestError TSestavaTyp::PrintOutputStreamTo(QIODevice& stream, int printerIndex)
{
    if (IsBusy() || AnyRunning())
        return Failed(seBusy);
    TBusyGuard busy(*this);
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    const TSestError read = LoadStoredOutput(stream);
    if (read != seOK)
        return Failed(read);
    return Failed(TSestError(services->Print(*this, printerIndex, QString())));
}

// The busy checks come before the file is opened, so a refused call never touches the file, and
// PrintOutputStreamTo checks again. The QFile closes when it goes out of scope.
TSestError TSestavaTyp::PrintOutputFileTo(const QString& fileName, int printerIndex)
{
    if (IsBusy() || AnyRunning())
        return Failed(seBusy);
    QFile file(platform::ResolvePath(fileName));
    if (fileName.isEmpty() || !platform::OpenQFileByRule(file, QIODevice::ReadOnly))
        return Failed(seCteniSpl);
    return PrintOutputStreamTo(file, printerIndex);
}

// ---- the run

void TSestavaTyp::ProcessMessages()
{
    // Does nothing without registered services.
    if (TReportServices* services = ReportServices())
        services->ProcessMessages();
}

// Cancellation is sticky: once the services report it, Cancelled stays true without asking again
// until GenerateReport clears m_cancelled. Without a progress window (m_progress 0), as in every
// run that is not top-level, it answers only the stored flag.
bool TSestavaTyp::Cancelled()
{
    if (!m_cancelled && m_progress)
        if (TReportServices* services = ReportServices())
            m_cancelled = services->ProgressCancelled(m_progress);
    return m_cancelled;
}

// The cap counts absolute pages, PageBase plus relativePage. With PageCap 500, PageBase 499 and
// relativePage 1, the page is 500 and the run stops. m_stopped ends the printing of sections, and
// m_capReached makes GenerateReport fail with seJina.
bool TSestavaTyp::PastPageCap(int relativePage)
{
    if (m_output->PageBase + relativePage < PageCap)
        return false;
    m_capReached = true;
    m_stopped = true;
    return true;
}

// A detail prints inside its master's pages, so it measures the master's page head.
int TSestavaTyp::PageHeadHeight() const
{
    if (TSestavaTyp* master = IsDetail() ? Master() : nullptr)
        return master->PageHeadHeight();
    return Section(snPageHead).VisibleHeight();
}

// With soBit1 the foot takes room on the first page only, matching PrintPageFoot, which prints
// such a foot only on page 0.
int TSestavaTyp::PageFootHeight() const
{
    if (TSestavaTyp* master = IsDetail() ? Master() : nullptr)
        return master->PageFootHeight();
    const TOddilSestavy& foot = Section(snPageFoot);
    if (m_output->PageBase > 0 && (foot.Options & soBit1))
        return 0;
    return foot.VisibleHeight();
}

// The free room is UsableHeight less the foot and CursorY: 2700, 100 and 2500 leave 100, so a
// section 120 high does not fit. On one long page everything fits.
bool TSestavaTyp::SectionFits(const TOddilSestavy& section) const
{
    return SingleLongPage
           || m_output->UsableHeight - PageFootHeight() - m_output->CursorY >= section.VisibleHeight();
}

// Works like SectionFits for the body section plus extra. PrintRecord passes the heights of the
// group starts due before the body, so they and the body land on the same page.
bool TSestavaTyp::FitsOnPage(int extra) const
{
    return SingleLongPage
           || m_output->UsableHeight - PageFootHeight() - m_output->CursorY
                  >= extra + Section(snBody).VisibleHeight();
}

// The foot goes on the current page, then the page variables advance so the new head shows the
// next page number. No head prints once the run is stopped or cancelled. PrintPageHead with
// continuing false moves PageBase on and puts CursorY at the head's bottom.
void TSestavaTyp::PageBreak()
{
    PrintPageFoot(m_output->CursorPage);
    UpdatePageVariables();
    if (!m_stopped && !Cancelled())
        PrintPageHead(false, m_output->CursorPage);
}

// Closes only a partly filled row of columns: the cursor drops one body height and returns to the
// first column, so what follows prints below the row.
void TSestavaTyp::CloseColumnRow()
{
    if (Paper.Columns > 1 && m_output->ColumnNo > 1) {
        m_output->ColumnNo = 1;
        m_output->ColumnLeft = 0;
        m_output->CursorY += Section(snBody).VisibleHeight();
    }
}

// Runs the template once, either top-level into the report's own output or nested as a detail
// printing into its master's output. Scope guards restore m_running, g_runsActive and the measure
// however the run ends. Nothing prints for a detail with no records, while a top-level run prints
// its start, page sections and end even then.
TSestError TSestavaTyp::GenerateReport(bool topLevel)
{
    TBusyGuard busy(*this);
    // files in use cost the run one wait: a picture refused so is refused
    // once for the run, not again for every row
    const platform::TFileInUseAction action;
    ++m_running;
    ++g_runsActive;
    auto done = qScopeGuard([this] {
        --m_running;
        --g_runsActive;
    });
    // Each run gets its own device measure; the measure the report had before is put back when the
    // run ends.
    std::unique_ptr<TDeviceMeasure> previous = std::move(m_measure);
    m_measure = std::make_unique<TDeviceMeasure>();
    auto restore = qScopeGuard([&] { m_measure = std::move(previous); });
    m_binding.Bind();
    m_firstPending = true;
    m_recordCount = 0;
    m_capReached = false;
    m_cancelled = false;
    m_pageCountValue = 0;

    // One-record mode only reads the current values. Otherwise the first step decides whether a
    // record is there: srOK or srBof count as present, srEof and srBoth as none.
    bool present = true;
    if (TiskJedenZaznam) {
        DoGetData();
    } else {
        const TStepResult r = StepData(sdFirst);
        present = r == srOK || r == srBof;
    }
    TSestError result = seOK;
    if (topLevel || present) {
        TReportServices* services = ReportServices();
        // Only a top-level run opens a progress window; the guard below closes it and zeroes
        // m_progress on every way out.
        m_progress = topLevel && services ? services->ProgressStart(Popis) : 0;
        auto progressEnd = qScopeGuard([&] {
            if (m_progress && services)
                services->ProgressEnd(m_progress);
            m_progress = 0;
        });
        m_pageBreakRequest = false;
        if (topLevel) {
            if (m_progress)
                services->ProgressRecord(m_progress, 1);
            if (PaperRead)
                ApplyPaper(); // another template may have been read since this one
            // Only a top-level run clears the output and puts the cursor on the first page; a
            // detail continues at the cursor its master set.
            ResetOutput();
        }
        // StartRun resets the counters and records each group's value for the first record.
        // Functions are calculated only after field values are loaded, and element conditions are
        // evaluated last, on the values and pictures just loaded.
        StartRun();
        Funkce().SetNullsHonoured(AllowNullValues);
        Funkce().ResetGroup(-1);
        LoadFieldValues(true, false);
        m_binding.Bind();
        Funkce().CalculateAll();
        DoVypoctiFunkce();
        LoadFieldPictures(true, false);
        EvaluateElementConditions();

        PrintReportStart();
        const TOddilSestavy& start = Section(snReportStart);
        const TOddilSestavy& head = Section(snPageHead);
        // A start section with soBit0 is followed by a page break of its own, so the first record
        // starts on a fresh page after it. Otherwise the page head prints directly on the first
        // page, unless this is a detail or the head has soBit0.
        if (topLevel && start.Visible && (start.Options & soBit0)) {
            PrintPageFoot(m_output->CursorPage);
            UpdatePageVariables();
            if (!m_stopped && !Cancelled()) {
                LoadFieldValues(true, false);
                PrintPageHead(false, m_output->CursorPage);
            }
            if (!Cancelled())
                PrintGroupStarts();
        } else {
            if (!IsDetail() && head.Visible && !(head.Options & soBit0))
                PrintSection(Section(snPageHead), m_output->CursorY, m_output->CursorPage);
            if (!Cancelled())
                PrintGroupStarts();
        }
        // SkipCount leaves positions empty before the first record: one body height each in a
        // single column, otherwise one column each, wrapping to a new row. With 3 columns and
        // SkipCount 4, the column goes 2, 3, then 1 of the next row, then 2, where the first
        // record prints.
        for (int i = 0; i < SkipCount; ++i) {
            if (Paper.Columns <= 1) {
                m_output->CursorY += Section(snBody).VisibleHeight();
            } else if (m_output->ColumnNo < Paper.Columns) {
                ++m_output->ColumnNo;
                m_output->ColumnLeft += (PrintableWidth() + Paper.ColumnGap) / Paper.Columns;
            } else {
                m_output->ColumnNo = 1;
                m_output->ColumnLeft = 0;
                m_output->CursorY += Section(snBody).VisibleHeight();
            }
        }

        // The first record skips PrintRecord, because StartRun already set its groups and values,
        // and it breaks the page only when the body does not fit. Each later record goes through
        // PrintRecord for group changes and breaks. The loop ends after one record in one-record
        // mode, at MaxRecords, when stopped or cancelled, or when a step is not srOK.
        int record = 1;
        while (true) {
            if (!m_firstPending)
                PrintRecord();
            if (m_firstPending && !FitsOnPage(0))
                PageBreak();
            PrintBody(topLevel);
            ++m_recordCount;
            if (TiskJedenZaznam || (MaxRecords > 0 && m_recordCount >= MaxRecords))
                break;
            const TStepResult r = StepData(sdNext);
            // record is the count shown in the progress window: the first is reported before the
            // loop, and each step adds one.
            ++record;
            if (m_progress)
                services->ProgressRecord(m_progress, record);
            if (m_stopped || Cancelled() || r != srOK)
                break;
        }
        if (!Cancelled())
            PrintGroupEnds();
        const TOddilSestavy& end = Section(snReportEnd);
        // An end section with soBit0 starts a new page, the same way a start section with soBit0
        // ends one.
        if (topLevel && end.Visible && (end.Options & soBit0)) {
            PrintPageFoot(m_output->CursorPage);
            UpdatePageVariables();
            if (!m_stopped && !Cancelled())
                PrintPageHead(false, m_output->CursorPage);
        }
        // Values are loaded with the end section and without the start, so end elements get their
        // values just before the end prints.
        LoadFieldValues(false, true);
        EvaluateElementConditions();
        if (!Cancelled())
            PrintReportEnd(topLevel);
        result = Cancelled() ? sePreruseno : seOK;
    }
    // Only top-level runs set the page range and go back to page 0; a detail leaves the output for
    // its master to finish.
    if (topLevel) {
        m_output->SetPageRange(StartPage, EndPage, Popis, ExportLanguage, PrintCopies);
        m_output->SetCurrentPage(0);
    }
    if (m_capReached)
        result = seJina; // a run that would not end: the operation fails
    return result;
}

// The first page starts at FirstPageOffset instead of 0; with PageBase and CursorPage both 0, page
// 0 is the absolute first page.
void TSestavaTyp::ResetOutput()
{
    m_output->Clear();
    m_pageCountElements.clear();
    m_output->PageBase = 0;
    m_output->UsableHeight = PrintableHeight();
    m_output->CursorY = FirstPageOffset;
    m_output->CursorPage = 0;
    m_output->ColumnLeft = 0;
    m_output->ColumnNo = 1;
}

// Each group starts at row 1 and group number 1 with the first record's expression value, so
// PrintRecord sees a change only from the next record on.
void TSestavaTyp::StartRun()
{
    m_firstPending = true;
    m_printTime = QDateTime::currentDateTime();
    m_row = 1;
    m_pageCounter = 1;
    m_rowLookAhead = 0;
    m_pageCountElements.clear();
    m_stopped = false;
    for (int g = 0; g < Skupiny().Count(); ++g) {
        TPolSkup* group = Skupiny().GetSkupina(g);
        group->LastValue = EvaluateToText(group->Expression);
        group->Changed = false;
        group->RowInGroup = 1;
        group->GroupNumber = 1;
    }
}

void TSestavaTyp::PrintReportStart()
{
    TOddilSestavy& start = Section(snReportStart);
    if (!start.Visible)
        return;
    for (int i = 0; i < start.GetCount(); ++i)
        if (TSiReportElement* e = start.GetElement(i); e->Kind == ekPicture)
            e->LoadPicture(e->Text);
    PrintSection(start, m_output->CursorY, m_output->CursorPage);
}

// Group starts print from the outermost group in; PrintGroupEnds prints ends from the innermost
// out, after closing an open row of columns.
void TSestavaTyp::PrintGroupStarts()
{
    for (int g = 0; g < Skupiny().Count(); ++g)
        if (TOddilSestavy* s = Skupiny().GetSkupina(g)->StartSection; s && s->Visible)
            PrintSection(*s, m_output->CursorY, m_output->CursorPage);
}

void TSestavaTyp::PrintGroupEnds()
{
    CloseColumnRow();
    for (int g = Skupiny().Count() - 1; g >= 0; --g)
        if (TOddilSestavy* s = Skupiny().GetSkupina(g)->EndSection; s && s->Visible)
            PrintSection(*s, m_output->CursorY, m_output->CursorPage);
}

// Evaluates each group on the current record with the row look-ahead on and compares it to its
// last value. The first group that changed and every group after it are marked: with groups 0, 1,
// 2 and only 1 changed, groups 1 and 2 get Changed. The flags stay set until PrintRecord prints
// the group starts.
bool TSestavaTyp::GroupsChanged()
{
    m_rowLookAhead = 1;
    bool changed = false;
    for (int g = 0; g < Skupiny().Count(); ++g) {
        TPolSkup* group = Skupiny().GetSkupina(g);
        if (!changed && EvaluateToText(group->Expression) != group->LastValue)
            changed = true;
        if (changed)
            group->Changed = true;
    }
    m_rowLookAhead = 0;
    return changed;
}

// Called after stepping to a record and before its body. Changed groups end from the innermost
// out, and their functions reset. The page then breaks when a changed group asks for a new page,
// the body has soBit0, or the body plus the new group starts do not fit. The foot prints before
// m_row grows, so it still shows the previous row; the head prints after the new values load and
// shows the new record.
void TSestavaTyp::PrintRecord()
{
    m_binding.Bind();
    const bool changed = GroupsChanged();
    bool newPage = false;
    int startHeights = 0;
    if (changed) {
        CloseColumnRow();
        for (int g = Skupiny().Count() - 1; g >= 0; --g) {
            TPolSkup* group = Skupiny().GetSkupina(g);
            if (!group->Changed)
                continue;
            if (group->EndSection && group->EndSection->Visible)
                PrintSection(*group->EndSection, m_output->CursorY, m_output->CursorPage);
            Funkce().ResetGroup(2 + g);
            if (group->NewPage)
                newPage = true;
            if (group->StartSection)
                startHeights += group->StartSection->VisibleHeight();
        }
    }
    const bool breakPage = newPage || (Section(snBody).Options & soBit0) || !FitsOnPage(startHeights);
    if (breakPage)
        PrintPageFoot(m_output->CursorPage);
    ++m_row;
    if (breakPage)
        UpdatePageVariables();
    // Last values are taken from the new record before CountRecord, so the next call compares
    // against this record.
    for (int g = 0; g < Skupiny().Count(); ++g) {
        TPolSkup* group = Skupiny().GetSkupina(g);
        group->LastValue = EvaluateToText(group->Expression);
    }
    Skupiny().CountRecord();
    LoadFieldValues(false, false);
    // At a page break the functions are also reset with 1 before they are calculated again for
    // this record.
    if (breakPage)
        Funkce().ResetGroup(1);
    Funkce().CalculateAll();
    DoVypoctiFunkce();
    LoadFieldPictures(false, false);
    EvaluateElementConditions();
    if (breakPage && !m_stopped && !Cancelled())
        PrintPageHead(false, m_output->CursorPage);
    for (int g = 0; g < Skupiny().Count(); ++g) {
        TPolSkup* group = Skupiny().GetSkupina(g);
        if (!group->Changed)
            continue;
        group->Changed = false;
        if (group->StartSection && group->StartSection->Visible)
            PrintSection(*group->StartSection, m_output->CursorY, m_output->CursorPage);
    }
    // The run stops past EndPage: with EndPage 3 and PageBase 3 the next page would be 4, so
    // m_stopped is set and later sections print nothing.
    if (EndPage < m_output->PageBase + 1)
        m_stopped = true;
}

// A top-level run folds the pages the body ran over into PageBase, so CursorPage is 0 again for
// the next record. A detail keeps CursorPage, which PrintDetail reads back. m_firstPending clears
// even when the body is hidden.
void TSestavaTyp::PrintBody(bool topLevel)
{
    TOddilSestavy& body = Section(snBody);
    if (body.Visible) {
        PrintSection(body, m_output->CursorY, m_output->CursorPage);
        if (topLevel) {
            m_output->PageBase += m_output->CursorPage;
            m_output->CursorPage = 0;
        }
    }
    m_firstPending = false;
}

void TSestavaTyp::PrintReportEnd(bool topLevel)
{
    TOddilSestavy& end = Section(snReportEnd);
    TOddilSestavy& foot = Section(snPageFoot);
    // On one long page the usable height shrinks to what is printed plus the end and the foot, so
    // the page ends right under them.
    if (topLevel && SingleLongPage)
        m_output->UsableHeight = m_output->CursorY + end.VisibleHeight() + foot.VisibleHeight();
    if (end.Visible) {
        // soBit1 anchors the end section at the bottom, above the foot when the foot shows on the
        // last page. UsableHeight 2800, end 200 and foot 100 give b 2500; with CursorY at 2600 the
        // page breaks first, and the end then prints at 2500 on the new page.
        if (topLevel && (end.Options & soBit1)) {
            const int b = m_output->UsableHeight - end.Height - (FootOnLastPage(foot) ? foot.Height : 0);
            if (b < m_output->CursorY)
                PageBreak();
            m_output->CursorY = b;
        }
        PrintSection(end, m_output->CursorY, m_output->CursorPage);
    }
    if (!topLevel)
        return;
    // The last foot prints at the bottom from copies of the cursor, so CursorPage stays as it is.
    if (FootOnLastPage(foot)) {
        m_output->CursorY = m_output->UsableHeight - foot.Height;
        int rel = m_output->CursorPage;
        int y = m_output->CursorY;
        PrintSection(foot, y, rel);
    }
    // Page-count elements were placed before the count was known. Now that every page exists, each
    // gets the total and is laid out again. The list is then cleared, since it points into the
    // output.
    m_pageCountValue = m_output->PageCount();
    for (TVystPrvek* placed : m_pageCountElements) {
        auto* element = const_cast<TSiReportElement*>(placed->Element);
        element->Value.Kind = ckNumber;
        element->Value.Number = m_pageCountValue;
        element->Value.Text = base::IntToStr(m_pageCountValue);
        LayoutElementText(*element, *placed);
    }
    m_pageCountElements.clear();
}

// Details never print foots; their master does. A foot with soBit1 prints only on absolute page 0,
// and any other visible foot prints on every page at UsableHeight minus its height. The cursor
// does not move.
void TSestavaTyp::PrintPageFoot(int relativePage)
{
    TOddilSestavy& foot = Section(snPageFoot);
    if (IsDetail() || !foot.Visible)
        return;
    if (m_output->PageBase + relativePage == 0 || !(foot.Options & soBit1)) {
        int y = m_output->UsableHeight - foot.Height;
        int rel = relativePage;
        PrintSection(foot, y, rel);
    }
}

// Details leave page numbering to their master. The page counter moves on, and every variable
// element in all sections is read again, so the head and foot printed next show the new page.
void TSestavaTyp::UpdatePageVariables()
{
    if (IsDetail())
        return;
    ++m_pageCounter;
    for (int s = 0; s < Oddily().Count(); ++s) {
        TOddilSestavy& section = *Oddily().GetOddil(s);
        for (int i = 0; i < section.GetCount(); ++i)
            if (TSiReportElement* e = section.GetElement(i); e->Kind == ekVariable)
                GetVariable(e->Source, e->Value);
    }
}

// With continuing false a new page starts: PageBase moves on, and CursorY returns to 0 and then to
// the head's bottom. With continuing true, as when a section spills over pages, PageBase and
// CursorY stay with the caller, which tracks relativePage itself. A detail prints no head and only
// takes its master's head height; a head with soBit1 is not printed and takes no room.
void TSestavaTyp::PrintPageHead(bool continuing, int relativePage)
{
    if (!continuing) {
        ++m_output->PageBase;
        m_output->CursorY = 0;
    }
    if (PastPageCap(relativePage))
        return;
    int y = 0;
    int rel = relativePage;
    TOddilSestavy& head = Section(snPageHead);
    if (IsDetail())
        y = PageHeadHeight();
    else if (head.Visible && !(head.Options & soBit1))
        PrintSection(head, y, rel);
    if (!continuing)
        m_output->CursorY = y;
}

// Sections are visited in Oddily order; the indices snReportStart and snReportEnd are skipped
// unless withStart or withEnd asks for them.
void TSestavaTyp::ForDataSections(bool withStart, bool withEnd, const std::function<void(TSiReportElement&)>& step)
{
    for (int s = 0; s < Oddily().Count(); ++s) {
        if ((s == snReportStart && !withStart) || (s == snReportEnd && !withEnd))
            continue;
        TOddilSestavy& section = *Oddily().GetOddil(s);
        for (int i = 0; i < section.GetCount(); ++i)
            step(*section.GetElement(i));
    }
}

// Field elements get their value, and a blob, graphic or typed-binary field also gets its picture,
// or none when the field gives none. Variable elements are read again as well.
void TSestavaTyp::LoadFieldValues(bool withStart, bool withEnd)
{
    ForDataSections(withStart, withEnd, [this](TSiReportElement& e) {
        if (e.Kind == ekField) {
            GetFieldValue(e.Source, e.Value);
            const int type = GetFieldType(e.Source);
            if (type == ftBlob || type == ftGraphic || type == ftTypedBinary) {
                TPicture picture;
                e.SetPicture(GetFieldPicture(e.Source, picture) ? &picture : nullptr);
            }
        } else if (e.Kind == ekVariable) {
            GetVariable(e.Source, e.Value);
        }
    });
}

// Picture elements load from their text, and barcodes take picture names from theirs.
void TSestavaTyp::LoadFieldPictures(bool withStart, bool withEnd)
{
    ForDataSections(withStart, withEnd, [](TSiReportElement& e) {
        if (e.Kind == ekPicture)
            e.LoadPicture(e.Text);
        else if (e.Kind == ekBarcode)
            e.SetPictureNames(e.Text);
    });
}

// An element with an empty condition prints; otherwise its condition decides, and an element with
// PrintHandler 1 may change that through DoPrintElement. Every section is covered, start and end
// included.
void TSestavaTyp::EvaluateElementConditions()
{
    for (int s = 0; s < Oddily().Count(); ++s) {
        TOddilSestavy& section = *Oddily().GetOddil(s);
        for (int i = 0; i < section.GetCount(); ++i) {
            TSiReportElement* e = section.GetElement(i);
            bool printable = e->Condition.isEmpty() || EvaluateCondition(e->Condition);
            if (e->PrintHandler == 1)
                DoPrintElement(*e, printable);
            e->Printable = printable;
        }
    }
}

// Prints one section at y on relativePage and moves both to where the next section goes. Pending
// messages run first, so a cancel can stop the run between sections. Page head and foot, the start
// of a top-level report, and the end when the foot has soBit0 never break the page here. Any other
// section breaks the page when a break was requested or it does not fit, then prints at the new
// cursor.
void TSestavaTyp::PrintSection(TOddilSestavy& section, int& y, int& relativePage)
{
    ProcessMessages();
    if (m_stopped)
        return;
    const int number = section.Number;
    if (number == snPageHead)
        m_pageBreakRequest = false;
    bool print = true;
    DoTiskOddilu(number, print);
    if (!print)
        return;
    TPosuvy shifts(section.Height);
    const bool skipRoom = number == snPageFoot || number == snPageHead || (number == snReportStart && !IsDetail())
                          || (number == snReportEnd && (Section(snPageFoot).Options & soBit0));
    if (!skipRoom && (m_pageBreakRequest || !SectionFits(section))) {
        PageBreak();
        y = m_output->CursorY;
    }
    if (m_stopped)
        return;
    const bool columns = Paper.Columns > 1;
    std::vector<TSiReportElement*> all;
    for (int i = 0; i < section.GetCount(); ++i)
        all.push_back(section.GetElement(i));
    if (number == snPageHead || number == snPageFoot) {
        PlaceFixedElements(all, y, relativePage);
    } else {
        // Printable variable-height elements, and in the body also detail elements, become shift
        // points that cut the section into bands. A body printed in columns gets no shift points
        // and prints as fixed.
        if (number != snBody || !columns) {
            for (int i = section.GetCount() - 1; i >= 0; --i) {
                const TSiReportElement* e = section.GetElement(i);
                if (e->Printable && e->GetVariableHeight())
                    shifts.AddPoint(e, e->Top, e->Top + e->Height - 1);
            }
            if (number == snBody)
                for (int i = section.GetCount() - 1; i >= 0; --i)
                    if (const TSiReportElement* e = section.GetElement(i); e->Kind == ekDetail)
                        shifts.AddPoint(e, e->Top, e->Top + e->Height - 1);
        }
        if (shifts.Count() == 0) {
            PlaceFixedElements(all, y, relativePage);
        } else {
            // Band i holds the fixed elements lying between shift points. When the rest of the
            // page is too short for a band, the foot prints and the page continues under a head. y
            // is then set back by the band's top, so the band starts just under the head.
            const int n = shifts.Count();
            for (int band = 0; band <= n; ++band) {
                std::vector<TSiReportElement*> elements;
                for (TSiReportElement* e : all)
                    if (!e->GetVariableHeight() && e->Kind != ekDetail && shifts.IsInBand(*e, band))
                        elements.push_back(e);
                if (!SingleLongPage
                    && m_output->RemainingHeight(y, PageFootHeight())
                           < shifts.BandHeight(band) + shifts.BandTop(band)) {
                    PrintPageFoot(relativePage);
                    ++relativePage;
                    UpdatePageVariables();
                    PrintPageHead(true, relativePage);
                    y = PageHeadHeight() - shifts.BandTop(band);
                    if (m_stopped)
                        return;
                }
                PlaceFixedElements(elements, y, relativePage);
                if (band == n)
                    break;
                // Every shift point is placed from the band's y. Each placer hands back in g the
                // origin for what follows (y plus its growth beyond the design height) and in page
                // the page it ended on. The furthest page, and on it the lowest g, wins. Text 100
                // high at y 1000 with Top 50 and Height 40 gives g 1060, so the next band moves 60
                // down.
                int maxPage = relativePage;
                int maxG = y;
                for (const TSiReportElement* point : shifts.Point(band).Elements) {
                    auto* e = const_cast<TSiReportElement*>(point);
                    int g = y + e->Top;
                    int page = relativePage;
                    if (e->Kind == ekDetail) {
                        auto* detail = dynamic_cast<TSestavaTyp*>(Detaily().GetDetail(e->Source));
                        // A detail index outside Detaily, or a detail that is not a TSestavaTyp,
                        // places nothing and sets g to y, so it adds no growth.
                        if (detail && e->Source < Detaily().Count())
                            PrintDetail(*detail, *e, g, page);
                        else
                            g = y;
                    } else if (e->Kind == ekPaintBox) {
                        PlacePaintBoxElement(*e, g, page);
                    } else if (IsTextKind(e->Kind)) {
                        PlaceTextElement(*e, g, page);
                    }
                    if (page > maxPage) {
                        maxPage = page;
                        maxG = g;
                    } else if (page == maxPage && g > maxG) {
                        maxG = g;
                    }
                }
                // Each page a long shift point jumped over gets a foot, new page variables and a
                // continuing head before the next band.
                for (int p = relativePage; p < maxPage && !m_stopped; ++p) {
                    PrintPageFoot(p);
                    UpdatePageVariables();
                    PrintPageHead(true, p + 1);
                }
                if (maxPage > relativePage) {
                    relativePage = maxPage;
                    y = maxG;
                } else if (maxG > y) {
                    y = maxG;
                }
                if (m_stopped)
                    return;
            }
        }
    }
    // A body in columns moves to the next column, and only a full row moves y down. Other sections
    // move y by their height, except the page foot. On a character raster y is rounded to whole
    // lines: cell 40 and y 130 give 3.25 lines, rounded to 3, so y becomes 120.
    if (number == snBody && columns) {
        if (m_output->ColumnNo < Paper.Columns) {
            ++m_output->ColumnNo;
            m_output->ColumnLeft += (PrintableWidth() + Paper.ColumnGap) / Paper.Columns;
        } else {
            m_output->ColumnNo = 1;
            m_output->ColumnLeft = 0;
            y += section.Height;
        }
    } else if (number != snPageFoot) {
        y += section.Height;
        if (IsCharacterRaster()) {
            const double line = Raster.CellHeight > 0 ? Raster.CellHeight : 1;
            y = int(std::nearbyint(std::nearbyint(y / line) * line));
        }
    }
}

// Places elements back to front at the band's y, shifted by the current column. y and relativePage
// are copies, so the caller's cursor does not move. Unprintable elements are left out, and
// page-count variables are remembered for PrintReportEnd to fill in.
void TSestavaTyp::PlaceFixedElements(const std::vector<TSiReportElement*>& elements, int y, int relativePage)
{
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        TSiReportElement& e = **it;
        if (!e.Printable)
            continue;
        auto placed = std::make_unique<TVystPrvek>(&e, m_output->ColumnLeft + e.Left, y + e.Top, e.Width, e.Height);
        LayoutElementText(e, *placed);
        // A field holding a picture is placed by file name when it came from a file, otherwise by
        // its picture.
        if (e.Kind == ekField && e.IsPictureValue() && e.Picture && !e.Picture->IsEmpty()) {
            if (!e.PictureFile.isEmpty())
                placed->SetPictureName(e.PictureFile);
            else
                placed->SetPicture(*e.Picture);
        } else if (e.Kind == ekVariable && e.Source == rvPageCount) {
            m_pageCountElements.push_back(placed.get());
        } else if (e.Kind == ekPicture) {
            placed->SetPictureName(e.PictureFile);
            if (e.Picture && !e.Picture->IsEmpty() && e.GetVariable())
                placed->Picture = *e.Picture;
        } else if (e.Kind == ekPaintBox) {
            e.RenderToPicture();
            if (e.Picture && !e.Picture->IsEmpty())
                placed->SetPicture(*e.Picture);
        }
        m_output->AddElement(std::move(placed), m_output->PageBase + relativePage);
    }
}

void TSestavaTyp::LayoutElementText(TSiReportElement& element, TVystPrvek& output, bool growing)
{
    if (!IsTextKind(element.Kind) && element.Kind != ekBarcode)
        return;
    TTemplateFont font = element.Font;
    ReplaceTextPrinterFont(font);
    const QString name = font.Font.family();
    const double charWidth = TextPrinterCharWidth(name, element.CharPitch);
    const double lineHeight =
        TextPrinterLineHeight(name, !growing && IsCharacterRaster() ? Raster.CellHeight : 0);
    if (element.Angle != 0) {
        output.Text = element.GetValueText();
        output.Lines.reset();
        return;
    }
    // A layout outside a run creates a measure when none exists and keeps it.
    if (!m_measure)
        m_measure = std::make_unique<TDeviceMeasure>();
    TRadky lines;
    LayoutRtf(*m_measure, QRect(0, 0, element.Width, element.Height), element.GetValueText(), lines,
              growing || element.IsMultiLineValue(), lineHeight, charWidth, element.GetAlignment(), font,
              element.GetRtf());
    if (growing || (element.GetVariableHeight() && Paper.Columns <= 1)) {
        output.SetLines(lines);
    } else {
        int used = 0;
        int last = 0;
        lines.LinesThatFit(0, element.Height, used, last, true);
        output.SetLineRange(lines, 0, std::max(last, 0));
    }
}

// Has three outcomes. The text fits its design height; or it grows and fits on the rest of the
// page at height h; or it is split into the lines that fit on this page and then page after page
// under the head. g comes back as the origin for later bands plus the growth. Rotated text has no
// lines, so it returns the origin unchanged.
void TSestavaTyp::PlaceTextElement(TSiReportElement& element, int& g, int& relativePage)
{
    auto whole = std::make_unique<TVystPrvek>(&element, m_output->ColumnLeft + element.Left, g, element.Width,
                                              element.Height);
    LayoutElementText(element, *whole, true);
    if (!whole->Lines) {
        m_output->AddElement(std::move(whole), m_output->PageBase + relativePage);
        g = g - element.Top;
        return;
    }
    const TRadky lines = *whole->Lines;
    const int h = lines.TotalHeight();
    int used = h;
    if (h <= element.Height) {
        m_output->AddElement(std::move(whole), m_output->PageBase + relativePage);
    } else if (SingleLongPage || h <= m_output->RemainingHeight(g, PageFootHeight())) {
        whole->Height = h;
        m_output->AddElement(std::move(whole), m_output->PageBase + relativePage);
    } else {
        // When not even one line fits on this page, nothing is placed here and the first piece
        // goes on the next page; used ends as the last piece's height, on which g is based.
        const int left = m_output->ColumnLeft + element.Left;
        int room = m_output->RemainingHeight(g, PageFootHeight());
        int last = -1;
        lines.LinesThatFit(0, room, used, last, false);
        if (last >= 0) {
            auto piece = std::make_unique<TVystPrvek>(&element, left, g, element.Width, used);
            piece->SetLineRange(lines, 0, last);
            m_output->AddElement(std::move(piece), m_output->PageBase + relativePage);
        }
        int first = last + 1;
        while (first < lines.Count()) {
            ++relativePage;
            // The page cap ends the split, and the remaining lines are not placed.
            if (PastPageCap(relativePage))
                break;
            g = PageHeadHeight();
            room = m_output->RemainingHeight(PageHeadHeight(), PageFootHeight());
            // A new page takes at least one line, however tall.
            lines.LinesThatFit(first, room, used, last, true);
            last = std::max(last, first);
            auto piece = std::make_unique<TVystPrvek>(&element, left, g, element.Width, used);
            piece->SetLineRange(lines, first, last);
            m_output->AddElement(std::move(piece), m_output->PageBase + relativePage);
            first = last + 1;
        }
    }
    g = g + used - element.Top - element.Height;
}

// Draws a paint box through DoPaintBoxSize at f times the resolution, with f being BrushStyle
// clamped to 1..6. While position comes back above 0, each piece fills the page's room and the
// next starts under the next head. Below 0 nothing more is placed. At 0 the last piece is next / f
// high, and at least the design height when it is the only piece. With DoPaintBoxSize drawing
// nothing, one piece of the design height is placed and g returns to the band origin.
void TSestavaTyp::PlacePaintBoxElement(TSiReportElement& element, int& g, int& relativePage)
{
    const int f = std::clamp(int(element.BrushStyle), 1, 6);
    const int left = m_output->ColumnLeft + element.Left;
    int room = m_output->RemainingHeight(g, PageFootHeight());
    int position = 0;
    int next = 0;
    int parts = 0;
    auto draw = [&](platform::TMetafile& list, int height) {
        list.Clear();
        list.Bounds = QRect(0, 0, std::max(f * element.Width - 1, 1), std::max(f * height, 1));
        TNerixCanvas canvas(list, 100 * f);
        DoPaintBoxSize(element.Source, f * element.Width, f * height, position, next, canvas);
    };
    // The work metafile is redrawn for each page and copied into every placed piece, so the pieces
    // do not share it.
    auto work = std::make_shared<platform::TMetafile>();
    draw(*work, std::max(room, 1));
    while (position > 0) {
        auto placed = std::make_unique<TVystPrvek>(&element, left, g, element.Width, room);
        TPicture picture;
        picture.Metafile = std::make_shared<platform::TMetafile>(*work);
        placed->SetPicture(picture);
        m_output->AddElement(std::move(placed), m_output->PageBase + relativePage);
        ++parts;
        ++relativePage;
        if (PastPageCap(relativePage))
            return;
        g = PageHeadHeight();
        room = m_output->RemainingHeight(PageHeadHeight(), PageFootHeight());
        draw(*work, std::max(room, 1));
    }
    if (position < 0)
        return;
    int d = next / f;
    if (parts == 0)
        d = std::max(d, int(element.Height));
    auto last = std::make_shared<platform::TMetafile>(*work);
    last->Bounds = QRect(0, 0, std::max(f * element.Width - 1, 1), std::max(f * d, 1));
    auto placed = std::make_unique<TVystPrvek>(&element, left, g, element.Width, d);
    TPicture picture;
    picture.Metafile = last;
    placed->SetPicture(picture);
    m_output->AddElement(std::move(placed), m_output->PageBase + relativePage);
    g = g + d - element.Top - element.Height;
}

// The detail prints into this report's output at g on relativePage; the guard puts the detail's
// own output back even if the run throws. Its page breaks move PageBase, so the page it reached is
// PageBase plus CursorPage measured from the saved base, and relativePage carries that move after
// the master's cursor and base are restored. g returns as the origin plus growth, as
// PlaceTextElement returns it, and the binding is taken back for this report.
void TSestavaTyp::PrintDetail(TSestavaTyp& detail, TSiReportElement& element, int& g, int& relativePage)
{
    TSestVystup& out = *m_output;
    const int savedY = out.CursorY;
    const int savedPage = out.CursorPage;
    const int savedBase = out.PageBase;
    TSestVystup* detailOwn = detail.m_output;
    detail.m_output = &out;
    out.CursorY = g;
    out.CursorPage = relativePage;
    {
        auto back = qScopeGuard([&] { detail.m_output = detailOwn; });
        detail.GenerateReport(false);
    }
    relativePage = out.PageBase + out.CursorPage - savedBase;
    g = out.CursorY - element.Height - element.Top;
    out.CursorY = savedY;
    out.CursorPage = savedPage;
    out.PageBase = savedBase;
    m_binding.Bind();
}

} // namespace report
