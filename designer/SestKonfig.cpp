/*
 * Builds and runs the editor environment dialog, a three-page tab widget whose controls mirror the
 * shared TEditorEnvironment record returned by EditorEnvironment(). LoadSettings reads the
 * settings file into that record, and ShowEnvironment copies the record into the controls. When
 * the dialog is accepted, done copies the controls back through ReadEnvironment, stores the result
 * in the shared record and writes it to the same file. The width and height edits hold text in the
 * unit kept in m_unit, so changing the unit combo rewrites both texts. The default font is held in
 * the Font* fields rather than in a control, and RefreshSample redraws the sample label from those
 * fields and from the size and alignment entries.
 */
#include "designer/DesignerBox.h"
#include "designer/SestKonfig.h"

#include "designer/DlgKonfPrvku.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/view/PrinterDialog.h"
#include "ui/RaTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace designer {

namespace {

// Applied both when a font is picked and when the font name is read back into the record, so a
// stored family name never exceeds this length.
constexpr int MaxFontNameLength = 64;

// A whole number, or none.
bool WholeNumber(const QString& text, int& value)
{
    bool ok = false;
    // value is assigned even when parsing fails, so callers must check the returned flag.
    // Surrounding spaces are accepted: " 12 " gives 12.
    value = text.trimmed().toInt(&ok);
    return ok;
}

QStringList UnitNames()
{
    // The list index is the unit number passed to UnitTextToInch and InchToUnitText and stored as
    // UseUnits. ShowEnvironment clamps to 0..4, which matches these five entries.
    return {QStringLiteral("0,01 inch"), QStringLiteral("0,1 mm"), QStringLiteral("0,1 pica"),
            QStringLiteral("1 point"), QStringLiteral("10 twips")};
}

QStringList AlignmentNames()
{
    // RefreshSample maps index 1 to right, 2 to centred and anything else to left. ShowEnvironment
    // clamps stored values to 0..2.
    return {QStringLiteral("Vlevo"), QStringLiteral("Vpravo"), QStringLiteral("Uprostřed")};
}

} // namespace

QString ConvertLengthText(const QString& text, int fromUnit, int toUnit)
{
    // Converts through the internal length returned by UnitTextToInch, using 0 as the fallback,
    // and formats that length back in the target unit.
    return report::InchToUnitText(report::UnitTextToInch(text, 0, fromUnit), toUnit);
}

void ApplyEnvironmentEntries(TEditorEnvironment& env, const TEnvironmentEntries& e)
{
    int value = 0;
    // A value above MaxLength also falls back to 8 instead of being clamped. For example, "0",
    // "-3" and "abc" all give 8.
    env.RastrX = WholeNumber(e.RastrX, value) && value > 0 && value <= MaxLength ? value : 8;
    env.RastrY = WholeNumber(e.RastrY, value) && value > 0 && value <= MaxLength ? value : 8;
    // A parsed depth is clamped to 1..MaxUndoDepth, so "0" gives 1. Text that does not parse
    // leaves env.PocetUndo as it was, which in done is the value copied from the shared record.
    if (WholeNumber(e.PocetUndo, value))
        env.PocetUndo = std::clamp(value, 1, MaxUndoDepth);
    // WholeNumber only gates the text. The conversion reparses it in unit e.Unit with the same
    // fallbacks of 200 and 16.
    const int width = WholeNumber(e.Sirka, value) ? report::UnitTextToInch(e.Sirka, 200, e.Unit) : 200;
    const int height = WholeNumber(e.Vyska, value) ? report::UnitTextToInch(e.Vyska, 16, e.Unit) : 16;
    // A zero or negative converted size becomes 1.
    env.ImplSirka = std::clamp(width, 1, MaxLength);
    env.ImplVyska = std::clamp(height, 1, MaxLength);
}

TSestKonfigDlg::TSestKonfigDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SestKonfigDlg"));
    setWindowTitle(QStringLiteral("Prostředí editoru sestav"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    // Adds the box to parent->layout(), so every parent passed in must already have a layout. That
    // is why rulers gets a layout before any boxes are added to it.
    const auto check = [](QWidget* parent, QCheckBox*& box, const char* name, const char* text) {
        box = new QCheckBox(QString::fromUtf8(text), parent);
        box->setObjectName(QString::fromLatin1(name));
        parent->layout()->addWidget(box);
    };
    const auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        ui::RefuseUnencodableInput(e, 8);
        return e;
    };

    // Created without a parent; addTab reparents the page into Pages.
    auto* page1 = new QGroupBox(QStringLiteral("Prostředí editoru:"));
    auto* page1Layout = new QVBoxLayout(page1);
    auto* undoRow = new QHBoxLayout;
    undoRow->addWidget(new QLabel(QStringLiteral("Maximální počet kroků sledování změn:"), page1));
    EditUndo = edit(page1, "EditUndo");
    undoRow->addWidget(EditUndo);
    page1Layout->addLayout(undoRow);
    check(page1, CBMazaniJedne, "CBMazaniJedne", "Potvrdit mazání jednoho prvku");
    check(page1, CBMazaniVice, "CBMazaniVice", "Potvrdit mazání více prvků");
    check(page1, CBPosunMimo, "CBPosunMimo", "Povolit přesun prvku mimo oddíl");
    check(page1, CBUndoSave, "CBUndoSave", "Sledovat změny i po uložení na disk");
    check(page1, CBShowTree, "CBShowTree", "Zobrazit strom prvků předlohy");
    check(page1, CBPopisyPol, "CBPopisyPol", "Místo názvů položek používat popisy");
    check(page1, CBPismaAbec, "CBPismaAbec", "Nabídku písem řadit podle abecedy");
    Pages->addTab(page1, QStringLiteral("Prostředí"));

    auto* page2 = new QWidget;
    auto* page2Layout = new QVBoxLayout(page2);
    auto* raster = new QGroupBox(QStringLiteral("Rastr editoru předloh:"), page2);
    auto* rasterLayout = new QVBoxLayout(raster);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("Výchozí měrné jednotky:"), raster));
    CBUnits = new QComboBox(raster);
    CBUnits->setObjectName(QStringLiteral("CBUnits"));
    CBUnits->addItems(UnitNames());
    unitRow->addWidget(CBUnits);
    rasterLayout->addLayout(unitRow);
    check(raster, CBRastrZobrazovat, "CBRastrZobrazovat", "Zobrazovat rastr");
    check(raster, CBRastrZarovnavat, "CBRastrZarovnavat", "Zarovnávat do rastru");
    auto* stepRow = new QHBoxLayout;
    EditRastrX = edit(raster, "EditRastrX");
    EditRastrY = edit(raster, "EditRastrY");
    stepRow->addWidget(new QLabel(QStringLiteral("Rastr X:"), raster));
    stepRow->addWidget(EditRastrX);
    stepRow->addWidget(new QLabel(QStringLiteral("Rastr Y:"), raster));
    stepRow->addWidget(EditRastrY);
    rasterLayout->addLayout(stepRow);
    page2Layout->addWidget(raster);
    auto* rulers = new QGroupBox(QStringLiteral("Pravítka:"), page2);
    // The layout is not kept in a variable because check() reaches it through rulers->layout().
    new QVBoxLayout(rulers);
    check(rulers, CBShowRulesTB, "CBShowRulesTB", "Zobrazit vodorovná pravítka vzdáleností");
    check(rulers, CBTrackingH, "CBTrackingH", "Překreslovat během vodorovného posuvu");
    check(rulers, CBShowRulesLR, "CBShowRulesLR", "Zobrazit svislá pravítka vzdáleností");
    check(rulers, CBTrackingV, "CBTrackingV", "Překreslovat během svislého posuvu");
    page2Layout->addWidget(rulers);
    Pages->addTab(page2, QStringLiteral("Rastr"));

    auto* page3 = new QGroupBox(QStringLiteral("Počáteční vlastnosti vkládaných položek:"));
    auto* page3Layout = new QGridLayout(page3);
    EditSirka = edit(page3, "EditSirka");
    EditVyska = edit(page3, "EditVyska");
    CBZarovnani = new QComboBox(page3);
    CBZarovnani->setObjectName(QStringLiteral("CBZarovnani"));
    CBZarovnani->addItems(AlignmentNames());
    CBZarovnaniCi = new QComboBox(page3);
    CBZarovnaniCi->setObjectName(QStringLiteral("CBZarovnaniCi"));
    CBZarovnaniCi->addItems(AlignmentNames());
    page3Layout->addWidget(new QLabel(QStringLiteral("Šířka položky:"), page3), 0, 0);
    page3Layout->addWidget(EditSirka, 0, 1);
    page3Layout->addWidget(new QLabel(QStringLiteral("Výška položky:"), page3), 1, 0);
    page3Layout->addWidget(EditVyska, 1, 1);
    page3Layout->addWidget(new QLabel(QStringLiteral("Zarovnání textu:"), page3), 2, 0);
    page3Layout->addWidget(CBZarovnani, 2, 1);
    page3Layout->addWidget(new QLabel(QStringLiteral("Zarovnání čísel:"), page3), 3, 0);
    page3Layout->addWidget(CBZarovnaniCi, 3, 1);
    CBSledPodle = new QCheckBox(QStringLiteral("Sledovat podle názvu"), page3);
    CBSledPodle->setObjectName(QStringLiteral("CBSledPodle"));
    page3Layout->addWidget(CBSledPodle, 4, 0, 1, 2);
    BtnPismo = new QPushButton(QStringLiteral("Předvolené písmo ..."), page3);
    BtnPismo->setObjectName(QStringLiteral("BtnPismo"));
    page3Layout->addWidget(BtnPismo, 5, 0);
    auto* samplePanel = new QFrame(page3);
    samplePanel->setObjectName(QStringLiteral("PanelSample"));
    samplePanel->setAutoFillBackground(true);
    QPalette white = samplePanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    samplePanel->setPalette(white);
    samplePanel->setMinimumSize(260, 80);
    // LabelSample is not in a layout. RefreshSample sizes it and centres it by hand inside
    // samplePanel.
    LabelSample = new QLabel(QStringLiteral("ÁBČDábčd"), samplePanel);
    LabelSample->setObjectName(QStringLiteral("LabelSample"));
    page3Layout->addWidget(samplePanel, 6, 0, 1, 2);
    Pages->addTab(page3, QStringLiteral("Předvolby"));

    auto* bottom = new QHBoxLayout;
    BtnTiskarna = new QPushButton(QStringLiteral("Tiskárna.."), this);
    BtnTiskarna->setObjectName(QStringLiteral("BtnTiskarna"));
    bottom->addWidget(BtnTiskarna);
    AddOkCancel(this, bottom, QStringLiteral("Konec"), OKBtn, CancelBtn);
    layout->addLayout(bottom);

    connect(BtnTiskarna, &QPushButton::clicked, this, [] { report::ShowPrinterDialog(-1); });
    // Both texts are converted from the old unit before m_unit is updated. If m_unit were assigned
    // first, each conversion would go from the new unit to itself and the numbers would stay
    // unchanged while their meaning changed.
    connect(CBUnits, &QComboBox::activated, this, [this](int unit) {
        EditSirka->setText(ConvertLengthText(EditSirka->text(), m_unit, unit));
        EditVyska->setText(ConvertLengthText(EditVyska->text(), m_unit, unit));
        m_unit = unit;
        RefreshSample();
    });
    for (QComboBox* combo : {CBZarovnani, CBZarovnaniCi})
        connect(combo, &QComboBox::activated, this, [this] { RefreshSample(); });
    connect(BtnPismo, &QPushButton::clicked, this, [this] {
        TDlgKonfPrvku dialog(this);
        dialog.SetFontOnlyMode();
        report::TTemplateFont font;
        // The colour is clamped to 0..16 for the first attempt. If SetTemplateFont throws, the
        // font is rebuilt with colour 0 so the font dialog can still open.
        try {
            report::SetTemplateFont(font, FontName, FontSize, std::clamp(FontColor, 0, 16), FontStyle, FontScript);
        } catch (...) {
            report::SetTemplateFont(font, FontName, FontSize, 0, FontStyle, FontScript);
        }
        dialog.ShowFont(font);
        // On cancel the Font* fields and the sample stay as they were.
        if (dialog.exec() != QDialog::Accepted)
            return;
        const report::TTemplateFont& chosen = dialog.WorkingFont();
        FontName = chosen.Font.family().left(MaxFontNameLength);
        FontSize = chosen.Font.pointSize();
        // The colour is stored as a palette index through ColorToPaletteIndex, and the style as
        // bits through FontStyleToBits, which is the form ReadEnvironment stores.
        FontColor = report::ColorToPaletteIndex(chosen.Color);
        FontStyle = report::FontStyleToBits(chosen.Font);
        FontScript = chosen.CharSet;
        RefreshSample();
    });
    // The dialog always opens on the first page.
    Pages->setCurrentIndex(0);
}

void TSestKonfigDlg::LoadSettings(const QString& iniFileName)
{
    // Remembered so that done writes the record back to the same file.
    m_iniFileName = iniFileName;
    TEditorEnvironment& env = EditorEnvironment();
    // Fills the shared record itself, so the record reflects the file even if the dialog is later
    // cancelled.
    ReadEditorEnvironment(env, iniFileName);
    ShowEnvironment(env);
}

void TSestKonfigDlg::ShowEnvironment(const TEditorEnvironment& env)
{
    // Clamping keeps a bad stored unit usable as a CBUnits index. m_unit must be set before the
    // size texts below are formatted in it.
    m_unit = std::clamp(env.UseUnits, 0, 4);
    EditRastrX->setText(QString::number(env.RastrX));
    EditRastrY->setText(QString::number(env.RastrY));
    EditUndo->setText(QString::number(env.PocetUndo));
    CBRastrZobrazovat->setChecked(env.RastrZobrazovat);
    CBRastrZarovnavat->setChecked(env.RastrZarovnavat);
    CBMazaniJedne->setChecked(env.MazaniJedne);
    CBMazaniVice->setChecked(env.MazaniVice);
    CBPosunMimo->setChecked(env.PosunMimo);
    CBUndoSave->setChecked(env.UndoSave);
    CBShowTree->setChecked(env.ShowTree);
    CBShowRulesLR->setChecked(env.ShowRulesLR);
    CBShowRulesTB->setChecked(env.ShowRulesTB);
    CBTrackingH->setChecked(env.TrackingH);
    CBTrackingV->setChecked(env.TrackingV);
    CBSledPodle->setChecked(env.SledPodle);
    CBPopisyPol->setChecked(env.PopisyPol);
    CBPismaAbec->setChecked(env.PismaAbec);
    CBUnits->setCurrentIndex(m_unit);
    EditSirka->setText(report::InchToUnitText(env.ImplSirka, m_unit));
    EditVyska->setText(report::InchToUnitText(env.ImplVyska, m_unit));
    CBZarovnani->setCurrentIndex(std::clamp(env.ImplZarovnani, 0, 2));
    CBZarovnaniCi->setCurrentIndex(std::clamp(env.ImplZarovnaniCi, 0, 2));
    FontName = env.ImplNazevFontu;
    FontSize = env.ImplVyskaFontu;
    // Kept unclamped. RefreshSample treats values below report::PaletteSize as palette indices and
    // any other value as a colour.
    FontColor = env.ImplBarvaFontu;
    FontStyle = env.ImplStylFontu;
    FontScript = env.ImplSkriptFontu;
    // Runs last, after the sizes, alignment and font fields it reads have all been set.
    RefreshSample();
}

void TSestKonfigDlg::ReadEnvironment(TEditorEnvironment& env) const
{
    // The edit texts are gathered into a plain struct, so ApplyEnvironmentEntries validates them
    // without touching widgets.
    TEnvironmentEntries entries;
    entries.RastrX = EditRastrX->text();
    entries.RastrY = EditRastrY->text();
    entries.PocetUndo = EditUndo->text();
    entries.Sirka = EditSirka->text();
    entries.Vyska = EditVyska->text();
    // The size texts are currently written in this unit, which may differ from the unit stored in
    // the record.
    entries.Unit = m_unit;
    ApplyEnvironmentEntries(env, entries);
    env.RastrZobrazovat = CBRastrZobrazovat->isChecked();
    env.RastrZarovnavat = CBRastrZarovnavat->isChecked();
    env.MazaniJedne = CBMazaniJedne->isChecked();
    env.MazaniVice = CBMazaniVice->isChecked();
    env.PosunMimo = CBPosunMimo->isChecked();
    env.UndoSave = CBUndoSave->isChecked();
    env.ShowTree = CBShowTree->isChecked();
    env.ShowRulesLR = CBShowRulesLR->isChecked();
    env.ShowRulesTB = CBShowRulesTB->isChecked();
    env.TrackingH = CBTrackingH->isChecked();
    env.TrackingV = CBTrackingV->isChecked();
    env.SledPodle = CBSledPodle->isChecked();
    env.PopisyPol = CBPopisyPol->isChecked();
    env.PismaAbec = CBPismaAbec->isChecked();
    // currentIndex() is -1 when nothing is selected, which is stored as 0.
    env.UseUnits = std::max(CBUnits->currentIndex(), 0);
    env.ImplZarovnani = std::max(CBZarovnani->currentIndex(), 0);
    env.ImplZarovnaniCi = std::max(CBZarovnaniCi->currentIndex(), 0);
    env.ImplNazevFontu = FontName.left(MaxFontNameLength);
    env.ImplVyskaFontu = FontSize;
    env.ImplBarvaFontu = FontColor;
    // Only the low four style bits are kept.
    env.ImplStylFontu = FontStyle & 15;
    // The script value is bounded to 0..255.
    env.ImplSkriptFontu = std::clamp(FontScript, 0, 255);
}

void TSestKonfigDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // Works on a copy of the shared record, so fields this dialog does not edit keep their
        // values, as does an undo depth that fails to parse.
        TEditorEnvironment changed = EditorEnvironment();
        ReadEnvironment(changed);
        // a failed write is told by a box; the record keeps what the operator chose
        EditorEnvironment() = changed;
        WriteEditorEnvironment(changed, m_iniFileName);
    }
    // The base done closes the dialog and sets its result for both accept and cancel.
    QDialog::done(result);
}

void TSestKonfigDlg::RefreshSample()
{
    QFont font(FontName);
    // The point size is kept at least 1, so a stored size of 0 or less still gives a drawable
    // font.
    font.setPointSize(std::max(FontSize, 1));
    report::BitsToFontStyle(font, FontStyle);
    LabelSample->setFont(font);
    QPalette palette = LabelSample->palette();
    palette.setColor(QPalette::WindowText,
                     report::ToQColor(FontColor >= 0 && FontColor < report::PaletteSize ? report::Palette[FontColor]
                                                                                         : FontColor));
    LabelSample->setPalette(palette);
    // Reads the sizes from the entries in m_unit, with defaults 200 and 16, clamps them to
    // 1..2000, then bounds them by the panel. With the panel at its 260x80 minimum and sizes 200
    // and 16, the label becomes 200x16 and moves to (30,32).
    const int w = std::clamp(report::UnitTextToInch(EditSirka->text(), 200, m_unit), 1, 2000);
    const int h = std::clamp(report::UnitTextToInch(EditVyska->text(), 16, m_unit), 1, 2000);
    QWidget* panel = LabelSample->parentWidget();
    LabelSample->resize(std::min(w, panel->width()), std::min(h, panel->height()));
    LabelSample->move((panel->width() - LabelSample->width()) / 2, (panel->height() - LabelSample->height()) / 2);
    // Only the text-alignment combo is read. Vertical alignment is always centred.
    const int align = CBZarovnani->currentIndex();
    LabelSample->setAlignment((align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft)
                              | Qt::AlignVCenter);
}

} // namespace designer
