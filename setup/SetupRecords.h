// The two record files the setup writes for the main program: the
// configuration record "config.txt" (one record of 383 bytes) and the
// product record "configp.txt" (records of 233 bytes, only the first one
// is the setup's). Both lie in the current folder, code page 1250, and are
// the installation's own files (base/RaConfigFiles.h).
#pragma once

#include "base/RaConfig.h"
#include "base/RaConfigFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace setup {

constexpr quint16 ConfigRecordLength = base::ConfigRecordLength;
using base::ProductRecordLength;

inline const QString ConfigFileName = QStringLiteral("config.txt");
using base::ProductFileName;

// Fields of the configuration record the setup writes, beside the ones the
// loader names (base::TConfigField).
constexpr int CfReservedScrambled = 40; // 10 characters, stored scrambled
constexpr int CfOptionLetters = 350;    // 16 letters up to 365
constexpr int CfOptionDigits = 355;     // 2
constexpr int CfStationDrive = 357;
constexpr int CfPrintOption = 358;
constexpr int CfPrinterOptions = 359;   // 359 and 360
constexpr int CfFileNumbering = 362;
constexpr int CfPrintCompany = 366;     // 15
constexpr int CompanyWidth = 30;
constexpr int FolderWidth = 60;
constexpr int PrintCompanyWidth = 15;
constexpr std::array<int, 5> FolderOffsets = {base::CfProgramDir, base::CfDataDir, base::CfReportDir,
                                              base::CfWorkDir, base::CfErrorDir};

// Fields of the product record.
using base::DisplayNameWidth;
using base::PrDisplayName;
using base::PrVersion;
using base::VersionWidth;

// The configuration record of a new file: blanks, the scrambled blank
// company name and reserved field, the option letters "AWAA0000 NN10TAN"
// at 350 and CR LF.
QByteArray NewConfigRecord();

// The field's bytes, and a text put into a field: blank-filled, then the
// text (code page 1250) copied from the start, cut to the width.
QByteArray FieldBytes(const QByteArray& record, int offset, int width);
void PutField(QByteArray& record, int offset, int width, const QString& text);
void PutFieldBytes(QByteArray& record, int offset, int width, const QByteArray& bytes);

// The first five characters of the version text, right-aligned in five.
QByteArray VersionText5(const QString& version);

// A record file as the setup writes it anew (base::WriteConfigFile), and
// what stood at its name. A file there that is not the installation's
// (base::ReadConfigFile) or is damaged (no whole records of its length) is
// named in a message once it is replaced: nothing is taken from it.
struct TSetupFile {
    QString name;
    base::TConfigFile old;
    bool damaged = false;
    QList<QByteArray> records; // what is written; none: nothing to write
    bool scrambled = false;
};
// Writes the file; I/O failures raise base::EInOutError.
void WriteSetupFile(const TSetupFile& file);

// "configp.txt" with record 1 (one blank record when the file is missing,
// empty or damaged) given the display name and, when the version is not
// empty, its version text; further records stay as they are. Only read
// here; I/O failures raise.
TSetupFile ProductRecordFile(const QByteArray& displayName, const QString& version);
// "config.txt" of the record when there is no configuration of the
// installation's, or an empty or damaged one; without records (nothing to
// write) when there is one. Only read here; I/O failures raise.
TSetupFile NewConfigFile(const QByteArray& newRecord);
// Record 1 of "config.txt"; a new record when the installation has none.
QByteArray ReadConfigRecord();
// "config.txt" written anew with the record as its only record; the old file
// stays until the new one is complete.
void ReplaceConfigFile(const QByteArray& record);

// Whether MVQuelo can start from the configuration in the current folder,
// for the start script ("mivopath --konfigurace"): Ready; NeedsSetup when
// "config.txt" is missing, unreadable, empty, damaged or names no program
// folder, or "configp.txt" is damaged; Foreign when either record file is
// not the installation's (the setup replaces it); InUse when either is held
// by another process just now (nothing to set up: the start is tried again
// later). But when Ready, the reason is the one Czech line that names the
// file and what is wrong.
enum class TConfigState { Ready = 0, NeedsSetup = 1, Foreign = 3, InUse = 4 };
TConfigState ConfigurationState(QString& reason);
inline const QString ConfigStateOption = QStringLiteral("--konfigurace");

} // namespace setup
