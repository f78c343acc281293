// The station's identity: the optional override file "netinfo.txt", the
// station address, the station's own record in the station file
// "nconfig.txt", and the hook that flags registered files as scrambled.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace base {

// Answers of ReadNetInfo.
constexpr quint8 NetInfoNone = 0;     // missing, or a field blank
constexpr quint8 NetInfoOffered = 1;  // an address to fall back on
constexpr quint8 NetInfoOverride = 2; // flagged "X": the station address

// Reads "c:\mivoprac\tiskarna\netinfo.txt": adapter address (6 bytes) and IP
// address (4 bytes); both zero when the answer is NetInfoNone. A file that
// exists but cannot be read raises EInOutError.
quint8 ReadNetInfo(QByteArray& adapter, QByteArray& ip);

// The adapter address of the station; the IP address stays zero.
void GetStationAddress(QByteArray& adapter, QByteArray& ip);
QString GetStationAddressText();

// The station file "nconfig.txt" (current folder): one record per station.
constexpr quint16 StationRecordLength = 383;
// Records of older files: the folder fields were 30 characters long.
constexpr quint16 OldStationRecordLength = 233;
// Offsets of the fields of a station record.
enum TStationField : int {
    SfAddress = 0,           // 12 hexadecimal digits
    SfWorkDir = 40,          // the folders are 60 characters each
    SfSwapDir = 100,
    SfLocalWorkDir = 160,
    SfPrinterFile = 220,     // 12 characters
    SfPrinterConfigDir = 232,
    SfFurtherDir = 292,
    SfPrinterCodePage = 352, // one letter
    SfOption = 353,          // 'A' or 'N'
};

// Number of this station's record in the station file (the first record
// whose first 12 characters equal the station address), 0 when there is
// none; the record gets its 383 bytes. Old files are widened first; a file
// that could not be widened is read widened record by record. A station
// file in use raises the file in use at once (TInUseRaises).
quint32 FindStationRecord(QByteArray& record);
// Widens records of 233 bytes or less to 383 bytes, the five folder fields
// from 30 to 60 characters.
void UpgradeStationFile(const QString& fileName);

// Would flag new data files as scrambled by a registry of names and masks;
// nothing fills that registry, so the flags never change.
void FlagScrambledByName(const QString& fileName, quint8& flags);

} // namespace base
