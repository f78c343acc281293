/*
 * Implements the listing viewer window: a menu, a speed bar with font controls, a TViewText,
 * status panels and a find dialog, with the view's callbacks for keys, scrolling, selection,
 * overlay painting and dragging routed back into the form. LoadFile opens the file by the link
 * rule, reads it, looks for an export record, applies the data code page and hands the bytes to
 * the view. Activate then resets the frozen state once per load. Searches run over a copy of the
 * shown bytes and a lazily upper-cased copy; both are dropped on load and close. Frozen rows,
 * frozen columns and the pointer line are bands painted over the view from pixel offsets kept on
 * the form. Font and search settings persist in a per-generation INI section. ViewTextFile creates
 * the single shared form on first use.
 */
#include "browse/FrmView.h"

#include "browse/RaCodePageNames.h"
#include "browse/RaExport.h"
#include "browse/RvListing.h"

#include "base/RaCmdLine.h"
#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaExcept.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "platform/RPath.h"
#include "report/view/FrmViePr.h"
#include "base/RaIniFile.h"
#include "base/RaFiles.h"
#include "base/RaTempFiles.h"
#include "ui/RaFontDialog.h"
#include "ui/RaQuickHelp.h"
#include "ui/RaTextExtent.h"
#include "platform/RLinkRule.h"

#include <cerrno>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QDir>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace browse {

// The shared form that ViewTextFile reuses; the destructor clears it when that form is destroyed.
TViewForm* ViewerForm = nullptr;
// Replaceable hooks for running the window and the print dialog; the defaults run them modally.
std::function<int(TViewForm&)> RunViewerWindow = [](TViewForm& form) { return form.RunModal(); };
std::function<int(report::TViewPrForm&)> RunViewerPrintDialog = [](report::TViewPrForm& form) {
    return form.RunModal();
};
TViewerSpreadsheetExport RvExportViewerListing;

namespace {

// These bounds limit the size combo entries, the sizes accepted when typed into it, and the steps
// taken by FontBigger.
constexpr int FontSizeMin = 5;
constexpr int FontSizeMax = 20;
// ViewTextFile cuts both the file name and the title to this many characters.
constexpr int NameCapacity = 82;
// FrozenColour fills frozen bands, and the pointer band when no rows are frozen. CornerColour
// fills the overlap of frozen rows and columns. PointerOrange marks the pointer band while rows
// are frozen, so it stands apart from them.
const QColor FrozenColour(0x00, 0xFF, 0x00);
const QColor CornerColour(0x00, 0x80, 0x00);
const QColor PointerOrange(0xFF, 0x80, 0x00);

// The INI reader of the settings removes one pair of enclosing quotes.
QString Unquoted(const QString& value)
{
    // Strips one pair of enclosing quotes only; for example, "\"abc\"" becomes abc. A lone quote
    // character is kept as is, because its size is below 2.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// Only ASCII digits and letters count as word bytes, so accented bytes act as word boundaries for
// whole-word search.
bool IsWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Upper-cases byte by byte, so the length never changes and offsets in m_searchUpper match those
// in SearchBuffer.
QByteArray UpperBytes(QByteArray bytes)
{
    for (char& c : bytes)
        c = base::UpCaseCz(c);
    return bytes;
}

int StyleMask(const QFont& f)
{
    return (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
}

void ApplyStyleMask(QFont& f, int mask)
{
    f.setBold(mask & 1);
    f.setItalic(mask & 2);
    f.setUnderline(mask & 4);
    f.setStrikeOut(mask & 8);
}

// NoFocus keeps clicks on tools from pulling keyboard focus away from the text view, whose key
// handler drives the shortcuts.
QToolButton* Tool(QWidget* parent, const QString& text, const QString& hint, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// ---- find dialog ----------------------------------------------------------

TViewFindDialog::TViewFindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Najít"));
    FindText = new QLineEdit(this);
    MatchCase = new QCheckBox(QStringLiteral("&Rozlišovat malá a velká"), this);
    WholeWord = new QCheckBox(QStringLiteral("&Celá slova"), this);
    Up = new QRadioButton(QStringLiteral("&Nahoru"), this);
    Down = new QRadioButton(QStringLiteral("&Dolů"), this);
    Down->setChecked(true);
    auto* find = new QPushButton(QStringLiteral("Najít &další"), this);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), this);
    find->setDefault(true);
    auto* grid = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Co hledat:"), this);
    label->setBuddy(FindText);
    row->addWidget(label);
    row->addWidget(FindText);
    row->addWidget(find);
    grid->addLayout(row);
    auto* options = new QHBoxLayout;
    options->addWidget(WholeWord);
    options->addWidget(MatchCase);
    options->addWidget(Up);
    options->addWidget(Down);
    options->addWidget(cancel);
    grid->addLayout(options);
    // The dialog does no searching itself; it calls whatever OnFind the owning form installed.
    connect(find, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tag is 1 while the dialog was freshly opened; ViewFindDialogFind uses it to choose the
    // wording of the not-found message. Closing the dialog resets it to 0.
    connect(this, &QDialog::finished, this, [this] { Tag = 0; });
}

QString TViewFindDialog::Text() const
{
    return FindText->text();
}

void TViewFindDialog::SetText(const QString& text)
{
    FindText->setText(text);
}

// ---- window ---------------------------------------------------------------

TViewForm::TViewForm(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("ViewForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildMenu();
    // Setting the bar as the layout's menu bar puts it above the speed bar and the view.
    layout->setMenuBar(ViewMenu);
    BuildSpeedBar();
    layout->addWidget(SpeedBar);
    FViewView = new TViewText(this);
    FViewView->setObjectName(QStringLiteral("FViewView"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    FViewView->setFont(font);
    layout->addWidget(FViewView, 1);
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(status);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        statusLayout->addWidget(panel);
    }
    // Panel 2 takes the remaining width; UpdateStatusBar fixes the widths of panels 0 and 1.
    statusLayout->setStretch(2, 1);
    layout->addWidget(status);
    SlidePage = new QLabel(this);
    SlidePage->setAutoFillBackground(true);
    SlidePage->hide();
    ViewFindDialog = new TViewFindDialog(this);
    ViewFindDialog->OnFind = [this] { ViewFindDialogFind(); };

    FViewView->OnKeyCatch = [this](ui::TKeyRecord& key) { FViewViewKeyCatch(key); };
    FViewView->OnPaintOverlays = [this](QPainter& p) { PaintOverlays(p); };
    FViewView->OnScroll = [this] {
        // FirstVisibleLine is 1-based, so subtracting 1 gives the 0-based top line, and the
        // pointer's row is added to it. For example, first visible 101, FescueTop 48 and line
        // height 16 give 100 + 3 = 103.
        PointerLine = FViewView->FirstVisibleLine() - 1 + FescueTop / FViewView->LineHeight();
        UpdateStatusBar();
    };
    FViewView->OnOverlayPress = [this](QPoint at) { return StartOverlayDrag(at); };
    FViewView->OnOverlayDrag = [this](QPoint at) { FollowOverlayDrag(at); };
    FViewView->OnSelectionChange = [this] {
        // a placed pointer line follows a selection to the caret's line
        const int row = FViewView->CaretLine() - (FViewView->FirstVisibleLine() - 1);
        // The pointer jumps only while it is shown, the selection is non-empty and the caret's row
        // is on screen. A match selected by a search therefore carries the pointer to its row.
        if (PointerLines > 0 && FViewView->SelectionLength() > 0 && row >= 0 && row < FViewView->VisibleRows()) {
            FescueTop = row * FViewView->LineHeight();
            PointerLine = FViewView->CaretLine();
        }
        UpdateStatusBar();
    };
    FViewView->OnFontChange = [this] {
        ShowFontState();
        FViewView->viewport()->update();
        UpdateStatusBar();
    };
    OnKeyDown = [this](ui::TKeyRecord& key) {
        if (key.Key == ui::VK_ESCAPE) {
            // Zeroing the key stops any further handling of Escape after the close.
            key.Key = 0;
            close();
        }
    };
    // MenuPointer and FViewView already exist at this point, which ResetFreeze needs.
    ResetFreeze();
    {
        // The flag mutes the combo handlers, so filling the lists applies no font.
        m_fontEventsOff = true;
        QStringList names;
        const QStringList families = QFontDatabase::families();
        for (const QString& f : families)
            if (QFontDatabase::isFixedPitch(f))
                names << f;
        names.sort(Qt::CaseInsensitive);
        FontName->addItems(names);
        for (int size = FontSizeMin; size <= FontSizeMax; ++size)
            FontSize->addItem(QString::number(size));
        m_fontEventsOff = false;
    }
    ShowFontState();
    DosViewButton->setVisible(ExternalViewerAvailable());
    MenuDosView->setVisible(ExternalViewerAvailable());
    // The tooltip is rewritten after the button is built, so it names the XLSX format.
    ExcelButton->setToolTip(XlsCaptionToXlsx(ExcelButton->toolTip()));
    resize(900, 650);
    // DoCreate runs last, once every widget and callback exists.
    DoCreate();
}

TViewForm::~TViewForm()
{
    if (ViewerForm == this)
        ViewerForm = nullptr;
}

void TViewForm::BuildMenu()
{
    ViewMenu = new QMenuBar(this);
    QMenu* file = ViewMenu->addMenu(QStringLiteral("&Soubor"));
    MenuExpEdit = file->addAction(QStringLiteral("Export do Editoru"), this, [this] { ExportToEditor(); });
    MenuClipboard = file->addAction(QStringLiteral("Export do schránky"), this, [this] { ClipboardButtonClick(); });
    MenuPdf = file->addAction(QStringLiteral("Export do PDF"), this, [this] { PDFButtonClick(); });
    MenuExcel = file->addAction(QStringLiteral("Export do XLSX"), this, [this] { ExcelButtonClick(); });
    MenuPrint = file->addAction(QStringLiteral("Tisk na tiskárnu"), this, [this] { PrintText(false); });
    QMenu* fonts = ViewMenu->addMenu(QStringLiteral("&Písmo"));
    fonts->addAction(QStringLiteral("&Nastavit"), this, [this] { FontDialog(); });
    // The key names after the tab are only shown; the keys themselves are handled in
    // FViewViewKeyCatch.
    fonts->addAction(QStringLiteral("Z&menšit\tF5"), this, [this] { FontBigger(-1); });
    fonts->addAction(QStringLiteral("Z&většit\tF6"), this, [this] { FontBigger(1); });
    fonts->addAction(QStringLiteral("Výchozí na&stavení\tF3"), this, [this] {
        QFont f(StartFontName);
        f.setPointSize(StartFontSize);
        ApplyStyleMask(f, StartFontStyle);
        ApplyFont(f, StartFontColor);
    });
    // Uses StartFontName at size 7 with no style bits, and keeps the current text colour.
    fonts->addAction(QStringLiteral("Malé - Courier New 7\tShift+F5"), this, [this] {
        QFont f(StartFontName);
        f.setPointSize(7);
        ApplyFont(f, FViewView->palette().color(QPalette::Text));
    });
    // SetWrap also toggles the XLSX export, which is off while lines wrap.
    MenuWrap = fonts->addAction(QStringLiteral("Za&lamování řádků"), this, [this] { SetWrap(!FViewView->WordWrap()); });
    MenuWrap->setCheckable(true);
    QMenu* find = ViewMenu->addMenu(QStringLiteral("&Vyhledání"));
    find->addAction(QStringLiteral("&Nalezení řetězce\tF"), this, [this] { OpenFindDialog(); });
    find->addAction(QStringLiteral("&Další výskyt\tCtrl+L"), this, [this] { FindNext(true); });
    find->addAction(QStringLiteral("&Předchozí výskyt\tCtrl+Shift+L"), this, [this] { FindNext(false); });
    find->addAction(QStringLiteral("Stránka dolů\tCtrl+PgDn"), this, [this] { PageSearchStep(true); });
    find->addAction(QStringLiteral("Stránka nahoru\tCtrl+PgUp"), this, [this] { PageSearchStep(false); });
    QMenu* tools = ViewMenu->addMenu(QStringLiteral("&Nástroje"));
    MenuDosView = tools->addAction(QStringLiteral("Textová prohlížečka\tF12"));
    MenuPointer = tools->addAction(QStringLiteral("Zobrazení ukazovátka\tAlt+U"), this,
                                   [this] { SetViewFescue(PointerLines == 0); });
    MenuPointer->setCheckable(true);
    ViewMenu->addAction(QStringLiteral("&Konec"), this, [this] { close(); });
}

void TViewForm::BuildSpeedBar()
{
    SpeedBar = new QWidget(this);
    auto* bar = new QHBoxLayout(SpeedBar);
    bar->setContentsMargins(2, 2, 2, 2);
    FontName = new QComboBox(SpeedBar);
    FontName->setToolTip(QStringLiteral("Písmo"));
    FontName->setFocusPolicy(Qt::ClickFocus);
    FontSize = new QComboBox(SpeedBar);
    FontSize->setEditable(true);
    FontSize->setToolTip(QStringLiteral("Velikost písma"));
    FontSize->setFocusPolicy(Qt::ClickFocus);
    BoldButton = Tool(SpeedBar, QStringLiteral("B"), QStringLiteral("Tučné"), true);
    ItalicButton = Tool(SpeedBar, QStringLiteral("I"), QStringLiteral("Kurzíva"), true);
    UnderLineButton = Tool(SpeedBar, QStringLiteral("U"), QStringLiteral("Podtržené"), true);
    ExpEditButton = Tool(SpeedBar, QStringLiteral("Editor"), QStringLiteral("Export textu do Editoru"));
    ClipboardButton = Tool(SpeedBar, QStringLiteral("Schránka"), QStringLiteral("Zkopírování textu do schránky Windows"));
    PDFButton = Tool(SpeedBar, QStringLiteral("PDF"), QStringLiteral("Export do PDF souboru"));
    ExcelButton = Tool(SpeedBar, QStringLiteral("XLSX"), QStringLiteral("Export do XLS souboru"));
    DosViewButton = Tool(SpeedBar, QStringLiteral("DOS"), QStringLiteral("Textová prohlížečka MS-DOS"));
    for (QWidget* w : std::initializer_list<QWidget*>{FontName, FontSize, BoldButton, ItalicButton, UnderLineButton,
                                                      ExpEditButton, ClipboardButton, PDFButton, ExcelButton,
                                                      DosViewButton})
        bar->addWidget(w);
    bar->addStretch(1);
    // textActivated fires only on a user choice; fixed pitch is requested again for the new
    // family.
    connect(FontName, &QComboBox::textActivated, this, [this](const QString& name) {
        if (m_fontEventsOff)
            return;
        QFont f = TextFont();
        f.setFamily(name);
        f.setFixedPitch(true);
        ApplyFont(f, FViewView->palette().color(QPalette::Text));
    });
    // currentTextChanged also fires while typing and on programmatic changes, hence the mute flag
    // and the range check; for example, "3" or "ab" is ignored.
    connect(FontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_fontEventsOff)
            return;
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < FontSizeMin || size > FontSizeMax)
            return;
        QFont f = TextFont();
        f.setPointSize(size);
        ApplyFont(f, FViewView->palette().color(QPalette::Text));
    });
    connect(BoldButton, &QToolButton::clicked, this, [this](bool on) { SetFontStyleBit(1, on); });
    connect(ItalicButton, &QToolButton::clicked, this, [this](bool on) { SetFontStyleBit(2, on); });
    connect(UnderLineButton, &QToolButton::clicked, this, [this](bool on) { SetFontStyleBit(4, on); });
    connect(ExpEditButton, &QToolButton::clicked, this, [this] { ExportToEditor(); });
    connect(ClipboardButton, &QToolButton::clicked, this, [this] { ClipboardButtonClick(); });
    connect(PDFButton, &QToolButton::clicked, this, [this] { PDFButtonClick(); });
    connect(ExcelButton, &QToolButton::clicked, this, [this] { ExcelButtonClick(); });
}

// ---- settings -------------------------------------------------------------

void TViewForm::LoadSettings()
{
    // Defaults are set first, so a missing or unreadable INI file still leaves a known state.
    ViewFindDialog->SetText(QString());
    ExportPath = base::CfgExportDir;
    FilterIndex = 2;
    ThousandsSeparator.clear();
    ExportConversion = 0;
    if (IniPath.isEmpty() || !QFileInfo::exists(platform::ResolvePath(IniPath)))
        return;
    try {
        base::TRIniFile ini(IniPath);
        ViewFindDialog->SetText(Unquoted(ini.ReadString(Section, QStringLiteral("FindText"), QString())));
        ExportPath = Unquoted(ini.ReadString(Section, QStringLiteral("FExpPath"), base::CfgExportDir));
        FilterIndex = ini.ReadInteger(Section, QStringLiteral("FilterIndex"), FilterIndex);
        // The stored conversion is clamped to 0..9 before it is cast to the enum.
        ExportConversion = base::TCodePageConversion(qBound(0, ini.ReadInteger(Section, QStringLiteral("Ftpexpcnv"), 0), 9));
        // Only the first character is kept as the separator.
        ThousandsSeparator = Unquoted(ini.ReadString(Section, QStringLiteral("Foddtis"), QString())).left(1);
        QFont f = TextFont();
        f.setFamily(Unquoted(ini.ReadString(Section, QStringLiteral("FontName"), f.family())));
        const int size = ini.ReadInteger(Section, QStringLiteral("FontSize"), f.pointSize());
        // Stored sizes from 1 to 200 are accepted, wider than the 5..20 the combo offers; any
        // other size keeps the current one.
        if (size >= 1 && size <= 200)
            f.setPointSize(size);
        ApplyStyleMask(f, ini.ReadInteger(Section, QStringLiteral("FontStylesMask"), StyleMask(f)));
        // The colour is stored as a 24-bit RGB integer. fromRgb ignores the alpha byte, so the
        // colour comes out opaque.
        const QColor colour = QColor::fromRgb(QRgb(ini.ReadInteger(
            Section, QStringLiteral("FontColor"), int(FViewView->palette().color(QPalette::Text).rgb() & 0xFFFFFF))));
        ApplyFont(f, colour);
    } catch (...) {
        // a settings file that cannot be read leaves the defaults
    }
}

// Called from closeEvent; the four font keys are written in one batch, and any failure is
// swallowed.
void TViewForm::SaveFontSettings()
{
    if (IniPath.isEmpty())
        return;
    try {
        base::TRIniFile ini(IniPath);
        const QFont f = TextFont();
        ini.Batch([&] {
            ini.WriteString(Section, QStringLiteral("FontName"), f.family());
            ini.WriteInteger(Section, QStringLiteral("FontSize"), f.pointSize());
            ini.WriteInteger(Section, QStringLiteral("FontColor"),
                             int(FViewView->palette().color(QPalette::Text).rgb() & 0xFFFFFF));
            ini.WriteInteger(Section, QStringLiteral("FontStylesMask"), StyleMask(f));
        });
    } catch (...) {
    }
}

void TViewForm::StoreSetting(const QString& key, const QString& value)
{
    if (IniPath.isEmpty())
        return;
    // A value made only of blanks, such as a single space, is quoted like FindText so its spaces
    // survive; LoadSettings strips the quotes again through Unquoted.
    const bool blanks = !value.isEmpty() && value.trimmed().isEmpty();
    const bool quote = key.compare(QLatin1String("FindText"), Qt::CaseInsensitive) == 0 || blanks;
    try {
        base::TRIniFile ini(IniPath);
        ini.WriteString(Section, key, quote ? QLatin1Char('"') + value + QLatin1Char('"') : value);
    } catch (...) {
        // errors while storing a value are ignored
    }
}

void TViewForm::RememberStartFont()
{
    // Captured before LoadSettings runs (see CreateViewerForm), so F3 returns to the constructor's
    // font rather than the one from the INI.
    const QFont f = TextFont();
    StartFontName = f.family();
    // pointSize is -1 for a font sized in pixels, so 9 is used instead.
    StartFontSize = f.pointSize() > 0 ? f.pointSize() : 9;
    StartFontStyle = StyleMask(f);
    StartFontColor = FViewView->palette().color(QPalette::Text);
}

// ---- fonts ----------------------------------------------------------------

QFont TViewForm::TextFont() const
{
    return FViewView->font();
}

void TViewForm::FontDialog()
{
    // The same lambda goes to the font dialog and is applied to its result, but only when the
    // dialog returns a font.
    const auto apply = [this](const QFont& f) { ApplyFont(f, FViewView->palette().color(QPalette::Text)); };
    if (const auto font = ui::RunFontDialog(this, TextFont(), QStringLiteral("ViewFontDialog"), true, apply))
        apply(*font);
}

void TViewForm::ApplyFont(const QFont& font, const QColor& color)
{
    QFont f = font;
    // The TypeWriter hint keeps any fallback font monospaced.
    f.setStyleHint(QFont::TypeWriter);
    FViewView->setFont(f);
    QPalette pal = FViewView->palette();
    pal.setColor(QPalette::Text, color);
    FViewView->setPalette(pal);
    ShowFontState();
}

void TViewForm::ShowFontState()
{
    m_fontEventsOff = true;
    const QFont f = TextFont();
    FontName->setCurrentText(f.family());
    FontSize->setCurrentText(QString::number(f.pointSize()));
    // The font combos show in bold while the text font is bold.
    QFont boxes = FontName->font();
    boxes.setBold(f.bold());
    FontName->setFont(boxes);
    FontSize->setFont(boxes);
    BoldButton->setChecked(f.bold());
    ItalicButton->setChecked(f.italic());
    UnderLineButton->setChecked(f.underline());
    m_fontEventsOff = false;
}

void TViewForm::FontBigger(int step)
{
    QFont f = TextFont();
    const int current = f.pointSize();
    if ((step > 0 && current >= FontSizeMax) || (step < 0 && current <= FontSizeMin))
        return;
    // Steps until the rendered pixel size really changes, since neighbouring point sizes can share
    // one pixel size. From 9 with step +1: if 10 renders like 9, 11 is tried, and so on up to 20.
    // Each tried size is applied, so the last one stays even when nothing changed.
    const QFontInfo before(f);
    for (int size = current + step; size >= FontSizeMin && size <= FontSizeMax; size += step) {
        f.setPointSize(size);
        ApplyFont(f, FViewView->palette().color(QPalette::Text));
        if (QFontInfo(TextFont()).pixelSize() != before.pixelSize())
            break;
    }
}

void TViewForm::SetFontStyleBit(int bit, bool on)
{
    QFont f = TextFont();
    int mask = StyleMask(f);
    // Sets or clears one bit; the other style bits are kept.
    mask = on ? (mask | bit) : (mask & ~bit);
    ApplyStyleMask(f, mask);
    ApplyFont(f, FViewView->palette().color(QPalette::Text));
}

void TViewForm::SetWrap(bool on)
{
    FViewView->SetWordWrap(on);
    MenuWrap->setChecked(on);
    // Spreadsheet export is unavailable while lines wrap; UpdateExportItems mirrors that onto the
    // menu.
    ExcelButton->setEnabled(!on);
    UpdateExportItems();
}

void TViewForm::UpdateExportItems()
{
    // Each menu action copies its toolbar button's state. isHidden is used, so the result holds
    // even before the window is shown.
    const std::pair<QAction*, QToolButton*> pairs[] = {
        {MenuExpEdit, ExpEditButton}, {MenuPdf, PDFButton}, {MenuExcel, ExcelButton}};
    for (const auto& [item, button] : pairs) {
        item->setVisible(!button->isHidden());
        item->setEnabled(button->isEnabled());
    }
}

// ---- loading --------------------------------------------------------------

bool TViewForm::LoadFile(const QString& fileName, const QString& title)
{
    // by the link rule, a regular file only
    QFile file(platform::ResolvePath(fileName));
    if (!platform::OpenQFileByRule(file, QIODevice::ReadOnly)) {
        // errno is read as the failed open left it; a missing file or path gets its own message,
        // and other errors get the system text.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        base::ErrorBox(QStringLiteral("Soubor ") + fileName + QStringLiteral(" nelze otevřít"),
                       missing ? QStringLiteral("Soubor nebyl nalezen")
                               : platform::SystemErrorText(platform::RegularFileErrorCode(errno)),
                       false);
        return false;
    }
    QByteArray text;
    // A file too large for memory is reported, and the load stops with the previous text still in
    // the view.
    try {
        text = file.readAll();
    } catch (const std::bad_alloc&) {
        base::ShowExceptionMessage(QStringLiteral("Prohlížečka WINDOWS selhala na nedostatek paměti."), this,
                                   std::current_exception(), false);
        return false;
    }
    // Read errors show only after readAll, so the device error is checked here.
    if (file.error() != QFileDevice::NoError) {
        base::ErrorBox(QStringLiteral("Soubor ") + fileName + QStringLiteral(" nelze přečíst"), file.errorString(),
                       false);
        return false;
    }
    // The size is taken before close, for the default caption.
    const qint64 fileSize = file.size();
    file.close();
    FileName = fileName;
    Title = title;
    // The record is cleared before each detection; ReadTextFileForExport receives the text by
    // pointer.
    ClearExcelFile(ExportRecord);
    HasExportRecord = ReadTextFileForExport(fileName, &text, ExportRecord);
    ExcelButton->setVisible(HasExportRecord || !SpreadsheetExportEnabled);
    UpdateExportItems();
    // An empty file is rejected only when a data code page is set; with 0, an empty file loads.
    if (base::DataCodePage != 0) {
        if (text.isEmpty()) {
            base::ErrorBox(QStringLiteral("Raview -- soubor \"") + fileName + QStringLiteral("\" je prázdný"),
                           QString(), false);
            return false;
        }
        // The conversion works in place over the raw bytes.
        base::ConvertCodePage(text.data(), text.size(), base::DataCodePage);
    }
    LoadConversion = base::DataCodePage;
    // Dropping both search copies makes FindInView rebuild them from the new text.
    SearchBuffer.clear();
    m_searchUpper.clear();
    FViewView->SetText(std::move(text));
    // the text printer's settings, unless they are read already
    if (base::PrinterSequence[1].isEmpty()) {
        try {
            base::LoadPrinterConfiguration();
        } catch (...) {
            // printing says what is missing when it is asked for
        }
    }
    QString caption = title;
    // Without a title, the caption shows the file name and its size in bytes.
    if (caption.isEmpty())
        caption = QStringLiteral("Prohlížení - souboru ") + QFileInfo(fileName).fileName()
                  + QStringLiteral("  velikost: ") + QString::number(fileSize) + QStringLiteral(" bytů");
    setWindowTitle(caption);
    ui::TypographyControlText(this);
    // The status widths depend on the digit count of the line count, so they are recomputed.
    // JustLoaded tells Activate to reset the view once.
    StatusWidthsDirty = true;
    JustLoaded = true;
    return true;
}

int TViewForm::RunViewer()
{
    // Fills the screen's available area and then maximises, before running through the replaceable
    // hook.
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    return RunViewerWindow(*this);
}

void TViewForm::Activate()
{
    ui::TRForm::Activate();
    // a fresh frozen state for every load, kept while dialogs come and go
    if (JustLoaded) {
        FViewView->ScrollToColumn(0);
        ResetFreeze();
    }
    JustLoaded = false;
    ShowFontState();
    UpdateStatusBar();
    FViewView->setFocus();
}

void TViewForm::closeEvent(QCloseEvent* e)
{
    // Frees both search copies and the view's text on close, and saves the font first.
    SearchBuffer.clear();
    m_searchUpper.clear();
    SaveFontSettings();
    FViewView->Clear();
    ui::TRForm::closeEvent(e);
}

void TViewForm::resizeEvent(QResizeEvent* e)
{
    ui::TRForm::resizeEvent(e);
    UpdateStatusBar();
}

// ---- search ---------------------------------------------------------------

bool TViewForm::FindInView(const QString& text, const TFindOptions& options)
{
    const QByteArray& shown = FViewView->Text();
    // An empty pattern or an empty text returns false and leaves the selection as it was.
    if (text.isEmpty() || shown.isEmpty())
        return false;
    // one copy of the text per load, and one upper-cased copy for searches
    // without match case
    if (SearchBuffer.isEmpty())
        SearchBuffer = shown;
    // The pattern becomes bytes through ToCp1250 so it compares with the view's byte text.
    QByteArray pattern = base::ToCp1250(text);
    const QByteArray* haystack = &SearchBuffer;
    if (!options.matchCase) {
        pattern = UpperBytes(pattern);
        if (m_searchUpper.isEmpty())
            m_searchUpper = UpperBytes(SearchBuffer);
        haystack = &m_searchUpper;
    }
    // A candidate passes whole-word only when the bytes before and after it are non-word or lie
    // outside the text. For example, "abc" at offset 1 in "xabc d" fails, because 'x' is a word
    // byte.
    const auto wholeWordAt = [&](qsizetype at) {
        if (!options.wholeWord)
            return true;
        if (at > 0 && IsWordByte(haystack->at(at - 1)))
            return false;
        const qsizetype end = at + pattern.size();
        return end >= haystack->size() || !IsWordByte(haystack->at(end));
    };
    qsizetype found = -1;
    if (options.down) {
        // A forward search starts at the caret offset; each rejected candidate retries one byte
        // later.
        qsizetype from = FViewView->CaretOffset();
        while ((found = haystack->indexOf(pattern, from)) >= 0 && !wholeWordAt(found))
            from = found + 1;
    } else {
        // lastIndexOf finds a match starting at or before from, so any match must end by the
        // selection start. For example, with start 100 and a 5-byte pattern, from is 95. A
        // rejected candidate retries at found - 1, and running below 0 means none.
        qsizetype from = FViewView->SelectionStart() - pattern.size();
        while (from >= 0 && (found = haystack->lastIndexOf(pattern, from)) >= 0 && !wholeWordAt(found))
            from = found - 1;
        if (from < 0)
            found = -1;
    }
    if (found < 0)
        return false;
    // The match is selected by byte offset and byte length.
    FViewView->Select(found, qint32(pattern.size()));
    FViewView->setFocus();
    return true;
}

void TViewForm::ViewFindDialogFind()
{
    FViewView->MoveCaretIntoView();
    const QString text = ViewFindDialog->Text();
    TFindOptions options;
    options.down = ViewFindDialog->Down->isChecked();
    options.matchCase = ViewFindDialog->MatchCase->isChecked();
    options.wholeWord = ViewFindDialog->WholeWord->isChecked();
    QString message;
    if (FindInView(text, options)) {
        ViewFindDialog->hide();
        ViewFindDialog->Tag = 0;
        // Only a real search stores its text; a page step, which searches for "\f", does not.
        if (!PageSearch)
            StoreSetting(QStringLiteral("FindText"), text);
    } else if (text != QStringLiteral("\f")) {
        message = (ViewFindDialog->Tag == 1 ? QStringLiteral("Řetězec") : QStringLiteral("Další výskyt řetězce"))
                  + QStringLiteral(" \"") + text + QStringLiteral("\" nebyl nalezen");
    } else {
        const qint32 last = FViewView->LineCount() - 1;
        // The text's end offset is the start of the last line plus that line's length; it is 0
        // when there are no lines.
        const qint64 end = last >= 0 ? FViewView->LineStart(last) + FViewView->Line(last).size() : 0;
        if (options.down && FViewView->CaretOffset() < end && last >= 0)
            FViewView->SetCaret(last, INT_MAX);
        else if (!options.down && FViewView->CaretOffset() > 0)
            FViewView->SetCaret(0, 0);
        else
            message = QStringLiteral("Další stránka nebyla nalezena");
    }
    if (!message.isEmpty())
        base::InfoBox(message, QString());
    UpdateStatusBar();
}

void TViewForm::OpenFindDialog()
{
    // Tag 1 makes a failed search report the string as not found at all, rather than its next
    // occurrence.
    ViewFindDialog->Tag = 1;
    ViewFindDialog->show();
    ViewFindDialog->raise();
    ViewFindDialog->activateWindow();
    ViewFindDialog->FindText->setFocus();
    ViewFindDialog->FindText->selectAll();
}

void TViewForm::FindNext(bool down)
{
    FViewView->setFocus();
    // With nothing to search for, the dialog is opened instead.
    if (ViewFindDialog->Text().isEmpty()) {
        OpenFindDialog();
        return;
    }
    (down ? ViewFindDialog->Down : ViewFindDialog->Up)->setChecked(true);
    ViewFindDialogFind();
}

void TViewForm::PageSearchStep(bool down)
{
    // The dialog's text, direction and options are saved, replaced for a form-feed search, and
    // restored afterwards. PageSearch stops "\f" from being stored or shown in the status bar.
    const QString text = ViewFindDialog->Text();
    const bool wasDown = ViewFindDialog->Down->isChecked();
    const bool matchCase = ViewFindDialog->MatchCase->isChecked();
    const bool whole = ViewFindDialog->WholeWord->isChecked();
    PageSearch = true;
    ViewFindDialog->SetText(QStringLiteral("\f"));
    // Whole-word is switched off, so a page break next to a word byte still counts as found.
    ViewFindDialog->WholeWord->setChecked(false);
    (down ? ViewFindDialog->Down : ViewFindDialog->Up)->setChecked(true);
    ViewFindDialogFind();
    ViewFindDialog->SetText(text);
    (wasDown ? ViewFindDialog->Down : ViewFindDialog->Up)->setChecked(true);
    ViewFindDialog->MatchCase->setChecked(matchCase);
    ViewFindDialog->WholeWord->setChecked(whole);
    PageSearch = false;
}

// ---- frozen rows, columns and the pointer line ------------------------------

void TViewForm::ResetFreeze()
{
    // Clears every band, hides the pointer and forgets its remembered line count.
    FrozenColumns = FrozenRows = 0;
    FirstFrozenColumn = FirstFrozenLine = 0;
    LeftSqeezOffset = TopSqeezOffset = 0;
    PointerLines = SavedPointerLines = 0;
    FescueTop = 0;
    PointerLine = 0;
    if (MenuPointer)
        MenuPointer->setChecked(false);
    FViewView->viewport()->update();
}

void TViewForm::AddFrozenRow(int delta)
{
    if (delta > 0) {
        // Freezing is capped so that the band's offset in rows plus the frozen rows stays under
        // VisibleRows - 3. For example, with 40 visible rows and offset 0, at most 37 rows can be
        // frozen.
        if (TopSqeezOffset / FViewView->LineHeight() + FrozenRows >= FViewView->VisibleRows() - 3)
            return;
        // The first frozen row anchors to the current top visible line, which is 1-based.
        if (FrozenRows == 0)
            FirstFrozenLine = FViewView->FirstVisibleLine();
        ++FrozenRows;
    } else if (FrozenRows > 0) {
        // Removing the last frozen row also resets the anchor and the band's offset.
        if (--FrozenRows == 0) {
            FirstFrozenLine = 0;
            TopSqeezOffset = 0;
        }
    }
    FViewView->viewport()->update();
}

void TViewForm::AddFrozenColumn(int delta)
{
    if (delta > 0) {
        // Frozen columns are capped at VisibleColumns - 10, counting the band's offset in
        // characters.
        if (LeftSqeezOffset / FViewView->CharWidth() + FrozenColumns >= FViewView->VisibleColumns() - 10)
            return;
        if (FrozenColumns == 0)
            FirstFrozenColumn = FViewView->FirstVisibleColumn();
        ++FrozenColumns;
    } else if (FrozenColumns > 0) {
        if (--FrozenColumns == 0) {
            FirstFrozenColumn = 0;
            LeftSqeezOffset = 0;
        }
    }
    FViewView->viewport()->update();
}

void TViewForm::MoveTopSqeez(int pixels)
{
    if (FrozenRows == 0)
        return;
    const int top = TopSqeezOffset + pixels;
    // The band is rows * LineHeight + 2 pixels tall, and a move is allowed while all but one line
    // of it fits. For example, with a 16 px line, 2 rows and a 600 px viewport, top may reach 582.
    const int height = FrozenRows * FViewView->LineHeight() + 2;
    if (top < 0 || top + height - FViewView->LineHeight() > FViewView->viewport()->height())
        return;
    TopSqeezOffset = top;
    FViewView->viewport()->update();
}

void TViewForm::MoveLeftSqeez(int pixels)
{
    if (FrozenColumns == 0)
        return;
    const int left = LeftSqeezOffset + pixels;
    // A move is allowed only while the whole column band stays inside the viewport width.
    if (left < 0 || left + FrozenColumns * FViewView->CharWidth() > FViewView->viewport()->width())
        return;
    LeftSqeezOffset = left;
    FViewView->viewport()->update();
}

void TViewForm::SetViewFescue(bool on)
{
    if (on) {
        // Turning the pointer on restores the previous line count, or 1 the first time.
        PointerLines = SavedPointerLines ? SavedPointerLines : 1;
    } else {
        SavedPointerLines = PointerLines;
        PointerLines = 0;
    }
    MenuPointer->setChecked(on);
    PointerLine = FViewView->FirstVisibleLine() - 1 + FescueTop / FViewView->LineHeight();
    FViewView->viewport()->update();
}

void TViewForm::MovePointer(int lines)
{
    const int top = FescueTop + lines * FViewView->LineHeight();
    // The pointer moves in whole lines and must keep two line heights inside the viewport.
    if (top < 0 || top + 2 * FViewView->LineHeight() > FViewView->viewport()->height())
        return;
    FescueTop = top;
    PointerLine = FViewView->FirstVisibleLine() - 1 + FescueTop / FViewView->LineHeight();
    FViewView->viewport()->update();
}

bool TViewForm::StartOverlayDrag(QPoint at)
{
    const int lh = FViewView->LineHeight();
    const int cw = FViewView->CharWidth();
    const bool inRows = FrozenRows > 0 && at.y() >= TopSqeezOffset && at.y() < TopSqeezOffset + FrozenRows * lh + 2;
    const bool inColumns =
        FrozenColumns > 0 && at.x() >= LeftSqeezOffset && at.x() < LeftSqeezOffset + FrozenColumns * cw + 2;
    // Hit order is pointer, then corner, then rows, then columns; a miss returns false and starts
    // no drag.
    if (PointerLines > 0 && at.y() >= FescueTop && at.y() < FescueTop + PointerLines * lh + 2)
        m_drag = TDrag::Pointer;
    else if (inRows && inColumns)
        m_drag = TDrag::Corner;
    else if (inRows)
        m_drag = TDrag::Rows;
    else if (inColumns)
        m_drag = TDrag::Columns;
    else
        return false;
    m_dragStart = at;
    // The drag remembers its starting offsets; a pointer drag starts from FescueTop, any other
    // from TopSqeezOffset.
    m_dragTop = m_drag == TDrag::Pointer ? FescueTop : TopSqeezOffset;
    m_dragLeft = LeftSqeezOffset;
    return true;
}

void TViewForm::FollowOverlayDrag(QPoint at)
{
    const QPoint d = at - m_dragStart;
    switch (m_drag) {
    case TDrag::Pointer:
        // Converts the dragged offset into whole lines. For example, with a 16 px line, top 32 and
        // a 40 px drag, 72 / 16 - 2 moves the pointer 2 lines.
        MovePointer((m_dragTop + d.y()) / FViewView->LineHeight() - FescueTop / FViewView->LineHeight());
        break;
    case TDrag::Corner:
    case TDrag::Rows:
        // The offset is clamped at 0 before the delta is taken; a corner drag falls through and
        // also moves horizontally.
        MoveTopSqeez(std::max(0, m_dragTop + d.y()) - TopSqeezOffset);
        if (m_drag == TDrag::Rows)
            break;
        [[fallthrough]];
    case TDrag::Columns:
        MoveLeftSqeez(std::max(0, m_dragLeft + d.x()) - LeftSqeezOffset);
        break;
    case TDrag::None:
        break;
    }
    UpdateStatusBar();
}

void TViewForm::PaintOverlays(QPainter& p)
{
    TViewText& v = *FViewView;
    const int lh = v.LineHeight();
    const int cw = v.CharWidth();
    const int ascent = QFontMetrics(v.font()).ascent();
    const QColor text = v.palette().color(QPalette::Text);
    // The 1-based first visible column becomes a 0-based index for mid.
    const int firstColumn = v.FirstVisibleColumn() - 1;
    const int width = v.viewport()->width();
    const auto drawLine = [&](int line, int from, int count, int x, int y) {
        p.drawText(x, y + ascent, v.LineString(line).mid(from, count));
    };
    if (FrozenRows > 0) {
        const QRect band(0, TopSqeezOffset, width, FrozenRows * lh + 2);
        p.fillRect(band, FrozenColour);
        p.setPen(text);
        // Frozen rows show from their anchor line and scroll sideways with the view; the extra
        // column covers a partly visible character.
        for (int i = 0; i < FrozenRows; ++i)
            drawLine(FirstFrozenLine - 1 + i, firstColumn, v.VisibleColumns() + 1, 0, TopSqeezOffset + 1 + i * lh);
    }
    if (FrozenColumns > 0) {
        const QRect band(LeftSqeezOffset, 0, FrozenColumns * cw + 2, v.viewport()->height());
        p.fillRect(band, FrozenColour);
        p.setPen(text);
        const int first = v.FirstVisibleLine() - 1;
        // Frozen columns stay at their anchor column for every visible row, whatever the
        // horizontal scroll.
        for (int r = 0; r < v.VisibleRows() && first + r < v.LineCount(); ++r)
            drawLine(first + r, FirstFrozenColumn - 1, FrozenColumns, LeftSqeezOffset + 1, r * lh);
        // The corner is painted last, showing the frozen rows' text at the frozen columns over
        // both bands.
        if (FrozenRows > 0) {
            p.fillRect(QRect(LeftSqeezOffset, TopSqeezOffset, FrozenColumns * cw + 2, FrozenRows * lh + 2),
                       CornerColour);
            for (int i = 0; i < FrozenRows; ++i)
                drawLine(FirstFrozenLine - 1 + i, FirstFrozenColumn - 1, FrozenColumns, LeftSqeezOffset + 1,
                         TopSqeezOffset + 1 + i * lh);
        }
    }
    if (PointerLines > 0) {
        const int line = v.FirstVisibleLine() - 1 + FescueTop / lh;
        const QRect band(0, FescueTop, width, PointerLines * lh + 2);
        p.fillRect(band, FrozenRows > 0 ? PointerOrange : FrozenColour);
        p.setPen(text);
        // Past the last line, the pointer band is drawn without text.
        if (line < v.LineCount())
            drawLine(line, firstColumn, v.VisibleColumns() + 1, 0, FescueTop + 1);
    }
}

// ---- status bar and help --------------------------------------------------

void TViewForm::UpdateStatusBar()
{
    TViewText& v = *FViewView;
    if (StatusWidthsDirty) {
        // The width comes from the digit count of the line count filled with nines; for example,
        // 100000 gives "999999". It is recalculated only after a load.
        QString n = QString::number(v.LineCount());
        n.fill(QLatin1Char('9'));
        const QFont f = StatusPanels[0]->font();
        StatusPanels[0]->setFixedWidth(ui::TextWidthOf(f, QStringLiteral(" ř: ") + n + QStringLiteral(" sl: 999/999")) + 9);
        StatusPanels[1]->setFixedWidth(ui::TextWidthOf(f, QStringLiteral("Počet vět: ") + n) + 10);
        StatusWidthsDirty = false;
    }
    StatusPanels[0]->setText(QStringLiteral(" ř: ") + QString::number(v.FirstVisibleLine()) + QStringLiteral(" sl: ")
                             + QString::number(v.FirstVisibleColumn()) + QLatin1Char('/')
                             + QString::number(v.MaxVisibleLineLength()));
    StatusPanels[1]->setText(QStringLiteral("Počet vět: ") + QString::number(v.LineCount()));
    // During a page step the dialog holds "\f", so the previous search text stays in the panel.
    if (!PageSearch) {
        const QString t = ViewFindDialog->Text();
        StatusPanels[2]->setText(t.isEmpty() ? QString()
                                             : QStringLiteral("Řetězec pro vyhledání: \"") + t + QLatin1Char('"'));
    }
}

void TViewForm::ShowHelp()
{
    const QString l = QString(QChar(26)) + QChar(27) + QChar(1);
    QStringList lines{QString()};
    // The F12 line appears only while the external-viewer button is enabled and not hidden.
    if (DosViewButton->isEnabled() && !DosViewButton->isHidden())
        lines << QStringLiteral(" F12 - textová prohlížečka ze starších verzí pro MS-DOS");
    lines << QStringLiteral(" F5 - zmenšit písmo      F6      - zvětšit písmo")
          << QStringLiteral(" F3 - výchozí velikost   Shft/F5 - malé písmo (7)")
          << QStringLiteral(" P  - tisk               O       - odstránkování tiskárny")
          << QStringLiteral(" F  - vyhledání řetězce  V       - výběr všech řádků s řetězcem") << QString()
          << QStringLiteral(" Ctrl/C              - zkopírování textu do schránky Windows")
          << QStringLiteral(" Ctrl/P              - tisk do PDF souboru")
          << QStringLiteral(" Ctrl/V              - výběr a součet za zmrazený sloupec")
          << QStringLiteral(" Ctrl/Shft/V         - nastavení oddělovače tisíců pro čísla")
          << QStringLiteral(" Ctrl/Shft/P         - nastavení výstupní konverze pro tisk")
          << QStringLiteral(" E                   - export do textového souboru");
    // The Ctrl/E line appears only when spreadsheet export is on and its button is shown and
    // enabled.
    if (SpreadsheetExportEnabled && !ExcelButton->isHidden() && ExcelButton->isEnabled())
        lines << QStringLiteral(" Ctrl/E              - export ve formátu XLSX pro MS Excel");
    lines << QStringLiteral(" Ctrl/Shft/E         - nastavení výstupní konverze pro export")
          << QStringLiteral(" N,Ctrl/L,G          - vyhledání dalšího výskytu")
          << QStringLiteral(" Ctrl/Shft/L,G       - vyhledání předchozího výskytu")
          << QStringLiteral(" END                 - posun na konec nejdelší řádky")
          << QStringLiteral(" HOME                - posun na levý okraj")
          << QStringLiteral(" Ctrl/END,Ctrl/HOME  - skok na konec,začátek souboru")
          << QStringLiteral(" Ctrl/") + l + QStringLiteral("           - posun vpravo,vlevo o stránku")
          << QStringLiteral(" Ctrl/PgDn,PgUp      - posun o tiskovou stránku ") + QChar(25) + QLatin1Char(',')
                 + QChar(24)
          << QString() << QStringLiteral(" Shft/") + QChar(24) + QLatin1Char(',') + QChar(25)
                 + QStringLiteral("            - posun ukazovátka nahoru, dolů")
          << QStringLiteral(" Alt/U               - zobrazení/zrušení ukazovátka")
          << QStringLiteral(" Shft/") + l + QStringLiteral("           - zmrazování levé části obrazovky")
          << QStringLiteral(" Ctrl/Shft/") + l + QStringLiteral("      - posun zmrazené levé části obrazovky")
          << QStringLiteral(" Alt/Shft/") + l + QStringLiteral("       - jemný posun zmrazené části obrazovky")
          << QStringLiteral(" Shft/PgDn,PgUp      - zmrazování horní části obrazovky")
          << QStringLiteral(" Ctrl/Shft/PgDn,PgUp - posun zmrazené horní části obrazovky")
          << QStringLiteral(" Alt/Shft/PgDn,PgUp  - jemný posun zmrazené části obrazovky") << QString()
          // The text is shown by Qt's own text control.
          << QStringLiteral(" Číslo verze knihovny Qt: ") + QString::fromLatin1(qVersion());
    for (const QString& line : lines)
        ui::QuickHelpAddLine(line);
    ui::QuickHelpShow(QStringLiteral(" Nápověda pro ovládání prohlížečky"));
}

void TViewForm::ShowDebugColumns()
{
    if (!HasExportRecord || !SpreadsheetExportEnabled || ExcelButton->isHidden() || !ExcelButton->isEnabled())
        return;
    TRvColumnsObj columns(0);
    columns.Columns = ExportRecord.Columns;
    // The column description goes into a temporary file in the work folder; it is read back as
    // CRLF lines, deleted, and then shown.
    const QString name = base::CfgWorkDir + base::TempName8() + QStringLiteral(".$$$");
    if (!columns.WriteDescription(name, true, &ExportRecord))
        return;
    QFile file(platform::ResolvePath(name));
    QStringList lines;
    if (platform::OpenQFileByRule(file, QIODevice::ReadOnly))
        lines = base::FromCp1250(file.readAll()).split(QStringLiteral("\r\n"));
    file.close();
    base::DeleteFileIfExists(name);
    ui::QuickHelpAddLine(QString());
    for (const QString& line : lines)
        ui::QuickHelpAddLine(QLatin1Char(' ') + line);
    ui::QuickHelpShow(QStringLiteral("Informace pro ladění"));
}

// ---- keys -----------------------------------------------------------------

void TViewForm::AskThousandsSeparator()
{
    QString answer = ThousandsSeparator;
    base::AskString(QStringLiteral("Zadejte oddělovač tisíců pro čísla:"), answer, 1);
    // A cancelled prompt keeps the old separator.
    if (base::PromptCancelled)
        return;
    ThousandsSeparator = answer.left(1);
    // Quotes are added so that a space used as the separator survives in the INI.
    StoreSetting(QStringLiteral("Foddtis"), QLatin1Char('"') + ThousandsSeparator + QLatin1Char('"'));
}

void TViewForm::AskExportConversion()
{
    const base::TCodePageConversion value = AskCodePageConversion(ExportConversion, QStringLiteral("export"));
    // Stored only when the value changed.
    if (value != ExportConversion) {
        ExportConversion = value;
        StoreSetting(QStringLiteral("Ftpexpcnv"), base::NumToText(value));
    }
}

void TViewForm::FViewViewKeyCatch(ui::TKeyRecord& key)
{
    const bool shift = key.Modifiers & Qt::ShiftModifier;
    const bool ctrl = key.Modifiers & Qt::ControlModifier;
    const bool alt = key.Modifiers & Qt::AltModifier;
    const int k = key.Key;
    bool handled = true;
    const auto consume = [&] { key.Key = 0; };
    // Ctrl+G is mapped to Ctrl+L before the switch, so both find the next occurrence and Shift
    // picks the direction.
    if (ctrl && k == 'G')
        key.Key = 'L';
    switch (key.Key) {
    case ui::VK_NEXT:
    case ui::VK_PRIOR:
    case ui::VK_RIGHT:
    case ui::VK_LEFT: {
        // Shift alone adds or removes a frozen row or column. Ctrl+Shift moves the band by a line
        // or a character, Ctrl+Alt moves it by one pixel, and Ctrl with PgDn or PgUp steps to a
        // page break. Any other combination passes on.
        const bool forward = k == ui::VK_NEXT || k == ui::VK_RIGHT;
        const bool rows = k == ui::VK_NEXT || k == ui::VK_PRIOR;
        if (shift && !ctrl && !alt)
            rows ? AddFrozenRow(forward ? 1 : -1) : AddFrozenColumn(forward ? 1 : -1);
        else if (ctrl && shift && !alt)
            rows ? MoveTopSqeez(forward ? FViewView->LineHeight() : -FViewView->LineHeight())
                 : MoveLeftSqeez(forward ? FViewView->CharWidth() : -FViewView->CharWidth());
        else if (ctrl && alt)
            rows ? MoveTopSqeez(forward ? 1 : -1) : MoveLeftSqeez(forward ? 1 : -1);
        else if (ctrl && rows)
            PageSearchStep(forward);
        else
            handled = false;
        break;
    }
    case ui::VK_UP:
    case ui::VK_DOWN:
        if (shift && !ctrl) {
            const bool wasOn = PointerLines > 0;
            const int before = FescueTop;
            if (!wasOn)
                SetViewFescue(true);
            else
                MovePointer(k == ui::VK_UP ? -1 : 1);
            // When the pointer is already at the edge, the key is left unhandled and loses Shift,
            // so the view sees a plain arrow.
            handled = !(wasOn && before == FescueTop);
            if (!handled)
                key.Modifiers &= ~Qt::ShiftModifier;
        } else {
            handled = false;
        }
        break;
    case 'U':
        if (alt)
            SetViewFescue(PointerLines == 0);
        else if (ctrl)
            SetFontStyleBit(4, !(StyleMask(TextFont()) & 4));
        else
            handled = false;
        break;
    case 'V':
        // Ctrl+Shift+V asks for the separator; otherwise, without Alt, V filters lines, passing
        // the Ctrl and Shift state.
        if (ctrl && shift)
            AskThousandsSeparator();
        else if (!alt)
            FilterLines(ctrl, shift);
        break;
    case 'B':
    case 'I':
        if (ctrl)
            SetFontStyleBit(key.Key == 'B' ? 1 : 2, !(StyleMask(TextFont()) & (key.Key == 'B' ? 1 : 2)));
        else
            handled = false;
        break;
    case 'C':
        if (ctrl)
            ClipboardButtonClick();
        else
            handled = false;
        break;
    case 'F':
        OpenFindDialog();
        break;
    case 'L':
        if (ctrl)
            FindNext(!shift);
        else
            handled = false;
        break;
    case 'E':
        if (ctrl && shift)
            AskExportConversion();
        else if (ctrl) {
            // Ctrl+E exports only when spreadsheet export is on and a record was found; plain E
            // exports to a text file.
            if (SpreadsheetExportEnabled && HasExportRecord)
                ExcelButtonClick();
        } else
            ExportToFile();
        break;
    case 'N':
        FindNext(!shift);
        break;
    case 'O':
        EjectPage();
        break;
    case 'P':
        if (ctrl && !shift && !alt)
            PDFButtonClick();
        else if (!ctrl && !shift && !alt)
            PrintText(false);
        break;
    case ui::VK_F1:
        if (ctrl && shift)
            ShowDebugColumns();
        else
            ShowHelp();
        break;
    case ui::VK_F3: {
        QFont f(StartFontName);
        f.setPointSize(StartFontSize);
        ApplyStyleMask(f, StartFontStyle);
        ApplyFont(f, StartFontColor);
        break;
    }
    case ui::VK_F5:
        if (shift) {
            QFont f(StartFontName);
            f.setPointSize(7);
            ApplyFont(f, FViewView->palette().color(QPalette::Text));
        } else {
            FontBigger(-1);
        }
        break;
    case ui::VK_F6:
        FontBigger(1);
        break;
    case ui::VK_ESCAPE:
        close();
        break;
    default:
        handled = false;
        break;
    }
    // A handled key is zeroed so the view does not act on it; the status bar is refreshed after
    // every key.
    if (handled)
        consume();
    UpdateStatusBar();
}

// ---- entries --------------------------------------------------------------

bool ExternalViewerAvailable()
{
    // Returns false, so the constructor hides the external-viewer button and menu item.
    return false;
}

void CreateViewerForm(TViewForm*& form)
{
    form = new TViewForm(nullptr); // kept until the program ends
    // The start font is remembered before LoadSettings, so F3 returns to the built-in font.
    form->RememberStartFont();
    // Starts without wrapping, which enables the XLSX export and syncs the menu.
    form->SetWrap(false);
    QString folder = base::PrinterConfigDir;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The INI file lives in the printer configuration folder; a slash is added when the folder
    // lacks one.
    form->IniPath = folder + QStringLiteral("RZorvu.ini");
    base::TBuildInfo info;
    base::GetBuildInfo(info);
    // The section name carries the build generation, so each generation keeps its own settings.
    form->Section = QStringLiteral("RaViewParam-D") + QString::number(info.Generation);
    form->LoadSettings();
}

void LoadViewerText(TViewForm*& form, const QString& fileName, const QString& title)
{
    const quint8 savedCodePage = base::DataCodePage;
    if (base::CfgCodePageLetter == QLatin1Char('K'))
        base::DataCodePage = 5;
    else if (base::CfgCodePageLetter == QLatin1Char('L'))
        base::DataCodePage = 6;
    // The guard restores the code page and clears the export record on every return path,
    // including failed loads.
    const auto restore = qScopeGuard([&] {
        base::DataCodePage = savedCodePage;
        if (form)
            ClearExcelFile(form->ExportRecord);
    });
    // A missing file is reported before any form is created.
    if (!QFileInfo::exists(platform::ResolvePath(fileName))) {
        base::ErrorBox(QStringLiteral("Soubor \"") + fileName + QStringLiteral("\" nebyl nalezen"), QString(), false);
        return;
    }
    if (!form)
        CreateViewerForm(form);
    if (!form->LoadFile(fileName, title))
        return;
    form->RunViewer();
}

void ViewTextFile(const QString& fileName, const QString& title)
{
    LoadViewerText(ViewerForm, fileName.left(NameCapacity), title.left(NameCapacity));
}

} // namespace browse
