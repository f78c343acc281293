// The installation's configuration: "config.txt" (one 383-byte record in the
// current folder), the station record, the text-printer settings of
// "confprn.txt" and the printer control file, and the fonts the installation
// ships in "fonts.zip".
#pragma once

#include <QByteArray>
#include <QString>

namespace base {

constexpr quint16 ConfigRecordLength = 383;
constexpr quint16 OldConfigRecordLength = 233;
constexpr quint16 PrinterConfigRecordLength = 233;

// Offsets of the fields of the configuration record.
enum TConfigField : int {
    CfProductCode = 0,      // 2
    CfCompanyName = 10,     // 30, scrambled
    CfProgramDir = 50,      // the folders are 60 characters each
    CfDataDir = 110,
    CfReportDir = 170,
    CfWorkDir = 230,
    CfErrorDir = 290,
    CfCodePage = 351,       // 'K', 'L', 'W'
    CfPrinterPlain = 360,   // 'A': the printer gets no diacritics
    CfLocalWork = 361,      // 'A': the local work folder replaces the work folder
    CfGraphic = 363,        // 'G': graphic printing
    CfStation = 364,        // 'A': apply the station record
    CfPrinterCodePage = 365 // 'K' or 'L'
};

// The product record "configp.txt" beside "config.txt": records of 233
// bytes; record 1 holds the product's display name and version.
inline const QString ProductFileName = QStringLiteral("configp.txt");
constexpr quint16 ProductRecordLength = 233;
constexpr int PrDisplayName = 3;  // 25 characters
constexpr int PrVersion = 28;     // 5 characters, right-aligned
constexpr int DisplayNameWidth = 25;
constexpr int VersionWidth = 5;

// Reads the configuration again (ConfigLoad) with the printer settings. A
// "config.txt" in use raises the file in use (IsFileInUse) before anything
// is changed, a station file in use too; the callers go on with what was
// read before and say so:
inline const QString KeptConfigurationText = QStringLiteral("Pokračuje se s dosavadní konfigurací.");
void ReloadConfiguration();
void LoadPrinterConfiguration();
void PrinterConfigLoad(bool reload, const QString& fileName);
void ConfigLoad();
// An older configuration (shorter records, the bytes read) written anew
// with its records widened, when this user may replace it.
void ConvFilConfig(const QString& fileName, const QByteArray& bytes);
void ApplyPrinterCodePageOption(QChar letter);
void LoadPrinterControlFile(const QString& path);
// A file name without folder parts, "..", drive letters or wildcards.
bool IsBareFileName(const QString& name);
// The program folder's "fonts.zip" unpacked into its "FONTS" (once a run)
// and removed once unpacked; one that fails stays where it is and the error
// log says why (the member to blame, where there is one), no box.
void InstallFontsArchive();
// The fonts archive is looked for again (the next run's state, for tests).
void ResetFontsArchiveFlag();

// Unit start: graphic printing when "config.txt" is missing, shared file mode.
void InitializeConfiguration();

} // namespace base
