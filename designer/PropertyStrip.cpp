/*
 * Builds a row of hidden widget panels, one per group of element kinds, that edit the focused
 * element of a TDesignDocument in place. ShowElementProperties fills the controls from the focused
 * element while m_showing is set, then shows the one panel StripPanelOf picks. While that flag is
 * set, Apply and the guarded handlers ignore change signals. A user action picks its targets (Set
 * for a kind range, FocusedSet, or the single-selection check), and Apply changes each target,
 * notifies the document and calls Record, which hands the change kind to the Changed callback.
 * Typed text changes the element at each keystroke but is recorded only when editing finishes.
 */
#include "designer/PropertyStrip.h"

#include "designer/DesignDocument.h"
#include "designer/DlgKonfPrvku.h"
#include "designer/ElementEdit.h"
#include "designer/ListVariant.h"
#include "designer/EditorEnvironment.h"
#include "designer/Palette.h"
#include "report/draw/SestBarc.h"
#include "report/run/SestTyp.h"
#include "ui/RaTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

namespace designer {

namespace {

// Item i of each palette combo is named by entry i here and coloured by report::Palette[i], so a
// combo index from 0 to 16 indexes both.
const char* const PaletteNames[17] = {"černá",  "kaštanová", "zelená",    "olivová",      "ultramarínová", "purpurová",
                                      "šedozelená", "šedá",  "stříbrná",  "červená",      "žlutozelená",   "žlutá",
                                      "modrá",  "růžová",    "akvamarínová", "bílá",       "uživatelská 1"};
// Gives the fill style combo's icons by item index; the index itself is what BrushStyle stores.
const Qt::BrushStyle BrushStyles[8] = {Qt::SolidPattern, Qt::NoBrush,    Qt::HorPattern,  Qt::VerPattern,
                                       Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
// Holds bit i (1 << i) for edge toggle i. The barcode and paint box options use the same values
// 0x10, 0x20 and 0x40 for their own bits.
const int EdgeFlags[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
// The most characters a data element keeps of its source text, and the input limit of the picture
// file edit.
constexpr int MaxStripText = 255;
// The least room the kind panels keep between the edits and the coordinates.
constexpr int MinKindRoom = 60;

// Draws a colour sample for combo items. With no pen the filled rectangle covers 14 by 8 pixels,
// leaving a white margin of 2 on each side of the 18 by 12 pixmap (2 + 14 + 2 = 18, 2 + 8 + 2 =
// 12).
QIcon Swatch(const QColor& color, Qt::BrushStyle style = Qt::SolidPattern)
{
    QPixmap pixmap(18, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(color, style));
    painter.drawRect(2, 2, 14, 8); // inset by 2 pixels
    return QIcon(pixmap);
}

// Each panel starts hidden; ShowElementProperties shows at most one of them for the focused
// element.
QFrame* KindPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    panel->hide();
    return panel;
}

// Names the widget and appends it to the panel's row, returning it with its own type so the caller
// can go on setting it up.
template <class T> T* Add(QFrame* panel, T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    panel->layout()->addWidget(widget);
    return widget;
}

// A checkable button whose check state mirrors one option bit; its clicked signal makes the
// change.
QToolButton* Toggle(QFrame* panel, const QString& name, const QString& text)
{
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setText(text);
    panel->layout()->addWidget(button);
    return button;
}

// Items 0 to 16 are the palette colours. With withOther an 18th item, index 17, follows, whose
// icon ShowElementProperties repaints with CustomFill. A combo without it passes its index
// straight into report::Palette.
QComboBox* PaletteCombo(QFrame* panel, const char* name, bool withOther)
{
    auto* combo = Add(panel, new QComboBox(panel), name);
    // the longest names shorten in the closed combo; the list shows them whole
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    for (int i = 0; i < 17; ++i)
        combo->addItem(Swatch(report::ToQColor(report::Palette[i])), QString::fromUtf8(PaletteNames[i]));
    if (withOther)
        combo->addItem(Swatch(Qt::white), QStringLiteral("jiná barva..."));
    return combo;
}

// setChecked does not emit clicked, so showing an element's state through here never changes the
// element.
void SetChecked(QAbstractButton* button, bool on)
{
    button->setChecked(on);
}

} // namespace

// Puts every kind panel into one scrolled row between two arrow buttons. The arrows stay hidden
// until the row needs more width than the strip has.
TPropertyStrip::TPropertyStrip(TDesignDocument& doc, QWidget* parent) : QFrame(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("PanelKind"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The kind panels lie in one row inside the window's width; a row wider
    // than the room left scrolls by the two arrows at its ends (and by Tab),
    // so that the strip never widens the window.
    ScrollKinds = new QScrollArea(this);
    ScrollKinds->setObjectName(QStringLiteral("ScrollKinds"));
    ScrollKinds->setFrameShape(QFrame::NoFrame);
    ScrollKinds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollKinds->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollKinds->setWidgetResizable(true);
    ScrollKinds->setMinimumWidth(MinKindRoom);
    ScrollKinds->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ScrollKinds->setBackgroundRole(QPalette::Window);
    auto* kinds = new QWidget(ScrollKinds);
    kinds->setObjectName(QStringLiteral("PanelKinds"));
    // The Build methods below parent their panels to m_kinds, so it must be set before they run.
    m_kinds = kinds;
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    BuildTexty();
    BuildRtf();
    BuildObraz();
    BuildCary();
    BuildObdelniky();
    BuildBarCode();
    BuildPaintBox();
    for (QFrame* panel : {PanelTexty, PanelRtf, PanelObraz, PanelCary, PanelObdelniky, PanelBarCode, PanelPaintBox})
        row->addWidget(panel);
    // The stretch keeps the shown panel at the left end of the row.
    row->addStretch(1);
    ScrollKinds->setWidget(kinds);

    // The arrows repeat while held and take no focus, so scrolling never pulls the keyboard focus
    // out of an edit.
    const auto arrow = [this](Qt::ArrowType type, const char* name, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setToolTip(hint);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        return button;
    };
    SBKindBack = arrow(Qt::LeftArrow, "SBKindBack", QStringLiteral("Předchozí nastavení prvku"));
    SBKindForward = arrow(Qt::RightArrow, "SBKindForward", QStringLiteral("Další nastavení prvku"));
    layout->addWidget(SBKindBack);
    layout->addWidget(ScrollKinds, 1);
    layout->addWidget(SBKindForward);
    QScrollBar* bar = ScrollKinds->horizontalScrollBar();
    // Scrolls by three quarters of the visible width, at least one pixel. For example, a 400-pixel
    // viewport moves 300 pixels per click; the scroll bar clamps the value to its range.
    const auto step = [this, bar](int direction) {
        bar->setValue(bar->value() + direction * std::max(ScrollKinds->viewport()->width() * 3 / 4, 1));
    };
    connect(SBKindBack, &QToolButton::clicked, this, [step] { step(-1); });
    connect(SBKindForward, &QToolButton::clicked, this, [step] { step(1); });
    // Shows both arrows only while the row's least width exceeds the strip's, and disables the
    // arrow whose end is reached. It runs on range and position changes, so showing another panel
    // updates it too.
    const auto arrows = [this, bar] {
        // the arrows' own room counts only when the row needs them
        const bool over = m_kinds->minimumSizeHint().width() > width();
        SBKindBack->setVisible(over);
        SBKindForward->setVisible(over);
        SBKindBack->setEnabled(bar->value() > bar->minimum());
        SBKindForward->setEnabled(bar->value() < bar->maximum());
    };
    connect(bar, &QScrollBar::rangeChanged, this, arrows);
    connect(bar, &QScrollBar::valueChanged, this, arrows);
}

void TPropertyStrip::BuildTexty()
{
    PanelTexty = KindPanel(m_kinds, "PanelTexty");
    SBPismo = Add(PanelTexty, new QToolButton(PanelTexty), "SBPismo");
    SBPismo->setText(QStringLiteral("Písmo..."));
    CBZarovnani = Add(PanelTexty, new QComboBox(PanelTexty), "CBZarovnani");
    CBZarovnani->addItems({QStringLiteral("Vlevo"), QStringLiteral("Vpravo"), QStringLiteral("Uprostřed")});
    EditText = Add(PanelTexty, new QLineEdit(PanelTexty), "EditText");
    EditText->setMinimumWidth(80); // wider where the window has room
    ui::RefuseUnencodableInput(EditText); // an element's text has no limit
    const char* const edges[4] = {"|<", "¯", ">|", "_"};
    for (int i = 0; i < 4; ++i)
        SBCarT[i] = Toggle(PanelTexty, QStringLiteral("SBCarT%1").arg(i + 1), QString::fromUtf8(edges[i]));

    connect(SBPismo, &QToolButton::clicked, this, [this] {
        if (FontCommand)
            FontCommand();
    });
    // Alignment stores the combo index clamped to 0..2, for every selected element of kinds 1 to
    // 6.
    connect(CBZarovnani, &QComboBox::activated, this, [this](int index) {
        Apply(Set(1, 6), [index](report::TSiReportElement& e) { e.Alignment = quint8(std::clamp(index, 0, 2)); },
              ckAlignment);
    });
    // Each keystroke goes into the focused element and repaints it without recording. A read-only
    // edit shows a data element's source and never writes back.
    connect(EditText, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (report::TSiReportElement* e = Focused(); e && !EditText->isReadOnly()) {
            e->Text = text;
            m_doc.NotifyElementChanged(e);
        }
    });
    // Enter or leaving the edit records the typed text once
    connect(EditText, &QLineEdit::editingFinished, this, [this] {
        // Comparing with m_shownText and then updating it keeps Enter followed by leaving the edit
        // from recording twice, and keeps leaving without typing from recording at all.
        if (Focused() && !EditText->isReadOnly() && EditText->text() != m_shownText) {
            m_shownText = EditText->text();
            Record(ckText);
        }
    });
    // The text frame toggles act on every selected element of kinds 1 to 6.
    ConnectEdgeToggles(SBCarT, 4, [this] { return Set(1, 6); });
}

void TPropertyStrip::BuildRtf()
{
    PanelRtf = KindPanel(m_kinds, "PanelRtf");
    CbZarBlok = Add(PanelRtf, new QCheckBox(QStringLiteral("Zarovnávat do bloku"), PanelRtf), "CbZarBlok");
    CbPromVys = Add(PanelRtf, new QCheckBox(QStringLiteral("Proměnná výška"), PanelRtf), "CbPromVys");
    const char* const edges[4] = {"|<", "¯", ">|", "_"};
    for (int i = 0; i < 4; ++i)
        SBCarR[i] = Toggle(PanelRtf, QStringLiteral("SBCarR%1").arg(i + 1), QString::fromUtf8(edges[i]));
    // Block alignment and variable height change the focused element only, as do the rich text
    // frame toggles below.
    connect(CbZarBlok, &QCheckBox::clicked, this, [this](bool on) {
        Apply(FocusedSet(), [on](report::TSiReportElement& e) { e.SetBlockAlign(on); }, ckElement);
    });
    connect(CbPromVys, &QCheckBox::clicked, this, [this](bool on) {
        Apply(FocusedSet(), [on](report::TSiReportElement& e) { e.SetVariableHeight(on); }, ckElement);
    });
    ConnectEdgeToggles(SBCarR, 4, [this] { return FocusedSet(); });
}

void TPropertyStrip::BuildObraz()
{
    PanelObraz = KindPanel(m_kinds, "PanelObraz");
    CBObrazFile = Add(PanelObraz, new QComboBox(PanelObraz), "CBObrazFile");
    CBObrazFile->setEditable(true);
    // as wide as about twenty characters whatever the names listed; a longer
    // name scrolls in its edit
    CBObrazFile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBObrazFile->setMinimumContentsLength(20);
    ui::RefuseUnencodableInput(CBObrazFile, MaxStripText);
    CBObrStretch = Add(PanelObraz, new QCheckBox(QStringLiteral("Podle okna"), PanelObraz), "CBObrStretch");
    CBObrPomer = Add(PanelObraz, new QCheckBox(QStringLiteral("Zachovat poměr stran"), PanelObraz), "CBObrPomer");
    CBObrVariable = Add(PanelObraz, new QCheckBox(QStringLiteral("Povolit změnu"), PanelObraz), "CBObrVariable");
    // focused only, never in a multi-selection
    const auto single = [this] {
        return Focused() && m_doc.SelectedElements().size() <= 1 ? QList<report::TSiReportElement*>{Focused()}
                                                                 : QList<report::TSiReportElement*>{};
    };
    // Skipped while the panel is being filled, so clearing and refilling the combo loads nothing.
    // The name is joined to the report's template folder, or used alone when there is no report.
    const auto loadPicture = [this, single] {
        if (m_showing)
            return;
        const QString folder = m_doc.Report() ? m_doc.Report()->TemplateFolder : QString();
        const QString name = CBObrazFile->currentText();
        Apply(single(), [&folder, &name](report::TSiReportElement& e) { e.LoadPicture(folder + name); }, ckElement);
    };
    // Both choosing from the list and finishing a typed name load the picture.
    connect(CBObrazFile, &QComboBox::activated, this, loadPicture);
    connect(CBObrazFile->lineEdit(), &QLineEdit::editingFinished, this, loadPicture);
    // The aspect box only applies to a stretched picture, so it is visible only while the stretch
    // box is checked. Each of the three boxes reruns this after its change.
    const auto click = [this] { CBObrPomer->setVisible(CBObrStretch->isChecked()); };
    connect(CBObrStretch, &QCheckBox::clicked, this, [this, single, click](bool on) {
        Apply(single(), [on](report::TSiReportElement& e) { e.SetStretch(on); }, ckElement);
        click();
    });
    connect(CBObrPomer, &QCheckBox::clicked, this, [this, single, click](bool on) {
        Apply(single(), [on](report::TSiReportElement& e) { e.SetKeepAspect(on); }, ckElement);
        click();
    });
    connect(CBObrVariable, &QCheckBox::clicked, this, [this, single, click](bool on) {
        Apply(single(), [on](report::TSiReportElement& e) { e.SetVariable(on); }, ckElement);
        click();
    });
}

void TPropertyStrip::BuildCary()
{
    PanelCary = KindPanel(m_kinds, "PanelCary");
    // This combo has no extra item, so a line colour index always lies in report::Palette.
    CBBarvaCary = PaletteCombo(PanelCary, "CBBarvaCary", false);
    SBSirkaCary = Add(PanelCary, new QSpinBox(PanelCary), "SBSirkaCary");
    SBSirkaCary->setRange(1, 16);
    CBStylCary = Add(PanelCary, new QComboBox(PanelCary), "CBStylCary");
    CBStylCary->addItems({QStringLiteral("plná"), QStringLiteral("čárkovaná"), QStringLiteral("tečkovaná"),
                          QStringLiteral("čerchovaná")});
    const char* const parts[7] = {"|<", "¯", ">|", "_", "/", "\\", "O"};
    // The seventh button is named SbCar7, unlike the others.
    for (int i = 0; i < 7; ++i)
        SBCar[i] = Toggle(PanelCary, i == 6 ? QStringLiteral("SbCar7") : QStringLiteral("SBCar%1").arg(i + 1),
                          QString::fromUtf8(parts[i]));
    // Line settings apply to every selected element of kind 7, or to the focused one if it is of
    // that kind.
    connect(CBBarvaCary, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(Set(7, 7), [index](report::TSiReportElement& e) { e.PenColor = report::Palette[index]; }, ckElement);
    });
    connect(CBStylCary, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(Set(7, 7), [index](report::TSiReportElement& e) { e.SetPenStyle(index); }, ckElement);
    });
    // valueChanged also fires when ShowElementProperties sets the value, hence this m_showing
    // check before the style combo is touched.
    connect(SBSirkaCary, &QSpinBox::valueChanged, this, [this](int width) {
        if (m_showing)
            return;
        // setCurrentIndex does not emit activated, so this only changes the style shown; the
        // element here gets the width alone.
        if (width > 1)
            CBStylCary->setCurrentIndex(0); // a wider line is solid
        Apply(Set(7, 7), [width](report::TSiReportElement& e) { e.SetPenWidth(width); }, ckElement);
    });
    ConnectEdgeToggles(SBCar, 7, [this] { return Set(7, 7); });
}

void TPropertyStrip::BuildObdelniky()
{
    PanelObdelniky = KindPanel(m_kinds, "PanelObdelniky");
    // Only the fill combo has the extra item. ColorOfItem turns an index, the extra one included,
    // into a colour using CustomFill.
    CBRamBarvaVypl = PaletteCombo(PanelObdelniky, "CBRamBarvaVypl", true);
    CBRamStyl = Add(PanelObdelniky, new QComboBox(PanelObdelniky), "CBRamStyl");
    const char* const styles[8] = {"plné", "prázdné", "vodorovné", "svislé", "šikmé F", "šikmé B", "svis/vod", "šikmé"};
    for (int i = 0; i < 8; ++i)
        CBRamStyl->addItem(Swatch(Qt::black, BrushStyles[i]), QString::fromUtf8(styles[i]));
    CBRamBarvaOkr = PaletteCombo(PanelObdelniky, "CBRamBarvaOkr", false);
    SERamSirOkr = Add(PanelObdelniky, new QSpinBox(PanelObdelniky), "SERamSirOkr");
    // An outline may have width 0, unlike a line, whose spin box starts at 1.
    SERamSirOkr->setRange(0, 8);
    LabelOblouk = Add(PanelObdelniky, new QLabel(QStringLiteral("Oblouk"), PanelObdelniky), "LabelOblouk");
    SERamMaxObl = Add(PanelObdelniky, new QSpinBox(PanelObdelniky), "SERamMaxObl");
    // Rounding runs from 10 to 40 and is written to ThirdValue of kind 9 elements only, though the
    // panel serves kinds 8 to 10.
    SERamMaxObl->setRange(10, 40);
    connect(CBRamBarvaVypl, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const report::TColor color = ColorOfItem(index, CustomFill);
        Apply(Set(8, 10), [color](report::TSiReportElement& e) { e.BrushColor = color; }, ckElement);
    });
    connect(CBRamBarvaOkr, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(Set(8, 10), [index](report::TSiReportElement& e) { e.PenColor = report::Palette[index]; }, ckElement);
    });
    // The style index is stored as is, in the order of the combo and of BrushStyles.
    connect(CBRamStyl, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(Set(8, 10), [index](report::TSiReportElement& e) { e.BrushStyle = index; }, ckElement);
    });
    connect(SERamSirOkr, &QSpinBox::valueChanged, this, [this](int width) {
        if (!m_showing)
            Apply(Set(8, 10), [width](report::TSiReportElement& e) { e.PenWidth = width; }, ckElement);
    });
    connect(SERamMaxObl, &QSpinBox::valueChanged, this, [this](int arc) {
        if (!m_showing)
            Apply(Set(9, 9), [arc](report::TSiReportElement& e) { e.ThirdValue = arc; }, ckElement);
    });
}

void TPropertyStrip::BuildBarCode()
{
    PanelBarCode = KindPanel(m_kinds, "PanelBarCode");
    CBTypBarCode = Add(PanelBarCode, new QComboBox(PanelBarCode), "CBTypBarCode");
    CBTypBarCode->setToolTip(QStringLiteral("Typ čárového kódu"));
    QStringList types;
    // The barcode type is its list index, stored in PenStyle; ShowElementProperties reads it back
    // the same way.
    report::FillBarcodeTypes(types);
    CBTypBarCode->addItems(types);
    CBCheckSum = Add(PanelBarCode, new QCheckBox(PanelBarCode), "CBCheckSum");
    CBCheckSum->setToolTip(QStringLiteral("Dopočítat kontrolní součet"));
    CBSirkaBarCary = Add(PanelBarCode, new QComboBox(PanelBarCode), "CBSirkaBarCary");
    CBSirkaBarCary->setToolTip(QStringLiteral("Relativní velikost "));
    CBSirkaBarCary->addItems(KeptBarWidths());
    CBBarText = Add(PanelBarCode, new QCheckBox(QStringLiteral("Text"), PanelBarCode), "CBBarText");
    CBBarText->setToolTip(QStringLiteral("Tisknout text"));
    EditBarText = Add(PanelBarCode, new QLineEdit(PanelBarCode), "EditBarText");
    EditBarText->setMinimumWidth(100);
    ui::RefuseUnencodableInput(EditBarText);
    CBBarZ = Add(PanelBarCode, new QCheckBox(QStringLiteral("<>"), PanelBarCode), "CBBarZ");
    CBBarZ->setToolTip(QStringLiteral("Tisknout znaky <>"));
    connect(CBTypBarCode, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(FocusedSet(), [index](report::TSiReportElement& e) { e.PenStyle = index; }, ckElement);
    });
    // BarWidthFromIndex turns the combo index into PenWidth. Showing an element goes back through
    // BarWidthToText and a text search.
    connect(CBSirkaBarCary, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Apply(FocusedSet(), [index](report::TSiReportElement& e) { e.PenWidth = report::BarWidthFromIndex(index); },
                  ckElement);
    });
    // One handler per option bit: 0x10 for the checksum box, 0x20 for the text box, 0x40 for the
    // "<>" box. The flag is copied so each lambda captures its own.
    const struct {
        QCheckBox* box;
        int flag;
    } flags[] = {{CBCheckSum, 0x10}, {CBBarText, 0x20}, {CBBarZ, 0x40}};
    for (const auto& f : flags) {
        const int flag = f.flag;
        connect(f.box, &QCheckBox::clicked, this, [this, flag](bool on) {
            Apply(FocusedSet(), [flag, on](report::TSiReportElement& e) {
                e.Options = on ? (e.Options | flag) : (e.Options & ~flag);
            }, ckElement);
        });
    }
    // Typed barcode text goes in at once through SetPictureNames, and is recorded once when
    // editing finishes, as with the element text.
    connect(EditBarText, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (report::TSiReportElement* e = Focused()) {
            e->SetPictureNames(text);
            m_doc.NotifyElementChanged(e);
        }
    });
    connect(EditBarText, &QLineEdit::editingFinished, this, [this] {
        if (Focused() && EditBarText->text() != m_shownBarText) {
            m_shownBarText = EditBarText->text();
            Record(ckText);
        }
    });
}

void TPropertyStrip::BuildPaintBox()
{
    PanelPaintBox = KindPanel(m_kinds, "PanelPaintBox");
    PanelPaintBox->layout()->addWidget(new QLabel(QStringLiteral("Index:"), PanelPaintBox));
    EPaintBoxIndex = Add(PanelPaintBox, new QLineEdit(QStringLiteral("0"), PanelPaintBox), "EPaintBoxIndex");
    // The validator keeps the text to a number from 0 to 99999, which toInt then reads.
    EPaintBoxIndex->setValidator(new QIntValidator(0, 99999, EPaintBoxIndex));
    EPaintBoxIndex->setMaximumWidth(60);
    PanelPaintBox->layout()->addWidget(new QLabel(QStringLiteral("Zoom:"), PanelPaintBox));
    EPaintBoxZoom = Add(PanelPaintBox, new QSpinBox(PanelPaintBox), "EPaintBoxZoom");
    EPaintBoxZoom->setRange(1, 6);
    CbPaintBoxVariable =
        Add(PanelPaintBox, new QCheckBox(QStringLiteral("Proměnná výška"), PanelPaintBox), "CbPaintBoxVariable");
    // Only a changed index is applied, and it also sets bit 0x10 of Options, as the zoom does.
    connect(EPaintBoxIndex, &QLineEdit::editingFinished, this, [this] {
        const int index = EPaintBoxIndex->text().toInt();
        report::TSiReportElement* e = Focused();
        if (e && e->Source != index)
            Apply(FocusedSet(), [index](report::TSiReportElement& x) {
                x.Source = index;
                x.Options |= 0x10;
            }, ckElement);
    });
    // Zoom 1 to 6 is stored in BrushStyle.
    connect(EPaintBoxZoom, &QSpinBox::valueChanged, this, [this](int zoom) {
        if (!m_showing)
            Apply(FocusedSet(), [zoom](report::TSiReportElement& x) {
                x.BrushStyle = zoom;
                x.Options |= 0x10;
            }, ckElement);
    });
    // Bit 0x40 of a paint box's Options holds its variable height.
    connect(CbPaintBoxVariable, &QCheckBox::clicked, this, [this](bool on) {
        Apply(FocusedSet(), [on](report::TSiReportElement& x) { x.Options = on ? (x.Options | 0x40) : (x.Options & ~0x40); },
              ckElement);
    });
}

report::TSiReportElement* TPropertyStrip::Focused() const
{
    return m_doc.FocusedElement();
}

// targets is called at click time, so a toggle acts on the selection as it is then. i is captured
// by value and picks the button's flag.
void TPropertyStrip::ConnectEdgeToggles(QToolButton* const* buttons, int count,
                                        const std::function<QList<report::TSiReportElement*>()>& targets)
{
    for (int i = 0; i < count; ++i)
        connect(buttons[i], &QToolButton::clicked, this, [this, i, targets](bool on) {
            Apply(targets(), [i, on](report::TSiReportElement& e) {
                e.Options = on ? (e.Options | EdgeFlags[i]) : (e.Options & ~EdgeFlags[i]);
            }, ckElement);
        });
}

QList<report::TSiReportElement*> TPropertyStrip::FocusedSet() const
{
    return Focused() ? QList<report::TSiReportElement*>{Focused()} : QList<report::TSiReportElement*>{};
}

// Example: with two texts and a line selected, Set(1, 6) gives the two texts. If no selected
// element is in range, it gives the focused element alone when that one is. Without a focused
// element nothing is returned, whatever is selected.
QList<report::TSiReportElement*> TPropertyStrip::Set(int first, int last) const
{
    QList<report::TSiReportElement*> set;
    report::TSiReportElement* focused = Focused();
    if (!focused)
        return set;
    for (report::TSiReportElement* e : m_doc.SelectedElements())
        if (e && e->Kind >= first && e->Kind <= last)
            set << e;
    if (set.isEmpty() && focused->Kind >= first && focused->Kind <= last)
        set << focused;
    return set;
}

void TPropertyStrip::Apply(const QList<report::TSiReportElement*>& set,
                           const std::function<void(report::TSiReportElement&)>& change, int kind)
{
    // Setting controls while the panel is filled can emit change signals. Returning here keeps
    // those from writing back to the element or recording.
    if (m_showing || set.isEmpty())
        return;
    for (report::TSiReportElement* e : set) {
        change(*e);
        m_doc.NotifyElementChanged(e);
    }
    // One record covers the whole set, not one per element.
    Record(kind);
}

void TPropertyStrip::Record(int kind)
{
    // Nothing is recorded until the window sets Changed.
    if (Changed)
        Changed(kind);
}

void TPropertyStrip::ShowElementProperties()
{
    report::TSiReportElement* e = Focused();
    // Stays set for the whole fill, so value changes emitted by the controls are ignored.
    m_showing = true;
    for (QFrame* panel : {PanelTexty, PanelRtf, PanelObraz, PanelCary, PanelObdelniky, PanelBarCode, PanelPaintBox})
        panel->hide();
    // Each element is shown with the row scrolled back to its start.
    ScrollKinds->horizontalScrollBar()->setValue(0);
    // Without a focused element every panel stays hidden.
    if (!e) {
        m_showing = false;
        return;
    }
    const int kind = e->Kind;
    CBZarovnani->setCurrentIndex(std::clamp(int(e->Alignment), 0, 2));
    // The text and rich text frame toggles both show the same four edges; only one of those panels
    // will be visible.
    const bool edges[4] = {e->GetFrameLeft(), e->GetFrameTop(), e->GetFrameRight(), e->GetFrameBottom()};
    for (int i = 0; i < 4; ++i) {
        SetChecked(SBCarT[i], edges[i]);
        SetChecked(SBCarR[i], edges[i]);
    }
    if (report::IsTextKind(kind) || kind == report::ekPicture) {
        CBObrStretch->setChecked(e->GetStretch());
        CBObrPomer->setChecked(e->GetKeepAspect());
        CBObrPomer->setVisible(e->GetStretch());
        CBObrVariable->setChecked(kind == report::ekPicture && e->GetVariable());
        CBObrVariable->setVisible(kind == report::ekPicture);
        CbZarBlok->setChecked(e->GetBlockAlign());
        CbPromVys->setChecked(e->GetVariableHeight());
    }
    // The picture list is refilled for every picture shown, from the report's names. The edit
    // shows the element's names without their folders.
    if (kind == report::ekPicture) {
        CBObrazFile->clear();
        if (m_doc.Report()) {
            QStringList pictures;
            m_doc.Report()->GetPictureNames(pictures);
            CBObrazFile->addItems(pictures);
        }
        CBObrazFile->setCurrentText(report::PictureNamesWithoutFolders(e->Text));
    }
    if (kind >= report::ekRectangle && kind <= report::ekEllipse) {
        // NormaliseShownElement may adjust the element. The document is told so that it repaints,
        // but nothing is recorded.
        if (NormaliseShownElement(*e))
            m_doc.NotifyElementChanged(e);
        CBRamBarvaOkr->setCurrentIndex(OutlineColorItem(e->PenColor));
        SERamSirOkr->setValue(e->PenWidth);
        CustomFill = e->BrushColor;
        // Item 17 shows the kept custom fill, so choosing it again gives that colour.
        CBRamBarvaVypl->setItemIcon(17, Swatch(report::ToQColor(CustomFill)));
        CBRamBarvaVypl->setCurrentIndex(FillColorItem(e->BrushColor));
        // A style outside 0..7 leaves no item selected (-1); the same rule holds for the line
        // style below.
        CBRamStyl->setCurrentIndex(e->BrushStyle >= 0 && e->BrushStyle < 8 ? e->BrushStyle : -1);
        SERamMaxObl->setValue(e->CornerRounding());
    }
    // Lines, rectangles and ellipses share the seven toggles, read from the Options bits.
    if (kind >= report::ekLine && kind <= report::ekEllipse)
        for (int i = 0; i < 7; ++i)
            SetChecked(SBCar[i], e->Options & EdgeFlags[i]);
    if (kind == report::ekLine) {
        CBBarvaCary->setCurrentIndex(OutlineColorItem(e->PenColor));
        CBStylCary->setCurrentIndex(e->PenStyle >= 0 && e->PenStyle < 4 ? e->PenStyle : -1);
        // The clamp matches the spin box range of 1 to 16.
        SBSirkaCary->setValue(std::clamp(e->PenWidth, 1, 16));
    }
    if (kind == report::ekBarcode) {
        EditBarText->setText(e->Text);
        m_shownBarText = e->Text;
        // A type outside the list shows the "EAN 13" entry; findText gives -1, which selects
        // nothing, if the list lacks it.
        CBTypBarCode->setCurrentIndex(e->PenStyle >= 0 && e->PenStyle < CBTypBarCode->count()
                                          ? e->PenStyle
                                          : CBTypBarCode->findText(QStringLiteral("EAN 13")));
        // A width with no matching text leaves no item selected.
        CBSirkaBarCary->setCurrentIndex(CBSirkaBarCary->findText(report::BarWidthToText(e->PenWidth)));
        CBCheckSum->setChecked(e->Options & 0x10);
        CBBarText->setChecked(e->Options & 0x20);
        CBBarZ->setChecked(e->Options & 0x40);
    }
    if (kind == report::ekPaintBox) {
        EPaintBoxIndex->setText(QString::number(e->Source));
        // BrushStyle is clamped to the zoom range of 1 to 6.
        EPaintBoxZoom->setValue(std::clamp(e->BrushStyle, 1, 6));
        CbPaintBoxVariable->setChecked(e->Options & 0x40);
    }
    // StripPanelOf decides which panel appears; spNone leaves them all hidden.
    switch (StripPanelOf(*e)) {
    case spTexty: PanelTexty->show(); break;
    case spRtf: PanelRtf->show(); break;
    case spObraz: PanelObraz->show(); break;
    case spCary: PanelCary->show(); break;
    case spObdelniky: PanelObdelniky->show(); break;
    case spBarCode: PanelBarCode->show(); break;
    case spPaintBox: PanelPaintBox->show(); break;
    case spNone: break;
    }
    // Rounding is shown only for ekRoundRect, though the same panel serves the other rectangle
    // kinds.
    LabelOblouk->setVisible(kind == report::ekRoundRect);
    SERamMaxObl->setVisible(kind == report::ekRoundRect);
    // a data element shows the text naming its source, read-only, and keeps
    // it as its text, which its line carries; other kinds their own text
    const bool data = kind == report::ekField || kind == report::ekFieldCaption || kind == report::ekParameter
                      || kind == report::ekFunction;
    EditText->setReadOnly(data);
    if (data) {
        const QString source =
            ElementSourceText(m_doc.Report(), m_doc.Model(), kind, e->Source, EditorEnvironment().PopisyPol);
        EditText->setText(source);
        // The source text is also stored in Text, cut to 255 characters.
        e->Text = source.left(MaxStripText);
    } else {
        EditText->setText(e->Text);
    }
    // This is the baseline that editingFinished compares against before recording.
    m_shownText = EditText->text();
    // Cleared only after every control is set, so none of the filling counts as a change.
    m_showing = false;
}

} // namespace designer
