/*
 * Builds and runs the program's main menu window. RunMivoQuelo sets up the application, its layers
 * and a named mutex, then shows TfrmMivoQuelo and runs the event loop until the window closes. The
 * constructor makes three white caption labels, routes the menu component's callbacks to the
 * form's methods and fills Commands, which maps upper-case command words to actions. On first
 * activation the form reads the configuration, loads help lines and deletes aged notice files.
 * After that, each menu command goes through RaMencCallInt, which reads the configuration again
 * before and after running the matching table entry.
 */
#include "notice/QlMainForm.h"

#include "notice/QlCleanup.h"
#include "notice/QlHelpers.h"
#include "notice/QlInfo.h"
#include "notice/QlInfoSyst.h"
#include "notice/QlParam.h"
#include "notice/QlPrinterSettings.h"
#include "notice/QlShortcut.h"

#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaExcept.h"
#include "base/RaExitLog.h"
#include "base/RaInstallFolders.h"
#include "base/RaIniFile.h"
#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaTempFiles.h"

#include "platform/RFileSizeSignal.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RMutex.h"
#include "platform/RUiService.h"
#include "platform/RPath.h"

#include "report/draw/SestUtil.h"
#include "report/print/RaPorts.h"

#include "ui/RaApplication.h"
#include "ui/RaHelpLines.h"
#include "ui/RaKeys.h"
#include "ui/RaMenuRun.h"
#include "ui/RaPanels.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaStartup.h"
#include "ui/RaTextExtent.h"
#include "ui/RaWMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace notice {

namespace {

// Handle of the named mutex created in RunMivoQuelo. Both the normal end and FatalErrorCallback
// release it through ReleaseProgramMutex.
int g_programMutex = 0;

void ReleaseProgramMutex()
{
    platform::ReleaseNamedMutex(g_programMutex);
}

// Makes a bold or plain label with a fixed pixel height, white text and a see-through background,
// created as a Qt child of parent.
ui::TRLabel* ProgramLabel(QWidget* parent, const QString& name, int pixelHeight, bool bold)
{
    auto* label = new ui::TRLabel(parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

// The three labels are created before anything else runs, because FormCreate and RefreshLabels use
// them without null checks.
TfrmMivoQuelo::TfrmMivoQuelo(QWidget* parent) : ui::TFrmMnu(parent)
{
    setObjectName(QStringLiteral("frmMivoQuelo"));
    setWindowTitle(QStringLiteral("Mivo QUELO"));
    rlMivoQUELO = ProgramLabel(ClientArea(), QStringLiteral("rlMivoQUELO"), 19, true);
    rlMivoQUELO->setText(QStringLiteral("Mivo QUELO, verze W1.00"));
    rlTextVlast = ProgramLabel(ClientArea(), QStringLiteral("rlTextVlast"), 13, false);
    rlTextVlast->setText(QStringLiteral("Licencováno pro:"));
    rlVlast = ProgramLabel(ClientArea(), QStringLiteral("rlVlast"), 13, false);
    RaMenc->FileMnu = QStringLiteral("mvquelo.mnu");
    // Each lambda captures this, so menu events come back to the form's own methods. Both change
    // events only refresh the window title.
    RaMenc->OnCallInt = [this](QObject* sender, const QString& cmd) { return RaMencCallInt(sender, cmd); };
    RaMenc->OnHideItem = [this](QObject* sender, const QString& cmd) { return RaMencHideItem(sender, cmd); };
    RaMenc->OnAfLoadMenu = [this](QObject* sender, QString& f, QString& m, QString& p) {
        return RaMencAfLoadMenu(sender, f, m, p);
    };
    RaMenc->OnMenuCreated = [this](QObject* sender) { RaMencChange(sender); };
    RaMenc->OnTitleChanged = [this](QObject* sender) { RaMencChange(sender); };
    // MivoLabel2 may be absent. When it exists, mouse tracking lets eventFilter receive moves with
    // no button pressed, so the cursor can change over the link lines.
    if (MivoLabel2) {
        MivoLabel2->setMouseTracking(true);
        MivoLabel2->installEventFilter(this);
    }
    FillCommandTable();
    DoCreate();
}

TfrmMivoQuelo::~TfrmMivoQuelo()
{
    // The help-lines key is freed only when it was loaded.
    HelpLinesFile.Close();
    if (HelpLinesKey.IsLoaded())
        base::Delswap(HelpLinesKey);
}

void TfrmMivoQuelo::FormCreate()
{
    // rlVlast is emptied so no company name shows until RefreshLabels reads the configuration.
    // With no primary screen the size is left unchanged.
    ui::TFrmMnu::FormCreate();
    PrepareProgramForm(*this, true);
    // This is the least horizontal distance FormResize keeps from rlTextVlast's left edge to
    // rlVlast's left edge.
    m_labelDistance = 110;
    rlVlast->clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
}

void TfrmMivoQuelo::FillCommandTable()
{
    // Keys are upper case because RaMencCallInt upper-cases the command before looking it up, and
    // a word not in the table runs nothing. OPTCONFPRN and OPTTESTTISK have entries even though
    // RaMencHideItem returns true for them.
    Commands = {
        {QStringLiteral("OPTMAKESHORTCUT"), [this] { CreateDesktopShortcut(); }},
        {QStringLiteral("OPTINFOSYST"), [] { ShowSystemInfo(); }},
        {QStringLiteral("OPTWWWMIVO"), [] { ui::ShellOpenFile(TMakerAddresses::MakerWeb(), QString(), true); }},
        {QStringLiteral("OPTWWWQUELO"), [] { ui::ShellOpenFile(TMakerAddresses::ProductWeb(), QString(), true); }},
        {QStringLiteral("OPTEMAILMIVO"),
         [this] { OpenMailTo(TMakerAddresses::MakerMail(), rlVlast->text()); }},
        {QStringLiteral("OPTEMAILQUELO"),
         [this] { OpenMailTo(TMakerAddresses::SupportMail(), rlVlast->text()); }},
        {QStringLiteral("OPTDELARCHIP"),
         [] { DeleteOldWorkFiles({base::CfgWorkDir, QStringLiteral("0:0:-1"), QStringLiteral("*")}, 2, 3, QLatin1Char('P')); }},
        {QStringLiteral("OPTDELSES"),
         [] { DeleteChosenFiles({base::CfgReportDir, QStringLiteral("*.lst")}, 1, 2, QLatin1Char('S')); }},
        {QStringLiteral("OPTCONFPRN"), [] { ShowTextPrinterSettings(true); }},
        {QStringLiteral("OPTTESTTISK"), [] { PrintTextTestPage(); }},
        {QStringLiteral("OPTSETPARAM"), [] { ShowNoticeParameters(); }},
        {QStringLiteral("OPTINFOMAN"), [] { ShowNoticeEditor(true); }},
        {QStringLiteral("OPTINFOWOMAN"), [] { ShowNoticeEditor(false); }},
    };
}

void TfrmMivoQuelo::FormActivate()
{
    // The form is disabled and the menu marked busy during the base activation, so no command can
    // start meanwhile. AutoOpenBar is off for that time, so RaMencAfLoadMenu does not open the bar
    // then; its old value is put back afterwards.
    setEnabled(false);
    RaMenc->Busy = true;
    const bool openBar = RaMenc->AutoOpenBar;
    RaMenc->AutoOpenBar = false;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    ui::TFrmMnu::FormActivate();
    QGuiApplication::restoreOverrideCursor();
    RaMenc->AutoOpenBar = openBar;
    if (FirstActivation) {
        // a box shown from here activates the window again when it closes
        FirstActivation = false;
        // a configuration in use leaves the program running with its menu:
        // every command reads it again
        const bool configured = RefreshLabels(
            QStringLiteral("Program běží dál bez ní a každý příkaz z menu ji načte znovu. Zkuste příkaz, až soubor "
                           "uvolní."));
        if (configured)
            base::RemoveStaleTemporariesAtStart(); // the folders are known now
        setEnabled(true);
        // The help context is attached only when the help-lines file opens. Otherwise the form
        // runs without one.
        if (OpenHelpLines(QStringLiteral("MVQuelo.hlw")))
            ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, HlpStatusBar);
        // Old notices are deleted only after a successful read, since the data folder comes from
        // the configuration.
        if (configured)
            DeleteOldNotices();
        // Painting and pending events are handled first, so the labels show before the menu opens.
        repaint();
        base::ProcessMessages();
        // The bar is opened only when the window is visible, active and not minimised. Otherwise
        // the menu stays closed.
        if (isVisible() && isActiveWindow() && !isMinimized()) {
            setFocus();
            RaMenc->OpenMenuBar();
            // the first menu drops down by itself
            QMetaObject::invokeMethod(RaMenc, [this] { ui::PostKey(RaMenc, ui::VK_RETURN); }, Qt::QueuedConnection);
        }
    }
    // Busy and enabled are reset on every activation, not only the first.
    RaMenc->Busy = false;
    setEnabled(true);
}

// This reloads the whole configuration. FormActivate calls it once on first activation, and
// RaMencCallInt calls it around every command, each caller passing its own in-use message.
bool TfrmMivoQuelo::RefreshLabels(const QString& inUse)
{
    // the configuration's files wait once for a file in use
    const platform::TFileInUseAction action;
    // On false nothing below runs, so the labels, title and printing flags keep their earlier
    // values.
    if (!base::RunUnlessInUse([] { base::ReloadConfiguration(); }, inUse))
        return false;
    // labels here show "&" as it is: no doubling against an accelerator
    rlVlast->setText(base::CfgCompanyName.trimmed());
    rlVlast->adjustSize();
    const QString version = ProgramVersionText(); // the product file is read once for both
    rlMivoQUELO->setText(QStringLiteral("Mivo QUELO, verze ") + version);
    rlMivoQUELO->adjustSize();
    // The same version text is kept in base::AppVersionText for the rest of the program.
    base::AppVersionText = version;
    UpdateTitle();
    // The layout runs after the texts change, because the label positions depend on their measured
    // widths.
    FormResize();
    update();
    // Both graphic-printing flags are switched on after every successful read, whatever the reload
    // left in them.
    base::GraphicTextPrinting = true;
    base::CfgGraphicPrinting = true;
    return true;
}

void TfrmMivoQuelo::UpdateTitle()
{
    // the window's title is the application's title on this desktop; the
    // application's name stays, as settings folders are named after it
    setWindowTitle(rlMivoQUELO->text() + QStringLiteral(" - tvorba a tisk úmrtních oznámení"));
}

// Example: MivoLabel2 at x 500, width 200, y 600, and rlVlast 15 high with text 120 wide. rlVlast
// goes to (580, 573). With a caption 90 wide the distance is max(110, 98) = 110, so rlTextVlast
// goes to (470, 573).
void TfrmMivoQuelo::FormResize()
{
    ui::TFrmMnu::FormResize();
    // Layout is skipped while rebuilding, or while any of the labels it places, or MivoLabel2 or
    // Image1, is missing.
    if (Rebuilding() || !rlVlast || !MivoLabel2 || !Image1)
        return;
    // the company name ends at the maker label's right edge, above it; its
    // caption keeps the designed distance to the left
    const int width = ui::TextWidthS(rlVlast->font(), rlVlast->text());
    const int top = MivoLabel2->y() - rlVlast->height() - 12;
    const int distance = qMax(m_labelDistance, ui::TextWidthS(rlTextVlast->font(), rlTextVlast->text()) + 8);
    rlVlast->move(MivoLabel2->x() + MivoLabel2->width() - width, top);
    rlTextVlast->move(rlVlast->x() - distance, top);
    // The title label's bottom lines up with MivoLabel2's bottom, at Image1's left edge.
    rlMivoQUELO->move(Image1->x(), MivoLabel2->y() + MivoLabel2->height() - rlMivoQUELO->height());
}

void TfrmMivoQuelo::keyPressEvent(QKeyEvent* e)
{
    // Only keys whose text starts with a printable character are swallowed. Navigation and
    // function keys, whose text is empty or a control character, go on to the base menu form.
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
        e->accept(); // typed characters never reach the window's controls
        return;
    }
    ui::TFrmMnu::keyPressEvent(e);
}

bool TfrmMivoQuelo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != MivoLabel2 || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove))
        return ui::TFrmMnu::eventFilter(watched, e);
    auto* mouse = static_cast<QMouseEvent*>(e);
    // Lines are counted in the height of "w". With h = 14, y = 35 is on the mail line (28 to 42)
    // and y = 50 on the web line (42 to 56). A y of exactly 42 is on neither.
    const int h = ui::TextHeightS(MivoLabel2->font(), QStringLiteral("w"));
    const int y = int(mouse->position().y());
    const bool mailLine = y > 2 * h && y < 3 * h;
    const bool webLine = y > 3 * h && y < 4 * h;
    if (e->type() == QEvent::MouseMove) {
        MivoLabel2->setCursor(mailLine || webLine ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Returning false lets the label also receive every event filtered here.
        return false;
    }
    // Only a plain left click opens a link: no other button held and no modifier.
    if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
        return false;
    if (mailLine)
        OpenMailTo(TMakerAddresses::MakerMail(), rlVlast->text());
    else if (webLine)
        ui::ShellOpenFile(TMakerAddresses::MakerWeb(), QString(), true);
    return false;
}

// The command runs only when the configuration reads. It is then read again, so the labels follow
// anything the command changed. The word is upper-cased and cut to 255 characters before the
// lookup. The result is always true.
bool TfrmMivoQuelo::RaMencCallInt(QObject*, const QString& command)
{
    base::ProcessMessages();
    // a configuration that cannot be read just now leaves the command undone
    if (RefreshLabels(base::CommandNotDoneText)) {
        const auto it = Commands.constFind(command.toUpper().left(255));
        if (it != Commands.constEnd())
            it.value()();
        // This second read reports a file in use with base::KeptConfigurationText. Its result is
        // ignored.
        RefreshLabels(base::KeptConfigurationText);
    }
    base::ProcessMessages();
    return true;
}

bool TfrmMivoQuelo::RaMencHideItem(QObject*, const QString& command)
{
    // True for the printer-setup and test-print command words, compared without regard to case.
    // Every other item gets false.
    return command.compare(QStringLiteral("OPtConfPrn"), Qt::CaseInsensitive) == 0
           || command.compare(QStringLiteral("OPtTestTisk"), Qt::CaseInsensitive) == 0;
}

bool TfrmMivoQuelo::RaMencAfLoadMenu(QObject*, QString&, QString&, QString&)
{
    UpdateTitle();
    // The bar opens here only while AutoOpenBar is on, which FormActivate switches off during the
    // base activation. The result is always false.
    if (RaMenc->AutoOpenBar && isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        RaMenc->OpenMenuBar();
    return false;
}

void TfrmMivoQuelo::RaMencChange(QObject*)
{
    UpdateTitle();
}

void TfrmMivoQuelo::CreateDesktopShortcut()
{
    TmShortcut shortcut;
    shortcut.FullExePath = QCoreApplication::applicationFilePath();
    shortcut.ShortcutCaption = QStringLiteral("Mivo QUELO pro Windows");
    shortcut.SetDestination(TShortcutDest::sdDeskTop);
    // The icon is expected next to the executable under its base name. For example,
    // /opt/app/quelo.bin gives /opt/app/quelo.ico.
    shortcut.IconPath = QFileInfo(shortcut.FullExePath).path() + QLatin1Char('/')
                        + QFileInfo(shortcut.FullExePath).completeBaseName() + QStringLiteral(".ico");
    const QString name = QStringLiteral("Jméno zástupce: \"") + shortcut.ShortcutCaption + QLatin1Char('"');
    // An existing shortcut is never overwritten. The user is told, and nothing is written.
    if (shortcut.ShortcutExists()) {
        base::InfoBox(QStringLiteral("Zástupce programu již na ploše existuje"), name);
        return;
    }
    shortcut.CreateShortcut();
    if (shortcut.ShortcutExists()) // the box says so only when the file was really written
        base::InfoBox(QStringLiteral("Zástupce programu byl na ploše vytvořen"), name);
}

int NoticeAgeLimit()
{
    return ParametersAgeLimit();
}

int DeleteNoticesOlderThan(const QString& folder, int days, const QDateTime& now)
{
    int deleted = 0;
    // Age is whole days by integer division of the seconds. A file written 2 days 23 hours ago has
    // age 2, so with days = 3 it stays.
    for (const QString& name : platform::ListFolder(folder, QStringLiteral("*.qle"))) {
        const QString path = platform::ResolvePath(folder + name);
        const QDateTime written = QFileInfo(path).lastModified();
        if (!written.isValid())
            continue;
        // a file dated in the future is not old
        const qint64 age = written.secsTo(now) / 86400;
        // A removal counts only when base::RemoveCleanedFile returns 0. Files whose time cannot be
        // read were skipped above.
        if (written <= now && age >= days && base::RemoveCleanedFile(path) == 0)
            ++deleted;
    }
    return deleted;
}

void TfrmMivoQuelo::DeleteOldNotices()
{
    const int days = NoticeAgeLimit();
    // A limit of 0 or less turns the cleaning off, and no wait panel is shown.
    if (days <= 0)
        return;
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá kontrola starých souborů s úmrtním oznámením"), QString());
    bool refused = false;
    // Any exception from the check or the deletion is swallowed, so the wait panel is always
    // closed.
    try {
        refused = base::IsOrHoldsProgramFolder(base::CfgDataDir);
        if (!refused)
            DeleteNoticesOlderThan(base::CfgDataDir, days, QDateTime::currentDateTime());
    } catch (...) {
    }
    base::CloseInfoPanel(panel);
    // The refusal is shown only after the panel has closed.
    if (refused)
        base::ErrorBox(ProgramFolderRefusal(base::CfgDataDir), QString(), false);
}

void FatalErrorCallback(QObject* sender, std::exception_ptr error, bool& terminate)
{
    // This acts only when the handler is about to end the program. A failing report is ignored, so
    // the mutex is still released.
    if (!terminate)
        return;
    try {
        base::WriteExceptionReport(sender, error);
        base::GlobalExHandler().extraText = QStringLiteral("Omlouváme se za způsobené nepříjemnosti");
    } catch (...) {
    }
    ReleaseProgramMutex();
}

int RunMivoQuelo(int argc, char** argv)
{
    base::TraceEnter(QStringLiteral("MivoQUELO"));
    platform::IgnoreFileSizeSignal();
    platform::UseGroupCreationMask(); // the installation's group shares what the program creates
    // The application object exists before the icon, the layers and any window. The mutex and
    // exception handler are in place before the main window is shown.
    ui::TRApplication app(argc, argv);
    ui::InstallProgramIcon();
    base::InitializeEngine();
    base::InitializeConfiguration();
    base::InstallCrashSignalHandlers();
    g_programMutex = platform::CreateNamedMutex(QStringLiteral("MivoQUELO"));
    base::InstallGlobalExceptionHandler(&FatalErrorCallback);
    ui::InstallFormsLayer();
    // A missing temporary folder is reported, but the start goes on.
    if (base::OwnTemporaryFolderMissing())
        base::ErrorBox(base::NoOwnTemporaryFolderText(), QString(), false);
    report::InstallDrawingLayer();
    report::InstallPortDriver();
    int result = 0;
    {
        TfrmMivoQuelo mainForm;
        mainForm.show();
        result = app.exec();
    }
    ReleaseProgramMutex();
    base::TraceLeave(QStringLiteral("MivoQUELO"));
    platform::RunExitProcs(result); // a normal end runs them too
    return result;
}

} // namespace notice
