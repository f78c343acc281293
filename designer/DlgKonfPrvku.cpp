/*
 * Builds and runs the element properties dialog. Its four tab pages (basic properties, font,
 * barcode and printing condition) are all created once in the constructor, then shown or hidden by
 * the Set...Mode calls through ShowPages. The caller fills and reads the public controls directly,
 * and the dialog itself keeps only the font page consistent. ShowFont loads a font into the font
 * controls under the m_showing guard, and each user change there runs Compose. Compose feeds the
 * choices to the free function ComposeFont and stores the result in m_font, which WorkingFont
 * returns. The source combo picks the visible extra panel through SourceChanged, and FitToPages
 * resizes the dialog whenever the shown content changes.
 */
#include "designer/DesignerBox.h"
#include "designer/DlgKonfPrvku.h"

#include "designer/EditorEnvironment.h"
#include "report/draw/SestBarc.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestFnv.h"
#include "ui/RaTyping.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace designer {

namespace {

// Names for the 16 colour entries, in the order of report::Palette, so a combo index is the
// palette index that ComposeFont and ShowFont convert.
const char* const ColorNames[16] = {"černá",  "kaštanová",   "zelená", "olivová", "ultramarínová", "purpurová",
                                    "šedozelená", "šedá",    "stříbrná", "červená", "žlutozelená",   "žlutá",
                                    "modrá",  "růžová",      "akvamarínová", "bílá"};
// Names for the script combo; its index goes to report::IndexToCharset and comes back from
// report::CharsetToIndex.
const char* const ScriptNames[8] = {"západní", "řecký", "turecký", "pobaltský", "středoevropský", "cyrilice",
                                    "symboly", "default"};
// Limit passed to RefuseUnencodableInput for the print-handler identifier edit.
constexpr int MaxIdentLength = 64;

// Makes an edit for a length or angle value with an object name, passing 12 to
// RefuseUnencodableInput as every such edit here does.
QLineEdit* LengthEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    ui::RefuseUnencodableInput(edit, 12);
    return edit;
}

// Makes a checkbox from UTF-8 text with an object name; the caller adds it to a layout.
QCheckBox* Check(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Trims and parses a whole number and caps it at 1638. For example " 20 " gives 20, "5000" gives
// 1638, and "0", "-3", "abc" or an empty text give 12.
int FontSizeFromText(const QString& text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    return ok && size > 0 ? std::min(size, 1638) : 12;
}

// Starts from a copy of the working font and overwrites only what the choice holds. It then
// derives the sample from the result and lets a text-printer font impose its size on both.
TComposedFont ComposeFont(const report::TTemplateFont& working, const TFontChoice& choice)
{
    TComposedFont c;
    c.Font = working;
    // An empty name keeps the working family, which ShowFont relies on when the family is not in
    // the list.
    if (!choice.Name.isEmpty())
        c.Font.Font.setFamily(choice.Name);
    // The size is always set, so an unreadable size text becomes 12 rather than keeping the old
    // size.
    c.Font.Font.setPointSize(FontSizeFromText(choice.SizeText));
    report::BitsToFontStyle(c.Font.Font, choice.StyleBits);
    // Indices outside 0-15, such as -1 for no selection, keep the working colour. The script below
    // is checked the same way against report::CharsetCount.
    if (choice.ColorIndex >= 0 && choice.ColorIndex <= 15)
        c.Font.Color = report::PaletteIndexToColor(choice.ColorIndex);
    if (choice.ScriptIndex >= 0 && choice.ScriptIndex < report::CharsetCount)
        c.Font.CharSet = report::IndexToCharset(choice.ScriptIndex);
    // Sample starts as the working font, and only Sample is passed to ReplaceTextPrinterFont, so
    // the working font keeps the chosen family.
    c.Sample = c.Font;
    // The size is taken before the sample's font is replaced, so it is measured on the font as
    // chosen.
    const int printerSize = report::TextPrinterFontSize(c.Sample.Font);
    report::ReplaceTextPrinterFont(c.Sample);
    // When TextPrinterFontSize gives another size than the one just set, both fonts take it. This
    // keeps the working font, the sample and, through Compose, the size box in agreement.
    if (printerSize != c.Font.Font.pointSize()) {
        c.Font.Font.setPointSize(printerSize);
        c.Sample.Font.setPointSize(printerSize);
    }
    // False for a text-printer family, which lets Compose lock the size box.
    c.SizeEnabled = !report::IsTextPrinterFont(c.Font.Font.family());
    return c;
}

// Entries 0-12 of the full width table; mid returns fewer if the table is shorter.
QStringList KeptBarWidths()
{
    QStringList all;
    report::FillBarWidths(all);
    return all.mid(0, 13);
}

// Creates all four pages at once, gives every control an object name and wires the signals. Which
// pages appear is decided later by a Set...Mode call.
TDlgKonfPrvku::TDlgKonfPrvku(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgKonfPrvku"));
    setWindowTitle(QStringLiteral("Nastavení vlastností prvku"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);

    // ---- "Základní vlastnosti"
    auto* basic = new QWidget;
    auto* basicLayout = new QGridLayout(basic);
    auto* type = new QGroupBox(QStringLiteral("Typ prvku:"), basic);
    auto* typeLayout = new QVBoxLayout(type);
    EdTyp = new QLineEdit(type);
    EdTyp->setObjectName(QStringLiteral("EdTyp"));
    EdTyp->setEnabled(false);
    CbIndex = new QComboBox(type);
    CbIndex->setObjectName(QStringLiteral("CbIndex"));
    EditText = new QLineEdit(type);
    EditText->setObjectName(QStringLiteral("EditText"));
    ui::RefuseUnencodableInput(EditText); // an element's text has no limit
    // Starts hidden, leaving CbIndex as the visible source control in the type box.
    EditText->hide();
    typeLayout->addWidget(EdTyp);
    typeLayout->addWidget(CbIndex);
    typeLayout->addWidget(EditText);
    basicLayout->addWidget(type, 0, 0);

    auto* props = new QGroupBox(QStringLiteral("Základní vlastnosti prvku:"), basic);
    auto* propsLayout = new QGridLayout(props);
    EdL = LengthEdit(props, "EdL");
    EdH = LengthEdit(props, "EdH");
    EdS = LengthEdit(props, "EdS");
    EdV = LengthEdit(props, "EdV");
    CBZarovnani = new QComboBox(props);
    CBZarovnani->setObjectName(QStringLiteral("CBZarovnani"));
    CBZarovnani->addItems({QStringLiteral("Vlevo"), QStringLiteral("Vpravo"), QStringLiteral("Uprostřed")});
    ERoztec = LengthEdit(props, "ERoztec");
    EAngleT = LengthEdit(props, "EAngleT");
    const struct {
        const char* label;
        QWidget* control;
    } rows[] = {{"Levý:", EdL}, {"Horní:", EdH}, {"Šířka:", EdS}, {"Výška:", EdV},
                {"Zarovnání:", CBZarovnani}, {"Rozteč znaků:", ERoztec}, {"Sklon textu:", EAngleT}};
    // Lays the rows out two per grid row. Entry r goes to row r / 2, with its label in column (r %
    // 2) * 2 and its control one column to the right. For example r = 5 (Rozteč znaků) lands in
    // row 2, columns 2 and 3, and r = 6 starts row 3 alone.
    int r = 0;
    for (const auto& row : rows) {
        propsLayout->addWidget(new QLabel(QString::fromUtf8(row.label), props), r / 2, (r % 2) * 2);
        propsLayout->addWidget(row.control, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    basicLayout->addWidget(props, 1, 0);

    RGPodle = new QGroupBox(QStringLiteral("Sledovat podle:"), basic);
    RGPodle->setObjectName(QStringLiteral("RGPodle"));
    auto* podle = new QVBoxLayout(RGPodle);
    RGPodleCislo = new QRadioButton(QStringLiteral("Pořadového čísla"), RGPodle);
    RGPodleNazev = new QRadioButton(QStringLiteral("Názvu položky"), RGPodle);
    // One of the two radio buttons is checked from the start, so the group never shows with
    // neither chosen.
    RGPodleCislo->setChecked(true);
    podle->addWidget(RGPodleCislo);
    podle->addWidget(RGPodleNazev);
    basicLayout->addWidget(RGPodle, 0, 1);

    auto* frames = new QGroupBox(QStringLiteral("Rámování:"), basic);
    auto* framesLayout = new QHBoxLayout(frames);
    static const char* const frameHints[4] = {"Levá čára", "Horní čára", "Pravá čára", "Dolní čára"};
    static const char* const frameTexts[4] = {"|<", "¯", ">|", "_"};
    // SBCarT[0..3] are the left, top, right and bottom line toggles, in that order; being
    // checkable, each keeps its own on or off state.
    for (int i = 0; i < 4; ++i) {
        SBCarT[i] = new QToolButton(frames);
        SBCarT[i]->setObjectName(QStringLiteral("SBCarT%1").arg(i + 1));
        SBCarT[i]->setCheckable(true);
        SBCarT[i]->setText(QString::fromUtf8(frameTexts[i]));
        SBCarT[i]->setToolTip(QString::fromUtf8(frameHints[i]));
        framesLayout->addWidget(SBCarT[i]);
    }
    basicLayout->addWidget(frames, 2, 0);

    auto* more = new QGroupBox(QStringLiteral("Další vlastnosti:"), basic);
    auto* moreLayout = new QVBoxLayout(more);
    const char* const extraNames[5] = {"PanelText", "PanelMemo", "PanelGraphic", "PanelFunction", "PanelVariable"};
    // Extra[0..4] are panels 1-5 of ShowExtraPanel, in the order of extraNames.
    for (int i = 0; i < 5; ++i) {
        Extra[i] = new QGroupBox(more);
        Extra[i]->setObjectName(QString::fromLatin1(extraNames[i]));
        Extra[i]->setFlat(true);
        // Each panel gets an empty layout now, because the loop below adds every control through
        // its parent's layout(), which would otherwise be null.
        new QVBoxLayout(Extra[i]);
        moreLayout->addWidget(Extra[i]);
    }
    CbTxMultiline = Check(Extra[0], "CbTxMultiline", "Víceřádkový text");
    CBTxVarHeight = Check(Extra[0], "CBTxVarHeight", "Proměnná výška");
    CBTxBlok = Check(Extra[0], "CBTxBlok", "Zarovnat do bloku");
    CBZarBlok = Check(Extra[1], "CBZarBlok", "Zarovnat do bloku");
    CBPromenVys = Check(Extra[1], "CBPromenVys", "Proměnná výška");
    CBRtf = Check(Extra[1], "CBRtf", "RTF formát textu");
    CBStretch = Check(Extra[2], "CBStretch", "Velikost podle okna");
    CBPomerStr = Check(Extra[2], "CBPomerStr", "Zachovat poměr stran");
    CbFnMultiline = Check(Extra[3], "CbFnMultiline", "Víceřádkový text");
    CBFnVarHeight = Check(Extra[3], "CBFnVarHeight", "Proměnná výška");
    CBFnBlok = Check(Extra[3], "CBFnBlok", "Zarovnat do bloku");
    CBFnBlok->hide();
    BtnFunkce = new QPushButton(QStringLiteral("Funkce ..."), Extra[3]);
    BtnFunkce->setObjectName(QStringLiteral("BtnFunkce"));
    // Adds each control to the layout of the panel it was parented to; within a panel the order of
    // this list is the order shown.
    for (QWidget* w : std::initializer_list<QWidget*>{CbTxMultiline, CBTxVarHeight, CBTxBlok, CBZarBlok, CBPromenVys,
                                                      CBRtf, CBStretch, CBPomerStr, CbFnMultiline, CBFnVarHeight,
                                                      CBFnBlok, BtnFunkce})
        w->parentWidget()->layout()->addWidget(w);
    // The extra panels span rows 1-2 of the right column, and row 3 below takes the spare height.
    basicLayout->addWidget(more, 1, 1, 2, 1);
    basicLayout->setRowStretch(3, 1);
    Pages->addTab(basic, QStringLiteral("Základní vlastnosti"));

    // ---- "Písmo prvku"
    auto* fontPage = new QWidget;
    auto* fontLayout = new QGridLayout(fontPage);
    CBFont = new QComboBox(fontPage);
    CBFont->setObjectName(QStringLiteral("CBFont"));
    QStringList names = report::FontNames();
    // With EditorEnvironment().PismaAbec set, the names are sorted case-insensitively; otherwise
    // they keep the order of report::FontNames.
    if (EditorEnvironment().PismaAbec)
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    CBFont->addItems(names);
    CBColor = new QComboBox(fontPage);
    CBColor->setObjectName(QStringLiteral("CBColor"));
    // Each entry gets a 16 x 12 swatch of its palette colour beside the name.
    for (int i = 0; i < 16; ++i) {
        QPixmap swatch(16, 12);
        swatch.fill(report::ToQColor(report::Palette[i]));
        CBColor->addItem(QIcon(swatch), QString::fromUtf8(ColorNames[i]));
    }
    CBSize = new QComboBox(fontPage);
    CBSize->setObjectName(QStringLiteral("CBSize"));
    // Editable, so the text may be anything typed; FontSizeFromText turns it into a size.
    CBSize->setEditable(true);
    ui::RefuseUnencodableInput(CBSize, 5);
    QStringList sizes;
    report::FillFontSizes(sizes);
    CBSize->addItems(sizes);
    CBScript = new QComboBox(fontPage);
    CBScript->setObjectName(QStringLiteral("CBScript"));
    for (const char* s : ScriptNames)
        CBScript->addItem(QString::fromUtf8(s));
    fontLayout->addWidget(new QLabel(QStringLiteral("Typ písma:"), fontPage), 0, 0);
    fontLayout->addWidget(CBFont, 0, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Barva:"), fontPage), 1, 0);
    fontLayout->addWidget(CBColor, 1, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Velikost:"), fontPage), 2, 0);
    fontLayout->addWidget(CBSize, 2, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Skript:"), fontPage), 3, 0);
    fontLayout->addWidget(CBScript, 3, 1);
    auto* style = new QGroupBox(QStringLiteral("Styl:"), fontPage);
    auto* styleLayout = new QVBoxLayout(style);
    CBBold = Check(style, "CBBold", "Tučné");
    CBItalic = Check(style, "CBItalic", "Kurzíva");
    CBUnderline = Check(style, "CBUnderline", "Podtržení");
    CBStrikeOut = Check(style, "CBStrikeOut", "Přeškrtnutí");
    for (QCheckBox* b : {CBBold, CBItalic, CBUnderline, CBStrikeOut})
        styleLayout->addWidget(b);
    fontLayout->addWidget(style, 0, 2, 4, 1);
    auto* sample = new QGroupBox(QStringLiteral("Ukázka:"), fontPage);
    auto* sampleLayout = new QVBoxLayout(sample);
    LabelSample = new QLabel(QStringLiteral("ÁBČĎábčď"), sample);
    LabelSample->setObjectName(QStringLiteral("LabelSample"));
    LabelSample->setAlignment(Qt::AlignCenter);
    // The sample is drawn on white whatever the style's palette, so the chosen colour shows
    // against white.
    LabelSample->setAutoFillBackground(true);
    QPalette white = LabelSample->palette();
    white.setColor(QPalette::Window, Qt::white);
    LabelSample->setPalette(white);
    LabelSample->setMinimumHeight(60);
    sampleLayout->addWidget(LabelSample);
    fontLayout->addWidget(sample, 4, 0, 1, 3);
    Pages->addTab(fontPage, QStringLiteral("Písmo prvku"));

    // ---- "Čárový kód"
    auto* barPage = new QWidget;
    auto* barLayout = new QGridLayout(barPage);
    EdBcL = LengthEdit(barPage, "EdBcL");
    EdBcH = LengthEdit(barPage, "EdBcH");
    EdBcS = LengthEdit(barPage, "EdBcS");
    EdBcV = LengthEdit(barPage, "EdBcV");
    const struct {
        const char* label;
        QLineEdit* edit;
    } bcRows[] = {{"Levý:", EdBcL}, {"Horní:", EdBcH}, {"Šířka:", EdBcS}, {"Výška:", EdBcV}};
    // The same two-per-row layout as the basic page, reusing r from 0.
    r = 0;
    for (const auto& row : bcRows) {
        barLayout->addWidget(new QLabel(QString::fromUtf8(row.label), barPage), r / 2, (r % 2) * 2);
        barLayout->addWidget(row.edit, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    auto* kind = new QGroupBox(QStringLiteral("Typ a velikost:"), barPage);
    auto* kindLayout = new QGridLayout(kind);
    CBBcTypBarCode = new QComboBox(kind);
    CBBcTypBarCode->setObjectName(QStringLiteral("CBBcTypBarCode"));
    QStringList types;
    report::FillBarcodeTypes(types);
    CBBcTypBarCode->addItems(types);
    CBBcCheckSum = Check(kind, "CBBcCheckSum", "Vytvářet kontrolní součet");
    CBBcSirkaBarCary = new QComboBox(kind);
    CBBcSirkaBarCary->setObjectName(QStringLiteral("CBBcSirkaBarCary"));
    // Offers only the widths KeptBarWidths returns, so an index here is an index into that list.
    CBBcSirkaBarCary->addItems(KeptBarWidths());
    kindLayout->addWidget(new QLabel(QStringLiteral("Typ kódu:"), kind), 0, 0);
    kindLayout->addWidget(CBBcTypBarCode, 0, 1);
    kindLayout->addWidget(CBBcCheckSum, 1, 0, 1, 2);
    kindLayout->addWidget(new QLabel(QStringLiteral("Zvětšení:"), kind), 2, 0);
    kindLayout->addWidget(CBBcSirkaBarCary, 2, 1);
    barLayout->addWidget(kind, 2, 0, 1, 4);
    auto* content = new QGroupBox(QStringLiteral("Obsah:"), barPage);
    auto* contentLayout = new QGridLayout(content);
    EditBcBarText = new QLineEdit(content);
    EditBcBarText->setObjectName(QStringLiteral("EditBcBarText"));
    ui::RefuseUnencodableInput(EditBcBarText);
    CBBcBarText = Check(content, "CBBcBarText", "Tisknout text");
    CBBcBarZ = Check(content, "CBBcBarZ", "Tisknout znaky <>");
    contentLayout->addWidget(new QLabel(QStringLiteral("Funkční výraz:"), content), 0, 0);
    contentLayout->addWidget(EditBcBarText, 0, 1);
    contentLayout->addWidget(CBBcBarText, 1, 0);
    contentLayout->addWidget(CBBcBarZ, 1, 1);
    barLayout->addWidget(content, 3, 0, 1, 4);
    auto* other = new QGroupBox(QStringLiteral("Další:"), barPage);
    auto* otherLayout = new QHBoxLayout(other);
    EBcAngleT = LengthEdit(other, "EBcAngleT");
    otherLayout->addWidget(new QLabel(QStringLiteral("Úhel:"), other));
    otherLayout->addWidget(EBcAngleT);
    barLayout->addWidget(other, 4, 0, 1, 4);
    Pages->addTab(barPage, QStringLiteral("Čárový kód"));

    // ---- "Podmíněný tisk"
    auto* condPage = new QWidget;
    auto* condLayout = new QVBoxLayout(condPage);
    auto* cond = new QGroupBox(QStringLiteral("Podmíněný tisk:"), condPage);
    auto* condGrid = new QGridLayout(cond);
    EditFnVyr = new QLineEdit(cond);
    EditFnVyr->setObjectName(QStringLiteral("EditFnVyr"));
    SbVyraz = new QToolButton(cond);
    SbVyraz->setObjectName(QStringLiteral("SbVyraz"));
    SbVyraz->setText(QStringLiteral("..."));
    BtnZrusit = new QPushButton(QStringLiteral("Zrušit podmínku"), cond);
    BtnZrusit->setObjectName(QStringLiteral("BtnZrusit"));
    condGrid->addWidget(new QLabel(QStringLiteral("Tisknout prvek, je-li splněna podmínka:"), cond), 0, 0, 1, 2);
    condGrid->addWidget(EditFnVyr, 1, 0);
    condGrid->addWidget(SbVyraz, 1, 1);
    condGrid->addWidget(BtnZrusit, 2, 0);
    condLayout->addWidget(cond);
    GroupProgram = new QGroupBox(QStringLiteral("Programová obsluha:"), condPage);
    auto* program = new QVBoxLayout(GroupProgram);
    CbPrintHandler = Check(GroupProgram, "CbPrintHandler", "Povolit programové řízení tisku prvku");
    EditPrintIdent = new QLineEdit(GroupProgram);
    EditPrintIdent->setObjectName(QStringLiteral("EditPrintIdent"));
    ui::RefuseUnencodableInput(EditPrintIdent, MaxIdentLength);
    program->addWidget(CbPrintHandler);
    program->addWidget(new QLabel(QStringLiteral("Identifikace prvku při programovém řízení:"), GroupProgram));
    program->addWidget(EditPrintIdent);
    condLayout->addWidget(GroupProgram);
    condLayout->addStretch(1);
    Pages->addTab(condPage, QStringLiteral("Podmíněný tisk"));

    // The help line exists before LimitExpressionEdit, which is given it together with the
    // condition edit.
    LabelHelp = report::NewHelpLine(this);
    report::LimitExpressionEdit(EditFnVyr, LabelHelp);
    auto* bottom = new QHBoxLayout;
    LabelUnits = new QLabel(this);
    LabelUnits->setObjectName(QStringLiteral("LabelUnits"));
    bottom->addWidget(LabelUnits);
    AddOkCancel(this, bottom, QStringLiteral("OK"), OKBtn, CancelBtn);
    layout->addLayout(bottom);

    // activated and clicked fire only on user action, so setting these controls from code, as
    // ShowFont does, does not run Compose.
    for (QComboBox* combo : {CBFont, CBColor, CBScript})
        connect(combo, &QComboBox::activated, this, [this] { Compose(); });
    // currentTextChanged also fires for changes made from code; Compose's m_showing guard stops
    // the ones ShowFont and Compose make themselves.
    connect(CBSize, &QComboBox::currentTextChanged, this, [this] { Compose(); });
    for (QCheckBox* box : {CBBold, CBItalic, CBUnderline, CBStrikeOut})
        connect(box, &QCheckBox::clicked, this, [this] { Compose(); });
    // Only a user pick of a source re-chooses the extra panel; setting CbIndex from code does not.
    connect(CbIndex, &QComboBox::activated, this, [this](int index) { SourceChanged(index); });
    // Records that the user picked a width; nothing in this dialog resets it.
    connect(CBBcSirkaBarCary, &QComboBox::activated, this, [this] { BarWidthChanged = true; });
    // The units label shows only on pages 0 and 2, the pages with length edits. Each page switch
    // also copies the script combo's charset into m_font, even without a Compose.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        LabelUnits->setVisible(page == 0 || page == 2);
        if (CBScript->currentIndex() >= 0)
            m_font.CharSet = report::IndexToCharset(CBScript->currentIndex());
    });
    connect(BtnZrusit, &QPushButton::clicked, EditFnVyr, &QLineEdit::clear);
    // Without a Design the expression editor gets empty sources. The edited text replaces the
    // condition only when the editor accepts.
    connect(SbVyraz, &QToolButton::clicked, this, [this] {
        QString text = EditFnVyr->text();
        const report::TBuilderSources sources =
            Design ? report::BuilderSourcesOf(Report, *Design) : report::TBuilderSources{};
        if (report::EditExpression(this, text, sources, false, SledPodle))
            EditFnVyr->setText(text);
    });
    // The user-function editor needs a Design and is skipped without one; the current source index
    // is passed along.
    connect(BtnFunkce, &QPushButton::clicked, this, [this] {
        if (!Design)
            return;
        report::EditUserFunction(this, report::BuilderSourcesOf(Report, *Design), Design->Funkce(), SledPodle,
                                 GroupCount, CbIndex->currentIndex());
    });
    // The dialog starts with panel 1 (PanelText) and the first page.
    ShowExtraPanel(0);
    Pages->setCurrentIndex(0);
}

// Shows exactly the listed tab indices and hides the rest. The first listed index becomes current,
// so the list must not be empty. For example SetBarcodeMode's {2, 3} opens on the barcode page
// with the units label shown.
void TDlgKonfPrvku::ShowPages(std::initializer_list<int> pages)
{
    for (int i = 0; i < Pages->count(); ++i) {
        const bool shown = std::find(pages.begin(), pages.end(), i) != pages.end();
        Pages->setTabVisible(i, shown);
        // a hidden page does not size the dialog
        Pages->widget(i)->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                        shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    Pages->setCurrentIndex(*pages.begin());
    LabelUnits->setVisible(*pages.begin() == 0 || *pages.begin() == 2);
    FitToPages();
}

// Fits again here, so content changed since the last mode or panel call is measured before the
// window appears.
void TDlgKonfPrvku::showEvent(QShowEvent* e)
{
    FitToPages();
    QDialog::showEvent(e);
}

void TDlgKonfPrvku::FitToPages()
{
    // the size the shown pages ask for, not what an earlier mode needed
    layout()->activate();
    // resize works in both directions, so moving from a larger mode to a smaller one also shrinks
    // the dialog.
    resize(sizeHint());
}

// Text elements get the basic, font and condition pages; the other modes show subsets.
void TDlgKonfPrvku::SetTextMode() { ShowPages({0, 1, 3}); }
void TDlgKonfPrvku::SetFontOnlyMode() { ShowPages({1}); }
void TDlgKonfPrvku::SetConditionOnlyMode() { ShowPages({3}); }
void TDlgKonfPrvku::SetBarcodeMode() { ShowPages({2, 3}); }

// Loads a font into the font controls with Compose silenced, then composes once. m_font is set
// first so that whatever the controls cannot show stays as in font.
void TDlgKonfPrvku::ShowFont(const report::TTemplateFont& font)
{
    m_showing = true;
    m_font = font;
    // findText gives -1 for a family not in the list, leaving no font chosen, so Compose keeps the
    // family already in m_font.
    CBFont->setCurrentIndex(CBFont->findText(font.Font.family(), Qt::MatchFixedString));
    CBBold->setChecked(font.Font.bold());
    CBItalic->setChecked(font.Font.italic());
    CBUnderline->setChecked(font.Font.underline());
    CBStrikeOut->setChecked(font.Font.strikeOut());
    CBSize->setCurrentText(QString::number(font.Font.pointSize()));
    const int color = report::ColorToPaletteIndex(font.Color);
    // A colour outside the 16-entry palette leaves no colour chosen, so Compose keeps font.Color.
    CBColor->setCurrentIndex(color >= 0 && color <= 15 ? color : -1);
    CBScript->setCurrentIndex(report::CharsetToIndex(font.CharSet));
    m_showing = false;
    Compose();
}

// Reads the font controls into a TFontChoice, composes it onto m_font, and shows the sample in the
// composed sample font and colour. It then makes the size box agree with the result and enables
// the box only for fonts that take a size.
void TDlgKonfPrvku::Compose()
{
    if (m_showing)
        return;
    TFontChoice choice;
    if (CBFont->currentIndex() >= 0)
        choice.Name = CBFont->currentText();
    choice.SizeText = CBSize->currentText();
    // Style bits are bold 1, italic 2, underline 4 and strike-out 8, so bold with underline gives
    // 5.
    choice.StyleBits = (CBBold->isChecked() ? 1 : 0) | (CBItalic->isChecked() ? 2 : 0)
                       | (CBUnderline->isChecked() ? 4 : 0) | (CBStrikeOut->isChecked() ? 8 : 0);
    choice.ColorIndex = CBColor->currentIndex();
    choice.ScriptIndex = CBScript->currentIndex();
    const TComposedFont c = ComposeFont(m_font, choice);
    // m_font is both input and output, so the next Compose builds on this result.
    m_font = c.Font;
    QFont sample = c.Sample.Font;
    LabelSample->setFont(sample);
    QPalette palette = LabelSample->palette();
    palette.setColor(QPalette::WindowText, report::ToQColor(c.Sample.Color));
    LabelSample->setPalette(palette);
    const QString size = QString::number(m_font.Font.pointSize());
    // Rewrites the size box when its text does not yield the final size, for example when "0"
    // composed to 12 or a text-printer font forced its own size. The guard stops the resulting
    // currentTextChanged from composing again.
    if (FontSizeFromText(CBSize->currentText()) != m_font.Font.pointSize()) {
        m_showing = true;
        CBSize->setCurrentText(size);
        m_showing = false;
    }
    CBSize->setEnabled(c.SizeEnabled);
}

// For n from 1 to 5 only Extra[n - 1] shows; 0 or any other number hides all five.
void TDlgKonfPrvku::ShowExtraPanel(int n)
{
    for (int i = 0; i < 5; ++i)
        Extra[i]->setVisible(i + 1 == n);
    GroupProgram->setVisible(true); // every report allows print handlers
    FitToPages();
}

// isHidden reports each panel's own hidden state even before the dialog is on screen, when
// isVisible would be false for all of them. The result is 0 when none is shown.
int TDlgKonfPrvku::ExtraPanel() const
{
    for (int i = 0; i < 5; ++i)
        if (!Extra[i]->isHidden())
            return i + 1;
    return 0;
}

// Works only for field sources: field types 15, 17 and 21 get panel 3 (PanelGraphic), 16 and 18
// get panel 2 (PanelMemo), and any other type gets panel 1 (PanelText). It leaves the function and
// variable panels (4 and 5) alone, and does nothing without a report or a selected source.
void TDlgKonfPrvku::SourceChanged(int index)
{
    if (!SourceIsField || !Report || index < 0 || ExtraPanel() == 4 || ExtraPanel() == 5)
        return;
    const int type = Report->GetFieldType(index);
    ShowExtraPanel(type == 15 || type == 17 || type == 21 ? 3 : type == 16 || type == 18 ? 2 : 1);
}

} // namespace designer
