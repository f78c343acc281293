#include "base/RaConfig.h"
#include "base/RaConfigFiles.h"
#include "base/RaInstallFolders.h"
#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConvert.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "base/RaFields.h"
#include "base/RaFonts.h"
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaRecFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaStation.h"
#include "base/RaUnzip.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RSharedFile.h"
#include "platform/RPath.h"

#include <QFile>

namespace base {

namespace {

// Ten lines of at most a few dozen characters: anything far larger is none of its files.
constexpr qint64 PrinterControlFileMaxBytes = 64 * 1024;
// The settings are a record of 233 bytes: anything far larger is none either.
constexpr qint64 PrinterSettingsFileMaxBytes = 64 * 1024;

const QString ConfigFileName = QStringLiteral("config.txt");
QChar g_stationLetter = QLatin1Char(' ');
bool g_fontsPending = true;

QString FieldText(const QByteArray& record, int offset, int width)
{
    return FromCp1250(TrimRightS(record.mid(offset, width)));
}

// A folder field: trailing blanks removed, a separator at the end.
QString FolderField(const QByteArray& record, int offset)
{
    return platform::WithTrailingSeparator(FieldText(record, offset, 60));
}

bool BlankField(const QByteArray& record, int offset, int width)
{
    return IsZeroOrBlank(QByteArrayView(record.constData() + offset, width));
}

// A folder of the station record (a file the group writes): used only
// inside the installation's folders, and one the programs write, create or
// clean in never a program folder nor one that holds it; else refused with
// a message.
bool StationFolder(const QByteArray& station, int offset, const QString& entry, QString& folder, bool written)
{
    if (BlankField(station, offset, 60))
        return false;
    const QString named = FolderField(station, offset);
    QString refusal;
    if (!InsideInstallation(named))
        refusal = OutsideInstallationText(QStringLiteral("nconfig.txt"), entry, named);
    else if (written && IsOrHoldsProgramFolder(named))
        refusal = ProgramFolderText(QStringLiteral("nconfig.txt"), entry, named);
    if (!refusal.isEmpty()) {
        TellRefusalOnce(refusal);
        return false;
    }
    folder = named;
    return true;
}

void ApplyStationRecord(const QByteArray& station)
{
    StationFolder(station, SfWorkDir, QStringLiteral("pracovní složka stanice"), CfgWorkDir, true);
    StationFolder(station, SfSwapDir, QStringLiteral("odkládací složka stanice"), EngineSwapDir, true);
    StationFolder(station, SfLocalWorkDir, QStringLiteral("místní pracovní složka stanice"), LocalWorkDir, true);
    ApplyPrinterCodePageOption(QLatin1Char(station.at(SfPrinterCodePage)));
}

// Record 1 of the printer settings, a record file any member of the group
// may place: read whole by the link rule (never opened by the data engine,
// whose damaged files end the program) and taken only when the file is one
// whole record ending CR LF; more records leave it blank, as an empty or a
// missing file does. False with the reason when the file is refused (a
// pipe, another user's link, no whole records), the record left blank.
bool ReadPrinterSettingsRecord(const QString& path, QByteArray& record, QString& reason)
{
    QByteArray bytes;
    const platform::TPlacedRead read =
        platform::ReadPlacedFile(platform::ResolvePath(path), PrinterSettingsFileMaxBytes, bytes, &reason);
    if (read != platform::TPlacedRead::Read)
        return read == platform::TPlacedRead::Missing;
    const qsizetype length = PrinterConfigRecordLength;
    QList<QByteArray> records;
    if (!RecordsOfBytes(bytes, length, records)) {
        reason = QStringLiteral("Soubor není záznamový (délka věty neodpovídá).");
        return false;
    }
    if (records.size() == 1) {
        record = records.first();
        ConvertCodePage(record.data(), length, DataCodePage); // as the data engine reads its records
    }
    return true;
}

// The text of a control-sequence line with its tokens replaced.
QByteArray ControlSequence(QByteArray line, int maxLength)
{
    line = line.left(maxLength);
    line.replace("<CR>", "\r");
    line.replace("<LF>", "\n");
    line.replace("<SP>", " ");
    return line;
}

} // namespace

void ConvFilConfig(const QString& fileName, const QByteArray& bytes)
{
    QList<QByteArray> records;
    bool scrambled = false;
    bool widened = false;
    if (!ConfigRecordsOfBytes(bytes, records, &scrambled, &widened) || !widened)
        return;
    WriteConfigFile(fileName, BytesOfRecords(records, scrambled));
}

void ApplyPrinterCodePageOption(QChar letter)
{
    const bool czech = CfgCodePageLetter == QLatin1Char('K') || CfgCodePageLetter == QLatin1Char('L');
    if (letter == QLatin1Char('A'))
        PrinterCodePage = 0;
    else if (letter == QLatin1Char('N') && czech)
        PrinterCodePage = 9;
    else if (letter == QLatin1Char('K') && czech)
        PrinterCodePage = CfgCodePageLetter == QLatin1Char('K') ? 8 : 7;
}

namespace {

// Record 1 of the installation's "config.txt"; a file at its name or at
// "configp.txt" that is not the installation's ends the program, naming it.
// One in use raises the file in use (base::IsFileInUse) before anything of
// the configuration is changed.
QByteArray ReadInstallationConfig()
{
    const TConfigFile product = ReadConfigFile(ProductFileName);
    const TConfigFile file = ReadConfigFile(ConfigFileName);
    for (const TConfigFile* judged : {&file, &product})
        if (judged->result == TConfigRead::Foreign) {
            SetConcernedFile(judged->path);
            FatalErrorBox(ForeignConfigText(*judged),
                          QStringLiteral("Program z ní nelze spustit. Spusťte instalační program MivoPath jako "
                                         "uživatel %1, který program nainstaloval.")
                              .arg(ProgramsOwnerName()));
        }
    if (file.result == TConfigRead::Missing)
        ShowFileNotFound(ConfigFileName);
    // in use just now: the caller goes on with what it has, nothing is taken
    if (file.InUse())
        RaiseInOutError(file.code, file.path);
    if (file.result == TConfigRead::Failed)
        RalunError(QStringLiteral("TxInit"), ConfigFileName, file.code);
    QByteArray record;
    if (!ConfigRecordOfBytes(file.bytes, record)) {
        SetConcernedFile(file.path);
        FatalErrorBox(QStringLiteral("Fatal -- soubor \"") + ConfigFileName + QStringLiteral("\" není datový!"),
                      QString());
    }
    if (file.mayReplace) // the others read it widened all the same
        ConvFilConfig(ConfigFileName, file.bytes);
    return record;
}

} // namespace

void ConfigLoad()
{
    // judged and read once; nothing is converted on the disk
    const QByteArray record = ReadInstallationConfig();
    QByteArray company = UnscrambleString(record.mid(CfCompanyName, 30));
    CfgProgramDir = FolderField(record, CfProgramDir);
    CfgDataDir = FolderField(record, CfDataDir);
    CfgReportDir = FolderField(record, CfReportDir);
    CfgWorkDir = FolderField(record, CfWorkDir);
    CfgErrorDir = FolderField(record, CfErrorDir);
    CfgCodePageLetter = QLatin1Char(record.at(CfCodePage));
    CfgGraphicPrinting = record.at(CfGraphic) == 'G';
    g_stationLetter = QLatin1Char(record.at(CfStation));

    if (CfgCodePageLetter == QLatin1Char('K')) {
        DataCodePage = 5;
        PrinterCodePage = 7;
    } else if (CfgCodePageLetter == QLatin1Char('L')) {
        DataCodePage = 6;
        PrinterCodePage = 8;
    }
    LoadCollation(true);
    if (record.at(CfPrinterPlain) == 'A' && QStringLiteral("KLW").contains(CfgCodePageLetter))
        PrinterCodePage = 9;
    if (record.at(CfPrinterCodePage) == 'K')
        PrinterCodePage = 8;
    else if (record.at(CfPrinterCodePage) == 'L')
        PrinterCodePage = 7;
    CfgExportDir = CfgReportDir;

    LocalWorkDir = QStringLiteral("C:/MIVOPRAC/PRACOVNI/");
    if (!FolderExists(LocalWorkDir) || IsWriteProtected(LocalWorkDir, false))
        LocalWorkDir = CfgWorkDir;
    if (record.at(CfLocalWork) == 'A' && LocalWorkDir != CfgWorkDir) {
        CfgWorkDir = LocalWorkDir;
        EngineSwapDir = CfgWorkDir;
    }
    QByteArray station;
    if (g_stationLetter == QLatin1Char('A') && FindStationRecord(station) != 0)
        ApplyStationRecord(station);
    if (DataCodePage != 0)
        ConvertCodePage(company.data(), company.size(), DataCodePage);
    CfgCompanyName = FromCp1250(TrimRightS(company));
    if (IsZeroOrBlank(CfgProgramDir))
        ErrorBox(QStringLiteral("Systém nebyl řádně nainstalován"), QStringLiteral("Spusťte znovu instalační program"), true);
    InstallFontsArchive();
}

void LoadPrinterControlFile(const QString& path)
{
    for (QByteArray& s : PrinterSequence)
        s.clear();
    PrinterSequence[1] = QByteArray(1, char(15));
    PrinterSequence[2] = QByteArray(1, char(18));
    PrinterSequence[3] = QByteArray("\x1bM");
    PrinterSequence[4] = QByteArray("\x1bP");
    PrinterSequence[8] = QByteArray(1, char(12));
    PrinterSequence[9] = QByteArray("J");
    // any user of the group may place it: read by the link rule, a regular file of a few lines only
    QByteArray bytes;
    QString reason;
    const platform::TPlacedRead read =
        platform::ReadPlacedFile(platform::ResolvePath(path), PrinterControlFileMaxBytes, bytes, &reason);
    if (read == platform::TPlacedRead::Refused)
        TellRefusalOnce(QStringLiteral("Řídicí soubor tiskárny \"%1\" nelze přečíst: %2").arg(path, reason),
                               QStringLiteral("Tiskne se s výchozími řídicími znaky."));
    if (read == platform::TPlacedRead::Read) {
        const QList<QByteArray> lines = bytes.split('\n');
        for (int i = 0; i < 10 && i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (i == lines.size() - 1 && line.isEmpty())
                break; // after the last line's end
            while (line.endsWith('\r'))
                line.chop(1);
            PrinterSequence[i] = ControlSequence(line, i == 9 ? 1 : 40);
        }
    }
    PrinterSequence2Copy = PrinterSequence[1];
    PrinterSequence3Copy = PrinterSequence[2];
}

void PrinterConfigLoad(bool reload, const QString& fileName)
{
    if (reload)
        ConfigLoad();
    else if (!FileExistsS(ConfigFileName))
        CfgGraphicPrinting = true;

    const QStringList markers = platform::ListFolder(CfgProgramDir, QStringLiteral("*.pr_"));
    if (!markers.isEmpty())
        PrinterConfigDir = QStringLiteral("C:/MIVOPRAC/") + markers.first().section(QLatin1Char('.'), 0, 0)
                           + QLatin1Char('/');
    if (!FolderExists(PrinterConfigDir))
        PrinterConfigDir = CfgProgramDir;

    QByteArray station;
    if (g_stationLetter == QLatin1Char('A') && FindStationRecord(station) != 0) {
        const bool fileBlank = BlankField(station, SfPrinterFile, 12);
        const bool folderBlank = BlankField(station, SfPrinterConfigDir, 60);
        if (!fileBlank)
            PrinterControlFile = FieldText(station, SfPrinterFile, 12);
        if (!(fileBlank && folderBlank)) {
            QString folder;
            // the printer files stand in the program folder unless named elsewhere
            const bool named = StationFolder(station, SfPrinterConfigDir, QStringLiteral("složka nastavení tiskárny"),
                                             folder, false);
            PrinterConfigDir = !named || !FolderExists(folder) ? CfgProgramDir : folder;
        }
    }

    const QString inConfigDir = PrinterConfigDir + fileName;
    const QString folder = FileExistsS(inConfigDir) && platform::FileSize64(inConfigDir) > 0 ? PrinterConfigDir
                                                                                             : CfgProgramDir;
    QByteArray record(PrinterConfigRecordLength, ' ');
    QString refusal;
    if (!ReadPrinterSettingsRecord(folder + fileName, record, refusal))
        TellRefusalOnce(QStringLiteral("Nastavení tiskárny \"%1\" nelze přečíst: %2").arg(folder + fileName, refusal),
                        QStringLiteral("Tiskne se s výchozím nastavením."));
    int entry = record.at(230) >= '1' && record.at(230) <= '3' ? record.at(230) - '0' : 1;
    const int at = 48 * (entry - 1);
    bool linesNumber = false;
    const int pageLines = FieldText(record, at + 20, 2).trimmed().toInt(&linesNumber);
    if (!linesNumber || pageLines <= 0) // blank, zero ("00") or no number
        record.replace(at + 20, 2, "65");
    if (!IsBlank(QByteArrayView(record.constData() + at + 22, 4)))
        PrinterPortName = FieldText(record, at + 22, 4);
    const QChar digit = PrinterPortName.size() >= 4 ? PrinterPortName.at(3) : QChar();
    PrinterPortIndex = digit.isDigit() ? quint8(digit.digitValue() - 1) : 0;
    if (!IsBlank(QByteArrayView(record.constData() + at + 26, 12))) {
        // a bare file name in the printer folder, never a path elsewhere
        const QString name = FieldText(record, at + 26, 12).trimmed();
        if (IsBareFileName(name))
            PrinterControlFile = name;
    }
    ApplyPrinterCodePageOption(QLatin1Char(record.at(at + 38)));
    PrinterPageLines = qint16(FieldText(record, at + 20, 2).trimmed().toInt());
    if (IsBlank(QByteArrayView(record.constData() + at + 39, 2)))
        record.replace(at + 39, 2, " 1");
    bool number = false;
    const int lines = FieldText(record, at + 39, 2).trimmed().toInt(&number);
    PrinterEntryLines = number ? lines : 2147483647;
    LoadPrinterControlFile(folder + PrinterControlFile);
}

bool IsBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && !name.contains(QLatin1String(".."))
           && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'));
}

void ReloadConfiguration()
{
    PrinterConfigLoad(true, QStringLiteral("confprn.txt"));
}

void LoadPrinterConfiguration()
{
    PrinterConfigLoad(false, QStringLiteral("confprn.txt"));
}

void InstallFontsArchive()
{
    if (!g_fontsPending || IsZeroOrBlank(CfgProgramDir))
        return;
    g_fontsPending = false;
    const platform::TFileInUseAction action; // the archive and the fonts: one wait for files in use
    try {
        const QString zip = CfgProgramDir + QStringLiteral("fonts.zip");
        const QString fonts = CfgProgramDir + QStringLiteral("FONTS/");
        RemoveKilledUnpacking(fonts); // what an unpacking killed midway left
        if (FileExistsS(zip)) {
            platform::MakeFolder(fonts);
            // the archive goes only once it was unpacked, so a damaged one is
            // not lost; why it was not unpacked goes in the error log
            QString reason;
            const int result = UnzipArchive(zip, fonts, QString(), nullptr, &reason);
            if (result > 0)
                platform::DeletePath(zip);
            else if (result < 0)
                ExitLog(QString(), QStringLiteral("Archiv písem \"%1\" nebyl rozbalen, zůstává na místě: %2.")
                                       .arg(zip, reason));
        }
        RegisterFontFolder(fonts);
    } catch (...) {
        // installing fonts never reports to the operator
    }
}

void ResetFontsArchiveFlag()
{
    g_fontsPending = true;
}

void InitializeConfiguration()
{
    CfgCodePageLetter = QLatin1Char(' ');
    CfgGraphicPrinting = !FileExistsS(ConfigFileName);
    FileMode = FileModeFromNumber(FileModeShared);
    AutoRefreshKeys = true;
}

} // namespace base
