/*
 * Runs the print-mode dialog, which chooses where a report goes (printer, PDF file, viewer or
 * disk), graphic or text printing, the text pitch and the text-mode conversion. A panel names and
 * describes the current printer or text port. RunPrintModeForm loads a TPrintModeChoice into one
 * form kept for the whole run, with SettingUp set so the radio and combo handlers stay idle, then
 * shows it modally and reads the controls back on acceptance. On each activation the printer and
 * port lists and the description are refilled. The buttons and keys all close through done, where
 * a PDF output can refuse to close and the print-mode printer is remembered.
 */
#include "report/view/PrinterDialog.h"
#include "report/view/FrmSetpr.h"

#include "base/RaCodePage.h"
#include "base/RaSettings.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnMode.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/RaRawPrn.h"
#include "report/print/SestPapir.h"
#include "report/view/DlgFormatPapiru.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include "platform/RFile.h"

#include <QApplication>
#include <QFocusEvent>
#include <QRadioButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace report {

namespace {

// ConversionTablesPresent asks racnv.fnt for at least ConversionRecordsNeeded records of
// ConversionRecordLength bytes.
constexpr int ConversionRecordLength = 128;
constexpr int ConversionRecordsNeeded = 9;

// The option sits at a fixed position inside its group and is sized to its caption; each group
// gets a minimum size that leaves room for these positions.
ui::TRRadioButton* Radio(QWidget* parent, const QString& name, const QString& caption, int x, int y)
{
    auto* r = new ui::TRRadioButton(parent);
    r->setObjectName(name);
    r->setText(caption);
    r->move(x, y);
    r->adjustSize();
    return r;
}

ui::TRGroupBox* Group(QWidget* parent, const QString& name, const QString& caption)
{
    auto* g = new ui::TRGroupBox(parent);
    g->setObjectName(name);
    g->setTitle(caption);
    return g;
}

ui::TRButton* Button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new ui::TRButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    return b;
}

ui::TRLabel* Label(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* l = new ui::TRLabel(parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setText(text);
    return l;
}

// A radio that holds focus counts as chosen just as a checked one does, so UpdateControls follows
// an option the keyboard has reached.
bool CheckedOrFocused(const QAbstractButton* b)
{
    return b->isChecked() || b->hasFocus();
}

// Kept for the whole run; never freed by static destruction, which runs after
// the application object is gone.
TSetTiskForm*& KeptForm()
{
    // Only the pointer is static; FreeSetTiskForm is the one place that deletes the form.
    static TSetTiskForm* form = nullptr;
    return form;
}

} // namespace

void TPrinterPanel::Build(QWidget* parent)
{
    PrSetPanel = new ui::TRPanel(parent);
    PrSetPanel->setObjectName(QStringLiteral("PrSetPanel"));
    auto* grid = new QGridLayout(PrSetPanel);
    // The combo, the setup button and the five description labels all belong to PrSetPanel;
    // DescribePrinter and DescribePort fill the labels later.
    ComboPrint = new ui::TRComboBox(PrSetPanel, QStringLiteral("ComboPrint"));
    ComboPrint->setToolTip(QStringLiteral("V nastaveném grafickém režimu se zobrazuje seznam tiskáren nainstalovaných "
                                          "ve Windows\r\nV nastaveném textovém režimu se zobrazuje seznam fyzických a "
                                          "logických LPT a COM portů"));
    ButtonPrint = Button(PrSetPanel, QStringLiteral("ButtonPrint"), QStringLiteral("Nastavení"));
    grid->addWidget(Label(PrSetPanel, QString(), QStringLiteral("Tiskárna:")), 0, 0);
    grid->addWidget(ComboPrint, 0, 1);
    grid->addWidget(ButtonPrint, 0, 2);
    const struct {
        const char* caption;
        ui::TRLabel** label;
        const char* name;
    } rows[] = {
        {"Typ:", &LabTyp, "LabTyp"},       {"Stav:", &LabStav, "LabStav"},
        {"Umístění:", &LabTPort, "LabTPort"}, {"Orientace:", &LabTOr, "LabTOr"},
        {"Komentář:", &LabKomentar, "LabKomentar"},
    };
    int row = 1;
    // Row 0 holds the combo, so the descriptions start at row 1. Each value label is stored into
    // its member through the pointer in the table and spans two columns.
    for (const auto& r : rows) {
        grid->addWidget(Label(PrSetPanel, QString(), QString::fromUtf8(r.caption)), row, 0);
        *r.label = Label(PrSetPanel, QString::fromLatin1(r.name));
        grid->addWidget(*r.label, row++, 1, 1, 2);
    }
}

bool TPrinterPanel::DescribePrinter(const QStringList& printers, bool& listShowsPorts, int copies)
{
    // The blocker keeps the refill and the reselection from reaching ComboPrintChange, which would
    // take the choice again and describe it once more.
    const QSignalBlocker block(ComboPrint);
    try {
        // False when the print-mode printer cannot be used or any call throws;
        // ShowPrinterDescription then falls back to the text port.
        if (!PrintModePrinterUsable(copies))
            return false;
        TPrinter& printer = Printer();
        LabTOr->setText(printer.Orientation() == TPrinterOrientation::poLandscape ? QStringLiteral("Na šířku")
                                                                                  : QStringLiteral("Na výšku"));
        TPrinterInfoRec info;
        ReadPrinterInfo(true, info);
        LabTyp->setText(info.DriverName);
        LabTPort->setText(info.PortName);
        LabKomentar->setText(info.Comment);
        LabStav->setText(info.StatusText);
        // The list is rebuilt only when it switches from ports to printers or is empty
        // (FormActivate empties it). Otherwise the combo's current entry is left as it is.
        if (listShowsPorts || ComboPrint->count() == 0) {
            ComboPrint->clear();
            ComboPrint->addItems(printers);
            ComboPrint->setCurrentIndex(printer.PrinterIndex());
            listShowsPorts = false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TPrinterPanel::DescribePort(const QStringList& ports, bool& listShowsPorts)
{
    const QSignalBlocker block(ComboPrint);
    const QString port = base::PrinterPortName;
    LabTPort->setText(port + QLatin1Char(':'));
    LabTOr->setText(QStringLiteral("Na výšku"));
    LabTyp->setText(QStringLiteral("Textová tiskárna"));
    LabKomentar->setText(QStringLiteral("Textová tiskárna na portu ") + port + QLatin1Char(':'));
    LabStav->setText(QStringLiteral("Neurčen"));
    // This mirrors DescribePrinter: the list is rebuilt when it held printers or is empty. The
    // upper-cased port name is looked up, and a port missing from the list gives index -1, which
    // leaves nothing selected.
    if (!listShowsPorts || ComboPrint->count() == 0) {
        ComboPrint->clear();
        ComboPrint->addItems(ports);
        ComboPrint->setCurrentIndex(int(ports.indexOf(port.toUpper())));
        listShowsPorts = true;
    }
}

void TPrinterPanel::TakeComboChoice(bool listShowsPorts)
{
    if (listShowsPorts) {
        // The port name is cut to 80 characters before it is stored, and SetPortIndexFromName
        // derives the port index from it.
        base::PrinterPortName = ComboPrint->currentText().left(80);
        SetPortIndexFromName();
        return;
    }
    try {
        TPrinter& printer = Printer();
        // Matching by name keeps the right printer even when the combo's order differs from the
        // printer list; the combo index is used only when the name is not found.
        const int byName = int(printer.Printers().indexOf(ComboPrint->currentText()));
        printer.SetPrinterIndex(byName >= 0 ? byName : ComboPrint->currentIndex());
    } catch (...) {
        // a printer gone meanwhile: the description shows what is current
    }
}

void TPrinterPanel::RunPrinterSetup(const QAbstractButton* graphicOption, int& copies,
                                    const std::function<void()>& describe)
{
    // The printer setup dialog opens only in graphic mode, and the copies are taken only when it
    // returns true, never below 1.
    if (graphicOption->isChecked()) {
        TPrinter& printer = Printer();
        if (ShowPrinterDialog(printer.PrinterIndex()))
            copies = std::max(1, printer.Copies());
    }
    // The description is refreshed in either mode. In graphic mode the combo is then moved to the
    // printer's index with signals blocked, so TakeComboChoice does not run for it.
    describe();
    if (graphicOption->isChecked()) {
        const QSignalBlocker block(ComboPrint);
        ComboPrint->setCurrentIndex(Printer().PrinterIndex());
    }
}

void FitComboToNames(QComboBox* combo, const QStringList& names)
{
    // The combo only grows, to 25 pixels more than its widest name; it never narrows.
    int width = combo->width();
    for (const QString& name : names)
        width = std::max(width, combo->fontMetrics().horizontalAdvance(name) + 25);
    combo->resize(width, combo->height());
}

bool ConversionTablesPresent()
{
    const qint64 size = platform::FileSize64(QStringLiteral("racnv.fnt"));
    // A file shorter than the records needed disables the conversion group in UpdateControls.
    return size >= qint64(ConversionRecordLength) * ConversionRecordsNeeded;
}

TSetTiskForm::TSetTiskForm(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("SetTiskForm"));
    setWindowTitle(QStringLiteral("Nastavení způsobu tisku"));
    auto* top = new QVBoxLayout(this);
    Panel.Build(this);
    top->addWidget(Panel.PrSetPanel);

    auto* middle = new QHBoxLayout;
    RGroupOutPr = Group(this, QStringLiteral("RGroupOutPr"), QStringLiteral(" Výstup tiskové sestavy "));
    RRadioOutPr = Radio(RGroupOutPr, QStringLiteral("RRadioOutPr"), QStringLiteral("Na tiskárnu"), 10, 20);
    RRadioOutPdf = Radio(RGroupOutPr, QStringLiteral("RRadioOutPdf"), QStringLiteral("Do PDF souboru"), 10, 44);
    RRadioOutView = Radio(RGroupOutPr, QStringLiteral("RRadioOutView"), QStringLiteral("Do prohlížečky"), 10, 68);
    RRadioOutDisk = Radio(RGroupOutPr, QStringLiteral("RRadioOutDisk"), QStringLiteral("Na disk"), 10, 92);
    RGroupOutPr->setMinimumSize(180, 122);
    middle->addWidget(RGroupOutPr);

    RGroupTypPr = Group(this, QStringLiteral("RGroupTypPr"), QStringLiteral(" Typ tisku "));
    RRadioTypGraf = Radio(RGroupTypPr, QStringLiteral("RRadioTypGraf"), QStringLiteral("Grafický režim Windows"), 10, 20);
    RRadioTypGraf->setToolTip(QStringLiteral("Výběr tiskárny nainstalované ve Windows"));
    RRadioTypText = Radio(RGroupTypPr, QStringLiteral("RRadioTypText"), QStringLiteral("Textový režim"), 10, 44);
    RRadioTypText->setToolTip(QStringLiteral("Výběr fyzického nebo logického LPT a COM portu"));
    RGroupTypPr->setMinimumSize(200, 74);
    middle->addWidget(RGroupTypPr);
    top->addLayout(middle);

    auto* lower = new QHBoxLayout;
    RGroupChrSiz = Group(this, QStringLiteral("RGroupChrSiz"), QStringLiteral(" Velikost písma "));
    RRadioCpi10 = Radio(RGroupChrSiz, QStringLiteral("RRadioCpi10"), QStringLiteral("Velké (10 cpi)"), 10, 20);
    RRadioCpi12 = Radio(RGroupChrSiz, QStringLiteral("RRadioCpi12"), QStringLiteral("Střední (12 cpi)"), 10, 44);
    RRadioCpi17 = Radio(RGroupChrSiz, QStringLiteral("RRadioCpi17"), QStringLiteral("Zhuštěné (17 cpi)"), 10, 68);
    RRadioCpi20 = Radio(RGroupChrSiz, QStringLiteral("RRadioCpi20"), QStringLiteral("Extra zhuštěné (20 cpi)"), 10, 92);
    RCheckStVys = new ui::TRCheckBox(RGroupChrSiz);
    RCheckStVys->setObjectName(QStringLiteral("RCheckStVys"));
    RCheckStVys->setText(QStringLiteral("Výška písma podle 10 cpi"));
    RCheckStVys->move(10, 120);
    RCheckStVys->adjustSize();
    RGroupChrSiz->setMinimumSize(220, 150);
    lower->addWidget(RGroupChrSiz);

    RGroupConv = Group(this, QStringLiteral("RGroupConv"), QStringLiteral(" Konverze v textovém režimu "));
    RRadioOdces = Radio(RGroupConv, QStringLiteral("RRadioOdces"), QStringLiteral("Odstranění diakritiky"), 10, 20);
    RRadioKamen = Radio(RGroupConv, QStringLiteral("RRadioKamen"), QStringLiteral("Čeština Kamenických"), 10, 44);
    RRadioLatin2 = Radio(RGroupConv, QStringLiteral("RRadioLatin2"), QStringLiteral("Čeština Latin 2"), 10, 68);
    RGroupConv->setMinimumSize(220, 98);
    lower->addWidget(RGroupConv);
    top->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    ButtonPDF = Button(this, QStringLiteral("ButtonPDF"), QStringLiteral("PDF"));
    ButtonOK = Button(this, QStringLiteral("ButtonOK"), QStringLiteral("OK"));
    ButtonCancel = Button(this, QStringLiteral("ButtonCancel"), QStringLiteral("Storno"));
    buttons->addWidget(ButtonPDF);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    top->addLayout(buttons);

    // A click on any output or type option recomputes the controls and the description.
    for (ui::TRRadioButton* r : {RRadioOutPr, RRadioOutPdf, RRadioOutView, RRadioOutDisk, RRadioTypGraf, RRadioTypText})
        connect(r, &QAbstractButton::clicked, this, [this] { RRadioOutPrEnter(); });
    // Each button closes through the overridden done, so the PDF check and FormClose run on every
    // button close.
    ButtonOK->OnClick = [this](QObject*) { done(QDialog::Accepted); };
    ButtonCancel->OnClick = [this](QObject*) { done(QDialog::Rejected); };
    ButtonPDF->OnClick = [this](QObject*) { ButtonPDFClick(); };
    Panel.ButtonPrint->OnClick = [this](QObject*) { ButtonPrintClick(); };
    connect(ComboPrint, &QComboBox::currentIndexChanged, this, [this] { ComboPrintChange(); });

    // On the buttons and the combo, Return without Ctrl is swallowed so it triggers nothing.
    // Escape cancels, and Ctrl+End accepts.
    const auto buttonKeys = [this](QObject*, ui::TKeyRecord& key, bool&) {
        const bool ctrl = key.Modifiers & Qt::ControlModifier;
        if (key.Key == ui::VK_RETURN && !ctrl) {
            key.Key = 0;
        } else if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
            done(QDialog::Rejected);
        } else if (key.Key == ui::VK_END && ctrl) {
            key.Key = 0;
            done(QDialog::Accepted);
        }
    };
    for (ui::TRButton* b : {ButtonOK, ButtonCancel, ButtonPDF, Panel.ButtonPrint})
        b->OnKeyCatch = buttonKeys;
    ComboPrint->OnKeyCatch = buttonKeys;
    // On the options Escape is only swallowed and does not cancel. Ctrl+End moves the focus to OK
    // first and then accepts.
    const auto radioKeys = [this](QObject*, ui::TKeyRecord& key, bool&) {
        if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
        } else if (key.Key == ui::VK_END && (key.Modifiers & Qt::ControlModifier)) {
            key.Key = 0;
            ButtonOK->setFocus();
            done(QDialog::Accepted);
        }
    };
    // This covers every option created above, in all four groups.
    for (ui::TRRadioButton* r : findChildren<ui::TRRadioButton*>())
        r->OnKeyCatch = radioKeys;
    // Tab entry into a group is not redirected while SettingUp is set.
    FocusCheckedOptionOnEntry(this, [this] { return !SettingUp; });
    OnActivate = [this] { FormActivate(); };

    // FormCreate
    SettingUp = false;
    // A failure here is ignored; FormActivate fills the lists again on each activation.
    try {
        FillLists();
    } catch (...) {
    }
    if (CanPrintTextGraphically())
        PrintDialogCopies = 1;
    DoCreate();
}

TSetTiskForm::~TSetTiskForm() = default;

void TSetTiskForm::FillLists()
{
    FillPrinterPortLists(PrinterNames, PortNames);
    FitComboToNames(ComboPrint, PrinterNames);
}

void TSetTiskForm::FormActivate()
{
    // The combo is emptied with signals blocked, so the next DescribePrinter or DescribePort
    // rebuilds it whatever ListShowsPorts says, before the description, the pitch fit and the
    // controls are updated in that order.
    FillLists();
    // The list mode starts from the mode the caller passed, so the first description matches it.
    ListShowsPorts = TextModeFlag;
    {
        const QSignalBlocker block(ComboPrint);
        ComboPrint->clear();
    }
    ShowPrinterDescription();
    SelectNamedPrinter = false;
    UpdatePitchFit();
    UpdateControls();
    if (isVisible()) {
        // Focus goes to the first visible, enabled output option whose group is enabled, taken in
        // the order viewer, printer, disk, PDF; OK gets it when none qualifies.
        for (QWidget* w : std::initializer_list<QWidget*>{RRadioOutView, RRadioOutPr, RRadioOutDisk, RRadioOutPdf})
            if (w->isVisible() && w->isEnabled() && w->parentWidget()->isEnabled()) {
                w->setFocus();
                return;
            }
        ButtonOK->setFocus();
    }
}

void TSetTiskForm::FormClose()
{
    RememberPrintModePrinter();
}

bool TSetTiskForm::RFormCloseQuery(int result)
{
    // The PDF check runs only on acceptance with the PDF option checked and enabled; a cancel
    // always closes.
    if (result == QDialog::Accepted && RRadioOutPdf->isChecked() && RRadioOutPdf->isEnabled())
        return CheckPdfOutput();
    return true;
}

void TSetTiskForm::done(int result)
{
    // A refused close leaves the dialog open and skips FormClose.
    if (!RFormCloseQuery(result))
        return;
    FormClose();
    ui::TRForm::done(result);
}

void TSetTiskForm::UpdateControls()
{
    const bool pdf = RRadioOutPdf->isChecked();
    // Conversion applies only in text mode to a printer, and only when the conversion tables are
    // on disk.
    RGroupConv->setEnabled(ConversionTablesPresent() && CheckedOrFocused(RRadioTypText)
                           && CheckedOrFocused(RRadioOutPr));
    // PDF output disables the printer panel, its setup button and the print-type group.
    Panel.ButtonPrint->setEnabled(!pdf && CheckedOrFocused(RRadioTypGraf));
    Panel.PrSetPanel->setEnabled(!pdf);
    RGroupTypPr->setEnabled(!pdf);
}

void TSetTiskForm::UpdatePitchFit()
{
    // The checkbox is enabled for PDF output, or for graphic printing to a printer while the pitch
    // group is enabled.
    RCheckStVys->setEnabled(RRadioOutPdf->isChecked()
                            || (RRadioTypGraf->isChecked() && RRadioOutPr->isChecked() && RGroupChrSiz->isEnabled()));
}

void TSetTiskForm::ShowPrinterDescription()
{
    // In graphic mode the print-mode printer is selected and described. ChosenPrinterName changes
    // only when that works, so in text mode it keeps its last value.
    if (RRadioTypGraf->isChecked()) {
        SelectPrintModePrinter(PrinterNames, PrinterToSelect);
        if (Panel.DescribePrinter(PrinterNames, ListShowsPorts, PrintDialogCopies)) {
            ChosenPrinterName = ComboPrint->currentText();
            return;
        }
        // An unusable graphic printer switches the dialog to text mode and disables the graphic
        // option. RunPrintModeForm reads that disabled state back into the choice.
        PrintModeSettings().GraphicPrinterUsable = false;
        RRadioTypText->setChecked(true);
        RRadioTypGraf->setEnabled(false);
    }
    Panel.DescribePort(PortNames, ListShowsPorts);
}

void TSetTiskForm::RRadioOutPrEnter()
{
    // Nothing is recomputed while RunPrintModeForm loads the controls.
    if (SettingUp)
        return;
    UpdateControls();
    ShowPrinterDescription();
    UpdatePitchFit();
}

void TSetTiskForm::ButtonPDFClick()
{
    // The PDF output is checked here, before the option is set. RFormCloseQuery checks it again
    // when the OK click closes the dialog with the PDF option enabled.
    if (!CheckPdfOutput())
        return;
    RRadioOutPdf->setChecked(true);
    // The click runs OK's OnClick, which closes the dialog as accepted through done.
    ButtonOK->click();
}

bool FocusCheckedOption(QWidget* entered)
{
    auto* radio = qobject_cast<QRadioButton*>(entered);
    // False for a widget that is not a radio button, a radio already checked, or one without a
    // parent. Focus moves only to a checked, visible and enabled radio that is a direct child of
    // the same parent.
    if (!radio || radio->isChecked() || !radio->parentWidget())
        return false;
    for (QRadioButton* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->isVisible() && other->isEnabled()) {
            other->setFocus(Qt::OtherFocusReason);
            return true;
        }
    return false;
}

namespace {

class TGroupEntryFilter : public QObject
{
public:
    TGroupEntryFilter(QObject* parent, std::function<bool()> active) : QObject(parent), m_active(std::move(active)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An empty predicate counts as always active.
        if (event->type() == QEvent::FocusIn && (!m_active || m_active())) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // a group is entered from outside by Tab or Shift+Tab; arrows and clicks choose
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                FocusCheckedOption(qobject_cast<QWidget*>(watched));
        }
        // The event is never consumed: the entered radio still gets focus, and the focus is moved
        // on from it.
        return false;
    }

private:
    std::function<bool()> m_active;
};

} // namespace

void FocusCheckedOptionOnEntry(QWidget* form, std::function<bool()> active)
{
    // One filter serves all radios; it is parented to the form and goes with it. Radios created
    // after this call are not watched.
    auto* filter = new TGroupEntryFilter(form, std::move(active));
    for (QRadioButton* r : form->findChildren<QRadioButton*>())
        r->installEventFilter(filter);
}

void TSetTiskForm::showEvent(QShowEvent* event)
{
    ui::TRForm::showEvent(event);
    // The focus given when the form is shown is not a Tab entry, so the filter does not see it; it
    // is redirected here instead.
    FocusCheckedOption(focusWidget());
}

void TSetTiskForm::ButtonPrintClick()
{
    // A confirmed setup dialog stores its copies in PrintDialogCopies, which DescribePrinter then
    // gets.
    Panel.RunPrinterSetup(RRadioTypGraf, PrintDialogCopies, [this] { ShowPrinterDescription(); });
}

void TSetTiskForm::ComboPrintChange()
{
    if (SettingUp)
        return;
    // Combo changes made with signals blocked never arrive here; a user's choice is taken and then
    // described.
    Panel.TakeComboChoice(ListShowsPorts);
    ShowPrinterDescription();
}

TSetTiskForm& SetTiskForm()
{
    TSetTiskForm*& form = KeptForm();
    // The form is created on first use, without a parent, and reused across runs, so its controls
    // keep their state from the last run.
    if (!form)
        form = new TSetTiskForm();
    return *form;
}

void FreeSetTiskForm()
{
    // Clearing the pointer makes the next SetTiskForm build a fresh form.
    delete KeptForm();
    KeptForm() = nullptr;
}

void InstallPrintDialogs()
{
    // The print mode dialog and the paper format editor are registered as callbacks.
    SetPrintModeDialog(RunPrintModeForm);
    SetPaperFormatEditor(EditPaperFormat);
}

bool RunPrintModeForm(TPrintModeChoice& choice)
{
    TSetTiskForm& form = SetTiskForm();
    // SettingUp stays set while the choice is loaded, so handlers triggered by the loading do
    // nothing.
    form.SettingUp = true;
    form.TextModeFlag = choice.TextModeFlag;
    form.PrinterToSelect = choice.PrinterToSelect;
    form.RGroupChrSiz->setEnabled(choice.PitchEnabled);
    form.RGroupOutPr->setEnabled(choice.OutputsEnabled);
    form.ButtonPDF->setVisible(choice.PdfButtonVisible);
    form.setWindowTitle(choice.Title);
    form.RRadioCpi10->setChecked(choice.Pitch == Pitch10);
    form.RRadioCpi12->setChecked(choice.Pitch == Pitch12);
    form.RRadioCpi17->setChecked(choice.Pitch == Pitch17);
    form.RRadioCpi20->setChecked(choice.Pitch == Pitch20);
    form.RCheckStVys->setChecked(choice.FitTo10Cpi);
    form.RRadioTypGraf->setChecked(choice.Graphic);
    form.RRadioTypGraf->setEnabled(choice.GraphicEnabled);
    form.RRadioTypText->setChecked(!choice.Graphic);
    form.RRadioOutView->setVisible(choice.ViewerVisible);
    form.RRadioOutDisk->setVisible(choice.DiskVisible);
    form.RRadioOutView->setEnabled(choice.ViewerEnabled);
    form.RRadioOutDisk->setEnabled(choice.DiskEnabled);
    form.RRadioOutPdf->setEnabled(choice.PdfEnabled);
    // The same table maps the output both into the radios and back out of them.
    const std::pair<TPrintOutput, ui::TRRadioButton*> outputs[] = {{TPrintOutput::Printer, form.RRadioOutPr},
                                                                   {TPrintOutput::Pdf, form.RRadioOutPdf},
                                                                   {TPrintOutput::Viewer, form.RRadioOutView},
                                                                   {TPrintOutput::Disk, form.RRadioOutDisk}};
    // Only the radio that matches the choice's output is checked.
    for (const auto& [output, radio] : outputs)
        if (output == choice.Output)
            radio->setChecked(true);
    // Code page 9 checks RRadioOdces, 7 RRadioKamen and 8 RRadioLatin2.
    form.RRadioOdces->setChecked(choice.CodePage == 9);
    form.RRadioKamen->setChecked(choice.CodePage == 7);
    form.RRadioLatin2->setChecked(choice.CodePage == 8);
    // UpdateControls runs while SettingUp is still set, so the group states are right before the
    // form opens.
    form.UpdateControls();
    form.SettingUp = false;

    // A cancel returns false and leaves the choice untouched.
    if (form.RunModal() != QDialog::Accepted)
        return false;

    for (const auto& [output, radio] : outputs)
        if (radio->isChecked())
            choice.Output = output;
    // The enabled states are returned as well, since the dialog can disable options itself, as
    // ShowPrinterDescription does with the graphic one.
    choice.OutputsEnabled = form.RGroupOutPr->isEnabled();
    choice.ViewerEnabled = form.RRadioOutView->isEnabled();
    choice.DiskEnabled = form.RRadioOutDisk->isEnabled();
    choice.PdfEnabled = form.RRadioOutPdf->isEnabled();
    choice.Graphic = form.RRadioTypGraf->isChecked();
    choice.GraphicEnabled = form.RRadioTypGraf->isEnabled();
    // The code page comes back as 9 or 7 from those two options; any other state gives 8.
    choice.CodePage = form.RRadioOdces->isChecked() ? 9 : form.RRadioKamen->isChecked() ? 7 : 8;
    // A pitch option other than 12, 17 or 20 cpi gives Pitch10.
    choice.Pitch = form.RRadioCpi12->isChecked()   ? Pitch12
                   : form.RRadioCpi17->isChecked() ? Pitch17
                   : form.RRadioCpi20->isChecked() ? Pitch20
                                                   : Pitch10;
    choice.FitTo10Cpi = form.RCheckStVys->isChecked();
    choice.FitEnabled = form.RCheckStVys->isEnabled();
    choice.ChosenPrinterName = form.ChosenPrinterName;
    return true;
}

} // namespace report
