/*
 * Builds and runs the notice parameters form and stores its values in "MVQuelo.ini" in the program
 * folder. The form has a general tab (company, print offsets, language, age limit and three font
 * rows) and eight phrase tabs, each holding a man's and a woman's grid of 100 one-column rows.
 * Fields go to section "Main"; each grid has its own section, named after the grid, with keys
 * Line0, Line1 and so on. The constructor builds every control, reads the file, converts old keys
 * and loads the values. A save checks all text first, reads the file again and holds it until
 * written, then writes the form's values over it. One form at a time lives in frmQlParam:
 * ShowNoticeParameters creates it when needed and frees it only if it created it.
 */
#include "notice/QlParam.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "notice/QlActionPanel.h"
#include "notice/QlHelpers.h"
#include "notice/QlNoticeFile.h"
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaHelpLines.h"
#include "ui/RaPanels.h"
#include "ui/RaSmallComponents.h"
#include "ui/RaTextExtent.h"
#include "ui/RaTyping.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace notice {

// The one parameters form, or null when none exists; CreateNoticeParametersForm and
// FreeNoticeParametersForm keep it.
TfrmQlParam* frmQlParam = nullptr;

namespace {

// ParametersFilePath cuts the full path to this many characters.
constexpr int IniPathLength = 71;
const QString Main = QStringLiteral("Main");
const QString SaveQuestion = QStringLiteral("Nastavení parametrů nebylo uloženo. Uložit?");

// Captions of the three font rows; index i here is the same i given to FontNameKey, FontSizeKey,
// FontBoldKey and FontItalicKey.
const QString KindCaption[3] = {QStringLiteral("Verš"), QStringLiteral("Jméno"), QStringLiteral("Texty")};

} // namespace

void BuildFontRows(QWidget* group, QGridLayout* grid, ui::TRComboBox* (&names)[3], ui::TRComboBox* (&sizes)[3],
                   ui::TRSpeedButton* (&bold)[3], ui::TRSpeedButton* (&italic)[3])
{
    static const char* const nameHelp[3] = {"A25", "A26", "A27"};
    static const char* const sizeHelp[3] = {"A21", "A22", "A23"};
    static const char* const boldHelp[3] = {"A29", "A30", "A31"};
    static const char* const italicHelp[3] = {"A32", "A33", "A34"};
    // Builds a checkable toggle whose object name is its settings key.
    const auto toggle = [group](const QString& name, const QString& text, const char* help) {
        auto* button = new ui::TRSpeedButton(group);
        button->setObjectName(name);
        button->setText(text);
        button->setCheckable(true);
        button->HelpKey = QString::fromLatin1(help);
        button->UserStr = name;
        return button;
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new ui::TRLabel(group);
        label->setText(KindCaption[i]);
        names[i] = new ui::TRComboBox(group, FontNameKey(i));
        names[i]->SetStyle(ui::csOwnerDrawFixed);
        names[i]->HelpKey = QString::fromLatin1(nameHelp[i]);
        sizes[i] = new ui::TRComboBox(group, FontSizeKey(i));
        sizes[i]->SetStyle(ui::csOwnerDrawFixed);
        sizes[i]->HelpKey = QString::fromLatin1(sizeHelp[i]);
        bold[i] = toggle(FontBoldKey(i), QStringLiteral("B"), boldHelp[i]);
        italic[i] = toggle(FontItalicKey(i), QStringLiteral("I"), italicHelp[i]);
        // Tab goes through the rows in their order, the toggles included
        names[i]->SmartHorz = sizes[i]->SmartHorz = false;
        // the row's name control, for the handlers of its size and toggles
        sizes[i]->UserStr = bold[i]->UserStr = italic[i]->UserStr = FontNameKey(i);
        grid->addWidget(label, i, 0);
        grid->addWidget(names[i], i, 1);
        grid->addWidget(sizes[i], i, 2);
        grid->addWidget(bold[i], i, 3);
        grid->addWidget(italic[i], i, 4);
    }
    grid->setColumnStretch(1, 1);
}

// Replaces the control's own length and conversion rules with StoredValueLimit. A plain QLineEdit
// skips both branches and only gets the last step. A combo's line edit gets that step too, and a
// combo without one is left as the branch set it. The qobject_cast runs first so that an edit
// handled by the first branch still gets the Qt length limit and the check on unencodable input.
void LimitToStoredText(QWidget* control)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(control);
    if (auto* edit = dynamic_cast<ui::TRaEdit*>(control)) {
        edit->AutoMaxLen = false;
        edit->SetTypOConv({});
        edit->SetMaxLength(StoredValueLimit);
    } else if (auto* combo = dynamic_cast<ui::TRComboBox*>(control)) {
        combo->AutoMaxLen = false;
        combo->SetTypOConv({});
        combo->SetMaxLength(StoredValueLimit);
        line = combo->lineEdit();
    }
    if (line) {
        line->setMaxLength(StoredValueLimit);
        ui::RefuseUnencodableInput(line);
    }
}

// Each phrase cell is edited in a frameless line edit that carries the same limits as the stored
// fields.
QWidget* TPhraseCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    LimitToStoredText(editor);
    return editor;
}

// Text that StoredTextProblem objects to is dropped, and the model keeps the cell's previous
// value.
void TPhraseCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (!StoredTextProblem(text).isEmpty())
        return; // the validator kept such text out; nothing else is taken
    model->setData(index, text, Qt::EditRole);
}

// Index = tab * 2 + sex, with 0 for the man and 1 for the woman, over the eight phrase tabs in
// order. Each name is both a grid's object name and its INI section. Grid() uses a position in
// this list as a position in Grids, so this order must match the order in which BuildGridTab
// appends.
const QStringList& PhraseGridNames()
{
    static const QStringList names = {
        QStringLiteral("rsgTypMuz"),        QStringLiteral("rsgTypZena"),        QStringLiteral("rsgVersMuz"),
        QStringLiteral("rsgVersZena"),      QStringLiteral("rsgOsloveniMuz"),    QStringLiteral("rsgOsloveniZena"),
        QStringLiteral("rsgRozlouceniMuz"), QStringLiteral("rsgRozlouceniZena"), QStringLiteral("rsgMistoMuz"),
        QStringLiteral("rsgMistoZena"),     QStringLiteral("rsgJmenemMuz"),      QStringLiteral("rsgJmenemZena"),
        QStringLiteral("rsgZemrelMuz"),     QStringLiteral("rsgZemrelZena"),     QStringLiteral("rsgOstatniMuz"),
        QStringLiteral("rsgOstatniZena"),
    };
    return names;
}

namespace {

// The age limit's field: a word of at most three digits.
ui::TRaEdit* NewAgeLimitEdit(QWidget* parent)
{
    // A word of at most three digits holds 0 to 999 days. ParametersAgeLimit also uses this field,
    // without a form, so stored text is normalised the same way in both places.
    auto* edit = new ui::TRaEdit(parent, QStringLiteral("reSmazat"));
    edit->AutoMaxLen = false;
    edit->SetTypEdit(ui::teWord);
    edit->SetMaxLength(3);
    edit->SetTypOConv({});
    edit->SetAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

// The program folder plus "MVQuelo.ini", cut to IniPathLength characters. A folder path that is
// too long yields a cut name rather than an error.
QString ParametersFilePath()
{
    return (base::CfgProgramDir + QStringLiteral("MVQuelo.ini")).left(IniPathLength);
}

// The order matters here. The tabs and the action panel come first so the shortcut lambdas below
// have their targets. The lists are filled before LoadSettings selects items in them.
// MigrateOldKeys runs before loading so old keys are read under their new names. WatchEdits comes
// after loading, and m_loading also guards against marks made while values are set.
TfrmQlParam::TfrmQlParam(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("frmQlParam"));
    setWindowTitle(QStringLiteral("Nastavení parametrů"));
    resize(640, 560);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new ui::TRLabel(this);
    heading->setText(QStringLiteral("Nastavení parametrů pro tvorbu a tisk úmrtních oznámení"));
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    heading->setFont(big);
    layout->addWidget(heading, 0, Qt::AlignCenter);

    rpcParam = new ui::TRPageControl(this);
    rpcParam->setObjectName(QStringLiteral("rpcParam"));
    layout->addWidget(rpcParam, 1);
    auto* general = new ui::TRTabSheet(rpcParam);
    general->setObjectName(QStringLiteral("tsObecne"));
    BuildGeneralTab(general);
    rpcParam->AddPage(general, QStringLiteral("Obecné"));
    // Tab i gets sub-page name pageNames[i] and the grids PhraseGridNames()[2i] and [2i+1].
    const QString tabs[8] = {QStringLiteral("Typ oznámení"), QStringLiteral("Verš"),        QStringLiteral("Oslovení"),
                             QStringLiteral("Rozloučení"),   QStringLiteral("Místo obřadu"), QStringLiteral("Jménem"),
                             QStringLiteral("Zemřel(a)"),    QStringLiteral("Ostatní")};
    for (int i = 0; i < 8; ++i)
        BuildGridTab(tabs[i], i);

    // Commands: "Z" saves and "*" closes, and close() asks first through closeEvent.
    Actions = new TActionPanel(this, {QStringLiteral(" "), QStringLiteral("Z  - Zápis věty"), QStringLiteral("*  - Konec práce")},
                               {{QStringLiteral("Z"), QStringLiteral("- zápis věty")},
                                {QStringLiteral("*"), QStringLiteral("- konec práce")}},
                               2);
    Actions->Buttons.at(0)->HelpKey = QStringLiteral("O12");
    Actions->Buttons.at(1)->HelpKey = QStringLiteral("O14");
    Actions->OnCommand = [this](QChar command) {
        if (command == QLatin1Char('Z'))
            SaveSettings();
        else if (command == QLatin1Char('*'))
            close();
    };
    layout->addWidget(Actions);
    // PgDn goes to the command list and PgUp to the company name, from the
    // phrase grids too
    const auto jump = [this](int key, QWidget* target) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, target] { ui::TryFocusControl(this, target); });
    };
    // The names of the same two targets, kept on the page control.
    rpcParam->DirPgDn = QStringLiteral("RComBRid");
    rpcParam->DirPgUp = QStringLiteral("reNazevFirmy");
    jump(Qt::Key_PageDown, Actions->RComBRid);
    jump(Qt::Key_PageUp, reNazevFirmy);
    // Ctrl+PgDn and Ctrl+PgUp step through "Obecné" and the sixteen phrase
    // lists (each tab's man, then woman) and put the focus into the list
    const auto step = [this](int delta) {
        int view = rpcParam->currentIndex() == 0 ? 0 : 1 + (rpcParam->currentIndex() - 1) * 2
                                                           + SubPages.at(rpcParam->currentIndex() - 1)->currentIndex();
        // Adding 17 keeps the remainder non-negative for a delta of -1: view 0 steps back to 16,
        // the woman's list of "Ostatní".
        view = (view + delta + 17) % 17;
        rpcParam->setCurrentIndex(view == 0 ? 0 : 1 + (view - 1) / 2);
        if (view == 0) {
            ui::TryFocusControl(this, reNazevFirmy);
            return;
        }
        SubPages.at((view - 1) / 2)->setCurrentIndex((view - 1) % 2);
        // Grids is filled tab by tab, man before woman, so view - 1 is the grid's index.
        ui::TRStringGrid* grid = Grids.at(view - 1);
        grid->setFocus();
        // Without a current cell the keyboard would have nowhere to go in the list.
        if (!grid->currentIndex().isValid())
            grid->setCurrentCell(0, 0);
    };
    // Kept for eventFilter, which calls it on Ctrl+PgDn and Ctrl+PgUp.
    m_stepList = step;
    // the controls take every key for themselves, so the keys are looked at
    // before they reach them
    qApp->installEventFilter(this);
    rsbHelp = CreateHelpStatusBar(this);
    layout->addWidget(rsbHelp);

    PrepareProgramForm(*this, true);
    // the stamp and the read wait once for a file in use
    const platform::TFileInUseAction action;
    m_fileStamp = FileStampOf(ParametersFilePath());
    try {
        ParamIni = std::make_unique<base::TRMemIniFile>(ParametersFilePath());
    } catch (const base::EIniFileException& e) {
        // another station's save or a file server's slow hand-over is no
        // reason to end: the form holds the defaults and says why
        // (Unread); any other failure stays what it was
        if (e.Code() != platform::ErrSharingViolation)
            throw;
        m_unread = e.Message();
        // An empty document that carries the file's name, so the form shows defaults;
        // ShowNoticeParameters refuses to run a form with Unread set.
        ParamIni = std::make_unique<base::TRMemIniFile>(QString());
        ParamIni->Rename(ParametersFilePath(), false);
    }
    FillLanguageList(*rcbJazyk);
    for (int i = 0; i < 3; ++i)
        FillFontNames(FontName[i]);
    // Sizes are stored as item indexes, so the same index means a different size per row. Index 2
    // is 12 in rows 0 and 2, but 30 in row 1 (28 to 52).
    FillFontSizes(FontSize[0], 10, 12);
    FillFontSizes(FontSize[1], 28, 52);
    FillFontSizes(FontSize[2], 10, 12);
    MigrateOldKeys();
    LoadSettings();
    WatchEdits();
    DoCreate();
}

TfrmQlParam::~TfrmQlParam() = default;

// Sees key events of every widget in the application, but acts only when this form is active and
// the widget belongs to its window. ShortcutOverride is accepted too, so no shortcut of the
// focused widget takes the key. The action runs only on KeyPress, so it happens once per press.
bool TfrmQlParam::eventFilter(QObject* watched, QEvent* e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && isActiveWindow()
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // the grids page with PgDn and PgUp themselves: here the keys jump
        const bool inGrid = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(watched)) != nullptr;
        if (inGrid && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            if (e->type() == QEvent::KeyPress)
                ui::TryFocusControl(this, key->key() == Qt::Key_PageDown ? static_cast<QWidget*>(Actions->RComBRid)
                                                                          : static_cast<QWidget*>(reNazevFirmy));
            e->accept();
            return true;
        }
        // Ctrl+PgDn and Ctrl+PgUp step the phrase lists from any control of the window.
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            if (e->type() == QEvent::KeyPress)
                m_stepList(key->key() == Qt::Key_PageDown ? 1 : -1);
            e->accept();
            return true;
        }
    }
    // All other events take the form's usual path.
    return ui::TRForm::eventFilter(watched, e);
}

// Lays out three group boxes in rows 0 to 2, and row 3 takes the spare height.
void TfrmQlParam::BuildGeneralTab(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    auto* firm = new ui::TRGroupBox(page);
    firm->setTitle(QStringLiteral("Parametry firmy pro tisk oznámení"));
    auto* firmLayout = new QGridLayout(firm);
    const auto label = [](QWidget* parent, const QString& text) {
        auto* l = new ui::TRLabel(parent);
        l->setText(text);
        return l;
    };
    reNazevFirmy = new ui::TRaEdit(firm, QStringLiteral("reNazevFirmy"));
    reNazevFirmy->HelpKey = QStringLiteral("A01");
    LimitToStoredText(reNazevFirmy);
    firmLayout->addWidget(label(firm, QStringLiteral("Název firmy")), 0, 0);
    firmLayout->addWidget(reNazevFirmy, 0, 1, 1, 3);
    rcbMivo = new ui::TRCheckBox(firm);
    rcbMivo->setObjectName(QStringLiteral("rcbMivo"));
    rcbMivo->setText(QStringLiteral("Tisk informace o výrobci"));
    rcbMivo->HelpKey = QStringLiteral("A20");
    firmLayout->addWidget(rcbMivo, 1, 1, 1, 3);
    // Builds a right-aligned integer field of at most six characters. Leaving it rewrites its text
    // as a number: "  12" becomes "12", and text that is not a number becomes "0".
    const auto offset = [&](const QString& name, const QString& help) {
        auto* edit = new ui::TRaEdit(firm, name);
        edit->AutoMaxLen = false;
        edit->SetTypEdit(ui::teInteger);
        edit->SetMaxLength(6);
        edit->SetAlignment(Qt::AlignRight);
        edit->HelpKey = help;
        edit->setMaximumWidth(70);
        edit->OnBeforeExit = [edit](QObject*, ui::TKeyRecord&, bool&) {
            bool ok = false;
            const int value = edit->Text().trimmed().toInt(&ok);
            edit->SetText(QString::number(ok ? value : 0));
        };
        return edit;
    };
    reLevyPosun = offset(QStringLiteral("reLevyPosun"), QStringLiteral("A18"));
    reHorniPosun = offset(QStringLiteral("reHorniPosun"), QStringLiteral("A19"));
    firmLayout->addWidget(label(firm, QStringLiteral("Posun horního okraje")), 2, 0);
    firmLayout->addWidget(reLevyPosun, 2, 1);
    firmLayout->addWidget(label(firm, QStringLiteral("Posun levého okraje")), 2, 2);
    firmLayout->addWidget(reHorniPosun, 2, 3);
    grid->addWidget(firm, 0, 0, 1, 2);

    auto* tisk = new ui::TRGroupBox(page);
    tisk->setObjectName(QStringLiteral("rgbTisk"));
    tisk->setTitle(QStringLiteral("Tisk"));
    auto* tiskLayout = new QGridLayout(tisk);
    rlJazyk = label(tisk, QStringLiteral("Jazyk tisku oznámení"));
    rlJazyk->setObjectName(QStringLiteral("rlJazyk"));
    rcbJazyk = new ui::TRComboBox(tisk, QStringLiteral("rcbJazyk"));
    rcbJazyk->SetStyle(ui::csOwnerDrawFixed);
    rcbJazyk->HelpKey = QStringLiteral("A28");
    tiskLayout->addWidget(rlJazyk, 0, 0);
    tiskLayout->addWidget(rcbJazyk, 0, 1);
    reSmazat = NewAgeLimitEdit(tisk);
    reSmazat->HelpKey = QStringLiteral("A24");
    reSmazat->setMaximumWidth(50);
    tiskLayout->addWidget(label(tisk, QStringLiteral("Automaticky rušit staré soubory s úmrtním oznámením po")), 1, 0);
    tiskLayout->addWidget(reSmazat, 1, 1, Qt::AlignLeft);
    tiskLayout->addWidget(label(tisk, QStringLiteral("dnech (0 = nerušit automaticky)")), 2, 0);
    grid->addWidget(tisk, 1, 0, 1, 2);

    auto* pismo = new ui::TRGroupBox(page);
    pismo->setObjectName(QStringLiteral("rgbPismo"));
    pismo->setTitle(QStringLiteral("Písmo pro tisk oznámení"));
    auto* pismoLayout = new QGridLayout(pismo);
    BuildFontRows(pismo, pismoLayout, FontName, FontSize, FontBold, FontItalic);
    // Leaving a name combo with nothing selected selects "Arial", which FillFontNames always
    // lists.
    for (int i = 0; i < 3; ++i)
        FontName[i]->OnBeforeExit = [combo = FontName[i]](QObject*, ui::TKeyRecord&, bool&) {
            ValidateFontName(combo, QString());
        };
    pismoLayout->setColumnStretch(1, 1);
    grid->addWidget(pismo, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

// Adds tab index with a sub-page control, its tabs at the bottom, holding "Muž" and "Žena" grids.
// Each grid has 100 rows and one stretched column, and editing starts on any trigger. Help
// keywords A02 to A17 use the same index as the grid names. Grids and SubPages grow in this call's
// order, and the constructor calls it for indexes 0 to 7.
void TfrmQlParam::BuildGridTab(const QString& caption, int index)
{
    static const char* const pageNames[8] = {"rpcTyp",    "rpcVers",   "rpcOsloveni", "rpcRozlouceni",
                                             "rpcMisto",  "rpcJmenem", "rpcZemrel",   "rpcOstatni"};
    auto* page = new ui::TRTabSheet(rpcParam);
    auto* layout = new QVBoxLayout(page);
    auto* sub = new ui::TRPageControl(page);
    sub->setObjectName(QString::fromLatin1(pageNames[index]));
    sub->setTabPosition(QTabWidget::South);
    layout->addWidget(sub);
    for (int sex = 0; sex < 2; ++sex) {
        const QString name = PhraseGridNames().at(index * 2 + sex);
        auto* sheet = new ui::TRTabSheet(sub);
        auto* sheetLayout = new QVBoxLayout(sheet);
        // 100 rows are also the limit of LoadGrid, which reads Line0 to Line99.
        auto* grid = new ui::TRStringGrid(100, 1, sheet);
        grid->setObjectName(name);
        grid->horizontalHeader()->setVisible(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(18);
        grid->setItemDelegate(new TPhraseCellDelegate(grid));
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        static const char* const keywords[16] = {"A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09",
                                                 "A10", "A11", "A12", "A13", "A14", "A15", "A16", "A17"};
        SetHelpKeyword(grid, QString::fromLatin1(keywords[index * 2 + sex]));
        sheetLayout->addWidget(grid);
        sub->AddPage(sheet, sex == 0 ? QStringLiteral("Muž") : QStringLiteral("Žena"));
        Grids.append(grid);
    }
    SubPages.append(sub);
    rpcParam->AddPage(page, caption);
}

// Marks the form modified on a user's change. textEdited and activated do not fire for values set
// in code. toggled and itemChanged do, which is why mark checks m_loading.
void TfrmQlParam::WatchEdits()
{
    const auto mark = [this] {
        if (!m_loading)
            m_modified = true;
    };
    for (ui::TRaEdit* edit : {reNazevFirmy, reLevyPosun, reHorniPosun, reSmazat})
        connect(edit, &QLineEdit::textEdited, this, mark);
    connect(rcbMivo, &QCheckBox::toggled, this, mark);
    for (ui::TRComboBox* combo : {rcbJazyk, FontName[0], FontName[1], FontName[2], FontSize[0], FontSize[1], FontSize[2]})
        connect(combo, &QComboBox::activated, this, mark);
    for (int i = 0; i < 3; ++i) {
        connect(FontBold[i], &QToolButton::toggled, this, mark);
        connect(FontItalic[i], &QToolButton::toggled, this, mark);
    }
    for (ui::TRStringGrid* grid : Grids)
        connect(grid, &QTableWidget::itemChanged, this, mark);
}

// The grid of that section name, or null for a name that is not listed.
ui::TRStringGrid* TfrmQlParam::Grid(const QString& name) const
{
    const qsizetype i = PhraseGridNames().indexOf(name);
    return i < 0 ? nullptr : Grids.at(i);
}

// The grid's right-trimmed, non-empty cells in row order, so gaps close up: cells "a", "", "b "
// give "a" and "b". An unknown name gives no lines.
QStringList TfrmQlParam::GridLines(const QString& name) const
{
    QStringList lines;
    if (ui::TRStringGrid* grid = Grid(name)) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem* item = grid->item(row, 0);
            const QString text = item ? TrimRightCopy(item->text()) : QString();
            if (!text.isEmpty())
                lines.append(text);
        }
    }
    return lines;
}

// m_loading keeps the programmatic changes below from marking the form modified. Missing keys give
// an empty company, the maker's line checked, offsets 0 and an age limit of "0". The language and
// fonts come from "Main" as well.
void TfrmQlParam::LoadSettings()
{
    m_loading = true;
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá čtení nastavení parametrů"), QString());
    reNazevFirmy->SetText(TrimRightCopy(ParamIni->ReadStringS(Main, QStringLiteral("reNazevFirmy"), QString())));
    rcbMivo->setChecked(ParamIni->ReadBool(Main, QStringLiteral("rcbMivo"), true));
    reLevyPosun->SetText(QString::number(ParamIni->ReadInteger(Main, QStringLiteral("reLevyPosun"), 0)));
    reHorniPosun->SetText(QString::number(ParamIni->ReadInteger(Main, QStringLiteral("reHorniPosun"), 0)));
    reSmazat->SetText(ParamIni->ReadStringS(Main, QStringLiteral("reSmazat"), QStringLiteral("0")));
    DefaultLanguage();
    DefaultFonts();
    for (ui::TRStringGrid* grid : Grids)
        LoadGrid(grid);
    base::CloseInfoPanel(panel);
    m_loading = false;
    m_modified = false;
}

// Returns true only when the file was written. On any false return m_modified stays as it was, so
// MayClose asks again.
bool TfrmQlParam::SaveSettings()
{
    // every phrase is checked before anything changes
    for (ui::TRStringGrid* grid : Grids) {
        for (const QString& line : GridLines(grid->objectName())) {
            const QString problem = StoredTextProblem(line);
            if (!problem.isEmpty()) {
                base::ErrorBox(problem, line.left(60), false);
                return false;
            }
        }
    }
    const QString company = StoredTextProblem(TrimRightCopy(reNazevFirmy->Text()));
    if (!company.isEmpty()) {
        base::ErrorBox(QStringLiteral("Název firmy: ") + company, QString(), false);
        return false;
    }
    // another station (or another parameters form) may have saved the file
    // since it was read here: asked first; what this form does not hold
    // (other keys and sections) is then taken from the file as it is now
    if (!MayOverwriteChangedFile(ParamIni->FileName(), m_fileStamp))
        return false;
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá zápis nastavení parametrů"), QString());
    try {
        // read again and held until saved: keys other stations save meanwhile wait for this save
        ParamIni = std::make_unique<base::TRMemIniFile>(ParamIni->FileName(), base::TRMemIniFile::THold::UntilUpdate);
        MigrateOldKeys();
        const auto number = [](ui::TRaEdit* edit) {
            bool ok = false;
            const int value = edit->Text().trimmed().toInt(&ok);
            return ok ? value : 0;
        };
        ParamIni->WriteStringS(Main, QStringLiteral("reNazevFirmy"), TrimRightCopy(reNazevFirmy->Text()));
        ParamIni->WriteBool(Main, QStringLiteral("rcbMivo"), rcbMivo->isChecked());
        ParamIni->WriteInteger(Main, QStringLiteral("reLevyPosun"), number(reLevyPosun));
        ParamIni->WriteInteger(Main, QStringLiteral("reHorniPosun"), number(reHorniPosun));
        ParamIni->WriteString(Main, QStringLiteral("rcbJazyk"), rcbJazyk->Text());
        for (int i = 0; i < 3; ++i)
            ParamIni->WriteInteger(Main, FontSizeKey(i), FontSize[i]->ItemIndex());
        ParamIni->WriteString(Main, QStringLiteral("reSmazat"), reSmazat->Text().trimmed());
        for (int i = 0; i < 3; ++i)
            ParamIni->WriteString(Main, FontNameKey(i), FontName[i]->Text());
        for (int i = 0; i < 3; ++i)
            ParamIni->WriteBool(Main, FontBoldKey(i), FontBold[i]->isChecked());
        for (int i = 0; i < 3; ++i)
            ParamIni->WriteBool(Main, FontItalicKey(i), FontItalic[i]->isChecked());
        for (ui::TRStringGrid* grid : Grids)
            SaveGrid(grid);
        ParamIni->UpdateFile();
        // The new stamp makes the next save's check compare with this write.
        m_fileStamp = FileStampOf(ParamIni->FileName());
    } catch (const base::EIniFileException& e) {
        ParamIni->Rename(ParamIni->FileName(), false); // the file's lock goes, what the form holds stays
        base::CloseInfoPanel(panel);
        base::ErrorBox(QStringLiteral("Nastavení parametrů nelze zapsat do souboru ") + ParamIni->FileName(),
                       e.Message(), false);
        return false;
    }
    base::CloseInfoPanel(panel);
    m_modified = false;
    base::InfoBox(QStringLiteral("Nastavení parametrů bylo zapsáno"), QString());
    return true;
}

// Reads Line0 up to the grid's row count, skipping empty and missing values and packing the rest
// from row 0. For example, Line0 "a", no Line1 and Line2 "b" fill rows 0 and 1. Signals are
// blocked so itemChanged does not mark the form modified, and the previous blocking state is then
// restored.
void TfrmQlParam::LoadGrid(ui::TRStringGrid* grid)
{
    const bool blocked = grid->blockSignals(true);
    grid->clearContents();
    int row = 0;
    for (int i = 0; i < grid->rowCount(); ++i) {
        const QString value =
            TrimRightCopy(ParamIni->ReadStringS(grid->objectName(), QStringLiteral("Line%1").arg(i), QString()));
        if (!value.isEmpty())
            grid->setItem(row++, 0, new QTableWidgetItem(value));
    }
    grid->blockSignals(blocked);
}

// Erasing the section first removes lines left over from a longer list. The lines are renumbered
// from Line0 without gaps.
void TfrmQlParam::SaveGrid(ui::TRStringGrid* grid)
{
    const QString section = grid->objectName();
    ParamIni->EraseSection(section);
    int n = 0;
    for (const QString& line : GridLines(section))
        ParamIni->WriteStringS(section, QStringLiteral("Line%1").arg(n++), line);
}

// Each old key's integer moves to its new key, and the old key is removed. A language stored as 0
// or 1 becomes the name "Čeština" or "Slovenčina". Any other value that does not read as 0 or 1
// stays as it is.
void TfrmQlParam::MigrateOldKeys()
{
    const std::pair<QString, QString> renames[] = {
        {QStringLiteral("rcbFontVers"), QStringLiteral("rcbFontSizeVers")},
        {QStringLiteral("rcbFontJmeno"), QStringLiteral("rcbFontSizeJmeno")},
        {QStringLiteral("rcbFontTexty"), QStringLiteral("rcbFontSizeTexty")},
    };
    for (const auto& [oldKey, newKey] : renames) {
        if (ParamIni->ValueExists(Main, oldKey)) {
            const int value = ParamIni->ReadInteger(Main, oldKey, 0);
            ParamIni->WriteInteger(Main, newKey, value);
            ParamIni->DeleteKey(Main, oldKey);
        }
    }
    const QString jazyk = QStringLiteral("rcbJazyk");
    if (ParamIni->ValueExists(Main, jazyk)) {
        const int value = ParamIni->ReadInteger(Main, jazyk, -1);
        if (value == 0)
            ParamIni->WriteString(Main, jazyk, QStringLiteral("Čeština"));
        else if (value == 1)
            ParamIni->WriteString(Main, jazyk, QStringLiteral("Slovenčina"));
    }
}

// The installed names, plus those five if missing, sorted without regard to case. Names beginning
// with "@" are left out. No item stays selected, so ValidateFontName can see that nothing was
// chosen.
void TfrmQlParam::FillFontNames(ui::TRComboBox* combo)
{
    combo->clear();
    QStringList names;
    ui::ListFontNames(true, names);
    // the names the notice template uses stand for their installed stand-ins
    for (const QString& name : {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                                QStringLiteral("Tahoma"), QStringLiteral("Verdana")})
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    names.sort(Qt::CaseInsensitive);
    for (const QString& name : names)
        if (!name.startsWith(QLatin1Char('@')))
            combo->addItem(name);
    combo->setCurrentIndex(-1);
}

// Lists first to last inclusive and selects the first. A range with first greater than last leaves
// the combo empty, with nothing selected.
void TfrmQlParam::FillFontSizes(ui::TRComboBox* combo, int first, int last)
{
    combo->clear();
    for (int size = first; size <= last; ++size)
        combo->addItem(QString::number(size));
    if (combo->count() > 0)
        combo->SetItemIndex(0);
}

// Acts only when no item is selected. It then selects the given name, compared without regard to
// case, and otherwise "Arial".
void TfrmQlParam::ValidateFontName(ui::TRComboBox* combo, const QString& name)
{
    if (combo->currentIndex() >= 0)
        return;
    const int found = name.isEmpty() ? -1 : combo->findText(name, Qt::MatchFixedString);
    if (found >= 0)
        combo->SetItemIndex(found);
    else
        combo->SetItemIndex(combo->findText(QStringLiteral("Arial"), Qt::MatchFixedString));
}

// Sizes are read as item indexes and names as the combo's text.
TNoticeFonts ReadFontRows(ui::TRComboBox* const (&names)[3], ui::TRComboBox* const (&sizes)[3],
                          ui::TRSpeedButton* const (&bolds)[3], ui::TRSpeedButton* const (&italics)[3])
{
    TNoticeFonts fonts;
    for (int i = 0; i < 3; ++i) {
        fonts.Name[i] = names[i]->Text();
        fonts.Size[i] = sizes[i]->ItemIndex();
        fonts.Bold[i] = bolds[i]->isChecked();
        fonts.Italic[i] = italics[i]->isChecked();
    }
    return fonts;
}

TNoticeFonts TfrmQlParam::Fonts() const
{
    return ReadFontRows(FontName, FontSize, FontBold, FontItalic);
}

// A stored size index past the end selects the last size. For example, 5 in row 0 (three items)
// selects "12". A name that is not listed leaves nothing selected.
void TfrmQlParam::SetFonts(const TNoticeFonts& fonts)
{
    for (int i = 0; i < 3; ++i) {
        FontSize[i]->SetItemIndex(std::min(fonts.Size[i], FontSize[i]->count() - 1));
        FontName[i]->SetItemIndex(FontName[i]->findText(fonts.Name[i], Qt::MatchFixedString));
        FontBold[i]->setChecked(fonts.Bold[i]);
        FontItalic[i]->setChecked(fonts.Italic[i]);
    }
}

// The fonts come from section. A name that is not listed falls back to the one in that file's
// "Main", and then to "Arial".
void TfrmQlParam::LoadFonts(const base::TCustomIniFile* ini, const QString& section)
{
    if (!ini || section.isEmpty())
        return;
    SetFonts(ReadNoticeFonts(*ini, section));
    for (int i = 0; i < 3; ++i)
        ValidateFontName(FontName[i], ini->ReadString(Main, FontNameKey(i), QString()));
}

QString TfrmQlParam::Language() const
{
    return rcbJazyk->Text();
}

void TfrmQlParam::SetLanguage(const QString& language)
{
    rcbJazyk->SetItemIndex(rcbJazyk->findText(language, Qt::MatchFixedString));
}

// The language is, in order: the section's value, then, with fallBackToMain, the parameters file's
// "Main", then the first item. Without the language file the list is disabled and set to the first
// item.
void TfrmQlParam::LoadLanguage(const base::TCustomIniFile* ini, const QString& section, bool fallBackToMain)
{
    if (!ini || section.isEmpty())
        return;
    SetLanguage(ini->ReadString(section, QStringLiteral("rcbJazyk"), QString()));
    if (rcbJazyk->Text().isEmpty() && fallBackToMain)
        SetLanguage(ParamIni->ReadString(Main, QStringLiteral("rcbJazyk"), QString()));
    if (rcbJazyk->Text().isEmpty())
        rcbJazyk->SetItemIndex(0);
    const bool enabled = QFileInfo::exists(platform::ResolvePath(LanguageFilePath()));
    rcbJazyk->setEnabled(enabled);
    rlJazyk->setEnabled(enabled);
    if (!enabled)
        rcbJazyk->SetItemIndex(0);
}

void TfrmQlParam::DefaultFonts()
{
    LoadFonts(ParamIni.get(), Main);
}

void TfrmQlParam::DefaultLanguage()
{
    LoadLanguage(ParamIni.get(), Main, false);
}

// Opens on the first tab and each man's list, with the company name selected for typing.
void TfrmQlParam::Activate()
{
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
    rpcParam->setCurrentIndex(0);
    for (QTabWidget* sub : SubPages)
        sub->setCurrentIndex(0);
    ui::RefreshBoundControls(this);
    reNazevFirmy->setFocus();
    reNazevFirmy->selectAll();
    ui::TRForm::Activate();
}

// Asks with SaveQuestion when there are unsaved changes. The close goes ahead when SaveSettings
// succeeds, or when the user declines to save, as MayLeaveUnsaved decides.
bool TfrmQlParam::MayClose()
{
    return MayLeaveUnsaved(m_modified, SaveQuestion, [this] { return SaveSettings(); });
}

// Only a visible form asks; a hidden one closes without the question.
void TfrmQlParam::closeEvent(QCloseEvent* e)
{
    if (isVisible() && !MayClose()) {
        e->ignore();
        return;
    }
    ui::TRForm::closeEvent(e);
}

void CreateNoticeParametersForm()
{
    if (!frmQlParam)
        frmQlParam = new TfrmQlParam;
}

void FreeNoticeParametersForm()
{
    delete frmQlParam;
    frmQlParam = nullptr;
}

// own records whether this call made the form, so a form that already exists is not freed here.
void ShowNoticeParameters()
{
    const bool own = !frmQlParam;
    CreateNoticeParametersForm();
    // what is not read is not offered for saving over the file
    if (!frmQlParam->Unread().isEmpty())
        base::ErrorBox(frmQlParam->Unread(),
                       QStringLiteral("Nastavení parametrů se neotevře. Zkuste to znovu, až soubor uvolní."), false);
    else
        frmQlParam->RunModal();
    if (own)
        FreeNoticeParametersForm();
}

// Days after which old notice files are removed, with 0 meaning never. Without a parameters file
// the result is 0, even when the form is open. Otherwise the open form's field is used, or else
// the stored value, normalised by a temporary field as the form would do it. A file that cannot be
// read gives 0.
int ParametersAgeLimit()
{
    if (!QFileInfo::exists(platform::ResolvePath(ParametersFilePath())))
        return 0;
    QString text;
    if (frmQlParam) {
        text = frmQlParam->reSmazat->Text(); // what the open form holds
    } else {
        // the stored value as the form's field would take it, without
        // building the whole form
        try {
            const base::TRMemIniFile ini(ParametersFilePath());
            const std::unique_ptr<ui::TRaEdit> edit(NewAgeLimitEdit(nullptr));
            edit->SetText(ini.ReadStringS(Main, QStringLiteral("reSmazat"), QStringLiteral("0")));
            text = edit->Text();
        } catch (const base::EIniFileException&) {
            return 0;
        }
    }
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    // Text that is not a positive number gives 0: "15" gives 15, while "0" and an empty field give
    // 0.
    return ok && days > 0 ? days : 0;
}

} // namespace notice
