/*
 * Reads the station's identity. The first line of the netinfo file gives an adapter address and an
 * IP address in hexadecimal, plus an override flag. The station file is upgraded, then opened and
 * scanned for the record whose leading characters equal the station address. Shorter records are
 * widened in memory by the same folder-widening routine the upgrade uses, so old records read
 * alike. FlagScrambledByName does nothing.
 */
#include "base/RaStation.h"

#include "base/RaConvert.h"
#include "base/RaEngineError.h"
#include "base/RaFields.h"
#include "base/RaFiles.h"
#include "base/RaHex.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaWinVer.h"

#include "platform/RFile.h"

namespace base {

static const QString NetInfoPath = QStringLiteral("c:\\mivoprac\\tiskarna\\netinfo.txt");

// Only the first 21 characters of the first line count.
static constexpr qint64 NetInfoReadLimit = 256;

static QByteArray FirstLineOf(const QString& path)
{
    platform::TFileHandle file;
    const int opened = file.Open(path, platform::TAccess::Read, platform::TShare::DenyNone,
                                 platform::TCreation::OpenExisting);
    if (opened == platform::ErrFileNotFound || opened == platform::ErrPathNotFound)
        return QByteArray();
    if (opened != platform::ErrOk)
        RaiseInOutError(opened, path);
    // At most 256 bytes are read, well past the 21 characters the caller looks at.
    QByteArray bytes(NetInfoReadLimit, '\0');
    qint64 got = 0;
    const int read = file.ReadAt(0, bytes.data(), bytes.size(), &got);
    if (read != platform::ErrOk)
        RaiseInOutError(read, path);
    bytes.truncate(got);
    // The line ends at the first LF or CR, whichever comes first: "AB\r\n" gives "AB"; with
    // neither, all the bytes read count.
    qsizetype end = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && (end < 0 || cr < end))
        end = cr;
    return end < 0 ? bytes : bytes.left(end);
}

// Empty or nothing but blanks.
static bool IsBlankField(const QByteArray& field)
{
    // An empty field also counts as blank: it has zero blanks out of zero bytes.
    return field.count(' ') == field.size();
}

quint8 ReadNetInfo(QByteArray& adapter, QByteArray& ip)
{
    adapter = QByteArray(6, '\0');
    ip = QByteArray(4, '\0');
    const QByteArray line = FirstLineOf(NetInfoPath);
    // Characters 1 to 12 hold the adapter address and 13 to 20 the IP address; a line of 12
    // characters or fewer leaves the IP field empty, and so blank.
    const QByteArray adapterField = line.mid(0, 12);
    const QByteArray ipField = line.mid(12, 8);
    if (IsBlankField(adapterField) || IsBlankField(ipField))
        return NetInfoNone;
    adapter = HexToBytes(QString::fromLatin1(adapterField), 6);
    ip = HexToBytes(QString::fromLatin1(ipField), 4);
    // A 21st character 'X' turns the offered address into an override.
    return line.size() > 20 && line.at(20) == 'X' ? NetInfoOverride : NetInfoOffered;
}

void GetStationAddress(QByteArray& adapter, QByteArray& ip)
{
    adapter = StationAddressBytes();
    ip = QByteArray(4, '\0');
}

QString GetStationAddressText()
{
    return DetermineStationAddress();
}

static const QString StationFileName = QStringLiteral("nconfig.txt");

// The folder fields, in the order they are widened.
static constexpr int WidenedFields[] = {SfWorkDir, SfSwapDir, SfLocalWorkDir, SfPrinterConfigDir, SfFurtherDir};

static bool WidenStationFolders(char* record, quint16 oldLength, quint16 newLength, quint32)
{
    // Only a conversion from the old length or less to exactly the current length widens the five
    // folder fields; every conversion is allowed to go on.
    if (oldLength <= OldStationRecordLength && newLength == StationRecordLength)
        for (const int offset : WidenedFields)
            WidenField30(record, newLength, BufferPosition(record, record + offset));
    return true;
}

void UpgradeStationFile(const QString& fileName)
{
    ConvertRecordFile(fileName, StationRecordLength, 0, WidenStationFolders, true);
}

// A record of the file's own length as a station record.
static void ToStationRecord(const QByteArray& read, QByteArray& record)
{
    const quint16 length = quint16(read.size());
    // A record at least 383 bytes long keeps its first 383; a shorter one is padded with blanks
    // and has its folders widened, as the upgrade would do.
    if (length >= StationRecordLength) {
        record = read.left(StationRecordLength);
        return;
    }
    record = QByteArray(StationRecordLength, ' ');
    BuildLongerRecord(read.constData(), length, record.data(), StationRecordLength, 0);
    WidenStationFolders(record.data(), length, StationRecordLength, 0);
}

quint32 FindStationRecord(QByteArray& record)
{
    record = QByteArray(StationRecordLength, ' ');
    const QString address = GetStationAddressText();
    // With no station address or a station file of size 0, there is no record.
    if (IsZeroOrBlank(address) || GetFileSize64(StationFileName) == 0)
        return 0;
    // read around every command: in use it raises at once (IsFileInUse)
    const TInUseRaises inUse;
    // The upgrade runs before the open, so old records are rewritten to 383 bytes where that
    // succeeds.
    UpgradeStationFile(StationFileName);
    TDataFile file;
    TDataFileInfo info;
    TxOpen(file, StationFileName, info); // another station may still hold an old file
    file.State.CodePage = DataCodePage;
    const QByteArray wanted = address.toLatin1();
    // The buffer has the file's own record length; each record is converted to a station record
    // before the comparison.
    QByteArray read(info.length, ' ');
    for (quint32 i = 1; i <= info.count; ++i) {
        ReadRecord(file, i, read.data());
        ToStationRecord(read, record);
        // The first match wins; a later record with the same address is never reached.
        if (record.startsWith(wanted))
            return i;
    }
    return 0;
}

void FlagScrambledByName(const QString&, quint8&)
{
}

} // namespace base
