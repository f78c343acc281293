/*
 * Builds and runs a tabbed dialog for a report template's settings: read-only file and print
 * facts, paper format, orientation, margins and column division with a scaled preview, raster,
 * units and background, section visibility and paging options, and the template's groups.
 * ShowDocument copies the document's values into the widgets while m_busy is set, so the change
 * handlers stay quiet. It then calls TakePaper, which turns the paper-tab widgets back into
 * m_values and redraws the preview and size labels. Values() adds the other tabs' widgets to
 * m_values when the caller reads them. Group edits are written straight into the document model.
 * done() can offer to widen margins to fit the printer before the dialog closes.
 */
#include "designer/ReportSettings.h"

#include "designer/DesignDocument.h"
#include "designer/DesignerBox.h"
#include "designer/EditorEnvironment.h"
#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/view/DlgFormatPapiru.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestFnv.h"
#include "ui/RaTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace designer {

namespace {

// Indexed by the unit number (0–4). The same order fills CBUnits, so a combo index, m_unit and the
// displayUnit argument all use the same numbering.
const char* const UnitNames[5] = {"0,01 inch", "0,1 mm", "0,1 pica", "1 point", "10 twips"};
// One entry per section checkbox, indexed like CBOddil and EditVyska. Index 2 is the body whose
// height feeds the label size, and indices 1 and 4 are the ones LockPaperSettings disables.
const char* const SectionNames[5] = {"Začátek sestavy", "Hlava stránky", "Tělo sestavy", "Konec sestavy",
                                     "Pata stránky"};
// Height, in stored units, given to both sections of a new group. StoreGroup also falls back to it
// when a height edit does not hold a whole number.
constexpr int DefaultGroupHeight = 24;
// The margin edits' upper limits before a paper format is chosen (1/100 inch).
constexpr int DefaultSideMarginLimit = 410;
constexpr int DefaultEndMarginLimit = 500;

// A paint box that leaves its painting to the dialog.
class TPreviewBox : public QWidget
{
public:
    // When left empty, paintEvent draws nothing. The dialog sets it to forward to PaintPreview.
    std::function<void(QWidget*)> Paint;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (Paint)
            Paint(this);
    }
};

// Only sets the object name. The caller sets the range, so until then Qt's default 0–99 applies.
QSpinBox* Spin(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    return spin;
}

// maxLength is passed to ui::RefuseUnencodableInput rather than to setMaxLength. The
// group-expression edit passes 0.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 8)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    ui::RefuseUnencodableInput(edit, maxLength);
    return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The user formats into the settings file; a box when they cannot be written.
void SaveFormats(const report::TListFormatu& formats, const QString& iniFileName)
{
    // A failed write does not undo the in-memory change to the list. The dialog keeps showing the
    // edited list either way.
    if (!formats.SaveToIni(iniFileName))
        DesignerBox(QStringLiteral("Chyba"), QStringLiteral("Uživatelské formáty papíru se nepodařilo uložit."),
                    platform::MbOk | platform::MbIconHand);
}

// True only when the trimmed text parses as an int. So " 12 " passes, while "12.5", "" and "abc"
// fail.
bool IsWhole(const QString& text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Falls back to 1 for text that is not a number or is below 1, and caps the result at 99. For
// example, "5"→5, "150"→99, "0"→1 and "x"→1.
int ColumnsFromText(const QString& text)
{
    bool ok = false;
    const int columns = text.trimmed().toInt(&ok);
    return ok && columns >= 1 ? std::min(columns, 99) : 1;
}

// The size texts are filled even when nothing can be drawn. Geometry is produced only for a
// positive paper size and a box wider and taller than 3 pixels; otherwise Sheet stays a null
// QRect, which PaintPreview checks.
TPaperPreview PaperPreviewOf(int boxWidth, int boxHeight, const TReportSettingsValues& v)
{
    TPaperPreview p;
    const report::TTemplatePaper paper = v.Paper();
    const int w = paper.PaperWidth();
    const int h = paper.PaperHeight();
    const int left = v.LeftMargin, right = v.RightMargin, top = v.TopMargin, bottom = v.BottomMargin;
    p.SizeText = QStringLiteral("%1 x %2").arg(w).arg(h);
    p.PrintableText = QStringLiteral("%1 x %2").arg(w - left - right).arg(h - top - bottom);
    // The 3 pixels held back here and in the scale match the (3,3) offset of the drop shadow
    // PaintPreview draws.
    if (w <= 0 || h <= 0 || boxWidth <= 3 || boxHeight <= 3)
        return p; // nothing to draw on a paper without a size
    // A landscape sheet (h < w) is fitted to the box width, any other to the box height. For a
    // 400×800 paper in an 85×85 box, s = 82/800 = 0.1025.
    const double s = h < w ? (boxWidth - 3.0) / w : (boxHeight - 3.0) / h;
    // This centres the scaled sheet. Continuing the example: x0 = lround((85 − 41 − 3)/2) =
    // lround(20.5) = 21 and y0 = 0, so x1 = 62 and y1 = 82.
    const int x0 = int(std::lround((boxWidth - w * s - 3) / 2));
    const int y0 = int(std::lround((boxHeight - h * s - 3) / 2));
    const int x1 = int(std::lround(w * s + x0));
    const int y1 = int(std::lround(h * s + y0));
    p.Sheet = QRect(QPoint(x0, y0), QPoint(x1, y1));
    // Margins are clamped to 0..MaxDesignLength before scaling. The +1 keeps the printable
    // rectangle inside the sheet's border line: a 100 margin at s = 0.1025 insets by lround(11.25)
    // = 11 pixels.
    const auto inset = [s](int margin) { return int(std::lround(std::clamp(margin, 0, MaxDesignLength) * s + 1)); };
    p.Printable = QRect(QPoint(x0 + inset(left), y0 + inset(top)), QPoint(x1 - inset(right), y1 - inset(bottom)));
    p.Columns = std::clamp(v.Columns, 1, 99);
    // The row count is only for display. One column draws one cell, and any larger column count
    // draws four rows of cells.
    p.Rows = p.Columns == 1 ? 1 : 4;
    p.RowHeight = std::max(p.Printable.height(), 0) / p.Rows;
    const int gap = int(std::lround(std::clamp(v.ColumnGap, 0, MaxDesignLength) * s + 1));
    // The pitch divides the whole sheet width plus one scaled gap among the columns. With a
    // 41-pixel sheet, gap 0 (scaled to 1) and 2 columns: pitch = 42/2 = 21, and CellWidth = 21 −
    // lround(−1) = 22.
    p.Pitch = (x1 - x0 + gap) / p.Columns;
    p.CellWidth = p.Pitch - int(std::lround(std::clamp(v.ColumnGap, 0, MaxDesignLength) * s - 1));
    // Margins that meet or cross make the printable area empty. The preview then draws only the
    // blank sheet.
    p.Valid = p.Printable.width() > 0 && p.Printable.height() > 0;
    return p;
}

// Computes one label's width in 64 bits so large margins or gaps cannot overflow: (paper width −
// left − right − (columns − 1) × gap) / columns. For example, width 800, margins 50 and 50, 2
// columns with gap 20 give (800 − 100 − 20)/2 = 340. With body height "300" the text is "340 x
// 300", and with a non-numeric body it is "340 x ?".
QString LabelSizeText(const TReportSettingsValues& v, const QString& bodyHeight)
{
    const int w = v.Paper().PaperWidth();
    const int columns = std::clamp(v.Columns, 1, 99);
    const qint64 width = (qint64(w) - v.LeftMargin - v.RightMargin - qint64(columns - 1) * v.ColumnGap) / columns;
    bool ok = false;
    const int height = bodyHeight.trimmed().toInt(&ok);
    return QString::number(width) + QStringLiteral(" x ") + (ok ? QString::number(height) : QStringLiteral("?"));
}

// Builds all five tabs, then wires the handlers. The handlers depend on m_busy, m_unit, m_doc and
// m_report, which stay unset until ShowDocument.
TSestDlg::TSestDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SestDlg"));
    setWindowTitle(QStringLiteral("Nastavení parametrů sestavy"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);

    // ---- "Sestava"
    auto* report = new QGroupBox(QStringLiteral("Sestava:"));
    auto* reportLayout = new QGridLayout(report);
    EditPopis = Edit(report, "ENazev", MaxDescriptionLength);
    EditSoubor = Edit(report, "EReportName", 255);
    EditSlozka = Edit(report, "EReportDir", 255);
    reportLayout->addWidget(new QLabel(QStringLiteral("Popis:"), report), 0, 0);
    reportLayout->addWidget(EditPopis, 0, 1);
    reportLayout->addWidget(new QLabel(QStringLiteral("Soubor:"), report), 1, 0);
    reportLayout->addWidget(EditSoubor, 1, 1);
    reportLayout->addWidget(EditSlozka, 2, 1);
    ENumCopies = Edit(report, "ENumCopies");
    EStartPage = Edit(report, "EStartPage");
    EEndPage = Edit(report, "EEndPage");
    EMaxRecords = Edit(report, "EMaxRecords", 12);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(EStartPage);
    pagesRow->addWidget(new QLabel(QStringLiteral("až"), report));
    pagesRow->addWidget(EEndPage);
    reportLayout->addWidget(new QLabel(QStringLiteral("Počet tištěných kopií:"), report), 3, 0);
    reportLayout->addWidget(ENumCopies, 3, 1);
    reportLayout->addWidget(new QLabel(QStringLiteral("Tištěné stránky:"), report), 4, 0);
    reportLayout->addLayout(pagesRow, 4, 1);
    reportLayout->addWidget(new QLabel(QStringLiteral("Maximální počet záznamů:"), report), 5, 0);
    reportLayout->addWidget(EMaxRecords, 5, 1);
    // These fields only show values loaded by ShowDocument. They are made read-only and given a
    // silver background so they read as information, not input.
    for (QLineEdit* e : {EditSoubor, EditSlozka, ENumCopies, EStartPage, EEndPage, EMaxRecords}) {
        e->setReadOnly(true);
        QPalette silver = e->palette();
        silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
        e->setPalette(silver);
    }
    reportLayout->setRowStretch(6, 1);
    Pages->addTab(report, QStringLiteral("Sestava"));

    // ---- "Papír"
    auto* paper = new QWidget;
    auto* paperLayout = new QGridLayout(paper);
    GroupFormat = new QGroupBox(QStringLiteral("Formát papíru:"), paper);
    auto* formatLayout = new QGridLayout(GroupFormat);
    CBFormat = new QComboBox(GroupFormat);
    CBFormat->setObjectName(QStringLiteral("CBFormaty"));
    CBFormat->setMaxVisibleItems(20);
    BtnUkaz = new QPushButton(QStringLiteral("Ukaž"), GroupFormat);
    BtnUkaz->setObjectName(QStringLiteral("BtnUkaz"));
    BtnPridej = new QPushButton(QStringLiteral("Přidej"), GroupFormat);
    BtnPridej->setObjectName(QStringLiteral("BtnPridej"));
    BtnVynech = new QPushButton(QStringLiteral("Vynech"), GroupFormat);
    BtnVynech->setObjectName(QStringLiteral("BtnVynech"));
    // Stays disabled until FillFormats or FormatChosen lands on a format at index 17 or above.
    // Those are the only formats the delete handler removes.
    BtnVynech->setEnabled(false);
    formatLayout->addWidget(CBFormat, 0, 0, 1, 3);
    formatLayout->addWidget(BtnUkaz, 1, 0);
    formatLayout->addWidget(BtnPridej, 1, 1);
    formatLayout->addWidget(BtnVynech, 1, 2);
    paperLayout->addWidget(GroupFormat, 0, 0);
    GroupOrientace = new QGroupBox(QStringLiteral("Orientace papíru:"), paper);
    auto* orientation = new QVBoxLayout(GroupOrientace);
    RBVyska = new QRadioButton(QStringLiteral("na výšku"), GroupOrientace);
    RBVyska->setObjectName(QStringLiteral("RBVyska"));
    RBSirka = new QRadioButton(QStringLiteral("na šířku"), GroupOrientace);
    RBSirka->setObjectName(QStringLiteral("RBSirka"));
    CBZmenaOrientace = Check(GroupOrientace, "CBZmenaOrientace", "Povolit změnu orientace");
    orientation->addWidget(RBVyska);
    orientation->addWidget(RBSirka);
    orientation->addWidget(CBZmenaOrientace);
    paperLayout->addWidget(GroupOrientace, 0, 1);
    auto* division = new QGroupBox(QStringLiteral("Dělení papíru:"), paper);
    auto* divisionLayout = new QGridLayout(division);
    SESloupce = Spin(division, "SESloupce");
    // Matches the 1–99 clamp used by ColumnsFromText, PaperPreviewOf and ShowDocument.
    SESloupce->setRange(1, 99);
    SEMezera = Spin(division, "SEMezera");
    LabelStitek = new QLabel(division);
    LabelStitek->setObjectName(QStringLiteral("LabelStitek"));
    divisionLayout->addWidget(new QLabel(QStringLiteral("Počet sloupců tisku:"), division), 0, 0);
    divisionLayout->addWidget(SESloupce, 0, 1);
    divisionLayout->addWidget(new QLabel(QStringLiteral("Mezera mezi sloupci:"), division), 1, 0);
    divisionLayout->addWidget(SEMezera, 1, 1);
    divisionLayout->addWidget(new QLabel(QStringLiteral("Rozměr štítku:"), division), 2, 0);
    divisionLayout->addWidget(LabelStitek, 2, 1);
    paperLayout->addWidget(division, 1, 0);
    GroupOkraje = new QGroupBox(QStringLiteral("Okraje papíru:"), paper);
    auto* margins = new QGridLayout(GroupOkraje);
    SELevy = Spin(GroupOkraje, "SELevy");
    SEPravy = Spin(GroupOkraje, "SEPravy");
    SEHorni = Spin(GroupOkraje, "SEHorni");
    SEDolni = Spin(GroupOkraje, "SEDolni");
    margins->addWidget(new QLabel(QStringLiteral("Levý:"), GroupOkraje), 0, 0);
    margins->addWidget(SELevy, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("Pravý:"), GroupOkraje), 0, 2);
    margins->addWidget(SEPravy, 0, 3);
    margins->addWidget(new QLabel(QStringLiteral("Horní:"), GroupOkraje), 1, 0);
    margins->addWidget(SEHorni, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("Dolní:"), GroupOkraje), 1, 2);
    margins->addWidget(SEDolni, 1, 3);
    paperLayout->addWidget(GroupOkraje, 2, 0);
    auto* previewColumn = new QVBoxLayout;
    auto* box = new TPreviewBox(paper);
    box->setObjectName(QStringLiteral("PaintBoxPapir"));
    // The fixed size gives PaperPreviewOf the same box dimensions in TakePaper and in
    // PaintPreview.
    box->setFixedSize(85, 85);
    box->Paint = [this](QWidget* w) { PaintPreview(w); };
    Preview = box;
    LabelSize = new QLabel(paper);
    LabelSize->setObjectName(QStringLiteral("LabelSize"));
    LabelPrintable = new QLabel(paper);
    LabelPrintable->setObjectName(QStringLiteral("LabelPrintable"));
    LabelUnit = new QLabel(paper);
    LabelUnit->setObjectName(QStringLiteral("LabelUnit"));
    previewColumn->addWidget(Preview);
    previewColumn->addWidget(LabelSize);
    previewColumn->addWidget(LabelPrintable);
    previewColumn->addWidget(LabelUnit);
    paperLayout->addLayout(previewColumn, 1, 1, 2, 1);
    Pages->addTab(paper, QStringLiteral("Papír"));

    // ---- "Rastr"
    auto* raster = new QWidget;
    auto* rasterLayout = new QGridLayout(raster);
    auto* rasterType = new QGroupBox(QStringLiteral("Typ rastru:"), raster);
    auto* typeLayout = new QVBoxLayout(rasterType);
    RBGraficky = new QRadioButton(QStringLiteral("Grafický"), rasterType);
    RBGraficky->setObjectName(QStringLiteral("RBGraficky"));
    RBZnakovy = new QRadioButton(QStringLiteral("Znakový"), rasterType);
    RBZnakovy->setObjectName(QStringLiteral("RBZnakovy"));
    typeLayout->addWidget(RBGraficky);
    typeLayout->addWidget(RBZnakovy);
    rasterLayout->addWidget(rasterType, 0, 0);
    GroupRastr = new QGroupBox(QStringLiteral("Velikost rastru:"), raster);
    auto* steps = new QGridLayout(GroupRastr);
    EditRastrX = Edit(GroupRastr, "EditRastrX");
    EditRastrY = Edit(GroupRastr, "EditRastrY");
    steps->addWidget(new QLabel(QStringLiteral("Rastr X:"), GroupRastr), 0, 0);
    steps->addWidget(EditRastrX, 0, 1);
    steps->addWidget(new QLabel(QStringLiteral("Rastr Y:"), GroupRastr), 1, 0);
    steps->addWidget(EditRastrY, 1, 1);
    GroupRoztec = new QGroupBox(QStringLiteral("Rozteč znaků"), raster);
    auto* pitch = new QVBoxLayout(GroupRoztec);
    const char* const pitches[3] = {"10 znaků/palec", "12 znaků/palec", "17 znaků/palec"};
    for (int i = 0; i < 3; ++i) {
        RBRoztec[i] = new QRadioButton(QString::fromUtf8(pitches[i]), GroupRoztec);
        pitch->addWidget(RBRoztec[i]);
    }
    // GroupRastr and GroupRoztec share one grid cell. The RBGraficky toggle handler shows exactly
    // one of them.
    GroupRoztec->hide();
    rasterLayout->addWidget(GroupRastr, 0, 1);
    rasterLayout->addWidget(GroupRoztec, 0, 1);
    CBZobrazovat = Check(raster, "CBZobrRastr", "Zobrazovat rastr");
    CBZarovnavat = Check(raster, "CBZarovRastr", "Zarovnávat do rastru");
    rasterLayout->addWidget(CBZobrazovat, 1, 0);
    rasterLayout->addWidget(CBZarovnavat, 1, 1);
    auto* units = new QGroupBox(QStringLiteral("Měrné jednotky:"), raster);
    auto* unitsLayout = new QVBoxLayout(units);
    CBUnits = new QComboBox(units);
    CBUnits->setObjectName(QStringLiteral("CBUnits"));
    for (const char* name : UnitNames)
        CBUnits->addItem(QString::fromLatin1(name));
    unitsLayout->addWidget(CBUnits);
    rasterLayout->addWidget(units, 2, 0);
    CBVychozi = Check(raster, "CheckBoxPozadi", "Výchozí nastavení");
    CBVychozi->setChecked(true);
    rasterLayout->addWidget(CBVychozi, 2, 1);
    auto* background = new QGroupBox(QStringLiteral("Pozadí:"), raster);
    auto* backgroundLayout = new QGridLayout(background);
    CBPozadi = new QComboBox(background);
    CBPozadi->setObjectName(QStringLiteral("CBBackgroundFile"));
    CBPozadi->setEditable(true);
    ui::RefuseUnencodableInput(CBPozadi, 255);
    backgroundLayout->addWidget(CBPozadi, 0, 0, 1, 4);
    SEPozL = Spin(background, "SpinEditUmL");
    SEPozH = Spin(background, "SpinEditUmT");
    SEPozS = Spin(background, "SpinEditUmW");
    SEPozV = Spin(background, "SpinEditUmH");
    const struct {
        const char* label;
        QSpinBox* spin;
    } placement[] = {{"Levý:", SEPozL}, {"Horní:", SEPozH}, {"Šířka:", SEPozS}, {"Výška:", SEPozV}};
    int i = 0;
    for (const auto& p : placement) {
        backgroundLayout->addWidget(new QLabel(QString::fromUtf8(p.label), background), 1 + i / 2, (i % 2) * 2);
        backgroundLayout->addWidget(p.spin, 1 + i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    CBCelyPapir = Check(background, "CheckBoxCelyPapir", "Celý papír");
    CBCelyPapir->setChecked(true);
    CBTisknoutPozadi = Check(background, "CheckBoxTiskPozadi", "Tisknout pozadí");
    backgroundLayout->addWidget(CBCelyPapir, 3, 0, 1, 2);
    backgroundLayout->addWidget(CBTisknoutPozadi, 3, 2, 1, 2);
    rasterLayout->addWidget(background, 3, 0, 1, 2);
    Pages->addTab(raster, QStringLiteral("Rastr"));

    // ---- "Oddíly"
    auto* sections = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sections);
    auto* sectionGroup = new QGroupBox(QStringLiteral("Nastavení oddílů:"), sections);
    auto* sectionGrid = new QGridLayout(sectionGroup);
    static const char* const checkNames[5] = {"CBOddZ", "CBOddH", "CBOddT", "CBOddK", "CBOddP"};
    static const char* const heightNames[5] = {"EditHZ", "EditHH", "EditHT", "EditHK", "EditHP"};
    for (int s = 0; s < 5; ++s) {
        CBOddil[s] = Check(sectionGroup, checkNames[s], SectionNames[s]);
        EditVyska[s] = Edit(sectionGroup, heightNames[s]);
        sectionGrid->addWidget(CBOddil[s], s, 0);
        sectionGrid->addWidget(new QLabel(QStringLiteral("Výška:"), sectionGroup), s, 1);
        sectionGrid->addWidget(EditVyska[s], s, 2);
    }
    sectionsLayout->addWidget(sectionGroup);
    auto* paging = new QTabWidget(sections);
    auto* tab1 = new QWidget;
    auto* tab1Layout = new QVBoxLayout(tab1);
    CBNoveTelo = Check(tab1, "CbNtNs", "Nové tělo na novou stránku");
    CBOdstrPoZac = Check(tab1, "CbNsZac", "Odstránkovat po začátku sestavy");
    CBOdstrPredKon = Check(tab1, "CbNsKon", "Odstránkovat před koncem sestavy");
    CBNeHlavaPosl = Check(tab1, "CbNePosledniHlava", "Na poslední stránce netisknout hlavu");
    // Only meaningful together with CBOdstrPredKon. The toggle handler below enables it, and
    // clears it when that box is unchecked.
    CBNeHlavaPosl->setEnabled(false);
    for (QCheckBox* b : {CBNoveTelo, CBOdstrPoZac, CBOdstrPredKon, CBNeHlavaPosl})
        tab1Layout->addWidget(b);
    paging->addTab(tab1, QStringLiteral("Stránkování"));
    auto* tab2 = new QWidget;
    auto* tab2Layout = new QVBoxLayout(tab2);
    CBNeHlavaPrvni = Check(tab2, "CbNePrvniHlava", "Na první stránce netisknout hlavu");
    CBPataPrvni = Check(tab2, "CbPouzePrvniPata", "Patu tisknout pouze na první stránce");
    CBNePataPosl = Check(tab2, "CbNePosledniPata", "Na poslední stránce netisknout patu");
    CBKonecKPate = Check(tab2, "CbKonecKPate", "Konec sestavy zarovnat k patě");
    for (QCheckBox* b : {CBNeHlavaPrvni, CBPataPrvni, CBNePataPosl, CBKonecKPate})
        tab2Layout->addWidget(b);
    paging->addTab(tab2, QStringLiteral("Upřesnění"));
    sectionsLayout->addWidget(paging);
    Pages->addTab(sections, QStringLiteral("Oddíly"));

    // ---- "Skupiny"
    auto* groups = new QGroupBox(QStringLiteral("Nastavení skupin:"));
    auto* groupsLayout = new QGridLayout(groups);
    ListSkupiny = new QListWidget(groups);
    ListSkupiny->setObjectName(QStringLiteral("ListSkupiny"));
    BtnIns = new QPushButton(QStringLiteral("Ins"), groups);
    BtnIns->setObjectName(QStringLiteral("BtnIns"));
    BtnDel = new QPushButton(QStringLiteral("Del"), groups);
    BtnDel->setObjectName(QStringLiteral("BtnDel"));
    // ShowGroup enables it only when the selected group is the last one, which is the only group
    // the delete handler accepts.
    BtnDel->setEnabled(false);
    groupsLayout->addWidget(new QLabel(QStringLiteral("Skupiny:"), groups), 0, 0);
    groupsLayout->addWidget(ListSkupiny, 1, 0, 4, 1);
    groupsLayout->addWidget(BtnIns, 1, 1);
    groupsLayout->addWidget(BtnDel, 2, 1);
    EditSkupVyraz = Edit(groups, "EditSkupVyraz", 0);
    SbSkupVyraz = new QToolButton(groups);
    SbSkupVyraz->setObjectName(QStringLiteral("SbSkupVyraz"));
    SbSkupVyraz->setText(QStringLiteral("..."));
    groupsLayout->addWidget(new QLabel(QStringLiteral("Skupinový výraz:"), groups), 5, 0);
    groupsLayout->addWidget(EditSkupVyraz, 6, 0);
    groupsLayout->addWidget(SbSkupVyraz, 6, 1);
    CBSkupZac = Check(groups, "CBSkupZac", "Začátek");
    CBSkupKon = Check(groups, "CBSkupKon", "Konec");
    EditSkupZac = Edit(groups, "EditSkupZac");
    EditSkupKon = Edit(groups, "EditSkupKon");
    groupsLayout->addWidget(CBSkupZac, 7, 0);
    groupsLayout->addWidget(new QLabel(QStringLiteral("Výška oddílu:"), groups), 8, 0);
    groupsLayout->addWidget(EditSkupZac, 8, 1);
    groupsLayout->addWidget(CBSkupKon, 9, 0);
    groupsLayout->addWidget(new QLabel(QStringLiteral("Výška oddílu:"), groups), 10, 0);
    groupsLayout->addWidget(EditSkupKon, 10, 1);
    CBSkupNovaStr = Check(groups, "CBSkupNovaStr", "Novou skupinu na novou stránku");
    CBSkupNazev = Check(groups, "CBSkupNazev", "Skupinová položka podle názvu");
    groupsLayout->addWidget(CBSkupNovaStr, 11, 0, 1, 2);
    groupsLayout->addWidget(CBSkupNazev, 12, 0, 1, 2);
    Pages->addTab(groups, QStringLiteral("Skupiny"));

    // The help line is tied to the group-expression edit through LimitExpressionEdit.
    LabelHelp = report::NewHelpLine(this);
    report::LimitExpressionEdit(EditSkupVyraz, LabelHelp);
    auto* bottom = new QHBoxLayout;
    AddOkCancel(this, bottom, QStringLiteral("Konec"), OKBtn, CancelBtn);
    layout->addLayout(bottom);

    // All ten spin boxes trigger TakePaper, including the background ones that TakePaper does not
    // read. Calls made while m_busy is set return at once.
    for (QSpinBox* spin : {SELevy, SEPravy, SEHorni, SEDolni, SESloupce, SEMezera, SEPozL, SEPozH, SEPozS, SEPozV})
        connect(spin, &QSpinBox::valueChanged, this, [this] { TakePaper(); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{RBVyska, RBSirka, CBZmenaOrientace})
        connect(b, &QAbstractButton::toggled, this, [this] { TakePaper(); });
    // Only the body height (section 2) affects the label size text, so only that edit is
    // connected.
    connect(EditVyska[2], &QLineEdit::textChanged, this, [this] { TakePaper(); });
    // QComboBox::activated fires only on user choice. FillFormats's setCurrentIndex therefore
    // never reaches FormatChosen, and the handlers call it themselves.
    connect(CBFormat, &QComboBox::activated, this, [this](int index) { FormatChosen(index); });
    connect(RBGraficky, &QRadioButton::toggled, this, [this](bool graphic) {
        GroupRastr->setVisible(graphic);
        GroupRoztec->setVisible(!graphic);
    });
    connect(CBVychozi, &QCheckBox::toggled, this, [this] { UpdateBackground(); });
    connect(CBCelyPapir, &QCheckBox::toggled, this, [this] { UpdateBackground(); });
    // Unchecking also clears the dependent box, so Values() never stores its bit without this one.
    connect(CBOdstrPredKon, &QCheckBox::toggled, this, [this](bool on) {
        CBNeHlavaPosl->setEnabled(on);
        if (!on)
            CBNeHlavaPosl->setChecked(false);
    });
    connect(CBUnits, &QComboBox::activated, this, [this](int unit) { SetUnits(unit); });
    // Edits the selected format in place, saves the list, then refills and reselects the same
    // index. FormatChosen then reapplies the possibly changed size and margin limits.
    connect(BtnUkaz, &QPushButton::clicked, this, [this] {
        const int index = CBFormat->currentIndex();
        if (!m_report || index < 0)
            return;
        report::TListFormatu& formats = m_report->PaperFormats();
        formats.EditFormat(index, index >= 17, m_unit, UnitName());
        SaveFormats(formats, m_report->IniFileName);
        FillFormats(index);
        FormatChosen(index);
    });
    // The new format starts from the paper size currently in m_values. It is appended, so its
    // index is Count() − 1 after Add.
    connect(BtnPridej, &QPushButton::clicked, this, [this] {
        if (!m_report)
            return;
        report::TListFormatu& formats = m_report->PaperFormats();
        report::TFormatPapiru format{QStringLiteral("uživ. formát"), m_values.PaperWidth, m_values.PaperHeight};
        if (report::EditPaperFormat(format, true, m_unit, UnitName()) != platform::IdOk)
            return;
        formats.Add(format.Name, format.Width, format.Height);
        SaveFormats(formats, m_report->IniFileName);
        FillFormats(formats.Count() - 1);
        FormatChosen(formats.Count() - 1);
    });
    // Formats below index 17 are never removed. After a confirmed delete the selection falls back
    // to format 0, which FormatChosen applies to m_values.
    connect(BtnVynech, &QPushButton::clicked, this, [this] {
        const int index = CBFormat->currentIndex();
        if (!m_report || index < 17)
            return;
        if (DesignerBox(QStringLiteral("Potvrzení"), QStringLiteral("Zrušit vybraný uživatelský formát?"),
                        platform::MbYesNo | platform::MbIconQuestion) != platform::IdYes)
            return;
        report::TListFormatu& formats = m_report->PaperFormats();
        formats.Delete(index);
        SaveFormats(formats, m_report->IniFileName);
        FillFormats(0);
        FormatChosen(0);
    });
    connect(ListSkupiny, &QListWidget::currentRowChanged, this, [this](int row) { ShowGroup(row); });
    // Appends a group with default heights and no expression. The owner is notified through
    // GroupsChanged before the list is rebuilt with the new group selected.
    connect(BtnIns, &QPushButton::clicked, this, [this] {
        if (!m_doc)
            return;
        report::TTemplateModel& model = m_doc->Model();
        const int g = model.Skupiny().Count();
        model.AddGroup(g, QString(), false, DefaultGroupHeight, false, DefaultGroupHeight, false);
        if (GroupsChanged)
            GroupsChanged();
        FillGroups(g);
    });
    // Only the last group can be removed. After removal nothing is selected, so the group fields
    // are disabled by FillGroups(−1).
    connect(BtnDel, &QPushButton::clicked, this, [this] {
        if (!m_doc || m_group < 0 || m_group != m_doc->Model().Skupiny().Count() - 1)
            return;
        if (DesignerBox(QStringLiteral("Potvrzení"),
                        QStringLiteral("Opravdu smazat vybranou skupinu včetně případných vložených prvků sestavy?"),
                        platform::MbYesNo | platform::MbIconQuestion) != platform::IdYes)
            return;
        m_doc->Model().DeleteGroup(m_group);
        m_group = -1;
        if (GroupsChanged)
            GroupsChanged();
        FillGroups(-1);
        BtnDel->setEnabled(false);
    });
    // textEdited and clicked fire only on user action, not on setText or setChecked. So ShowGroup
    // can load a group's values without StoreGroup writing them straight back.
    for (QLineEdit* e : {EditSkupVyraz, EditSkupZac, EditSkupKon})
        connect(e, &QLineEdit::textEdited, this, [this] { StoreGroup(); });
    for (QCheckBox* b : {CBSkupZac, CBSkupKon, CBSkupNovaStr})
        connect(b, &QCheckBox::clicked, this, [this] { StoreGroup(); });
    // The expression builder gets no data sources when no document is loaded. The edit and the
    // group change only if the builder returns true.
    connect(SbSkupVyraz, &QToolButton::clicked, this, [this] {
        QString text = ui::StoredTextOf(EditSkupVyraz);
        const report::TBuilderSources sources =
            m_doc ? report::BuilderSourcesOf(m_report, m_doc->Model()) : report::TBuilderSources{};
        if (report::EditExpression(this, text, sources, true, EditorEnvironment().SledPodle)) {
            ui::ShowStoredText(EditSkupVyraz, text);
            StoreGroup();
        }
    });
    // Checking RBGraficky fires its toggled handler, so the raster-size group starts visible. The
    // dialog opens on the paper tab.
    RBGraficky->setChecked(true);
    SetUnits(0);
    Pages->setCurrentIndex(1);
}

QString TSestDlg::UnitName() const
{
    // The index is clamped, so an out-of-range m_unit still yields a name.
    return QStringLiteral("(") + QString::fromLatin1(UnitNames[std::clamp(m_unit, 0, 4)]) + QStringLiteral(")");
}

// Loads a document into the dialog, with report possibly null; the report-derived fields then stay
// empty and no formats or pictures are listed. m_busy is held until every widget is set, so the
// many change signals do not run TakePaper on half-loaded state.
void TSestDlg::ShowDocument(TDesignDocument& doc, report::TSestavaTyp* report, int displayUnit)
{
    m_doc = &doc;
    m_report = report;
    m_busy = true;
    // Stored values are written into the spins as they are, which is treated as unit 0. The final
    // SetUnits call converts them into displayUnit.
    m_unit = 0;
    m_values = ReportSettingsOf(doc);
    const TReportSettingsValues& v = m_values;
    for (QSpinBox* spin : {SELevy, SEPravy, SEHorni, SEDolni, SEMezera, SEPozL, SEPozH, SEPozS, SEPozV})
        spin->setRange(0, MaxDesignLength);
    // The margin limits go back to the defaults because no format is applied here.
    // ApplyMarginLimits runs after the margins are set, so a larger stored margin raises the
    // maximum instead of being clipped.
    m_sideMarginLimit = DefaultSideMarginLimit;
    m_endMarginLimit = DefaultEndMarginLimit;
    EditPopis->setText(v.Description);
    const QFileInfo file(report ? report->GetReportFileName() : QString());
    EditSoubor->setText(file.fileName());
    // A bare file name has the path ".", which is shown as an empty folder.
    EditSlozka->setText(file.path() == QStringLiteral(".") ? QString() : file.path());
    ENumCopies->setText(report ? QString::number(report->PrintCopies) : QString());
    EStartPage->setText(report ? QString::number(report->StartPage) : QString());
    EEndPage->setText(report ? QString::number(report->EndPage) : QString());
    EMaxRecords->setText(report ? QString::number(report->MaxRecords) : QString());
    SELevy->setValue(v.LeftMargin);
    SEPravy->setValue(v.RightMargin);
    SEHorni->setValue(v.TopMargin);
    SEDolni->setValue(v.BottomMargin);
    ApplyMarginLimits();
    SESloupce->setValue(std::clamp(v.Columns, 1, 99));
    SEMezera->setValue(std::clamp(v.ColumnGap, 0, MaxDesignLength));
    (v.Orientation == 1 ? RBSirka : RBVyska)->setChecked(true);
    CBZmenaOrientace->setChecked(v.OrientationChangeable);
    // A valid stored size is looked up in the format list, and FindOrAdd may add it. Otherwise
    // format stays −1 and the combo shows no selection.
    int format = -1;
    if (report && report::ValidPaperSize(v.PaperWidth, v.PaperHeight))
        format = report->PaperFormats().FindOrAdd(v.PaperWidth, v.PaperHeight);
    FillFormats(format);
    (v.CharRaster ? RBZnakovy : RBGraficky)->setChecked(true);
    RBRoztec[std::clamp(v.CharPitch, 0, 2)]->setChecked(true);
    CBZobrazovat->setChecked(v.ShowRaster);
    CBZarovnavat->setChecked(v.SnapRaster);
    EditRastrX->setText(v.RasterX);
    EditRastrY->setText(v.RasterY);
    CBPozadi->clear();
    if (report) {
        QStringList pictures;
        report->GetPictureNames(pictures);
        CBPozadi->addItems(pictures);
    }
    CBPozadi->setCurrentText(v.BackgroundFile);
    CBVychozi->setChecked(v.DefaultBackground);
    CBTisknoutPozadi->setChecked(v.PrintBackground);
    CBCelyPapir->setChecked(v.WholePaper);
    SEPozL->setValue(std::clamp(v.BackgroundRect.left(), 0, MaxDesignLength));
    SEPozH->setValue(std::clamp(v.BackgroundRect.top(), 0, MaxDesignLength));
    SEPozS->setValue(std::clamp(v.BackgroundRect.width(), 0, MaxDesignLength));
    SEPozV->setValue(std::clamp(v.BackgroundRect.height(), 0, MaxDesignLength));
    for (int s = 0; s < 5; ++s) {
        CBOddil[s]->setChecked(v.SectionVisible[s]);
        EditVyska[s]->setText(v.SectionHeight[s]);
    }
    // Each paging checkbox mirrors one bit of one section's option word. Values() writes back the
    // same section/bit pairs.
    const auto bit = [&v](int section, int b) { return (v.SectionOptions[section] & b) != 0; };
    CBNoveTelo->setChecked(bit(report::snBody, report::soBit0));
    CBOdstrPoZac->setChecked(bit(report::snReportStart, report::soBit0));
    CBOdstrPredKon->setChecked(bit(report::snReportEnd, report::soBit0));
    CBNeHlavaPosl->setEnabled(CBOdstrPredKon->isChecked());
    CBNeHlavaPosl->setChecked(bit(report::snPageHead, report::soBit1));
    CBNeHlavaPrvni->setChecked(bit(report::snPageHead, report::soBit0));
    CBNePataPosl->setChecked(bit(report::snPageFoot, report::soBit0));
    CBPataPrvni->setChecked(bit(report::snPageFoot, report::soBit1));
    CBKonecKPate->setChecked(bit(report::snReportEnd, report::soBit1));
    FillGroups(-1);
    LockPaperSettings(doc.IsDetail());
    UpdateBackground();
    m_busy = false;
    // m_busy is already cleared, so this TakePaper actually rebuilds the paper fields of m_values
    // from the loaded widgets and draws the preview. SetUnits then converts everything into the
    // requested display unit.
    TakePaper();
    SetUnits(std::clamp(displayUnit, 0, 4));
}

// Saves and restores m_busy, so it can run inside other busy sections. An out-of-range select
// leaves the combo with no current item. It does not touch m_values.
void TSestDlg::FillFormats(int select)
{
    const bool busy = m_busy;
    m_busy = true;
    CBFormat->clear();
    if (m_report) {
        report::TListFormatu& formats = m_report->PaperFormats();
        for (int i = 0; i < formats.Count(); ++i)
            CBFormat->addItem(formats.Name(i));
    }
    CBFormat->setCurrentIndex(select < CBFormat->count() ? select : -1);
    const bool user = CBFormat->currentIndex() >= 17;
    BtnVynech->setEnabled(user);
    BtnUkaz->setText(user ? QStringLiteral("Oprav") : QStringLiteral("Ukaž"));
    m_busy = busy;
}

// Copies the chosen size into m_values and caps each margin at half of the paper's width or height
// taken from Paper(). For example, a width of 800 allows side margins up to 400. Invalid indices
// or a missing report are ignored.
void TSestDlg::FormatChosen(int index)
{
    if (!m_report || index < 0 || index >= m_report->PaperFormats().Count())
        return;
    const report::TFormatPapiru& format = m_report->PaperFormats().GetFormat(index);
    m_values.PaperWidth = format.Width;
    m_values.PaperHeight = format.Height;
    const report::TTemplatePaper paper = m_values.Paper();
    m_sideMarginLimit = paper.PaperWidth() / 2;
    m_endMarginLimit = paper.PaperHeight() / 2;
    ApplyMarginLimits();
    const bool user = index >= 17;
    BtnVynech->setEnabled(user);
    BtnUkaz->setText(user ? QStringLiteral("Oprav") : QStringLiteral("Ukaž"));
    TakePaper();
}

// Refreshes only the paper-tab part of m_values; the other tabs are read in Values(). Spin values
// are converted from the display unit m_unit into stored units.
void TSestDlg::TakePaper()
{
    if (m_busy)
        return;
    TReportSettingsValues& v = m_values;
    v.Orientation = RBSirka->isChecked() ? 1 : 0;
    v.OrientationChangeable = CBZmenaOrientace->isChecked();
    v.LeftMargin = report::UnitToInch(SELevy->value(), m_unit);
    v.RightMargin = report::UnitToInch(SEPravy->value(), m_unit);
    v.TopMargin = report::UnitToInch(SEHorni->value(), m_unit);
    v.BottomMargin = report::UnitToInch(SEDolni->value(), m_unit);
    v.ColumnGap = report::UnitToInch(SEMezera->value(), m_unit);
    v.Columns = ColumnsFromText(SESloupce->text());
    const TPaperPreview preview = PaperPreviewOf(Preview->width(), Preview->height(), v);
    LabelSize->setText(preview.SizeText);
    LabelPrintable->setText(preview.PrintableText);
    // Whole-number body text is converted to stored units so it matches the other lengths in the
    // label. Any other text is passed on as it is.
    const QString body = IsWhole(EditVyska[2]->text())
                             ? QString::number(report::UnitTextToInch(EditVyska[2]->text(), 0, m_unit))
                             : EditVyska[2]->text();
    LabelStitek->setText(LabelSizeText(v, body));
    Preview->update();
}

// Recomputes the geometry from the box size instead of caching it, so resizes and m_values changes
// are picked up. The grey shadow is offset by the 3 pixels PaperPreviewOf reserves.
void TSestDlg::PaintPreview(QWidget* box)
{
    QPainter painter(box);
    const TPaperPreview p = PaperPreviewOf(box->width(), box->height(), m_values);
    if (p.Sheet.isNull())
        return;
    painter.fillRect(p.Sheet.translated(3, 3), Qt::gray);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(p.Sheet);
    if (!p.Valid)
        return;
    // An 8×8 pixmap with cyan on alternating pixels of each row gives the printable cells a dotted
    // fill.
    QPixmap dots(8, 8);
    dots.fill(Qt::white);
    {
        QPainter d(&dots);
        d.setPen(QColor(Qt::cyan));
        for (int y = 0; y < 8; ++y)
            for (int x = y % 2; x < 8; x += 2)
                d.drawPoint(x, y);
    }
    painter.setPen(Qt::blue);
    painter.setBrush(QBrush(dots));
    for (int r = 0; r < p.Rows; ++r)
        for (int c = 0; c < p.Columns; ++c)
            painter.drawRect(p.Printable.left() + c * p.Pitch, p.Printable.top() + r * p.RowHeight,
                             std::max(p.CellWidth, 1), std::max(p.RowHeight, 1));
}

// The unit index is clamped to 0–4. Conversion happens only when the unit really changes; the
// combo, unit label and group fields are refreshed every time.
void TSestDlg::SetUnits(int unit)
{
    unit = std::clamp(unit, 0, 4);
    if (unit != m_unit) {
        const bool busy = m_busy;
        m_busy = true;
        for (QSpinBox* spin : {SELevy, SEPravy, SEHorni, SEDolni, SEMezera, SEPozL, SEPozH, SEPozS, SEPozV}) {
            // Each value goes through stored units using the old m_unit. The range is widened
            // before setValue so the converted value is not clipped by the old unit's range.
            const int inch = report::UnitToInch(spin->value(), m_unit);
            spin->setRange(0, report::InchToUnit(MaxDesignLength, unit));
            spin->setValue(report::InchToUnit(inch, unit));
        }
        for (QLineEdit* edit : EditVyska)
            edit->setText(report::InchToUnitText(report::UnitTextToInch(edit->text(), 0, m_unit), unit));
        // m_unit changes only after all conversions have read the old unit. ApplyMarginLimits must
        // follow so its limits use the new unit.
        m_unit = unit;
        ApplyMarginLimits();
        m_busy = busy;
    }
    CBUnits->setCurrentIndex(m_unit);
    LabelUnit->setText(UnitName());
    // Group heights are shown in the display unit, so the selected group is redrawn.
    if (m_group >= 0)
        ShowGroup(m_group);
}

// Each margin's maximum becomes its limit converted to the display unit, but never less than the
// current value, so setting it cannot clip a stored margin. m_busy keeps TakePaper from reacting.
void TSestDlg::ApplyMarginLimits()
{
    const bool busy = m_busy;
    m_busy = true;
    const auto limit = [this](QSpinBox* spin, int inch) {
        spin->setMaximum(std::max(report::InchToUnit(std::clamp(inch, 0, MaxDesignLength), m_unit), spin->value()));
    };
    limit(SELevy, m_sideMarginLimit);
    limit(SEPravy, m_sideMarginLimit);
    limit(SEHorni, m_endMarginLimit);
    limit(SEDolni, m_endMarginLimit);
    m_busy = busy;
}

// For detail documents this disables paper format, orientation, margins, the page-head and
// page-foot sections (indices 1 and 4) and two paging boxes. done() also skips the printer-margin
// check for detail documents.
void TSestDlg::LockPaperSettings(bool locked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{GroupFormat, GroupOrientace, GroupOkraje, CBOddil[1],
                                                      EditVyska[1], CBOddil[4], EditVyska[4], CBNeHlavaPrvni,
                                                      CBNePataPosl})
        w->setEnabled(!locked);
}

// Background file and print options are editable only when the default is unchecked. The placement
// spins are editable only when, in addition, the background does not cover the whole paper.
void TSestDlg::UpdateBackground()
{
    const bool own = !CBVychozi->isChecked();
    CBPozadi->setEnabled(own);
    CBTisknoutPozadi->setEnabled(own);
    CBCelyPapir->setEnabled(own);
    const bool placed = own && !CBCelyPapir->isChecked();
    for (QSpinBox* spin : {SEPozL, SEPozH, SEPozS, SEPozV})
        spin->setEnabled(placed);
    TakePaper();
}

void TSestDlg::FillGroups(int select)
{
    // Signals are blocked while the list is rebuilt so transient row changes do not reach
    // ShowGroup. The setCurrentRow afterwards does fire, because after clear() the current row is
    // −1.
    ListSkupiny->blockSignals(true);
    ListSkupiny->clear();
    const int count = m_doc ? m_doc->Model().Skupiny().Count() : 0;
    for (int g = 0; g < count; ++g)
        ListSkupiny->addItem(GroupName(g));
    ListSkupiny->blockSignals(false);
    if (select >= 0 && select < count)
        ListSkupiny->setCurrentRow(select);
    else
        ShowGroup(-1);
}

// m_group is set to −1 whenever GetSkupina yields no group, which also disables every group field.
// A missing start or end section shows as unchecked with height 0.
void TSestDlg::ShowGroup(int g)
{
    const report::TPolSkup* group = m_doc ? m_doc->Model().Skupiny().GetSkupina(g) : nullptr;
    m_group = group ? g : -1;
    for (QWidget* w : std::initializer_list<QWidget*>{EditSkupVyraz, SbSkupVyraz, CBSkupZac, CBSkupKon, EditSkupZac,
                                                      EditSkupKon, CBSkupNovaStr, CBSkupNazev})
        w->setEnabled(group != nullptr);
    BtnDel->setEnabled(group && g == m_doc->Model().Skupiny().Count() - 1);
    if (!group)
        return;
    ui::ShowStoredText(EditSkupVyraz, group->Expression);
    CBSkupZac->setChecked(group->StartSection && group->StartSection->Visible);
    CBSkupKon->setChecked(group->EndSection && group->EndSection->Visible);
    EditSkupZac->setText(report::InchToUnitText(group->StartSection ? group->StartSection->Height : 0, m_unit));
    EditSkupKon->setText(report::InchToUnitText(group->EndSection ? group->EndSection->Height : 0, m_unit));
    CBSkupNovaStr->setChecked(group->NewPage);
    // The name box is derived here: it is checked when the expression is non-empty and does not
    // start with a digit. For example, "3" leaves it unchecked, while "Name" checks it.
    CBSkupNazev->setChecked(!group->Expression.isEmpty() && !group->Expression.at(0).isDigit());
}

// Writes into the document model at once, so group edits stay even if the dialog is cancelled. It
// does nothing when no group is selected.
void TSestDlg::StoreGroup()
{
    report::TPolSkup* group = m_doc ? m_doc->Model().Skupiny().GetSkupina(m_group) : nullptr;
    if (!group)
        return;
    group->Expression = ui::StoredTextOf(EditSkupVyraz);
    group->NewPage = CBSkupNovaStr->isChecked();
    // Whole-number text is converted and clamped to 0..MaxDesignLength; any other text gives
    // DefaultGroupHeight. For example, "abc" stores 24.
    const auto height = [this](const QLineEdit* edit) {
        return IsWhole(edit->text())
                   ? std::clamp(report::UnitTextToInch(edit->text(), DefaultGroupHeight, m_unit), 0, MaxDesignLength)
                   : DefaultGroupHeight;
    };
    if (group->StartSection) {
        group->StartSection->Visible = CBSkupZac->isChecked();
        group->StartSection->Height = height(EditSkupZac);
    }
    if (group->EndSection) {
        group->EndSection->Visible = CBSkupKon->isChecked();
        group->EndSection->Height = height(EditSkupKon);
    }
}

// Starts from m_values, whose paper fields come from TakePaper, and adds the current state of
// every other tab. CharPitch keeps its earlier value if no pitch button is checked.
TReportSettingsValues TSestDlg::Values() const
{
    TReportSettingsValues v = m_values;
    v.CharRaster = RBZnakovy->isChecked();
    for (int i = 0; i < 3; ++i)
        if (RBRoztec[i]->isChecked())
            v.CharPitch = i;
    v.ShowRaster = CBZobrazovat->isChecked();
    v.SnapRaster = CBZarovnavat->isChecked();
    v.RasterX = EditRastrX->text();
    v.RasterY = EditRastrY->text();
    v.DefaultBackground = CBVychozi->isChecked();
    v.PrintBackground = CBTisknoutPozadi->isChecked();
    v.BackgroundFile = CBPozadi->currentText();
    v.WholePaper = CBCelyPapir->isChecked();
    v.BackgroundRect = QRect(report::UnitToInch(SEPozL->value(), m_unit), report::UnitToInch(SEPozH->value(), m_unit),
                             report::UnitToInch(SEPozS->value(), m_unit), report::UnitToInch(SEPozV->value(), m_unit));
    v.Description = EditPopis->text();
    for (int s = 0; s < 5; ++s) {
        v.SectionVisible[s] = CBOddil[s]->isChecked();
        const QString text = EditVyska[s]->text();
        // Whole-number heights are stored as text in stored units. Any other text is kept as
        // typed.
        v.SectionHeight[s] = IsWhole(text) ? QString::number(report::UnitTextToInch(text, 0, m_unit)) : text;
    }
    const auto set = [&v](int section, int b, bool on) {
        v.SectionOptions[section] = on ? (v.SectionOptions[section] | b) : (v.SectionOptions[section] & ~b);
    };
    set(report::snBody, report::soBit0, CBNoveTelo->isChecked());
    set(report::snReportStart, report::soBit0, CBOdstrPoZac->isChecked());
    set(report::snReportEnd, report::soBit0, CBOdstrPredKon->isChecked());
    set(report::snPageHead, report::soBit1, CBNeHlavaPosl->isChecked());
    set(report::snPageHead, report::soBit0, CBNeHlavaPrvni->isChecked());
    set(report::snPageFoot, report::soBit0, CBNePataPosl->isChecked());
    set(report::snPageFoot, report::soBit1, CBPataPrvni->isChecked());
    set(report::snReportEnd, report::soBit1, CBKonecKPate->isChecked());
    v.Unit = m_unit;
    return v;
}

// A negative page shows all tabs; otherwise only that tab stays visible. A non-negative group
// selects that row, which shows the group through currentRowChanged.
void TSestDlg::ShowPage(int page, int group)
{
    for (int i = 0; i < Pages->count(); ++i)
        Pages->setTabVisible(i, page < 0 || i == page);
    if (page >= 0 && page < Pages->count())
        Pages->setCurrentIndex(page);
    if (group >= 0)
        ListSkupiny->setCurrentRow(group);
}

// Unlike ShowPage, this reveals and selects one tab without hiding the others.
void TSestDlg::ActivatePage(int page)
{
    if (page >= 0 && page < Pages->count()) {
        Pages->setTabVisible(page, true);
        Pages->setCurrentIndex(page);
    }
}

void TSestDlg::done(int result)
{
    // The printer-margin check runs only on acceptance with a graphic raster, and not for detail
    // documents.
    if (result == QDialog::Accepted && RBGraficky->isChecked() && !(m_doc && m_doc->IsDetail())) {
        TReportSettingsValues v = Values();
        if (!report::MarginsFitPrinter(v.Orientation, v.LeftMargin, v.TopMargin, v.RightMargin, v.BottomMargin)) {
            const int answer = DesignerBox(
                QStringLiteral("Potvrzení"),
                QStringLiteral("Nastavené okraje tisku jsou menší, než umožňuje připojená tiskárna. "
                               "Upravit velikost okrajů podle možností tiskárny?"),
                platform::MbYesNoCancel | platform::MbIconQuestion);
            // Cancel leaves the dialog open by returning before QDialog::done. No accepts the
            // margins unchanged.
            if (answer == platform::IdCancel)
                return;
            if (answer == platform::IdYes) {
                // The adjusted margins are written back to the spins in the display unit while
                // busy. A single TakePaper then brings m_values and the preview in line before the
                // dialog closes.
                int l = v.LeftMargin, t = v.TopMargin, r = v.RightMargin, b = v.BottomMargin;
                report::AdjustMarginsToPrinter(l, t, r, b);
                m_busy = true;
                SELevy->setValue(report::InchToUnit(l, m_unit));
                SEHorni->setValue(report::InchToUnit(t, m_unit));
                SEPravy->setValue(report::InchToUnit(r, m_unit));
                SEDolni->setValue(report::InchToUnit(b, m_unit));
                m_busy = false;
                TakePaper();
            }
        }
    }
    QDialog::done(result);
}

} // namespace designer
