// The notice editor's printing road: its report, the report's empty data
// set, the set-up before every print and the print dialog's loop.
#include "notice/QlInfo.h"

#include "base/RaCommon.h"
#include "base/RaFormat.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "base/RaTempFiles.h"
#include "notice/QlFill.h"
#include "notice/QlParam.h"
#include "notice/QlTemplate.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"
#include "platform/RFile.h"
#include "report/expr/ZoomSteps.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "report/template/SestRtfLayout.h"
#include "report/view/SestDlg.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"

#include <cerrno>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>

#include <exception>
#include <tuple>
#include <unistd.h>

namespace notice {

namespace {

// Used as the report's description and as the output title of a preview or PDF when the notice has
// no file name yet.
const QString NoticeTitle = QStringLiteral("Úmrtní oznámení");
// Caption of every error box in this file: the data file, the template check and any failed print
// pass.
const QString PrintFailed = QStringLiteral("Tisk úmrtního oznámení se nezdařil");
// the element without which no notice is printed
const QString NameElement = QStringLiteral("mvqJmeno");
// SetUpReport writes this into the zoom step nearest 64, which is the zoom PrintPass opens the
// preview at.
constexpr float PreviewStepAt64 = 0.58f;
// the report's data file, in the command's own folder (never "Quelo.txt"
// of the current folder, which is someone else's)
const QString DataFileEntry = QStringLiteral("data.$$$");

// Forwards everything to the service in place and counts the message boxes,
// so that the print loop knows whether a failure was already shown.
class TShownBoxWatch final : public platform::TUserInterface
{
public:
    // Takes the service in place as the inner one and installs itself; the destructor puts the
    // inner one back, so the count covers only the scope of one watch. Copying is refused because
    // each copy's destructor would reinstall the service.
    TShownBoxWatch() : m_inner(platform::Ui()) { platform::SetUi(this); }
    ~TShownBoxWatch() override { platform::SetUi(&m_inner); }
    TShownBoxWatch(const TShownBoxWatch&) = delete;
    TShownBoxWatch& operator=(const TShownBoxWatch&) = delete;

    // PrintPass's failure handler shows its own box only while this is 0, so a failure the engine
    // already reported is not reported twice.
    int Shown() const { return m_shown; }

    // Only message boxes are counted; every other call below passes straight through to the inner
    // service.
    int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                   QVector<bool>& checkValues) override
    {
        ++m_shown;
        return m_inner.MessageBox(caption, text, style, checkCaptions, checkValues);
    }
    // Panels, prompts and progress are not counted, because none of them tells the operator that a
    // failure happened.
    int ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass, bool patience) override
    {
        return m_inner.ShowPanel(line1, line2, bold, hourglass, patience);
    }
    void ClosePanel(int id) override { m_inner.ClosePanel(id); }
    bool SleepAndProcessMessages(int milliseconds) override { return m_inner.SleepAndProcessMessages(milliseconds); }
    void ProcessMessages() override { m_inner.ProcessMessages(); }
    void Beep(platform::TBeep kind) override { m_inner.Beep(kind); }
    void EndProgram(int exitCode) override { m_inner.EndProgram(exitCode); }
    int PromptString(const QString& prompt, QString& answer, int maxLength) override
    {
        return m_inner.PromptString(prompt, answer, maxLength);
    }
    int PromptDate(const QString& prompt, QString& date, int fieldLength) override
    {
        return m_inner.PromptDate(prompt, date, fieldLength);
    }
    int PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase, int& lastKey) override
    {
        return m_inner.PromptPassword(prompt, answer, maxLength, upperCase, lastKey);
    }
    int ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep) override
    {
        return m_inner.ProgressStart(title, secondText, total, redrawStep);
    }
    void ProgressStep(int id, int position) override { m_inner.ProgressStep(id, position); }
    void ProgressFinish(int id, const QString& text, bool report) override { m_inner.ProgressFinish(id, text, report); }

private:
    // The service that was in place at construction, restored by the destructor.
    platform::TUserInterface& m_inner;
    int m_shown = 0;
};

// Why an output operation failed, for a failure the engine did not show.
QString FailureReason(report::TSestError error)
{
    // Callers filter out seOK and sePreruseno before this is reached. Any other unnamed value,
    // such as seJina from PrintPass's catch-all, falls to the default and shows its number.
    switch (error) {
    case report::seNeniTiskarna:
        return QStringLiteral("V systému není nainstalovaná žádná tiskárna.");
    case report::seCteniPredlohy:
        return QStringLiteral("Předlohu úmrtního oznámení se nepodařilo načíst.");
    case report::seWriteFile:
        return QStringLiteral("Výstup se nepodařilo zapsat.");
    case report::seBusy:
        return QStringLiteral("Právě probíhá jiný tisk.");
    default:
        return QStringLiteral("Tiskový výstup nebyl dokončen (chyba č. %1).").arg(int(error));
    }
}

// The whole-number value of a parameter field, 0 when it holds none.
int WholeNumber(const ui::TRaEdit* edit)
{
    // Surrounding spaces are trimmed before reading. A missing field, when the parameters form is
    // absent, gives 0, as does text that holds no whole number.
    return edit ? base::StrToIntDef(edit->Text().trimmed(), 0) : 0;
}

} // namespace

// Copies the settings and every event handler one by one. The data source and the template go
// through their setters, so both reports end up pointing at the same data source object.
void TfrmQlInfo::AssignSestava(const report::TSestava& source, report::TSestava& target)
{
    target.AllowNullValues = source.AllowNullValues;
    target.Background = source.Background;
    target.SetDataSource(source.DataSource());
    target.EndPage = source.EndPage;
    target.ExportLanguage = source.ExportLanguage;
    target.IniFileName = source.IniFileName;
    target.IsStored = source.IsStored;
    target.MaxRecords = source.MaxRecords;
    target.Parametry = source.Parametry;
    target.Popis = source.Popis;
    target.SetPredloha(source.Predloha());
    target.PrintBackground = source.PrintBackground;
    target.PrintCopies = source.PrintCopies;
    target.PrintMonochrome = source.PrintMonochrome;
    target.ReportAlias = source.ReportAlias;
    target.ReportDir = source.ReportDir;
    target.ReportDirIgnore = source.ReportDirIgnore;
    target.SetReportName(source.GetReportName());
    target.StartPage = source.StartPage;
    target.TiskJedenZaznam = source.TiskJedenZaznam;
    target.BeforeEdit = source.BeforeEdit;
    target.BeforePreview = source.BeforePreview;
    target.BeforePrint = source.BeforePrint;
    target.AfterEdit = source.AfterEdit;
    target.AfterPreview = source.AfterPreview;
    target.AfterPrint = source.AfterPrint;
    target.OnError = source.OnError;
    target.OnGetAlignment = source.OnGetAlignment;
    target.OnGetData = source.OnGetData;
    target.OnGetDataType = source.OnGetDataType;
    target.OnNactiObraz = source.OnNactiObraz;
    target.OnNactiPredlohu = source.OnNactiPredlohu;
    target.OnNactiSeznamObrazu = source.OnNactiSeznamObrazu;
    target.OnPaintBox = source.OnPaintBox;
    target.OnPaintBoxSize = source.OnPaintBoxSize;
    target.OnPreparePicture = source.OnPreparePicture;
    target.OnPrintElement = source.OnPrintElement;
    target.OnSetPredloha = source.OnSetPredloha;
    target.OnStepData = source.OnStepData;
    target.OnTiskOddilu = source.OnTiskOddilu;
    target.OnUlozPredlohu = source.OnUlozPredlohu;
    target.OnUlozPredlohuJako = source.OnUlozPredlohuJako;
    target.OnVypoctiFunkce = source.OnVypoctiFunkce;
}

void TfrmQlInfo::CreateReport()
{
    // The data source is created before the report that points at it. Its data set is attached
    // only while a print runs, in OpenNoticeData.
    dsQuelo = std::make_unique<report::TDataSource>();
    ptQuelo = std::make_unique<report::TSestava>();
    ptQuelo->SetDataSource(dsQuelo.get());
    ptQuelo->Popis = NoticeTitle;
    ptQuelo->EndPage = 1;
    ptQuelo->ExportLanguage = report::slUndefined;
    ptQuelo->TiskJedenZaznam = true;
    ptQuelo->PrintBackground = false;
    ptQuelo->SetReportName(QStringLiteral("mvquelo.pts"));
    ptQuelo->SetReportDir(QStringLiteral("./FORMULAR/"));
    ptQuelo->ReportDirIgnore = false;
    ptQuelo->IsStored = false;
    // The handler captures this form. AssignSestava carries it into every rebuilt report, so no
    // report may outlive the form.
    ptQuelo->OnTiskOddilu = [this](report::TSestava& report, int section, bool& print) {
        ptQueloTiskOddilu(*this, report, section, print);
    };
    // The built-in template lines, which SetUpReport falls back on when no file stands at the
    // template path.
    rcbPredloha = NoticeTemplateLines();
    pdQuelo = std::make_unique<report::TPrintDialogNerix>();
    pdQuelo->Owner = this;
    pdQuelo->DialogCaption = QStringLiteral("Nastavení tisku úmrtního oznámení");
    pdQuelo->StartPage = 1;
    pdQuelo->EndPage = 1;
    pdQuelo->PrintCopies = 1;
    // Template editing is switched off in the dialog, and the group-report and report-name parts
    // are hidden.
    pdQuelo->BtnEditEnabled = false;
    pdQuelo->ShowGroupReport = false;
    pdQuelo->ShowReportName = false;
    // SetUpReport runs before the copy is taken. ReportCopy therefore already holds the program
    // folder paths and, when the template file is missing, the built-in lines with IsStored set.
    SetUpReport();
    ReportCopy = std::make_unique<report::TSestava>();
    AssignSestava(*ptQuelo, *ReportCopy);
}

void TfrmQlInfo::SetUpReport()
{
    const QString program = platform::WithTrailingSeparator(base::CfgProgramDir);
    // The folder path is cut to its first 69 characters and the settings file path to 71. The
    // folder must be set before GetTemplatePath is asked below.
    ptQuelo->SetReportDir((program + QStringLiteral("FORMULAR/")).left(69));
    ptQuelo->SetReportName(QStringLiteral("MVQuelo.pts"));
    ptQuelo->IniFileName = (program + QStringLiteral("MVQuelo.ini")).left(71);
    // The dialog gets the same folder and name, so it refers to the same template as the report.
    pdQuelo->ReportDir = ptQuelo->ReportDir;
    pdQuelo->ReportName = ptQuelo->GetReportName();
    // the field labelled "Posun levého okraje" is reHorniPosun: it moves
    // the page across, reLevyPosun moves it down
    report::ReportPrintOffsetX = WholeNumber(frmQlParam ? frmQlParam->reHorniPosun : nullptr);
    report::ReportPrintOffsetY = WholeNumber(frmQlParam ? frmQlParam->reLevyPosun : nullptr);
    // the built-in copy only when nothing stands at the name: anything else
    // there (a pipe, another user's link) is the template, read and refused
    if (!platform::PathExists(ptQuelo->GetTemplatePath())) {
        // IsStored makes NoticeTemplateReadable accept the lines in memory without reading any
        // file.
        ptQuelo->IsStored = true;
        ptQuelo->SetPredloha(rcbPredloha);
    }
    // Runs on every call and writes the same value each time.
    report::ZoomSteps()[size_t(report::NearestZoomStep(64))] = PreviewStepAt64;
}

bool TfrmQlInfo::OpenNoticeData()
{
    // The job folder comes first, then the empty file inside it. On either failure the folder is
    // removed, and the box names the file when the folder was made, otherwise the work folder.
    const bool made = report::MakeJobFolder(DataFolder);
    const int fd = made ? DataFolder.MakeFile(DataFileEntry) : -1;
    DataFileName = made ? DataFolder.Shown() + QLatin1Char('/') + DataFileEntry : QString();
    if (fd < 0) {
        // errno is saved at once, before DataFolder.Remove can change it.
        const int error = errno;
        DataFolder.Remove();
        const QString file = made ? QStringLiteral("Pracovní soubor \"%1\"").arg(DataFileName)
                                  : QStringLiteral("Pracovní soubor ve složce \"%1\"").arg(report::WorkFolder());
        base::ErrorBox(PrintFailed, file + QStringLiteral(" nelze vytvořit: ")
                                        + platform::SystemErrorText(platform::WinErrorFromErrno(error)),
                       false);
        return false;
    }
    ::close(fd);
    sdfQuelo = std::make_unique<report::TCsvFieldSource>(QString(), QStringLiteral("Line"));
    sdfQuelo->Fields.front().DisplayWidth = 250;
    dsQuelo->DataSet = sdfQuelo.get();
    return true;
}

void TfrmQlInfo::CloseNoticeData()
{
    // The data set pointer is cleared before the source is destroyed, so dsQuelo keeps no pointer
    // to a freed source. Removing the folder then removes the data file with it.
    if (sdfQuelo)
        sdfQuelo->Close();
    dsQuelo->DataSet = nullptr;
    sdfQuelo.reset();
    DataFolder.Remove();
}

// The outputs are reset first. An identifier that matches nothing comes back as its own label,
// with no control and line -1.
QString TfrmQlInfo::ElementField(const QString& identifier, QWidget** control, int* line) const
{
    *control = nullptr;
    *line = -1;
    // Case is ignored: "MVQJMENO" matches "mvqJmeno".
    const auto is = [&](const char* name) { return identifier.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    const std::tuple<const char*, QString, QWidget*> fields[] = {
        {"mvqJmeno", QStringLiteral("Jméno"), reJmeno},
        {"mvqDodatek", QStringLiteral("Dodatek ke jménu"), reDodatek},
        {"mvqTypOznameni", QStringLiteral("Typ oznámení"), rcbTypOznameni},
        {"mvqVers", QStringLiteral("Verš"), rcbVers},
        {"mvqZemrel", rgbZemrel->title(), rcbZemrel},
        {"mvqRozlouceni", QStringLiteral("Poslední rozloučení"), rcbRozlouceni},
        {"mvqJmenem", QStringLiteral("Jménem pozůstalých"), rcbJmenem},
        {"mvqOstatni", QStringLiteral("Ostatní"), rcbOstatni},
        {"mvqNazevFirmy", QStringLiteral("Název firmy (parametry)"), nullptr},
    };
    for (const auto& [name, label, widget] : fields) {
        if (is(name)) {
            *control = widget;
            return label;
        }
    }
    // a mourner element "mvqJmeno" + column + row: the column is the
    // column-th memo that holds names
    if (identifier.size() == 10 && identifier.startsWith(QStringLiteral("mvqJmeno"), Qt::CaseInsensitive)
        && identifier.at(8).isDigit() && identifier.at(9).isDigit()) {
        const int column = identifier.at(8).digitValue();
        const int row = identifier.at(9).digitValue();
        // The notice is rebuilt from the fields on each call, so the column-to-memo mapping
        // follows the memos' current text.
        const TNotice notice = Notice();
        QStringList printed[3];
        for (int m = 0; m < 3; ++m)
            printed[m] = PrintedMournerLines(notice.Pozustali[m]);
        // A negative result means no memo prints that column; the code then falls through to
        // returning the identifier.
        if (const int m = MournerColumnMemo(printed, column); m >= 0) {
            *control = rmPozustali[m];
            *line = row - 1;
            return QStringLiteral("Pozůstalí (%1. sloupec, %2. řádek)").arg(m + 1).arg(row);
        }
    }
    return identifier;
}

bool TfrmQlInfo::NoticeTemplateReadable(report::TPredloha& lines)
{
    // Starts from the report's current lines, which are the built-in copy when IsStored is set.
    lines = ptQuelo->Predloha();
    if (ptQuelo->IsStored)
        return true; // the built-in copy
    const QString path = ptQuelo->GetTemplatePath();
    QString reason;
    int code = 0;
    report::TTemplateModel model;
    // On a load failure the loader fills reason, and code receives the system error that picks the
    // advice below.
    if (!report::LoadTemplateFile(path, lines, &reason, nullptr, &model.LastLineEnded, &code)) {
        reason = QStringLiteral("Předlohu úmrtního oznámení \"%1\" nelze přečíst: %2").arg(path, reason);
    } else {
        // Lines that load but cannot be read are listed by number. A template whose lines all read
        // must still hold the name element.
        const QList<int> skipped = model.ReadReadableLines(lines);
        if (!skipped.isEmpty())
            reason = QStringLiteral("Předloha úmrtního oznámení \"%1\" je poškozená: obsahuje řádky, které nelze "
                                    "přečíst (%2).")
                         .arg(path, report::SkippedLinesText(skipped, model.CutLineNumber()));
        else if (!FindTemplateElement(model, NameElement))
            reason = QStringLiteral("Předloha úmrtního oznámení \"%1\" je poškozená: chybí v ní jméno zesnulého "
                                    "(prvek %2).")
                         .arg(path, NameElement);
    }
    if (reason.isEmpty())
        return true;
    // a template in use is whole: restoring or removing it would lose it
    const QString advice = code == platform::ErrSharingViolation
                               ? QStringLiteral("Předloha není poškozená, jen ji právě používá jiný program nebo jiná "
                                                "stanice. Zkuste to znovu, až ji uvolní.")
                               : QStringLiteral("Obnovte předlohu ze zálohy, nebo ji odstraňte: bez ní se tiskne podle "
                                                "předlohy vestavěné v programu.");
    // The caller stops after this box, so nothing is previewed, exported or printed.
    base::ErrorBox(PrintFailed, reason + QStringLiteral("\nOznámení nebylo zobrazeno ani vytištěno. ") + advice, false);
    return false;
}

bool TfrmQlInfo::TextsFitOrAccepted(const report::TPredloha& lines)
{
    QStringList identifiers;
    // An exception while measuring counts as "everything fits", so a measuring error does not
    // block the output; the template was already checked.
    try {
        report::TTemplateModel model;
        model.SetPredloha(lines);
        const report::TTemplatePaper& p = model.Paper;
        report::TDeviceMeasure measure;
        // Texts are measured with the form's filled data against the printable area of the
        // template's paper.
        identifiers =
            TextsThatDoNotFit(model, NoticeFillData(*this), measure, p.PrintableWidth(), p.PrintableHeight());
    } catch (const std::exception&) {
        return true;
    }
    if (identifiers.isEmpty())
        return true;
    QStringList labels;
    QWidget* first = nullptr;
    int firstLine = -1;
    // Labels are listed once each. The first identifier that has a control decides the field that
    // gets the focus; identifiers without one, such as the firm name, only appear in the question.
    for (const QString& identifier : identifiers) {
        QWidget* control = nullptr;
        int line = -1;
        const QString label = ElementField(identifier, &control, &line);
        if (!labels.contains(label))
            labels.append(label);
        if (!first && control) {
            first = control;
            firstLine = line;
        }
    }
    // The answer starts as 'N'. Only an answered 'A' goes on; an unanswered question or 'N'
    // returns false.
    QChar answer = QLatin1Char('N');
    const QString question =
        QStringLiteral("Text se nevejde celý: ") + labels.join(QStringLiteral(", ")) + QStringLiteral(". Pokračovat?");
    if (base::ConfirmYesNoAnswered(question, QStringLiteral("AN"), answer) && answer == QLatin1Char('A'))
        return true;
    if (first) {
        FocusField(first);
        // For a mourner memo, the too-long line is selected from its start to its end, replacing
        // the whole-text selection made by FocusField.
        if (auto* memo = qobject_cast<ui::TRMemo*>(first); memo && firstLine >= 0) {
            QTextCursor cursor(memo->document()->findBlockByNumber(firstLine));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            memo->setTextCursor(cursor);
        }
    }
    return false;
}

void TfrmQlInfo::PrintNotice(bool directPreview)
{
    // The order is: readable fields, a rebuilt report, the template check, the fit check, then the
    // data file. Each step can stop before any output, and the data file exists only while the
    // guard below is alive.
    if (!FieldsReadable())
        return;
    // every print starts from the report as it was when the editor opened
    ptQuelo = std::make_unique<report::TSestava>();
    AssignSestava(*ReportCopy, *ptQuelo);
    SetUpReport();
    report::TPredloha lines;
    if (!NoticeTemplateReadable(lines) || !TextsFitOrAccepted(lines))
        return;
    if (!OpenNoticeData())
        return;
    // Whichever way the loop ends, the data file is removed and the output title is cleared.
    auto done = qScopeGuard([this] {
        CloseNoticeData();
        ptQuelo->OutputTitle.clear();
    });
    int result = 0;
    // A result of 1 (preview) brings the dialog back after the preview; 0, 2, 3 and 4 end the
    // loop. A direct preview runs exactly one pass.
    do
        result = PrintPass(directPreview);
    while (result == 1 && !directPreview);
}

int TfrmQlInfo::PrintPass(bool directPreview)
{
    int panel = 0;
    // The watch is installed for this pass only. The failure handler closes any wait panel and
    // returns 0, which ends the loop.
    const TShownBoxWatch watch;
    auto failed = [&](const QString& reason) {
        base::CloseInfoPanel(panel);
        if (watch.Shown() == 0)
            base::ErrorBox(PrintFailed, reason, false);
        return 0;
    };
    try {
        int result = 0;
        if (!directPreview) {
            // PDF output is enabled again on every pass, before the dialog opens.
            pdQuelo->SetPdfEnabled(true);
            result = ExecutePrintDialog ? ExecutePrintDialog() : pdQuelo->Execute();
        }
        // Folders, offsets and the template choice are applied again after the dialog closes and
        // before any output.
        SetUpReport();
        // Only 2 prints here. 0 and 3 return unchanged, while 1 and 4 go on to preview and PDF
        // below.
        if (!directPreview && result != 1 && result != 4) {
            if (result == 2) {
                base::ShowWaitPanel(panel, QStringLiteral("Probíhá tisk úmrtního oznámení na tiskárnu"), QString());
                // the dialog runs without the report: its choices are handed over here
                ptQuelo->StartPage = pdQuelo->StartPage;
                ptQuelo->EndPage = pdQuelo->EndPage;
                ptQuelo->PrintCopies = pdQuelo->PrintCopies;
                const report::TSestError printed = ptQuelo->Print(pdQuelo->PrinterIndex);
                base::CloseInfoPanel(panel);
                if (printed == report::seOK)
                    base::InfoBox(QStringLiteral("Úmrtní oznámení bylo vytištěno na tiskárnu"));
                else if (printed != report::sePreruseno)
                    return failed(FailureReason(printed));
            }
            return result;
        }
        // Preview and PDF use one page and one copy. The guard restores the report's own values
        // afterwards, so copies 3 are back to 3.
        const int startPage = ptQuelo->StartPage;
        const int endPage = ptQuelo->EndPage;
        const int copies = ptQuelo->PrintCopies;
        auto restore = qScopeGuard([&] {
            ptQuelo->StartPage = startPage;
            ptQuelo->EndPage = endPage;
            ptQuelo->PrintCopies = copies;
        });
        ptQuelo->StartPage = ptQuelo->EndPage = ptQuelo->PrintCopies = 1;
        // The title is the file name without its folder, e.g. "/data/notice.qlo" gives
        // "notice.qlo". A blank file name gives NoticeTitle.
        ptQuelo->OutputTitle = FileName.trimmed().isEmpty() ? NoticeTitle : QFileInfo(FileName).fileName();
        if (directPreview || result == 1) {
            // Opens at zoom 64, the step whose value SetUpReport replaced.
            ptQuelo->PreviewAt(QRect(), 1, 2, 64, 3);
        } else {
            // a cancelled file name or a missing PDF printer is no failure here
            const report::TSestError written = ptQuelo->ExportPdf(ptQuelo->OutputTitle, true, true, true);
            if (written != report::seOK && written != report::seNeniTiskarna && written != report::sePreruseno)
                return failed(FailureReason(written));
        }
        return result;
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(FailureReason(report::seJina));
    }
}

} // namespace notice
