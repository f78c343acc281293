// Small zip archives made in the tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <minizip/zip.h>

#include <gtest/gtest.h>

namespace testing_support {

// Writes a zip archive of the given members (name, content).
inline void WriteZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& m : members) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, m.first.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION), ZIP_OK);
        zipWriteInFileInZip(zf, m.second.constData(), unsigned(m.second.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

} // namespace testing_support
