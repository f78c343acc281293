#include "setup/SetupRecords.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaFields.h"
#include "base/RaFiles.h"
#include "base/RaRecFile.h"
#include "base/RaScramble.h"

#include "platform/RFile.h"

#include <algorithm>
#include <cstring>

namespace setup {

namespace {

const QString ConfigTempName = QStringLiteral("config.tmp");

// Opens a record file of the setup; the records are 1250 text whatever code
// page the data files use.
void OpenRecordFile(base::TDataFile& file, const QString& name, quint16 length, bool create, quint32& count)
{
    if (create)
        base::OpenDataFileCreate(file, name, length, count);
    else
        base::OpenDataFile(file, name, length, count);
    file.State.CodePage = 0;
}

void PutRecordEnd(QByteArray& record)
{
    record[record.size() - 2] = '\r';
    record[record.size() - 1] = '\n';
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
    base::TDataFile file;
    quint32 count = 0;
    OpenRecordFile(file, ProductFileName, ProductRecordLength, true, count);
    QByteArray record(ProductRecordLength, ' ');
    if (count == 0)
        base::WriteRecord(file, 1, record.constData());
    else
        base::ReadRecord(file, 1, record.data());
    if (!version.isEmpty())
        PutFieldBytes(record, PrVersion, VersionWidth, VersionText5(version));
    PutFieldBytes(record, PrDisplayName, DisplayNameWidth, displayName);
    PutRecordEnd(record);
    base::WriteRecord(file, 1, record.constData());
    file.Close();
}

bool CreateConfigFileWhenMissing(const QByteArray& newRecord)
{
    // an empty file would give a record of nothing, which OK would write back
    if (base::FileExistsS(ConfigFileName) && base::GetFileSize64(ConfigFileName) > 0)
        return false;
    base::TDataFile file;
    quint32 count = 0;
    OpenRecordFile(file, ConfigFileName, ConfigRecordLength, true, count);
    base::WriteRecord(file, 1, newRecord.constData());
    file.Close();
    return true;
}

QByteArray ReadConfigRecord()
{
    base::TDataFile file;
    quint32 count = 0;
    OpenRecordFile(file, ConfigFileName, ConfigRecordLength, false, count);
    QByteArray record = NewConfigRecord();
    base::ReadRecord(file, 1, record.data());
    file.Close();
    return record;
}

void WriteConfigRecordInPlace(const QByteArray& record)
{
    base::TDataFile file;
    quint32 count = 0;
    OpenRecordFile(file, ConfigFileName, ConfigRecordLength, false, count);
    base::WriteRecord(file, 1, record.constData());
    file.Close();
}

void ReplaceConfigFile(const QByteArray& record)
{
    // whatever fails, the file the operator knows is the one not written
    int e = 0;
    try {
        base::DeleteFileIfExists(ConfigTempName);
        base::TDataFile file;
        quint32 count = 0;
        OpenRecordFile(file, ConfigTempName, ConfigRecordLength, true, count);
        base::WriteRecord(file, 1, record.constData());
        e = file.Handle().Flush();
        file.Close();
        if (e == 0)
            e = platform::RenamePath(ConfigTempName, ConfigFileName);
    } catch (const base::EInOutError& error) {
        e = error.ErrorCode();
    }
    if (e != 0) {
        base::DeleteFileIfExists(ConfigTempName);
        base::RaiseInOutError(e, ConfigFileName);
    }
}

} // namespace setup
