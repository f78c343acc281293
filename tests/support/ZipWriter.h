// Small zip archives made in a test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <minizip/zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace testing_support {

// One member: its name as stored, its contents, the extra fields written in
// both headers, whether the archive says that its name is UTF-8, and the
// system it was packed on.
struct TZipMember {
    QByteArray name;
    QByteArray contents;
    QByteArray extra;
    bool utf8Flag = false;
    bool packedOnUnix = false; // else on DOS
};

inline void WriteZipMembers(const QString& path, const QList<TZipMember>& members)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const TZipMember& m : members) {
        zip_fileinfo info {};
        const auto extraSize = uInt(m.extra.size());
        const void* extra = m.extra.isEmpty() ? nullptr : m.extra.constData();
        const uLong versionMadeBy = m.packedOnUnix ? (3u << 8) | 30u : 0u;
        ASSERT_EQ(zipOpenNewFileInZip4(zf, m.name.constData(), &info, extra, extraSize, extra, extraSize, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                       Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, m.utf8Flag ? 1 << 11 : 0),
                  ZIP_OK);
        zipWriteInFileInZip(zf, m.contents.constData(), unsigned(m.contents.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// Writes an archive of the members (name bytes, contents); with utf8Names the
// archive says that its names are UTF-8, else they are the packer's code page.
inline void WriteZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members, bool utf8Names = false)
{
    QList<TZipMember> list;
    for (const auto& m : members)
        list.append({m.first, m.second, QByteArray(), utf8Names});
    WriteZipMembers(path, list);
}

// The Unicode-path extra field (0x7075) that Linux packers add: version 1,
// the CRC-32 of the name as stored (crcOf), the name in UTF-8.
inline QByteArray UnicodePathField(const QByteArray& crcOf, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(crcOf.constData()), uInt(crcOf.size())));
    const auto size = quint16(5 + utf8.size());
    QByteArray field;
    field += char(0x75);
    field += char(0x70);
    field += char(size & 0xFF);
    field += char(size >> 8);
    field += char(1);
    for (int i = 0; i < 4; ++i)
        field += char((crc >> (8 * i)) & 0xFF);
    return field + utf8;
}

} // namespace testing_support
