/*
 * Runs a browse window: a speed bar of font and layout buttons, a string grid showing the rows of
 * a browse working block, a bar of column sums, an area for detail panels and a three-panel status
 * bar. RunBrowseForm picks or creates a window from the source's window list, and Prepare binds it
 * to the header's working state and reads the stored layout. The window then runs modally, or
 * modelessly, in which case done() ends the browse; FinishRun closes the browse, makes the
 * previous window current and hands back the chosen record. done() captures the closing state and
 * SaveSettings writes it to the settings file. In edit mode a line editor sits over the current
 * cell: PlaceGridEdit loads it from the record, CommitEdit checks and writes the field back, and
 * EditKey turns navigation keys into cell moves.
 */
#include "browse/FrmuBrow.h"

#include "browse/RaBrowse.h"
#include "browse/RaDgBrow.h"
#include "browse/RaLnkUtl.h"

#include "base/RaCmdLine.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaIniFile.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaRecFile.h"
#include "base/RaStation.h"
#include "base/RaSysUtil.h"
#include "base/RaWinVer.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaFieldKind.h"
#include "ui/RaFontDialog.h"
#include "ui/RaTextExtent.h"
#include "ui/RaTyping.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

namespace browse {

using base::BrowseSearchSettings;

// Folder of the settings file; Prepare calls it only while it is set and otherwise passes an empty
// folder to BrowseSettingsFileName.
std::function<QString()> BrowseSettingsFolder = [] { return base::GetProgramFolder(); };
// Export hooks start empty: DatabaseExport and SpreadsheetExport call them only when they are set,
// so without them the buttons do nothing.
std::function<void(TBrowForm& form)> BrowseDatabaseExportHook;
std::function<void(TBrowForm& form)> BrowseSpreadsheetExportHook;
// Returns true when the columns were changed, which makes ColumnList refit the window; false or no
// hook only refreshes the rows.
std::function<bool(TBrowForm& form, const QString& title)> BrowseColumnChooserHook;

namespace {

// The bar of column sums: the texts of row 0 of the grid's cells, each
// right-aligned under its column.
class TSumsBar : public QWidget
{
public:
    // Starts hidden; UpdateSumsBar shows it once any cell of grid row 0 has text.
    TSumsBar(TBStringGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid) { setVisible(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setFont(m_grid->font());
        // Cell rectangles are in viewport coordinates, so the viewport origin's x in this bar
        // shifts each column under its grid column.
        const int offset = m_grid->viewport()->mapTo(this, QPoint(0, 0)).x();
        for (int c = 0; c < m_grid->ColCount(); ++c) {
            const QString text = m_grid->Cells(c, 0);
            const QRect cell = m_grid->CellRect(c, 0);
            // Skips columns with no sum and columns whose cell rectangle is empty.
            if (text.isEmpty() || cell.isEmpty())
                continue;
            // x is the first pixel past the column's right edge in bar coordinates; with offset 2
            // and cell right 99 it is 102, and the text rectangle ends 2 pixels short of it.
            const int x = offset + cell.right() + 1;
            // Text wider than the column is cut at that column's right edge but may run to the
            // left; max(0, x) keeps the clip width from going negative.
            painter.setClipRect(0, 0, std::max(0, x), height());
            painter.drawText(QRect(0, 0, x - 2, height()), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    TBStringGrid* m_grid;
};

// A six-character date shown as eight characters is edited as dd.mm.yy
// and stored back in six.
bool ConvertedDate(const TBrowseColumn& c)
{
    // Edit kind 9 is a date (see EditorSettings); only a six-byte field shown eight wide takes the
    // dd.mm.yy round trip.
    return c.TP % 10 == 9 && c.LN == 6 && c.ShownLength() == 8;
}

// The editor's field kind from the column's edit kind: 10 p + k, k 2 and 4
// whole numbers, 3 unsigned, 5 to 8 decimal numbers, 9 a date, else text;
// p 1 pads with blanks on the left, p 2 with zeros.
ui::TFieldSettings EditorSettings(const TBrowseColumn& c)
{
    ui::TFieldSettings f;
    // For TP 25 the kind is 5 (decimal number) and the padding 2 (zeros on the left); for TP 9 the
    // kind is 9 and the padding 0.
    const int kind = c.TP % 10, padding = c.TP / 10;
    if (kind == 2 || kind == 4)
        f.TypEdit = ui::teInteger;
    else if (kind == 3)
        f.TypEdit = ui::teWord;
    else if (kind >= 5 && kind <= 8)
        f.TypEdit = ui::teExtended;
    else if (kind == 9)
        f.TypEdit = ui::teDatum;
    bool autoMaxLen = false;
    // Fills the kind's default conversions and limits before the column's own padding and lengths
    // override them.
    ui::ApplyKindDefaults(f, autoMaxLen);
    // All three padding flags are cleared first so exactly one of them, the column's, is left
    // after the next line.
    f.TypOConv &= ~ui::TTypOConv(ui::tocInsLSpace | ui::tocInsLNull | ui::tocInsRSpace);
    // Any padding other than 1 or 2, including 0, pads with blanks on the right.
    f.TypOConv |= padding == 1 ? ui::tocInsLSpace : padding == 2 ? ui::tocInsLNull : ui::tocInsRSpace;
    // Dates get the check flag on top of their padding.
    if (kind == 9)
        f.TypOConv |= ui::tocCheck;
    // Decimal places come from the column only for decimal kinds; every other kind edits with
    // none.
    f.MaxDec = f.TypEdit == ui::teExtended ? c.DC : 0;
    // The editor of a converted date holds eight characters even though the field stores six.
    f.MaxLength = ConvertedDate(c) ? 8 : c.LN;
    return f;
}

// Speed-bar button helper; the buttons never take focus, so a click leaves the keyboard on the
// grid or its editor.
ui::TRSpeedButton* AddButton(QWidget* bar, QHBoxLayout* layout, const QString& text, const QString& hint,
                             bool checkable)
{
    auto* b = new ui::TRSpeedButton(bar);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

} // namespace

// Builds the widgets top to bottom: speed bar, grid (the only part that stretches), sums bar,
// detail area and status bar.
TBrowForm::TBrowForm(TBrowSource* source, QWidget* parent) : ui::TRForm(parent), m_source(source)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(576, 237);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_speedBar = new ui::TRPanel(this);
    m_speedBar->setObjectName(QStringLiteral("SpeedBar"));
    m_speedBar->setFixedHeight(27);
    auto* bar = new QHBoxLayout(m_speedBar);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    // Starts checked; FillFontList passes the opposite of this check to ListFontNames.
    m_fixFontsButton = AddButton(m_speedBar, bar, QStringLiteral("F"), QStringLiteral("Výběr písma pevné velikosti"), true);
    m_fixFontsButton->setChecked(true);
    m_fontName = new ui::TRComboBox(m_speedBar, QStringLiteral("FontName"));
    m_fontName->setToolTip(QStringLiteral("Písmo"));
    m_fontName->setFocusPolicy(Qt::NoFocus);
    m_fontName->setMinimumWidth(120);
    bar->addWidget(m_fontName);
    m_fontSize = new ui::TRComboBox(m_speedBar, QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("Velikost písma"));
    m_fontSize->setFocusPolicy(Qt::NoFocus);
    // The list offers the same 5 to 20 range that ApplyFont and the settings clamp sizes to.
    for (int size = 5; size <= 20; ++size)
        m_fontSize->addItem(QString::number(size));
    bar->addWidget(m_fontSize);
    m_fontDialButton = AddButton(m_speedBar, bar, QStringLiteral("A…"), QStringLiteral("Nastavení písma"), false);
    m_fontDialButton->setObjectName(QStringLiteral("FontDialButton"));
    m_boldButton = AddButton(m_speedBar, bar, QStringLiteral("B"), QStringLiteral("Tučné"), true);
    m_italicButton = AddButton(m_speedBar, bar, QStringLiteral("I"), QStringLiteral("Kurzíva"), true);
    m_underLineButton = AddButton(m_speedBar, bar, QStringLiteral("U"), QStringLiteral("Podtržené"), true);
    m_gridButton = AddButton(m_speedBar, bar, QStringLiteral("#"), QStringLiteral("Mřížka"), true);
    m_rowCellButton = AddButton(m_speedBar, bar, QStringLiteral("≡"), QStringLiteral("Ukazovátko na celý řádek"), true);
    m_unSqeezButton = AddButton(m_speedBar, bar, QStringLiteral("]|"), QStringLiteral("Zmražení sloupce zpět"), false);
    m_sqeezButton = AddButton(m_speedBar, bar, QStringLiteral("|["), QStringLiteral("Zmražení sloupce"), false);
    m_optSizButton = AddButton(m_speedBar, bar, QStringLiteral("↔"), QStringLiteral("Optimalizace velikosti okna"), false);
    m_defSetButton = AddButton(m_speedBar, bar, QStringLiteral("↺"),
                               QStringLiteral("Výchozí nastavení parametrů prohlížečky"), false);
    m_detPanButton = AddButton(m_speedBar, bar, QStringLiteral("▤"), QStringLiteral("Ukaž detailní panel"), false);
    m_editButton = AddButton(m_speedBar, bar, QStringLiteral("✎"), QStringLiteral("Režim editace"), true);
    m_databaseButton = AddButton(m_speedBar, bar, QStringLiteral("DBF"), QStringLiteral("Export do DBF souboru"), false);
    m_excelButton = AddButton(m_speedBar, bar, QStringLiteral("XLSX"), QStringLiteral("Export do XLSX souboru"), false);
    bar->addStretch(1);
    // The detail and edit buttons stay hidden until UpdateDetailButton and Prepare decide whether
    // this block needs them.
    m_detPanButton->setVisible(false);
    m_editButton->setVisible(false);
    layout->addWidget(m_speedBar);

    m_grid = new TBStringGrid(this, this);
    m_grid->setObjectName(QStringLiteral("BrowGrid"));
    layout->addWidget(m_grid, 1);
    m_sums = new TSumsBar(m_grid, this);
    m_sums->setObjectName(QStringLiteral("SumStatusBar"));
    layout->addWidget(m_sums);
    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("PanelDetail"));
    m_detail->setVisible(false);
    // The detail area gets a vertical layout owned by it; AdoptDetailPanel places panels in it by
    // position.
    new QVBoxLayout(m_detail);
    layout->addWidget(m_detail);
    m_status = new ui::TRStatusBar(this);
    m_status->setObjectName(QStringLiteral("BrowStatusBar"));
    // Panel 0 shows the row number or edit state, panel 1 the marked count and panel 2 the sort
    // order, as SetStatusWidths, ShowRowNumber and ShowSortOrder use them.
    m_status->AddPanel({QString(), 20});
    m_status->AddPanel({QString(), 40});
    m_status->AddPanel({QString(), 50});
    layout->addWidget(m_status);

    // A child of the grid's viewport, so CellRect coordinates place it directly; the event filter
    // sends its key presses to EditKey.
    m_edit = new QLineEdit(m_grid->viewport());
    m_edit->setObjectName(QStringLiteral("GridEdit"));
    m_edit->setVisible(false);
    m_edit->installEventFilter(this);

    m_gridButton->OnClick = [this](QObject*) { SetGridLines(m_gridButton->isChecked()); };
    // Shared by the bold, italic and underline buttons: each click reads all three checks, so the
    // font always matches the whole row of buttons.
    auto styleClick = [this](QObject*) {
        QFont font = m_grid->font();
        font.setBold(m_boldButton->isChecked());
        font.setItalic(m_italicButton->isChecked());
        font.setUnderline(m_underLineButton->isChecked());
        ApplyFont(font);
    };
    m_boldButton->OnClick = styleClick;
    m_italicButton->OnClick = styleClick;
    m_underLineButton->OnClick = styleClick;
    m_fixFontsButton->OnClick = [this](QObject*) { FillFontList(); };
    m_fontDialButton->OnClick = [this](QObject*) { FontDialog(); };
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString& name) {
        QFont font = m_grid->font();
        font.setFamily(name);
        ApplyFont(font);
    });
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const int size = text.toInt(&ok);
        // Ignores text typed into the size box that is not a whole number from 5 to 20.
        if (!ok || size < 5 || size > 20)
            return;
        QFont font = m_grid->font();
        font.setPointSize(size);
        ApplyFont(font);
    });
    m_rowCellButton->OnClick = [this](QObject*) { SetRowCursor(m_rowCellButton->isChecked()); };
    m_sqeezButton->OnClick = [this](QObject*) { Freeze(true); };
    m_unSqeezButton->OnClick = [this](QObject*) { Freeze(false); };
    m_optSizButton->OnClick = [this](QObject*) { m_grid->RefitWindow(0); };
    m_defSetButton->OnClick = [this](QObject*) { DefaultShape(); };
    m_detPanButton->OnClick = [this](QObject*) { m_grid->NextDetailPanel(); };
    m_editButton->OnClick = [this](QObject*) { SetEditMode(m_editButton->isChecked()); };
    m_databaseButton->OnClick = [this](QObject*) { DatabaseExport(); };
    m_excelButton->OnClick = [this](QObject*) { SpreadsheetExport(); };
    m_grid->OnClick = [this] { GridClick(); };
    // Sum positions follow column widths, so a resized column repaints the sums bar.
    m_grid->OnColumnSized = [this](int) { m_sums->update(); };
    // When a source is given its font and speed-bar setting replace these defaults before DoCreate
    // runs.
    m_grid->SetColor(Qt::white);
    if (m_source) {
        m_grid->setFont(m_source->Font);
        m_detail->setFont(m_source->Font);
        m_speedBar->setVisible(m_source->VisibSpdBar());
    }
    DoCreate();
}

TBrowForm::~TBrowForm()
{
    // Puts back the global key filters if the window is destroyed while it still holds them, for
    // example before its first activation.
    if (m_filtersReplaced) {
        ui::KeyboardKeyFilter = m_savedKeyboardFilter;
        ui::MessageKeyFilter = m_savedMessageFilter;
    }
    // The source keeps a pointer to its current window; it is cleared so it never refers to a
    // destroyed form.
    if (m_source && m_source->CurrentWindow() == this)
        m_source->SetCurrentWindow(nullptr);
}

TBrowseWork* TBrowForm::State() const
{
    // Null until Prepare has stored a header; most methods return early on it.
    return m_header ? m_header->State.get() : nullptr;
}

void TBrowForm::MakeCurrent()
{
    // Publishes this window's search context to the global settings, then points the browse
    // globals, the source and the block back at this window.
    BrowseSearchSettings = Context;
    MakeBrowseCurrent(State());
    if (m_source)
        m_source->SetCurrentWindow(this);
    if (State())
        State()->Form = this;
}

// ---- Run -------------------------------------------------------------------------

void TBrowForm::Prepare(TBrowseHeader& header, QObject* menuItem, const QString& title, const QString& section,
                        const QString& suffix, bool fresh)
{
    // The header must stay alive for the whole run: State() and FinishRun read its working block
    // through this pointer.
    m_header = &header;
    m_menuItem = menuItem;
    m_closing = false;
    m_chosen = false;
    m_activated = false;
    m_suffix = suffix;
    TBrowseWork& s = *header.State;
    s.Form = this;
    // Settings: the section, then the file.
    QString name = section.isEmpty() && m_source ? m_source->objectName() : section;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The screen is the active window's when there is one; indexOf gives -1 for an unlisted
    // screen, which is taken as monitor 0.
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    const int monitor = std::max<int>(0, int(screens.indexOf(screen)));
    // Without any screen a 1280 x 1024 size is used for the section name.
    const QSize size = screen ? screen->geometry().size() : QSize(1280, 1024);
    base::TBuildInfo build;
    base::GetBuildInfo(build);
    // The section name carries the station address (only with IDGuid), build generation, menu use,
    // monitor and resolution, so each of these keeps its own stored layout.
    const QString newSection =
        BrowseSectionName(name, m_source && m_source->IDGuid ? base::GetStationAddressText() : QString(),
                          build.Generation, menuItem != nullptr, monitor, size.width(), size.height());
    const QString newFile = BrowseSettingsFileName(BrowseSettingsFolder ? BrowseSettingsFolder() : QString(),
                                                   m_source ? m_source->NamIni : QString(), suffix);
    // A new working block gets the stored layout again: the window's kept
    // settings were applied to the block that has ended.
    const bool reload = fresh || s.FreshRun || newSection != m_section || newFile != m_settingsFile
                        || (m_source && m_source->AlwaysReadIni && m_source->Nesting == 1);
    m_section = newSection;
    m_settingsFile = newFile;
    if (reload) {
        m_settingsApplied = false;
        m_positionApplies = false;
        LoadSettings();
        // A reused window that got stored settings refits at activation or before its modal run.
        if (!fresh && m_settingsApplied)
            m_refitPending = true;
    }
    // Context snapshots the global search settings; Cancelled is set so that a run counts as a
    // choice in FinishRun only if something later clears it.
    Context = BrowseSearchSettings;
    BrowseSearchSettings.Cancelled = true;
    // A current record of 0 or past the row count, for example after rows were removed, restarts
    // at record 1.
    if (s.CurrentRecord < 1 || s.CurrentRecord > s.RowCount)
        s.CurrentRecord = 1;
    // Grid.
    m_busy = true;
    // The grid keeps at least one column even for an empty column table.
    m_grid->SetColCount(std::max(1, int(s.Table.size())));
    // Grid row 0 is the fixed row whose cell texts feed the sums bar, so record n sits on grid row
    // n.
    m_grid->SetRowCount(s.RowCount + 1);
    m_grid->SetFixedRows(1);
    const int frozen = m_settingsApplied ? m_saved.FixedCols : 0;
    // At least one column always stays scrollable: a stored 7 frozen columns with 5 columns gives
    // 4.
    m_grid->SetFixedCols(std::clamp(frozen, 0, m_grid->ColCount() - 1));
    if (fresh && s.H.PRP > 0)
        m_grid->SetLeftCol(std::max(m_grid->FixedCols(), int(s.H.PRP) - 1));
    // A layout slot read for this run gives the frozen columns and the
    // first scrolled column.
    if (s.LayoutApplied) {
        // LastFrozen is taken as the count of frozen columns, and FirstScrollColumn as the 1-based
        // first scrolled column.
        const int frozen = s.FirstFrozen > 0 ? std::clamp(int(s.LastFrozen), 0, m_grid->ColCount() - 1) : 0;
        m_grid->SetFixedCols(frozen);
        m_grid->SetLeftCol(std::max(frozen, int(s.FirstScrollColumn) - 1));
        if (m_grid->Col() < m_grid->LeftCol())
            m_grid->SetCol(m_grid->LeftCol());
    }
    m_grid->Title = title;
    m_grid->UpdateCaption();
    FillFontList();
    ShowFontState();
    m_grid->CollectDetailPanels();
    // Buttons.
    m_gridButton->setChecked(m_grid->GridLineWidth() > 0);
    // A single column is always shown with a row cursor, so its toggle is hidden.
    if (s.Table.size() == 1) {
        m_grid->SetOptions(m_grid->Options() | goRowSelect);
        m_rowCellButton->setVisible(false);
    }
    m_rowCellButton->setChecked(m_grid->Options() & goRowSelect);
    m_editButton->setVisible(s.FirstEditColumn > 0);
    m_editButton->setChecked(false);
    // Freezing needs more than two columns; with fewer both freeze buttons stay hidden.
    m_sqeezButton->setVisible(s.Table.size() > 2);
    m_unSqeezButton->setVisible(s.Table.size() > 2);
    // Without a source both export buttons are shown.
    m_excelButton->setVisible(m_source ? m_source->ShowExcelButton : true);
    m_databaseButton->setVisible(m_source ? m_source->ShowDatabaseButton : true);
    UpdateDetailButton();
    // The calling form's own button moves onto the speed bar.
    if (m_source && m_source->UserButton
        && (m_source->UserButton->parentWidget() == m_source || m_source->UserButton->parentWidget() == m_speedBar)) {
        m_source->UserButton->setParent(m_speedBar);
        m_source->UserButton->setAutoRaise(true);
        m_source->UserButton->setFixedHeight(m_excelButton->sizeHint().height());
        if (auto* bar = qobject_cast<QHBoxLayout*>(m_speedBar->layout()))
            bar->insertWidget(bar->count() - 1, m_source->UserButton);
        m_source->UserButton->show();
    }
    SetSqeezButtons();
    if (m_source && !m_source->ColMoving)
        m_grid->SetOptions(m_grid->Options() & ~goColMoving);
    // With a row cursor the focus goes to the first scrolled column instead of the remembered one.
    m_grid->FocusCell(m_grid->Options() & goRowSelect ? m_grid->LeftCol() : m_grid->Col(), s.CurrentRecord);
    m_busy = false;
    if (m_source)
        m_source->FirstActivationPending = true;
    ShowRowNumber();
}

int TBrowForm::RunModalBrowse()
{
    // The global key filters are saved and, unless the source allows keys, replaced by ones that
    // swallow every key; FirstActivation puts them back, so keys are dropped only until the window
    // is first activated.
    m_savedKeyboardFilter = ui::KeyboardKeyFilter;
    m_savedMessageFilter = ui::MessageKeyFilter;
    m_filtersReplaced = true;
    if (!m_source || !m_source->EnabKeyOnFbrow) {
        auto swallow = [](int& key, Qt::KeyboardModifiers&, bool& handled) {
            key = 0;
            handled = true;
        };
        ui::KeyboardKeyFilter = swallow;
        ui::MessageKeyFilter = swallow;
    }
    // An already activated window refits now; otherwise FirstActivation refits it.
    if (m_refitPending && m_activated)
        m_grid->RefitWindow(0);
    m_modal = true;
    // QPointer turns into null if that window is destroyed during the modal run.
    QPointer<QWidget> before = QApplication::activeWindow();
    const int result = RunModal();
    m_modal = false;
    // The filters go back whether or not the window was ever activated.
    if (m_filtersReplaced) {
        ui::KeyboardKeyFilter = m_savedKeyboardFilter;
        ui::MessageKeyFilter = m_savedMessageFilter;
        m_filtersReplaced = false;
    }
    // Focus goes back to the window active before the run, or to the current active one, unless it
    // is this form or hidden or disabled.
    QWidget* back = before ? before.data() : QApplication::activeWindow();
    if (back && back != this && back->isVisible() && back->isEnabled())
        back->activateWindow();
    return result;
}

void TBrowForm::CloseWithResult(bool chosen)
{
    m_chosen = chosen;
    // Result 1 means a choice, 2 a cancel; closeEvent uses 2 as well.
    done(chosen ? 1 : 2);
}

void TBrowForm::showEvent(QShowEvent* event)
{
    ui::TRForm::showEvent(event);
    // The first activation is queued so it runs after showing completes; the check is repeated
    // because Activate may have run it in between.
    if (!m_activated)
        QTimer::singleShot(0, this, [this] {
            if (!m_activated && isVisible())
                FirstActivation();
        });
}

void TBrowForm::Activate()
{
    ui::TRForm::Activate();
    if (!m_activated)
        FirstActivation();
}

void TBrowForm::FirstActivation()
{
    TBrowseWork* s = State();
    // Nothing is done before Prepare or while the window is closing.
    if (!s || m_closing)
        return;
    m_activated = true;
    Context = BrowseSearchSettings;
    MakeCurrent();
    if (m_refitPending)
        m_grid->RefitWindow(0);
    // With LeftCol 2 and four visible columns the block gets first scrolled column 3 and last
    // visible column 6.
    s->FirstScrollColumn = quint16(m_grid->LeftCol() + 1);
    s->LastVisibleColumn = quint16(m_grid->LeftCol() + std::max(1, m_grid->VisibleColCount()));
    LayoutColumns(*s);
    if (s->H.Procs.BrowseEventProc)
        s->H.Procs.BrowseEventProc(*s, 3);
    if (MarksAllowed(*s) && s->H.Procs.MarksChangedProc)
        s->H.Procs.MarksChangedProc(*s, 1, 255);
    m_grid->ShowMarkedCount();
    ShowSortOrder();
    // Search mode and direction come back from the values kept at the last close.
    BrowseSearchSettings.Anywhere = m_searchInside;
    BrowseSearchSettings.Forward = m_searchForward;
    m_refitPending = false;
    m_grid->ShowRowCentred(s->CurrentRecord);
    m_grid->setFocus();
    // Source events and maximising happen once per RunBrowseForm, which sets the flag in Prepare.
    if (m_source && m_source->FirstActivationPending) {
        m_source->FirstActivationPending = false;
        m_source->FireFbrowEvents(*this);
        // Maximises when the source always wants it, or when the stored settings were maximised
        // and the source allows restoring that.
        if (m_source->ShowMaximized || (m_saved.FormMaximized && m_source->RestoreMaximizedState))
            showMaximized();
    }
    // From here the window's keys go through the filters saved before the modal run.
    if (m_filtersReplaced) {
        ui::KeyboardKeyFilter = m_savedKeyboardFilter;
        ui::MessageKeyFilter = m_savedMessageFilter;
        m_filtersReplaced = false;
    }
}

void TBrowForm::closeEvent(QCloseEvent* event)
{
    // The close box cancels.
    if (!m_closing) {
        // done may refuse, when OnClose vetoes or the open editor fails its check; m_closing then
        // stays false and the close is ignored.
        m_chosen = false;
        BrowseSearchSettings.Cancelled = true;
        done(2);
        if (!m_closing) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TBrowForm::done(int result)
{
    // Once closing has started the call only finishes the dialog, so the close event raised by the
    // base class is not handled twice.
    if (m_closing) {
        ui::TRForm::done(result);
        return;
    }
    // OnClose can keep the window open by clearing its flag; a kept window never counts as a
    // choice.
    if (m_source && m_source->OnClose) {
        bool close = true;
        m_source->OnClose(this, close);
        if (!close) {
            m_chosen = false;
            return;
        }
    }
    TBrowseWork* s = State();
    // An editor value that fails its checks keeps the window open and in edit mode.
    if (EditMode() && !GridEditCheck()) {
        m_chosen = false;
        return;
    }
    if (EditMode())
        SetEditMode(false);
    // These are captured before the detail panels go back and before SaveSettings, which writes
    // them.
    if (s) {
        m_closeDetail = m_grid->DetailPanelName();
        m_closeSearchColumn = s->CurrentColumn;
        m_closeFirstColumn = m_grid->LeftCol() + 1;
        m_closeLastText = s->LastReplaceText;
    }
    // Set before the base class closes the dialog, so closeEvent accepts the resulting close.
    m_closing = true;
    m_searchInside = BrowseSearchSettings.Anywhere;
    m_searchForward = BrowseSearchSettings.Forward;
    m_grid->RestoreDetailPanels();
    // The search text is cleared so the next run does not start with it.
    BrowseSearchSettings.FindText.clear();
    Context = BrowseSearchSettings;
    // No refresh tick may arrive while the browse is being ended.
    if (m_refreshTimer)
        m_refreshTimer->stop();
    SaveSettings();
    ui::TRForm::done(result);
    // A modeless run returned from RunBrowseForm at once, so its browse is finished here, after
    // making this window's block current again.
    if (m_modeless) {
        m_modeless = false;
        MakeCurrent();
        FinishRun(nullptr, nullptr);
    }
}

void TBrowForm::StartAutoRefresh()
{
    // Any earlier timer goes on each call; an AutoRefreshTime of 0 leaves the window without one.
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    if (!m_source || m_source->AutoRefreshTime == 0)
        return;
    m_refreshTimer = new QTimer(this);
    // QTimer intervals are in milliseconds, so AutoRefreshTime is taken as milliseconds.
    m_refreshTimer->setInterval(int(m_source->AutoRefreshTime));
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { AutoRefreshTick(); });
    m_refreshTimer->start();
}

void TBrowForm::AutoRefreshTick()
{
    TBrowseWork* st = State();
    QTimer* timer = m_refreshTimer;
    // Only a window in plain use refreshes: active, shown, not minimised,
    // not busy, not in edit mode, past its first activation and with no row
    // marked (marks hold row numbers).
    if (!st || !timer || !m_source || m_source->CurrentWindow() != this || !isVisible() || !isActiveWindow()
        || isMinimized() || m_busy || EditMode() || m_source->FirstActivationPending || st->MarkCount > 0
        || timer->interval() != int(m_source->AutoRefreshTime))
        return;
    // The timer is stopped while refreshing so a slow refresh cannot stack ticks, and restarted at
    // the end.
    timer->stop();
    // The key is brought up to date here (also while its own refreshing is
    // held off, when the source forces it); a changed key refits the window.
    bool changed = false;
    // A virtual block has no key to refresh.
    base::TKeyedFile* key = st->Virtual() ? nullptr : st->H.Key;
    if (key && !base::GetKeyRefreshOff() && (key->NoRefresh == 0 || m_source->ForceAutoRefresh)) {
        quint32 count = 0;
        changed = base::RefreshKey(*key, count, false);
        base::TsKeyFileHandle(*key);
    }
    // A changed key refreshes the rows and refits the window in mode 2; otherwise only the row
    // count and visible rows are brought up to date.
    if (changed)
        RefreshRows(2);
    else
        RefreshContext();
    timer->start();
}

// What follows the run of a window: the chosen record, the end of the
// browse, the source's window list and the window before.
bool TBrowForm::FinishRun(qint32* recordNo, QByteArray* recordVar)
{
    // Needs a prepared window: the header set by Prepare is dereferenced without a check.
    TBrowseWork& s = *m_header->State;
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    // The row count goes back to the value saved by RunBrowseForm before the run.
    s.RowCount = m_savedRowCount;
    // A choice needs the close flag, an uncancelled search and a record number; the modeless path
    // passes none, so it never chooses.
    const bool chosen = m_chosen && !BrowseSearchSettings.Cancelled && recordNo;
    QByteArray kept = recordVar ? *recordVar : QByteArray();
    if (chosen) {
        TakeChosenRecord(s, *recordNo, recordVar);
        kept = recordVar ? *recordVar : QByteArray();
    }
    TBrowSource* source = m_source;
    const bool fresh = m_fresh;
    CloseBrowse(*m_header);
    // Nesting is lowered after CloseBrowse, so the browse is closed while still counted as
    // running.
    --source->Nesting;
    std::unique_ptr<TBrowForm> self;
    // A window created for this run leaves the list, unless it is the only one; the first window
    // thus stays for later top-level runs.
    if (source->Windows().size() > 1 && fresh) {
        self = std::move(source->Windows().back());
        source->Windows().pop_back();
    }
    // Inside a nested run the window below becomes current again and takes its detail panels back.
    if (source->Nesting > 0 && !source->Windows().empty()) {
        TBrowForm* previous = source->Windows().back().get();
        previous->MakeCurrent();
        previous->Grid().CollectDetailPanels();
    }
    if (recordVar)
        *recordVar = chosen ? kept : m_callerRecord;
    // A window freed here may still be inside its own handler.
    if (self)
        self.release()->deleteLater();
    return chosen;
}

bool RunBrowseForm(QObject* menuItem, TBrowSource& source, bool modal, TBrowseHeader& header, qint32& recordNo,
                   QByteArray* recordVar, const QString& title, const QString& fileSuffix,
                   const QString& sectionName)
{
    TBrowseWork& s = *header.State;
    s.WindowShown = true;
    if (TBrowForm* current = source.CurrentWindow())
        current->Grid().RestoreDetailPanels();
    bool fresh = false;
    // At nesting 0 the first window is reused when there is one; every nested run gets a new
    // window. For example, a first call creates A, a call from inside A creates B, B is dropped
    // when it ends, and the next top-level call reuses A with fresh false.
    if (source.Nesting != 0 || source.Windows().empty()) {
        source.Windows().push_back(std::make_unique<TBrowForm>(&source, source.parentWidget()));
        fresh = true;
    }
    TBrowForm* form = source.Nesting != 0 ? source.Windows().back().get() : source.Windows().front().get();
    // The caller's record and the row count are kept so FinishRun can restore them.
    form->m_callerRecord = recordVar ? *recordVar : QByteArray();
    form->m_savedRowCount = s.RowCount;
    form->m_fresh = fresh;
    form->m_modeless = !modal;
    // Counted before Prepare, so the outermost run sees Nesting 1 there.
    ++source.Nesting;
    source.SetCurrentWindow(form);
    // OnShowDfBrow sees the window before it is prepared.
    if (source.OnShowDfBrow)
        source.OnShowDfBrow(form);
    form->Prepare(header, menuItem, title, sectionName, fileSuffix, fresh);
    form->StartAutoRefresh();
    if (!modal) {
        // The window ends the browse itself when it closes.
        form->setWindowModality(Qt::NonModal);
        if (form->m_refitPending && form->m_activated)
            form->m_grid->RefitWindow(0);
        form->show();
        form->raise();
        form->activateWindow();
        // Modeless: returns false at once, and done() finishes the run when the window closes.
        return false;
    }
    form->RunModalBrowse();
    return form->FinishRun(&recordNo, recordVar);
}

// ---- Settings ----------------------------------------------------------------------

int TBrowForm::SavedWidth(int column) const
{
    // Column is 1-based; 0 means no stored width, also when no settings were applied.
    if (!m_settingsApplied || column < 1 || column > int(m_saved.Columns.size()))
        return 0;
    return m_saved.Columns[size_t(column - 1)].Width;
}

bool TBrowForm::LoadSettings()
{
    // Cleared first so every early return leaves the window without stored settings.
    m_settingsApplied = false;
    TBrowseWork* s = State();
    if (!s || !m_source || !m_source->SavIni || m_section.isEmpty())
        return false;
    try {
        base::TRIniFile ini(m_settingsFile);
        TBrowseSettings settings;
        // The settings are prefilled with the current values, which remain wherever the file gives
        // none.
        settings.DefaultRowHeight = m_grid->DefaultRowHeight();
        settings.SpeedBar = SpeedBarVisible();
        settings.FontName = m_grid->font().family();
        settings.FontSize = std::clamp(m_grid->font().pointSize(), 5, 20);
        settings.LastFStr = s->LastReplaceText;
        settings.SearchInside = m_searchInside;
        // The search and first columns are clamped into 1 to the column count.
        settings.ColVyh = std::clamp(s->CurrentColumn, 1, int(s->Table.size()));
        settings.ColPrp = std::clamp<int>(s->H.PRP, 1, int(s->Table.size()));
        settings.GridLineWidth = m_grid->GridLineWidth() > 0 ? 1 : 0;
        settings.RowCellButton = m_grid->Options() & goRowSelect;
        settings.FixedCols = m_grid->FixedCols();
        // Any outcome other than Applied leaves the block and the window as they were.
        if (LoadBrowseSettings(ini, m_section, int(s->Table.size()), settings) != TSettingsLoad::Applied)
            return false;
        // Columns: the stored order first, then the per-column values.
        std::vector<TBrowseColumn> table = s->Table;
        // Sorting by ColumnId makes table[id - 1] the column with that id, which holds only when
        // the ids run 1 to n without gaps.
        std::sort(table.begin(), table.end(),
                  [](const TBrowseColumn& a, const TBrowseColumn& b) { return a.ColumnId < b.ColumnId; });
        std::vector<TBrowseColumn> ordered;
        for (size_t i = 0; i < settings.Columns.size(); ++i) {
            const TBrowseSettingsColumn& stored = settings.Columns[i];
            TBrowseColumn c = table[size_t(stored.ColumnId - 1)];
            c.SavedExportFlags = quint8(stored.SavedExportFlags);
            // Cut length and hidden state are taken over only while the stored field length still
            // matches the column's.
            if (c.LN == stored.LN) {
                c.LS = quint8(stored.LS);
                c.HID = quint8(stored.HID);
            }
            ordered.push_back(c);
        }
        // The table now has the stored order and as many columns as were stored.
        s->Table = ordered;
        m_saved = settings;
        m_grid->SetDefaultRowHeight(settings.DefaultRowHeight);
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The stored position counts only on a screen of the same width, when the source does not
        // skip it and the stored size is positive.
        m_positionApplies = screen && settings.ScreenWidth == screen->geometry().width() && !m_source->SkipPosIni
                            && settings.FormWidth > 0 && settings.FormClientHeight > 0;
        SetSpeedBarVisible(settings.SpeedBar);
        QFont font = m_grid->font();
        if (!settings.FontName.isEmpty())
            font.setFamily(settings.FontName);
        font.setPointSize(settings.FontSize);
        // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out, the same mask SaveSettings
        // writes.
        font.setBold(settings.FontStylesMask & 1);
        font.setItalic(settings.FontStylesMask & 2);
        font.setUnderline(settings.FontStylesMask & 4);
        font.setStrikeOut(settings.FontStylesMask & 8);
        m_grid->setFont(font);
        m_grid->SetFontColor(QColor(QRgb(settings.FontColor)));
        m_grid->SetActiveDetailPanel(settings.DetPanActiv);
        if (!settings.ActiveDetail.isEmpty())
            for (TRBrowPan* panel : m_source->DetailPanels())
                if (panel->objectName() == settings.ActiveDetail)
                    m_source->InitDetPan = panel;
        s->LastReplaceText = settings.LastFStr;
        m_searchInside = settings.SearchInside;
        s->CurrentColumn = settings.ColVyh;
        s->H.PRP = quint8(settings.ColPrp);
        s->FirstScrollColumn = quint16(settings.ColPrp);
        m_grid->SetGridLineWidth(settings.GridLineWidth);
        m_grid->SetOptions(settings.RowCellButton ? (m_grid->Options() | goRowSelect)
                                                  : (m_grid->Options() & ~goRowSelect));
        m_settingsApplied = true;
        if (m_source->OnFontChange)
            m_source->OnFontChange(m_source);
    } catch (...) {
        m_settingsApplied = false;
    }
    return m_settingsApplied;
}

void TBrowForm::SaveSettings()
{
    TBrowseWork* s = State();
    // Nothing is stored unless the block's column table matches the grid's column count.
    if (!s || !m_source || !m_source->SavIni || m_section.isEmpty() || int(s->Table.size()) != m_grid->ColCount())
        return;
    try {
        base::TRIniFile ini(m_settingsFile);
        TBrowseSettings out;
        out.Titulek = windowTitle();
        out.ColCount = m_grid->ColCount();
        for (int n = 1; n <= int(s->Table.size()); ++n) {
            const TBrowseColumn& c = s->Column(n);
            // Column n of the block is grid column n - 1; its width is the grid's, the other
            // values the block's.
            out.Columns.push_back({m_grid->ColWidth(n - 1), int(c.LN), int(c.LS), int(c.HID), int(c.ColumnId),
                                   int(c.SavedExportFlags)});
        }
        out.DefaultRowHeight = m_grid->DefaultRowHeight();
        const QScreen* screen = QGuiApplication::primaryScreen();
        out.ScreenWidth = screen ? screen->geometry().width() : 0;
        out.FormTop = y();
        out.FormLeft = x();
        out.FormWidth = width();
        out.FormClientHeight = height();
        out.FormMaximized = isMaximized();
        out.SpeedBar = SpeedBarVisible();
        out.FontName = m_grid->font().family();
        out.FontSize = std::clamp(m_grid->font().pointSize(), 5, 20);
        // Only the RGB part of the font colour is stored.
        out.FontColor = int(m_grid->FontColor().rgb() & 0xFFFFFF);
        out.FontStylesMask = (m_grid->font().bold() ? 1 : 0) | (m_grid->font().italic() ? 2 : 0)
                             | (m_grid->font().underline() ? 4 : 0) | (m_grid->font().strikeOut() ? 8 : 0);
        // Detail panel, search text and columns are the values captured in done at closing time.
        out.ActiveDetail = m_closeDetail;
        out.DetPanActiv = m_grid->ActiveDetailPanel();
        out.LastFStr = m_closeLastText;
        out.SearchInside = m_searchInside;
        out.ColVyh = m_closeSearchColumn;
        out.ColPrp = m_closeFirstColumn;
        out.FixFontsButton = true;
        out.GridLineWidth = m_grid->GridLineWidth() > 0 ? 1 : 0;
        out.RowCellButton = m_grid->Options() & goRowSelect;
        out.FixedCols = m_grid->FixedCols();
        out.PoslZapis = base::TodayText() + QLatin1Char(' ') + base::NowTimeText();
        // Computer, user, host, address and station are stored only for a source with IDGuid.
        if (m_source->IDGuid) {
            out.WriteIdentity = true;
            out.LocalCompName = base::GetComputerNameText();
            out.LocalCompUser = base::GetUserNameText();
            out.LocalCompHost = base::GetLocalHostName();
            out.LocalIPAddress = base::GetLocalIPAddress();
            out.LocalNodeNumber = base::GetStationAddressText();
        }
        // one save of the settings file, whole, under its lock
        ini.Batch([&] { SaveBrowseSettings(ini, m_section, out); });
    } catch (...) {
        // Writing errors are ignored.
    }
}

// ---- Layout ------------------------------------------------------------------------

int TBrowForm::FixedPartsHeight() const
{
    // Before the status bar has a height, 20 pixels are counted for it.
    int h = m_status->height() > 0 ? m_status->height() : 20;
    if (m_speedBar->isVisible())
        h += m_speedBar->height();
    if (m_detail->isVisible())
        h += m_detail->height();
    if (m_sums->isVisible())
        h += m_sums->height();
    return h;
}

int TBrowForm::SpeedBarButtonsWidth() const
{
    // isHidden rather than isVisible, so the width is known even while the bar or form is not
    // shown.
    int right = 0;
    for (auto* b : m_speedBar->findChildren<ui::TRSpeedButton*>())
        if (!b->isHidden())
            right = std::max(right, b->geometry().right() + 1);
    return right;
}

void TBrowForm::AfterColumnWidths()
{
    // The sums bar follows the grid's font and row height.
    m_sums->setFont(m_grid->font());
    m_sums->setFixedHeight(m_grid->DefaultRowHeight());
    m_sums->update();
    PlaceGridEdit();
}

void TBrowForm::SetStatusWidths()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    const QFontMetrics metrics(m_status->font());
    // For 1234 rows: four digits give the text "99999999/" plus 8 pixels, room for "1234/1234".
    const int digits = int(QString::number(s->RowCount).size());
    int first = metrics.horizontalAdvance(QString(2 * digits, QLatin1Char('9')) + QLatin1Char('/')) + 8;
    if (m_editButton->isVisible())
        first = std::max(first, metrics.horizontalAdvance(QStringLiteral("Vkládání")) + 8);
    m_status->SetPanelWidth(0, first);
    // The marks panel shrinks to 0 when the block does not allow marks.
    m_status->SetPanelWidth(1, MarksAllowed(*s) ? metrics.horizontalAdvance(QStringLiteral("Označeno: ")
                                                                            + QString(digits, QLatin1Char('9')))
                                                      + 10
                                                : 0);
}

void TBrowForm::SetStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < m_status->PanelCount())
        m_status->SetPanelText(panel, text);
}

QString TBrowForm::StatusText(int panel) const
{
    return panel >= 0 && panel < m_status->PanelCount() ? m_status->Panel(panel).Text : QString();
}

void TBrowForm::ShowSortOrder()
{
    if (TBrowseWork* s = State()) {
        s->SortCaption = SortOrderText(*s);
        const QString text = base::TypographyDashes(s->SortCaption);
        SetStatusText(2, text);
        // The sort panel is at least 50 pixels wide.
        m_status->SetPanelWidth(2, std::max(50, QFontMetrics(m_status->font()).horizontalAdvance(text) + 10));
    }
}

void TBrowForm::ShowRowNumber()
{
    // Because grid row n is record n, the row number is the grid row over the block's row count.
    if (TBrowseWork* s = State())
        SetStatusText(0, EditMode() ? QStringLiteral("Vkládání")
                                    : QString::number(m_grid->Row()) + QLatin1Char('/') + QString::number(s->RowCount));
}

bool TBrowForm::SpeedBarVisible() const
{
    // isHidden, so the result holds before the form is shown.
    return !m_speedBar->isHidden();
}

void TBrowForm::SetSpeedBarVisible(bool visible)
{
    m_speedBar->setVisible(visible);
}

bool TBrowForm::DatabaseButtonVisible() const
{
    return !m_databaseButton->isHidden();
}

void TBrowForm::SetSqeezButtons()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    const bool edit = EditMode();
    // In edit mode neither freeze button works; unfreezing needs a frozen column.
    m_unSqeezButton->setEnabled(!edit && m_grid->FixedCols() > 0);
    // Freezing needs at least one shown column to stay unfrozen and two shown scrolled columns.
    m_sqeezButton->setEnabled(!edit && m_grid->CountShownFixedColumns() < m_grid->CountShownColumns() - 1
                              && m_grid->CountShownScrolledColumns() >= 2);
    // The block gets the freeze state: FirstFrozen 1 or 0, LastFrozen the frozen count, plus the
    // visible span.
    s->FirstFrozen = m_grid->FixedCols() > 0 ? 1 : 0;
    s->LastFrozen = quint16(m_grid->FixedCols());
    s->FirstScrollColumn = quint16(m_grid->LeftCol() + 1);
    s->LastVisibleColumn = quint16(m_grid->LeftCol() + std::max(1, m_grid->VisibleColCount()));
    base::BrowseSetSearchColumn();
}

void TBrowForm::UpdateDetailButton()
{
    const int count = m_grid->DetailPanelCount();
    // The button is hidden when there are no panels or the grid's detail panel does not change.
    m_detPanButton->setVisible(count > 0 && !m_grid->FixedDetailPanel());
    const int active = m_grid->ActiveDetailPanel();
    // Three tooltips: no active panel, the last panel active, and any other panel active.
    m_detPanButton->setToolTip(active == 0       ? QStringLiteral("Ukaž detailní panel")
                               : active == count ? QStringLiteral("Ukaž celou obrazovku")
                                                 : QStringLiteral("Ukaž další detailní panel"));
}

void TBrowForm::UpdateSumsBar()
{
    bool any = false;
    for (int c = 0; c < m_grid->ColCount() && !any; ++c)
        any = !m_grid->Cells(c, 0).isEmpty();
    // Once shown together with the detail area the bar stays shown even without sums.
    const bool show = any || (m_sums->isVisible() && m_detail->isVisible());
    const bool appeared = show && m_sums->isHidden();
    m_sums->setVisible(show);
    m_sums->update();
    // Only a bar that has just appeared refits the window, in mode 2, and only after first
    // activation.
    if (appeared && !m_grid->ScrollBarVisible(1) && m_activated)
        m_grid->RefitWindow(2);
}

void TBrowForm::FillFontList()
{
    QStringList names;
    ui::ListFontNames(!m_fixFontsButton->isChecked(), names);
    names.sort(Qt::CaseInsensitive);
    const QString current = m_fontName->currentText();
    m_fontName->clear();
    m_fontName->addItems(names);
    // The previous font name stays selected if still listed; otherwise the grid's family is used
    // in one case and the selection is cleared in all others.
    if (names.contains(current))
        m_fontName->setCurrentText(current);
    else if (!m_fixFontsButton->isChecked() && current.isEmpty())
        m_fontName->setCurrentText(m_grid->font().family());
    else
        m_fontName->setCurrentIndex(-1);
}

void TBrowForm::ShowFontState()
{
    const QFont font = m_grid->font();
    m_fontName->setCurrentText(font.family());
    m_fontSize->setCurrentText(QString::number(font.pointSize()));
    m_boldButton->setChecked(font.bold());
    m_italicButton->setChecked(font.italic());
    m_underLineButton->setChecked(font.underline());
    // The font boxes turn bold along with the grid.
    QFont boxes = m_fontName->font();
    boxes.setBold(font.bold());
    m_fontName->setFont(boxes);
    m_fontSize->setFont(boxes);
}

void TBrowForm::ApplyFont(const QFont& font)
{
    QFont f = font;
    // Sizes are clamped to 5 to 20, e.g. 24 becomes 20.
    f.setPointSize(std::clamp(f.pointSize(), 5, 20));
    m_grid->setFont(f);
    // Column widths and visible rows are rebuilt because both depend on the font.
    m_grid->ComputeColumnWidths(0);
    m_grid->LoadVisibleRows();
    m_grid->viewport()->update();
    ShowFontState();
    if (m_source && m_source->OnFontChange)
        m_source->OnFontChange(m_source);
}

void TBrowForm::BrowFontDialogApply(const QFont& font)
{
    ApplyFont(font);
}

void TBrowForm::FontDialog()
{
    // The callback lets the dialog apply fonts while it is open; a font it returns is applied once
    // more.
    if (const auto font = ui::RunFontDialog(this, m_grid->font(), QStringLiteral("BrowFontDialog"), false,
                                            [this](const QFont& f) { BrowFontDialogApply(f); }))
        BrowFontDialogApply(*font);
    m_grid->setFocus();
}

// ---- Commands ----------------------------------------------------------------------

void TBrowForm::Freeze(bool more)
{
    // Any pending search text is taken before the columns change.
    m_grid->TakePendingFindText();
    TBrowseWork* s = State();
    if (!s)
        return;
    int fixed = m_grid->FixedCols();
    const int limit = m_grid->ColCount() - 1;
    // Steps at least once and skips hidden columns: with 2 frozen and column 3 hidden, freezing
    // more gives 4 frozen.
    do {
        fixed += more ? 1 : -1;
    } while (fixed > 0 && fixed < limit && s->Column(fixed).HID != 0);
    // Stepping below 0 or past the last column is clamped back, so at least one column stays
    // scrollable.
    fixed = std::clamp(fixed, 0, limit);
    m_grid->SetFixedCols(fixed);
    SetSqeezButtons();
    m_grid->viewport()->update();
}

void TBrowForm::SetGridLines(bool on)
{
    m_grid->SetGridLineWidth(on ? 1 : 0);
    // Column widths include the lines, so they are recomputed.
    m_grid->ComputeColumnWidths(0);
    m_sums->update();
}

void TBrowForm::SetRowCursor(bool on)
{
    TBrowseWork* s = State();
    m_grid->SetOptions(on ? (m_grid->Options() | goRowSelect) : (m_grid->Options() & ~goRowSelect));
    if (!on && !EditMode() && s) {
        // Turning the row cursor off focuses the search column (1-based, so minus 1) when there is
        // search text, else the first scrolled column, never a frozen one.
        const int column = !BrowseSearchSettings.FindText.isEmpty() ? s->CurrentColumn - 1 : m_grid->LeftCol();
        m_grid->FocusCell(std::max(column, m_grid->FixedCols()), m_grid->Row());
    }
    m_rowCellButton->setChecked(on);
}

void TBrowForm::DefaultShape()
{
    // Edit mode is left first; then font, freezing, row cursor, lines and the block's layout
    // return to their defaults.
    SetEditMode(false);
    TBrowseWork* s = State();
    if (m_source)
        m_grid->setFont(m_source->Font);
    m_grid->SetFixedCols(0);
    SetRowCursor(true);
    SetGridLines(true);
    if (s)
        ResetBrowseLayout(*s);
    // With the flags cleared SavedWidth returns 0, so the refit uses computed widths and no stored
    // position.
    m_settingsApplied = false;
    m_positionApplies = false;
    m_grid->RefitWindow(0);
    m_grid->viewport()->update();
}

void TBrowForm::RefreshContext()
{
    MakeCurrent();
    TBrowseWork* s = State();
    if (!s)
        return;
    if (s->H.Key && !s->Virtual()) {
        // The key is refreshed only when refreshing is not held off and SPC is 0.
        if (!base::GetKeyRefreshOff() && !s->H.Key->NoRefresh && s->H.SPC == 0) {
            quint32 count = 0;
            base::RefreshKey(*s->H.Key, count, false);
        }
        const qint32 before = s->RowCount;
        // A nonzero SPC gives the row count; otherwise the key's entry count does.
        s->RowCount = s->H.SPC != 0 ? s->H.SPC : qint32(s->H.Key->EntryCount);
        // A changed row count needs a new mark bitmap and a grid with one more row than records.
        if (before != s->RowCount) {
            AllocMarkBitmap(*s);
            m_grid->SetRowCount(s->RowCount + 1);
        }
    } else if (!s->Virtual() && s->H.DataFile) {
        const qint32 count = qint32(base::RecordCount(*s->H.DataFile));
        if (count != s->RowCount) {
            s->RowCount = count;
            AllocMarkBitmap(*s);
            m_grid->SetRowCount(count + 1);
        }
    }
    m_grid->LoadVisibleRows();
    m_grid->viewport()->update();
    ShowRowNumber();
}

void TBrowForm::RefreshRows(int fitMode)
{
    const bool scrollBarBefore = m_grid->verticalScrollBar()->isVisible();
    RefreshContext();
    m_grid->RefitWindow(fitMode);
    // A refit that shows or hides the vertical scroll bar changes the width available, so it runs
    // once more.
    if (m_grid->verticalScrollBar()->isVisible() != scrollBarBefore)
        m_grid->RefitWindow(fitMode);
}

void TBrowForm::ColumnList()
{
    TBrowseWork* s = State();
    if (!s)
        return;
    if (BrowseColumnChooserHook && BrowseColumnChooserHook(*this, QStringLiteral("Seznam polí"))) {
        base::BrowseSetSearchColumn();
        ShowSortOrder();
        m_grid->RefitWindow(0);
    } else {
        RefreshContext();
    }
}

void TBrowForm::SpreadsheetExport()
{
    // Does nothing while the button is hidden or disabled, as in edit mode.
    if (m_excelButton->isHidden() || !m_excelButton->isEnabled())
        return;
    if (!base::SpreadsheetExportEnabled) {
        base::InfoBox(QStringLiteral("Export dat do XLSX souboru pro Microsoft Excel"),
                      QStringLiteral("Tuto volbu pro Vás připravujeme v některé z budoucích aktualizací"));
        return;
    }
    if (BrowseSpreadsheetExportHook)
        BrowseSpreadsheetExportHook(*this);
}

void TBrowForm::DatabaseExport()
{
    if (!DatabaseButtonVisible())
        return;
    if (BrowseDatabaseExportHook)
        BrowseDatabaseExportHook(*this);
}

void TBrowForm::DoubleClickRow()
{
    // A double click on a data cell chooses the row, as Enter does.
    QMetaObject::invokeMethod(
        m_grid, [g = m_grid] { g->HandleKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
        Qt::QueuedConnection);
}

// ---- Grid notifications ---------------------------------------------------------------

void TBrowForm::GridCellSelected(int row)
{
    if (m_busy || m_closing)
        return;
    TBrowseWork* s = State();
    // Row 0 is the fixed row and never becomes the current record.
    if (s && row >= 1)
        s->CurrentRecord = row;
    // The last selected row is the anchor for shift-click ranges in GridClick.
    m_previousRow = row;
    ShowRowNumber();
    if (m_grid->DetailPanelCount() > 0)
        m_grid->ShowDetailPanel(row, true, false);
    PlaceGridEdit();
}

void TBrowForm::GridTopLeftChanged()
{
    if (TBrowseWork* s = State()) {
        s->FirstScrollColumn = quint16(m_grid->LeftCol() + 1);
        s->LastVisibleColumn = quint16(m_grid->LeftCol() + std::max(1, m_grid->VisibleColCount()));
        base::BrowseSetSearchColumn();
    }
    PlaceGridEdit();
    m_sums->update();
}

void TBrowForm::GridColumnMoved(int from, int to)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    // Grid columns are 0-based, the block's 1-based.
    MoveBrowseColumn(*s, from + 1, to + 1);
    m_grid->LoadVisibleRows();
    m_grid->viewport()->update();
    m_sums->update();
}

void TBrowForm::RememberMouse(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    m_mouseModifiers = modifiers;
    m_mouseButtons = buttons;
    // With EditOne, a mouse press ends edit mode.
    if (m_source && m_source->EditOne && EditMode())
        SetEditMode(false);
    PlaceGridEdit();
}

void TBrowForm::ForgetMouse()
{
    m_mouseModifiers = Qt::NoModifier;
    m_mouseButtons = Qt::NoButton;
}

void TBrowForm::GridClick()
{
    TBrowseWork* s = State();
    if (m_busy || EditMode() || !s || !MarksAllowed(*s))
        return;
    const bool ctrl = m_mouseModifiers & Qt::ControlModifier;
    const bool shift = m_mouseModifiers & Qt::ShiftModifier;
    // A plain click only moves the cursor; marks need Ctrl or Shift.
    if (!ctrl && !shift)
        return;
    const int row = m_grid->Row();
    if (shift) {
        // Shift marks the whole span between the anchor and the clicked row in either direction:
        // anchor 7 and click 3 cover rows 3 to 7.
        const int from = std::min(m_previousRow, row), to = std::max(m_previousRow, row);
        for (int r = from; r <= to; ++r)
            SetRecordMark(s->MarkBits, r, s->MarkCount, ctrl ? 0 : 0x80);
    } else {
        SetRecordMark(s->MarkBits, row, s->MarkCount, 0x80);
    }
    m_grid->viewport()->update();
    if (s->H.Procs.MarksChangedProc)
        s->H.Procs.MarksChangedProc(*s, row, 82);
    m_grid->ShowMarkedCount();
}

// ---- Detail panels -----------------------------------------------------------------------

void TBrowForm::AdoptDetailPanel(TRBrowPan* panel)
{
    // The panel's own parent and enabled state are stored as properties for ReturnDetailPanel.
    panel->setProperty("browseParent", QVariant::fromValue<QObject*>(panel->parentWidget()));
    panel->setProperty("browseEnabled", panel->isEnabled());
    panel->setParent(m_detail);
    panel->move(2, 2);
    // Adopted panels stay hidden and disabled until ShowDetailArea picks one.
    panel->setVisible(false);
    panel->setEnabled(false);
}

void TBrowForm::ReturnDetailPanel(TRBrowPan* panel)
{
    auto* parent = qobject_cast<QWidget*>(panel->property("browseParent").value<QObject*>());
    panel->setParent(parent);
    panel->setEnabled(panel->property("browseEnabled").toBool());
}

void TBrowForm::ShowDetailArea(TRBrowPan* panel)
{
    // Only direct child panels count; the given one is shown and all others hidden, and null hides
    // the whole area.
    for (auto* child : m_detail->findChildren<TRBrowPan*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(child == panel);
    if (!panel) {
        m_detail->setVisible(false);
        return;
    }
    // Two pixels above and below the panel, matching its place at (2, 2).
    m_detail->setFixedHeight(panel->height() + 4);
    // Only tool panels are enabled, and never in edit mode.
    panel->setEnabled(panel->ToolPanel && !EditMode());
    m_detail->setVisible(true);
}

void TBrowForm::FlickerStatusBars()
{
    // Only bars that are visible are hidden and shown again.
    for (QWidget* w : {static_cast<QWidget*>(m_sums), static_cast<QWidget*>(m_status)})
        if (w->isVisible()) {
            w->hide();
            w->show();
            w->hide();
            w->show();
        }
}

// ---- Edit mode -------------------------------------------------------------------------

bool TBrowForm::EditMode() const
{
    const TBrowseWork* s = State();
    return s && s->EditMode;
}

void TBrowForm::ToggleEditMode()
{
    // The edit button is visible only for blocks with an editable column.
    if (m_editButton->isVisible())
        SetEditMode(!EditMode());
}

void TBrowForm::SetEditMode(bool on)
{
    TBrowseWork* s = State();
    // Asking for the current state only brings the button in line.
    if (!s || on == s->EditMode) {
        m_editButton->setChecked(EditMode());
        return;
    }
    if (on) {
        // Label lines are found by their screen line: the grid row less the top row, plus 1.
        if (IsLabelLine(*s, m_grid->Row() - m_grid->TopRow() + 1)) {
            m_editButton->setChecked(false);
            return;
        }
        // The target is the current column when it is editable and there is no row cursor, else
        // the block's first edit column.
        int target = s->FirstEditColumn;
        if (!(m_grid->Options() & goRowSelect) && m_grid->Col() + 1 <= int(s->Table.size())
            && s->Column(m_grid->Col() + 1).ED)
            target = m_grid->Col() + 1;
        const int firstVisible = m_grid->LeftCol() + 1;
        const int lastVisible = m_grid->LeftCol() + std::max(1, m_grid->VisibleColCount());
        // A target outside the visible span is replaced by the first editable, shown column in it:
        // with LeftCol 4 and five visible columns, columns 5 to 9 are searched.
        if (target < firstVisible || target > lastVisible) {
            target = 0;
            for (int n = firstVisible; n <= lastVisible && n <= int(s->Table.size()); ++n)
                if (s->Column(n).ED && s->Column(n).HID == 0) {
                    target = n;
                    break;
                }
        }
        // No editable visible column means edit mode does not start.
        if (target == 0) {
            m_editButton->setChecked(false);
            return;
        }
        s->EditMode = true;
        s->LastEditRow = m_grid->Row();
        if (s->H.Procs.EditRowProc)
            s->H.Procs.EditRowProc(m_grid->Row(), 1);
        // While editing, rows are not selected whole and columns can be neither moved nor sized.
        m_grid->SetOptions(m_grid->Options() & ~(goRowSelect | goColMoving | goColSizing));
        m_grid->FocusCell(target - 1, m_grid->Row());
        // The column reached is remembered, so the next entry starts there.
        s->FirstEditColumn = target;
        m_rowCellButton->setEnabled(false);
        m_databaseButton->setEnabled(false);
        m_excelButton->setEnabled(false);
    } else {
        // Leaving edit mode commits an open editor first; a failed commit keeps edit mode on.
        if (m_edit->isVisible() && !CommitEdit()) {
            m_editButton->setChecked(true);
            return;
        }
        s->EditMode = false;
        // Sizing always returns; moving only if the source allows it; the row cursor as its button
        // says.
        m_grid->SetOptions(m_grid->Options() | goColSizing
                           | (m_source && !m_source->ColMoving ? 0u : unsigned(goColMoving))
                           | (m_rowCellButton->isChecked() ? unsigned(goRowSelect) : 0u));
        if (s->H.Procs.EditRowProc)
            s->H.Procs.EditRowProc(m_grid->Row(), 9);
        m_rowCellButton->setEnabled(true);
        m_databaseButton->setEnabled(true);
        m_excelButton->setEnabled(true);
    }
    m_editButton->setChecked(s->EditMode);
    PlaceGridEdit();
    ShowRowNumber();
    SetSqeezButtons();
}

QString TBrowForm::EditFieldText(int row, int column) const
{
    TBrowseWork* s = State();
    QByteArray record;
    if (!s || !BrowseReadRecord(*s, row, record))
        return {};
    const TBrowseColumn& c = s->Column(column);
    // A column with a text converter shows converted text; otherwise the raw bytes at the 1-based
    // FieldOffset, LN long.
    if (c.ToText) {
        QByteArray text;
        c.ToText(record, c.ShownLength(), false, text);
        return base::FromCp1250(text);
    }
    return base::FromCp1250(record.mid(c.FieldOffset - 1, c.LN));
}

void TBrowForm::PlaceGridEdit()
{
    TBrowseWork* s = State();
    // Outside edit mode an open editor is hidden, OnEditOut fires once and the grid takes focus.
    if (!s || !s->EditMode) {
        if (m_edit->isVisible()) {
            m_edit->hide();
            if (m_source && m_source->OnEditOut)
                m_source->OnEditOut(this);
            m_grid->setFocus();
        }
        return;
    }
    const int column = m_grid->Col() + 1;
    const int row = m_grid->Row();
    // A cell in a non-editable column, or one not on screen, hides the editor without events.
    if (column < 1 || column > int(s->Table.size()) || !s->Column(column).ED) {
        m_edit->hide();
        return;
    }
    const QRect cell = m_grid->CellRect(column - 1, row);
    if (cell.isEmpty()) {
        m_edit->hide();
        return;
    }
    // The editor is loaded again only for another cell or when it was hidden; otherwise it is only
    // placed again.
    if (column != m_editColumn || row != m_editRow || !m_edit->isVisible()) {
        // "PLH": a move to another row keeps the caret where it was.
        const bool keepCaret =
            s->H.PLH && m_edit->isVisible() && column == m_editColumn && m_editRow > 0 && row != m_editRow;
        const int caret = m_edit->cursorPosition();
        m_editRow = row;
        m_editColumn = column;
        QByteArray record;
        BrowseReadRecord(*s, row, record);
        // The raw field bytes are kept as the start value that WriteFieldChecked is given.
        m_editStart = record.mid(s->Column(column).FieldOffset - 1, s->Column(column).LN);
        // The record is kept twice: CommitEdit gives the first copy to EditAllowedProc and the
        // second to EditCheckProc.
        s->EditCopy = record + record;
        const TBrowseColumn& c = s->Column(column);
        m_editSettings = EditorSettings(c);
        // A converted date expands the six stored bytes; other fields take the shown text through
        // the input conversion.
        m_editStartText = ConvertedDate(c) ? ui::ExpandFieldText(base::FromCp1250(m_editStart), ui::teDatum,
                                                                 m_editSettings.TypOConv, 6)
                                           : ui::ApplyInputConversion(EditFieldText(row, column),
                                                                      m_editSettings.TypIConv, false);
        m_edit->setMaxLength(m_editSettings.MaxLength);
        // Characters typed on the grid: each as the field takes it.
        QString typed;
        // Takes and empties the characters typed on the grid.
        for (const QChar ch : std::exchange(m_typedOnGrid, QString())) {
            QString one(ch);
            if (ui::AcceptTypedText(m_editSettings, one))
                typed += c.UP ? one.toUpper() : one;
        }
        if (typed.isEmpty()) {
            m_edit->setText(m_editStartText);
            if (keepCaret)
                m_edit->setCursorPosition(std::min(caret, int(m_edit->text().size())));
            else
                m_edit->selectAll();
        } else {
            m_edit->setText(typed);
            // A single typed character leaves the caret after it so further keys append.
            if (m_edit->text().size() == 1)
                m_edit->setCursorPosition(1);
            else
                m_edit->selectAll();
        }
        if (m_source && m_source->OnEditEnter)
            m_source->OnEditEnter(this);
    }
    m_edit->setFont(m_grid->font());
    m_edit->setGeometry(cell.adjusted(1, 1, 2, 2));
    const bool wasVisible = m_edit->isVisible();
    m_edit->show();
    m_edit->setFocus();
    // OnEditIn fires only when the editor becomes visible, OnEditSet on every placement.
    if (!wasVisible && m_source && m_source->OnEditIn)
        m_source->OnEditIn(this);
    if (m_source && m_source->OnEditSet)
        m_source->OnEditSet(this);
}

bool TBrowForm::TypedOnGrid(const QString& text)
{
    TBrowseWork* s = State();
    const int column = m_grid->Col() + 1;
    // Returns false, leaving the key to the grid, outside edit mode, on the fixed row, on a
    // non-editable column or on a label line.
    if (!s || !s->EditMode || m_grid->Row() < 1 || column < 1 || column > int(s->Table.size())
        || !s->Column(column).ED || IsLabelLine(*s, m_grid->Row() - m_grid->TopRow() + 1))
        return false;
    m_typedOnGrid += text;
    // Characters that come before the editor is up join the first one.
    if (!m_typedStartQueued) {
        m_typedStartQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_typedStartQueued = false;
                StartEditWithTyped();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void TBrowForm::StartEditWithTyped()
{
    TBrowseWork* s = State();
    if (!s || !s->EditMode || m_typedOnGrid.isEmpty()) {
        m_typedOnGrid.clear();
        return;
    }
    // An editor still open takes its value first, as when it is left.
    if (m_edit->isVisible() && !GridEditCheck()) {
        m_typedOnGrid.clear();
        m_edit->setFocus();
        return;
    }
    m_editRow = 0; // the editor starts afresh on the cell
    PlaceGridEdit();
    // Cleared after placing, so the characters are used only once.
    m_typedOnGrid.clear();
}

bool TBrowForm::GridEditCheck()
{
    // With nothing open to commit the check passes.
    if (m_closing || !EditMode() || !m_edit->isVisible())
        return true;
    return CommitEdit();
}

bool TBrowForm::CommitEdit()
{
    TBrowseWork* s = State();
    if (!s || m_editColumn < 1 || m_editColumn > int(s->Table.size()))
        return true;
    const TBrowseColumn& c = s->Column(m_editColumn);
    QString text = m_edit->text();
    // For an upper-case column the upper-cased text is what is compared and stored.
    if (c.UP)
        text = text.toUpper();
    // Unchanged text passes without any check or write.
    if (text == m_editStartText)
        return true;
    // A refused edit brings back the starting text and fails.
    if (s->H.Procs.EditAllowedProc && !s->H.Procs.EditAllowedProc(s->EditCopy.left(s->RecordLength))) {
        m_edit->setText(m_editStartText);
        return false;
    }
    // The value must suit the column's kind before anything is stored.
    if (!ui::ValidateFieldText(text, m_editSettings, true)) {
        m_edit->setFocus();
        return false;
    }
    text = ui::ConvertOutputText(text, m_editSettings);
    // A converted date goes back to its six-character form before conversion to CP1250.
    const QString stored = ConvertedDate(c) ? base::CompactDateText(text) : text;
    QByteArray value = base::ToCp1250(stored);
    // The check procedure gets the converted text, the second copy of the record, the row text and
    // the column id.
    if (s->H.Procs.EditCheckProc
        && !s->H.Procs.EditCheckProc(text, s->EditCopy.mid(s->RecordLength), s->RowText, c.ColumnId))
        return false;
    // A DW column writes nothing; the text becomes the new start and the grid repaints.
    if (c.DW) {
        m_editStartText = text;
        m_grid->viewport()->update();
        return true;
    }
    // A column with a converter but no field passes the value to the converter with the record as
    // now read, and skips WriteFieldChecked.
    if (c.FromText && !c.HasField()) {
        QByteArray record;
        if (BrowseReadRecord(*s, m_editRow, record))
            c.FromText(record, value);
        m_editStartText = text;
        return true;
    }
    QByteArray now;
    const int result = WriteFieldChecked(*s, m_editRow, m_editColumn, m_editStart, value, &now);
    // Result 1 is reported as a change made at another station; the bytes now stored become the
    // new start and the editor shows them.
    if (result == 1) {
        base::ErrorBox(QStringLiteral("Z jiného pracoviště byla provedena změna tohoto údaje."),
                       QStringLiteral("Vaší změnu musíte provést znovu"), false);
        m_editStart = now;
        m_editStartText = ConvertedDate(c) ? ui::ExpandFieldText(base::FromCp1250(now), ui::teDatum,
                                                                 m_editSettings.TypOConv, 6)
                                           : base::FromCp1250(now);
        m_edit->setText(m_editStartText);
        m_grid->LoadVisibleRows();
        m_grid->viewport()->update();
        return false;
    }
    // Any other nonzero result fails without a message.
    if (result != 0)
        return false;
    // The new start is the value padded with blanks or cut to the field length: "12" in a
    // five-byte field becomes "12" and three blanks.
    m_editStart = value.leftJustified(c.LN, ' ').left(c.LN);
    m_editStartText = ConvertedDate(c) ? text : base::FromCp1250(m_editStart);
    m_edit->setText(m_editStartText);
    // A commit on a different row than the last edited one tells EditRowProc about both rows.
    if (s->H.Procs.EditRowProc && m_editRow != s->LastEditRow) {
        s->H.Procs.EditRowProc(s->LastEditRow, 2);
        s->H.Procs.EditRowProc(m_editRow, 3);
        s->LastEditRow = m_editRow;
    }
    m_grid->LoadVisibleRows();
    m_grid->viewport()->update();
    if (m_source && m_source->OnEditExit)
        m_source->OnEditExit(this);
    return true;
}

bool TBrowForm::eventFilter(QObject* watched, QEvent* event)
{
    // A key that EditKey handles never reaches the editor.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        bool handled = false;
        EditKey(static_cast<QKeyEvent*>(event), handled);
        return handled;
    }
    return ui::TRForm::eventFilter(watched, event);
}

void TBrowForm::EditKey(QKeyEvent* event, bool& handled)
{
    TBrowseWork* s = State();
    if (!s)
        return;
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    // OnEditKeyCatch may clear the key, which swallows it, or set skip, which leaves it to the
    // editor.
    if (m_source && m_source->OnEditKeyCatch) {
        bool skip = false;
        m_source->OnEditKeyCatch(this, key, modifiers, skip);
        if (key == 0 || skip) {
            handled = key == 0;
            return;
        }
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // A typed character: one the field cannot keep is refused, a column in
    // capitals takes it upper-cased, a decimal number takes "," as ".".
    const QString original = event->text();
    // Printable characters without Ctrl or Alt; DEL (127) and control codes are not treated as
    // typed text.
    if (!ctrl && !(modifiers & Qt::AltModifier) && !original.isEmpty() && original.at(0).unicode() >= 32
        && original.at(0).unicode() != 127) {
        QString typed = original;
        if (!ui::AcceptTypedText(m_editSettings, typed)) {
            handled = true;
            return;
        }
        if (m_editColumn >= 1 && m_editColumn <= int(s->Table.size()) && s->Column(m_editColumn).UP)
            typed = typed.toUpper();
        // Only a changed character is inserted here; an unchanged one goes to the editor as typed.
        if (typed != original) {
            m_edit->insert(typed);
            handled = true;
        }
        return;
    }
    // Ctrl+Shift+Enter switches whether Enter moves down or right.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl && shift) {
        s->EnterDown = !s->EnterDown;
        handled = true;
        return;
    }
    // Escape commits and then leaves edit mode; a failed commit stays in the editor.
    if (key == Qt::Key_Escape) {
        handled = true;
        if (GridEditCheck())
            SetEditMode(false);
        return;
    }
    // Ctrl+Insert marks the row, then moves down as the Down key.
    if (key == Qt::Key_Insert && ctrl) {
        handled = true;
        if (!MarksAllowed(*s))
            return;
        SetRecordMark(s->MarkBits, m_grid->Row(), s->MarkCount, 0x80);
        m_grid->RedrawCurrentRow();
        m_grid->RunRecordCallback(m_grid->Row(), 82);
        m_grid->ShowMarkedCount();
        key = Qt::Key_Down;
    }
    if (key == Qt::Key_Tab)
        key = Qt::Key_Right;
    else if (key == Qt::Key_Backtab)
        key = Qt::Key_Left;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        key = s->EnterDown ? Qt::Key_Down : Qt::Key_Right;
    else if ((key == Qt::Key_Left || key == Qt::Key_Right) && event->key() != Qt::Key_Tab
             && event->key() != Qt::Key_Backtab && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return; // the editor's own caret moves
    const bool moving = key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Down
                        || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                        || (ctrl && (key == Qt::Key_Home || key == Qt::Key_End));
    // All keys other than moves go to the editor.
    if (!moving)
        return;
    handled = true;
    // The value is committed before any move; a failure stays on the cell.
    if (!GridEditCheck())
        return;
    // With EditOne a move ends edit mode instead.
    if (m_source && m_source->EditOne) {
        SetEditMode(false);
        return;
    }
    int row = m_grid->Row();
    int column = m_grid->Col() + 1;
    const int count = int(s->Table.size());
    // Searches from `from` in steps for an editable, shown column, giving -1 past either end.
    auto nextEditable = [&](int from, int step) {
        for (int i = 1; i <= count; ++i) {
            int n = from + step * i;
            if (n > count || n < 1)
                return -1;
            if (s->Column(n).ED && s->Column(n).HID == 0)
                return n;
        }
        return -1;
    };
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        const int step = key == Qt::Key_Right ? 1 : -1;
        int n = nextEditable(column, step);
        // Past the last editable column the move wraps to the first one on the next row, and the
        // last row wraps to row 1.
        if (n < 0) {
            n = step > 0 ? nextEditable(0, 1) : nextEditable(count + 1, -1);
            row += step;
            if (row > s->RowCount)
                row = 1;
            if (row < 1)
                row = s->RowCount;
        }
        if (n > 0)
            column = n;
    } else if (key == Qt::Key_Up) {
        // Up from row 1 and Down from the last row wrap around.
        row = row <= 1 ? s->RowCount : row - 1;
    } else if (key == Qt::Key_Down) {
        row = row >= s->RowCount ? 1 : row + 1;
    } else if (key == Qt::Key_PageUp) {
        // Page keys stop at the first and last rows instead of wrapping.
        row = std::max(1, row - std::max(1, m_grid->VisibleRowCount()));
    } else if (key == Qt::Key_PageDown) {
        row = std::min(s->RowCount, row + std::max(1, m_grid->VisibleRowCount()));
    } else if (key == Qt::Key_Home) {
        row = 1;
    } else if (key == Qt::Key_End) {
        row = s->RowCount;
    }
    m_grid->FocusCell(column - 1, row);
    PlaceGridEdit();
}

} // namespace browse
