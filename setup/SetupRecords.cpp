#include "setup/SetupRecords.h"

#include "base/RaCodePage.h"
#include "base/RaConfigFiles.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaFields.h"
#include "base/RaFiles.h"
#include "base/RaSettings.h"
#include "base/RaScramble.h"

#include "platform/RFile.h"

#include <algorithm>
#include <cstring>

namespace setup {

namespace {

void PutRecordEnd(QByteArray& record)
{
    record[record.size() - 2] = '\r';
    record[record.size() - 1] = '\n';
}

// The installation's file of the name, read; one that is not the
// installation's counts as missing: nothing is taken from it. Other
// failures raise.
base::TConfigFile ReadSetupFile(const QString& name)
{
    base::TConfigFile file = base::ReadConfigFile(name);
    if (file.result == base::TConfigRead::Failed)
        base::RaiseInOutError(file.code, name);
    return file; // bytes only of the installation's
}

// Writes the file anew; a file that stood at its name and was not the
// installation's is named once it is replaced.
void WriteSetupFile(const QString& name, const QList<QByteArray>& records, bool scrambled,
                    const base::TConfigFile& old)
{
    if (const int e = base::WriteConfigFile(name, base::BytesOfRecords(records, scrambled)); e != 0)
        base::RaiseInOutError(e, name);
    if (old.result == base::TConfigRead::Foreign)
        base::ErrorBox(base::ForeignConfigText(old),
                       QStringLiteral("Nic se z ní nepřevzalo, nahradila ji nová konfigurace."), false);
}

} // namespace

QByteArray NewConfigRecord()
{
    QByteArray record(ConfigRecordLength, ' ');
    PutFieldBytes(record, base::CfCompanyName, CompanyWidth, base::ScrambleString(QByteArray(CompanyWidth, ' ')));
    PutFieldBytes(record, CfReservedScrambled, 10, base::ScrambleString(QByteArray(10, ' ')));
    PutFieldBytes(record, CfOptionLetters, 16, QByteArrayLiteral("AWAA0000 NN10TAN"));
    PutRecordEnd(record);
    return record;
}

QByteArray FieldBytes(const QByteArray& record, int offset, int width)
{
    return record.mid(offset, width);
}

void PutFieldBytes(QByteArray& record, int offset, int width, const QByteArray& bytes)
{
    char* field = record.data() + offset;
    base::BlankFill(field, width);
    std::memcpy(field, bytes.constData(), std::min<qsizetype>(bytes.size(), width));
}

void PutField(QByteArray& record, int offset, int width, const QString& text)
{
    PutFieldBytes(record, offset, width, base::ToCp1250(text.left(width)));
}

QByteArray VersionText5(const QString& version)
{
    QByteArray field(VersionWidth, ' ');
    const QByteArray text = base::ToCp1250(version.left(VersionWidth));
    std::memcpy(field.data(), text.constData(), std::min<qsizetype>(text.size(), VersionWidth));
    base::AlignRight(field);
    return field;
}

void WriteProductRecord(const QByteArray& displayName, const QString& version)
{
    const base::TConfigFile file = ReadSetupFile(ProductFileName);
    QList<QByteArray> records;
    bool scrambled = false;
    if (!base::RecordsOfBytes(file.bytes, ProductRecordLength, records, &scrambled))
        base::RaiseInOutError(platform::ErrInvalidData, ProductFileName);
    if (records.isEmpty())
        records << QByteArray(ProductRecordLength, ' ');
    QByteArray& record = records.first();
    if (!version.isEmpty())
        PutFieldBytes(record, PrVersion, VersionWidth, VersionText5(version));
    PutFieldBytes(record, PrDisplayName, DisplayNameWidth, displayName);
    PutRecordEnd(record);
    WriteSetupFile(ProductFileName, records, scrambled || base::ScrambleAllFiles, file);
}

bool CreateConfigFileWhenMissing(const QByteArray& newRecord)
{
    // an empty file would give a record of nothing, which OK would write back
    const base::TConfigFile file = ReadSetupFile(ConfigFileName);
    if (!file.bytes.isEmpty())
        return false;
    WriteSetupFile(ConfigFileName, {newRecord}, base::ScrambleAllFiles, file);
    return true;
}

QByteArray ReadConfigRecord()
{
    const base::TConfigFile file = ReadSetupFile(ConfigFileName);
    if (file.result != base::TConfigRead::Read)
        return NewConfigRecord(); // the installation has none: nothing is taken from what stands there
    QByteArray record;
    if (!base::ConfigRecordOfBytes(file.bytes, record))
        base::RaiseInOutError(platform::ErrInvalidData, ConfigFileName);
    return record;
}

void ReplaceConfigFile(const QByteArray& record)
{
    WriteSetupFile(ConfigFileName, {record}, base::ScrambleAllFiles, base::TConfigFile());
}

TConfigState ConfigurationState(QString& reason)
{
    reason.clear();
    const base::TConfigFile config = base::ReadConfigFile(ConfigFileName);
    for (const base::TConfigFile& file : {base::ReadConfigFile(ProductFileName), config})
        if (file.result == base::TConfigRead::Foreign) {
            reason = base::ForeignConfigText(file);
            return TConfigState::Foreign;
        }
    QByteArray record;
    if (config.result != base::TConfigRead::Read || !base::ConfigRecordOfBytes(config.bytes, record)
        || base::IsZeroOrBlank(FieldBytes(record, base::CfProgramDir, FolderWidth)))
        return TConfigState::NeedsSetup;
    return TConfigState::Ready;
}

} // namespace setup
