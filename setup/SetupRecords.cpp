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
#include "platform/RLinkRule.h"

#include <QDir>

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

// What stood at the name, when it is to be named once it is replaced: the
// line that names it, empty when it was the installation's own and whole.
QString ReplacedText(const TSetupFile& file)
{
    if (file.old.result == base::TConfigRead::Foreign)
        return base::ForeignConfigText(file.old);
    if (file.damaged)
        return base::DamagedConfigText(file.old);
    return QString();
}

} // namespace

void WriteSetupFile(const TSetupFile& file)
{
    if (const int e = base::WriteConfigFile(file.name, base::BytesOfRecords(file.records, file.scrambled)); e != 0)
        base::RaiseInOutError(e, file.name);
    if (const QString replaced = ReplacedText(file); !replaced.isEmpty())
        base::ErrorBox(replaced, QStringLiteral("Nic se z ní nepřevzalo, nahradila ji nová konfigurace."), false);
}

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

TSetupFile ProductRecordFile(const QByteArray& displayName, const QString& version)
{
    TSetupFile file;
    file.name = ProductFileName;
    file.old = ReadSetupFile(ProductFileName);
    // a damaged file counts as missing: nothing is taken from it
    file.damaged = !base::RecordsOfBytes(file.old.bytes, ProductRecordLength, file.records, &file.scrambled);
    if (file.records.isEmpty())
        file.records << QByteArray(ProductRecordLength, ' ');
    QByteArray& record = file.records.first();
    if (!version.isEmpty())
        PutFieldBytes(record, PrVersion, VersionWidth, VersionText5(version));
    PutFieldBytes(record, PrDisplayName, DisplayNameWidth, displayName);
    PutRecordEnd(record);
    file.scrambled = file.scrambled || base::ScrambleAllFiles;
    return file;
}

TSetupFile NewConfigFile(const QByteArray& newRecord)
{
    TSetupFile file;
    file.name = ConfigFileName;
    file.old = ReadSetupFile(ConfigFileName);
    // an empty file would give a record of nothing, which OK would write back
    QByteArray record;
    if (!file.old.bytes.isEmpty() && base::ConfigRecordOfBytes(file.old.bytes, record))
        return file; // the installation has one: nothing to write
    file.damaged = !file.old.bytes.isEmpty();
    file.records = {newRecord};
    file.scrambled = base::ScrambleAllFiles;
    return file;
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
    TSetupFile file;
    file.name = ConfigFileName;
    file.records = {record};
    file.scrambled = base::ScrambleAllFiles;
    WriteSetupFile(file);
}

TConfigState ConfigurationState(QString& reason)
{
    reason.clear();
    // both files wait once for a file in use
    const platform::TFileInUseAction action;
    const base::TConfigFile config = base::ReadConfigFile(ConfigFileName);
    const base::TConfigFile product = base::ReadConfigFile(ProductFileName);
    for (const base::TConfigFile* file : {&product, &config})
        if (file->result == base::TConfigRead::Foreign) {
            reason = base::ForeignConfigText(*file);
            return TConfigState::Foreign;
        }
    for (const base::TConfigFile* file : {&config, &product})
        if (file->InUse()) {
            reason = QStringLiteral("Konfiguraci \"%1\" nelze přečíst: %2 Spusťte MVQuelo znovu, až ji uvolní.")
                         .arg(file->path, file->reason);
            return TConfigState::InUse;
        }
    // whatever the setup is run for is said in one line
    const QString configPath =
        config.path.isEmpty() ? QDir::current().absoluteFilePath(ConfigFileName) : config.path;
    QByteArray record;
    if (config.result == base::TConfigRead::Missing)
        reason = QStringLiteral("Konfigurace \"%1\" chybí.").arg(configPath);
    else if (config.result == base::TConfigRead::Failed)
        reason = QStringLiteral("Konfiguraci \"%1\" nelze přečíst: %2").arg(configPath, config.reason);
    else if (config.bytes.isEmpty())
        reason = QStringLiteral("Konfigurace \"%1\" je prázdná.").arg(configPath);
    else if (!base::ConfigRecordOfBytes(config.bytes, record))
        reason = base::DamagedConfigText(config);
    else if (base::IsZeroOrBlank(FieldBytes(record, base::CfProgramDir, FolderWidth)))
        reason = QStringLiteral("Konfigurace \"%1\" neuvádí složku programu.").arg(configPath);
    // the setup writes a damaged product file anew, as it does a damaged configuration
    QList<QByteArray> products;
    if (reason.isEmpty() && product.result == base::TConfigRead::Read
        && !base::RecordsOfBytes(product.bytes, ProductRecordLength, products))
        reason = base::DamagedConfigText(product);
    return reason.isEmpty() ? TConfigState::Ready : TConfigState::NeedsSetup;
}

} // namespace setup
