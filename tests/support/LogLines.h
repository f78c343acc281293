// The lines of a Windows-1250 text file with CR LF line ends, as the error
// log is written.
#pragma once

#include "base/RaCodePage.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace testing_support {

inline QStringList LogLines(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << "every line ends with CR LF";
    return base::FromCp1250(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace testing_support
