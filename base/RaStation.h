// The station's identity: the optional override file "netinfo.txt", the
// station address, and the hook that flags registered files as scrambled.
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

// Would flag new data files as scrambled by a registry of names and masks;
// nothing fills that registry, so the flags never change.
void FlagScrambledByName(const QString& fileName, quint8& flags);

} // namespace base
