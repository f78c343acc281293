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

// An archive of `entries` stored members of three bytes, each declaring
// `declared` bytes in both its headers.
inline QByteArray DeclaringArchive(int entries, quint32 declared)
{
    QList<TPackedMember> members;
    for (int i = 0; i < entries; ++i)
        members.append({QStringLiteral("a%1.txt").arg(i, 5, 10, QLatin1Char('0')).toLatin1(), "abc", 0, declared,
                        Crc32("abc")});
    return PackedArchive(members);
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

inline void PutLe64(QByteArray& b, quint64 v)
{
    PutLe32(b, quint32(v & 0xFFFFFFFFu));
    PutLe32(b, quint32(v >> 32));
}

// The CRC-32 of `count` zero bytes.
inline quint32 ZerosCrc32(quint64 count)
{
    uLong crc = ::crc32(0, nullptr, 0);
    uLong block = ::crc32(0, nullptr, 0);
    const Bytef zero = 0;
    block = ::crc32(block, &zero, 1); // of 1 zero, then doubled
    for (quint64 length = 1; count != 0; length *= 2, count >>= 1) {
        if (count & 1)
            crc = ::crc32_combine64(crc, block, z_off64_t(length));
        block = ::crc32_combine64(block, block, z_off64_t(length));
    }
    return quint32(crc);
}

// `count` zero bytes as one raw deflate stream, made of a flushed block of
// 1 MiB repeated (a fully flushed block starts afresh, so its bytes repeat).
inline QByteArray DeflatedZeros(quint64 count)
{
    constexpr qsizetype Chunk = 1 << 20;
    const QByteArray zeros(Chunk, '\0');
    z_stream z {};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const auto pack = [&](qsizetype length, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(length))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(length);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    QByteArray stream;
    QByteArray repeated;
    for (int i = 0; count > quint64(Chunk); ++i, count -= Chunk) {
        if (i < 2)
            repeated = pack(Chunk, Z_FULL_FLUSH);
        stream += repeated;
    }
    stream += pack(qsizetype(count), Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// A member of a ZIP64 archive: its data as packed, or (packed empty) that
// many zeros stored as a hole of the file.
struct TZip64Member {
    QByteArray name;
    QByteArray packed;
    quint64 packedSize = 0;
    quint64 declared = 0;
    quint32 crc = 0;
    quint16 method = 0;
};

// Writes a ZIP64 archive as a packer of large archives writes it: every
// size and offset in the ZIP64 fields (the 32-bit ones say 0xFFFFFFFF), the
// ZIP64 end record and its locator before the end record, whose values say
// 0xFFFF and 0xFFFFFFFF.
inline void WriteZip64Archive(const QString& path, const QList<TZip64Member>& members)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const auto fields = [](QByteArray& b, const TZip64Member& m) {
        PutLe16(b, 45);
        PutLe16(b, 0);
        PutLe16(b, m.method);
        PutLe32(b, 0);
        PutLe32(b, m.crc);
        PutLe32(b, 0xFFFFFFFFu);
        PutLe32(b, 0xFFFFFFFFu);
        PutLe16(b, quint32(m.name.size()));
    };
    QList<quint64> offsets;
    for (const TZip64Member& m : members) {
        offsets << quint64(file.pos());
        QByteArray local;
        PutLe32(local, 0x04034b50);
        fields(local, m);
        PutLe16(local, 20);
        local += m.name;
        PutLe16(local, 0x0001);
        PutLe16(local, 16);
        PutLe64(local, m.declared);
        PutLe64(local, m.packedSize);
        ASSERT_EQ(file.write(local), local.size());
        if (m.packed.isEmpty())
            ASSERT_TRUE(file.seek(file.pos() + qint64(m.packedSize))); // a hole
        else
            ASSERT_EQ(file.write(m.packed), m.packed.size());
    }
    const quint64 central = quint64(file.pos());
    QByteArray tail;
    for (qsizetype i = 0; i < members.size(); ++i) {
        PutLe32(tail, 0x02014b50);
        PutLe16(tail, (3u << 8) | 45u);
        fields(tail, members[i]);
        PutLe16(tail, 28);
        PutLe16(tail, 0);
        PutLe16(tail, 0);
        PutLe16(tail, 0);
        PutLe32(tail, 0);
        PutLe32(tail, 0xFFFFFFFFu);
        tail += members[i].name;
        PutLe16(tail, 0x0001);
        PutLe16(tail, 24);
        PutLe64(tail, members[i].declared);
        PutLe64(tail, members[i].packedSize);
        PutLe64(tail, offsets[i]);
    }
    const quint64 record = central + quint64(tail.size());
    PutLe32(tail, 0x06064b50);
    PutLe64(tail, 44);
    PutLe16(tail, 45);
    PutLe16(tail, 45);
    PutLe32(tail, 0);
    PutLe32(tail, 0);
    PutLe64(tail, quint64(members.size()));
    PutLe64(tail, quint64(members.size()));
    PutLe64(tail, record - central);
    PutLe64(tail, central);
    PutLe32(tail, 0x07064b50);
    PutLe32(tail, 0);
    PutLe64(tail, record);
    PutLe32(tail, 1);
    PutLe32(tail, 0x06054b50);
    PutLe16(tail, 0xFFFF);
    PutLe16(tail, 0xFFFF);
    PutLe16(tail, 0xFFFF);
    PutLe16(tail, 0xFFFF);
    PutLe32(tail, 0xFFFFFFFFu);
    PutLe32(tail, 0xFFFFFFFFu);
    PutLe16(tail, 0);
    ASSERT_EQ(file.write(tail), tail.size());
}

} // namespace testing_support
