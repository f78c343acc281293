/*
 * Builds the setup window by hand and drives one setup run through it. The constructor lays out
 * the controls, then FormCreate reads the arguments and prepares the run. FillEdits shows the
 * fields the run proposes and stores them back at once, and OK hands the printing name to the run,
 * which writes the files. File failures from the run are caught in RunFileSteps and shown in an
 * error box. The window refuses to close until OK has finished or has failed once, and it centres
 * itself on the primary screen each time it is shown.
 */
#include "setup/SetupForm.h"

#include "base/RaCommon.h"
#include "base/RaEngineError.h"

#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"

#include "ui/RaButtons.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>


namespace setup {

namespace {

// The status bar and the button panel are stacked up from the bottom of this client size;
// FitLabels widens the window starting from these values.
constexpr int ClientWidth = 519;
constexpr int ClientHeight = 294;
constexpr int StatusBarHeight = 19;
constexpr int ButtonPanelHeight = 58;
// Where CreateControls places every field; FitLabels measures the labels against it.
constexpr int FieldLeft = 176;
constexpr int LabelGap = 8;

// The absolute name of a file the setup names by its bare name.
QString ShownFileName(const QString& name)
{
    const QString resolved = platform::ResolvePath(name);
    // When the path does not resolve, the bare name is made absolute against the current folder
    // instead.
    return QFileInfo(resolved.isEmpty() ? name : resolved).absoluteFilePath();
}

// Runs the steps of a handler; a failed file operation is shown in the
// error box (which file, what failed and why) and gives false.
template <typename TSteps>
bool RunFileSteps(TSteps&& steps, const QString& failure, bool terminate)
{
    // Only the two engine error kinds are caught; any other exception leaves the handler.
    try {
        steps();
        return true;
    } catch (const base::EInOutError& e) {
        // An error with no file name shows its message in the file's place. Example: error code 5
        // on a file gives Soubor "<absolute path>" nelze zapsat., then the system text for 5 and
        // (chyba 5).
        const QString file = e.FileName().isEmpty() ? e.Message() : ShownFileName(e.FileName());
        base::ErrorBox(QStringLiteral("Soubor \"") + file + QStringLiteral("\" ") + failure,
                       QStringLiteral("Důvod: ") + platform::SystemErrorText(e.ErrorCode())
                           + QStringLiteral(" (chyba ") + QString::number(e.ErrorCode()) + QStringLiteral(")"),
                       terminate);
    } catch (const base::ERalunError& e) {
        base::ErrorBox(e.Message(), QString(), terminate);
    }
    return false;
}

} // namespace

TForm1::TForm1(const QStringList& args, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Nastavení systému před prvním spuštěním"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The controls must exist before FormCreate, which fills them and may end the program.
    CreateControls();
    FormCreate(args);
}

ui::TRaEdit* TForm1::AddEdit(const char* name, int x, int y, int width, int maxLength)
{
    auto* edit = new ui::TRaEdit(RPanel2, QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 21);
    edit->SetMaxLength(maxLength);
    return edit;
}

ui::TRLabel* TForm1::AddLabel(const char* name, int x, int y, const QString& caption)
{
    auto* label = new ui::TRLabel(RPanel2);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(caption);
    label->move(x, y);
    label->adjustSize();
    return label;
}

void TForm1::CreateControls()
{
    RStatusBar1 = new ui::TRStatusBar(this);
    RStatusBar1->setObjectName(QStringLiteral("RStatusBar1"));
    RStatusBar1->setGeometry(0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    RStatusBar1->AddPanel({QString(), 0});
    RStatusBar1->AddPanel({QString(), 50});
    RStatusBar1->setEnabled(false);

    RPanel1 = new ui::TRPanel(this);
    RPanel1->setObjectName(QStringLiteral("RPanel1"));
    RPanel1->setGeometry(0, ClientHeight - StatusBarHeight - ButtonPanelHeight, ClientWidth, ButtonPanelHeight);
    RBitBtn1 = new ui::TRBitBtn(RPanel1);
    RBitBtn1->setObjectName(QStringLiteral("RBitBtn1"));
    RBitBtn1->setText(QStringLiteral("OK"));
    RBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    RBitBtn1->setGeometry(222, 17, 75, 25);
    RBitBtn1->OnClick = [this](QObject*) { RBitBtn1Click(); };

    RPanel2 = new ui::TRPanel(this);
    RPanel2->setObjectName(QStringLiteral("RPanel2"));
    RPanel2->setGeometry(0, 0, ClientWidth, ClientHeight - StatusBarHeight - ButtonPanelHeight);
    RLabel1 = AddLabel("RLabel1", 24, 20, QStringLiteral("Název firmy při instalaci"));
    Firma = AddEdit("Firma", 176, 16, 313, 30);
    RLabel7 = AddLabel("RLabel7", 24, 44, QStringLiteral("Název firmy pro účely tisku"));
    FirTisk = AddEdit("FirTisk", 176, 40, 156, 15);
    FirTisk->SimulTab = true;
    RLabel2 = AddLabel("RLabel2", 24, 84, QStringLiteral("Adresář programů"));
    // A folder edit starts with a maximum length of 0; FormCreate sets it to 60 only after the run
    // is prepared.
    AProg = AddEdit("AProg", 176, 80, 313, 0);
    RLabel3 = AddLabel("RLabel3", 24, 108, QStringLiteral("Adresář datových souborů"));
    ADat = AddEdit("ADat", 176, 104, 313, 0);
    RLabel4 = AddLabel("RLabel4", 24, 132, QStringLiteral("Adresář pro sestavy"));
    ASes = AddEdit("ASes", 176, 128, 313, 0);
    RLabel5 = AddLabel("RLabel5", 24, 156, QStringLiteral("Adresář pracovních souborů"));
    APrac = AddEdit("APrac", 176, 152, 313, 0);
    RLabel6 = AddLabel("RLabel6", 24, 180, QStringLiteral("Adresář chybových souborů"));
    AChyb = AddEdit("AChyb", 176, 176, 313, 0);

    // folders are shown as stored: a path keeps its case
    Firma->setEnabled(false);
    for (ui::TRaEdit* edit : FolderEdits())
        edit->setEnabled(false);
    RStatusBar1->ShowInsOvr = false; // no field here types in two modes worth showing
    // Enter on the last field, Ctrl+Enter and F10 press OK; nothing cancels
    ui::SetDialogKeys(this, RBitBtn1, nullptr);
    FitLabels();
}

// The fields stand right of the widest label as the font measures it; the
// window grows by what they moved.
void TForm1::FitLabels()
{
    int widest = 0;
    // Each label's right edge is its x plus its text width in its own font. Example: a label at 24
    // that measures 170 gives 194, and with the gap of 8 the shift is 194 + 8 - 176 = 26.
    for (const ui::TRLabel* label : {RLabel1, RLabel7, RLabel2, RLabel3, RLabel4, RLabel5, RLabel6})
        widest = qMax(widest, label->x() + label->fontMetrics().horizontalAdvance(label->text()));
    const int shift = qMax(0, widest + LabelGap - FieldLeft);
    // When every label fits, the designed layout stays unchanged.
    if (shift == 0)
        return;
    for (QWidget* field : std::initializer_list<QWidget*>{Firma, FirTisk, AProg, ADat, ASes, APrac, AChyb})
        field->move(field->x() + shift, field->y());
    const int width = ClientWidth + shift;
    setFixedSize(width, ClientHeight);
    RStatusBar1->setGeometry(0, ClientHeight - StatusBarHeight, width, StatusBarHeight);
    RPanel1->setGeometry(0, ClientHeight - StatusBarHeight - ButtonPanelHeight, width, ButtonPanelHeight);
    RPanel2->setGeometry(0, 0, width, ClientHeight - StatusBarHeight - ButtonPanelHeight);
    // OK is centred again in the wider button panel.
    RBitBtn1->move((width - RBitBtn1->width()) / 2, RBitBtn1->y());
}

QList<ui::TRaEdit*> TForm1::FolderEdits() const
{
    return {AProg, ADat, ASes, APrac, AChyb};
}

void TForm1::FormCreate(const QStringList& args)
{
    // With no known product, or with a blank version argument, the program ends before anything is
    // read or shown.
    if (!m_run.ReadArguments(args)) {
        platform::TerminateProgram(0);
        return;
    }
    // a window over a half-read configuration would write it back broken:
    // a failure here ends the program
    const bool read = RunFileSteps(
        [this] { m_run.Prepare(); },
        QStringLiteral("nelze připravit."), true);
    // With terminate set, the error box ends the program; returning here leaves the edits unfilled
    // in any case.
    if (!read)
        return;
    for (ui::TRaEdit* edit : FolderEdits())
        edit->SetMaxLength(60);
    FillEdits();
}

void TForm1::FillEdits()
{
    // The proposed values are stored back right after they are shown, so the record holds the text
    // exactly as the edits hold it.
    const TSetupFields fields = m_run.ProposedFields();
    Firma->SetText(fields.company);
    const QList<ui::TRaEdit*> folders = FolderEdits();
    for (int i = 0; i < folders.size(); ++i) {
        folders[i]->SetText(fields.folders[std::size_t(i)]);
        folders[i]->setCursorPosition(0); // a path too long for the field shows its start
    }
    FirTisk->SetText(fields.printCompany);

    if (m_run.HasStep(StepStationDrive)) // a station shows its program and data folders only
        for (QWidget* w : std::initializer_list<QWidget*>{RLabel4, ASes, RLabel5, APrac, RLabel6, AChyb})
            w->hide();

    // The printing name is not stored here; RunOk stores it when OK is pressed.
    TSetupFields shown;
    shown.company = Firma->Text();
    for (int i = 0; i < folders.size(); ++i)
        shown.folders[std::size_t(i)] = folders[i]->Text();
    m_run.StoreFields(shown);
}

void TForm1::FormActivate()
{
    FirTisk->SetFocus();
}

void TForm1::RBitBtn1Click()
{
    bool finished = false;
    // RunOk gives false without throwing when the printing name holds a character Windows-1250
    // lacks; the window then simply stays open.
    const bool written = RunFileSteps([&] { finished = m_run.RunOk(FirTisk->Text()); },
                                      QStringLiteral("nelze zapsat."), false);
    if (!written) {
        // the window stays, OK may be pressed again, and the operator may
        // also give up and close it
        m_closable = true;
        // Changing window flags hides a Qt widget, so show() brings the window back.
        setWindowFlag(Qt::WindowCloseButtonHint, true);
        setWindowFlag(Qt::WindowSystemMenuHint, true);
        show();
    }
    if (!finished)
        return;
    // done lets closeEvent accept the close that follows.
    m_run.done = true;
    close();
}

bool TForm1::event(QEvent* e)
{
    // Each activation puts the focus on the printing name, the only field left enabled.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

void TForm1::closeEvent(QCloseEvent* e)
{
    if (m_run.done || m_closable)
        e->accept();
    else
        e->ignore();
}

void TForm1::showEvent(QShowEvent* e)
{
    // Without a primary screen the window keeps its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(e);
}

} // namespace setup
