/*
 * Holds the setup's product table and the setup run. TSetupRun first reads the arguments. Prepare
 * then reads the installer's registry key, writes the product and configuration record files, and
 * loads the configuration record. The window shows ProposedFields and hands them back through
 * StoreFields. RunOk then writes the final record, removes the installer's key and the first-run
 * shortcuts, opens the installation's folders to its group, restores a station's backups, writes
 * the setup marker and shows the closing messages. GrantInstallationRights is the separate folder
 * walk that also finishes recorded moves to another group, removing a record only when its move
 * left nothing of the former group.
 */
#include "setup/SetupProgram.h"
#include "setup/SetupExtraSteps.h"
#include "setup/SetupRecords.h"
#include "setup/SetupRestore.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfigFiles.h"
#include "base/RaDates.h"
#include "base/RaEngineError.h"
#include "base/RaFields.h"
#include "base/RaFiles.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RPath.h"
#include "platform/RRegistry.h"
#include "platform/RUiService.h"
#include "platform/RLinkRule.h"
#include "ui/RaProgramFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>

namespace setup {

namespace {

// Rows that list no steps get StepNone; the name, key and marker are given as UTF-8.
TSetupProduct Row(char letter, const char* name, const char* key, const char* marker, unsigned steps = StepNone)
{
    return {QLatin1Char(letter), QString::fromUtf8(name), QString::fromUtf8(key), QString::fromUtf8(marker), steps};
}

// Indexed like FolderOffsets: the program folder takes the installer's path itself, and each other
// folder takes a subfolder of it.
const std::array<QString, 5> DefaultSubfolders = {QString(), QStringLiteral("Data/"), QStringLiteral("Sestavy/"),
                                                  QStringLiteral("Pracovni/"), QStringLiteral("Chyby/")};

QString FolderText(const QByteArray& config, int offset)
{
    // Trailing spaces are cut before the bytes are turned into text.
    return base::FromCp1250(base::TrimRightS(FieldBytes(config, offset, FolderWidth)));
}

using platform::EndsWithSeparator;

} // namespace

const std::array<TSetupProduct, ProductCount>& SetupProducts()
{
    // Each row's letter is the first argument that selects it; five rows carry an extra step.
    static const std::array<TSetupProduct, ProductCount> products = {
        Row('A', "Mivo QUELO", "Mivo Quelo", "mvquelo"),
        Row('B', "Mivo SKLAD", "Mivo Sklad", "mvsklad", StepNumberingPatch),
        Row('C', "Mivo FAKTURA", "Mivo Faktura", "mvfaktur", StepNumberingPatch),
        Row('D', "Mivo POKLADNA", "Mivo Pokladna", "mvpoklad", StepNumberingPatch),
        Row('E', "Mivo MZDY", "Mivo Mzdy", "mvmzdy", StepScrambledConfig),
        Row('F', "Mivo STANICE", "Mivo Stanice", "mvstanic", StepStationDrive),
        Row('G', "Mivo ÚČTO", "Mivo Ucto", "mvucto"),
        Row('H', "Mivo DOCHÁZKA", "Mivo Dochazka", "mvdochaz"),
        Row('I', "Mivo MAJETEK", "Mivo Majetek", "mvmajet"),
        Row('J', "Mivo ZAKÁZKY", "Mivo Zakazky", "mvzakaz"),
        Row('K', "Mivo KNIHA JÍZD", "Mivo Kniha jizd", "mvjizdy"),
        Row('L', "Mivo EVIDENCE", "Mivo Evidence", "mvevid"),
        Row('M', "Mivo SPISY", "Mivo Spisy", "mvspisy"),
    };
    return products;
}

int FindProduct(const QString& letter)
{
    const auto& products = SetupProducts();
    for (int i = 0; i < ProductCount; ++i)
        if (letter == QString(products[std::size_t(i)].letter))
            return i;
    return -1;
}

int CheckArguments(const QStringList& args, QString& refusal)
{
    refusal.clear();
    // Returns 0 when the first argument names a product. Otherwise refusal says why and 2 is
    // returned; example: Z gives the unknown-letter text followed by the usage.
    if (!args.isEmpty() && FindProduct(args.first()) >= 0)
        return 0;
    const QString usage = QStringLiteral(" Použití: mivopath A [verze instalace]");
    refusal = args.isEmpty() ? QStringLiteral("mivopath: chybí písmeno produktu.") + usage
                             : QStringLiteral("mivopath: neznámé písmeno produktu \"") + args.first()
                                   + QStringLiteral("\".") + usage;
    return 2;
}

// ---- the run -------------------------------------------------------------

TSetupRun::TSetupRun() : displayName(DisplayNameWidth, ' '), config(NewConfigRecord()) {}

const TSetupProduct& TSetupRun::Product() const
{
    // A negative product reads the first row; HasStep checks product itself, so no step is granted
    // then.
    return SetupProducts()[std::size_t(product < 0 ? 0 : product)];
}

bool TSetupRun::HasStep(TExtraStep step) const
{
    return product >= 0 && (Product().extraSteps & step) != 0;
}

bool EmptyVersionArgument(const QStringList& args)
{
    // Only the first 255 characters count, and a version made of spaces alone counts as empty.
    return args.size() >= 2 && args.at(1).left(255).trimmed().isEmpty();
}

bool TSetupRun::ReadArguments(const QStringList& args)
{
    // All state is reset first, so a repeated call starts from the defaults; the display name is
    // filled even when the version is then refused.
    product = args.isEmpty() ? -1 : FindProduct(args.first());
    versionSubkey = DefaultVersionSubkey;
    driveLetter = QLatin1Char('M');
    done = false;
    displayName = QByteArray(DisplayNameWidth, ' ');
    if (product >= 0)
        PutField(displayName, 0, DisplayNameWidth, Product().displayName);
    if (args.size() >= 2)
        versionSubkey = args.at(1).left(255);
    // A missing version argument keeps the default subkey and passes; only a version that is given
    // and blank fails.
    if (product < 0 || EmptyVersionArgument(args))
        return false;
    // The fourth argument counts only for a station, and only its first character is used.
    if (HasStep(StepStationDrive) && args.size() >= 4)
        driveLetter = DriveArgument(args.at(3), driveLetter);
    // Example: key name K and version 4.0 give MakerKeyPath followed by K\4.0.
    installerKeyPath = MakerKeyPath + Product().keyName + QLatin1Char('\\') + versionSubkey;
    return true;
}

void TSetupRun::PrepareRecordFiles()
{
    // The scrambled form is kept only for a product with that step and only when its configuration
    // file is already stored that way.
    if (HasStep(StepScrambledConfig) && ConfigFileScrambled())
        base::ScrambleAllFiles = true; // both record files from now on
    QByteArray record = NewConfigRecord();
    if (HasStep(StepScrambledConfig))
        record[CfFileNumbering] = '5';
    if (HasStep(StepStationDrive))
        ApplyStationDefaults(record, driveLetter);
    // both read and judged before either is written
    const TSetupFile product = ProductRecordFile(displayName, versionSubkey);
    const TSetupFile config = NewConfigFile(record);
    WriteSetupFile(product);
    if (HasStep(StepNumberingPatch))
        PatchNumberingFile(versionSubkey);
    // createdConfig tells whether this run wrote a new configuration. An existing station
    // configuration only gets its drive letter replaced, and only when the letter differs.
    createdConfig = !config.records.isEmpty();
    if (createdConfig)
        WriteSetupFile(config);
    if (createdConfig || !HasStep(StepStationDrive))
        return;
    QByteArray existing = ReadConfigRecord();
    // The letter is compared as its Windows-1250 byte, the form the record holds.
    const char drive = base::ToCp1250(QString(driveLetter)).at(0);
    if (existing.at(CfStationDrive) != drive) {
        existing[CfStationDrive] = drive;
        ReplaceConfigFile(existing);
    }
}

void TSetupRun::Prepare()
{
    // The record is loaded only after PrepareRecordFiles has written the files, so the window
    // shows what this run left.
    ReadInstallerKey();
    PrepareRecordFiles();
    LoadConfigRecord();
}

void TSetupRun::ReadInstallerKey()
{
    const QString programs = base::GetSpecialFolder(base::TSpecialFolder::Programs);
    // A trailing separator is added so that names can be appended. Without a programs folder the
    // value stays empty and the shortcut step does nothing.
    programsFolder = programs.isEmpty() ? QString() : programs + QLatin1Char('/');

    platform::TRegistry registry(platform::TRegRoot::LocalMachine);
    // A missing key means the installer did not run for this version; the key's empty parents are
    // tidied away and the error box ends the program.
    if (!registry.OpenKey(installerKeyPath, false)) {
        DeleteInstallerKeyChain(installerKeyPath);
        base::ErrorBox(QStringLiteral("Nebyla provedena instalace systému instalačním programem."),
                       QStringLiteral("Prosím nainstalujte program znovu dle pokynů."), true);
        return;
    }
    installerPath = registry.ReadString(QStringLiteral("Path"));
    installerCompany = registry.ReadString(QStringLiteral("Company"));
    if (base::IsBlank(installerCompany))
        installerCompany = registry.ReadString(QStringLiteral("Name"));
    registry.CloseKey();

    if (installerPath.size() > MaxInstallerPathLength) {
        base::ErrorBox(QStringLiteral("Cesta k programu je příliš dlouhá. Maximální délka"),
                       QStringLiteral("cesty pro instalaci může být ") + base::NumToText(MaxInstallerPathLength)
                           + QStringLiteral(" znaků."),
                       true);
        return;
    }
    // a folder the record cannot hold would never be found again
    const qsizetype bad = base::FirstUnencodable(installerPath, base::TCodePage::Windows1250);
    if (bad >= 0) {
        base::ErrorBox(QStringLiteral("Cesta k programu obsahuje nepřípustný znak \"") + installerPath.at(bad)
                           + QStringLiteral("\"."),
                       QStringLiteral("Prosím nainstalujte program do jiné složky."), true);
        return;
    }
    // Example: /opt/app becomes /opt/app/, while an empty path stays empty.
    if (!installerPath.isEmpty() && !EndsWithSeparator(installerPath))
        installerPath += QLatin1Char('/');
}

void TSetupRun::LoadConfigRecord()
{
    config = ReadConfigRecord();
}

TSetupFields TSetupRun::ProposedFields() const
{
    TSetupFields fields;
    const QByteArray company = base::UnscrambleString(FieldBytes(config, base::CfCompanyName, CompanyWidth));
    // The company name is kept scrambled in the record; an all-zero or blank field proposes the
    // installer's company instead.
    fields.company = base::IsZeroOrBlank(company) ? installerCompany : base::FromCp1250(company);

    const bool station = HasStep(StepStationDrive);
    // Example for a product that is not a station, with an empty record and installer path
    // /opt/app/: the folders are /opt/app/, /opt/app/Data/, /opt/app/Sestavy/, and so on. A
    // station gets the installer path for its data folder and nothing for the last three.
    for (std::size_t i = 0; i < FolderOffsets.size(); ++i) {
        const QByteArray field = FieldBytes(config, FolderOffsets[i], FolderWidth);
        // the program folder is where the installer put the programs, whatever
        // an older record says
        if (i == 0 && !installerPath.isEmpty())
            fields.folders[i] = installerPath;
        else if (!base::IsZeroOrBlank(field))
            fields.folders[i] = base::FromCp1250(field);
        else if (i == 0 || (station && i == 1))
            fields.folders[i] = installerPath;
        else if (!station)
            fields.folders[i] = installerPath + DefaultSubfolders[i];
    }
    if (station) // a station keeps its reports, work and errors elsewhere
        for (std::size_t i = 2; i < FolderOffsets.size(); ++i)
            fields.folders[i].clear();

    const QByteArray print = FieldBytes(config, CfPrintCompany, PrintCompanyWidth);
    fields.printCompany = base::IsZeroOrBlank(print) ? installerCompany : base::FromCp1250(print);
    return fields;
}

void TSetupRun::StoreFields(const TSetupFields& fields)
{
    // The name is cut to its width before conversion and padded with spaces after, so scrambling
    // always sees exactly CompanyWidth bytes; a blank folder is stored as empty.
    QByteArray company = base::ToCp1250(fields.company.left(CompanyWidth));
    company = company.leftJustified(CompanyWidth, ' ', true);
    PutFieldBytes(config, base::CfCompanyName, CompanyWidth, base::ScrambleString(company));
    for (std::size_t i = 0; i < FolderOffsets.size(); ++i)
        PutField(config, FolderOffsets[i], FolderWidth, base::IsBlank(fields.folders[i]) ? QString() : fields.folders[i]);
}

bool TSetupRun::RunOk(const QString& printCompany)
{
    // Only the part that fits the field is checked, so a character past the width never blocks OK;
    // a refusal leaves the window open.
    const qsizetype bad = base::FirstUnencodable(printCompany.left(PrintCompanyWidth), base::TCodePage::Windows1250);
    if (bad >= 0) {
        base::ErrorBox2(QStringLiteral("Název firmy pro účely tisku obsahuje nepřípustný znak \"")
                            + printCompany.at(bad) + QStringLiteral("\"."),
                        QString());
        return false;
    }
    // A blank printing name is stored as an empty field.
    PutField(config, CfPrintCompany, PrintCompanyWidth, base::IsBlank(printCompany) ? QString() : printCompany);
    ReplaceConfigFile(config);
    // spent only once both files stand: a run ended before OK may be repeated
    DeleteInstallerKeyChain(installerKeyPath);
    DeleteFirstRunShortcuts(programsFolder);
    // Entries that could not be opened to the group are collected here and shown in one message
    // after the marker is written.
    const QStringList left = GrantFolderRights(config);
    // Only a station restores backups; for any other product the final message says the
    // installation was checked.
    const bool restored = !HasStep(StepStationDrive) || RunStationSteps(config, base::GetProgramFolder());
    WriteSetupMarker(Product().markerBaseName);
    if (!left.isEmpty())
        base::MessageBoxEx(LeftAloneCaption, LeftAloneMessage(left), QString(), {}, nullptr, platform::MbOk);
    base::MessageBoxEx(FinalCaption, FinalMessage(restored), QString(), {}, nullptr, platform::MbOk);
    return true;
}

QString TSetupRun::FinalMessage(bool backupsRestored) const
{
    // A CR alone breaks the lines of the message text.
    const QChar cr(13);
    const QString done = QStringLiteral("Instalace systému ") + Product().displayName + QStringLiteral(" byla dokončena.");
    if (!backupsRestored)
        return done + cr + QStringLiteral("Bylo provedeno nastavení základních parametrů systému,") + cr
               + QStringLiteral("ale zálohy stanice nebyly obnoveny (viz předchozí hlášení),") + cr
               + QStringLiteral("správnost instalace proto nebyla ověřena.") + cr + cr
               + QStringLiteral("Odstraňte příčinu uvedenou v hlášení a nainstalujte program znovu.");
    return done + cr + QStringLiteral("Byla ověřena správnost instalace a provedeno") + cr
           + QStringLiteral("nastavení základních parametrů systému.") + cr + cr + cr
           + QStringLiteral("Nyní je program připraven k prvnímu spuštění.");
}

// ---- the routines of the run ---------------------------------------------

bool HasMakerWord(const QString& text)
{
    return text.contains(QStringLiteral("Mivo"));
}

void DeleteInstallerKeyChain(const QString& keyPath)
{
    // Any std::exception from the registry ends the tidying silently, leaving whatever keys
    // remain.
    try {
        platform::TRegistry registry(platform::TRegRoot::LocalMachine);
        if (registry.KeyExists(keyPath))
            registry.DeleteKey(keyPath);
        // Walks up the key path one level at a time, deleting each parent whose path still holds
        // the maker's word and that has no subkeys left. Example: for X\<maker>\P\4.0, the key 4.0
        // goes first, then P and X\<maker> when each is empty; X lacks the word and stops the
        // walk.
        QString path = keyPath;
        for (;;) {
            const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
            if (cut < 0)
                break;
            path.truncate(cut);
            if (!HasMakerWord(path) || !registry.OpenKey(path, false))
                break;
            // The subkey check is made with the key open, and the key is closed before it is
            // deleted.
            const bool busy = registry.HasSubKeys();
            registry.CloseKey();
            if (busy)
                break;
            registry.DeleteKey(path);
        }
    } catch (const std::exception&) {
    }
}

void DeleteFirstRunShortcuts(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QString prefix = EndsWithSeparator(folder) ? folder : folder + QLatin1Char('/');
    // Subfolders are searched first, depth first; linked folders are never descended.
    const QStringList entries = platform::ListFolder(folder, QStringLiteral("*.*"), true);
    for (const QString& name : entries) {
        const QFileInfo entry(platform::ResolvePath(prefix + name));
        if (entry.isDir() && !entry.isSymLink())
            DeleteFirstRunShortcuts(prefix + name);
    }
    const QString shortcut = prefix + FirstRunShortcutName;
    // An empty listing skips the delete; a failed delete raises an in-out error naming the
    // shortcut.
    if (!entries.isEmpty() && base::FileExistsS(shortcut)) {
        const int e = platform::DeletePath(shortcut);
        if (e != 0)
            base::RaiseInOutError(e, shortcut);
    }
}

QStringList GrantFolderRights(const QByteArray& config)
{
    const QString program = FolderText(config, base::CfProgramDir);
    QStringList left;
    // Index 0, the program folder, is skipped here; the local work folder is added, and starting
    // files the installation does not own are reported.
    for (std::size_t i = 1; i < FolderOffsets.size(); ++i)
        left << GrantDirectoryAccess(FolderText(config, FolderOffsets[i]), program);
    left << GrantDirectoryAccess(LocalWorkFolder, program);
    left << ForeignProgramFileLines(program);
    left.removeDuplicates(); // folders the record names twice
    return left;
}

namespace {

// The walk over the folder; with grant unset only the former group's
// entries move.
QList<platform::TLeftAlone> WalkDirectory(const QString& folder, const QString& programFolder, gid_t formerGroup,
                                          bool grant = true)
{
    if (folder.isEmpty() || programFolder.isEmpty())
        return {};
    const QString program = platform::ResolvePath(programFolder);
    // the program's own files stay as the installation left them, and
    // what the walk opens belongs with them, whatever the record names; so
    // does the station's backup folder, whose backups are restored only
    // from folders closed to the group
    const QStringList keepOut{program, base::GetProgramFolder(), StationBackupFolder(program),
                              StationBackupFolder(base::GetProgramFolder())};
    const QString start = platform::ResolvePath(folder);
    // gid_t(-1) as the former group only grants access; with a group given and grant unset, only
    // entries of that group change group.
    return grant ? platform::GrantGroupAccessTree(start, program, keepOut, formerGroup)
                 : platform::MoveGroupTree(start, program, keepOut, formerGroup);
}

QStringList LeftAloneLines(const QList<platform::TLeftAlone>& left)
{
    QStringList lines;
    for (const platform::TLeftAlone& entry : left)
        lines << platform::LeftAloneText(entry);
    lines.removeDuplicates(); // folders walked twice
    return lines;
}

} // namespace

QStringList GrantDirectoryAccess(const QString& folder, const QString& programFolder)
{
    return LeftAloneLines(WalkDirectory(folder, programFolder, gid_t(-1)));
}

QStringList ForeignProgramFileLines(const QString& programFolder)
{
    QStringList lines;
    // A configuration or product file is told apart by its name in any case and gets its own
    // wording.
    for (const ui::TForeignStartingFile& file : ui::ForeignProgramStartingFiles(programFolder)) {
        const QString name = QFileInfo(file.path).fileName();
        const bool configuration = name.compare(ConfigFileName, Qt::CaseInsensitive) == 0
                                   || name.compare(ProductFileName, Qt::CaseInsensitive) == 0;
        const QString text = configuration
                                 ? QStringLiteral("Soubor \"%1\" určuje složky instalace, ale není souborem "
                                                  "instalace: %2 Zůstal beze změny; nastavení zapíše znovu první "
                                                  "spuštění (mivopath), spustí-li jej správce instalace; "
                                                  "zkontrolujte v něm složky.")
                                 : QStringLiteral("Soubor \"%1\" určuje spouštěné programy, ale není souborem "
                                                  "instalace: %2 Zůstal beze změny; zkontrolujte jej, odstraňte "
                                                  "jej a spusťte instalaci znovu, která soubory instalace "
                                                  "nakopíruje nové, uzavřené zápisu skupiny.");
        lines << text.arg(file.path, file.reason);
    }
    return lines;
}

QString LeftAloneMessage(const QStringList& left)
{
    constexpr qsizetype Shown = 10;
    // At most ten lines are shown. Example: 14 lines give ten lines plus a last line reporting
    // four more.
    QStringList lines = left.mid(0, Shown);
    if (left.size() > Shown)
        lines << QStringLiteral("... a dalších %1.").arg(left.size() - Shown);
    return QStringLiteral("Některé soubory a složky zůstaly beze změny práv:") + QChar(13)
           + lines.join(QChar(13));
}

namespace {

// A folder deeper than the walk goes, met by a move: what it holds keeps
// the former group, and no later walk reaches it where it is.
QString TooDeepToMoveLine(const platform::TLeftAlone& entry, gid_t former, const QString& rootsMove)
{
    // The entry is worded as a grant, and the move's own text with root's command follows.
    platform::TLeftAlone grant = entry;
    grant.unmoved = false;
    return platform::LeftAloneText(grant)
           + QStringLiteral(" Co v ní je, zůstalo i v dřívější skupině instalace \"%1\"; instalace ani spuštění to "
                            "nepřevedou, po přesunutí výš to převede root: %2")
                 .arg(platform::GroupName(former), rootsMove);
}

// Every entry of the installation that has the former group takes the
// program folder's: the folders the program folder holds (those whose
// names begin with "." only moved), the record's folders as the setup
// walks them, from the installation's own configuration only, and the
// program folder's own files.
QList<platform::TLeftAlone> MoveInstallation(int folder, const QString& program, gid_t formerGroup)
{
    QList<platform::TLeftAlone> left;
    QList<QByteArray> names;
    platform::ListEntriesAt(folder, names);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        struct stat st {};
        // Without a move, folders whose names begin with a dot are skipped. With a move they are
        // walked, but they are only moved, not opened to the group.
        if ((name.startsWith('.') && formerGroup == gid_t(-1))
            || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue; // links are the walk's to judge only where it starts: none is followed here
        const QString path = QFile::decodeName(platform::CurrentPathOf(folder) + '/' + name);
        left << WalkDirectory(path, program, formerGroup, !name.startsWith('.'));
    }
    // The configuration's folders and the program folder's own files are walked only for a move.
    if (formerGroup == gid_t(-1))
        return left;
    // A configuration that cannot be read leaves its folders unwalked, while the program folder's
    // own walk still runs.
    const base::TConfigFile config = base::ReadConfigFile(platform::WithTrailingSeparator(program) + ConfigFileName);
    QByteArray record;
    if (config.result == base::TConfigRead::Read && base::ConfigRecordOfBytes(config.bytes, record))
        for (std::size_t i = 1; i < FolderOffsets.size(); ++i)
            left << WalkDirectory(FolderText(record, FolderOffsets[i]), program, formerGroup);
    return left << platform::MoveFilesToFolderGroup(program, formerGroup);
}

} // namespace

QStringList GrantInstallationRights(const QString& programFolder, gid_t formerGroup, bool* unfinished,
                                    bool* failed)
{
    if (unfinished)
        *unfinished = false;
    const QString program = platform::ResolvePath(programFolder);
    QString refused;
    const int folder = OpenProgramFolder(programFolder, refused);
    if (failed)
        *failed = folder < 0;
    if (folder < 0)
        return {refused};
    struct stat st {};
    ::fstat(folder, &st);
    const QList<gid_t> recorded = RecordedGroupMoves(folder).groups;
    QList<gid_t> formerGroups = recorded;
    // A former group given on the command line joins the recorded ones once.
    if (formerGroup != gid_t(-1) && !formerGroups.contains(formerGroup))
        formerGroups << formerGroup;
    // a record of the folder's own group: the move never began
    formerGroups.removeAll(st.st_gid);
    QStringList lines;
    // With no move left to make, a plain grant walk runs over the program folder's subfolders.
    if (formerGroups.isEmpty())
        lines << LeftAloneLines(MoveInstallation(folder, program, gid_t(-1)));
    QList<gid_t> finished;
    const QString folderPath = platform::LinePath(QFile::encodeName(platform::WithTrailingSeparator(program)));
    // root's command that moves what this user could not
    const auto rootsMove = [&](gid_t former) {
        // Example: program folder /opt/app/ and group 1001 give sudo "/opt/app/mivopath" --prava
        // "/opt/app/" 1001.
        return QStringLiteral("sudo \"%1mivopath\" --prava \"%1\" %2").arg(folderPath, QString::number(former));
    };
    // the records are the move's own: one of root's keeps the former group
    QList<QByteArray> records;
    for (const gid_t former : recorded)
        records << platform::CurrentPathOf(folder) + '/' + GroupMoveRecord + QByteArray::number(former);
    for (const gid_t former : formerGroups) {
        QList<platform::TLeftAlone> left = MoveInstallation(folder, program, former);
        // The records themselves keep the former group and are never reported as left behind.
        left.removeIf([&](const platform::TLeftAlone& entry) { return records.contains(entry.path); });
        for (const platform::TLeftAlone& entry : left)
            lines << (entry.tooDeep && entry.unmoved ? TooDeepToMoveLine(entry, former, rootsMove(former))
                                                     : platform::LeftAloneText(entry));
        // a folder too deep stays out of every walk's reach: it keeps no move open
        if (std::none_of(left.begin(), left.end(),
                         [](const platform::TLeftAlone& entry) { return entry.unmoved && !entry.tooDeep; })) {
            finished << former;
            continue;
        }
        if (unfinished)
            *unfinished = true;
        lines << QStringLiteral("Přesun instalace ze skupiny \"%1\" není dokončen (viz výše); dokončí jej další "
                                "instalace nebo spuštění správcem instalace (scripts/run.sh), položky jiných "
                                "uživatelů převede do skupiny instalace root: %2")
                     .arg(platform::GroupName(former), rootsMove(former));
    }
    // a record is removed only when its move left nothing of the group
    for (const gid_t former : recorded) {
        // A recorded move that is unfinished keeps its record. A record of the folder's own group
        // was dropped from formerGroups above, so it is unlinked as a move that never began.
        if (formerGroups.contains(former) && !finished.contains(former))
            continue;
        ::unlinkat(folder, (GroupMoveRecord + QByteArray::number(former)).constData(), 0);
    }
    ::close(folder);
    lines.removeDuplicates();
    return lines << ForeignProgramFileLines(program);
}

void WriteSetupMarker(const QString& baseName)
{
    if (baseName.isEmpty())
        return;
    const QString name = baseName + QStringLiteral(".upg");
    // A marker that already has content stays, so the first setup's time is kept.
    if (platform::FileSize64(name) > 0)
        return;
    QFile file(platform::ResolvePath(name));
    if (!platform::OpenQFileByRule(file, QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // The marker holds one line: the date, a comma and a space, the time, then CR LF.
    file.write((base::TodayText() + QStringLiteral(", ") + base::NowTimeText() + QStringLiteral("\r\n")).toLatin1());
}

} // namespace setup
