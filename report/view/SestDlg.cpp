/*
 * Builds the fixed-size print dialog and runs it through a settings object that fills it, lays it
 * out and reads it back. TPrintDialogTyp::Execute creates a fresh form, PrepareForm copies the
 * fields into the controls and stacks the visible groups, exec runs it, and TakeResult turns the
 * button's modal result into 0 to 4 and copies the controls back. TPrintDialogNerix wraps this
 * with a report: it copies the report's settings in before showing and writes them back only on a
 * nonzero result. The printer list comes from the shared printer object, refreshed on form
 * creation and again in PrepareForm.
 */
#include "report/view/SestDlg.h"

#include "report/print/RPrinter.h"
#include "report/print/SestPapir.h"
#include "report/view/PrinterDialog.h"
#include "report/run/Sestavy.h"

#include "base/RaTempFiles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace report {

namespace {

// This layout in pixels gives the default stacking in PrepareForm: the printer group at 8, pages
// at 8+90+12 = 110, the template group at 110+81+12 = 203 and the buttons at 203+68+12 = 283,
// within a height of 283+40 = 323.
constexpr int FormWidth = 483;
constexpr int FormHeight = 323;
constexpr int GroupLeft = 8;
constexpr int GroupWidth = FormWidth - 2 * GroupLeft;
constexpr int PrinterGroupHeight = 90;
constexpr int PagesGroupHeight = 81;
constexpr int FormGroupHeight = 68;
constexpr int GroupGap = 12;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 7;
// Upper bound of every spin box, and the default "Do stránky" value.
constexpr int PageCountMax = 9999;

// Gives a one-line label 16 pixels high; only labels given a name can be looked up later by object
// name.
QLabel* Label(const QString& text, QWidget* parent, int x, int y, int w, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, 16);
    return label;
}

// Returns the same pointer with its own type, so a new widget can be named, placed and assigned in
// one expression.
template <class T>
T* Named(T* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Every spin box, including the copy count, accepts 1 to 9999.
QSpinBox* Spin(QWidget* parent, const char* name, int x, int y, int value)
{
    auto* spin = Named(new QSpinBox(parent), name, QRect(x, y, 60, 21));
    spin->setRange(1, PageCountMax);
    spin->setValue(value);
    return spin;
}

// With auto-default off, moving the focus to a button does not make it the default; Enter is
// handled in keyPressEvent.
QPushButton* Button(const QString& text, QWidget* parent, const char* name, const QRect& geometry)
{
    auto* button = Named(new QPushButton(text, parent), name, geometry);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---- TSestPrintDlg

TSestPrintDlg::TSestPrintDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SestPrintDlg"));
    // Only a title and a close box; there are no minimize or maximize buttons on the fixed-size
    // form.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(FormWidth, FormHeight);

    GroupBoxPrinter = Named(new QGroupBox(QStringLiteral("Tiskárna"), this), "GroupBoxPrinter",
                            QRect(GroupLeft, 8, GroupWidth, PrinterGroupHeight));
    Label(QStringLiteral("Název:"), GroupBoxPrinter, 12, 22, 45);
    ComboBoxPrinter = Named(new TComboBoxPrinter(GroupBoxPrinter), "ComboBoxPrinter", QRect(60, 18, 300, 21));
    BtnProperty = Button(QStringLiteral("Vlastnosti..."), GroupBoxPrinter, "BtnProperty", QRect(368, 16, 88, 25));
    Label(QStringLiteral("Typ:"), GroupBoxPrinter, 12, 46, 45);
    LabelDevice = Label(QStringLiteral("Typ"), GroupBoxPrinter, 60, 46, 300, "LabelDevice");
    Label(QStringLiteral("Kde:"), GroupBoxPrinter, 12, 66, 45);
    LabelPort = Label(QStringLiteral("Kde"), GroupBoxPrinter, 60, 66, 230, "LabelPort");
    CheckBoxToFile = Named(new QCheckBox(QStringLiteral("Tisknout do souboru"), GroupBoxPrinter), "CheckBoxToFile",
                           QRect(300, 64, 156, 17));
    // Starts 0 pixels high at the bottom of the printer group; FormCreate sizes it and grows the
    // group when it has something to say.
    LabelNoPrinters = Named(new QLabel(GroupBoxPrinter), "LabelNoPrinters",
                            QRect(12, PrinterGroupHeight - 4, GroupWidth - 24, 0));
    LabelNoPrinters->setWordWrap(true);
    LabelNoPrinters->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelNoPrinters->hide();

    GroupBoxPages = Named(new QGroupBox(QStringLiteral("Rozsah stránek"), this), "GroupBoxPages",
                          QRect(GroupLeft, 110, GroupWidth, PagesGroupHeight));
    Label(QStringLiteral("Od stránky:"), GroupBoxPages, 12, 22, 70);
    SpinEditOd = Spin(GroupBoxPages, "SpinEditOd", 84, 18, 1);
    Label(QStringLiteral("Do stránky:"), GroupBoxPages, 158, 22, 70);
    SpinEditDo = Spin(GroupBoxPages, "SpinEditDo", 230, 18, PageCountMax);
    Label(QStringLiteral("Počet kopií:"), GroupBoxPages, 304, 22, 74);
    SpinEditKopie = Spin(GroupBoxPages, "SpinEditKopie", 380, 18, 1);
    CheckBoxActualPage = Named(new QCheckBox(QStringLiteral("Tisknout aktuální stránku"), GroupBoxPages),
                               "CheckBoxActualPage", QRect(12, 50, 210, 17));
    CheckBoxOneRecord = Named(new QCheckBox(QStringLiteral("Tisknout pouze jeden záznam"), GroupBoxPages),
                              "CheckBoxOneRecord", QRect(230, 50, 226, 17));

    GroupBoxForm = Named(new QGroupBox(QStringLiteral("Tiskový formulář"), this), "GroupBoxForm",
                         QRect(GroupLeft, 203, GroupWidth, FormGroupHeight));
    Label(QStringLiteral("Popis:"), GroupBoxForm, 12, 22, 45);
    ComboBoxPredloha = Named(new TComboBoxPredloha(GroupBoxForm), "ComboBoxPredloha", QRect(60, 18, 300, 21));
    ComboBoxPredloha->SetReportMask(QStringLiteral("*.pts"));
    BtnEdit = Button(QStringLiteral("Upravit..."), GroupBoxForm, "BtnEdit", QRect(368, 16, 88, 25));
    LReportName = Label(QStringLiteral("Název:"), GroupBoxForm, 12, 44, 45, "LReportName");
    LabelReportName = Label(QStringLiteral("-"), GroupBoxForm, 60, 44, 170, "LabelReportName");
    CheckBoxSetDefault = Named(new QCheckBox(QStringLiteral("Nastavit jako výchozí formulář"), GroupBoxForm),
                               "CheckBoxSetDefault", QRect(236, 43, 225, 17));

    const int buttonsTop = 283;
    // The three main buttons end at the right margin: 483-8-3*75-2*7 = 236, so Print is at 236,
    // Preview at 318 and Cancel at 400, ending at 475. PDF sits left of Print at 154.
    const int printLeft = FormWidth - GroupLeft - 3 * ButtonWidth - 2 * ButtonGap;
    BtnPrint = Button(QStringLiteral("Tisk"), this, "BtnPrint", QRect(printLeft, buttonsTop, ButtonWidth, ButtonHeight));
    BtnPreview = Button(QStringLiteral("Náhled"), this, "BtnPreview",
                        QRect(printLeft + ButtonWidth + ButtonGap, buttonsTop, ButtonWidth, ButtonHeight));
    BtnCancel = Button(QStringLiteral("Storno"), this, "BtnCancel",
                       QRect(printLeft + 2 * (ButtonWidth + ButtonGap), buttonsTop, ButtonWidth, ButtonHeight));
    BtnPDF = Button(QStringLiteral("PDF"), this, "BtnPDF",
                    QRect(printLeft - ButtonWidth - ButtonGap, buttonsTop, ButtonWidth, ButtonHeight));
    CheckBoxPrintBackground = Named(new QCheckBox(QStringLiteral("Tisknout pozadí"), this), "CheckBoxPrintBackground",
                                    QRect(GroupLeft, buttonsTop + 4, 140, 17));
    BtnPrint->setDefault(true);

    // Each button ends the dialog with its own modal result, which TakeResult maps: Print gives 2,
    // Preview 1, Edit 3, PDF 4 and Cancel 0.
    connect(BtnPrint, &QPushButton::clicked, this, [this] { done(mrAll); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(BtnPDF, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BtnProperty, &QPushButton::clicked, this, [this] { BtnPropertyClick(); });
    connect(CheckBoxActualPage, &QCheckBox::clicked, this, [this] { CheckBoxActualPageClick(); });
    connect(ComboBoxPrinter, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPrinterChange(); });
    connect(ComboBoxPredloha, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPredlohaChange(); });

    // Runs last, because it resizes and disables controls made above.
    FormCreate();
}

void TSestPrintDlg::SetClientHeight(int h)
{
    setFixedSize(FormWidth, h);
}

void TSestPrintDlg::FormCreate()
{
    Printer().Refresh();
    // Growing the group by the label's wrapped height makes PrepareForm, which stacks groups by
    // their current height, push everything below down by the same amount.
    if (base::OwnTemporaryFolderMissing()) {
        // no printer is offered then: the dialog says why, below the empty
        // list (the layout follows the group's height)
        LabelNoPrinters->setText(base::NoOwnTemporaryFolderText());
        const int height = LabelNoPrinters->heightForWidth(LabelNoPrinters->width());
        LabelNoPrinters->resize(LabelNoPrinters->width(), height);
        LabelNoPrinters->show();
        GroupBoxPrinter->resize(GroupBoxPrinter->width(), PrinterGroupHeight + height);
    }
    // With no installed printer, printing and the printer controls stay disabled. PrepareForm can
    // only keep these controls disabled, not enable them again.
    if (InstalledPrinterCount() == 0) {
        BtnProperty->setEnabled(false);
        BtnPrint->setEnabled(false);
        ComboBoxPrinter->setEnabled(false);
        CheckBoxToFile->setEnabled(false);
        ComboBoxPrinter->SelectPrinter(-2);
    } else {
        ComboBoxPrinter->SelectPrinter(-1);
    }
}

// Without a valid selection both labels are emptied rather than keeping the previous printer's
// text.
void TSestPrintDlg::ComboBoxPrinterChange()
{
    QString device, port;
    const int index = ComboBoxPrinter->GetPrinterIndex();
    if (index >= 0)
        GetPrinterDriverAndPort(index, device, port);
    LabelDevice->setText(device);
    LabelPort->setText(port);
}

void TSestPrintDlg::BtnPropertyClick()
{
    // The dialog's boolean result is ignored; any printer, copies and orientation chosen there are
    // already stored in the printer object.
    if (InstalledPrinterCount() > 0)
        ShowPrinterDialog(ComboBoxPrinter->GetPrinterIndex());
}

void TSestPrintDlg::CheckBoxActualPageClick()
{
    // Printing the current page makes the from/to range irrelevant, so both spin boxes follow the
    // inverse of the check box.
    const bool range = !CheckBoxActualPage->isChecked();
    SpinEditOd->setEnabled(range);
    SpinEditDo->setEnabled(range);
}

void TSestPrintDlg::ComboBoxPredlohaChange()
{
    LabelReportName->setText(ComboBoxPredloha->GetFileName());
}

// A hidden or disabled button is never clicked by a key, so Enter does nothing when Print is
// disabled for want of printers.
void TSestPrintDlg::Press(QPushButton* button)
{
    if (button->isVisible() && button->isEnabled())
        button->click();
}

void TSestPrintDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        Press(BtnCancel);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a button presses that button, elsewhere the default one
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            Press(focused);
        else
            Press(BtnPrint);
        break;
    default:
        // Other keys go to QDialog and return without the explicit accept below.
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TSestPrintDlg::closeEvent(QCloseEvent* e)
{
    // TakeResult maps every result other than the four button results to 0, so closing the window
    // counts as cancel.
    setResult(mrCancel);
    QDialog::closeEvent(e);
}

// ---- TPrintDialogTyp

TPrintDialogTyp::TPrintDialogTyp()
{
    // Starts from the printer object's current selection, or -1 when nothing is installed.
    PrinterIndex = InstalledPrinterCount() == 0 ? -1 : Printer().PrinterIndex();
}

void TPrintDialogTyp::PrepareForm(TSestPrintDlg& form)
{
    form.setWindowTitle(DialogCaption);

    TComboBoxPredloha& templates = *form.ComboBoxPredloha;
    templates.SetOnNactiSeznam(OnLoadReportList);
    templates.SetReportDir(ReportDir);
    templates.ReportDirIgnore = ReportDirIgnore;
    templates.SetReportMask(ReportMask);
    // Selecting the file happens after the directory, mask and loader are set, so it searches the
    // list built from them; the label is then refreshed directly.
    templates.SelectFile(ReportName);
    form.ComboBoxPredlohaChange();

    form.SpinEditOd->setValue(StartPage);
    form.SpinEditDo->setValue(EndPage);
    form.SpinEditKopie->setValue(PrintCopies);

    TPrinter& printer = Printer();
    // Refreshes again so the bounds check below uses the current list; any index below -1 or past
    // the end becomes -1.
    printer.Refresh();
    if (PrinterIndex < -1 || PrinterIndex >= printer.Printers().size())
        PrinterIndex = -1;
    form.ComboBoxPrinter->SelectPrinter(PrinterIndex);

    // The flags can only disable these two buttons further; FormCreate's disabling for no printers
    // is kept.
    form.BtnProperty->setEnabled(BtnPropertyEnabled && form.BtnProperty->isEnabled());
    form.BtnEdit->setEnabled(BtnEditEnabled);
    form.BtnPreview->setEnabled(BtnPreviewEnabled);
    form.BtnPrint->setEnabled(BtnPrintEnabled && form.BtnPrint->isEnabled());
    form.BtnPDF->setVisible(ShowPdfButton);

    int y = 8;
    // Stacks the groups from y = 8 in a fixed order, skipping hidden ones. For example, with the
    // pages group hidden, the template group moves to 110 and the buttons to 190, giving a client
    // height of 230.
    auto place = [&y](QWidget* group, bool shown) {
        group->move(group->x(), y);
        group->setVisible(shown);
        if (shown)
            y += group->height() + GroupGap;
    };
    place(form.GroupBoxPrinter, ShowGroupPrinter);
    place(form.GroupBoxPages, ShowGroupPages);
    place(form.GroupBoxForm, ShowGroupReport);
    for (QPushButton* button : {form.BtnPrint, form.BtnPreview, form.BtnCancel, form.BtnPDF})
        button->move(button->x(), y);
    form.CheckBoxPrintBackground->move(form.CheckBoxPrintBackground->x(), y + 4);
    form.SetClientHeight(y + 40);

    form.CheckBoxActualPage->setVisible(ShowActualPage);
    form.CheckBoxOneRecord->setVisible(ShowOneRecord);
    form.CheckBoxToFile->setVisible(ShowPrintToFile);
    form.CheckBoxSetDefault->setVisible(ShowDefaultReport);
    form.LReportName->setVisible(ShowReportName);
    form.LabelReportName->setVisible(ShowReportName);
    form.CheckBoxPrintBackground->setVisible(ShowBackground);
    form.CheckBoxToFile->setChecked(PrintToFile);
    form.CheckBoxActualPage->setChecked(PrintActualPage);
    form.CheckBoxOneRecord->setChecked(PrintOneRecord);
    form.CheckBoxSetDefault->setChecked(SetAsDefault);
    form.CheckBoxPrintBackground->setChecked(PrintBackground);
    // setChecked does not emit clicked, so the range spin boxes are synced by hand.
    form.CheckBoxActualPageClick();

    // With the background box shown, PDF goes left of Print; otherwise it takes the box's place at
    // the left margin. It keeps the y set by the loop.
    if (ShowBackground)
        form.BtnPDF->move(form.BtnPrint->x() - form.BtnPDF->width() - ButtonGap, form.BtnPDF->y());
    else
        form.BtnPDF->move(form.CheckBoxPrintBackground->x(), form.BtnPDF->y());
    // Without the check-box row, the pages group moves 6 pixels down and loses 16 in height. The
    // groups below were already placed with its old height, so the gap under it grows by 10.
    if (!ShowActualPage && !ShowOneRecord) {
        QGroupBox* pages = form.GroupBoxPages;
        pages->setGeometry(pages->x(), pages->y() + 6, pages->width(), pages->height() - 16);
    }

    // Called directly, because selecting the same index emits no change signal and the device and
    // port labels would stay empty.
    form.ComboBoxPrinterChange();
}

int TPrintDialogTyp::TakeResult(TSestPrintDlg& form, int modalResult)
{
    int result = 0;
    switch (modalResult) {
    case mrOk: result = 1; break;
    case mrYes: result = 3; break;
    case mrNo: result = 4; break;
    case mrAll: result = 2; break;
    // Cancel or any other result returns 0 and leaves every field as it was.
    default: return 0;
    }
    // a list without the template (or without any) keeps the name it was given
    if (form.ComboBoxPredloha->currentIndex() >= 0)
        ReportName = form.ComboBoxPredloha->GetFileName();
    StartPage = form.SpinEditOd->value();
    EndPage = form.SpinEditDo->value();
    PrintCopies = form.SpinEditKopie->value();
    PrinterIndex = form.ComboBoxPrinter->GetPrinterIndex();
    PrintToFile = form.CheckBoxToFile->isChecked();
    PrintActualPage = form.CheckBoxActualPage->isChecked();
    PrintOneRecord = form.CheckBoxOneRecord->isChecked();
    SetAsDefault = form.CheckBoxSetDefault->isChecked();
    PrintBackground = form.CheckBoxPrintBackground->isChecked();
    return result;
}

int TPrintDialogTyp::Execute()
{
    // A new form for each call, created and freed within it, so nothing from an earlier run
    // carries over except the fields.
    TSestPrintDlg form(Owner);
    PrepareForm(form);
    const int modalResult = form.exec();
    return TakeResult(form, modalResult);
}

// ---- TPrintDialogNerix

void TPrintDialogNerix::SetReport(TSestava* report)
{
    m_report = report;
    TakeReportSettings();
}

void TPrintDialogNerix::TakeReportSettings()
{
    // With no report bound, the fields keep their current values.
    if (!m_report)
        return;
    ReportDir = m_report->ReportDir;
    ReportDirIgnore = m_report->ReportDirIgnore;
    ReportName = m_report->GetReportName();
    StartPage = m_report->StartPage;
    EndPage = m_report->EndPage;
    PrintCopies = m_report->PrintCopies;
    PrintOneRecord = m_report->TiskJedenZaznam;
    PrintBackground = m_report->PrintBackground;
}

int TPrintDialogNerix::Execute()
{
    // Copies the settings again just before showing, so changes made to the report after SetReport
    // are seen.
    TakeReportSettings();
    const int result = TPrintDialogTyp::Execute();
    // The report is written only after a nonzero result. ReportMask and the print-to-file,
    // current-page and default options stay in the dialog object only.
    if (result == 0 || !m_report)
        return result;
    m_report->SetReportName(ReportName);
    m_report->StartPage = StartPage;
    m_report->EndPage = EndPage;
    m_report->PrintCopies = PrintCopies;
    m_report->TiskJedenZaznam = PrintOneRecord;
    m_report->PrintBackground = PrintBackground;
    return result;
}

} // namespace report
