// EMF and WMF files for display lists.
//
// Reading checks every record size and offset against the bytes left, skips
// records it does not know, and refuses the whole file ("not a picture")
// when anything does not fit. Writing flattens nested pictures first.
// Eight-bit text (WMF text, EMF ANSI text, face names in WMF) goes through
// an ANSI codec; the system uses Windows-1250. EMF text is written wide.
#pragma once

#include "platform/RMetafile.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform {

struct TAnsiCodec
{
    std::function<QByteArray(const QString&)> Encode; // Latin-1 when empty
    std::function<QString(const QByteArray&)> Decode;
    QByteArray ToBytes(const QString& text) const;
    QString FromBytes(const QByteArray& bytes) const;
};

// Largest metafile read (bytes), most records and deepest SaveDC nesting
// a file may have; beyond them it is refused.
constexpr qint64 MaxMetafileBytes = qint64(256) << 20;
constexpr qint64 MaxMetafileRecords = qint64(1) << 21;
constexpr int MaxMetafileSaveDepth = 1024;

bool ReadEmf(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec = {});
QByteArray WriteEmf(const TMetafile& list);

bool ReadWmf(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec = {});
// Placeable WMF (with the Aldus header). Coordinates must fit 16 bits;
// false (and nothing in out) when they do not.
bool WriteWmf(const TMetafile& list, QByteArray& out, const TAnsiCodec& codec = {});

// EMF or WMF by its signature, from a device (at most MaxMetafileBytes).
bool ReadMetafile(QIODevice& device, TMetafile& list, const TAnsiCodec& codec = {});
bool ReadMetafile(const QByteArray& data, TMetafile& list, const TAnsiCodec& codec = {});

} // namespace platform
