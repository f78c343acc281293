// Small zip archives made in a test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <minizip/zip.h>

#include <gtest/gtest.h>

namespace testing_support {

// Writes an archive of the members (name bytes, contents); with utf8Names the
// archive says that its names are UTF-8, else they are the packer's code page.
inline void WriteZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members, bool utf8Names = false)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& m : members) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip4(zf, m.first.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, utf8Names ? 1 << 11 : 0),
                  ZIP_OK);
        zipWriteInFileInZip(zf, m.second.constData(), unsigned(m.second.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

} // namespace testing_support
