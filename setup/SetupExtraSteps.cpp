/*
 * Carries the steps that only some products need. ConfigFileScrambled tells whether the
 * configuration file's records are stored scrambled. PatchNumberingFile writes the setup's version
 * into each record of the numbering file, at the place VersionFieldPosition finds in that record.
 * DriveArgument and ApplyStationDefaults build a station's configuration record with its drive
 * letter. Each function stands alone; the setup run calls them according to the steps of the
 * chosen product.
 */
#include "setup/SetupExtraSteps.h"
#include "setup/SetupRecords.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfigFiles.h"
#include "base/RaFiles.h"
#include "base/RaRecFile.h"

namespace setup {

bool ConfigFileScrambled()
{
    const base::TConfigFile file = base::ReadConfigFile(ConfigFileName);
    QList<QByteArray> records;
    bool scrambled = false;
    // Scrambled counts only when the file was read and split into whole records; an absent or
    // unreadable file gives false.
    return file.result == base::TConfigRead::Read && base::RecordsOfBytes(file.bytes, ConfigRecordLength, records, &scrambled)
           && scrambled;
}

int VersionFieldPosition(const QByteArray& record)
{
    if (record.size() >= 654)
        return 426;
    int at = base::FindInBuffer(QByteArrayLiteral("3.9"), record);
    // A result of 0 is treated as not found, so the second text is searched only then. A hit at
    // 408 gives 406, a hit at 428 gives 426, and any other place gives 0.
    if (at == 0)
        at = base::FindInBuffer(QByteArrayLiteral("4.0"), record);
    if (at >= 406 && at <= 410)
        return 406;
    if (at >= 426 && at <= 430)
        return 426;
    return 0;
}

void PatchNumberingFile(const QString& version)
{
    if (version.isEmpty() || !base::FileExistsS(NumberingFileName) || base::GetFileSize64(NumberingFileName) == 0)
        return;
    base::TDataFile file;
    base::TDataFileInfo info;
    base::TxOpen(file, NumberingFileName, info);
    const int length = info.length;
    const QByteArray text = VersionText5(version);
    // One buffer of the file's record length serves every record in turn; a record is written back
    // only after its version field is replaced.
    QByteArray record(length, ' ');
    for (quint32 r = 1; r <= info.count; ++r) {
        base::ReadRecord(file, r, record.data());
        const int at = VersionFieldPosition(record);
        // a field that would reach into the record end is no field
        if (at == 0 || at - 1 + VersionWidth > length - 2)
            continue;
        PutFieldBytes(record, at - 1, VersionWidth, text);
        base::WriteRecord(file, r, record.constData());
    }
    file.Close();
}

QChar DriveArgument(const QString& argument, QChar current)
{
    return argument.isEmpty() ? current : argument.at(0).toUpper();
}

void ApplyStationDefaults(QByteArray& record, QChar drive)
{
    PutFieldBytes(record, base::CfProductCode, 2, QByteArrayLiteral("02"));
    PutFieldBytes(record, CfOptionLetters + 4, 12, QByteArrayLiteral(" 93x1NN  G  "));
    // The drive letter is stored as its Windows-1250 byte, the same form PrepareRecordFiles
    // compares against.
    record[CfStationDrive] = base::ToCp1250(QString(drive)).at(0);
}

} // namespace setup
