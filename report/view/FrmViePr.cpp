/*
 * The viewer's print dialog builds a printer panel, print type, conversion, pitch and print-range
 * options, then wires clicks and keys to handlers that switch dependent controls on and off.
 * FormActivate runs on each activation. It refills the printer and port lists, rebuilds the
 * printer description and reapplies every enabling rule. PdfMode is shared by these rules: it
 * hides the PDF button and locks the printer choice, and done() asks RFormCloseQuery before any
 * close. One form is made on first use by ViewPrintForm and lives until FreeViewPrintForm deletes
 * it.
 */
#include "report/view/FrmViePr.h"

#include "base/RaSettings.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnMode.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/RaRawPrn.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

namespace {

// Makes a widget of type T under parent, with a Latin-1 object name and the caption as its text; T
// must have setText.
template <class T> T* Named(QWidget* parent, const char* name, const QString& caption)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setText(caption);
    return w;
}

ui::TRGroupBox* Group(QWidget* parent, const char* name, const QString& caption)
{
    auto* g = new ui::TRGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setTitle(caption);
    return g;
}

// Reads the edit's trimmed text as an integer, with 0 for anything unreadable. For example, " 12 "
// gives 12 and "" or "abc" gives 0, so an unreadable page count counts as no page count.
int NumberOf(const ui::TRaEdit* edit)
{
    bool ok = false;
    const int n = edit->Text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Kept for the whole run; never freed by static destruction, which runs after
// the application object is gone.
TViewPrForm*& KeptForm()
{
    // The function-local pointer starts null; only FreeViewPrintForm deletes what it points to.
    static TViewPrForm* form = nullptr;
    return form;
}

} // namespace

// Builds the widgets top-down and then connects handlers. Only after that does it fill the lists
// and call DoCreate, so DoCreate sees the complete form.
TViewPrForm::TViewPrForm(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("ViewPrForm"));
    setWindowTitle(QStringLiteral("Tisk z prohlížečky na tiskárnu"));
    auto* top = new QVBoxLayout(this);
    Panel.Build(this);
    top->addWidget(Panel.PrSetPanel);

    auto* row1 = new QHBoxLayout;
    RGroupTypPr = Group(this, "RGroupTypPr", QStringLiteral(" Typ tisku "));
    auto* typ = new QVBoxLayout(RGroupTypPr);
    RRadioTypGraf = Named<ui::TRRadioButton>(RGroupTypPr, "RRadioTypGraf", QStringLiteral("Grafický režim Windows"));
    RRadioTypText = Named<ui::TRRadioButton>(RGroupTypPr, "RRadioTypText", QStringLiteral("Textový režim"));
    typ->addWidget(RRadioTypGraf);
    typ->addWidget(RRadioTypText);
    row1->addWidget(RGroupTypPr);
    RGroupConv = Group(this, "RGroupConv", QStringLiteral(" Konverze na tiskárnu "));
    auto* conv = new QVBoxLayout(RGroupConv);
    RRadioOdces = Named<ui::TRRadioButton>(RGroupConv, "RRadioOdces", QStringLiteral("Odstranění diakritiky"));
    RRadioKamen = Named<ui::TRRadioButton>(RGroupConv, "RRadioKamen", QStringLiteral("Čeština Kamenických"));
    RRadioLatin2 = Named<ui::TRRadioButton>(RGroupConv, "RRadioLatin2", QStringLiteral("Čeština Latin 2"));
    // Kamenických is the conversion checked at start.
    RRadioKamen->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(RRadioOdces), static_cast<QWidget*>(RRadioKamen),
                       static_cast<QWidget*>(RRadioLatin2)})
        conv->addWidget(w);
    row1->addWidget(RGroupConv);
    top->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    RGroupChrSiz = Group(this, "RGroupChrSiz", QStringLiteral(" Velikost písma "));
    auto* sizes = new QVBoxLayout(RGroupChrSiz);
    RRadioCpi0 = Named<ui::TRRadioButton>(RGroupChrSiz, "RRadioCpi0", QStringLiteral("Výchozí"));
    RRadioCpi10 = Named<ui::TRRadioButton>(RGroupChrSiz, "RRadioCpi10", QStringLiteral("Velké (10 cpi)"));
    RRadioCpi12 = Named<ui::TRRadioButton>(RGroupChrSiz, "RRadioCpi12", QStringLiteral("Střední (12 cpi)"));
    RRadioCpi17 = Named<ui::TRRadioButton>(RGroupChrSiz, "RRadioCpi17", QStringLiteral("Zhuštěné (17 cpi)"));
    RRadioCpi20 = Named<ui::TRRadioButton>(RGroupChrSiz, "RRadioCpi20", QStringLiteral("Extra zhuštěné (20 cpi)"));
    RCheck10 = Named<ui::TRCheckBox>(RGroupChrSiz, "RCheck10", QStringLiteral("Výška písma podle 10 cpi"));
    for (QWidget* w : std::initializer_list<QWidget*>{RRadioCpi0, RRadioCpi10, RRadioCpi12, RRadioCpi17, RRadioCpi20,
                                                      RCheck10})
        sizes->addWidget(w);
    row2->addWidget(RGroupChrSiz);

    RGroupRange = Group(this, "RGroupRange", QStringLiteral(" Rozsah tisku "));
    auto* range = new QGridLayout(RGroupRange);
    RCheckTSqeez = Named<ui::TRCheckBox>(RGroupRange, "RCheckTSqeez", QStringLiteral("Tisk horního zmražení"));
    RCheckEndFil = Named<ui::TRCheckBox>(RGroupRange, "RCheckEndFil", QStringLiteral("Tisk do konce souboru"));
    RCheckPrPag = Named<ui::TRCheckBox>(RGroupRange, "RCheckPrPag", QStringLiteral("Odstránkovat po tisku"));
    range->addWidget(RCheckTSqeez, 0, 0, 1, 3);
    range->addWidget(RCheckEndFil, 1, 0, 1, 3);
    range->addWidget(RCheckPrPag, 2, 0, 1, 3);
    // Puts a label, a four-character edit and an up-down in one grid row. The link is one way: the
    // up-down writes its value into the edit, but typing into the edit does not move the up-down.
    const auto numberRow = [&](int row, const char* editName, const char* spinName, const QString& caption,
                               int value, int minimum, ui::TRLabel*& label, ui::TRaEdit*& edit, QSpinBox*& upDown) {
        label = new ui::TRLabel(RGroupRange);
        label->setText(caption);
        edit = new ui::TRaEdit(RGroupRange, QString::fromLatin1(editName));
        edit->SetMaxLength(4); // up to the up-down's 9999
        edit->SetText(QString::number(value));
        upDown = new QSpinBox(RGroupRange);
        upDown->setObjectName(QString::fromLatin1(spinName));
        upDown->setRange(minimum, 9999);
        upDown->setValue(value);
        upDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        upDown->setFixedWidth(20);
        ui::TRaEdit* target = edit;
        connect(upDown, &QSpinBox::valueChanged, this, [target](int v) { target->SetText(QString::number(v)); });
        range->addWidget(label, row, 0);
        range->addWidget(edit, row, 1);
        range->addWidget(upDown, row, 2);
    };
    // Pages may go down to 0, which RaEditPagesChange treats as "count by lines". Lines and lines
    // per page cannot go below 1.
    numberRow(3, "RaEditPages", "UpDownPages", QStringLiteral("Počet stránek:"), 1, 0, RLabelPages, RaEditPages,
              UpDownPages);
    numberRow(4, "RaEditLines", "UpDownLines", QStringLiteral("Počet řádek:"), 1, 1, RLabelLines, RaEditLines,
              UpDownLines);
    numberRow(5, "RaEditPagLin", "UpDownPagLin", QStringLiteral("Řádek na stránku:"), 60, 1, RLabelPagLin,
              RaEditPagLin, UpDownPagLin);
    RPanZacPr = new ui::TRPanel(RGroupRange);
    RPanZacPr->setObjectName(QStringLiteral("RPanZacPr"));
    auto* begin = new QVBoxLayout(RPanZacPr);
    RRadioBegFil = Named<ui::TRRadioButton>(RPanZacPr, "RRadioBegFil", QStringLiteral("Od začátku souboru"));
    RRadioBegScreen = Named<ui::TRRadioButton>(RPanZacPr, "RRadioBegScreen", QStringLiteral("Od začátku obrazovky"));
    RRadioBegFescue = Named<ui::TRRadioButton>(RPanZacPr, "RRadioBegFescue", QStringLiteral("Od ukazovátka"));
    RRadioBegScreen->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{RRadioBegFil, RRadioBegScreen, RRadioBegFescue})
        begin->addWidget(w);
    range->addWidget(RPanZacPr, 6, 0, 1, 3);
    row2->addWidget(RGroupRange);
    top->addLayout(row2);

    auto* buttons = new QHBoxLayout;
    ButtonPDF = Named<ui::TRButton>(this, "ButtonPDF", QStringLiteral("PDF"));
    ButtonOK = Named<ui::TRButton>(this, "ButtonOK", QStringLiteral("OK"));
    ButtonCancel = Named<ui::TRButton>(this, "ButtonCancel", QStringLiteral("Storno"));
    buttons->addWidget(ButtonPDF);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    top->addLayout(buttons);

    // OK and Storno both go through done(), so RFormCloseQuery can keep the form open.
    ButtonOK->OnClick = [this](QObject*) { done(QDialog::Accepted); };
    ButtonCancel->OnClick = [this](QObject*) { done(QDialog::Rejected); };
    ButtonPDF->OnClick = [this](QObject*) { ButtonPDFClick(); };
    Panel.ButtonPrint->OnClick = [this](QObject*) { ButtonPrintClick(); };
    connect(ComboPrint, &QComboBox::currentIndexChanged, this, [this] { ComboPrintChange(); });
    // A change of print type changes what conversion, the printer panel (printers or ports), the
    // 10 cpi height option and page breaking allow, so all four are refreshed.
    for (ui::TRRadioButton* r : {RRadioTypGraf, RRadioTypText})
        connect(r, &QAbstractButton::clicked, this, [this] {
            UpdateControls();
            ShowPrinterDescription();
            UpdatePitchControls();
            UpdatePageBreakOption();
        });
    for (ui::TRRadioButton* r : {RRadioCpi0, RRadioCpi10, RRadioCpi12, RRadioCpi17, RRadioCpi20})
        connect(r, &QAbstractButton::clicked, this, [this] { UpdatePitchControls(); });
    connect(RCheckEndFil, &QAbstractButton::clicked, this, [this] { RCheckEndFilClick(); });
    connect(RaEditPages, &QLineEdit::textChanged, this, [this] { RaEditPagesChange(); });

    // On the buttons, Enter is swallowed by zeroing the key, and Escape is swallowed and rejects
    // the dialog.
    const auto buttonKeys = [this](QObject*, ui::TKeyRecord& key, bool&) {
        if (key.Key == ui::VK_RETURN) {
            key.Key = 0;
        } else if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
            done(QDialog::Rejected);
        }
    };
    for (ui::TRButton* b : {ButtonOK, ButtonCancel, ButtonPDF, Panel.ButtonPrint})
        b->OnKeyCatch = buttonKeys;
    for (ui::TRRadioButton* r : {RRadioBegFil, RRadioBegScreen, RRadioBegFescue, RRadioTypGraf, RRadioTypText})
        r->OnKeyCatch = [](QObject*, ui::TKeyRecord& key, bool&) {
            if (key.Key == ui::VK_ESCAPE)
                key.Key = 0;
        };
    // F5 and F6 propose the lines of a page at the chosen pitch
    const auto fillKeys = [this](ui::TKeyRecord& key) {
        // F6 fills lines per page and F5 fills the line count, but only while that edit is visible
        // and enabled. The key is consumed either way, and true tells the caller to stop.
        if (key.Key == ui::VK_F6 || key.Key == ui::VK_F5) {
            ui::TRaEdit* edit = key.Key == ui::VK_F6 ? RaEditPagLin : RaEditLines;
            QSpinBox* upDown = key.Key == ui::VK_F6 ? UpDownPagLin : UpDownLines;
            if (edit->isVisible() && edit->isEnabled())
                FillLinesPerPage(edit, upDown);
            key.Key = 0;
            return true;
        }
        return false;
    };
    // Of the three edits only the lines-per-page edit takes F5 and F6. On that edit, F5 still
    // fills the line count.
    for (ui::TRaEdit* e : {RaEditPages, RaEditLines, RaEditPagLin})
        e->OnKeyCatch = [this, e, fillKeys](QObject*, ui::TKeyRecord& key, bool&) {
            if (e == RaEditPagLin && fillKeys(key))
                return;
            if (key.Key == ui::VK_ESCAPE) {
                key.Key = 0;
                done(QDialog::Rejected);
            } else if (key.Key == ui::VK_RETURN) {
                key.Key = 0;
            }
        };
    // The pitch options and the 10 cpi check forward F5 and F6, so a proposal can follow a pitch
    // choice without moving the focus.
    for (ui::TRRadioButton* r : {RRadioCpi0, RRadioCpi10, RRadioCpi12, RRadioCpi17, RRadioCpi20})
        r->OnKeyCatch = [fillKeys](QObject*, ui::TKeyRecord& key, bool&) {
            if (key.Key == ui::VK_ESCAPE)
                key.Key = 0;
            else
                fillKeys(key);
        };
    RCheck10->OnKeyCatch = [fillKeys](QObject*, ui::TKeyRecord& key, bool&) {
        if (key.Key == ui::VK_ESCAPE)
            key.Key = 0;
        else
            fillKeys(key);
    };
    FocusCheckedOptionOnEntry(this, {});
    OnActivate = [this] { FormActivate(); };

    // A failure to list printers while building is ignored; FormActivate lists them again anyway.
    try {
        FillLists();
    } catch (...) {
    }
    // When text can be printed graphically, the copy count starts at 1.
    if (CanPrintTextGraphically())
        PrintDialogCopies = 1;
    DoCreate();
}

TViewPrForm::~TViewPrForm() = default;

void TViewPrForm::FillLists()
{
    // Only printer names widen the combo; port names do not.
    FillPrinterPortLists(PrinterNames, PortNames);
    FitComboToNames(ComboPrint, PrinterNames);
}

void TViewPrForm::FormActivate()
{
    // The lists are refilled on each activation so printer changes show up. The combo is cleared
    // with its signals blocked so ComboPrintChange does not run on an empty list, and
    // ShowPrinterDescription then fills it again as printers or ports.
    FillLists();
    ListShowsPorts = RRadioTypText->isChecked();
    {
        const QSignalBlocker block(ComboPrint);
        ComboPrint->clear();
    }
    ShowPrinterDescription();
    UpdatePitchControls();
    UpdatePageBreakOption();
    UpdateControls();
    // Reapplies the enabling of the page and line counts for the current "to end of file" state.
    RCheckEndFilClick();
    // A callback that is not set counts as no pointer. The "from the pointer" start is then
    // disabled, and if it was checked the start falls back to the screen.
    const bool pointer = ViewerPointerShown && ViewerPointerShown();
    RRadioBegFescue->setEnabled(pointer);
    if (!pointer && RRadioBegFescue->isChecked())
        RRadioBegScreen->setChecked(true);
    if (isVisible())
        ButtonOK->setFocus();
}

bool TViewPrForm::RFormCloseQuery(int result)
{
    // Only OK in PDF mode depends on CheckPdfOutput; every other close is allowed.
    return !(result == QDialog::Accepted && PdfMode) || CheckPdfOutput();
}

void TViewPrForm::done(int result)
{
    if (!RFormCloseQuery(result))
        return;
    ui::TRForm::done(result);
}

void TViewPrForm::UpdateControls()
{
    // Conversion needs the tables on disk, no PDF, and text mode checked or focused.
    RGroupConv->setEnabled(ConversionTablesPresent() && !PdfMode
                           && (RRadioTypText->isChecked() || RRadioTypText->hasFocus()));
    Panel.PrSetPanel->setEnabled(!PdfMode);
    RGroupTypPr->setEnabled(!PdfMode);
    ButtonPDF->setVisible(!PdfMode);
}

void TViewPrForm::UpdatePitchControls()
{
    // The 10 cpi height option applies only to graphic or PDF output with a pitch other than the
    // default.
    RCheck10->setEnabled((RRadioTypGraf->isChecked() || PdfMode) && !RRadioCpi0->isChecked());
}

void TViewPrForm::UpdatePageBreakOption()
{
    RCheckPrPag->setEnabled(RRadioTypText->isChecked());
}

void TViewPrForm::RCheckEndFilClick()
{
    // Printing to the end of file disables both counts. Otherwise RaEditPagesChange decides
    // whether the line count is enabled.
    const bool toEnd = RCheckEndFil->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{RaEditPages, UpDownPages, RLabelPages, RaEditLines, UpDownLines,
                                                      RLabelLines})
        w->setEnabled(!toEnd);
    if (!toEnd)
        RaEditPagesChange();
}

void TViewPrForm::RaEditPagesChange()
{
    // The line count is enabled only when no page count is given and "to end of file" is off. For
    // example, pages "0" enables lines, while pages "3" disables them.
    const bool lines = NumberOf(RaEditPages) <= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{RaEditLines, UpDownLines, RLabelLines})
        w->setEnabled(lines && !RCheckEndFil->isChecked());
}

void TViewPrForm::ButtonPDFClick()
{
    // Does nothing while the button is hidden, in PDF mode or when PDF output is unavailable.
    // Because PdfMode is set before done(), the close query runs CheckPdfOutput again.
    if (!ButtonPDF->isVisibleTo(this) || PdfMode || !CheckPdfOutput())
        return;
    PdfMode = true;
    PrintModeSettings().PdfOutput = true;
    done(QDialog::Accepted);
}

void TViewPrForm::ButtonPrintClick()
{
    // The copy count is passed by reference, so a change made in the printer's own dialog is kept.
    Panel.RunPrinterSetup(RRadioTypGraf, PrintDialogCopies, [this] { ShowPrinterDescription(); });
}

void TViewPrForm::ComboPrintChange()
{
    Panel.TakeComboChoice(ListShowsPorts);
    ShowPrinterDescription();
}

void TViewPrForm::ShowPrinterDescription()
{
    // If no device can be made for the graphic printer, graphic printing is marked unusable and
    // the form switches to text mode. Nothing in this file enables the graphic option again, and
    // the ports are then described.
    if (RRadioTypGraf->isChecked()) {
        if (Panel.DescribePrinter(PrinterNames, ListShowsPorts, PrintDialogCopies))
            return;
        PrintModeSettings().GraphicPrinterUsable = false;
        RRadioTypText->setChecked(true);
        RRadioTypGraf->setEnabled(false);
    }
    Panel.DescribePort(PortNames, ListShowsPorts);
}

void TViewPrForm::FillLinesPerPage(ui::TRaEdit* edit, QSpinBox* upDown)
{
    TPrintModeSettings& s = PrintModeSettings();
    // FitTo10Cpi is set to the check's effective state only for this computation and then
    // restored, so a proposal leaves the settings unchanged.
    const bool savedFit = s.FitTo10Cpi;
    const bool by10 = RCheck10->isEnabled() && RCheck10->isChecked();
    s.FitTo10Cpi = by10;
    int lines = 0;
    // Text mode takes the fixed page length. Otherwise the chosen pitch is used, 10 cpi if the
    // height check applies, and the default option uses the settings' pitch.
    if (RRadioTypText->isChecked()) {
        lines = base::PrinterPageLines;
    } else if (RRadioCpi10->isChecked() || by10) {
        lines = PrinterLinesPerPageAt(Pitch10);
    } else if (RRadioCpi12->isChecked()) {
        lines = PrinterLinesPerPageAt(Pitch12);
    } else if (RRadioCpi17->isChecked()) {
        lines = PrinterLinesPerPageAt(Pitch17);
    } else if (RRadioCpi20->isChecked()) {
        lines = PrinterLinesPerPageAt(Pitch20);
    } else {
        lines = PrinterLinesPerPageAt(s.Pitch);
    }
    s.FitTo10Cpi = savedFit;
    // Keeps the proposal inside the up-down's range. For example, 12000 becomes 9999, and 0 for
    // lines per page becomes 1.
    lines = std::clamp(lines, upDown->minimum(), upDown->maximum());
    {
        // Blocking signals stops the up-down from writing the edit a second time. The text is then
        // selected so typing replaces it.
        const QSignalBlocker block(upDown);
        upDown->setValue(lines);
    }
    edit->SetText(QString::number(lines));
    edit->selectAll();
}

TViewPrForm& ViewPrintForm()
{
    TViewPrForm*& form = KeptForm();
    // The first call creates the form without a parent, and later calls return the same form.
    if (!form)
        form = new TViewPrForm();
    return *form;
}

void FreeViewPrintForm()
{
    delete KeptForm();
    // Resetting the pointer lets a later ViewPrintForm create a new form.
    KeptForm() = nullptr;
}

} // namespace report
