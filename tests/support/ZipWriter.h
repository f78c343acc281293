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

// A name may hold NUL bytes: the packer writes names up to their first NUL,
// so such a name is written with a stand-in of its length and put in place
// in both headers afterwards.
inline void WriteZipMembers(const QString& path, const QList<TZipMember>& members)
{
    QList<QPair<QByteArray, QByteArray>> standIns;
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (TZipMember m : members) {
        if (m.name.contains('\0')) {
            const QByteArray standIn = QByteArray(m.name).replace('\0', '\x7e');
            standIns.append({standIn, m.name});
            m.name = standIn;
        }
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
    if (standIns.isEmpty())
        return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (const auto& [standIn, name] : standIns)
        bytes.replace(standIn, name);
    file.seek(0);
    file.write(bytes);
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

inline void PutLe16(QByteArray& b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

inline void PutLe32(QByteArray& b, quint32 v)
{
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

// The end record of a central directory of `entries` members that begins at
// `central` and runs to the end of zip.
inline void PutEndOfCentralDirectory(QByteArray& zip, quint32 entries, quint32 central)
{
    const quint32 size = quint32(zip.size()) - central;
    PutLe32(zip, 0x06054b50);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    PutLe16(zip, entries);
    PutLe16(zip, entries);
    PutLe32(zip, size);
    PutLe32(zip, central);
    PutLe16(zip, 0);
}

// A stored member of three bytes, and a central directory of `entries`
// members that all point at it and each declare `declared` bytes (the sizes
// are given in the central directory only, as a packer that writes its data
// first does).
inline QByteArray OverlappingArchive(int entries, quint32 declared)
{
    const QByteArray data("abc");
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    const auto name = [](int i) { return QStringLiteral("a%1.txt").arg(i, 5, 10, QLatin1Char('0')).toLatin1(); };
    QByteArray zip;
    PutLe32(zip, 0x04034b50);
    PutLe16(zip, 20);
    PutLe16(zip, 8); // sizes in the central directory
    PutLe16(zip, 0); // stored
    PutLe32(zip, 0);
    PutLe32(zip, 0);
    PutLe32(zip, 0);
    PutLe32(zip, 0);
    PutLe16(zip, quint32(name(0).size()));
    PutLe16(zip, 0);
    zip += name(0) + data;
    const quint32 central = quint32(zip.size());
    for (int i = 0; i < entries; ++i) {
        PutLe32(zip, 0x02014b50);
        PutLe16(zip, 20);
        PutLe16(zip, 20);
        PutLe16(zip, 8);
        PutLe16(zip, 0);
        PutLe32(zip, 0);
        PutLe32(zip, crc);
        PutLe32(zip, quint32(data.size()));
        PutLe32(zip, declared);
        PutLe16(zip, quint32(name(i).size()));
        PutLe16(zip, 0);
        PutLe16(zip, 0);
        PutLe16(zip, 0);
        PutLe16(zip, 0);
        PutLe32(zip, 0);
        PutLe32(zip, 0); // every entry at the one member
        zip += name(i);
    }
    PutEndOfCentralDirectory(zip, quint32(entries), central);
    return zip;
}

// The CRC-32 of the bytes, as an archive's headers hold it.
inline quint32 Crc32(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The bytes as one whole raw deflate stream, as a packer stores them.
inline QByteArray RawDeflate(const QByteArray& bytes)
{
    z_stream z {};
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray packed(qsizetype(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return packed;
}

// A member as the archive holds it: its data as packed (a raw deflate
// stream, or the bytes themselves when stored) and the method, size and
// CRC-32 its headers declare, whatever the data hold.
struct TPackedMember {
    QByteArray name;
    QByteArray packed;
    quint16 method = 8; // deflated; 0 stored
    quint32 declared = 0;
    quint32 crc = 0;
};

// The member of the bytes as a packer writes it, deflated or stored.
inline TPackedMember PackedMember(const QByteArray& name, const QByteArray& bytes, bool deflated = true)
{
    return {name, deflated ? RawDeflate(bytes) : bytes, quint16(deflated ? 8 : 0), quint32(bytes.size()), Crc32(bytes)};
}

// An archive of the members, both headers of each declaring the same.
inline QByteArray PackedArchive(const QList<TPackedMember>& members)
{
    const auto putFields = [](QByteArray& zip, const TPackedMember& m) {
        PutLe16(zip, 20);
        PutLe16(zip, 0);
        PutLe16(zip, m.method);
        PutLe32(zip, 0);
        PutLe32(zip, m.crc);
        PutLe32(zip, quint32(m.packed.size()));
        PutLe32(zip, m.declared);
        PutLe16(zip, quint32(m.name.size()));
        PutLe16(zip, 0);
    };
    QByteArray zip;
    QList<quint32> offsets;
    for (const TPackedMember& m : members) {
        offsets << quint32(zip.size());
        PutLe32(zip, 0x04034b50);
        putFields(zip, m);
        zip += m.name + m.packed;
    }
    const quint32 central = quint32(zip.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        PutLe32(zip, 0x02014b50);
        PutLe16(zip, 20); // made by
        putFields(zip, members[i]);
        PutLe16(zip, 0);
        PutLe16(zip, 0);
        PutLe16(zip, 0);
        PutLe32(zip, 0);
        PutLe32(zip, offsets[i]);
        zip += members[i].name;
    }
    PutEndOfCentralDirectory(zip, quint32(members.size()), central);
    return zip;
}

// One stored member of three bytes whose headers declare `declared` bytes in
// a ZIP64 extra field (the 32-bit sizes say 0xFFFFFFFF), as a packer writes
// a member of 2 GiB or more; the data itself is not there.
inline QByteArray Zip64DeclaringArchive(const QByteArray& name, quint64 declared)
{
    const QByteArray data("abc");
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray extra;
    PutLe16(extra, 0x0001);
    PutLe16(extra, 16);
    PutLe32(extra, quint32(declared & 0xFFFFFFFFu));
    PutLe32(extra, quint32(declared >> 32));
    PutLe32(extra, quint32(data.size()));
    PutLe32(extra, 0);
    // from the method on, both headers alike: stored, the CRC, the sizes in
    // the extra field
    const auto putStoredFields = [&](QByteArray& zip) {
        PutLe16(zip, 0);
        PutLe32(zip, 0);
        PutLe32(zip, crc);
        PutLe32(zip, 0xFFFFFFFFu);
        PutLe32(zip, 0xFFFFFFFFu);
        PutLe16(zip, quint32(name.size()));
        PutLe16(zip, quint32(extra.size()));
    };
    QByteArray zip;
    PutLe32(zip, 0x04034b50);
    PutLe16(zip, 45);
    PutLe16(zip, 0);
    putStoredFields(zip);
    zip += name + extra + data;
    const quint32 central = quint32(zip.size());
    PutLe32(zip, 0x02014b50);
    PutLe16(zip, 45);
    PutLe16(zip, 45);
    PutLe16(zip, 0);
    putStoredFields(zip);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    PutLe32(zip, 0);
    PutLe32(zip, 0);
    zip += name + extra;
    PutEndOfCentralDirectory(zip, 1, central);
    return zip;
}

} // namespace testing_support
