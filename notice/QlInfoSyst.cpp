/*
 * Builds and runs a modal system information window with tabs for the program, the space used by
 * the configured folders, where those folders are, the system with live memory figures, and a
 * hidden credits page. The constructor creates every control, hides the credits tab and the detail
 * tree, and fills the fixed figures once through FillInfo. ShowSystemInfo then fills the memory
 * line and starts a 200 ms timer that refreshes it until the window closes. Free helper functions
 * compute file counts, size texts, memory figures from /proc and shortened paths without touching
 * widgets. One event filter on the window and every child handles keys, the credits sequence, tree
 * focus and the two link labels, and m_treeFocus makes Esc and the close box leave the detail tree
 * before they close the window.
 */
#include "notice/QlInfoSyst.h"

#include "notice/QlHelpers.h"
#include "notice/QlMainForm.h"

#include "base/RaCommon.h"
#include "base/RaDates.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaSysUtil.h"
#include "base/RaWinVer.h"

#include "platform/RPath.h"

#include "ui/RaButtons.h"
#include "ui/RaEdit.h"
#include "ui/RaForm.h"
#include "ui/RaMenuRun.h"
#include "ui/RaPanels.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaQuickHelp.h"
#include "ui/RaTextExtent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace notice {

namespace {

// The letters that reveal the credits tab when typed in this order with Shift, Ctrl and Alt held;
// TCreditsSequence::Key compares its typed text with this string.
const QString CreditsSequence = QStringLiteral("KVOX");
const QString StatusText = QStringLiteral("Zobrazeny informace o systému. Ukončit lze stiskem klávesy ESC");
constexpr int FormWidth = 600;
constexpr int FormHeight = 460;
// The fixed width of every folder field; FillInfo also shortens the program path on the system tab
// to this width.
constexpr int FolderFieldWidth = 420;
// the user address space of a 64-bit process
constexpr quint64 UserAddressSpace = quint64(1) << 47;

// Returns the number on the first line that starts with the key and a colon, converted to bytes.
// It sets found only when that number parses, so callers must start found as false. A missing key
// or an unparsable number returns 0. Example: "MemTotal:  8000 kB" gives the parts "8000" and "kB"
// and returns 8192000.
quint64 MeminfoValue(const QByteArray& text, const QByteArray& key, bool& found)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        // simplified() collapses runs of spaces, which leaves the number at index 0 and any unit
        // at index 1; value() gives an empty array for a missing index instead of failing.
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return 0;
        found = true;
        // the values are in kB unless no unit is given
        return parts.value(1) == "kB" ? value * 1024 : value;
    }
    return 0;
}

QByteArray ReadProcFile(const QString& name)
{
    QFile f(name);
    // An unreadable file gives an empty array, which the parser treats as having no memory lines.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString KiBText(quint64 bytes)
{
    // The integer division truncates to whole KiB before formatting, so 1535 bytes show as 1; the
    // result is trimmed of surrounding spaces because the right-aligned label places the text.
    return FormatNumberDot(15, 0, static_cast<long double>(bytes / 1024)).trimmed();
}

ui::TRLabel* Label(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* label = new ui::TRLabel(parent);
    label->setObjectName(name);
    label->setText(text);
    return label;
}

ui::TRLabel* ValueLabel(QWidget* parent, const QString& name)
{
    ui::TRLabel* label = Label(parent, name);
    // Value labels are right-aligned so numbers of different lengths line up on their last digit
    // in the grid columns.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

ui::TRaEdit* FolderField(QWidget* parent, const QString& name)
{
    auto* edit = new ui::TRaEdit(parent, name);
    edit->setReadOnly(true);
    // The width is fixed so FillInfo can read edit->width() and shorten the path before any layout
    // has run.
    edit->setFixedWidth(FolderFieldWidth);
    return edit;
}

QString WithSlash(const QString& folder)
{
    // The slash lets a file name be appended directly. An empty folder stays empty so callers can
    // still detect it, and a folder that already ends in a slash is returned unchanged.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// ---- figures -------------------------------------------------------------

TFileUsage CountFilesAndSize(const QString& folder, const QString& mask)
{
    TFileUsage usage;
    const QString resolved = WithSlash(platform::ResolvePath(folder));
    // When resolving gives an empty path, nothing is listed and the zero usage is returned.
    if (resolved.isEmpty())
        return usage;
    for (const QString& name : platform::ListFolder(resolved, mask)) {
        const QFileInfo info(resolved + name);
        // Directories and other entries that are not regular files are skipped even when they
        // match the mask.
        if (!info.isFile())
            continue;
        ++usage.count;
        usage.size += info.size();
    }
    return usage;
}

TSizeText SizeText(qint64 bytes)
{
    // Long double keeps the fraction. Values above 1024 KiB are divided once more and shown in
    // MiB, while exactly 1024 KiB stays in KiB. Example: 3145728 bytes are 3072 KiB, which is
    // above 1024, so the result is 3 in MiB.
    long double kib = static_cast<long double>(bytes) / 1024.0L;
    QString unit = QStringLiteral("KiB");
    if (kib > 1024.0L) {
        kib /= 1024.0L;
        unit = QStringLiteral("MiB");
    }
    return {FormatNumberDot(0, 2, kib), unit};
}

bool ParseMemoryStatus(const QByteArray& meminfo, const QByteArray& processStatus, TMemoryStatus& status)
{
    // total and available become true only when their keys parse; ignored takes the flags of the
    // swap and VmSize lookups, and a missing line among those counts as zero.
    bool total = false, available = false, ignored = false;
    // The status is reset first, so a false return leaves every figure at zero rather than at
    // values from an earlier call.
    status = TMemoryStatus{};
    status.totalPhys = MeminfoValue(meminfo, "MemTotal", total);
    status.availPhys = MeminfoValue(meminfo, "MemAvailable", available);
    if (!available) // older kernels
        status.availPhys = MeminfoValue(meminfo, "MemFree", available);
    // Without both figures, or with a zero total that would divide by zero in the load, the parse
    // fails.
    if (!total || !available || status.totalPhys == 0)
        return false;
    // Clamping keeps the load between 0 and 100, so the unsigned subtraction below cannot wrap.
    status.availPhys = qMin(status.availPhys, status.totalPhys);
    // The page file figures add swap to physical memory; a missing swap line adds 0.
    status.totalPageFile = status.totalPhys + MeminfoValue(meminfo, "SwapTotal", ignored);
    status.availPageFile = status.availPhys + MeminfoValue(meminfo, "SwapFree", ignored);
    // The available percentage is truncated, so the load rounds up. With 8 GiB total and 2.5 GiB
    // available, 250/8 gives 31 and the load is 69.
    status.load = int(100 - status.availPhys * 100 / status.totalPhys);
    // The virtual total is the fixed 2^47-byte user address space, 128 TiB, and is not read from
    // the system.
    status.totalVirtual = UserAddressSpace;
    const quint64 used = MeminfoValue(processStatus, "VmSize", ignored);
    // This process's VmSize is subtracted. When it is missing, used is 0 and the whole space
    // counts as free; a size at or above the space gives 0 instead of wrapping.
    status.availVirtual = used < UserAddressSpace ? UserAddressSpace - used : 0;
    return true;
}

bool QueryMemoryStatus(TMemoryStatus& status)
{
    // Both proc files are read again on each call, so every timer tick sees current figures.
    return ParseMemoryStatus(ReadProcFile(QStringLiteral("/proc/meminfo")),
                             ReadProcFile(QStringLiteral("/proc/self/status")), status);
}

QString ShortenPathToWidth(const QString& path, const QFont& font, int width)
{
    // A path that already fits is returned unchanged, so short paths never gain the dots.
    if (ui::TextWidthS(font, path) <= width)
        return path;
    // keep the first folder ("/home" or "C:"), then "/..." and the end
    const qsizetype second = path.indexOf(QLatin1Char('/'), 1);
    // second is the slash that ends the first folder; when there is none after position 0, the
    // head is only the first character.
    const QString head = second > 0 ? path.left(second) : path.left(1);
    const QString dots = QStringLiteral("/...");
    // Each step drops one more character from the front of the kept end, so the first candidate
    // that fits keeps the longest tail. Every candidate is measured anew, which costs one text
    // measurement per dropped character.
    for (qsizetype from = head.size() + 1; from < path.size(); ++from) {
        const QString candidate = head + dots + path.mid(from);
        if (ui::TextWidthS(font, candidate) <= width)
            return candidate;
    }
    // When even the shortest tail does not fit, only the head and the dots are returned, and this
    // may still be wider than width.
    return head + dots;
}

QString FolderTreeText(const QString& folder, const TFileUsage& usage)
{
    QString shown;
    ui::StripTrailingBackslash(folder, shown);
    const TSizeText size = SizeText(usage.size);
    // The line holds the folder without its trailing separator, then in parentheses the file count
    // and the size with the unit chosen by SizeText.
    return shown + QStringLiteral(" (") + QStringLiteral("souborů: ")
           + FormatNumberDot(0, 0, static_cast<long double>(usage.count)) + QStringLiteral("; ")
           + QStringLiteral("velikost: ") + size.value + QLatin1Char(' ') + size.unit + QLatin1Char(')');
}

bool TCreditsSequence::Key(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Each letter needs all three of these modifiers held; other modifiers such as Meta are not
    // part of the mask and do not matter.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // pressing the modifiers themselves is part of typing the sequence
    if (qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta)
        return false;
    // Qt::Key_A to Qt::Key_Z are consecutive codes, so the offset from Key_A gives the letter; any
    // other key becomes a null character.
    const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    const QChar c = letter ? QChar(QLatin1Char(char('A' + (qtKey - Qt::Key_A)))) : QChar();
    // Any other key, a letter that is not in the sequence, or a letter pressed without all three
    // modifiers clears what was typed, so the letters must come in one unbroken run.
    if (!letter || !CreditsSequence.contains(c) || (modifiers & all) != all) {
        m_typed.clear();
        return false;
    }
    m_typed += c;
    // True only when the typed text equals the sequence exactly; the caller then clears it.
    return m_typed == CreditsSequence;
}

// ---- the window ------------------------------------------------------------

TFormInfosyst::TFormInfosyst(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("FormInfosyst"));
    setWindowTitle(QStringLiteral("Informace o systému"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
    setFixedSize(FormWidth, FormHeight);
    // The controls are created before the filter loop so findChildren reaches every child; a
    // widget created later would not pass through the filter.
    CreateControls();
    // The timer is created stopped; ShowSystemInfo fills the memory line once and then starts it,
    // so the first figures do not wait 200 ms.
    siTimer = new QTimer(this);
    siTimer->setInterval(200);
    connect(siTimer, &QTimer::timeout, this, &TFormInfosyst::siTimerTimer);
    // the window sees every key first (the credits sequence)
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The window itself is filtered too, so keys still reach the filter when no child has the
    // focus.
    installEventFilter(this);
    // FormCreate
    PrepareProgramForm(*this, true);
    // The credits tab exists from the start but stays hidden until eventFilter sees the key
    // sequence.
    RPagCon1->setTabVisible(RPagCon1->indexOf(tsTeam), false);
    // The detail tree starts hidden; rbbDetailClick swaps it with the summary panel.
    rpDetMisto->hide();
    FillInfo();
    DoCreate();
}

ui::TRBitBtn* TFormInfosyst::EndButton(QWidget* parent)
{
    // Every Konec button calls TryClose, so the buttons, Esc and the close box share the rule that
    // the tree is left first. Callers name the button through EndButtons.last() right after
    // creating it.
    auto* button = new ui::TRBitBtn(parent);
    button->setText(QStringLiteral("Konec"));
    button->OnClick = [this](QObject*) { TryClose(); };
    EndButtons << button;
    return button;
}

void TFormInfosyst::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new ui::TRPanel(this);
    heading->setObjectName(QStringLiteral("RPanel1"));
    auto* headingLayout = new QHBoxLayout(heading);
    ui::TRLabel* title = Label(heading, QStringLiteral("RLabel1"), QStringLiteral("Informace o systému"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    headingLayout->addWidget(title, 0, Qt::AlignCenter);
    layout->addWidget(heading);

    // Tab indexes follow the AddPage order: the program tab is index 0, which FillInfo selects,
    // and the credits tab is last.
    RPagCon1 = new ui::TRPageControl(this);
    RPagCon1->setObjectName(QStringLiteral("RPagCon1"));
    layout->addWidget(RPagCon1, 1);
    tsProgram = CreateProgramTab();
    tsMisto = CreateSpaceTab();
    tsSlozky = CreateFoldersTab();
    tsSystem = CreateSystemTab();
    tsTeam = CreateCreditsTab();
    RPagCon1->AddPage(tsProgram, QStringLiteral("Program"));
    RPagCon1->AddPage(tsMisto, QStringLiteral("Použité místo"));
    RPagCon1->AddPage(tsSlozky, QStringLiteral("Složky"));
    RPagCon1->AddPage(tsSystem, QStringLiteral("Systém"));
    RPagCon1->AddPage(tsTeam, QStringLiteral("Vývojový team"));

    RStatusBar1 = new ui::TRStatusBar(this);
    RStatusBar1->setObjectName(QStringLiteral("RStatusBar1"));
    // The status bar shows one simple text, the Esc hint; rbbDetailClick replaces it with each
    // folder while it walks them and then puts it back.
    RStatusBar1->SetSimplePanel(true);
    RStatusBar1->SetSimpleText(StatusText);
    RStatusBar1->setFixedHeight(19);
    layout->addWidget(RStatusBar1);
}

ui::TRTabSheet* TFormInfosyst::CreateProgramTab()
{
    auto* page = new ui::TRTabSheet(RPagCon1);
    page->setObjectName(QStringLiteral("tsProgram"));
    auto* grid = new QVBoxLayout(page);
    RLabel51 = Label(page, QStringLiteral("RLabel51"));
    QFont big = RLabel51->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    RLabel51->setFont(big);
    grid->addWidget(RLabel51, 0, Qt::AlignCenter);
    // The maker's company, address, web and mail are read from settings when the tab is built.
    const ui::TMakerSettings maker = ui::ReadMakerSettings();
    grid->addWidget(Label(page, QStringLiteral("RLabel52"), maker.Company), 0, Qt::AlignCenter);
    grid->addWidget(Label(page, QStringLiteral("RLabel53"), maker.Address), 0, Qt::AlignCenter);
    RLabel55 = Label(page, QStringLiteral("RLabel55"), maker.Web);
    RLabel56 = Label(page, QStringLiteral("RLabel56"), maker.Mail);
    // The web and mail labels look like links and track the mouse, so the event filter sees moves
    // without a pressed button and can switch the cursor.
    for (ui::TRLabel* link : {RLabel55, RLabel56}) {
        link->setStyleSheet(QStringLiteral("color: #0000c0;"));
        link->setMouseTracking(true);
        grid->addWidget(link, 0, Qt::AlignCenter);
    }
    grid->addStretch(1);
    grid->addWidget(EndButton(page), 0, Qt::AlignRight);
    EndButtons.last()->setObjectName(QStringLiteral("RBitBtn6"));
    return page;
}

ui::TRTabSheet* TFormInfosyst::CreateSpaceTab()
{
    auto* page = new ui::TRTabSheet(RPagCon1);
    page->setObjectName(QStringLiteral("tsMisto"));
    auto* outer = new QVBoxLayout(page);

    RPanel2 = new ui::TRPanel(page);
    RPanel2->setObjectName(QStringLiteral("RPanel2"));
    auto* grid = new QGridLayout(RPanel2);
    grid->addWidget(Label(RPanel2, QStringLiteral("RLabel30"), QStringLiteral("Jednotlivé oblasti")), 0, 0);
    grid->addWidget(Label(RPanel2, QStringLiteral("RLabel31"), QStringLiteral("Počet a velikost souborů")), 0, 1, 1, 3,
                    Qt::AlignRight);
    // Grid row 0 holds the headings and rows 1 to 7 hold the usage rows that FillUsageRow fills at
    // indexes 0 to 6.
    for (int i = 0; i < 7; ++i) {
        TUsageRow& row = UsageRows[i];
        const QString n = QString::number(i + 1);
        row.caption = Label(RPanel2, QStringLiteral("rlOblast") + n);
        row.count = ValueLabel(RPanel2, QStringLiteral("rlPocet") + n);
        row.size = ValueLabel(RPanel2, QStringLiteral("rlVelikost") + n);
        row.unit = Label(RPanel2, QStringLiteral("rlJednotka") + n);
        grid->addWidget(row.caption, i + 1, 0);
        grid->addWidget(row.count, i + 1, 1);
        grid->addWidget(row.size, i + 1, 2);
        grid->addWidget(row.unit, i + 1, 3);
    }
    auto* freeLine = new QHBoxLayout;
    RLabel39 = Label(RPanel2, QStringLiteral("RLabel39"));
    RLabel41 = ValueLabel(RPanel2, QStringLiteral("RLabel41"));
    RLabel42 = Label(RPanel2, QStringLiteral("RLabel42"));
    freeLine->addWidget(RLabel39);
    freeLine->addWidget(RLabel41);
    freeLine->addWidget(RLabel42);
    freeLine->addStretch(1);
    // Row 9 holds the free disk space text in column 0 and the total count, size and unit in
    // columns 1 to 3; row 8 stays empty.
    grid->addLayout(freeLine, 9, 0);
    RLabel148 = ValueLabel(RPanel2, QStringLiteral("RLabel148"));
    RLabel149 = ValueLabel(RPanel2, QStringLiteral("RLabel149"));
    RLabel150 = Label(RPanel2, QStringLiteral("RLabel150"));
    grid->addWidget(RLabel148, 9, 1);
    grid->addWidget(RLabel149, 9, 2);
    grid->addWidget(RLabel150, 9, 3);
    grid->setColumnStretch(0, 1);
    outer->addWidget(RPanel2, 1);

    // The detail panel sits in the same place as the summary panel, and only one of them is
    // visible at a time.
    rpDetMisto = new ui::TRPanel(page);
    rpDetMisto->setObjectName(QStringLiteral("rpDetMisto"));
    auto* treeLayout = new QVBoxLayout(rpDetMisto);
    TreeViewMisto = new QTreeWidget(rpDetMisto);
    TreeViewMisto->setObjectName(QStringLiteral("TreeViewMisto"));
    TreeViewMisto->setHeaderHidden(true);
    TreeViewMisto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(TreeViewMisto);
    outer->addWidget(rpDetMisto, 1);

    auto* buttons = new QHBoxLayout;
    rbbDetail = new ui::TRBitBtn(page);
    rbbDetail->setObjectName(QStringLiteral("rbbDetail"));
    rbbDetail->setText(QStringLiteral("&Detail"));
    // The button's text names the view that a click leads to, Detail or Souhrn.
    rbbDetail->OnClick = [this](QObject*) { rbbDetailClick(); };
    buttons->addStretch(1);
    buttons->addWidget(rbbDetail);
    RBitBtn1 = EndButton(page);
    RBitBtn1->setObjectName(QStringLiteral("RBitBtn1"));
    buttons->addWidget(RBitBtn1);
    outer->addLayout(buttons);
    return page;
}

ui::TRTabSheet* TFormInfosyst::CreateFoldersTab()
{
    auto* page = new ui::TRTabSheet(RPagCon1);
    page->setObjectName(QStringLiteral("tsSlozky"));
    auto* outer = new QVBoxLayout(page);
    auto* panel = new ui::TRPanel(page);
    panel->setObjectName(QStringLiteral("RPanel3"));
    auto* grid = new QGridLayout(panel);
    // Puts a caption in column 0 and a read-only folder field across columns 1 and 2 of the given
    // row, and returns the field.
    const auto add = [&](int row, const QString& caption, const QString& name) {
        grid->addWidget(Label(panel, name + QStringLiteral("Label"), caption), row, 0);
        ui::TRaEdit* edit = FolderField(panel, name);
        grid->addWidget(edit, row, 1, 1, 2);
        return edit;
    };
    RaEdadrh = add(0, QStringLiteral("Hlavní složka"), QStringLiteral("RaEdadrh"));
    RaEdadrd = add(1, QStringLiteral("Data"), QStringLiteral("RaEdadrd"));
    RaEdadrp = add(2, QStringLiteral("Pracovní"), QStringLiteral("RaEdadrp"));
    RaEdadrs = add(3, QStringLiteral("Sestavy"), QStringLiteral("RaEdadrs"));
    RaEdadrch = add(4, QStringLiteral("Chyby"), QStringLiteral("RaEdadrch"));
    RaEdadrprn = add(5, QStringLiteral("Tiskárna"), QStringLiteral("RaEdadrprn"));
    RaEdadrzal = add(6, QStringLiteral("Zálohy dat"), QStringLiteral("RaEdadrzal"));
    // Row 7 shows the code page letter in a narrow field and its name in column 2.
    grid->addWidget(Label(panel, QStringLiteral("RLabel27"), QStringLiteral("Čeština systému")), 7, 0);
    RaEdcestina = new ui::TRaEdit(panel, QStringLiteral("RaEdcestina"));
    RaEdcestina->setReadOnly(true);
    RaEdcestina->setFixedWidth(30);
    grid->addWidget(RaEdcestina, 7, 1);
    RLabel28 = Label(panel, QStringLiteral("RLabel28"));
    grid->addWidget(RLabel28, 7, 2);
    grid->setColumnStretch(2, 1);
    // The whole panel is disabled, so its fields only display text and cannot take the focus.
    panel->setEnabled(false);
    outer->addWidget(panel);
    outer->addStretch(1);
    outer->addWidget(EndButton(page), 0, Qt::AlignRight);
    EndButtons.last()->setObjectName(QStringLiteral("RBitBtn2"));
    return page;
}

ui::TRTabSheet* TFormInfosyst::CreateSystemTab()
{
    auto* page = new ui::TRTabSheet(RPagCon1);
    page->setObjectName(QStringLiteral("tsSystem"));
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    int row = 0;
    // Fills the next grid row and advances row through the captured reference. A value with a unit
    // is right-aligned and gets the unit in column 2; a value without one is a plain label.
    const auto add = [&](const QString& caption, const QString& name, const QString& unit = QString()) {
        grid->addWidget(Label(page, name + QStringLiteral("Caption"), caption), row, 0);
        ui::TRLabel* value = unit.isEmpty() ? Label(page, name) : ValueLabel(page, name);
        grid->addWidget(value, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(Label(page, name + QStringLiteral("Unit"), unit), row, 2);
        ++row;
        return value;
    };
    rlSystem = add(QStringLiteral("Systém"), QStringLiteral("rlSystem"));
    rlVerze = add(QStringLiteral("Verze jádra"), QStringLiteral("rlVerze"));
    rlProgram = add(QStringLiteral("Program"), QStringLiteral("rlProgram"));
    rlInterniVerze = add(QStringLiteral("Interní verze programu"), QStringLiteral("rlInterniVerze"));
    rlDatTimPrg = add(QStringLiteral("Datum a čas programu"), QStringLiteral("rlDatTimPrg"));
    const char* captions[] = {"Obsazená paměť", "Fyzická paměť", "Volná fyzická paměť", "Virtuální paměť",
                              "Volná virtuální paměť", "Uživatelsky adresovaný prostor",
                              "Volný uživatelsky adresovaný prostor"};
    // rlMem is filled from index 1 to match the names rlMem1 to rlMem7. Index 1 is the load in
    // percent and 2 to 7 are KiB figures, in the order siTimerTimer writes them.
    for (int i = 1; i <= 7; ++i)
        rlMem[i] = add(QString::fromUtf8(captions[i - 1]), QStringLiteral("rlMem") + QString::number(i),
                       i == 1 ? QStringLiteral("%") : QStringLiteral("KiB"));
    rlTimeDate = Label(page, QStringLiteral("rlTimeDate"));
    grid->addWidget(rlTimeDate, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addWidget(EndButton(page), 0, Qt::AlignRight);
    EndButtons.last()->setObjectName(QStringLiteral("RBitBtn5"));
    return page;
}

ui::TRTabSheet* TFormInfosyst::CreateCreditsTab()
{
    auto* page = new ui::TRTabSheet(RPagCon1);
    page->setObjectName(QStringLiteral("tsTeam"));
    auto* outer = new QVBoxLayout(page);
    // FillInfo writes the product name into rlCredits. This tab has no Konec button, so it is
    // closed with Esc.
    rlCredits = Label(page, QStringLiteral("rlCredits"));
    outer->addWidget(rlCredits, 0, Qt::AlignCenter);
    outer->addWidget(Label(page, QStringLiteral("rlTeam"), QStringLiteral("Vývoj, testování a podpora: tým Mivo COMPUTERS")),
                     0, Qt::AlignCenter);
    outer->addStretch(1);
    return page;
}

void TFormInfosyst::FillInfo()
{
    RPagCon1->setCurrentIndex(0);
    const auto folderField = [](ui::TRaEdit* edit, const QString& folder) {
        // Each folder is expanded and then shortened to 8 pixels less than the field's fixed
        // width.
        edit->setText(ShortenPathToWidth(base::ExpandPath(folder), edit->font(), edit->width() - 8));
    };
    folderField(RaEdadrh, base::CfgProgramDir);
    folderField(RaEdadrd, base::CfgDataDir);
    folderField(RaEdadrp, base::CfgWorkDir);
    folderField(RaEdadrs, base::CfgReportDir);
    folderField(RaEdadrch, base::CfgErrorDir);
    // The backup folder is the ZALOHA subfolder of the folder that holds config.txt.
    folderField(RaEdadrzal, base::GetFolderOfPath(base::ExpandPath(QStringLiteral("config.txt"))) + QStringLiteral("ZALOHA/"));
    folderField(RaEdadrprn, base::PrinterConfigDir);
    RaEdcestina->setText(QString(base::CfgCodePageLetter));
    const QChar cp = base::CfgCodePageLetter;
    // The code page letters K, L and W get a name; any other letter leaves the name empty.
    RLabel28->setText(cp == QLatin1Char('K')   ? QStringLiteral("Kamenických")
                      : cp == QLatin1Char('L') ? QStringLiteral("Latin 2")
                      : cp == QLatin1Char('W') ? QStringLiteral("Windows")
                                               : QString());

    const QString product = QStringLiteral("Mivo QUELO, verze ") + ProgramVersionText();
    RLabel51->setText(product);
    rlCredits->setText(QStringLiteral("Vývojový team systému ") + product);

    // no version resource here: the program's own version and the file's date
    const QString programFile = QCoreApplication::applicationFilePath();
    // The program file's modification time is shown as its date and time; when it cannot be read,
    // the current time is shown instead.
    QDateTime built = QFileInfo(programFile).lastModified();
    if (!built.isValid())
        built = QDateTime::currentDateTime();
    rlInterniVerze->setText(ProgramVersionText());
    // Day, month and each part of the time are padded to two digits, and the year is written in
    // full.
    rlDatTimPrg->setText(base::ZeroPad2(built.date().day()) + QLatin1Char('.') + base::ZeroPad2(built.date().month())
                         + QLatin1Char('.') + QString::number(built.date().year()) + QStringLiteral(", ")
                         + base::ZeroPad2(built.time().hour()) + QLatin1Char(':') + base::ZeroPad2(built.time().minute())
                         + QLatin1Char(':') + base::ZeroPad2(built.time().second()));

    // The totals are reset before the rows because FillUsageRow adds into them; otherwise a second
    // call to FillInfo would double them.
    m_totals = TFileUsage{};
    FillUsageRow(0, base::CfgProgramDir, QStringLiteral("*.*"), QStringLiteral("Programy"));
    FillUsageRow(1, base::CfgDataDir, QStringLiteral("*.*"), QStringLiteral("Aktuální data"));
    FillUsageRow(2, base::CfgReportDir, QStringLiteral("*.*"), QStringLiteral("Aktuální sestavy"));
    FillUsageRow(3, base::CfgWorkDir, QStringLiteral("*.*"), QStringLiteral("Pracovní data"));
    // Old reports count only .lst files in the data folder's ROCNIUZ subfolder; every other row
    // counts all files.
    FillUsageRow(4, base::CfgDataDir + QStringLiteral("ROCNIUZ/"), QStringLiteral("*.lst"), QStringLiteral("Staré sestavy"));
    FillUsageRow(5, base::CfgProgramDir + QStringLiteral("ZALOHA/"), QStringLiteral("*.*"), QStringLiteral("Zálohy dat"));
    FillUsageRow(6, base::PrinterConfigDir, QStringLiteral("*.*"), QStringLiteral("Soubory pro ovládání tiskárny"));
    RLabel148->setText(FormatNumberDot(0, 0, static_cast<long double>(m_totals.count)));
    // The summed bytes go through SizeText once, so the rounding of the single rows does not add
    // up.
    const TSizeText total = SizeText(m_totals.size);
    RLabel149->setText(total.value);
    RLabel150->setText(total.unit);

    // Free space is measured for the disk of the current directory, and a negative result is shown
    // as 0.
    const qint64 free = base::DiskFreeBytes(QLatin1Char('.'));
    const TSizeText freeText = SizeText(qMax<qint64>(free, 0));
    RLabel39->setText(QStringLiteral("Na disku volných "));
    RLabel41->setText(freeText.value);
    RLabel42->setText(freeText.unit);

    rlProgram->setText(ShortenPathToWidth(programFile, rlProgram->font(), FolderFieldWidth));
    rlSystem->setText(base::SystemDistributionName());
    rlVerze->setText(base::SystemKernelText());
}

void TFormInfosyst::FillUsageRow(int row, const QString& folder, const QString& mask, const QString& caption)
{
    // row must be 0 to 6, an index into UsageRows; each call adds its folder's usage to m_totals.
    const TFileUsage usage = CountFilesAndSize(folder, mask);
    TUsageRow& r = UsageRows[row];
    // labels show "&" as it is
    r.caption->setText(caption);
    m_totals.count += usage.count;
    m_totals.size += usage.size;
    r.count->setText(FormatNumberDot(0, 0, static_cast<long double>(usage.count)));
    const TSizeText size = SizeText(usage.size);
    r.size->setText(size.value);
    r.unit->setText(size.unit);
}

void TFormInfosyst::siTimerTimer()
{
    TMemoryStatus status;
    const bool known = QueryMemoryStatus(status);
    // The order matches rlMem 2 to 7 and the captions of the system tab: physical, free physical,
    // memory with swap, its free part, the address space and its free part.
    const quint64 figures[] = {status.totalPhys, status.availPhys, status.totalPageFile, status.availPageFile,
                               status.totalVirtual, status.availVirtual};
    // When the figures are unknown, every memory label shows "?" instead of zeros.
    rlMem[1]->setText(known ? QString::number(status.load) : QStringLiteral("?"));
    for (int i = 0; i < 6; ++i)
        rlMem[i + 2]->setText(known ? KiBText(figures[i]) : QStringLiteral("?"));
    base::RefreshTodayStrings();
    const QDate today = QDate::currentDate();
    rlTimeDate->setText(base::ZeroPad2(today.day()) + QLatin1Char('.') + base::ZeroPad2(today.month()) + QLatin1Char('.')
                        + QString::number(today.year()) + QStringLiteral("    ") + base::NowTimeText());
}

void TFormInfosyst::rbbDetailClick()
{
    // The status text is saved because FillFolderTree overwrites it with each folder it walks;
    // both branches end by putting it back.
    const QString status = RStatusBar1->SimpleText();
    // isVisibleTo tests whether the panel is hidden relative to the window, so the toggle works
    // however the window itself is shown.
    if (!rpDetMisto->isVisibleTo(this)) {
        int panel = 0;
        base::ShowWaitPanel(panel, QStringLiteral("Probíhá výpočet velikosti adresářů"), QString());
        // The tree is marked as focused here as well as on FocusIn, so an Esc right after the walk
        // first leaves the tree.
        m_treeFocus = true;
        RPanel2->hide();
        rpDetMisto->show();
        rbbDetail->setText(QStringLiteral("&Souhrn"));
        TreeViewMisto->clear();
        // Clearing the walked set lets each Detail click scan every folder again.
        m_walked.clear();
        FillFolderTree(base::CfgProgramDir, nullptr);
        // The local work root becomes a second top-level entry only when it exists.
        if (base::FolderExists(platform::LocalWorkRoot()))
            FillFolderTree(platform::LocalWorkRoot(), nullptr);
        TreeViewMisto->expandAll();
        // After the whole tree is expanded, the view scrolls back to the first root and selects
        // it.
        if (QTreeWidgetItem* top = TreeViewMisto->topLevelItem(0)) {
            TreeViewMisto->scrollToItem(top, QAbstractItemView::PositionAtTop);
            TreeViewMisto->setCurrentItem(top);
        }
        TreeViewMisto->setFocus();
        base::CloseInfoPanel(panel);
    } else {
        // Going back to the summary clears the tree flag, so the next Esc closes the window.
        m_treeFocus = false;
        RPanel2->show();
        rpDetMisto->hide();
        rbbDetail->setText(QStringLiteral("&Detail"));
    }
    RStatusBar1->SetSimpleText(status);
}

void TFormInfosyst::FillFolderTree(const QString& folder, QTreeWidgetItem* parent)
{
    QString shown;
    ui::StripTrailingBackslash(folder, shown);
    const QString withSlash = WithSlash(shown);
    // Each folder is shown in the status bar and pending events run, so the window updates during
    // a long walk.
    RStatusBar1->SetSimpleText(withSlash);
    base::ProcessMessages();
    const QString resolved = platform::ResolvePath(withSlash);
    // canonicalFilePath resolves links and gives an empty string for a folder that does not exist.
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    // The line is added before the repeat check, so a folder reached a second time still shows its
    // count but gets no children.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewMisto);
    item->setText(0, FolderTreeText(withSlash, CountFilesAndSize(withSlash, QStringLiteral("*.*"))));
    // a folder reached again through a link is shown, not walked again
    if (canonical.isEmpty() || m_walked.contains(canonical))
        return;
    m_walked.insert(canonical);
    const QDir dir(resolved);
    // Subfolders, hidden and system ones included but not "." and "..", are walked depth first,
    // each with this item as its parent.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        FillFolderTree(withSlash + name, item);
}

bool TFormInfosyst::TryClose()
{
    // While the tree has the focus, closing only moves the focus to the space tab's Konec button
    // and returns false, so the window stays open.
    if (m_treeFocus) {
        m_treeFocus = false;
        ui::TryFocusControl(this, RBitBtn1); // framed, as the keys move the focus
        return false;
    }
    // The refresh timer is stopped before the dialog ends, so no tick runs on a closing form.
    siTimer->stop();
    done(QDialog::Accepted);
    return true;
}

void TFormInfosyst::reject()
{
    // The dialog's Esc handling goes through TryClose, so it follows the same tree rule instead of
    // closing at once.
    TryClose();
}

void TFormInfosyst::closeEvent(QCloseEvent* e)
{
    // A close box press while the tree has the focus is ignored and only leaves the tree.
    if (m_treeFocus) {
        e->ignore();
        TryClose();
        return;
    }
    siTimer->stop();
    ui::TRForm::closeEvent(e);
}

bool TFormInfosyst::eventFilter(QObject* watched, QEvent* e)
{
    // a key is taken where it starts, at the control with the focus, not
    // again on its way to the parents
    QWidget* keyTarget = focusWidget() ? focusWidget() : this;
    if (e->type() == QEvent::KeyPress && watched == keyTarget) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const int tab = RPagCon1->indexOf(tsTeam);
        // Once the credits tab is visible, the sequence is no longer tracked and each key clears
        // it.
        if (RPagCon1->isTabVisible(tab)) {
            m_credits.Clear();
        } else if (m_credits.Key(key->key(), key->modifiers())) {
            m_credits.Clear();
            RPagCon1->setTabVisible(tab, true);
            RPagCon1->setCurrentIndex(tab);
            return true;
        }
        // Esc closes from every control; from the tree it first leaves the tree
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            TryClose();
            // Consuming Esc keeps it from also reaching the dialog's own Esc handling.
            return true;
        }
    } else if (e->type() == QEvent::FocusIn && watched == TreeViewMisto) {
        // Focus changes of the tree keep m_treeFocus in step with where the keyboard is.
        m_treeFocus = true;
    } else if (e->type() == QEvent::FocusOut && watched == TreeViewMisto) {
        m_treeFocus = false;
    } else if ((watched == RLabel55 || watched == RLabel56)
               && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)) {
        auto* label = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // onText is true while the pointer is less than one text line's height below the label's
        // top.
        const bool onText = mouse->position().y() < ui::TextHeightS(label->font(), QStringLiteral("w"));
        if (e->type() == QEvent::MouseMove)
            label->setCursor(onText ? Qt::PointingHandCursor : Qt::ArrowCursor);
        else if (mouse->button() == Qt::LeftButton && watched == RLabel55)
            ui::ShellOpenFile(TMakerAddresses::MakerWeb(), QString(), true);
        else if (mouse->button() == Qt::LeftButton)
            OpenMailTo(TMakerAddresses::MakerMail(), base::CfgCompanyName.trimmed());
    }
    // Mouse and focus events are still passed on; only the credits key and Esc are consumed above.
    return ui::TRForm::eventFilter(watched, e);
}

void ShowSystemInfo()
{
    // The form lives on the stack with the main form as its parent and is destroyed when RunModal
    // returns.
    TFormInfosyst form(ui::ApplicationMainForm());
    // The memory figures are filled before the timer starts, so they show as soon as the window
    // appears.
    form.siTimerTimer();
    form.siTimer->start();
    form.RunModal();
}

} // namespace notice
