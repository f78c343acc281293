/*
 * Connects reports to their data and runs them. TSestavaD reads fields through m_bridge unless a
 * data event supplies them; optional handlers can override types, alignment, paint boxes and
 * stepping, and it remembers whether it opened the table itself. TSestava adds the template file
 * (name, folder, load, save, save as) and the run entry points. PrepareRun checks readiness, saves
 * the position, loads field lists and the template and generates output, undoing its data changes
 * on every exit. Outputs share a file-wide busy flag, and TSestDetail loads pictures through its
 * master.
 */
#include "report/run/Sestavy.h"

#include "base/RaSysUtil.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"
#include "platform/RLinkRule.h"
#include "base/RaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace report {

namespace {

void ShowError(const QString& text)
{
    // A modal message with an OK button and a stop icon; an empty bool vector is passed as the
    // last argument.
    QVector<bool> none;
    platform::Ui().MessageBox(QStringLiteral("Chyba"), text, platform::MbOk | platform::MbIconHand, {}, none);
}

bool AskYesNo(const QString& text)
{
    QVector<bool> none;
    // True only when the user picks Yes; any other answer counts as no.
    return platform::Ui().MessageBox(QStringLiteral("Potvrzení"), text, platform::MbYesNo | platform::MbIconQuestion,
                                     {}, none)
           == platform::IdYes;
}

// The one output of the process that runs (printing or PDF).
bool g_outputBusy = false;

} // namespace

// ---- TSestavaD

void TSestavaD::DoGetData()
{
    // The handler runs before the base class's own data step.
    if (OnGetData)
        OnGetData(*this);
    TSestavaTyp::DoGetData();
}

void TSestavaD::DoPrintElement(TSiReportElement& element, bool& printable)
{
    // Without a handler, printable keeps the value the caller passed.
    if (OnPrintElement)
        OnPrintElement(*this, element.Font, element.Identifier, printable);
}

void TSestavaD::DoPaintBox(QPainter& canvas, int source, int width, int height)
{
    if (OnPaintBox) {
        OnPaintBox(*this, source, width, height, canvas);
    } else if (OnPaintBoxSize) {
        // Falls back to the size handler with position and next set to zero, and discards what it
        // returns in them.
        int position = 0;
        int next = 0;
        OnPaintBoxSize(*this, source, width, height, position, next, canvas);
    }
}

void TSestavaD::DoPaintBoxSize(int index, int width, int height, int& position, int& next, QPainter& canvas)
{
    // The reverse fallback. With only OnPaintBox, position and next stay as the caller set them.
    if (OnPaintBoxSize)
        OnPaintBoxSize(*this, index, width, height, position, next, canvas);
    else if (OnPaintBox)
        OnPaintBox(*this, index, width, height, canvas);
}

bool TSestavaD::CheckReady()
{
    // The data source is checked only when no data event supplies the fields.
    if (!HasDataEvent()) {
        if (!m_bridge.GetDataSource()) {
            ShowError(QStringLiteral("Není definován zdroj dat."));
            return false;
        }
        if (!m_bridge.HasDataSet()) {
            ShowError(QStringLiteral("Ke zdroji dat není připojena žádná tabulka."));
            return false;
        }
        if (m_bridge.IsActive()) {
            // m_dataWasOpen records whether the table was open before the run, so CloseOwnData
            // later closes only a table that this check opened.
            m_dataWasOpen = true;
        } else {
            // If the user declines, the check fails without opening anything.
            if (!AskYesNo(QStringLiteral("Připojená tabulka není aktivní. Zkusit otevřít?")))
                return false;
            m_bridge.Open();
            if (!m_bridge.IsActive()) {
                ShowError(QStringLiteral("Připojenou tabulku se nepodařilo otevřít."));
                return false;
            }
            m_dataWasOpen = false;
        }
    }
    // Each detail report is checked the same way, and the first one that is not ready ends the
    // check.
    for (int i = 0; i < Detaily().Count(); ++i)
        if (auto* detail = dynamic_cast<TSestavaTyp*>(Detaily().GetDetail(i)); detail && !detail->CheckReady())
            return false;
    return true;
}

bool TSestavaD::LoadFieldLists()
{
    // Without a data set nothing is loaded, the details included.
    if (!m_bridge.HasDataSet())
        return false;
    QStringList names;
    QStringList labels;
    m_bridge.GetFieldNames(names);
    m_bridge.GetFieldLabels(labels);
    SetFieldNames(names);
    FieldCaptions = labels;
    // The details' results are ignored; only this report's data set decides the return value.
    for (int i = 0; i < Detaily().Count(); ++i)
        if (auto* detail = dynamic_cast<TSestavaTyp*>(Detaily().GetDetail(i)))
            detail->LoadFieldLists();
    return true;
}

int TSestavaD::GetFieldType(int i) const
{
    // The type is 0 when a data event supplies the fields or the index is invalid, and the handler
    // can still replace it. const_cast is needed because the handler takes a non-const report.
    int type = !HasDataEvent() && ValidField(i) ? m_bridge.GetDataType(i) : 0;
    if (OnGetDataType)
        OnGetDataType(const_cast<TSestavaD&>(*this), i, type);
    return type;
}

int TSestavaD::GetFieldAlignment(int i) const
{
    // Unlike the type, the alignment comes from the bridge even when a data event is set.
    int alignment = ValidField(i) ? m_bridge.GetAlignment(i) : 0;
    if (OnGetAlignment)
        OnGetAlignment(const_cast<TSestavaD&>(*this), i, alignment);
    return alignment;
}

int TSestavaD::GetFieldWidth(int i) const
{
    // The width is 10 when the field is invalid or no data set is attached.
    return ValidField(i) && m_bridge.HasDataSet() ? m_bridge.GetDisplayWidth(i) : 10;
}

QString TSestavaD::GetFieldText(int i) const
{
    if (!HasDataEvent() && ValidField(i) && m_bridge.HasDataSet())
        return m_bridge.GetDisplayText(i);
    return TSestavaTyp::GetFieldText(i);
}

QString TSestavaD::GetFieldMemo(int i) const
{
    // With a data event, a memo field is read as ordinary field text.
    if (HasDataEvent())
        return TSestavaTyp::GetFieldText(i);
    return m_bridge.GetMemoText(i, FieldCount());
}

bool TSestavaD::GetFieldPicture(int field, TPicture& picture)
{
    // Pictures come only from the data set; with a data event this returns false and leaves
    // picture untouched.
    if (HasDataEvent() || !ValidField(field))
        return false;
    return m_bridge.GetPicture(field, picture);
}

double TSestavaD::GetFieldNumber(int i) const
{
    if (HasDataEvent() || !ValidField(i) || !m_bridge.HasDataSet())
        return TSestavaTyp::GetFieldNumber(i);
    try {
        // GetFieldType includes any OnGetDataType override, so a handler can change how a field is
        // read. The listed codes read as a float, code 5 as 1 or 0, codes 1 and 24 as loosely
        // parsed text, and any other code as 0.
        switch (GetFieldType(i)) {
        case 2: case 3: case 4: case 6: case 7: case 8: case 25: case 37: case 9: case 10: case 11:
            return m_bridge.GetAsFloat(i);
        case 5:
            return m_bridge.GetAsBoolean(i) ? 1 : 0;
        case 1: case 24:
            return StrToFloatLoose(m_bridge.GetAsString(i));
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

bool TSestavaD::IsFieldNull(int i) const
{
    // A field is never null when a data event supplies the fields.
    return !HasDataEvent() && ValidField(i) && m_bridge.IsNull(i);
}

TStepResult TSestavaD::StepData(TStepDir direction)
{
    // srBoth is the result when there is neither a step handler nor a data source.
    TStepResult result = srBoth;
    if (OnStepData)
        result = OnStepData(*this, direction);
    else if (m_bridge.GetDataSource())
        result = m_bridge.Step(direction);
    // The fields are refreshed after every step, whatever the step reported.
    DoGetData();
    return result;
}

void TSestavaD::CloseOwnData()
{
    // Closes only a table that CheckReady opened; setting the flag makes a repeated call do
    // nothing.
    if (!m_dataWasOpen) {
        m_bridge.Close();
        m_dataWasOpen = true;
    }
}

// ---- TSestava

void TSestava::SetReportName(const QString& name)
{
    // An empty name clears the stored name, so GetTemplatePath then gives just the folder.
    if (name.isEmpty()) {
        m_reportName.clear();
        return;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    QString base = name;
    // The extension is replaced by .pts: 'rep/a.txt' becomes 'rep/a.pts' and 'a' becomes 'a.pts'.
    // A name ending in '/' is not chopped.
    if (!suffix.isEmpty() && !name.endsWith(QLatin1Char('/')))
        base.chop(suffix.size() + 1);
    m_reportName = base + QStringLiteral(".pts");
}

void TSestava::SetReportDir(const QString& dir)
{
    // The folder is kept normalized with a trailing separator so that GetTemplatePath can join it
    // with the name; an empty folder stays empty.
    ReportDir = dir.isEmpty() ? QString() : platform::WithTrailingSeparator(platform::NormalizeSeparators(dir));
}

QString TSestava::GetTemplatePath() const
{
    // ReportDirIgnore replaces the report folder with the program folder.
    if (!ReportDirIgnore)
        return ReportDir + m_reportName;
    return platform::WithTrailingSeparator(base::GetProgramFolder()) + m_reportName;
}

bool TSestava::CheckReady()
{
    if (!TSestavaD::CheckReady())
        return false;
    // The report is ready when the template is held in memory or a file name is set.
    if (!Predloha().isEmpty() || !m_reportName.isEmpty())
        return true;
    ShowError(QStringLiteral("Není definována cesta a název souboru s předlohou."));
    return false;
}

void TSestava::DoTiskOddilu(int section, bool& print)
{
    if (OnTiskOddilu)
        OnTiskOddilu(*this, section, print);
}

void TSestava::DoVypoctiFunkce()
{
    if (OnVypoctiFunkce)
        OnVypoctiFunkce(*this);
}

void TSestava::DoSetPredloha()
{
    if (OnSetPredloha)
        OnSetPredloha(*this);
}

void TSestava::DoPreparePicture(TPicture& picture, int width, int height)
{
    if (OnPreparePicture)
        OnPreparePicture(*this, picture, width, height);
}

void TSestava::GetPictureNames(QStringList& list)
{
    if (OnNactiSeznamObrazu)
        OnNactiSeznamObrazu(*this, list);
    else
        TSestavaD::GetPictureNames(list);
}

bool TSestava::LoadPictureByName(const QString& name, TPicture& picture)
{
    if (OnNactiObraz)
        return OnNactiObraz(*this, name, picture);
    return TSestavaD::LoadPictureByName(name, picture);
}

void TSestava::ReportError(TSestError error)
{
    if (OnError)
        OnError(*this, error);
}

TSestError TSestava::LoadTemplate(bool ask)
{
    // Reset before any branch, so a handler or a stored template leaves it true; only the file
    // loader can change it.
    LastLineEnded = true;
    // A load handler replaces everything below and counts as success.
    if (OnNactiPredlohu) {
        OnNactiPredlohu(*this);
        return seOK;
    }
    if (IsStored) {
        // A stored template is applied again from a copy of its current lines, since SetPredloha
        // replaces them.
        const TPredloha copy = Predloha();
        try {
            SetPredloha(copy);
        } catch (...) {
            return Failed(seCteniPredlohy); // the lines stay for the designer
        }
        return seOK;
    }
    const QString path = GetTemplatePath();
    // The folder part keeps its slash: 'rep/a.pts' gives 'rep/', and a bare name gives an empty
    // folder.
    TemplateFolder = path.contains(QLatin1Char('/')) ? path.left(path.lastIndexOf(QLatin1Char('/')) + 1) : QString();
    const QString resolved = platform::ResolvePath(path);
    TPredloha lines;
    TSestError result = seCteniPredlohy;
    QString reason;
    bool missing = false;
    // There are three outcomes: loaded; present but unreadable, which is reported and never
    // recreated; or missing, which is offered for creation only when ask is true.
    if (LoadTemplateFile(path, lines, &reason, &missing, &LastLineEnded)) {
        result = seOK;
    } else if (!missing) {
        // another user's link, a pipe, a device, a file it may not read: never made anew
        lines.clear();
        ShowError(reason);
    } else {
        lines.clear();
        if (ask) {
            if (AskYesNo(QStringLiteral("Nebyl nalezen soubor s předlohou tiskové sestavy \"%1\". Založit nový?")
                             .arg(path))) {
                // a file that appeared meanwhile keeps its bytes
                QFile file(resolved);
                // NewOnly refuses to open an existing file, so creating never truncates one. A
                // newly created file leaves the template empty.
                if (platform::OpenQFileByRule(file, QIODevice::NewOnly | QIODevice::WriteOnly))
                    result = seOK;
                else
                    ShowError(QStringLiteral("Soubor s předlohou se nepodařilo vytvořit. \"%1\"").arg(path));
            }
        } else {
            ShowError(QStringLiteral("Nebyl nalezen soubor s předlohou tiskové sestavy \"%1\"").arg(path));
        }
    }
    // The template is set on every path, so a failed load clears it; if SetPredloha throws, even a
    // successful read becomes a read error.
    try {
        SetPredloha(lines);
    } catch (...) {
        result = seCteniPredlohy;
    }
    return Failed(result);
}

TSestError TSestava::SaveFailed()
{
    // A handler, when set, is told instead of the message box.
    if (OnError)
        OnError(*this, seUkladaniPredlohy);
    else
        ShowError(QStringLiteral("Soubor s předlohou se nepodařilo uložit."));
    return seUkladaniPredlohy;
}

bool TSestava::WriteTemplateFile(const QString& path)
{
    TPredloha lines;
    // The current template is serialized into lines, which are then saved.
    WriteTemplate(lines);
    return SaveTemplateFile(path, lines);
}

TSestError TSestava::SaveTemplate()
{
    // The save handler's bool decides the result; nothing is written here.
    if (OnUlozPredlohu)
        return OnUlozPredlohu(*this) ? seOK : Failed(seUkladaniPredlohy);
    // A stored template has no file to write.
    if (IsStored)
        return seOK;
    const QString path = GetTemplatePath();
    const QString resolved = platform::ResolvePath(path);
    bool ok = true;
    if (QFileInfo(resolved).isFile()) {
        // The backup is a copy: the template stays where it is until the new
        // one has been written completely.
        const QFileInfo info(resolved);
        // The backup sits beside the file with its last extension replaced: 'a.b.pts' backs up as
        // 'a.b.BAK'. A failed copy skips the write.
        const QString backup = info.dir().filePath(info.completeBaseName() + QStringLiteral(".BAK"));
        ok = base::CopyFileWithPanel(resolved, backup, false);
    }
    if (ok)
        ok = WriteTemplateFile(resolved);
    if (ok)
        return seOK;
    return SaveFailed();
}

TSestError TSestava::SaveTemplateAs()
{
    QString chosen = GetTemplatePath();
    if (OnUlozPredlohuJako) {
        // The handler only chooses the name. SetReportName then forces .pts, and no file is
        // written here.
        if (!OnUlozPredlohuJako(*this, chosen))
            return Failed(seUkladaniPredlohy);
        SetReportName(chosen);
        return seOK;
    }
    TReportServices* services = ReportServices();
    if (!services)
        return Failed(seJina);
    // A cancelled dialog returns without going through Failed.
    if (!services->AskTemplateFileName(chosen))
        return seUkladaniPredlohy;
    // The chosen name keeps its case; folders compare without it.
    const QFileInfo info(chosen);
    const QString folder = platform::WithTrailingSeparator(info.absolutePath());
    if (!ReportDir.isEmpty()) {
        const QString dir = platform::WithTrailingSeparator(QFileInfo(ReportDir).absoluteFilePath());
        // Inside the report folder the name is stored relative to it: folder '/r/' and choice
        // '/r/sub/x.pts' give 'sub/x.pts'. Elsewhere the absolute name is kept and the folder is
        // cleared.
        if (folder.startsWith(dir, Qt::CaseInsensitive)) {
            SetReportName(info.absoluteFilePath().mid(dir.size()));
        } else {
            SetReportName(info.absoluteFilePath());
            ReportDir.clear();
            ReportDirIgnore = false;
        }
    } else {
        // With no folder set, the chosen file's folder becomes the report folder.
        ReportDir = folder;
        SetReportName(info.fileName());
    }
    if (WriteTemplateFile(GetTemplatePath()))
        return seOK;
    return SaveFailed();
}

TSestError TSestava::PrepareRun()
{
    TBusyGuard busy(*this);
    // the template, its pictures and the run: one wait for files in use
    const platform::TFileInUseAction action;
    // A run already in progress makes this one return busy.
    if (AnyRunning())
        return Failed(seBusy);
    TSestError result = seJina;
    bool bookmarked = false;
    bool disabled = false;
    // Runs on every exit, the early template failure included. It re-enables controls, restores
    // the position, then closes this report's own table and each detail's.
    auto after = qScopeGuard([&] {
        if (disabled)
            m_bridge.EnableControls();
        if (bookmarked)
            m_bridge.RestoreBookmark();
        CloseOwnData();
        for (int i = 0; i < Detaily().Count(); ++i)
            if (auto* detail = dynamic_cast<TSestavaD*>(Detaily().GetDetail(i)))
                detail->CloseOwnData();
    });
    if (CheckReady()) {
        // The position is saved only on the data-set path, and controls are disabled only when the
        // report has no details.
        if (!HasDataEvent()) {
            m_bridge.SaveBookmark();
            bookmarked = true;
            if (!HasDetails()) {
                m_bridge.DisableControls();
                disabled = true;
            }
        }
        LoadFieldLists();
        // With false, a missing template is reported but not offered for creation.
        if (LoadTemplate(false) == seOK)
            result = GenerateReport(true);
        else
            return seCteniPredlohy; // reported by LoadTemplate
        // a picture the template names but may not be read is told before
        // anything is shown or printed without it (the background is
        // loaded again for the output: this load is kept for it)
        if (result == seOK)
            LoadBackgroundPicture();
        const QStringList refused = PictureRefusals();
        if (result == seOK && !refused.isEmpty())
            ShowError(QStringLiteral("Předloha \"%1\" obsahuje obrázky, které nelze použít; sestava bude bez nich:\n")
                          .arg(GetTemplatePath())
                      + refused.join(QLatin1Char('\n')));
    }
    return Failed(result);
}

bool TSestava::OutputBusy()
{
    return g_outputBusy;
}

TSestError TSestava::RunOutput(const std::function<TSestError()>& output)
{
    TBusyGuard busy(*this);
    const platform::TFileInUseAction action; // the run and its output
    if (g_outputBusy || AnyRunning())
        return Failed(seBusy);
    // The flag is set only here. The guard clears it on every return, so a failed run does not
    // leave later outputs blocked.
    g_outputBusy = true;
    auto free = qScopeGuard([] { g_outputBusy = false; });
    // BeforePrint and AfterPrint both run even when preparing fails.
    if (BeforePrint)
        BeforePrint(*this);
    TSestError result = seOK;
    // An output started from an open preview reuses that preview's run instead of running again.
    if (!m_runByPreview)
        result = PrepareRun();
    if (result == seOK)
        result = output();
    if (AfterPrint)
        AfterPrint(*this);
    return result;
}

TSestError TSestava::PrintTo(int printerIndex, const QString& portName)
{
    // The lambda runs synchronously inside RunOutput, so the references it captures stay valid for
    // its call.
    return RunOutput([&] { return TSestavaTyp::PrintTo(printerIndex, portName); });
}

TSestError TSestava::ExportPdf(const QString& fileName, bool interactive, bool ask, bool offer)
{
    return RunOutput([&] { return TSestavaTyp::ExportPdf(fileName, interactive, ask, offer); });
}

TSestError TSestava::SaveAllPages(TPageFileFormat format, const QString& fileName, bool background, bool fullPaper)
{
    TBusyGuard busy(*this);
    const platform::TFileInUseAction action; // the run and its output
    if (g_outputBusy || AnyRunning())
        return Failed(seBusy);
    // Refuses while another output runs, but does not set the busy flag or call the print hooks
    // itself.
    const TSestError result = PrepareRun();
    if (result != seOK)
        return result;
    return TSestavaTyp::SaveAllPages(format, fileName, background, fullPaper);
}

TSestError TSestava::SaveHtmlBody(const QString& fileName)
{
    TBusyGuard busy(*this);
    const platform::TFileInUseAction action; // the run and its output
    if (g_outputBusy || AnyRunning())
        return Failed(seBusy);
    // SingleLongPage is on only while the run is prepared, so the whole report lands on page 0,
    // which is then saved.
    SingleLongPage = true;
    TSestError result = PrepareRun();
    SingleLongPage = false;
    if (result != seOK)
        return result;
    return SavePage(TPageFileFormat::HtmlBody, fileName, 0, false, false);
}

TSestError TSestava::PreviewAt(const QRect& rect, int position, int windowState, int zoomPercent, int fitMode)
{
    TBusyGuard busy(*this);
    // the run and the preview it shows (its background read again for the
    // output, and what is printed from it) wait once for files in use
    const platform::TFileInUseAction action;
    if (g_outputBusy || AnyRunning())
        return Failed(seBusy);
    if (BeforePreview)
        BeforePreview(*this);
    // The guard is created after BeforePreview, so AfterPreview runs only when BeforePreview did;
    // it also ends the reuse of this run by outputs.
    auto after = qScopeGuard([this] {
        m_runByPreview = false;
        if (AfterPreview)
            AfterPreview(*this);
    });
    const TSestError run = PrepareRun();
    // While the preview is open, printing and exporting from it skip PrepareRun and use this run.
    m_runByPreview = run == seOK;
    if (run != seOK)
        return run; // the output was cleared with the template: nothing stale is shown
    return TSestavaTyp::PreviewAt(rect, position, windowState, zoomPercent, fitMode);
}

TSestError TSestava::EditAt(const QRect& rect, int position, int windowState)
{
    TBusyGuard busy(*this);
    if (g_outputBusy || AnyRunning())
        return Failed(seBusy);
    if (BeforeEdit)
        BeforeEdit(*this);
    TSestError result = seJina;
    if (CheckReady()) {
        // With a data event, the handler fills the fields once for the designer.
        if (HasDataEvent())
            OnGetData(*this);
        // Controls are disabled only on the data-set path of a report without details, and are
        // enabled again after the designer closes.
        const bool disable = !HasDetails() && !HasDataEvent();
        if (disable)
            m_bridge.DisableControls();
        LoadFieldLists();
        // lines the report cannot read open in the designer, which skips
        // them and says so; a template that is not there does not
        const TSestError loaded = LoadTemplate(true);
        // A read error still opens the designer if lines were loaded.
        if (loaded == seOK || (loaded == seCteniPredlohy && !Predloha().isEmpty()))
            result = TSestavaTyp::EditAt(rect, position, windowState);
        else
            result = seCteniPredlohy;
        if (disable)
            m_bridge.EnableControls();
        CloseOwnData();
    }
    // The designer is modal and ends only by closing: every run that showed
    // it gives 3 (sePreruseno), saved or not, so a caller's OnError hears 3
    // after an ordinary close. A save shows only in the report's template.
    if (result != seOK)
        ReportError(result);
    // AfterEdit runs after every edit that got past the busy check, whether the report was ready
    // or not.
    if (AfterEdit)
        AfterEdit(*this);
    return result;
}

} // namespace report

namespace report {

void TSestDetail::DoVypoctiFunkce()
{
    if (OnVypoctiFunkce)
        OnVypoctiFunkce(*this);
}

void TSestDetail::DoTiskOddilu(int section, bool& print)
{
    if (OnTiskOddilu)
        OnTiskOddilu(*this, section, print);
}

bool TSestDetail::LoadPictureByName(const QString& name, TPicture& picture)
{
    // A detail loads named pictures through its master, so the master's picture handler applies to
    // it too.
    if (TTemplateModel* master = MasterSestava())
        return master->LoadPictureByName(name, picture);
    return TSestavaD::LoadPictureByName(name, picture);
}

TSestError TSestDetail::EditOwned(QObject* owner, bool keepDescription)
{
    const bool disable = !HasDetails() && !HasDataEvent();
    if (disable)
        m_bridge.DisableControls();
    // The guard re-enables the controls even if the edit throws.
    auto enable = qScopeGuard([&] {
        if (disable)
            m_bridge.EnableControls();
    });
    LoadFieldLists();
    return TSestavaD::EditOwned(owner, keepDescription);
}

} // namespace report
