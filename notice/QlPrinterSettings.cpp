/*
 * Edits the text-mode printer settings and prints a test page. The first record of the settings
 * file holds up to three printer entries (name, lines per page, port) and an active-printer digit;
 * the name of the ESC-sequence control file is edited as well. ShowTextPrinterSettings first
 * checks that the settings file can be opened exclusively, then runs TfrmZvCnfTisk modally. Its
 * first Activate opens the files and binds each control to bytes of m_settings, so exit handlers
 * and saving share that one buffer. Saving writes the record, then a control file built from the
 * printer's model record, and undoes the record if that file fails.
 */
#include "QlPrinterSettings.h"

#include "QlActionPanel.h"
#include "QlHelpers.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaExcept.h"
#include "base/RaEngineError.h"
#include "base/RaFields.h"
#include "base/RaFiles.h"
#include "base/RaKey.h"
#include "base/RaKeySearch.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaSysUtil.h"
#include "base/RaTextFile.h"
#include "browse/RaBrowse.h"
#include "browse/RaLnkUtl.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "report/print/RaPrnMode.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaHelpLines.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace notice {

// When true, all three rows and the active-printer choice are shown. The command-line argument "1"
// also sets it in Activate.
bool AllThreePrinters = false;
// Name of the control file in PrinterConfigDir. ValidateControlFileName replaces it with
// DefaultControlFileName when it is blank, not a bare name or not creatable.
QString PrinterControlFileName = DefaultControlFileName;

namespace {

// Width of a printer name, both in a settings entry and as the key of the printer database.
constexpr int kNameLength = 20;

// Control-file line n (1-10): offset and length in the model record.
constexpr int kLineOffset[10] = {20, 60, 100, 140, 180, 220, 260, 300, 340, 380};

// Always returns exactly len bytes, padding a short record with spaces, so fixed-width compares
// and replaces keep their size: Field("AB", 0, 4) gives "AB  ".
QByteArray Field(const QByteArray& record, int at, int len)
{
    return record.mid(at, len).leftJustified(len, ' ', true);
}

// The browse description is built once and kept for the run, with the position passed to each
// BrowseShow; the files it points to are reset on every browse.
std::unique_ptr<browse::TBrowseHeader> g_browseHeader;
std::vector<browse::TBrowseColumn> g_browseColumns;
qint32 g_foundModel = 1;

} // namespace

// Entries lie kPrinterEntryLength apart. Each has the name at 0 (20 bytes), lines per page at 20
// (2 bytes) and the port at 22 (4 bytes); the test page reads the control-file name at 26 (12
// bytes) and a conversion flag at 38 of the first entry.
QByteArray NewPrinterSettingsRecord()
{
    QByteArray r(kSettingsRecordLength, ' ');
    r[231] = '\r';
    r[232] = '\n';
    return r;
}

QByteArray ControlFileBytes(const QByteArray& modelRecord, bool found)
{
    static const QByteArray defaults[10] = {QByteArray(),       QByteArray(1, char(15)), QByteArray(1, char(18)),
                                            QByteArray("\x1bM"), QByteArray("\x1bP"),     QByteArray(),
                                            QByteArray(),       QByteArray(),            QByteArray(1, char(12)),
                                            QByteArray("J")};
    QByteArray out;
    for (int i = 0; i < 10; ++i) {
        QByteArray line;
        if (found) {
            line = Field(modelRecord, kLineOffset[i], i == 9 ? 1 : 40);
            while (line.endsWith(' '))
                line.chop(1);
        } else {
            line = defaults[i];
        }
        out += line + "\r\n";
    }
    return out;
}

// Accepts a bare, non-blank name. A file that already exists passes without a test; a missing one
// must be creatable (made new and deleted again). On failure the name becomes
// DefaultControlFileName and false is returned. The joined path is cut to 72 characters.
bool ValidateControlFileName(const QString& folder, QString& name)
{
    bool ok = base::IsBareFileName(name) && !base::IsZeroOrBlank(name);
    if (ok) {
        const QString path = (folder + name).left(72);
        if (!base::FileExistsS(path)) {
            const QString probePath = platform::ResolvePath(path);
            QFile probe(probePath);
            ok = platform::OpenQFileByRule(probe, QIODevice::WriteOnly | QIODevice::NewOnly);
            if (ok) {
                probe.close();
                platform::DeletePath(probePath);
            }
        }
    }
    if (!ok)
        name = DefaultControlFileName;
    return ok;
}

// ---- the window ----------------------------------------------------------------

TfrmZvCnfTisk::TfrmZvCnfTisk(bool showControlFileField, QWidget* parent)
    : ui::TRForm(parent), m_showControlFileField(showControlFileField), m_settings(NewPrinterSettingsRecord()),
      m_model(kPrinterModelLength, ' '), m_controlDisplay(12, ' ')
{
    setObjectName(QStringLiteral("frmZvCnfTisk"));
    setWindowTitle(QStringLiteral("Nastavení tiskárny"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new ui::TRLabel(this);
    heading->setText(QStringLiteral("Nastavení parametrů tiskárny pro tisk v textovém režimu"));
    layout->addWidget(heading);
    auto* folders = new ui::TRLabel(this);
    folders->setObjectName(QStringLiteral("rlFolders"));
    layout->addWidget(folders);
    bsConfPrn = new browse::TBrowSource(this);
    bsConfPrn->setObjectName(QStringLiteral("bsConfPrn"));
    bsConfPrn->Font = QFont(QStringLiteral("Courier New"));
    bsConfPrn->hide();

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Puts a heading into row 0 of the given column and returns it, so the caller can set its
    // HelpKey or keep it as RLabPorty.
    auto head = [&](const QString& text, int column) {
        auto* l = new ui::TRLabel(this);
        l->setText(text);
        grid->addWidget(l, 0, column);
        return l;
    };
    head(QStringLiteral("Tiskárna"), 1)->HelpKey = QStringLiteral("S40");
    head(QStringLiteral("Počet řádků na stránku"), 2);
    RLabPorty = head(QStringLiteral("Port"), 3);
    // Each row has a name edit, a right-aligned digits-only lines edit, and an editable upper-case
    // port combo offering LPT1-9, COM1-9 and a blank. Row number labels are kept for hiding.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        auto* number = new ui::TRLabel(this);
        number->setText(n + QLatin1Char('.'));
        m_rowNumbers << number;
        grid->addWidget(number, i + 1, 0);
        RaEdcpr_t1[i] = new ui::TRaEdit(this, QStringLiteral("RaEdcpr_t1_") + n);
        RaEdcpr_t2[i] = new ui::TRaEdit(this, QStringLiteral("RaEdcpr_t2_") + n);
        RaEdcpr_t1[i]->HelpKey = QStringLiteral("041");
        RaEdcpr_t2[i]->HelpKey = QStringLiteral("042");
        RaEdcpr_t2[i]->SetTypEdit(ui::teDigits);
        RaEdcpr_t2[i]->SetAlignment(Qt::AlignRight);
        RComBcpr_t3[i] = new ui::TRComboBox(this, QStringLiteral("RComBcpr_t3_") + n);
        RComBcpr_t3[i]->HelpKey = QStringLiteral("043");
        RComBcpr_t3[i]->setEditable(true);
        RComBcpr_t3[i]->SetCharCase(ui::ecUpperCase);
        for (int d = 1; d <= 9; ++d)
            RComBcpr_t3[i]->addItem(QStringLiteral("LPT") + QString::number(d));
        for (int d = 1; d <= 9; ++d)
            RComBcpr_t3[i]->addItem(QStringLiteral("COM") + QString::number(d));
        RComBcpr_t3[i]->addItem(QStringLiteral(" "));
        grid->addWidget(RaEdcpr_t1[i], i + 1, 1);
        grid->addWidget(RaEdcpr_t2[i], i + 1, 2);
        grid->addWidget(RComBcpr_t3[i], i + 1, 3);
        // The filter gives F8 in a name field the database browser and F11 the port column.
        RaEdcpr_t1[i]->installEventFilter(this);
        RaEdcpr_t2[i]->installEventFilter(this);
        // Handlers get the 1-based row, the numbering Entry and the m_settings offsets use.
        RaEdcpr_t1[i]->OnExit = [this, i](QObject*) { NameLeft(i + 1); };
        RaEdcpr_t2[i]->OnEnter = [this, i](QObject*) { LinesEntered(i + 1); };
        RaEdcpr_t2[i]->OnExit = [this, i](QObject*) { LinesLeft(i + 1); };
    }
    auto* active = new ui::TRLabel(this);
    active->setText(QStringLiteral("Aktivní tiskárna"));
    m_activeLabel = active;
    grid->addWidget(active, 4, 1);
    RComBcpr9 = new ui::TRComboBox(this, QStringLiteral("RComBcpr9"));
    // The items match the byte stored at kActivePrinterAt: blank or a printer number.
    RComBcpr9->addItems({QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    RComBcpr9->installEventFilter(this);
    grid->addWidget(RComBcpr9, 4, 2);
    rlESC = new ui::TRLabel(this);
    rlESC->setObjectName(QStringLiteral("rlESC"));
    rlESC->setText(QStringLiteral("Název souboru s ESC sekvencemi"));
    grid->addWidget(rlESC, 5, 1);
    reESC = new ui::TRaEdit(this, QStringLiteral("reESC"));
    reESC->SetAlignment(Qt::AlignRight);
    reESC->HelpKey = QStringLiteral("045");
    reESC->OnExit = [this](QObject*) { ControlFileLeft(); };
    grid->addWidget(reESC, 5, 2);

    auto* actions = new QHBoxLayout;
    layout->addLayout(actions);
    auto* enter = new ui::TRLabel(this);
    enter->setText(QStringLiteral("Zadejte"));
    enter->HelpKey = QStringLiteral("L92");
    actions->addWidget(enter);
    RComBRid = new ui::TRComboBox(this, QStringLiteral("RComBRid"));
    RComBRid->addItems({QStringLiteral(" "), QStringLiteral("Z  - Zápis věty"), QStringLiteral("*  - Konec práce")});
    RComBRid->TextEsc = QStringLiteral("*");
    RComBRid->HelpKey = QStringLiteral("O11");
    RComBRid->installEventFilter(this);
    actions->addWidget(RComBRid);
    RButZ = new ui::TRButton(this);
    RButZ->setText(QStringLiteral("Z"));
    RButKon = new ui::TRButton(this);
    RButKon->setText(QStringLiteral("*"));
    RButZ->HelpKey = QStringLiteral("O12");
    RButKon->HelpKey = QStringLiteral("O14");
    RBitRid = new ui::TRBitBtn(this);
    RBitRid->setObjectName(QStringLiteral("RBitRid"));
    RBitRid->setText(QStringLiteral("OK"));
    RBitRid->HelpKey = QStringLiteral("O20");
    actions->addWidget(RButZ);
    actions->addWidget(RButKon);
    actions->addWidget(RBitRid);
    // The Z and * buttons select item 1 (write) or 2 (end) and click OK, so RidClicked does the
    // work for keyboard and mouse alike.
    auto choose = [this](int index) {
        RComBRid->setCurrentIndex(index);
        RBitRid->click();
    };
    connect(RButZ, &QPushButton::clicked, this, [choose] { choose(1); });
    connect(RButKon, &QPushButton::clicked, this, [choose] { choose(2); });
    connect(RBitRid, &QPushButton::clicked, this, [this] { RidClicked(); });
    // rows 2 and 3 show only with all three printers
    for (int i = 1; i < 3; ++i) {
        RaEdcpr_t1[i]->hide();
        RaEdcpr_t2[i]->hide();
        RComBcpr_t3[i]->hide();
    }
    RStatBarHelp = CreateHelpStatusBar(this);
    RStatBarHelp->setObjectName(QStringLiteral("RStatBarHelp"));
    layout->addWidget(RStatBarHelp);
    DoCreate();
    PrepareProgramForm(*this, true);
}

TfrmZvCnfTisk::~TfrmZvCnfTisk()
{
    // Covers a form destroyed without closeEvent; a second call skips files already closed because
    // the key is reset.
    CloseFiles();
}

// n counts from 1: Entry(2, 22, 4) is the second printer's port, at kPrinterEntryLength + 22. The
// view points into m_settings, so it is read at once.
QByteArrayView TfrmZvCnfTisk::Entry(int n, int at, int len) const
{
    return QByteArrayView(m_settings.constData() + kPrinterEntryLength * (n - 1) + at, len);
}

void TfrmZvCnfTisk::Activate()
{
    // The files are read at the first activation only: the form becomes
    // active again when the model browser closes and keeps what was typed.
    if (!m_loaded) {
        m_loaded = true;
        // A missing settings file is created. Only a file with exactly one record is read;
        // otherwise the form starts from a blank record.
        m_settingsFile = std::make_unique<base::TDataFile>();
        quint32 count = 0;
        base::OpenDataFileCreate(*m_settingsFile, (base::PrinterConfigDir + PrinterSettingsFileName).left(72),
                                 kSettingsRecordLength, count);
        m_settings = NewPrinterSettingsRecord();
        if (count == 1)
            base::ReadRecord(*m_settingsFile, 1, m_settings.data());
        const char digit = m_settings.at(kActivePrinterAt);
        // With all three printers the form starts at printer 1; otherwise the stored digit is used
        // when it is '1' to '3', so '2' gives 2 and a blank gives 1.
        m_activePrinter = AllThreePrinters ? 1 : (digit >= '1' && digit <= '3' ? digit - '0' : 1);
        ComputePortsInUse();
        m_database = std::make_unique<base::TDataFile>();
        m_key = std::make_unique<base::TKeyedFile>();
        base::OpenDataFileCreate(*m_database, (base::CfgProgramDir + PrinterDatabaseFileName).left(72),
                                 kPrinterModelLength, m_modelCount);
        // This key serves both the F8 browser and the name lookup in WriteControlFile.
        base::LoadKey(*m_database, *m_key, 1, kNameLength, 0, 0);
        for (const QString& arg : QCoreApplication::arguments().mid(1)) {
            if (arg == QLatin1String("1"))
                AllThreePrinters = true;
            else if (arg == QLatin1String("$"))
                base::CfgProgramDir = base::PrinterConfigDir.left(60); // until the configuration is read again
        }
        // Name, lines and port of entry i are bound to its bytes 0-19, 20-21 and 22-25. Bound
        // controls show these bytes on RefreshBoundControls and write them back on
        // StoreToVariable.
        for (int i = 0; i < 3; ++i) {
            RaEdcpr_t1[i]->BindVariable(m_settings, kPrinterEntryLength * i, kNameLength);
            RaEdcpr_t2[i]->BindVariable(m_settings, kPrinterEntryLength * i + 20, 2);
            RComBcpr_t3[i]->BindVariable(m_settings, kPrinterEntryLength * i + 22, 4);
        }
        RComBcpr9->BindVariable(m_settings, kActivePrinterAt, 1);
        m_controlDisplay = QByteArray(12, ' ');
        // The name is right-aligned in 12 bytes: "ESC.TXT" is shown after five spaces.
        m_controlDisplay = base::ToCp1250(PrinterControlFileName).left(12).rightJustified(12, ' ');
        reESC->BindVariable(m_controlDisplay, 0, 12);
        if (auto* folders = findChild<ui::TRLabel*>(QStringLiteral("rlFolders")))
            folders->setText(QStringLiteral("Cesta k souboru tiskáren: ") + base::CfgProgramDir.toUpper()
                             + QStringLiteral("\nCesta ke konfiguračním souborům: ")
                             + base::PrinterConfigDir.toUpper());
    }
    // Runs on every activation, so the visibility follows the flags again after the browser
    // closes.
    ApplyPortVisibility();
    UpdatePortControls();
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, RStatBarHelp);
    ui::RefreshBoundControls(this);
    ui::TRForm::Activate();
}

// True when a shown entry has a port. With all three printers, any of the three counts; otherwise
// only the active printer's does. F11 can also set it.
void TfrmZvCnfTisk::ComputePortsInUse()
{
    if (AllThreePrinters) {
        m_portsInUse = false;
        for (int n = 1; n <= 3; ++n)
            m_portsInUse = m_portsInUse || !base::IsZeroOrBlank(Entry(n, 22, 4));
    } else {
        m_portsInUse = !base::IsZeroOrBlank(Entry(m_activePrinter, 22, 4));
    }
}

// With all three printers this only hides the port column, never shows it. With one printer the
// first port combo shows only when entry 1 has a port.
void TfrmZvCnfTisk::ApplyPortVisibility()
{
    if (AllThreePrinters) {
        if (!m_portsInUse) {
            RLabPorty->hide();
            for (auto* c : RComBcpr_t3)
                c->hide();
        }
    } else {
        RLabPorty->setVisible(m_portsInUse);
        RComBcpr_t3[0]->setVisible(!base::IsZeroOrBlank(Entry(1, 22, 4)));
        RComBcpr_t3[1]->hide();
        RComBcpr_t3[2]->hide();
    }
    if (!m_showControlFileField) {
        rlESC->hide();
        reESC->hide();
    }
}

// Shows one row, or three with AllThreePrinters. Port combos also need m_portsInUse; the row
// numbers and the active-printer choice belong to the three-printer mode.
void TfrmZvCnfTisk::UpdatePortControls()
{
    RLabPorty->setVisible(m_portsInUse);
    const int rows = AllThreePrinters ? 3 : 1;
    for (int i = 0; i < 3; ++i) {
        RaEdcpr_t1[i]->setVisible(i < rows);
        RaEdcpr_t2[i]->setVisible(i < rows);
        RComBcpr_t3[i]->setVisible(i < rows && m_portsInUse);
    }
    m_activeLabel->setVisible(AllThreePrinters);
    RComBcpr9->setVisible(AllThreePrinters);
    for (QWidget* w : m_rowNumbers)
        w->setVisible(AllThreePrinters);
    if (!m_showControlFileField) {
        rlESC->hide();
        reESC->hide();
    }
}

// F11 in any watched control reveals the ports and moves focus to the form. Enter in RComBRid
// clicks OK, and Esc there closes only while "*" (index 2) is selected.
bool TfrmZvCnfTisk::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F11) {
            m_portsInUse = true;
            UpdatePortControls();
            setFocus();
            return true;
        }
        for (int i = 0; i < 3; ++i) {
            // Only an unmodified F8 opens the browser, and only from a name field.
            if (watched == RaEdcpr_t1[i] && k->key() == Qt::Key_F8
                && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
                BrowsePrinterDatabase(i + 1);
                return true;
            }
        }
        if (watched == RComBRid && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            RBitRid->click();
            return true;
        }
        if (watched == RComBRid && k->key() == Qt::Key_Escape && RComBRid->currentIndex() == 2) {
            close();
            return true;
        }
    }
    return ui::TRForm::eventFilter(watched, e);
}

// Returns false without showing anything when the database is not open or has no records. A chosen
// model's 20-byte name replaces the row's name; lines and port stay as they were.
bool TfrmZvCnfTisk::BrowsePrinterDatabase(int row)
{
    if (!m_database || base::RecordCount(*m_database) == 0)
        return false;
    ui::RefreshBoundControls(this); // nothing typed is lost: the buffer is read back below
    // Typed names and lines go into m_settings first, because the refresh after the browse
    // rewrites every control from that buffer.
    for (int i = 0; i < 3; ++i) {
        RaEdcpr_t1[i]->StoreToVariable();
        RaEdcpr_t2[i]->StoreToVariable();
    }
    // Built once: a single column "Tiskárna", 20 wide.
    if (!g_browseHeader) {
        browse::BrowseHeaderInit(g_browseHeader, &m_model, QStringLiteral("svs=true plh=true zac=2 ozn=false prp=1 vyh=1"),
                                 QString(), QString(), nullptr, nullptr, {});
        browse::BrowseColumnsAlloc(g_browseColumns, 1);
        browse::BrowseColumnDefine(g_browseColumns, 1, QStringLiteral("ns=\"Tiskárna\" ln=") + QString::number(20), 1);
    }
    // the description lives for the run; the files are this window's
    g_browseHeader->RecordVar = &m_model;
    g_browseHeader->Key = m_key.get();
    g_browseHeader->DataFile = m_database.get();
    const bool chosen = browse::BrowseShow(*bsConfPrn, true, QString(), *g_browseHeader, g_browseColumns, 1, &m_model,
                                           g_foundModel);
    browse::FreeBrowseState(*g_browseHeader);
    if (chosen)
        m_settings.replace(kPrinterEntryLength * (row - 1), kNameLength, Field(m_model, 0, kNameLength));
    ui::RefreshBoundControls(this);
    return chosen;
}

// Makes the row active and upper-cases the name with UpCaseCz. A blank name clears the lines and
// port (bytes 20-25) and byte 38; a filled name with blank or zero lines gets "65". For example,
// "epson" with "  " becomes "EPSON" with "65".
void TfrmZvCnfTisk::NameLeft(int row)
{
    m_activePrinter = row;
    const int at = kPrinterEntryLength * (row - 1);
    QByteArray name = Field(m_settings, at, kNameLength);
    for (char& c : name)
        c = base::UpCaseCz(c);
    m_settings.replace(at, kNameLength, name);
    if (base::IsBlank(QByteArrayView(name))) {
        m_settings.replace(at + 20, 6, QByteArray(6, ' '));
        m_settings[at + 38] = ' ';
    } else if (base::IsZeroOrBlank(Entry(row, 20, 2))) {
        m_settings.replace(at + 20, 2, "65");
    }
    ui::RefreshBoundControls(this);
}

void TfrmZvCnfTisk::LinesEntered(int row)
{
    m_activePrinter = row;
    // This checks the control's text, not the buffer, so lines being typed are not replaced.
    if (!base::IsZeroOrBlank(Entry(row, 0, kNameLength)) && base::IsBlank(RaEdcpr_t2[row - 1]->Text())) {
        m_settings.replace(kPrinterEntryLength * (row - 1) + 20, 2, "65");
        ui::RefreshBoundControls(this);
    }
}

// Right-aligns the trimmed digits: "7 " is stored as " 7". The limit is a byte comparison, so " 7"
// passes (space sorts before digits) while "73" and "80" are refused. A refused value stays
// stored.
bool TfrmZvCnfTisk::LinesLeft(int row)
{
    const int at = kPrinterEntryLength * (row - 1) + 20;
    const QByteArray lines = Field(m_settings, at, 2).trimmed().rightJustified(2, ' ');
    m_settings.replace(at, 2, lines);
    if (lines > QByteArray("72")) {
        base::ErrorBox(QStringLiteral("Číslo nemůže být větší než 72"), QString(), false);
        ui::TRaEdit* field = RaEdcpr_t2[row - 1];
        // Focus returns after the exit handling ends, not inside it.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return false;
    }
    ui::RefreshBoundControls(this);
    return true;
}

// An invalid name still leaves PrinterControlFileName at the default chosen by the validation,
// while the field keeps the typed text left-aligned and takes focus back.
void TfrmZvCnfTisk::ControlFileLeft()
{
    reESC->StoreToVariable();
    QString name = base::FromCp1250(m_controlDisplay).trimmed().left(12);
    const QString typed = name;
    if (!ValidateControlFileName(base::PrinterConfigDir, name)) {
        PrinterControlFileName = name;
        base::ErrorBox(QStringLiteral("Neplatné jméno souboru"), QString(), false);
        m_controlDisplay = base::ToCp1250(typed).leftJustified(12, ' ', true);
        ui::RefreshBoundControls(this);
        QTimer::singleShot(0, reESC, [this] { reESC->setFocus(); });
        return;
    }
    PrinterControlFileName = name;
    // A valid name is shown right-aligned again, matching the layout Activate uses.
    m_controlDisplay = base::ToCp1250(name).rightJustified(12, ' ', true);
    ui::RefreshBoundControls(this);
}

// Item 1 saves and item 2 closes. After a save, failed or not, or with the blank item, focus
// returns to the choice.
void TfrmZvCnfTisk::RidClicked()
{
    if (RComBRid->currentIndex() == 1)
        SavePrinterSettings();
    else if (RComBRid->currentIndex() == 2) {
        close();
        return;
    }
    RComBRid->setFocus();
}

// All fields are stored first. With all three printers, "no printer set" is checked last, so its
// message replaces the other two. Returns false after a message, leaving both files as they were.
bool TfrmZvCnfTisk::SavePrinterSettings()
{
    for (int i = 0; i < 3; ++i) {
        RaEdcpr_t1[i]->StoreToVariable();
        RaEdcpr_t2[i]->StoreToVariable();
        RComBcpr_t3[i]->StoreToVariable();
    }
    RComBcpr9->StoreToVariable();
    if (AllThreePrinters) {
        QString message;
        const char digit = m_settings.at(kActivePrinterAt);
        if (digit < '1' || digit > '3')
            message = QStringLiteral("Není nastaveno, která tiskárna je aktivní.");
        else if (base::IsZeroOrBlank(Entry(digit - '0', 0, kNameLength)))
            message = QStringLiteral("Aktivní tiskárna není vyplněna!");
        if (base::IsZeroOrBlank(Entry(1, 0, kNameLength)) && base::IsZeroOrBlank(Entry(2, 0, kNameLength))
            && base::IsZeroOrBlank(Entry(3, 0, kNameLength)))
            message = QStringLiteral("Není nastavena žádná tiskárna.");
        if (!message.isEmpty()) {
            base::ErrorBox(message, QString(), false);
            RComBRid->setFocus();
            return false;
        }
    }
    // Both files or neither: the record is written in place first (an old
    // record's room is there already), and put back when the control file
    // cannot be written.
    const bool hadRecord = base::RecordCount(*m_settingsFile) >= 1;
    QByteArray before = NewPrinterSettingsRecord();
    if (hadRecord)
        base::ReadRecord(*m_settingsFile, 1, before.data());
    base::WriteRecord(*m_settingsFile, 1, m_settings.constData());
    // With all three printers the stored digit is used ('2' gives 2, a blank falls below 1 and
    // gives 1); otherwise the last row entered or left.
    int n = AllThreePrinters ? m_settings.at(kActivePrinterAt) - '0' : m_activePrinter;
    if (n < 1 || n > 3)
        n = 1;
    if (!WriteControlFile(n)) {
        if (hadRecord)
            base::WriteRecord(*m_settingsFile, 1, before.constData());
        else
            m_settingsFile->Handle().Truncate(0);
        return false;
    }
    // The value is recomputed only while ports are shown, so saving cleared ports can hide them,
    // but saving never shows them.
    if (m_portsInUse)
        ComputePortsInUse();
    ApplyPortVisibility();
    base::InfoBox(QStringLiteral("Nastavení parametrů bylo zapsáno"), QString());
    return true;
}

// A blank name is looked up as "EPSON". A blank or non-bare control-file name is first replaced by
// the default. When the lookup fails, m_model becomes 381 spaces plus CR LF and the defaults are
// written.
bool TfrmZvCnfTisk::WriteControlFile(int entry)
{
    QByteArray name = Field(m_settings, kPrinterEntryLength * (entry - 1), kNameLength);
    if (base::IsZeroOrBlank(QByteArrayView(name)))
        name = QByteArray("EPSON").leftJustified(kNameLength, ' ');
    if (base::IsZeroOrBlank(PrinterControlFileName) || !base::IsBareFileName(PrinterControlFileName))
        ValidateControlFileName(base::PrinterConfigDir, PrinterControlFileName);
    bool found = false;
    if (m_key && m_modelCount > 0) {
        quint32 record = 0, position = 0, segment = 0;
        if (base::Findlkey(record, *m_key, name, position, segment) != 0) {
            base::ReadRecord(*m_database, record, m_model.data());
            found = true;
        }
    }
    if (!found)
        m_model = QByteArray(381, ' ') + "\r\n";
    QString error;
    const QByteArray bytes = ControlFileBytes(m_model, found);
    // a shared file of the program folder: replaced where the folder lets
    // this user, else written in place
    if (!platform::SaveWholeFile((base::PrinterConfigDir + PrinterControlFileName).left(72), bytes, &error)) {
        base::ErrorBox(QStringLiteral("Soubor s ESC sekvencemi nelze zapsat"), error, false);
        return false;
    }
    return true;
}

// Each file is closed only when open, and the key is dropped after Delswap.
void TfrmZvCnfTisk::CloseFiles()
{
    if (m_settingsFile && m_settingsFile->IsOpen())
        m_settingsFile->Close();
    if (m_key) {
        base::Delswap(*m_key);
        m_key.reset();
    }
    if (m_database && m_database->IsOpen())
        m_database->Close();
}

void TfrmZvCnfTisk::closeEvent(QCloseEvent* e)
{
    CloseFiles();
    // the window closes all the same when the configuration is in use
    base::RunUnlessInUse([] { base::ReloadConfiguration(); }, base::KeptConfigurationText);
    // A blank swap folder falls back to the work folder.
    if (base::IsZeroOrBlank(base::EngineSwapDir))
        base::EngineSwapDir = base::CfgWorkDir;
    ui::TRForm::closeEvent(e);
}

void ShowTextPrinterSettings(bool showControlFileField)
{
    // Only one station edits the settings: the file is opened exclusively
    // (made when missing); while another station holds it the operator is
    // asked whether to wait, and giving up opens nothing.
    {
        base::TDataFile settings;
        settings.Assign((base::PrinterConfigDir + PrinterSettingsFileName).left(72));
        try {
            if (!base::OpenExclusive(settings, kSettingsRecordLength))
                return;
        } catch (const base::ERalunError& e) {
            base::ErrorBox(QStringLiteral("Soubor nastavení tiskárny nelze otevřít"), e.Message(), false);
            return;
        }
        // Closed before the form opens, so the exclusive open is only a check; Activate then opens
        // the file itself.
        settings.Close();
    }
    TfrmZvCnfTisk form(showControlFileField);
    form.RunModal();
}

// ---- the test page ---------------------------------------------------------------

QByteArray CodePageSampleText(QChar letter)
{
    // 'N' gives the letters without diacritics. 'K' encodes the same 16 capitals and 16 small
    // letters as Kamenicky; any other letter uses Latin 2.
    const QString capitals = QStringLiteral("ÁČĎÉĚÍŇÓŘŠŤŮÚÜÝŽ");
    const QString small = QStringLiteral("áčďéěíňóřšťůúüýž");
    QByteArray out(", cestina: ");
    if (letter == QLatin1Char('N')) {
        out += "ACDEEINORSTUUUYZ acdeeinorstuuuyz";
        return out;
    }
    const base::TCodePage page = letter == QLatin1Char('K') ? base::TCodePage::Kamenicky : base::TCodePage::Latin2;
    out += base::ToCodePage(capitals, page) + ' ' + base::ToCodePage(small, page);
    return out;
}

// Bytes below 32 and byte 255 become '#' plus their decimal value, and other bytes are kept: the
// bytes 5 and 'x' give "#5x".
QByteArray ReadableSequence(const QByteArray& sequence)
{
    QByteArray out;
    for (const char c : sequence) {
        const quint8 b = quint8(c);
        if (b < 32 || b == 255)
            out += '#' + QByteArray::number(b);
        else
            out += c;
    }
    return out;
}

namespace {

// Writes one section and adds its lines to the running count. The pitch resets before and after
// keep a pitch set in sections 2 or 3 from reaching the next section. In the order
// PrintTextTestPageOn uses, the sections add 6, 12, 3, 9, 13 and 10 lines, and section 9 counts
// its own line too, so it reports 54.
void WriteTextTestPage(base::TTextFile& f, int section, char letter, int& lines)
{
    using namespace report;
    auto reset = [&] {
        PrintPitch17Off(f);
        PrintPitch12Off(f);
        PrintPitchChosenOff(f);
    };
    auto line = [&](const QByteArray& text = {}) {
        f.WriteLn(text);
        ++lines;
    };
    // Prints the label at 12 CPI and the readable sequence of PrinterSequence[controlLine - 1] at
    // 17 CPI.
    auto escape = [&](const QByteArray& label, int controlLine) {
        PrintPitch12On(f);
        f.Write(label);
        PrintPitch12Off(f);
        PrintPitch17On(f);
        line(ReadableSequence(base::PrinterSequence[controlLine - 1]));
        PrintPitch17Off(f);
    };
    reset();
    switch (section) {
    case 0:
        line("Test tiskarny v textovem rezimu");
        line();
        line();
        line("Poznamka: informativni texty jsou necesky (bez diakritiky - hacku a carek)");
        line();
        line();
        break;
    case 1:
        if (letter == 'K') {
            line("Kamenickych");
            line("-----------");
        } else if (letter == 'L') {
            line("Latin 2");
            line("-------");
        } else {
            line("Necesky");
            line("-------");
        }
        line();
        line("Nezhustene pismo - 80 znaku na radek" + CodePageSampleText(QLatin1Char(letter)));
        break;
    case 2:
        PrintPitch12On(f);
        line("Stredne zhustene pismo - 96 znaku na radek" + CodePageSampleText(QLatin1Char(letter)));
        break;
    case 3:
        PrintPitch17On(f);
        line("Zhustene pismo - 136 znaku na radek" + CodePageSampleText(QLatin1Char(letter)));
        line();
        line();
        break;
    case 4:
        line("ESC sekvence");
        line("------------");
        line();
        escape("Identifikace tiskarny              : ", 10);
        escape("Inicializace tiskarny              : ", 1);
        escape("Zapnuti 12 CPI ( 96 znaku na radek): ", 4);
        escape("Vypnuti 12 CPI ( 96 znaku na radek): ", 5);
        escape("Zapnuti 17 CPI (136 znaku na radek): ", 2);
        escape("Vypnuti 17 CPI (136 znaku na radek): ", 3);
        escape("Odstrankovani                      : ", 9);
        escape("Ukonceni tisku                     : ", 6);
        line();
        line();
        break;
    // Reads the first record from disk, not from the form. A missing file or empty record prints
    // blanks.
    case 5: {
        QByteArray r = NewPrinterSettingsRecord();
        const QString path = base::PrinterConfigDir + PrinterSettingsFileName;
        if (base::FileExistsS(path)) {
            base::TDataFile settings;
            quint32 count = 0;
            base::OpenDataFile(settings, path, kSettingsRecordLength, count);
            if (count >= 1)
                base::ReadRecord(settings, 1, r.data());
            settings.Close();
        }
        line("Aktualni nastaveni tiskarny");
        line("---------------------------");
        line();
        line("Nazev tiskarny                : " + r.mid(0, 20));
        line("Pocet radku na stranku        : " + r.mid(20, 2));
        line("Tiskovy port                  : " + r.mid(22, 4));
        line("Konverze cestiny pri tisku    : " + r.mid(38, 1));
        line("Nazev souboru s ESC sekvencemi: " + r.mid(26, 12));
        line();
        line();
        break;
    }
    case 9:
        ++lines;
        f.WriteLn("Konec testovaci stranky, v tomto miste vytisteno " + QByteArray::number(lines)
                  + " radku, tiskovy port " + base::PrinterPortName.toLatin1() + ":");
        break;
    default:
        break;
    }
    reset();
}

} // namespace

// Saves the three global printer variables and points them at LPT plus the digit with code page 0
// ('3' gives index 2 and "LPT3"). They are restored on every return. Returns false when the print
// mode does not report 1 or printing throws.
bool PrintTextTestPageOn(QChar portDigit)
{
    const quint8 codePage = base::PrinterCodePage;
    const quint8 portIndex = base::PrinterPortIndex;
    const QString portName = base::PrinterPortName;
    auto putBack = [&] {
        base::PrinterCodePage = codePage;
        base::PrinterPortIndex = portIndex;
        base::PrinterPortName = portName;
    };
    base::ShowStatusTextActive(QStringLiteral("Probíhá tisk..."));
    base::PrinterCodePage = 0;
    base::PrinterPortIndex = quint8(portDigit.digitValue() - 1);
    base::PrinterPortName = QStringLiteral("LPT") + portDigit;
    int panel = 0;
    base::TTextFile out;
    try {
        int linesPerPage = 0;
        if (report::RunTestPagePrintMode(out, linesPerPage) != 1) {
            putBack();
            return false;
        }
        report::PrintPitchChosenOn(out);
        base::ShowWaitPanel(panel, QStringLiteral("Probíhá tisk testovací stránky v textovém režimu"), QString());
        int lines = 0;
        const struct {
            int section;
            char letter;
        } order[] = {{0, ' '}, {1, 'K'}, {2, 'K'}, {3, 'K'}, {1, 'L'}, {2, 'L'}, {3, 'L'},
                     {1, 'N'}, {2, 'N'}, {3, 'N'}, {4, ' '}, {5, ' '}, {9, ' '}};
        for (const auto& s : order)
            WriteTextTestPage(out, s.section, s.letter, lines);
        report::PrintFormFeed(out, false);
        out.Close();
        report::RestorePrintMode();
        base::CloseInfoPanel(panel);
        putBack();
    } catch (const std::exception&) {
        putBack();
        base::CloseInfoPanel(panel);
        // A failing close is ignored so that the print mode is still restored and the error shown.
        try {
            if (out.IsOpen())
                out.Close();
        } catch (...) {
        }
        report::RestorePrintMode();
        base::ErrorBox(QStringLiteral("Chyba při tisku!"), QString(), false);
        return false;
    }
    base::ShowStatusTextActive(QStringLiteral("Tisk byl dokončen..."));
    base::InfoBox(QStringLiteral("Testovací stránka byla vytištěna na tiskárnu"), QString());
    return true;
}

void PrintTextTestPage()
{
    base::ProgramId = QStringLiteral("TestTisk");
    const QString port = base::PrinterPortName;
    // The default digit is the fourth character of the current port: "LPT2" gives '2', while a
    // short name, a non-digit or '0' gives '1'.
    QChar digit = port.size() >= 4 ? port.at(3) : QLatin1Char('1');
    if (!digit.isDigit() || digit == QLatin1Char('0'))
        digit = QLatin1Char('1');
    base::ShowStatusTextActive(
        QStringLiteral("Vyberte tiskový port ke kterému je tiskárna připojena, aktuální port je LPT") + digit
        + QLatin1Char(':'));
    ui::PromptChoiceLetters(QStringLiteral("Vyberte tiskový (LPT) port:"), QStringLiteral("123456789"), digit);
    // A cancelled prompt prints nothing.
    if (base::PromptCancelled)
        return;
    PrintTextTestPageOn(digit);
}

} // namespace notice
